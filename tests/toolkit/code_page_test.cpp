/*
 * Checks the tables that lead between charsets, code pages, languages, nations and product
 * languages, then the choice of a text conversion and the changes of the process locale. The table
 * tests pass plain numbers and leave nothing behind. The last two work on state the whole process
 * shares, the runtime's current settings and the C library's locale, and put it back at their end.
 * A test added after them counts on that.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "host/runtime/locale_service.h"
#include "toolkit/code_page.h"

namespace {

TEST(CodePage, CharsetsAndCodePagesMapBothWays) {
    struct {
        int nCharset;
        DWORD dwCodePage;
    } const tabCases[] = {{0, 1252},   {128, 932},  {129, 949},  {130, 1361},   {134, 936},  {136, 950},
                          {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255},   {178, 1256}, {186, 1257},
                          {204, 1251}, {222, 874},  {238, 1250}, {65001, 65001}};
    // Each row is read in both directions, so a charset that shares its code page with another
    // cannot stand in the table. Such one-way cases follow the loop.
    for (const auto& st : tabCases) {
        EXPECT_EQ(dwGetCodePageFromCharset(st.nCharset), st.dwCodePage) << st.nCharset;
        EXPECT_EQ(nGetCharsetFromCodePage(static_cast<int>(st.dwCodePage)), st.nCharset) << st.dwCodePage;
    }
    EXPECT_EQ(dwGetCodePageFromCharset(255), 1252u);  // OEM shares ANSI's code page...
    EXPECT_EQ(nGetCharsetFromCodePage(1252), 0);      // ...which maps back to ANSI
    EXPECT_EQ(dwGetCodePageFromCharset(1), 0u);
    // Code page 0 does not lead back to charset 1, although charset 1 gives 0 above; -1 is the
    // answer for a code page without a charset, such as 437.
    EXPECT_EQ(nGetCharsetFromCodePage(0), 127);
    EXPECT_EQ(nGetCharsetFromCodePage(437), -1);
}

TEST(CodePage, LanguagesGiveCharsets) {
    EXPECT_EQ(nGetCharsetFromLanguage(0x0404), 136);  // Chinese, Taiwan
    EXPECT_EQ(nGetCharsetFromLanguage(0x0804), 134);  // Chinese, PRC
    // The sublanguage sits above the ten bits of the language: MAKELANGID(26, 3) is 0x0C1A. The
    // same language 26 gives 204 or 238 depending on it, so the language alone is not enough.
    EXPECT_EQ(nGetCharsetFromLanguage(MAKELANGID(26, 3)), 204);
    EXPECT_EQ(nGetCharsetFromLanguage(MAKELANGID(26, 1)), 238);
    EXPECT_EQ(nGetCharsetFromLanguage(MAKELANGID(67, 2)), 204);
    EXPECT_EQ(nGetCharsetFromLanguage(MAKELANGID(43, 1)), 65001);
    EXPECT_EQ(nGetCharsetFromLanguage(0x040C), 0);  // French: ANSI
    EXPECT_EQ(GetCharSetFromLanguageID(0x0419), 204);
    // The language typical of a charset leads back to that charset.
    for (int nCharset : {128, 129, 134, 136, 161, 162, 163, 177, 178, 186, 204, 222, 238})
        EXPECT_EQ(nGetCharsetFromLanguage(wGetLanguageID(nCharset)), nCharset) << nCharset;
    // 130 stays out of the loop above: only its language is checked, not a way back.
    EXPECT_EQ(wGetLanguageID(130), 18);
    EXPECT_EQ(wGetLanguageID(0), 0);
}

TEST(CodePage, NationsOfLanguagesAndLocales) {
    // The arguments are the language, then the sublanguage. An unlisted language answers 0 here,
    // while an unknown locale name below answers -1.
    EXPECT_EQ(nLangueVersNation(9, 6), 30);
    EXPECT_EQ(nLangueVersNation(9, 9), 3);
    EXPECT_EQ(nLangueVersNation(9, 1), 2);
    EXPECT_EQ(nLangueVersNation(4, 1), 22);
    EXPECT_EQ(nLangueVersNation(4, 2), 23);
    EXPECT_EQ(nLangueVersNation(12, 3), 9);
    EXPECT_EQ(nLangueVersNation(12, 1), 5);
    EXPECT_EQ(nLangueVersNation(26, 2), 36);
    EXPECT_EQ(nLangueVersNation(89, 1), 49);
    EXPECT_EQ(nLangueVersNation(90, 1), 0);
    EXPECT_EQ(nLangueVersNation(23, 1), 0);

    // Names are matched with their case: EN is unknown where en-GB is not. A region counts only in
    // some rows: en-AU has its own nation but en-AU-x falls to 3, and fr-CA answers 5 like fr,
    // although language 12 with sublanguage 3 gives 9 above.
    struct {
        const wchar_t* pszLocale;
        int nNation;
    } const tabLocales[] = {{L"fr", 5},      {L"fr-CA", 5}, {L"en-GB", 3}, {L"en-AU", 4},
                            {L"en-AU-x", 3}, {L"EN", -1},   {L"sh", 25},   {L"hr-HR", 25},
                            {L"hi", 50},     {L"xx", -1},   {L"", 0},      {nullptr, 0}};
    for (const auto& st : tabLocales)
        EXPECT_EQ(nLocaleVersNation(st.pszLocale), st.nNation) << (st.pszLocale ? st.pszLocale : L"(null)");
}

TEST(CodePage, ProductLanguages) {
    EXPECT_EQ(LANG_To_ELangueProduit(4), ELANGUEPRODUIT_CHINOIS);
    EXPECT_EQ(LANG_To_ELangueProduit(12), ELANGUEPRODUIT_FRANCAIS);
    // Numbers other than 4 and 12 fall back to English, those beyond the range of languages
    // included.
    for (unsigned n : {0u, 3u, 5u, 9u, 11u, 13u, 400u})
        EXPECT_EQ(LANG_To_ELangueProduit(n), ELANGUEPRODUIT_ANGLAIS);
    EXPECT_EQ(ELangueProduit_To_LANG(ELANGUEPRODUIT_FRANCAIS), 12u);
    EXPECT_EQ(ELangueProduit_To_LANG(ELANGUEPRODUIT_ANGLAIS), 9u);
    EXPECT_EQ(ELangueProduit_To_LANG(ELANGUEPRODUIT_CHINOIS), 4u);
    // A value outside the enumeration must also fall back to English, language 9.
    EXPECT_EQ(ELangueProduit_To_LANG(static_cast<_ELangueProduit>(7)), 9u);
}

TEST(CodePage, ConversionKindsOfTheRuntimesTextTypes) {
    // A current code page other than 1252 is needed to tell the rows that always write 1252 (121,
    // 122) from those that write the current one (130, 131).
    tavrin::pclGetInfoLocale()->SetCurrent(204, 1251, 1049);
    struct {
        unsigned nType;
        int bDynamic;
        unsigned nAnswer;
        uint32_t dwCodePage;  // 0xFFFF: not written
    } const tabCases[] = {{18, 1, 19, 0xFFFF},   {18, 0, 18, 0xFFFF}, {110, 1, 16, 0xFFFF},
                          {110, 0, 110, 0xFFFF}, {121, 0, 16, 1252},  {122, 0, 110, 1252},
                          {122, 1, 16, 1252},    {126, 0, 16, 0},     {127, 0, 110, 0},
                          {130, 0, 16, 1251},    {131, 1, 16, 1251},  {50, 0, 50, 0xFFFF}};
    for (const auto& st : tabCases) {
        unsigned nFlags = 0;
        // 0xFFFF is put in first, so finding it again proves that the call wrote nothing. A
        // written 0, as for types 126 and 127, stays distinct from that, and flag 0x40 must be set
        // in exactly the rows where a code page was written.
        STOCAW stConversion{0xFFFF};
        EXPECT_EQ(PrepareConversionAnsiUnicode(st.nType, nFlags, stConversion, st.bDynamic, 1), st.nAnswer)
            << st.nType;
        EXPECT_EQ(stConversion.dwCodePage, st.dwCodePage) << st.nType;
        EXPECT_EQ(nFlags, st.dwCodePage == 0xFFFF ? 0u : 0x40u) << st.nType;
    }
    STOCAW stConversion{0};
    EXPECT_EQ(PrepareConversionUnicodeAnsi(131, stConversion), 1);
    EXPECT_EQ(stConversion.dwCodePage, 1251u);
    EXPECT_EQ(PrepareConversionUnicodeAnsi(19, stConversion), 0);
    // Puts back the settings that other tests expect to find.
    tavrin::pclGetInfoLocale()->SetCurrent(0, 1252, 1036);
}

TEST(CodePage, ProcessLocaleSettings) {
    // A null locale only asks for the current one. The answer is copied because later calls to
    // setlocale may overwrite its storage.
    const std::string sSaved = setlocale(LC_ALL, nullptr);
    // Charsets without a locale of their own answer their code page and leave the locale alone.
    EXPECT_EQ(ChangeLocale(0), 1252);
    EXPECT_EQ(ChangeLocale(238), 1250);
    EXPECT_EQ(ChangeLocale(3), 0);
    EXPECT_STREQ(setlocale(LC_ALL, nullptr), sSaved.c_str());
    // The Greek locale name is a Windows one: the GNU C library does not know it, Windows' does.
#ifdef _WIN32
    EXPECT_EQ(ChangeLocale(161), 1);
    setlocale(LC_ALL, sSaved.c_str());
#else
    EXPECT_EQ(ChangeLocale(161), 0);
#endif

    // The Windows C run time the build links has no UTF-8 locale to give.
    const char* pszUTF8 = SetLocaleUTF8();
#ifdef _WIN32
    if (pszUTF8 == nullptr) return;
#endif
    ASSERT_NE(pszUTF8, nullptr);
    std::string sCtype = setlocale(LC_CTYPE, nullptr);
    // Lower case lets one search find both UTF-8 and utf8. The cast is needed because tolower is
    // undefined for negative values other than EOF.
    for (char& c : sCtype) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(sCtype.find("utf"), std::string::npos) << sCtype;
    EXPECT_STREQ(UnsetLocale(LC_CTYPE), "C");
    // Restores every category, since UnsetLocale has just left LC_CTYPE at C.
    setlocale(LC_ALL, sSaved.c_str());
}

}  // namespace
