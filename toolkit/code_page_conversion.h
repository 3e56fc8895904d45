// Conversions between wide text and 8-bit text of a Windows code page, under the Win32 names the
// rest of the plug-in calls. Windows has them; on Linux the toolkit supplies them over iconv, with
// UTF-8 (code page 65001) converted natively. Wide characters are UTF-32 on Linux.
//
// Every failure answers 0 (no error object): invalid input, an output too small, a code page that
// cannot be converted. A length of -1 means the text and its terminator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32_types.h"

// Wide characters written, or needed when pszOut is null or nCapacity is 0; the size query and the
// conversion agree on every text. Invalid input fails the call, with or without
// MB_ERR_INVALID_CHARS. Code page 1252, and every number that has no converter of its own, goes
// through the toolkit's 1252 table, where every byte has a character.
#ifndef _WIN32
int MultiByteToWideChar(UINT nCodePage, DWORD dwFlags, const char* psz, int nLength, wchar_t* pszOut,
                        int nCapacity);
// Bytes written, or needed when pszOut is null or nCapacity is 0. A character the code page cannot
// represent becomes pszDefault (else "?") and sets *pbUsedDefault.
int WideCharToMultiByte(UINT nCodePage, DWORD dwFlags, const wchar_t* psz, int nLength, char* pszOut,
                        int nCapacity, const char* pszDefault, BOOL* pbUsedDefault);
#endif
// From one code page to another: bytes written, or needed when pszOut is null or nCapacity is 0.
// nLength SIZE_MAX: the text and its terminator.
size_t MultiByteToMultiByte(UINT nFromCodePage, const char* psz, size_t nLength, UINT nToCodePage,
                            char* pszOut, size_t nCapacity);
// Bytes of the UTF-8 form of a wide text, terminator included.
int nGetUTF8Len(const wchar_t* psz);

// Through wide text, with the rules of MultiByteToWideChar / WideCharToMultiByte and of
// WideCharToUTF16 / UTF16ToWideChar.
int MultiByteToUTF16(UINT nCodePage, DWORD dwFlags, const char* psz, int nLength, uint16_t* pOut,
                     int nCapacity);
int UTF16ToMultiByte(UINT nCodePage, DWORD dwFlags, const uint16_t* pUnits, int nCount, char* pszOut,
                     int nCapacity, const char* pszDefault, BOOL* pbUsedDefault);
// Whether a code page holds every character of the first nLength characters of a wide text: none is
// written as the code page's default character ('?'), the mark of a character it has no form of. The
// forms a code page chooses itself for a character (the yen sign as the backslash byte of 932, the
// best-fit forms of Windows) are its own. A code page that cannot tell the default character used is
// asked whether the text comes back as itself.
bool bCodePageHoldsText(UINT nCodePage, const wchar_t* psz, size_t nLength);

// UTF-8 into a code page, within nCapacity bytes; the rest of the output is zero-filled; answers the
// bytes written. ASCII passes unchanged and the runs of other bytes are converted one by one, except
// for code pages where ASCII bytes do not stand for themselves (double-byte, stateful and EBCDIC
// code pages), which are converted whole. A run that fails (invalid UTF-8, no room) fails the call.
// Code page 65001 copies, cutting at a character boundary. nLength SIZE_MAX: up to the NUL. With
// pszOut null, the bytes the conversion needs (no terminator).
size_t UTF8ToMultiByte(UINT nCodePage, const char* psz, size_t nLength, char* pszOut, size_t nCapacity,
                       DWORD dwFlags, const char* pszDefault, BOOL* pbUsedDefault);
// The converter of one run (or of a whole text): bytes written (needed when pszOut is null), 0 on
// failure.
size_t _UTF8ToMultiByte(UINT nCodePage, const char* psz, size_t nLength, char* pszOut, size_t nCapacity,
                        DWORD dwFlags, const char* pszDefault, BOOL* pbUsedDefault);
// The reverse: a code page into UTF-8, by the same walk.
size_t MultiByteToUTF8(UINT nCodePage, const char* psz, size_t nLength, char* pszOut, size_t nCapacity,
                       DWORD dwFlags);
size_t _MultiByteToUTF8(UINT nCodePage, const char* psz, size_t nLength, char* pszOut, size_t nCapacity,
                        DWORD dwFlags);

// The same with the runtime's current code page (its locale service).
int MultiByteToUTF16_CurrentCharset(DWORD dwFlags, const char* psz, int nLength, uint16_t* pOut,
                                    int nCapacity);
size_t UTF8ToMultiByte_CurrentCharset(const char* psz, size_t nLength, char* pszOut, size_t nCapacity,
                                      DWORD dwFlags, const char* pszDefault, BOOL* pbUsedDefault);
size_t MultiByteToUTF8_CurrentCharset(const char* psz, size_t nLength, char* pszOut, size_t nCapacity,
                                      DWORD dwFlags);

// New texts from the C allocator (the caller frees them): wide text in code page 1252 (nLength -1:
// the whole text); 8-bit text of a code page as wide text; copies of wide text (the first nLength
// characters, or all of it when nLength is 0 or less). Null when the allocation fails.
char* pszXSTR2CSTR(const wchar_t* psz, int nLength);
wchar_t* pszCSTR2XSTR(const char* psz, int nLength, int nCodePage);
wchar_t* pszXSTR2WSTR(const wchar_t* psz, intptr_t nLength);
wchar_t* pszWSTR2XSTR(const wchar_t* psz, intptr_t nLength);

// The value with nDigits significant digits, as gcvt writes it but whatever the process locale.
wchar_t* _wgcvt(double dValue, int nDigits, wchar_t* pszOut);

// Windows version tests: none of them holds on Linux.
BOOL bWindowsNT(unsigned nMajor, unsigned nMinor);
BOOL bWindowsNT();
BOOL bWindows2000();
BOOL bWindowsXP();
BOOL bWindows2003();
BOOL bWindowsVista();
BOOL bWindowsSeven();
BOOL bWindows8();
BOOL bWindows10();
BOOL bWindows10_WithCreatorsUpdate();
BOOL bWindowsSmartphone();
BOOL bWindowsSmartphone_SansCache();
BOOL bWindowsCE2002();
BOOL bIsWindows64();

// Change the process's current directory: 1 when it changed. The 8-bit path is in the runtime's
// current code page.
#ifndef _WIN32
BOOL SetCurrentDirectoryA(const char* pszPath);
BOOL SetCurrentDirectoryW(const wchar_t* pszPath);
#endif
