/*
 * Checks the conversions between database item types and the runtime's numeric host types, the
 * text-kind predicates and the type names. The two conversions are not inverses: several item
 * types share one host type, so the way back yields a single representative. Fixed tables pin both
 * directions, and numbers outside the known values check that each function has a defined answer
 * for them.
 */
#include <gtest/gtest.h>

#include <string>

#include "statement/item_type.h"

namespace {

TEST(ItemType, MapsToHostTypeAndBackWhereTheMapsAgree) {
    struct Case {
        eNA_ITEMTYPE eItem;
        uint16_t wVG;
        eNA_ITEMTYPE eBack;  // what the host type maps back to
    };
    // Where rows share a host type, eBack is the same for them: NA_IT_TEXTE, NA_IT_IMAGE and
    // NA_IT_JSON all give 19, and 19 gives NA_IT_MEMOTEXTE.
    const Case aCases[] = {
        {NA_IT_BOOLEEN, 1, NA_IT_BOOLEEN},
        {NA_IT_UI1, 2, NA_IT_UI1},
        {NA_IT_UI2, 3, NA_IT_UI2},
        {NA_IT_UI4, 4, NA_IT_UI4},
        {NA_IT_UI8, 5, NA_IT_UI8},
        {NA_IT_I1, 6, NA_IT_I1},
        {NA_IT_I2, 7, NA_IT_I2},
        {NA_IT_I4, 8, NA_IT_I4},
        {NA_IT_I8, 9, NA_IT_I8},
        {NA_IT_IDAUTO, 9, NA_IT_I8},
        {NA_IT_IDAUTO4, 8, NA_IT_I4},
        {NA_IT_MONETAIRE, 10, NA_IT_MONETAIRE},
        {NA_IT_R4, 11, NA_IT_R4},
        {NA_IT_R8, 12, NA_IT_R8},
        {NA_IT_REELTURBO, 12, NA_IT_R8},
        {NA_IT_DECIMAL, 13, NA_IT_DECIMAL},
        {NA_IT_UNICODE, 16, NA_IT_MEMOUNICODE},
        {NA_IT_MEMOUNICODE, 16, NA_IT_MEMOUNICODE},
        {NA_IT_CHAR, 17, NA_IT_CHAR},
        {NA_IT_TEXTE, 19, NA_IT_MEMOTEXTE},
        {NA_IT_MEMOTEXTE, 19, NA_IT_MEMOTEXTE},
        {NA_IT_IMAGE, 19, NA_IT_MEMOTEXTE},
        {NA_IT_JSON, 19, NA_IT_MEMOTEXTE},
        {NA_IT_DATETIME, 26, NA_IT_DATETIME},
        {NA_IT_TIMELENGHT, 27, NA_IT_TIMELENGHT},
        {NA_IT_BINAIRE, 28, NA_IT_MEMOBINAIRE},
        {NA_IT_MEMOBINAIRE, 28, NA_IT_MEMOBINAIRE},
        {NA_IT_MEMOBINAIRE4, 28, NA_IT_MEMOBINAIRE},
        {NA_IT_DATE6, 128, NA_IT_DATE8},
        {NA_IT_DATE8, 128, NA_IT_DATE8},
        {NA_IT_HEURE, 129, NA_IT_HEURE},
        {NA_IT_ENUMERATION, 135, NA_IT_ENUMERATION},
        {NA_IT_COMBINAISON, 136, NA_IT_COMBINAISON},
        {NA_IT_UUID128, 154, NA_IT_UUID128},
        {NA_IT_UUID128_AUTO, 154, NA_IT_UUID128},
        {NA_IT_UUID256, 155, NA_IT_UUID256},
        {NA_IT_UUID256_AUTO, 155, NA_IT_UUID256},
    };
    for (const Case& c : aCases) {
        EXPECT_EQ(ConverteItemToVGType(c.eItem, 0), c.wVG) << c.eItem;
        // Starts from the table's number, not the result above, so a wrong forward mapping cannot
        // hide or cause a failure here.
        EXPECT_EQ(ConvertVGTypeToeItem(c.wVG), c.eBack) << c.wVG;
    }
}

TEST(ItemType, HostTypesWithoutAnItemAndItemsWithoutAHostType) {
    // Host types that only map one way, or not at all.
    EXPECT_EQ(ConvertVGTypeToeItem(14), NA_IT_UI4);
    // Number 18 gives NA_IT_TEXTE, yet NA_IT_TEXTE converts to 19, so this pair does not round
    // trip.
    EXPECT_EQ(ConvertVGTypeToeItem(18), NA_IT_TEXTE);
    EXPECT_EQ(ConvertVGTypeToeItem(24), NA_IT_DATE8);
    EXPECT_EQ(ConvertVGTypeToeItem(25), NA_IT_HEURE);
    EXPECT_EQ(ConvertVGTypeToeItem(81), NA_IT_UNICODE);
    EXPECT_EQ(ConvertVGTypeToeItem(110), NA_IT_UNICODE);
    // Most of these numbers sit right beside mapped ones, such as 80 and 82 around 81, so a range
    // made too wide fails.
    for (unsigned short w : {0, 15, 20, 23, 29, 80, 82, 109, 111, 127, 130, 134, 137, 153, 156, 0xFFFF})
        EXPECT_EQ(ConvertVGTypeToeItem(w), NA_IT_EMPTY) << w;
    for (int n : {0, 8, 39, -1, 1000})
        EXPECT_EQ(ConverteItemToVGType(static_cast<eNA_ITEMTYPE>(n), 0), 0) << n;
}

TEST(ItemType, TextGroups) {
    for (int n = -1; n <= 40; ++n) {
        const auto e = static_cast<eNA_ITEMTYPE>(n);
        // Plain numbers rather than enumerators, so renumbering the enumeration fails here too.
        const bool bAnsi = n == 2 || n == 15;
        const bool bUnicode = n == 29 || n == 30;
        EXPECT_EQ(bIsTextAnsi(e), bAnsi ? 1 : 0) << n;
        EXPECT_EQ(bIsTextUnicode(e), bUnicode ? 1 : 0) << n;
        // The conditional binds last: either flag gives 1.
        EXPECT_EQ(bIsTextAW(e), bAnsi || bUnicode ? 1 : 0) << n;
    }
}

TEST(ItemType, Names) {
    EXPECT_EQ(std::wstring(g_pszGetNAItemTypeName(NA_IT_EMPTY)), L"NA_IT_EMPTY");
    EXPECT_EQ(std::wstring(g_pszGetNAItemTypeName(NA_IT_TIMELENGHT)), L"NA_IT_TIMELENGHT");
    EXPECT_EQ(std::wstring(g_pszGetNAItemTypeName(NA_IT_UUID256_AUTO)), L"NA_IT_UUID256_AUTO");
    EXPECT_EQ(std::wstring(g_pszGetNAItemTypeName(NA_IT_JSON)), L"NA_IT_JSON");
    for (int n : {8, 39, -1})
        EXPECT_EQ(std::wstring(g_pszGetNAItemTypeName(static_cast<eNA_ITEMTYPE>(n))), L"Type inconnu");
}

}  // namespace
