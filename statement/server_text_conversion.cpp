// The converting variant's text setters: server text and runtime texts into the variant's storage,
// by its host type and, for dates and times, its host item's type.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "driver/na_error.h"
#include "interfaces/INAItemDescription.h"
#include "statement/any_data.h"
#include "statement/convert_variant.h"
#include "statement/server_text.h"
#include "statement/variant_connection.h"
#include "toolkit/code_page_conversion.h"
#include "toolkit/cstring.h"
#include "toolkit/unicode.h"
#include "values/date_time.h"

namespace {

constexpr unsigned CP_UTF8_CODE = 65001;
constexpr int FILE_CONVERT_VARIANT = 12;
constexpr int SITE_DATE_FORMAT = 4;
constexpr int SITE_SERVER_TEXT = 5;
constexpr unsigned ERROR_CONVERSION = 53;

// Both database setters send these types to _bSetNumberFromText. 13 lies inside the span but is
// left out, so it goes on to the cases tested after this one.
bool bIsNumberType(unsigned n) {
    return (n >= 3 && n <= 12) || n == 14;
}

bool bIsDateTimeType(unsigned n) {
    return n == 24 || n == 25 || n == 26 || n == 128 || n == 129;
}

// A length of -1 means the text ends at its zero. A length already worked out comes back
// unchanged, so nested setters can call this again on the same text; a null text counts 0 whatever
// length came with it.
uint64_t nTextLength(const char* psz, uint64_t nLength) {
    if (psz == nullptr) return 0;
    return nLength == static_cast<uint64_t>(-1) ? strlen(psz) : nLength;
}

// The count is in wchar_t, not in bytes: callers that hand the text to a CAny multiply it by
// sizeof(wchar_t).
uint64_t nTextLength(const wchar_t* psz, uint64_t nLength) {
    if (psz == nullptr) return 0;
    return nLength == static_cast<uint64_t>(-1) ? wcslen(psz) : nLength;
}

// UTF-16 units into a possibly unaligned buffer.
void CopyUnits(unsigned char* pby, const uint16_t* pUnits, size_t n) {
    if (n > 0) memcpy(pby, pUnits, n * 2);
}

}  // namespace

// --- Server texts of dates, times, intervals and numbers ------------------------------------------

namespace server_text {

namespace {

// Reads what a text holds, one piece after the other.
class CTextReader {
public:
    // The reader keeps the pointer and copies nothing, so the text must outlive it. It stops at
    // the length given and needs no terminating zero.
    CTextReader(const char* p, size_t n) : m_p(p), m_n(n) {}

    bool bEnd() const { return m_i >= m_n; }
    size_t nPos() const { return m_i; }
    // At the end this gives '\0', which matches none of the separators or signs, so callers can
    // test the next character without a separate end check.
    char cPeek() const { return m_i < m_n ? m_p[m_i] : '\0'; }
    // Takes the character only when it is the next one and otherwise leaves the position alone,
    // which lets a caller try optional parts. It must not be asked for '\0', since the end of the
    // text would match it and the position would run past the end.
    bool bTake(char c) {
        if (cPeek() != c) return false;
        ++m_i;
        return true;
    }
    // Digits, at least nMin and at most nMax of them; false (nothing taken) otherwise.
    bool bDigits(size_t nMin, size_t nMax, int64_t* pnValue, size_t* pnCount = nullptr) {
        size_t n = 0;
        int64_t v = 0;
        while (m_i + n < m_n && n < nMax && m_p[m_i + n] >= '0' && m_p[m_i + n] <= '9') {
            // No caller allows more than 18 digits, and 18 nines stay below the largest int64_t,
            // so this cannot overflow. Raising that limit would need an overflow check here.
            v = v * 10 + (m_p[m_i + n] - '0');
            ++n;
        }
        // More digits than allowed is another form, not a shorter number.
        if (n < nMin || (m_i + n < m_n && m_p[m_i + n] >= '0' && m_p[m_i + n] <= '9')) return false;
        m_i += n;
        *pnValue = v;
        // The count keeps what the value loses: "0099" and "99" both give 99, but just the first
        // has the four digits that mark a year.
        if (pnCount != nullptr) *pnCount = n;
        return true;
    }
    // A word of letters.
    std::string sWord() {
        std::string s;
        while (m_i < m_n && ((m_p[m_i] >= 'a' && m_p[m_i] <= 'z') || (m_p[m_i] >= 'A' && m_p[m_i] <= 'Z')))
            s += m_p[m_i++];
        // Without a letter at the current position the word is empty, which the interval reader
        // refuses as an unknown unit.
        return s;
    }
    // The argument is an absolute position, as nPos returned it, not a number of characters to
    // step back.
    void Rewind(size_t n) { m_i = n; }

private:
    const char* m_p;
    size_t m_n;
    size_t m_i = 0;
};

// True for a length of 0, so a caller must deal with an empty text first, as eParseDateTime does.
bool bAllDigits(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] < '0' || p[i] > '9') return false;
    return true;
}

// Checks nothing itself: the characters must already have passed bAllDigits.
int64_t nDigitsValue(const char* p, size_t n) {
    int64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v * 10 + (p[i] - '0');
    return v;
}

// ".f" with 1 to 6 digits, as microseconds; nothing when no point follows.
bool bFraction(CTextReader& clText, int32_t* pnMicro) {
    *pnMicro = 0;
    // A missing point is no error: the fraction is optional and counts as 0.
    if (!clText.bTake('.')) return true;
    int64_t v = 0;
    size_t n = 0;
    // Up to nine digits are accepted and then scaled to six: ".5" reads 5 and becomes 500000,
    // while ".1234567" reads 1234567 and is cut, not rounded, to 123456. A point without digits,
    // or with ten of them, is refused.
    if (!clText.bDigits(1, 9, &v, &n)) return false;
    while (n < 6) v *= 10, ++n;
    while (n > 6) v /= 10, --n;
    *pnMicro = static_cast<int32_t>(v);
    return true;
}

// "HH:MM", "HH:MM:SS" or "HH:MM:SS.f", the hours with nMaxHourDigits at most.
bool bTime(CTextReader& clText, STDateTimeParts* pst, size_t nMaxHourDigits, bool bSecondsRequired) {
    // A failure here can leave some parts already filled in. The callers therefore either refuse
    // the whole text or clear the parts before they try another form.
    if (!clText.bDigits(1, nMaxHourDigits, &pst->nHour) || !clText.bTake(':') ||
        !clText.bDigits(2, 2, &pst->nMinute))
        return false;
    if (clText.bTake(':')) {
        if (!clText.bDigits(2, 2, &pst->nSecond) || !bFraction(clText, &pst->nMicrosecond)) return false;
    } else if (bSecondsRequired) {
        // A bare "HH:MM" is accepted just where the caller allows it, for a time of day that
        // stands alone. After a date and in an interval the seconds must be there.
        return false;
    }
    // Set after all pieces were read, so bTime stands for a complete time and not for one that
    // broke off.
    pst->bTime = true;
    return true;
}

// A time of day ends at 24:00:00 itself.
bool bPastADay(const STDateTimeParts& st) {
    // "24:00:00" is still a time of day, "24:00:01" is not. The parser uses this to tell a time
    // from an interval, the slot writer to refuse what a time item cannot hold.
    return st.nHour > 24 || (st.nHour == 24 && (st.nMinute != 0 || st.nSecond != 0 || st.nMicrosecond != 0));
}

// A zone offset "+hh", "+hh:mm" or "+hh:mm:ss" of either sign, when one follows.
bool bOffset(CTextReader& clText, STDateTimeParts* pst) {
    const char c = clText.cPeek();
    // No sign means no offset, which is a success. Anything else left in the text is caught by the
    // caller's test for its end.
    if (c != '+' && c != '-') return true;
    clText.bTake(c);
    int64_t h = 0, m = 0, sec = 0;
    if (!clText.bDigits(2, 2, &h)) return false;
    if (clText.bTake(':')) {
        if (!clText.bDigits(2, 2, &m)) return false;
        if (clText.bTake(':') && !clText.bDigits(2, 2, &sec)) return false;
    }
    // The sign belongs to the whole offset, not just to its hours: "-03:30" gives 3 * 3600 + 30 *
    // 60 = 12600, stored as -12600.
    const int64_t nSeconds = h * 3600 + m * 60 + sec;
    pst->bOffset = true;
    pst->nOffsetSeconds = static_cast<int32_t>(c == '-' ? -nSeconds : nSeconds);
    return true;
}

// The interval form: "[-]N year[s] [-]N mon[s] [-]N day[s] [+|-]H:MM:SS[.f]", each part optional,
// at least one.
eDateTimeStatus eInterval(const char* p, size_t n, STDateTimeParts* pst) {
    // Each turn of the loop reads a number and then looks at what follows: a colon makes it the
    // hours of the closing time part, a blank makes it the count of a named unit. "1 year 2 mons 3
    // days 04:05:06.5" gives 1, 2 and 3, then 4 hours, 5 minutes, 6 seconds and 500000
    // microseconds.
    CTextReader clText(p, n);
    pst->bInterval = true;
    bool bAny = false;
    while (!clText.bEnd()) {
        // The blank between two parts is taken at the start of the next part, so a blank at the
        // very end finds no digits after it and the text is refused.
        if (bAny && !clText.bTake(' ')) return DT_UNKNOWN_FORM;
        // Remembered because the number may turn out to be hours, which bTime has to read again
        // from their first digit.
        const size_t nStart = clText.nPos();
        const char cSign = clText.cPeek();
        const bool bSigned = cSign == '-' || cSign == '+';
        if (bSigned) clText.bTake(cSign);
        int64_t v = 0;
        size_t nDigits = 0;
        if (!clText.bDigits(1, 18, &v, &nDigits)) return DT_UNKNOWN_FORM;
        if (clText.cPeek() == ':') {
            // The time part, last.
            clText.Rewind(nStart + (bSigned ? 1 : 0));
            // Hours may have up to 18 digits, since an interval's hours are not bounded by a day.
            // The time part has to be the last one.
            if (!bTime(clText, pst, 18, true) || !clText.bEnd()) return DT_UNKNOWN_FORM;
            // A signed zero such as "-00:00:00" is not negative: flagging it would make the slot
            // writer refuse an interval that it can hold.
            if (cSign == '-' && (pst->nHour != 0 || pst->nMinute != 0 || pst->nSecond != 0 ||
                                 pst->nMicrosecond != 0))
                pst->bNegative = true;
            return DT_OK;
        }
        if (!clText.bTake(' ')) return DT_UNKNOWN_FORM;
        const std::string sUnit = clText.sWord();
        // The parts keep plain magnitudes and the sign survives just as this flag: "-1 day" gives
        // nDay 1 with bNegative set. Whoever uses the parts must look at the flag first, as
        // eWriteDateTimeSlot does before it writes.
        if (cSign == '-' && v != 0) pst->bNegative = true;
        if (sUnit == "year" || sUnit == "years")
            pst->nYear = v;
        else if (sUnit == "mon" || sUnit == "mons")
            pst->nMonth = v;
        else if (sUnit == "day" || sUnit == "days")
            pst->nDay = v;
        else
            return DT_UNKNOWN_FORM;
        bAny = true;
    }
    return bAny ? DT_OK : DT_UNKNOWN_FORM;
}

}  // namespace

// Tries the forms from the most exact to the loosest: the infinities, digits alone, a digit date
// with a time, an ISO date, a time of day, and last the interval, whose reader has the final word
// on an unknown form. The parts are cleared first but may be half filled after a refusal, so they
// count just with the status that came with them.
eDateTimeStatus eParseDateTime(const char* p, size_t n, STDateTimeParts* pst) {
    *pst = STDateTimeParts{};
    if (p == nullptr || n == 0) return DT_EMPTY;
    const std::string_view sv(p, n);
    // The comparison is exact, case included. It comes first because neither word starts with a
    // digit and the later forms would refuse both.
    if (sv == "infinity" || sv == "-infinity") {
        pst->nInfinite = p[0] == '-' ? -1 : 1;
        return DT_INFINITE;
    }

    // The digit forms of the runtime's own texts.
    if (bAllDigits(p, n)) {
        // The length alone chooses the form, so four digits are a time and not a year: "2024"
        // reads as 20:24. A length not listed, such as five digits, is refused instead of being
        // padded or cut.
        switch (n) {
            case 4:
            case 6:
                pst->bTime = true;
                pst->nHour = nDigitsValue(p, 2);
                pst->nMinute = nDigitsValue(p + 2, 2);
                pst->nSecond = n == 6 ? nDigitsValue(p + 4, 2) : 0;
                return DT_OK;
            case 8:
            case 14:
                pst->bDate = true;
                pst->nYear = nDigitsValue(p, 4);
                pst->nMonth = nDigitsValue(p + 4, 2);
                pst->nDay = nDigitsValue(p + 6, 2);
                if (n == 14) {
                    pst->bTime = true;
                    pst->nHour = nDigitsValue(p + 8, 2);
                    pst->nMinute = nDigitsValue(p + 10, 2);
                    pst->nSecond = nDigitsValue(p + 12, 2);
                }
                return DT_OK;
            default:
                return DT_UNKNOWN_FORM;
        }
    }
    if (n == 17 && bAllDigits(p, 8) && p[8] == ' ') {
        // Length 17 is eight digits, a blank and "HH:MM:SS". The reader gets just the time behind
        // the blank, and the date digits, already checked, are read by position below.
        CTextReader clTime(p + 9, n - 9);
        if (!bTime(clTime, pst, 2, true) || !clTime.bEnd()) return DT_UNKNOWN_FORM;
        pst->bDate = true;
        pst->nYear = nDigitsValue(p, 4);
        pst->nMonth = nDigitsValue(p + 4, 2);
        pst->nDay = nDigitsValue(p + 6, 2);
        return DT_OK;
    }

    // Dates before the Christian era end in " BC", after the time and its offset.
    bool bBC = false;
    // The ending is cut off so that the rest goes through the ordinary date reader. DT_BC is
    // returned just for a well-formed date; the same ending after any other text is an unknown
    // form.
    if (n > 3 && sv.substr(n - 3) == " BC") {
        bBC = true;
        n -= 3;
    }
    CTextReader clText(p, n);
    int64_t v = 0;
    size_t nDigits = 0;
    // A failed read takes nothing, so a text that starts with a sign or a letter stays whole for
    // the interval reader below.
    const bool bLeadingDigits = clText.bDigits(1, 18, &v, &nDigits);
    // Four digits before the dash mark a year. Longer years are read in full: "10000-01-01" parses
    // with DT_OK, and it is the slot writer that refuses it as out of range.
    if (bLeadingDigits && nDigits >= 4 && clText.cPeek() == '-') {
        // A date, then maybe a time of day.
        pst->bDate = true;
        pst->nYear = v;
        if (!clText.bTake('-') || !clText.bDigits(2, 2, &pst->nMonth) || !clText.bTake('-') ||
            !clText.bDigits(2, 2, &pst->nDay))
            return DT_UNKNOWN_FORM;
        // Once a blank follows the date, a time with seconds must come, then maybe an offset:
        // "2024-01-31 08:15:30.25+02" gives 250000 microseconds and an offset of 7200 seconds.
        if (clText.bTake(' ') && (!bTime(clText, pst, 2, true) || !bOffset(clText, pst)))
            return DT_UNKNOWN_FORM;
        if (!clText.bEnd()) return DT_UNKNOWN_FORM;
        return bBC ? DT_BC : DT_OK;
    }
    if (bBC) return DT_UNKNOWN_FORM;
    if (bLeadingDigits && nDigits <= 2 && clText.cPeek() == ':') {
        // A time of day, maybe with its zone; past 24:00:00 it is an interval's.
        clText.Rewind(0);
        // "08:15" and "24:00:00" end here as times of day. "25:00:00" reads well but is past a
        // day, so the parts are cleared and the interval reader takes the same text again as 25
        // hours.
        if (bTime(clText, pst, 2, false) && bOffset(clText, pst) && clText.bEnd() && !bPastADay(*pst))
            return DT_OK;
        *pst = STDateTimeParts{};
    }
    return eInterval(p, n, pst);
}

namespace {

void WriteText(unsigned char* pbyStorage, size_t nStorage, const char* psz, size_t nMax) {
    if (nStorage == 0) return;
    // The last byte of the storage is left alone, and the text ends there because callers zero the
    // slot first. The nine time digits "081530250" in a 7-byte slot thus become "081530".
    const size_t n = std::min({strlen(psz), nMax, nStorage - 1});
    memcpy(pbyStorage, psz, n);
}

// The fixed-width digits "%0<width>d" writes, for a value that needs no more than the width; false
// otherwise (every browse row writes its dates: this is the common case without the formatter).
bool bPutDigits(char*& p, int64_t nValue, int nWidth) {
    // A negative value would give characters that are no digits, so it is refused before anything
    // is written.
    if (nValue < 0) return false;
    for (int i = nWidth - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + nValue % 10);
        nValue /= 10;
    }
    p += nWidth;
    // What is left over tells whether the value fitted: 2024 in four places leaves 0, while 12024
    // leaves 1 and fails. By then the digits are written and p has moved on, so after a failure
    // the caller has to clear its buffer and format it anew.
    return nValue == 0;
}

// The end of the item's calendar an infinity reads as (see eWriteDateTimeSlot).
eDateTimeStatus eWriteInfiniteSlot(int nInfinite, eNA_ITEMTYPE eItemType, unsigned char* pbyStorage,
                                   size_t nStorage) {
    const bool bLargest = nInfinite > 0;
    // A date item gets 99991231 or 00010101, a time item 235959999 or nine zeros, a date-time item
    // the same ends in its binary form. The default case touches no storage, so the caller can
    // report the refusal with the old value still in the slot.
    switch (eItemType) {
        case NA_IT_DATE8:
            if (pbyStorage == nullptr || nStorage == 0) return DT_OK;
            memset(pbyStorage, 0, nStorage);
            WriteText(pbyStorage, nStorage, bLargest ? "99991231" : "00010101", 8);
            return DT_OK;
        case NA_IT_HEURE:
            if (pbyStorage == nullptr || nStorage == 0) return DT_OK;
            memset(pbyStorage, 0, nStorage);
            WriteText(pbyStorage, nStorage, bLargest ? "235959999" : "000000000", 9);
            return DT_OK;
        case NA_IT_DATETIME: {
            if (pbyStorage == nullptr || nStorage < sizeof(CDateTimeBase)) return DT_OK;
            CDateTimeBase clDate{};
            if (bLargest)
                clDate.Set(9999, 12, 31, 23, 59, 59, 999);
            else
                clDate.Set(1, 1, 1, 0, 0, 0, 0);
            memset(pbyStorage, 0, nStorage);
            // Copied as bytes because the slot is a plain byte pointer with no promise of
            // alignment for the date-time type.
            memcpy(pbyStorage, &clDate, sizeof clDate);
            return DT_OK;
        }
        default:
            return DT_INFINITE;
    }
}

}  // namespace

eDateTimeStatus eWriteDateTimeSlot(const STDateTimeParts& st, eNA_ITEMTYPE eItemType, unsigned char* pbyStorage,
                                   size_t nStorage) {
    // Must come first: with an infinity the year, month and day are all 0, and the code below
    // would take them for real parts.
    if (st.nInfinite != 0) return eWriteInfiniteSlot(st.nInfinite, eItemType, pbyStorage, nStorage);
    // Without storage there is nothing to write, which is not an error: the text itself was read
    // well.
    if (pbyStorage == nullptr || nStorage == 0) return DT_OK;
    // Whole days of an interval's hours go into its days, as the server's own justify_hours does.
    const int64_t nDay = st.bInterval ? st.nDay + st.nHour / 24 : st.nDay;
    // The hours left after whole days are carried: "1 day 49:00:00" becomes 3 days and 1 hour. A
    // time of day is not carried, so "24:00:00" keeps its hour 24.
    const int64_t nHour = st.bInterval ? st.nHour % 24 : st.nHour;
    // What the target cannot hold is refused before anything is written: the slot keeps its value.
    if (st.bInterval && st.bNegative) return DT_NEGATIVE;
    switch (eItemType) {
        case NA_IT_DATE8:
            // Just a real date is tested, since an interval's year count is not written into a
            // date item.
            if (st.bDate && st.nYear > 9999) return DT_OUT_OF_RANGE;
            break;
        case NA_IT_HEURE:
            // A time item has room for hours, minutes and seconds alone. An interval with a year,
            // month or day count, or with 24 hours or more, would lose that part, so it is
            // refused.
            if (st.bInterval && (st.nYear != 0 || st.nMonth != 0 || st.nDay != 0 || st.nHour >= 24))
                return DT_OUT_OF_RANGE;
            if (!st.bInterval && st.bTime && bPastADay(st)) return DT_OUT_OF_RANGE;
            break;
        case NA_IT_DATETIME:
            // The limits apply to the day count after the carry: "255 days 24:00:00" makes 256
            // days and is refused, although each of its written parts looks small enough.
            if (st.nYear > 9999 || (st.bInterval && (st.nMonth > 255 || nDay > 255))) return DT_OUT_OF_RANGE;
            break;
        default:
            break;
    }
    // Besides clearing the old value, this supplies the final zero that WriteText relies on. It
    // has to stay after the refusals above.
    memset(pbyStorage, 0, nStorage);
    // Cut, not rounded: 999999 microseconds give 999. Rounding would give 1000, which does not fit
    // the three digits and would have to be carried into the seconds.
    const int32_t nMilli = st.nMicrosecond / 1000;
    switch (eItemType) {
        case NA_IT_DATE8: {
            // A time or an interval names no day: the date stays empty.
            if (!st.bDate) return DT_OK;
            char sz[64] = {};
            char* p = sz;
            // Each call moves p past the digits it wrote, so the order of the three calls is the
            // order of the digits in the slot.
            if (!bPutDigits(p, st.nYear, 4) || !bPutDigits(p, st.nMonth % 100, 2) || !bPutDigits(p, st.nDay % 100, 2)) {
                memset(sz, 0, sizeof sz);
                snprintf(sz, sizeof sz, "%04d%02d%02d", static_cast<int>(st.nYear), static_cast<int>(st.nMonth % 100),
                         static_cast<int>(st.nDay % 100));
            }
            WriteText(pbyStorage, nStorage, sz, 8);
            return DT_OK;
        }
        // A text without a time, such as a plain date, gives midnight as nine zeros. The digits
        // are built to the millisecond and WriteText cuts them to the slot: 08:15:30.25 is
        // "081530250" before the cut.
        case NA_IT_HEURE: {
            char sz[64] = {};
            char* p = sz;
            if (!st.bTime)
                snprintf(sz, sizeof sz, "000000000");
            else if (!bPutDigits(p, st.nHour % 100, 2) || !bPutDigits(p, st.nMinute % 100, 2) ||
                     !bPutDigits(p, st.nSecond % 100, 2) || !bPutDigits(p, nMilli, 3)) {
                memset(sz, 0, sizeof sz);
                snprintf(sz, sizeof sz, "%02d%02d%02d%03d", static_cast<int>(st.nHour % 100),
                         static_cast<int>(st.nMinute % 100), static_cast<int>(st.nSecond % 100),
                         static_cast<int>(nMilli));
            }
            WriteText(pbyStorage, nStorage, sz, 9);
            return DT_OK;
        }
        case NA_IT_DATETIME: {
            if (nStorage < sizeof(CDateTimeBase)) return DT_OK;
            CDateTimeBase clDate{};
            // An interval's counts go in as if they were calendar parts, so 1 year, 2 months and 3
            // days are passed as year 1, month 2, day 3. The carried day and hour are used here,
            // not the ones in the parts.
            clDate.Set(static_cast<int>(st.nYear), static_cast<int>(st.nMonth), static_cast<int>(nDay),
                       static_cast<int>(nHour), static_cast<int>(st.nMinute), static_cast<int>(st.nSecond), nMilli);
            memcpy(pbyStorage, &clDate, sizeof clDate);
            return DT_OK;
        }
        default:
            return DT_OK;
    }
}

bool bPlainDateToSlot(const char* p, size_t n, eNA_ITEMTYPE eItemType, unsigned char* pbyStorage,
                      size_t nStorage) {
    // The length test comes before the reads at positions 4 and 7, so a short text is not read
    // past its end. False does not mean a bad text: the caller then tries the full parser.
    if (eItemType != NA_IT_DATE8 || p == nullptr || n != 10 || p[4] != '-' || p[7] != '-') return false;
    // The subtraction is unsigned, so a character below '0' wraps round to a huge number and the
    // single comparison with 9 catches both sides of the digit range.
    for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (static_cast<unsigned>(static_cast<unsigned char>(p[i])) - static_cast<unsigned>('0') > 9u) return false;
    // True even without storage, because the answer is about the text. False would send the caller
    // through the full parser for nothing.
    if (pbyStorage == nullptr || nStorage == 0) return true;
    const char ac[8] = {p[0], p[1], p[2], p[3], p[5], p[6], p[8], p[9]};
    memset(pbyStorage, 0, nStorage);
    // "2024-01-31" becomes "20240131". One byte is held back so that the zero from the memset ends
    // the text; a slot shorter than nine bytes gets fewer digits.
    memcpy(pbyStorage, ac, std::min<size_t>(sizeof ac, nStorage - 1));
    return true;
}

eDateTimeStatus eDateTimeTextToSlot(const char* pszText, size_t nLength, eNA_ITEMTYPE eItemType,
                                    unsigned char* pbyStorage, size_t nStorage) {
    // Every date column of a browse row comes this way in the server's YYYY-MM-DD.
    if (bPlainDateToSlot(pszText, nLength, eItemType, pbyStorage, nStorage)) return DT_OK;
    STDateTimeParts st;
    const eDateTimeStatus e = eParseDateTime(pszText, nLength, &st);
    // An empty text is a success and clears the slot. The refusals below leave the slot's earlier
    // value in place instead.
    if (e == DT_EMPTY) {
        if (pbyStorage != nullptr) memset(pbyStorage, 0, nStorage);
        return DT_OK;
    }
    // An infinity is let through because the writer can store it as an end of the item's range.
    // For an item type that has no such end the writer itself returns DT_INFINITE.
    if (e != DT_OK && e != DT_INFINITE) return e;
    return eWriteDateTimeSlot(st, eItemType, pbyStorage, nStorage);
}

// A fallback for when the item's own type is unknown. The item type decides how the bytes are laid
// out, digits or a binary date-time, so it takes precedence where there is one.
eNA_ITEMTYPE eDateItemOfHostType(unsigned nHostType) {
    switch (nHostType) {
        case VG_DATETIME:
            return NA_IT_DATETIME;
        case VG_DATEA:
            return NA_IT_DATE8;
        case VG_TIMEA:
            return NA_IT_HEURE;
        default:
            return NA_IT_EMPTY;
    }
}

// Finds the digits, takes the third character from their end as the decimal separator and checks
// the grouping before it. "-1.234,56 €" has the body "1.234,56", a decimal comma and a grouping
// point, and gives "-1234.56". The result is written just on success.
bool bMoneyTextToNumber(const wchar_t* psz, std::wstring* psNumber) {
    if (psz == nullptr) return false;
    const std::wstring s(psz);
    auto bDigit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    const size_t nFirst = s.find_first_of(L"0123456789");
    const size_t nLast = s.find_last_of(L"0123456789");
    if (nFirst == std::wstring::npos) return false;
    // Around the number only the currency sign, blanks and the sign (a minus or brackets).
    bool bNegative = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i >= nFirst && i <= nLast) continue;
        // The sign may stand on either side: "-5.00", "5.00-" and "(5.00)" are all negative.
        if (s[i] == L'-' || s[i] == L'(') bNegative = true;
        // A separator outside the digits, as in "$.50", leaves it open what it separates, so the
        // text is refused.
        if (s[i] == L'.' || s[i] == L',') return false;
    }
    const std::wstring sBody = s.substr(nFirst, nLast - nFirst + 1);
    // Two decimals after the last separator: the form every two-decimal currency is written in.
    if (sBody.size() < 4) return false;
    // The length test above makes this index valid; the shortest body is one like "0.05". "1,234"
    // has a digit at this place and is refused, since its comma could mean thousands or decimals.
    const wchar_t cDecimal = sBody[sBody.size() - 3];
    if ((cDecimal != L'.' && cDecimal != L',') || !bDigit(sBody[sBody.size() - 2]) || !bDigit(sBody.back()))
        return false;
    const std::wstring sInteger = sBody.substr(0, sBody.size() - 3);
    // The integer part: groups of three digits after the first, one grouping character throughout.
    std::wstring sDigits;
    wchar_t cGroup = 0;
    size_t nGroup = 0;
    bool bFirstGroup = true;
    for (const wchar_t c : sInteger) {
        if (bDigit(c)) {
            sDigits += c;
            ++nGroup;
            continue;
        }
        // The decimal separator cannot also group digits, and two different grouping characters
        // contradict each other: "1,234,56" and "1.234 567,00" are both refused.
        if (c == cDecimal || (cGroup != 0 && c != cGroup)) return false;
        if (c != L'.' && c != L',' && c != L' ' && c != L'\u00A0' && c != L'\u202F' && c != L'\'' &&
            c != L'\u2019')
            return false;
        // Checks the group that this separator closes: one to three digits for the first, exactly
        // three for a later one.
        if (nGroup == 0 || nGroup > 3 || (!bFirstGroup && nGroup != 3)) return false;
        cGroup = c;
        nGroup = 0;
        bFirstGroup = false;
    }
    // No separator closes the last group, so it is checked here: "12,34.56" fails because "34" has
    // two digits. A number without grouping may be of any length, so "1234.56" passes.
    if (nGroup == 0 || (!bFirstGroup && nGroup != 3)) return false;
    *psNumber = (bNegative ? L"-" : L"") + sDigits + L"." + sBody.substr(sBody.size() - 2);
    return true;
}

bool bCharByteFromText(const char* p, size_t n, unsigned char* pbyByte) {
    // An empty text is a value here, the byte 0, and not a failure.
    if (p == nullptr || n == 0) {
        *pbyByte = 0;
        return true;
    }
    if (n == 1) {
        *pbyByte = static_cast<unsigned char>(p[0]);
        return true;
    }
    const auto bOctal = [](char c) { return c >= '0' && c <= '7'; };
    // The backslash form is exactly four characters long: "\351" gives 3 * 64 + 5 * 8 + 1 = 233.
    if (n != 4 || p[0] != '\\' || !bOctal(p[1]) || !bOctal(p[2]) || !bOctal(p[3])) return false;
    const unsigned n8 = static_cast<unsigned>((p[1] - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0'));
    // Three octal digits reach 511: a byte's are at most 377.
    if (n8 > 0xFF) return false;
    *pbyByte = static_cast<unsigned char>(n8);
    return true;
}

void ByteNumberText(unsigned char byByte, uint16_t wType, char (&szOut)[8]) {
    // The same byte reads differently by target: 200 gives "200" for an unsigned slot and "-56"
    // for a signed one. The longest text, "-128", needs five bytes with its zero.
    const bool bUnsigned =
        wType == VG_UI1 || wType == VG_UI2 || wType == VG_UI4 || wType == VG_UI8 || wType == VG_UIX;
    const int n = bUnsigned ? static_cast<int>(byByte) : static_cast<int>(static_cast<signed char>(byByte));
    snprintf(szOut, sizeof szOut, "%d", n);
}

bool bUnsigned32FromText(const wchar_t* psz, uint32_t* pnValue) {
    if (psz == nullptr || *psz == 0) return false;
    uint64_t n = 0;
    for (; *psz != 0; ++psz) {
        if (*psz < L'0' || *psz > L'9') return false;
        n = n * 10 + static_cast<uint64_t>(*psz - L'0');
        // Tested after each digit, so n stays below 43 billion and the 64-bit sum cannot wrap,
        // however long the text is.
        if (n > UINT32_MAX) return false;
    }
    *pnValue = static_cast<uint32_t>(n);
    return true;
}

int nNumberTextToValue(const wchar_t* pszText, uint16_t wType, unsigned char* pbyZone) {
    const int nStatus = CAny::__s_nCastTo(pbyZone, pszText != nullptr ? pszText : L"", wType, nullptr);
    // The runtime's own reading comes first, and the money reading is a second try for currency
    // targets alone. When that fails too, the first status is returned.
    if (VG_bSucces(nStatus) || wType != VG_CY) return nStatus;
    std::wstring sNumber;
    if (!bMoneyTextToNumber(pszText, &sNumber)) return nStatus;
    // The failed first conversion may have left something in the area, so it is cleared before the
    // second one.
    memset(pbyZone, 0, VG_TAILLE_ZONE);
    return CAny::__s_nCastTo(pbyZone, sNumber.c_str(), wType, nullptr);
}

}  // namespace server_text

// Converts into a local area first, because the conversion needs VG_TAILLE_ZONE bytes and bound
// storage may be smaller. The storage is written at the end, so a refused text leaves the old
// value there.
int CNAConvertVariant::_bSetNumberFromText(const wchar_t* pszText, CNAError* pclError) {
    // The runtime writes a whole value area: it goes to a local one, then what the storage holds.
    const uint16_t wType = m_clValue.nGetType();
    unsigned char aby[VG_TAILLE_ZONE] = {};
    int nStatus = server_text::nNumberTextToValue(pszText, wType, aby);
    uint32_t nUnsigned = 0;
    // Tried just after the signed conversion failed, so numbers within the signed range take the
    // normal way. _bUnsigned4InSigned must agree; otherwise the overflow stays an error.
    if (!VG_bSucces(nStatus) && wType == VG_I4 && server_text::bUnsigned32FromText(pszText, &nUnsigned) &&
        _bUnsigned4InSigned()) {
        // An unsigned 4-byte number past the signed range (an xid, an object's number): the item
        // holds its 32 bits, as they are written back.
        const auto n = static_cast<int32_t>(nUnsigned);
        // The bits are kept, not the number: 3000000000 is stored as -1294967296 and gives the
        // same 32 bits when it is written back.
        memcpy(aby, &n, sizeof n);
        nStatus = VG_OK;
    }
    if (!VG_bSucces(nStatus)) {
        // A text that is no number must not pass for one: 0 (or what the conversion left) would be
        // a value the server does not hold.
        _RaiseServerTextError(pszText, pclError);
        return 0;
    }
    unsigned long nSize = 0;
    m_clValue->nGetSize(&nSize);
    // Copies no more than the type's own size, and for bound storage no more than its capacity, so
    // that a smaller buffer is not overrun.
    if (m_eVarType == NA_VARTYPE_VALUE || m_eVarType == NA_VARTYPE_UNREAD)
        memcpy(m_clValue.pbyGetZone(), aby, static_cast<size_t>(std::min<uint64_t>(nSize, VG_TAILLE_ZONE)));
    else if (m_pbyData != nullptr)
        memcpy(m_pbyData, aby, static_cast<size_t>(std::min<uint64_t>(nSize, m_nCapacity)));
    return 1;
}

void CNAConvertVariant::RaiseServerTextError(const char* pszText, uint64_t nLength, unsigned int nCodePage,
                                             CNAError* pclError) {
    CXYString<wchar_t> clWide;
    // The text is widened from the server's code page so that the message can quote it. The length
    // is settled first, since the text need not end in a zero.
    const size_t n = static_cast<size_t>(nTextLength(pszText, nLength));
    if (n > 0) clWide.__nConversion(pszText, static_cast<int>(n), 0, static_cast<int>(nCodePage), 0);
    _RaiseServerTextError(clWide.pszGet(), pclError);
}

void CNAConvertVariant::_RaiseServerTextError(const wchar_t* pszText, CNAError* pclError) {
    // Adds the table, the item, both item types and the refused text to the error. It changes no
    // value and returns nothing: the callers return 0 themselves.
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, FILE_CONVERT_VARIANT, SITE_SERVER_TEXT,
                           m_pclConnection, pszGetTableName(), pszGetItemName(), ERROR_CONVERSION,
                           static_cast<int>(eNAGetItemTypeDatabaseEx()), static_cast<int>(eNAGetItemType()),
                           pszText != nullptr ? pszText : L"");
}

int CNAConvertVariant::_bSetBooleanFromText(bool b) {
    if (m_eVarType == NA_VARTYPE_VALUE || m_eVarType == NA_VARTYPE_UNREAD) {
        // The variant's own value area takes the boolean as a 4-byte integer, bound storage as a
        // single byte. Writing four bytes to bound storage could run over whatever lies behind it.
        const int32_t n = b ? 1 : 0;
        memcpy(m_clValue.pbyGetZone(), &n, sizeof n);
    } else if (m_pbyData != nullptr && m_nCapacity > 0) {
        m_pbyData[0] = b ? 1 : 0;
    }
    return 1;
}

// Just the first character counts: null, empty and texts starting with 0, F or f are false, the
// rest true. This covers the server's "t" and "f" as well as words and digits.
bool CNAConvertVariant::s_bTextToBool(const char* psz) {
    return !(psz == nullptr || psz[0] == 0 || psz[0] == '0' || psz[0] == 'F' || psz[0] == 'f');
}

// Must follow the same rule as the narrow version, since bSetValueDB uses one and bSetValueFromDB
// the other for the same kind of column.
bool CNAConvertVariant::s_bTextToBool(const wchar_t* psz) {
    return !(psz == nullptr || psz[0] == 0 || psz[0] == L'0' || psz[0] == L'F' || psz[0] == L'f');
}

int CNAConvertVariant::_bSetValueDB_AndConvertToDate(const char* pszText, uint64_t nLength, unsigned int nCodePage,
                                                     CNAError* pclError) {
    unsigned char* pbyStorage = nullptr;
    size_t nStorage = 0;
    // The value lives in one of two places: the variant's own area, limited to the type's size, or
    // the bound buffer with its capacity. The rest of the method works on the pair chosen here.
    if (m_eVarType == NA_VARTYPE_VALUE || m_eVarType == NA_VARTYPE_UNREAD) {
        unsigned long nSize = 0;
        m_clValue->nGetSize(&nSize);
        pbyStorage = m_clValue.pbyGetZone();
        nStorage = static_cast<size_t>(std::min<uint64_t>(nSize, VG_TAILLE_ZONE));
    } else {
        pbyStorage = m_pbyData;
        nStorage = pbyStorage != nullptr ? static_cast<size_t>(m_nCapacity) : 0;
    }
    if (pbyStorage == nullptr || nStorage == 0) return 1;
    // The item's own type is asked first because it fixes the layout of the slot. The host type is
    // a fallback for when no item says it.
    eNA_ITEMTYPE eItem = eNAGetItemTypeAnalyse();
    if (eItem == NA_IT_EMPTY) eItem = server_text::eDateItemOfHostType(m_clValue.nGetType());
    const size_t n = static_cast<size_t>(nTextLength(pszText, nLength));
    // A duration counts from zero: an infinite one (servers from 17 on) is no count the item holds.
    const std::string_view svText(pszText != nullptr ? pszText : "", n);
    // The text is compared before the item is looked up, so ordinary values do not pay for the
    // lookup. Without this test an infinite interval would be stored as the end of the calendar,
    // like an infinite date.
    const bool bInfiniteDuration =
        (svText == "infinity" || svText == "-infinity") &&
        variant_connection::eGetServerValue(m_piDatabaseItem != nullptr ? m_piDatabaseItem : m_piHostItem) ==
            NA_SV_INTERVAL;
    const server_text::eDateTimeStatus e =
        bInfiniteDuration ? server_text::DT_INFINITE
                          : server_text::eDateTimeTextToSlot(svText.data(), n, eItem, pbyStorage, nStorage);
    // The refusals come before the slot is touched, so it still holds its earlier value when the
    // error is raised.
    if (e != server_text::DT_OK) {
        // A date the runtime cannot hold (before year 1, an infinite duration, a negative interval) or
        // a text that is no date: stored as an empty date it would pass for a value the server does not
        // hold.
        RaiseServerTextError(pszText, n, nCodePage, pclError);
        return 0;
    }
    if (m_eVarType == NA_VARTYPE_VALUE) m_clValue.EffaceFlags();
    return 1;
}

// Writes a text in code page nCodePage into a text target. It has two halves: the variant's own
// value, which grows to fit, and bound storage, where the text is cut to the capacity and the rest
// zeroed. In both, a text that is not empty but converts to nothing is an error.
int CNAConvertVariant::_bSetValue(const char* pszText, uint64_t nLength, unsigned int nCodePage,
                                  CNAError* pclError) {
    const unsigned nType = m_clValue.nGetType();
    const bool bAnsiTarget = any_data::bIsAnsiText(nType, true);
    const unsigned nAnsiCP = static_cast<unsigned>(variant_connection::nGetAnsiCodePage(m_pclConnection));
    const size_t n = static_cast<size_t>(nTextLength(pszText, nLength));
    // For a narrow target the bytes are converted just when the server sends UTF-8 and the
    // connection's code page is another one. Otherwise they are stored as they came.
    const bool bFromUTF8 = nCodePage == CP_UTF8_CODE && nAnsiCP != CP_UTF8_CODE;
    if (m_eVarType == NA_VARTYPE_VALUE || m_eVarType == NA_VARTYPE_UNREAD) {
        if (bAnsiTarget) {
            if (bFromUTF8 && n > 0) {
                // The buffer is sized generously from the byte count, and nOut, not the buffer's
                // size, says how much of it is text.
                std::string s(n * 2 + 4, '\0');
                const size_t nOut =
                    UTF8ToMultiByte(nAnsiCP, pszText, n, s.data(), s.size(), 0, nullptr, nullptr);
                if (nOut == 0) {
                    RaiseServerTextError(pszText, n, nCodePage, pclError);
                    return 0;
                }
                any_data::SetAnsiText(&m_clValue, s.data(), nOut);
            } else {
                any_data::SetAnsiText(&m_clValue, pszText, n);
            }
        } else {
            CXYString<wchar_t> clWide;
            if (n > 0) clWide.__nConversion(pszText, static_cast<int>(n), 0, static_cast<int>(nCodePage), 0);
            any_data::SetWideText(&m_clValue, clWide.pszGet(), static_cast<size_t>(clWide.nGetLongueur()));
        }
        m_clValue.EffaceFlags();
        return 1;
    }
    if (m_pbyData == nullptr) return 1;
    const size_t nCapacity = static_cast<size_t>(m_nCapacity);
    // An empty text is handled before the conversions, because below this point a result of
    // nothing counts as a loss.
    if (n == 0) {
        memset(m_pbyData, 0, nCapacity);
        m_nLength = 0;
        return 1;
    }
    // Nothing written of a text that is not empty is a value lost: the read fails and says which.
    const auto Rien = [&]() {
        RaiseServerTextError(pszText, n, nCodePage, pclError);
        return 0;
    };
    if (bAnsiTarget) {
        // One byte would hold just the terminator, so no text fits, except in a character slot,
        // which has no terminator.
        if (nCapacity == 0 || (nCapacity == 1 && nType != VG_CARA)) return Rien();
        if (nType == VG_CARA) {
            // A character slot has no room for a text beside its terminator: it takes the byte of
            // the text's first character, in the connection's code page when the server's is UTF-8.
            char chFirst = pszText[0];
            if (bFromUTF8) {
                // The lead byte tells how many bytes the first character takes, so that a whole
                // character is converted and not a fragment. The minimum keeps the read inside a
                // text that ends too early.
                const size_t nFirst =
                    std::min(n, static_cast<size_t>(STR_nGetNbByteUTF8(static_cast<unsigned char>(chFirst))));
                char szOut[8] = {};
                if (UTF8ToMultiByte(nAnsiCP, pszText, nFirst, szOut, sizeof szOut, 0, nullptr, nullptr) == 0)
                    return Rien();
                chFirst = szOut[0];
            }
            memset(m_pbyData, 0, nCapacity);
            m_pbyData[0] = static_cast<unsigned char>(chFirst);
            m_nLength = 1;
            return 1;
        }
        if (bFromUTF8) {
            // Converted into a buffer of its own with one byte held back for the terminator, then
            // copied over the cleared slot. The slot is cleared before the result is judged, so it
            // is empty when the conversion fails.
            std::string s(nCapacity, '\0');
            const size_t nOut =
                UTF8ToMultiByte(nAnsiCP, pszText, n, s.data(), nCapacity - 1, 0, nullptr, nullptr);
            memset(m_pbyData, 0, nCapacity);
            memcpy(m_pbyData, s.data(), nOut);
            m_nLength = nOut;
            return nOut > 0 ? 1 : Rien();
        }
        // A longer text is cut without an error: 12 bytes for a capacity of 10 store 9 and a zero.
        const size_t nCopy = std::min(n, nCapacity - 1);
        memcpy(m_pbyData, pszText, nCopy);
        memset(m_pbyData + nCopy, 0, nCapacity - nCopy);
        m_nLength = nCopy;
        return 1;
    }
    // Capacity is in bytes and a unit takes two: 20 bytes hold 10 units, 9 of text and a final
    // zero. Below 4 bytes no text fits, and a text that is not empty is then refused.
    const size_t nUnitsMax = nCapacity / 2 > 0 ? nCapacity / 2 - 1 : 0;
    std::vector<uint16_t> aUnits(nUnitsMax + 1);
    const int nUnits = nUnitsMax > 0 ? MultiByteToUTF16(nCodePage, 0, pszText, static_cast<int>(n),
                                                        aUnits.data(), static_cast<int>(nUnitsMax))
                                     : 0;
    if (nUnits <= 0) return Rien();
    const auto nWritten = static_cast<size_t>(nUnits);
    memset(m_pbyData, 0, nCapacity);
    CopyUnits(m_pbyData, aUnits.data(), nWritten);
    // The length is kept in bytes, not units, and does not count the terminator.
    m_nLength = 2 * nWritten;
    return 1;
}

int CNAConvertVariant::bSetValue(const char* pszText, uint64_t nLength, CNAError* pclError) {
    // Comes before the type and storage are looked at, because the setters below choose their way
    // by the state the variant is in.
    _UnreadToValue();
    m_nChanged = 0;
    m_clValue.SetNull(false);
    const uint64_t n = nTextLength(pszText, nLength);
    if (s_bIsTextType(m_clValue.nGetType()))
        return _bSetValue(pszText, n,
                          static_cast<unsigned>(variant_connection::nGetAnsiCodePage(m_pclConnection)),
                          pclError);
    // A target that is no text gets the value through a temporary narrow text, and the CAny
    // overload converts it to the host type.
    CAny clTemp;
    clTemp.SetType(VG_DSTRA, 0);
    clTemp->SetValue(pszText, n);
    return bSetValue(&clTemp, pclError);
}

int CNAConvertVariant::bSetValue(const wchar_t* pszText, uint64_t nLength, CNAError* pclError) {
    const size_t n = static_cast<size_t>(nTextLength(pszText, nLength));
    const unsigned nType = m_clValue.nGetType();
    const unsigned nAnsiCP = static_cast<unsigned>(variant_connection::nGetAnsiCodePage(m_pclConnection));
    const bool bAnsiTarget = any_data::bIsAnsiText(nType, true);
    const bool bWideTarget = any_data::bIsWideText(nType, true);
    // Checked before the variant is changed in any way, so a refused text leaves its value, its
    // null state and its change mark as they were. A character target is judged by the first
    // character alone, since no more is stored.
    if (bAnsiTarget && !bCodePageHoldsText(nAnsiCP, pszText,
                                           nType == VG_CARA ? std::min<size_t>(n, 1)
                                                            : any_data::nCharactersBeforeMark(pszText, n))) {
        // A character the code page lacks would be written as another one ('?'): the value would be
        // taken for the program's, and a condition would name the rows holding that other one.
        CAny clGiven;
        clGiven.SetType(VG_DSTRW, 0);
        clGiven->SetValue(pszText, static_cast<unsigned long>(n * sizeof(wchar_t)));
        _RaiseConversionError(&clGiven, pclError);
        return 0;
    }
    _UnreadToValue();
    m_nChanged = 0;
    m_clValue.SetNull(false);
    // The way for targets that are no text and for kinds of storage not handled here: the text
    // goes into a temporary wide value and the CAny overload converts it.
    auto ThroughValue = [&]() {
        CAny clTemp;
        clTemp.SetType(VG_DSTRW, 0);
        clTemp->SetValue(pszText, n * sizeof(wchar_t));
        return bSetValue(&clTemp, pclError);
    };
    if (m_eVarType == NA_VARTYPE_VALUE) {
        if (bAnsiTarget) {
            CXYString<char> clAnsi;
            if (n > 0) clAnsi.__nConversion(pszText, static_cast<int>(n), 0, static_cast<int>(nAnsiCP), 0);
            any_data::SetAnsiText(&m_clValue, clAnsi.pszGet(), static_cast<size_t>(clAnsi.nGetLongueur()));
            m_clValue.EffaceFlags();
            return 1;
        }
        if (bWideTarget) {
            any_data::SetWideText(&m_clValue, pszText, n);
            m_clValue.EffaceFlags();
            return 1;
        }
        return ThroughValue();
    }
    if (m_eVarType != NA_VARTYPE_BOUND && m_eVarType != NA_VARTYPE_OWNED) return ThroughValue();
    if (!bAnsiTarget && !bWideTarget) return ThroughValue();
    if (m_pbyData == nullptr) return 1;
    const size_t nCapacity = static_cast<size_t>(m_nCapacity);
    if (n == 0) {
        memset(m_pbyData, 0, nCapacity);
        m_nLength = 0;
        return 1;
    }
    // The whole slot is zeroed first, so the branches below write just the text itself and the
    // terminator is already there.
    memset(m_pbyData, 0, nCapacity);
    if (nType == VG_CARW) {
        uint16_t aUnit[2] = {};
        if (WideCharToUTF16(pszText, 1, aUnit, 2) > 0 && nCapacity >= 2) CopyUnits(m_pbyData, aUnit, 1);
        m_nLength = 2;
        return 1;
    }
    if (nType == VG_CARA) {
        char sz[8] = {};
        if (WideCharToMultiByte(nAnsiCP, 0, pszText, 1, sz, sizeof sz, nullptr, nullptr) > 0 &&
            nCapacity >= 1)
            m_pbyData[0] = static_cast<unsigned char>(sz[0]);
        m_nLength = 1;
        return 1;
    }
    if (bWideTarget) {
        // The same reckoning as in _bSetValue: units of two bytes, one held back for the final
        // zero. The extra element keeps the vector from being empty when no unit fits.
        const size_t nUnitsMax = nCapacity / 2 > 0 ? nCapacity / 2 - 1 : 0;
        std::vector<uint16_t> aUnits(nUnitsMax + 1);
        const int nUnits = nUnitsMax > 0 ? WideCharToUTF16(pszText, static_cast<int>(n), aUnits.data(),
                                                           static_cast<int>(nUnitsMax))
                                         : 0;
        const size_t nWritten = nUnits > 0 ? static_cast<size_t>(nUnits) : 0;
        CopyUnits(m_pbyData, aUnits.data(), nWritten);
        m_nLength = 2 * nWritten;
        return 1;
    }
    if (nCapacity == 0) return 1;
    // Converts straight into the bound storage and leaves out the last byte, which the next line
    // sets to zero.
    const int nBytes =
        WideCharToMultiByte(nAnsiCP, 0, pszText, static_cast<int>(n), reinterpret_cast<char*>(m_pbyData),
                            static_cast<int>(nCapacity - 1), nullptr, nullptr);
    m_pbyData[nCapacity - 1] = 0;
    // The conversion returns 0 when the text does not fit the buffer. The slot then counts as
    // full, up to its terminator.
    m_nLength = nBytes > 0 ? static_cast<uint64_t>(nBytes) : nCapacity - 1;
    return 1;
}

int CNAConvertVariant::bSetValueDB(const char* pszText, uint64_t nLength, unsigned int nServerCodePage,
                                   CNAError* pclError) {
    // The variant's database form has to be set up before a server value can go in; when that
    // fails, nothing is stored.
    if (m_nDBFormState == DBFORM_NONE && !bInitBufferDB(pclError)) return 0;
    const uint64_t n = nTextLength(pszText, nLength);
    // An empty text goes to the byte overload whatever the type, so the branches below can count
    // on at least one character.
    if (n == 0) return bSetValue(static_cast<const unsigned char*>(nullptr), 0, pclError);
    _UnreadToValue();
    m_nChanged = 0;
    m_clValue.SetNull(false);
    const unsigned nType = m_clValue.nGetType();
    const bool bValue = m_eVarType == NA_VARTYPE_VALUE;
    if ((nType >= 16 && nType <= 23) || nType == VG_CARW || nType == VG_PSTRW || nType == VG_TEXTEA_134)
        return _bSetValue(pszText, n, nServerCodePage, pclError);
    if (bIsNumberType(nType)) {
        // The number reader works on wide text, so the server's bytes are widened from its code
        // page first. A text that is no number raises its error inside that setter.
        CXYString<wchar_t> clWide;
        clWide.__nConversion(pszText, static_cast<int>(n), 0, static_cast<int>(nServerCodePage), 0);
        return _bSetNumberFromText(clWide.pszGet(), pclError);
    }
    switch (nType) {
        case VG_BOOL:
            // The copy supplies a terminating zero, which the caller's text need not have at
            // position n.
            return _bSetBooleanFromText(s_bTextToBool(std::string(pszText, static_cast<size_t>(n)).c_str()));
        case VG_BIN:
            if (bValue) {
                m_clValue->SetValue(pszText, n);
                m_clValue.EffaceFlags();
                return 1;
            }
            return bSetServerBinaryString(reinterpret_cast<const unsigned char*>(pszText), n, pszText, n,
                                          nServerCodePage, pclError);
        case VG_UUID_128:
        case VG_UUID_256:
            if (bValue) {
                m_clValue = CAny();
                m_clValue.SetType(VG_BIN, 0);
                m_clValue->SetValue(pszText, n);
                return 1;
            }
            if (m_pbyData != nullptr) {
                // Cut to the capacity and padded with zeros. A text that fills the slot has no
                // terminator, so its end is known from m_nLength alone.
                const size_t nCopy = static_cast<size_t>(std::min(n, m_nCapacity));
                memcpy(m_pbyData, pszText, nCopy);
                memset(m_pbyData + nCopy, 0, static_cast<size_t>(m_nCapacity) - nCopy);
                m_nLength = nCopy;
            }
            return 1;
        default:
            break;
    }
    if (bIsDateTimeType(nType)) return _bSetValueDB_AndConvertToDate(pszText, n, nServerCodePage, pclError);
    CAny clTemp;
    clTemp.SetType(VG_PSTRA, 0);
    clTemp->SetValue(pszText, n);
    return bSetValue(&clTemp, pclError);
}

int CNAConvertVariant::bSetValueFromDB(const wchar_t* pszText, uint64_t nLength, CNAError* pclError) {
    // Just a null pointer makes the variant null. An empty text goes on and is converted as a
    // value.
    if (pszText == nullptr) {
        SetNull();
        return 1;
    }
    m_clValue.SetNull(false);
    const size_t n = static_cast<size_t>(nTextLength(pszText, nLength));
    // A copy of exactly n characters with its own zero: the boolean and number readers below run
    // to the terminator, not to a length.
    const std::wstring sText(pszText, n);
    const unsigned nType = m_clValue.nGetType();
    const bool bValue = m_eVarType == NA_VARTYPE_VALUE || m_eVarType == NA_VARTYPE_UNREAD;
    if (nType == VG_BOOL) return _bSetBooleanFromText(s_bTextToBool(sText.c_str()));
    if (bIsNumberType(nType)) return _bSetNumberFromText(sText.c_str(), pclError);
    if ((nType >= 16 && nType <= 19) || (nType >= 21 && nType <= 23) || nType == VG_CARW || nType == VG_PSTRW)
        return bSetValue(sText.c_str(), n, pclError);
    if ((nType >= 24 && nType <= 26) || nType == VG_DATEA || nType == VG_TIMEA) {
        std::string s(n * 2 + 1, '\0');
        // The date reader works on narrow text. The same code page goes along to the next call, so
        // that an error message widens the text back the way it was narrowed.
        const int nBytes = n > 0 ? WideCharToMultiByte(1252, 0, sText.c_str(), static_cast<int>(n), s.data(),
                                                       static_cast<int>(s.size()), nullptr, nullptr)
                                 : 0;
        s.resize(nBytes > 0 ? static_cast<size_t>(nBytes) : 0);
        return _bSetValueDB_AndConvertToDate(s.c_str(), s.size(), 1252, pclError);
    }
    if (nType == VG_BIN) {
        const auto* pby = reinterpret_cast<const unsigned char*>(sText.c_str());
        const size_t nBytes = std::min(n, n * sizeof(wchar_t));
        if (bValue) {
            m_clValue->SetValue(pby, nBytes);
            return 1;
        }
        // Bytes that do not fit are refused as a whole, with an error, before the storage is
        // touched.
        if (!bBinaryStringFits(nBytes)) {
            _RaiseServerTextError(sText.c_str(), pclError);
            return 0;
        }
        return bSetValueBinaryString(pby, nBytes);
    }
    CAny clTemp;
    clTemp.SetType(VG_PSTRW, 0);
    if (n > 0) clTemp->SetValue(sText.c_str(), n * sizeof(wchar_t));
    return bSetValue(&clTemp, pclError);
}

int CNAConvertVariant::bSetValueDB(const wchar_t* pszText, uint64_t nLength, CNAError* pclError) {
    if (m_nDBFormState == DBFORM_NONE && !bInitBufferDB(pclError)) return 0;
    // Apart from the preparation above, both entry points share this method, so a change to its
    // conversions affects both.
    return bSetValueFromDB(pszText, nLength, pclError);
}

// Brings the value to a date-time, takes it apart and writes it in the layout named by
// m_pszDateFormat. The text then goes through the wide setter like one given by the program, so
// code page checks and cutting happen there.
int CNAConvertVariant::_bSetValueDateToString(const CAny* pclValue, CNAError* pclError) {
    // A copy, because the cast below changes the value in place and the caller's must stay as it
    // is.
    CAny clDate(*pclValue);
    if (clDate.nGetType() != VG_DATETIME) {
        const int nStatus = clDate.__nCastTo(VG_DATETIME, nullptr, 1);
        if (!VG_bSucces(nStatus) || clDate.nGetType() != VG_DATETIME) {
            if (pclError != nullptr)
                pclError->SetAnyError(nStatus, pclValue->nGetType(), VG_DATETIME, FILE_CONVERT_VARIANT,
                                      SITE_DATE_FORMAT, m_pclConnection, pszGetTableName(), pszGetItemName());
            return 0;
        }
    }
    CDateTimeBase cl{};
    memcpy(&cl, clDate.pbyGetZone(), sizeof cl);
    const int y = cl.nGetAnnee(), mo = cl.nGetMois(), d = cl.nGetJour();
    const int h = cl.nGetHeure(), mi = cl.nGetMinute(), s = cl.nGetSeconde(), cs = cl.nGetMilli() / 10;
    // The format is compared as a whole and case counts; its letters are not interpreted one by
    // one. A null or unlisted format falls to the last branch, digits without separators. A new
    // layout needs a branch of its own here.
    const std::wstring sFormat = m_pszDateFormat != nullptr ? m_pszDateFormat : L"";
    wchar_t sz[64] = {};
    if (sFormat == L"DD-MM-YYYY HH24:MI:SS")
        swprintf(sz, 64, L"%02d-%02d-%04d %02d:%02d:%02d", d, mo, y, h, mi, s);
    else if (sFormat == L"AAAA-MM-JJ HH:MM:SS.CCC")
        swprintf(sz, 64, L"%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, s, cs);
    else if (sFormat == L"AAAAMMJJ HH:MM:SS.CCC")
        swprintf(sz, 64, L"%04d%02d%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, s, cs);
    else if (sFormat == L"YYYYMMDDHH24MISS")
        swprintf(sz, 64, L"%04d%02d%02d%02d:%02d:%02d", y, mo, d, h, mi, s);
    else if (sFormat == L"YYYYMMDD HH24MISS")
        swprintf(sz, 64, L"%04d%02d%02d %02d%02d%02d", y, mo, d, h, mi, s);
    else if (sFormat == L"YYYYMMDD HH24:MI:SS")
        swprintf(sz, 64, L"%04d%02d%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    else if (sFormat == L"YYYYMMDDHH24MISSFF")
        swprintf(sz, 64, L"%04d%02d%02d%02d%02d%02d%02d", y, mo, d, h, mi, s, cs);
    else
        swprintf(sz, 64, L"%04d%02d%02d%02d%02d%02d%03d", y, mo, d, h, mi, s, cs);
    // A length of -1 lets the setter count up to the zero that swprintf wrote.
    return bSetValue(sz, static_cast<uint64_t>(-1), pclError);
}
