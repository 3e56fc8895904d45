/*
 * Compares, maps and builds sort keys for texts, in code page bytes or wide characters. The byte
 * versions decode to code points with the current code page, the wide ones widen each character,
 * and both then share the same folding and case rules. Results go back through one delivery
 * routine with a single convention for sizes. The rules are built-in tables and ranges: the locale
 * identifier passed to the calls does not change them, whereas the code page set by SetCurrent
 * decides how bytes are read.
 */
#include "host/runtime/locale_service.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "host/runtime/text_codec.h"

namespace tavrin {
namespace {

using u32string = std::basic_string<char32_t>;

// --- Character rules ----------------------------------------------------------------------------

// Base letters of U+00C0..U+017F; '.' keeps the character (ligatures, eth, thorn, sharp s...).
constexpr char gszLatinBase[] =
    "AAAAAA.CEEEEIIII"   // U+00C0
    ".NOOOOO.OUUUUY.."   // U+00D0
    "aaaaaa.ceeeeiiii"   // U+00E0
    ".nooooo.ouuuuy.y"   // U+00F0
    "AaAaAaCcCcCcCcDd"   // U+0100
    "DdEeEeEeEeEeGgGg"   // U+0110
    "GgGgHhHhIiIiIiIi"   // U+0120
    "Ii..JjKk.LlLlLlL"   // U+0130
    "lLlNnNnNnn..OoOo"   // U+0140
    "Oo..RrRrRrSsSsSs"   // U+0150
    "SsTtTtTtUuUuUuUu"   // U+0160
    "UuUuWwYyYZzZzZzs";  // U+0170
// One letter for each of the 192 characters plus the closing zero; a missing or extra letter would
// shift every later lookup.
static_assert(sizeof gszLatinBase == 0x180 - 0xC0 + 1);

bool __bCombiningMark(char32_t c) {
    return c >= 0x300 && c <= 0x36F;
}

char32_t __cBase(char32_t c) {
    if (c >= 0xC0 && c < 0x180) {
        // U+00E9 is entry 41, the tenth letter of the third row, so it gives 'e'.
        const char cBase = gszLatinBase[c - 0xC0];
        return cBase == '.' ? c : static_cast<char32_t>(cBase);
    }
    return c;
}

// Maps one character to one character, so sharp s, whose capital form is two letters, stays as it
// is.
char32_t __cUpper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c < 0xB5) return c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    // The capital of U+00FF lies in the next block, outside the regular distance of 0x20.
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x131) return 'I';
        if (c == 0x17F) return 'S';
        // These are already capitals or have no single capital, and the parity rule below would
        // turn them into unrelated letters.
        if (c == 0x130 || c == 0x138 || c == 0x149 || c == 0x178) return c;
        // In this block capital and small letter are neighbours. The capital is usually the even
        // code, but the odd one in these two ranges: U+0101 gives U+0100, while U+013A gives
        // U+0139.
        const bool bOddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (bOddUpper) return (c & 1) ? c : c - 1;
        return (c & 1) ? c - 1 : c;
    }
    // Final sigma shares the capital of the ordinary sigma; subtracting 0x20 would give U+03A2,
    // which is no letter.
    if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? 0x3A3 : c - 0x20;
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

char32_t __cLower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c < 0xC0) return c;
    if (c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130) return 'i';
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        // Same parity split as in __cUpper, and the two must stay in agreement.
        const bool bOddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (bOddUpper) return (c & 1) ? c + 1 : c;
        return (c & 1) ? c : c + 1;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

bool __bBlank(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

bool __bPunctuation(char32_t c) {
    // ASCII symbols such as '$', '+' and '_' count as punctuation too.
    if (c < 0x80)
        return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
               (c >= 0x7B && c <= 0x7E);
    // Leaves out the ordinal signs, superscript digits, micro sign and fractions, which therefore
    // survive the option that drops punctuation.
    if (c >= 0xA1 && c <= 0xBF)
        return c != 0xAA && c != 0xB2 && c != 0xB3 && c != 0xB5 && c != 0xB9 && c != 0xBA &&
               !(c >= 0xBC && c <= 0xBE);
    return c == 0xD7 || c == 0xF7 || (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) ||
           (c >= 0x3001 && c <= 0x3003);
}

// Applies mapping (or comparison) options to a text. Accents go first so that the case change sees
// the base letter.
// One character as the folding options make it; false when they drop it.
bool __bFold(char32_t& c, unsigned nOptions) {
    if ((nOptions & LOCALE_MAP_NO_BLANK_OR_PUNCT) && (__bBlank(c) || __bPunctuation(c))) return false;
    if (nOptions & LOCALE_MAP_NO_ACCENT) {
        // An accent written as a separate combining character disappears, so a decomposed letter
        // folds like the precomposed one.
        if (__bCombiningMark(c)) return false;
        c = __cBase(c);
    }
    // Lowercase wins when both case options are given.
    if (nOptions & LOCALE_MAP_LOWERCASE)
        c = __cLower(c);
    else if (nOptions & LOCALE_MAP_UPPERCASE)
        c = __cUpper(c);
    return true;
}

// Each character gives at most one, so the result is never longer than the source.
u32string __sFold(const u32string& s, unsigned nOptions) {
    u32string sOut;
    sOut.reserve(s.size());
    for (char32_t c : s)
        if (__bFold(c, nOptions)) sOut.push_back(c);
    return sOut;
}

// Sort key of a text: primary weights (character class, then the letter without accent or case),
// secondary (the character without case), tertiary (case); each level ends with byte 1, below any
// weight byte, so that a text sorts before its extensions.
std::string __sSortKey(const u32string& s) {
    std::string sKey;
    // Three bytes per weight: the class bits keep the first byte above the level separator.
    auto AddWeight = [&sKey](uint32_t n) {
        // High byte first, so that comparing bytes orders the weights as numbers.
        for (int nShift = 16; nShift >= 0; nShift -= 8)
            sKey.push_back(static_cast<char>((n >> nShift) & 0xFF));
    };
    for (char32_t c : s) {
        const uint32_t nClass = __bBlank(c) || __bPunctuation(c) ? 1 : (c >= '0' && c <= '9') ? 2 : 3;
        // A code point needs 21 bits, so the class from bit 22 up never mixes with it. The first
        // byte is at least 0x40, 0x80 or 0xC0 for classes 1, 2 and 3: blanks and punctuation sort
        // before digits, and digits before the rest.
        AddWeight((nClass << 22) | __cUpper(__cBase(c)));
    }
    sKey.push_back(1);
    // Accents count only once all primary weights are equal: 'e' gives 40 00 65 here and U+00E9
    // gives 40 00 E9.
    for (char32_t c : s) AddWeight((1u << 22) | __cLower(c));
    sKey.push_back(1);
    // Last resort: a small or caseless character sorts before a capital, so "e" comes before "E".
    for (char32_t c : s) sKey.push_back(__cLower(c) != c ? 3 : 2);
    return sKey;
}

int __nSign(int n) {
    return n < 0 ? -1 : n > 0 ? 1 : 0;
}

int __nCompare(const u32string& a, const u32string& b, unsigned nOptions) {
    // These comparison bits go straight to __bFold, which tests the mapping options, so the two
    // sets of constants have to agree.
    const unsigned nFold = nOptions & (LOCALE_COMPARE_IGNORE_CASE | LOCALE_COMPARE_IGNORE_ACCENT |
                                       LOCALE_COMPARE_IGNORE_BLANK_OR_PUNCT);
    const u32string sA = __sFold(a, nFold);
    const u32string sB = __sFold(b, nFold);
    // std::string compares its characters as unsigned, which the weight bytes from 0x80 up depend
    // on. Without the lexical option the order is that of code points, so 'Z' comes before 'a'.
    if (nOptions & LOCALE_COMPARE_LEXICAL) return __nSign(__sSortKey(sA).compare(__sSortKey(sB)));
    return __nSign(sA.compare(sB));
}

// --- Texts --------------------------------------------------------------------------------------

u32string __sFromWide(const wchar_t* psz, int nLen) {
    // A null text counts as empty, and a negative length means the text ends at its zero.
    if (psz == nullptr) return {};
    const size_t n = nLen < 0 ? wcslen(psz) : static_cast<size_t>(nLen);
    u32string s;
    s.reserve(n);
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char32_t>(psz[i]));
    return s;
}

// Returns the count without the terminator. A zero size or null destination only asks for the
// length; a destination too small gets nothing and the answer is 0. For three characters, size 2
// answers 0, size 3 copies them without a terminator, and size 4 adds one.
template <class T>
int __nDeliver(const T* pText, size_t nCount, T* pszDst, int nDstSize) {
    if (nDstSize == 0 || pszDst == nullptr) return static_cast<int>(nCount);
    if (nDstSize < 0 || nCount > static_cast<size_t>(nDstSize)) return 0;
    memcpy(pszDst, pText, nCount * sizeof(T));
    if (nCount < static_cast<size_t>(nDstSize)) pszDst[nCount] = 0;
    return static_cast<int>(nCount);
}

}  // namespace

int CInfoLocale::nCompareA(int, unsigned nOptions, const char* pszA, int nLenA, const char* pszB, int nLenB) {
    // Read once, so both texts are decoded with the same code page even if SetCurrent runs
    // meanwhile.
    const int nCodePage = m_nCodePage.load();
    return __nCompare(sDepuisCodePage(nCodePage, pszA, nLenA), sDepuisCodePage(nCodePage, pszB, nLenB),
                      nOptions);
}

int CInfoLocale::nCompareW(int, unsigned nOptions, const wchar_t* pszA, int nLenA, const wchar_t* pszB,
                           int nLenB) {
    // Sort keys weigh the whole text level by level, so this order cannot be decided character by
    // character.
    if (nOptions & LOCALE_COMPARE_LEXICAL)
        return __nCompare(__sFromWide(pszA, nLenA), __sFromWide(pszB, nLenB), nOptions);
    // Folded and compared character by character, without copies: the answer of folding both texts
    // whole and comparing them (names are compared this way on every record verb).
    const unsigned nFold = nOptions & (LOCALE_COMPARE_IGNORE_CASE | LOCALE_COMPARE_IGNORE_ACCENT |
                                       LOCALE_COMPARE_IGNORE_BLANK_OR_PUNCT);
    const size_t nA = pszA == nullptr ? 0 : nLenA < 0 ? wcslen(pszA) : static_cast<size_t>(nLenA);
    const size_t nB = pszB == nullptr ? 0 : nLenB < 0 ? wcslen(pszB) : static_cast<size_t>(nLenB);
    size_t i = 0, j = 0;
    for (;;) {
        char32_t a = 0, b = 0;
        bool bA = false, bB = false;
        // Moves past characters the options drop, up to the next kept one. Ignoring punctuation,
        // "a-b" and "ab" meet at 'b' and compare equal.
        while (!bA && i < nA) {
            a = static_cast<char32_t>(pszA[i++]);
            bA = __bFold(a, nFold);
        }
        while (!bB && j < nB) {
            b = static_cast<char32_t>(pszB[j++]);
            bB = __bFold(b, nFold);
        }
        // A side without a kept character has ended: the longer text is greater, and two that end
        // together are equal.
        if (!bA || !bB) return bA ? 1 : bB ? -1 : 0;
        if (a != b) return a < b ? -1 : 1;
    }
}

int CInfoLocale::nCompareServiceA(unsigned nOptions, const char* pszA, int nLenA, const char* pszB,
                                  int nLenB) {
    return nCompareA(m_nLCID.load(), nOptions, pszA, nLenA, pszB, nLenB);
}

int CInfoLocale::nCompareServiceW(unsigned nOptions, const wchar_t* pszA, int nLenA, const wchar_t* pszB,
                                  int nLenB) {
    return nCompareW(m_nLCID.load(), nOptions, pszA, nLenA, pszB, nLenB);
}

// Keys hold zero bytes, as in C0 00 45 for 'e', so the returned length tells where one ends.
int CInfoLocale::nSortFormA(int, char* pszDst, int nDstSize, const char* pszSrc, int nSrcLen) {
    const std::string sKey = __sSortKey(sDepuisCodePage(m_nCodePage.load(), pszSrc, nSrcLen));
    return __nDeliver(sKey.data(), sKey.size(), pszDst, nDstSize);
}

int CInfoLocale::nMapA(int, unsigned nOptions, char* pszDst, int nDstSize, const char* pszSrc, int nSrcLen) {
    const int nCodePage = m_nCodePage.load();
    // Folding works on code points, and the result returns to the code page the source was read
    // with.
    const std::string s =
        sVersCodePage(nCodePage, __sFold(sDepuisCodePage(nCodePage, pszSrc, nSrcLen), nOptions));
    return __nDeliver(s.data(), s.size(), pszDst, nDstSize);
}

int CInfoLocale::nMapW(int, unsigned nOptions, wchar_t* pszDst, int nDstSize, const wchar_t* pszSrc,
                       int nSrcLen) {
    const u32string s = __sFold(__sFromWide(pszSrc, nSrcLen), nOptions);
    std::wstring sWide(s.begin(), s.end());
    return __nDeliver(sWide.data(), sWide.size(), pszDst, nDstSize);
}

int CInfoLocale::nMapServiceA(unsigned nOptions, char* pszDst, int nDstSize, const char* pszSrc,
                              int nSrcLen) {
    return nMapA(m_nLCID.load(), nOptions, pszDst, nDstSize, pszSrc, nSrcLen);
}

int CInfoLocale::nMapServiceW(unsigned nOptions, wchar_t* pszDst, int nDstSize, const wchar_t* pszSrc,
                              int nSrcLen) {
    return nMapW(m_nLCID.load(), nOptions, pszDst, nDstSize, pszSrc, nSrcLen);
}

// Affects later calls of the byte versions; the wide ones never consult the code page.
void CInfoLocale::SetCurrent(int nCharset, int nCodePage, int nLCID) {
    m_nCharset = nCharset;
    m_nCodePage = nCodePage;
    m_nLCID = nLCID;
}

// One instance for the whole process, built on the first call, so a change made through SetCurrent
// is seen by every user.
CInfoLocale* pclGetInfoLocale() {
    static CInfoLocale s_clInfoLocale;
    return &s_clInfoLocale;
}

}  // namespace tavrin
