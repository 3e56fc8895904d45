// The end-of-range test of values (the runtime's open search bounds) and SQL white space.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>

#include "driver/value_range.h"
#include "values/any_helpers.h"
#include "values/value_operators.h"

namespace {

using pgntest::clTexte;
using pgntest::clTexteA;
using pgntest::clValeur;

// nExpected is the answer of eCheckValue: 1 at the low end of the type, 2 at the high end, 0 for a
// value that is no end.
struct STCase {
    const char* pszName;
    CAny clValue;
    int nExpected;
};

// The declared type decides, not the number alone: 0 is the low end of a ui1 but an ordinary i2.
// 2^32 has a zero low half, so a check of 32 bits only would take it for the lowest. The low end
// of a real is minus its maximum, not FLT_MIN, and infinity matches neither end. A date-time
// counts as highest from its end value on, while a duration below 0 is no end.
TEST(CheckValue, NumbersAtBothEndsOfTheirType) {
    const STCase astCases[] = {
        {"ui1 0", clValeur<uint8_t>(VG_UI1, 0), 1},
        {"ui1 255", clValeur<uint8_t>(VG_UI1, 255), 2},
        {"ui1 7", clValeur<uint8_t>(VG_UI1, 7), 0},
        {"ui2 65535", clValeur<uint16_t>(VG_UI2, 65535), 2},
        {"ui4 max", clValeur<uint32_t>(VG_UI4, UINT32_MAX), 2},
        {"ui8 max", clValeur<uint64_t>(VG_UI8, UINT64_MAX), 2},
        {"uix 2^32 is inside", clValeur<uint64_t>(VG_UIX, 0x100000000ULL), 0},
        {"uix max", clValeur<uint64_t>(VG_UIX, UINT64_MAX), 2},
        {"i1 -128", clValeur<int8_t>(VG_I1, -128), 1},
        {"i1 127", clValeur<int8_t>(VG_I1, 127), 2},
        {"i2 -32768", clValeur<int16_t>(VG_I2, -32768), 1},
        {"i2 32767", clValeur<int16_t>(VG_I2, 32767), 2},
        {"i2 0", clValeur<int16_t>(VG_I2, 0), 0},
        {"i4 min", clValeur<int32_t>(VG_I4, INT32_MIN), 1},
        {"i4 -1", clValeur<int32_t>(VG_I4, -1), 0},
        {"i8 min", clValeur<int64_t>(VG_I8, INT64_MIN), 1},
        {"i8 max", clValeur<int64_t>(VG_I8, INT64_MAX), 2},
        {"r4 -max", clValeur<float>(VG_R4, -FLT_MAX), 1},
        {"r4 max", clValeur<float>(VG_R4, FLT_MAX), 2},
        {"r4 lowest positive is inside", clValeur<float>(VG_R4, FLT_MIN), 0},
        {"r8 -max", clValeur<double>(VG_R8, -DBL_MAX), 1},
        {"r8 max", clValeur<double>(VG_R8, DBL_MAX), 2},
        {"r8 infinity is not an end", clValeur<double>(VG_R8, std::numeric_limits<double>::infinity()), 0},
        {"date-time 0", clValeur<uint64_t>(VG_DATETIME, 0), 1},
        {"date-time end", clValeur<uint64_t>(VG_DATETIME, 0x5265BFF270F0C1EULL), 2},
        {"date-time past end", clValeur<uint64_t>(VG_DATETIME, 0x5265BFF270F0C1FULL), 2},
        {"date-time before end", clValeur<uint64_t>(VG_DATETIME, 0x5265BFF270F0C1DULL), 0},
        {"duration 0", clValeur<int64_t>(VG_DUREE, 0), 1},
        {"duration end", clValeur<int64_t>(VG_DUREE, 0x5265BFF270F0C1ELL), 2},
        {"negative duration", clValeur<int64_t>(VG_DUREE, -1), 0},
        {"boolean has no end", clValeur<int32_t>(VG_BOOL, 0), 0},
        {"character 0xFF", clValeur<char>(VG_CARA, static_cast<char>(0xFF)), 2},
        {"character 0 is not lowest", clValeur<char>(VG_CARA, 0), 0},
        {"wide character all ones", clValeur<wchar_t>(VG_CARW, static_cast<wchar_t>(~0u)), 2},
    };
    // All cases share this line, so the name in the message is what tells which one failed.
    for (const STCase& st : astCases) EXPECT_EQ(eCheckValue(&st.clValue), st.nExpected) << st.pszName;
}

// Without the null these three would answer 1, 2 and 1, so a 0 shows that the null state is looked
// at before the content.
TEST(CheckValue, NullValuesAreNeverAnEnd) {
    // The loop variable is a copy because the elements of a braced list are const and SetNull has
    // to change it.
    for (CAny cl : {clValeur<int16_t>(VG_I2, -32768), clValeur<uint8_t>(VG_UI1, 255),
                    clValeur<uint64_t>(VG_DATETIME, 0)}) {
        cl.SetNull();
        EXPECT_EQ(eCheckValue(&cl), 0);
    }
    EXPECT_EQ(eCheckValue(static_cast<const CAny*>(nullptr)), 0);
}

TEST(CheckValue, TextsAreHighestWhenTheyEndWithTheHighestCharacter) {
    // Shared strings carry the marker in their header, whatever their last character.
    CAny clMarque = clTexte(L"abc");
    // Built by its own call rather than copied from clMarque: the marker sits in the string's
    // header, and a copy sharing that header would be marked too.
    CAny clSansMarque = clTexte(L"abc");
    // The header is reached from the address of the characters; the marker is or-ed in so that the
    // other flags stay.
    CBaseStrMem::s_pstHeader(pgntest::tLit<const void*>(clMarque))->nFlags |= XYSTR_FLAG_MARQUEUR;
    EXPECT_EQ(eCheckValue(&clMarque), 2);
    EXPECT_EQ(eCheckValue(&clSansMarque), 0);
    CAny clMarqueA = clTexteA("abc");
    CBaseStrMem::s_pstHeader(pgntest::tLit<const void*>(clMarqueA))->nFlags |= XYSTR_FLAG_MARQUEUR;
    EXPECT_EQ(eCheckValue(&clMarqueA), 2);
    CAny clVide;
    // A text type with no value given has no marker to find and answers 0.
    clVide.SetType(VG_DSTRW, 0);
    EXPECT_EQ(eCheckValue(&clVide), 0);

    // Fixed texts and the 8-bit date and time are read to their last character.
    const char szHaut[] = {'z', static_cast<char>(0xFF), 0};
    CAny clPstrA;
    clPstrA.SetType(VG_PSTRA, 0);
    clPstrA->SetValue(szHaut);
    EXPECT_EQ(eCheckValue(&clPstrA), 2);
    clPstrA->SetValue("z");
    EXPECT_EQ(eCheckValue(&clPstrA), 0);
    // An empty text has no last character; the answer must be 0 without a read before its start.
    clPstrA->SetValue("");
    EXPECT_EQ(eCheckValue(&clPstrA), 0);

    const wchar_t szHautW[] = {L'z', static_cast<wchar_t>(~0u), 0};
    CAny clPstrW;
    clPstrW.SetType(VG_PSTRW, 0);
    clPstrW->SetValue(szHautW);
    EXPECT_EQ(eCheckValue(&clPstrW), 2);

    CAny clDateA;
    clDateA.SetType(VG_DATEA, 0);
    // Eight bytes of 0xFF fill the text and the ninth is its terminator; the copy below likewise
    // takes nine bytes, eight digits and the final zero.
    memset(clDateA.pbyGetZone(), 0xFF, 8);
    clDateA.pbyGetZone()[8] = 0;
    EXPECT_EQ(eCheckValue(&clDateA), 2);
    memcpy(clDateA.pbyGetZone(), "20261214", 9);
    EXPECT_EQ(eCheckValue(&clDateA), 0);
}

TEST(CheckValue, UuidsAtAllZeroAndAllOnes) {
    CAny cl;
    cl.SetType(VG_UUID_128, 0);
    memset(cl.pbyGetZone(), 0, 16);
    EXPECT_EQ(eCheckValue(&cl), 1);
    memset(cl.pbyGetZone(), 0xFF, 16);
    EXPECT_EQ(eCheckValue(&cl), 2);
    // With one byte out of sixteen lowered, the value is no longer the highest, so the last byte
    // has to be compared too.
    cl.pbyGetZone()[15] = 0xFE;
    EXPECT_EQ(eCheckValue(&cl), 0);

    CAny cl256;
    cl256.SetType(VG_UUID_256, 0);
    unsigned char aby[32];
    memset(aby, 0xFF, sizeof aby);
    cl256->SetValue(aby, sizeof aby);
    EXPECT_EQ(eCheckValue(&cl256), 2);
    memset(aby, 0, sizeof aby);
    cl256->SetValue(aby, sizeof aby);
    EXPECT_EQ(eCheckValue(&cl256), 1);
}

// The ends of a decimal are those of its own precision and scale.
TEST(CheckValue, DecimalsAtTheEndsOfTheirPrecision) {
    CAny cl = clTexte(L"1");
    ASSERT_EQ(cl.__nCastTo(VG_DECIMAL, nullptr, 0), VG_OK);
    // This points to the decimal held by cl itself, so SetMin and SetMax below change what
    // eCheckValue reads.
    IVMDecimal* piDecimal = pgntest::tLit<IVMDecimal*>(cl);
    ASSERT_NE(piDecimal, nullptr);
    // Five digits, two of them after the point, reach 999.99 at most, so the 1 stays inside.
    ASSERT_EQ(piDecimal->nSetPrecisionEchelle(5, 2), VG_OK);
    EXPECT_EQ(eCheckValue(&cl), 0);
    piDecimal->SetMin();
    EXPECT_EQ(eCheckValue(&cl), 1);
    piDecimal->SetMax();
    EXPECT_EQ(eCheckValue(&cl), 2);
    // The check must leave the precision of the value as it was set.
    EXPECT_EQ(piDecimal->nGetPrecision(), 5);
}

TEST(EspaceSQL, OnlyTabLineFeedReturnAndSpace) {
    // The sweep takes in characters that wider tests of white space accept, such as vertical tab
    // (11), form feed (12) and no-break space (0xA0); here they must answer 0.
    for (wchar_t c = 0; c < 0x3000; ++c) {
        const bool bEspace = c == 9 || c == 10 || c == 13 || c == 32;
        EXPECT_EQ(s_bEspaceSQL(c), bEspace ? 1 : 0) << static_cast<int>(c);
    }
}

}  // namespace
