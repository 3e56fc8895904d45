/*
 * Implements the toolkit's text primitives for char and wchar_t: measuring, copying, building,
 * trimming, searching, classifying and converting between code pages. Templates in unnamed
 * namespaces do much of the work and the exported A and W functions forward to them, so a change
 * in a template reaches both widths. New texts are allocated with malloc through one helper that
 * adds room for the terminator, and the caller owns them. Conversions ask for the size, allocate,
 * convert, then terminate the result. Nothing is remembered between calls, though some functions
 * depend on the current code page or the process locale.
 */
#include "toolkit/cstring.h"

#include <strings.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <initializer_list>

#include "toolkit/code_page_conversion.h"
#include "toolkit/cstring_locale.h"
#include "toolkit/unicode.h"

namespace {

// n counts characters without the terminator, for which one more is allocated. The memory is
// uninitialised, so whoever calls this must write the terminator.
template <class T>
T* __pszAlloc(size_t n) {
    // Keeps (n + 1) * sizeof(T) from wrapping to a small size. For char it rejects just n =
    // SIZE_MAX, where n + 1 would be 0.
    if (n >= SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T*>(malloc((n + 1) * sizeof(T)));
}

// --- Length, copy, concatenation ----------------------------------------------------------------

template <class T>
intptr_t __nLenBounded(const T* psz, intptr_t n) {
    // The first character is read whatever n is, so even with n = 0 a non-null pointer must be
    // readable.
    if (psz == nullptr || psz[0] == 0) return 0;
    if (n == -1) return static_cast<intptr_t>(STR_nLength(psz));
    // Negative lengths other than -1 count as an empty text rather than as "whole text".
    if (n <= 0) return 0;
    // The bound is tested before the character, so a buffer of n characters needs no terminator.
    // With n = 3, "abcdef" gives 3 and "ab" gives 2.
    intptr_t i = 0;
    while (i < n && psz[i]) ++i;
    return i;
}

// Copies what fits and terminates the result; answers the characters copied, without the
// terminator. Truncation is not reported: a caller that cares must compare the answer with the
// source length.
template <class T>
int __nCopy(T* pszDst, size_t nSize, const T* pszSrc, intptr_t n) {
    if (pszDst == nullptr || nSize == 0) return 0;
    size_t nCopy = 0;
    // A null source, n = 0 or n below -1 copies nothing, but the destination still becomes an
    // empty text.
    if (pszSrc && n != 0 && n >= -1) {
        // One place is kept for the terminator. With nSize = 5, n = 10 or -1 allows 4 characters
        // and n = 2 allows 2.
        const size_t nMax =
            n == -1 ? nSize - 1 : (static_cast<size_t>(n) < nSize - 1 ? static_cast<size_t>(n) : nSize - 1);
        while (nCopy < nMax && pszSrc[nCopy]) ++nCopy;
        // The length is settled before anything moves, and memmove accepts overlapping buffers, so
        // a text can be copied onto a part of itself.
        memmove(pszDst, pszSrc, nCopy * sizeof(T));
    }
    pszDst[nCopy] = 0;
    return static_cast<int>(nCopy);
}

// n limits the part taken from the source, not the final length. The answer is the number of
// characters appended, so 0 can mean an empty source as well as a full destination.
template <class T>
int __nCat(T* pszDst, size_t nSize, const T* pszSrc, intptr_t n) {
    if (pszDst == nullptr) return 0;
    size_t nUsed = 0;
    while (nUsed < nSize && pszDst[nUsed]) ++nUsed;
    // Stops when the destination is full or has no terminator within nSize, leaving it untouched.
    // With nSize = 8 and "abcde" in place, 3 places remain, so at most 2 characters and a
    // terminator are added.
    if (nUsed + 1 >= nSize) return 0;
    return __nCopy(pszDst + nUsed, nSize - nUsed, pszSrc, n);
}

template <class T>
int __nCut(T* pszDst, size_t nSize, const T* pszSrc) {
    return __nCopy(pszDst, nSize, pszSrc, -1);
}

template <class T>
int __nCatCut(T* pszDst, size_t nSize, const T* pszSrc) {
    return __nCat(pszDst, nSize, pszSrc, -1);
}

}  // namespace

intptr_t STR_nLenA(const char* psz, intptr_t n) {
    return __nLenBounded(psz, n);
}
intptr_t STR_nLenW(const wchar_t* psz, intptr_t n) {
    return __nLenBounded(psz, n);
}
intptr_t STR_nLen(const wchar_t* psz, intptr_t n) {
    return __nLenBounded(psz, n);
}
int STR_nCopyA(char* pszDst, size_t nSize, const char* pszSrc, intptr_t n) {
    return __nCopy(pszDst, nSize, pszSrc, n);
}
int STR_nCopyW(wchar_t* pszDst, size_t nSize, const wchar_t* pszSrc, intptr_t n) {
    return __nCopy(pszDst, nSize, pszSrc, n);
}
int STR_nCopy(wchar_t* pszDst, size_t nSize, const wchar_t* pszSrc, intptr_t n) {
    return __nCopy(pszDst, nSize, pszSrc, n);
}
int STR_nCatA(char* pszDst, size_t nSize, const char* pszSrc, intptr_t n) {
    return __nCat(pszDst, nSize, pszSrc, n);
}
int STR_nCatW(wchar_t* pszDst, size_t nSize, const wchar_t* pszSrc, intptr_t n) {
    return __nCat(pszDst, nSize, pszSrc, n);
}
int STR_nCat(wchar_t* pszDst, size_t nSize, const wchar_t* pszSrc, intptr_t n) {
    return __nCat(pszDst, nSize, pszSrc, n);
}
int STR_nCut(char* pszDst, size_t nSize, const char* pszSrc) {
    return __nCut(pszDst, nSize, pszSrc);
}
int STR_nCut(wchar_t* pszDst, size_t nSize, const wchar_t* pszSrc) {
    return __nCut(pszDst, nSize, pszSrc);
}
int STR_nCatCut(char* pszDst, size_t nSize, const char* pszSrc) {
    return __nCatCut(pszDst, nSize, pszSrc);
}
int STR_nCatCut(wchar_t* pszDst, size_t nSize, const wchar_t* pszSrc) {
    return __nCatCut(pszDst, nSize, pszSrc);
}

// --- Creation and release -----------------------------------------------------------------------

namespace {

// Null in gives null out, the same answer as a failed allocation; a caller that must tell them
// apart has to look at its own argument, as STR_bRedefine does.
template <class T>
T* __pszCopy(const T* psz) {
    if (psz == nullptr) return nullptr;
    const size_t n = STR_nLength(psz);
    T* pszNew = __pszAlloc<T>(n);
    if (pszNew) memcpy(pszNew, psz, (n + 1) * sizeof(T));
    return pszNew;
}

// Makes a buffer of n + 1 characters whatever the source length and fills the unused end with
// zeros. With n = 5, "ab" becomes two letters followed by four zeros; a null source gives a buffer
// of zeros.
template <class T>
T* __pszCopyN(size_t n, const T* psz) {
    T* pszNew = __pszAlloc<T>(n);
    if (pszNew == nullptr) return nullptr;
    size_t i = 0;
    if (psz)
        for (; i < n && psz[i]; ++i) pszNew[i] = psz[i];
    for (; i <= n; ++i) pszNew[i] = 0;
    return pszNew;
}

// Walks the parts twice, once to add up the lengths and once to copy, so the parts must not change
// in between.
template <class T>
T* __pszJoin(std::initializer_list<const T*> lstParts) {
    size_t nTotal = 0;
    for (const T* psz : lstParts) nTotal += STR_nLength(psz);
    T* pszNew = __pszAlloc<T>(nTotal);
    if (pszNew == nullptr) return nullptr;
    T* p = pszNew;
    for (const T* psz : lstParts) {
        const size_t n = STR_nLength(psz);
        // memcpy must not receive a null pointer even for zero bytes, hence the test on the
        // length.
        if (n) memcpy(p, psz, n * sizeof(T));
        p += n;
    }
    *p = 0;
    return pszNew;
}

// Dereferencing a misaligned wchar_t pointer is undefined behaviour; copying the bytes into a
// local has no alignment requirement.
inline wchar_t __cLoadUnaligned(const wchar_t* p) {
    wchar_t c;
    memcpy(&c, p, sizeof c);
    return c;
}

}  // namespace

// Unlike the overloads that take a text, this returns uninitialised memory: the caller must write
// a terminator before using it as a text.
wchar_t* STR_pszCreate(size_t n) {
    return __pszAlloc<wchar_t>(n);
}
wchar_t* STR_pszCreateW(size_t n) {
    return __pszAlloc<wchar_t>(n);
}
char* STR_pszCreateA(size_t n) {
    return __pszAlloc<char>(n);
}
wchar_t* STR_pszCreate(const wchar_t* psz) {
    return __pszCopy(psz);
}
wchar_t* STR_pszCreateW(const wchar_t* psz) {
    return __pszCopy(psz);
}
char* STR_pszCreateA(const char* psz) {
    return __pszCopy(psz);
}
wchar_t* STR_pszCreate(size_t n, const wchar_t* psz) {
    return __pszCopyN(n, psz);
}
wchar_t* STR_pszCreateW(size_t n, const wchar_t* psz) {
    return __pszCopyN(n, psz);
}
char* STR_pszCreateA(size_t n, const char* psz) {
    return __pszCopyN(n, psz);
}

// A null text gives null here, whereas the counted overload called below turns a null text into a
// zero-filled buffer.
wchar_t* STR_pszCreateW_UNALIGNED(const wchar_t* psz) {
    if (psz == nullptr) return nullptr;
    return STR_pszCreateW_UNALIGNED(__UNALIGNED__UNICODE__STRLEN__(psz), psz);
}

wchar_t* STR_pszCreateW_UNALIGNED(size_t n, const wchar_t* psz) {
    wchar_t* pszNew = __pszAlloc<wchar_t>(n);
    if (pszNew == nullptr) return nullptr;
    size_t i = 0;
    // The bound is checked before the load, so nothing past the n-th character is read from the
    // source.
    if (psz)
        for (wchar_t c; i < n && (c = __cLoadUnaligned(psz + i)) != 0; ++i) pszNew[i] = c;
    for (; i <= n; ++i) pszNew[i] = 0;
    return pszNew;
}

char* STR_pszCreateA(const char* pszA, const char* pszB) {
    return __pszJoin<char>({pszA, pszB});
}
wchar_t* STR_pszCreateW(const wchar_t* pszA, const wchar_t* pszB) {
    return __pszJoin<wchar_t>({pszA, pszB});
}
wchar_t* STR_pszConcat(const wchar_t* pszA, const wchar_t* pszB, const wchar_t* pszC) {
    return __pszJoin<wchar_t>({pszA, pszB, pszC});
}
// The dot is inserted unconditionally: an empty first part and "b" give ".b".
wchar_t* STR_pszConcatPoint(const wchar_t* pszA, const wchar_t* pszB) {
    return __pszJoin<wchar_t>({pszA, L".", pszB});
}

// Replaces occurrences from left to right without looking again inside the inserted text. "aXbX"
// with "X" replaced by "--" needs 4 + 2 * 1 = 6 characters and gives "a--b--". A pattern that does
// not occur yields a plain copy, while an empty text or pattern yields null, as a failed
// allocation does.
wchar_t* STR_RemplaceW(const wchar_t* pszText, const wchar_t* pszPattern, const wchar_t* pszReplacement) {
    const size_t nText = STR_nLength(pszText), nPattern = STR_nLength(pszPattern),
                 nReplacement = STR_nLength(pszReplacement);
    if (nText == 0 || nPattern == 0) return nullptr;
    size_t nCount = 0;
    // The search resumes after the whole match, so matches do not overlap: "aaa" holds "aa" once.
    // The copying loop below must step the same way, or the allocated size would not match what is
    // written.
    for (const wchar_t* p = wcsstr(pszText, pszPattern); p; p = wcsstr(p + nPattern, pszPattern)) ++nCount;
    size_t nTotal = nText;
    if (nReplacement >= nPattern) {
        // The growth is tested by division because the product nCount * (nReplacement - nPattern)
        // could itself overflow. Shrinking needs no such test: the matches do not overlap, so
        // together they are no longer than the text.
        if (nCount && (nReplacement - nPattern) > (SIZE_MAX / sizeof(wchar_t) - nText) / nCount)
            return nullptr;
        nTotal += nCount * (nReplacement - nPattern);
    } else {
        nTotal -= nCount * (nPattern - nReplacement);
    }
    wchar_t* pszNew = __pszAlloc<wchar_t>(nTotal);
    if (pszNew == nullptr) return nullptr;
    wchar_t* pOut = pszNew;
    const wchar_t* pIn = pszText;
    for (const wchar_t* p = wcsstr(pIn, pszPattern); p; p = wcsstr(pIn, pszPattern)) {
        const size_t nBefore = static_cast<size_t>(p - pIn);
        wmemcpy(pOut, pIn, nBefore);
        pOut += nBefore;
        wmemcpy(pOut, pszReplacement, nReplacement);
        pOut += nReplacement;
        pIn = p + nPattern;
    }
    // Copies what follows the last match, with the terminator; without any match this is the whole
    // text.
    wcscpy(pOut, pIn);
    return pszNew;
}

// The size is in bytes and must include any terminator, since none is added. On failure *ppsz
// still points to the old, intact block.
bool STR_bResizeA(char** ppsz, intptr_t nBytes) {
    if (ppsz == nullptr || nBytes < 0) return false;
    void* p = realloc(*ppsz, static_cast<size_t>(nBytes));
    // For a size of 0, realloc may free the block and answer null; that counts as success and the
    // null is stored, so *ppsz does not keep a dead pointer.
    if (p == nullptr && nBytes != 0) return false;
    *ppsz = static_cast<char*>(p);
    return true;
}

// nCount is the full capacity in characters, terminator included, unlike the creation functions,
// which add one. The division keeps the byte count from overflowing.
bool STR_bResizeW(wchar_t** ppsz, intptr_t nCount) {
    if (ppsz == nullptr || nCount < 0 || static_cast<size_t>(nCount) > SIZE_MAX / sizeof(wchar_t))
        return false;
    void* p = realloc(*ppsz, static_cast<size_t>(nCount) * sizeof(wchar_t));
    if (p == nullptr && nCount != 0) return false;
    *ppsz = static_cast<wchar_t*>(p);
    return true;
}

bool STR_bRedefine(wchar_t** ppsz, const wchar_t* pszNew) {
    if (ppsz == nullptr) return false;
    // Copy first: the new text may be the old one.
    wchar_t* pszCopy = __pszCopy(pszNew);
    // The old text is released whether or not the copy succeeded, so after a failed allocation
    // *ppsz is null.
    free(*ppsz);
    *ppsz = pszCopy;
    // A null new text is a valid way to clear the variable and counts as success; a null copy of a
    // real text means the allocation failed.
    return pszCopy != nullptr || pszNew == nullptr;
}

// Accepts null, as free does. The pointer must be the start of a block from the C allocator, not a
// position inside a text.
void STR_Delete(wchar_t* psz) {
    free(psz);
}
void STR_DeleteA(char* psz) {
    free(psz);
}
void STR_DeleteW(wchar_t* psz) {
    free(psz);
}

template <class T>
T* STRG_pszCreate(size_t n) {
    return __pszAlloc<T>(n);
}
// The template is defined in this source file, so the two character types are instantiated
// explicitly for callers elsewhere.
template char* STRG_pszCreate<char>(size_t);
template wchar_t* STRG_pszCreate<wchar_t>(size_t);

// The explicit <char> selects the template above, so this overload does not call itself. T cannot
// be deduced from a size, hence a plain call lands here.
PGN_EXPORT char* STRG_pszCreate(unsigned long n) {
    return STRG_pszCreate<char>(n);
}

PGN_EXPORT wchar_t* STRG_pszCreateW(unsigned long n) {
    return STRG_pszCreate<wchar_t>(n);
}

// --- Trims and fills ----------------------------------------------------------------------------

namespace {

// Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. Bytes above 127
// do not match, whatever the locale.
inline bool __bSpace(char c) {
    return c == ' ' || (c >= 9 && c <= 13);  // isspace in the C locale
}
// iswspace follows the process locale, so the wide trims can drop characters that the 8-bit ones
// keep.
inline bool __bSpace(wchar_t c) {
    return iswspace(static_cast<wint_t>(c)) != 0;
}

// Trims in place and returns the pointer it was given. fnDrop is asked about characters from the
// end backwards until it refuses one.
template <class T, class Pred>
T* __pszTrimRight(T* psz, Pred fnDrop) {
    if (psz == nullptr) return psz;
    size_t n = STR_nLength(psz);
    while (n > 0 && fnDrop(psz[n - 1])) --n;
    // Written even when nothing was dropped, so the text must be in writable memory.
    psz[n] = 0;
    return psz;
}

// Moves the remaining text to the front instead of returning an advanced pointer, so the result
// can still be released by the caller.
template <class T, class Pred>
T* __pszTrimLeft(T* psz, Pred fnDrop) {
    if (psz == nullptr) return psz;
    size_t nSkip = 0;
    while (psz[nSkip] && fnDrop(psz[nSkip])) ++nSkip;
    // The regions overlap, hence memmove, and the extra character is the terminator: "  ab" skips
    // 2 and moves 3 characters.
    if (nSkip) memmove(psz, psz + nSkip, (STR_nLength(psz + nSkip) + 1) * sizeof(T));
    return psz;
}

// Works in one pass on the same buffer: the write position never passes the read position, so no
// unread character is overwritten.
template <class T>
T* __pszRemoveAllSpaces(T* psz) {
    if (psz == nullptr) return psz;
    T* pOut = psz;
    for (const T* p = psz; *p; ++p)
        if (!__bSpace(*p)) *pOut++ = *p;
    *pOut = 0;
    return psz;
}

// nSize is the whole buffer, terminator included. "ab" with nSize = 6 and '*' becomes "ab***"; a
// text that is too long is cut to nSize - 1 characters.
template <class T>
T* __pszComplete(T* psz, size_t nSize, T cFill) {
    if (psz == nullptr || nSize == 0) return psz;
    size_t n = 0;
    while (n < nSize - 1 && psz[n]) ++n;
    for (; n < nSize - 1; ++n) psz[n] = cFill;
    psz[nSize - 1] = 0;
    return psz;
}

}  // namespace

char* STR_SuppressRightSpaces(char* psz) {
    return __pszTrimRight(psz, [](char c) { return __bSpace(c); });
}
wchar_t* STR_SuppressRightSpaces(wchar_t* psz) {
    return __pszTrimRight(psz, [](wchar_t c) { return __bSpace(c); });
}
char* STR_SuppressLeftSpaces(char* psz) {
    return __pszTrimLeft(psz, [](char c) { return __bSpace(c); });
}
wchar_t* STR_SuppressLeftSpaces(wchar_t* psz) {
    return __pszTrimLeft(psz, [](wchar_t c) { return __bSpace(c); });
}
char* STR_SuppressSideSpaces(char* psz) {
    // Trimming the right side first leaves fewer characters for the left trim to move.
    return STR_SuppressLeftSpaces(STR_SuppressRightSpaces(psz));
}
wchar_t* STR_SuppressSideSpaces(wchar_t* psz) {
    return STR_SuppressLeftSpaces(STR_SuppressRightSpaces(psz));
}
char* STR_SuppressAllSpacesA(char* psz) {
    return __pszRemoveAllSpaces(psz);
}
wchar_t* STR_SuppressAllSpacesW(wchar_t* psz) {
    return __pszRemoveAllSpaces(psz);
}
char* STR_SuppressRightCar(char* psz, char c) {
    return __pszTrimRight(psz, [c](char x) { return x == c; });
}
wchar_t* STR_SuppressRightCar(wchar_t* psz, wchar_t c) {
    return __pszTrimRight(psz, [c](wchar_t x) { return x == c; });
}
char* STR_SuppressLeftCar(char* psz, char c) {
    return __pszTrimLeft(psz, [c](char x) { return x == c; });
}
wchar_t* STR_SuppressLeftCar(wchar_t* psz, wchar_t c) {
    return __pszTrimLeft(psz, [c](wchar_t x) { return x == c; });
}
wchar_t* STR_SuppressSideCar(wchar_t* psz, wchar_t c) {
    return STR_SuppressLeftCar(STR_SuppressRightCar(psz, c), c);
}
char* STR_Complete(char* psz, size_t nSize, char cFill) {
    return __pszComplete(psz, nSize, cFill);
}
wchar_t* STR_Complete(wchar_t* psz, size_t nSize, wchar_t cFill) {
    return __pszComplete(psz, nSize, cFill);
}

// nMax counts the result without its terminator, so pszDst needs nMax + 1 characters. Position 1
// puts the dots in the middle, 2 at the start, and other values at the end.
void STR_Ellipsis(wchar_t* pszDst, const wchar_t* pszSrc, int nMax, int nPosition) {
    if (pszDst == nullptr || nMax < 0) return;
    const size_t nSrc = STR_nLength(pszSrc);
    const auto nLimit = static_cast<size_t>(nMax);
    if (nSrc <= nLimit) {
        if (nSrc) wmemmove(pszDst, pszSrc, nSrc);
        pszDst[nSrc] = 0;
        return;
    }
    // No room for the dots: the destination still holds a terminated (empty) text.
    if (nMax < 3) {
        pszDst[0] = 0;
        return;
    }
    size_t nHead, nTail;
    switch (nPosition) {
        case 1:
            // Head, dots and tail add up to nLimit, with the odd character going to the tail: a
            // limit of 10 gives 3 + 3 + 4, a limit of 9 gives 3 + 3 + 3.
            nHead = (nLimit - 3) / 2;
            nTail = (nLimit - 2) / 2;
            break;
        case 2:
            nHead = 0;
            nTail = nLimit - 3;
            break;
        default:
            nHead = nLimit - 3;
            nTail = 0;
            break;
    }
    wchar_t* p = pszDst;
    wmemmove(p, pszSrc, nHead);
    p += nHead;
    wmemcpy(p, L"...", 3);
    p += 3;
    // This also works when source and destination are the same buffer: the source is longer than
    // nHead + 3 + nTail, so its tail begins beyond the dots just written.
    wmemmove(p, pszSrc + nSrc - nTail, nTail);
    p[nTail] = 0;
}

// --- Search -------------------------------------------------------------------------------------

const wchar_t* STR_pszStrnstr(const wchar_t* pszText, const wchar_t* pszPattern, size_t n) {
    // An empty or null pattern matches at the start, so the answer is the text pointer itself,
    // which may be null.
    if (pszPattern == nullptr || pszPattern[0] == 0) return pszText;
    if (pszText == nullptr) return nullptr;
    const size_t nPattern = STR_nLength(pszPattern);
    // Without this test n - nPattern would wrap to a huge bound in the loop below.
    if (nPattern > n) return nullptr;
    for (size_t i = 0; i <= n - nPattern && pszText[i]; ++i)
        if (wcsncmp(pszText + i, pszPattern, nPattern) == 0) return pszText + i;
    return nullptr;
}

namespace {

// fnCompare has the contract of strncmp, which lets one search serve the exact and the
// case-insensitive variants.
template <class Compare>
const char* __pszFindWithin(const char* pszText, const char* pszPattern, size_t n, Compare fnCompare) {
    if (pszPattern == nullptr || pszPattern[0] == 0) return pszText;
    if (pszText == nullptr) return nullptr;
    const size_t nPattern = strlen(pszPattern);
    // strnlen looks at no more than n bytes, so the text needs no terminator within them.
    const size_t nText = strnlen(pszText, n);
    // Written as a sum because nText - nPattern would wrap for a pattern longer than the text.
    for (size_t i = 0; i + nPattern <= nText; ++i)
        if (fnCompare(pszText + i, pszPattern, nPattern) == 0) return pszText + i;
    return nullptr;
}

// Finds the last match that starts at or before nPos, by stepping backwards. In "abcabc", "bc" is
// found at 4 from position 100 and at 1 from position 3.
template <class T>
const T* __pszLastOccurrence(const T* pszText, intptr_t nPos, const T* pszPattern) {
    if (pszText == nullptr || pszPattern == nullptr || nPos < 0) return nullptr;
    const size_t nText = STR_nLength(pszText), nPattern = STR_nLength(pszPattern);
    if (nPattern > nText) return nullptr;
    size_t i = static_cast<size_t>(nPos);
    // The last start where the pattern still fits; beyond it memcmp would read past the text.
    if (i > nText - nPattern) i = nText - nPattern;
    for (;; --i) {
        if (memcmp(pszText + i, pszPattern, nPattern * sizeof(T)) == 0) return pszText + i;
        // Tested before the decrement, since i is unsigned and would wrap below 0.
        if (i == 0) return nullptr;
    }
}

// Looks backwards from nPos, or from the last character when nPos lies beyond it. The terminator
// is not part of the search, so looking for 0 finds nothing.
template <class T>
const T* __pszLastChar(const T* psz, intptr_t nPos, T c) {
    if (psz == nullptr || nPos < 0) return nullptr;
    const size_t nText = STR_nLength(psz);
    // An empty text has no last character; nText - 1 would wrap.
    if (nText == 0) return nullptr;
    size_t i = static_cast<size_t>(nPos) < nText ? static_cast<size_t>(nPos) : nText - 1;
    for (;; --i) {
        if (psz[i] == c) return psz + i;
        if (i == 0) return nullptr;
    }
}

}  // namespace

const char* STR_strnstrA(const char* pszText, const char* pszPattern, size_t n) {
    return __pszFindWithin(pszText, pszPattern, n, strncmp);
}

const char* STR_strnistrA(const char* pszText, const char* pszPattern, size_t n) {
    return __pszFindWithin(pszText, pszPattern, n, strncasecmp);
}

const wchar_t* STR_StrIStr(const wchar_t* pszText, const wchar_t* pszPattern) {
    if (pszPattern == nullptr || pszPattern[0] == 0) return pszText;
    if (pszText == nullptr) return nullptr;
    const size_t nPattern = wcslen(pszPattern);
    for (const wchar_t* p = pszText; *p; ++p)
        if (wcsncasecmp(p, pszPattern, nPattern) == 0) return p;
    return nullptr;
}

// Goes through the whole text forwards and remembers the latest hit. The loop stops at the
// terminator, which matters because wcschr would find a 0 in the set.
const wchar_t* STRRPBRK(const wchar_t* pszText, const wchar_t* pszSet) {
    if (pszText == nullptr || pszSet == nullptr || pszSet[0] == 0) return nullptr;
    const wchar_t* pLast = nullptr;
    for (const wchar_t* p = pszText; *p; ++p)
        if (wcschr(pszSet, *p)) pLast = p;
    return pLast;
}

const char* STRRSTRA(const char* pszText, intptr_t nPos, const char* pszPattern) {
    return __pszLastOccurrence(pszText, nPos, pszPattern);
}
const wchar_t* STRRSTRW(const wchar_t* pszText, intptr_t nPos, const wchar_t* pszPattern) {
    return __pszLastOccurrence(pszText, nPos, pszPattern);
}
const wchar_t* STRRSTR(const wchar_t* pszText, intptr_t nPos, const wchar_t* pszPattern) {
    return __pszLastOccurrence(pszText, nPos, pszPattern);
}
// Told apart from the C library function of the same name by its extra position argument.
const char* strrchr(const char* psz, intptr_t nPos, char c) {
    return __pszLastChar(psz, nPos, c);
}
const wchar_t* wcsrchr(const wchar_t* psz, intptr_t nPos, wchar_t c) {
    return __pszLastChar(psz, nPos, c);
}

// Looks for the ordinary space character; tabs and line ends do not count.
bool STR_bContainSpace(const wchar_t* psz) {
    return psz != nullptr && wcschr(psz, L' ') != nullptr;
}

// Tells whether the text begins with the prefix, ignoring case and accents. A text shorter than
// the prefix is refused before any comparison.
bool STR_bDebut(const wchar_t* pszPrefix, const wchar_t* pszText) {
    const size_t nPrefix = STR_nLength(pszPrefix);
    if (STR_nLength(pszText) < nPrefix) return false;
    return STR_nNCompare(pszPrefix, pszText, nPrefix,
                         LOCALE_COMPARE_IGNORE_CASE | LOCALE_COMPARE_IGNORE_ACCENT) == 0;
}

// --- Character classes --------------------------------------------------------------------------

bool bEstUnChiffreA(char c) {
    return c >= '0' && c <= '9';
}
bool bEstUnChiffreW(wchar_t c) {
    return c >= L'0' && c <= L'9';
}
// A null or empty text answers true, so a caller that needs at least one digit must check that
// itself. A sign or a space makes it false.
bool bEstUnNombreEntierNaturel(const wchar_t* psz) {
    if (psz)
        for (; *psz; ++psz)
            if (!bEstUnChiffreW(*psz)) return false;
    return true;
}
// Does no check: the argument must already be known to be a digit, as '7' gives 7 but 'A' gives
// 17.
int nGetChiffre(wchar_t c) {
    return static_cast<int>(c - L'0');
}
bool bExtendedASCII(wchar_t c) {
    return static_cast<uint32_t>(c) > 127;
}
bool bMajusculeA(char c) {
    return c >= 'A' && c <= 'Z';
}
bool bMajusculeW(wchar_t c) {
    return c >= L'A' && c <= L'Z';
}
bool bMinusculeA(char c) {
    return c >= 'a' && c <= 'z';
}
bool bMinusculeW(wchar_t c) {
    return c >= L'a' && c <= L'z';
}
// Covers the control codes below 32; 127 is not included.
bool bUnprintable(wchar_t c) {
    return static_cast<uint32_t>(c) < 32;
}
// The ranges are those of ASCII punctuation up to the underscore; the backquote (96) and the signs
// from 123 to 126 are left out.
bool bPonctuation(wchar_t c) {
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 95);
}

namespace {

// Tab, line feed, carriage return and space are the unreadable characters here. A null or empty
// text answers true.
template <class T>
bool __bNothingReadable(const T* psz) {
    if (psz)
        for (; *psz; ++psz)
            if (*psz != '\t' && *psz != '\n' && *psz != '\r' && *psz != ' ') return false;
    return true;
}

// Each character is compared before the next is read, so a short text stops at its terminator. The
// sixth character is looked at after the first five have matched.
template <class T>
bool __bRTF(const T* psz) {
    if (psz == nullptr) return false;
    static constexpr char s_szStart[] = "{\\rtf";
    for (size_t i = 0; i < sizeof s_szStart - 1; ++i) {
        T c = psz[i];
        // Folds ASCII capitals, so "{\RTF1" is accepted like "{\rtf1".
        if (c >= 'A' && c <= 'Z') c = static_cast<T>(c + 0x20);
        if (c != static_cast<T>(s_szStart[i])) return false;
    }
    return psz[5] == '1' || psz[5] == '{';
}

}  // namespace

bool STR_bNeContientRienDeLisibleA(const char* psz) {
    return __bNothingReadable(psz);
}
bool STR_bNeContientRienDeLisibleW(const wchar_t* psz) {
    return __bNothingReadable(psz);
}
bool bEstDuTexteRTF(const char* psz) {
    return __bRTF(psz);
}
bool bEstDuTexteRTFW(const wchar_t* psz) {
    return __bRTF(psz);
}
bool bEstDuTexteRTF(const wchar_t* psz) {
    return __bRTF(psz);
}

// --- Windows-1252, 7-bit ASCII and UTF-8 helpers -------------------------------------------------

namespace {

// Characters of the bytes 0x80-0x9F; the five bytes without a character stand for the C1 control
// of the same value.
constexpr wchar_t gtab1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// These bytes have entries in the table for decoding but are refused when encoding: 0x81 decodes
// to U+0081, while STR_bIsCp1252 answers false for U+0081.
bool __bUnassigned1252(unsigned n) {
    return n == 0x81 || n == 0x8D || n == 0x8F || n == 0x90 || n == 0x9D;
}

}  // namespace

// cByte is written only when the answer is true. Characters below 0x80 and from 0xA0 to 0xFF keep
// their value as the byte.
bool STR_bIsCp1252(wchar_t c, unsigned char& cByte) {
    const auto n = static_cast<uint32_t>(c);
    if (n < 0x80 || (n >= 0xA0 && n <= 0xFF)) {
        cByte = static_cast<unsigned char>(n);
        return true;
    }
    // The table is searched in reverse, its index giving the byte: U+20AC is at index 0 and
    // becomes 0x80, U+2122 is at index 25 and becomes 0x99.
    for (unsigned i = 0; i < 32; ++i)
        if (!__bUnassigned1252(0x80 + i) && static_cast<uint32_t>(gtab1252[i]) == n) {
            cByte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    return false;
}

bool STR_bIsCp1252(wchar_t c) {
    unsigned char cByte;
    return STR_bIsCp1252(c, cByte);
}

bool STR_bIsCp1252(const wchar_t* psz) {
    if (psz)
        for (; *psz; ++psz)
            if (!STR_bIsCp1252(*psz)) return false;
    return true;
}

bool STR_bIsANSI7(const wchar_t* psz) {
    if (psz)
        for (; *psz; ++psz)
            if (static_cast<uint32_t>(*psz) >= 128) return false;
    return true;
}

// Checks exactly n characters without stopping at a terminator, so all n must be readable unless
// an earlier one fails the test.
bool STR_bIsANSI7(const wchar_t* psz, unsigned n) {
    if (psz)
        for (unsigned i = 0; i < n; ++i)
            if (static_cast<uint32_t>(psz[i]) >= 128) return false;
    return true;
}

// Plain char may be signed; without the cast, bytes from 0x80 up would be negative and pass as
// below 128.
bool STR_bIsANSI7(char c) {
    return static_cast<unsigned char>(c) < 128;
}

// *pbReplaced is set but not cleared, so a caller can convert a text character by character with
// one flag, provided it starts at 0.
char STR_ToCP1252(wchar_t c, char cDefault, int* pbReplaced) {
    unsigned char cByte;
    if (STR_bIsCp1252(c, cByte)) return static_cast<char>(cByte);
    if (pbReplaced) *pbReplaced = 1;
    return cDefault;
}

char STR_ToAnsi7(wchar_t c, char cDefault) {
    return static_cast<uint32_t>(c) < 128 ? static_cast<char>(c) : cDefault;
}

// Goes through unsigned char so that 0xE9 becomes U+00E9 and not a negative value. Bytes 0x80 to
// 0x9F come from the table, the others keep their value.
wchar_t STR_FromCP1252(char c) {
    const auto n = static_cast<unsigned char>(c);
    return n >= 0x80 && n <= 0x9F ? gtab1252[n - 0x80] : static_cast<wchar_t>(n);
}

// Answers the size needed when there is no output. Otherwise a short buffer cuts the text instead
// of failing the call, and the cut text has no terminator; the same holds for a text given by its
// length.
int STR_CP1252ToWideChar(const char* psz, int nLength, wchar_t* pszDst, int nCount) {
    if (psz == nullptr) return 0;
    const int nNeeded = nLength == -1 ? static_cast<int>(strlen(psz)) + 1 : (nLength > 0 ? nLength : 0);
    if (pszDst == nullptr || nCount <= 0) return nNeeded;
    const int n = nNeeded < nCount ? nNeeded : nCount;
    for (int i = 0; i < n; ++i) pszDst[i] = STR_FromCP1252(psz[i]);
    return n;
}

wchar_t STR_FromAnsi7(char c, wchar_t cDefault) {
    return static_cast<unsigned char>(c) < 128 ? static_cast<wchar_t>(c) : cDefault;
}

// Classifies by the first byte alone: 0xE9 answers 3. Continuation bytes from 0x80 to 0xBF also
// answer 2, so the caller must stand at the start of a character.
int STR_nGetNbByteUTF8(unsigned char cLead) {
    if (cLead < 0x80) return 1;
    if (cLead < 0xE0) return 2;
    if (cLead < 0xF0) return 3;
    if (cLead < 0xF8) return 4;
    if (cLead < 0xFC) return 5;
    if (cLead < 0xFE) return 6;
    return 1;
}

// --- Conversions into new texts -----------------------------------------------------------------

namespace {

// Clears whichever outputs were supplied, so after a failure the caller holds null and 0, and
// returns false so that it can end a function directly.
template <class T>
bool __bFail(T** ppszOut, int* pnOutCount) {
    if (ppszOut) *ppszOut = nullptr;
    if (pnOutCount) *pnOutCount = 0;
    return false;
}

// A terminated result: a text converted with its terminator has it already; one converted by its
// length gets one.
template <class T>
int __nTerminate(T* psz, int n, bool bWithTerminator) {
    // "abc" converted with its terminator gives n = 4 and the answer 3. Without it, the 0 goes to
    // psz[n], so the buffer must hold n + 1 units.
    if (bWithTerminator && n > 0 && psz[n - 1] == 0) return n - 1;
    psz[n] = 0;
    return n;
}

// A C-allocated, terminated conversion made by fnConvertit(pOut, nCapacity), which answers the
// units written (the units needed when pOut is null) of a text of nLength units (-1: up to and
// with its terminator).
template <class TOut, class F>
bool __bConvertAllocated(int nLength, TOut** ppszOut, int* pnOutCount, F fnConvertit) {
    const int nNeeded = fnConvertit(nullptr, 0);
    // Zero is the converter's failure answer, so a conversion that needs no output is reported as
    // a failure too.
    if (nNeeded <= 0) return __bFail(ppszOut, pnOutCount);
    // The allocator adds one unit beyond nNeeded; that is the place __nTerminate uses when the
    // text was converted by its length.
    TOut* pszNew = __pszAlloc<TOut>(static_cast<size_t>(nNeeded));
    if (pszNew == nullptr) return __bFail(ppszOut, pnOutCount);
    const int n = fnConvertit(pszNew, nNeeded);
    if (n <= 0) {
        free(pszNew);
        return __bFail(ppszOut, pnOutCount);
    }
    const int nCount = __nTerminate(pszNew, n, nLength == -1);
    *ppszOut = pszNew;
    if (pnOutCount) *pnOutCount = nCount;
    return true;
}

}  // namespace

bool __STR_CharToWChar(const char* psz, int nLength, UINT nCodePage, wchar_t** ppszOut, int* pnOutCount,
                       DWORD dwFlags) {
    if (psz == nullptr || ppszOut == nullptr) return __bFail(ppszOut, pnOutCount);
    return __bConvertAllocated(nLength, ppszOut, pnOutCount, [&](wchar_t* pOut, int nCapacity) {
        return MultiByteToWideChar(nCodePage, dwFlags, psz, nLength, pOut, nCapacity);
    });
}

// No default character or flag is passed on, so the call still succeeds when characters were
// replaced, and the caller is not told.
bool __STR_WCharToChar(const wchar_t* psz, int nLength, char** ppszOut, int* pnOutCount, UINT nCodePage) {
    if (psz == nullptr || ppszOut == nullptr) return __bFail(ppszOut, pnOutCount);
    return __bConvertAllocated(nLength, ppszOut, pnOutCount, [&](char* pOut, int nCapacity) {
        return WideCharToMultiByte(nCodePage, 0, psz, nLength, pOut, nCapacity, nullptr, nullptr);
    });
}

// Strict variant for code page 1252; the length in nCount is needed by the helper call but not
// passed on.
bool STR_CharToWChar(wchar_t** ppszOut, const char* psz) {
    int nCount;
    return __STR_CharToWChar(psz, -1, 1252, ppszOut, &nCount, MB_PRECOMPOSED | MB_ERR_INVALID_CHARS);
}

// Here a null text is a success with a null result, whereas __STR_CharToWChar treats it as a
// failure.
bool STR_CharToWChar_CurrentCharset(wchar_t** ppszOut, const char* psz, DWORD dwFlags, int nLength) {
    if (psz == nullptr) {
        if (ppszOut) *ppszOut = nullptr;
        return true;
    }
    int nCount;
    return __STR_CharToWChar(psz, nLength, static_cast<UINT>(STR_nGetCurrentCodePage()), ppszOut, &nCount,
                             dwFlags);
}

bool STR_WCharToChar_CurrentCharset(char** ppszOut, const wchar_t* psz, int nLength) {
    if (psz == nullptr) {
        if (ppszOut) *ppszOut = nullptr;
        return true;
    }
    int nCount;
    return __STR_WCharToChar(psz, nLength, ppszOut, &nCount, static_cast<UINT>(STR_nGetCurrentCodePage()));
}

wchar_t STR_CharToWChar(char c, int nFlags, UINT nCodePage) {
    wchar_t sz[4];
    const int n = MultiByteToWideChar(nCodePage, static_cast<DWORD>(nFlags), &c, 1, sz, 4);
    // One byte must give exactly one wide character. A failed conversion, such as a lone UTF-8
    // lead byte, gives 0, the same answer as for the byte 0.
    return n == 1 ? sz[0] : 0;
}

wchar_t STR_CharToWChar_CurrentCharset(char c, int nFlags) {
    return STR_CharToWChar(c, nFlags, static_cast<UINT>(STR_nGetCurrentCodePage()));
}

char STR_WCharToAChar(wchar_t c, int nFlags, UINT nCodePage) {
    char sz[16];
    const int n =
        WideCharToMultiByte(nCodePage, static_cast<DWORD>(nFlags), &c, 1, sz, sizeof sz, nullptr, nullptr);
    // A character that takes several bytes cannot be returned in one char and becomes '?', as
    // U+20AC does in UTF-8, where it takes three.
    return n == 1 ? sz[0] : '?';
}

bool STR_CharToWChar_AnyCodepage(const char* psz, int nLength, UINT nCodePage, wchar_t** ppszOut,
                                 int* pnOutCount, DWORD dwFlags) {
    // Win32 rejects MB_PRECOMPOSED for UTF-8, so the flag is added for the other code pages alone.
    if (nCodePage != CP_UTF8) dwFlags |= MB_PRECOMPOSED;
    return __STR_CharToWChar(psz, nLength, nCodePage, ppszOut, pnOutCount, dwFlags);
}

bool STR_WCharToChar_AnyCodepage(const wchar_t* psz, int nLength, char** ppszOut, int* pnOutCount,
                                 UINT nCodePage) {
    return __STR_WCharToChar(psz, nLength, ppszOut, pnOutCount, nCodePage);
}

bool STR_CharToChar_AnyCodepage(const char* psz, int nLength, UINT nFromCodePage, char** ppszOut,
                                int* pnOutCount, UINT nToCodePage) {
    if (psz == nullptr || ppszOut == nullptr) return __bFail(ppszOut, pnOutCount);
    // With equal code pages the bytes are copied as they are, without checking that they are valid
    // text.
    if (nFromCodePage == nToCodePage) {
        const size_t n = nLength == -1 ? strlen(psz) : (nLength > 0 ? static_cast<size_t>(nLength) : 0);
        // The length is reported through an int, so longer texts are refused instead of having
        // their count cut.
        if (n > INT32_MAX) return __bFail(ppszOut, pnOutCount);
        char* pszNew = __pszAlloc<char>(n);
        if (pszNew == nullptr) return __bFail(ppszOut, pnOutCount);
        memcpy(pszNew, psz, n);
        pszNew[n] = 0;
        *ppszOut = pszNew;
        if (pnOutCount) *pnOutCount = static_cast<int>(n);
        return true;
    }
    // Different code pages are joined through an intermediate wide text, which is freed on both
    // outcomes once it exists.
    wchar_t* pszWide = nullptr;
    int nWide = 0;
    const DWORD dwFlags = nFromCodePage == CP_UTF8 ? 0 : MB_PRECOMPOSED;
    if (!__STR_CharToWChar(psz, nLength, nFromCodePage, &pszWide, &nWide, dwFlags))
        return __bFail(ppszOut, pnOutCount);
    bool bOk;
    // An empty text with nLength = -1 arrives here with a count of 0. Converting 0 characters
    // would be taken for a failure, so the empty result is made by hand.
    if (nWide == 0) {
        char* pszNew = __pszAlloc<char>(0);
        if (pszNew) pszNew[0] = 0;
        *ppszOut = pszNew;
        if (pnOutCount) *pnOutCount = 0;
        bOk = pszNew != nullptr;
    } else {
        bOk = __STR_WCharToChar(pszWide, nWide, ppszOut, pnOutCount, nToCodePage);
    }
    free(pszWide);
    // Clears the outputs again on failure, which covers the count when the empty result could not
    // be allocated.
    return bOk || __bFail(ppszOut, pnOutCount);
}

// Converts to the code page and back and compares. A replaced character betrays itself: U+0416
// becomes "?" in 1252 and does not come back. A real question mark survives, and a null or empty
// text is compatible.
bool bAnsiCompatible(const wchar_t* psz, UINT nCodePage) {
    if (psz == nullptr || psz[0] == 0) return true;
    char* pszNarrow = nullptr;
    int nNarrow = 0;
    if (!__STR_WCharToChar(psz, -1, &pszNarrow, &nNarrow, nCodePage)) return false;
    wchar_t* pszBack = nullptr;
    int nBack = 0;
    const bool bBack =
        __STR_CharToWChar(pszNarrow, -1, nCodePage, &pszBack, &nBack, MB_PRECOMPOSED | MB_ERR_INVALID_CHARS);
    // pszBack is null when the way back failed, so bBack must be tested before wcscmp.
    const bool bSame = bBack && wcscmp(pszBack, psz) == 0;
    free(pszNarrow);
    free(pszBack);
    return bSame;
}

// The test is for code page 1252 and not strict ISO 8859-1, so U+20AC is accepted.
bool bLatin1(const wchar_t* psz) {
    return bAnsiCompatible(psz, 1252);
}
