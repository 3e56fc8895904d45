#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/posix/uuid.h"
#include "platform/posix/version.h"

namespace {

uint64_t nTimeOf(const unsigned char* p) {
    const uint64_t nLow = static_cast<uint64_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    const uint64_t nMid = static_cast<uint64_t>(p[4]) << 8 | p[5];
    const uint64_t nHigh = static_cast<uint64_t>(p[6] & 0x0F) << 8 | p[7];
    return nHigh << 48 | nMid << 32 | nLow;
}

TEST(Win32Uuid, TimeBasedVersionOne) {
    UUID stFirst{};
    // The only test of the program that makes UUIDs: its first run makes the process's first one.
    // A repeated run (--gtest_repeat) continues the process's sequence.
    static bool s_bFirstRun = true;
    EXPECT_EQ(UuidCreate(&stFirst), s_bFirstRun ? RPC_S_UUID_LOCAL_ONLY : RPC_S_OK);
    s_bFirstRun = false;
    const auto* p = reinterpret_cast<const unsigned char*>(&stFirst);
    EXPECT_EQ(p[6] >> 4, 1);        // version 1
    EXPECT_EQ(p[8] & 0xC0, 0x80);   // variant 10
    EXPECT_EQ(p[8] & 0x20, 0);      // a 13-bit clock sequence
    EXPECT_EQ(p[10] & 0x80, 0x80);  // a node that is not a network address

    std::set<std::string> tabSeen{std::string(reinterpret_cast<const char*>(p), 16)};
    uint64_t nLast = nTimeOf(p);
    for (int i = 0; i < 2000; ++i) {
        UUID st{};
        ASSERT_EQ(UuidCreate(&st), RPC_S_OK);
        const auto* q = reinterpret_cast<const unsigned char*>(&st);
        EXPECT_EQ(memcmp(q + 8, p + 8, 8), 0);  // same clock sequence and node
        const uint64_t nTime = nTimeOf(q);
        ASSERT_GT(nTime, nLast);
        nLast = nTime;
        tabSeen.insert(std::string(reinterpret_cast<const char*>(q), 16));
    }
    EXPECT_EQ(tabSeen.size(), 2001u);
    // 100-nanosecond units since 1582-10-15: now is past 2020.
    EXPECT_GT(nLast, 0x01B21DD213814000ull + 1577836800ull * 10000000ull);

    UUID stCopy = stFirst;
    EXPECT_TRUE(IsEqualGUID(stCopy, stFirst));
    stCopy.Data4[7] ^= 1;
    EXPECT_FALSE(IsEqualGUID(stCopy, stFirst));
}

TEST(Win32Version, NotAWindowsPlatform) {
    OSVERSIONINFOW st;
    memset(&st, 0x5A, sizeof st);
    st.dwOSVersionInfoSize = sizeof st;
    EXPECT_TRUE(GetVersionEx(&st));
    EXPECT_EQ(st.dwOSVersionInfoSize, sizeof st);
    EXPECT_EQ(st.dwPlatformId, 1000u);
    EXPECT_EQ(st.dwMajorVersion, 0u);
    EXPECT_EQ(st.szCSDVersion[0], 0);
    EXPECT_EQ(GetSystemDefaultLangID(), 2048);
    EXPECT_EQ(GetUserDefaultLangID(), 2048);
}

}  // namespace
