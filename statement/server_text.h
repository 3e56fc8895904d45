// Reading the texts the server writes for dates, times, time stamps, intervals and numbers.
//
// The server sends every value as text (date style ISO, interval style "postgres"). These functions
// turn one such text into the form a record slot holds, without any variant around them, so that
// both the converting variant and a direct path from a result into a record can use them. They
// never guess: a text they cannot read whole is refused, so that no value is stored as something
// else than what the server holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "statement/item_type.h"

class CDateTimeBase;

namespace server_text {

// What a date or time text gave.
enum eDateTimeStatus : int {
    DT_OK = 0,
    DT_EMPTY,         // no text: the slot stays empty
    DT_UNKNOWN_FORM,  // not a date, time, time stamp or interval text
    DT_BC,            // a date before the Christian era: the runtime's dates start at year 1
    DT_INFINITE,      // "infinity" or "-infinity"
    DT_NEGATIVE,      // a negative interval, which no date-time can hold
    DT_OUT_OF_RANGE,  // a part the target cannot hold (a year past 9999, more days than a slot holds)
};

// The parts of a date, time, time stamp or interval text.
struct STDateTimeParts {
    bool bDate = false;      // a calendar date was given
    bool bTime = false;      // a time of day (or the time part of an interval) was given
    bool bInterval = false;  // the parts count years, months, days and time of an interval
    bool bNegative = false;  // an interval with a negative part
    int64_t nYear = 0;
    int64_t nMonth = 0;
    int64_t nDay = 0;
    int64_t nHour = 0;
    int64_t nMinute = 0;
    int64_t nSecond = 0;
    int32_t nMicrosecond = 0;      // the fraction of the seconds, whatever number of digits it had
    int32_t nOffsetSeconds = 0;    // the time zone offset written after the time (east positive)
    bool bOffset = false;
    int nInfinite = 0;  // 1 for "infinity", -1 for "-infinity" (DT_INFINITE)
};

// Reads a date, time, time stamp or interval text: the server's ISO forms (a date of four or more
// year digits, a time with 0 to 6 fraction digits, an offset +hh, +hh:mm or +hh:mm:ss of either sign,
// " BC" after a date), its interval form ("1 year 2 mons 3 days 04:05:06.5") and the digit forms
// HHMM, HHMMSS, AAAAMMJJ, AAAAMMJJHHMMSS and "AAAAMMJJ HH:MM:SS".
eDateTimeStatus eParseDateTime(const char* pszText, size_t nLength, STDateTimeParts* pstParts);

// The parts written into a slot of a date (8 digits AAAAMMJJ), time (HHMMSSmmm, as many digits as
// the slot holds before its final zero) or date-time item (the runtime's 8-byte date-time); the
// slot is zeroed first. A time stamp keeps its wall-clock time: the offset the server wrote says in
// which zone that time is, and the runtime's values have no zone. An interval goes into a date-time
// as its counts (years, months, days, then the time, whole days of hours carried into the days). An
// infinite date or time stamp is the item's largest value (9999-12-31 23:59:59.999), "-infinity" its
// smallest (0001-01-01 00:00:00.000): nothing the runtime holds lies beyond either, and a browse meets
// them at the ends where the server orders them; DT_INFINITE, with nothing written, for an item of
// another type.
eDateTimeStatus eWriteDateTimeSlot(const STDateTimeParts& stParts, eNA_ITEMTYPE eItemType,
                                   unsigned char* pbyStorage, size_t nStorage);

// A date item's slot from exactly YYYY-MM-DD (ten characters, digits where digits go), written as
// the two steps write it; false, with nothing written, for any other text or item.
bool bPlainDateToSlot(const char* pszText, size_t nLength, eNA_ITEMTYPE eItemType, unsigned char* pbyStorage,
                      size_t nStorage);

// Both steps at once.
eDateTimeStatus eDateTimeTextToSlot(const char* pszText, size_t nLength, eNA_ITEMTYPE eItemType,
                                    unsigned char* pbyStorage, size_t nStorage);

// The item type whose slot encoding a date or time host type (24, 26, 128, 129) uses when no host
// item says it; NA_IT_EMPTY for another type.
eNA_ITEMTYPE eDateItemOfHostType(unsigned nHostType);

// A number text converted by the runtime into the storage of host type wType (the whole value area,
// VG_TAILLE_ZONE bytes). A text of the server's money type ("$1,234.56", "-1.234,56 €") is read for a
// currency target when its two decimals and its grouping leave no doubt. The runtime's status: a
// text that is not a number does not succeed.
int nNumberTextToValue(const wchar_t* pszText, uint16_t wType, unsigned char* pbyZone);

// The plain number ("-1234.56") of a money text, or false when its form is not certain.
bool bMoneyTextToNumber(const wchar_t* pszText, std::wstring* psNumber);

// The byte of a one-byte character's text ("char"): nothing for 0, the byte itself, or, above 127,
// the backslash and three octal digits servers write from version 15 on (older ones send the byte).
// False for any other text.
bool bCharByteFromText(const char* pszText, size_t nLength, unsigned char* pbyByte);

// The number text a number slot of host type wType reads for a byte: its unsigned value for an
// unsigned slot, its signed value (as the server converts a "char" to an integer) otherwise. The
// text is written into szOut, which it always fits.
void ByteNumberText(unsigned char byByte, uint16_t wType, char (&szOut)[8]);

// A plain unsigned decimal of 32 bits at most (digits only, as the server writes an oid, an xid or a
// cid); false for any other text.
bool bUnsigned32FromText(const wchar_t* pszText, uint32_t* pnValue);

}  // namespace server_text
