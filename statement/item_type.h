// Item types of the driver and browse directions: shared by item descriptions, columns, parameters,
// record buffers, statements, the table and the data access.
#pragma once

#include <cstdint>

// 32-bit on every build: the value travels through the runtime's interfaces.
enum eNA_ITEMTYPE : int32_t {
    NA_IT_EMPTY = 0,
    NA_IT_IDAUTO = 1,
    NA_IT_TEXTE = 2,
    NA_IT_I2 = 3,
    NA_IT_I1 = 4,
    NA_IT_I4 = 5,
    NA_IT_R4 = 6,
    NA_IT_R8 = 7,
    // 8 is unused and has no name
    NA_IT_UI2 = 9,
    NA_IT_DATE6 = 10,
    NA_IT_HEURE = 11,
    NA_IT_UI1 = 12,
    NA_IT_REELTURBO = 13,
    NA_IT_DATE8 = 14,
    NA_IT_MEMOTEXTE = 15,
    NA_IT_MEMOBINAIRE4 = 16,
    NA_IT_MONETAIRE = 17,
    NA_IT_MEMOBINAIRE = 18,
    NA_IT_I8 = 19,
    NA_IT_UI8 = 20,
    NA_IT_IMAGE = 21,
    NA_IT_UI4 = 22,
    NA_IT_BINAIRE = 23,
    NA_IT_DATETIME = 24,
    NA_IT_TIMELENGHT = 25,
    NA_IT_CHAR = 26,
    NA_IT_BOOLEEN = 27,
    NA_IT_IDAUTO4 = 28,
    NA_IT_UNICODE = 29,
    NA_IT_MEMOUNICODE = 30,
    NA_IT_DECIMAL = 31,
    NA_IT_ENUMERATION = 32,
    NA_IT_COMBINAISON = 33,
    NA_IT_UUID128 = 34,
    NA_IT_UUID128_AUTO = 35,
    NA_IT_UUID256 = 36,
    NA_IT_UUID256_AUTO = 37,
    NA_IT_JSON = 38,
};

// The highest item type that has a meaning.
inline constexpr int32_t NA_IT_LAST = NA_IT_JSON;

// How a database type's values reach the item type it is described with when the database's text of
// them is not that item type's own, and how they go back.
enum eNA_SERVERVALUE : uint8_t {
    // The item type's own text, both ways.
    NA_SV_PLAIN = 0,
    // One byte: a number item holds the integer of the byte; the byte is written back.
    NA_SV_CHAR_BYTE = 1,
    // An unsigned 4-byte number: a signed 4-byte item holds its 32 bits, written back unsigned.
    NA_SV_UNSIGNED4 = 2,
    // An object named by its number, whose text is a name: a number item holds the number, read as
    // such and written back as such.
    NA_SV_OBJECT_NUMBER = 3,
    // A duration: a date-time item holds its years, months, days and time of day; written back as a
    // duration.
    NA_SV_INTERVAL = 4,
    // A time of day: a date-time item holds it under an empty date (midnight is a time there, not the
    // empty date that stands for NULL); written back as a time.
    NA_SV_TIME_OF_DAY = 5,
    // A time of day with its zone: a time or date-time item holds the time its instant is in the
    // session's zone, read so and written as a time, which the server places in the session's zone.
    NA_SV_ZONED_TIME = 6,
};

// A whole number of one to eight bytes, signed or not (automatic identifiers aside).
inline bool bIsIntegerItemType(eNA_ITEMTYPE eItemType) {
    switch (eItemType) {
        case NA_IT_I1:
        case NA_IT_I2:
        case NA_IT_I4:
        case NA_IT_I8:
        case NA_IT_UI1:
        case NA_IT_UI2:
        case NA_IT_UI4:
        case NA_IT_UI8:
            return true;
        default:
            return false;
    }
}

// Whether an item of that type holds the values of that kind as the kind says: a number item for a
// byte, an unsigned number or an object's number, a date-time item for a duration or a time of day, a
// time item for a time with its zone. Any other item (a text one, a time item over a duration) takes
// and gives the database's own text, as for any column.
inline bool bServerValueInItem(eNA_SERVERVALUE eServerValue, eNA_ITEMTYPE eItemType) {
    switch (eServerValue) {
        case NA_SV_CHAR_BYTE:
        case NA_SV_UNSIGNED4:
        case NA_SV_OBJECT_NUMBER:
            return bIsIntegerItemType(eItemType);
        case NA_SV_INTERVAL:
        case NA_SV_TIME_OF_DAY:
            return eItemType == NA_IT_DATETIME;
        case NA_SV_ZONED_TIME:
            return eItemType == NA_IT_HEURE || eItemType == NA_IT_DATETIME;
        default:
            return false;
    }
}

// A kind whose values are times of day, which name no day of the calendar.
inline bool bTimeOfDayServerValue(eNA_SERVERVALUE eServerValue) {
    return eServerValue == NA_SV_TIME_OF_DAY || eServerValue == NA_SV_ZONED_TIME;
}

// Browse direction, passed unchanged from the runtime through the table to the data access.
enum eNA_PARSEDIRECTION : int32_t {
    NA_PD_FIRST = 0,
    NA_PD_LAST = 1,
    NA_PD_NEXT = 2,
    NA_PD_PREVIOUS = 3,
    NA_PD_CURRENT = 4,
};

class INAItemDescription;

// Host value type code (low byte of the runtime value's type word) an item type maps to; 0 outside 1..38.
// The second argument is not used.
uint16_t ConverteItemToVGType(eNA_ITEMTYPE eType, int nUnused = 0);
// Same for the item's own type.
uint16_t ConverteItemToVGType(const INAItemDescription* piItem);
// Item type for a host value type code; 0 when none maps to it. Not the inverse of the above.
eNA_ITEMTYPE ConvertVGTypeToeItem(unsigned short wVGType);

// Text groups: 8-bit text (2, 15), Unicode text (29, 30), either.
int bIsTextAnsi(eNA_ITEMTYPE eType);
int bIsTextUnicode(eNA_ITEMTYPE eType);
// An automatic identifier, of eight or four bytes.
inline bool bIsAutoIdType(eNA_ITEMTYPE eType) {
    return eType == NA_IT_IDAUTO || eType == NA_IT_IDAUTO4;
}
int bIsTextAW(eNA_ITEMTYPE eType);

// Constant wide name of an item type ("Type inconnu" for 8 and out-of-range values).
const wchar_t* g_pszGetNAItemTypeName(eNA_ITEMTYPE eType);
