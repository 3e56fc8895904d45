// The driver's main road as the runtime walks it on the test server: the module's driver opens a
// connection from the runtime's connection description, a table from the runtime's file
// description; what it did is checked on the server through SQL.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INADriver.h"
#include "interfaces/INATable.h"

namespace {

using namespace pgntest::verbs;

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

    INATable* piTable = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenTable(clHote.piHost(), &piTable));

    piTable->nExternalRelease();
    EXPECT_EQ(m_piDriver->bCloseConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    Run(L"DROP TABLE IF EXISTS road_client");
}

// The runtime runs one program thread per context and they share the table object: two threads
// browse the same file at once, each in its own context, and each reads every record in order. The
// driver takes and gives back references on the runtime's descriptions from both threads.
TEST_F(DriverRoad, TwoThreadsBrowseTheSameFileInTheirOwnContexts) {
    pgntest::CTestConnection clHote;
    OpenSQL(clHote.piHost());
    Run(L"DROP TABLE IF EXISTS road_client");
    Run(L"CREATE TABLE road_client (\"IDClient\" INTEGER PRIMARY KEY, \"Nom\" VARCHAR(31))");
    Run(L"INSERT INTO road_client SELECT i, 'Nom' || i FROM generate_series(1, 250) AS i");

    INATable* piTable = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenTable(clHote.piHost(), &piTable));

    std::atomic<int> nLus[2] = {0, 0};
    std::atomic<bool> bEchec{false};
    const auto fnParcours = [&](int n) {
        tavrin::CContext clContexte(10 + n, 10 + n);
        INAError* piErreur = nullptr;
        for (int nTour = 0; nTour < 3 && !bEchec; ++nTour) {
            if (!piTable->bQOuvre(&clContexte, ACCES_LE, L"", piErreur)) {
                bEchec = true;
                break;
            }
            eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
            for (auto eSens = static_cast<eNA_PARSEDIRECTION>(0);;
                 eSens = static_cast<eNA_PARSEDIRECTION>(2)) {
                if (!piTable->bQLitxxx(&clContexte, L"IDClient", eSens, 1, SANS_BLOCAGE, &eObtenu, 0,
                                       piErreur)) {
                    bEchec = true;
                    break;
                }
                int bDehors = 1;
                piTable->bQEnDehors(&clContexte, L"IDClient", &bDehors, piErreur);
                if (bDehors) break;
                ++nLus[n];
            }
            piTable->bQFerme(&clContexte, piErreur);
        }
        if (piErreur != nullptr) piErreur->Release();
    };
    std::thread clA(fnParcours, 0), clB(fnParcours, 1);
    clA.join();
    clB.join();
    EXPECT_FALSE(bEchec);
    EXPECT_EQ(nLus[0], 3 * 250);
    EXPECT_EQ(nLus[1], 3 * 250);

    piTable->nExternalRelease();
    EXPECT_EQ(m_piDriver->bCloseConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    Run(L"DROP TABLE IF EXISTS road_client");
}

}  // namespace
