// A translated query over columns whose server text is not their item's own: a one-byte character
// ("char"), a duration (interval), objects named by their numbers (regclass, regtype) and a
// transaction number (xid). The query reads each value as the table verbs read it, writes it back as
// the same value (an add of the record read, a modify of one column), and completes its order with
// the columns the server can sort, DISTINCT or not. A query run as written reads the objects' names
// the server writes, and its rows in its own order when it is read without an item or on the default
// one, and refuses an item it does not have; in autocommit and in a transaction, as a second session
// sees it.
#include <gtest/gtest.h>

#include <cwchar>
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
using tavrin::CRuntimeItemDescription;

enum eMODE { AUTOCOMMIT, VALIDEE, ANNULEE };
const char* const kaszModes[] = {"autocommit", "committed", "rolled_back"};

// The rows as the second session reads them: a byte above 127, months, days and milliseconds, an
// object by its name, a transaction number past 2^31; a byte and a duration of zero; no values.
constexpr const char* kpszTemoin = "SELECT id, c, iv, r, x FROM qsv_pgn.v ORDER BY id";
constexpr const char* kpszLigne1 = "1|\\351|1 year 2 mons 40 days 01:02:03.5|pg_class|3000000000;";
constexpr const char* kpszLigne2 = "2|a|00:00:00|pg_type|7;";
constexpr const char* kpszLigne3 = "3||||;";

class QueryServerValues : public pgntest::CDriverRoadTest, public testing::WithParamInterface<eMODE> {
protected:
    void SetUp() override {
        CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The runtime announces its SQL engine module, whose parse results the queries carry.
        bDLLCompatible(28, 37, nullptr);
        ASSERT_EQ(m_clTemoin.sError(), "");
        for (const char* psz :
             {"DROP SCHEMA IF EXISTS qsv_pgn CASCADE", "CREATE SCHEMA qsv_pgn",
              "CREATE TABLE qsv_pgn.v (id int PRIMARY KEY, c \"char\", iv interval, r regclass, x xid, "
              "t regtype)",
              "INSERT INTO qsv_pgn.v VALUES (1, E'\\\\351', '1 year 2 mons 40 days 01:02:03.5', 'pg_class', "
              "'3000000000', 'int4'), (2, 'a', '00:00:00', 'pg_type', '7', 'text'), "
              "(3, NULL, NULL, NULL, NULL, NULL)",
              // No unique key: its rows are named by their places.
              "CREATE TABLE qsv_pgn.k (a int, b text)",
              "INSERT INTO qsv_pgn.k VALUES (1, 'c'), (2, 'a'), (3, 'b')"})
            ASSERT_EQ(m_clTemoin.stResult(psz).sError, "") << psz;
        // The program's description of the table, as its analysis gives the items the catalogue maps.
        m_pclFichier = new tavrin::CRuntimeDataSourceDescription(L"qsv_pgn.v", L"qsv_pgn.v");
        m_vFichier = {pclAddItem(L"id", NA_IT_I4, 4, {.bKey = true, .bPrimary = true, .bUnique = true}),
                      pclAddItem(L"c", NA_IT_I1, 1),
                      pclAddItem(L"iv", NA_IT_DATETIME, 8),
                      pclAddItem(L"r", NA_IT_I4, 4),
                      pclAddItem(L"x", NA_IT_I4, 4),
                      pclAddItem(L"t", NA_IT_I4, 4)};
        ASSERT_EQ(m_piDriver->bOpenConnection(m_clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    }
    void TearDown() override {
        if (m_piDriver != nullptr && !IsSkipped()) {
            // A transaction a failed check left running would keep its locks and the schema.
            for (int i = 0; i < 5 && pgntest::bDriverInTransaction(m_clHote.piHost()); ++i)
                m_piDriver->bTransactionRollBack(m_clHote.piHost(), nullptr, m_piError);
        }
        ReleaseQuery();
        if (m_piDriver != nullptr && !IsSkipped()) m_piDriver->bCloseConnection(m_clHote.piHost(), m_piError);
        if (pgntest::bHasServer()) m_clTemoin.stResult("DROP SCHEMA IF EXISTS qsv_pgn CASCADE");
        CDriverRoadTest::TearDown();
    }
    void ReleaseQuery() {
        for (INAItemDescription* pi : m_vItems)
            if (pi != nullptr) pi->nExternalRelease();
        m_vItems.clear();
        m_vMemos.clear();
        if (m_piTable != nullptr) {
            m_piTable->bQFerme(&m_clContexte, m_piError);
            m_piTable->nExternalRelease();
        }
        m_piTable = nullptr;
    }

    // "SELECT [DISTINCT] <items> FROM qsv_pgn.v ORDER BY <first item>" run translated, an item a
    // column ("c") or a column renamed ("c AS k"); the query's items are the record's. Call through
    // ASSERT_NO_FATAL_FAILURE.
    void RunQuery(const std::vector<std::wstring>& vItems, bool bDistinct = false) {
        ReleaseQuery();
        std::wstring sListe;
        for (const std::wstring& s : vItems) sListe += (sListe.empty() ? L"" : L", ") + s;
        const std::wstring sTable = L"qsv_pgn.v";
        const auto sColonne = [](const std::wstring& s) { return s.substr(0, s.find(L" AS ")); };
        const auto sNom = [](const std::wstring& s) {
            const size_t n = s.find(L" AS ");
            return n == std::wstring::npos ? s : s.substr(n + 4);
        };
        const std::wstring sTete = bDistinct ? L"SELECT DISTINCT " : L"SELECT ";
        auto* q =
            new tavrin::CRequeteSQL(sTete + sListe + L" FROM " + sTable + L" ORDER BY " + sNom(vItems[0]),
                                    static_cast<eTYPEREQUETE>(1));
        q->Description(sTable, m_pclFichier);
        for (CRuntimeItemDescription* pcl : m_vFichier)
            q->DescriptionRubrique(sTable, pcl->pszGetName(), pcl);
        q->From(sTable, L"", q->nPosition(L"FROM"));
        int64_t nDepuis = static_cast<int64_t>(sTete.size());
        for (const std::wstring& s : vItems) {
            nDepuis = q->nPosition(s, nDepuis);
            q->Rubrique(L"", sNom(s), sTable, sColonne(s), nDepuis)->m_sNomOrigine = sColonne(s);
            nDepuis += static_cast<int64_t>(s.size());
        }
        q->OrderBy(0, SENSTRI_ASCENDANT, sNom(vItems[0]), q->nPosition(L"ORDER BY"));
        const int bRan = m_piDriver->bQExecuteRequeteSQL(&m_piTable, &m_clContexte, L"REQ_QSV",
                                                         m_clHote.piHost(), q, 0, nullptr, m_piError);
        q->Release();
        ASSERT_EQ(bRan, 1) << sErreur(m_piError);
        ASSERT_NE(m_piTable, nullptr);
        std::vector<std::wstring> vNoms;
        for (const std::wstring& s : vItems) vNoms.push_back(sNom(s));
        ASSERT_NO_FATAL_FAILURE(TakeItems(vNoms));
    }

    // "SELECT ..." run as written (not translated); the query's items are the named columns of its
    // result. Call through ASSERT_NO_FATAL_FAILURE.
    void RunAsWritten(const std::string& sRequete, const std::vector<std::wstring>& vItems) {
        ReleaseQuery();
        constexpr unsigned kTelleQuelle = 0x4;
        auto* q = new tavrin::CRequeteSQL(std::wstring(sRequete.begin(), sRequete.end()),
                                          static_cast<eTYPEREQUETE>(1));
        const int bRan = m_piDriver->bQExecuteRequeteSQL(
            &m_piTable, &m_clContexte, L"REQ_QSV", m_clHote.piHost(), q, kTelleQuelle, nullptr, m_piError);
        q->Release();
        ASSERT_EQ(bRan, 1) << sErreur(m_piError);
        ASSERT_NE(m_piTable, nullptr);
        ASSERT_NO_FATAL_FAILURE(TakeItems(vItems));
    }
    // The query's items of those names, and the number of each memo among the query's memos, by
    // which the program reads its value. Call through ASSERT_NO_FATAL_FAILURE.
    void TakeItems(const std::vector<std::wstring>& vNoms) {
        INADataSourceDescription* piSource = m_piTable->piGetDataSourceDescription(m_piError);
        ASSERT_NE(piSource, nullptr) << sErreur(m_piError);
        for (const std::wstring& s : vNoms) {
            INAItemDescription* piItem = piSource->piNAGetItem(s.c_str());
            m_vItems.push_back(piItem);
            int nMemo = -1;
            for (unsigned i = 0, nMemos = 0; piItem != nullptr && piItem->bMemo() && nMemo < 0; ++i) {
                INAItemDescription* pi = piSource->piNAGetItem(i);
                if (pi == nullptr) break;
                if (pi->bMemo()) {
                    if (wcscmp(pi->pszGetName(), s.c_str()) == 0) nMemo = static_cast<int>(nMemos);
                    ++nMemos;
                }
                pi->nExternalRelease();
            }
            m_vMemos.push_back(nMemo);
        }
        piSource->nExternalRelease();
        for (size_t i = 0; i < vNoms.size(); ++i) ASSERT_NE(m_vItems[i], nullptr) << sNarrow(vNoms[i]);
    }

    // The query's records from one end to the other, read on the item (empty: without item) with
    // the read's flags, "a|b|c; " each, until out of range. A read or an out-of-range test that
    // answers 0 ends the walk with its error's number: an error 0 would be a failure without cause.
    std::string sLecture(const wchar_t* pszItem = L"", unsigned nFlags = 0, bool bAvant = true) {
        const auto sEchec = [this](const char* pszQuoi) {
            const unsigned nErreur = m_piError != nullptr ? m_piError->dwGetErrorId() : 0;
            // The message's first line after its heading says what failed.
            const std::string sTexte = sNarrow(sErreur(m_piError));
            const size_t nDebut = sTexte.find('\n');
            const std::string sCause =
                nDebut == std::string::npos
                    ? sTexte
                    : sTexte.substr(nDebut + 1, sTexte.find('\n', nDebut + 1) - nDebut - 1);
            return std::string("(") + pszQuoi + " answered 0, error " + std::to_string(nErreur) + ": " +
                   sCause + ")";
        };
        std::string s;
        for (int n = 0; n < 20; ++n) {
            eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
            const eNA_PARSEDIRECTION eSens =
                n == 0 ? (bAvant ? PREMIER : DERNIER) : (bAvant ? SUIVANT : PRECEDENT);
            if (m_piTable->bQLitxxx(&m_clContexte, pszItem, eSens, 1, SANS_BLOCAGE, &eObtenu, nFlags,
                                    m_piError) != 1)
                return s + sEchec("read");
            int bDehors = 1;
            if (m_piTable->bQEnDehors(&m_clContexte, pszItem, &bDehors, m_piError) != 1)
                return s + sEchec("out of range");
            if (bDehors) return s;
            s += sRecord() + "; ";
        }
        return s + "...";
    }
    // A second session's rows of the query, as sLecture writes them.
    std::string sTemoin(const std::string& sRequete) {
        const pgntest::STWitnessResult st = m_clTemoin.stResult(sRequete);
        if (!st.sError.empty()) return "(" + st.sError + ")";
        std::string s;
        for (const auto& vLigne : st.vRows) {
            for (size_t i = 0; i < vLigne.size(); ++i) {
                // Appended apart: GCC's optimiser at -O3 takes a literal added to a text for an overlapping copy.
                if (i > 0) s += '|';
                s += vLigne[i].value_or("NULL");
            }
            s += "; ";
        }
        return s;
    }
    // The query's record whose first item holds the number, made current by a read from the first;
    // false when none does.
    bool bLitRecord(int nId) {
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        for (int n = 0; n < 20; ++n) {
            if (m_piTable->bQLitxxx(&m_clContexte, L"", n == 0 ? PREMIER : SUIVANT, 1, SANS_BLOCAGE, &eObtenu,
                                    0, m_piError) != 1) {
                ADD_FAILURE() << "read: " << sErreur(m_piError);
                return false;
            }
            int bDehors = 1;
            if (m_piTable->bQEnDehors(&m_clContexte, L"", &bDehors, m_piError) != 1 || bDehors) break;
            const std::string sLu = sRecord();
            if (sLu.substr(0, sLu.find('|')) == std::to_string(nId)) return true;
        }
        ADD_FAILURE() << "no record " << nId;
        return false;
    }
    static std::string sNarrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }
    // The current record, its items' values joined by '|'.
    std::string sRecord() {
        std::string s;
        for (size_t i = 0; i < m_vItems.size(); ++i) {
            if (i > 0) s += '|';
            std::wstring sValeur = sItem(m_piTable, &m_clContexte, m_vItems[i]);
            CAny clMemo;
            if (m_vMemos[i] >= 0 && sValeur != L"NULL")
                sValeur =
                    m_piTable->bGetBLOB(&m_clContexte, static_cast<unsigned>(m_vMemos[i]), &clMemo, m_piError)
                        ? pgntest::sTexte(clMemo)
                        : L"(no memo: " + sErreur(m_piError) + L")";
            s += sNarrow(sValeur);
        }
        return s;
    }
    // Gives items of the current record values, from their texts (null: no value), as the program
    // does before a write.
    bool bRemplit(const std::vector<std::pair<const wchar_t*, const char*>>& vValeurs) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr)
            return false;
        INADataSourceDescription* piSource = m_piTable->piGetDataSourceDescription(m_piError);
        bool b = piSource != nullptr;
        for (const auto& [pszItem, pszValeur] : vValeurs) {
            INAItemDescription* piItem = b ? piSource->piNAGetItem(pszItem) : nullptr;
            if (piItem == nullptr) {
                ADD_FAILURE() << "no item " << sNarrow(pszItem);
                b = false;
                continue;
            }
            if (pszValeur == nullptr) {
                pclRecord->vSetItemValueDefined(piItem, 0, 0);
            } else {
                CAny cl = pgntest::clTextA(pszValeur);
                pclRecord->vSetItemValue(piItem, &cl, 0);
            }
            piItem->nExternalRelease();
        }
        if (piSource != nullptr) piSource->nExternalRelease();
        return m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError) != 0 && b;
    }

    void Begin(eMODE eMode) {
        if (eMode != AUTOCOMMIT) {
            ASSERT_EQ(m_piDriver->bTransactionBegin(m_clHote.piHost(), L"", m_piError), 1)
                << sErreur(m_piError);
        }
    }
    // The transaction ended as the mode says; the rows the second session sees then.
    std::string sEnd(eMODE eMode) {
        if (eMode == VALIDEE) {
            EXPECT_EQ(m_piDriver->bTransactionCommit(m_clHote.piHost(), L"", m_piError), 1)
                << sErreur(m_piError);
        } else if (eMode == ANNULEE) {
            EXPECT_EQ(m_piDriver->bTransactionRollBack(m_clHote.piHost(), L"", m_piError), 1)
                << sErreur(m_piError);
        }
        return m_clTemoin.sRows(kpszTemoin);
    }

    pgntest::CWitnessSession m_clTemoin;
    pgntest::CTestConnection m_clHote;
    tavrin::CContext m_clContexte{1, 1};
    std::vector<CRuntimeItemDescription*> m_vFichier;
    INATable* m_piTable = nullptr;
    std::vector<INAItemDescription*> m_vItems;
    std::vector<int> m_vMemos;  // the number of each item among the query's memos, -1 for no memo
};

// Each value read as the table verbs read it: the byte's signed integer, the duration's counts (a
// zero one a value, no NULL), the object's number, the transaction number's 32 bits; no value where
// the row has none. The same under names the query gives the columns.
TEST_P(QueryServerValues, ReadsEachValueAsTheTableVerbsDo) {
    const eMODE eMode = GetParam();
    ASSERT_NO_FATAL_FAILURE(Begin(eMode));
    ASSERT_NO_FATAL_FAILURE(RunQuery({L"id", L"c", L"iv", L"r", L"x"}));
    EXPECT_EQ(sLecture(), "1|-23|00010240010203500|1259|-1294967296; 2|97||1247|7; 3|NULL|NULL|NULL|NULL; ");
    ASSERT_NO_FATAL_FAILURE(
        RunQuery({L"id AS n", L"r AS objet", L"c AS octet", L"x AS numero", L"iv AS duree"}));
    EXPECT_EQ(sLecture(), "1|1259|-23|-1294967296|00010240010203500; 2|1247|97|7|; 3|NULL|NULL|NULL|NULL; ");
    EXPECT_EQ(sEnd(eMode), std::string(kpszLigne1) + kpszLigne2 + kpszLigne3);
}

// Records read and added back, each under a new number, write the values read; a modify of one
// column writes that value alone, and a modify of every such column writes each. The second session
// sees each write at once in autocommit, all of them at the commit, none after a rollback.
TEST_P(QueryServerValues, WritesBackTheValuesRead) {
    const eMODE eMode = GetParam();
    const std::string sDebut = std::string(kpszLigne1) + kpszLigne2 + kpszLigne3;
    ASSERT_EQ(m_clTemoin.sRows(kpszTemoin), sDebut);
    ASSERT_NO_FATAL_FAILURE(Begin(eMode));
    ASSERT_NO_FATAL_FAILURE(RunQuery({L"id", L"c", L"iv", L"r", L"x"}));
    struct STPas {
        const char* pszNom;
        int nLu;  // the record read first
        bool bAjoute;
        std::vector<std::pair<const wchar_t*, const char*>> vValeurs;
        const char* pszLignes;  // the table's rows once written
    };
    const std::vector<STPas> vPas = {
        {"record 1 added back",
         1,
         true,
         {{L"id", "11"}},
         "1|\\351|1 year 2 mons 40 days 01:02:03.5|pg_class|3000000000;"
         "2|a|00:00:00|pg_type|7;3||||;"
         "11|\\351|1 year 2 mons 40 days 01:02:03.5|pg_class|3000000000;"},
        {"record 2 added back",
         2,
         true,
         {{L"id", "12"}},
         "1|\\351|1 year 2 mons 40 days 01:02:03.5|pg_class|3000000000;"
         "2|a|00:00:00|pg_type|7;3||||;"
         "11|\\351|1 year 2 mons 40 days 01:02:03.5|pg_class|3000000000;12|a|00:00:00|pg_type|7;"},
        {"record 3 added back",
         3,
         true,
         {{L"id", "13"}},
         "1|\\351|1 year 2 mons 40 days 01:02:03.5|pg_class|3000000000;"
         "2|a|00:00:00|pg_type|7;3||||;"
         "11|\\351|1 year 2 mons 40 days 01:02:03.5|pg_class|3000000000;12|a|00:00:00|pg_type|7;13||||;"},
        {"one column of record 1 modified",
         1,
         false,
         {{L"x", "-294967296"}},
         "1|\\351|1 year 2 mons 40 days 01:02:03.5|pg_class|4000000000;"
         "2|a|00:00:00|pg_type|7;3||||;"
         "11|\\351|1 year 2 mons 40 days 01:02:03.5|pg_class|3000000000;12|a|00:00:00|pg_type|7;13||||;"},
        {"every column of record 2 modified",
         2,
         false,
         {{L"c", "-24"}, {L"iv", "00010203040506007"}, {L"r", "1255"}, {L"x", "-1"}},
         "1|\\351|1 year 2 mons 40 days 01:02:03.5|pg_class|4000000000;"
         "2|\\350|1 year 2 mons 3 days 04:05:06.007|pg_proc|4294967295;3||||;"
         "11|\\351|1 year 2 mons 40 days 01:02:03.5|pg_class|3000000000;12|a|00:00:00|pg_type|7;13||||;"},
        {"record 3 given values",
         3,
         false,
         {{L"c", "127"}, {L"iv", "00010101000000001"}, {L"r", "1247"}},
         "1|\\351|1 year 2 mons 40 days 01:02:03.5|pg_class|4000000000;"
         "2|\\350|1 year 2 mons 3 days 04:05:06.007|pg_proc|4294967295;3|\x7f|1 year 1 mon 1 day "
         "00:00:00.001|pg_type|;"
         "11|\\351|1 year 2 mons 40 days 01:02:03.5|pg_class|3000000000;12|a|00:00:00|pg_type|7;13||||;"},
        {"record 1's values taken away",
         1,
         false,
         {{L"c", nullptr}, {L"iv", nullptr}, {L"r", nullptr}, {L"x", nullptr}},
         "1||||;"
         "2|\\350|1 year 2 mons 3 days 04:05:06.007|pg_proc|4294967295;3|\x7f|1 year 1 mon 1 day "
         "00:00:00.001|pg_type|;"
         "11|\\351|1 year 2 mons 40 days 01:02:03.5|pg_class|3000000000;12|a|00:00:00|pg_type|7;13||||;"},
    };
    std::string sAttendu = sDebut;
    for (const STPas& st : vPas) {
        SCOPED_TRACE(st.pszNom);
        ASSERT_TRUE(bLitRecord(st.nLu));
        ASSERT_TRUE(bRemplit(st.vValeurs)) << sErreur(m_piError);
        const int b = st.bAjoute ? m_piTable->bQAjoute(&m_clContexte, 0, SANS_BLOCAGE, m_piError)
                                 : m_piTable->bQModifie(&m_clContexte, 0, 0, SANS_BLOCAGE, m_piError);
        EXPECT_EQ(b, 1) << sErreur(m_piError);
        sAttendu = st.pszLignes;
        EXPECT_EQ(m_clTemoin.sRows(kpszTemoin), eMode == AUTOCOMMIT ? sAttendu : sDebut);
    }
    // The query reads back what it wrote, as it read the rows it found.
    EXPECT_EQ(sLecture(),
              "1|NULL|NULL|NULL|NULL; 2|-24|00010203040506007|1255|-1; 3|127|00010101000000001|1247|NULL; "
              "11|-23|00010240010203500|1259|-1294967296; 12|97||1247|7; "
              "13|NULL|NULL|NULL|NULL; ");
    EXPECT_EQ(sEnd(eMode), eMode == ANNULEE ? sDebut : sAttendu);
}

// A query whose own order leaves records in a tie has it completed by its other columns that the
// server can sort: never by a transaction number, which has no order (42883), whatever its place in
// the select list. A DISTINCT query orders by what its select list reads, an object's number, as the
// server demands of it (42P10 on the column the list converts), its own order as its completion.
// Each record is read once, in the order the sortable columns give.
TEST_P(QueryServerValues, CompletesItsOrderWithSortableColumnsOnly) {
    const eMODE eMode = GetParam();
    ASSERT_EQ(m_clTemoin.stResult("UPDATE qsv_pgn.v SET r = 'pg_class', t = 'int4' WHERE r IS NULL").sError,
              "");
    ASSERT_NO_FATAL_FAILURE(Begin(eMode));
    struct STCas {
        std::vector<std::wstring> vItems;
        bool bDistinct;
        const char*
            pszLus;  // in the query's order; null where only the transaction number tells records apart
    };
    const STCas aCas[] = {
        {{L"r", L"x", L"c", L"iv"},
         false,
         "1247|7|97|; 1259|-1294967296|-23|00010240010203500; 1259|NULL|NULL|NULL; "},
        {{L"r", L"c", L"x"}, false, "1247|97|7; 1259|-23|-1294967296; 1259|NULL|NULL; "},
        {{L"r", L"x"}, false, nullptr},
        {{L"r AS objet", L"x AS numero"}, false, nullptr},
        // Records 1 and 3 name the same objects: read once.
        {{L"r", L"t"}, true, "1247|25; 1259|23; "},
        {{L"t"}, true, "23; 25; "},
        {{L"r AS objet", L"t AS genre"}, true, "1247|25; 1259|23; "},
        {{L"t", L"r"}, true, "23|1259; 25|1247; "},
    };
    for (const STCas& st : aCas) {
        std::wstring sListe = st.bDistinct ? L"DISTINCT " : L"";
        for (const std::wstring& s : st.vItems) sListe += s + L", ";
        SCOPED_TRACE(sNarrow(sListe));
        ASSERT_NO_FATAL_FAILURE(RunQuery(st.vItems, st.bDistinct));
        std::string sLus = sLecture();
        if (st.pszLus != nullptr) {
            EXPECT_EQ(sLus, st.pszLus);
        } else {
            EXPECT_EQ(sLus.substr(0, 8), "1247|7; ") << sLus;
            EXPECT_TRUE(sLus.substr(8) == "1259|-1294967296; 1259|NULL; " ||
                        sLus.substr(8) == "1259|NULL; 1259|-1294967296; ")
                << sLus;
        }
    }
    EXPECT_EQ(sEnd(eMode), "1|\\351|1 year 2 mons 40 days 01:02:03.5|pg_class|3000000000;" +
                               std::string(kpszLigne2) + "3|||pg_class|;");
}

// A query run as written reads the objects' names the server writes, and their numbers where it
// asks for them, as a second session reads them, in its own order and on another item; it writes
// nothing.
TEST_P(QueryServerValues, AQueryRunAsWrittenReadsTheObjectsNames) {
    const eMODE eMode = GetParam();
    ASSERT_NO_FATAL_FAILURE(Begin(eMode));
    const char* pszRequete = "SELECT id, r, t, r::oid AS o FROM qsv_pgn.v ORDER BY id";
    const std::string sLignes = sTemoin(pszRequete);
    EXPECT_EQ(sLignes, "1|pg_class|integer|1259; 2|pg_type|text|1247; 3|NULL|NULL|NULL; ");
    ASSERT_NO_FATAL_FAILURE(RunAsWritten(pszRequete, {L"id", L"r", L"t", L"o"}));
    EXPECT_EQ(sLecture(L"id"), sLignes);
    EXPECT_EQ(sLecture(L"id", 0, false), "3|NULL|NULL|NULL; 2|pg_type|text|1247; 1|pg_class|integer|1259; ");
    // On another item the cache orders the names' texts, no value last, as the server orders them.
    EXPECT_EQ(sLecture(L"t"), sTemoin("SELECT id, r, t, r::oid AS o FROM qsv_pgn.v ORDER BY t"));
    EXPECT_EQ(sLecture(L"t"), "1|pg_class|integer|1259; 2|pg_type|text|1247; 3|NULL|NULL|NULL; ");
    EXPECT_EQ(sEnd(eMode), std::string(kpszLigne1) + kpszLigne2 + kpszLigne3);
}

// A query run as written, read without an item or on the default item, reads its rows in its own
// order, forwards and backwards, whatever the item it would be browsed on best: on a table with a
// unique key, on one without, and on none; before and after a browse on its first item, which the
// cache orders. Every read answers 1 and the out-of-range test says where the rows end.
TEST_P(QueryServerValues, AQueryRunAsWrittenReadsWithoutItemInItsOwnOrder) {
    const eMODE eMode = GetParam();
    ASSERT_NO_FATAL_FAILURE(Begin(eMode));
    struct STCas {
        const char* pszRequete;
        std::vector<std::wstring> vItems;
        const char* pszLus;         // forwards; null: as the second session reads them
        const char* pszParPremier;  // on the first item; null: the same
    };
    const STCas aCas[] = {
        {"SELECT id FROM qsv_pgn.v ORDER BY id DESC", {L"id"}, "3; 2; 1; ", "1; 2; 3; "},
        {"SELECT a, b FROM qsv_pgn.k ORDER BY b", {L"a", L"b"}, "2|a; 3|b; 1|c; ", "1|c; 2|a; 3|b; "},
        {"SELECT current_user AS u", {L"u"}, nullptr, nullptr},
    };
    constexpr unsigned kRubriqueParDefaut = 0x20000;
    for (const STCas& st : aCas) {
        const std::string sAvant = st.pszLus != nullptr ? st.pszLus : sTemoin(st.pszRequete);
        ASSERT_FALSE(sAvant.empty());
        // The records the other way round.
        std::vector<std::string> vLus;
        for (size_t n = 0, nFin; (nFin = sAvant.find("; ", n)) != std::string::npos; n = nFin + 2)
            vLus.push_back(sAvant.substr(n, nFin + 2 - n));
        std::string sArriere;
        for (auto it = vLus.rbegin(); it != vLus.rend(); ++it) sArriere += *it;
        for (const unsigned nFlags : {0u, kRubriqueParDefaut}) {
            SCOPED_TRACE(testing::Message()
                         << st.pszRequete << (nFlags != 0 ? ", default item" : ", no item"));
            ASSERT_NO_FATAL_FAILURE(RunAsWritten(st.pszRequete, st.vItems));
            EXPECT_EQ(sLecture(L"", nFlags), sAvant);
            EXPECT_EQ(sLecture(L"", nFlags, false), sArriere);
            EXPECT_EQ(sLecture(st.vItems[0].c_str()),
                      st.pszParPremier != nullptr ? st.pszParPremier : sAvant);
            EXPECT_EQ(sLecture(L"", nFlags), sAvant);
            EXPECT_EQ(sLecture(L"", nFlags, false), sArriere);
        }
    }
    EXPECT_EQ(sEnd(eMode), std::string(kpszLigne1) + kpszLigne2 + kpszLigne3);
}

// A query run as written browsed on an item its result does not have is refused with error 6 naming
// that item, from either end, before or after a read without item filled its cache: a 0 without an
// error would leave the program nothing to report. The query reads on without item after the refusal.
TEST_P(QueryServerValues, AQueryRunAsWrittenRefusesAnItemItDoesNotHave) {
    const eMODE eMode = GetParam();
    ASSERT_NO_FATAL_FAILURE(Begin(eMode));
    struct STCas {
        const char* pszRequete;
        std::vector<std::wstring> vItems;
        const wchar_t* pszAbsent;
        const char* pszLus;  // without item
    };
    const STCas aCas[] = {
        // A column of the table the query leaves out, then a name no column has.
        {"SELECT id FROM qsv_pgn.v ORDER BY id DESC", {L"id"}, L"c", "3; 2; 1; "},
        {"SELECT a, b FROM qsv_pgn.k ORDER BY b", {L"a", L"b"}, L"absent", "2|a; 3|b; 1|c; "},
        {"SELECT 7 AS u", {L"u"}, L"absent", "7; "},
    };
    for (const STCas& st : aCas) {
        for (const bool bLuAvant : {false, true}) {
            for (const eNA_PARSEDIRECTION eSens : {PREMIER, DERNIER}) {
                SCOPED_TRACE(testing::Message() << st.pszRequete << (bLuAvant ? ", read before" : "")
                                                << (eSens == PREMIER ? ", first" : ", last"));
                ASSERT_NO_FATAL_FAILURE(RunAsWritten(st.pszRequete, st.vItems));
                if (bLuAvant) {
                    EXPECT_EQ(sLecture(), st.pszLus);
                }
                eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
                EXPECT_EQ(m_piTable->bQLitxxx(&m_clContexte, st.pszAbsent, eSens, 1, SANS_BLOCAGE, &eObtenu,
                                              0, m_piError),
                          0);
                ASSERT_NE(m_piError, nullptr);
                EXPECT_EQ(m_piError->dwGetErrorId(), 6u) << sErreur(m_piError);
                EXPECT_STREQ(m_piError->pszGetItemName(), st.pszAbsent) << sErreur(m_piError);
                // The message names it too.
                EXPECT_NE(sErreur(m_piError).find(L"<" + std::wstring(st.pszAbsent) + L">"),
                          std::wstring::npos)
                    << sErreur(m_piError);
                EXPECT_EQ(sLecture(), st.pszLus);
            }
        }
    }
    EXPECT_EQ(sEnd(eMode), std::string(kpszLigne1) + kpszLigne2 + kpszLigne3);
}

INSTANTIATE_TEST_SUITE_P(Modes, QueryServerValues, testing::Values(AUTOCOMMIT, VALIDEE, ANNULEE),
                         [](const testing::TestParamInfo<eMODE>& st) {
                             return std::string(kaszModes[st.param]);
                         });

}  // namespace
