/*
 * Holds a calendar date as separate day, month and year fields plus the milliseconds since
 * midnight, and does its arithmetic by passing through a linear day number. Day shifts,
 * differences and week days go from the fields to a Julian Day Number, then to a day number in
 * which 1 is 1 January 1800; shifts by month or year work on the fields directly and then cut the
 * day to the month's length. A zero in a date field stands for a missing part, which the setters
 * tolerate and strict conversions refuse. Time shifts carry whole days into the date shift, and
 * system times enter through the same setters as single parts.
 */
#include "values/date_time.h"

#include <climits>

#include "platform/win32_time.h"
#include "values/duration.h"
#include "values/xtime.h"

namespace {

// Day number = Julian Day Number - this.
constexpr int kDecalageJulien = 2378496;
// The Julian Day Number of 15 October 1582, the first Gregorian day.
constexpr int kPremierJourGregorien = 2299161;
// The day number is widened before multiplying because the product does not fit in 32 bits.
// Subtracting it moves the origin of a millisecond count from day number 0 to 1970.
constexpr int64_t kMsAu1Janvier1970 = static_cast<int64_t>(CDateTimeBase::JOUR_1_JANVIER_1970) * 86400000;

bool __bMoisValide(int nMois) {
    return nMois >= 1 && nMois <= 12;
}

// The Julian Day Number of a date whose month is 1 to 12 and year 0 or more: Julian calendar up to
// 4 October 1582, Gregorian from 15 October 1582, the days between counting as 15 October.
int __nJourJulien(int nJour, int nMois, int nAnnee) {
    if (nAnnee == 1582 && nMois == 10 && nJour >= 5 && nJour <= 14) nJour = 15;
    // The year is counted from March: January and February become months 10 and 11 of the previous
    // year, so a leap day falls at the end and needs no special case. Adding 4800 keeps y
    // positive, which the truncating divisions rely on.
    const int a = (14 - nMois) / 12;
    const int y = nAnnee + 4800 - a;
    const int m = nMois + 12 * a - 3;
    const int nBase = nJour + (153 * m + 2) / 5 + 365 * y + y / 4;
    const bool bJulien = nAnnee < 1582 || (nAnnee == 1582 && (nMois < 10 || (nMois == 10 && nJour <= 4)));
    // The two constants make the calendars meet without a gap: 4 October 1582 gives 2331243 -
    // 32083 = 2299160, and 15 October 1582 gives 2331254 - 63 + 15 - 32045 = 2299161.
    return bJulien ? nBase - 32083 : nBase - y / 100 + y / 400 - 32045;
}

// The date of a Julian Day Number (year 0 or more).
void __JourJulienVersDate(int nJulien, int* pnJour, int* pnMois, int* pnAnnee) {
    // Inverse of __nJourJulien. b counts Gregorian centuries and stays 0 for a Julian date, where
    // the plain four-year cycle is enough; c is then the day within the century or, for a Julian
    // date, since the origin.
    int b = 0, c = 0;
    if (nJulien >= kPremierJourGregorien) {
        const int a = nJulien + 32044;
        b = (4 * a + 3) / 146097;
        c = a - 146097 * b / 4;
    } else {
        c = nJulien + 32082;
    }
    // d is the year within c, e the day of that March-based year and m its month from 0 (March) to
    // 11 (February). m / 10 is 1 only for January and February, which brings them back to months 1
    // and 2 of the following year.
    const int d = (4 * c + 3) / 1461;
    const int e = c - 1461 * d / 4;
    const int m = (5 * e + 2) / 153;
    *pnJour = e - (153 * m + 2) / 5 + 1;
    *pnMois = m + 3 - 12 * (m / 10);
    *pnAnnee = 100 * b + d - 4800 + m / 10;
}

int __nModulo(int64_t n, int nDiviseur) {
    // The C++ remainder takes the sign of the dividend, and day numbers before 1800 can make it
    // negative. For 1 January of year 1 the week-day sum is -1, which must become 6 (Saturday).
    const int nReste = static_cast<int>(n % nDiviseur);
    return nReste < 0 ? nReste + nDiviseur : nReste;
}

// The week day (0 Sunday) of a day number.
int __nJourSemaine(int n) {
    // The added constant aligns the remainder with Sunday = 0: day number 1, 1 January 1800, gives
    // 657072 % 7 = 3, a Wednesday.
    return __nModulo(static_cast<int64_t>(n) + 657071, 7);
}

// The Julian Day Number of the Monday that starts week 1 of an ISO year.
int __nDebutSemaine1(int nAnnee) {
    // 4 January is in week 1 of its ISO year by definition, so stepping back to its Monday gives
    // the start. For 2020 it is a Saturday: (6 + 6) % 7 = 5 days back, 30 December 2019.
    const int nJulien4Janvier = __nJourJulien(4, 1, nAnnee);
    const int nLundiAZero = (__nJourSemaine(nJulien4Janvier - kDecalageJulien) + 6) % 7;
    return nJulien4Janvier - nLundiAZero;
}

// The month must be valid: s_nGetNbJourMois answers 0 for another month, and the day would be cut
// to 0. The callers check it first.
int __nJourMaxMois(int nJour, int nMois, int nAnnee) {
    const int nMax = CDateTimeBase::s_nGetNbJourMois(nMois, nAnnee);
    return nJour > nMax ? nMax : nJour;
}

}  // namespace

// bValide limits the year to 1 to 9999; without it year 0 and years past 9999 pass too. The month
// and the day within its month are checked in both modes. pn may be null for a mere check and is
// left untouched on failure.
bool __bDateVersEntier(int nJour, int nMois, int nAnnee, bool bValide, int* pn) {
    if (bValide && (nJour < 1 || nJour > 31 || nAnnee < 1 || nAnnee > 9999)) return false;
    if (!__bMoisValide(nMois) || nAnnee < 0) return false;
    if (nJour < 1 || nJour > CDateTimeBase::s_nGetNbJourMois(nMois, nAnnee)) return false;
    if (pn) *pn = __nJourJulien(nJour, nMois, nAnnee) - kDecalageJulien;
    return true;
}

// Outside years 1 to 9999 the answer is false and the three outputs keep their previous contents.
bool __bEntierVersDate(int n, int* pnJour, int* pnMois, int* pnAnnee) {
    if (n < CDateTimeBase::JOUR_1_JANVIER_AN_1 || n > CDateTimeBase::JOUR_31_DECEMBRE_9999) return false;
    __JourJulienVersDate(n + kDecalageJulien, pnJour, pnMois, pnAnnee);
    return true;
}

// --- Initialisation -------------------------------------------------------------------------------

void CDateTimeBase::InitDate() {
    m_byJour = 0;
    m_byMois = 0;
    m_wAnnee = 0;
    m_dwMilli = 0;
}

// A null pointer leaves the value as it was. A time part out of range is skipped, so the one
// already in the value stays; the time is taken even when the year is too large and the date is
// cleared.
void CDateTimeBase::InitDate(const SYSTEMTIME* pstTime) {
    if (pstTime == nullptr) return;
    if (pstTime->wYear > 9999) {
        // A year the value cannot hold: the date is missing rather than wrong.
        m_byJour = 0;
        m_byMois = 0;
        m_wAnnee = 0;
    } else {
        // The day goes last: bModifieJour cuts it to the length of the month, which needs the new
        // year and month in place. Set earlier, a 31 could be cut by the old month.
        bModifieAnnee(pstTime->wYear);
        bModifieMois(pstTime->wMonth);
        bModifieJour(pstTime->wDay);
    }
    if (pstTime->wHour < 24) bModifieHeure(pstTime->wHour);
    if (pstTime->wMinute < 60) bModifieMinute(pstTime->wMinute);
    if (pstTime->wSecond < 60) bModifieSeconde(pstTime->wSecond);
    if (pstTime->wMilliseconds < 1000) bModifieMilli(pstTime->wMilliseconds);
}

void CDateTimeBase::InitDateCourante() {
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    InitDate(&st);
}

void CDateTimeBase::InitDateCouranteSansHeures() {
    InitDateCourante();
    m_dwMilli = 0;
}

void CDateTimeBase::InitDateCouranteUTC() {
    SYSTEMTIME st{};
    ::GetSystemTime(&st);
    // Set replaces the whole value without checks, unlike InitDate, which goes through the
    // checking setters.
    Set(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

void CDateTimeBase::InitDateFromXFileTime(const CDiskFile::_stXFILETIME& stTime) {
    SYSTEMTIME st{};
    st.wYear = stTime.wYear;
    st.wMonth = stTime.wMonth;
    st.wDay = stTime.wDay;
    st.wHour = stTime.wHour;
    st.wMinute = stTime.wMinute;
    st.wSecond = stTime.wSecond;
    st.wMilliseconds = stTime.wMilliseconds;
    InitDate(&st);
}

// Starts from midnight on 1 January 1970 and shifts by the seconds, so negative times work: -1
// gives 31 December 1969 at 23:59:59. If the product overflows or the result leaves years 1 to
// 9999, the value is cleared and the answer is false.
bool CDateTimeBase::InitDateFromTime_t(int64_t nTime) {
    Set(1970, 1, 1, 0, 0, 0, 0);
    int64_t nMilli = 0;
    if (!__builtin_mul_overflow(nTime, static_cast<int64_t>(1000), &nMilli) && bDecaleMilli(nMilli))
        return true;
    InitDate();
    return false;
}

// Nothing is validated or cut to the month here: the parts are narrowed to the field widths, so
// the caller must pass values in range.
void CDateTimeBase::Set(int nAnnee, int nMois, int nJour, int nHeure, int nMinute, int nSeconde, int nMilli) {
    m_wAnnee = static_cast<uint16_t>(nAnnee);
    m_byMois = static_cast<uint8_t>(nMois);
    m_byJour = static_cast<uint8_t>(nJour);
    m_dwMilli =
        static_cast<uint32_t>(static_cast<int64_t>(nHeure) * 3600000 + static_cast<int64_t>(nMinute) * 60000 +
                              static_cast<int64_t>(nSeconde) * 1000 + nMilli);
}

// --- Changing one part ----------------------------------------------------------------------------

void CDateTimeBase::_SetPartiesHeure(uint32_t nHeure, uint32_t nMinute, uint32_t nSeconde, uint32_t nMilli) {
    m_dwMilli = nHeure * 3600000 + nMinute * 60000 + nSeconde * 1000 + nMilli;
}

// The time is stored as one count, so changing one part means splitting it and rebuilding it from
// the other three. An hour out of range changes nothing; the minute, second and millisecond
// setters work the same way.
bool CDateTimeBase::bModifieHeure(int n) {
    if (n < 0 || n > 23) return false;
    _SetPartiesHeure(static_cast<uint32_t>(n), static_cast<uint32_t>(nGetMinute()),
                     static_cast<uint32_t>(nGetSeconde()), static_cast<uint32_t>(nGetMilli()));
    return true;
}

bool CDateTimeBase::bModifieMinute(int n) {
    if (n < 0 || n > 59) return false;
    _SetPartiesHeure(static_cast<uint32_t>(nGetHeure()), static_cast<uint32_t>(n),
                     static_cast<uint32_t>(nGetSeconde()), static_cast<uint32_t>(nGetMilli()));
    return true;
}

bool CDateTimeBase::bModifieSeconde(int n) {
    if (n < 0 || n > 59) return false;
    _SetPartiesHeure(static_cast<uint32_t>(nGetHeure()), static_cast<uint32_t>(nGetMinute()),
                     static_cast<uint32_t>(n), static_cast<uint32_t>(nGetMilli()));
    return true;
}

bool CDateTimeBase::bModifieMilli(int n) {
    if (n < 0 || n > 999) return false;
    _SetPartiesHeure(static_cast<uint32_t>(nGetHeure()), static_cast<uint32_t>(nGetMinute()),
                     static_cast<uint32_t>(nGetSeconde()), static_cast<uint32_t>(n));
    return true;
}

void CDateTimeBase::__nRectifieFinMois() {
    // A date with a missing part is left alone, since the length of its month is not known yet.
    // This lets the parts be set one by one in any order.
    if (m_byJour == 0 || m_byMois == 0 || m_wAnnee == 0 || !__bMoisValide(m_byMois)) return;
    m_byJour = static_cast<uint8_t>(__nJourMaxMois(m_byJour, m_byMois, m_wAnnee));
}

// 0 is stored, making the year missing, yet answers false; other values out of range leave the
// year unchanged.
bool CDateTimeBase::bModifieAnnee(int n) {
    if (n < 0 || n > 9999) return false;  // would be a year past 9999 in 16 bits
    m_wAnnee = static_cast<uint16_t>(n);
    if (n == 0) return false;
    __nRectifieFinMois();
    return true;
}

bool CDateTimeBase::bModifieMois(int n) {
    // The month is stored before the test, so a refused value stays in the field, reduced to 8
    // bits. Callers that need the old month must save it; bModifieJour behaves the same way.
    m_byMois = static_cast<uint8_t>(n);
    if (!__bMoisValide(n)) return false;
    __nRectifieFinMois();
    return true;
}

bool CDateTimeBase::bModifieJour(int n) {
    m_byJour = static_cast<uint8_t>(n);
    if (n < 1 || n > 31) return false;
    __nRectifieFinMois();
    return true;
}

// Works on separate integers rather than on the fields. Unlike the member setters, this one and
// the two after it change nothing when they refuse a value. The day is cut only when the other
// parts are known: 29 February moved to 2023 becomes the 28th.
bool CDateTimeBase::__bModifieAnnee(int* pnJour, int* pnMois, int* pnAnnee, int n) {
    if (n < 1 || n > 9999) return false;
    *pnAnnee = n;
    if (*pnJour != 0 && __bMoisValide(*pnMois)) *pnJour = __nJourMaxMois(*pnJour, *pnMois, n);
    return true;
}

bool CDateTimeBase::__bModifieMois(int* pnJour, int* pnMois, int* pnAnnee, int n) {
    if (!__bMoisValide(n)) return false;
    *pnMois = n;
    if (*pnJour != 0 && *pnAnnee != 0) *pnJour = __nJourMaxMois(*pnJour, n, *pnAnnee);
    return true;
}

bool CDateTimeBase::__bModifieJour(int* pnJour, int* pnMois, int* pnAnnee, int n) {
    if (n < 1 || n > 31) return false;
    *pnJour = (*pnAnnee != 0 && __bMoisValide(*pnMois)) ? __nJourMaxMois(n, *pnMois, *pnAnnee) : n;
    return true;
}

// --- Calendar arithmetic --------------------------------------------------------------------------

bool CDateTimeBase::bDecaleJour(int n) {
    // A value that bEstVide reports as empty is left alone and counts as success, so bDecaleMilli
    // can still change its time.
    if (bEstVide()) return true;
    int nJour = 0;
    if (!__bDateVersEntier(m_byJour, m_byMois, m_wAnnee, true, &nJour)) return false;
    // The sum is made and checked in 64 bits because a large n could overflow an int. The fields
    // are written only once the target date is known, so a failure leaves the value intact.
    const int64_t nCible = static_cast<int64_t>(nJour) + n;
    if (nCible < JOUR_1_JANVIER_AN_1 || nCible > JOUR_31_DECEMBRE_9999) return false;
    int d = 0, m = 0, y = 0;
    if (!__bEntierVersDate(static_cast<int>(nCible), &d, &m, &y)) return false;
    m_byJour = static_cast<uint8_t>(d);
    m_byMois = static_cast<uint8_t>(m);
    m_wAnnee = static_cast<uint16_t>(y);
    return true;
}

bool CDateTimeBase::bDecaleMois(int n) {
    if (!__bMoisValide(m_byMois) || m_wAnnee < 1 || m_wAnnee > 9999) return false;
    // Division truncates toward zero, so the month sum lies between -10 and 23 and one correction
    // by 12 is enough. 31 March 2024 shifted by -13 gives year 2023 and month 2, then the day is
    // cut to 28. Shifting back does not restore a cut day.
    int64_t nAnnee = m_wAnnee + n / 12;
    int nMois = m_byMois + n % 12;
    if (nMois > 12) {
        nMois -= 12;
        ++nAnnee;
    } else if (nMois < 1) {
        nMois += 12;
        --nAnnee;
    }
    if (nAnnee < 1 || nAnnee > 9999) return false;
    m_wAnnee = static_cast<uint16_t>(nAnnee);
    m_byMois = static_cast<uint8_t>(nMois);
    __nRectifieFinMois();
    return true;
}

bool CDateTimeBase::bDecaleAnnee(int n) {
    if (m_wAnnee < 1 || m_wAnnee > 9999) return false;
    const int64_t nAnnee = static_cast<int64_t>(m_wAnnee) + n;
    if (nAnnee < 1 || nAnnee > 9999) return false;
    m_wAnnee = static_cast<uint16_t>(nAnnee);
    // 29 February 2024 shifted by one year becomes 28 February 2025.
    __nRectifieFinMois();
    return true;
}

bool CDateTimeBase::bDecaleMilli(int64_t n) {
    int64_t nTotal = 0;
    if (__builtin_add_overflow(static_cast<int64_t>(m_dwMilli), n, &nTotal)) return false;
    int64_t nJours = nTotal / MILLI_PAR_JOUR;
    int64_t nReste = nTotal % MILLI_PAR_JOUR;
    // The remainder must be a time of day, so a negative one borrows a day: -1000 ms from midnight
    // becomes 23:59:59 on the day before.
    if (nReste < 0) {
        nReste += MILLI_PAR_JOUR;
        --nJours;
    }
    // A shift that stays within the day needs no valid date. Otherwise the date moves first, and
    // the time is written only if that succeeds, so a failure changes neither.
    if (nJours != 0) {
        if (nJours < INT_MIN || nJours > INT_MAX || !bDecaleJour(static_cast<int>(nJours))) return false;
    }
    m_dwMilli = static_cast<uint32_t>(nReste);
    return true;
}

// --- Counting and comparing -----------------------------------------------------------------------

int CDateTimeBase::nVersEntier(int* pn) const {
    return __bDateVersEntier(m_byJour, m_byMois, m_wAnnee, true, pn) ? DATETIME_OK
                                                                     : DATETIME_ERR_DATE_INVALIDE;
}

// An invalid date answers 0, which is also the number of 31 December 1799.
int CDateTimeBase::s_nDateVersEntier(int nJour, int nMois, int nAnnee) {
    int n = 0;
    return __bDateVersEntier(nJour, nMois, nAnnee, true, &n) ? n : 0;
}

// The check is the loose one, so a date in year 0 has a week day too; an invalid date answers -1,
// as 0 is Sunday.
int CDateTimeBase::nGetJourDeLaSemaine() const {
    int n = 0;
    if (!__bDateVersEntier(m_byJour, m_byMois, m_wAnnee, false, &n)) return -1;
    return __nJourSemaine(n);
}

// Adds the lengths of the months before: 1 March 2024 gives 1 + 31 + 29 = 61. Only the month is
// checked.
int CDateTimeBase::nGetJourDansAnnee() const {
    if (!__bMoisValide(m_byMois)) return 0;
    int n = m_byJour;
    for (int i = 1; i < m_byMois; ++i) n += s_nGetNbJourMois(i, m_wAnnee);
    return n;
}

bool CDateTimeBase::s_bBissextile(int nAnnee) {
    if (nAnnee % 4 != 0) return false;
    // Up to 1582 the Julian rule applies, matching __nJourJulien: 1500 is a leap year, 1700 is
    // not, 2000 is.
    if (nAnnee <= 1582) return true;
    return nAnnee % 100 != 0 || nAnnee % 400 == 0;
}

int CDateTimeBase::s_nGetNbJourMois(int nMois, int nAnnee) {
    if (!__bMoisValide(nMois)) return 0;
    return s_bBissextile(nAnnee) ? ms_pbyNbJoursMoisBissextile[nMois - 1] : ms_pbyNbJoursMois[nMois - 1];
}

int64_t CDateTimeBase::VersMsDepuis1Janvier1970() const {
    int n = 0;
    // An invalid or missing date counts as day number 0, so the result is then the time of day
    // minus the 1970 offset, not an error. Valid dates before 1970 give negative counts.
    if (!__bDateVersEntier(m_byJour, m_byMois, m_wAnnee, false, &n)) n = 0;
    return static_cast<int64_t>(n) * MILLI_PAR_JOUR + m_dwMilli - kMsAu1Janvier1970;
}

int CDateTimeBase::nVersJourJulien() const {
    if (!__bMoisValide(m_byMois) || m_byJour == 0) return 0;
    return __nJourJulien(m_byJour, m_byMois, m_wAnnee);
}

void CDateTimeBase::VersISO8601YWD(int& nAnnee, int& nSemaine, int& nJour) const {
    int n = 0;
    if (!__bDateVersEntier(m_byJour, m_byMois, m_wAnnee, true, &n)) {
        nAnnee = nSemaine = nJour = 0;
        return;
    }
    // Turns Sunday = 0 into the ISO numbering, Monday 1 to Sunday 7.
    nJour = (__nJourSemaine(n) + 6) % 7 + 1;
    const int nJulien = n + kDecalageJulien;
    nAnnee = m_wAnnee;
    int nDebut = __nDebutSemaine1(nAnnee);
    // The first days of January can belong to the last week of the year before. 1 January 2021
    // precedes 4 January, so it is counted from 30 December 2019: 368 / 7 + 1 = week 53 of 2020.
    if (nJulien < nDebut) {
        --nAnnee;
        nDebut = __nDebutSemaine1(nAnnee);
    }
    nSemaine = (nJulien - nDebut) / 7 + 1;
    if (nSemaine >= 52) {
        // The last days of December can belong to week 1 of the next year: 31 December 2024 first
        // gives week 53, but week 1 of 2025 starts on 30 December. The test uses m_wAnnee because
        // nAnnee may already have been lowered.
        const int nDebutSuivant = __nDebutSemaine1(m_wAnnee + 1);
        if (nJulien >= nDebutSuivant) {
            nAnnee = m_wAnnee + 1;
            nSemaine = (nJulien - nDebutSuivant) / 7 + 1;
        }
    }
}

int CDateTimeBase::nCompare(const CDateTimeBase* pclA, const CDateTimeBase* pclB) {
    const int n = s_nCompareDateSeule(pclA, pclB);
    if (n != 0) return n;
    if (pclA->m_dwMilli == pclB->m_dwMilli) return 0;
    return pclA->m_dwMilli > pclB->m_dwMilli ? 1 : -1;
}

// Compares the packed fields rather than day numbers, so incomplete or invalid dates can be
// ordered too and no conversion can fail.
int CDateTimeBase::s_nCompareDateSeule(const CDateTimeBase* pclA, const CDateTimeBase* pclB) {
    const uint32_t nA = pclA->_nDatePackee(), nB = pclB->_nDatePackee();
    if (nA == nB) return 0;
    return nA > nB ? 1 : -1;
}

bool CDateTimeBase::bCalculeDiffJour(const CDateTimeBase* pclA, const CDateTimeBase* pclB, int* pn) {
    int nA = 0, nB = 0;
    const bool b = __bDateVersEntier(pclA->m_byJour, pclA->m_byMois, pclA->m_wAnnee, true, &nA) &&
                   __bDateVersEntier(pclB->m_byJour, pclB->m_byMois, pclB->m_wAnnee, true, &nB);
    if (pn) *pn = b ? nA - nB : 0;
    return b;
}

// Computes A minus B. With bValide at 0 an invalid date counts as day number 0, so two values
// without a date give the difference of their times. pclDuree may be null to check only the dates,
// and it is not written on error.
int CDateTimeBase::nCalculeDureeEx(const CDateTimeBase* pclA, const CDateTimeBase* pclB, int bValide,
                                   CDureeBase* pclDuree) {
    int nA = 0, nB = 0;
    const bool bA = __bDateVersEntier(pclA->m_byJour, pclA->m_byMois, pclA->m_wAnnee, bValide != 0, &nA);
    const bool bB = __bDateVersEntier(pclB->m_byJour, pclB->m_byMois, pclB->m_wAnnee, bValide != 0, &nB);
    if (bValide && (!bA || !bB)) return DATETIME_ERR_DATE_INVALIDE;
    if (!bA) nA = 0;
    if (!bB) nB = 0;
    if (pclDuree)
        pclDuree->m_llDuree = (static_cast<int64_t>(nA) * MILLI_PAR_JOUR + pclA->m_dwMilli) -
                              (static_cast<int64_t>(nB) * MILLI_PAR_JOUR + pclB->m_dwMilli);
    return DATETIME_OK;
}

int CDateTimeBase::nCalculeDuree(const CDateTimeBase* pclA, const CDateTimeBase* pclB, CDureeBase* pclDuree) {
    return nCalculeDureeEx(pclA, pclB, 1, pclDuree);
}

// --- System time and time zones -------------------------------------------------------------------

int CDateTimeBase::nVersSysteme(SYSTEMTIME* pstTime) const {
    pstTime->wYear = m_wAnnee;
    pstTime->wMonth = m_byMois;
    pstTime->wDay = m_byJour;
    pstTime->wHour = static_cast<WORD>(nGetHeure());
    pstTime->wMinute = static_cast<WORD>(nGetMinute());
    pstTime->wSecond = static_cast<WORD>(nGetSeconde());
    pstTime->wMilliseconds = static_cast<WORD>(nGetMilli());
    return DATETIME_OK;
}

namespace {

bool __bConvertit(CDateTimeBase* pcl, bool (*pfConversion)(const SYSTEMTIME*, SYSTEMTIME*)) {
    SYSTEMTIME stSource{}, stCible{};
    pcl->nVersSysteme(&stSource);
    if (!pfConversion(&stSource, &stCible)) return false;
    // Checked before InitDate, which would clear the date for a year past 9999. When the
    // conversion or this check fails, the value keeps its old contents.
    if (stCible.wYear < 1 || stCible.wYear > 9999) return false;
    pcl->InitDate(&stCible);
    return true;
}

}  // namespace

bool CDateTimeBase::bUTC2Local() {
    return __bConvertit(this, bUTCVersLocal);
}

bool CDateTimeBase::bLocal2UTC() {
    return __bConvertit(this, bLocalVersUTC);
}
