// The statement engine's writes, counts and table creation: INSERT, UPDATE and DELETE of the
// current record (a written row is identified by its values as read), DELETE of every row, DROP
// TABLE, CREATE TABLE with its column definitions, the COUNT query and the count by reading.
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "access/id_auto.h"
#include "access/data_access.h"
#include "access/record.h"
#include "driver/connection_description.h"
#include "driver/data_source_description.h"
#include "driver/item_description.h"
#include "driver/na_error.h"
#include "sql/column_list.h"
#include "sql/na_command.h"
#include "sql/na_command_services.h"
#include "sql/na_parameter.h"
#include "interfaces/sql_parser.h"
#include "sql/na_recherche.h"
#include "statement/fast_value_parse.h"
#include "statement/na_column.h"
#include "statement/statement_sql.h"
#include "statement/kq_record.h"
#include "statement/item_type.h"
#include "statement/statement.h"
#include "statement/statement_internal.h"
#include "toolkit/string_concat.h"
#include "toolkit/xy_string.h"
#include "values/any.h"
#include "toolkit/string_concat_aw.h"
#include "values/date_time.h"
#include "interfaces/vm_values.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"

using namespace stmt;

namespace {

int nItemType(INAItemDescription* piItem) {
    return static_cast<int>(piItem->eNAGetItemType());
}

// The one column of the record that carries the table's PRIMARY KEY: the item the runtime declares
// primary, else the first automatic identifier. A table has a single primary key, so a second
// identifier (or an identifier beside a primary item) must not claim one too.
CNAColumn* pclPrimaryKeyColumn(CNARecord* pclRecord) {
    if (pclRecord == nullptr) return nullptr;
    const int n = pclRecord->nGetNbColumn();
    CNAColumn* pclFirstAutoId = nullptr;
    for (int i = 0; i < n; ++i) {
        CNAColumn* pclColumn = pclRecord->pclGetColumnNoRef(i);
        if (pclColumn == nullptr || pclColumn->bIsComposedKey()) continue;
        INAItemDescription* piItem = pclColumn->pclGetItemDescription();
        if (piItem == nullptr) continue;
        if (piItem->bPrimary()) return pclColumn;
        if (pclFirstAutoId == nullptr && bIsAutoIdType(piItem->eNAGetItemType())) pclFirstAutoId = pclColumn;
    }
    return pclFirstAutoId;
}

}  // namespace

// An add after an add, of the same columns into the same table, sends the same text but for its
// values: the command of the add before is taken again with its text, and each of its parameters
// takes the new value of its column. What the text was made from is checked each time: the table's
// name, the written columns and their names, the RETURNING column, the flags, the connection's code
// page and the command itself (untouched since). The record and the description are held by the
// statement: changing either (or a column's type) forgets it.
struct CNAStatement::STKeptInsert {
    STKeptInsert() = default;
    STKeptInsert(const STKeptInsert&) = delete;
    STKeptInsert& operator=(const STKeptInsert&) = delete;
    ~STKeptInsert() {
        if (pclCommand == nullptr) return;
        pclCommand->ForgetValuePlace();
        pclCommand->nRelease();
    }
    CNACommand* pclCommand = nullptr;  // counted
    const CNARecord* pclRecord = nullptr;
    const INADataSourceDescription* piDescription = nullptr;
    unsigned int nFlags = 0;
    std::wstring sTable;
    std::vector<CNAColumn*> tabColumns;  // the columns written, in the order of their parameters
    std::vector<std::wstring> tabNames;  // and their names in the text
    const CNAColumn* pclReturning = nullptr;
    std::wstring sReturning;
    // The place columns its RETURNING asks for.
    std::wstring sRowPlace;
    // What the text asks the server to give back besides the identifier was made from this state of
    // the record.
    uint64_t nServerValuesGeneration = 0;
    uint64_t nTextLength = 0;
    int nParameters = 0;
    // The text takes the identifier's unique key as the arbiter of its conflicts.
    bool bArbiter = false;
    // Built for an add under a write savepoint (in a transaction), where the arbiter is wanted.
    bool bUnderSavepoint = false;
    // Built without RETURNING, the table's rules doing adds instead.
    bool bTakenByRules = false;
    // Its RETURNING asks for the whole row.
    bool bWholeRow = false;
    // Per column of the record, of the refill under way: WRITTEN, and AUTO_ID for an automatic
    // identifier written.
    std::vector<uint8_t> tabWritten;
    enum : uint8_t { WRITTEN = 1, AUTO_ID = 2 };
};

int CNAStatement::bBuildQuery(eNAQUERYTYPE eType, CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags,
                              CNAError* pclError) {
    _SetQuery(pclCommand);
    if (m_pclCommand == nullptr) return 0;
    SetCommandQueryKind(m_pclCommand, eType);
    switch (static_cast<int>(eType)) {
        case 1:
            return bBuildQuerySELECT(pclCommand, eFlags, nullptr, 1, nullptr, pclError);
        case 2:
            return bBuildQueryUPDATE(pclCommand, eFlags, pclError);
        case 3:
            return bBuildQueryINSERT(pclCommand, eFlags, pclError);
        case 4:
            return bBuildQueryDELETE(pclCommand, eFlags, pclError);
        case 5:
            return bBuildQueryDELETEALL(pclCommand, eFlags, pclError);
        case 6:
            return bBuildQueryCREATE(pclCommand, pclError);
        case 9:
            return bBuildQueryDROPTABLE(pclCommand, eFlags);
        default:
            return 0;
    }
}

int CNAStatement::_bBuildQueryStart(CNACommand* pclCommand, eNAQUERYTYPE eType, CNAError* pclError) {
    pclCommand->ResetCommand(0);
    _SetQuery(pclCommand);
    switch (static_cast<int>(eType)) {
        case 3:
            m_pclCommand->bComplete(L"INSERT INTO ", -1);
            break;
        case 4:
            m_pclCommand->bComplete(L"DELETE FROM ", -1);
            break;
        case 2:
            m_pclCommand->bComplete(L"UPDATE ", -1);
            break;
        default:
            return 0;
    }
    SetCommandQueryKind(m_pclCommand, eType);
    return _bAddWriteTarget(pclError);
}

int CNAStatement::_bAddWriteTarget(CNAError* pclError) {
    if (m_pclDataAccess == nullptr) return 0;
    if (!m_pclDataAccess->bSourceIsQuery()) {
        m_pclCommand->bComplete(pszGetTableName(), -1);
        return 1;
    }
    if (m_pclDataAccess->bSourceIsQueryOnMultipleTables()) {
        _AddError(pclError, NA_ERRORTYPE_UNSUPPORTED, 2, ERR_UNSUPPORTED, nullptr);
        return 0;
    }
    CTString sName;
    INAItemDescription* piFirst = m_piDescription != nullptr ? m_piDescription->piNAGetItem(0u) : nullptr;
    m_pclDataAccess->_GetDBSourceName(piFirst, &sName, 1, pclError);
    if (piFirst != nullptr) piFirst->nExternalRelease();
    // The first item may not say which table it comes from (a computed item, or an item whose
    // description names no source): the query's one table is the one its FROM clause names.
    if (sName.nTaille() == 0) m_pclDataAccess->_GetQueryTableName(&sName, 1, pclError);
    if (sName.nTaille() == 0) {
        _AddError(pclError, NA_ERRORTYPE_UNSUPPORTED, 16, ERR_UNSUPPORTED, nullptr);
        return 0;
    }
    m_pclCommand->bComplete(sName.pszGet(), -1);
    // The record's values name the columns of a table the FROM clause renames by that alias alone,
    // and the row last read is found by them.
    if (m_pclCommand->eGetQueryType() != QT_INSERT) {
        CTString sAlias;
        m_pclDataAccess->_GetQueryTableAlias(&sAlias, pclError);
        if (sAlias.nTaille() > 0) {
            m_pclCommand->bComplete(L" ", -1);
            m_pclCommand->bComplete(sAlias.pszGet(), -1);
        }
    }
    return 1;
}

int CNAStatement::bBuildQueryINSERT(CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    return _bBuildQueryInsertUpdate(pclCommand, QT_INSERT, static_cast<int>(eFlags), pclError);
}

int CNAStatement::bBuildQueryUPDATE(CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    return _bBuildQueryInsertUpdate(pclCommand, QT_UPDATE, static_cast<int>(eFlags), pclError);
}

int CNAStatement::_bBuildQueryInsertUpdate(CNACommand* pclCommand, eNAQUERYTYPE eType, int nFlags,
                                           CNAError* pclError) {
    if (eType == QT_INSERT) {
        const int n = _nRefillKeptInsert(pclCommand, static_cast<unsigned>(nFlags), pclError);
        if (n >= 0) {
            m_bInsertArbiter = m_pstKeptInsert != nullptr && m_pstKeptInsert->bArbiter;
            m_bWholeRowReturned = m_pstKeptInsert != nullptr && m_pstKeptInsert->bWholeRow;
            return n;
        }
    }
    m_bInsertArbiter = false;
    m_bInstantWritten = false;
    m_sInsertRowPlace.clear();
    m_bWholeRowReturned = false;
    // The kept INSERT's text is about to go.
    if (m_pstKeptInsert != nullptr && m_pstKeptInsert->pclCommand == pclCommand) _ForgetKeptInsert();
    if (!_bBuildQueryStart(pclCommand, eType, pclError)) return 0;
    // The values' command of the last build, emptied, when nothing else holds it and it speaks to the
    // same connection (it only ever takes texts and parameters).
    CNACommand* pclValues = m_pclWriteValues;
    m_pclWriteValues = nullptr;
    if (pclValues != nullptr &&
        (pclValues->nGetRefCount() != 1 ||
         pclValues->pclGetConnectionNoRef() != m_pclCommand->pclGetConnectionNoRef())) {
        pclValues->nRelease();
        pclValues = nullptr;
    }
    if (pclValues != nullptr) {
        pclValues->ResetCommand(0);
    } else {
        pclValues = m_pclDataAccess->pclAllocCommand(pclError);
        if (pclValues == nullptr) {
            m_pclCommand->ResetCommand(0);
            return 0;
        }
        pclValues->AddRef();
    }
    pclValues->SetSpareParameters(&m_tabSpareParameters);
    // The list's buffer is kept from one build to the next; taken out while in use, so that a build
    // within this one makes its own.
    struct STKeptList {
        CColumnList** ppclKept;
        CColumnList* pcl;
        ~STKeptList() {
            if (*ppclKept == nullptr)
                *ppclKept = pcl;
            else
                delete pcl;
        }
    } stList{&m_pclWriteColumns, m_pclWriteColumns};
    m_pclWriteColumns = nullptr;
    if (stList.pcl == nullptr) stList.pcl = new (std::nothrow) CColumnList;
    CColumnList clLocal;
    CColumnList& clList = stList.pcl != nullptr ? *stList.pcl : clLocal;
    clList.Empty();
    int bOk = _bBuildColumnList(&clList, pclValues, eType, static_cast<unsigned>(nFlags), pclError);
    if (!bOk) {
        m_pclCommand->ResetCommand(0);
        pclValues->nRelease();
        return 0;
    }
    const bool bEmpty = clList.nGetCount() == 0;
    if (eType == QT_INSERT) {
        if (bEmpty) {
            m_pclCommand->bComplete(L"VALUES ( DEFAULT )", -1);
        } else {
            m_pclCommand->bComplete(L" (", -1);
            m_pclCommand->bComplete(clList.pszGet(), -1);
            m_pclCommand->bComplete(_bWritesIdentityAlways(static_cast<unsigned>(nFlags))
                                        ? L") OVERRIDING SYSTEM VALUE VALUES ( "
                                        : L") VALUES ( ",
                                    -1);
            bOk = m_pclCommand->bAdd(pclValues, CNACommand::ADDMODE_PARTAGE);
            m_pclCommand->bComplete(L" )", -1);
        }
    } else if (bEmpty) {
        // Nothing changed: the empty command executes nothing and succeeds.
        m_pclCommand->ResetCommand(0);
        pclValues->nRelease();
        return 1;
    } else {
        m_pclCommand->bComplete(L" SET ", -1);
        bOk = m_pclCommand->bAdd(pclValues, CNACommand::ADDMODE_PARTAGE);
        if (bOk) bOk = _bAddWHERELatestRead(m_pclCommand, 1, nullptr, pclError);
        if (bOk && m_pclCommand->bRowNamedAtItemPrecision()) bOk = _bAddWHEREAloneAtItemPrecision(pclError);
    }
    if (bOk) {
        pclValues->KeepParameters(&m_tabSpareParameters);
        pclValues->SetSpareParameters(nullptr);
    }
    if (bOk && m_pclWriteValues == nullptr)
        m_pclWriteValues = pclValues;
    else
        pclValues->nRelease();
    if (!bOk) return 0;
    if (eType == QT_INSERT && _bIdentifierArbiter(static_cast<unsigned>(nFlags), pclError)) {
        // A conflict on the identifier the server makes adds no row and fails nothing, not even a
        // transaction: the data access then takes another identifier.
        CNAColumn* pclAuto = m_pclCurrentRecord->pclGetColumnIDAutoNoRef();
        m_pclCommand->bComplete(L" ON CONFLICT (", -1);
        m_pclCommand->bComplete(pclAuto->pszGetFormatedName(), -1);
        m_pclCommand->bComplete(L") DO NOTHING", -1);
        m_bInsertArbiter = true;
    }
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    const bool bReturning = pclConnection != nullptr && pclConnection->bSupportInsertReturning();
    if (bReturning && !_bAddClauseReturning(eType, nFlags, pclError)) return 0;
    if (eType == QT_INSERT) _KeepInsert(m_pclCommand, static_cast<unsigned>(nFlags));
    // A modify refused because its record's key reads as another row's says so; the server takes no
    // modify that a table's rules do instead inside a WITH.
    if (eType == QT_UPDATE && bReturning && m_pclCommand->bRowNamedAtItemPrecision() &&
        m_pclDataAccess != nullptr && !m_pclDataAccess->bUpdatesMeetRules() &&
        !_bTellRefusalOfTwins(pclError)) {
        m_pclCommand->ResetCommand(0);
        return 0;
    }
    return 1;
}

int CNAStatement::_bBuildColumnList(CColumnList* pclList, CNACommand* pclValues, eNAQUERYTYPE eType,
                                    unsigned int nFlags, CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return 0;
    const bool bQuery = m_pclDataAccess != nullptr && m_pclDataAccess->bSourceIsQuery();
    const int n = m_pclCurrentRecord->nGetNbColumn();
    int nWritten = 0;
    for (int i = 0; i < n; ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        if (pclColumn->bIsComposedKey()) break;
        if (eType == QT_UPDATE && bQuery && _bNotWritable(pclColumn) && pclColumn->bValueModified(pclError)) {
            // Sent without it, the UPDATE would answer success for a value it never wrote.
            _RaiseNotWritable(pclColumn, pclError);
            return 0;
        }
        if (_bNeedToUpdate(pclColumn, eType, nFlags, pclError)) {
            pclList->AddColumn(bQuery ? pclColumn->pszGetFormatedOriginalName()
                                      : pclColumn->pszGetFormatedName());
            if (nWritten++ > 0) pclValues->bComplete(L", ", -1);
            if (eType == QT_UPDATE) {
                // A query source is written in its table: SET names the table's column, as the
                // column list does, not the query's alias.
                pclValues->bComplete(
                    bQuery ? pclColumn->pszGetFormatedOriginalName() : pclColumn->pszGetFormatedName(), -1);
                pclValues->bComplete(L" = ", -1);
            }
            if (!_bAddColumnValue(pclValues, pclColumn, eType, nFlags, pclError)) return 0;
        }
        m_pclCurrentRecord->pclGetNAKQRecord()->SetItemValueDefined(pclColumn->pclGetItemDescription(),
                                                                    pclColumn->bValueDefined(pclError), 0);
    }
    if (eType == QT_INSERT && nWritten == 0) {
        for (int i = 0; i < n; ++i) {
            CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
            if (pclColumn->bIsComposedKey()) break;
            if (pclColumn->bIsIdAuto() || !_bUpdatable(pclColumn)) continue;
            pclList->AddColumn(bQuery ? pclColumn->pszGetFormatedOriginalName()
                                      : pclColumn->pszGetFormatedName());
            return _bAddColumnValue(pclValues, pclColumn, eType, nFlags, pclError);
        }
        // A query whose items are all computed gives its table nothing: a row of defaults would be
        // added in place of the record.
        for (int i = 0; bQuery && i < n; ++i) {
            CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
            if (pclColumn->bIsComposedKey()) break;
            if (!_bNotWritable(pclColumn)) continue;
            _RaiseNotWritable(pclColumn, pclError);
            return 0;
        }
    }
    return 1;
}

bool CNAStatement::_bWritesIdentityAlways(unsigned int nFlags) {
    const int n = m_pclCurrentRecord->nGetNbColumn();
    for (int i = 0; i < n; ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        if (pclColumn->bIsComposedKey()) break;
        const CNAItemDescription* pclImported = pclColumn->pclGetImportedItemDesc();
        if (pclImported != nullptr && pclImported->bIdentityAlways() &&
            _bNeedToUpdate(pclColumn, QT_INSERT, nFlags, nullptr))
            return true;
    }
    return false;
}

int CNAStatement::_bNeedToUpdate(CNAColumn* pclColumn, eNAQUERYTYPE eType, unsigned int nFlags,
                                 CNAError* pclError, bool* pbIdAuto) {
    if (pbIdAuto != nullptr) *pbIdAuto = false;
    if (pclColumn->eGetTypeColonne() != 0) return 0;
    const bool bIdAuto = pclColumn->bIsIdAuto() != 0;
    if (pbIdAuto != nullptr) *pbIdAuto = bIdAuto;
    if (bIdAuto) {
        if (eType != QT_INSERT && !pclColumn->bValueModified(pclError)) return 0;
        return (nFlags & WPF_AUTOID_WRITTEN) != 0 || !pclColumn->bIsAutoIncrementOnDataBase();
    }
    if (!_bUpdatable(pclColumn)) return 0;
    if (eType == QT_INSERT) return 1;
    return pclColumn->bValueModified(pclError);
}

int CNAStatement::_bUpdatable(CNAColumn* pclColumn) const {
    if (m_pclDataAccess == nullptr || !m_pclDataAccess->bSourceIsQuery()) return pclColumn->bUpdatable();
    // A query's item is written in its table when the query's description has it as a column of that
    // table (a computed item is not one) and the server, where it described the column, agrees. The
    // query's own columns have no description of the server's: reading the table's from the
    // catalogue would cost every query a round trip.
    INAItemDescription* piItem = pclColumn->pclGetItemDescription();
    if (piItem == nullptr || !piItem->bUpdatable()) return 0;
    const CNAItemDescription* pclImported = pclColumn->pclGetImportedItemDesc();
    return pclImported == nullptr || pclImported->bUpdatable() ? 1 : 0;
}

int CNAStatement::_bNotWritable(CNAColumn* pclColumn) const {
    // A column the runtime computes, or an automatic identifier, follows its own rules.
    return pclColumn->eGetTypeColonne() == 0 && !pclColumn->bIsIdAuto() && !_bUpdatable(pclColumn) ? 1 : 0;
}

void CNAStatement::_RaiseNotWritable(CNAColumn* pclColumn, CNAError* pclError) {
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_UNSUPPORTED, SOURCE_STATEMENT, 15, pclGetConnectionNoRef(),
                           _pszGetLogicalTableName(), pclColumn->pszGetName(), ERR_UNSUPPORTED, L"");
}

// Inline in the writes of every value (the kept INSERT's refill above all): most values are no date and
// need no more than the check of their type.
[[gnu::always_inline]] inline int CNAStatement::_bDateToWrite(CNAColumn* pclColumn, const CAny* pclValue,
                                                              CNAError* pclError) {
    const eNA_ITEMTYPE eItemType = pclColumn->eNAGetItemType();
    if (!CNAConnectionDescription::s_bDateToCheck(pclValue, eItemType)) return 1;
    // A duration counts months and days from zero, a time of day has no date: neither names a day of
    // the calendar.
    const eNA_SERVERVALUE eServerValue = pclColumn->eGetServerValue();
    if (eServerValue == NA_SV_INTERVAL || bTimeOfDayServerValue(eServerValue)) return 1;
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    return pclConnection == nullptr ||
           pclConnection->bCheckDateToStore(
               pclError, pclValue, eItemType,
               m_pclDataAccess != nullptr ? m_pclDataAccess->pszGetLogicalName() : nullptr,
               pclColumn->pszGetName());
}

int CNAStatement::_bColumnValueToWrite(CNAColumn* pclColumn, unsigned int nFlags, CAny* pclValue,
                                       CNAError* pclError) {
    return _bNewAutoIdToWrite(pclColumn, nFlags, pclError) &&
                   pclColumn->bGetCurrentValue(pclValue, 0, pclError) &&
                   _bDateToWrite(pclColumn, pclValue, pclError)
               ? 1
               : 0;
}

bool CNAStatement::s_bMakesNewAutoId(CNAColumn* pclColumn, bool bIdAuto, unsigned int nFlags) {
    return bIdAuto && !(nFlags & (WPF_AUTOID_AS_IS | WPF_AUTOID_KEEP)) &&
           ((nFlags & WPF_AUTOID_COMPUTE) || !pclColumn->bIsAutoIncrementOnDataBase());
}

int CNAStatement::_bNewAutoIdToWrite(CNAColumn* pclColumn, unsigned int nFlags, CNAError* pclError) {
    if (!s_bMakesNewAutoId(pclColumn, pclColumn->bIsIdAuto() != 0, nFlags)) return 1;
    return m_pclDataAccess != nullptr && m_pclDataAccess->bSetNewAutoId(pclError) ? 1 : 0;
}

bool CNAStatement::_bInstantToWrite(CNAColumn* pclColumn, const CAny& clValue, CAny* pclText) const {
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    std::wstring sServer;
    std::wstring sText;
    if (pclConnection == nullptr || m_pclCurrentRecord == nullptr ||
        !m_pclCurrentRecord->bGetServerText(pclColumn, &sServer) ||
        !pclConnection->bInstantToWrite(pclColumn, sServer, clValue, &sText))
        return false;
    pclText->SetType(VG_DSTRW);
    (*pclText)->SetValue(sText.c_str(), sText.size() * sizeof(wchar_t));
    return true;
}

int CNAStatement::_bAddColumnValue(CNACommand* pclValues, CNAColumn* pclColumn, eNAQUERYTYPE,
                                   unsigned int nFlags, CNAError* pclError) {
    CAny clValue;
    if (!_bColumnValueToWrite(pclColumn, nFlags, &clValue, pclError)) return 0;
    // An instant the item holds as its local time, unchanged since the record read it, is written as
    // that instant: the local time alone may name another one (the repeated hour of daylight saving).
    CAny clInstant;
    if (_bInstantToWrite(pclColumn, clValue, &clInstant)) {
        m_bInstantWritten = true;
        return pclValues->bAddParameterGivenUp(&clInstant, static_cast<eOPEXPRESSION>(-1), 0, nullptr, L'\0',
                                               static_cast<CNAParameter::eNAPARAMETERINOUT>(1), pclError);
    }
    return pclValues->bAddParameterGivenUp(&clValue, static_cast<eOPEXPRESSION>(-1), 0, pclColumn, L'\0',
                                           static_cast<CNAParameter::eNAPARAMETERINOUT>(1), pclError);
}

// --- The kept INSERT --------------------------------------------------------------------------------

void CNAStatement::_ForgetKeptInsert() {
    delete m_pstKeptInsert;
    m_pstKeptInsert = nullptr;
}

CNACommand* CNAStatement::pclGetKeptInsertNoRef(const CNAConnectionDescription* pclConnection) const {
    if (m_pstKeptInsert == nullptr) return nullptr;
    CNACommand* pcl = m_pstKeptInsert->pclCommand;
    // Held by the kept INSERT, and by this statement while it is still its command, alone.
    const int nHolders = m_pclCommand == pcl ? 2 : 1;
    return pcl->nGetRefCount() == nHolders && pcl->pclGetConnectionNoRef() == pclConnection ? pcl : nullptr;
}

void CNAStatement::_KeepInsert(CNACommand* pclCommand, unsigned int nFlags) {
    _ForgetKeptInsert();
    // A query source is written in a table the text names otherwise: only a table is kept.
    // An instant written as such is a parameter of no column: the next add's refill would write the
    // item's value in its place.
    if (pclCommand == nullptr || m_pclCurrentRecord == nullptr || m_pclDataAccess == nullptr ||
        m_pclDataAccess->bSourceIsQuery() || pszGetTableName() == nullptr || m_bInstantWritten)
        return;
    auto* pst = new (std::nothrow) STKeptInsert;
    if (pst == nullptr) return;
    std::unique_ptr<STKeptInsert> clKept(pst);
    const int n = m_pclCurrentRecord->nGetNbColumn();
    for (int i = 0; i < n; ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        if (pclColumn->bIsComposedKey()) break;
        if (!_bNeedToUpdate(pclColumn, QT_INSERT, nFlags, nullptr)) continue;
        pst->tabColumns.push_back(pclColumn);
        pst->tabNames.emplace_back(pclColumn->pszGetFormatedName());
    }
    // An INSERT of no column written (its one column chosen otherwise, or DEFAULT VALUES) is built
    // whole each time; so is a command whose parameters are not one per column written.
    if (pst->tabColumns.empty() || pclCommand->nGetParameterNbr() != static_cast<int>(pst->tabColumns.size()))
        return;
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    if (pclConnection != nullptr && pclConnection->bSupportInsertReturning()) {
        const CNAColumn* pclAuto = m_pclCurrentRecord->pclGetColumnIDAutoNoRef();
        if (pclAuto != nullptr) {
            pst->pclReturning = pclAuto;
            pst->sReturning = pclAuto->pszGetFormatedName();
        }
    }
    pst->sRowPlace = m_sInsertRowPlace;
    pst->pclRecord = m_pclCurrentRecord;
    pst->piDescription = m_piDescription;
    pst->nServerValuesGeneration = m_pclCurrentRecord->nGetServerValuesGeneration();
    pst->nFlags = nFlags;
    pst->sTable = pszGetTableName();
    pst->nTextLength = pclCommand->nGetOriginalSQLLength();
    pst->nParameters = pclCommand->nGetParameterNbr();
    pst->bArbiter = m_bInsertArbiter;
    pst->bUnderSavepoint = m_bUnderWriteSavepoint != 0;
    pst->bTakenByRules = m_pclDataAccess != nullptr && m_pclDataAccess->bWriteTakenByRules(QT_INSERT);
    pst->bWholeRow = m_bWholeRowReturned;
    pst->tabWritten.resize(static_cast<size_t>(n));
    pclCommand->AddRef();
    // The next adds write only their values into the text (see ResetFormatedValue in the refill).
    pclCommand->KeepValuePlace();
    pst->pclCommand = pclCommand;
    m_pstKeptInsert = clKept.release();
}

// Inline in the refill's loop, its one caller: called with seven arguments for each column, it cost
// more than the checks it spares.
[[gnu::always_inline]] inline int CNAStatement::_bRefillKeptParameter(int n, CNAColumn* pclColumn,
                                                                      bool bIdAuto, bool* pbAsChecked,
                                                                      unsigned int nFlags,
                                                                      CNAError* pclError) {
    if (!*pbAsChecked) bIdAuto = pclColumn->bIsIdAuto() != 0;
    if (s_bMakesNewAutoId(pclColumn, bIdAuto, nFlags)) {
        *pbAsChecked = false;
        if (m_pclDataAccess == nullptr || !m_pclDataAccess->bSetNewAutoId(pclError)) return 0;
    }
    // Most values of an added row are read straight into the parameter's own value: no value made
    // and given up, none released, and a text keeps its buffer.
    const CAny* pclValue = m_pclCommand->pclRereadParameter(n, pclColumn, *pbAsChecked);
    if (pclValue != nullptr) return _bDateToWrite(pclColumn, pclValue, pclError);
    CAny clValue;
    return pclColumn->bGetCurrentValue(&clValue, 0, pclError) &&
                   _bDateToWrite(pclColumn, &clValue, pclError) &&
                   m_pclCommand->bRemakeParameter(n, pclColumn, &clValue, pclError)
               ? 1
               : 0;
}

int CNAStatement::_nRefillKeptInsert(CNACommand* pclCommand, unsigned int nFlags, CNAError* pclError) {
    STKeptInsert* pst = m_pstKeptInsert;
    if (pst == nullptr || pclCommand == nullptr || pst->pclCommand != pclCommand ||
        m_pclDataAccess == nullptr || m_pclCurrentRecord == nullptr || pst->pclRecord != m_pclCurrentRecord ||
        pst->piDescription != m_piDescription || pst->nFlags != nFlags ||
        pst->nServerValuesGeneration != m_pclCurrentRecord->nGetServerValuesGeneration() ||
        pst->bUnderSavepoint != (m_bUnderWriteSavepoint != 0) || m_pclDataAccess->bSourceIsQuery() ||
        pst->bTakenByRules != m_pclDataAccess->bWriteTakenByRules(QT_INSERT) ||
        !bSameText(pst->sTable, pszGetTableName()))
        return -1;
    // A record that keeps the server's texts of its row may have an instant to write as such: the
    // command is built whole.
    if (m_pclCurrentRecord->bHoldsServerTexts()) {
        for (CNAColumn* pclColumn : pst->tabColumns) {
            CAny clValue;
            CAny clInstant;
            if (pclColumn->bGetCurrentValue(&clValue, 0, nullptr) &&
                _bInstantToWrite(pclColumn, clValue, &clInstant))
                return -1;
        }
    }
    // The command as its build left it: nothing added to it or taken from it since.
    if (pclCommand->eGetQueryType() != QT_INSERT || pclCommand->bGetConditionMode() ||
        pclCommand->nGetOriginalSQLLength() != pst->nTextLength ||
        pclCommand->nGetParameterNbr() != pst->nParameters ||
        pclCommand->nGetFormatedCodePage() != sqlcnx::nGetCodePageSortie(pclCommand->pclGetConnectionNoRef()))
        return -1;
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    const CNAColumn* pclReturning = pclConnection != nullptr && pclConnection->bSupportInsertReturning()
                                        ? m_pclCurrentRecord->pclGetColumnIDAutoNoRef()
                                        : nullptr;
    if (pclReturning != pst->pclReturning ||
        (pclReturning != nullptr && !bSameText(pst->sReturning, pclReturning->pszGetFormatedName())))
        return -1;
    // The place the add gives back, asked as an add would ask now.
    const wchar_t* pszRowPlace = pclConnection != nullptr && pclConnection->bSupportInsertReturning()
                                     ? m_pclDataAccess->pszGetRowPlaceColumns(CNADataAccess::PLACE_ADD)
                                     : nullptr;
    if (!bSameText(pst->sRowPlace, pszRowPlace != nullptr ? pszRowPlace : L"")) return -1;
    if (pst->bWholeRow != (pclConnection != nullptr && pclConnection->bSupportInsertReturning() &&
                           _bReturnsWholeRow(QT_INSERT)))
        return -1;
    // The same columns written, under the same names.
    const int n = m_pclCurrentRecord->nGetNbColumn();
    if (static_cast<size_t>(n) != pst->tabWritten.size()) return -1;
    size_t k = 0;
    // The columns before the first composite key, the ones the build goes through.
    int nEnd = n;
    for (int i = 0; i < n; ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnAtNoRef(i);
        pst->tabWritten[static_cast<size_t>(i)] = 0;
        if (pclColumn->bIsComposedKey()) {
            nEnd = i;
            break;
        }
        bool bIdAuto = false;
        if (!_bNeedToUpdate(pclColumn, QT_INSERT, nFlags, pclError, &bIdAuto)) continue;
        if (k >= pst->tabColumns.size() || pst->tabColumns[k] != pclColumn ||
            !bSameText(pst->tabNames[k], pclColumn->pszGetFormatedName()))
            return -1;
        pst->tabWritten[static_cast<size_t>(i)] =
            bIdAuto ? STKeptInsert::WRITTEN | STKeptInsert::AUTO_ID : STKeptInsert::WRITTEN;
        ++k;
    }
    if (k != pst->tabColumns.size()) return -1;
    // The values' command and the spare list of the build hold the same parameters: let go, they
    // leave the command the only holder.
    if (m_pclWriteValues != nullptr) m_pclWriteValues->ResetCommand(0);
    for (CNAParameter* pcl : m_tabSpareParameters) pcl->nRelease();
    m_tabSpareParameters.clear();
    for (int i = 0; i < pst->nParameters; ++i)
        if (!pclCommand->bParameterRemakeable(i)) return -1;

    // bBuildQuery has just set the command; set again, the statement would be closed once more.
    if (m_pclCommand != pclCommand) _SetQuery(pclCommand);
    SetCommandQueryKind(m_pclCommand, QT_INSERT);
    // Without binds the text of the add before stays around its values' places, each parameter
    // writing only its new literal at the next request.
    if (m_pclCommand->nGetBindNbr() == 0)
        m_pclCommand->ResetFormatedValue();
    else
        m_pclCommand->ResetFormatedSQLAndBinds();
    // What the checks above learnt of the columns and the parameters holds until a new automatic
    // identifier is made: that runs the data access's own code (a query, a sequence read).
    bool bAsChecked = true;
    k = 0;
    for (int i = 0; i < nEnd; ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        if (const uint8_t byWritten = pst->tabWritten[static_cast<size_t>(i)]; byWritten != 0) {
            if (!_bRefillKeptParameter(static_cast<int>(k++), pclColumn,
                                       (byWritten & STKeptInsert::AUTO_ID) != 0, &bAsChecked, nFlags,
                                       pclError)) {
                // Some values taken, some not: the command is no INSERT to send or to keep.
                m_pclCommand->ResetCommand(0);
                _ForgetKeptInsert();
                return 0;
            }
        }
        // Most slots of an added row are defined values that cannot stand for NULL: their bit would
        // only be set again.
        CNAKQRecord* pclKQ = m_pclCurrentRecord->pclGetNAKQRecord();
        if (pclColumn->bPlainSlotDefinedIn(pclKQ)) continue;
        pclKQ->SetItemValueDefined(pclColumn->pclGetItemDescription(), pclColumn->bValueDefined(pclError), 0);
    }
    return 1;
}

bool CNAStatement::_bIdentifierArbiter(unsigned int nFlags, CNAError* pclError) {
    // Only inside a transaction does a taken identifier's failure doom anything: an add in autocommit
    // fails alone and is recovered after it, and spares the server the clause's work.
    if (!m_bUnderWriteSavepoint || m_pclCurrentRecord == nullptr || m_pclDataAccess == nullptr ||
        m_pclDataAccess->bSourceIsQuery())
        return false;
    CNAColumn* pclAuto = m_pclCurrentRecord->pclGetColumnIDAutoNoRef();
    // The identifier is the server's only when the add does not write it: a given one that is taken
    // must fail as a duplicate.
    if (pclAuto == nullptr || !pclAuto->bIsAutoIncrementOnDataBase() ||
        _bNeedToUpdate(pclAuto, QT_INSERT, nFlags, nullptr))
        return false;
    return m_pclDataAccess->_bIdentifierArbiter(pclAuto, pclError) != 0;
}

bool CNAStatement::bAddSkippedOnIdentifier() const {
    if (!m_bInsertArbiter || m_pclStatementSQL == nullptr || m_pclCommand == nullptr ||
        m_pclCommand->eGetQueryType() != QT_INSERT)
        return false;
    uint64_t nRows = 1;
    return m_pclStatementSQL->bGetAffected_rows(&nRows, nullptr) && nRows == 0;
}

bool CNAStatement::_bReturnsWholeRow(eNAQUERYTYPE eType) const {
    // Records told apart by their row's place are checked, where their transaction may have made the
    // table's file, by every value they hold: they must hold the row as the server wrote it. A record
    // named by its key keeps what it was given.
    return (eType == QT_INSERT || eType == QT_UPDATE) && m_pclCurrentRecord != nullptr &&
           m_pclCurrentRecord->bNamedByRowPlace() && m_pclDataAccess != nullptr &&
           !m_pclDataAccess->bSourceIsQuery() && !m_pclDataAccess->bWriteTakenByRules(eType) &&
           m_pclDataAccess->bRowChangedOnWrite(eType);
}

int CNAStatement::_bAddClauseReturning(eNAQUERYTYPE eType, int nFlags, CNAError*) {
    if ((eType != QT_INSERT && eType != QT_UPDATE) || m_pclCurrentRecord == nullptr) return 1;
    // A rule that does the write instead makes the server refuse RETURNING (or answer the rule's rows):
    // the write is sent as it is, and what the server made is not known from it.
    if (m_pclDataAccess != nullptr && m_pclDataAccess->bWriteTakenByRules(eType)) return 1;
    CNAColumn* pclAuto = eType == QT_INSERT ? m_pclCurrentRecord->pclGetColumnIDAutoNoRef() : nullptr;
    // What the server writes itself comes back from the same statement: the values of the generated
    // columns and, on an add, of every identity or serial column the add leaves to the server, and the
    // new place of the row when the records are told apart by it. Where a row trigger may change what
    // was sent, every column the record reads comes back.
    std::vector<CNAColumn*> vServer;
    m_bWholeRowReturned = _bReturnsWholeRow(eType);
    if (m_bWholeRowReturned) {
        for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn(); ++i) {
            CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
            if (pclColumn == nullptr || pclColumn->bIsComposedKey()) break;
            if (pclColumn == pclAuto || pclColumn->eGetTypeColonne() != 0 ||
                pclColumn->pclGetImportedItemDesc() == nullptr)
                continue;
            vServer.push_back(pclColumn);
        }
    } else {
        if (eType == QT_INSERT) {
            for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn(); ++i) {
                CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
                if (pclColumn == nullptr || pclColumn == pclAuto || pclColumn->bIsComposedKey() ||
                    !pclColumn->bIsIdAuto() || !pclColumn->bIsAutoIncrementOnDataBase() ||
                    _bNeedToUpdate(pclColumn, QT_INSERT, static_cast<unsigned>(nFlags), nullptr))
                    continue;
                vServer.push_back(pclColumn);
            }
        }
        const std::vector<CNAColumn*>& vComputed = m_pclCurrentRecord->vGetServerWrittenColumns();
        vServer.insert(vServer.end(), vComputed.begin(), vComputed.end());
    }
    const wchar_t* pszRowPlace =
        m_pclDataAccess != nullptr
            ? m_pclDataAccess->pszGetRowPlaceColumns(eType == QT_INSERT ? CNADataAccess::PLACE_ADD
                                                                        : CNADataAccess::PLACE_MODIFY)
            : nullptr;
    if (eType == QT_INSERT && pszRowPlace != nullptr) m_sInsertRowPlace = pszRowPlace;
    if (vServer.empty() && pszRowPlace == nullptr)
        return pclAuto != nullptr ? m_pclCommand->bAddReturning(pclAuto->pszGetFormatedName()) : 1;
    std::wstring sList;
    int32_t nColumn = 0;
    if (pclAuto != nullptr) {
        sList = pclAuto->pszGetFormatedName();
        ++nColumn;
    }
    for (CNAColumn* pclColumn : vServer) {
        if (!sList.empty()) sList += L",";
        // As a read selects it, so that the value comes back in the form the item reads.
        CTString clConverted;
        pclColumn->ConvertedName(pclColumn->pszGetFormatedName(), &clConverted);
        sList += clConverted.pszGet() != nullptr ? clConverted.pszGet() : L"";
    }
    if (!vServer.empty()) {
        const auto nFirst = nColumn;
        nColumn += static_cast<int32_t>(vServer.size());
        m_pclCommand->SetServerValuesColumn(nFirst, std::move(vServer));
    }
    if (pszRowPlace != nullptr) {
        m_pclCommand->SetRowPlaceColumn(nColumn);
        if (nColumn > 0) sList += L",";
        sList += pszRowPlace;
    }
    return m_pclCommand->bAddReturning(sList.c_str());
}

int CNAStatement::_bTakeServerValues(CNAError* pclError) {
    // A write sent nothing (a modify of no column): the row is where it was.
    if (m_pclCommand == nullptr || m_pclCurrentRecord == nullptr || m_pclCommand->bIsEmpty()) return 1;
    const int32_t nValues = m_pclCommand->nGetServerValuesColumn();
    const int32_t nPlace = m_pclCommand->nGetRowPlaceColumn();
    if (nValues < 0 && nPlace < 0) {
        // A server that gives nothing back from a write (no RETURNING) leaves a record told apart by
        // its row's place with none: its place of before is another row's now, or no row's.
        if (!m_pclCurrentRecord->bNamedByRowPlace()) return 1;
        const CNARecordValue* pclValue = m_pclCurrentRecord->pclGetCurrentValueNoRef();
        return m_pclDataAccess == nullptr || pclValue == nullptr ||
               m_pclDataAccess->_bTakeRowPlace(pclValue->pclGetRecordIdNoRef(), nullptr, 0, 0, pclError);
    }
    const bool bRow = m_pclStatementSQL != nullptr && !m_pclStatementSQL->bEOD();
    // The row the server wrote is the record's row from now on, whatever values it holds: its place is
    // taken before them, so that the next verb names that row even where an item cannot hold one.
    if (nPlace >= 0) {
        if (bRow) {
            if (!_bTakeRowPlace(pclError)) return 0;
            // Inside a transaction the place the row had stays its own if the transaction rolls back.
            const CNARecordValue* pclOriginal = m_pclCurrentRecord->pclGetOriginalValueNoRef();
            const CNARecordValue* pclCurrent = m_pclCurrentRecord->pclGetCurrentValueNoRef();
            if (m_pclDataAccess != nullptr && m_pclCommand->eGetQueryType() == QT_UPDATE &&
                pclOriginal != nullptr && pclCurrent != nullptr)
                m_pclDataAccess->_RowPlaceMoved(pclOriginal, pclCurrent->pclGetRecordIdNoRef());
        } else {
            // No row came back (a trigger kept it from the table): its place is not known.
            const CNARecordValue* pclValue = m_pclCurrentRecord->pclGetCurrentValueNoRef();
            if (m_pclDataAccess != nullptr && pclValue != nullptr &&
                !m_pclDataAccess->_bTakeRowPlace(pclValue->pclGetRecordIdNoRef(), nullptr, 0, 0, pclError))
                return 0;
        }
    }
    if (nValues >= 0 && bRow) {
        auto nColumn = static_cast<unsigned>(nValues);
        for (CNAColumn* pclColumn : m_pclCommand->vGetServerValues()) _TakeServerValue(pclColumn, nColumn++);
    }
    return 1;
}

void CNAStatement::_TakeServerValue(CNAColumn* pclColumn, unsigned nColumn) {
    // The write stands whatever the server made of a value: an item that cannot hold it keeps the value
    // the program gave, and a read of the row tells what the item cannot hold, as for any row.
    CNAKQRecord* pclRecord = m_pclCurrentRecord->pclGetNAKQRecord();
    // A memo holds any value the server gives; the others are kept as their slot holds them.
    INAItemDescription* piItem = pclColumn->pclGetItemDescription();
    unsigned char* pbySlot =
        pclRecord != nullptr && piItem != nullptr && pclColumn->_eGetSlotKind() != CNAColumn::SK_MEMO
            ? pclRecord->pbyGetItemValue(piItem, 0)
            : nullptr;
    const int nSize = pbySlot != nullptr ? piItem->nGetItemSize() : 0;
    const size_t nSlot = nSize > 0 ? static_cast<size_t>(nSize) : 0;
    // Most items are a few bytes: they are kept on the stack.
    constexpr size_t knOnStack = 64;
    unsigned char abyKept[knOnStack];
    std::unique_ptr<unsigned char[]> pbyKeptOnHeap;
    unsigned char* pbyKept = abyKept;
    if (nSlot > knOnStack) {
        pbyKeptOnHeap.reset(new (std::nothrow) unsigned char[nSlot]);
        pbyKept = pbyKeptOnHeap.get();
    }
    if (pbyKept != nullptr && nSlot > 0) std::memcpy(pbyKept, pbySlot, nSlot);
    const int bDefined = pbySlot != nullptr ? pclRecord->bItemValueDefined(piItem, 0) : 0;
    CNAError clRefused;
    if (pclColumn->bSetValueFromResultColumn(this, nColumn, 0, &clRefused) || pbySlot == nullptr ||
        pbyKept == nullptr)
        return;
    std::memcpy(pbySlot, pbyKept, nSlot);
    pclRecord->SetItemValueDefined(piItem, bDefined, 0);
}

int CNAStatement::_bTakeReturnedRow(CNAError* pclError) {
    if (m_pclCommand == nullptr) return 1;
    if (m_pclCommand->nGetServerValuesColumn() < 0 && m_pclCommand->nGetRowPlaceColumn() < 0)
        return _bTakeServerValues(pclError);
    if (m_pclStatementSQL == nullptr || !m_pclStatementSQL->bFetch(0, pclError)) return 0;
    return _bTakeServerValues(pclError);
}

int CNAStatement::bUpdateRecordAfterInsert(eNAQUERYTYPE, int nFlags, CNAError* pclError) {
    if (nFlags & (WPF_AUTOID_AS_IS | WPF_AUTOID_KEEP)) return _bTakeReturnedRow(pclError);
    CNAColumn* pclAuto =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnIDAutoNoRef() : nullptr;
    if (pclAuto == nullptr) return _bTakeReturnedRow(pclError);
    CAny clValue;
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    if (pclConnection != nullptr && pclConnection->bSupportInsertReturning()) {
        if (m_pclStatementSQL == nullptr || !m_pclStatementSQL->bFetch(0, pclError)) return 0;
        // The server ran the add and handed no row back: a BEFORE trigger sent the row to another
        // table, or dropped it. Its place is not known (the record's place of before is another
        // row's). An identifier the add wrote is the record's already; one the server made is the
        // last its sequence gave this session.
        if (m_pclStatementSQL->bEOD()) {
            if (!_bTakeServerValues(pclError)) return 0;
            if (_bNeedToUpdate(pclAuto, QT_INSERT, static_cast<unsigned>(nFlags), nullptr)) return 1;
            return m_pclDataAccess != nullptr ? m_pclDataAccess->bSetIdentifierDrawn(pclAuto, pclError) : 0;
        }
        // The whole number the server made goes straight into its slot: every add of a table whose
        // identifier the server makes reads one back.
        STServerText stText{};
        bool bNegative = false;
        uint64_t nMagnitude = 0;
        if (m_pclStatementSQL->_bGetServerText(0, &stText) && !stText.bNull && stText.pszText != nullptr &&
            CNAFastValue::s_bReadInteger(stText.pszText, stText.nLength, &bNegative, &nMagnitude) &&
            nMagnitude <= static_cast<uint64_t>(INT64_MAX) &&
            pclAuto->bSetIdentifier(bNegative ? -static_cast<int64_t>(nMagnitude)
                                              : static_cast<int64_t>(nMagnitude)))
            return _bTakeServerValues(pclError);
        if (!bGetSQLColumnValue(&clValue, 0, pclError)) return 0;
        return pclAuto->bSetValue(&clValue, 0, pclError) && _bTakeServerValues(pclError) ? 1 : 0;
    } else if (m_pclDataAccess != nullptr) {
        CNAIDAuto* pclIdAuto = m_pclDataAccess->pclGetIDAuto(pclError);
        if (pclIdAuto != nullptr)
            pclIdAuto->bGetMaxCurrentValue(m_pclDataAccess, pclAuto, pclError, &clValue);
    }
    return pclAuto->bSetValue(&clValue, 0, pclError) && _bTakeServerValues(pclError) ? 1 : 0;
}

int CNAStatement::bUpdateRecordAfterUpdate(eNAQUERYTYPE, int nFlags, CNAError* pclError) {
    if (!_bTakeReturnedRow(pclError)) return 0;
    if (nFlags & (WPF_AUTOID_AS_IS | WPF_AUTOID_KEEP)) return 1;
    CNAColumn* pclAuto =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnIDAutoNoRef() : nullptr;
    // An UPDATE does not change the identifier: the current buffer takes the bytes read, unless the row
    // came back whole, the identifier with it.
    if (pclAuto == nullptr || (m_bWholeRowReturned && m_pclCommand != nullptr && !m_pclCommand->bIsEmpty()))
        return 1;
    INAItemDescription* piItem = pclAuto->pclGetItemDescription();
    CNAKQRecord* pclCurrent = m_pclCurrentRecord->pclGetNAKQRecord();
    CNARecordValue* pclOriginalValue = m_pclCurrentRecord->pclGetOriginalValueNoRef();
    const CNAKQRecord* pclOriginal =
        pclOriginalValue != nullptr ? pclOriginalValue->pclGetNAKQRecord() : nullptr;
    if (piItem == nullptr || pclCurrent == nullptr || pclOriginal == nullptr) return 1;
    const unsigned char* pbySource = pclOriginal->pbyGetItemValue(piItem, 0);
    unsigned char* pbyTarget = pclCurrent->pbyGetItemValue(piItem, 0);
    if (pbySource != nullptr && pbyTarget != nullptr)
        std::memcpy(pbyTarget, pbySource, static_cast<size_t>(piItem->nGetTotalSize()));
    pclCurrent->SetItemValueDefined(piItem, pclOriginal->bItemValueDefined(piItem, 0), 0);
    return 1;
}

int CNAStatement::_bAddWHERELatestRead(CNACommand* pclCommand, int bAddWhere,
                                       const CNARefArray<CNAColumn>* pclColumns, CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr || !m_pclCurrentRecord->bIsOriginalKept()) {
        _AddError(pclError, NA_ERRORTYPE_GENERIC, 4, ERR_NO_BROWSE, _pszGetLogicalTableName());
        return 0;
    }
    CNAKQRecord* pclCurrent = m_pclCurrentRecord->pclGetNAKQRecord();
    CNARecordValue* pclOriginalValue = m_pclCurrentRecord->pclGetOriginalValueNoRef();
    const CNAKQRecord* pclOriginal =
        pclOriginalValue != nullptr ? pclOriginalValue->pclGetNAKQRecord() : nullptr;
    if (pclCurrent == nullptr || pclOriginal == nullptr) return 0;
    // The row read is named by its place, when the server gave it: its values may be another row's too.
    const CNARecordId* pclId = pclOriginalValue->pclGetRecordIdNoRef();
    if (pclId != nullptr && pclId->eGetRecordIdType() == NA_RECORDID_ROWID && m_pclDataAccess != nullptr &&
        m_pclDataAccess->bRowPlaceKnown(pclId)) {
        if (bAddWhere) pclCommand->bComplete(L" WHERE ", -1);
        return m_pclDataAccess->_bAddRowPlaceCondition(pclCommand, pclId, this, pclError);
    }
    return _bAddWHEREOriginalValues(pclCommand, bAddWhere, pclColumns, pclError);
}

int CNAStatement::_bAddWHEREOriginalValues(CNACommand* pclCommand, int bAddWhere,
                                           const CNARefArray<CNAColumn>* pclColumns, CNAError* pclError) {
    CNAKQRecord* pclCurrent =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetNAKQRecord() : nullptr;
    CNARecordValue* pclOriginalValue =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetOriginalValueNoRef() : nullptr;
    const CNAKQRecord* pclOriginal =
        pclOriginalValue != nullptr ? pclOriginalValue->pclGetNAKQRecord() : nullptr;
    if (pclCurrent == nullptr || pclOriginal == nullptr) return 0;
    CNAKQRecord* pclClone = pclCurrent->pclGetClone();
    if (pclClone == nullptr) {
        if (pclError != nullptr) _SetErrorNoMemory(pclError);
        return 0;
    }
    // The original's values in the current buffer for the condition, with the server's texts of them.
    CNARecordValue* pclCurrentValue = m_pclCurrentRecord->pclGetCurrentValueNoRef();
    const bool bTexts = pclCurrentValue != nullptr && !(pclCurrentValue->clGetServerTexts().bEmpty() &&
                                                        pclOriginalValue->clGetServerTexts().bEmpty());
    CNARecordServerTexts clCurrentTexts;
    if (bTexts) {
        clCurrentTexts = pclCurrentValue->clGetServerTexts();
        pclCurrentValue->clGetServerTexts() = pclOriginalValue->clGetServerTexts();
    }
    pclCurrent->Copy(pclOriginal);
    const int bOk = _bAddWHERECurrentRecord(pclCommand, bAddWhere, pclColumns, pclError);
    pclCurrent->Copy(pclClone);
    if (bTexts) pclCurrentValue->clGetServerTexts() = std::move(clCurrentTexts);
    delete pclClone;
    return bOk;
}

int CNAStatement::_bAddWHERECurrentRecord(CNACommand* pclCommand, int bAddWhere,
                                          const CNARefArray<CNAColumn>* pclColumns, CNAError* pclError) {
    CNARecherche* pclSearch = pclAllocRecherche();
    if (pclSearch == nullptr) return 0;
    pclSearch->AddRef();
    INAItemDescription* piBest =
        m_pclDataAccess != nullptr ? m_pclDataAccess->piGetBestParseItemDesc() : nullptr;
    int bOk = pclSearch->bRechercheLigneEnreg(m_pclCurrentRecord, piBest, pclColumns, pclError);
    if (piBest != nullptr) piBest->nExternalRelease();
    CNACommand* pclCondition = bOk ? m_pclDataAccess->pclAllocCommand(pclError) : nullptr;
    if (pclCondition != nullptr) {
        pclCondition->AddRef();
        bOk = pclSearch->bGetSQL(pclCondition, nullptr, m_pclCurrentRecord, pclError);
        if (bOk) {
            if (bAddWhere) pclCommand->bComplete(L" WHERE ", -1);
            bOk = pclCommand->bAdd(pclCondition, CNACommand::ADDMODE_PARTAGE);
        }
        pclCondition->nRelease();
    } else {
        bOk = 0;
    }
    pclSearch->nRelease();
    return bOk;
}

int CNAStatement::_bAddRowsNamedAtItemPrecision(CNAError* pclError) {
    // Two rows are enough to know that the condition names more than one.
    return m_pclCommand->bComplete(L"(SELECT pg_catalog.count(*) FROM (SELECT 1 FROM ", -1) &&
                   _bAddWriteTarget(pclError) && _bAddWHERELatestRead(m_pclCommand, 1, nullptr, pclError) &&
                   m_pclCommand->bComplete(L" LIMIT 2) AS pgn_named)", -1)
               ? 1
               : 0;
}

int CNAStatement::_bAddWHEREAloneAtItemPrecision(CNAError* pclError) {
    // The rows whose key reads as the record's are told apart by digits the record does not hold:
    // which of them it was read from is not known, and none is written. The rows are counted in the
    // write's own statement, which sees them as its write does.
    return m_pclCommand->bComplete(L" AND ", -1) && _bAddRowsNamedAtItemPrecision(pclError) &&
                   m_pclCommand->bComplete(L" < 2", -1)
               ? 1
               : 0;
}

int CNAStatement::_bTellRefusalOfTwins(CNAError* pclError) {
    // A name of its own: a table of the same name would be taken for it where the rows are counted.
    std::wstring sWritten = L"pgn_written";
    while (std::wcsstr(m_pclCommand->pszGetOriginalSQL(), sWritten.c_str()) != nullptr) sWritten += L"_";
    const int32_t nValues = m_pclCommand->nGetServerValuesColumn();
    const int32_t nPlace = m_pclCommand->nGetRowPlaceColumn();
    const bool bGivesBack = nValues >= 0 || nPlace >= 0;
    if (!bGivesBack && !m_pclCommand->bAddReturning(L"1")) return 0;
    m_pclCommand->Insert(0, (L"WITH " + sWritten + L" AS (").c_str());
    const std::wstring sCounts = L"(SELECT pg_catalog.count(*) FROM " + sWritten + L")::pg_catalog.int4, (";
    int bOk = m_pclCommand->bComplete(bGivesBack ? L") SELECT pgn_status.*, " : L") SELECT ", -1);
    if (bOk && bGivesBack) bOk = m_pclCommand->bComplete((sWritten + L".* FROM (SELECT ").c_str(), -1);
    bOk = bOk && m_pclCommand->bComplete(sCounts.c_str(), -1) && _bAddRowsNamedAtItemPrecision(pclError) &&
          m_pclCommand->bComplete(L" > 1)::pg_catalog.int4", -1);
    if (bOk && bGivesBack)
        bOk = m_pclCommand->bComplete((L") AS pgn_status LEFT JOIN " + sWritten + L" ON true").c_str(), -1);
    if (!bOk) return 0;
    // The write's own columns come after the two that tell its refusal.
    if (nValues >= 0) {
        std::vector<CNAColumn*> vServer = m_pclCommand->vGetServerValues();
        m_pclCommand->SetServerValuesColumn(nValues + 2, std::move(vServer));
    }
    if (nPlace >= 0) m_pclCommand->SetRowPlaceColumn(nPlace + 2);
    m_pclCommand->SetTellsRefusal(true);
    m_pclCommand->SetRefusesTwins();
    return 1;
}

int CNAStatement::bCountRowsOfLatestRead(int64_t* pnRows, CNAError* pclError) {
    *pnRows = -1;
    if (m_pclDataAccess == nullptr) return 0;
    CNACommand* pclCommand = m_pclDataAccess->pclAllocCommand(pclError);
    if (pclCommand == nullptr) return 0;
    pclCommand->AddRef();
    pclCommand->ResetCommand(0);
    _SetQuery(pclCommand);
    // Two rows are enough to know that the values name more than one.
    m_pclCommand->bComplete(L"SELECT 1 FROM ", -1);
    SetCommandQueryKind(m_pclCommand, QT_SELECT);
    int bOk = _bAddWriteTarget(pclError) && _bAddWHERELatestRead(m_pclCommand, 1, nullptr, pclError) &&
              m_pclCommand->bComplete(L" LIMIT 2", -1);
    if (bOk) bOk = bExecuteDirect(Flags(0), NA_ST_DIRECT, pclError);
    if (bOk && m_pclStatementSQL != nullptr) *pnRows = m_pclStatementSQL->llGetNbRow();
    ResetQuery();
    pclCommand->nRelease();
    return bOk && *pnRows >= 0 ? 1 : 0;
}

int CNAStatement::bBuildQueryDELETE(CNACommand* pclCommand, NA_WRITEPARSEFLAGS, CNAError* pclError) {
    if (!_bBuildQueryStart(pclCommand, QT_DELETE, pclError)) return 0;
    if (!_bAddWHERELatestRead(m_pclCommand, 1, nullptr, pclError)) return 0;
    if (m_pclCommand->bRowNamedAtItemPrecision()) {
        // No row deleted is then the row gone or the row refused for another that reads alike, which
        // the same statement tells, its delete inside a WITH (which a table's rules may refuse).
        const int bOk = _bAddWHEREAloneAtItemPrecision(pclError) &&
                        (m_pclDataAccess == nullptr || m_pclDataAccess->bDeletesMeetRules() ||
                         _bTellRefusalOfTwins(pclError));
        if (!bOk) m_pclCommand->ResetCommand(0);
        return bOk;
    }
    // Where the row at the record's place must also hold what the record holds, no row deleted is no
    // longer the row gone: it may be there, refused. The same statement tells which, its delete inside
    // a WITH (which a table's rules may refuse).
    if (m_pclDataAccess == nullptr || !m_pclDataAccess->bRowPlaceChecked() ||
        m_pclDataAccess->bDeletesMeetRules())
        return 1;
    const CNARecordValue* pclOriginal =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetOriginalValueNoRef() : nullptr;
    const CNARecordId* pclId = pclOriginal != nullptr ? pclOriginal->pclGetRecordIdNoRef() : nullptr;
    // The condition just built names the row by its place (a record read without one goes by its values,
    // which leave the data access's word of its last place condition as it was).
    if (pclId == nullptr || pclId->eGetRecordIdType() != NA_RECORDID_ROWID ||
        !m_pclDataAccess->bRowPlaceKnown(pclId))
        return 1;
    const wchar_t* pszTable = pszGetTableName();
    if (pszTable == nullptr) return 1;
    // A name of its own: an unqualified table of the same name would be taken for it.
    std::wstring sDeleted = L"pgn_deleted";
    while (std::wcsstr(pszTable, sDeleted.c_str()) != nullptr) sDeleted += L"_";
    pclCommand->ResetCommand(0);
    _SetQuery(pclCommand);
    SetCommandQueryKind(m_pclCommand, QT_DELETE);
    const int bOk = m_pclCommand->bComplete((L"WITH " + sDeleted + L" AS (DELETE FROM ").c_str(), -1) &&
                    m_pclCommand->bComplete(pszTable, -1) && m_pclCommand->bComplete(L" WHERE ", -1) &&
                    _bAddWHERELatestRead(m_pclCommand, 0, nullptr, pclError) &&
                    m_pclCommand->bComplete((L" RETURNING 1) SELECT (SELECT pg_catalog.count(*) FROM " +
                                             sDeleted + L"), (EXISTS (SELECT 1 FROM ")
                                                .c_str(),
                                            -1) &&
                    m_pclCommand->bComplete(pszTable, -1) && m_pclCommand->bComplete(L" WHERE ", -1) &&
                    m_pclDataAccess->_bAddRowPlaceRefusal(m_pclCommand, pclId, this, pclError) &&
                    m_pclCommand->bComplete(L"))::pg_catalog.int4", -1);
    if (!bOk) {
        m_pclCommand->ResetCommand(0);
        return 0;
    }
    m_pclCommand->SetTellsRefusal(true);
    return 1;
}

int CNAStatement::bBuildQueryDELETEALL(CNACommand* pclCommand, NA_WRITEPARSEFLAGS, CNAError* pclError) {
    if (m_pclDataAccess != nullptr && m_pclDataAccess->bSourceIsQuery()) {
        _AddError(pclError, NA_ERRORTYPE_UNSUPPORTED, 3, ERR_UNSUPPORTED, nullptr);
        return 0;
    }
    pclCommand->ResetCommand(0);
    _SetQuery(pclCommand);
    SetCommandQueryKind(m_pclCommand, QT_DELETEALL);
    m_pclCommand->bComplete(L"DELETE FROM ", -1);
    m_pclCommand->bComplete(pszGetTableName(), -1);
    return 1;
}

int CNAStatement::bBuildQueryDROPTABLE(CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags) {
    // A command that held an earlier text would send it with the DROP appended.
    pclCommand->ResetCommand(0);
    if (m_pclCommand != pclCommand) _SetQuery(pclCommand);
    SetCommandQueryKind(m_pclCommand, QT_DROPTABLE);
    m_pclCommand->bComplete(
        NAWP_Has(eFlags, NAWP::DROP_IF_EXISTS) ? L"DROP TABLE IF EXISTS " : L"DROP TABLE ", -1);
    m_pclCommand->bComplete(pszGetTableName(), -1);
    return 1;
}

int CNAStatement::bBuildQueryCREATE(CNACommand* pclCommand, CNAError* pclError) {
    // The text goes into the command only once every column is defined: a failed definition leaves
    // the command empty rather than holding an earlier text or half a CREATE.
    pclCommand->ResetCommand(0);
    if (m_pclCommand != pclCommand) _SetQuery(pclCommand);
    if (m_pclCurrentRecord == nullptr) return 0;
    SetCommandQueryKind(m_pclCommand, QT_CREATE);
    CXYStringConcat<wchar_t> clText;
    clText.Add(L"CREATE TABLE ");
    clText.Add(pszGetTableName());
    clText.Add(L"( ");
    const int n = m_pclCurrentRecord->nGetNbColumn();
    bool bFirst = true;
    for (int i = 0; i < n; ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        if (pclColumn->bIsComposedKey()) continue;
        if (!bFirst) clText.Add(L", ");
        bFirst = false;
        if (!_bBuildSubQueryCREATEColumn(pclColumn, &clText, pclError)) return 0;
    }
    clText.Add(L" )");
    return m_pclCommand->bComplete(clText.pszGet(), -1);
}

int CNAStatement::_bBuildSubQueryCREATEColumn(CNAColumn* pclColumn, CXYStringConcat<wchar_t>* pclText,
                                              CNAError* pclError) {
    CXYString<wchar_t> sType, sExpression, sConstraint, sDefault;
    int bWithType = 1;
    if (!_vbGetNativeDataType(pclColumn, &sType, pclError)) return 0;
    if (!_vbGetNativeColExpression(pclColumn, &sExpression, &bWithType)) return 0;
    if (!_vbGetNativeConstraint(pclColumn, &sConstraint)) return 0;
    if (!_vbGetNativeDefault(pclColumn, &sDefault, pclError)) return 0;
    pclText->Add(pclColumn->pszGetFormatedName());
    if (bWithType) {
        pclText->Add(L" ");
        pclText->Add(sType.pszGet());
    }
    if (sDefault.nGetLongueur() > 0) {
        pclText->Add(L" ");
        pclText->Add(sDefault.pszGet());
    }
    if (sExpression.nGetLongueur() > 0) {
        pclText->Add(L" ");
        pclText->Add(sExpression.pszGet());
    }
    if (sConstraint.nGetLongueur() > 0) {
        pclText->Add(L" ");
        pclText->Add(sConstraint.pszGet());
    }
    return 1;
}

int CNAStatement::_vbGetNativeDataType(CNAColumn* pclColumn, CXYString<wchar_t>* pclType,
                                       CNAError* pclError) {
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    if (pclConnection == nullptr) return 0;
    return pclConnection->bGetMatchingSQLType(pclError, pclColumn->pclGetItemDescription(), pclType);
}

int CNAStatement::_vbGetNativeColExpression(CNAColumn* pclColumn, CXYString<wchar_t>* pclExpression,
                                            int* pbWithType) {
    *pbWithType = 1;
    INAItemDescription* piItem = pclColumn->pclGetItemDescription();
    const wchar_t* pszExpression = piItem != nullptr ? piItem->vpszGetComputedColumnExpression() : nullptr;
    if (pszExpression == nullptr || *pszExpression == L'\0') return 1;
    pclExpression->nAffecteConversion(L"AS (", -1);
    pclExpression->nConcat(pszExpression, -1);
    pclExpression->nConcat(L")", -1);
    if (piItem->vbComputedColumnPersist()) pclExpression->nConcat(L" STORED", -1);
    return 1;
}

int CNAStatement::_vbGetNativeConstraint(CNAColumn* pclColumn, CXYString<wchar_t>* pclConstraint) {
    INAItemDescription* piItem = pclColumn->pclGetItemDescription();
    if (piItem == nullptr) return 1;
    if (pclColumn == pclPrimaryKeyColumn(m_pclCurrentRecord)) {
        pclConstraint->nAffecteConversion(L" PRIMARY KEY ", -1);
        return 1;
    }
    if (piItem->bUnique()) pclConstraint->nAffecteConversion(L" UNIQUE ", -1);
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    if (m_piDescription != nullptr && m_piDescription->nGetVersion() > 5 &&
        m_piDescription->bGetNullSupported() && pclConnection != nullptr &&
        pclConnection->vbNotNullSupported(piItem) && piItem->nGetVersion() > 8 &&
        !piItem->vbConstraintNullAllowed())
        pclConstraint->nConcat(L" NOT NULL ", -1);
    return 1;
}

int CNAStatement::_vbGetNativeDefault(CNAColumn* pclColumn, CXYString<wchar_t>* pclDefault,
                                      CNAError* pclError) {
    INAItemDescription* piItem = pclColumn->pclGetItemDescription();
    if (piItem == nullptr) return 1;
    CXYString<wchar_t> sExpression;
    int bExpression = 0;
    if (piItem->vbGetDefaultExpression(0, sExpression, bExpression) && bExpression) {
        pclDefault->nAffecteConversion(L"DEFAULT ", -1);
        pclDefault->nConcat(sExpression.pszGet(), -1);
        return 1;
    }
    const int nType = nItemType(piItem);
    const CAny* pclDefaultValue = piItem->pclGetDefaultValue(1);
    if (pclDefaultValue == nullptr || nType == NA_IT_IDAUTO || nType == NA_IT_IDAUTO4 ||
        nType == NA_IT_MEMOTEXTE || nType == NA_IT_MEMOBINAIRE || nType == NA_IT_MEMOUNICODE)
        return 1;
    CAny clValue(*pclDefaultValue);
    if (nType == NA_IT_DATE6 || nType == NA_IT_DATE8 || nType == NA_IT_DATETIME) {
        // A date that names no day of the calendar (00000000 for one) gives no DEFAULT.
        CAny clDate(clValue);
        if (!VG_bSucces(clDate.nCastTo(VG_DATETIME, nullptr, 0))) return 1;
        const unsigned char* pbyZone = clDate.pbyGetZone();
        const int nDay = pbyZone[0];
        const int nMonth = pbyZone[1];
        uint16_t wYear = 0;
        std::memcpy(&wYear, pbyZone + 2, sizeof wYear);
        if (nMonth < 1 || nMonth > 12 || nDay == 0 || nDay > CDateTimeBase::s_nGetNbJourMois(nMonth, wYear))
            return 1;
    }
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    if (pclConnection == nullptr) return 1;
    if (nType == NA_IT_DATE6 || nType == NA_IT_DATE8 || nType == NA_IT_DATETIME || nType == NA_IT_HEURE)
        pclConnection->bCastCAnyIntoDBType(pclError, &clValue, piItem->eNAGetItemType(),
                                           piItem->eNAGetItemType(), 0);
    CTStringConcatAW clLiteral;
    if (!pclConnection->bConvertValueToString(pclError, &clLiteral, &clValue, piItem->eNAGetItemType(),
                                              piItem->eNAGetItemType(), 1, 1))
        return 1;
    pclDefault->nAffecteConversion(L"DEFAULT ", -1);
    pclDefault->nConcat(clLiteral.pszGetW(), -1);
    return 1;
}

// --- Counts --------------------------------------------------------------------------------------

int CNAStatement::bGetNbEnr(int64_t* pnCount, unsigned int nFlags, int bNoWhere, CNAError* pclError) {
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    if (m_pclDataAccess != nullptr && m_pclDataAccess->bSourceIsQuery() &&
        (pclConnection == nullptr || !pclConnection->bSupportSubQuery()))
        return _bGetNbEnr_NoSubQuery(pnCount, nFlags, bNoWhere, pclError);
    ResetQuery();
    EnableCache(0);
    CNACommand* pclCommand =
        m_pclDataAccess != nullptr ? m_pclDataAccess->pclAllocCommand(pclError) : nullptr;
    if (pclCommand == nullptr) {
        *pnCount = -1;
        return 0;
    }
    pclCommand->AddRef();
    int bOk = _bBuildQueryCOUNT(pclCommand, nFlags, bNoWhere, pclError);
    pclCommand->nRelease();
    CAny clValue;
    if (bOk) bOk = bGetRequestedValue(&clValue, pclError);
    ResetQuery();
    *pnCount = -1;
    int64_t nValue = 0;
    if (bOk && VG_bSucces(clValue.nCastTo(VG_I8, nullptr, 0)) && clValue.nGetType() == VG_I8 &&
        !clValue.bEstNull() && clValue.nGetINT_64(&nValue) == VG_OK)
        *pnCount = nValue;
    return bOk;
}

int CNAStatement::_bBuildQueryCOUNT(CNACommand* pclCommand, unsigned int nFlags, int bNoWhere,
                                    CNAError* pclError) {
    CNACommand* pclCondition = nullptr;
    if (!bNoWhere && m_pclDataAccess != nullptr) {
        pclCondition = m_pclDataAccess->pclAllocCommand(pclError);
        if (pclCondition == nullptr) return 0;
        pclCondition->AddRef();
        if (!bGetClauseWHERE(pclCondition, pclError)) {
            pclCondition->nRelease();
            return 0;
        }
    }
    pclCommand->ResetCommand(0);
    _SetQuery(pclCommand);
    m_pclCommand->bComplete(L"SELECT ", -1);
    int bOk = m_pclCommand->bAddSelectAdditionnalColumn(L"COUNT(*) AS ZTACCESNATIF_NBENR",
                                                        static_cast<unsigned short>(8), pclError);
    if (bOk) {
        if (m_pclDataAccess != nullptr && m_pclDataAccess->bSourceIsQuery()) {
            m_pclCommand->bComplete(L" FROM ", -1);
            bOk = _bBuildQuerySELECTFromQuery(m_pclDataAccess->pclGetSourceQueryNoRef(),
                                              static_cast<NA_WRITEPARSEFLAGS>(nFlags), nullptr, 1,
                                              pclCondition, 0, 1, pclError);
        } else {
            bOk = _bBuildQuerySELECTFromTable(static_cast<NA_WRITEPARSEFLAGS>(nFlags), nullptr, 1,
                                              pclCondition, 0, pclError);
        }
    }
    if (pclCondition != nullptr) pclCondition->nRelease();
    return bOk;
}

int CNAStatement::_bGetNbEnr_NoSubQuery(int64_t* pnCount, unsigned int, int, CNAError* pclError) {
    ResetQuery();
    EnableCache(0);
    *pnCount = -1;
    CNACommand* pclCommand =
        m_pclDataAccess != nullptr ? m_pclDataAccess->pclAllocCommand(pclError) : nullptr;
    if (pclCommand == nullptr) return 0;
    pclCommand->AddRef();
    int64_t nTarget = 0;
    int bOk = m_pclDataAccess->bBuildSelect(pclCommand, this, nullptr, 1, Flags(0), &nTarget, pclError);
    if (bOk) {
        pclCommand->SetLimit(-1);
        bOk = bExecute(Flags(0), NA_ST_DIRECT, pclError);
    }
    pclCommand->nRelease();
    if (!bOk) return 0;
    int64_t nCount = 0;
    bOk = bFetch(PD_FIRST, 0, 1, nullptr, pclError);
    while (bOk && !m_bOutOfRange) {
        ++nCount;
        bOk = bFetch(PD_NEXT, 0, 1, nullptr, pclError);
    }
    if (!bOk) return 0;
    *pnCount = nCount;
    return 1;
}

int CNAStatement::bMove(int64_t, int bRead, CNAError* pclError) {
    ResetQuery();
    EnableCache(0);
    if (m_pclDataAccess == nullptr) return 0;
    CNACommand* pclCondition = m_pclDataAccess->pclAllocCommand(pclError);
    if (pclCondition == nullptr) return 0;
    pclCondition->AddRef();
    int bOk = _bAddWHERELatestRead(pclCondition, 0, nullptr, pclError);
    CNACommand* pclCommand = bOk ? m_pclDataAccess->pclAllocCommand(pclError) : nullptr;
    if (pclCommand != nullptr) {
        pclCommand->AddRef();
        bOk = bBuildQuerySELECT(pclCommand, Flags(0), nullptr, 1, pclCondition, pclError);
        if (bOk) bOk = bExecute(Flags(0), bRead ? NA_ST_PREPARE : NA_ST_DIRECT, pclError);
        if (bOk) bOk = bFetch(PD_FIRST, bRead, 1, nullptr, pclError);
        pclCommand->nRelease();
    } else {
        bOk = 0;
    }
    pclCondition->nRelease();
    return bOk;
}
