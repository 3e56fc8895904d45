// The runtime's direct queries before they reach the server: parameters written into the text, files
// whose content is a parameter, and texts the connection's code page cannot carry. What the
// statement sends is kept by a scripted statement in place of the server.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "host/runtime/sql_parse.h"
#include "scripted_statement.h"
#include "statement_table_fixture.h"
#include "toolkit/string_concat_aw.h"

namespace {

using pgntest::CScriptedDriverScope;
using pgntest::CScriptedStatementSQL;
using pgntest::CStatementTable;

constexpr auto knNoFlags = static_cast<NA_WRITEPARSEFLAGS>(0);

class DirectSQL : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_clTable.bReady()) << std::string(m_clTable.sInitError().begin(), m_clTable.sInitError().end());
        m_clTable.pclConnection()->m_nConnectionCodePage = 65001;
        m_clTable.pclConnection()->m_nAnsiCodePage = 1252;
        m_pclStatement = new CScriptedStatementSQL(m_clTable.pclConnection(), &m_clScope.clScript());
        m_pclStatement->AddRef();
        m_sDirectory = ::testing::TempDir() + "pgn_direct_sql_" + std::to_string(getpid());
        std::remove(sFile("text.txt").c_str());
    }
    void TearDown() override {
        if (m_pclStatement != nullptr) m_pclStatement->nRelease();
        std::remove(sFile("text.txt").c_str());
    }
    std::string sFile(const char* pszName) const { return m_sDirectory + "_" + pszName; }
    static std::wstring sWide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
    const std::vector<std::string>& vSent() { return m_clScope.clScript().vSent; }

    CScriptedDriverScope m_clScope;
    CStatementTable m_clTable{{{L"Id", NA_IT_I4, 4, {}}}};
    CScriptedStatementSQL* m_pclStatement = nullptr;
    std::string m_sDirectory;
};

// Each parameter's own text is replaced by its literal; a parameter marked as a file gives the
// file's content, never its path.
TEST_F(DirectSQL, ParametersAndFilesAreWrittenAsTheirValues) {
    // The runtime's 8-bit text is in its own code page (1252 here): é is 0xE9.
    { std::ofstream(sFile("text.txt"), std::ios::binary) << "l'\xE9t\xE9"; }
    const std::wstring sQuery = L"INSERT INTO t VALUES (:nom, :fichier) -- fin";
    tavrin::CTabValSQL clValues;
    clValues.m_tabValeurs = {
        {tavrin::STValeurSQL::Texte(L"Dupont"), 22, 4, 0},
        {tavrin::STValeurSQL::Texte(sWide(sFile("text.txt"))), 28, 8, CTabValParser::OPTION_FICHIER | CTabValParser::OPTION_TEXTE},
    };
    CNAError clError;
    ASSERT_EQ(m_pclStatement->bExecuteDirect(sQuery.c_str(), &clValues, knNoFlags, &clError), 1)
        << clError.nGetUserErrorCode();
    ASSERT_EQ(vSent().size(), 1u);
    // Sent in the connection's UTF-8.
    EXPECT_EQ(vSent()[0], "INSERT INTO t VALUES ('Dupont', 'l''\xC3\xA9t\xC3\xA9') -- fin");
}

TEST_F(DirectSQL, AFileThatCannotBeReadStopsTheQueryBeforeTheServer) {
    const std::wstring sQuery = L"INSERT INTO t VALUES (:f)";
    tavrin::CTabValSQL clValues;
    const std::string sMissing = sFile("missing.bin");
    clValues.m_tabValeurs = {{tavrin::STValeurSQL::Texte(sWide(sMissing)), 22, 2, CTabValParser::OPTION_FICHIER}};
    CNAError clError;
    EXPECT_EQ(m_pclStatement->bExecuteDirect(sQuery.c_str(), &clValues, knNoFlags, &clError), 0);
    EXPECT_EQ(clError.nGetUserErrorCode(), 15u);
    EXPECT_NE(std::wstring(clError.StringDump().pszGet()).find(sWide(sMissing)), std::wstring::npos);
    EXPECT_TRUE(vSent().empty());
}

// A text the connection's code page cannot carry is refused with the query named, not sent empty
// (which the server would answer as a successful empty query) nor mangled.
TEST_F(DirectSQL, ATextTheCodePageCannotCarryIsRefused) {
    const struct {
        int nCodePage;
        const wchar_t* pszQuery;
    } aCases[] = {
        {1252, L"SELECT '\u4E2D'"},
        {CTStringConcatAW::CODEPAGE_UNICODE, L"SELECT 1"},
    };
    for (const auto& c : aCases) {
        m_clTable.pclConnection()->m_nConnectionCodePage = c.nCodePage;
        CNAError clError;
        EXPECT_EQ(m_pclStatement->bExecuteDirect(c.pszQuery, nullptr, knNoFlags, &clError), 0) << c.nCodePage;
        EXPECT_EQ(clError.nGetUserErrorCode(), 77u) << c.nCodePage;
        const std::wstring sDump = clError.StringDump().pszGet();
        EXPECT_NE(sDump.find(c.pszQuery), std::wstring::npos) << c.nCodePage;
        EXPECT_NE(sDump.find(std::to_wstring(c.nCodePage)), std::wstring::npos) << c.nCodePage;
    }
    EXPECT_TRUE(vSent().empty());
    // What the code page holds goes through.
    m_clTable.pclConnection()->m_nConnectionCodePage = 1252;
    CNAError clError;
    EXPECT_EQ(m_pclStatement->bExecuteDirect(L"SELECT '\u00E9'", nullptr, knNoFlags, &clError), 1);
    ASSERT_EQ(vSent().size(), 1u);
    EXPECT_EQ(vSent()[0], "SELECT '\xE9'");
}

}  // namespace
