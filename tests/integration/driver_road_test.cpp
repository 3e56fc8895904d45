// The driver's main road as the runtime walks it on the test server: the module's driver opens a
// connection from the runtime's connection description, a table from the runtime's file
// description; what it did is checked on the server through SQL.
#include <gtest/gtest.h>

#include <string>

#include "driver/driver_sql.h"
#include "driver/na_error.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INADriver.h"
#include "interfaces/INATable.h"
#include "psql_test_server.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"

namespace {

using tavrin::CRuntimeDataSourceDescription;
using tavrin::CRuntimeItemDescription;

constexpr auto TEXTE = static_cast<eNA_ITEMTYPE>(2);
constexpr auto I4 = static_cast<eNA_ITEMTYPE>(5);
constexpr auto ACCES_LE = static_cast<eNA_ACCESS>(0);

using pgntest::sErreur;
using pgntest::sTexte;

class DriverRoad : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pgntest::bHasServer()) GTEST_SKIP() << "run the integration tests through scripts/test.sh";
        m_clDriver.Start();
        m_piDriver = CNADriver::s_pclDriver;
        m_pclSQL = CNADriver::s_pclDriver->pclGetDriverSQL();
        ASSERT_NE(m_pclSQL, nullptr);
        m_pclFichier = new CRuntimeDataSourceDescription(L"RoadClient", L"road_client");
        auto* pclId = new CRuntimeItemDescription(L"IDClient", I4, 4);
        pclId->SetKey({.bKey = true, .bPrimary = true, .bUnique = true}, 0);
        pclId->SetPhysicalIndice(0);
        pclId->SetOffset(0);
        auto* pclNom = new CRuntimeItemDescription(L"Nom", TEXTE, 31);
        pclNom->SetPhysicalIndice(1);
        pclNom->SetOffset(4);
        for (CRuntimeItemDescription* pcl : {pclId, pclNom}) {
            m_pclFichier->AddItem(pcl);
            pcl->nExternalRelease();
        }
    }
    void TearDown() override {
        if (m_piError != nullptr) m_piError->Release();
        if (m_pclFichier != nullptr) m_pclFichier->nExternalRelease();
        m_clDriver.Stop();
    }

    void Run(int nConnection, const wchar_t* pszSQL) {
        int nStatement = -1;
        ASSERT_EQ(m_pclSQL->bExecute(&nStatement, nConnection, pszSQL, nullptr, 0, m_piError), 1)
            << sErreur(m_piError);
    }
    // The rows of the table on the server, "id|nom;" each, in key order.
    std::wstring sRows(int nConnection) {
        int nStatement = 0;
        if (!m_pclSQL->bExecute(&nStatement, nConnection,
                                L"SELECT \"IDClient\", \"Nom\" FROM road_client ORDER BY 1", nullptr, 0,
                                m_piError))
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
    pgntest::CTestDriver m_clDriver;
    CNADriverSQL* m_pclSQL = nullptr;
    INADriver* m_piDriver = nullptr;
    CRuntimeDataSourceDescription* m_pclFichier = nullptr;
    INAError* m_piError = nullptr;
};

// The runtime gets its table object on an open connection and gives both back.
TEST_F(DriverRoad, ConnectionAndTableFromTheRuntimesDescriptions) {
    pgntest::CTestConnection clHote;
    int nSQL = 0;
    ASSERT_EQ(m_pclSQL->bOpenConnection(&nSQL, clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    Run(nSQL, L"DROP TABLE IF EXISTS road_client");

    ASSERT_EQ(m_piDriver->bOpenConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    INATable* piTable = m_piDriver->piGetTable(clHote.piHost(), m_pclFichier, m_piError);
    ASSERT_NE(piTable, nullptr) << sErreur(m_piError);

    piTable->nExternalRelease();
    EXPECT_EQ(m_piDriver->bCloseConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    Run(nSQL, L"DROP TABLE IF EXISTS road_client");
    EXPECT_EQ(m_pclSQL->bCloseConnection(nSQL, m_piError), 1);
}

}  // namespace
