// The toolkit's functions on NUL-terminated C strings, in an 8-bit (A, char) and a wide (W,
// wchar_t) form; an unsuffixed name is the wide form. Strings these functions allocate come from the
// C allocator and are released with free (STR_Delete); a null result means the allocation failed.
//
// A size counts the destination's characters including its terminator; a count or length counts
// characters without it, and -1 means "up to the NUL". Destination buffers have the sizes the caller
// states; they are not checked further.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <type_traits>

#include "platform/win32_types.h"
#include "toolkit/export.h"

// --- Length, copy, concatenation ----------------------------------------------------------------

// The length of a text; 0 for a null text.
template <class T>
size_t STR_nLength(const T* psz) {
    if (psz == nullptr) return 0;
    if constexpr (std::is_same_v<T, char>) {
        return strlen(psz);
    } else if constexpr (std::is_same_v<T, wchar_t>) {
        return wcslen(psz);
    } else {
        size_t n = 0;
        while (psz[n]) ++n;
        return n;
    }
}
// The length bounded by n (-1: not bounded; any other n <= 0 gives 0).
intptr_t STR_nLenA(const char* psz, intptr_t n);
intptr_t STR_nLenW(const wchar_t* psz, intptr_t n);
intptr_t STR_nLen(const wchar_t* psz, intptr_t n);
// Copies min(size - 1, length of src, n) characters and terminates; answers the number copied.
// Size 0 writes nothing.
int STR_nCopyA(char* pszDst, size_t nSize, const char* pszSrc, intptr_t n);
int STR_nCopyW(wchar_t* pszDst, size_t nSize, const wchar_t* pszSrc, intptr_t n);
int STR_nCopy(wchar_t* pszDst, size_t nSize, const wchar_t* pszSrc, intptr_t n);
// The same into the room after the text (0 when the text already fills the size).
int STR_nCatA(char* pszDst, size_t nSize, const char* pszSrc, intptr_t n);
int STR_nCatW(wchar_t* pszDst, size_t nSize, const wchar_t* pszSrc, intptr_t n);
int STR_nCat(wchar_t* pszDst, size_t nSize, const wchar_t* pszSrc, intptr_t n);
// The whole src when it fits (answers its length), else its first size - 1 characters.
int STR_nCut(char* pszDst, size_t nSize, const char* pszSrc);
int STR_nCut(wchar_t* pszDst, size_t nSize, const wchar_t* pszSrc);
int STR_nCatCut(char* pszDst, size_t nSize, const char* pszSrc);
int STR_nCatCut(wchar_t* pszDst, size_t nSize, const wchar_t* pszSrc);

// --- Creation and release -----------------------------------------------------------------------

// Room for n characters and the terminator, uninitialised.
wchar_t* STR_pszCreate(size_t n);
wchar_t* STR_pszCreateW(size_t n);
char* STR_pszCreateA(size_t n);
// Copies (null for a null text).
wchar_t* STR_pszCreate(const wchar_t* psz);
wchar_t* STR_pszCreateW(const wchar_t* psz);
char* STR_pszCreateA(const char* psz);
wchar_t* STR_pszCreateW_UNALIGNED(const wchar_t* psz);
// The first n characters (fewer when the text ends first, the rest zero-filled), terminated after n.
wchar_t* STR_pszCreate(size_t n, const wchar_t* psz);
wchar_t* STR_pszCreateW(size_t n, const wchar_t* psz);
char* STR_pszCreateA(size_t n, const char* psz);
wchar_t* STR_pszCreateW_UNALIGNED(size_t n, const wchar_t* psz);
// Concatenations (a null part counts as empty).
char* STR_pszCreateA(const char* pszA, const char* pszB);
wchar_t* STR_pszCreateW(const wchar_t* pszA, const wchar_t* pszB);
wchar_t* STR_pszConcat(const wchar_t* pszA, const wchar_t* pszB, const wchar_t* pszC);
wchar_t* STR_pszConcatPoint(const wchar_t* pszA, const wchar_t* pszB);  // a + "." + b
// Every occurrence of the pattern replaced, left to right; null when the text or the pattern is
// empty (or the allocation failed).
wchar_t* STR_RemplaceW(const wchar_t* pszText, const wchar_t* pszPattern, const wchar_t* pszReplacement);
// realloc to nBytes bytes / nCount characters; on success the pointer is replaced.
bool STR_bResizeA(char** ppsz, intptr_t nBytes);
bool STR_bResizeW(wchar_t** ppsz, intptr_t nCount);
// Frees the old text and stores a copy of the new one (null for null); false when the copy failed.
bool STR_bRedefine(wchar_t** ppsz, const wchar_t* pszNew);
void STR_Delete(wchar_t* psz);
void STR_DeleteA(char* psz);
void STR_DeleteW(wchar_t* psz);

// The buffers the runtime asks the plug-in for: room for n characters and the terminator.
template <class T>
T* STRG_pszCreate(size_t n);
// The exported C names of STRG_pszCreate<char> and STRG_pszCreate<wchar_t>. The count is the
// runtime's unsigned long, 32 bits on Windows and i386.
PGN_EXPORT char* STRG_pszCreate(unsigned long n);
PGN_EXPORT wchar_t* STRG_pszCreateW(unsigned long n);

// --- Trims and fills, in place (answer the text) -------------------------------------------------

char* STR_SuppressRightSpaces(char* psz);
wchar_t* STR_SuppressRightSpaces(wchar_t* psz);
char* STR_SuppressLeftSpaces(char* psz);
wchar_t* STR_SuppressLeftSpaces(wchar_t* psz);
char* STR_SuppressSideSpaces(char* psz);
wchar_t* STR_SuppressSideSpaces(wchar_t* psz);
char* STR_SuppressAllSpacesA(char* psz);
wchar_t* STR_SuppressAllSpacesW(wchar_t* psz);
char* STR_SuppressRightCar(char* psz, char c);
wchar_t* STR_SuppressRightCar(wchar_t* psz, wchar_t c);
char* STR_SuppressLeftCar(char* psz, char c);
wchar_t* STR_SuppressLeftCar(wchar_t* psz, wchar_t c);
wchar_t* STR_SuppressSideCar(wchar_t* psz, wchar_t c);
// Pads with the fill character and terminates at size - 1 characters (a longer text is cut).
char* STR_Complete(char* psz, size_t nSize, char cFill);
wchar_t* STR_Complete(wchar_t* psz, size_t nSize, wchar_t cFill);
// At most nMax characters of src with "..." where it is cut: nPosition 0 at the end, 1 in the
// middle, 2 at the start. A text longer than nMax below 3 gives an empty text. pszDst holds nMax + 1
// characters.
void STR_Ellipsis(wchar_t* pszDst, const wchar_t* pszSrc, int nMax, int nPosition);

// --- Search -------------------------------------------------------------------------------------

// First occurrence starting within the first n - length(pattern) + 1 positions.
const wchar_t* STR_pszStrnstr(const wchar_t* pszText, const wchar_t* pszPattern, size_t n);
// First occurrence lying wholly within the first n bytes (the second ignoring case).
const char* STR_strnstrA(const char* pszText, const char* pszPattern, size_t n);
const char* STR_strnistrA(const char* pszText, const char* pszPattern, size_t n);
const wchar_t* STR_StrIStr(const wchar_t* pszText, const wchar_t* pszPattern);
// The last character of text that belongs to the set.
const wchar_t* STRRPBRK(const wchar_t* pszText, const wchar_t* pszSet);
// The last occurrence starting at or before index nPos.
const char* STRRSTRA(const char* pszText, intptr_t nPos, const char* pszPattern);
const wchar_t* STRRSTRW(const wchar_t* pszText, intptr_t nPos, const wchar_t* pszPattern);
const wchar_t* STRRSTR(const wchar_t* pszText, intptr_t nPos, const wchar_t* pszPattern);
// The last occurrence of a character at or before index nPos.
const char* strrchr(const char* psz, intptr_t nPos, char c);
const wchar_t* wcsrchr(const wchar_t* psz, intptr_t nPos, wchar_t c);
bool STR_bContainSpace(const wchar_t* psz);
// Whether the text begins with the N - 1 characters of the literal (raw comparison).
template <class T, size_t N>
bool STRG_bStartWith(const T* psz, const T (&szLiteral)[N]) {
    if (psz == nullptr) return false;
    for (size_t i = 0; i + 1 < N; ++i)
        if (psz[i] != szLiteral[i]) return false;  // also stops at the text's end
    return true;
}
// Whether text begins with prefix, ignoring case and accents.
bool STR_bDebut(const wchar_t* pszPrefix, const wchar_t* pszText);

// --- Character classes (ASCII rules) -------------------------------------------------------------

bool bEstUnChiffreA(char c);
bool bEstUnChiffreW(wchar_t c);
bool bEstUnNombreEntierNaturel(const wchar_t* psz);
int nGetChiffre(wchar_t c);
bool bExtendedASCII(wchar_t c);
bool bMajusculeA(char c);
bool bMajusculeW(wchar_t c);
bool bMinusculeA(char c);
bool bMinusculeW(wchar_t c);
bool bUnprintable(wchar_t c);
bool bPonctuation(wchar_t c);
bool STR_bNeContientRienDeLisibleA(const char* psz);
bool STR_bNeContientRienDeLisibleW(const wchar_t* psz);
bool bEstDuTexteRTF(const char* psz);
bool bEstDuTexteRTFW(const wchar_t* psz);
bool bEstDuTexteRTF(const wchar_t* psz);

// --- Windows-1252, 7-bit ASCII and UTF-8 helpers -------------------------------------------------

bool STR_bIsCp1252(wchar_t c, unsigned char& cByte);
bool STR_bIsCp1252(wchar_t c);
bool STR_bIsCp1252(const wchar_t* psz);
bool STR_bIsANSI7(const wchar_t* psz);
bool STR_bIsANSI7(const wchar_t* psz, unsigned n);
bool STR_bIsANSI7(char c);
char STR_ToCP1252(wchar_t c, char cDefault, int* pbReplaced);
char STR_ToAnsi7(wchar_t c, char cDefault);
wchar_t STR_FromCP1252(char c);
// nLength -1: the text and its terminator. Without pszDst or with nCount 0: the characters needed.
int STR_CP1252ToWideChar(const char* psz, int nLength, wchar_t* pszDst, int nCount);
wchar_t STR_FromAnsi7(char c, wchar_t cDefault);
int STR_nGetNbByteUTF8(unsigned char cLead);

// --- Conversions into new texts -----------------------------------------------------------------
// On success *ppszOut is a new terminated text (C allocator) and *pnOutCount its length in
// characters (terminator excluded); on failure *ppszOut is null and *pnOutCount 0.

bool __STR_CharToWChar(const char* psz, int nLength, UINT nCodePage, wchar_t** ppszOut, int* pnOutCount,
                       DWORD dwFlags);
bool __STR_WCharToChar(const wchar_t* psz, int nLength, char** ppszOut, int* pnOutCount, UINT nCodePage);
// Code page 1252, flags MB_PRECOMPOSED | MB_ERR_INVALID_CHARS.
bool STR_CharToWChar(wchar_t** ppszOut, const char* psz);
// The runtime's current code page; a null text gives a null result and true.
bool STR_CharToWChar_CurrentCharset(wchar_t** ppszOut, const char* psz, DWORD dwFlags, int nLength);
bool STR_WCharToChar_CurrentCharset(char** ppszOut, const wchar_t* psz, int nLength);
// One character (0 when the byte is not a character by itself; '?' when the character needs more
// than one byte).
wchar_t STR_CharToWChar_CurrentCharset(char c, int nFlags);
wchar_t STR_CharToWChar(char c, int nFlags, UINT nCodePage);
char STR_WCharToAChar(wchar_t c, int nFlags, UINT nCodePage);
bool STR_CharToWChar_AnyCodepage(const char* psz, int nLength, UINT nCodePage, wchar_t** ppszOut,
                                 int* pnOutCount, DWORD dwFlags);
bool STR_WCharToChar_AnyCodepage(const wchar_t* psz, int nLength, char** ppszOut, int* pnOutCount,
                                 UINT nCodePage);
bool STR_CharToChar_AnyCodepage(const char* psz, int nLength, UINT nFromCodePage, char** ppszOut,
                                int* pnOutCount, UINT nToCodePage);
// Whether a wide text converts to the code page and back unchanged (true for null or empty).
bool bAnsiCompatible(const wchar_t* psz, UINT nCodePage);
bool bLatin1(const wchar_t* psz);
