#include "access/mem_btree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "toolkit/object_pool.h"

namespace {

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
unsigned char* pRdPtr(unsigned char const* p) {
    unsigned char* pp;
    memcpy(&pp, p, sizeof(pp));
    return pp;
}
void WrPtr(unsigned char* p, unsigned char* pp) {
    memset(p, 0, 8);
    memcpy(p, &pp, sizeof(pp));
}

uint32_t nKind(unsigned char const* p) {
    return nRd32(p);
}
bool bIsLeaf(unsigned char const* p) {
    return nKind(p) == KIND_LEAF;
}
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
int nNodeRecords(unsigned char const* p) {
    return bIsLeaf(p) ? nLeafRecords(p) : nIdxRecords(p);
}

int nPageObjects(size_t nSize) {
    return std::max(2, int(4096 / (nSize + 8)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Duplicate buckets

const CMemBucket::STSizeThreshold CMemBucket::mg_stTabSizeThreshold[7] = {{0, 2},  {1, 4},   {2, 8}, {6, 16},
                                                                          {9, 32}, {18, 64}, {56, 0}};

CMemBucket::~CMemBucket() {
    if (m_nClass == TREE_CLASS) {
        _pclTree()->~CMemBTree();
        m_nCount = 0;
    }
}

size_t CMemBucket::nGetFullSize(CMemBTree const& clTree, int nClass) {
    if (nClass == TREE_CLASS)
        // The embedded tree sits 8-aligned after the two header words.
        return std::max<size_t>(132, 8 + sizeof(CMemBTree));
    return size_t(mg_stTabSizeThreshold[nClass].nCapacity) * clTree.m_nValueSize + 4;
}

int CMemBucket::nGetNumKey() const {
    return m_nClass == TREE_CLASS ? _pclTree()->nGetNumKey() : m_nCount;
}

void const* CMemBucket::pGetOnlyKey() {
    return pGetValue(nullptr, 0);
}

void* CMemBucket::pGetValue(CMemBTree* pclTree, int nPos) {
    if (m_nClass == TREE_CLASS) {
        CMemBTree* pcl = _pclTree();
        pcl->MoveTo(nPos);
        return pcl->pReadKey();
    }
    // The value size is only needed past the first value.
    return _pData() + (nPos ? size_t(nPos) * pclTree->m_nValueSize : 0);
}

int CMemBucket::nLowerBound(CMemBTree* pclTree, void const* pValue, bool* pbFound) {
    *pbFound = false;
    if (m_nClass == TREE_CLASS) {
        CMemBTree* pcl = _pclTree();
        CMemBTree::CIterator it;
        it.m_pclTree = pcl;
        pcl->_LowerBound(pValue, nullptr, it);
        if (!pcl->_bOnRecord(it)) return pcl->nGetNumKey();
        *pbFound = pclTree->m_pfnValueCompare(pcl->_pLeafKey(it.m_pLeaf, it.m_nKey), pValue,
                                              pclTree->m_nValueSize) == 0;
        return pcl->_nRank(it);
    }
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

CMemBucket* CMemBucket::pclInsert(CMemBTree* pclTree, void const* pValue) {
    if (m_nClass == TREE_CLASS) return _pclTree()->bInsert(pValue, nullptr) ? this : nullptr;
    bool bFound;
    const int nAt = nLowerBound(pclTree, pValue, &bFound);
    if (bFound) return nullptr;
    const size_t nV = pclTree->m_nValueSize;
    const int n = m_nCount;
    if (n < mg_stTabSizeThreshold[m_nClass].nCapacity) {
        memmove(_pData() + size_t(nAt + 1) * nV, _pData() + size_t(nAt) * nV, size_t(n - nAt) * nV);
        memcpy(_pData() + size_t(nAt) * nV, pValue, nV);
        ++m_nCount;
        return this;
    }
    CMemBucket* pclNew = pclTree->_pclNewBucket(m_nClass + 1);
    if (!pclNew) return nullptr;
    if (pclNew->m_nClass == TREE_CLASS) {
        CMemBTree* pclSub = pclNew->_pclTree();
        bool bOk = true;
        for (int i = 0; i < n && bOk; ++i) bOk = pclSub->bInsert(_pData() + size_t(i) * nV, nullptr);
        if (!bOk || !pclSub->bInsert(pValue, nullptr)) {
            pclTree->_FreeBucket(pclNew);
            return nullptr;
        }
    } else {
        memcpy(pclNew->_pData(), _pData(), size_t(nAt) * nV);
        memcpy(pclNew->_pData() + size_t(nAt) * nV, pValue, nV);
        memcpy(pclNew->_pData() + size_t(nAt + 1) * nV, _pData() + size_t(nAt) * nV, size_t(n - nAt) * nV);
        pclNew->m_nCount = int16_t(n + 1);
    }
    pclTree->_FreeBucket(this);
    return pclNew;
}

CMemBucket* CMemBucket::pclDelete(CMemBTree* pclTree, void const* pValue) {
    const size_t nV = pclTree->m_nValueSize;
    if (m_nClass == TREE_CLASS) {
        CMemBTree* pclSub = _pclTree();
        if (!pclSub->bDelete(pValue, nullptr)) return nullptr;
        const int n = pclSub->nGetNumKey();
        if (n > TREE_SHRINK) return this;
        int c = TREE_CLASS - 1;
        while (c > 0 && mg_stTabSizeThreshold[c].nShrink >= n) --c;
        CMemBucket* pclNew = pclTree->_pclNewBucket(c);
        if (!pclNew) return this;  // stays a tree bucket: still sound, only larger
        pclSub->nDumpKeys(pclNew->_pData());
        pclNew->m_nCount = int16_t(n);
        pclTree->_FreeBucket(this);
        return pclNew;
    }
    bool bFound;
    const int nAt = nLowerBound(pclTree, pValue, &bFound);
    if (!bFound) return nullptr;
    const int n = m_nCount;
    // A vector holds more values than its class's shrink threshold.
    if (n - 1 > mg_stTabSizeThreshold[m_nClass].nShrink || m_nClass == 0) {
        memmove(_pData() + size_t(nAt) * nV, _pData() + size_t(nAt + 1) * nV, size_t(n - nAt - 1) * nV);
        --m_nCount;
        return this;
    }
    CMemBucket* pclNew = pclTree->_pclNewBucket(m_nClass - 1);
    if (!pclNew) {
        memmove(_pData() + size_t(nAt) * nV, _pData() + size_t(nAt + 1) * nV, size_t(n - nAt - 1) * nV);
        --m_nCount;
        return this;
    }
    memcpy(pclNew->_pData(), _pData(), size_t(nAt) * nV);
    memcpy(pclNew->_pData() + size_t(nAt) * nV, _pData() + size_t(nAt + 1) * nV, size_t(n - nAt - 1) * nV);
    pclNew->m_nCount = int16_t(n - 1);
    pclTree->_FreeBucket(this);
    return pclNew;
}

// ---------------------------------------------------------------------------------------------
// Tree

struct CMemBTree::STSaved {
    int nState = 0;  // 0 nowhere, 1 on a record, 2 at the end
    std::vector<unsigned char> vKey;
    std::vector<unsigned char> vValue;
};

CMemBTree::CMemBTree() {
    m_clIterator.m_pclTree = this;
}

CMemBTree::~CMemBTree() {
    if (m_pRoot) _FreeSubtree(m_pRoot);
    m_pRoot = nullptr;
    if (m_ppclBucketPools) {
        for (int i = 0; i < 7; ++i) delete m_ppclBucketPools[i];
        free(m_ppclBucketPools);
    }
    delete m_pclLeafPool;
    delete m_pclIndexPool;
}

CMemBTree* CMemBTree::pclCreate(size_t nKeySize, size_t nValueSize, PFNCompare pfnKey, PFNCompare pfnValue,
                                int nOrder) {
    auto* pcl = new (std::nothrow) CMemBTree();
    if (pcl && !pcl->bInit(nKeySize, nValueSize, pfnKey, pfnValue, nOrder)) {
        delete pcl;
        return nullptr;
    }
    return pcl;
}

size_t CMemBTree::nGetIndexNodeSize() const {
    return size_t(m_nOrder + 1) * 8 + 12 + m_nKeySize * size_t(m_nOrder);
}

size_t CMemBTree::nGetLeafSize() const {
    if (!m_nValueSize) return m_nKeySize * size_t(m_nOrder) + 32;
    return size_t(m_nOrder) * (m_nKeySize + m_nSlotSize) + size_t((m_nOrder - 1) / 32) * 4 + 36;
}

bool CMemBTree::bInit(size_t nKeySize, size_t nValueSize, PFNCompare pfnKey, PFNCompare pfnValue,
                      int nOrder) {
    if (m_pclIndexPool || !nKeySize || !pfnKey || (nValueSize && !pfnValue) || nOrder < 0) return false;
    // Fewer than two keys per node could not split.
    m_nOrder = nOrder == 0 ? 32 : std::max(nOrder, 2);
    m_nHalfOrder = m_nOrder / 2;
    m_pfnKeyCompare = pfnKey;
    m_pfnValueCompare = pfnValue;
    m_nKeySize = nKeySize;
    m_nValueSize = nValueSize;
    m_nSlotSize = nValueSize ? std::max<size_t>(nValueSize, 8) : 0;
    if (nValueSize) {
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

bool CMemBTree::_bIsBucket(unsigned char* pLeaf, int i) const {
    if (!m_nValueSize) return false;
    unsigned char* pBits = pLeaf + 32 + (m_nKeySize + m_nSlotSize) * size_t(m_nOrder);
    return (nRd32(pBits + 4 * size_t(i / 32)) >> (i % 32)) & 1u;
}

void CMemBTree::_SetBucketBit(unsigned char* pLeaf, int i, bool b) const {
    unsigned char* pWord = pLeaf + 32 + (m_nKeySize + m_nSlotSize) * size_t(m_nOrder) + 4 * size_t(i / 32);
    uint32_t n = nRd32(pWord);
    n = b ? (n | (1u << (i % 32))) : (n & ~(1u << (i % 32)));
    Wr32(pWord, n);
}

CMemBucket* CMemBTree::_pclBucket(unsigned char* pLeaf, int i) const {
    return reinterpret_cast<CMemBucket*>(pRdPtr(_pLeafSlot(pLeaf, i)));
}

int CMemBTree::_nDup(unsigned char* pLeaf, int i) const {
    return _bIsBucket(pLeaf, i) ? _pclBucket(pLeaf, i)->nGetNumKey() : 1;
}

void* CMemBTree::_pValueAt(unsigned char* pLeaf, int i, int nPos) {
    if (!m_nValueSize) return nullptr;
    if (_bIsBucket(pLeaf, i)) return _pclBucket(pLeaf, i)->pGetValue(this, nPos);
    return _pLeafSlot(pLeaf, i);
}

unsigned char* CMemBTree::_pChild(unsigned char* pNode, int i) const {
    return pRdPtr(pNode + 12 + m_nKeySize * size_t(m_nOrder) + 8 * size_t(i));
}

void CMemBTree::_SetChild(unsigned char* pNode, int i, unsigned char* pChild) const {
    WrPtr(pNode + 12 + m_nKeySize * size_t(m_nOrder) + 8 * size_t(i), pChild);
}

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

void CMemBTree::_RecountLeaf(unsigned char* pLeaf) {
    int n = 0;
    for (int i = 0; i < nLeafCount(pLeaf); ++i) n += _nDup(pLeaf, i);
    SetLeafRecords(pLeaf, n);
}

void CMemBTree::_RecountIndex(unsigned char* pNode) {
    int n = 0;
    for (int i = 0; i <= nIdxCount(pNode); ++i) n += nNodeRecords(_pChild(pNode, i));
    SetIdxRecords(pNode, n);
}

void CMemBTree::_RecountPath(STPathStep* pPath, int nDepth) {
    for (int d = nDepth - 1; d >= 0; --d) _RecountIndex(pPath[d].pNode);
}

CMemBucket* CMemBTree::_pclNewBucket(int nClass) {
    void* p = m_ppclBucketPools[nClass]->pAllocate();
    if (!p) return nullptr;
    auto* pcl = new (p) CMemBucket();
    pcl->m_nClass = int16_t(nClass);
    if (nClass == CMemBucket::TREE_CLASS) {
        pcl->m_nCount = -1;
        CMemBTree* pclSub = new (pcl->_pclTree()) CMemBTree();
        if (!pclSub->bInit(m_nValueSize, 0, m_pfnValueCompare, memcmp, m_nOrder)) {
            _FreeBucket(pcl);
            return nullptr;
        }
    }
    return pcl;
}

void CMemBTree::_FreeBucket(CMemBucket* pclBucket) {
    const int nClass = pclBucket->m_nClass;
    pclBucket->~CMemBucket();
    m_ppclBucketPools[nClass]->Free(pclBucket);
}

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

// Inserts an absent key at nAt of a leaf, splitting up the path as needed. Every node a split may
// need is taken from the pools first, so a refused allocation leaves the tree untouched.
bool CMemBTree::_bInsertNewKey(unsigned char* pLeaf, STPathStep* pPath, int nDepth, int nAt, void const* pKey,
                               void const* pValue) {
    const int N = m_nOrder;
    const size_t K = m_nKeySize, S = m_nSlotSize;
    int nSplits = 0;
    if (nLeafCount(pLeaf) >= N) {
        nSplits = 1;
        for (int d = nDepth - 1; d >= 0 && nIdxCount(pPath[d].pNode) >= N; --d) ++nSplits;
    }
    std::vector<unsigned char*> vIndex;
    unsigned char* pNewLeaf = nullptr;
    if (nSplits) {
        pNewLeaf = static_cast<unsigned char*>(m_pclLeafPool->pAllocate());
        bool bOk = pNewLeaf != nullptr;
        // The index splits, plus a new root when the root itself splits.
        int nIndex = nSplits - 1 + (nSplits - 1 == nDepth ? 1 : 0);
        for (int i = 0; i < nIndex && bOk; ++i) {
            auto* p = static_cast<unsigned char*>(m_pclIndexPool->pAllocate());
            bOk = p != nullptr;
            if (p) vIndex.push_back(p);
        }
        if (!bOk) {
            if (pNewLeaf) m_pclLeafPool->Free(pNewLeaf);
            for (auto* p : vIndex) m_pclIndexPool->Free(p);
            return false;
        }
    }
    const int n = nLeafCount(pLeaf);
    std::vector<unsigned char> vKeys(K * size_t(n + 1)), vSlots(S * size_t(n + 1));
    std::vector<char> vBits(size_t(n + 1));
    for (int i = 0, j = 0; i <= n; ++i) {
        if (i == nAt) {
            memcpy(&vKeys[K * size_t(i)], pKey, K);
            if (S) {
                memset(&vSlots[S * size_t(i)], 0, S);
                memcpy(&vSlots[S * size_t(i)], pValue, m_nValueSize);
            }
            vBits[size_t(i)] = 0;
            continue;
        }
        memcpy(&vKeys[K * size_t(i)], _pLeafKey(pLeaf, j), K);
        if (S) memcpy(&vSlots[S * size_t(i)], _pLeafSlot(pLeaf, j), S);
        vBits[size_t(i)] = _bIsBucket(pLeaf, j);
        ++j;
    }
    auto Fill = [&](unsigned char* pL, int nFrom, int nTo) {
        SetLeafCount(pL, nTo - nFrom);
        for (int i = nFrom; i < nTo; ++i) {
            memcpy(_pLeafKey(pL, i - nFrom), &vKeys[K * size_t(i)], K);
            if (S) {
                memcpy(_pLeafSlot(pL, i - nFrom), &vSlots[S * size_t(i)], S);
                _SetBucketBit(pL, i - nFrom, vBits[size_t(i)] != 0);
            }
        }
        _RecountLeaf(pL);
    };
    ++m_nKeyCount;
    if (!pNewLeaf) {
        Fill(pLeaf, 0, n + 1);
        _RecountPath(pPath, nDepth);
        return true;
    }
    memset(pNewLeaf, 0, nGetLeafSize());
    Wr32(pNewLeaf, KIND_LEAF);
    const int nKeep = (n + 2) / 2;
    Fill(pLeaf, 0, nKeep);
    Fill(pNewLeaf, nKeep, n + 1);
    unsigned char* pAfter = pNext(pLeaf);
    SetNext(pNewLeaf, pAfter);
    SetPrev(pNewLeaf, pLeaf);
    SetNext(pLeaf, pNewLeaf);
    if (pAfter) SetPrev(pAfter, pNewLeaf);

    // Carry (separator, new right node) up the path.
    std::vector<unsigned char> vSep(_pLeafKey(pNewLeaf, 0), _pLeafKey(pNewLeaf, 0) + K);
    unsigned char* pRight = pNewLeaf;
    size_t nNextIndex = 0;
    int d = nDepth - 1;
    for (; d >= 0 && pRight; --d) {
        unsigned char* pNode = pPath[d].pNode;
        const int c = pPath[d].nChild;
        const int k = nIdxCount(pNode);
        std::vector<unsigned char> vK(K * size_t(k + 1));
        std::vector<unsigned char*> vC(size_t(k + 2));
        for (int i = 0, j = 0; i <= k; ++i)
            if (i == c)
                memcpy(&vK[K * size_t(i)], vSep.data(), K);
            else
                memcpy(&vK[K * size_t(i)], _pIndexKey(pNode, j++), K);
        for (int i = 0, j = 0; i <= k + 1; ++i) vC[size_t(i)] = i == c + 1 ? pRight : _pChild(pNode, j++);
        auto FillIdx = [&](unsigned char* p, int nKeyFrom, int nKeyTo) {
            SetIdxCount(p, nKeyTo - nKeyFrom);
            for (int i = nKeyFrom; i < nKeyTo; ++i)
                memcpy(_pIndexKey(p, i - nKeyFrom), &vK[K * size_t(i)], K);
            for (int i = nKeyFrom; i <= nKeyTo; ++i) _SetChild(p, i - nKeyFrom, vC[size_t(i)]);
            _RecountIndex(p);
        };
        if (k < N) {
            FillIdx(pNode, 0, k + 1);
            pRight = nullptr;
            break;
        }
        const int dMid = (k + 1) / 2;
        unsigned char* pNew = vIndex[nNextIndex++];
        memset(pNew, 0, nGetIndexNodeSize());
        Wr32(pNew, KIND_INDEX);
        FillIdx(pNode, 0, dMid);
        // The right half starts after the separator that moves up.
        SetIdxCount(pNew, k - dMid);
        for (int i = dMid + 1; i <= k; ++i) memcpy(_pIndexKey(pNew, i - dMid - 1), &vK[K * size_t(i)], K);
        for (int i = dMid + 1; i <= k + 1; ++i) _SetChild(pNew, i - dMid - 1, vC[size_t(i)]);
        _RecountIndex(pNew);
        vSep.assign(vK.begin() + ptrdiff_t(K * size_t(dMid)), vK.begin() + ptrdiff_t(K * size_t(dMid + 1)));
        pRight = pNew;
    }
    if (pRight) {
        // The root split: a new root above both halves.
        unsigned char* pOld = m_pRoot;
        unsigned char* pRoot = vIndex[nNextIndex++];
        memset(pRoot, 0, nGetIndexNodeSize());
        Wr32(pRoot, KIND_ROOT);
        Wr32(pOld, KIND_INDEX);
        SetIdxCount(pRoot, 1);
        memcpy(_pIndexKey(pRoot, 0), vSep.data(), K);
        _SetChild(pRoot, 0, pOld);
        _SetChild(pRoot, 1, pRight);
        _RecountIndex(pRoot);
        m_pRoot = pRoot;
    }
    _RecountPath(pPath, d + 1);
    return true;
}

void CMemBTree::_Save(STSaved& st) {
    CIterator& it = m_clIterator;
    if (_bOnRecord(it)) {
        st.nState = 1;
        st.vKey.assign(_pLeafKey(it.m_pLeaf, it.m_nKey), _pLeafKey(it.m_pLeaf, it.m_nKey) + m_nKeySize);
        if (m_nValueSize) {
            auto* p = static_cast<unsigned char*>(_pValueAt(it.m_pLeaf, it.m_nKey, it.m_nPos));
            st.vValue.assign(p, p + m_nValueSize);
        }
    } else
        st.nState = _bAtEnd(it) ? 2 : 0;
}

void CMemBTree::_Restore(STSaved const& st) {
    if (!m_pRoot || st.nState == 0) {
        m_clIterator.m_pLeaf = nullptr;
        m_clIterator.m_nKey = m_clIterator.m_nPos = 0;
    } else if (st.nState == 2)
        GotoEnd();
    else
        _LowerBound(st.vKey.data(), m_nValueSize ? st.vValue.data() : nullptr, m_clIterator);
}

bool CMemBTree::bInsert(void const* pKey, void const* pValue) {
    if (!m_pclIndexPool || !pKey || (m_nValueSize && !pValue)) return false;
    if (!m_pRoot) {
        auto* pRoot = static_cast<unsigned char*>(m_pclIndexPool->pAllocate());
        auto* pLeaf = static_cast<unsigned char*>(m_pclLeafPool->pAllocate());
        if (!pRoot || !pLeaf) {
            m_pclIndexPool->Free(pRoot);
            m_pclLeafPool->Free(pLeaf);
            return false;
        }
        memset(pRoot, 0, nGetIndexNodeSize());
        memset(pLeaf, 0, nGetLeafSize());
        Wr32(pRoot, KIND_ROOT);
        Wr32(pLeaf, KIND_LEAF);
        SetLeafCount(pLeaf, 1);
        memcpy(_pLeafKey(pLeaf, 0), pKey, m_nKeySize);
        if (m_nValueSize) memcpy(_pLeafSlot(pLeaf, 0), pValue, m_nValueSize);
        SetLeafRecords(pLeaf, 1);
        _SetChild(pRoot, 0, pLeaf);
        SetIdxRecords(pRoot, 1);
        m_pRoot = pRoot;
        m_nKeyCount = 1;
        m_clIterator.m_pLeaf = pLeaf;
        m_clIterator.m_nKey = m_clIterator.m_nPos = 0;
        return true;
    }
    STPathStep aPath[MAX_DEPTH];
    int nDepth;
    unsigned char* pLeaf = _pDescend(pKey, aPath, &nDepth);
    bool bFound;
    const int nAt = _nSearch(pLeaf + 32, nLeafCount(pLeaf), pKey, &bFound);
    if (bFound && !m_nValueSize) return false;
    STSaved st;
    _Save(st);
    if (bFound) {
        if (_bIsBucket(pLeaf, nAt)) {
            CMemBucket* pcl = _pclBucket(pLeaf, nAt)->pclInsert(this, pValue);
            if (!pcl) return false;
            WrPtr(_pLeafSlot(pLeaf, nAt), reinterpret_cast<unsigned char*>(pcl));
        } else {
            void* pOld = _pLeafSlot(pLeaf, nAt);
            if (m_pfnValueCompare(pOld, pValue, m_nValueSize) == 0) return false;
            CMemBucket* pcl = _pclNewBucket(0);
            if (!pcl) return false;
            pcl->pclInsert(this, pOld);
            pcl->pclInsert(this, pValue);
            WrPtr(_pLeafSlot(pLeaf, nAt), reinterpret_cast<unsigned char*>(pcl));
            _SetBucketBit(pLeaf, nAt, true);
        }
        _RecountLeaf(pLeaf);
        _RecountPath(aPath, nDepth);
    } else if (!_bInsertNewKey(pLeaf, aPath, nDepth, nAt, pKey, pValue))
        return false;
    _Restore(st);
    return true;
}

// Takes key nAt out of its leaf (its bucket already freed); an emptied leaf leaves the tree, and so
// does every index node left without a child.
void CMemBTree::_RemoveKeyAt(unsigned char* pLeaf, STPathStep* pPath, int nDepth, int nAt) {
    const int n = nLeafCount(pLeaf);
    for (int i = nAt; i < n - 1; ++i) {
        memcpy(_pLeafKey(pLeaf, i), _pLeafKey(pLeaf, i + 1), m_nKeySize);
        if (m_nValueSize) {
            memcpy(_pLeafSlot(pLeaf, i), _pLeafSlot(pLeaf, i + 1), m_nSlotSize);
            _SetBucketBit(pLeaf, i, _bIsBucket(pLeaf, i + 1));
        }
    }
    if (m_nValueSize) _SetBucketBit(pLeaf, n - 1, false);
    SetLeafCount(pLeaf, n - 1);
    --m_nKeyCount;
    _RecountLeaf(pLeaf);
    int d = nDepth;
    if (n - 1 == 0) {
        if (pPrev(pLeaf)) SetNext(pPrev(pLeaf), pNext(pLeaf));
        if (pNext(pLeaf)) SetPrev(pNext(pLeaf), pPrev(pLeaf));
        m_pclLeafPool->Free(pLeaf);
        // Remove the emptied child from its parent, climbing while a parent empties too.
        for (d = nDepth - 1; d >= 0; --d) {
            unsigned char* pNode = pPath[d].pNode;
            const int c = pPath[d].nChild;
            const int k = nIdxCount(pNode);
            if (k == 0) {
                m_pclIndexPool->Free(pNode);
                if (d == 0) m_pRoot = nullptr;
                continue;
            }
            // Child c goes with the separator on its left (or, for the first child, on its right).
            const int nKeyGone = c > 0 ? c - 1 : 0;
            for (int i = nKeyGone; i < k - 1; ++i)
                memcpy(_pIndexKey(pNode, i), _pIndexKey(pNode, i + 1), m_nKeySize);
            for (int i = c; i < k; ++i) _SetChild(pNode, i, _pChild(pNode, i + 1));
            SetIdxCount(pNode, k - 1);
            break;
        }
        if (d < 0)
            d = 0;
        else
            ++d;
    }
    _RecountPath(pPath, std::min(d, nDepth));
    // A root with a single index child hands over to it.
    while (m_pRoot && nIdxCount(m_pRoot) == 0 && !bIsLeaf(_pChild(m_pRoot, 0))) {
        unsigned char* pChild = _pChild(m_pRoot, 0);
        m_pclIndexPool->Free(m_pRoot);
        Wr32(pChild, KIND_ROOT);
        m_pRoot = pChild;
    }
    if (m_pRoot && nIdxRecords(m_pRoot) == 0) {
        _FreeSubtree(m_pRoot);
        m_pRoot = nullptr;
    }
}

bool CMemBTree::bDelete(void const* pKey, void const* pValue) {
    if (!m_pRoot || !pKey) return false;
    STPathStep aPath[MAX_DEPTH];
    int nDepth;
    unsigned char* pLeaf = _pDescend(pKey, aPath, &nDepth);
    bool bFound;
    const int nAt = _nSearch(pLeaf + 32, nLeafCount(pLeaf), pKey, &bFound);
    if (!bFound) return false;
    STSaved st;
    _Save(st);
    if (m_nValueSize && _bIsBucket(pLeaf, nAt) && pValue) {
        CMemBucket* pcl = _pclBucket(pLeaf, nAt)->pclDelete(this, pValue);
        if (!pcl) return false;
        if (pcl->nGetNumKey() == 1) {
            // A single value goes back into the slot.
            std::vector<unsigned char> v(
                static_cast<unsigned char const*>(pcl->pGetOnlyKey()),
                static_cast<unsigned char const*>(pcl->pGetOnlyKey()) + m_nValueSize);
            _FreeBucket(pcl);
            memset(_pLeafSlot(pLeaf, nAt), 0, m_nSlotSize);
            memcpy(_pLeafSlot(pLeaf, nAt), v.data(), m_nValueSize);
            _SetBucketBit(pLeaf, nAt, false);
        } else
            WrPtr(_pLeafSlot(pLeaf, nAt), reinterpret_cast<unsigned char*>(pcl));
        _RecountLeaf(pLeaf);
        _RecountPath(aPath, nDepth);
    } else {
        if (m_nValueSize && pValue && m_pfnValueCompare(_pLeafSlot(pLeaf, nAt), pValue, m_nValueSize) != 0)
            return false;
        if (m_nValueSize && _bIsBucket(pLeaf, nAt)) _FreeBucket(_pclBucket(pLeaf, nAt));
        _RemoveKeyAt(pLeaf, aPath, nDepth, nAt);
    }
    _Restore(st);
    return true;
}

bool CMemBTree::bDeleteCurrentRecord() {
    if (!_bOnRecord(m_clIterator)) return false;
    CIterator& it = m_clIterator;
    std::vector<unsigned char> vKey(_pLeafKey(it.m_pLeaf, it.m_nKey),
                                    _pLeafKey(it.m_pLeaf, it.m_nKey) + m_nKeySize);
    std::vector<unsigned char> vValue;
    if (m_nValueSize) {
        auto* p = static_cast<unsigned char*>(_pValueAt(it.m_pLeaf, it.m_nKey, it.m_nPos));
        vValue.assign(p, p + m_nValueSize);
    }
    return bDelete(vKey.data(), m_nValueSize ? vValue.data() : nullptr);
}

// ---------------------------------------------------------------------------------------------
// Positioning

bool CMemBTree::_bOnRecord(CIterator const& it) const {
    return it.m_pLeaf && it.m_nKey < nLeafCount(it.m_pLeaf);
}

bool CMemBTree::_bAtEnd(CIterator const& it) const {
    return it.m_pLeaf && it.m_nKey >= nLeafCount(it.m_pLeaf) && !pNext(it.m_pLeaf);
}

void CMemBTree::_Normalise(CIterator& it) const {
    while (it.m_pLeaf && it.m_nKey >= nLeafCount(it.m_pLeaf) && pNext(it.m_pLeaf)) {
        it.m_pLeaf = pNext(it.m_pLeaf);
        it.m_nKey = 0;
        it.m_nPos = 0;
    }
}

void CMemBTree::_LowerBound(void const* pKey, void const* pValue, CIterator& it) {
    unsigned char* pLeaf = _pDescend(pKey, nullptr, nullptr);
    bool bFound;
    int nAt = _nSearch(pLeaf + 32, nLeafCount(pLeaf), pKey, &bFound);
    it.m_pLeaf = pLeaf;
    it.m_nKey = nAt;
    it.m_nPos = 0;
    if (bFound && pValue) {
        if (_bIsBucket(pLeaf, nAt)) {
            bool bEq;
            CMemBucket* pcl = _pclBucket(pLeaf, nAt);
            int nPos = pcl->nLowerBound(this, pValue, &bEq);
            if (nPos >= pcl->nGetNumKey())
                ++it.m_nKey;
            else
                it.m_nPos = nPos;
        } else if (m_pfnValueCompare(_pLeafSlot(pLeaf, nAt), pValue, m_nValueSize) < 0)
            ++it.m_nKey;
    }
    _Normalise(it);
}

void CMemBTree::GotoFirstRecord() {
    CIterator& it = m_clIterator;
    it.m_pLeaf = nullptr;
    it.m_nKey = it.m_nPos = 0;
    unsigned char* p = m_pRoot;
    while (p && !bIsLeaf(p)) p = _pChild(p, 0);
    it.m_pLeaf = p;
}

void CMemBTree::GotoEnd() {
    CIterator& it = m_clIterator;
    unsigned char* p = m_pRoot;
    while (p && !bIsLeaf(p)) p = _pChild(p, nIdxCount(p));
    it.m_pLeaf = p;
    it.m_nKey = p ? nLeafCount(p) : 0;
    it.m_nPos = 0;
}

void CMemBTree::_PlaceAtRank(CIterator& it, int nRank) const {
    unsigned char* p = m_pRoot;
    if (!p || nRank >= nIdxRecords(p) || nRank < 0) {
        const_cast<CMemBTree*>(this)->GotoEnd();
        it = m_clIterator;
        return;
    }
    while (!bIsLeaf(p)) {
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
    it.m_nPos = nRank;
}

void CMemBTree::MoveTo(int nRecord) {
    _PlaceAtRank(m_clIterator, nRecord);
}

int CMemBTree::_nRank(CIterator const& it) const {
    if (!it.m_pLeaf || !m_pRoot) return 0;
    if (it.m_nKey >= nLeafCount(it.m_pLeaf) && !pNext(it.m_pLeaf)) return nIdxRecords(m_pRoot);
    CIterator itN = it;
    _Normalise(itN);
    unsigned char* pLeaf = itN.m_pLeaf;
    int nRank = 0;
    // Walk down with the leaf's first key, counting the subtrees on the left.
    void const* pKey = _pLeafKey(pLeaf, 0);
    unsigned char* p = m_pRoot;
    while (!bIsLeaf(p)) {
        bool bFound;
        int nAt = _nSearch(p + 12, nIdxCount(p), pKey, &bFound);
        if (bFound) ++nAt;
        for (int i = 0; i < nAt; ++i) nRank += nNodeRecords(_pChild(p, i));
        p = _pChild(p, nAt);
    }
    for (int i = 0; i < itN.m_nKey; ++i) nRank += _nDup(pLeaf, i);
    return nRank + itN.m_nPos;
}

bool CMemBTree::_bStepForward(CIterator& it, bool bByKey) const {
    _Normalise(it);
    if (!_bOnRecord(it)) return false;
    if (!bByKey && it.m_nPos + 1 < _nDup(it.m_pLeaf, it.m_nKey)) {
        ++it.m_nPos;
        return true;
    }
    ++it.m_nKey;
    it.m_nPos = 0;
    _Normalise(it);
    return true;
}

bool CMemBTree::_bStepBackward(CIterator& it, bool bByKey) const {
    if (!it.m_pLeaf) return false;
    if (!bByKey && it.m_nPos > 0 && _bOnRecord(it)) {
        --it.m_nPos;
        return true;
    }
    unsigned char* pLeaf = it.m_pLeaf;
    int nKey = it.m_nKey - 1;
    while (nKey < 0) {
        pLeaf = pPrev(pLeaf);
        if (!pLeaf) return false;
        nKey = nLeafCount(pLeaf) - 1;
    }
    it.m_pLeaf = pLeaf;
    it.m_nKey = nKey;
    it.m_nPos = bByKey ? 0 : _nDup(pLeaf, nKey) - 1;
    return true;
}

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
    } else if (!bByKey) {
        const int64_t nTotal = nIdxRecords(m_pRoot), nRank = _nRank(it);
        int64_t nTarget = nRank + int64_t(n);
        if (n > 0) {
            const int64_t nMax = bEndOk ? nTotal : nTotal - 1;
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
    it.m_nPos = 0;
    if (!bFound && bLast) {
        // The previous key, which may close the previous leaf.
        if (!_bStepBackward(it, true)) return nullptr;
    }
    if (bLast && _bOnRecord(it)) it.m_nPos = _nDup(it.m_pLeaf, it.m_nKey) - 1;
    _Normalise(it);
    if (!_bOnRecord(it)) return nullptr;
    m_clIterator = it;
    return _pValueAt(it.m_pLeaf, it.m_nKey, it.m_nPos);
}

bool CMemBTree::bFindRecord(void const* pKey, void const* pValue) {
    if (!m_pRoot || !pKey) return false;
    CIterator it;
    it.m_pclTree = this;
    _LowerBound(pKey, m_nValueSize ? pValue : nullptr, it);
    if (!_bOnRecord(it) || m_pfnKeyCompare(_pLeafKey(it.m_pLeaf, it.m_nKey), pKey, m_nKeySize) != 0)
        return false;
    if (m_nValueSize && (!pValue || m_pfnValueCompare(_pValueAt(it.m_pLeaf, it.m_nKey, it.m_nPos), pValue,
                                                      m_nValueSize) != 0))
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
    return _bOnRecord(it) ? _pValueAt(it.m_pLeaf, it.m_nKey, it.m_nPos) : nullptr;
}

int CMemBTree::nNumDuplicates() {
    CIterator& it = m_clIterator;
    _Normalise(it);
    return _bOnRecord(it) ? _nDup(it.m_pLeaf, it.m_nKey) : 0;
}

CMemBucket* CMemBTree::pclGetCurrentBucket() {
    CIterator& it = m_clIterator;
    _Normalise(it);
    return _bOnRecord(it) && _bIsBucket(it.m_pLeaf, it.m_nKey) ? _pclBucket(it.m_pLeaf, it.m_nKey) : nullptr;
}

int CMemBTree::nGetNumRecord() const {
    return m_pRoot ? nIdxRecords(m_pRoot) : 0;
}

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

bool CMemBTree::bLoadBulk(void const* pKeys, void const* pValues, int n) {
    if (m_pRoot || n < 0 || (n && !pKeys) || (n && m_nValueSize && !pValues)) return false;
    auto* pK = static_cast<unsigned char const*>(pKeys);
    auto* pV = static_cast<unsigned char const*>(pValues);
    for (int i = 0; i < n; ++i)
        bInsert(pK + m_nKeySize * size_t(i), m_nValueSize ? pV + m_nValueSize * size_t(i) : nullptr);
    GotoEnd();
    return true;
}
