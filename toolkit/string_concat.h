// Append-mostly text builders: SQL statements, catalogue queries, connection strings, value dumps
// and error details are assembled by many small appends, then read as one terminated text. The
// buffer comes from the C allocator and grows in whole multiples of the grow step (1,024 characters
// for every builder of the plug-in), so that a long run of appends reallocates rarely. The 8-bit
// builder converts wide, 8-bit and UTF-8 input into its code page on the way in; the wide builder
// converts 8-bit input to wide characters.
//
// The four members are the owners' to read and write: an owner empties a builder by setting its
// length to 0, which keeps the buffer for reuse. A char builder counts bytes, a wchar_t builder wide
// characters. Appends answer false when memory ran out or when a non-empty text converted to
// nothing; nothing is appended then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

template <class T>
class CXYStringConcat {
    static_assert(std::is_same_v<T, char> || std::is_same_v<T, wchar_t>);
    static constexpr bool kWide = std::is_same_v<T, wchar_t>;
    static constexpr bool kNarrow = !kWide;

public:
    static constexpr size_t PAS_DEFAUT = 1024;
    static constexpr T s_szVide[1] = {0};
    static constexpr const T* ChaineVide = s_szVide;

    // A step of 0 is the default step.
    explicit CXYStringConcat(size_t nPas = PAS_DEFAUT) : m_nPas(nPas) {}
    ~CXYStringConcat();
    CXYStringConcat(const CXYStringConcat&) = delete;
    CXYStringConcat& operator=(const CXYStringConcat&) = delete;

    // The text: never null.
    const T* pszGet() const { return m_nLongueur != 0 && m_pData ? m_pData : ChaineVide; }
    intptr_t nGetLongueur() const { return m_nLongueur; }
    // Length 0, the buffer kept. Inline: the commands empty their builders for every value written.
    void Vide() {
        m_nLongueur = 0;
        _Termine();
    }
    // Room for n more characters by the growth rule; false when memory ran out.
    bool _bReserve(size_t n);
    // Room for nPlace more characters, which fnConvertit(pFin) writes at the end of the text; it
    // answers the characters written. False when memory ran out or nothing was written.
    template <class F>
    bool _bAjouteConverti(size_t nPlace, F fnConvertit) {
        if (!_bReserve(nPlace)) return false;
        const auto nProduits = static_cast<intptr_t>(fnConvertit(m_pData + m_nLongueur));
        m_nLongueur += nProduits > 0 ? nProduits : 0;
        _Termine();
        return nProduits > 0;
    }

    // Decimal text; a positive value is left-padded with '0' to nLargeur characters (-1: none).
    bool AddNumber(int nValeur, int nLargeur);
    bool AddNumber(int64_t nValeur, int nLargeur);
    // Upper-case hexadecimal of 2, 4, 8 or 16 digits.
    bool AddNumberHexa(unsigned char n);
    bool AddNumberHexa(unsigned short n);
    bool AddNumberHexa(unsigned int n);
    bool AddNumberHexa(uint64_t n);
    // Eight '0' or '1', most significant bit first when bMSBFirst is not 0.
    bool AddNumberBinary(unsigned char n, int bMSBFirst);
    // Index of the first c (or occurrence of psz) from nStart; -1 when absent or empty.
    intptr_t nPos(T c, intptr_t nStart = 0) const;
    intptr_t nPos(const T* psz, intptr_t nStart = 0) const;
    void Majuscule();
    bool bEstEgal(const T* psz) const;
    // Pads a terminated text with leading '0' to nLargeur characters; the buffer holds nLargeur + 1.
    static void _AddPrefix0(T* psz, int nLargeur);

    // --- wchar_t ---
    bool Add(const wchar_t* psz, intptr_t n) requires kWide;
    bool Add(const wchar_t* psz) requires kWide;
    bool Add(const CXYStringConcat<wchar_t>& cl) requires kWide;
    // Wide builder: 8-bit text of a code page converted. 8-bit builder: the bytes as they are.
    bool AddAnsi(const char* psz, intptr_t n, unsigned nCodePage);
    // Wide builder: as AddAnsi. 8-bit builder: 8-bit text of a code page converted to UTF-8.
    bool AddAnsiToUTF8(const char* psz, intptr_t n, unsigned nCodePage);
    // Wide builder: appended as it is. 8-bit builder: converted to the code page.
    bool AddWide(const wchar_t* psz, intptr_t n, unsigned nCodePage);
    // UTF-8 into this builder's form (wide, or the code page): the characters produced into pOut,
    // which has room for n.
    static intptr_t _nUTF8ToX(const char* psz, intptr_t n, T* pOut, int nCodePage);

    // --- char ---
    // Pads with c up to n bytes.
    bool Complete(size_t n, char c) requires kNarrow;

    T* m_pData = nullptr;
    intptr_t m_nLongueur = 0;
    size_t m_nCapacite = 0;
    size_t m_nPas;

private:
    bool _bAjoute(const T* pt, size_t n);
    // _bAjoute when the buffer has to grow first; kept out of line so that the usual append
    // saves no registers for it.
    [[gnu::noinline]] bool _bAjouteEnGrandissant(const T* pt, size_t n);
    bool _bAjoutePadding(T c, size_t n);
    // nChiffres upper-case hexadecimal digits of n.
    bool _bAjouteHexa(uint64_t n, int nChiffres);
    void _Termine() {
        if (m_pData) m_pData[m_nLongueur] = 0;
    }
};
