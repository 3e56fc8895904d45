// The Win32 text services the toolkit's code is written against, supplied by the toolkit on Linux:
// printf-style wide formatting whose formats follow the Windows conventions, and message formatting.
//
// Windows formats: in wide formatting "%s" and "%c" are of the function's own width (wide) and
// "%S", "%C", "%hs", "%hc" of the other (8-bit, UTF-8 here); "%I64d" is a 64-bit integer and
// "%I32d" a 32-bit one. The C library reads "%s" as 8-bit and "%ls" as wide: formats are rewritten
// before they reach it. Formatting is done under the toolkit's fixed locale (C number rules, UTF-8
// 8-bit texts), whatever the process locale.
//
// No function here writes past the size it is given, and a text that does not fit is a failure
// (-1, or 0 for the message functions), never a success.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "platform/win32_types.h"

#ifndef _WIN32
// Rewrites a Windows-style format for the C library's wide formatting into pszOut, which holds
// _nCalculeTailleChaineFormattageUnix(pszFormat) characters.
void _ConvertFormatWindowsToUnix(const wchar_t* pszFormat, wchar_t* pszOut);
// Characters the rewritten format needs, terminator included.
size_t _nCalculeTailleChaineFormattageUnix(const wchar_t* pszFormat);
#endif

// The common worker: at most nSize characters with the terminator. Answers the characters
// written, or -1 when the text does not fit (the buffer then holds its first nSize - 1 characters)
// or a conversion fails (the buffer then holds an empty text).
int vsnwprintfWin(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat, va_list args);
int snwprintfWin(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat, ...);

// Into an array, whose size bounds the text.
template <size_t N>
int vswprintfWin(wchar_t (&szBuffer)[N], const wchar_t* pszFormat, va_list args) {
    return vsnwprintfWin(szBuffer, N, pszFormat, args);
}
template <size_t N>
int swprintfWin(wchar_t (&szBuffer)[N], const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    const int n = vsnwprintfWin(szBuffer, N, pszFormat, args);
    va_end(args);
    return n;
}

// At most n characters and a terminator, always written at index n at the latest; the full length,
// or -1 when the text was cut.
int sznwprintfWin(wchar_t* pszBuffer, size_t n, const wchar_t* pszFormat, ...);
int vsznwprintfWin(wchar_t* pszBuffer, size_t n, const wchar_t* pszFormat, va_list args);

// Formats into a new buffer from the C allocator (*ppszBuffer, which the caller frees), growing it
// as needed; answers the length. A text with a character that cannot be converted gives a copy of
// the format itself. -1 with a null buffer when memory runs out.
int vaswprintf(wchar_t** ppszBuffer, const wchar_t* pszFormat, va_list args);

#ifdef _WIN32
// The system's message formatting already speaks the Windows insert syntax; the C library's own
// _strset and _strnset, and the system's debug output, stand as they are.
inline DWORD FormatMessageWin(DWORD dwFlags, const void* pSource, DWORD dwMessageId, DWORD dwLanguageId,
                              wchar_t* pszBuffer, DWORD nSize, va_list* pArguments) {
    return ::FormatMessageW(dwFlags, pSource, dwMessageId, dwLanguageId, pszBuffer, nSize, pArguments);
}
// The system's formatting into a new text of the C allocator (the system hands its own texts out
// from another heap); *ppszOut is null when nothing was formatted. Answers the characters.
DWORD FormatMessageMalloc(DWORD dwFlags, const void* pSource, DWORD dwMessageId, wchar_t** ppszOut,
                          va_list* pArguments);
#else
// Message formatting, printf style (positional arguments as %1$s). With
// FORMAT_MESSAGE_ALLOCATE_BUFFER, pszBuffer is the address of a wchar_t* that receives a new text
// (C allocator) of at least nSize characters. With FORMAT_MESSAGE_FROM_SYSTEM the source is the
// description of the current errno. Answers the characters formatted, 0 on failure. The language
// is ignored.
DWORD FormatMessageW(DWORD dwFlags, const void* pSource, DWORD dwMessageId, DWORD dwLanguageId,
                     wchar_t* pszBuffer, DWORD nSize, va_list* pArguments);
DWORD FormatMessageA(DWORD dwFlags, const void* pSource, DWORD dwMessageId, DWORD dwLanguageId,
                     char* pszBuffer, DWORD nSize, va_list* pArguments);
// Message formatting with the Windows insert syntax: %1 to %999 (optionally %1!d! with a printf
// conversion; arguments are pointer-sized integers or pointers, from the list or, with
// FORMAT_MESSAGE_ARGUMENT_ARRAY, from an array of intptr_t), %0 %n %r %t %b and %x for a literal x;
// the low byte of the flags is the maximum line width (0: source line breaks kept as CR LF; 0xFF: no
// wrapping). Failures answer 0 with errno: EINVAL (invalid syntax, FROM_HMODULE, no arguments),
// EOVERFLOW (the text does not fit), FORMATMESSAGE_NO_MEMORY.
inline constexpr int FORMATMESSAGE_NO_MEMORY = static_cast<int>(0xC0000017u);
DWORD FormatMessageWin(DWORD dwFlags, const void* pSource, DWORD dwMessageId, DWORD dwLanguageId,
                       wchar_t* pszBuffer, DWORD nSize, va_list* pArguments);

// Every character (at most n, stopping at the terminator) set to c; answer the string.
char* _strset(char* psz, int c);
char* _strnset(char* psz, int c, size_t n);

// Letters and digits of Windows code page 1252.
BOOL LinuxIsCharAlphaNumericA(char c);
BOOL bEmule_IsCharAlphaNumericA(char c);

// Writes the text (UTF-8) to the standard error stream.
void OutputDebugString(const wchar_t* psz);
#endif  // _WIN32
