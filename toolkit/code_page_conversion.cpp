#include "toolkit/code_page_conversion.h"

#ifndef _WIN32
#include <iconv.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <vector>

#include "toolkit/code_page.h"
#include "toolkit/cstring.h"
#include "toolkit/cstring_locale.h"
#include "toolkit/unicode.h"
#include "toolkit/work_buffer.h"
#include "utilities/disk_file.h"

namespace {

#ifndef _WIN32
const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

// iconv names of the wide encoding, in the order they are tried. Only strict names are used: with
// "//IGNORE" the C library reports skipped input at the end of a call, or not at all when the call
// also ran out of room, so a size query made in windows and a conversion made at once disagreed on
// the same text (one counted it, the other refused it). Invalid input fails both.
const char* const TabToCode[] = {"UCS4LE", "UTF32LE", "UCS-4LE", "UTF-32LE"};

// The code page every unknown number falls back to, 1252 itself included.
const char kCP1252[] = "CP1252";

const char* CodePageToIConv(UINT nCodePage) {
    switch (nCodePage) {
        case 1:
            return "CP437";
        case 866:
            return "CP866";
        case 874:
            return "CP874";
        case 932:
            return "CP932";
        case 936:
            return "CP936";
        case 949:
            return "CP949";
        case 950:
            return "CP950";
        case 1047:
            return "IBM1047";
        case 1250:
            return "CP1250";
        case 1251:
            return "CP1251";
        case 1253:
            return "CP1253";
        case 1254:
            return "CP1254";
        case 1255:
            return "CP1255";
        case 1256:
            return "CP1256";
        case 1257:
            return "CP1257";
        case 1258:
            return "CP1258";
        case 1361:
            return "CP1361";
        case 20127:
            return "US-ASCII";
        case 20866:
            return "KOI8-R";
        case 20932:
            return "EUC-JP";
        case 20936:
            return "GB2312";
        case 28591:
            return "ISO-8859-1";
        case 28592:
            return "ISO-8859-2";
        case 28593:
            return "ISO-8859-3";
        case 28594:
            return "ISO-8859-4";
        case 28595:
            return "ISO-8859-5";
        case 28596:
            return "ISO-8859-6";
        case 28597:
            return "ISO-8859-7";
        case 28598:
            return "ISO-8859-8";
        case 28599:
            return "ISO-8859-9";
        case 28603:
            return "ISO-8859-13";
        case 28605:
            return "ISO-8859-15";
        case 50220:
            return "ISO-2022-JP";
        case 51949:
            return "EUC-KR";
        case 54936:
            return "GB18030";
        case CP_UTF8:
            return "UTF-8";
        default:
            return kCP1252;
    }
}

// Code page 1252 goes through the toolkit's own table, as Windows converts it: every byte has a
// character, the five bytes without a letter standing for the C1 controls of the same value, and
// those controls convert back to their bytes. The C library's converter refuses the five bytes, and
// with them the whole text.
bool __bTable1252(UINT nCodePage) {
    return CodePageToIConv(nCodePage) == kCP1252;
}

bool __b1252Byte(wchar_t c, unsigned char& cByte) {
    if (STR_bIsCp1252(c, cByte)) return true;
    const auto n = static_cast<uint32_t>(c);
    if (n == 0x81 || n == 0x8D || n == 0x8F || n == 0x90 || n == 0x9D) {
        cByte = static_cast<unsigned char>(n);
        return true;
    }
    return false;
}

int __n1252ToWide(const char* psz, size_t nBytes, wchar_t* pszOut, int nCapacity) {
    if (nBytes > INT32_MAX) return 0;
    if (pszOut == nullptr || nCapacity == 0) return static_cast<int>(nBytes);
    if (nBytes > static_cast<size_t>(nCapacity)) return 0;
    for (size_t i = 0; i < nBytes; ++i) pszOut[i] = STR_FromCP1252(psz[i]);
    return static_cast<int>(nBytes);
}

int __nWideTo1252(const wchar_t* psz, size_t nCount, char* pszOut, int nCapacity, const char* pszReplacement,
                  size_t nReplacement, BOOL* pbUsedDefault) {
    const bool bQuery = pszOut == nullptr || nCapacity == 0;
    const auto nRoom = static_cast<size_t>(nCapacity);
    size_t n = 0;
    for (size_t i = 0; i < nCount; ++i) {
        unsigned char cByte;
        if (__b1252Byte(psz[i], cByte)) {
            if (!bQuery) {
                if (n >= nRoom) return 0;
                pszOut[n] = static_cast<char>(cByte);
            }
            ++n;
            continue;
        }
        if (pbUsedDefault) *pbUsedDefault = TRUE;
        if (!bQuery) {
            if (nRoom - n < nReplacement) return 0;
            memcpy(pszOut + n, pszReplacement, nReplacement);
        }
        n += nReplacement;
    }
    return n > INT32_MAX ? 0 : static_cast<int>(n);
}
#endif  // _WIN32

// Code pages whose bytes below 0x80 do not always stand for ASCII characters: double-byte code
// pages (trail bytes from 0x40), GB18030 (digits inside four-byte sequences), the stateful
// ISO-2022-JP and EBCDIC. Their texts are converted whole, never cut at ASCII bytes.
bool __bConvertWhole(UINT nCodePage) {
    switch (nCodePage) {
        case 932:
        case 936:
        case 949:
        case 950:
        case 1047:
        case 1361:
        case 50220:
        case 54936:
            return true;
        default:
            return false;
    }
}

#ifndef _WIN32
// Opening a conversion loads and links tables; descriptors are kept for reuse. A descriptor is
// used by one caller at a time: it leaves the pool while in use.
class CIconvPool {
public:
    ~CIconvPool() {
        for (const STEntry& stEntry : m_tabFree) iconv_close(stEntry.cd);
    }

    iconv_t cdAcquire(const char* pszTo, const char* pszFrom) {
        {
            std::lock_guard lock(m_mutex);
            for (auto it = m_tabFree.begin(); it != m_tabFree.end(); ++it)
                if (strcmp(it->pszTo, pszTo) == 0 && strcmp(it->pszFrom, pszFrom) == 0) {
                    const iconv_t cd = it->cd;
                    m_tabFree.erase(it);
                    return cd;
                }
        }
        return iconv_open(pszTo, pszFrom);
    }

    void Release(const char* pszTo, const char* pszFrom, iconv_t cd) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
        {
            std::lock_guard lock(m_mutex);
            if (m_tabFree.size() < kMaxKept) {
                m_tabFree.push_back({pszTo, pszFrom, cd});
                return;
            }
        }
        iconv_close(cd);
    }

private:
    struct STEntry {
        const char* pszTo;  // names are static texts of this file
        const char* pszFrom;
        iconv_t cd;
    };
    static constexpr size_t kMaxKept = 16;
    std::mutex m_mutex;
    std::vector<STEntry> m_tabFree;
};

CIconvPool& __clPool() {
    static CIconvPool s_clPool;
    return s_clPool;
}

class CConversion {
public:
    CConversion(const char* pszTo, const char* pszFrom)
        : m_pszTo(pszTo), m_pszFrom(pszFrom), m_cd(__clPool().cdAcquire(pszTo, pszFrom)) {}
    ~CConversion() {
        if (bValid()) __clPool().Release(m_pszTo, m_pszFrom, m_cd);
    }
    CConversion(const CConversion&) = delete;
    CConversion& operator=(const CConversion&) = delete;

    bool bValid() const { return m_cd != kNoConversion; }
    size_t nConvert(char** ppIn, size_t* pnInLeft, char** ppOut, size_t* pnOutLeft) {
        return iconv(m_cd, ppIn, pnInLeft, ppOut, pnOutLeft);
    }
    // Writes what brings the output back to its initial shift state.
    size_t nFlush(char** ppOut, size_t* pnOutLeft) { return iconv(m_cd, nullptr, nullptr, ppOut, pnOutLeft); }

private:
    const char* m_pszTo;
    const char* m_pszFrom;
    iconv_t m_cd;
};

// The first name of a list that iconv accepts (checked once against UTF-8), else null.
const char* __pszFirstAccepted(const char* const* ppszNames, int nCount) {
    for (int i = 0; i < nCount; ++i) {
        const iconv_t cd = iconv_open(ppszNames[i], "UTF-8");
        if (cd != kNoConversion) {
            iconv_close(cd);
            return ppszNames[i];
        }
    }
    return nullptr;
}

const char* __pszWideTarget() {
    static const char* const s_pszName = __pszFirstAccepted(TabToCode, 4);
    return s_pszName;
}

const char* __pszWideSource() {
    static const char* const s_tabNames[] = {"UCS4LE", "UTF32LE"};
    static const char* const s_pszName = __pszFirstAccepted(s_tabNames, 2);
    return s_pszName;
}

#endif  // _WIN32

// --- UTF-8 without iconv ------------------------------------------------------------------------

#ifdef _WIN32
// Wide text is UTF-16 here: the system's UTF-8 conversions, strict on input, with the same answers
// (-1 for malformed input or an output too small).
intptr_t __nDecodeUTF8(const char* psz, size_t nLength, wchar_t* pszOut, size_t nCapacity) {
    if (nLength == 0) return 0;
    if (nLength > INT32_MAX || nCapacity > INT32_MAX) return -1;
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, psz, static_cast<int>(nLength), pszOut,
                                        pszOut ? static_cast<int>(nCapacity) : 0);
    return n > 0 ? n : -1;
}

intptr_t __nEncodeUTF8(const wchar_t* psz, size_t nCount, char* pszOut, size_t nCapacity,
                       const char* pszDefault, size_t nDefault, BOOL* pbUsedDefault) {
    if (pbUsedDefault) *pbUsedDefault = FALSE;
    if (nCount == 0) return 0;
    if (nCount > INT32_MAX || nCapacity > INT32_MAX) return -1;
    // Unpaired surrogates have no UTF-8 form: each becomes the replacement text.
    size_t nBytes = 0;
    for (size_t i = 0; i < nCount;) {
        const bool bHigh = psz[i] >= 0xD800 && psz[i] <= 0xDBFF;
        const bool bPair = bHigh && i + 1 < nCount && psz[i + 1] >= 0xDC00 && psz[i + 1] <= 0xDFFF;
        const bool bLone = !bPair && psz[i] >= 0xD800 && psz[i] <= 0xDFFF;
        const size_t nUnits = bPair ? 2 : 1;
        if (bLone) {
            if (pbUsedDefault) *pbUsedDefault = TRUE;
            if (pszOut) {
                if (nBytes + nDefault > nCapacity) return -1;
                memcpy(pszOut + nBytes, pszDefault, nDefault);
            }
            nBytes += nDefault;
        } else {
            const int n = ::WideCharToMultiByte(CP_UTF8, 0, psz + i, static_cast<int>(nUnits),
                                                pszOut ? pszOut + nBytes : nullptr,
                                                pszOut ? static_cast<int>(nCapacity - nBytes) : 0, nullptr, nullptr);
            if (n <= 0) return -1;
            nBytes += static_cast<size_t>(n);
        }
        i += nUnits;
    }
    return static_cast<intptr_t>(nBytes);
}
#else

inline bool __bAllASCII8(const uint8_t* p) {
    uint64_t n;
    memcpy(&n, p, sizeof n);
    return (n & 0x8080808080808080ull) == 0;
}

// Strict UTF-8 to wide text: the characters produced, or -1 when the input is not well-formed or
// the output (when given) is too small.
template <bool bWrite>
intptr_t __nDecodeUTF8(const char* psz, size_t nLength, wchar_t* pszOut, size_t nCapacity) {
    const char* p = psz;
    const char* const pEnd = p + nLength;
    size_t n = 0;
    while (p < pEnd) {
        const auto c = static_cast<uint8_t>(*p);
        if (c < 0x80) {
            if (pEnd - p >= 8 && __bAllASCII8(reinterpret_cast<const uint8_t*>(p))) {
                if constexpr (bWrite) {
                    if (nCapacity - n < 8) return -1;
                    for (int i = 0; i < 8; ++i) pszOut[n + i] = static_cast<wchar_t>(p[i]);
                }
                n += 8;
                p += 8;
                continue;
            }
            if constexpr (bWrite) {
                if (n >= nCapacity) return -1;
                pszOut[n] = static_cast<wchar_t>(c);
            }
            ++n;
            ++p;
            continue;
        }
        uint32_t nCode;
        const int nBytes = UTF8_nDecodeStrict(p, static_cast<size_t>(pEnd - p), nCode);
        if (nBytes == 0) return -1;
        if constexpr (bWrite) {
            if (n >= nCapacity) return -1;
            pszOut[n] = static_cast<wchar_t>(nCode);
        }
        ++n;
        p += nBytes;
    }
    return static_cast<intptr_t>(n);
}

intptr_t __nDecodeUTF8(const char* psz, size_t nLength, wchar_t* pszOut, size_t nCapacity) {
    return pszOut ? __nDecodeUTF8<true>(psz, nLength, pszOut, nCapacity)
                  : __nDecodeUTF8<false>(psz, nLength, nullptr, 0);
}

inline bool __bScalarValue(uint32_t n) {
    return n <= 0x10FFFF && (n < 0xD800 || n > 0xDFFF);
}

// Wide text to UTF-8: the bytes produced, or -1 when the output (when given) is too small. A value
// that is not a Unicode scalar value becomes the replacement text.
template <bool bWrite>
intptr_t __nEncodeUTF8(const wchar_t* psz, size_t nCount, char* pszOut, size_t nCapacity,
                       const char* pszDefault, size_t nDefault, BOOL* pbUsedDefault) {
    size_t n = 0;
    for (size_t i = 0; i < nCount;) {
        const auto nCode = static_cast<uint32_t>(psz[i]);
        if (nCode < 0x80) {
            // Runs of ASCII four characters at a time.
            if (nCount - i >= 4 && (static_cast<uint32_t>(psz[i + 1]) | static_cast<uint32_t>(psz[i + 2]) |
                                    static_cast<uint32_t>(psz[i + 3])) < 0x80) {
                if constexpr (bWrite) {
                    if (nCapacity - n < 4) return -1;
                    for (int k = 0; k < 4; ++k) pszOut[n + k] = static_cast<char>(psz[i + k]);
                }
                n += 4;
                i += 4;
                continue;
            }
            if constexpr (bWrite) {
                if (n >= nCapacity) return -1;
                pszOut[n] = static_cast<char>(nCode);
            }
            ++n;
            ++i;
            continue;
        }
        ++i;
        if (!__bScalarValue(nCode)) {
            if (pbUsedDefault) *pbUsedDefault = TRUE;
            if constexpr (bWrite) {
                if (nCapacity - n < nDefault) return -1;
                memcpy(pszOut + n, pszDefault, nDefault);
            }
            n += nDefault;
            continue;
        }
        const int nBytes = UTF8_nEncodedLength(nCode);
        if constexpr (bWrite) {
            if (nCapacity - n < static_cast<size_t>(nBytes)) return -1;
            UTF8_Encode(nCode, nBytes, pszOut + n);
        }
        n += static_cast<size_t>(nBytes);
    }
    return static_cast<intptr_t>(n);
}

intptr_t __nEncodeUTF8(const wchar_t* psz, size_t nCount, char* pszOut, size_t nCapacity,
                       const char* pszDefault, size_t nDefault, BOOL* pbUsedDefault) {
    return pszOut ? __nEncodeUTF8<true>(psz, nCount, pszOut, nCapacity, pszDefault, nDefault, pbUsedDefault)
                  : __nEncodeUTF8<false>(psz, nCount, nullptr, 0, pszDefault, nDefault, pbUsedDefault);
}

#endif  // _WIN32

// Length of the longest prefix of at most nMax bytes of UTF-8 text that does not cut a sequence.
size_t __nUTF8Boundary(const char* psz, size_t nLength, size_t nMax) {
    if (nLength <= nMax) return nLength;
    size_t n = nMax;
    // Back over the continuation bytes of the sequence that the cut would split.
    while (n > 0 && (static_cast<uint8_t>(psz[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

// --- Win32-named conversions --------------------------------------------------------------------

#ifndef _WIN32

namespace {

// Where an iconv conversion writes: the caller's buffer, which must hold everything, or for a size
// query a scratch window that is counted and emptied whenever it is full, so that the query and the
// conversion walk every text alike.
class CSortie {
public:
    CSortie(char* pDebut, size_t nTaille, bool bQuery)
        : p(pDebut), nReste(nTaille), m_pDebut(pDebut), m_nTaille(nTaille), m_bQuery(bQuery) {}

    // After a step that failed with nError: true when it stopped only because a size query's
    // window was full, which is then counted and emptied for the step to go on.
    bool bFenetreVidee(int nError) {
        if (nError != E2BIG || !m_bQuery) return false;
        m_nTotal += m_nTaille - nReste;
        p = m_pDebut;
        nReste = m_nTaille;
        return true;
    }
    // The whole input converted and the shift state closed; false on any failure but a full window.
    bool bConvertitTout(CConversion& clConversion, char* pIn, size_t nInLeft) {
        bool bInputDone = false;
        for (;;) {
            const size_t nResult = bInputDone ? clConversion.nFlush(&p, &nReste)
                                              : clConversion.nConvert(&pIn, &nInLeft, &p, &nReste);
            if (nResult != static_cast<size_t>(-1)) {
                if (bInputDone) return true;
                bInputDone = true;
                continue;
            }
            if (!bFenetreVidee(errno)) return false;
        }
    }
    // Bytes a size query counts without writing them.
    void Compte(size_t n) { m_nTotal += n; }
    // Bytes produced in all.
    size_t nTotal() const { return m_nTotal + m_nTaille - nReste; }

    char* p;
    size_t nReste;

private:
    char* const m_pDebut;
    const size_t m_nTaille;
    const bool m_bQuery;
    size_t m_nTotal = 0;
};

}  // namespace

int MultiByteToWideChar(UINT nCodePage, DWORD, const char* psz, int nLength, wchar_t* pszOut, int nCapacity) {
    if (psz == nullptr || nLength == 0 || nLength < -1 || nCapacity < 0) return 0;
    const size_t nBytes = nLength == -1 ? strlen(psz) + 1 : static_cast<size_t>(nLength);
    const bool bQuery = pszOut == nullptr || nCapacity == 0;

    if (nCodePage == CP_UTF8) {
        const intptr_t n =
            __nDecodeUTF8(psz, nBytes, bQuery ? nullptr : pszOut, static_cast<size_t>(nCapacity));
        return n < 0 || n > INT32_MAX ? 0 : static_cast<int>(n);
    }

    if (__bTable1252(nCodePage)) return __n1252ToWide(psz, nBytes, bQuery ? nullptr : pszOut, nCapacity);

    const char* pszWide = __pszWideTarget();
    if (pszWide == nullptr) return 0;
    CConversion clConversion(pszWide, CodePageToIConv(nCodePage));
    if (!clConversion.bValid()) return 0;

    // One walk for the size query and the conversion, so that both agree on every text: the query
    // converts into a scratch window emptied whenever it is full, the conversion into the caller's
    // buffer, which must hold everything.
    wchar_t szWindow[256];
    CSortie clSortie(bQuery ? reinterpret_cast<char*>(szWindow) : reinterpret_cast<char*>(pszOut),
                     bQuery ? sizeof szWindow : static_cast<size_t>(nCapacity) * sizeof(wchar_t), bQuery);
    if (!clSortie.bConvertitTout(clConversion, const_cast<char*>(psz), nBytes)) return 0;
    const size_t nTotal = clSortie.nTotal() / sizeof(wchar_t);
    return nTotal > INT32_MAX ? 0 : static_cast<int>(nTotal);
}

int WideCharToMultiByte(UINT nCodePage, DWORD dwFlags, const wchar_t* psz, int nLength, char* pszOut,
                        int nCapacity, const char* pszDefault, BOOL* pbUsedDefault) {
    if (psz == nullptr || nLength == 0 || nLength < -1 || nCapacity < 0) return 0;
    const size_t nCount = nLength == -1 ? wcslen(psz) + 1 : static_cast<size_t>(nLength);
    const bool bQuery = pszOut == nullptr || nCapacity == 0;
    if (pbUsedDefault) *pbUsedDefault = FALSE;
    const char* pszReplacement = pszDefault ? pszDefault : "?";
    const size_t nReplacement = strlen(pszReplacement);

    if (nCodePage == CP_UTF8) {
        const intptr_t n =
            __nEncodeUTF8(psz, nCount, bQuery ? nullptr : pszOut, static_cast<size_t>(nCapacity),
                          pszReplacement, nReplacement, pbUsedDefault);
        return n < 0 || n > INT32_MAX ? 0 : static_cast<int>(n);
    }

    if (__bTable1252(nCodePage))
        return __nWideTo1252(psz, nCount, bQuery ? nullptr : pszOut, nCapacity, pszReplacement, nReplacement,
                             pbUsedDefault);

    const char* pszWide = __pszWideSource();
    if (pszWide == nullptr) return 0;
    CConversion clConversion(CodePageToIConv(nCodePage), pszWide);
    if (!clConversion.bValid()) return 0;

    char* pIn = reinterpret_cast<char*>(const_cast<wchar_t*>(psz));
    size_t nInLeft = nCount * sizeof(wchar_t);
    char szWindow[256];
    CSortie clSortie(bQuery ? szWindow : pszOut, bQuery ? sizeof szWindow : static_cast<size_t>(nCapacity),
                     bQuery);

    for (;;) {
        const size_t nResult = clConversion.nConvert(&pIn, &nInLeft, &clSortie.p, &clSortie.nReste);
        if (nResult != static_cast<size_t>(-1)) break;
        const int nError = errno;
        if (nError == EILSEQ && nInLeft >= sizeof(wchar_t)) {
            // A character the code page cannot represent: the replacement text in its place, from
            // the initial shift state, and on with the rest.
            if (pbUsedDefault) *pbUsedDefault = TRUE;
            if (clConversion.nFlush(&clSortie.p, &clSortie.nReste) == static_cast<size_t>(-1)) {
                if (!clSortie.bFenetreVidee(errno)) return 0;
                if (clConversion.nFlush(&clSortie.p, &clSortie.nReste) == static_cast<size_t>(-1)) return 0;
            }
            if (bQuery) {
                clSortie.Compte(nReplacement);
            } else {
                if (clSortie.nReste < nReplacement) return 0;
                memcpy(clSortie.p, pszReplacement, nReplacement);
                clSortie.p += nReplacement;
                clSortie.nReste -= nReplacement;
            }
            pIn += sizeof(wchar_t);
            nInLeft -= sizeof(wchar_t);
            continue;
        }
        if (clSortie.bFenetreVidee(nError)) continue;
        return 0;
    }
    for (;;) {
        if (clConversion.nFlush(&clSortie.p, &clSortie.nReste) != static_cast<size_t>(-1)) break;
        if (!clSortie.bFenetreVidee(errno)) return 0;
    }
    const size_t nTotal = clSortie.nTotal();
    return nTotal > INT32_MAX ? 0 : static_cast<int>(nTotal);
}

namespace {

// Between code pages when one side goes through the toolkit's 1252 table: through wide text, as
// strictly as the direct conversion (input that does not convert and characters the target cannot
// represent fail the call).
size_t __nMultiByteThroughWide(UINT nFromCodePage, const char* psz, size_t nLength, UINT nToCodePage,
                               char* pszOut, size_t nCapacity) {
    if (nLength > INT32_MAX) return 0;
    const int nWide =
        MultiByteToWideChar(nFromCodePage, MB_ERR_INVALID_CHARS, psz, static_cast<int>(nLength), nullptr, 0);
    if (nWide <= 0) return 0;
    CTWorkBuffer<wchar_t> clWork(static_cast<size_t>(nWide));
    if (clWork.p() == nullptr) return 0;
    if (MultiByteToWideChar(nFromCodePage, MB_ERR_INVALID_CHARS, psz, static_cast<int>(nLength), clWork.p(),
                            nWide) != nWide)
        return 0;
    const bool bQuery = pszOut == nullptr || nCapacity == 0;
    const int nRoom = nCapacity > INT32_MAX ? INT32_MAX : static_cast<int>(nCapacity);
    BOOL bDefault = FALSE;
    const int n = WideCharToMultiByte(nToCodePage, 0, clWork.p(), nWide, bQuery ? nullptr : pszOut,
                                      bQuery ? 0 : nRoom, nullptr, &bDefault);
    return n > 0 && !bDefault ? static_cast<size_t>(n) : 0;
}

}  // namespace

#endif  // _WIN32

#ifdef _WIN32
// Through wide text: the system converts between code pages only by way of UTF-16.
size_t MultiByteToMultiByte(UINT nFromCodePage, const char* psz, size_t nLength, UINT nToCodePage,
                            char* pszOut, size_t nCapacity) {
    if (psz == nullptr) return 0;
    if (nLength == SIZE_MAX) nLength = strlen(psz) + 1;
    if (nLength == 0 || nLength > INT32_MAX) return 0;
    const int nWide = ::MultiByteToWideChar(nFromCodePage, 0, psz, static_cast<int>(nLength), nullptr, 0);
    if (nWide <= 0) return 0;
    CTWorkBuffer<wchar_t> clWork(static_cast<size_t>(nWide));
    if (clWork.p() == nullptr) return 0;
    if (::MultiByteToWideChar(nFromCodePage, 0, psz, static_cast<int>(nLength), clWork.p(), nWide) != nWide)
        return 0;
    const int nRoom = pszOut != nullptr && nCapacity != 0 ? static_cast<int>(std::min<size_t>(nCapacity, INT32_MAX)) : 0;
    const int n = ::WideCharToMultiByte(nToCodePage, 0, clWork.p(), nWide, nRoom ? pszOut : nullptr, nRoom, nullptr,
                                        nullptr);
    return n > 0 ? static_cast<size_t>(n) : 0;
}
#else
size_t MultiByteToMultiByte(UINT nFromCodePage, const char* psz, size_t nLength, UINT nToCodePage,
                            char* pszOut, size_t nCapacity) {
    if (psz == nullptr) return 0;
    if (nLength == SIZE_MAX) nLength = strlen(psz) + 1;
    if (nLength == 0) return 0;
    if (__bTable1252(nFromCodePage) || __bTable1252(nToCodePage))
        return __nMultiByteThroughWide(nFromCodePage, psz, nLength, nToCodePage, pszOut, nCapacity);
    CConversion clConversion(CodePageToIConv(nToCodePage), CodePageToIConv(nFromCodePage));
    if (!clConversion.bValid()) return 0;
    const bool bQuery = pszOut == nullptr || nCapacity == 0;
    char szWindow[256];
    CSortie clSortie(bQuery ? szWindow : pszOut, bQuery ? sizeof szWindow : nCapacity, bQuery);
    if (!clSortie.bConvertitTout(clConversion, const_cast<char*>(psz), nLength)) return 0;
    return clSortie.nTotal();
}

#endif  // _WIN32

int nGetUTF8Len(const wchar_t* psz) {
    return WideCharToMultiByte(CP_UTF8, 0, psz, -1, nullptr, 0, nullptr, nullptr);
}

// --- Through wide text --------------------------------------------------------------------------

int MultiByteToUTF16(UINT nCodePage, DWORD dwFlags, const char* psz, int nLength, uint16_t* pOut,
                     int nCapacity) {
    const int nWide = MultiByteToWideChar(nCodePage, dwFlags, psz, nLength, nullptr, 0);
    if (nWide <= 0) return 0;
    CTWorkBuffer<wchar_t> clWork(static_cast<size_t>(nWide));
    if (clWork.p() == nullptr) return 0;
    if (MultiByteToWideChar(nCodePage, dwFlags, psz, nLength, clWork.p(), nWide) != nWide) return 0;
    return WideCharToUTF16(clWork.p(), nWide, pOut, pOut == nullptr ? 0 : nCapacity);
}

int UTF16ToMultiByte(UINT nCodePage, DWORD dwFlags, const uint16_t* pUnits, int nCount, char* pszOut,
                     int nCapacity, const char* pszDefault, BOOL* pbUsedDefault) {
    if (pUnits == nullptr || nCount == 0) return 0;
    const int nUnits = UTF16ToWideChar(pUnits, nCount, nullptr, 0);
    if (nUnits <= 0) return 0;
    CTWorkBuffer<wchar_t> clWork(static_cast<size_t>(nUnits));
    if (clWork.p() == nullptr) return 0;
    const int nWide = UTF16ToWideChar(pUnits, nCount, clWork.p(), nUnits);
    if (nWide <= 0) return 0;
    return WideCharToMultiByte(nCodePage, dwFlags, clWork.p(), nWide, pszOut, nCapacity, pszDefault,
                               pbUsedDefault);
}

bool bCodePageHoldsText(UINT nCodePage, const wchar_t* psz, size_t nLength) {
    if (psz == nullptr || nCodePage == CP_UTF8) return true;
    // Plain ASCII is itself in every code page a text is written in: most texts end here.
    size_t i = 0;
    while (i < nLength && static_cast<uint32_t>(psz[i]) < 0x80) ++i;
    if (i == nLength) return true;
    if (nLength > static_cast<size_t>(INT32_MAX)) return false;
    const int nWide = static_cast<int>(nLength);
    BOOL bUsedDefault = FALSE;
    if (WideCharToMultiByte(nCodePage, 0, psz, nWide, nullptr, 0, nullptr, &bUsedDefault) > 0)
        return !bUsedDefault;
    // Windows refuses the question for its stateful code pages (ISO-2022 and the like).
    const int nBytes = WideCharToMultiByte(nCodePage, 0, psz, nWide, nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0) return false;
    CTWorkBuffer<char> clBytes(static_cast<size_t>(nBytes));
    if (clBytes.p() == nullptr ||
        WideCharToMultiByte(nCodePage, 0, psz, nWide, clBytes.p(), nBytes, nullptr, nullptr) != nBytes)
        return false;
    if (MultiByteToWideChar(nCodePage, 0, clBytes.p(), nBytes, nullptr, 0) != nWide) return false;
    CTWorkBuffer<wchar_t> clBack(static_cast<size_t>(nWide));
    return clBack.p() != nullptr &&
           MultiByteToWideChar(nCodePage, 0, clBytes.p(), nBytes, clBack.p(), nWide) == nWide &&
           wmemcmp(clBack.p(), psz, nLength) == 0;
}

size_t _UTF8ToMultiByte(UINT nCodePage, const char* psz, size_t nLength, char* pszOut, size_t nCapacity,
                        DWORD dwFlags, const char* pszDefault, BOOL* pbUsedDefault) {
    if (psz == nullptr || nLength == 0 || nLength > INT32_MAX) return 0;
    if (pszOut != nullptr && nCapacity == 0) return 0;
    const intptr_t nWide = __nDecodeUTF8(psz, nLength, nullptr, 0);
    if (nWide <= 0) return 0;
    CTWorkBuffer<wchar_t> clWork(static_cast<size_t>(nWide));
    if (clWork.p() == nullptr) return 0;
    __nDecodeUTF8(psz, nLength, clWork.p(), static_cast<size_t>(nWide));
    const int nCapacityInt =
        pszOut == nullptr ? 0 : (nCapacity > INT32_MAX ? INT32_MAX : static_cast<int>(nCapacity));
    const int n = WideCharToMultiByte(nCodePage, dwFlags, clWork.p(), static_cast<int>(nWide), pszOut,
                                      nCapacityInt, pszDefault, pbUsedDefault);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

size_t _MultiByteToUTF8(UINT nCodePage, const char* psz, size_t nLength, char* pszOut, size_t nCapacity,
                        DWORD dwFlags) {
    if (psz == nullptr || nLength == 0 || nLength > INT32_MAX) return 0;
    if (pszOut != nullptr && nCapacity == 0) return 0;
    const int nWide = MultiByteToWideChar(nCodePage, dwFlags, psz, static_cast<int>(nLength), nullptr, 0);
    if (nWide <= 0) return 0;
    CTWorkBuffer<wchar_t> clWork(static_cast<size_t>(nWide));
    if (clWork.p() == nullptr) return 0;
    if (MultiByteToWideChar(nCodePage, dwFlags, psz, static_cast<int>(nLength), clWork.p(), nWide) != nWide)
        return 0;
    const intptr_t n = __nEncodeUTF8(clWork.p(), static_cast<size_t>(nWide), pszOut,
                                     pszOut == nullptr ? 0 : nCapacity, "?", 1, nullptr);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

namespace {

using PFN_RunConverter = size_t (*)(UINT, const char*, size_t, char*, size_t, DWORD, const char*, BOOL*);

// The walk shared by both directions: ASCII bytes copied, each run of other bytes converted into
// the room left (or the whole text for code pages where ASCII bytes may belong to characters).
size_t __nWalk(UINT nCodePage, const char* psz, size_t nLength, char* pszOut, size_t nCapacity, DWORD dwFlags,
               const char* pszDefault, BOOL* pbUsedDefault, PFN_RunConverter pfRun) {
    if (pbUsedDefault) *pbUsedDefault = FALSE;
    if (pszOut == nullptr) {
        // Size query: the bytes the same walk would write into a room large enough.
        BOOL bUsed = FALSE;
        if (__bConvertWhole(nCodePage)) {
            const size_t n = pfRun(nCodePage, psz, nLength, nullptr, 0, dwFlags, pszDefault, &bUsed);
            if (pbUsedDefault && bUsed) *pbUsedDefault = TRUE;
            return n;
        }
        size_t nTotal = 0;
        for (size_t i = 0; i < nLength;) {
            if (static_cast<uint8_t>(psz[i]) < 0x80) {
                ++nTotal;
                ++i;
                continue;
            }
            size_t nRun = 1;
            while (i + nRun < nLength && static_cast<uint8_t>(psz[i + nRun]) >= 0x80) ++nRun;
            const size_t n = pfRun(nCodePage, psz + i, nRun, nullptr, 0, dwFlags, pszDefault, &bUsed);
            if (n == 0) return 0;
            nTotal += n;
            i += nRun;
        }
        if (pbUsedDefault && bUsed) *pbUsedDefault = TRUE;
        return nTotal;
    }
    size_t nWritten = 0;
    if (__bConvertWhole(nCodePage)) {
        BOOL bUsed = FALSE;
        nWritten = pfRun(nCodePage, psz, nLength, pszOut, nCapacity, dwFlags, pszDefault, &bUsed);
        if (nWritten == 0) return 0;
        if (pbUsedDefault && bUsed) *pbUsedDefault = TRUE;
    } else {
        size_t i = 0;
        while (i < nLength && nWritten < nCapacity) {
            if (static_cast<uint8_t>(psz[i]) < 0x80) {
                pszOut[nWritten++] = psz[i++];
                continue;
            }
            size_t nRun = 1;
            while (i + nRun < nLength && static_cast<uint8_t>(psz[i + nRun]) >= 0x80) ++nRun;
            BOOL bUsed = FALSE;
            const size_t n = pfRun(nCodePage, psz + i, nRun, pszOut + nWritten, nCapacity - nWritten, dwFlags,
                                   pszDefault, &bUsed);
            if (n == 0) return 0;
            if (pbUsedDefault && bUsed) *pbUsedDefault = TRUE;
            nWritten += n;
            i += nRun;
        }
    }
    memset(pszOut + nWritten, 0, nCapacity - nWritten);
    return nWritten;
}

size_t __nRunToUTF8(UINT nCodePage, const char* psz, size_t nLength, char* pszOut, size_t nCapacity,
                    DWORD dwFlags, const char*, BOOL*) {
    return _MultiByteToUTF8(nCodePage, psz, nLength, pszOut, nCapacity, dwFlags);
}

}  // namespace

size_t UTF8ToMultiByte(UINT nCodePage, const char* psz, size_t nLength, char* pszOut, size_t nCapacity,
                       DWORD dwFlags, const char* pszDefault, BOOL* pbUsedDefault) {
    if (psz == nullptr || (pszOut != nullptr && nCapacity == 0)) return 0;
    if (nLength == SIZE_MAX) nLength = strlen(psz);
    if (pszOut == nullptr && nCodePage == CP_UTF8) return nLength;
    if (nCodePage == CP_UTF8) {
        if (pbUsedDefault) *pbUsedDefault = FALSE;
        const size_t n = __nUTF8Boundary(psz, nLength, nCapacity - 1);
        memcpy(pszOut, psz, n);
        memset(pszOut + n, 0, nCapacity - n);
        return n;
    }
    return __nWalk(nCodePage, psz, nLength, pszOut, nCapacity, dwFlags, pszDefault, pbUsedDefault,
                   _UTF8ToMultiByte);
}

size_t MultiByteToUTF8(UINT nCodePage, const char* psz, size_t nLength, char* pszOut, size_t nCapacity,
                       DWORD dwFlags) {
    if (psz == nullptr || (pszOut != nullptr && nCapacity == 0)) return 0;
    if (nLength == SIZE_MAX) nLength = strlen(psz);
    if (pszOut == nullptr && nCodePage == CP_UTF8) return nLength;
    if (nCodePage == CP_UTF8) {
        const size_t n = __nUTF8Boundary(psz, nLength, nCapacity - 1);
        memcpy(pszOut, psz, n);
        pszOut[n] = 0;
        return n;
    }
    return __nWalk(nCodePage, psz, nLength, pszOut, nCapacity, dwFlags, nullptr, nullptr, __nRunToUTF8);
}

int MultiByteToUTF16_CurrentCharset(DWORD dwFlags, const char* psz, int nLength, uint16_t* pOut,
                                    int nCapacity) {
    return MultiByteToUTF16(static_cast<UINT>(STR_nGetCurrentCodePage()), dwFlags, psz, nLength, pOut,
                            nCapacity);
}

size_t UTF8ToMultiByte_CurrentCharset(const char* psz, size_t nLength, char* pszOut, size_t nCapacity,
                                      DWORD dwFlags, const char* pszDefault, BOOL* pbUsedDefault) {
    return UTF8ToMultiByte(static_cast<UINT>(STR_nGetCurrentCodePage()), psz, nLength, pszOut, nCapacity,
                           dwFlags, pszDefault, pbUsedDefault);
}

size_t MultiByteToUTF8_CurrentCharset(const char* psz, size_t nLength, char* pszOut, size_t nCapacity,
                                      DWORD dwFlags) {
    return MultiByteToUTF8(static_cast<UINT>(STR_nGetCurrentCodePage()), psz, nLength, pszOut, nCapacity,
                           dwFlags);
}

// --- New texts ----------------------------------------------------------------------------------

char* pszXSTR2CSTR(const wchar_t* psz, int nLength) {
    if (nLength == -1) nLength = psz ? static_cast<int>(wcslen(psz)) : 0;
    if (nLength < 0) nLength = 0;
    auto* pszOut = static_cast<char*>(calloc(static_cast<size_t>(nLength) + 1, 1));
    if (pszOut == nullptr) return nullptr;
    // Code page 1252 has one byte per character: the result fits in nLength bytes.
    if (psz && nLength > 0) WideCharToMultiByte(1252, 0, psz, nLength, pszOut, nLength, nullptr, nullptr);
    return pszOut;
}

wchar_t* pszCSTR2XSTR(const char* psz, int nLength, int nCodePage) {
    const auto nCP = static_cast<UINT>(nCodePage);
    if (nLength == -1) {
        const size_t nBytes = psz ? strlen(psz) : 0;
        auto* pszOut = static_cast<wchar_t*>(malloc((nBytes + 1) * sizeof(wchar_t)));
        if (pszOut == nullptr) return nullptr;
        pszOut[0] = 0;
        if (nBytes > 0 && MultiByteToWideChar(nCP, 0, psz, -1, pszOut, static_cast<int>(nBytes) + 1) == 0)
            pszOut[0] = 0;
        return pszOut;
    }
    if (nLength < 0) nLength = 0;
    auto* pszOut = static_cast<wchar_t*>(malloc((static_cast<size_t>(nLength) + 1) * sizeof(wchar_t)));
    if (pszOut == nullptr) return nullptr;
    const int n = psz && nLength > 0 ? MultiByteToWideChar(nCP, 0, psz, nLength, pszOut, nLength) : 0;
    pszOut[n] = 0;
    return pszOut;
}

namespace {

wchar_t* __pszCopyWide(const wchar_t* psz, intptr_t nLength) {
    if (psz == nullptr) return nullptr;
    const size_t nCount = nLength <= 0 ? wcslen(psz) : static_cast<size_t>(nLength);
    auto* pszOut = static_cast<wchar_t*>(malloc((nCount + 1) * sizeof(wchar_t)));
    if (pszOut == nullptr) return nullptr;
    size_t i = 0;
    for (; i < nCount && psz[i]; ++i) pszOut[i] = psz[i];
    for (; i <= nCount; ++i) pszOut[i] = 0;
    return pszOut;
}

}  // namespace

wchar_t* pszXSTR2WSTR(const wchar_t* psz, intptr_t nLength) {
    return __pszCopyWide(psz, nLength);
}

wchar_t* pszWSTR2XSTR(const wchar_t* psz, intptr_t nLength) {
    return __pszCopyWide(psz, nLength);
}

wchar_t* _wgcvt(double dValue, int nDigits, wchar_t* pszOut) {
    if (pszOut == nullptr) return nullptr;
    // gcvt is "%.*g" with at most 17 digits; to_chars writes the same form in the C rules.
    constexpr int kMaxDigits = 17;
    if (nDigits > kMaxDigits) nDigits = kMaxDigits;
    if (nDigits < 1) nDigits = 1;
    char szText[64];
    const std::to_chars_result stResult =
        std::to_chars(szText, szText + sizeof szText - 1, dValue, std::chars_format::general, nDigits);
    *stResult.ptr = 0;
    size_t i = 0;
    for (; szText[i]; ++i) pszOut[i] = static_cast<wchar_t>(static_cast<uint8_t>(szText[i]));
    pszOut[i] = 0;
    return pszOut;
}

// --- Windows versions and the current directory --------------------------------------------------

BOOL bWindowsNT(unsigned, unsigned) {
    return FALSE;
}
BOOL bWindowsNT() {
    return FALSE;
}
BOOL bWindows2000() {
    return FALSE;
}
BOOL bWindows2003() {
    return FALSE;
}
BOOL bWindowsVista() {
    return FALSE;
}
BOOL bWindowsSeven() {
    return FALSE;
}
BOOL bWindows8() {
    return FALSE;
}
BOOL bWindows10() {
    return FALSE;
}
BOOL bWindows10_WithCreatorsUpdate() {
    return FALSE;
}
BOOL bWindowsSmartphone_SansCache() {
    return FALSE;
}
BOOL bWindowsSmartphone() {
    static const BOOL s_bValue = bWindowsSmartphone_SansCache();
    return s_bValue;
}
BOOL bWindowsCE2002() {
    return FALSE;
}
BOOL bIsWindows64() {
    return FALSE;
}
