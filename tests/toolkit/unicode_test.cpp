/*
 * Checks the conversions between UTF-8, UTF-16, UTF-32 and wide text, then the number, rounding,
 * formatting, search and version routines that come with them. Tables pair an input with its
 * result, and most conversions are also tried with too little room, a null or empty source, or a
 * broken sequence. What a wide text holds depends on the build, as wchar_t has 2 or 4 bytes, so
 * such expectations go through pgntest::sWide or kWideIsUTF16. The tests share no data, but the
 * numeric locale belongs to the process: a test that changes it must restore it before it ends.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "comma_locale.h"
#include "common/wide_text.h"
#include "toolkit/unicode.h"

namespace {

// UTF8ByteLen leaves out the terminator, hence the extra byte for the one WideToUTF8 writes. The
// resize then drops it, as the count returned does not include it either.
std::string sUTF8(const wchar_t* psz) {
    std::string s(UTF8ByteLen(psz) + 1, '\0');
    s.resize(WideToUTF8(s.data(), psz));
    return s;
}

TEST(Unicode, CodePointsAtTheBoundariesOfTheForms) {
    // The rows stand on both sides of each change of length: 0x7F and 0x80, 0x7FF and 0x800,
    // 0xFFFF and 0x10000. For 0x10FFFF, subtracting 0x10000 leaves 0xFFFFF, whose two halves of
    // ten bits are both 0x3FF: 0xD800 + 0x3FF = 0xDBFF and 0xDC00 + 0x3FF = 0xDFFF.
    struct {
        uint32_t nCode;
        const char* pszUTF8;
        std::vector<uint16_t> tabUTF16;
    } const tabCases[] = {
        {0x41, "A", {0x41}},
        {0x7F, "\x7F", {0x7F}},
        {0x80, "\xC2\x80", {0x80}},
        {0x7FF, "\xDF\xBF", {0x7FF}},
        {0x800, "\xE0\xA0\x80", {0x800}},
        {0xFFFF, "\xEF\xBF\xBF", {0xFFFF}},
        {0x10000, "\xF0\x90\x80\x80", {0xD800, 0xDC00}},
        {0x10FFFF, "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
    };
    for (const auto& st : tabCases) {
        const std::wstring sWide = pgntest::sWide({st.nCode});
        const wchar_t* szWide = sWide.c_str();
        // 1, or 2 for a code point above U+FFFF where wchar_t has 2 bytes.
        const int nWide = static_cast<int>(sWide.size());
        EXPECT_EQ(sUTF8(szWide), st.pszUTF8) << std::hex << st.nCode;
        EXPECT_EQ(UTF8ByteLen(szWide), strlen(st.pszUTF8));
        char sz[8];
        if (nWide == 1) {
            // One wide character holds the code point.
            EXPECT_EQ(UTF32ToUTF8(szWide[0], sz), static_cast<int>(strlen(st.pszUTF8)));
            EXPECT_STREQ(sz, st.pszUTF8);
        }
        // UTF8_GetNext moves the pointer it is given, so a copy is used and the row's own text
        // stays available for the checks below.
        const char* pszCursor = st.pszUTF8;
        EXPECT_EQ(UTF8_GetNext(pszCursor), st.nCode);
        EXPECT_EQ(*pszCursor, 0);
        EXPECT_TRUE(UTF8Valide(st.pszUTF8, -1));
        wchar_t szFrom8[4] = {};
        EXPECT_EQ(nUTF8ToWide(szFrom8, 4, st.pszUTF8, static_cast<int>(strlen(st.pszUTF8))), nWide);
        EXPECT_EQ(std::wstring(szFrom8), sWide);

        uint16_t tabUnits[4] = {};
        // A null destination only asks for the number of units needed.
        EXPECT_EQ(WideCharToUTF16(szWide, nWide, nullptr, 0), static_cast<int>(st.tabUTF16.size()));
        ASSERT_EQ(WideCharToUTF16(szWide, nWide, tabUnits, 4), static_cast<int>(st.tabUTF16.size()));
        EXPECT_EQ(std::vector<uint16_t>(tabUnits, tabUnits + st.tabUTF16.size()), st.tabUTF16);
        wchar_t szBack[4] = {};
        EXPECT_EQ(UTF16ToWideChar(tabUnits, static_cast<int>(st.tabUTF16.size()), szBack, 4), nWide);
        EXPECT_EQ(std::wstring(szBack), sWide);
        // The source length is explicit and leaves out the terminator, so it is the zero filling
        // that ends the text for the comparison.
        char szFrom16[8] = {};
        EXPECT_EQ(UTF16ToUtf8(tabUnits, static_cast<int>(st.tabUTF16.size()), szFrom16, 8),
                  static_cast<int>(strlen(st.pszUTF8)));
        EXPECT_STREQ(szFrom16, st.pszUTF8);
    }
}

TEST(Unicode, ValuesBeyondUnicodeAreWrittenAsQuestionMarks) {
    if (pgntest::kWideIsUTF16) GTEST_SKIP() << "a 2-byte wide character holds no value above U+FFFF";
    // 0x110000 is the first value past the last code point. Its question mark takes one byte, so
    // the length must be 3 and agree with what is written.
    const wchar_t sz[] = {L'a', static_cast<wchar_t>(0x110000), L'b', 0};
    EXPECT_EQ(sUTF8(sz), "a?b");
    EXPECT_EQ(UTF8ByteLen(sz), 3u);
    uint16_t tabUnits[4];
    EXPECT_EQ(WideCharToUTF16(sz, 3, tabUnits, 4), 3);
    EXPECT_EQ(tabUnits[1], '?');
    const wchar_t szMarker[] = {WCHAR_HIGHEST_VALUE_MARKER, 0};
    EXPECT_EQ(static_cast<uint32_t>(szMarker[0]), 0xFFFFFFFFu);
    EXPECT_EQ(sUTF8(szMarker), "?");
}

TEST(Unicode, DecodingToleratesBrokenSequences) {
    // Two literals, because 'a' is a hexadecimal digit and would otherwise be read as part of the
    // \x escape.
    const char* psz =
        "\x80"
        "a";
    // A stray continuation byte costs one byte only, so the 'a' behind it is not lost.
    EXPECT_EQ(UTF8_GetNext(psz), static_cast<uint32_t>('?'));
    EXPECT_EQ(*psz, 'a');
    const char* pszCut = "\xE2\x82";  // a zero byte ends the sequence with the bits read so far
    // The lead byte 0xE2 gives its low four bits, 2, and 0x82 its low six, also 2. The pointer
    // must stop on the zero, or the next read would run past the text.
    EXPECT_EQ(UTF8_GetNext(pszCut), (0x2u << 6) | 0x2u);
    EXPECT_EQ(*pszCut, 0);
    const char* pszBounded = "\xE2\x82\xAC";
    // Only two of the three bytes may be read. The count drops to 0, so a loop that runs while
    // bytes are left still ends.
    size_t nLeft = 2;
    EXPECT_EQ(UTF8_GetNext(pszBounded, nLeft), static_cast<uint32_t>('?'));
    EXPECT_EQ(nLeft, 0u);
    nLeft = 3;
    EXPECT_EQ(UTF8_GetNext(pszBounded, nLeft), 0x20ACu);
    EXPECT_EQ(nLeft, 0u);

    // Bytes by index: 'a' at 0, the two of the accented letter at 1 and 2, a stray continuation
    // byte at 3, 'z' at 4. StrLenUTF8 does not count the stray byte and gives 3, while the wide
    // length gives it a character of its own, which makes 4.
    const char szText[] = "a\xC3\xA9\x80z";
    EXPECT_EQ(UTF8next(szText + 1) - szText, 3);
    EXPECT_EQ(UTF8Len(szText + 1), 2);
    EXPECT_EQ(UTF8next(szText + 3) - szText, 4);  // a stray continuation byte is passed alone
    EXPECT_EQ(StrLenUTF8(szText), 3);
    EXPECT_EQ(StrNLenUTF8(szText, 2), 2);
    EXPECT_EQ(UTF8ToWideLen(szText), 4);
    EXPECT_EQ(UTF8ToUTF32("\xE2\x82\xAC"), 0x20ACu);
}

TEST(Unicode, FirstCharacterOfABoundedText) {
    struct {
        const char* psz;
        int nAvailable;
        uint32_t nCode;
        int nLength;
    } const tabCases[] = {
        {"A", 1, 'A', 1},
        {"\xC3\xA9", 2, 0xE9, 2},
        {"\xC3\xA9", 1, 0xFFFFFFFF, 0},
        {"\xE2\x82\xAC", 3, 0x20AC, 3},
        {"\xE2\x82\xAC", 2, 0xFFFFFFFF, 0},
        {"\xF0\x9F\x98\x80", 4, 0x1F600, 4},
        {"\xF8\x88\x80\x80", 4, 0xFFFFFFFF, 0},
        {"A", 0, 0xFFFFFFFF, 0},
    };
    for (const auto& st : tabCases) {
        // Goes in as the number of bytes available and comes out as the length of the character, 0
        // on failure. The failure code 0xFFFFFFFF is no code point, so it cannot be mistaken for a
        // character.
        int nLength = st.nAvailable;
        EXPECT_EQ(UTF8FirstChar(st.psz, nLength), st.nCode) << st.psz;
        EXPECT_EQ(nLength, st.nLength) << st.psz;
    }
    int nLength = 4;
    EXPECT_EQ(UTF8FirstChar(nullptr, nLength), 0xFFFFFFFFu);
}

TEST(Unicode, ValidityOfUTF8) {
    // Length -1 means up to the terminator. Overlong forms spell a character in more bytes than it
    // needs: C0 AF and its longer variants all decode to 0x2F. F4 90 80 80 would be 0x100000 +
    // 0x10000 = 0x110000, one past the last code point.
    struct {
        const char* psz;
        intptr_t nLength;
        bool bValid;
    } const tabCases[] = {
        {"", -1, true},
        {"plain", -1, true},
        {"\xC3\xA9t\xC3\xA9", -1, true},
        {"\x80", -1, false},
        {"\xC3", 1, false},  // cut by the length
        {"\xC3\xA9", 1, false},
        {"\xC0\xAF", -1, false},          // overlong '/'
        {"\xE0\x80\xAF", -1, false},      // overlong
        {"\xF0\x80\x80\xAF", -1, false},  // overlong
        {"\xED\xA0\x80", -1, false},      // surrogate U+D800
        {"\xF4\x90\x80\x80", -1, false},  // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", -1, false},
        {"\xEF\xBF\xBF", -1, true},
        {"ab\0\xFF", 4, true},  // the walk ends at a zero byte
        {"anything", 0, true},
    };
    for (const auto& st : tabCases) EXPECT_EQ(UTF8Valide(st.psz, st.nLength), st.bValid) << st.psz;
    // Null is accepted only as an empty text; with a length of 3 there would be bytes to read.
    EXPECT_TRUE(UTF8Valide(nullptr, 0));
    EXPECT_FALSE(UTF8Valide(nullptr, 3));
}

TEST(Unicode, BoundedUTF8Writers) {
    const wchar_t* psz = L"aé€😀";  // 1, 2, 3 and 4 bytes
    char sz[16];
    memset(sz, 'X', sizeof sz);
    // The room includes the terminator: 1 + 2 + 3 bytes and the zero make 7. With 6 the euro sign
    // is dropped whole, not cut, which leaves 3.
    EXPECT_EQ(WideToUTF8(sz, 7, psz), 6u);  // the euro fits with its terminator, the emoji does not
    EXPECT_STREQ(sz, "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(WideToUTF8(sz, 6, psz), 3u);
    EXPECT_EQ(WideToUTF8(sz, 0, psz), 0u);
    memset(sz, 'X', sizeof sz);
    // Unlike WideToUTF8, this one treats the terminator as one more character to convert when the
    // length is -1: it is written and counted if it fits, and otherwise the result is not
    // terminated. Byte 6 keeps its 'X', which shows that nothing was written past the limit.
    EXPECT_EQ(nWideToUTF8(sz, 6, psz, -1), 6);  // fills exactly, no terminator added
    EXPECT_EQ(sz[6], 'X');
    EXPECT_EQ(nWideToUTF8(sz, 16, psz, -1), 11);  // with the terminator
    EXPECT_EQ(sz[10], 0);
    EXPECT_EQ(UTF8ByteLenTotal(psz, 2), 3);
    // A count beyond the text stops after the terminator, which is included: 2 + 1.
    EXPECT_EQ(UTF8ByteLenTotal(L"ab", 5), 3);

    wchar_t szW[8];
    // Three characters of room hold two and the terminator, so the 'z' is left out.
    EXPECT_EQ(UTF8ToWide(szW, 3, "a\xC3\xA9z"), 2u);
    EXPECT_STREQ(szW, L"aé");
    EXPECT_EQ(UTF8ToWide(szW, 0, "a"), 0u);
    EXPECT_EQ(nUTF8ToWide(szW, 8, "a\xC3\xA9", -1), 3);  // with the terminator
    EXPECT_EQ(szW[2], 0);
    // With an explicit length no terminator is added, and one character fills the whole room.
    EXPECT_EQ(nUTF8ToWide(szW, 1, "abc", 3), 1);
    EXPECT_EQ(nUTF8ToWide(szW, 8, "", 0), 0);

    const char* pszCursor = "\xF0\x9F\x98\x80!";
    // Four bytes for the emoji and one for the '!'. Each call takes its bytes off the count, and a
    // result of 0 says that nothing is left.
    size_t nLeft = 5;
    wchar_t c = 0;
    EXPECT_EQ(nUTF8CharToWide(&c, pszCursor, nLeft), 1);
    // The whole code point, not its low 16 bits; a 2-byte wide character cannot hold it at all.
    EXPECT_EQ(static_cast<uint32_t>(c), pgntest::kWideIsUTF16 ? uint32_t{'?'} : 0x1F600u);
    EXPECT_EQ(nLeft, 1u);
    EXPECT_EQ(nUTF8CharToWide(&c, pszCursor, nLeft), 1);
    EXPECT_EQ(c, L'!');
    EXPECT_EQ(nUTF8CharToWide(&c, pszCursor, nLeft), 0);
}

TEST(Unicode, UTF16FormsAndBounds) {
    const wchar_t* psz = L"a😀b";
    EXPECT_EQ(WideCharToUTF16(psz, -1, nullptr, 0), 5);  // 1 + 2 + 1 + terminator
    EXPECT_EQ(WideCharToUTF16(L"", -1, nullptr, 0), 1);
    uint16_t tab[8];
    // After the 'a' one unit is free. Writing half of the pair would leave a lone surrogate, so
    // the conversion stops at 1.
    EXPECT_EQ(WideCharToUTF16(psz, -1, tab, 2), 1);  // the pair does not fit
    EXPECT_EQ(WideCharToUTF16(psz, -1, tab, 8), 5);
    EXPECT_EQ(tab[4], 0);
    // 0x1F600 - 0x10000 = 0xF600. Its upper ten bits are 0x3D and its lower ten 0x200, hence
    // 0xD83D and 0xDE00.
    EXPECT_EQ((std::vector<uint16_t>(tab, tab + 4)), (std::vector<uint16_t>{'a', 0xD83D, 0xDE00, 'b'}));

    // A lone surrogate passes through to wide text and becomes a 3-byte UTF-8 sequence.
    const uint16_t tabLone[] = {0xD800, 'x', 0xDC00, 0};
    wchar_t szW[8];
    EXPECT_EQ(UTF16ToWideChar(tabLone, -1, nullptr, 0), 4);
    EXPECT_EQ(UTF16ToWideChar(tabLone, -1, szW, 8), 4);
    EXPECT_EQ(szW[0], static_cast<wchar_t>(0xD800));
    // Each lone surrogate takes 3 bytes and the 'x' takes 1, so 3 + 1 + 3 = 7. With 5 bytes of
    // room the last one would need bytes 4 to 6.
    EXPECT_EQ(UTF16ToUtf8(tabLone, 3, nullptr, 0), 7);
    char sz[16];
    EXPECT_EQ(UTF16ToUtf8(tabLone, 3, sz, 5), 4);  // the second surrogate does not fit
    const uint16_t tabPair[] = {'a', 0xD83D, 0xDE00, 0};
    EXPECT_EQ(UTF16ToUtf8(tabPair, -1, sz, 16), 6);
    EXPECT_STREQ(sz, "a\xF0\x9F\x98\x80");

    // SIZE_MAX sets no limit on the bytes read, so the terminator ends the text; it is not in the
    // count. The literal is split because 'b' is a hexadecimal digit and would join the escape.
    EXPECT_EQ(UTF8ToUTF16Len("a\xF0\x9F\x98\x80"
                             "b",
                             SIZE_MAX),
              4u);
    EXPECT_EQ(UTF8ToUTF16(tab, 8,
                          "a\xF0\x9F\x98\x80"
                          "b",
                          SIZE_MAX),
              4u);
    EXPECT_EQ(tab[1], 0xD83D);
    EXPECT_EQ(tab[4], 0);
    EXPECT_EQ(UTF8ToUTF16(tab, 3, "a\xF0\x9F\x98\x80", SIZE_MAX), 1u);  // a pair needs 3 units of room
    // The output is terminated after the 'a' even though the pair was refused.
    EXPECT_EQ(tab[1], 0);
    EXPECT_EQ(UTF8ToUTF16(tab, 4, "a\xF0\x9F\x98\x80", SIZE_MAX), 3u);

    uint32_t tab32[4];
    EXPECT_EQ(WideCharToUTF32(L"ab", -1, tab32, 4), 3);
    EXPECT_EQ(WideCharToUTF32(L"ab", -1, nullptr, 0), 3);
    // The source has three units with its terminator but there is room for two, so szW receives
    // "ab" without a zero.
    EXPECT_EQ(UTF32ToWideChar(tab32, -1, szW, 2), 2);

    const uint16_t tabText[] = {'A', 'b', 'C', 'd', 0};
    EXPECT_EQ(XALIGN_utf16len(tabText), 4u);
    EXPECT_EQ(utf16nlen(tabText, 2), 2u);
    uint16_t tabCopy[6];
    // Filled with ones so that the zeros at 4 and 5 can only come from the copy, which pads the
    // rest of its count as strncpy does.
    memset(tabCopy, 0xFF, sizeof tabCopy);
    utf16ncpy(tabCopy, tabText, 6);
    EXPECT_EQ(tabCopy[4], 0);
    EXPECT_EQ(tabCopy[5], 0);
}

TEST(Unicode, CaseInsensitiveUTF16Search) {
    uint16_t tabText[] = {'a', 'B', 'c', 'A', 'b', 0};
    const uint16_t tabAB[] = {'A', 'b', 0}, tabBC[] = {'b', 'C', 0}, tabEmpty[] = {0};
    EXPECT_EQ(utf16nicmp(tabText, tabAB, 2), 0);
    EXPECT_NE(utf16nicmp(tabText, tabBC, 2), 0);
    EXPECT_EQ(utf16niutf16(tabText, tabAB, 5), tabText);  // a match at the very start is found
    EXPECT_EQ(utf16niutf16(tabText, tabBC, 5), tabText + 1);
    // Four units from index 1 reach index 4, so the match at 3 and 4 just fits. With three units
    // the last one seen is index 3.
    EXPECT_EQ(utf16niutf16(tabText + 1, tabAB, 4), tabText + 3);
    EXPECT_EQ(utf16niutf16(tabText + 1, tabAB, 3), nullptr);  // the match would end beyond n
    EXPECT_EQ(utf16niutf16(tabText, tabEmpty, 5), tabText);
}

TEST(Unicode, UnalignedWideTexts) {
    alignas(wchar_t) unsigned char tabBytes[64] = {};
    const wchar_t szText[] = L"héllo";
    // One byte past an aligned address, so the text cannot be read through an ordinary wchar_t
    // access on every machine. memcpy places it there without such an access, terminator included.
    memcpy(tabBytes + 1, szText, sizeof szText);
    auto* pszUnaligned = reinterpret_cast<wchar_t*>(tabBytes + 1);
    EXPECT_EQ(__UNALIGNED__UNICODE__STRLEN__(pszUnaligned), 5u);
    wchar_t szCopy[8];
    __UNALIGNED__UNICODE__STRCPY__(szCopy, pszUnaligned);
    EXPECT_STREQ(szCopy, L"héllo");
    wmemset(szCopy, L'X', 8);
    // Copies five characters and fills the rest of the count with zeros, at 5 and 6. Index 7 is
    // outside the count and keeps its 'X'.
    __UNALIGNED__UNICODE__STRNCPY__(szCopy, pszUnaligned, 7);
    EXPECT_STREQ(szCopy, L"héllo");
    EXPECT_EQ(szCopy[6], 0);
    EXPECT_EQ(szCopy[7], L'X');
}

TEST(Unicode, CharacterByCharacterNarrowingAndWidening) {
    char sz[8];
    // The room of 4 includes the terminator, so the 'c' is dropped. With a room of 1 only the
    // terminator is written.
    EXPECT_EQ(WideCharToANSI(sz, 4, L"aébc"), 3);
    EXPECT_STREQ(sz,
                 "a\xE9"
                 "b");
    EXPECT_EQ(WideCharToANSI(sz, 1, L"a"), 0);
    EXPECT_STREQ(sz, "");
    wchar_t szW[8];
    EXPECT_EQ(ANSIToWideChar(szW, 8, "a\xE9\xFF"), 3);
    EXPECT_EQ(szW[1], static_cast<wchar_t>(0xE9));  // unsigned, not -23
    EXPECT_EQ(szW[2], static_cast<wchar_t>(0xFF));
}

TEST(Unicode, NumbersInARadix) {
    // Enough for the longest form, 64 binary digits with a sign and a terminator.
    char sz[80];
    wchar_t szW[80];
#ifndef _WIN32
    // (On Windows the C library's own itoa stands in for the toolkit's.)
    EXPECT_STREQ(itoa(-255, sz, 16), "-ff");
    EXPECT_STREQ(itoa(0, sz, 10), "0");
    // The magnitude of the lowest value does not fit its own signed type, so it has to be taken as
    // unsigned. The 64-bit case below is alike.
    EXPECT_STREQ(itoa(INT32_MIN, sz, 10), "-2147483648");
    // No number can be written in base 1, so the text is left empty.
    EXPECT_STREQ(itoa(5, sz, 1), "");
#endif
    EXPECT_STREQ(ultoa(0xFFFFFFFFu, sz, 2), "11111111111111111111111111111111");
    EXPECT_STREQ(ltoa(-35, sz, 36), "-z");
    EXPECT_STREQ(i64toa(INT64_MIN, sz, 10), "-9223372036854775808");
    EXPECT_STREQ(ui64toa(UINT64_MAX, sz, 16), "ffffffffffffffff");
    EXPECT_STREQ(_i64toaNrv(-10, sz, 8), "-12");
    EXPECT_STREQ(itow(-255, szW, 16), L"-ff");
    EXPECT_STREQ(i64tow(123456789012LL, szW, 10), L"123456789012");
    EXPECT_STREQ(_ui64towNrv(35, szW, 36), L"z");
    EXPECT_EQ(nNbDigitInNumber(0), 1);
    EXPECT_EQ(nNbDigitInNumber(9), 1);
    EXPECT_EQ(nNbDigitInNumber(10), 2);
    EXPECT_EQ(nNbDigitInNumber(4294967295u), 10);
}

TEST(Unicode, RealsAreReadWhateverTheProcessLocale) {
    // nEnd is the index where reading stopped, and 0 means that no number was found. A 'D' marks
    // an exponent just as 'E' does. Hexadecimal and infinity, which the C library's strtod
    // accepts, are refused here. In the last row 34 digits, the point, one decimal and "D2" make
    // 38 characters.
    struct {
        const char* psz;
        double dValue;
        int nEnd;
    } const tabCases[] = {
        {"1.5D3", 1500, 5}, {"  -2.5e-1x", -0.25, 9},
        {"1.5d3", 1500, 5}, {"abc", 0, 0},
        {"0x1A", 0, 0},     {"-inf", 0, 0},
        {"", 0, 0},         {".5", 0.5, 2},
        {"12 and", 12, 2},  {"3.25,7", 3.25, 4},
        {"+7", 7, 2},       {"1234567890123456789012345678901234.5D2", 1.2345678901234568e35, 38},
    };
    // A process locale whose decimal point is a comma changes nothing.
    ASSERT_TRUE(pgntest::bSetCommaDecimalLocale());
    for (const auto& st : tabCases) {
        char* pEnd = nullptr;
        EXPECT_DOUBLE_EQ(nrv::strtod(st.psz, &pEnd), st.dValue) << st.psz;
        EXPECT_EQ(pEnd - st.psz, st.nEnd) << st.psz;
        // The texts are plain ASCII, so widening byte by byte is enough and the end index is the
        // same in both forms.
        const std::wstring sW(st.psz, st.psz + strlen(st.psz));
        wchar_t* pEndW = nullptr;
        EXPECT_DOUBLE_EQ(nrv::wcstod(sW.c_str(), &pEndW), st.dValue) << st.psz;
        EXPECT_EQ(pEndW - sW.c_str(), st.nEnd) << st.psz;
    }
    // The checks in the loop do not leave the test on failure, so this line is reached and later
    // tests do not inherit the comma.
    pgntest::ResetNumericLocale();
}

TEST(Unicode, HexadecimalNumbers) {
    int nCount = 0;
    // The second argument receives the number of digits read, which tells a missing number (0
    // digits) from a real zero.
    EXPECT_EQ(nGetEntierHexa("1aF;", nCount), 0x1AF);
    EXPECT_EQ(nCount, 3);
    // Ten digits are 40 bits, more than an int can hold.
    EXPECT_EQ(nGetEntierHexa(L"FFFFFFFFFF", nCount), 0xFFFFFFFFFFLL);
    EXPECT_EQ(nCount, 10);
    EXPECT_EQ(nGetEntierHexa(L"g", nCount), 0);
    EXPECT_EQ(nCount, 0);
    // Reads four digits at most, so the letters behind them do not matter.
    EXPECT_EQ(nGetEntierHexa4(L"00e9zz"), 0xE9);
    EXPECT_EQ(nGetEntierHexa4(L"ABCD"), 0xABCD);
}

TEST(Unicode, PrimesAndRounding) {
    for (uint64_t n : {1u, 2u, 3u, 5u, 7u, 97u, 7919u}) EXPECT_TRUE(CXMath::bEstPremier(n)) << n;
    // 91 is 7 * 13 and 7917 is 3 * 2639, composites that have no factor 2 or 5 to give them away.
    for (uint64_t n : {0u, 4u, 9u, 91u, 7917u}) EXPECT_FALSE(CXMath::bEstPremier(n)) << n;
    // 2^32 - 5, the largest prime that fits in 32 bits.
    EXPECT_TRUE(CXMath::bEstPremier(4294967291ull));
    EXPECT_DOUBLE_EQ(CXMath::dRound(2.345, 2), 2.35);
    // Halves go away from zero, so -2.5 becomes -3 and not -2.
    EXPECT_DOUBLE_EQ(CXMath::dRound(-2.5, 0), -3);
    // A negative number of decimals acts as 0; rounding to tens would give 0.
    EXPECT_DOUBLE_EQ(CXMath::dRound(2.4, -1), 2);
    EXPECT_DOUBLE_EQ(CXMath::dRound(123456789.126, 2), 123456789.13);  // beyond 32 bits once scaled
}

TEST(Unicode, BoundedFormatting) {
    char sz[8];
    memset(sz, 'X', sizeof sz);
    // The limit counts characters without the terminator, so the buffer needs one more: 3 here
    // uses four bytes. A cut text returns -1 but is still terminated. Five characters in a limit
    // of 5 are not a cut.
    EXPECT_EQ(sznprintf(sz, 3, "%s", "abcde"), -1);
    EXPECT_STREQ(sz, "abc");
    EXPECT_EQ(sznprintf(sz, 5, "%d", 12345), 5);
    EXPECT_STREQ(sz, "12345");
    ASSERT_TRUE(pgntest::bSetCommaDecimalLocale());
    // The decimal point must stay a point while the process locale asks for a comma.
    EXPECT_EQ(sznprintf(sz, 7, "%.2f", 1.5), 4);
    EXPECT_STREQ(sz, "1.50");
    pgntest::ResetNumericLocale();

    wchar_t szW[8];
    EXPECT_EQ(sznwprintf(szW, 3, L"%s", L"abcde"), -1);
    EXPECT_STREQ(szW, L"abc");
    // "%S" reads 8-bit text as the process's 8-bit texts are: UTF-8 on Linux, the code page on
    // Windows (byte for byte under the C rules the toolkit formats with).
#ifdef _WIN32
    EXPECT_EQ(sznwprintf(szW, 7, L"%s=%S", L"é", "\xE8"), 3);
#else
    EXPECT_EQ(sznwprintf(szW, 7, L"%s=%S", L"é", "\xC3\xA8"), 3);
#endif
    EXPECT_STREQ(szW, L"é=è");
}

TEST(Unicode, SmallRoutines) {
    const char szData[] = "abcabdaab";
    // "ab" also matches at index 0 and fails on the 'c', so the search has to go on after a
    // partial match.
    EXPECT_EQ(xmemmem(szData, 9, "abd", 3), szData + 3);
    EXPECT_EQ(xmemmem(szData, 9, "aab", 3), szData + 6);
    EXPECT_EQ(xmemmem(szData, 9, "b", 1), szData + 1);
    EXPECT_EQ(xmemmem(szData, 9, "abx", 3), nullptr);
    // An empty pattern is not found, whereas the C library's memmem would return the start.
    EXPECT_EQ(xmemmem(szData, 9, "", 0), nullptr);
    EXPECT_EQ(xmemmem(szData, 2, "abc", 3), nullptr);
    const char szRun[] = "aaab";
    // The partial match at 0 fails on its third byte, and the true one starts at 1, inside it.
    // Resuming after the failed bytes would miss it.
    EXPECT_EQ(xmemmem(szRun, 4, "aab", 3), szRun + 1);

    // An array and not a pointer to a literal, because these routines change the text in place and
    // return it.
    char sz[] = "MiXed";
    EXPECT_STREQ(my_strlwrA(sz), "mixed");
    EXPECT_STREQ(my_struprA(sz), "MIXED");
    wchar_t szW[] = L"MiXed";
    EXPECT_STREQ(my_strlwrW(szW), L"mixed");
    EXPECT_STREQ(wcsnset(szW, L'*', 2), L"**xed");
    EXPECT_STREQ(wcsset(szW, L'-'), L"-----");
    EXPECT_EQ(xstrnlen("abc", 2), 2u);
    EXPECT_EQ(xwcsnlen(L"abc", 9), 3u);
    // Null counts as an empty text.
    EXPECT_EQ(xstrnlen(nullptr, 9), 0u);

    // A null block makes this a first allocation, as with realloc, and freeing null does nothing.
    void* p = XMALLOC_pResize_(nullptr, 16);
    ASSERT_NE(p, nullptr);
    p = XMALLOC_pResize_(p, 64);
    ASSERT_NE(p, nullptr);
    XMALLOC_Del_(p);
    XMALLOC_Del_(nullptr);

    int32_t nTime = 0;
    const int32_t nNow = _time32(&nTime);
    EXPECT_EQ(nNow, nTime);
    // Needs a machine whose clock is set later than this number of seconds after 1970.
    EXPECT_GT(nNow, 1700000000);
    const int32_t nEpoch = 0;
    ASSERT_NE(_localtime32(&nEpoch), nullptr);
    EXPECT_EQ(_localtime32(&nEpoch)->tm_year, 70);  // TZ is UTC in the tests
#ifdef _WIN32
    EXPECT_STREQ(_ctime32(&nEpoch), "Thu Jan 01 00:00:00 1970\n");  // the Windows run time's form
#else
    EXPECT_STREQ(_ctime32(&nEpoch), "Thu Jan  1 00:00:00 1970\n");
#endif
}

TEST(Unicode, VersionTexts) {
    // The parts compare as numbers: 9 is below 15, although as text "9" would come after "15".
    EXPECT_LT(nCompareVersionModule(L"24.0.9.0", L"24.0.15.0"), 0);
    EXPECT_EQ(nCompareVersionModule(L"24.0.15.0", L"24.0.15.0"), 0);
    // The first part that differs decides, so the two versions need not have the same number of
    // parts.
    EXPECT_GT(nCompareVersionModuleA("25.0", "24.9.9"), 0);
}

}  // namespace
