// This file alone asks the C library for its 64-bit time interface: on i386 it changes time_t,
// and with it the layout of the file-status structures, so nothing here may share a declaration
// that mentions those types with the rest of the plug-in. Only struct tm (the same layout under
// both interfaces) and int64_t cross the boundary.
#define _FILE_OFFSET_BITS 64
#define _TIME_BITS 64

#include "toolkit/time64.h"

#include <cerrno>

static_assert(sizeof(time_t) == 8, "the 64-bit time interface of the C library is required");

namespace toolkit {

namespace {

// mktime and timegm answer -1 both for a failure and for the last second of 1969; a failure
// leaves the week day alone, a success always sets it.
template <class F>
bool __bCompose(struct tm* pstTm, int64_t* pnTime, F fCompose) {
    if (pstTm == nullptr) return false;
    struct tm stCopy = *pstTm;
    stCopy.tm_wday = -1;
    const time_t nTime = fCompose(&stCopy);
    if (nTime == static_cast<time_t>(-1) && stCopy.tm_wday == -1) return false;
    *pstTm = stCopy;
    if (pnTime) *pnTime = static_cast<int64_t>(nTime);
    return true;
}

}  // namespace

#ifdef _WIN32
// The C run time's 64-bit interface: its time_t is 64 bits already, but gmtime_r and the
// zone's offset field are POSIX only.
int64_t nTime64() {
    return static_cast<int64_t>(_time64(nullptr));
}

bool bGmTime64(int64_t nTime, struct tm* pstTm) {
    if (pstTm == nullptr) return false;
    const __time64_t n = nTime;
    return _gmtime64_s(pstTm, &n) == 0;
}

bool bLocalTime64(int64_t nTime, struct tm* pstTm) {
    if (pstTm == nullptr) return false;
    const __time64_t n = nTime;
    return _localtime64_s(pstTm, &n) == 0;
}

bool bMkTime64(struct tm* pstTm, int64_t* pnTime) {
    return __bCompose(pstTm, pnTime, [](struct tm* pst) { return static_cast<time_t>(_mktime64(pst)); });
}

bool bTimeGm64(struct tm* pstTm, int64_t* pnTime) {
    return __bCompose(pstTm, pnTime, [](struct tm* pst) { return static_cast<time_t>(_mkgmtime64(pst)); });
}

int64_t nLocalOffset64(int64_t nTime) {
    struct tm stTm {};
    if (!bLocalTime64(nTime, &stTm)) return 0;
    int64_t nAsUTC = 0;
    stTm.tm_isdst = 0;
    if (!bTimeGm64(&stTm, &nAsUTC)) return 0;
    return nAsUTC - nTime;
}
#else
int64_t nTime64() {
    // The same clock as the readings with milliseconds (gettimeofday): time() reads the kernel's
    // coarse copy, which lags it by up to a tick, so a reading of "now" in seconds taken just
    // after one with milliseconds could name the second before.
    struct timespec stNow {};
    if (clock_gettime(CLOCK_REALTIME, &stNow) != 0) return static_cast<int64_t>(time(nullptr));
    return static_cast<int64_t>(stNow.tv_sec);
}

bool bGmTime64(int64_t nTime, struct tm* pstTm) {
    if (pstTm == nullptr) return false;
    const time_t n = static_cast<time_t>(nTime);
    return gmtime_r(&n, pstTm) != nullptr;
}

bool bLocalTime64(int64_t nTime, struct tm* pstTm) {
    if (pstTm == nullptr) return false;
    const time_t n = static_cast<time_t>(nTime);
    return localtime_r(&n, pstTm) != nullptr;
}

bool bMkTime64(struct tm* pstTm, int64_t* pnTime) {
    return __bCompose(pstTm, pnTime, [](struct tm* pst) { return mktime(pst); });
}

bool bTimeGm64(struct tm* pstTm, int64_t* pnTime) {
    return __bCompose(pstTm, pnTime, [](struct tm* pst) { return timegm(pst); });
}

int64_t nLocalOffset64(int64_t nTime) {
    struct tm stTm {};
    if (!bLocalTime64(nTime, &stTm)) return 0;
    return static_cast<int64_t>(stTm.tm_gmtoff);
}

#endif  // _WIN32

}  // namespace toolkit
