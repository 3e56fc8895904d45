// Binary-sortable keys: memcmp of two keys against the runtime's order of the two values, the
// documented layouts, short keys, NULL values, descending keys and the text mappings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "any_helpers.h"
#include "common/wide_text.h"
#include "driver/driver.h"
#include "host/runtime/record_engine.h"
#include "values/convert_key.h"
#include "values/date_time.h"
#include "values/money.h"
#include "values/value_operators.h"

using namespace pgntest;

namespace {

// The default options of vCle. The descending checks OR KQCLE_DESCENDANT into them, and the record
// engine test relies on these bits alone causing no call to the engine.
constexpr uint16_t kwOptionsIndex = 0x2800;

using Cle = std::vector<unsigned char>;

// nTaille is the exact size of the key in bytes, and the conversion gets no other hint of the room
// it has. The returned length is ignored, so a test that cares about it must call the conversion
// itself.
Cle vCle(const CAny& cl, uint16_t wType, size_t nTaille, uint16_t wOptions = kwOptionsIndex, int nEntier = 0,
         int nDecimal = 0) {
    // The 0xCC filling makes any byte the conversion leaves unwritten visible, where a zeroed
    // buffer would pass for a properly filled tail.
    Cle v(nTaille, 0xCC);
    // The conversion takes a pointer to a modifiable value, so it works on a copy and the caller's
    // constant stays usable for the next key.
    CAny clCopie = cl;
    CConvertKey::nConvertKeyAndGetSize(&clCopie, v.data(), v.size(), wType, wOptions, nEntier, nDecimal);
    return v;
}

// memcmp promises no more than the sign of its result. Reducing it to -1, 0 or 1 lets the tests
// compare orders with EXPECT_EQ and negate them.
int nSigne(int n) {
    return n < 0 ? -1 : n > 0 ? 1 : 0;
}

// The length comes from a alone, so b must be at least as long. The callers build both keys with
// the same size.
int nCompareCles(const Cle& a, const Cle& b) {
    return nSigne(memcmp(a.data(), b.data(), a.size()));
}

// The reference order for the keys. If the comparison fails, the expectation records it and the
// test goes on with n as it stands, 0 unless the call wrote it.
int nOrdreValeurs(const CAny& a, const CAny& b) {
    int n = 0;
    EXPECT_EQ(nCompare(a, b, &n, 0), VG_OK);
    return nSigne(n);
}

// Each byte ends with a blank, the last one too, so expected texts must end with one: the bytes 7F
// FE give "7F FE ".
std::string sHexa(const Cle& v) {
    static const char szChiffres[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : v) {
        s += szChiffres[c >> 4];
        s += szChiffres[c & 0xF];
        s += ' ';
    }
    return s;
}

// --- Random values of each type ----------------------------------------------------------------------

using Alea = std::mt19937;

// Draws 64 bits and keeps the low ones that fit T, so every bit pattern of T can come up, negative
// ones included. The draw 0x1FF becomes 255 as uint8_t and -1 as int8_t.
template <class T>
T tAlea(Alea& rnd) {
    return static_cast<T>(std::uniform_int_distribution<uint64_t>()(rnd));
}

// Draws just 0 and 1. A true value other than 1 has its own row among the layouts, as it shares
// its key with 1.
CAny clBool(Alea& rnd) {
    return clValeur<int32_t>(VG_BOOL, static_cast<int32_t>(rnd() & 1));
}

// T must have the width of wType, since the value is stored as a T. The closure captures wType by
// copy and so can outlive this call inside the table of types.
template <class T>
std::function<CAny(Alea&)> fnEntier(uint16_t wType) {
    return [wType](Alea& rnd) { return clValeur<T>(wType, tAlea<T>(rnd)); };
}

template <class T>
std::function<CAny(Alea&)> fnReel(uint16_t wType) {
    return [wType](Alea& rnd) {
        // The edges where a float key is easiest to get wrong: both zeros, which compare equal and
        // so need the same key, the infinities, the smallest subnormals and the largest finite
        // values. NaN is left out because it has no place in an order.
        constexpr T atSpeciaux[] = {0.0f,
                                    -0.0f,
                                    std::numeric_limits<T>::infinity(),
                                    -std::numeric_limits<T>::infinity(),
                                    std::numeric_limits<T>::denorm_min(),
                                    -std::numeric_limits<T>::denorm_min(),
                                    std::numeric_limits<T>::max(),
                                    std::numeric_limits<T>::lowest()};
        // Of the 16 equally likely results, 0 to 7 pick a special value and 8 to 15 an ordinary
        // one, so about half of the values are edges.
        const unsigned n = rnd() % 16;
        const T t =
            n < 8 ? atSpeciaux[n] : static_cast<T>(std::uniform_real_distribution<double>(-1e6, 1e6)(rnd));
        return clValeur<T>(wType, t);
    };
}

CAny clMonetaire(Alea& rnd) {
    // Any 64-bit count of millionths, sign-extended to the 80 bits of the value.
    const int64_t n = tAlea<int64_t>(rnd) >> (rnd() % 40);
    CMoney st;
    // The low eight bytes of the value are copied as they lie in memory, which supposes a
    // little-endian host. The two bytes above them then repeat the sign: -1 becomes ten bytes of
    // FF.
    memcpy(st.abyValeur, &n, 8);
    memset(st.abyValeur + 8, n < 0 ? 0xFF : 0, 2);
    return clValeur<CMoney>(VG_CY, st);
}

// Writes the number as text and casts it, so that the decimal gets its scale from the digits after
// the point. With n = -5 and a scale of 3, "5" is padded to "0005", becomes "0.005" and then
// "-0.005".
CAny clDecimal(Alea& rnd) {
    // The remainder runs from 0 to 2000000000, which the subtraction turns into -1000000000 to
    // 1000000000, both ends included.
    const int64_t n = static_cast<int64_t>(rnd() % 2000000001) - 1000000000;
    // At most 6 decimals, the nDecimal of the DECIMAL row. More would be lost in the key, and
    // different values could then share one.
    const int nEchelle = static_cast<int>(rnd() % 7);
    std::wstring s = std::to_wstring(n < 0 ? -n : n);
    if (nEchelle) {
        // There must be at least one digit before the point, so a text with no more digits than
        // the scale gets leading zeros up to one digit more than the scale.
        if (s.size() <= static_cast<size_t>(nEchelle))
            s.insert(0, static_cast<size_t>(nEchelle) + 1 - s.size(), L'0');
        s.insert(s.size() - static_cast<size_t>(nEchelle), L".");
    }
    // The sign goes in last, because the padding and the place of the point are worked out from
    // the number of digits alone.
    if (n < 0) s.insert(0, L"-");
    CAny cl = clTexte(s.c_str());
    EXPECT_EQ(cl.nCastTo(VG_DECIMAL, nullptr, 0), VG_OK) << std::string(s.begin(), s.end());
    return cl;
}

// Wide texts of up to 12 characters from every plane (the surrogate code points excepted).
CAny clTexteLarge(Alea& rnd, uint16_t wType) {
    std::wstring s;
    const size_t n = rnd() % 13;
    for (size_t i = 0; i < n; ++i) {
        uint32_t c;
        switch (rnd() % 5) {
            case 4:
                // From U+10000 to U+10FFFF, the characters that take two UTF-16 units in a key.
                c = 0x10000 + rnd() % 0x100000;
                break;
            case 0:
                // A short alphabet makes common prefixes.
                c = 'a' + rnd() % 4;
                break;
            case 1:
                c = 0x20 + rnd() % 0xE0;
                break;
            case 2:
                // Stops at U+FFFD, since 0x1FFE values starting at 0xE000 leave out U+FFFE and
                // U+FFFF.
                c = 0xE000 + rnd() % 0x1FFE;
                break;
            default:
                // Starts at 1 and ends at U+D7FF. A zero would end the text early, as it is handed
                // over below as a zero-terminated string.
                c = 1 + rnd() % 0xD7FF;
                break;
        }
        s += pgntest::sWide({c});
    }
    return clTexte(s.c_str(), wType);
}

// 8-bit texts whose bytes are their characters in code page 1252 (no 0x80-0x9F).
std::string sTexteAnsi(Alea& rnd, size_t nMax) {
    std::string s;
    const size_t n = rnd() % (nMax + 1);
    for (size_t i = 0; i < n; ++i) {
        // One draw in three is a, b or c, which gives texts with common prefixes. The others span
        // 0x20 to 0xDF, so the byte 0xFF, which keys treat specially at the end of a text, does
        // not occur here.
        unsigned c = rnd() % 3 == 0 ? 'a' + rnd() % 3 : 0x20 + rnd() % 0xC0;
        // Moves 0x7F to 0x9F up to 0xA0 to 0xC0, which also removes the delete character. What
        // remains is 0x20 to 0x7E and 0xA0 to 0xDF.
        if (c >= 0x7F && c < 0xA0) c += 0x21;
        s.push_back(static_cast<char>(c));
    }
    return s;
}

CAny clTexteAnsi(Alea& rnd, uint16_t wType) {
    const std::string s = sTexteAnsi(rnd, 12);
    CAny cl;
    cl.SetType(wType, 0);
    // The length is given explicitly. It is at most 12, the logical size of the 8-bit text rows,
    // so these texts fit their keys whole.
    cl->SetValue(s.c_str(), s.size());
    return cl;
}

CAny clCaractere(Alea& rnd) {
    const std::string s = sTexteAnsi(rnd, 1);
    // About half of the draws are empty texts. They become 'a', because a character value needs a
    // character.
    return clValeur<char>(VG_CARA, s.empty() ? 'a' : s[0]);
}

CAny clDateTexte(Alea& rnd) {
    char sz[16];
    // Years 1800 to 2099 and days 1 to 28, so the day exists in whatever month is drawn and the
    // cast below has no reason to fail.
    snprintf(sz, sizeof sz, "%04u%02u%02u", static_cast<unsigned>(1800 + rnd() % 300),
             static_cast<unsigned>(1 + rnd() % 12), static_cast<unsigned>(1 + rnd() % 28));
    CAny cl = clTexteA(sz);
    EXPECT_EQ(cl.nCastTo(VG_DATEA, nullptr, 0), VG_OK);
    return cl;
}

CAny clDateHeure(Alea& rnd) {
    CDateTimeBase cl;
    // Years go up to 9999 and days stop at 28, so every draw is a real date. C++ leaves the order
    // in which arguments are evaluated open, so the same seed may build other dates under another
    // compiler, still within these ranges.
    cl.Set(static_cast<int>(1800 + rnd() % 8200), static_cast<int>(1 + rnd() % 12),
           static_cast<int>(1 + rnd() % 28), static_cast<int>(rnd() % 24), static_cast<int>(rnd() % 60),
           static_cast<int>(rnd() % 60), static_cast<int>(rnd() % 1000));
    // Close values too: the same day at another time.
    return clValeur<CDateTimeBase>(VG_DATETIME, cl);
}

CAny clDuree(Alea& rnd) {
    // Shifting right by 0 to 59 bits keeps the sign and spreads the sizes from the full 64 bits
    // down to a few milliseconds either way. Without it nearly all durations would be huge.
    return clValeur<int64_t>(VG_DUREE, tAlea<int64_t>(rnd) >> (rnd() % 60));
}

CAny clBinaireAlea(Alea& rnd) {
    std::string s;
    const size_t n = rnd() % 9;
    // Frequent zero bytes produce values that differ in nothing but trailing zeros, the case in
    // which binary keys may coincide.
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(rnd() % 4 == 0 ? 0 : rnd()));
    return clBinaire(s);
}

// Identifiers with many bytes in common.
template <uint16_t TYPE, size_t N>
CAny clUuid(Alea& rnd) {
    // N must be the byte length that belongs to TYPE: 16 for the 128-bit identifier and 32 for the
    // 256-bit one.
    unsigned char aby[N];
    for (auto& c : aby) c = static_cast<unsigned char>(rnd() % 3 == 0 ? 0x42 : rnd());
    CAny cl;
    cl.SetType(TYPE, 0);
    cl->SetValue(aby, N);
    return cl;
}

struct STType {
    const char* pszNom;
    uint16_t wType;
    // The size nCalculateKeySize starts from, not the size of the key. A binary value of 8 bytes,
    // for instance, needs a key of 16, two hexadecimal digits for each byte.
    uint32_t nTailleLogique;
    // Whether every two different values get different keys (no value is longer than its key).
    bool bStrict;
    std::function<CAny(Alea&)> fnValeur;
    // Precision and scale of the key. The DECIMAL row sets them and the other rows keep the zeros.
    int nEntier = 0;
    int nDecimal = 0;
};

const std::vector<STType>& vTypes() {
    // Built once, on the first call, and handed out by reference, so a caller can hold the rows
    // without copying their generators.
    static const std::vector<STType> v = {
        {"BOOL", VG_BOOL, 1, true, clBool},
        {"UI1", VG_UI1, 1, true, fnEntier<uint8_t>(VG_UI1)},
        {"UI2", VG_UI2, 2, true, fnEntier<uint16_t>(VG_UI2)},
        {"UI4", VG_UI4, 4, true, fnEntier<uint32_t>(VG_UI4)},
        {"UI8", VG_UI8, 8, true, fnEntier<uint64_t>(VG_UI8)},
        {"I1", VG_I1, 1, true, fnEntier<int8_t>(VG_I1)},
        {"I2", VG_I2, 2, true, fnEntier<int16_t>(VG_I2)},
        {"I4", VG_I4, 4, true, fnEntier<int32_t>(VG_I4)},
        {"I8", VG_I8, 8, true, fnEntier<int64_t>(VG_I8)},
        {"CY", VG_CY, 10, true, clMonetaire},
        {"R4", VG_R4, 4, true, fnReel<float>(VG_R4)},
        {"R8", VG_R8, 8, true, fnReel<double>(VG_R8)},
        {"DECIMAL", VG_DECIMAL, 32, true, clDecimal, 32, 6},
        {"DSTRW", VG_DSTRW, 12, true, [](Alea& rnd) { return clTexteLarge(rnd, VG_DSTRW); }},
        {"PSTRW", VG_PSTRW, 12, true, [](Alea& rnd) { return clTexteLarge(rnd, VG_PSTRW); }},
        {"DSTRA", VG_DSTRA, 12, true, [](Alea& rnd) { return clTexteAnsi(rnd, VG_DSTRA); }},
        {"PSTRA", VG_PSTRA, 12, true, [](Alea& rnd) { return clTexteAnsi(rnd, VG_PSTRA); }},
        {"CARA", VG_CARA, 1, true, clCaractere},
        {"DATEA", VG_DATEA, 8, true, clDateTexte},
        {"DATETIME", VG_DATETIME, 8, true, clDateHeure},
        {"DUREE", VG_DUREE, 8, true, clDuree},
        // Trailing zero bytes key like the key's own filling: only the order is kept.
        {"BIN", VG_BIN, 8, false, clBinaireAlea},
        {"UUID_128", VG_UUID_128, 16, true, clUuid<VG_UUID_128, 16>},
        {"UUID_256", VG_UUID_256, 32, true, clUuid<VG_UUID_256, 32>},
    };
    return v;
}

TEST(ConvertKey, KeysOfRandomValuesCompareInTheOrderOfTheValues) {
    // The fixed seed makes a failing pair come back on the next run. All types draw from this one
    // generator, so adding or moving a row changes the values of the rows after it.
    Alea rnd(20240917);
    for (const STType& st : vTypes()) {
        SCOPED_TRACE(st.pszNom);
        const size_t nTaille = CKQConvertKey::nCalculateKeySize(st.wType, st.nTailleLogique);
        int nEcarts = 0;
        // Gives up on a type after five disagreements, since one wrong layout would otherwise
        // report hundreds of pairs.
        for (int i = 0; i < 400 && nEcarts < 5; ++i) {
            const CAny a = st.fnValeur(rnd);
            // Every fourth pair compares a value with itself.
            const CAny b = i % 4 == 0 ? a : st.fnValeur(rnd);
            const int nValeurs = nOrdreValeurs(a, b);
            const Cle clA = vCle(a, st.wType, nTaille, kwOptionsIndex, st.nEntier, st.nDecimal);
            const Cle clB = vCle(b, st.wType, nTaille, kwOptionsIndex, st.nEntier, st.nDecimal);
            const int nCles = nCompareCles(clA, clB);
            // A strict type needs the same result from keys and values, equality included.
            // Otherwise equal keys are accepted for different values, but a reversed order is not:
            // the bytes AB and AB 00 both key as "ab" followed by '0' digits.
            const bool bAccord = st.bStrict ? nCles == nValeurs : (nCles == 0 || nCles == nValeurs);
            if (!bAccord) {
                ++nEcarts;
                ADD_FAILURE() << sTexteDe(a) << " vs " << sTexteDe(b) << ": values " << nValeurs << ", keys "
                              << nCles << "\n"
                              << sHexa(clA) << "\n"
                              << sHexa(clB);
            }
            // Descending keys reverse the order.
            const Cle clDescA =
                vCle(a, st.wType, nTaille, kwOptionsIndex | KQCLE_DESCENDANT, st.nEntier, st.nDecimal);
            const Cle clDescB =
                vCle(b, st.wType, nTaille, kwOptionsIndex | KQCLE_DESCENDANT, st.nEntier, st.nDecimal);
            // Compared with the ascending keys rather than with the values, so it also holds for
            // types whose different values may share a key. These failures do not count towards
            // the limit of five.
            EXPECT_EQ(nCompareCles(clDescA, clDescB), -nCles);
        }
    }
}

// Wide text keys follow code points, as the server and the runtime order texts: characters beyond
// the basic plane (two UTF-16 units in the key) come after U+E000-U+FFFF, not between U+D7FF and
// U+E000 as their surrogate units would put them (U+1F600 once keyed before U+FF21).
TEST(ConvertKey, WideTextKeysFollowCodePoints) {
    // Strictly increasing, as each entry is compared with the one before it. A new entry must go
    // in its place by code point, and must fit the 18 bytes of a key of logical size 8.
    const wchar_t* const tabOrdre[] = {L"",
                                       L"a",
                                       L"a\U0001F600",
                                       L"b",
                                       L"\u00E9",
                                       L"\uD7FF",
                                       L"\uE000",
                                       L"\uFF21",
                                       L"\uFF21\uFF21",
                                       L"\uFFFD",
                                       L"\U00010000",
                                       L"\U0001F600",
                                       L"\U0001F600a",
                                       L"\U0010FFFF"};
    for (const uint16_t wType : {VG_DSTRW, VG_PSTRW}) {
        const size_t nTaille = CKQConvertKey::nCalculateKeySize(wType, 8);
        for (size_t i = 1; i < std::size(tabOrdre); ++i) {
            const CAny a = clTexte(tabOrdre[i - 1], wType), b = clTexte(tabOrdre[i], wType);
            EXPECT_EQ(nOrdreValeurs(a, b), -1) << i;
            EXPECT_EQ(nCompareCles(vCle(a, wType, nTaille), vCle(b, wType, nTaille)), -1) << i;
            EXPECT_EQ(nCompareCles(vCle(b, wType, nTaille, kwOptionsIndex | KQCLE_DESCENDANT),
                                   vCle(a, wType, nTaille, kwOptionsIndex | KQCLE_DESCENDANT)),
                      -1)
                << i;
        }
    }
}

TEST(ConvertKey, TextsLongerThanTheirKeyKeepTheOrder) {
    Alea rnd(7);
    for (uint16_t wType : {VG_DSTRA, VG_DSTRW}) {
        // A logical size of 3 gives 4 bytes for 8-bit text and 8 for wide text, while the texts
        // run to 12 characters, so many are cut.
        const size_t nTaille = CKQConvertKey::nCalculateKeySize(wType, 3);
        for (int i = 0; i < 300; ++i) {
            const CAny a = wType == VG_DSTRA ? clTexteAnsi(rnd, wType) : clTexteLarge(rnd, wType);
            const CAny b = wType == VG_DSTRA ? clTexteAnsi(rnd, wType) : clTexteLarge(rnd, wType);
            const int nCles = nCompareCles(vCle(a, wType, nTaille), vCle(b, wType, nTaille));
            // Equal keys prove nothing once texts are cut: the wide "abcd" and "abce" both become
            // 00 61 00 62 00 63 00 00. Keys that differ must still follow the values.
            if (nCles != 0) {
                EXPECT_EQ(nCles, nOrdreValeurs(a, b)) << sTexteDe(a) << " vs " << sTexteDe(b);
            }
        }
    }
}

// --- Layouts ------------------------------------------------------------------------------------------

TEST(ConvertKey, DocumentedLayouts) {
    // Signed integers are stored high byte first with the sign bit flipped, so negatives sort
    // below zero: -2 is FF FE and becomes 7F FE. Reals flip the sign bit when positive and all
    // bits when negative: -2.0 is C0 00 ... and becomes 3F FF .... Binary values become lower-case
    // hexadecimal digits, filled up with '0'.
    struct {
        const char* pszNom;
        CAny cl;
        // The type of the key, which need not be that of the value: a wide text is also keyed as
        // 8-bit text, and a written identifier as its 16 bytes.
        uint16_t wType;
        // May be smaller than the layout. Integers then keep their high bytes, and wide text keeps
        // whole units and a final zero one.
        size_t nTaille;
        const char* pszCle;
    } const tabCas[] = {
        {"I4 -1", clValeur<int32_t>(VG_I4, -1), VG_I4, 4, "7F FF FF FF "},
        {"I4 0", clValeur<int32_t>(VG_I4, 0), VG_I4, 4, "80 00 00 00 "},
        {"UI2", clValeur<uint16_t>(VG_UI2, 0x0102), VG_UI2, 2, "01 02 "},
        {"I2 -2", clValeur<int16_t>(VG_I2, -2), VG_I2, 2, "7F FE "},
        {"I1 -128", clValeur<int8_t>(VG_I1, -128), VG_I1, 1, "00 "},
        {"R8 0", clValeur<double>(VG_R8, 0.0), VG_R8, 8, "80 00 00 00 00 00 00 00 "},
        {"R8 -0", clValeur<double>(VG_R8, -0.0), VG_R8, 8, "80 00 00 00 00 00 00 00 "},
        {"R4 -0", clValeur<float>(VG_R4, -0.0f), VG_R4, 4, "80 00 00 00 "},
        {"R8 -2", clValeur<double>(VG_R8, -2.0), VG_R8, 8, "3F FF FF FF FF FF FF FF "},
        {"BOOL 1", clValeur<int32_t>(VG_BOOL, 1), VG_BOOL, 1, "81 "},
        {"BOOL 0", clValeur<int32_t>(VG_BOOL, 0), VG_BOOL, 1, "80 "},
        // Any value other than 0 is true, also one whose low byte is 0.
        {"BOOL 256", clValeur<int32_t>(VG_BOOL, 256), VG_BOOL, 1, "81 "},
        {"BIN", clBinaire(std::string("\xAB\x01", 2)), VG_BIN, 6, "61 62 30 31 30 30 "},
        {"BIN cut", clBinaire(std::string("\xAB\x01\x02", 3)), VG_BIN, 5, "61 62 30 31 30 "},
        {"DATETIME",
         clValeur<CDateTimeBase>(VG_DATETIME,
                                 [] {
                                     CDateTimeBase cl;
                                     // The year 2024 is 07 E8, month and day take a byte each, and
                                     // the time is in milliseconds since midnight: 1002 is 00 00
                                     // 03 EA.
                                     cl.Set(2024, 3, 5, 0, 0, 1, 2);
                                     return cl;
                                 }()),
         VG_DATETIME, 8, "07 E8 03 05 00 00 03 EA "},
        {"I8 into 3 bytes", clValeur<int64_t>(VG_I8, 1), VG_I8, 3, "80 00 00 "},
        {"text", clTexteA("ab"), VG_DSTRA, 5, "61 62 00 00 00 "},
        {"wide text", clTexte(L"a\x00e9\x4e00"), VG_DSTRW, 10, "00 61 00 E9 4E 00 00 00 00 00 "},
        {"wide text cut", clTexte(L"abcd"), VG_DSTRW, 7, "00 61 00 62 00 00 00 "},
        {"wide as 8-bit", clTexte(L"ab"), VG_DSTRA, 3, "61 62 00 "},
        {"UUID", clTexte(L"01234567-89ab-cdef-0123-456789abcdef"), VG_UUID_128, 16,
         "01 23 45 67 89 AB CD EF 01 23 45 67 89 AB CD EF "},
        {"buffer", clTexteA("ab"), VG_BUFFER, 3, "00 00 00 "},
    };
    for (const auto& st : tabCas) EXPECT_EQ(sHexa(vCle(st.cl, st.wType, st.nTaille)), st.pszCle) << st.pszNom;

    // -0.5 is BF E0 ... and inverted gives 40 1F FF ..., which stays below the 80 00 ... of zero.
    EXPECT_LT(nCompareCles(vCle(clValeur<double>(VG_R8, -0.5), VG_R8, 8),
                           vCle(clValeur<double>(VG_R8, 0.0), VG_R8, 8)),
              0);
}

TEST(ConvertKey, HighestValueMarkerStaysAtTheEndOfAnAnsiText) {
    // The locale service maps the marker like any letter (y diaeresis); the key keeps it.
    const std::string s = "ab\xFF  ";
    unsigned char aby[8];
    memset(aby, 0xCC, sizeof aby);
    // The result is the whole size of the buffer, so the zero bytes that fill it up are part of
    // the key.
    EXPECT_EQ(CKQConvertKey::_nSTR_to_Key(aby, sizeof aby, s.data(), s.size(), KQCLE_MAJUSCULES, 0),
              sizeof aby);
    EXPECT_EQ(sHexa(Cle(aby, aby + sizeof aby)), "41 42 FF 20 20 00 00 00 ");
    // The same text without mapping, and a marker in the middle, which is mapped.
    memset(aby, 0xCC, sizeof aby);
    // Here a letter follows the marker, so it is upper-cased like any other and becomes 9F, the
    // capital y with diaeresis in code page 1252. The length of 3 leaves out the terminator.
    CKQConvertKey::_nSTR_to_Key(aby, sizeof aby, "a\xFFz", 3, KQCLE_MAJUSCULES, 0);
    EXPECT_EQ(sHexa(Cle(aby, aby + sizeof aby)), "41 9F 5A 00 00 00 00 00 ");
}

TEST(ConvertKey, KeySizes) {
    // 8-bit text adds a terminator (10 gives 11), wide text doubles and adds two bytes (10 gives
    // 22), binary doubles, and a decimal takes 32 whatever its size. The largest size must stay at
    // the maximum: in 32 bits, doubling it and adding 2 would wrap round to 0.
    struct {
        eITEMTYPE eType;
        uint32_t nTaille;
        uint32_t nCle;
    } const tabCas[] = {
        {KQIT_TEXTE, 10, 11},  {KQIT_TEXTE_12, 10, 11},
        {KQIT_TEXTE_27, 0, 1}, {KQIT_BINAIRE, 10, 20},
        {KQIT_PSTRW, 10, 22},  {KQIT_DSTRW, 0, 2},
        {KQIT_DECIMAL, 5, 32}, {KQIT_I4, 4, 4},
        {KQIT_CY, 10, 10},     {KQIT_DSTRW, UINT32_MAX, UINT32_MAX},
    };
    for (const auto& st : tabCas)
        EXPECT_EQ(CKQConvertKey::nCalculateKeySize(st.eType, st.nTaille), st.nCle)
            << st.eType << " " << st.nTaille;
    // The same sizes asked for by value type instead of item type.
    EXPECT_EQ(CKQConvertKey::nCalculateKeySize(VG_DSTRA, 10), 11u);
    EXPECT_EQ(CKQConvertKey::nCalculateKeySize(VG_PSTRW, 10), 22u);
    EXPECT_EQ(CKQConvertKey::nCalculateKeySize(VG_BIN, 4), 8u);
    EXPECT_EQ(CKQConvertKey::nCalculateKeySize(VG_UUID_256, 32), 32u);
    // Value types without a layout of their own take the 32-bit integer's.
    EXPECT_EQ(CKQConvertKey::eGetItemType(VG_VIDE), KQIT_I4);
    EXPECT_EQ(CKQConvertKey::eGetItemType(200), KQIT_I4);
    EXPECT_EQ(CKQConvertKey::eGetItemType(VG_TIMEW), KQIT_TEXTE);
}

// --- Short keys and what the caller gives ------------------------------------------------------------

TEST(ConvertKey, KeysShorterThanTwoBytesStayInTheirBuffer) {
    // Each key sits right before a guard byte that must survive.
    for (size_t nTaille : {size_t{0}, size_t{1}}) {
        for (const CAny& cl :
             {clTexte(L"abc"), clTexteA("abc"), clValeur<int64_t>(VG_I8, 5), clBinaire("xyz")}) {
            for (uint16_t wType : {VG_DSTRW, VG_PSTRW, VG_DSTRA, VG_I8, VG_BIN}) {
                // One byte more than the conversion is told about. That last byte is the guard,
                // and with nTaille 0 it is the whole buffer.
                std::vector<unsigned char> v(nTaille + 1, 0xCC);
                CAny clCopie = cl;
                const size_t n = CConvertKey::nConvertKeyAndGetSize(&clCopie, v.data(), nTaille, wType,
                                                                    kwOptionsIndex, 0, 0);
                EXPECT_LE(n, nTaille);
                EXPECT_EQ(v[nTaille], 0xCC) << wType;
                // One byte cannot hold a 16-bit unit, so a wide key clears it instead of leaving
                // what was there.
                if (nTaille == 1 && (wType == VG_DSTRW || wType == VG_PSTRW)) {
                    EXPECT_EQ(v[0], 0) << wType;
                }
            }
        }
    }
    unsigned char by = 0xCC;
    // The length returned is 0 because no unit fits, yet the single byte is still set to 0.
    EXPECT_EQ(CKQConvertKey::_nUNICODE_to_Key(&by, 1, L"a", sizeof(wchar_t), 0, KQCLE_SOURCE_WCHAR), 0u);
    EXPECT_EQ(by, 0);
    // A single byte has room for the terminator alone, and the marker that ends this text must not
    // take its place.
    EXPECT_EQ(CKQConvertKey::_nSTR_to_Key(&by, 1, "a\xFF", 2, 0, 0), 1u);
    EXPECT_EQ(by, 0);
    EXPECT_EQ(CKQConvertKey::_nSTR_to_Key(&by, 0, "a", 1, 0, 0), 0u);
}

TEST(ConvertKey, NullValuesKeyAsAnEmptyTextAndStayNull) {
    for (uint16_t wType : {VG_DSTRA, VG_DSTRW, VG_I4}) {
        CAny cl = clValeur<int32_t>(VG_I4, 77);
        cl.SetNull();
        cl.SetFlag400();
        // The type word also carries the flags, so comparing it before and after shows whether the
        // conversion gave the caller's value its flags back. The stored 77 must survive as well.
        const uint16_t wAvant = cl.wGetType();
        std::vector<unsigned char> v(8, 0xCC);
        CConvertKey::nConvertKeyAndGetSize(&cl, v.data(), v.size(), wType, kwOptionsIndex, 0, 0);
        EXPECT_EQ(cl.wGetType(), wAvant);
        EXPECT_EQ(tLit<int32_t>(cl), 77);
        // What a NULL integer's key contains is not checked here, just that the value comes back
        // unchanged.
        if (wType != VG_I4) {
            EXPECT_EQ(v, std::vector<unsigned char>(8, 0)) << wType;
        }
    }
    // Keyed as its own type (0), NULL keys as the empty wide text, below every other text.
    CAny clNull;
    clNull.SetType(VG_DSTRW, 0);
    clNull.SetNull();
    const Cle clCleNull = vCle(clNull, VG_VIDE, 10);
    EXPECT_EQ(clNull.wGetType(), VG_DSTRW | VG_FLAG_NULL);
    EXPECT_LT(nCompareCles(clCleNull, vCle(clTexte(L"\x01"), VG_VIDE, 10)), 0);
    EXPECT_EQ(nCompareCles(clCleNull, vCle(clTexte(L""), VG_VIDE, 10)), 0);
}

TEST(ConvertKey, AllocatedKeysAndValuesThatCannotBeCast) {
    CAny cl = clTexte(L"été");
    unsigned char* pbyCle = nullptr;
    // This form allocates the key and hands it to the caller, who releases it with free(). The
    // length returned is the part the text uses, not the room that was allocated.
    const size_t n = CConvertKey::nConvertKeyAndGetSize(&cl, &pbyCle, VG_VIDE, kwOptionsIndex, 0, 0);
    ASSERT_NE(pbyCle, nullptr);
    // Three characters and the terminator: 4 units of text in a key of 2 x 16 + 2 bytes.
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(sHexa(Cle(pbyCle, pbyCle + 8)), "00 E9 00 74 00 E9 00 00 ");
    free(pbyCle);

    CAny clBool = clValeur<int32_t>(VG_BOOL, 1);
    EXPECT_EQ(CConvertKey::nConvertKeyAndGetSize(&clBool, &pbyCle, VG_VIDE, kwOptionsIndex, 0, 0), 1u);
    ASSERT_NE(pbyCle, nullptr);
    EXPECT_EQ(pbyCle[0], 0x81);
    free(pbyCle);

    // A text that is not a number: no key rather than the text's bytes read as one.
    CAny clMot = clTexte(L"abc");
    // Starts from a pointer that is not null, so the check below shows that a failed conversion
    // resets it. It points at a live object and must not be freed.
    pbyCle = reinterpret_cast<unsigned char*>(&clMot);
    EXPECT_EQ(CConvertKey::nConvertKeyAndGetSize(&clMot, &pbyCle, VG_I4, kwOptionsIndex, 0, 0), 0u);
    EXPECT_EQ(pbyCle, nullptr);
    std::vector<unsigned char> v(4, 0xCC);
    EXPECT_EQ(CConvertKey::nConvertKeyAndGetSize(&clMot, v.data(), v.size(), VG_I4, kwOptionsIndex, 0, 0),
              0u);
    // A buffer that belongs to the caller is zeroed on failure, so the bytes that were there
    // before are not mistaken for a key.
    EXPECT_EQ(v, std::vector<unsigned char>(4, 0));
    EXPECT_EQ(sTexteDe(clMot), L"abc");
}

TEST(ConvertKey, DecimalsKeyAtTheGivenPrecisionAndScale) {
    const auto Cle2 = [](const wchar_t* psz, int nEntier, int nDecimal) {
        CAny cl = clTexte(psz);
        EXPECT_EQ(cl.nCastTo(VG_DECIMAL, nullptr, 0), VG_OK);
        return vCle(cl, VG_DECIMAL, 32, kwOptionsIndex, nEntier, nDecimal);
    };
    EXPECT_LT(nCompareCles(Cle2(L"-1.25", 5, 2), Cle2(L"1.2", 5, 2)), 0);
    // Both are brought to scale 2 before they are keyed, so the number of decimals written makes
    // no difference.
    EXPECT_EQ(nCompareCles(Cle2(L"1.20", 5, 2), Cle2(L"1.2", 5, 2)), 0);
    // Beyond the precision, the ends of the range.
    EXPECT_EQ(nCompareCles(Cle2(L"123456", 3, 0), Cle2(L"999", 3, 0)), 0);
    // Without a usable precision the widest one keeps the order.
    EXPECT_LT(nCompareCles(Cle2(L"10", 0, 0), Cle2(L"11", 0, 0)), 0);
}

// --- Options --------------------------------------------------------------------------------------------

// The driver with the runtime's record engine, as the runtime hands it over.
class ConvertKeyMoteur : public ::testing::Test {
protected:
    void SetUp() override {
        // The pointer is global to the process, so the previous driver is saved before this one
        // replaces it, and TearDown puts it back while m_clDriver still exists. Otherwise later
        // tests would reach a destroyed driver.
        m_pclAvant = CNADriver::s_pclDriver;
        CNADriver::s_pclDriver = &m_clDriver;
        m_clDriver.bSetKQ(tavrin::pclGetKQForNA());
    }
    void TearDown() override { CNADriver::s_pclDriver = m_pclAvant; }

    CNADriver m_clDriver;
    CNADriver* m_pclAvant = nullptr;
};

Cle vCleLarge(const wchar_t* psz, unsigned nOptions, size_t nTaille = 16) {
    Cle v(nTaille, 0xCC);
    // Calls the conversion below the value level, with a length in bytes that includes the
    // terminator. KQCLE_SOURCE_WCHAR says that the source is made of wchar_t, whose size depends
    // on the platform.
    CKQConvertKey::__nConvertKey(v.data(), v.size(), psz, (wcslen(psz) + 1) * sizeof(wchar_t), KQIT_DSTRW,
                                 nOptions, 0, 0, 0, KQCLE_SOURCE_WCHAR);
    return v;
}

TEST_F(ConvertKeyMoteur, TheRecordEngineMapsWideTextForTheComparisonOptions) {
    // The engine's counter runs across tests, so the checks compare with this starting point and
    // not with 0.
    const int nAppels = tavrin::pclGetKQForNA()->nGetAppels();
    // The index's own options never reach the engine.
    vCleLarge(L"École", kwOptionsIndex);
    EXPECT_EQ(tavrin::pclGetKQForNA()->nGetAppels(), nAppels);

    const unsigned nSansCasseNiAccent = KQCLE_MAJUSCULES | KQCLE_SANS_ACCENT | KQCLE_GROS_BOUTIEN;
    // The right side is keyed without options, so equality shows that the mapping gave the plain
    // capitals and not just two equal but arbitrary keys.
    EXPECT_EQ(vCleLarge(L"École", nSansCasseNiAccent), vCleLarge(L"ECOLE", 0));
    EXPECT_GT(tavrin::pclGetKQForNA()->nGetAppels(), nAppels);
    EXPECT_LT(nCompareCles(vCleLarge(L"école", nSansCasseNiAccent), vCleLarge(L"EcoleS", nSansCasseNiAccent)),
              0);
    EXPECT_EQ(vCleLarge(L"a-b c", KQCLE_SANS_PONCTUATION), vCleLarge(L"abc", 0));
    // Upper case alone, with big-endian units: both keys are the capitals.
    EXPECT_EQ(vCleLarge(L"abc", KQCLE_MAJUSCULES | KQCLE_GROS_BOUTIEN), vCleLarge(L"ABC", 0));
    // A mapped text longer than the key is cut, and its last unit is 0.
    EXPECT_EQ(sHexa(vCleLarge(L"a-b-c-d-e-f-g-h", KQCLE_SANS_PONCTUATION, 8)), "00 61 00 62 00 63 00 00 ");
    // The produced length counts the units before the first 0.
    Cle v(16);
    // "a.b" loses its point, and the two units left make 4 bytes. The result is a size in bytes,
    // without the terminator.
    EXPECT_EQ(CKQConvertKey::_nUNICODE_to_Key(v.data(), v.size(), L"a.b", 4 * sizeof(wchar_t),
                                              KQCLE_SANS_PONCTUATION, KQCLE_SOURCE_WCHAR),
              4u);
    // UTF-16 sources too.
    const uint16_t awTexte[] = {'E', 0xE9, 0};
    Cle vUtf16(8);
    // Without KQCLE_SOURCE_WCHAR the source is read as 16-bit units, here two letters and the
    // terminator.
    CKQConvertKey::_nUNICODE_to_Key(vUtf16.data(), vUtf16.size(), awTexte, sizeof awTexte, KQCLE_SANS_ACCENT,
                                    0);
    EXPECT_EQ(sHexa(vUtf16), "00 45 00 65 00 00 00 00 ");
}

TEST(ConvertKey, WithoutTheRecordEngineWideTextIsKeyedUnmapped) {
    CNADriver* const pclAvant = CNADriver::s_pclDriver;
    // Two ways to have no engine: no driver at all, and below a driver that was never given one.
    // Both must leave the accent in the key.
    CNADriver::s_pclDriver = nullptr;
    EXPECT_EQ(vCleLarge(L"aé", KQCLE_SANS_ACCENT), vCleLarge(L"aé", 0));
    CNADriver clSansMoteur;
    CNADriver::s_pclDriver = &clSansMoteur;
    EXPECT_EQ(vCleLarge(L"aé", KQCLE_SANS_ACCENT), vCleLarge(L"aé", 0));
    // The expectations above do not leave the test when they fail, so this line is reached and the
    // global pointer does not outlive clSansMoteur. An ASSERT among them could skip it.
    CNADriver::s_pclDriver = pclAvant;
}

TEST(ConvertKey, AnsiTextMappedByTheLocaleService) {
    const auto Cle8 = [](const char* psz, unsigned nOptions) {
        Cle v(8, 0xCC);
        CKQConvertKey::__nConvertKey(v.data(), v.size(), psz, strlen(psz) + 1, KQIT_TEXTE, nOptions, 0, 0, 0,
                                     0);
        return v;
    };
    EXPECT_EQ(Cle8("abc", KQCLE_MAJUSCULES), Cle8("ABC", 0));
    // The byte E9 is an accented e in code page 1252. Case and accent are both dropped, which
    // leaves the plain capitals.
    EXPECT_EQ(Cle8("\xE9t\xE9", KQCLE_MAJUSCULES | KQCLE_SANS_ACCENT), Cle8("ETE", 0));
    EXPECT_EQ(Cle8("a, b", KQCLE_SANS_PONCTUATION), Cle8("ab", 0));
    // Twelve letters in eight bytes: seven are kept and the last byte stays 0.
    EXPECT_EQ(sHexa(Cle8("abcdefghijkl", KQCLE_MAJUSCULES)), "41 42 43 44 45 46 47 00 ");
}

TEST(ConvertKey, CollationWeightsOrderWideTextByLetter) {
    // Lower case, capital, accented, then the next letter; digits before letters, blanks first.
    const wchar_t* const tabOrdre[] = {L" ", L"-", L".", L"0", L"9", L"a", L"A", L"à",
                                       L"À", L"b", L"e", L"é", L"É", L"f", L"z", L"Z"};
    // Each entry is compared with its successor, so the loop stops one short of the end.
    for (size_t i = 0; i + 1 < std::size(tabOrdre); ++i)
        EXPECT_LT(nCompareCles(vCleLarge(tabOrdre[i], KQCLE_POIDS), vCleLarge(tabOrdre[i + 1], KQCLE_POIDS)),
                  0)
            << i;
    // Each letter takes a two-byte weight. The two cases share the high byte 18 and differ in the
    // low one, 77 against 7B, so the capital comes right after its small letter.
    EXPECT_EQ(sHexa(vCleLarge(L"aA", KQCLE_POIDS, 6)), "18 77 18 7B 00 00 ");
    // The keys first differ at the second letter. An accented o weighs more than a plain one and
    // less than p, hence cote, côte, cpte.
    EXPECT_LT(nCompareCles(vCleLarge(L"cote", KQCLE_POIDS), vCleLarge(L"côte", KQCLE_POIDS)), 0);
    EXPECT_LT(nCompareCles(vCleLarge(L"côte", KQCLE_POIDS), vCleLarge(L"cpte", KQCLE_POIDS)), 0);
}

}  // namespace
