// The printf wrappers over vsnwprintfWin, one body on every system: the allocating form grows past
// its first buffer, the cutting forms end the text inside the buffer and answer -1 when it does not
// fit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/wide_allocate.h"
#include "platform/win32_text.h"
#include "toolkit/unicode.h"

namespace {

using pgntest::nAllocate;

TEST(WidePrintf, AllocatingFormGrowsPastItsFirstBuffer) {
    wchar_t* psz = nullptr;
    EXPECT_EQ(nAllocate(&psz, L""), 0);
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, L"");
    psz[7] = 0;  // a first buffer of 8 characters
    free(psz);
    const std::wstring sLong(5000, L'x');
    EXPECT_EQ(nAllocate(&psz, L"<%s>", sLong.c_str()), 5002);
    ASSERT_NE(psz, nullptr);
    EXPECT_EQ(std::wstring(psz), L"<" + sLong + L">");
    free(psz);
}

TEST(WidePrintf, CuttingFormsEndTheTextInsideTheBuffer) {
    wchar_t sz[8];
    EXPECT_EQ(snwprintfWin(sz, 8, L"%d", 1234567), 7);
    EXPECT_STREQ(sz, L"1234567");
    EXPECT_EQ(snwprintfWin(sz, 8, L"%d", 12345678), -1);
    EXPECT_STREQ(sz, L"1234567");
    // The sz forms take the room without the terminator.
    EXPECT_EQ(sznwprintfWin(sz, 7, L"%s", L"1234567"), 7);
    EXPECT_STREQ(sz, L"1234567");
    EXPECT_EQ(sznwprintf(sz, 3, L"%s-%s", L"ab", L"cd"), -1);
    EXPECT_STREQ(sz, L"ab-");
}

}  // namespace
