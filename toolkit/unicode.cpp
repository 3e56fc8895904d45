/*
 * Converts text between wide characters, UTF-8, UTF-16, UTF-32 and single bytes, and supplies
 * small C-style helpers for numbers, memory, formatting, searching, case and 32-bit time. Most
 * conversions meet in a 32-bit code point: a decoder takes one from the source, then length and
 * encoding helpers decide whether it still fits and write it whole. Conversions that accept a
 * count of -1 include the terminator in that count and add none of their own; those reading up to
 * a terminator write one and reserve room for it. Results go into buffers the caller owns, and
 * reading or printing real numbers goes through the toolkit's locale.
 */
#include "toolkit/unicode.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "toolkit/c_locale.h"
#include "toolkit/cstring.h"
#include "toolkit/cstring_locale.h"
#include "toolkit/time64.h"

// Indexed by the lead byte shifted right by two, since the top six bits are enough to tell the
// length: 0xE2 >> 2 is 56, which gives 3. Zero marks a continuation byte, which cannot start a
// sequence.
const uint8_t TabUTF8len[64] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x00-0x3F
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x40-0x7F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x80-0xBF
    2, 2, 2, 2, 2, 2, 2, 2,                          // 0xC0-0xDF
    3, 3, 3, 3,                                      // 0xE0-0xEF
    4, 4,                                            // 0xF0-0xF7
    5,                                               // 0xF8-0xFB
    6,                                               // 0xFC-0xFF
};

namespace {

// Written in place of input that has no code point. It is ASCII, so it takes one unit in every
// encoding used here.
constexpr uint32_t kReplacement = '?';
constexpr uint32_t kMaxCodePoint = 0x10FFFF;

// Goes through unsigned because char may be signed: a byte such as 0xE9 would otherwise become
// negative and break shifts, comparisons and table lookups.
inline uint8_t __byte(char c) {
    return static_cast<uint8_t>(c);
}

inline bool __bContinuation(uint8_t c) {
    return (c & 0xC0) == 0x80;
}

inline int __nSequenceLength(uint8_t cLead) {
    return TabUTF8len[cLead >> 2];
}

// The code point at psz (at most nLeft characters readable): where wide text is UTF-16 a surrogate
// pair is one code point of two characters. Answers the characters taken.
inline int __nNextCode(const wchar_t* psz, size_t nLeft, uint32_t& nCode) {
    // The size of wchar_t is settled at compile time. With 2 bytes, D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if constexpr (sizeof(wchar_t) == 2) {
        nCode = static_cast<uint16_t>(psz[0]);
        // The second unit is read only when nLeft allows it. Callers passing SIZE_MAX rely on the
        // terminator instead: after a high surrogate, psz[1] is at worst that zero, which is no
        // low surrogate.
        if (nCode >= 0xD800 && nCode <= 0xDBFF && nLeft > 1) {
            const uint32_t nLow = static_cast<uint16_t>(psz[1]);
            if (nLow >= 0xDC00 && nLow <= 0xDFFF) {
                nCode = 0x10000 + ((nCode - 0xD800) << 10) + (nLow - 0xDC00);
                return 2;
            }
        }
        // A surrogate without its partner is handed on as its own value, one character taken, so a
        // caller's loop still advances.
        return 1;
    }
    nCode = static_cast<uint32_t>(psz[0]);
    return 1;
}

// Tests eight bytes at once for a set top bit. The caller must have eight readable bytes; memcpy
// makes the load valid at any alignment.
inline bool __bASCII8(const char* p) {
    uint64_t n;
    memcpy(&n, p, sizeof n);
    return (n & 0x8080808080808080ull) == 0;
}

inline bool __bHighSurrogate(uint32_t n) {
    return n >= 0xD800 && n <= 0xDBFF;
}
inline bool __bLowSurrogate(uint32_t n) {
    return n >= 0xDC00 && n <= 0xDFFF;
}

// UTF-16 units of one code point: a pair only above U+FFFF; a value that is not a code point is
// written as '?'. Code points travel as 32-bit values: a 2-byte wide character cannot hold them.
inline int __nUTF16Units(uint32_t n) {
    // Must agree with __nWriteUTF16: callers check the capacity with this count before letting the
    // other write.
    return n > 0xFFFF && n <= kMaxCodePoint ? 2 : 1;
}

inline int __nWriteUTF16(uint32_t n, uint16_t* p) {
    if (n <= 0xFFFF) {
        p[0] = static_cast<uint16_t>(n);
        return 1;
    }
    if (n > kMaxCodePoint) {
        p[0] = kReplacement;
        return 1;
    }
    // The high half needs 0x10000 subtracted; the low half does not, because that constant has its
    // ten low bits clear. 0x1F600 gives 0xF600 >> 10 = 0x3D, so D83D, and 0x200, so DE00.
    p[0] = static_cast<uint16_t>(0xD800 + ((n - 0x10000) >> 10));
    p[1] = static_cast<uint16_t>(0xDC00 + (n & 0x3FF));
    return 2;
}

}  // namespace

// --- UTF-8 --------------------------------------------------------------------------------------

const char* UTF8next(const char* psz) {
    // Steps over the lead byte, then over continuation bytes up to the length the lead announces.
    // Stopping at the first byte of another kind keeps a truncated sequence from swallowing the
    // next character or the terminator. On a terminator it would step past the end, so callers
    // test for it first.
    int n = __nSequenceLength(__byte(*psz));
    // A stray continuation byte is skipped together with those following it, up to six bytes as
    // one unit.
    if (n == 0) n = 6;
    ++psz;
    for (int i = 1; i < n && __bContinuation(__byte(*psz)); ++i) ++psz;
    return psz;
}

// Runs the const version and applies the distance to the writable pointer, which avoids a cast
// that removes const.
char* UTF8next(char* psz) {
    return psz + (UTF8next(static_cast<const char*>(psz)) - psz);
}

int UTF8Len(const char* psz) {
    return static_cast<int>(UTF8next(psz) - psz);
}

// Decodes by the length the lead byte announces and moves the cursor past the bytes taken. A
// terminator inside a sequence ends it early and is left unread, so the caller's loop still finds
// it.
uint32_t UTF8_GetNext(const char*& pszCursor) {
    const char* p = pszCursor;
    const uint8_t cLead = __byte(*p++);
    const int n = __nSequenceLength(cLead);
    if (n <= 1) {
        pszCursor = p;
        return n == 0 ? kReplacement : cLead;
    }
    // The mask keeps the lead's payload bits: for three bytes 0x7F >> 3 is 0x0F. E2 82 AC then
    // gives 2, 0x82 and finally 0x20AC, six bits being added per byte.
    uint32_t nCode = cLead & (0x7Fu >> n);
    for (int i = 1; i < n && *p != 0; ++i) nCode = (nCode << 6) | (__byte(*p++) & 0x3F);
    pszCursor = p;
    return nCode;
}

// The same decoding bounded by a byte count, for text that need not be terminated. Cursor and
// nLeft move together; with nothing left, or with a cut sequence, the cursor stays put, so loops
// must run on nLeft and not on the cursor.
uint32_t UTF8_GetNext(const char*& pszCursor, size_t& nLeft) {
    if (nLeft == 0) return kReplacement;
    const char* p = pszCursor;
    const uint8_t cLead = __byte(*p);
    const int n = __nSequenceLength(cLead);
    if (n <= 1) {
        pszCursor = p + 1;
        --nLeft;
        return n == 0 ? kReplacement : cLead;
    }
    if (static_cast<size_t>(n) > nLeft) {
        // A sequence cut by the end of the input: nothing more can be read from it.
        nLeft = 0;
        return kReplacement;
    }
    ++p;
    uint32_t nCode = cLead & (0x7Fu >> n);
    for (int i = 1; i < n && *p != 0; ++i) nCode = (nCode << 6) | (__byte(*p++) & 0x3F);
    // Counts the bytes really taken, which are fewer than n when a zero byte stopped the loop.
    nLeft -= static_cast<size_t>(p - pszCursor);
    pszCursor = p;
    return nCode;
}

// The decoder moves only this function's copy of the pointer. Null and an empty text both answer
// 0.
uint32_t UTF8ToUTF32(const char* psz) {
    if (psz == nullptr) return 0;
    return UTF8_GetNext(psz);
}

// nLength goes in as the bytes available and comes out as the bytes used. It is cleared at once so
// that each failing path reports 0 beside 0xFFFFFFFF, a value no code point has.
uint32_t UTF8FirstChar(const char* psz, int& nLength) {
    const int nAvailable = nLength;
    nLength = 0;
    if (psz == nullptr || nAvailable <= 0) return 0xFFFFFFFF;
    const uint8_t c0 = __byte(psz[0]);
    if (c0 < 0x80) {
        nLength = 1;
        return c0;
    }
    // Each further byte is checked for presence and for the continuation form before the lead
    // decides whether it was the last one needed. C3 A9 gives (3 << 6) | 0x29 = 0xE9 with a length
    // of 2.
    if (nAvailable >= 2 && __bContinuation(__byte(psz[1]))) {
        const uint32_t c1 = __byte(psz[1]) & 0x3F;
        if (c0 < 0xE0) {
            nLength = 2;
            return ((c0 & 0x1Fu) << 6) | c1;
        }
        if (nAvailable >= 3 && __bContinuation(__byte(psz[2]))) {
            const uint32_t c2 = __byte(psz[2]) & 0x3F;
            if (c0 < 0xF0) {
                nLength = 3;
                return ((c0 & 0x0Fu) << 12) | (c1 << 6) | c2;
            }
            // The upper limit on the lead refuses the five- and six-byte forms.
            if (nAvailable >= 4 && __bContinuation(__byte(psz[3])) && c0 <= 0xF7) {
                nLength = 4;
                return ((c0 & 0x07u) << 18) | (c1 << 12) | (c2 << 6) | (__byte(psz[3]) & 0x3Fu);
            }
        }
    }
    return 0xFFFFFFFF;
}

// Counts the bytes that are not continuation bytes, so each sequence counts once through its lead,
// without decoding.
int StrLenUTF8(const char* psz) {
    if (psz == nullptr) return 0;
    int n = 0;
    for (; *psz; ++psz)
        if (!__bContinuation(__byte(*psz))) ++n;
    return n;
}

// The limit is in bytes, not characters. A sequence cut by the limit still counts, because its
// lead byte lies inside.
int StrNLenUTF8(const char* psz, int nMaxBytes) {
    if (psz == nullptr) return 0;
    int n = 0;
    for (int i = 0; i < nMaxBytes && psz[i]; ++i)
        if (!__bContinuation(__byte(psz[i]))) ++n;
    return n;
}

int UTF8ToWideLen(const char* psz) {
    if (psz == nullptr) return 0;
    int n = 0;
    while (*psz) {
        psz = UTF8next(psz);
        ++n;
    }
    return n;
}

// Walks the text with the same decoder and adds the same lengths as WideToUTF8, so this answer
// plus one for the terminator is the buffer size that function needs.
size_t UTF8ByteLen(const wchar_t* psz) {
    size_t n = 0;
    uint32_t nCode;
    if (psz)
        while (*psz) {
            psz += __nNextCode(psz, SIZE_MAX, nCode);
            n += static_cast<size_t>(UTF8_nEncodedLength(nCode));
        }
    return n;
}

// Measures at most nCount characters. A terminator met within the count adds its own byte and ends
// the walk; if the count runs out first, none is added: "ab" gives 3 for a count of 3, but 2 for a
// count of 2.
int UTF8ByteLenTotal(const wchar_t* psz, int nCount) {
    if (psz == nullptr) return 0;
    int n = 0;
    uint32_t nCode;
    for (int i = 0; i < nCount;) {
        if (psz[i] == 0) return n + 1;
        i += __nNextCode(psz + i, static_cast<size_t>(nCount - i), nCode);
        n += UTF8_nEncodedLength(nCode);
    }
    return n;
}

// Has no capacity to check against: the caller must have sized the buffer, terminator included. A
// null text writes just the terminator.
size_t WideToUTF8(char* pszOut, const wchar_t* psz) {
    char* p = pszOut;
    uint32_t nCode;
    if (psz)
        while (*psz) {
            psz += __nNextCode(psz, SIZE_MAX, nCode);
            const int n = UTF8_nEncodedLength(nCode);
            UTF8_Encode(nCode, n, p);
            p += n;
        }
    *p = 0;
    return static_cast<size_t>(p - pszOut);
}

size_t WideToUTF8(char* pszOut, size_t nCapacity, const wchar_t* psz) {
    if (nCapacity == 0) return 0;
    size_t nWritten = 0;
    uint32_t nCode;
    if (psz)
        while (*psz) {
            const int nTaken = __nNextCode(psz, SIZE_MAX, nCode);
            const int n = UTF8_nEncodedLength(nCode);
            // Equality also stops, which keeps the last byte for the terminator. With a capacity
            // of 4, a two-byte character followed by a three-byte one stores only the first, as 2
            // + 3 >= 4.
            if (nWritten + static_cast<size_t>(n) >= nCapacity) break;
            UTF8_Encode(nCode, n, pszOut + nWritten);
            nWritten += static_cast<size_t>(n);
            psz += nTaken;
        }
    pszOut[nWritten] = 0;
    return nWritten;
}

// Writes whole encodings until the next one would not fit, and answers the bytes written. No
// terminator is added: the output has one only if nCount covered it, as -1 does, and there was
// room.
int nWideToUTF8(char* pszOut, int nCapacity, const wchar_t* psz, int nCount) {
    if (psz == nullptr || pszOut == nullptr || nCapacity <= 0) return 0;
    if (nCount == -1) nCount = static_cast<int>(wcslen(psz)) + 1;
    int nWritten = 0;
    uint32_t nCode;
    for (int i = 0; i < nCount;) {
        const int nTaken = __nNextCode(psz + i, static_cast<size_t>(nCount - i), nCode);
        const int n = UTF8_nEncodedLength(nCode);
        if (nWritten + n > nCapacity) break;
        UTF8_Encode(nCode, n, pszOut + nWritten);
        nWritten += n;
        i += nTaken;
    }
    return nWritten;
}

// The caller's buffer must hold the encoded bytes plus the terminator written here; the answer
// leaves the terminator out.
int UTF32ToUTF8(wchar_t c, char* pszOut) {
    const int n = UTF8_nEncodedLength(static_cast<uint32_t>(c));
    UTF8_Encode(static_cast<uint32_t>(c), n, pszOut);
    pszOut[n] = 0;
    return n;
}

// The capacity is in wide characters and includes the terminator, which is written even for a null
// source. The text is cut silently when the buffer is short.
size_t UTF8ToWide(wchar_t* pszOut, size_t nCapacity, const char* psz) {
    if (nCapacity == 0) return 0;
    size_t n = 0;
    if (psz) {
        while (*psz && n + 1 < nCapacity) {
            if constexpr (sizeof(wchar_t) == 2) {
                // UTF-16 wide text: a character above U+FFFF takes a surrogate pair, whole or not at all.
                const char* pszNext = psz;
                const uint32_t nCode = UTF8_GetNext(pszNext);
                uint16_t aUnits[2];
                const int nUnits = __nWriteUTF16(nCode, aUnits);
                // Room is needed for the units and the terminator: with a capacity of 3 and one
                // character stored, a pair would need 1 + 2 + 1 = 4, so the loop stops.
                if (n + static_cast<size_t>(nUnits) + 1 > nCapacity) break;
                for (int i = 0; i < nUnits; ++i) pszOut[n++] = static_cast<wchar_t>(aUnits[i]);
                psz = pszNext;
            } else {
                pszOut[n++] = static_cast<wchar_t>(UTF8_GetNext(psz));
            }
        }
    }
    pszOut[n] = 0;
    return n;
}

// Works on a byte count, so zero bytes inside the input are converted like others and do not end
// it. A length of -1 takes in the terminator; otherwise the output is not terminated unless the
// input was.
int nUTF8ToWide(wchar_t* pszOut, int nCapacity, const char* psz, int nLength) {
    if (psz == nullptr || pszOut == nullptr || nCapacity <= 0) return 0;
    size_t nLeft = nLength == -1 ? strlen(psz) + 1 : (nLength > 0 ? static_cast<size_t>(nLength) : 0);
    int n = 0;
    while (nLeft > 0 && n < nCapacity) {
        if constexpr (sizeof(wchar_t) == 2) {
            const char* pszNext = psz;
            size_t nLeftNext = nLeft;
            const uint32_t nCode = UTF8_GetNext(pszNext, nLeftNext);
            uint16_t aUnits[2];
            const int nUnits = __nWriteUTF16(nCode, aUnits);
            if (n + nUnits > nCapacity) break;
            for (int i = 0; i < nUnits; ++i) pszOut[n++] = static_cast<wchar_t>(aUnits[i]);
            psz = pszNext;
            nLeft = nLeftNext;
        } else {
            pszOut[n++] = static_cast<wchar_t>(UTF8_GetNext(psz, nLeft));
        }
    }
    return n;
}

// Takes one sequence per call and answers 1, or 0 when no input is left. With a null pOut the
// sequence is still consumed, which lets a caller skip or count characters.
int nUTF8CharToWide(wchar_t* pOut, const char*& pszCursor, size_t& nLeft) {
    if (nLeft == 0) return 0;
    uint32_t nCode = UTF8_GetNext(pszCursor, nLeft);
    // One wide character cannot hold a code point above U+FFFF where it is 2 bytes: its low 16
    // bits would read as another character.
    if (nCode > static_cast<uint32_t>(WCHAR_MAX)) nCode = kReplacement;
    if (pOut) *pOut = static_cast<wchar_t>(nCode);
    return 1;
}

// Stops at a zero byte even when nLength goes further, so only the text before it is judged. An
// empty text is valid; a null pointer is valid only with a length of exactly 0.
bool UTF8Valide(const char* psz, intptr_t nLength) {
    if (psz == nullptr) return nLength == 0;
    if (nLength == -1) nLength = static_cast<intptr_t>(strlen(psz));
    if (nLength <= 0) return true;
    size_t nLeft = static_cast<size_t>(nLength);
    while (nLeft > 0 && *psz) {
        uint32_t nCode;
        const int n = UTF8_nDecodeStrict(psz, nLeft, nCode);
        if (n == 0) return false;
        psz += n;
        nLeft -= static_cast<size_t>(n);
    }
    return true;
}

// --- UTF-16 and UTF-32 ---------------------------------------------------------------------------

int WideCharToUTF16(const wchar_t* psz, int nCount, uint16_t* pOut, int nCapacity) {
    if (psz == nullptr) return 0;
    if (nCount == -1) nCount = static_cast<int>(wcslen(psz)) + 1;
    // A capacity of 0 asks for the size: the units needed are counted and pOut is not touched, so
    // it may be null.
    if (nCapacity == 0) {
        int n = 0;
        for (int i = 0; i < nCount; ++i) n += __nUTF16Units(psz[i]);
        return n;
    }
    if (pOut == nullptr || nCapacity < 0) return 0;
    int n = 0;
    if constexpr (sizeof(wchar_t) == 2) {
        // Wide text is UTF-16 itself: the units pass through, but a pair is kept whole, so a text
        // cut at the capacity never ends in half a character.
        for (int i = 0; i < nCount;) {
            uint32_t nCode;
            const int nTaken = __nNextCode(psz + i, static_cast<size_t>(nCount - i), nCode);
            if (n + nTaken > nCapacity) break;
            for (int j = 0; j < nTaken; ++j) pOut[n++] = static_cast<uint16_t>(psz[i + j]);
            i += nTaken;
        }
        return n;
    }
    for (int i = 0; i < nCount; ++i) {
        // The size is tested before writing, so a code point needing two units is stored whole or
        // ends the conversion.
        if (n + __nUTF16Units(psz[i]) > nCapacity) break;
        n += __nWriteUTF16(psz[i], pOut + n);
    }
    return n;
}

int UTF16ToWideChar(const uint16_t* pUnits, int nCount, wchar_t* pszOut, int nCapacity) {
    if (pUnits == nullptr) return 0;
    if (nCount == -1) nCount = static_cast<int>(XALIGN_utf16len(pUnits)) + 1;
    // The size query answers the unit count without decoding. Where wide characters are 4 bytes
    // this may exceed what is later written, as each pair joins into one character.
    if (nCapacity == 0) return nCount;
    if (pszOut == nullptr || nCapacity < 0) return 0;
    if constexpr (sizeof(wchar_t) == 2) {
        // Wide text is UTF-16 itself: the units are the characters.
        const int nCopied = nCount < nCapacity ? nCount : nCapacity;
        for (int i = 0; i < nCopied; ++i) pszOut[i] = static_cast<wchar_t>(pUnits[i]);
        return nCopied;
    }
    int n = 0;
    for (int i = 0; i < nCount && n < nCapacity; ++i) {
        uint32_t nCode = pUnits[i];
        // Only a high surrogate directly followed by a low one is joined, and the second is looked
        // at only within nCount. Any other surrogate is copied as its own value.
        if (__bHighSurrogate(nCode) && i + 1 < nCount && __bLowSurrogate(pUnits[i + 1])) {
            nCode = 0x10000 + ((nCode - 0xD800) << 10) + (pUnits[i + 1] - 0xDC00u);
            ++i;
        }
        pszOut[n++] = static_cast<wchar_t>(nCode);
    }
    return n;
}

// Gives the units needed without a terminator. SIZE_MAX as the length means up to the terminator;
// any other length is taken as given, zero bytes included.
size_t UTF8ToUTF16Len(const char* psz, size_t nLength) {
    if (psz == nullptr) return 0;
    if (nLength == SIZE_MAX) nLength = strlen(psz);
    size_t n = 0;
    while (nLength > 0) {
        if (__byte(*psz) < 0x80) {
            ++psz;
            --nLength;
            ++n;
            continue;
        }
        // The decoder advances psz and nLength by reference. For a cut sequence it sets nLength to
        // 0, which ends the loop.
        n += static_cast<size_t>(__nUTF16Units(UTF8_GetNext(psz, nLength)));
    }
    return n;
}

// The capacity counts units and includes the terminator, which is written even for a null source.
// The answer leaves it out.
size_t UTF8ToUTF16(uint16_t* pOut, size_t nCapacity, const char* psz, size_t nLength) {
    if (pOut == nullptr || nCapacity == 0) return 0;
    size_t n = 0;
    if (psz) {
        if (nLength == SIZE_MAX) nLength = strlen(psz);
        while (nLength > 0 && n + 1 < nCapacity) {
            const uint8_t c = __byte(*psz);
            if (c < 0x80) {
                // Copies runs of ASCII eight at a time. The capacity test is strictly greater than
                // 8, so a unit remains for the terminator after the block.
                if (nLength >= 8 && nCapacity - n > 8 && __bASCII8(psz)) {
                    for (int i = 0; i < 8; ++i) pOut[n + i] = __byte(psz[i]);
                    n += 8;
                    psz += 8;
                    nLength -= 8;
                    continue;
                }
                pOut[n++] = c;
                ++psz;
                --nLength;
                continue;
            }
            // Well-formed sequences directly; anything else by the tolerant decoder.
            uint32_t nCode;
            int nBytes = UTF8_nDecodeStrict(psz, nLength, nCode);
            const char* pszNext = psz + nBytes;
            size_t nLeftAfter = nLength - static_cast<size_t>(nBytes);
            if (nBytes == 0) {
                pszNext = psz;
                nLeftAfter = nLength;
                nCode = UTF8_GetNext(pszNext, nLeftAfter);
            }
            // A pair needs two units and the terminator, hence n + 3: with a capacity of 4 and n
            // at 2, 5 > 4 stops. A single unit needs no test, since the loop condition already
            // leaves room for it and the terminator.
            if (__nUTF16Units(nCode) == 2 && n + 3 > nCapacity) break;
            n += static_cast<size_t>(__nWriteUTF16(nCode, pOut + n));
            psz = pszNext;
            nLength = nLeftAfter;
        }
    }
    pOut[n] = 0;
    return n;
}

int UTF16ToUtf8(const uint16_t* pUnits, int nCount, char* pszOut, int nCapacity) {
    if (pUnits == nullptr) return 0;
    if (nCount == -1) nCount = static_cast<int>(XALIGN_utf16len(pUnits)) + 1;
    // Without a usable buffer the same loop runs but only counts, so the size announced follows
    // the same pairing rules as the bytes written later.
    const bool bQuery = pszOut == nullptr || nCapacity <= 0;
    int n = 0;
    for (int i = 0; i < nCount; ++i) {
        uint32_t nCode = pUnits[i];
        if (nCode < 0x80) {
            if (!bQuery) {
                if (n + 1 > nCapacity) break;
                pszOut[n] = static_cast<char>(nCode);
            }
            ++n;
            continue;
        }
        int nSkip = 0;
        if (__bHighSurrogate(nCode) && i + 1 < nCount && __bLowSurrogate(pUnits[i + 1])) {
            nCode = 0x10000 + ((nCode - 0xD800) << 10) + (pUnits[i + 1] - 0xDC00u);
            nSkip = 1;
        }
        // The joined code point, not a wide character: a 2-byte one would cut it to 16 bits.
        const int nBytes = UTF8_nEncodedLength(nCode);
        if (!bQuery) {
            if (n + nBytes > nCapacity) break;
            UTF8_Encode(nCode, nBytes, pszOut + n);
        }
        n += nBytes;
        // The loop's own step passes the first unit; this passes the low surrogate that was joined
        // to it.
        i += nSkip;
    }
    return n;
}

int WideCharToUTF32(const wchar_t* psz, int nCount, uint32_t* pOut, int nCapacity) {
    if (psz == nullptr) return 0;
    if (nCount == -1) nCount = static_cast<int>(wcslen(psz)) + 1;
    // The size query answers the character count, which is enough for the result because joining
    // pairs can only make it shorter.
    if (nCapacity == 0) return nCount;
    if (pOut == nullptr || nCapacity < 0) return 0;
    if constexpr (sizeof(wchar_t) == 2) {
        // UTF-16 wide text: a surrogate pair is one code point.
        int n = 0;
        for (int i = 0; i < nCount && n < nCapacity; ++i) {
            uint32_t nCode = static_cast<uint16_t>(psz[i]);
            if (__bHighSurrogate(nCode) && i + 1 < nCount && __bLowSurrogate(static_cast<uint16_t>(psz[i + 1]))) {
                nCode = 0x10000 + ((nCode - 0xD800) << 10) + (static_cast<uint16_t>(psz[i + 1]) - 0xDC00u);
                ++i;
            }
            pOut[n++] = nCode;
        }
        return n;
    }
    const int n = nCount < nCapacity ? nCount : nCapacity;
    for (int i = 0; i < n; ++i) pOut[i] = static_cast<uint32_t>(psz[i]);
    return n;
}

int UTF32ToWideChar(const uint32_t* pUnits, int nCount, wchar_t* pszOut, int nCapacity) {
    if (pUnits == nullptr) return 0;
    if (nCount == -1) {
        nCount = 0;
        while (pUnits[nCount]) ++nCount;
        ++nCount;
    }
    if (nCapacity == 0) return nCount;
    if (pszOut == nullptr || nCapacity < 0) return 0;
    if constexpr (sizeof(wchar_t) == 2) {
        // UTF-16 wide text: a code point above U+FFFF takes a surrogate pair, whole or not at all.
        int n = 0;
        // Values above 0x10FFFF are written as '?' by __nWriteUTF16 in this branch; the 4-byte
        // path further down copies values unchanged.
        for (int i = 0; i < nCount; ++i) {
            uint16_t aUnits[2];
            const int nUnits = __nWriteUTF16(pUnits[i], aUnits);
            if (n + nUnits > nCapacity) break;
            for (int j = 0; j < nUnits; ++j) pszOut[n++] = static_cast<wchar_t>(aUnits[j]);
        }
        return n;
    }
    const int n = nCount < nCapacity ? nCount : nCapacity;
    for (int i = 0; i < n; ++i) pszOut[i] = static_cast<wchar_t>(pUnits[i]);
    return n;
}

size_t XALIGN_utf16len(const uint16_t* pUnits) {
    size_t n = 0;
    if (pUnits)
        while (pUnits[n]) ++n;
    return n;
}

// The limit is tested before the unit is read, so an array of nMax units needs no terminator.
size_t utf16nlen(const uint16_t* pUnits, size_t nMax) {
    size_t n = 0;
    if (pUnits)
        while (n < nMax && pUnits[n]) ++n;
    return n;
}

// Follows strncpy: the rest of the n units is filled with zeros, but a source of n units or more
// leaves the copy without a terminator. Neither pointer may be null.
uint16_t* utf16ncpy(uint16_t* pDst, const uint16_t* pSrc, size_t n) {
    size_t i = 0;
    for (; i < n && pSrc[i]; ++i) pDst[i] = pSrc[i];
    for (; i < n; ++i) pDst[i] = 0;
    return pDst;
}

// Compares unit by unit in lower case and answers the difference of the first two that differ.
// When one text is shorter, its zero differs from the other's unit and decides; equal zeros end
// both texts.
int utf16nicmp(const uint16_t* pA, const uint16_t* pB, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const auto a = static_cast<int>(towlower(pA[i]));
        const auto b = static_cast<int>(towlower(pB[i]));
        if (a != b) return a - b;
        if (a == 0) break;
    }
    return 0;
}

// An empty or null pattern matches at the start of the text. The search ends at n units or at the
// terminator, whichever comes first.
uint16_t* utf16niutf16(uint16_t* pText, const uint16_t* pPattern, size_t n) {
    if (pPattern == nullptr || pPattern[0] == 0) return pText;
    if (pText == nullptr) return nullptr;
    const size_t nPattern = XALIGN_utf16len(pPattern);
    // Every start position whose pattern-long window lies within the first n units.
    for (size_t i = 0; i + nPattern <= n && pText[i]; ++i)
        if (utf16nicmp(pText + i, pPattern, nPattern) == 0) return pText + i;
    return nullptr;
}

namespace {

inline bool __bAligned(const void* p) {
    return reinterpret_cast<uintptr_t>(p) % alignof(wchar_t) == 0;
}

// Copies the bytes because dereferencing a misaligned wchar_t pointer is undefined and faults on
// some processors.
inline wchar_t __cLoad(const wchar_t* p) {
    wchar_t c;
    memcpy(&c, p, sizeof c);
    return c;
}

inline void __Store(wchar_t* p, wchar_t c) {
    memcpy(p, &c, sizeof c);
}

}  // namespace

// Aligned text goes to the C library, which is faster; only misaligned text takes the byte-copying
// loop. The pointer must not be null.
size_t __UNALIGNED__UNICODE__STRLEN__(const wchar_t* psz) {
    if (__bAligned(psz)) return wcslen(psz);
    size_t n = 0;
    while (__cLoad(psz + n)) ++n;
    return n;
}

wchar_t* __UNALIGNED__UNICODE__STRCPY__(wchar_t* pszDst, const wchar_t* pszSrc) {
    // Both pointers have to be aligned for the library call; one misaligned side is enough to need
    // the loop.
    if (__bAligned(pszDst) && __bAligned(pszSrc)) return wcscpy(pszDst, pszSrc);
    for (size_t i = 0;; ++i) {
        const wchar_t c = __cLoad(pszSrc + i);
        __Store(pszDst + i, c);
        if (c == 0) break;
    }
    return pszDst;
}

// Keeps the rules of wcsncpy on both paths: zeros fill the remainder, and no terminator is written
// when the source has n characters or more.
wchar_t* __UNALIGNED__UNICODE__STRNCPY__(wchar_t* pszDst, const wchar_t* pszSrc, size_t n) {
    if (__bAligned(pszDst) && __bAligned(pszSrc)) return wcsncpy(pszDst, pszSrc, n);
    size_t i = 0;
    for (; i < n; ++i) {
        const wchar_t c = __cLoad(pszSrc + i);
        if (c == 0) break;
        __Store(pszDst + i, c);
    }
    for (; i < n; ++i) __Store(pszDst + i, 0);
    return pszDst;
}

// Keeps the low eight bits of each character, which is exact for U+0000 to U+00FF; no code page is
// involved. One byte of the capacity is kept for the terminator.
int WideCharToANSI(char* pszOut, int nCapacity, const wchar_t* psz) {
    if (pszOut == nullptr || nCapacity <= 0) return 0;
    int n = 0;
    if (psz && nCapacity >= 2)
        for (; psz[n] && n < nCapacity - 1; ++n) pszOut[n] = static_cast<char>(psz[n] & 0xFF);
    pszOut[n] = 0;
    return n;
}

int ANSIToWideChar(wchar_t* pszOut, int nCapacity, const char* psz) {
    if (pszOut == nullptr || nCapacity <= 0) return 0;
    int n = 0;
    if (psz && nCapacity >= 2)
        for (; psz[n] && n < nCapacity - 1; ++n) pszOut[n] = static_cast<wchar_t>(__byte(psz[n]));
    pszOut[n] = 0;
    return n;
}

// --- Numbers ------------------------------------------------------------------------------------

namespace {

// Shared by the number writers below for both character types. The caller's buffer must hold the
// sign, the digits and a terminator, up to 66 characters for a negative 64-bit value in base 2. A
// base outside 2 to 36 gives an empty text.
template <class T>
T* __pszNumber(uint64_t nMagnitude, bool bNegative, T* pszOut, int nRadix) {
    if (pszOut == nullptr) return nullptr;
    if (nRadix < 2 || nRadix > 36) {
        pszOut[0] = 0;
        return pszOut;
    }
    T szDigits[65];
    int n = 0;
    // Digits come out lowest first and are copied back in reverse: 30 in base 16 yields 'e', then
    // '1', and is written "1e". Testing at the end makes zero produce one digit.
    do {
        const auto nDigit = static_cast<int>(nMagnitude % static_cast<unsigned>(nRadix));
        szDigits[n++] = static_cast<T>(nDigit < 10 ? '0' + nDigit : 'a' + nDigit - 10);
        nMagnitude /= static_cast<unsigned>(nRadix);
    } while (nMagnitude != 0);
    T* p = pszOut;
    // The sign goes before the magnitude in any base, so -255 in base 16 is "-ff", not a two's
    // complement form.
    if (bNegative) *p++ = '-';
    while (n > 0) *p++ = szDigits[--n];
    *p = 0;
    return pszOut;
}

// Negates in unsigned arithmetic because the lowest int64_t has no positive counterpart; it
// correctly becomes 2^63.
inline uint64_t __nMagnitude(int64_t n) {
    return n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
}

}  // namespace

char* ultoa(uint32_t nValue, char* pszOut, int nRadix) {
    return __pszNumber(nValue, false, pszOut, nRadix);
}
char* ltoa(int32_t nValue, char* pszOut, int nRadix) {
    return __pszNumber(__nMagnitude(nValue), nValue < 0, pszOut, nRadix);
}
#ifndef _WIN32
char* itoa(int nValue, char* pszOut, int nRadix) {
    return __pszNumber(__nMagnitude(nValue), nValue < 0, pszOut, nRadix);
}
#endif
char* ui64toa(uint64_t nValue, char* pszOut, int nRadix) {
    return __pszNumber(nValue, false, pszOut, nRadix);
}
char* i64toa(int64_t nValue, char* pszOut, int nRadix) {
    return __pszNumber(__nMagnitude(nValue), nValue < 0, pszOut, nRadix);
}
wchar_t* ultow(uint32_t nValue, wchar_t* pszOut, int nRadix) {
    return __pszNumber(nValue, false, pszOut, nRadix);
}
wchar_t* ltow(int32_t nValue, wchar_t* pszOut, int nRadix) {
    return __pszNumber(__nMagnitude(nValue), nValue < 0, pszOut, nRadix);
}
wchar_t* itow(int nValue, wchar_t* pszOut, int nRadix) {
    return __pszNumber(__nMagnitude(nValue), nValue < 0, pszOut, nRadix);
}
wchar_t* ui64tow(uint64_t nValue, wchar_t* pszOut, int nRadix) {
    return __pszNumber(nValue, false, pszOut, nRadix);
}
wchar_t* i64tow(int64_t nValue, wchar_t* pszOut, int nRadix) {
    return __pszNumber(__nMagnitude(nValue), nValue < 0, pszOut, nRadix);
}
char* _ui64toaNrv(uint64_t nValue, char* pszOut, int nRadix) {
    return ui64toa(nValue, pszOut, nRadix);
}
char* _i64toaNrv(int64_t nValue, char* pszOut, int nRadix) {
    return i64toa(nValue, pszOut, nRadix);
}
wchar_t* _ui64towNrv(uint64_t nValue, wchar_t* pszOut, int nRadix) {
    return ui64tow(nValue, pszOut, nRadix);
}
wchar_t* _i64towNrv(int64_t nValue, wchar_t* pszOut, int nRadix) {
    return i64tow(nValue, pszOut, nRadix);
}

// Starts at 1 so that 0 counts as one digit; 1000 is divided three times and gives 4.
int nNbDigitInNumber(uint32_t nValue) {
    int n = 1;
    while (nValue >= 10) {
        nValue /= 10;
        ++n;
    }
    return n;
}

int nCompareVersionModule(const wchar_t* pszA, const wchar_t* pszB) {
    return STR_nCompareRespecteNumeriqueW(pszA, -1, pszB, -1, STR_OPT_LEXICAL);
}

int nCompareVersionModuleA(const char* pszA, const char* pszB) {
    return STR_nCompareRespecteNumeriqueA(pszA, -1, pszB, -1, STR_OPT_LEXICAL);
}

namespace nrv {
namespace {

template <class T>
inline bool __bBlank(T c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

template <class T>
inline bool __bLetter(T c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

#ifdef _WIN32
// Passes the toolkit's locale explicitly, so the locale set in the process does not decide which
// decimal separator is accepted.
inline double __dRead(const char* psz, char** ppEnd) {
    return _strtod_l(psz, ppEnd, toolkit::locToolkit());
}

// The C run time's wide reader with a locale is missing from the system library the build links:
// the number's characters are all ASCII, so the 8-bit reader gets a narrowed copy.
inline double __dRead(const wchar_t* psz, wchar_t** ppEnd) {
    char szText[512];
    size_t n = 0;
    while (n + 1 < sizeof szText && psz[n] != 0 && psz[n] < 0x80) {
        szText[n] = static_cast<char>(psz[n]);
        ++n;
    }
    szText[n] = 0;
    char* pEnd = nullptr;
    const double d = _strtod_l(szText, &pEnd, toolkit::locToolkit());
    // The narrowed copy has one byte per wide character, so the offset in it is also the offset in
    // the original text. At most 511 characters take part in the reading.
    if (ppEnd) *ppEnd = const_cast<wchar_t*>(psz) + (pEnd - szText);
    return d;
}
#else
inline double __dRead(const char* psz, char** ppEnd) {
    return strtod_l(psz, ppEnd, toolkit::locToolkit());
}

inline double __dRead(const wchar_t* psz, wchar_t** ppEnd) {
    return wcstod_l(psz, ppEnd, toolkit::locToolkit());
}
#endif

// Screens the text, then lets the C library read it. When nothing can be read, ppEnd receives the
// start of the text, as with strtod, so a caller can tell this from a real zero.
template <class T>
double __dReadReal(const T* psz, T** ppEnd) {
    if (psz == nullptr) {
        if (ppEnd) *ppEnd = nullptr;
        return 0;
    }
    const T* p = psz;
    while (__bBlank(*p)) ++p;
    if (*p == '+' || *p == '-') ++p;
    // Letters (hence "inf" and "nan") and hexadecimal forms are not numbers here.
    if (*p == 0 || __bLetter(*p) || (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))) {
        if (ppEnd) *ppEnd = const_cast<T*>(psz);
        return 0;
    }
    // Starting at p + 1 stays inside the text, as *p is known not to be the terminator. The search
    // covers the whole remainder; a D found beyond the number does not alter the value, since the
    // reader stops before reaching it.
    const T* pExponent = p + 1;
    while (*pExponent && *pExponent != 'D' && *pExponent != 'd') ++pExponent;
    T* pEnd = nullptr;
    double dValue;
    if (*pExponent == 0) {
        dValue = __dRead(psz, &pEnd);
    } else {
        // The Fortran exponent letter: read a copy in which it is an 'E'.
        const size_t nLength = STR_nLength(psz);
        T szLocal[30];
        // Short texts use the stack, with 29 characters and a terminator filling the array
        // exactly; longer ones are allocated and freed below.
        T* pszCopy = nLength < 30 ? szLocal : static_cast<T*>(malloc((nLength + 1) * sizeof(T)));
        if (pszCopy == nullptr) {
            if (ppEnd) *ppEnd = const_cast<T*>(psz);
            return 0;
        }
        memcpy(pszCopy, psz, (nLength + 1) * sizeof(T));
        pszCopy[pExponent - psz] = 'E';
        T* pCopyEnd = nullptr;
        dValue = __dRead(pszCopy, &pCopyEnd);
        // Only one letter was changed, so offsets agree in both texts: "1.5D3" is read as 1.5E3,
        // giving 1500 and an end 5 characters in. This must be worked out before the copy is
        // freed.
        pEnd = const_cast<T*>(psz) + (pCopyEnd - pszCopy);
        if (pszCopy != szLocal) free(pszCopy);
    }
    if (ppEnd) *ppEnd = pEnd;
    return dValue;
}

}  // namespace

double strtod(const char* psz, char** ppEnd) {
    return __dReadReal(psz, ppEnd);
}

double wcstod(const wchar_t* psz, wchar_t** ppEnd) {
    return __dReadReal(psz, ppEnd);
}

}  // namespace nrv

namespace {

// The terminator answers -1 like other non-digits, so reading loops stop on it without a separate
// test.
template <class T>
inline int __nHexDigit(T c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

// Reads hexadecimal digits until the first other character and reports how many there were: "1Fg"
// gives 31 and a count of 2. A count of 0 separates no number from the value 0. Beyond 16 digits
// the highest ones are shifted out, and sixteen F digits read as -1.
template <class T>
int64_t __nReadHexa(const T* psz, int& nCount) {
    uint64_t nValue = 0;
    nCount = 0;
    if (psz == nullptr) return 0;
    for (int nDigit; (nDigit = __nHexDigit(psz[nCount])) >= 0; ++nCount)
        nValue = (nValue << 4) | static_cast<uint64_t>(nDigit);
    return static_cast<int64_t>(nValue);
}

}  // namespace

int64_t nGetEntierHexa(const char* psz, int& nCount) {
    return __nReadHexa(psz, nCount);
}

int64_t nGetEntierHexa(const wchar_t* psz, int& nCount) {
    return __nReadHexa(psz, nCount);
}

// Expects four hexadecimal digits and does not check them: four characters are read whatever they
// are, so the caller must have made sure of both. "00E9" gives 233.
int nGetEntierHexa4(const wchar_t* psz) {
    int nValue = 0;
    for (int i = 0; i < 4; ++i) {
        const wchar_t c = psz[i];
        // Setting bit 0x20 folds capitals to small letters: 'E' becomes 'e', and 'e' - 'a' + 10 is
        // 14.
        const int nDigit = c <= '9' ? static_cast<int>(c - '0') : static_cast<int>((c | 0x20) - 'a' + 10);
        nValue = (nValue << 4) | (nDigit & 0xF);
    }
    return nValue;
}

// --- System routines ----------------------------------------------------------------------------

void* XMALLOC_pNew_(size_t nSize) {
    // These three use the plain C allocator, so blocks may pass between them and malloc, realloc
    // or free.
    return malloc(nSize);
}

void XMALLOC_Del_(void* p) {
    if (p) free(p);
}

// A null block means a new allocation. When growing fails the answer is null and the old block
// stays valid, so the caller must keep its pointer until the result has been tested.
void* XMALLOC_pResize_(void* p, size_t nSize) {
    return p ? realloc(p, nSize) : malloc(nSize);
}

bool CXMath::bEstPremier(uint64_t n) {
    if (n == 2) return true;
    if (n % 2 == 0) return false;
    if (n < 9) return true;
    // Only odd divisors are tried, up to the square root. Comparing d with n / d avoids d * d,
    // which could overflow for large n. For 49, 3 and 5 fail to divide, then 7 <= 7 does.
    for (uint64_t d = 3; d <= n / d; d += 2)
        if (n % d == 0) return false;
    return true;
}

double CXMath::dRound(double x, int nDecimals) {
    double dFactor = 1;
    for (int i = 0; i < nDecimals; ++i) dFactor *= 10;
    // The integer part is taken in floating point: a 32-bit integer would wrap for values whose
    // scaled form exceeds 2^31.
    const double dScaled = x * dFactor;
    // Half is added away from zero according to the sign, then the fraction is dropped: 1.25 to
    // one decimal is 12.5 + 0.5 = 13, so 1.3, and -12.5 to none is -13. A negative nDecimals acts
    // as 0.
    return std::trunc(x < 0 ? dScaled - 0.5 : dScaled + 0.5) / dFactor;
}

// n is the text length allowed, not the buffer size: the buffer must have n + 1 characters. A text
// that is too long answers -1, though its beginning remains in the buffer.
int vsznprintf(char* pszOut, size_t n, const char* pszFormat, va_list args) {
    if (pszOut == nullptr || pszFormat == nullptr) return -1;
    int nLength;
    {
        // The inner block limits the locale object's life to the formatting call.
        toolkit::CToolkitLocaleScope clLocale;
#ifdef _WIN32
        nLength = _vsnprintf_l(pszOut, n + 1, pszFormat, toolkit::locToolkit(), args);
#else
        nLength = vsnprintf(pszOut, n + 1, pszFormat, args);
#endif
    }
    // The Windows function writes no terminator when the text fills the space given, so one is
    // always placed here.
    pszOut[n] = 0;
    if (nLength < 0 || static_cast<size_t>(nLength) > n) return -1;
    return nLength;
}

int sznprintf(char* pszOut, size_t n, const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    const int nLength = vsznprintf(pszOut, n, pszFormat, args);
    va_end(args);
    return nLength;
}

const void* xmemmem(const void* pData, size_t nSize, const void* pPattern, size_t nPatternSize) {
    if (pData == nullptr || pPattern == nullptr || nPatternSize == 0 || nSize == 0 || nPatternSize > nSize)
        return nullptr;
    const auto* p = static_cast<const uint8_t*>(pData);
    const auto* pPat = static_cast<const uint8_t*>(pPattern);
    // A one-byte pattern must leave here, since the loop below reads a second byte of both the
    // pattern and the data.
    if (nPatternSize == 1) return memchr(p, pPat[0], nSize);
    // When the pattern's first two bytes differ, a position whose second byte matches the
    // pattern's first byte cannot start a match one byte later either: step by 2 then.
    const size_t nStepOnSecondMatch = pPat[0] == pPat[1] ? 1 : 2;
    const uint8_t* pLast = p + (nSize - nPatternSize);
    // The second byte is tested first because a match there permits the longer step. Searching
    // "ab" in "cbab", position 0 matches 'b' but not 'a'; position 1 would need that 'b' to be an
    // 'a', so the search jumps to 2 and finds it.
    for (const uint8_t* q = p; q <= pLast;) {
        if (q[1] != pPat[1]) {
            ++q;
            continue;
        }
        if (memcmp(q + 2, pPat + 2, nPatternSize - 2) == 0 && q[0] == pPat[0]) return q;
        q += nStepOnSecondMatch;
    }
    return nullptr;
}

char* my_strlwrA(char* psz) {
    // tolower is defined only for unsigned char values and EOF, so the byte is converted first.
    // The result for bytes above 0x7F depends on the current C locale.
    if (psz)
        for (char* p = psz; *p; ++p) *p = static_cast<char>(tolower(__byte(*p)));
    return psz;
}

wchar_t* my_strlwrW(wchar_t* psz) {
    // Changes one character at a time in place, so the length stays the same; a null pointer is
    // simply handed back.
    if (psz)
        for (wchar_t* p = psz; *p; ++p) *p = static_cast<wchar_t>(towlower(static_cast<wint_t>(*p)));
    return psz;
}

char* my_struprA(char* psz) {
    if (psz)
        for (char* p = psz; *p; ++p) *p = static_cast<char>(toupper(__byte(*p)));
    return psz;
}

wchar_t* my_struprW(wchar_t* psz) {
    if (psz)
        for (wchar_t* p = psz; *p; ++p) *p = static_cast<wchar_t>(towupper(static_cast<wint_t>(*p)));
    return psz;
}

#ifndef _WIN32
wchar_t* wcsset(wchar_t* psz, wchar_t c) {
    if (psz)
        for (wchar_t* p = psz; *p; ++p) *p = c;
    return psz;
}

wchar_t* wcsnset(wchar_t* psz, wchar_t c, size_t n) {
    // The count is tested before the character is read, so at most n characters are touched, and
    // the terminator is never overwritten.
    if (psz)
        for (size_t i = 0; i < n && psz[i]; ++i) psz[i] = c;
    return psz;
}
#endif

// Adds to strnlen the rule that a null pointer has length 0.
size_t xstrnlen(const char* psz, size_t nMax) {
    return psz ? strnlen(psz, nMax) : 0;
}

size_t xwcsnlen(const wchar_t* psz, size_t nMax) {
    return psz ? wcsnlen(psz, nMax) : 0;
}

int32_t _time32(int32_t* pnTime) {
    const int64_t t = toolkit::nTime64();
    // A time that does not fit 32 bits becomes -1, the C convention for an unavailable time, and
    // does not wrap to a wrong one: 2147483648 gives -1.
    const int32_t n = t >= 0 && t <= INT32_MAX ? static_cast<int32_t>(t) : -1;
    if (pnTime) *pnTime = n;
    return n;
}

struct tm* _localtime32(const int32_t* pnTime) {
    if (pnTime == nullptr) return nullptr;
    // The 32-bit value is copied into a time_t because that type may be wider, and passing the
    // original address would read beyond it.
    const time_t t = *pnTime;
    // The structure belongs to the C library: the caller must not free it and should copy it
    // before another time call overwrites it.
    return localtime(&t);
}

char* _ctime32(const int32_t* pnTime) {
    if (pnTime == nullptr) return nullptr;
    const time_t t = *pnTime;
    // The text also lies in storage owned by the C library, and it ends with a newline before the
    // terminator.
    return ctime(&t);
}
