// The C library's conversions between instants and broken-down times with a 64-bit count of
// seconds on every build. A 32-bit build's own time_t ends in January 2038; these go through the
// library's 64-bit entry points there, so dates up to the year 9999 and before 1901 convert alike
// on every build. Local time is the process's zone (TZ), daylight saving included.
#pragma once

#include <cstdint>
#include <ctime>

namespace toolkit {

// Seconds since 1970-01-01 00:00:00 UTC, now.
int64_t nTime64();
// The instant broken down in UTC / in local time (tm_wday, tm_yday, tm_isdst and the offset
// filled). false when the instant lies beyond what a broken-down year can hold.
bool bGmTime64(int64_t nTime, struct tm* pstTm);
bool bLocalTime64(int64_t nTime, struct tm* pstTm);
// The fields read as local time (tm_isdst -1: the library decides whether daylight saving
// applies) or as UTC; the fields are normalised in place, as mktime and timegm do. false when
// they name no instant the library can represent (a count of -1 is a real instant, not a failure).
bool bMkTime64(struct tm* pstTm, int64_t* pnTime);
bool bTimeGm64(struct tm* pstTm, int64_t* pnTime);
// The offset of local time from UTC in seconds at that instant (east positive, daylight saving
// included); 0 when the instant cannot be broken down.
int64_t nLocalOffset64(int64_t nTime);

}  // namespace toolkit
