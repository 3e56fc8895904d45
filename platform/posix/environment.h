// Environment variables under their Win32 names, for the Linux build. The process environment holds
// UTF-8 texts; the wide forms convert from and to UTF-8, the 8-bit forms from and to the runtime's
// current code page.
#pragma once

#include "platform/win32_types.h"

// The value of a variable in buffer (nSize characters with the terminator). Answers its length
// when it fits, otherwise (nSize 0 included) the size needed, terminator included; the buffer then
// holds as much of the value as fits. 0 for a missing variable or a failed conversion.
DWORD GetEnvironmentVariableW(const wchar_t* pszName, wchar_t* pszBuffer, DWORD nSize);
DWORD GetEnvironmentVariableA(const char* pszName, char* pszBuffer, DWORD nSize);
// Sets a variable (replacing its value), or removes it when the value is null. 1 on success.
BOOL SetEnvironmentVariable(const wchar_t* pszName, const wchar_t* pszValue);
