/*
 * Keeps a statement's whole result as a record cache and browses it through in-memory indexes.
 * CNATableCache starts with a referenced statement; the first call that needs the rows reads them,
 * keeps the full cache and lets the statement go. CNATableCacheIndex picks its item by column: a
 * B+tree for fixed-size keys, an array sorted by value for memos, an array of ascending row
 * numbers without a column. Items store row numbers and go back to the cache for record contents.
 * bInit comes before any browse; then bGetRecordPosition moves, bSetCurrentPos finds a place again
 * and OnNotifyOperation passes row changes on.
 */
#include "access/table_cache.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "access/data_access.h"
#include "access/mem_btree.h"
#include "access/na_access_types.h"
#include "access/neighbour_calls.h"
#include "access/record.h"
#include "access/record_cache.h"
#include "interfaces/vm_values.h"
#include "access/position.h"
#include "sql/na_command.h"
#include "sql/na_recherche.h"
#include "statement/na_column.h"
#include "statement/statement.h"
#include "values/any.h"
#include "values/convert_key.h"

namespace {

// Key option word of the column indexes.
constexpr uint16_t KEY_OPTIONS = 0x2800;

// Handed to the B+tree for both keys and row numbers, so the byte order of a converted key has to
// be its sort order.
int nCompareBytes(void const* p1, void const* p2, size_t n) {
    return std::memcmp(p1, p2, n);
}

// The bytes of a memo value: none for NULL or a value without data. Whether it is NULL.
bool GetBytes(const CAny& clValue, const unsigned char** ppby, size_t* pn) {
    *ppby = nullptr;
    *pn = 0;
    // The one path that returns true: a NULL and a value of zero bytes both come back as nullptr
    // and 0, and the return value tells them apart.
    if (clValue.bEstNull()) return true;
    unsigned long nSize = 0;
    void* p = nullptr;
    if (clValue->nGetUtilDataSize(&nSize) != VG_OK || nSize == 0) return false;
    // The address is handed on without a copy, so the caller keeps clValue alive while it uses the
    // bytes.
    if (clValue->nGetDataAdr(&p) != VG_OK || p == nullptr) return false;
    *ppby = static_cast<const unsigned char*>(p);
    *pn = static_cast<size_t>(nSize);
    return false;
}

}  // namespace

// ---- Table cache
// ---------------------------------------------------------------------------------------------

CNATableCache::CNATableCache(CNADataAccess* pclDataAccess)
    : m_pclDataAccess(pclDataAccess), m_pclFilter(new (std::nothrow) CNAFilterSave()) {}

// Either pointer may be null: the statement goes once the full cache is held, and the cache is
// missing until the first read.
CNATableCache::~CNATableCache() {
    if (m_pclFullCache != nullptr) m_pclFullCache->nRelease();
    if (m_pclStatement != nullptr) m_pclStatement->nRelease();
    delete m_pclFilter;
}

// The new statement is referenced before the old one is released, so setting the same statement
// again cannot drop its last reference in between.
int CNATableCache::_bSetStatementParse(CNAStatement* pclStatement) {
    if (pclStatement != nullptr) pclStatement->AddRef();
    if (m_pclStatement != nullptr) m_pclStatement->nRelease();
    m_pclStatement = pclStatement;
    // The filter copy follows the statement set here. pclGetFullCache later drops the statement
    // without touching it, so bFilterEquals still answers after the read.
    if (m_pclFilter != nullptr)
        m_pclFilter->SetFilter(pclStatement != nullptr ? pclStatement->pclGetFilter() : nullptr);
    return 1;
}

int CNATableCache::bSetStatementParse(CNAStatement* pclStatement) {
    if (pclStatement == nullptr) return 1;
    // A cache already read stays the cache: a later statement does not become its source.
    if (m_pclStatement == nullptr && m_pclFullCache == nullptr) _bSetStatementParse(pclStatement);
    // Done for a statement that was not taken as the source too.
    pclStatement->EnableCache(1);
    return 1;
}

// A null argument gives false even when no statement is held, thanks to the first test.
int CNATableCache::bIsStatementParse(CNAStatement* pclStatement) const {
    return m_pclStatement != nullptr && m_pclStatement == pclStatement;
}

int CNATableCache::bInitDone() const {
    return m_pclFullCache == nullptr && m_pclStatement == nullptr;
}

// Without a statement nothing is left to read, so the answer is 1.
int CNATableCache::bCacheCompleted() const {
    return m_pclStatement != nullptr ? m_pclStatement->bCacheCompleted() : 1;
}

// Returns the cache without a reference for the caller. After the first success it is a plain
// lookup; after a failed read the statement is still held, so a later call tries again.
CNARecordCache* CNATableCache::pclGetFullCache(CNAError* pclError) {
    if (m_pclFullCache != nullptr) return m_pclFullCache;
    if (m_pclStatement == nullptr) return nullptr;

    // If another statement is current, its position is saved before the read and returned to
    // afterwards. nPosition stays -1 when nothing was saved, which is what the later test relies
    // on.
    CNAStatement* pclCurrent =
        m_pclDataAccess != nullptr ? m_pclDataAccess->pclGetCurrentStatementNoRef() : nullptr;
    int nPosition = -1;
    if (pclCurrent != nullptr && pclCurrent != m_pclStatement &&
        !m_pclDataAccess->bQSauvePosition(&nPosition, pclCurrent->pszGetKeyItemName(),
                                          static_cast<eNAPOSITION>(0), pclError))
        return nullptr;

    // Reading the result runs the data access's verbs, which may drop this cache meanwhile.
    dwAddRef();
    // The read result is referenced before the held cache is released, so both may be the same
    // object.
    CNARecordCache* pclFull = m_pclStatement->pclGetFullRecordCache(pclError);
    if (pclFull != nullptr) {
        pclFull->AddRef();
        if (m_pclFullCache != nullptr) m_pclFullCache->nRelease();
        m_pclFullCache = pclFull;
    }
    if (nPosition != -1) {
        // The saved position is returned to (and freed) on failure as well.
        wchar_t szItem[256];
        szItem[0] = L'\0';
        // The error object is passed only if the read succeeded; otherwise the error of the read
        // would be overwritten. If the return fails, this call answers null although the cache
        // read stays held.
        const int bBack = m_pclDataAccess->bQRetourPosition(nPosition, szItem, 0, static_cast<eNAPOSITION>(0),
                                                            pclFull != nullptr ? pclError : nullptr);
        if (!bBack) pclFull = nullptr;
    }
    // The rows are now in the full cache, so the statement is no longer needed. The member is
    // cleared before the release, so code run by that release finds no pointer to a statement on
    // its way out.
    if (m_pclFullCache != nullptr && m_pclStatement != nullptr) {
        CNAStatement* pclOld = m_pclStatement;
        m_pclStatement = nullptr;
        pclOld->nRelease();
    }
    // Worked out before dwRelease, since the members cannot be read once the last reference is
    // gone. In that case the cache's own reference went too, and null is returned.
    CNARecordCache* pclAnswer = pclFull != nullptr ? m_pclFullCache : nullptr;
    if (dwRelease() == 0) return nullptr;
    return pclAnswer;
}

// Before the full read the comparison is with the record cache of the statement; after it, with
// the full cache alone.
int CNATableCache::bIsRecordCache(CNARecordCache* pclCache) const {
    if (m_pclFullCache != nullptr) return pclCache == m_pclFullCache;
    return m_pclStatement != nullptr && pclCache == m_pclStatement->pclGetRecordCacheNoRef();
}

// May trigger the full read. The caller owns the index returned and deletes it; a null column asks
// for the rows in their own order.
CNATableCacheIndex* CNATableCache::pclGetCacheIndex(CNAStatement* pclStatement, CNAColumn* pclColumn,
                                                    CNAError* pclError) {
    CNARecordCache* pclFull = pclGetFullCache(pclError);
    if (pclFull == nullptr) return nullptr;
    auto* pclIndex = new (std::nothrow) CNATableCacheIndex(pclStatement, pclFull, pclColumn);
    if (pclIndex == nullptr) {
        naccess::SetNoMemory(pclError);
        return nullptr;
    }
    // An index whose filling failed part way is dropped whole, so a caller does not browse a
    // partial one.
    if (!pclIndex->bInit(pclError)) {
        delete pclIndex;
        return nullptr;
    }
    return pclIndex;
}

// Counts the deleted rows too and may trigger the full read; 0 also stands for a read that failed.
int64_t CNATableCache::llGetRecordNbr(CNAError* pclError) {
    CNARecordCache* pclFull = pclGetFullCache(pclError);
    return pclFull != nullptr ? pclFull->nGetCount() : 0;
}

// Rows marked deleted keep their number in the cache, so they are subtracted: 10 rows with 3
// deleted give 7.
int64_t CNATableCache::llGetRecordNbrActive(CNAError* pclError) {
    CNARecordCache* pclFull = pclGetFullCache(pclError);
    return pclFull != nullptr ? pclFull->nGetCount() - pclFull->nGetDeletedCount() : 0;
}

// Starts no read, unlike the two counts above: a cache not read yet answers 1.
int CNATableCache::bIsEmpty() const {
    return m_pclFullCache == nullptr || m_pclFullCache->nGetCount() == 0;
}

// The filter object is allocated without throwing, so it may be missing; nothing is then equal to
// it.
int CNATableCache::bFilterEquals(CNAFilter* pclFilter) const {
    return m_pclFilter != nullptr && m_pclFilter->bFilterEquals(pclFilter);
}

// ---- Index items
// ---------------------------------------------------------------------------------------------

CIndexItem::CIndexItem(CNARecordCache* pclCache, CNAColumn* pclColumn, CNAStatement* pclStatement)
    : m_pclCache(pclCache), m_pclColumn(pclColumn), m_pclStatement(pclStatement) {
    // A constructor cannot report the failed allocation, so the bInit of each item tests m_pclWork
    // and sets the memory error.
    m_pclWork = new (std::nothrow) CNARecordValue();
    if (m_pclWork != nullptr) m_pclWork->AddRef();
}

CIndexItem::~CIndexItem() {
    if (m_pclWork != nullptr) m_pclWork->nRelease();
}

// 0 stands for an index without a column.
uint16_t CIndexItem::_eGetTypeVG() const {
    return m_pclColumn != nullptr ? m_pclColumn->eGetVGType() : 0;
}

// Null means there is no value to seek, and the browse then starts at the real first or last row.
const CAny* CIndexItem::_pclGetSeekValue() const {
    if (m_pclStatement == nullptr || !m_pclStatement->bExistRechercheObject()) return nullptr;
    CNAUserSearch* pclSearch = m_pclStatement->pclGetUserSearch();
    if (pclSearch == nullptr || pclSearch->piGetItemNoRef() == nullptr) return nullptr;
    return pclSearch->pclGetValue();
}

// The record as it was before changes, reached through the column or, for the index without one,
// through the statement's current record.
CNARecordValue* CIndexItem::_pclGetOriginalRecord() const {
    CNARecord* pclRecord = m_pclColumn != nullptr      ? m_pclColumn->pclGetRecord()
                           : m_pclStatement != nullptr ? m_pclStatement->pclGetCurrentRecordNoRef()
                                                       : nullptr;
    return pclRecord != nullptr ? pclRecord->pclGetOriginalValueNoRef() : nullptr;
}

// Loads the row into the shared work record, replacing what the previous call left there. The sign
// is tested first because the cast would turn -1 into a huge row number.
int CIndexItem::_bReadRow(int nRow, CNAError* pclError) {
    return m_pclWork != nullptr && nRow >= 0 &&
           m_pclCache->bGetAt(m_pclWork, static_cast<unsigned>(nRow), pclError);
}

// Fills a new index. Rows in a state other than normal, such as deleted ones, are left out, and
// the first failed insertion stops the filling.
int CIndexItem::_bInsertLiveRows(CNAError* pclError) {
    for (int nRow = 0; nRow < m_pclCache->nGetCount(); ++nRow) {
        if (m_pclCache->eGetRecordState(nRow) != NA_RECORDSTATE_NORMAL) continue;
        if (!bInsertRecord(nRow, nullptr, pclError)) return 0;
    }
    return 1;
}

// ---- Fixed-size keys in a B+tree

CIndexFixedSizeItem::CIndexFixedSizeItem(CNARecordCache* pclCache, CNAColumn* pclColumn,
                                         CNAStatement* pclStatement)
    : CIndexItem(pclCache, pclColumn, pclStatement) {}

// Both pointers may still be null if bInit was not run or failed; delete and free accept that.
CIndexFixedSizeItem::~CIndexFixedSizeItem() {
    delete m_pclTree;
    std::free(m_pbyKey);
}

// Writes the key into m_pbyKey, one buffer shared by insertion, deletion and search, so a key
// lasts only until the next conversion. With 4 value bytes the key has 5: NULL is 01 00 00 00 00
// and a value starts with 00. The clearing removes bytes left by the previous key, which would
// make equal values differ.
void CIndexFixedSizeItem::_ConvertKey(const CAny* pclValue) {
    std::memset(m_pbyKey, 0, m_nKeySize);
    // The first byte keeps the records without a value after every value: a cleared value key would
    // put them among the zeros, the empty texts or the earliest dates, while the server orders its
    // browses with NULLS LAST.
    if (pclValue->bEstNull()) {
        m_pbyKey[0] = 1;
        return;
    }
    // The conversion starts behind the mark byte, so the room it gets is one byte less than the
    // key.
    CConvertKey::nConvertKeyAndGetSize(const_cast<CAny*>(pclValue), m_pbyKey + 1, m_nKeySize - 1,
                                       _eGetTypeVG(), KEY_OPTIONS, m_pclColumn->nGetIntegerPart(),
                                       m_pclColumn->nGetDecimalPart());
}

// The row number is copied out bytewise because the tree's storage need not be aligned for an
// int32_t. -1 means the tree stands on no record.
int CIndexFixedSizeItem::_nRowAtPosition() {
    void* p = m_pclTree != nullptr ? m_pclTree->pReadValue() : nullptr;
    if (p == nullptr) return -1;
    int32_t nRow = -1;
    std::memcpy(&nRow, p, sizeof(nRow));
    return nRow;
}

// Compares whole records: two rows may share a key and still differ in other columns.
int CIndexFixedSizeItem::_bRowEquals(int nRow, CNARecordValue* pclValue, CNAError* pclError) {
    return nRow >= 0 && pclValue != nullptr && m_pclCache->bEquals(nRow, pclValue, 1, pclError);
}

// Compares with the key converted last, so _ConvertKey must have run for the value meant.
int CIndexFixedSizeItem::_bOnKey() {
    void* pKey = m_pclTree->pReadKey();
    return pKey != nullptr && std::memcmp(pKey, m_pbyKey, m_nKeySize) == 0;
}

int CIndexFixedSizeItem::bInit(CNAError* pclError) {
    const int nSize = m_pclColumn->nGetLogicalSize();
    // A calculated size of 4 gives a 5-byte key, and 0 is raised to 1 and then 2. SIZE_MAX is not
    // incremented, as it would wrap to 0 and the allocation below would no longer fail.
    m_nKeySize =
        CKQConvertKey::nCalculateKeySize(_eGetTypeVG(), static_cast<uint32_t>(nSize > 0 ? nSize : 0));
    if (m_nKeySize == 0) m_nKeySize = 1;
    // The byte that tells a record without a value (a key too large for memory stays so).
    if (m_nKeySize < SIZE_MAX) m_nKeySize += 1;
    m_pclTree = new (std::nothrow) CMemBTree();
    m_pbyKey = static_cast<unsigned char*>(std::malloc(m_nKeySize));
    // One test covers the tree, the key buffer and the work record; the destructor frees whatever
    // was obtained.
    if (m_pclTree == nullptr || m_pbyKey == nullptr || m_pclWork == nullptr ||
        !m_pclTree->bInit(m_nKeySize, sizeof(int32_t), nCompareBytes, nCompareBytes, 0)) {
        naccess::SetNoMemory(pclError);
        return 0;
    }
    return _bInsertLiveRows(pclError);
}

// Uses the value given, or reads the row's own value from the cache when it is null, as the first
// filling does. The key and the row number go into the tree together, so rows with equal keys stay
// separate entries.
int CIndexFixedSizeItem::bInsertRecord(int nRow, CAny* pclValue, CNAError* pclError) {
    if (m_pclTree == nullptr || nRow < 0) return 0;
    if (pclValue != nullptr) {
        _ConvertKey(pclValue);
    } else {
        CAny clValue;
        if (!_bReadRow(nRow, pclError) || !m_pclWork->bGetItemValue(&clValue, m_pclColumn->piGetItemDesc()))
            return 0;
        _ConvertKey(&clValue);
    }
    // A local of exactly the data size announced to the tree in bInit, which copies from its
    // address.
    const int32_t nValue = nRow;
    if (m_pclTree->bInsert(m_pbyKey, &nValue)) return 1;
    naccess::SetNoMemory(pclError);
    return 0;
}

// A row that cannot be read or is not in the tree is no error: the answer is 1 in each case.
int CIndexFixedSizeItem::bDeleteRecord(int nRow, CAny* pclValue) {
    if (m_pclTree == nullptr) return 1;
    if (pclValue != nullptr) {
        _ConvertKey(pclValue);
    } else {
        CAny clValue;
        if (!_bReadRow(nRow, nullptr) || !m_pclWork->bGetItemValue(&clValue, m_pclColumn->piGetItemDesc()))
            return 1;
        _ConvertKey(&clValue);
    }
    // Must be worked out before the deletion, because afterwards the tree stands on another
    // record. Both the row number and the key have to match.
    const bool bCurrent = _nRowAtPosition() == nRow && _bOnKey();
    const int32_t nValue = nRow;
    // The tree then stands on the record after the removed one: the next move starts from there.
    if (m_pclTree->bDelete(m_pbyKey, &nValue) && bCurrent) m_bCurrentRemoved = 1;
    return 1;
}

// Returning 1 with *pnRow at -1 means there is no such record, not a failure. n counts from 1 for
// FIRST and LAST, where 1 is the end record itself, and is a number of steps for NEXT and
// PREVIOUS.
int CIndexFixedSizeItem::bGetRecordPosition(eNA_PARSEDIRECTION eDirection, int n, int* pnRow,
                                            unsigned int* pnDuplicate, CNAError* pclError) {
    *pnRow = -1;
    if (pnDuplicate != nullptr) *pnDuplicate = 0;
    const int nCount = nGetRecordNbr();
    if (nCount == 0) return 1;
    int nMoved = 0;
    bool bOk = true;
    switch (static_cast<int32_t>(eDirection)) {
        case NADIR::FIRST: {
            const CAny* pclSeek = _pclGetSeekValue();
            if (pclSeek != nullptr) {
                _ConvertKey(pclSeek);
                bOk = m_pclTree->pSearch(m_pbyKey, 0) != nullptr;
                // No value is at or after a value past the last one: the records without a value,
                // which follow, are not.
                const auto* pbyAt = static_cast<const unsigned char*>(m_pclTree->pReadKey());
                // With the values 10, 20 and NULL, a seek of 30 lands on the NULL record, whose
                // key starts with 1. It is refused, unless NULL itself was sought.
                if (bOk && !pclSeek->bEstNull() && pbyAt != nullptr && pbyAt[0] != 0) {
                    m_pclTree->GotoEnd();
                    bOk = false;
                }
            } else {
                m_pclTree->GotoFirstRecord();
            }
            if (bOk && n > 1) bOk = m_pclTree->bAdvance(n - 1, &nMoved, 0);
            break;
        }
        case NADIR::LAST: {
            const CAny* pclSeek = _pclGetSeekValue();
            if (pclSeek != nullptr) {
                _ConvertKey(pclSeek);
                bOk = m_pclTree->pSearch(m_pbyKey, 2) != nullptr;
            } else {
                // Positions count from 0, so the last of 5 records is 4.
                m_pclTree->MoveTo(nCount - 1);
            }
            if (bOk && n > 1) bOk = m_pclTree->bAdvance(-(n - 1), &nMoved, 0);
            break;
        }
        // On A of A, B, C with A removed, the tree stands on B: one step reads B without moving,
        // two steps advance once to C.
        case NADIR::NEXT:
            // After the current record went away the tree already stands on the record after it.
            if (m_bCurrentRemoved && n >= 1)
                bOk = n == 1 ? m_pclTree->pReadValue() != nullptr : m_pclTree->bAdvance(n - 1, &nMoved, 0);
            else
                bOk = m_pclTree->bAdvance(n, &nMoved, 0);
            break;
        // Needs no correction after a removal: with B of A, B, C gone the tree stands on C, and
        // one step back gives A, the record before B.
        case NADIR::PREVIOUS:
            bOk = m_pclTree->bAdvance(-n, &nMoved, 0);
            break;
        default:
            // Any other direction rereads the current record, which is impossible once it was
            // removed.
            bOk = !m_bCurrentRemoved;
            break;
    }
    // The removal flag is cleared only by a successful move, so a move that fails leaves the next
    // one to start correctly.
    if (!bOk) return 1;
    m_bCurrentRemoved = 0;
    *pnRow = _nRowAtPosition();
    if (*pnRow < 0 || pnDuplicate == nullptr) return 1;

    // Identical records just before this one.
    const int nDuplicates = m_pclTree->nNumDuplicates();
    // The row is loaded into the work record, which the loop below compares with the rows before
    // it.
    if (nDuplicates < 1 || !_bReadRow(*pnRow, pclError)) return 1;
    int nBack = 0;
    unsigned int nSame = 0;
    // Walks back over the records equal in full, not just in key. With three identical rows and
    // the tree on the third, two steps back match, so the answer is 2; a step onto a different row
    // ends the loop.
    for (int i = 0; i < nDuplicates; ++i) {
        if (!m_pclTree->bAdvance(-1, &nMoved, 0)) break;
        ++nBack;
        if (!_bRowEquals(_nRowAtPosition(), m_pclWork, pclError)) break;
        ++nSame;
    }
    // nBack also counts the step onto the row that differed, so the tree returns exactly to the
    // row being reported.
    if (nBack > 0) m_pclTree->bAdvance(nBack, &nMoved, 0);
    *pnDuplicate = nSame;
    return 1;
}

// After a removal the tree stands on the following record, which must not pass for the current
// one.
int CIndexFixedSizeItem::nGetCurrentRecordId() {
    if (m_bCurrentRemoved) return -1;
    return _nRowAtPosition();
}

int CIndexFixedSizeItem::nGetRecordNbr() {
    return m_pclTree != nullptr ? m_pclTree->nGetNumRecord() : 0;
}

// On the fourth record the move stops after 3 steps back, nMoved is -3 and the answer is 3.
int CIndexFixedSizeItem::nGetPreviousRecordNbr() {
    if (m_pclTree == nullptr) return 0;
    int nMoved = 0;
    // A move that cannot be made whole leaves the position and reports how far it could go.
    m_pclTree->bAdvance(-INT_MAX, &nMoved, 0);
    return -nMoved;
}

// Finds the place of the record again from the column's original value. 0 means the place could
// not be looked for; 1 with *pbFound at 0 means the tree stands near it without being on it.
int CIndexFixedSizeItem::bSetCurrentPos(int nRow, int nDuplicate, int* pbFound, CNAError* pclError) {
    *pbFound = 0;
    if (m_pclTree == nullptr) return 0;
    CAny clValue;
    if (!m_pclColumn->bGetOriginalValue(&clValue, 0)) return 0;
    _ConvertKey(&clValue);
    m_bCurrentRemoved = 0;
    const int32_t nValue = nRow;
    // With a row number the exact pair of key and row is looked for; with -1 the key alone has to
    // do.
    const bool bFound =
        nRow != -1 ? m_pclTree->bFindRecord(m_pbyKey, &nValue) : m_pclTree->pSearch(m_pbyKey, 1) != nullptr;
    if (!bFound) {
        m_pclTree->pSearch(m_pbyKey, 0);
        return 1;
    }
    *pbFound = 1;
    // With a single record under the key there is nothing to choose between, and nDuplicate is not
    // used.
    if (m_pclTree->nNumDuplicates() <= 1) return 1;

    CNARecordValue* pclOriginal = _pclGetOriginalRecord();
    int nMoved = 0;
    int nSteps = 0;
    bool bEqual = false;
    // Goes forward through the records of this key until one equals the original in full, and
    // stops at the end of the tree or at the first other key.
    while (true) {
        bEqual = _bRowEquals(_nRowAtPosition(), pclOriginal, pclError) != 0;
        if (bEqual) break;
        if (!m_pclTree->bAdvance(1, &nMoved, 0)) break;
        ++nSteps;
        if (!_bOnKey()) break;
    }
    if (!bEqual) {
        // No record of this key is the original, so the tree returns to the key and reports it as
        // not found.
        m_pclTree->pSearch(m_pbyKey, 1);
        *pbFound = 0;
        return 1;
    }
    *pbFound = 1;
    // Each of the nDuplicate steps must land on a further identical record. For 2, the second and
    // third twins are needed; if the third differs, the tree has gone forward 2 and is taken back
    // 2, to the first equal one.
    int nForward = 0;
    for (int i = 0; i < nDuplicate; ++i) {
        if (!m_pclTree->bAdvance(1, &nMoved, 0)) {
            *pbFound = 0;
            break;
        }
        ++nForward;
        if (!_bOnKey() || !_bRowEquals(_nRowAtPosition(), pclOriginal, pclError)) {
            *pbFound = 0;
            break;
        }
    }
    if (!*pbFound && nForward > 0) m_pclTree->bAdvance(-nForward, &nMoved, 0);
    return 1;
}

// ---- Memo values in a sorted array

// ---- Rows held in an array

int CIndexRowArray::nGetCurrentRecordId() {
    // The upper bound matters: the memo index may stand one past its last row after an
    // unsuccessful search.
    if (m_bCurrentRemoved || m_nCurrent < 0 || m_nCurrent >= m_tabRows.nGetNbElement()) return -1;
    return m_tabRows[m_nCurrent];
}

int CIndexRowArray::nGetRecordNbr() {
    return m_tabRows.nGetNbElement();
}

// The rows lie in browse order from index 0, so the current index is also the number of rows
// before it.
int CIndexRowArray::nGetPreviousRecordNbr() {
    return m_nCurrent;
}

// Gives the target index without checking its range, which _StandAt does. With index 2 removed,
// NEXT by 1 gives 2 + 1 - 1 = 2, the row that moved up, and PREVIOUS by 1 gives 1.
int CIndexRowArray::_nStep(int32_t nDirection, int n) const {
    // A removed current row left its index to the row after it.
    if (nDirection == NADIR::NEXT) return m_nCurrent + n - (m_bCurrentRemoved ? 1 : 0);
    if (nDirection == NADIR::PREVIOUS) return m_nCurrent - n;
    return m_bCurrentRemoved ? -1 : m_nCurrent;
}

// A target outside the array changes nothing: the browse keeps its place and *pnRow the -1 its
// caller put there.
void CIndexRowArray::_StandAt(int nTarget, int* pnRow) {
    if (nTarget < 0 || nTarget >= m_tabRows.nGetNbElement()) return;
    m_nCurrent = nTarget;
    m_bCurrentRemoved = 0;
    *pnRow = m_tabRows[nTarget];
}

// ---- Memo column

CIndexMemo::CIndexMemo(CNARecordCache* pclCache, CNAColumn* pclColumn, CNAStatement* pclStatement)
    : CIndexRowArray(pclCache, pclColumn, pclStatement) {}

CIndexMemo::~CIndexMemo() = default;

// The array holds row numbers only, so a memo is read from the cache for each comparison.
int CIndexMemo::_bGetRecordValue(int nRow, CAny* pclValue, CNAError* pclError) {
    return _bReadRow(nRow, pclError) && m_pclWork->bGetMemoValue(pclValue, m_pclColumn->nGetMemoIndice());
}

// Orders by bytes, then by length: "ab" comes before "abc", and "b" after both. NULL follows every
// value and equals another NULL.
int CIndexMemo::_nCompareValues(const unsigned char* pbyA, size_t nA, bool bNullA, const unsigned char* pbyB,
                                size_t nB, bool bNullB) {
    if (bNullA || bNullB) return bNullA == bNullB ? 0 : (bNullA ? 1 : -1);
    const size_t n = nA < nB ? nA : nB;
    if (n > 0) {
        const int nCmp = std::memcmp(pbyA, pbyB, n);
        if (nCmp != 0) return nCmp;
    }
    return nA < nB ? -1 : (nA > nB ? 1 : 0);
}

// Mode 1: found, the first equal index (flag 0) or the last one (flag 1); not found, the first
// greater index, or -1 when every value is smaller. Mode 0: found, the last equal index; not found,
// the last smaller index, or -1 when every value is greater.
int CIndexMemo::_bFind(int* pbFound, int* pnIndex, const unsigned char* pby, size_t n, bool bNull, int nMode,
                       int bFlag, CNAError* pclError) {
    *pbFound = 0;
    *pnIndex = -1;
    const int nCount = m_tabRows.nGetNbElement();
    // Lower and upper bounds of the equal values.
    int anBound[2] = {0, 0};
    // Two binary searches: the first finds the first index not smaller, the second the first index
    // greater. In a, b, b, d the value b gives 1 and 3, so mode 1 answers 1 or 2 by its flag. The
    // value c gives 3 twice: mode 1 answers 3 and mode 0 answers 2. The array must be sorted for
    // this.
    for (int nBound = 0; nBound < 2; ++nBound) {
        int nLow = 0;
        int nHigh = nCount;
        while (nLow < nHigh) {
            const int nMiddle = nLow + (nHigh - nLow) / 2;
            CAny clValue;
            // A row that cannot be read ends the search with 0, since guessing a side could give a
            // wrong index.
            if (!_bGetRecordValue(m_tabRows[nMiddle], &clValue, pclError)) return 0;
            const unsigned char* pbyRow = nullptr;
            size_t nRow = 0;
            const bool bNullRow = GetBytes(clValue, &pbyRow, &nRow);
            const int nCmp = _nCompareValues(pbyRow, nRow, bNullRow, pby, n, bNull);
            if (nCmp < 0 || (nBound == 1 && nCmp == 0))
                nLow = nMiddle + 1;
            else
                nHigh = nMiddle;
        }
        anBound[nBound] = nLow;
    }
    if (anBound[0] < anBound[1]) {
        *pbFound = 1;
        *pnIndex = nMode == 1 && !bFlag ? anBound[0] : anBound[1] - 1;
    } else if (nMode == 1) {
        *pnIndex = anBound[0] < nCount ? anBound[0] : -1;
    } else {
        *pnIndex = anBound[0] - 1;
    }
    return 1;
}

int CIndexMemo::bInit(CNAError* pclError) {
    if (m_pclWork == nullptr) {
        naccess::SetNoMemory(pclError);
        return 0;
    }
    return _bInsertLiveRows(pclError);
}

// Ignores the value passed and reads the row from the cache, which must therefore hold the new
// memo by then.
int CIndexMemo::bInsertRecord(int nRow, CAny*, CNAError* pclError) {
    if (nRow < 0) return 0;
    CAny clValue;
    if (!_bGetRecordValue(nRow, &clValue, pclError)) return 0;
    const unsigned char* pby = nullptr;
    size_t n = 0;
    const bool bNull = GetBytes(clValue, &pby, &n);
    const bool bEmpty = !bNull && n == 0;
    int nAt = 0;
    if (bNull) {
        // Records without a value follow every value, as the server orders them.
        nAt = m_tabRows.nGetNbElement();
    } else if (bEmpty) {
        // Values of zero bytes sort before the others, so they form a block at the front that ends
        // at m_nEmptyEnd; the new row goes right behind it without a search.
        nAt = m_nEmptyEnd + 1;
    } else {
        int bFound = 0;
        int nIndex = -1;
        if (!_bFind(&bFound, &nIndex, pby, n, false, 1, 1, pclError)) return 0;
        // Goes after the last equal value, else before the first greater one, else at the end. In
        // a, b, b, NULL another b goes to index 3, ahead of the NULL.
        nAt = bFound ? nIndex + 1 : (nIndex == -1 ? m_tabRows.nGetNbElement() : nIndex);
    }
    const int nValue = nRow;
    if (!m_tabRows.Insere(&nValue, nAt)) {
        naccess::SetNoMemory(pclError);
        return 0;
    }
    if (bEmpty) ++m_nEmptyEnd;
    // A row put at or before the current index pushes the current row up by one, so the index
    // follows it.
    if (m_nCurrent >= 0 && nAt <= m_nCurrent) ++m_nCurrent;
    return 1;
}

// Looks for the row number and not the value, so the result does not depend on what the cache now
// holds for the row. A row not found is no error.
int CIndexMemo::bDeleteRecord(int nRow, CAny*) {
    for (int i = 0; i < m_tabRows.nGetNbElement(); ++i) {
        if (m_tabRows[i] != nRow) continue;
        m_tabRows.Supprime(i, 1);
        // A removal before the current row moves it down by one. If the current row itself goes,
        // the index stays and now points to the row after it, which the flag records.
        if (i < m_nCurrent)
            --m_nCurrent;
        else if (i == m_nCurrent)
            m_bCurrentRemoved = 1;
        // The row was one of the empty values at the front, so their block ends one earlier.
        if (i <= m_nEmptyEnd) --m_nEmptyEnd;
        break;
    }
    return 1;
}

// Leaves *pnDuplicate at 0: identical memos are not counted here.
int CIndexMemo::bGetRecordPosition(eNA_PARSEDIRECTION eDirection, int n, int* pnRow,
                                   unsigned int* pnDuplicate, CNAError* pclError) {
    *pnRow = -1;
    if (pnDuplicate != nullptr) *pnDuplicate = 0;
    const int nCount = m_tabRows.nGetNbElement();
    if (nCount == 0) return 1;
    int nTarget = -1;
    const int32_t nDirection = static_cast<int32_t>(eDirection);
    if (nDirection == NADIR::FIRST || nDirection == NADIR::LAST) {
        const CAny* pclSeek = _pclGetSeekValue();
        if (pclSeek != nullptr) {
            // A copy is cast to the column's type so that its bytes compare with the stored ones;
            // the seek value itself stays as it was. A failed cast fails the call.
            CAny clSeek(*pclSeek);
            if (clSeek.nGetType() != _eGetTypeVG() && clSeek.nCastTo(_eGetTypeVG(), nullptr, 0) != VG_OK)
                return 0;
            const unsigned char* pby = nullptr;
            size_t nBytes = 0;
            const bool bNull = GetBytes(clSeek, &pby, &nBytes);
            int bFound = 0;
            int nIndex = -1;
            // First: the first value equal to the seek or after it; last: the last one equal or before.
            // A value several rows hold starts a forward browse at the first of them, as the fixed-size
            // index does: starting at the last would leave the others out of the browse.
            if (nDirection == NADIR::FIRST) {
                if (!_bFind(&bFound, &nIndex, pby, nBytes, bNull, 1, 0, pclError)) return 0;
                // No value is at or after a value past the last one: the records without a value,
                // which follow, are not.
                if (!bNull && nIndex != -1) {
                    CAny clAt;
                    const unsigned char* pbyAt = nullptr;
                    size_t nAt = 0;
                    if (!_bGetRecordValue(m_tabRows[nIndex], &clAt, pclError)) return 0;
                    if (GetBytes(clAt, &pbyAt, &nAt)) nIndex = -1;
                }
                // n counts from 1: with the first match at index 4, n = 3 aims at index 6.
                nTarget = nIndex == -1 ? -1 : nIndex + (n - 1);
            } else {
                // Mode 0 does not look at the flag, so its value is of no effect here.
                if (!_bFind(&bFound, &nIndex, pby, nBytes, bNull, 0, 0, pclError)) return 0;
                nTarget = nIndex == -1 ? -1 : nIndex - (n - 1);
            }
        } else {
            // With 5 rows and n = 2, FIRST aims at index 1 and LAST at index 3.
            nTarget = nDirection == NADIR::FIRST ? n - 1 : nCount - n;
        }
    } else {
        nTarget = _nStep(nDirection, n);
    }
    _StandAt(nTarget, pnRow);
    return 1;
}

// A row number is looked for one by one, since the array is sorted by memo and not by row. A row
// that is not there gives 0 and leaves the position alone.
int CIndexMemo::bSetCurrentPos(int nRow, int, int* pbFound, CNAError* pclError) {
    *pbFound = 0;
    if (nRow != -1) {
        for (int i = 0; i < m_tabRows.nGetNbElement(); ++i) {
            if (m_tabRows[i] != nRow) continue;
            m_nCurrent = i;
            m_bCurrentRemoved = 0;
            *pbFound = 1;
            return 1;
        }
        return 0;
    }
    CNARecordValue* pclOriginal = _pclGetOriginalRecord();
    CAny clValue;
    if (pclOriginal == nullptr || !pclOriginal->bGetMemoValue(&clValue, m_pclColumn->nGetMemoIndice()))
        return 0;
    const unsigned char* pby = nullptr;
    size_t n = 0;
    const bool bNull = GetBytes(clValue, &pby, &n);
    int nIndex = -1;
    // Without a row number the original memo is searched; of several equal ones the last is taken.
    if (!_bFind(pbFound, &nIndex, pby, n, bNull, 1, 1, pclError)) return 0;
    // When every value is smaller the index goes one past the end: with 5 rows it is 5, there is
    // no current row, and PREVIOUS by 1 reaches index 4.
    m_nCurrent = nIndex == -1 ? m_tabRows.nGetNbElement() : nIndex;
    m_bCurrentRemoved = 0;
    return 1;
}

// ---- Rows in their own order

CIndexRows::CIndexRows(CNARecordCache* pclCache, CNAStatement* pclStatement)
    : CIndexRowArray(pclCache, nullptr, pclStatement) {}

CIndexRows::~CIndexRows() = default;

// First index whose row number is not below nRow. In 2, 5, 9, row 5 gives 1, row 6 gives 2 and row
// 10 gives 3, the end. Callers must still check that the row there is nRow.
int CIndexRows::_nLowerBound(int nRow) const {
    int nLow = 0;
    int nHigh = m_tabRows.nGetNbElement();
    while (nLow < nHigh) {
        const int nMiddle = nLow + (nHigh - nLow) / 2;
        if (m_tabRows[nMiddle] < nRow)
            nLow = nMiddle + 1;
        else
            nHigh = nMiddle;
    }
    return nLow;
}

int CIndexRows::bInit(CNAError* pclError) {
    if (m_pclWork == nullptr) {
        naccess::SetNoMemory(pclError);
        return 0;
    }
    return _bInsertLiveRows(pclError);
}

int CIndexRows::bInsertRecord(int nRow, CAny*, CNAError* pclError) {
    if (nRow < 0) return 0;
    const int nAt = _nLowerBound(nRow);
    // A row already present is left as it is, so the numbers stay strictly ascending.
    if (nAt < m_tabRows.nGetNbElement() && m_tabRows[nAt] == nRow) return 1;
    if (!m_tabRows.Insere(&nRow, nAt)) {
        naccess::SetNoMemory(pclError);
        return 0;
    }
    if (m_nCurrent >= 0 && nAt <= m_nCurrent) ++m_nCurrent;
    return 1;
}

// As in the memo index, removing the current row leaves its index to the next one; here the place
// comes from a binary search, as the array is sorted by row number.
int CIndexRows::bDeleteRecord(int nRow, CAny*) {
    const int nAt = _nLowerBound(nRow);
    if (nAt >= m_tabRows.nGetNbElement() || m_tabRows[nAt] != nRow) return 1;
    m_tabRows.Supprime(nAt, 1);
    if (nAt < m_nCurrent)
        --m_nCurrent;
    else if (nAt == m_nCurrent)
        m_bCurrentRemoved = 1;
    return 1;
}

int CIndexRows::bGetRecordPosition(eNA_PARSEDIRECTION eDirection, int n, int* pnRow,
                                   unsigned int* pnDuplicate, CNAError*) {
    *pnRow = -1;
    if (pnDuplicate != nullptr) *pnDuplicate = 0;
    const int nCount = m_tabRows.nGetNbElement();
    if (nCount == 0) return 1;
    const auto nDirection = static_cast<int32_t>(eDirection);
    // Without a column there is no value to seek, so FIRST and LAST count straight from the ends
    // of the array.
    _StandAt(nDirection == NADIR::FIRST  ? n - 1
             : nDirection == NADIR::LAST ? nCount - n
                                         : _nStep(nDirection, n),
             pnRow);
    return 1;
}

int CIndexRows::bSetCurrentPos(int nRow, int nDuplicate, int* pbFound, CNAError* pclError) {
    *pbFound = 0;
    const int nCount = m_tabRows.nGetNbElement();
    if (nRow != -1) {
        const int nAt = _nLowerBound(nRow);
        // A row that is not in the index gives 0 and the position stays as it was.
        if (nAt >= nCount || m_tabRows[nAt] != nRow) return 0;
        m_nCurrent = nAt;
        m_bCurrentRemoved = 0;
        *pbFound = 1;
        return 1;
    }
    // The record the browse stood on: where the index stands when that row holds it after as many
    // identical rows as the browse had met before it (a twin further on is not taken for the first
    // one), else the first row equal to it, then as many identical rows on. Fewer of them, the first
    // equal row, not found; none, the index stays where it was.
    CNARecordValue* pclOriginal = _pclGetOriginalRecord();
    if (pclOriginal == nullptr) return 0;
    // After a removal the index points to a different row, so the shortcut is closed and the full
    // scan below decides.
    if (!m_bCurrentRemoved && m_nCurrent >= 0 && m_nCurrent < nCount &&
        m_pclCache->bEquals(m_tabRows[m_nCurrent], pclOriginal, 1, pclError)) {
        int nBefore = 0;
        // Counts up to one twin more than nDuplicate, so that an excess shows. For nDuplicate = 1
        // with two twins just before, nBefore reaches 2, which is no match, and the scan takes
        // over.
        while (nBefore <= nDuplicate && m_nCurrent - nBefore > 0 &&
               m_pclCache->bEquals(m_tabRows[m_nCurrent - nBefore - 1], pclOriginal, 1, pclError))
            ++nBefore;
        if (nBefore == nDuplicate) {
            *pbFound = 1;
            return 1;
        }
    }
    // In X, A, A, A with nDuplicate = 1 the scan stops at index 1 and goes on to 2, found. With
    // nDuplicate = 3 only two more twins follow, so it stands on index 1, not found. Twins count
    // only while they are adjacent.
    for (int i = 0; i < nCount; ++i) {
        if (!m_pclCache->bEquals(m_tabRows[i], pclOriginal, 1, pclError)) continue;
        int nAt = i;
        while (nAt - i < nDuplicate && nAt + 1 < nCount &&
               m_pclCache->bEquals(m_tabRows[nAt + 1], pclOriginal, 1, pclError))
            ++nAt;
        *pbFound = nAt - i == nDuplicate ? 1 : 0;
        m_nCurrent = *pbFound ? nAt : i;
        m_bCurrentRemoved = 0;
        return 1;
    }
    return 1;
}

// ---- Index of a statement
// ------------------------------------------------------------------------------------

CNATableCacheIndex::CNATableCacheIndex(CNAStatement* pclStatement, CNARecordCache* pclCache,
                                       CNAColumn* pclColumn)
    : m_pclCache(pclCache), m_pclColumn(pclColumn), m_pclStatement(pclStatement) {
    // The cache and the column are referenced for the life of the index. The statement is not, so
    // it has to outlive the index.
    if (m_pclCache != nullptr) m_pclCache->AddRef();
    if (m_pclColumn != nullptr) m_pclColumn->AddRef();
}

CNATableCacheIndex::~CNATableCacheIndex() {
    // The item goes first, because it uses the cache and the column without references of its own.
    delete m_pclItem;
    if (m_pclCache != nullptr) m_pclCache->nRelease();
    if (m_pclColumn != nullptr) m_pclColumn->nRelease();
}

// May run again: the previous item is dropped and a new one filled from the cache. The null column
// is tested first, since the other cases call into it.
int CNATableCacheIndex::bInit(CNAError* pclError) {
    if (m_pclCache == nullptr) return 0;
    delete m_pclItem;
    if (m_pclColumn == nullptr)
        m_pclItem = new (std::nothrow) CIndexRows(m_pclCache, m_pclStatement);
    else if (m_pclColumn->bIsMemo())
        m_pclItem = new (std::nothrow) CIndexMemo(m_pclCache, m_pclColumn, m_pclStatement);
    else
        m_pclItem = new (std::nothrow) CIndexFixedSizeItem(m_pclCache, m_pclColumn, m_pclStatement);
    if (m_pclItem == nullptr) {
        naccess::SetNoMemory(pclError);
        return 0;
    }
    // If the filling fails the item stays held and goes with the index.
    return m_pclItem->bInit(pclError);
}

int CNATableCacheIndex::bGetRecordPosition(eNA_PARSEDIRECTION eDirection, int n, int* pnRow,
                                           unsigned int* pnDuplicate, CNAError* pclError) {
    if (m_pclItem == nullptr) {
        *pnRow = -1;
        return 0;
    }
    return m_pclItem->bGetRecordPosition(eDirection, n, pnRow, pnDuplicate, pclError);
}

// Without an item *pbFound is not written, so the return value has to be tested first.
int CNATableCacheIndex::bSetCurrentPos(int nRow, int nDuplicate, int* pbFound, CNAError* pclError) {
    if (m_pclItem == nullptr) return 0;
    return m_pclItem->bSetCurrentPos(nRow, nDuplicate, pbFound, pclError);
}

int CNATableCacheIndex::nGetCurrentRecordId() {
    return m_pclItem != nullptr ? m_pclItem->nGetCurrentRecordId() : -1;
}

int CNATableCacheIndex::nGetRecordNbr() {
    return m_pclItem != nullptr ? m_pclItem->nGetRecordNbr() : 0;
}

int CNATableCacheIndex::nGetPreviousRecordNbr() {
    return m_pclItem != nullptr ? m_pclItem->nGetPreviousRecordNbr() : 0;
}

// Keeps the index in step with a changed row. Other kinds of operation and negative rows are
// ignored. The old value comes from the column's original record and the new one from its current
// value.
void CNATableCacheIndex::OnNotifyOperation(eNAQUERYTYPE eType, int nRow, unsigned, CNAError* pclError) {
    const int32_t nType = static_cast<int32_t>(eType);
    if (m_pclItem == nullptr || nRow < 0) return;
    if (nType != NAQT::UPDATE && nType != NAQT::INSERT && nType != NAQT::DELETE_ONE) return;
    if (m_pclColumn == nullptr) {
        // The rows in their own order: a modified row keeps its place.
        if (nType == NAQT::INSERT)
            m_pclItem->bInsertRecord(nRow, nullptr, pclError);
        else if (nType == NAQT::DELETE_ONE)
            m_pclItem->bDeleteRecord(nRow, nullptr);
        return;
    }
    CAny clOld;
    CAny clNew;
    if (nType == NAQT::UPDATE || nType == NAQT::DELETE_ONE) {
        CNARecord* pclRecord = m_pclColumn->pclGetRecord();
        CNARecordValue* pclOriginal = pclRecord != nullptr ? pclRecord->pclGetOriginalValueNoRef() : nullptr;
        // Without the old value the entry to remove has no key to be found by, so nothing is
        // changed.
        if (pclOriginal == nullptr) return;
        const int bRead = m_pclColumn->bIsMemo()
                              ? pclOriginal->bGetMemoValue(&clOld, m_pclColumn->nGetMemoIndice())
                              : pclOriginal->bGetItemValue(&clOld, m_pclColumn->piGetItemDesc());
        if (!bRead) return;
    }
    if ((nType == NAQT::UPDATE || nType == NAQT::INSERT) &&
        !m_pclColumn->bGetCurrentValue(&clNew, 0, pclError))
        return;
    if (nType == NAQT::UPDATE) {
        int bEqual = 0;
        // An unchanged value keeps its entry. Removing and inserting it again would mark the
        // current row as removed although it did not move. If the comparison itself fails, the
        // longer way is taken.
        if (naccess::bValuesEqual(&clOld, &clNew, &bEqual) && bEqual) return;
        // The entry under the old key has to go before the new one is added, or the row would
        // appear twice in the browse. In the memo index, a browse standing on this row then
        // continues from its old place.
        m_pclItem->bDeleteRecord(nRow, &clOld);
        m_pclItem->bInsertRecord(nRow, &clNew, pclError);
    } else if (nType == NAQT::DELETE_ONE) {
        m_pclItem->bDeleteRecord(nRow, &clOld);
    } else {
        m_pclItem->bInsertRecord(nRow, &clNew, pclError);
    }
}
