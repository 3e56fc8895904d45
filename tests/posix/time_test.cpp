/*
 * Checks the Windows time functions on top of the POSIX clock, zone and file calls. FILETIME
 * values are compared as 64-bit counts of 100 ns units since 1601, with FILETIME_UNIX_EPOCH
 * marking 1970 on that scale. The tests go from pure conversions to local time under chosen zones,
 * then to the live clocks, and end with the times of a real file. Tests that depend on a zone set
 * it through the fixture.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "common/time_zone.h"
#include "platform/win32_time.h"
#include "toolkit/time64.h"
#include "toolkit/unicode.h"

namespace {

// Runs the test body under a given TZ and puts UTC back afterwards.
class Win32Time : public pgntest::CZoneTest {};

using pgntest::kZoneParis;
using pgntest::stSystemTime;

// Gives the 64-bit value so that times can be compared and subtracted as numbers. A refused
// conversion is recorded as a failure but does not stop the calling test.
uint64_t nFromSystem(const SYSTEMTIME& st) {
    FILETIME ft{};
    EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
    return nFileTimeValue(ft);
}

TEST_F(Win32Time, FileTimeAndSystemTimeConvertBothWays) {
    FILETIME ft{};
    SetFileTimeValue(ft, FILETIME_UNIX_EPOCH);
    SYSTEMTIME st{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wYear, 1970);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wDayOfWeek, 4);  // a Thursday
    // The fields are unsigned, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(st.wHour + st.wMinute + st.wSecond + st.wMilliseconds, 0);

    const SYSTEMTIME stLeap = stSystemTime(2024, 2, 29, 12, 34, 56, 789);
    const uint64_t n = nFromSystem(stLeap);
    // 1709210096 is 2024-02-29 12:34:56 UTC in Unix seconds, and 789 ms are 7890000 units of 100
    // ns.
    EXPECT_EQ(n, (1709210096ull) * FILETIME_UNITS_PER_SECOND + 7890000 + FILETIME_UNIX_EPOCH);
    SetFileTimeValue(ft, n + 1234);  // below a millisecond: dropped
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wDay, 29);
    EXPECT_EQ(st.wDayOfWeek, 4);
    EXPECT_EQ(st.wSecond, 56);
    EXPECT_EQ(st.wMilliseconds, 789);

    // Before 1970: the second and the milliseconds still agree.
    SetFileTimeValue(ft, FILETIME_UNIX_EPOCH - 5000);  // 0.5 ms before 1970
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wYear, 1969);
    // Rounding goes down, not towards zero: half a millisecond before 1970 belongs to millisecond
    // 999 of second 59, where truncation towards zero would have given 1970.
    EXPECT_EQ(st.wSecond, 59);
    EXPECT_EQ(st.wMilliseconds, 999);
}

TEST_F(Win32Time, InstantsOutsideTheRangesFail) {
    FILETIME ft{};
    SYSTEMTIME st{};
    const SYSTEMTIME st1601 = stSystemTime(1601, 1, 1, 0, 0, 0, 0);
    // Every build converts the whole FILETIME range, a 32-bit one included.
    ASSERT_TRUE(SystemTimeToFileTime(&st1601, &ft));
    // 1601 is the origin of the scale, so its first instant is 0. The last second of 1600, tried
    // below, would be negative and is refused, as is a value with the top bit set.
    EXPECT_EQ(nFileTimeValue(ft), 0u);
    const SYSTEMTIME st2100 = stSystemTime(2100, 3, 1, 12, 0, 0, 5);
    ASSERT_TRUE(SystemTimeToFileTime(&st2100, &ft));
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wYear, 2100);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wHour, 12);
    EXPECT_EQ(st.wMilliseconds, 5);
    FILETIME ftLocal{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &ftLocal));
    FILETIME ftBack{};
    ASSERT_TRUE(LocalFileTimeToFileTime(&ftLocal, &ftBack));
    EXPECT_EQ(nFileTimeValue(ftBack), nFileTimeValue(ft));
    const SYSTEMTIME st1600 = stSystemTime(1600, 12, 31, 23, 59, 59, 0);
    EXPECT_FALSE(SystemTimeToFileTime(&st1600, &ft));
    SetFileTimeValue(ft, 0x8000000000000000ull);
    EXPECT_FALSE(FileTimeToSystemTime(&ft, &st));
    // The second before 1970 is a real instant, not timegm's failure.
    const SYSTEMTIME stBefore = stSystemTime(1969, 12, 31, 23, 59, 59, 0);
    ASSERT_TRUE(SystemTimeToFileTime(&stBefore, &ft));
    EXPECT_EQ(nFileTimeValue(ft), FILETIME_UNIX_EPOCH - FILETIME_UNITS_PER_SECOND);
}

TEST_F(Win32Time, LocalFileTimesFollowTheOffsetOfTheirInstant) {
    // The last two cases are one second apart across the change to summer time in Paris, at 01:00
    // UTC. The offset must therefore come from the instant being converted, not from the current
    // date or the standard offset.
    struct Case {
        const char* pszZone;
        SYSTEMTIME stUTC;
        int nOffsetHours;
    } tabCases[] = {
        {"UTC", stSystemTime(2024, 1, 15, 12, 0, 0, 250), 0},
        {kZoneParis, stSystemTime(2024, 1, 15, 12, 0, 0, 250), 1},
        {kZoneParis, stSystemTime(2024, 7, 15, 12, 0, 0, 250), 2},
        {kZoneParis, stSystemTime(2024, 3, 31, 0, 59, 59, 0), 1},  // the second before summer time
        {kZoneParis, stSystemTime(2024, 3, 31, 1, 0, 0, 0), 2},
    };
    for (const Case& c : tabCases) {
        SetZone(c.pszZone);
        FILETIME ftUTC{}, ftLocal{}, ftBack{};
        // The extra 4321 units are less than a millisecond. They must survive both conversions, so
        // a route through SYSTEMTIME, which drops them, would fail here.
        SetFileTimeValue(ftUTC, nFromSystem(c.stUTC) + 4321);
        ASSERT_TRUE(FileTimeToLocalFileTime(&ftUTC, &ftLocal));
        EXPECT_EQ(nFileTimeValue(ftLocal) - nFileTimeValue(ftUTC),
                  static_cast<uint64_t>(c.nOffsetHours) * 3600 * FILETIME_UNITS_PER_SECOND)
            << c.pszZone << " " << c.stUTC.wMonth;
        ASSERT_TRUE(LocalFileTimeToFileTime(&ftLocal, &ftBack));
        EXPECT_EQ(nFileTimeValue(ftBack), nFileTimeValue(ftUTC)) << c.pszZone << " " << c.stUTC.wMonth;
    }
}

TEST_F(Win32Time, TheClockReadsTheCurrentTime) {
    SetZone(kZoneParis);
    const time_t nBefore = time(nullptr);
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    SYSTEMTIME stUTC{}, stLocal{};
    GetSystemTime(&stUTC);
    GetLocalTime(&stLocal);
    const uint64_t nTicks = GetTickCount64();
    // time() reads the kernel's coarse clock, which can lag the precise one by a tick: allow a second.
    const time_t nAfter = time(nullptr) + 1;

    // Both terms are reduced to whole seconds and made signed before the subtraction, which gives
    // Unix seconds comparable with time().
    const int64_t nSeconds = static_cast<int64_t>(nFileTimeValue(ft) / FILETIME_UNITS_PER_SECOND) -
                             static_cast<int64_t>(FILETIME_UNIX_EPOCH / FILETIME_UNITS_PER_SECOND);
    EXPECT_GE(nSeconds, nBefore);
    EXPECT_LE(nSeconds, nAfter);
    // GetTickCount64 is held between the same two bounds, so it counts milliseconds since 1970
    // here and not since the system started.
    EXPECT_GE(static_cast<int64_t>(nTicks / 1000), nBefore);
    EXPECT_LE(static_cast<int64_t>(nTicks / 1000), nAfter);
    const DWORD nTicks32 = GetTickCount();
    const uint64_t nTicks64 = GetTickCount64();
    // Unsigned subtraction stays right when the 32-bit counter wraps between the two readings: 5 -
    // 0xFFFFFFFE gives 7.
    EXPECT_LT(static_cast<DWORD>(nTicks64) - nTicks32, 1000u);  // the low 32 bits, wrapping

    // The local reading is the UTC reading shifted by one or two hours.
    const int64_t nShift = static_cast<int64_t>(nFromSystem(stLocal) - nFromSystem(stUTC)) /
                           static_cast<int64_t>(FILETIME_UNITS_PER_SECOND);
    // Paris is 3600 or 7200 seconds ahead depending on the season. The 10 seconds either way allow
    // for the two clocks being read one after the other.
    EXPECT_TRUE((nShift >= 3590 && nShift <= 3610) || (nShift >= 7190 && nShift <= 7210)) << nShift;
    EXPECT_LT(stUTC.wMilliseconds, 1000);
}

TEST_F(Win32Time, ReadingsInSecondsNeverPrecedeTheReadingWithMilliseconds) {
    // Watch the clock across a change of second: that is when a coarser clock would still name
    // the second before.
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    const uint64_t nStart = nFileTimeValue(ft) / FILETIME_UNITS_PER_SECOND;
    int nBehind = 0, nBehind32 = 0;
    for (;;) {
        // The precise reading has to come first: the two readings in seconds are taken later, so a
        // smaller value can only mean a clock that lags. Lags are counted and checked after the
        // loop, which avoids one failure message per turn.
        GetSystemTimeAsFileTime(&ft);
        const int64_t nSeconds = toolkit::nTime64();
        const int32_t nSeconds32 = _time32(nullptr);
        const int64_t nRead = static_cast<int64_t>(nFileTimeValue(ft) / FILETIME_UNITS_PER_SECOND) -
                              static_cast<int64_t>(FILETIME_UNIX_EPOCH / FILETIME_UNITS_PER_SECOND);
        if (nSeconds < nRead) ++nBehind;
        if (nSeconds32 < nRead) ++nBehind32;
        const uint64_t nNow = nFileTimeValue(ft);
        // Stops 1/20 of a second (50 ms) into the next second, once the change has been watched
        // from both sides. The first condition ends the loop if the thread was held up past that
        // whole second.
        if (nNow / FILETIME_UNITS_PER_SECOND > nStart + 1 ||
            (nNow / FILETIME_UNITS_PER_SECOND == nStart + 1 &&
             nNow % FILETIME_UNITS_PER_SECOND >= FILETIME_UNITS_PER_SECOND / 20))
            break;
    }
    EXPECT_EQ(nBehind, 0);
    EXPECT_EQ(nBehind32, 0);
}

TEST_F(Win32Time, TimesOfFiles) {
    char szPath[] = "/tmp/pgn_filetime_XXXXXX";
    const int nFile = mkstemp(szPath);
    ASSERT_GE(nFile, 0);
    // Widening character by character is enough because the path is ASCII; the - 1 leaves out the
    // terminator. The wide path serves SetFileTime, while GetFileTime reads through the open
    // descriptor.
    const std::wstring sPath(szPath, szPath + sizeof szPath - 1);

    FILETIME ftAccess{}, ftWrite{};
    TimeToFileTime(1000000000, &ftAccess);
    TimeToFileTime(1100000000, &ftWrite);
    EXPECT_TRUE(SetFileTime(sPath.c_str(), nullptr, &ftAccess, &ftWrite));
    FILETIME ftCreation{}, ftA{}, ftW{};
    ASSERT_TRUE(GetFileTime(nFile, &ftCreation, &ftA, &ftW));
    EXPECT_EQ(nFileTimeValue(ftA), nFileTimeValue(ftAccess));
    EXPECT_EQ(nFileTimeValue(ftW), nFileTimeValue(ftWrite));
    // The creation time reported is the status change time, which the system sets itself when
    // SetFileTime alters the file. It is thus close to now, far later than the write time of 2004.
    EXPECT_GT(nFileTimeValue(ftCreation), nFileTimeValue(ftWrite));  // the status change is recent

    // One time given: the other keeps its value.
    FILETIME ftNewWrite{};
    TimeToFileTime(1200000000, &ftNewWrite);
    EXPECT_TRUE(SetFileTime(sPath.c_str(), nullptr, nullptr, &ftNewWrite));
    ASSERT_TRUE(GetFileTime(nFile, nullptr, &ftA, &ftW));
    EXPECT_EQ(nFileTimeValue(ftA), nFileTimeValue(ftAccess));
    EXPECT_EQ(nFileTimeValue(ftW), nFileTimeValue(ftNewWrite));

    // With three null times the call succeeds without needing the file, so even a missing path
    // gives true. One time to set is enough to make the same path fail.
    EXPECT_TRUE(SetFileTime(L"/nonexistent/file", nullptr, nullptr, nullptr));  // nothing asked
    EXPECT_FALSE(SetFileTime(L"/nonexistent/file", nullptr, &ftAccess, nullptr));
    close(nFile);
    unlink(szPath);
    // The descriptor is closed by now, so reading its times must fail.
    EXPECT_FALSE(GetFileTime(nFile, &ftA, nullptr, nullptr));
}

}  // namespace
