#include "platform/win32_text.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "toolkit/c_locale.h"
#include "toolkit/code_page_conversion.h"
#include "toolkit/unicode.h"
#include "toolkit/work_buffer.h"

// --- Format conversion --------------------------------------------------------------------------

namespace {

inline bool __bDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Writes the rewritten format when pszOut is given; answers its length without terminator.
size_t __nConvertFormat(const wchar_t* pszFormat, wchar_t* pszOut) {
    size_t n = 0;
    auto Put = [&](wchar_t c) {
        if (pszOut) pszOut[n] = c;
        ++n;
    };
    auto PutText = [&](const wchar_t* psz) {
        while (*psz) Put(*psz++);
    };
    const wchar_t* p = pszFormat;
    while (*p) {
        if (*p != L'%') {
            Put(*p++);
            continue;
        }
        Put(*p++);
        if (*p == L'%') {
            Put(*p++);
            continue;
        }
        // Positional prefix (2$), flags, width, precision: copied as they are.
        const wchar_t* q = p;
        while (__bDigit(*q)) ++q;
        if (*q == L'$' && q != p) {
            while (p <= q) Put(*p++);
        }
        while (*p == L'-' || *p == L'+' || *p == L' ' || *p == L'#' || *p == L'0' || *p == L'\'') Put(*p++);
        auto CopyCount = [&]() {
            if (*p == L'*') {
                Put(*p++);
                const wchar_t* r = p;
                while (__bDigit(*r)) ++r;
                if (*r == L'$' && r != p)
                    while (p <= r) Put(*p++);
            } else {
                while (__bDigit(*p)) Put(*p++);
            }
        };
        CopyCount();
        if (*p == L'.') {
            Put(*p++);
            CopyCount();
        }
        // Size prefix: Windows forms mapped to the C library's.
        enum { SIZE_NONE, SIZE_SHORT, SIZE_LONG, SIZE_OTHER } eSize = SIZE_NONE;
        if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
            PutText(L"ll");
            p += 3;
            eSize = SIZE_OTHER;
        } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
            p += 3;  // int is 32 bits
        } else if (p[0] == L'I') {
            Put(L'z');  // pointer-sized
            ++p;
            eSize = SIZE_OTHER;
        } else if (*p == L'h') {
            ++p;
            eSize = SIZE_SHORT;
            if (*p == L'h') {
                ++p;
                eSize = SIZE_OTHER;
                PutText(L"hh");
            }
        } else if (*p == L'l' || *p == L'w') {
            ++p;
            eSize = SIZE_LONG;
            if (*p == L'l') {
                ++p;
                eSize = SIZE_OTHER;
                PutText(L"ll");
            }
        } else if (*p == L'L' || *p == L'q' || *p == L'j' || *p == L'z' || *p == L't') {
            Put(*p++);
            eSize = SIZE_OTHER;
        }
        const wchar_t c = *p;
        const bool bText = c == L's' || c == L'c';
        const bool bOtherText = c == L'S' || c == L'C';
        if (bText || bOtherText) {
            // Own width (wide) unless asked otherwise: "s" and "ls" wide, "S" and "hs" 8-bit.
            const bool bWide = eSize == SIZE_LONG || (eSize == SIZE_NONE && bText);
            if (bWide) Put(L'l');
            Put(c == L's' || c == L'S' ? L's' : L'c');
            ++p;
            continue;
        }
        if (eSize == SIZE_SHORT) Put(L'h');
        if (eSize == SIZE_LONG) Put(L'l');
        // Any other conversion letter is copied by the main loop.
    }
    if (pszOut) pszOut[n] = 0;
    return n;
}

// The C library's wide formatting under the toolkit's locale.
int __nFormat(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszUnixFormat, va_list args) {
    toolkit::CToolkitLocaleScope clLocale;
    return vswprintf(pszBuffer, nSize, pszUnixFormat, args);
}

}  // namespace

void _ConvertFormatWindowsToUnix(const wchar_t* pszFormat, wchar_t* pszOut) {
    if (pszOut == nullptr) return;
    if (pszFormat == nullptr) {
        pszOut[0] = 0;
        return;
    }
    __nConvertFormat(pszFormat, pszOut);
}

size_t _nCalculeTailleChaineFormattageUnix(const wchar_t* pszFormat) {
    return pszFormat ? __nConvertFormat(pszFormat, nullptr) + 1 : 1;
}

// --- printf family ------------------------------------------------------------------------------

int vsnwprintfWin(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat, va_list args) {
    if (pszBuffer == nullptr || nSize == 0) return -1;
    if (pszFormat == nullptr) {
        pszBuffer[0] = 0;
        return -1;
    }
    CTWorkBuffer<wchar_t, 512> clFormat(_nCalculeTailleChaineFormattageUnix(pszFormat));
    if (clFormat.p() == nullptr) {
        pszBuffer[0] = 0;
        return -1;
    }
    _ConvertFormatWindowsToUnix(pszFormat, clFormat.p());
    errno = 0;
    const int n = __nFormat(pszBuffer, nSize, clFormat.p(), args);
    if (n >= 0) return n;
    // The C library stops without a terminator: cut a text that did not fit, drop one whose
    // conversion failed (its end is unknown).
    if (errno == EILSEQ)
        pszBuffer[0] = 0;
    else
        pszBuffer[nSize - 1] = 0;
    return -1;
}

// --- Message formatting -------------------------------------------------------------------------

namespace {

// The C library's description of an error number.
const char* __pszSystemText(int nError, char* pszBuffer, size_t nSize) {
    return strerror_r(nError, pszBuffer, nSize);
}

// Wide form of the description (C allocator), or null.
wchar_t* __pszSystemTextW(int nError) {
    char szText[256];
    return pszCSTR2XSTR(__pszSystemText(nError, szText, sizeof szText), -1, CP_UTF8);
}

// Whether a printf format takes no argument at all (only "%%").
template <class T>
bool __bNoArgument(const T* pszFormat) {
    for (const T* p = pszFormat; *p; ++p)
        if (*p == '%') {
            if (p[1] != '%') return false;
            ++p;
        }
    return true;
}

// fnFormat(args) on an empty argument list: the list of a call that passes none.
template <class F>
int __nOnEmptyList(const F& fnFormat, int nLastNamed, ...) {
    va_list args;
    va_start(args, nLastNamed);
    const int n = fnFormat(args);
    va_end(args);
    return n;
}

// fnFormat(args) on a copy of the caller's argument list, or on an empty list when there is none.
template <class F>
int __nOnArguments(va_list* pArguments, const F& fnFormat) {
    if (pArguments == nullptr) return __nOnEmptyList(fnFormat, 0);
    va_list args;
    va_copy(args, *pArguments);
    const int n = fnFormat(args);
    va_end(args);
    return n;
}

void __StorePointer(void* pBuffer, void* p) {
    memcpy(pBuffer, &p, sizeof p);
}

// Stores a formatted text of n characters (n negative: the formatting failed) allocated for the
// caller, grown to the nSize characters asked for at least; a failed one is freed and null stored.
// Answers n, or -1 when the growth failed.
template <class T>
int __nStoreAllocated(void* pBuffer, T* pszText, int n, DWORD nSize) {
    if (n >= 0 && static_cast<DWORD>(n) < nSize) {
        auto* pszGrown = static_cast<T*>(realloc(pszText, static_cast<size_t>(nSize) * sizeof(T)));
        if (pszGrown == nullptr)
            n = -1;
        else
            pszText = pszGrown;
    }
    if (n < 0) {
        free(pszText);
        pszText = nullptr;
    }
    __StorePointer(pBuffer, pszText);
    return n;
}

}  // namespace

DWORD FormatMessageW(DWORD dwFlags, const void* pSource, DWORD, DWORD, wchar_t* pszBuffer, DWORD nSize,
                     va_list* pArguments) {
    if (pszBuffer == nullptr) return 0;
    const bool bAllocate = (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0;
    if (bAllocate) __StorePointer(pszBuffer, nullptr);
    wchar_t* pszSystem = nullptr;
    const wchar_t* pszFormat = static_cast<const wchar_t*>(pSource);
    if (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) pszFormat = pszSystem = __pszSystemTextW(errno);
    if (pszFormat == nullptr) return 0;
    // Without an argument list only a format that takes no argument can be formatted.
    if (pArguments == nullptr && !__bNoArgument(pszFormat)) {
        free(pszSystem);
        return 0;
    }

    int n;
    if (bAllocate) {
        wchar_t* pszText = nullptr;
        n = __nOnArguments(pArguments, [&](va_list args) { return vaswprintf(&pszText, pszFormat, args); });
        n = __nStoreAllocated(pszBuffer, pszText, n, nSize);
    } else {
        n = __nOnArguments(pArguments,
                           [&](va_list args) { return vsnwprintfWin(pszBuffer, nSize, pszFormat, args); });
    }
    free(pszSystem);
    return n > 0 ? static_cast<DWORD>(n) : 0;
}

// The 8-bit formats are the callers' message texts: they cannot be literals here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

namespace {

int __nFormatA(char* pszBuffer, size_t nSize, const char* pszFormat, va_list args) {
    toolkit::CToolkitLocaleScope clLocale;
    return vsnprintf(pszBuffer, nSize, pszFormat, args);
}

int __nAllocA(char** ppszBuffer, const char* pszFormat, va_list args) {
    toolkit::CToolkitLocaleScope clLocale;
    const int n = vasprintf(ppszBuffer, pszFormat, args);
    if (n < 0) *ppszBuffer = nullptr;
    return n;
}

}  // namespace

DWORD FormatMessageA(DWORD dwFlags, const void* pSource, DWORD, DWORD, char* pszBuffer, DWORD nSize,
                     va_list* pArguments) {
    if (pszBuffer == nullptr) return 0;
    const bool bAllocate = (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0;
    if (bAllocate) __StorePointer(pszBuffer, nullptr);
    char szSystem[256];
    const char* pszFormat = static_cast<const char*>(pSource);
    if (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) pszFormat = __pszSystemText(errno, szSystem, sizeof szSystem);
    if (pszFormat == nullptr) return 0;
    if (pArguments == nullptr && !__bNoArgument(pszFormat)) return 0;

    int n;
    if (bAllocate) {
        char* pszText = nullptr;
        n = __nOnArguments(pArguments, [&](va_list args) { return __nAllocA(&pszText, pszFormat, args); });
        n = __nStoreAllocated(pszBuffer, pszText, n, nSize);
    } else {
        if (nSize == 0) return 0;
        n = __nOnArguments(pArguments,
                           [&](va_list args) { return __nFormatA(pszBuffer, nSize, pszFormat, args); });
        // A text cut to the buffer is not a success.
        if (n >= static_cast<int>(nSize)) n = -1;
    }
    return n > 0 ? static_cast<DWORD>(n) : 0;
}
#pragma GCC diagnostic pop

// --- Windows insert syntax ----------------------------------------------------------------------

namespace {

constexpr int kMaxInsertArguments = 200;
constexpr size_t kMaxInsertFormat = 30;

// The output of the insert formatter, with the line-wrapping rules.
class CInsertOutput {
public:
    CInsertOutput(wchar_t* pszBuffer, size_t nCapacity, unsigned nMaxWidth)
        : m_psz(pszBuffer), m_nCapacity(nCapacity), m_nMaxWidth(nMaxWidth) {}

    size_t nLength() const { return m_n; }
    size_t nRoom() const { return m_nCapacity > m_n ? m_nCapacity - m_n : 0; }
    bool bWraps() const { return m_nMaxWidth != 0 && m_nMaxWidth != FORMAT_MESSAGE_MAX_WIDTH_MASK; }

    // One character; bBreak marks a point where the line may be broken.
    bool bPut(wchar_t c, bool bBreak = false) {
        if (!bRoom(1)) return false;
        m_psz[m_n++] = c;
        if (bBreak) m_nBreak = m_n - 1;
        m_nColumn = c == L'\t' ? (m_nColumn / 8 + 1) * 8 : m_nColumn + 1;
        if (bWraps() && m_nColumn >= m_nMaxWidth) return bWrap();
        return true;
    }
    bool bPutText(const wchar_t* psz) {
        for (; *psz; ++psz)
            if (!bPut(*psz)) return false;
        return true;
    }
    // CR LF or CR written on purpose: a new line starts after it.
    bool bNewLine(bool bLineFeed) {
        if (!bRoom(bLineFeed ? 2 : 1)) return false;
        m_psz[m_n++] = L'\r';
        if (bLineFeed) m_psz[m_n++] = L'\n';
        StartLine(m_n);
        return true;
    }
    bool bTerminate() {
        if (m_n >= m_nCapacity) return false;
        m_psz[m_n] = 0;
        return true;
    }

private:
    // The terminator needs one character of its own.
    bool bRoom(size_t n) const { return m_n + n < m_nCapacity; }

    void StartLine(size_t nStart) {
        m_nLineStart = nStart;
        m_nBreak = SIZE_MAX;
        m_nColumn = 0;
        for (size_t i = nStart; i < m_n; ++i)
            m_nColumn = m_psz[i] == L'\t' ? (m_nColumn / 8 + 1) * 8 : m_nColumn + 1;
    }

    // The line reached the width: break it at its last break point, replacing the blanks around
    // it by CR LF, or end it here when it has none.
    bool bWrap() {
        if (m_nBreak == SIZE_MAX || m_nBreak < m_nLineStart) {
            if (!bRoom(2)) return false;
            m_psz[m_n++] = L'\r';
            m_psz[m_n++] = L'\n';
            StartLine(m_n);
            return true;
        }
        auto bBlank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
        size_t nFrom = m_nBreak, nTo = m_nBreak + 1;
        while (nFrom > m_nLineStart && bBlank(m_psz[nFrom - 1])) --nFrom;
        while (nTo < m_n && bBlank(m_psz[nTo])) ++nTo;
        const size_t nRemoved = nTo - nFrom;
        if (nRemoved < 2 && !bRoom(2 - nRemoved)) return false;
        wmemmove(m_psz + nFrom + 2, m_psz + nTo, m_n - nTo);
        m_n = m_n - nRemoved + 2;
        m_psz[nFrom] = L'\r';
        m_psz[nFrom + 1] = L'\n';
        StartLine(nFrom + 2);
        return true;
    }

    wchar_t* m_psz;
    size_t m_nCapacity;
    unsigned m_nMaxWidth;
    size_t m_n = 0;
    size_t m_nLineStart = 0;
    size_t m_nBreak = SIZE_MAX;
    size_t m_nColumn = 0;
};

// The arguments of the inserts, taken in order as far as the inserts need them.
class CInsertArguments {
public:
    CInsertArguments(va_list* pArguments, bool bArray) : m_pArguments(pArguments), m_bArray(bArray) {
        if (pArguments && !bArray) va_copy(m_args, *pArguments);
    }
    ~CInsertArguments() {
        if (m_pArguments && !m_bArray) va_end(m_args);
    }
    CInsertArguments(const CInsertArguments&) = delete;
    CInsertArguments& operator=(const CInsertArguments&) = delete;

    bool bAvailable() const { return m_pArguments != nullptr; }
    // Argument nIndex (from 1), fetching the ones before it first.
    intptr_t nGet(int nIndex) {
        while (m_nTaken < nIndex) {
            m_tabCache[m_nTaken] = m_bArray ? reinterpret_cast<const intptr_t*>(m_pArguments)[m_nTaken]
                                            : va_arg(m_args, intptr_t);
            ++m_nTaken;
        }
        return m_tabCache[nIndex - 1];
    }

private:
    va_list* m_pArguments;
    bool m_bArray;
    va_list m_args;
    intptr_t m_tabCache[kMaxInsertArguments] = {};
    int m_nTaken = 0;
};

// The parts of a printf conversion that decide how its argument is passed.
struct STConversion {
    wchar_t cLetter = 0;
    int nLongs = 0;  // 'l' count ("ll" after the rewrite of I64), or 'z' as a long
    bool bPointerSized = false;
};

STConversion __stParse(const wchar_t* pszUnix) {
    STConversion st;
    const wchar_t* p = pszUnix + 1;  // past '%'
    while (*p && wcschr(L"-+ #0'123456789.*$", *p)) ++p;
    for (; *p && wcschr(L"hlLqjzt", *p); ++p) {
        if (*p == L'l') ++st.nLongs;
        if (*p == L'z' || *p == L't' || *p == L'j') st.bPointerSized = true;
    }
    st.cLetter = *p;
    return st;
}

template <class V>
int __nPrintInsert(wchar_t* psz, size_t nSize, const wchar_t* pszFormat, const int* pStars, int nStars,
                   V value) {
    toolkit::CToolkitLocaleScope clLocale;
    switch (nStars) {
        case 0:
            return swprintf(psz, nSize, pszFormat, value);
        case 1:
            return swprintf(psz, nSize, pszFormat, pStars[0], value);
        default:
            return swprintf(psz, nSize, pszFormat, pStars[0], pStars[1], value);
    }
}

// Formats one insert's value with its conversion; -1 when the value is not of a kind this syntax
// carries (pointer-sized integers and pointers) or the text does not fit.
int __nFormatInsert(wchar_t* psz, size_t nSize, const wchar_t* pszUnix, const int* pStars, int nStars,
                    intptr_t nValue) {
    const STConversion st = __stParse(pszUnix);
    switch (st.cLetter) {
        case L'd':
        case L'i':
            if (st.nLongs >= 2 || st.bPointerSized)
                return __nPrintInsert(psz, nSize, pszUnix, pStars, nStars, static_cast<long long>(nValue));
            if (st.nLongs == 1)
                return __nPrintInsert(psz, nSize, pszUnix, pStars, nStars, static_cast<long>(nValue));
            return __nPrintInsert(psz, nSize, pszUnix, pStars, nStars, static_cast<int>(nValue));
        case L'u':
        case L'o':
        case L'x':
        case L'X':
            if (st.nLongs >= 2 || st.bPointerSized)
                return __nPrintInsert(psz, nSize, pszUnix, pStars, nStars,
                                      static_cast<unsigned long long>(static_cast<uintptr_t>(nValue)));
            if (st.nLongs == 1)
                return __nPrintInsert(psz, nSize, pszUnix, pStars, nStars,
                                      static_cast<unsigned long>(static_cast<uintptr_t>(nValue)));
            return __nPrintInsert(psz, nSize, pszUnix, pStars, nStars, static_cast<unsigned>(nValue));
        case L'c':
            if (st.nLongs >= 1)
                return __nPrintInsert(psz, nSize, pszUnix, pStars, nStars, static_cast<wint_t>(nValue));
            return __nPrintInsert(psz, nSize, pszUnix, pStars, nStars, static_cast<int>(nValue));
        case L's':
            if (st.nLongs >= 1)
                return __nPrintInsert(psz, nSize, pszUnix, pStars, nStars,
                                      reinterpret_cast<const wchar_t*>(nValue));
            return __nPrintInsert(psz, nSize, pszUnix, pStars, nStars, reinterpret_cast<const char*>(nValue));
        case L'p':
            return __nPrintInsert(psz, nSize, pszUnix, pStars, nStars, reinterpret_cast<const void*>(nValue));
        default:
            // Reals are not pointer-sized arguments; "%n" would write through an argument.
            errno = EINVAL;
            return -1;
    }
}

// Writes one insert into the output. Answers 0 or an errno code.
int __nInsert(CInsertOutput& clOut, CInsertArguments& clArgs, int nNumber, const wchar_t* pszFormat) {
    int nStars = 0;
    for (const wchar_t* p = pszFormat; *p; ++p)
        if (*p == L'*') ++nStars;
    if (nNumber + nStars > kMaxInsertArguments || !clArgs.bAvailable()) return EINVAL;

    wchar_t szWindows[kMaxInsertFormat + 2] = L"%";
    wcscat(szWindows, pszFormat[0] ? pszFormat : L"s");
    wchar_t szUnix[2 * (kMaxInsertFormat + 2)];
    if (_nCalculeTailleChaineFormattageUnix(szWindows) > sizeof szUnix / sizeof szUnix[0]) return EINVAL;
    _ConvertFormatWindowsToUnix(szWindows, szUnix);

    // The insert's own argument first, then one per '*': %1!*.*s! reads its width from argument 1,
    // its precision from argument 2 and prints argument 3.
    int tabStars[2] = {};
    for (int i = 0; i < nStars; ++i) tabStars[i] = static_cast<int>(clArgs.nGet(nNumber + i));
    const intptr_t nValue = clArgs.nGet(nNumber + nStars);

    size_t nSize = 256;
    for (;;) {
        CTWorkBuffer<wchar_t> clText(nSize);
        if (clText.p() == nullptr) return ENOMEM;
        errno = 0;
        const int n = __nFormatInsert(clText.p(), nSize, szUnix, tabStars, nStars, nValue);
        if (n >= 0) return clOut.bPutText(clText.p()) ? 0 : EOVERFLOW;
        if (errno == EINVAL || errno == EILSEQ) return errno;
        // A text larger than the room left cannot be written anyway.
        if (nSize > clOut.nRoom()) return EOVERFLOW;
        nSize *= 2;
    }
}

// The insert formatter. Answers 0 or an errno code; the output is terminated on success.
int __nFormatInserts(const wchar_t* pszSource, CInsertOutput& clOut, unsigned nMaxWidth, bool bIgnoreInserts,
                     CInsertArguments& clArgs) {
    const wchar_t* p = pszSource;
    while (*p) {
        const wchar_t c = *p;
        if (c == L'\r' || c == L'\n') {
            // A line break of the source, CR LF and LF CR pairs included.
            const wchar_t cOther = c == L'\r' ? L'\n' : L'\r';
            p += p[1] == cOther ? 2 : 1;
            // Kept as CR LF without a maximum width; a blank (and a break point) otherwise.
            if (nMaxWidth != 0) {
                if (!clOut.bPut(L' ', true)) return EOVERFLOW;
            } else if (!clOut.bNewLine(true)) {
                return EOVERFLOW;
            }
            continue;
        }
        if (c != L'%') {
            if (!clOut.bPut(c, c == L' ')) return EOVERFLOW;
            ++p;
            continue;
        }
        const wchar_t cNext = p[1];
        if (cNext == 0) return EINVAL;
        if (cNext >= L'1' && cNext <= L'9') {
            const wchar_t* pNumber = p + 1;
            int nDigits = 0, nNumber = 0;
            while (__bDigit(pNumber[nDigits])) {
                if (++nDigits > 3) return EINVAL;
                nNumber = nNumber * 10 + (pNumber[nDigits - 1] - L'0');
            }
            const wchar_t* pAfter = pNumber + nDigits;
            wchar_t szFormat[kMaxInsertFormat + 1] = L"";
            if (*pAfter == L'!') {
                const wchar_t* pEnd = wcschr(pAfter + 1, L'!');
                if (pEnd == nullptr) return EINVAL;
                const size_t nFormat = static_cast<size_t>(pEnd - pAfter - 1);
                if (nFormat > kMaxInsertFormat) return EINVAL;
                wmemcpy(szFormat, pAfter + 1, nFormat);
                szFormat[nFormat] = 0;
                int nStars = 0;
                for (size_t i = 0; i < nFormat; ++i)
                    if (szFormat[i] == L'*' && ++nStars > 2) return EINVAL;
                pAfter = pEnd + 1;
            }
            if (bIgnoreInserts) {
                // Written back as it was.
                for (const wchar_t* q = p; q < pAfter; ++q)
                    if (!clOut.bPut(*q)) return EOVERFLOW;
            } else {
                const int nError = __nInsert(clOut, clArgs, nNumber, szFormat);
                if (nError) return nError;
            }
            p = pAfter;
            continue;
        }
        p += 2;
        bool bOk;
        switch (cNext) {
            case L'0':
                return clOut.bTerminate() ? 0 : EOVERFLOW;
            case L'n':
                bOk = clOut.bNewLine(true);
                break;
            case L'r':
                bOk = clOut.bNewLine(false);
                break;
            case L't':
                bOk = clOut.bPut(L'\t', true);
                break;
            case L'b':
                bOk = clOut.bPut(L' ', true);
                break;
            default:
                bOk = (!bIgnoreInserts || clOut.bPut(L'%')) && clOut.bPut(cNext);
                break;
        }
        if (!bOk) return EOVERFLOW;
    }
    return clOut.bTerminate() ? 0 : EOVERFLOW;
}

}  // namespace

DWORD FormatMessageWin(DWORD dwFlags, const void* pSource, DWORD dwMessageId, DWORD, wchar_t* pszBuffer,
                       DWORD nSize, va_list* pArguments) {
    if ((dwFlags & FORMAT_MESSAGE_FROM_HMODULE) ||
        !(dwFlags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_SYSTEM)) || pszBuffer == nullptr) {
        errno = EINVAL;
        return 0;
    }
    const bool bAllocate = (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0;
    if (bAllocate) __StorePointer(pszBuffer, nullptr);

    if (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) {
        wchar_t* pszText = __pszSystemTextW(dwMessageId ? static_cast<int>(dwMessageId) : errno);
        if (pszText == nullptr) {
            errno = FORMATMESSAGE_NO_MEMORY;
            return 0;
        }
        const size_t nText = wcslen(pszText);
        if (bAllocate) {
            const size_t nRoom = (nSize > nText ? nSize : nText) + 1;
            auto* pszOut = static_cast<wchar_t*>(malloc(nRoom * sizeof(wchar_t)));
            if (pszOut == nullptr) {
                free(pszText);
                errno = FORMATMESSAGE_NO_MEMORY;
                return 0;
            }
            wmemcpy(pszOut, pszText, nText + 1);
            __StorePointer(pszBuffer, pszOut);
        } else if (nText + 1 > nSize) {
            free(pszText);
            if (nSize > 0) pszBuffer[0] = 0;
            errno = EOVERFLOW;
            return 0;
        } else {
            wmemcpy(pszBuffer, pszText, nText + 1);
        }
        free(pszText);
        return static_cast<DWORD>(nText);
    }

    const auto* pszSource = static_cast<const wchar_t*>(pSource);
    if (pszSource == nullptr) {
        errno = EINVAL;
        return 0;
    }
    const unsigned nMaxWidth = dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK;
    const bool bIgnoreInserts = (dwFlags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
    const bool bArray = (dwFlags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0;

    wchar_t* pszOut = pszBuffer;
    size_t nCapacity = nSize;
    if (bAllocate) {
        nCapacity = (nSize & ~0xFFFFu) + 65536u;
        pszOut = static_cast<wchar_t*>(malloc(nCapacity * sizeof(wchar_t)));
        if (pszOut == nullptr) {
            errno = FORMATMESSAGE_NO_MEMORY;
            return 0;
        }
    }
    CInsertOutput clOut(pszOut, nCapacity, nMaxWidth);
    CInsertArguments clArgs(pArguments, bArray);
    const int nError = __nFormatInserts(pszSource, clOut, nMaxWidth, bIgnoreInserts, clArgs);
    if (nError != 0) {
        if (bAllocate)
            free(pszOut);
        else if (nCapacity > 0)
            pszOut[0] = 0;
        errno = nError;
        return 0;
    }
    const size_t n = clOut.nLength();
    if (bAllocate) {
        auto* pszShrunk = static_cast<wchar_t*>(realloc(pszOut, (n + 1) * sizeof(wchar_t)));
        __StorePointer(pszBuffer, pszShrunk ? pszShrunk : pszOut);
    }
    return static_cast<DWORD>(n);
}

// --- Small string and character services --------------------------------------------------------

char* _strset(char* psz, int c) {
    if (psz)
        for (char* p = psz; *p; ++p) *p = static_cast<char>(c);
    return psz;
}

char* _strnset(char* psz, int c, size_t n) {
    if (psz)
        for (size_t i = 0; i < n && psz[i]; ++i) psz[i] = static_cast<char>(c);
    return psz;
}

namespace {

// One bit per byte: the letters and digits of Windows code page 1252.
struct STAlphaNumeric {
    uint32_t tabBits[8] = {};
    constexpr STAlphaNumeric() {
        auto Set = [this](unsigned nFrom, unsigned nTo) {
            for (unsigned c = nFrom; c <= nTo; ++c) tabBits[c / 32] |= 1u << (c % 32);
        };
        Set(0x30, 0x39);
        Set(0x41, 0x5A);
        Set(0x61, 0x7A);
        Set(0x83, 0x83);
        Set(0x8A, 0x8A);
        Set(0x8C, 0x8C);
        Set(0x8E, 0x8E);
        Set(0x9A, 0x9A);
        Set(0x9C, 0x9C);
        Set(0x9E, 0x9F);
        Set(0xB2, 0xB3);
        Set(0xB9, 0xB9);
        Set(0xC0, 0xD6);
        Set(0xD8, 0xF6);
        Set(0xF8, 0xFF);
    }
    bool bTest(unsigned char c) const { return (tabBits[c / 32] >> (c % 32)) & 1u; }
};

constexpr STAlphaNumeric gstAlphaNumeric;

}  // namespace

BOOL LinuxIsCharAlphaNumericA(char c) {
    return gstAlphaNumeric.bTest(static_cast<unsigned char>(c)) ? TRUE : FALSE;
}

BOOL bEmule_IsCharAlphaNumericA(char c) {
    return gstAlphaNumeric.bTest(static_cast<unsigned char>(c)) ? TRUE : FALSE;
}

void OutputDebugString(const wchar_t* psz) {
    if (psz == nullptr) return;
    CTWorkBuffer<char> clText(UTF8ByteLen(psz) + 1);
    if (clText.p() == nullptr) return;
    WideToUTF8(clText.p(), psz);
    fputs(clText.p(), stderr);
}
