// The operating-system version test that the wide-to-8-bit conversion consults.
#include "toolkit/code_page_conversion.h"

BOOL bWindowsXP() {
    OSVERSIONINFOW stInfo = {};
    // GetVersionExW identifies the structure by this size and fails if it is not set beforehand.
    stInfo.dwOSVersionInfoSize = sizeof stInfo;
    static_assert(sizeof(OSVERSIONINFOW) == 276);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (GetVersionExW(&stInfo) != 1) return 0;
#pragma GCC diagnostic pop
    if (stInfo.dwPlatformId != VER_PLATFORM_WIN32_NT) return 0;
    // Version 5.0 gives 0, 5.1 gives 1, and 6.0 gives 1 through the first test, whatever its minor
    // number.
    return stInfo.dwMajorVersion > 5 || (stInfo.dwMajorVersion == 5 && stInfo.dwMinorVersion >= 1) ? 1 : 0;
}
