// The message box under its Win32 names, for the Linux build: the runtime's object module shows it
// when that module is already loaded in the process; otherwise the console asks the question on
// the standard error stream and reads the answer from the standard input.
#pragma once

#include <cstdio>

#include "platform/win32_types.h"

// Through the runtime's object module ("objlayer.so" beside the program or in the current
// directory, only when already loaded), else the console box. Answers IDOK, IDCANCEL...
int MessageBox(HWND hWindow, const wchar_t* pszText, const wchar_t* pszCaption, UINT nType);
// The console box directly.
int MessageBoxW(HWND hWindow, const wchar_t* pszText, const wchar_t* pszCaption, UINT nType);
// The console box over given streams: caption and text (UTF-8, one line each) then the prompt of
// the buttons (nType & MB_TYPEMASK) to pErr, one word read from pIn, answered by its first letter.
int __nConsoleMessageBox(const wchar_t* pszText, const wchar_t* pszCaption, UINT nType, FILE* pIn,
                         FILE* pErr);
