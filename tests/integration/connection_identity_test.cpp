// Which connection a description reaches: two logins or two databases whose names differ only in
// case are different ones on the server, and each description must get its own session, never the
// other's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "driver_road_fixture.h"
#include "postgresql/psql_statement_sql.h"
#include "values/any.h"

namespace {

using pgntest::sErreur;

// The login and the database of a connection's session, "user@database".
std::wstring sSession(CNAConnectionDescription* pcl) {
    // The cast is unchecked, so pcl must really be a CPSQLConnection. The reference taken by
    // AddRef is given back by nRelease on the single way out.
    auto* pclStatement = new CPSQLStatementSQL(static_cast<CPSQLConnection*>(pcl));
    pclStatement->AddRef();
    CAny clValue;
    CNAError clError;
    // This text stays when the query fails. It cannot equal a "user@database" pair, so the
    // caller's comparison fails and shows it.
    std::wstring s = L"(failed)";
    if (pclStatement->bGetRequestedValue(&clValue, 0, L"SELECT current_user || '@' || current_database()",
                                         &clError)) {
        const wchar_t* psz = nullptr;
        // The text is copied into s, so the result does not depend on clValue, which dies with
        // this function.
        s = clValue->nGetPCWSTR(&psz) == VG_OK && psz != nullptr ? psz : L"";
    }
    pclStatement->nRelease();
    return s;
}

class ConnectionIdentity : public pgntest::CDriverRoadTest {};

TEST_F(ConnectionIdentity, NamesDifferingInCaseAreOtherSessions) {
    pgntest::CTestConnection clAdmin;
    OpenSQL(clAdmin.piHost());
    // A fatal assertion inside OpenSQL only leaves that helper, so the test has to stop here
    // itself.
    ASSERT_FALSE(HasFatalFailure());
    // PostgreSQL folds unquoted names to lower case, so only the quoted forms create upper-case
    // ones. The drops come before the creates so that leftovers of an earlier run do not make them
    // fail.
    for (const wchar_t* psz :
         {L"DROP DATABASE IF EXISTS pgn_case", L"DROP DATABASE IF EXISTS \"PGN_CASE\"",
          L"CREATE DATABASE pgn_case", L"CREATE DATABASE \"PGN_CASE\"", L"DROP ROLE IF EXISTS pgn_alice",
          L"DROP ROLE IF EXISTS \"PGN_ALICE\"", L"CREATE ROLE pgn_alice LOGIN PASSWORD 'alice-minuscule'",
          L"CREATE ROLE \"PGN_ALICE\" LOGIN PASSWORD 'ALICE-MAJUSCULE'"})
        Run(psz);

    const std::wstring sMoi = pgntest::sEnvW("PGUSER");
    const std::wstring sMotDePasse = pgntest::sEnvW("PGPASSWORD");
    const std::wstring sBase = pgntest::sEnvW("PGDATABASE");
    // The database is given in the description's own field, or as "Initial Catalog" among the
    // extended information.
    struct STLogin {
        std::wstring sUser;
        std::wstring sPassword;
        std::wstring sBase;
        bool bCatalogue = false;
    };
    // Each case varies one thing: the first the login, on a shared database, the other two the
    // database, under a shared login. The two roles have different passwords, so one role's
    // password does not open the other.
    struct {
        STLogin stA;
        STLogin stB;
    } const aCas[] = {
        {{L"pgn_alice", L"alice-minuscule", sBase}, {L"PGN_ALICE", L"ALICE-MAJUSCULE", sBase}},
        {{sMoi, sMotDePasse, L"pgn_case"}, {sMoi, sMotDePasse, L"PGN_CASE"}},
        {{sMoi, sMotDePasse, L"pgn_case", true}, {sMoi, sMotDePasse, L"PGN_CASE", true}},
    };
    for (const auto& c : aCas) {
        // Builds a new description for each call; the loop gives it back with nExternalRelease
        // once its connection is closed.
        auto Description = [&](const STLogin& st) {
            auto* pi = new tavrin::CConnectionDescription;
            pi->Server(pgntest::sEnvW("PGHOST", "127.0.0.1").c_str())
                .Port(std::atoi(std::getenv("PGPORT")))
                .DataBase(st.bCatalogue ? L"" : st.sBase.c_str())
                .User(st.sUser.c_str())
                .Password(st.sPassword.c_str())
                .ExtendedInfo((pgntest::sClientLibraryOption() +
                               (st.bCatalogue ? L"Initial Catalog=" + st.sBase + L";" : std::wstring()))
                                  .c_str());
            return pi;
        };
        tavrin::CConnectionDescription* piA = Description(c.stA);
        tavrin::CConnectionDescription* piB = Description(c.stB);
        // Counts are compared with this starting value, so connections already open do not matter.
        const uint32_t nAvant = CNADriver::s_pclDriver->dwGetNbConnection();
        ASSERT_EQ(m_piDriver->bOpenConnection(piA, m_piError), 1) << sErreur(m_piError);
        ASSERT_EQ(m_piDriver->bOpenConnection(piB, m_piError), 1) << sErreur(m_piError);
        // Both are open at once here: if B had been given A's session, the count would have grown
        // by 1, not 2.
        EXPECT_EQ(CNADriver::s_pclDriver->dwGetNbConnection(), nAvant + 2);
        CNAConnectionDescription* pclA = CNADriver::s_pclDriver->_pclFindConnection(piA);
        CNAConnectionDescription* pclB = CNADriver::s_pclDriver->_pclFindConnection(piB);
        ASSERT_NE(pclA, nullptr);
        ASSERT_NE(pclB, nullptr);
        EXPECT_NE(pclA, pclB);
        // Distinct objects are not proof enough, so the server is asked: in the first case A must
        // answer pgn_alice and B PGN_ALICE, each followed by "@" and the shared database.
        EXPECT_EQ(sSession(pclA), c.stA.sUser + L"@" + c.stA.sBase);
        EXPECT_EQ(sSession(pclB), c.stB.sUser + L"@" + c.stB.sBase);
        // These releases pair with the two _pclFindConnection calls and come before the
        // connections are closed.
        pclA->nRelease();
        pclB->nRelease();
        EXPECT_EQ(m_piDriver->bCloseConnection(piA, m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(m_piDriver->bCloseConnection(piB, m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(CNADriver::s_pclDriver->dwGetNbConnection(), nAvant);
        piA->nExternalRelease();
        piB->nExternalRelease();
    }
}

}  // namespace
