// Profile (INI) files under their Win32 names, for the Linux build: values under a section and a
// key of a text file, the lists of sections and keys, and the user's own profile, ".NRV.conf" in
// the home directory.
//
// A file that starts with FF FE is a wide file, read and written in UTF-16 (little-endian) units;
// any other file is 8-bit text in the default code page (0), which the wide functions convert.
// Section and key names compare without regard to case. A line "[name]" opens a section; a key
// line is key, '=' (blanks around it allowed), value; a line starting with ':' is a comment.
// Written key lines read "key = value". A file is rewritten whole through a temporary file renamed
// over it, so a reader never sees it half-written.
//
// A bare file name (no '/' nor '\') stands for a file of the home directory: $HOME, or the home
// directory of the real user in the password database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/win32_types.h"

inline constexpr size_t PROFILE_MAX_PATH = 260;

// The value of section/key in buffer (nSize characters with the terminator, cut to fit); its
// length. With a section and no key: the section's keys, each followed by CR LF; with no section
// (null or empty): every section's name followed by CR LF. A key present with an empty value gives
// 0 and an empty buffer; otherwise, when nothing is found (or the file cannot be read), the default
// (when given) is copied and its length answered.
DWORD GetPrivateProfileStringW(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszDefault,
                               wchar_t* pszBuffer, DWORD nSize, const wchar_t* pszFileName);
inline DWORD GetPrivateProfileString(const wchar_t* pszSection, const wchar_t* pszKey,
                                     const wchar_t* pszDefault, wchar_t* pszBuffer, DWORD nSize,
                                     const wchar_t* pszFileName) {
    return GetPrivateProfileStringW(pszSection, pszKey, pszDefault, pszBuffer, nSize, pszFileName);
}
// The same with 8-bit texts of the default code page (file name included).
DWORD GetPrivateProfileStringA(const char* pszSection, const char* pszKey, const char* pszDefault,
                               char* pszBuffer, DWORD nSize, const char* pszFileName);
DWORD GetProfileString(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszDefault,
                       wchar_t* pszBuffer, DWORD nSize);
// The value read as a decimal integer (at most 20 characters), the default when there is none.
int GetPrivateProfileInt(const wchar_t* pszSection, const wchar_t* pszKey, int nDefault,
                         const wchar_t* pszFileName);
int GetProfileInt(const wchar_t* pszSection, const wchar_t* pszKey, int nDefault);

// Sets section/key to the value: the key line found is replaced (removed for a null value); a new
// key goes before the section's first empty line or before the next section, a new section at the
// end of the file. A null key removes the whole section. A missing file is created as 8-bit text.
// 1 on success; 0 when the file cannot be read or written, for a null section, and for a section,
// key or value holding a line break (it would change the file's structure).
BOOL WritePrivateProfileStringW(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszValue,
                                const wchar_t* pszFileName);
inline BOOL WritePrivateProfileString(const wchar_t* pszSection, const wchar_t* pszKey,
                                      const wchar_t* pszValue, const wchar_t* pszFileName) {
    return WritePrivateProfileStringW(pszSection, pszKey, pszValue, pszFileName);
}
BOOL WritePrivateProfileStringA(const char* pszSection, const char* pszKey, const char* pszValue,
                                const char* pszFileName);
BOOL WriteProfileString(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszValue);

// Reads one line, its LF included, into *ppLine (grown from the C allocator; *pnSize is its size
// in bytes) and terminates it. Answers the bytes consumed from the file, -1 at the end of the file
// with nothing read, 12 (ENOMEM, errno set) when memory runs out. The 8-bit form reads bytes; the
// UTF-16 form reads little-endian units; the wide form reads UTF-16 units, each widened.
int STRG_nGetLine(char** ppLine, size_t* pnSize, FILE* pFile);
int STRG_nGetLine(uint16_t** ppLine, size_t* pnSize, FILE* pFile);
int STRG_nGetLine(wchar_t** ppLine, size_t* pnSize, FILE* pFile);
// The next byte, UTF-16 unit or widened unit; -1 at the end.
template <class T>
int STRG_nGetChar(FILE* pFile);

// Whether the file starts with FF FE. The position is kept, except that a wide file read from its
// start is left after those two bytes.
bool bFichierUnicode(FILE* pFile);
// The path of a profile file (see above) in pszOut (PROFILE_MAX_PATH + 1 characters), every '\'
// turned into '/'. False when there is no home directory or the path is too long.
bool __PrivateProfilePatchName(const wchar_t* pszName, wchar_t* pszOut);
// The user's profile: home + "/.NRV.conf".
bool bGetNRVCONFPath(wchar_t* pszOut);
