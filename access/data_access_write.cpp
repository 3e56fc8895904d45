// The data access's writes: add, modify, delete and delete-all of the current record, automatic
// identifiers and UUIDs, the classification and recovery of server errors, and the notification of
// a write to the other browses of the context.
#include "access/data_access.h"

#include <cstdint>
#include <cwchar>
#include <vector>

#include "access/data_access_internal.h"
#include "access/id_auto.h"
#include "access/neighbour_calls.h"
#include "access/record.h"
#include "access/record_cache.h"
#include "access/table_cache.h"
#include "driver/connection_description.h"
#include "driver/data_source_description.h"
#include "driver/item_description.h"
#include "driver/server_wait.h"
#include "interfaces/INADataSourceDescription.h"
#include "sql/na_recherche.h"
#include "statement/na_column.h"
#include "statement/statement_sql.h"

using namespace da;

int CNADataAccess::_bCheckAndCorrectKQRecordValues(CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return 1;
    for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn(); ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnAtNoRef(i);
        // A composite key is left as it is by the column's own check.
        if (pclColumn != nullptr && !pclColumn->bCheckAndCorrectKQRecordValues(pclError)) return 0;
    }
    return 1;
}

int CNADataAccess::_bSetUUIDAuto(CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return 1;
    for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn(); ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnAtNoRef(i);
        if (pclColumn == nullptr) continue;
        const eNA_ITEMTYPE eType = pclColumn->eNAGetItemType();
        if (eType != NA_IT_UUID128_AUTO && eType != NA_IT_UUID256_AUTO) continue;
        CAny clValue;
        if (!naccess::bNewUUID(&clValue, eType == NA_IT_UUID256_AUTO)) {
            naccess::SetNoMemory(pclError);
            return 0;
        }
        if (!pclColumn->bSetValue(&clValue, 0, pclError)) return 0;
    }
    return 1;
}

int CNADataAccess::bQAjoute(NA_WRITEPARSEFLAGS eFlags, eNA_LOCKTYPE eLockIn, CNAError* pclError) {
    if (!_bCheckAndCorrectKQRecordValues(pclError)) return 0;
    if (!_bQAjoute(eFlags, eLockIn, pclError)) return 0;
    if (bRequeteSansCorrection()) return 1;
    if (NAWP_Has(eFlags, NAWP::MARK_READ) || !m_pclCurrentRecord->bIsOriginalKept()) {
        const int b = bSetCurrentRecordRead(0, pclError);
        if (NAWP_Has(eFlags, NAWP::MARK_READ) || !b) return b;
    }
    if (m_nAddedRecordSave != -1) m_pclRecordSaves->nReleaseRecordSave(m_nAddedRecordSave);
    m_nAddedRecordSave = nKeepCurrentRecordSave(pclError);
    if (m_nAddedRecordSave != -1) m_pclRecordSaves->AddRefRecordSave(m_nAddedRecordSave);
    return 1;
}

int CNADataAccess::_bQAjoute(NA_WRITEPARSEFLAGS eFlags, eNA_LOCKTYPE eLockIn, CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return 0;
    const CNARefArray<CNAColumn>* ptabMemo = m_pclCurrentRecord->pclGetTabColumnMemo();
    for (int i = 0; ptabMemo != nullptr && i < ptabMemo->nGetNbElement(); ++i) {
        CNAColumn* pclMemo = (*ptabMemo)[i];
        if (pclMemo == nullptr || !pclMemo->bValueIsUnreadYet()) continue;
        CAny clValue;
        if (!bGetBLOB(static_cast<unsigned>(i), &clValue, nullptr)) pclMemo->bSetValueNULL(nullptr);
    }
    // A record whose automatic UUID could not be made is not written at all: an insert without it
    // that answered failure would be written again by a program that retries.
    if (!NAWP_Has(eFlags, NAWP::NO_UUID) && !_bSetUUIDAuto(pclError)) return 0;
    CNAStatement* pclStatement = _pclGetWriteStatement();
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    if (!pclStatement->bSetLockType(eLockIn)) return 0;
    const int b = _bOperation(pclStatement, eQT(NAQT::INSERT), eFlags, nullptr, pclError);
    if (b) {
        bLockRecord(pclStatement, eLockIn, 0, nullptr, pclError);
        if (static_cast<int32_t>(pclStatement->eGetLockType()) == 1) pclStatement->ResetStatement();
    }
    return b;
}

int CNADataAccess::bQEcrit(int64_t nRecord, NA_WRITEPARSEFLAGS eFlags, eNA_LOCKTYPE eLockIn,
                           CNAError* pclError) {
    return bQModifie(nRecord, eFlags, eLockIn, pclError);
}

int CNADataAccess::bQModifie(int64_t nRecord, NA_WRITEPARSEFLAGS eFlags, eNA_LOCKTYPE eLockIn,
                             CNAError* pclError) {
    if (!_bIsValidRecordNumber(nRecord, pclError)) return 0;
    if (m_pclCurrentRecord == nullptr) return 0;
    int bOk = _bCheckAndCorrectKQRecordValues(pclError);
    if (bOk && m_nAddedRecordSave != -1) bOk = bRestoreOriginalRecordSave(m_nAddedRecordSave, pclError);
    CNARecordValue* pclOld = m_pclCurrentRecord->pclGetOriginalValueNoRef() != nullptr
                                 ? m_pclCurrentRecord->pclGetOriginalValueNoRef()->pclGetClone(
                                       CNARecordValue::COPY_EVERYTHING, pclError)
                                 : nullptr;
    if (pclOld != nullptr) pclOld->AddRef();
    int bResult = 0;
    if (bOk && pclOld != nullptr) {
        bResult = _bQModifie(nRecord, eFlags, eLockIn, pclOld, pclError);
        if (bResult && NAWP_Has(eFlags, NAWP::MARK_READ) && !bRequeteSansCorrection() &&
            !m_pclCurrentRecord->bIsOriginalKept())
            bResult = bSetCurrentRecordRead(0, pclError);
    }
    if (pclOld != nullptr) pclOld->nRelease();
    return bResult;
}

int CNADataAccess::_bQModifie(int64_t nRecord, NA_WRITEPARSEFLAGS eFlags, eNA_LOCKTYPE eLockIn,
                              CNARecordValue* pclOld, CNAError* pclError) {
    CNAStatement* pclStatement = _pclGetWriteStatement();
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    const eNA_LOCKTYPE eLockUsed = static_cast<int32_t>(eLockIn) > 2 ? eLockIn : eLock(2);
    bLockRecord(pclStatement, eLockUsed, nRecord, nullptr, pclError);
    int bResult = 0;
    if (_bOperation(pclStatement, eQT(NAQT::UPDATE), eFlags, pclOld, pclError)) {
        bResult = bSetCurrentRecordRead(0, pclError);
    } else {
        const CNARecordValue* pclCurrent = m_pclCurrentRecord->pclGetCurrentValueNoRef();
        if (pclCurrent != nullptr && pclCurrent->eGetState() == NA_RECORDSTATE_DELETED) {
            // Deleted meanwhile: the record is added again with its identifier.
            if (pclError != nullptr) pclError->Reset();
            if (_bOperation(pclStatement, eQT(NAQT::INSERT), NAWP_Add(eFlags, NAWP::IDAUTO_GIVEN), pclOld,
                            pclError))
                bResult = bSetCurrentRecordRead(0, pclError);
        }
    }
    bUnlockRecord(pclStatement, eLockUsed, nRecord, nullptr, pclError);
    if (static_cast<int32_t>(pclStatement->eGetLockType()) == 1) pclStatement->ResetStatement();
    return bResult;
}

int CNADataAccess::bQSupprime(int64_t nRecord, eNA_LOCKTYPE eLockIn, CNAError* pclError) {
    if (!_bIsValidRecordNumber(nRecord, pclError)) return 0;
    if (m_nAddedRecordSave != -1 && !bRestoreOriginalRecordSave(m_nAddedRecordSave, pclError)) return 0;
    CNAStatement* pclStatement = _pclGetWriteStatement();
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    const eNA_LOCKTYPE eLockUsed = static_cast<int32_t>(eLockIn) > 2 ? eLockIn : eLock(2);
    if (!bLockRecord(pclStatement, eLockUsed, nRecord, nullptr, pclError)) {
        pclStatement->ResetStatement();
        return 0;
    }
    int bResult = _bOperation(pclStatement, eQT(NAQT::DELETE_ONE), NA_WPF_NONE, nullptr, pclError);
    bResult = bUnlockRecord(pclStatement, eLock(1), nRecord, nullptr, pclError) && bResult;
    pclStatement->ResetStatement();
    if (bResult && m_pclCurrentRecord != nullptr) m_pclCurrentRecord->SetDeleted();
    return bResult;
}

int CNADataAccess::bSupprimeTout(CNAError* pclError) {
    _SetAliasNameFromContext();
    if (_bSupprimeTout(pclError)) {
        m_bOpened = 0;
        return 1;
    }
    if (pclError != nullptr) pclError->SetErrorLevel(static_cast<eNAERRORLEVEL>(2));
    return 0;
}

int CNADataAccess::_bSupprimeTout(CNAError* pclError) {
    if (m_pclConnection == nullptr) return 0;
    if (!m_pclConnection->bIsOpen() && !m_pclConnection->bOpen(pclError)) return 0;
    if (m_bSourceIsQuery) return _bSupprimeTout_QSupprime(pclError);
    _Close();
    if (!_bInitCurrentRecord(pclError)) return 0;
    CNAStatement* pclStatement = _pclGetWriteStatement();
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    const int b = _bOperation(pclStatement, eQT(NAQT::DELETE_ALL), NA_WPF_NONE, nullptr, pclError);
    pclStatement->ResetStatement();
    return b;
}

int CNADataAccess::_bSupprimeTout_QSupprime(CNAError* pclError) {
    const wchar_t* pszBest = pszGetBestParseItemName();
    CTString csItem(pszBest != nullptr ? pszBest : L"");
    eNA_LOCKTYPE eOut = eLock(0);
    if (!bQLitxxx(csItem.pszGet(), eDir(NADIR::FIRST), 1, eLock(1), &eOut, NA_WPF_NONE, pclError)) return 0;
    while (true) {
        int bOut = 1;
        if (!bQEndehors(csItem.pszGet(), &bOut, pclError)) return 0;
        if (bOut) return 1;
        if (!bQSupprime(0, eLock(1), pclError)) return 0;
        if (!bQLitxxx(csItem.pszGet(), eDir(NADIR::NEXT), 1, eLock(1), &eOut, NA_WPF_NONE, pclError))
            return 0;
    }
}

int CNADataAccess::_bOperation(CNAStatement* pclStatement, eNAQUERYTYPE eType, NA_WRITEPARSEFLAGS eFlags,
                               CNARecordValue* pclOld, CNAError* pclError) {
    const int32_t nType = static_cast<int32_t>(eType);
    if (bRequeteSansCorrection() && nType >= NAQT::UPDATE && nType <= NAQT::DELETE_ONE) {
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 16, m_pclConnection, pszGetLogicalName(),
                               nullptr, 35);
        return 0;
    }
    const int b = _bBuildAndExecuteQuery(pclStatement, eType, eFlags, pclError);
    // A record added is in the table, whatever was done to it before: deleted, it would be added once
    // more by a modify that changes no row.
    if (b && nType == NAQT::INSERT && m_pclCurrentRecord != nullptr &&
        m_pclCurrentRecord->pclGetCurrentValueNoRef() != nullptr)
        m_pclCurrentRecord->pclGetCurrentValueNoRef()->SetState(NA_RECORDSTATE_NORMAL);
    if (b && nType != NAQT::SELECT) _NotifyOperation(eType, pclStatement, eFlags, pclOld, pclError);
    return b;
}

int CNADataAccess::_bBuildAndExecuteQuery(CNAStatement* pclStatement, eNAQUERYTYPE eType,
                                          NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    if (pclStatement == nullptr) return 0;
    if (static_cast<int32_t>(eType) != NAQT::INSERT || m_bWriteSavepoint || !_bIdAutoRecoveryPossible(eFlags))
        return _bBuildAndExecute(pclStatement, eType, eFlags, pclError);
    // Inside a transaction a failed statement dooms the whole transaction: the recovery of an
    // identifier that a record already holds could run none of its statements. Such an add runs
    // under a savepoint that the recovery returns to, made and released in the add's own message;
    // the session stays this thread's meanwhile.
    CNAConnectionHold clHold(m_pclConnection);
    CNAError clRows;
    m_pclConnection->bReadRowsComing(&clRows);
    if (m_pclConnection->eGetServerTransaction() != NA_SERVERTRANSACTION_RUNNING)
        return _bBuildAndExecute(pclStatement, eType, eFlags, pclError);
    // An add that fails for another reason leaves the transaction failed, as every failed statement
    // does, and the savepoint with it: whatever ends the transaction or its level ends the savepoint.
    m_bWriteSavepoint = 1;
    pclStatement->SetUnderWriteSavepoint(1);
    const int b = _bBuildAndExecute(pclStatement, eType, eFlags, pclError);
    pclStatement->SetUnderWriteSavepoint(0);
    m_bWriteSavepoint = 0;
    return b;
}

bool CNADataAccess::_bIdAutoRecoveryPossible(NA_WRITEPARSEFLAGS eFlags) const {
    if (NAWP_Has(eFlags, NAWP::NO_IDAUTO_RECOVERY) || m_pclConnection == nullptr ||
        m_pclCurrentRecord == nullptr)
        return false;
    CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnIDAutoNoRef();
    return pclColumn != nullptr && pclColumn->bIsAutoIncrementOnDataBase();
}

int CNADataAccess::_bBuildAndExecute(CNAStatement* pclStatement, eNAQUERYTYPE eType,
                                     NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    // An add takes again the command of the add before: when only the values change, its text stays
    // and they alone are written again. The build sets it as the statement's command, which closes
    // the statement's query as ResetQuery does.
    CNACommand* pclCommand = static_cast<int32_t>(eType) == NAQT::INSERT
                                 ? pclStatement->pclGetKeptInsertNoRef(m_pclConnection)
                                 : nullptr;
    if (pclCommand == nullptr) {
        pclStatement->ResetQuery();
        pclCommand = pclAllocCommand(pclError);
    }
    if (pclCommand == nullptr) return 0;
    pclCommand->AddRef();
    int b = pclStatement->bBuildQuery(eType, pclCommand, eFlags, pclError);
    if (b &&
        (static_cast<int32_t>(eType) == NAQT::UPDATE || static_cast<int32_t>(eType) == NAQT::DELETE_ONE) &&
        !pclCommand->bIsEmpty())
        b = _bWriteNamesOneRow(pclCommand, pclError);
    if (b) {
        if (!pclStatement->bExecute(eFlags, CNAStatement::NA_ST_PREPARE, pclError)) {
            if (_bReturningRefused(pclCommand, pclStatement, eType)) {
                // Refused for its RETURNING alone, nothing done: out of a transaction the write is
                // sent again without it.
                if (pclError != nullptr) pclError->Reset();
                b = _bBuildAndExecute(pclStatement, eType, eFlags, pclError);
                pclCommand->nRelease();
                return b;
            }
            b = _bProcessError(pclCommand, pclStatement, eType, eFlags, pclError);
        } else if (pclStatement->bAddSkippedOnIdentifier()) {
            // The identifier the server made was taken: nothing was added, nothing failed. Without
            // another one the add fails as a duplicate of its identifier.
            CNAColumn* pclIdAuto =
                m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnIDAutoNoRef() : nullptr;
            b = _bProcessErrorDuplicateIdAutoSequence(pclIdAuto, pclCommand, pclStatement, eType, eFlags, 1,
                                                      pclError);
            if (b && pclError != nullptr) pclError->Reset();
            if (!b && pclIdAuto != nullptr) _SetIdentifierTakenError(pclIdAuto, pclStatement, pclError);
        } else {
            const int32_t nType = static_cast<int32_t>(eType);
            if (nType == NAQT::UPDATE || nType == NAQT::INSERT) {
                b = _bUpdateRecordAfterInsert(pclStatement, eType, eFlags, pclError);
                if (b && NAWP_Has(eFlags, NAWP::IDAUTO_GIVEN))
                    b = _bUpdateSequenceIdAutoAfterInsert(pclError);
            }
        }
    }
    pclCommand->nRelease();
    return b;
}

namespace {

// The rule kind of a write that asks something back; 0 for the others.
uint8_t __byRuleKind(eNAQUERYTYPE eType) {
    switch (static_cast<int32_t>(eType)) {
        case NAQT::INSERT:
            return CNADataSourceDescription::INSTEAD_INSERT;
        case NAQT::UPDATE:
            return CNADataSourceDescription::INSTEAD_UPDATE;
        default:
            return 0;
    }
}

}  // namespace

bool CNADataAccess::bWriteTakenByRules(eNAQUERYTYPE eType) const {
    const uint8_t byKnown =
        (m_pclImported != nullptr ? m_pclImported->byGetWritesTakenByRules() : 0) | m_byReturningRefused;
    return (byKnown & __byRuleKind(eType)) != 0;
}

bool CNADataAccess::bRowChangedOnWrite(eNAQUERYTYPE eType) const {
    return m_pclImported != nullptr && (m_pclImported->byGetRowsChangedOnWrite() & __byRuleKind(eType)) != 0;
}

bool CNADataAccess::_bReturningRefused(CNACommand* pclCommand, CNAStatement* pclStatement,
                                       eNAQUERYTYPE eType) {
    const CNAStatementSQL* pclRefused = pclStatement->pclGetStatementSQLNoRef();
    // A rule made since the table was described refuses a delete inside a WITH: the deletes after it go
    // without one. A check runs inside a transaction only, which the refusal spoilt.
    if (static_cast<int32_t>(eType) == NAQT::DELETE_ONE && pclCommand != nullptr &&
        pclCommand->bTellsRefusal() && pclRefused != nullptr && pclRefused->clGetErrorState() == L"0A000")
        m_bDeleteRulesMet = true;
    const uint8_t byKind = __byRuleKind(eType);
    if (byKind == 0 || bWriteTakenByRules(eType) || pclCommand == nullptr) return false;
    const CNAStatementSQL* pclSQL = pclStatement->pclGetStatementSQLNoRef();
    const wchar_t* pszSQL = pclCommand->pszGetOriginalSQL();
    // A rule made since the table was described: the server refuses the RETURNING of a write that a
    // rule does instead as a feature it lacks.
    if (pclSQL == nullptr || !(pclSQL->clGetErrorState() == L"0A000") || pszSQL == nullptr ||
        std::wcsstr(pszSQL, L" RETURNING ") == nullptr)
        return false;
    m_byReturningRefused |= byKind;
    return m_pclConnection != nullptr &&
           m_pclConnection->eGetServerTransaction() == NA_SERVERTRANSACTION_NONE;
}

int CNADataAccess::_bWriteNamesOneRow(CNACommand* pclCommand, CNAError* pclError) {
    const CNARecordValue* pclOriginal =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetOriginalValueNoRef() : nullptr;
    // A key its items hold coarser than the database may read as another row's too: the write names
    // no row then, and tells so itself, unless the table's rules keep it from telling (it cannot then
    // tell that refusal from a row gone).
    const bool bKeyAlike = pclCommand->bRowNamedAtItemPrecision() && !pclCommand->bRefusesTwins();
    if (pclOriginal == nullptr || (m_bValuesNameOneRow && !bKeyAlike)) return 1;
    const CNARecordId* pclId = pclOriginal->pclGetRecordIdNoRef();
    if (pclId != nullptr && pclId->eGetRecordIdType() == NA_RECORDID_ROWID && bRowPlaceKnown(pclId)) return 1;
    // Nothing proves that the values name one row (a view, a query, a record whose place the server did
    // not give): the rows they name are counted first, by a statement of its own.
    CNAStatement* pclCheck = _pclOwnStatement(pclError);
    if (pclCheck == nullptr) return 0;
    int64_t nRows = -1;
    const int b = pclCheck->bCountRowsOfLatestRead(&nRows, pclError);
    pclCheck->nRelease();
    if (!b) return 0;
    if (nRows <= 1) return 1;
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_UNSUPPORTED, kSource, 33, m_pclConnection,
                           pszGetLogicalName(), nullptr, 84, pszGetLogicalName());
    if (bKeyAlike) CNAStatement::s_AddKeyReadsAlike(pclError);
    return 0;
}

int CNADataAccess::_bUpdateRecordAfterInsert(CNAStatement* pclStatement, eNAQUERYTYPE eType,
                                             NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    if (static_cast<int32_t>(eType) == NAQT::UPDATE)
        return pclStatement->bUpdateRecordAfterUpdate(eType, static_cast<int>(eFlags), pclError);
    return pclStatement->bUpdateRecordAfterInsert(eType, static_cast<int>(eFlags), pclError);
}

eNA_ERRORTYPE CNADataAccess::eGetNAErrorType(CNAError* pclError) {
    if (pclError == nullptr) return kTypeNone;
    const eNA_ERRORTYPE eType = pclError->eGetErrorType();
    if (static_cast<int32_t>(eType) > 0) return eType;
    if (m_pclConnection == nullptr) return kTypeNone;
    return m_pclConnection->eGetNAErrorType(static_cast<unsigned>(pclError->dwGetDataBaseErrorCode()));
}

int CNADataAccess::_bProcessError(CNACommand* pclCommand, CNAStatement* pclStatement, eNAQUERYTYPE eType,
                                  NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    const int32_t nKind = static_cast<int32_t>(eGetNAErrorType(pclError));
    switch (nKind) {
        case 1:
        case 2:
        case 4:
        case 7:
            if (pclError != nullptr) pclError->SetErrorType(static_cast<eNA_ERRORTYPE>(nKind));
            return 0;
        case 3: {
            CNAColumn* pclIdAuto =
                m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnIDAutoNoRef() : nullptr;
            // The key the server names is the one taken: the identifier is recovered only when it is
            // the identifier's (or when the server's name is not known here).
            INAItemDescription* piTaken = _piGetTakenKeyItem(pclStatement);
            int b = 0;
            if (pclIdAuto != nullptr && (piTaken == nullptr || piTaken == pclIdAuto->piGetItemDesc())) {
                b = _bProcessErrorDuplicateIdAutoSequence(pclIdAuto, pclCommand, pclStatement, eType, eFlags,
                                                          piTaken != nullptr ? 1 : 0, pclError);
                // The add taken again may have been refused on another key: the last refusal names it.
                if (!b) {
                    if (piTaken != nullptr) piTaken->nExternalRelease();
                    piTaken = _piGetTakenKeyItem(pclStatement);
                }
            }
            if (b) {
                if (pclError != nullptr) pclError->Reset();
            } else if (piTaken != nullptr) {
                if (pclError != nullptr) {
                    pclError->SetErrorType(static_cast<eNA_ERRORTYPE>(3));
                    pclError->SetInfoNames(pszGetLogicalName(), piTaken->pszGetName());
                }
            } else if (!_bInitErrorDuplicateItemName(eType, pclError) && pclError != nullptr) {
                pclError->SetErrorType(static_cast<eNA_ERRORTYPE>(3));
            }
            if (piTaken != nullptr) piTaken->nExternalRelease();
            return b;
        }
        case 8:
            if (!_bInitErrorNeedItemValueItemName(eType, pclError) && pclError != nullptr)
                pclError->SetErrorType(static_cast<eNA_ERRORTYPE>(8));
            return 0;
        default:
            return 0;
    }
}

int CNADataAccess::_bInitErrorDuplicateItemName(eNAQUERYTYPE eType, CNAError* pclError) {
    // The counts that look for the key cannot run in a transaction the failure doomed.
    if (m_pclConnection != nullptr && m_pclConnection->eGetServerTransaction() == NA_SERVERTRANSACTION_FAILED)
        return 0;
    INAItemDescription* piItem = piGetDuplicateItem(static_cast<int32_t>(eType) == NAQT::INSERT, pclError);
    if (piItem == nullptr) return 0;
    if (pclError != nullptr) {
        pclError->SetErrorType(static_cast<eNA_ERRORTYPE>(3));
        pclError->SetInfoNames(pszGetLogicalName(), piItem->pszGetName());
    }
    piItem->nExternalRelease();
    return 1;
}

int CNADataAccess::_bInitErrorNeedItemValueItemName(eNAQUERYTYPE, CNAError* pclError) {
    INAItemDescription* piItem = piGetNullItemDesc(0, pclError);
    if (piItem == nullptr) return 0;
    if (pclError != nullptr) {
        pclError->SetErrorType(static_cast<eNA_ERRORTYPE>(8));
        pclError->SetInfoNames(pszGetLogicalName(), piItem->pszGetName());
    }
    piItem->nExternalRelease();
    return 1;
}

namespace {

// Whether a column of the record is the key of these items of the table, in their order.
bool __bKeyOf(CNAColumn* pclColumn, const std::vector<CTString>& tabItems) {
    if (!pclColumn->bIsComposedKey())
        return tabItems.size() == 1 &&
               CNADataSourceDescription::g_bSameName(pclColumn->pszGetName(), tabItems[0].pszGet(), 1);
    const CNARefArray<CNAColumn>* ptabParts = pclColumn->pclGetTabComponent();
    if (ptabParts == nullptr || static_cast<size_t>(ptabParts->nGetNbElement()) != tabItems.size())
        return false;
    for (size_t i = 0; i < tabItems.size(); ++i) {
        const CNAColumn* pclPart = (*ptabParts)[static_cast<int>(i)];
        if (pclPart == nullptr ||
            !CNADataSourceDescription::g_bSameName(pclPart->pszGetName(), tabItems[i].pszGet(), 1))
            return false;
    }
    return true;
}

}  // namespace

INAItemDescription* CNADataAccess::_piGetTakenKeyItem(CNAStatement* pclStatement) const {
    if (pclStatement == nullptr || m_pclImported == nullptr || m_pclCurrentRecord == nullptr) return nullptr;
    const CNAStatementSQL* pclSQL = pclStatement->pclGetStatementSQLNoRef();
    if (pclSQL == nullptr) return nullptr;
    const std::vector<CTString>* ptabItems =
        m_pclImported->ptabGetUniqueIndexItems(pclSQL->clGetErrorConstraint().pszGet());
    if (ptabItems == nullptr) return nullptr;
    for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn(); ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        if (pclColumn == nullptr || !__bKeyOf(pclColumn, *ptabItems)) continue;
        INAItemDescription* piItem = pclColumn->piGetItemDesc();
        if (piItem != nullptr) piItem->ExternalAddRef();
        return piItem;
    }
    return nullptr;
}

int CNADataAccess::__bDuplicateItem(INAItemDescription* piItem, CNAStatement* pclStatement,
                                    CNAError* pclError) {
    if (piItem == nullptr || pclStatement == nullptr || m_pclCurrentRecord == nullptr) return 0;
    CNAFilter* pclFilter = pclStatement->pclAllocFilter();
    if (pclFilter == nullptr) return 0;
    pclFilter->AddRef();
    // A local error object: a failed count must not overwrite the write's error.
    CNAError clLocal;
    CAny clValue;
    CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(piItem);
    int64_t nCount = 0;
    int b = pclColumn != nullptr && pclColumn->bGetCurrentValue(&clValue, 0, &clLocal);
    if (b)
        b = pclFilter->bSetFilter(m_pclCurrentRecord, piItem, &clValue, 1, &clValue, 1, nullptr, 8, &clLocal);
    if (b) {
        pclFilter->ActivateFilter(1);
        pclStatement->_SetFilter(pclFilter);
        b = pclStatement->bGetNbEnr(&nCount, 0, 0, &clLocal);
    }
    pclFilter->nRelease();
    (void)pclError;
    return b && nCount > 0 ? 1 : 0;
}

INAItemDescription* CNADataAccess::piGetDuplicateItem(int bForce, CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return nullptr;
    CNAStatement* pclStatement = _pclOwnStatement(pclError);
    if (pclStatement == nullptr) return nullptr;
    INAItemDescription* piFound = nullptr;
    for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn() && piFound == nullptr; ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        if (pclColumn == nullptr) continue;
        INAItemDescription* piItem = pclColumn->piGetItemDesc();
        const CNAItemDescription* pclImported = pclColumn->pclGetImportedItemDesc();
        const bool bUnique =
            (piItem != nullptr && piItem->bUnique()) || (pclImported != nullptr && pclImported->bUnique());
        if (!bUnique || !(bForce || pclColumn->bValueModified(pclError))) continue;
        if (__bDuplicateItem(piItem, pclStatement, pclError)) {
            piFound = piItem;
            piFound->ExternalAddRef();
        }
    }
    pclStatement->nRelease();
    return piFound;
}

int CNADataAccess::bIsDuplicateItem(int bForce, CNAColumn* pclColumn, CNAError* pclError) {
    if (pclColumn == nullptr) return 0;
    INAItemDescription* piItem = pclColumn->piGetItemDesc();
    const CNAItemDescription* pclImported = pclColumn->pclGetImportedItemDesc();
    const bool bUnique =
        (piItem != nullptr && piItem->bUnique()) || (pclImported != nullptr && pclImported->bUnique());
    if (!bUnique || !(bForce || pclColumn->bValueModified(pclError))) return 0;
    CNAStatement* pclStatement = _pclOwnStatement(pclError);
    if (pclStatement == nullptr) return 0;
    const int b = __bDuplicateItem(piItem, pclStatement, pclError);
    pclStatement->nRelease();
    return b;
}

INAItemDescription* CNADataAccess::piGetNullItemDesc(int, CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return nullptr;
    for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn(); ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        if (pclColumn == nullptr || pclColumn->bIsComposedKey()) break;
        // The server fills an identifier it generates itself: it is never the value that lacks.
        if (pclColumn->bIsIdAuto() && pclColumn->bIsAutoIncrementOnDataBase()) continue;
        if (!pclColumn->bIsNullableOnDataBase() && !pclColumn->bValueDefined(pclError)) {
            INAItemDescription* piItem = pclColumn->piGetItemDesc();
            if (piItem != nullptr) piItem->ExternalAddRef();
            return piItem;
        }
    }
    return nullptr;
}

INAItemDescription* CNADataAccess::pclGetIdAutoItem() const {
    if (m_piDescription == nullptr) return nullptr;
    for (int i = 0; i < m_piDescription->nGetNumItems(); ++i) {
        INAItemDescription* piItem = m_piDescription->piNAGetItem(static_cast<unsigned>(i));
        if (piItem == nullptr) continue;
        const eNA_ITEMTYPE eType = piItem->eNAGetItemType();
        if (eType == NA_IT_IDAUTO || eType == NA_IT_IDAUTO4) return piItem;
        piItem->nExternalRelease();
    }
    return nullptr;
}

namespace {

// Adds tried again after their identifier was found taken, each after the sequence was moved past
// the identifiers then seen: another session may take the next one meanwhile, never endlessly.
constexpr int knIdAutoAttempts = 10;
// Past an identifier refused, the identifiers a try skips grow eightfold from one try to the next
// (none at the first, 7 at the second, then 63, 511...), up to 2^16 - 1 at once.
constexpr int knIdAutoSkipBitsPerAttempt = 3;
constexpr int knIdAutoSkipBitsMax = 16;

}  // namespace

int CNADataAccess::_bProcessErrorDuplicateIdAutoSequence(CNAColumn* pclColumn, CNACommand* pclCommand,
                                                         CNAStatement* pclStatement, eNAQUERYTYPE eType,
                                                         NA_WRITEPARSEFLAGS eFlags, int bTaken,
                                                         CNAError* pclError) {
    if (NAWP_Has(eFlags, NAWP::NO_IDAUTO_RECOVERY) || pclColumn == nullptr ||
        !pclColumn->bIsAutoIncrementOnDataBase())
        return 0;
    for (int nAttempt = 1;; ++nAttempt) {
        if (m_pclConnection != nullptr &&
            m_pclConnection->eGetServerTransaction() == NA_SERVERTRANSACTION_FAILED) {
            // The statements that find the identifier's place cannot run in a transaction the
            // failure doomed: only the savepoint made with the add brings it back.
            CNAError clReturn;
            if (!m_bWriteSavepoint || pclStatement->bInsertArbiter() ||
                !m_pclConnection->bWriteSavepointDirect(&clReturn,
                                                        CNAConnectionDescription::NA_WRITESAVEPOINT_RETURN))
                return 0;
        }
        CAny clValue;
        int64_t v = 0;
        // Refused on the identifier's own key, the identifier is taken, whether or not this session
        // may see the row that holds it (row security); a refusal that named no key is proven by a
        // count of the identifier.
        if (!_bUpdateIdAutoAfterInsertFailure(pclColumn, pclError) ||
            (!bTaken && !bIsDuplicateItem(1, pclColumn, pclError)) ||
            !pclColumn->bGetCurrentValue(&clValue, 0, pclError) || clValue.bEstNull() ||
            clValue.nGetINT_64(&v) != 0)
            return 0;
        CNAIDAuto* pclIDAuto = pclGetIDAuto(pclError);
        if (pclIDAuto == nullptr) return 0;
        CAny clMax;
        int64_t M = 0;
        const int bMax = pclIDAuto->bGetMaxCurrentValue(this, pclColumn, pclError, &clMax);
        pclIDAuto->nRelease();
        if (!bMax) return 0;
        if (!clMax.bEstNull() && clMax.nGetINT_64(&M) != 0) return 0;
        // The last identifier to skip: the largest one seen, and at least the one refused. The rows
        // that hold the identifiers ahead may be out of sight, so each try after the first skips more
        // of them, until the server takes one.
        const int nSkipBits = knIdAutoSkipBitsPerAttempt * (nAttempt - 1);
        const int64_t nSkip =
            (int64_t{1} << (nSkipBits < knIdAutoSkipBitsMax ? nSkipBits : knIdAutoSkipBitsMax)) - 1;
        if (v > INT64_MAX - nSkip) return 0;
        int64_t nLast = v + nSkip;
        if (!clMax.bEstNull() && M > nLast) nLast = M;
        // No identifier lies past the largest one.
        if (nLast == INT64_MAX) return 0;
        // The sequence goes forward only: other sessions hold the identifiers it gave them, in
        // transactions not yet committed or committed after the maximum was read.
        if (!_bRestartSequenceIdAuto(pclColumn, nLast + 1, v, pclError)) {
            CAny clNext;
            naccess::SetInt64(&clNext, nLast + 1);
            if (!pclColumn->bSetValue(&clNext, 0, pclError)) return 0;
            return _bBuildAndExecuteQuery(pclStatement, eType, NAWP_Add(eFlags, NAWP::IDAUTO_SET_BY_DRIVER),
                                          pclError);
        }
        const int b =
            pclStatement->bExecuteDirectNewCommand(pclCommand, eFlags, CNAStatement::NA_ST_PREPARE, pclError);
        const bool bSkipped = b && pclStatement->bAddSkippedOnIdentifier();
        if (b && !bSkipped) {
            _bUpdateRecordAfterInsert(pclStatement, eType, eFlags, pclError);
            return 1;
        }
        // Taken again by another session between the move and the add: once more, past it. Any other
        // failure is the add's.
        if (nAttempt >= knIdAutoAttempts) return 0;
        if (bSkipped) {
            bTaken = 1;
            continue;
        }
        if (static_cast<int32_t>(eGetNAErrorType(pclError)) != 3) return 0;
        INAItemDescription* piTaken = _piGetTakenKeyItem(pclStatement);
        const bool bIdentifier = piTaken == nullptr || piTaken == pclColumn->piGetItemDesc();
        bTaken = piTaken != nullptr && bIdentifier ? 1 : 0;
        if (piTaken != nullptr) piTaken->nExternalRelease();
        if (!bIdentifier) return 0;
        if (pclError != nullptr) pclError->Reset();
    }
}

void CNADataAccess::_SetIdentifierTakenError(CNAColumn* pclColumn, CNAStatement* pclStatement,
                                             CNAError* pclError) {
    if (pclError == nullptr) return;
    // The add taken again with another identifier and refused on another unique key fails as a
    // duplicate of that key.
    INAItemDescription* piTaken = _piGetTakenKeyItem(pclStatement);
    CTString csItem(piTaken != nullptr ? piTaken->pszGetName() : pclColumn->pszGetName());
    if (piTaken != nullptr) piTaken->nExternalRelease();
    // A step of the recovery that failed said why; otherwise the identifiers drawn were all taken.
    if (pclError->eGetErrorLevel() == NA_ERRORLEVEL_NONE) {
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 29, m_pclConnection, pszGetLogicalName(),
                               csItem.pszGet(), 59, pszGetLogicalName(), csItem.pszGet());
        pclError->AddUserMessageNoFormat(L"Les identifiants donnés par la séquence étaient déjà pris.");
    }
    pclError->SetErrorType(static_cast<eNA_ERRORTYPE>(3));
    pclError->SetInfoNames(pszGetLogicalName(), csItem.pszGet());
}

CNAIDAuto* CNADataAccess::pclGetIDAuto(CNAError* pclError) {
    if (m_pclIDAuto == nullptr) {
        m_pclIDAuto = _pclAllocIDAuto();
        if (m_pclIDAuto == nullptr) {
            naccess::SetNoMemory(pclError);
            return nullptr;
        }
        m_pclIDAuto->AddRef();
    }
    m_pclIDAuto->AddRef();
    return m_pclIDAuto;
}

int CNADataAccess::bSetNewAutoId(CNAError* pclError) {
    CNAColumn* pclColumn =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnIDAutoNoRef() : nullptr;
    if (pclColumn == nullptr) return 1;
    CNAIDAuto* pclIDAuto = pclGetIDAuto(pclError);
    if (pclIDAuto == nullptr) return 0;
    CAny clValue;
    int b = pclIDAuto->bGetNextValue(this, pclColumn, pclError, &clValue);
    pclIDAuto->nRelease();
    if (b) b = pclColumn->bSetValue(&clValue, 0, pclError);
    return b;
}

int CNADataAccess::bSetIdentifierDrawn(CNAColumn* pclColumn, CNAError* pclError) {
    if (_bUpdateIdAutoAfterInsertFailure(pclColumn, pclError)) return 1;
    if (pclError != nullptr && pclError->eGetErrorLevel() == NA_ERRORLEVEL_NONE)
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 30, m_pclConnection, pszGetLogicalName(),
                               pclColumn->pszGetName(), 59, pszGetLogicalName(), pclColumn->pszGetName());
    return 0;
}

int CNADataAccess::_bUpdateSequenceIdAutoAfterInsert(CNAError* pclError) {
    CNAColumn* pclColumn =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnIDAutoNoRef() : nullptr;
    if (pclColumn == nullptr) return 1;
    CAny clValue;
    int64_t v = 0;
    if (!pclColumn->bGetCurrentValue(&clValue, 0, nullptr) || clValue.bEstNull() ||
        clValue.nGetINT_64(&v) != 0 || v == INT64_MAX)
        return 1;
    return _bRestartSequenceIdAuto(pclColumn, v + 1, 0, pclError);
}

int CNADataAccess::_bRestartSequenceIdAuto(CNAColumn* pclColumn, int64_t nValue, int64_t nTaken,
                                           CNAError* pclError) {
    CTString csQuery;
    if (!_bGetQueryRestartSequenceIdAuto(&csQuery, pclColumn, nValue, nTaken, pclError)) return 0;
    // Nothing to move: nothing is sent.
    if (csQuery.nTaille() == 0) return 1;
    return m_pclConnection != nullptr && m_pclConnection->bExecuteQueryNoResult(pclError, csQuery.pszGet());
}

int CNADataAccess::bSetNextOperation(eNA_OPERATION eOperation, CNAError* pclError) {
    m_eNextOperation = eOperation;
    if (m_pclTableCache == nullptr) return 1;
    const int32_t nOperation = static_cast<int32_t>(eOperation);
    if (nOperation == 2) return m_pclTableCache->pclGetFullCache(pclError) != nullptr ? 1 : 0;
    if (nOperation != 1 && nOperation != 3) return 1;
    // An add or a modify goes into the whole cache: it must be complete first.
    if (m_pclTableCache->pclGetFullCache(pclError) != nullptr && m_pclTableCache->bCacheCompleted()) return 1;
    if (pclError == nullptr) return 0;
    if (pclError->eGetErrorLevel() == NA_ERRORLEVEL_NONE)
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 21, m_pclConnection, pszGetLogicalName(),
                               nullptr, 55, pszGetLogicalName());
    else
        pclError->AddUserMessageFirst(25667, pszGetLogicalName());
    return 0;
}

void CNADataAccess::_NotifyOperation(eNAQUERYTYPE eType, CNAStatement* pclStatement,
                                     NA_WRITEPARSEFLAGS eFlags, CNARecordValue* pclOld, CNAError* pclError) {
    const int32_t nType = static_cast<int32_t>(eType);
    // The row of the written record in the table cache's whole cache, -1 when it has none.
    int nRow = -1;
    CNARecordCache* pclFull = m_pclTableCache != nullptr && m_pclTableCache->bCacheCompleted()
                                  ? m_pclTableCache->pclGetFullCacheNoRef()
                                  : nullptr;
    if (nType == NAQT::INSERT && m_pclTableCache != nullptr && m_pclCurrentRecord != nullptr) {
        CNARecordCache* pclCache = m_pclTableCache->pclGetFullCache(pclError);
        if (pclCache != nullptr)
            nRow = pclCache->nAjoute(m_pclCurrentRecord->pclGetCurrentValueNoRef(), pclError);
    } else if (nType == NAQT::DELETE_ONE && m_pclCurrentRecord != nullptr &&
               m_pclCurrentRecord->pclGetOriginalValueNoRef() != nullptr) {
        m_pclRecordSaves->nSetRecordState(
            m_pclCurrentRecord->pclGetOriginalValueNoRef()->pclGetRecordIdNoRef(), NA_RECORDSTATE_DELETED);
        if (pclFull != nullptr) nRow = nSetRecordDeletedInCache(pclFull);
    } else if (nType == NAQT::UPDATE) {
        nUpdateRecordInCache(eFlags, m_pclRecordSaves, pclError);
        _vUpdateRecordInCacheLock(eFlags, pclError);
        if (pclFull != nullptr) nRow = nUpdateRecordInCache(eFlags, pclFull, pclError);
    }
    // Each statement held for the calls, one of which may take others out of the table; the few
    // statements of most data accesses are held without an allocation.
    unsigned nPosition = 0;
    CNAStatement* pclEach = nullptr;
    constexpr size_t knFew = 8;
    CNAStatement* apclFew[knFew];
    size_t nFew = 0;
    std::vector<CNAStatement*> tabMore;
    // The walk ends at the last statement held rather than at the end of the table's pool: the
    // slots after it are all free, and every write pays for the walk.
    const uint32_t nHeld = m_ptabStatements->dwGetNumElement();
    uint32_t nTaken = 0;
    while (nTaken < nHeld && m_ptabStatements->bParseTable(&nPosition, 0, &pclEach, nullptr)) {
        ++nTaken;
        pclEach->AddRef();
        if (nFew < knFew)
            apclFew[nFew++] = pclEach;
        else
            tabMore.push_back(pclEach);
    }
    // Cut short, the walk is ended as the table's own end would have ended it.
    if (nTaken != 0 && nTaken == nHeld) m_ptabStatements->StopParsing();
    const auto Notify = [&](CNAStatement* pcl) {
        pcl->OnNotifyOperation(eType, nRow, pclStatement, eFlags, pclOld, pclError);
        pcl->nRelease();
    };
    for (size_t i = 0; i < nFew; ++i) Notify(apclFew[i]);
    for (CNAStatement* pcl : tabMore) Notify(pcl);
}

void CNADataAccess::NotifyOperation(eNAQUERYTYPE eType, CNAStatement* pclStatement, NA_WRITEPARSEFLAGS eFlags,
                                    CNAError* pclError) {
    _NotifyOperation(eType, pclStatement, eFlags, nullptr, pclError);
}

int CNADataAccess::nUpdateRecordInCache(NA_WRITEPARSEFLAGS eFlags, CNARecordCache* pclCache,
                                        CNAError* pclError) {
    if (pclCache == nullptr || m_pclCurrentRecord == nullptr) return -1;
    return pclCache->nOnNotifyOperation(eQT(NAQT::UPDATE), m_pclCurrentRecord->pclGetCurrentValueNoRef(),
                                        m_pclCurrentRecord->pclGetOriginalValueNoRef(),
                                        static_cast<unsigned>(eFlags), 0, pclError);
}

int CNADataAccess::nSetRecordDeletedInCache(CNARecordCache* pclCache) {
    if (pclCache == nullptr || m_pclCurrentRecord == nullptr ||
        m_pclCurrentRecord->pclGetOriginalValueNoRef() == nullptr)
        return -1;
    return pclCache->nSetRecordState(m_pclCurrentRecord->pclGetOriginalValueNoRef()->pclGetRecordIdNoRef(),
                                     NA_RECORDSTATE_DELETED);
}
