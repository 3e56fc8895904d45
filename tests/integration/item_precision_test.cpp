// Items that hold a column's values coarser than the server keeps them: timestamps past the
// millisecond in date-time items, times past the hundredth in time items, numbers without precision in
// doubles, and the program's own items over the same columns (a date item on a timestamp, a
// millisecond time item, floats and doubles crossed). A record read must be among the records that a
// filter bounded by its own values selects, and a browse must go through every record once, in the
// server's order, across the windows of its result and from a position it returned to, in either
// direction. Every answer is compared with what a second session reads of the same rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INATable.h"
#include "statement/kq_record.h"
#include "table_shapes.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"
#include "witness_session.h"

namespace {

using namespace pgntest::verbs;

using pgntest::sErreur;

// The count the runtime asks for under the browse's filter.
constexpr unsigned COMPTE = 0x10;
constexpr unsigned SOUS_FILTRE = 0x4000;

// Eight rows whose values lie between the steps of the items that read them, none two reading
// alike: timestamps half a millisecond past one, the last ones of a year and of the calendar; times
// half a hundredth past one, the last of the day, one a microsecond past midnight; thirds, which no
// double holds, a large one and a negative one; doubles, which the double items hold exactly.
const char* const kapszColumns =
    "id int, ts timestamp, tz timestamptz, t time, tt timetz, n numeric, d float8";
const char* const kpszRows =
    "SELECT i, CASE i WHEN 7 THEN '2024-12-31 23:59:59.9995'::timestamp WHEN 8 THEN '9999-12-31 "
    "23:59:59.9995'::timestamp ELSE '2024-01-01'::timestamp + i * interval '1 ms' + interval '500 us' END, "
    "'2024-01-01 00:00:00+00'::timestamptz + i * interval '1 ms' + interval '500 us', "
    "CASE i WHEN 7 THEN '23:59:59.995'::time WHEN 8 THEN '00:00:00.000001'::time ELSE '10:00:00'::time + i * "
    "interval '10 ms' + interval '5 ms' END, "
    "('10:00:00'::time + i * interval '10 ms' + interval '5 ms')::timetz, "
    "CASE i WHEN 7 THEN 1e20 / 3 WHEN 8 THEN -1 / 3.0 ELSE i / 3.0 END, "
    "CASE i WHEN 7 THEN 1e300 WHEN 8 THEN -0.5 ELSE i * 0.1 END FROM generate_series(1, 8) AS i";
const wchar_t* const kapszCoarse[] = {L"ts", L"tz", L"t", L"tt", L"n", L"d"};

class ItemPrecision : public pgntest::CDriverRoadTest {
protected:
    static void SetUpTestSuite() {
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession clTemoin;
        const std::string sColumns = kapszColumns;
        std::string sKeyed = sColumns;
        sKeyed.replace(0, 6, "id int PRIMARY KEY");
        for (const std::string& s :
             {std::string("DROP SCHEMA IF EXISTS precision_pgn CASCADE"),
              std::string("CREATE SCHEMA precision_pgn"),
              // Each column a unique key of its own.
              "CREATE TABLE precision_pgn.keyed (" + sKeyed +
                  ", UNIQUE (ts), UNIQUE (tz), UNIQUE (t), UNIQUE (tt), UNIQUE (n), "
                  "UNIQUE (d))",
              "INSERT INTO precision_pgn.keyed " + std::string(kpszRows),
              // No unique key: records named by their rows' places, each column a
              // key with duplicates.
              "CREATE TABLE precision_pgn.keyless (" + sColumns + ")",
              std::string("CREATE INDEX keyless_ts ON precision_pgn.keyless (ts)"),
              std::string("CREATE INDEX keyless_tz ON precision_pgn.keyless (tz)"),
              std::string("CREATE INDEX keyless_t ON precision_pgn.keyless (t)"),
              std::string("CREATE INDEX keyless_tt ON precision_pgn.keyless (tt)"),
              std::string("CREATE INDEX keyless_n ON precision_pgn.keyless (n)"),
              std::string("CREATE INDEX keyless_d ON precision_pgn.keyless (d)"),
              "INSERT INTO precision_pgn.keyless " + std::string(kpszRows),
              // The program's own items: dates over timestamps, milliseconds over
              // times, a float over numbers and doubles, a double over floats.
              std::string("CREATE TABLE precision_pgn.own (id int PRIMARY KEY, ts timestamp "
                          "UNIQUE, t time UNIQUE, n numeric UNIQUE, d float8 UNIQUE, f "
                          "real UNIQUE)"),
              std::string("INSERT INTO precision_pgn.own SELECT i, '2024-01-01 "
                          "13:45:00.25'::timestamp + i * interval '1 day', "
                          "'10:00:00.0004'::time + i * interval '1.001 s', i / 7.0, "
                          "i / 7.0, i / 7.0 FROM generate_series(1, 6) AS i")})
            ASSERT_EQ(clTemoin.stResult(s).sError, "") << s;
    }
    static void TearDownTestSuite() {
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession().stResult("DROP SCHEMA IF EXISTS precision_pgn CASCADE");
    }
    void SetUp() override {
        pgntest::CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Windows of two rows: a browse crosses one after every other record.
        m_pclHote = std::make_unique<pgntest::CTestConnection>(L"ZT Cache Size=2;");
        ASSERT_EQ(m_piDriver->bOpenConnection(m_pclHote->piHost(), m_piError), 1) << sErreur(m_piError);
    }
    void TearDown() override {
        if (m_piTable != nullptr) {
            m_piTable->bQFerme(&m_clContexte, m_piError);
            m_piTable->nExternalRelease();
        }
        if (m_pclHote != nullptr) m_piDriver->bCloseConnection(m_pclHote->piHost(), m_piError);
        pgntest::CDriverRoadTest::TearDown();
    }

    // The table as the server's description lays it out.
    void OpenDescribed(const std::wstring& sTable) {
        ASSERT_NO_FATAL_FAILURE(OpenLaidOut(m_pclHote->piHost(), sTable, &m_clContexte, &m_piTable));
    }
    // The table under the program's own items.
    void OpenOwn(const std::vector<std::pair<const wchar_t*, std::pair<eNA_ITEMTYPE, int>>>& vItems) {
        NewFile(L"precision_pgn.own");
        for (const auto& [pszName, stType] : vItems) {
            const bool bId = std::wstring(pszName) == L"id";
            pclAddItem(pszName, stType.first, stType.second,
                       {.bKey = true, .bPrimary = bId, .bUnique = true});
        }
        m_piTable = m_piDriver->piGetTable(m_pclHote->piHost(), m_pclFichier, m_piError);
        ASSERT_NE(m_piTable, nullptr) << sErreur(m_piError);
        ASSERT_EQ(m_piTable->bQOuvre(&m_clContexte, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
    }

    bool bStep(const wchar_t* pszItem, eNA_PARSEDIRECTION eSens) {
        return bBrowseStep(m_piTable, &m_clContexte, pszItem, eSens);
    }
    int nId() {
        INAItemDescription* pi = m_pclFichier->piNAGetItem(L"id");
        const std::wstring s = sItem(m_piTable, &m_clContexte, pi);
        pi->nExternalRelease();
        return s == L"NULL" || s == L"(no record)" ? -1 : std::stoi(s);
    }
    // The current record's value of an item, as the program holds it.
    CAny clValue(const wchar_t* pszItem) {
        CAny cl;
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr) {
            ADD_FAILURE() << "no record: " << sErreur(m_piError);
            return cl;
        }
        INAItemDescription* pi = m_pclFichier->piNAGetItem(pszItem);
        if (pclRecord->vbItemValueDefined(pi, 0))
            pclRecord->vGetItemValue(&cl, pi, 0);
        else
            cl.SetNull();
        pi->nExternalRelease();
        m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError);
        return cl;
    }
    // The identifiers a browse on the item meets from its first (or last) record on.
    std::vector<int> vBrowse(const wchar_t* pszItem, bool bForward) {
        std::vector<int> v;
        bool b = bStep(pszItem, bForward ? PREMIER : DERNIER);
        for (int nGuard = 0; b && nGuard < 30; ++nGuard) {
            v.push_back(nId());
            b = bStep(pszItem, bForward ? SUIVANT : PRECEDENT);
        }
        return v;
    }
    // The identifiers in the server's order of the column (the place last, for rows alike).
    std::vector<int> vServer(const std::string& sTable, const std::wstring& sColumn, bool bForward) {
        const std::string sSens = bForward ? "" : " DESC";
        std::string sColonne(sColumn.begin(), sColumn.end());
        std::vector<int> v;
        for (const auto& vLigne :
             m_clTemoin
                 .stResult("SELECT id FROM " + sTable + " ORDER BY " + sColonne + sSens + ", ctid" + sSens)
                 .vRows)
            v.push_back(std::stoi(*vLigne[0]));
        return v;
    }
    // The records of the item's filter from its first on, and the count under it.
    std::pair<std::vector<int>, int64_t> stFiltered(const wchar_t* pszItem, const CAny* pclLow, int bLow,
                                                    const CAny* pclHigh, int bHigh) {
        EXPECT_EQ(
            m_piTable->bQFiltre(&m_clContexte, pszItem, pclLow, bLow, pclHigh, bHigh, nullptr, m_piError), 1)
            << sErreur(m_piError);
        std::pair<std::vector<int>, int64_t> st{vBrowse(pszItem, true), -1};
        long n = -1;
        EXPECT_EQ(m_piTable->bQNbEnr(&m_clContexte, &n, COMPTE, SOUS_FILTRE, m_piError), 1)
            << sErreur(m_piError);
        st.second = n;
        EXPECT_EQ(m_piTable->bQDesactiveFiltre(&m_clContexte, pszItem, 0, m_piError), 1)
            << sErreur(m_piError);
        return st;
    }

    // Every record's value of the item, by identifier, read in a browse on the primary key.
    std::map<int, CAny> mValues(const wchar_t* pszItem) {
        std::map<int, CAny> m;
        for (bool b = bStep(L"id", PREMIER); b; b = bStep(L"id", SUIVANT)) m[nId()] = clValue(pszItem);
        return m;
    }

    // A filter on each record's value selects that record alone; one from a record's value to the
    // next one's selects both, and one leaving both ends out nothing; each count agrees.
    void CheckFilters(const std::string& sTable, const wchar_t* pszItem) {
        const std::vector<int> vOrdre = vServer(sTable, pszItem, true);
        std::map<int, CAny> m = mValues(pszItem);
        ASSERT_EQ(m.size(), vOrdre.size());
        for (size_t i = 0; i < vOrdre.size(); ++i) {
            const int nId = vOrdre[i];
            SCOPED_TRACE(testing::Message() << "record " << nId);
            const CAny& clOwn = m[nId];
            const auto stOne = stFiltered(pszItem, &clOwn, 1, &clOwn, 1);
            EXPECT_EQ(stOne.first, std::vector<int>{nId});
            EXPECT_EQ(stOne.second, 1);
            if (i + 1 == vOrdre.size()) continue;
            const CAny& clNext = m[vOrdre[i + 1]];
            const auto stTwo = stFiltered(pszItem, &clOwn, 1, &clNext, 1);
            EXPECT_EQ(stTwo.first, (std::vector<int>{nId, vOrdre[i + 1]}));
            EXPECT_EQ(stTwo.second, 2);
            // The last record's value may be the item's largest, which as an upper bound bounds nothing.
            if (i + 2 == vOrdre.size()) continue;
            const auto stNone = stFiltered(pszItem, &clOwn, 0, &clNext, 0);
            EXPECT_EQ(stNone.first, std::vector<int>{});
            EXPECT_EQ(stNone.second, 0);
        }
    }

    // The browse on the item reads every record once in the server's order, both ways; from a position
    // saved on each record, "next" and "previous" give its neighbours; a seek on its value finds it,
    // and the browse goes on from it to the next one.
    void CheckBrowse(const std::string& sTable, const wchar_t* pszItem) {
        const std::vector<int> vOrdre = vServer(sTable, pszItem, true);
        EXPECT_EQ(vBrowse(pszItem, true), vOrdre);
        EXPECT_EQ(vBrowse(pszItem, false), vServer(sTable, pszItem, false));
        for (size_t i = 0; i < vOrdre.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "record " << vOrdre[i]);
            ASSERT_TRUE(bStep(pszItem, PREMIER));
            for (size_t j = 0; j < i; ++j) ASSERT_TRUE(bStep(pszItem, SUIVANT));
            ASSERT_EQ(nId(), vOrdre[i]);
            const CAny clOwn = clValue(pszItem);
            int nPosition = 0;
            ASSERT_EQ(m_piTable->bQSauvePosition(&m_clContexte, pszItem, &nPosition, 0, m_piError), 1)
                << sErreur(m_piError);
            for (const eNA_PARSEDIRECTION eSens : {SUIVANT, PRECEDENT}) {
                // Far from it first, in another window.
                ASSERT_TRUE(bStep(pszItem, i < vOrdre.size() / 2 ? DERNIER : PREMIER));
                wchar_t szItem[256] = {};
                ASSERT_EQ(m_piTable->bQRetourPosition(&m_clContexte, nPosition, szItem, 1, 0, m_piError), 1)
                    << sErreur(m_piError);
                EXPECT_EQ(nId(), vOrdre[i]);
                const bool bIn = bStep(pszItem, eSens);
                const size_t nVoisin = eSens == SUIVANT ? i + 1 : i - 1;
                if (nVoisin < vOrdre.size())
                    EXPECT_EQ(bIn ? nId() : -1, vOrdre[nVoisin]) << (eSens == SUIVANT ? "next" : "previous");
                else
                    EXPECT_FALSE(bIn) << (eSens == SUIVANT ? "next" : "previous");
            }
            EXPECT_EQ(m_piTable->bQLiberePosition(&m_clContexte, nPosition, m_piError), 1);
            eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
            ASSERT_EQ(m_piTable->bQRecherche(&m_clContexte, pszItem, &clOwn, 0, 1, SANS_BLOCAGE, &eObtenu, 1,
                                             0, m_piError),
                      1)
                << sErreur(m_piError);
            int bTrouve = 0;
            int bDedans = 0;
            EXPECT_EQ(m_piTable->bEvalQTrouve(&m_clContexte, pszItem, &bTrouve, &bDedans, m_piError), 1);
            EXPECT_TRUE(bTrouve && bDedans) << "seek";
            EXPECT_EQ(nId(), vOrdre[i]) << "seek";
            const bool bIn = bStep(pszItem, SUIVANT);
            if (i + 1 < vOrdre.size())
                EXPECT_EQ(bIn ? nId() : -1, vOrdre[i + 1]) << "next after the seek";
            else
                EXPECT_FALSE(bIn) << "next after the seek";
        }
    }

    std::unique_ptr<pgntest::CTestConnection> m_pclHote;
    tavrin::CContext m_clContexte{1, 1};
    INATable* m_piTable = nullptr;
    pgntest::CWitnessSession m_clTemoin;
};

TEST_F(ItemPrecision, FiltersSelectTheRecordsTheirBoundsWereReadFrom) {
    for (const char* pszTable : {"precision_pgn.keyed", "precision_pgn.keyless"}) {
        const std::wstring sTable(pszTable, pszTable + strlen(pszTable));
        ASSERT_NO_FATAL_FAILURE(OpenDescribed(sTable));
        for (const wchar_t* pszItem : kapszCoarse) {
            SCOPED_TRACE(testing::Message() << pszTable << " " << pszItem);
            CheckFilters(pszTable, pszItem);
        }
        m_piTable->bQFerme(&m_clContexte, m_piError);
        m_piTable->nExternalRelease();
        m_piTable = nullptr;
        m_pclFichier->nExternalRelease();
        m_pclFichier = nullptr;
    }
}

TEST_F(ItemPrecision, BrowsesGoThroughEveryRecordOnceFromWhereTheyReturn) {
    for (const char* pszTable : {"precision_pgn.keyed", "precision_pgn.keyless"}) {
        const std::wstring sTable(pszTable, pszTable + strlen(pszTable));
        ASSERT_NO_FATAL_FAILURE(OpenDescribed(sTable));
        for (const wchar_t* pszItem : kapszCoarse) {
            SCOPED_TRACE(testing::Message() << pszTable << " " << pszItem);
            CheckBrowse(pszTable, pszItem);
        }
        m_piTable->bQFerme(&m_clContexte, m_piError);
        m_piTable->nExternalRelease();
        m_piTable = nullptr;
        m_pclFichier->nExternalRelease();
        m_pclFichier = nullptr;
    }
}

TEST_F(ItemPrecision, TheProgramsOwnItemsStandForWhatTheyRead) {
    ASSERT_NO_FATAL_FAILURE(OpenOwn({{L"id", {NA_IT_I4, 4}},
                                     {L"ts", {NA_IT_DATE8, 9}},
                                     {L"t", {NA_IT_HEURE, 10}},
                                     {L"n", {NA_IT_R4, 4}},
                                     {L"d", {NA_IT_R4, 4}},
                                     {L"f", {NA_IT_R8, 8}}}));
    for (const wchar_t* pszItem : {L"ts", L"t", L"n", L"d", L"f"}) {
        SCOPED_TRACE(testing::Message() << "own " << pszItem);
        CheckFilters("precision_pgn.own", pszItem);
        CheckBrowse("precision_pgn.own", pszItem);
    }
}

}  // namespace
