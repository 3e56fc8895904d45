// The collation table of wide sort keys: a permutation with its fixed weights and the order of
// blanks, punctuation, digits and letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "values/ucs2_fast_sort.h"

namespace {

// Checks the weights that wGetPoidsUCS2 gives to 16-bit characters, first over the whole range,
// then against fixed values, then by their relative order. A smaller weight sorts first. The order
// tests go through this helper, which narrows a wchar_t to 16 bits, and compare weights rather
// than sorted strings.
uint16_t wPoids(wchar_t c) {
    return wGetPoidsUCS2(static_cast<uint16_t>(c));
}

TEST(UCS2FastSort, IsAPermutationWithItsEndsInPlace) {
    // One flag per possible weight. As 65536 inputs give 65536 weights with no repeat, every
    // weight is also used, which makes the mapping a permutation.
    std::vector<bool> vVus(65536, false);
    for (uint32_t u = 0; u < 65536; ++u) {
        const uint16_t w = wGetPoidsUCS2(static_cast<uint16_t>(u));
        ASSERT_FALSE(vVus[w]) << std::hex << u;
        vVus[w] = true;
    }
    EXPECT_EQ(wGetPoidsUCS2(0), 0);
    // The weight of 'a' is 0x1877, so its entry, read directly as a number, is 0x7718. Code that
    // compares raw entries as integers would get a different order.
    EXPECT_EQ(wGetPoidsUCS2(0xFFFF), 0xFFFF);
    // Entries are the weights' bytes swapped: big-endian in little-endian memory.
    EXPECT_EQ(tabUCS2FastSort['a'], 0x7718);
}

TEST(UCS2FastSort, FixedWeights) {
    struct {
        wchar_t c;
        uint16_t w;
    } const tabCas[] = {
        {L' ', 0x0A3D},      {L'\xA0', 0x0A4B}, {L'_', 0x0A74}, {L'-', 0x0A80}, {L'.', 0x0AE3},
        {L'0', 0x1684},      {L'1', 0x16A3},    {L'9', 0x1851}, {L'a', 0x1877}, {L'A', 0x187B},
        {L'à', 0x1884},      {L'À', 0x1885},    {L'b', 0x18D8}, {L'B', 0x18DB}, {L'é', 0x1966},
        {L'É', 0x1967},      {L'ÿ', 0x1D3B},    {L'z', 0x1D4C}, {L'Z', 0x1D4F}, {L'\x4E00', 0x64BB},
        {L'\xFFFE', 0xFFFE},
    };
    for (const auto& st : tabCas) EXPECT_EQ(wPoids(st.c), st.w) << std::hex << static_cast<unsigned>(st.c);
}

TEST(UCS2FastSort, BlanksAndPunctuationThenDigitsThenLetters) {
    // Each minimum starts at the top of the range and each maximum at zero, so the first character
    // of a class replaces it.
    uint16_t wMaxPonctuation = 0, wMinChiffre = 0xFFFF, wMaxChiffre = 0, wMinLettre = 0xFFFF;
    for (wchar_t c = 0x20; c < 0x7F; ++c) {
        const uint16_t w = wPoids(c);
        if (c >= L'0' && c <= L'9') {
            wMinChiffre = std::min(wMinChiffre, w);
            wMaxChiffre = std::max(wMaxChiffre, w);
        } else if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')) {
            wMinLettre = std::min(wMinLettre, w);
        } else {
            wMaxPonctuation = std::max(wMaxPonctuation, w);
        }
    }
    // These lie outside the ASCII loop above but must also sort before the digits.
    for (wchar_t c : std::wstring(L"\xA0¡«»¿×÷§")) wMaxPonctuation = std::max(wMaxPonctuation, wPoids(c));
    EXPECT_LT(wMaxPonctuation, wMinChiffre);
    EXPECT_LT(wMaxChiffre, wMinLettre);
    // Stops before '9' because each step compares with the next digit.
    for (wchar_t c = L'0'; c < L'9'; ++c) EXPECT_LT(wPoids(c), wPoids(c + 1));
}

TEST(UCS2FastSort, LowerCaseThenCapitalThenAccentedWithinTheLetter) {
    struct {
        wchar_t c;
        const wchar_t* pszAccents;
    } const tabAccents[] = {
        {L'a', L"àáâãäåæÀÁÂÃÄÅÆāĀąĄ"},
        {L'c', L"çÇčČ"},
        {L'e', L"èéêëÈÉÊËěĚ"},
        {L'i', L"ìíîïÌÍÎÏ"},
        {L'l', L"łŁ"},
        {L'n', L"ñÑńŃ"},
        {L'o', L"òóôõöøÒÓÔÕÖØœŒ"},
        {L's', L"ßšŠśŚ"},
        {L'u', L"ùúûüÙÚÛÜůŮ"},
        {L'y', L"ýÿÝŸ"},
        {L'z', L"žŽźŹ"},
    };
    for (wchar_t c = L'a'; c <= L'z'; ++c) {
        // ASCII capitals lie 0x20 below their lower-case letters.
        const uint16_t wMinuscule = wPoids(c), wMajuscule = wPoids(static_cast<wchar_t>(c - 0x20));
        EXPECT_LT(wMinuscule, wMajuscule) << static_cast<char>(c);
        // The high byte groups the forms of a letter but does not tell letters apart: 'a' is
        // 0x1877 and 'b' is 0x18D8, both with 0x18. The comparison with the next letter is
        // therefore needed as well.
        EXPECT_EQ(wMinuscule >> 8, wMajuscule >> 8) << static_cast<char>(c);
        // After 'z' comes '{', which is punctuation and sorts before the letters, so the last
        // letter has no upper bound to check.
        if (c < L'z') {
            EXPECT_LT(wMajuscule, wPoids(c + 1)) << static_cast<char>(c);
        }
        for (const auto& st : tabAccents) {
            if (st.c != c) continue;
            for (const wchar_t* p = st.pszAccents; *p; ++p) {
                // Accented forms must come after the plain capital, not just after the lower case:
                // 'A' is 0x187B and 'à' is 0x1884.
                EXPECT_LT(wMajuscule, wPoids(*p))
                    << static_cast<char>(c) << " " << std::hex << static_cast<unsigned>(*p);
                EXPECT_EQ(wPoids(*p) >> 8, wMinuscule >> 8) << std::hex << static_cast<unsigned>(*p);
                if (c < L'z') {
                    EXPECT_LT(wPoids(*p), wPoids(c + 1)) << std::hex << static_cast<unsigned>(*p);
                }
            }
        }
    }
    // Within an accented pair the lower case comes first.
    EXPECT_LT(wPoids(L'é'), wPoids(L'É'));
    EXPECT_LT(wPoids(L'ž'), wPoids(L'Ž'));
}

}  // namespace
