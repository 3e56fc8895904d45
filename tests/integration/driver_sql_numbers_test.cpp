// The SQL driver as the runtime's SQL functions use it, on the test server: connections and
// statements by number, rows, values, result descriptions, table locks and transactions.
#include <gtest/gtest.h>

#include <string>

#include "driver/driver_sql.h"
#include "driver/na_error.h"
#include "driver_road_fixture.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "psql_test_server.h"
#include "values/any.h"

namespace {

using pgntest::sErreur;
using pgntest::sTexte;

// Drives the SQL driver through plain numbers: an open writes a connection number, an execute on
// it writes a statement number, and the fetch, value and free calls take both. The tests follow
// one SELECT from execution to its freed number, take table locks outside and inside a
// transaction, and check what a refused open leaves behind. Calls answer 1 or 0 and share the
// fixture's error pointer, so a 0 from a fetch means the end of the data only when that pointer
// has not changed. The tables are temporary and belong to the session that made them, so no test
// drops them.
class DriverSQLNumbers : public pgntest::CDriverRoadTest {
protected:
    // Runs a statement that gives no result; fails the test on an error.
    void Run(int nConnection, const wchar_t* pszSQL) {
        // Starts at -1 so that the 0 expected below must have been written by the call; 0 is the
        // number of a statement without a result.
        int nStatement = -1;
        // A fatal assertion in a helper leaves only the helper: the calling test goes on to its
        // next line.
        ASSERT_EQ(m_pclSQL->bExecute(&nStatement, nConnection, pszSQL, nullptr, 0, m_piError), 1)
            << sErreur(m_piError);
        EXPECT_EQ(nStatement, 0) << pszSQL;
    }
};

TEST_F(DriverSQLNumbers, StatementsRowsAndDescriptions) {
    pgntest::CTestConnection clHote;
    int nConnection = 0;
    ASSERT_EQ(m_pclSQL->bOpenConnection(&nConnection, clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    ASSERT_GT(nConnection, 0);
    int nAutre = 0;
    ASSERT_EQ(m_pclSQL->bOpenConnection(&nAutre, clHote.piHost(), m_piError), 1);
    EXPECT_NE(nAutre, nConnection) << "every open makes a connection of its own";

    Run(nConnection, L"CREATE TEMP TABLE sqlnum (a int PRIMARY KEY, b text)");
    Run(nConnection, L"INSERT INTO sqlnum VALUES (1, 'un'), (2, 'deux')");

    int nStatement = 0;
    ASSERT_EQ(m_pclSQL->bExecute(&nStatement, nConnection, L"SELECT a, b FROM sqlnum ORDER BY a", nullptr, 0,
                                 m_piError),
              1)
        << sErreur(m_piError);
    ASSERT_NE(nStatement, 0);
    int nColonnes = 0;
    EXPECT_EQ(m_pclSQL->bGetColumnNbr(&nColonnes, nConnection, nStatement, 0, m_piError), 1);
    EXPECT_EQ(nColonnes, 2);
    CAny clValeur;
    // Columns are numbered from 1 here, so 2 is "b"; the item description further down counts from
    // 0 and gives 1 for the same column.
    EXPECT_EQ(m_pclSQL->bGetColumnName(&clValeur, nConnection, nStatement, 2, 0, m_piError), 1);
    EXPECT_EQ(sTexte(clValeur), L"b");

    EXPECT_EQ(m_pclSQL->bFetch(nConnection, nStatement, 0, m_piError), 1);
    EXPECT_EQ(m_pclSQL->bGetValue(&clValeur, nConnection, nStatement, 1, 0, m_piError), 1);
    EXPECT_EQ(sTexte(clValeur), L"1");
    EXPECT_EQ(m_pclSQL->bFetch(nConnection, nStatement, 0, m_piError), 1);
    // Reads the row the last fetch moved to, its values joined by the separator: 2 and 'deux' give
    // "2|deux".
    EXPECT_EQ(m_pclSQL->bGetRow(&clValeur, nConnection, nStatement, L"|", 0, 0, m_piError), 1);
    EXPECT_EQ(sTexte(clValeur), L"2|deux");
    INAError* piAvant = m_piError;
    EXPECT_EQ(m_pclSQL->bFetch(nConnection, nStatement, 0, m_piError), 0);
    EXPECT_EQ(m_piError, piAvant) << "the end of the data hands out no error";

    // The result's description: named after the statement, one item per column.
    INADataSourceDescription* piDesc = m_pclSQL->piGetTableDesc(nConnection, nStatement, 0, m_piError);
    ASSERT_NE(piDesc, nullptr) << sErreur(m_piError);
    EXPECT_EQ(piDesc->nGetNumItems(), 2);
    // The column is "b" and is asked for as "B", so the lookup must not depend on case.
    INAItemDescription* piB = piDesc->piNAGetItem(L"B");
    ASSERT_NE(piB, nullptr);
    EXPECT_EQ(piB->nGetPhysicalIndice(), 1);
    // The item is a reference of its own, given back separately from the description.
    piB->nExternalRelease();
    EXPECT_NE(std::wstring(piDesc->pszGetLogicalName()), L"");
    piDesc->nExternalRelease();

    // A SELECT without rows still has a statement; a freed number is unknown afterwards.
    int nVide = 0;
    ASSERT_EQ(
        m_pclSQL->bExecute(&nVide, nConnection, L"SELECT a FROM sqlnum WHERE a > 5", nullptr, 0, m_piError),
        1);
    EXPECT_NE(nVide, 0);
    EXPECT_EQ(m_pclSQL->bFetch(nConnection, nVide, 0, m_piError), 0);
    EXPECT_EQ(m_pclSQL->bFreeStmt(nConnection, nVide, 0, m_piError), 1);
    // Freeing an unknown number still answers 1.
    EXPECT_EQ(m_pclSQL->bFreeStmt(nConnection, nVide, 0, m_piError), 1);
    EXPECT_EQ(m_pclSQL->bGetColumnNbr(&nColonnes, nConnection, nVide, 0, m_piError), 1);
    // The variable held 2 from the first statement, so the 0 shows that the call writes its result
    // even for an unknown number.
    EXPECT_EQ(nColonnes, 0);
    EXPECT_EQ(m_pclSQL->bFreeStmt(nConnection, nStatement, 0, m_piError), 1);

    EXPECT_EQ(m_pclSQL->bCloseConnection(nAutre, m_piError), 1);
    EXPECT_EQ(m_pclSQL->bCloseConnection(nConnection, m_piError), 1);
    // Closing a number twice also succeeds.
    EXPECT_EQ(m_pclSQL->bCloseConnection(nConnection, m_piError), 1);
}

TEST_F(DriverSQLNumbers, TableLocksNeedATransaction) {
    pgntest::CTestConnection clHote;
    int nConnection = 0;
    ASSERT_EQ(m_pclSQL->bOpenConnection(&nConnection, clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    Run(nConnection, L"CREATE TEMP TABLE sqllock (a int)");

    // PostgreSQL holds a table lock only until the transaction ends, so the call is refused
    // without one, and the error names the table.
    EXPECT_EQ(m_pclSQL->bSQLBloqueTable(nConnection, L"sqllock", 0, m_piError), 0);
    ASSERT_NE(m_piError, nullptr);
    EXPECT_EQ(m_piError->dwGetErrorId(), 29u);
    EXPECT_NE(sErreur(m_piError).find(L"Il faut appeler SQLTransaction avant SQLBloque."),
              std::wstring::npos);
    EXPECT_STREQ(m_piError->pszGetLogicalTableName(), L"sqllock");

    ASSERT_EQ(m_pclSQL->bTrsBegin(nullptr, nConnection, 0, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(m_pclSQL->bSQLBloqueTable(nConnection, L"sqllock", 0, m_piError), 1) << sErreur(m_piError);
    // Takes a SELECT instead of a table name; the lock this session already holds on the table
    // does not block it.
    EXPECT_EQ(m_pclSQL->bSQLBloqueRequete(nConnection, L"SELECT a FROM sqllock", 0, m_piError), 1)
        << sErreur(m_piError);
    EXPECT_EQ(m_pclSQL->bTrsRollBack(nConnection, 0, 0, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(m_pclSQL->bCloseConnection(nConnection, m_piError), 1);
}

TEST_F(DriverSQLNumbers, AFailedOpenLeavesNoNumber) {
    pgntest::CTestConnection clHote(L"", nullptr, 1);
    int nConnection = -1;
    EXPECT_EQ(m_pclSQL->bOpenConnection(&nConnection, clHote.piHost(), m_piError), 0);
    // The -1 set before the call must become 0, which no open connection uses.
    EXPECT_EQ(nConnection, 0);
    ASSERT_NE(m_piError, nullptr);
    EXPECT_EQ(m_piError->eGetErrorLevel(), NA_ERRORLEVEL_NONFATAL);
}

}  // namespace
