// Identifier values: generation bits, the text forms both ways, the mixed-endian memory form and
// their transport in runtime values.
#include <gtest/gtest.h>

#include "common/system_random_switch.h"

#include <cstring>
#include <set>
#include <string>

#include "utilities/system_random.h"
#include "values/any.h"
#include "values/uuid.h"

namespace {

// Exercises the 128-bit and 256-bit identifier types from generation through text and memory forms
// to runtime values and back. The 128-bit cases mostly start from this fixed pattern, copied into
// a value by clUUID128, whose bytes in order spell the digits of the expected texts. Readers are
// checked both for what they return and for leaving the target untouched when they refuse a text.
// The tests are independent of each other except for the switch on the random sources, which one
// of them turns off and must turn on again.
const unsigned char gaby128[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                   0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

// Reads exactly 16 bytes from pby, so the caller's array must hold at least that many. The value
// starts uninitialised and is wholly filled by the copy.
CUUID128 clUUID128(const unsigned char* pby) {
    CUUID128 cl;
    memcpy(cl.m_aby, pby, sizeof cl.m_aby);
    return cl;
}

TEST(UUID128, GeneratedValuesCarryVersion4AndTheRFCVariant) {
    // A set drops duplicates, so 200 entries at the end mean that no two generated texts were
    // equal.
    std::set<std::string> setTextes;
    for (int i = 0; i < 200; ++i) {
        CUUID128 cl{};
        EXPECT_NE(cl.Generate(), 0);
        char sz[37];
        cl.ToStringFormat(sz);
        // With hyphens at 8, 13, 18 and 23, index 14 is the high digit of byte 6, which carries
        // the version.
        EXPECT_EQ(sz[14], '4') << sz;
        // Index 19 is the high digit of byte 8. The variant fixes its top two bits to 10, which
        // leaves only 8, 9, a or b.
        EXPECT_NE(std::string("89ab").find(sz[19]), std::string::npos) << sz;
        setTextes.insert(sz);
    }
    EXPECT_EQ(setTextes.size(), 200u);
}

TEST(UUID128, TheFallbackSourceStillGivesVersionedValues) {
    pgntest::SetSystemRandomSources(false);
    unsigned char aby[16];
    // With every bit set beforehand, untouched bytes would give 0xF0 and 0xC0 under the masks
    // below, so the checks cannot pass on stale content.
    memset(aby, 0xFF, sizeof aby);
    EXPECT_NE(CUUID128::s_Generate(aby), 0);
    // The sources come back on before the bits are checked. The expectation above does not end the
    // test on failure, so this line is still reached and later tests find them on.
    pgntest::SetSystemRandomSources(true);
    EXPECT_EQ(aby[6] & 0xF0, 0x40);
    EXPECT_EQ(aby[8] & 0xC0, 0x80);
}

TEST(UUID128, WritesTheThreeTextForms) {
    const CUUID128 cl = clUUID128(gaby128);
    // 32 digits plus a terminator make 33, and four hyphens more make 37.
    char szRaw[33], szFormat[37];
    wchar_t szRawW[33], szFormatW[37];
    cl.ToStringRaw(szRaw);
    cl.ToStringFormat(szFormat);
    cl.ToStringRaw(szRawW);
    cl.ToStringFormat(szFormatW);
    EXPECT_STREQ(szRaw, "0123456789abcdeffedcba9876543210");
    EXPECT_STREQ(szFormat, "01234567-89ab-cdef-fedc-ba9876543210");
    EXPECT_STREQ(szRawW, L"0123456789abcdeffedcba9876543210");
    EXPECT_STREQ(szFormatW, L"01234567-89ab-cdef-fedc-ba9876543210");

    CXYString<char> clRaw, clFormat;
    CXYString<wchar_t> clRawW, clFormatW, clCur;
    EXPECT_EQ(cl.ToStringRaw(clRaw), 0);
    EXPECT_EQ(cl.ToStringFormat(clFormat), 0);
    EXPECT_EQ(cl.ToStringRaw(clRawW), 0);
    EXPECT_EQ(cl.ToStringFormat(clFormatW), 0);
    EXPECT_EQ(cl.ToStringFormatCur(clCur), 0);
    EXPECT_STREQ(clRaw.pszGet(), szRaw);
    EXPECT_STREQ(clFormat.pszGet(), szFormat);
    EXPECT_STREQ(clRawW.pszGet(), szRawW);
    EXPECT_STREQ(clFormatW.pszGet(), szFormatW);
    EXPECT_STREQ(clCur.pszGet(), L"{01234567-89ab-cdef-fedc-ba9876543210}");
    // The 36 characters of the hyphenated form plus two braces.
    EXPECT_EQ(clCur.nGetLongueur(), 38);
}

TEST(UUID128, ReadsEveryFormInEitherCaseAndFullwidth) {
    const CUUID128 clAttendu = clUUID128(gaby128);
    const char* const tabTextes[] = {
        "0123456789abcdeffedcba9876543210",       "0123456789ABCDEFFEDCBA9876543210",
        "01234567-89ab-cdef-fedc-ba9876543210",   "01234567-89AB-CDEF-FEDC-BA9876543210",
        "{01234567-89ab-cdef-fedc-ba9876543210}",
    };
    for (const char* psz : tabTextes) {
        CUUID128 cl{};
        EXPECT_EQ(cl.nFromString(psz), 0) << psz;
        EXPECT_EQ(cl, clAttendu) << psz;
        // Widening character by character is enough here because the texts are plain ASCII.
        const std::wstring sWide(psz, psz + strlen(psz));
        CUUID128 clW{};
        EXPECT_EQ(clW.nFromString(sWide.c_str()), 0) << psz;
        EXPECT_EQ(clW, clAttendu) << psz;
        CXYString<char> clTexte;
        ASSERT_EQ(clTexte.nAffecteConversion(psz, -1), 0);
        CUUID128 clXY{};
        EXPECT_EQ(clXY.nFromString(clTexte), 0) << psz;
        EXPECT_EQ(clXY, clAttendu) << psz;
    }
    // Formatting what was read from upper case gives lower case again.
    CUUID128 cl{};
    ASSERT_EQ(cl.nFromString("01234567-89AB-CDEF-FEDC-BA9876543210"), 0);
    char sz[37];
    cl.ToStringFormat(sz);
    EXPECT_STREQ(sz, "01234567-89ab-cdef-fedc-ba9876543210");

    // Fullwidth digits, letters of both cases and hyphen-minus in wide text.
    std::wstring sPleineChasse;
    // Fullwidth forms sit at a fixed distance from ASCII: '0' (0x30) becomes 0xFF10 and 'a' (0x61)
    // becomes 0xFF41.
    for (wchar_t c : std::wstring(L"01234567-89ab-cdef-FEDC-ba9876543210"))
        sPleineChasse.push_back(c == L'-' ? L'\xFF0D' : static_cast<wchar_t>(c - 0x20 + 0xFF00));
    CXYString<wchar_t> clPleineChasse;
    ASSERT_EQ(clPleineChasse.nAffecteConversion(sPleineChasse.c_str(), -1), 0);
    CUUID128 clW{};
    EXPECT_EQ(clW.nFromString(clPleineChasse), 0);
    EXPECT_EQ(clW, clAttendu);
}

TEST(UUID128, TextsThatDoNotReadLeaveTheValueUnchanged) {
    const std::string sBon = "01234567-89ab-cdef-fedc-ba9876543210";
    std::string sEmbarque = "0123456789abcdeffedcba9876543210";
    // The std::string keeps its length of 32, so this text has the right length and only the zero
    // inside it is wrong.
    sEmbarque[20] = '\0';
    const std::string tabTextes[] = {
        "01234567_89ab-cdef-fedc-ba9876543210",   // wrong separator
        "01234567-89ab-cdef-fedc-ba98765432100",  // 37 characters
        std::string(37, '0'),
        "0123456789abcdeffedcba987654321",     // 31
        "0123456789abcdeffedcba987654321g",    // not a digit at the end
        "01234567-89ab-cdef-fedcba-98765432",  // separator out of place
        "(01234567-89ab-cdef-fedc-ba9876543210)",
        "{01234567-89ab-cdef-fedc-ba9876543210",
        "",
        sEmbarque,
    };
    for (const std::string& s : tabTextes) {
        CUUID128 cl = clUUID128(gaby128);
        CXYString<char> clTexte;
        // The length is passed explicitly so that the text with a zero inside is not cut at that
        // zero.
        clTexte.nAffecteConversion(s.data(), static_cast<int>(s.size()));
        EXPECT_EQ(cl.nFromString(clTexte), UUID128_ERR_TEXTE) << s;
        EXPECT_EQ(cl, clUUID128(gaby128)) << s;
        // A plain pointer ends at the first zero, so the embedded case is put only through the
        // string object.
        if (s.find('\0') == std::string::npos) {
            EXPECT_EQ(cl.nFromString(s.c_str()), UUID128_ERR_TEXTE) << s;
            EXPECT_EQ(cl, clUUID128(gaby128)) << s;
        }
    }
    CUUID128 cl = clUUID128(gaby128);
    // The casts pick the overload, since a bare nullptr would fit more than one.
    EXPECT_EQ(cl.nFromString(static_cast<const char*>(nullptr)), UUID128_ERR_TEXTE);
    EXPECT_EQ(cl.nFromString(static_cast<const wchar_t*>(nullptr)), UUID128_ERR_TEXTE);
    EXPECT_EQ(cl, clUUID128(gaby128));
    EXPECT_EQ(cl.nFromString(sBon.c_str()), 0);
}

TEST(UUID128, MixedEndianMemoryForm) {
    unsigned char aby[16];
    // Sixteen different bytes, so that any misplaced one shows.
    for (int i = 0; i < 16; ++i) aby[i] = static_cast<unsigned char>(0xB0 + i);
    const CUUID128 cl = clUUID128(aby);
    unsigned char abyMemoire[16];
    cl.ToMemoryMixedEndian(abyMemoire);
    // The first groups of 4, 2 and 2 bytes are each reversed (B0 B1 B2 B3 becomes B3 B2 B1 B0),
    // and the last eight keep their order.
    const unsigned char abyAttendu[16] = {0xB3, 0xB2, 0xB1, 0xB0, 0xB5, 0xB4, 0xB7, 0xB6,
                                          0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF};
    EXPECT_EQ(memcmp(abyMemoire, abyAttendu, 16), 0);
    CUUID128 clRelu{};
    clRelu.FromMemoryMixedEndian(abyMemoire);
    EXPECT_EQ(clRelu, cl);
}

TEST(UUID256, GeneratesReadsAndWritesSixtyFourDigits) {
    CUUID256 clA{}, clB{};
    EXPECT_NE(clA.Generate(), 0);
    EXPECT_NE(clB.Generate(), 0);
    EXPECT_FALSE(clA == clB);

    CUUID256 cl{};
    // Gives 3, 10, 17, 24 and so on, hence the leading digits 03 0a 11 18. The largest, 31 * 7 + 3
    // = 220, still fits a byte.
    for (int i = 0; i < 32; ++i) cl.m_aby[i] = static_cast<unsigned char>(i * 7 + 3);
    char sz[65];
    cl.ToStringRaw(sz);
    EXPECT_EQ(strlen(sz), 64u);
    EXPECT_EQ(std::string(sz, 8), "030a1118");
    CXYString<wchar_t> clTexte;
    EXPECT_EQ(cl.ToStringRaw(clTexte), 0);
    EXPECT_EQ(clTexte.nGetLongueur(), 64);

    CUUID256 clRelu{};
    EXPECT_EQ(clRelu.nFromString(clTexte), 0);
    EXPECT_EQ(clRelu, cl);
    std::string sMajuscules(sz);
    for (char& c : sMajuscules) c = static_cast<char>(toupper(c));
    CUUID256 clMaj{};
    EXPECT_EQ(clMaj.nFromString(sMajuscules.c_str()), 0);
    EXPECT_EQ(clMaj, cl);

    // In order: 63 digits, 65 digits, 64 characters ending in a non-digit, and nothing.
    for (const std::string& s : {std::string(sz).substr(1), std::string(sz) + "0",
                                 std::string(sz).substr(0, 63) + "x", std::string()}) {
        CUUID256 clIntact = cl;
        EXPECT_EQ(clIntact.nFromString(s.c_str()), UUID256_ERR_TEXTE) << s;
        EXPECT_EQ(clIntact, cl) << s;
    }
    CUUID256 clNull = cl;
    EXPECT_EQ(clNull.nFromString(static_cast<const wchar_t*>(nullptr)), UUID256_ERR_TEXTE);
}

TEST(UUIDValues, TravelInsideRuntimeValues) {
    const CUUID128 cl128 = clUUID128(gaby128);
    CAny clValeur;
    clValeur.SetType(VG_UUID_128, 0);
    clValeur->SetValue(cl128.m_aby);
    CUUID128 clLu{};
    EXPECT_EQ(clValeur.Get(clLu), VG_OK);
    EXPECT_EQ(clLu, cl128);

    CUUID256 cl256{};
    cl256.Generate();
    CAny clValeur256;
    clValeur256.SetType(VG_UUID_256, 0);
    // The 256-bit bytes are passed with their size, whereas the 128-bit call above passes the
    // pointer alone.
    clValeur256->SetValue(cl256.m_aby, sizeof cl256.m_aby);
    CUUID256 clLu256{};
    EXPECT_EQ(clValeur256.Get(clLu256), VG_OK);
    EXPECT_EQ(clLu256, cl256);

    // A 256-bit value is not cut down to fit a 128-bit identifier: the types must match.
    EXPECT_EQ(clValeur256.Get(clLu), VG_ERR_TYPE);
    clValeur.SetNull();
    // The type still matches here, so it is the null mark alone that makes the read fail.
    EXPECT_EQ(clValeur.Get(clLu), VG_ERR_NULL);
}

}  // namespace
