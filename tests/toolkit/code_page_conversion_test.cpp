/*
 * Checks text conversions between wide characters, UTF-8, UTF-16 and code pages, with the helpers
 * around them: newly allocated texts, the runtime's current code page, number formatting, Windows
 * version questions and changes of directory. Two local helpers convert a whole string by asking
 * for its size and then filling a buffer of exactly that size, so the tests that use them also
 * check that both passes agree. Expectations split by _WIN32 or kbConversionsWindows where
 * Windows' own converter behaves differently. Some tests change process-wide state, such as the
 * locale or the working directory, and set it back before they end.
 */
#include <gtest/gtest.h>

#include "common/test_platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "comma_locale.h"
#include "common/system_conversions.h"
#include "host/runtime/locale_service.h"
#include "toolkit/code_page_conversion.h"
#include "toolkit/unicode.h"

namespace {

// Passes the exact length rather than -1, so the result carries no terminator. A failed conversion
// comes back as an empty string, which callers cannot tell from an empty text.
std::string sToCodePage(UINT nCodePage, const std::wstring& s, BOOL* pbUsedDefault = nullptr,
                        const char* pszDefault = nullptr) {
    const int n = WideCharToMultiByte(nCodePage, 0, s.c_str(), static_cast<int>(s.size()), nullptr, 0,
                                      pszDefault, pbUsedDefault);
    std::string sOut(static_cast<size_t>(n), '\0');
    // Skipped for a size of 0, because a room of 0 would be another size query and not a
    // conversion.
    if (n > 0) {
        EXPECT_EQ(WideCharToMultiByte(nCodePage, 0, s.c_str(), static_cast<int>(s.size()), sOut.data(), n,
                                      pszDefault, pbUsedDefault),
                  n);
    }
    return sOut;
}

std::wstring sFromCodePage(UINT nCodePage, const std::string& s, DWORD dwFlags = 0) {
    // The flags go to both passes; a size asked without them could differ from what a strict
    // conversion gives.
    const int n = MultiByteToWideChar(nCodePage, dwFlags, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring sOut(static_cast<size_t>(n), L'\0');
    if (n > 0) {
        EXPECT_EQ(
            MultiByteToWideChar(nCodePage, dwFlags, s.data(), static_cast<int>(s.size()), sOut.data(), n), n);
    }
    return sOut;
}

std::string sUTF8(const std::wstring& s) {
    return sToCodePage(CP_UTF8, s);
}

struct STSample {
    UINT nCodePage;
    const wchar_t* pszText;
};

// Texts of every code page the driver meets, with ASCII between the other characters. In Shift-JIS
// and Big5 some characters have a trail byte below 0x80 ("表" is 95 5C, "ソ" 83 5C, "許" B3 5C).
const STSample gtabSamples[] = {
    {1252, L"Crème brûlée à l'œuvre — 5 € „quoted“"},
    {1250, L"Łódź: Příliš žluťoučký kůň"},
    {1251, L"Съешь же ещё этих мягких булок, 42"},
    {932, L"表示ソフト: 日本語 text カタカナ\\end"},
    {936, L"中文文本 GBK 测试, 100%"},
    {949, L"한국어 텍스트 (Korean) 입니다"},
    {950, L"繁體中文 許功蓋 Big5"},
    {65001, L"UTF-8: é € 😀 中 \U0010FFFF"},
};

TEST(CodePageConversion, RoundTripsThroughEveryCodePage) {
    for (const STSample& st : gtabSamples) {
        // Starts TRUE so that FALSE afterwards proves the converter wrote the flag.
        BOOL bUsedDefault = TRUE;
        const std::string sNarrow = sToCodePage(st.nCodePage, st.pszText, &bUsedDefault);
        EXPECT_FALSE(bUsedDefault) << st.nCodePage;
        ASSERT_FALSE(sNarrow.empty()) << st.nCodePage;
        EXPECT_EQ(sFromCodePage(st.nCodePage, sNarrow), st.pszText) << st.nCodePage;
        // Strict checking must change nothing for well-formed text.
        EXPECT_EQ(sFromCodePage(st.nCodePage, sNarrow, MB_ERR_INVALID_CHARS), st.pszText) << st.nCodePage;

        // The same text between UTF-8 and the code page, by the run walk or whole.
        const std::string sText8 = sUTF8(st.pszText);
        char szCodePage[256], szBack[256];
        const size_t nCodePage = UTF8ToMultiByte(st.nCodePage, sText8.data(), sText8.size(), szCodePage,
                                                 sizeof szCodePage, 0, nullptr, nullptr);
        EXPECT_EQ(std::string(szCodePage, nCodePage), sNarrow) << st.nCodePage;
        const size_t nBack = MultiByteToUTF8(st.nCodePage, szCodePage, nCodePage, szBack, sizeof szBack, 0);
        EXPECT_EQ(std::string(szBack, nBack), sText8) << st.nCodePage;

        // Code page to code page, and UTF-16.
        char szOther[256];
        const size_t nOther = MultiByteToMultiByte(st.nCodePage, sNarrow.data(), sNarrow.size(), CP_UTF8,
                                                   szOther, sizeof szOther);
        EXPECT_EQ(std::string(szOther, nOther), sText8) << st.nCodePage;
        EXPECT_EQ(MultiByteToMultiByte(st.nCodePage, sNarrow.data(), sNarrow.size(), CP_UTF8, nullptr, 0),
                  sText8.size());
        // Units are 16 bits wide on both platforms, so 😀 takes two of them where a 4-byte wchar_t
        // holds it in one.
        uint16_t tabUnits[128];
        const int nUnits = MultiByteToUTF16(st.nCodePage, 0, sNarrow.data(), static_cast<int>(sNarrow.size()),
                                            tabUnits, 128);
        EXPECT_EQ(
            MultiByteToUTF16(st.nCodePage, 0, sNarrow.data(), static_cast<int>(sNarrow.size()), nullptr, 0),
            nUnits);
        // The count is passed on as a length below, so a failed conversion has to stop here.
        ASSERT_GT(nUnits, 0);
        char szFrom16[256];
        const int n =
            UTF16ToMultiByte(st.nCodePage, 0, tabUnits, nUnits, szFrom16, sizeof szFrom16, nullptr, nullptr);
        EXPECT_EQ(std::string(szFrom16, static_cast<size_t>(n > 0 ? n : 0)), sNarrow) << st.nCodePage;
    }
}

TEST(CodePageConversion, DoubleByteTrailBytesBelow0x80AreNotCut) {
    // "表" in Shift-JIS is 0x95 0x5C: cutting the run at 0x5C would lose the character.
    const std::string sUTF8Text = sUTF8(L"表");
    char sz[16];
    EXPECT_EQ(UTF8ToMultiByte(932, sUTF8Text.data(), sUTF8Text.size(), sz, sizeof sz, 0, nullptr, nullptr),
              2u);
    EXPECT_EQ(std::string(sz, 2), "\x95\x5C");
    char szBack[16];
    // The returned count leaves out the terminator, yet one is written when there is room, which
    // the string comparison below relies on.
    EXPECT_EQ(MultiByteToUTF8(932, "\x95\x5C", 2, szBack, sizeof szBack, 0), sUTF8Text.size());
    EXPECT_STREQ(szBack, sUTF8Text.c_str());
    // GB18030 puts digits inside its four-byte sequences.
    if (!pgntest::bCodePageConvertie(54936)) return;
    // This character is 94 39 FC 36 in GB18030: the second and fourth bytes are the ASCII digits 9
    // and 6, so a walk that took them for plain text would break the sequence.
    const std::string s18030 = sToCodePage(54936, L"😀");
    ASSERT_EQ(s18030.size(), 4u);
    EXPECT_EQ(MultiByteToUTF8(54936, s18030.data(), 4, szBack, sizeof szBack, 0), 4u);
    EXPECT_STREQ(szBack, "\xF0\x9F\x98\x80");
}

TEST(CodePageConversion, StatefulCodePagesEndInTheirInitialState) {
    if (!pgntest::bCodePageConvertie(50220)) GTEST_SKIP() << "the system has no ISO-2022-JP";
    // The last character is Japanese, so the converter is still in its double-byte set when the
    // input runs out and must write one more escape sequence.
    const std::wstring sText = L"日本 abc 語";
    const std::string sJIS = sToCodePage(50220, sText);
    // With fewer than 3 bytes the subtraction below would wrap and substr would throw.
    ASSERT_GE(sJIS.size(), 3u);
    EXPECT_EQ(sJIS.substr(sJIS.size() - 3), "\x1B(B");  // back to ASCII at the end
    EXPECT_EQ(sFromCodePage(50220, sJIS), sText);
    const std::string sText8 = sUTF8(sText);
    char sz[64];
    const size_t n = UTF8ToMultiByte(50220, sText8.data(), sText8.size(), sz, sizeof sz, 0, nullptr, nullptr);
    // The walk from UTF-8 must give the same bytes as the whole conversion, with no escape
    // sequence added or lost between runs.
    EXPECT_EQ(std::string(sz, n), sJIS);
}

TEST(CodePageConversion, TheUTF8PathOverLongTexts) {
    // Blocks of ASCII with one other character at every position of an 8-byte block.
    for (size_t nPosition = 0; nPosition < 24; ++nPosition) {
        std::wstring sText(40, L'x');
        // At position 7 the two bytes of é fall at offsets 7 and 8, across the edge of a block.
        sText[nPosition] = L'é';
        const std::string s8 = sUTF8(sText);
        // 39 ASCII bytes and 2 for é.
        EXPECT_EQ(s8.size(), 41u);
        EXPECT_EQ(sFromCodePage(CP_UTF8, s8), sText) << nPosition;
    }
}

TEST(CodePageConversion, SizesOfTheWin32Conventions) {
    // A length of -1 means up to the terminator, which is then counted: the three bytes are one
    // character, plus one. The other way below, € gives 3 bytes plus one.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xE2\x82\xAC", -1, nullptr, 0), 2);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "\x80", -1, nullptr, 0), 2);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"€", -1, nullptr, 0, nullptr, nullptr), 4);
    // One byte for a, two for é and one for the terminator.
    EXPECT_EQ(nGetUTF8Len(L"aé"), 4);
    wchar_t sz[4];
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 0, sz, 4), 0);  // an empty input is a failure
    EXPECT_EQ(MultiByteToWideChar(1252, 0, nullptr, 3, sz, 4), 0);
    // Code page 1 is the OEM code page 437; an unknown code page is taken as 1252 (Windows refuses it).
    EXPECT_EQ(sFromCodePage(1, "\x82"), L"é");
#ifdef _WIN32
    EXPECT_EQ(MultiByteToWideChar(12345, 0, "\x80", 1, sz, 4), 0);
#else
    EXPECT_EQ(sFromCodePage(12345, "\x80"), L"€");
#endif
    EXPECT_EQ(sFromCodePage(CP_ACP, "\x80"), L"€");
}

TEST(CodePageConversion, InvalidInputAndShortOutputsFail) {
    // bSansOctetInvalide: Windows' US-ASCII maps every byte (the high bit dropped).
    struct {
        UINT nCodePage;
        const char* psz;
        bool bSansOctetInvalide;
    } const tabInvalid[] = {
        {CP_UTF8, "a\xC3(b", false},      {CP_UTF8, "\xC0\xAF", false},
        {CP_UTF8, "\xED\xA0\x80", false}, {CP_UTF8, "\xF4\x90\x80\x80", false},
        {CP_UTF8, "ab\xE2\x82", false},   {932, "a\x81", false},
        {20127, "\xE9", true},
    };
    // The UTF-8 rows are, in order, a lead byte without its continuation, an overlong form, an
    // encoded surrogate, a value above U+10FFFF and a sequence cut by the end of the text. The
    // Shift-JIS row ends on a lead byte, and the last row has a byte above 7-bit ASCII.
    for (const auto& st : tabInvalid) {
        wchar_t sz[16];
        // strlen is enough because no row contains a zero byte.
        const int nLength = static_cast<int>(strlen(st.psz));
        const int nSansDrapeau = MultiByteToWideChar(st.nCodePage, 0, st.psz, nLength, nullptr, 0);
        // Without the strict flag Windows converts malformed input anyway, and the size query must
        // still match the conversion. Elsewhere the same input fails even without the flag.
        if (pgntest::kbConversionsWindows) {
            EXPECT_GT(nSansDrapeau, 0) << st.psz;
            EXPECT_EQ(MultiByteToWideChar(st.nCodePage, 0, st.psz, nLength, sz, 16), nSansDrapeau) << st.psz;
            if (st.bSansOctetInvalide) continue;
        } else {
            EXPECT_EQ(nSansDrapeau, 0) << st.psz;
            EXPECT_EQ(MultiByteToWideChar(st.nCodePage, 0, st.psz, nLength, sz, 16), 0) << st.psz;
        }
        // With the flag, both platforms must refuse the text.
        EXPECT_EQ(MultiByteToWideChar(st.nCodePage, MB_ERR_INVALID_CHARS, st.psz, nLength, sz, 16), 0)
            << st.psz;
    }
    char szOut[16];
    // The valid start is not kept: one malformed sequence makes the whole call return 0, not 3.
    EXPECT_EQ(UTF8ToMultiByte(1252, "ok \xC3(", 5, szOut, sizeof szOut, 0, nullptr, nullptr), 0u);
    // Through the replacement character, which 1252 writes as its default '?'.
    EXPECT_EQ(MultiByteToMultiByte(CP_UTF8, "\xFF", 1, 1252, szOut, sizeof szOut),
              pgntest::kbConversionsWindows ? 1u : 0u);

    wchar_t sz[2];
    // Three characters for a room of two give 0, never a shortened text. The calls below check the
    // same rule for UTF-8, for an 8-bit output and for a two-byte character with one byte of room.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, sz, 2), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, sz, 2), 0);
    char sz2[2];
    EXPECT_EQ(WideCharToMultiByte(1251, 0, L"abc", 3, sz2, 2, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"é", 1, sz2, 1, nullptr, nullptr), 0);
    char sz4[4];
    // Ten bytes are five characters, one more than fits. Outside ASCII this is a failure, while a
    // run of plain ASCII is cut to the room available.
    EXPECT_EQ(
        UTF8ToMultiByte(1252, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 10, sz4, 4, 0, nullptr, nullptr),
        0u);
}

TEST(CodePageConversion, CharactersACodePageLacksAreReplaced) {
    BOOL bUsedDefault = FALSE;
    EXPECT_EQ(sToCodePage(1252, L"a中b", &bUsedDefault), "a?b");
    EXPECT_TRUE(bUsedDefault);
    // A default text given by the caller takes the place of the question mark.
    EXPECT_EQ(sToCodePage(1252, L"a中b", &bUsedDefault, "_"), "a_b");
    // Windows writes the first character of the default text only.
    EXPECT_EQ(sToCodePage(1252, L"a中b", &bUsedDefault, "<?>"), pgntest::kbConversionsWindows ? "a<b" : "a<?>b");
    EXPECT_EQ(sToCodePage(1252, L"ab中", &bUsedDefault), "ab?");  // last character
    EXPECT_EQ(sToCodePage(1252, L"中中", &bUsedDefault), "??");
    // Not a scalar value in UTF-8: Windows writes U+FFFD, and takes no used-default flag there.
    const wchar_t szSurrogate[] = {L'a', static_cast<wchar_t>(0xD800), 0};
#ifdef _WIN32
    EXPECT_EQ(sToCodePage(CP_UTF8, szSurrogate), "a\xEF\xBF\xBD");
    EXPECT_EQ(sToCodePage(CP_UTF8, L"é"), "\xC3\xA9");
#else
    // Here the lone surrogate is treated as a character the code page lacks, so it becomes the
    // default and raises the flag.
    EXPECT_EQ(sToCodePage(CP_UTF8, szSurrogate, &bUsedDefault), "a?");
    EXPECT_TRUE(bUsedDefault);
    // The flag is still TRUE from the call before, so FALSE below shows that the conversion clears
    // it.
    EXPECT_EQ(sToCodePage(CP_UTF8, L"é", &bUsedDefault), "\xC3\xA9");
    EXPECT_FALSE(bUsedDefault);
#endif
    // The replacement needs room like any byte.
    char sz[2];
    // One byte for a and two for the default text make 3, which do not fit in 2. Windows writes a
    // single underscore, so its result fits exactly.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, L"a中", 2, sz, 2, "__", nullptr), pgntest::kbConversionsWindows ? 2 : 0);
    // UTF-8 into 1252 by runs: the replacement goes through too.
    char szOut[16];
    bUsedDefault = FALSE;
    // One ASCII byte and one three-byte character: x is copied, the other becomes #, hence 2.
    EXPECT_EQ(UTF8ToMultiByte(1252, "x\xE4\xB8\xAD", 4, szOut, sizeof szOut, 0, "#", &bUsedDefault), 2u);
    EXPECT_STREQ(szOut, "x#");
    EXPECT_TRUE(bUsedDefault);
    // A long text of unrepresentable characters, counted across several scratch windows.
    const std::wstring sLong(1000, L'中');
    // Each character becomes the two bytes of the default text, 1000 x 2 = 2000; Windows counts
    // only the first of them.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, sLong.c_str(), 1000, nullptr, 0, "ab", nullptr),
              pgntest::kbConversionsWindows ? 1000 : 2000);
}

// Whether a text can be written in a code page without a character of it becoming the default one.
TEST(CodePageConversion, ACodePageHoldsATextWhenNoCharacterBecomesItsDefault) {
    const struct {
        UINT nCodePage;
        const wchar_t* pszText;
        size_t nLength;  // SIZE_MAX: the whole text
        bool bHeld;
    } ast[] = {
        {1252, L"Crème brûlée à 5 € „quoted“", SIZE_MAX, true},
        {1252, L"a中b", SIZE_MAX, false},
        {1252, L"x\U0001F600", SIZE_MAX, false},
        // Only the characters asked about count.
        {1252, L"a中b", 1, true},
        {1252, L"", SIZE_MAX, true},
        // A question mark given is no mark of a character lacking.
        {1252, L"?é?", SIZE_MAX, true},
        {1250, L"Łódź: Příliš žluťoučký kůň", SIZE_MAX, true},
        {1250, L"x中", SIZE_MAX, false},
        {1251, L"Съешь же ещё", SIZE_MAX, true},
        {1251, L"Ж中", SIZE_MAX, false},
        {932, L"表示ソフト: 日本語 カタカナ", SIZE_MAX, true},
        {936, L"中文文本 测试", SIZE_MAX, true},
        {65001, L"é € 😀 中 \U0010FFFF", SIZE_MAX, true},
    };
    for (const auto& st : ast) {
        // SIZE_MAX is a mark of this table and is replaced before the call. Lengths count wide
        // characters, so x followed by U+1F600 is 2 long with a 4-byte wchar_t and 3 with a 2-byte
        // one.
        const size_t n = st.nLength == SIZE_MAX ? wcslen(st.pszText) : st.nLength;
        EXPECT_EQ(bCodePageHoldsText(st.nCodePage, st.pszText, n), st.bHeld)
            << st.nCodePage << " " << testing::PrintToString(std::wstring(st.pszText));
    }
}

TEST(CodePageConversion, UTF8CopiesEndOnACharacter) {
    char sz[8];
    // Filled with a visible letter so that a missing terminator or missing zero fill shows up.
    memset(sz, 'X', sizeof sz);
    // From UTF-8 to UTF-8 the last byte of the room is kept for the terminator, so a room of 4
    // takes 3 characters.
    EXPECT_EQ(UTF8ToMultiByte(CP_UTF8, "abcd", 4, sz, 4, 0, nullptr, nullptr), 3u);
    EXPECT_STREQ(sz, "abc");
    EXPECT_EQ(UTF8ToMultiByte(CP_UTF8, "ab", 2, sz, 8, 0, nullptr, nullptr), 2u);
    EXPECT_EQ(std::string(sz, 8), std::string("ab\0\0\0\0\0\0", 8));  // the rest zero-filled
    // a, é and the terminator need 4 bytes. In a room of 3 the first byte of é would fit, but the
    // copy stops before it and returns 1.
    EXPECT_EQ(UTF8ToMultiByte(CP_UTF8, "a\xC3\xA9", 3, sz, 3, 0, nullptr, nullptr), 1u);  // é is not cut
    EXPECT_STREQ(sz, "a");
    // Needs 1 + 3 + 1 = 5 bytes and has 4, so only the a is copied.
    EXPECT_EQ(MultiByteToUTF8(CP_UTF8, "a\xE2\x82\xAC", 4, sz, 4, 0), 1u);
    EXPECT_STREQ(sz, "a");
    // A length of SIZE_MAX means up to the terminator, which the result does not count.
    EXPECT_EQ(MultiByteToUTF8(CP_UTF8, "a\xE2\x82\xAC", SIZE_MAX, sz, 8, 0), 4u);
    // ASCII cut by the output: as much as fits.
    EXPECT_EQ(UTF8ToMultiByte(1252, "abcdef", 6, sz, 4, 0, nullptr, nullptr), 4u);
    // Compared by length because all four bytes are text and no terminator was written, unlike the
    // UTF-8 copies above.
    EXPECT_EQ(std::string(sz, 4), "abcd");
}

TEST(CodePageConversion, TheRuntimesCurrentCodePage) {
    // Makes 1251 the current code page, which the _CurrentCharset functions use without being
    // given one.
    tavrin::pclGetInfoLocale()->SetCurrent(204, 1251, 1049);
    const std::string s1251 = sToCodePage(1251, L"Дом");
    uint16_t tabUnits[8];
    // One byte for each Cyrillic letter in 1251 gives three units, the first being U+0414. In
    // UTF-8 the same text takes six bytes.
    EXPECT_EQ(MultiByteToUTF16_CurrentCharset(0, s1251.data(), 3, tabUnits, 8), 3);
    EXPECT_EQ(tabUnits[0], 0x414);
    char sz[16];
    const std::string s8 = sUTF8(L"Дом");
    EXPECT_EQ(UTF8ToMultiByte_CurrentCharset(s8.data(), s8.size(), sz, sizeof sz, 0, nullptr, nullptr), 3u);
    EXPECT_EQ(std::string(sz, 3), s1251);
    EXPECT_EQ(MultiByteToUTF8_CurrentCharset(s1251.data(), 3, sz, sizeof sz, 0), s8.size());
    EXPECT_STREQ(sz, s8.c_str());
    // The setting outlives this test, and later ones that convert 8-bit text without naming a code
    // page expect 1252.
    tavrin::pclGetInfoLocale()->SetCurrent(0, 1252, 1036);
}

TEST(CodePageConversion, NewTexts) {
    // The returned text belongs to the caller, who releases it with free. A conversion that fails
    // still gives an allocated text, not null, so the release is the same in both cases.
    wchar_t* psz = pszCSTR2XSTR("\xC3\xA9\xE2\x82", 4, CP_UTF8);  // an incomplete second character
    ASSERT_NE(psz, nullptr);
    // The conversion fails: an empty text; Windows reads the incomplete character as U+FFFD.
    EXPECT_STREQ(psz, pgntest::kbConversionsWindows ? L"\u00E9\uFFFD" : L"");
    free(psz);
    psz = pszCSTR2XSTR("\xC3\xA9\xC3\xA8", 4, CP_UTF8);
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, L"éè");
    free(psz);
    psz = pszCSTR2XSTR("caf\xE9", -1, 1252);
    EXPECT_STREQ(psz, L"café");
    free(psz);
    // A null source also gives an empty text of its own, to be freed like the others.
    psz = pszCSTR2XSTR(nullptr, -1, 1252);
    EXPECT_STREQ(psz, L"");
    free(psz);

    char* pszA = pszXSTR2CSTR(L"café 中", -1);
    ASSERT_NE(pszA, nullptr);
    // No code page is passed: é comes out as the single byte E9 and 中, which 1252 lacks, as a
    // question mark.
    EXPECT_STREQ(pszA, "caf\xE9 ?");
    free(pszA);
    pszA = pszXSTR2CSTR(L"abc", 2);
    EXPECT_STREQ(pszA, "ab");
    free(pszA);

    // A length of 0 means the whole text here, not an empty one.
    psz = pszXSTR2WSTR(L"abcdef", 0);
    EXPECT_STREQ(psz, L"abcdef");
    free(psz);
    psz = pszWSTR2XSTR(L"abcdef", 3);
    EXPECT_STREQ(psz, L"abc");
    free(psz);
    // A length beyond the terminator is no error: the copy stops at the end of the text.
    psz = pszWSTR2XSTR(L"ab", 5);
    EXPECT_STREQ(psz, L"ab");
    free(psz);
}

TEST(CodePageConversion, RealsAsGcvtWritesThem) {
    // The locale must really use a decimal comma, otherwise the points expected below would prove
    // nothing.
    ASSERT_TRUE(pgntest::bSetCommaDecimalLocale());
    wchar_t sz[32];
    EXPECT_STREQ(_wgcvt(1.5, 6, sz), L"1.5");
    // Three significant digits cannot hold the seven digits before the point, so the exponent form
    // is used; 0.0001 below is still written plainly.
    EXPECT_STREQ(_wgcvt(1234567.0, 3, sz), L"1.23e+06");
    EXPECT_STREQ(_wgcvt(0.0001, 2, sz), L"0.0001");
    // Forty digits are asked for, but only 17 are written, which is enough to identify any double.
    EXPECT_STREQ(_wgcvt(-2.0 / 3.0, 40, sz), L"-0.66666666666666663");
    pgntest::ResetNumericLocale();
}

// The Linux build is no Windows; the Windows build asks the system whether it is XP or later.
TEST(CodePageConversion, WindowsVersionTestsAllFail) {
    EXPECT_FALSE(bWindowsNT());
    EXPECT_FALSE(bWindowsNT(6, 1));
#ifdef _WIN32
    EXPECT_TRUE(bWindowsXP());
#else
    EXPECT_FALSE(bWindowsXP());
#endif
    EXPECT_FALSE(bWindows10_WithCreatorsUpdate());
    EXPECT_FALSE(bWindowsSmartphone());
    EXPECT_FALSE(bWindowsSmartphone());
    EXPECT_FALSE(bIsWindows64());
}

#ifdef _WIN32
// The system's own services: the wide name as it is, the 8-bit one in the system's code page.
TEST(CodePageConversion, CurrentDirectoryByWideAnd8BitNames) {
    wchar_t szSaved[MAX_PATH + 1], szTemp[MAX_PATH + 1], szNow[MAX_PATH + 1];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH + 1, szSaved), 0u);
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, szTemp), 0u);
    // GetTempPathW returns a path that ends in a backslash, so the name is appended directly.
    const std::wstring sDir = std::wstring(szTemp) + L"pgn_cwd_d\u00E9j\u00E0";
    // Clears what an interrupted run may have left, since creating an existing directory fails.
    // The result is ignored because there is usually nothing to remove.
    RemoveDirectoryW(sDir.c_str());
    ASSERT_TRUE(CreateDirectoryW(sDir.c_str(), nullptr));
    EXPECT_TRUE(SetCurrentDirectoryW(sDir.c_str()));
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH + 1, szNow), 0u);
    EXPECT_EQ(std::wstring(szNow), sDir);
    // The bytes built below are right only if the system's ANSI code page is 1252.
    if (GetACP() == 1252) {
        // Goes back first, so that the 8-bit call has to make the move itself.
        ASSERT_TRUE(SetCurrentDirectoryW(szSaved));
        // Keeps the low byte of each character, which works because é and à have the same values,
        // E9 and E0, in Unicode and in 1252.
        const std::string s1252 = std::string(sDir.begin(), sDir.end());  // every character below 0x100
        EXPECT_TRUE(SetCurrentDirectoryA(s1252.c_str()));
        ASSERT_GT(GetCurrentDirectoryW(MAX_PATH + 1, szNow), 0u);
        EXPECT_EQ(std::wstring(szNow), sDir);
    }
    EXPECT_FALSE(SetCurrentDirectoryW(L"Z:\\no\\such\\directory"));
    EXPECT_FALSE(SetCurrentDirectoryA(nullptr));
    // Windows does not remove a directory that is a process's current one, so leaving it comes
    // before the removal.
    ASSERT_TRUE(SetCurrentDirectoryW(szSaved));
    RemoveDirectoryW(sDir.c_str());
}
#else
TEST(CodePageConversion, CurrentDirectoryByWideAnd8BitNames) {
    char szSaved[PATH_MAX];
    ASSERT_NE(getcwd(szSaved, sizeof szSaved), nullptr);
    // A writable array, because mkdtemp puts the chosen name in place of the X characters.
    char szTemplate[] = "/tmp/pgn_cwd_XXXXXX";
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    const std::string sDir = std::string(szTemplate) + "/d\xC3\xA9j\xC3\xA0";  // "déjà" in UTF-8
#ifdef _WIN32
    ASSERT_EQ(mkdir(sDir.c_str()), 0);
#else
    ASSERT_EQ(mkdir(sDir.c_str(), 0700), 0);
#endif

    // The template is plain ASCII, so widening it byte by byte is exact; only the added name needs
    // real conversion to the UTF-8 bytes of sDir.
    const std::wstring sWide = std::wstring(szTemplate, szTemplate + strlen(szTemplate)) + L"/déjà";
    EXPECT_TRUE(SetCurrentDirectoryW(sWide.c_str()));
    char szNow[PATH_MAX];
    ASSERT_NE(getcwd(szNow, sizeof szNow), nullptr);
    EXPECT_EQ(std::string(szNow), sDir);

    // Leaves the directory so that the check after the 8-bit call cannot pass on the earlier move.
    ASSERT_EQ(chdir("/"), 0);
    const std::string s1252 = std::string(szTemplate) + "/d\xE9j\xE0";  // the runtime's code page 1252
    EXPECT_TRUE(SetCurrentDirectoryA(s1252.c_str()));
    ASSERT_NE(getcwd(szNow, sizeof szNow), nullptr);
    EXPECT_EQ(std::string(szNow), sDir);

    EXPECT_FALSE(SetCurrentDirectoryW(L"/no/such/directory"));
    EXPECT_FALSE(SetCurrentDirectoryA(nullptr));
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    ASSERT_EQ(chdir(szSaved), 0);
    // The inner directory goes first, since rmdir takes only empty ones.
    rmdir(sDir.c_str());
    rmdir(szTemplate);
}
#endif

}  // namespace
