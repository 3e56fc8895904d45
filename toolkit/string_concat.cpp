/*
 * Builds a narrow or wide text by appending to one growing block. Plain text goes through
 * _bAjoute, which writes in place when there is room and otherwise lets _bReserve enlarge the
 * block. Conversions between code pages go through _bAjouteConverti, which receives an upper bound
 * on the room and a function that writes the characters and returns their number. The capacity
 * leaves out the terminator, for which one more character is allocated. Appending nothing succeeds
 * without touching the block.
 */
#include "toolkit/string_concat.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "toolkit/code_page_conversion.h"
#include "toolkit/cstring.h"
#include "toolkit/cstring_locale.h"
#include "toolkit/unicode.h"

template <class T>
CXYStringConcat<T>::~CXYStringConcat() {
    free(m_pData);
}

template <class T>
bool CXYStringConcat<T>::_bReserve(size_t n) {
    const size_t nLongueur = static_cast<size_t>(m_nLongueur);
    // Keeps the new length within the signed m_nLongueur and the sum below from wrapping.
    if (n > static_cast<size_t>(INTPTR_MAX) - nLongueur) return false;
    const size_t nBesoin = nLongueur + n;
    if (m_pData != nullptr && m_nCapacite >= nBesoin) return true;
    const size_t nPas = m_nPas != 0 ? m_nPas : PAS_DEFAUT;
    // Whole steps above the need; a long text grows by half its capacity at least, so that a run of
    // appends costs time in proportion to the text and not to its square.
    size_t nCible = nBesoin;
    // With a step of 100 and a capacity of 1000, a need of 1001 aims at 1500 and gets 1600; a need
    // of 1600 is beyond half as much again, so it is the target itself and gets 1700.
    if (m_nCapacite / 2 > nBesoin - m_nCapacite && m_nCapacite <= SIZE_MAX / 4)
        nCible = m_nCapacite + m_nCapacite / 2;
    // The limit is divided rather than the capacity multiplied, so the test itself cannot
    // overflow; it guarantees that (nCapacite + 1) * sizeof(T) fits in a size_t.
    if (nCible / nPas + 1 > (SIZE_MAX / sizeof(T) - 1) / nPas) return false;
    const size_t nCapacite = nPas * (nCible / nPas + 1);
    // The result is kept apart until it is known to be good: when realloc fails, the old block is
    // still valid and the text unchanged.
    auto* p = static_cast<T*>(realloc(m_pData, (nCapacite + 1) * sizeof(T)));
    if (p == nullptr) return false;
    m_pData = p;
    m_nCapacite = nCapacite;
    return true;
}

template <class T>
bool CXYStringConcat<T>::_bAjoute(const T* pt, size_t n) {
    if (n == 0) return true;
    // Room already there, as for most appends while a text is built: the buffer stays where it is,
    // so even a text of our own is read in place, and nothing else needs working out.
    if (m_pData != nullptr && n <= m_nCapacite - static_cast<size_t>(m_nLongueur)) {
        // memmove, since the source may lie in this same buffer. The length is counted, so pt
        // needs no terminator.
        memmove(m_pData + m_nLongueur, pt, n * sizeof(T));
        m_nLongueur += static_cast<intptr_t>(n);
        m_pData[m_nLongueur] = 0;
        return true;
    }
    return _bAjouteEnGrandissant(pt, n);
}

template <class T>
bool CXYStringConcat<T>::_bAjouteEnGrandissant(const T* pt, size_t n) {
    // The text may be our own: found again after the buffer moves.
    const bool bInterne = m_pData && pt >= m_pData && pt <= m_pData + m_nLongueur;
    // A text starting at index 2 of the old block is read from index 2 of the new one. Without the
    // offset, pt would point into memory that realloc may have freed.
    const ptrdiff_t nDecalage = bInterne ? pt - m_pData : 0;
    if (!_bReserve(n)) return false;
    if (bInterne) pt = m_pData + nDecalage;
    memmove(m_pData + m_nLongueur, pt, n * sizeof(T));
    m_nLongueur += static_cast<intptr_t>(n);
    _Termine();
    return true;
}

template <class T>
bool CXYStringConcat<T>::_bAjoutePadding(T c, size_t n) {
    if (n == 0) return true;
    if (!_bReserve(n)) return false;
    for (size_t i = 0; i < n; ++i) m_pData[m_nLongueur + static_cast<intptr_t>(i)] = c;
    m_nLongueur += static_cast<intptr_t>(n);
    _Termine();
    return true;
}

// --- Numbers ------------------------------------------------------------------------------------

template <class T>
bool CXYStringConcat<T>::AddNumber(int nValeur, int nLargeur) {
    return AddNumber(static_cast<int64_t>(nValeur), nLargeur);
}

// Only positive values are padded: 42 with width 5 gives "00042", while -42 gives "-42" and 0
// gives "0". A number longer than the width is written whole.
template <class T>
bool CXYStringConcat<T>::AddNumber(int64_t nValeur, int nLargeur) {
    // The longest value, the smallest int64_t, takes 20 characters with its sign, plus the
    // terminator.
    T sz[24];
    if constexpr (kWide)
        i64tow(nValeur, sz, 10);
    else
        i64toa(nValeur, sz, 10);
    const size_t n = STR_nLength(sz);
    // The zeros go straight to the builder: a wide padding never overflows a local buffer.
    if (nValeur > 0 && nLargeur > 0 && static_cast<size_t>(nLargeur) > n) {
        // Room for the whole width is taken at once, so neither the zeros nor the digits need to
        // grow the block afterwards; that is why the padding's answer is not tested.
        if (!_bReserve(static_cast<size_t>(nLargeur))) return false;
        _bAjoutePadding('0', static_cast<size_t>(nLargeur) - n);
    }
    return _bAjoute(sz, n);
}

namespace {

template <class T>
void __Hexa(T* psz, uint64_t n, int nChiffres) {
    static constexpr char kChiffres[] = "0123456789ABCDEF";
    // Filled from the right, lowest four bits first: 0x2F over 4 digits gives "002F". Bits beyond
    // nChiffres digits are dropped, and psz must hold nChiffres + 1 characters.
    for (int i = nChiffres - 1; i >= 0; --i) {
        psz[i] = static_cast<T>(kChiffres[n & 0xF]);
        n >>= 4;
    }
    psz[nChiffres] = 0;
}

}  // namespace

template <class T>
bool CXYStringConcat<T>::_bAjouteHexa(uint64_t n, int nChiffres) {
    // Sixteen digits for a 64-bit value, plus the terminator.
    T sz[17];
    __Hexa(sz, n, nChiffres);
    return _bAjoute(sz, static_cast<size_t>(nChiffres));
}

template <class T>
bool CXYStringConcat<T>::AddNumberHexa(unsigned char n) {
    // The argument's type sets the width, two digits a byte: 255 gives "FF" here and "000000FF" as
    // an unsigned int.
    return _bAjouteHexa(n, 2);
}

template <class T>
bool CXYStringConcat<T>::AddNumberHexa(unsigned short n) {
    return _bAjouteHexa(n, 4);
}

template <class T>
bool CXYStringConcat<T>::AddNumberHexa(unsigned int n) {
    return _bAjouteHexa(n, 8);
}

template <class T>
bool CXYStringConcat<T>::AddNumberHexa(uint64_t n) {
    return _bAjouteHexa(n, 16);
}

template <class T>
bool CXYStringConcat<T>::AddNumberBinary(unsigned char n, int bMSBFirst) {
    T sz[8];
    for (int i = 0; i < 8; ++i) {
        // 6 gives "00000110" with the highest bit first and "01100000" otherwise.
        const int nBit = bMSBFirst ? 7 - i : i;
        sz[i] = static_cast<T>((n >> nBit) & 1 ? '1' : '0');
    }
    return _bAjoute(sz, 8);
}

template <class T>
void CXYStringConcat<T>::_AddPrefix0(T* psz, int nLargeur) {
    if (psz == nullptr || nLargeur <= 0) return;
    const size_t n = STR_nLength(psz);
    const auto nCible = static_cast<size_t>(nLargeur);
    if (n >= nCible) return;
    // psz must have room for nLargeur + 1 characters. For "42" and width 5, three characters,
    // terminator included, move to index 3, then indexes 0 to 2 receive zeros.
    memmove(psz + (nCible - n), psz, (n + 1) * sizeof(T));
    for (size_t i = 0; i < nCible - n; ++i) psz[i] = '0';
}

// --- Reading ------------------------------------------------------------------------------------

template <class T>
intptr_t CXYStringConcat<T>::nPos(T c, intptr_t nStart) const {
    // A zero character is refused because strchr and wcschr would find the terminator. The empty
    // text is answered first, as it may have no block at all. nStart may equal the length: the
    // search then starts on the terminator and finds nothing.
    if (m_nLongueur == 0 || c == 0 || nStart < 0 || nStart > m_nLongueur) return -1;
    const T* p;
    if constexpr (kWide)
        p = wcschr(m_pData + nStart, c);
    else
        p = strchr(m_pData + nStart, c);
    return p ? p - m_pData : -1;
}

template <class T>
intptr_t CXYStringConcat<T>::nPos(const T* psz, intptr_t nStart) const {
    if (m_nLongueur == 0 || psz == nullptr || nStart < 0 || nStart > m_nLongueur) return -1;
    const T* p;
    if constexpr (kWide)
        p = wcsstr(m_pData + nStart, psz);
    else
        p = strstr(m_pData + nStart, psz);
    // The position counts from the start of the text, not from nStart. An empty psz is found at
    // nStart itself.
    return p ? p - m_pData : -1;
}

template <class T>
void CXYStringConcat<T>::Majuscule() {
    if (m_nLongueur != 0) STR_ToUpper(m_pData);
}

template <class T>
bool CXYStringConcat<T>::bEstEgal(const T* psz) const {
    if (psz == nullptr) psz = ChaineVide;
    if constexpr (kWide)
        return wcscmp(pszGet(), psz) == 0;
    else
        return strcmp(pszGet(), psz) == 0;
}

// --- Appending text -----------------------------------------------------------------------------

template <class T>
bool CXYStringConcat<T>::Add(const wchar_t* psz, intptr_t n) requires kWide {
    if (psz == nullptr || n <= 0) return true;
    return _bAjoute(psz, static_cast<size_t>(n));
}

template <class T>
bool CXYStringConcat<T>::Add(const wchar_t* psz) requires kWide {
    if (psz == nullptr || psz[0] == 0) return true;
    return _bAjoute(psz, wcslen(psz));
}

template <class T>
bool CXYStringConcat<T>::Add(const CXYStringConcat<wchar_t>& cl) requires kWide {
    // cl may be this very builder: _bAjoute reads its own text correctly even when the block
    // moves, so "ab" becomes "abab".
    if (cl.m_nLongueur == 0) return true;
    return _bAjoute(cl.m_pData, static_cast<size_t>(cl.m_nLongueur));
}

template <class T>
bool CXYStringConcat<T>::AddAnsi(const char* psz, intptr_t n, unsigned nCodePage) {
    if (psz == nullptr || n <= 0) return true;
    if constexpr (kNarrow) {
        // Narrow text is taken as it stands; the code page plays no part.
        return _bAjoute(psz, static_cast<size_t>(n));
    } else {
        // A byte never gives more than one wide character: the byte count is room enough.
        if (n > INT32_MAX) return false;
        return _bAjouteConverti(static_cast<size_t>(n), [&](wchar_t* pFin) {
            return MultiByteToWideChar(nCodePage, 0, psz, static_cast<int>(n), pFin, static_cast<int>(n));
        });
    }
}

template <class T>
bool CXYStringConcat<T>::AddAnsiToUTF8(const char* psz, intptr_t n, unsigned nCodePage) {
    if constexpr (kWide) {
        // A wide builder holds no UTF-8, so the bytes are simply converted to wide characters.
        return AddAnsi(psz, n, nCodePage);
    } else {
        if (psz == nullptr || n <= 0) return true;
        // Keeps the bound of four output bytes for each input byte from overflowing.
        if (n > INTPTR_MAX / 4) return false;
        return _bAjouteConverti(4 * static_cast<size_t>(n), [&](char* pFin) {
            return MultiByteToUTF8(nCodePage, psz, static_cast<size_t>(n), pFin, 4 * static_cast<size_t>(n),
                                   0);
        });
    }
}

// In UTF-8, "prix é" has its first five characters copied directly; the converter then gets the
// last one alone, with room for four bytes, of which it fills two.
template <class T>
bool CXYStringConcat<T>::AddWide(const wchar_t* psz, intptr_t n, unsigned nCodePage) {
    if (psz == nullptr || n <= 0) return true;
    if constexpr (kWide) {
        return Add(psz, n);
    } else {
        if (nCodePage == CP_UTF8) {
            // The ASCII characters ahead, most often a whole SQL text, are their own UTF-8: copied
            // without the converter.
            intptr_t nAscii = 0;
            // Eight characters at a time while none of them is beyond ASCII (their bits together
            // tell), then one at a time up to the first that is.
            while (nAscii + 8 <= n) {
                uint32_t nBits = 0;
                for (int i = 0; i < 8; ++i) nBits |= static_cast<uint32_t>(psz[nAscii + i]);
                // A character from 0x80 up sets bit 7 or a higher one, and the combined value
                // keeps it: 0x41 | 0xE9 is 0xE9. The block of eight is then left to the loop
                // below, which finds the exact place.
                if (nBits >= 0x80) break;
                nAscii += 8;
            }
            while (nAscii < n && static_cast<uint32_t>(psz[nAscii]) < 0x80) ++nAscii;
            if (nAscii > 0 && !_bAjouteConverti(static_cast<size_t>(nAscii), [&](char* pFin) {
                    for (intptr_t i = 0; i < nAscii; ++i) pFin[i] = static_cast<char>(psz[i]);
                    return nAscii;
                }))
                return false;
            // From here on the ASCII run belongs to the text: a false answer below does not take
            // it back.
            psz += nAscii;
            n -= nAscii;
            if (n == 0) return true;
        }
        // Applies to what remains after the ASCII run; it keeps 4 * n within the int that the
        // converter takes.
        if (n > INT32_MAX / 4) return false;
        // UTF-8 never takes more than four bytes a character; other code pages may (the shifts of
        // ISO-2022-JP), so their converter is asked.
        const int nPlace = nCodePage == CP_UTF8 ? static_cast<int>(4 * n)
                                                : WideCharToMultiByte(nCodePage, 0, psz, static_cast<int>(n),
                                                                      nullptr, 0, nullptr, nullptr);
        // With another code page, zero is the sizing call's answer for a failure, as n is above
        // zero here.
        if (nPlace <= 0) return false;
        return _bAjouteConverti(static_cast<size_t>(nPlace), [&](char* pFin) {
            return WideCharToMultiByte(nCodePage, 0, psz, static_cast<int>(n), pFin, nPlace, nullptr,
                                       nullptr);
        });
    }
}

// pOut must have room for n characters. The answer is the number written, 0 for empty input or a
// failed wide conversion; the text is not terminated here.
template <class T>
intptr_t CXYStringConcat<T>::_nUTF8ToX(const char* psz, intptr_t n, T* pOut, int nCodePage) {
    if (psz == nullptr || n <= 0 || pOut == nullptr) return 0;
    if constexpr (kWide) {
        if (n > INT32_MAX) return 0;
        const int nProduits =
            MultiByteToWideChar(CP_UTF8, 0, psz, static_cast<int>(n), pOut, static_cast<int>(n));
        return nProduits > 0 ? nProduits : 0;
    } else {
        return static_cast<intptr_t>(UTF8ToMultiByte(static_cast<UINT>(nCodePage), psz,
                                                     static_cast<size_t>(n), pOut, static_cast<size_t>(n), 0,
                                                     nullptr, nullptr));
    }
}

// n is the final length, not the number of characters to add: "abc" completed to 5 gains two, and
// a text already that long is left whole.
template <class T>
bool CXYStringConcat<T>::Complete(size_t n, char c) requires kNarrow {
    const auto nLongueur = static_cast<size_t>(m_nLongueur);
    if (nLongueur >= n) return true;
    if (!_bReserve(n - nLongueur)) return false;
    return _bAjoutePadding(c, n - nLongueur);
}

// The member bodies live in this source, so their code for other sources comes from these two
// instantiations; a further character type would need its own line. Members whose requires clause
// does not hold for the type are left out.
template class CXYStringConcat<char>;
template class CXYStringConcat<wchar_t>;
