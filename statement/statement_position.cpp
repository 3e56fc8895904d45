// The statement engine's side of saved positions, write notifications of the same context,
// relocation of a stale browse, positions by fraction, filters and seeks.
#include <cmath>

#include "access/data_access.h"
#include "access/position.h"
#include "access/record.h"
#include "access/record_cache.h"
#include "access/record_id.h"
#include "access/table_cache.h"
#include "driver/na_error.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "sql/na_command.h"
#include "sql/na_recherche.h"
#include "sql/sql_parser_info.h"
#include "statement/na_column.h"
#include "statement/statement.h"
#include "statement/statement_sql.h"
#include "statement/statement_internal.h"
#include "toolkit/string_concat.h"
#include "values/any_classes.h"

using namespace stmt;

namespace {

// The caller's pointer is cleared before the object is released, so code that runs during the
// release finds null instead of an object on its way out. A null pointer is accepted and left
// alone.
template <class T>
void ReleaseRef(T*& p) {
    if (p != nullptr) {
        T* pOld = p;
        p = nullptr;
        pOld->nRelease();
    }
}

}  // namespace

// --- Positions -----------------------------------------------------------------------------------

int CNAStatement::bGetPosition(CNAPosition* pclPosition, eNAPOSITION, CNAError* pclError) {
    if (pclPosition == nullptr || m_pclDataAccess == nullptr) return 0;
    pclPosition->SetStatement(this);
    // The statement's own filter is kept only while it still equals the one saved when the browse
    // started. If it has changed since, the position takes the data access's latest filter
    // instead.
    pclPosition->bKeepFilter(m_pclFilterAtStart->bFilterEquals(m_pclFilter)
                                 ? m_pclFilter
                                 : m_pclDataAccess->pclGetLatestFilterNoRef());
    // A row number is worth saving only when the browse stands on a live row with no relocation or
    // refresh pending. In every other case the position is saved with row -1, which later makes
    // bSetPosition go by the saved record instead of by the row.
    if (m_bBrowseStarted && m_eRefreshCause == PNU_NONE && m_nCurrentRow >= 0 && !m_bCurrentRowDeleted) {
        const int nId = m_pclDataAccess->nKeepOriginalRecordSave(this, pclError);
        pclPosition->bSetParameters(static_cast<int>(m_nCurrentRow), nId, m_pclUserSearch, m_nDuplicateCount);
        return _bSetPositionParametersEx(pclPosition);
    }
    int nId = -1;
    // The record to save is chosen in order: the save already kept for a pending relocation, then
    // the statement's own original record, then the last added record, and finally whatever
    // original record the data access holds without a statement.
    if (m_nKeptSaveId != -1) {
        nId = m_nKeptSaveId;
    } else if (m_pclOriginalRecord != nullptr) {
        nId = m_pclDataAccess->nKeepOriginalRecordSave(this, pclError);
    } else {
        nId = m_pclDataAccess->nGetAddedRecordSave();
        if (nId == -1) nId = m_pclDataAccess->nKeepOriginalRecordSave(nullptr, pclError);
    }
    pclPosition->bSetParameters(-1, nId, m_pclUserSearch, m_nDuplicateCount);
    if (m_nKeptSaveId == -1 && m_pclOriginalRecord == nullptr) pclPosition->InvalidateRowID();
    return 1;
}

// A null position, or one that holds no saved record (-1), counts as success and changes nothing.
// Otherwise the record is placed first, then the user search and, on request, the filter are
// restored. The result is that of the placing alone.
int CNAStatement::bSetPosition(CNAPosition* pclPosition, eNAPOSITION eFlags, CNAError* pclError) {
    if (pclPosition == nullptr || pclPosition->nGetRecordSaveId() == -1) return 1;
    int bOk = 1;
    // The saved row number is used only if it can still name the same record. A row of -1, a
    // deleted record or a pending refresh sends the position through the saved record's values.
    const bool bBySearch = pclPosition->nGetRowId() == -1 || pclPosition->bDeleted() ||
                           m_pclDataAccess->bRecordDeleted(pclPosition->nGetRecordSaveId()) ||
                           m_eRefreshCause == PNU_REFRESH;
    if (bBySearch) {
        // The mark must be set before the call, because _bSetPositionBySearch reads it to stop
        // after restoring the values instead of looking for the row in the cache.
        if (m_pclDataAccess->bRecordDeleted(pclPosition->nGetRecordSaveId())) pclPosition->SetDeleted(1);
        bOk = _bSetPositionBySearch(pclPosition, pclError);
    } else {
        bOk = _bGoToRowId(pclPosition->nGetRowId(), pclPosition, pclError);
    }
    _RestaureUserSearch(pclPosition->pclGetUserSearch(), pclError);
    // Bit 0x1 asks for the filter to be restored too. This comes after the move, so
    // _bSetPositionBySearch has compared the saved filter with the one the browse was actually
    // using.
    if (static_cast<int>(eFlags) & 0x1) {
        _SetFilter(pclPosition->pclGetFilterSave());
        m_pclDataAccess->SetLatestFilter(m_pclFilter);
    }
    return bOk;
}

int CNAStatement::bSetPositionInitParcours(CNAPosition* pclPosition, eNAPOSITION eFlags, CNAError* pclError) {
    return bSetPosition(pclPosition, eFlags, pclError);
}

int CNAStatement::_bSetPositionBySearch(CNAPosition* pclPosition, CNAError* pclError) {
    // The earlier cause is read before the relocation is requested, as the test further down needs
    // to know whether a refresh was pending on entry.
    const ePARSENEEDUPDATECAUSE ePrevious = m_eRefreshCause;
    SetParseNeedUpdate(PNU_RELOCATE, pclPosition->nGetRecordSaveId());
    if (!m_pclDataAccess->bRestoreOriginalRecordSave(pclPosition->nGetRecordSaveId(), pclError)) return 0;
    if (!m_pclDataAccess->bCopyOriginalRecordToCurrentRecord(pclError)) return 0;
    m_bRecordRestored = 1;
    m_bRecordFetched = 0;
    m_nDuplicateCount = pclPosition->nGetDuplicateIndex();
    // After a refresh, or for a deleted record, no cached row is looked for: the record's values
    // are restored and the relocation requested above is left for later.
    if (ePrevious == PNU_REFRESH || pclPosition->bDeleted()) return 1;
    // The cached rows match the position only if they were read under the same filter and without
    // a table cache index. If the record is found among them, _bGoToRowId places the browse at
    // once; if not, the relocation stays pending and the result is still 1.
    if (bCacheEnabled() && m_pclTableCacheIndex == nullptr && pclPosition->pclGetFilterSave() != nullptr &&
        pclPosition->pclGetFilterSave()->bFilterEquals(m_pclFilter)) {
        const int nRow = m_pclRecordCache->nGetRecordIndice(m_pclCurrentRecord->pclGetOriginalValueNoRef());
        if (nRow >= 0) return _bGoToRowId(nRow, pclPosition, pclError);
    }
    return 1;
}

// With a cache, the row is copied from it into the original value and then into the current
// record. Without one, the server result is moved to the row and read again. The position may be
// null, in which case the duplicate count becomes 0 and no saved record is named.
int CNAStatement::_bGoToRowId(int nRow, CNAPosition* pclPosition, CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr || m_pclDataAccess == nullptr) return 0;
    if (bCacheEnabled()) {
        if (!m_pclRecordCache->bGetAt(m_pclCurrentRecord->pclGetOriginalValueNoRef(),
                                      static_cast<unsigned>(nRow), pclError)) {
            _AddError(pclError, NA_ERRORTYPE_GENERIC, 11, ERR_POSITION_INVALID, nullptr);
            return 0;
        }
        if (!m_pclDataAccess->bCopyOriginalRecordToCurrentRecord(pclError)) return 0;
        m_nDuplicateCount = pclPosition != nullptr ? pclPosition->nGetDuplicateIndex() : 0;
        int bOk = 1;
        // Copying the row does not move the table cache index, so a relocation to the saved record
        // is requested. Without an index the cached row is enough, and it becomes the statement's
        // original record straight away.
        if (m_pclTableCacheIndex != nullptr) {
            SetParseNeedUpdate(PNU_RELOCATE, pclPosition != nullptr ? pclPosition->nGetRecordSaveId() : -1);
        } else {
            SetParseNeedUpdate(PNU_NONE, -1);
            bOk = bSetStmtOriginalRecord(PD_CURRENT, pclError);
        }
        m_bRecordRestored = 1;
        m_bRecordFetched = 0;
        _SetCurrentRecord(nRow);
        return bOk;
    }
    SetParseNeedUpdate(PNU_NONE, -1);
    // The result stays 0 when there is no server statement or when the seek fails, so the caller
    // learns that the record was not reached.
    int bOk = 0;
    if (m_pclStatementSQL != nullptr && m_pclStatementSQL->bDataSeek(nRow, pclError)) {
        // The seek places the result before the row: the next move reads it.
        int bOutOfRange = 1;
        bOk = _bFetch(PD_NEXT, 1, &bOutOfRange, 1, nullptr, pclError);
        m_bOutOfRange = bOutOfRange;
        // A fetch that ran out of range read no record, so the original record is left as it was.
        // The result can then still be 1, with m_bOutOfRange telling the two outcomes apart.
        if (bOk && !bOutOfRange) bOk = m_pclCurrentRecord->bCopyCurrentRecordToOriginalRecord(pclError);
        if (bOk && !bOutOfRange) bOk = bSetStmtOriginalRecord(PD_CURRENT, pclError);
    }
    m_nDuplicateCount = pclPosition != nullptr ? pclPosition->nGetDuplicateIndex() : 0;
    return bOk;
}

int CNAStatement::bAddSavedPosition(int nId, CNAPosition* pclPosition) {
    if (pclPosition == nullptr) return 0;
    // An id saved again replaces the old position instead of hiding behind it.
    m_pclSavedPositions->bSupprime(nId);
    return m_pclSavedPositions->bAjoute(nId, pclPosition) ? 1 : 0;
}

int CNAStatement::bRemoveSavedPosition(int nId) {
    return m_pclSavedPositions->bSupprime(nId) ? 1 : 0;
}

CNAPosition* CNAStatement::pclGetSavedPosition(int nId) {
    return m_pclSavedPositions->pRecherche(nId);
}

void CNAStatement::_InvalidatePositionRowIds() {
    // Mostly none is saved: a parse of the empty table would still walk its every slot, at each
    // close of the statement.
    if (m_pclSavedPositions->dwGetNumElement() == 0) return;
    unsigned nPosition = 0;
    CNAPosition* pclPosition = nullptr;
    while (m_pclSavedPositions->bParseTable(&nPosition, 0, &pclPosition, nullptr))
        if (pclPosition != nullptr) pclPosition->InvalidateRowID();
}

// Needs the record to be still present in the cache, because its row is looked up by id. Saved
// positions on that row are marked deleted, which makes bSetPosition use their saved values
// instead of the row number.
void CNAStatement::_UpdateSavedPositionAfterDelete(CNARecordId* pclId) {
    if (m_pclRecordCache == nullptr || pclId == nullptr) return;
    const int nRow = m_pclRecordCache->nGetRecordIndice(pclId);
    if (nRow < 0) return;
    if (m_nCurrentRow == nRow) m_bCurrentRowDeleted = 1;
    unsigned nPosition = 0;
    CNAPosition* pclPosition = nullptr;
    while (m_pclSavedPositions->bParseTable(&nPosition, 0, &pclPosition, nullptr))
        if (pclPosition != nullptr && pclPosition->nGetRowId() == nRow) pclPosition->SetDeleted(1);
}

// --- Write notifications -------------------------------------------------------------------------

void CNAStatement::OnNotifyOperation(eNAQUERYTYPE eType, int n, CNAStatement* pclWriter,
                                     NA_WRITEPARSEFLAGS eFlags, CNARecordValue* pclBefore,
                                     CNAError* pclError) {
    // The statement that wrote skips this block, but not the browse handling after it. For the
    // others, a table cache index takes the notification itself, a completed shared cache needs
    // nothing more, and a browse with its own cache or none uses the handlers below.
    if (pclWriter != this) {
        CNATableCache* pclTableCache =
            m_pclDataAccess != nullptr ? m_pclDataAccess->pclGetTableCacheNoRef() : nullptr;
        if (m_pclTableCacheIndex != nullptr) {
            m_pclTableCacheIndex->OnNotifyOperation(eType, n, static_cast<unsigned>(eFlags), pclError);
        } else if (pclTableCache != nullptr && pclTableCache->bIsRecordCache(m_pclRecordCache) &&
                   pclTableCache->bCacheCompleted()) {
            // The data access wrote into the whole cache that this browse reads already.
        } else {
            // The cases are the values of QT_INSERT, QT_DELETE and QT_UPDATE. Other kinds,
            // QT_DELETEALL (5) among them, change nothing at this step.
            switch (static_cast<int>(eType)) {
                case 3:
                    OnNotifyInsertOperation(pclWriter, eFlags, pclError);
                    break;
                case 4:
                    OnNotifyDeleteOperation(pclWriter, eFlags, pclError);
                    break;
                case 2:
                    OnNotifyUpdateOperation(pclWriter, eFlags, pclError);
                    break;
                default:
                    break;
            }
        }
    }
    // A browse without a current row has no place that an update or a delete could disturb. An
    // insert goes on even then: with m_nCurrentRow at -1, the added record may be the one the
    // browse has to continue from.
    if (!m_bBrowseStarted || (eType != QT_INSERT && m_nCurrentRow < 0)) return;
    const bool bMarkRead = bHas(eFlags, WPF_RECORD_CHANGED);
    if (eType == QT_UPDATE && pclBefore != nullptr && m_pclOriginalRecord != nullptr) {
        const bool bCachedRow = m_pclRecordCache != nullptr &&
                                m_pclRecordCache->bRecordInCache(static_cast<unsigned>(m_nCurrentRow));
        // The shortcut needs all three: the row is not in a cache, the record before the write was
        // this very row, and the browse item kept its value. If the item had changed, the row
        // could have a new place in the order, so the general path below must relocate.
        if (!bCachedRow && _bWrittenRecordIsCurrentRow(pclBefore) && _bBrowseItemUnchanged()) {
            bKeepModifiedRecordSave(m_nCurrentRow, m_pclDataAccess->nKeepCurrentRecordSave(pclError));
            // The row is the written record from now on, its new place included: the browse goes on
            // from it and finds it again by it.
            bSetStmtOriginalRecord(PD_CURRENT, pclError);
            return;
        }
    } else if (eType == QT_DELETE && m_eRefreshCause != PNU_REFRESH) {
        // The deleted record is the writer's current one, or this statement's own when no writer
        // is given. Its id may be null if the record has no current value.
        CNARecord* pclRecord =
            pclWriter != nullptr ? pclWriter->pclGetCurrentRecordNoRef() : m_pclCurrentRecord;
        CNARecordId* pclId = pclRecord != nullptr && pclRecord->pclGetCurrentValueNoRef() != nullptr
                                 ? pclRecord->pclGetCurrentValueNoRef()->pclGetRecordIdNoRef()
                                 : nullptr;
        // With a cache, the record is known if its id still has a row there; without one, it must
        // be the statement's own original record. A known deletion leaves the browse where it is,
        // with no relocation requested.
        const bool bKnown = m_pclRecordCache != nullptr
                                ? pclId != nullptr && m_pclRecordCache->nGetRecordIndice(pclId) >= 0
                                : bEqualStmtOriginalRecordId(pclId, pclError) != 0;
        if (bKnown) {
            if (bMarkRead) bSetStmtOriginalRecord(PD_CURRENT, pclError);
            return;
        }
    }
    // A table read on the empty item is read in the server's own order, where no record can be found
    // again (and an added row has no place): whatever the write, it goes on in the rows it read.
    if (_bBrowseWithoutOrder()) return;
    // The browse the program reads through goes on from the record it added, found again in its
    // order at its next move, as from a record it modified.
    if (bMarkRead || (eType == QT_INSERT && m_pclDataAccess != nullptr &&
                      m_pclDataAccess->pclGetCurrentStatementNoRef() == this))
        bSetStmtOriginalRecord(PD_CURRENT, pclError);
    // With an index or a cache, the record can be looked up in the rows held, so a relocation is
    // enough. Without either, the rows have to be read again.
    bSetParseNeedUpdate(
        m_pclTableCacheIndex != nullptr || m_pclRecordCache != nullptr ? PNU_RELOCATE : PNU_REFRESH,
        pclError);
}

// True only when the browse names no item, uses no table cache index and its source is not a
// query. OnNotifyOperation then leaves the browse alone.
bool CNAStatement::_bBrowseWithoutOrder() const {
    return m_sBrowseItemName.pszGet()[0] == L'\0' && m_pclTableCacheIndex == nullptr &&
           (m_pclDataAccess == nullptr || !m_pclDataAccess->bSourceIsQuery());
}

bool CNAStatement::_bWrittenRecordIsCurrentRow(const CNARecordValue* pclBefore) const {
    if (!pclBefore->bEquals(m_pclOriginalRecord, 1)) return false;
    // Records told apart by their rows' places may hold the same values on other rows (identical
    // rows, rows that differ in columns the record leaves out): the same values are another row
    // unless the place is the same.
    CNARecordId* pclBeforeId = pclBefore->pclGetRecordIdNoRef();
    // Without a row place, equal values settle the matter. With one, take two rows that both hold
    // (5, "A"): the values match, but the ids differ, so the written row is not taken for the
    // current one. A current row without an id counts as different.
    if (pclBeforeId == nullptr || pclBeforeId->eGetRecordIdType() != NA_RECORDID_ROWID) return true;
    CNARecordId* pclOwnId = m_pclOriginalRecord->pclGetRecordIdNoRef();
    return pclOwnId != nullptr && pclOwnId->bEqualRecordId(pclBeforeId) != 0;
}

// Answers without reading a value when there is no current record, no browse item, no such column,
// or the item is a composed key: these are reported as unchanged. Otherwise the column's modified
// state decides.
int CNAStatement::_bBrowseItemUnchanged() {
    if (m_pclCurrentRecord == nullptr || m_sBrowseItemName.pszGet()[0] == L'\0') return 1;
    CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(m_sBrowseItemName.pszGet());
    if (pclColumn == nullptr || pclColumn->bIsComposedKey()) return 1;
    return !pclColumn->bValueModified(nullptr);
}

void CNAStatement::OnNotifyInsertOperation(CNAStatement* pclWriter, NA_WRITEPARSEFLAGS eFlags,
                                           CNAError* pclError) {
    const bool bCacheCount = bHas(m_eBrowseFlags, WPF_CACHE_COUNT);
    const bool bMarkRead = bHas(eFlags, WPF_RECORD_CHANGED);
    // The new record enters this browse's cache only if the browse asked for cached counting or
    // the write marks the record as changed; other inserts leave the cached rows as they are.
    if (!(bCacheCount || bMarkRead) || m_pclRecordCache == nullptr) return;
    CNARecord* pclRecord = pclWriter != nullptr ? pclWriter->pclGetCurrentRecordNoRef() : m_pclCurrentRecord;
    if (pclRecord == nullptr) return;
    const int bReverse = m_pclTableCacheIndex == nullptr && bInvertFetch();
    m_pclRecordCache->nOnNotifyOperation(QT_INSERT, pclRecord->pclGetCurrentValueNoRef(), nullptr,
                                         static_cast<unsigned>(eFlags), bReverse, pclError);
    // An inverted fetch puts the new record first, at row 0; otherwise it goes last, so a cache
    // that grows from 5 to 6 rows makes row 5 current. The browse moves there only if all rows
    // were fetched, or if both flags are set.
    if (m_pclRecordCache->bIsFetchComplete() || (bCacheCount && bMarkRead))
        _SetCurrentRecord(bReverse ? 0 : m_pclRecordCache->nGetCount() - 1);
}

void CNAStatement::OnNotifyUpdateOperation(CNAStatement*, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    if (bCacheEnabled() && m_pclDataAccess != nullptr)
        m_pclDataAccess->nUpdateRecordInCache(eFlags, m_pclRecordCache, pclError);
}

void CNAStatement::OnNotifyDeleteOperation(CNAStatement* pclWriter, NA_WRITEPARSEFLAGS eFlags,
                                           CNAError* pclError) {
    CNARecord* pclRecord = pclWriter != nullptr ? pclWriter->pclGetCurrentRecordNoRef() : m_pclCurrentRecord;
    CNARecordValue* pclValue = pclRecord != nullptr ? pclRecord->pclGetCurrentValueNoRef() : nullptr;
    CNARecordId* pclId = pclValue != nullptr ? pclValue->pclGetRecordIdNoRef() : nullptr;
    if (m_pclRecordCache != nullptr) {
        // Saved positions are marked before the cache hears of the deletion: the marking finds the
        // row by the record's id, which the cache may no longer know afterwards.
        _UpdateSavedPositionAfterDelete(pclId);
        m_pclRecordCache->nOnNotifyOperation(QT_DELETE, nullptr, pclValue, static_cast<unsigned>(eFlags), 0,
                                             pclError);
    }
    if (pclId != nullptr && bEqualStmtOriginalRecordId(pclId, pclError)) bSaveDeletedRecord(-1);
}

// --- Relocation and the table cache --------------------------------------------------------------

int CNAStatement::bUpdateParsePositionInRecordCache(CNAError* pclError) {
    // Without a kept record or a cache there is nothing to find, and the pending cause is simply
    // cleared.
    if (m_nKeptSaveId != -1 && m_pclRecordCache != nullptr) {
        if (!_bRestaureOriginalRecord(pclError)) return 0;
        int nRow = m_pclRecordCache->nGetRecordIndice(m_pclOriginalRecord);
        if (nRow < 0 && !m_pclRecordCache->bIsFetchComplete()) {
            // The record may lie in the part of the result not read yet.
            if (!_bCompleteCache(pclError) || !_bRestaureOriginalRecord(pclError)) return 0;
            // The lookup is repeated on the original record restored once more after the cache was
            // completed, so that it does not depend on what reading the remaining rows left in it.
            nRow = m_pclRecordCache->nGetRecordIndice(m_pclOriginalRecord);
        }
        // The cache is complete here, so the record is really gone. CurrentRecordNotFound breaks
        // the browse and the return skips the reset below, which leaves the relocation cause set.
        if (nRow < 0) {
            CurrentRecordNotFound(m_sBrowseItemName.pszGet(), SOURCE_STATEMENT, 8, pclError);
            return 0;
        }
        _SetCurrentRecord(nRow);
    }
    m_eRefreshCause = PNU_NONE;
    return 1;
}

// The return value and *pbFound say different things: 0 means a failure, while 1 with *pbFound at
// 0 means the record was not found but the browse was still given a row. With no kept record there
// is nothing to find, and *pbFound is 1.
int CNAStatement::bUpdateParsePositionInCacheIndex(int* pbFound, CNAError* pclError) {
    if (m_nKeptSaveId == -1) {
        *pbFound = 1;
        return 1;
    }
    *pbFound = 0;
    if (m_pclDataAccess == nullptr || m_pclCurrentRecord == nullptr) return 0;
    if (m_pclTableCacheIndex == nullptr && !_bCreateTableCacheIndex(pclError)) return 0;
    // The index reads the kept record from the record's original value.
    if (!_bRestaureOriginalRecord(pclError) ||
        !m_pclDataAccess->bRestoreOriginalRecordSave(m_nKeptSaveId, pclError))
        return 0;
    if (!m_pclTableCacheIndex->bSetCurrentPos(-1, m_nDuplicateCount, pbFound, pclError)) return 0;
    int nRow = m_pclTableCacheIndex->nGetCurrentRecordId();
    if (nRow == -1 && m_pclTableCacheIndex->nGetRecordNbr() > 0) {
        // Past the last record: the browse stands on the last one.
        if (!m_pclTableCacheIndex->bGetRecordPosition(PD_LAST, 1, &nRow, nullptr, pclError)) return 0;
    }
    _SetCurrentRecord(nRow);
    // The pending cause is cleared only when the record was found and read from the cache.
    // Otherwise it stays set, even though the current row has just been moved. An empty index
    // leaves that row at -1.
    if (*pbFound) {
        if (m_pclRecordCache == nullptr ||
            !m_pclRecordCache->bGetAt(m_pclOriginalRecord, static_cast<unsigned>(nRow), pclError))
            return 0;
        m_eRefreshCause = PNU_NONE;
    }
    return 1;
}

// Leaves the browse broken, out of range and without a found record, then raises the error and
// adds the dump of the record's values to it. The caller still has to return its own failure.
void CNAStatement::CurrentRecordNotFound(const wchar_t* pszItem, int nSource, int nSite, CNAError* pclError) {
    m_bBrowseBroken = 1;
    m_bOutOfRange = 1;
    m_bFound = 0;
    // The runtime tells a vanished record from other failures by the error type, as for an UPDATE
    // that found no row.
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_RECORDCHANGED, nSource, nSite, pclGetConnectionNoRef(),
                           _pszGetLogicalTableName(), pszItem, ERR_RECORD_NOT_FOUND);
    _AddRecordDump(pclError);
}

int CNAStatement::bOpenUsingTableCache(CNAError* pclError) {
    if (m_pclTableCacheIndex != nullptr) {
        m_eRefreshCause = PNU_NONE;
        return 1;
    }
    CNATableCache* pclTableCache =
        m_pclDataAccess != nullptr ? m_pclDataAccess->pclGetTableCacheNoRef() : nullptr;
    // The full cache is asked for before the statement is closed, so a table that has none leaves
    // an open browse untouched. Once past this point, a failure to create the index leaves the
    // statement closed.
    if (pclTableCache == nullptr || pclTableCache->pclGetFullCache(pclError) == nullptr) return 0;
    Close();
    if (!_bCreateTableCacheIndex(pclError)) return 0;
    m_bBrowseStarted = 1;
    _SaveFilterAtStart();
    return 1;
}

int CNAStatement::_bCreateTableCacheIndex(CNAError* pclError) {
    CNATableCache* pclTableCache =
        m_pclDataAccess != nullptr ? m_pclDataAccess->pclGetTableCacheNoRef() : nullptr;
    if (pclTableCache == nullptr) return 0;
    // The kept record and the pending cause are set aside while the index is made and put back on
    // success and failure alike. bUpdateParsePositionInCacheIndex relies on this, as it reads
    // m_nKeptSaveId again after the call.
    const int nKept = m_nKeptSaveId;
    const ePARSENEEDUPDATECAUSE eCause = m_eRefreshCause;
    m_nKeptSaveId = -1;
    m_eRefreshCause = PNU_NONE;
    // A key item that differs from the browse item replaces it, because the column lookup below
    // and later searches go by the browse item's name.
    if (m_sKeyItemName.pszGet()[0] != L'\0' &&
        std::wcscmp(m_sKeyItemName.pszGet(), m_sBrowseItemName.pszGet()) != 0)
        m_sBrowseItemName.Set(m_sKeyItemName.pszGet());
    CNAColumn* pclColumn = m_pclCurrentRecord != nullptr
                               ? m_pclCurrentRecord->pclGetColumnNoRef(m_sBrowseItemName.pszGet())
                               : nullptr;
    // A query run as written is read in its own order without an item: the rows as its result gave
    // them, which the cache holds in that order.
    const bool bOwnOrder = m_sBrowseItemName.pszGet()[0] == L'\0' && m_pclDataAccess != nullptr &&
                           m_pclDataAccess->bRequeteSansCorrection();
    CNATableCacheIndex* pclIndex = pclColumn != nullptr || bOwnOrder
                                       ? pclTableCache->pclGetCacheIndex(this, pclColumn, pclError)
                                       : nullptr;
    if (pclColumn == nullptr && !bOwnOrder)
        _AddError(pclError, NA_ERRORTYPE_GENERIC, 16, ERR_ITEM_UNKNOWN, m_sBrowseItemName.pszGet());
    if (pclIndex != nullptr) {
        // The new reference is taken before the old one is dropped. If the cache hands back the
        // index already in use, the opposite order could destroy it in between.
        pclIndex->dwAddRef();
        CZTUnknown::_Release(m_pclTableCacheIndex);
        m_pclTableCacheIndex = pclIndex;
        _SetRecordCache(pclIndex->pclGetRecordCacheNoRef());
    }
    m_nKeptSaveId = nKept;
    m_eRefreshCause = eCause;
    // Without an index the method stops before anything is freed, so the statement keeps its
    // server result and can go on reading from it.
    if (pclIndex == nullptr) return 0;
    // The browse reads the cache from now on: its server result is no longer needed.
    _FreeRecordSaveTab();
    ReleaseRef(m_pclStatementSQL);
    m_pclPSQLStatementSQL = nullptr;
    return 1;
}

int CNAStatement::DestroyCacheIndex(CNAError* pclError) {
    if (m_pclTableCacheIndex == nullptr) return 1;
    if (m_bBrowseStarted) {
        // A browse that stands on no row has no record to be found again, so it is broken.
        // Otherwise it is asked to relocate, since the index that gave its place is about to go.
        if (m_nCurrentRow < 0) {
            m_bBrowseBroken = 1;
            m_bOutOfRange = 1;
            m_bFound = 0;
        } else {
            bSetParseNeedUpdate(PNU_RELOCATE, pclError);
        }
    }
    CNATableCacheIndex* pclIndex = m_pclTableCacheIndex;
    m_pclTableCacheIndex = nullptr;
    CZTUnknown::_Release(pclIndex);
    ReleaseRef(m_pclRecordCache);
    // Row numbers in saved positions counted rows of the cache just released. Once they are
    // invalidated, bSetPosition goes by the saved records.
    _InvalidatePositionRowIds();
    return 1;
}

// --- Fractions -----------------------------------------------------------------------------------

int CNAStatement::bQPositionne(unsigned int nPerMille, eNA_PRECISION, NA_WRITEPARSEFLAGS eFlags,
                               CNAError* pclError) {
    // Turns a fraction in thousandths into a number of records to skip from the first one. A
    // fraction of 0 needs no count and keeps the step of 1.
    if (m_pclDataAccess == nullptr) return 0;
    int64_t nStep = 1;
    if (nPerMille != 0) {
        int64_t nCount = 0;
        if (!m_pclDataAccess->bGetNbEnr(&nCount, pclError, 16, Flags(WPF_CACHE_COUNT), this,
                                        static_cast<eNA_PARSEDIRECTION>(-1)))
            return 0;
        // The product is made in 64 bits and rounded down: 250 of 2000 records gives 500. A small
        // fraction such as 1 of 300 gives 0, which is raised to 1.
        nStep = static_cast<int64_t>(nPerMille) * nCount / 1000;
        if (nStep < 1) nStep = 1;
    }
    eNA_LOCKTYPE eLock = static_cast<eNA_LOCKTYPE>(1);
    return m_pclDataAccess->bSkipRecord(m_sBrowseItemName.pszGet(), PD_FIRST, nStep, 1,
                                        static_cast<eNA_LOCKTYPE>(0), &eLock,
                                        Flags(static_cast<uint32_t>(eFlags) | WPF_SKIP), pclError);
}

int CNAStatement::bQPositionCourante(int* pnPerMille, eNA_PRECISION, CNAError* pclError) {
    *pnPerMille = 1;
    // The answer is already 1 at this point, and stays so for an empty result or for a failure.
    if (m_pclDataAccess == nullptr) return 0;
    int64_t nCount = 0;
    int64_t nPosition = 0;
    if (m_pclDataAccess->pclGetTableCacheNoRef() != nullptr && m_pclRecordCache != nullptr) {
        if (!m_pclRecordCache->bIsFetchComplete() && !_bCompleteCache(pclError)) return 0;
        nCount = m_pclRecordCache->nGetCount();
        if (nCount == 0) return 1;
        if (m_pclTableCacheIndex != nullptr) {
            int bFound = 1;
            // A pending relocation is carried out first, as the index would otherwise count from
            // an outdated place. Whether the record itself was found is not checked: its
            // neighbour's rank serves as well.
            if (m_eRefreshCause != PNU_NONE && !bUpdateParsePositionInCacheIndex(&bFound, pclError)) return 0;
            nPosition = m_pclTableCacheIndex->nGetPreviousRecordNbr() + 1;
        } else {
            nPosition = m_nCurrentRow + 1;
        }
    } else {
        int64_t nTotal = 0;
        if (!m_pclDataAccess->bGetNbEnr(&nTotal, pclError, 16, Flags(WPF_CACHE_COUNT), this,
                                        static_cast<eNA_PARSEDIRECTION>(-1)))
            return 0;
        nCount = nTotal;
        // m_nCurrentRow gives the rank only in the first window of a plain browse. With a search,
        // a pending cause or a later window, the records before the current one are counted
        // instead, and one is added for the record itself.
        if (nCount != 0 && (bExistRechercheObject() || m_eRefreshCause != PNU_NONE || !m_bFirstWindow)) {
            int64_t nBefore = 0;
            if (!m_pclDataAccess->bGetNbEnr(&nBefore, pclError, 16, Flags(WPF_CACHE_COUNT), this,
                                            PD_PREVIOUS))
                return 0;
            nPosition = nBefore + 1;
        } else if (bInvertFetch()) {
            // An inverted fetch numbers its rows from the end: of 10 records, row 0 is the 10th
            // and row 9 the 1st.
            nPosition = nCount - m_nCurrentRow;
        } else {
            nPosition = m_nCurrentRow + 1;
        }
    }
    // Rounds up, so that a valid position never gives 0: record 1 of 5000 gives 1, record 1 of 3
    // gives 334, and the last record gives 1000.
    if (nCount > 0) *pnPerMille = static_cast<int>((nPosition * 1000 + nCount - 1) / nCount);
    return 1;
}

// --- Filters -------------------------------------------------------------------------------------

CNAFilter* CNAStatement::pclAllocFilter() {
    // Returns null when memory runs out, which the callers test for. The object is handed over
    // without a reference of the statement's own; _SetFilter adds it.
    return new (std::nothrow) CNAFilter(pclGetConnectionNoRef());
}

CNARecherche* CNAStatement::pclAllocRecherche() {
    return new (std::nothrow) CNARecherche(pclGetConnectionNoRef());
}

int CNAStatement::bSetFilter(const wchar_t* pszItem, const CAny* pclLow, int nLowFlags, const CAny* pclHigh,
                             int nHighFlags, ISQLParserInformation* piInfo, CNAError* pclError) {
    INAItemDescription* piItem = _pclGetItem(pszItem);
    if (piItem == nullptr) {
        _AddError(pclError, NA_ERRORTYPE_GENERIC, 14, ERR_ITEM_UNKNOWN, pszItem);
        return 0;
    }
    // A count of 2 or more means someone else holds this filter too. The statement lets go of it
    // and _pclGetFilter makes a new one, so the new bounds do not alter the filter the other
    // holder sees.
    if (m_pclFilter != nullptr && m_pclFilter->nGetRefCount() >= 2) ReleaseRef(m_pclFilter);
    CNAFilter* pclFilter = _pclGetFilter();
    int bOk = 0;
    if (pclFilter != nullptr)
        bOk = pclFilter->bSetFilter(m_pclCurrentRecord, piItem, pclLow, nLowFlags, pclHigh, nHighFlags,
                                    piInfo, 0, pclError);
    // The one refusal the filter cannot word itself: the item is described but has no column in
    // the current record, so it cannot be filtered on.
    if (!bOk && pclError != nullptr && pclError->eGetErrorLevel() == NA_ERRORLEVEL_NONE)
        _AddError(pclError, NA_ERRORTYPE_GENERIC, 14, ERR_ITEM_UNKNOWN, pszItem);
    // Paths past the null test all end here, failed ones included, so the item's reference is
    // given back exactly once.
    piItem->nExternalRelease();
    return bOk;
}

// The new filter is referenced before the old one is released, which keeps it alive when both are
// the same object. Passing null leaves the statement without a filter.
void CNAStatement::_SetFilter(CNAFilter* pclFilter) {
    if (pclFilter != nullptr) pclFilter->AddRef();
    ReleaseRef(m_pclFilter);
    m_pclFilter = pclFilter;
}

// A null save leaves the present filter in place, whereas a save that holds no filter removes it.
// The active state is put back separately, since it may have changed on the filter since the save.
void CNAStatement::_SetFilter(CNAFilterSave* pclSave) {
    if (pclSave == nullptr) return;
    _SetFilter(pclSave->pclGetFilterNoRef());
    if (m_pclFilter != nullptr) m_pclFilter->ActivateFilter(pclSave->bGetActive());
}

void CNAStatement::DesactivateFilter() {
    if (bExistFilter()) m_pclFilter->ActivateFilter(0);
}

CNAFilter* CNAStatement::_pclGetFilter() {
    if (m_pclFilter == nullptr) _SetFilter(pclAllocFilter());
    return m_pclFilter;
}

CNAFilter* CNAStatement::pclActivateFilter() {
    CNAFilter* pclFilter = _pclGetFilter();
    if (pclFilter != nullptr) pclFilter->ActivateFilter(1);
    return pclFilter;
}

// A filter that was switched off by DesactivateFilter does not count as existing, although the
// statement still holds it and pclActivateFilter can switch it on again.
int CNAStatement::bExistFilter() const {
    return m_pclFilter != nullptr && m_pclFilter->bIsFilterActive();
}

void CNAStatement::SetParseStarted() {
    m_bBrowseStarted = 1;
    // Records the filter in force at the start, which bGetPosition later compares with the current
    // one.
    _SaveFilterAtStart();
}

// --- Searches ------------------------------------------------------------------------------------

CNARecherche* CNAStatement::pclGetRecherche() {
    // Creates the search on first use and returns it with an extra reference that the caller must
    // release, as _bSetRecherche does. The result is null if the search could not be allocated.
    if (m_pclSearch == nullptr) _SetRecherche(pclAllocRecherche());
    if (m_pclSearch != nullptr) m_pclSearch->AddRef();
    return m_pclSearch;
}

void CNAStatement::_SetRecherche(CNARecherche* pclSearch) {
    if (pclSearch != nullptr) pclSearch->AddRef();
    ReleaseRef(m_pclSearch);
    m_pclSearch = pclSearch;
}

void CNAStatement::AnnuleRecherche() {
    if (m_pclSearch != nullptr) m_pclSearch->Cancel();
}

// The user's search is always cancelled, but the search object only when it does not serve an
// internal search, which must outlive the user's.
void CNAStatement::AnnuleRechercheUser() {
    m_pclUserSearch->CancelUserSearch();
    if (!m_bInternalSearch) AnnuleRecherche();
}

void CNAStatement::DesactivateRecherche() {
    if (m_pclSearch != nullptr) m_pclSearch->Desactivate();
}

void CNAStatement::DesactivateRechercheUserAndInternal() {
    m_pclUserSearch->CancelUserSearch();
    DesactivateRecherche();
    m_bInternalSearch = 0;
}

void CNAStatement::PrepareInternalSearch() {
    m_bInternalSearch = 1;
}

// Copies the saved search and marks it internal, so a later AnnuleRechercheUser leaves the search
// object alone. The found state is worked out again from the current record, which is why
// bSetPosition calls this after placing the record.
void CNAStatement::_RestaureUserSearch(CNAUserSearch* pclSearch, CNAError* pclError) {
    if (pclSearch == nullptr) return;
    m_pclUserSearch->Copy(pclSearch);
    m_bInternalSearch = 1;
    m_bFound = m_pclUserSearch->bGetQTrouve(m_pclCurrentRecord, pclError);
    m_bOutOfRange = 0;
}

void CNAStatement::bSetContinueParcours(eNA_PARSEDIRECTION eDirection) {
    if (m_pclSearch != nullptr) m_pclSearch->bSetContinueParcours(eDirection);
}

int CNAStatement::_bSetRecherche(INAItemDescription* piItem, const wchar_t* pszItem, const CAny* pclValue,
                                 eNA_PARSEDIRECTION eDirection, int bGeneric, CNAError* pclError) {
    // The unknown item is reported here for both forms of bSetUserSearch, which pass a null item
    // on without testing it.
    if (piItem == nullptr) {
        _AddError(pclError, NA_ERRORTYPE_GENERIC, 13, ERR_ITEM_UNKNOWN, pszItem);
        return 0;
    }
    CNARecherche* pclSearch = pclGetRecherche();
    int bOk = 0;
    if (pclSearch != nullptr) {
        // The search object asks whether the seek is exact, the runtime says whether it is generic.
        bOk = pclSearch->bSetRecherche(m_pclCurrentRecord, piItem, pclValue, eDirection, bGeneric ? 0 : 1,
                                       static_cast<int>(m_eBrowseFlags), pclError);
        pclSearch->nRelease();
    }
    return bOk;
}

int CNAStatement::bSetUserSearch(const wchar_t* pszItem, const CAny* pclValue, eNA_PARSEDIRECTION eDirection,
                                 int bGeneric, CNAError* pclError) {
    INAItemDescription* piItem = _pclGetItem(pszItem);
    const int bOk = bSetUserSearch(piItem, pszItem, pclValue, eDirection, bGeneric, pclError);
    // The reference belongs to this form, which looked the item up by name; the form that receives
    // an item leaves it to its caller.
    if (piItem != nullptr) piItem->nExternalRelease();
    return bOk;
}

int CNAStatement::bSetUserSearch(INAItemDescription* piItem, const wchar_t* pszItem, const CAny* pclValue,
                                 eNA_PARSEDIRECTION eDirection, int bGeneric, CNAError* pclError) {
    // The user search is filled first because its copy of the value may be the one sought below.
    // It is replaced even when the seek then fails.
    m_pclUserSearch->SetUserSearch(piItem, pclValue, bGeneric ? 0u : 1u);
    m_bInternalSearch = 0;
    // A value held whole in its area is read from the search's own copy from here on: the copy holds
    // the runtime's value's bytes and marks, and the search's copies of it are then made between
    // this library's values, without emptying and re-typing their targets.
    const CAny* pclUserValue = m_pclUserSearch->pclGetValue();
    const CAny* pclSought =
        pclValue != nullptr && bValeurFixeDeLaBibliotheque(*pclUserValue) ? pclUserValue : pclValue;
    const int bOk = _bSetRecherche(piItem, pszItem, pclSought, eDirection, bGeneric, pclError);
    // A seek sets a new place for the browse, so any pending relocation to the earlier record is
    // dropped, whether or not the seek could be set up.
    SetParseNeedUpdate(PNU_NONE, -1);
    // A seek that could not be set up reads nothing: the record of the verb before is not its find.
    if (!bOk) m_bFound = 0;
    return bOk;
}
