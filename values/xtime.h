// The plug-in's calendar date-time: the C library's broken-down time plus milliseconds. It reads and
// writes the host language's date and time texts, converts to and from time_t, struct tm, SYSTEMTIME,
// FILETIME, the MS-DOS packed date and time and the runtime's CDateTime, writes ODBC-style literals
// and readable texts, and gives the bounds of a partial date or time for searches on a day or an
// hour.
//
// Host texts: a date "AAAAMMJJ", a time "HHMMSS" followed by fraction digits (two of hundredths or
// three of milliseconds), a date-time the date followed by the time, optionally with one blank
// between them.
//
// Instants are 64-bit counts of seconds since 1970 on every build (no end in 2038); local time is
// the process's zone, daylight saving included, and every conversion uses the offset in force at
// the instant it converts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "platform/win32_types.h"

class CDateTime;
class CTString;

// A local time into UTC: false (the output untouched) when the year or the month is 0 or the
// fields name no instant; the day of week is filled, the milliseconds copied.
bool bLocalVersUTC(const SYSTEMTIME* pstLocal, SYSTEMTIME* pstUTC);
// A UTC time into local time: the same rules.
bool bUTCVersLocal(const SYSTEMTIME* pstUTC, SYSTEMTIME* pstLocal);

class CXTime {
public:
    // The days of the months of a common year.
    static constexpr int tabMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Room the Format writers need: 256 characters and a terminator.
    static constexpr size_t FORMAT_MAX = 256;

    // --- Construction and assignment --------------------------------------------------------------
    // The milliseconds are 0 unless the source has them.

    // The zero value: year 0, 1 January, midnight, week day and year day not known (-1), daylight
    // saving not known (-1).
    CXTime();
    CXTime(const CXTime& cl) = default;
    CXTime& operator=(const CXTime& cl) = default;
    virtual ~CXTime();
    // Month <= 0 gives January, day <= 0 the first; the time as given; nDST is tm_isdst.
    CXTime(int nAnnee, int nMois, int nJour, int nHeure, int nMinute, int nSeconde, int nDST);
    CXTime(uint16_t wDateDOS, uint16_t wHeureDOS, int nDST);
    CXTime(const SYSTEMTIME& st, int nDST);
    // The local time of a time_t; -1 or an instant that cannot be broken down gives the zero value.
    explicit CXTime(int64_t nTime);
    // The local time of a UTC file time; one that cannot be converted gives the zero value.
    CXTime(const FILETIME& ft, int nDST);
    CXTime& operator=(int64_t nTime) {
        SetTime(nTime);
        return *this;
    }

    void SetTo0();
    void SetTime(const CXTime& cl) { *this = cl; }
    void SetTime(int nAnnee, int nMois, int nJour, int nHeure, int nMinute, int nSeconde, int nDST);
    void SetTime(uint16_t wDateDOS, uint16_t wHeureDOS, int nDST);
    void SetTime(const SYSTEMTIME& st, int nDST);
    void SetTime(int64_t nTime);
    void SetUTCTime(int64_t nTime);
    void SetTime(const FILETIME& ft, int nDST);
    void SetTime(const struct tm& stTm);
    // Zero value first; month 0 stays January and day 0 becomes 1.
    void SetTime(const CDateTime& cl);
    void SetFromLocalTime();
    void SetFromUTCTime();

    // --- Host texts in ----------------------------------------------------------------------------

    // The lowest time that begins with a partial time text; fields the text does not reach are
    // left as they are (start from the zero value). Always true.
    bool bSetVGTimeMin(const wchar_t* psz, int nDST);
    // The lowest date-time that begins with a partial date-time text. Always true.
    bool bSetVGDateTimeMin(const wchar_t* psz, int nDST);
    // The first time / date-time after all those that begin with a partial text; false when there
    // is none (or the text is empty or too long). The time's tm_isdst is -1.
    bool bSetVGTimeMax(const wchar_t* psz, int nDST);
    bool bSetVGDateTimeMax(const wchar_t* psz, int nDST);
    // Exactly "AAAAMMJJ".
    bool bSetVGDate(const wchar_t* psz);
    // At least "HHMM"; seconds from 6 characters, hundredths with 8, milliseconds from 9.
    bool bSetVGTime(const wchar_t* psz);
    // More than 15 characters: "AAAAMMJJ", an optional blank, "HHMMSS", two fraction digits
    // (hundredths) with 16 significant characters, three (milliseconds) with 17.
    template <class T>
    bool bSetVGDateTime(const T* psz, int nDST);

    // --- Texts out --------------------------------------------------------------------------------
    // The caller's buffer must hold the text and its terminator. Years keep four digits.

    // "AAAAMMJJ", "HHMM", "HHMMSS", "AAAAMMJJ HHMMSS", "AAAAMMJJHHMMSSmmm", "HHMMSSmmm".
    void GetVGDate(CTString& cl) const;
    void GetVGTimeHHMM(CTString& cl) const;
    void GetVGTimeHHMMSS(CTString& cl) const;
    void GetVGTimeAAAAMMJJ_HHMMSS(CTString& cl) const;
    void GetVGTimeAAAAMMJJHHMMSSCCm(CTString& cl) const;
    void GetVGTimeHHMMSSCCm(CTString& cl) const;
    // "JJ/MM/AAAA HH:MM:SS,mmm" / without the milliseconds.
    void GetVGTimeReadable(CTString& cl) const;
    void GetVGTimeReadableSS(CTString& cl) const;
    void Format(const wchar_t* pszFormat, CTString& cl) const;
    void FormatToOdbcDate(CTString& cl) const;
    void FormatToOdbcTime(CTString& cl) const;
    void FormatToOdbcTimeStamp(CTString& cl) const;

    void GetVGTimeHHMMSS(wchar_t* psz) const;
    // Any strftime format; an empty text when the result exceeds FORMAT_MAX characters.
    void Format(const wchar_t* pszFormat, wchar_t* psz) const;
    void GetVGDate(wchar_t* psz) const;
    void GetVGDate(char* psz) const;
    void GetVGTime(wchar_t* psz) const;
    void GetVGTime(char* psz) const;
    void FormatToOdbcDate(wchar_t* psz) const;
    void FormatToOdbcTime(wchar_t* psz) const;
    void FormatToOdbcTimeStamp(wchar_t* psz) const;
    void FormatToSQLServerTimeStamp(wchar_t* psz) const;
    // The value as the runtime's date-time record (CDateTimeBase::InitDate of its system record).
    void GetVGDateTime(CDateTime* pcl) const;

    // --- Other conversions ------------------------------------------------------------------------

    bool bGetAsSystemTime(SYSTEMTIME& st) const;
    static void GetAsSystemTime(SYSTEMTIME& st, const struct tm& stTm);
    // The value read as local time, as a UTC file time; false (ft untouched) when it converts to
    // no instant from 1601 on.
    bool bGetAsFileTime(FILETIME& ft) const;
    // The fields read as local time / as UTC, in seconds since 1970; -1 when they name no instant.
    int64_t nGetTime32_t() const;
    int64_t nGetTime32_t_UTC() const;
    struct tm* nGetTimeTm() {
        return &m_tm;
    }
    const struct tm* nGetTimeTm() const { return &m_tm; }
    int nGetMilli() const { return m_nMilli; }
    // Seconds at most 60, minutes 59, hours 23, day 31, month index 11 (as unsigned numbers).
    bool bIsValid() const;
    bool operator>(const CXTime& cl) const;
    bool operator>=(const CXTime& cl) const;
    // Sets the machine's local time from the value (needs the privilege).
    bool bInitLocalTime() const;

    // --- Static services --------------------------------------------------------------------------

    // The first difference (a - b) of year, month, day, hour, minute, second; 0 when equal.
    static int snCompare(const struct tm* pstA, const struct tm* pstB);
    // Broken-down UTC into local time and back; false (output untouched) when it cannot be
    // converted.
    static bool UTC2Local(const struct tm& stUTC, struct tm& stLocal);
    static bool Local2UTC(const struct tm& stLocal, struct tm& stUTC);
    // The fields read as local time / as UTC (normalised in place); -1 when they name no instant.
    static int64_t s_nGetTime_t(struct tm& stTm);
    static int64_t s_nGetTime_t_UTC(struct tm& stTm);
    // The offset of local time from UTC now, in seconds (east positive, daylight saving included).
    static int64_t __s_nGetOffsetMkTime();
    static int64_t nGetCurrentTime();
    // The current UTC time into the record; answers time(NULL).
    static int64_t nGetCurrentTime(SYSTEMTIME* pst);
    static void GetLocalTime(SYSTEMTIME* pst);
    static bool bSetLocalTime(const SYSTEMTIME* pst);
    // Gregorian rule; the text form reads the year from the first four characters ('0' for missing
    // ones).
    static bool bBissextile(int nAnnee);
    static bool bBissextile(const wchar_t* psz);
    // -1 for a month outside 1-12.
    static int nGetDayInMonth(int nAnnee, int nMois);
    // Year and month from a date text ('0' for missing digits, month 0 is January).
    static int nGetDayInMonth(const wchar_t* psz);
    static FILETIME UnixTimeToFileTime(int64_t nTime);
    // Truncated toward zero.
    static int64_t FileTimeToUnixTime(const FILETIME& ft);
    static int64_t SystemTimeToUnixTime(const SYSTEMTIME& st);
    // The UTC record of a time_t; all zero when it cannot be broken down.
    static SYSTEMTIME UnixTimeToSystemTime(int64_t nTime);

protected:
    struct tm m_tm;
    int m_nMilli;

private:
    // The zero value, tm_isdst kept.
    void _Reset();
    // The local broken-down time of an instant; the zero value when it cannot be broken down.
    bool _bSetInstantLocal(int64_t nTime, int nMilli);
};
