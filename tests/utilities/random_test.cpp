/*
 * Compares what the random generator hands out with the eight-byte block it came from, which a
 * small subclass exposes. Blocks are made on demand by a cipher the generator borrows, and seeding
 * changes that cipher's key, so the last test watches the key as well as the output. The counts of
 * unread bytes asserted along the way depend on the exact order of the calls.
 */
#include <gtest/gtest.h>

#include "common/system_random_switch.h"

#include <cstring>
#include <vector>

#include "utilities/crypt.h"
#include "utilities/random.h"
#include "utilities/system_random.h"

namespace {

// The generator with its last block and its count of unread bytes in view.
class CRandomProbe : public CZTRandom {
public:
    using CZTRandom::CZTRandom;
    // Returns a copy, so a snapshot stays comparable after the generator overwrites its block.
    std::vector<unsigned char> tabR() const { return {m_clR.pGetBuffer(), m_clR.pGetBuffer() + 8}; }
    uint32_t nUnread() const { return m_nUnread; }
};

TEST(Random, BytesComeFromTheEndOfTheBlock) {
    CCryptHomeMade clCrypt;
    CRandomProbe cl(&clCrypt);
    EXPECT_EQ(cl.nUnread(), 0u);
    std::vector<unsigned char> tabBytes;
    tabBytes.push_back(cl.GenerateByte());
    const std::vector<unsigned char> tabBlock = cl.tabR();
    for (int i = 1; i < 8; ++i) tabBytes.push_back(cl.GenerateByte());
    EXPECT_EQ(cl.tabR(), tabBlock);  // one block for eight bytes
    // Single bytes leave from the end: the first is block[7], the eighth block[0].
    EXPECT_EQ(tabBytes, std::vector<unsigned char>(tabBlock.rbegin(), tabBlock.rend()));
    EXPECT_EQ(cl.nUnread(), 0u);
    cl.GenerateByte();  // the ninth makes a new block
    EXPECT_NE(cl.tabR(), tabBlock);
    EXPECT_EQ(cl.nUnread(), 7u);
}

TEST(Random, EveryGeneratedByteIsHandedOutOnce) {
    CCryptHomeMade clCrypt;
    CRandomProbe cl(&clCrypt);
    unsigned char a[3], b[6];
    cl.GenerateBuffer(a, 3);
    const std::vector<unsigned char> tabFirst = cl.tabR();
    // A buffer takes the block's tail in forward order: a[0] is block[5], a[2] is block[7], and
    // positions 0 to 4 stay unread.
    EXPECT_EQ(std::vector<unsigned char>(a, a + 3),
              std::vector<unsigned char>(tabFirst.begin() + 5, tabFirst.end()));
    cl.GenerateBuffer(b, 6);
    const std::vector<unsigned char> tabSecond = cl.tabR();
    EXPECT_EQ(std::vector<unsigned char>(b, b + 5),
              std::vector<unsigned char>(tabFirst.begin(), tabFirst.begin() + 5));
    // Five old bytes could not fill six, so the last comes from the end of a new block, leaving
    // seven.
    EXPECT_EQ(b[5], tabSecond[7]);
    EXPECT_EQ(cl.nUnread(), 7u);

    CSimpleBuffer clOut;
    ASSERT_TRUE(cl.GenerateBlock(&clOut, 3));  // whole blocks: the unread bytes are dropped
    ASSERT_EQ(clOut.nGetSize(), 24u);
    EXPECT_EQ(std::vector<unsigned char>(clOut.pGetBuffer() + 16, clOut.pGetBuffer() + 24), cl.tabR());
    EXPECT_NE(memcmp(clOut.pGetBuffer(), clOut.pGetBuffer() + 8, 8), 0);
    EXPECT_EQ(cl.nUnread(), 0u);
}

TEST(Random, SeedingKeysTheCipher) {
    CCryptHomeMade clCrypt;
    // Copied before the generator exists, because its constructor already changes this key.
    const std::vector<unsigned char> tabStart(clCrypt.GetKey(), clCrypt.GetKey() + 16);
    CRandomProbe cl(&clCrypt);
    const std::vector<unsigned char> tabSeeded(clCrypt.GetKey(), clCrypt.GetKey() + 16);
    EXPECT_NE(tabSeeded, tabStart);
    cl.Reseed();
    EXPECT_NE(std::vector<unsigned char>(clCrypt.GetKey(), clCrypt.GetKey() + 16), tabSeeded);

    // Two generators give different streams, also from the digest fallback alone.
    pgntest::SetSystemRandomSources(false);
    CCryptHomeMade clCrypt2;
    CRandomProbe cl2(&clCrypt2);
    pgntest::SetSystemRandomSources(true);
    unsigned char a[32], b[32];
    cl.GenerateBuffer(a, 32);
    cl2.GenerateBuffer(b, 32);
    EXPECT_NE(memcmp(a, b, 32), 0);

    unsigned char x[3] = {1, 2, 3};
    const unsigned char y[3] = {3, 2, 1};
    // Only two bytes are combined: 1^3 is 2, 2^2 is 0, and the third keeps its 3.
    CZTRandom::__xorbuf(x, y, 2);
    EXPECT_EQ(x[0], 2);
    EXPECT_EQ(x[1], 0);
    EXPECT_EQ(x[2], 3);
}

}  // namespace
