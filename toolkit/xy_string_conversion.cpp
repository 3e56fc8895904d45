/*
 * Converts text between wide, UTF-8, UTF-16, UTF-32 and code-page forms into CXYString buffers, or
 * into C-allocated copies for bCreateY. The member conversions empty the target, measure the
 * result, check it against the size limit and hand a lambda to _nRemplitConversion, which
 * allocates, converts and trims the length. They answer a status, where 0 also covers empty or
 * null input. A trailing marker unit is kept out of the converter and written again in the
 * target's width, except under UTF-8. The free functions at the end wrap these members, resolve
 * code page -1 and drop the status, so a failure reaches their callers as an empty string.
 */
#include "toolkit/xy_string_conversion.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "toolkit/code_page_conversion.h"
#include "toolkit/cstring.h"
#include "toolkit/cstring_locale.h"
#include "toolkit/unicode.h"

namespace {

// Largest converted size that still leaves room for one more unit within the limit.
constexpr int64_t kTailleConvertieMax = 0x7FFFFEFE;

// The member conversions pass their code page on as it stands, so a helper that accepts -1 must
// resolve it here first.
UINT __nCodePage(int nCodePage) {
    return static_cast<UINT>(nCodePage == -1 ? STR_nGetCurrentCodePage() : nCodePage);
}

// A C-allocated, terminated copy of nSource units converted by fnConvertit(pOut, nCapacite), which
// answers the units written (the units needed when pOut is null), followed by cMarqueur when
// bMarqueur; false when the conversion or the allocation failed.
template <class TOut, class F>
bool __bCopieConvertie(TOut*& pszOut, int nSource, bool bMarqueur, TOut cMarqueur, F fnConvertit) {
    // The first call measures and the second writes. A source of zero units skips both, because
    // the converters answer 0 for a failure and a text made of the marker alone would be refused.
    const int nTaille = nSource > 0 ? fnConvertit(nullptr, 0) : 0;
    if (nSource > 0 && nTaille <= 0) return false;
    // The two spare units hold the marker and the terminator: 5 converted units with a marker take
    // 7, the marker at index 5 and the zero at index 6.
    auto* psz = static_cast<TOut*>(malloc((static_cast<size_t>(nTaille) + 2) * sizeof(TOut)));
    if (psz == nullptr) return false;
    int n = nSource > 0 ? fnConvertit(psz, nTaille) : 0;
    if (nSource > 0 && n <= 0) {
        free(psz);
        return false;
    }
    if (bMarqueur) psz[n++] = cMarqueur;
    psz[n] = 0;
    // The output pointer is set once everything has succeeded, so a failed call leaves the
    // caller's value alone. From here the caller owns the block and releases it with free().
    pszOut = psz;
    return true;
}

}  // namespace

// --- Conversions of CXYString -------------------------------------------------------------------

template <class T>
template <class F>
int CXYString<T>::_nRemplitConversion(int nTaille, F fnRemplit) {
    // The buffer is reserved without a source text; fnRemplit then writes straight into m_p and
    // answers the units it wrote.
    const int nStatus = __nNew(nTaille, nullptr, 0, 0);
    if (nStatus != 0) return nStatus;
    // Some converters answer int and others size_t; the 64-bit value lets one test catch both zero
    // and negative answers.
    const auto n = static_cast<int64_t>(fnRemplit(m_p));
    if (n <= 0) {
        Vide();
        return XYSTR_ERR_CONVERSION;
    }
    // The count written may be below the room reserved, since callers ask for a worst case or for
    // extra units. Without this the string would keep the reserved size as its length.
    _SetLongueur(static_cast<int>(n));
    return 0;
}

// Converts nLen units, or up to the terminator when nLen is -1. A null source, a length of 0 or
// one below -1 leaves an empty string with status 0, so an error status means that there was text
// and it could not be stored.
template <class T>
int CXYString<T>::__nConversion(const TAutre* ptText, int nLen, int nExtra, int nCodePage, int nFlags,
                                const T* ptDefault) {
    Vide();
    if (ptText == nullptr || nLen == 0 || nLen < -1) return 0;
    if (nLen == -1) {
        size_t n;
        if constexpr (kNarrow)
            n = wcslen(ptText);
        else
            n = strlen(ptText);
        if (n == 0) return 0;
        // The converters take an int length, so a longer text is refused before the cast could
        // turn it negative.
        if (n > static_cast<size_t>(INT_MAX)) return XYSTR_ERR_TROP_LONG;
        nLen = static_cast<int>(n);
    }
    if (nExtra < 0) nExtra = 0;
    const auto nCP = static_cast<UINT>(nCodePage);
    const auto dwFlags = static_cast<DWORD>(nFlags);
    if constexpr (kNarrow) {
        const int nTaille = WideCharToMultiByte(nCP, dwFlags, ptText, nLen, nullptr, 0, ptDefault, nullptr);
        if (nTaille <= 0) return XYSTR_ERR_CONVERSION;
        // The sum is made in 64 bits because nTaille + nExtra could overflow an int; past this
        // test the int addition below is within range.
        if (static_cast<int64_t>(nTaille) + nExtra > kTailleConvertieMax) return XYSTR_ERR_TROP_LONG;
        // nExtra enlarges the buffer but not the capacity told to the converter, so those units
        // stay free behind the text for the caller. _nAffecteExplicite reserves its marker's place
        // this way.
        return _nRemplitConversion(nTaille + nExtra, [&](char* p) {
            return WideCharToMultiByte(nCP, dwFlags, ptText, nLen, p, nTaille, ptDefault, nullptr);
        });
    } else {
        // Windows-1252 without flags reads every byte through the toolkit's own table.
        const bool b1252 = nCodePage == 1252 && nFlags == 0;
        // The measuring call and the writing call must use the same converter with the same flags,
        // or the size found here would not fit what is written below.
        const int nTaille = b1252 ? STR_CP1252ToWideChar(ptText, nLen, nullptr, 0)
                                  : MultiByteToWideChar(nCP, dwFlags, ptText, nLen, nullptr, 0);
        if (nTaille <= 0) return XYSTR_ERR_CONVERSION;
        if (s_bHorsLimite(static_cast<int64_t>(nTaille) + nExtra, sizeof(T))) return XYSTR_ERR_TROP_LONG;
        return _nRemplitConversion(nTaille + nExtra, [&](wchar_t* p) {
            return b1252 ? STR_CP1252ToWideChar(ptText, nLen, p, nTaille)
                         : MultiByteToWideChar(nCP, dwFlags, ptText, nLen, p, nTaille);
        });
    }
}

template <class T>
int CXYString<T>::nConversion(const wchar_t* pszText, unsigned nLen, int nExtra, int nCodePage, int nFlags,
                              const char* pszDefault) requires kNarrow {
    // An unsigned -1 (4294967295) means a terminated text and becomes -1 again in the cast. The
    // other values above INT_MAX, such as 2147483648, would turn negative and pass for an empty
    // text, so they are refused here.
    if (nLen > static_cast<unsigned>(INT_MAX) && nLen != static_cast<unsigned>(-1)) {
        Vide();
        return XYSTR_ERR_TROP_LONG;
    }
    return __nConversion(pszText, static_cast<int>(nLen), nExtra, nCodePage, nFlags, pszDefault);
}

// The narrow string accepts -1 for a terminated text. The wide string has no UTF-8 form to hold:
// its instantiation answers 0 and leaves its content as it was.
template <class T>
int CXYString<T>::nAffecteToUTF8(const wchar_t* pszText, int nLen) {
    if constexpr (kNarrow)
        return __nConversion(pszText, nLen, 0, CP_UTF8, 0, nullptr);
    else
        return 0;
}

template <class T>
int CXYString<T>::nAffecteToUTF8(const char* pszText, int nLen, int nCodePage) {
    if constexpr (kWide) {
        return 0;
    } else {
        // The target is emptied before pszText is read, so the source must not be this string's
        // own text. Unlike the wide overload, -1 is not a terminated text here: it gives an empty
        // string.
        Vide();
        if (pszText == nullptr || nLen <= 0) return 0;
        if (nCodePage == static_cast<int>(CP_UTF8)) return __nNew(nLen, pszText, nLen, 0);
        // Computed in 64 bits before the int product below: 536870848 bytes are refused, while
        // 536870847 give 2147483389, which still fits in an int.
        if (4 * static_cast<int64_t>(nLen) >= 0x7FFFFF00) return XYSTR_ERR_TROP_LONG;
        // There is no measuring call: a UTF-8 character takes at most 4 bytes, so 10 source bytes
        // reserve 41 and the length is cut afterwards to what was written.
        const int nTaille = 4 * nLen + 1;
        return _nRemplitConversion(nTaille, [&](char* p) {
            return MultiByteToUTF8(static_cast<UINT>(nCodePage), pszText, static_cast<size_t>(nLen), p,
                                   static_cast<size_t>(nTaille), 0);
        });
    }
}

template <class T>
int CXYString<T>::nAffecteUTF16(const uint16_t* pUnits, int nLen, int nCodePage, int nFlags,
                                const char* pszDefault) requires kNarrow {
    Vide();
    if (pUnits == nullptr || nLen <= 0) return 0;
    const auto nCP = static_cast<UINT>(nCodePage);
    const int nTaille =
        UTF16ToMultiByte(nCP, static_cast<DWORD>(nFlags), pUnits, nLen, nullptr, 0, pszDefault, nullptr);
    if (nTaille <= 0) return XYSTR_ERR_CONVERSION;
    if (s_bHorsLimite(nTaille, 1)) return XYSTR_ERR_TROP_LONG;
    return _nRemplitConversion(nTaille, [&](char* p) {
        return UTF16ToMultiByte(nCP, static_cast<DWORD>(nFlags), pUnits, nLen, p, nTaille, pszDefault,
                                nullptr);
    });
}

// One pass is enough here. With 4-byte wide characters, a letter followed by a surrogate pair
// reserves 3 units and fills 2, and the length then becomes 2.
template <class T>
int CXYString<T>::nAffecteUTF16(const uint16_t* pUnits, int nLen) requires kWide {
    Vide();
    if (pUnits == nullptr || nLen <= 0) return 0;
    if (nLen > kTailleConvertieMax) return XYSTR_ERR_TROP_LONG;
    // Pairs only shrink: the unit count is room enough.
    return _nRemplitConversion(nLen, [&](wchar_t* p) { return UTF16ToWideChar(pUnits, nLen, p, nLen); });
}

template <class T>
int CXYString<T>::nAffecteUTF32(const wchar_t* pszText, int nLen, int nCodePage, int nFlags,
                                const char* pszDefault) requires kNarrow {
    Vide();
    // This test also turns away -1, which __nConversion would otherwise take as a request to look
    // for the terminator.
    if (pszText == nullptr || nLen <= 0) return 0;
    const int nStatus = __nConversion(pszText, nLen, 0, nCodePage, nFlags, pszDefault);
    return nStatus;
}

template <class T>
int CXYString<T>::nAffecteUTF32(const wchar_t* pszText, int nLen) requires kWide {
    Vide();
    if (pszText == nullptr || nLen <= 0) return 0;
    if (s_bHorsLimite(nLen, sizeof(T))) return XYSTR_ERR_TROP_LONG;
    // Decided at compile time: the units are reinterpreted as 32-bit codes where wchar_t has that
    // size, and one unit per code is reserved.
    if constexpr (sizeof(wchar_t) == sizeof(uint32_t)) {
        return _nRemplitConversion(nLen, [&](wchar_t* p) {
            return UTF32ToWideChar(reinterpret_cast<const uint32_t*>(pszText), nLen, p, nLen);
        });
    } else {
        // Where wide characters are 2 bytes no UTF-32 text fits in them: the text is already the
        // platform's wide form and is taken as it is.
        return _nRemplitConversion(nLen, [&](wchar_t* p) {
            wmemcpy(p, pszText, static_cast<size_t>(nLen));
            return nLen;
        });
    }
}

// The default-character report is passed to the writing call alone. Empty input, UTF-8 as target
// and a failed measure leave *pbUsedDefault untouched, so the caller must initialise it.
template <class T>
int CXYString<T>::nAffecteUTF8(const char* pszUTF8, int nLen, int nCodePage, int nFlags,
                               const char* pszDefault, int* pbUsedDefault) requires kNarrow {
    Vide();
    if (pszUTF8 == nullptr || nLen <= 0) return 0;
    // The target form is the source form, so the bytes are copied without being decoded; malformed
    // sequences stay as they are.
    if (nCodePage == static_cast<int>(CP_UTF8)) return __nNew(nLen, pszUTF8, nLen, 0);
    // The converter says how much room the text takes: some code pages (GB18030, ISO-2022-JP) need
    // more bytes than the UTF-8 source has.
    const auto nCP = static_cast<UINT>(nCodePage);
    const size_t nTaille = UTF8ToMultiByte(nCP, pszUTF8, static_cast<size_t>(nLen), nullptr, 0,
                                           static_cast<DWORD>(nFlags), pszDefault, nullptr);
    if (nTaille == 0) return XYSTR_ERR_CONVERSION;
    if (s_bHorsLimite(static_cast<int64_t>(nTaille) + 1, 1)) return XYSTR_ERR_TROP_LONG;
    return _nRemplitConversion(static_cast<int>(nTaille) + 1, [&](char* p) {
        return UTF8ToMultiByte(nCP, pszUTF8, static_cast<size_t>(nLen), p, nTaille + 1,
                               static_cast<DWORD>(nFlags), pszDefault, pbUsedDefault);
    });
}

// The length goes straight to __nConversion, so -1 is accepted here, unlike in the narrow
// overload. UTF8_To_CWString relies on it for terminated text.
template <class T>
int CXYString<T>::nAffecteUTF8(const char* pszUTF8, int nLen) requires kWide {
    return __nConversion(pszUTF8, nLen, 0, CP_UTF8, 0, nullptr);
}

// For a code page other than UTF-8, a wide source of A, B and the marker has length 3: two units
// are converted with one more reserved, the marker goes to index 2 and the length returns to 3.
template <class T>
int CXYString<T>::_nAffecteExplicite(const CXYString<TAutre>& clSrc, int nCodePage, int nFlags,
                                     const T* ptDefault) {
    if (nCodePage == static_cast<int>(CP_UTF8) || !clSrc._bFinitParMarqueur())
        return __nConversion(clSrc.m_p, clSrc.nGetLongueur(), 0, nCodePage, nFlags, ptDefault);
    // The marker is not text: the characters before it are converted and the marker of this width
    // put after them.
    const int n = clSrc.nGetLongueur() - 1;
    // The extra unit asked for is the marker's place. When the marker is the whole text, nothing
    // is converted and the target is just emptied.
    int nStatus = n > 0 ? __nConversion(clSrc.m_p, n, 1, nCodePage, nFlags, ptDefault) : (Vide(), 0);
    // A conversion error does not end the call: the target is empty by then, and the marker is
    // stored alone with status 0. The other errors, such as a text too long, are returned.
    if (nStatus != 0 && nStatus != XYSTR_ERR_CONVERSION) return nStatus;
    if (m_p == nullptr) {
        const T cMarqueur = MARQUEUR;
        nStatus = __nNew(1, &cMarqueur, 1, 0);
        if (nStatus != 0) return nStatus;
    } else {
        const int nLongueur = nGetLongueur();
        m_p[nLongueur] = MARQUEUR;
        _SetLongueur(nLongueur + 1);
    }
    // The flag goes on the header of the buffer that now holds the marker, and the assignment
    // replaces the whole flags field, so it must follow the steps above that create the buffer.
    _pstHeader()->nFlags = XYSTR_FLAG_MARQUEUR;
    return 0;
}

template <class T>
int CXYString<T>::nAffecteConversionExplicite(const CXYString<wchar_t>& clSrc, int nCodePage, int nFlags,
                                              const char* pszDefault) requires kNarrow {
    return _nAffecteExplicite(clSrc, nCodePage, nFlags, pszDefault);
}

template <class T>
int CXYString<T>::nAffecteConversionExplicite(const CXYString<char>& clSrc, int nCodePage,
                                              int nFlags) requires kWide {
    // Conversion towards wide text takes no default character, hence the null.
    return _nAffecteExplicite(clSrc, nCodePage, nFlags, nullptr);
}

// An empty string answers true with a null pszOut, so callers must test the pointer as well as the
// result. A non-null block belongs to the caller, who releases it with free().
template <class T>
bool CXYString<T>::bCreateY(wchar_t*& pszOut, int nCodePage) const requires kNarrow {
    pszOut = nullptr;
    const int nLongueur = nGetLongueur();
    if (nLongueur == 0) return true;
    const bool bMarqueur = nCodePage != static_cast<int>(CP_UTF8) && _bFinitParMarqueur();
    const int nSource = bMarqueur ? nLongueur - 1 : nLongueur;
    const auto nCP = static_cast<UINT>(nCodePage);
    return __bCopieConvertie(
        pszOut, nSource, bMarqueur, CXYString<wchar_t>::MARQUEUR,
        [&](wchar_t* p, int nCapacite) { return MultiByteToWideChar(nCP, 0, m_p, nSource, p, nCapacite); });
}

// The cast on the marker lets the template deduce the same unit type from pszOut and from the
// marker.
template <class T>
bool CXYString<T>::bCreateY(char*& pszOut, int nCodePage) const requires kWide {
    pszOut = nullptr;
    const int nLongueur = nGetLongueur();
    if (nLongueur == 0) return true;
    const bool bMarqueur = nCodePage != static_cast<int>(CP_UTF8) && _bFinitParMarqueur();
    const int nSource = bMarqueur ? nLongueur - 1 : nLongueur;
    const auto nCP = static_cast<UINT>(nCodePage);
    return __bCopieConvertie(
        pszOut, nSource, bMarqueur, static_cast<char>(XYSTR_MARQUEUR_A), [&](char* p, int nCapacite) {
            return WideCharToMultiByte(nCP, 0, m_p, nSource, p, nCapacite, nullptr, nullptr);
        });
}

// The member templates are defined in this source file, so other files can link only to the
// instantiations listed here. A new member needs its own line, and a member bound to one width by
// its requires clause is listed for that width alone.
template int CXYString<char>::__nConversion(const wchar_t*, int, int, int, int, const char*);
template int CXYString<wchar_t>::__nConversion(const char*, int, int, int, int, const wchar_t*);
template int CXYString<char>::nConversion(const wchar_t*, unsigned, int, int, int, const char*);
template int CXYString<char>::nAffecteToUTF8(const wchar_t*, int);
template int CXYString<wchar_t>::nAffecteToUTF8(const wchar_t*, int);
template int CXYString<char>::nAffecteToUTF8(const char*, int, int);
template int CXYString<wchar_t>::nAffecteToUTF8(const char*, int, int);
template int CXYString<char>::nAffecteUTF16(const uint16_t*, int, int, int, const char*);
template int CXYString<wchar_t>::nAffecteUTF16(const uint16_t*, int);
template int CXYString<char>::nAffecteUTF32(const wchar_t*, int, int, int, const char*);
template int CXYString<wchar_t>::nAffecteUTF32(const wchar_t*, int);
template int CXYString<char>::nAffecteUTF8(const char*, int, int, int, const char*, int*);
template int CXYString<wchar_t>::nAffecteUTF8(const char*, int);
template int CXYString<char>::_nAffecteExplicite(const CXYString<wchar_t>&, int, int, const char*);
template int CXYString<wchar_t>::_nAffecteExplicite(const CXYString<char>&, int, int, const wchar_t*);
template int CXYString<char>::nAffecteConversionExplicite(const CXYString<wchar_t>&, int, int, const char*);
template int CXYString<wchar_t>::nAffecteConversionExplicite(const CXYString<char>&, int, int);
template bool CXYString<char>::bCreateY(wchar_t*&, int) const;
template bool CXYString<wchar_t>::bCreateY(char*&, int) const;

// --- Free helpers -------------------------------------------------------------------------------

CXYString<char> PCWSTR_To_UTF8(const wchar_t* psz) {
    CXYString<char> cl;
    cl.nAffecteToUTF8(psz, -1);
    return cl;
}

CXYString<char> PCWSTR_N_To_UTF8(const wchar_t* psz, int n) {
    CXYString<char> cl;
    // The test keeps a negative count from reaching the conversion, where -1 would read on to the
    // terminator instead of giving an empty string.
    if (n > 0) cl.nAffecteToUTF8(psz, n);
    return cl;
}

CXYString<char> PCWSTR_To_CAString(const wchar_t* psz, int nCodePage, int nLen) {
    CXYString<char> cl;
    cl.__nConversion(psz, nLen, 0, static_cast<int>(__nCodePage(nCodePage)), 0, nullptr);
    return cl;
}

CXYString<char> CWString_To_UTF8(const CXYString<wchar_t>& clSrc) {
    CXYString<char> cl;
    // With UTF-8 as the target a trailing marker is not set apart: it is encoded like the
    // characters before it.
    cl.nAffecteConversionExplicite(clSrc, CP_UTF8, 0, nullptr);
    return cl;
}

CXYString<wchar_t> UTF8_To_CWString(const char* psz) {
    CXYString<wchar_t> cl;
    cl.nAffecteUTF8(psz, -1);
    return cl;
}

CXYString<wchar_t> UTF8_To_CWString(const char* psz, int n) {
    CXYString<wchar_t> cl;
    // Without this test a count of -1 would be taken as a terminated text, as in the overload
    // above.
    if (n > 0) cl.nAffecteUTF8(psz, n);
    return cl;
}

CXYString<wchar_t> PCASTR_To_CWString(const char* psz, int nCodePage, int nLen) {
    CXYString<wchar_t> cl;
    cl.__nConversion(psz, nLen, 0, static_cast<int>(__nCodePage(nCodePage)), 0, nullptr);
    return cl;
}

CXYString<char> PCASTR_N_To_UTF8(const char* psz, int n, int nCodePage) {
    CXYString<char> cl;
    if (psz == nullptr || n <= 0) return cl;
    const UINT nCP = __nCodePage(nCodePage);
    if (nCP == CP_UTF8) {
        cl.__nNew(n, psz, n, 0);
        return cl;
    }
    CXYString<wchar_t> clWide;
    // Code-page text reaches UTF-8 in two steps through a temporary wide string. If the first
    // fails, the second is skipped and the empty result is returned.
    if (clWide.__nConversion(psz, n, 0, static_cast<int>(nCP), 0, nullptr) == 0)
        cl.nAffecteToUTF8(clWide.pszGet(), clWide.nGetLongueur());
    return cl;
}

CXYString<char> PCASTR_To_UTF8(const char* psz, int nCodePage) {
    const size_t n = psz ? strlen(psz) : 0;
    // Tested before the cast to int below; a longer text gives an empty string. A null pointer
    // counts as length 0 and ends the same way.
    if (n > static_cast<size_t>(XYSTR_LONGUEUR_MAX)) return {};
    return PCASTR_N_To_UTF8(psz, static_cast<int>(n), nCodePage);
}

CXYString<char> UTF8_To_CAString(const char* psz, int n, int nCodePage) {
    CXYString<char> cl;
    if (psz == nullptr || n <= 0) return cl;
    const UINT nCP = __nCodePage(nCodePage);
    if (nCP == CP_UTF8) {
        cl.__nNew(n, psz, n, 0);
        return cl;
    }
    CXYString<wchar_t> clWide;
    if (clWide.nAffecteUTF8(psz, n) == 0)
        cl.__nConversion(clWide.pszGet(), clWide.nGetLongueur(), 0, static_cast<int>(nCP), 0, nullptr);
    return cl;
}

// A lone integer after the text is a code page here, whereas in UTF8_To_CWString it is a length.
// Passing a length needs the three-argument form.
CXYString<char> UTF8_To_CAString(const char* psz, int nCodePage) {
    const size_t n = psz ? strlen(psz) : 0;
    if (n > static_cast<size_t>(XYSTR_LONGUEUR_MAX)) return {};
    return UTF8_To_CAString(psz, static_cast<int>(n), nCodePage);
}

CXYString<char> CAString_To_UTF8(const CXYString<char>& clSrc, int nCodePage) {
    const UINT nCP = __nCodePage(nCodePage);
    if (nCP == CP_UTF8) return clSrc;
    CXYString<wchar_t> clWide;
    CXYString<char> cl;
    // The first step turns a narrow trailing marker into the wide one instead of decoding it
    // through the code page; the second then encodes that wide marker as UTF-8 along with the
    // text.
    if (clWide.nAffecteConversionExplicite(clSrc, static_cast<int>(nCP), 0) == 0)
        cl.nAffecteConversionExplicite(clWide, CP_UTF8, 0, nullptr);
    return cl;
}
