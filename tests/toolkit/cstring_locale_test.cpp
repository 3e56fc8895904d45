/*
 * Checks how names are folded and compared: by option bits, in dictionary order, in number order
 * and by the host language's own options. The plain options add up: 1 raises case, 2 drops
 * accents, 4 drops blanks and punctuation, 0x100 lowers case. The host language uses other bits
 * for the same ideas, so the two sets must not be mixed. Results depend on the runtime's current
 * code page, which the fixture sets before each test and sets again afterwards. The last test
 * takes the locale service away and checks the plain ASCII rules that remain.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/runtime/locale_service.h"
#include "toolkit/cstring_locale.h"
#include "toolkit/execution_frame.h"

namespace {

// The current settings are shared by the whole process. Setting them on both sides keeps a test
// that switches to UTF-8 from changing the next one, or tests outside this fixture.
class CStringLocale : public ::testing::Test {
protected:
    void SetUp() override { tavrin::pclGetInfoLocale()->SetCurrent(0, 1252, 1036); }
    void TearDown() override { tavrin::pclGetInfoLocale()->SetCurrent(0, 1252, 1036); }

    static std::wstring sMap(unsigned nOptions, const wchar_t* psz) {
        wchar_t sz[128];
        // The count leaves out the terminator. Zero stands both for a text folded to nothing and
        // for a failure, and both become the empty string here.
        const int n = STR_nMapStringEx(nOptions, sz, 128, psz, -1);
        return std::wstring(sz, n > 0 ? static_cast<size_t>(n) : 0);
    }
    static std::string sMapA(unsigned nOptions, const char* psz) {
        char sz[128];
        const int n = STR_nMapStringEx(nOptions, sz, 128, psz, -1);
        return std::string(sz, n > 0 ? static_cast<size_t>(n) : 0);
    }
};

TEST_F(CStringLocale, TheRuntimesCurrentSettings) {
    ASSERT_NE(STR_piGetInfoLocale(), nullptr);
    EXPECT_EQ(STR_nGetCurrentCodePage(), 1252);
    EXPECT_EQ(STR_nGetCurrentLCID(), 1036);
    EXPECT_EQ(STR_nGetSafeCurrentLCID(), 1036);
    tavrin::pclGetInfoLocale()->SetCurrent(127, 65001, 1033);
    // With charset 127 current, the public function answers 0 and the internal one the stored 127.
    EXPECT_EQ(STR_nGetCurrentChangeCharset(), 0);
    EXPECT_EQ(STR_nGetCurrentChangeCharsetInterne(), 127);
    EXPECT_EQ(STR_nGetCurrentCodePage(), 65001);
}

TEST_F(CStringLocale, MappingFoldsCaseAccentsAndPunctuation) {
    // One character gives at most one: ß and ǆ have no single capital here and stay, and Œ is not
    // split into two letters. Option 7 is 1+2+4, so l'Été, déjà! loses its apostrophe, comma,
    // blank and exclamation mark as well as its accents, and gives LETEDEJA.
    struct {
        unsigned nOptions;
        const wchar_t* pszIn;
        const wchar_t* pszOut;
    } const tabCases[] = {
        {1, L"Élan vital", L"ÉLAN VITAL"},
        {3, L"Élan vital", L"ELAN VITAL"},
        {3, L"ÿ œuvre Łódź ça", L"Y ŒUVRE LODZ CA"},
        {2, L"Crème brûlée", L"Creme brulee"},
        {2, L"cafe\u0301", L"cafe"},  // a combining accent goes with the accents
        {0x100, L"ÉCOLE Ÿ ΑΒΓ ДОМ", L"école ÿ αβγ дом"},
        {1, L"straße ǆ ω", L"STRAßE ǆ Ω"},
        {4, L"a-b, c.d!\t(e)", L"abcde"},
        {7, L"l'Été, déjà!", L"LETEDEJA"},
        {0, L"Inchangé", L"Inchangé"},
    };
    for (const auto& st : tabCases) EXPECT_EQ(sMap(st.nOptions, st.pszIn), st.pszOut) << st.pszIn;
    // 8-bit texts are in the runtime's code page: 1252 here, then UTF-8.
    EXPECT_EQ(sMapA(3, "\xC9t\xE9 \x9C"), "ETE \x8C");
    // The same letters now take two bytes each, so the five bytes of the next text shrink to three
    // when the accents go.
    tavrin::pclGetInfoLocale()->SetCurrent(65001, 65001, 1036);
    EXPECT_EQ(sMapA(3, "\xC3\x89t\xC3\xA9"), "ETE");
    EXPECT_EQ(sMapA(0x100, "\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
}

TEST_F(CStringLocale, MapAndCompareAgree) {
    const std::vector<const wchar_t*> tabTexts = {L"Clients", L"clients", L"CLIENTS", L"Clïents", L"Client",
                                                  L"Éte",     L"ete",     L"Été",     L"e-te",    L"ETE ",
                                                  L"Cli\u0308ents", L"",     L"\u0301",  L"id",      L"ID2"};
    // Every pair is compared in both orders under each option. The texts include some that fold to
    // nothing or lose a character in the middle: with option 2 a lone U+0301 equals the empty
    // text, so a comparison cannot simply walk both texts in step.
    for (unsigned nOptions : {0u, 1u, 2u, 3u, 7u})
        for (const wchar_t* pszA : tabTexts)
            for (const wchar_t* pszB : tabTexts) {
                const int nMap = sMap(nOptions, pszA).compare(sMap(nOptions, pszB));
                const int nCompare = STR_piGetInfoLocale()->nCompareW(1036, nOptions, pszA, -1, pszB, -1);
                // Equal exactly when the maps are, and in the order of the maps otherwise.
                EXPECT_EQ(nMap < 0 ? -1 : nMap > 0 ? 1 : 0, nCompare) << nOptions << " " << pszA << " " << pszB;
            }
    // Lengths given: only that much of each text is compared.
    EXPECT_EQ(STR_piGetInfoLocale()->nCompareW(1036, 1, L"Nomade", 3, L"NOM", -1), 0);
    // NO is a prefix of NOM, so the shorter text comes first.
    EXPECT_EQ(STR_piGetInfoLocale()->nCompareW(1036, 1, L"Nom", 2, L"NOM", 3), -1);
}

TEST_F(CStringLocale, ComparisonsOfNames) {
    EXPECT_EQ(STR_nCompareW(L"Clients", L"CLIËNTS", 3), 0);
    // Option 1 folds case alone, so Ë still differs from e; the 3 of the line above folds both.
    EXPECT_NE(STR_nCompareW(L"Clients", L"CLIËNTS", 1), 0);
    EXPECT_LT(STR_nCompareW(L"abc", L"abd", 3), 0);
    // The function itself adds the folding of case, hence the 0 as options. STR_nAcCompare does
    // the same for accents.
    EXPECT_EQ(STR_nUpCompareW(L"abc", L"ABC", 0), 0);
    EXPECT_EQ(STR_nAcCompare(L"été", L"ete", 0), 0);
    EXPECT_EQ(STR_nCompareA("\xC9T\xC9", "ete", 3), 0);  // 1252
    EXPECT_EQ(STR_nUpCompareA("abc", "ABC", STR_OPT_CURRENT_LCID), 0);

    // Null sorts before everything here, even before the empty text, while STR_nEmptyNullCompare
    // below takes the two as equal.
    EXPECT_LT(STR_nNullCompare(nullptr, L"a", 3), 0);
    EXPECT_GT(STR_nNullCompare(L"a", nullptr, 3), 0);
    EXPECT_EQ(STR_nNullCompare(nullptr, nullptr, 3), 0);
    EXPECT_LT(STR_nNullCompare(nullptr, L"", 3), 0);
    EXPECT_EQ(STR_nEmptyNullCompare(nullptr, L"", 3), 0);
    EXPECT_GT(STR_nEmptyNullCompare(L"x", nullptr, 3), 0);
    EXPECT_EQ(STR_nEmptyNullCompare(L"X", L"x", 3), 0);

    // The third argument is the number of characters, the fourth the options. Three characters are
    // ABC on both sides; the fourth sets D against X and gives -1.
    EXPECT_EQ(STR_nNCompare(L"ABCdef", L"abcxyz", 3, 3), 0);
    EXPECT_EQ(STR_nNCompare(L"ABCdef", L"abcxyz", 4, 3), -1);
    EXPECT_EQ(STR_nNCompare<char>("ab", "abc", 2, 0), 0);
    EXPECT_EQ(STR_nNCompare<char>(nullptr, "", 5, 0), 0);
    EXPECT_EQ(STR_nNullNCompare(nullptr, L"a", 1, 0), -1);

    // The answers follow the Win32 CompareString convention: 1 for less, 2 for equal, 3 for
    // greater. A test against 0 would be wrong here.
    EXPECT_EQ(__STR_CompareStringEx<wchar_t>(3, L"Nom", -1, L"NOM", -1), 2);
    EXPECT_EQ(__STR_CompareStringEx<wchar_t>(0, L"a", -1, L"b", -1), 1);
    EXPECT_EQ(__STR_CompareStringEx<char>(0, "b", 1, "a", 1), 3);
    EXPECT_EQ(STR_nCompareCharSoupleW(L'é', L'E'), 0);
    EXPECT_EQ(STR_nCompareCharSoupleA('\xE9', 'E'), 0);
}

TEST_F(CStringLocale, LexicalOrderPutsAccentedLettersWithTheirBase) {
    // Code points put 'é' after 'z'; the dictionary puts it between 'e' and 'f'.
    EXPECT_GT(STR_nCompareW(L"é", L"f", 0), 0);
    EXPECT_LT(STR_nCompareCharLexicoW(L'é', L'f', 0), 0);
    EXPECT_GT(STR_nCompareCharLexicoW(L'é', L'e', 0), 0);
    EXPECT_LT(STR_nCompareCharLexicoA('\xE9', 'f', 0), 0);
    // Accents decide only between texts with the same letters: cote comes before côte, but côte
    // still comes before coter because the latter has one letter more.
    EXPECT_LT(STR_nCompareStringLexicoW(L"cote", -1, L"côte", -1, 0), 0);
    EXPECT_LT(STR_nCompareStringLexicoW(L"côte", -1, L"coter", -1, 0), 0);
    EXPECT_LT(STR_nCompareStringLexicoW(L"abc", 2, L"abc", 3, STR_OPT_CURRENT_LCID), 0);

    char szA[64], szB[64];
    const int nA = STR_MapStringSortEx(szA, 64, "c\xF4te", -1, 0);
    const int nB = STR_MapStringSortEx(szB, 64, "coter", -1, 1);
    ASSERT_GT(nA, 0);
    ASSERT_GT(nB, 0);
    // The keys are built so that a plain byte comparison gives dictionary order. std::string
    // compares bytes as unsigned and uses the given lengths, so high bytes and zeros in a key
    // count properly.
    EXPECT_LT(std::string(szA, static_cast<size_t>(nA)), std::string(szB, static_cast<size_t>(nB)));
}

TEST_F(CStringLocale, BlanksPunctuationAndSingleCharacters) {
    for (wchar_t c : {L' ', L'\t', L',', L'!', L'\u00A0', L'\u2014', L'«'})
        EXPECT_TRUE(STR_bWhiteCharOrPunctW(c)) << static_cast<int>(c);
    for (wchar_t c : {L'a', L'É', L'7', L'ß'}) EXPECT_FALSE(STR_bWhiteCharOrPunctW(c)) << static_cast<int>(c);
    EXPECT_TRUE(STR_bWhiteCharOrPunctA(';'));
    // In 1252 this byte is é, a letter. It is negative where char is signed, so it must not be
    // used as a table index without a cast.
    EXPECT_FALSE(STR_bWhiteCharOrPunctA('\xE9'));

    wchar_t c = 0;
    // With a destination the function returns the mapped character itself; with a null one it
    // returns 1. STR_nMapCharEx below always returns a count instead: 1, or 0 with a zero stored
    // when the character is dropped.
    EXPECT_EQ(STR_nMapCharIgnoreCaseAccent(&c, L'ç'), L'C');
    EXPECT_EQ(c, L'C');
    EXPECT_EQ(STR_nMapCharIgnoreCaseAccent(nullptr, L'ç'), 1);
    EXPECT_EQ(STR_nMapCharEx(0x100, &c, L'Ö'), 1);
    EXPECT_EQ(c, L'ö');
    EXPECT_EQ(STR_nMapCharEx(4, &c, L'.'), 0);
    EXPECT_EQ(c, 0);
    char cA = 0;
    EXPECT_EQ(STR_nMapCharExANSI(1, &cA, '\xE0'), 1);
    EXPECT_EQ(cA, '\xC0');
}

TEST_F(CStringLocale, CreatedAndMeasuredMappings) {
    // Measures count the terminator, unlike the mapping itself: a, b folds to two characters and
    // the answer is 3. The next line is given two characters of abc and also answers 3.
    EXPECT_EQ(STR_nGetMapStringLenEx(4, L"a, b", -1), 3);
    EXPECT_EQ(STR_nGetMapStringLenEx(3, "abc", 2), 3);
    wchar_t* psz = nullptr;
    // Seven characters and the zero make 8. The new text belongs to the caller, who frees it.
    EXPECT_EQ(STR_nCreateMapString(3, &psz, L"Déjà vu"), 8);
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, L"DEJA VU");
    free(psz);
    char* pszA = nullptr;
    // A text folded to nothing still gives an allocated empty string, counted as 1 for its zero,
    // so it can be told from a failure.
    EXPECT_EQ(STR_nCreateMapString(4, &pszA, "..."), 1);
    ASSERT_NE(pszA, nullptr);
    EXPECT_STREQ(pszA, "");
    free(pszA);
    wchar_t* pszStandard = STR_pszCreateStandard(L"Numéro client");
    ASSERT_NE(pszStandard, nullptr);
    EXPECT_STREQ(pszStandard, L"NUMERO CLIENT");
    free(pszStandard);
    EXPECT_EQ(STR_pszCreateStandard(nullptr), nullptr);

    wchar_t sz[16];
    EXPECT_EQ(STR_nMapStringEx_Charset(204, 0x100, sz, 16, L"ДОМ", -1), 3);
    EXPECT_STREQ(sz, L"дом");
    // Two characters are given, so two are mapped, and the result is read by its count, not up to
    // a zero.
    EXPECT_EQ(STR_nMapStringEx_LCID(1033, 1, sz, 16, L"abc", 2), 2);
    EXPECT_EQ(std::wstring(sz, 2), L"AB");
    // A destination too small maps nothing.
    EXPECT_EQ(STR_nMapStringEx(1, sz, 2, L"abc", -1), 0);
}

TEST_F(CStringLocale, CaseChangesInPlace) {
    wchar_t szW[] = L"Hélène ŒUF";
    EXPECT_STREQ(STR_ToUpper(szW), L"HÉLÈNE ŒUF");
    EXPECT_STREQ(STR_ToLower(szW), L"hélène œuf");
    // The Buff form goes by the count alone and passes over the zero in the middle, so c is raised
    // too. The expected text is built with its length for the same reason.
    wchar_t szBuff[] = {L'a', L'b', 0, L'c', 0};
    STR_ToUpperBuff(szBuff, 4);
    EXPECT_EQ(std::wstring(szBuff, 4), std::wstring(L"AB\0C", 4));
    char szA[] = "d\xE9j\xE0";
    EXPECT_STREQ(STR_ToUpper(szA), "D\xC9J\xC0");
    EXPECT_STREQ(STR_ToLower(szA), "d\xE9j\xE0");
    char szBuffA[] = "xy";
    STR_ToUpperBuff(szBuffA, 1);
    EXPECT_STREQ(szBuffA, "Xy");
    // The cast picks the char overload, which a bare nullptr would leave ambiguous.
    EXPECT_EQ(STR_ToUpper(static_cast<char*>(nullptr)), nullptr);
}

TEST_F(CStringLocale, UpperCaseSearch) {
    const wchar_t* pszText = L"Le numéro du Client";
    // The answer points into the original text, not into a folded copy: Client starts at index 13.
    // The searched word is given in capitals already; case is raised in the text alone.
    EXPECT_EQ(STR_pszUpStrstr(pszText, L"CLIENT"), pszText + 13);
    EXPECT_EQ(STR_pszUpStrstr(pszText, L"NUMÉRO"), pszText + 3);
    EXPECT_EQ(STR_pszUpStrstr(pszText, L"NUMERO"), nullptr);  // accents count
    EXPECT_EQ(STR_pszUpStrstr(pszText, L""), pszText);
    EXPECT_EQ(STR_pszUpStrstr(L"ab", L"abc"), nullptr);
}

TEST_F(CStringLocale, FastLogicalCompareOfLatin1) {
    EXPECT_EQ(STR_nCmpLogiqueAnsiFast("\xE9lan", "ELAN"), 0);
    EXPECT_EQ(STR_nCmpLogiqueAnsiFast("\x9C", "\x8C"), 0);
    EXPECT_EQ(STR_nCmpLogiqueAnsiFast("abc", "ab"), 1);
    EXPECT_EQ(STR_nCmpLogiqueAnsiFast("ab", "abc"), -1);
    EXPECT_EQ(STR_nCmpLogiqueAnsiFast("a", "b"), -1);
    EXPECT_EQ(pToNoAccentUpper_Latin1[0xFF], 'Y');
    // The division sign lies among the small letters, whose capitals are 0x20 lower. Subtracting
    // that would turn it into 0xD7, the multiplication sign, so the table keeps it as it is.
    EXPECT_EQ(pToNoAccentUpper_Latin1[0xF7], 0xF7);
    EXPECT_EQ(pToNoAccentUpper_Latin1[0xFE], 0xDE);
}

TEST_F(CStringLocale, HostLanguageOptions) {
    EXPECT_EQ(OptionVG2FlagSTR(0x24), 3u);
    EXPECT_EQ(OptionVG2FlagSTR(0x60), 0x100u);
    EXPECT_EQ(OptionVG2FlagSTR(0x2), 4u);
    EXPECT_EQ(OptionVG2FlagSTR(0x81), 0u);

    wchar_t sz[32];
    EXPECT_EQ(STR_PrepareChaineW(0x1, L"  abc \t", -1, sz, 32), 3);
    EXPECT_STREQ(sz, L"abc");
    // 0x100 takes out the blanks inside and keeps those at the ends, the opposite of 0x1.
    EXPECT_EQ(STR_PrepareChaineW(0x100, L" a b  c ", -1, sz, 32), 5);
    EXPECT_STREQ(sz, L" abc ");
    EXPECT_EQ(STR_PrepareChaineW(0x14, L"Été", -1, sz, 32), 3);
    EXPECT_STREQ(sz, L"ETE");
    // Room for 4 holds three characters and the zero: here a long text is cut, whereas
    // STR_nMapStringEx maps nothing when the room is short.
    EXPECT_EQ(STR_PrepareChaineW(0, L"abcdef", -1, sz, 4), 3);
    EXPECT_STREQ(sz, L"abc");
    char szA[8];
    EXPECT_EQ(STR_PrepareChaineA(0x2, "a.b", -1, szA, 8), 2);
    EXPECT_STREQ(szA, "ab");

    // Options add up, as in 0x98 = 0x80+0x10+0x8 for numbers, case and dictionary order. With
    // 0x80, a9 comes before a10 because 9 is less than 10; without it the character 9 is greater
    // than 1 and the answer turns round.
    struct {
        const wchar_t* pszA;
        const wchar_t* pszB;
        unsigned nOptions;
        int nResult;
    } const tabCases[] = {
        {L"  abc ", L"abc", 0x1, 0}, {L"a b", L"ab", 0x100, 0}, {L"ABC", L"abc", 0x10, 0},
        {L"ABC", L"abc", 0, -1},     {L"Été", L"ete", 0x24, 0}, {L"a,b", L"ab", 0x2, 0},
        {L"a9", L"a10", 0x80, -1},   {L"a9", L"a10", 0, 1},     {L"é", L"f", 0x8, -1},
        {L"é", L"f", 0, 1},          {L"x2", L"X10", 0x98, -1}, {L"ab", L"abc", 0, -1},
    };
    for (const auto& st : tabCases) {
        EXPECT_EQ(STR_ChaineCompareW(st.pszA, -1, st.pszB, -1, st.nOptions), st.nResult)
            << st.pszA << " " << st.pszB << " " << st.nOptions;
    }
    EXPECT_EQ(STR_ChaineCompareA("\xE9", -1, "f", -1, 0x8), -1);
    EXPECT_EQ(STR_ChaineCompareA(" x ", -1, "X", -1, 0x11), 0);
    // Texts beyond the stack work buffers.
    const std::wstring sLongA(20000, L'a'), sLongB = sLongA + L"b";
    EXPECT_EQ(STR_ChaineCompareW(sLongA.c_str(), -1, sLongB.c_str(), -1, 0x10), -1);
}

TEST_F(CStringLocale, NaturalOrderWithNumbers) {
    // Runs of digits compare by value first, and of equal values the one with more leading zeros
    // comes first: a007 before a7. The first such difference decides, so a07b1 comes before a7b01
    // although the second number alone would say the reverse.
    struct {
        const wchar_t* pszA;
        const wchar_t* pszB;
        int nResult;
    } const tabCases[] = {
        {L"a9", L"a10", -1},    {L"a007", L"a7", -1}, {L"a7", L"a007", 1},      {L"file2b", L"file10", -1},
        {L"x10y", L"x10z", -1}, {L"abc", L"abc", 0},  {L"a07b1", L"a7b01", -1}, {L"a", L"a0", -1},
        {L"10", L"9", 1},       {L"b", L"a99", 1},
    };
    for (const auto& st : tabCases) {
        EXPECT_EQ(STR_nCompareRespecteNumeriqueW(st.pszA, -1, st.pszB, -1, 0), st.nResult)
            << st.pszA << " " << st.pszB;
        // Narrowing character by character is right because the table holds ASCII alone.
        const std::string sA(st.pszA, st.pszA + wcslen(st.pszA)), sB(st.pszB, st.pszB + wcslen(st.pszB));
        EXPECT_EQ(STR_nCompareRespecteNumeriqueA(sA.c_str(), -1, sB.c_str(), -1, 0) < 0, st.nResult < 0)
            << sA;
    }
    EXPECT_LT(STR_nCompareRespecteNumeriqueW(L"é1", -1, L"f1", -1, STR_OPT_LEXICAL), 0);
    // The lengths cut the same literal to x and x1, and the shorter comes first.
    EXPECT_LT(STR_nCompareRespecteNumeriqueA("x1", 1, "x1", 2, 0), 0);
}

TEST_F(CStringLocale, WithoutTheServiceASCIIRulesApply) {
    // The pointer is global and the fixture does not restore it. The checks below are EXPECT, not
    // ASSERT, because an early return would leave the tests that follow without a service.
    IInfoLocale* piSaved = CInformationDLL::ms_piInfoLocale;
    CInformationDLL::ms_piInfoLocale = nullptr;
    EXPECT_EQ(STR_nGetCurrentCodePage(), 0);
    EXPECT_EQ(STR_nCompareW(L"Abc", L"aBC", 3), 0);
    EXPECT_LT(STR_nCompareW(L"abc", L"abd", 3), 0);
    // Without the service, a null text still compares equal to an empty one.
    EXPECT_EQ(STR_nCompareW(nullptr, L"", 0), 0);
    EXPECT_EQ(sMap(7, L"a-b c"), L"ABC");
    wchar_t sz[] = L"MiXed";
    EXPECT_STREQ(STR_ToLower(sz), L"mixed");
    CInformationDLL::ms_piInfoLocale = piSaved;
}

}  // namespace
