// The built plug-in, loaded the way the runtime loads it and driven only through its exports.
#include <gtest/gtest.h>

#include "host/runtime/plugin_loader.h"
#include "host/runtime/runtime.h"

namespace {

// Runs one complete start and stop in the runtime's order. It returns void because the ASSERT
// macros leave the function with a plain return, so a failure ends this helper but not the test
// that called it.
void RunWholeOrder(tavrin::CPluginModule& clPlugin) {
    EXPECT_EQ(clPlugin.pfCheckVersion(), 24);
    EXPECT_EQ(clPlugin.pfbExternalInitLibrary(clPlugin.hGetModule()), 1);
    STExecutionStartBlock stBlock = tavrin::stMakeStartBlock();
    EXPECT_EQ(clPlugin.pfExecution(EXECUTION_START, &stBlock), 1);
    int nRequired = 0;
    EXPECT_EQ(clPlugin.pfbDLLCompatible(7, 37, &nRequired), 1);
    EXPECT_EQ(nRequired, 37);
    // 40 is above the required 37 and is accepted: the id is a minimum, not an exact match.
    EXPECT_EQ(clPlugin.pfbDLLCompatible(28, 40, &nRequired), 1);
    ASSERT_NE(clPlugin.pfbInitVGCalcFromVM, nullptr);
    ASSERT_NE(clPlugin.pfbInitVGConvFromVM, nullptr);
    EXPECT_TRUE(tavrin::bInitVGFromVM(clPlugin));

    INADriver* piDriver = clPlugin.pfpiQueryInterface();
    ASSERT_NE(piDriver, nullptr);
    EXPECT_EQ(piDriver->nGetVersion(), 18);
    EXPECT_EQ(piDriver->nGetNAVersion(), -1);
    // The driver arrives with one reference, so the added one makes two and the releases answer 1,
    // then 0. It has to be given back before the stop below.
    piDriver->ExternalAddRef();
    EXPECT_EQ(piDriver->nExternalRelease(), 1);
    EXPECT_EQ(piDriver->nExternalRelease(), 0);

    EXPECT_EQ(clPlugin.pfExecution(EXECUTION_STOP, nullptr), 1);
    clPlugin.pfExternalTermLibrary();
}

TEST(Plugin, WholeStartUpAndTearDownOrder) {
    tavrin::CPluginModule clPlugin;
    ASSERT_TRUE(clPlugin.bLoad(PGN_PLUGIN_PATH)) << clPlugin.sGetError();
    RunWholeOrder(clPlugin);
}

TEST(Plugin, LoadsAgainAfterAFullUnload) {
    // The second pass only succeeds if the first left nothing behind that blocks a new load or
    // start.
    for (int i = 0; i < 2; ++i) {
        tavrin::CPluginModule clPlugin;
        ASSERT_TRUE(clPlugin.bLoad(PGN_PLUGIN_PATH)) << clPlugin.sGetError();
        RunWholeOrder(clPlugin);
        clPlugin.Unload();
    }
}

TEST(Plugin, HidesItsImplementation) {
    tavrin::CPluginModule clPlugin;
    ASSERT_TRUE(clPlugin.bLoad(PGN_PLUGIN_PATH)) << clPlugin.sGetError();
    // The first name is the mangled form of CNADriver::s_pclDriver. A variable at global scope is
    // not mangled, so the second is looked up under its plain name.
    EXPECT_EQ(clPlugin.pGetSymbol("_ZN9CNADriver11s_pclDriverE"), nullptr);
    EXPECT_EQ(clPlugin.pGetSymbol("gnNbInitialisation"), nullptr);
}

}  // namespace
