// The few C-library services the tests use that the Windows C library names differently.
#pragma once

#include <cstdlib>

#ifdef _WIN32
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/win32_types.h"

namespace pgntest {

// The variable is set in the C library's copy of the environment (what getenv reads) and in the
// process's own (what the system services and child processes read).
inline int setenv(const char* pszName, const char* pszValue, int bOverwrite) {
    if (!bOverwrite && getenv(pszName) != nullptr) return 0;
    SetEnvironmentVariableA(pszName, pszValue);
    return _putenv_s(pszName, pszValue) == 0 ? 0 : -1;
}

inline int unsetenv(const char* pszName) {
    SetEnvironmentVariableA(pszName, nullptr);
    return _putenv_s(pszName, "") == 0 ? 0 : -1;
}

// A new folder under the system's temporary folder; the template's final "XXXXXX" is replaced.
inline char* mkdtemp(char* pszTemplate) {
    const size_t n = strlen(pszTemplate);
    if (n < 6 || strcmp(pszTemplate + n - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    static const char kszChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int nTry = 0; nTry < 100; nTry++) {
        unsigned nSeed = GetTickCount() ^ (GetCurrentProcessId() << 16) ^ static_cast<unsigned>(nTry * 7919);
        for (size_t i = n - 6; i < n; i++) {
            nSeed = nSeed * 1103515245u + 12345u;
            pszTemplate[i] = kszChars[(nSeed >> 16) % (sizeof kszChars - 1)];
        }
        if (CreateDirectoryA(pszTemplate, nullptr)) return pszTemplate;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    errno = EEXIST;
    return nullptr;
}

}  // namespace pgntest

using pgntest::mkdtemp;
using pgntest::setenv;
using pgntest::unsetenv;
#endif
