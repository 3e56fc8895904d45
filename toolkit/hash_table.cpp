/*
 * Implements a chained hash table over a pooled array, plus the hash and compare used for logical
 * names. An add takes the head of the free list, growing first when that list is empty, and pushes
 * the slot on the front of its bucket's chain. Lookups and removals go through one find routine,
 * and a removal may then shrink the pool. Growing and shrinking both swap in a new bucket array
 * and relink every occupied slot from its key, so the key must still be hashable at that point.
 * Links are slot numbers rather than pointers, which lets the pool be reallocated without
 * repairing them.
 */
#include "toolkit/hash_table.h"

#include <cstring>
#include <cwchar>

#include "toolkit/cstring_locale.h"
#include "toolkit/work_buffer.h"

// Half of each entry, rounded down, is the pool size that goes with it: 17 buckets come with 8
// slots, 53 with 26, 97 with 48. The step-by-step searches for a size rely on the ascending order.
const uint32_t g__ToutPretToutChaud[HTB_NB_PRIME] = {
    17,        53,        97,         193,         389,         769,      1543,      3079,
    6151,      12289,     24593,      49157,       98317,       196613,   393241,    786433,
    1572869,   3145739,   6291469,    12582917,    25165843,    50331653, 100663319, 201326611,
    402653189, 805306457, 1610612741, 3221225473u, 4294967291u,
};

namespace {

// Logical names: case and accents folded, as the runtime's locale service does.
constexpr unsigned kLogicalNameMap = LOCALE_MAP_UPPERCASE | LOCALE_MAP_NO_ACCENT;
// Must ignore the same differences as the mapping flags above: two names that compare equal but
// hash differently would land in different chains and not be found.
constexpr unsigned kLogicalNameCompare = LOCALE_COMPARE_IGNORE_CASE | LOCALE_COMPARE_IGNORE_ACCENT;
constexpr uint32_t kDjb2Start = 5381;

// Stops at n characters or at a NUL, whichever comes first, so a terminator counted in n does not
// alter the hash. Arithmetic wraps modulo 2^32. For the single letter "A" the result is 5381 * 33
// + 65 = 177638.
uint32_t __dwDjb2(const wchar_t* psz, int n) {
    uint32_t dwHash = kDjb2Start;
    for (int i = 0; i < n && psz[i] != 0; ++i) dwHash = dwHash * 33u + static_cast<uint32_t>(psz[i]);
    return dwHash;
}

}  // namespace

// --- Construction and storage ---------------------------------------------------------------------

CHashTableBounce::CHashTableBounce(unsigned n) {
    if (n != 0) __Init(n, 0);
}

CHashTableBounce::~CHashTableBounce() {
    __ReleaseStorage();
}

// Leaves the element count and the prime index alone; callers that need them reset do it
// themselves.
void CHashTableBounce::__ReleaseStorage() {
    free(m_pPool);
    free(m_pBuckets);
    m_pPool = nullptr;
    m_pBuckets = nullptr;
    m_nPoolSize = 0;
    m_nNbBucket = 0;
    m_nFreeHead = 0;
}

// The division keeps nCount * nSize from wrapping round to a small block. The memory comes back
// uninitialised, so callers fill it before use.
bool CHashTableBounce::__bAllocate(size_t nCount, size_t nSize, void** pp) {
    // The last primes exceed what a 32-bit address space can hold.
    if (nCount == 0 || nCount > SIZE_MAX / nSize) return false;
    *pp = malloc(nCount * nSize);
    return *pp != nullptr;
}

void CHashTableBounce::__Init(unsigned n, int bReset) {
    if (bReset) {
        __ReleaseStorage();
        m_nCount = 0;
        m_nPrimeIndex = 0;
    }
    // The search takes the first prime whose half holds n, never going below the current index.
    // From index 0, n = 7 stops at 17 (8 slots), while n = 9 moves on to 53 (26 slots).
    int nIndex = m_nPrimeIndex;
    while (nIndex < HTB_NB_PRIME - 1 && g__ToutPretToutChaud[nIndex] / 2 < n) ++nIndex;
    const uint32_t nPrime = g__ToutPretToutChaud[nIndex];
    const uint32_t nPoolSize = nPrime / 2;

    void* pPool = nullptr;
    void* pBuckets = nullptr;
    if (!__bAllocate(nPoolSize, sizeof(_stELEMENT), &pPool) ||
        !__bAllocate(nPrime, sizeof(uint32_t), &pBuckets)) {
        free(pPool);
        // As if built with size 0: the next add grows the table.
        __ReleaseStorage();
        m_nPrimeIndex = 0;
        return;
    }
    m_pPool = static_cast<_stELEMENT*>(pPool);
    m_pBuckets = static_cast<uint32_t*>(pBuckets);
    m_nPoolSize = nPoolSize;
    m_nNbBucket = nPrime;
    m_nPrimeIndex = nIndex;
    // Threads all slots into the free list in ascending order, so a fresh table fills from slot 1
    // upwards; the last slot ends the list with 0.
    for (uint32_t k = 1; k <= nPoolSize; ++k) {
        _stELEMENT* pst = __pstSlot(k);
        pst->pKey = nullptr;
        pst->pValue = nullptr;
        pst->nPrevious = HTB_FREE_SLOT;
        pst->nNext = k < nPoolSize ? k + 1 : 0;
    }
    m_nFreeHead = 1;
    memset(m_pBuckets, 0, static_cast<size_t>(nPrime) * sizeof(uint32_t));
}

// --- Functions ------------------------------------------------------------------------------------

void CHashTableBounce::SetCmp(PFHTBCOMPARE pfCompare) {
    m_pfCompare = pfCompare;
}

// Nothing is rehashed here: elements already stored stay in the buckets the previous function
// chose.
void CHashTableBounce::SetHashVal(PFHTBHASHVAL pfHashVal) {
    m_pfHashVal = pfHashVal;
}

CHashTableBounce::PFHTBCOMPARE CHashTableBounce::pfGetCmp() const {
    return m_pfCompare;
}

CHashTableBounce::PFHTBHASHVAL CHashTableBounce::pfGetHashVal() const {
    return m_pfHashVal;
}

uint32_t CHashTableBounce::dwGetNumElement() const {
    return static_cast<uint32_t>(m_nCount);
}

// --- Adding, growing, rehashing -------------------------------------------------------------------

uint32_t CHashTableBounce::__nBucketOf(const void* pKey) const {
    // Divides by the bucket count, so storage must exist; callers either have just grown the table
    // or have checked that it holds something.
    return m_pfHashVal(pKey) % m_nNbBucket;
}

bool CHashTableBounce::bAddElement(void* pKey, void* pValue) {
    // Growth has to come before the slot and bucket are worked out, since it may move the pool and
    // changes the bucket count. A table without storage also arrives here with free head 0, and
    // its first growth goes to prime index 1: 53 buckets and 26 slots.
    if (m_nFreeHead == 0 && !__bGrow()) return false;
    const uint32_t nSlot = m_nFreeHead;
    _stELEMENT* pst = __pstSlot(nSlot);
    m_nFreeHead = pst->nNext;
    const uint32_t nBucket = __nBucketOf(pKey);
    pst->pKey = pKey;
    pst->pValue = pValue;
    pst->nPrevious = 0;
    // Insertion at the front means that, of two equal keys, the later one is found first. A rehash
    // relinks in slot order, after which the one in the higher slot is found first.
    pst->nNext = m_pBuckets[nBucket];
    if (pst->nNext != 0) __pstSlot(pst->nNext)->nPrevious = nSlot;
    m_pBuckets[nBucket] = nSlot;
    ++m_nCount;
    return true;
}

bool CHashTableBounce::__bGrow() {
    if (m_nPrimeIndex + 1 >= HTB_NB_PRIME) return false;
    const int nIndex = m_nPrimeIndex + 1;
    const uint32_t nPrime = g__ToutPretToutChaud[nIndex];
    const uint32_t nPoolSize = nPrime / 2;

    // Buckets first: they are rebuilt anyway, and a failure then leaves everything untouched.
    void* pBuckets = nullptr;
    if (!__bAllocate(nPrime, sizeof(uint32_t), &pBuckets)) return false;
    if (static_cast<size_t>(nPoolSize) > SIZE_MAX / sizeof(_stELEMENT)) {
        free(pBuckets);
        return false;
    }
    void* pPool = realloc(m_pPool, static_cast<size_t>(nPoolSize) * sizeof(_stELEMENT));
    if (pPool == nullptr) {
        free(pBuckets);
        return false;
    }
    // The old pool address is dead once realloc succeeds, so the member is updated before any slot
    // is touched.
    m_pPool = static_cast<_stELEMENT*>(pPool);
    // The member still holds the old size here; __InstallBuckets updates it. Going from 17 to 53
    // buckets, slots 9 to 26 are new and slot 9 becomes the free head.
    const uint32_t nOldPoolSize = m_nPoolSize;
    for (uint32_t k = nOldPoolSize + 1; k <= nPoolSize; ++k) {
        _stELEMENT* pst = __pstSlot(k);
        pst->pKey = nullptr;
        pst->pValue = nullptr;
        pst->nPrevious = HTB_FREE_SLOT;
        pst->nNext = k < nPoolSize ? k + 1 : m_nFreeHead;
    }
    m_nFreeHead = nOldPoolSize + 1;
    __InstallBuckets(static_cast<uint32_t*>(pBuckets), nIndex);
    return true;
}

// Takes ownership of pBuckets. The bucket count and pool size must be set before the rehash, which
// reads both.
void CHashTableBounce::__InstallBuckets(uint32_t* pBuckets, int nIndex) {
    free(m_pBuckets);
    m_pBuckets = pBuckets;
    m_nNbBucket = g__ToutPretToutChaud[nIndex];
    m_nPoolSize = m_nNbBucket / 2;
    m_nPrimeIndex = nIndex;
    __RehashElement();
}

// Uses only the occupied mark and the key of each slot, never the old links, so it also works
// after __Compact has broken the chains. Free slots are skipped with their links intact, and the
// walk stops once m_nCount elements are relinked.
void CHashTableBounce::__RehashElement() {
    memset(m_pBuckets, 0, static_cast<size_t>(m_nNbBucket) * sizeof(uint32_t));
    int nSeen = 0;
    for (uint32_t k = 1; k <= m_nPoolSize && nSeen < m_nCount; ++k) {
        _stELEMENT* pst = __pstSlot(k);
        if (pst->nPrevious == HTB_FREE_SLOT) continue;
        const uint32_t nBucket = __nBucketOf(pst->pKey);
        pst->nPrevious = 0;
        pst->nNext = m_pBuckets[nBucket];
        if (pst->nNext != 0) __pstSlot(pst->nNext)->nPrevious = k;
        m_pBuckets[nBucket] = k;
        ++nSeen;
    }
}

// --- Looking up -----------------------------------------------------------------------------------

uint32_t CHashTableBounce::__nFind(const void* pKey, uint32_t* pnBucket) const {
    // Besides saving a hash, this keeps __nBucketOf from dividing by zero when the table has no
    // storage.
    if (m_nCount == 0 || m_pBuckets == nullptr) return 0;
    const uint32_t nBucket = __nBucketOf(pKey);
    for (uint32_t nSlot = m_pBuckets[nBucket]; nSlot != 0; nSlot = __pstSlot(nSlot)->nNext) {
        if (m_pfCompare(pKey, __pstSlot(nSlot)->pKey) == 0) {
            if (pnBucket) *pnBucket = nBucket;
            return nSlot;
        }
    }
    return 0;
}

bool CHashTableBounce::bGetElement(const void* pKey, void** ppValue, void** ppStoredKey) const {
    const uint32_t nSlot = __nFind(pKey, nullptr);
    if (nSlot == 0) return false;
    if (ppValue) *ppValue = __pstSlot(nSlot)->pValue;
    if (ppStoredKey) *ppStoredKey = __pstSlot(nSlot)->pKey;
    return true;
}

void** CHashTableBounce::pGetElement(const void* pKey) {
    const uint32_t nSlot = __nFind(pKey, nullptr);
    return nSlot == 0 ? nullptr : &__pstSlot(nSlot)->pValue;
}

// --- Removing and shrinking -----------------------------------------------------------------------

void CHashTableBounce::__Unlink(uint32_t nSlot, uint32_t nBucket) {
    // nBucket is read only when the slot heads its chain; for any other slot the value passed does
    // not matter. The freed slot goes to the front of the free list, so the next add reuses it.
    _stELEMENT* pst = __pstSlot(nSlot);
    if (pst->nPrevious != 0) {
        __pstSlot(pst->nPrevious)->nNext = pst->nNext;
    } else {
        m_pBuckets[nBucket] = pst->nNext;
    }
    if (pst->nNext != 0) __pstSlot(pst->nNext)->nPrevious = pst->nPrevious;
    pst->pKey = nullptr;
    pst->pValue = nullptr;
    pst->nPrevious = HTB_FREE_SLOT;
    pst->nNext = m_nFreeHead;
    m_nFreeHead = nSlot;
    --m_nCount;
}

uint32_t CHashTableBounce::__nBucketOfSlot(uint32_t nSlot) const {
    // Only a chain's first element needs its bucket. The key's hash names it, unless the hash
    // changed since the element was added (a locale service withdrawn before the table goes):
    // then the bucket whose chain starts at the slot is looked for.
    const uint32_t nBucket = __nBucketOf(__pstSlot(nSlot)->pKey);
    if (m_pBuckets[nBucket] == nSlot) return nBucket;
    for (uint32_t b = 0; b < m_nNbBucket; ++b)
        if (m_pBuckets[b] == nSlot) return b;
    return nBucket;
}

bool CHashTableBounce::bDeleteElement(const void* pKey, void** ppValue, void** ppStoredKey) {
    uint32_t nBucket = 0;
    const uint32_t nSlot = __nFind(pKey, &nBucket);
    if (nSlot == 0) return false;
    // Copied out before the removal, which clears both cells and may then move or shrink the pool.
    if (ppValue) *ppValue = __pstSlot(nSlot)->pValue;
    if (ppStoredKey) *ppStoredKey = __pstSlot(nSlot)->pKey;
    __RemoveFound(nSlot, nBucket);
    return true;
}

bool CHashTableBounce::bDeleteStoredKey(const void* pKey) {
    uint32_t nBucket = 0;
    const uint32_t nSlot = __nFind(pKey, &nBucket);
    // Only the first equal key in the chain is examined: if another element with an equal key
    // stands before the one stored at this address, the answer is false.
    if (nSlot == 0 || __pstSlot(nSlot)->pKey != pKey) return false;
    __RemoveFound(nSlot, nBucket);
    return true;
}

void CHashTableBounce::__RemoveFound(uint32_t nSlot, uint32_t nBucket) {
    __Unlink(nSlot, nBucket);
    // The threshold lies well below the smaller pool's capacity, so adds and removals around one
    // size do not resize each time. With 97 buckets the limit is 53 / 4 = 13, so the removal that
    // leaves 12 elements shrinks the table to 53 buckets and 26 slots.
    if (m_nParseNesting == 0 && m_nPrimeIndex >= 1 &&
        static_cast<uint32_t>(m_nCount) < g__ToutPretToutChaud[m_nPrimeIndex - 1] / 4)
        __bReduce();  // a table that cannot shrink keeps its size; the removal stands
}

bool CHashTableBounce::__bReduce() {
    int nIndex = 0;
    // Picks the smallest prime whose pool is strictly larger than the count, at most one step
    // below the current one. Several steps can go at once, for instance after a parse removed many
    // elements without shrinking.
    while (nIndex < m_nPrimeIndex - 1 && g__ToutPretToutChaud[nIndex] / 2 <= static_cast<uint32_t>(m_nCount))
        ++nIndex;
    const uint32_t nPrime = g__ToutPretToutChaud[nIndex];
    const uint32_t nPoolSize = nPrime / 2;

    void* pBuckets = nullptr;
    // Allocated before __Compact runs: once elements have moved, the old chains are no longer
    // usable and there is no way back.
    if (!__bAllocate(nPrime, sizeof(uint32_t), &pBuckets)) return false;
    __Compact(nPoolSize);
    // A smaller block that cannot be had leaves the larger one in use, which is as good.
    void* pPool = realloc(m_pPool, static_cast<size_t>(nPoolSize) * sizeof(_stELEMENT));
    if (pPool != nullptr) m_pPool = static_cast<_stELEMENT*>(pPool);
    __InstallBuckets(static_cast<uint32_t*>(pBuckets), nIndex);
    return true;
}

void CHashTableBounce::__Compact(uint32_t nNewPoolSize) {
    // Elements at or above the new size move down into the lowest free slots; the chains are
    // rebuilt by the rehash that follows.
    uint32_t nLow = 1;
    // Two cursors meet the need: nHigh walks down through the slots about to be cut off, nLow
    // climbs over the free slots that are kept. Copied links are stale, but the copied nPrevious
    // still marks the slot as occupied.
    for (uint32_t nHigh = m_nPoolSize; nHigh > nNewPoolSize; --nHigh) {
        _stELEMENT* pstHigh = __pstSlot(nHigh);
        if (pstHigh->nPrevious == HTB_FREE_SLOT) continue;
        while (nLow <= nNewPoolSize && __pstSlot(nLow)->nPrevious != HTB_FREE_SLOT) ++nLow;
        if (nLow > nNewPoolSize) break;  // cannot happen while the count is below the new size
        *__pstSlot(nLow) = *pstHigh;
        pstHigh->nPrevious = HTB_FREE_SLOT;
        ++nLow;
    }
    // The free list runs from the highest free slot down to the lowest.
    m_nFreeHead = 0;
    for (uint32_t k = 1; k <= nNewPoolSize && k <= m_nPoolSize; ++k) {
        _stELEMENT* pst = __pstSlot(k);
        if (pst->nPrevious != HTB_FREE_SLOT) continue;
        pst->pKey = nullptr;
        pst->pValue = nullptr;
        // Rebuilding the list from scratch drops every link to a slot above the new size.
        pst->nNext = m_nFreeHead;
        m_nFreeHead = k;
    }
}

void CHashTableBounce::DeleteAll(unsigned n) {
    if (m_nCount == 0) return;
    // The reset restarts the prime search at the smallest entry, so a table that had grown to 97
    // buckets comes back with 17 when n is 0.
    __Init(n != 0 ? n : 7, 1);
}

// --- Parsing --------------------------------------------------------------------------------------

bool CHashTableBounce::bParseTable(unsigned* pnPosition, int bRemove, void** ppValue, void** ppKey) {
    // A cursor of 0 is what marks the start of a parse, so each parse is counted once. With
    // elements in slots 1 and 3, the calls leave the cursor at 1, then 3, and the next call
    // answers false and takes the count back.
    if (*pnPosition == 0) ++m_nParseNesting;
    while (*pnPosition < m_nPoolSize && m_pPool[*pnPosition].nPrevious == HTB_FREE_SLOT) ++*pnPosition;
    if (*pnPosition >= m_nPoolSize) {
        if (m_nParseNesting > 0) --m_nParseNesting;
        return false;
    }
    const uint32_t nSlot = *pnPosition + 1;
    _stELEMENT* pst = __pstSlot(nSlot);
    if (ppValue) *ppValue = pst->pValue;
    if (ppKey) *ppKey = pst->pKey;
    // Calls __Unlink directly, bypassing the shrink test. The stored key may be hashed here to
    // find the bucket, so it must still be valid when the call is made.
    if (bRemove) __Unlink(nSlot, pst->nPrevious == 0 ? __nBucketOfSlot(nSlot) : 0);
    ++*pnPosition;
    return true;
}

void CHashTableBounce::StopParsing() {
    // For a parse left before its end. Without this call the nesting count stays above zero and
    // removals no longer shrink the table.
    if (m_nParseNesting > 0) --m_nParseNesting;
}

bool CHashTableBounce::bParseSetElement(unsigned nPosition, void* pValue, void** ppOldValue) {
    // After bParseTable the cursor equals the returned slot's 1-based number, hence the
    // subtraction. A position of 0 wraps to 0xFFFFFFFF and is refused by the range test.
    const uint32_t nIndex = nPosition - 1;
    if (nIndex >= m_nPoolSize || m_pPool[nIndex].nPrevious == HTB_FREE_SLOT) return false;
    if (ppOldValue) *ppOldValue = m_pPool[nIndex].pValue;
    m_pPool[nIndex].pValue = pValue;
    return true;
}

bool CHashTableBounce::bParseSetKey(unsigned nPosition, void* pKey, void** ppOldKey) {
    const uint32_t nIndex = nPosition - 1;
    if (nIndex >= m_nPoolSize || m_pPool[nIndex].nPrevious == HTB_FREE_SLOT) return false;
    if (ppOldKey) *ppOldKey = m_pPool[nIndex].pKey;
    // The links are not touched, so a key with another hash would leave the element in a chain
    // where lookups do not search for it.
    m_pPool[nIndex].pKey = pKey;
    return true;
}

// --- Logical names --------------------------------------------------------------------------------

uint32_t CHashTableBounce::dwStringLogiqueHashVal(const void* pKey) {
    const wchar_t* psz = pKey != nullptr ? static_cast<const wchar_t*>(pKey) : L"";
    const size_t nLength = wcslen(psz);
    if (nLength == 0) return kDjb2Start;
    // Keeps nLen + 1 below within the range of int. Such names share one constant hash, which
    // stays consistent with the compare.
    if (nLength >= static_cast<size_t>(INT32_MAX)) return kDjb2Start;
    const int nLen = static_cast<int>(nLength);

    CTWorkBuffer<wchar_t> clBuffer(nLength + 1);
    int nMapped = 0;
    if (clBuffer.p() != nullptr) {
        // First attempt, with room for a result as long as the name; a positive count is hashed at
        // once, and anything else leads to the sizing call below.
        nMapped = STR_nMapStringEx(kLogicalNameMap, clBuffer.p(), nLen + 1, psz, nLen);
        if (nMapped > 0) return __dwDjb2(clBuffer.p(), nMapped);
    }
    // The mapped name may be longer than the name itself.
    nMapped = STR_nMapStringEx(kLogicalNameMap, static_cast<wchar_t*>(nullptr), 0, psz, nLen);
    if (nMapped <= 0) return kDjb2Start;
    CTWorkBuffer<wchar_t> clLonger(static_cast<size_t>(nMapped) + 1);
    if (clLonger.p() == nullptr) {
        // Out of memory: a constant hash still agrees with the compare (the name is then found
        // by walking one long chain).
        return kDjb2Start;
    }
    nMapped = STR_nMapStringEx(kLogicalNameMap, clLonger.p(), nMapped + 1, psz, nLen);
    // If this last mapping yields no characters, the loop in the hash does not run and the result
    // is again kDjb2Start.
    return __dwDjb2(clLonger.p(), nMapped);
}

// Lookups test the result only against zero, so the sign carries no meaning for the table.
int CHashTableBounce::nStringLogiqueCompare(const void* pSearched, const void* pStored) {
    return STR_nCompareW(static_cast<const wchar_t*>(pSearched), static_cast<const wchar_t*>(pStored),
                         kLogicalNameCompare);
}
