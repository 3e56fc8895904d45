// Times of day, times with their zone and the ends of the calendar as the table verbs and the SQL road
// meet them: a time with zone reads as the time its instant is in the session's zone (whatever zone
// the row was written in, whatever zone the session is in) and is sought and written as that instant;
// a time of day held in a program's date-time item is a time at midnight too; infinite dates and time
// stamps read as the item's largest and smallest values. Every write is checked by what a session of
// the client library sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/exports.h"
#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "host/runtime/sql_parse.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "interfaces/INATable.h"
#include "statement/kq_record.h"
#include "table_shapes.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"
#include "values/date_time.h"
#include "witness_session.h"

namespace {

using namespace pgntest::verbs;

using pgntest::sErreur;
using pgntest::sTexte;
using pgntest::sWide;

// A date-time value of the runtime.
CAny clDateTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int nMilli) {
    CDateTimeBase cl{};
    cl.Set(nYear, nMonth, nDay, nHour, nMinute, nSecond, nMilli);
    CAny clValue;
    clValue.SetType(VG_DATETIME, 0);
    clValue->SetValue(&cl);
    return clValue;
}

class TimeItems : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Witness({"DROP SCHEMA IF EXISTS times_pgn CASCADE", "CREATE SCHEMA times_pgn"});
    }
    void TearDown() override {
        Close();
        if (pgntest::bHasServer()) m_clTemoin.stResult("DROP SCHEMA IF EXISTS times_pgn CASCADE");
        CDriverRoadTest::TearDown();
    }

    void Witness(const std::vector<std::string>& vSQL) {
        for (const std::string& s : vSQL) ASSERT_EQ(m_clTemoin.stResult(s).sError, "") << s;
    }
    std::string sWitness(const std::string& sSelect) { return m_clTemoin.sRows(sSelect); }

    // The driver's connection opened with that extended information (a session's zone), then a table
    // of the schema: as the driver describes it, or, with items, as the program lays it out.
    // Call through ASSERT_NO_FATAL_FAILURE.
    void Open(const std::string& sTable, const std::wstring& sExtended = L"",
              const std::vector<std::pair<std::wstring, eNA_ITEMTYPE>>& vOwnItems = {},
              const std::wstring& sKey = L"") {
        Close();
        m_pclHote = std::make_unique<pgntest::CTestConnection>(sExtended);
        const std::wstring sName = L"times_pgn." + sWide(sTable);
        if (vOwnItems.empty()) {
            ASSERT_EQ(m_piDriver->bOpenConnection(m_pclHote->piHost(), m_piError), 1) << sErreur(m_piError);
            ASSERT_NO_FATAL_FAILURE(OpenLaidOut(m_pclHote->piHost(), sName, &m_clContexte, &m_piTable));
            return;
        }
        NewFile(sName);
        for (const auto& [sItem, eType] : vOwnItems) {
            const int nSize = eType == NA_IT_DATETIME ? 8 : eType == NA_IT_HEURE ? 9 : 4;
            if (sItem == sKey)
                pclAddItem(sItem.c_str(), eType, nSize, {.bKey = true, .bPrimary = true, .bUnique = true});
            else
                pclAddItem(sItem.c_str(), eType, nSize);
        }
        ASSERT_NO_FATAL_FAILURE(OpenTable(m_pclHote->piHost(), &m_piTable));
        ASSERT_EQ(m_piTable->bQOuvre(&m_clContexte, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
    }
    void Close() {
        if (m_piSource != nullptr) m_piSource->nExternalRelease();
        m_piSource = nullptr;
        if (m_pclHote == nullptr) return;
        CloseAfterRollBack(m_pclHote->piHost(), m_piTable, &m_clContexte);
        m_piTable = nullptr;
        m_pclHote.reset();
        if (m_pclFichier != nullptr) m_pclFichier->nExternalRelease();
        m_pclFichier = nullptr;
    }

    INAItemDescription* piItem(const wchar_t* pszName) {
        INADataSourceDescription* piFile = m_piSource != nullptr ? m_piSource : m_pclFichier;
        INAItemDescription* pi = piFile->piNAGetItem(pszName);
        // The file's description holds the item for as long as the test uses it.
        if (pi != nullptr) pi->nExternalRelease();
        return pi;
    }
    // One step of a browse on an item ("" for none): false past either end or on a failed read.
    bool bStep(const wchar_t* pszItem, eNA_PARSEDIRECTION e) {
        return bBrowseStep(m_piTable, &m_clContexte, pszItem, e);
    }
    // An exact seek: whether a record holding the value was found.
    bool bSeek(const wchar_t* pszItem, const CAny& clValue) {
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        EXPECT_EQ(m_piTable->bQRecherche(&m_clContexte, pszItem, &clValue, 0, 1, SANS_BLOCAGE, &eObtenu, 1, 0,
                                         m_piError),
                  1)
            << sErreur(m_piError);
        int bTrouve = 0;
        int bDedans = 0;
        EXPECT_EQ(m_piTable->bEvalQTrouve(&m_clContexte, pszItem, &bTrouve, &bDedans, m_piError), 1)
            << sErreur(m_piError);
        return bTrouve != 0;
    }
    // The current record's value of an item as the program holds it, a NULL value when not defined.
    CAny clValue(const wchar_t* pszItem) {
        CAny cl;
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr) {
            ADD_FAILURE() << "no record: " << sErreur(m_piError);
            return cl;
        }
        INAItemDescription* pi = piItem(pszItem);
        if (pclRecord->vbItemValueDefined(pi, 0))
            pclRecord->vGetItemValue(&cl, pi, 0);
        else
            cl.SetNull();
        m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError);
        return cl;
    }
    std::wstring sValue(const wchar_t* pszItem) {
        const CAny cl = clValue(pszItem);
        return cl.bEstNull() ? L"NULL" : sTexte(cl);
    }
    // The program's writes of item values into its record.
    bool bSet(std::initializer_list<std::pair<const wchar_t*, CAny>> lValues) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr)
            return false;
        for (const auto& [pszItem, cl] : lValues) pclRecord->vSetItemValue(piItem(pszItem), &cl, 0);
        return m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError) != 0;
    }
    int bModify() { return m_piTable->bQModifie(&m_clContexte, 0, 0, SANS_BLOCAGE, m_piError); }
    int bAdd() { return m_piTable->bQAjoute(&m_clContexte, 0, SANS_BLOCAGE, m_piError); }
    int bDelete() { return m_piTable->bQSupprime(&m_clContexte, 0, SANS_BLOCAGE, m_piError); }
    unsigned nError() const { return m_piError != nullptr ? m_piError->dwGetErrorId() : 0; }

    pgntest::CWitnessSession m_clTemoin;
    std::unique_ptr<pgntest::CTestConnection> m_pclHote;
    tavrin::CContext m_clContexte{1, 1};
    INATable* m_piTable = nullptr;
    // A query's own description, when the table is a query's.
    INADataSourceDescription* m_piSource = nullptr;
};

// The instants of the rows of the time-with-zone tables: zones east and west, of half and three
// quarter hours, the farthest ones, and a time whose instant lies on another day in most zones.
constexpr const char* kpszZonedRows =
    "ARRAY['12:34:56+05:30', '23:00:00-05', '01:00:00+00', '08:15:00-03:30', '13:00:00+14', '02:00:00-12', "
    "'00:00:00+05:45']::timetz[]";

// The session zones the driver's connection is opened in (its options), and the zone the program
// sets on its own connection afterwards (empty: none).
struct STSessionZone {
    const wchar_t* pszOption;
    const char* pszZone;
    const wchar_t* pszProgramSET = L"";
};
const STSessionZone kastZones[] = {
    {L"", "UTC"},
    {L"options=-c TimeZone=Asia/Kolkata", "Asia/Kolkata"},
    {L"options=-c TimeZone=America/St_Johns", "America/St_Johns"},
    {L"", "Pacific/Chatham", L"SET TimeZone = 'Pacific/Chatham'"},
};

// A time with zone read into the time item the server's description gives: the time of the row's
// instant in the session's zone. Sought by that value, the row is found; added back, the new row
// names the same instant; a modify of another item leaves the row's time and zone as they were; a time
// given by the program names that time in the session's zone.
TEST_F(TimeItems, ATimeWithZoneIsItsInstantInTheSessionsZone) {
    Witness({"CREATE TABLE times_pgn.zoned (id int PRIMARY KEY, note int, c timetz)",
             "CREATE INDEX zoned_c ON times_pgn.zoned (c)",
             std::string("INSERT INTO times_pgn.zoned (id, note, c) SELECT n, 0, v FROM unnest(") +
                 kpszZonedRows + ") WITH ORDINALITY AS t(v, n)"});
    const std::string sRows = "SELECT id, note, c::text FROM times_pgn.zoned ORDER BY id";
    const std::string sRead = sWitness(sRows);
    for (const STSessionZone& st : kastZones) {
        SCOPED_TRACE(st.pszZone);
        ASSERT_NO_FATAL_FAILURE(Open("zoned", st.pszOption));
        if (st.pszProgramSET[0] != 0) {
            ASSERT_EQ(bProgramSQL(m_pclHote->piHost(), st.pszProgramSET), 1) << sErreur(m_piError);
        }
        ASSERT_EQ(m_clTemoin.stResult(std::string("SET TimeZone = '") + st.pszZone + "'").sError, "");
        // What the client library reads of each row's instant in the zone: its time, and its hundredths.
        const pgntest::STWitnessResult stAttendu = m_clTemoin.stResult(
            "SELECT id, to_char((c AT TIME ZONE current_setting('TimeZone'))::time, 'HH24MISS') || '00' "
            "FROM times_pgn.zoned ORDER BY id");
        ASSERT_EQ(stAttendu.sError, "");
        ASSERT_EQ(stAttendu.vRows.size(), 7u);
        for (size_t n = 0; n < stAttendu.vRows.size(); ++n) {
            const std::wstring sId = sWide(*stAttendu.vRows[n][0]);
            SCOPED_TRACE(testing::Message() << "id " << sId);
            ASSERT_TRUE(bSeek(L"id", pgntest::clInt(static_cast<int32_t>(n + 1))));
            EXPECT_EQ(sValue(L"c"), sWide(*stAttendu.vRows[n][1]));
            // The value read finds its row.
            const CAny clLu = clValue(L"c");
            EXPECT_TRUE(bSeek(L"c", clLu));
            EXPECT_EQ(sValue(L"id"), sId);
            // Added back under another key: the same instant.
            ASSERT_TRUE(bSet({{L"id", pgntest::clInt(static_cast<int32_t>(n + 101))}}));
            EXPECT_EQ(bAdd(), 1) << sErreur(m_piError);
        }
        EXPECT_EQ(
            sWitness("SELECT count(*) FROM times_pgn.zoned a JOIN times_pgn.zoned b ON b.id = a.id + 100 "
                     "WHERE (a.c AT TIME ZONE 'UTC')::time = (b.c AT TIME ZONE 'UTC')::time"),
            "7;");
        EXPECT_EQ(sWitness("SELECT count(*) FROM times_pgn.zoned"), "14;");
        // A modify of another item writes nothing of the time: its zone stays the row's own.
        ASSERT_TRUE(bSeek(L"id", pgntest::clInt(1)));
        ASSERT_TRUE(bSet({{L"note", pgntest::clInt(5)}}));
        EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
        EXPECT_EQ(sWitness("SELECT id, note, c::text FROM times_pgn.zoned WHERE id < 100 ORDER BY id"),
                  "1|5|12:34:56+05:30;" + sRead.substr(sRead.find(';') + 1));
        // A time the program gives is that time in the session's zone, and is found by it.
        ASSERT_TRUE(bSet({{L"c", pgntest::clTextA("09101112", VG_TIMEA)}}));
        EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
        EXPECT_EQ(sWitness("SELECT id, note, (c AT TIME ZONE current_setting('TimeZone'))::time FROM "
                           "times_pgn.zoned WHERE id = 1"),
                  "1|5|09:10:11.12;");
        EXPECT_EQ(
            sWitness("SELECT id, note, c::text FROM times_pgn.zoned WHERE id BETWEEN 2 AND 99 ORDER BY id"),
            sRead.substr(sRead.find(';') + 1));
        EXPECT_TRUE(bSeek(L"c", pgntest::clTextA("09101112", VG_TIMEA)));
        EXPECT_EQ(sValue(L"id"), L"1");
        Close();
        Witness({"DELETE FROM times_pgn.zoned WHERE id > 100",
                 "UPDATE times_pgn.zoned SET note = 0, c = '12:34:56+05:30' WHERE id = 1"});
        ASSERT_EQ(sWitness(sRows), sRead);
    }
}

// A translated query reads a time with zone as the table verbs do, and a seek by the value read finds
// its row.
TEST_F(TimeItems, ATranslatedQueryReadsTheInstantAsTheTableDoes) {
    // The runtime announces its SQL engine module, whose parse results the queries carry.
    bDLLCompatible(28, 37, nullptr);
    Witness({"CREATE TABLE times_pgn.zoned_query (id int PRIMARY KEY, c timetz)",
             std::string("INSERT INTO times_pgn.zoned_query SELECT n, v FROM unnest(") + kpszZonedRows +
                 ") WITH ORDINALITY AS t(v, n)"});
    m_pclHote = std::make_unique<pgntest::CTestConnection>(L"options=-c TimeZone=Asia/Tokyo");
    ASSERT_EQ(m_piDriver->bOpenConnection(m_pclHote->piHost(), m_piError), 1) << sErreur(m_piError);
    const std::wstring sTable = L"times_pgn.zoned_query";
    NewFile(sTable);
    tavrin::CRuntimeItemDescription* pclId =
        pclAddItem(L"id", NA_IT_I4, 4, {.bKey = true, .bPrimary = true, .bUnique = true});
    tavrin::CRuntimeItemDescription* pclC = pclAddItem(L"c", NA_IT_HEURE, 9);
    auto* q =
        new tavrin::CRequeteSQL(L"SELECT id, c FROM times_pgn.zoned_query", static_cast<eTYPEREQUETE>(1));
    q->Description(sTable, m_pclFichier);
    q->DescriptionRubrique(sTable, L"id", pclId);
    q->DescriptionRubrique(sTable, L"c", pclC);
    q->From(sTable, L"", q->nPosition(L"FROM"));
    const int64_t nId = q->nPosition(L"id", 7);
    q->Rubrique(L"", L"id", sTable, L"id", nId)->m_sNomOrigine = L"id";
    q->Rubrique(L"", L"c", sTable, L"c", q->nPosition(L"c", nId))->m_sNomOrigine = L"c";
    const int bRan = m_piDriver->bQExecuteRequeteSQL(&m_piTable, &m_clContexte, L"REQ_ZONED",
                                                     m_pclHote->piHost(), q, 0, nullptr, m_piError);
    q->Release();
    ASSERT_EQ(bRan, 1) << sErreur(m_piError);
    ASSERT_NE(m_piTable, nullptr);
    // The query's own items from here on.
    m_piSource = m_piTable->piGetDataSourceDescription(m_piError);
    ASSERT_NE(m_piSource, nullptr) << sErreur(m_piError);
    ASSERT_EQ(m_clTemoin.stResult("SET TimeZone = 'Asia/Tokyo'").sError, "");
    const std::string sAttendu = sWitness(
        "SELECT id, to_char((c AT TIME ZONE current_setting('TimeZone'))::time, 'HH24MISS') || '00' FROM "
        "times_pgn.zoned_query ORDER BY id");
    std::wstring sLu;
    std::vector<CAny> vLus;
    for (bool b = bStep(L"", PREMIER); b && vLus.size() < 10; b = bStep(L"", SUIVANT)) {
        sLu += sValue(L"id") + L"|" + sValue(L"c") + L";";
        vLus.push_back(clValue(L"c"));
    }
    EXPECT_EQ(sLu, sWide(sAttendu));
    for (const CAny& cl : vLus) EXPECT_TRUE(bSeek(L"c", cl)) << sTexte(cl);
}

// A table without a key, laid out by the program with the time with zone in a date-time item: each
// record is the time of its row's instant in the session's zone under an empty date, and the writes
// go to its row by its place: a modify of another item leaves the time as it was, an add of the
// record writes its instant, a delete removes that row and no twin of it.
TEST_F(TimeItems, AKeylessTablesTimeWithZoneInADateTimeItem) {
    Witness({"CREATE TABLE times_pgn.zoned_nokey (note int, c timetz)",
             std::string("INSERT INTO times_pgn.zoned_nokey SELECT n, v FROM unnest(") + kpszZonedRows +
                 ") WITH ORDINALITY AS t(v, n)",
             // A twin of the first row.
             "INSERT INTO times_pgn.zoned_nokey VALUES (1, '12:34:56+05:30')"});
    ASSERT_NO_FATAL_FAILURE(Open("zoned_nokey", L"options=-c TimeZone=America/St_Johns",
                                 {{L"note", NA_IT_I4}, {L"c", NA_IT_DATETIME}}));
    ASSERT_EQ(m_clTemoin.stResult("SET TimeZone = 'America/St_Johns'").sError, "");
    const std::string sRows = "SELECT note, c::text FROM times_pgn.zoned_nokey ORDER BY note, c::text";
    const std::string sBefore = sWitness(sRows);
    const pgntest::STWitnessResult stAttendu = m_clTemoin.stResult(
        "SELECT note, '00000000' || to_char((c AT TIME ZONE current_setting('TimeZone'))::time, 'HH24MISS') "
        "|| "
        "'000' FROM times_pgn.zoned_nokey");
    ASSERT_EQ(stAttendu.sError, "");
    std::vector<std::wstring> vAttendus, vLus;
    for (const auto& v : stAttendu.vRows) vAttendus.push_back(sWide(*v[0]) + L"|" + sWide(*v[1]));
    for (bool b = bStep(L"", PREMIER); b; b = bStep(L"", SUIVANT))
        vLus.push_back(sValue(L"note") + L"|" + sValue(L"c"));
    std::sort(vAttendus.begin(), vAttendus.end());
    std::sort(vLus.begin(), vLus.end());
    EXPECT_EQ(vLus, vAttendus);

    // The first twin: a modify of the note alone.
    ASSERT_TRUE(bStep(L"", PREMIER));
    while (sValue(L"note") != L"1") ASSERT_TRUE(bStep(L"", SUIVANT));
    ASSERT_TRUE(bSet({{L"note", pgntest::clInt(20)}}));
    EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness(sRows), "1|12:34:56+05:30;" +
                                   sBefore.substr(sBefore.find(';', sBefore.find(';') + 1) + 1) +
                                   "20|12:34:56+05:30;");
    // Added again with another note: the same instant.
    ASSERT_TRUE(bSet({{L"note", pgntest::clInt(30)}}));
    EXPECT_EQ(bAdd(), 1) << sErreur(m_piError);
    EXPECT_EQ(
        sWitness(
            "SELECT count(*) FROM times_pgn.zoned_nokey WHERE note = 30 AND (c AT TIME ZONE 'UTC')::time = "
            "'07:04:56'"),
        "1;");
    // Deleted: that row alone.
    EXPECT_EQ(bDelete(), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness("SELECT count(*) FROM times_pgn.zoned_nokey"), "8;");
    EXPECT_EQ(sWitness("SELECT count(*) FROM times_pgn.zoned_nokey WHERE note = 30"), "0;");
}

// A time of day in a date-time item of the program's own layout: midnight is a time, not the empty
// date that stands for NULL. A modify of another item writes nothing of it; a record added back
// writes each time as it was read; a time the program gives is written and sought as that time. On a
// table with a key and on one without.
TEST_F(TimeItems, MidnightInADateTimeItemIsATime) {
    Witness({"CREATE TABLE times_pgn.clock (id int PRIMARY KEY, note int, c time)",
             "CREATE TABLE times_pgn.clock_nokey (id int, note int, c time)"});
    for (const char* pszTable : {"clock", "clock_nokey"}) {
        SCOPED_TRACE(pszTable);
        const std::string sTable = std::string("times_pgn.") + pszTable;
        Witness({"INSERT INTO " + sTable +
                 " VALUES (1, 0, '00:00:00'), (2, 0, '12:34:56.78'), (3, 0, '23:59:59.999'), (4, 0, NULL)"});
        const std::string sRows = "SELECT id, note, c FROM " + sTable + " ORDER BY id, note";
        const std::string sRead = sWitness(sRows);
        // The table without a key has none in the program's layout either: its records are named by
        // their row's place.
        const bool bKey = strcmp(pszTable, "clock") == 0;
        ASSERT_NO_FATAL_FAILURE(Open(pszTable, L"",
                                     {{L"id", NA_IT_I4}, {L"note", NA_IT_I4}, {L"c", NA_IT_DATETIME}},
                                     bKey ? L"id" : L""));
        const wchar_t* apszLus[] = {nullptr, L"00000000123456780", L"00000000235959999", L"NULL"};
        for (int32_t n = 1; n <= 4; ++n) {
            SCOPED_TRACE(testing::Message() << "id " << n);
            ASSERT_TRUE(bSeek(L"id", pgntest::clInt(n)));
            const CAny clLu = clValue(L"c");
            // Midnight is defined, all its bytes zero.
            EXPECT_EQ(clLu.bEstNull(), n == 4);
            static const unsigned char kabyMinuit[8] = {};
            if (n == 1) {
                EXPECT_EQ(memcmp(clLu.pbyGetZone(), kabyMinuit, sizeof kabyMinuit), 0);
            } else {
                EXPECT_EQ(sValue(L"c"), apszLus[n - 1]);
            }
            ASSERT_TRUE(bSet({{L"note", pgntest::clInt(n)}}));
            EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
            ASSERT_TRUE(bSet({{L"id", pgntest::clInt(n + 10)}}));
            EXPECT_EQ(bAdd(), 1) << sErreur(m_piError);
        }
        EXPECT_EQ(sWitness(sRows),
                  "1|1|00:00:00;2|2|12:34:56.78;3|3|23:59:59.999;4|4|;11|1|00:00:00;"
                  "12|2|12:34:56.78;13|3|23:59:59.999;14|4|;");
        // A time given by the program, under the empty date, and midnight again, sought and found.
        ASSERT_TRUE(bSeek(L"id", pgntest::clInt(12)));
        ASSERT_TRUE(bSet({{L"c", clDateTime(0, 0, 0, 1, 2, 3, 450)}}));
        EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
        ASSERT_TRUE(bSeek(L"id", pgntest::clInt(13)));
        ASSERT_TRUE(bSet({{L"c", clDateTime(0, 0, 0, 0, 0, 0, 0)}}));
        EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
        EXPECT_EQ(sWitness("SELECT id, c FROM " + sTable + " WHERE id > 10 ORDER BY id"),
                  "11|00:00:00;12|01:02:03.45;13|00:00:00;14|;");
        EXPECT_TRUE(bSeek(L"c", clDateTime(0, 0, 0, 1, 2, 3, 450)));
        EXPECT_EQ(sValue(L"id"), L"12");
        Close();
        Witness({"DELETE FROM " + sTable});
    }
}

// Infinite dates and time stamps read as the ends of the item's calendar, as the description's items
// hold them: a date item 9999-12-31 or 0001-01-01, a date-time item 9999-12-31 23:59:59.999 or
// 0001-01-01 00:00:00.000. A browse meets them at the ends where the server orders them. A modify of
// another item leaves the infinity in its row; an add writes the values the record holds. On a table
// with a key and on one without.
TEST_F(TimeItems, InfinitiesReadAsTheEndsOfTheCalendar) {
    const char* const apszRows[] = {
        "(1, 0, 'infinity', 'infinity', 'infinity')", "(2, 0, '-infinity', '-infinity', '-infinity')",
        "(3, 0, '2024-02-29', '2024-02-29 10:11:12.5', '2024-02-29 10:11:12.5+00')",
        "(4, 0, NULL, NULL, NULL)"};
    std::string sValues;
    for (const char* psz : apszRows) sValues += (sValues.empty() ? "" : ", ") + std::string(psz);
    Witness(
        {"CREATE TABLE times_pgn.ends (id int PRIMARY KEY, note int, d date, ts timestamp, tsz timestamptz)",
         "CREATE INDEX ends_ts ON times_pgn.ends (ts)",
         "CREATE TABLE times_pgn.ends_nokey (id int, note int, d date, ts timestamp, tsz timestamptz)",
         "INSERT INTO times_pgn.ends VALUES " + sValues,
         "INSERT INTO times_pgn.ends_nokey VALUES " + sValues});
    const std::vector<std::wstring> vLus = {L"1|0|99991231|99991231235959999|99991231235959999",
                                            L"2|0|00010101|00010101000000000|00010101000000000",
                                            L"3|0|20240229|20240229101112500|20240229101112500",
                                            L"4|0|NULL|NULL|NULL"};
    for (const char* pszTable : {"ends", "ends_nokey"}) {
        SCOPED_TRACE(pszTable);
        const std::string sTable = std::string("times_pgn.") + pszTable;
        const bool bKey = strcmp(pszTable, "ends") == 0;
        ASSERT_NO_FATAL_FAILURE(Open(pszTable));
        const auto sRecord = [&] {
            return sValue(L"id") + L"|" + sValue(L"note") + L"|" + sValue(L"d") + L"|" + sValue(L"ts") +
                   L"|" + sValue(L"tsz");
        };
        std::vector<std::wstring> vRecords;
        for (bool b = bStep(L"", PREMIER); b && vRecords.size() < 10; b = bStep(L"", SUIVANT))
            vRecords.push_back(sRecord());
        std::sort(vRecords.begin(), vRecords.end());
        EXPECT_EQ(vRecords, vLus);
        if (bKey) {
            // On the time stamps' key both ways: -infinity first, then the date, then infinity (NULL last,
            // as the server orders it).
            std::vector<std::wstring> vAvant, vArriere;
            for (bool b = bStep(L"ts", PREMIER); b && vAvant.size() < 10; b = bStep(L"ts", SUIVANT))
                vAvant.push_back(sValue(L"id"));
            for (bool b = bStep(L"ts", DERNIER); b && vArriere.size() < 10; b = bStep(L"ts", PRECEDENT))
                vArriere.insert(vArriere.begin(), sValue(L"id"));
            EXPECT_EQ(vAvant, (std::vector<std::wstring>{L"2", L"3", L"1", L"4"}));
            EXPECT_EQ(vArriere, vAvant);
        }
        // The note of each infinite row modified: the infinities stay; then each record added back.
        const std::string sRows = "SELECT id, note, d, ts, tsz FROM " + sTable + " ORDER BY id";
        for (int32_t n = 1; n <= 2; ++n) {
            SCOPED_TRACE(testing::Message() << "id " << n);
            ASSERT_TRUE(bSeek(L"id", pgntest::clInt(n)));
            ASSERT_TRUE(bSet({{L"note", pgntest::clInt(7)}}));
            EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
            ASSERT_TRUE(bSet({{L"id", pgntest::clInt(n + 10)}}));
            EXPECT_EQ(bAdd(), 1) << sErreur(m_piError);
        }
        EXPECT_EQ(sWitness(sRows),
                  "1|7|infinity|infinity|infinity;2|7|-infinity|-infinity|-infinity;"
                  "3|0|2024-02-29|2024-02-29 10:11:12.5|2024-02-29 10:11:12.5+00;4|0|||;"
                  "11|7|9999-12-31|9999-12-31 23:59:59.999|9999-12-31 23:59:59.999+00;"
                  "12|7|0001-01-01|0001-01-01 00:00:00|0001-01-01 00:00:00+00;");
        // The infinite rows deleted, one by one.
        for (int32_t n = 1; n <= 2; ++n) {
            ASSERT_TRUE(bSeek(L"id", pgntest::clInt(n)));
            EXPECT_EQ(bDelete(), 1) << sErreur(m_piError);
        }
        EXPECT_EQ(sWitness("SELECT string_agg(id::text, ',' ORDER BY id) FROM " + sTable), "3,4,11,12;");
        Close();
    }
}

// The SQL road: a binary value whose bytes are no text of the connection's code page (not UTF-8, or
// holding a zero byte) is refused by the text reading with the conversion error, naming the server's
// text of it, and its bytes are read whole as bytes; bytes that are text read as that text.
TEST_F(TimeItems, TheSQLRoadRefusesBytesThatAreNoText) {
    m_pclHote = std::make_unique<pgntest::CTestConnection>();
    OpenSQL(m_pclHote->piHost());
    ASSERT_FALSE(HasFatalFailure());
    int nStatement = -1;
    ASSERT_EQ(m_pclSQL->bExecute(&nStatement, m_nSQL,
                                 L"SELECT '\\xfffe41'::bytea, '\\x610062'::bytea, 'abc'::bytea, ''::bytea",
                                 nullptr, 0, m_piError),
              1)
        << sErreur(m_piError);
    ASSERT_EQ(m_pclSQL->bFetch(m_nSQL, nStatement, 0, m_piError), 1) << sErreur(m_piError);
    const auto bGetValue = [&](unsigned nColumn, CAny* pcl) {
        return m_pclSQL->bGetValue(pcl, m_nSQL, nStatement, nColumn, 0, m_piError);
    };
    for (const auto& [nColumn, pszText] : {std::pair{1u, L"xfffe41"}, std::pair{2u, L"x610062"}}) {
        SCOPED_TRACE(nColumn);
        CAny cl;
        EXPECT_EQ(bGetValue(nColumn, &cl), 0);
        EXPECT_EQ(nError(), 53u);
        EXPECT_NE(sErreur(m_piError).find(pszText), std::wstring::npos) << sErreur(m_piError);
        CAny clOctets;
        ASSERT_EQ(m_pclSQL->bGetBLOBValue(&clOctets, m_nSQL, nStatement, nColumn, 0, m_piError), 1)
            << sErreur(m_piError);
        unsigned long nSize = 0;
        clOctets->nGetUtilDataSize(&nSize);
        EXPECT_EQ(nSize, 3u);
    }
    // Text, and no byte at all.
    CAny cl;
    ASSERT_EQ(bGetValue(3, &cl), 1) << sErreur(m_piError);
    EXPECT_EQ(sTexte(cl), L"abc");
    ASSERT_EQ(bGetValue(4, &cl), 1) << sErreur(m_piError);
    EXPECT_EQ(sTexte(cl), L"");
    m_pclSQL->bFreeStmt(m_nSQL, nStatement, 0, m_piError);
}

// The SQL road reads dates and time stamps without their punctuation: an infinity keeps its sign,
// one by one and in the row's text.
TEST_F(TimeItems, TheSQLRoadKeepsTheSignOfInfinities) {
    m_pclHote = std::make_unique<pgntest::CTestConnection>();
    OpenSQL(m_pclHote->piHost());
    ASSERT_FALSE(HasFatalFailure());
    int nStatement = -1;
    ASSERT_EQ(
        m_pclSQL->bExecute(&nStatement, m_nSQL,
                           L"SELECT '-infinity'::date, 'infinity'::timestamp, '-infinity'::timestamptz, "
                           L"'infinity'::date, '2024-02-29'::date",
                           nullptr, 0, m_piError),
        1)
        << sErreur(m_piError);
    ASSERT_EQ(m_pclSQL->bFetch(m_nSQL, nStatement, 0, m_piError), 1) << sErreur(m_piError);
    std::wstring sValues;
    for (unsigned nColumn = 1; nColumn <= 5; ++nColumn) {
        CAny cl;
        ASSERT_EQ(m_pclSQL->bGetValue(&cl, m_nSQL, nStatement, nColumn, 0, m_piError), 1)
            << sErreur(m_piError);
        sValues += sTexte(cl) + L"|";
    }
    EXPECT_EQ(sValues, L"-infinity|infinity|-infinity|infinity|20240229|");
    CAny clRow;
    ASSERT_EQ(m_pclSQL->bGetRow(&clRow, m_nSQL, nStatement, L"|", 0, 0, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sTexte(clRow), L"-infinity|infinity|-infinity|infinity|20240229");
    m_pclSQL->bFreeStmt(m_nSQL, nStatement, 0, m_piError);
}

}  // namespace
