#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "access/mem_btree.h"
#include "toolkit/object_pool.h"

namespace {

// Keys are big-endian 64-bit numbers, so memcmp orders them like the numbers.
struct STKey {
    unsigned char a[8];
};
STKey Key(uint64_t n) {
    STKey k;
    for (int i = 0; i < 8; ++i) k.a[i] = static_cast<unsigned char>(n >> (56 - 8 * i));
    return k;
}
uint64_t nKeyOf(void const* p) {
    uint64_t n = 0;
    for (int i = 0; i < 8; ++i) n = (n << 8) | static_cast<unsigned char const*>(p)[i];
    return n;
}
// Values are native signed 32-bit numbers: the order comes from the compare function, not memcmp.
int nCompareInt(void const* a, void const* b, size_t) {
    int32_t x, y;
    memcpy(&x, a, 4);
    memcpy(&y, b, 4);
    return x < y ? -1 : x > y ? 1 : 0;
}
int32_t nValOf(void const* p) {
    int32_t n;
    memcpy(&n, p, 4);
    return n;
}

struct CTree {
    CMemBTree cl;
    explicit CTree(int nOrder = 0, size_t nValue = 4) {
        EXPECT_TRUE(cl.bInit(8, nValue, memcmp, nCompareInt, nOrder));
    }
    bool bIns(uint64_t k, int32_t v) {
        STKey key = Key(k);
        return cl.bInsert(key.a, &v);
    }
    bool bDel(uint64_t k, int32_t v) {
        STKey key = Key(k);
        return cl.bDelete(key.a, &v);
    }
    int nRank() {
        int nMoved = 0;
        cl.bAdvance(-0x7FFFFFFF, &nMoved, 0);
        return -nMoved;
    }
    // Every record in order, read by single steps from the first.
    std::vector<std::pair<uint64_t, int32_t>> vAll() {
        std::vector<std::pair<uint64_t, int32_t>> v;
        cl.GotoFirstRecord();
        while (cl.pReadKey()) {
            v.push_back({nKeyOf(cl.pReadKey()), nValOf(cl.pReadValue())});
            int nMoved;
            if (!cl.bAdvance(1, &nMoved, 4)) break;
        }
        return v;
    }
};

TEST(MemBTree, LayoutAndPools) {
    CTree t;
    EXPECT_EQ(t.cl.nGetOrder(), 32);
    EXPECT_EQ(t.cl.nGetHalfOrder(), 16);
    EXPECT_EQ(t.cl.nGetIndexNodeSize(), 532u);
    EXPECT_EQ(t.cl.nGetLeafSize(), 548u);
    EXPECT_EQ(t.cl.pclGetIndexPool()->nGetSlotsParChunk(), 7);
    EXPECT_EQ(t.cl.pclGetLeafPool()->nGetSlotsParChunk(), 7);
    EXPECT_EQ(CMemBucket::nGetFullSize(t.cl, 0), 12u);
    EXPECT_EQ(CMemBucket::nGetFullSize(t.cl, 5), 260u);
    CTree tNoValue(0, 0);
    EXPECT_EQ(tNoValue.cl.nGetLeafSize(), 8u * 32 + 32);
    EXPECT_EQ(tNoValue.cl.pclGetBucketPool(0), nullptr);
}

// Random inserts and deletes against a model, for several orders, with few keys so that buckets
// grow through every class and into embedded trees and back.
TEST(MemBTree, MatchesModelUnderRandomChanges) {
    for (int nOrder : {2, 3, 4, 32}) {
        for (int nKeys : {7, 400}) {
            SCOPED_TRACE(testing::Message() << "order " << nOrder << " keys " << nKeys);
            CTree t(nOrder);
            std::set<std::pair<uint64_t, int32_t>> model;
            std::mt19937 rng(nOrder * 1000 + nKeys);
            for (int i = 0; i < 6000; ++i) {
                uint64_t k = rng() % nKeys;
                int32_t v = int32_t(rng() % 150) - 75;
                bool bInsert = (i < 3000) ? rng() % 4 != 0 : rng() % 4 == 0;
                bool bWant = bInsert ? !model.count({k, v}) : model.count({k, v}) != 0;
                bool bGot = bInsert ? t.bIns(k, v) : t.bDel(k, v);
                ASSERT_EQ(bGot, bWant) << i;
                if (bInsert)
                    model.insert({k, v});
                else
                    model.erase({k, v});
                ASSERT_EQ(t.cl.nGetNumRecord(), int(model.size())) << i;
                if (i % 500 == 0 || i == 5999) {
                    std::vector<std::pair<uint64_t, int32_t>> vModel(model.begin(), model.end());
                    ASSERT_EQ(t.vAll(), vModel);
                    for (size_t r = 0; r < vModel.size(); r += 37) {
                        t.cl.MoveTo(int(r));
                        ASSERT_EQ(nKeyOf(t.cl.pReadKey()), vModel[r].first);
                        ASSERT_EQ(nValOf(t.cl.pReadValue()), vModel[r].second);
                        ASSERT_EQ(t.nRank(), int(r));
                    }
                }
            }
            // Deleting every key with all its values empties the tree.
            for (int k = 0; k < nKeys; ++k) {
                STKey key = Key(uint64_t(k));
                bool bHad = model.lower_bound({uint64_t(k), INT32_MIN}) !=
                            model.lower_bound({uint64_t(k) + 1, INT32_MIN});
                EXPECT_EQ(t.cl.bDelete(key.a, nullptr), bHad);
            }
            EXPECT_EQ(t.cl.nGetNumRecord(), 0);
            EXPECT_EQ(t.cl.nGetNumKey(), 0);
            EXPECT_EQ(t.cl.pReadValue(), nullptr);
        }
    }
}

TEST(MemBTree, BucketClassesGrowAndShrink) {
    CTree t;
    for (int32_t v : {5, 3, 9}) EXPECT_TRUE(t.bIns(1, v));
    EXPECT_FALSE(t.bIns(1, 3));
    EXPECT_EQ(t.vAll(), (std::vector<std::pair<uint64_t, int32_t>>{{1, 3}, {1, 5}, {1, 9}}));
    t.cl.GotoFirstRecord();
    EXPECT_EQ(t.cl.nNumDuplicates(), 3);
    EXPECT_EQ(t.cl.pclGetCurrentBucket()->nGetClass(), 1);

    auto nClass = [&] {
        t.cl.GotoFirstRecord();
        return t.cl.pclGetCurrentBucket() ? t.cl.pclGetCurrentBucket()->nGetClass() : -1;
    };
    for (int32_t v = 10; v < 74; ++v) ASSERT_TRUE(t.bIns(1, v));
    EXPECT_EQ(t.cl.nGetNumRecord(), 67);
    EXPECT_EQ(nClass(), CMemBucket::TREE_CLASS);
    int32_t nNext = 73;
    auto Shrink = [&](int nTo) {
        while (t.cl.nGetNumRecord() > nTo) ASSERT_TRUE(t.bDel(1, nNext--));
    };
    Shrink(56);
    EXPECT_EQ(nClass(), CMemBucket::TREE_CLASS);
    Shrink(55);
    EXPECT_EQ(nClass(), 5);
    Shrink(19);
    EXPECT_EQ(nClass(), 5);
    Shrink(18);
    EXPECT_EQ(nClass(), 4);
    EXPECT_FALSE(t.bDel(1, 1000));
    Shrink(2);
    EXPECT_TRUE(t.bDel(1, 3));
    t.cl.GotoFirstRecord();
    EXPECT_EQ(t.cl.nNumDuplicates(), 1);
    EXPECT_EQ(t.cl.pclGetCurrentBucket(), nullptr);
    EXPECT_EQ(nValOf(t.cl.pReadValue()), 5);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(t.cl.pclGetBucketPool(i)->nGetLiveCount(), 0) << i;
}

// The iterator stays on its record while values move around it, across bucket classes.
TEST(MemBTree, IteratorFollowsItsRecord) {
    CTree t;
    for (int32_t v = 10; v < 18; ++v) t.bIns(1, v * 2);
    t.bIns(0, 0);
    t.bIns(2, 0);
    t.cl.MoveTo(3);  // key 1, third value (24)
    ASSERT_EQ(nValOf(t.cl.pReadValue()), 24);
    EXPECT_TRUE(t.bIns(1, 1));  // the class-2 bucket was full
    EXPECT_EQ(nValOf(t.cl.pReadValue()), 24);
    EXPECT_EQ(t.nRank(), 4);
    for (int32_t v = 100; v < 200; ++v) t.bIns(1, v);  // into an embedded tree
    EXPECT_EQ(nValOf(t.cl.pReadValue()), 24);
    EXPECT_TRUE(t.bDel(1, 24));  // its own record goes: the next one
    EXPECT_EQ(nValOf(t.cl.pReadValue()), 26);
    const int32_t nZero = 0;
    EXPECT_TRUE(t.cl.bFindRecord(Key(2).a, &nZero));
    EXPECT_TRUE(t.bDel(2, 0));
    EXPECT_EQ(t.cl.pReadKey(), nullptr);  // past the end
}

TEST(MemBTree, SearchModes) {
    CTree t;
    for (uint64_t k : {10, 20, 30}) t.bIns(k, int32_t(k));
    t.bIns(20, 21);
    struct {
        uint64_t k;
        int nMode;
        int nExpected;  // value found, -1 for null
    } const aCases[] = {
        {20, 0, 20}, {15, 0, 20}, {31, 0, -1}, {20, 1, 20}, {15, 1, -1},
        {20, 2, 21}, {25, 2, 21}, {35, 2, 30}, {5, 2, -1},  {20, 3, 21},
    };
    for (auto& c : aCases) {
        t.cl.MoveTo(0);
        STKey key = Key(c.k);
        void* p = t.cl.pSearch(key.a, c.nMode);
        SCOPED_TRACE(testing::Message() << c.k << " mode " << c.nMode);
        if (c.nExpected < 0) {
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(nKeyOf(t.cl.pReadKey()), 10u);  // not moved
        } else {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(nValOf(p), c.nExpected);
            EXPECT_EQ(nValOf(t.cl.pReadValue()), c.nExpected);
        }
    }
}

TEST(MemBTree, AdvanceFlags) {
    CTree t(3);
    for (int i = 0; i < 5; ++i) t.bIns(uint64_t(i), 0);
    t.bIns(4, 1);  // six records, the last key holding two
    struct {
        int nFrom, n, nFlags;
        bool bResult;
        int nMoved, nRankAfter;
    } const aCases[] = {
        {2, 5, 0, false, 3, 2},  {2, 5, 2, true, 3, 5},   {2, 5, 4, false, 4, 2},  {2, 4, 4, true, 4, 6},
        {5, 1, 0, false, 0, 5},  {5, 1, 4, true, 1, 6},   {0, -1, 0, false, 0, 0}, {3, -2, 0, true, -2, 1},
        {3, -9, 2, true, -3, 0}, {1, 0, 0, true, 0, 1},   {0, 4, 1, true, 4, 4},   {0, 5, 1, false, 4, 0},
        {0, 5, 5, true, 5, 6},   {5, -2, 1, true, -2, 2},
    };
    for (auto& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.nFrom << " by " << c.n << " flags " << c.nFlags);
        t.cl.MoveTo(c.nFrom);
        int nMoved = 99;
        EXPECT_EQ(t.cl.bAdvance(c.n, &nMoved, c.nFlags), c.bResult);
        EXPECT_EQ(nMoved, c.nMoved);
        EXPECT_EQ(t.nRank(), c.nRankAfter);
    }
}

TEST(MemBTree, TreeWithoutValues) {
    CTree t(4, 0);
    std::vector<uint64_t> v = {50, 10, 40, 20, 30, 60, 70, 80, 90};
    for (uint64_t k : v) EXPECT_TRUE(t.cl.bInsert(Key(k).a, nullptr));
    EXPECT_FALSE(t.cl.bInsert(Key(40).a, nullptr));
    EXPECT_EQ(t.cl.nGetNumRecord(), 9);
    t.cl.pSearch(Key(30).a, 0);
    std::vector<STKey> vOut(9);
    EXPECT_EQ(t.cl.nDumpKeys(vOut.data()), 2);
    for (size_t i = 0; i < vOut.size(); ++i) EXPECT_EQ(nKeyOf(vOut[i].a), 10u * (i + 1));
    EXPECT_TRUE(t.cl.bDeleteCurrentRecord());
    EXPECT_EQ(nKeyOf(t.cl.pReadKey()), 40u);
    EXPECT_FALSE(t.cl.bDelete(Key(30).a, nullptr));
    EXPECT_EQ(t.cl.nNumDuplicates(), 1);
}

TEST(MemBTree, BulkLoadAndCreate) {
    CMemBTree* pcl = CMemBTree::pclCreate(8, 4, memcmp, nCompareInt, 3);
    ASSERT_NE(pcl, nullptr);
    std::vector<STKey> vKeys = {Key(3), Key(1), Key(2), Key(1)};
    std::vector<int32_t> vValues = {30, 11, 20, 10};
    EXPECT_TRUE(pcl->bLoadBulk(vKeys.data(), vValues.data(), 4));
    EXPECT_EQ(pcl->pReadKey(), nullptr);
    EXPECT_EQ(pcl->nGetNumRecord(), 4);
    pcl->GotoFirstRecord();
    EXPECT_EQ(nValOf(pcl->pReadValue()), 10);
    EXPECT_FALSE(pcl->bLoadBulk(vKeys.data(), vValues.data(), 4));  // not empty
    delete pcl;
}

}  // namespace
