// The clock, the conversions between SYSTEMTIME, FILETIME and local time, and the times of files,
// under their Win32 names for the Linux build.
//
// A FILETIME counts 100-nanosecond units since 1601-01-01 UTC; a Unix time t is
// t x 10,000,000 + FILETIME_UNIX_EPOCH. Local time is the C library's (TZ), daylight saving
// included: every conversion breaks down the instant in question.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/win32_types.h"

inline constexpr uint64_t FILETIME_UNIX_EPOCH = 116444736000000000ull;
inline constexpr uint64_t FILETIME_UNITS_PER_SECOND = 10000000ull;

inline uint64_t nFileTimeValue(const FILETIME& stTime) {
    return (static_cast<uint64_t>(stTime.dwHighDateTime) << 32) | stTime.dwLowDateTime;
}
inline void SetFileTimeValue(FILETIME& stTime, uint64_t nValue) {
    stTime.dwLowDateTime = static_cast<DWORD>(nValue);
    stTime.dwHighDateTime = static_cast<DWORD>(nValue >> 32);
}

// The broken-down fields of a record (tm_isdst -1: not known) and back (the week day from tm_wday).
struct tm SystemTimeToTm(const SYSTEMTIME& stTime);
void TmToSystemTime(const struct tm& stTm, WORD wMilliseconds, SYSTEMTIME* pstTime);

#ifndef _WIN32
// The current time of day, broken down in UTC / in local time (milliseconds included).
void GetSystemTime(SYSTEMTIME* pstTime);
void GetLocalTime(SYSTEMTIME* pstTime);
// Sets the machine's clock to the local time given (seconds; the milliseconds are ignored). Needs
// the privilege to do so. 1 on success, 0 otherwise.
BOOL SetLocalTime(const SYSTEMTIME* pstTime);
void GetSystemTimeAsFileTime(FILETIME* pstTime);

// Milliseconds since 1970; the 32-bit form wraps.
uint64_t GetTickCount64();
DWORD GetTickCount();

// The fields read as UTC. 0 when they name no instant the C library can represent, or one before
// 1601.
BOOL SystemTimeToFileTime(const SYSTEMTIME* pstSystem, FILETIME* pstFile);
// 0 when the instant cannot be broken down (beyond the C library's range, or above 2^63 - 1).
BOOL FileTimeToSystemTime(const FILETIME* pstFile, SYSTEMTIME* pstSystem);
// UTC to local time and back, the sub-second part kept. 0 when the instant cannot be converted.
BOOL FileTimeToLocalFileTime(const FILETIME* pstFile, FILETIME* pstLocal);
BOOL LocalFileTimeToFileTime(const FILETIME* pstLocal, FILETIME* pstFile);
#endif  // _WIN32

// A Unix time as FILETIME; nothing for a null FILETIME.
void TimeToFileTime(int64_t nTime, FILETIME* pstFile);

#ifndef _WIN32

// Times of an open file (whole seconds): creation receives the status-change time. Null pointers
// are skipped. 0 when fstat fails.
BOOL GetFileTime(int nDescriptor, FILETIME* pstCreation, FILETIME* pstAccess, FILETIME* pstWrite);
// Sets the access and modification times of a file (whole seconds); the creation time is ignored
// and a time not given keeps its value. 1 when nothing is asked or utime succeeds.
BOOL SetFileTime(const wchar_t* pszPath, const FILETIME* pstCreation, const FILETIME* pstAccess,
                 const FILETIME* pstWrite);
#endif  // _WIN32
