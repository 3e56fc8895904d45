/*
 * Compares and maps C strings by handing each request to the runtime's locale service, and falls
 * back on ASCII rules computed here while no service is bound. Most public functions choose a
 * locale, clear the current-locale bit from the options and call __nCompare, __nMap or their
 * Service variants, overloaded by character width. Those read the shared service pointer anew at
 * each call, so binding or withdrawing the service takes effect at the next one. The host-language
 * comparisons add a layer on top: both texts are first prepared (trimmed, mapped, blanks removed)
 * into work buffers, then compared by code, by dictionary order or by the value of their numbers.
 */
#include "toolkit/cstring_locale.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <type_traits>

#include "toolkit/code_page.h"
#include "toolkit/cstring.h"
#include "toolkit/execution_frame.h"
#include "toolkit/work_buffer.h"

namespace {

// Just the current-locale bit is cleared before a call goes out; STR_OPT_LEXICAL and
// STR_OPT_COMPARE_A stay in the options and reach the service.
constexpr unsigned kLayerBits = STR_OPT_CURRENT_LCID;

// Any negative length, not just -1, means "measure up to the NUL". A length of 0 or more is taken
// as given, so the text then needs no terminator and may contain NULs.
template <class T>
int __nLenOf(const T* psz, int nLen) {
    return nLen < 0 ? static_cast<int>(STR_nLength(psz)) : nLen;
}

// The width of a literal cannot follow a template parameter, hence one specialisation per
// character type. The text is static and must not be freed.
template <class T>
const T* __pszEmpty();
template <>
const char* __pszEmpty<char>() {
    return "";
}
template <>
const wchar_t* __pszEmpty<wchar_t>() {
    return L"";
}

// Lets a null source reach the service as an empty text. The length that goes with it is not
// adjusted, so a null pointer must come with -1 or 0.
template <class T>
const T* __pszOrEmpty(const T* psz) {
    return psz ? psz : __pszEmpty<T>();
}

inline int __nSign(int n) {
    return n < 0 ? -1 : n > 0 ? 1 : 0;
}

// The locale of a call: the runtime's current one when the caller asks for it, else the default.
// The request bit itself is not the service's business.
LCID __lcidFor(unsigned& nOptions, LCID lcidDefault) {
    // The bit has to be read before the next line clears it. nOptions is a reference: the caller
    // goes on with the cleared value.
    const bool bCurrent = (nOptions & STR_OPT_CURRENT_LCID) != 0;
    nOptions &= ~kLayerBits;
    return bCurrent ? static_cast<LCID>(STR_nGetCurrentLCID()) : lcidDefault;
}

// --- ASCII rules while no locale service is bound -------------------------------------------------

template <class T>
bool __bASCIIBlankOrPunct(T c) {
    // Blanks are the space and codes 9 to 13; the other ranges are the ASCII marks lying before,
    // between and after the digits and the two alphabets. Codes above 0x7E match nothing, nor do
    // 8-bit characters that are negative where char is signed.
    return c == ' ' || (c >= 9 && c <= 13) || (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) ||
           (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

template <class T>
T __cASCIICase(T c, unsigned nOptions) {
    // Lower case wins when both case options are set, because the upper-case test requires its
    // absence. The two alphabets lie 0x20 apart: 'A' is 0x41 and 'a' is 0x61.
    if ((nOptions & LOCALE_MAP_LOWERCASE) && c >= 'A' && c <= 'Z') return static_cast<T>(c + 0x20);
    if (!(nOptions & LOCALE_MAP_LOWERCASE) && (nOptions & LOCALE_MAP_UPPERCASE) && c >= 'a' && c <= 'z')
        return static_cast<T>(c - 0x20);
    return c;
}

// Copies while dropping blanks and punctuation if asked, and returns the number of characters
// kept. With a destination size of 0 nothing is written and the same loop just counts.
template <class T>
int __nASCIIMap(unsigned nOptions, T* pszDst, int nDstSize, const T* pszSrc, int nSrcLen) {
    const int nLen = __nLenOf(pszSrc, nSrcLen);
    int n = 0;
    for (int i = 0; i < nLen; ++i) {
        if ((nOptions & LOCALE_MAP_NO_BLANK_OR_PUNCT) && __bASCIIBlankOrPunct(pszSrc[i])) continue;
        if (nDstSize > 0) {
            // An overflowing result answers 0, yet the destination has already been filled up to
            // its size, so callers must not use its content after a 0.
            if (n >= nDstSize) return 0;
            pszDst[n] = __cASCIICase(pszSrc[i], nOptions);
        }
        ++n;
    }
    // The terminator is added only if there is room: "a-b" without punctuation in a buffer of 2
    // yields 'a', 'b', returns 2 and has no NUL. Callers needing one must reserve the slot and
    // write it themselves.
    if (nDstSize > 0 && n < nDstSize) pszDst[n] = 0;
    return n;
}

template <class T>
int __nASCIICompare(unsigned nOptions, const T* pszA, int nLenA, const T* pszB, int nLenB) {
    // Turns comparison options into mapping options so that __cASCIICase can fold both sides. The
    // blank-or-punctuation bit is carried over unchanged and then tested under its LOCALE_MAP
    // name, so both constants must share the same bit.
    const unsigned nFold = (nOptions & LOCALE_COMPARE_IGNORE_CASE ? unsigned{LOCALE_MAP_UPPERCASE} : 0u) |
                           (nOptions & LOCALE_COMPARE_IGNORE_BLANK_OR_PUNCT);
    const int nA = __nLenOf(pszA, nLenA), nB = __nLenOf(pszB, nLenB);
    int i = 0, j = 0;
    for (;;) {
        // Ignored characters are skipped on both sides before the test for the end. "a-" against
        // "a" thus skips the dash, finds both texts finished and answers 0.
        if (nFold & LOCALE_MAP_NO_BLANK_OR_PUNCT) {
            while (i < nA && __bASCIIBlankOrPunct(pszA[i])) ++i;
            while (j < nB && __bASCIIBlankOrPunct(pszB[j])) ++j;
        }
        // When one text ends first it is the lower one; when both end together the difference is
        // 0.
        if (i == nA || j == nB) return (i == nA ? 0 : 1) - (j == nB ? 0 : 1);
        using U = std::make_unsigned_t<T>;
        // Comparing as unsigned puts 8-bit codes from 0x80 up above the ASCII letters, even where
        // char is signed.
        const auto a = static_cast<U>(__cASCIICase(pszA[i++], nFold));
        const auto b = static_cast<U>(__cASCIICase(pszB[j++], nFold));
        if (a != b) return a < b ? -1 : 1;
    }
}

// --- The service's entries by character width ------------------------------------------------------

int __nCompare(LCID lcid, unsigned nOptions, const char* pszA, int nLenA, const char* pszB, int nLenB) {
    IInfoLocale* pi = STR_piGetInfoLocale();
    // The fallback takes no locale, so lcid has no influence until a service is bound.
    if (pi == nullptr) return __nASCIICompare(nOptions, pszA, nLenA, pszB, nLenB);
    return pi->nCompareA(static_cast<int>(lcid), nOptions, __pszOrEmpty(pszA), nLenA, __pszOrEmpty(pszB),
                         nLenB);
}

int __nCompare(LCID lcid, unsigned nOptions, const wchar_t* pszA, int nLenA, const wchar_t* pszB, int nLenB) {
    IInfoLocale* pi = STR_piGetInfoLocale();
    if (pi == nullptr) return __nASCIICompare(nOptions, pszA, nLenA, pszB, nLenB);
    return pi->nCompareW(static_cast<int>(lcid), nOptions, __pszOrEmpty(pszA), nLenA, __pszOrEmpty(pszB),
                         nLenB);
}

// Same as __nCompare but passes no locale: the service applies its own. This is the route taken
// when the caller asks for the current locale.
int __nCompareService(unsigned nOptions, const char* pszA, int nLenA, const char* pszB, int nLenB) {
    IInfoLocale* pi = STR_piGetInfoLocale();
    if (pi == nullptr) return __nASCIICompare(nOptions, pszA, nLenA, pszB, nLenB);
    return pi->nCompareServiceA(nOptions, __pszOrEmpty(pszA), nLenA, __pszOrEmpty(pszB), nLenB);
}

int __nCompareService(unsigned nOptions, const wchar_t* pszA, int nLenA, const wchar_t* pszB, int nLenB) {
    IInfoLocale* pi = STR_piGetInfoLocale();
    if (pi == nullptr) return __nASCIICompare(nOptions, pszA, nLenA, pszB, nLenB);
    return pi->nCompareServiceW(nOptions, __pszOrEmpty(pszA), nLenA, __pszOrEmpty(pszB), nLenB);
}

int __nMap(LCID lcid, unsigned nOptions, char* pszDst, int nDstSize, const char* pszSrc, int nSrcLen) {
    // A null destination is turned into a request for the count. Both the service and __nASCIIMap
    // then see size 0, and the fallback does not write through the null pointer.
    if (pszDst == nullptr) nDstSize = 0;
    IInfoLocale* pi = STR_piGetInfoLocale();
    if (pi == nullptr) return __nASCIIMap(nOptions, pszDst, nDstSize, pszSrc, nSrcLen);
    return pi->nMapA(static_cast<int>(lcid), nOptions, pszDst, nDstSize, __pszOrEmpty(pszSrc), nSrcLen);
}

int __nMap(LCID lcid, unsigned nOptions, wchar_t* pszDst, int nDstSize, const wchar_t* pszSrc, int nSrcLen) {
    if (pszDst == nullptr) nDstSize = 0;
    IInfoLocale* pi = STR_piGetInfoLocale();
    if (pi == nullptr) return __nASCIIMap(nOptions, pszDst, nDstSize, pszSrc, nSrcLen);
    return pi->nMapW(static_cast<int>(lcid), nOptions, pszDst, nDstSize, __pszOrEmpty(pszSrc), nSrcLen);
}

int __nMapService(unsigned nOptions, char* pszDst, int nDstSize, const char* pszSrc, int nSrcLen) {
    if (pszDst == nullptr) nDstSize = 0;
    IInfoLocale* pi = STR_piGetInfoLocale();
    if (pi == nullptr) return __nASCIIMap(nOptions, pszDst, nDstSize, pszSrc, nSrcLen);
    return pi->nMapServiceA(nOptions, pszDst, nDstSize, __pszOrEmpty(pszSrc), nSrcLen);
}

int __nMapService(unsigned nOptions, wchar_t* pszDst, int nDstSize, const wchar_t* pszSrc, int nSrcLen) {
    if (pszDst == nullptr) nDstSize = 0;
    IInfoLocale* pi = STR_piGetInfoLocale();
    if (pi == nullptr) return __nASCIIMap(nOptions, pszDst, nDstSize, pszSrc, nSrcLen);
    return pi->nMapServiceW(nOptions, pszDst, nDstSize, __pszOrEmpty(pszSrc), nSrcLen);
}

}  // namespace

// --- The service and the runtime's current settings ---------------------------------------------

IInfoLocale* STR_piGetInfoLocale() {
    return CInformationDLL::ms_piInfoLocale;
}

// Reports the service's charset unfiltered, 127 included; 0 is also the answer when no service is
// bound.
int STR_nGetCurrentChangeCharsetInterne() {
    IInfoLocale* pi = STR_piGetInfoLocale();
    return pi ? pi->nGetCurrentCharset() : 0;
}

int STR_nGetCurrentChangeCharset() {
    const int nCharset = STR_nGetCurrentChangeCharsetInterne();
    return nCharset == 127 ? 0 : nCharset;
}

int STR_nGetCurrentCodePage() {
    IInfoLocale* pi = STR_piGetInfoLocale();
    return pi ? pi->nGetCurrentCodePage() : 0;
}

int STR_nGetCurrentLCID() {
    IInfoLocale* pi = STR_piGetInfoLocale();
    // Unlike the charset and the code page, an unbound service does not give 0 here but the French
    // default, so the result can still be used as a locale.
    return pi ? pi->nGetCurrentLCID() : static_cast<int>(STR_LCID_DEFAULT);
}

int STR_nGetSafeCurrentLCID() {
    IInfoLocale* pi = STR_piGetInfoLocale();
    return pi ? pi->nGetSafeCurrentLCID() : static_cast<int>(STR_LCID_DEFAULT);
}

// --- Case changes in place ----------------------------------------------------------------------

namespace {

// Maps the text into itself through a copy. A NUL-terminated text takes any result that fits its
// length; a buffer of n characters keeps its content unless the result has exactly n characters.
template <class T, class Mapper>
T* __pszMapInPlace(T* psz, size_t n, bool bTerminated, Mapper fnMap) {
    // Lengths are handed on as int, so a text too long for that is returned unchanged, like a null
    // or empty one.
    if (psz == nullptr || n == 0 || n > INT32_MAX - 1) return psz;
    CTWorkBuffer<T> clCopy(n);
    if (clCopy.p() == nullptr) return psz;
    // The result is written over psz, so the mapper needs a separate source; the copy also serves
    // to restore the text when the result cannot be used.
    memcpy(clCopy.p(), psz, n * sizeof(T));
    const int nMapped = fnMap(psz, static_cast<int>(n), clCopy.p(), static_cast<int>(n));
    // A terminated text owns the slot psz[n], so a result of exactly n characters puts the NUL
    // where it already was, and a result of 4 for a text of 5 ends it at psz[4]. A plain buffer
    // has no such slot, and a shorter result would leave old characters at its end.
    if (bTerminated && nMapped > 0 && static_cast<size_t>(nMapped) <= n) {
        psz[nMapped] = 0;
    } else if (nMapped <= 0 || static_cast<size_t>(nMapped) != n) {
        memcpy(psz, clCopy.p(), n * sizeof(T));  // nothing usable: the text stays as it was
    }
    return psz;
}

char* __pszCaseA(char* psz, size_t n, bool bTerminated, unsigned nOptions) {
    return __pszMapInPlace(psz, n, bTerminated,
                           [nOptions](char* pszDst, int nSize, const char* pszSrc, int nLen) {
                               return __nMap(STR_LCID_USER_DEFAULT, nOptions, pszDst, nSize, pszSrc, nLen);
                           });
}

wchar_t* __pszCaseW(wchar_t* psz, size_t n, bool bTerminated, unsigned nOptions) {
    return __pszMapInPlace(psz, n, bTerminated,
                           [nOptions](wchar_t* pszDst, int nSize, const wchar_t* pszSrc, int nLen) {
                               return __nMapService(nOptions, pszDst, nSize, pszSrc, nLen);
                           });
}

}  // namespace

char* STR_ToUpper(char* psz) {
    return __pszCaseA(psz, STR_nLength(psz), true, LOCALE_MAP_UPPERCASE);
}
char* STR_ToLower(char* psz) {
    return __pszCaseA(psz, STR_nLength(psz), true, LOCALE_MAP_LOWERCASE);
}
char* STR_ToUpperBuff(char* psz, size_t n) {
    return __pszCaseA(psz, n, false, LOCALE_MAP_UPPERCASE);
}
char* STR_ToLowerBuff(char* psz, size_t n) {
    return __pszCaseA(psz, n, false, LOCALE_MAP_LOWERCASE);
}
wchar_t* STR_ToUpper(wchar_t* psz) {
    return __pszCaseW(psz, STR_nLength(psz), true, LOCALE_MAP_UPPERCASE);
}
wchar_t* STR_ToLower(wchar_t* psz) {
    return __pszCaseW(psz, STR_nLength(psz), true, LOCALE_MAP_LOWERCASE);
}
wchar_t* STR_ToUpperBuff(wchar_t* psz, size_t n) {
    return __pszCaseW(psz, n, false, LOCALE_MAP_UPPERCASE);
}
wchar_t* STR_ToLowerBuff(wchar_t* psz, size_t n) {
    return __pszCaseW(psz, n, false, LOCALE_MAP_LOWERCASE);
}

// --- Comparisons --------------------------------------------------------------------------------

int STR_nCompareA(const char* pszA, const char* pszB, unsigned nOptions) {
    // The bit is set before the branch, so the service receives it on both routes. The ASCII
    // fallback does not look at it.
    nOptions |= STR_OPT_COMPARE_A;
    // The answer is returned as received, without being reduced to -1, 0 or 1: test its sign, not
    // its value.
    if (nOptions & STR_OPT_CURRENT_LCID) return __nCompareService(nOptions & ~kLayerBits, pszA, -1, pszB, -1);
    return __nCompare(STR_LCID_USER_DEFAULT, nOptions, pszA, -1, pszB, -1);
}

int STR_nCompareW(const wchar_t* pszA, const wchar_t* pszB, unsigned nOptions) {
    if (nOptions & STR_OPT_CURRENT_LCID) return __nCompareService(nOptions & ~kLayerBits, pszA, -1, pszB, -1);
    return __nCompare(STR_LCID_USER_DEFAULT, nOptions, pszA, -1, pszB, -1);
}

int STR_nUpCompareA(const char* pszA, const char* pszB, unsigned nOptions) {
    return STR_nCompareA(pszA, pszB, nOptions | LOCALE_COMPARE_IGNORE_CASE);
}

int STR_nUpCompareW(const wchar_t* pszA, const wchar_t* pszB, unsigned nOptions) {
    return STR_nCompareW(pszA, pszB, nOptions | LOCALE_COMPARE_IGNORE_CASE);
}

int STR_nAcCompare(const wchar_t* pszA, const wchar_t* pszB, unsigned nOptions) {
    return STR_nCompareW(pszA, pszB, nOptions | LOCALE_COMPARE_IGNORE_ACCENT);
}

int STR_nNullCompare(const wchar_t* pszA, const wchar_t* pszB, unsigned nOptions) {
    // Null against "" gives 0 - 1 = -1 here, whereas STR_nEmptyNullCompare treats the two as
    // equal.
    if (pszA == nullptr || pszB == nullptr) return (pszA ? 1 : 0) - (pszB ? 1 : 0);
    return STR_nCompareW(pszA, pszB, nOptions);
}

int STR_nEmptyNullCompare(const wchar_t* pszA, const wchar_t* pszB, unsigned nOptions) {
    const bool bEmptyA = pszA == nullptr || pszA[0] == 0;
    const bool bEmptyB = pszB == nullptr || pszB[0] == 0;
    if (bEmptyA || bEmptyB) return (bEmptyA ? 0 : 1) - (bEmptyB ? 0 : 1);
    return STR_nCompareW(pszA, pszB, nOptions);
}

template <class T>
int STR_nNCompare(const T* pszA, const T* pszB, size_t n, unsigned nOptions) {
    const LCID lcid = __lcidFor(nOptions, STR_LCID_DEFAULT);
    // Measures up to the NUL or n, whichever comes first, without reading past n, so the texts
    // need no terminator within their first n characters. "abcdef" and "abcxyz" with n = 3 both
    // measure 3 and compare equal. A null measures 0.
    auto nBounded = [n](const T* psz) {
        size_t nLen = 0;
        if (psz)
            while (nLen < n && psz[nLen]) ++nLen;
        return static_cast<int>(nLen < INT32_MAX ? nLen : INT32_MAX);
    };
    return __nSign(__nCompare(lcid, nOptions, pszA, nBounded(pszA), pszB, nBounded(pszB)));
}
// The template body exists only in this source file, so these instantiations are what other files
// link against. Another character type would need its own line here.
template int STR_nNCompare<char>(const char*, const char*, size_t, unsigned);
template int STR_nNCompare<wchar_t>(const wchar_t*, const wchar_t*, size_t, unsigned);

int STR_nNullNCompare(const wchar_t* pszA, const wchar_t* pszB, size_t n, unsigned nOptions) {
    // Nulls are settled before n is considered: a null is below a text even when n is 0.
    if (pszA == nullptr || pszB == nullptr) return (pszA ? 1 : 0) - (pszB ? 1 : 0);
    return STR_nNCompare(pszA, pszB, n, nOptions);
}

template <class T>
int __STR_CompareStringEx(unsigned nOptions, const T* pszA, int nLenA, const T* pszB, int nLenB) {
    const LCID lcid = __lcidFor(nOptions, STR_LCID_DEFAULT);
    // Shifting the sign by 2 turns -1, 0 and 1 into 1, 2 and 3, the result convention of Win32
    // CompareString.
    return __nSign(__nCompare(lcid, nOptions, pszA, nLenA, pszB, nLenB)) + 2;
}
template int __STR_CompareStringEx<char>(unsigned, const char*, int, const char*, int);
template int __STR_CompareStringEx<wchar_t>(unsigned, const wchar_t*, int, const wchar_t*, int);

// STR_OPT_LEXICAL counts only with a bound service. The ASCII fallback ignores it and compares
// codes, so 'a' (0x61) then comes above 'B' (0x42).
int STR_nCompareCharLexicoA(char cA, char cB, unsigned nOptions) {
    const LCID lcid = __lcidFor(nOptions, STR_LCID_DEFAULT);
    return __nCompare(lcid, nOptions | STR_OPT_LEXICAL, &cA, 1, &cB, 1);
}

int STR_nCompareCharLexicoW(wchar_t cA, wchar_t cB, unsigned nOptions) {
    const LCID lcid = __lcidFor(nOptions, STR_LCID_USER_DEFAULT);
    return __nCompare(lcid, nOptions | STR_OPT_LEXICAL, &cA, 1, &cB, 1);
}

int STR_nCompareStringLexicoW(const wchar_t* pszA, int nLenA, const wchar_t* pszB, int nLenB,
                              unsigned nOptions) {
    const LCID lcid = __lcidFor(nOptions, STR_LCID_USER_DEFAULT);
    return __nCompare(lcid, nOptions | STR_OPT_LEXICAL, pszA, nLenA, pszB, nLenB);
}

int STR_nCompareCharSoupleA(char cA, char cB) {
    return __nCompare(STR_LCID_DEFAULT, LOCALE_COMPARE_IGNORE_CASE | LOCALE_COMPARE_IGNORE_ACCENT, &cA, 1,
                      &cB, 1);
}

int STR_nCompareCharSoupleW(wchar_t cA, wchar_t cB) {
    return __nCompare(STR_LCID_USER_DEFAULT, LOCALE_COMPARE_IGNORE_CASE | LOCALE_COMPARE_IGNORE_ACCENT, &cA,
                      1, &cB, 1);
}

// Lets the mapping decide: the character is a blank or a mark if it disappears when those are
// removed. '-' produces nothing and answers true, 'a' produces one character and answers false. A
// NUL, or a mapping that fails with 0 or less, also answers true.
bool STR_bWhiteCharOrPunctA(char c) {
    char sz[4] = {};
    const int n = __nMap(STR_LCID_DEFAULT, LOCALE_MAP_NO_BLANK_OR_PUNCT, sz, 4, &c, 1);
    return n <= 0 || sz[0] == 0;
}

bool STR_bWhiteCharOrPunctW(wchar_t c) {
    wchar_t sz[4] = {};
    const int n = __nMap(STR_LCID_USER_DEFAULT, LOCALE_MAP_NO_BLANK_OR_PUNCT, sz, 4, &c, 1);
    return n <= 0 || sz[0] == 0;
}

namespace {

// Folds one Windows-1252 code to its upper-case base letter, for example 0xE9 to 'E'. Codes that
// no test catches, digits and marks among them, come back unchanged.
constexpr unsigned char __cNoAccentUpper(unsigned c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
    if (c == 0x8A || c == 0x9A) return 'S';
    if (c == 0x8E || c == 0x9E) return 'Z';
    // The result is a single byte, so ligatures are not split into two letters: 0x9C goes to its
    // capital 0x8C, as 0xE6 does to 0xC6 below.
    if (c == 0x9C) return 0x8C;
    if (c == 0x9F || c == 0xDD || c == 0xFD || c == 0xFF) return 'Y';
    if ((c >= 0xC0 && c <= 0xC5) || (c >= 0xE0 && c <= 0xE5)) return 'A';
    if (c == 0xC7 || c == 0xE7) return 'C';
    if ((c >= 0xC8 && c <= 0xCB) || (c >= 0xE8 && c <= 0xEB)) return 'E';
    if ((c >= 0xCC && c <= 0xCF) || (c >= 0xEC && c <= 0xEF)) return 'I';
    if (c == 0xD1 || c == 0xF1) return 'N';
    // 0xD7 and 0xF7, the multiplication and division signs, sit in the middle of the letters and
    // are left out of the ranges on purpose of the mapping: they stay as they are.
    if ((c >= 0xD2 && c <= 0xD6) || c == 0xD8 || (c >= 0xF2 && c <= 0xF6) || c == 0xF8) return 'O';
    if ((c >= 0xD9 && c <= 0xDC) || (c >= 0xF9 && c <= 0xFC)) return 'U';
    if (c == 0xE6) return 0xC6;
    if (c == 0xF0) return 0xD0;
    if (c == 0xFE) return 0xDE;
    return static_cast<unsigned char>(c);
}

// Evaluates __cNoAccentUpper for the 256 byte values at compile time, so a comparison costs one
// lookup per character.
struct STNoAccentUpperTable {
    unsigned char tab[256];
    constexpr STNoAccentUpperTable() : tab() {
        for (unsigned c = 0; c < 256; ++c) tab[c] = __cNoAccentUpper(c);
    }
};

// Being constexpr, the table is ready before any dynamic initialisation runs, so initialisers in
// other source files can already use it.
constexpr STNoAccentUpperTable gstNoAccentUpper;

}  // namespace

const unsigned char (&pToNoAccentUpper_Latin1)[256] = gstNoAccentUpper.tab;

int STR_nCmpLogiqueAnsiFast(const char* pszA, const char* pszB) {
    // The bytes must be unsigned to index the table: a negative char would read before its start.
    const auto* a = reinterpret_cast<const unsigned char*>(__pszOrEmpty(pszA));
    const auto* b = reinterpret_cast<const unsigned char*>(__pszOrEmpty(pszB));
    for (;; ++a, ++b) {
        // The end is tested on the raw bytes before the lookup, and a text that is a prefix of the
        // other is below it. Bytes E9 74 E9 against "ETE" fold to the same three letters, then
        // both end, giving 0.
        if (*a == 0 || *b == 0) return (*a ? 1 : 0) - (*b ? 1 : 0);
        const unsigned char cA = pToNoAccentUpper_Latin1[*a];
        const unsigned char cB = pToNoAccentUpper_Latin1[*b];
        if (cA != cB) return cA < cB ? -1 : 1;
    }
}

// --- Mappings -----------------------------------------------------------------------------------

int STR_nMapStringEx(unsigned nOptions, char* pszDst, int nDstSize, const char* pszSrc, int nSrcLen) {
    const LCID lcid = __lcidFor(nOptions, STR_LCID_DEFAULT);
    return __nMap(lcid, nOptions, pszDst, nDstSize, pszSrc, nSrcLen);
}

int STR_nMapStringEx(unsigned nOptions, wchar_t* pszDst, int nDstSize, const wchar_t* pszSrc, int nSrcLen) {
    const LCID lcid = __lcidFor(nOptions, STR_LCID_DEFAULT);
    return __nMap(lcid, nOptions, pszDst, nDstSize, pszSrc, nSrcLen);
}

int STR_nGetMapStringLenEx(unsigned nOptions, const char* pszSrc, int nSrcLen) {
    // The typed null selects the char overload and asks for the count alone. The extra 1 is for
    // the terminator, so a text that maps to nothing still answers 1.
    return STR_nMapStringEx(nOptions, static_cast<char*>(nullptr), 0, pszSrc, nSrcLen) + 1;
}

int STR_nGetMapStringLenEx(unsigned nOptions, const wchar_t* pszSrc, int nSrcLen) {
    return STR_nMapStringEx(nOptions, static_cast<wchar_t*>(nullptr), 0, pszSrc, nSrcLen) + 1;
}

namespace {

// Works in two passes: one mapping to count, one to fill the block allocated from that count. The
// return value is the size of the block, not the length written, so it stays the same if the
// second pass fails and leaves an empty text.
template <class T>
int __nCreateMapString(unsigned nOptions, T** ppszOut, const T* pszSrc) {
    if (ppszOut == nullptr) return 0;
    const int nMapped = STR_nMapStringEx(nOptions, static_cast<T*>(nullptr), 0, pszSrc, -1);
    // A count that is zero or negative still gives one character, so the caller receives an empty
    // text rather than null.
    const size_t nSize = static_cast<size_t>(nMapped > 0 ? nMapped : 0) + 1;
    // The block belongs to the caller, who releases it with free. The pointer is stored before the
    // test below, so a failed allocation leaves null in *ppszOut.
    auto* psz = static_cast<T*>(malloc(nSize * sizeof(T)));
    *ppszOut = psz;
    if (psz == nullptr) return 0;
    int n = nMapped > 0 ? STR_nMapStringEx(nOptions, psz, static_cast<int>(nSize), pszSrc, -1) : 0;
    // An answer of nSize or more would put the terminator outside the block, so it is treated as
    // an empty result.
    if (n < 0 || static_cast<size_t>(n) >= nSize) n = 0;
    psz[n] = 0;
    return static_cast<int>(nSize);
}

}  // namespace

int STR_nCreateMapString(unsigned nOptions, char** ppszOut, const char* pszSrc) {
    return __nCreateMapString(nOptions, ppszOut, pszSrc);
}

int STR_nCreateMapString(unsigned nOptions, wchar_t** ppszOut, const wchar_t* pszSrc) {
    return __nCreateMapString(nOptions, ppszOut, pszSrc);
}

wchar_t* STR_pszCreateStandard(const wchar_t* pszSrc) {
    if (pszSrc == nullptr) return nullptr;
    wchar_t* psz = nullptr;
    // The returned size can be ignored because psz is null exactly when the allocation failed. A
    // null result therefore means either a null source or no memory.
    STR_nCreateMapString(LOCALE_MAP_UPPERCASE | LOCALE_MAP_NO_ACCENT, &psz, pszSrc);
    return psz;
}

int STR_nMapStringEx_Charset(int nCharset, unsigned nOptions, char* pszDst, int nDstSize, const char* pszSrc,
                             int nSrcLen) {
    // The language comes from the charset, so a request for the current locale has no effect; its
    // bit is just removed from what the service sees.
    return __nMap(wGetLanguageID(nCharset), nOptions & ~kLayerBits, pszDst, nDstSize, pszSrc, nSrcLen);
}

int STR_nMapStringEx_Charset(int nCharset, unsigned nOptions, wchar_t* pszDst, int nDstSize,
                             const wchar_t* pszSrc, int nSrcLen) {
    return __nMap(wGetLanguageID(nCharset), nOptions & ~kLayerBits, pszDst, nDstSize, pszSrc, nSrcLen);
}

int STR_nMapStringEx_LCID(LCID nLCID, unsigned nOptions, char* pszDst, int nDstSize, const char* pszSrc,
                          int nSrcLen) {
    return __nMap(nLCID, nOptions & ~kLayerBits, pszDst, nDstSize, pszSrc, nSrcLen);
}

int STR_nMapStringEx_LCID(LCID nLCID, unsigned nOptions, wchar_t* pszDst, int nDstSize, const wchar_t* pszSrc,
                          int nSrcLen) {
    return __nMap(nLCID, nOptions & ~kLayerBits, pszDst, nDstSize, pszSrc, nSrcLen);
}

namespace {

// Without a service the form is a plain copy, made by mapping with no options. Forms made that way
// should not be compared with forms built by the service, nor forms of one locale with those of
// another.
int __nSortForm(LCID lcid, char* pszDst, int nDstSize, const char* pszSrc, int nSrcLen) {
    if (pszDst == nullptr) nDstSize = 0;
    IInfoLocale* pi = STR_piGetInfoLocale();
    // Without the service the bytes are their own order.
    if (pi == nullptr) return __nASCIIMap(0, pszDst, nDstSize, pszSrc, nSrcLen);
    return pi->nSortFormA(static_cast<int>(lcid), pszDst, nDstSize, __pszOrEmpty(pszSrc), nSrcLen);
}

}  // namespace

int STR_MapStringSortEx(char* pszDst, int nDstSize, const char* pszSrc, int nSrcLen, int bUseCurrent) {
    const LCID lcid = bUseCurrent ? static_cast<LCID>(STR_nGetCurrentLCID()) : STR_LCID_DEFAULT;
    return __nSortForm(lcid, pszDst, nDstSize, pszSrc, nSrcLen);
}

int STR_MapStringSortEx_Charset(int nCharset, char* pszDst, int nDstSize, const char* pszSrc, int nSrcLen) {
    return __nSortForm(wGetLanguageID(nCharset), pszDst, nDstSize, pszSrc, nSrcLen);
}

// One character may map to several, hence the buffer of 8. Only the first goes to *pOut while the
// full count is returned, so an answer above 1 tells the caller that something was dropped.
template <class T>
int __T_STR_nMapCharEx(unsigned nOptions, T* pOut, T c) {
    const LCID lcid = __lcidFor(nOptions, STR_LCID_DEFAULT);
    T sz[8] = {};
    const int n = __nMap(lcid, nOptions, sz, 8, &c, 1);
    if (pOut) *pOut = n > 0 ? sz[0] : 0;
    return n;
}
template int __T_STR_nMapCharEx<char>(unsigned, char*, char);
template int __T_STR_nMapCharEx<wchar_t>(unsigned, wchar_t*, wchar_t);

int STR_nMapCharEx(unsigned nOptions, char* pOut, char c) {
    return __T_STR_nMapCharEx(nOptions, pOut, c);
}

int STR_nMapCharEx(unsigned nOptions, wchar_t* pOut, wchar_t c) {
    return __T_STR_nMapCharEx(nOptions, pOut, c);
}

int STR_nMapCharExANSI(unsigned nOptions, char* pOut, char c) {
    return __T_STR_nMapCharEx(nOptions, pOut, c);
}

wchar_t STR_nMapCharIgnoreCaseAccent(wchar_t* pOut, wchar_t c) {
    wchar_t cMapped = 0;
    // When the mapping produces nothing the character stands for itself, so the caller does not
    // get a 0 for it.
    if (__T_STR_nMapCharEx(LOCALE_MAP_UPPERCASE | LOCALE_MAP_NO_ACCENT, &cMapped, c) <= 0) cMapped = c;
    if (pOut == nullptr) return 1;
    *pOut = cMapped;
    return cMapped;
}

// Finds the pattern in upper-case copies and converts the position back, so the result points into
// the caller's own text and lives as long as it does. An empty pattern matches at the start.
const wchar_t* STR_pszUpStrstr(const wchar_t* pszText, const wchar_t* pszPattern) {
    if (pszText == nullptr) return nullptr;
    if (pszPattern == nullptr || pszPattern[0] == 0) return pszText;
    const size_t nText = wcslen(pszText), nPattern = wcslen(pszPattern);
    // The limit on nText keeps nText + 1 within int for the calls below.
    if (nPattern > nText || nText >= INT32_MAX) return nullptr;
    CTWorkBuffer<wchar_t> clText(nText + 1), clPattern(nPattern + 1);
    // Lack of memory cannot be told from "not found" by the caller.
    if (clText.p() == nullptr || clPattern.p() == nullptr) return nullptr;
    const int nMappedText = STR_nMapStringEx(LOCALE_MAP_UPPERCASE, clText.p(), static_cast<int>(nText + 1),
                                             pszText, static_cast<int>(nText));
    const int nMappedPattern =
        STR_nMapStringEx(LOCALE_MAP_UPPERCASE, clPattern.p(), static_cast<int>(nPattern + 1), pszPattern,
                         static_cast<int>(nPattern));
    // A failed mapping also lands in the slow path: 0 differs from a length of at least 1, and a
    // negative count becomes a huge size_t.
    if (static_cast<size_t>(nMappedText) == nText && static_cast<size_t>(nMappedPattern) == nPattern) {
        // Upper case keeps one character per character: positions carry over to the text.
        clText.p()[nText] = 0;
        clPattern.p()[nPattern] = 0;
        const wchar_t* pFound = wcsstr(clText.p(), clPattern.p());
        return pFound ? pszText + (pFound - clText.p()) : nullptr;
    }
    // Lengths changed, so offsets in the copies no longer match the text. Each position of the
    // original is tried instead, comparing the first mapped character of each pair: "ab" in "xAb"
    // fails at 0 and matches at 1. The loop bound keeps i + k inside the text.
    for (size_t i = 0; i + nPattern <= nText; ++i) {
        size_t k = 0;
        for (; k < nPattern; ++k) {
            wchar_t cA = 0, cB = 0;
            STR_nMapCharEx(LOCALE_MAP_UPPERCASE, &cA, pszText[i + k]);
            STR_nMapCharEx(LOCALE_MAP_UPPERCASE, &cB, pszPattern[k]);
            if (cA != cB) break;
        }
        if (k == nPattern) return pszText + i;
    }
    return nullptr;
}

// --- Host-language string comparison ------------------------------------------------------------

unsigned OptionVG2FlagSTR(unsigned nOptions) {
    unsigned nFlags = 0;
    // The host numbers these options differently: its 4 is mapping option 2 and its 2 is mapping
    // option 4, so the bits cannot be passed straight through.
    if (nOptions & 0x4) nFlags |= LOCALE_MAP_NO_ACCENT;
    if (nOptions & 0x2) nFlags |= LOCALE_MAP_NO_BLANK_OR_PUNCT;
    // Lower case takes precedence over both ignore-case bits. For example 0x52 gives lower case
    // plus no blanks, 0x104. The remaining host bits are no mappings and are handled by the
    // preparation and the comparison.
    if (nOptions & 0x40)
        nFlags |= LOCALE_MAP_LOWERCASE;
    else if (nOptions & 0x30)
        nFlags |= LOCALE_MAP_UPPERCASE;
    return nFlags;
}

namespace {

template <class T>
bool __bWhite(T c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

template <class T>
bool __bDigit(T c) {
    return c >= '0' && c <= '9';
}

// Prepares in a fixed order: trim the source range, map or copy it, close up inner blanks,
// terminate. Trimming moves two pointers, so the source is not modified. The result has at most
// nDstSize - 1 characters.
template <class T>
int __nPrepareChaine(unsigned nOptions, const T* pszSrc, int nLength, T* pszDst, int nDstSize) {
    if (pszDst == nullptr || nDstSize <= 0) return 0;
    if (pszSrc == nullptr) {
        pszDst[0] = 0;
        return 0;
    }
    const T* pBegin = pszSrc;
    const T* pEnd = pszSrc + __nLenOf(pszSrc, nLength);
    if (nOptions & 0x1) {
        while (pBegin < pEnd && __bWhite(*pBegin)) ++pBegin;
        while (pEnd > pBegin && __bWhite(pEnd[-1])) --pEnd;
    }
    const int nRange = static_cast<int>(pEnd - pBegin);
    const unsigned nFlags = OptionVG2FlagSTR(nOptions);
    int n = 0;
    if (nFlags != 0) {
        // With a size of 1 the mapper would be given 0 and would only count, returning a length
        // for characters it had not written.
        if (nRange > 0 && nDstSize > 1) {
            n = __nMapService(nFlags, pszDst, nDstSize - 1, pBegin, nRange);
            if (n < 0 || n > nDstSize - 1) n = 0;
        }
    } else {
        // Without a mapping, a text that is too long is cut to fit.
        n = nRange < nDstSize - 1 ? nRange : nDstSize - 1;
        memcpy(pszDst, pBegin, static_cast<size_t>(n) * sizeof(T));
    }
    // Blanks are removed only between the first and last non-blank characters; those at the ends
    // belong to the trim option. " a b " becomes " ab ": nFirst is 1, nLast is 3, 'a' and 'b' move
    // to 1 and 2, and the final blank follows at 3. An all-blank text is left unchanged.
    if (nOptions & 0x100) {
        int nFirst = 0, nLast = n - 1;
        while (nFirst < n && __bWhite(pszDst[nFirst])) ++nFirst;
        while (nLast >= nFirst && __bWhite(pszDst[nLast])) --nLast;
        int nOut = nFirst;
        for (int i = nFirst; i <= nLast; ++i)
            if (!__bWhite(pszDst[i])) pszDst[nOut++] = pszDst[i];
        for (int i = nLast + 1; i < n; ++i) pszDst[nOut++] = pszDst[i];
        n = nOut;
    }
    pszDst[n] = 0;
    return n;
}

// Compares two runs of digits by value. Runs equal in value but not in length leave a tie-break:
// -1 when the first had the extra leading zeros, 1 when the second had them.
template <class T>
int __nCompareNumeriqueChaine(const T* pA, int nA, const T* pB, int nB, int& nTie) {
    int nZerosA = 0, nZerosB = 0;
    while (nZerosA < nA && pA[nZerosA] == '0') ++nZerosA;
    while (nZerosB < nB && pB[nZerosB] == '0') ++nZerosB;
    // With the leading zeros gone, the run with more digits is the larger number. No integer is
    // built, so runs of any length compare without overflow.
    const int nSignificantA = nA - nZerosA, nSignificantB = nB - nZerosB;
    nTie = 0;
    if (nSignificantA != nSignificantB) return nSignificantA > nSignificantB ? 1 : -1;
    for (int i = 0; i < nSignificantA; ++i)
        if (pA[nZerosA + i] != pB[nZerosB + i]) return pA[nZerosA + i] > pB[nZerosB + i] ? 1 : -1;
    // "007" against "7" has equal value but 3 digits against 1, so the tie is -1. Runs of zeros
    // work too: "0" against "00" gives 1.
    nTie = nA > nB ? -1 : nA < nB ? 1 : 0;
    return 0;
}

// Returns a difference of codes, not a normalised sign; the caller applies __nSign. The casts keep
// accented bytes above ASCII.
int __nCompareCharsRespecteNumerique(char cA, char cB, unsigned nOptions) {
    if (nOptions & STR_OPT_LEXICAL) return STR_nCompareCharLexicoA(cA, cB, nOptions);
    return static_cast<int>(static_cast<unsigned char>(cA)) -
           static_cast<int>(static_cast<unsigned char>(cB));
}

int __nCompareCharsRespecteNumerique(wchar_t cA, wchar_t cB, unsigned nOptions) {
    if (nOptions & STR_OPT_LEXICAL) return STR_nCompareCharLexicoW(cA, cB, nOptions);
    return cA < cB ? -1 : cA > cB ? 1 : 0;
}

// Length of the stretch of digits, or of non-digits, that starts at p, without going beyond nLeft.
template <class T>
int __nRun(const T* p, int nLeft, bool bDigits) {
    int n = 0;
    while (n < nLeft && __bDigit(p[n]) == bDigits) ++n;
    return n;
}

// Walks both texts in step, comparing digit runs by value and the rest by character or by run. The
// first difference found decides. A null text counts as empty whatever its length argument.
template <class T>
int __nCompareRespecteNumerique(const T* pszA, int nLenA, const T* pszB, int nLenB, unsigned nOptions) {
    const int nA = pszA ? __nLenOf(pszA, nLenA) : 0;
    const int nB = pszB ? __nLenOf(pszB, nLenB) : 0;
    int nTieBreak = 0;
    int i = 0, j = 0;
    while (i < nA && j < nB) {
        const bool bDigitA = __bDigit(pszA[i]), bDigitB = __bDigit(pszB[j]);
        if (bDigitA && bDigitB) {
            const int nRunA = __nRun(pszA + i, nA - i, true), nRunB = __nRun(pszB + j, nB - j, true);
            int nTie = 0;
            const int n = __nCompareNumeriqueChaine(pszA + i, nRunA, pszB + j, nRunB, nTie);
            if (n != 0) return n;
            // Only the first difference in leading zeros is kept, and it is used only if the rest
            // is equal. "a07b" against "a7a" records -1 but answers 1, because 'b' is above 'a'.
            if (nTieBreak == 0) nTieBreak = nTie;
            i += nRunA;
            j += nRunB;
            continue;
        }
        if constexpr (sizeof(T) == 1) {
            const int n = __nCompareCharsRespecteNumerique(pszA[i], pszB[j], nOptions);
            if (n != 0) return __nSign(n);
            ++i;
            ++j;
            continue;
        } else {
            // A digit facing a non-digit is settled on that pair alone. If the dictionary order
            // calls them equal, both sides advance by one and the scan resumes.
            if (bDigitA || bDigitB) {
                const int n = __nCompareCharsRespecteNumerique(pszA[i], pszB[j], nOptions);
                if (n != 0) return __nSign(n);
                ++i;
                ++j;
                continue;
            }
        }
        // Wide texts compare their runs of non-digits as wholes.
        const int nRunA = __nRun(pszA + i, nA - i, false), nRunB = __nRun(pszB + j, nB - j, false);
        int n;
        // The 8-bit case has left the loop body earlier; this branch just spares the char
        // instantiation from compiling the wide-only call below.
        if constexpr (sizeof(T) == 1) {
            n = 0;
        } else if (nOptions & STR_OPT_LEXICAL) {
            // The run is passed whole because dictionary order weighs a word as a unit: a
            // difference in accents generally counts only after the letters.
            n = STR_nCompareStringLexicoW(pszA + i, nRunA, pszB + j, nRunB, nOptions);
        } else {
            n = 0;
            for (int k = 0; k < nRunA && k < nRunB && n == 0; ++k)
                n = pszA[i + k] < pszB[j + k] ? -1 : pszA[i + k] > pszB[j + k] ? 1 : 0;
            // After a common start the shorter run is below: "ab12" against "abc" compares 2 with
            // 3 characters and answers -1.
            if (n == 0) n = nRunA - nRunB;
        }
        if (n != 0) return __nSign(n);
        i += nRunA;
        j += nRunB;
    }
    // Leftover text outranks the zeros tie-break: "a7" against "a07b" noted a tie of 1 but answers
    // -1.
    if (i < nA) return 1;
    if (j < nB) return -1;
    return nTieBreak;
}

// Prepares both texts with the same options, then takes one of four comparisons chosen by the
// lexical and number bits. The trim, mapping and blank bits have done their work by then and play
// no further part.
template <class T>
int __nChaineCompare(const T* pszA, int nLenA, const T* pszB, int nLenB, unsigned nOptions) {
    const int nA = pszA ? __nLenOf(pszA, nLenA) : 0;
    const int nB = pszB ? __nLenOf(pszB, nLenB) : 0;
    CTWorkBuffer<T, 16384> clA(static_cast<size_t>(nA) + 1), clB(static_cast<size_t>(nB) + 1);
    // Without memory for the copies, only the lengths decide the order.
    if (clA.p() == nullptr || clB.p() == nullptr) return __nSign(nA - nB);
    const int nPreparedA = __nPrepareChaine(nOptions, pszA, nA, clA.p(), nA + 1);
    const int nPreparedB = __nPrepareChaine(nOptions, pszB, nB, clB.p(), nB + 1);
    const T* pA = clA.p();
    const T* pB = clB.p();

    const bool bLexical = (nOptions & 0x8) != 0, bNumbers = (nOptions & 0x80) != 0;
    // Host bits and STR_OPT_ bits are separate sets, so the options are built anew here rather
    // than passed on.
    if (bLexical && bNumbers)
        return __nSign(__nCompareRespecteNumerique(pA, nPreparedA, pB, nPreparedB,
                                                   STR_OPT_LEXICAL | STR_OPT_CURRENT_LCID));
    if (bNumbers) return __nSign(__nCompareRespecteNumerique(pA, nPreparedA, pB, nPreparedB, 0));
    const int nCommon = nPreparedA < nPreparedB ? nPreparedA : nPreparedB;
    if (bLexical) {
        // 8-bit texts are compared one character at a time, so the first pair that differs
        // decides; wide texts go to the service whole.
        if constexpr (sizeof(T) == 1) {
            for (int i = 0; i < nCommon; ++i) {
                const int n = STR_nCompareCharLexicoA(pA[i], pB[i], STR_OPT_CURRENT_LCID);
                if (n != 0) return __nSign(n);
            }
            return __nSign(nPreparedA - nPreparedB);
        } else {
            // Of the host options, only the top bit is handed on to the service.
            return __nSign(STR_nCompareStringLexicoW(pA, nPreparedA, pB, nPreparedB,
                                                     STR_OPT_CURRENT_LCID | (nOptions & 0x80000000u)));
        }
    }
    using U = std::make_unsigned_t<T>;
    // Plain order by unsigned code over the common part, then by length: "ab" is below "abc"
    // because 2 - 3 is negative.
    for (int i = 0; i < nCommon; ++i)
        if (pA[i] != pB[i]) return static_cast<U>(pA[i]) < static_cast<U>(pB[i]) ? -1 : 1;
    return __nSign(nPreparedA - nPreparedB);
}

}  // namespace

int STR_PrepareChaineA(unsigned nOptions, const char* pszSrc, int nLength, char* pszDst, int nDstSize) {
    return __nPrepareChaine(nOptions, pszSrc, nLength, pszDst, nDstSize);
}

int STR_PrepareChaineW(unsigned nOptions, const wchar_t* pszSrc, int nLength, wchar_t* pszDst, int nDstSize) {
    return __nPrepareChaine(nOptions, pszSrc, nLength, pszDst, nDstSize);
}

// For example, with options 0x81, "  a9" is trimmed to "a9" and is below "a10", since 9 is less
// than 10.
int STR_ChaineCompareA(const char* pszA, int nLenA, const char* pszB, int nLenB, unsigned nOptions) {
    return __nChaineCompare(pszA, nLenA, pszB, nLenB, nOptions);
}

int STR_ChaineCompareW(const wchar_t* pszA, int nLenA, const wchar_t* pszB, int nLenB, unsigned nOptions) {
    return __nChaineCompare(pszA, nLenA, pszB, nLenB, nOptions);
}

// nOptions takes the STR_OPT_ bits here, not the host's: the host's lexical bit 8 would not select
// dictionary order. The texts are compared as given, without preparation.
int STR_nCompareRespecteNumeriqueA(const char* pszA, int nLenA, const char* pszB, int nLenB,
                                   unsigned nOptions) {
    return __nCompareRespecteNumerique(pszA, nLenA, pszB, nLenB, nOptions);
}

int STR_nCompareRespecteNumeriqueW(const wchar_t* pszA, int nLenA, const wchar_t* pszB, int nLenB,
                                   unsigned nOptions) {
    return __nCompareRespecteNumerique(pszA, nLenA, pszB, nLenB, nOptions);
}
