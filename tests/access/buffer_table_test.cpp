#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "access/buffer_table.h"

namespace {

std::vector<unsigned char> Bytes(size_t n, unsigned char by) {
    return std::vector<unsigned char>(n, by);
}

bool bAppend(CNASerializedStore& cl, const std::vector<unsigned char>& v) {
    unsigned char* pby = cl.pbyAppendSlot(v.size());
    if (pby == nullptr) return false;
    memcpy(pby, v.data(), v.size());
    return true;
}

std::vector<unsigned char> Get(const CNASerializedStore& cl, int nRow) {
    size_t n = 0;
    const unsigned char* pby = cl.pbyGetBytes(nRow, &n);
    if (pby == nullptr) return {};
    return std::vector<unsigned char>(pby, pby + n);
}

// 2,500 records of 100 bytes fill five blocks of 500 rows; the next one opens a sixth block sized
// for twice as many rows.
TEST(SerializedStore, FiveBlocksThenLargerBlocks) {
    CNASerializedStore cl;
    for (int i = 0; i < 2500; ++i) ASSERT_TRUE(bAppend(cl, Bytes(100, static_cast<unsigned char>(i))));
    EXPECT_EQ(cl.nGetBlockCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cl.nGetBlockCapacity(i), 54000u);
    ASSERT_TRUE(bAppend(cl, Bytes(100, 7)));
    EXPECT_EQ(cl.nGetBlockCount(), 6);
    EXPECT_EQ(cl.nGetBlockCapacity(5), 108000u);
    EXPECT_EQ(cl.nGetRowsPerBlock(), 1000);
    EXPECT_EQ(cl.nGetEntryGrowStep(), 1000);
    // Every row reads back its own bytes across the blocks.
    for (int i : {0, 499, 500, 2499}) EXPECT_EQ(Get(cl, i), Bytes(100, static_cast<unsigned char>(i)));
    EXPECT_EQ(Get(cl, 2500), Bytes(100, 7));

    // A refilled table reaches its sixth block again and grows again.
    cl.RemoveAll();
    EXPECT_EQ(cl.nGetCount(), 0);
    EXPECT_EQ(cl.nGetBlockCount(), 0);
    for (int i = 0; i < 5 * 1000 + 1; ++i) ASSERT_TRUE(bAppend(cl, Bytes(100, 1)));
    EXPECT_EQ(cl.nGetBlockCount(), 6);
    EXPECT_EQ(cl.nGetRowsPerBlock(), 2000);
}

TEST(SerializedStore, OversizedObjectGetsABlockOfItsOwnSize) {
    CNASerializedStore cl;
    cl.SetGrowStep(0, 1000);
    ASSERT_TRUE(bAppend(cl, Bytes(5000, 3)));
    EXPECT_EQ(cl.nGetBlockCapacity(0), 5008u);
    EXPECT_EQ(Get(cl, 0), Bytes(5000, 3));
    // The next object does not fit there: a new block capped by the maximum size.
    ASSERT_TRUE(bAppend(cl, Bytes(10, 4)));
    EXPECT_EQ(cl.nGetBlockCount(), 2);
    EXPECT_EQ(cl.nGetBlockCapacity(1), 1000u);
}

TEST(SerializedStore, HolesInsertsUpdatesAndRemovals) {
    CNASerializedStore cl;
    cl.SetGrowStep(4, 0);
    ASSERT_TRUE(bAppend(cl, Bytes(8, 1)));
    ASSERT_TRUE(cl.bAppendHole());
    ASSERT_TRUE(bAppend(cl, Bytes(8, 3)));
    EXPECT_TRUE(cl.bIsHole(1));
    EXPECT_EQ(cl.pbyGetBytes(1, nullptr), nullptr);
    EXPECT_TRUE(cl.bIsHole(3));  // beyond the count

    unsigned char* pby = cl.pbyInsertSlot(0, 8);
    ASSERT_NE(pby, nullptr);
    memset(pby, 9, 8);
    EXPECT_EQ(Get(cl, 0), Bytes(8, 9));
    EXPECT_EQ(Get(cl, 1), Bytes(8, 1));
    EXPECT_TRUE(cl.bIsHole(2));
    EXPECT_EQ(Get(cl, 3), Bytes(8, 3));

    // Same size: rewritten in place; longer: a fresh slot; a hole gets a slot.
    const unsigned char* pbyBefore = cl.pbyGetBytes(1, nullptr);
    pby = cl.pbyUpdateSlot(1, 8);
    EXPECT_EQ(pby, pbyBefore);
    memset(pby, 5, 8);
    pby = cl.pbyUpdateSlot(3, 20);
    ASSERT_NE(pby, nullptr);
    memset(pby, 6, 20);
    pby = cl.pbyUpdateSlot(2, 4);
    ASSERT_NE(pby, nullptr);
    memset(pby, 7, 4);
    EXPECT_EQ(Get(cl, 1), Bytes(8, 5));
    EXPECT_EQ(Get(cl, 2), Bytes(4, 7));
    EXPECT_EQ(Get(cl, 3), Bytes(20, 6));
    EXPECT_EQ(Get(cl, 0), Bytes(8, 9));

    cl.SetHole(0);
    EXPECT_TRUE(cl.bIsHole(0));
    cl.Remove(0);
    EXPECT_EQ(cl.nGetCount(), 3);
    EXPECT_EQ(Get(cl, 0), Bytes(8, 5));
    EXPECT_EQ(cl.pbyUpdateSlot(3, 1), nullptr);  // beyond the count
    EXPECT_EQ(cl.pbyInsertSlot(5, 1), nullptr);
}

}  // namespace
