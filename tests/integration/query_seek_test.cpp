// Seeks and filters on a translated query's items find the records the same seeks and filters find
// through the table's own verbs: an amount of money compared as money, a time stamp read at the
// millisecond standing for every server value that reads as it, infinity at the end of the calendar,
// and a beginning of the text of an enumeration, three records a window. Every value sought is one
// the query read; what the server holds is read by a second session.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "witness_session.h"

namespace {

using namespace pgntest::verbs;
using pgntest::sErreur;
using pgntest::sTexte;

constexpr unsigned COMPTE = 0x10;
constexpr unsigned SOUS_FILTRE = 0x4000;

const wchar_t* const kpszTable = L"qseek_pgn.t";
const wchar_t* const kapszItems[] = {L"m", L"ts", L"tz", L"d", L"e"};
// The items whose values the program holds whole, which it seeks by the value it read.
const wchar_t* const kapszValueItems[] = {L"m", L"ts", L"tz", L"d"};

// Amounts at both ends of money's range; time stamps a microsecond and half a millisecond past the
// millisecond, three reading alike, the infinities and the calendar's last millisecond; no values at
// all.
const char* const kapszRows[] = {
    "(1, 12.34, '2024-05-06 07:08:09.789123', '2024-05-06 07:08:09.789123+00', '2024-05-06', 'ok')",
    "(2, 12.35, '2024-05-06 07:08:09.789', '2024-05-06 07:08:09.789+00', '2024-05-07', 'sad')",
    "(3, -5, 'infinity', 'infinity', 'infinity', 'okay')",
    "(4, 0, '-infinity', '-infinity', '-infinity', 'oh')",
    "(5, 92233720368547758.07, '2024-05-06 07:08:09.7895', '2024-05-06 07:08:09.7895+00', '2024-05-08', "
    "'zen')",
    "(6, -92233720368547758.08, '9999-12-31 23:59:59.999', '9999-12-31 23:59:59.999+00', '9999-12-31', "
    "'happy')",
    "(7, NULL, NULL, NULL, NULL, NULL)"};

class QuerySeek : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The runtime announces its SQL engine module, whose parse results the queries carry.
        bDLLCompatible(28, 37, nullptr);
        std::string sRows;
        for (const char* psz : kapszRows) sRows += (sRows.empty() ? "" : ", ") + std::string(psz);
        for (const std::string& s :
             {std::string("DROP SCHEMA IF EXISTS qseek_pgn CASCADE"), std::string("CREATE SCHEMA qseek_pgn"),
              std::string("CREATE TYPE qseek_pgn.mood AS ENUM ('sad', 'ok', 'happy', 'okay', 'oh', 'zen')"),
              std::string(
                  "CREATE TABLE qseek_pgn.t (id int PRIMARY KEY, m money, ts timestamp, tz timestamptz, "
                  "d date, e qseek_pgn.mood)"),
              "INSERT INTO qseek_pgn.t VALUES " + sRows})
            ASSERT_EQ(m_clTemoin.stResult(s).sError, "") << s;
        ASSERT_EQ(m_piDriver->bOpenConnection(m_clHote.piHost(), m_piError), 1) << sErreur(m_piError);
        // The table through its own verbs, laid out as the driver describes it; the query is described
        // with the same items.
        ASSERT_NO_FATAL_FAILURE(OpenLaidOut(m_clHote.piHost(), kpszTable, &m_clTableContexte, &m_piTable));
        ASSERT_NO_FATAL_FAILURE(RunQuery());
    }
    void TearDown() override {
        if (m_piQuery != nullptr) {
            m_piQuery->bQFerme(&m_clContexte, m_piError);
            m_piQuery->nExternalRelease();
        }
        if (m_piTable != nullptr) {
            m_piTable->bQFerme(&m_clTableContexte, m_piError);
            m_piTable->nExternalRelease();
        }
        if (m_piDriver != nullptr && !IsSkipped()) m_piDriver->bCloseConnection(m_clHote.piHost(), m_piError);
        if (pgntest::bHasServer()) m_clTemoin.stResult("DROP SCHEMA IF EXISTS qseek_pgn CASCADE");
        CDriverRoadTest::TearDown();
    }

    // "SELECT id, m, ts, tz, d, e FROM qseek_pgn.t" run translated. Call through ASSERT_NO_FATAL_FAILURE.
    void RunQuery() {
        const std::wstring sTable = kpszTable;
        const std::wstring sTete = L"SELECT ";
        std::wstring sListe = L"id";
        for (const wchar_t* psz : kapszItems) sListe += std::wstring(L", ") + psz;
        auto* q = new tavrin::CRequeteSQL(sTete + sListe + L" FROM " + sTable, static_cast<eTYPEREQUETE>(1));
        q->Description(sTable, m_pclFichier);
        std::vector<std::wstring> vNoms{L"id"};
        for (const wchar_t* psz : kapszItems) vNoms.push_back(psz);
        for (const std::wstring& s : vNoms) {
            INAItemDescription* pi = m_pclFichier->piNAGetItem(s.c_str());
            q->DescriptionRubrique(sTable, s, pi);
            pi->nExternalRelease();
        }
        q->From(sTable, L"", q->nPosition(L"FROM"));
        int64_t nDepuis = static_cast<int64_t>(sTete.size());
        for (const std::wstring& s : vNoms) {
            nDepuis = q->nPosition(s, nDepuis);
            q->Rubrique(L"", s, sTable, s, nDepuis)->m_sNomOrigine = s;
            nDepuis += static_cast<int64_t>(s.size());
        }
        const int bRan = m_piDriver->bQExecuteRequeteSQL(&m_piQuery, &m_clContexte, L"REQ_QSEEK",
                                                         m_clHote.piHost(), q, 0, nullptr, m_piError);
        q->Release();
        ASSERT_EQ(bRan, 1) << sErreur(m_piError);
        ASSERT_NE(m_piQuery, nullptr);
    }

    // The identifier of the current record of a file opened in a context.
    int nId(INATable* piFile, tavrin::CContext* pclContexte) {
        INADataSourceDescription* piSource = piFile->piGetDataSourceDescription(m_piError);
        INAItemDescription* pi = piSource->piNAGetItem(L"id");
        const std::wstring s = sItem(piFile, pclContexte, pi);
        pi->nExternalRelease();
        piSource->nExternalRelease();
        return s == L"NULL" || s == L"(no record)" ? -1 : std::stoi(s);
    }
    // The current record's value of an item as the program holds it, NULL when it holds none.
    CAny clValue(INATable* piFile, tavrin::CContext* pclContexte, const wchar_t* pszItem) {
        CAny cl;
        CNAKQRecord* pclRecord = nullptr;
        if (!piFile->bGetRecord(pclContexte, &pclRecord, m_piError) || pclRecord == nullptr) {
            ADD_FAILURE() << "no record: " << sErreur(m_piError);
            return cl;
        }
        INADataSourceDescription* piSource = piFile->piGetDataSourceDescription(m_piError);
        INAItemDescription* pi = piSource->piNAGetItem(pszItem);
        if (pclRecord->vbItemValueDefined(pi, 0))
            pclRecord->vGetItemValue(&cl, pi, 0);
        else
            cl.SetNull();
        pi->nExternalRelease();
        piSource->nExternalRelease();
        piFile->bSetRecord(pclContexte, pclRecord, m_piError);
        return cl;
    }

    // The identifiers a seek finds, read forwards while found, sorted.
    std::vector<int> vSeek(INATable* piFile, tavrin::CContext* pclContexte, const wchar_t* pszItem,
                           const CAny& clValue, int bGeneric) {
        std::vector<int> v;
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        if (!piFile->bQRecherche(pclContexte, pszItem, &clValue, bGeneric, 1, SANS_BLOCAGE, &eObtenu, 1, 0,
                                 m_piError)) {
            ADD_FAILURE() << "seek: " << sErreur(m_piError);
            return v;
        }
        for (int nGuard = 0; nGuard < 20; ++nGuard) {
            int bTrouve = 0;
            int bDedans = 0;
            EXPECT_EQ(piFile->bEvalQTrouve(pclContexte, pszItem, &bTrouve, &bDedans, m_piError), 1)
                << sErreur(m_piError);
            if (!bTrouve || !bDedans) break;
            v.push_back(nId(piFile, pclContexte));
            if (!bBrowseStep(piFile, pclContexte, pszItem, SUIVANT)) break;
        }
        std::sort(v.begin(), v.end());
        return v;
    }
    // The identifiers a filter between two values selects, read forwards, sorted; and its count.
    std::pair<std::vector<int>, long> stFilter(INATable* piFile, tavrin::CContext* pclContexte,
                                               const wchar_t* pszItem, const CAny& clLow,
                                               const CAny& clHigh) {
        std::pair<std::vector<int>, long> st{{}, -1};
        if (piFile->bQFiltre(pclContexte, pszItem, &clLow, 1, &clHigh, 1, nullptr, m_piError) != 1) {
            ADD_FAILURE() << "filter: " << sErreur(m_piError);
            return st;
        }
        for (bool b = bBrowseStep(piFile, pclContexte, pszItem, PREMIER); b && st.first.size() < 20;
             b = bBrowseStep(piFile, pclContexte, pszItem, SUIVANT))
            st.first.push_back(nId(piFile, pclContexte));
        std::sort(st.first.begin(), st.first.end());
        EXPECT_EQ(piFile->bQNbEnr(pclContexte, &st.second, COMPTE, SOUS_FILTRE, m_piError), 1)
            << sErreur(m_piError);
        EXPECT_EQ(piFile->bQDesactiveFiltre(pclContexte, pszItem, 0, m_piError), 1) << sErreur(m_piError);
        return st;
    }

    // Three records a window: a seek's records go on past its first result.
    pgntest::CTestConnection m_clHote{L"ZT Cache Size=3;"};
    tavrin::CContext m_clContexte{1, 1};
    tavrin::CContext m_clTableContexte{2, 1};
    INATable* m_piQuery = nullptr;
    INATable* m_piTable = nullptr;
    pgntest::CWitnessSession m_clTemoin;
};

// Every value the query reads of each item (its records read in the order of their identifiers), sought
// exactly and as the bounds of a filter, finds on the query the records it finds on the table; between
// the values of two records, the records between.
TEST_F(QuerySeek, SeeksAndFiltersFindWhatTheTableFinds) {
    for (const wchar_t* pszItem : kapszValueItems) {
        std::vector<CAny> vValues;
        for (bool b = bBrowseStep(m_piQuery, &m_clContexte, L"id", PREMIER); b && vValues.size() < 20;
             b = bBrowseStep(m_piQuery, &m_clContexte, L"id", SUIVANT)) {
            const CAny cl = clValue(m_piQuery, &m_clContexte, pszItem);
            if (!cl.bEstNull()) vValues.push_back(cl);
        }
        ASSERT_EQ(vValues.size(), 6u) << pszItem;
        for (const CAny& cl : vValues) {
            SCOPED_TRACE(testing::Message() << pszItem << " " << sTexte(cl));
            const std::vector<int> vTable = vSeek(m_piTable, &m_clTableContexte, pszItem, cl, 0);
            EXPECT_EQ(vSeek(m_piQuery, &m_clContexte, pszItem, cl, 0), vTable);
            const auto stTable = stFilter(m_piTable, &m_clTableContexte, pszItem, cl, cl);
            EXPECT_EQ(stFilter(m_piQuery, &m_clContexte, pszItem, cl, cl), stTable);
        }
        SCOPED_TRACE(testing::Message() << pszItem << " between the second and the fifth");
        const auto stTable = stFilter(m_piTable, &m_clTableContexte, pszItem, vValues[1], vValues[4]);
        EXPECT_EQ(stFilter(m_piQuery, &m_clContexte, pszItem, vValues[1], vValues[4]), stTable);
    }
    // A beginning of an enumeration's text.
    for (const char* psz : {"o", "ok", "z", "x"}) {
        SCOPED_TRACE(psz);
        const CAny cl = pgntest::clTextA(psz);
        EXPECT_EQ(vSeek(m_piQuery, &m_clContexte, L"e", cl, 1),
                  vSeek(m_piTable, &m_clTableContexte, L"e", cl, 1));
    }
}

// What the table finds, as the second session reads the rows: the amount read finds its row, a time
// stamp read at the millisecond every row that reads as it, the end of the calendar the row at
// infinity and the one at the calendar's last millisecond.
TEST_F(QuerySeek, AValueReadFindsEveryRowThatReadsAsIt) {
    const auto vWitness = [this](const std::string& sWhere) {
        std::vector<int> v;
        for (const auto& vLigne :
             m_clTemoin.stResult("SELECT id FROM qseek_pgn.t WHERE " + sWhere + " ORDER BY id").vRows)
            v.push_back(std::stoi(*vLigne[0]));
        return v;
    };
    CAny clAmount = pgntest::clTextA("12.34");
    clAmount.__nCastTo(VG_CY, nullptr, 0);
    CAny clLast = pgntest::clTextA("99991231235959999");
    clLast.__nCastTo(VG_DATETIME, nullptr, 0);
    CAny clMilli = pgntest::clTextA("20240506070809789");
    clMilli.__nCastTo(VG_DATETIME, nullptr, 0);
    const struct {
        const wchar_t* pszItem;
        const CAny& clValue;
        std::string sWhere;
    } aCases[] = {
        {L"m", clAmount, "m = 12.34::numeric::money"},
        {L"ts", clMilli, "date_trunc('milliseconds', ts) = '2024-05-06 07:08:09.789'"},
        {L"ts", clLast, "ts >= '9999-12-31 23:59:59.999'"},
        {L"tz", clLast, "tz >= '9999-12-31 23:59:59.999+00'"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.sWhere);
        const std::vector<int> vExpected = vWitness(c.sWhere);
        ASSERT_FALSE(vExpected.empty());
        EXPECT_EQ(vSeek(m_piQuery, &m_clContexte, c.pszItem, c.clValue, 0), vExpected);
        EXPECT_EQ(stFilter(m_piQuery, &m_clContexte, c.pszItem, c.clValue, c.clValue),
                  std::make_pair(vExpected, static_cast<long>(vExpected.size())));
    }
}

}  // namespace
