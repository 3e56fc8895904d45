// The plug-in's own wide string: one buffer from the C allocator, owned alone (copies are deep),
// holding the characters and a terminator, or null. Null and a buffer whose first character is zero
// both read as the empty text. The length is not stored: each operation measures it, so a text is
// limited to INT_MAX characters. Positions and counts are in characters, from 0.
//
// Setting and appending size the buffer to exactly the text; shortening operations work in place
// and keep the larger buffer. When the C allocator fails, an operation leaves the string as it was.
// Texts passed in may lie inside the string's own buffer.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdlib>

#include "toolkit/xy_string.h"

// Where Ellipse shortens a text.
enum eELLIPSISPOSITION : int {
    ELLIPSIS_FIN = 0,
    ELLIPSIS_MILIEU = 1,
    ELLIPSIS_DEBUT = 2,
};

class CTString {
public:
    CTString() = default;
    CTString(const wchar_t* psz) { Set(psz); }
    CTString(const wchar_t* psz, long n) { Set(psz, static_cast<unsigned long>(n < 0 ? 0 : n)); }
    // 8-bit text read in code page 1252.
    explicit CTString(const char* psz) { SetANSIEx(psz, -1, 1252); }
    CTString(const wchar_t* pszA, const wchar_t* pszB, const wchar_t* pszC) {
        Set(pszA, pszB, pszC, nullptr);
    }
    CTString(const CTString& cl) { Set(cl.m_psz); }
    CTString(CTString&& cl) noexcept : m_psz(cl.m_psz) { cl.m_psz = nullptr; }
    CTString& operator=(const CTString& cl) {
        if (&cl != this) Set(cl.m_psz);
        return *this;
    }
    CTString& operator=(CTString&& cl) noexcept {
        if (&cl != this) Transfert(cl);
        return *this;
    }
    CTString& operator=(const wchar_t* psz) {
        Set(psz);
        return *this;
    }
    CTString& operator=(wchar_t* psz) {
        Set(psz);
        return *this;
    }
    CTString& operator=(wchar_t c) {
        Set(c);
        return *this;
    }
    // Inline: most strings of a call end empty.
    ~CTString() {
        if (m_psz != nullptr) std::free(m_psz);
    }

    // --- Setting ----------------------------------------------------------------------------------

    void Set(const wchar_t* psz);
    void SetUNICODE(const wchar_t* psz) { Set(psz); }
    void Set(const CXYString<wchar_t>& cl) { Set(cl.ptGetBuffer() ? cl.pszGet() : nullptr); }
    void Set(const CXYString<wchar_t>* pcl) { Set(pcl && pcl->ptGetBuffer() ? pcl->pszGet() : nullptr); }
    // The first min(n, length) characters; the buffer exists even for 0 characters.
    void Set(const wchar_t* psz, unsigned long n);
    // Exactly n characters, zeros included, and a terminator.
    void SetFromBinary(const wchar_t* psz, unsigned long n);
    void Set(const wchar_t* pszA, const wchar_t* pszB, const wchar_t* pszC, const wchar_t* pszD);
    void Set(wchar_t c);
    // 8-bit text of a code page (nLen -1: up to the NUL).
    void SetANSIEx(const char* psz, int nLen, unsigned nCodePage);
    // The standard form of a name (upper case without accents).
    void SetStandard(const wchar_t* psz);
    void SetI4(int n);
    void SetI8(int64_t n);
    // Adopts a terminated buffer from the C allocator.
    void SetBuffer(wchar_t* psz);
    // Moves the other's buffer here; the other becomes null.
    void Transfert(CTString& cl);
    void Vide();
    // No buffer held, not even an empty text: Vide would have nothing to free.
    bool bSansBuffer() const { return m_psz == nullptr; }
    // Reallocates the buffer to n + 1 characters (contents kept up to the smaller size, no
    // terminator written); the new buffer, or null when the allocator failed (the old one stays).
    wchar_t* _SetBufferSize(unsigned long n);

    // The string becomes a part of the text cut at a character; the answer points into the text.
    const wchar_t* pszSetFinPremier(const wchar_t* psz, wchar_t c);
    const wchar_t* pszSetFinPremierExistant(const wchar_t* psz, wchar_t c);
    const wchar_t* pszSetFinDernier(const wchar_t* psz, wchar_t c);
    const wchar_t* pszSetFinDernierExistant(const wchar_t* psz, wchar_t c);
    const wchar_t* pszSetDebutPremier(const wchar_t* psz, wchar_t c);
    const wchar_t* pszSetDebutPremierExistant(const wchar_t* psz, wchar_t c);
    const wchar_t* pszSetDebutDernier(const wchar_t* psz, wchar_t c);
    const wchar_t* pszSetDebutDernierExistant(const wchar_t* psz, wchar_t c);

    // --- Appending and inserting ------------------------------------------------------------------

    void Add(const wchar_t* psz, int n);
    void Add(const wchar_t* psz);
    void Add(const CXYString<wchar_t>& cl) { Add(cl.pszGet(), cl.nGetLongueur()); }
    void Add(const CXYString<wchar_t>* pcl) {
        if (pcl) Add(*pcl);
    }
    void Add(wchar_t c);
    void Add(const wchar_t* pszA, const wchar_t* pszB, const wchar_t* pszC);
    void AddI4(int n);
    void AddI8(int64_t n);
    void AddPrintf(const wchar_t* pszFormat, ...);
    CTString operator+(const wchar_t* psz) const;
    void Insert(wchar_t c);
    // n -1: the whole text; a position at or past the end appends.
    void Insert(const wchar_t* psz, int n, int nPos);
    // Cut or padded with c to exactly n characters.
    void Complete(long n, wchar_t c);

    // --- Reading, comparing, searching ------------------------------------------------------------

    const wchar_t* pszGet() const { return m_psz ? m_psz : L""; }
    int nTaille() const;
    wchar_t cGetChar(long i) const { return m_psz ? m_psz[i] : 0; }
    void SetChar(long i, wchar_t c) {
        if (m_psz) m_psz[i] = c;
    }
    bool bEstEgal(const wchar_t* psz) const;
    // Case (and accents) ignored, through the runtime's locale service.
    bool bEstEgalI(const wchar_t* psz) const;
    bool bEstEgalI(const CTString& cl) const { return bEstEgalI(cl.pszGet()); }
    bool operator==(const wchar_t* psz) const;
    bool operator!=(const wchar_t* psz) const { return !(*this == psz); }
    bool operator==(const CTString& cl) const { return *this == cl.pszGet(); }
    bool operator!=(const CTString& cl) const { return !(*this == cl.pszGet()); }
    bool bCommencePar(const wchar_t* psz) const;
    bool bTerminePar(const wchar_t* psz) const;
    bool bCommenceParI(const wchar_t* psz) const;
    bool bTermineParI(const wchar_t* psz) const;
    bool bTerminePar(wchar_t c) const;
    int nPos(wchar_t c, long nStart = 0) const;
    int nPos(const wchar_t* psz, long nStart = 0) const;
    int nRPos(wchar_t c) const;
    int nRPos(const wchar_t* psz) const;
    int nUpPos(const wchar_t* psz, long nStart = 0) const;
    int nPosParmi(const wchar_t* pszEnsemble) const;
    int nNbOcc(const wchar_t* psz) const;

    // --- Sub-strings ------------------------------------------------------------------------------

    CTString clMilieu(long nPos, long n) const;
    CTString clMilieu(long nPos) const;
    CTString clGauche(long n) const { return clMilieu(0, n); }
    CTString clDroite(long n) const;
    CTString clContientUniquement(const wchar_t* pszEnsemble) const;
    CTString clExclu(const wchar_t* pszEnsemble) const;

    // --- Editing in place -------------------------------------------------------------------------

    void Majuscule();
    void Minuscule();
    void SansAccent();
    void MapStringEx(unsigned nMode);
    // Trailing U+0020 spaces removed.
    void SansEspace();
    void Trim();
    void Trim(wchar_t c);
    void LTrim(wchar_t c);
    void RTrim(wchar_t c);
    void Tronque(long n);
    void TronqueDebut(long n);
    void Coupe(long nPos, long n);
    void Renverse();
    void Remplace(const wchar_t* pszAncien, const wchar_t* pszNouveau, long nStart = 0);
    void RemplaceI(const wchar_t* pszAncien, const wchar_t* pszNouveau, long nStart = 0);
    void Remplace(wchar_t cAncien, wchar_t cNouveau, long nStart = 0);
    void Remplace(long nPos, long n, const wchar_t* psz);
    // U+0020 becomes U+00A0.
    void Insecable();
    void Ellipse(const wchar_t* psz, unsigned long nMax, eELLIPSISPOSITION ePosition);

    // --- Fields of a separated text ---------------------------------------------------------------
    // An empty or null separator text makes the whole text one field.

    bool bExtraitChainePos(long i, const wchar_t* pszSep, const wchar_t** ppszDebut, long* pnLongueur) const;
    bool bExtraitChaine(long i, const wchar_t* pszSep, CTString* pclOut) const;
    bool bExtraitPosTailleChaine(long i, const wchar_t* pszSep, int* pnPos, long* pnLongueur) const;
    bool bExtraitEtRemplaceChaine(long i, const wchar_t* pszSep, const wchar_t* psz);
    bool bExtraitChainePos(unsigned long i, wchar_t cSep, const wchar_t** ppszDebut, long* pnLongueur) const;
    bool bExtraitChaine(unsigned long i, wchar_t cSep, CTString* pclOut) const;
    bool bExtraitChaineTok(long i, const wchar_t* pszDelimiteurs, CTString* pclOut) const;

    // --- Formatting and files ---------------------------------------------------------------------

    // Windows format conventions; answers the characters written, -1 when formatting failed (the
    // string is then empty).
    int FormatV(const wchar_t* pszFormat, va_list args);
    int printf(const wchar_t* pszFormat, ...);
    // Positional inserts (%1$s ...); answers the characters formatted, 0 on failure (the string is
    // then unchanged).
    unsigned FormatMessageW(const wchar_t* pszFormat, ...);
    unsigned FormatMessageV(const wchar_t* pszFormat, va_list args);
    // Windows inserts (%1!s! ...).
    unsigned FormatMessageWin(const wchar_t* pszFormat, ...);
    // clMilieu(nPos, n) read as an unsigned number in a base (digits 0-9, a-z, A-Z).
    uint64_t nVal(int nBase, int nPos, int n) const;
    // The name of a new, empty, unique temporary file, created for the caller (not opened).
    void FichierTemporaire(const wchar_t* pszPrefixe);

protected:
    wchar_t* m_psz = nullptr;

private:
    bool _bDansBuffer(const wchar_t* psz) const;
    const wchar_t* _pszSetPartie(const wchar_t* psz, wchar_t c, bool bDernier, bool bFin, bool bExistant);
    // Replaces the buffer by a new one (the old one freed).
    void _Adopte(wchar_t* psz);
    void _Remplace(const wchar_t* pszAncien, const wchar_t* pszNouveau, long nStart, bool bSansCasse);
};

static_assert(sizeof(CTString) == sizeof(void*));

// A CTString made from a printf-style format.
class CTStringFormat : public CTString {
public:
    CTStringFormat(const wchar_t* pszFormat, ...);
};

// A CTString made from a message text with numbered inserts.
class CTStringFormatMessage : public CTString {
public:
    CTStringFormatMessage(const wchar_t* pszFormat, ...);
};
