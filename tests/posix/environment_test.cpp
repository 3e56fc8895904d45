/*
 * Checks that environment calls in the Win32 style act on the process's own environment, which
 * holds UTF-8. One test plants values with setenv and reads them back as wide and 8-bit text; the
 * other writes through the call and looks with getenv. Variables planted for reading are removed
 * at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/environment.h"

namespace {

TEST(Win32Environment, ValuesAndTheSizesTheyNeed) {
    setenv("PGN_TEST_VALUE", "caf\xC3\xA9", 1);  // "café" in UTF-8
    wchar_t sz[16];
    EXPECT_EQ(GetEnvironmentVariableW(L"PGN_TEST_VALUE", sz, 16), 4u);
    EXPECT_STREQ(sz, L"café");
    EXPECT_EQ(GetEnvironmentVariableW(L"PGN_TEST_VALUE", sz, 5), 4u);  // length < size: fits
    // The 4 letters need 5 places with the terminator: size 5 answers the length 4, size 4 answers
    // the 5 to allocate.
    EXPECT_EQ(GetEnvironmentVariableW(L"PGN_TEST_VALUE", sz, 4), 5u);  // exactly the length: size needed
    EXPECT_EQ(GetEnvironmentVariableW(L"PGN_TEST_VALUE", nullptr, 0), 5u);
    EXPECT_EQ(GetEnvironmentVariableW(L"PGN_TEST_MISSING", sz, 16), 0u);

    // 8-bit texts in the runtime's code page (1252 at start): é is one byte.
    char szA[16];
    EXPECT_EQ(GetEnvironmentVariableA("PGN_TEST_VALUE", szA, 16), 4u);
    EXPECT_STREQ(szA, "caf\xE9");
    EXPECT_EQ(GetEnvironmentVariableA("PGN_TEST_VALUE", szA, 4), 5u);

    setenv("PGN_TEST_EMPTY", "", 1);
    // 0 also answers a missing variable, so the return value alone cannot tell the two apart.
    EXPECT_EQ(GetEnvironmentVariableW(L"PGN_TEST_EMPTY", sz, 16), 0u);
    EXPECT_STREQ(sz, L"");
    unsetenv("PGN_TEST_EMPTY");
    unsetenv("PGN_TEST_VALUE");
}

TEST(Win32Environment, SetAndRemove) {
    EXPECT_TRUE(SetEnvironmentVariable(L"PGN_TEST_SET", L"été"));
    ASSERT_NE(getenv("PGN_TEST_SET"), nullptr);
    EXPECT_STREQ(getenv("PGN_TEST_SET"), "\xC3\xA9t\xC3\xA9");
    EXPECT_TRUE(SetEnvironmentVariable(L"PGN_TEST_SET", L"other"));
    EXPECT_STREQ(getenv("PGN_TEST_SET"), "other");
    EXPECT_TRUE(SetEnvironmentVariable(L"PGN_TEST_SET", nullptr));
    EXPECT_EQ(getenv("PGN_TEST_SET"), nullptr);
    EXPECT_FALSE(SetEnvironmentVariable(L"", L"x"));
    EXPECT_FALSE(SetEnvironmentVariable(L"A=B", L"x"));
}

}  // namespace
