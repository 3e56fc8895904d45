/*
 * Keeps fixed-size keys, each alone or with a set of distinct values, in a B+ tree whose nodes are
 * raw byte blocks taken from pools. Leaves hold the keys and are chained both ways; index nodes
 * hold separators, children and the record count of their subtree, which makes positions by rank
 * possible. A key with several values keeps them in a bucket, a sorted vector that grows into an
 * embedded tree of the same class. Edits descend once, note the path, change the leaf and then
 * correct counts and separators upwards, while the tree's own iterator is carried along. bInit has
 * to succeed before anything is stored.
 */
#include "access/mem_btree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "toolkit/object_pool.h"

namespace {

// The kind is the first word of a node. A root has the same layout as an index node, so changing
// this word is all it takes to make one into the other. The root is never a leaf: even a tree of
// one record has a root above its leaf.
constexpr uint32_t KIND_INDEX = 1;
constexpr uint32_t KIND_LEAF = 2;
constexpr uint32_t KIND_ROOT = 3;

uint32_t nRd32(unsigned char const* p) {
    uint32_t n;
    memcpy(&n, p, 4);
    return n;
}
void Wr32(unsigned char* p, uint32_t n) {
    memcpy(p, &n, 4);
}
// Pointers are copied bytewise because they may sit at odd addresses: with 4-byte keys and an
// order of 33, the children of an index node start at 12 + 4 * 33 = 144, but with an order of 32
// at 140, which is no multiple of 8.
unsigned char* pRdPtr(unsigned char const* p) {
    unsigned char* pp;
    memcpy(&pp, p, sizeof(pp));
    return pp;
}
void WrPtr(unsigned char* p, unsigned char* pp) {
    // Eight bytes are reserved whatever the pointer size, so the rest is cleared where a pointer
    // is shorter.
    memset(p, 0, 8);
    memcpy(p, &pp, sizeof(pp));
}

uint32_t nKind(unsigned char const* p) {
    return nRd32(p);
}
bool bIsLeaf(unsigned char const* p) {
    return nKind(p) == KIND_LEAF;
}
// An index node holds the kind at 0, the key count at 4, the record count at 8, the keys from 12
// and, after room for a full set of keys, the children. A node with n keys has n + 1 children.
int nIdxCount(unsigned char const* p) {
    return int(nRd32(p + 4));
}
void SetIdxCount(unsigned char* p, int n) {
    Wr32(p + 4, uint32_t(n));
}
int nIdxRecords(unsigned char const* p) {
    return int(nRd32(p + 8));
}
void SetIdxRecords(unsigned char* p, int n) {
    Wr32(p + 8, uint32_t(n));
}
// A leaf holds the kind at 0, the previous and next leaves at 8 and 16, the key count at 24, the
// record count at 28 and the keys from 32. In a tree with values, the words of bucket bits come
// after the room for all keys and slots.
unsigned char* pPrev(unsigned char const* p) {
    return pRdPtr(p + 8);
}
unsigned char* pNext(unsigned char const* p) {
    return pRdPtr(p + 16);
}
void SetPrev(unsigned char* p, unsigned char* q) {
    WrPtr(p + 8, q);
}
void SetNext(unsigned char* p, unsigned char* q) {
    WrPtr(p + 16, q);
}
int nLeafCount(unsigned char const* p) {
    return int(nRd32(p + 24));
}
void SetLeafCount(unsigned char* p, int n) {
    Wr32(p + 24, uint32_t(n));
}
int nLeafRecords(unsigned char const* p) {
    return int(nRd32(p + 28));
}
void SetLeafRecords(unsigned char* p, int n) {
    Wr32(p + 28, uint32_t(n));
}
// Records are not keys: a leaf with three keys, one of them carrying five values, counts 3 keys
// and 7 records.
int nNodeRecords(unsigned char const* p) {
    return bIsLeaf(p) ? nLeafRecords(p) : nIdxRecords(p);
}

// Sizes a pool page at about 4096 bytes with 8 more bytes allowed per object: 504-byte objects go
// 8 to a page. Objects too large for that still go two to a page.
int nPageObjects(size_t nSize) {
    return std::max(2, int(4096 / (nSize + 8)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Duplicate buckets

const CMemBucket::STSizeThreshold CMemBucket::mg_stTabSizeThreshold[7] = {{0, 2},  {1, 4},   {2, 8}, {6, 16},
                                                                          {9, 32}, {18, 64}, {56, 0}};

// The embedded tree was built in place inside the bucket's block, so its destructor has to be
// called by hand. The block itself belongs to the outer tree's pool and goes back in _FreeBucket.
CMemBucket::~CMemBucket() {
    if (m_nClass == TREE_CLASS) {
        _pclTree()->~CMemBTree();
        m_nCount = 0;
    }
}

// A vector bucket takes its capacity in values plus 4 bytes for the class and the count: class 2,
// with room for 8 values of 8 bytes, needs 68 bytes. The tree's value size must be set before this
// is called.
size_t CMemBucket::nGetFullSize(CMemBTree const& clTree, int nClass) {
    if (nClass == TREE_CLASS)
        // The embedded tree sits 8-aligned after the two header words.
        return std::max<size_t>(132, 8 + sizeof(CMemBTree));
    return size_t(mg_stTabSizeThreshold[nClass].nCapacity) * clTree.m_nValueSize + 4;
}

// A tree bucket keeps -1 in m_nCount, so its number of values has to come from the embedded tree.
int CMemBucket::nGetNumKey() const {
    return m_nClass == TREE_CLASS ? _pclTree()->nGetNumKey() : m_nCount;
}

// The address returned lies inside the bucket, so the value must be copied before the bucket is
// freed, as bDelete does.
void const* CMemBucket::pGetOnlyKey() {
    if (m_nClass != TREE_CLASS) return _pData();
    CMemBTree* pclSub = _pclTree();
    CIterator it;
    it.m_pclTree = pclSub;
    pclSub->_PlaceAtRank(it, 0);
    return pclSub->_bOnRecord(it) ? pclSub->_pLeafKey(it.m_pLeaf, it.m_nKey) : nullptr;
}

// The outer iterator has two fields for the place inside a bucket. In a tree bucket they are the
// embedded tree's leaf and the key index in that leaf; in a vector the leaf is null and m_nPos is
// the index of the value. _SetFromSub is the way back.
CMemBTree::CIterator CMemBucket::_clSub(CIterator const& it) const {
    CIterator itSub;
    itSub.m_pclTree = const_cast<CMemBTree*>(_pclTree());
    itSub.m_pLeaf = it.m_pBucketLeaf;
    itSub.m_nKey = it.m_nPos;
    return itSub;
}

void CMemBucket::_SetFromSub(CIterator* pit, CIterator const& itSub) const {
    pit->m_pBucketLeaf = itSub.m_pLeaf;
    pit->m_nPos = itSub.m_nKey;
}

// In a tree bucket m_nPos counts only within one embedded leaf, so the index among all the values
// takes a rank computation.
int CMemBucket::nGetIndex(CIterator const& it) const {
    if (m_nClass != TREE_CLASS) return it.m_nPos;
    return _pclTree()->_nRank(_clSub(it));
}

void CMemBucket::GotoRecord(CIterator* pit, int n) {
    if (m_nClass != TREE_CLASS) {
        pit->m_pBucketLeaf = nullptr;
        pit->m_nPos = n;
        return;
    }
    CIterator itSub = _clSub(*pit);
    _pclTree()->_PlaceAtRank(itSub, n);
    _SetFromSub(pit, itSub);
}

void CMemBucket::GotoFirstRecord(CIterator* pit) {
    GotoRecord(pit, 0);
}

void CMemBucket::GotoLastRecord(CIterator* pit) {
    GotoRecord(pit, nGetNumKey() - 1);
}

// Stops on the last value and returns the steps really made: with 5 values, from index 3, a move
// of 4 is cut to 5 - 1 - 3 = 1. From after the last value the limit is negative and becomes 0.
int CMemBucket::nMoveForward(CIterator* pit, int n) {
    const int nAt = nGetIndex(*pit);
    const int nMove = std::max(0, std::min(n, nGetNumKey() - 1 - nAt));
    if (nMove > 0) GotoRecord(pit, nAt + nMove);
    return nMove;
}

int CMemBucket::nMoveBackward(CIterator* pit, int n) {
    const int nAt = nGetIndex(*pit);
    const int nMove = std::max(0, std::min(n, std::min(nAt, nGetNumKey())));
    if (nMove > 0) GotoRecord(pit, nAt - nMove);
    return nMove;
}

// Returns 0 with the iterator unchanged when there is no further value; _bStepForward then goes on
// to the next key.
int CMemBucket::bMoveIteratorForward(CIterator* pit) {
    if (m_nClass != TREE_CLASS) {
        if (pit->m_nPos + 1 >= m_nCount) return 0;
        ++pit->m_nPos;
        return 1;
    }
    const CMemBTree* pclSub = _pclTree();
    CIterator itSub = _clSub(*pit);
    // A step in the embedded tree also succeeds when it lands after the last value, hence the
    // second test. Only the copy has moved by then, so the caller's iterator still stands on the
    // last value.
    if (!pclSub->_bStepForward(itSub, false) || !pclSub->_bOnRecord(itSub)) return 0;
    _SetFromSub(pit, itSub);
    return 1;
}

int CMemBucket::bMoveIteratorBackward(CIterator* pit) {
    if (m_nClass != TREE_CLASS) {
        if (pit->m_nPos <= 0 || pit->m_nPos > m_nCount) return 0;
        --pit->m_nPos;
        return 1;
    }
    const CMemBTree* pclSub = _pclTree();
    CIterator itSub = _clSub(*pit);
    if (!pclSub->_bStepBackward(itSub, false)) return 0;
    _SetFromSub(pit, itSub);
    return 1;
}

// In a tree bucket a position after the last key of an embedded leaf is not the end while another
// leaf follows, so the copy is normalised before the test.
int CMemBucket::bEnd(CIterator const& it) const {
    if (m_nClass != TREE_CLASS) return it.m_nPos >= m_nCount ? 1 : 0;
    CIterator itSub = _clSub(it);
    _pclTree()->_Normalise(itSub);
    return _pclTree()->_bOnRecord(itSub) ? 0 : 1;
}

int CMemBucket::bFirstRecord(CIterator const& it) const {
    return !bEnd(it) && nGetIndex(it) == 0 ? 1 : 0;
}

// Returns null for a position after the last value. For a vector the iterator must belong to the
// outer tree, since the value size is read from there.
void* CMemBucket::pGetValue(CIterator const& it) {
    if (m_nClass != TREE_CLASS)
        return it.m_nPos < m_nCount ? _pData() + size_t(it.m_nPos) * it.m_pclTree->m_nValueSize : nullptr;
    CMemBTree* pclSub = _pclTree();
    CIterator itSub = _clSub(it);
    pclSub->_Normalise(itSub);
    return pclSub->_bOnRecord(itSub) ? pclSub->_pLeafKey(itSub.m_pLeaf, itSub.m_nKey) : nullptr;
}

// Returns the index of the value, or the place where it would go when it is absent: looking for 25
// in 10, 20, 30 gives 2, and a value above them all gives 3.
int CMemBucket::_nVectorSearch(CMemBTree const* pclTree, void const* pValue, bool* pbFound) {
    *pbFound = false;
    int lo = 0, hi = m_nCount - 1;
    const size_t nV = pclTree->m_nValueSize;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = pclTree->m_pfnValueCompare(pValue, _pData() + size_t(mid) * nV, nV);
        if (c > 0)
            lo = mid + 1;
        else if (c < 0)
            hi = mid - 1;
        else {
            *pbFound = true;
            return mid;
        }
    }
    return lo;
}

// Leaves the iterator on the first value not below pValue even when it returns 0, and that place
// may be after the last value; _LowerBound relies on this and then asks bEnd.
int CMemBucket::bSearch(CIterator* pit, void const* pValue) {
    if (m_nClass != TREE_CLASS) {
        bool bFound;
        pit->m_pBucketLeaf = nullptr;
        pit->m_nPos = _nVectorSearch(pit->m_pclTree, pValue, &bFound);
        return bFound ? 1 : 0;
    }
    CMemBTree* pclSub = _pclTree();
    CIterator itSub;
    itSub.m_pclTree = pclSub;
    pclSub->_LowerBound(pValue, nullptr, itSub);
    _SetFromSub(pit, itSub);
    return pclSub->_bOnRecord(itSub) &&
                   pclSub->m_pfnKeyCompare(pclSub->_pLeafKey(itSub.m_pLeaf, itSub.m_nKey), pValue,
                                           pclSub->m_nKeySize) == 0
               ? 1
               : 0;
}

// Returns the bucket that now holds the values. It may be a new one, with this one already freed,
// so the caller must write the result into the leaf slot. Null means that the value is already
// there or that memory ran out; the old bucket then keeps its values and stays in use.
CMemBucket* CMemBucket::pclInsert(CMemBTree* pclTree, void const* pValue, int bFollow) {
    CIterator& it = pclTree->m_clIterator;
    if (m_nClass == TREE_CLASS) {
        CMemBTree* pclSub = _pclTree();
        // The embedded tree keeps its own iterator on its record during an insert, so the outer
        // position is lent to it and read back afterwards.
        if (bFollow) pclSub->m_clIterator = _clSub(it);
        if (!pclSub->bInsert(pValue, nullptr)) return nullptr;
        if (bFollow) _SetFromSub(&it, pclSub->m_clIterator);
        return this;
    }
    bool bFound;
    const int nAt = _nVectorSearch(pclTree, pValue, &bFound);
    if (bFound) return nullptr;
    const size_t nV = pclTree->m_nValueSize;
    const int n = m_nCount;
    // The position that follows its value once this one is in.
    const int nFollowed = n == 0 ? 0 : (nAt <= it.m_nPos ? it.m_nPos + 1 : it.m_nPos);
    if (n < mg_stTabSizeThreshold[m_nClass].nCapacity) {
        memmove(_pData() + size_t(nAt + 1) * nV, _pData() + size_t(nAt) * nV, size_t(n - nAt) * nV);
        memcpy(_pData() + size_t(nAt) * nV, pValue, nV);
        ++m_nCount;
        // With 10, 20, 30 and the iterator on 20 at index 1, inserting 15 at place 1 moves it to
        // 2, still on 20, while inserting 25 at place 2 leaves it at 1.
        if (bFollow) it.m_nPos = nFollowed;
        return this;
    }
    // A full vector moves to the next class, with room for 2, 4, 8, 16, 32 and then 64 values;
    // after that comes the embedded tree. The old bucket is freed only once the new one is
    // complete, so every failure on the way can return null with nothing lost.
    CMemBucket* pclNew = pclTree->_pclNewBucket(m_nClass + 1);
    if (!pclNew) return nullptr;
    if (pclNew->m_nClass == TREE_CLASS) {
        CMemBTree* pclSub = pclNew->_pclTree();
        bool bOk = pclSub->_bBuildFromVector(_pData(), n);
        if (bOk && bFollow) {
            // The embedded tree stands on the same value before the new one comes in.
            int nMoved;
            pclSub->GotoFirstRecord();
            // Flags 7 step by key, accept a shorter move and let the position stand after the last
            // value, so any vector position from 0 to the count has its equal in the tree.
            pclSub->bAdvance(it.m_nPos, &nMoved, 7);
        }
        if (!bOk || !pclSub->bInsert(pValue, nullptr)) {
            pclTree->_FreeBucket(pclNew);
            return nullptr;
        }
        if (bFollow) pclNew->_SetFromSub(&it, pclSub->m_clIterator);
    } else {
        // The new value is put in during the copy: the values before it, the value, then those
        // after it.
        memcpy(pclNew->_pData(), _pData(), size_t(nAt) * nV);
        memcpy(pclNew->_pData() + size_t(nAt) * nV, pValue, nV);
        memcpy(pclNew->_pData() + size_t(nAt + 1) * nV, _pData() + size_t(nAt) * nV, size_t(n - nAt) * nV);
        pclNew->m_nCount = int16_t(n + 1);
        if (bFollow) it.m_nPos = nFollowed;
    }
    // This bucket's own block goes back to the pool here, so no member may be touched afterwards.
    pclTree->_FreeBucket(this);
    return pclNew;
}

// Like pclInsert, returns the bucket to store in the slot, perhaps a smaller one with this one
// freed. Null means that the value is not there. Bringing a bucket with a single value back to a
// plain slot is left to bDelete.
CMemBucket* CMemBucket::pclDelete(CMemBTree* pclTree, void const* pValue, int bFollow) {
    CIterator& it = pclTree->m_clIterator;
    const size_t nV = pclTree->m_nValueSize;
    if (m_nClass == TREE_CLASS) {
        CMemBTree* pclSub = _pclTree();
        if (bFollow) pclSub->m_clIterator = _clSub(it);
        if (!pclSub->bDelete(pValue, nullptr)) return nullptr;
        const int n = pclSub->nGetNumKey();
        CMemBucket* pclNew = nullptr;
        if (n <= TREE_SHRINK) {
            // Takes the largest class whose shrink threshold is below n, which keeps the rule for
            // vectors. With 9 values, class 5 (threshold 18) and class 4 (threshold 9) are passed
            // over and class 3, with room for 16, is taken.
            int c = TREE_CLASS - 1;
            while (c > 0 && mg_stTabSizeThreshold[c].nShrink >= n) --c;
            // Without memory for the vector it stays a tree bucket: still sound, only larger.
            pclNew = pclTree->_pclNewBucket(c);
        }
        if (!pclNew) {
            if (bFollow) _SetFromSub(&it, pclSub->m_clIterator);
            return this;
        }
        // The dump also returns where the embedded tree's iterator stands among the keys written,
        // which is exactly its index in the vector; a position after the last key becomes n.
        const int nIndex = pclSub->nDumpKeys(pclNew->_pData());
        pclNew->m_nCount = int16_t(n);
        if (bFollow) {
            it.m_pBucketLeaf = nullptr;
            it.m_nPos = nIndex;
        }
        pclTree->_FreeBucket(this);
        return pclNew;
    }
    bool bFound;
    const int nAt = _nVectorSearch(pclTree, pValue, &bFound);
    if (!bFound) return nullptr;
    const int n = m_nCount;
    // A value removed before the followed one moves it down; removed under it, the position now
    // names the next value (or stands after the last one).
    const int nFollowed = nAt < it.m_nPos ? it.m_nPos - 1 : it.m_nPos;
    CMemBucket* pclNew = nullptr;
    // A vector holds more values than its class's shrink threshold.
    if (n - 1 <= mg_stTabSizeThreshold[m_nClass].nShrink && m_nClass > 0)
        pclNew = pclTree->_pclNewBucket(m_nClass - 1);
    // Reached when no smaller class is due and also when its block could not be had; the value is
    // then closed over in place. Thresholds lie below the smaller class's capacity: class 2 falls
    // to class 1 at 2 values, where 4 fit, so the next insert does not move the values back at
    // once.
    if (!pclNew) {
        memmove(_pData() + size_t(nAt) * nV, _pData() + size_t(nAt + 1) * nV, size_t(n - nAt - 1) * nV);
        --m_nCount;
        if (bFollow) it.m_nPos = nFollowed;
        return this;
    }
    memcpy(pclNew->_pData(), _pData(), size_t(nAt) * nV);
    memcpy(pclNew->_pData() + size_t(nAt) * nV, _pData() + size_t(nAt + 1) * nV, size_t(n - nAt - 1) * nV);
    pclNew->m_nCount = int16_t(n - 1);
    if (bFollow) it.m_nPos = nFollowed;
    pclTree->_FreeBucket(this);
    return pclNew;
}

// ---------------------------------------------------------------------------------------------
// Tree

CMemBTree::CMemBTree() {
    // The iterator points back at its tree, so a tree has to stay at the address where it was
    // built.
    m_clIterator.m_pclTree = this;
}

// Nodes and buckets go back to their pools before the pools are deleted. This also clears up after
// a bInit that failed halfway, since the pools it did not reach are still null.
CMemBTree::~CMemBTree() {
    if (m_pRoot) _FreeSubtree(m_pRoot);
    m_pRoot = nullptr;
    if (m_ppclBucketPools) {
        for (int i = 0; i < 7; ++i) delete m_ppclBucketPools[i];
        free(m_ppclBucketPools);
    }
    delete m_pclLeafPool;
    delete m_pclIndexPool;
    free(m_pScratch);
}

// Null stands for refused parameters as well as for lack of memory.
CMemBTree* CMemBTree::pclCreate(size_t nKeySize, size_t nValueSize, PFNCompare pfnKey, PFNCompare pfnValue,
                                int nOrder) {
    auto* pcl = new (std::nothrow) CMemBTree();
    if (pcl && !pcl->bInit(nKeySize, nValueSize, pfnKey, pfnValue, nOrder)) {
        delete pcl;
        return nullptr;
    }
    return pcl;
}

// An order of 32 with 4-byte keys gives 33 * 8 bytes of children, 12 of header and 128 of keys,
// 404 in all.
size_t CMemBTree::nGetIndexNodeSize() const {
    return size_t(m_nOrder + 1) * 8 + 12 + m_nKeySize * size_t(m_nOrder);
}

// With values, the 36 is the 32-byte header and the first word of bucket bits; each further 32
// keys, begun or full, add one more word. With an order of 32, 4-byte keys and 8-byte slots a leaf
// takes 32 * 12 + 36 = 420 bytes.
size_t CMemBTree::nGetLeafSize() const {
    if (!m_nValueSize) return m_nKeySize * size_t(m_nOrder) + 32;
    return size_t(m_nOrder) * (m_nKeySize + m_nSlotSize) + size_t((m_nOrder - 1) / 32) * 4 + 36;
}

bool CMemBTree::bInit(size_t nKeySize, size_t nValueSize, PFNCompare pfnKey, PFNCompare pfnValue,
                      int nOrder) {
    // An index pool means that the tree is already set up, and a second setup is refused: nodes in
    // use were laid out for the sizes of the first.
    if (m_pclIndexPool || !nKeySize || !pfnKey || (nValueSize && !pfnValue) || nOrder < 0) return false;
    // Fewer than two keys per node could not split.
    m_nOrder = nOrder == 0 ? 32 : std::max(nOrder, 2);
    m_nHalfOrder = m_nOrder / 2;
    m_pfnKeyCompare = pfnKey;
    m_pfnValueCompare = pfnValue;
    m_nKeySize = nKeySize;
    m_nValueSize = nValueSize;
    // A slot holds either the value itself or the address of its bucket, so it is never narrower
    // than the 8 bytes of an address.
    m_nSlotSize = nValueSize ? std::max<size_t>(nValueSize, 8) : 0;
    if (nValueSize) {
        // Cleared memory lets the destructor delete all seven entries even when the loop below
        // stops early.
        m_ppclBucketPools = static_cast<CTObjAlloc**>(calloc(7, sizeof(CTObjAlloc*)));
        if (!m_ppclBucketPools) return false;
        for (int i = 0; i < 7; ++i) {
            size_t n = CMemBucket::nGetFullSize(*this, i);
            m_ppclBucketPools[i] = new (std::nothrow) CTObjAlloc(nPageObjects(n), n);
            if (!m_ppclBucketPools[i]) return false;
        }
    }
    m_pclIndexPool = new (std::nothrow) CTObjAlloc(nPageObjects(nGetIndexNodeSize()), nGetIndexNodeSize());
    m_pclLeafPool = new (std::nothrow) CTObjAlloc(nPageObjects(nGetLeafSize()), nGetLeafSize());
    return m_pclIndexPool && m_pclLeafPool;
}

// Working space for _CarryUp: N + 2 child pointers and N + 2 keys for an order of N. It is made
// before the first split, so a split under way never has to allocate it, and is then kept for the
// life of the tree.
bool CMemBTree::_bScratch() {
    if (!m_pScratch)
        m_pScratch = static_cast<unsigned char*>(
            malloc(m_nKeySize * size_t(m_nOrder + 2) + sizeof(unsigned char*) * size_t(m_nOrder + 2)));
    return m_pScratch != nullptr;
}

// One bit per key tells whether its slot holds a bucket address: key 37 uses bit 5 of word 1.
// Without values there are no such words in the leaf, so the answer has to come before any read.
bool CMemBTree::_bIsBucket(unsigned char* pLeaf, int i) const {
    if (!m_nValueSize) return false;
    unsigned char* pBits = pLeaf + 32 + (m_nKeySize + m_nSlotSize) * size_t(m_nOrder);
    return (nRd32(pBits + 4 * size_t(i / 32)) >> (i % 32)) & 1u;
}

void CMemBTree::_SetBucketBit(unsigned char* pLeaf, int i, bool b) const {
    if (!m_nValueSize) return;
    unsigned char* pWord = pLeaf + 32 + (m_nKeySize + m_nSlotSize) * size_t(m_nOrder) + 4 * size_t(i / 32);
    uint32_t n = nRd32(pWord);
    n = b ? (n | (1u << (i % 32))) : (n & ~(1u << (i % 32)));
    Wr32(pWord, n);
}

CMemBucket* CMemBTree::_pclBucket(unsigned char* pLeaf, int i) const {
    return reinterpret_cast<CMemBucket*>(pRdPtr(_pLeafSlot(pLeaf, i)));
}

// The number of records a key stands for, as used by the leaf counts and the ranks.
int CMemBTree::_nDup(unsigned char* pLeaf, int i) const {
    return _bIsBucket(pLeaf, i) ? _pclBucket(pLeaf, i)->nGetNumKey() : 1;
}

unsigned char* CMemBTree::_pChild(unsigned char* pNode, int i) const {
    return pRdPtr(pNode + 12 + m_nKeySize * size_t(m_nOrder) + 8 * size_t(i));
}

void CMemBTree::_SetChild(unsigned char* pNode, int i, unsigned char* pChild) const {
    WrPtr(pNode + 12 + m_nKeySize * size_t(m_nOrder) + 8 * size_t(i), pChild);
}

// A node from its pool, zeroed and of the given kind (a leaf, or an index node); null when the pool
// cannot grow.
unsigned char* CMemBTree::_pAllocNode(uint32_t nNodeKind) {
    const bool bLeaf = nNodeKind == KIND_LEAF;
    auto* p = static_cast<unsigned char*>((bLeaf ? m_pclLeafPool : m_pclIndexPool)->pAllocate());
    if (p) {
        // The block may have been used before; cleared, it has null links, zero counts and no
        // bucket bit set.
        memset(p, 0, bLeaf ? nGetLeafSize() : nGetIndexNodeSize());
        Wr32(p, nNodeKind);
    }
    return p;
}

int CMemBTree::_nNodeCount(unsigned char* pNode) const {
    return bIsLeaf(pNode) ? nLeafCount(pNode) : nIdxCount(pNode);
}

// The smallest key of a subtree, which is what the separator in front of that subtree must hold.
unsigned char* CMemBTree::_pFirstLeafKey(unsigned char* pNode) const {
    while (!bIsLeaf(pNode)) pNode = _pChild(pNode, 0);
    return _pLeafKey(pNode, 0);
}

// Works on keys stored one after another, so it serves leaves and index nodes alike. Returns the
// index of the key, or the place where it would go, which is nCount when the key is above them all
// and 0 for an empty node.
int CMemBTree::_nSearch(unsigned char const* pKeys, int nCount, void const* pKey, bool* pbFound) const {
    int lo = 0, hi = nCount - 1;
    *pbFound = false;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = m_pfnKeyCompare(pKey, pKeys + size_t(mid) * m_nKeySize, m_nKeySize);
        if (c > 0)
            lo = mid + 1;
        else if (c < 0)
            hi = mid - 1;
        else {
            *pbFound = true;
            return mid;
        }
    }
    return lo;
}

// Expects the value right after its key, as in the array of the bulk load; in a leaf the two lie
// apart.
int CMemBTree::_nCompareRecords(unsigned char const* pA, unsigned char const* pB) const {
    const int c = m_pfnKeyCompare(pA, pB, m_nKeySize);
    if (c || !m_nValueSize) return c;
    return m_pfnValueCompare(pA + m_nKeySize, pB + m_nKeySize, m_nValueSize);
}

// Goes from the root to the one leaf where the key is or would be, and notes for each index node
// the child taken, the root at step 0. With separators 10 and 20, a key of 15 takes child 1 and a
// key of 20 takes child 2. Returns null for an empty tree.
unsigned char* CMemBTree::_pDescend(void const* pKey, STPathStep* pPath, int* pnDepth) const {
    unsigned char* p = m_pRoot;
    int nDepth = 0;
    while (p && !bIsLeaf(p)) {
        bool bFound;
        int nAt = _nSearch(p + 12, nIdxCount(p), pKey, &bFound);
        if (bFound) ++nAt;  // keys equal to a separator live on its right
        if (pPath && nDepth < MAX_DEPTH) pPath[nDepth] = {p, nAt};
        ++nDepth;
        p = _pChild(p, nAt);
    }
    if (pnDepth) *pnDepth = nDepth;
    return p;
}

// Needed when keys change leaves: each key may bring a whole bucket of records, so the count
// cannot simply go up or down by one.
void CMemBTree::_RecountLeaf(unsigned char* pLeaf) {
    int n = 0;
    for (int i = 0; i < nLeafCount(pLeaf); ++i) n += _nDup(pLeaf, i);
    SetLeafRecords(pLeaf, n);
}

// Adds up the counts stored in the children, so the children must be right first; callers
// therefore recount from the bottom up.
void CMemBTree::_RecountIndex(unsigned char* pNode) {
    int n = 0;
    for (int i = 0; i <= nIdxCount(pNode); ++i) n += nNodeRecords(_pChild(pNode, i));
    SetIdxRecords(pNode, n);
}

// Covers the index nodes at levels 0 to nDepth - 1 only. The leaf's own count is set by the
// caller, and _CarryUp passes a smaller depth to reach just the ancestors of the node it has
// recounted.
void CMemBTree::_AddToPath(STPathStep* pPath, int nDepth, int nDelta) {
    for (int d = 0; d < nDepth; ++d) SetIdxRecords(pPath[d].pNode, nIdxRecords(pPath[d].pNode) + nDelta);
}

CMemBucket* CMemBTree::_pclNewBucket(int nClass) {
    void* p = m_ppclBucketPools[nClass]->pAllocate();
    if (!p) return nullptr;
    auto* pcl = new (p) CMemBucket();
    pcl->m_nClass = int16_t(nClass);
    if (nClass == CMemBucket::TREE_CLASS) {
        pcl->m_nCount = -1;
        CMemBTree* pclSub = new (pcl->_pclTree()) CMemBTree();
        // The values are the embedded tree's keys, compared with the outer value function. That
        // tree has no values of its own, so memcmp merely fills the parameter.
        if (!pclSub->bInit(m_nValueSize, 0, m_pfnValueCompare, memcmp, m_nOrder)) {
            // The class is already set, so freeing the bucket also destroys the embedded tree with
            // whatever it had allocated.
            _FreeBucket(pcl);
            return nullptr;
        }
    }
    return pcl;
}

// A bucket holding n sorted distinct values, nStride bytes apart: the smallest vector class that holds
// them, or an embedded tree past the largest one.
CMemBucket* CMemBTree::_pclNewBucketFromValues(unsigned char const* pValues, size_t nStride, int n) {
    // Five values skip the classes for 2 and 4 and take the one for 8; 65 values go past the class
    // for 64 to the embedded tree.
    int nClass = 0;
    while (nClass < CMemBucket::TREE_CLASS && CMemBucket::mg_stTabSizeThreshold[nClass].nCapacity < n)
        ++nClass;
    CMemBucket* pcl = _pclNewBucket(nClass);
    if (!pcl) return nullptr;
    if (nClass < CMemBucket::TREE_CLASS) {
        for (int i = 0; i < n; ++i)
            memcpy(pcl->_pData() + m_nValueSize * size_t(i), pValues + nStride * size_t(i), m_nValueSize);
        pcl->m_nCount = int16_t(n);
        return pcl;
    }
    // The embedded tree builds from keys lying back to back, while here each value is followed by
    // the next record's key, so the values are gathered first.
    auto* pGathered = static_cast<unsigned char*>(malloc(m_nValueSize * size_t(n)));
    bool bOk = pGathered != nullptr;
    if (bOk) {
        for (int i = 0; i < n; ++i)
            memcpy(pGathered + m_nValueSize * size_t(i), pValues + nStride * size_t(i), m_nValueSize);
        bOk = pcl->_pclTree()->_bBuildFromVector(pGathered, n);
    }
    free(pGathered);
    if (!bOk) {
        _FreeBucket(pcl);
        return nullptr;
    }
    return pcl;
}

void CMemBTree::_FreeBucket(CMemBucket* pclBucket) {
    // The class names the pool that the block came from, so it is read before the destructor ends
    // the object.
    const int nClass = pclBucket->m_nClass;
    pclBucket->~CMemBucket();
    m_ppclBucketPools[nClass]->Free(pclBucket);
}

// Frees a node with all below it and the buckets of its leaves. Parents and leaf links are not
// corrected, so it suits only a whole tree or subtrees that nothing else will use again.
void CMemBTree::_FreeSubtree(unsigned char* pNode) {
    if (bIsLeaf(pNode)) {
        for (int i = 0; i < nLeafCount(pNode); ++i)
            if (_bIsBucket(pNode, i)) _FreeBucket(_pclBucket(pNode, i));
        m_pclLeafPool->Free(pNode);
        return;
    }
    for (int i = 0; i <= nIdxCount(pNode); ++i) _FreeSubtree(_pChild(pNode, i));
    m_pclIndexPool->Free(pNode);
}

// ---------------------------------------------------------------------------------------------
// Node edits

void CMemBTree::_CopyKey(unsigned char* pDst, int nDst, unsigned char* pSrc, int nSrc) {
    // Moves the key's content, not the counts: the caller sets the counts of both leaves and
    // clears the bucket bit left at the source. A bucket itself stays where it is, only its
    // address is copied.
    memcpy(_pLeafKey(pDst, nDst), _pLeafKey(pSrc, nSrc), m_nKeySize);
    if (m_nValueSize) {
        memcpy(_pLeafSlot(pDst, nDst), _pLeafSlot(pSrc, nSrc), m_nSlotSize);
        _SetBucketBit(pDst, nDst, _bIsBucket(pSrc, nSrc));
    }
    // The iterator goes with its key, but only between _BeginChange and _EndChange, when it is
    // known to stand on a record. Its place within a bucket stays valid, since the bucket did not
    // move.
    if (m_eItState == IT_RECORD && m_clIterator.m_pLeaf == pSrc && m_clIterator.m_nKey == nSrc) {
        m_clIterator.m_pLeaf = pDst;
        m_clIterator.m_nKey = nDst;
    }
}

// Keys from nAt on move one place up; the count grows by one, the key at nAt is to be written.
void CMemBTree::_LeafOpenGap(unsigned char* pLeaf, int nAt) {
    const int n = nLeafCount(pLeaf);
    // Runs from the last key down, so that no key is overwritten before it has been copied.
    for (int i = n - 1; i >= nAt; --i) _CopyKey(pLeaf, i + 1, pLeaf, i);
    SetLeafCount(pLeaf, n + 1);
}

// The key at nAt goes; the later ones move one place down. An iterator on it now names the next key.
void CMemBTree::_LeafCloseGap(unsigned char* pLeaf, int nAt) {
    const int n = nLeafCount(pLeaf);
    for (int i = nAt; i < n - 1; ++i) _CopyKey(pLeaf, i, pLeaf, i + 1);
    // The last place is now unused; its bit is cleared so that no stale address is later taken for
    // a bucket.
    _SetBucketBit(pLeaf, n - 1, false);
    SetLeafCount(pLeaf, n - 1);
}

void CMemBTree::_LeafPut(unsigned char* pLeaf, int nAt, void const* pKey, void const* pValue) {
    _LeafOpenGap(pLeaf, nAt);
    memcpy(_pLeafKey(pLeaf, nAt), pKey, m_nKeySize);
    if (m_nValueSize) {
        // A value shorter than its slot leaves bytes over, which are cleared. The bit must be
        // cleared too: after the gap opened, this place still has the bit of the key that moved
        // up.
        memset(_pLeafSlot(pLeaf, nAt), 0, m_nSlotSize);
        memcpy(_pLeafSlot(pLeaf, nAt), pValue, m_nValueSize);
        _SetBucketBit(pLeaf, nAt, false);
    }
}

// Joins the two neighbours around the leaf. The leaf keeps its own links, as the callers free it
// straight away.
void CMemBTree::_Unlink(unsigned char* pLeaf) {
    if (pPrev(pLeaf)) SetNext(pPrev(pLeaf), pNext(pLeaf));
    if (pNext(pLeaf)) SetPrev(pNext(pLeaf), pPrev(pLeaf));
}

// Puts a separator at nKey and its right child at nKey + 1. With keys A, B, C, an insert at 1
// moves B and C up one and children 2 and 3 to places 3 and 4, leaving child place 2 for pRight.
// The node must have room, and its record count is left to the caller.
void CMemBTree::_IdxInsert(unsigned char* pNode, int nKey, void const* pSep, unsigned char* pRight) {
    const int k = nIdxCount(pNode);
    memmove(_pIndexKey(pNode, nKey + 1), _pIndexKey(pNode, nKey), m_nKeySize * size_t(k - nKey));
    memcpy(_pIndexKey(pNode, nKey), pSep, m_nKeySize);
    for (int i = k + 1; i > nKey + 1; --i) _SetChild(pNode, i, _pChild(pNode, i - 1));
    _SetChild(pNode, nKey + 1, pRight);
    SetIdxCount(pNode, k + 1);
}

// Key and child are given apart because the pairs differ: a merge drops key g with child g + 1,
// while a node giving away its first child drops key 0 with child 0.
void CMemBTree::_IdxRemove(unsigned char* pNode, int nKey, int nChild) {
    const int k = nIdxCount(pNode);
    memmove(_pIndexKey(pNode, nKey), _pIndexKey(pNode, nKey + 1), m_nKeySize * size_t(k - 1 - nKey));
    for (int i = nChild; i < k; ++i) _SetChild(pNode, i, _pChild(pNode, i + 1));
    SetIdxCount(pNode, k - 1);
}

// Whether the node at nLevel (nDepth for the leaf) has a brother with room under the same parent.
bool CMemBTree::_bBrotherHasRoom(STPathStep* pPath, int nLevel) const {
    // The root has no parent in the path and so no brothers. The path step above the node gives
    // the parent and the node's own place in it.
    if (nLevel == 0) return false;
    unsigned char* pParent = pPath[nLevel - 1].pNode;
    const int c = pPath[nLevel - 1].nChild;
    if (c < nIdxCount(pParent) && _nNodeCount(_pChild(pParent, c + 1)) < m_nOrder) return true;
    return c > 0 && _nNodeCount(_pChild(pParent, c - 1)) < m_nOrder;
}

// ---------------------------------------------------------------------------------------------
// Insertion

void CMemBTree::_BeginChange() {
    // Notes what the iterator stands on before keys start to move: a record, the end, or nothing.
    // A position after a leaf's last key is first brought to the next leaf, so that the record it
    // means can be followed.
    _Normalise(m_clIterator);
    m_bItEnter = false;
    if (!m_clIterator.m_pLeaf || !m_pRoot)
        m_eItState = IT_NOWHERE;
    else
        m_eItState = _bOnRecord(m_clIterator) ? IT_RECORD : IT_END;
}

void CMemBTree::_EndChange() {
    CIterator& it = m_clIterator;
    // Brings the iterator back after the edits. On a record _CopyKey has kept it right already; an
    // end position is found anew, because the last leaf may be another one now; and after the loss
    // of its key it enters the next key at its first value.
    if (!m_pRoot || m_eItState == IT_NOWHERE) {
        it.m_pLeaf = it.m_pBucketLeaf = nullptr;
        it.m_nKey = it.m_nPos = 0;
    } else if (m_eItState == IT_END) {
        GotoEnd();
    } else if (m_bItEnter) {
        it.m_pBucketLeaf = nullptr;
        it.m_nPos = 0;
        if (_bOnRecord(it)) _EnterKey(it, false);
        _Normalise(it);
    }
    m_eItState = IT_NOWHERE;
    m_bItEnter = false;
}

// Adds a key, or another value to a present key. Returns false for a key already there in a tree
// without values, for a pair already there in a tree with values, for a missing argument and when
// memory runs out; the records are then as before.
bool CMemBTree::bInsert(void const* pKey, void const* pValue) {
    if (!m_pclIndexPool || !pKey || (m_nValueSize && !pValue)) return false;
    // The first record gets a root without separators and a single leaf below it. Both nodes are
    // needed, so if one is refused the other goes back. The iterator is set on the new record.
    if (!m_pRoot) {
        unsigned char* pRoot = _pAllocNode(KIND_ROOT);
        unsigned char* pLeaf = _pAllocNode(KIND_LEAF);
        if (!pRoot || !pLeaf) {
            m_pclIndexPool->Free(pRoot);
            m_pclLeafPool->Free(pLeaf);
            return false;
        }
        SetLeafCount(pLeaf, 1);
        memcpy(_pLeafKey(pLeaf, 0), pKey, m_nKeySize);
        if (m_nValueSize) memcpy(_pLeafSlot(pLeaf, 0), pValue, m_nValueSize);
        SetLeafRecords(pLeaf, 1);
        _SetChild(pRoot, 0, pLeaf);
        SetIdxRecords(pRoot, 1);
        m_pRoot = pRoot;
        m_nKeyCount = 1;
        m_clIterator.m_pLeaf = pLeaf;
        m_clIterator.m_pBucketLeaf = nullptr;
        m_clIterator.m_nKey = m_clIterator.m_nPos = 0;
        return true;
    }
    STPathStep aPath[MAX_DEPTH];
    int nDepth;
    unsigned char* pLeaf = _pDescend(pKey, aPath, &nDepth);
    bool bFound;
    const int nAt = _nSearch(pLeaf + 32, nLeafCount(pLeaf), pKey, &bFound);
    if (bFound && !m_nValueSize) return false;
    if (!bFound) return _bInsertNewKey(pLeaf, aPath, nDepth, nAt, pKey, pValue);

    // Another value of a present key: only its bucket changes.
    _Normalise(m_clIterator);
    // Only an iterator on this very key has a place inside the bucket that could shift; elsewhere
    // it is left alone.
    const int bFollow = m_clIterator.m_pLeaf == pLeaf && m_clIterator.m_nKey == nAt;
    if (_bIsBucket(pLeaf, nAt)) {
        CMemBucket* pcl = _pclBucket(pLeaf, nAt)->pclInsert(this, pValue, bFollow);
        if (!pcl) return false;
        // The insert may have freed the old bucket and returned a larger one, so the address is
        // written each time.
        WrPtr(_pLeafSlot(pLeaf, nAt), reinterpret_cast<unsigned char*>(pcl));
    } else {
        void* pOld = _pLeafSlot(pLeaf, nAt);
        if (m_pfnValueCompare(pOld, pValue, m_nValueSize) == 0) return false;
        CMemBucket* pcl = _pclNewBucket(0);
        if (!pcl) return false;
        // The old value goes in first, straight from the slot, which must not be overwritten until
        // both are in. The smallest class holds two values, so neither insert needs memory. If 20
        // was there with the iterator on it and 10 comes in, the iterator moves to index 1 and
        // still names 20.
        pcl->pclInsert(this, pOld, bFollow);
        pcl->pclInsert(this, pValue, bFollow);
        WrPtr(_pLeafSlot(pLeaf, nAt), reinterpret_cast<unsigned char*>(pcl));
        _SetBucketBit(pLeaf, nAt, true);
    }
    // One more record but no new key, so m_nKeyCount stays as it is.
    SetLeafRecords(pLeaf, nLeafRecords(pLeaf) + 1);
    _AddToPath(aPath, nDepth, 1);
    return true;
}

// Inserts an absent key at nAt of a leaf. A full leaf passes a key to a brother with room, else it
// splits, and so on up the path. Every node a split needs is taken from the pools first, so a refused
// allocation leaves the tree untouched.
bool CMemBTree::_bInsertNewKey(unsigned char* pLeaf, STPathStep* pPath, int nDepth, int nAt, void const* pKey,
                               void const* pValue) {
    const int N = m_nOrder;
    unsigned char* apNew[MAX_DEPTH + 2] = {};
    int nNew = 0;
    // Nodes are taken in advance only when both the leaf and its brothers under the same parent
    // are full. From here on, nNew at zero with a full leaf means that a brother takes a key.
    if (nLeafCount(pLeaf) >= N && !_bBrotherHasRoom(pPath, nDepth)) {
        // The leaf splits; each full index node above it that cannot pass a key on splits too, and a
        // split root needs a new root.
        int nIndex = 0;
        for (int d = nDepth - 1; d >= 0; --d) {
            if (nIdxCount(pPath[d].pNode) < N || _bBrotherHasRoom(pPath, d)) break;
            // Each full level needs one node for its right half, and the root one more for the new
            // root. With a full leaf, a full parent and a full root above it, that makes 3 index
            // nodes.
            nIndex += d == 0 ? 2 : 1;
        }
        bool bOk = _bScratch() && (apNew[nNew++] = _pAllocNode(KIND_LEAF)) != nullptr;
        for (int i = 0; bOk && i < nIndex; ++i) bOk = (apNew[nNew++] = _pAllocNode(KIND_INDEX)) != nullptr;
        if (!bOk) {
            if (nNew > 0) m_pclLeafPool->Free(apNew[0]);
            for (int i = 1; i < nNew; ++i) m_pclIndexPool->Free(apNew[i]);
            return false;
        }
    }

    // Comes after the last step that can fail, so a refused insert has not touched the iterator or
    // the counts.
    _BeginChange();
    ++m_nKeyCount;
    if (nLeafCount(pLeaf) < N) {
        _LeafPut(pLeaf, nAt, pKey, pValue);
        SetLeafRecords(pLeaf, nLeafRecords(pLeaf) + 1);
        _AddToPath(pPath, nDepth, 1);
        _EndChange();
        return true;
    }
    unsigned char* pParent = pPath[nDepth - 1].pNode;
    const int c = pPath[nDepth - 1].nChild;
    // Only brothers under the same parent are used, so that a single separator has to change.
    unsigned char* pRight = c < nIdxCount(pParent) ? _pChild(pParent, c + 1) : nullptr;
    unsigned char* pLeft = c > 0 ? _pChild(pParent, c - 1) : nullptr;
    if (!nNew && pRight && nLeafCount(pRight) < N) {
        // The right brother takes the last key (or the new one when it belongs at the end).
        if (nAt == N) {
            _LeafPut(pRight, 0, pKey, pValue);
        } else {
            _LeafOpenGap(pRight, 0);
            _CopyKey(pRight, 0, pLeaf, N - 1);
            _SetBucketBit(pLeaf, N - 1, false);
            // The leaf gives up its last key first and only then takes the new one, since a leaf
            // has no room for N + 1 keys.
            SetLeafCount(pLeaf, N - 1);
            _LeafPut(pLeaf, nAt, pKey, pValue);
        }
        // The separator must equal the right brother's first key, which has just changed.
        memcpy(_pIndexKey(pParent, c), _pLeafKey(pRight, 0), m_nKeySize);
        _RecountLeaf(pLeaf);
        _RecountLeaf(pRight);
        // The key that moved stays under the same parent, so every ancestor gains exactly the one
        // new record, however many records that key carries.
        _AddToPath(pPath, nDepth, 1);
        _EndChange();
        return true;
    }
    if (!nNew) {
        // The left brother takes the first key (or the new one when it belongs first).
        if (nAt == 0) {
            _LeafPut(pLeft, nLeafCount(pLeft), pKey, pValue);
        } else {
            const int nLeft = nLeafCount(pLeft);
            SetLeafCount(pLeft, nLeft + 1);
            _CopyKey(pLeft, nLeft, pLeaf, 0);
            _LeafCloseGap(pLeaf, 0);
            // The first key has gone to the left brother and the others have moved down one, so
            // the new key's place drops by one as well. The separator is taken after that: with
            // nAt at 1, the new key itself is now the first.
            _LeafPut(pLeaf, nAt - 1, pKey, pValue);
            memcpy(_pIndexKey(pParent, c - 1), _pLeafKey(pLeaf, 0), m_nKeySize);
        }
        _RecountLeaf(pLeaf);
        _RecountLeaf(pLeft);
        _AddToPath(pPath, nDepth, 1);
        _EndChange();
        return true;
    }

    // Split: the first (N + 1) / 2 keys stay, the others go to a new leaf after this one.
    unsigned char* pNewLeaf = apNew[0];
    // With an order of 5, three keys stay and two move.
    const int nKeep = (N + 1) / 2;
    SetLeafCount(pNewLeaf, N - nKeep);
    for (int i = nKeep; i < N; ++i) {
        _CopyKey(pNewLeaf, i - nKeep, pLeaf, i);
        _SetBucketBit(pLeaf, i, false);
    }
    SetLeafCount(pLeaf, nKeep);
    // The new leaf goes between this one and its old follower. The follower is read before this
    // leaf's next link is overwritten.
    unsigned char* pAfter = pNext(pLeaf);
    SetNext(pNewLeaf, pAfter);
    SetPrev(pNewLeaf, pLeaf);
    SetNext(pLeaf, pNewLeaf);
    if (pAfter) SetPrev(pAfter, pNewLeaf);
    // A key belonging right at the cut is appended to the left leaf, so the first key of the new
    // leaf, which becomes the separator, is always one that moved.
    if (nAt <= nKeep)
        _LeafPut(pLeaf, nAt, pKey, pValue);
    else
        _LeafPut(pNewLeaf, nAt - nKeep, pKey, pValue);
    _RecountLeaf(pLeaf);
    _RecountLeaf(pNewLeaf);
    // The leaf's node was apNew[0]; the index nodes for the levels above follow it.
    _CarryUp(pPath, nDepth, _pLeafKey(pNewLeaf, 0), pNewLeaf, apNew + 1);
    _EndChange();
    return true;
}

// Gives each index node up the path the separator and right node of the split below it: a node with
// room takes them; a full one passes a key through a brother with room, else splits and carries its
// middle key further up. ppNew holds the index nodes the splits need, taken beforehand.
void CMemBTree::_CarryUp(STPathStep* pPath, int nDepth, unsigned char* pSep, unsigned char* pRight,
                         unsigned char** ppNew) {
    const int N = m_nOrder;
    const size_t K = m_nKeySize;
    // The combined keys and children of a full node with the new pair: N + 1 keys, N + 2 children.
    auto* ppChildren = reinterpret_cast<unsigned char**>(m_pScratch);
    unsigned char* pKeys = m_pScratch + sizeof(unsigned char*) * size_t(N + 2);
    // The key a split carries up, kept past the combined keys that the next level rewrites.
    unsigned char* pCarried = pKeys + K * size_t(N + 1);
    for (int d = nDepth - 1; d >= 0; --d) {
        unsigned char* pNode = pPath[d].pNode;
        const int c = pPath[d].nChild;
        const int k = nIdxCount(pNode);
        // Room here ends the climb. The node is recounted because its children were split and
        // filled, and the ancestors simply gain the one new record.
        if (k < N) {
            _IdxInsert(pNode, c, pSep, pRight);
            _RecountIndex(pNode);
            _AddToPath(pPath, d, 1);
            return;
        }
        // Lays out the full node as if it had room for one more. With keys A, B, the new key X and
        // c at 1, the keys become A, X, B and the children 0, 1, the new right node, 2.
        for (int i = 0, j = 0; i <= k; ++i)
            memcpy(pKeys + K * size_t(i), i == c ? pSep : _pIndexKey(pNode, j++), K);
        for (int i = 0, j = 0; i <= k + 1; ++i) ppChildren[i] = i == c + 1 ? pRight : _pChild(pNode, j++);
        // Reads only from the working space, so it can refill the very node whose keys and
        // children were copied there.
        auto Fill = [&](unsigned char* p, int nFrom, int nTo) {
            // Keys nFrom..nTo-1 with the children nFrom..nTo.
            SetIdxCount(p, nTo - nFrom);
            memcpy(_pIndexKey(p, 0), pKeys + K * size_t(nFrom), K * size_t(nTo - nFrom));
            for (int i = nFrom; i <= nTo; ++i) _SetChild(p, i - nFrom, ppChildren[i]);
            _RecountIndex(p);
        };
        if (d > 0 && _bBrotherHasRoom(pPath, d)) {
            unsigned char* pParent = pPath[d - 1].pNode;
            const int g = pPath[d - 1].nChild;
            unsigned char* pBrother = g < nIdxCount(pParent) ? _pChild(pParent, g + 1) : nullptr;
            if (pBrother && nIdxCount(pBrother) < N) {
                // The parent's separator comes down in front of the right brother, the last key of
                // this node goes up in its place.
                _IdxInsert(pBrother, 0, _pIndexKey(pParent, g), _pChild(pBrother, 0));
                // _IdxInsert only adds a child to the right of a key. The brother's old first
                // child is therefore put in again at place 1, and the child coming from this node
                // then takes place 0.
                _SetChild(pBrother, 0, ppChildren[N + 1]);
                memcpy(_pIndexKey(pParent, g), pKeys + K * size_t(N), K);
                Fill(pNode, 0, N);
            } else {
                pBrother = _pChild(pParent, g - 1);
                const int nB = nIdxCount(pBrother);
                // The mirrored move: the separator comes down at the end of the left brother
                // together with this node's first child, the first combined key goes up, and this
                // node keeps the N keys after it.
                _IdxInsert(pBrother, nB, _pIndexKey(pParent, g - 1), ppChildren[0]);
                memcpy(_pIndexKey(pParent, g - 1), pKeys, K);
                Fill(pNode, 1, N + 1);
            }
            _RecountIndex(pBrother);
            // Fill has recounted this node and the line above its brother. From the parent up the
            // sum grows by the one new record.
            _AddToPath(pPath, d, 1);
            return;
        }
        // Split around the middle key, which goes up.
        const int nMid = (N + 1) / 2;
        // With an order of 4 there are five combined keys: 0 and 1 stay, 2 goes up, 3 and 4 go to
        // the new node. The middle key is in neither half, unlike in a leaf split, where the
        // separator is a copy of a key that stays in the leaf.
        unsigned char* pNew = *ppNew++;
        Fill(pNode, 0, nMid);
        Fill(pNew, nMid + 1, N + 1);
        memcpy(pCarried, pKeys + K * size_t(nMid), K);
        pSep = pCarried;
        pRight = pNew;
    }
    // The root split: a new root above both halves.
    unsigned char* pOld = m_pRoot;
    // The last of the nodes taken in advance is the one counted extra for the root. The old root
    // stays in place as the left half and only changes its kind.
    unsigned char* pRoot = *ppNew;
    Wr32(pRoot, KIND_ROOT);
    Wr32(pOld, KIND_INDEX);
    SetIdxCount(pRoot, 1);
    memcpy(_pIndexKey(pRoot, 0), pSep, K);
    _SetChild(pRoot, 0, pOld);
    _SetChild(pRoot, 1, pRight);
    _RecountIndex(pRoot);
    m_pRoot = pRoot;
}

// ---------------------------------------------------------------------------------------------
// Deletion

// Takes key nAt (nRemoved records, its bucket already freed) out of its leaf. A leaf left under half
// full merges with a brother when both fit in one node, else takes a key from a brother with more than
// half; a changed first key replaces the separator above the leaf; index nodes that lost a child are
// rebalanced the same way up the path.
void CMemBTree::_RemoveKeyAt(unsigned char* pLeaf, STPathStep* pPath, int nDepth, int nAt, int nRemoved) {
    const int N = m_nOrder, nHalf = m_nHalfOrder;
    CIterator& it = m_clIterator;
    // Has to be known before the gap closes, since afterwards the same place holds the next key.
    const bool bOnRemoved = m_eItState == IT_RECORD && it.m_pLeaf == pLeaf && it.m_nKey == nAt;
    _LeafCloseGap(pLeaf, nAt);
    --m_nKeyCount;
    SetLeafRecords(pLeaf, nLeafRecords(pLeaf) - nRemoved);
    if (bOnRemoved) {
        // The iterator now names the next key, which may open the next leaf.
        m_bItEnter = true;
        // Moved on before any merge or exchange below, so that _CopyKey can follow the new record
        // should it change leaves. Without a next leaf the iterator stands at the end.
        if (it.m_nKey >= nLeafCount(pLeaf)) {
            if (pNext(pLeaf)) {
                it.m_pLeaf = pNext(pLeaf);
                it.m_nKey = 0;
            } else {
                m_eItState = IT_END;
            }
        }
    }

    unsigned char* pParent = pPath[nDepth - 1].pNode;
    const int p = pPath[nDepth - 1].nChild;
    const int kParent = nIdxCount(pParent);
    bool abAlive[MAX_DEPTH + 1];
    // Tells which nodes of the path still exist, the leaf being entry nDepth; freed nodes must be
    // neither recounted nor read.
    for (int d = 0; d <= nDepth; ++d) abAlive[d] = true;
    bool bChildGone = false;
    const int c = nLeafCount(pLeaf);
    // A leaf alone under its parent has no brother to merge with or take from, and may stay small.
    if (c < nHalf && kParent > 0) {
        unsigned char* pLeft = p > 0 ? _pChild(pParent, p - 1) : nullptr;
        unsigned char* pRight = p < kParent ? _pChild(pParent, p + 1) : nullptr;
        // The brother with fewer keys is the one more likely to fit; on a tie the right one is
        // taken.
        unsigned char* pWith = pLeft && pRight ? (nLeafCount(pLeft) < nLeafCount(pRight) ? pLeft : pRight)
                                               : (pLeft ? pLeft : pRight);
        // With an order of 4, a leaf left with 1 key merges with a brother of 3 into a full leaf,
        // but not with one of 4, which gives a key away instead.
        if (c + nLeafCount(pWith) <= N) {
            if (pWith == pLeft) {
                // This leaf goes into its left brother.
                const int nL = nLeafCount(pLeft);
                SetLeafCount(pLeft, nL + c);
                for (int i = 0; i < c; ++i) _CopyKey(pLeft, nL + i, pLeaf, i);
                _Unlink(pLeaf);
                m_pclLeafPool->Free(pLeaf);
                // The left brother survives, so this leaf's place p goes, with the separator in
                // front of it.
                _IdxRemove(pParent, p - 1, p);
                _RecountLeaf(pLeft);
                abAlive[nDepth] = false;
            } else {
                // The right brother comes into this leaf.
                const int nR = nLeafCount(pRight);
                SetLeafCount(pLeaf, c + nR);
                for (int i = 0; i < nR; ++i) _CopyKey(pLeaf, c + i, pRight, i);
                _Unlink(pRight);
                m_pclLeafPool->Free(pRight);
                // Here this leaf survives: the brother's place goes, with the separator between
                // them, and the leaf's own index in the path stays valid.
                _IdxRemove(pParent, p, p + 1);
                _RecountLeaf(pLeaf);
            }
            bChildGone = true;
        } else if (pRight && nLeafCount(pRight) > nHalf) {
            SetLeafCount(pLeaf, c + 1);
            // The right brother's first key comes in at the end, and the key that follows it
            // becomes the separator between the two.
            _CopyKey(pLeaf, c, pRight, 0);
            _LeafCloseGap(pRight, 0);
            memcpy(_pIndexKey(pParent, p), _pLeafKey(pRight, 0), m_nKeySize);
            _RecountLeaf(pLeaf);
            _RecountLeaf(pRight);
        } else if (pLeft && nLeafCount(pLeft) > nHalf) {
            const int nL = nLeafCount(pLeft);
            _LeafOpenGap(pLeaf, 0);
            // The left brother's last key comes in at the front and, as this leaf's new first key,
            // is also the new separator.
            _CopyKey(pLeaf, 0, pLeft, nL - 1);
            _SetBucketBit(pLeft, nL - 1, false);
            SetLeafCount(pLeft, nL - 1);
            memcpy(_pIndexKey(pParent, p - 1), _pLeafKey(pLeaf, 0), m_nKeySize);
            _RecountLeaf(pLeaf);
            _RecountLeaf(pLeft);
        }
    }
    // The separator naming this leaf's first key, at the first ancestor where the leaf is not the
    // leftmost descendant.
    if (abAlive[nDepth] && nAt == 0 && nLeafCount(pLeaf) > 0) {
        // A child index of 0 means that no separator of that node lies to the left of the leaf, so
        // the search goes up. A leaf at index 0 all the way up is the first of the tree and has no
        // separator to update.
        for (int d = nDepth - 1; d >= 0; --d) {
            if (pPath[d].nChild == 0) continue;
            memcpy(_pIndexKey(pPath[d].pNode, pPath[d].nChild - 1), _pLeafKey(pLeaf, 0), m_nKeySize);
            break;
        }
    }
    // Comes after the separator update, which still needs the child indexes of the path; merges
    // among the index nodes can make them wrong.
    if (bChildGone) _RebalanceIndex(pPath, nDepth - 1, abAlive);
    // Runs from the lowest level to the root, since each count is the sum of the counts one level
    // down.
    for (int d = nDepth - 1; d >= 0; --d)
        if (abAlive[d]) _RecountIndex(pPath[d].pNode);

    // A root left without a key above an index node hands over to it; an empty tree has no root.
    while (nIdxCount(m_pRoot) == 0 && !bIsLeaf(_pChild(m_pRoot, 0))) {
        // The tree gets one level lower. A root whose only child is a leaf is kept, because the
        // root must be an index node.
        unsigned char* pChild = _pChild(m_pRoot, 0);
        m_pclIndexPool->Free(m_pRoot);
        Wr32(pChild, KIND_ROOT);
        m_pRoot = pChild;
    }
    // With no record left, the root and its empty leaf are freed and the next insert starts anew.
    // _EndChange sees the null root and clears the iterator.
    if (nIdxRecords(m_pRoot) == 0) {
        _FreeSubtree(m_pRoot);
        m_pRoot = nullptr;
        m_nKeyCount = 0;
    }
}

// The index node at nLevel lost a child: under half full, it merges with a brother (the separator
// between them comes down) when both fit, else takes a child from a brother with more than half,
// through the parent's separator. A merge takes a child from the parent, which is looked at next.
void CMemBTree::_RebalanceIndex(STPathStep* pPath, int nLevel, bool* pbAlive) {
    const int N = m_nOrder, nHalf = m_nHalfOrder;
    const size_t K = m_nKeySize;
    // Stops above level 1: the root has no brother and may run short of keys. If it is left with
    // none, _RemoveKeyAt replaces it by its child.
    for (int d = nLevel; d >= 1; --d) {
        unsigned char* pNode = pPath[d].pNode;
        const int k = nIdxCount(pNode);
        if (k >= nHalf) return;
        unsigned char* pParent = pPath[d - 1].pNode;
        const int g = pPath[d - 1].nChild;
        const int kParent = nIdxCount(pParent);
        unsigned char* pLeft = g > 0 ? _pChild(pParent, g - 1) : nullptr;
        unsigned char* pRight = g < kParent ? _pChild(pParent, g + 1) : nullptr;
        unsigned char* pWith = pLeft && pRight ? (nIdxCount(pLeft) < nIdxCount(pRight) ? pLeft : pRight)
                                               : (pLeft ? pLeft : pRight);
        if (!pWith) return;
        // The 1 is for the separator that comes down between the two. With an order of 4, nodes of
        // 1 and 2 keys make 1 + 1 + 2 = 4 and fit; 1 and 3 do not.
        if (k + 1 + nIdxCount(pWith) <= N) {
            // Merge the right node of the pair into the left one.
            unsigned char* pA = pWith == pLeft ? pLeft : pNode;
            unsigned char* pB = pWith == pLeft ? pNode : pRight;
            const int nSep = pWith == pLeft ? g - 1 : g;
            const int kA = nIdxCount(pA), kB = nIdxCount(pB);
            // The separator becomes the key between the last child of the left node and the first
            // child of the right one, so the children of the right node start at place kA + 1.
            memcpy(_pIndexKey(pA, kA), _pIndexKey(pParent, nSep), K);
            memcpy(_pIndexKey(pA, kA + 1), _pIndexKey(pB, 0), K * size_t(kB));
            for (int i = 0; i <= kB; ++i) _SetChild(pA, kA + 1 + i, _pChild(pB, i));
            SetIdxCount(pA, kA + 1 + kB);
            m_pclIndexPool->Free(pB);
            _IdxRemove(pParent, nSep, nSep + 1);
            _RecountIndex(pA);
            // When the left brother takes over, the node on the path is the one freed; the brother
            // is not on the path and has been recounted above.
            if (pB == pNode) pbAlive[d] = false;
            continue;
        }
        if (pRight && nIdxCount(pRight) > nHalf) {
            // The keys turn through the parent: the separator comes down to the end of this node
            // with the right brother's first child, and the brother's first key goes up before it
            // is removed there.
            memcpy(_pIndexKey(pNode, k), _pIndexKey(pParent, g), K);
            _SetChild(pNode, k + 1, _pChild(pRight, 0));
            SetIdxCount(pNode, k + 1);
            memcpy(_pIndexKey(pParent, g), _pIndexKey(pRight, 0), K);
            _IdxRemove(pRight, 0, 0);
            _RecountIndex(pRight);
        } else if (pLeft && nIdxCount(pLeft) > nHalf) {
            const int kL = nIdxCount(pLeft);
            // The old first child is inserted again at place 1, after the separator that comes
            // down, and place 0 then takes the left brother's last child, whose key goes up.
            _IdxInsert(pNode, 0, _pIndexKey(pParent, g - 1), _pChild(pNode, 0));
            _SetChild(pNode, 0, _pChild(pLeft, kL));
            memcpy(_pIndexKey(pParent, g - 1), _pIndexKey(pLeft, kL - 1), K);
            SetIdxCount(pLeft, kL - 1);
            _RecountIndex(pLeft);
        }
        _RecountIndex(pNode);
        // Taking a child from a brother leaves the parent with as many children as before, so
        // nothing further up can have run short.
        return;
    }
}

// With a value, removes that one pair; with a null value, removes the key and everything stored
// under it. Returns false when the key or the pair is not there. An iterator on the removed record
// goes on to the next one.
bool CMemBTree::bDelete(void const* pKey, void const* pValue) {
    if (!m_pRoot || !pKey) return false;
    STPathStep aPath[MAX_DEPTH];
    int nDepth;
    unsigned char* pLeaf = _pDescend(pKey, aPath, &nDepth);
    bool bFound;
    const int nAt = _nSearch(pLeaf + 32, nLeafCount(pLeaf), pKey, &bFound);
    if (!bFound) return false;
    CIterator& it = m_clIterator;
    _Normalise(it);
    const bool bOnKey = it.m_pLeaf == pLeaf && it.m_nKey == nAt;
    if (m_nValueSize && _bIsBucket(pLeaf, nAt) && pValue) {
        CMemBucket* pcl = _pclBucket(pLeaf, nAt)->pclDelete(this, pValue, bOnKey);
        if (!pcl) return false;
        // The bucket may have moved to a smaller class and the old one be freed, so the slot is
        // written before anything reads it again.
        WrPtr(_pLeafSlot(pLeaf, nAt), reinterpret_cast<unsigned char*>(pcl));
        bool bStillOnKey = bOnKey;
        if (bOnKey && pcl->bEnd(it)) {
            // The followed value was the key's last: the iterator goes on to the next record.
            ++it.m_nKey;
            it.m_pBucketLeaf = nullptr;
            it.m_nPos = 0;
            if (_bOnRecord(it)) _EnterKey(it, false);
            _Normalise(it);
            bStillOnKey = false;
        }
        if (pcl->nGetNumKey() == 1) {
            // A single value goes back into the slot, which holds nothing but the bucket's address.
            unsigned char* pSlot = _pLeafSlot(pLeaf, nAt);
            memset(pSlot, 0, m_nSlotSize);
            // The value lies inside the bucket, so it is copied out before the bucket is freed. A
            // bucket in a leaf therefore keeps at least two values.
            memcpy(pSlot, pcl->pGetOnlyKey(), m_nValueSize);
            _FreeBucket(pcl);
            _SetBucketBit(pLeaf, nAt, false);
            if (bStillOnKey) {
                it.m_pBucketLeaf = nullptr;
                it.m_nPos = 0;
            }
        }
        SetLeafRecords(pLeaf, nLeafRecords(pLeaf) - 1);
        _AddToPath(aPath, nDepth, -1);
        return true;
    }
    if (m_nValueSize && pValue && !_bIsBucket(pLeaf, nAt) &&
        m_pfnValueCompare(_pLeafSlot(pLeaf, nAt), pValue, m_nValueSize) != 0)
        return false;
    // Counted while the bucket still exists, since _RemoveKeyAt needs the number of records for
    // its counts.
    const int nRemoved = _nDup(pLeaf, nAt);
    if (_bIsBucket(pLeaf, nAt)) {
        _FreeBucket(_pclBucket(pLeaf, nAt));
        // Without its bit the slot is no longer read as an address, so the steps that follow
        // cannot reach the freed bucket.
        _SetBucketBit(pLeaf, nAt, false);
    }
    _BeginChange();
    _RemoveKeyAt(pLeaf, aPath, nDepth, nAt, nRemoved);
    _EndChange();
    return true;
}

bool CMemBTree::bDeleteCurrentRecord() {
    CIterator& it = m_clIterator;
    _Normalise(it);
    if (!_bOnRecord(it)) return false;
    // The key and value live in the tree until the delete moves them: it works on copies.
    auto* p = static_cast<unsigned char*>(malloc(m_nKeySize + m_nValueSize));
    if (!p) return false;
    memcpy(p, _pLeafKey(it.m_pLeaf, it.m_nKey), m_nKeySize);
    if (m_nValueSize) memcpy(p + m_nKeySize, _pValueAt(it), m_nValueSize);
    // Deletes by key and value, so the other values of the same key stay.
    const bool b = bDelete(p, m_nValueSize ? p + m_nKeySize : nullptr);
    free(p);
    return b;
}

// ---------------------------------------------------------------------------------------------
// Positioning

bool CMemBTree::_bOnRecord(CIterator const& it) const {
    return it.m_pLeaf && it.m_nKey < nLeafCount(it.m_pLeaf);
}

// Places the value position of the key the iterator names on its first (or last) value.
void CMemBTree::_EnterKey(CIterator& it, bool bLast) const {
    if (_bIsBucket(it.m_pLeaf, it.m_nKey)) {
        CMemBucket* pcl = _pclBucket(it.m_pLeaf, it.m_nKey);
        if (bLast)
            pcl->GotoLastRecord(&it);
        else
            pcl->GotoFirstRecord(&it);
        return;
    }
    it.m_pBucketLeaf = nullptr;
    it.m_nPos = 0;
}

void CMemBTree::_Normalise(CIterator& it) const {
    // Gives each record one single form: the place after a leaf's last key becomes the first key
    // of the next leaf, which is what lets bInsert and bDelete compare leaf and index directly.
    // Only after the last leaf does such a place remain, and there it means the end.
    while (it.m_pLeaf && it.m_nKey >= nLeafCount(it.m_pLeaf) && pNext(it.m_pLeaf)) {
        it.m_pLeaf = pNext(it.m_pLeaf);
        it.m_nKey = 0;
        _EnterKey(it, false);
    }
}

// The iterator must stand on a record. The address points into the leaf or the bucket and holds
// only until the next insert or delete.
void* CMemBTree::_pValueAt(CIterator const& it) {
    if (!m_nValueSize) return nullptr;
    if (_bIsBucket(it.m_pLeaf, it.m_nKey)) return _pclBucket(it.m_pLeaf, it.m_nKey)->pGetValue(it);
    return _pLeafSlot(it.m_pLeaf, it.m_nKey);
}

// Finds the first record not below the key and, if given, the value. If key 5 has values 1 and 3,
// then 5 with 2 gives the value 3, and 5 with 4 gives the first record of the next key. The tree
// must not be empty, since the leaf is read without a test.
void CMemBTree::_LowerBound(void const* pKey, void const* pValue, CIterator& it) {
    unsigned char* pLeaf = _pDescend(pKey, nullptr, nullptr);
    bool bFound;
    int nAt = _nSearch(pLeaf + 32, nLeafCount(pLeaf), pKey, &bFound);
    it.m_pLeaf = pLeaf;
    it.m_nKey = nAt;
    it.m_pBucketLeaf = nullptr;
    it.m_nPos = 0;
    if (_bOnRecord(it)) _EnterKey(it, false);
    if (bFound && pValue) {
        if (_bIsBucket(pLeaf, nAt)) {
            CMemBucket* pcl = _pclBucket(pLeaf, nAt);
            pcl->bSearch(&it, pValue);
            if (pcl->bEnd(it)) {
                ++it.m_nKey;
                it.m_pBucketLeaf = nullptr;
                it.m_nPos = 0;
                if (_bOnRecord(it)) _EnterKey(it, false);
            }
        } else if (m_pfnValueCompare(_pLeafSlot(pLeaf, nAt), pValue, m_nValueSize) < 0) {
            ++it.m_nKey;
            if (_bOnRecord(it)) _EnterKey(it, false);
        }
    }
    _Normalise(it);
}

void CMemBTree::GotoFirstRecord() {
    CIterator& it = m_clIterator;
    it.m_pBucketLeaf = nullptr;
    it.m_nKey = it.m_nPos = 0;
    unsigned char* p = m_pRoot;
    while (p && !bIsLeaf(p)) p = _pChild(p, 0);
    it.m_pLeaf = p;
    if (_bOnRecord(it)) _EnterKey(it, false);
}

// The end is the last leaf with a key index equal to its count; an empty tree gives a null leaf.
void CMemBTree::GotoEnd() {
    CIterator& it = m_clIterator;
    unsigned char* p = m_pRoot;
    while (p && !bIsLeaf(p)) p = _pChild(p, nIdxCount(p));
    it.m_pLeaf = p;
    it.m_nKey = p ? nLeafCount(p) : 0;
    it.m_pBucketLeaf = nullptr;
    it.m_nPos = 0;
}

// Turns a record number, counted from 0, into a position; a number out of range, negative ones
// included, gives the end.
void CMemBTree::_PlaceAtRank(CIterator& it, int nRank) const {
    unsigned char* p = m_pRoot;
    it.m_pBucketLeaf = nullptr;
    it.m_nPos = 0;
    if (!p || nRank >= nIdxRecords(p) || nRank < 0) {
        while (p && !bIsLeaf(p)) p = _pChild(p, nIdxCount(p));
        it.m_pLeaf = p;
        it.m_nKey = p ? nLeafCount(p) : 0;
        return;
    }
    while (!bIsLeaf(p)) {
        // Passes over whole subtrees by their counts. With children of 10, 7 and 12 records, rank
        // 14 passes the first, leaving 4, and goes down into the second.
        int i = 0;
        for (; i < nIdxCount(p); ++i) {
            int n = nNodeRecords(_pChild(p, i));
            if (nRank < n) break;
            nRank -= n;
        }
        p = _pChild(p, i);
    }
    int i = 0;
    for (; i < nLeafCount(p); ++i) {
        int n = _nDup(p, i);
        if (nRank < n) break;
        nRank -= n;
    }
    it.m_pLeaf = p;
    it.m_nKey = i;
    // What is left of the rank is the index among this key's values.
    if (_bIsBucket(p, i)) _pclBucket(p, i)->GotoRecord(&it, nRank);
}

void CMemBTree::MoveTo(int nRecord) {
    _PlaceAtRank(m_clIterator, nRecord);
}

// The reverse of _PlaceAtRank. The end gives the total number of records, and an iterator without
// a leaf gives 0.
int CMemBTree::_nRank(CIterator const& it) const {
    if (!it.m_pLeaf || !m_pRoot) return 0;
    CIterator itN = it;
    _Normalise(itN);
    if (!_bOnRecord(itN)) return nIdxRecords(m_pRoot);
    unsigned char* pLeaf = itN.m_pLeaf;
    int nRank = 0;
    // Walk down with the leaf's first key, counting the subtrees on the left.
    void const* pKey = _pLeafKey(pLeaf, 0);
    unsigned char* p = m_pRoot;
    while (!bIsLeaf(p)) {
        bool bFound;
        int nAt = _nSearch(p + 12, nIdxCount(p), pKey, &bFound);
        // Must follow the same rule as _pDescend, so that the walk arrives at the leaf the
        // iterator stands in.
        if (bFound) ++nAt;
        for (int i = 0; i < nAt; ++i) nRank += nNodeRecords(_pChild(p, i));
        p = _pChild(p, nAt);
    }
    for (int i = 0; i < itN.m_nKey; ++i) nRank += _nDup(pLeaf, i);
    if (_bIsBucket(pLeaf, itN.m_nKey)) nRank += _pclBucket(pLeaf, itN.m_nKey)->nGetIndex(itN);
    return nRank;
}

// Returns true even when the step ends after the last record, so callers test _bOnRecord as well.
// With bByKey the remaining values of the key are skipped.
bool CMemBTree::_bStepForward(CIterator& it, bool bByKey) const {
    _Normalise(it);
    if (!_bOnRecord(it)) return false;
    if (!bByKey && _bIsBucket(it.m_pLeaf, it.m_nKey) &&
        _pclBucket(it.m_pLeaf, it.m_nKey)->bMoveIteratorForward(&it))
        return true;
    ++it.m_nKey;
    it.m_pBucketLeaf = nullptr;
    it.m_nPos = 0;
    if (_bOnRecord(it)) _EnterKey(it, false);
    _Normalise(it);
    return true;
}

bool CMemBTree::_bStepBackward(CIterator& it, bool bByKey) const {
    if (!it.m_pLeaf) return false;
    if (!bByKey && _bOnRecord(it) && _bIsBucket(it.m_pLeaf, it.m_nKey) &&
        _pclBucket(it.m_pLeaf, it.m_nKey)->bMoveIteratorBackward(&it))
        return true;
    unsigned char* pLeaf = it.m_pLeaf;
    // From the end position the index equals the count, so the step lands on the last key. The
    // loop goes back through the leaf chain when the leaf has no earlier key, and the iterator is
    // still untouched if there is none.
    int nKey = std::min(it.m_nKey, nLeafCount(pLeaf)) - 1;
    while (nKey < 0) {
        pLeaf = pPrev(pLeaf);
        if (!pLeaf) return false;
        nKey = nLeafCount(pLeaf) - 1;
    }
    it.m_pLeaf = pLeaf;
    it.m_nKey = nKey;
    // Going back record by record enters a key at its last value; going back by key enters it at
    // its first.
    _EnterKey(it, !bByKey);
    return true;
}

// Moves the tree's iterator by n. Flag 1 counts keys instead of records, 2 accepts a shorter move
// and 4 lets the move end after the last record. The work is done on a copy or on ranks, so a
// refused move leaves the iterator in place. For longer moves *pnMoved then still tells how far it
// could have gone.
bool CMemBTree::bAdvance(int n, int* pnMoved, int nFlags) {
    const bool bByKey = (nFlags & 1) != 0, bPartial = (nFlags & 2) != 0, bEndOk = (nFlags & 4) != 0;
    int nMoved = 0;
    bool bResult = false;
    CIterator it = m_clIterator;
    if (!m_pRoot || !it.m_pLeaf) {
        if (pnMoved) *pnMoved = 0;
        return false;
    }
    if (n == 0) {
        bResult = _bOnRecord(it) || bEndOk || pNext(it.m_pLeaf);
    } else if (n == 1 || n == -1) {
        // One step, through the bucket first.
        const bool bDone =
            n == 1 ? _bStepForward(it, bByKey) && (_bOnRecord(it) || bEndOk) : _bStepBackward(it, bByKey);
        if (bDone) {
            m_clIterator = it;
            nMoved = n;
            bResult = true;
        }
    } else if (!bByKey) {
        // Works with ranks, so a long jump costs no more than a descent or two; in 64 bits the sum
        // cannot overflow. With 100 records, from rank 95, a move of 10 without flag 4 is cut to
        // 99, that is 4 records, and counts as done only with flag 2.
        const int64_t nTotal = nIdxRecords(m_pRoot), nRank = _nRank(it);
        int64_t nTarget = nRank + int64_t(n);
        if (n > 0) {
            const int64_t nMax = bEndOk ? nTotal : nTotal - 1;
            // An iterator already at the end is past nMax when flag 4 is missing; taking the
            // larger of the two makes that a move of 0 and not a step back.
            if (nTarget > nMax) nTarget = std::max(nMax, nRank);
        } else if (nTarget < 0)
            nTarget = 0;
        nMoved = int(nTarget - nRank);
        if (nMoved == n || (bPartial && nMoved != 0)) {
            _PlaceAtRank(m_clIterator, int(nTarget));
            bResult = true;
        }
    } else {
        const int nSteps = n > 0 ? n : -n;
        // The counts in the nodes are of records, not keys, so moving by key has to go one key at
        // a time.
        for (int i = 0; i < nSteps; ++i) {
            CIterator itNext = it;
            if (n > 0) {
                if (!_bStepForward(itNext, true)) break;
                if (!_bOnRecord(itNext) && !bEndOk) break;  // stays on the last key
            } else if (!_bStepBackward(itNext, true))
                break;
            it = itNext;
            ++nMoved;
        }
        if (n < 0) nMoved = -nMoved;
        if (nMoved == n || (bPartial && nMoved != 0)) {
            m_clIterator = it;
            bResult = true;
        }
    }
    if (pnMoved) *pnMoved = nMoved;
    return bResult;
}

// Mode 1 wants the exact key; mode 2 prefers the last value and, for an absent key, the key before
// it. With keys 10, 20, 30, a search for 25 finds 30 in mode 0, 20 in mode 2 and nothing in mode
// 1. The iterator moves only on a hit. A tree without values returns null even then.
void* CMemBTree::pSearch(void const* pKey, int nMode) {
    if (!m_pRoot || !pKey) return nullptr;
    const bool bExact = (nMode & 1) != 0, bLast = (nMode & 2) != 0;
    unsigned char* pLeaf = _pDescend(pKey, nullptr, nullptr);
    bool bFound;
    int nAt = _nSearch(pLeaf + 32, nLeafCount(pLeaf), pKey, &bFound);
    if (bExact && !bFound) return nullptr;
    CIterator it;
    it.m_pclTree = this;
    it.m_pLeaf = pLeaf;
    it.m_nKey = nAt;
    if (!bFound && bLast) {
        // The previous key, which may close the previous leaf.
        if (!_bStepBackward(it, true)) return nullptr;
    }
    if (_bOnRecord(it)) _EnterKey(it, bLast);
    // An absent key above all others in its leaf stands after the last key; the next one is then
    // the first of the following leaf, if there is one.
    _Normalise(it);
    if (!_bOnRecord(it)) return nullptr;
    m_clIterator = it;
    return _pValueAt(it);
}

// Needs the exact pair in a tree with values, so a null value finds nothing there; in a tree
// without values pValue is ignored. The iterator moves only when the record is found.
bool CMemBTree::bFindRecord(void const* pKey, void const* pValue) {
    if (!m_pRoot || !pKey) return false;
    CIterator it;
    it.m_pclTree = this;
    _LowerBound(pKey, m_nValueSize ? pValue : nullptr, it);
    // The lower bound may already be a later key, so the key is compared again before the value.
    if (!_bOnRecord(it) || m_pfnKeyCompare(_pLeafKey(it.m_pLeaf, it.m_nKey), pKey, m_nKeySize) != 0)
        return false;
    if (m_nValueSize && (!pValue || m_pfnValueCompare(_pValueAt(it), pValue, m_nValueSize) != 0))
        return false;
    m_clIterator = it;
    return true;
}

void* CMemBTree::pReadKey() {
    CIterator& it = m_clIterator;
    _Normalise(it);
    return _bOnRecord(it) ? _pLeafKey(it.m_pLeaf, it.m_nKey) : nullptr;
}

void* CMemBTree::pReadValue() {
    CIterator& it = m_clIterator;
    _Normalise(it);
    return _bOnRecord(it) ? _pValueAt(it) : nullptr;
}

// Counts the current record too: 1 for a key with a single value, 0 when the iterator is not on a
// record.
int CMemBTree::nNumDuplicates() {
    CIterator& it = m_clIterator;
    _Normalise(it);
    return _bOnRecord(it) ? _nDup(it.m_pLeaf, it.m_nKey) : 0;
}

// Null for a key with a single value, which has no bucket. The next insert or delete under this
// key may replace the bucket, so the address should not be kept.
CMemBucket* CMemBTree::pclGetCurrentBucket() {
    CIterator& it = m_clIterator;
    _Normalise(it);
    return _bOnRecord(it) && _bIsBucket(it.m_pLeaf, it.m_nKey) ? _pclBucket(it.m_pLeaf, it.m_nKey) : nullptr;
}

int CMemBTree::nGetNumRecord() const {
    return m_pRoot ? nIdxRecords(m_pRoot) : 0;
}

// Writes the keys in order, without their values, along the leaf chain; the buffer must hold
// nGetNumKey keys. Returns the iterator's index among them, or 0 when it is in no leaf.
int CMemBTree::nDumpKeys(void* pBuffer) {
    int nIndex = 0, nCount = 0;
    unsigned char* p = m_pRoot;
    while (p && !bIsLeaf(p)) p = _pChild(p, 0);
    auto* pOut = static_cast<unsigned char*>(pBuffer);
    for (; p; p = pNext(p)) {
        if (p == m_clIterator.m_pLeaf) nIndex = nCount + m_clIterator.m_nKey;
        const int n = nLeafCount(p);
        memcpy(pOut + m_nKeySize * size_t(nCount), _pLeafKey(p, 0), m_nKeySize * size_t(n));
        nCount += n;
    }
    return nIndex;
}

// ---------------------------------------------------------------------------------------------
// Bulk build

// Builds an empty tree from n records (key, then value in a tree with values) sorted by key then
// value, each pair once. Leaves share the distinct keys evenly, the values of one key go into its
// bucket, and index levels are built bottom-up the same way. The iterator ends after the last record.
bool CMemBTree::_bBuildFromVector(unsigned char const* pRecords, int n) {
    if (m_pRoot || !m_pclIndexPool) return false;
    GotoEnd();
    if (n <= 0) return true;
    const size_t R = m_nKeySize + m_nValueSize;
    auto bSameKey = [&](int a, int b) {
        return m_pfnKeyCompare(pRecords + R * size_t(a), pRecords + R * size_t(b), m_nKeySize) == 0;
    };
    // The number of distinct keys. Without values each record is a key of its own, so nothing is
    // compared.
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (i == 0 || !m_nValueSize || !bSameKey(i, i - 1)) ++m;
    const int N = m_nOrder;
    const int nLeaves = (m - 1) / N + 1;

    // The nodes of the level being built; a failure frees every complete subtree of the last level
    // and the nodes of the current one.
    auto* ppLevel = static_cast<unsigned char**>(malloc(sizeof(unsigned char*) * size_t(nLeaves)));
    if (!ppLevel) return false;
    int nLevel = 0;
    bool bOk = true;
    unsigned char* pPrevLeaf = nullptr;
    for (int j = 0, i = 0; j < nLeaves && bOk; ++j) {
        // With 70 keys and an order of 32 there are 69 / 32 + 1 = 3 leaves, of 24, 23 and 23 keys:
        // the remainder is spread over the first ones, so no leaf ends up nearly empty.
        const int nKeys = m / nLeaves + (j < m % nLeaves ? 1 : 0);
        unsigned char* pLeaf = _pAllocNode(KIND_LEAF);
        bOk = pLeaf != nullptr;
        if (!bOk) break;
        // Entered in the level before it is filled, so that a failure further on frees it along
        // with its buckets.
        ppLevel[nLevel++] = pLeaf;
        SetPrev(pLeaf, pPrevLeaf);
        if (pPrevLeaf) SetNext(pPrevLeaf, pLeaf);
        pPrevLeaf = pLeaf;
        for (int t = 0; t < nKeys; ++t) {
            // The run of records with this key goes from nFirst up to i, and its length decides
            // between a plain slot and a bucket.
            const int nFirst = i++;
            if (m_nValueSize)
                while (i < n && bSameKey(i, nFirst)) ++i;
            memcpy(_pLeafKey(pLeaf, t), pRecords + R * size_t(nFirst), m_nKeySize);
            if (m_nValueSize) {
                unsigned char const* pValue = pRecords + R * size_t(nFirst) + m_nKeySize;
                memset(_pLeafSlot(pLeaf, t), 0, m_nSlotSize);
                if (i - nFirst == 1) {
                    memcpy(_pLeafSlot(pLeaf, t), pValue, m_nValueSize);
                } else {
                    CMemBucket* pcl = _pclNewBucketFromValues(pValue, R, i - nFirst);
                    if (!pcl) {
                        bOk = false;
                        break;
                    }
                    WrPtr(_pLeafSlot(pLeaf, t), reinterpret_cast<unsigned char*>(pcl));
                    _SetBucketBit(pLeaf, t, true);
                }
            }
            // The count goes up only after a key is complete. When a bucket cannot be made, the
            // leaf shows just its finished keys, and freeing it reads no unfinished slot.
            SetLeafCount(pLeaf, t + 1);
        }
        _RecountLeaf(pLeaf);
    }
    // Index levels: at most F children per node, shared evenly; at least one level, since the root is
    // always an index node.
    const int F = N < 3 ? N + 1 : N;
    // Goes on until one index node is left. A single leaf still gets one round, which gives it a
    // root with one child and no separator.
    while (bOk && (nLevel > 1 || bIsLeaf(ppLevel[0]))) {
        // With an order of 2, F is 3: at 2 children per node, three nodes would be shared out as 2
        // and 1, and a node with one child has no separator.
        const int nParents = (nLevel - 1) / F + 1;
        auto* ppParents = static_cast<unsigned char**>(malloc(sizeof(unsigned char*) * size_t(nParents)));
        int nBuilt = 0;
        bOk = ppParents != nullptr;
        for (int j = 0, i = 0; bOk && j < nParents; ++j) {
            const int nChildren = nLevel / nParents + (j < nLevel % nParents ? 1 : 0);
            unsigned char* pNode = _pAllocNode(KIND_INDEX);
            bOk = pNode != nullptr;
            if (!bOk) break;
            SetIdxCount(pNode, nChildren - 1);
            for (int t = 0; t < nChildren; ++t, ++i) {
                _SetChild(pNode, t, ppLevel[i]);
                // The first child needs no separator; each later one is preceded by the smallest
                // key below it, in agreement with the descent, which takes equal keys to the
                // right.
                if (t > 0) memcpy(_pIndexKey(pNode, t - 1), _pFirstLeafKey(ppLevel[i]), m_nKeySize);
            }
            _RecountIndex(pNode);
            ppParents[nBuilt++] = pNode;
        }
        if (!bOk) {
            // The parents built so far only point at the level's nodes, which go below.
            for (int j = 0; j < nBuilt; ++j) m_pclIndexPool->Free(ppParents[j]);
            free(ppParents);
            break;
        }
        free(ppLevel);
        ppLevel = ppParents;
        nLevel = nParents;
    }
    if (!bOk) {
        for (int j = 0; j < nLevel; ++j) _FreeSubtree(ppLevel[j]);
        free(ppLevel);
        GotoEnd();
        return false;
    }
    m_pRoot = ppLevel[0];
    free(ppLevel);
    // The top node was made like any other index node and becomes the root only here, once nothing
    // more can fail.
    Wr32(m_pRoot, KIND_ROOT);
    m_nKeyCount = m;
    GotoEnd();
    return true;
}

namespace {

// In-place quicksort of fixed-size records: median of the first, middle and last records as pivot,
// partitions of 8 records or fewer sorted by selection; the larger partition waits while the smaller
// one is sorted, so that at most one pending partition per halving is kept.
template <class Compare>
void SortRecords(unsigned char* p, int n, size_t R, unsigned char* pPivot, unsigned char* pSwap,
                 Compare cmp) {
    auto At = [&](int i) { return p + R * size_t(i); };
    auto Swap = [&](int a, int b) {
        if (a == b) return;
        memcpy(pSwap, At(a), R);
        memcpy(At(a), At(b), R);
        memcpy(At(b), pSwap, R);
    };
    struct STRange {
        int lo, hi;
    } aPending[62];
    int nPending = 0;
    int lo = 0, hi = n - 1;
    for (;;) {
        while (hi - lo + 1 > 8) {
            const int mid = lo + (hi - lo) / 2;
            // After these three comparisons the first record is not above the middle one and the
            // last not below it, so both scans below find a record to stop at.
            if (cmp(At(mid), At(lo)) < 0) Swap(mid, lo);
            if (cmp(At(hi), At(lo)) < 0) Swap(hi, lo);
            if (cmp(At(hi), At(mid)) < 0) Swap(hi, mid);
            // The pivot is a copy because the swaps may move the middle record while others are
            // still being compared with it.
            memcpy(pPivot, At(mid), R);
            int i = lo, j = hi;
            while (i <= j) {
                while (cmp(At(i), pPivot) < 0) ++i;
                while (cmp(At(j), pPivot) > 0) --j;
                if (i <= j) Swap(i++, j--);
            }
            // [lo, j] and [i, hi] remain; the smaller one is sorted first.
            if (nPending == int(sizeof(aPending) / sizeof(aPending[0]))) break;
            // If 3 records remain on the left and 20 on the right, the 20 wait and the 3 are
            // sorted first.
            if (j - lo < hi - i) {
                aPending[nPending++] = {i, hi};
                hi = j;
            } else {
                aPending[nPending++] = {lo, j};
                lo = i;
            }
        }
        // Each round brings the smallest remaining record to the front. A range of one record or
        // none, as for n = 0, does nothing.
        for (int a = lo; a < hi; ++a) {
            int nMin = a;
            for (int b = a + 1; b <= hi; ++b)
                if (cmp(At(b), At(nMin)) < 0) nMin = b;
            Swap(a, nMin);
        }
        if (nPending == 0) break;
        lo = aPending[--nPending].lo;
        hi = aPending[nPending].hi;
    }
}

}  // namespace

// Fills an empty tree from parallel arrays in any order. A single repeated record, that is a
// repeated key in a tree without values or a repeated pair in one with values, refuses the whole
// load and leaves the tree empty. No records at all is a success.
bool CMemBTree::bLoadBulk(void const* pKeys, void const* pValues, int n, int* pnDuplicates) {
    if (pnDuplicates) *pnDuplicates = 0;
    if (!m_pclIndexPool || m_pRoot || n < 0 || (n && !pKeys) || (n && m_nValueSize && !pValues)) return false;
    const size_t R = m_nKeySize + m_nValueSize;
    // One array of records, plus room for the pivot and a swap.
    auto* p = static_cast<unsigned char*>(malloc(R * (size_t(n) + 2)));
    if (!p) return false;
    auto* pK = static_cast<unsigned char const*>(pKeys);
    auto* pV = static_cast<unsigned char const*>(pValues);
    for (int i = 0; i < n; ++i) {
        memcpy(p + R * size_t(i), pK + m_nKeySize * size_t(i), m_nKeySize);
        if (m_nValueSize) memcpy(p + R * size_t(i) + m_nKeySize, pV + m_nValueSize * size_t(i), m_nValueSize);
    }
    SortRecords(p, n, R, p + R * size_t(n), p + R * size_t(n + 1),
                [this](unsigned char const* a, unsigned char const* b) { return _nCompareRecords(a, b); });
    // After sorting, equal records are neighbours, so one pass finds them all. Three equal records
    // count as two duplicates.
    int nDuplicates = 0;
    for (int i = 1; i < n; ++i)
        if (_nCompareRecords(p + R * size_t(i - 1), p + R * size_t(i)) == 0) ++nDuplicates;
    if (pnDuplicates) *pnDuplicates = nDuplicates;
    const bool b = nDuplicates == 0 && _bBuildFromVector(p, n);
    free(p);
    return b;
}
