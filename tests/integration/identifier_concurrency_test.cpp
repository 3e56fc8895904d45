// Adds of several connections, each on a thread of its own, on a table whose identifier the
// server's sequence makes, while other sessions take identifiers ahead of it: an identifier is never
// given twice, an add never waits on another connection's transaction for an identifier, and an add
// in a transaction costs one round trip, as in autocommit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INATable.h"
#include "psql_test_server.h"
#include "statement/kq_record.h"
#include "test_sockets.h"
#include "tests/statement/value_helpers.h"
#include "witness_session.h"

namespace {

using namespace pgntest::verbs;

using pgntest::sErreur;

// The pieces' table with a key the server checks only at the end of each statement: it cannot
// arbitrate an add's conflicts, and an add in a transaction runs under a savepoint.
constexpr const char* kpszTableDifferee =
    "CREATE TABLE idc_piece (\"IDPiece\" bigserial PRIMARY KEY DEFERRABLE INITIALLY IMMEDIATE, \"Ref\" "
    "varchar(20))";

using SConnexion = pgntest::STTableSession;

class IdentifierConcurrency : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(m_clTemoin.sError(), "");
        ASSERT_EQ(m_clTemoin.sRows("DROP TABLE IF EXISTS idc_piece CASCADE"), "");
        m_pclFichier = new tavrin::CRuntimeDataSourceDescription(L"Piece", L"idc_piece");
        m_pclId = pclAddItem(L"IDPiece", NA_IT_IDAUTO, 8, {.bKey = true, .bPrimary = true, .bUnique = true});
        m_pclRef = pclAddItem(L"Ref", NA_IT_TEXTE, 21);
        // The table is the driver's own: a bigserial key and its sequence.
        SConnexion stCreation(L"creation", 99);
        ASSERT_NO_FATAL_FAILURE(OpenSession(stCreation, true));
        CloseSession(stCreation);
    }
    void TearDown() override {
        for (SConnexion* pst : m_vOuvertes) CloseSession(*pst);
        if (!IsSkipped()) {
            m_clTemoin.sRows("DROP TABLE IF EXISTS idc_piece CASCADE");
            m_clTemoin.sRows("DROP FUNCTION IF EXISTS idc_prend()");
            m_clTemoin.sRows("DROP SEQUENCE IF EXISTS \"idc_piece_IDPiece_seq\"");
        }
        CDriverRoadTest::TearDown();
    }

    SConnexion& stNouvelle(const std::wstring& sNom, const std::wstring& sExtended = L"", int nPort = -1) {
        m_vConnexions.push_back(
            std::make_unique<SConnexion>(sNom, 10 + m_vConnexions.size(), sExtended, nPort));
        return *m_vConnexions.back();
    }
    SConnexion& stNouvelle(const std::wstring& sNom, const pgntest::STTestLogin& stLogin) {
        m_vConnexions.push_back(std::make_unique<SConnexion>(sNom, 10 + m_vConnexions.size(), stLogin));
        return *m_vConnexions.back();
    }

    // Adds a piece through the connection's table, with the identifier nDonne when it is not 0: the
    // identifier the add answers (0 when the record holds none), or -1 with the error in rpiError.
    int64_t nAjoute(SConnexion& st, const char* pszRef, INAError*& rpiError, int64_t nDonne = 0) {
        constexpr unsigned IDAUTO_DONNE = 0x100;
        CNAKQRecord* pclRecord = nullptr;
        if (!st.piTable->bGetRecord(&st.clContexte, &pclRecord, rpiError) || pclRecord == nullptr) return -1;
        const CAny clRef = pgntest::clTextA(pszRef);
        pclRecord->vSetItemValue(m_pclRef, &clRef, 0);
        if (nDonne != 0) {
            const CAny clId = pgntest::clFixed(VG_I8, nDonne);
            pclRecord->vSetItemValue(m_pclId, &clId, 0);
        }
        if (!st.piTable->bSetRecord(&st.clContexte, pclRecord, rpiError)) return -1;
        if (!st.piTable->bQAjoute(&st.clContexte, nDonne != 0 ? IDAUTO_DONNE : 0, SANS_BLOCAGE, rpiError))
            return -1;
        if (!st.piTable->bGetRecord(&st.clContexte, &pclRecord, rpiError) || pclRecord == nullptr) return -1;
        int64_t nId = 0;
        if (pclRecord->vbItemValueDefined(m_pclId, 0)) {
            CAny clId;
            pclRecord->vGetItemValue(&clId, m_pclId, 0);
            if (clId.nGetINT_64(&nId) != 0) nId = -1;
        }
        st.piTable->bSetRecord(&st.clContexte, pclRecord, rpiError);
        return nId;
    }
    // Four connections adding for two seconds while another session takes identifiers ahead.
    void AjoutsPendantQueDesIdentifiantsSontPrisDevant();

    pgntest::CWitnessSession m_clTemoin;
    tavrin::CRuntimeItemDescription* m_pclId = nullptr;
    tavrin::CRuntimeItemDescription* m_pclRef = nullptr;
    std::vector<std::unique_ptr<SConnexion>> m_vConnexions;
    std::vector<SConnexion*> m_vOuvertes;
};

// Another session takes identifier 11 ahead of the sequence, in a transaction: connection A's add
// gets 11 from the sequence and waits on it. Meanwhile connection B, in a transaction, adds and gets
// 12. The other session commits, and A's add recovers from the identifier taken: it must take one
// that nobody holds, without waiting on B's transaction, and never set the sequence back under the
// identifiers handed out.
TEST_F(IdentifierConcurrency, AnIdentifierTakenMeanwhileIsNeverGivenAgain) {
    SConnexion& stA = stNouvelle(L"A");
    SConnexion& stB = stNouvelle(L"B");
    for (SConnexion* pst : {&stA, &stB}) {
        m_vOuvertes.push_back(pst);
        ASSERT_NO_FATAL_FAILURE(OpenSession(*pst));
    }
    ASSERT_EQ(m_clTemoin.sRows("SELECT setval(pg_get_serial_sequence('idc_piece', 'IDPiece'), 10)"), "10;");
    // A's add ends before the test: a failed check leaves while it waits on the session ahead, which
    // is closed first (its transaction rolled back) so that the add can end.
    INAError* piErreurA = nullptr;
    std::future<int64_t> clA;
    pgntest::CWitnessSession clDevant;
    ASSERT_EQ(clDevant.sRows("BEGIN"), "");
    ASSERT_EQ(clDevant.sRows("INSERT INTO idc_piece VALUES (11, 'devant')"), "");

    clA = std::async(std::launch::async, [&] { return nAjoute(stA, "a", piErreurA); });
    std::string sA;
    for (int i = 0; i < 3000 && sA != "Lock"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sA = m_clTemoin.sActivity(stA.nPid, "wait_event_type");
    }
    ASSERT_EQ(sA, "Lock") << "A's add does not wait on the identifier taken ahead";

    INAConnectionDescription* piB = stB.clHote.piHost();
    ASSERT_EQ(m_piDriver->bTransactionBegin(piB, L"TB", m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(nAjoute(stB, "b", m_piError), 12) << sErreur(m_piError);
    ASSERT_EQ(clDevant.sRows("COMMIT"), "");

    // A completes while B's transaction still runs; should it wait on B instead, B commits so that
    // the test ends.
    bool bAFini = false;
    for (int i = 0; i < 1000 && !bAFini; ++i) {
        bAFini = clA.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready;
        if (!bAFini && i > 100 && m_clTemoin.sActivity(stA.nPid, "wait_event_type") == "Lock") break;
    }
    EXPECT_TRUE(bAFini) << "A's add waits on B's transaction";
    EXPECT_EQ(m_piDriver->bTransactionCommit(piB, L"TB", m_piError), 1) << sErreur(m_piError);
    const int64_t nIdA = clA.get();
    EXPECT_GT(nIdA, 12) << sErreur(piErreurA);
    if (piErreurA != nullptr) piErreurA->Release();

    EXPECT_EQ(m_clTemoin.sRows(std::string("SELECT \"Ref\" FROM idc_piece WHERE \"IDPiece\" = ") +
                               std::to_string(nIdA)),
              "a;");
    EXPECT_EQ(
        m_clTemoin.sRows("SELECT count(*), count(DISTINCT \"IDPiece\"), min(\"IDPiece\") FROM idc_piece"),
        "3|3|11;");
    // The sequence stands past every identifier on the server: the next one taken is free.
    EXPECT_EQ(m_clTemoin.sRows("INSERT INTO idc_piece (\"Ref\") VALUES ('suivant') RETURNING \"IDPiece\" > " +
                               std::to_string(nIdA)),
              "t;");
}

// Four connections add for two seconds, two in autocommit and two in transactions of a few adds
// each, while another session keeps taking identifiers just ahead of the sequence: on the driver's
// own table, whose identifier's key arbitrates the adds' conflicts, and on a table whose key is
// deferrable, where an add in a transaction recovers through its savepoint. No add is refused, and
// every identifier an add answered is on the server once, with the add's row.
TEST_F(IdentifierConcurrency, ConnectionsAddingWhileIdentifiersAreTakenAheadEachGetTheirOwn) {
    for (const char* pszTable : {static_cast<const char*>(nullptr), kpszTableDifferee}) {
        SCOPED_TRACE(pszTable == nullptr ? "the driver's table" : "a deferrable key");
        if (pszTable != nullptr) {
            ASSERT_EQ(m_clTemoin.sRows("DROP TABLE idc_piece"), "");
            ASSERT_EQ(m_clTemoin.sRows(pszTable), "");
        }
        ASSERT_NO_FATAL_FAILURE(AjoutsPendantQueDesIdentifiantsSontPrisDevant());
    }
}

void IdentifierConcurrency::AjoutsPendantQueDesIdentifiantsSontPrisDevant() {
    constexpr int knConnexions = 4;
    std::vector<SConnexion*> vConnexions;
    for (int i = 0; i < knConnexions; ++i) {
        SConnexion& st = stNouvelle(L"C" + std::to_wstring(m_vConnexions.size()));
        m_vOuvertes.push_back(&st);
        vConnexions.push_back(&st);
        ASSERT_NO_FATAL_FAILURE(OpenSession(st));
    }
    std::atomic<bool> bFin{false};
    std::atomic<int> nDevant{0};
    std::thread clDevant([&] {
        pgntest::CWitnessSession clSession;
        if (!clSession.sError().empty()) return;
        clSession.sRows("SET lock_timeout = 5000");
        for (int i = 0; !bFin; ++i) {
            // One to three identifiers past the last the sequence gave; refused when an add took it.
            const std::string s = clSession.sRows(std::string("INSERT INTO idc_piece SELECT last_value + ") +
                                                  std::to_string(1 + i % 3) +
                                                  ", 'devant' FROM \"idc_piece_IDPiece_seq\" RETURNING 1");
            if (s == "1;") ++nDevant;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    struct STResultat {
        std::map<int64_t, std::string> mapIds;
        std::vector<std::string> vEchecs;
    };
    const auto clDebut = std::chrono::steady_clock::now();
    const auto fnAjouts = [&](int nConnexion) {
        STResultat st;
        SConnexion& stC = *vConnexions[static_cast<size_t>(nConnexion)];
        INAConnectionDescription* piHote = stC.clHote.piHost();
        const bool bTransactions = nConnexion % 2 == 1;
        INAError* piErreur = nullptr;
        std::map<int64_t, std::string> mapEnCours;
        for (int n = 0; std::chrono::steady_clock::now() - clDebut < std::chrono::seconds(2); ++n) {
            if (bTransactions && n % 5 == 0 && !m_piDriver->bTransactionBegin(piHote, L"", piErreur)) {
                st.vEchecs.push_back(std::string("begin: ") + std::to_string(n));
                break;
            }
            const std::string sRef = std::string("c") + std::to_string(nConnexion) + "-" + std::to_string(n);
            const int64_t nId = nAjoute(stC, sRef.c_str(), piErreur);
            if (nId < 0) {
                const std::wstring s = sErreur(piErreur);
                st.vEchecs.push_back(sRef + ": " + std::string(s.begin(), s.end()));
                break;
            }
            if (!mapEnCours.emplace(nId, sRef).second)
                st.vEchecs.push_back(sRef + ": identifier given twice");
            if (bTransactions && n % 5 == 4) {
                if (!m_piDriver->bTransactionCommit(piHote, L"", piErreur)) {
                    st.vEchecs.push_back(std::string("commit: ") + std::to_string(n));
                    break;
                }
            }
            if (!bTransactions || n % 5 == 4) {
                st.mapIds.insert(mapEnCours.begin(), mapEnCours.end());
                mapEnCours.clear();
            }
        }
        if (bTransactions && !mapEnCours.empty()) {
            if (m_piDriver->bTransactionCommit(piHote, L"", piErreur))
                st.mapIds.insert(mapEnCours.begin(), mapEnCours.end());
            else
                st.vEchecs.push_back("last commit");
        }
        if (piErreur != nullptr) piErreur->Release();
        return st;
    };
    std::vector<std::future<STResultat>> vAjouts;
    for (int i = 0; i < knConnexions; ++i) vAjouts.push_back(std::async(std::launch::async, fnAjouts, i));
    std::vector<STResultat> vResultats;
    for (auto& cl : vAjouts) vResultats.push_back(cl.get());
    bFin = true;
    clDevant.join();

    std::map<int64_t, std::string> mapTous;
    size_t nAjouts = 0;
    for (const STResultat& st : vResultats) {
        EXPECT_TRUE(st.vEchecs.empty()) << st.vEchecs.front();
        nAjouts += st.mapIds.size();
        for (const auto& [nId, sRef] : st.mapIds)
            EXPECT_TRUE(mapTous.emplace(nId, sRef).second) << "identifier " << nId << " answered twice";
    }
    EXPECT_GT(nAjouts, 20u);
    EXPECT_GT(nDevant.load(), 0);
    // Every identifier answered holds the add's row, once.
    std::string sAttendu;
    for (const auto& [nId, sRef] : mapTous) sAttendu += std::to_string(nId) + "|" + sRef + ";";
    EXPECT_EQ(
        m_clTemoin.sRows("SELECT \"IDPiece\", \"Ref\" FROM idc_piece WHERE \"Ref\" <> 'devant' ORDER BY 1"),
        sAttendu);
    EXPECT_EQ(m_clTemoin.sRows("SELECT count(*) FROM idc_piece WHERE \"Ref\" = 'devant'"),
              std::to_string(nDevant.load()) + ";");
    for (SConnexion* pst : vConnexions) CloseSession(*pst);
}

// An identifier given far ahead of the sequence is kept without drawing the sequence up to it; an
// add that meets identifiers taken just ahead, with one far beyond them, goes past those just ahead
// only. Either way the sequence is never drawn millions of times for identifiers nobody may meet.
TEST_F(IdentifierConcurrency, IdentifiersFarAheadAreSkippedWhenMet) {
    constexpr unsigned IDAUTO_DONNE = 0x100;
    SConnexion& st = stNouvelle(L"loin");
    m_vOuvertes.push_back(&st);
    ASSERT_NO_FATAL_FAILURE(OpenSession(st));
    CNAKQRecord* pclRecord = nullptr;
    ASSERT_EQ(st.piTable->bGetRecord(&st.clContexte, &pclRecord, m_piError), 1) << sErreur(m_piError);
    const CAny clId = pgntest::clFixed(VG_I8, int64_t{10000000});
    const CAny clRef = pgntest::clTextA("donne");
    pclRecord->vSetItemValue(m_pclId, &clId, 0);
    pclRecord->vSetItemValue(m_pclRef, &clRef, 0);
    ASSERT_EQ(st.piTable->bSetRecord(&st.clContexte, pclRecord, m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(st.piTable->bQAjoute(&st.clContexte, IDAUTO_DONNE, SANS_BLOCAGE, m_piError), 1)
        << sErreur(m_piError);
    // Where the sequence stood was read by drawing once.
    EXPECT_EQ(nAjoute(st, "suivant", m_piError), 2) << sErreur(m_piError);

    ASSERT_EQ(m_clTemoin.sRows("INSERT INTO idc_piece VALUES (3, 'devant'), (4, 'devant'), (5, 'devant')"),
              "");
    EXPECT_EQ(nAjoute(st, "repris", m_piError), 6) << sErreur(m_piError);
    EXPECT_EQ(m_clTemoin.sRows("SELECT last_value FROM \"idc_piece_IDPiece_seq\""), "6;");
    EXPECT_EQ(
        m_clTemoin.sRows("SELECT \"IDPiece\", \"Ref\" FROM idc_piece WHERE \"Ref\" <> 'devant' ORDER BY 1"),
        "2|suivant;6|repris;10000000|donne;");
}

// The round trips a connection asks of the server for its adds, counted by a relay between the
// two: one per add, in autocommit as in a transaction, and an identifier found taken in a transaction
// is still recovered. In a transaction, the identifier's key of the driver's own table arbitrates
// the add's conflicts; on a table whose key the server checks only at the end of each statement
// (deferrable), the add runs under a savepoint that travels in the add's own message.
TEST_F(IdentifierConcurrency, AnAddCostsOneRoundTripInATransactionAsInAutocommit) {
    pgntest::CRelay clRelais(std::string(std::getenv("PGHOST")), std::atoi(std::getenv("PGPORT")), false);
    ASSERT_NE(clRelais.nPort(), 0);
    const struct {
        const char* pszCas;
        const char* pszTable;  // made again by the test's own session; null: the driver's
    } aCas[] = {
        {"the driver's table", nullptr},
        {"a deferrable key", kpszTableDifferee},
    };
    int nCas = 0;
    for (const auto& c : aCas) {
        SCOPED_TRACE(c.pszCas);
        if (c.pszTable != nullptr) {
            ASSERT_EQ(m_clTemoin.sRows("DROP TABLE idc_piece"), "");
            ASSERT_EQ(m_clTemoin.sRows(c.pszTable), "");
        }
        SConnexion& st = stNouvelle(L"compte" + std::to_wstring(nCas++),
                                    L"SSL Mode=disable;gssencmode=disable", clRelais.nPort());
        m_vOuvertes.push_back(&st);
        ASSERT_NO_FATAL_FAILURE(OpenSession(st));
        INAConnectionDescription* piHote = st.clHote.piHost();
        // The first add of the table in a transaction reads what it needs once.
        ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T", m_piError), 1) << sErreur(m_piError);
        ASSERT_GT(nAjoute(st, "premier", m_piError), 0) << sErreur(m_piError);

        constexpr int knAjouts = 5;
        // The round trips of the adds; each sends its INSERT once, the savepoint's message included.
        const auto nAllers = [&](const char* pszRef) {
            const int64_t nAvant = clRelais.nRoundTrips();
            const int64_t nInserts = clRelais.nInserts();
            for (int i = 0; i < knAjouts; ++i)
                EXPECT_GT(nAjoute(st, pszRef, m_piError), 0) << sErreur(m_piError);
            EXPECT_EQ(clRelais.nInserts() - nInserts, knAjouts) << pszRef;
            return clRelais.nRoundTrips() - nAvant;
        };
        EXPECT_EQ(nAllers("transaction"), knAjouts);
        ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T2", m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(nAllers("inner level"), knAjouts);

        // The next identifier taken behind the driver's back: the add inside the transaction recovers.
        const std::string sSuivant = m_clTemoin.sRows("SELECT last_value + 1 FROM \"idc_piece_IDPiece_seq\"");
        ASSERT_EQ(m_clTemoin.sRows("INSERT INTO idc_piece VALUES (" +
                                   sSuivant.substr(0, sSuivant.size() - 1) + ", 'devant')"),
                  "");
        EXPECT_GT(nAjoute(st, "repris", m_piError), 0) << sErreur(m_piError);
        EXPECT_EQ(m_piDriver->bTransactionCommit(piHote, L"T2", m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(m_piDriver->bTransactionCommit(piHote, L"T", m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(nAllers("autocommit"), knAjouts);
        EXPECT_EQ(m_clTemoin.sRows("SELECT count(*), count(DISTINCT \"IDPiece\") FROM idc_piece"),
                  std::to_string(3 * knAjouts + 3) + "|" + std::to_string(3 * knAjouts + 3) + ";");
        CloseSession(st);
    }
}

// Tables whose BEFORE INSERT row trigger takes the row from the add: a table partitioned the way it
// was done before the server had partitions, whose trigger sends the row to a child table (or drops
// it), and a partitioned table whose partition's trigger drops it. The server runs the INSERT once
// and hands no row back; the add answers as the server did, 1, in autocommit as in a transaction,
// with the identifier the server gave (the row's, where a row holds it) or the one given, and the
// table holds one row per add kept.
TEST_F(IdentifierConcurrency, AnAddWhoseRowATriggerTakesRunsOnceAndAnswersAsTheServerDid) {
    ASSERT_EQ(
        m_clTemoin.sRows("CREATE OR REPLACE FUNCTION idc_prend() RETURNS trigger LANGUAGE plpgsql AS $$ "
                         "BEGIN IF NEW.\"Ref\" LIKE 'perdu%' THEN RETURN NULL; END IF; "
                         "IF TG_TABLE_NAME = 'idc_piece' THEN INSERT INTO idc_piece_c VALUES (NEW.*); "
                         "RETURN NULL; END IF; RETURN NEW; END $$"),
        "");
    const struct {
        const char* pszCas;
        std::vector<std::string> vTable;  // the table made again
    } aCas[] = {
        {"a trigger sending the rows to a child table",
         {"CREATE TABLE idc_piece (\"IDPiece\" bigserial PRIMARY KEY, \"Ref\" varchar(20))",
          "CREATE TABLE idc_piece_c () INHERITS (idc_piece)",
          "CREATE TRIGGER idc_prend BEFORE INSERT ON idc_piece FOR EACH ROW EXECUTE FUNCTION idc_prend()"}},
        {"a partition's trigger",
         {"CREATE TABLE idc_piece (\"IDPiece\" bigserial PRIMARY KEY, \"Ref\" varchar(20)) "
          "PARTITION BY RANGE (\"IDPiece\")",
          "CREATE TABLE idc_piece_p PARTITION OF idc_piece FOR VALUES FROM (MINVALUE) TO (MAXVALUE)",
          "CREATE TRIGGER idc_prend BEFORE INSERT ON idc_piece_p FOR EACH ROW EXECUTE FUNCTION idc_prend()"}},
    };
    int nCas = 0;
    for (const auto& c : aCas) {
        SCOPED_TRACE(c.pszCas);
        ASSERT_EQ(m_clTemoin.sRows("DROP TABLE idc_piece CASCADE"), "");
        for (const std::string& sSQL : c.vTable) ASSERT_EQ(m_clTemoin.sRows(sSQL), "") << sSQL;
        SConnexion& st = stNouvelle(L"declencheur" + std::to_wstring(nCas++));
        m_vOuvertes.push_back(&st);
        ASSERT_NO_FATAL_FAILURE(OpenSession(st));
        INAConnectionDescription* piHote = st.clHote.piHost();
        std::map<int64_t, std::string> mapGardees;
        // Given past the identifiers the sequence gives before: the sequence moves past each.
        int64_t nDonne = 0;
        for (const bool bTransaction : {false, true}) {
            SCOPED_TRACE(bTransaction ? "in a transaction" : "in autocommit");
            const std::string sMode = bTransaction ? "-t" : "-a";
            if (bTransaction) {
                ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T", m_piError), 1) << sErreur(m_piError);
            }
            const std::string sGardee = "garde" + sMode;
            const int64_t nGardee = nAjoute(st, sGardee.c_str(), m_piError);
            EXPECT_GT(nGardee, 0) << sErreur(m_piError);
            mapGardees[nGardee] = sGardee;
            // The identifier of a row dropped is the last one the session drew.
            const int64_t nPerdue = nAjoute(st, ("perdu" + sMode).c_str(), m_piError);
            EXPECT_EQ(std::to_string(nPerdue) + ";",
                      m_clTemoin.sRows("SELECT last_value FROM \"idc_piece_IDPiece_seq\""))
                << sErreur(m_piError);
            const std::string sDonnee = "donne" + sMode;
            nDonne += 1000;
            EXPECT_EQ(nAjoute(st, sDonnee.c_str(), m_piError, nDonne), nDonne) << sErreur(m_piError);
            mapGardees[nDonne] = sDonnee;
            if (bTransaction) {
                EXPECT_EQ(m_piDriver->bTransactionCommit(piHote, L"T", m_piError), 1) << sErreur(m_piError);
            }
        }
        std::string sAttendu;
        for (const auto& [nId, sRef] : mapGardees) sAttendu += std::to_string(nId) + "|" + sRef + ";";
        EXPECT_EQ(m_clTemoin.sRows("SELECT \"IDPiece\", \"Ref\" FROM idc_piece ORDER BY 1"), sAttendu);
        CloseSession(st);
    }
}

// The trigger sends the row to a child table, and the column's default draws from a sequence the
// column does not own, which the server cannot name: the identifier the server gave cannot be read,
// and the add says so with its error, in autocommit as in a transaction, though its row was written
// once (and the transaction goes on).
TEST_F(IdentifierConcurrency, AnIdentifierThatCannotBeReadAfterATriggerTookTheRowIsTheAddsError) {
    for (const char* psz :
         {"CREATE OR REPLACE FUNCTION idc_prend() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN INSERT INTO "
          "idc_piece_c VALUES (NEW.*); RETURN NULL; END $$",
          "CREATE TABLE idc_piece_c () INHERITS (idc_piece)",
          "CREATE TRIGGER idc_prend BEFORE INSERT ON idc_piece FOR EACH ROW EXECUTE FUNCTION idc_prend()",
          "ALTER SEQUENCE \"idc_piece_IDPiece_seq\" OWNED BY NONE"})
        ASSERT_EQ(m_clTemoin.sRows(psz), "") << psz;
    SConnexion& st = stNouvelle(L"sans_sequence");
    m_vOuvertes.push_back(&st);
    ASSERT_NO_FATAL_FAILURE(OpenSession(st));
    INAConnectionDescription* piHote = st.clHote.piHost();
    for (const bool bTransaction : {false, true}) {
        SCOPED_TRACE(bTransaction ? "in a transaction" : "in autocommit");
        if (bTransaction) {
            ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T", m_piError), 1) << sErreur(m_piError);
        }
        EXPECT_EQ(nAjoute(st, bTransaction ? "t" : "a", m_piError), -1);
        ASSERT_NE(m_piError, nullptr);
        EXPECT_EQ(m_piError->dwGetErrorId(), 59u) << sErreur(m_piError);
        EXPECT_STREQ(m_piError->pszGetItemName(), L"IDPiece") << sErreur(m_piError);
        if (bTransaction) {
            EXPECT_EQ(m_piDriver->bTransactionCommit(piHote, L"T", m_piError), 1) << sErreur(m_piError);
        }
    }
    EXPECT_EQ(m_clTemoin.sRows("SELECT \"IDPiece\", \"Ref\" FROM ONLY idc_piece_c ORDER BY 1"), "1|a;2|t;");
}

// The identifier the sequence gives was taken ahead by another session, and the record's reference
// is another record's under a unique index: the add taken again with the next identifier is refused
// on the reference, and its error names the reference, not the identifier, in autocommit as in a
// transaction. Nothing is added.
TEST_F(IdentifierConcurrency, AfterATakenIdentifierTheErrorNamesTheKeyRefusedLast) {
    ASSERT_EQ(m_clTemoin.sRows("CREATE UNIQUE INDEX idc_piece_ref ON idc_piece (\"Ref\")"), "");
    ASSERT_EQ(m_clTemoin.sRows("INSERT INTO idc_piece (\"Ref\") VALUES ('double')"), "");
    SConnexion& st = stNouvelle(L"cles");
    m_vOuvertes.push_back(&st);
    ASSERT_NO_FATAL_FAILURE(OpenSession(st));
    INAConnectionDescription* piHote = st.clHote.piHost();
    for (const bool bTransaction : {false, true}) {
        SCOPED_TRACE(bTransaction ? "in a transaction" : "in autocommit");
        ASSERT_EQ(m_clTemoin.sRows("INSERT INTO idc_piece SELECT last_value + 1, 'devant' || last_value FROM "
                                   "\"idc_piece_IDPiece_seq\""),
                  "");
        if (bTransaction) {
            ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T", m_piError), 1) << sErreur(m_piError);
        }
        EXPECT_EQ(nAjoute(st, "double", m_piError), -1);
        ASSERT_NE(m_piError, nullptr);
        EXPECT_EQ(m_piError->eGetErrorType(), NA_ERRORTYPE_DUPLICATE) << sErreur(m_piError);
        EXPECT_STREQ(m_piError->pszGetItemName(), L"Ref") << sErreur(m_piError);
        if (bTransaction) {
            EXPECT_EQ(m_piDriver->bTransactionRollBack(piHote, L"T", m_piError), 1) << sErreur(m_piError);
        }
    }
    EXPECT_EQ(m_clTemoin.sRows("SELECT count(*), count(*) FILTER (WHERE \"Ref\" = 'double') FROM idc_piece"),
              "3|1;");
}

// Row security hides from the connection's role the rows that hold the identifiers ahead of the
// sequence: the server still refuses those identifiers, and each add finds a free one by what the
// server refuses, in autocommit as in a transaction, never giving one twice.
TEST_F(IdentifierConcurrency, IdentifiersHeldByRowsTheRoleCannotSeeAreSkippedAllTheSame) {
    ASSERT_EQ(m_clTemoin.sRows("DROP ROLE IF EXISTS pgn_idc_cache"), "");
    for (const char* psz : {"CREATE ROLE pgn_idc_cache LOGIN PASSWORD 'cache-pw'",
                            "GRANT SELECT, INSERT ON idc_piece TO pgn_idc_cache",
                            "GRANT USAGE ON SEQUENCE \"idc_piece_IDPiece_seq\" TO pgn_idc_cache",
                            "ALTER TABLE idc_piece ENABLE ROW LEVEL SECURITY",
                            "CREATE POLICY idc_visibles ON idc_piece USING (\"Ref\" <> 'cache')",
                            "INSERT INTO idc_piece SELECT n, 'cache' FROM generate_series(1, 300) n"})
        ASSERT_EQ(m_clTemoin.sRows(psz), "") << psz;
    SConnexion& stRole = stNouvelle(
        L"role",
        pgntest::STTestLogin{.sExtended = L"", .pszPassword = L"cache-pw", .pszUser = L"pgn_idc_cache"});
    m_vOuvertes.push_back(&stRole);
    ASSERT_NO_FATAL_FAILURE(OpenSession(stRole));
    INAConnectionDescription* piHote = stRole.clHote.piHost();
    std::map<int64_t, std::string> mapIds;
    for (const bool bTransaction : {false, true}) {
        SCOPED_TRACE(bTransaction ? "in a transaction" : "in autocommit");
        if (bTransaction) {
            // Hidden rows ahead again.
            ASSERT_EQ(m_clTemoin.sRows("INSERT INTO idc_piece SELECT last_value + n, 'cache' FROM "
                                       "\"idc_piece_IDPiece_seq\", generate_series(1, 300) n"),
                      "");
            ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T", m_piError), 1) << sErreur(m_piError);
        }
        for (int i = 0; i < 2; ++i) {
            const std::string sRef = std::string(bTransaction ? "t" : "a") + std::to_string(i);
            const int64_t nId = nAjoute(stRole, sRef.c_str(), m_piError);
            EXPECT_GT(nId, 0) << sErreur(m_piError);
            EXPECT_TRUE(mapIds.emplace(nId, sRef).second) << "identifier " << nId << " answered twice";
        }
        if (bTransaction) {
            EXPECT_EQ(m_piDriver->bTransactionCommit(piHote, L"T", m_piError), 1) << sErreur(m_piError);
        }
    }
    std::string sAttendu;
    for (const auto& [nId, sRef] : mapIds) sAttendu += std::to_string(nId) + "|" + sRef + ";";
    EXPECT_EQ(
        m_clTemoin.sRows("SELECT \"IDPiece\", \"Ref\" FROM idc_piece WHERE \"Ref\" <> 'cache' ORDER BY 1"),
        sAttendu);
    EXPECT_EQ(m_clTemoin.sRows("SELECT count(*) FROM idc_piece WHERE \"Ref\" = 'cache'"), "600;");
    CloseSession(stRole);
    EXPECT_EQ(m_clTemoin.sRows("DROP TABLE idc_piece"), "");
    EXPECT_EQ(m_clTemoin.sRows("DROP ROLE pgn_idc_cache"), "");
}

}  // namespace
