// The readers of value texts (identifiers, currency, date-times) fed with random texts under fixed
// seeds: any text is read without a crash and within its own characters, and the text of any value
// reads back as that value.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "values/date_time.h"
#include "values/money.h"
#include "values/uuid.h"

namespace {

constexpr unsigned kGraines[] = {1, 7, 2024};

// A random text from the characters these readers look for, and a few they do not.
std::wstring sTexteAuHasard(std::mt19937& rng) {
    static const wchar_t kCaracteres[] =
        L"0123456789abcdefABCDEF-+.{} \t:,xX\uFF10\uFF21\uFF0D\u00E9\U0001F600";
    std::wstring s;
    for (unsigned n = rng() % 70; n > 0; --n) s += kCaracteres[rng() % (std::size(kCaracteres) - 1)];
    return s;
}

// Each reader takes a terminated text: the text is copied into a buffer that ends exactly with its
// terminator, so that a read past it is seen.
TEST(ValueTextFuzz, AnyTextIsReadWithinItsCharacters) {
    for (const unsigned nGraine : kGraines) {
        std::mt19937 rng(nGraine);
        for (int nTour = 0; nTour < 400; ++nTour) {
            const std::wstring s = sTexteAuHasard(rng);
            // Heap copies of exactly the text and its terminator.
            const std::unique_ptr<wchar_t[]> pszLarge(new wchar_t[s.size() + 1]);
            const std::unique_ptr<char[]> pszEtroit(new char[s.size() + 1]);
            for (size_t i = 0; i <= s.size(); ++i) {
                pszLarge[i] = i < s.size() ? s[i] : 0;
                pszEtroit[i] = static_cast<char>(i < s.size() ? (s[i] < 0x80 ? s[i] : '?') : 0);
            }
            const wchar_t* const psz = pszLarge.get();
            const char* const pszA = pszEtroit.get();

            CUUID128 cl128{};
            const CUUID128 clAvant128 = cl128;
            if (cl128.nFromString(psz) != 0) {
                EXPECT_EQ(cl128, clAvant128) << "unchanged when refused";
            }
            cl128.nFromString(pszA);
            CUUID256 cl256{};
            cl256.nFromString(psz);
            cl256.nFromString(pszA);

            CMoney stMonnaie{};
            pstChaineVersMonetaire(&stMonnaie, psz);
            pstChaineHexaVersMonetaire(&stMonnaie, psz);

            CDateTimeBase clDate{};
            clDate.FromString(psz);
            clDate.FromString(pszA);
            clDate.__SetPartieDate(psz);
            clDate.__SetPartieHeure(pszA);
            CDateTimeBase::nCompare(&clDate, psz);
        }
    }
}

TEST(ValueTextFuzz, TheTextOfAValueReadsBackAsThatValue) {
    for (const unsigned nGraine : kGraines) {
        std::mt19937 rng(nGraine);
        for (int nTour = 0; nTour < 200; ++nTour) {
            CUUID128 cl128;
            for (unsigned char& by : cl128.m_aby) by = static_cast<unsigned char>(rng());
            char szRaw[CUUID128::LONGUEUR_RAW + 1];
            wchar_t szFormat[CUUID128::LONGUEUR_FORMAT + 1];
            cl128.ToStringRaw(szRaw);
            cl128.ToStringFormat(szFormat);
            CUUID128 clRelu{};
            ASSERT_EQ(clRelu.nFromString(szRaw), 0) << szRaw;
            EXPECT_EQ(clRelu, cl128);
            clRelu = {};
            ASSERT_EQ(clRelu.nFromString(szFormat), 0);
            EXPECT_EQ(clRelu, cl128);

            CUUID256 cl256;
            for (unsigned char& by : cl256.m_aby) by = static_cast<unsigned char>(rng());
            wchar_t sz256[CUUID256::LONGUEUR_RAW + 1];
            cl256.ToStringRaw(sz256);
            CUUID256 clRelu256{};
            ASSERT_EQ(clRelu256.nFromString(sz256), 0);
            EXPECT_EQ(clRelu256, cl256);

            // Currency within the range the driver writes: up to 15 integer digits and 6 decimals.
            const int64_t nMicro =
                static_cast<int64_t>((uint64_t{rng()} << 32 | rng()) % 2000000000000000000ull) -
                1000000000000000000ll;
            CMoney stMonnaie{};
            ASSERT_NE(pstInt32VersMonetaire(&stMonnaie, 0), nullptr);
            ASSERT_NE(pstTresLongVersMonetaire(&stMonnaie, nMicro / 1000000), nullptr);
            wchar_t szMonnaie[64];
            pszMonetaireVersChaineC(szMonnaie, &stMonnaie);
            CMoney stRelu{};
            ASSERT_NE(pstChaineVersMonetaire(&stRelu, szMonnaie), nullptr) << szMonnaie;
            EXPECT_EQ(std::memcmp(&stRelu, &stMonnaie, sizeof stMonnaie), 0) << szMonnaie;
            wchar_t szHexa[64];
            pszMonetaireVersChaineHexa(szHexa, &stMonnaie);
            stRelu = {};
            pstChaineHexaVersMonetaire(&stRelu, szHexa);
            EXPECT_EQ(std::memcmp(&stRelu, &stMonnaie, sizeof stMonnaie), 0) << szHexa;

            // A date-time to the second: its 17 digits read back (the milliseconds are not read).
            CDateTimeBase clDate{};
            clDate.Set(1 + static_cast<int>(rng() % 9999), 1 + static_cast<int>(rng() % 12),
                       1 + static_cast<int>(rng() % 28), static_cast<int>(rng() % 24),
                       static_cast<int>(rng() % 60), static_cast<int>(rng() % 60), 0);
            wchar_t szDate[18];
            clDate.VersChaine(szDate, 17);
            CDateTimeBase clReluDate{};
            clReluDate.FromString(szDate);
            EXPECT_EQ(CDateTimeBase::nCompare(&clReluDate, &clDate), 0) << szDate;
        }
    }
}

}  // namespace
