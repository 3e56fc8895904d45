/*
 * Pins down the wide-text layer that gives Windows formatting behaviour on top of the C library.
 * The first tests cover the rewriting of printf formats and the functions that print through it,
 * including their results on truncation and bad input. The next ones cover two message formatters:
 * FormatMessageW/A, fed here with printf-style sources, and FormatMessageWin, which takes the
 * Windows %1!d! insert syntax. Small variadic helpers build the va_list both need. Expected
 * lengths exclude the terminator.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/comma_locale.h"
#include "common/wide_allocate.h"
#include "platform/win32_text.h"

namespace {

// The size function counts the terminator, so "%s" needs 4 characters for "%ls". The buffer starts
// full of '#': if the announced size were too large, the last character would still be '#' and the
// check on back() would fail. The terminator is then removed so that the result compares as plain
// text.
std::wstring sConverted(const wchar_t* pszFormat) {
    std::wstring s(_nCalculeTailleChaineFormattageUnix(pszFormat), L'#');
    _ConvertFormatWindowsToUnix(pszFormat, s.data());
    EXPECT_EQ(s.back(), L'\0') << pszFormat;  // exactly the size announced
    s.pop_back();
    return s;
}

TEST(Win32Text, FormatsAreRewrittenForTheCLibrary) {
    struct {
        const wchar_t* pszWindows;
        const wchar_t* pszUnix;
    } const tabCases[] = {
        {L"%s", L"%ls"},
        {L"%10s", L"%10ls"},
        {L"%2$s", L"%2$ls"},
        {L"%S", L"%s"},
        {L"%hs", L"%s"},
        {L"%ls", L"%ls"},
        {L"%ws", L"%ls"},
        {L"%hd", L"%hd"},
        {L"%d", L"%d"},
        {L"%-5s", L"%-5ls"},
        {L"%.*s", L"%.*ls"},
        {L"%-*.*S", L"%-*.*s"},
        {L"%2$-10.3s", L"%2$-10.3ls"},
        {L"%I64d", L"%lld"},
        {L"%I64u", L"%llu"},
        {L"%I32d", L"%d"},
        {L"%Iu", L"%zu"},
        {L"%c", L"%lc"},
        {L"%C", L"%c"},
        {L"%hc", L"%c"},
        {L"100%%s", L"100%%s"},
        {L"%%%s", L"%%%ls"},
        {L"%5.2f %x", L"%5.2f %x"},
        {L"a%", L"a%"},
        {L"%lld %hhu", L"%lld %hhu"},
        {L"%1$s=%2$d", L"%1$ls=%2$d"},
        {L"", L""},
    };
    for (const auto& st : tabCases) EXPECT_EQ(sConverted(st.pszWindows), st.pszUnix) << st.pszWindows;
}

TEST(Win32Text, WindowsStyleFormatting) {
    wchar_t sz[64];
    // The count is in wide characters: the two UTF-8 bytes of the narrow è become one, which gives
    // 6 + 1 + 8 + 1 + 1 = 17.
    EXPECT_EQ(swprintfWin(sz, L"%s|%S|%hs", L"wide é", "narrow \xC3\xA8", "h"), 17);
    EXPECT_STREQ(sz, L"wide é|narrow è|h");
    EXPECT_EQ(swprintfWin(sz, L"[%-5s][%5s][%.2s]", L"ab", L"cd", L"efgh"), 18);
    EXPECT_STREQ(sz, L"[ab   ][   cd][ef]");
    swprintfWin(sz, L"%.*s", 3, L"abcdef");
    EXPECT_STREQ(sz, L"abc");
    swprintfWin(sz, L"%I64d %I64u", INT64_MIN, UINT64_MAX);
    EXPECT_STREQ(sz, L"-9223372036854775808 18446744073709551615");
    swprintfWin(sz, L"%I32d/%d/%u", -5, 7, 4000000000u);
    EXPECT_STREQ(sz, L"-5/7/4000000000");
    swprintfWin(sz, L"%2$s-%1$s", L"a", L"b");
    EXPECT_STREQ(sz, L"b-a");
    swprintfWin(sz, L"%c%c%C", L'é', L'€', 'x');
    EXPECT_STREQ(sz, L"é€x");
    swprintfWin(sz, L"%05.1f %x %%", 3.14159, 255);
    EXPECT_STREQ(sz, L"003.1 ff %");
}

TEST(Win32Text, NumbersDoNotFollowTheProcessLocale) {
    // The process locale is switched to one with a decimal comma, so "1.50" shows that the
    // formatter ignores it. The locale is shared by the whole process and has to be reset before
    // other tests run.
    ASSERT_TRUE(pgntest::bSetCommaDecimalLocale());
    wchar_t sz[32];
    swprintfWin(sz, L"%.2f", 1.5);
    EXPECT_STREQ(sz, L"1.50");
    pgntest::ResetNumericLocale();
}

TEST(Win32Text, OverflowIsAFailure) {
    wchar_t sz[8];
    // Filling with X leaves no stray zero in the buffer, so the text can only end where the
    // function under test wrote a terminator.
    wmemset(sz, L'X', 8);
    EXPECT_EQ(snwprintfWin(sz, 4, L"%s", L"abcd"), -1);  // no room for the terminator
    EXPECT_STREQ(sz, L"abc");
    EXPECT_EQ(snwprintfWin(sz, 5, L"%s", L"abcd"), 4);
    EXPECT_STREQ(sz, L"abcd");
    EXPECT_EQ(swprintfWin(sz, L"%s", L"more than eight"), -1);
    EXPECT_EQ(sz[7], 0);
    EXPECT_EQ(snwprintfWin(sz, 0, L"x"), -1);
    // A narrow text that is not UTF-8 cannot be converted: failure and an empty text.
    EXPECT_EQ(snwprintfWin(sz, 8, L"a%Sb", "\xFF"), -1);
    EXPECT_STREQ(sz, L"");

    wmemset(sz, L'X', 8);
    // Here the count leaves the terminator out, unlike snwprintfWin: a count of 3 keeps three
    // digits and a count of 5 holds all of 12345. The terminator goes one place further, so the
    // buffer needs count + 1 characters.
    EXPECT_EQ(sznwprintfWin(sz, 3, L"%d", 12345), -1);
    EXPECT_STREQ(sz, L"123");
    EXPECT_EQ(sznwprintfWin(sz, 5, L"%d", 12345), 5);
    EXPECT_STREQ(sz, L"12345");
}

using pgntest::nAllocate;

// The growth itself is checked on every system (wide_printf_test.cpp); what follows is the C
// library's answer to what it cannot format.
TEST(Win32Text, FormattingIntoAGrowingBuffer) {
    wchar_t* psz = nullptr;
    // A text that cannot be converted gives the format itself.
    EXPECT_EQ(nAllocate(&psz, L"bad %S", "\xFF"), 6);
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, L"bad %S");
    free(psz);
    // A malformed format fails at once, without growing towards the largest text.
    psz = reinterpret_cast<wchar_t*>(1);
    // The pointer starts as a non-null dummy, so finding it null afterwards proves that the
    // failing call cleared it. A caller may therefore test or free it without having set it first.
    EXPECT_EQ(nAllocate(&psz, L"abc%"), -1);
    EXPECT_EQ(psz, nullptr);
}

// Turns a plain argument list into the va_list pointer that FormatMessageW expects. The message
// number and language are passed as 0, so a system message is taken from errno.
DWORD nMessageW(DWORD dwFlags, const wchar_t* pszSource, wchar_t* pszBuffer, DWORD nSize, ...) {
    va_list args;
    va_start(args, nSize);
    const DWORD n = FormatMessageW(dwFlags, pszSource, 0, 0, pszBuffer, nSize, &args);
    va_end(args);
    return n;
}

DWORD nMessageA(DWORD dwFlags, const char* pszSource, char* pszBuffer, DWORD nSize, ...) {
    va_list args;
    va_start(args, nSize);
    const DWORD n = FormatMessageA(dwFlags, pszSource, 0, 0, pszBuffer, nSize, &args);
    va_end(args);
    return n;
}

TEST(Win32Text, PrintfStyleMessages) {
    wchar_t sz[64];
    const DWORD n = nMessageW(FORMAT_MESSAGE_FROM_STRING, L"La table <%1$s> n'a pas %2$d colonnes.", sz, 64,
                              L"Clients", 3);
    EXPECT_STREQ(sz, L"La table <Clients> n'a pas 3 colonnes.");
    EXPECT_EQ(n, wcslen(sz));
    // A result that does not fit gives 0, not a truncated length.
    EXPECT_EQ(nMessageW(FORMAT_MESSAGE_FROM_STRING, L"%s", sz, 4, L"toolong"), 0u);

    wchar_t* pszAllocated = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer parameter really carries the address of a
    // pointer, hence the cast, and the size becomes a minimum for the block. The caller owns the
    // block and releases it with free.
    EXPECT_EQ(nMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, L"%ls=%d",
                        reinterpret_cast<wchar_t*>(&pszAllocated), 100, L"n", 5),
              3u);
    ASSERT_NE(pszAllocated, nullptr);
    EXPECT_STREQ(pszAllocated, L"n=5");
    pszAllocated[99] = L'!';  // the block holds at least the size asked for
    free(pszAllocated);

    errno = ENOENT;
    EXPECT_GT(nMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, sz, 64), 0u);
    EXPECT_STREQ(sz, L"No such file or directory");
    // A null argument list is accepted as long as the format consumes nothing; %% does not count.
    // The %d below needs an argument and so gives 0.
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, L"100%% sûr", 0, 0, sz, 64, nullptr), 8u);
    EXPECT_STREQ(sz, L"100% sûr");
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, L"%d", 0, 0, sz, 64, nullptr), 0u);

    char szA[32];
    EXPECT_EQ(nMessageA(FORMAT_MESSAGE_FROM_STRING, "%s:%d", szA, 32, "x", 42), 4u);
    EXPECT_STREQ(szA, "x:42");
    EXPECT_EQ(nMessageA(FORMAT_MESSAGE_FROM_STRING, "%s", szA, 4, "toolong"), 0u);
    char* pszA = nullptr;
    EXPECT_EQ(nMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, "%s!",
                        reinterpret_cast<char*>(&pszA), 0, "hey"),
              4u);
    ASSERT_NE(pszA, nullptr);
    EXPECT_STREQ(pszA, "hey!");
    free(pszA);
}

// Same role as nMessageW for the insert syntax. FORMAT_MESSAGE_FROM_STRING is added here, so
// callers pass just the extra flags or a line width.
DWORD nInserts(DWORD dwFlags, const wchar_t* pszSource, wchar_t* pszBuffer, DWORD nSize, ...) {
    va_list args;
    va_start(args, nSize);
    const DWORD n =
        FormatMessageWin(dwFlags | FORMAT_MESSAGE_FROM_STRING, pszSource, 0, 0, pszBuffer, nSize, &args);
    va_end(args);
    return n;
}

TEST(Win32Text, WindowsInsertSyntax) {
    wchar_t sz[128];
    // %0 ends the message on the spot, so the c after it is dropped and 3 characters remain.
    EXPECT_EQ(nInserts(0, L"a%1!d!b%0c", sz, 128, 7), 3u);
    EXPECT_STREQ(sz, L"a7b");
    EXPECT_EQ(nInserts(0, L"%1%2%1", sz, 128, L"x", L"y"), 3u);
    EXPECT_STREQ(sz, L"xyx");
    EXPECT_EQ(nInserts(FORMAT_MESSAGE_IGNORE_INSERTS, L"%1!d! %2 %%", sz, 128), 11u);
    EXPECT_STREQ(sz, L"%1!d! %2 %%");
    // Stars take their values from consecutive arguments starting at the insert's own number:
    // width 6 is argument 1, precision 2 is argument 2 and the text is argument 3. "ab" padded to
    // 6 plus the bar makes 7.
    EXPECT_EQ(nInserts(0, L"%1!*.*s!|", sz, 128, 6, 2, L"abcdef"), 7u);
    EXPECT_STREQ(sz, L"    ab|");
    // Inserts may come out of order and repeat: argument 1 is printed once as hexadecimal and once
    // as a padded decimal.
    EXPECT_EQ(nInserts(0, L"%2!S! %1!x! %1!5d!", sz, 128, 255, "narrow"), 15u);
    EXPECT_STREQ(sz, L"narrow ff   255");
    EXPECT_EQ(nInserts(0, L"%%%!%.%b%t%r%n", sz, 128), 8u);
    EXPECT_STREQ(sz, L"%!. \t\r\r\n");
    // Line breaks in the source become \r\n whether written \n, \r\n or \n\r, and a pair counts as
    // one break: 3 + 2 + 3 + 2 + 5 + 2 + 4 = 21.
    EXPECT_EQ(nInserts(0, L"one\ntwo\r\nthree\n\rfour", sz, 128), 21u);
    EXPECT_STREQ(sz, L"one\r\ntwo\r\nthree\r\nfour");
    // With the full width mask, breaks in the source turn into blanks and only %n still starts a
    // new line.
    EXPECT_EQ(nInserts(FORMAT_MESSAGE_MAX_WIDTH_MASK, L"one\ntwo%nthree", sz, 128), 14u);
    EXPECT_STREQ(sz, L"one two\r\nthree");
    EXPECT_EQ(nInserts(0, L"%1!I64d!", sz, 128, static_cast<intptr_t>(-42)), 3u);
    EXPECT_STREQ(sz, L"-42");

    // In array mode the last parameter is not a va_list but a table of pointer-sized values, cast
    // to fit the signature.
    intptr_t tabArguments[] = {reinterpret_cast<intptr_t>(L"array"), 12};
    EXPECT_EQ(FormatMessageWin(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, L"%1 %2!u!", 0, 0,
                               sz, 128, reinterpret_cast<va_list*>(tabArguments)),
              8u);
    EXPECT_STREQ(sz, L"array 12");
}

TEST(Win32Text, LinesWrapAtTheMaximumWidth) {
    wchar_t sz[128];
    // The first parameter is the flags, whose low byte holds the width. "aaaa bbbb" takes 9
    // columns and the next word would pass 10, so the blank before cccc becomes \r\n: 9 + 2 + 4 =
    // 15.
    EXPECT_EQ(nInserts(10, L"aaaa bbbb cccc", sz, 128), 15u);
    EXPECT_STREQ(sz, L"aaaa bbbb\r\ncccc");
    nInserts(10, L"aaaa bbbbbb", sz, 128);
    EXPECT_STREQ(sz, L"aaaa\r\nbbbbbb");
    nInserts(5, L"abcdefghij", sz, 128);  // no break point: broken where the width is reached
    EXPECT_STREQ(sz, L"abcde\r\nfghij\r\n");
    nInserts(10, L"ab   cdefghijk", sz, 128);  // the blanks around the break point go
    EXPECT_STREQ(sz, L"ab\r\ncdefghijk");
    nInserts(10, L"a%tb c", sz, 128);  // a tab counts to the next multiple of 8
    EXPECT_STREQ(sz, L"a\tb\r\nc");
    // "x inserted" is exactly 10 wide, and reaching the width is already enough to break at the
    // blank before it.
    nInserts(10, L"x %1 yy", sz, 128, L"inserted");  // inserted text counts, its blanks do not break
    EXPECT_STREQ(sz, L"x\r\ninserted\r\nyy");
}

TEST(Win32Text, InsertErrorsAndOverflow) {
    wchar_t sz[16];
    struct {
        const wchar_t* pszSource;
        int nErrno;
    } const tabErrors[] = {
        {L"abc%", EINVAL},
        {L"%1234", EINVAL},
        {L"%1!d", EINVAL},
        {L"%1!*.*.*d!", EINVAL},
        {L"%201", EINVAL},
        {L"%199!*.*s!", EINVAL},
        {L"%1!f!", EINVAL},
        {L"%1!n!", EINVAL},
        {L"%1!0123456789012345678901234567890d!", EINVAL},
        {L"0123456789abcdef", EOVERFLOW},
    };
    // Each source must give 0 and its own errno, which is cleared first so that a value left by
    // the previous case cannot pass. "%199!*.*s!" fails because its two stars push the text to
    // argument 201, refused just above as "%201". The last source has 16 characters and would need
    // 17 with its terminator.
    for (const auto& st : tabErrors) {
        errno = 0;
        EXPECT_EQ(nInserts(0, st.pszSource, sz, 16, 1, 2, 3), 0u) << st.pszSource;
        EXPECT_EQ(errno, st.nErrno) << st.pszSource;
    }
    errno = 0;
    EXPECT_EQ(FormatMessageWin(FORMAT_MESSAGE_FROM_STRING, L"%1", 0, 0, sz, 16, nullptr), 0u);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(FormatMessageWin(FORMAT_MESSAGE_FROM_STRING, L"plain", 0, 0, sz, 16, nullptr), 5u);
    errno = 0;
    EXPECT_EQ(FormatMessageWin(FORMAT_MESSAGE_FROM_HMODULE, L"x", 0, 0, sz, 16, nullptr), 0u);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(FormatMessageWin(0, L"x", 0, 0, sz, 16, nullptr), 0u);
    EXPECT_EQ(nInserts(0, L"0123456789abcde", sz, 16), 15u);  // exactly fits with its terminator
}

TEST(Win32Text, SystemMessagesAndAllocation) {
    wchar_t sz[64];
    // An explicit message number is used as it is; the call below passes 0 and gets the text for
    // errno instead.
    EXPECT_EQ(FormatMessageWin(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ENOENT, 0, sz, 64, nullptr), 25u);
    EXPECT_STREQ(sz, L"No such file or directory");
    errno = EACCES;
    EXPECT_EQ(FormatMessageWin(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0, 0, sz, 64, nullptr), 17u);
    EXPECT_STREQ(sz, L"Permission denied");
    errno = 0;
    EXPECT_EQ(FormatMessageWin(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ENOENT, 0, sz, 8, nullptr), 0u);
    EXPECT_EQ(errno, EOVERFLOW);

    wchar_t* psz = nullptr;
    EXPECT_EQ(FormatMessageWin(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ENOENT,
                               0, reinterpret_cast<wchar_t*>(&psz), 100, nullptr),
              25u);
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, L"No such file or directory");
    psz[100] = 0;  // max(size, length) + 1 characters
    free(psz);

    psz = nullptr;
    // A minimum size of 0 is valid, since the block grows to the length of the text.
    EXPECT_EQ(nInserts(FORMAT_MESSAGE_ALLOCATE_BUFFER, L"<%1>", reinterpret_cast<wchar_t*>(&psz), 0, L"v"),
              3u);
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, L"<v>");
    free(psz);
}

TEST(Win32Text, SmallServices) {
    // A writable array, not a literal, because both functions change the text in place. They stop
    // at the terminator, so a count of 99 alters just the 6 characters present.
    char sz[] = "abcdef";
    EXPECT_STREQ(_strnset(sz, '*', 3), "***def");
    EXPECT_STREQ(_strnset(sz, '-', 0), "***def");
    EXPECT_STREQ(_strnset(sz, '-', 99), "------");
    EXPECT_STREQ(_strset(sz, 'x'), "xxxxxx");
    EXPECT_EQ(_strset(nullptr, 'x'), nullptr);

    int nCount = 0;
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(LinuxIsCharAlphaNumericA(static_cast<char>(c)),
                  bEmule_IsCharAlphaNumericA(static_cast<char>(c)));
        nCount += LinuxIsCharAlphaNumericA(static_cast<char>(c));
    }
    // The sum needs each true answer to be exactly 1. The terms begin with the digits and the two
    // ASCII letter cases; 23, 31 and 8 are the runs C0-D6, D8-F6 and F8-FF, separated by D7 and
    // F7, which are refused below.
    EXPECT_EQ(nCount, 10 + 26 + 26 + 8 + 3 + 23 + 31 + 8);
    for (char c : {'0', 'Z', 'a', '\x8A', '\x9F', '\xB2', '\xC0', '\xFF'})
        EXPECT_TRUE(LinuxIsCharAlphaNumericA(c));
    for (char c : {' ', '_', '\x80', '\xB4', '\xD7', '\xF7'}) EXPECT_FALSE(LinuxIsCharAlphaNumericA(c));

    testing::internal::CaptureStderr();
    OutputDebugString(L"trace é\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "trace \xC3\xA9\n");
}

}  // namespace
