// Conversions of the runtime-shared strings between widths, UTF forms and code pages, with the
// highest-value marker carried across.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/string_blocks.h"
#include "common/system_conversions.h"
#include "toolkit/xy_string_conversion.h"

namespace {

using CWString = CXYString<wchar_t>;
using CAString = CXYString<char>;

std::string A(const CAString& cl) {
    return std::string(cl.pszGet(), static_cast<size_t>(cl.nGetLongueur()));
}

std::wstring W(const CWString& cl) {
    return std::wstring(cl.pszGet(), static_cast<size_t>(cl.nGetLongueur()));
}

void Marque(const void* p) {
    CBaseStrMem::s_pstHeader(p)->nFlags = XYSTR_FLAG_MARQUEUR;
}

// Every block a test creates is given back.
class XYStringConversion : public pgntest::CBlocsRendusTest {};

TEST_F(XYStringConversion, WideAnd8BitTextInCodePages) {
    CAString clA;
    ASSERT_EQ(clA.__nConversion(L"\u00E9\u20AC", -1, 0, 1252, 0, nullptr), 0);
    EXPECT_EQ(A(clA), "\xE9\x80");
    ASSERT_EQ(clA.nAffecteToUTF8(L"\u00E9", -1), 0);
    EXPECT_EQ(A(clA), "\xC3\xA9");
    ASSERT_EQ(clA.__nConversion(L"ab", 2, 3, 1252, 0, nullptr), 0);
    EXPECT_GE(clA.nGetCapacite(), 5);
    ASSERT_EQ(clA.__nConversion(L"\u4E2D", -1, 0, 1252, 0, "#"), 0);
    EXPECT_EQ(A(clA), "#");
    ASSERT_EQ(clA.__nConversion(nullptr, 3, 0, 1252, 0, nullptr), 0);
    EXPECT_EQ(clA.ptGetBuffer(), nullptr);

    CWString clW;
    // Windows-1252 without flags maps every byte through the toolkit's table.
    ASSERT_EQ(clW.__nConversion("\x80\x81", 2, 0, 1252, 0, nullptr), 0);
    EXPECT_EQ(W(clW), L"\u20AC\u0081");
    ASSERT_EQ(clW.nAffecteUTF8("\xC3\xA9t\xC3\xA9", -1), 0);
    EXPECT_EQ(W(clW), L"\u00E9t\u00E9");
    // Text that converts to nothing is a failure, not an empty success; Windows' own conversion
    // reads it as U+FFFD.
    if (pgntest::kbConversionsWindows) {
        ASSERT_EQ(clW.nAffecteUTF8("\xC3", 1), 0);
        EXPECT_EQ(W(clW), L"\uFFFD");
        clW.Vide();
    } else {
        EXPECT_EQ(clW.nAffecteUTF8("\xC3", 1), XYSTR_ERR_CONVERSION);
    }
    EXPECT_EQ(clW.ptGetBuffer(), nullptr);
    EXPECT_EQ(clW.nAffecteToUTF8(L"x", 1), 0);
    EXPECT_EQ(clW.ptGetBuffer(), nullptr);
}

TEST_F(XYStringConversion, UTFForms) {
    const uint16_t tabPaire[] = {'a', 0xD83D, 0xDE00, 0, 'b'};
    CWString clW;
    ASSERT_EQ(clW.nAffecteUTF16(tabPaire, 5), 0);
    EXPECT_EQ(W(clW), std::wstring(L"a\U0001F600") + L'\0' + L"b");
    EXPECT_EQ(clW.nAffecteUTF16(tabPaire, 0), 0);
    EXPECT_EQ(clW.ptGetBuffer(), nullptr);
    ASSERT_EQ(clW.nAffecteUTF32(L"xyz", 2), 0);
    EXPECT_EQ(W(clW), L"xy");

    CAString clA;
    ASSERT_EQ(clA.nAffecteUTF16(tabPaire, 3, 65001, 0, nullptr), 0);
    EXPECT_EQ(A(clA), "a\xF0\x9F\x98\x80");
    ASSERT_EQ(clA.nAffecteUTF32(L"\u00E9", 1, 1252, 0, nullptr), 0);
    EXPECT_EQ(A(clA), "\xE9");
    ASSERT_EQ(clA.nAffecteUTF8("\xC3\xA9", 2, 1252, 0, nullptr, nullptr), 0);
    EXPECT_EQ(A(clA), "\xE9");
    ASSERT_EQ(clA.nAffecteUTF8("\xC3\xA9", 2, 65001, 0, nullptr, nullptr), 0);
    EXPECT_EQ(A(clA), "\xC3\xA9");
    ASSERT_EQ(clA.nAffecteToUTF8("\xE9\x80", 2, 1252), 0);
    EXPECT_EQ(A(clA), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(clA.nAffecteToUTF8("x", 0x20000000, 1252), XYSTR_ERR_TROP_LONG);
}

TEST_F(XYStringConversion, TheHighestValueMarkerCrossesWidths) {
    CWString clW;
    const wchar_t szMarque[] = {L'a', L'b', CWString::MARQUEUR, 0};
    ASSERT_EQ(clW.nAffecteConversion(szMarque, 3), 0);
    Marque(clW.ptGetBuffer());
    CAString clA;
    ASSERT_EQ(clA.nAffecteConversionExplicite(clW, 1252, 0), 0);
    EXPECT_EQ(A(clA), "ab\xFF");
    EXPECT_EQ(clA.nGetFlags(), XYSTR_FLAG_MARQUEUR);
    // UTF-8 is not under the rule: all three characters are converted.
    CAString clUTF8;
    ASSERT_EQ(clUTF8.nAffecteConversionExplicite(clW, 65001, 0), 0);
    EXPECT_EQ(clUTF8.nGetFlags(), 0);
    // The wide marker is no character on Linux (written as '?'); on Windows it is U+FFFF, three bytes.
    EXPECT_EQ(clUTF8.nGetLongueur(), sizeof(wchar_t) == 2 ? 5 : 3);
    // And back.
    CWString clRetour;
    ASSERT_EQ(clRetour.nAffecteConversionExplicite(clA, 1252), 0);
    EXPECT_EQ(W(clRetour), std::wstring(szMarque, 3));
    EXPECT_EQ(clRetour.nGetFlags(), XYSTR_FLAG_MARQUEUR);
    // The marker alone.
    CAString clSeul("\xFF");
    Marque(clSeul.ptGetBuffer());
    ASSERT_EQ(clRetour.nAffecteConversionExplicite(clSeul, 1252), 0);
    EXPECT_EQ(W(clRetour), std::wstring(1, CWString::MARQUEUR));
    // Without the flag the byte is a character like another.
    CAString clTexte("a\xFF");
    ASSERT_EQ(clRetour.nAffecteConversionExplicite(clTexte, 1252), 0);
    EXPECT_EQ(W(clRetour), L"a\u00FF");

    char* psz = nullptr;
    ASSERT_TRUE(clW.bCreateY(psz, 1252));
    EXPECT_STREQ(psz, "ab\xFF");
    free(psz);
    wchar_t* pszW = nullptr;
    ASSERT_TRUE(clA.bCreateY(pszW, 1252));
    EXPECT_EQ(std::wstring(pszW), std::wstring(szMarque, 3));
    free(pszW);
    ASSERT_TRUE(CAString().bCreateY(pszW, 1252));
    EXPECT_EQ(pszW, nullptr);
    CAString clInvalide("\xC3");
    if (pgntest::kbConversionsWindows) {
        ASSERT_TRUE(clInvalide.bCreateY(pszW, 65001));
        EXPECT_EQ(std::wstring(pszW), L"\uFFFD");
        free(pszW);
    } else {
        EXPECT_FALSE(clInvalide.bCreateY(pszW, 65001));
    }
}

TEST_F(XYStringConversion, FreeHelpers) {
    EXPECT_EQ(A(PCWSTR_To_UTF8(L"\u00E9")), "\xC3\xA9");
    EXPECT_EQ(A(PCWSTR_N_To_UTF8(L"\u00E9x", 1)), "\xC3\xA9");
    EXPECT_EQ(A(PCWSTR_To_CAString(L"\u00E9", 1252)), "\xE9");
    EXPECT_EQ(A(PCWSTR_To_CAString(L"\u00E9")), "\xE9");  // the runtime's current code page
    EXPECT_EQ(W(UTF8_To_CWString("\xC3\xA9")), L"\u00E9");
    EXPECT_EQ(W(UTF8_To_CWString("\xC3\xA9x", 2)), L"\u00E9");
    EXPECT_EQ(W(PCASTR_To_CWString("\xE9", 1252)), L"\u00E9");
    EXPECT_EQ(A(PCASTR_To_UTF8("\xE9", 1252)), "\xC3\xA9");
    EXPECT_EQ(A(PCASTR_N_To_UTF8("\xE9\xE9", 1, 1252)), "\xC3\xA9");
    EXPECT_EQ(A(UTF8_To_CAString("\xC3\xA9", 1252)), "\xE9");
    EXPECT_EQ(A(UTF8_To_CAString("\xC3\xA9", 2, 65001)), "\xC3\xA9");
    CAString clSource("\xE9");
    EXPECT_EQ(A(CAString_To_UTF8(clSource, 1252)), "\xC3\xA9");
    CAString clUTF8("\xC3\xA9");
    EXPECT_EQ(CAString_To_UTF8(clUTF8, 65001).ptGetBuffer(), clUTF8.ptGetBuffer());
    CWString clW;
    ASSERT_EQ(clW.nAffecteConversion(L"\u20AC", -1), 0);
    EXPECT_EQ(A(CWString_To_UTF8(clW)), "\xE2\x82\xAC");
}

}  // namespace
