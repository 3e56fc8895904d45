// In-memory B+tree over fixed-size binary keys, optionally carrying a fixed-size value per record.
// A multimap: one key may hold several distinct values, ordered by the value compare function; the
// pair (key, value) is unique. Nodes and duplicate buckets come from fixed-size pools, so inserting
// and deleting allocate only when a pool page fills.
//
// Every separator of an index node is exactly the first key of the subtree on its right. A full node
// passes a key to a brother with room before it splits; a node left under half full after a delete
// merges with a brother or takes a key from it. The tree stays balanced, and every node but the root
// keeps at least half of its keys (an index node built by a bulk load may hold one fewer).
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
        // The leaf of the embedded tree when the current key's bucket is a tree, else null.
        unsigned char* m_pBucketLeaf = nullptr;
        // Index of the value in a vector bucket, or its key index in the embedded tree's leaf; 0 for a
        // key with one value.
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
    // Loads n records into an empty tree: sorted, then built balanced from the bottom. A (key, value)
    // pair given twice (a key, in a tree without values) is not a record of its own: nothing is
    // loaded, the answer is false and *pnDuplicates (when asked) counts the surplus pairs.
    bool bLoadBulk(void const* pKeys, void const* pValues, int n, int* pnDuplicates = nullptr);

    // Layout observers.
    int nGetOrder() const { return m_nOrder; }
    int nGetHalfOrder() const { return m_nHalfOrder; }
    size_t nGetIndexNodeSize() const;
    size_t nGetLeafSize() const;
    // The root index node, laid out as documented for the pools' objects; null for an empty tree.
    void const* pGetRoot() const { return m_pRoot; }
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
    // What a change of the tree knows of its iterator: nowhere, on a record (followed as keys move),
    // or after the last record.
    enum eITSTATE : int { IT_NOWHERE, IT_RECORD, IT_END };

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
    // Index layout.
    unsigned char* _pIndexKey(unsigned char* pNode, int i) const {
        return pNode + 12 + m_nKeySize * size_t(i);
    }
    unsigned char* _pChild(unsigned char* pNode, int i) const;
    void _SetChild(unsigned char* pNode, int i, unsigned char* pChild) const;

    unsigned char* _pDescend(void const* pKey, STPathStep* pPath, int* pnDepth) const;
    int _nSearch(unsigned char const* pKeys, int nCount, void const* pKey, bool* pbFound) const;
    int _nCompareRecords(unsigned char const* pA, unsigned char const* pB) const;
    void _AddToPath(STPathStep* pPath, int nDepth, int nDelta);
    void _RecountLeaf(unsigned char* pLeaf);
    void _RecountIndex(unsigned char* pNode);
    unsigned char* _pFirstLeafKey(unsigned char* pNode) const;
    int _nNodeCount(unsigned char* pNode) const;
    unsigned char* _pAllocNode(uint32_t nNodeKind);

    // Key moves inside and between leaves; the iterator follows the key it stands on.
    void _CopyKey(unsigned char* pDst, int nDst, unsigned char* pSrc, int nSrc);
    void _LeafOpenGap(unsigned char* pLeaf, int nAt);
    void _LeafCloseGap(unsigned char* pLeaf, int nAt);
    void _LeafPut(unsigned char* pLeaf, int nAt, void const* pKey, void const* pValue);
    void _Unlink(unsigned char* pLeaf);
    // Index node edits: a key with the child on its right, in and out.
    void _IdxInsert(unsigned char* pNode, int nKey, void const* pSep, unsigned char* pRight);
    void _IdxRemove(unsigned char* pNode, int nKey, int nChild);
    bool _bBrotherHasRoom(STPathStep* pPath, int nLevel) const;

    bool _bInsertNewKey(unsigned char* pLeaf, STPathStep* pPath, int nDepth, int nAt, void const* pKey,
                        void const* pValue);
    void _CarryUp(STPathStep* pPath, int nDepth, unsigned char* pSep, unsigned char* pRight,
                  unsigned char** ppNew);
    void _RemoveKeyAt(unsigned char* pLeaf, STPathStep* pPath, int nDepth, int nAt, int nRemoved);
    void _RebalanceIndex(STPathStep* pPath, int nLevel, bool* pbAlive);
    void _FreeSubtree(unsigned char* pNode);
    void _FreeBucket(CMemBucket* pclBucket);
    CMemBucket* _pclNewBucket(int nClass);
    CMemBucket* _pclNewBucketFromValues(unsigned char const* pValues, size_t nStride, int n);
    bool _bBuildFromVector(unsigned char const* pRecords, int n);
    bool _bScratch();

    // Iterator helpers.
    bool _bOnRecord(CIterator const& it) const;
    void _EnterKey(CIterator& it, bool bLast) const;
    bool _bStepForward(CIterator& it, bool bByKey) const;
    bool _bStepBackward(CIterator& it, bool bByKey) const;
    void _Normalise(CIterator& it) const;
    int _nRank(CIterator const& it) const;
    void _PlaceAtRank(CIterator& it, int nRank) const;
    void _LowerBound(void const* pKey, void const* pValue, CIterator& it);
    void* _pValueAt(CIterator const& it);
    void _BeginChange();
    void _EndChange();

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
    // During a change: where the iterator stands, and whether the key it stands on replaced a removed
    // one (its value position then starts afresh).
    eITSTATE m_eItState = IT_NOWHERE;
    bool m_bItEnter = false;
    // Room for an index node's keys and children plus one, taken on the first index split.
    unsigned char* m_pScratch = nullptr;
};

// Sorted set of the values of one key of a tree with values, kept in the leaf slot once the key has
// two values or more. Six vector classes of growing capacity, then an embedded tree of the values.
//
// A position inside a bucket is held by the tree's iterator: the index of the value in a vector, or
// the leaf and key index of the embedded tree. The follow flag of an insert or a delete says the tree's
// iterator stands on this key: the change then keeps it on the same value.
class CMemBucket {
public:
    using CIterator = CMemBTree::CIterator;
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
    CMemBucket* pclInsert(CMemBTree* pclTree, void const* pValue, int bFollow);
    CMemBucket* pclDelete(CMemBTree* pclTree, void const* pValue, int bFollow);
    // Whether the value is present; the position is set on it, or on the first greater value (after
    // the last one when there is none).
    int bSearch(CIterator* pit, void const* pValue);

    // Moves inside the bucket; the iterator's tree gives the value size. A move by n stops at the
    // bucket's ends and answers how many values it passed.
    void GotoFirstRecord(CIterator* pit);
    void GotoLastRecord(CIterator* pit);
    void GotoRecord(CIterator* pit, int n);
    int nMoveForward(CIterator* pit, int n);
    int nMoveBackward(CIterator* pit, int n);
    int bMoveIteratorForward(CIterator* pit);
    int bMoveIteratorBackward(CIterator* pit);
    // After the last value / on the first one.
    int bEnd(CIterator const& it) const;
    int bFirstRecord(CIterator const& it) const;
    void* pGetValue(CIterator const& it);
    // The index of the position among the bucket's values.
    int nGetIndex(CIterator const& it) const;

private:
    friend class CMemBTree;
    unsigned char* _pData() { return reinterpret_cast<unsigned char*>(this) + 4; }
    CMemBTree* _pclTree() { return reinterpret_cast<CMemBTree*>(reinterpret_cast<unsigned char*>(this) + 8); }
    const CMemBTree* _pclTree() const {
        return reinterpret_cast<const CMemBTree*>(reinterpret_cast<const unsigned char*>(this) + 8);
    }
    // The embedded tree's iterator standing where the position is.
    CIterator _clSub(CIterator const& it) const;
    void _SetFromSub(CIterator* pit, CIterator const& itSub) const;
    int _nVectorSearch(CMemBTree const* pclTree, void const* pValue, bool* pbFound);

    int16_t m_nCount = 0;
    int16_t m_nClass = 0;
};
