// Each option of a connection's description, seen from the server's side: what the server says of
// the session (pg_stat_ssl, pg_stat_activity, SHOW, current_database()), and how its statements and
// its connect end when the option sets a limit. The cluster's certificates are made by
// scripts/pgcluster.sh, which names them in PGN_TLS_*.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "psql_test_server.h"
#include "test_sockets.h"
#include "witness_session.h"

namespace {

using pgntest::CTestConnection;
using pgntest::sQuery;
using pgntest::STTestLogin;

std::wstring sEnv(const char* pszName) {
    return pgntest::sEnvW(pszName);
}

double dSecondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Runs a statement on the connection; its error goes to pclError.
int bRun(CPSQLConnection* pcl, const wchar_t* pszSQL, CNAError* pclError) {
    auto* pclStatement = new CPSQLStatementSQL(pcl);
    pclStatement->AddRef();
    const int bRes =
        pclStatement->bExecuteDirect(pszSQL, nullptr, static_cast<NA_WRITEPARSEFLAGS>(0), pclError);
    pclStatement->nRelease();
    return bRes;
}

class ConnectionOption : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_clDriver.Start(); }
    static void TearDownTestSuite() { s_clDriver.Stop(); }
    void SetUp() override {
        if (!pgntest::bHasServer()) GTEST_SKIP() << "run the integration tests through scripts/test.sh";
        ASSERT_EQ(m_clTemoin.sError(), "");
    }

    static pgntest::CTestDriver s_clDriver;
    pgntest::CWitnessSession m_clTemoin;
};
pgntest::CTestDriver ConnectionOption::s_clDriver;

// The TLS cases need a client library with TLS. Debian's has it: only the Windows test library,
// built without, makes them skip.
class TLSOption : public ConnectionOption {
protected:
    void SetUp() override {
        ConnectionOption::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        CTestConnection cl(L"SSL Mode=require");
        CNAError clError;
        if (!cl->bOpen(&clError) && pgntest::sDump(clError).find(L"not compiled in") != std::wstring::npos) {
#ifdef _WIN32
            GTEST_SKIP() << "client library built without TLS";
#else
            FAIL() << "the client library has no TLS";
#endif
        }
        ASSERT_NE(std::getenv("PGN_TLS_CA"), nullptr)
            << "the test cluster has no certificates (scripts/pgcluster.sh)";
    }
};

// What the server knows of the session's encryption, for each mode, CA and certificate; or why the
// server or the client library refused it.
TEST_F(TLSOption, SessionIsEncryptedAndAuthenticatedAsTheOptionsSay) {
    const std::wstring sCA = L"SSL CA=" + sEnv("PGN_TLS_CA");
    const std::wstring sCertificate =
        L";SSL Cert=" + sEnv("PGN_TLS_CERT") + L";SSL Key=" + sEnv("PGN_TLS_KEY");
    const std::wstring sMoi = sEnv("PGUSER");
    const std::wstring sCertUser = sEnv("PGN_TLS_USER");
    struct {
        std::wstring sExtended;
        bool bCertUser;         // the role that logs in by certificate, with no password
        std::wstring sSession;  // "user encryption client-name", or empty when refused
        const wchar_t* pszWhy;  // what the refusal says
    } const aCas[] = {
        {L"SSL Mode=verify-full;" + sCA, false, sMoi + L" encrypted -", nullptr},
        {L"SSL Mode=disable", false, sMoi + L" plain -", nullptr},
        {L"SSL Mode=verify-full;SSL CA=" + sEnv("PGN_TLS_OTHER_CA"), false, L"",
         L"certificate verify failed"},
        {L"SSL Mode=disable", true, L"", L"no encryption"},
        {L"SSL Mode=verify-full;" + sCA, true, L"", L"certificate"},
        {L"SSL Mode=verify-full;" + sCA + sCertificate, true, sCertUser + L" encrypted /CN=" + sCertUser,
         nullptr},
    };
    for (const auto& c : aCas) {
        SCOPED_TRACE(testing::Message()
                     << c.sExtended.c_str() << (c.bCertUser ? " as the certificate role" : ""));
        CTestConnection cl(STTestLogin{.sExtended = c.sExtended,
                                       .pszPassword = c.bCertUser ? L"" : nullptr,
                                       .pszUser = c.bCertUser ? sCertUser.c_str() : nullptr});
        CNAError clError;
        const int bOpen = cl->bOpen(&clError);
        if (c.pszWhy != nullptr) {
            EXPECT_EQ(bOpen, 0);
            EXPECT_EQ(clError.nGetUserErrorCode(), 22u);
            EXPECT_NE(pgntest::sDump(clError).find(c.pszWhy), std::wstring::npos) << pgntest::sDump(clError);
            continue;
        }
        ASSERT_EQ(bOpen, 1) << pgntest::sDump(clError);
        EXPECT_EQ(sQuery(cl.pcl(),
                         L"SELECT current_user || ' ' || CASE WHEN ssl THEN 'encrypted' ELSE 'plain' "
                         L"END || ' ' || coalesce(client_dn, '-') FROM pg_stat_ssl "
                         L"WHERE pid = pg_backend_pid()"),
                  c.sSession);
    }
}

TEST_F(ConnectionOption, ApplicationNameIsTheSessionsName) {
    const std::string sSQL =
        "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'pgn options app'";
    CTestConnection cl(L"Application Name=pgn options app");
    CNAError clError;
    ASSERT_EQ(cl->bOpen(&clError), 1) << pgntest::sDump(clError);
    EXPECT_EQ(m_clTemoin.sRows(sSQL), "1;");
    EXPECT_EQ(sQuery(cl.pcl(), L"SHOW application_name"), L"pgn options app");
}

// The server cancels a statement that runs past the command timeout; the session goes on.
TEST_F(ConnectionOption, CommandTimeoutCancelsALongerStatement) {
    CTestConnection cl(L"ZT Command Timeout=1");
    CNAError clError;
    ASSERT_EQ(cl->bOpen(&clError), 1) << pgntest::sDump(clError);
    const auto t = std::chrono::steady_clock::now();
    EXPECT_EQ(bRun(cl.pcl(), L"SELECT pg_sleep(4)", &clError), 0);
    const double dSeconds = dSecondsSince(t);
    EXPECT_GE(dSeconds, 0.9);
    EXPECT_LT(dSeconds, 3.5);
    EXPECT_NE(pgntest::sDump(clError).find(L"canceling statement due to statement timeout"),
              std::wstring::npos)
        << pgntest::sDump(clError);
    EXPECT_EQ(sQuery(cl.pcl(), L"SELECT 'again'"), L"again");
}

// A write waiting on a row another session holds fails once the lock timeout has passed, and
// writes nothing. The command timeout is only there to end the wait should the lock timeout not.
TEST_F(ConnectionOption, LockTimeoutEndsAWaitForARow) {
    ASSERT_EQ(m_clTemoin.sRows("DROP TABLE IF EXISTS opt_lock"), "");
    ASSERT_EQ(m_clTemoin.sRows("CREATE TABLE opt_lock (id int PRIMARY KEY, v int)"), "");
    ASSERT_EQ(m_clTemoin.sRows("INSERT INTO opt_lock VALUES (1, 1)"), "");
    CTestConnection cl(L"ZT Lock Timeout=1;ZT Command Timeout=10");
    CNAError clError;
    ASSERT_EQ(cl->bOpen(&clError), 1) << pgntest::sDump(clError);
    ASSERT_EQ(m_clTemoin.sRows("BEGIN"), "");
    ASSERT_EQ(m_clTemoin.sRows("SELECT v FROM opt_lock WHERE id = 1 FOR UPDATE"), "1;");

    const auto t = std::chrono::steady_clock::now();
    EXPECT_EQ(bRun(cl.pcl(), L"UPDATE opt_lock SET v = 2 WHERE id = 1", &clError), 0);
    const double dSeconds = dSecondsSince(t);
    m_clTemoin.sRows("ROLLBACK");
    EXPECT_GE(dSeconds, 0.9);
    EXPECT_LT(dSeconds, 5);
    EXPECT_NE(pgntest::sDump(clError).find(L"canceling statement due to lock timeout"), std::wstring::npos)
        << pgntest::sDump(clError);
    EXPECT_EQ(m_clTemoin.sRows("SELECT v FROM opt_lock"), "1;");
    m_clTemoin.sRows("DROP TABLE opt_lock");
}

// A server that takes the connection and never answers: the open gives up once the connection
// timeout has passed. Should it not, the test closes the socket after a while, which ends the wait.
// libpq counts the timeout from the start of the current whole second, so the wait can end up to a
// second early.
TEST_F(ConnectionOption, ConnectionTimeoutEndsAnOpenThatNeverHearsBack) {
    pgntest::CSilentListener clSilence;
    ASSERT_NE(clSilence.nPort(), 0);
    CTestConnection cl(STTestLogin{.sExtended = L"ZT Connection Timeout=3", .nPort = clSilence.nPort()});
    CNAError clError;
    std::atomic<int> nOpen{-1};
    const auto t = std::chrono::steady_clock::now();
    std::thread clOpen([&] { nOpen = cl->bOpen(&clError); });
    while (nOpen == -1 && dSecondsSince(t) < 15) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double dSeconds = dSecondsSince(t);
    clSilence.Close();
    clOpen.join();
    EXPECT_EQ(nOpen, 0);
    EXPECT_GE(dSeconds, 1.9);
    EXPECT_LT(dSeconds, 7);
    EXPECT_EQ(clError.nGetUserErrorCode(), 22u);
    EXPECT_NE(pgntest::sDump(clError).find(L"timeout expired"), std::wstring::npos)
        << pgntest::sDump(clError);
    EXPECT_EQ(cl->bIsOpen(), 0);
}

// "Initial Catalog" names the database, over the description's own; it is not a keyword of libpq and
// never reaches it as one.
TEST_F(ConnectionOption, InitialCatalogIsTheSessionsDatabase) {
    m_clTemoin.sRows("DROP DATABASE IF EXISTS pgn_catalogue");
    ASSERT_EQ(m_clTemoin.sRows("CREATE DATABASE pgn_catalogue"), "");
    for (const wchar_t* pszBase : {L"", static_cast<const wchar_t*>(nullptr)}) {
        SCOPED_TRACE(pszBase != nullptr ? "no database in the description" : "the test database in it");
        CTestConnection cl(
            STTestLogin{.sExtended = L"Initial Catalog=pgn_catalogue", .pszDataBase = pszBase});
        CNAError clError;
        ASSERT_EQ(cl->bOpen(&clError), 1) << pgntest::sDump(clError);
        EXPECT_EQ(sQuery(cl.pcl(), L"SELECT current_database()"), L"pgn_catalogue");
    }
}

// An option the driver does not know reaches libpq as its own keyword with its value, quoted: here
// the server options of the session.
TEST_F(ConnectionOption, OtherOptionsReachTheServerAsTheirOwnPairs) {
    ASSERT_EQ(m_clTemoin.sRows("CREATE SCHEMA IF NOT EXISTS pgn_opt_schema"), "");
    CTestConnection cl(L"options=-c search_path=pgn_opt_schema -c lock_timeout=1234");
    CNAError clError;
    ASSERT_EQ(cl->bOpen(&clError), 1) << pgntest::sDump(clError);
    EXPECT_EQ(sQuery(cl.pcl(), L"SHOW search_path"), L"pgn_opt_schema");
    EXPECT_EQ(sQuery(cl.pcl(), L"SHOW lock_timeout"), L"1234ms");
}

}  // namespace
