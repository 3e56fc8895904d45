// The driver's main road as the runtime walks it on the test server: the module's driver opens a
// connection from the runtime's connection description, a table from the runtime's file
// description; what it did is checked on the server through SQL.
#include <gtest/gtest.h>

#include "driver_road_fixture.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INADriver.h"
#include "interfaces/INATable.h"

namespace {

constexpr auto TEXTE = static_cast<eNA_ITEMTYPE>(2);
constexpr auto I4 = static_cast<eNA_ITEMTYPE>(5);

using pgntest::sErreur;

class DriverRoad : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        pgntest::CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_pclFichier = new tavrin::CRuntimeDataSourceDescription(L"RoadClient", L"road_client");
        pclAddItem(L"IDClient", I4, 4, {.bKey = true, .bPrimary = true, .bUnique = true});
        pclAddItem(L"Nom", TEXTE, 31);
    }
};

// The runtime gets its table object on an open connection and gives both back.
TEST_F(DriverRoad, ConnectionAndTableFromTheRuntimesDescriptions) {
    pgntest::CTestConnection clHote;
    OpenSQL(clHote.piHost());
    Run(L"DROP TABLE IF EXISTS road_client");

    ASSERT_EQ(m_piDriver->bOpenConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    INATable* piTable = m_piDriver->piGetTable(clHote.piHost(), m_pclFichier, m_piError);
    ASSERT_NE(piTable, nullptr) << sErreur(m_piError);

    piTable->nExternalRelease();
    EXPECT_EQ(m_piDriver->bCloseConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    Run(L"DROP TABLE IF EXISTS road_client");
}

}  // namespace
