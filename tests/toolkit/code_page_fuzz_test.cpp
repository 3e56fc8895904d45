// The code-page conversions fed with random bytes and random texts under fixed seeds: a size query
// and the conversion it sizes always agree, and what converts comes back unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/system_conversions.h"
#include "toolkit/code_page_conversion.h"
#include "toolkit/unicode.h"

namespace {

constexpr unsigned kGraines[] = {1, 7, 2024};
// Single-byte pages with and without holes, double-byte pages, the stateful and four-byte ones, UTF-8.
constexpr UINT kCodePages[] = {1252, 1250, 1251, 28591, 20127, 932, 936, 949, 54936, 50220, 65001};

// Random bytes, biased towards the high half where the code pages differ.
std::string sOctetsAuHasard(std::mt19937& rng) {
    std::string s(rng() % 48, '\0');
    for (char& c : s) c = static_cast<char>(rng() % 3 ? 0x80 | rng() : rng() % 0x80);
    return s;
}

// A random text of Unicode scalar values, from every plane the driver meets.
std::wstring sTexteAuHasard(std::mt19937& rng) {
    static const uint32_t kPlages[][2] = {{0x20, 0x7E},     {0xA0, 0x17F},    {0x370, 0x4FF},
                                          {0x2000, 0x20CF}, {0x3040, 0x30FF}, {0x4E00, 0x9FFF},
                                          {0xAC00, 0xD7A3}, {0xE000, 0xFFFD}, {0x10000, 0x1F6FF}};
    std::wstring s;
    for (unsigned n = rng() % 32; n > 0; --n) {
        const auto& p = kPlages[rng() % std::size(kPlages)];
        const uint32_t c = p[0] + rng() % (p[1] - p[0] + 1);
        // A 2-byte wide character holds a value above U+FFFF as a surrogate pair.
        if (sizeof(wchar_t) == 2 && c > 0xFFFF) {
            s += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            s += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            s += static_cast<wchar_t>(c);
        }
    }
    return s;
}

TEST(CodePageFuzz, TheSizeOfRandomBytesIsWhatTheyConvertTo) {
    for (const unsigned nGraine : kGraines) {
        std::mt19937 rng(nGraine);
        for (int nTour = 0; nTour < 150; ++nTour) {
            // Longer texts now and then, so that the size query needs several windows.
            std::string s = sOctetsAuHasard(rng);
            if (nTour % 10 == 0) s = std::string(300, 'x') + s;
            for (const UINT nCodePage : kCodePages) {
                if (!pgntest::bCodePageConvertie(nCodePage)) continue;
                for (const DWORD dwFlags : {DWORD{0}, DWORD{MB_ERR_INVALID_CHARS}}) {
                    const int nTaille = static_cast<int>(s.size());
                    const int nBesoin =
                        MultiByteToWideChar(nCodePage, dwFlags, s.data(), nTaille, nullptr, 0);
                    std::wstring sLarge(static_cast<size_t>(nBesoin > 0 ? nBesoin : 1), L'\0');
                    const int nFait = MultiByteToWideChar(nCodePage, dwFlags, s.data(), nTaille,
                                                          sLarge.data(), static_cast<int>(sLarge.size()));
                    ASSERT_EQ(nFait, s.empty() ? 0 : nBesoin)
                        << "code page " << nCodePage << ", seed " << nGraine << ", round " << nTour;
                    if (nFait <= 0) continue;
                    // What a single-byte page read comes back as the same bytes.
                    sLarge.resize(static_cast<size_t>(nFait));
                    const int nRetour =
                        WideCharToMultiByte(nCodePage, 0, sLarge.data(), nFait, nullptr, 0, nullptr, nullptr);
                    std::string sRetour(static_cast<size_t>(nRetour > 0 ? nRetour : 1), '\0');
                    BOOL bDefaut = FALSE;
                    EXPECT_EQ(WideCharToMultiByte(nCodePage, 0, sLarge.data(), nFait, sRetour.data(), nRetour,
                                                  nullptr, pgntest::pbDefautPermis(nCodePage, &bDefaut)),
                              nRetour)
                        << nCodePage;
                    // Windows reads malformed UTF-8 as U+FFFD, which does not come back as the bytes.
                    const bool bUTF8Remplace =
                        pgntest::kbConversionsWindows && nCodePage == 65001 &&
                        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), nTaille, nullptr, 0) == 0;
                    if (bUTF8Remplace) {
                        EXPECT_TRUE(UTF8Valide(sRetour.data(), nRetour));
                    } else if (nCodePage == 1252 || nCodePage == 28591 || nCodePage == 65001) {
                        sRetour.resize(static_cast<size_t>(nRetour));
                        EXPECT_FALSE(bDefaut) << nCodePage;
                        EXPECT_EQ(sRetour, s) << nCodePage;
                    }
                }
            }
        }
    }
}

TEST(CodePageFuzz, RandomTextsGoThereAndBack) {
    for (const unsigned nGraine : kGraines) {
        std::mt19937 rng(nGraine);
        for (int nTour = 0; nTour < 120; ++nTour) {
            const std::wstring s = sTexteAuHasard(rng);
            if (s.empty()) continue;
            const int n = static_cast<int>(s.size());
            for (const UINT nCodePage : kCodePages) {
                if (!pgntest::bCodePageConvertie(nCodePage)) continue;
                SCOPED_TRACE(testing::Message() << "code page " << nCodePage << ", seed " << nGraine);
                BOOL bDefaut = FALSE;
                const int nBesoin = WideCharToMultiByte(nCodePage, 0, s.data(), n, nullptr, 0, nullptr,
                                                        pgntest::pbDefautPermis(nCodePage, &bDefaut));
                ASSERT_GT(nBesoin, 0);
                std::string sOctets(static_cast<size_t>(nBesoin), '\0');
                BOOL bDefautConversion = FALSE;
                ASSERT_EQ(WideCharToMultiByte(nCodePage, 0, s.data(), n, sOctets.data(), nBesoin, nullptr,
                                              pgntest::pbDefautPermis(nCodePage, &bDefautConversion)),
                          nBesoin);
                EXPECT_EQ(bDefautConversion, bDefaut);
                // One byte less is no room (a room of 0 would be a size query).
                if (nBesoin > 1) {
                    EXPECT_EQ(WideCharToMultiByte(nCodePage, 0, s.data(), n, sOctets.data(), nBesoin - 1,
                                                  nullptr, nullptr),
                              0);
                }

                // The same text from UTF-8, by the walk, sized by asking.
                const int n8 = WideCharToMultiByte(CP_UTF8, 0, s.data(), n, nullptr, 0, nullptr, nullptr);
                std::string s8(static_cast<size_t>(n8), '\0');
                WideCharToMultiByte(CP_UTF8, 0, s.data(), n, s8.data(), n8, nullptr, nullptr);
                const size_t nMarche =
                    UTF8ToMultiByte(nCodePage, s8.data(), s8.size(), nullptr, 0, 0, nullptr, nullptr);
                EXPECT_EQ(nMarche, sOctets.size());
                std::string sMarche(nMarche + 1, '\0');
                EXPECT_EQ(UTF8ToMultiByte(nCodePage, s8.data(), s8.size(), sMarche.data(), sMarche.size(), 0,
                                          nullptr, nullptr),
                          nMarche);
                sMarche.resize(nMarche);
                EXPECT_EQ(sMarche, sOctets);

                if (bDefaut || pgntest::bApprocheSansRetour(nCodePage, s.data(), n)) continue;
                // Every character the code page holds comes back.
                const int nLarge = MultiByteToWideChar(nCodePage, 0, sOctets.data(), nBesoin, nullptr, 0);
                std::wstring sRetour(static_cast<size_t>(nLarge > 0 ? nLarge : 1), L'\0');
                EXPECT_EQ(MultiByteToWideChar(nCodePage, 0, sOctets.data(), nBesoin, sRetour.data(), nLarge),
                          nLarge);
                sRetour.resize(static_cast<size_t>(nLarge > 0 ? nLarge : 0));
                EXPECT_EQ(sRetour, s);
                const size_t nVers8 =
                    MultiByteToUTF8(nCodePage, sOctets.data(), sOctets.size(), nullptr, 0, 0);
                EXPECT_EQ(nVers8, s8.size());
            }
        }
    }
}

}  // namespace
