/*
 * Keeps one broken-down time (m_tm) and its milliseconds, and converts them to and from texts,
 * system records and instants. The SetTime overloads and text readers fill the fields, mostly
 * without checking ranges, and bIsValid tests them on request. Values that need the time zone go
 * through a 64-bit count of seconds, by way of the toolkit's local and UTC conversions. The tm
 * offsets (year less 1900, month from 0) are applied on reading and undone on writing. A source
 * that cannot be converted to an instant leaves the zero value set by _Reset.
 */
#include "values/xtime.h"

#include <cstdio>
#include <cwchar>

#include "platform/win32_time.h"
#include "toolkit/time64.h"
#include "toolkit/tstring.h"
#include "values/date_time.h"

namespace {

// Seconds between 1601, where FILETIME counts begin, and 1970. Subtract it from FILETIME seconds
// to get a time_t, add it to go back.
constexpr int64_t kSecondesAvant1970 = static_cast<int64_t>(FILETIME_UNIX_EPOCH / FILETIME_UNITS_PER_SECOND);

// The ASCII text widened.
void __Elargit(const char* psz, wchar_t* pszOut) {
    // The cast to unsigned char keeps bytes above 127 from being sign-extended. The assignment is
    // also the loop test, so the terminator is copied before the loop stops. Nothing counts the
    // output's room, so the caller must supply enough.
    while ((*pszOut++ = static_cast<unsigned char>(*psz++)) != 0) {
    }
}

// A null text counts as empty. The count stops at nMax, so a caller that must refuse longer texts
// passes one more than the length it accepts, as bSetVGDate does with 9 for 8.
size_t __nLongueur(const wchar_t* psz, size_t nMax) {
    size_t n = 0;
    if (psz)
        while (n < nMax && psz[n] != 0) ++n;
    return n;
}

// The field [nDebut, nDebut + nLongueur) of a text of nTexte characters, the characters past the
// text read as '0', as a number (blanks and a sign accepted, a non-digit ending it).
int __nChamp(const wchar_t* psz, size_t nTexte, size_t nDebut, size_t nLongueur) {
    wchar_t sz[8] = {};
    // At most 7 characters are copied, so the eighth stays the terminator. Padding on the right
    // gives the lowest value that begins with the partial field: "2" read as a two-character hour
    // becomes "20".
    for (size_t i = 0; i < nLongueur && i < 7; ++i) sz[i] = nDebut + i < nTexte ? psz[nDebut + i] : L'0';
    return CDateTimeBase::nGetPropDateTime(sz, 0, nLongueur, 0);
}

// A UTC record as seconds since 1970, the milliseconds left out.
bool __bSystemeVersInstant(const SYSTEMTIME& st, int64_t* pnTime) {
    struct tm stTm = SystemTimeToTm(st);
    // UTC has no daylight saving, so the flag is cleared before the fields are read as UTC.
    stTm.tm_isdst = 0;
    return toolkit::bTimeGm64(&stTm, pnTime);
}

}  // namespace

// --- Free conversions -----------------------------------------------------------------------------

bool bLocalVersUTC(const SYSTEMTIME* pstLocal, SYSTEMTIME* pstUTC) {
    if (pstLocal == nullptr || pstUTC == nullptr || pstLocal->wYear == 0 || pstLocal->wMonth == 0)
        return false;
    struct tm stTm = SystemTimeToTm(*pstLocal);
    int64_t nTime = 0;
    struct tm stUTC {};
    if (!toolkit::bMkTime64(&stTm, &nTime) || !toolkit::bGmTime64(nTime, &stUTC)) return false;
    // struct tm has no milliseconds, so they are carried across from the source record. This works
    // because zone offsets are whole seconds.
    TmToSystemTime(stUTC, pstLocal->wMilliseconds, pstUTC);
    return true;
}

bool bUTCVersLocal(const SYSTEMTIME* pstUTC, SYSTEMTIME* pstLocal) {
    if (pstUTC == nullptr || pstLocal == nullptr || pstUTC->wYear == 0 || pstUTC->wMonth == 0) return false;
    int64_t nTime = 0;
    struct tm stLocal {};
    if (!__bSystemeVersInstant(*pstUTC, &nTime) || !toolkit::bLocalTime64(nTime, &stLocal)) return false;
    TmToSystemTime(stLocal, pstUTC->wMilliseconds, pstLocal);
    return true;
}

// --- Construction and assignment ------------------------------------------------------------------

CXTime::CXTime() : m_tm{}, m_nMilli(0) {
    // Must come before _Reset, which keeps whatever tm_isdst it finds. The other constructors
    // delegate to this one, so the flag is -1 if their SetTime falls back to the zero value.
    m_tm.tm_isdst = -1;
    _Reset();
}

CXTime::~CXTime() = default;

CXTime::CXTime(int nAnnee, int nMois, int nJour, int nHeure, int nMinute, int nSeconde, int nDST) : CXTime() {
    SetTime(nAnnee, nMois, nJour, nHeure, nMinute, nSeconde, nDST);
}

CXTime::CXTime(uint16_t wDateDOS, uint16_t wHeureDOS, int nDST) : CXTime() {
    SetTime(wDateDOS, wHeureDOS, nDST);
}

CXTime::CXTime(const SYSTEMTIME& st, int nDST) : CXTime() {
    SetTime(st, nDST);
}

CXTime::CXTime(int64_t nTime) : CXTime() {
    SetTime(nTime);
}

CXTime::CXTime(const FILETIME& ft, int nDST) : CXTime() {
    SetTime(ft, nDST);
}

// tm_isdst is saved before the structure is cleared and put back afterwards, so a reused object
// keeps its previous flag. The year is stored as -1900 to mean year 0, and the day must be set to
// 1 because clearing leaves it 0.
void CXTime::_Reset() {
    const int nDST = m_tm.tm_isdst;
    m_tm = tm{};
    m_tm.tm_year = -1900;
    m_tm.tm_mday = 1;
    m_tm.tm_wday = -1;
    m_tm.tm_yday = -1;
    m_tm.tm_isdst = nDST;
    m_nMilli = 0;
}

void CXTime::SetTo0() {
    _Reset();
}

// Only the month and day have a lower limit; there is no upper limit and no normalisation, so hour
// 25 is stored as 25. Week day and year day are marked unknown instead of being computed.
void CXTime::SetTime(int nAnnee, int nMois, int nJour, int nHeure, int nMinute, int nSeconde, int nDST) {
    m_tm = tm{};
    m_tm.tm_year = nAnnee - 1900;
    m_tm.tm_mon = nMois <= 0 ? 0 : nMois - 1;
    m_tm.tm_mday = nJour <= 0 ? 1 : nJour;
    m_tm.tm_hour = nHeure;
    m_tm.tm_min = nMinute;
    m_tm.tm_sec = nSeconde;
    m_tm.tm_wday = -1;
    m_tm.tm_yday = -1;
    m_tm.tm_isdst = nDST;
    m_nMilli = 0;
}

// The date word packs 7 bits of years since 1980, 4 of month and 5 of day; the time word packs 5
// bits of hours, 6 of minutes and 5 of two-second steps. For example 0x5821 gives 44 + 80 = 124,
// so 2024, then month index 0 and day 1. Odd seconds cannot be represented.
void CXTime::SetTime(uint16_t wDateDOS, uint16_t wHeureDOS, int nDST) {
    m_tm = tm{};
    m_tm.tm_year = ((wDateDOS >> 9) & 0x7F) + 80;
    m_tm.tm_mon = ((wDateDOS >> 5) & 0x0F) - 1;
    m_tm.tm_mday = wDateDOS & 0x1F;
    m_tm.tm_hour = (wHeureDOS >> 11) & 0x1F;
    m_tm.tm_min = (wHeureDOS >> 5) & 0x3F;
    m_tm.tm_sec = 2 * (wHeureDOS & 0x1F);
    m_tm.tm_wday = -1;
    m_tm.tm_yday = -1;
    m_tm.tm_isdst = nDST;
    m_nMilli = 0;
}

void CXTime::SetTime(const SYSTEMTIME& st, int nDST) {
    m_tm = SystemTimeToTm(st);
    // The week day is taken from the record as it stands, not worked out from the date.
    m_tm.tm_wday = st.wDayOfWeek;
    m_tm.tm_yday = -1;
    m_tm.tm_isdst = nDST;
    m_nMilli = st.wMilliseconds;
}

// The conversion goes into a local structure, and the members change only once it has succeeded.
// Here tm_isdst comes from the conversion, not from the caller. -1 is refused because the time_t
// getters use it as their failure answer, so the second just before 1970 also gives the zero
// value.
bool CXTime::_bSetInstantLocal(int64_t nTime, int nMilli) {
    struct tm stTm {};
    if (nTime == -1 || !toolkit::bLocalTime64(nTime, &stTm)) {
        _Reset();
        return false;
    }
    m_tm = stTm;
    m_nMilli = nMilli;
    return true;
}

void CXTime::SetTime(int64_t nTime) {
    _bSetInstantLocal(nTime, 0);
}

void CXTime::SetUTCTime(int64_t nTime) {
    struct tm stTm {};
    if (nTime == -1 || !toolkit::bGmTime64(nTime, &stTm)) {
        _Reset();
        return;
    }
    m_tm = stTm;
    m_nMilli = 0;
}

// The division is unsigned and comes before the shift to 1970, so seconds round down and the
// milliseconds stay positive. Half a second before 1970 gives second -1 and 500 milliseconds.
// Values above INT64_MAX are refused before the conversion.
void CXTime::SetTime(const FILETIME& ft, int nDST) {
    const uint64_t nValeur = nFileTimeValue(ft);
    struct tm stTm {};
    if (nValeur > static_cast<uint64_t>(INT64_MAX) ||
        !toolkit::bLocalTime64(static_cast<int64_t>(nValeur / FILETIME_UNITS_PER_SECOND) - kSecondesAvant1970,
                               &stTm)) {
        _Reset();
        return;
    }
    SYSTEMTIME st{};
    TmToSystemTime(stTm, static_cast<WORD>(nValeur / 10000 % 1000), &st);
    // Going through the SYSTEMTIME overload replaces the tm_isdst found by the conversion with
    // nDST and marks the year day unknown.
    SetTime(st, nDST);
}

void CXTime::SetTime(const struct tm& stTm) {
    m_tm = stTm;
    m_nMilli = 0;
}

void CXTime::SetTime(const CDateTime& cl) {
    _Reset();
    m_tm.tm_year = cl.m_wAnnee - 1900;
    m_tm.tm_mon = cl.m_byMois == 0 ? 0 : cl.m_byMois - 1;
    m_tm.tm_mday = cl.m_byJour == 0 ? 1 : cl.m_byJour;
    // m_dwMilli counts milliseconds since midnight. 45296789 gives 12 hours, 34 minutes, 56
    // seconds and 789 milliseconds.
    m_tm.tm_hour = static_cast<int>(cl.m_dwMilli / 3600000);
    m_tm.tm_min = static_cast<int>(cl.m_dwMilli % 3600000 / 60000);
    m_tm.tm_sec = static_cast<int>(cl.m_dwMilli % 60000 / 1000);
    m_nMilli = static_cast<int>(cl.m_dwMilli % 1000);
}

void CXTime::SetFromLocalTime() {
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    SetTime(st, -1);
}

// The fields then hold UTC with nothing to mark them as such. Use nGetTime32_t_UTC to get the
// instant, as nGetTime32_t would read them as local time.
void CXTime::SetFromUTCTime() {
    SYSTEMTIME st{};
    ::GetSystemTime(&st);
    SetTime(st, -1);
}

// --- Host texts in --------------------------------------------------------------------------------

bool CXTime::bSetVGTimeMin(const wchar_t* psz, int nDST) {
    m_tm.tm_isdst = nDST;
    const size_t n = __nLongueur(psz, 9);
    if (n == 0) {
        m_tm.tm_hour = 0;
        return true;
    }
    m_tm.tm_hour = __nChamp(psz, n, 0, 2);
    if (n > 2) m_tm.tm_min = __nChamp(psz, n, 2, 2);
    if (n > 4) m_tm.tm_sec = __nChamp(psz, n, 4, 2);
    if (n > 6) m_nMilli = __nChamp(psz, n, 6, 3);
    return true;
}

bool CXTime::bSetVGDateTimeMin(const wchar_t* psz, int nDST) {
    _Reset();
    const size_t n = __nLongueur(psz, 10);
    // An empty or null text keeps the zero value, the lowest date-time there is.
    if (n == 0) return true;
    m_tm.tm_year = __nChamp(psz, n, 0, 4) - 1900;
    if (n > 4) {
        const int nMois = __nChamp(psz, n, 4, 2);
        m_tm.tm_mon = nMois < 1 ? 0 : nMois - 1;
    }
    if (n > 6) {
        const int nJour = __nChamp(psz, n, 6, 2);
        m_tm.tm_mday = nJour < 1 ? 1 : nJour;
    }
    // n > 8 guarantees that psz[8] exists. If it is a blank and the text ends there, the time part
    // is empty and the hour is 0.
    if (n > 8) bSetVGTimeMin(psz + (psz[8] == L' ' ? 9 : 8), nDST);
    return true;
}

// Together with bSetVGTimeMin this bounds a half-open range: "09" gives 09:00 as the minimum and
// 10:00 here. The text is worked on in a copy, so the caller's text is not changed.
bool CXTime::bSetVGTimeMax(const wchar_t* psz, int /*nDST*/) {
    _Reset();
    const size_t nTexte = __nLongueur(psz, 10);
    if (nTexte == 0 || nTexte > 9) return false;
    wchar_t sz[10] = {};
    for (size_t i = 0; i < nTexte; ++i) sz[i] = psz[i];
    // The last digit goes up by one, carrying to the left past digits at their maximum; the text
    // ends after the digit that went up.
    size_t i = nTexte - 1;
    // Positions 2 and 4 are the tens of minutes and seconds, with a maximum of 5; the others reach
    // 9. In "0959" both minute digits are at their maximum, so i falls to 1 and the hour goes up,
    // giving "10".
    while (i >= 2) {
        const wchar_t cMax = (i == 2 || i == 4) ? L'5' : L'9';
        if (sz[i] < cMax) break;
        --i;
    }
    if (i >= 2) {
        ++sz[i];
    } else if (nTexte == 1) {
        // A lone digit is the tens of the hour: "1" covers 10 to 19, so its successor is "2", read
        // as 20. "2" has no successor within the day.
        if (sz[0] != L'0' && sz[0] != L'1') return false;
        ++sz[0];
        i = 0;
    } else {
        // The hour as a whole: 00 to 22 have a successor.
        if (sz[0] < L'2') {
            if (sz[1] < L'9') {
                ++sz[1];
            } else {
                ++sz[0];
                sz[1] = L'0';
            }
        } else {
            if (sz[1] >= L'3') return false;
            ++sz[1];
        }
        i = 1;
    }
    // Cutting the text here makes bSetVGTimeMin fill everything after the raised digit with zeros.
    sz[i + 1] = 0;
    return bSetVGTimeMin(sz, -1);
}

// Works like bSetVGTimeMax, but the carry also passes through the day, the month and the year.
// "202402" gives 1 March 2024, so a search for February runs from the minimum up to, but not
// including, this value.
bool CXTime::bSetVGDateTimeMax(const wchar_t* psz, int nDST) {
    _Reset();
    size_t n = __nLongueur(psz, 18);
    if (n == 0) return false;
    wchar_t sz[19] = {};
    for (size_t i = 0; i < n; ++i) sz[i] = psz[i];
    // Removing the blank gives each digit a fixed position, which the tests on i below rely on.
    // The shift also moves the terminator.
    if (n >= 10 && sz[8] == L' ') {
        for (size_t i = 8; i < n; ++i) sz[i] = sz[i + 1];
        --n;
    }
    // Eight date digits, six time digits and three of milliseconds make 17, so 18 characters are
    // too many.
    if (n == 18) return false;

    // The last day of the month, split into two digits to compare with positions 6 and 7. An
    // invalid month gives -1, and the nJoursMois > 0 tests then stop the day from going up, so the
    // carry moves on to the month.
    const int nJoursMois = nGetDayInMonth(sz);
    const wchar_t cDizainesMax = static_cast<wchar_t>(L'0' + (nJoursMois > 0 ? nJoursMois / 10 : 0));
    const wchar_t cUnitesMax = static_cast<wchar_t>(L'0' + (nJoursMois > 0 ? nJoursMois % 10 : 0));
    size_t i = n - 1;
    // Goes from the last digit to the left until one can go up. A break leaves i on the digit to
    // raise; a continue means i has already been moved to the next position to try.
    for (;;) {
        if (i >= 14 || i == 13 || i == 11) {  // fraction, units of seconds and minutes
            if (sz[i] < L'9') break;
        } else if (i == 12 || i == 10) {  // tens of seconds and minutes
            if (sz[i] < L'5') break;
        } else if (i == 9) {  // hour units
            // The hour units stop at 9 after 0 or 1, but at 3 after 2.
            if (sz[i] < (sz[8] < L'2' ? L'9' : L'3')) break;
        } else if (i == 8) {  // hour tens, then the day
            if (sz[i] < L'2') break;
        } else if (i == 7) {  // day units
            // In January "28" goes up to "29", and "30" to "31". "29" cannot go up in its units,
            // so the carry moves to the tens.
            if (nJoursMois > 0 && ((sz[6] < cDizainesMax && sz[7] < L'9') ||
                                   (sz[6] == cDizainesMax && sz[7] + 1 <= cUnitesMax)))
                break;
        } else if (i == 6) {  // day tens
            // Raising the tens drops the units: "20240129" becomes "2024013", which
            // bSetVGDateTimeMin pads to day 30. In a 28-day February the tens stop at 2.
            if (nJoursMois > 0 && sz[6] + 1 <= cDizainesMax) break;
            i = 5;  // the month, both digits present
            continue;
        } else if (i == 5) {  // the month, both digits
            const int nMois = CDateTimeBase::nGetPropDateTime(sz, 4, 2, 0);
            // The month goes up as one number, since its two digits do not carry like decimal
            // ones: "20240131" becomes "202402", so 1 February.
            if (nMois < 12) {
                if (nMois == 9) {
                    // September becomes the single digit "1", which is padded to "10" when read
                    // back, so October.
                    sz[4] = L'1';
                    i = 4;
                } else {
                    sz[4] = static_cast<wchar_t>(L'0' + (nMois + 1) / 10);
                    sz[5] = static_cast<wchar_t>(L'0' + (nMois + 1) % 10);
                }
                sz[i + 1] = 0;
                return bSetVGDateTimeMin(sz, nDST);
            }
            // December is full, so the carry jumps over both month digits to the last digit of the
            // year.
            i = 3;
            continue;
        } else if (i == 4) {  // the month's tens alone
            // A tens digit "0" alone covers months up to September, so its successor "1" is read
            // as October. After "1" comes the next year.
            if (sz[4] == L'0') break;
            i = 3;
            continue;
        } else {  // year digits
            if (sz[i] < L'9') break;
            // i is unsigned, so this return must come before the decrement. A year of all nines
            // has no successor.
            if (i == 0) return false;
        }
        --i;
    }
    // The raised digit ends the text and the zeros come from padding: "2029" becomes "203", read
    // as 1 January 2030.
    ++sz[i];
    sz[i + 1] = 0;
    return bSetVGDateTimeMin(sz, nDST);
}

bool CXTime::bSetVGDate(const wchar_t* psz) {
    _Reset();
    // The limit of 9 lets a longer text be told apart from one of exactly 8 characters.
    if (__nLongueur(psz, 9) != 8) return false;
    const int nMois = CDateTimeBase::nGetPropDateTime(psz, 4, 2, 0);
    const int nJour = CDateTimeBase::nGetPropDateTime(psz, 6, 2, 0);
    m_tm.tm_year = CDateTimeBase::nGetPropDateTime(psz, 0, 4, 0) - 1900;
    m_tm.tm_mon = nMois <= 0 ? 0 : nMois - 1;
    m_tm.tm_mday = nJour <= 0 ? 1 : nJour;
    return true;
}

bool CXTime::bSetVGTime(const wchar_t* psz) {
    _Reset();
    const size_t n = __nLongueur(psz, 9);
    if (n < 4) return false;
    m_tm.tm_hour = CDateTimeBase::nGetPropDateTime(psz, 0, 2, 0);
    m_tm.tm_min = CDateTimeBase::nGetPropDateTime(psz, 2, 2, 0);
    if (n >= 6) m_tm.tm_sec = CDateTimeBase::nGetPropDateTime(psz, 4, 2, 0);
    // Two fraction digits are hundredths, hence the factor 10: "25" gives 250 milliseconds. With 7
    // characters the lone fraction digit is ignored.
    if (n == 8) m_nMilli = CDateTimeBase::nGetPropDateTime(psz, 6, 2, 0) * 10;
    if (n >= 9) m_nMilli = CDateTimeBase::nGetPropDateTime(psz, 6, 3, 0);
    return true;
}

template <class T>
bool CXTime::bSetVGDateTime(const T* psz, int nDST) {
    _Reset();
    size_t n = 0;
    if (psz)
        while (n < 19 && psz[n] != 0) ++n;
    // This check comes before psz[8] is read, so that position is within the text. On failure the
    // zero value stays and tm_isdst is not changed.
    if (n <= 15) return false;
    const size_t nBlanc = psz[8] == ' ' ? 1 : 0;
    // The blank is not counted, so the fraction is recognised by the same lengths with or without
    // it: 16 for hundredths, 17 for milliseconds. Other lengths leave the milliseconds at 0.
    const size_t nSignificatifs = n - nBlanc;
    const int nMois = CDateTimeBase::nGetPropDateTime(psz, 4, 2, 0);
    const int nJour = CDateTimeBase::nGetPropDateTime(psz, 6, 2, 0);
    m_tm.tm_year = CDateTimeBase::nGetPropDateTime(psz, 0, 4, 0) - 1900;
    m_tm.tm_mon = nMois <= 0 ? 0 : nMois - 1;
    m_tm.tm_mday = nJour <= 0 ? 1 : nJour;
    m_tm.tm_hour = CDateTimeBase::nGetPropDateTime(psz, 8 + nBlanc, 2, 0);
    m_tm.tm_min = CDateTimeBase::nGetPropDateTime(psz, 10 + nBlanc, 2, 0);
    m_tm.tm_sec = CDateTimeBase::nGetPropDateTime(psz, 12 + nBlanc, 2, 0);
    if (nSignificatifs == 16) m_nMilli = CDateTimeBase::nGetPropDateTime(psz, 14 + nBlanc, 2, 0) * 10;
    if (nSignificatifs == 17) m_nMilli = CDateTimeBase::nGetPropDateTime(psz, 14 + nBlanc, 3, 0);
    m_tm.tm_isdst = nDST;
    return true;
}

// The template's body is in this source file, so other sources can link only to the character
// types instantiated here.
template bool CXTime::bSetVGDateTime<char>(const char*, int);
template bool CXTime::bSetVGDateTime<wchar_t>(const wchar_t*, int);

// --- Texts out ------------------------------------------------------------------------------------

void CXTime::GetVGDate(CTString& cl) const {
    // The widths are minimums: a field out of range makes the text longer instead of being cut.
    // The zero value gives "00000101".
    cl.printf(L"%04d%02d%02d", m_tm.tm_year + 1900, m_tm.tm_mon + 1, m_tm.tm_mday);
}

void CXTime::GetVGTimeHHMM(CTString& cl) const {
    cl.printf(L"%02d%02d", m_tm.tm_hour, m_tm.tm_min);
}

void CXTime::GetVGTimeHHMMSS(CTString& cl) const {
    cl.printf(L"%02d%02d%02d", m_tm.tm_hour, m_tm.tm_min, m_tm.tm_sec);
}

void CXTime::GetVGTimeAAAAMMJJ_HHMMSS(CTString& cl) const {
    cl.printf(L"%04d%02d%02d %02d%02d%02d", m_tm.tm_year + 1900, m_tm.tm_mon + 1, m_tm.tm_mday, m_tm.tm_hour,
              m_tm.tm_min, m_tm.tm_sec);
}

void CXTime::GetVGTimeAAAAMMJJHHMMSSCCm(CTString& cl) const {
    cl.printf(L"%04d%02d%02d%02d%02d%02d%03d", m_tm.tm_year + 1900, m_tm.tm_mon + 1, m_tm.tm_mday,
              m_tm.tm_hour, m_tm.tm_min, m_tm.tm_sec, m_nMilli);
}

void CXTime::GetVGTimeHHMMSSCCm(CTString& cl) const {
    cl.printf(L"%02d%02d%02d%03d", m_tm.tm_hour, m_tm.tm_min, m_tm.tm_sec, m_nMilli);
}

void CXTime::GetVGTimeReadable(CTString& cl) const {
    cl.printf(L"%02d/%02d/%04d %02d:%02d:%02d,%03d", m_tm.tm_mday, m_tm.tm_mon + 1, m_tm.tm_year + 1900,
              m_tm.tm_hour, m_tm.tm_min, m_tm.tm_sec, m_nMilli);
}

void CXTime::GetVGTimeReadableSS(CTString& cl) const {
    cl.printf(L"%02d/%02d/%04d %02d:%02d:%02d", m_tm.tm_mday, m_tm.tm_mon + 1, m_tm.tm_year + 1900,
              m_tm.tm_hour, m_tm.tm_min, m_tm.tm_sec);
}

void CXTime::Format(const wchar_t* pszFormat, CTString& cl) const {
    wchar_t sz[FORMAT_MAX + 1];
    Format(pszFormat, sz);
    cl.Set(sz);
}

void CXTime::FormatToOdbcDate(CTString& cl) const {
    // The wide writer builds its text in a narrow buffer of the same count, so this size must not
    // fall below the one there. The same holds for the time and time stamp forms.
    wchar_t sz[64];
    FormatToOdbcDate(sz);
    cl.Set(sz);
}

void CXTime::FormatToOdbcTime(CTString& cl) const {
    wchar_t sz[80];
    FormatToOdbcTime(sz);
    cl.Set(sz);
}

void CXTime::FormatToOdbcTimeStamp(CTString& cl) const {
    wchar_t sz[128];
    FormatToOdbcTimeStamp(sz);
    cl.Set(sz);
}

void CXTime::GetVGTimeHHMMSS(wchar_t* psz) const {
    // Six digits and the terminator make 7, the least room the caller must provide.
    swprintf(psz, 7, L"%02d%02d%02d", m_tm.tm_hour, m_tm.tm_min, m_tm.tm_sec);
}

// The caller's buffer must have room for FORMAT_MAX + 1 characters whatever the format, since that
// is the size given to wcsftime.
void CXTime::Format(const wchar_t* pszFormat, wchar_t* psz) const {
    psz[0] = 0;
    if (pszFormat == nullptr || pszFormat[0] == 0) return;
    // Some C run times answer the room's size, with no terminator written, for a text that does
    // not fit, where the standard answers 0.
    const size_t n = wcsftime(psz, FORMAT_MAX + 1, pszFormat, &m_tm);
    // The buffer's content is not defined after a failed call, so the text is emptied again.
    if (n == 0 || n > FORMAT_MAX) psz[0] = 0;
}

void CXTime::GetVGDate(char* psz) const {
    sprintf(psz, "%04d%02d%02d", m_tm.tm_year + 1900, m_tm.tm_mon + 1, m_tm.tm_mday);
}

void CXTime::GetVGDate(wchar_t* psz) const {
    // Three ints take at most 11 characters each, so 33 and the terminator fit in 48.
    char sz[48];
    GetVGDate(sz);
    __Elargit(sz, psz);
}

void CXTime::GetVGTime(char* psz) const {
    sprintf(psz, "%02d%02d%02d%03d", m_tm.tm_hour, m_tm.tm_min, m_tm.tm_sec, m_nMilli);
}

void CXTime::GetVGTime(wchar_t* psz) const {
    char sz[64];
    GetVGTime(sz);
    __Elargit(sz, psz);
}

void CXTime::FormatToOdbcDate(wchar_t* psz) const {
    char sz[64];
    snprintf(sz, sizeof(sz), "{d '%04d-%02d-%02d'}", m_tm.tm_year + 1900, m_tm.tm_mon + 1, m_tm.tm_mday);
    __Elargit(sz, psz);
}

void CXTime::FormatToOdbcTime(wchar_t* psz) const {
    char sz[80];
    snprintf(sz, sizeof(sz), "{t '%02d:%02d:%02d.%03d'}", m_tm.tm_hour, m_tm.tm_min, m_tm.tm_sec, m_nMilli);
    __Elargit(sz, psz);
}

void CXTime::FormatToOdbcTimeStamp(wchar_t* psz) const {
    char sz[128];
    snprintf(sz, sizeof(sz), "{ts '%04d-%02d-%02d %02d:%02d:%02d.%03d'}", m_tm.tm_year + 1900,
             m_tm.tm_mon + 1, m_tm.tm_mday, m_tm.tm_hour, m_tm.tm_min, m_tm.tm_sec, m_nMilli);
    __Elargit(sz, psz);
}

// The date has no separators because SQL Server reads that form the same way whatever its date
// order setting.
void CXTime::FormatToSQLServerTimeStamp(wchar_t* psz) const {
    char sz[128];
    snprintf(sz, sizeof(sz), "%04d%02d%02d %02d:%02d:%02d.%03d", m_tm.tm_year + 1900, m_tm.tm_mon + 1,
             m_tm.tm_mday, m_tm.tm_hour, m_tm.tm_min, m_tm.tm_sec, m_nMilli);
    __Elargit(sz, psz);
}

void CXTime::GetVGDateTime(CDateTime* pcl) const {
    SYSTEMTIME st{};
    bGetAsSystemTime(st);
    pcl->InitDate(&st);
}

// --- Other conversions ----------------------------------------------------------------------------

bool CXTime::bGetAsSystemTime(SYSTEMTIME& st) const {
    TmToSystemTime(m_tm, static_cast<WORD>(m_nMilli), &st);
    return true;
}

void CXTime::GetAsSystemTime(SYSTEMTIME& st, const struct tm& stTm) {
    TmToSystemTime(stTm, 0, &st);
}

// Local fields become UTC, then seconds, then 100-nanosecond units. Refusing instants before 1601
// keeps the sum from being negative before it is cast to unsigned. One millisecond is 10000 units,
// so 250 adds 2500000.
bool CXTime::bGetAsFileTime(FILETIME& ft) const {
    SYSTEMTIME stLocal{}, stUTC{};
    bGetAsSystemTime(stLocal);
    int64_t nTime = 0;
    if (!bLocalVersUTC(&stLocal, &stUTC) || !__bSystemeVersInstant(stUTC, &nTime) ||
        nTime < -kSecondesAvant1970)
        return false;
    SetFileTimeValue(ft, static_cast<uint64_t>(nTime + kSecondesAvant1970) * FILETIME_UNITS_PER_SECOND +
                             static_cast<uint64_t>(stUTC.wMilliseconds) * 10000);
    return true;
}

int64_t CXTime::nGetTime32_t() const {
    // Works on a copy because s_nGetTime_t normalises its argument in place, which a const method
    // must not do to m_tm. The milliseconds play no part.
    struct tm stTm = m_tm;
    return s_nGetTime_t(stTm);
}

int64_t CXTime::nGetTime32_t_UTC() const {
    struct tm stTm = m_tm;
    return s_nGetTime_t_UTC(stTm);
}

// The casts turn a negative field into a huge number, so one upper test covers both ends. The day
// is not checked against its month and 0 passes; the year and the milliseconds are not tested.
bool CXTime::bIsValid() const {
    return static_cast<unsigned>(m_tm.tm_sec) <= 60 && static_cast<unsigned>(m_tm.tm_min) <= 59 &&
           static_cast<unsigned>(m_tm.tm_hour) <= 23 && static_cast<unsigned>(m_tm.tm_mday) <= 31 &&
           static_cast<unsigned>(m_tm.tm_mon) <= 11;
}

// Compares the fields as read, without regard to tm_isdst, so two values in the hour repeated when
// daylight saving ends are not ordered by instant. The milliseconds count only when the seconds
// are equal.
bool CXTime::operator>(const CXTime& cl) const {
    const int n = snCompare(&m_tm, &cl.m_tm);
    return n != 0 ? n > 0 : m_nMilli > cl.m_nMilli;
}

bool CXTime::operator>=(const CXTime& cl) const {
    const int n = snCompare(&m_tm, &cl.m_tm);
    return n != 0 ? n > 0 : m_nMilli >= cl.m_nMilli;
}

bool CXTime::bInitLocalTime() const {
    SYSTEMTIME st{};
    bGetAsSystemTime(st);
    return ::SetLocalTime(&st) != 0;
}

// --- Static services ------------------------------------------------------------------------------

int CXTime::snCompare(const struct tm* pstA, const struct tm* pstB) {
    if (pstA->tm_year != pstB->tm_year) return pstA->tm_year - pstB->tm_year;
    if (pstA->tm_mon != pstB->tm_mon) return pstA->tm_mon - pstB->tm_mon;
    if (pstA->tm_mday != pstB->tm_mday) return pstA->tm_mday - pstB->tm_mday;
    if (pstA->tm_hour != pstB->tm_hour) return pstA->tm_hour - pstB->tm_hour;
    if (pstA->tm_min != pstB->tm_min) return pstA->tm_min - pstB->tm_min;
    return pstA->tm_sec - pstB->tm_sec;
}

bool CXTime::UTC2Local(const struct tm& stUTC, struct tm& stLocal) {
    // The copy takes the normalisation, so the caller's structure is not changed. The separate
    // result means stLocal is written only on success.
    struct tm stCopie = stUTC;
    int64_t nTime = 0;
    struct tm stResultat {};
    if (!toolkit::bTimeGm64(&stCopie, &nTime) || !toolkit::bLocalTime64(nTime, &stResultat)) return false;
    stLocal = stResultat;
    return true;
}

bool CXTime::Local2UTC(const struct tm& stLocal, struct tm& stUTC) {
    struct tm stCopie = stLocal;
    int64_t nTime = 0;
    struct tm stResultat {};
    if (!toolkit::bMkTime64(&stCopie, &nTime) || !toolkit::bGmTime64(nTime, &stResultat)) return false;
    stUTC = stResultat;
    return true;
}

// -1 is also the count for the second just before 1970, so the answer alone does not tell that
// instant from a failure.
int64_t CXTime::s_nGetTime_t(struct tm& stTm) {
    int64_t nTime = 0;
    return toolkit::bMkTime64(&stTm, &nTime) ? nTime : -1;
}

int64_t CXTime::s_nGetTime_t_UTC(struct tm& stTm) {
    // The fields as UTC: what the local reading plus the offset of its own instant gives, without
    // the offset of another season.
    int64_t nTime = 0;
    return toolkit::bTimeGm64(&stTm, &nTime) ? nTime : -1;
}

// This is the offset in force now. It may be wrong for a date in another season, so it must not be
// used to convert stored values.
int64_t CXTime::__s_nGetOffsetMkTime() {
    return toolkit::nLocalOffset64(toolkit::nTime64());
}

int64_t CXTime::nGetCurrentTime() {
    return toolkit::nTime64();
}

int64_t CXTime::nGetCurrentTime(SYSTEMTIME* pst) {
    if (pst) ::GetSystemTime(pst);
    return toolkit::nTime64();
}

void CXTime::GetLocalTime(SYSTEMTIME* pst) {
    ::GetLocalTime(pst);
}

bool CXTime::bSetLocalTime(const SYSTEMTIME* pst) {
    return ::SetLocalTime(pst) != 0;
}

// 2024 and 2000 are leap years, 1900 is not.
bool CXTime::bBissextile(int nAnnee) {
    return nAnnee % 4 == 0 && (nAnnee % 100 != 0 || nAnnee % 400 == 0);
}

bool CXTime::bBissextile(const wchar_t* psz) {
    // A short text is padded, so "20" is tested as 2000.
    return bBissextile(__nChamp(psz, __nLongueur(psz, 4), 0, 4));
}

int CXTime::nGetDayInMonth(int nAnnee, int nMois) {
    // Must come before the table lookup, whose index is nMois - 1. February is handled apart
    // because the table holds only 28 for it.
    if (nMois < 1 || nMois > 12) return -1;
    if (nMois == 2) return bBissextile(nAnnee) ? 29 : 28;
    return tabMonth[nMois - 1];
}

int CXTime::nGetDayInMonth(const wchar_t* psz) {
    const size_t n = __nLongueur(psz, 6);
    const int nAnnee = __nChamp(psz, n, 0, 4);
    // A text that ends before the month counts as January, while a lone month digit "1" is padded
    // to October.
    int nMois = n < 4 ? 1 : __nChamp(psz, n, 4, 2);
    if (nMois == 0) nMois = 1;
    return nGetDayInMonth(nAnnee, nMois);
}

FILETIME CXTime::UnixTimeToFileTime(int64_t nTime) {
    FILETIME ft{};
    // A negative time relies on unsigned wrap-around: -1 wraps in the product and the sum brings
    // it back to one second below the 1970 value. This holds for instants from 1601 on.
    SetFileTimeValue(ft, static_cast<uint64_t>(nTime) * FILETIME_UNITS_PER_SECOND + FILETIME_UNIX_EPOCH);
    return ft;
}

int64_t CXTime::FileTimeToUnixTime(const FILETIME& ft) {
    const uint64_t nValeur = nFileTimeValue(ft);
    // Each branch subtracts the smaller value from the larger, so the unsigned difference never
    // wraps. Half a second before 1970 gives 0 here, where SetTime gives second -1.
    if (nValeur >= FILETIME_UNIX_EPOCH)
        return static_cast<int64_t>((nValeur - FILETIME_UNIX_EPOCH) / FILETIME_UNITS_PER_SECOND);
    return -static_cast<int64_t>((FILETIME_UNIX_EPOCH - nValeur) / FILETIME_UNITS_PER_SECOND);
}

int64_t CXTime::SystemTimeToUnixTime(const SYSTEMTIME& st) {
    int64_t nTime = 0;
    // The count leaves out the milliseconds and so rounds down; the correction below makes the
    // result agree with FileTimeToUnixTime. 23:59:58.500 on 31 December 1969 counts as -2 and is
    // returned as -1.
    if (!__bSystemeVersInstant(st, &nTime)) return -1;
    // Truncated toward zero: a fraction of a second before 1970 belongs to the second after it.
    return nTime < 0 && st.wMilliseconds > 0 ? nTime + 1 : nTime;
}

SYSTEMTIME CXTime::UnixTimeToSystemTime(int64_t nTime) {
    SYSTEMTIME st{};
    struct tm stTm {};
    // Unlike SetUTCTime, this passes -1 on to the conversion as an ordinary instant.
    if (toolkit::bGmTime64(nTime, &stTm)) TmToSystemTime(stTm, 0, &st);
    return st;
}
