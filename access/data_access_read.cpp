// The data access's reading: browses first, last, next and previous, skips, seeks and their
// cancelling, moves by record number, and the window rule that bounds each browse's LIMIT.
#include <cwchar>

#include "access/data_access.h"

#include "access/data_access_internal.h"
#include "access/data_access_quick.h"
#include "access/neighbour_calls.h"
#include "access/position.h"
#include "access/record.h"
#include "access/record_cache.h"
#include "access/table_cache.h"
#include "driver/connection_description.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "sql/na_recherche.h"
#include "sql/sql_parser_info.h"
#include "statement/na_column.h"

using namespace da;

const wchar_t* CNADataAccess::_pszGetDefaultParseItem() const {
    const wchar_t* psz = m_pclSourceQuery != nullptr ? m_pclSourceQuery->pszGetOrderByItem() : nullptr;
    if (!bEmpty(psz)) return psz;
    psz = pszGetBestParseItemName();
    return psz != nullptr ? psz : L"";
}

// The statement a read names is looked up for every row read and every out-of-range test after
// it: the lookups are here, beside those callers, so that they take them inline.
CNAStatement* CNADataAccess::_pclLookupStatement(const wchar_t* pszName) {
    if (pszName == nullptr) pszName = L"";
    if (m_pszLastKey != nullptr && bSameName(m_pszLastKey, pszName)) {
        if (m_pclLastStatement != nullptr) m_pclLastStatement->AddRef();
        return m_pclLastStatement;
    }
    CNAStatement* pclStatement = nullptr;
    wchar_t* pszStored = nullptr;
    if (m_ptabStatements->bGetElement(pszName, &pclStatement, &pszStored)) {
        m_pszLastKey = pszStored;
        m_pclLastStatement = pclStatement;
        pclStatement->AddRef();
        return pclStatement;
    }
    // Names not filed are not remembered: the remembered key must stay owned by the table.
    return nullptr;
}

CNAStatement* CNADataAccess::_pclFindStatement(const wchar_t* pszName) {
    return _pclLookupStatement(pszName);
}

CNAStatement* CNADataAccess::_pclGetNewItemStatement(const wchar_t* pszName, eNA_PARSEDIRECTION,
                                                     NA_WRITEPARSEFLAGS eFlags) {
    CNAStatement* pclStatement = _pclLookupStatement(pszName);
    if (pclStatement == nullptr) pclStatement = _pclInitStatement(pszName);
    if (pclStatement == nullptr) return nullptr;
    CNAStatement* pclPrevious = m_pclCurrentStatement;
    m_pclCurrentStatement = pclStatement;
    if (NAWP_Has(eFlags, NAWP::FILTER_TAKEOVER) && pclPrevious != nullptr && pclPrevious != pclStatement)
        _bKeepFilter(pclPrevious, pclStatement);
    return pclStatement;
}

int CNADataAccess::bQLitxxx(const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection, int bRead,
                            eNA_LOCKTYPE eLockIn, eNA_LOCKTYPE* peLockOut, NA_WRITEPARSEFLAGS eFlags,
                            CNAError* pclError) {
    if (pszItem == nullptr) pszItem = L"";
    if (NAWP_Has(eFlags, NAWP::DEFAULT_ITEM) && bRequeteSansCorrection()) {
        // A query run as written has no item of its own order: its default browse is the browse
        // without item, its rows as its result gives them.
        pszItem = L"";
        eFlags = NAWP_Remove(eFlags, NAWP::DEFAULT_ITEM);
    }
    CNAStatement* pclStatement = nullptr;
    if (m_bQueryBrowsePending) {
        CNAStatement* pclCurrent = m_pclCurrentStatement;
        if (m_pclLatestFilter == nullptr && (pclCurrent == nullptr || !pclCurrent->bExistRechercheObject()) &&
            (bRequeteSansCorrection() || NAWP_Has(eFlags, NAWP::DEFAULT_ITEM) ||
             (pclCurrent != nullptr && bSameName(pclCurrent->pszGetParseItemName(), pszItem) &&
              !NAWP_Has(pclCurrent->eGetParseFlags(), NAWP::DEFAULT_ITEM)))) {
            eFlags = NAWP_Add(eFlags, NAWP::TABLE_CACHE);
            if (NAWP_Has(eFlags, NAWP::NO_RECORD_CACHE_2) && pclCurrent != nullptr) {
                pclCurrent->EnableCache(0);
                _FreeTableCache();
            }
        }
        if (NAWP_Has(eFlags, NAWP::KEEP_FILTER) && pclCurrent != nullptr &&
            bSameName(pclCurrent->pszGetKeyItemName(), pszItem)) {
            pclStatement = pclCurrent;
            pclStatement->AddRef();
            pclStatement->SetParseStarted();
        } else {
            pclStatement = _pclGetNewItemStatement(pszItem, eDirection, eFlags);
        }
        m_bQueryBrowsePending = 0;
    } else {
        pclStatement = _pclGetNewItemStatement(pszItem, eDirection, eFlags);
    }
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);

    const int32_t nDirection = static_cast<int32_t>(eDirection);
    int bResult = 1;
    int bRestart = 0;
    if (nDirection == NADIR::FIRST || nDirection == NADIR::LAST) {
        const bool bDefaultItem = NAWP_Has(eFlags, NAWP::DEFAULT_ITEM);
        if (NAWP_Has(eFlags, NAWP::TABLE_CACHE) && pclStatement->bParseStarted() &&
            NAWP_Has(pclStatement->eGetParseFlags(), NAWP::DEFAULT_ITEM) != bDefaultItem &&
            m_pclTableCache == nullptr)
            eFlags = NAWP_Remove(eFlags, NAWP::TABLE_CACHE);
        CNAFilterSave* pclAtStart = pclStatement->pclGetFilterAtStart();
        bRestart = pclAtStart != nullptr && !pclAtStart->bFilterEquals(pclStatement->pclGetFilter()) ? 1 : 0;
        const bool bTowardsEnd = (nDirection == NADIR::LAST) != (pclStatement->bInvertFetch() != 0);
        if (NAWP_Has(eFlags, NAWP::TABLE_CACHE) && NAWP_Has(eFlags, NAWP::KEEP_FILTER) && !m_bSourceIsQuery &&
            bTowardsEnd &&
            (pclStatement->bExistRechercheObject() ||
             pclStatement->nGetWindowLimit() != CNAStatement::NO_LIMIT || !pclStatement->bFirstWindow() ||
             !pclStatement->bCacheCompleted())) {
            // The far end of a table's browse is in hand only when the result is the whole table,
            // read to its end and not narrowed by a seek: any other browse starts again from there.
            if (pclStatement->bExistRechercheObject()) pclStatement->DesactivateRechercheUserAndInternal();
            bRestart = 1;
        } else if (pclStatement->bExistRechercheObject()) {
            if (m_pclTableCache == nullptr || bRestart || !NAWP_Has(eFlags, NAWP::TABLE_CACHE)) {
                pclStatement->DesactivateRechercheUserAndInternal();
                bRestart = 1;
            } else {
                bRestart = 0;
            }
        }
        pclStatement->AnnuleRechercheUser();
        pclStatement->SetParseFlags(eFlags);
        pclStatement->SetParseItemName(bDefaultItem ? _pszGetDefaultParseItem() : pszItem);
        if ((bRestart || !NAWP_Has(eFlags, NAWP::TABLE_CACHE)) && m_pclTableCache != nullptr)
            _FreeTableCache();
        if (m_bSourceIsQuery &&
            (NAWP_Has(eFlags, NAWP::KEEP_FILTER) || bRequeteSansCorrection() || bQueryResultsetLimited()) &&
            !NAWP_Has(eFlags, NAWP::NO_RECORD_CACHE | NAWP::NO_RECORD_CACHE_2)) {
            bResult = _bUseTableCache(pclStatement, pszItem, eFlags, &bRestart, pclError);
        } else if (m_pclConnection != nullptr && m_pclConnection->bGetOpenedBySQLDriver() &&
                   NAWP_Has(eFlags, NAWP::NO_RECORD_CACHE) && !NAWP_Has(eFlags, NAWP::TABLE_CACHE)) {
            pclStatement->EnableCache(0);
        }
    } else {
        CNAFilterSave* pclAtStart = pclStatement->pclGetFilterAtStart();
        if (pclAtStart != nullptr && !pclAtStart->bFilterEquals(pclStatement->pclGetFilter()))
            bResult = pclStatement->bSetParseNeedUpdate(CNAStatement::PNU_RELOCATE, pclError);
    }
    if (bResult) {
        // The next or previous row of a browse under way, whose statement needs no update: what
        // _bFetch does then comes down to its step, taken here without the call.
        const bool bStep = (nDirection == NADIR::NEXT || nDirection == NADIR::PREVIOUS) && !bRestart &&
                           pclStatement->bSetLockType(eLockIn) && !pclStatement->bParseBroken() &&
                           pclStatement->eParseNeedUpdate() == CNAStatement::PNU_NONE &&
                           pclStatement->bParseStarted() && pclStatement->bCanFetchBackward();
        bResult = bStep ? _bFetchStep(pclStatement, pszItem, eDirection, 1, bRead, eLockIn, peLockOut, eFlags,
                                      pclError)
                        : _bFetch(pclStatement, pszItem, eDirection, 1, bRead, eLockIn, peLockOut, eFlags,
                                  bRestart, pclError);
    }
    if (!bResult) {
        _bRepriseErreurParcours(pclStatement, pszItem, eDirection, eLockIn, peLockOut, eFlags, pclError);
        if (m_pclTableCache != nullptr &&
            (m_pclTableCache->bInitDone() || m_pclTableCache->bIsStatementParse(pclStatement)))
            _FreeTableCache();
        return 0;
    }
    // A query run as written is browsed through the table cache: the first or last record is read
    // once more that way.
    if (bRequeteSansCorrection() && !NAWP_Has(eFlags, NAWP::DEFAULT_ITEM | NAWP::TABLE_CACHE) &&
        (nDirection == NADIR::FIRST || nDirection == NADIR::LAST))
        return bQLitxxx(pszItem, eDirection, bRead, eLockIn, peLockOut, NAWP_Add(eFlags, NAWP::TABLE_CACHE),
                        pclError);
    return 1;
}

int CNADataAccess::_bUseTableCache(CNAStatement* pclStatement, const wchar_t* pszItem,
                                   NA_WRITEPARSEFLAGS eFlags, int* pbRestart, CNAError* pclError) {
    const bool bTableCache = NAWP_Has(eFlags, NAWP::TABLE_CACHE);
    const bool bDefaultItem = NAWP_Has(eFlags, NAWP::DEFAULT_ITEM);
    if (!*pbRestart && bTableCache && m_pclTableCache != nullptr) {
        // A cache still being filled by the query's first browse goes on as it is.
        const bool bComplete = m_pclTableCache->bCacheCompleted() != 0;
        if ((!bComplete && !bEmpty(m_csQueryBrowseItem.pszGet()) &&
             bSameName(m_csQueryBrowseItem.pszGet(), pszItem)) ||
            (!bComplete && bDefaultItem) || (bDefaultItem && bRequeteSansCorrection()))
            return 1;
        if (m_pclConnection != nullptr && m_pclConnection->bGetOpenedBySQLDriver()) return 1;
        return pclStatement->bOpenUsingTableCache(pclError);
    }
    if (!*pbRestart && bTableCache) {
        // The browse already open fills the new cache when its result is whole and unfiltered.
        CNAFilterSave* pclAtStart = pclStatement->pclGetFilterAtStart();
        if (_bCreateNewTableCache(pclStatement, pclError) && pclStatement->bCacheEnabled() &&
            (pclAtStart == nullptr || pclAtStart->bFilterEquals(pclStatement->pclGetFilter())) &&
            !pclStatement->bExistRechercheObject() &&
            pclStatement->eParseNeedUpdate() == CNAStatement::PNU_NONE &&
            pclStatement->nGetWindowLimit() == CNAStatement::NO_LIMIT && pclStatement->bFirstWindow()) {
            m_pclTableCache->bSetStatementParse(pclStatement);
            return 1;
        }
        *pbRestart = 1;
        return 1;
    }
    _bCreateNewTableCache(pclStatement, pclError);
    *pbRestart = 1;
    return 1;
}

int CNADataAccess::bSkipRecord(const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection, int64_t nCount,
                               int bRead, eNA_LOCKTYPE eLockIn, eNA_LOCKTYPE* peLockOut,
                               NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    CNAStatement* pclStatement = _pclGetNewItemStatement(pszItem, eDirection, eFlags);
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    // A move from an end starts the browse again, as a read of the first or last record does: the
    // condition of a seek, or of the relocation that fetched a further window, must not stay in its
    // WHERE clause (after a window read backwards from record 270, a move to the 300th record from
    // the first ran out of range).
    int bReopen = 0;
    const auto nDirection = static_cast<int32_t>(eDirection);
    if ((nDirection == NADIR::FIRST || nDirection == NADIR::LAST) && m_pclTableCache == nullptr &&
        pclStatement->bExistRechercheObject()) {
        pclStatement->DesactivateRechercheUserAndInternal();
        bReopen = 1;
    }
    if (_bFetch(pclStatement, pszItem, eDirection, nCount, bRead, eLockIn, peLockOut, eFlags, bReopen,
                pclError))
        return 1;
    return _bRepriseErreurParcours(pclStatement, pszItem, eDirection, eLockIn, peLockOut, eFlags, pclError);
}

int CNADataAccess::_bFetch(CNAStatement* pclStatement, const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection,
                           int64_t nCount, int bRead, eNA_LOCKTYPE eLockIn, eNA_LOCKTYPE* peLockOut,
                           NA_WRITEPARSEFLAGS eFlags, int bReopen, CNAError* pclError) {
    if (pclStatement == nullptr || !pclStatement->bSetLockType(eLockIn)) return 0;
    const int32_t nDirection = static_cast<int32_t>(eDirection);
    // Asked only where an answer depends on it: a move to the next or previous row of a statement
    // that can fetch backwards never needs it.
    const auto bInverted = [pclStatement] { return pclStatement->bInvertFetch() != 0; };
    bool bOpen = bReopen != 0;
    if (!bReopen) {
        if (nDirection == NADIR::NEXT || nDirection == NADIR::PREVIOUS || nDirection == NADIR::CURRENT) {
            if (pclStatement->bParseBroken()) return 1;
            const auto bBackward = [&] {
                return (nDirection == NADIR::PREVIOUS && !bInverted()) ||
                       (nDirection == NADIR::NEXT && bInverted());
            };
            if (pclStatement->eParseNeedUpdate() == CNAStatement::PNU_NONE && pclStatement->bParseStarted() &&
                !pclStatement->bCanFetchBackward() && m_pclTableCache == nullptr &&
                !pclStatement->bCacheEnabled() && bBackward()) {
                if (!pclStatement->bCanUpdateParse()) {
                    CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 27, m_pclConnection,
                                           pszGetLogicalName(), pszItem, 82);
                    return 0;
                }
                if (!pclStatement->bSetParseNeedUpdate(CNAStatement::PNU_RELOCATE, pclError)) return 0;
            }
            if ((pclStatement->eParseNeedUpdate() != CNAStatement::PNU_NONE ||
                 !pclStatement->bParseStarted()) &&
                m_pclTableCache == nullptr)
                return _bUpdateParse(0, pclStatement, bRead, eDirection, nCount, pclError);
        } else if (NAWP_Has(eFlags, NAWP::TABLE_CACHE) && m_pclTableCache != nullptr) {
            // The browse runs on the whole cache: it is read completely first unless it is this
            // statement's own result.
            if (!m_pclTableCache->bIsStatementParse(pclStatement) &&
                m_pclTableCache->pclGetFullCache(pclError) == nullptr)
                return 0;
            bOpen = false;
        } else if (NAWP_Has(eFlags, NAWP::TABLE_CACHE)) {
            const bool bTowardsStart = (nDirection == NADIR::FIRST) != bInverted();
            const int nLimit = pclStatement->nGetWindowLimit();
            // A result that reached the end of the browse (no window limit) holds the far end only
            // when it also started at the beginning: a window read from an offset lacks the records
            // before it, and a move from that end would run out of the result.
            const bool bReusable =
                pclStatement->eParseNeedUpdate() == CNAStatement::PNU_NONE && pclStatement->bParseStarted() &&
                (nLimit == CNAStatement::NO_LIMIT || nLimit >= nCount) && pclStatement->bFirstWindow() != 0 &&
                (bTowardsStart || nLimit == CNAStatement::NO_LIMIT);
            bOpen = !bReusable;
        } else {
            bOpen = true;
        }
    }
    if (bOpen) {
        const int nPrepare = bReopen || !m_bSourceIsQuery || !bQPrepareRequeteCalled()
                                 ? CNAStatement::NA_ST_PREPARE
                                 : CNAStatement::NA_ST_PREPARED_QUERY;
        pclStatement->SetParseBroken(0);
        pclStatement->bSetParseNeedUpdate(CNAStatement::PNU_NONE, pclError);
        if (bRequeteSansCorrection() && pclStatement->bExistFilter()) {
            CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 15, m_pclConnection, pszGetLogicalName(),
                                   pszItem, 35);
            return 0;
        }
        int bForward = 1;
        if (nDirection == NADIR::LAST || nDirection == NADIR::PREVIOUS) bForward = bRequeteSansCorrection();
        if (!_bOpenStatement(pclStatement, pszItem, bForward, eFlags, &nCount, nPrepare, pclError)) return 0;
    }
    if (!bRead && nCount == 0) return 1;
    return _bFetchStep(pclStatement, pszItem, eDirection, nCount, bRead, eLockIn, peLockOut, eFlags,
                       pclError);
}

[[gnu::always_inline]] inline int CNADataAccess::_bFetchStep(
    CNAStatement* pclStatement, const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection, int64_t nCount,
    int bRead, eNA_LOCKTYPE eLockIn, eNA_LOCKTYPE* peLockOut, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    int64_t nMoved = 0;
    if (!pclStatement->bFetch(eDirection, bRead, nCount, &nMoved, pclError)) return 0;
    if (!pclStatement->bOutOfRange()) return bLockUnlockRecord(pclStatement, eLockIn, 0, peLockOut, pclError);
    return _bFetchPastRange(pclStatement, pszItem, eDirection, nCount, nMoved, bRead, peLockOut, eFlags,
                            pclError);
}

int CNADataAccess::_bFetchPastRange(CNAStatement* pclStatement, const wchar_t* pszItem,
                                    eNA_PARSEDIRECTION eDirection, int64_t nCount, int64_t nMoved, int bRead,
                                    eNA_LOCKTYPE* peLockOut, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    const int32_t nDirection = static_cast<int32_t>(eDirection);
    // Out of range: a seek may go on past its range when its search allows it.
    CNARecherche* pclSearch =
        pclStatement->bExistRechercheObject() ? pclStatement->pclGetRecherche() : nullptr;
    const CHeldRef<CNARecherche> clSearch(pclSearch);
    if (pclSearch == nullptr || m_pclTableCache != nullptr || NAWP_Has(eFlags, NAWP::REPOSITIONING) ||
        NAWP_Has(pclStatement->eGetParseFlags(), NAWP::REPOSITIONING))
        return 1;
    // A window read from a record within a seek held ran out: the seek goes on past its records (or
    // back to them) as when its own result runs out.
    if (pclSearch->pclGetHeldSeekNoRef() != nullptr) pclSearch = pclSearch->pclGetHeldSeekNoRef();
    int32_t nContinue = nDirection;
    if (nDirection == NADIR::NEXT) nContinue = NADIR::FIRST;
    if (nDirection == NADIR::PREVIOUS) nContinue = NADIR::LAST;
    if (!pclSearch->bPeutContinuerParcours(eDir(nContinue)) || nDirection == NADIR::CURRENT) return 1;
    const eNA_PARSEDIRECTION eRemembered = pclStatement->eGetLastDirection();
    // The seek held becomes the statement's search, as the seek itself was (the search it replaces
    // holds it until this read ends).
    if (pclSearch != clSearch.p()) pclStatement->_SetRecherche(pclSearch);
    pclStatement->bSetContinueParcours(eDir(nContinue));
    CNAStatement* pclNext = _pclGetNewItemStatement(pszItem, eDir(nContinue), eFlags);
    if (pclNext == nullptr) return 0;
    CStatementRef clNext(pclNext);
    if (pclNext != pclStatement) pclNext->_SetRecherche(pclSearch);
    const int b = _bFetch(pclNext, pszItem, eDir(nContinue), nCount - nMoved, bRead, eLock(1), peLockOut,
                          eFlags, 1, pclError);
    if (b && pclNext->bOutOfRange()) pclSearch->bReviensParcoursPrecedent(eRemembered);
    return b;
}

int CNADataAccess::bWindowSizedByRowLength() const {
    return m_pclConnection == nullptr || m_pclConnection->m_llCacheSize == -2 ? 1 : 0;
}

void CNADataAccess::g_ComputeWindow(int64_t nCacheSize, uint64_t qwLargestRowLength, int64_t nDriverRowLimit,
                                    int64_t* pnTarget, int64_t* pnLimit, int64_t* pnOffset) {
    int64_t nLimit = nCacheSize;
    if (nLimit == -2) {
        if (qwLargestRowLength != 0) {
            const auto nRows = static_cast<int64_t>(1048576u / qwLargestRowLength);
            nLimit = nRows > 20 ? nRows : 20;
        } else {
            nLimit = nDriverRowLimit;
        }
    }
    int64_t nOffset = -1;
    if (nLimit > 0 && pnTarget != nullptr && *pnTarget >= nLimit && *pnTarget > 0) {
        const int64_t nNew = nLimit > 20 ? 10 : nLimit / 3 + 1;
        nOffset = *pnTarget - nNew;
        *pnTarget = nNew;
    }
    *pnLimit = nLimit;
    *pnOffset = nOffset;
}

int CNADataAccess::_bEnableRecordLimit(const wchar_t* pszItem) {
    if (m_piDescription == nullptr) return 0;
    // A table read without item comes in the server's own order, with no ORDER BY: a window after the
    // first could neither find where the first ended nor count on the same order, and the records past
    // it would be lost. The whole result is read.
    if (bEmpty(pszItem) && !m_bSourceIsQuery) return 0;
    if (!bEmpty(pszItem)) {
        const bool bSought = m_piSoughtItem != nullptr && pszItem == m_pszSoughtItem;
        INAItemDescription* piItem = bSought ? m_piSoughtItem : m_piDescription->piNAGetItem(pszItem);
        if (piItem != nullptr) {
            const eNA_ITEMTYPE eType = piItem->eNAGetItemType();
            const int bUnique = piItem->bUnique();
            if (!bSought) piItem->nExternalRelease();
            if (eType == NA_IT_R4 || eType == NA_IT_R8) return 0;
            if (bUnique) return 1;
        }
    }
    INAItemDescription* piBest = piGetBestParseItemDesc();
    if (piBest == nullptr) return 0;
    int bAccept = piBest->bUnique() ? 1 : 0;
    const wchar_t* pszBest = piBest->pszGetName();
    for (int i = 0; bAccept && i < m_piDescription->nGetNumItems(); ++i) {
        INAItemDescription* piItem = m_piDescription->piNAGetItem(static_cast<unsigned>(i));
        if (piItem == nullptr) continue;
        const bool bIsBest = bSameName(piItem->pszGetName(), pszBest);
        const eNA_ITEMTYPE eType = piItem->eNAGetItemType();
        piItem->nExternalRelease();
        if (bIsBest) break;
        if (eType == NA_IT_R4 || eType == NA_IT_R8) bAccept = 0;
    }
    piBest->nExternalRelease();
    return bAccept;
}

int CNADataAccess::bBuildSelect(CNACommand* pclCommand, CNAStatement* pclStatement, const wchar_t* pszItem,
                                int bForward, NA_WRITEPARSEFLAGS eFlags, int64_t* pnTarget,
                                CNAError* pclError) {
    if (pclCommand == nullptr || pclStatement == nullptr) return 0;
    pclStatement->ResetQuery();
    CNACommand* pclWhere = pclAllocCommand(pclError);
    if (pclWhere == nullptr) return 0;
    pclWhere->AddRef();
    int b = pclStatement->bGetClauseWHERE(pclWhere, pclError) &&
            pclStatement->bBuildQuerySELECT(pclCommand, eFlags, pszItem, bForward, pclWhere, pclError);
    pclWhere->nRelease();
    if (!b) return 0;
    _SetSelectWindow(pclCommand, pszItem, pnTarget);
    return 1;
}

void CNADataAccess::_SetSelectWindow(CNACommand* pclCommand, const wchar_t* pszItem, int64_t* pnTarget) {
    const bool bLimitable =
        !m_bSourceIsQuery ||
        (!bRequeteSansCorrection() && (m_dwQueryMode & NAQM::HAS_JOIN) == 0 &&
         (m_pclSourceQuery == nullptr || !m_pclSourceQuery->bQueryResultsetLimited(m_pclConnection)));
    if (bLimitable && _bEnableRecordLimit(pszItem)) {
        const int64_t nCacheSize = m_pclConnection != nullptr ? m_pclConnection->m_llCacheSize : -2;
        const int64_t nRowLimit = pclDriver() != nullptr ? pclDriver()->llGetRowLimit() : -1;
        int64_t nLimit = 0;
        int64_t nOffset = -1;
        g_ComputeWindow(nCacheSize, m_qwLargestRowLength, nRowLimit, pnTarget, &nLimit, &nOffset);
        pclCommand->SetLimit(nLimit);
        pclCommand->SetOffset(nOffset);
    }
}

int CNADataAccess::_bOpenStatement(CNAStatement* pclStatement, const wchar_t* pszItem, int bForward,
                                   NA_WRITEPARSEFLAGS eFlags, int64_t* pnTarget, int nPrepare,
                                   CNAError* pclError) {
    // A seek again with only another value sends its SELECT again; anything else builds it.
    CNACommand* pclCommand = pclStatement->pclSeekSelectAgain(eFlags, pszItem, bForward);
    int b = 1;
    if (pclCommand != nullptr) {
        pclCommand->AddRef();
        pclCommand->SetLimit(-1);
        pclCommand->SetOffset(-1);
        _SetSelectWindow(pclCommand, pszItem, pnTarget);
    } else {
        pclCommand = pclAllocCommand(pclError);
        if (pclCommand == nullptr) return 0;
        pclCommand->AddRef();
        b = bBuildSelect(pclCommand, pclStatement, pszItem, bForward, eFlags, pnTarget, pclError);
        // Building gave the command to the statement already: setting it again would only close
        // the statement a second time.
        if (b && pclStatement->pclGetCommandNoRef() != pclCommand) pclStatement->_SetQuery(pclCommand);
        if (b) pclStatement->KeepSeekSelect(pclCommand, eFlags, pszItem, bForward);
    }
    if (b) b = pclStatement->bExecute(eFlags, static_cast<CNAStatement::eNA_ST_PREPARE>(nPrepare), pclError);
    pclCommand->nRelease();
    if (!b) return 0;
    if (NAWP_Has(eFlags, NAWP::NO_RECORD_CACHE | NAWP::NO_RECORD_CACHE_2))
        pclStatement->EnableCache(0);
    else if (m_bSourceIsQuery &&
             (NAWP_Has(eFlags, NAWP::KEEP_FILTER) || bRequeteSansCorrection() || bQueryResultsetLimited()) &&
             m_pclTableCache != nullptr)
        return m_pclTableCache->bSetStatementParse(pclStatement);
    else if (pclStatement->bDefaultParseNeedRecordCache())
        pclStatement->EnableCache(1);
    return 1;
}

int CNADataAccess::bQRecherche(const wchar_t* pszItem, const CAny* pclValue, int nSearchMode, int bRead,
                               eNA_LOCKTYPE eLockIn, eNA_LOCKTYPE* peLockOut, int bForward,
                               NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    return bQRecherche(pszItem, pszItem, pclValue, nSearchMode, bRead, eLockIn, peLockOut, bForward, eFlags,
                       pclError);
}

int CNADataAccess::bQRecherche(const wchar_t* pszBrowseItem, const wchar_t* pszSearchItem,
                               const CAny* pclValue, int nSearchMode, int bRead, eNA_LOCKTYPE eLockIn,
                               eNA_LOCKTYPE* peLockOut, int bForward, NA_WRITEPARSEFLAGS eFlags,
                               CNAError* pclError) {
    if (bRequeteSansCorrection() && m_pclConnection != nullptr && !m_pclConnection->bSupportSubQuery()) {
        eNA_LOCKTYPE eLocal = eLock(0);
        if (!bQLitxxx(pszSearchItem, eDir(NADIR::FIRST), 1, eLock(1), &eLocal, eFlags, pclError)) return 0;
        eFlags = NAWP_Add(eFlags, NAWP::TABLE_CACHE);
    }
    if (m_pclTableCache == nullptr) eFlags = NAWP_Remove(eFlags, NAWP::TABLE_CACHE);
    const eNA_PARSEDIRECTION eDirection = eDir(bForward ? NADIR::FIRST : NADIR::LAST);
    CNAStatement* pclStatement = _pclGetNewItemStatement(pszBrowseItem, eDirection, eFlags);
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    if (m_pclTableCache != nullptr) {
        if (NAWP_Has(eFlags, NAWP::TABLE_CACHE)) {
            if (!pclStatement->bOpenUsingTableCache(pclError)) return 0;
        } else {
            _FreeTableCache();
        }
    }
    pclStatement->SetParseFlags(eFlags);
    // The item sought is found once, for the search and, when the browse goes on the same item of
    // the same description, for the limit of the window the SELECT reads.
    INAItemDescription* piItem = pclStatement->_pclGetItem(pszSearchItem);
    const bool bWindowItem =
        piItem != nullptr && pszBrowseItem != nullptr && pszSearchItem != nullptr &&
        pclStatement->bDescribedBy(m_piDescription) &&
        (pszBrowseItem == pszSearchItem || std::wcscmp(pszBrowseItem, pszSearchItem) == 0);
    // Whatever way the read ends, the item is let go and no longer given for the window.
    struct CSought {
        CNADataAccess* pcl;
        INAItemDescription* piItem;
        const wchar_t* pszBefore;
        INAItemDescription* piBefore;
        ~CSought() {
            pcl->m_pszSoughtItem = pszBefore;
            pcl->m_piSoughtItem = piBefore;
            if (piItem != nullptr) piItem->nExternalRelease();
        }
    } const clSought{this, piItem, m_pszSoughtItem, m_piSoughtItem};
    if (!pclStatement->bSetUserSearch(piItem, pszSearchItem, pclValue, eDirection, nSearchMode, pclError))
        return 0;
    if (bWindowItem) {
        m_pszSoughtItem = pszBrowseItem;
        m_piSoughtItem = piItem;
    }
    return _bFetch(pclStatement, pszBrowseItem, eDirection, 1, bRead, eLockIn, peLockOut, eFlags, 0,
                   pclError);
}

int CNADataAccess::bQAnnuleRecherche(const wchar_t* pszItem) {
    CNAStatement* pclStatement = nullptr;
    if (pszItem != nullptr) {
        pclStatement = _pclFindStatement(pszItem);
    } else if (m_pclCurrentStatement != nullptr) {
        pclStatement = m_pclCurrentStatement;
        pclStatement->AddRef();
    }
    if (pclStatement == nullptr) return 1;
    pclStatement->AnnuleRecherche();
    pclStatement->nRelease();
    return 1;
}

int CNADataAccess::bQLit(int64_t nRecord, eNA_LOCKTYPE eLockIn, eNA_LOCKTYPE* peLockOut, CNAError* pclError) {
    if (m_nAddedRecordSave == -1) return bMove(nRecord, 1, eLockIn, peLockOut, pclError);
    const int nSave = m_nAddedRecordSave;
    // The record read marks itself read, which lets the save go: the reference taken here then
    // stands for the save put back. A read that does not get that far lets nothing go, and this
    // reference goes instead.
    m_pclRecordSaves->AddRefRecordSave(nSave);
    bSetCurrentRecordRead(1, pclError);
    const int b = bMove(nRecord, 1, eLockIn, peLockOut, pclError);
    if (m_nAddedRecordSave != -1) m_pclRecordSaves->nReleaseRecordSave(m_nAddedRecordSave);
    m_nAddedRecordSave = nSave;
    return b;
}

int CNADataAccess::bMove(int64_t nRecord, int bRead, eNA_LOCKTYPE eLockIn, eNA_LOCKTYPE* peLockOut,
                         CNAError* pclError) {
    if (!_bIsValidRecordNumber(nRecord, pclError)) return 0;
    CNAStatement* pclStatement = _pclGetWriteStatement();
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    bLockRecord(pclStatement, eLockIn, nRecord, peLockOut, pclError);
    const int b = _bMove(nRecord, bRead, pclError);
    if (static_cast<int32_t>(pclStatement->eGetLockType()) == 1) pclStatement->ResetStatement();
    return b;
}

int CNADataAccess::_bMove(int64_t nRecord, int bRead, CNAError* pclError) {
    CNAStatement* pclStatement = _pclGetWriteStatement();
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    int b = pclStatement->bMove(nRecord, bRead, pclError);
    if (b && pclStatement->bOutOfRange() && m_pclCurrentRecord != nullptr) {
        // The record is no longer on the server.
        b = m_pclCurrentRecord->bCopyOriginalRecordToCurrentRecord(pclError);
        if (b) m_pclCurrentRecord->SetDeleted();
    }
    pclStatement->ResetStatement();
    return b;
}

int CNADataAccess::bQChangeCle(const wchar_t* pszItem, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    CNAStatement* pclLast = _pclGetLastStatement();
    if (pclLast == nullptr) return 0;
    CStatementRef clLast(pclLast);
    CNAStatement* pclNew = _pclGetNewItemStatement(pszItem, eDir(NADIR::CURRENT), eFlags);
    if (pclNew == nullptr) return 0;
    CStatementRef clNew(pclNew);
    if (m_nAddedRecordSave != -1) {
        pclNew->SetParseNeedUpdate(CNAStatement::PNU_REFRESH, m_nAddedRecordSave);
        return bSetCurrentRecordRead(1, pclError);
    }
    if (pclNew == pclLast) return 1;
    if (pclLast->eParseNeedUpdate() == CNAStatement::PNU_NONE) {
        pclNew->SetParseNeedUpdate(CNAStatement::PNU_RELOCATE, nKeepOriginalRecordSave(nullptr, pclError));
        return 1;
    }
    const int nSave = pclLast->nGetRecordSaveID();
    pclNew->SetParseNeedUpdate(CNAStatement::PNU_RELOCATE, nSave);
    if (!bRestoreOriginalRecordSave(nSave, pclError)) return 0;
    return bCopyOriginalRecordToCurrentRecord(pclError);
}

int CNADataAccess::bQEndehors(const wchar_t* pszItem, int* pbOut, CNAError* pclError) {
    if (nQEndehorsQuick(pszItem, pbOut) > 0) return 1;
    CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 17, m_pclConnection, pszGetLogicalName(), pszItem, 5,
                           pszItem != nullptr ? pszItem : L"");
    return 0;
}

int CNADataAccess::bEvalQTrouve(const wchar_t* pszItem, int* pbFound, int* pbInside, CNAError* pclError) {
    CNAStatement* pclStatement = _pclFindStatement(pszItem);
    if (pclStatement == nullptr) {
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 18, m_pclConnection, pszGetLogicalName(),
                               pszItem, 5, pszItem != nullptr ? pszItem : L"");
        return 0;
    }
    int bFound = 0;
    int bInside = 0;
    pclStatement->EvalQTrouve(&bFound, &bInside);
    if (pbFound != nullptr) *pbFound = bFound;
    if (pbInside != nullptr) *pbInside = bInside;
    pclStatement->nRelease();
    return 1;
}

int CNADataAccess::_bUpdateParse(int bRestore, CNAStatement* pclStatement, int bRead,
                                 eNA_PARSEDIRECTION eDirection, int64_t nCount, CNAError* pclError) {
    if (pclStatement == nullptr) return 0;
    if (!pclStatement->bCanUpdateParse() &&
        NAWP_Has(pclStatement->eGetParseFlags(), NAWP::NO_RECORD_CACHE_2)) {
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 28, m_pclConnection, pszGetLogicalName(),
                               pclStatement->pszGetParseItemName(), 83);
        return 0;
    }
    if (pclStatement->nGetRecordSaveID() != -1 && !bRestoreOriginalRecordSave(pclStatement, pclError))
        return 0;
    return bGoToOriginalRecord(bRestore, pclStatement, bRead, eDirection, nCount, pclError);
}

int CNADataAccess::_bUpdateCurrentParsePosition(int bRestore, CNAStatement* pclStatement,
                                                CNAError* pclError) {
    if (m_pclTableCache == nullptr)
        return _bUpdateParse(bRestore, pclStatement, 1, eDir(NADIR::CURRENT), 0, pclError);
    if (pclStatement == nullptr) return 0;
    int bFound = 0;
    if (!pclStatement->bUpdateParsePositionInCacheIndex(&bFound, pclError)) return 0;
    if (bFound) return 1;
    pclStatement->CurrentRecordNotFound(pclStatement->pszGetParseItemName(), 3, 22, pclError);
    return 0;
}

int CNADataAccess::bGoToStmtOriginalRecord(int bRestore, CNAStatement* pclStatement, int bRead,
                                           eNA_PARSEDIRECTION eDirection, int64_t nCount,
                                           CNAError* pclError) {
    if (pclStatement == nullptr || m_pclCurrentRecord == nullptr) return 0;
    CNARecordValue* pclOriginal = m_pclCurrentRecord->pclGetOriginalValueNoRef();
    CNARecordValue* pclStmtOriginal = pclStatement->pclGetStmtOriginalRecord(pclError);
    if (pclOriginal == nullptr || pclStmtOriginal == nullptr) return 0;
    CNARecordValue* pclSaved = pclOriginal->pclGetClone(CNARecordValue::COPY_ALL, pclError);
    if (pclSaved == nullptr) return 0;
    pclSaved->AddRef();
    int b = pclOriginal->bCopyRecordValue(pclStmtOriginal, CNARecordValue::COPY_ALL, pclError);
    if (b) b = bGoToOriginalRecord(bRestore, pclStatement, bRead, eDirection, nCount, pclError);
    if (!b || bRestore || pclStatement->bOutOfRange())
        pclOriginal->bCopyRecordValue(pclSaved, CNARecordValue::COPY_ALL, nullptr);
    pclSaved->nRelease();
    return b;
}

int CNADataAccess::bGoToOriginalRecord(int bRestore, CNAStatement* pclStatement, int bRead,
                                       eNA_PARSEDIRECTION eDirection, int64_t nCount, CNAError* pclError) {
    if (pclStatement == nullptr) return 0;
    // A query read without item is read in its own order, which begins with its default item: the
    // record is found again on that one.
    const wchar_t* pszItem = pclStatement->pszGetParseItemName();
    if (bEmpty(pszItem) && m_bSourceIsQuery && !bRequeteSansCorrection()) pszItem = _pszGetDefaultParseItem();
    INAItemDescription* piItem = piGetItemDescription(pszItem);
    if (piItem == nullptr) return 1;
    const int b = _bGoToOriginalRecord(bRestore, pclStatement, piItem, bRead, eDirection, nCount, pclError);
    piItem->nExternalRelease();
    return b;
}

int CNADataAccess::_bGoToOriginalRecord(int bRestore, CNAStatement* pclStatement, INAItemDescription* piItem,
                                        int bRead, eNA_PARSEDIRECTION eDirection, int64_t nCount,
                                        CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return 0;
    CNARecordValue* pclOriginal = m_pclCurrentRecord->pclGetOriginalValueNoRef();
    CNARecordValue* pclCurrent = m_pclCurrentRecord->pclGetCurrentValueNoRef();
    if (pclOriginal == nullptr || pclCurrent == nullptr) return 0;
    CNARecordValue* pclSavedOriginal = pclOriginal->pclGetClone(CNARecordValue::COPY_ALL, pclError);
    CNARecordValue* pclSavedCurrent = pclCurrent->pclGetClone(CNARecordValue::COPY_ALL, pclError);
    if (pclSavedOriginal == nullptr || pclSavedCurrent == nullptr) {
        delete pclSavedOriginal;
        delete pclSavedCurrent;
        return 0;
    }
    pclSavedOriginal->AddRef();
    pclSavedCurrent->AddRef();
    int b = pclCurrent->bCopyNAKQRecordAndTexts(pclOriginal, pclError);
    if (b) b = _bGoToCurrentRecord(pclStatement, piItem, bRead, eDirection, nCount, pclError);
    const int bOut = pclStatement->bOutOfRange();
    if (!b || bRestore || bOut) {
        pclOriginal->bCopyRecordValue(pclSavedOriginal, CNARecordValue::COPY_ALL, nullptr);
        pclCurrent->bCopyRecordValue(pclSavedCurrent, CNARecordValue::COPY_ALL, nullptr);
        if (!b || bOut)
            pclStatement->SetParseNeedUpdate(CNAStatement::PNU_RELOCATE,
                                             nKeepOriginalRecordSave(nullptr, nullptr));
    }
    pclSavedOriginal->nRelease();
    pclSavedCurrent->nRelease();
    return b;
}

int CNADataAccess::_bGoToCurrentRecord(CNAStatement* pclStatement, INAItemDescription* piItem, int bRead,
                                       eNA_PARSEDIRECTION eDirection, int64_t nCount, CNAError* pclError) {
    if (pclStatement == nullptr || m_pclCurrentRecord == nullptr) return 0;
    const int64_t nDuplicates = m_pclCurrentRecord->nGetDuplicateIndex();
    bool bDuplicatesMatter = true;
    INAItemDescription* piBest = piGetBestParseItemDesc();
    if (piBest != nullptr) {
        CNAColumn* pclBest = m_pclCurrentRecord->pclGetColumnNoRef(piBest);
        if (piBest->bUnique() && pclBest != nullptr && pclBest->bValueDefined(pclError))
            bDuplicatesMatter = false;
        piBest->nExternalRelease();
    }
    const CNARecordValue* pclOriginal = m_pclCurrentRecord->pclGetOriginalValueNoRef();
    const bool bByPlace = m_pclCurrentRecord->bNamedByRowPlace() && pclOriginal != nullptr &&
                          bRowPlaceKnown(pclOriginal->pclGetRecordIdNoRef());
    CNARecherche* pclSearch = pclStatement->pclGetRecherche();
    if (pclSearch == nullptr) return 0;
    const CHeldRef<CNARecherche> clSearch(pclSearch);
    // The program's generic seek whose records are scattered in the key's order: the window read
    // from the record keeps within it (a window from the record alone would take the first record
    // after it in the key's order, which the seek may not find, for the end of its records).
    CNAUserSearch* pclUser = pclStatement->pclGetUserSearch();
    const int bGeneric =
        pclUser->piGetItemNoRef() != nullptr && (pclUser->dwGetOptions() & CNAUserSearch::OPTION_EXACT) == 0;
    pclSearch->HoldScatteredSeek(pclUser->piGetItemNoRef(), pclUser->pclGetValue(), bGeneric,
                                 bGeneric && pclUser->bGetQTrouve(m_pclCurrentRecord, nullptr));
    pclStatement->PrepareInternalSearch();
    if (!pclSearch->bRechercheEnreg(m_pclCurrentRecord, piItem, eDir(NADIR::FIRST), 0, nullptr, pclError)) {
        pclStatement->AnnuleRecherche();
        return 0;
    }
    const wchar_t* pszItem = pclStatement->pszGetParseItemName();
    CTString csItem(pszItem);
    const NA_WRITEPARSEFLAGS eFlags = NAWP_Add(pclStatement->eGetParseFlags(), NAWP::REPOSITIONING);
    if (bByPlace) {
        int bDone = 0;
        if (!_bGotoCurrentRecord_PlaceProcess(pclStatement, pclSearch, piItem, csItem.pszGet(), eFlags, bRead,
                                              &eDirection, &nCount, &bDone, pclError) ||
            bDone) {
            pclStatement->AnnuleRecherche();
            return bDone;
        }
    } else if (bDuplicatesMatter &&
               !_bGotoCurrentRecord_DuplicateProcess(nDuplicates, &eDirection, &nCount, pclError)) {
        pclStatement->AnnuleRecherche();
        return 0;
    }
    int b = 0;
    const int32_t nDirection = static_cast<int32_t>(eDirection);
    if (nDirection == NADIR::FIRST || nDirection == NADIR::NEXT) {
        pclStatement->bSetContinueParcours(eDir(NADIR::FIRST));
        b = _bFetch(pclStatement, csItem.pszGet(), eDir(NADIR::FIRST), nCount, bRead, eLock(0), nullptr,
                    eFlags, 1, pclError);
    } else if (nDirection == NADIR::LAST || nDirection == NADIR::PREVIOUS) {
        pclStatement->bSetContinueParcours(eDir(NADIR::LAST));
        b = _bFetch(pclStatement, csItem.pszGet(), eDir(NADIR::LAST), nCount, bRead, eLock(0), nullptr,
                    eFlags, 1, pclError);
    } else {
        b = _bFetch(pclStatement, csItem.pszGet(), eDir(NADIR::FIRST), nCount == 0 ? 1 : nCount, bRead,
                    eLock(0), nullptr, eFlags, 1, pclError);
        if (b && !pclStatement->bLastFound()) {
            pclStatement->CurrentRecordNotFound(csItem.pszGet(), kSource, 23, pclError);
            b = 0;
        }
    }
    pclStatement->AnnuleRecherche();
    return b;
}

int CNADataAccess::_bGotoCurrentRecord_DuplicateProcess(int64_t nDuplicates, eNA_PARSEDIRECTION* peDirection,
                                                        int64_t* pnCount, CNAError* pclError) {
    int64_t n = 0;
    if (!bGetNbEnr(&n, pclError, 0x10, NA_WPF_NONE, nullptr, eDir(NADIR::CURRENT))) return 0;
    g_StepFromRank(n, nDuplicates + 1, peDirection, pnCount);
    return 1;
}

void CNADataAccess::g_StepFromRank(int64_t n, int64_t k, eNA_PARSEDIRECTION* peDirection, int64_t* pnCount) {
    int64_t& nCount = *pnCount;
    switch (static_cast<int32_t>(*peDirection)) {
        case NADIR::PREVIOUS:
            if (nCount >= k || n <= nCount) {
                nCount = nCount - k + 1;
            } else {
                nCount = k - nCount;
                *peDirection = eDir(NADIR::CURRENT);
            }
            break;
        case NADIR::CURRENT:
            if (n >= k)
                nCount = k;
            else if (n > 0)
                nCount = n;
            break;
        case NADIR::NEXT:
            if (n >= nCount + k) {
                *peDirection = eDir(NADIR::CURRENT);
                nCount = nCount + k;
            } else if (n >= k) {
                nCount = nCount + k - n;
            }
            break;
        default:
            break;
    }
}

// Rows of the same values are twins a count of duplicates cannot tell apart, and the duplicate index
// is the record's, which every browse of the table object moves: the record's own row is the one of
// its place among the rows the seek on its values reads. A rollback may have brought back a row
// that a modify in the transaction had moved: when no row of the seek is at the record's place, the
// row at that place or at one it had earlier is read, and the seek is made of its values. Where no
// row has the place, the record is not found, as when no row holds its values: the current record is
// an error, a move goes on past the values, and no twin is taken for the record.
int CNADataAccess::_bGotoCurrentRecord_PlaceProcess(CNAStatement* pclStatement, CNARecherche* pclSearch,
                                                    INAItemDescription* piItem, const wchar_t* pszItem,
                                                    NA_WRITEPARSEFLAGS eFlags, int bRead,
                                                    eNA_PARSEDIRECTION* peDirection, int64_t* pnCount,
                                                    int* pbDone, CNAError* pclError) {
    *pbDone = 0;
    CNARecordValue* pclOriginal = m_pclCurrentRecord->pclGetOriginalValueNoRef();
    CNARecordValue* pclCurrent = m_pclCurrentRecord->pclGetCurrentValueNoRef();
    if (pclOriginal == nullptr || pclCurrent == nullptr) return 0;
    // The reads below go through the record: its own value and place are kept aside.
    CNARecordValue* pclOwn = pclOriginal->pclGetClone(CNARecordValue::COPY_ALL, pclError);
    if (pclOwn == nullptr) return 0;
    pclOwn->AddRef();
    const bool bCurrent = static_cast<int32_t>(*peDirection) == NADIR::CURRENT;
    int64_t nRows = 0;
    int64_t nRank = 0;
    int b = _bRankOfRowPlace(pclStatement, pszItem, pclOwn->pclGetRecordIdNoRef(), bCurrent, bRead, eFlags,
                             &nRows, &nRank, pclError);
    if (b && nRank == 0) {
        int bFound = 0;
        b = pclOriginal->bCopyRecordValue(pclOwn, CNARecordValue::COPY_ALL, pclError) &&
            _bReadRowAtPlace(&bFound, pclError);
        if (b && bFound) {
            b = pclOwn->bCopyRecordValue(pclOriginal, CNARecordValue::COPY_ALL, pclError) &&
                pclCurrent->bCopyNAKQRecordAndTexts(pclOriginal, pclError) &&
                pclSearch->bRechercheEnreg(m_pclCurrentRecord, piItem, eDir(NADIR::FIRST), 0, nullptr,
                                           pclError) &&
                _bRankOfRowPlace(pclStatement, pszItem, pclOwn->pclGetRecordIdNoRef(), bCurrent, bRead,
                                 eFlags, &nRows, &nRank, pclError);
        }
    }
    if (b && nRank == 0) {
        b = pclOriginal->bCopyRecordValue(pclOwn, CNARecordValue::COPY_ALL, pclError) &&
            pclCurrent->bCopyNAKQRecordAndTexts(pclOriginal, pclError);
        if (b && bCurrent) {
            pclStatement->CurrentRecordNotFound(pszItem, kSource, 24, pclError);
            b = 0;
        }
        nRows = 0;
        nRank = 1;
    }
    pclOwn->nRelease();
    if (!b) return 0;
    if (bCurrent) {
        // The read stopped on the row.
        *pbDone = 1;
        return 1;
    }
    g_StepFromRank(nRows, nRank, peDirection, pnCount);
    return 1;
}

int CNADataAccess::_bRankOfRowPlace(CNAStatement* pclStatement, const wchar_t* pszItem, CNARecordId* pclPlace,
                                    bool bStop, int bRead, NA_WRITEPARSEFLAGS eFlags, int64_t* pnRows,
                                    int64_t* pnRank, CNAError* pclError) {
    *pnRows = 0;
    *pnRank = 0;
    if (!_bFetch(pclStatement, pszItem, eDir(NADIR::FIRST), 1, bRead, eLock(0), nullptr, eFlags, 1, pclError))
        return 0;
    while (!pclStatement->bOutOfRange()) {
        ++*pnRows;
        if (*pnRank == 0 && pclStatement->bEqualStmtOriginalRecordId(pclPlace, pclError)) {
            *pnRank = *pnRows;
            if (bStop) return 1;
        }
        if (!_bFetchStep(pclStatement, pszItem, eDir(NADIR::NEXT), 1, bRead, eLock(0), nullptr, eFlags,
                         pclError))
            return 0;
    }
    return 1;
}

int CNADataAccess::_bReadRowAtPlace(int* pbFound, CNAError* pclError) {
    *pbFound = 0;
    CNAStatement* pclRead = _pclOwnStatement(pclError);
    if (pclRead == nullptr) return 0;
    const int b = pclRead->bMove(0, 1, pclError);
    if (b) *pbFound = !pclRead->bOutOfRange();
    pclRead->nRelease();
    return b;
}
