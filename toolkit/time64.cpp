// This file alone asks the C library for its 64-bit time interface: on i386 it changes time_t,
// and with it the layout of the file-status structures, so nothing here may share a declaration
// that mentions those types with the rest of the plug-in. Only struct tm (the same layout under
// both interfaces) and int64_t cross the boundary.
#define _FILE_OFFSET_BITS 64
#define _TIME_BITS 64

#include "toolkit/time64.h"

#include <cerrno>
#include <climits>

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
// The C run time's 64-bit interface knows instants from 1970 to 3000 only and gmtime_r and the
// zone's offset field are POSIX only. Universal time is the calendar's own arithmetic, good for
// every year; local time goes through the run time (it reads TZ, else the system's zone) at the
// instant's place in a 400-year cycle inside that range: the Gregorian cycle repeats the days of
// the week and the zone's rules, so only the year moves back.
namespace {

constexpr int64_t kSecondesJour = 86400;
constexpr int64_t kJoursCycle = 146097;
constexpr int64_t kSecondesCycle = kJoursCycle * kSecondesJour;
// The cycle the run time converts in: 2370-01-01 to 2770-01-01, well inside its range.
constexpr int64_t kDebutCycle = kSecondesCycle;
constexpr int64_t kAnDebutCycle = 2370;
// Inside these the run time converts the instant itself (its rules may depend on the year), with a
// margin for the zone's offset at both ends.
constexpr int64_t kNatifDebut = 2 * kSecondesJour;
constexpr int64_t kNatifFin = 32472144000;  // 2999-01-01
constexpr int64_t kAnNatifDebut = 1971;
constexpr int64_t kAnNatifFin = 2999;

int64_t __nDivBas(int64_t a, int64_t b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (month 1 to 12).
int64_t __nJours(int64_t nAn, int64_t nMois, int64_t nJour) {
    nAn -= nMois <= 2 ? 1 : 0;
    const int64_t nEre = __nDivBas(nAn, 400);
    const int64_t nAnEre = nAn - nEre * 400;
    const int64_t nJourAn = (153 * (nMois + (nMois > 2 ? -3 : 9)) + 2) / 5 + nJour - 1;
    const int64_t nJourEre = nAnEre * 365 + nAnEre / 4 - nAnEre / 100 + nJourAn;
    return nEre * kJoursCycle + nJourEre - 719468;
}

bool __bDecompose(int64_t nTime, struct tm* pstTm) {
    const int64_t nJours = __nDivBas(nTime, kSecondesJour);
    const int64_t nSecondes = nTime - nJours * kSecondesJour;
    const int64_t z = nJours + 719468;
    const int64_t nEre = __nDivBas(z, kJoursCycle);
    const int64_t nJourEre = z - nEre * kJoursCycle;
    const int64_t nAnEre = (nJourEre - nJourEre / 1460 + nJourEre / 36524 - nJourEre / 146096) / 365;
    const int64_t nJourAn = nJourEre - (365 * nAnEre + nAnEre / 4 - nAnEre / 100);
    const int64_t mp = (5 * nJourAn + 2) / 153;
    const int64_t nJour = nJourAn - (153 * mp + 2) / 5 + 1;
    const int64_t nMois = mp < 10 ? mp + 3 : mp - 9;
    const int64_t nAn = nAnEre + nEre * 400 + (nMois <= 2 ? 1 : 0);
    if (nAn - 1900 < INT_MIN || nAn - 1900 > INT_MAX) return false;
    pstTm->tm_year = static_cast<int>(nAn - 1900);
    pstTm->tm_mon = static_cast<int>(nMois - 1);
    pstTm->tm_mday = static_cast<int>(nJour);
    pstTm->tm_hour = static_cast<int>(nSecondes / 3600);
    pstTm->tm_min = static_cast<int>(nSecondes / 60 % 60);
    pstTm->tm_sec = static_cast<int>(nSecondes % 60);
    pstTm->tm_wday = static_cast<int>(nJours - __nDivBas(nJours + 4, 7) * 7 + 4);
    pstTm->tm_yday = static_cast<int>(nJours - __nJours(nAn, 1, 1));
    pstTm->tm_isdst = 0;
    return true;
}

}  // namespace

int64_t nTime64() {
    return static_cast<int64_t>(_time64(nullptr));
}

bool bGmTime64(int64_t nTime, struct tm* pstTm) {
    if (pstTm == nullptr) return false;
    // Beyond this the count of days itself would overflow.
    if (nTime > INT64_MAX / 2 || nTime < INT64_MIN / 2) return false;
    return __bDecompose(nTime, pstTm);
}

bool bLocalTime64(int64_t nTime, struct tm* pstTm) {
    if (pstTm == nullptr || nTime > INT64_MAX / 2 || nTime < INT64_MIN / 2) return false;
    const int64_t nDansCycle = nTime >= kNatifDebut && nTime < kNatifFin
                                   ? nTime
                                   : nTime - __nDivBas(nTime, kSecondesCycle) * kSecondesCycle + kDebutCycle;
    const int64_t nCycles = (nDansCycle - nTime) / kSecondesCycle;
    struct tm stTm {};
    const __time64_t n = nDansCycle;
    if (_localtime64_s(&stTm, &n) != 0) return false;
    const int64_t nAn = static_cast<int64_t>(stTm.tm_year) - 400 * nCycles;
    if (nAn < INT_MIN || nAn > INT_MAX) return false;
    stTm.tm_year = static_cast<int>(nAn);
    *pstTm = stTm;
    return true;
}

bool bMkTime64(struct tm* pstTm, int64_t* pnTime) {
    if (pstTm == nullptr) return false;
    const int64_t nAn = static_cast<int64_t>(pstTm->tm_year) + 1900;
    const int64_t nCycles = nAn >= kAnNatifDebut && nAn < kAnNatifFin ? 0 : __nDivBas(nAn - kAnDebutCycle, 400);
    struct tm stCopy = *pstTm;
    stCopy.tm_year = static_cast<int>(nAn - 400 * nCycles - 1900);
    int64_t nTime = 0;
    if (!__bCompose(&stCopy, &nTime, [](struct tm* pst) { return static_cast<time_t>(_mktime64(pst)); }))
        return false;
    const int64_t nAnNormalise = static_cast<int64_t>(stCopy.tm_year) + 400 * nCycles;
    if (nAnNormalise < INT_MIN || nAnNormalise > INT_MAX) return false;
    stCopy.tm_year = static_cast<int>(nAnNormalise);
    *pstTm = stCopy;
    if (pnTime) *pnTime = nTime + nCycles * kSecondesCycle;
    return true;
}

bool bTimeGm64(struct tm* pstTm, int64_t* pnTime) {
    if (pstTm == nullptr) return false;
    const int64_t nMois = pstTm->tm_mon;
    const int64_t nAn = static_cast<int64_t>(pstTm->tm_year) + 1900 + __nDivBas(nMois, 12);
    const int64_t nJours = __nJours(nAn, nMois - __nDivBas(nMois, 12) * 12 + 1, 1) + pstTm->tm_mday - 1;
    const int64_t nTime = nJours * kSecondesJour + static_cast<int64_t>(pstTm->tm_hour) * 3600 +
                          static_cast<int64_t>(pstTm->tm_min) * 60 + pstTm->tm_sec;
    struct tm stTm {};
    if (!__bDecompose(nTime, &stTm)) return false;
    *pstTm = stTm;
    if (pnTime) *pnTime = nTime;
    return true;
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
