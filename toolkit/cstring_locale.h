// Comparison and mapping of C strings by the runtime's language rules. The plug-in does not carry
// those rules: it asks the runtime's locale service (CInformationDLL::ms_piInfoLocale), with the
// options and locales below. The few comparisons computed here are the natural order with numbers,
// a fast 8-bit logical compare and the preparation of texts for the host language's comparisons.
//
// Locales: 1036 (French) for most functions, 1024 (the user default) where stated. Mapping options
// (LOCALE_MAP_* of interfaces/runtime_services.h): 1 upper case, 2 no accents, 4 no blanks or
// punctuation, 0x100 lower case; 3 is the standard form of a name. Comparison options: 1 ignore
// case, 2 ignore accents (3 compares logical names). Option bits of this layer: STR_OPT_CURRENT_LCID
// uses the runtime's current locale instead of the default one; STR_OPT_LEXICAL asks for dictionary
// order. Lengths of -1 mean "up to the NUL".
//
// Until the runtime has bound its locale service (or once it has withdrawn it), comparisons and
// mappings follow the ASCII rules of case and punctuation and leave accents alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/runtime_services.h"
#include "platform/win32_types.h"

inline constexpr unsigned STR_OPT_CURRENT_LCID = 0x10000000;
inline constexpr unsigned STR_OPT_LEXICAL = 0x20000000;
inline constexpr unsigned STR_OPT_COMPARE_A = 0x40000000;

inline constexpr LCID STR_LCID_DEFAULT = LOCALE_FRENCH;             // 1036
inline constexpr LCID STR_LCID_USER_DEFAULT = LOCALE_USER_DEFAULT;  // 1024

// --- The service and the runtime's current settings ---------------------------------------------

IInfoLocale* STR_piGetInfoLocale();
// Current charset, 127 (the runtime's "no charset") reported as 0.
int STR_nGetCurrentChangeCharset();
int STR_nGetCurrentChangeCharsetInterne();
// Current code page; 0 when the service is not bound.
int STR_nGetCurrentCodePage();
int STR_nGetCurrentLCID();
int STR_nGetSafeCurrentLCID();

// --- Case changes in place ----------------------------------------------------------------------

// 8-bit: locale 1024; wide: the service's locale. The Buff forms change n characters, NUL or not.
char* STR_ToUpper(char* psz);
char* STR_ToLower(char* psz);
char* STR_ToUpperBuff(char* psz, size_t n);
char* STR_ToLowerBuff(char* psz, size_t n);
wchar_t* STR_ToUpper(wchar_t* psz);
wchar_t* STR_ToLower(wchar_t* psz);
wchar_t* STR_ToUpperBuff(wchar_t* psz, size_t n);
wchar_t* STR_ToLowerBuff(wchar_t* psz, size_t n);

// --- Comparisons (negative, 0 or positive unless stated) ----------------------------------------

// Locale 1024; STR_OPT_CURRENT_LCID asks the service's own locale instead. A null text compares as
// an empty one.
int STR_nCompareA(const char* pszA, const char* pszB, unsigned nOptions);
int STR_nCompareW(const wchar_t* pszA, const wchar_t* pszB, unsigned nOptions);
int STR_nUpCompareA(const char* pszA, const char* pszB, unsigned nOptions);  // case ignored
int STR_nUpCompareW(const wchar_t* pszA, const wchar_t* pszB, unsigned nOptions);
int STR_nAcCompare(const wchar_t* pszA, const wchar_t* pszB, unsigned nOptions);  // accents ignored
// Two nulls are equal and a null is below any text.
int STR_nNullCompare(const wchar_t* pszA, const wchar_t* pszB, unsigned nOptions);
// Null and empty are equal.
int STR_nEmptyNullCompare(const wchar_t* pszA, const wchar_t* pszB, unsigned nOptions);
// The first n characters of each; locale 1036; -1, 0 or 1.
template <class T>
int STR_nNCompare(const T* pszA, const T* pszB, size_t n, unsigned nOptions);
int STR_nNullNCompare(const wchar_t* pszA, const wchar_t* pszB, size_t n, unsigned nOptions);
// Locale 1036; 1 less, 2 equal, 3 greater.
template <class T>
int __STR_CompareStringEx(unsigned nOptions, const T* pszA, int nLenA, const T* pszB, int nLenB);
// One character each, or texts, in lexical order: 8-bit locale 1036, wide locale 1024.
int STR_nCompareCharLexicoA(char cA, char cB, unsigned nOptions);
int STR_nCompareCharLexicoW(wchar_t cA, wchar_t cB, unsigned nOptions);
int STR_nCompareStringLexicoW(const wchar_t* pszA, int nLenA, const wchar_t* pszB, int nLenB,
                              unsigned nOptions);
// One character each, case and accents ignored.
int STR_nCompareCharSoupleA(char cA, char cB);
int STR_nCompareCharSoupleW(wchar_t cA, wchar_t cB);
// Whether the character is a blank or a punctuation mark (maps to nothing under option 4).
bool STR_bWhiteCharOrPunctA(char c);
bool STR_bWhiteCharOrPunctW(wchar_t c);
// Windows-1252 texts compared through the upper-case-without-accent table; -1, 0 or 1.
int STR_nCmpLogiqueAnsiFast(const char* pszA, const char* pszB);
extern const unsigned char (&pToNoAccentUpper_Latin1)[256];

// --- Mappings (characters produced; destination size 0 asks for the count) ----------------------

// Locale 1036 (STR_OPT_CURRENT_LCID: the current one).
int STR_nMapStringEx(unsigned nOptions, char* pszDst, int nDstSize, const char* pszSrc, int nSrcLen);
int STR_nMapStringEx(unsigned nOptions, wchar_t* pszDst, int nDstSize, const wchar_t* pszSrc, int nSrcLen);
// The mapped length + 1.
int STR_nGetMapStringLenEx(unsigned nOptions, const char* pszSrc, int nSrcLen);
int STR_nGetMapStringLenEx(unsigned nOptions, const wchar_t* pszSrc, int nSrcLen);
// *ppszOut := a new text (C allocator) holding the mapped text; answers its size in characters
// (mapped length + 1), 0 when the allocation fails (*ppszOut is then null).
int STR_nCreateMapString(unsigned nOptions, char** ppszOut, const char* pszSrc);
int STR_nCreateMapString(unsigned nOptions, wchar_t** ppszOut, const wchar_t* pszSrc);
// A new text (C allocator) in the standard form of a name (upper case without accents).
wchar_t* STR_pszCreateStandard(const wchar_t* pszSrc);
// In the language of a charset, or in a given locale.
int STR_nMapStringEx_Charset(int nCharset, unsigned nOptions, char* pszDst, int nDstSize, const char* pszSrc,
                             int nSrcLen);
int STR_nMapStringEx_Charset(int nCharset, unsigned nOptions, wchar_t* pszDst, int nDstSize,
                             const wchar_t* pszSrc, int nSrcLen);
int STR_nMapStringEx_LCID(LCID nLCID, unsigned nOptions, char* pszDst, int nDstSize, const char* pszSrc,
                          int nSrcLen);
int STR_nMapStringEx_LCID(LCID nLCID, unsigned nOptions, wchar_t* pszDst, int nDstSize, const wchar_t* pszSrc,
                          int nSrcLen);
// Sort form of 8-bit text (bytes whose order is the texts' lexical order).
int STR_MapStringSortEx(char* pszDst, int nDstSize, const char* pszSrc, int nSrcLen, int bUseCurrent);
int STR_MapStringSortEx_Charset(int nCharset, char* pszDst, int nDstSize, const char* pszSrc, int nSrcLen);
// One character in the standard form of a name into *pOut; answers it (1 when pOut is null).
wchar_t STR_nMapCharIgnoreCaseAccent(wchar_t* pOut, wchar_t c);
// One character mapped; *pOut := the first character produced (0 when none); the service's answer.
template <class T>
int __T_STR_nMapCharEx(unsigned nOptions, T* pOut, T c);
int STR_nMapCharEx(unsigned nOptions, char* pOut, char c);
int STR_nMapCharEx(unsigned nOptions, wchar_t* pOut, wchar_t c);
int STR_nMapCharExANSI(unsigned nOptions, char* pOut, char c);
// First occurrence of pattern in text, case ignored.
const wchar_t* STR_pszUpStrstr(const wchar_t* pszText, const wchar_t* pszPattern);

// --- Host-language string comparison ------------------------------------------------------------

// Host-language comparison options: 1 trim both ends, 2 ignore blanks and punctuation, 4 ignore
// accents, 8 lexical order, 0x10 and 0x20 ignore case, 0x40 lower case instead, 0x80 numbers by
// value, 0x100 remove the blanks inside the text.
unsigned OptionVG2FlagSTR(unsigned nOptions);
// Prepares a text for comparison into pszDst (nDstSize characters with the terminator); answers its
// length.
int STR_PrepareChaineA(unsigned nOptions, const char* pszSrc, int nLength, char* pszDst, int nDstSize);
int STR_PrepareChaineW(unsigned nOptions, const wchar_t* pszSrc, int nLength, wchar_t* pszDst, int nDstSize);
// -1, 0 or 1.
int STR_ChaineCompareA(const char* pszA, int nLenA, const char* pszB, int nLenB, unsigned nOptions);
int STR_ChaineCompareW(const wchar_t* pszA, int nLenA, const wchar_t* pszB, int nLenB, unsigned nOptions);
// Natural order: runs of digits compare by value ("a9" < "a10"); between equal values, the text
// with extra leading zeros is below ("a007" < "a7").
int STR_nCompareRespecteNumeriqueA(const char* pszA, int nLenA, const char* pszB, int nLenB,
                                   unsigned nOptions);
int STR_nCompareRespecteNumeriqueW(const wchar_t* pszA, int nLenA, const wchar_t* pszB, int nLenB,
                                   unsigned nOptions);
