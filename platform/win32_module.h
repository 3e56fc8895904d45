// The running program's file name and path assembly under their Win32 names, for the Linux build.
//
// On Linux a module handle designates nothing the C library can name: the file name answered is the
// running program's own (the runtime's executable), whatever the handle. The runtime's folder is the
// folder where the client library is looked for first.
#pragma once

#include "platform/win32_types.h"

#ifndef _WIN32
// The program's path in buffer (nSize characters with the terminator). Answers the characters
// copied, terminator excluded; a path that does not fit is cut to nSize - 1 characters and the
// answer is then nSize, so a caller can tell. 0 with an empty text when the path cannot be read.
DWORD GetModuleFileNameW(HMODULE hModule, wchar_t* pszBuffer, DWORD nSize);
// The same in UTF-8 bytes.
DWORD GetModuleFileNameA(HMODULE hModule, char* pszBuffer, DWORD nSize);

// path = directory (with a '/' added when it does not end with one), then the name, then, when a
// name and an extension are given, the extension (a '.' put before it unless it has one). The
// drive is ignored. The caller's buffer holds the whole result.
void makepath(char* pszPath, const char* pszDrive, const char* pszDir, const char* pszName,
              const char* pszExt);
void makepath(wchar_t* pszPath, const wchar_t* pszDrive, const wchar_t* pszDir, const wchar_t* pszName,
              const wchar_t* pszExt);
#endif  // _WIN32
