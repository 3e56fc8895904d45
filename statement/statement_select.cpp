// The statement engine's SELECT: the column list, the source (a table, or the runtime's query,
// wrapped when a condition must follow a query run as written), the WHERE of the active filter or
// seek, and an ORDER BY that follows the browse item, completed until the order is unique and
// written in reverse when the browse starts from the end.
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "access/data_access.h"
#include "access/record.h"
#include "driver/connection_description.h"
#include "driver/item_description.h"
#include "driver/na_error.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "sql/column_list.h"
#include "sql/column_null_value_excluded.h"
#include "sql/na_command.h"
#include "sql/na_command_services.h"
#include "sql/na_expression.h"
#include "sql/na_recherche.h"
#include "statement/convert_variant.h"
#include "interfaces/sql_parser.h"
#include "sql/sql_parser_info.h"
#include "statement/na_column.h"
#include "statement/item_type.h"
#include "statement/statement.h"
#include "statement/statement_internal.h"
#include "toolkit/integer_text.h"

using namespace stmt;

namespace {

// Null and empty text count as the same missing name, so two columns without a source name match,
// while a missing name and a real one differ. Two real names are compared with their case: "Id"
// and "ID" are different columns.
bool bSameName(const wchar_t* pszA, const wchar_t* pszB) {
    const bool bEmptyA = pszA == nullptr || *pszA == L'\0';
    const bool bEmptyB = pszB == nullptr || *pszB == L'\0';
    if (bEmptyA || bEmptyB) return bEmptyA == bEmptyB;
    return std::wcscmp(pszA, pszB) == 0;
}

// The number of ORDER BY items the query writes itself.
int _nGetQueryOrderByItemNbr(CSQLParserInfo* pclInfo) {
    // The argument 1 starts the enumeration and 0 asks for the next item, until null. The count
    // tells _FormatORDERBYList whether an ORDER BY is already under way and how many of the
    // connection's allowed expressions it has used.
    int n = 0;
    for (IInfoOrderBy* pi = pclInfo->piEnumRubriqueClauseOrder(1); pi != nullptr;
         pi = pclInfo->piEnumRubriqueClauseOrder(0))
        ++n;
    return n;
}

}  // namespace

// Three ways out: a runtime query goes to _bBuildQuerySELECTFromQuery, a table without DISTINCT
// goes to _bBuildTableSELECT, which can reuse kept texts, and a table with DISTINCT is written
// here from scratch. The condition may be null or empty, and then no WHERE is written. The result
// is 0 on failure, and the command may then hold a partial text.
int CNAStatement::bBuildQuerySELECT(CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags, const wchar_t* pszItem,
                                    int bAscending, CNACommand* pclCondition, CNAError* pclError) {
    _SetQuery(pclCommand);
    if (m_pclCommand == nullptr) return 0;
    // The mode must be set before the columns are looked at: it takes part in deciding which of
    // them are defined, and the kept head is compared with the mode it was written under.
    m_pclCommand->SetBindDefineMode(2);
    if (m_pclDataAccess != nullptr && m_pclDataAccess->bSourceIsQuery()) {
        if (m_pclCurrentRecord != nullptr) {
            const int n = m_pclCurrentRecord->nGetNbColumn();
            // The query's own text supplies the column list, so nothing here writes columns. The
            // defines are still given one by one in the record's order.
            for (int i = 0; i < n; ++i) m_pclCommand->AddDefine(m_pclCurrentRecord->pclGetColumnNoRef(i));
        }
        return _bBuildQuerySELECTFromQuery(m_pclDataAccess->pclGetSourceQueryNoRef(), eFlags, pszItem,
                                           bAscending, pclCondition, 1, 0, pclError);
    }
    if (!bHas(eFlags, WPF_DISTINCT))
        return _bBuildTableSELECT(eFlags, pszItem, bAscending, pclCondition, pclError);
    m_pclCommand->bComplete(L"SELECT ", -1);
    // The flag alone does not bring the keyword: _bAddDistinct leaves it out when a unique item
    // that cannot be NULL already makes the rows differ.
    if (_bAddDistinct(eFlags)) m_pclCommand->bComplete(L"DISTINCT ", -1);
    if (!m_pclCommand->bAddSelectColumns(m_pclCurrentRecord, 0, pclError)) return 0;
    // The places are not added to this column list, and the command is told so. A place that
    // differs from row to row would make otherwise equal rows distinct.
    if (m_pclDataAccess != nullptr && m_pclDataAccess->pszGetRowPlaceColumns() != nullptr)
        m_pclCommand->SetRowPlaceColumn(CNACommand::ROWPLACE_NOT_READ);
    return _bBuildQuerySELECTFromTable(eFlags, pszItem, bAscending, pclCondition, 1, pclError);
}

// What the fixed parts of a table SELECT were built from, and their texts. The head ("SELECT
// <columns> FROM <table><lock>") is checked against the columns' names, the table's name and the
// lock text each time; the ORDER BY is taken again only for the same browse item, direction,
// flags, completion, connection answers and columns whose NULL rows the condition excludes. The
// record and the description are held by the statement: changing either (or a column's type)
// forgets everything.
struct CNAStatement::STSelectParts {
    STSelectParts() = default;
    // The parts own counted references to defines, columns and a command. A member-by-member copy
    // would release them twice.
    STSelectParts(const STSelectParts&) = delete;
    STSelectParts& operator=(const STSelectParts&) = delete;
    ~STSelectParts() {
        for (CNADefine* pcl : tabDefines) pcl->nRelease();
        ForgetHeadColumns();
        ForgetSeek();
    }
    // The NULL-row mask was found equal over exactly these columns, so the note that it holds goes
    // with them.
    void ForgetHeadColumns() {
        for (CNAColumn* pcl : tabHeadColumns) pcl->nRelease();
        tabHeadColumns.clear();
        bSeekMaskHeld = false;
    }
    // The head and the ORDER BY stay usable. The other seek fields keep their old values, which is
    // harmless because they are read after pclSeek is found set, and KeepSeekSelect fills them
    // again when it sets it.
    void ForgetSeek() {
        if (pclSeek != nullptr) pclSeek->nRelease();
        pclSeek = nullptr;
        bSeekMaskHeld = false;
    }
    // The head.
    const CNARecord* pclRecord = nullptr;
    const INADataSourceDescription* piDescription = nullptr;
    int nDefineMode = 0;
    // The columns after the record's that read the place of each row (empty: none).
    std::wstring sRowPlace;
    // This list and tabNames run in parallel: entry k of one describes entry k of the other, in
    // the order of the SELECT's columns.
    std::vector<CNADefine*> tabDefines;  // counted, given again to the next commands; each one's column
    std::vector<std::wstring> tabNames;  // and that column's name
    std::wstring sTable;
    std::wstring sLock;
    std::wstring sHead;
    // The record's columns, counted, as they were when the head was last found to hold. A column
    // keeps its item, whose memo and composite-key answers decide its define, and its name once
    // formatted: the same columns in the same places give the same head.
    std::vector<CNAColumn*> tabHeadColumns;
    // The ORDER BY, valid with the head it was built after.
    bool bTail = false;
    NA_WRITEPARSEFLAGS eFlags{};
    std::wstring sItem;
    int bAscending = 0;
    int32_t nCompletion = 0;
    int bIndexAllowed = 0;
    int bMemoOrder = 0;
    int nMaxExpressions = 0;
    // One byte per column of the record: 1 when the condition lets the column's NULL rows through,
    // 0 when it excludes them or there is no column. With three columns and NULL excluded on the
    // second, the mask is 1, 0, 1.
    std::vector<uint8_t> tabNullSelected;
    std::vector<uint8_t> tabNullScratch;  // the mask of the build under way
    std::wstring sTail;
    // The direction mark is kept beside the text because the command holds it apart from its SQL,
    // and it has to be set again when sTail is reused.
    int bOrderInverted = 0;
    // The last table SELECT built whole, when it was a seek's whose value is only its parameter's,
    // and what it was built from besides the head and the ORDER BY (see pclSeekSelectAgain).
    CNACommand* pclSeek = nullptr;  // counted
    // The kept command's NULL-row mask found equal to the ORDER BY's, over the head's columns as
    // they are kept: the mask is the command's, which nothing writes into once it is kept.
    bool bSeekMaskHeld = false;
    // This pointer and the column below are not counted. They serve for comparison, and for
    // replacing the value, while pclSeek keeps the command.
    CNAParameter* pclSeekParameter = nullptr;
    CNAColumn* pclSeekColumn = nullptr;
    uint32_t dwSeekLeafFlags = 0;
    eNAOperator eSeekOperator{};
    int nSeekState = 0;
    const INAItemDescription* piSeekItem = nullptr;
    uint32_t dwSeekFlags = 0;
    eNA_PARSEDIRECTION eSeekDirection{};
    NA_WRITEPARSEFLAGS eSeekParseFlags{};
    std::wstring sSeekBrowseItem;
    int bSeekForward = 0;
    const CNAConnectionDescription* pclSeekConnection = nullptr;
    int32_t nSeekCodePage = 0;
};

// A pointer to the parts taken before this call dangles afterwards, which is why
// _bBuildTableSELECT clears its own right after calling it. Calling it with nothing kept does no
// harm.
void CNAStatement::_ForgetSelectParts() {
    delete m_pstSelectParts;
    m_pstSelectParts = nullptr;
}

namespace {

// Turning null into empty text lets the result be compared, or assigned to a std::wstring, which
// must not be given a null pointer.
const wchar_t* _pszOrEmpty(const wchar_t* psz) {
    return psz != nullptr ? psz : L"";
}

}  // namespace

// The text is made in three steps: the head, reused or written and then kept; the WHERE, which is
// new for each build; and the ORDER BY, reused or written and kept. Kept parts are an economy:
// when they cannot be used or allocated, the same SELECT is written without them.
int CNAStatement::_bBuildTableSELECT(NA_WRITEPARSEFLAGS eFlags, const wchar_t* pszItem, int bAscending,
                                     CNACommand* pclCondition, CNAError* pclError) {
    const wchar_t* pszTable = _pszOrEmpty(pszGetTableName());
    CNAConnectionDescription* pclCommandConnection = m_pclCommand->pclGetConnectionNoRef();
    const wchar_t* pszLock =
        _pszOrEmpty(pclCommandConnection != nullptr ? pclCommandConnection->pszGetNoLockHint() : nullptr);
    const int nDefineMode = m_pclCommand->nGetBindDefineMode();
    const wchar_t* pszRowPlace =
        m_pclDataAccess != nullptr ? m_pclDataAccess->pszGetRowPlaceColumns() : nullptr;
    // Only a command begun empty starts with exactly the head.
    const bool bEmptyCommand = m_pclCommand->nGetOriginalSQLLength() == 0 &&
                               m_pclCommand->nGetDefineNbr() == 0 && m_pclCommand->nGetParameterNbr() == 0;
    // With a command that already holds something, pst stays null: the kept parts are neither used
    // nor replaced, and the SELECT is simply appended.
    STSelectParts* pst = bEmptyCommand ? m_pstSelectParts : nullptr;

    // A SELECT built whole is no longer the seek's kept one.
    if (pst != nullptr) pst->ForgetSeek();
    const bool bHead = pst != nullptr && _bSelectHeadHolds(pst, pszTable, pszLock, nDefineMode);
    if (bHead) {
        m_pclCommand->bComplete(pst->sHead.c_str(), static_cast<int64_t>(pst->sHead.size()));
        // The defines are added in the order in which the head's text names their columns, so that
        // result column k still goes to define k.
        for (CNADefine* pclDefine : pst->tabDefines) m_pclCommand->AddDefine(pclDefine);
        SetCommandQueryKind(m_pclCommand, QT_SELECT);
    } else {
        // A head that no longer matches takes its ORDER BY and the seek's kept command with it,
        // since both were built after that head.
        if (bEmptyCommand) _ForgetSelectParts();
        pst = nullptr;
        m_pclCommand->bComplete(L"SELECT ", -1);
        if (!m_pclCommand->bAddSelectColumns(m_pclCurrentRecord, 0, pclError)) return 0;
        if (pszRowPlace != nullptr) {
            // The comma is needed only after a column of the record. With two defines the list
            // ends in ",<place>", and with none the place follows "SELECT " directly.
            if (m_pclCommand->nGetDefineNbr() > 0) m_pclCommand->bComplete(L",", -1);
            m_pclCommand->bComplete(pszRowPlace, -1);
        }
        SetCommandQueryKind(m_pclCommand, QT_SELECT);
        m_pclCommand->bComplete(L" FROM ", -1);
        m_pclCommand->bComplete(pszTable, -1);
        m_pclCommand->bAddRecordLock();
        // This is the moment when the command holds the head and nothing more, so its whole text
        // can be copied. Once the WHERE is added, the head could no longer be taken so simply.
        if (m_pclCurrentRecord != nullptr && bEmptyCommand) {
            // If the memory is refused, pst stays null and the build goes on without keeping
            // anything.
            auto* pstNew = new (std::nothrow) STSelectParts;
            if (pstNew != nullptr) {
                pstNew->pclRecord = m_pclCurrentRecord;
                pstNew->piDescription = m_piDescription;
                pstNew->nDefineMode = nDefineMode;
                pstNew->sRowPlace = _pszOrEmpty(pszRowPlace);
                pstNew->sTable = pszTable;
                pstNew->sLock = pszLock;
                pstNew->sHead.assign(m_pclCommand->pszGetOriginalSQL(),
                                     static_cast<size_t>(m_pclCommand->nGetOriginalSQLLength()));
                const int n = m_pclCommand->nGetDefineNbr();
                for (int i = 0; i < n; ++i) {
                    CNADefine* pclDefine = m_pclCommand->pclGetDefineNoRef(i);
                    // The kept parts take their own reference, which their destructor gives back.
                    // It is taken before the name is checked, so that the deletion below releases
                    // the right number.
                    pclDefine->AddRef();
                    pstNew->tabDefines.push_back(pclDefine);
                    CNAColumn* pclColumn = pclDefine->pclGetColumnNoRef();
                    const wchar_t* pszName =
                        pclColumn != nullptr ? pclColumn->pszGetFormatedSelectName(0, nullptr) : nullptr;
                    // A define without a column or a name could not be compared at the next build,
                    // so nothing is kept. Deleting the parts releases the defines gathered so far,
                    // this one included.
                    if (pszName == nullptr) {
                        delete pstNew;
                        pstNew = nullptr;
                        break;
                    }
                    pstNew->tabNames.emplace_back(pszName);
                }
                // The member is null here, because _ForgetSelectParts ran for this empty command,
                // so nothing kept is overwritten. It becomes null again if a name was missing.
                m_pstSelectParts = pst = pstNew;
            }
        }
    }

    // The place of each row comes after the record's own columns.
    m_pclCommand->SetRowPlaceColumn(pszRowPlace != nullptr ? m_pclCommand->nGetDefineNbr() : -1);

    if (pclCondition != nullptr && !pclCondition->bIsEmpty()) {
        m_pclCommand->bComplete(L" WHERE ", -1);
        if (!m_pclCommand->bAdd(pclCondition, CNACommand::ADDMODE_PARTAGE)) return 0;
        // This must come before the ORDER BY. Both the check of the kept one and the writing of a
        // new one ask the command, not the condition, which columns have their NULL rows excluded.
        _CopyNullExclusions(pclCondition, pclError);
    }

    // The ORDER BY: the same item, direction and options, and the same columns with their NULL
    // rows excluded (a unique column whose NULL rows are excluded ends the order).
    if (pst == nullptr) return _bFormatOrderBy(pszTable, nullptr, eFlags, pszItem, bAscending, 0, pclError);
    // When the check fails it has still left the current mask in the scratch, and the code below
    // relies on finding it there.
    if (_bSelectTailHolds(pst, m_pclCommand, eFlags, pszItem, bAscending)) {
        m_pclCommand->bComplete(pst->sTail.c_str(), static_cast<int64_t>(pst->sTail.size()));
        m_pclCommand->SetOrderInverted(pst->bOrderInverted);
        return 1;
    }
    // The mark is taken off before the build and set again as the last step, so a failure in
    // between cannot leave an old text looking valid.
    pst->bTail = false;
    // The ORDER BY is whatever is added after this point. If the text is 60 characters long here
    // and 82 afterwards, the last 22 are kept.
    const auto nStart = static_cast<size_t>(m_pclCommand->nGetOriginalSQLLength());
    if (!_bFormatOrderBy(pszTable, nullptr, eFlags, pszItem, bAscending, 0, pclError)) return 0;
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    pst->eFlags = eFlags;
    pst->sItem = _pszOrEmpty(pszItem);
    pst->bAscending = bAscending;
    pst->nCompletion = m_nOrderByCompletion;
    // The answers assumed without a connection, 1, 1 and -1, must be the same as in
    // _bSelectTailHolds, or the kept ORDER BY would not be recognised.
    pst->bIndexAllowed = pclConnection != nullptr ? pclConnection->bOrderByIndiceAllowed() : 1;
    pst->bMemoOrder = pclConnection != nullptr ? pclConnection->bSupportOrderByMemo() : 1;
    pst->nMaxExpressions = pclConnection != nullptr ? pclConnection->nGetOrderByMaxExpressionNbr() : -1;
    // The mask that was just used becomes the kept one, and the old buffer serves as the next
    // scratch, which avoids a copy.
    pst->tabNullSelected.swap(pst->tabNullScratch);
    pst->sTail.assign(m_pclCommand->pszGetOriginalSQL() + nStart,
                      static_cast<size_t>(m_pclCommand->nGetOriginalSQLLength()) - nStart);
    pst->bOrderInverted = m_pclCommand->bGetOrderInverted();
    pst->bTail = true;
    return 1;
}

// There are two levels of checking. Plain comparisons and the column pointers are tried first; if
// the pointers are not known or differ, the defined columns are compared one by one with the kept
// defines and names. Success at the second level stores the pointers, so that the next call can
// stop at the first.
bool CNAStatement::_bSelectHeadHolds(STSelectParts* pst, const wchar_t* pszTable,
                                     const wchar_t* pszLock, int nDefineMode) {
    // The same columns under the same names, the same table and lock text, the place of the rows
    // read as before.
    const wchar_t* pszRowPlace =
        _pszOrEmpty(m_pclDataAccess != nullptr ? m_pclDataAccess->pszGetRowPlaceColumns() : nullptr);
    if (m_pclCurrentRecord == nullptr || pst->pclRecord != m_pclCurrentRecord ||
        !bSameText(pst->sRowPlace, pszRowPlace) || pst->piDescription != m_piDescription ||
        pst->nDefineMode != nDefineMode || !bSameText(pst->sTable, pszTable) ||
        !bSameText(pst->sLock, pszLock))
        return false;
    const int n = m_pclCurrentRecord->nGetNbColumn();
    // An empty list means that the columns have not been confirmed yet. The listed columns are
    // counted, so an address found here cannot belong to a new column that took a released one's
    // place.
    if (!pst->tabHeadColumns.empty() && pst->tabHeadColumns.size() == static_cast<size_t>(n)) {
        int i = 0;
        while (i < n && pst->tabHeadColumns[static_cast<size_t>(i)] == m_pclCurrentRecord->pclGetColumnAtNoRef(i))
            ++i;
        if (i == n) return true;
    }
    // This also clears bSeekMaskHeld, so that pclSeekSelectAgain reads the NULL-row mask again for
    // the columns found now.
    pst->ForgetHeadColumns();
    size_t nDefined = 0;
    for (int i = 0; i < n; ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        if (pclColumn == nullptr || !pclColumn->bMustDefine(static_cast<unsigned>(nDefineMode))) continue;
        // Columns that are not defined are skipped and do not use up a place: when the second of
        // three is skipped, the first and third are compared with defines 0 and 1.
        const size_t k = nDefined++;
        const wchar_t* pszName = pclColumn->pszGetFormatedSelectName(0, nullptr);
        if (k >= pst->tabDefines.size() || pst->tabDefines[k]->pclGetColumnNoRef() != pclColumn ||
            pszName == nullptr || !bSameText(pst->tabNames[k], pszName))
            return false;
    }
    // The loop notices columns added or changed, and this test notices those gone from the end:
    // with three kept defines and two columns left to define, the head does not hold.
    if (nDefined != pst->tabDefines.size()) return false;
    pst->tabHeadColumns.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnAtNoRef(i);
        // The head has already been confirmed by name, so the answer is still true. Only the short
        // way is lost, and the next call compares the names again.
        if (pclColumn == nullptr) {
            pst->ForgetHeadColumns();
            break;
        }
        pclColumn->AddRef();
        pst->tabHeadColumns.push_back(pclColumn);
    }
    return true;
}

// With bMaskHeld the mask is taken as already compared and the scratch is left alone. That suits
// pclSeekSelectAgain, which writes no ORDER BY; a caller that goes on to write one needs the
// scratch filled, and must leave it false.
bool CNAStatement::_bSelectTailHolds(STSelectParts* pst, CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags,
                                     const wchar_t* pszItem, int bAscending, bool bMaskHeld) {
    // The same item, direction and options, and the same columns with their NULL rows excluded (a
    // unique column whose NULL rows are excluded ends the order). The mask is left in the scratch
    // for a build that writes the ORDER BY anew.
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    const int bIndexAllowed = pclConnection != nullptr ? pclConnection->bOrderByIndiceAllowed() : 1;
    const int bMemoOrder = pclConnection != nullptr ? pclConnection->bSupportOrderByMemo() : 1;
    const int nMaxExpressions = pclConnection != nullptr ? pclConnection->nGetOrderByMaxExpressionNbr() : -1;
    if (bMaskHeld)
        return pst->bTail && pst->eFlags == eFlags && bSameText(pst->sItem, _pszOrEmpty(pszItem)) &&
               pst->bAscending == bAscending && pst->nCompletion == m_nOrderByCompletion &&
               pst->bIndexAllowed == bIndexAllowed && pst->bMemoOrder == bMemoOrder &&
               pst->nMaxExpressions == nMaxExpressions;
    std::vector<uint8_t>& tabNullSelected = pst->tabNullScratch;
    tabNullSelected.clear();
    const int n = m_pclCurrentRecord->nGetNbColumn();
    for (int i = 0; i < n; ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        // A missing column still adds its byte, so that position i of the mask stays column i of
        // the record.
        tabNullSelected.push_back(
            pclColumn != nullptr && pclCommand->bColumnValuesNullSelected(pclColumn) ? 1 : 0);
    }
    // The mask belongs in the comparison because it can change the text for the same browse item:
    // a unique column closes the order when its NULL rows are excluded, but needs more columns
    // after it when they are not.
    return pst->bTail && pst->eFlags == eFlags && bSameText(pst->sItem, _pszOrEmpty(pszItem)) &&
           pst->bAscending == bAscending && pst->nCompletion == m_nOrderByCompletion &&
           pst->bIndexAllowed == bIndexAllowed && pst->bMemoOrder == bMemoOrder &&
           pst->nMaxExpressions == nMaxExpressions && pst->tabNullSelected == tabNullSelected;
}

namespace {

// The seek's condition alone, one leaf written with its value as a parameter: the search's only
// parameter, and the command's. The leaf is the value's own while the search is set, or the one
// after or before it once the browse goes on past the value (a window's edge).
CNAExpression* _pclSeekLeaf(CNARecherche* pclSearch, CNACommand* pclCommand) {
    // A seek held joins its own condition to the leaf's.
    if (pclSearch == nullptr || pclSearch->pclGetHeldSeekNoRef() != nullptr) return nullptr;
    CNAExpression* pclLeaf = pclSearch->pclGetExpression();
    const int nState = pclSearch->nGetState();
    // The state and the leaf must agree: in state 1 the condition is the base expression itself,
    // in state 2 it is the one after or before it. A larger expression that merely contains such a
    // leaf is refused.
    const bool bLeaf = (nState == 1 && pclLeaf == pclSearch->pclGetBaseNoRef()) ||
                       (nState == 2 && (pclLeaf == pclSearch->pclGetAfterNoRef() ||
                                        pclLeaf == pclSearch->pclGetBeforeNoRef()));
    if (pclLeaf == nullptr || !bLeaf || !pclLeaf->bComparisonByParameter(pclCommand->pclGetConnectionNoRef()))
        return nullptr;
    // The parameter must be the same object on both sides and the only one, so that changing its
    // value is enough to move the whole command to another seek.
    if (pclSearch->nGetNbParameter() != 1 || pclCommand->nGetParameterNbr() != 1 ||
        pclCommand->pclGetParameterNoRef(0) != pclSearch->pclGetParameter(0))
        return nullptr;
    return pclLeaf;
}

}  // namespace

// To be called once the SELECT has been built and while it is still the statement's command. It
// notes everything that pclSeekSelectAgain will compare. When a requirement is not met it returns
// without keeping anything, and the next seek is built in the usual way.
void CNAStatement::KeepSeekSelect(CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags, const wchar_t* pszItem,
                                  int bForward) {
    STSelectParts* pst = m_pstSelectParts;
    // bTail ties the command to a head and an ORDER BY that can be checked later. A filter, a
    // query source, DISTINCT or binds would bring in things that the recorded fields do not
    // describe.
    if (pst == nullptr || pclCommand == nullptr || pclCommand != m_pclCommand || !pst->bTail ||
        m_pclDataAccess == nullptr || m_pclDataAccess->bSourceIsQuery() || bHas(eFlags, WPF_DISTINCT) ||
        bExistFilter() || pclCommand->nGetBindNbr() != 0)
        return;
    CNAExpression* pclLeaf = _pclSeekLeaf(m_pclSearch, pclCommand);
    CNAConnectionDescription* pclConnection = pclCommand->pclGetConnectionNoRef();
    if (pclLeaf == nullptr || pclConnection == nullptr) return;
    pst->ForgetSeek();
    // This reference is the one that pclSeekSelectAgain counts: 1 for the kept parts, and 2 while
    // the command is also the statement's.
    pclCommand->AddRef();
    pclCommand->KeepValuePlace();
    pst->pclSeek = pclCommand;
    pst->pclSeekParameter = pclCommand->pclGetParameterNoRef(0);
    pst->pclSeekColumn = pclLeaf->pclGetColumnNoRef();
    pst->dwSeekLeafFlags = pclLeaf->dwGetFlags();
    pst->eSeekOperator = pclLeaf->eGetOperator();
    pst->nSeekState = m_pclSearch->nGetState();
    pst->piSeekItem = m_pclSearch->piGetItemNoRef();
    pst->dwSeekFlags = m_pclSearch->dwGetFlags();
    pst->eSeekDirection = m_pclSearch->eGetDirection();
    pst->eSeekParseFlags = eFlags;
    pst->sSeekBrowseItem = _pszOrEmpty(pszItem);
    pst->bSeekForward = bForward;
    pst->pclSeekConnection = pclConnection;
    // The code page is noted beside the connection's pointer because the same connection object
    // could answer with another one later.
    pst->nSeekCodePage = pclConnection->nGetConnectionCodePage();
}

// It returns the kept command with the new value in its parameter, and makes it the statement's
// again, or returns null when a normal build is needed. The checks come before the value is
// touched, so a refusal by them leaves the kept command's text and parameter as they were.
CNACommand* CNAStatement::pclSeekSelectAgain(NA_WRITEPARSEFLAGS eFlags, const wchar_t* pszItem,
                                             int bForward) {
    STSelectParts* pst = m_pstSelectParts;
    if (pst == nullptr || pst->pclSeek == nullptr) return nullptr;
    CNACommand* pclCommand = pst->pclSeek;
    // Held by the kept parts, and by this statement while it is still its command: nothing else
    // can have written into it since it was built.
    if (pclCommand->nGetRefCount() != (m_pclCommand == pclCommand ? 2 : 1) || pclCommand->nGetBindNbr() != 0)
        return nullptr;
    CNAConnectionDescription* pclConnection = pclCommand->pclGetConnectionNoRef();
    // Here the cheap comparisons are made, before the search's leaf, the record and the NULL-row
    // mask are looked at.
    if (pst->eSeekParseFlags != eFlags || pst->bSeekForward != bForward ||
        !bSameText(pst->sSeekBrowseItem, _pszOrEmpty(pszItem)) || pclConnection != pst->pclSeekConnection ||
        pclConnection->nGetConnectionCodePage() != pst->nSeekCodePage ||
        pclCommand->nGetFormatedCodePage() != sqlcnx::nGetCodePageSortie(pclConnection) ||
        m_pclDataAccess == nullptr || m_pclDataAccess->bSourceIsQuery() || bExistFilter())
        return nullptr;
    // The search set up for this seek writes the same condition: one leaf on the same column with
    // the same options, its value in the kept parameter.
    CNAExpression* pclLeaf = _pclSeekLeaf(m_pclSearch, pclCommand);
    // The column, the item and the parameter are compared by address, so an equal but different
    // object leads to a new build. The value itself is not compared, since it is what may change.
    if (pclLeaf == nullptr || pclCommand->pclGetParameterNoRef(0) != pst->pclSeekParameter ||
        pclLeaf->pclGetColumnNoRef() != pst->pclSeekColumn || pclLeaf->dwGetFlags() != pst->dwSeekLeafFlags ||
        pclLeaf->eGetOperator() != pst->eSeekOperator || m_pclSearch->nGetState() != pst->nSeekState ||
        m_pclSearch->piGetItemNoRef() != pst->piSeekItem || m_pclSearch->dwGetFlags() != pst->dwSeekFlags ||
        m_pclSearch->eGetDirection() != pst->eSeekDirection)
        return nullptr;
    // The head and the ORDER BY a build would write now.
    const wchar_t* pszLock = _pszOrEmpty(pclConnection->pszGetNoLockHint());
    // The order of the two calls matters. The head check may find other columns and clear
    // bSeekMaskHeld, and the second call reads that mark after the first has returned.
    if (!_bSelectHeadHolds(pst, _pszOrEmpty(pszGetTableName()), pszLock, pclCommand->nGetBindDefineMode()) ||
        !_bSelectTailHolds(pst, pclCommand, eFlags, pszItem, bForward, pst->bSeekMaskHeld))
        return nullptr;
    // The following seeks skip the reading of the mask, until the head's columns are forgotten or
    // another command is kept.
    pst->bSeekMaskHeld = true;
    // The parameter's new value, made as the condition's writing makes it.
    const eNA_ITEMTYPE eConversion = pclCommand->eGetFormatExpressionColonne(
        CNASqlElt::SQLELT_WHERE, sqlval::eColumnItemType(pclLeaf->pclGetColumnNoRef()),
        CNAExpression::Convert_eNAOperator_To_eOPEXPRESSION(pclLeaf->eGetOperator()), nullptr);
    CNAConvertVariant* pclOld = pst->pclSeekParameter->pclGetValueNoRef();
    // The value is changed in place only if nobody else can see it: a count of 1 means that the
    // parameter is its sole holder. A static value, or one made for another connection, is
    // replaced by a new one below.
    if (pclOld != nullptr && pclOld->nGetRefCount() == 1 && !pclOld->bIsStatic() &&
        pclOld->pclGetCnx() == pclConnection) {
        // Held by the parameter alone: made again where it is, from the state of a new one (or
        // only its value copied again when it was made for a value of the same items and type). A
        // value that cannot be made leaves no text behind; the SELECT is then built anew.
        int bOk = eConversion == NA_IT_EMPTY && pclOld->bRetakeCopy(pclLeaf->pclGetValueNoRef()) ? 1 : 0;
        // The short copy is tried only when no conversion is asked for. Otherwise the value is
        // returned to its initial state and made in full, so that nothing of the previous seek
        // remains in it.
        if (!bOk) {
            pclOld->ResetAsNew();
            bOk = pclLeaf->bMakeParameterValue(pclOld, eConversion, nullptr);
        }
        if (!bOk) {
            pclCommand->ResetFormatedSQL();
            return nullptr;
        }
        // The kept text is the same for the new seek, so what was formatted for the value is reset
        // here, while the failure above resets the formatted SQL.
        pclCommand->ResetFormatedValue();
    } else {
        int bOk = 0;
        CNAConvertVariant* pclValue =
            pclLeaf->pclNewParameterValue(pclConnection, eConversion, &bOk, nullptr);
        if (pclValue == nullptr) return nullptr;
        // The parameter receives the new value only once it has been made. If that fails, the old
        // value stays in place and the caller builds the SELECT anew.
        if (bOk) pst->pclSeekParameter->ReplaceValue(pclValue);
        // The reference obtained at creation is given back whether or not the parameter took the
        // value.
        pclValue->nRelease();
        if (!bOk) return nullptr;
        pclCommand->ResetFormatedValue();
    }
    _SetQuery(pclCommand);
    return pclCommand;
}

int CNAStatement::_bBuildQuerySELECTFromTable(NA_WRITEPARSEFLAGS eFlags, const wchar_t* pszItem,
                                              int bAscending, CNACommand* pclCondition, int bOrderBy,
                                              CNAError* pclError) {
    return _bBuildQuerySELECTFromTable(pszGetTableName(), eFlags, pszItem, bAscending, pclCondition, bOrderBy,
                                       pclError);
}

// It writes from FROM onwards, so the column list must already be in the command. The texts are
// written anew at each call, without the kept parts.
int CNAStatement::_bBuildQuerySELECTFromTable(const wchar_t* pszTable, NA_WRITEPARSEFLAGS eFlags,
                                              const wchar_t* pszItem, int bAscending,
                                              CNACommand* pclCondition, int bOrderBy, CNAError* pclError) {
    SetCommandQueryKind(m_pclCommand, QT_SELECT);
    m_pclCommand->bComplete(L" FROM ", -1);
    m_pclCommand->bComplete(pszTable, -1);
    m_pclCommand->bAddRecordLock();
    if (pclCondition != nullptr && !pclCondition->bIsEmpty()) {
        m_pclCommand->bComplete(L" WHERE ", -1);
        if (!m_pclCommand->bAdd(pclCondition, CNACommand::ADDMODE_PARTAGE)) return 0;
        _CopyNullExclusions(pclCondition, pclError);
    }
    if (!bOrderBy) {
        // Without an ORDER BY there is no reversed order to report, whatever bAscending says.
        m_pclCommand->SetOrderInverted(0);
        return 1;
    }
    return _bFormatOrderBy(pszTable, nullptr, eFlags, pszItem, bAscending, 0, pclError);
}

// There are three forms. A query that may be corrected receives the condition and the order inside
// its own clauses; one run as written without a condition is written alone; and one run as written
// with a condition, or for which bWrap is set, becomes a bracketed sub-query with the WHERE
// outside it.
int CNAStatement::_bBuildQuerySELECTFromQuery(CSQLParserInfo* pclInfo, NA_WRITEPARSEFLAGS eFlags,
                                              const wchar_t* pszItem, int bAscending,
                                              CNACommand* pclCondition, int bOrderBy, int bWrap,
                                              CNAError* pclError) {
    // A type that is already set is left alone, because the wrapping below is allowed for a SELECT
    // and refused for the other types.
    if (m_pclCommand->eGetQueryType() == QT_NONE) SetCommandQueryKind(m_pclCommand, QT_SELECT);
    const bool bAsWritten = m_pclDataAccess != nullptr && m_pclDataAccess->bRequeteSansCorrection();
    const int eAccessFlags =
        m_pclDataAccess != nullptr ? static_cast<int>(m_pclDataAccess->dwGetQueryMode()) : 0;
    const bool bCondition = pclCondition != nullptr && !pclCondition->bIsEmpty();
    int bTranslated = 1;
    if (!bWrap) {
        if (!bAsWritten) {
            // A failure here is noted and answered after the branches, before the order and the
            // end of the query are written.
            bTranslated = m_pclCommand->bFormatCondition(pclInfo, pclCondition, 0, eAccessFlags, pclError);
        } else if (!bCondition) {
            bTranslated =
                m_pclCommand->bFormatCondition(pclInfo, nullptr, bOrderBy ? 1 : 0, eAccessFlags, pclError);
            // The browse item and direction are not applied to a query run as written, so its rows
            // are reported as not reversed even when bAscending is 0.
            m_pclCommand->SetOrderInverted(0);
            if (!bTranslated) return 0;
            return m_pclCommand->bFormatEndOfQuery();
        } else {
            // A condition cannot go inside a query run as written: the query becomes a sub-query.
            CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
            if (pclConnection == nullptr || !pclConnection->bSupportSubQuery() ||
                m_pclCommand->eGetQueryType() != QT_SELECT) {
                // Without a connection, without sub-queries, or for something other than a SELECT,
                // the condition has no place to go. The call fails with an error, since dropping
                // the condition would return rows that were not asked for.
                _AddError(pclError, NA_ERRORTYPE_GENERIC, 6, ERR_NO_CORRECTION_WHERE,
                          _pszGetLogicalTableName());
                return 0;
            }
            // DISTINCT goes on the outer SELECT because the inner text has to stay as written.
            // When bWrap comes from the caller this line is not reached, and the caller must have
            // written what stands before the bracket.
            m_pclCommand->bComplete(bHas(eFlags, WPF_DISTINCT) && _bAddDistinct(eFlags)
                                        ? L"SELECT DISTINCT * FROM "
                                        : L"SELECT * FROM ",
                                    -1);
            bWrap = 1;
        }
    }
    if (bWrap) {
        // A limited query passes 1 where the branch above passes bOrderBy, because its order
        // decides which rows exist: the first 10 by price are not the first 10 by name. Without a
        // limit the order inside a sub-query has no bearing on its set of rows.
        const int bLimited = pclInfo != nullptr && pclInfo->bQueryResultsetLimited(pclGetConnectionNoRef());
        m_pclCommand->bComplete(L" (", -1);
        if (!m_pclCommand->bFormatCondition(pclInfo, nullptr, bLimited, eAccessFlags, pclError)) return 0;
        // The end of the query belongs to the inner text and has to be written before the bracket
        // closes.
        if (!m_pclCommand->bFormatEndOfQuery()) return 0;
        _bCloseSubQuery();
        if (bCondition) {
            m_pclCommand->bComplete(L" WHERE ", -1);
            if (!m_pclCommand->bAdd(pclCondition, CNACommand::ADDMODE_PARTAGE)) return 0;
        }
        // The outer SELECT gets no ORDER BY, so the browse item and the direction have no effect
        // in this form.
        m_pclCommand->SetOrderInverted(0);
        return 1;
    }
    if (!bTranslated) return 0;
    // The order comes before the end of the query, which must be the last thing written.
    if (bOrderBy && !_bFormatOrderBy(nullptr, pclInfo, eFlags, pszItem, bAscending, 0, pclError)) return 0;
    if (!bOrderBy) m_pclCommand->SetOrderInverted(0);
    return m_pclCommand->bFormatEndOfQuery();
}

// A null pclInfo means a table, where the browse item alone gives the order. With a query, the
// order comes from the item, or from the query's own clause when no item is named or
// WPF_QUERY_ORDERBY is set. Both then complete the order in _FormatORDERBYList.
int CNAStatement::_bFormatOrderBy(const wchar_t*, CSQLParserInfo* pclInfo, NA_WRITEPARSEFLAGS eFlags,
                                  const wchar_t* pszItem, int bAscending, int bByName, CNAError* pclError) {
    const bool bFollowItem = !bHas(eFlags, WPF_QUERY_ORDERBY);
    const bool bItemGiven = pszItem != nullptr && *pszItem != L'\0';
    // Several returns below succeed without writing an order, so the mark is cleared first and set
    // again where an order is written.
    m_pclCommand->SetOrderInverted(0);
    if (pclInfo == nullptr) {
        if (!bItemGiven || !bFollowItem) return 1;
        INAItemDescription* piItem = _pclGetItem(pszItem);
        if (piItem == nullptr) {
            _AddError(pclError, NA_ERRORTYPE_GENERIC, 9, ERR_ITEM_UNKNOWN, pszItem);
            return 0;
        }
        // An item that is itself descending turns the direction round: browsed with bAscending at
        // 1 it is written with DESC and the order is marked inverted, and with 0 it is written
        // ascending and not marked.
        if (piItem->bGetDescendant(-1)) bAscending = !bAscending;
        CNAColumn* pclColumn =
            m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnNoRef(piItem) : nullptr;
        piItem->nExternalRelease();
        CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
        // Where the connection cannot sort on memo columns the item is dropped without an error.
        // The list is then made of completion columns alone, or stays empty and gives no ORDER BY.
        if (pclColumn != nullptr && pclColumn->bIsMemo() && pclConnection != nullptr &&
            !pclConnection->bSupportOrderByMemo())
            pclColumn = nullptr;
        if (!_FormatORDERBYList(pclColumn, bAscending, nullptr, bByName, eFlags, pclError)) return 0;
        m_pclCommand->SetOrderInverted(!bAscending);
        return 1;
    }
    const wchar_t* pszName = pszItem;
    // Only a null name falls back to the statement's browse item. An empty name stays empty and
    // means that no item was chosen.
    if ((pszName == nullptr) && bFollowItem) pszName = m_sBrowseItemName.pszGet();
    const bool bNamed = pszName != nullptr && *pszName != L'\0';
    // Reversing the order of a limited query would change its rows and not just their sequence:
    // with a limit of 10 over values 1 to 100, ascending gives 1 to 10 but descending gives 100 to
    // 91.
    if (!bAscending && pclInfo->bQueryResultsetLimited(pclGetConnectionNoRef())) {
        // A limited result cannot be read backwards: it is built ascending.
        bAscending = 1;
        if (!bNamed) {
            if (!bHas(eFlags, WPF_QUERY_ORDERBY)) return 1;
            if (!m_pclCommand->bFormatORDERBY(bByName, 1, pclError)) return 0;
            if (!_FormatORDERBYList(nullptr, 1, pclInfo, bByName, eFlags, pclError)) return 0;
            m_pclCommand->SetOrderInverted(0);
            return 1;
        }
    }
    // A name that is given while WPF_QUERY_ORDERBY is set does not enter here, and the query's own
    // order is used instead.
    if (bNamed && bFollowItem) {
        INAItemDescription* piItem = _pclGetItem(pszName);
        if (piItem == nullptr) {
            _AddError(pclError, NA_ERRORTYPE_GENERIC, 9, ERR_ITEM_UNKNOWN, pszName);
            return 0;
        }
        CNAColumn* pclColumn =
            m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnNoRef(piItem) : nullptr;
        piItem->nExternalRelease();
        if (!_FormatORDERBYList(pclColumn, bAscending, pclInfo, bByName, eFlags, pclError)) return 0;
        m_pclCommand->SetOrderInverted(!bAscending);
        return 1;
    }
    if (m_pclDataAccess != nullptr && m_pclDataAccess->bRequeteSansCorrection()) return 1;
    // The query's own items are written first. The call that follows, with no column, adds the
    // completion after them in the same clause.
    if (!m_pclCommand->bFormatORDERBY(bByName, bAscending, pclError)) return 0;
    if (!_FormatORDERBYList(nullptr, bAscending, pclInfo, bByName, eFlags, pclError)) return 0;
    m_pclCommand->SetOrderInverted(!bAscending);
    return 1;
}

// The columns and their directions are gathered in two parallel lists, completed from the record
// until one makes the order unique, and then written up to the number of expressions the
// connection allows. Gathering first means that no keyword is written for an empty list.
int CNAStatement::_FormatORDERBYList(CNAColumn* pclColumn, int bAscending, CSQLParserInfo* pclInfo,
                                     int bByName, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    const int nOwnItems = pclInfo != nullptr ? _nGetQueryOrderByItemNbr(pclInfo) : 0;
    // The keyword is left out in one case: no column was given and the query has items of its own,
    // already written by bFormatORDERBY. The text then goes on with a comma. When a column is
    // given, the query's own clause has not been written and a new one starts.
    const bool bKeyword = pclInfo == nullptr || pclColumn != nullptr || nOwnItems == 0;
    CNARefArray<CNAColumn> clColumns(20);
    CTTableau<int32_t> clDirections(20);
    int bUnique = 0;
    if (pclColumn != nullptr) {
        if (pclColumn->bIsComposedKey()) {
            CNARefArray<CNAColumn>* pclComponents = pclColumn->pclGetTabComponent();
            const int n = pclComponents != nullptr ? pclComponents->nGetNbElement() : 0;
            INAItemDescription* piItem = pclColumn->pclGetItemDescription();
            for (int i = 0; i < n; ++i) {
                int bDirection = bAscending;
                // For a table each component has its own direction relative to the browse. If the
                // second of two is descending, a forward browse gives "A,B DESC" and a backward
                // one gives "A DESC,B". For a query the direction is settled later, in
                // _FormatItemORDERBY.
                if (pclInfo == nullptr && piItem != nullptr && piItem->bGetDescendant(i))
                    bDirection = !bDirection;
                if (!_AddItemInORDERBYList(&bUnique, &clColumns, &clDirections, (*pclComponents)[i],
                                           bDirection, pclError))
                    return 0;
            }
        } else if (!_AddItemInORDERBYList(&bUnique, &clColumns, &clDirections, pclColumn, bAscending,
                                          pclError)) {
            return 0;
        }
    }
    // Completion is allowed separately for the two directions, so a statement may complete its
    // backward browse and leave the forward one as it is.
    const int32_t nCompletionBit = bAscending ? ORDERBY_COMPLETE_ASC : ORDERBY_COMPLETE_DESC;
    if (!bHas(eFlags, WPF_NO_COMPLETION) && (m_nOrderByCompletion & nCompletionBit) &&
        m_pclCurrentRecord != nullptr) {
        CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
        const bool bMemoAllowed = pclConnection == nullptr || pclConnection->bSupportOrderByMemo();
        const bool bAsWritten = m_pclDataAccess != nullptr && m_pclDataAccess->bRequeteSansCorrection();
        // The loop ends as soon as the order is unique, as further columns could not change it, or
        // when the record has no more columns to offer.
        for (int i = 0; !bUnique; ++i) {
            CNAColumn* pclOrder = m_pclCurrentRecord->pclGetColumnOrderNoRef(i);
            if (pclOrder == nullptr) break;
            // The browse column is already in the list, and a composed key has no text of its own
            // to sort on: its components are what is written.
            if (pclOrder == pclColumn || pclOrder->bIsComposedKey()) continue;
            // Where memo columns cannot be sorted, those of the record are passed over, and so are
            // columns that come from a memo in the query. For a query run as written every
            // completion column is passed over in that case.
            if (!bMemoAllowed &&
                (pclOrder->bIsMemo() ||
                 (pclInfo != nullptr && (bAsWritten || pclInfo->bRubriqueSourceIsMemo(pclOrder)))))
                continue;
            // The column is already sorted on by the query's own clause. Repeating it would add
            // nothing, and some engines refuse a repeated column.
            if (pclInfo != nullptr && nOwnItems > 0 && pclInfo->piGetRubriqueClauseOrder(pclOrder) != nullptr)
                continue;
            if (!_AddItemInORDERBYList(&bUnique, &clColumns, &clDirections, pclOrder, bAscending, pclError))
                return 0;
        }
    }
    const int nColumns = clColumns.nGetNbElement();
    if (nColumns == 0) return 1;
    CTString sLimit;
    if (pclInfo != nullptr) {
        const wchar_t* pszOriginal = m_pclCommand->pszGetOriginalSQL();
        // LIMIT has to follow the ORDER BY. It is cut off here and put back at the end: "... LIMIT
        // 10" becomes "... ORDER BY 1 LIMIT 10".
        const int64_t nLimit =
            CNACommand::s_nGetClauseStart(pclGetConnectionNoRef(), pszOriginal, L"LIMIT", -1);
        if (nLimit > 0) {
            // The text is copied before the cut because pszOriginal points into the command's own
            // SQL, which Tronque shortens.
            sLimit.Set(pszOriginal + nLimit);
            m_pclCommand->Tronque(static_cast<uint64_t>(nLimit), -1);
        }
    }
    if (bKeyword) m_pclCommand->bComplete(L"\r\nORDER BY ", -1);
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    int64_t nMax = pclConnection != nullptr ? pclConnection->nGetOrderByMaxExpressionNbr() : 0x7FFFFFFF;
    // The query's own items count towards the same maximum: if the connection allows 16 and the
    // query wrote 3, at most 13 are added.
    nMax -= nOwnItems;
    bool bFirst = bKeyword;
    // Columns beyond the maximum are left out without an error. The browse column was gathered
    // first, so the completion is what gives way.
    for (int i = 0; i < nColumns && i < nMax; ++i) {
        CTString sItem;
        int bDirection = clDirections[i];
        // The direction is passed by address because an item that the query sorts in descending
        // order can turn it round.
        _FormatItemORDERBY(clColumns[i], pclInfo, bByName, &sItem, &bDirection, pclError);
        if (!bFirst) m_pclCommand->bComplete(L",", -1);
        bFirst = false;
        m_pclCommand->bComplete(sItem.pszGet(), -1);
        if (!bDirection) m_pclCommand->bComplete(L" DESC", -1);
    }
    // Rows the record's columns cannot tell apart come in whatever order the plan gives them, not
    // always the reverse backward: a browse that finds its row again among them by its place, and
    // steps from there, would read some twice and skip others. Where the SELECT reads the rows' places,
    // their place ends the order.
    if (pclInfo == nullptr && !bUnique && nColumns < nMax && m_pclCommand->nGetRowPlaceColumn() >= 0 &&
        m_pclDataAccess != nullptr) {
        // This point is reached only if the maximum leaves room for one more expression. The
        // places follow the direction of the browse, so that rows equal on everything else are
        // also met in reverse when going backward.
        const wchar_t* pszPlaceOrder = m_pclDataAccess->pszGetRowPlaceOrder(bAscending);
        if (pszPlaceOrder != nullptr) {
            m_pclCommand->bComplete(L",", -1);
            m_pclCommand->bComplete(pszPlaceOrder, -1);
        }
    }
    if (sLimit.pszGet()[0] != L'\0') {
        m_pclCommand->bComplete(L" ", -1);
        m_pclCommand->bComplete(sLimit.pszGet(), -1);
    }
    return 1;
}

// A column that is null, already listed or impossible to sort on is passed over with the answer 1.
// Only a failure to extend the lists gives 0. After an addition, pbUnique tells whether the order
// is now unique.
int CNAStatement::_AddItemInORDERBYList(int* pbUnique, CNARefArray<CNAColumn>* pclColumns,
                                        CTTableau<int32_t>* pclDirections, CNAColumn* pclColumn,
                                        int bAscending, CNAError* pclError) {
    if (pclColumn == nullptr) return 1;
    const int n = pclColumns->nGetNbElement();
    for (int i = 0; i < n; ++i) {
        CNAColumn* pclListed = (*pclColumns)[i];
        // Columns are recognised by their source and original names, not by address. If the key
        // (ID, DAY) is already listed, ID met again during completion is not added, and the
        // direction it was first given stands.
        if (bSameName(pclListed->pszGetSourceName(), pclColumn->pszGetSourceName()) &&
            bSameName(pclListed->pszGetOriginalName(), pclColumn->pszGetOriginalName()))
            return 1;
    }
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    // A memo column is still accepted when the source is a query and its column type is not 0,
    // even if the connection cannot sort on memo columns.
    if (pclColumn->bIsMemo() && pclConnection != nullptr && !pclConnection->bSupportOrderByMemo() &&
        !(m_pclDataAccess != nullptr && m_pclDataAccess->bSourceIsQuery() &&
          pclColumn->eGetTypeColonne() != 0))
        return 1;
    // The list owns a reference to what it holds. It is taken before the addition and given back
    // if the addition fails.
    pclColumns->_AddRef(pclColumn);
    if (!pclColumns->Ajoute(&pclColumn)) {
        pclColumns->_Release(pclColumn);
        return 0;
    }
    // The direction goes to the same index as the column just added, and the two lists must stay
    // the same length for the writing loop to pair them.
    const int32_t nDirection = bAscending ? 1 : 0;
    if (!pclDirections->Ajoute(&nDirection)) return 0;
    if (pclColumn->bUniqueNotNull())
        *pbUnique = 1;
    else if (pclColumn->bIsUnique() && !m_pclCommand->bColumnValuesNullSelected(pclColumn))
        *pbUnique = 1;
    else
        *pbUnique = _bComposedKeyUniqueNotNullAdded(pclColumns, pclError);
    return 1;
}

// Columns that are not unique one by one may be so together. The columns whose NULL rows the
// command excludes are collected, and the record judges with them whether the listed columns
// complete a composed key.
int CNAStatement::_bComposedKeyUniqueNotNullAdded(CNARefArray<CNAColumn>* pclColumns, CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return 0;
    // The command's exclusions, column by column, as the record reads them.
    CColumnNullValueExcluded clExcluded;
    const int n = m_pclCurrentRecord->nGetNbColumn();
    for (int i = 0; i < n; ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        if (!m_pclCommand->bColumnValuesNullSelected(pclColumn))
            clExcluded.bSetColumnValuesNullSelected(pclColumn, 0);
    }
    // When no column has its NULL rows excluded, the answer is 0 without asking the record.
    if (clExcluded.nGetCount() == 0) return 0;
    return m_pclCurrentRecord->bComposedKeyUniqueNotNullAdded(pclColumns, pclColumns->nGetNbElement(),
                                                              &clExcluded, pclError);
}

// The condition is a command of its own and keeps its own exclusions. They are carried over to the
// statement's command, where the ORDER BY code looks for them. If the condition excludes none, the
// command is left as it is.
void CNAStatement::_CopyNullExclusions(CNACommand* pclCondition, CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return;
    CColumnNullValueExcluded clExcluded;
    const int n = m_pclCurrentRecord->nGetNbColumn();
    for (int i = 0; i < n; ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        if (!pclCondition->bColumnValuesNullSelected(pclColumn))
            clExcluded.bSetColumnValuesNullSelected(pclColumn, 0);
    }
    if (clExcluded.nGetCount() > 0) m_pclCommand->bCopyColumnValuesNullSelected(&clExcluded, pclError);
}

// A column is written by its formatted name when bByName is set, else by its position when the
// connection accepts positions, else by its name in the SELECT. The direction is then combined
// with that of the query's own ORDER BY, if the column is in it.
void CNAStatement::_FormatItemORDERBY(const CNAColumn* pclColumn, CSQLParserInfo* pclInfo, int bByName,
                                      CTString* pclText, int* pbAscending, CNAError* pclError) {
    auto* pcl = const_cast<CNAColumn*>(pclColumn);
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    if (bByName) {
        pclText->Set(pcl->pszGetFormatedName());
    } else if (pclConnection != nullptr && pclConnection->bOrderByIndiceAllowed()) {
        // The column's position, written without the formatted printing (once per seek).
        wchar_t szPosition[24];
        // The digits are laid down from the end of the buffer towards its start, so the terminator
        // is put in place first. A 64-bit number takes at most 20 characters with its sign, which
        // fits in front of it.
        szPosition[23] = L'\0';
        // ORDER BY counts positions from 1 while the physical index counts from 0: the third
        // column has index 2 and is written "3".
        const int64_t nPosition = static_cast<int64_t>(pcl->nGetPhysicalIndice()) + 1;
        pclText->Set(pszIntegerText(szPosition + 23, nPosition < 0,
                                    static_cast<uint64_t>(nPosition < 0 ? -nPosition : nPosition)));
    } else {
        pclText->Set(pcl->pszGetFormatedSelectName(0, pclError));
    }
    if (pclInfo != nullptr && m_pclDataAccess != nullptr && !m_pclDataAccess->bRequeteSansCorrection()) {
        IInfoOrderBy* piOrder = pclInfo->piGetRubriqueClauseOrder(pcl);
        // The two directions multiply like signs. Forward over an ascending item, or backward over
        // a descending one, gives ascending; a mixed pair gives DESC.
        if (piOrder != nullptr)
            *pbAscending = (*pbAscending != 0) == (piOrder->eGetSensTri() == SENSTRI_ASCENDANT) ? 1 : 0;
    }
}

// DISTINCT costs the engine a comparison of the rows, and is left out when the best item already
// tells them apart by being primary, or unique without NULL. The answer is also 0 without the
// flag, a description or a best item.
int CNAStatement::_bAddDistinct(NA_WRITEPARSEFLAGS eFlags) {
    if (!bHas(eFlags, WPF_DISTINCT) || m_piDescription == nullptr) return 0;
    INAItemDescription* piBest = m_piDescription->piGetBestParseItemDesc();
    if (piBest == nullptr) return 0;
    bool bUniqueNotNull = piBest->bPrimary() != 0;
    if (!bUniqueNotNull && piBest->bUnique()) {
        // Above version 8 the item states whether it accepts NULL. Up to that version the
        // statement is not consulted, and a unique item counts as free of NULL only when it is of
        // one of the two automatic identifier types.
        if (piBest->nGetVersion() > 8) {
            bUniqueNotNull = !piBest->vbConstraintNullAllowed();
        } else {
            const int nType = static_cast<int>(piBest->eNAGetItemType());
            bUniqueNotNull = nType == NA_IT_IDAUTO || nType == NA_IT_IDAUTO4;
        }
    }
    piBest->nExternalRelease();
    return !bUniqueNotNull;
}

// With neither filter nor search the answer is 1 and nothing is written, which the SELECT builders
// take as no condition. Otherwise the search object writes the filter and the seek together.
int CNAStatement::bGetClauseWHERE(CNACommand* pclCommand, CNAError* pclError) {
    if (!bExistFilter() && !bExistRechercheObject()) return 1;
    CNARecherche* pclSearch = pclGetRecherche();
    if (pclSearch == nullptr) return 0;
    // The filter is passed only while it is active, as m_pclFilter may still be set when
    // bExistFilter says no.
    const int bOk =
        pclSearch->bGetSQL(pclCommand, bExistFilter() ? m_pclFilter : nullptr, m_pclCurrentRecord, pclError);
    // pclGetRecherche gave a counted reference, which is returned whether or not the condition
    // could be written.
    pclSearch->nRelease();
    return bOk;
}

int CNAStatement::_bCloseSubQuery() {
    return m_pclCommand->bComplete(L")", -1);
}

// The last item found is remembered, since a browse asks for the same one again and again. The
// caller receives a counted reference in either case and must release it with nExternalRelease.
INAItemDescription* CNAStatement::_pclGetItem(const wchar_t* pszItem) {
    if (m_piDescription == nullptr || pszItem == nullptr) return nullptr;
    if (m_piLastItem != nullptr && m_sLastItem == pszItem) {
        m_piLastItem->ExternalAddRef();
        return m_piLastItem;
    }
    INAItemDescription* piItem = m_piDescription->piNAGetItem(pszItem);
    // A name that is not found leaves the remembered item in place, so a mistaken name does not
    // cost the next correct one its short way.
    if (piItem != nullptr) {
        _ForgetLastItem();
        // The reference from piNAGetItem goes to the caller, and this second one belongs to
        // m_piLastItem until _ForgetLastItem releases it.
        piItem->ExternalAddRef();
        m_piLastItem = piItem;
        m_sLastItem = pszItem;
    }
    return piItem;
}

// The name is left behind on purpose of the test in _pclGetItem, which looks at the pointer first
// and so ignores a name without an item.
void CNAStatement::_ForgetLastItem() {
    if (m_piLastItem != nullptr) m_piLastItem->nExternalRelease();
    m_piLastItem = nullptr;
}

// The column is looked up once and then kept. The pointer returned is not counted for the caller,
// who must take a reference to hold it longer than the statement does.
CNAColumn* CNAStatement::_pclUnsafeGetBestColumn() {
    if (m_pclBestColumn != nullptr) return m_pclBestColumn;
    if (m_pclDataAccess == nullptr || m_pclCurrentRecord == nullptr) return nullptr;
    INAItemDescription* piBest = m_pclDataAccess->piGetBestParseItemDesc();
    if (piBest == nullptr) return nullptr;
    CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(piBest);
    piBest->nExternalRelease();
    // When the record lacks the column nothing is remembered, and the next call searches again.
    if (pclColumn != nullptr) {
        pclColumn->AddRef();
        m_pclBestColumn = pclColumn;
    }
    return m_pclBestColumn;
}
