/*
 * Holds records by row number in parallel tables: record bytes, serialised ids, states, hash
 * flags, memo slots and server texts, with a hash table leading from a serialised id back to its
 * row. Appends and inserts go through _bStoreRow, which stores the record and its memo values
 * before the id, because an id of the record-values type points at the stored bytes. A change of
 * row numbers must reach the parallel tables and the hash entries together. The derived cache of
 * saved records adds a count of holders per row and reuses rows whose count fell to zero.
 */
#include "access/record_cache.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "access/neighbour_calls.h"
#include "access/record.h"
#include "access/record_id.h"
#include "statement/kq_record.h"
#include "toolkit/hash_table.h"

namespace {
// The hash table carries a row number in its pointer-sized value. Row 0 becomes a null pointer, so
// a lookup must be judged by its return code and not by the value.
void* pRowWord(int nRow) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(nRow));
}
int nWordRow(void* p) {
    return static_cast<int>(reinterpret_cast<intptr_t>(p));
}
}  // namespace

// ---- Hooks of the serialised tables -----------------------------------------------------------------------

size_t CTSimpleTableHooks<CNAKQRecord>::nGetDataSize(const CNAKQRecord* pclRecord) {
    return pclRecord->nGetBlockLength();
}
// A record without a block leaves the target bytes untouched.
void CTSimpleTableHooks<CNAKQRecord>::Serialize(const CNAKQRecord* pclRecord, unsigned char* pby, size_t n) {
    if (pclRecord->pbyGetBlock() != nullptr && n != 0) memcpy(pby, pclRecord->pbyGetBlock(), n);
}
void CTSimpleTableHooks<CNAKQRecord>::Deserialize(CNAKQRecord* pclRecord, const unsigned char* pby,
                                                  size_t n) {
    // Records of one cache share their layout; never write past the receiving block.
    const size_t nCopy = n < pclRecord->nGetBlockLength() ? n : pclRecord->nGetBlockLength();
    // Serialize reads from pbyGetBlock and this writes from the null flags on, so a round trip
    // relies on the flags standing at the start of the block. With n = 40 and a block of 32 bytes,
    // 32 are copied.
    if (nCopy != 0 && pclRecord->pbyGetNullValuesFlags() != nullptr)
        memcpy(pclRecord->pbyGetNullValuesFlags(), pby, nCopy);
}

// The size depends on the id type: fixed for a record-values id, 8 bytes plus the value's bytes
// for a row id.
size_t CTSimpleTableHooks<CNARecordId>::nGetDataSize(const CNARecordId* pclId) {
    return pclId->nGetSerializedSize();
}
void CTSimpleTableHooks<CNARecordId>::Serialize(const CNARecordId* pclId, unsigned char* pby, size_t n) {
    pclId->Serialize(pby, n);
}
void CTSimpleTableHooks<CNARecordId>::Deserialize(CNARecordId* pclId, const unsigned char* pby, size_t n) {
    pclId->DeSerialize(pby, n);
}

// ---- Record cache
// ---------------------------------------------------------------------------------------------

CNARecordCache::CNARecordCache()
    : m_ptabMemo(new CRefArray<CNARecordMemo>(100, 30)),
      m_tabStates(100, 30),
      m_tabHashed(100, 30),
      m_pclIdHash(new CHashTableBounce(7)) {}

// SupprimeTout needs both the hash and the memo array, so it runs before they are deleted. The
// class name is spelled out because the derived part is already destroyed here and no override can
// run.
CNARecordCache::~CNARecordCache() {
    CNARecordCache::SupprimeTout();
    free(m_pbyLookup);
    if (m_pclWork != nullptr) m_pclWork->nRelease();
    delete m_pclIdHash;
    delete m_ptabMemo;
}

void CNARecordCache::SetGrowStep(int nRowsPerBlock, int nMaxBlockSize) {
    m_tabRecords.SetGrowStep(nRowsPerBlock, nMaxBlockSize);
    m_tabIds.SetGrowStep(nRowsPerBlock, nMaxBlockSize);
    // A step of zero or less leaves the memo array's own step as it was.
    if (nRowsPerBlock > 0) m_ptabMemo->SetPas(nRowsPerBlock);
}

void CNARecordCache::Enable(int bEnable) {
    if (bEnable)
        m_dwFlags |= FLAG_ENABLED;
    else
        m_dwFlags &= ~FLAG_ENABLED;
}

// Ignored while the cache is disabled.
void CNARecordCache::SetFetchComplete() {
    if ((m_dwFlags & FLAG_ENABLED) != 0) m_dwFlags |= FLAG_FETCH_COMPLETE;
}

// The first value that carries an id settles the id type for the whole cache and gives the hash
// its compare and hash functions. This has to happen before the first key is added; later calls
// return at once, even after SupprimeTout, which keeps the type.
void CNARecordCache::_SetRecordIdType(const CNARecordValue* pclValue) {
    if (m_eIdType != NA_RECORDID_NONE || pclValue == nullptr) return;
    const CNARecordId* pclId = pclValue->pclGetRecordIdNoRef();
    if (pclId == nullptr) return;
    m_eIdType = pclId->eGetRecordIdType();
    pclId->SetHashTableFct_SerializedObject(m_pclIdHash);
}

// Null means either that the array does not reach this row or that the row has no memo values.
CNARecordMemo* CNARecordCache::_pclGetMemoSlot(int nRow) const {
    if (nRow < 0 || nRow >= m_ptabMemo->nGetNbElement()) return nullptr;
    return (*m_ptabMemo)[nRow];
}

// Copies the source's memo values into the row's slot, creating the slot on first use. Null is
// returned when memory runs out.
CNARecordMemo* CNARecordCache::_pclSetMemo(int nRow, const CNARecordMemo* pclSource, CNAError* pclError) {
    CNARecordMemo* pclNull = nullptr;
    // Slots are made on demand, so the array may be shorter than the row count. With 2 slots and
    // nRow = 4, three null slots are added, for rows 2, 3 and 4.
    while (m_ptabMemo->nGetNbElement() <= nRow)
        if (!m_ptabMemo->Ajoute(&pclNull)) return nullptr;
    CNARecordMemo* pclSlot = (*m_ptabMemo)[nRow];
    if (pclSlot == nullptr) {
        pclSlot = new (std::nothrow) CNARecordMemo();
        if (pclSlot == nullptr) {
            naccess::SetNoMemory(pclError);
            return nullptr;
        }
        // This is the cache's own reference, dropped by Supprime or SupprimeTout.
        pclSlot->dwAddRef();
        m_ptabMemo->SetAt(&pclSlot, nRow);
    }
    pclSlot->bCopyRecordMemo(pclSource, pclError);
    return pclSlot;
}

// The key given to the hash is the address of the id's bytes inside m_tabIds, so those bytes must
// stay in place while the entry exists. The row's flag must already be in m_tabHashed. It is set
// when the hash accepts the key, and a row already flagged is not added twice.
void CNARecordCache::_HashAddID(int nRow) {
    if (nRow < 0 || nRow >= m_tabIds.nGetCount() || m_tabHashed[nRow]) return;
    unsigned char* pbyKey = m_tabIds.pbyGetBytes(nRow, nullptr);
    if (pbyKey == nullptr) return;
    if (m_pclIdHash->bAddElement(pbyKey, pRowWord(nRow))) m_tabHashed[nRow] = 1;
}

// Must run while m_tabIds still holds the row's id, thus before the id is overwritten or removed,
// since the entry is found by the address of those bytes.
void CNARecordCache::_HashDeleteID(int nRow) {
    if (nRow < 0 || nRow >= m_tabHashed.nGetNbElement() || !m_tabHashed[nRow]) return;
    m_tabHashed[nRow] = 0;
    unsigned char* pbyKey = m_tabIds.pbyGetBytes(nRow, nullptr);
    if (pbyKey == nullptr) return;
    // The table is a plain one: its own removal by the stored key, one lookup for every row let go.
    if (m_pclIdHash->bDeleteStoredKey(pbyKey)) return;
    // Identical records of one browse hash alike: find this row's own entry.
    void* pValue = nullptr;
    void* pStored = nullptr;
    unsigned nPosition = 0;
    while (true) {
        const unsigned nAt = nPosition;
        if (!m_pclIdHash->bParseTable(&nPosition, 0, &pValue, &pStored)) break;
        // The address tells the entries apart: identical records have equal key contents, and
        // removing by content could take another row's entry.
        if (pStored != pbyKey) continue;
        // The parse has already stepped past the entry, so the position goes back to where it
        // stood before and the second call, with 1, acts on that same entry.
        nPosition = nAt;
        m_pclIdHash->bParseTable(&nPosition, 1, nullptr, nullptr);
        m_pclIdHash->StopParsing();
        if (nAt == 0) m_pclIdHash->StopParsing();
        break;
    }
}

// Makes room in the numbering for a row inserted at nRow: inserting at 2 turns the values 2 and 3
// into 3 and 4. It must run before the new row's id is hashed, otherwise the new entry would be
// moved up as well.
void CNARecordCache::_HashRenumberFrom(int nRow) {
    unsigned nPosition = 0;
    void* pValue = nullptr;
    while (m_pclIdHash->bParseTable(&nPosition, 0, &pValue, nullptr)) {
        const int n = nWordRow(pValue);
        if (n >= nRow) m_pclIdHash->bParseSetElement(nPosition, pRowWord(n + 1), nullptr);
    }
}

// Stores the id in one of three modes: bUpdate overwrites, bInsert shifts, neither appends. The
// record and its memo slot must already be at nRow, because a record-values id is rebuilt here
// from their addresses.
bool CNARecordCache::_bStoreId(const CNARecordValue* pclValue, int nRow, bool bInsert, bool bUpdate) {
    CNARecordId* pclId = pclValue != nullptr ? pclValue->pclGetRecordIdNoRef() : nullptr;
    const unsigned char* pbyRecord = m_tabRecords.pbyGetBytes(nRow, nullptr);
    bool bStored = false;
    bool bOk = true;
    if (pclId != nullptr && pclId->eGetRecordIdType() == NA_RECORDID_RECORDVALUES) {
        // A hole has no bytes to point at, so such a row gets a hole for its id too.
        if (pbyRecord != nullptr) {
            // The stored id designates the stored bytes, not the caller's buffer.
            CNARecordId_RecordValues clId(pbyRecord, pclValue->nGetBlockLength(), _pclGetMemoSlot(nRow));
            bOk = bUpdate   ? m_tabIds.bUpdate(nRow, &clId)
                  : bInsert ? m_tabIds.bInsert(nRow, &clId)
                            : m_tabIds.bAppend(&clId);
            bStored = bOk;
        }
    } else if (pclId != nullptr) {
        bOk = bUpdate   ? m_tabIds.bUpdate(nRow, pclId)
              : bInsert ? m_tabIds.bInsert(nRow, pclId)
                        : m_tabIds.bAppend(pclId);
        bStored = bOk;
    }
    // A row without a usable id still takes a place in m_tabIds, which keeps id rows level with
    // record rows.
    if (!bStored) {
        if (bUpdate) {
            m_tabIds.SetHole(nRow);
        } else {
            bOk = bInsert ? m_tabIds.bInsertHole(nRow) : m_tabIds.bAppendHole();
        }
    }
    const uint8_t byZero = 0;
    // A new row's flag goes in as 0 before _HashAddID reads it. An update keeps the existing flag,
    // so the caller must have cleared it with _HashDeleteID, or the new id would not be hashed.
    if (!bUpdate) {
        if (bInsert)
            m_tabHashed.Insere(&byZero, nRow);
        else
            m_tabHashed.Ajoute(&byZero);
    }
    if (bStored) _HashAddID(nRow);
    return bOk;
}

// Keeps the vector absent until some row has texts, then level with the rows. If rows 0 to 2 had
// none and row 3 brings some, the vector grows to 3 empty entries and the fourth is appended.
void CNARecordCache::_StoreServerTexts(const CNARecordValue* pclValue, int nRow, bool bInsert, bool bUpdate) {
    const bool bTexts = pclValue != nullptr && !pclValue->clGetServerTexts().bEmpty();
    if (!bTexts && m_vServerTexts.empty()) return;
    const auto n = static_cast<size_t>(nRow);
    // The rows stored before the first texts hold none.
    if (m_vServerTexts.size() < n) m_vServerTexts.resize(n);
    // Stays empty for a row without texts, which still needs its entry once the vector is in use.
    CNARecordServerTexts clTexts;
    if (bTexts) clTexts = pclValue->clGetServerTexts();
    if (bUpdate) {
        // Here the vector ends just before this row, so the entry to overwrite must first be
        // created.
        if (m_vServerTexts.size() == n) m_vServerTexts.emplace_back();
        m_vServerTexts[n] = std::move(clTexts);
    } else if (bInsert) {
        m_vServerTexts.insert(m_vServerTexts.begin() + static_cast<std::ptrdiff_t>(n), std::move(clTexts));
    } else {
        m_vServerTexts.resize(n);
        m_vServerTexts.push_back(std::move(clTexts));
    }
}

// Common path of append and insert. The order matters: record, memo values, renumbering of the
// hash, texts, id, then state.
bool CNARecordCache::_bStoreRow(const CNARecordValue* pclValue, int nRow, bool bInsert, CNAError* pclError) {
    _SetRecordIdType(pclValue);
    // The first value stored is cloned as a working value. bGetAt takes the record layout from it
    // and both bEquals read rows into it.
    if (m_pclWork == nullptr && pclValue != nullptr) {
        m_pclWork = pclValue->pclGetClone(CNARecordValue::COPY_BUFFER_AND_ID, pclError);
        if (m_pclWork != nullptr) m_pclWork->AddRef();
    }
    if (bInsert) {
        // Every row keeps its own memo slot: later rows move up with theirs.
        CNARecordMemo* pclNull = nullptr;
        // The array may end before nRow; it is padded so that the inserted slot lands exactly on
        // nRow. An append needs none of this, as _pclSetMemo creates the slot when there are memo
        // values.
        while (m_ptabMemo->nGetNbElement() < nRow)
            if (!m_ptabMemo->Ajoute(&pclNull)) return false;
        if (!m_ptabMemo->Insere(&pclNull, nRow)) return false;
    }
    const CNAKQRecord* pclRecord = pclValue != nullptr ? pclValue->pclGetNAKQRecord() : nullptr;
    // A null value, or one without a record, takes a hole so that the row number exists all the
    // same.
    bool bOk = pclRecord != nullptr
                   ? (bInsert ? m_tabRecords.bInsert(nRow, pclRecord) : m_tabRecords.bAppend(pclRecord))
                   : (bInsert ? m_tabRecords.bInsertHole(nRow) : m_tabRecords.bAppendHole());
    if (!bOk) {
        naccess::SetNoMemory(pclError);
        return false;
    }
    const CNARecordMemo* pclMemo = pclValue != nullptr ? pclValue->pclGetTabMemoNoRef() : nullptr;
    if (pclMemo != nullptr && pclMemo->nGetCount() > 0) _pclSetMemo(nRow, pclMemo, pclError);
    // Comes before _bStoreId, which hashes the new row under nRow.
    if (bInsert) _HashRenumberFrom(nRow);
    _StoreServerTexts(pclValue, nRow, bInsert, false);
    _bStoreId(pclValue, nRow, bInsert, false);
    // A row stored from a null value counts as deleted, so nGetPosition steps over it.
    const int32_t nState =
        pclValue != nullptr ? static_cast<int32_t>(pclValue->eGetState()) : NA_RECORDSTATE_DELETED;
    if (bInsert)
        m_tabStates.Insere(&nState, nRow);
    else
        m_tabStates.Ajoute(&nState);
    if (nState == NA_RECORDSTATE_DELETED) ++m_nDeleted;
    return true;
}

// Goes through the virtual _nAjoute, so a derived class can extend the storing and still refuse
// this public entry.
int CNARecordCache::nAjoute(const CNARecordValue* pclValue, CNAError* pclError) {
    return _nAjoute(pclValue, pclError);
}

// The new row's number is the count before storing; -1 reports failure.
int CNARecordCache::_nAjoute(const CNARecordValue* pclValue, CNAError* pclError) {
    const int nRow = nGetCount();
    if (!_bStoreRow(pclValue, nRow, false, pclError)) return -1;
    return nRow;
}

void CNARecordCache::Insere(const CNARecordValue* pclValue, unsigned nRow, CNAError* pclError) {
    // Fills the gap up to nRow with deleted holes: with 2 rows and nRow = 5, rows 2, 3 and 4 are
    // holes and the value is then appended as row 5. A refused append ends the call.
    while (static_cast<unsigned>(nGetCount()) < nRow)
        if (nAjoute(nullptr, pclError) < 0) return;
    if (nRow == static_cast<unsigned>(nGetCount()))
        nAjoute(pclValue, pclError);
    else
        _Insere(pclValue, nRow, pclError);
}

void CNARecordCache::_Insere(const CNARecordValue* pclValue, unsigned nRow, CNAError* pclError) {
    if (nRow > static_cast<unsigned>(nGetCount())) return;
    _bStoreRow(pclValue, static_cast<int>(nRow), true, pclError);
}

// Replaces a row's content without changing its number or those of its neighbours. A row out of
// range is ignored.
void CNARecordCache::Update(unsigned nRowU, const CNARecordValue* pclValue, CNAError* pclError) {
    const int nRow = static_cast<int>(nRowU);
    if (nRow < 0 || nRow >= nGetCount()) return;
    if (pclValue == nullptr) {
        m_tabRecords.SetHole(nRow);
        if (static_cast<size_t>(nRow) < m_vServerTexts.size())
            m_vServerTexts[static_cast<size_t>(nRow)].Clear();
        if (nRow < m_tabIds.nGetCount()) m_tabIds.SetHole(nRow);
        SetRecordState(nRow, NA_RECORDSTATE_DELETED);
        return;
    }
    _SetRecordIdType(pclValue);
    // The old id's bytes are the hash key, so the entry goes before _bStoreId overwrites them.
    // This also clears the flag that would stop the new id from being hashed.
    _HashDeleteID(nRow);
    const CNAKQRecord* pclRecord = pclValue->pclGetNAKQRecord();
    if (pclRecord == nullptr || !m_tabRecords.bUpdate(nRow, pclRecord)) m_tabRecords.SetHole(nRow);
    const CNARecordMemo* pclMemo = pclValue->pclGetTabMemoNoRef();
    // The new value's memo values replace the old ones. Without any, an existing slot receives a
    // null source but remains allocated, so bMemoInCache still answers yes for the row.
    if (pclMemo != nullptr && pclMemo->nGetCount() > 0)
        _pclSetMemo(nRow, pclMemo, pclError);
    else if (CNARecordMemo* pclSlot = _pclGetMemoSlot(nRow))
        pclSlot->bCopyRecordMemo(nullptr, pclError);
    _StoreServerTexts(pclValue, nRow, false, true);
    // Follows the record and the memo slot, whose addresses a record-values id takes.
    _bStoreId(pclValue, nRow, false, true);
    SetRecordState(nRow, pclValue->eGetState());
}

// Takes the row out of every table and moves the later rows down by one.
void CNARecordCache::Supprime(unsigned nRowU) {
    const int nRow = static_cast<int>(nRowU);
    if (nRow < 0 || nRow >= nGetCount()) return;
    // First of all, while the row's id bytes, the hash key, are still in m_tabIds.
    _HashDeleteID(nRow);
    m_tabRecords.Remove(nRow);
    m_tabIds.Remove(nRow);
    if (static_cast<size_t>(nRow) < m_vServerTexts.size())
        m_vServerTexts.erase(m_vServerTexts.begin() + nRow);
    if (nRow < m_tabHashed.nGetNbElement()) m_tabHashed.Supprime(nRow, 1);
    // The memo array may be shorter than the row count. The pointer is read before its slot goes,
    // then the cache's reference is dropped.
    if (nRow < m_ptabMemo->nGetNbElement()) {
        CNARecordMemo* pcl = (*m_ptabMemo)[nRow];
        m_ptabMemo->Supprime(nRow, 1);
        if (pcl != nullptr) pcl->dwRelease();
    }
    // The state must be read before it is removed, or the count of deleted rows would drift.
    if (m_tabStates[nRow] == NA_RECORDSTATE_DELETED) --m_nDeleted;
    m_tabStates.Supprime(nRow, 1);
    // The later rows moved down: their hash entries follow.
    unsigned nPosition = 0;
    void* pValue = nullptr;
    while (m_pclIdHash->bParseTable(&nPosition, 0, &pValue, nullptr)) {
        const int n = nWordRow(pValue);
        // After removing row 2, the values 3 and 4 become 2 and 3. Row 2's own entry is already
        // gone, so no two rows end up with its number.
        if (n > nRow) m_pclIdHash->bParseSetElement(nPosition, pRowWord(n - 1), nullptr);
    }
}

// Empties the tables but keeps the enabled flag, the id type and the working value, so the cache
// can be filled again at once.
void CNARecordCache::SupprimeTout() {
    // Left set, this flag would make bMustFetch answer 0 for every row of the emptied cache.
    m_dwFlags &= ~FLAG_FETCH_COMPLETE;
    // The hash goes before m_tabIds, because its keys point into that table's bytes.
    m_pclIdHash->DeleteAll(7);
    m_tabRecords.RemoveAll();
    m_tabIds.RemoveAll();
    m_vServerTexts.clear();
    m_tabHashed.SupprimeToutEtLibere();
    for (int i = m_ptabMemo->nGetNbElement() - 1; i >= 0; --i) {
        CNARecordMemo* pcl = (*m_ptabMemo)[i];
        m_ptabMemo->Supprime(i, 1);
        if (pcl != nullptr) pcl->dwRelease();
    }
    m_tabStates.SupprimeToutEtLibere();
    m_nDeleted = 0;
}

// Keeps m_nDeleted exact by counting transitions: marking a row deleted twice adds one, and giving
// it another state takes that one back.
void CNARecordCache::SetRecordState(int nRow, eNA_RECORDSTATE eState) {
    if (nRow < 0 || nRow >= m_tabStates.nGetNbElement()) return;
    const bool bWas = m_tabStates[nRow] == NA_RECORDSTATE_DELETED;
    const bool bIs = eState == NA_RECORDSTATE_DELETED;
    m_tabStates[nRow] = eState;
    if (bWas && !bIs) --m_nDeleted;
    if (!bWas && bIs) ++m_nDeleted;
}

eNA_RECORDSTATE CNARecordCache::eGetRecordState(int nRow) const {
    if (nRow < 0 || nRow >= m_tabStates.nGetNbElement()) return NA_RECORDSTATE_NORMAL;
    return static_cast<eNA_RECORDSTATE>(m_tabStates[nRow]);
}

// Tests the 0x80 bit alone, so a state that combines it with other bits also counts as deleted.
int CNARecordCache::_bRecordDeleted(int nRow) const {
    return (eGetRecordState(nRow) & 0x80) != 0;
}

// Finds a row by id: the id is serialised into a scratch buffer and looked up with the functions
// installed by _SetRecordIdType. An id of another type than the cache's gives -1, since those
// functions could not read its bytes.
int CNARecordCache::nGetRecordIndice(const CNARecordId* pclId) {
    if (pclId == nullptr || m_eIdType == NA_RECORDID_NONE || pclId->eGetRecordIdType() != m_eIdType)
        return -1;
    const size_t n = pclId->nGetSerializedSize();
    // The buffer grows and is then reused. A row id holding 18 bytes needs 8 + 18 = 26.
    if (m_pbyLookup == nullptr || m_nLookupSize < n) {
        // The result goes through a local pointer because a failed realloc leaves the old buffer
        // valid and still owned by m_pbyLookup.
        auto* pby = static_cast<unsigned char*>(realloc(m_pbyLookup, n));
        if (pby == nullptr) return -1;
        m_pbyLookup = pby;
        m_nLookupSize = n;
    }
    pclId->Serialize(m_pbyLookup, n);
    void* pValue = nullptr;
    if (!m_pclIdHash->bGetElement(m_pbyLookup, &pValue, nullptr)) return -1;
    return nWordRow(pValue);
}

int CNARecordCache::nGetRecordIndice(const CNARecordValue* pclValue) {
    return pclValue != nullptr ? nGetRecordIndice(pclValue->pclGetRecordIdNoRef()) : -1;
}

int CNARecordCache::nSetRecordState(CNARecordId* pclId, eNA_RECORDSTATE eState) {
    const int nRow = nGetRecordIndice(pclId);
    if (nRow >= 0) SetRecordState(nRow, eState);
    return nRow;
}

// Carries an executed operation over to the cache and returns the row concerned, or -1. Updates
// and deletions find their row by the old value's id; an insert at the start shifts every existing
// row.
int CNARecordCache::nOnNotifyOperation(eNAQUERYTYPE eType, CNARecordValue* pclNew, CNARecordValue* pclOld,
                                       unsigned, int bInsertAtStart, CNAError* pclError) {
    if (eType == NAQT::INSERT) {
        if (!bInsertAtStart) return nAjoute(pclNew, pclError);
        Insere(pclNew, 0, pclError);
        return 0;
    }
    const int nRow = pclOld != nullptr ? nGetRecordIndice(pclOld) : -1;
    if (nRow < 0) return -1;
    if (eType == NAQT::UPDATE) {
        Update(static_cast<unsigned>(nRow), pclNew, pclError);
    } else if (eType == NAQT::DELETE_ONE) {
        // The row is marked and not removed, so the numbers of the other rows hold.
        if (!_bRecordDeleted(nRow)) SetRecordState(nRow, NA_RECORDSTATE_DELETED);
    }
    return nRow;
}

// Copies from the cache to the caller: pclMemo is the destination, and is left alone when it has
// no memo values to refill.
void CNARecordCache::RestaureMemo(int nRow, CNARecordMemo* pclMemo, CNAError* pclError) {
    if (pclMemo == nullptr || pclMemo->nGetCount() == 0) return;
    CNARecordMemo* pclSlot = _pclGetMemoSlot(nRow);
    if (pclSlot != nullptr) pclMemo->bCopyRecordMemo(pclSlot, pclError);
}

// Fills the value from a row: record bytes, state, texts, id and memo values. It returns 0 when
// the row is out of range or its record cannot be read.
int CNARecordCache::bGetAt(CNARecordValue* pclValue, unsigned nRowU, CNAError* pclError) {
    const int nRow = static_cast<int>(nRowU);
    if (pclValue == nullptr || nRow < 0 || nRow >= nGetCount()) return 0;
    // A value without a record of its own first takes the layout of the working value; its bytes
    // are then replaced by the row's.
    if (pclValue->pclGetNAKQRecord() == nullptr) {
        if (m_pclWork == nullptr ||
            !pclValue->bCopyRecordValue(m_pclWork, CNARecordValue::COPY_BUFFER_AND_ID, pclError))
            return 0;
    }
    if (!m_tabRecords.bGet(nRow, pclValue->pclGetNAKQRecord())) return 0;
    pclValue->SetState(eGetRecordState(nRow));
    // The vector may be absent or shorter than the rows. The texts are cleared then, so that those
    // of a previously read row do not remain.
    if (static_cast<size_t>(nRow) < m_vServerTexts.size())
        pclValue->clGetServerTexts() = m_vServerTexts[static_cast<size_t>(nRow)];
    else
        pclValue->clGetServerTexts().Clear();
    CNARecordId* pclId = pclValue->pclGetRecordIdNoRef();
    // A record-values id is not loaded, as its stored form would make the caller's id point at the
    // cache's bytes in place of the value's own buffer.
    if (pclId != nullptr && pclId->eGetRecordIdType() != NA_RECORDID_RECORDVALUES) m_tabIds.bGet(nRow, pclId);
    pclValue->bCopyTabMemoValue(_pclGetMemoSlot(nRow), pclError);
    return 1;
}

int CNARecordCache::bGetAt(CNARecordValue* pclValue, const CNARecordId* pclId, CNAError* pclError) {
    const int nRow = nGetRecordIndice(pclId);
    if (nRow < 0) return 0;
    return bGetAt(pclValue, static_cast<unsigned>(nRow), pclError);
}

// Reads the row into m_pclWork, whose former content is lost.
int CNARecordCache::bEquals(int nRow, const CNARecordValue* pclValue, int bWithMemo, CNAError* pclError) {
    if (m_pclWork == nullptr || !bGetAt(m_pclWork, static_cast<unsigned>(nRow), pclError)) return 0;
    return m_pclWork->bEquals(pclValue, bWithMemo);
}

int CNARecordCache::bEquals(int nRow1, int nRow2, int bWithMemo, CNAError* pclError) {
    if (m_pclWork == nullptr || !bGetAt(m_pclWork, static_cast<unsigned>(nRow1), pclError)) return 0;
    // There is one working value, so the first row is cloned before the second is read over it.
    // The clone is released whether or not that second read succeeds.
    CNARecordValue* pclFirst = m_pclWork->pclGetClone(CNARecordValue::COPY_EVERYTHING, pclError);
    if (pclFirst == nullptr) return 0;
    pclFirst->AddRef();
    int b = 0;
    if (bGetAt(m_pclWork, static_cast<unsigned>(nRow2), pclError))
        b = pclFirst->bEquals(m_pclWork, bWithMemo);
    pclFirst->nRelease();
    return b;
}

// Moves nCount rows from a starting point, stepping over deleted rows. NEXT and PREVIOUS start at
// nStart, LAST just past the end, and other directions at -1, so that a count of 1 gives row 0.
// The result may lie past the last cached row; -1 means before the first.
int CNARecordCache::nGetPosition(int64_t nStart, eNA_PARSEDIRECTION eDirection, int64_t nCount) const {
    const int64_t N = nGetCount();
    const int32_t nDir = static_cast<int32_t>(eDirection);
    bool bPrevious = false;
    int64_t nFrom = -1;
    if (nDir == NADIR::NEXT) {
        nFrom = nStart;
    } else if (nDir == NADIR::LAST) {
        nFrom = N;
        bPrevious = true;
    } else if (nDir == NADIR::PREVIOUS) {
        nFrom = nStart;
        bPrevious = true;
    }
    // With no deleted rows the answer is plain arithmetic: LAST with 10 rows and a count of 1
    // gives 9.
    if (m_nDeleted == 0) {
        const int64_t n = bPrevious ? nFrom - nCount : nFrom + nCount;
        return n < 0 ? -1 : static_cast<int>(n);
    }
    if (!bPrevious) {
        int64_t nRow = nFrom;
        for (int64_t nPassed = 0; nPassed < nCount;) {
            ++nRow;
            // Rows past the end count as present, so the walk ends even when the cache holds too
            // few rows. From row 1 with row 2 deleted, a count of 1 gives 3.
            if (nRow >= N || !_bRecordDeleted(static_cast<int>(nRow))) ++nPassed;
        }
        return nRow < 0 ? -1 : static_cast<int>(nRow);
    }
    if (nCount <= 0) return nFrom < 0 ? -1 : static_cast<int>(nFrom);
    if (nFrom < 0) return -1;
    int64_t nRow = nFrom;
    for (int64_t nCounted = 0; nCounted < nCount;) {
        --nRow;
        if (nRow < 0) return -1;
        // The same rule going back: from row 4 with row 3 deleted, a count of 1 gives 2.
        if (nRow >= N || !_bRecordDeleted(static_cast<int>(nRow))) ++nCounted;
    }
    return static_cast<int>(nRow);
}

// Tells whether a row has to be asked of the server. With 10 rows cached, row 10 gives 1 until the
// fetch is complete and 0 afterwards. A hole inside the count still gives 1.
int CNARecordCache::bMustFetch(int nRow) const {
    if (!bIsEnabled()) return 1;
    if (nRow < 0) return 0;
    if (bIsFetchComplete() && nRow >= nGetCount()) return 0;
    return nRow >= nGetCount() || m_tabRecords.bIsHole(nRow) ? 1 : 0;
}

// Row numbers too large for an int turn negative in the cast and are refused.
int CNARecordCache::bRecordInCache(unsigned nRow) const {
    return static_cast<int>(nRow) >= 0 && static_cast<int>(nRow) < nGetCount() &&
           !m_tabRecords.bIsHole(static_cast<int>(nRow));
}

int CNARecordCache::bMemoInCache(int nIndex) const {
    return _pclGetMemoSlot(nIndex) != nullptr;
}

// ---- Saved records
// --------------------------------------------------------------------------------------------

CNARecordCachePosition::CNARecordCachePosition() : m_tabCounts(500, 30) {
    m_dwFlags = FLAG_ENABLED;
}

void CNARecordCachePosition::SetGrowStep(int nRowsPerBlock, int nMaxBlockSize) {
    CNARecordCache::SetGrowStep(nRowsPerBlock, nMaxBlockSize);
    if (nRowsPerBlock > 0) m_tabCounts.SetPas(nRowsPerBlock);
}

// Refused here: rows come in through _nAjoute, which keeps m_tabCounts level with them.
int CNARecordCachePosition::nAjoute(const CNARecordValue*, CNAError*) {
    return -1;
}
// Does nothing, because removing a row would shift the numbers by which saved records are held.
void CNARecordCachePosition::Supprime(unsigned) {}
void CNARecordCachePosition::_Insere(const CNARecordValue*, unsigned, CNAError*) {}

void CNARecordCachePosition::SupprimeTout() {
    m_tabCounts.SupprimeToutEtLibere();
    m_nFirstFree = -1;
    CNARecordCache::SupprimeTout();
}

// The new row starts with no holder. The caller has to take its reference with AddRefRecordSave,
// or a later search may hand the row out again.
int CNARecordCachePosition::_nAjoute(const CNARecordValue* pclValue, CNAError* pclError) {
    const int nRow = CNARecordCache::_nAjoute(pclValue, pclError);
    if (nRow < 0) return -1;
    const int32_t nZero = 0;
    m_tabCounts.Ajoute(&nZero);
    return nRow;
}

// Finds or makes a row holding exactly this record and returns its number, without taking a
// reference. It tries the row with the same id, then a row without holders, then a new one.
int CNARecordCachePosition::nKeepRecordSave(const CNARecordValue* pclValue, CNAError* pclError) {
    if (pclValue == nullptr) return -1;
    const int nCached = nGetRecordIndice(pclValue);
    if (nCached >= 0) {
        // Equal ids need not mean equal values: every record whose row's place is not known has the
        // same id. A record saved from such a row is written back by its values, so the row it gets
        // must hold them.
        if (bEquals(nCached, pclValue, 1, pclError)) return nCached;
        // Nobody holds the row, so its content can be replaced in place.
        if (nGetRecordSaveCount(nCached) == 0) {
            Update(static_cast<unsigned>(nCached), pclValue, pclError);
            return nCached;
        }
        // Others hold the row: their saved record stays as it is, and the id finds the new values'
        // own row from now on.
        _HashDeleteID(nCached);
    }
    // The first row nobody holds any more, from the hint upwards.
    int nFree = -1;
    if (m_nFirstFree >= 0) {
        // With counts 1, 0, 2, 0 and a hint of 1, row 1 is chosen. Once it is held, the next
        // search passes rows 1 and 2 and gives 3.
        for (int i = m_nFirstFree; i < m_tabCounts.nGetNbElement(); ++i) {
            if (m_tabCounts[i] == 0) {
                nFree = i;
                break;
            }
        }
        // Becomes -1 when nothing was found, which spares later calls the search until a row is
        // released.
        m_nFirstFree = nFree;
    }
    if (nFree >= 0) {
        Update(static_cast<unsigned>(nFree), pclValue, pclError);
        return nFree;
    }
    return _nAjoute(pclValue, pclError);
}

void CNARecordCachePosition::AddRefRecordSave(int nRow) {
    if (nRow >= 0 && nRow < m_tabCounts.nGetNbElement()) ++m_tabCounts[nRow];
}

// Returns the holders left; 0 also answers a bad row or one without holders, whose count never
// goes below zero.
int CNARecordCachePosition::nReleaseRecordSave(int nRow) {
    if (nRow < 0 || nRow >= m_tabCounts.nGetNbElement() || m_tabCounts[nRow] <= 0) return 0;
    const int n = --m_tabCounts[nRow];
    // The last holder is gone: the hint moves down if this row is lower, and the id no longer
    // finds the row. Its bytes stay until the row is reused.
    if (n == 0) {
        if (m_nFirstFree < 0 || nRow < m_nFirstFree) m_nFirstFree = nRow;
        _HashDeleteID(nRow);
    }
    return n;
}

int CNARecordCachePosition::nGetRecordSaveCount(int nRow) const {
    if (nRow < 0 || nRow >= m_tabCounts.nGetNbElement()) return 0;
    return m_tabCounts[nRow];
}
