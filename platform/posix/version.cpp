#include "platform/posix/version.h"

#include <sys/utsname.h>

#include <cstring>

#include "toolkit/code_page_conversion.h"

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

// The wide-to-8-bit conversion asks for Windows XP or later: no Windows here.
BOOL bWindowsXP() {
    return FALSE;
}
