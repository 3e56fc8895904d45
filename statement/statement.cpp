// The statement engine: life cycle, execution, the result window, the row walk, the record-save
// table, the refresh cause and the record-cache hooks.
#include "statement/statement.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "access/data_access.h"
#include "access/position.h"
#include "access/record.h"
#include "access/record_cache.h"
#include "access/record_id.h"
#include "access/table_cache.h"
#include "driver/connection_description.h"
#include "driver/data_source_description.h"
#include "driver/driver.h"
#include "driver/driver_sql.h"
#include "driver/na_error.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "postgresql/psql_statement_sql.h"
#include "sql/column_list.h"
#include "sql/na_command.h"
#include "sql/na_recherche.h"
#include "sql/sql_parser_info.h"
#include "statement/convert_variant.h"
#include "statement/na_column.h"
#include "statement/row_plan.h"
#include "statement/server_text.h"
#include "statement/statement_internal.h"
#include "statement/statement_sql.h"
#include "toolkit/string_concat.h"
#include "toolkit/xerror.h"
#include "values/any.h"

using namespace stmt;

namespace {

template <class T>
void ReleaseRef(T*& p) {
    if (p != nullptr) {
        T* pOld = p;
        p = nullptr;
        pOld->nRelease();
    }
}

template <class T>
void SetRef(T*& p, T* pNew) {
    // The new reference is taken before the old one goes: when both are the same object, its count
    // cannot fall to zero in between. A null pNew just empties the holder.
    if (pNew != nullptr) pNew->AddRef();
    ReleaseRef(p);
    p = pNew;
}

}  // namespace

// --- Construction and life cycle -----------------------------------------------------------------

CNAStatement::CNAStatement(CNADataAccess* pclDataAccess)
    : m_pclDataAccess(pclDataAccess),
      m_eLockType(static_cast<eNA_LOCKTYPE>(1)),
      m_eLastDirection(PD_FIRST),
      m_eBrowseFlags(Flags(0)) {
    m_pclBinds = new CRefArray<CNAStmtDefine>(50);
    m_pclFilterAtStart = new CNAFilterSave(nullptr);
    m_pclUserSearch = new CNAUserSearch();
    m_pclSavedPositions = new CRefHashTable<int, CNAPosition*>(7);
    // Without a data access the statement keeps just its empty containers, which is why many
    // methods below test m_pclDataAccess. It is held without a reference and has to outlive the
    // statement, whose destructor still calls it to release record saves.
    if (pclDataAccess == nullptr) return;
    SetDataSource(pclDataAccess->piGetDataSourceDescriptionNoRef());
    SetRef(m_pclCurrentRecord, pclDataAccess->pclGetCurrentRecordNoRef());
    // Without an SQL statement the first execution makes one and reports the failure.
    _bMakeStatementSQL(nullptr);
}

// Makes the SQL statement through the driver once; a later call finds it and returns. No driver,
// no SQL driver and a refused allocation end in the same no-memory error. The constructor passes
// no error, so its failure is not reported, and bExecuteDirect or _bPrepare tries again with the
// caller's.
int CNAStatement::_bMakeStatementSQL(CNAError* pclError) {
    if (m_pclStatementSQL != nullptr) return 1;
    CNADriverSQL* pclDriverSQL =
        CNADriver::s_pclDriver ? CNADriver::s_pclDriver->pclGetDriverSQL(pclError) : nullptr;
    CNAStatementSQL* pclNew = pclDriverSQL != nullptr
                                  ? pclDriverSQL->pclAllocStatementSQL(pclGetConnectionNoRef(), pclError)
                                  : nullptr;
    if (pclNew == nullptr) {
        _SetErrorNoMemory(pclError);
        return 0;
    }
    SetRef(m_pclStatementSQL, pclNew);
    // A view of the same object without a reference of its own, null for another back end. It has
    // to be cleared when m_pclStatementSQL is released.
    m_pclPSQLStatementSQL = dynamic_cast<CPSQLStatementSQL*>(pclNew);
    return 1;
}

void CNAStatement::_SetErrorNoMemory(CNAError* pclError) {
    if (pclError == nullptr) return;
    _CXErrorModule39 clRecord;
    clRecord.SetErrorNoMemory();
    pclError->AddError(NA_ERRORTYPE_GENERIC, &clRecord, nullptr);
}

CNAStatement::~CNAStatement() {
    SetParseNeedUpdate(PNU_NONE, -1);
    CZTUnknown::_Release(m_pclTableCacheIndex);
    m_pclTableCacheIndex = nullptr;
    ReleaseRef(m_pclRecordCache);
    ReleaseRef(m_pclFilter);
    ReleaseRef(m_pclSearch);
    _ResetBindInfo();
    delete m_pclBinds;
    _FreeRecordSaveTab();
    ReleaseRef(m_pclStatementSQL);
    m_pclPSQLStatementSQL = nullptr;
    _ForgetLastItem();
    ReleaseRef(m_pclCommand);
    ReleaseRef(m_pclOriginalRecord);
    ReleaseRef(m_pclSpareOriginalRecord);
    ReleaseRef(m_pclCurrentRecord);
    ReleaseRef(m_pclBestColumn);
    if (m_piDescription != nullptr) m_piDescription->nExternalRelease();
    delete m_pclSavedPositions;
    delete m_pclUserSearch;
    delete m_pclFilterAtStart;
    _ForgetSelectParts();
    _ForgetKeptInsert();
    for (CNAParameter* pcl : m_tabSpareParameters) pcl->nRelease();
    delete m_pclWriteColumns;
    ReleaseRef(m_pclWriteValues);
    delete m_pclRowPlan;
}

void CNAStatement::_ForgetRowPlan() {
    // The record and the columns it holds are let go at once.
    if (m_pclRowPlan != nullptr) m_pclRowPlan->Clear();
}

void CNAStatement::ResetQuery() {
    Close();
    _ResetBindInfo();
    m_bRecordFetched = 0;
    ReleaseRef(m_pclCommand);
}

void CNAStatement::_ResetBindInfo() {
    // Walked from the end, so that taking an element out shifts none that is still to be visited.
    for (int n = m_pclBinds->nGetNbElement() - 1; n >= 0; --n) {
        m_pclBinds->_Release((*m_pclBinds)[n]);
        m_pclBinds->Supprime(n, 1);
    }
}

// Ends the browse, or just the SQL result while a further window is being fetched. In that case
// the current row and the record cache stay, because the rows of the next window are added behind
// those held. The record-save table goes in both cases, as its entries are numbered by the rows of
// the result being closed.
void CNAStatement::Close() {
    _FreeRecordSaveTab();
    if (!m_bWindowFetchRunning) {
        m_pclFilterAtStart->SetFilter(nullptr);
        if (m_pclDataAccess != nullptr) m_pclDataAccess->ClosingStatement(this);
        m_bBrowseStarted = 0;
        m_bCurrentRowDeleted = 0;
        m_nCurrentRow = -1;
        m_nCacheRowsAtWindowStart = 0;
        EnableCache(0);
        // The row plan stays: the next result of the statement (a seek per verb) is most often
        // described as this one was, and the plan checks that before each row.
    }
    if (!(m_bWindowFetchRunning && m_pclDataAccess != nullptr &&
          m_pclDataAccess->pclGetTableCacheNoRef() != nullptr))
        _InvalidatePositionRowIds();
    SetParseNeedUpdate(PNU_NONE, -1);
    m_bFirstWindow = 1;
    m_bCurrentRowDeleted = 0;
    if (m_pclStatementSQL != nullptr) _bResetStatementSQL();
}

// What was derived from the old description goes first. The new one is referenced before the old
// one is released, so setting again the one already held does not destroy it.
void CNAStatement::SetDataSource(INADataSourceDescription* piDescription) {
    _ForgetLastItem();
    _ForgetSelectParts();
    _ForgetKeptInsert();
    _ForgetRowPlan();
    if (piDescription != nullptr) piDescription->ExternalAddRef();
    if (m_piDescription != nullptr) m_piDescription->nExternalRelease();
    m_piDescription = piDescription;
}

void CNAStatement::SetCurrentRecord(CNARecord* pclRecord) {
    _ForgetSelectParts();
    _ForgetKeptInsert();
    _ForgetRowPlan();
    SetRef(m_pclCurrentRecord, pclRecord);
}

int CNAStatement::bUpdateChangedTypeInCurrentRecord(CNAError* pclError) {
    // A column of another type may leave the ORDER BY (memo) or change its text.
    _ForgetSelectParts();
    _ForgetKeptInsert();
    _ForgetRowPlan();
    ReleaseRef(m_pclOriginalRecord);
    ReleaseRef(m_pclSpareOriginalRecord);
    m_nDuplicateCount = 0;
    _bAllocStmtOriginalRecord(pclError);
    return 1;
}

// --- Execution -----------------------------------------------------------------------------------

void CNAStatement::_SetQuery(CNACommand* pclCommand) {
    ResetQuery();
    SetRef(m_pclCommand, pclCommand);
}

int CNAStatement::bExecute(NA_WRITEPARSEFLAGS eFlags, eNA_ST_PREPARE ePrepare, CNAError* pclError) {
    return _bExecute(eFlags, ePrepare, pclError);
}

int CNAStatement::_bExecute(NA_WRITEPARSEFLAGS eFlags, eNA_ST_PREPARE ePrepare, CNAError* pclError) {
    if (m_bBrowseStarted) Close();
    // While a further window is fetched the original record stays, since it is the row the new
    // query starts from. Otherwise it belongs to the result being replaced.
    if (m_pclOriginalRecord != nullptr && !m_bWindowFetchRunning) {
        _SpareOriginalRecord();
        m_nDuplicateCount = 0;
    }
    if (m_pclCommand == nullptr || m_pclCommand->bIsEmpty()) return 1;
    if (!bExecuteDirect(eFlags, ePrepare, pclError)) return 0;
    if (m_pclDataAccess != nullptr && m_pclDataAccess->piGetDataSourceDescriptionNoRef() == nullptr &&
        (m_pclCommand->eGetQueryType() == QT_SELECT || m_pclCommand->bGetConditionMode()))
        return m_pclDataAccess->bInitImportedDataSourceDesc(this, pclError);
    return 1;
}

int CNAStatement::bExecuteDirectNewCommand(CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags,
                                           eNA_ST_PREPARE ePrepare, CNAError* pclError) {
    _SetQuery(pclCommand);
    return bExecuteDirect(eFlags, ePrepare, pclError);
}

int CNAStatement::_bResetStatementSQL() {
    _FreeRecordSaveTab();
    return m_pclStatementSQL->bReset(nullptr);
}

// Formats the command, resets or makes the SQL statement, sends the text, then judges what came
// back: a write that tells its refusal goes to _bWriteNotRefused, another UPDATE is judged by its
// affected rows. A null command or an empty text sends nothing and succeeds. Once the text has
// been executed, _SetWindow runs on each way out, so that the window state matches the result now
// held.
int CNAStatement::bExecuteDirect(NA_WRITEPARSEFLAGS, eNA_ST_PREPARE, CNAError* pclError) {
    if (m_pclCommand == nullptr) return 1;
    const char* pszText =
        m_pclCommand->pszGetFormatedSQLA(static_cast<CNACommand::ePARAMTYPECONV>(0), pclError);
    if (pszText == nullptr) return 0;
    if (*pszText != '\0') {
        bool bReset = false;
        if (m_pclStatementSQL == nullptr) {
            if (!_bMakeStatementSQL(pclError)) return 0;
        } else {
            _bResetStatementSQL();
            bReset = true;
        }
        // The PostgreSQL statement also binds the command's binary parameters. One just reset has
        // nothing left for its own reset to close: no result, no rows coming, no columns.
        CPSQLStatementSQL* pclPSQL = m_pclPSQLStatementSQL;
        // The same test stands in _bExecuteDirectOther for the other back ends, and both have to
        // change together. Here the savepoint travels with the write; there it is sent on its own.
        const int bSavepoint = m_bUnderWriteSavepoint && !m_bInsertArbiter ? 1 : 0;
        int bExecuted = 0;
        if (pclPSQL == nullptr)
            bExecuted = _bExecuteDirectOther(pszText, pclError);
        else if (bReset)
            bExecuted =
                pclPSQL->_bExecuteDirectParameter(pszText, m_pclCommand, Flags(0), pclError, bSavepoint);
        else
            bExecuted =
                pclPSQL->bExecuteDirectParameter(pszText, m_pclCommand, Flags(0), pclError, bSavepoint);
        if (!bExecuted) return 0;
        if (m_pclCommand->bTellsRefusal() && !_bWriteNotRefused(pclError)) {
            _SetWindow();
            return 0;
        }
        // An UPDATE that touched no row while a current record is set is reported as a record that
        // changed. Without a current record zero rows is an ordinary result, and a count that
        // cannot be had gives no verdict.
        if (m_pclCommand->eGetQueryType() == QT_UPDATE && !m_pclCommand->bTellsRefusal()) {
            uint64_t nAffected = 0;
            if (m_pclStatementSQL->bGetAffected_rows(&nAffected, nullptr) && nAffected == 0 &&
                m_pclCurrentRecord != nullptr) {
                _AddError(pclError, NA_ERRORTYPE_RECORDCHANGED, 12, ERR_RECORD_NOT_FOUND, nullptr);
                _AddRecordDump(pclError);
                _SetWindow();
                return 0;
            }
        }
    }
    _SetWindow();
    return 1;
}

// The first two texts of the row are compared. "0" and "1" is a refusal; "0" and "0" fails an
// UPDATE that has a current record but passes for another command; "1" and "0" passes. No row, or
// a text that cannot be read, counts as not refused.
int CNAStatement::_bWriteNotRefused(CNAError* pclError) {
    // One row: the rows written, then whether a row the write names was refused.
    STServerText astText[2] = {};
    if (m_pclStatementSQL == nullptr) return 1;
    if (!m_pclStatementSQL->bFetch(0, pclError)) return 0;
    if (m_pclStatementSQL->bEOD() || !m_pclStatementSQL->_bGetServerText(0, &astText[0]) ||
        !m_pclStatementSQL->_bGetServerText(1, &astText[1]))
        return 1;
    const auto bIs = [](const STServerText& st, const char* psz) {
        return !st.bNull && st.pszText != nullptr &&
               std::string_view(st.pszText, static_cast<size_t>(st.nLength)) == psz;
    };
    const bool bModify = m_pclCommand->eGetQueryType() == QT_UPDATE;
    const bool bNone = bIs(astText[0], "0");
    const bool bRefused = bNone && bIs(astText[1], "1");
    // Tested before the general refusal, which has the same pair of texts: here the error must not
    // say that the record has changed.
    if (bRefused && m_pclCommand->bRefusesTwins()) {
        // Another row's key reads as the record's: which of the two the record was read from is not
        // known, and reading it again would not tell.
        _AddError(pclError, NA_ERRORTYPE_UNSUPPORTED, 18, ERR_ROWS_ALIKE, _pszGetLogicalTableName());
        s_AddKeyReadsAlike(pclError);
        _AddRecordDump(pclError);
        return 0;
    }
    if (bRefused || (bNone && bModify && m_pclCurrentRecord != nullptr)) {
        _AddError(pclError, NA_ERRORTYPE_RECORDCHANGED, bRefused ? 17 : 12, ERR_RECORD_NOT_FOUND, nullptr);
        _AddRecordDump(pclError);
        return 0;
    }
    // What the modify gives back (its columns after these two) is read from this row again.
    if (bModify) m_pclStatementSQL->bDataSeek(0, pclError);
    return 1;
}

void CNAStatement::s_AddKeyReadsAlike(CNAError* pclError) {
    // Error 84 says no unique key tells the records apart: here one does, on the server alone.
    if (pclError != nullptr)
        pclError->AddUserMessageNoFormat(
            L"Sa clé se lit comme celle d'un autre enregistrement : seuls des chiffres que ses rubriques ne "
            L"gardent pas les distinguent.");
}

// The savepoint is made, the write sent and the savepoint released, each step only if the one
// before succeeded. After a failed write the release is therefore not sent.
int CNAStatement::_bExecuteDirectOther(const char* pszText, CNAError* pclError) {
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    if (!m_bUnderWriteSavepoint || m_bInsertArbiter || pclConnection == nullptr)
        return m_pclStatementSQL->bExecuteDirect(pszText, Flags(0), pclError);
    // A back end that cannot send the savepoint with the write sends it on its own.
    if (!pclConnection->bWriteSavepointDirect(pclError, CNAConnectionDescription::NA_WRITESAVEPOINT_MAKE))
        return 0;
    return m_pclStatementSQL->bExecuteDirect(pszText, Flags(0), pclError) &&
                   pclConnection->bWriteSavepointDirect(pclError,
                                                        CNAConnectionDescription::NA_WRITESAVEPOINT_RELEASE)
               ? 1
               : 0;
}

// m_nWindowLimit tells whether more rows may follow. With a limit of 100, a result of exactly 100
// rows may have been cut, so 100 is kept; 40 rows prove the end was reached, and NO_LIMIT stays.
// An offset above zero means that this window is not the first. _bMustFetchNextBloc decides from
// both.
void CNAStatement::_SetWindow() {
    m_nWindowLimit = NO_LIMIT;
    const int64_t nLimit = m_pclCommand->llGetLimit();
    if (nLimit > 0 && m_pclStatementSQL != nullptr && nLimit == m_pclStatementSQL->llGetNbRow())
        m_nWindowLimit = static_cast<int32_t>(nLimit);
    m_bFirstWindow = m_pclCommand->llGetOffset() <= 0;
}

void CNAStatement::_AddRecordDump(CNAError* pclError) {
    if (pclError == nullptr) return;
    pclError->AddDebugMessage(MSG_RECORD_VALUES);
    if (m_pclCurrentRecord != nullptr) {
        CXYStringConcat<wchar_t> clDump;
        m_pclCurrentRecord->CurrentRecordToString(&clDump, nullptr);
        pclError->AddDebugMessageNoFormat(clDump.pszGet());
    }
}

int CNAStatement::bPrepare(CNACommand* pclCommand, unsigned int nFlags, CNAError* pclError) {
    _SetQuery(pclCommand);
    if (nFlags & 2) return 1;
    return _bPrepare(pclError);
}

// Fails without a command, where bExecuteDirect succeeds: there is nothing to prepare. The old
// result is reset even then, because the reset comes before the test.
int CNAStatement::_bPrepare(CNAError* pclError) {
    if (m_pclStatementSQL == nullptr) {
        if (!_bMakeStatementSQL(pclError)) return 0;
    } else {
        _bResetStatementSQL();
    }
    if (m_pclCommand == nullptr) return 0;
    CTStringConcatAW* pclText =
        m_pclCommand->pclGetFormatedSQL(static_cast<CNACommand::ePARAMTYPECONV>(0), pclError);
    if (pclText == nullptr) return 0;
    return m_pclStatementSQL->bPrepareSQL(pclText, pclError);
}

// The parameter values are renewed and the query type tested before Close, so a refusal at either
// step leaves the open result as it was. A command still of type QT_NONE is refused unless a
// table-cache index drives the browse.
int CNAStatement::bExecutePreparedQuery(NA_WRITEPARSEFLAGS eFlags, int bRefreshValues, CNAError* pclError) {
    if (bRefreshValues && m_pclCommand != nullptr && !m_pclCommand->bUpdateParametersValues(pclError))
        return 0;
    if (m_pclTableCacheIndex != nullptr || m_pclCommand == nullptr ||
        m_pclCommand->eGetQueryType() != QT_NONE) {
        Close();
        return _bExecutePreparedQuery(eFlags, pclError);
    }
    _AddError(pclError, NA_ERRORTYPE_GENERIC, 5, ERR_QUERY_TYPE_UNKNOWN, nullptr);
    return 0;
}

int CNAStatement::_bExecutePreparedQuery(NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    // A browse driven by a table-cache index has given its SQL statement away.
    if (m_pclStatementSQL == nullptr) return 0;
    if (!bBindParameters(pclError)) return 0;
    return m_pclStatementSQL->bExecutePreparedQuery(eFlags, pclError);
}

int CNAStatement::bBindParameters(CNAError* pclError) {
    if (m_pclCommand == nullptr) return 1;
    const int n = m_pclCommand->nGetBindNbr();
    for (int i = 0; i < n; ++i)
        if (!_bBindParameter(m_pclCommand->pclGetBindNoRef(i), static_cast<unsigned>(i), pclError)) return 0;
    return 1;
}

int CNAStatement::_bBindParameter(CNABind* pclBind, unsigned int nIndex, CNAError* pclError) {
    CNAStmtDefine* pclDefine =
        CNADriver::s_pclDriver ? CNADriver::s_pclDriver->pclAllocStmtBind(pclBind, nIndex) : nullptr;
    if (pclDefine == nullptr) {
        _SetErrorNoMemory(pclError);
        return 0;
    }
    // The array's reference is taken before the insertion. If Ajoute refuses the element it is
    // given back here, since _ResetBindInfo would not find the object in the array.
    m_pclBinds->_AddRef(pclDefine);
    if (!m_pclBinds->Ajoute(&pclDefine)) {
        m_pclBinds->_Release(pclDefine);
        _SetErrorNoMemory(pclError);
        return 0;
    }
    return _bAssociateBindBuffer(pclDefine, pclError);
}

int CNAStatement::_bAssociateBindBuffer(CNAStmtDefine*, CNAError*) {
    return 1;
}

// Close runs on success and failure alike, so no browse is left open. The values have to be read
// before it, since it resets the result they come from.
int CNAStatement::bExecuteAndFetch(CAny* pclValues, int nCount, eNA_ST_PREPARE ePrepare, CNAError* pclError) {
    int bOk = bExecute(Flags(0), ePrepare, pclError);
    if (bOk) bOk = bFetch(PD_FIRST, 0, 1, nullptr, pclError);
    if (bOk) bOk = _vbGetQueryResult(pclValues, static_cast<unsigned>(nCount), pclError);
    Close();
    return bOk;
}

int CNAStatement::_vbGetQueryResult(CAny* pclValues, unsigned int nCount, CNAError* pclError) {
    if (m_pclStatementSQL == nullptr || !m_pclStatementSQL->bFetch(0, pclError)) return 0;
    for (unsigned n = 0; n < nCount; ++n)
        if (!bGetSQLColumnValue(&pclValues[n], n, pclError)) return 0;
    return 1;
}

int CNAStatement::bGetRequestedValue(CAny* pclValue, CNAError* pclError) {
    if (!bExecute(Flags(WPF_REQUESTED_VALUE), NA_ST_PREPARE, pclError)) return 0;
    return bGetResultValue(pclValue, 0, pclError);
}

// Steps the SQL statement itself: neither the current record nor the record cache follows.
int CNAStatement::bGetResultValue(CAny* pclValue, unsigned int nColumn, CNAError* pclError) {
    if (m_pclStatementSQL == nullptr || !m_pclStatementSQL->bFetch(0, pclError)) return 0;
    return bGetSQLColumnValue(pclValue, nColumn, pclError);
}

int CNAStatement::bGetSQLColumnValue(CNAConvertVariant* pclValue, unsigned int nColumn, CNAError* pclError) {
    if (m_pclStatementSQL == nullptr) return 0;
    return m_pclStatementSQL->bGetValue(pclValue, nColumn, 0, pclError);
}

int CNAStatement::bGetSQLColumnValue(CAny* pclValue, unsigned int nColumn, CNAError* pclError) {
    if (m_pclStatementSQL == nullptr) return 0;
    return m_pclStatementSQL->bGetValue(pclValue, nColumn, 0, pclError);
}

int CNAStatement::bGetQueryStructure(CNADataSourceDescription* pclDescription, CNAError* pclError) {
    if (!_bGetQueryStructure(pclDescription, 0, pclError)) return 0;
    // A command of unknown type learns it from the result: one column or more makes it QT_SELECT,
    // none QT_OTHER. bExecutePreparedQuery refuses QT_NONE, so such a command has to pass here
    // first.
    if (m_pclCommand != nullptr && m_pclCommand->eGetQueryType() == QT_NONE)
        _InitQueryTypeFromResult(pclDescription);
    return 1;
}

int CNAStatement::_bGetQueryStructure(CNADataSourceDescription* pclDescription, int bSkip,
                                      CNAError* pclError) {
    if (bSkip) return 1;
    if (pclDescription == nullptr || m_pclStatementSQL == nullptr) return 0;
    return pclDescription->bInitDataSourceDescriptionFromStatement(m_pclStatementSQL, pclError);
}

void CNAStatement::_InitQueryTypeFromResult(CNADataSourceDescription* pclDescription) {
    if (m_pclCommand == nullptr) return;
    SetCommandQueryKind(
        m_pclCommand, pclDescription != nullptr && pclDescription->nGetNumItems() > 0 ? QT_SELECT : QT_OTHER);
}

eNAQUERYTYPE CNAStatement::eGetQueryType() const {
    if (m_pclTableCacheIndex != nullptr || m_pclCommand == nullptr) return QT_SELECT;
    return m_pclCommand->eGetQueryType();
}

// --- Constant answers of the base statement ------------------------------------------------------

int CNAStatement::bQAjoute(NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}
int CNAStatement::bQModifie(NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}
int CNAStatement::bQSupprime(NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}
int CNAStatement::bDefaultParseNeedRecordCache() {
    return 0;
}
int CNAStatement::_bSetPositionParametersEx(CNAPosition*) {
    return 1;
}
void CNAStatement::_SetBestCacheMethod() {}

CNAConnectionDescription* CNAStatement::pclGetConnectionNoRef() const {
    return m_pclDataAccess != nullptr ? m_pclDataAccess->pclGetConnectionNoRef() : nullptr;
}

const wchar_t* CNAStatement::pszGetTableName() const {
    return m_pclDataAccess != nullptr ? m_pclDataAccess->pszGetFormatedTableName() : L"";
}

const wchar_t* CNAStatement::_pszGetLogicalTableName() const {
    const wchar_t* psz = m_piDescription != nullptr ? m_piDescription->pszGetLogicalName() : nullptr;
    return psz != nullptr ? psz : L"";
}

int CNAStatement::nGetBindDefineFlag() const {
    return m_pclCommand != nullptr ? m_pclCommand->nGetBindDefineMode() : 0;
}

void CNAStatement::_AddError(CNAError* pclError, int nErrorType, int nSite, unsigned int nCode,
                             const wchar_t* pszInsert) {
    CNAError::g_AddErrorIE(pclError, static_cast<eNA_ERRORTYPE>(nErrorType), SOURCE_STATEMENT, nSite,
                           pclGetConnectionNoRef(), _pszGetLogicalTableName(), m_sBrowseItemName.pszGet(),
                           nCode, pszInsert != nullptr ? pszInsert : L"");
}

// --- Fetching ------------------------------------------------------------------------------------

int CNAStatement::bInvertFetch() const {
    if (m_pclTableCacheIndex != nullptr || m_pclCommand == nullptr) return 0;
    return m_pclCommand->bGetOrderInverted();
}

// Here, beside the fetch that asks it for every row read, so that the fetch takes it inline.
int CNAStatement::bExistRechercheObject() const {
    return m_pclSearch != nullptr && m_pclSearch->nGetState() != 0;
}

int64_t CNAStatement::nGetRowMaxLen() const {
    return m_pclStatementSQL != nullptr ? m_pclStatementSQL->nGetRowMaxLen() : 0;
}

int CNAStatement::_bFetchSQL(CNAError* pclError) {
    return m_pclStatementSQL != nullptr && m_pclStatementSQL->bFetch(0, pclError);
}

int CNAStatement::_bSetColumnValueFromDB(CNAColumn* pclColumn, CNAError* pclError) {
    return pclColumn->bSetValueFromDB(this, 0, pclError);
}

void CNAStatement::_ColumnValueFailed(CNAColumn* pclColumn, const char* pszText, uint64_t nLength,
                                      unsigned nCodePage, CNAError* pclError) {
    if (pclError == nullptr || pclColumn == nullptr) return;
    // Reading the value may have set its own error; a general one is raised only where there is
    // none.
    if (pclError->eGetErrorLevel() == NA_ERRORLEVEL_NONE) {
        CNAConvertVariant* pclValue = pclColumn->pclGetNAValue();
        if (pclValue != nullptr)
            pclValue->RaiseServerTextError(pszText != nullptr ? pszText : "",
                                           pszText != nullptr ? nLength : 0, nCodePage, pclError);
    }
    // The value's own error knows its item only where the item knows its table.
    if (pclError->pszGetItemName() == nullptr)
        pclError->SetInfoNames(_pszGetLogicalTableName(), pclColumn->pszGetName());
}

void CNAStatement::_DumpQuery(CNACommand* pclCommand, CNAError* pclError) {
    if (pclCommand == nullptr || pclError == nullptr) return;
    pclError->AddDebugMessageNoFormatFirst(pclCommand->pszGetCommandDump());
}

// Noted at each successful row and at the end of bFetch, so that bGetNbEnrCurrentParse can tell
// whether the filter has changed since.
void CNAStatement::_SaveFilterAtStart() {
    m_pclFilterAtStart->SetFilter(m_pclFilter);
}

// Moves the browse and reads the row reached. The direction is turned into that of the result, a
// pending refresh is settled, then the move goes through the record cache or straight to the SQL
// statement. The row read becomes the statement's original record, and with bRead the current
// record is also kept as read. Running past an end is a success with m_bOutOfRange set, so the
// return alone does not tell that there is a row.
int CNAStatement::bFetch(eNA_PARSEDIRECTION eDirection, int bRead, int64_t nStep, int64_t* pnMoved,
                         CNAError* pclError) {
    m_bLastFound = 0;
    m_bOriginalSetByWindow = 0;
    // When the result's order is the reverse of the one asked for, the moves are mirrored. Over
    // rows 0 to 9, a first goes to row 9 and the next one after it to row 8. Going to an end also
    // starts a new run of duplicates.
    if (m_pclTableCacheIndex == nullptr && bInvertFetch()) {
        switch (static_cast<int>(eDirection)) {
            case 0:
                eDirection = PD_LAST;
                m_nDuplicateCount = 0;
                break;
            case 1:
                eDirection = PD_FIRST;
                m_nDuplicateCount = 0;
                break;
            case 2:
                eDirection = PD_PREVIOUS;
                break;
            case 3:
                eDirection = PD_NEXT;
                break;
            default:
                break;
        }
    }
    const bool bFirstOrLast = eDirection == PD_FIRST || eDirection == PD_LAST;
    if (m_sKeyItemName.pszGet()[0] != L'\0' && (m_eRefreshCause != PNU_NONE || !m_bBrowseStarted)) {
        if (bFirstOrLast) {
            // An end of the browse does not depend on the old position, so the pending cause and
            // its save are dropped instead of being used to find the row again.
            SetParseNeedUpdate(PNU_NONE, -1);
            if (!m_bBrowseStarted && m_pclDataAccess != nullptr &&
                m_pclDataAccess->pclGetTableCacheNoRef() != nullptr && !_bTableCacheHoldsParse() &&
                !bOpenUsingTableCache(pclError))
                return 0;
        } else if (m_pclDataAccess != nullptr && m_pclDataAccess->pclGetTableCacheNoRef() != nullptr) {
            int bFoundAgain = 1;
            if (_bTableCacheHoldsParse()) {
                if (!bUpdateParsePositionInRecordCache(pclError)) return 0;
            } else if (!bUpdateParsePositionInCacheIndex(&bFoundAgain, pclError)) {
                return 0;
            }
            // The nearest row already stands for one move.
            if (!bFoundAgain) {
                if (eDirection == PD_NEXT)
                    nStep -= 1;
                else if (eDirection == PD_PREVIOUS)
                    nStep += 1;
            }
        }
    }
    m_eLastDirection = eDirection;
    m_bRecordRestored = 0;
    m_bRecordFetched = 0;
    // Raised before the move, so that code reached during it does not take the row last read for
    // the one asked for.
    m_bOutOfRange = 1;
    m_bFound = m_bLastFound;

    int bOutOfRange = 1;
    int bOk = bCacheEnabled()
                  ? _bFetchCacheEnabled(eDirection, nStep, pnMoved, &bOutOfRange, pclError)
                  : _bFetchCacheDisabled(eDirection, bRead, nStep, pnMoved, &bOutOfRange, pclError);
    if (bOk) {
        // Found and in range are two answers: a row in range that does not meet the search leaves
        // both m_bOutOfRange and m_bLastFound at 0. Without a search they are opposites.
        if (bOutOfRange || !bExistRechercheObject())
            m_bLastFound = !bOutOfRange;
        else
            m_bLastFound = m_pclSearch->bQTrouve();
        // A row read by the fetch of a further window already became the original record there:
        // taking it again would count it as its own duplicate.
        if (!bOutOfRange && !m_bOriginalSetByWindow) bOk = _bKeepStmtOriginalRecord(eDirection, pclError);
        // The data access's bSetCurrentRecordRead(0), its steps taken here inline.
        if (!bOutOfRange && bOk && bRead && m_pclDataAccess != nullptr) {
            CNARecord* pclRecord = m_pclDataAccess->pclGetCurrentRecordNoRef();
            if (pclRecord == nullptr) {
                bOk = 0;
            } else {
                bOk = pclRecord->bKeepCurrentAsRead(pclError);
                m_pclDataAccess->ReleaseAddedRecordSave();
            }
        }
    } else {
        bOutOfRange = 1;
        m_bLastFound = 0;
    }
    m_bOutOfRange = bOutOfRange;
    // With an internal search or a table-cache index, the user's search decides on the current
    // record; otherwise the answer worked out above stands.
    if (m_bInternalSearch || m_pclTableCacheIndex != nullptr)
        m_bFound = m_pclUserSearch->bGetQTrouve(m_pclCurrentRecord, pclError);
    else
        m_bFound = m_bLastFound;
    // Set after a failure too, so that the next _bExecute closes what this fetch left.
    m_bBrowseStarted = 1;
    _SaveFilterAtStart();
    return bOk;
}

// Values are copied only for a row that is found. Otherwise pclValues stays as it came although
// the return may be 1, so the caller has to look further than the return. Columns beyond nCount
// are not given, and values beyond the record's columns are not written.
int CNAStatement::bFetchData(eNA_PARSEDIRECTION eDirection, int* pbOutOfRange, CAny* pclValues, int nCount,
                             CNAError* pclError) {
    const int bOk = bFetch(eDirection, 1, 1, nullptr, pclError);
    if (pbOutOfRange != nullptr) *pbOutOfRange = m_bOutOfRange;
    if (!bOk || !m_bFound || m_pclCurrentRecord == nullptr) return bOk;
    const int n = std::min(nCount, m_pclCurrentRecord->nGetNbColumn());
    for (int i = 0; i < n; ++i)
        if (!m_pclCurrentRecord->pclGetColumnNoRef(i)->bGetCurrentValue(&pclValues[i], 0, pclError)) return 0;
    return 1;
}

// Tells whether running off the result calls for another query. A window that came back full, with
// the cache not complete, asks for one in either direction. Otherwise nothing follows, but rows
// may lie before: a move back still asks for a window unless this is the first.
int CNAStatement::_bMustFetchNextBloc(eNA_PARSEDIRECTION eDirection) const {
    const bool bEnd = m_nWindowLimit == NO_LIMIT || bCacheCompleted();
    return !(bEnd && (m_bFirstWindow || eDirection != PD_PREVIOUS));
}

// The steps of a row's fetch below are taken once for every row a browse reads, each from one place
// in this file: they are inlined into the fetch rather than paid as calls.
[[gnu::always_inline]] inline int CNAStatement::_bFetchCacheDisabled(eNA_PARSEDIRECTION eDirection, int bRead,
                                                                     int64_t nStep, int64_t* pnMoved,
                                                                     int* pbOutOfRange, CNAError* pclError) {
    int bOk = _bFetchRow(eDirection, pbOutOfRange, nStep, pnMoved, pclError);
    if (bOk && *pbOutOfRange && _bMustFetchNextBloc(eDirection))
        bOk = _bFetchNextBloc(eDirection, bRead, pbOutOfRange, nStep, pclError);
    m_bRecordFetched = bOk && !*pbOutOfRange;
    return bOk;
}

// Serves the row from the record cache when it is held there; otherwise reads forwards until it
// is, storing the rows on the way. Rows are numbered over the whole browse here, not within one
// window, and the SQL statement is walked forwards whatever the direction asked for.
int CNAStatement::_bFetchCacheEnabled(eNA_PARSEDIRECTION eDirection, int64_t nStep, int64_t* pnMoved,
                                      int* pbOutOfRange, CNAError* pclError) {
    if (m_bWindowFetchRunning) {
        // The fetch of a further window asks for the first row of its own result, which in the
        // browse comes after the last row held. Taken as a plain first it would go back to the
        // start of the cache.
        if (eDirection == PD_FIRST)
            eDirection = PD_NEXT;
        else if (eDirection == PD_LAST)
            eDirection = PD_PREVIOUS;
        m_nCacheRowsAtWindowStart = static_cast<int32_t>(m_pclRecordCache->nGetCount());
    }
    // The last row cannot be numbered until the whole result has been read, so the cache is not
    // asked for its position.
    const bool bLastIncomplete = eDirection == PD_LAST && !bCacheCompleted();
    int64_t nToFetch = 1;
    if (!bLastIncomplete) {
        int64_t nPosition = -1;
        if (m_pclTableCacheIndex != nullptr) {
            int nRow = -1;
            if (!m_pclTableCacheIndex->bGetRecordPosition(eDirection, static_cast<int>(nStep), &nRow, nullptr,
                                                          pclError))
                return 0;
            nPosition = nRow;
        } else {
            nPosition = m_pclRecordCache->nGetPosition(static_cast<long>(m_nCurrentRow), eDirection,
                                                       static_cast<long>(nStep));
        }
        // No read is needed when the row is held or known not to exist. In the second case the
        // call succeeds, out of range, and the current row is not moved.
        if (!m_pclRecordCache->bMustFetch(static_cast<int>(nPosition))) {
            *pbOutOfRange = m_pclRecordCache->bEndehors(static_cast<int>(nPosition));
            if (!*pbOutOfRange) {
                _SetCurrentRecord(nPosition);
                return RestaureRecordFromCache(static_cast<int>(nPosition), pclError);
            }
            return 1;
        }
        // The rows still to read to reach nPosition: with 10 held and position 12 wanted, 12 + 1 -
        // 10 = 3, for rows 10, 11 and 12.
        nToFetch = nPosition + 1 - m_pclRecordCache->nGetCount();
    }
    int bOk = 1;
    *pbOutOfRange = 0;
    // For the last row the loop is meant to run off the end: a raised *pbOutOfRange is its normal
    // way out, taken back below once the last row held is restored. An empty result keeps it
    // raised.
    if (eDirection == PD_LAST) {
        while (bOk && !*pbOutOfRange) bOk = _bFetchAndCache(PD_NEXT, 1, pbOutOfRange, 1, nullptr, pclError);
    } else {
        for (int64_t n = 0; bOk && !*pbOutOfRange && n < nToFetch; ++n)
            bOk = _bFetchAndCache(PD_NEXT, 1, pbOutOfRange, 1, pnMoved, pclError);
    }
    if (!bOk) {
        m_bRecordFetched = 0;
        return 0;
    }
    // _bFetchAndCache has already tried the next window where one could follow, so the end met
    // here is that of the whole result, and bCacheCompleted answers 1 from now on.
    if (*pbOutOfRange) m_pclRecordCache->SetFetchComplete();
    if (eDirection == PD_LAST) {
        const int64_t nRows = m_pclRecordCache->nGetCount();
        if (nRows > 0 && *pbOutOfRange) {
            bOk = RestaureRecordFromCache(static_cast<int>(nRows - 1), pclError);
            *pbOutOfRange = 0;
            // Raised after the call, since RestaureRecordFromCache lowers it.
            m_bRecordFetched = 1;
        } else {
            m_bRecordFetched = 0;
        }
    } else {
        m_bRecordFetched = !*pbOutOfRange;
    }
    return bOk;
}

// Moves the SQL statement and adds the row reached to the cache. When the window ends and more may
// follow, _bFetchNextBloc takes over and this call stores nothing itself, as the row then comes
// from the fetch of that window.
int CNAStatement::_bFetchAndCache(eNA_PARSEDIRECTION eDirection, int bStore, int* pbOutOfRange, int64_t nStep,
                                  int64_t* pnMoved, CNAError* pclError) {
    // The SQL statement walks forwards from its own current row; the cache row follows it.
    if (!_bFetch(eDirection, 0, pbOutOfRange, nStep, pnMoved, pclError)) return 0;
    if (!*pbOutOfRange) {
        if (bStore) {
            // With nStep 1 this is the row after the last held. After a full window of 100, the
            // first row of the second has number 0 in its result but 1 + 100 - 1 = 100 here, so
            // the number set by _bFetchRow is replaced below.
            const int64_t nRow = nStep + m_pclRecordCache->nGetCount() - 1;
            m_pclRecordCache->Insere(m_pclCurrentRecord->pclGetCurrentValueNoRef(),
                                     static_cast<unsigned>(nRow), pclError);
            _SetCurrentRecord(nRow);
        }
        m_bBrowseStarted = 1;
        _SaveFilterAtStart();
        return 1;
    }
    if (_bMustFetchNextBloc(eDirection)) return _bFetchNextBloc(eDirection, 0, pbOutOfRange, nStep, pclError);
    return 1;
}

int CNAStatement::_bFetch(eNA_PARSEDIRECTION eDirection, int, int* pbOutOfRange, int64_t nStep,
                          int64_t* pnMoved, CNAError* pclError) {
    return _bFetchRow(eDirection, pbOutOfRange, nStep, pnMoved, pclError);
}

// Turns a direction and a step into a target row of the result and loads it. No SQL statement, an
// empty result or a target outside it gives 1 with *pbOutOfRange raised; callers have to test
// both.
[[gnu::always_inline]] inline int CNAStatement::_bFetchRow(eNA_PARSEDIRECTION eDirection, int* pbOutOfRange,
                                                           int64_t nStep, int64_t* pnMoved,
                                                           CNAError* pclError) {
    *pbOutOfRange = 1;
    if (m_pclStatementSQL == nullptr) return 1;
    const int64_t nRows = m_pclStatementSQL->llGetNbRow();
    if (nRows <= 0) return 1;
    // A step of zero reads the row in place again. It has to be taken here, because the walk in
    // _llUpdateStep counts on a step of at least one row.
    if (nStep == 0 || eDirection == PD_CURRENT) {
        const int64_t nSQLRow = m_pclStatementSQL->llGetCurrentRow();
        *pbOutOfRange = nSQLRow < 0 || nSQLRow >= nRows || m_pclStatementSQL->bEOD();
        _SetCurrentRecord(nSQLRow);
        if (*pbOutOfRange) return 1;
        return _bUpdateNARecord(PD_CURRENT, pclError);
    }
    // Each direction becomes a start and a signed step. In a result of 10 rows, FIRST by 1 is -1 +
    // 1 = 0 and LAST by 1 is 10 - 1 = 9; from row 3, NEXT by 2 is 5 and PREVIOUS by 2 is 1.
    int64_t nStart = 0;
    int64_t nSigned = nStep;
    switch (static_cast<int>(eDirection)) {
        case 0:
            nStart = -1;
            break;
        case 1:
            nStart = nRows;
            nSigned = -nStep;
            break;
        case 2:
            nStart = m_pclStatementSQL->llGetCurrentRow();
            break;
        case 3:
            nStart = m_pclStatementSQL->llGetCurrentRow();
            nSigned = -nStep;
            break;
        default:
            break;
    }
    const int bOk = _bMove(nStart, nSigned, pbOutOfRange, pnMoved, pclError);
    // Read back and not computed: a move refused by _llUpdateStep has left the SQL statement on
    // the row it was on.
    _SetCurrentRecord(m_pclStatementSQL->llGetCurrentRow());
    if (bOk && !*pbOutOfRange) return _bUpdateNARecord(eDirection, pclError);
    return bOk;
}

[[gnu::always_inline]] inline int CNAStatement::_bMove(int64_t nStart, int64_t nStep, int* pbOutOfRange,
                                                       int64_t* pnMoved, CNAError* pclError) {
    const int64_t nMove = _llUpdateStep(nStart, nStep, pbOutOfRange, pnMoved);
    if (*pbOutOfRange) return 1;
    const int64_t nTarget = nStart + nMove;
    const int64_t nCurrent = m_pclStatementSQL->llGetCurrentRow();
    if (nTarget == nCurrent && !m_pclStatementSQL->bEOD()) {
        *pbOutOfRange = 0;
        return 1;
    }
    // bFetch reads the row that follows, so a move of one row forwards needs no seek. Another
    // target is sought first, then read.
    if (nTarget != nCurrent + 1 && !m_pclStatementSQL->bDataSeek(nTarget, pclError)) return 0;
    if (!m_pclStatementSQL->bFetch(0, pclError)) return 0;
    *pbOutOfRange = m_pclStatementSQL->bEOD();
    return 1;
}

// Turns a step counted in rows still present into an offset over the rows of the result, deleted
// ones included. *pnMoved is written only when the step runs out of the result, and tells how many
// rows could be passed: among 10 rows, 5 forwards from row 7 gives 2, and 5 back from row 3 gives
// 3.
[[gnu::always_inline]] inline int64_t CNAStatement::_llUpdateStep(int64_t nStart, int64_t nStep,
                                                                  int* pbOutOfRange, int64_t* pnMoved) const {
    const int64_t nRows = m_pclStatementSQL->llGetNbRow();
    // Plain arithmetic does while no row is marked deleted. The table may also be missing although
    // deletions were counted, when bSaveDeletedRecord could not allocate it: no row can be passed
    // over then.
    if (m_nDeletedRows == 0 || m_pnRecordSaveTab == nullptr) {
        if (nStart + nStep >= 0 && nStart + nStep < nRows) {
            *pbOutOfRange = 0;
            return nStep;
        }
        *pbOutOfRange = 1;
        if (pnMoved != nullptr) *pnMoved = nStep < 0 ? nStart : nRows - nStart - 1;
        return 0;
    }
    // Walks row by row, passing over those marked -2 without counting them. From row 3 by 2 with
    // row 4 deleted, 5 and 6 are counted and the offset returned is 3.
    const int64_t nUnit = nStep < 0 ? -1 : 1;
    int64_t nLeft = nStep < 0 ? -nStep : nStep;
    int64_t nConsumed = 0;
    int64_t nRow = nStart;
    while (true) {
        nRow += nUnit;
        if (nRow < 0 || nRow >= nRows) {
            *pbOutOfRange = 1;
            if (pnMoved != nullptr) *pnMoved = nConsumed;
            return 0;
        }
        if (nGetRecordSaveEntry(nRow) == -2) continue;
        ++nConsumed;
        if (--nLeft == 0) {
            *pbOutOfRange = 0;
            return nRow - nStart;
        }
    }
}

// A row modified during the browse is taken from its record save, because the result still holds
// the values read before the modify. A row without a save is read from the result.
[[gnu::always_inline]] inline int CNAStatement::_bUpdateNARecord(eNA_PARSEDIRECTION eDirection,
                                                                 CNAError* pclError) {
    const int32_t nEntry = nGetRecordSaveEntry(m_pclStatementSQL->llGetCurrentRow());
    if (nEntry >= 0) {
        if (!m_pclDataAccess->bRestoreOriginalRecordSave(nEntry, pclError)) return 0;
        if (!m_pclDataAccess->bCopyOriginalRecordToCurrentRecord(pclError)) return 0;
        return bSetStmtOriginalRecord(eDirection, pclError);
    }
    return _bUpdateNARecordFromDB(pclError);
}

// Fills the current record through the row plan, made at the first row and kept. If the plan
// cannot be allocated the columns are read one by one instead, so that this shortage is not an
// error.
[[gnu::always_inline]] inline int CNAStatement::_bUpdateNARecordFromDB(CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return 0;
    if (m_pclStatementSQL != nullptr) {
        if (m_pclRowPlan == nullptr) m_pclRowPlan = new (std::nothrow) CNARowPlan();
        if (m_pclRowPlan != nullptr) {
            if (!m_pclRowPlan->bFillRecord(this, m_pclStatementSQL, m_pclCurrentRecord, pclError)) return 0;
            // A place column of -1 leaves the step out. Another negative number does not:
            // _bTakeRowPlace then runs, so that the record is left without a place.
            return m_pclCommand == nullptr || m_pclCommand->nGetRowPlaceColumn() == -1 ||
                   _bTakeRowPlace(pclError);
        }
    }
    const int n = m_pclCurrentRecord->nGetNbColumn();
    for (int i = 0; i < n; ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        // The column's kind is kept from the first row: no question to the runtime per value.
        const CNAColumn::eSLOTKIND eKind = pclColumn->_eGetSlotKind();
        if (pclColumn->bEndsRowFill(eKind)) break;
        if (!pclColumn->bSetValueFromDB(this, 0, pclError)) {
            _ColumnValueFailed(pclColumn, nullptr, 0, 0, pclError);
            return 0;
        }
    }
    // Without a plan no text is taken: none read before stays the record's.
    if (CNARecordValue* pclValue = m_pclCurrentRecord->pclGetCurrentValueNoRef())
        pclValue->clGetServerTexts().Clear();
    return m_pclCommand == nullptr || m_pclCommand->nGetRowPlaceColumn() == -1 || _bTakeRowPlace(pclError);
}

int CNAStatement::_bTakeRowPlace(CNAError* pclError) {
    const CNARecordValue* pclValue = m_pclCurrentRecord->pclGetCurrentValueNoRef();
    if (m_pclDataAccess == nullptr || pclValue == nullptr) return 1;
    // Rows that do not give their place leave the record with none, never with one read before.
    const int32_t nColumn = m_pclCommand->nGetRowPlaceColumn();
    return m_pclDataAccess->_bTakeRowPlace(pclValue->pclGetRecordIdNoRef(),
                                           nColumn >= 0 ? m_pclStatementSQL : nullptr,
                                           nColumn >= 0 ? static_cast<unsigned>(nColumn) : 0,
                                           m_pclCommand->eGetQueryType() == QT_INSERT, pclError);
}

// --- The original record -------------------------------------------------------------------------

[[gnu::always_inline]] inline int CNAStatement::_bAllocStmtOriginalRecord(CNAError* pclError) {
    return m_pclOriginalRecord != nullptr ? 1 : _bMakeStmtOriginalRecord(pclError);
}

int CNAStatement::_bMakeStmtOriginalRecord(CNAError* pclError) {
    auto* pclNew = new (std::nothrow) CNARecordValue();
    if (pclNew == nullptr) {
        _SetErrorNoMemory(pclError);
        return 0;
    }
    SetRef(m_pclOriginalRecord, pclNew);
    return 1;
}

// The original record is first brought up to date from the kept save, if there is one. The pointer
// returned carries no reference for the caller, and null means a failure.
CNARecordValue* CNAStatement::pclGetStmtOriginalRecord(CNAError* pclError) {
    if (!_bAllocStmtOriginalRecord(pclError)) return nullptr;
    if (m_nKeptSaveId != -1 && m_pclDataAccess != nullptr &&
        !m_pclDataAccess->bCopySaveToRecord(m_nKeptSaveId, m_pclOriginalRecord, pclError))
        return nullptr;
    return m_pclOriginalRecord;
}

int CNAStatement::bEqualStmtOriginalRecordId(CNARecordId* pclId, CNAError*) {
    if (pclId == nullptr || m_pclOriginalRecord == nullptr ||
        m_pclOriginalRecord->pclGetRecordIdNoRef() == nullptr)
        return 0;
    return m_pclOriginalRecord->pclGetRecordIdNoRef()->bEqualRecordId(pclId);
}

int CNAStatement::_bRestaureOriginalRecord(CNAError* pclError) {
    if (!_bAllocStmtOriginalRecord(pclError)) return 0;
    if (m_nKeptSaveId == -1 || m_pclDataAccess == nullptr) return 1;
    return m_pclDataAccess->bCopySaveToRecord(m_nKeptSaveId, m_pclOriginalRecord, pclError);
}

int CNAStatement::bCopyOriginalRecordToCurrentRecord(CNAError* pclError) {
    return m_pclDataAccess != nullptr && m_pclDataAccess->bCopyOriginalRecordToCurrentRecord(pclError);
}

int CNAStatement::bSetStmtOriginalRecord(eNA_PARSEDIRECTION eDirection, CNAError* pclError) {
    return _bKeepStmtOriginalRecord(eDirection, pclError);
}

[[gnu::always_inline]] inline int CNAStatement::_bKeepStmtOriginalRecord(eNA_PARSEDIRECTION eDirection,
                                                                         CNAError* pclError) {
    // A row has been read, so a pending relocation is done with. A pending PNU_REFRESH stays, as
    // it concerns the result itself.
    if (m_eRefreshCause == PNU_RELOCATE) m_eRefreshCause = PNU_NONE;
    // Reading the current row again while a save is kept renews that save and leaves the original
    // record alone.
    if (eDirection == PD_CURRENT && m_nKeptSaveId != -1 && m_pclDataAccess != nullptr) {
        const int nId = m_pclDataAccess->nKeepCurrentRecordSave(pclError);
        SetParseNeedUpdate(m_eRefreshCause, nId);
        return 1;
    }
    if (m_pclOriginalRecord == nullptr && m_pclSpareOriginalRecord != nullptr && _bTakeSpareOriginalRecord())
        return 1;
    // Noted before the allocation: a record made just now holds no row to compare with.
    const bool bExisted = m_pclOriginalRecord != nullptr;
    if (!_bAllocStmtOriginalRecord(pclError)) return 0;
    if (bExisted) {
        if (eDirection == PD_FIRST || eDirection == PD_LAST) {
            m_nDuplicateCount = 0;
        } else if (eDirection == PD_NEXT || eDirection == PD_PREVIOUS) {
            // The comparison has to come before the copy below, which overwrites the previous row.
            // Rows alike in succession are numbered: A, A, A, B give 0, 1, 2, 0. The count follows
            // the walk, so going back numbers them from the other end.
            if (m_pclCurrentRecord != nullptr && m_pclCurrentRecord->pclGetCurrentValueNoRef() != nullptr &&
                m_pclCurrentRecord->pclGetCurrentValueNoRef()->bEquals(m_pclOriginalRecord, 0))
                ++m_nDuplicateCount;
            else
                m_nDuplicateCount = 0;
        }
    }
    if (m_pclCurrentRecord == nullptr) return 1;
    if (!m_pclOriginalRecord->bCopyRecordValue(m_pclCurrentRecord->pclGetCurrentValueNoRef(),
                                               static_cast<CNARecordValue::eCOPYFLAGS>(-1), pclError))
        return 0;
    m_pclCurrentRecord->SetDuplicateIndex(m_nDuplicateCount);
    return 1;
}

// Every seek executes its SELECT again: the original record it let go would be made again, buffer
// and id, at the first row read. The object is kept aside instead; the statement no longer holds it
// as its original record, so nothing between the execution and that row sees one.
void CNAStatement::_SpareOriginalRecord() {
    // Kept only when the statement is the sole holder, since the object will be overwritten and
    // another holder would see its values change. The reference moves with the pointer, here and
    // when the spare is taken back.
    if (m_pclOriginalRecord->nGetRefCount() == 1) {
        ReleaseRef(m_pclSpareOriginalRecord);
        m_pclSpareOriginalRecord = m_pclOriginalRecord;
        m_pclOriginalRecord = nullptr;
    } else {
        ReleaseRef(m_pclOriginalRecord);
    }
}

bool CNAStatement::_bTakeSpareOriginalRecord() {
    // What a new object given the current record's whole copy holds, or the spare is let go and the
    // new object made as before.
    if (m_pclCurrentRecord != nullptr &&
        m_pclSpareOriginalRecord->bTakeWholeCopyAsNew(m_pclCurrentRecord->pclGetCurrentValueNoRef())) {
        m_pclOriginalRecord = m_pclSpareOriginalRecord;
        m_pclSpareOriginalRecord = nullptr;
        m_pclCurrentRecord->SetDuplicateIndex(m_nDuplicateCount);
        return true;
    }
    ReleaseRef(m_pclSpareOriginalRecord);
    return false;
}

// --- Next window ---------------------------------------------------------------------------------

int CNAStatement::_bFetchNextBloc(eNA_PARSEDIRECTION eDirection, int bRead, int* pbOutOfRange, int64_t nStep,
                                  CNAError* pclError) {
    if (m_pclDataAccess == nullptr) return 1;
    // While this is raised, a Close inside the call keeps the browse and the record cache,
    // _bExecute keeps the original record, and a fetch adds its rows behind those held.
    m_bWindowFetchRunning = 1;
    if (m_pclDataAccess->bWindowSizedByRowLength()) {
        const int64_t nRowMax = nGetRowMaxLen();
        if (nRowMax > 0) m_pclDataAccess->SetLargestRowLength(static_cast<uint64_t>(nRowMax));
    }
    if (eDirection == PD_FIRST)
        eDirection = PD_NEXT;
    else if (eDirection == PD_LAST)
        eDirection = PD_PREVIOUS;
    // bFetch has already mirrored the direction for an inverted order. It is turned back here, so
    // that the window is asked for in the caller's terms.
    if (m_pclTableCacheIndex == nullptr && bInvertFetch()) {
        if (eDirection == PD_NEXT)
            eDirection = PD_PREVIOUS;
        else if (eDirection == PD_PREVIOUS)
            eDirection = PD_NEXT;
    }
    CNARecordValue* pclClone = nullptr;
    // With the cache, the original record may be that of a row far from the end of what is held.
    // The last row held takes its place as the start of the next query, and a clone keeps the old
    // values in case no row comes.
    if (bCacheEnabled() && _bAllocStmtOriginalRecord(pclError)) {
        pclClone = m_pclOriginalRecord->pclGetClone(static_cast<CNARecordValue::eCOPYFLAGS>(-1), pclError);
        if (pclClone != nullptr) pclClone->AddRef();
        const int64_t nRows = m_pclRecordCache->nGetCount();
        if (nRows > 0)
            m_pclRecordCache->bGetAt(m_pclOriginalRecord, static_cast<unsigned>(nRows - 1), pclError);
    }
    const int bOk = m_pclDataAccess->bGoToStmtOriginalRecord(0, this, bRead, eDirection,
                                                             static_cast<long>(nStep), pclError);
    *pbOutOfRange = m_bOutOfRange;
    m_bWindowFetchRunning = 0;
    // Lowered after the call, because an execution inside it raises the flag again in _SetWindow
    // when the command has no offset, although another window came before this one.
    m_bFirstWindow = 0;
    m_bOriginalSetByWindow = bOk && !*pbOutOfRange;
    if (pclClone != nullptr) {
        // With no new row the original record goes back to what it was; with one, the clone is
        // just dropped. No error is passed, so the one reported stays that of the fetch.
        if ((!bOk || *pbOutOfRange) && m_pclOriginalRecord != nullptr)
            m_pclOriginalRecord->bCopyRecordValue(pclClone, static_cast<CNARecordValue::eCOPYFLAGS>(-1),
                                                  nullptr);
        pclClone->nRelease();
    }
    return bOk;
}

// --- Record-save table ---------------------------------------------------------------------------

int32_t CNAStatement::nGetRecordSaveEntry(int64_t nRow) const {
    // An entry is -1 for a row to read from the result, -2 for a deleted row, and from 0 up the id
    // of the record save that replaces it. A row outside the table counts as -1.
    if (m_pnRecordSaveTab == nullptr || nRow < 0 || nRow >= m_nRecordSaveTabSize) return -1;
    return m_pnRecordSaveTab[nRow];
}

// Made when first needed and sized on the rows of the present result, so it has to be freed before
// another result takes its place. A result without rows gives 0.
int CNAStatement::_bAllocRecordSaveTab() {
    if (m_pnRecordSaveTab != nullptr) return 1;
    const int64_t nRows = m_pclStatementSQL != nullptr ? m_pclStatementSQL->llGetNbRow() : 0;
    if (nRows <= 0) return 0;
    m_pnRecordSaveTab = static_cast<int32_t*>(std::malloc(static_cast<size_t>(nRows) * sizeof(int32_t)));
    if (m_pnRecordSaveTab == nullptr) return 0;
    std::fill(m_pnRecordSaveTab, m_pnRecordSaveTab + nRows, -1);
    m_nRecordSaveTabSize = nRows;
    return 1;
}

void CNAStatement::_FreeRecordSaveTab() {
    if (m_pnRecordSaveTab != nullptr) {
        for (int64_t n = 0; n < m_nRecordSaveTabSize; ++n)
            if (m_pnRecordSaveTab[n] >= 0 && m_pclDataAccess != nullptr)
                m_pclDataAccess->nReleaseRecordSave(m_pnRecordSaveTab[n]);
        std::free(m_pnRecordSaveTab);
        m_pnRecordSaveTab = nullptr;
        m_nRecordSaveTabSize = 0;
    }
    // Cleared even without a table, since a deletion is counted when none could be made.
    m_nDeletedRows = 0;
}

// Marks a row of the result deleted, so that moves pass over it and counts leave it out. A number
// of -1 stands for the current row. A row outside the result changes nothing and still gives 1.
int CNAStatement::bSaveDeletedRecord(int64_t nRow) {
    if (nRow == -1) {
        // With a cause pending, the SQL statement's row is not taken for the record's. A mere
        // relocation is raised to a refresh, since the deleted record is still in the result.
        if (m_eRefreshCause != PNU_NONE) {
            if (m_eRefreshCause == PNU_RELOCATE) bSetParseNeedUpdate(PNU_REFRESH, nullptr);
            return 1;
        }
        nRow = m_pclStatementSQL != nullptr ? m_pclStatementSQL->llGetCurrentRow() : -1;
    }
    const int64_t nRows = m_pclStatementSQL != nullptr ? m_pclStatementSQL->llGetNbRow() : 0;
    if (nRow < 0 || nRow >= nRows) return 1;
    const bool bCurrent = m_pclStatementSQL->llGetCurrentRow() == nRow;
    // Without the table the row cannot be passed over by later moves, but it is still counted as
    // deleted. The 0 returned tells the caller.
    if (!_bAllocRecordSaveTab()) {
        ++m_nDeletedRows;
        if (bCurrent) m_bCurrentRowDeleted = 1;
        return 0;
    }
    int32_t& nEntry = m_pnRecordSaveTab[nRow];
    // A second deletion of the same row must not be counted twice.
    if (nEntry == -2) return 1;
    if (nEntry >= 0 && m_pclDataAccess != nullptr) m_pclDataAccess->nReleaseRecordSave(nEntry);
    nEntry = -2;
    ++m_nDeletedRows;
    if (bCurrent) m_bCurrentRowDeleted = 1;
    return 1;
}

// Ties a record save to a row, so that _bUpdateNARecord loads it in place of the result's values.
// The table takes its own reference, given back when the entry is replaced or by
// _FreeRecordSaveTab.
int CNAStatement::bKeepModifiedRecordSave(int64_t nRow, int nSaveId) {
    if (!_bAllocRecordSaveTab() || nRow < 0 || nRow >= m_nRecordSaveTabSize) return 0;
    int32_t& nEntry = m_pnRecordSaveTab[nRow];
    if (nEntry >= 0 && m_pclDataAccess != nullptr) m_pclDataAccess->nReleaseRecordSave(nEntry);
    // A row marked deleted that receives a save is present again, and leaves the count used by
    // _llUpdateStep and bGetNbEnrCurrentParse.
    if (nEntry == -2 && m_nDeletedRows > 0) --m_nDeletedRows;
    nEntry = nSaveId;
    if (nSaveId >= 0 && m_pclDataAccess != nullptr) m_pclDataAccess->AddRefRecordSave(nSaveId);
    return 1;
}

// --- Refresh cause -------------------------------------------------------------------------------

int CNAStatement::bCanUpdateParse() {
    if (m_pclDataAccess == nullptr || !m_pclDataAccess->bSourceIsQuery()) return 1;
    if (m_pclDataAccess->bRequeteSansCorrection()) return 0;
    if (bHas(m_eBrowseFlags, WPF_QUERY_ORDERBY)) {
        CSQLParserInfo* pclInfo = m_pclDataAccess->pclGetSourceQueryNoRef();
        return pclInfo != nullptr && pclInfo->piEnumRubriqueClauseOrder(1) != nullptr;
    }
    return 1;
}

void CNAStatement::SetParseNeedUpdate(ePARSENEEDUPDATECAUSE eCause, int nSaveId) {
    // A refresh outweighs a relocation and is not lowered to it; PNU_NONE still clears it.
    if (!(eCause == PNU_RELOCATE && m_eRefreshCause == PNU_REFRESH)) m_eRefreshCause = eCause;
    // The same save id ends the call here: no reference changes and the result is not reset.
    if (nSaveId == m_nKeptSaveId) return;
    if (m_nKeptSaveId != -1 && m_pclDataAccess != nullptr) m_pclDataAccess->nReleaseRecordSave(m_nKeptSaveId);
    m_nKeptSaveId = nSaveId;
    if (nSaveId != -1 && m_pclDataAccess != nullptr) m_pclDataAccess->AddRefRecordSave(nSaveId);
    // A refresh makes the open result useless, so it is dropped at once, together with the
    // record-save table.
    if (m_eRefreshCause == PNU_REFRESH && m_pclStatementSQL != nullptr) _bResetStatementSQL();
}

// A cause is recorded together with a save of the original record, from which the position can be
// found again. If no save could be kept, id -1, the cause is not recorded and the call still
// succeeds.
int CNAStatement::bSetParseNeedUpdate(ePARSENEEDUPDATECAUSE eCause, CNAError* pclError) {
    int nId = -1;
    if (eCause != PNU_NONE) {
        if (m_pclDataAccess == nullptr) return 1;
        nId = m_pclDataAccess->nKeepOriginalRecordSave(this, pclError);
        if (nId == -1) return 1;
    }
    SetParseNeedUpdate(eCause, nId);
    return 1;
}

// --- Record cache hooks --------------------------------------------------------------------------

void CNAStatement::EnableCache(int bEnable) {
    if (bEnable) {
        if (m_pclRecordCache == nullptr) {
            auto* pclCache = new (std::nothrow) CNARecordCache();
            if (pclCache == nullptr) return;
            pclCache->SetGrowStep(500, 0x200000);
            SetRef(m_pclRecordCache, pclCache);
        }
        m_pclRecordCache->Enable(1);
        if (m_pclRecordCache->nGetCount() == 0) _SetBestCacheMethod();
        return;
    }
    if (m_pclRecordCache == nullptr) return;
    // A cache held by nobody else is emptied and kept for the next browse. A shared one keeps its
    // rows for the other holder: the statement drops its reference, and a new cache is made when
    // next enabled.
    if (m_pclRecordCache->nGetRefCount() <= 1) {
        m_pclRecordCache->SupprimeTout();
        m_pclRecordCache->Enable(0);
    } else {
        ReleaseRef(m_pclRecordCache);
    }
}

int CNAStatement::bCacheEnabled() const {
    return m_pclRecordCache != nullptr && m_pclRecordCache->bIsEnabled();
}

int CNAStatement::bCacheCompleted() const {
    return bCacheEnabled() && m_pclRecordCache->bIsFetchComplete();
}

void CNAStatement::EmptyCache() {
    if (m_pclRecordCache != nullptr) m_pclRecordCache->SupprimeTout();
}

void CNAStatement::_SetRecordCache(CNARecordCache* pclCache) {
    SetRef(m_pclRecordCache, pclCache);
}

int CNAStatement::bIndexCache() {
    if (m_pclDataAccess == nullptr || !m_pclDataAccess->bSourceIsQuery()) return 0;
    if (bHas(m_eBrowseFlags, WPF_CACHE_COUNT)) return 1;
    return m_pclDataAccess->bRequeteSansCorrection();
}

int CNAStatement::RestaureRecordFromCache(int nRow, CNAError* pclError) {
    if (m_pclRecordCache == nullptr || m_pclCurrentRecord == nullptr || m_pclDataAccess == nullptr) return 0;
    if (!m_pclRecordCache->bGetAt(m_pclCurrentRecord->pclGetOriginalValueNoRef(), static_cast<unsigned>(nRow),
                                  pclError))
        return 0;
    const int bOk = m_pclDataAccess->bCopyOriginalRecordToCurrentRecord(pclError);
    m_bRecordRestored = 1;
    m_bRecordFetched = 0;
    _SetCurrentRecord(nRow);
    return bOk;
}

CNARecordCache* CNAStatement::pclGetFullRecordCache(CNAError* pclError) {
    if (bCacheCompleted()) return m_pclRecordCache;
    if (!_bCompleteCache(pclError)) return nullptr;
    return m_pclRecordCache;
}

// Reads the rest of the browse into the cache, then returns to where the browse was: the position
// is saved, the rows are read to the end through the data access, and the position is restored.
int CNAStatement::_bCompleteCache(CNAError* pclError) {
    if (m_pclDataAccess == nullptr || m_pclRecordCache == nullptr) return 0;
    if (m_pclStatementSQL != nullptr && !m_pclStatementSQL->bResultOpen() &&
        !bExecutePreparedQuery(Flags(0), 0, pclError))
        return 0;
    int nPositionId = 0;
    int bOk = m_pclDataAccess->bQSauvePosition(&nPositionId, m_sKeyItemName.pszGet(),
                                               static_cast<eNAPOSITION>(0), pclError);
    if (!bOk) return 0;
    const int64_t nRows = m_pclRecordCache->nGetCount();
    // The walk resumes at the end of what is held. After a window cut by its limit it starts one
    // row earlier: with 100 rows held, at row 98 instead of 99, so that a move forwards lands on a
    // row already held before the next window is needed.
    _SetCurrentRecord(m_nWindowLimit != NO_LIMIT && nRows > 0 ? nRows - 2 : nRows - 1);
    const int nKept = m_nKeptSaveId;
    const ePARSENEEDUPDATECAUSE eCause = m_eRefreshCause;
    // Set directly and not through SetParseNeedUpdate, which would give back the kept save. With
    // no cause pending, the moves below do not try to find the old position again. Both are put
    // back at the end, whether or not the walk succeeded.
    m_nKeptSaveId = -1;
    m_eRefreshCause = PNU_NONE;
    // bFetch mirrors the direction for an inverted order, so PREVIOUS is asked for there to have
    // the result walked forwards.
    const eNA_PARSEDIRECTION eDirection = bInvertFetch() ? PD_PREVIOUS : PD_NEXT;
    int bOutOfRange = 0;
    eNA_LOCKTYPE eLock = static_cast<eNA_LOCKTYPE>(1);
    while (bOk && !bOutOfRange) {
        bOk = m_pclDataAccess->bQLitxxx(m_sKeyItemName.pszGet(), eDirection, 0, static_cast<eNA_LOCKTYPE>(1),
                                        &eLock, m_eBrowseFlags, pclError);
        if (bOk) bOk = m_pclDataAccess->bQEndehors(m_sKeyItemName.pszGet(), &bOutOfRange, pclError);
    }
    wchar_t szItem[256];
    std::wcsncpy(szItem, m_sKeyItemName.pszGet(), 255);
    // wcsncpy adds no terminator when the name fills the 255 characters copied, so one is set by
    // hand; a longer name is cut.
    szItem[255] = L'\0';
    // The position is restored even if the walk failed. A failure to restore it changes the
    // outcome only when the walk succeeded.
    const int bBack =
        m_pclDataAccess->bQRetourPosition(nPositionId, szItem, 0, static_cast<eNAPOSITION>(0), pclError);
    if (bOk) bOk = bBack;
    m_nKeptSaveId = nKept;
    m_eRefreshCause = eCause;
    return bOk;
}

// --- Count from the browse -----------------------------------------------------------------------

int CNAStatement::bGetNbEnrCurrentParse(int64_t* pnCount, unsigned int nFlags, int bCheckFilter) {
    const bool bSameFilter = m_pclFilterAtStart->bFilterEquals(m_pclFilter);
    if (bCacheCompleted() && !bExistRechercheObject() && bSameFilter && (!bCheckFilter || !bExistFilter()) &&
        bHas(m_eBrowseFlags, WPF_CACHE_COUNT) && (nFlags & WPF_CACHE_COUNT)) {
        *pnCount = m_pclRecordCache->nGetCount() - m_pclRecordCache->nGetDeletedCount();
        return 1;
    }
    // One result holds the whole browse when its window was not cut and is the first. 100 rows
    // with 3 deleted then give 97. A pending PNU_REFRESH rules this out, since the result is out
    // of date.
    if (m_bBrowseStarted && m_nWindowLimit == NO_LIMIT && m_bFirstWindow) {
        if (bExistRechercheObject() || !bSameFilter || (bCheckFilter && bExistFilter()) ||
            m_eRefreshCause == PNU_REFRESH)
            return 0;
        if (m_pclTableCacheIndex != nullptr) {
            *pnCount = m_pclTableCacheIndex->nGetRecordNbr();
            return 1;
        }
        if (m_pclStatementSQL == nullptr) return 0;
        *pnCount = m_pclStatementSQL->llGetNbRow() - m_nDeletedRows;
        return 1;
    }
    return 0;
}

// --- Memo values ---------------------------------------------------------------------------------

int CNAStatement::bGetBLOB(INAItemDescription* piItem, CAny* pclValue, CNAError* pclError) {
    // Without a current record, or for an item that has no column in it, the answer is 0 and no
    // error is added here. bExtraitMemo keeps the same rule.
    CNAColumn* pclColumn =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnNoRef(piItem) : nullptr;
    return pclColumn != nullptr && pclColumn->bGetBLOB(pclValue, pclError);
}

int CNAStatement::bExtraitMemo(INAItemDescription* piItem, const wchar_t* pszPath, CNAError* pclError) {
    CNAColumn* pclColumn =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnNoRef(piItem) : nullptr;
    return pclColumn != nullptr && pclColumn->bQExtraitMemo(pszPath, pclError);
}

int CNAStatement::_bTableCacheHoldsParse() const {
    CNATableCache* pclTableCache =
        m_pclDataAccess != nullptr ? m_pclDataAccess->pclGetTableCacheNoRef() : nullptr;
    return pclTableCache != nullptr && pclTableCache->bIsStatementParse(const_cast<CNAStatement*>(this));
}
