/*
 * Checks CDureeBase, a signed 64-bit count of milliseconds, as it is written to text and read
 * back. The digit form is an optional sign, days, two digits each for hours, minutes and seconds,
 * then three digits of milliseconds or two of hundredths. Helpers render a raw count, and the
 * round-trip test feeds their texts to the readers. Durations in words go through a separate
 * parser that also reports where it stopped.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "toolkit/cstring.h"
#include "toolkit/vgbin.h"
#include "toolkit/xy_string.h"
#include "values/duration.h"

namespace {

CDureeBase clDuree(int64_t n) {
    CDureeBase cl;
    cl.m_llDuree = n;
    return cl;
}

std::wstring sMillieme(int64_t n) {
    // The maximum leaves out the terminator, hence the extra element. It has to fit INT64_MIN, a
    // sign and 21 digits.
    wchar_t sz[CDureeBase::TAILLE_CHAINE_MAX + 1];
    clDuree(n).__nVersChaine(sz, CDureeBase::ms_pcszFormatAffichageMillieme, CDureeBase::TAILLE_CHAINE_MAX);
    return sz;
}

std::wstring sCentieme(int64_t n) {
    wchar_t sz[CDureeBase::TAILLE_CHAINE_MAX + 1];
    clDuree(n).__nVersChaine(sz, CDureeBase::ms_cpszFormatAffichageCentieme, CDureeBase::TAILLE_CHAINE_MAX);
    return sz;
}

// Days take at least one digit and grow as needed. 93784005 is 86400000 + 7200000 + 180000 + 4000
// + 5, written 1 02 03 04 005. Hundredths are rounded on the magnitude, so the sign does not
// change the digits.
TEST(CDureeBase, DigitTextsWithMillisecondsAndHundredths) {
    struct Case {
        int64_t n;
        const wchar_t* pszMillieme;
        const wchar_t* pszCentieme;
    } tabCases[] = {
        {93784005, L"1020304005", L"102030401"},
        {-1500, L"-0000001500", L"-000000150"},
        {1234, L"0000001234", L"000000123"},
        {-1234, L"-0000001234", L"-000000123"},  // rounded like its opposite
        {1235, L"0000001235", L"000000124"},
        {995, L"0000000995", L"000000100"},       // 100 hundredths carry into the seconds ...
        {86399995, L"0235959995", L"100000000"},  // ... and up to the days
        {-86399995, L"-0235959995", L"-100000000"},
        {0, L"0000000000", L"000000000"},
        {INT64_MAX, L"106751991167071255807", L"10675199116707125581"},
        {INT64_MIN, L"-106751991167071255808", L"-10675199116707125581"},
    };
    for (const Case& c : tabCases) {
        EXPECT_EQ(sMillieme(c.n), c.pszMillieme) << c.n;
        EXPECT_EQ(sCentieme(c.n), c.pszCentieme) << c.n;
    }
    // Room: the text and its terminator, the sign included.
    wchar_t sz[12];
    // The last argument counts characters without the terminator: a sign and ten digits need 11.
    // With 10 the call returns -1 and leaves an empty text, not a cut one that would read as
    // another duration.
    EXPECT_EQ(clDuree(-1500).__nVersChaine(sz, CDureeBase::ms_pcszFormatAffichageMillieme, 11), 11);
    EXPECT_STREQ(sz, L"-0000001500");
    EXPECT_EQ(clDuree(-1500).__nVersChaine(sz, CDureeBase::ms_pcszFormatAffichageMillieme, 10), -1);
    EXPECT_STREQ(sz, L"");
    EXPECT_EQ(clDuree(-1).__nVersChaine(sz, CDureeBase::ms_pcszFormatAffichageMillieme, 0), -1);

    char szA[CDureeBase::TAILLE_CHAINE_MAX + 1];
    memset(szA, 'x', sizeof(szA));
    clDuree(-90061001).VersChaine(szA);
    EXPECT_STREQ(szA, "-1010101001");

    wchar_t* psz = clDuree(93784005).pszCreeChaine();
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, L"1020304005");
    STR_Delete(psz);

    CXYString<wchar_t> cl;
    EXPECT_EQ(clDuree(93784005).nVersChaine(&cl), 0);
    EXPECT_STREQ(cl.pszGet(), L"1020304005");
    EXPECT_EQ(clDuree(1234).nVersChaineCentieme(&cl), 0);
    EXPECT_STREQ(cl.pszGet(), L"000000123");
    EXPECT_EQ(clDuree(0).nVersChaine(&cl), 0);
    EXPECT_STREQ(cl.pszGet(), L"0000000000");

    CVGBIN clBin;
    EXPECT_EQ(clDuree(-90061001).nVersBinaire(&clBin, 0), 0);
    ASSERT_EQ(clBin.nGetTaille(), 11);
    EXPECT_EQ(memcmp(clBin.pbyGet(), "-1010101001", 11), 0);
    CDureeBase clRelu = clDuree(7);
    EXPECT_EQ(clRelu.nDepuisBinaire(&clBin, 0), DUREE_OK);
    EXPECT_EQ(clRelu.m_llDuree, -90061001);
    CVGBIN clVide;
    // An empty buffer is an error and must keep the duration read just before.
    EXPECT_EQ(clRelu.nDepuisBinaire(&clVide, 0), DUREE_ERR_TEXTE);
    EXPECT_EQ(clRelu.m_llDuree, -90061001);
}

TEST(CDureeBase, CompareIsSigned) {
    // Compared as unsigned numbers, -5 would rank above 3.
    const CDureeBase a = clDuree(-5), b = clDuree(3);
    EXPECT_EQ(CDureeBase::nCompare(&a, &b), -1);
    EXPECT_EQ(CDureeBase::nCompare(&b, &a), 1);
    EXPECT_EQ(CDureeBase::nCompare(&a, &a), 0);
}

TEST(CDureeBase, DigitTextsAreReadFromTheEnd) {
    // Fields are cut from the right because only the days vary in length: 1230000000000 is nine
    // digits of time after 1230 days. The sign may be ASCII or full-width; those literals are
    // split so that the hexadecimal escape does not swallow the digits after it.
    struct Case {
        const wchar_t* psz;
        bool bCentieme;
        int nStatut;
        int64_t nAttendu;  // 42 when unchanged
    } tabCases[] = {
        {L"123456789", false, DUREE_ERR_TEXTE, 42},
        {L"0000000001", false, DUREE_OK, 1},
        {L"-1000000000", false, DUREE_OK, -86400000},
        {L"\xFF0D"
         L"1000000000",
         false, DUREE_OK, -86400000},
        {L"+1020304005", false, DUREE_OK, 93784005},
        {L"\xFF0B"
         L"1020304005",
         false, DUREE_OK, 93784005},
        {L"1230000000000", false, DUREE_OK, 1230LL * 86400000},
        {L"x0203040050", false, DUREE_OK, 20 * 3600000LL + 30 * 60000 + 40 * 1000 + 50},  // days "x0" read 0
        {L"-", false, DUREE_ERR_TEXTE, 42},
        {nullptr, false, DUREE_ERR_TEXTE, 42},
        {L"000000123", true, DUREE_OK, 1230},
        {L"102030450", true, DUREE_OK, 93784500},
        {L"12345678", true, DUREE_ERR_TEXTE, 42},
        // Days past the 64-bit range of milliseconds.
        {L"106751991167071255808", false, DUREE_ERR_TEXTE, 42},
        {L"-106751991167071255808", false, DUREE_OK, INT64_MIN},
    };
    for (const Case& c : tabCases) {
        // 42 shows that a refused text leaves the duration alone. The range depends on the sign:
        // one past INT64_MAX is refused, yet its negative is INT64_MIN and passes.
        CDureeBase cl = clDuree(42);
        EXPECT_EQ(c.bCentieme ? cl.nDepuisChaineCentieme(c.psz) : cl.nDepuisChaine(c.psz), c.nStatut)
            << (c.psz ? c.psz : L"(null)");
        EXPECT_EQ(cl.m_llDuree, c.nAttendu) << (c.psz ? c.psz : L"(null)");
    }
}

TEST(CDureeBase, TextsReadBackToTheSameDuration) {
    std::mt19937_64 gen(20240305);
    // The widest range stops at half the 64-bit limits, so that neither -n nor the + 5 below can
    // overflow.
    std::uniform_int_distribution<int64_t> tabPlages[] = {
        std::uniform_int_distribution<int64_t>(-100000, 100000),
        std::uniform_int_distribution<int64_t>(-1000LL * 86400000, 1000LL * 86400000),
        std::uniform_int_distribution<int64_t>(INT64_MIN / 2, INT64_MAX / 2),
    };
    for (auto& plage : tabPlages) {
        for (int i = 0; i < 2000; ++i) {
            const int64_t n = plage(gen);
            CDureeBase cl = clDuree(0);
            ASSERT_EQ(cl.nDepuisChaine(sMillieme(n).c_str()), DUREE_OK);
            EXPECT_EQ(cl.m_llDuree, n) << sMillieme(n).c_str();
            // Hundredths: the nearest multiple of 10 ms, halves away from zero.
            ASSERT_EQ(cl.nDepuisChaineCentieme(sCentieme(n).c_str()), DUREE_OK);
            const int64_t nMagnitude = n < 0 ? -n : n;
            // For n = -1235 the magnitude gives 1240 / 10 * 10 = 1240, so -1240 is expected.
            const int64_t nArrondi = (nMagnitude + 5) / 10 * 10;
            EXPECT_EQ(cl.m_llDuree, n < 0 ? -nArrondi : nArrondi) << sCentieme(n).c_str();
        }
    }
}

TEST(CDureeBase, DurationsWrittenInWords) {
    // Units run from large to small: "30 min 2 h" stops after the minutes. A repeated unit takes
    // the later number, so "2 h 3 h" is 3 h. Numbers after the first are bounded, with 60 min
    // still accepted and 75 refused. Spaces, no-break spaces and underscores may group digits.
    struct Case {
        const wchar_t* psz;
        int nStatut;
        int64_t nAttendu;
        int nFin;  // characters read
    } tabCases[] = {
        {L"2 h 30 min", DUREE_OK, 9000000, 10},
        {L"90 min", DUREE_OK, 5400000, 6},  // the first unit has no bound
        {L"1 h 75 min", DUREE_ERR_TEXTE, 3600000, 10},
        {L"1 h 60 min", DUREE_OK, 7200000, 10},
        {L"30 min 2 h", DUREE_OK, 1800000, 6},
        {L"10 km", DUREE_AUCUNE_UNITE, 0, 0},
        {L"1 500 ms", DUREE_OK, 1500, 8},
        {L"1\xA0"
         L"500_000 ms",
         DUREE_OK, 1500000, 12},
        {L"1 d 2 h 3 min 4 s 5 ms", DUREE_OK, 93784005, 22},
        {L"1j2h", DUREE_OK, 93600000, 4},
        {L"2 h 30", DUREE_OK, 7200000, 3},
        {L"1 s 50 cs", DUREE_OK, 1500, 9},
        {L"1 s 100 cs", DUREE_ERR_TEXTE, 1000, 10},
        {L"5 ms 1 s", DUREE_OK, 5, 4},
        {L"2 h 3 h", DUREE_OK, 10800000, 7},
        {L"h", DUREE_OK, 0, 1},
        {L"2 hx", DUREE_AUCUNE_UNITE, 0, 0},
        {L"2 h\t3 min", DUREE_AUCUNE_UNITE, 0, 0},
        {L"2 h, 3 min", DUREE_OK, 7200000, 3},
        {L"2 h)", DUREE_OK, 7200000, 3},
        {L"2 h3 min", DUREE_OK, 7380000, 8},
        {L"\xFF12 \xFF48", DUREE_OK, 7200000, 3},  // full-width digits count their value
        {L"\xFF11\xFF10 \xFF4D\xFF49\xFF4E\x3001", DUREE_OK, 600000, 6},
        {L"25 h 61 s", DUREE_ERR_TEXTE, 90000000, 9},
        {L"9999999999999 d", DUREE_ERR_TEXTE, 0, 15},
        {L"", DUREE_AUCUNE_UNITE, 0, 0},
        {L" 2 h", DUREE_AUCUNE_UNITE, 0, 0},
    };
    for (const Case& c : tabCases) {
        CDureeBase cl = clDuree(42);
        const wchar_t* pszFin = nullptr;
        EXPECT_EQ(cl.nDepuisChaineNaturelle(c.psz, &pszFin), c.nStatut) << c.psz;
        // Unlike the digit readers, this one replaces the old value even on failure: with 0 when
        // no unit is found, otherwise with the sum before the refused part. "1 h 75 min" leaves
        // 3600000.
        EXPECT_EQ(cl.m_llDuree, c.nAttendu) << c.psz;
        // The end lies after the last unit taken, so "2 h 30" stops at 3; a refused part is
        // counted as read, and without a unit the end stays at the start.
        EXPECT_EQ(pszFin - c.psz, c.nFin) << c.psz;
        EXPECT_EQ(cl.nDepuisChaineNaturelle(c.psz, nullptr), c.nStatut) << c.psz;
    }
    // A number of any length is read without overrunning anything; past the bounds it is out of
    // range.
    const std::wstring sLong = std::wstring(150, L'1') + L" h";
    CDureeBase cl = clDuree(0);
    EXPECT_EQ(cl.nDepuisChaineNaturelle(sLong.c_str(), nullptr), DUREE_ERR_TEXTE);
    // The length of the number is limited as well as its value: 101 zeros read as 0 hours, while
    // one more zero is refused.
    const std::wstring sZeros = std::wstring(101, L'0') + L" h";
    EXPECT_EQ(cl.nDepuisChaineNaturelle(sZeros.c_str(), nullptr), DUREE_OK);
    const std::wstring sTropDeZeros = std::wstring(102, L'0') + L" h";
    EXPECT_EQ(cl.nDepuisChaineNaturelle(sTropDeZeros.c_str(), nullptr), DUREE_ERR_TEXTE);
    EXPECT_EQ(cl.nDepuisChaineNaturelle(nullptr, nullptr), DUREE_AUCUNE_UNITE);
}

}  // namespace
