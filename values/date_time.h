// The runtime's date-time value: a calendar date and a time of day to the millisecond in eight
// bytes, the value area of the date-time type and the head of the runtime's CDateTime record.
//
// Day numbers count days with 1 for 1 January 1800 (62,092 is 1 January 1970, 2,994,988 is
// 31 December 9999). The calendar is the Julian one up to 4 October 1582 and the Gregorian one from
// 15 October 1582, as the Julian Day Number counts: the day number is the Julian Day Number less
// 2,378,496, so the count is monotonic across the reform and the week days follow on. The ten
// days 5 to 14 October 1582 never existed; they count as 15 October 1582. Leap years: every fourth
// year up to 1582, then the Gregorian rule.
//
// No operation produces a date past 31 December 9999 or before 1 January of the year 1; shifts that
// would answer 0 and leave the value unchanged.
//
// The all-zero value is the empty date-time (a missing date in the runtime).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32_types.h"
#include "utilities/disk_file.h"

class CDureeBase;
class CTString;
class CVGBIN;
template <class T>
class CXYString;

// Statuses of the counting and reading operations.
inline constexpr int DATETIME_OK = 0;
inline constexpr int DATETIME_ERR_DATE_INVALIDE = 110;
inline constexpr int DATETIME_ERR_HEURE_INVALIDE = 111;

class CDateTimeBase {
public:
    // Month lengths of a common and of a leap year.
    static constexpr uint8_t ms_pbyNbJoursMois[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    static constexpr uint8_t ms_pbyNbJoursMoisBissextile[12] = {31, 29, 31, 30, 31, 30,
                                                                31, 31, 30, 31, 30, 31};
    // Initial texts of the runtime's date and time text values.
    static constexpr const wchar_t* ms_pcszValeurInitDate = L"";
    static constexpr const wchar_t* ms_pcszValeurInitTime = L"0000";

    static constexpr int JOUR_1_JANVIER_1970 = 62092;
    static constexpr int JOUR_31_DECEMBRE_9999 = 2994988;
    static constexpr int JOUR_1_JANVIER_AN_1 = -657072;
    static constexpr uint32_t MILLI_PAR_JOUR = 86400000;

    // --- Initialisation ---------------------------------------------------------------------------

    // The empty value.
    void InitDate();
    // Year, month and day through bModifieAnnee, bModifieMois and bModifieJour (a month or a day out
    // of range is stored all the same; a year above 9999 empties the date instead); then the hour,
    // the minute, the second and the millisecond, each only when the record's field is in range.
    void InitDate(const SYSTEMTIME* pstTime);
    // The system's local date and time; the same without the time of day; the UTC date and time.
    void InitDateCourante();
    void InitDateCouranteSansHeures();
    void InitDateCouranteUTC();
    // As InitDate(SYSTEMTIME*) from a file's time record.
    void InitDateFromXFileTime(const CDiskFile::_stXFILETIME& stTime);
    // 1 January 1970 at midnight shifted by nTime seconds. false, and the empty value, when that
    // instant lies outside the years 1 to 9999.
    bool InitDateFromTime_t(int64_t nTime);
    // Stored without any check.
    void Set(int nAnnee, int nMois, int nJour, int nHeure, int nMinute, int nSeconde, int nMilli);

    // --- Reading the parts ------------------------------------------------------------------------

    int nGetAnnee() const { return m_wAnnee; }
    int nGetMois() const { return m_byMois; }
    int nGetJour() const { return m_byJour; }
    int nGetHeure() const { return static_cast<int>(m_dwMilli / 3600000); }
    int nGetMinute() const { return static_cast<int>(m_dwMilli / 60000 % 60); }
    int nGetSeconde() const { return static_cast<int>(m_dwMilli / 1000 % 60); }
    int nGetMilli() const { return static_cast<int>(m_dwMilli % 1000); }
    bool bEstVide() const { return m_byJour == 0 && m_byMois == 0 && m_wAnnee == 0; }

    // --- Changing one part ------------------------------------------------------------------------
    // Each answers whether the value was in range.

    // Hour 0-23, minute and second 0-59, millisecond 0-999; out of range nothing changes.
    bool bModifieHeure(int n);
    bool bModifieMinute(int n);
    bool bModifieSeconde(int n);
    bool bModifieMilli(int n);
    // In range the part is stored and the day brought down to the month's last day. Out of range a
    // month or a day is stored all the same (and 0 answered), a year of 0 likewise; a year below 0
    // or above 9999 is not stored.
    bool bModifieAnnee(int n);
    bool bModifieMois(int n);
    bool bModifieJour(int n);
    // The same on separate fields, except that an out-of-range value is refused and nothing stored.
    static bool __bModifieAnnee(int* pnJour, int* pnMois, int* pnAnnee, int n);
    static bool __bModifieMois(int* pnJour, int* pnMois, int* pnAnnee, int n);
    static bool __bModifieJour(int* pnJour, int* pnMois, int* pnAnnee, int n);

    // --- Calendar arithmetic ----------------------------------------------------------------------
    // A refused shift leaves the value unchanged.

    // The empty value answers true unchanged; otherwise the date must be valid and the result lie
    // within the years 1 to 9999.
    bool bDecaleJour(int n);
    // The day is brought down to the last day of the resulting month.
    bool bDecaleMois(int n);
    bool bDecaleAnnee(int n);
    // The time of day shifted; whole days and the carry move the date through bDecaleJour.
    bool bDecaleMilli(int64_t n);

    // --- Counting and comparing -------------------------------------------------------------------

    // The day number of the valid date: DATETIME_OK, or DATETIME_ERR_DATE_INVALIDE.
    int nVersEntier(int* pn) const;
    // The day number of a valid date, 0 when it is not valid.
    static int s_nDateVersEntier(int nJour, int nMois, int nAnnee);
    // 0 for Sunday to 6 for Saturday; -1 when the day or the month is not in the calendar.
    int nGetJourDeLaSemaine() const;
    // 1 for 1 January; 0 when the month is not 1 to 12.
    int nGetJourDansAnnee() const;
    // The length of a month (1 to 12) in a year; 0 for another month.
    static int s_nGetNbJourMois(int nMois, int nAnnee);
    static bool s_bBissextile(int nAnnee);
    // Milliseconds since 1 January 1970 at midnight (the day counted as 0 when the date has no
    // day number).
    int64_t VersMsDepuis1Janvier1970() const;
    // The Julian Day Number; 0 when the day or the month is not in the calendar.
    int nVersJourJulien() const;
    // The ISO 8601 week date: year, week and week day 1 (Monday) to 7 (Sunday); all 0 for an
    // invalid date.
    void VersISO8601YWD(int& nAnnee, int& nSemaine, int& nJour) const;
    // 1, 0 or -1: the first later, equal, earlier (the date, then the time of day).
    static int nCompare(const CDateTimeBase* pclA, const CDateTimeBase* pclB);
    static int s_nCompareDateSeule(const CDateTimeBase* pclA, const CDateTimeBase* pclB);
    // *pn = day number of A - day number of B; false (and 0) when either date is invalid.
    static bool bCalculeDiffJour(const CDateTimeBase* pclA, const CDateTimeBase* pclB, int* pn);
    // The duration from B to A. With bValide an invalid date answers DATETIME_ERR_DATE_INVALIDE
    // and gives no result; without, a date without a day number counts as day 0.
    static int nCalculeDureeEx(const CDateTimeBase* pclA, const CDateTimeBase* pclB, int bValide,
                               CDureeBase* pclDuree);
    static int nCalculeDuree(const CDateTimeBase* pclA, const CDateTimeBase* pclB, CDureeBase* pclDuree);

    // --- System time and time zones ---------------------------------------------------------------

    // The fields into a system record (the week day is left alone); DATETIME_OK.
    int nVersSysteme(SYSTEMTIME* pstTime) const;
    // The value read as UTC (local) and converted to local time (UTC), daylight saving included;
    // false, and nothing changed, when the conversion fails or leaves the years 1 to 9999.
    bool bUTC2Local();
    bool bLocal2UTC();

    // --- The 8-bit and wide digit texts (date_time_text.cpp) --------------------------------------
    // The date-time text is the 17 digits AAAAMMJJHHMMSSmmm; a date AAAAMMJJ; a time HHMMSS followed
    // by one to three fraction digits. Writers do not check the size of the caller's buffer, which
    // holds the digits asked for and a terminator.

    // The decimal value of the field of nLen characters at nPos: a null or empty text, or a text
    // that ends before the field does, gives 0, except that with bEchelle and nPos inside the text
    // the field is shortened to what the text holds and the value multiplied by 10 for each missing
    // character. Leading blanks and a sign are accepted; the number stops at the first non-digit.
    // Values beyond the int range are held at its ends.
    static int nGetPropDateTime(const wchar_t* psz, size_t nPos, size_t nLen, int bEchelle);
    static int nGetPropDateTime(const char* psz, size_t nPos, size_t nLen, int bEchelle);
    // When the field fits in nTotal characters, the value's last nLen decimal digits right-aligned
    // in it, zeros on the left; otherwise zeros from nPos up to nTotal. The text is terminated at
    // nTotal.
    static void SetPropDateTime(char* psz, size_t nPos, size_t nLen, int nValeur, size_t nTotal);
    static void SetPropDateTime(wchar_t* psz, size_t nPos, size_t nLen, int nValeur, size_t nTotal);

    // The first n (at most 17) digits of the date-time text, terminated.
    void VersChaine(char* psz, size_t n) const;
    void VersChaine(wchar_t* psz, size_t n) const;
    // The first n (at most 8) digits of the date / (at most 9) of HHMMSSmmm, terminated.
    int nVersDate(char* psz, size_t n) const;
    int nVersDate(wchar_t* psz, size_t n) const;
    int nVersHeure(char* psz, size_t n) const;
    int nVersHeure(wchar_t* psz, size_t n) const;
    // A copy of the 17-digit text from the C allocator (STR_Delete), null when it failed.
    wchar_t* pszCreeChaine() const;
    // The 17-digit wide text.
    void VersChaine(CTString* pcl) const;
    CTString VersChaine() const;
    // The 17-digit text into a shared string: 0, or the string allocator's status.
    int nVersChaine(CXYString<wchar_t>* pcl) const;
    // The 17 digits as bytes: the binary's sizing status (0 on success). The second argument is
    // not used.
    int nVersBinaire(CVGBIN* pcl, unsigned nInutilise) const;
    // "year-month-day hour:minute:second,millisecond" without leading zeros.
    CTString VersChaineFormate() const;

    // Unchecked readers: whatever the digits give is stored. The milliseconds become 0; year, month
    // and day come from positions 0, 4 and 6; a text of 9 characters or more carries the time from
    // position 8.
    void FromString(const wchar_t* psz);
    void FromString(const char* psz);
    // The date part alone / the time part alone (HHMMSS and the fraction: three digits are
    // milliseconds, two hundredths, one tenths).
    template <class T>
    void __SetPartieDate(const T* psz);
    template <class T>
    void __SetPartieHeure(const T* psz);

    // Checked readers: the part is set and true answered only for a valid text; otherwise nothing
    // changes. A date needs 8 digits of a calendar date (year at most 9999). A time: empty is
    // midnight; 2, 4 or 6 or more digits, a non-digit after the sixth ending the text; 7, 8 and 9
    // digits carry tenths, hundredths and milliseconds.
    bool __bSetPartieDateValide(const char* psz);
    bool __bSetPartieHeureValide(const char* psz);

    // The binary's bytes (at most 17) as a digit text: milliseconds 0, then the date and, past 8
    // characters, the time. The unchecked form stores what the digits give; the checked one
    // answers DATETIME_ERR_DATE_INVALIDE or DATETIME_ERR_HEURE_INVALIDE for a part that does not
    // read (that part unchanged), DATETIME_OK otherwise. The second argument is not used.
    void DepuisBinaire(const CVGBIN* pcl, unsigned nInutilise);
    int nDepuisBinaireValide(const CVGBIN* pcl, unsigned nInutilise);

    // System records from texts: the date (time 0) / the time (date 0); DATETIME_OK.
    static int nDateVersSysteme(const wchar_t* psz, SYSTEMTIME* pstTime);
    static int nHeureVersSysteme(const wchar_t* psz, SYSTEMTIME* pstTime);

    // Partial texts: an empty text is below any other; otherwise the texts compare over the length
    // of the shorter, so that a text that begins the other is equal to it. -1, 0 or 1.
    static int nCompareDate(const wchar_t* pszA, const wchar_t* pszB);
    static int nCompareHeure(const wchar_t* pszA, const wchar_t* pszB);
    // The value's 17-digit text against a partial text.
    static int nCompare(const CDateTimeBase* pcl, const wchar_t* psz);

    // The fields, in this order: one 32-bit packed date (day in the lowest byte, the year in the
    // upper half) and the time of day.
    uint8_t m_byJour;
    uint8_t m_byMois;
    uint16_t m_wAnnee;
    uint32_t m_dwMilli;

private:
    uint32_t _nDatePackee() const {
        return static_cast<uint32_t>(m_byJour) | static_cast<uint32_t>(m_byMois) << 8 |
               static_cast<uint32_t>(m_wAnnee) << 16;
    }
    // Brings the day down to the month's last day when day, month and year are all set.
    void __nRectifieFinMois();
    void _SetPartiesHeure(uint32_t nHeure, uint32_t nMinute, uint32_t nSeconde, uint32_t nMilli);
    template <class T>
    void _VersChiffres(T* psz, size_t nDebut, size_t nFin) const;
};

static_assert(sizeof(CDateTimeBase) == 8, "a date-time value is 8 bytes");

// The runtime's date-time record, which begins with the date-time value.
class CDateTime : public CDateTimeBase {};

// The day number of a date (with bValide, year 1 to 9999, month 1 to 12 and day 1 to 31 are
// required first); false when the date has none.
bool __bDateVersEntier(int nJour, int nMois, int nAnnee, bool bValide, int* pn);
// The date of a day number; false outside 1 January 1 to 31 December 9999.
bool __bEntierVersDate(int n, int* pnJour, int* pnMois, int* pnAnnee);
