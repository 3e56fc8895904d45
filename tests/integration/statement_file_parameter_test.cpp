// A runtime query whose parameter is a file: the server stores the file's bytes (a binary column) or
// its text, never the path; a file that cannot be read stops the query before it reaches the server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "host/runtime/sql_parse.h"
#include "postgresql/psql_statement_sql.h"
#include "psql_test_server.h"
#include "values/any.h"

namespace {

constexpr auto knNoFlags = static_cast<NA_WRITEPARSEFLAGS>(0);

// The table is temporary, so it exists only in the session of m_pclConnection: the INSERTs and the
// SELECTs that check them go through the one statement m_pcl on that connection.
class StatementFileParameter : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pgntest::bHasServer()) GTEST_SKIP() << "run the integration tests through scripts/test.sh";
        m_clDriver.Start();
        m_pclConnection = std::make_unique<pgntest::CTestConnection>();
        CNAError clError;
        ASSERT_EQ((*m_pclConnection)->bOpen(&clError), 1) << pgntest::sDump(clError).c_str();
        m_pcl = new CPSQLStatementSQL(m_pclConnection->pcl());
        m_pcl->AddRef();
        ASSERT_TRUE(bRun(L"CREATE TEMP TABLE file_param (id int, b bytea, t text)"));
        m_sPath = ::testing::TempDir() + "pgn_file_param_" + std::to_string(getpid());
    }
    void TearDown() override {
        // gtest calls TearDown even after a skip or a failed assertion in SetUp, when m_pcl is
        // still null. The statement goes before the connection it was made on.
        if (m_pcl != nullptr) m_pcl->nRelease();
        m_pclConnection.reset();
        m_clDriver.Stop();
        std::remove(m_sPath.c_str());
    }
    bool bRun(const wchar_t* pszSQL, CTabValParser* pclParameters = nullptr) {
        // m_clError holds the last run alone, so a test must read its error code before it runs
        // another query.
        m_clError.Reset();
        return m_pcl->bExecuteDirect(pszSQL, pclParameters, knNoFlags, &m_clError) == 1;
    }
    std::wstring sFirstValue(const wchar_t* pszSelect) {
        // A failure comes back as a text in parentheses, so the comparison in the test fails and
        // shows which step had no result.
        if (!bRun(pszSelect) || !m_pcl->bFetch(0, &m_clError) || m_pcl->bEOD()) return L"(no row)";
        CAny cl;
        if (!m_pcl->bGetValue(&cl, 0, 0, &m_clError)) return L"(no value)";
        return pgntest::sTexte(cl);
    }
    // Each byte becomes one wide character, which keeps a path of ASCII characters as it is.
    std::wstring sPath() const { return std::wstring(m_sPath.begin(), m_sPath.end()); }

    pgntest::CTestDriver m_clDriver;
    std::unique_ptr<pgntest::CTestConnection> m_pclConnection;
    CPSQLStatementSQL* m_pcl = nullptr;
    CNAError m_clError;
    std::string m_sPath;
};

TEST_F(StatementFileParameter, TheServerStoresTheFilesBytesOrText) {
    // Bytes that quoting and escaping must carry: zero, quote, backslash, a high byte.
    { std::ofstream(m_sPath, std::ios::binary).write("a\0'\\\xFF", 5); }
    const std::wstring sQuery = L"INSERT INTO file_param (id, b) VALUES (1, :f)";
    tavrin::CTabValSQL clValues;
    clValues.m_tabValeurs = {{tavrin::STValeurSQL::Texte(sPath()), 42, 2, CTabValParser::OPTION_FICHIER}};
    ASSERT_TRUE(bRun(sQuery.c_str(), &clValues)) << pgntest::sDump(m_clError).c_str();
    // Five bytes, two digits for each: 61 is a, 00 the zero, 27 the quote, 5c the backslash, ff
    // the high byte. A value cut at the zero would give 61 alone.
    EXPECT_EQ(sFirstValue(L"SELECT encode(b, 'hex') FROM file_param WHERE id = 1"), L"6100275cff");

    { std::ofstream(m_sPath, std::ios::binary) << "it's \\ text"; }
    const std::wstring sText = L"INSERT INTO file_param (id, t) VALUES (2, :f)";
    // OPTION_TEXTE is added here because the column is text; the expected value is the file's
    // content with its quote and single backslash unchanged.
    clValues.m_tabValeurs = {{tavrin::STValeurSQL::Texte(sPath()), 42, 2,
                              CTabValParser::OPTION_FICHIER | CTabValParser::OPTION_TEXTE}};
    ASSERT_TRUE(bRun(sText.c_str(), &clValues)) << pgntest::sDump(m_clError).c_str();
    EXPECT_EQ(sFirstValue(L"SELECT t FROM file_param WHERE id = 2"), L"it's \\ text");
}

TEST_F(StatementFileParameter, AFileThatCannotBeReadWritesNothing) {
    const std::wstring sQuery = L"INSERT INTO file_param (id, b) VALUES (3, :f)";
    tavrin::CTabValSQL clValues;
    clValues.m_tabValeurs = {{tavrin::STValeurSQL::Texte(sPath() + L".missing"), 42, 2,
                              CTabValParser::OPTION_FICHIER}};
    EXPECT_FALSE(bRun(sQuery.c_str(), &clValues));
    // Read before the count below, whose run resets m_clError.
    EXPECT_EQ(m_clError.nGetUserErrorCode(), 15u);
    EXPECT_EQ(sFirstValue(L"SELECT count(*) FROM file_param"), L"0");
}

}  // namespace
