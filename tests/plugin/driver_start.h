// The runtime's start-up order of a loaded plug-in up to its driver, and the matching stop, for the
// tests that drive the driver through its interfaces.
#pragma once

#include <gtest/gtest.h>

#include "host/runtime/plugin_loader.h"
#include "host/runtime/runtime.h"
#include "interfaces/INADriver.h"

namespace pgntest {

// Starts the plug-in and asks for its driver (the runtime's reference). Call through
// ASSERT_NO_FATAL_FAILURE.
inline void StartDriver(tavrin::CPluginModule& clPlugin, INADriver** ppiDriver) {
    ASSERT_EQ(clPlugin.pfbExternalInitLibrary(clPlugin.hGetModule()), 1);
    STExecutionStartBlock stBlock = tavrin::stMakeStartBlock();
    ASSERT_EQ(clPlugin.pfExecution(EXECUTION_START, &stBlock), 1);
    int nRequired = 0;
    clPlugin.pfbDLLCompatible(7, 37, &nRequired);
    clPlugin.pfbDLLCompatible(28, 37, &nRequired);
    ASSERT_TRUE(tavrin::bInitVGFromVM(clPlugin));
    *ppiDriver = clPlugin.pfpiQueryInterface();
    ASSERT_NE(*ppiDriver, nullptr);
}

// Stops what StartDriver started, once the driver was given back.
inline void StopPlugin(tavrin::CPluginModule& clPlugin) {
    clPlugin.pfExecution(EXECUTION_STOP, nullptr);
    clPlugin.pfExternalTermLibrary();
}

}  // namespace pgntest
