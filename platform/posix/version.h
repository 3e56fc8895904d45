// Version and language queries of the Win32 API, for the Linux build.
#pragma once

#include "platform/win32_types.h"

// Zeroes the structure but its size field and sets the platform id to 1000 (not a Windows
// platform); answers whether the system answers uname.
BOOL GetVersionEx(OSVERSIONINFOW* pstInfo);
// 2048: the system's default language, whatever the locale.
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultLangID();
