/*
 * Translates between the driver's item types and the host value type codes, and names and groups
 * the item types. Each direction has its own constant table: one indexed by the item type, the
 * other by the host code less one and filled at compile time from a list of pairs. Lookups test
 * the range before they index, so a value outside a table gives 0, NA_IT_EMPTY or a fixed name.
 */
#include "statement/item_type.h"

#include "interfaces/INAItemDescription.h"

#include <array>
#include <cstddef>

namespace {

// Host type code of every item type, indexed by the item type.
constexpr std::array<uint16_t, NA_IT_LAST + 1> gawItemToVG = {
    0,    // NA_IT_EMPTY
    9,    // NA_IT_IDAUTO
    19,   // NA_IT_TEXTE
    7,    // NA_IT_I2
    6,    // NA_IT_I1
    8,    // NA_IT_I4
    11,   // NA_IT_R4
    12,   // NA_IT_R8
    0,    // 8
    3,    // NA_IT_UI2
    128,  // NA_IT_DATE6
    129,  // NA_IT_HEURE
    2,    // NA_IT_UI1
    12,   // NA_IT_REELTURBO
    128,  // NA_IT_DATE8
    19,   // NA_IT_MEMOTEXTE
    28,   // NA_IT_MEMOBINAIRE4
    10,   // NA_IT_MONETAIRE
    28,   // NA_IT_MEMOBINAIRE
    9,    // NA_IT_I8
    5,    // NA_IT_UI8
    19,   // NA_IT_IMAGE
    4,    // NA_IT_UI4
    28,   // NA_IT_BINAIRE
    26,   // NA_IT_DATETIME
    27,   // NA_IT_TIMELENGHT
    17,   // NA_IT_CHAR
    1,    // NA_IT_BOOLEEN
    8,    // NA_IT_IDAUTO4
    16,   // NA_IT_UNICODE
    16,   // NA_IT_MEMOUNICODE
    13,   // NA_IT_DECIMAL
    135,  // NA_IT_ENUMERATION
    136,  // NA_IT_COMBINAISON
    154,  // NA_IT_UUID128
    154,  // NA_IT_UUID128_AUTO
    155,  // NA_IT_UUID256
    155,  // NA_IT_UUID256_AUTO
    19,   // NA_IT_JSON
};

// Both the number of entries and the highest host code, since code n sits at n - 1. A pair with a
// higher code would index past the array and stop the compilation until this is raised.
constexpr size_t VG_TYPE_COUNT = 155;

constexpr std::array<eNA_ITEMTYPE, VG_TYPE_COUNT> BuildVGToItem() {
    std::array<eNA_ITEMTYPE, VG_TYPE_COUNT> a{};
    // A code without a pair, such as 15, keeps NA_IT_EMPTY.
    for (auto& e : a) e = NA_IT_EMPTY;
    struct Pair {
        uint16_t wVG;
        eNA_ITEMTYPE eItem;
    };
    // Several codes may lead to one item type (4 and 14 both give NA_IT_UI4), and a round trip can
    // change the type: NA_IT_UNICODE gives 16, and 16 gives NA_IT_MEMOUNICODE.
    constexpr Pair aPairs[] = {
        {1, NA_IT_BOOLEEN},
        {2, NA_IT_UI1},
        {3, NA_IT_UI2},
        {4, NA_IT_UI4},
        {5, NA_IT_UI8},
        {6, NA_IT_I1},
        {7, NA_IT_I2},
        {8, NA_IT_I4},
        {9, NA_IT_I8},
        {10, NA_IT_MONETAIRE},
        {11, NA_IT_R4},
        {12, NA_IT_R8},
        {13, NA_IT_DECIMAL},
        {14, NA_IT_UI4},
        {16, NA_IT_MEMOUNICODE},
        {17, NA_IT_CHAR},
        {18, NA_IT_TEXTE},
        {19, NA_IT_MEMOTEXTE},
        {24, NA_IT_DATE8},
        {25, NA_IT_HEURE},
        {26, NA_IT_DATETIME},
        {27, NA_IT_TIMELENGHT},
        {28, NA_IT_MEMOBINAIRE},
        {81, NA_IT_UNICODE},
        {110, NA_IT_UNICODE},
        {128, NA_IT_DATE8},
        {129, NA_IT_HEURE},
        {135, NA_IT_ENUMERATION},
        {136, NA_IT_COMBINAISON},
        {154, NA_IT_UUID128},
        {155, NA_IT_UUID256},
    };
    for (const Pair& p : aPairs) a[p.wVG - 1] = p.eItem;
    return a;
}

constexpr std::array<eNA_ITEMTYPE, VG_TYPE_COUNT> gaeVGToItem = BuildVGToItem();

// Indexed by the item type, so the order must follow the enumeration. The null at 8 holds the
// place of the unused number.
constexpr const wchar_t* gapszItemTypeName[NA_IT_LAST + 1] = {
    L"NA_IT_EMPTY",       L"NA_IT_IDAUTO",       L"NA_IT_TEXTE",
    L"NA_IT_I2",          L"NA_IT_I1",           L"NA_IT_I4",
    L"NA_IT_R4",          L"NA_IT_R8",           nullptr,
    L"NA_IT_UI2",         L"NA_IT_DATE6",        L"NA_IT_HEURE",
    L"NA_IT_UI1",         L"NA_IT_REELTURBO",    L"NA_IT_DATE8",
    L"NA_IT_MEMOTEXTE",   L"NA_IT_MEMOBINAIRE4", L"NA_IT_MONETAIRE",
    L"NA_IT_MEMOBINAIRE", L"NA_IT_I8",           L"NA_IT_UI8",
    L"NA_IT_IMAGE",       L"NA_IT_UI4",          L"NA_IT_BINAIRE",
    L"NA_IT_DATETIME",    L"NA_IT_TIMELENGHT",   L"NA_IT_CHAR",
    L"NA_IT_BOOLEEN",     L"NA_IT_IDAUTO4",      L"NA_IT_UNICODE",
    L"NA_IT_MEMOUNICODE", L"NA_IT_DECIMAL",      L"NA_IT_ENUMERATION",
    L"NA_IT_COMBINAISON", L"NA_IT_UUID128",      L"NA_IT_UUID128_AUTO",
    L"NA_IT_UUID256",     L"NA_IT_UUID256_AUTO", L"NA_IT_JSON",
};

// The enumeration is a plain 32-bit number and can hold values that none of its names has, hence
// the test before a table is indexed.
bool bInRange(eNA_ITEMTYPE eType) {
    return eType >= NA_IT_EMPTY && eType <= NA_IT_LAST;
}

}  // namespace

// 0 comes back for NA_IT_EMPTY, for 8 and for a type out of range alike; the record's conversion
// refuses a value on it.
uint16_t ConverteItemToVGType(eNA_ITEMTYPE eType, int /*nUnused*/) {
    return bInRange(eType) ? gawItemToVG[static_cast<size_t>(eType)] : 0;
}

eNA_ITEMTYPE ConvertVGTypeToeItem(unsigned short wVGType) {
    // Zero has to be caught here: less one, it would wrap to a huge index.
    if (wVGType == 0 || wVGType > VG_TYPE_COUNT) return NA_IT_EMPTY;
    return gaeVGToItem[wVGType - 1u];
}

int bIsTextAnsi(eNA_ITEMTYPE eType) {
    return eType == NA_IT_TEXTE || eType == NA_IT_MEMOTEXTE;
}

int bIsTextUnicode(eNA_ITEMTYPE eType) {
    return eType == NA_IT_UNICODE || eType == NA_IT_MEMOUNICODE;
}

int bIsTextAW(eNA_ITEMTYPE eType) {
    return bIsTextAnsi(eType) || bIsTextUnicode(eType);
}

const wchar_t* g_pszGetNAItemTypeName(eNA_ITEMTYPE eType) {
    // The range test comes first because the second test already indexes the table.
    if (!bInRange(eType) || gapszItemTypeName[eType] == nullptr) return L"Type inconnu";
    return gapszItemTypeName[eType];
}

uint16_t ConverteItemToVGType(const INAItemDescription* piItem) {
    return piItem != nullptr ? ConverteItemToVGType(piItem->eNAGetItemType(), 0) : 0;
}
