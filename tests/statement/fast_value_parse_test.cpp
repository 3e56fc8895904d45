// The short road of server texts into bound record slots against the general conversion: for every
// text, the slot, the answer and the value's state must come out the same whichever road it takes,
// and the common texts must take the short one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/item_description.h"
#include "driver/na_error.h"
#include "fake_items.h"
#include "host/runtime/locale_service.h"
#include "statement/convert_variant.h"
#include "statement/fast_value_parse.h"
#include "value_helpers.h"

namespace {

using pgntest::CFakeItem;

// A counted variant held for the length of a test.
struct CVar {
    CNAConvertVariant* p = new CNAConvertVariant(nullptr);
    CVar() { p->AddRef(); }
    ~CVar() { p->nRelease(); }
    CNAConvertVariant* operator->() { return p; }
};

struct STCase {
    eNA_ITEMTYPE eItem;
    int nSize;
    const char* pszText;
    // The short road takes it.
    bool bFast;
    unsigned nServerCodePage = 65001;
    // The runtime's code page of 8-bit texts.
    unsigned nAnsiCodePage = 1252;
    // A decimal item's digits before and after the point.
    int nIntegerPart = 8;
    int nDecimalPart = 2;
    // How the database's values reach the item, said by an imported item of the database.
    eNA_SERVERVALUE eServerValue = NA_SV_PLAIN;
};

// What a road leaves: the slot (and the guard bytes after it), the answer, the value's state.
struct STResult {
    std::vector<unsigned char> aby;
    int bResult = -1;
    int bNull = -1;
    int32_t nChanged = -1;
    uint64_t nSize = 0;
    int32_t nDBForm = -1;
    // The error a failed value carries.
    unsigned nError = 0;
    bool operator==(const STResult&) const = default;
};

std::string sShow(const STResult& st) {
    std::string s = "answer " + std::to_string(st.bResult) + " (error " + std::to_string(st.nError) +
                    "), NULL " + std::to_string(st.bNull) + ", size " + std::to_string(st.nSize) + ", bytes";
    char sz[4];
    for (unsigned char by : st.aby) {
        std::snprintf(sz, sizeof sz, " %02x", by);
        s += sz;
    }
    return s;
}

// The roads a text can take: the general conversion alone, the short road before it, and the short
// road planned per column at an earlier value of the same kind (what every row after a result's
// first takes).
enum eROAD { ROAD_GENERAL, ROAD_SHORT, ROAD_PLANNED };

// A first value of the item's kind, read before the one tested when the road is planned.
const char* pszPrimer(eNA_ITEMTYPE e) {
    switch (e) {
        case NA_IT_TEXTE:
        case NA_IT_CHAR:
            return "a";
        case NA_IT_DATE8:
            return "2000-01-01";
        default:
            return "1";
    }
}

STResult stRun(const STCase& c, eROAD eRoad, bool* pbTaken, bool bPrimed = false) {
    CFakeItem clItem{L"V", c.eItem, 0, c.nSize, 0};
    if (c.eItem == NA_IT_DECIMAL) {
        clItem.m_nIntegerPart = c.nIntegerPart;
        clItem.m_nDecimalPart = c.nDecimalPart;
    }
    STResult st;
    st.aby.assign(static_cast<size_t>(c.nSize) + 4, 0x77);
    CVar v;
    v->bInitTypeVariant(NA_VARTYPE_BOUND, st.aby.data(), static_cast<uint64_t>(c.nSize),
                        ConverteItemToVGType(c.eItem, 0), nullptr);
    CNAItemDescription* pclDatabase = nullptr;
    if (c.eServerValue != NA_SV_PLAIN) {
        pclDatabase = new CNAItemDescription;
        pclDatabase->AddRef();
        pclDatabase->bInit(L"V", L"", L"V", 1, static_cast<unsigned>(c.nSize), c.eItem, 0, -1, 0, 0, 0,
                           nullptr, nullptr);
        pclDatabase->SetServerValue(c.eServerValue);
    }
    v->SetItemDesc(&clItem, pclDatabase);
    CNAFastValue::STRoad stRoad;
    if (bPrimed) {
        const char* pszFirst = pszPrimer(c.eItem);
        int bIgnored = 0;
        if (eRoad == ROAD_GENERAL ||
            !CNAFastValue::s_bSetByRoad(&stRoad, v.p, pszFirst, strlen(pszFirst), c.nServerCodePage, &bIgnored))
            v->bSetValueDB(pszFirst, strlen(pszFirst), c.nServerCodePage, nullptr);
        std::fill(st.aby.begin(), st.aby.end(), 0x77);
    }
    // Whatever the previous value was, the new text replaces it.
    v->SetChangeMarker(5);
    v->pclGetValue()->SetNull(true);
    const uint64_t n = strlen(c.pszText);
    *pbTaken = false;
    if (eRoad == ROAD_SHORT)
        *pbTaken = CNAFastValue::s_bSetServerText(v.p, c.pszText, n, c.nServerCodePage, &st.bResult) != 0;
    else if (eRoad == ROAD_PLANNED)
        *pbTaken = CNAFastValue::s_bSetByRoad(&stRoad, v.p, c.pszText, n, c.nServerCodePage, &st.bResult) != 0;
    CNAError clError;
    if (!*pbTaken) st.bResult = v->bSetValueDB(c.pszText, n, c.nServerCodePage, &clError);
    st.nError = clError.nGetUserErrorCode();
    st.bNull = v->bIsNull();
    st.nChanged = v->nGetChangeMarker();
    st.nSize = v->nGetUtilDataSize();
    st.nDBForm = v->nGetDBFormState();
    v->ResetVariant();
    if (pclDatabase != nullptr) pclDatabase->nRelease();
    return st;
}

class FastValueParse : public ::testing::Test {
protected:
    void TearDown() override { tavrin::pclGetInfoLocale()->SetCurrent(0, 1252, 1036); }

    void Check(const std::vector<STCase>& tabCases) {
        for (const STCase& c : tabCases) {
            tavrin::pclGetInfoLocale()->SetCurrent(0, c.nAnsiCodePage, 1036);
            bool bTaken = false;
            const STResult stGeneral = stRun(c, ROAD_GENERAL, &bTaken);
            const STResult stFast = stRun(c, ROAD_SHORT, &bTaken);
            EXPECT_EQ(bTaken, c.bFast) << c.pszText << " into item type " << c.eItem;
            EXPECT_TRUE(stFast == stGeneral) << c.pszText << " into item type " << c.eItem << "\n  general: "
                                             << sShow(stGeneral) << "\n  short:   " << sShow(stFast);
            // After a first value of the same kind: the planned road against the general one.
            const STResult stGeneralNext = stRun(c, ROAD_GENERAL, &bTaken, true);
            const STResult stPlanned = stRun(c, ROAD_PLANNED, &bTaken, true);
            EXPECT_EQ(bTaken, c.bFast) << c.pszText << " into item type " << c.eItem << " (planned)";
            EXPECT_TRUE(stPlanned == stGeneralNext)
                << c.pszText << " into item type " << c.eItem << "\n  general: " << sShow(stGeneralNext)
                << "\n  planned: " << sShow(stPlanned);
        }
    }
};

TEST_F(FastValueParse, IntegersIntoEveryIntegerSlot) {
    Check({
        {NA_IT_I8, 8, "0", true},
        {NA_IT_I8, 8, "-1", true},
        {NA_IT_I8, 8, "9223372036854775807", true},
        {NA_IT_I8, 8, "-9223372036854775808", true},
        {NA_IT_I8, 8, "00042", true},
        {NA_IT_I8, 8, "-0", true},
        // Beyond the type, or not the server's integer form: the general conversion's own case.
        {NA_IT_I8, 8, "9223372036854775808", false},
        {NA_IT_I8, 8, "-9223372036854775809", false},
        {NA_IT_I8, 8, "123456789012345678901", false},
        {NA_IT_I8, 8, "+5", false},
        {NA_IT_I8, 8, "12.5", false},
        {NA_IT_I8, 8, " 7", false},
        {NA_IT_I8, 8, "-", false},
        {NA_IT_I8, 8, "", false},
        {NA_IT_I4, 4, "2147483647", true},
        {NA_IT_I4, 4, "-2147483648", true},
        {NA_IT_I4, 4, "2147483648", false},
        {NA_IT_I4, 4, "-2147483649", false},
        {NA_IT_I2, 2, "-32768", true},
        {NA_IT_I2, 2, "32768", false},
        {NA_IT_I1, 1, "-128", true},
        {NA_IT_I1, 1, "128", false},
        {NA_IT_UI2, 2, "65535", true},
        {NA_IT_UI2, 2, "-1", false},
        {NA_IT_UI4, 4, "4294967295", true},
        {NA_IT_UI8, 8, "18446744073709551615", true},
        {NA_IT_UI8, 8, "18446744073709551616", false},
        // An automatic identifier and a 4-byte one are integer slots too.
        {NA_IT_IDAUTO, 8, "4000000000", true},
        {NA_IT_IDAUTO4, 4, "-7", true},
    });
}

// The server's unsigned 4-byte numbers (an xid, a cid, an object's number) past the signed range go
// into a signed 4-byte item as their 32 bits, on every road; the same texts for a plain integer column,
// and texts past 32 bits, are the conversion error.
TEST_F(FastValueParse, UnsignedFourByteNumbersIntoASignedSlot) {
    const struct {
        STCase c;
        int bResult;
        int32_t nValue;  // the slot's value when read
    } aCases[] = {
        {{.eItem = NA_IT_I4,
          .nSize = 4,
          .pszText = "3000000000",
          .bFast = false,
          .eServerValue = NA_SV_UNSIGNED4},
         1,
         -1294967296},
        {{.eItem = NA_IT_I4,
          .nSize = 4,
          .pszText = "4294967295",
          .bFast = false,
          .eServerValue = NA_SV_OBJECT_NUMBER},
         1,
         -1},
        {{.eItem = NA_IT_I4,
          .nSize = 4,
          .pszText = "2147483648",
          .bFast = false,
          .eServerValue = NA_SV_UNSIGNED4},
         1,
         INT32_MIN},
        {{.eItem = NA_IT_I4,
          .nSize = 4,
          .pszText = "2147483647",
          .bFast = true,
          .eServerValue = NA_SV_UNSIGNED4},
         1,
         INT32_MAX},
        {{.eItem = NA_IT_I4, .nSize = 4, .pszText = "7", .bFast = true, .eServerValue = NA_SV_OBJECT_NUMBER},
         1,
         7},
        {{.eItem = NA_IT_I4,
          .nSize = 4,
          .pszText = "4294967296",
          .bFast = false,
          .eServerValue = NA_SV_UNSIGNED4},
         0,
         0},
        {{.eItem = NA_IT_I4, .nSize = 4, .pszText = "-1", .bFast = true, .eServerValue = NA_SV_UNSIGNED4},
         1,
         -1},
        {{.eItem = NA_IT_I4, .nSize = 4, .pszText = "3000000000", .bFast = false}, 0, 0},
        {{.eItem = NA_IT_I4,
          .nSize = 4,
          .pszText = "3000000000",
          .bFast = false,
          .eServerValue = NA_SV_CHAR_BYTE},
         0,
         0},
    };
    for (const auto& st : aCases) {
        SCOPED_TRACE(testing::Message()
                     << st.c.pszText << " as kind " << static_cast<int>(st.c.eServerValue));
        Check({st.c});
        bool bTaken = false;
        const STResult stGeneral = stRun(st.c, ROAD_GENERAL, &bTaken);
        EXPECT_EQ(stGeneral.bResult, st.bResult);
        if (st.bResult) {
            int32_t n = 0;
            std::memcpy(&n, stGeneral.aby.data(), sizeof n);
            EXPECT_EQ(n, st.nValue);
        } else {
            EXPECT_EQ(stGeneral.nError, 53u);
            // The slot is left as it was.
            EXPECT_EQ(stGeneral.aby[0], 0x77);
        }
    }
}

TEST_F(FastValueParse, TextsIntoEightBitSlots) {
    const std::string s30(30, 'x');
    const std::string s31(31, 'y');
    Check({
        {NA_IT_TEXTE, 31, "Paris", true},
        {NA_IT_TEXTE, 31, "Orl\xc3\xa9" "ans", true},
        {NA_IT_TEXTE, 31, "Client n\xc2\xb0" "12", true},
        {NA_IT_TEXTE, 31, "\xc2\xa0\xc3\xbf", true},
        {NA_IT_TEXTE, 31, s30.c_str(), true},
        // ASCII runs read by eights: accents and broken sequences on each side of an eight-byte
        // boundary, and slots that end inside and just after a run.
        {NA_IT_TEXTE, 31, "abcdefg\xc3\xa9" "hijklmnopq", true},
        {NA_IT_TEXTE, 31, "abcdefgh\xc3\xa9" "ijklmnopqrstuvw", true},
        {NA_IT_TEXTE, 31, "abcdefghijklmnop\xc2\xb0", true},
        {NA_IT_TEXTE, 31, "abcdefghijklmnop\xc2\x80", false},
        {NA_IT_TEXTE, 31, "abcdefghijklmno\xc3", false},
        {NA_IT_TEXTE, 31, "abcdefghijklmnopqrstuvwxyz0123\xc3\xa9", false},
        {NA_IT_TEXTE, 9, "abcdefgh", true},
        {NA_IT_TEXTE, 9, "abcdefghi", false},
        {NA_IT_TEXTE, 17, "\xc3\xa9" "abcdefghijklmno", true},
        // Several accents in one eight-byte run, one across two runs, one at the very end.
        {NA_IT_TEXTE, 31, "\xc3\xa9t\xc3\xa9 x\xc2\xb0" "abcdefghij\xc3\xbf", true},
        {NA_IT_TEXTE, 31, "\xc3\xa9t\xc3\xa9 x\xc2\xb0" "abcdefghij\xc3\x28", false},
        // The last bytes after a run or an accent, read with the eight before them: each length of
        // ASCII left, an accent or a broken sequence among them, an accent just before them.
        {NA_IT_TEXTE, 31, "Client n\xc2\xb0" "12345", true},
        {NA_IT_TEXTE, 31, "\xc3\xa9" "abcdefg", true},
        {NA_IT_TEXTE, 31, "\xc3\xa9" "abcdefghijk", true},
        {NA_IT_TEXTE, 31, "12345678\xc2\xb0" "1", true},
        {NA_IT_TEXTE, 31, "abcdef\xc3\xa9" "xyz", true},
        {NA_IT_TEXTE, 31, "abcdefghijklmno\xc3\xa9" "pqrstu", true},
        {NA_IT_TEXTE, 31, "abcdefg\xc3\xa9" "hij\xc3\xa9", true},
        {NA_IT_TEXTE, 31, "abcdefg\xc3\xa9" "hij\xe2\x82\xac", false},
        {NA_IT_TEXTE, 31, "abcdefghij\xc3", false},
        {NA_IT_TEXTE, 31, "abcdefgh\xc3\xa9" "ij\xc2", false},
        // Four to seven bytes, read as their first four and last four: all ASCII, exactly filling the
        // slot or cut by it, an accent in either four or in both, a broken sequence at the end.
        {NA_IT_TEXTE, 31, "Lyon", true},
        {NA_IT_TEXTE, 5, "Lyon", true},
        {NA_IT_TEXTE, 4, "Lyon", false},
        {NA_IT_TEXTE, 31, "Nantes!", true},
        {NA_IT_TEXTE, 31, "\xc3\xaatre", true},
        {NA_IT_TEXTE, 31, "ab\xc3\xa9" "cde", true},
        {NA_IT_TEXTE, 31, "abcde\xc2\xb0", true},
        {NA_IT_TEXTE, 31, "abc\xc3", false},
        {NA_IT_TEXTE, 31, "abcde\xe2\x82", false},
        // Four to eight ASCII bytes written as whole words over a slot that held other bytes: the
        // smallest slot that takes them, slots whose last word overlaps the first or falls between
        // whole words, and slots too small for a word (read byte by byte as before).
        {NA_IT_TEXTE, 9, "abcd", true},
        {NA_IT_TEXTE, 9, "abcdefg", true},
        {NA_IT_TEXTE, 10, "abcdefgh", true},
        {NA_IT_TEXTE, 12, "Paris", true},
        {NA_IT_TEXTE, 16, "Toulouse", true},
        {NA_IT_TEXTE, 17, "Nantes", true},
        {NA_IT_TEXTE, 24, "Lyon", true},
        {NA_IT_TEXTE, 25, "abcdefgh", true},
        {NA_IT_TEXTE, 33, "\x7f" "bcde", true},
        {NA_IT_TEXTE, 8, "abcdefg", true},
        {NA_IT_TEXTE, 8, "abcdefgh", false},
        {NA_IT_TEXTE, 12, "abcdefg\xc2\xb0", true},
        {NA_IT_TEXTE, 12, "\xc2\xb0" "cdefg", true},
        // Cut at the slot, a character the code page spells otherwise, broken UTF-8: not taken.
        {NA_IT_TEXTE, 31, s31.c_str(), false},
        {NA_IT_TEXTE, 6, "abcd\xc3\xa9", true},
        {NA_IT_TEXTE, 5, "abcd\xc3\xa9", false},
        {NA_IT_TEXTE, 31, "\xe2\x82\xac" "uro", false},
        {NA_IT_TEXTE, 31, "\xc2\x80", false},
        {NA_IT_TEXTE, 31, "x\xc3", false},
        {NA_IT_TEXTE, 31, "\xc3(", false},
        {NA_IT_TEXTE, 31, "", false},
        // A code page other than the two whose upper half is Latin-1: not taken.
        {NA_IT_TEXTE, 31, "Orl\xc3\xa9" "ans", false, 65001, 1250},
        {NA_IT_TEXTE, 31, "plain", false, 65001, 1250},
        {NA_IT_TEXTE, 31, "Orl\xc3\xa9" "ans", true, 65001, 28591},
        // The same code page on both sides: the bytes as they are, cut at the slot.
        {NA_IT_TEXTE, 8, "abcdefghij", true, 65001, 65001},
        {NA_IT_TEXTE, 8, "\xc3\xa9t\xc3\xa9s", true, 65001, 65001},
        {NA_IT_TEXTE, 31, "caf\xe9", true, 1252, 1252},
        // A one-character slot keeps its own rule.
        {NA_IT_CHAR, 2, "ab", false},
    });
}

// 8-bit slots of one to three bytes, the last the terminator's: every road answers as the general
// conversion, for texts that fit, texts cut at the slot and a slot with room for no character at all
// (the conversion error, never an empty text answered as read).
TEST_F(FastValueParse, TextsIntoTheSmallestSlotsAnswerAsTheGeneralConversion) {
    const struct {
        unsigned nServer;
        unsigned nAnsi;
    } astPages[] = {{65001, 1252}, {65001, 28591}, {65001, 65001}, {1252, 1252}, {65001, 1250}};
    const char* const apszTexts[] = {"a",        "ab",        "abc",       "abcdefghij",
                                     "\xc3\xa9", "a\xc3\xa9", "\xc3\xa9z", "\xe2\x82\xac"};
    for (const auto& stPages : astPages)
        for (int nSize = 1; nSize <= 3; ++nSize)
            for (const char* psz : apszTexts) {
                const STCase c{NA_IT_TEXTE, nSize, psz, false, stPages.nServer, stPages.nAnsi};
                SCOPED_TRACE(::testing::Message() << psz << " into " << nSize << " bytes, server code page "
                                                  << stPages.nServer << ", runtime's " << stPages.nAnsi);
                tavrin::pclGetInfoLocale()->SetCurrent(0, stPages.nAnsi, 1036);
                bool bTaken = false;
                const STResult stGeneral = stRun(c, ROAD_GENERAL, &bTaken);
                if (nSize == 1) {
                    EXPECT_EQ(stGeneral.bResult, 0);
                    EXPECT_NE(stGeneral.nError, 0u);
                }
                const STResult stShort = stRun(c, ROAD_SHORT, &bTaken);
                EXPECT_TRUE(stShort == stGeneral)
                    << "general: " << sShow(stGeneral) << "\n  short:   " << sShow(stShort);
                const STResult stGeneralNext = stRun(c, ROAD_GENERAL, &bTaken, true);
                const STResult stPlanned = stRun(c, ROAD_PLANNED, &bTaken, true);
                EXPECT_TRUE(stPlanned == stGeneralNext)
                    << "general: " << sShow(stGeneralNext) << "\n  planned: " << sShow(stPlanned);
            }
}

// The server's text of a type held as bytes (a box, a point) into a binary slot: whole when it fits,
// else the conversion error on every road, never a value cut to the slot with success.
TEST_F(FastValueParse, ServerTextsIntoBinarySlotsAreNeverCut) {
    const char* const pszBox = "(700,Infinity),(-Infinity,-Infinity)";
    const struct {
        const char* pszText;
        int nSize;
        bool bFits;
    } aCases[] = {{pszBox, 38, true}, {pszBox, 37, false}, {"(1,2)", 7, true}, {"(1,2)", 3, false}};
    for (const auto& c : aCases) {
        const STCase stCase{NA_IT_BINAIRE, c.nSize, c.pszText, false};
        SCOPED_TRACE(::testing::Message() << c.pszText << " into " << c.nSize << " bytes");
        bool bTaken = false;
        for (const bool bPrimed : {false, true}) {
            const STResult stGeneral = stRun(stCase, ROAD_GENERAL, &bTaken, bPrimed);
            EXPECT_EQ(stGeneral.bResult, c.bFits ? 1 : 0) << sShow(stGeneral);
            EXPECT_EQ(stGeneral.nError, c.bFits ? 0u : 53u) << sShow(stGeneral);
            const STResult stRoad = stRun(stCase, bPrimed ? ROAD_PLANNED : ROAD_SHORT, &bTaken, bPrimed);
            EXPECT_FALSE(bTaken);
            EXPECT_TRUE(stRoad == stGeneral)
                << "general: " << sShow(stGeneral) << "\n  road:    " << sShow(stRoad);
        }
    }
}

TEST_F(FastValueParse, NumbersIntoDecimalSlots) {
    Check({
        {NA_IT_DECIMAL, 18, "-1234.50", true},
        {NA_IT_DECIMAL, 18, "0.00", true},
        {NA_IT_DECIMAL, 18, "99999999.99", true},
        {NA_IT_DECIMAL, 18, "7", true},
        {NA_IT_DECIMAL, 18, "-0.005", true},
        {NA_IT_DECIMAL, 18, "12.345", true},
        // Beyond the item's precision, or no number: whatever the general conversion makes of it.
        {NA_IT_DECIMAL, 18, "123456789.5", false},
        {NA_IT_DECIMAL, 18, "NaN", false},
        {NA_IT_DECIMAL, 18, "abc", false},
        // The bytes just below and above the digits, in either part: none is a digit (a trailing space
        // is read past by the general reading, which the short one follows).
        {NA_IT_DECIMAL, 18, "1/5", false},
        {NA_IT_DECIMAL, 18, "1:5", false},
        {NA_IT_DECIMAL, 18, "15/", false},
        {NA_IT_DECIMAL, 18, "2.1:", false},
        {NA_IT_DECIMAL, 18, "2./", false},
        {NA_IT_DECIMAL, 18, "12 ", true},
        {NA_IT_DECIMAL, 18, ":", false},
    });
}

TEST_F(FastValueParse, NumbersIntoDecimalSlotsOfEveryWidth) {
    // The slot of 10 digits is 5 bytes of its own; the program may give it more, or fewer, bytes:
    // each road writes the same whole slot, and a value wider than a narrower slot is the general
    // conversion's error on every road.
    Check({
        {NA_IT_DECIMAL, 5, "-1234.50", true},
        {NA_IT_DECIMAL, 5, "99999999.99", true},
        {NA_IT_DECIMAL, 5, "-99999999.99", true},
        {NA_IT_DECIMAL, 5, "0", true},
        {NA_IT_DECIMAL, 5, "100000000", false},
        {NA_IT_DECIMAL, 17, "1.5", true},
        {NA_IT_DECIMAL, 9, "-12345678.5", true},
        {NA_IT_DECIMAL, 8, "-0.01", true},
        {NA_IT_DECIMAL, 7, "99999999.99", true},
        {NA_IT_DECIMAL, 2, "327.67", true},
        {NA_IT_DECIMAL, 2, "-327.68", true},
        {NA_IT_DECIMAL, 2, "327.68", false},
        {NA_IT_DECIMAL, 2, "-327.69", false},
        {NA_IT_DECIMAL, 1, "-1.28", true},
        {NA_IT_DECIMAL, 1, "1.28", false},
        {NA_IT_DECIMAL, 1, "1.275", false},  // rounded by the runtime, then too wide
        // 36 digits take 16 bytes; the runtime's own reading of more than 18 digits follows the same
        // widths.
        {NA_IT_DECIMAL, 16, "999999999999999999", true, 65001, 1252, 34, 2},
        {NA_IT_DECIMAL, 16, "-9999999999999999.99", true, 65001, 1252, 34, 2},
        {NA_IT_DECIMAL, 12, "12345678901234567890123456.5", true, 65001, 1252, 34, 2},
        {NA_IT_DECIMAL, 10, "12345678901234567890123456.5", false, 65001, 1252, 34, 2},
        {NA_IT_DECIMAL, 16, "-99999999999999999999999999999999.99", true, 65001, 1252, 34, 2},
        {NA_IT_DECIMAL, 16, "0.00000000000000000000000000000000000001", true, 65001, 1252, 0, 38},
        {NA_IT_DECIMAL, 1, "-0.5", true, 65001, 1252, 0, 1},
    });
}

TEST_F(FastValueParse, PlainNumbersWrittenAsDecimalsMatchTheRuntimesReading) {
    // The plain forms are written without the runtime; the others (rounding, beyond the precision,
    // more than 18 digits, unusual forms) still go through it: all must give the same slot.
    Check({
        {NA_IT_DECIMAL, 18, "-99999999.99", true},
        {NA_IT_DECIMAL, 18, "100000000.00", false},
        {NA_IT_DECIMAL, 18, "-100000000", false},
        {NA_IT_DECIMAL, 18, "0007.10", true},
        {NA_IT_DECIMAL, 18, "-0.00", true},
        {NA_IT_DECIMAL, 18, "-0.01", true},
        {NA_IT_DECIMAL, 18, "0.1", true},
        {NA_IT_DECIMAL, 18, "99999999.995", false},
        {NA_IT_DECIMAL, 18, "1.230", true},
        {NA_IT_DECIMAL, 18, "12.", true},
        {NA_IT_DECIMAL, 18, ".5", true},
        {NA_IT_DECIMAL, 18, "+5", true},
        {NA_IT_DECIMAL, 18, "1e3", true},
        {NA_IT_DECIMAL, 18, "1.2.3", false},
        {NA_IT_DECIMAL, 18, "-", false},
        {NA_IT_DECIMAL, 18, "Infinity", false},
        // Wide items: 18 significant digits and beyond, both signs, the 64-bit edge.
        {NA_IT_DECIMAL, 18, "999999999999999999", true, 65001, 1252, 36, 2},
        {NA_IT_DECIMAL, 18, "-9999999999999999.99", true, 65001, 1252, 36, 2},
        {NA_IT_DECIMAL, 18, "9223372036854775807", true, 65001, 1252, 36, 0},
        {NA_IT_DECIMAL, 18, "-9223372036854775808", true, 65001, 1252, 36, 0},
        {NA_IT_DECIMAL, 18, "12345678901234567890123456.5", true, 65001, 1252, 36, 2},
        {NA_IT_DECIMAL, 18, "-1", true, 65001, 1252, 38, 0},
        {NA_IT_DECIMAL, 18, "0.0000000001", true, 65001, 1252, 28, 10},
        {NA_IT_DECIMAL, 18, "5", true, 65001, 1252, 1, 0},
        {NA_IT_DECIMAL, 18, "10", false, 65001, 1252, 1, 0},
        {NA_IT_DECIMAL, 18, "0.5", true, 65001, 1252, 0, 1},
    });
}

TEST_F(FastValueParse, DatesIntoDateSlots) {
    Check({
        {NA_IT_DATE8, 9, "2024-02-29", true},
        {NA_IT_DATE8, 9, "0001-01-01", true},
        {NA_IT_DATE8, 9, "9999-12-31", true},
        // Slots longer than the digits and their terminator: the rest cleared as well.
        {NA_IT_DATE8, 10, "2024-02-29", true},
        {NA_IT_DATE8, 16, "2024-02-29", true},
        // A slot too short keeps what the general reading keeps of it.
        {NA_IT_DATE8, 5, "2024-02-29", true},
        // Any other form of date, and texts that are no date or one the runtime cannot hold: the
        // general reading, with its error where it has one.
        {NA_IT_DATE8, 9, "2024-2-29", false},
        {NA_IT_DATE8, 9, "20240229", false},
        {NA_IT_DATE8, 9, "2024-02-29 BC", false},
        {NA_IT_DATE8, 9, "2024-02-2x", false},
        {NA_IT_DATE8, 9, "2024/02/29", false},
        {NA_IT_DATE8, 9, "2024-02-29 10:11:12", false},
        {NA_IT_DATE8, 9, "infinity", false},
        {NA_IT_DATE8, 9, "", false},
    });
}

TEST_F(FastValueParse, ANumberBeyondTheItemsPrecisionIsAnErrorNotTheSlotsOldValue) {
    const struct {
        int nSize;
        const char* psz;
    } aCases[] = {{18, "123456789.5"},
                  {18, "100000000.00"},
                  {18, "-100000000"},
                  {5, "-100000000"},
                  // Within the precision, beyond the slot the program gave the item.
                  {2, "327.68"},
                  {3, "-83886.09"},
                  {1, "99999999.99"}};
    for (const auto& c : aCases) {
        bool bTaken = true;
        const STResult st = stRun({NA_IT_DECIMAL, c.nSize, c.psz, false}, ROAD_SHORT, &bTaken);
        EXPECT_FALSE(bTaken) << c.psz;
        EXPECT_EQ(st.bResult, 0) << c.psz;
        EXPECT_NE(st.nError, 0u) << c.psz;
        // The slot keeps the bytes it held.
        EXPECT_EQ(st.aby, std::vector<unsigned char>(static_cast<size_t>(c.nSize) + 4, 0x77)) << c.psz;
    }
}

TEST_F(FastValueParse, OtherSlotsAndStoragesKeepTheGeneralConversion) {
    // A real, a time, a date and time and a binary slot are not for the short road.
    Check({
        {NA_IT_R8, 8, "1.5", false},
        {NA_IT_HEURE, 10, "12:34:56", false},
        {NA_IT_DATETIME, 8, "2024-02-29", false},
        {NA_IT_BINAIRE, 10, "ab", false},
    });
    // A value of its own (not a slot) is not either.
    CVar v;
    v->InitTypeVariantAny(VG_I4, 0);
    int bResult = -1;
    EXPECT_EQ(CNAFastValue::s_bSetServerText(v.p, "12", 2, 65001, &bResult), 0);
    EXPECT_EQ(bResult, -1);
}

}  // namespace

namespace {

TEST_F(FastValueParse, APlannedRoadFollowsItsVariantsSlotTypeAndCodePage) {
    CFakeItem clI4{L"N", NA_IT_I4, 0, 4, 0};
    CFakeItem clI8{L"N", NA_IT_I8, 0, 8, 0};
    CFakeItem clText{L"T", NA_IT_TEXTE, 0, 12, 0};
    int32_t n4 = 0;
    int64_t n8 = 0;
    CVar v;
    v->bInitTypeVariant(NA_VARTYPE_BOUND, reinterpret_cast<unsigned char*>(&n4), 4, VG_I4, nullptr);
    v->SetItemDesc(&clI4, nullptr);
    CNAFastValue::STRoad stRoad;
    int bResult = 0;
    ASSERT_EQ(CNAFastValue::s_bSetByRoad(&stRoad, v.p, "7", 1, 65001, &bResult), 1);
    ASSERT_EQ(CNAFastValue::s_bSetByRoad(&stRoad, v.p, "-8", 2, 65001, &bResult), 1);
    EXPECT_EQ(n4, -8);
    // Bound again to a wider slot elsewhere: the next value goes there, whole, and not into the old one.
    v->bInitTypeVariant(NA_VARTYPE_BOUND, reinterpret_cast<unsigned char*>(&n8), 8, VG_I8, nullptr);
    v->SetItemDesc(&clI8, nullptr);
    const int nHeldBefore = clI4.m_nRefs;
    ASSERT_EQ(CNAFastValue::s_bSetByRoad(&stRoad, v.p, "-9000000000", 11, 65001, &bResult), 1);
    EXPECT_EQ(n8, -9000000000LL);
    EXPECT_EQ(n4, -8);
    // The road holds the item it was planned from, and lets the old one go.
    EXPECT_EQ(clI4.m_nRefs, nHeldBefore - 1);
    ASSERT_EQ(CNAFastValue::s_bSetByRoad(&stRoad, v.p, "9000000001", 10, 65001, &bResult), 1);
    EXPECT_EQ(n8, 9000000001LL);
    v->ResetVariant();

    // A text road from UTF-8 holds for the runtime's code page it was planned in only.
    unsigned char aby[12] = {};
    CVar t;
    t->bInitTypeVariant(NA_VARTYPE_BOUND, aby, sizeof aby, ConverteItemToVGType(NA_IT_TEXTE, 0), nullptr);
    t->SetItemDesc(&clText, nullptr);
    const char* pszCity = "Orl\xc3\xa9" "ans";
    tavrin::pclGetInfoLocale()->SetCurrent(0, 1252, 1036);
    ASSERT_EQ(CNAFastValue::s_bSetByRoad(&stRoad, t.p, pszCity, strlen(pszCity), 65001, &bResult), 1);
    ASSERT_EQ(CNAFastValue::s_bSetByRoad(&stRoad, t.p, pszCity, strlen(pszCity), 65001, &bResult), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(aby), "Orl\xe9" "ans");
    tavrin::pclGetInfoLocale()->SetCurrent(0, 1250, 1036);
    EXPECT_EQ(CNAFastValue::s_bSetByRoad(&stRoad, t.p, pszCity, strlen(pszCity), 65001, &bResult), 0);
    tavrin::pclGetInfoLocale()->SetCurrent(0, 65001, 1036);
    ASSERT_EQ(CNAFastValue::s_bSetByRoad(&stRoad, t.p, pszCity, strlen(pszCity), 65001, &bResult), 1);
    ASSERT_EQ(CNAFastValue::s_bSetByRoad(&stRoad, t.p, pszCity, strlen(pszCity), 65001, &bResult), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(aby), pszCity);
    t->ResetVariant();
    const int nTextHeld = clText.m_nRefs;
    stRoad.Forget();
    EXPECT_EQ(clText.m_nRefs, nTextHeld - 1);
}

}  // namespace
