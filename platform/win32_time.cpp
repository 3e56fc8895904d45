// The conversions between broken-down times, SYSTEMTIME and FILETIME that every system's build uses.
#include "platform/win32_time.h"

#include <ctime>

// struct tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes 2024,
// month 1.
void TmToSystemTime(const struct tm& stTm, WORD wMilliseconds, SYSTEMTIME* pstTime) {
    pstTime->wYear = static_cast<WORD>(stTm.tm_year + 1900);
    pstTime->wMonth = static_cast<WORD>(stTm.tm_mon + 1);
    pstTime->wDayOfWeek = static_cast<WORD>(stTm.tm_wday);
    pstTime->wDay = static_cast<WORD>(stTm.tm_mday);
    pstTime->wHour = static_cast<WORD>(stTm.tm_hour);
    pstTime->wMinute = static_cast<WORD>(stTm.tm_min);
    pstTime->wSecond = static_cast<WORD>(stTm.tm_sec);
    pstTime->wMilliseconds = wMilliseconds;
}

struct tm SystemTimeToTm(const SYSTEMTIME& stTime) {
    struct tm stTm {};
    stTm.tm_year = stTime.wYear - 1900;
    stTm.tm_mon = stTime.wMonth - 1;
    stTm.tm_mday = stTime.wDay;
    stTm.tm_hour = stTime.wHour;
    stTm.tm_min = stTime.wMinute;
    stTm.tm_sec = stTime.wSecond;
    // Callers that read the fields as UTC must set this to 0 themselves before converting.
    stTm.tm_isdst = -1;
    return stTm;
}

void TimeToFileTime(int64_t nTime, FILETIME* pstFile) {
    if (pstFile == nullptr) return;
    // A negative time wraps in the unsigned product and the epoch brings it back: -1 gives
    // FILETIME_UNIX_EPOCH - 10000000.
    SetFileTimeValue(*pstFile,
                     static_cast<uint64_t>(nTime) * FILETIME_UNITS_PER_SECOND + FILETIME_UNIX_EPOCH);
}
