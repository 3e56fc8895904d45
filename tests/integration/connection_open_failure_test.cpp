// An open that fails leaves nothing that passes for open: not a session whose settings the server
// refused, not a connection the driver's table has lost while another thread waited on it. What
// stays on the server is read from pg_stat_activity through a session of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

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

using pgntest::sErreur;
using namespace pgntest::verbs;

class OpenFailure : public pgntest::CDriverRoadTest {
protected:
    // The sessions of an application name on the server, once those that are ending have gone.
    std::string sSessions(const std::string& sApplication, const char* pszExpected) {
        const std::string sSQL =
            "SELECT count(*) FROM pg_stat_activity WHERE application_name = '" + sApplication + "'";
        std::string s;
        for (int i = 0; i < 100; ++i) {
            s = m_clTemoin.sRows(sSQL);
            if (s == pszExpected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return s;
    }

    pgntest::CWitnessSession m_clTemoin;
};

// A statement timeout the server refuses (beyond its range) fails the open after the session was
// made. Every later verb must open again and fail the same way, never run on that session without
// the timeout.
TEST_F(OpenFailure, SettingRefusedAfterTheSessionWasMadeLeavesItClosed) {
    ASSERT_EQ(m_clTemoin.sError(), "");
    ASSERT_EQ(m_clTemoin.sRows("DROP TABLE IF EXISTS open_late"), "");
    pgntest::CTestConnection clHote(L"ZT Command Timeout=3000000;application_name=pgn_open_late");
    m_pclFichier = new tavrin::CRuntimeDataSourceDescription(L"OpenLate", L"open_late");
    pclAddItem(L"n", NA_IT_I4, 4);
    INATable* piTable = m_piDriver->piGetTable(clHote.piHost(), m_pclFichier, m_piError);
    ASSERT_NE(piTable, nullptr) << sErreur(m_piError);
    tavrin::CContext clContexte(1, 1);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(piTable->bQCreation(&clContexte, L"", m_piError), 0);
        EXPECT_NE(sErreur(m_piError).find(L"statement_timeout"), std::wstring::npos) << sErreur(m_piError);
        EXPECT_EQ(sSessions("pgn_open_late", "0;"), "0;") << "the refused session was kept";
    }
    EXPECT_EQ(m_clTemoin.sRows("SELECT count(*) FROM pg_class WHERE relname = 'open_late'"), "0;");
    // The runtime's own open says the same, and the connection leaves the driver's table.
    EXPECT_EQ(m_piDriver->bOpenConnection(clHote.piHost(), m_piError), 0);
    EXPECT_NE(sErreur(m_piError).find(L"statement_timeout"), std::wstring::npos) << sErreur(m_piError);
    EXPECT_EQ(m_piError->eGetErrorLevel(), NA_ERRORLEVEL_NONFATAL);
    EXPECT_EQ(CNADriver::s_pclDriver->_pclFindConnection(clHote.piHost()), nullptr);
    piTable->nExternalRelease();
}

// Two threads open one connection; the first one's connect fails (the relay in front of the server
// drops it) while the second waits on that open. The second then opens it, and the connection it
// opened is the one every later verb and close of the runtime reaches.
TEST_F(OpenFailure, SecondOpenerNeverHoldsAConnectionTheTableLost) {
    ASSERT_EQ(m_clTemoin.sError(), "");
    pgntest::CRelay clRelais(std::string(std::getenv("PGHOST")), std::atoi(std::getenv("PGPORT")), true);
    ASSERT_NE(clRelais.nPort(), 0);
    // One attempt per open: neither encryption is tried first.
    pgntest::CTestConnection clHote(L"SSL Mode=disable;gssencmode=disable;application_name=pgn_two_opens",
                                    nullptr, clRelais.nPort());

    int bPremier = -1, bSecond = -1;
    INAError* piErreurPremier = nullptr;
    INAError* piErreurSecond = nullptr;
    std::thread clPremier([&] { bPremier = m_piDriver->bOpenConnection(clHote.piHost(), piErreurPremier); });
    for (int i = 0; i < 500 && clRelais.nHeld() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(clRelais.nHeld(), 1);
    std::thread clSecond([&] { bSecond = m_piDriver->bOpenConnection(clHote.piHost(), piErreurSecond); });
    // The second is waiting on the first one's open when the relay lets it fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    clRelais.Release();
    clPremier.join();
    clSecond.join();
    EXPECT_EQ(bPremier, 0);
    EXPECT_EQ(bSecond, 1) << sErreur(piErreurSecond);
    if (piErreurPremier != nullptr) piErreurPremier->Release();
    if (piErreurSecond != nullptr) piErreurSecond->Release();

    // Another open of the runtime shares that session; closing both opens ends it.
    ASSERT_EQ(m_piDriver->bOpenConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sSessions("pgn_two_opens", "1;"), "1;");
    CNAConnectionDescription* pclConnexion = CNADriver::s_pclDriver->_pclFindConnection(clHote.piHost());
    ASSERT_NE(pclConnexion, nullptr);
    EXPECT_EQ(pclConnexion->bIsOpen(), 1);
    pclConnexion->nRelease();
    EXPECT_EQ(m_piDriver->bCloseConnection(clHote.piHost(), m_piError), 1);
    EXPECT_EQ(m_piDriver->bCloseConnection(clHote.piHost(), m_piError), 1);
    EXPECT_EQ(sSessions("pgn_two_opens", "0;"), "0;");
    EXPECT_EQ(CNADriver::s_pclDriver->_pclFindConnection(clHote.piHost()), nullptr);
}

// A table taken before an open of its connection failed (the driver then takes the connection out
// of its table) runs on the session the connection's transactions run on once an open succeeds:
// one session on the server, and a transaction begun and rolled back takes the table's add with
// it. The failed open is the runtime's, on the test's thread or on another one; then the runtime
// opens the connection again, or the table opens it first.
TEST_F(OpenFailure, ATableNeverKeepsAConnectionAFailedOpenDropped) {
    ASSERT_EQ(m_clTemoin.sError(), "");
    const std::string sRole = "pgn_open_flip";
    const auto sTemoin = [&](const std::string& sSQL) { return m_clTemoin.sRows(sSQL); };
    ASSERT_EQ(sTemoin("DROP TABLE IF EXISTS open_flip"), "");
    ASSERT_EQ(sTemoin("DROP ROLE IF EXISTS " + sRole), "");
    ASSERT_EQ(sTemoin("CREATE ROLE " + sRole + " LOGIN PASSWORD 'flip-pw'"), "");
    ASSERT_EQ(sTemoin("CREATE TABLE open_flip (\"IDFlip\" bigserial PRIMARY KEY, \"Ref\" varchar(20))"), "");
    ASSERT_EQ(sTemoin("GRANT ALL ON open_flip, \"open_flip_IDFlip_seq\" TO " + sRole), "");
    m_pclFichier = new tavrin::CRuntimeDataSourceDescription(L"Flip", L"open_flip");
    pclAddItem(L"IDFlip", NA_IT_IDAUTO, 8, {.bKey = true, .bPrimary = true, .bUnique = true});
    tavrin::CRuntimeItemDescription* pclRef = pclAddItem(L"Ref", NA_IT_TEXTE, 21);

    const struct {
        const char* pszCas;
        bool bAutreThread;  // the failed open runs on another thread
        bool bTableDabord;  // the table opens the connection before the runtime opens it again
    } aCas[] = {
        {"failed open on this thread, then the runtime's open", false, false},
        {"failed open on another thread, then the runtime's open", true, false},
        {"failed open, then the table's open first", false, true},
    };
    int nCas = 0;
    for (const auto& c : aCas) {
        SCOPED_TRACE(c.pszCas);
        const std::string sApplication = std::string("pgn_flip_") + std::to_string(nCas++);
        const std::wstring sExtended =
            L"application_name=" + std::wstring(sApplication.begin(), sApplication.end());
        const std::wstring sRoleW(sRole.begin(), sRole.end());
        pgntest::CTestConnection clHote(pgntest::STTestLogin{
            .sExtended = sExtended, .pszPassword = L"flip-pw", .pszUser = sRoleW.c_str()});
        INAConnectionDescription* piHote = clHote.piHost();
        ASSERT_EQ(sTemoin("ALTER ROLE " + sRole + " NOLOGIN"), "");
        INATable* piTable = m_piDriver->piGetTable(piHote, m_pclFichier, m_piError);
        ASSERT_NE(piTable, nullptr) << sErreur(m_piError);
        int bEchec = -1;
        if (c.bAutreThread) {
            std::thread clAutre([&] {
                INAError* piErreur = nullptr;
                bEchec = m_piDriver->bOpenConnection(piHote, piErreur);
                if (piErreur != nullptr) piErreur->Release();
            });
            clAutre.join();
        } else {
            bEchec = m_piDriver->bOpenConnection(piHote, m_piError);
        }
        EXPECT_EQ(bEchec, 0);
        EXPECT_EQ(CNADriver::s_pclDriver->_pclFindConnection(piHote), nullptr);
        ASSERT_EQ(sTemoin("ALTER ROLE " + sRole + " LOGIN"), "");

        tavrin::CContext clContexte(1, 1);
        if (c.bTableDabord) {
            ASSERT_EQ(piTable->bQOuvre(&clContexte, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
            ASSERT_EQ(m_piDriver->bOpenConnection(piHote, m_piError), 1) << sErreur(m_piError);
        } else {
            ASSERT_EQ(m_piDriver->bOpenConnection(piHote, m_piError), 1) << sErreur(m_piError);
            ASSERT_EQ(piTable->bQOuvre(&clContexte, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
        }
        EXPECT_EQ(sSessions(sApplication, "1;"), "1;");

        ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T", m_piError), 1) << sErreur(m_piError);
        CNAKQRecord* pclRecord = nullptr;
        ASSERT_EQ(piTable->bGetRecord(&clContexte, &pclRecord, m_piError), 1) << sErreur(m_piError);
        const CAny clRef = pgntest::clTextA("annulee");
        pclRecord->vSetItemValue(pclRef, &clRef, 0);
        ASSERT_EQ(piTable->bSetRecord(&clContexte, pclRecord, m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(piTable->bQAjoute(&clContexte, 0, SANS_BLOCAGE, m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(m_piDriver->bTransactionRollBack(piHote, L"T", m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(sTemoin("SELECT count(*) FROM open_flip"), "0;");
        EXPECT_EQ(sSessions(sApplication, "1;"), "1;");

        piTable->bQFerme(&clContexte, m_piError);
        piTable->nExternalRelease();
        EXPECT_EQ(m_piDriver->bCloseConnection(piHote, m_piError), 1);
        EXPECT_EQ(sSessions(sApplication, "0;"), "0;");
        sTemoin("DELETE FROM open_flip");
    }
    sTemoin("DROP TABLE IF EXISTS open_flip");
    sTemoin("DROP ROLE IF EXISTS " + sRole);
}

}  // namespace
