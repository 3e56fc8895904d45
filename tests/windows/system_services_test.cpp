// The Windows random sources (the system's preferred generator, the legacy cryptographic provider,
// the digest fallback) and the version test.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "toolkit/code_page_conversion.h"
#include "utilities/sha.h"
#include "utilities/system_random.h"

namespace {

// Shared fixture for tests that may swap the library names CZTSystemRandom loads.
class WindowsRandom : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so substitute names set by one test cannot reach the
    // next.
    void TearDown() override { CZTSystemRandom::_SetSystemLibraries(nullptr, nullptr); }

    // True when the second block of 64 bytes is the digest of the first: the fallback's chaining.
    static bool bChained(const unsigned char* p) {
        // Reads 64 bytes from p, so callers must pass at least that many. Independent random
        // output would match a 32-byte digest with a chance of 1 in 2^256.
        unsigned char tabDigest[32];
        CSHA clSHA(CSHA::SHA_256);
        clSHA.AddData(p, 32);
        clSHA.FinalDigest(tabDigest);
        return memcmp(p + 32, tabDigest, 32) == 0;
    }
};

TEST_F(WindowsRandom, BytesOfSeveralLengths) {
    for (int n : {1, 16, 32, 33, 1000, 70000}) {
        // The extra byte keeps 0xEE unless the call writes beyond n.
        std::vector<unsigned char> a(static_cast<size_t>(n) + 1, 0xEE), b(static_cast<size_t>(n), 0);
        EXPECT_EQ(CZTSystemRandom::GenerateBuffer(a.data(), n), 1);
        EXPECT_EQ(a[static_cast<size_t>(n)], 0xEE) << "written past the end";
        EXPECT_EQ(CZTSystemRandom::GenerateBuffer(b.data(), n), 1);
        // Two equal buffers are plausible for a single byte (1 chance in 256), so the comparison
        // starts at 16 bytes.
        if (n >= 16) {
            EXPECT_NE(memcmp(a.data(), b.data(), static_cast<size_t>(n)), 0) << n;
        }
        if (n >= 64) {
            EXPECT_FALSE(bChained(a.data())) << "the system's generator, not the fallback";
        }
    }
    unsigned char c = 0xEE;
    // Zero, negative and null requests must answer 0, and c must keep its value.
    EXPECT_EQ(CZTSystemRandom::GenerateBuffer(&c, 0), 0);
    EXPECT_EQ(CZTSystemRandom::GenerateBuffer(&c, -1), 0);
    EXPECT_EQ(CZTSystemRandom::GenerateBuffer(nullptr, 4), 0);
    EXPECT_EQ(c, 0xEE);
}

TEST_F(WindowsRandom, EachSourceOnItsOwn) {
    unsigned char a[64], b[64];
    EXPECT_TRUE(CZTSystemRandom::__GenerateBufferBcrypt(a, 64));
    EXPECT_TRUE(CZTSystemRandom::__GenerateBufferBcrypt(b, 64));
    EXPECT_NE(memcmp(a, b, 64), 0);
    EXPECT_TRUE(CZTSystemRandom::__GenerateBufferAdvapi32(a, 64));
    EXPECT_TRUE(CZTSystemRandom::__GenerateBufferAdvapi32(b, 64));
    EXPECT_NE(memcmp(a, b, 64), 0);
    EXPECT_FALSE(bChained(a));
}

TEST_F(WindowsRandom, NextSourceWhenALibraryOrItsFunctionsAreMissing) {
    // Each row names the two libraries to load, null standing for the usual one, and says whether
    // the digest fallback must end up serving.
    struct {
        const wchar_t* pszBcrypt;
        const wchar_t* pszAdvapi32;
        bool bFallback;
    } const tabCas[] = {
        {L"pgn-absent-bcrypt.dll", nullptr, false},  // the provider of Advapi32.dll serves
        {L"kernel32.dll", nullptr, false},           // loads, but has no BCryptGenRandom
        {L"pgn-absent-bcrypt.dll", L"pgn-absent-advapi32.dll", true},
        {L"kernel32.dll", L"kernel32.dll", true},
    };
    for (const auto& st : tabCas) {
        SCOPED_TRACE(testing::Message() << st.pszBcrypt << " " << (st.pszAdvapi32 ? st.pszAdvapi32 : L"-"));
        CZTSystemRandom::_SetSystemLibraries(st.pszBcrypt, st.pszAdvapi32);
        // 70 bytes make two blocks of 32 and a cut one of 6, so the chaining test has its 64 bytes
        // and a partial block is exercised as well.
        unsigned char a[70], b[70];
        EXPECT_EQ(CZTSystemRandom::GenerateBuffer(a, 70), 1);
        EXPECT_EQ(CZTSystemRandom::GenerateBuffer(b, 70), 1);
        EXPECT_NE(memcmp(a, b, 32), 0);
        EXPECT_EQ(bChained(a), st.bFallback);
        EXPECT_EQ(bChained(b), st.bFallback);
    }
    // The fallback cuts its last block to the count and writes nothing past it.
    unsigned char c[5] = {1, 2, 3, 4, 5};
    EXPECT_TRUE(CZTSystemRandom::__GenerateBufferFaillback(c, 3));
    EXPECT_EQ(c[3], 4);
    // The last row's kernel32.dll names are still in force here, which is why both library sources
    // must fail. Resetting the names before these lines would change the result.
    EXPECT_FALSE(CZTSystemRandom::__GenerateBufferBcrypt(c, 3));
    EXPECT_FALSE(CZTSystemRandom::__GenerateBufferAdvapi32(c, 3));
}

TEST_F(WindowsRandom, CallsFromSeveralThreads) {
    // Each call takes and lets go of its own module references.
    std::vector<std::thread> vThreads;
    // Sized before the threads start, so no element moves, and each thread writes its own int
    // without a lock.
    std::vector<int> vResults(8, 0);
    for (size_t i = 0; i < vResults.size(); i++)
        vThreads.emplace_back([&vResults, i] {
            unsigned char tab[256];
            int nOk = 1;
            // The result stays 1 only if all 50 calls answer 1; a single 0 clears it for good.
            for (int n = 0; n < 50; n++) nOk &= CZTSystemRandom::GenerateBuffer(tab, sizeof tab);
            vResults[i] = nOk;
        });
    // Joining makes the results visible to this thread, and destroying a thread still joinable
    // would end the process.
    for (std::thread& cl : vThreads) cl.join();
    for (int n : vResults) EXPECT_EQ(n, 1);
}

TEST(WindowsVersion, NtFiveOneOrLaterIsXp) {
    OSVERSIONINFOW st = {};
    // GetVersionExW fails unless the structure's size is filled in first.
    st.dwOSVersionInfoSize = sizeof st;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ASSERT_TRUE(GetVersionExW(&st));
#pragma GCC diagnostic pop
    // The minor number counts for major 5 alone: 5.0 fails, 5.1 passes, and 6.0 passes despite its
    // minor 0.
    const bool bXP = st.dwPlatformId == VER_PLATFORM_WIN32_NT &&
                     (st.dwMajorVersion > 5 || (st.dwMajorVersion == 5 && st.dwMinorVersion >= 1));
    EXPECT_TRUE(bXP) << st.dwMajorVersion << "." << st.dwMinorVersion << " is not a system this build supports";
    EXPECT_EQ(bWindowsXP(), bXP ? 1 : 0);
}

}  // namespace
