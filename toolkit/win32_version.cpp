/*
 * Answers three Win32 queries with fixed values: platform id 1000 over otherwise zeroed version
 * fields, and 2048 as both system and user language.
 */
#include "toolkit/win32_version.h"

#include <sys/utsname.h>

#include <cstring>

BOOL GetVersionEx(OSVERSIONINFOW* pstInfo) {
    if (pstInfo == nullptr) return 0;
    const DWORD dwSize = pstInfo->dwOSVersionInfoSize;
    memset(pstInfo, 0, sizeof *pstInfo);
    pstInfo->dwOSVersionInfoSize = dwSize;
    pstInfo->dwPlatformId = 1000;
    struct utsname stName {};
    return uname(&stName) == 0 ? 1 : 0;
}

LANGID GetSystemDefaultLangID() {
    return 2048;
}

LANGID GetUserDefaultLangID() {
    return 2048;
}
