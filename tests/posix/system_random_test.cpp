/*
 * Checks the random-byte generator against its three sources: getrandom, /dev/urandom, and a
 * digest chain used when both are switched off. The return value tells getrandom apart, since it
 * gives the byte count while the other two give 1. _SetSystemSources changes state that outlives a
 * test, so the fixture turns both sources back on after each one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "utilities/sha.h"
#include "utilities/system_random.h"

namespace {

class SystemRandom : public ::testing::Test {
protected:
    void TearDown() override { CZTSystemRandom::_SetSystemSources(true, true); }
};

TEST_F(SystemRandom, BytesOfSeveralLengths) {
    for (int n : {1, 16, 32, 33, 1000, 70000}) {
        std::vector<unsigned char> a(static_cast<size_t>(n) + 1, 0xEE), b(static_cast<size_t>(n), 0);
        EXPECT_EQ(CZTSystemRandom::GenerateBuffer(a.data(), n), n);  // the getrandom count
        EXPECT_EQ(a[static_cast<size_t>(n)], 0xEE) << "written past the end";
        CZTSystemRandom::GenerateBuffer(b.data(), n);
        if (n >= 16) {
            // Two single bytes match by chance once in 256 runs, so the comparison starts at 16
            // bytes.
            EXPECT_NE(memcmp(a.data(), b.data(), static_cast<size_t>(n)), 0) << n;
        }
    }
    unsigned char c = 0xEE;
    EXPECT_EQ(CZTSystemRandom::GenerateBuffer(&c, 0), 0);
    EXPECT_EQ(c, 0xEE);
    EXPECT_EQ(CZTSystemRandom::GenerateBuffer(&c, -1), 0);
    EXPECT_EQ(c, 0xEE);
}

TEST_F(SystemRandom, DevURandomWhenGetRandomIsMissing) {
    CZTSystemRandom::_SetSystemSources(false, true);
    unsigned char a[64] = {}, b[64] = {};
    EXPECT_EQ(CZTSystemRandom::GenerateBuffer(a, 64), 1);
    EXPECT_EQ(CZTSystemRandom::GenerateBuffer(b, 64), 1);
    EXPECT_NE(memcmp(a, b, 64), 0);
}

TEST_F(SystemRandom, DigestFallbackWithoutSystemSources) {
    CZTSystemRandom::_SetSystemSources(false, false);
    unsigned char a[70], b[70];
    EXPECT_EQ(CZTSystemRandom::GenerateBuffer(a, 70), 1);
    EXPECT_EQ(CZTSystemRandom::GenerateBuffer(b, 70), 1);
    EXPECT_NE(memcmp(a, b, 32), 0);  // the call counter differs

    // Three blocks: each the SHA-256 of the one before, the third cut to 6 bytes.
    unsigned char tabDigest[32];
    // The buffer is checked against itself: bytes 0-31 must hash to bytes 32-63, and those must
    // hash to a block whose first 6 bytes are 64-69. Reset lets the same object start the second
    // digest afresh.
    CSHA clSHA(CSHA::SHA_256);
    clSHA.AddData(a, 32);
    clSHA.FinalDigest(tabDigest);
    EXPECT_EQ(memcmp(a + 32, tabDigest, 32), 0);
    clSHA.Reset();
    clSHA.AddData(a + 32, 32);
    clSHA.FinalDigest(tabDigest);
    EXPECT_EQ(memcmp(a + 64, tabDigest, 6), 0);

    unsigned char c[5] = {1, 2, 3, 4, 5};
    EXPECT_TRUE(CZTSystemRandom::__GenerateBufferFaillback(c, 3));
    EXPECT_EQ(c[3], 4);  // nothing past the count
    EXPECT_FALSE(CZTSystemRandom::__GenerateBufferLinuxGetRandom(c, 3));
    EXPECT_FALSE(CZTSystemRandom::__GenerateBufferURandom(c, 3));
}

}  // namespace
