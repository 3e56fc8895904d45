// Growable text builders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/system_conversions.h"
#include "toolkit/code_page_conversion.h"
#include "toolkit/string_concat.h"

namespace {

TEST(CXYStringConcat, GrowsInWholeSteps) {
    CXYStringConcat<wchar_t> cl;
    EXPECT_STREQ(cl.pszGet(), L"");
    EXPECT_EQ(cl.m_pData, nullptr);
    ASSERT_TRUE(cl.Add(L"a", 1));
    EXPECT_EQ(cl.m_nCapacite, 1024u);
    const std::wstring s(1023, L'b');
    ASSERT_TRUE(cl.Add(s.c_str()));
    EXPECT_EQ(cl.m_nCapacite, 1024u);
    EXPECT_EQ(cl.nGetLongueur(), 1024);
    EXPECT_EQ(cl.m_pData[1024], 0);
    CXYStringConcat<wchar_t> clDirect;
    const std::wstring sMille(1024, L'c');
    ASSERT_TRUE(clDirect.Add(sMille.c_str(), 1024));
    EXPECT_EQ(clDirect.m_nCapacite, 2048u);
    // Emptied by its owner: the buffer stays.
    wchar_t* p = clDirect.m_pData;
    clDirect.m_nLongueur = 0;
    EXPECT_STREQ(clDirect.pszGet(), L"");
    clDirect.Add(L"x");
    EXPECT_EQ(clDirect.m_pData, p);
    // A step of 0 is the default step.
    CXYStringConcat<char> clPasNul(0);
    ASSERT_TRUE(clPasNul.AddAnsi("x", 1, 0));
    EXPECT_EQ(clPasNul.m_nCapacite, 1024u);
    // A long run of appends reallocates a logarithmic number of times, in whole steps.
    CXYStringConcat<char> clLong;
    int nCroissances = 0;
    for (int i = 0; i < 200000; ++i) {
        const size_t nAvant = clLong.m_nCapacite;
        ASSERT_TRUE(clLong.AddAnsi("x", 1, 0));
        if (clLong.m_nCapacite != nAvant) {
            ++nCroissances;
            EXPECT_EQ(clLong.m_nCapacite % 1024, 0u);
        }
    }
    EXPECT_LT(nCroissances, 20);
    // Appending its own text.
    ASSERT_TRUE(cl.Add(cl.pszGet(), 3));
    EXPECT_EQ(cl.nGetLongueur(), 1027);
    EXPECT_EQ(std::wstring(cl.pszGet() + 1024), L"abb");
    // Its own text again where the room is there already, up to the last unit of it (the
    // terminator goes just past the capacity), then one unit past it, where the buffer moves while
    // the text is read.
    ASSERT_EQ(cl.m_nCapacite, 2048u);
    ASSERT_TRUE(cl.Add(cl.pszGet() + 1024, 3));
    EXPECT_EQ(std::wstring(cl.pszGet() + 1024), L"abbabb");
    const wchar_t* pAvant = cl.m_pData;
    const auto nLibre = static_cast<intptr_t>(cl.m_nCapacite) - cl.nGetLongueur();
    ASSERT_TRUE(cl.Add(cl.pszGet() + 1, nLibre));
    EXPECT_EQ(cl.m_pData, pAvant);
    EXPECT_EQ(cl.nGetLongueur(), 2048);
    EXPECT_EQ(cl.m_pData[2048], 0);
    EXPECT_EQ(std::wstring(cl.pszGet() + 1030), std::wstring(1018, L'b'));
    ASSERT_TRUE(cl.Add(cl.pszGet(), 2));
    EXPECT_EQ(cl.nGetLongueur(), 2050);
    EXPECT_EQ(std::wstring(cl.pszGet() + 2046), L"bbab");
}

TEST(CXYStringConcat, Numbers) {
    struct {
        int64_t nValeur;
        int nLargeur;
        const char* pszAttendu;
    } const CASES[] = {
        {7, 2, "07"},
        {0, 2, "0"},
        {-7, 3, "-7"},
        {12345, 3, "12345"},
        {5, -1, "5"},
        {9000000000, 12, "009000000000"},
        {1, 40, "0000000000000000000000000000000000000001"},
    };
    for (const auto& stCas : CASES) {
        CXYStringConcat<char> clA;
        CXYStringConcat<wchar_t> clW;
        ASSERT_TRUE(clA.AddNumber(stCas.nValeur, stCas.nLargeur));
        ASSERT_TRUE(clW.AddNumber(stCas.nValeur, stCas.nLargeur));
        EXPECT_STREQ(clA.pszGet(), stCas.pszAttendu);
        EXPECT_EQ(std::wstring(clW.pszGet()),
                  std::wstring(stCas.pszAttendu, stCas.pszAttendu + strlen(stCas.pszAttendu)));
    }
    CXYStringConcat<wchar_t> cl;
    cl.AddNumberHexa(static_cast<unsigned char>(10));
    cl.AddNumberHexa(static_cast<unsigned short>(0xBEEF));
    cl.AddNumberHexa(0xABCu);
    cl.AddNumberHexa(uint64_t{1});
    EXPECT_STREQ(cl.pszGet(), L"0ABEEF00000ABC0000000000000001");
    CXYStringConcat<char> clBits;
    clBits.AddNumberBinary(6, 1);
    clBits.AddNumberBinary(6, 0);
    EXPECT_STREQ(clBits.pszGet(), "0000011001100000");
    char sz[8] = "42";
    CXYStringConcat<char>::_AddPrefix0(sz, 5);
    EXPECT_STREQ(sz, "00042");
}

TEST(CXYStringConcat, SearchingComparingAndPadding) {
    CXYStringConcat<wchar_t> clVide;
    EXPECT_EQ(clVide.nPos(L'a', 0), -1);
    EXPECT_EQ(clVide.nPos(L"a", 0), -1);
    EXPECT_TRUE(clVide.bEstEgal(L""));
    EXPECT_FALSE(clVide.bEstEgal(L"a"));
    CXYStringConcat<wchar_t> cl;
    cl.Add(L"abcabc");
    EXPECT_EQ(cl.nPos(L'c', 3), 5);
    EXPECT_EQ(cl.nPos(L"bc", 2), 4);
    EXPECT_EQ(cl.nPos(L"x", 0), -1);
    cl.Majuscule();
    EXPECT_TRUE(cl.bEstEgal(L"ABCABC"));
    CXYStringConcat<char> clA;
    clA.AddAnsi("ab", 2, 0);
    ASSERT_TRUE(clA.Complete(5, ' '));
    EXPECT_STREQ(clA.pszGet(), "ab   ");
    clA.AddAnsi("x", 1, 0);
    ASSERT_TRUE(clA.Complete(5, ' '));
    EXPECT_STREQ(clA.pszGet(), "ab   x");
}

TEST(CXYStringConcat, ConversionsOnTheWayIn) {
    CXYStringConcat<wchar_t> clW;
    ASSERT_TRUE(clW.AddAnsi("\xE9t\xE9", 3, 1252));
    ASSERT_TRUE(clW.AddWide(L"!", 1, 0));
    EXPECT_STREQ(clW.pszGet(), L"\u00E9t\u00E9!");
    CXYStringConcat<char> clA;
    ASSERT_TRUE(clA.AddWide(L"\u00E9\u20AC", 2, 65001));
    ASSERT_TRUE(clA.AddAnsiToUTF8("\xE9", 1, 1252));
    ASSERT_TRUE(clA.AddAnsi("\xFF", 1, 1252));  // bytes as they are
    EXPECT_STREQ(clA.pszGet(), "\xC3\xA9\xE2\x82\xAC\xC3\xA9\xFF");
    char sz[8] = {};
    EXPECT_EQ(CXYStringConcat<char>::_nUTF8ToX("\xC3\xA9", 2, sz, 1252), 1);
    EXPECT_EQ(sz[0], '\xE9');
    // A text that cannot be converted is reported and appends nothing; Windows' own conversion
    // reads it as U+FFFD.
    const intptr_t nAvant = clW.nGetLongueur();
    if (pgntest::kbConversionsWindows) {
        EXPECT_TRUE(clW.AddAnsi("\xC3", 1, 65001));
        EXPECT_EQ(clW.nGetLongueur(), nAvant + 1);
        EXPECT_EQ(clW.m_pData[nAvant], L'\uFFFD');
    } else {
        EXPECT_FALSE(clW.AddAnsi("\xC3", 1, 65001));
        EXPECT_EQ(clW.nGetLongueur(), nAvant);
        EXPECT_EQ(clW.m_pData[nAvant], 0);
    }
    EXPECT_TRUE(clW.AddAnsi(nullptr, 4, 1252));
}

TEST(CXYStringConcat, WideToUTF8WithAsciiAroundOtherCharacters) {
    // ASCII before, between and after other characters, a surrogate pair among them: the UTF-8 the
    // converter writes for the whole text. The ASCII ahead is read eight characters at a time: the
    // first other character just before, at and after such a block's end, and ASCII texts that end
    // inside a block.
    std::vector<std::wstring> vTextes = {
        std::wstring(L"SELECT 1"), std::wstring(L"a\u00E9b"), std::wstring(L"\u00E9abc"),
        std::wstring(L"abc\u20AC"), std::wstring(L"x") + static_cast<wchar_t>(0x7F) + L"\u0080y",
        std::wstring(L"ab\U0001F600cd")};
    for (size_t nAscii : {7u, 8u, 9u, 15u, 16u, 17u, 23u}) {
        vTextes.push_back(std::wstring(nAscii, L'a') + L"\u00E9" + std::wstring(nAscii, L'b'));
        vTextes.push_back(std::wstring(nAscii, L'c') + static_cast<wchar_t>(0x80));
        vTextes.push_back(std::wstring(nAscii, L'd'));
    }
    for (const std::wstring& s : vTextes) {
        const int nAttendu =
            WideCharToMultiByte(65001, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
        std::string sAttendu(static_cast<size_t>(nAttendu), '\0');
        WideCharToMultiByte(65001, 0, s.data(), static_cast<int>(s.size()), sAttendu.data(), nAttendu,
                            nullptr, nullptr);
        CXYStringConcat<char> clU;
        ASSERT_TRUE(clU.AddAnsi("<", 1, 0));
        ASSERT_TRUE(clU.AddWide(s.data(), static_cast<intptr_t>(s.size()), 65001));
        EXPECT_EQ(std::string(clU.m_pData, static_cast<size_t>(clU.m_nLongueur)), "<" + sAttendu);
        EXPECT_EQ(clU.m_pData[clU.m_nLongueur], 0);
    }
}

}  // namespace
