/*
 * Checks CXTime values by building them from partial or exact texts, system records, file times
 * and counts of seconds, then reading them back. Most checks go through sTexte, which turns a
 * value into 17 digits compared with a table of expected strings. The partial-text tests pin a
 * pair of limits: the lowest completion of a prefix and the first value after it. A randomised
 * test then ties the two together. Conversions depend on the current zone, which a test changes
 * with SetZone and which stays set until its next SetZone call, so the order of statements inside
 * a test matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "date_time_support.h"
#include "platform/win32_time.h"
#include "toolkit/tstring.h"
#include "values/date_time.h"
#include "values/xtime.h"

namespace {

// Adds nothing to its base; it gives the tests their common name and the inherited SetZone.
class CXTimeTest : public pgntest::CZoneTest {};

// The value as "AAAAMMJJHHMMSSmmm" (field by field, no calendar check).
std::string sTexte(const CXTime& cl) {
    char szDate[32], szHeure[32];
    // The two overloads for narrow characters give eight date digits and nine time digits, so
    // joining them always lines up with the tables, even for a date the calendar lacks.
    cl.GetVGDate(szDate);
    cl.GetVGTime(szHeure);
    return std::string(szDate) + szHeure;
}

// --- Partial texts --------------------------------------------------------------------------------

TEST_F(CXTimeTest, LowestCompletionsOfPartialTexts) {
    // A missing part takes its lowest legal value. A lone tens digit of 0 in a month or day
    // therefore completes to 01, not 00: "2024020" gives 1 February. In an hour the same rule
    // gives 10 for "1". The space between date and time is skipped.
    struct Case {
        const wchar_t* psz;
        const char* pszAttendu;
    } tabDateHeure[] = {
        {L"2024", "20240101000000000"},
        {L"20", "20000101000000000"},
        {L"20240231", "20240231000000000"},  // no calendar check
        {L"202402", "20240201000000000"},
        {L"2024020", "20240201000000000"},
        {L"20240", "20240101000000000"},
        {L"2024010512", "20240105120000000"},
        {L"20240105 123045678", "20240105123045678"},
        {L"202401051", "20240105100000000"},
        {L"", "00000101000000000"},
        {nullptr, "00000101000000000"},
    };
    for (const Case& c : tabDateHeure) {
        // Starts from a value with every date and time field set, so a field that the completion
        // failed to reset would show up as a 9 in the text.
        CXTime cl(1999, 9, 9, 9, 9, 9, 0);
        EXPECT_TRUE(cl.bSetVGDateTimeMin(c.psz, -1));
        EXPECT_EQ(sTexte(cl), c.pszAttendu) << (c.psz ? c.psz : L"(null)");
    }
    // Each digit fills its own decimal place: in "1230456" the last 6 is tenths of a second, so it
    // reads as 600 ms. Digits after the ninth are ignored.
    struct CaseHeure {
        const wchar_t* psz;
        const char* pszAttendu;
    } tabHeures[] = {
        {L"1", "100000000"},          {L"123", "123000000"},      {L"12304", "123040000"},
        {L"1230456", "123045600"},    {L"12304567", "123045670"}, {L"123045678", "123045678"},
        {L"1230456789", "123045678"}, {L"", "000000000"},
    };
    for (const CaseHeure& c : tabHeures) {
        CXTime cl;
        EXPECT_TRUE(cl.bSetVGTimeMin(c.psz, 0));
        // Setting only a time leaves the date of a new value, which is year 0, 1 January.
        EXPECT_EQ(sTexte(cl), std::string("00000101") + c.pszAttendu) << c.psz;
        // The second argument ends up in tm_isdst, even when the text is empty.
        EXPECT_EQ(cl.nGetTimeTm()->tm_isdst, 0);
    }
    // The daylight-saving flag: set by a time part, kept by a date alone.
    CXTime cl;
    cl.bSetVGDateTimeMin(L"2024070112", 1);
    EXPECT_EQ(cl.nGetTimeTm()->tm_isdst, 1);
    cl.bSetVGDateTimeMin(L"20240701", 0);
    EXPECT_EQ(cl.nGetTimeTm()->tm_isdst, 1);
}

// The bound is exclusive: it is the first value that no longer belongs to the text. Together with
// the lowest completion it gives a half-open range, so "2024" covers from 20240101 up to but not
// including 20250101.
TEST_F(CXTimeTest, FirstValuesAfterPartialTexts) {
    // Only legal values count when a tens digit is left open. "2024012" covers days 20 to 29, so
    // the bound is the 30th; "2024022" runs out of February and gives 1 March; "202401052" covers
    // hours 20 to 23 and moves to the next day. There is no bound when the year would need five
    // digits, nor for an empty, null or overlong text.
    struct Case {
        const wchar_t* psz;
        const char* pszAttendu;  // null: no bound
    } tabDateHeure[] = {
        {L"2024", "20250101000000000"},
        {L"202402", "20240301000000000"},
        {L"2024022", "20240301000000000"},
        {L"2023022", "20230301000000000"},
        {L"2024123", "20250101000000000"},
        {L"2024012", "20240130000000000"},
        {L"2024010", "20240110000000000"},
        {L"20230131", "20230201000000000"},
        {L"20240229", "20240301000000000"},
        {L"20230228", "20230301000000000"},
        {L"20240130", "20240131000000000"},
        {L"20240129", "20240130000000000"},
        {L"20240105 05", "20240105060000000"},
        {L"2024010519", "20240105200000000"},
        {L"202401052", "20240106000000000"},
        {L"2024010523", "20240106000000000"},
        {L"202401052359", "20240106000000000"},
        {L"20240105235959999", "20240106000000000"},
        {L"20240105 235959999", "20240106000000000"},
        {L"20241231235959999", "20250101000000000"},
        {L"202409", "20241001000000000"},
        {L"20240", "20241001000000000"},
        {L"20241", "20250101000000000"},
        {L"2099", "21000101000000000"},
        {L"2", "30000101000000000"},
        {L"99991231", nullptr},
        {L"9999", nullptr},
        {L"202401051230456789", nullptr},  // 18 significant characters
        {L"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : tabDateHeure) {
        CXTime cl;
        // The return value tells whether a bound exists, so the value itself is compared only when
        // one is expected.
        EXPECT_EQ(cl.bSetVGDateTimeMax(c.psz, 0), c.pszAttendu != nullptr) << (c.psz ? c.psz : L"(null)");
        if (c.pszAttendu) {
            EXPECT_EQ(sTexte(cl), c.pszAttendu) << c.psz;
        }
    }
    // A time alone has no next day to carry into, so a text that reaches midnight has no bound:
    // "2" covers 20 to 23 hours and fails, while "1" gives 20:00. Carries inside the day still
    // work, as "12305" covers seconds 50 to 59 and gives 12:31:00. Ten digits are refused here,
    // although the lowest completion accepts them.
    struct CaseHeure {
        const wchar_t* psz;
        const char* pszAttendu;
    } tabHeures[] = {
        {L"2", nullptr},
        {L"1", "200000000"},
        {L"0", "100000000"},
        {L"12", "130000000"},
        {L"1259", "130000000"},
        {L"12305", "123100000"},
        {L"09", "100000000"},
        {L"19", "200000000"},
        {L"22", "230000000"},
        {L"2359", nullptr},
        {L"23", nullptr},
        {L"235959999", nullptr},
        {L"123045999", "123046000"},
        {L"1230451", "123045200"},
        {L"1234567899", nullptr},
        {L"", nullptr},
    };
    for (const CaseHeure& c : tabHeures) {
        CXTime cl;
        EXPECT_EQ(cl.bSetVGTimeMax(c.psz, 1), c.pszAttendu != nullptr) << c.psz;
        if (c.pszAttendu) {
            EXPECT_EQ(sTexte(cl), std::string("00000101") + c.pszAttendu) << c.psz;
            // The 1 passed in is not stored: the flag keeps the -1 of a new value, unlike in the
            // lowest completion.
            EXPECT_EQ(cl.nGetTimeTm()->tm_isdst, -1);
        }
    }
}

// For random date-times and each of their prefixes: the lowest completion begins with the prefix
// and is not later than the value; the bound is later, does not begin with the prefix, and the
// millisecond before it still does.
TEST_F(CXTimeTest, PartialBoundsEncloseExactlyTheValuesOfTheirPrefix) {
    // The fixed seed repeats the same values on each run of a build, so a failure can be
    // reproduced from its printed text.
    std::mt19937 gen(17);
    std::uniform_int_distribution<int> clJour(0, 3000000);
    // The upper limit is the last millisecond of a day: 24 * 3600 * 1000 - 1.
    std::uniform_int_distribution<int> clMilli(0, 86399999);
    // Goes through the date-time record instead of sTexte, so these comparisons also cover
    // GetVGDateTime. The buffer holds 17 digits and the terminator.
    auto sDe = [](const CXTime& cl) {
        CDateTime clDT{};
        cl.GetVGDateTime(&clDT);
        char sz[18];
        clDT.VersChaine(sz, 17);
        return std::string(sz);
    };
    for (int i = 0; i < 300; ++i) {
        CDateTime clValeur{};
        int d = 0, m = 0, y = 0;
        ASSERT_TRUE(__bEntierVersDate(clJour(gen) - 6000, &d, &m, &y));
        // The one-digit prefix "9" covers years 9000 to 9999, and its bound would be year 10000.
        // Skipping those years lets the assertion below demand a bound for every prefix length.
        if (y < 1583 || y >= 9000) continue;  // 9xxx has no bound
        clValeur.Set(y, m, d, 0, 0, 0, 0);
        // The record keeps the time as milliseconds since midnight, apart from the date.
        clValeur.m_dwMilli = static_cast<uint32_t>(clMilli(gen));
        char sz[18];
        clValeur.VersChaine(sz, 17);
        const std::wstring sValeur(sz, sz + 17);
        CXTime clV;
        clV.SetTime(clValeur);
        // At n = 17 the prefix is the whole value, so the lowest completion equals it and the
        // bound is one millisecond later. That is why the first comparison allows equality and the
        // second does not.
        for (size_t n = 1; n <= 17; ++n) {
            const std::wstring sPrefixe = sValeur.substr(0, n);
            const std::string sPrefixeA(sz, n);
            CXTime clMin, clMax;
            ASSERT_TRUE(clMin.bSetVGDateTimeMin(sPrefixe.c_str(), -1));
            ASSERT_TRUE(clMax.bSetVGDateTimeMax(sPrefixe.c_str(), -1)) << sz << " " << n;
            EXPECT_EQ(sDe(clMin).substr(0, n), sPrefixeA);
            EXPECT_TRUE(clV >= clMin) << sz << " " << n;
            EXPECT_TRUE(clMax > clV) << sz << " " << n;
            EXPECT_NE(sDe(clMax).substr(0, n), sPrefixeA) << sz << " " << n;
            CDateTime clAvant{};
            clMax.GetVGDateTime(&clAvant);
            // One step back must land on the last value of the prefix, which proves the bound is
            // not too late. For "2024" the bound is 1 January 2025 at midnight, and the step gives
            // 20241231235959999.
            ASSERT_TRUE(clAvant.bDecaleMilli(-1));
            char szAvant[18];
            clAvant.VersChaine(szAvant, 17);
            EXPECT_EQ(std::string(szAvant).substr(0, n), sPrefixeA) << sz << " " << n << " " << sDe(clMax);
        }
        // The same for the time alone.
        const std::wstring sHeure = sValeur.substr(8);
        for (size_t n = 1; n <= 9; ++n) {
            CXTime clMax;
            // False is a legitimate answer here, unlike for date-times, so it is checked against
            // the end of the day instead of failing the test.
            if (!clMax.bSetVGTimeMax(sHeure.substr(0, n).c_str(), -1)) {
                // No bound: the prefix reaches the end of the day.
                EXPECT_EQ(std::string("235959999").substr(0, n), std::string(sz + 8, n));
                continue;
            }
            CDateTime clAvant{};
            clMax.GetVGDateTime(&clAvant);
            // A time-only value has year 0, so an ordinary date is put in before the shift. The
            // milliseconds must be written after this call, which is given a zero time.
            clAvant.Set(2000, 1, 2, 0, 0, 0, 0);
            // Rebuilds milliseconds since midnight from the fields: 14:07:09.045 gives 50400000 +
            // 420000 + 9000 + 45 = 50829045.
            clAvant.m_dwMilli = static_cast<uint32_t>(clMax.nGetTimeTm()->tm_hour * 3600000 +
                                                      clMax.nGetTimeTm()->tm_min * 60000 +
                                                      clMax.nGetTimeTm()->tm_sec * 1000 + clMax.nGetMilli());
            ASSERT_TRUE(clAvant.bDecaleMilli(-1));
            char szHeure[10];
            clAvant.nVersHeure(szHeure, 9);
            EXPECT_EQ(std::string(szHeure, n), std::string(sz + 8, n)) << sz << " " << n;
        }
    }
}

TEST_F(CXTimeTest, ExactTexts) {
    CXTime cl;
    EXPECT_TRUE(cl.bSetVGDate(L"20240305"));
    EXPECT_EQ(sTexte(cl), "20240305000000000");
    // The exact setter still reads month 00 and day 00 as 1.
    EXPECT_TRUE(cl.bSetVGDate(L"20240000"));
    EXPECT_EQ(sTexte(cl), "20240101000000000");
    // Exactly eight digits are required. A refusal does not keep the previous date: the value goes
    // back to year 0, as the next check shows.
    EXPECT_FALSE(cl.bSetVGDate(L"2024030"));
    EXPECT_EQ(sTexte(cl), "00000101000000000");
    EXPECT_FALSE(cl.bSetVGDate(L"202403051"));

    // Here a lone tenths digit is dropped, so "1230451" gives 000 ms, whereas the partial setters
    // read it as 100 ms. Two fraction digits are hundredths: "12304512" gives 120 ms. Three digits
    // are refused because the minutes are incomplete.
    struct Case {
        const wchar_t* psz;
        const char* pszAttendu;
    } tabHeures[] = {
        {L"1230", "123000000"},       {L"12304512", "123045120"}, {L"123", nullptr},
        {L"123045", "123045000"},     {L"1230451", "123045000"},  {L"123045678", "123045678"},
        {L"1230456789", "123045678"},
    };
    for (const Case& c : tabHeures) {
        EXPECT_EQ(cl.bSetVGTime(c.psz), c.pszAttendu != nullptr) << c.psz;
        if (c.pszAttendu) {
            EXPECT_EQ(sTexte(cl), std::string("00000101") + c.pszAttendu) << c.psz;
        }
    }

    // Texts of 14 and 15 characters are refused and those of 16 or 17 pass, with or without the
    // space. With the space, 16 characters leave a single fraction digit, which is dropped. Month
    // 00 again reads as January.
    struct CaseDateHeure {
        const char* psz;
        const char* pszAttendu;
    } tabDateHeures[] = {
        {"20240105 123045", nullptr},
        {"20240105123045", nullptr},
        {"20240105 1230451", "20240105123045000"},
        {"2024010512304512", "20240105123045120"},
        {"20240105123045123", "20240105123045123"},
        {"20240105 123045123", "20240105123045123"},
        {"20240005 12304512", "20240105123045120"},
    };
    for (const CaseDateHeure& c : tabDateHeures) {
        EXPECT_EQ(cl.bSetVGDateTime(c.psz, 0), c.pszAttendu != nullptr) << c.psz;
        if (c.pszAttendu) {
            EXPECT_EQ(sTexte(cl), c.pszAttendu) << c.psz;
        }
        // Repeats the case through the wide-character overload. The flag changes from 0 to 1, so
        // the check on tm_isdst proves that this second call wrote the value.
        const CTString clW(c.psz);
        EXPECT_EQ(cl.bSetVGDateTime(clW.pszGet(), 1), c.pszAttendu != nullptr) << c.psz;
        if (c.pszAttendu) {
            EXPECT_EQ(sTexte(cl), c.pszAttendu) << c.psz;
            EXPECT_EQ(cl.nGetTimeTm()->tm_isdst, 1);
        }
    }
}

// --- Texts out ------------------------------------------------------------------------------------

TEST_F(CXTimeTest, TextsOut) {
    CXTime cl(2024, 3, 5, 14, 7, 9, 0);
    SYSTEMTIME st = pgntest::stSystemTime(2024, 3, 5, 14, 7, 9, 45);
    // The constructor takes no milliseconds, so the system record brings in the 45 that the texts
    // must print as 045.
    cl.SetTime(st, 0);
    CTString clTexte;
    cl.GetVGDate(clTexte);
    EXPECT_EQ(clTexte, L"20240305");
    cl.GetVGTimeHHMM(clTexte);
    EXPECT_EQ(clTexte, L"1407");
    cl.GetVGTimeHHMMSS(clTexte);
    EXPECT_EQ(clTexte, L"140709");
    cl.GetVGTimeAAAAMMJJ_HHMMSS(clTexte);
    EXPECT_EQ(clTexte, L"20240305 140709");
    cl.GetVGTimeAAAAMMJJHHMMSSCCm(clTexte);
    EXPECT_EQ(clTexte, L"20240305140709045");
    cl.GetVGTimeHHMMSSCCm(clTexte);
    EXPECT_EQ(clTexte, L"140709045");
    cl.GetVGTimeReadable(clTexte);
    EXPECT_EQ(clTexte, L"05/03/2024 14:07:09,045");
    cl.GetVGTimeReadableSS(clTexte);
    EXPECT_EQ(clTexte, L"05/03/2024 14:07:09");
    cl.FormatToOdbcDate(clTexte);
    EXPECT_EQ(clTexte, L"{d '2024-03-05'}");
    cl.FormatToOdbcTime(clTexte);
    EXPECT_EQ(clTexte, L"{t '14:07:09.045'}");
    cl.FormatToOdbcTimeStamp(clTexte);
    EXPECT_EQ(clTexte, L"{ts '2024-03-05 14:07:09.045'}");
    cl.Format(L"%Y-%m-%d %H:%M:%S", clTexte);
    EXPECT_EQ(clTexte, L"2024-03-05 14:07:09");

    wchar_t sz[CXTime::FORMAT_MAX + 1];
    cl.GetVGDate(sz);
    EXPECT_STREQ(sz, L"20240305");
    cl.GetVGTime(sz);
    EXPECT_STREQ(sz, L"140709045");
    cl.GetVGTimeHHMMSS(sz);
    EXPECT_STREQ(sz, L"140709");
    cl.FormatToOdbcDate(sz);
    EXPECT_STREQ(sz, L"{d '2024-03-05'}");
    cl.FormatToOdbcTime(sz);
    EXPECT_STREQ(sz, L"{t '14:07:09.045'}");
    cl.FormatToOdbcTimeStamp(sz);
    EXPECT_STREQ(sz, L"{ts '2024-03-05 14:07:09.045'}");
    cl.FormatToSQLServerTimeStamp(sz);
    EXPECT_STREQ(sz, L"20240305 14:07:09.045");
    const std::wstring sLong(300, L'x');
    cl.Format(sLong.c_str(), sz);
    EXPECT_STREQ(sz, L"");  // does not fit
    // A text of 256 characters comes out whole, while the 300 above gave an empty string and not a
    // cut one.
    cl.Format(std::wstring(256, L'y').c_str(), sz);
    EXPECT_EQ(wcslen(sz), 256u);

    // A year before 1000 keeps its four digits.
    CXTime clAncien(999, 1, 2, 3, 4, 5, 0);
    clAncien.GetVGDate(clTexte);
    EXPECT_EQ(clTexte, L"09990102");
    clAncien.GetVGTimeAAAAMMJJHHMMSSCCm(clTexte);
    EXPECT_EQ(clTexte, L"09990102030405000");

    CDateTime clDT{};
    cl.GetVGDateTime(&clDT);
    char szDT[18];
    clDT.VersChaine(szDT, 17);
    EXPECT_STREQ(szDT, "20240305140709045");
    CXTime clRelu;
    clRelu.SetTime(clDT);
    EXPECT_EQ(sTexte(clRelu), "20240305140709045");
    // A year past what a date-time holds gives an empty date.
    CXTime clLoin(12000, 1, 1, 10, 0, 0, 0);
    clLoin.GetVGDateTime(&clDT);
    EXPECT_TRUE(clDT.bEstVide());
    // Only the date is lost: the time of day survives as 10 * 3600000 ms. An empty date therefore
    // does not mean that the time is zero.
    EXPECT_EQ(clDT.m_dwMilli, 36000000u);
    // Month and day 0 of an empty record read as January and the first.
    CDateTime clVide{};
    clRelu.SetTime(clVide);
    EXPECT_EQ(sTexte(clRelu), "00000101000000000");
}

// --- Construction and conversions -----------------------------------------------------------------

TEST_F(CXTimeTest, ConstructionFromEverySource) {
    const CXTime clZero;
    EXPECT_EQ(sTexte(clZero), "00000101000000000");
    // Weekday 0 is Sunday and day-of-year 0 is 1 January, so -1 marks both as not computed.
    EXPECT_EQ(clZero.nGetTimeTm()->tm_wday, -1);
    EXPECT_EQ(clZero.nGetTimeTm()->tm_yday, -1);
    EXPECT_EQ(clZero.nGetTimeTm()->tm_isdst, -1);

    EXPECT_EQ(sTexte(CXTime(2024, 0, 0, 1, 2, 3, 1)), "20240101010203000");
    // MS-DOS: 5 March 2024, 14:07:08 (seconds in steps of two).
    const uint16_t wDate = static_cast<uint16_t>(((2024 - 1980) << 9) | (3 << 5) | 5);
    // The low five bits hold half the seconds, so 4 reads back as 8. The year in the date word
    // counts from 1980.
    const uint16_t wHeure = static_cast<uint16_t>((14 << 11) | (7 << 5) | 4);
    EXPECT_EQ(sTexte(CXTime(wDate, wHeure, 0)), "20240305140708000");

    SYSTEMTIME st = pgntest::stSystemTime(2024, 3, 5, 14, 7, 9, 45);
    // 5 March 2024 is a Tuesday. The weekday must be filled in because the byte comparison below
    // covers it too.
    st.wDayOfWeek = 2;
    const CXTime clSysteme(st, 1);
    EXPECT_EQ(sTexte(clSysteme), "20240305140709045");
    EXPECT_EQ(clSysteme.nGetTimeTm()->tm_wday, 2);
    EXPECT_EQ(clSysteme.nGetTimeTm()->tm_isdst, 1);
    SYSTEMTIME stRelu{};
    EXPECT_TRUE(clSysteme.bGetAsSystemTime(stRelu));
    EXPECT_EQ(memcmp(&st, &stRelu, sizeof(st)), 0);

    // time_t, beyond 2038 and before 1901 on every build.
    EXPECT_EQ(sTexte(CXTime(static_cast<int64_t>(0))), "19700101000000000");
    // These texts are right only under UTC. No zone has been set yet in this test, so they rely on
    // the one the fixture starts with.
    EXPECT_EQ(sTexte(CXTime(static_cast<int64_t>(4102444800))), "21000101000000000");
    EXPECT_EQ(sTexte(CXTime(static_cast<int64_t>(-2208988800))), "19000101000000000");
    // -1 is taken as the usual time_t error value and gives the zero date, not the last second of
    // 1969.
    EXPECT_EQ(sTexte(CXTime(static_cast<int64_t>(-1))), "00000101000000000");
    CXTime cl;
    cl = static_cast<int64_t>(86400);
    EXPECT_EQ(sTexte(cl), "19700102000000000");
    cl.SetUTCTime(4102444800 + 3600);
    EXPECT_EQ(sTexte(cl), "21000101010000000");
    EXPECT_EQ(cl.nGetTimeTm()->tm_wday, 5);

    SetZone(pgntest::kZoneParis);
    EXPECT_EQ(sTexte(CXTime(static_cast<int64_t>(4102444800))), "21000101010000000");
    EXPECT_EQ(sTexte(CXTime(static_cast<int64_t>(4118083200))), "21000701020000000");  // summer
    FILETIME ft = CXTime::UnixTimeToFileTime(4118083200);
    // File times count units of 100 ns, so 1234567 units are 123.4567 ms, and the part below a
    // millisecond is cut off.
    SetFileTimeValue(ft, nFileTimeValue(ft) + 1234567);
    EXPECT_EQ(sTexte(CXTime(ft, 0)), "21000701020000123");
    // A count with the top bit set is outside what a file time conversion accepts, and the value
    // falls back to the zero date.
    SetFileTimeValue(ft, 0x8000000000000000ull);
    EXPECT_EQ(sTexte(CXTime(ft, 0)), "00000101000000000");
    // Paris is still the zone, yet the hour stays 00, since this setter applies no offset.
    cl.SetUTCTime(4118083200);
    EXPECT_EQ(sTexte(cl), "21000701000000000");

    struct tm stTm {};
    stTm.tm_year = 124;
    stTm.tm_mon = 6;
    stTm.tm_mday = 14;
    stTm.tm_hour = 23;
    cl.SetTime(stTm);
    EXPECT_EQ(sTexte(cl), "20240714230000000");
}

TEST_F(CXTimeTest, InstantsFollowTheOffsetOfTheirOwnSeason) {
    SetZone(pgntest::kZoneParis);
    // The flag of -1 leaves the season open, so the date must decide it: noon is 11:00 UTC in
    // January and 10:00 UTC in July.
    struct Case {
        CXTime clLocal;
        int64_t nUTC;
    } tabCases[] = {
        {CXTime(2024, 1, 15, 12, 0, 0, -1), 1705316400},  // 11:00 UTC
        {CXTime(2024, 7, 15, 12, 0, 0, -1), 1721037600},  // 10:00 UTC
        {CXTime(2100, 7, 1, 2, 0, 0, -1), 4118083200},
        {CXTime(1901, 1, 1, 1, 0, 0, -1), -2177452800},
    };
    for (const Case& c : tabCases) {
        // Despite the name, the result must hold more than 32 bits: 4118083200 is beyond
        // 2147483647.
        EXPECT_EQ(c.clLocal.nGetTime32_t(), c.nUTC) << sTexte(c.clLocal);
        FILETIME ft{};
        ASSERT_TRUE(c.clLocal.bGetAsFileTime(ft));
        EXPECT_EQ(CXTime::FileTimeToUnixTime(ft), c.nUTC);
    }
    // The fields read as UTC do not depend on the zone nor on its season.
    for (const char* pszZone : {"UTC", pgntest::kZoneParis, "XYZ-5"}) {
        SetZone(pszZone);
        // The three calls pass -1, 0 and 1 as the flag, and none of them may shift the result.
        EXPECT_EQ(CXTime(2024, 7, 15, 12, 0, 0, -1).nGetTime32_t_UTC(), 1721044800) << pszZone;
        EXPECT_EQ(CXTime(2024, 1, 15, 12, 0, 0, 0).nGetTime32_t_UTC(), 1705320000) << pszZone;
        EXPECT_EQ(CXTime(2100, 1, 1, 0, 0, 0, 1).nGetTime32_t_UTC(), 4102444800) << pszZone;
    }
    SetZone("XYZ-5");
    // In this zone notation the sign is reversed: "-5" means five hours east of UTC, so the offset
    // is positive.
    EXPECT_EQ(CXTime::__s_nGetOffsetMkTime(), 5 * 3600);
    SetZone("UTC");
    EXPECT_EQ(CXTime::__s_nGetOffsetMkTime(), 0);

    // Before 1601 a file time does not exist.
    FILETIME ft{};
    // 42 is a marker: the refused conversion must leave the output as it was.
    SetFileTimeValue(ft, 42);
    EXPECT_FALSE(CXTime(1600, 12, 31, 0, 0, 0, -1).bGetAsFileTime(ft));
    EXPECT_EQ(nFileTimeValue(ft), 42u);
}

TEST_F(CXTimeTest, SystemRecordsBetweenLocalAndUniversalTime) {
    SetZone(pgntest::kZoneParis);
    // The change-day rows sit at the switch itself: on 31 March 01:00 UTC is already 03:00 local,
    // and on 27 October 02:00 UTC is back to one hour ahead. The 1850 row crosses midnight, so its
    // local date is a day later.
    struct Case {
        SYSTEMTIME stUTC;
        SYSTEMTIME stLocal;
        WORD wJourSemaineUTC;
        bool bJourDuChangement = false;
    } tabCases[] = {
        {pgntest::stSystemTime(2024, 1, 15, 12, 0, 0, 250), pgntest::stSystemTime(2024, 1, 15, 13, 0, 0, 250),
         1},
        {pgntest::stSystemTime(2024, 7, 15, 12, 0, 0, 250), pgntest::stSystemTime(2024, 7, 15, 14, 0, 0, 250),
         1},
        {pgntest::stSystemTime(2024, 3, 31, 1, 0, 0, 0), pgntest::stSystemTime(2024, 3, 31, 3, 0, 0, 0), 0, true},
        {pgntest::stSystemTime(2024, 10, 27, 2, 0, 0, 0), pgntest::stSystemTime(2024, 10, 27, 3, 0, 0, 0), 0,
         true},  // back to winter time
        {pgntest::stSystemTime(2100, 7, 1, 0, 0, 0, 999), pgntest::stSystemTime(2100, 7, 1, 2, 0, 0, 999), 4},
        {pgntest::stSystemTime(1850, 1, 1, 23, 30, 0, 1), pgntest::stSystemTime(1850, 1, 2, 0, 30, 0, 1), 2},
    };
    for (const Case& c : tabCases) {
        if (c.bJourDuChangement && !pgntest::kZoneRulesFollowed) continue;
        SYSTEMTIME st{};
        ASSERT_TRUE(bUTCVersLocal(&c.stUTC, &st));
        // The expected records carry no weekday, so it is cleared before the byte comparison. On
        // the way back it is checked first and cleared afterwards.
        st.wDayOfWeek = 0;
        EXPECT_EQ(memcmp(&st, &c.stLocal, sizeof(st)), 0) << c.stUTC.wYear << "-" << c.stUTC.wMonth;
        ASSERT_TRUE(bLocalVersUTC(&c.stLocal, &st));
        EXPECT_EQ(st.wDayOfWeek, c.wJourSemaineUTC);
        st.wDayOfWeek = 0;
        EXPECT_EQ(memcmp(&st, &c.stUTC, sizeof(st)), 0) << c.stUTC.wYear << "-" << c.stUTC.wMonth;
    }
    SYSTEMTIME stVide = pgntest::stSystemTime(0, 1, 1, 0, 0, 0, 0),
               stSortie = pgntest::stSystemTime(7, 7, 7, 7, 7, 7, 7);
    // Keeps a copy of the output, to show that refused conversions (year 0, then month 0) write
    // nothing into it.
    const SYSTEMTIME stAvant = stSortie;
    EXPECT_FALSE(bLocalVersUTC(&stVide, &stSortie));
    EXPECT_FALSE(bUTCVersLocal(&stVide, &stSortie));
    stVide = pgntest::stSystemTime(2024, 0, 1, 0, 0, 0, 0);
    EXPECT_FALSE(bLocalVersUTC(&stVide, &stSortie));
    EXPECT_EQ(memcmp(&stSortie, &stAvant, sizeof(stAvant)), 0);

    struct tm stUTC {
    }, stLocal{}, stRetour{};
    stUTC.tm_year = 124;
    stUTC.tm_mon = 6;
    stUTC.tm_mday = 15;
    stUTC.tm_hour = 23;
    ASSERT_TRUE(CXTime::UTC2Local(stUTC, stLocal));
    // Packs day and hour into one number: 23:00 UTC plus two summer hours is 01:00 on the 16th,
    // hence 1601.
    EXPECT_EQ(stLocal.tm_mday * 100 + stLocal.tm_hour, 1601);
    EXPECT_EQ(stLocal.tm_isdst, 1);
    ASSERT_TRUE(CXTime::Local2UTC(stLocal, stRetour));
    EXPECT_EQ(CXTime::snCompare(&stRetour, &stUTC), 0);
}

TEST_F(CXTimeTest, ConversionsBetweenTheClockCounts) {
    FILETIME ft{};
    SetFileTimeValue(ft, FILETIME_UNIX_EPOCH);
    EXPECT_EQ(CXTime::FileTimeToUnixTime(ft), 0);
    SetFileTimeValue(ft, FILETIME_UNIX_EPOCH - 5000000);  // half a second before 1970
    // The division rounds towards zero, not down: -0.5 s gives 0 and, below, -1.5 s gives -1.
    // System records follow the same rule.
    EXPECT_EQ(CXTime::FileTimeToUnixTime(ft), 0);
    SetFileTimeValue(ft, FILETIME_UNIX_EPOCH - 15000000);
    EXPECT_EQ(CXTime::FileTimeToUnixTime(ft), -1);
    SetFileTimeValue(ft, 0);
    EXPECT_EQ(CXTime::FileTimeToUnixTime(ft), -11644473600);
    EXPECT_EQ(nFileTimeValue(CXTime::UnixTimeToFileTime(0)), FILETIME_UNIX_EPOCH);
    EXPECT_EQ(nFileTimeValue(CXTime::UnixTimeToFileTime(4102444800)),
              4102444800ull * FILETIME_UNITS_PER_SECOND + FILETIME_UNIX_EPOCH);

    EXPECT_EQ(CXTime::SystemTimeToUnixTime(pgntest::stSystemTime(1969, 12, 31, 23, 59, 59, 500)), 0);
    EXPECT_EQ(CXTime::SystemTimeToUnixTime(pgntest::stSystemTime(1969, 12, 31, 23, 59, 58, 0)), -2);
    EXPECT_EQ(CXTime::SystemTimeToUnixTime(pgntest::stSystemTime(2100, 1, 1, 0, 0, 0, 999)), 4102444800);
    const SYSTEMTIME st = CXTime::UnixTimeToSystemTime(4102444800 + 86399);
    EXPECT_EQ(st.wYear * 10000 + st.wMonth * 100 + st.wDay, 21000101);
    EXPECT_EQ(st.wHour * 10000 + st.wMinute * 100 + st.wSecond, 235959);
    EXPECT_EQ(st.wDayOfWeek, 5);

    struct tm stTm {};
    stTm.tm_year = 70;
    stTm.tm_mday = 1;
    stTm.tm_sec = -1;
    EXPECT_EQ(CXTime::s_nGetTime_t_UTC(stTm), -1);  // a real instant: 23:59:59 the day before
    // The call normalises the caller's own structure: year 70 and second -1 become year 69, month
    // 11, which packs to 6911.
    EXPECT_EQ(stTm.tm_year * 100 + stTm.tm_mon, 6911);
    stTm = tm{};
    stTm.tm_year = 200;
    stTm.tm_mday = 1;
    stTm.tm_isdst = -1;
    EXPECT_EQ(CXTime::s_nGetTime_t(stTm), 4102444800);
}

TEST_F(CXTimeTest, CalendarHelpersAndOrder) {
    EXPECT_FALSE(CXTime::bBissextile(1900));
    EXPECT_TRUE(CXTime::bBissextile(2000));
    EXPECT_TRUE(CXTime::bBissextile(2024));
    EXPECT_FALSE(CXTime::bBissextile(2023));
    EXPECT_TRUE(CXTime::bBissextile(L"2024"));
    // A two-digit text is completed with zeros to 1900, a century year that is not divisible by
    // 400.
    EXPECT_FALSE(CXTime::bBissextile(L"19"));  // 1900
    EXPECT_EQ(CXTime::nGetDayInMonth(2024, 2), 29);
    EXPECT_EQ(CXTime::nGetDayInMonth(2023, 2), 28);
    EXPECT_EQ(CXTime::nGetDayInMonth(2024, 4), 30);
    EXPECT_EQ(CXTime::nGetDayInMonth(2024, 13), -1);
    EXPECT_EQ(CXTime::nGetDayInMonth(2024, 0), -1);
    EXPECT_EQ(CXTime::nGetDayInMonth(L"202402"), 29);
    // Without a complete month the answer is 31, the length of January.
    EXPECT_EQ(CXTime::nGetDayInMonth(L"2023"), 31);
    EXPECT_EQ(CXTime::nGetDayInMonth(L"20230"), 31);
    EXPECT_EQ(CXTime::nGetDayInMonth(L"202311"), 30);
    EXPECT_EQ(CXTime::nGetDayInMonth(L"20"), 31);

    // The two differ only in the daylight flag, which the order ignores; milliseconds do count, as
    // the next step shows.
    CXTime a(2024, 3, 5, 10, 0, 0, -1), b(2024, 3, 5, 10, 0, 0, 0);
    EXPECT_TRUE(a >= b);
    EXPECT_FALSE(a > b);
    SYSTEMTIME st = pgntest::stSystemTime(2024, 3, 5, 10, 0, 0, 1);
    b.SetTime(st, 0);
    EXPECT_TRUE(b > a);
    EXPECT_FALSE(a >= b);
    const CXTime c(2023, 12, 31, 23, 59, 59, 0);
    EXPECT_TRUE(a > c);
    EXPECT_GT(CXTime::snCompare(a.nGetTimeTm(), c.nGetTimeTm()), 0);
    // The result is the difference of the first field that differs, here 10 - 12, and not just a
    // sign.
    EXPECT_EQ(CXTime::snCompare(a.nGetTimeTm(), CXTime(2024, 3, 5, 12, 0, 0, 0).nGetTimeTm()), -2);

    // Second 60 is accepted as a leap second, and 61 is not.
    CXTime clValide(2024, 12, 31, 23, 59, 60, 0);
    EXPECT_TRUE(clValide.bIsValid());
    clValide.nGetTimeTm()->tm_sec = 61;
    EXPECT_FALSE(clValide.bIsValid());
    // Each broken field is repaired before the next one is broken, so every refusal has a single
    // cause.
    clValide.nGetTimeTm()->tm_sec = 0;
    clValide.nGetTimeTm()->tm_mon = 12;
    EXPECT_FALSE(clValide.bIsValid());
    clValide.nGetTimeTm()->tm_mon = 0;
    clValide.nGetTimeTm()->tm_hour = -1;
    EXPECT_FALSE(clValide.bIsValid());

    CXTime clMaintenant;
    clMaintenant.SetFromUTCTime();
    // The clock is read after the value was taken, so it can only be equal or later; reversing the
    // two would break the first comparison.
    const int64_t nAvant = CXTime::nGetCurrentTime();
    EXPECT_LE(clMaintenant.nGetTime32_t_UTC(), nAvant);
    EXPECT_GE(clMaintenant.nGetTime32_t_UTC(), nAvant - 60);  // "now", however loaded the machine
    EXPECT_EQ(clMaintenant.nGetTimeTm()->tm_isdst, -1);
    clMaintenant.SetFromLocalTime();
    EXPECT_EQ(clMaintenant.nGetTimeTm()->tm_yday, -1);
}

}  // namespace
