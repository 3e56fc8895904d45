// Instants and broken-down times on every build: years before 1970 and after 3000 convert like
// the others, in UTC and in a local zone.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/time_zone.h"
#include "toolkit/time64.h"

namespace {

// Year and month are as written by people (full year, January = 1), while the week day (Sunday =
// 0) and the day of the year (from 0) follow struct tm.
struct Instant {
    int64_t nTime;
    int nYear, nMonth, nDay, nHour, nMinute, nSecond, nWeekDay, nYearDay;
};

// The carry-over test reads row 1 by its index, so that row must stay the instant -1. 29 February
// 1600 is day 59, after 31 days of January and 28 of February.
const Instant tabInstants[] = {
    {0, 1970, 1, 1, 0, 0, 0, 4, 0},
    {-1, 1969, 12, 31, 23, 59, 59, 3, 364},
    {-2208988800, 1900, 1, 1, 0, 0, 0, 1, 0},
    {-11670955200, 1600, 2, 29, 12, 0, 0, 2, 59},
    {-62135596800, 1, 1, 1, 0, 0, 0, 1, 0},
    {2147483648, 2038, 1, 19, 3, 14, 8, 2, 18},
    {13601087999, 2400, 12, 31, 23, 59, 59, 0, 365},
    {253402300799, 9999, 12, 31, 23, 59, 59, 5, 364},
};

void ExpectFields(const struct tm& stTm, const Instant& c) {
    EXPECT_EQ(stTm.tm_year + 1900, c.nYear);
    EXPECT_EQ(stTm.tm_mon + 1, c.nMonth);
    EXPECT_EQ(stTm.tm_mday, c.nDay);
    EXPECT_EQ(stTm.tm_hour, c.nHour);
    EXPECT_EQ(stTm.tm_min, c.nMinute);
    EXPECT_EQ(stTm.tm_sec, c.nSecond);
    EXPECT_EQ(stTm.tm_wday, c.nWeekDay);
    EXPECT_EQ(stTm.tm_yday, c.nYearDay);
}

TEST(Time64, UniversalTimeOfEveryYear) {
    for (const Instant& c : tabInstants) {
        SCOPED_TRACE(c.nTime);
        struct tm stTm {};
        ASSERT_TRUE(toolkit::bGmTime64(c.nTime, &stTm));
        ExpectFields(stTm, c);
        int64_t nTime = 0;
        ASSERT_TRUE(toolkit::bTimeGm64(&stTm, &nTime));
        EXPECT_EQ(nTime, c.nTime);
    }
    // Fields out of their range are carried over, as timegm does.
    struct tm stTm {};
    // December 1969 plus one month is January 1970, day 0 is 31 December, hour 24 returns to
    // midnight of 1 January, and second -1 gives 23:59:59 the day before, which is -1.
    stTm.tm_year = 69;
    stTm.tm_mon = 12;  // January 1970
    stTm.tm_mday = 0;  // the day before its first
    stTm.tm_hour = 24;
    stTm.tm_sec = -1;
    int64_t nTime = 0;
    ASSERT_TRUE(toolkit::bTimeGm64(&stTm, &nTime));
    EXPECT_EQ(nTime, -1);
    // The conversion also normalises the caller's struct, week day and day of the year included.
    ExpectFields(stTm, tabInstants[1]);
}

class Time64Zone : public pgntest::CZoneTest {};

TEST_F(Time64Zone, LocalTimeOfEveryYear) {
    // POSIX zone texts count hours west of Greenwich, so this zone is five hours ahead of UTC.
    SetZone("XYZ-5");
    for (const Instant& c : tabInstants) {
        SCOPED_TRACE(c.nTime);
        struct tm stLocal {};
        ASSERT_TRUE(toolkit::bLocalTime64(c.nTime - 5 * 3600, &stLocal));
        ExpectFields(stLocal, c);
        EXPECT_EQ(toolkit::nLocalOffset64(c.nTime), 5 * 3600);
        // A negative value leaves it to the conversion to find out whether summer time applies.
        stLocal.tm_isdst = -1;
        int64_t nTime = 0;
        ASSERT_TRUE(toolkit::bMkTime64(&stLocal, &nTime));
        EXPECT_EQ(nTime, c.nTime - 5 * 3600);
        ExpectFields(stLocal, c);
    }
}

}  // namespace
