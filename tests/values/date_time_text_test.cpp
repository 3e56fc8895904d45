/*
 * Checks how CDateTimeBase values turn into digit texts laid out as YYYYMMDDHHMMSSmmm and back, in
 * narrow, wide and binary form. Tables of cases run through a loop, with clDate building values
 * and sTexte rendering them, so one string comparison covers a whole value. Unchecked readers
 * store whatever the digits give; checked ones refuse bad parts. Targets start with another date,
 * so that a field left behind shows.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "date_time_support.h"
#include "toolkit/cstring.h"
#include "toolkit/tstring.h"
#include "toolkit/vgbin.h"
#include "toolkit/xy_string.h"
#include "values/date_time.h"

namespace {

using pgntest::clDate;
using pgntest::sTexte;

CVGBIN clBinaire(const char* psz) {
    return CVGBIN(reinterpret_cast<const unsigned char*>(psz), static_cast<int>(strlen(psz)));
}

// n is the number of characters wanted, without the terminator. The full text stops at 17, the
// date at 8 and the time at 9, so n = 10 cuts only the full text, to 2024030514.
TEST(CDateTimeBaseTexte, DigitTextsOfEveryLength) {
    const CDateTimeBase cl = clDate(2024, 3, 5, 14, 7, 9, 45);
    struct Case {
        size_t n;
        const char* pszDateHeure;
        const char* pszDate;
        const char* pszHeure;
    } tabCases[] = {
        {17, "20240305140709045", "20240305", "140709045"},
        {10, "2024030514", "20240305", "140709045"},
        {4, "2024", "2024", "1407"},
        {0, "", "", ""},
        {30, "20240305140709045", "20240305", "140709045"},
        {9, "202403051", "20240305", "140709045"},
    };
    for (const Case& c : tabCases) {
        char sz[32];
        wchar_t szW[32];
        // The 'x' filling exposes a missing terminator, above all for n = 0, where only the final
        // zero is written.
        memset(sz, 'x', sizeof(sz));
        cl.VersChaine(sz, c.n);
        EXPECT_STREQ(sz, c.pszDateHeure) << c.n;
        cl.VersChaine(szW, c.n);
        EXPECT_EQ(CTString(c.pszDateHeure), CTString(szW)) << c.n;
        EXPECT_EQ(cl.nVersDate(sz, c.n), DATETIME_OK);
        EXPECT_STREQ(sz, c.pszDate) << c.n;
        cl.nVersDate(szW, c.n);
        EXPECT_EQ(CTString(c.pszDate), CTString(szW)) << c.n;
        EXPECT_EQ(cl.nVersHeure(sz, c.n), DATETIME_OK);
        EXPECT_STREQ(sz, c.pszHeure) << c.n;
        cl.nVersHeure(szW, c.n);
        EXPECT_EQ(CTString(c.pszHeure), CTString(szW)) << c.n;
    }

    EXPECT_EQ(cl.VersChaine(), L"20240305140709045");
    CTString clTexte;
    cl.VersChaine(&clTexte);
    EXPECT_EQ(clTexte, L"20240305140709045");
    wchar_t* psz = cl.pszCreeChaine();
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, L"20240305140709045");
    STR_Delete(psz);
    CXYString<wchar_t> clPartage;
    EXPECT_EQ(cl.nVersChaine(&clPartage), 0);
    EXPECT_STREQ(clPartage.pszGet(), L"20240305140709045");
    EXPECT_EQ(clPartage.nGetLongueur(), 17);
    EXPECT_EQ(cl.VersChaineFormate(), L"2024-3-5 14:7:9,45");

    CVGBIN clBin;
    EXPECT_EQ(cl.nVersBinaire(&clBin, 0), 0);
    // The binary form has no terminator. ASSERT keeps memcmp from reading past a shorter buffer.
    ASSERT_EQ(clBin.nGetTaille(), 17);
    EXPECT_EQ(memcmp(clBin.pbyGet(), "20240305140709045", 17), 0);
    CDateTimeBase clRelu = clDate(1999, 1, 1, 1);
    clRelu.DepuisBinaire(&clBin, 0);
    EXPECT_EQ(sTexte(clRelu), "20240305140709045");
    clRelu = clDate(1999, 1, 1, 1);
    EXPECT_EQ(clRelu.nDepuisBinaireValide(&clBin, 0), DATETIME_OK);
    EXPECT_EQ(sTexte(clRelu), "20240305140709045");

    // The empty value writes zeros.
    const CDateTimeBase clVide{};
    EXPECT_EQ(sTexte(clVide), "00000000000000000");
}

// With bEchelle set, digits missing on the right count as zeros: three places from position 1 of
// "123" hold "23", which gives 230. Without it, that field gives 0 because it runs past the end. A
// leading space is skipped, a minus sign accepted, and reading stops at the first character that
// is not a digit.
TEST(CDateTimeBaseTexte, FieldsAreReadAndWrittenAtTheirPositions) {
    struct Case {
        const char* psz;
        size_t nPos, nLen;
        int bEchelle;
        int nAttendu;
    } tabCases[] = {
        {"123", 1, 3, 1, 230},
        {"123", 1, 3, 0, 0},
        {"123", 3, 2, 1, 0},
        {"123", 0, 3, 0, 123},
        {"", 0, 2, 1, 0},
        {nullptr, 0, 2, 1, 0},
        {"2024", 0, 4, 0, 2024},
        {"20a4", 0, 4, 0, 20},
        {"a024", 0, 4, 0, 0},
        {" 12", 0, 3, 0, 12},
        {"-5", 0, 2, 0, -5},
        {"1", 0, 3, 1, 100},
        {"99999999999", 0, 11, 0, INT_MAX},
        {"12", 0, SIZE_MAX, 1, INT_MAX},
        {"12345", 1, 2, 0, 23},
    };
    for (const Case& c : tabCases) {
        // Both a long number and the scaling by a SIZE_MAX width must stop at INT_MAX instead of
        // overflowing.
        EXPECT_EQ(CDateTimeBase::nGetPropDateTime(c.psz, c.nPos, c.nLen, c.bEchelle), c.nAttendu)
            << (c.psz ? c.psz : "(null)") << " " << c.nPos << " " << c.nLen;
        if (c.psz == nullptr) continue;
        const CTString clW(c.psz);
        EXPECT_EQ(CDateTimeBase::nGetPropDateTime(c.psz[0] ? clW.pszGet() : L"", c.nPos, c.nLen, c.bEchelle),
                  c.nAttendu)
            << c.psz;
    }

    char sz[8];
    memset(sz, 'x', sizeof(sz));
    // The arguments after the buffer are start, field width, value and total length; the
    // terminator goes at the total. Characters before the start stay as they were.
    CDateTimeBase::SetPropDateTime(sz, 2, 3, 7, 5);
    EXPECT_STREQ(sz, "xx007");
    // A value too wide for its field keeps its low digits.
    CDateTimeBase::SetPropDateTime(sz, 0, 3, 12345, 3);
    EXPECT_STREQ(sz, "345");
    memset(sz, 'x', sizeof(sz));
    CDateTimeBase::SetPropDateTime(sz, 2, 3, 7, 4);  // does not fit: zeros up to the total
    EXPECT_STREQ(sz, "xx00");
    wchar_t szW[8];
    wmemset(szW, L'x', 8);
    CDateTimeBase::SetPropDateTime(szW, 1, 2, 9, 3);
    EXPECT_STREQ(szW, L"x09");
}

// A missing field becomes 0 instead of keeping its old value, and ranges are not checked: month 13
// is stored as it stands. Milliseconds are scaled by the digits present, so a final 5 means 500
// and 12 means 120.
TEST(CDateTimeBaseTexte, UncheckedReadersStoreWhatTheDigitsGive) {
    struct Case {
        const char* psz;
        const char* pszAttendu;
    } tabCases[] = {
        {"20240305140709045", "20240305140709045"},
        {"20240305", "20240305000000000"},
        {"202403051230", "20240305123000000"},
        {"2024030512304", "20240305123000000"},  // half a field of seconds reads 0
        {"202403051230455", "20240305123045500"},
        {"2024030512304512", "20240305123045120"},
        {"20240305123045012", "20240305123045012"},
        {"2024", "20240000000000000"},
        {"20241399", "20241399000000000"},
        {"", "00000000000000000"},
    };
    for (const Case& c : tabCases) {
        CDateTimeBase cl = clDate(1999, 9, 9, 9, 9, 9, 9);
        cl.FromString(c.psz);
        EXPECT_EQ(sTexte(cl), c.pszAttendu) << c.psz;
        cl = clDate(1999, 9, 9, 9, 9, 9, 9);
        cl.FromString(CTString(c.psz).pszGet());
        EXPECT_EQ(sTexte(cl), c.pszAttendu) << c.psz;
    }
    CDateTimeBase cl = clDate(1999, 9, 9, 9, 9, 9, 9);
    // Each partial setter leaves the other half alone, but clears what its own text lacks: "1230"
    // resets seconds and milliseconds.
    cl.__SetPartieDate("20240229");
    EXPECT_EQ(sTexte(cl), "20240229090909009");
    cl.__SetPartieHeure(L"1230");
    EXPECT_EQ(sTexte(cl), "20240229123000000");
    CVGBIN clBin = clBinaire("2023123123595");
    cl.DepuisBinaire(&clBin, 0);
    EXPECT_EQ(sTexte(cl), "20231231235900000");
}

// Hours, minutes and seconds must be whole pairs in range, so 1, 3 or 5 characters fail, while an
// empty or null time means midnight. Milliseconds are looser: letters give 0 and digits past the
// third are ignored. 1230456 is 45045 s plus 600 ms, hence 45045600.
TEST(CDateTimeBaseTexte, CheckedReadersAcceptOnlyValidParts) {
    struct CaseHeure {
        const char* psz;
        bool bAttendu;
        uint32_t nMilli;
    } tabHeures[] = {
        {"", true, 0},
        {nullptr, true, 0},
        {"12", true, 43200000},
        {"123", false, 0},
        {"1", false, 0},
        {"12304", false, 0},
        {"1230", true, 45000000},
        {"2400", false, 0},
        {"1260", false, 0},
        {"235959", true, 86399000},
        {"123060", false, 0},
        {"123045ab", true, 45045000},
        {"1230456", true, 45045600},
        {"12304567", true, 45045670},
        {"123045678", true, 45045678},
        {"1230456789", true, 45045678},
        {"12a0", false, 0},
        {"12304a", false, 0},
    };
    for (const CaseHeure& c : tabHeures) {
        CDateTimeBase cl = clDate(2024, 1, 1, 1, 1, 1, 1);
        EXPECT_EQ(cl.__bSetPartieHeureValide(c.psz), c.bAttendu) << (c.psz ? c.psz : "(null)");
        // A refused time must leave 01:01:01.001 in place: 3600000 + 60000 + 1000 + 1 = 3661001 ms
        // since midnight.
        EXPECT_EQ(cl.m_dwMilli, c.bAttendu ? c.nMilli : 3661001u) << (c.psz ? c.psz : "(null)");
    }

    // Characters after the eighth are ignored. 29 February is accepted in 1500 but refused in
    // 1900, so the Gregorian century rule is not applied to 1500, a leap year in the Julian
    // calendar.
    struct CaseDate {
        const char* psz;
        bool bAttendu;
    } tabDates[] = {
        {"20230229", false}, {"20240229", true},  {"2024022", false},  {"2024a229", false},
        {"20241301", false}, {"20240001", false}, {"20240100", false}, {"99991231", true},
        {"15000229", true},  {"19000229", false}, {"20240431", false}, {"202404301230", true},
    };
    for (const CaseDate& c : tabDates) {
        CDateTimeBase cl = clDate(1999, 9, 9, 9);
        EXPECT_EQ(cl.__bSetPartieDateValide(c.psz), c.bAttendu) << c.psz;
        if (c.bAttendu)
            EXPECT_EQ(sTexte(cl).substr(0, 8), std::string(c.psz).substr(0, 8));
        else
            EXPECT_EQ(sTexte(cl), "19990909090000000") << c.psz;
    }

    // An error does not mean an unchanged value. A bad date keeps the old date but still clears
    // the time; a bad hour such as 25 leaves the new date stored, at midnight.
    struct CaseBinaire {
        const char* psz;
        int nAttendu;
        const char* pszValeur;
    } tabBinaires[] = {
        {"20240229", DATETIME_OK, "20240229000000000"},
        {"202402291230", DATETIME_OK, "20240229123000000"},
        {"20230229", DATETIME_ERR_DATE_INVALIDE, "19990909000000000"},
        {"202402292500", DATETIME_ERR_HEURE_INVALIDE, "20240229000000000"},
        {"2024022912304512399", DATETIME_OK, "20240229123045123"},  // past 17 bytes: not read
    };
    for (const CaseBinaire& c : tabBinaires) {
        CDateTimeBase cl = clDate(1999, 9, 9, 9);
        CVGBIN clBin = clBinaire(c.psz);
        EXPECT_EQ(cl.nDepuisBinaireValide(&clBin, 0), c.nAttendu) << c.psz;
        EXPECT_EQ(sTexte(cl), c.pszValeur) << c.psz;
    }
}

TEST(CDateTimeBaseTexte, SystemRecordsFromTexts) {
    SYSTEMTIME st{};
    // 9 is not a real weekday, so finding it again below shows that the date conversion does not
    // write wDayOfWeek.
    st.wDayOfWeek = 9;
    EXPECT_EQ(CDateTimeBase::nDateVersSysteme(L"20240305", &st), DATETIME_OK);
    EXPECT_EQ(st.wYear * 10000 + st.wMonth * 100 + st.wDay, 20240305);
    EXPECT_EQ(st.wHour + st.wMinute + st.wSecond + st.wMilliseconds, 0);
    EXPECT_EQ(st.wDayOfWeek, 9);
    EXPECT_EQ(CDateTimeBase::nHeureVersSysteme(L"1230455", &st), DATETIME_OK);
    // The time conversion clears the date set by the first call. The fields are unsigned, so a
    // zero sum means each one is zero.
    EXPECT_EQ(st.wYear + st.wMonth + st.wDay, 0);
    EXPECT_EQ(st.wHour * 10000 + st.wMinute * 100 + st.wSecond, 123045);
    EXPECT_EQ(st.wMilliseconds, 500);
}

// Only the shorter length is compared, so 0 means that the texts agree as far as both go, not that
// they are identical. An empty or null text is the exception: it ranks below a non-empty one.
TEST(CDateTimeBaseTexte, PartialTextsCompareByTheirCommonLength) {
    struct Case {
        const wchar_t* pszA;
        const wchar_t* pszB;
        int nAttendu;
    } tabCases[] = {
        {L"", L"", 0},           {nullptr, L"", 0},       {L"", L"2024", -1},     {L"2024", nullptr, 1},
        {L"2024", L"202403", 0}, {L"202403", L"2024", 0}, {L"2024", L"2025", -1}, {L"20250101", L"2024", 1},
    };
    for (const Case& c : tabCases) {
        EXPECT_EQ(CDateTimeBase::nCompareDate(c.pszA, c.pszB), c.nAttendu);
        EXPECT_EQ(CDateTimeBase::nCompareHeure(c.pszA, c.pszB), c.nAttendu);
    }
    const CDateTimeBase cl = clDate(2024, 3, 5, 10);
    EXPECT_EQ(CDateTimeBase::nCompare(&cl, L"202403"), 0);
    EXPECT_EQ(CDateTimeBase::nCompare(&cl, L"2024030510"), 0);
    EXPECT_EQ(CDateTimeBase::nCompare(&cl, L"2024030511"), -1);
    EXPECT_EQ(CDateTimeBase::nCompare(&cl, L"202402"), 1);
    EXPECT_EQ(CDateTimeBase::nCompare(&cl, L""), 1);
}

}  // namespace
