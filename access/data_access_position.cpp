// The data access's saved positions and their comparison, positions by fraction, filters and the
// best browse item, and record counts.
#include "access/data_access.h"

#include <cwchar>
#include <new>

#include "access/data_access_internal.h"
#include "access/neighbour_calls.h"
#include "access/position.h"
#include "access/record.h"
#include "access/record_cache.h"
#include "access/table_cache.h"
#include "driver/connection_description.h"
#include "interfaces/INAItemDescription.h"
#include "interfaces/sql_parser.h"
#include "interfaces/vm_values.h"
#include "sql/na_recherche.h"
#include "toolkit/cstring.h"

using namespace da;

// Public entry for saving a position. The id it hands out stays valid until _FreePosition drops
// it, which happens through QLiberePosition, a return made without bKeep, or
// _bDeleteAllSavedPosition.
int CNADataAccess::bQSauvePosition(int* pnId, const wchar_t* pszItem, eNAPOSITION eMode, CNAError* pclError) {
    return _bGetPosition(pnId, pszItem, eMode, pclError);
}

// Builds a position, has the item's statement fill it in, then files it under a new id in two
// places: the data access's table and the statement's own list. *pnId is written only when both
// filings succeed, and each failure path leaves no entry in the table.
int CNADataAccess::_bGetPosition(int* pnId, const wchar_t* pszItem, eNAPOSITION eMode, CNAError* pclError) {
    CNAPosition* pclPosition = pclAllocPosition();
    if (pclPosition == nullptr) {
        naccess::SetNoMemory(pclError);
        return 0;
    }
    // This reference belongs to the method itself, so both the early error return and the common
    // exit must release it.
    pclPosition->AddRef();
    pclPosition->SetItem(pszItem);
    CNAStatement* pclStatement = _pclFindStatement(pszItem);
    // An item not browsed yet has no statement, so one is set up now. An error is raised only if
    // that fails too.
    if (pclStatement == nullptr) pclStatement = _pclInitStatement(pszItem);
    if (pclStatement == nullptr) {
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 3, m_pclConnection, pszGetLogicalName(), pszItem,
                               7, pszGetLogicalName());
        pclPosition->nRelease();
        return 0;
    }
    // Both calls above hand over a reference. The holder gives it back at the end of the method,
    // after the last use of pclStatement below.
    CStatementRef clStatement(pclStatement);
    int b = pclStatement->bGetPosition(pclPosition, eMode, pclError);
    // When a record save is current (-1 means none), the position carries its id too.
    // _bRestorePositionStatement reads it back to bring that record's content into the current
    // record again.
    if (b && m_nAddedRecordSave != -1)
        pclPosition->SetRecordSaveID_VerrueQAjouteQLit(this, m_nAddedRecordSave);
    if (b) {
        // The id is taken only once the statement has filled the position, so a failed
        // bGetPosition uses up no number.
        const int32_t nId = _nTakePositionID();
        b = m_ptabPositions->bAjoute(nId, pclPosition) ? 1 : 0;
        // Filed with both or with neither: a position its statement does not know would not follow
        // the statement's rows, and one the data access does not know could not be returned to.
        if (b && !pclStatement->bAddSavedPosition(nId, pclPosition)) {
            m_ptabPositions->bSupprime(nId);
            b = 0;
        }
        if (b) {
            if (pnId != nullptr) *pnId = nId;
        } else {
            // Only memory can be missing to file a position.
            naccess::SetNoMemory(pclError);
            _GiveBackPositionID(nId);
        }
    }
    pclPosition->nRelease();
    return b;
}

namespace {

// Ids run from 1 to INT32_MAX and then start again at 1: 7 gives 8, INT32_MAX gives 1, and 0 or a
// negative value gives 1. The limit is tested before adding, because signed overflow is undefined.
int32_t __nNextPositionID(int32_t nId) {
    return nId < 1 || nId == INT32_MAX ? 1 : nId + 1;
}

}  // namespace

// Reserves an id without a lock. The exchange moves the counter on only if nobody changed it
// meanwhile, so two callers cannot get the same number from one counter value. With the counter at
// 5, the caller gets 5 and leaves 6.
int32_t CNADataAccess::_nTakePositionID() {
    int32_t nCounter = ms_nPositionID.load(std::memory_order_relaxed);
    for (;;) {
        const int32_t nId = nCounter < 1 ? 1 : nCounter;
        // A failed exchange reloads nCounter with the present value, so the retry works from fresh
        // data. The weak form may also fail for no reason, which the loop absorbs.
        if (!ms_nPositionID.compare_exchange_weak(nCounter, __nNextPositionID(nId),
                                                  std::memory_order_relaxed))
            continue;
        // Once the counter has started again, an id this data access still holds is passed over.
        if (!m_ptabPositions->bGetElement(nId, nullptr, nullptr)) return nId;
        // This is just the next guess. If another caller has moved the counter, the exchange above
        // fails and corrects it.
        nCounter = __nNextPositionID(nId);
    }
}

// Undoes _nTakePositionID when nothing was taken since. If id 7 could not be filed and the counter
// still reads 8, it goes back to 7. If it already reads 9, the exchange fails and 7 is simply
// skipped, since stepping back would hand out 8 twice.
void CNADataAccess::_GiveBackPositionID(int32_t nId) {
    int32_t nNext = __nNextPositionID(nId);
    ms_nPositionID.compare_exchange_strong(nNext, nId, std::memory_order_relaxed);
}

int CNADataAccess::bQRetourPosition(int nId, wchar_t* pszItem, int bKeep, eNAPOSITION eMode,
                                    CNAError* pclError) {
    return _bSetPosition(pszItem, nId, bKeep, eMode, pclError);
}

// Looks the position up, restores it through its statement and, unless bKeep is set, forgets it.
// The position is dropped even when the restore fails, so without bKeep the id can be used for one
// attempt.
int CNADataAccess::_bSetPosition(wchar_t* pszItem, int nId, int bKeep, eNAPOSITION eMode,
                                 CNAError* pclError) {
    CNAPosition* pclPosition = _pclFindPosition(nId);
    if (pclPosition == nullptr) {
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 2, m_pclConnection, pszGetLogicalName(), nullptr,
                               11);
        return 0;
    }
    // The item name goes out before the restore, so the caller has it even if the restore fails.
    // The buffer must have room for 256 characters.
    if (pszItem != nullptr) STR_nCopy(pszItem, 256, pclPosition->pszGetItem(), -1);
    const int b = _bRestorePositionStatement(pclPosition, eMode, pclError);
    pclPosition->nRelease();
    if (!bKeep) _FreePosition(nId);
    return b;
}

// Makes the position's statement current, moves it there, then brings the record-save state in
// line with the position. A position without a statement fails with no error added here. The
// current statement is changed before the move and stays changed if the move fails.
int CNADataAccess::_bRestorePositionStatement(CNAPosition* pclPosition, eNAPOSITION eMode,
                                              CNAError* pclError) {
    CNAStatement* pclStatement = pclPosition->pclGetStatementNoRef();
    if (pclStatement == nullptr) return 0;
    m_pclCurrentStatement = pclStatement;
    if (!pclStatement->bSetPosition(pclPosition, eMode, pclError)) return 0;
    CNARecordValue* pclCurrent =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetCurrentValueNoRef() : nullptr;
    if (pclCurrent != nullptr) pclCurrent->SetState(NA_RECORDSTATE_NORMAL);
    // m_nAddedRecordSave counts as a reference in the table of saves: the old id is released and
    // the new one gets a reference below, so each change of the field must keep the two in step.
    if (m_nAddedRecordSave != -1) m_pclRecordSaves->nReleaseRecordSave(m_nAddedRecordSave);
    m_nAddedRecordSave = pclPosition->nGetAddReadRecordSaveId();
    // The position was not on an added record, so the statement's own move is enough and the field
    // is left at -1.
    if (m_nAddedRecordSave == -1) return 1;
    m_pclRecordSaves->AddRefRecordSave(m_nAddedRecordSave);
    // For an added record the content comes from its save: first into the original record, then
    // from there into the current one, so the two calls cannot be swapped.
    if (!bRestoreOriginalRecordSave(m_nAddedRecordSave, pclError)) return 0;
    return bCopyOriginalRecordToCurrentRecord(pclError);
}

// The result carries a reference that the caller must release, as the callers here do on each
// path. An unknown id gives null.
CNAPosition* CNADataAccess::_pclFindPosition(int nId) {
    return m_ptabPositions->pRecherche(nId);
}

// Takes the position out of the table first, then out of its statement's list, and releases it
// last because the statement is reached through it. An unknown id does nothing, so freeing twice
// has no effect.
void CNADataAccess::_FreePosition(int nId) {
    CNAPosition* pclPosition = nullptr;
    if (!m_ptabPositions->bDeleteElement(nId, &pclPosition, nullptr) || pclPosition == nullptr) return;
    CNAStatement* pclStatement = pclPosition->pclGetStatementNoRef();
    if (pclStatement != nullptr) pclStatement->bRemoveSavedPosition(nId);
    pclPosition->nRelease();
}

void CNADataAccess::QLiberePosition(int nId) {
    _FreePosition(nId);
}

// The ids are gathered first and freed afterwards, because _FreePosition deletes from the very
// table being walked and would upset the walk.
int CNADataAccess::_bDeleteAllSavedPosition() {
    CTTableau<int32_t> tabIds(16, 30);
    unsigned nPosition = 0;
    int nId = 0;
    while (m_ptabPositions->bParseTable(&nPosition, 0, nullptr, &nId)) tabIds.Ajoute(&nId);
    for (int i = 0; i < tabIds.nGetNbElement(); ++i) _FreePosition(tabIds[i]);
    return 1;
}

int CNADataAccess::nGetPositionCount() const {
    return static_cast<int>(m_ptabPositions->dwGetNumElement());
}

// The return value says whether the comparison could be made; the answer itself goes to pbEqual,
// which may be null. Each unknown id raises its own error number, 19 for the first and 20 for the
// second.
int CNADataAccess::bCompareTablePosition(int nId1, int nId2, int* pbEqual, CNAError* pclError) {
    // An id equals itself without a lookup, so this case succeeds even for an id that is not in
    // the table.
    if (nId1 == nId2) {
        if (pbEqual != nullptr) *pbEqual = 1;
        return 1;
    }
    CNAPosition* pclA = _pclFindPosition(nId1);
    if (pclA == nullptr) {
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 19, m_pclConnection, pszGetLogicalName(),
                               nullptr, 11);
        return 0;
    }
    CNAPosition* pclB = _pclFindPosition(nId2);
    if (pclB == nullptr) {
        // The first position is already referenced here and must be given back before leaving.
        pclA->nRelease();
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 20, m_pclConnection, pszGetLogicalName(),
                               nullptr, 11);
        return 0;
    }
    int bEqual = 0;
    const int b = _bCompareTablePosition(pclA, pclB, &bEqual, pclError);
    if (pbEqual != nullptr) *pbEqual = bEqual;
    pclA->nRelease();
    pclB->nRelease();
    return b;
}

// Tries the strongest evidence first. Within one statement, row ids decide if both are known (-1
// means unknown), then record saves, then _bCheckReccordId. Across statements, only the record
// saves are compared. It returns 1 in each case, and an undecided comparison reads as "not equal".
int CNADataAccess::_bCompareTablePosition(CNAPosition* pclA, CNAPosition* pclB, int* pbEqual,
                                          CNAError* pclError) {
    *pbEqual = 0;
    if (pclA->pclGetStatementNoRef() != nullptr &&
        pclA->pclGetStatementNoRef() == pclB->pclGetStatementNoRef()) {
        if (pclA->nGetRowId() != -1 && pclB->nGetRowId() != -1) {
            *pbEqual = pclA->nGetRowId() == pclB->nGetRowId() ? 1 : 0;
            return 1;
        }
        // A result of 0 from _bCheckRecordSaveID means "cannot tell", not "different", so only
        // then is the next test tried.
        if (!_bCheckRecordSaveID(pclA, pclB, pbEqual, pclError)) _bCheckReccordId(pclA, pclB, pbEqual);
        return 1;
    }
    _bCheckRecordSaveID(pclA, pclB, pbEqual, pclError);
    return 1;
}

int CNADataAccess::_bCheckRowId(CNAPosition* pclA, CNAPosition* pclB, int* pbEqual) {
    if (pclA->nGetRowId() == -1 || pclB->nGetRowId() == -1) return 0;
    *pbEqual = pclA->nGetRowId() == pclB->nGetRowId() ? 1 : 0;
    return 1;
}

// Copies the save into a temporary record value and reads the item from that, so the current
// record is not disturbed. Returns 0 if the memory, the copy or the read fails.
int CNADataAccess::_bGetItemValueInRecordSave(CAny* pclValue, int nSave, INAItemDescription* piItem,
                                              CNAError* pclError) {
    auto* pclRecordValue = new (std::nothrow) CNARecordValue();
    if (pclRecordValue == nullptr) return 0;
    pclRecordValue->AddRef();
    const int b =
        bCopySaveToRecord(nSave, pclRecordValue, pclError) && pclRecordValue->bGetItemValue(pclValue, piItem);
    pclRecordValue->nRelease();
    return b;
}

// Returns 1 when it could decide, with the answer in *pbEqual, and 0 when it could not. Equal save
// ids settle it at once; otherwise the values of a unique item in both saves are compared. Saves 4
// and 9 both holding 12 in that item are the same record.
int CNADataAccess::_bCheckRecordSaveID(CNAPosition* pclA, CNAPosition* pclB, int* pbEqual,
                                       CNAError* pclError) {
    // The save of an added record takes precedence over the ordinary one. If both are -1, the
    // position has no save and nothing can be decided.
    const int nA =
        pclA->nGetAddReadRecordSaveId() != -1 ? pclA->nGetAddReadRecordSaveId() : pclA->nGetRecordSaveId();
    const int nB =
        pclB->nGetAddReadRecordSaveId() != -1 ? pclB->nGetAddReadRecordSaveId() : pclB->nGetRecordSaveId();
    if (nA == -1 || nB == -1) return 0;
    if (nA == nB) {
        *pbEqual = 1;
        return 1;
    }
    INAItemDescription* piBest = piGetBestParseItemDesc();
    if (piBest == nullptr) return 0;
    int bAnswer = 0;
    // Equal values prove the same record only if the item is unique. Without that the method stays
    // undecided.
    if (piBest->bUnique()) {
        CAny clA;
        CAny clB;
        if (_bGetItemValueInRecordSave(&clA, nA, piBest, pclError) &&
            _bGetItemValueInRecordSave(&clB, nB, piBest, pclError)) {
            // Two nulls do not identify a record, so this stays undecided, whereas one null
            // against one value below is a definite difference.
            if (clA.bEstNull() && clB.bEstNull()) {
                bAnswer = 0;
            } else if (clA.bEstNull() || clB.bEstNull()) {
                *pbEqual = 0;
                bAnswer = 1;
            } else {
                int bEqual = 0;
                if (naccess::bValuesEqual(&clA, &clB, &bEqual)) {
                    *pbEqual = bEqual;
                    bAnswer = 1;
                }
            }
        }
    }
    piBest->nExternalRelease();
    return bAnswer;
}

// With no statement for the item there is nothing to move, and this counts as success. After a
// successful move the current record is read again to match the new place.
int CNADataAccess::bQPositionne(const wchar_t* pszItem, unsigned nValue, eNA_PRECISION ePrecision,
                                NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    CNAStatement* pclStatement = _pclFindStatement(pszItem);
    if (pclStatement == nullptr) return 1;
    CStatementRef clStatement(pclStatement);
    if (!pclStatement->bQPositionne(nValue, ePrecision, eFlags, pclError)) return 0;
    return bSetCurrentRecordRead(0, pclError);
}

// Needs a browse that has started on the item. Otherwise *pnValue is set to -1 and an error is
// raised. The statement's reference is released by hand on both paths.
int CNADataAccess::bQPositionCourante(int* pnValue, const wchar_t* pszItem, eNA_PRECISION ePrecision,
                                      CNAError* pclError) {
    CNAStatement* pclStatement = _pclFindStatement(pszItem);
    if (pclStatement != nullptr && pclStatement->bParseStarted()) {
        const int b = pclStatement->bQPositionCourante(pnValue, ePrecision, pclError);
        pclStatement->nRelease();
        return b;
    }
    if (pclStatement != nullptr) pclStatement->nRelease();
    if (pnValue != nullptr) *pnValue = -1;
    CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 1, m_pclConnection, pszGetLogicalName(), pszItem, 7,
                           pszGetLogicalName());
    return 0;
}

// ---- Filters
// ----------------------------------------------------------------------------------------------------

void CNADataAccess::SetLatestFilter(CNAFilter* pclFilter) {
    // The new filter is referenced before the old one is released: if both are the same object,
    // the reverse order could destroy it while it is being set. Passing null just clears the
    // field.
    if (pclFilter != nullptr) pclFilter->AddRef();
    if (m_pclLatestFilter != nullptr) m_pclLatestFilter->nRelease();
    m_pclLatestFilter = pclFilter;
}

void CNADataAccess::_DesactivateAllFilter() {
    unsigned nPosition = 0;
    CNAStatement* pclStatement = nullptr;
    while (m_ptabStatements->bParseTable(&nPosition, 0, &pclStatement, nullptr))
        pclStatement->DesactivateFilter();
}

int CNADataAccess::_bFilterAllowed(const wchar_t* pszItem, CNAError* pclError) {
    // A query run as written takes no condition of the driver's: the filter is refused here, at the
    // verb that asks for it, rather than by the next read.
    if (!bRequeteSansCorrection()) return 1;
    CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 34, m_pclConnection, pszGetLogicalName(), pszItem,
                           35);
    return 0;
}

// Sets the filter on a statement obtained for the item, then makes it the active and latest one.
// The bounds and piQuery are passed straight to the statement, so either form of condition can be
// used.
int CNADataAccess::bQFiltre(const wchar_t* pszItem, const CAny* pclLow, int nLow, const CAny* pclHigh,
                            int nHigh, ISQLParserInformation* piQuery, CNAError* pclError) {
    if (!_bFilterAllowed(pszItem, pclError)) return 0;
    CNAStatement* pclStatement = _pclGetNewItemStatement(pszItem, eDir(NADIR::FIRST), NA_WPF_NONE);
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    const int b = pclStatement->bSetFilter(pszItem, pclLow, nLow, pclHigh, nHigh, piQuery, pclError);
    if (b) {
        // The other filters are turned off only after the new one was accepted, and before it is
        // activated. Done after, this would turn off the new filter as well.
        _DesactivateAllFilter();
        SetLatestFilter(pclStatement->pclActivateFilter());
    }
    return b;
}

// Here pszItem is an output: bFindBestItem writes the chosen name into it, and that name then
// selects the statement to filter. The buffer needs room for 256 characters.
int CNADataAccess::bQFiltre(ISQLParserInformation* piQuery, wchar_t* pszItem, CNAError* pclError) {
    if (!_bFilterAllowed(pszItem, pclError)) return 0;
    if (!bFindBestItem(piQuery, pszItem, pclError)) return 0;
    return bQFiltre(pszItem, nullptr, 0, nullptr, 0, piQuery, pclError);
}

int CNADataAccess::bFindBestItem(ISQLParserInformation* piQuery, wchar_t* pszItem, CNAError* pclError) {
    // The condition's items in its order: a unique item wins at once, else the first item that
    // allows duplicates, else the first item met (a memo is never a browse item), else the
    // description's best browse item.
    CTString csFallback;
    CTString csDuplicates;
    CTString csChosen;
    // Without a query, or without filter items in it, the loop does not run and the description's
    // best item is used.
    CTabValParser* pclItems = piQuery != nullptr ? piQuery->pclGetTabRubriquesFiltre() : nullptr;
    const int32_t nItems = pclItems != nullptr ? pclItems->nGetNbValeur() : 0;
    for (int32_t i = 0; i < nItems && csChosen.nTaille() == 0; ++i) {
        uint16_t wType = 0;
        unsigned char abyZone[VG_TAILLE_ZONE] = {};
        // Only string values can be names, so entries of another type are skipped without an
        // error, as are empty names and names unknown to the description.
        if (!pclItems->bGetValeur(i, &wType, abyZone) || (wType & VG_MASQUE_TYPE) != VG_PSTRW) continue;
        CAny clValue;
        clValue.SetType(wType & VG_MASQUE_TYPE);
        clValue.SetDepuisZoneVM(wType & VG_MASQUE_TYPE, abyZone);
        const wchar_t* pszName = nullptr;
        if (clValue.bEstNull() || clValue->nGetPCWSTR(&pszName) != VG_OK || bEmpty(pszName)) continue;
        // "file.item" names the item after the first point.
        if (const wchar_t* pszPoint = wcschr(pszName, L'.')) pszName = pszPoint + 1;
        INAItemDescription* piItem = piGetItemDescription(pszName);
        if (piItem == nullptr) continue;
        if (csFallback.nTaille() == 0) {
            if (!piItem->bMemo()) csFallback.Set(piItem->pszGetName());
        } else if (piItem->bUnique()) {
            csChosen.Set(piItem->pszGetName());
        } else if (piItem->bDuplicates() && csDuplicates.nTaille() == 0) {
            csDuplicates.Set(piItem->pszGetName());
        }
        piItem->nExternalRelease();
    }
    const wchar_t* pszChosen = csChosen.nTaille() > 0       ? csChosen.pszGet()
                               : csDuplicates.nTaille() > 0 ? csDuplicates.pszGet()
                               : csFallback.nTaille() > 0   ? csFallback.pszGet()
                                                            : pszGetBestParseItemName();
    if (bEmpty(pszChosen)) {
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 9, m_pclConnection, pszGetLogicalName(), nullptr,
                               17);
        return 0;
    }
    // Copied only once a name was found, so a failed call leaves the caller's buffer as it was.
    if (pszItem != nullptr) STR_nCopy(pszItem, 256, pszChosen, -1);
    return 1;
}

// Turns the latest filter back on, whichever item it was set for, then tells the item's browse to
// find its place again under the filter.
int CNADataAccess::bQActiveFiltre(const wchar_t* pszItem, CNAError* pclError) {
    if (m_pclLatestFilter != nullptr) m_pclLatestFilter->ActivateFilter(1);
    CNAStatement* pclStatement = _pclFindStatement(pszItem);
    if (pclStatement == nullptr) return 1;
    CStatementRef clStatement(pclStatement);
    // A browse that has not started has no place to find again, and an update already waiting is
    // left alone rather than replaced by a relocation.
    if (pclStatement->bParseStarted() && pclStatement->eParseNeedUpdate() == CNAStatement::PNU_NONE)
        return pclStatement->bSetParseNeedUpdate(CNAStatement::PNU_RELOCATE, pclError);
    return 1;
}

// m_pclLatestFilter is kept, which is what lets bQActiveFiltre turn that filter back on later.
int CNADataAccess::bQDesactiveFiltre(const wchar_t* pszItem) {
    CNAStatement* pclStatement = _pclFindStatement(pszItem);
    if (pclStatement == nullptr) return 1;
    pclStatement->DesactivateFilter();
    pclStatement->nRelease();
    return 1;
}

// ---- Counts
// -----------------------------------------------------------------------------------------------------

int CNADataAccess::bQNbEnr(int64_t* pnCount, CNAError* pclError, unsigned nMode, NA_WRITEPARSEFLAGS eFlags) {
    return bGetNbEnr(pnCount, pclError, nMode, eFlags, m_pclCurrentStatement, eDir(-1));
}

// Tries to answer without a counting query, first from the table cache, then from the running
// browse. A return of 0 means no answer was found here, and bGetNbEnr goes on to the full count.
int CNADataAccess::_bGetNbEnrOptimized(int64_t* pnCount, unsigned, NA_WRITEPARSEFLAGS eFlags,
                                       CNAStatement* pclStatement, eNA_PARSEDIRECTION eDirection,
                                       CNAError* pclError) {
    // A query run as written can be answered here only if its full cache can be had.
    if (bRequeteSansCorrection() &&
        (m_pclTableCache == nullptr || m_pclTableCache->pclGetFullCache(pclError) == nullptr))
        return 0;
    // A count that starts from a record depends on a search, which bGetNbEnr sets up itself.
    if (static_cast<int32_t>(eDirection) != -1) return 0;
    if (m_pclTableCache != nullptr &&
        (m_pclTableCache->bCacheCompleted() ||
         (m_bSourceIsQuery && m_pclConnection != nullptr && !m_pclConnection->bSupportSubQuery()))) {
        // The whole result is on the client: its active rows are the count.
        CNAFilterSave* pclAtStart = pclStatement != nullptr ? pclStatement->pclGetFilterAtStart() : nullptr;
        // The cached rows count only if the browse still has the filter it started with, if that
        // was recorded, and if there is either no filter or the browse was started with
        // KEEP_FILTER. Otherwise the number would not match what is being browsed.
        if (pclStatement != nullptr &&
            (pclAtStart == nullptr || pclAtStart->bFilterEquals(pclStatement->pclGetFilter())) &&
            (!pclStatement->bExistFilter() || NAWP_Has(pclStatement->eGetParseFlags(), NAWP::KEEP_FILTER))) {
            *pnCount = m_pclTableCache->llGetRecordNbrActive(pclError);
            return 1;
        }
    }
    if (pclStatement == nullptr) return 0;
    int64_t nCount = 0;
    // Only a result of exactly 1 is taken as an answer. The local nCount keeps *pnCount untouched
    // in the other cases.
    if (pclStatement->bGetNbEnrCurrentParse(&nCount, static_cast<unsigned>(eFlags),
                                            !NAWP_Has(eFlags, NAWP::KEEP_FILTER)) == 1) {
        *pnCount = nCount;
        return 1;
    }
    return 0;
}

// Tries the shortcut, then counts on the write statement so that the browse itself is not moved.
// With direction -1 it counts directly; with another direction it first searches for the
// statement's record and counts from there.
int CNADataAccess::bGetNbEnr(int64_t* pnCount, CNAError* pclError, unsigned nMode, NA_WRITEPARSEFLAGS eFlags,
                             CNAStatement* pclStatement, eNA_PARSEDIRECTION eDirection) {
    if (pnCount == nullptr) return 0;
    // Without bit 0x10 in nMode the answer is 0 and a success, with nothing queried: 0x0F stops
    // here, 0x30 goes on.
    if ((nMode & 0x10) == 0) {
        *pnCount = 0;
        return 1;
    }
    // The shortcut may run reads that change this flag, so its value is put back whether or not
    // the shortcut gave an answer.
    const int bPending = m_bQueryBrowsePending;
    const int bOptimized = _bGetNbEnrOptimized(pnCount, nMode, eFlags, pclStatement, eDirection, pclError);
    m_bQueryBrowsePending = bPending;
    if (bOptimized) return 1;

    CNAStatement* pclWrite = _pclGetWriteStatement();
    if (pclWrite == nullptr) return 0;
    CStatementRef clWrite(pclWrite);
    // The write statement may still carry a search or filter from earlier use, and either would
    // narrow the count.
    pclWrite->DesactivateRechercheUserAndInternal();
    pclWrite->DesactivateFilter();
    const int32_t nDirection = static_cast<int32_t>(eDirection);
    INAItemDescription* piItem = nullptr;
    CNARecordValue* pclSavedBuffer = nullptr;
    if (pclStatement != nullptr) {
        if (NAWP_Has(eFlags, NAWP::KEEP_FILTER) && pclStatement->pclGetFilter() != nullptr) {
            // The write statement gets its own copy, so what is later done to its filter does not
            // reach the browse's filter.
            CNAFilter* pclClone = pclStatement->pclGetFilter()->pclCloneFilter();
            if (pclClone != nullptr) {
                pclClone->AddRef();
                pclWrite->_SetFilter(pclClone);
                pclClone->nRelease();
            }
        }
        // Both returns for direction -1 come before piItem and the saved buffer are obtained, so
        // they have nothing to release.
        if (nDirection == -1)
            return pclWrite->bGetNbEnr(pnCount, nMode, !NAWP_Has(eFlags, NAWP::KEEP_FILTER), pclError);
        piItem = piGetItemDescription(pclStatement->pszGetParseItemName());
        CNARecordValue* pclStmtOriginal = pclStatement->pclGetStmtOriginalRecord(nullptr);
        if (pclStmtOriginal != nullptr && pclStmtOriginal->pclGetNAKQRecord() != nullptr &&
            m_pclCurrentRecord != nullptr && m_pclCurrentRecord->pclGetCurrentValueNoRef() != nullptr) {
            // The search below takes its value from the current record, so the statement's
            // original record is lent to it for that time. The present content is cloned first; if
            // the clone fails, nothing is overwritten and the search uses the current record as it
            // stands.
            pclSavedBuffer = m_pclCurrentRecord->pclGetCurrentValueNoRef()->pclGetClone(
                CNARecordValue::COPY_RECORD, pclError);
            if (pclSavedBuffer != nullptr) {
                pclSavedBuffer->AddRef();
                m_pclCurrentRecord->pclGetCurrentValueNoRef()->bCopyNAKQRecord(
                    pclStmtOriginal->pclGetNAKQRecord(), pclError);
            }
        }
    } else {
        if (nDirection == -1) return pclWrite->bGetNbEnr(pnCount, nMode, 1, pclError);
        // With no statement there is no browse item to search on, so the description's best one
        // serves.
        piItem = piGetBestParseItemDesc();
    }
    int b = 0;
    CNARecherche* pclSearch = pclWrite->pclGetRecherche();
    // Holds the search object to the end of the method, past the cancel below. A null pointer is
    // accepted and simply not released.
    const CHeldRef<CNARecherche> clSearch(pclSearch);
    if (pclSearch != nullptr && piItem != nullptr) {
        pclWrite->PrepareInternalSearch();
        if (pclSearch->bRechercheEnreg(m_pclCurrentRecord, piItem, eDir(NADIR::FIRST), 0, nullptr,
                                       pclError)) {
            // The search itself runs with FIRST; the direction of the count is set afterwards.
            // NEXT continues as FIRST and PREVIOUS as LAST, while other directions leave the
            // statement as the search left it.
            if (nDirection == NADIR::NEXT) pclWrite->bSetContinueParcours(eDir(NADIR::FIRST));
            if (nDirection == NADIR::PREVIOUS) pclWrite->bSetContinueParcours(eDir(NADIR::LAST));
            b = pclWrite->bGetNbEnr(pnCount, nMode, 0, pclError);
        }
        // Cancelled even when the search failed, so that the write statement does not carry it
        // into its next use.
        pclWrite->AnnuleRecherche();
    }
    // The borrowed record is put back whether or not the count succeeded. A saved buffer exists
    // only if the current record and its value were both present, hence no new test. Null is
    // passed for the error, so a problem here is not reported to the caller.
    if (pclSavedBuffer != nullptr) {
        m_pclCurrentRecord->pclGetCurrentValueNoRef()->bCopyNAKQRecord(pclSavedBuffer->pclGetNAKQRecord(),
                                                                       nullptr);
        pclSavedBuffer->nRelease();
    }
    if (piItem != nullptr) piItem->nExternalRelease();
    return b;
}
