// Main of the unit-test programs: the plug-in's toolkit runs started against the stand-in runtime
// for the whole program, as it does inside the runtime.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "common/test_platform.h"
#include "plugin_boot.h"

namespace {

class PluginEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(pgntest::bStartPlugin()); }
    void TearDown() override { pgntest::StopPlugin(); }
};

}  // namespace

int main(int argc, char** argv) {
    setenv("TZ", "UTC", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new PluginEnvironment);
    return RUN_ALL_TESTS();
}
