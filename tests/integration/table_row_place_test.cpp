// Modifies and deletes through the table verbs on tables whose rows no key of the server tells apart
// (no unique key, a unique key with a column that allows NULL or outside the record, an inheritance
// parent, a partitioned table, identical rows), on a view, and on a table with a generated column:
// each verb changes its own record's row and no other, as a second session of the client library
// sees it.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "interfaces/INATable.h"
#include "psql_test_server.h"
#include "statement/kq_record.h"
#include "table_shapes.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"
#include "witness_session.h"

namespace {

using namespace pgntest::verbs;

using pgntest::clFixed;
using pgntest::clTextA;
using pgntest::sErreur;
using pgntest::sWide;
using tavrin::CRuntimeItemDescription;

class TableRowPlace : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* psz : {"DROP SCHEMA IF EXISTS rowplace_pgn CASCADE", "CREATE SCHEMA rowplace_pgn"})
            ASSERT_EQ(m_clTemoin.stResult(psz).sError, "") << psz;
    }
    void TearDown() override {
        // A transaction a failed check left running would keep its locks, and the schema with them.
        for (int i = 0; i < 5 && pgntest::bDriverInTransaction(m_clHote.piHost()); ++i)
            m_piDriver->bTransactionRollBack(m_clHote.piHost(), nullptr, m_piError);
        CloseFile();
        if (pgntest::bHasServer()) m_clTemoin.stResult("DROP SCHEMA IF EXISTS rowplace_pgn CASCADE");
        CDriverRoadTest::TearDown();
    }

    void Witness(const std::vector<std::string>& vSQL) {
        for (const std::string& s : vSQL) ASSERT_EQ(m_clTemoin.stResult(s).sError, "") << s;
    }
    std::string sWitness(const std::string& sSelect) { return m_clTemoin.sRows(sSelect); }
    // The one value of a witness query.
    std::string sOne(const std::string& sSelect) {
        std::string s = sWitness(sSelect);
        if (!s.empty()) s.pop_back();
        return s;
    }

    struct STItem {
        const wchar_t* pszName;
        eNA_ITEMTYPE eType;
        int nSize;
        CRuntimeItemDescription::STKey stKey = {};
    };
    // The program's file over a table of the schema, and the table opened in the test's context.
    // Call through ASSERT_NO_FATAL_FAILURE.
    void OpenFile(const std::string& sTable, std::initializer_list<STItem> lItems) {
        CloseFile();
        NewFile(L"rowplace_pgn." + std::wstring(sTable.begin(), sTable.end()));
        m_vItems.clear();
        for (const STItem& st : lItems)
            m_vItems.push_back(pclAddItem(st.pszName, st.eType, st.nSize, st.stKey));
        ASSERT_NO_FATAL_FAILURE(OpenTable(m_clHote.piHost(), &m_piTable));
        ASSERT_EQ(m_piTable->bQOuvre(&m_clContexte, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
        m_nPid = pgntest::nSessionPid(m_clHote.piHost());
        ASSERT_GT(m_nPid, 0);
    }
    void CloseFile() {
        if (m_piTable != nullptr) CloseTable(m_clHote.piHost(), m_piTable, &m_clContexte);
        m_piTable = nullptr;
        if (m_pclFichier != nullptr) m_pclFichier->nExternalRelease();
        m_pclFichier = nullptr;
    }
    // The file of the tables below: an integer a browsed with its duplicates, a text memo b, a
    // varchar v and an integer c; with bKey, an integer k the file takes as its unique key.
    void OpenABVC(const std::string& sTable, bool bKey = false) {
        if (!bKey) {
            OpenFile(sTable, {{L"a", NA_IT_I4, 4, {.bKey = true, .bDuplicates = true}},
                              {L"b", NA_IT_MEMOTEXTE, 8},
                              {L"v", NA_IT_TEXTE, 11},
                              {L"c", NA_IT_I4, 4}});
            return;
        }
        OpenFile(sTable, {{L"a", NA_IT_I4, 4, {.bKey = true, .bDuplicates = true}},
                          {L"b", NA_IT_MEMOTEXTE, 8},
                          {L"v", NA_IT_TEXTE, 11},
                          {L"c", NA_IT_I4, 4},
                          {L"k", NA_IT_I4, 4, {.bKey = true, .bUnique = true}}});
    }

    int bLit(eNA_PARSEDIRECTION e, const wchar_t* pszItem = L"a", unsigned nFlags = 0) {
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        return m_piTable->bQLitxxx(&m_clContexte, pszItem, e, 1, SANS_BLOCAGE, &eObtenu, nFlags, m_piError);
    }
    // The runtime's writes of item values into the record it takes and gives back.
    bool bRemplit(std::initializer_list<std::pair<unsigned, CAny>> lValeurs) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr)
            return false;
        for (const auto& st : lValeurs) pclRecord->vSetItemValue(m_vItems[st.first], &st.second, 0);
        return m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError) != 0;
    }
    int bModifie() { return m_piTable->bQModifie(&m_clContexte, 0, 0, SANS_BLOCAGE, m_piError); }
    int bSupprime() { return m_piTable->bQSupprime(&m_clContexte, 0, SANS_BLOCAGE, m_piError); }
    int bAjoute() { return m_piTable->bQAjoute(&m_clContexte, 0, SANS_BLOCAGE, m_piError); }
    std::wstring sValeur(unsigned nItem) { return sItem(m_piTable, &m_clContexte, m_vItems[nItem]); }
    unsigned nErreur() const { return m_piError != nullptr ? m_piError->dwGetErrorId() : 0; }

    // The program's own SQL on the driver's connection of the table.
    bool bProgramme(const wchar_t* pszSQL) { return bProgramSQL(m_clHote.piHost(), pszSQL) == 1; }

    // The last text the driver's session for the table sent, as the server shows it.
    std::string sSent() { return m_clTemoin.sActivity(m_nPid, "query"); }

    pgntest::CWitnessSession m_clTemoin;
    pgntest::CTestConnection m_clHote;
    std::vector<CRuntimeItemDescription*> m_vItems;
    INATable* m_piTable = nullptr;
    tavrin::CContext m_clContexte{1, 1};
    int m_nPid = 0;
};

enum : unsigned { A, B, V, C };

// Rows that share every value the browse orders by (a, v, c: the memo b is no part of the order), on
// each shape whose keys name no single row. The first record read is modified, then its twin is
// deleted: each verb touches its record's row alone.
TEST_F(TableRowPlace, ModifyAndDeleteTouchTheirRecordsRowAndNoOther) {
    const std::string sColonnes = "(a int, b text, v varchar(10), c int";
    const std::string sLignes = " VALUES (1, 'w', 'p', NULL), (1, 'x', 'p', NULL), (2, 'y', 'q', NULL)";
    struct {
        const char* pszTable;
        std::vector<std::string> vSetUp;
        bool bKey = false;  // the file holds the table's key k
    } const aShapes[] = {
        {"nokey",
         {"CREATE TABLE rowplace_pgn.nokey " + sColonnes + ")", "INSERT INTO rowplace_pgn.nokey" + sLignes}},
        {"twins",
         {"CREATE TABLE rowplace_pgn.twins " + sColonnes + ")",
          "INSERT INTO rowplace_pgn.twins VALUES (1, 'w', 'p', NULL), (1, 'w', 'p', NULL), "
          "(2, 'y', 'q', NULL)"}},
        {"dupindex",
         {"CREATE TABLE rowplace_pgn.dupindex " + sColonnes + ")",
          "CREATE INDEX ON rowplace_pgn.dupindex (a)", "INSERT INTO rowplace_pgn.dupindex" + sLignes}},
        // A unique key with a column that allows NULL holds several rows of the same values.
        {"nullkey",
         {"CREATE TABLE rowplace_pgn.nullkey " + sColonnes + ", UNIQUE (a, c))",
          "INSERT INTO rowplace_pgn.nullkey" + sLignes}},
        // A key whose column the record does not hold names nothing the record can give.
        {"outerkey",
         {"CREATE TABLE rowplace_pgn.outerkey " + sColonnes + ", k serial UNIQUE NOT NULL)",
          "INSERT INTO rowplace_pgn.outerkey (a, b, v, c)" + sLignes}},
        // A partial unique index holds its key unique among the rows it covers only.
        {"partialkey",
         {"CREATE TABLE rowplace_pgn.partialkey (a int NOT NULL, b text, v varchar(10), c int)",
          "CREATE UNIQUE INDEX ON rowplace_pgn.partialkey (a) WHERE c > 0",
          "INSERT INTO rowplace_pgn.partialkey" + sLignes}},
        // The parent's key does not hold over the rows of its children, which it shows.
        {"parent",
         {"CREATE TABLE rowplace_pgn.parent (a int, b text, v varchar(10), c int, k int PRIMARY KEY)",
          "CREATE TABLE rowplace_pgn.child () INHERITS (rowplace_pgn.parent)",
          "INSERT INTO rowplace_pgn.parent VALUES (1, 'w', 'p', NULL, 1), (2, 'y', 'q', NULL, 2)",
          "INSERT INTO rowplace_pgn.child VALUES (1, 'x', 'p', NULL, 1)"},
         true},
        {"parted",
         {"CREATE TABLE rowplace_pgn.parted " + sColonnes + ") PARTITION BY LIST (a)",
          "CREATE TABLE rowplace_pgn.parted_1 PARTITION OF rowplace_pgn.parted FOR VALUES IN (1)",
          "CREATE TABLE rowplace_pgn.parted_2 PARTITION OF rowplace_pgn.parted FOR VALUES IN (2)",
          "INSERT INTO rowplace_pgn.parted" + sLignes}},
    };
    for (const auto& st : aShapes) {
        SCOPED_TRACE(st.pszTable);
        ASSERT_NO_FATAL_FAILURE(Witness(st.vSetUp));
        const std::string sTable = std::string("rowplace_pgn.") + st.pszTable;
        ASSERT_NO_FATAL_FAILURE(OpenABVC(st.pszTable, st.bKey));

        ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
        ASSERT_TRUE(bRemplit({{V, clTextA("z")}}));
        EXPECT_EQ(bModifie(), 1) << sErreur(m_piError);
        EXPECT_EQ(sWitness("SELECT a, v FROM " + sTable + " ORDER BY a, v"), "1|p;1|z;2|q;");

        // The twin left as it was, met first or next (the order may end at a key the twins share).
        ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
        if (sValeur(V) != L"p") {
            ASSERT_EQ(bLit(SUIVANT), 1) << sErreur(m_piError);
        }
        EXPECT_EQ(sValeur(V), L"p");
        EXPECT_EQ(bSupprime(), 1) << sErreur(m_piError);
        EXPECT_EQ(sWitness("SELECT a, v FROM " + sTable + " ORDER BY a, v"), "1|z;2|q;");
        CloseFile();
    }
}

// The texts sent: a table without a key reads the place and the version of each row and the table's
// file with it, and writes by them alone, the modify taking the row's new ones back; a keyed table's
// texts stay as they are.
TEST_F(TableRowPlace, TextsNameTheRowByItsPlaceWhereNoKeyDoes) {
    ASSERT_NO_FATAL_FAILURE(
        Witness({"CREATE TABLE rowplace_pgn.nokey (a int, b text, v varchar(10), c int)",
                 "INSERT INTO rowplace_pgn.nokey VALUES (1, 'w', 'p', NULL), (2, 'y', 'q', 3)",
                 "CREATE TABLE rowplace_pgn.keyed (a int PRIMARY KEY, b text, v varchar(10), "
                 "c int)",
                 "INSERT INTO rowplace_pgn.keyed VALUES (1, 'w', 'p', NULL), (2, 'y', 'q', 3)"}));
    const std::string sOid = sOne("SELECT 'rowplace_pgn.nokey'::regclass::oid");
    const std::string sFichier = sOne("SELECT pg_relation_filenode('rowplace_pgn.nokey')");
    const std::string sVersion = sOne("SELECT xmin FROM rowplace_pgn.nokey WHERE ctid = '(0,1)'");
    const std::string sPlace = "tableoid,ctid,xmin,pg_catalog.pg_relation_filenode(tableoid)";
    // A SELECT asks the server for the oid and the file of a table without children once; where the
    // table has gained children, of each row.
    const std::string sPlaceRead =
        "ctid,xmin,COALESCE((SELECT c.oid::text || ' ' || pg_catalog.pg_relation_filenode(c.oid)::text FROM "
        "pg_catalog.pg_class c WHERE c.oid = '\"rowplace_pgn\".\"nokey\"'::pg_catalog.regclass AND NOT "
        "c.relhassubclass),tableoid::text || ' ' || pg_catalog.pg_relation_filenode(tableoid)::text || ' +')";

    ASSERT_NO_FATAL_FAILURE(OpenABVC("nokey"));
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    EXPECT_EQ(sSent(), "SELECT \"a\",\"b\",\"v\",\"c\"," + sPlaceRead +
                           " FROM \"rowplace_pgn\".\"nokey\"\r\nORDER BY 1,3,4,ctid");
    ASSERT_TRUE(bRemplit({{V, clTextA("z")}}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    EXPECT_EQ(sSent(), "UPDATE \"rowplace_pgn\".\"nokey\" SET \"v\" = 'z' WHERE tableoid = " + sOid +
                           " AND ctid = '(0,1)' AND xmin = '" + sVersion +
                           "' AND pg_catalog.pg_relation_filenode(tableoid) = " + sFichier + " RETURNING " +
                           sPlace);
    // The row's new place and version name it for the next verb.
    const std::string sNewVersion = sOne("SELECT xmin FROM rowplace_pgn.nokey WHERE ctid = '(0,3)'");
    ASSERT_EQ(bSupprime(), 1) << sErreur(m_piError);
    EXPECT_EQ(sSent(), "DELETE FROM \"rowplace_pgn\".\"nokey\" WHERE tableoid = " + sOid +
                           " AND ctid = '(0,3)' AND xmin = '" + sNewVersion +
                           "' AND pg_catalog.pg_relation_filenode(tableoid) = " + sFichier);
    EXPECT_EQ(sWitness("SELECT a, v FROM rowplace_pgn.nokey"), "2|q;");
    // An add gives its row's place back with the rest.
    ASSERT_TRUE(bRemplit({{A, clFixed(VG_I4, int32_t{7})}, {V, clTextA("n")}}));
    ASSERT_EQ(bAjoute(), 1) << sErreur(m_piError);
    EXPECT_NE(sSent().find(" RETURNING " + sPlace), std::string::npos) << sSent();

    ASSERT_NO_FATAL_FAILURE(OpenABVC("keyed"));
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    EXPECT_EQ(sSent(), "SELECT \"a\",\"b\",\"v\",\"c\" FROM \"rowplace_pgn\".\"keyed\"\r\nORDER BY 1");
    ASSERT_TRUE(bRemplit({{V, clTextA("z")}}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    EXPECT_EQ(sSent(), "UPDATE \"rowplace_pgn\".\"keyed\" SET \"v\" = 'z' WHERE \"a\"=1");
}

// A table whose row a BEFORE row trigger may write otherwise than it was sent gives the whole row back from
// the write it fires on, in the form a read selects each column; triggers that change nothing of the row
// sent (AFTER, statement, DELETE and disabled ones) ask nothing more than the row's place.
TEST_F(TableRowPlace, AWriteAsksTheWholeRowBackWhereARowTriggerMayChangeIt) {
    const std::string sFonction =
        "CREATE FUNCTION rowplace_pgn.same() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NEW; END$$";
    ASSERT_NO_FATAL_FAILURE(Witness(
        {sFonction, "CREATE TABLE rowplace_pgn.quiet (a int, b text, v varchar(10), c regclass)",
         "INSERT INTO rowplace_pgn.quiet VALUES (1, 'w', 'p', 'pg_class')",
         "CREATE TRIGGER quiet_after AFTER INSERT OR UPDATE ON rowplace_pgn.quiet FOR EACH ROW EXECUTE "
         "FUNCTION rowplace_pgn.same()",
         "CREATE TRIGGER quiet_statement BEFORE INSERT OR UPDATE ON rowplace_pgn.quiet FOR EACH STATEMENT "
         "EXECUTE FUNCTION rowplace_pgn.same()",
         "CREATE TRIGGER quiet_delete BEFORE DELETE ON rowplace_pgn.quiet FOR EACH ROW EXECUTE FUNCTION "
         "rowplace_pgn.same()",
         "CREATE TRIGGER quiet_disabled BEFORE INSERT OR UPDATE ON rowplace_pgn.quiet FOR EACH ROW EXECUTE "
         "FUNCTION rowplace_pgn.same()",
         "ALTER TABLE rowplace_pgn.quiet DISABLE TRIGGER quiet_disabled",
         "CREATE TABLE rowplace_pgn.updated (LIKE rowplace_pgn.quiet)",
         "INSERT INTO rowplace_pgn.updated VALUES (1, 'w', 'p', 'pg_class')",
         "CREATE TRIGGER updated_row BEFORE UPDATE ON rowplace_pgn.updated FOR EACH ROW EXECUTE FUNCTION "
         "rowplace_pgn.same()",
         "CREATE TABLE rowplace_pgn.parted (a int, b text, v varchar(10), c regclass) PARTITION BY LIST (a)",
         "CREATE TABLE rowplace_pgn.parted_1 PARTITION OF rowplace_pgn.parted FOR VALUES IN (1, 7)",
         "INSERT INTO rowplace_pgn.parted VALUES (1, 'w', 'p', 'pg_class')",
         "CREATE TRIGGER parted_row BEFORE INSERT ON rowplace_pgn.parted_1 FOR EACH ROW EXECUTE FUNCTION "
         "rowplace_pgn.same()"}));
    const std::string sPlace = "tableoid,ctid,xmin,pg_catalog.pg_relation_filenode(tableoid)";
    const std::string sLigne = "\"a\",\"b\",\"v\",\"c\"::oid,";
    const struct {
        const char* pszTable;
        const char* pszModifie;  // what the modify's RETURNING asks before the place
        const char* pszAjoute;   // ... the add's
    } aCas[] = {
        {"quiet", "", ""},
        {"updated", sLigne.c_str(), ""},
        // A partition's trigger fires on the rows added to its partitioned table.
        {"parted", "", sLigne.c_str()},
    };
    for (const auto& st : aCas) {
        SCOPED_TRACE(st.pszTable);
        OpenFile(st.pszTable, {{L"a", NA_IT_I4, 4, {.bKey = true, .bDuplicates = true}},
                               {L"b", NA_IT_MEMOTEXTE, 8},
                               {L"v", NA_IT_TEXTE, 11},
                               {L"c", NA_IT_I4, 4}});
        ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
        ASSERT_TRUE(bRemplit({{V, clTextA("z")}}));
        ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
        std::string sEnvoye = sSent();
        EXPECT_EQ(sEnvoye.substr(sEnvoye.rfind(" RETURNING ")),
                  " RETURNING " + std::string(st.pszModifie) + sPlace);
        ASSERT_TRUE(bRemplit({{A, clFixed(VG_I4, int32_t{7})}, {V, clTextA("n")}}));
        ASSERT_EQ(bAjoute(), 1) << sErreur(m_piError);
        sEnvoye = sSent();
        const std::string sPlaceAjout = std::string(st.pszTable) == "parted"
                                            ? "tableoid,ctid,pg_catalog.txid_current() % "
                                              "4294967296,pg_catalog.pg_relation_filenode(tableoid)"
                                            : sPlace;
        EXPECT_EQ(sEnvoye.substr(sEnvoye.rfind(" RETURNING ")),
                  " RETURNING " + std::string(st.pszAjoute) + sPlaceAjout);
        // The record holds the rows written, the object read back as its number.
        EXPECT_EQ(sValeur(C), sWide(sOne("SELECT 'pg_class'::regclass::oid")));
        EXPECT_EQ(sWitness("SELECT a, v, c FROM rowplace_pgn." + std::string(st.pszTable) + " ORDER BY a"),
                  "1|z|pg_class;7|n|pg_class;");
    }
}

// Inside a transaction a read of the table's one file says, once per statement, whether the transaction
// may have made that file; a modify asks nothing again. A record read in a file older than the transaction
// is written by its place alone, whatever the program's SQL did since. After the program's TRUNCATE (the
// transaction's own file) and its SQL since the read, the write names a row the transaction wrote by
// every value the record holds too, memos included, texts byte for byte; each write is one statement.
TEST_F(TableRowPlace, AfterTheProgramsSQLARowOfTheTransactionsOwnFileIsNamedByItsValuesToo) {
    ASSERT_NO_FATAL_FAILURE(
        Witness({"CREATE TABLE rowplace_pgn.nokey (a int, b text, v varchar(10), c int)",
                 "INSERT INTO rowplace_pgn.nokey VALUES (2, 'y', 'q', 3), (1, 'w', 'p', NULL)"}));
    const std::string sOid = sOne("SELECT 'rowplace_pgn.nokey'::regclass::oid");
    const std::string sFichier = sOne("SELECT pg_relation_filenode('rowplace_pgn.nokey')");
    const std::string sVersion = sOne("SELECT xmin FROM rowplace_pgn.nokey WHERE a = 1");
    INAConnectionDescription* piHote = m_clHote.piHost();
    ASSERT_NO_FATAL_FAILURE(OpenABVC("nokey"));
    ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T1", m_piError), 1) << sErreur(m_piError);
    ASSERT_TRUE(bProgramme(L"UPDATE rowplace_pgn.nokey SET c = 4 WHERE a = 2")) << sErreur(m_piError);
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    // The transaction's own number in 32 bits, placed nearest its whole number; the snapshot's first
    // number not given yet.
    const auto sOwn = [](const std::string& sNumber, const std::string& sFrom, const std::string& sWhere) {
        return "(SELECT CASE WHEN f IS NULL OR f < t THEN false WHEN f < s THEN "
               "COALESCE(pg_catalog.txid_status(f) = 'in progress', false) ELSE true END FROM (SELECT t + (" +
               sNumber + " - t % 4294967296 + 6442450944) % 4294967296 - 2147483648 AS f, t, s FROM " +
               sFrom +
               "pg_catalog.txid_current_if_assigned() t, "
               "pg_catalog.txid_snapshot_xmax(pg_catalog.txid_current_"
               "snapshot()) s" +
               sWhere + ") w)";
    };
    const auto sFileMayBeOwn = [&](const std::string& sTable) {
        return "(COALESCE(" +
               sOwn("c.xmin::text::bigint", "pg_catalog.pg_class c, ", " WHERE c.oid = " + sTable) +
               ", false) AND EXISTS (SELECT 1 FROM pg_catalog.pg_locks l WHERE l.locktype = 'relation' AND "
               "l.relation = " +
               sTable +
               " AND l.pid = pg_catalog.pg_backend_pid() AND l.mode = 'AccessExclusiveLock' AND l.granted))";
    };
    const std::string sNom = "'\"rowplace_pgn\".\"nokey\"'::pg_catalog.regclass";
    // Whether the transaction may have made the table's file, once per statement.
    const std::string sFileBefore = "(SELECT CASE WHEN " + sFileMayBeOwn(sNom) + " THEN 'n' ELSE 'o' END)";
    EXPECT_EQ(sSent(),
              "SELECT \"a\",\"b\",\"v\",\"c\",ctid,xmin,COALESCE((SELECT c.oid::text || ' ' || "
              "pg_catalog.pg_relation_filenode(c.oid)::text FROM pg_catalog.pg_class c WHERE c.oid = " +
                  sNom +
                  " AND NOT c.relhassubclass),tableoid::text || ' ' || "
                  "pg_catalog.pg_relation_filenode(tableoid)::text || ' +')," +
                  sFileBefore + " FROM \"rowplace_pgn\".\"nokey\"\r\nORDER BY 1,3,4,ctid");
    // The file is older than the transaction: after the program's SQL the place alone names the row.
    ASSERT_TRUE(bProgramme(L"ALTER TABLE rowplace_pgn.nokey ADD COLUMN z int")) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{V, clTextA("m")}}));
    EXPECT_EQ(bModifie(), 1) << sErreur(m_piError);
    EXPECT_EQ(sSent(), "UPDATE \"rowplace_pgn\".\"nokey\" SET \"v\" = 'm' WHERE tableoid = " + sOid +
                           " AND ctid = '(0,2)' AND xmin = '" + sVersion +
                           "' AND pg_catalog.pg_relation_filenode(tableoid) = " + sFichier +
                           " RETURNING tableoid,ctid,xmin,pg_catalog.pg_relation_filenode(tableoid),NULL");

    // The program empties the table, which makes its file, and fills it again. The table is the
    // transaction's alone now: the row's version and the new file are read from the text sent.
    ASSERT_TRUE(bProgramme(L"TRUNCATE rowplace_pgn.nokey")) << sErreur(m_piError);
    ASSERT_TRUE(bProgramme(L"INSERT INTO rowplace_pgn.nokey VALUES (1, 'w', 'p', NULL)"))
        << sErreur(m_piError);
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    ASSERT_TRUE(bProgramme(L"SELECT 1")) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{V, clTextA("n")}}));
    EXPECT_EQ(bModifie(), 1) << sErreur(m_piError);
    const std::string sEcrit = sSent();
    const auto sEntre = [&](const std::string& sAvant, const std::string& sApres) {
        const size_t n = sEcrit.find(sAvant);
        if (n == std::string::npos) return std::string();
        return sEcrit.substr(n + sAvant.size(), sEcrit.find(sApres, n + sAvant.size()) - n - sAvant.size());
    };
    const std::string sOwnVersion = sEntre("xmin = '", "'");
    const std::string sNouveauFichier = sEntre("pg_relation_filenode(tableoid) = ", " ");
    EXPECT_NE(sNouveauFichier, sFichier);
    EXPECT_EQ(sEcrit, "UPDATE \"rowplace_pgn\".\"nokey\" SET \"v\" = 'n' WHERE tableoid = " + sOid +
                          " AND ctid = '(0,1)' AND xmin = '" + sOwnVersion +
                          "' AND pg_catalog.pg_relation_filenode(tableoid) = " + sNouveauFichier +
                          " AND (\"a\" = 1 AND \"b\" COLLATE pg_catalog.\"C\" = 'w' AND \"v\" COLLATE "
                          "pg_catalog.\"C\" = 'p' AND \"c\" IS NULL) RETURNING "
                          "tableoid,ctid,xmin,pg_catalog.pg_relation_filenode(tableoid),NULL");
    ASSERT_EQ(m_piDriver->bTransactionCommit(piHote, nullptr, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness("SELECT a, b, v, c FROM rowplace_pgn.nokey ORDER BY a"), "1|w|n|;");
}

// A row another session changed since it was read is not modified (error 13); one it deleted and
// wrote again with the same values is not deleted: the delete finds its row gone and answers 1.
TEST_F(TableRowPlace, ARowChangedMeanwhileIsNeitherModifiedNorDeleted) {
    ASSERT_NO_FATAL_FAILURE(
        Witness({"CREATE TABLE rowplace_pgn.nokey (a int, b text, v varchar(10), c int)",
                 "INSERT INTO rowplace_pgn.nokey VALUES (1, 'w', 'p', NULL), (1, 'x', 'p', NULL)"}));
    ASSERT_NO_FATAL_FAILURE(OpenABVC("nokey"));
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    ASSERT_NO_FATAL_FAILURE(Witness({"UPDATE rowplace_pgn.nokey SET b = b || '!'"}));
    ASSERT_TRUE(bRemplit({{V, clTextA("z")}}));
    EXPECT_EQ(bModifie(), 0);
    EXPECT_EQ(nErreur(), 13u) << sErreur(m_piError);
    EXPECT_EQ(sWitness("SELECT b, v FROM rowplace_pgn.nokey ORDER BY b"), "w!|p;x!|p;");

    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    ASSERT_NO_FATAL_FAILURE(Witness(
        {"DELETE FROM rowplace_pgn.nokey", "INSERT INTO rowplace_pgn.nokey VALUES (1, 'w!', 'p', NULL)"}));
    EXPECT_EQ(bSupprime(), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness("SELECT b, v FROM rowplace_pgn.nokey"), "w!|p;");
}

// The place of a row changed since it was read may hold another row by the time of the write (the
// page pruned, the place taken by a row added since): that row is neither modified nor deleted.
TEST_F(TableRowPlace, APlaceTakenByAnotherRowSinceIsNotWritten) {
    ASSERT_NO_FATAL_FAILURE(Witness({"CREATE TABLE rowplace_pgn.nokey (a int, b text, v varchar(10), c int)",
                                     "INSERT INTO rowplace_pgn.nokey VALUES (1, 'w', 'p', NULL)",
                                     "UPDATE rowplace_pgn.nokey SET v = 'p'"}));
    ASSERT_NO_FATAL_FAILURE(OpenABVC("nokey"));
    const std::string sSelect = "SELECT ctid, a, v FROM rowplace_pgn.nokey ORDER BY a";
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    ASSERT_NO_FATAL_FAILURE(Witness({"UPDATE rowplace_pgn.nokey SET v = 'q'", "VACUUM rowplace_pgn.nokey",
                                     "INSERT INTO rowplace_pgn.nokey VALUES (9, 'x', 'r', NULL)"}));
    // The row added took the place the record was read at.
    ASSERT_EQ(sWitness(sSelect), "(0,3)|1|q;(0,2)|9|r;");
    ASSERT_TRUE(bRemplit({{V, clTextA("z")}}));
    EXPECT_EQ(bModifie(), 0);
    EXPECT_EQ(nErreur(), 13u) << sErreur(m_piError);
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    ASSERT_NO_FATAL_FAILURE(
        Witness({"UPDATE rowplace_pgn.nokey SET v = 's' WHERE a = 1", "VACUUM rowplace_pgn.nokey",
                 "INSERT INTO rowplace_pgn.nokey VALUES (8, 'x', 't', NULL)"}));
    ASSERT_EQ(sWitness(sSelect), "(0,4)|1|s;(0,3)|8|t;(0,2)|9|r;");
    EXPECT_EQ(bSupprime(), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness(sSelect), "(0,4)|1|s;(0,3)|8|t;(0,2)|9|r;");
}

// A rollback gives a row back the version it had before the transaction, or before a savepoint: the
// record modified in it then names that version, and its next modify writes its row; a commit keeps
// the newest.
TEST_F(TableRowPlace, ARecordModifiedInATransactionRolledBackIsWrittenAgain) {
    ASSERT_NO_FATAL_FAILURE(
        Witness({"CREATE TABLE rowplace_pgn.nokey (a int, b text, v varchar(10), c int)",
                 "INSERT INTO rowplace_pgn.nokey VALUES (1, 'w', 'p', NULL), (1, 'w', 'p', NULL)"}));
    ASSERT_NO_FATAL_FAILURE(OpenABVC("nokey"));
    INAConnectionDescription* piHote = m_clHote.piHost();
    const std::string sSelect = "SELECT v FROM rowplace_pgn.nokey ORDER BY v";
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);

    ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T1", m_piError), 1) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{V, clTextA("m")}}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{V, clTextA("n")}}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piDriver->bTransactionRollBack(piHote, nullptr, m_piError), 1) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{V, clTextA("o")}}));
    EXPECT_EQ(bModifie(), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness(sSelect), "o;p;");
    // Once the transaction ended, the record names the one place its row has.
    EXPECT_EQ(sSent().find(" OR "), std::string::npos) << sSent();

    // An inner level rolled back alone: the row is at the version the outer level wrote.
    ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T1", m_piError), 1) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{V, clTextA("q")}}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T2", m_piError), 1) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{V, clTextA("r")}}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piDriver->bTransactionRollBack(piHote, nullptr, m_piError), 1) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{V, clTextA("s")}}));
    EXPECT_EQ(bModifie(), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piDriver->bTransactionCommit(piHote, nullptr, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness(sSelect), "p;s;");

    // An inner level rolled back, then the transaction committed: the row is where the outer level
    // left it, the one place the record names.
    ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T1", m_piError), 1) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{V, clTextA("u")}}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T2", m_piError), 1) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{V, clTextA("v")}}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piDriver->bTransactionRollBack(piHote, nullptr, m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piDriver->bTransactionCommit(piHote, nullptr, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness(sSelect), "p;u;");
    ASSERT_TRUE(bRemplit({{V, clTextA("w")}}));
    EXPECT_EQ(bModifie(), 1) << sErreur(m_piError);
    EXPECT_EQ(sSent().find(" OR "), std::string::npos) << sSent();
    EXPECT_EQ(sWitness(sSelect), "p;w;");

    // Committed, the newest version is the row's; the delete takes it, and its twin stays.
    ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T1", m_piError), 1) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{V, clTextA("t")}}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piDriver->bTransactionCommit(piHote, nullptr, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(bSupprime(), 1) << sErreur(m_piError);
    EXPECT_EQ(sSent().find(" OR "), std::string::npos) << sSent();
    EXPECT_EQ(sWitness(sSelect), "p;");
}

// A record modified in a committed transaction names the place its row has then, and no earlier one:
// after a rewrite that put its twin at the place the record was read at (with the version the twin
// shares), neither a modify nor a delete reaches the twin.
TEST_F(TableRowPlace, ACommitLetsTheEarlierPlacesGo) {
    const std::string sSelect = "SELECT a, v FROM rowplace_pgn.nokey ORDER BY a, v";
    INAConnectionDescription* piHote = m_clHote.piHost();
    for (const bool bDelete : {false, true}) {
        SCOPED_TRACE(bDelete ? "delete" : "modify");
        ASSERT_NO_FATAL_FAILURE(
            Witness({"DROP TABLE IF EXISTS rowplace_pgn.nokey",
                     "CREATE TABLE rowplace_pgn.nokey (a int, b text, v varchar(10), c int)",
                     "INSERT INTO rowplace_pgn.nokey VALUES (1, 'w', 't', NULL), (1, 'w', 't', NULL), "
                     "(2, 'w', 'v', NULL)"}));
        ASSERT_NO_FATAL_FAILURE(OpenABVC("nokey"));
        ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
        ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T1", m_piError), 1) << sErreur(m_piError);
        ASSERT_TRUE(bRemplit({{V, clTextA("m")}}));
        ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
        ASSERT_EQ(m_piDriver->bTransactionCommit(piHote, nullptr, m_piError), 1) << sErreur(m_piError);
        ASSERT_NO_FATAL_FAILURE(Witness({"VACUUM FULL rowplace_pgn.nokey"}));
        ASSERT_EQ(sWitness("SELECT ctid, v FROM rowplace_pgn.nokey ORDER BY ctid"),
                  "(0,1)|t;(0,2)|v;(0,3)|m;");
        if (bDelete) {
            EXPECT_EQ(bSupprime(), 1) << sErreur(m_piError);
        } else {
            ASSERT_TRUE(bRemplit({{V, clTextA("n")}}));
            EXPECT_EQ(bModifie(), 0);
            EXPECT_EQ(nErreur(), 13u) << sErreur(m_piError);
        }
        EXPECT_EQ(sWitness(sSelect), "1|m;1|t;2|v;");
        CloseFile();
    }
}

// A row added to a partitioned table inside a savepoint carries the savepoint's own version: the
// record added names it, and its modify and delete write that row and no other.
TEST_F(TableRowPlace, ARowAddedToAPartitionedTableInASavepointIsWritten) {
    ASSERT_NO_FATAL_FAILURE(Witness(
        {"CREATE TABLE rowplace_pgn.parted (a int, b text, v varchar(10), c int) PARTITION BY LIST (a)",
         "CREATE TABLE rowplace_pgn.parted_1 PARTITION OF rowplace_pgn.parted FOR VALUES IN (1)",
         "INSERT INTO rowplace_pgn.parted VALUES (1, 'w', 'p', NULL)"}));
    ASSERT_NO_FATAL_FAILURE(OpenABVC("parted"));
    INAConnectionDescription* piHote = m_clHote.piHost();
    const std::string sSelect = "SELECT v FROM rowplace_pgn.parted ORDER BY v";
    ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T1", m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T2", m_piError), 1) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{A, clFixed(VG_I4, int32_t{1})}, {V, clTextA("p")}}));
    ASSERT_EQ(bAjoute(), 1) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{V, clTextA("q")}}));
    EXPECT_EQ(bModifie(), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piDriver->bTransactionCommit(piHote, nullptr, m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piDriver->bTransactionCommit(piHote, nullptr, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness(sSelect), "p;q;");
    EXPECT_EQ(bSupprime(), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness(sSelect), "p;");
}

// A rule that does adds instead, made after the table was opened: the server refuses the add's
// RETURNING, which the driver learns. Out of a transaction the add is sent again without it at once;
// in one, the refusal spoils the transaction, and the adds after it go without it.
TEST_F(TableRowPlace, ARuleMadeSinceTheOpenIsLearntFromTheRefusal) {
    ASSERT_NO_FATAL_FAILURE(
        Witness({"CREATE TABLE rowplace_pgn.nokey (a int, b text, v varchar(10), c int)",
                 "CREATE TABLE rowplace_pgn.other (a int, b text, v varchar(10), c int)"}));
    const std::string sRegle =
        "CREATE RULE nokey_ins AS ON INSERT TO rowplace_pgn.nokey WHERE new.a >= 10 DO INSTEAD INSERT INTO "
        "rowplace_pgn.other VALUES (new.*)";
    const std::string sLignes =
        "SELECT 't', a, v FROM rowplace_pgn.nokey UNION ALL SELECT 'o', a, v FROM "
        "rowplace_pgn.other ORDER BY 1, 2";
    INAConnectionDescription* piHote = m_clHote.piHost();
    for (const bool bTransaction : {false, true}) {
        SCOPED_TRACE(bTransaction ? "in a transaction" : "autocommit");
        ASSERT_NO_FATAL_FAILURE(
            Witness({"DROP RULE IF EXISTS nokey_ins ON rowplace_pgn.nokey", "DELETE FROM rowplace_pgn.nokey",
                     "DELETE FROM rowplace_pgn.other"}));
        ASSERT_NO_FATAL_FAILURE(OpenABVC("nokey"));
        ASSERT_NO_FATAL_FAILURE(Witness({sRegle}));
        if (bTransaction) {
            ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T1", m_piError), 1) << sErreur(m_piError);
            ASSERT_TRUE(bRemplit({{A, clFixed(VG_I4, int32_t{1})}, {V, clTextA("x")}}));
            EXPECT_EQ(bAjoute(), 0);
            EXPECT_NE(nErreur(), 0u);
            EXPECT_EQ(m_piDriver->bTransactionCommit(piHote, nullptr, m_piError), 0);
            ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T1", m_piError), 1) << sErreur(m_piError);
        }
        ASSERT_TRUE(bRemplit({{A, clFixed(VG_I4, int32_t{12})}, {V, clTextA("q")}}));
        EXPECT_EQ(bAjoute(), 1) << sErreur(m_piError);
        ASSERT_TRUE(bRemplit({{A, clFixed(VG_I4, int32_t{1})}, {V, clTextA("p")}}));
        EXPECT_EQ(bAjoute(), 1) << sErreur(m_piError);
        if (bTransaction) {
            ASSERT_EQ(m_piDriver->bTransactionCommit(piHote, nullptr, m_piError), 1) << sErreur(m_piError);
        }
        EXPECT_EQ(sWitness(sLignes), "o|12|q;t|1|p;");
        // The record of the add names no place: its modify goes by its values.
        ASSERT_TRUE(bRemplit({{V, clTextA("r")}}));
        EXPECT_EQ(bModifie(), 1) << sErreur(m_piError);
        EXPECT_EQ(sWitness(sLignes), "o|12|q;t|1|r;");
    }
}

// Records moved back over keep each its own row: a record modified stays named by the new place of its
// row when it is met again, and its identical neighbour by its own.
TEST_F(TableRowPlace, MovesBackAndForthKeepEachRecordsOwnRow) {
    ASSERT_NO_FATAL_FAILURE(
        Witness({"CREATE TABLE rowplace_pgn.twins (a int, b text, v varchar(10), c int)",
                 "INSERT INTO rowplace_pgn.twins VALUES (1, 'w', 'p', NULL), (1, 'w', 'p', NULL), "
                 "(1, 'w', 'p', NULL)"}));
    ASSERT_NO_FATAL_FAILURE(OpenABVC("twins"));
    const std::string sSelect = "SELECT v FROM rowplace_pgn.twins ORDER BY v";
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    ASSERT_EQ(bLit(SUIVANT), 1) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{V, clTextA("z")}}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness(sSelect), "p;p;z;");

    ASSERT_EQ(bLit(PRECEDENT), 1) << sErreur(m_piError);
    EXPECT_EQ(sValeur(V), L"p");
    ASSERT_TRUE(bRemplit({{V, clTextA("m")}}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness(sSelect), "m;p;z;");

    ASSERT_EQ(bLit(SUIVANT), 1) << sErreur(m_piError);
    EXPECT_EQ(sValeur(V), L"z");
    ASSERT_EQ(bSupprime(), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness(sSelect), "m;p;");
    ASSERT_EQ(bLit(SUIVANT), 1) << sErreur(m_piError);
    EXPECT_EQ(sValeur(V), L"p");
    ASSERT_EQ(bSupprime(), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness(sSelect), "m;");
}

// A saved position returns to its own record among rows its values do not tell apart (the memo b
// alone differs, and no order holds it): the delete after the return removes that record's row.
TEST_F(TableRowPlace, ASavedPositionReturnsToItsOwnRow) {
    ASSERT_NO_FATAL_FAILURE(
        Witness({"CREATE TABLE rowplace_pgn.nokey (a int, b text, v varchar(10), c int)",
                 "INSERT INTO rowplace_pgn.nokey VALUES (1, 'w1', 'p', NULL), (1, 'w2', 'p', NULL), "
                 "(1, 'w3', 'p', NULL)"}));
    ASSERT_NO_FATAL_FAILURE(OpenABVC("nokey"));
    const auto sMemo = [this] {
        CAny cl;
        return m_piTable->bGetBLOB(&m_clContexte, 0, &cl, m_piError) ? pgntest::sTexte(cl) : L"(no memo)";
    };
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    ASSERT_EQ(bLit(SUIVANT), 1) << sErreur(m_piError);
    const std::wstring sSaved = sMemo();
    int nPosition = 0;
    ASSERT_EQ(m_piTable->bQSauvePosition(&m_clContexte, L"a", &nPosition, 0, m_piError), 1)
        << sErreur(m_piError);
    ASSERT_EQ(bLit(SUIVANT), 1) << sErreur(m_piError);
    ASSERT_NE(sMemo(), sSaved);
    wchar_t szItem[256] = {};
    ASSERT_EQ(m_piTable->bQRetourPosition(&m_clContexte, nPosition, szItem, 1, 0, m_piError), 1)
        << sErreur(m_piError);
    EXPECT_EQ(sMemo(), sSaved);
    ASSERT_EQ(bSupprime(), 1) << sErreur(m_piError);
    std::string sLeft;
    for (const char* psz : {"w1", "w2", "w3"})
        if (std::wstring(psz, psz + 2) != sSaved) sLeft += std::string(psz) + ";";
    EXPECT_EQ(sWitness("SELECT b FROM rowplace_pgn.nokey ORDER BY b"), sLeft);
}

// A row read at two moments is one record although its place carries how the row stood each time: read
// by one browse before a transaction or before the program's own SQL inside it, and by another browse
// after, where the place's state differs. The browse on a stood on the twin the other browse deletes or
// modifies: it knows its own record was written and goes on to the next twin, where a browse that took
// the write for another row's would look for its record among the twins in vain and skip past them all.
TEST_F(TableRowPlace, ARowReadAtTwoMomentsIsOneRecordForTheBrowsesThatReadIt) {
    INAConnectionDescription* piHote = m_clHote.piHost();
    // The memo b alone tells the rows apart, and no order holds it.
    const auto sMemo = [this] {
        CAny cl;
        return m_piTable->bGetBLOB(&m_clContexte, 0, &cl, m_piError) ? pgntest::sTexte(cl) : L"(no memo)";
    };
    // The records the browse on a reads next, "b;" each, until out of range.
    const auto sSuivants = [&] {
        std::wstring s;
        for (int n = 0; n < 8; ++n) {
            if (bLit(SUIVANT) != 1) return s + L"(read: " + sErreur(m_piError) + L")";
            int bDehors = 1;
            if (m_piTable->bQEnDehors(&m_clContexte, L"a", &bDehors, m_piError) != 1 || bDehors) return s;
            s += sMemo() + L";";
        }
        return s + L"...";
    };
    struct STCas {
        const char* pszNom;
        bool bDansTransaction;  // browse a reads inside the transaction, before the program's SQL
        bool bSupprime;         // the other browse deletes the record, else modifies it
        const char* pszLignes;  // b and v, once written
    } const aCas[] = {
        {"read before the transaction, deleted in it", false, true, "w1|p;w3|p;y|q;"},
        {"read before the transaction, modified in it", false, false, "w1|p;w2|z;w3|p;y|q;"},
        {"read before the program's SQL, deleted after it", true, true, "w1|p;w3|p;y|q;"},
        {"read before the program's SQL, modified after it", true, false, "w1|p;w2|z;w3|p;y|q;"},
    };
    for (const STCas& st : aCas) {
        SCOPED_TRACE(st.pszNom);
        ASSERT_NO_FATAL_FAILURE(
            Witness({"DROP TABLE IF EXISTS rowplace_pgn.nokey",
                     "CREATE TABLE rowplace_pgn.nokey (a int, b text, v varchar(10), c int)",
                     "INSERT INTO rowplace_pgn.nokey VALUES (1, 'w1', 'p', NULL), (1, 'w2', 'p', NULL), "
                     "(1, 'w3', 'p', NULL), (2, 'y', 'q', NULL)"}));
        ASSERT_NO_FATAL_FAILURE(OpenABVC("nokey"));
        if (st.bDansTransaction) {
            ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T1", m_piError), 1) << sErreur(m_piError);
        }
        ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
        ASSERT_EQ(bLit(SUIVANT), 1) << sErreur(m_piError);
        ASSERT_EQ(sMemo(), L"w2");
        if (st.bDansTransaction) {
            ASSERT_TRUE(bProgramme(L"SELECT 1")) << sErreur(m_piError);
        } else {
            ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T1", m_piError), 1) << sErreur(m_piError);
        }
        // The other browse, on no item, reads the rows in the server's own order up to the same row.
        ASSERT_EQ(bLit(PREMIER, L""), 1) << sErreur(m_piError);
        for (int n = 0; n < 4 && sMemo() != L"w2"; ++n) {
            ASSERT_EQ(bLit(SUIVANT, L""), 1) << sErreur(m_piError);
        }
        ASSERT_EQ(sMemo(), L"w2");
        if (st.bSupprime) {
            ASSERT_EQ(bSupprime(), 1) << sErreur(m_piError);
        } else {
            ASSERT_TRUE(bRemplit({{V, clTextA("z")}}));
            ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
        }
        EXPECT_EQ(sSuivants(), L"w3;y;");
        ASSERT_EQ(m_piDriver->bTransactionCommit(piHote, nullptr, m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(sWitness("SELECT b, v FROM rowplace_pgn.nokey ORDER BY b"), st.pszLignes);
        CloseFile();
    }
}

// A browse whose rows come without their places (identical rows read once, DISTINCT) leaves its records
// without one, never with the place of a record read before: a modify of such a record is checked by
// its values, and refused when they name several rows.
TEST_F(TableRowPlace, ARecordReadWithoutItsPlaceIsNotNamedByAnotherOne) {
    ASSERT_NO_FATAL_FAILURE(
        Witness({"CREATE TABLE rowplace_pgn.twins (a int, b text, v varchar(10), c int)",
                 "INSERT INTO rowplace_pgn.twins VALUES (1, 'w', 'p', NULL), (1, 'w', 'p', NULL), "
                 "(2, 'w', 'q', NULL)"}));
    ASSERT_NO_FATAL_FAILURE(OpenABVC("twins"));
    constexpr unsigned DISTINCT = 0x800;
    ASSERT_EQ(bLit(DERNIER), 1) << sErreur(m_piError);
    ASSERT_EQ(sValeur(V), L"q");
    ASSERT_EQ(bLit(PREMIER, L"a", DISTINCT), 1) << sErreur(m_piError);
    ASSERT_EQ(sValeur(V), L"p");
    ASSERT_TRUE(bRemplit({{V, clTextA("z")}}));
    EXPECT_EQ(bModifie(), 0);
    EXPECT_EQ(nErreur(), 84u) << sErreur(m_piError);
    EXPECT_EQ(sWitness("SELECT a, v FROM rowplace_pgn.twins ORDER BY a, v"), "1|p;1|p;2|q;");
}

// A view gives no place of its rows: a modify or a delete whose values name more than one of its rows
// is refused before anything is written; one whose values name one row goes through.
TEST_F(TableRowPlace, AViewRefusesAWriteItsValuesCannotPinToOneRow) {
    ASSERT_NO_FATAL_FAILURE(
        Witness({"CREATE TABLE rowplace_pgn.nokey (a int, b text, v varchar(10), c int)",
                 "INSERT INTO rowplace_pgn.nokey VALUES (1, 'w', 'p', NULL), (1, 'x', 'p', NULL), "
                 "(2, 'y', 'q', NULL)",
                 "CREATE VIEW rowplace_pgn.seen AS SELECT * FROM rowplace_pgn.nokey"}));
    ASSERT_NO_FATAL_FAILURE(OpenABVC("seen"));
    const std::string sSelect = "SELECT a, b, v FROM rowplace_pgn.nokey ORDER BY a, b";
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{V, clTextA("z")}}));
    EXPECT_EQ(bModifie(), 0);
    EXPECT_EQ(nErreur(), 84u) << sErreur(m_piError);
    // The message names the file.
    EXPECT_NE(sErreur(m_piError).find(L"<rowplace_pgn.seen>"), std::wstring::npos) << sErreur(m_piError);
    EXPECT_EQ(bSupprime(), 0);
    EXPECT_EQ(nErreur(), 84u) << sErreur(m_piError);
    EXPECT_EQ(sWitness(sSelect), "1|w|p;1|x|p;2|y|q;");

    ASSERT_EQ(bLit(DERNIER), 1) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{V, clTextA("z")}}));
    EXPECT_EQ(bModifie(), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness(sSelect), "1|w|p;1|x|p;2|y|z;");
    EXPECT_EQ(bSupprime(), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness(sSelect), "1|w|p;1|x|p;");
}

// A generated column is the server's: an add and a modify never write it, and the record holds the
// value the server computed, given back by the same statement. On a table without a key the add also
// gives the place of its row, which the modify of the record just added names.
TEST_F(TableRowPlace, GeneratedColumnsAreReadAndNeverWritten) {
    ASSERT_NO_FATAL_FAILURE(
        Witness({"CREATE TABLE rowplace_pgn.gen (id serial PRIMARY KEY, a int, "
                 "b int GENERATED ALWAYS AS (a * 2) STORED)",
                 "CREATE TABLE rowplace_pgn.gen_nokey (a int, b int GENERATED ALWAYS AS (a * 2) "
                 "STORED)"}));
    INADataSourceDescription* piDriver =
        m_piDriver->piGetTableDesc(L"rowplace_pgn.gen", m_clHote.piHost(), m_piError);
    ASSERT_NE(piDriver, nullptr) << sErreur(m_piError);
    INAItemDescription* piGenere = piDriver->piNAGetItem(L"b");
    ASSERT_NE(piGenere, nullptr);
    EXPECT_STREQ(piGenere->vpszGetComputedColumnExpression(), L"(a * 2)");
    EXPECT_EQ(piGenere->vbComputedColumnPersist(), 1);
    piGenere->nExternalRelease();
    piDriver->nExternalRelease();

    ASSERT_NO_FATAL_FAILURE(
        OpenFile("gen", {{L"id", NA_IT_IDAUTO4, 4, {.bKey = true, .bPrimary = true, .bUnique = true}},
                         {L"a", NA_IT_I4, 4},
                         {L"b", NA_IT_I4, 4}}));
    ASSERT_TRUE(bRemplit({{1, clFixed(VG_I4, int32_t{3})}, {2, clFixed(VG_I4, int32_t{99})}}));
    ASSERT_EQ(bAjoute(), 1) << sErreur(m_piError);
    EXPECT_EQ(sSent(), "INSERT INTO \"rowplace_pgn\".\"gen\" (\"a\") VALUES ( 3 ) RETURNING \"id\",\"b\"");
    EXPECT_EQ(sValeur(2), L"6");
    ASSERT_TRUE(bRemplit({{1, clFixed(VG_I4, int32_t{5})}}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    EXPECT_EQ(sSent(), "UPDATE \"rowplace_pgn\".\"gen\" SET \"a\" = 5 WHERE \"id\"=1 RETURNING \"b\"");
    EXPECT_EQ(sValeur(2), L"10");
    EXPECT_EQ(sWitness("SELECT id, a, b FROM rowplace_pgn.gen"), "1|5|10;");

    ASSERT_NO_FATAL_FAILURE(OpenFile(
        "gen_nokey", {{L"a", NA_IT_I4, 4, {.bKey = true, .bDuplicates = true}}, {L"b", NA_IT_I4, 4}}));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(bRemplit({{0, clFixed(VG_I4, int32_t{1})}}));
        ASSERT_EQ(bAjoute(), 1) << sErreur(m_piError);
    }
    ASSERT_TRUE(bRemplit({{0, clFixed(VG_I4, int32_t{4})}}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    EXPECT_EQ(sValeur(1), L"8");
    EXPECT_EQ(sWitness("SELECT a, b FROM rowplace_pgn.gen_nokey ORDER BY a"), "1|2;4|8;");
}

}  // namespace
