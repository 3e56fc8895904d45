// Writes through the table verbs, inside a transaction and after the program's own SQL, on tables
// without a key whose rows and catalogue rows carry transaction numbers the server's counter has passed
// by more than 2^31: a frozen row keeps the number it was written with, and the check that a row of the
// transaction's own is the one read must not take that number for one of the future (the server then
// refuses the whole statement, and the transaction with it). The tables are made on a server of their
// own by scripts/pgcluster.sh (pg_cluster_start_old_xids, from old_transaction_numbers.sql), before its
// counter is moved; the test is skipped where that server's settings are not given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INATable.h"
#include "psql_test_server.h"
#include "statement/kq_record.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"
#include "witness_session.h"

namespace {

using namespace pgntest::verbs;

using pgntest::clFixed;
using pgntest::clTextA;
using pgntest::sErreur;
using tavrin::CRuntimeItemDescription;

std::string sSetting(const char* pszName) {
    const char* psz = std::getenv(pszName);
    return psz != nullptr ? psz : "";
}

// Each way the program's SQL meets the record before the write. The transaction has its number by
// then: without one the server looks at no number.
struct STCondition {
    const char* pszNom;       // the tables' names begin with it
    const wchar_t* pszAvant;  // the program's SQL before the record is read, if any ({t}: the table)
    bool bAjout;              // the record is added in the transaction rather than read
    const wchar_t* pszApres;  // the program's SQL between the read or the add and the write
    // The driver modifies the record after pszApres, and the program rolls back to its savepoint s.
    bool bNiveau = false;
};
const STCondition kaConditions[] = {
    // The program's UPDATE of another table gives the transaction its number.
    {"numbered", L"UPDATE oldxid.other SET x = x + 1", false, L"SELECT 1"},
    // The add gives it; the table's catalogue row alone is old.
    {"added", nullptr, true, L"SELECT 1"},
    // The program's lock of the rows gives it, and marks the record's row with it.
    {"for_update", nullptr, false, L"SELECT a FROM {t} FOR UPDATE"},
    // ACCESS EXCLUSIVE, as a transaction that made the table's file holds it: the row is checked more
    // closely, and must still be written.
    {"altered", nullptr, false, L"ALTER TABLE {t} ADD COLUMN extra int"},
    // ACCESS EXCLUSIVE with the catalogue row left old: its number is looked at too.
    {"locked", L"UPDATE oldxid.other SET x = x + 1", false, L"LOCK TABLE {t}"},
    // The same, then a lock of the rows, an update of them, or the driver's modify of the record in a
    // savepoint the program rolls back: none changed the row read.
    {"locked_for_update", L"UPDATE oldxid.other SET x = x + 1", false,
     L"LOCK TABLE {t} IN ACCESS EXCLUSIVE MODE; SAVEPOINT s; SELECT a FROM {t} FOR UPDATE; ROLLBACK TO "
     L"SAVEPOINT s"},
    {"locked_update", L"UPDATE oldxid.other SET x = x + 1", false,
     L"LOCK TABLE {t} IN ACCESS EXCLUSIVE MODE; SAVEPOINT s; UPDATE {t} SET b = b; ROLLBACK TO SAVEPOINT s"},
    {"locked_level", L"UPDATE oldxid.other SET x = x + 1", false,
     L"LOCK TABLE {t} IN ACCESS EXCLUSIVE MODE; SAVEPOINT s", true},
    // The table taken whole before the read, whose catalogue row's old number the check may take for the
    // transaction's own: the row is then checked by its values, which a lock or an update rolled back
    // leaves as they were.
    {"lock_first", L"UPDATE oldxid.other SET x = x + 1; LOCK TABLE {t} IN ACCESS EXCLUSIVE MODE", false,
     L"SAVEPOINT s; SELECT a FROM {t} FOR UPDATE; ROLLBACK TO SAVEPOINT s; "
     L"SAVEPOINT s; UPDATE {t} SET b = b; ROLLBACK TO SAVEPOINT s"},
};

// The program's SQL with every {t} made the table's name.
std::wstring sAvecTable(std::wstring s, const std::string& sTable) {
    const std::wstring sNom(sTable.begin(), sTable.end());
    for (size_t n = s.find(L"{t}"); n != std::wstring::npos; n = s.find(L"{t}", n + sNom.size()))
        s.replace(n, 3, sNom);
    return s;
}

enum : unsigned { A, B, V, C };

// In each table two rows differ only by the memo b, which no order holds: the record read first is the
// row w, and a write that named a row by its values or reached another would show.
constexpr const char* kpszLignes = "1|w|p;1|x|p;2|y|q;";

class TableRowPlaceOldNumbers : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        // Only the server of old numbers is needed, not the main test server the base class asks for.
        if (sSetting("PGN_OLDXID_HOST").empty())
            GTEST_SKIP() << "no server of old transaction numbers (scripts/pgcluster.sh, "
                            "pg_cluster_start_old_xids, exports PGN_OLDXID_HOST and the rest)";
        m_clDriver.Start();
        m_piDriver = CNADriver::s_pclDriver;
        m_pclSQL = CNADriver::s_pclDriver->pclGetDriverSQL();
        ASSERT_NE(m_pclSQL, nullptr);
        m_oTemoin.emplace(
            std::vector<std::pair<std::string, std::string>>{{"host", sSetting("PGN_OLDXID_HOST")},
                                                             {"port", sSetting("PGN_OLDXID_PORT")},
                                                             {"user", sSetting("PGN_OLDXID_USER")},
                                                             {"password", sSetting("PGN_OLDXID_PASSWORD")},
                                                             {"dbname", sSetting("PGN_OLDXID_DATABASE")}});
        ASSERT_EQ(m_oTemoin->sError(), "");
    }
    void TearDown() override {
        CloseFile();
        CDriverRoadTest::TearDown();
    }

    // A transaction a failed step left running rolled back: it would keep its locks.
    void EndTransaction() {
        if (m_piDriver == nullptr) return;
        for (int i = 0; i < 5 && pgntest::bDriverInTransaction(m_st.clHote.piHost()); ++i)
            m_piDriver->bTransactionRollBack(m_st.clHote.piHost(), nullptr, m_piError);
    }

    std::string sWitness(const std::string& sSelect) { return m_oTemoin->sRows(sSelect); }

    // The program's file over a table of the schema: an integer a browsed with its duplicates, a text
    // memo b, a varchar v and an integer c; the table opened in the test's context. Call through
    // ASSERT_NO_FATAL_FAILURE.
    void OpenFile(const std::string& sTable) {
        CloseFile();
        NewFile(std::wstring(sTable.begin(), sTable.end()));
        m_vItems = {pclAddItem(L"a", NA_IT_I4, 4, {.bKey = true, .bDuplicates = true}),
                    pclAddItem(L"b", NA_IT_MEMOTEXTE, 8), pclAddItem(L"v", NA_IT_TEXTE, 11),
                    pclAddItem(L"c", NA_IT_I4, 4)};
        ASSERT_NO_FATAL_FAILURE(OpenSession(m_st));
    }
    void CloseFile() {
        CloseSession(m_st);
        if (m_pclFichier != nullptr) m_pclFichier->nExternalRelease();
        m_pclFichier = nullptr;
    }

    int bLitPremier() {
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        return m_st.piTable->bQLitxxx(&m_st.clContexte, L"a", PREMIER, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError);
    }
    // The runtime's writes of item values into the record it takes and gives back.
    bool bRemplit(std::initializer_list<std::pair<unsigned, CAny>> lValeurs) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_st.piTable->bGetRecord(&m_st.clContexte, &pclRecord, m_piError) || pclRecord == nullptr)
            return false;
        for (const auto& st : lValeurs) pclRecord->vSetItemValue(m_vItems[st.first], &st.second, 0);
        return m_st.piTable->bSetRecord(&m_st.clContexte, pclRecord, m_piError) != 0;
    }
    int bModifie() { return m_st.piTable->bQModifie(&m_st.clContexte, 0, 0, SANS_BLOCAGE, m_piError); }
    int bSupprime() { return m_st.piTable->bQSupprime(&m_st.clContexte, 0, SANS_BLOCAGE, m_piError); }
    int bAjoute() { return m_st.piTable->bQAjoute(&m_st.clContexte, 0, SANS_BLOCAGE, m_piError); }

    // The program's own SQL on the driver's connection of the table.
    bool bProgramme(const std::wstring& sSQL) { return bProgramSQL(m_st.clHote.piHost(), sSQL.c_str()) == 1; }

    // The rows of the table, and its catalogue row, whose numbers are more than 2^31 behind the low 32
    // bits of the counter (mapped into the counter's epoch, they lie ahead of it): "3|1;" for all.
    std::string sOldRows(const std::string& sTable) {
        return sWitness("SELECT (SELECT count(*) FROM " + sTable +
                        " WHERE s % 4294967296 - xmin::text::bigint > 2147483648), (SELECT count(*) FROM "
                        "pg_class c WHERE c.oid = '" +
                        sTable +
                        "'::regclass AND s % 4294967296 - c.xmin::text::bigint > 2147483648) FROM (SELECT "
                        "txid_snapshot_xmax(txid_current_snapshot()) s) w");
    }

    // One transaction on the condition's table for the verb, ended by a commit or a rollback: each step's
    // answer, and the rows the other session sees after. Call through EXPECT_NO_FATAL_FAILURE.
    void Round(const STCondition& st, bool bDelete, bool bCommit) {
        const std::string sTable = std::string("oldxid.") + st.pszNom + (bDelete ? "_delete" : "_modify");
        const std::wstring sApres = sAvecTable(st.pszApres, sTable);
        const char* pszValide = st.bAjout ? (bDelete ? kpszLignes : "1|w|p;1|x|p;2|y|q;3||z;")
                                          : (bDelete ? "1|x|p;2|y|q;" : "1|w|z;1|x|p;2|y|q;");

        ASSERT_NO_FATAL_FAILURE(OpenFile(sTable));
        ASSERT_EQ(sOldRows(sTable), "3|1;");
        INAConnectionDescription* piHote = m_st.clHote.piHost();
        ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T1", m_piError), 1) << sErreur(m_piError);
        if (st.pszAvant != nullptr) {
            ASSERT_TRUE(bProgramme(sAvecTable(st.pszAvant, sTable))) << sErreur(m_piError);
        }
        if (st.bAjout) {
            ASSERT_TRUE(bRemplit({{A, clFixed(VG_I4, int32_t{3})}, {V, clTextA("n")}}));
            ASSERT_EQ(bAjoute(), 1) << sErreur(m_piError);
        } else {
            ASSERT_EQ(bLitPremier(), 1) << sErreur(m_piError);
        }
        ASSERT_TRUE(bProgramme(sApres)) << sErreur(m_piError);
        ASSERT_NE(m_oTemoin->sActivity(m_st.nPid, "backend_xid"), "");
        if (st.bNiveau) {
            ASSERT_TRUE(bRemplit({{V, clTextA("m")}}));
            ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
            ASSERT_TRUE(bProgramme(L"ROLLBACK TO SAVEPOINT s")) << sErreur(m_piError);
        }
        if (bDelete) {
            EXPECT_EQ(bSupprime(), 1) << sErreur(m_piError);
        } else {
            ASSERT_TRUE(bRemplit({{V, clTextA("z")}}));
            EXPECT_EQ(bModifie(), 1) << sErreur(m_piError);
        }
        if (bCommit) {
            EXPECT_EQ(m_piDriver->bTransactionCommit(piHote, nullptr, m_piError), 1) << sErreur(m_piError);
        } else {
            EXPECT_EQ(m_piDriver->bTransactionRollBack(piHote, nullptr, m_piError), 1) << sErreur(m_piError);
        }
        EndTransaction();
        EXPECT_EQ(sWitness("SELECT a, b, v FROM " + sTable + " ORDER BY a, b"),
                  bCommit ? pszValide : kpszLignes);
    }

    // The driver's connection on the server of old numbers; the texts outlive the connection's making.
    const std::wstring m_sServeur = pgntest::sEnvW("PGN_OLDXID_HOST");
    const std::wstring m_sUtilisateur = pgntest::sEnvW("PGN_OLDXID_USER");
    const std::wstring m_sMotDePasse = pgntest::sEnvW("PGN_OLDXID_PASSWORD");
    const std::wstring m_sBase = pgntest::sEnvW("PGN_OLDXID_DATABASE");
    pgntest::STTableSession m_st{L"oldxid", 1,
                                 pgntest::STTestLogin{.sExtended = L"",
                                                      .pszPassword = m_sMotDePasse.c_str(),
                                                      .nPort = std::atoi(sSetting("PGN_OLDXID_PORT").c_str()),
                                                      .pszUser = m_sUtilisateur.c_str(),
                                                      .pszDataBase = m_sBase.c_str(),
                                                      .bClientLibraryOption = true,
                                                      .pszServer = m_sServeur.c_str()}};
    std::optional<pgntest::CWitnessSession> m_oTemoin;
    std::vector<CRuntimeItemDescription*> m_vItems;
};

// Each condition with a modify and with a delete, in a transaction rolled back (no row changed), then
// in one committed (the one row changed, the others as they were).
TEST_F(TableRowPlaceOldNumbers, AWriteAfterTheProgramsSQLTakesNoOldNumberForAFutureOne) {
    for (const STCondition& st : kaConditions) {
        for (const bool bDelete : {false, true}) {
            for (const bool bCommit : {false, true}) {
                SCOPED_TRACE(std::string(st.pszNom) + (bDelete ? ", delete" : ", modify") +
                             (bCommit ? ", committed" : ", rolled back"));
                EXPECT_NO_FATAL_FAILURE(Round(st, bDelete, bCommit));
                CloseFile();
            }
        }
    }
}

// A record whose values the program's record holds otherwise than the server writes them (a number
// wider than a double, the last instant of a day), read after the program's LOCK TABLE alone took the
// table whole: the table's catalogue row and the rows keep old numbers, which the check may take for the
// transaction's own, and the record is then checked by its values. The modify and the delete still
// write the record's own row, and the commit keeps it.
TEST_F(TableRowPlaceOldNumbers, ARecordHeldOtherwiseThanTheServerWritesItIsWrittenUnderALockAlone) {
    const std::string sMemes = "1|12345678901234567890|23:59:59.999999|p;";
    for (const bool bDelete : {false, true}) {
        SCOPED_TRACE(bDelete ? "delete" : "modify");
        const std::string sTable = std::string("oldxid.held_") + (bDelete ? "delete" : "modify");
        const std::string sLignes = "SELECT a, n, t, v FROM " + sTable + " ORDER BY a, v";
        ASSERT_EQ(sOldRows(sTable), "3|1;");
        INAConnectionDescription* piHote = m_st.clHote.piHost();
        ASSERT_EQ(m_piDriver->bOpenConnection(piHote, m_piError), 1) << sErreur(m_piError);
        ASSERT_NO_FATAL_FAILURE(
            OpenLaidOut(piHote, std::wstring(sTable.begin(), sTable.end()), &m_st.clContexte, &m_st.piTable));
        m_st.nPid = pgntest::nSessionPid(m_st.clHote.piHost());
        ASSERT_GT(m_st.nPid, 0);

        ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T1", m_piError), 1) << sErreur(m_piError);
        ASSERT_TRUE(bProgramme(L"UPDATE oldxid.other SET x = x + 1")) << sErreur(m_piError);
        ASSERT_TRUE(bProgramme(sAvecTable(L"LOCK TABLE {t} IN ACCESS EXCLUSIVE MODE", sTable)))
            << sErreur(m_piError);
        ASSERT_NE(m_oTemoin->sActivity(m_st.nPid, "backend_xid"), "");
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        ASSERT_EQ(
            m_st.piTable->bQLitxxx(&m_st.clContexte, L"", PREMIER, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError),
            1)
            << sErreur(m_piError);
        ASSERT_TRUE(bProgramme(L"SELECT 1")) << sErreur(m_piError);
        if (bDelete) {
            EXPECT_EQ(bSupprime(), 1) << sErreur(m_piError);
        } else {
            CNAKQRecord* pclRecord = nullptr;
            ASSERT_TRUE(m_st.piTable->bGetRecord(&m_st.clContexte, &pclRecord, m_piError) &&
                        pclRecord != nullptr);
            INAItemDescription* piV = m_pclFichier->piNAGetItem(L"v");
            ASSERT_NE(piV, nullptr);
            const CAny clZ = clTextA("z");
            pclRecord->vSetItemValue(piV, &clZ, 0);
            piV->nExternalRelease();
            ASSERT_TRUE(m_st.piTable->bSetRecord(&m_st.clContexte, pclRecord, m_piError));
            EXPECT_EQ(bModifie(), 1) << sErreur(m_piError);
        }
        EXPECT_EQ(m_piDriver->bTransactionCommit(piHote, nullptr, m_piError), 1) << sErreur(m_piError);
        EndTransaction();
        EXPECT_EQ(sWitness(sLignes),
                  bDelete ? sMemes + "2|1|00:00:00|q;"
                          : sMemes + "1|12345678901234567890|23:59:59.999999|z;2|1|00:00:00|q;");
        CloseFile();
    }
}

}  // namespace
