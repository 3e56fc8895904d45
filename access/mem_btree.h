// In-memory B+tree over fixed-size binary keys, optionally carrying a fixed-size value per record.
// A multimap: one key may hold several distinct values, ordered by the value compare function; the
// pair (key, value) is unique. Nodes and duplicate buckets come from fixed-size pools, so inserting
// and deleting allocate only when a pool page fills.
//
// The tree carries one iterator (its current position) that searches and moves update; a change of
// the tree keeps it on the record it stood on, or on the next one when that record went away.
#pragma once

#include <cstddef>
#include <cstdint>

class CTObjAlloc;
class CMemBucket;

class CMemBTree {
public:
    using PFNCompare = int (*)(void const*, void const*, size_t);

    class CIterator {
    public:
        CMemBTree* m_pclTree = nullptr;
        // Current leaf, null when the iterator stands nowhere.
        unsigned char* m_pLeaf = nullptr;
        // Key index in the leaf; the leaf's key count stands after its last key.
        int m_nKey = 0;
        // Index of the value inside the current key's bucket (0 for a key with one value).
        int m_nPos = 0;
    };

    CMemBTree();
    CMemBTree(const CMemBTree&) = delete;
    CMemBTree& operator=(const CMemBTree&) = delete;
    ~CMemBTree();

    static CMemBTree* pclCreate(size_t nKeySize, size_t nValueSize, PFNCompare pfnKey, PFNCompare pfnValue,
                                int nOrder);
    bool bInit(size_t nKeySize, size_t nValueSize, PFNCompare pfnKey, PFNCompare pfnValue, int nOrder);

    bool bInsert(void const* pKey, void const* pValue);
    bool bDelete(void const* pKey, void const* pValue);
    bool bDeleteCurrentRecord();
    bool bFindRecord(void const* pKey, void const* pValue);
    void* pSearch(void const* pKey, int nMode);

    void GotoFirstRecord();
    void GotoEnd();
    void MoveTo(int nRecord);
    bool bAdvance(int n, int* pnMoved, int nFlags);

    void* pReadKey();
    void* pReadValue();
    int nNumDuplicates();
    int nGetNumRecord() const;
    int nGetNumKey() const { return m_nKeyCount; }
    int nDumpKeys(void* pBuffer);
    bool bLoadBulk(void const* pKeys, void const* pValues, int n);

    // Layout observers.
    int nGetOrder() const { return m_nOrder; }
    int nGetHalfOrder() const { return m_nHalfOrder; }
    size_t nGetIndexNodeSize() const;
    size_t nGetLeafSize() const;
    CTObjAlloc* pclGetIndexPool() const { return m_pclIndexPool; }
    CTObjAlloc* pclGetLeafPool() const { return m_pclLeafPool; }
    CTObjAlloc* pclGetBucketPool(int nClass) const {
        return m_ppclBucketPools ? m_ppclBucketPools[nClass] : nullptr;
    }
    CMemBucket* pclGetCurrentBucket();

private:
    friend class CMemBucket;

    struct STPathStep {
        unsigned char* pNode;
        int nChild;
    };
    static constexpr int MAX_DEPTH = 64;

    // Leaf layout.
    unsigned char* _pLeafKey(unsigned char* pLeaf, int i) const {
        return pLeaf + 32 + m_nKeySize * size_t(i);
    }
    unsigned char* _pLeafSlot(unsigned char* pLeaf, int i) const {
        return pLeaf + 32 + m_nKeySize * size_t(m_nOrder) + m_nSlotSize * size_t(i);
    }
    bool _bIsBucket(unsigned char* pLeaf, int i) const;
    void _SetBucketBit(unsigned char* pLeaf, int i, bool b) const;
    CMemBucket* _pclBucket(unsigned char* pLeaf, int i) const;
    int _nDup(unsigned char* pLeaf, int i) const;
    void* _pValueAt(unsigned char* pLeaf, int i, int nPos);
    // Index layout.
    unsigned char* _pIndexKey(unsigned char* pNode, int i) const {
        return pNode + 12 + m_nKeySize * size_t(i);
    }
    unsigned char* _pChild(unsigned char* pNode, int i) const;
    void _SetChild(unsigned char* pNode, int i, unsigned char* pChild) const;

    unsigned char* _pDescend(void const* pKey, STPathStep* pPath, int* pnDepth) const;
    int _nSearch(unsigned char const* pKeys, int nCount, void const* pKey, bool* pbFound) const;
    void _RecountPath(STPathStep* pPath, int nDepth);
    void _RecountLeaf(unsigned char* pLeaf);
    void _RecountIndex(unsigned char* pNode);
    bool _bInsertNewKey(unsigned char* pLeaf, STPathStep* pPath, int nDepth, int nAt, void const* pKey,
                        void const* pValue);
    void _RemoveKeyAt(unsigned char* pLeaf, STPathStep* pPath, int nDepth, int nAt);
    void _FreeSubtree(unsigned char* pNode);
    void _FreeBucket(CMemBucket* pclBucket);
    CMemBucket* _pclNewBucket(int nClass);

    // Iterator helpers.
    bool _bOnRecord(CIterator const& it) const;
    bool _bAtEnd(CIterator const& it) const;
    bool _bStepForward(CIterator& it, bool bByKey) const;
    bool _bStepBackward(CIterator& it, bool bByKey) const;
    void _Normalise(CIterator& it) const;
    int _nRank(CIterator const& it) const;
    void _PlaceAtRank(CIterator& it, int nRank) const;
    void _LowerBound(void const* pKey, void const* pValue, CIterator& it);
    struct STSaved;
    void _Save(STSaved& st);
    void _Restore(STSaved const& st);

    CTObjAlloc* m_pclIndexPool = nullptr;
    CTObjAlloc* m_pclLeafPool = nullptr;
    int m_nOrder = 0;
    int m_nHalfOrder = 0;
    PFNCompare m_pfnKeyCompare = nullptr;
    PFNCompare m_pfnValueCompare = nullptr;
    size_t m_nKeySize = 0;
    size_t m_nValueSize = 0;
    size_t m_nSlotSize = 0;
    CTObjAlloc** m_ppclBucketPools = nullptr;
    unsigned char* m_pRoot = nullptr;
    int m_nKeyCount = 0;
    CIterator m_clIterator;
};

// Sorted set of the values of one key of a tree with values, kept in the leaf slot once the key has
// two values or more. Six vector classes of growing capacity, then an embedded tree of the values.
class CMemBucket {
public:
    struct STSizeThreshold {
        int32_t nShrink;
        int32_t nCapacity;
    };
    static const STSizeThreshold mg_stTabSizeThreshold[7];
    static constexpr int TREE_CLASS = 6;
    // A tree bucket goes back to a vector at this many values or fewer.
    static constexpr int TREE_SHRINK = 55;

    CMemBucket() = default;
    ~CMemBucket();

    static size_t nGetFullSize(CMemBTree const& clTree, int nClass);
    size_t nRealObjSize(CMemBTree const* pclTree) const { return nGetFullSize(*pclTree, m_nClass); }
    int nGetNumKey() const;
    int nGetClass() const { return m_nClass; }
    bool bIsTree() const { return m_nClass == TREE_CLASS; }
    void const* pGetOnlyKey();
    // The bucket now holding the values (this one or a replacement; a replaced one is freed), or null
    // when the value is already present / absent or memory runs out (nothing changed then).
    CMemBucket* pclInsert(CMemBTree* pclTree, void const* pValue);
    CMemBucket* pclDelete(CMemBTree* pclTree, void const* pValue);
    // Index of the first value >= pValue; *pbFound tells an equal one.
    int nLowerBound(CMemBTree* pclTree, void const* pValue, bool* pbFound);
    void* pGetValue(CMemBTree* pclTree, int nPos);

private:
    friend class CMemBTree;
    unsigned char* _pData() { return reinterpret_cast<unsigned char*>(this) + 4; }
    CMemBTree* _pclTree() { return reinterpret_cast<CMemBTree*>(reinterpret_cast<unsigned char*>(this) + 8); }
    const CMemBTree* _pclTree() const {
        return reinterpret_cast<const CMemBTree*>(reinterpret_cast<const unsigned char*>(this) + 8);
    }

    int16_t m_nCount = 0;
    int16_t m_nClass = 0;
};
