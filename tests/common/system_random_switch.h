// Switches the system's random sources off and on again, so that a test sees the digest fallback.
#pragma once

#include "utilities/system_random.h"

namespace pgntest {

inline void SetSystemRandomSources(bool bOn) {
#ifdef _WIN32
    // Libraries that cannot be loaded stand for missing ones.
    if (bOn)
        CZTSystemRandom::_SetSystemLibraries(nullptr, nullptr);
    else
        CZTSystemRandom::_SetSystemLibraries(L"pgn-absent-bcrypt.dll", L"pgn-absent-advapi32.dll");
#else
    CZTSystemRandom::_SetSystemSources(bOn, bOn);
#endif
}

}  // namespace pgntest
