// Unicode forms (UTF-8, UTF-16, UTF-32 and wchar_t, which is UTF-32 on Linux), number texts in a
// radix, locale-independent reading of reals, and the small system routines the toolkit shares.
// Plain functions without state.
//
// Conventions: a count of -1 means "up to the terminating NUL" (and, where stated, the terminator
// itself); a capacity counts the destination's units including its terminator.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>

// The highest-value marker of wide text: all bits set in a wchar_t, whatever its width.
inline constexpr wchar_t WCHAR_HIGHEST_VALUE_MARKER = static_cast<wchar_t>(~0u);

// --- UTF-8 --------------------------------------------------------------------------------------

// Length of a UTF-8 sequence by the top 6 bits of its first byte (0 for a continuation byte).
extern const uint8_t TabUTF8len[64];

// Pointer past the sequence that starts at the pointer.
char* UTF8next(char* psz);
const char* UTF8next(const char* psz);
// Byte length of the sequence that starts at the pointer.
int UTF8Len(const char* psz);
// The code point at the cursor; the cursor moves past it. A continuation byte in first position
// gives '?' and moves one byte.
uint32_t UTF8_GetNext(const char*& pszCursor);
// The same within a byte count, which is decreased. A sequence longer than the bytes left gives
// '?' and uses up the count (the cursor does not move).
uint32_t UTF8_GetNext(const char*& pszCursor, size_t& nLeft);
// First code point of a text.
uint32_t UTF8ToUTF32(const char* psz);
// First code point of a text of at most nLength bytes, with its byte length in nLength;
// 0xFFFFFFFF with nLength 0 when the text does not start with a whole sequence.
uint32_t UTF8FirstChar(const char* psz, int& nLength);
// Characters (bytes that are not continuation bytes), the second within nMaxBytes bytes.
int StrLenUTF8(const char* psz);
int StrNLenUTF8(const char* psz, int nMaxBytes);
// Characters, walking with UTF8next.
int UTF8ToWideLen(const char* psz);

// Bytes of the UTF-8 form of a wide text, terminator excluded (a value above 0x10FFFF counts 1: it
// is written as '?').
size_t UTF8ByteLen(const wchar_t* psz);
// Bytes of the UTF-8 form of the first nCount characters, plus 1 when the terminator comes first.
int UTF8ByteLenTotal(const wchar_t* psz, int nCount);
// UTF-8 form, terminated. The first form trusts the caller's buffer (UTF8ByteLen + 1 bytes); the
// second writes whole sequences only, within nCapacity bytes with the terminator. Both answer the
// bytes written, terminator excluded.
size_t WideToUTF8(char* pszOut, const wchar_t* psz);
size_t WideToUTF8(char* pszOut, size_t nCapacity, const wchar_t* psz);
// Bytes written, no terminator added; nCount -1 converts the text and its terminator.
int nWideToUTF8(char* pszOut, int nCapacity, const wchar_t* psz, int nCount);
// One code point (at most 4 bytes and a terminator); answers the bytes, terminator excluded.
int UTF32ToUTF8(wchar_t c, char* pszOut);
// Wide form, terminated, within nCapacity characters; answers the characters written.
size_t UTF8ToWide(wchar_t* pszOut, size_t nCapacity, const char* psz);
// Characters written (no terminator added); nLength -1 covers the text and its terminator.
int nUTF8ToWide(wchar_t* pszOut, int nCapacity, const char* psz, int nLength);
// Decodes one character into *pOut (the whole code point; "?" for one above U+FFFF where a wide
// character is 2 bytes); answers 1, or 0 when no byte is left.
int nUTF8CharToWide(wchar_t* pOut, const char*& pszCursor, size_t& nLeft);
// One well-formed sequence at p within nLeft bytes: its length, with its code point in nCode, or
// 0 when the bytes there are not a well-formed sequence (overlong forms, surrogates and values
// above U+10FFFF included).
inline int UTF8_nDecodeStrict(const char* p, size_t nLeft, uint32_t& nCode) {
    if (nLeft == 0) return 0;
    const auto* q = reinterpret_cast<const unsigned char*>(p);
    const unsigned c = q[0];
    if (c < 0x80) {
        nCode = c;
        return 1;
    }
    auto bTrail = [](unsigned b) { return (b & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) {
        if (nLeft < 2 || !bTrail(q[1])) return 0;
        nCode = ((c & 0x1Fu) << 6) | (q[1] & 0x3Fu);
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        // The second byte's range excludes overlong forms (E0) and surrogates (ED).
        const unsigned cLow = c == 0xE0 ? 0xA0 : 0x80, cHigh = c == 0xED ? 0x9F : 0xBF;
        if (nLeft < 3 || q[1] < cLow || q[1] > cHigh || !bTrail(q[2])) return 0;
        nCode = ((c & 0x0Fu) << 12) | ((q[1] & 0x3Fu) << 6) | (q[2] & 0x3Fu);
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // Overlong forms (F0) and values above U+10FFFF (F4) excluded.
        const unsigned cLow = c == 0xF0 ? 0x90 : 0x80, cHigh = c == 0xF4 ? 0x8F : 0xBF;
        if (nLeft < 4 || q[1] < cLow || q[1] > cHigh || !bTrail(q[2]) || !bTrail(q[3])) return 0;
        nCode = ((c & 0x07u) << 18) | ((q[1] & 0x3Fu) << 12) | ((q[2] & 0x3Fu) << 6) | (q[3] & 0x3Fu);
        return 4;
    }
    return 0;
}
// Bytes of the UTF-8 form of one value: 1 to 4 for a code point; a value above U+10FFFF counts 1,
// as it is written as '?'.
inline int UTF8_nEncodedLength(uint32_t n) {
    if (n <= 0x7F) return 1;
    if (n <= 0x7FF) return 2;
    if (n <= 0xFFFF) return 3;
    if (n <= 0x10FFFF) return 4;
    return 1;
}
// Writes the nBytes bytes (from UTF8_nEncodedLength) of the sequence of one value; no terminator.
inline void UTF8_Encode(uint32_t n, int nBytes, char* p) {
    switch (nBytes) {
        case 1:
            p[0] = static_cast<char>(n <= 0x7F ? n : '?');
            break;
        case 2:
            p[0] = static_cast<char>(0xC0 | (n >> 6));
            p[1] = static_cast<char>(0x80 | (n & 0x3F));
            break;
        case 3:
            p[0] = static_cast<char>(0xE0 | (n >> 12));
            p[1] = static_cast<char>(0x80 | ((n >> 6) & 0x3F));
            p[2] = static_cast<char>(0x80 | (n & 0x3F));
            break;
        default:
            p[0] = static_cast<char>(0xF0 | (n >> 18));
            p[1] = static_cast<char>(0x80 | ((n >> 12) & 0x3F));
            p[2] = static_cast<char>(0x80 | ((n >> 6) & 0x3F));
            p[3] = static_cast<char>(0x80 | (n & 0x3F));
            break;
    }
}
// Whether the bytes are well-formed UTF-8 (no overlong form, no surrogate, nothing above
// U+10FFFF). nLength -1: up to the terminator.
bool UTF8Valide(const char* psz, intptr_t nLength);

// --- UTF-16 and UTF-32 ---------------------------------------------------------------------------

// UTF-16 units written, or needed when nCapacity is 0. nCount -1: the text and its terminator. A
// pair is written only when both units fit; a value that is not a code point becomes '?'.
int WideCharToUTF16(const wchar_t* psz, int nCount, uint16_t* pOut, int nCapacity);
// Characters written, or the unit count when nCapacity is 0 (nCount -1: up to and with the
// terminator). Valid pairs are joined, any other unit passes through.
int UTF16ToWideChar(const uint16_t* pUnits, int nCount, wchar_t* pszOut, int nCapacity);
// UTF-16 units that nLength bytes of UTF-8 need (SIZE_MAX: up to the terminator).
size_t UTF8ToUTF16Len(const char* psz, size_t nLength);
// UTF-16 form, terminated, within nCapacity units; answers the units written.
size_t UTF8ToUTF16(uint16_t* pOut, size_t nCapacity, const char* psz, size_t nLength);
// UTF-8 bytes written (whole sequences only), or needed when pszOut is null or nCapacity is 0.
// nCount -1: up to and with the terminator. A lone surrogate is written as a 3-byte sequence.
int UTF16ToUtf8(const uint16_t* pUnits, int nCount, char* pszOut, int nCapacity);
// Copies (wide characters are UTF-32 here): units copied, or needed when nCapacity is 0.
int WideCharToUTF32(const wchar_t* psz, int nCount, uint32_t* pOut, int nCapacity);
int UTF32ToWideChar(const uint32_t* pUnits, int nCount, wchar_t* pszOut, int nCapacity);

size_t XALIGN_utf16len(const uint16_t* pUnits);
size_t utf16nlen(const uint16_t* pUnits, size_t nMax);
// Copies at most n units, stopping after the terminator and zero-filling the rest of the n units.
uint16_t* utf16ncpy(uint16_t* pDst, const uint16_t* pSrc, size_t n);
// Comparison of at most n units without regard to case (towlower).
int utf16nicmp(const uint16_t* pA, const uint16_t* pB, size_t n);
// First occurrence of pattern within the first n units of text, without regard to case.
uint16_t* utf16niutf16(uint16_t* pText, const uint16_t* pPattern, size_t n);

// Wide texts at any address (the copies go character by character through memcpy when either
// address is not aligned for wchar_t). The bounded copy zero-fills the rest of the n characters.
size_t __UNALIGNED__UNICODE__STRLEN__(const wchar_t* psz);
wchar_t* __UNALIGNED__UNICODE__STRCPY__(wchar_t* pszDst, const wchar_t* pszSrc);
wchar_t* __UNALIGNED__UNICODE__STRNCPY__(wchar_t* pszDst, const wchar_t* pszSrc, size_t n);

// Character by character: the low byte of each character / each byte widened as unsigned, at most
// nCapacity - 1 characters and a terminator. Answer the characters written.
int WideCharToANSI(char* pszOut, int nCapacity, const wchar_t* psz);
int ANSIToWideChar(wchar_t* pszOut, int nCapacity, const char* psz);

// --- Numbers ------------------------------------------------------------------------------------

// A number as text in a radix (2 to 36; digits 0-9 then a-z), written to the caller's buffer,
// which is returned; the signed forms put '-' before the magnitude of a negative value. Another
// radix writes an empty text.
char* ultoa(uint32_t nValue, char* pszOut, int nRadix);
char* ltoa(int32_t nValue, char* pszOut, int nRadix);
#ifndef _WIN32
// (The Windows C library has its own, of the same name and use.)
char* itoa(int nValue, char* pszOut, int nRadix);
#endif
char* ui64toa(uint64_t nValue, char* pszOut, int nRadix);
char* i64toa(int64_t nValue, char* pszOut, int nRadix);
wchar_t* ultow(uint32_t nValue, wchar_t* pszOut, int nRadix);
wchar_t* ltow(int32_t nValue, wchar_t* pszOut, int nRadix);
wchar_t* itow(int nValue, wchar_t* pszOut, int nRadix);
wchar_t* ui64tow(uint64_t nValue, wchar_t* pszOut, int nRadix);
wchar_t* i64tow(int64_t nValue, wchar_t* pszOut, int nRadix);
char* _ui64toaNrv(uint64_t nValue, char* pszOut, int nRadix);
char* _i64toaNrv(int64_t nValue, char* pszOut, int nRadix);
wchar_t* _ui64towNrv(uint64_t nValue, wchar_t* pszOut, int nRadix);
wchar_t* _i64towNrv(int64_t nValue, wchar_t* pszOut, int nRadix);

// Decimal digit count, 1 to 10.
int nNbDigitInNumber(uint32_t nValue);

// Version texts compared with digit runs by value (negative, 0 or positive).
int nCompareVersionModule(const wchar_t* pszA, const wchar_t* pszB);
int nCompareVersionModuleA(const char* pszA, const char* pszB);

namespace nrv {
// Reads a real whatever the process locale: '.' is the decimal point, "D" or "d" is accepted as
// the exponent letter; a text starting (after blanks and a sign) with a letter, "0x" or its end
// reads 0 with *ppEnd at its start.
double strtod(const char* psz, char** ppEnd);
double wcstod(const wchar_t* psz, wchar_t** ppEnd);
}  // namespace nrv

// Hexadecimal digits (either case) while they last; nCount receives the digits read.
int64_t nGetEntierHexa(const char* psz, int& nCount);
int64_t nGetEntierHexa(const wchar_t* psz, int& nCount);
// Exactly 4 characters taken as hexadecimal digits, unchecked.
int nGetEntierHexa4(const wchar_t* psz);

// --- System routines ----------------------------------------------------------------------------

void* XMALLOC_pNew_(size_t nSize);
void XMALLOC_Del_(void* p);
void* XMALLOC_pResize_(void* p, size_t nSize);

class CXMath {
public:
    static bool bEstPremier(uint64_t n);
    // x rounded to nDecimals decimals, halves away from zero.
    static double dRound(double x, int nDecimals);
};

// Bounded formatting: room for n characters plus a terminator, always terminated at index n at
// the latest; answers the full formatted length, or -1 when it exceeds n (the text is then cut).
// Numbers are formatted under the toolkit's fixed locale; the wide forms follow the Windows format
// conventions (see win32_text.h).
int sznprintf(char* pszOut, size_t n, const char* pszFormat, ...) __attribute__((format(printf, 3, 4)));
int vsznprintf(char* pszOut, size_t n, const char* pszFormat, va_list args)
    __attribute__((format(printf, 3, 0)));
int sznwprintf(wchar_t* pszOut, size_t n, const wchar_t* pszFormat, ...);
int vsznwprintf(wchar_t* pszOut, size_t n, const wchar_t* pszFormat, va_list args);

// First occurrence of a byte pattern, or null.
const void* xmemmem(const void* pData, size_t nSize, const void* pPattern, size_t nPatternSize);

// Case change in place (C library rules of the process locale); answer the text.
char* my_strlwrA(char* psz);
wchar_t* my_strlwrW(wchar_t* psz);
char* my_struprA(char* psz);
wchar_t* my_struprW(wchar_t* psz);
// Fill a wide text up to its terminator (the second form at most n characters).
#ifndef _WIN32
wchar_t* wcsset(wchar_t* psz, wchar_t c);
wchar_t* wcsnset(wchar_t* psz, wchar_t c, size_t n);
#endif

size_t xstrnlen(const char* psz, size_t nMax);
size_t xwcsnlen(const wchar_t* psz, size_t nMax);

// 32-bit times: -1 from 2038-01-19 03:14:08 UTC on.
int32_t _time32(int32_t* pnTime);
struct tm* _localtime32(const int32_t* pnTime);
char* _ctime32(const int32_t* pnTime);
