/*
 * Exercises CMemBTree, an ordered tree held in memory, through its public calls and by reading its
 * nodes byte by byte. CTree wraps one tree with 64-bit keys and, by default, 32-bit values.
 * CStructure walks that tree's nodes and reports the first broken rule as text. CModelTree applies
 * each change both to the tree and to a sorted vector, then compares the results, the structure
 * and the iterator. The random, refill and bulk-load tests go through it, while the others check
 * fixed cases worked out by hand. The iterator belongs to the tree, so a helper that reads records
 * also moves the position the next call starts from.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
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
    // The shift starts at 56, so the highest byte comes first: Key(258) ends in the bytes 1, 2. In
    // native little-endian order memcmp would place 256 before 1.
    for (int i = 0; i < 8; ++i) k.a[i] = static_cast<unsigned char>(n >> (56 - 8 * i));
    return k;
}
uint64_t nKeyOf(void const* p) {
    uint64_t n = 0;
    // Inverse of Key: each step shifts the bytes read so far up by eight bits and adds the next
    // one, so the bytes 1, 2 at the end give 1 * 256 + 2 = 258.
    for (int i = 0; i < 8; ++i) n = (n << 8) | static_cast<unsigned char const*>(p)[i];
    return n;
}
// Values are native signed 32-bit numbers: the order comes from the compare function, not memcmp.
int nCompareInt(void const* a, void const* b, size_t) {
    // The values are copied out because the tree passes untyped pointers, and memcpy works
    // whatever their alignment.
    int32_t x, y;
    memcpy(&x, a, 4);
    memcpy(&y, b, 4);
    // Two comparisons rather than x - y, which would overflow for operands such as INT32_MIN and
    // 1.
    return x < y ? -1 : x > y ? 1 : 0;
}
int32_t nValOf(void const* p) {
    int32_t n;
    memcpy(&n, p, 4);
    return n;
}

// A tree with the fixed types of these tests. The calls that take or return records use plain
// numbers, and the member cl stays open for everything else.
struct CTree {
    CMemBTree cl;
    // Order 0 asks for the tree's default, which LayoutAndPools finds to be 32. A value size of 0
    // makes a tree of keys alone.
    explicit CTree(int nOrder = 0, size_t nValue = 4) {
        // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot
        // be used in a constructor.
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
    // Rank of the iterator, counted from 0; past the last record it equals the number of records.
    int nRank() {
        int nMoved = 0;
        // Asks for far more steps back than the tree has records. With flags 0 such a move fails
        // and leaves the iterator in place, yet nMoved still tells how many steps were possible:
        // -4 on the fifth record, hence rank 4.
        cl.bAdvance(-0x7FFFFFFF, &nMoved, 0);
        return -nMoved;
    }
    // Every record in order, read by single steps from the first.
    std::vector<std::pair<uint64_t, int32_t>> vAll() {
        std::vector<std::pair<uint64_t, int32_t>> v;
        cl.GotoFirstRecord();
        // A null key ends the loop, both for an empty tree and once the last step has gone past
        // the end.
        while (cl.pReadKey()) {
            v.push_back({nKeyOf(cl.pReadKey()), nValOf(cl.pReadValue())});
            int nMoved;
            // Flag 4 permits the step from the last record to the position after it. The iterator
            // is therefore left past the end, and callers must place it again before they read.
            if (!cl.bAdvance(1, &nMoved, 4)) break;
        }
        return v;
    }
};

// Walks the tree through the documented node layout and answers the first broken rule, empty when
// none: every leaf at one depth; every node but the root at least half full (an index node may hold
// one key fewer, as a bulk load builds it); each separator exactly the first key of the subtree on its
// right; keys ascending across the leaves, linked both ways in that order; record counts that add up;
// each bucket in the class its number of values calls for.
class CStructure {
public:
    explicit CStructure(CMemBTree& cl) : m_cl(cl) {}

    // Can be called after every change: the results of the previous walk are cleared first,
    // because the leaves it gathered may have been freed since.
    std::string sCheck() {
        m_sError.clear();
        m_vLeaves.clear();
        m_nLeafDepth = -1;
        m_nKeys = 0;
        auto* pRoot = static_cast<unsigned char const*>(m_cl.pGetRoot());
        // An emptied tree has no root at all, so a null root is right only when both counts are
        // zero.
        if (!pRoot)
            return m_cl.nGetNumRecord() == 0 && m_cl.nGetNumKey() == 0 ? "" : "records without a root";
        if (nRd(pRoot) != 3) return "root kind " + std::to_string(nRd(pRoot));
        const int nRecords = nWalk(pRoot, 0, false, nullptr, nullptr);
        // Tested before the counts, because a walk that stopped early returns a partial number of
        // records.
        if (!m_sError.empty()) return m_sError;
        if (nRecords != m_cl.nGetNumRecord()) return "root record count";
        if (m_nKeys != m_cl.nGetNumKey()) return "key count";
        // The walk visits children from left to right, so m_vLeaves is in key order and each
        // leaf's links must name its neighbours in the vector, with null at both ends.
        for (size_t i = 0; i < m_vLeaves.size(); ++i) {
            if (pPtr(m_vLeaves[i] + 8) != (i ? m_vLeaves[i - 1] : nullptr)) return "previous leaf link";
            if (pPtr(m_vLeaves[i] + 16) != (i + 1 < m_vLeaves.size() ? m_vLeaves[i + 1] : nullptr))
                return "next leaf link";
        }
        return "";
    }
    int nDepth() const { return m_nLeafDepth; }
    // Counts the leaves seen by the last sCheck, so it is out of date once the tree changes.
    size_t nLeaves() const { return m_vLeaves.size(); }

private:
    static constexpr size_t K = 8;
    static int nRd(unsigned char const* p) {
        int32_t n;
        memcpy(&n, p, 4);
        return n;
    }
    // The copy is needed for alignment: child pointers start at 12 + 8 * N, which is never a
    // multiple of eight.
    static unsigned char const* pPtr(unsigned char const* p) {
        unsigned char const* pp;
        memcpy(&pp, p, sizeof(pp));
        return pp;
    }
    int N() const { return m_cl.nGetOrder(); }
    // A tree without values has no bucket pools, which is how the walk recognises it. Otherwise a
    // slot must be wide enough for either a value or a bucket pointer: max(8, 4) = 8 bytes.
    size_t nSlot() const { return m_cl.pclGetBucketPool(0) ? std::max<size_t>(8, m_nValue) : 0; }
    unsigned char const* pChild(unsigned char const* p, int i) const {
        // Children begin after the room for all N keys, however many are in use. With order 4,
        // child 0 is at 12 + 32 = 44 and child 1 at 52.
        return pPtr(p + 12 + K * N() + 8 * i);
    }
    // Goes down the leftmost children to a leaf, whose keys begin at byte 32. This is the key that
    // a separator to the left of the subtree must equal.
    unsigned char const* pFirstKey(unsigned char const* p) const {
        while (nRd(p) != 2) p = pChild(p, 0);
        return p + 32;
    }
    bool bFail(const std::string& s) {
        // Keeps the first message only, as later ones are often consequences of it. The false
        // returned becomes a count of 0 in nWalk.
        if (m_sError.empty()) m_sError = s;
        return false;
    }
    // Records under the node (bOnly: the root's single child); keys must lie in [pLow, pHigh).
    int nWalk(unsigned char const* p, int nDepth, bool bOnly, unsigned char const* pLow,
              unsigned char const* pHigh) {
        const int nHalf = m_cl.nGetHalfOrder();
        const bool bRoot = nDepth == 0;
        if (nRd(p) == 2) {
            // The first leaf reached sets the depth that the others must match.
            if (m_nLeafDepth == -1) m_nLeafDepth = nDepth;
            if (nDepth != m_nLeafDepth) return bFail("leaves at different depths");
            m_vLeaves.push_back(p);
            const int n = nRd(p + 24);
            // A leaf that is the root's only child has no brother to borrow from or merge with, so
            // it may go down to one key.
            if (n > N() || n < (bOnly ? 1 : nHalf)) return bFail("leaf of " + std::to_string(n) + " keys");
            int nRecords = 0;
            for (int i = 0; i < n; ++i) {
                unsigned char const* pKey = p + 32 + K * i;
                // The lower bound is inclusive and the upper one exclusive: a key equal to a
                // separator belongs to the subtree on its right.
                if ((pLow && memcmp(pKey, pLow, K) < 0) || (pHigh && memcmp(pKey, pHigh, K) >= 0))
                    return bFail("key outside its separators");
                // Equal neighbours fail too, since a repeated key is stored once and its values
                // share a bucket.
                if (i > 0 && memcmp(pKey - K, pKey, K) >= 0) return bFail("leaf keys out of order");
                nRecords += nValues(p, i);
            }
            m_nKeys += n;
            // nValues still returns a count when it finds a bucket of the wrong class, so the
            // error has to be looked for here.
            if (!m_sError.empty()) return 0;
            if (nRecords != nRd(p + 28)) return bFail("leaf record count");
            return nRecords;
        }
        if (nRd(p) != (bRoot ? 3 : 1)) return bFail("index kind");
        const int k = nRd(p + 4);
        // With order 32 the half order is 16, so an index node below the root needs at least 15
        // keys. The max keeps the minimum at one key for small orders.
        if (k > N() || (!bRoot && k < std::max(1, nHalf - 1)))
            return bFail("index node of " + std::to_string(k));
        // A root without keys has one child, which is accepted only while the whole tree is a
        // single leaf; above an index node it would be a useless level.
        if (bRoot && k == 0 && nRd(pChild(p, 0)) != 2) return bFail("keyless root above an index node");
        int nRecords = 0;
        // k keys separate k + 1 children. Child i lies between keys i - 1 and i, and the outermost
        // children take over the bounds of this node: with k = 2 the ranges are [pLow, key 0),
        // [key 0, key 1) and [key 1, pHigh).
        for (int i = 0; i <= k; ++i) {
            unsigned char const* pSep = i > 0 ? p + 12 + K * (i - 1) : pLow;
            unsigned char const* pNextSep = i < k ? p + 12 + K * i : pHigh;
            // Stricter than the bounds passed down: when a deletion removes the first key of a
            // subtree, the separator above it must change as well, even though the old one would
            // still guide searches correctly.
            if (i > 0 && memcmp(p + 12 + K * (i - 1), pFirstKey(pChild(p, i)), K) != 0)
                return bFail("separator is not the first key on its right");
            nRecords += nWalk(pChild(p, i), nDepth + 1, bRoot && k == 0, pSep, pNextSep);
            if (!m_sError.empty()) return 0;
        }
        if (nRecords != nRd(p + 8)) return bFail("index record count");
        return nRecords;
    }
    // Number of records under key i of a leaf, which is also where the bucket behind that key is
    // checked.
    int nValues(unsigned char const* pLeaf, int i) {
        if (!nSlot()) return 1;
        // The bit array follows the N keys and the N slots.
        unsigned char const* pBits = pLeaf + 32 + (K + nSlot()) * N();
        // A clear bit means the slot holds the single value itself; a set bit means it holds a
        // pointer to a bucket. Key 35 would be bit 3 of word 1.
        if (!((nRd(pBits + 4 * (i / 32)) >> (i % 32)) & 1)) return 1;
        auto* pcl = reinterpret_cast<CMemBucket const*>(pPtr(pLeaf + 32 + K * N() + nSlot() * i));
        const int n = pcl->nGetNumKey(), c = pcl->nGetClass();
        const auto& st = CMemBucket::mg_stTabSizeThreshold[c];
        // A bucket must be above the count at which it would shrink and, if it is a vector, within
        // its capacity. Fewer than two values is wrong in any class, because a lone value goes
        // back into the slot.
        const bool bFits = c == CMemBucket::TREE_CLASS ? n > CMemBucket::TREE_SHRINK
                                                       : n >= 2 && n > st.nShrink && n <= st.nCapacity;
        if (!bFits) bFail(std::to_string(n) + " values in a bucket of class " + std::to_string(c));
        return n;
    }

    CMemBTree& m_cl;
    size_t m_nValue = 4;
    std::string m_sError;
    std::vector<unsigned char const*> m_vLeaves;
    int m_nLeafDepth = -1;
    int m_nKeys = 0;
};

TEST(MemBTree, LayoutAndPools) {
    CTree t;
    EXPECT_EQ(t.cl.nGetOrder(), 32);
    EXPECT_EQ(t.cl.nGetHalfOrder(), 16);
    // 12 bytes of header, 32 keys of 8 bytes and 33 child pointers: 12 + 256 + 264 = 532.
    EXPECT_EQ(t.cl.nGetIndexNodeSize(), 532u);
    // 32 bytes of header, 32 keys, 32 slots of 8 bytes and one 32-bit word of bucket bits: 32 +
    // 256 + 256 + 4 = 548.
    EXPECT_EQ(t.cl.nGetLeafSize(), 548u);
    EXPECT_EQ(t.cl.pclGetIndexPool()->nGetSlotsParChunk(), 7);
    EXPECT_EQ(t.cl.pclGetLeafPool()->nGetSlotsParChunk(), 7);
    EXPECT_EQ(CMemBucket::nGetFullSize(t.cl, 0), 12u);
    EXPECT_EQ(CMemBucket::nGetFullSize(t.cl, 5), 260u);
    CTree tNoValue(0, 0);
    // Without values both the slots and the bucket bits disappear, leaving the header and the
    // keys.
    EXPECT_EQ(tNoValue.cl.nGetLeafSize(), 8u * 32 + 32);
    EXPECT_EQ(tNoValue.cl.pclGetBucketPool(0), nullptr);
}

using Rec = std::pair<uint64_t, int32_t>;

// A tree and a sorted model of its records, changed together. Before each change the iterator is put
// on a random record; afterwards it must stand on that record, or on the next one when that record
// went away, and the structure must hold.
struct CModelTree {
    CTree t;
    // Must be declared after t: members are initialised in declaration order, and the checker
    // keeps a reference to the tree.
    CStructure st{t.cl};
    std::vector<Rec> model;  // sorted
    std::mt19937 rng;

    CModelTree(int nOrder, unsigned nSeed) : t(nOrder), rng(nSeed) {}

    testing::AssertionResult Insert(uint64_t k, int32_t v) {
        // Aim must run before the model changes, because it uses one rank for both the model and
        // the tree.
        const std::optional<Rec> aim = Aim();
        auto itAt = std::lower_bound(model.begin(), model.end(), Rec{k, v});
        // A pair already present must be refused, so the model tells in advance what bInsert has
        // to return.
        const bool bWant = itAt == model.end() || *itAt != Rec{k, v};
        if (bWant) model.insert(itAt, {k, v});
        if (t.bIns(k, v) != bWant) return testing::AssertionFailure() << "insert " << k << "," << v;
        return Check(aim);
    }
    // A null value deletes the key with all its values.
    testing::AssertionResult Delete(uint64_t k, const int32_t* pv) {
        std::optional<Rec> aim = Aim();
        // The range to remove starts at the pair itself or, for a whole key, at the lowest value
        // that key could have.
        auto itFrom = std::lower_bound(model.begin(), model.end(), Rec{k, pv ? *pv : INT32_MIN});
        auto itTo = pv ? (itFrom != model.end() && *itFrom == Rec{k, *pv} ? std::next(itFrom) : itFrom)
                       : std::lower_bound(model.begin(), model.end(), Rec{k + 1, INT32_MIN});
        const bool bWant = itFrom != itTo;
        // Only an aimed record inside [itFrom, itTo) moves on, to the first record after the range
        // or to none. With records (1,0), (1,5), (2,0) and the iterator on (1,0), deleting key 1
        // must leave it on (2,0). This has to be settled before the erase, which invalidates both
        // positions.
        if (aim && *aim >= (itFrom == model.end() ? Rec{UINT64_MAX, INT32_MAX} : *itFrom) &&
            (itTo == model.end() || *aim < *itTo))
            aim = itTo == model.end() ? std::nullopt : std::optional<Rec>(*itTo);
        model.erase(itFrom, itTo);
        STKey key = Key(k);
        if (t.cl.bDelete(key.a, pv) != bWant) return testing::AssertionFailure() << "delete " << k;
        return Check(aim);
    }
    // Every record read in order, and a few reached by their rank.
    testing::AssertionResult Scan() {
        const std::vector<Rec>& vModel = model;
        // Leaves the tree's iterator past the end, so the loop below places it anew for each rank.
        if (t.vAll() != vModel) return testing::AssertionFailure() << "records in order";
        for (size_t r = 0; r < vModel.size(); r += 37) {
            t.cl.MoveTo(int(r));
            if (nKeyOf(t.cl.pReadKey()) != vModel[r].first || nValOf(t.cl.pReadValue()) != vModel[r].second ||
                t.nRank() != int(r))
                return testing::AssertionFailure() << "record " << r;
        }
        return testing::AssertionSuccess();
    }

private:
    // Puts the iterator on a random record and returns a copy of that record, or nothing when
    // there is none to stand on.
    std::optional<Rec> Aim() {
        if (model.empty()) return std::nullopt;
        const int r = int(rng() % model.size());
        t.cl.MoveTo(r);
        return model[size_t(r)];
    }
    testing::AssertionResult Check(const std::optional<Rec>& aim) {
        if (t.cl.nGetNumRecord() != int(model.size())) return testing::AssertionFailure() << "record count";
        // The walk reads the nodes directly and does not use the iterator, so the position can
        // still be judged afterwards.
        const std::string sError = st.sCheck();
        if (!sError.empty()) return testing::AssertionFailure() << sError;
        // No aim means that the tree was empty before an insert or that the aimed record was
        // deleted with nothing after it. A tree of one record is excused, since the first insert
        // may leave the iterator on the new record.
        if (!aim)
            return t.cl.pReadKey() == nullptr || model.size() == 1
                       ? testing::AssertionSuccess()
                       : testing::AssertionFailure() << "iterator not after the end";
        if (!t.cl.pReadKey() || nKeyOf(t.cl.pReadKey()) != aim->first ||
            nValOf(t.cl.pReadValue()) != aim->second)
            return testing::AssertionFailure() << "iterator left " << aim->first << "," << aim->second;
        return testing::AssertionSuccess();
    }
};

// Random inserts and deletes against a model, for several orders, with few keys so that buckets
// grow through every class and into embedded trees and back.
TEST(MemBTree, MatchesModelUnderRandomChanges) {
    for (int nOrder : {2, 3, 4, 32}) {
        for (int nKeys : {7, 400}) {
            SCOPED_TRACE(testing::Message() << "order " << nOrder << " keys " << nKeys);
            CModelTree m(nOrder, unsigned(nOrder * 1000 + nKeys));
            // Separate from the generator inside the model, so the choice of aims does not disturb
            // the sequence of changes.
            std::mt19937 rng(nOrder * 1000 + nKeys);
            for (int i = 0; i < 6000; ++i) {
                uint64_t k = rng() % nKeys;
                // Values run from -75 to 74, so a tree that ordered them by bytes instead of by
                // the compare function would fail. With 7 keys, up to 150 values can gather under
                // one key.
                int32_t v = int32_t(rng() % 150) - 75;
                // Three changes in four are inserts during the first half and deletes during the
                // second, so the tree first grows and then shrinks.
                bool bInsert = (i < 3000) ? rng() % 4 != 0 : rng() % 4 == 0;
                ASSERT_TRUE(bInsert ? m.Insert(k, v) : m.Delete(k, &v)) << i;
                if (i % 500 == 0 || i == 5999) {
                    ASSERT_TRUE(m.Scan()) << i;
                }
            }
            // Deleting every key with all its values empties the tree.
            for (int k = 0; k < nKeys; ++k) ASSERT_TRUE(m.Delete(uint64_t(k), nullptr)) << k;
            EXPECT_EQ(m.t.cl.nGetNumRecord(), 0);
            EXPECT_EQ(m.t.cl.nGetNumKey(), 0);
            EXPECT_EQ(m.t.cl.pReadValue(), nullptr);
        }
    }
}

// Every leaf and index node emptied and refilled, keys going in and out in every order: ascending,
// descending, from both ends inwards, and shuffled; some keys hold several values.
TEST(MemBTree, DeletesThatEmptyAndRefillNodesInEveryOrder) {
    enum { ASCENDING, DESCENDING, ENDS_INWARDS, SHUFFLED };
    auto vOrder = [](int nKind, int n, std::mt19937& rng) {
        std::vector<uint64_t> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) v[size_t(i)] = uint64_t(i);
        if (nKind == DESCENDING) std::reverse(v.begin(), v.end());
        // Even positions take from the low end and odd ones from the high end: for n = 5 the order
        // is 0, 4, 1, 3, 2.
        if (nKind == ENDS_INWARDS)
            for (int i = 0; i < n; ++i) v[size_t(i)] = uint64_t(i % 2 ? n - 1 - i / 2 : i / 2);
        if (nKind == SHUFFLED) std::shuffle(v.begin(), v.end(), rng);
        return v;
    };
    // The default order needs some thousand keys before its index nodes have brothers: it runs the
    // shuffled fill, once.
    for (int nOrder : {2, 3, 4, 5, 32}) {
        const int nKeys = nOrder == 32 ? 1200 : 150;
        for (int nIn : {ASCENDING, DESCENDING, SHUFFLED}) {
            if (nOrder == 32 && nIn != SHUFFLED) continue;
            for (int nOut : {ASCENDING, DESCENDING, ENDS_INWARDS, SHUFFLED}) {
                SCOPED_TRACE(testing::Message() << "order " << nOrder << " in " << nIn << " out " << nOut);
                CModelTree m(nOrder, unsigned(nOrder * 100 + nIn * 10 + nOut));
                std::mt19937 rng(unsigned(nIn * 10 + nOut));
                // The second round fills a tree that has been emptied, so it also tests starting
                // again from a null root.
                for (int nRound = 0; nRound < (nOrder == 32 ? 1 : 2); ++nRound) {
                    for (uint64_t k : vOrder(nIn, nKeys, rng)) {
                        ASSERT_TRUE(m.Insert(k, 0));
                        // Every seventh key gets the values 0 to 3 and therefore a bucket; the
                        // loop does not run for other keys.
                        for (int32_t v = 1; k % 7 == 0 && v < 4; ++v) ASSERT_TRUE(m.Insert(k, v));
                    }
                    ASSERT_TRUE(m.Scan());
                    // Half the keys go, the tree refills, then every key goes.
                    const std::vector<uint64_t> vOut = vOrder(nOut, nKeys, rng);
                    for (size_t i = 0; i < vOut.size() / 2; ++i) {
                        const int32_t v = 0;
                        // A key with several values goes as a whole through a null value; the
                        // others are deleted by their only pair.
                        ASSERT_TRUE(vOut[i] % 7 == 0 ? m.Delete(vOut[i], nullptr) : m.Delete(vOut[i], &v));
                    }
                    for (size_t i = 0; i < vOut.size() / 2; ++i) ASSERT_TRUE(m.Insert(vOut[i], 5));
                    ASSERT_TRUE(m.Scan());
                    for (uint64_t k : vOut) ASSERT_TRUE(m.Delete(k, nullptr));
                    // The root goes with the last key, and the pools below must have got back
                    // every node, including those merged along the way.
                    ASSERT_EQ(m.t.cl.pGetRoot(), nullptr);
                    EXPECT_EQ(m.t.cl.pclGetLeafPool()->nGetLiveCount(), 0);
                    EXPECT_EQ(m.t.cl.pclGetIndexPool()->nGetLiveCount(), 0);
                }
            }
        }
    }
}

// A full leaf whose brother has room hands it a key instead of splitting.
TEST(MemBTree, AFullLeafRotatesIntoItsBrotherBeforeSplitting) {
    CTree t(4);
    CStructure st(t.cl);
    for (uint64_t k : {10, 20, 30, 40, 50}) ASSERT_TRUE(t.bIns(k, 0));  // [10 20] [30 40 50]
    ASSERT_EQ(t.cl.pclGetLeafPool()->nGetLiveCount(), 2);
    // 11 and 12 fill the left leaf to [10 11 12 20]. Inserting 13 then gives [10 11 12 13] [20 30
    // 40 50], still two leaves.
    for (uint64_t k : {11, 12, 13}) ASSERT_TRUE(t.bIns(k, 0));  // 13: 20 goes right
    EXPECT_EQ(t.cl.pclGetLeafPool()->nGetLiveCount(), 2);
    // Also proves that the separator followed the move, from 30 to 20.
    EXPECT_EQ(st.sCheck(), "");
    ASSERT_TRUE(t.bIns(60, 0));  // both leaves full now: a split
    EXPECT_EQ(t.cl.pclGetLeafPool()->nGetLiveCount(), 3);
    EXPECT_EQ(st.sCheck(), "");
}

TEST(MemBTree, BucketClassesGrowAndShrink) {
    CTree t;
    for (int32_t v : {5, 3, 9}) EXPECT_TRUE(t.bIns(1, v));
    EXPECT_FALSE(t.bIns(1, 3));
    EXPECT_EQ(t.vAll(), (std::vector<std::pair<uint64_t, int32_t>>{{1, 3}, {1, 5}, {1, 9}}));
    t.cl.GotoFirstRecord();
    EXPECT_EQ(t.cl.nNumDuplicates(), 3);
    EXPECT_EQ(t.cl.pclGetCurrentBucket()->nGetClass(), 1);

    // Moves the iterator to the first record to read its bucket; -1 stands for a key without one.
    auto nClass = [&] {
        t.cl.GotoFirstRecord();
        return t.cl.pclGetCurrentBucket() ? t.cl.pclGetCurrentBucket()->nGetClass() : -1;
    };
    for (int32_t v = 10; v < 74; ++v) ASSERT_TRUE(t.bIns(1, v));
    EXPECT_EQ(t.cl.nGetNumRecord(), 67);
    EXPECT_EQ(nClass(), CMemBucket::TREE_CLASS);
    // Deletes go from the highest value down. After 73 to 10 the next is 9, which is also present,
    // so Shrink(2) leaves exactly 3 and 5.
    int32_t nNext = 73;
    auto Shrink = [&](int nTo) {
        while (t.cl.nGetNumRecord() > nTo) ASSERT_TRUE(t.bDel(1, nNext--));
    };
    // The way down differs from the way up: a vector bucket holds up to 64 values, but an embedded
    // tree turns back into one only at 55. A count moving around 64 thus does not convert the
    // bucket each time.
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
    // One value is left, which returns to the leaf's slot and frees the bucket.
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
    // The ninth value needs a larger bucket, so the record is moved in memory, and its rank rises
    // from 3 to 4 because 1 sorts before it.
    EXPECT_TRUE(t.bIns(1, 1));  // the class-2 bucket was full
    EXPECT_EQ(nValOf(t.cl.pReadValue()), 24);
    EXPECT_EQ(t.nRank(), 4);
    for (int32_t v = 100; v < 200; ++v) t.bIns(1, v);  // into an embedded tree
    EXPECT_EQ(nValOf(t.cl.pReadValue()), 24);
    EXPECT_TRUE(t.bDel(1, 24));  // its own record goes: the next one
    EXPECT_EQ(nValOf(t.cl.pReadValue()), 26);
    const int32_t nZero = 0;
    // Stands on the last record of the tree, so that deleting it leaves no next record to move to.
    EXPECT_TRUE(t.cl.bFindRecord(Key(2).a, &nZero));
    EXPECT_TRUE(t.bDel(2, 0));
    EXPECT_EQ(t.cl.pReadKey(), nullptr);  // past the end
}

// As the cases show, mode 0 finds the first record at or after the key and mode 2 the last one at
// or before it. Modes 1 and 3 want the key itself and give its first and its last record.
TEST(MemBTree, SearchModes) {
    CTree t;
    for (uint64_t k : {10, 20, 30}) t.bIns(k, int32_t(k));
    // A second value under 20 lets the cases tell the first record of a key from its last.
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
        // A known start, so that a failed search can be seen to leave the iterator on key 10.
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

// Flags add up. With 0 a move that is too long fails and stays, but still reports the steps
// available; 2 stops at the last record within reach; 4 counts the position after the end as
// reachable; 1 counts keys instead of records. From rank 0, five steps with flags 5 pass five keys
// and end at rank 6.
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
        // A value no case expects, so a call that fails to write nMoved is noticed.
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
    // Places the iterator on 30, the third key; nDumpKeys then returns 2, its position counted
    // from 0, and the later delete acts on it.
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
    // The caller owns the tree that pclCreate returns, hence the delete at the end.
    CMemBTree* pcl = CMemBTree::pclCreate(8, 4, memcmp, nCompareInt, 3);
    ASSERT_NE(pcl, nullptr);
    std::vector<STKey> vKeys = {Key(3), Key(1), Key(2), Key(1)};
    std::vector<int32_t> vValues = {30, 11, 20, 10};
    EXPECT_TRUE(pcl->bLoadBulk(vKeys.data(), vValues.data(), 4));
    EXPECT_EQ(pcl->pReadKey(), nullptr);
    EXPECT_EQ(pcl->nGetNumRecord(), 4);
    pcl->GotoFirstRecord();
    // The input was unsorted in both parts: key 1 came with 11 before 10, and the load must order
    // the values as well as the keys.
    EXPECT_EQ(nValOf(pcl->pReadValue()), 10);
    EXPECT_FALSE(pcl->bLoadBulk(vKeys.data(), vValues.data(), 4));  // not empty
    delete pcl;
}

// A bulk load sorts its records, shares the keys evenly over as few leaves as the order allows and
// builds the index levels balanced; the tree then changes as any other.
TEST(MemBTree, BulkLoadSortsAndBuildsBalanced) {
    for (int nOrder : {2, 3, 4, 32}) {
        for (int nRecords : {1, 5, 33, 3000}) {
            SCOPED_TRACE(testing::Message() << "order " << nOrder << " records " << nRecords);
            std::mt19937 rng(unsigned(nOrder * 7 + nRecords));
            std::set<Rec> records;
            // The set drops repeated pairs, so the load must report no duplicates. The loop ends
            // because each key has 1000 possible values, far more than are asked for.
            while (int(records.size()) < nRecords)
                records.insert({rng() % uint64_t(nRecords / 3 + 1), int32_t(rng() % 1000)});
            // One key with enough values for an embedded tree.
            if (nRecords > 100)
                for (int32_t v = 0; v < 90; ++v) records.insert({7, 5000 + v});
            std::vector<Rec> vShuffled(records.begin(), records.end());
            std::shuffle(vShuffled.begin(), vShuffled.end(), rng);
            std::vector<STKey> vKeys;
            std::vector<int32_t> vValues;
            for (const Rec& r : vShuffled) {
                vKeys.push_back(Key(r.first));
                vValues.push_back(r.second);
            }
            CModelTree m(nOrder, 1);
            // Starts at -1 to show that the load really writes the count, even when it is zero.
            int nDuplicates = -1;
            ASSERT_TRUE(m.t.cl.bLoadBulk(vKeys.data(), vValues.data(), int(vKeys.size()), &nDuplicates));
            EXPECT_EQ(nDuplicates, 0);
            EXPECT_EQ(m.t.cl.pReadKey(), nullptr);  // after the last record
            // The load did not go through Insert, so the model is filled by hand; without this the
            // later checks would compare against an empty one.
            m.model.assign(records.begin(), records.end());
            ASSERT_EQ(m.st.sCheck(), "");
            std::set<uint64_t> keys;
            for (const Rec& r : records) keys.insert(r.first);
            // Rounded up: 12 keys with order 4 give 11 / 4 + 1 = 3 leaves. The comparison relies
            // on the sCheck just above, which gathered the leaves.
            const size_t nLeaves = (keys.size() - 1) / size_t(m.t.cl.nGetOrder()) + 1;
            EXPECT_EQ(m.st.nLeaves(), nLeaves);
            ASSERT_TRUE(m.Scan());
            for (int i = 0; i < 300; ++i) {
                // The range reaches one key beyond those loaded, so some inserts add a new key and
                // some deletes find nothing.
                const uint64_t k = rng() % uint64_t(nRecords / 3 + 2);
                const int32_t v = int32_t(rng() % 1000);
                ASSERT_TRUE(i % 2 ? m.Insert(k, v) : m.Delete(k, i % 3 ? &v : nullptr)) << i;
            }
            ASSERT_TRUE(m.Scan());
        }
    }
}

// A pair given twice is reported, not dropped: nothing is loaded.
TEST(MemBTree, BulkLoadReportsDuplicatePairs) {
    CTree t(4);
    std::vector<STKey> vKeys = {Key(2), Key(1), Key(2), Key(1), Key(2)};
    std::vector<int32_t> vValues = {5, 5, 6, 5, 5};
    int nDuplicates = 0;
    EXPECT_FALSE(t.cl.bLoadBulk(vKeys.data(), vValues.data(), 5, &nDuplicates));
    // (1,5) and (2,5) each occur twice, and each repeat counts once. Key 2 with 6 is a pair of its
    // own.
    EXPECT_EQ(nDuplicates, 2);
    EXPECT_EQ(t.cl.pGetRoot(), nullptr);
    EXPECT_EQ(t.cl.pclGetLeafPool()->nGetLiveCount(), 0);
    vValues = {5, 5, 6, 7, 8};
    // The same tree accepts a load after the refused one, which shows that the refusal left it
    // empty.
    EXPECT_TRUE(t.cl.bLoadBulk(vKeys.data(), vValues.data(), 5, &nDuplicates));
    EXPECT_EQ(nDuplicates, 0);
    EXPECT_EQ(t.cl.nGetNumRecord(), 5);

    CTree tKeys(4, 0);
    EXPECT_FALSE(tKeys.cl.bLoadBulk(vKeys.data(), nullptr, 5, &nDuplicates));
    // Without values the key alone is the record: five keys with two distinct ones make three
    // duplicates.
    EXPECT_EQ(nDuplicates, 3);
    EXPECT_EQ(tKeys.cl.nGetNumRecord(), 0);
}

// The bucket's own moves, for a vector bucket and an embedded tree.
TEST(MemBTree, BucketIteration) {
    for (int32_t nValues : {5, 100}) {
        SCOPED_TRACE(nValues);
        CTree t;
        // Keys 0 and 2 surround the key under test, so a bucket move that ran on into a
        // neighbouring key would show.
        t.bIns(0, 0);
        t.bIns(2, 0);
        // Inserted from the highest value down, so each new value has to go in front of the
        // others.
        for (int32_t v = nValues - 1; v >= 0; --v) t.bIns(1, v * 10);
        ASSERT_NE(t.cl.pSearch(Key(1).a, 1), nullptr);
        CMemBucket* pcl = t.cl.pclGetCurrentBucket();
        ASSERT_NE(pcl, nullptr);
        EXPECT_EQ(pcl->bIsTree(), nValues > 64);
        CMemBTree::CIterator it;
        // This iterator is separate from the tree's own and must be told its tree before the
        // bucket can use it.
        it.m_pclTree = &t.cl;
        // Value i is i * 10, so dividing by 10 gives the index. Not to be called at the end, where
        // pGetValue returns null.
        auto nAt = [&] { return nValOf(pcl->pGetValue(it)) / 10; };

        pcl->GotoFirstRecord(&it);
        EXPECT_EQ(nAt(), 0);
        EXPECT_TRUE(pcl->bFirstRecord(it));
        // A refused step leaves the iterator where it was: the two steps that follow arrive at
        // index 2.
        EXPECT_FALSE(pcl->bMoveIteratorBackward(&it));
        EXPECT_EQ(pcl->nMoveForward(&it, 2), 2);
        EXPECT_EQ(nAt(), 2);
        EXPECT_EQ(pcl->nGetIndex(it), 2);
        EXPECT_FALSE(pcl->bFirstRecord(it));
        EXPECT_TRUE(pcl->bMoveIteratorForward(&it));
        EXPECT_EQ(nAt(), 3);
        EXPECT_TRUE(pcl->bMoveIteratorBackward(&it));
        EXPECT_EQ(nAt(), 2);
        // From index 2 to the last index, nValues - 1, there are nValues - 3 steps: 2 of them for
        // five values.
        EXPECT_EQ(pcl->nMoveForward(&it, 1000), nValues - 3);  // stops on the last value
        EXPECT_EQ(nAt(), nValues - 1);
        EXPECT_FALSE(pcl->bEnd(it));
        EXPECT_FALSE(pcl->bMoveIteratorForward(&it));
        EXPECT_EQ(pcl->nMoveBackward(&it, 1000), nValues - 1);
        EXPECT_TRUE(pcl->bFirstRecord(it));
        pcl->GotoLastRecord(&it);
        EXPECT_EQ(nAt(), nValues - 1);
        pcl->GotoRecord(&it, 3);
        EXPECT_EQ(nAt(), 3);

        const int32_t nPresent = 40, nAbsent = 21, nAbove = nValues * 10;
        EXPECT_TRUE(pcl->bSearch(&it, &nPresent));
        EXPECT_EQ(nAt(), 4);
        // 21 lies between 20 and 30, so the iterator stops on 30, at index 3, where the value
        // would be inserted.
        EXPECT_FALSE(pcl->bSearch(&it, &nAbsent));  // on the next value
        EXPECT_EQ(nAt(), 3);
        EXPECT_FALSE(pcl->bSearch(&it, &nAbove));
        // Above every value there is no next one, and the end position, unlike the last value,
        // reads as null.
        EXPECT_TRUE(pcl->bEnd(it));
        EXPECT_EQ(pcl->pGetValue(it), nullptr);
    }
}

}  // namespace
