/*
 * Checks date-time values from day numbers up to time zones, against landmark values, a walk
 * through the whole calendar and a second way of computing ISO weeks. Day 1 is 1 January 1800, and
 * dates up to 4 October 1582 are Julian, with 15 October as the next day. Values are mostly
 * compared as 17-digit texts, so a wrong part shows at once in a failure. The refused cases matter
 * as much as the accepted ones, because callers depend on what a failed call leaves in the value.
 * Dates are built without validation, which lets the tests start from impossible ones such as
 * month 13.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "date_time_support.h"
#include "platform/win32_time.h"
#include "values/date_time.h"
#include "values/duration.h"

namespace {

using pgntest::clDate;
using pgntest::sTexte;

// Equal in both the date and the milliseconds of the day, as nCompare orders by both.
bool bMemeValeur(const CDateTimeBase& a, const CDateTimeBase& b) {
    return CDateTimeBase::nCompare(&a, &b) == 0;
}

// --- Day numbers and the calendar -----------------------------------------------------------------

TEST(CDateTimeBase, DayNumbersOfLandmarkDates) {
    struct Case {
        int d, m, y, n;
    } tabCases[] = {
        {1, 1, 1800, 1},
        {31, 12, 1799, 0},
        {1, 1, 1970, 62092},
        {31, 12, 9999, 2994988},
        {1, 1, 1, CDateTimeBase::JOUR_1_JANVIER_AN_1},
        {4, 10, 1582, -79336},   // the last Julian day ...
        {15, 10, 1582, -79335},  // ... and the first Gregorian one follow each other
    };
    for (const Case& c : tabCases) {
        // Starts from a value that no row expects, so a call that succeeds without writing its
        // result is noticed.
        int n = 12345;
        EXPECT_TRUE(__bDateVersEntier(c.d, c.m, c.y, true, &n)) << c.y;
        EXPECT_EQ(n, c.n) << c.d << "/" << c.m << "/" << c.y;
        int d = 0, m = 0, y = 0;
        ASSERT_TRUE(__bEntierVersDate(c.n, &d, &m, &y));
        // Packs the date into one number so that a single check covers its three parts: 4 October
        // 1582 becomes 4101582.
        EXPECT_EQ(d * 1000000 + m * 10000 + y, c.d * 1000000 + c.m * 10000 + c.y);
    }
    // Past the end and before the beginning there are no dates.
    int d = 0, m = 0, y = 0;
    EXPECT_FALSE(__bEntierVersDate(2994989, &d, &m, &y));
    EXPECT_FALSE(__bEntierVersDate(CDateTimeBase::JOUR_1_JANVIER_AN_1 - 1, &d, &m, &y));
    EXPECT_EQ(CDateTimeBase::s_nDateVersEntier(1, 1, 1970), 62092);
    // A refused date gives 0, which is also the number of 31 December 1799. The result alone
    // cannot tell the two apart.
    EXPECT_EQ(CDateTimeBase::s_nDateVersEntier(1, 1, 10000), 0);
}

// Every day from 1 January 1 to 31 December 9999: the next day number is the next calendar day and
// the next week day, and the date reads back to its number.
TEST(CDateTimeBase, EveryDayNumberIsTheNextCalendarDay) {
    int d0 = 0, m0 = 0, y0 = 0;
    ASSERT_TRUE(__bEntierVersDate(CDateTimeBase::JOUR_1_JANVIER_AN_1, &d0, &m0, &y0));
    int nJoursDeSemaine = CDateTimeBase::JOUR_1_JANVIER_AN_1;
    int nErreurs = 0;
    // Walks more than 3.6 million days, so errors are counted and nine at most are printed.
    for (int n = CDateTimeBase::JOUR_1_JANVIER_AN_1 + 1; n <= CDateTimeBase::JOUR_31_DECEMBRE_9999; ++n) {
        int d = 0, m = 0, y = 0;
        if (!__bEntierVersDate(n, &d, &m, &y)) {
            ++nErreurs;
            continue;
        }
        bool bSuivant = false;
        // The one jump of the calendar: ten dates are skipped while the day number goes up by one.
        // Elsewhere the next day is in the same month, on the 1st of the next month or on 1
        // January.
        if (y0 == 1582 && m0 == 10 && d0 == 4)
            bSuivant = y == 1582 && m == 10 && d == 15;
        else if (d0 < CDateTimeBase::s_nGetNbJourMois(m0, y0))
            bSuivant = y == y0 && m == m0 && d == d0 + 1;
        else if (m0 < 12)
            bSuivant = y == y0 && m == m0 + 1 && d == 1;
        else
            bSuivant = y == y0 + 1 && m == 1 && d == 1;
        int nRelu = 0;
        // The way back must give the number the date came from, so an error common to both
        // directions has to pass the calendar check above as well.
        if (!bSuivant || !__bDateVersEntier(d, m, y, true, &nRelu) || nRelu != n) {
            if (++nErreurs < 10) ADD_FAILURE() << n << ": " << d << "/" << m << "/" << y;
        }
        d0 = d;
        m0 = m;
        y0 = y;
        // Keeps the last number that could be converted, so the check after the loop shows that
        // the walk reached the end.
        nJoursDeSemaine = n;
    }
    EXPECT_EQ(nErreurs, 0);
    EXPECT_EQ(nJoursDeSemaine, CDateTimeBase::JOUR_31_DECEMBRE_9999);
    EXPECT_EQ(y0 * 10000 + m0 * 100 + d0, 99991231);
}

TEST(CDateTimeBase, LeapYearsFollowTheJulianThenTheGregorianRule) {
    struct Case {
        int y;
        bool bValide;  // 29 February exists
    } tabCases[] = {{1900, false}, {1500, true}, {2000, true},  {2023, false}, {2024, true},
                    {1700, false}, {1600, true}, {1582, false}, {4, true},     {9996, true}};
    for (const Case& c : tabCases) {
        // A null result pointer is accepted when the caller wants to know just whether the date
        // exists. 1500 is a leap year by the Julian rule, while 1700 and 1900 are not by the
        // Gregorian one.
        EXPECT_EQ(__bDateVersEntier(29, 2, c.y, true, nullptr), c.bValide) << c.y;
        EXPECT_EQ(CDateTimeBase::s_nGetNbJourMois(2, c.y), c.bValide ? 29 : 28) << c.y;
    }
    EXPECT_FALSE(__bDateVersEntier(31, 4, 2024, true, nullptr));
    EXPECT_FALSE(__bDateVersEntier(0, 4, 2024, false, nullptr));
    EXPECT_FALSE(__bDateVersEntier(1, 13, 2024, false, nullptr));
    EXPECT_FALSE(__bDateVersEntier(1, 1, 0, true, nullptr));
    EXPECT_FALSE(__bDateVersEntier(1, 1, 10000, true, nullptr));
    EXPECT_EQ(CDateTimeBase::s_nGetNbJourMois(13, 2024), 0);
}

TEST(CDateTimeBase, WeekDaysDayOfYearAndJulianDays) {
    struct Case {
        int y, m, d;
        int nJourSemaine;  // 0 Sunday
        int nJourAnnee;
        int nJulien;
    } tabCases[] = {
        {2024, 1, 1, 1, 1, 2460311},     {1970, 1, 1, 4, 1, 2440588},  {2000, 1, 1, 6, 1, 2451545},
        {2024, 12, 31, 2, 366, 2460676}, {2023, 3, 1, 3, 60, 2460005}, {1582, 10, 15, 5, 288, 2299161},
        {1582, 10, 4, 4, 277, 2299160},  {1800, 1, 1, 3, 1, 2378497},  {9999, 12, 31, 5, 365, 5373484},
        {1, 1, 1, 6, 1, 1721424},
    };
    for (const Case& c : tabCases) {
        // A Julian day is the day number plus 2378496: day 1 gives 2378497 and day 62092 gives
        // 2440588. The day of the year goes by calendar position, so 4 and 15 October 1582 are 277
        // and 288 although they follow each other.
        const CDateTimeBase cl = clDate(c.y, c.m, c.d);
        EXPECT_EQ(cl.nGetJourDeLaSemaine(), c.nJourSemaine) << sTexte(cl);
        EXPECT_EQ(cl.nGetJourDansAnnee(), c.nJourAnnee) << sTexte(cl);
        EXPECT_EQ(cl.nVersJourJulien(), c.nJulien) << sTexte(cl);
    }
    // The days the reform skipped count as 15 October.
    EXPECT_EQ(clDate(1582, 10, 10).nVersJourJulien(), 2299161);
    // The refusal is -1 for the week day, where 0 already means Sunday, and 0 for the day of the
    // year, which counts from 1.
    EXPECT_EQ(clDate(2024, 13, 1).nGetJourDeLaSemaine(), -1);
    EXPECT_EQ(clDate(2024, 13, 1).nGetJourDansAnnee(), 0);
}

// An independent ISO week computation for Gregorian dates: ordinal day and Sakamoto's week day.
void IsoReference(int y, int m, int d, int& nAnnee, int& nSemaine, int& nJour) {
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, which puts the leap day at the end of the
    // counted year.
    const int ya = m < 3 ? y - 1 : y;
    const int nDimanche0 = (ya + ya / 4 - ya / 100 + ya / 400 + t[m - 1] + d) % 7;
    nJour = nDimanche0 == 0 ? 7 : nDimanche0;
    auto bBis = [](int a) { return a % 4 == 0 && (a % 100 != 0 || a % 400 == 0); };
    auto p = [](int a) { return (a + a / 4 - a / 100 + a / 400) % 7; };
    // The week day of 31 December of year a, 0 being Sunday. A year has 53 weeks when it ends on a
    // Thursday or when the year before ended on a Wednesday: p(2020) is 4, so 2020 has 53.
    auto nSemaines = [&](int a) { return (p(a) == 4 || p(a - 1) == 3) ? 53 : 52; };
    static const int tabAvant[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int nOrdinal = tabAvant[m - 1] + d + (m > 2 && bBis(y) ? 1 : 0);
    nAnnee = y;
    // The week that holds this week's Thursday. For 1 January 2021, a Friday, (1 - 5 + 10) / 7 is
    // 0, so the day belongs to the last week of 2020. For 31 December 2024, (366 - 2 + 10) / 7 is
    // 53, past the 52 weeks of 2024, so it is week 1 of 2025.
    nSemaine = (nOrdinal - nJour + 10) / 7;
    if (nSemaine < 1) {
        nAnnee = y - 1;
        nSemaine = nSemaines(y - 1);
    } else if (nSemaine > nSemaines(y)) {
        nAnnee = y + 1;
        nSemaine = 1;
    }
}

TEST(CDateTimeBase, IsoWeeksAgreeWithAnIndependentComputation) {
    int y = 0, w = 0, d = 0;
    clDate(2021, 1, 1).VersISO8601YWD(y, w, d);
    EXPECT_EQ(y * 1000 + w * 10 + d, 2020535);  // a Friday in week 53 of 2020
    clDate(2024, 12, 31).VersISO8601YWD(y, w, d);
    EXPECT_EQ(y * 1000 + w * 10 + d, 2025012);  // a Tuesday in week 1 of 2025
    clDate(2023, 2, 30).VersISO8601YWD(y, w, d);
    // A date that does not exist gives zeros, replacing the results of the call before.
    EXPECT_EQ(y + w + d, 0);

    // The walk covers about 250 years, from 2 December 1899 into 2149. It stays after the reform,
    // as the reference knows the Gregorian rule alone.
    CDateTimeBase cl = clDate(1899, 12, 1);
    int nEcarts = 0;
    for (int i = 0; i < 365 * 250; ++i) {
        ASSERT_TRUE(cl.bDecaleJour(1));
        int ry = 0, rw = 0, rd = 0;
        IsoReference(cl.m_wAnnee, cl.m_byMois, cl.m_byJour, ry, rw, rd);
        cl.VersISO8601YWD(y, w, d);
        if ((y != ry || w != rw || d != rd) && ++nEcarts < 10)
            ADD_FAILURE() << sTexte(cl) << ": " << y << "-W" << w << "-" << d << " expected " << ry << "-W"
                          << rw << "-" << rd;
    }
    EXPECT_EQ(nEcarts, 0);
}

// --- Changing parts -------------------------------------------------------------------------------

TEST(CDateTimeBase, ChangingOnePartKeepsTheOthersAndBringsTheDayDown) {
    CDateTimeBase cl = clDate(2024, 1, 31, 10, 20, 30, 400);
    EXPECT_TRUE(cl.bModifieMois(2));
    EXPECT_EQ(sTexte(cl), "20240229102030400");
    EXPECT_TRUE(cl.bModifieAnnee(2023));
    EXPECT_EQ(sTexte(cl), "20230228102030400");
    // Day 31 is accepted in February and brought down to 28. A day no month has, such as 40 below,
    // is refused.
    EXPECT_TRUE(cl.bModifieJour(31));
    EXPECT_EQ(sTexte(cl), "20230228102030400");
    EXPECT_TRUE(cl.bModifieHeure(23));
    EXPECT_TRUE(cl.bModifieMinute(0));
    EXPECT_TRUE(cl.bModifieSeconde(59));
    EXPECT_TRUE(cl.bModifieMilli(7));
    EXPECT_EQ(sTexte(cl), "20230228230059007");

    // Out of range: the time parts are refused; a month or a day is stored and refused.
    EXPECT_FALSE(cl.bModifieHeure(24));
    EXPECT_FALSE(cl.bModifieMinute(60));
    EXPECT_FALSE(cl.bModifieSeconde(-1));
    EXPECT_FALSE(cl.bModifieMilli(1000));
    EXPECT_EQ(sTexte(cl), "20230228230059007");
    EXPECT_FALSE(cl.bModifieMois(13));
    EXPECT_EQ(cl.m_byMois, 13);
    EXPECT_FALSE(cl.bModifieJour(40));
    EXPECT_EQ(cl.m_byJour, 40);
    // A year past 9999 is never stored.
    EXPECT_FALSE(cl.bModifieAnnee(10000));
    EXPECT_FALSE(cl.bModifieAnnee(-1));
    EXPECT_EQ(cl.m_wAnnee, 2023);

    int d = 31, m = 1, y = 2024;
    // The static forms work on three separate integers and, unlike the members, leave them all
    // untouched when they refuse, as the date read back after the three refusals shows.
    EXPECT_TRUE(CDateTimeBase::__bModifieMois(&d, &m, &y, 4));
    EXPECT_EQ(d * 10 + m, 304);
    EXPECT_FALSE(CDateTimeBase::__bModifieMois(&d, &m, &y, 0));
    EXPECT_FALSE(CDateTimeBase::__bModifieJour(&d, &m, &y, 32));
    EXPECT_FALSE(CDateTimeBase::__bModifieAnnee(&d, &m, &y, 0));
    EXPECT_EQ(d * 1000000 + m * 10000 + y, 30042024);
    EXPECT_TRUE(CDateTimeBase::__bModifieJour(&d, &m, &y, 31));
    EXPECT_EQ(d, 30);
    d = 29;
    m = 2;
    EXPECT_TRUE(CDateTimeBase::__bModifieAnnee(&d, &m, &y, 2025));
    EXPECT_EQ(d, 28);
}

TEST(CDateTimeBase, InitialisationFromSystemRecords) {
    // Starts from a full value because parts that are refused keep what was there: the expected
    // 11:05:33.009 mixes the old hour and second with the new minute and milliseconds.
    CDateTimeBase cl = clDate(2000, 1, 1, 11, 22, 33, 444);
    SYSTEMTIME st{};
    st.wYear = 2024;
    st.wMonth = 2;
    st.wDay = 30;   // stored, then brought down to the month's end
    st.wHour = 25;  // out of range: the hour of the previous value stays
    st.wMinute = 5;
    st.wSecond = 60;
    st.wMilliseconds = 9;
    cl.InitDate(&st);
    EXPECT_EQ(sTexte(cl), "20240229110533009");

    // A year the value cannot hold leaves the date empty, not wrong.
    st.wYear = 10000;
    st.wDay = 1;
    st.wSecond = 1;
    cl.InitDate(&st);
    // Emptiness depends on the date alone. The time parts are still taken over, and the hour
    // remains 11 because the record still holds 25.
    EXPECT_TRUE(cl.bEstVide());
    EXPECT_EQ(sTexte(cl), "00000000110501009");

    const CDiskFile::_stXFILETIME stFichier = {2023, 12, 24, 18, 30, 15, 250};
    cl.InitDateFromXFileTime(stFichier);
    EXPECT_EQ(sTexte(cl), "20231224183015250");

    SYSTEMTIME stRelu{};
    // A marker that shows the conversion leaves the week day of the record alone. A caller who
    // needs it must work it out.
    stRelu.wDayOfWeek = 77;
    EXPECT_EQ(cl.nVersSysteme(&stRelu), DATETIME_OK);
    EXPECT_EQ(stRelu.wYear * 10000 + stRelu.wMonth * 100 + stRelu.wDay, 20231224);
    EXPECT_EQ(stRelu.wHour * 10000 + stRelu.wMinute * 100 + stRelu.wSecond, 183015);
    EXPECT_EQ(stRelu.wMilliseconds, 250);
    EXPECT_EQ(stRelu.wDayOfWeek, 77);

    cl.InitDate();
    EXPECT_TRUE(cl.bEstVide());
    EXPECT_EQ(cl.m_dwMilli, 0u);

    cl.InitDateCouranteSansHeures();
    EXPECT_EQ(cl.m_dwMilli, 0u);
    EXPECT_EQ(cl.nVersEntier(nullptr), DATETIME_OK);
    // Reads the real clock, so nothing more exact than a lower bound can be expected.
    EXPECT_GE(cl.m_wAnnee, 2024);
}

TEST(CDateTimeBase, TimeTsBeyond2038AndBefore1970) {
    struct Case {
        int64_t nTime;
        const char* pszTexte;
    } tabCases[] = {
        {0, "19700101000000000"},
        {-1, "19691231235959000"},
        {4102444800, "21000101000000000"},
        {253402300799, "99991231235959000"},
        {-62135596800, "00010101000000000"},  // 1 January 1 in the proleptic Gregorian count ...
    };
    for (const Case& c : tabCases) {
        CDateTimeBase cl{};
        EXPECT_TRUE(cl.InitDateFromTime_t(c.nTime)) << c.nTime;
        // The text in this row is not compared. The branch also skips the way back to
        // milliseconds, which the other rows check.
        if (c.nTime == -62135596800) {
            // ... which the Julian calendar of those years names 3 January 1.
            EXPECT_EQ(sTexte(cl), "00010103000000000");
            continue;
        }
        EXPECT_EQ(sTexte(cl), c.pszTexte) << c.nTime;
        EXPECT_EQ(cl.VersMsDepuis1Janvier1970(), c.nTime * 1000);
    }
    CDateTimeBase cl{};
    EXPECT_FALSE(cl.InitDateFromTime_t(253402300800));  // 1 January 10000
    EXPECT_TRUE(cl.bEstVide());
    // The extremes must be refused, not wrapped round into a date that looks valid.
    EXPECT_FALSE(cl.InitDateFromTime_t(INT64_MAX));
    EXPECT_FALSE(cl.InitDateFromTime_t(INT64_MIN));
}

// --- Calendar arithmetic --------------------------------------------------------------------------

TEST(CDateTimeBase, ShiftsAcrossMonthsYearsAndTheEnds) {
    struct Case {
        CDateTimeBase cl;
        char cOperation;  // J days, M months, A years, m milliseconds
        // 64 bits wide for the milliseconds. Days, months and years are cast to int below, so
        // their rows must stay within its range.
        int64_t n;
        const char* pszAttendu;  // null: refused and unchanged
    } tabCases[] = {
        {clDate(2023, 1, 31), 'M', 1, "20230228000000000"},
        {clDate(2024, 3, 15), 'M', -13, "20230215000000000"},
        {clDate(2024, 3, 31), 'M', -1, "20240229000000000"},
        {clDate(2024, 12, 15), 'M', 1, "20250115000000000"},
        {clDate(2024, 1, 15), 'M', -1, "20231215000000000"},
        {clDate(2024, 1, 15), 'M', 24, "20260115000000000"},
        {clDate(9999, 12, 1), 'M', 1, nullptr},
        {clDate(1, 1, 1), 'M', -1, nullptr},
        {clDate(2024, 13, 1), 'M', 1, nullptr},
        {clDate(2024, 2, 29), 'A', 1, "20250228000000000"},
        {clDate(2024, 2, 29), 'A', 4, "20280229000000000"},
        {clDate(9999, 1, 1), 'A', 1, nullptr},
        {clDate(1, 1, 1), 'A', -1, nullptr},
        {clDate(2024, 2, 28), 'J', 1, "20240229000000000"},
        {clDate(2024, 12, 31), 'J', 1, "20250101000000000"},
        {clDate(1582, 10, 4), 'J', 1, "15821015000000000"},
        {clDate(9999, 12, 30), 'J', 1, "99991231000000000"},
        {clDate(9999, 12, 31), 'J', 1, nullptr},
        {clDate(9999, 12, 31), 'J', 2, nullptr},
        {clDate(1, 1, 1), 'J', -1, nullptr},
        {clDate(2023, 2, 29), 'J', 1, nullptr},
        {clDate(2024, 1, 1), 'J', 2147483647, nullptr},
        {clDate(2024, 3, 1), 'm', -1, "20240229235959999"},
        {clDate(2024, 3, 1, 12), 'm', 3600000, "20240301130000000"},
        {clDate(2024, 3, 1, 12), 'm', 2 * 86400000LL + 1, "20240303120000001"},
        {clDate(2024, 3, 1, 12), 'm', -36 * 3600000LL, "20240229000000000"},
        {clDate(9999, 12, 31, 23, 59, 59, 999), 'm', 1, nullptr},
        {clDate(2024, 3, 1), 'm', INT64_MAX, nullptr},
        {clDate(2024, 3, 1), 'm', INT64_MIN, nullptr},
    };
    for (const Case& c : tabCases) {
        CDateTimeBase cl = c.cl;
        bool b = false;
        switch (c.cOperation) {
            case 'J':
                b = cl.bDecaleJour(static_cast<int>(c.n));
                break;
            case 'M':
                b = cl.bDecaleMois(static_cast<int>(c.n));
                break;
            case 'A':
                b = cl.bDecaleAnnee(static_cast<int>(c.n));
                break;
            default:
                b = cl.bDecaleMilli(c.n);
                break;
        }
        const std::string sCas = sTexte(c.cl) + " " + c.cOperation + std::to_string(c.n);
        EXPECT_EQ(b, c.pszAttendu != nullptr) << sCas;
        // A refused shift must leave the value as it was, so the expected text is then that of the
        // starting date. Accepted month and year shifts bring the day down: 31 March less one
        // month is 29 February 2024.
        EXPECT_EQ(sTexte(cl), c.pszAttendu ? c.pszAttendu : sTexte(c.cl)) << sCas;
    }
    // The empty value stays empty.
    CDateTimeBase clVide{};
    // For the empty value a shift succeeds and does nothing, whereas a date that does not exist is
    // refused.
    EXPECT_TRUE(clVide.bDecaleJour(10));
    EXPECT_TRUE(clVide.bEstVide());
}

// --- Comparisons and differences ------------------------------------------------------------------

TEST(CDateTimeBase, ComparisonsAndDifferences) {
    const CDateTimeBase a = clDate(2024, 2, 1), b = clDate(2024, 1, 31, 23, 59, 59, 999),
                        c = clDate(2024, 2, 1, 0, 0, 0, 1), e = clDate(2023, 12, 31, 23);
    EXPECT_EQ(CDateTimeBase::nCompare(&a, &b), 1);
    EXPECT_EQ(CDateTimeBase::nCompare(&b, &a), -1);
    EXPECT_EQ(CDateTimeBase::nCompare(&a, &c), -1);
    EXPECT_EQ(CDateTimeBase::nCompare(&a, &a), 0);
    EXPECT_EQ(CDateTimeBase::s_nCompareDateSeule(&a, &c), 0);
    EXPECT_EQ(CDateTimeBase::s_nCompareDateSeule(&e, &b), -1);

    int n = 0;
    EXPECT_TRUE(CDateTimeBase::bCalculeDiffJour(&a, &e, &n));
    // One day to reach 1 January and 31 more to reach 1 February. The 23 hours of the earlier date
    // play no part.
    EXPECT_EQ(n, 32);
    const CDateTimeBase clInvalide = clDate(2023, 2, 29);
    EXPECT_FALSE(CDateTimeBase::bCalculeDiffJour(&a, &clInvalide, &n));

    CDureeBase clDuree{};
    EXPECT_EQ(CDateTimeBase::nCalculeDuree(&a, &b, &clDuree), DATETIME_OK);
    // The first date minus the second, in milliseconds, so the sign is negative when the first is
    // the earlier one.
    EXPECT_EQ(clDuree.m_llDuree, 1);
    EXPECT_EQ(CDateTimeBase::nCalculeDuree(&b, &c, &clDuree), DATETIME_OK);
    EXPECT_EQ(clDuree.m_llDuree, -2);
    const CDateTimeBase clDebut = clDate(1, 1, 1), clFin = clDate(9999, 12, 31, 23, 59, 59, 999);
    EXPECT_EQ(CDateTimeBase::nCalculeDuree(&clFin, &clDebut, &clDuree), DATETIME_OK);
    // The day number of the last date less that of the first, -657072, plus the last day's
    // milliseconds. The LL suffix keeps the product in 64 bits.
    EXPECT_EQ(clDuree.m_llDuree, (2994988LL + 657072) * 86400000 + 86399999);
    // Any value the failing call would not produce will do. It must still be there afterwards.
    clDuree.m_llDuree = 42;
    EXPECT_EQ(CDateTimeBase::nCalculeDuree(&a, &clInvalide, &clDuree), DATETIME_ERR_DATE_INVALIDE);
    EXPECT_EQ(clDuree.m_llDuree, 42);
    // Without validation a date that has no day number counts as day 0.
    const CDateTimeBase clMois13 = clDate(2024, 13, 1, 0, 0, 1);
    EXPECT_EQ(CDateTimeBase::nCalculeDureeEx(&clMois13, &clMois13, 0, &clDuree), DATETIME_OK);
    EXPECT_EQ(clDuree.m_llDuree, 0);

    EXPECT_EQ(clDate(1970, 1, 1).VersMsDepuis1Janvier1970(), 0);
    EXPECT_EQ(clDate(1970, 1, 2, 0, 0, 0, 1).VersMsDepuis1Janvier1970(), 86400001);
    EXPECT_EQ(clDate(1969, 12, 31).VersMsDepuis1Janvier1970(), -86400000);
    EXPECT_EQ(clInvalide.nVersEntier(&n), DATETIME_ERR_DATE_INVALIDE);
}

// --- Time zones -----------------------------------------------------------------------------------

class CDateTimeBaseZone : public pgntest::CZoneTest {};

TEST_F(CDateTimeBaseZone, LocalAndUniversalTimeFollowDaylightSaving) {
    SetZone(pgntest::kZoneParis);
    struct Case {
        CDateTimeBase clUTC;
        const char* pszLocal;
        // Marks the rows on the day summer time starts. They are skipped where kZoneRulesFollowed
        // is false, as the expected switch cannot be relied on there.
        bool bJourDuChangement = false;
    } tabCases[] = {
        {clDate(2024, 1, 15, 12, 0, 0, 250), "20240115130000250"},
        {clDate(2024, 7, 15, 12, 0, 0, 250), "20240715140000250"},
        {clDate(2024, 3, 31, 0, 59, 59, 0), "20240331015959000", true},
        {clDate(2024, 3, 31, 1, 0, 0, 0), "20240331030000000", true},
        {clDate(2024, 12, 31, 23, 30), "20250101003000000"},
        {clDate(2050, 7, 1, 12), "20500701140000000"},   // beyond a 32-bit time_t
        {clDate(1900, 1, 15, 12), "19000115130000000"},  // before a 32-bit time_t
    };
    for (const Case& c : tabCases) {
        if (c.bJourDuChangement && !pgntest::kZoneRulesFollowed) continue;
        CDateTimeBase cl = c.clUTC;
        // At 00:59:59 the zone is one hour ahead and a second later it is two, so local time goes
        // from 01:59:59 to 03:00:00. The rows avoid local times that occur twice, which keeps the
        // way back below unambiguous.
        ASSERT_TRUE(cl.bUTC2Local()) << sTexte(c.clUTC);
        EXPECT_EQ(sTexte(cl), c.pszLocal);
        ASSERT_TRUE(cl.bLocal2UTC()) << c.pszLocal;
        EXPECT_TRUE(bMemeValeur(cl, c.clUTC)) << sTexte(cl) << " " << sTexte(c.clUTC);
    }
    // The last half hour of 9999 has no local date.
    CDateTimeBase cl = clDate(9999, 12, 31, 23, 30);
    EXPECT_FALSE(cl.bUTC2Local());
    // An hour more would fall in the year 10000, so the conversion is refused and the value stays
    // in universal time.
    EXPECT_EQ(sTexte(cl), "99991231233000000");
    CDateTimeBase clVide{};
    EXPECT_FALSE(clVide.bLocal2UTC());
}

}  // namespace
