// The runtime asks the plug-in for string buffers that the plug-in releases with free.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "host/runtime/plugin_loader.h"

namespace {

TEST(Plugin, TheRuntimeAllocatesStringsThroughTheExports) {
    tavrin::CPluginModule clPlugin;
    ASSERT_TRUE(clPlugin.bLoad(PGN_PLUGIN_PATH)) << clPlugin.sGetError();
    auto pfNarrow = reinterpret_cast<char* (*)(unsigned long)>(clPlugin.pGetSymbol("STRG_pszCreate"));
    auto pfWide = reinterpret_cast<wchar_t* (*)(unsigned long)>(clPlugin.pGetSymbol("STRG_pszCreateW"));
    ASSERT_NE(pfNarrow, nullptr);
    ASSERT_NE(pfWide, nullptr);
    char* psz = pfNarrow(4);  // room for 4 characters and the terminator
    ASSERT_NE(psz, nullptr);
    strcpy(psz, "abcd");
    free(psz);
    wchar_t* pszW = pfWide(4);
    ASSERT_NE(pszW, nullptr);
    wcscpy(pszW, L"abcd");
    free(pszW);
    // A count beyond what the address space can hold (a 32-bit count on 64-bit Windows always fits).
    if constexpr (sizeof(unsigned long) == sizeof(size_t)) {
        EXPECT_EQ(pfWide(ULONG_MAX / 2), nullptr);
    }
}

}  // namespace
