// The clock, the conversions of FILETIME with the C library's times and the times of files, for the
// Linux build.
#include "platform/win32_time.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <utime.h>

#include <climits>
#include <ctime>

#include "toolkit/time64.h"
#include "utilities/disk_file.h"

namespace {

// The division is exact: 116444736000000000 / 10000000 = 11644473600 seconds from 1601 to 1970, so
// moving between the two epochs loses no fraction.
constexpr int64_t kEpochSeconds = static_cast<int64_t>(FILETIME_UNIX_EPOCH / FILETIME_UNITS_PER_SECOND);

// GetSystemTime and GetLocalTime both end here and differ only in the break-down function they
// pass. A null record or a failed break-down returns with nothing written.
void __CurrentTime(SYSTEMTIME* pstTime, bool (*pfBreakDown)(int64_t, struct tm*)) {
    if (pstTime == nullptr) return;
    struct timeval stNow {};
    gettimeofday(&stNow, nullptr);
    struct tm stTm {};
    if (!pfBreakDown(static_cast<int64_t>(stNow.tv_sec), &stTm)) return;
    TmToSystemTime(stTm, static_cast<WORD>(stNow.tv_usec / 1000), pstTime);
}

// Whole seconds of a FILETIME since 1970, false when the value is beyond a signed count.
bool __bToSeconds(uint64_t nFileTime, int64_t& nSeconds) {
    if (nFileTime > static_cast<uint64_t>(INT64_MAX)) return false;
    // Dividing while the value is still unsigned and counted from 1601 rounds towards the past,
    // even before 1970: 116444735999999999 gives 11644473599 - 11644473600 = -1, and the 9999999
    // units left over still count forward from that second.
    nSeconds = static_cast<int64_t>(nFileTime / FILETIME_UNITS_PER_SECOND) - kEpochSeconds;
    return true;
}

// The same as a time_t for the file-time system calls, which a 32-bit build cannot give more.
bool __bToTime(uint64_t nFileTime, time_t& nTime) {
    int64_t nSeconds = 0;
    if (!__bToSeconds(nFileTime, nSeconds)) return false;
    if constexpr (sizeof(time_t) < sizeof(int64_t)) {
        // Tested before the cast below, which would drop the high bits of a larger count.
        if (nSeconds < INT32_MIN || nSeconds > INT32_MAX) return false;
    }
    nTime = static_cast<time_t>(nSeconds);
    return true;
}

// A count of seconds since 1970 and a sub-second part as a FILETIME; false before 1601.
bool __bFromTime(int64_t nSeconds, uint64_t nSubSecond, FILETIME* pstFile) {
    if (nSeconds < -kEpochSeconds) return false;
    // The final -1 keeps a whole second in reserve, so adding a sub-second part below 10000000
    // units cannot wrap past 64 bits.
    if (nSeconds > static_cast<int64_t>((UINT64_MAX - FILETIME_UNIX_EPOCH) / FILETIME_UNITS_PER_SECOND) - 1)
        return false;
    SetFileTimeValue(
        *pstFile, static_cast<uint64_t>(nSeconds + kEpochSeconds) * FILETIME_UNITS_PER_SECOND + nSubSecond);
    return true;
}

}  // namespace

void GetSystemTime(SYSTEMTIME* pstTime) {
    __CurrentTime(pstTime, toolkit::bGmTime64);
}

void GetLocalTime(SYSTEMTIME* pstTime) {
    __CurrentTime(pstTime, toolkit::bLocalTime64);
}

BOOL SetLocalTime(const SYSTEMTIME* pstTime) {
    if (pstTime == nullptr) return 0;
    // tm_isdst arrives as -1, so the conversion has to work out for itself whether daylight saving
    // applies to these fields.
    struct tm stTm = SystemTimeToTm(*pstTime);
    int64_t nTime = 0;
    if (!toolkit::bMkTime64(&stTm, &nTime)) return 0;
    if constexpr (sizeof(time_t) < sizeof(int64_t)) {
        if (nTime < INT32_MIN || nTime > INT32_MAX) return 0;
    }
    const struct timeval stValue = {static_cast<time_t>(nTime), 0};
    return settimeofday(&stValue, nullptr) == 0 ? 1 : 0;
}

void GetSystemTimeAsFileTime(FILETIME* pstTime) {
    if (pstTime == nullptr) return;
    struct timeval stNow {};
    gettimeofday(&stNow, nullptr);
    SetFileTimeValue(*pstTime, static_cast<uint64_t>(stNow.tv_sec) * FILETIME_UNITS_PER_SECOND +
                                   static_cast<uint64_t>(stNow.tv_usec) * 10 + FILETIME_UNIX_EPOCH);
}

uint64_t GetTickCount64() {
    struct timeval stNow {};
    gettimeofday(&stNow, nullptr);
    return static_cast<uint64_t>(stNow.tv_sec) * 1000 + static_cast<uint64_t>(stNow.tv_usec) / 1000;
}

DWORD GetTickCount() {
    // Keeps the low 32 bits, which wrap about every 49.7 days; an unsigned subtraction of two
    // readings still gives the right interval across one wrap.
    return static_cast<DWORD>(GetTickCount64());
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* pstSystem, FILETIME* pstFile) {
    if (pstSystem == nullptr || pstFile == nullptr) return 0;
    struct tm stTm = SystemTimeToTm(*pstSystem);
    // Replaces the -1 set by SystemTimeToTm: the fields are UTC, where daylight saving never
    // applies.
    stTm.tm_isdst = 0;
    int64_t nTime = 0;
    if (!toolkit::bTimeGm64(&stTm, &nTime)) return 0;
    // struct tm has no sub-second field, so the milliseconds travel separately, at 10000 units
    // each: 250 ms adds 2500000.
    return __bFromTime(nTime, static_cast<uint64_t>(pstSystem->wMilliseconds) * 10000, pstFile) ? 1 : 0;
}

BOOL FileTimeToSystemTime(const FILETIME* pstFile, SYSTEMTIME* pstSystem) {
    if (pstFile == nullptr || pstSystem == nullptr) return 0;
    const uint64_t nValue = nFileTimeValue(*pstFile);
    int64_t nTime = 0;
    struct tm stTm {};
    // Both conversions must succeed before the record is written, so a failure leaves it
    // untouched.
    if (!__bToSeconds(nValue, nTime) || !toolkit::bGmTime64(nTime, &stTm)) return 0;
    // 1970 lies a whole number of seconds after 1601, so the milliseconds can be taken from the
    // raw value without subtracting the epoch.
    TmToSystemTime(stTm, static_cast<WORD>((nValue / 10000) % 1000), pstSystem);
    return 1;
}

BOOL FileTimeToLocalFileTime(const FILETIME* pstFile, FILETIME* pstLocal) {
    if (pstFile == nullptr || pstLocal == nullptr) return 0;
    const uint64_t nValue = nFileTimeValue(*pstFile);
    int64_t nTime = 0;
    struct tm stTm {};
    if (!__bToSeconds(nValue, nTime) || !toolkit::bLocalTime64(nTime, &stTm)) return 0;
    // The local fields read as UTC: the instant shifted by the offset in force at that instant.
    stTm.tm_isdst = 0;
    int64_t nLocal = 0;
    if (!toolkit::bTimeGm64(&stTm, &nLocal)) return 0;
    // The sub-second part comes from the original value, since the trip through struct tm keeps
    // whole seconds only. Two hours east of UTC, the instant 0 breaks down to 02:00 and reads back
    // as 7200.
    return __bFromTime(nLocal, nValue % FILETIME_UNITS_PER_SECOND, pstLocal) ? 1 : 0;
}

BOOL LocalFileTimeToFileTime(const FILETIME* pstLocal, FILETIME* pstFile) {
    if (pstLocal == nullptr || pstFile == nullptr) return 0;
    const uint64_t nValue = nFileTimeValue(*pstLocal);
    int64_t nTime = 0;
    struct tm stTm {};
    // The UTC break-down only splits the value into fields without shifting them: 7200 becomes
    // 02:00, which the local conversion below turns back into 0 two hours east of UTC.
    if (!__bToSeconds(nValue, nTime) || !toolkit::bGmTime64(nTime, &stTm)) return 0;
    // The fields read back as local time, the C library deciding whether daylight saving applies.
    stTm.tm_isdst = -1;
    int64_t nUTC = 0;
    // In the hour repeated when daylight saving ends, two instants share the same local fields, so
    // this cannot always undo FileTimeToLocalFileTime.
    if (!toolkit::bMkTime64(&stTm, &nUTC)) return 0;
    return __bFromTime(nUTC, nValue % FILETIME_UNITS_PER_SECOND, pstFile) ? 1 : 0;
}

BOOL GetFileTime(int nDescriptor, FILETIME* pstCreation, FILETIME* pstAccess, FILETIME* pstWrite) {
    // The 64-bit status: a 32-bit build would fail on large inode numbers.
    struct stat64 stInfo {};
    if (fstat64(nDescriptor, &stInfo) != 0) return 0;
    // The three pointers are passed on unchecked because TimeToFileTime ignores a null one.
    TimeToFileTime(static_cast<int64_t>(stInfo.st_ctime), pstCreation);
    TimeToFileTime(static_cast<int64_t>(stInfo.st_atime), pstAccess);
    TimeToFileTime(static_cast<int64_t>(stInfo.st_mtime), pstWrite);
    return 1;
}

BOOL SetFileTime(const wchar_t* pszPath, const FILETIME* /*pstCreation*/, const FILETIME* pstAccess,
                 const FILETIME* pstWrite) {
    if (pstAccess == nullptr && pstWrite == nullptr) return 1;
    struct utimbuf stTimes {};
    // utime replaces both times at once, so a time that was not given has to be read first and
    // written back.
    if (pstAccess == nullptr || pstWrite == nullptr) {
        struct stat stInfo {};
        if (CDiskFile::Unix_lstat(pszPath, &stInfo) != 0) return 0;
        stTimes.actime = stInfo.st_atime;
        stTimes.modtime = stInfo.st_mtime;
    }
    // Both conversions come before the system call, so a value out of range leaves the file
    // unchanged.
    if (pstAccess != nullptr && !__bToTime(nFileTimeValue(*pstAccess), stTimes.actime)) return 0;
    if (pstWrite != nullptr && !__bToTime(nFileTimeValue(*pstWrite), stTimes.modtime)) return 0;
    return CDiskFile::Unix_utime(pszPath, &stTimes) == 0 ? 1 : 0;
}
