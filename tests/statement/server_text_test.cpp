// The server's texts of dates, times, time stamps, intervals and money, read into the slots of
// date, time and date-time items; the texts no slot can hold are refused, never stored as
// something else.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interfaces/vm_values.h"
#include "statement/server_text.h"
#include "values/date_time.h"

namespace {

using namespace server_text;

// The slot after reading: the text of a date or time item, "Y-M-D h:m:s.ms" for a date-time.
std::string sSlot(const char* pszText, eNA_ITEMTYPE eItem, size_t nSize, eDateTimeStatus* peStatus) {
    unsigned char aby[16];
    memset(aby, 0x77, sizeof aby);
    *peStatus = eDateTimeTextToSlot(pszText, strlen(pszText), eItem, aby, nSize);
    EXPECT_EQ(aby[nSize], 0x77) << "written past the slot: " << pszText;
    if (eItem != NA_IT_DATETIME)
        return std::string(reinterpret_cast<const char*>(aby), strnlen(reinterpret_cast<const char*>(aby), nSize));
    CDateTimeBase cl{};
    memcpy(&cl, aby, sizeof cl);
    char sz[64];
    snprintf(sz, sizeof sz, "%d-%d-%d %d:%d:%d.%d", cl.nGetAnnee(), cl.nGetMois(), cl.nGetJour(), cl.nGetHeure(),
             cl.nGetMinute(), cl.nGetSeconde(), cl.nGetMilli());
    return sz;
}

struct STCase {
    const char* pszText;
    eNA_ITEMTYPE eItem;
    const char* pszSlot;
};

constexpr size_t kSlotSize(eNA_ITEMTYPE e) {
    return e == NA_IT_DATETIME ? 8 : 10;
}

TEST(ServerText, EveryFormTheServerWritesReadsIntoEachItem) {
    const STCase aCases[] = {
        // date
        {"2024-02-29", NA_IT_DATE8, "20240229"},
        {"2024-02-29", NA_IT_DATETIME, "2024-2-29 0:0:0.0"},
        {"2024-02-29", NA_IT_HEURE, "000000000"},
        {"0001-01-01", NA_IT_DATE8, "00010101"},
        // time, 0 to 6 fraction digits, and 24:00:00
        {"10:20:30", NA_IT_HEURE, "102030000"},
        {"10:20:30.5", NA_IT_HEURE, "102030500"},
        {"10:20:30.05", NA_IT_HEURE, "102030050"},
        {"10:20:30.123", NA_IT_HEURE, "102030123"},
        {"10:20:30.1234", NA_IT_HEURE, "102030123"},
        {"10:20:30.12345", NA_IT_HEURE, "102030123"},
        {"10:20:30.999999", NA_IT_HEURE, "102030999"},
        {"24:00:00", NA_IT_HEURE, "240000000"},
        {"10:20:30.5", NA_IT_DATETIME, "0-0-0 10:20:30.500"},
        // time with time zone: the time as written, whatever the offset
        {"10:20:30+02", NA_IT_HEURE, "102030000"},
        {"10:20:30.25-05", NA_IT_HEURE, "102030250"},
        {"10:20:30+05:30", NA_IT_HEURE, "102030000"},
        {"10:20:30-03:30", NA_IT_HEURE, "102030000"},
        {"10:20:30+00:53:28", NA_IT_HEURE, "102030000"},
        // time stamps, with and without zone
        {"2024-05-01 10:20:30", NA_IT_DATETIME, "2024-5-1 10:20:30.0"},
        {"2024-05-01 10:20:30.7", NA_IT_DATETIME, "2024-5-1 10:20:30.700"},
        {"2024-05-01 10:20:30.123456", NA_IT_DATETIME, "2024-5-1 10:20:30.123"},
        {"2024-05-01 10:20:30.123456+02", NA_IT_DATETIME, "2024-5-1 10:20:30.123"},
        {"2024-05-01 10:20:30-08", NA_IT_DATETIME, "2024-5-1 10:20:30.0"},
        {"2024-05-01 10:20:30.5+05:45", NA_IT_DATETIME, "2024-5-1 10:20:30.500"},
        {"1900-05-01 10:20:30+00:09:21", NA_IT_DATETIME, "1900-5-1 10:20:30.0"},
        {"2024-05-01 10:20:30.5+02", NA_IT_DATE8, "20240501"},
        {"2024-05-01 10:20:30.5+02", NA_IT_HEURE, "102030500"},
        // intervals: their counts, whole days of hours carried into the days
        {"00:00:00", NA_IT_DATETIME, "0-0-0 0:0:0.0"},
        {"04:05:06.789", NA_IT_DATETIME, "0-0-0 4:5:6.789"},
        {"3 days", NA_IT_DATETIME, "0-0-3 0:0:0.0"},
        {"1 day 02:00:00", NA_IT_DATETIME, "0-0-1 2:0:0.0"},
        {"1 year 2 mons 3 days 04:05:06.5", NA_IT_DATETIME, "1-2-3 4:5:6.500"},
        {"2 years", NA_IT_DATETIME, "2-0-0 0:0:0.0"},
        {"1 mon", NA_IT_DATETIME, "0-1-0 0:0:0.0"},
        // 256 months, as the server writes them; the longest count of days the item holds
        {"21 years 4 mons", NA_IT_DATETIME, "21-4-0 0:0:0.0"},
        {"255 days", NA_IT_DATETIME, "0-0-255 0:0:0.0"},
        {"100:00:00", NA_IT_DATETIME, "0-0-4 4:0:0.0"},
        {"24:39:08", NA_IT_DATETIME, "0-0-1 0:39:8.0"},
        {"04:05:06.5", NA_IT_HEURE, "040506500"},
        // the runtime's own digit forms
        {"20200131", NA_IT_DATE8, "20200131"},
        {"00000000", NA_IT_DATE8, "00000000"},
        {"1234", NA_IT_HEURE, "123400000"},
        {"123456", NA_IT_HEURE, "123456000"},
        {"20200131235958", NA_IT_DATETIME, "2020-1-31 23:59:58.0"},
        {"20200131 01:02:03", NA_IT_DATETIME, "2020-1-31 1:2:3.0"},
        // what names no day leaves a date empty
        {"10:20:30", NA_IT_DATE8, ""},
        {"3 days", NA_IT_DATE8, ""},
        {"", NA_IT_DATETIME, "0-0-0 0:0:0.0"},
        // infinities: the ends of the item's calendar
        {"infinity", NA_IT_DATE8, "99991231"},
        {"-infinity", NA_IT_DATE8, "00010101"},
        {"infinity", NA_IT_DATETIME, "9999-12-31 23:59:59.999"},
        {"-infinity", NA_IT_DATETIME, "1-1-1 0:0:0.0"},
        {"infinity", NA_IT_HEURE, "235959999"},
        {"-infinity", NA_IT_HEURE, "000000000"},
    };
    for (const STCase& c : aCases) {
        eDateTimeStatus e = DT_UNKNOWN_FORM;
        EXPECT_EQ(sSlot(c.pszText, c.eItem, kSlotSize(c.eItem), &e), c.pszSlot) << c.pszText;
        EXPECT_EQ(e, DT_OK) << c.pszText;
    }
    // A slot shorter than nine digits and a final zero keeps what fits.
    eDateTimeStatus e = DT_UNKNOWN_FORM;
    EXPECT_EQ(sSlot("12:34:56.789", NA_IT_HEURE, 5, &e), "1234");
    EXPECT_EQ(sSlot("12:34:56.789", NA_IT_HEURE, 9, &e), "12345678");
}

TEST(ServerText, TextsNoSlotCanHoldAreRefusedAndTheSlotKept) {
    const struct {
        const char* pszText;
        eNA_ITEMTYPE eItem;
        eDateTimeStatus e;
    } aCases[] = {
        {"0044-03-15 BC", NA_IT_DATE8, DT_BC},
        {"0044-03-15 10:00:00 BC", NA_IT_DATETIME, DT_BC},
        {"0044-03-15 10:00:00+00:53:28 BC", NA_IT_DATETIME, DT_BC},
        // an infinity where no item says which end of which calendar
        {"infinity", NA_IT_EMPTY, DT_INFINITE},
        {"-infinity", NA_IT_I4, DT_INFINITE},
        {"10000-01-01", NA_IT_DATE8, DT_OUT_OF_RANGE},
        {"10000-01-01 00:00:00", NA_IT_DATETIME, DT_OUT_OF_RANGE},
        {"-1 days", NA_IT_DATETIME, DT_NEGATIVE},
        {"-00:00:01", NA_IT_DATETIME, DT_NEGATIVE},
        {"1 day -01:00:00", NA_IT_DATETIME, DT_NEGATIVE},
        {"1 mon -1 days", NA_IT_DATETIME, DT_NEGATIVE},
        {"300 days", NA_IT_DATETIME, DT_OUT_OF_RANGE},
        {"1 day 02:00:00", NA_IT_HEURE, DT_OUT_OF_RANGE},
        // a time of day ends at 24:00:00: an interval's hours, or the runtime's digits, past it
        {"24:39:08", NA_IT_HEURE, DT_OUT_OF_RANGE},
        {"24:00:00.5", NA_IT_HEURE, DT_OUT_OF_RANGE},
        {"2439", NA_IT_HEURE, DT_OUT_OF_RANGE},
        {"2020013", NA_IT_DATE8, DT_UNKNOWN_FORM},
        {"2020/01/31", NA_IT_DATE8, DT_UNKNOWN_FORM},
        {"2020-1-31", NA_IT_DATE8, DT_UNKNOWN_FORM},
        {"10:20:30+2", NA_IT_HEURE, DT_UNKNOWN_FORM},
        {"10:20:30.", NA_IT_HEURE, DT_UNKNOWN_FORM},
        {"3 weeks", NA_IT_DATETIME, DT_UNKNOWN_FORM},
        {"P1Y2M3D", NA_IT_DATETIME, DT_UNKNOWN_FORM},
        {"hier", NA_IT_DATETIME, DT_UNKNOWN_FORM},
        {"2024-05-01 10:20:30 garbage", NA_IT_DATETIME, DT_UNKNOWN_FORM},
    };
    for (const auto& c : aCases) {
        unsigned char aby[10];
        memset(aby, 0x77, sizeof aby);
        EXPECT_EQ(eDateTimeTextToSlot(c.pszText, strlen(c.pszText), c.eItem, aby, 9), c.e) << c.pszText;
        EXPECT_EQ(aby[0], 0x77) << "slot changed by a refused text: " << c.pszText;
    }
}

// The plain-date shortcut takes exactly the texts the general reading would write the same way,
// byte for byte, whatever the slot's size; every other text is left to the general reading.
TEST(ServerText, PlainDateShortcutWritesWhatTheGeneralReadingWrites) {
    const char* const apszTexts[] = {"2024-02-29", "0001-01-01", "9999-12-31", "1970-01-01", "2024-13-45",
                                     "0000-00-00", "2024-1-015", "2024/02/29", "20240229  ", "2024-02-2x",
                                     "-024-02-29", "2024-02-29 ", " 2024-02-2", "2024-02-29 10:00:00",
                                     "12024-02-29", "2024-02-29 BC", "infinity", "2024-02-2\xff", ""};
    for (const char* psz : apszTexts) {
        const size_t n = strlen(psz);
        for (const eNA_ITEMTYPE eItem : {NA_IT_DATE8, NA_IT_HEURE, NA_IT_DATETIME}) {
            for (const size_t nSize : {size_t{1}, size_t{5}, size_t{8}, size_t{9}, size_t{10}, size_t{15}}) {
                unsigned char abyFast[16], abyGeneral[16];
                memset(abyFast, 0x77, sizeof abyFast);
                memset(abyGeneral, 0x77, sizeof abyGeneral);
                const bool bFast = bPlainDateToSlot(psz, n, eItem, abyFast, nSize);
                STDateTimeParts st;
                eDateTimeStatus eGeneral = eParseDateTime(psz, n, &st);
                if (eGeneral == DT_OK) eGeneral = eWriteDateTimeSlot(st, eItem, abyGeneral, nSize);
                if (!bFast) {
                    EXPECT_EQ(abyFast[0], 0x77) << "written although refused: " << psz;
                    continue;
                }
                EXPECT_EQ(eItem, NA_IT_DATE8) << psz;
                EXPECT_EQ(eGeneral, DT_OK) << psz;
                EXPECT_EQ(std::string(reinterpret_cast<char*>(abyFast), sizeof abyFast),
                          std::string(reinterpret_cast<char*>(abyGeneral), sizeof abyGeneral))
                    << psz << " in " << nSize << " bytes";
            }
        }
    }
    // The shortcut is taken for exactly the plain forms.
    EXPECT_TRUE(bPlainDateToSlot("2024-13-45", 10, NA_IT_DATE8, nullptr, 0));
    EXPECT_FALSE(bPlainDateToSlot("2024-02-29 BC", 13, NA_IT_DATE8, nullptr, 0));
    EXPECT_FALSE(bPlainDateToSlot("2024-02-29", 10, NA_IT_DATETIME, nullptr, 0));
}

TEST(ServerText, MoneyIsReadOnlyWhenItsFormLeavesNoDoubt) {
    const struct {
        const wchar_t* pszText;
        const wchar_t* pszNumber;  // null: refused
    } aCases[] = {
        {L"$1,234.56", L"1234.56"},
        {L"-$1,234.56", L"-1234.56"},
        {L"($1,234.56)", L"-1234.56"},
        {L"$0.05", L"0.05"},
        {L"$92,233,720,368,547,758.07", L"92233720368547758.07"},
        {L"1.234,56 \u20AC", L"1234.56"},
        {L"-1\u00A0234,56 \u20AC", L"-1234.56"},
        {L"CHF 1'234.56", L"1234.56"},
        {L"$1,234", nullptr},        // no decimals: the separator could be either
        {L"$1.234,5", nullptr},      // one decimal
        {L"$12,34.56", nullptr},     // groups of two
        {L"$1,234,56", nullptr},     // the decimal separator also groups
        {L"$1.2.34", nullptr},       // the decimal separator also groups
        {L"abc", nullptr},
        {L"1.50 $ 2.00", nullptr},   // two numbers
    };
    for (const auto& c : aCases) {
        std::wstring s;
        const bool b = bMoneyTextToNumber(c.pszText, &s);
        EXPECT_EQ(b, c.pszNumber != nullptr) << c.pszText;
        if (b && c.pszNumber != nullptr) {
            EXPECT_EQ(s, c.pszNumber) << c.pszText;
        }
    }
}

// A one-byte character's text as the servers write it (nothing for 0, the byte itself, \ooo above 127
// from version 15 on) read as its byte, and the number a number slot holds of it: signed as the
// server converts a "char" to an integer, unsigned for an unsigned slot.
TEST(ServerText, OneByteCharactersReadAsTheNumbersOfTheirBytes) {
    const struct {
        const char* pszText;
        size_t nLength;
        int nByte;  // -1: refused
        const char* pszSigned;
        const char* pszUnsigned;
    } aCases[] = {
        {"", 0, 0, "0", "0"},
        {"a", 1, 97, "97", "97"},
        {"5", 1, 53, "53", "53"},
        {"\\", 1, 92, "92", "92"},
        {"\x7f", 1, 127, "127", "127"},
        {"\\200", 4, 128, "-128", "128"},
        {"\\351", 4, 233, "-23", "233"},
        {"\\377", 4, 255, "-1", "255"},
        // A server before 15 sends the byte itself.
        {"\xe9", 1, 233, "-23", "233"},
        {"\\400", 4, -1, nullptr, nullptr},
        {"\\38", 3, -1, nullptr, nullptr},
        {"\\358", 4, -1, nullptr, nullptr},
        {"ab", 2, -1, nullptr, nullptr},
        {"\\3510", 5, -1, nullptr, nullptr},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(std::string(c.pszText, c.nLength));
        unsigned char by = 0x55;
        const bool b = bCharByteFromText(c.pszText, c.nLength, &by);
        EXPECT_EQ(b, c.nByte >= 0);
        if (!b || c.nByte < 0) continue;
        EXPECT_EQ(by, c.nByte);
        char sz[8];
        for (const uint16_t w : {VG_I1, VG_I2, VG_I4, VG_I8, VG_R8}) {
            ByteNumberText(by, w, sz);
            EXPECT_STREQ(sz, c.pszSigned) << w;
        }
        for (const uint16_t w : {VG_UI1, VG_UI2, VG_UI4, VG_UI8}) {
            ByteNumberText(by, w, sz);
            EXPECT_STREQ(sz, c.pszUnsigned) << w;
        }
    }
}

TEST(ServerText, UnsignedFourByteNumbersAreDigitsOnlyUpToThirtyTwoBits) {
    const struct {
        const wchar_t* pszText;
        int64_t nValue;  // -1: refused
    } aCases[] = {
        {L"0", 0},
        {L"7", 7},
        {L"2147483648", 2147483648LL},
        {L"4294967295", 4294967295LL},
        {L"04294967295", 4294967295LL},
        {L"4294967296", -1},
        {L"99999999999999999999", -1},
        {L"-1", -1},
        {L"+1", -1},
        {L" 1", -1},
        {L"1.0", -1},
        {L"", -1},
    };
    for (const auto& c : aCases) {
        uint32_t n = 12345;
        const bool b = bUnsigned32FromText(c.pszText, &n);
        EXPECT_EQ(b, c.nValue >= 0) << c.pszText;
        if (b && c.nValue >= 0) {
            EXPECT_EQ(static_cast<int64_t>(n), c.nValue) << c.pszText;
        }
    }
    EXPECT_FALSE(bUnsigned32FromText(nullptr, nullptr));
}

}  // namespace
