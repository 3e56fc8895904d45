// Where the plug-in looks for the client library when no folder is configured: first in its own
// folder, wherever the program that loads it lives. A copy of the built plug-in is placed in a
// throw-away folder with a stand-in client library beside it (tests/fixtures/fake_libpq).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <string>

#include "common/temp_dir.h"
#include "driver_start.h"
#include "host/runtime/connection_description.h"
#include "interfaces/INAError.h"

namespace {

bool bCopy(const std::string& sFrom, const std::string& sTo) {
    std::ifstream clIn(sFrom, std::ios::binary);
    std::ofstream clOut(sTo, std::ios::binary);
    clOut << clIn.rdbuf();
    return clIn.good() && clOut.good();
}

bool bMapped(const std::string& sPath) {
    void* h = dlopen(sPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) return false;
    dlclose(h);
    return true;
}

class PluginClientLibrary : public pgntest::CTempDirTest {};

TEST_F(PluginClientLibrary, DefaultNameIsLookedForInThePluginsOwnFolder) {
    const std::string sPlugin = m_sDir + "/pgnative64.so";
    const std::string sLibrary = m_sDir + "/libpq.so";
    ASSERT_TRUE(bCopy(PGN_PLUGIN_PATH, sPlugin));
    ASSERT_TRUE(bCopy(std::string(PGN_FAKE_LIBPQ_DIR) + "complete/libpq.so", sLibrary));
    {
        tavrin::CPluginModule clPlugin;
        ASSERT_TRUE(clPlugin.bLoad(sPlugin)) << clPlugin.sGetError();
        INADriver* piDriver = nullptr;
        ASSERT_NO_FATAL_FAILURE(pgntest::StartDriver(clPlugin, &piDriver));

        auto* piHote = new tavrin::CConnectionDescription;
        piHote->Server(L"127.0.0.1").DataBase(L"ventes").User(L"u").Password(L"p");
        INAError* piError = nullptr;
        // What the stand-in answers does not matter: only which library the open reached.
        piDriver->bOpenConnection(piHote, piError);
        EXPECT_TRUE(bMapped(sLibrary)) << "the library beside the plug-in was not the one loaded";
        piDriver->bCloseConnection(piHote, piError);
        if (piError != nullptr) piError->Release();
        piHote->nExternalRelease();
        EXPECT_EQ(piDriver->nExternalRelease(), 0);
        pgntest::StopPlugin(clPlugin);
    }
    EXPECT_FALSE(bMapped(sLibrary)) << "the plug-in's tear-down closes the library";
}

}  // namespace
