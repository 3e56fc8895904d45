// The throw-away server that scripts/test.sh starts is reachable with the settings it exports.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <string>

namespace {

TEST(Server, AcceptsConnectionsFromTheTestSettings) {
    ASSERT_NE(std::getenv("PGHOST"), nullptr) << "run the integration tests through scripts/test.sh";
    PGconn* pConn = PQconnectdb("");
    ASSERT_EQ(PQstatus(pConn), CONNECTION_OK) << PQerrorMessage(pConn);
    PGresult* pResult = PQexec(pConn, "SELECT current_setting('server_version_num')::int");
    ASSERT_EQ(PQresultStatus(pResult), PGRES_TUPLES_OK);
    EXPECT_GE(std::stoi(PQgetvalue(pResult, 0, 0)), 150000);
    PQclear(pResult);
    PQfinish(pConn);
}

}  // namespace
