// The driver's road as the runtime walks it on the test server, shared by the tests that drive
// INADriver and INATable: the module's driver, its SQL driver with a connection of its own to set up
// and check the server's side, and the runtime's description of one file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "driver/driver_sql.h"
#include "driver/na_error.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INADriver.h"
#include "psql_test_server.h"
#include "values/any.h"

namespace pgntest {

class CDriverRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bHasServer()) GTEST_SKIP() << "run the integration tests through scripts/test.sh";
        m_clDriver.Start();
        m_piDriver = CNADriver::s_pclDriver;
        m_pclSQL = CNADriver::s_pclDriver->pclGetDriverSQL();
        ASSERT_NE(m_pclSQL, nullptr);
    }
    void TearDown() override {
        if (m_nSQL >= 0 && m_pclSQL != nullptr) m_pclSQL->bCloseConnection(m_nSQL, m_piError);
        if (m_piError != nullptr) m_piError->Release();
        if (m_pclFichier != nullptr) m_pclFichier->nExternalRelease();
        m_clDriver.Stop();
    }

    // The SQL driver's own connection on the server, opened once.
    void OpenSQL(tavrin::CConnectionDescription* piHost) {
        if (m_nSQL >= 0) return;
        int n = 0;
        ASSERT_EQ(m_pclSQL->bOpenConnection(&n, piHost, m_piError), 1) << sErreur(m_piError);
        m_nSQL = n;
    }
    void Run(int nConnection, const wchar_t* pszSQL) {
        int nStatement = -1;
        ASSERT_EQ(m_pclSQL->bExecute(&nStatement, nConnection, pszSQL, nullptr, 0, m_piError), 1)
            << sErreur(m_piError) << L" in " << pszSQL;
    }
    void Run(const wchar_t* pszSQL) { Run(m_nSQL, pszSQL); }
    void Run(const std::wstring& sSQL) { Run(m_nSQL, sSQL.c_str()); }

    // The rows a SELECT answers, "a|b|c;" each.
    std::wstring sRows(int nConnection, const wchar_t* pszSelect) {
        int nStatement = 0;
        if (!m_pclSQL->bExecute(&nStatement, nConnection, pszSelect, nullptr, 0, m_piError))
            return L"(SELECT failed: " + sErreur(m_piError) + L")";
        std::wstring s;
        CAny clLigne;
        while (m_pclSQL->bFetch(nConnection, nStatement, 0, m_piError)) {
            m_pclSQL->bGetRow(&clLigne, nConnection, nStatement, L"|", 0, 0, m_piError);
            s += sTexte(clLigne) + L";";
        }
        m_pclSQL->bFreeStmt(nConnection, nStatement, 0, m_piError);
        return s;
    }

    // Adds an item to the file's description at the next offset and physical index; a key when
    // stKey says so. The description keeps the item.
    tavrin::CRuntimeItemDescription* pclAddItem(const wchar_t* pszName, eNA_ITEMTYPE eType, int nSize,
                                                const tavrin::CRuntimeItemDescription::STKey& stKey = {}) {
        auto* pcl = new tavrin::CRuntimeItemDescription(pszName, eType, nSize);
        if (stKey.bKey) pcl->SetKey(stKey, m_nKeys++);
        pcl->SetPhysicalIndice(m_nItems++);
        pcl->SetOffset(m_nOffset);
        m_nOffset += nSize;
        m_pclFichier->AddItem(pcl);
        pcl->nExternalRelease();
        return pcl;
    }

    // The key index of the next key a test adds on its own.
    int nNextKey() { return m_nKeys++; }

    CTestDriver m_clDriver;
    CNADriverSQL* m_pclSQL = nullptr;
    INADriver* m_piDriver = nullptr;
    int m_nSQL = -1;
    tavrin::CRuntimeDataSourceDescription* m_pclFichier = nullptr;
    INAError* m_piError = nullptr;

private:
    int m_nOffset = 0;
    int m_nItems = 0;
    int m_nKeys = 0;
};

}  // namespace pgntest
