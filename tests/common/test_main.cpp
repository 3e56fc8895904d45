// Main of the unit-test programs: the plug-in's toolkit runs started against the stand-in runtime
// for the whole program, as it does inside the runtime.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "common/test_platform.h"
#include "plugin_boot.h"

namespace {

#ifdef _WIN32
// A fault nothing handles ends the program at once with a failure status: under Wine the debugger
// started otherwise can leave the status 0, and a run that crashed half-way would read as passed.
LONG WINAPI lEndOnUnhandledFault(EXCEPTION_POINTERS* pInfo) {
    fprintf(stderr, "\nunhandled exception 0x%08lX: test program stopped\n",
            static_cast<unsigned long>(pInfo->ExceptionRecord->ExceptionCode));
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}
#endif

class PluginEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(pgntest::bStartPlugin()); }
    void TearDown() override { pgntest::StopPlugin(); }
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    SetUnhandledExceptionFilter(lEndOnUnhandledFault);
#endif
    setenv("TZ", "UTC", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new PluginEnvironment);
    return RUN_ALL_TESTS();
}
