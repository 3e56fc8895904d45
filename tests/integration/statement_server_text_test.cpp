// Every text the server writes for dates, times, time stamps and intervals, read through the driver
// into the runtime's record: the values are made on the server (now(), casts with 0 to 6 fraction
// digits, zones with offsets of whole hours, of minutes and of seconds, east and west) and the text
// the record must hold is the server's own to_char of the same value (a time with zone: of the time
// its instant is in the session's zone; an infinity: the end of the runtime's calendar). Values the
// runtime cannot hold (dates before the Christian era or past 9999, negative intervals) and number
// texts that are no number are refused with the conversion error, never read as an empty or a zero
// value.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "interfaces/INATable.h"
#include "statement/kq_record.h"
#include "values/any.h"

namespace {

using namespace pgntest::verbs;

using pgntest::sErreur;
using pgntest::sTexte;

class StatementServerText : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        pgntest::CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_pclHote = std::make_unique<pgntest::CTestConnection>();
        OpenSQL(m_pclHote->piHost());
        ASSERT_FALSE(HasFatalFailure());
        Run(L"DROP TABLE IF EXISTS server_texts");
        Run(L"CREATE TABLE server_texts (\"Id\" int PRIMARY KEY, \"D\" date, \"T\" time, \"TZ\" timetz, "
            L"\"TS\" timestamp, \"TSZ\" timestamptz, \"IV\" interval, \"IVT\" interval, \"N\" varchar(20), "
            L"\"M\" money, \"C1\" varchar(10), "
            L"\"Attendu\" varchar(40))");
        m_pclFichier = new tavrin::CRuntimeDataSourceDescription(L"Texts", L"server_texts");
        m_piId = pclAddItem(L"Id", NA_IT_I4, 4, {.bKey = true, .bPrimary = true, .bUnique = true});
        m_mapItems[L"D"] = pclAddItem(L"D", NA_IT_DATE8, 9);
        m_mapItems[L"T"] = pclAddItem(L"T", NA_IT_HEURE, 10);
        m_mapItems[L"TZ"] = pclAddItem(L"TZ", NA_IT_HEURE, 10);
        m_mapItems[L"TS"] = pclAddItem(L"TS", NA_IT_DATETIME, 8);
        m_mapItems[L"TSZ"] = pclAddItem(L"TSZ", NA_IT_DATETIME, 8);
        m_mapItems[L"IV"] = pclAddItem(L"IV", NA_IT_DATETIME, 8);
        m_mapItems[L"IVT"] = pclAddItem(L"IVT", NA_IT_HEURE, 10);
        m_mapItems[L"N"] = pclAddItem(L"N", NA_IT_I4, 4);
        m_mapItems[L"M"] = pclAddItem(L"M", NA_IT_MONETAIRE, 10);
        // Room for one byte of text.
        m_mapItems[L"C1"] = pclAddItem(L"C1", NA_IT_TEXTE, 2);
        m_piAttendu = pclAddItem(L"Attendu", NA_IT_TEXTE, 41);
    }
    void TearDown() override {
        Close();
        if (m_nSQL >= 0) Run(L"DROP TABLE IF EXISTS server_texts");
        pgntest::CDriverRoadTest::TearDown();
    }

    // The driver's connection opened in a session of the given time zone (the client library's
    // PGTZ), and the file opened on it.
    void Open(const char* pszZone) {
        setenv("PGTZ", pszZone, 1);
        const int bOpen = m_piDriver->bOpenConnection(m_pclHote->piHost(), m_piError);
        unsetenv("PGTZ");
        ASSERT_EQ(bOpen, 1) << sErreur(m_piError);
        m_bOpen = true;
        m_piTable = m_piDriver->piGetTable(m_pclHote->piHost(), m_pclFichier, m_piError);
        ASSERT_NE(m_piTable, nullptr) << sErreur(m_piError);
        ASSERT_EQ(m_piTable->bQOuvre(&m_clContexte, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
    }
    void Close() {
        if (m_piTable != nullptr) {
            m_piTable->bQFerme(&m_clContexte, m_piError);
            m_piTable->nExternalRelease();
            m_piTable = nullptr;
        }
        if (m_bOpen) m_piDriver->bCloseConnection(m_pclHote->piHost(), m_piError);
        m_bOpen = false;
    }

    std::wstring sItem(INAItemDescription* piItem) {
        return pgntest::CDriverRoadTest::sItem(m_piTable, &m_clContexte, piItem);
    }
    int bLit(eNA_PARSEDIRECTION eSens) {
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        return m_piTable->bQLitxxx(&m_clContexte, L"Id", eSens, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError);
    }
    int bEnDehors() {
        int b = -1;
        EXPECT_EQ(m_piTable->bQEnDehors(&m_clContexte, L"Id", &b, m_piError), 1) << sErreur(m_piError);
        return b;
    }

    std::unique_ptr<pgntest::CTestConnection> m_pclHote;
    bool m_bOpen = false;
    INATable* m_piTable = nullptr;
    tavrin::CContext m_clContexte{1, 1};
    INAItemDescription* m_piId = nullptr;
    INAItemDescription* m_piAttendu = nullptr;
    std::map<std::wstring, INAItemDescription*> m_mapItems;
};

// One value made on the server: its column, the SQL that makes it and the SQL of the text the
// record must hold ("%" stands for the value), or that text itself between quotes.
struct STServerValue {
    const wchar_t* pszColumn;
    const wchar_t* pszValue;
    const wchar_t* pszExpected;
};

std::wstring sReplace(std::wstring s, const std::wstring& sValue) {
    for (size_t n = s.find(L'%'); n != std::wstring::npos; n = s.find(L'%', n + sValue.size()))
        s.replace(n, 1, sValue);
    return s;
}

// The texts of the runtime's values: a date AAAAMMJJ, a time HHMMSSmmm, a date-time
// AAAAMMJJHHMMSSmmm.
constexpr const wchar_t* kDate = L"to_char(%, 'YYYYMMDD')";
constexpr const wchar_t* kTime = L"to_char(%, 'HH24MISSMS')";
constexpr const wchar_t* kTimeTZ =
    L"to_char((% AT TIME ZONE current_setting('TimeZone'))::time, 'HH24MISSMS')";
constexpr const wchar_t* kStamp = L"to_char(%, 'YYYYMMDDHH24MISSMS')";

TEST_F(StatementServerText, EveryDateAndTimeTheServerWritesReadsBack) {
    const STServerValue aValues[] = {
        {L"D", L"'2024-02-29'::date", kDate},
        {L"D", L"current_date", kDate},
        {L"D", L"'0001-01-01'::date", kDate},
        {L"T", L"'10:20:30'::time", kTime},
        {L"T", L"'10:20:30.5'::time", kTime},
        {L"T", L"'10:20:30.05'::time", kTime},
        {L"T", L"'10:20:30.123'::time", kTime},
        {L"T", L"'10:20:30.1234'::time", kTime},
        {L"T", L"'10:20:30.12345'::time", kTime},
        {L"T", L"'23:59:59.999999'::time", kTime},
        {L"T", L"localtime", kTime},
        {L"TZ", L"'10:20:30+02'::timetz", kTimeTZ},
        {L"TZ", L"'10:20:30.5-05'::timetz", kTimeTZ},
        {L"TZ", L"'10:20:30+05:30'::timetz", kTimeTZ},
        {L"TZ", L"'10:20:30.25-03:30'::timetz", kTimeTZ},
        {L"TZ", L"'10:20:30+05:30:15'::timetz", kTimeTZ},
        {L"TZ", L"current_time", kTimeTZ},
        {L"TS", L"'2024-05-01 10:20:30'::timestamp", kStamp},
        {L"TS", L"'2024-05-01 10:20:30.7'::timestamp", kStamp},
        {L"TS", L"'2024-05-01 10:20:30.123456'::timestamp", kStamp},
        {L"TS", L"localtimestamp", kStamp},
        {L"TSZ", L"now()", kStamp},
        {L"TSZ", L"'2024-05-01 10:20:30.5+00'::timestamptz", kStamp},
        {L"TSZ", L"'2024-01-15 23:59:59.99+00'::timestamptz", kStamp},
        {L"TSZ", L"'1900-01-01 12:00:00+00'::timestamptz", kStamp},
        {L"D", L"'infinity'::date", L"'99991231'"},
        {L"D", L"'-infinity'::date", L"'00010101'"},
        {L"TS", L"'infinity'::timestamp", L"'99991231235959999'"},
        {L"TS", L"'-infinity'::timestamp", L"'00010101000000000'"},
        {L"TSZ", L"'infinity'::timestamptz", L"'99991231235959999'"},
        {L"TSZ", L"'-infinity'::timestamptz", L"'00010101000000000'"},
        {L"IV", L"'0'::interval", L"''"},
        {L"IV", L"'04:05:06.789'::interval", L"'00000000040506789'"},
        {L"IV", L"'3 days'::interval", L"'00000003000000000'"},
        {L"IV", L"'1 year 2 mons 3 days 04:05:06.5'::interval", L"'00010203040506500'"},
        {L"IV", L"'100 hours'::interval", L"'00000004040000000'"},
        {L"IVT", L"'23:59:59.5'::interval", L"'235959500'"},
        {L"T", L"'24:00:00'::time", L"'240000000'"},
        {L"M", L"'1234.56'::money", L"'1234.56'"},
        {L"M", L"'-0.5'::money", L"'-0.5'"},
        {L"N", L"' 42'", L"'42'"},
    };
    // The offsets a time stamp with zone is written with follow the session's zone: whole hours,
    // half and three-quarter hours, the seconds of a local mean time, west and east.
    for (const char* pszZone :
         {"UTC", "America/Los_Angeles", "Asia/Kolkata", "America/St_Johns", "Asia/Kathmandu", "Europe/Paris"}) {
        SCOPED_TRACE(testing::Message() << pszZone);
        Run(std::wstring(L"SET TimeZone = '") + std::wstring(pszZone, pszZone + strlen(pszZone)) + L"'");
        Run(L"TRUNCATE server_texts");
        int nId = 0;
        for (const STServerValue& st : aValues) {
            const std::wstring sValue = st.pszValue;
            Run(std::wstring(L"INSERT INTO server_texts (\"Id\", \"") + st.pszColumn + L"\", \"Attendu\") SELECT " +
                std::to_wstring(++nId) + L", v, " + sReplace(st.pszExpected, L"v") + L" FROM (SELECT " + sValue +
                L" AS v) AS x");
        }
        Open(pszZone);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
        for (const STServerValue& st : aValues) {
            ASSERT_EQ(bEnDehors(), 0);
            EXPECT_EQ(sItem(m_mapItems[st.pszColumn]), sItem(m_piAttendu)) << st.pszValue;
            ASSERT_EQ(bLit(SUIVANT), 1) << st.pszValue << L": " << sErreur(m_piError);
        }
        EXPECT_EQ(bEnDehors(), 1);
        Close();
    }
}

// A value the item cannot hold fails the read with the conversion error, which names the item and
// the value, whatever the road the value took.
TEST_F(StatementServerText, ValuesTheRuntimeCannotHoldAreRefusedWithTheirText) {
    const struct {
        const wchar_t* pszColumn;
        const wchar_t* pszValue;
        const wchar_t* pszText;  // as the server writes it, named in the error
    } aCases[] = {
        {L"D", L"'0044-03-15 BC'", L"0044-03-15 BC"},
        {L"TS", L"'0044-03-15 10:00:00 BC'", L"0044-03-15 10:00:00 BC"},
        {L"D", L"'10000-01-01'", L"10000-01-01"},
        {L"TS", L"'10000-01-01 00:00:00'", L"10000-01-01 00:00:00"},
        {L"IV", L"'-1 day'", L"-1 days"},
        {L"IV", L"'1 mon -1 day'", L"1 mon -1 days"},
        // A time of day never passes 24:00:00.
        {L"IVT", L"'24:39:08'", L"24:39:08"},
        {L"N", L"'abc'", L"abc"},
        {L"N", L"'12abc'", L"12abc"},
        // A text whose characters do not fit its item's room.
        {L"C1", L"'\u00e9\u00e9\u00e9'", L"\u00e9\u00e9\u00e9"},
    };
    Open("UTC");
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.pszValue);
        Run(L"TRUNCATE server_texts");
        Run(std::wstring(L"INSERT INTO server_texts (\"Id\", \"") + c.pszColumn + L"\") VALUES (1, " + c.pszValue +
            L"), (2, NULL)");
        EXPECT_EQ(bLit(PREMIER), 0);
        const std::wstring sError = sErreur(m_piError);
        EXPECT_NE(sError.find(L"Echec de la conversion de la valeur au format de la base"), std::wstring::npos)
            << sError;
        EXPECT_NE(sError.find(c.pszText), std::wstring::npos) << sError;
        ASSERT_NE(m_piError, nullptr);
        EXPECT_STREQ(m_piError->pszGetItemName(), c.pszColumn);
    }
}

}  // namespace
