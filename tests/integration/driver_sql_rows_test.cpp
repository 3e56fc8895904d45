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
#include "postgresql/psql_statement_text.h"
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

// Texts read before they are sent as the server reads them, in the session's client encoding and
// under its reading of backslashes: a COPY among several statements is refused before anything
// runs, what only looks like one runs, and a text of several statements is never read as one
// (whose rows would be the first statement's, and a later statement's error lost). What ran is
// read from the server.
TEST_F(DriverSQLRows, TextsAreReadAsTheServerReadsThem) {
    struct STCase {
        int nCodePage;
        const wchar_t* pszEncoding;
        const wchar_t* pszStandard;  // standard_conforming_strings
        const wchar_t* pszSQL;
        const wchar_t* pszRows;  // the rows answered; null when the text fails with nError
        unsigned nError;
        const wchar_t* pszLeft;  // the rows left in the table
    };
    const STCase astCases[] = {
        // An escaped text continued on the next line keeps its escapes: the COPY is a statement.
        {65001, L"UTF8", L"on",
         L"SELECT E'a'\n'\\';SELECT ';COPY pgn_reading TO STDOUT;DELETE FROM pgn_reading", nullptr, 8,
         L"1,2,3"},
        {65001, L"UTF8", L"off",
         L"SELECT E'a'\n'\\';SELECT ';COPY pgn_reading TO STDOUT;DELETE FROM pgn_reading", nullptr, 8,
         L"1,2,3"},
        {65001, L"UTF8", L"on",
         L"SELECT E'a' -- note\n'\\';SELECT ';COPY pgn_reading TO STDOUT;DELETE FROM pgn_reading", nullptr, 8,
         L"1,2,3"},
        // ... and the COPY a continued text holds is none.
        {65001, L"UTF8", L"on",
         L"SELECT E'x'\n'\\'; COPY pgn_reading TO STDOUT; SELECT '; DELETE FROM pgn_reading WHERE id = 1; "
         L"SELECT count(*) FROM pgn_reading",
         L"2;", 0, L"2,3"},
        // A dollar-quote tag whose character's second byte is a backslash: 932 and 936.
        {932, L"SJIS", L"on",
         L"SELECT $\u30bd$'$\u30bd$; COPY pgn_reading TO STDOUT; DELETE FROM pgn_reading", nullptr, 8,
         L"1,2,3"},
        {932, L"SJIS", L"on",
         L"SELECT $\u30bd$; COPY pgn_reading TO STDOUT; $\u30bd$; DELETE FROM pgn_reading WHERE id = 1; "
         L"SELECT count(*) FROM pgn_reading",
         L"2;", 0, L"2,3"},
        {936, L"GBK", L"on", L"SELECT $\u4e57$'$\u4e57$; COPY pgn_reading TO STDOUT; DELETE FROM pgn_reading",
         nullptr, 8, L"1,2,3"},
        {936, L"GBK", L"off",
         L"SELECT $\u4e57$; COPY pgn_reading TO STDOUT; $\u4e57$; DELETE FROM pgn_reading WHERE id = 1; "
         L"SELECT count(*) FROM pgn_reading",
         L"2;", 0, L"2,3"},
        // An escaped text ending in a character whose second byte is a backslash.
        {932, L"SJIS", L"off", L"SELECT E'\u8868'; COPY pgn_reading TO STDOUT; DELETE FROM pgn_reading",
         nullptr, 8, L"1,2,3"},
        // A "--" comment ends at '\r': the server runs three statements, and the last one answers; an
        // error of a later one is the text's, and the server ran nothing of it.
        {65001, L"UTF8", L"on",
         L"SELECT 1 -- note\r; INSERT INTO pgn_reading VALUES (4); SELECT count(*) FROM pgn_reading", L"4;",
         0, L"1,2,3,4"},
        {65001, L"UTF8", L"on", L"SELECT 1 -- note\r; INSERT INTO pgn_reading VALUES (4); SELECT 1 / 0",
         nullptr, 80, L"1,2,3"},
    };
    CNAConnectionDescription* pclConnection = m_pclSQL->_pclGetConnection(m_nSQL);
    ASSERT_NE(pclConnection, nullptr);
    Run(L"CREATE TEMP TABLE pgn_reading (id int)");
    for (const STCase& st : astCases) {
        SCOPED_TRACE(::testing::Message() << st.nCodePage << L", standard_conforming_strings "
                                          << st.pszStandard << L": " << st.pszSQL);
        pclConnection->m_nConnectionCodePage = 65001;
        Run(L"SET client_encoding TO 'UTF8'");
        Run(L"TRUNCATE pgn_reading");
        Run(L"INSERT INTO pgn_reading VALUES (1), (2), (3)");
        Run(std::wstring(L"SET standard_conforming_strings = ") + st.pszStandard);
        Run(std::wstring(L"SET client_encoding TO '") + st.pszEncoding + L"'");
        pclConnection->m_nConnectionCodePage = st.nCodePage;

        int nStatement = 0;
        const int bOk = m_pclSQL->bExecute(&nStatement, m_nSQL, st.pszSQL, nullptr, 0, m_piError);
        if (st.pszRows != nullptr) {
            EXPECT_EQ(bOk, 1) << sErreur(m_piError);
            std::wstring sLignes;
            for (std::wstring s = sNextRow(nStatement); s != L"(end)"; s = sNextRow(nStatement))
                sLignes += s + L";";
            m_pclSQL->bFreeStmt(m_nSQL, nStatement, 0, m_piError);
            EXPECT_EQ(sLignes, st.pszRows);
        } else {
            EXPECT_EQ(bOk, 0);
            EXPECT_EQ(m_piError != nullptr ? m_piError->dwGetErrorId() : 0u, st.nError) << sErreur(m_piError);
        }

        pclConnection->m_nConnectionCodePage = 65001;
        Run(L"SET client_encoding TO 'UTF8'");
        EXPECT_EQ(sRows(L"SELECT string_agg(id::text, ',' ORDER BY id) FROM pgn_reading"),
                  std::wstring(st.pszLeft) + L";");
    }
    Run(L"RESET standard_conforming_strings");
    CNADriver::s_pclDriver->nReleaseConnection(pclConnection);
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
        {"SELECT 1 -- note\r; SELECT 2", false},
        // What the server's settings could read either way is several statements.
        {"SELECT 'a\\'; SELECT 1", false},
        // Escapes, dollar quotes and parameters are read as the server reads them.
        {"SELECT E'\\n'", true},
        {"SELECT E'\\';'", true},
        {"SELECT $$;$$", true},
        {"SELECT $1", true},
        // A text the server refuses whole runs nothing on either road.
        {"SELECT 'unterminated", true},
        {"SELECT 1 /* unterminated", true},
    };
    for (const STCase& st : astCases)
        EXPECT_EQ(psql::stReadStatements(st.pszSQL, psql::ETextEncoding::BYTES, -1).bSeveral, !st.bSingle)
            << st.pszSQL;
}

}  // namespace
