/*
 * Tests the lookup of the running program's path and the joining of path parts. The path expected
 * comes from /proc/self/exe, so the tests do not depend on where the program was built. Both wide
 * and 8-bit forms are checked, including buffers that are too small for the path.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/win32_module.h"

namespace {

std::string sExecutable() {
    char sz[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned count.
    const ssize_t n = readlink("/proc/self/exe", sz, sizeof sz);
    return n > 0 ? std::string(sz, static_cast<size_t>(n)) : std::string();
}

TEST(Win32Module, TheProgramsPathWhateverTheHandle) {
    const std::string sPath = sExecutable();
    ASSERT_FALSE(sPath.empty());
    const std::wstring sWide(sPath.begin(), sPath.end());  // the test's path is ASCII

    wchar_t szPath[4096];
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x1234), szPath, 4096), sWide.size());
    EXPECT_EQ(std::wstring(szPath), sWide);
    char szPathA[4096];
    EXPECT_EQ(GetModuleFileNameA(nullptr, szPathA, 4096), sPath.size());
    EXPECT_EQ(std::string(szPathA), sPath);

    // A buffer too small: cut and terminated, and the answer tells it.
    wchar_t szShort[6];
    // An answer equal to the buffer size means the path was cut: 6 places hold 5 characters and
    // the terminator.
    EXPECT_EQ(GetModuleFileNameW(nullptr, szShort, 6), 6u);
    EXPECT_EQ(std::wstring(szShort), sWide.substr(0, 5));
    EXPECT_EQ(GetModuleFileNameA(nullptr, szPathA, 4), 4u);
    EXPECT_EQ(std::string(szPathA), sPath.substr(0, 3));
    // Exactly the length: no room for the terminator.
    std::wstring sExact(sWide.size(), L'x');
    EXPECT_EQ(GetModuleFileNameW(nullptr, sExact.data(), static_cast<DWORD>(sExact.size())), sExact.size());
    EXPECT_EQ(GetModuleFileNameW(nullptr, szPath, 0), 0u);
}

TEST(Win32Module, MakePathJoinsTheParts) {
    struct Case {
        const wchar_t *pszDir, *pszName, *pszExt, *pszExpected;
    } tabCases[] = {
        {L"/usr/lib", L"libpq", L"so", L"/usr/lib/libpq.so"},
        {L"/usr/lib/", L"libpq", L".so", L"/usr/lib/libpq.so"},
        {nullptr, L"libpq", L"so", L"libpq.so"},
        {L"", L"libpq", nullptr, L"libpq"},
        {L"dir", nullptr, L"so", L"dir/"},  // an extension without a name is dropped
        {nullptr, nullptr, nullptr, L""},
    };
    for (const Case& c : tabCases) {
        wchar_t sz[64];
        // The drive is accepted but does not appear in the result; a slash or dot is added only
        // where the part lacks it.
        makepath(sz, L"C:", c.pszDir, c.pszName, c.pszExt);
        EXPECT_STREQ(sz, c.pszExpected);
    }
    char sz[64];
    makepath(sz, nullptr, "/tmp", "a", "txt");
    EXPECT_STREQ(sz, "/tmp/a.txt");
}

}  // namespace
