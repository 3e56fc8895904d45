// The driver as the runtime reaches it: loaded from the built plug-in, started in the runtime's
// order, and driven only through INADriver and the runtime's own objects.
#include <gtest/gtest.h>

#include <string>

#include "host/runtime/connection_description.h"
#include "host/runtime/context.h"
#include "host/runtime/plugin_loader.h"
#include "host/runtime/runtime.h"
#include "interfaces/INADriver.h"
#include "interfaces/INADriverSQL.h"
#include "interfaces/INAError.h"
#include "driver_start.h"

namespace {

class DriverInterface : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_clPlugin.bLoad(PGN_PLUGIN_PATH)) << m_clPlugin.sGetError();
        ASSERT_NO_FATAL_FAILURE(pgntest::StartDriver(m_clPlugin, &m_piDriver));
        m_piHote = new tavrin::CConnectionDescription;
        m_piHote->Name(L"Ventes").Server(L"127.0.0.1").DataBase(L"ventes").User(L"u").Password(L"p");
    }
    void TearDown() override {
        if (m_piError) m_piError->Release();
        if (m_piHote) m_piHote->nExternalRelease();
        if (m_piDriver) {
            EXPECT_EQ(m_piDriver->nExternalRelease(), 0);
        }
        pgntest::StopPlugin(m_clPlugin);
    }

    std::wstring sError() const { return m_piError ? m_piError->pszGetError() : L"(none)"; }

    tavrin::CPluginModule m_clPlugin;
    INADriver* m_piDriver = nullptr;
    tavrin::CConnectionDescription* m_piHote = nullptr;
    INAError* m_piError = nullptr;
};

TEST_F(DriverInterface, VerbsOnAConnectionNeverOpenedAreRefusedAndLeaveTheRuntimesObjectsAlone) {
    const int nRefAvant = m_piHote->nGetRefCount();
    EXPECT_EQ(m_piDriver->bTransactionCommit(m_piHote, L"T1", m_piError), 0);
    ASSERT_NE(m_piError, nullptr);
    EXPECT_EQ(m_piError->dwGetErrorId(), 14u);
    EXPECT_NE(sError().find(L"La connexion <Ventes> n'est pas une connexion valide."), std::wstring::npos)
        << sError();
    EXPECT_EQ(m_piDriver->bSQLBloqueTable(m_piHote, L"CLIENT", m_piError), 0);
    EXPECT_EQ(m_piError->dwGetErrorId(), 14u);
    // The close of an unknown connection succeeds quietly: the previous error stays as it was.
    INAError* piAvant = m_piError;
    EXPECT_EQ(m_piDriver->bCloseConnection(m_piHote, m_piError), 1);
    EXPECT_EQ(m_piError, piAvant);
    // No connection was made: the runtime's description holds no reference of the plug-in.
    EXPECT_EQ(m_piHote->nGetRefCount(), nRefAvant);
}

TEST_F(DriverInterface, UnsupportedVerbsAndTheCopyOfAContext) {
    tavrin::CContext clContexte(1, 1);
    EXPECT_EQ(m_piDriver->bGetProviderList(nullptr, m_piError), 0);
    ASSERT_NE(m_piError, nullptr);
    EXPECT_EQ(m_piError->eGetErrorType(), NA_ERRORTYPE_UNSUPPORTED);
    EXPECT_NE(sError().find(L"Opération non supportée."), std::wstring::npos) << sError();

    EXPECT_EQ(m_piDriver->bCopyContext(nullptr, &clContexte, &clContexte, 0, m_piError), 0);
    EXPECT_EQ(m_piError->eGetErrorType(), NA_ERRORTYPE_NONE);
    EXPECT_EQ(m_piDriver->piGetInterface(7), nullptr);
}

TEST_F(DriverInterface, TheSQLDriverIsInterfaceOneAndOutlivesTheRuntimesReferences) {
    auto* piSQL = static_cast<INADriverSQL*>(m_piDriver->piGetInterface(1));
    ASSERT_NE(piSQL, nullptr);
    EXPECT_EQ(piSQL->nGetVersion(), 4);
    EXPECT_EQ(piSQL->nGetCompatSince(), 2);
    EXPECT_EQ(m_piDriver->piGetInterface(1), piSQL);
    EXPECT_EQ(piSQL->nExternalRelease(), 1);
    EXPECT_EQ(piSQL->nExternalRelease(), 0);
    // The driver keeps its own: asking again answers the same object.
    EXPECT_EQ(m_piDriver->piGetInterface(1), piSQL);
    piSQL->nExternalRelease();
}

}  // namespace
