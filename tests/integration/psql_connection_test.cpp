// Opening PostgreSQL connections on the test server: the client library it loads, the session the
// driver settles (version, encodings, date style, statement timeout) and the errors of a refused
// connection.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#endif

#include <climits>
#include <string>

#include "postgresql/psql_statement_sql.h"
#include "psql_test_server.h"
#include "values/any.h"

namespace {

using pgntest::CTestConnection;

using pgntest::sQuery;

struct PsqlOpen : ::testing::Test {
    static pgntest::CTestDriver s_clDriver;
    static void SetUpTestSuite() { s_clDriver.Start(); }
    static void TearDownTestSuite() { s_clDriver.Stop(); }
    void SetUp() override {
        if (!pgntest::bHasServer()) GTEST_SKIP() << "run the integration tests through scripts/test.sh";
    }
};
pgntest::CTestDriver PsqlOpen::s_clDriver;

TEST_F(PsqlOpen, SettlesVersionEncodingAndDateStyle) {
    CTestConnection cl;
    CNAError clError;
    ASSERT_EQ(cl->bOpen(&clError), 1) << pgntest::sDump(clError).c_str();
    EXPECT_EQ(cl->bIsOpen(), 1);
    EXPECT_NE(cl->pstGetPGConn(), nullptr);
    EXPECT_GE(cl->nGetServerVersionNumber(), 150000);
    EXPECT_GE(cl->m_nServerMajor, 15);
    // From 10 on a server's version has two parts, and its text says so.
    EXPECT_EQ(cl->nGetServerVersionNumber(), cl->m_nServerMajor * 10000 + cl->m_nServerMinor);
    EXPECT_EQ(cl->m_nServerRevision, 0);
    const std::wstring sVersion = cl->m_clServerVersion.pszGet();
    EXPECT_EQ(sVersion, std::to_wstring(cl->m_nServerMajor) + L"." + std::to_wstring(cl->m_nServerMinor));
    EXPECT_EQ(sQuery(cl.pcl(), L"SHOW server_version").rfind(sVersion, 0), 0u) << sVersion;
    EXPECT_STREQ(cl->clGetServerEncoding().pszGet(), L"UTF8");
    EXPECT_EQ(cl->m_bUnicode, 1);
    EXPECT_EQ(cl->m_bUnicodeSupport, 1);
    EXPECT_EQ(cl->m_nConnectionCodePage, 65001);
    EXPECT_EQ(cl->bSupportInsertReturning(), 1);
    EXPECT_GE(CNAConnectionDescription::m_nClientVersionMajor, 9);
    EXPECT_NE(std::wstring(CNAConnectionDescription::m_csClientVersion.pszGet()).find(L'.'),
              std::wstring::npos);
    EXPECT_EQ(sQuery(cl.pcl(), L"SHOW DateStyle"), L"ISO, YMD");
    EXPECT_EQ(sQuery(cl.pcl(), L"SHOW client_encoding"), L"UTF8");
    // Opening again is a no-op; closing ends the session.
    EXPECT_EQ(cl->bOpen(&clError), 1);
    EXPECT_EQ(cl->bClose(&clError), 1);
    EXPECT_EQ(cl->bIsOpen(), 0);
    EXPECT_EQ(cl->pstGetPGConn(), nullptr);
}

#ifndef _WIN32
// The machine's client library named by a folder relative to the working directory: loaded from
// there although the load works from inside that folder, and the session it makes serves. (The
// Windows loader's relative folders are tested with the Windows layer.)
TEST_F(PsqlOpen, ClientLibraryInARelativeFolderConnects) {
    void* h = dlopen("libpq.so.5", RTLD_NOW);
    ASSERT_NE(h, nullptr) << dlerror();
    link_map* pstMap = nullptr;
    ASSERT_EQ(dlinfo(h, RTLD_DI_LINKMAP, &pstMap), 0);
    const std::string sLibrary = pstMap->l_name;
    dlclose(h);
    // ".../lib/<arch>/libpq.so.5": from ".../lib", "<arch>/libpq.so.5".
    const size_t nFile = sLibrary.rfind('/');
    const size_t nFolder = sLibrary.rfind('/', nFile - 1);
    ASSERT_TRUE(nFile != std::string::npos && nFolder != std::string::npos) << sLibrary;
    const std::string sParent = sLibrary.substr(0, nFolder);
    const std::string sRelative = sLibrary.substr(nFolder + 1);

    char szCwd[PATH_MAX];
    ASSERT_NE(getcwd(szCwd, sizeof szCwd), nullptr);
    // The library of the earlier tests goes, so that this open loads it again.
    CNAFunctionLoader::g_Term();
    ASSERT_EQ(chdir(sParent.c_str()), 0);
    {
        CTestConnection cl(pgntest::STTestLogin{
            .sExtended = L"ZT CLIENT LIBRARY=" + std::wstring(sRelative.begin(), sRelative.end()),
            .bClientLibraryOption = false});
        CNAError clError;
        EXPECT_EQ(cl->bOpen(&clError), 1) << pgntest::sDump(clError).c_str();
        EXPECT_EQ(std::wstring(CNAConnectionDescription::m_csClientLibrary.pszGet()),
                  std::wstring(sLibrary.begin(), sLibrary.end()));
        EXPECT_EQ(sQuery(cl.pcl(), L"SELECT 'served'"), L"served");
        char szAfter[PATH_MAX], szParent[PATH_MAX];
        EXPECT_EQ(std::string(getcwd(szAfter, sizeof szAfter)),
                  std::string(realpath(sParent.c_str(), szParent)));
    }
    CNAFunctionLoader::g_Term();
    ASSERT_EQ(chdir(szCwd), 0);
}
#endif

// The test server listens on a port of its own, named only by "Server Port": a connection opened,
// closed and opened again must reach it each time, never the default port.
TEST_F(PsqlOpen, ReopenKeepsTheServerPort) {
    CTestConnection cl;
    CNAError clError;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(cl->bOpen(&clError), 1) << i << pgntest::sDump(clError).c_str();
        EXPECT_EQ(sQuery(cl.pcl(), L"SHOW port"), pgntest::sEnvW("PGPORT")) << i;
        ASSERT_EQ(cl->bClose(&clError), 1);
    }
}

// Each entry of the extended information the driver does not know reaches libpq as one keyword
// with its value, whatever the value holds; an entry that is not a keyword and a value is refused
// by name before anything is sent.
TEST_F(PsqlOpen, ExtendedEntriesAreOneKeywordEachWithTheirValue) {
    struct {
        const wchar_t* pszEtendu;
        const wchar_t* pszApplication;  // what the server then knows, null: the open fails
        const wchar_t* pszMotCle;       // for a refused entry, the key the error names
    } const aCas[] = {
        {L"application_name=a;connect_timeout=5", L"a", nullptr},
        {L" application_name = un nom ; connect_timeout=5;", L"un nom", nullptr},
        {L"application_name=x' dbname=postgres options='-c search_path=pirate",
         L"x' dbname=postgres options='-c search_path=pirate", nullptr},
        {L"application_name=a\\' host=ailleurs", L"a\\' host=ailleurs", nullptr},
        {L"application_name=b=c", L"b=c", nullptr},
        {L"dbname x=y", nullptr, L"dbname x"},
        {L"application_name=a;sans valeur", nullptr, L"sans valeur"},
    };
    for (const auto& c : aCas) {
        CTestConnection cl(c.pszEtendu);
        CNAError clError;
        if (c.pszApplication == nullptr) {
            EXPECT_EQ(cl->bOpen(&clError), 0) << c.pszEtendu;
            EXPECT_EQ(clError.nGetUserErrorCode(), 57u) << c.pszEtendu;
            EXPECT_NE(pgntest::sDump(clError).find(c.pszMotCle), std::wstring::npos)
                << pgntest::sDump(clError);
            EXPECT_EQ(cl->bIsOpen(), 0);
            continue;
        }
        ASSERT_EQ(cl->bOpen(&clError), 1) << c.pszEtendu << pgntest::sDump(clError).c_str();
        EXPECT_EQ(sQuery(cl.pcl(), L"SHOW application_name"), c.pszApplication) << c.pszEtendu;
        EXPECT_EQ(sQuery(cl.pcl(), L"SELECT current_database()"), pgntest::sEnvW("PGDATABASE"));
        EXPECT_EQ(sQuery(cl.pcl(), L"SHOW search_path"), L"\"$user\", public");
    }
}

TEST_F(PsqlOpen, CommandTimeoutBecomesTheStatementTimeout) {
    CTestConnection cl(L"ZT Command Timeout=30");
    CNAError clError;
    ASSERT_EQ(cl->bOpen(&clError), 1) << pgntest::sDump(clError).c_str();
    EXPECT_EQ(sQuery(cl.pcl(), L"SHOW statement_timeout"), L"30s");
}

TEST_F(PsqlOpen, RefusedConnectionReportsLibpqsTextAndStaysClosed) {
    // A port nothing listens on (the server's own plus one is free in the test cluster's range).
    CTestConnection cl(L"", nullptr, 1);
    CNAError clError;
    EXPECT_EQ(cl->bOpen(&clError), 0);
    EXPECT_EQ(cl->bIsOpen(), 0);
    EXPECT_EQ(cl->pstGetPGConn(), nullptr);
    EXPECT_EQ(clError.nGetUserErrorCode(), 22u);
    const std::wstring sDump = pgntest::sDump(clError);
    EXPECT_NE(sDump.find(L"connection to server"), std::wstring::npos) << sDump.c_str();
}

TEST_F(PsqlOpen, WrongPasswordIsRefusedWithoutShowingThePassword) {
    const wchar_t* pszSecret = L"Not-The-Password-7d1f";
    CTestConnection cl(L"", pszSecret);
    CNAError clError;
    EXPECT_EQ(cl->bOpen(&clError), 0);
    EXPECT_EQ(clError.nGetUserErrorCode(), 22u);
    const std::wstring sDump = pgntest::sDump(clError);
    EXPECT_NE(sDump.find(L"password authentication failed"), std::wstring::npos) << sDump.c_str();
    EXPECT_EQ(sDump.find(pszSecret), std::wstring::npos);
}

// Creates (again) a database of the server in an encoding.
void CreateDatabase(const wchar_t* pszName, const wchar_t* pszEncoding) {
    CTestConnection clAdmin;
    CNAError clError;
    ASSERT_EQ(clAdmin->bOpen(&clError), 1) << pgntest::sDump(clError).c_str();
    auto* pclStatement = new CPSQLStatementSQL(clAdmin.pcl());
    pclStatement->AddRef();
    std::wstring sSQL = std::wstring(L"DROP DATABASE IF EXISTS ") + pszName;
    pclStatement->bExecuteDirect(sSQL.c_str(), nullptr, static_cast<NA_WRITEPARSEFLAGS>(0), &clError);
    sSQL = std::wstring(L"CREATE DATABASE ") + pszName + L" ENCODING '" + pszEncoding +
           L"' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0";
    EXPECT_EQ(
        pclStatement->bExecuteDirect(sSQL.c_str(), nullptr, static_cast<NA_WRITEPARSEFLAGS>(0), &clError), 1)
        << pgntest::sDump(clError).c_str();
    pclStatement->nRelease();
}

// A database in the application's own code page: the client speaks that code page and the
// connection stops speaking Unicode.
TEST_F(PsqlOpen, ServerInTheApplicationsCodePageIsSpokenInIt) {
    ASSERT_NO_FATAL_FAILURE(CreateDatabase(L"pgn_win1252", L"WIN1252"));
    CTestConnection cl(L"Initial Catalog=pgn_win1252");
    CNAError clError;
    ASSERT_EQ(cl->bOpen(&clError), 1) << pgntest::sDump(clError).c_str();
    ASSERT_EQ(cl->m_nAnsiCodePage, 1252);
    EXPECT_STREQ(cl->clGetServerEncoding().pszGet(), L"WIN1252");
    EXPECT_EQ(cl->m_bUnicode, 0);
    EXPECT_EQ(cl->m_bUnicodeSupport, 0);
    EXPECT_EQ(cl->m_nConnectionCodePage, 1252);
    EXPECT_EQ(sQuery(cl.pcl(), L"SHOW client_encoding"), L"WIN1252");
    // Text still arrives whole through the 8-bit code page.
    EXPECT_EQ(sQuery(cl.pcl(), L"SELECT 'd\u00e9j\u00e0'"), L"d\u00e9j\u00e0");
}

// A LATIN1 server refuses the WIN1252 client encoding: the connection falls back to UTF-8, which
// every server converts, keeps the Unicode option and becomes a Unicode connection (the texts it
// reads hold characters the application's code page lacks).
TEST_F(PsqlOpen, RefusedClientEncodingFallsBackToUTF8) {
    ASSERT_NO_FATAL_FAILURE(CreateDatabase(L"pgn_latin1", L"LATIN1"));
    CTestConnection cl(L"Initial Catalog=pgn_latin1");
    CNAError clError;
    ASSERT_EQ(cl->bOpen(&clError), 1) << pgntest::sDump(clError).c_str();
    EXPECT_STREQ(cl->clGetServerEncoding().pszGet(), L"LATIN1");
    EXPECT_EQ(cl->m_bUnicode, 1);
    EXPECT_EQ(cl->m_bUnicodeSupport, 1);
    EXPECT_EQ(cl->m_nConnectionCodePage, 65001);
    EXPECT_EQ(clError.eGetErrorLevel(), NA_ERRORLEVEL_NONE);
    EXPECT_EQ(sQuery(cl.pcl(), L"SHOW client_encoding"), L"UTF8");
}

// Without the Unicode option the refusal is final, and the error says which encodings met. The
// session goes and the code page stays as it was: a second open fails the same way.
TEST_F(PsqlOpen, RefusedClientEncodingWithoutUnicodeFails) {
    ASSERT_NO_FATAL_FAILURE(CreateDatabase(L"pgn_latin1", L"LATIN1"));
    CTestConnection cl(L"Initial Catalog=pgn_latin1;ZT Unicode Support=0");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        CNAError clError;
        EXPECT_EQ(cl->bOpen(&clError), 0);
        EXPECT_EQ(clError.nGetUserErrorCode(), 22u);
        const std::wstring sDump = pgntest::sDump(clError);
        EXPECT_NE(sDump.find(L"<WIN1252>"), std::wstring::npos) << sDump.c_str();
        EXPECT_NE(sDump.find(L"<LATIN1>"), std::wstring::npos) << sDump.c_str();
        EXPECT_NE(sDump.find(L"<pgn_latin1>"), std::wstring::npos) << sDump.c_str();
        EXPECT_EQ(cl->bIsOpen(), 0);
        EXPECT_EQ(cl->pstGetPGConn(), nullptr);
        EXPECT_EQ(cl->m_nConnectionCodePage, 65001) << "the session never spoke code page 1252";
    }
}

}  // namespace
