// Modifies and deletes of keyed records whose key items hold their columns coarser than the server:
// timestamps past the millisecond, times past the hundredth, numbers without precision in doubles, a
// timestamp in a program's date item, and a composite key holding such a column. The write names the
// record's row by the server's own key values of the row it was read from, so it changes that row
// alone, even where another row's key reads alike through the items. Every answer is compared with
// what a second session sees of the table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INATable.h"
#include "statement/kq_record.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"
#include "witness_session.h"

namespace {

using namespace pgntest::verbs;

using pgntest::sErreur;

// A table whose key holds values the items read coarser. Its first row (v = 1) is the record the
// verbs write; the others (v = 2, 4) are neighbours it must leave as they are; the twin (v = 3) reads
// as the first row through the key's items.
struct STKeyCase {
    const char* pszTable;
    // The columns and the key; v is the value written.
    const char* pszColumns;
    // The rows, as VALUES of (key columns..., v).
    const char* pszRows;
    const char* pszTwin;
    // The key's columns, in the key's order: the second session orders by them.
    const char* pszKey;
    // The item the browse reads the first record on.
    const wchar_t* pszBrowse;
    // The program's own items (name, type, size), the key ones first in the key's order; none: the
    // server's description.
    std::vector<std::pair<const wchar_t*, std::pair<eNA_ITEMTYPE, int>>> vOwnItems;
    // The program's key: one item, or a composite over the first items (bComposite).
    bool bComposite = false;
    // What the table holds besides its rows (rules), made after them.
    const char* pszMore = "";
};

const STKeyCase kastCases[] = {
    // g: a modify gives back what the server wrote.
    {"ts",
     "ts timestamp PRIMARY KEY, v int, g int GENERATED ALWAYS AS (v * 2) STORED",
     "('2024-01-01 00:00:00.0005', 1), ('2024-01-01 00:00:00.0015', 2), ('2024-01-01 00:00:01', 4)",
     "('2024-01-01 00:00:00.0004', 3)",
     "ts",
     L"ts",
     {}},
    {"tz",
     "tz timestamptz PRIMARY KEY, v int",
     "('2024-01-01 00:00:00.0005+00', 1), ('2024-01-01 00:00:00.0015+00', 2), ('2024-06-01 12:00:00+02', 4)",
     "('2024-01-01 00:00:00.0009+00', 3)",
     "tz",
     L"tz",
     {}},
    {"t",
     "t time PRIMARY KEY, v int",
     "('10:00:00.000001', 1), ('10:00:00.010001', 2), ('10:00:00.02', 4)",
     "('10:00:00.005', 3)",
     "t",
     L"t",
     {}},
    {"n",
     "n numeric PRIMARY KEY, v int",
     "(1 / 3.0, 1), (2 / 3.0, 2), (1, 4)",
     "('0.333333333333333333333333333333', 3)",
     "n",
     L"n",
     {}},
    {"idts",
     "id int, ts timestamp, v int, PRIMARY KEY (id, ts)",
     "(1, '2024-01-01 00:00:00.0005', 1), (1, '2024-01-01 00:00:00.0015', 2), "
     "(2, '2024-01-01 00:00:00.0005', 4)",
     "(1, '2024-01-01 00:00:00.0004', 3)",
     "id, ts",
     L"id",
     {}},
    // Rules that act on its modifies and deletes: the server takes neither inside a WITH.
    {"ruled",
     "ts timestamp PRIMARY KEY, v int",
     "('2024-01-01 00:00:00.0005', 1), ('2024-01-01 00:00:00.0015', 2), ('2024-01-01 00:00:01', 4)",
     "('2024-01-01 00:00:00.0004', 3)",
     "ts",
     L"ts",
     {},
     false,
     "CREATE TABLE keyprec_pgn.ruled_log (v int); CREATE RULE ruled_u AS ON UPDATE TO keyprec_pgn.ruled DO "
     "ALSO INSERT INTO keyprec_pgn.ruled_log VALUES (new.v); CREATE RULE ruled_d AS ON DELETE TO "
     "keyprec_pgn.ruled DO ALSO INSERT INTO keyprec_pgn.ruled_log VALUES (-old.v)"},
    // The program's own items over such columns.
    {"own_day",
     "ts timestamp PRIMARY KEY, v int",
     "('2024-01-01 13:45:00.25', 1), ('2024-01-02 00:00:00', 2), ('2024-01-03 09:00:00', 4)",
     "('2024-01-01 08:00:00', 3)",
     "ts",
     L"ts",
     {{L"ts", {NA_IT_DATE8, 9}}, {L"v", {NA_IT_I4, 4}}},
     false},
    {"own_ms",
     "ts timestamp PRIMARY KEY, v int",
     "('2024-01-01 00:00:00.0005', 1), ('2024-01-01 00:00:00.0015', 2), ('2024-01-01 00:00:01', 4)",
     "('2024-01-01 00:00:00.0001', 3)",
     "ts",
     L"ts",
     {{L"ts", {NA_IT_DATETIME, 8}}, {L"v", {NA_IT_I4, 4}}},
     false},
    {"own_time",
     "t time PRIMARY KEY, v int",
     "('10:00:00.0004', 1), ('10:00:00.0014', 2), ('11:00:00', 4)",
     "('10:00:00.0001', 3)",
     "t",
     L"t",
     {{L"t", {NA_IT_HEURE, 10}}, {L"v", {NA_IT_I4, 4}}},
     false},
    {"own_float",
     "n numeric PRIMARY KEY, v int",
     "(1 / 7.0, 1), (2 / 7.0, 2), (1, 4)",
     "(1 / 7.0 + 1e-12, 3)",
     "n",
     L"n",
     {{L"n", {NA_IT_R4, 4}}, {L"v", {NA_IT_I4, 4}}},
     false},
    {"own_idts",
     "id int, ts timestamp, v int, PRIMARY KEY (id, ts)",
     "(1, '2024-01-01 00:00:00.0005', 1), (1, '2024-01-01 00:00:00.0015', 2), "
     "(2, '2024-01-01 00:00:00.0005', 4)",
     "(1, '2024-01-01 00:00:00.0004', 3)",
     "id, ts",
     L"k",
     {{L"id", {NA_IT_I4, 4}}, {L"ts", {NA_IT_DATETIME, 8}}, {L"v", {NA_IT_I4, 4}}},
     true},
};

class KeyPrecisionWrites : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Witness({"DROP SCHEMA IF EXISTS keyprec_pgn CASCADE", "CREATE SCHEMA keyprec_pgn"});
    }
    void TearDown() override {
        Close();
        if (pgntest::bHasServer()) m_clTemoin.stResult("DROP SCHEMA IF EXISTS keyprec_pgn CASCADE");
        CDriverRoadTest::TearDown();
    }

    void Witness(const std::vector<std::string>& vSQL) {
        for (const std::string& s : vSQL) ASSERT_EQ(m_clTemoin.stResult(s).sError, "") << s;
    }
    static std::string sName(const STKeyCase& st) { return std::string("keyprec_pgn.") + st.pszTable; }
    // The case's table made again with its rows, and its twin when asked.
    void Fill(const STKeyCase& st, bool bTwin) {
        Witness({"DROP TABLE IF EXISTS " + sName(st) + ", " + sName(st) + "_log",
                 "CREATE TABLE " + sName(st) + " (" + st.pszColumns + ")",
                 "INSERT INTO " + sName(st) + " (" + st.pszKey + ", v) VALUES " + st.pszRows});
        if (*st.pszMore != '\0') Witness({st.pszMore});
        if (bTwin) Witness({"INSERT INTO " + sName(st) + " (" + st.pszKey + ", v) VALUES " + st.pszTwin});
    }
    // What the second session reads of the table: every row's exact key and v, in the key's order.
    std::string sTable(const STKeyCase& st) {
        return m_clTemoin.sRows(std::string("SELECT ") + st.pszKey + ", v FROM " + sName(st) + " ORDER BY " +
                                st.pszKey);
    }

    // What the case's rules logged of its writes, in their order (empty without rules).
    std::string sLog(const STKeyCase& st) {
        if (*st.pszMore == '\0') return "";
        return m_clTemoin.sRows("SELECT v FROM " + sName(st) + "_log ORDER BY ctid");
    }

    // The driver's connection opened and the case's table on it, as the server describes it or under
    // the program's own items. Call through ASSERT_NO_FATAL_FAILURE.
    void Open(const STKeyCase& st) {
        Close();
        m_pclHote = std::make_unique<pgntest::CTestConnection>(L"");
        ASSERT_EQ(m_piDriver->bOpenConnection(m_pclHote->piHost(), m_piError), 1) << sErreur(m_piError);
        const std::string s = sName(st);
        const std::wstring sTable(s.begin(), s.end());
        if (st.vOwnItems.empty()) {
            ASSERT_NO_FATAL_FAILURE(OpenLaidOut(m_pclHote->piHost(), sTable, &m_clContexte, &m_piTable));
            return;
        }
        NewFile(sTable);
        std::vector<tavrin::CRuntimeItemDescription*> vParts;
        for (const auto& [pszItem, stType] : st.vOwnItems) {
            const bool bKey = vParts.empty() || (st.bComposite && vParts.size() < 2);
            tavrin::CRuntimeItemDescription* pcl =
                bKey && !st.bComposite ? pclAddItem(pszItem, stType.first, stType.second,
                                                    {.bKey = true, .bPrimary = true, .bUnique = true})
                                       : pclAddItem(pszItem, stType.first, stType.second);
            if (bKey) vParts.push_back(pcl);
        }
        if (st.bComposite) {
            tavrin::CRuntimeItemDescription* pclKey = pclAddItem(
                L"k", NA_IT_BINAIRE, 0, {.bKey = true, .bPrimary = true, .bUnique = true, .bComposed = true});
            for (tavrin::CRuntimeItemDescription* pcl : vParts) pclKey->AddComponent(pcl);
        }
        ASSERT_NO_FATAL_FAILURE(OpenTable(m_pclHote->piHost(), &m_piTable));
        ASSERT_EQ(m_piTable->bQOuvre(&m_clContexte, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
    }
    void Close() {
        if (m_pclHote == nullptr) return;
        CloseAfterRollBack(m_pclHote->piHost(), m_piTable, &m_clContexte);
        m_piTable = nullptr;
        m_pclHote.reset();
        if (m_pclFichier != nullptr) m_pclFichier->nExternalRelease();
        m_pclFichier = nullptr;
    }

    // The first record of the browse on the case's item; false when none was read.
    bool bReadFirst(const STKeyCase& st) {
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        if (m_piTable->bQLitxxx(&m_clContexte, st.pszBrowse, PREMIER, 1, SANS_BLOCAGE, &eObtenu, 0,
                                m_piError) != 1) {
            ADD_FAILURE() << "read: " << sErreur(m_piError);
            return false;
        }
        int bDehors = 1;
        EXPECT_EQ(m_piTable->bQEnDehors(&m_clContexte, st.pszBrowse, &bDehors, m_piError), 1);
        return bDehors == 0;
    }
    bool bSetV(int32_t n) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr)
            return false;
        INAItemDescription* pi = m_pclFichier->piNAGetItem(L"v");
        const CAny cl = pgntest::clInt(n);
        pclRecord->vSetItemValue(pi, &cl, 0);
        pi->nExternalRelease();
        return m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError) != 0;
    }
    // The record's v as the program holds it.
    std::wstring sV() {
        INAItemDescription* pi = m_pclFichier->piNAGetItem(L"v");
        const std::wstring s = sItem(m_piTable, &m_clContexte, pi);
        pi->nExternalRelease();
        return s;
    }
    int bModify() { return m_piTable->bQModifie(&m_clContexte, 0, 0, SANS_BLOCAGE, m_piError); }
    int bDelete() { return m_piTable->bQSupprime(&m_clContexte, 0, SANS_BLOCAGE, m_piError); }
    unsigned nError() const { return m_piError != nullptr ? m_piError->dwGetErrorId() : 0; }

    pgntest::CWitnessSession m_clTemoin;
    std::unique_ptr<pgntest::CTestConnection> m_pclHote;
    tavrin::CContext m_clContexte{1, 1};
    INATable* m_piTable = nullptr;
};

// The table's rows with the v of the row holding nOld (the first row's by default) set to n, or
// without that row (n < 0).
std::string sWith(const std::string& sRows, int n, int nOld = 1) {
    std::string sOld(1, '|');
    sOld.append(std::to_string(nOld)).append(1, ';');
    const size_t nEnd = sRows.find(sOld);
    if (nEnd == std::string::npos) return "(no row of v " + std::to_string(nOld) + " in " + sRows + ")";
    const size_t nStart = sRows.rfind(';', nEnd);
    const size_t nFrom = nStart == std::string::npos ? 0 : nStart + 1;
    if (n < 0) return sRows.substr(0, nFrom) + sRows.substr(nEnd + sOld.size());
    return sRows.substr(0, nEnd) + "|" + std::to_string(n) + ";" + sRows.substr(nEnd + sOld.size());
}

// The record read is read again as the same record, and is modified and deleted by its key as the
// item holds it: each verb answers 1 and the second session sees that row alone changed, then gone.
TEST_F(KeyPrecisionWrites, ModifyAndDeleteWriteTheRecordsRowAlone) {
    for (const STKeyCase& st : kastCases) {
        SCOPED_TRACE(st.pszTable);
        ASSERT_NO_FATAL_FAILURE(Fill(st, false));
        const std::string sAvant = sTable(st);
        ASSERT_NO_FATAL_FAILURE(Open(st));
        ASSERT_TRUE(bReadFirst(st));
        // Read again by its key, the record is still there: it is no record deleted meanwhile, which a
        // modify would add again.
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        EXPECT_EQ(m_piTable->bQLit(&m_clContexte, 0, SANS_BLOCAGE, &eObtenu, m_piError), 1)
            << sErreur(m_piError);
        EXPECT_EQ(sV(), L"1");
        ASSERT_TRUE(bSetV(9));
        EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
        EXPECT_EQ(sTable(st), sWith(sAvant, 9));
        if (INAItemDescription* piG = m_pclFichier->piNAGetItem(L"g")) {
            EXPECT_EQ(sItem(m_piTable, &m_clContexte, piG), L"18");
            piG->nExternalRelease();
        }
        ASSERT_TRUE(bReadFirst(st));
        EXPECT_EQ(sV(), L"9");
        EXPECT_EQ(bDelete(), 1) << sErreur(m_piError);
        EXPECT_EQ(sTable(st), sWith(sAvant, -1));
        // Each write reached the server once.
        if (*st.pszMore != '\0') {
            EXPECT_EQ(sLog(st), "9;-9;");
        }
        Close();
    }
}

// Where another row's key reads as the record's (there before the read, or added by another session
// after it), the record is still its own row: the record keeps the server's value of its key, and each
// verb answers 1 and writes that row alone. A row another session deleted answers as it always did: the
// modify 13, the delete 1.
TEST_F(KeyPrecisionWrites, ARowWhoseKeyReadsAsAnothersIsItsOwnRow) {
    for (const STKeyCase& st : kastCases) {
        SCOPED_TRACE(st.pszTable);
        for (const bool bAfterRead : {false, true}) {
            SCOPED_TRACE(bAfterRead ? "twin added after the read" : "twin there before the read");
            ASSERT_NO_FATAL_FAILURE(Fill(st, !bAfterRead));
            ASSERT_NO_FATAL_FAILURE(Open(st));
            ASSERT_TRUE(bReadFirst(st));
            if (bAfterRead) {
                ASSERT_NO_FATAL_FAILURE(
                    Witness({"INSERT INTO " + sName(st) + " (" + st.pszKey + ", v) VALUES " + st.pszTwin}));
            }
            const std::string sAvant = sTable(st);
            // The first row in the key's order when it was read: the twin where it was there then.
            const int nLu = std::stoi(sV());
            const std::string sPremiere = sAvant.substr(0, sAvant.find(';'));
            EXPECT_EQ(nLu, bAfterRead ? 1 : std::stoi(sPremiere.substr(sPremiere.rfind('|') + 1)));
            ASSERT_TRUE(bSetV(9));
            EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
            EXPECT_EQ(sTable(st), sWith(sAvant, 9, nLu));
            EXPECT_EQ(bDelete(), 1) << sErreur(m_piError);
            EXPECT_EQ(sTable(st), sWith(sAvant, -1, nLu));
            // Each write reached the server once.
            if (*st.pszMore != '\0') {
                EXPECT_EQ(sLog(st), "9;-9;");
            }
            Close();
        }
        ASSERT_NO_FATAL_FAILURE(Fill(st, false));
        ASSERT_NO_FATAL_FAILURE(Open(st));
        ASSERT_TRUE(bReadFirst(st));
        ASSERT_NO_FATAL_FAILURE(Witness({"DELETE FROM " + sName(st) + " WHERE v = 1"}));
        const std::string sAvant = sTable(st);
        ASSERT_TRUE(bSetV(9));
        EXPECT_EQ(bModify(), 0);
        EXPECT_EQ(nError(), 13u) << sErreur(m_piError);
        EXPECT_EQ(bDelete(), 1) << sErreur(m_piError);
        EXPECT_EQ(sTable(st), sAvant);
        Close();
    }
}

// In a transaction: the modify and the delete answer 1 and a rollback leaves every row as it was; beside
// a row that reads alike, each record read is written as its own row, and the commit keeps both
// modifies.
TEST_F(KeyPrecisionWrites, InATransactionTheWritesGoWithIt) {
    for (const STKeyCase& st : kastCases) {
        SCOPED_TRACE(st.pszTable);
        ASSERT_NO_FATAL_FAILURE(Fill(st, false));
        const std::string sAvant = sTable(st);
        ASSERT_NO_FATAL_FAILURE(Open(st));
        ASSERT_EQ(m_piDriver->bTransactionBegin(m_pclHote->piHost(), L"", m_piError), 1)
            << sErreur(m_piError);
        ASSERT_TRUE(bReadFirst(st));
        ASSERT_TRUE(bSetV(9));
        EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
        EXPECT_EQ(bDelete(), 1) << sErreur(m_piError);
        ASSERT_EQ(m_piDriver->bTransactionRollBack(m_pclHote->piHost(), L"", m_piError), 1)
            << sErreur(m_piError);
        EXPECT_EQ(sTable(st), sAvant);

        ASSERT_NO_FATAL_FAILURE(
            Witness({"INSERT INTO " + sName(st) + " (" + st.pszKey + ", v) VALUES " + st.pszTwin}));
        const std::string sJumeau = sTable(st);
        ASSERT_EQ(m_piDriver->bTransactionBegin(m_pclHote->piHost(), L"", m_piError), 1)
            << sErreur(m_piError);
        ASSERT_TRUE(bReadFirst(st));
        const int nLu = std::stoi(sV());
        ASSERT_TRUE(bSetV(9));
        EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
        // The neighbour after the twins, read on the same browse.
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        std::wstring sLu;
        for (int i = 0; i < 5 && sLu != L"2"; ++i) {
            ASSERT_EQ(m_piTable->bQLitxxx(&m_clContexte, st.pszBrowse, SUIVANT, 1, SANS_BLOCAGE, &eObtenu, 0,
                                          m_piError),
                      1)
                << sErreur(m_piError);
            sLu = sV();
        }
        ASSERT_EQ(sLu, L"2");
        ASSERT_TRUE(bSetV(8));
        EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
        ASSERT_EQ(m_piDriver->bTransactionCommit(m_pclHote->piHost(), L"", m_piError), 1)
            << sErreur(m_piError);
        EXPECT_EQ(sTable(st), sWith(sWith(sJumeau, 9, nLu), 8, 2));
        Close();
    }
}

}  // namespace
