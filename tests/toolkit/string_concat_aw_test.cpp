// The SQL text builder in its two modes, with non-ASCII and multi-byte text.
#include <gtest/gtest.h>

#include <string>

#include "common/system_conversions.h"
#include "toolkit/string_concat_aw.h"

namespace {

std::string A(CTStringConcatAW& cl) {
    return cl.pszGetA();
}

std::wstring W(CTStringConcatAW& cl) {
    return cl.pszGetW();
}

TEST(CTStringConcatAW, EightBitModeConvertsOnTheWayInAndCachesTheWideForm) {
    CTStringConcatAW cl(65001, 1252);
    EXPECT_STREQ(cl.pszGetA(), "");
    EXPECT_STREQ(cl.pszGetW(), L"");
    ASSERT_TRUE(cl.Add(L"\u00E9", 1));
    EXPECT_EQ(cl.m_clA.nGetLongueur(), 2);
    EXPECT_EQ(A(cl), "\xC3\xA9");
    EXPECT_EQ(W(cl), L"\u00E9");
    // Read again: the cache is used as it is.
    const wchar_t* pCache = cl.m_clW.m_pData;
    cl.m_clW.m_pData[0] = L'#';
    EXPECT_EQ(cl.pszGetW(), pCache);
    EXPECT_EQ(W(cl), L"#");
    // Nothing to add keeps the cache; a change empties it.
    ASSERT_TRUE(cl.Add(static_cast<const wchar_t*>(nullptr), 3));
    ASSERT_TRUE(cl.Add("x", 0, 1252));
    EXPECT_EQ(cl.m_clW.nGetLongueur(), 1);
    ASSERT_TRUE(cl.Add("\xE9", 1, static_cast<unsigned>(-1)));  // in the output code page
    EXPECT_EQ(cl.m_clW.nGetLongueur(), 0);
    ASSERT_TRUE(cl.Add("\xFF\xFE", 2, 65001));  // the text's own code page: bytes as they are
    ASSERT_TRUE(cl.AddUTF8("\xE2\x82\xAC", 3));
    ASSERT_TRUE(cl.Add("\x80", 1, 1251));  // through wide text
    ASSERT_TRUE(cl.AddNumber(5, 2));
    EXPECT_EQ(A(cl),
              "\xC3\xA9\xC3\xA9\xFF\xFE\xE2\x82\xAC\xD0\x82"
              "05");
    ASSERT_TRUE(cl.AddNumberHexa(static_cast<unsigned char>(0xAB)));
    EXPECT_EQ(cl.cGetCharA(cl.nGetLongueur() - 1), 'B');
    EXPECT_FALSE(cl.bIsCharSpace(0));
}

TEST(CTStringConcatAW, WideModeReadsEightBitInputInTheOutputCodePage) {
    CTStringConcatAW cl(CTStringConcatAW::CODEPAGE_UNICODE, 1252);
    ASSERT_TRUE(cl.Add("caf\xE9 ", 5, static_cast<unsigned>(-1)));
    ASSERT_TRUE(cl.AddUTF8("\xE2\x82\xAC", 3));
    ASSERT_TRUE(cl.AddNumber(5, 2));
    EXPECT_EQ(W(cl), L"caf\u00E9 \u20AC05");
    EXPECT_EQ(A(cl),
              "caf\xE9 \x80"
              "05");
    EXPECT_TRUE(cl.bIsCharSpace(4));
    EXPECT_EQ(cl.cGetCharW(3), L'\u00E9');
    // Text that cannot be converted is reported and adds nothing; Windows' own conversion reads it
    // as U+FFFD.
    const std::wstring sPlus = pgntest::kbConversionsWindows ? L"\uFFFD" : L"";
    EXPECT_EQ(cl.AddUTF8("\xC3", 1), pgntest::kbConversionsWindows);
    EXPECT_EQ(W(cl), L"caf\u00E9 \u20AC05" + sPlus);
    CTString clNom(L" x");
    ASSERT_TRUE(cl.Add(clNom));
    EXPECT_EQ(W(cl), L"caf\u00E9 \u20AC05" + sPlus + L" x");
}

TEST(CTStringConcatAW, InsertingAtMasterPositions) {
    CTStringConcatAW cl(65001, 1252);
    cl.Add(L"\u00E9x", 2);
    ASSERT_TRUE(cl.Insert(L"-", 1, 2));  // byte 2 is before x
    EXPECT_EQ(W(cl), L"\u00E9-x");
    ASSERT_TRUE(cl.Insert(L"<", 1, cl.nGetLongueur()));
    ASSERT_TRUE(cl.Insert(L">", 1, -1));
    EXPECT_EQ(W(cl), L"\u00E9-x<>");
    ASSERT_TRUE(cl.Insert("\xE9", 1, 0));  // 8-bit text in the output code page
    EXPECT_EQ(W(cl), L"\u00E9\u00E9-x<>");
    CTStringConcatAW clW(CTStringConcatAW::CODEPAGE_UNICODE, 1252);
    ASSERT_TRUE(clW.Insert(L"b", 1, 5));
    ASSERT_TRUE(clW.Insert(L"a", 1, 0));
    ASSERT_TRUE(clW.Insert("\xE9", 1, 1));
    EXPECT_EQ(W(clW), L"a\u00E9b");
}

TEST(CTStringConcatAW, ReplacingRangesAndPatternsInBothModes) {
    for (int nTexte : {CTStringConcatAW::CODEPAGE_UNICODE, 65001, 1252}) {
        CTStringConcatAW cl(nTexte, 1252);
        cl.Add(L"abcdef", 6);
        ASSERT_TRUE(cl.Remplace(1, -1, L"Z", 1));
        EXPECT_EQ(W(cl), L"aZ") << nTexte;
        cl.Tronque(0);
        cl.Add(L"abcdef", 6);
        ASSERT_TRUE(cl.Remplace(1, 2, L"XYZ", 3));
        EXPECT_EQ(W(cl), L"aXYZdef") << nTexte;
        ASSERT_TRUE(cl.Remplace(0, 1, "\xE9", 1));
        EXPECT_EQ(W(cl), L"\u00E9XYZdef") << nTexte;

        cl.Tronque(0);
        cl.Add(L"l'arbre d'o'", 12);
        ASSERT_TRUE(cl.Remplace(L"'", 1, L"''", 2, 0));
        EXPECT_EQ(W(cl), L"l''arbre d''o''") << nTexte;
        ASSERT_TRUE(cl.Remplace("''", 2, "\"", 1, 3));
        EXPECT_EQ(W(cl), L"l''arbre d\"o\"") << nTexte;
        ASSERT_TRUE(cl.Remplace(L"r", 1, L"R", 1, 0));  // same length: in place
        EXPECT_EQ(W(cl), L"l''aRbRe d\"o\"") << nTexte;
        ASSERT_TRUE(cl.Remplace(L"this pattern is longer", 22, L"", 0, 0));
        ASSERT_TRUE(cl.Remplace(L"", 0, L"x", 1, 0));
        ASSERT_TRUE(cl.Remplace(L"R", 1, nullptr, 0, 0));
        EXPECT_EQ(W(cl), L"l''abe d\"o\"") << nTexte;
    }
    // Wide mode: a pattern that replaces nothing still empties the 8-bit cache.
    CTStringConcatAW clW(CTStringConcatAW::CODEPAGE_UNICODE, 1252);
    clW.Add(L"abc", 3);
    clW.pszGetA();
    ASSERT_TRUE(clW.Remplace(L"abcd", 4, L"", 0, 0));
    EXPECT_EQ(clW.m_clA.nGetLongueur(), 0);
}

TEST(CTStringConcatAW, CuttingAndSearching) {
    for (int nTexte : {CTStringConcatAW::CODEPAGE_UNICODE, 1252}) {
        CTStringConcatAW cl(nTexte, 1252);
        EXPECT_EQ(cl.nPos(L'a', 0), -1);
        EXPECT_EQ(cl.nPos("a", 0), -1);
        cl.Add(L"abcde", 5);
        cl.pszGetA();
        cl.pszGetW();
        cl.Tronque(5);  // the text stays, the cache goes
        EXPECT_EQ(cl.bModeUnicode() ? cl.m_clA.nGetLongueur() : cl.m_clW.nGetLongueur(), 0) << nTexte;
        EXPECT_EQ(W(cl), L"abcde") << nTexte;
        cl.Tronque(6);
        EXPECT_EQ(W(cl), L"abcde") << nTexte;
        cl.Coupe(2, 10);
        EXPECT_EQ(W(cl), L"ab") << nTexte;
        cl.Add(L"cdcd", 4);
        cl.Coupe(1, 2);
        EXPECT_EQ(W(cl), L"adcd") << nTexte;
        EXPECT_EQ(cl.nPos(L'd', 2), 3) << nTexte;
        EXPECT_EQ(cl.nPos('c', 0), 2) << nTexte;
        EXPECT_EQ(cl.nPos(L"cd", 0), 2) << nTexte;
        EXPECT_EQ(cl.nPos("dc", 0), 1) << nTexte;
        EXPECT_EQ(cl.nPos(L"\u4E2D", 0), -1) << nTexte;
        cl.Coupe(0, 10);
        EXPECT_EQ(W(cl), L"") << nTexte;
    }
}

TEST(CTStringConcatAW, MultiByteCharactersAreNeverCut) {
    // UTF-8: upper case through the wide form, a wide character found by its byte sequence.
    CTStringConcatAW clU(65001, 1252);
    clU.Add(L"\u00E9t\u00E9 \u00E0 x", 7);
    clU.Majuscule();
    EXPECT_EQ(A(clU), "\xC3\x89T\xC3\x89 \xC3\x80 X");
    EXPECT_EQ(clU.nPos(L'\u00C9', 1), 3);
    EXPECT_EQ(clU.nPos(L'\u00C0', 0), 6);

    // Shift-JIS: the second byte of U+30BD is 0x5C, the byte of a backslash.
    CTStringConcatAW clJ(932, 932);
    ASSERT_TRUE(clJ.Add(L"\u30BD\\a", 3));
    ASSERT_EQ(A(clJ),
              "\x83\x5C\x5C"
              "a");
    EXPECT_EQ(clJ.nPos(L'\\', 0), 2);
    EXPECT_EQ(clJ.nPos('\\', 0), 2);
    EXPECT_EQ(clJ.nPos(L"\\a", 0), 2);
    ASSERT_TRUE(clJ.Remplace(L"\\", 1, L"\\\\", 2, 0));
    EXPECT_EQ(W(clJ), L"\u30BD\\\\a");
    clJ.Majuscule();
    EXPECT_EQ(W(clJ), L"\u30BD\\\\A");

    // A capital the code page cannot write keeps its small letter.
    CTStringConcatAW clL(28591, 28591);
    ASSERT_TRUE(clL.Add(L"\u00FFa", 2));
    clL.Majuscule();
    EXPECT_EQ(W(clL), L"\u00FFA");
}

}  // namespace
