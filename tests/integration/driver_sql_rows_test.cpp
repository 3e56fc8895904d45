// The rows of the runtime's SQL statements on the test server: a single SELECT is read one row at a
// time as the server sends it, and nothing of that shows to the runtime: the rows, their texts, the
// server's errors and the other commands of the same connection come out as they do from a result
// read whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/driver_sql.h"
#include "driver/na_error.h"
#include "driver_road_fixture.h"
#include "postgresql/psql_statement_sql.h"
#include "psql_test_server.h"
#include "values/any.h"

namespace {

using pgntest::sErreur;
using pgntest::sTexte;

class DriverSQLRows : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        pgntest::CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        OpenSQL(m_clHote.piHost());
    }

    int nExecute(const wchar_t* pszSQL) {
        int nStatement = -1;
        EXPECT_EQ(m_pclSQL->bExecute(&nStatement, m_nSQL, pszSQL, nullptr, 0, m_piError), 1)
            << sErreur(m_piError) << L" in " << pszSQL;
        return nStatement;
    }
    // The next row as bGetRow gives it ("(end)" past the last one).
    std::wstring sNextRow(int nStatement) {
        if (!m_pclSQL->bFetch(m_nSQL, nStatement, 0, m_piError)) return L"(end)";
        CAny clLigne;
        if (!m_pclSQL->bGetRow(&clLigne, m_nSQL, nStatement, L"|", 0, 0, m_piError))
            return L"(no row: " + sErreur(m_piError) + L")";
        return sTexte(clLigne);
    }
    // Every row, "a|b;" each.
    std::wstring sRows(const wchar_t* pszSQL) {
        const int nStatement = nExecute(pszSQL);
        std::wstring s;
        for (std::wstring sLigne = sNextRow(nStatement); sLigne != L"(end)"; sLigne = sNextRow(nStatement))
            s += sLigne + L";";
        m_pclSQL->bFreeStmt(m_nSQL, nStatement, 0, m_piError);
        return s;
    }

    pgntest::CTestConnection m_clHote;
};

TEST_F(DriverSQLRows, EveryRowsTextIsTheTextOfItsValues) {
    // Each kind of value the server writes, NULLs and empty texts among them: the row as one text
    // must be the values read one by one, joined.
    const wchar_t* pszSelect =
        L"SELECT * FROM (VALUES "
        L"(1, 'plain', 'Orl\u00e9ans \u20ac \U0001F600', NULL::int, 12.50::numeric(10,2), date '2024-02-29', "
        L"time '12:34:56.5', timestamp '1999-12-31 23:59:59', true, decode('0102', 'hex'), "
        L"'0123abcd-0000-4000-8000-00000000cafe'::uuid, interval '1 day 2 hours', "
        L"'-9223372036854775808'::int8), "
        L"(2, '', '', 7, NULL, NULL, NULL, NULL, false, NULL, NULL, NULL, 0)) AS v ORDER BY 1";
    const int nStatement = nExecute(pszSelect);
    int nColonnes = 0;
    ASSERT_EQ(m_pclSQL->bGetColumnNbr(&nColonnes, m_nSQL, nStatement, 0, m_piError), 1);
    ASSERT_EQ(nColonnes, 13);
    int nLignes = 0;
    while (m_pclSQL->bFetch(m_nSQL, nStatement, 0, m_piError)) {
        ++nLignes;
        std::wstring sAttendu;
        for (int c = 0; c < nColonnes; ++c) {
            CAny clValeur;
            // The runtime numbers the columns from 1.
            ASSERT_EQ(m_pclSQL->bGetValue(&clValeur, m_nSQL, nStatement, static_cast<unsigned>(c + 1), 0,
                                          m_piError),
                      1)
                << sErreur(m_piError);
            if (c > 0) sAttendu += L"|";
            if (!clValeur.bEstNull()) sAttendu += sTexte(clValeur);
        }
        CAny clLigne;
        ASSERT_EQ(m_pclSQL->bGetRow(&clLigne, m_nSQL, nStatement, L"|", 0, 0, m_piError), 1)
            << sErreur(m_piError);
        EXPECT_EQ(sTexte(clLigne), sAttendu);
    }
    EXPECT_EQ(nLignes, 2);
    m_pclSQL->bFreeStmt(m_nSQL, nStatement, 0, m_piError);
}

TEST_F(DriverSQLRows, OtherCommandsOfTheConnectionRunWhileRowsAreStillComing) {
    nExecute(L"CREATE TEMP TABLE rows_pending (n int)");
    const int nLong = nExecute(L"SELECT g FROM generate_series(1, 2000) AS g ORDER BY g");
    EXPECT_EQ(sNextRow(nLong), L"1");
    EXPECT_EQ(sNextRow(nLong), L"2");
    // A write, a second SELECT read whole and a transaction on the same connection meanwhile.
    nExecute(L"INSERT INTO rows_pending VALUES (10), (20)");
    EXPECT_EQ(sRows(L"SELECT n FROM rows_pending ORDER BY n"), L"10;20;");
    int nTransaction = 0;
    ASSERT_EQ(m_pclSQL->bTrsBegin(&nTransaction, m_nSQL, 0, m_piError), 1) << sErreur(m_piError);
    nExecute(L"DELETE FROM rows_pending WHERE n = 10");
    ASSERT_EQ(m_pclSQL->bTrsCommit(m_nSQL, nTransaction, 0, m_piError), 1) << sErreur(m_piError);
    // The first statement goes on from its third row to its last, nothing lost.
    int nSuite = 3;
    int nLus = 0;
    for (std::wstring s = sNextRow(nLong); s != L"(end)"; s = sNextRow(nLong), ++nSuite, ++nLus)
        ASSERT_EQ(s, std::to_wstring(nSuite));
    EXPECT_EQ(nLus, 1998);
    m_pclSQL->bFreeStmt(m_nSQL, nLong, 0, m_piError);

    // A statement freed half way leaves the connection ready for the next one.
    const int nMoitie = nExecute(L"SELECT g FROM generate_series(1, 5000) AS g");
    EXPECT_EQ(sNextRow(nMoitie), L"1");
    m_pclSQL->bFreeStmt(m_nSQL, nMoitie, 0, m_piError);
    EXPECT_EQ(sRows(L"SELECT n FROM rows_pending"), L"20;");
}

// Rows kept in memory while another command runs read as the same statement read without a pause:
// every kind of value, NULLs, empty texts and values longer than the store's blocks; an error the
// server sends after them comes at the fetch that meets it.
TEST_F(DriverSQLRows, RowsKeptAsideReadAsTheyCame) {
    const wchar_t* pszSelect =
        L"SELECT g, CASE WHEN g % 5 = 0 THEN NULL ELSE 'Orl\u00e9ans ' || g END, CASE WHEN g % 7 = 0 THEN '' "
        L"END, "
        L"CASE WHEN g % 500 = 1 THEN repeat('x', 100000 + g) END, g % 3 = 0, decode(to_hex(g), 'escape'), "
        L"date '2000-01-01' + g, (g * 1.25)::numeric(12,2) FROM generate_series(1, 3000) AS g ORDER BY g";
    const std::wstring sAttendu = sRows(pszSelect);
    ASSERT_EQ(std::count(sAttendu.begin(), sAttendu.end(), L';'), 3000);

    const int nStatement = nExecute(pszSelect);
    std::wstring s;
    for (int i = 0; i < 2; ++i) s += sNextRow(nStatement) + L";";
    EXPECT_EQ(sRows(L"SELECT 'meanwhile'"), L"meanwhile;");
    for (std::wstring sLigne = sNextRow(nStatement); sLigne != L"(end)"; sLigne = sNextRow(nStatement))
        s += sLigne + L";";
    m_pclSQL->bFreeStmt(m_nSQL, nStatement, 0, m_piError);
    EXPECT_TRUE(s == sAttendu) << "the rows differ from the first on, at " << s.size() << " / "
                               << sAttendu.size();

    const int nEchec = nExecute(L"SELECT 10 / (1500 - g) FROM generate_series(1, 2000) AS g");
    EXPECT_EQ(sNextRow(nEchec), L"0");
    EXPECT_EQ(sRows(L"SELECT 'meanwhile'"), L"meanwhile;");
    int nLus = 1;
    while (m_pclSQL->bFetch(m_nSQL, nEchec, 0, m_piError)) ++nLus;
    EXPECT_EQ(nLus, 1499);
    ASSERT_NE(m_piError, nullptr);
    EXPECT_NE(sErreur(m_piError).find(L"22012"), std::wstring::npos) << sErreur(m_piError);
    m_pclSQL->bFreeStmt(m_nSQL, nEchec, 0, m_piError);
}

TEST_F(DriverSQLRows, AnErrorPartWayIsTheServersErrorNotAnEndOfRows) {
    // The server sends the rows before the one that fails, then its error.
    const int nStatement = nExecute(L"SELECT 10 / (3 - g) FROM generate_series(1, 5) AS g");
    ASSERT_NE(nStatement, 0);
    EXPECT_EQ(sNextRow(nStatement), L"5");
    EXPECT_EQ(sNextRow(nStatement), L"10");
    EXPECT_EQ(m_pclSQL->bFetch(m_nSQL, nStatement, 0, m_piError), 0);
    ASSERT_NE(m_piError, nullptr);
    EXPECT_EQ(m_piError->dwGetErrorId(), 80u);
    EXPECT_NE(sErreur(m_piError).find(L"22012"), std::wstring::npos) << sErreur(m_piError);
    m_pclSQL->bFreeStmt(m_nSQL, nStatement, 0, m_piError);
    // The connection is usable after it.
    EXPECT_EQ(sRows(L"SELECT 'ok'"), L"ok;");

    // An error before the first row fails the execution, as it always did.
    int nEchec = -1;
    EXPECT_EQ(m_pclSQL->bExecute(&nEchec, m_nSQL, L"SELECT 1 / 0", nullptr, 0, m_piError), 0);
    EXPECT_EQ(m_piError->dwGetErrorId(), 80u);
}

TEST_F(DriverSQLRows, SeveralStatementsInOneTextAnswerWithTheLast) {
    EXPECT_EQ(sRows(L"SELECT 1; SELECT 2 UNION SELECT 3 ORDER BY 1"), L"2;3;");
    EXPECT_EQ(sRows(L"SELECT 'a;b' AS \"c;d\" -- a comment; with a semicolon\n;"), L"a;b;");
}

TEST(SingleStatement, TextsTheDriverMayReadRowByRow) {
    struct STCase {
        const char* pszSQL;
        bool bSingle;
    };
    const STCase astCases[] = {
        {"", true},
        {"SELECT 1", true},
        {"SELECT 1;", true},
        {"SELECT 1 ;  \n -- done\n", true},
        {"SELECT ';' , \"a;b\", 'it''s' /* ; /* nested ; */ still ; */ FROM t", true},
        {"SELECT 1; SELECT 2", false},
        {"SELECT 1;;x", false},
        {"INSERT INTO t VALUES (1); --\nSELECT 2", false},
        // What the server's settings could read either way is left to the whole reading.
        {"SELECT 'a\\'; SELECT 1", false},
        {"SELECT E'\\n'", false},
        {"SELECT $$;$$", false},
        {"SELECT $1", false},
        {"SELECT 'unterminated", false},
        {"SELECT 1 /* unterminated", false},
    };
    for (const STCase& st : astCases)
        EXPECT_EQ(CPSQLStatementSQL::s_bSingleStatement(st.pszSQL), st.bSingle) << st.pszSQL;
}

}  // namespace
