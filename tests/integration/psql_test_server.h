// The throw-away server of scripts/test.sh as the driver reaches it: a PostgreSQL driver object made
// the module's driver, and connections opened from the exported settings through the runtime's
// stand-in description.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <cstdlib>
#include <string>

#include "common/test_platform.h"
#include "driver/na_error.h"
#include "interfaces/INAError.h"
#include "values/any.h"
#include "host/runtime/connection_description.h"
#include "postgresql/psql_connection.h"
#include "postgresql/psql_driver.h"
#include "postgresql/psql_statement_sql.h"

namespace pgntest {

inline std::wstring sEnvW(const char* pszName, const char* pszDefault = "") {
    const char* psz = std::getenv(pszName);
    const std::string s = psz != nullptr ? psz : pszDefault;
    return std::wstring(s.begin(), s.end());
}

// The libpq the driver loads: its default name when the system has it, else the versioned one. On
// Windows the default, LIBPQ.DLL, is found through the system's search path.
inline std::wstring sClientLibraryOption() {
#ifdef _WIN32
    return L"";
#else
    void* h = dlopen("libpq.so", RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) h = dlopen("libpq.so", RTLD_NOW);
    if (h != nullptr) {
        dlclose(h);
        return L"";
    }
    return L"ZT CLIENT LIBRARY=libpq.so.5;";
#endif
}

// The module's driver for one test suite: made in SetUpTestSuite, released in TearDownTestSuite.
class CTestDriver {
public:
    void Start() {
        if (CNADriver::s_pclDriver != nullptr) return;
        m_pclDriver = new CPSQLDriver;
        m_pclDriver->ExternalAddRef();
        CNADriver::s_pclDriver = m_pclDriver;
    }
    void Stop() {
        if (m_pclDriver != nullptr) m_pclDriver->nExternalRelease();
        m_pclDriver = nullptr;
    }

private:
    CPSQLDriver* m_pclDriver = nullptr;
};

// What a test connection is made of; what is left out takes the settings scripts/test.sh exports.
struct STTestLogin {
    // Follows the client-library option, unless that is left out.
    std::wstring sExtended;
    const wchar_t* pszPassword = nullptr;
    int nPort = -1;
    const wchar_t* pszUser = nullptr;
    const wchar_t* pszDataBase = nullptr;
    bool bClientLibraryOption = true;
    // Another server than the test server's host (the port, user, password and database then given).
    const wchar_t* pszServer = nullptr;
};

// The runtime's description of a connection on the test server (one reference, the caller's).
inline tavrin::CConnectionDescription* piTestDescription(const STTestLogin& st) {
    auto* pi = new tavrin::CConnectionDescription;
    const std::wstring sPassword = st.pszPassword != nullptr ? st.pszPassword : sEnvW("PGPASSWORD");
    const int nPort =
        st.nPort >= 0 ? st.nPort : std::atoi(std::getenv("PGPORT") ? std::getenv("PGPORT") : "5432");
    const std::wstring sExt = (st.bClientLibraryOption ? sClientLibraryOption() : L"") + st.sExtended;
    pi->Server(st.pszServer != nullptr ? st.pszServer : sEnvW("PGHOST", "127.0.0.1").c_str())
        .Port(nPort)
        .DataBase(st.pszDataBase != nullptr ? st.pszDataBase : sEnvW("PGDATABASE").c_str())
        .User(st.pszUser != nullptr ? st.pszUser : sEnvW("PGUSER").c_str())
        .Password(sPassword.c_str())
        .ExtendedInfo(sExt.c_str());
    return pi;
}

// A connection on the test server, not opened yet; released with the object.
class CTestConnection {
public:
    explicit CTestConnection(const std::wstring& sExtended = L"", const wchar_t* pszPassword = nullptr,
                             int nPort = -1)
        : CTestConnection(STTestLogin{.sExtended = sExtended, .pszPassword = pszPassword, .nPort = nPort}) {}
    explicit CTestConnection(const STTestLogin& st) {
        m_piHost = piTestDescription(st);
        m_pcl = new CPSQLConnection(L"test", m_piHost);
        m_pcl->AddRef();
    }
    ~CTestConnection() {
        m_pcl->nRelease();
        m_piHost->nExternalRelease();
    }
    CTestConnection(const CTestConnection&) = delete;
    CTestConnection& operator=(const CTestConnection&) = delete;

    CPSQLConnection* operator->() const { return m_pcl; }
    CPSQLConnection* pcl() const { return m_pcl; }
    tavrin::CConnectionDescription* piHost() const { return m_piHost; }

private:
    tavrin::CConnectionDescription* m_piHost = nullptr;
    CPSQLConnection* m_pcl = nullptr;
};

// One value of a one-row query as text, through a statement of the connection; "(failed)" when the
// query fails.
inline std::wstring sQuery(CPSQLConnection* pcl, const wchar_t* pszSQL) {
    auto* pclStatement = new CPSQLStatementSQL(pcl);
    pclStatement->AddRef();
    CAny clValue;
    CNAError clError;
    std::wstring s = L"(failed)";
    if (pclStatement->bGetRequestedValue(&clValue, 0, pszSQL, &clError)) {
        const wchar_t* psz = nullptr;
        s = clValue->nGetPCWSTR(&psz) == VG_OK && psz != nullptr ? psz : L"";
    }
    pclStatement->nRelease();
    return s;
}

inline std::wstring sDump(const CNAError& clError) {
    return clError.StringDump().pszGet();
}

inline bool bHasServer() {
    return std::getenv("PGHOST") != nullptr;
}

// A runtime value as wide text.
inline std::wstring sTexte(const CAny& cl) {
    CXYString<wchar_t> clTexte;
    cl.__nFillString(clTexte, nullptr);
    return clTexte.pszGet();
}

// The text of a runtime error object, for failure messages.
inline std::wstring sErreur(INAError* pi) {
    return pi != nullptr ? pi->pszGetError() : L"(no error)";
}

}  // namespace pgntest
