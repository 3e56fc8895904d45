// Transactions as the runtime drives them on the test server, watched from a session of the test's
// own: nested transactions are savepoints of one server transaction, the driver's idea of the
// transaction is the server's, and a connection waiting on a row that another connection holds never
// keeps that other connection's commit out of the driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "driver/connection_description.h"
#include "driver/driver.h"
#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INATable.h"
#include "psql_test_server.h"
#include "statement/kq_record.h"
#include "tests/statement/value_helpers.h"
#include "witness_session.h"

namespace {

using namespace pgntest::verbs;

using pgntest::bDriverInTransaction;
using pgntest::clFixed;
using pgntest::clTextA;
using pgntest::sErreur;
using tavrin::CRuntimeDataSourceDescription;
using tavrin::CRuntimeItemDescription;

using SConnexion = pgntest::STTableSession;

class TransactionRoad : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(m_clTemoin.sError(), "");
        OpenSQL(m_stA.clHote.piHost());
        Run(L"DROP TABLE IF EXISTS trs_ligne");
        m_pclFichier = new CRuntimeDataSourceDescription(L"Ligne", L"trs_ligne");
        pclAddItem(L"IDLigne", NA_IT_IDAUTO, 8, {.bKey = true, .bPrimary = true, .bUnique = true});
        m_pclRef = pclAddItem(L"Ref", NA_IT_TEXTE, 21, {.bKey = true, .bUnique = true});
        m_pclQuantite = pclAddItem(L"Quantite", NA_IT_I4, 4);
        OpenSession(m_stA, true);
    }
    void TearDown() override {
        for (SConnexion* pst : {&m_stA, &m_stB}) CloseSession(*pst);
        if (m_nSQL >= 0) Run(L"DROP TABLE IF EXISTS trs_ligne");
        CDriverRoadTest::TearDown();
    }

    // Adds a line through the connection's table.
    int bAjoute(SConnexion& st, const char* pszRef) {
        return bAjoute(st.piTable, &st.clContexte, pszRef, m_piError);
    }
    int bAjoute(INATable* piTable, INAContext* piContexte, const char* pszRef, INAError*& rpiError) {
        CNAKQRecord* pclRecord = nullptr;
        if (!piTable->bGetRecord(piContexte, &pclRecord, rpiError) || pclRecord == nullptr) return 0;
        const CAny clRef = clTextA(pszRef);
        const CAny clQuantite = clFixed(VG_I4, int32_t{1});
        pclRecord->vSetItemValue(m_pclRef, &clRef, 0);
        pclRecord->vSetItemValue(m_pclQuantite, &clQuantite, 0);
        if (!piTable->bSetRecord(piContexte, pclRecord, rpiError)) return 0;
        return piTable->bQAjoute(piContexte, 0, SANS_BLOCAGE, rpiError);
    }
    // Reads the line of a reference, then modifies its quantity.
    int bLit(SConnexion& st, const char* pszRef) {
        const CAny clRef = clTextA(pszRef);
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        return st.piTable->bQRecherche(&st.clContexte, L"Ref", &clRef, 0, 1, SANS_BLOCAGE, &eObtenu, 1, 0,
                                       m_piError);
    }
    int bModifieQuantite(SConnexion& st, int32_t nQuantite, INAError*& rpiError) {
        CNAKQRecord* pclRecord = nullptr;
        if (!st.piTable->bGetRecord(&st.clContexte, &pclRecord, rpiError) || pclRecord == nullptr) return 0;
        const CAny clQuantite = clFixed(VG_I4, nQuantite);
        pclRecord->vSetItemValue(m_pclQuantite, &clQuantite, 0);
        if (!st.piTable->bSetRecord(&st.clContexte, pclRecord, rpiError)) return 0;
        return st.piTable->bQModifie(&st.clContexte, 0, 0, SANS_BLOCAGE, rpiError);
    }

    std::string sLignesCommitees() { return m_clTemoin.sRows("SELECT \"Ref\" FROM trs_ligne ORDER BY 1"); }

    pgntest::CWitnessSession m_clTemoin;
    SConnexion m_stA{L"A", 1};
    SConnexion m_stB{L"B", 2};
    CRuntimeItemDescription* m_pclRef = nullptr;
    CRuntimeItemDescription* m_pclQuantite = nullptr;
};

// Sequences of begins, adds, commits and rollbacks, by name or without one. After each, the witness
// sees the lines committed, and whether the server still holds a transaction is what the driver
// believes.
TEST_F(TransactionRoad, NestedTransactionsAreSavepointsOfOneServerTransaction) {
    enum eVERBE { DEBUT, AJOUT, VALIDE, ANNULE };
    struct STPas {
        eVERBE eVerbe;
        const char* psz;  // the transaction's name (null: none) or the line's reference
        int bAttendu = 1;
    };
    const struct {
        const char* pszCas;
        std::vector<STPas> vPas;
        std::string sLignes;
        bool bTransaction;
    } astCas[] = {
        {"an inner commit followed by an outer rollback keeps nothing",
         {{DEBUT, "T1"}, {AJOUT, "a"}, {DEBUT, "T2"}, {AJOUT, "b"}, {VALIDE, nullptr}, {ANNULE, nullptr}},
         "",
         false},
        {"an inner rollback keeps the outer work and the outer transaction goes on",
         {{DEBUT, "T1"}, {AJOUT, "a"}, {DEBUT, "T2"}, {AJOUT, "b"}, {ANNULE, nullptr}, {AJOUT, "c"}},
         "",
         true},
        {"... and its commit keeps the outer work only",
         {{DEBUT, "T1"},
          {AJOUT, "a"},
          {DEBUT, "T2"},
          {AJOUT, "b"},
          {ANNULE, nullptr},
          {AJOUT, "c"},
          {VALIDE, nullptr}},
         "a;c;",
         false},
        {"rolling back a middle level by name ends it and the level inside it",
         {{DEBUT, "T1"},
          {AJOUT, "a"},
          {DEBUT, "T2"},
          {AJOUT, "b"},
          {DEBUT, "T3"},
          {AJOUT, "c"},
          {ANNULE, "t2"},
          {AJOUT, "d"},
          {VALIDE, "T1"}},
         "a;d;",
         false},
        {"rolling back the outermost by name ends every level",
         {{DEBUT, "T1"}, {AJOUT, "a"}, {DEBUT, "T2"}, {AJOUT, "b"}, {ANNULE, "T1"}, {AJOUT, "c"}},
         "c;",
         false},
        {"an outer level is not committed while its inner level runs",
         {{DEBUT, "T1"},
          {AJOUT, "a"},
          {DEBUT, "T2"},
          {AJOUT, "b"},
          {VALIDE, "T1", 0},
          {VALIDE, "T2"},
          {VALIDE, "T1"}},
         "a;b;",
         false},
        {"three levels: the innermost committed into the middle one, which is rolled back",
         {{DEBUT, "T1"},
          {AJOUT, "a"},
          {DEBUT, "T2"},
          {AJOUT, "b"},
          {DEBUT, "T3"},
          {AJOUT, "c"},
          {VALIDE, nullptr},
          {ANNULE, nullptr},
          {VALIDE, nullptr}},
         "a;",
         false},
        {"three levels committed one by one keep everything",
         {{DEBUT, "T1"},
          {AJOUT, "a"},
          {DEBUT, "T2"},
          {AJOUT, "b"},
          {DEBUT, "T3"},
          {AJOUT, "c"},
          {VALIDE, nullptr},
          {VALIDE, nullptr},
          {VALIDE, nullptr}},
         "a;b;c;",
         false},
    };
    INAConnectionDescription* piHote = m_stA.clHote.piHost();
    for (const auto& st : astCas) {
        SCOPED_TRACE(st.pszCas);
        for (const STPas& stPas : st.vPas) {
            const std::wstring sNom = stPas.psz != nullptr
                                          ? std::wstring(stPas.psz, stPas.psz + strlen(stPas.psz))
                                          : std::wstring();
            const wchar_t* pszNom = stPas.psz != nullptr ? sNom.c_str() : nullptr;
            int b = 0;
            switch (stPas.eVerbe) {
                case DEBUT:
                    b = m_piDriver->bTransactionBegin(piHote, pszNom, m_piError);
                    break;
                case AJOUT:
                    b = bAjoute(m_stA, stPas.psz);
                    break;
                case VALIDE:
                    b = m_piDriver->bTransactionCommit(piHote, pszNom, m_piError);
                    break;
                case ANNULE:
                    b = m_piDriver->bTransactionRollBack(piHote, pszNom, m_piError);
                    break;
            }
            EXPECT_EQ(b, stPas.bAttendu)
                << "step " << (&stPas - st.vPas.data()) << ": " << sErreur(m_piError);
        }
        EXPECT_EQ(sLignesCommitees(), st.sLignes);
        EXPECT_EQ(bDriverInTransaction(m_stA.clHote.piHost()), st.bTransaction);
        EXPECT_EQ(m_clTemoin.sActivity(m_stA.nPid, "state"),
                  st.bTransaction ? "idle in transaction" : "idle");

        while (bDriverInTransaction(m_stA.clHote.piHost()))
            ASSERT_EQ(m_piDriver->bTransactionRollBack(piHote, nullptr, m_piError), 1);
        Run(L"DELETE FROM trs_ligne");
    }
}

// A statement that fails inside a transaction spoils it on the server: its commit then fails and
// says so (the server would call the rollback it does instead a success), and the connection is
// free for the next transaction. An inner level spoilt the same way is rolled back alone.
TEST_F(TransactionRoad, CommitOfASpoiltTransactionFailsAndRollsBack) {
    INAConnectionDescription* piHote = m_stA.clHote.piHost();
    for (bool bInterne : {false, true}) {
        SCOPED_TRACE(bInterne ? "inner level" : "outermost level");
        ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T1", m_piError), 1) << sErreur(m_piError);
        ASSERT_EQ(bAjoute(m_stA, "a"), 1) << sErreur(m_piError);
        if (bInterne) {
            ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T2", m_piError), 1) << sErreur(m_piError);
        }
        ASSERT_EQ(bAjoute(m_stA, "b"), 1) << sErreur(m_piError);
        // The same unique reference again: the server refuses it and the transaction is spoilt.
        EXPECT_EQ(bAjoute(m_stA, "b"), 0);
        EXPECT_EQ(m_clTemoin.sActivity(m_stA.nPid, "state"), "idle in transaction (aborted)");

        EXPECT_EQ(m_piDriver->bTransactionCommit(piHote, nullptr, m_piError), 0);
        ASSERT_NE(m_piError, nullptr);
        EXPECT_EQ(m_piError->dwGetErrorId(), 61u) << sErreur(m_piError);
        EXPECT_EQ(bDriverInTransaction(m_stA.clHote.piHost()), bInterne);
        EXPECT_EQ(m_clTemoin.sActivity(m_stA.nPid, "state"), bInterne ? "idle in transaction" : "idle");
        if (bInterne) {
            // The outer transaction goes on with its own work.
            ASSERT_EQ(bAjoute(m_stA, "c"), 1) << sErreur(m_piError);
            ASSERT_EQ(m_piDriver->bTransactionCommit(piHote, nullptr, m_piError), 1) << sErreur(m_piError);
        }
        EXPECT_EQ(sLignesCommitees(), bInterne ? "a;c;" : "");
        Run(L"DELETE FROM trs_ligne");
    }
}

// A statement of the program's own SQL left half read has not ended: its rows still come from the
// server, and an error after them spoils the transaction as surely as a failed write. They are read
// before the commit is judged, so the commit fails and says why, and the statement's own fetches
// still meet the rows it had not read, then its error. An inner level spoilt so is rolled back alone.
TEST_F(TransactionRoad, RowsStillComingAreReadBeforeTheCommitIsJudged) {
    // The program's SQL connection, the one whose statements are read row by row.
    CNAConnectionDescription* pclSQL = CNADriver::s_pclDriver->pclGetConnectionByID(m_nSQL);
    ASSERT_NE(pclSQL, nullptr);
    const std::wstring sPid = sRows(m_nSQL, L"SELECT pg_backend_pid()");
    const std::string sEtat =
        "SELECT state FROM pg_stat_activity WHERE pid = " + std::string(sPid.begin(), sPid.end() - 1);
    const auto sLigneSuivante = [&](int nRequete) -> std::wstring {
        if (!m_pclSQL->bFetch(m_nSQL, nRequete, 0, m_piError)) return L"(error) " + sErreur(m_piError);
        CAny clLigne;
        m_pclSQL->bGetRow(&clLigne, m_nSQL, nRequete, L"|", 0, 0, m_piError);
        return pgntest::sTexte(clLigne);
    };
    for (bool bInterne : {false, true}) {
        SCOPED_TRACE(bInterne ? "inner level" : "outermost level");
        CNAError clErreur;
        int nTransaction = 0;
        if (bInterne) {
            ASSERT_EQ(pclSQL->bTransactionBegin(&clErreur, L"T1"), 1) << pgntest::sDump(clErreur);
            Run(L"INSERT INTO trs_ligne (\"Ref\") VALUES ('a')");
            ASSERT_EQ(pclSQL->bTransactionBegin(&clErreur, L"T2"), 1) << pgntest::sDump(clErreur);
        } else {
            ASSERT_EQ(m_pclSQL->bTrsBegin(&nTransaction, m_nSQL, 0, m_piError), 1) << sErreur(m_piError);
        }
        Run(L"INSERT INTO trs_ligne (\"Ref\") VALUES ('b')");
        int nRequete = -1;
        ASSERT_EQ(
            m_pclSQL->bExecute(&nRequete, m_nSQL, L"SELECT 10 / (3 - g) FROM generate_series(1, 5) AS g",
                               nullptr, 0, m_piError),
            1)
            << sErreur(m_piError);
        ASSERT_EQ(sLigneSuivante(nRequete), L"5");

        std::wstring sErreurValidation;
        if (bInterne) {
            EXPECT_EQ(pclSQL->bTransactionCommit(&clErreur, nullptr), 0);
            EXPECT_EQ(clErreur.dwGetErrorId(), 61u) << pgntest::sDump(clErreur);
            sErreurValidation = pgntest::sDump(clErreur);
        } else {
            EXPECT_EQ(m_pclSQL->bTrsCommit(m_nSQL, nTransaction, 0, m_piError), 0);
            ASSERT_NE(m_piError, nullptr);
            EXPECT_EQ(m_piError->dwGetErrorId(), 61u) << sErreur(m_piError);
            sErreurValidation = sErreur(m_piError);
        }
        EXPECT_NE(sErreurValidation.find(L"22012"), std::wstring::npos) << sErreurValidation;
        EXPECT_EQ(sLigneSuivante(nRequete), L"10");
        const std::wstring sFin = sLigneSuivante(nRequete);
        EXPECT_NE(sFin.find(L"22012"), std::wstring::npos) << sFin;
        m_pclSQL->bFreeStmt(m_nSQL, nRequete, 0, m_piError);

        EXPECT_EQ(pclSQL->_bTransactionOpened() != 0, bInterne);
        EXPECT_EQ(m_clTemoin.sRows(sEtat), bInterne ? "idle in transaction;" : "idle;");
        if (bInterne) {
            Run(L"INSERT INTO trs_ligne (\"Ref\") VALUES ('c')");
            EXPECT_EQ(pclSQL->bTransactionCommit(&clErreur, nullptr), 1) << pgntest::sDump(clErreur);
        }
        EXPECT_EQ(sLignesCommitees(), bInterne ? "a;c;" : "");
        Run(L"DELETE FROM trs_ligne");
    }
    pclSQL->nRelease();
}

// Whatever the driver could see of the session beforehand, the server's reply to COMMIT says whether
// it committed: in a transaction that failed it answers ROLLBACK, and that is no commit.
TEST_F(TransactionRoad, ACommitTheServerAnswersWithARollbackFails) {
    CNAConnectionDescription* pcl = CNADriver::s_pclDriver->_pclFindConnection(m_stA.clHote.piHost());
    ASSERT_NE(pcl, nullptr);
    CNAError clErreur;
    EXPECT_EQ(pcl->bExecuteQueryNoResult(&clErreur, L"BEGIN"), 1) << pgntest::sDump(clErreur);
    EXPECT_EQ(pcl->bExecuteQueryNoResult(&clErreur, L"INSERT INTO trs_ligne (\"Ref\") VALUES ('z')"), 1)
        << pgntest::sDump(clErreur);
    EXPECT_EQ(pcl->bExecuteQueryNoResult(&clErreur, L"SELECT 1 / 0"), 0);
    clErreur.Reset();
    EXPECT_EQ(pcl->bTransactionCommitDirect(&clErreur), 0);
    EXPECT_EQ(clErreur.dwGetErrorId(), 61u) << pgntest::sDump(clErreur);
    pcl->nRelease();
    EXPECT_EQ(m_clTemoin.sActivity(m_stA.nPid, "state"), "idle");
    EXPECT_EQ(sLignesCommitees(), "");
}

// The program's own COMMIT (or END) of a transaction a failed statement spoilt: the server rolls it back
// and answers with the tag ROLLBACK and no error. That is no commit, and the program hears so: the
// statement fails with an error of its own, nothing is committed, and the connection is free for the
// next transaction, whatever words a comment or a quoted text of its COMMIT holds. Its ROLLBACK (or
// ABORT) of it is what it asked for; a COMMIT of a sound transaction commits.
TEST_F(TransactionRoad, TheProgramsCommitOfASpoiltTransactionFails) {
    const std::wstring sPid = sRows(m_nSQL, L"SELECT pg_backend_pid()");
    const int nPid = std::stoi(sPid.substr(0, sPid.size() - 1));
    const struct {
        const wchar_t* pszFin;
        bool bGache;  // a statement of the transaction failed before its end
        int bReponse;
    } aCas[] = {
        {L"COMMIT", true, 0},
        {L"END", true, 0},
        {L"commit work;", true, 0},
        {L"END TRANSACTION", true, 0},
        // The words of a comment or of a quoted text ask for nothing.
        {L"COMMIT /* no rollback here */", true, 0},
        {L"COMMIT; -- abort", true, 0},
        {L"END -- ROLLBACK\n", true, 0},
        // A commit the server rolled back before another statement: the later one answers, not the
        // commit, and a rollback asked after it does not make it one.
        {L"COMMIT; SELECT 1", true, 0},
        {L"COMMIT; ROLLBACK", true, 0},
        {L"ROLLBACK; SELECT 1", true, 1},
        {L"COMMIT; SELECT 1", false, 1},
        {L"ROLLBACK", true, 1},
        {L"ABORT", true, 1},
        {L"/* commit */ Rollback Work; -- done", true, 1},
        {L"COMMIT", false, 1},
    };
    for (const auto& st : aCas) {
        SCOPED_TRACE(testing::Message() << st.pszFin << (st.bGache ? ", spoilt" : ", sound"));
        Run(L"BEGIN");
        Run(L"INSERT INTO trs_ligne (\"Ref\") VALUES ('p')");
        int nStatement = -1;
        if (st.bGache) {
            EXPECT_EQ(m_pclSQL->bExecute(&nStatement, m_nSQL, L"SELECT 1 / 0", nullptr, 0, m_piError), 0);
            EXPECT_EQ(m_clTemoin.sActivity(nPid, "state"), "idle in transaction (aborted)");
        }
        if (m_piError != nullptr) m_piError->Release();
        m_piError = nullptr;
        const int b = m_pclSQL->bExecute(&nStatement, m_nSQL, st.pszFin, nullptr, 0, m_piError);
        EXPECT_EQ(b, st.bReponse) << sErreur(m_piError);
        if (b == 0) {
            ASSERT_NE(m_piError, nullptr);
            EXPECT_NE(m_piError->dwGetErrorId(), 0u) << sErreur(m_piError);
            const wchar_t* pszMessage = m_piError->pszGetError();
            EXPECT_TRUE(pszMessage != nullptr && *pszMessage != 0);
        }
        EXPECT_EQ(sLignesCommitees(), st.bGache ? "" : "p;");
        EXPECT_EQ(m_clTemoin.sActivity(nPid, "state"), "idle");
        EXPECT_EQ(sRows(m_nSQL, L"SELECT 1"), L"1;");
        Run(L"DELETE FROM trs_ligne");
    }
}

// A transaction the server ended without the driver (here the session is ended from outside) is
// not reported as committed, and the driver believes no transaction runs.
TEST_F(TransactionRoad, CommitOfATransactionTheServerLostFails) {
    INAConnectionDescription* piHote = m_stA.clHote.piHost();
    ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T1", m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(bAjoute(m_stA, "a"), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T2", m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(m_clTemoin.sRows("SELECT pg_terminate_backend(" + std::to_string(m_stA.nPid) + ", 10000)"),
              "t;");
    EXPECT_EQ(bAjoute(m_stA, "b"), 0);
    EXPECT_EQ(m_piDriver->bTransactionCommit(piHote, nullptr, m_piError), 0);
    EXPECT_EQ(m_piDriver->bTransactionCommit(piHote, nullptr, m_piError), 0);
    EXPECT_FALSE(bDriverInTransaction(m_stA.clHote.piHost()));
    EXPECT_EQ(sLignesCommitees(), "");
}

// Connection B holds a row in its transaction; connection A, in another thread and with no command
// timeout, modifies that row and waits on the server. B's commit must reach the server meanwhile,
// and A then completes.
TEST_F(TransactionRoad, AWaitOnARowNeverKeepsAnotherConnectionsCommitOut) {
    ASSERT_EQ(bAjoute(m_stA, "R1"), 1) << sErreur(m_piError);
    OpenSession(m_stB, false);
    INAConnectionDescription* piB = m_stB.clHote.piHost();
    ASSERT_EQ(m_piDriver->bTransactionBegin(piB, L"TB", m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(bLit(m_stB, "R1"), 1) << sErreur(m_piError);
    ASSERT_EQ(bModifieQuantite(m_stB, 2, m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(bLit(m_stA, "R1"), 1) << sErreur(m_piError);

    INAError* piErreurA = nullptr;
    auto clA = std::async(std::launch::async, [&] { return bModifieQuantite(m_stA, 3, piErreurA); });
    // A is waiting on B's row lock (the server says so).
    std::string sAttente;
    for (int i = 0; i < 3000 && sAttente != "Lock"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sAttente = m_clTemoin.sActivity(m_stA.nPid, "wait_event_type");
    }
    EXPECT_EQ(sAttente, "Lock");

    INAError* piErreurB = nullptr;
    auto clB =
        std::async(std::launch::async, [&] { return m_piDriver->bTransactionCommit(piB, L"TB", piErreurB); });
    const bool bBRevenu = clB.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Should B hang behind A, A's wait is cancelled on the server so that the test ends.
    if (!bBRevenu) m_clTemoin.sRows("SELECT pg_cancel_backend(" + std::to_string(m_stA.nPid) + ")");
    EXPECT_TRUE(bBRevenu) << "B's commit never returned while A waited";
    EXPECT_EQ(clB.get(), 1) << sErreur(piErreurB);
    EXPECT_EQ(clA.get(), 1) << sErreur(piErreurA);
    EXPECT_EQ(m_clTemoin.sRows("SELECT \"Ref\", \"Quantite\" FROM trs_ligne"), "R1|3;");
    for (INAError* pi : {piErreurA, piErreurB})
        if (pi != nullptr) pi->Release();
}

// Two threads on one connection, each in a context of its own: the connection's session takes their
// statements one at a time, and every add reaches the table.
TEST_F(TransactionRoad, TwoThreadsOnOneConnectionTakeTurnsOnItsSession) {
    tavrin::CContext clAutre(3, 1);
    ASSERT_EQ(m_stA.piTable->bQOuvre(&clAutre, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
    auto fnAjoute = [&](INAContext* piContexte, char cPrefixe) {
        INAError* piErreur = nullptr;
        int nAjouts = 0;
        for (int i = 0; i < 50; ++i) {
            const std::string sRef = cPrefixe + std::to_string(i);
            nAjouts += bAjoute(m_stA.piTable, piContexte, sRef.c_str(), piErreur);
        }
        if (piErreur != nullptr) piErreur->Release();
        return nAjouts;
    };
    auto clPremier = std::async(std::launch::async, fnAjoute, &m_stA.clContexte, 'a');
    auto clSecond = std::async(std::launch::async, fnAjoute, &clAutre, 'b');
    EXPECT_EQ(clPremier.get(), 50);
    EXPECT_EQ(clSecond.get(), 50);
    EXPECT_EQ(m_clTemoin.sRows("SELECT count(*), count(DISTINCT \"IDLigne\") FROM trs_ligne"), "100|100;");
    m_stA.piTable->bQFerme(&clAutre, m_piError);
}

}  // namespace
