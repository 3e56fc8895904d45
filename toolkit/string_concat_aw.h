// The SQL text of one command under construction, kept in the encoding in which it travels: 8-bit
// text of a code page (UTF-8 for a UTF-8 server, for instance) or wide text. Every piece appended
// is converted once, on the way in, into this master form; a reader of the other form (the client
// library takes 8-bit text, dumps and error details wide text) gets it converted on demand, and
// the converted text stays cached until the next change.
//
// Modes: the text code page -2 (CODEPAGE_UNICODE) selects wide mode, where the wide form is the
// master; any other text code page selects 8-bit mode, where the 8-bit form is the master. The
// output code page is the one wide text is written in when the 8-bit form is asked for in wide
// mode, and the one 8-bit input given with code page -1 is read in. A code page of -1 left in place
// is the runtime's current one. The owner sets both code pages right after construction.
//
// Positions and counts given to and answered by the editing and searching operations are in units
// of the master form: bytes in 8-bit mode (also for UTF-8 and double-byte code pages), wide
// characters in wide mode. Callers that build SQL keep positions they obtained from this builder
// (nPos, lengths of the master) and never mix them with positions in the other form. Searching,
// replacing and upper-casing never cut a multi-byte character of the 8-bit form: they work through
// the wide form where the code page needs it.
//
// Appends and edits answer false when memory ran out or a non-empty text could not be converted;
// the text is then left as it was.
#pragma once

#include <cstdint>

#include "toolkit/string_concat.h"
#include "toolkit/tstring.h"

class CTStringConcatAW {
public:
    static constexpr int32_t CODEPAGE_UNICODE = -2;

    CTStringConcatAW() = default;
    CTStringConcatAW(int nCodePageTexte, int nCodePageSortie)
        : m_nCodePageTexte(nCodePageTexte), m_nCodePageSortie(nCodePageSortie) {}
    CTStringConcatAW(const CTStringConcatAW&) = delete;
    CTStringConcatAW& operator=(const CTStringConcatAW&) = delete;

    bool bModeUnicode() const { return m_nCodePageTexte == CODEPAGE_UNICODE; }
    // Both forms emptied, their buffers kept (inline, as the forms' own).
    void Vide() {
        m_clA.Vide();
        m_clW.Vide();
    }

    // --- Reading (never null) ---------------------------------------------------------------------

    const wchar_t* pszGetW();
    const char* pszGetA();
    wchar_t cGetCharW(long i);
    unsigned char cGetCharA(long i);
    // Whether unit i of the master form is a space.
    bool bIsCharSpace(long i) const;
    // Length of the master form, in its units.
    long nGetLongueur() const;

    // --- Appending --------------------------------------------------------------------------------

    bool Add(const wchar_t* psz, long n, unsigned nInutilise = 0);
    bool Add(const CTString& cl);
    // 8-bit text of a code page (-1: the output code page).
    bool Add(const char* psz, long n, unsigned nCodePage);
    bool AddUTF8(const char* psz, long n);
    bool AddNumber(int nValeur, int nLargeur);
    bool AddNumber(int64_t nValeur, int nLargeur);
    bool AddNumberHexa(unsigned char n);
    bool AddNumberHexa(unsigned short n);
    bool AddNumberHexa(unsigned int n);
    bool AddNumberHexa(uint64_t n);

    // --- Editing ----------------------------------------------------------------------------------

    // At a position in master units; at or past the end (or negative) appends. The 8-bit form of the
    // second is in the output code page.
    bool Insert(const wchar_t* psz, long n, long nPos);
    bool Insert(const char* psz, long n, long nPos);
    // n units at nPos (n negative, or past the end: the rest of the text) replaced by the text.
    bool Remplace(long nPos, long n, const wchar_t* psz, long nLen);
    bool Remplace(long nPos, long n, const char* psz, long nLen);
    // Every occurrence from nStart, left to right, never overlapping; the replacement text is not
    // searched again.
    bool Remplace(const wchar_t* pszMotif, long nMotif, const wchar_t* pszRemplacement, long nRemplacement,
                  long nStart);
    bool Remplace(const char* pszMotif, long nMotif, const char* pszRemplacement, long nRemplacement,
                  long nStart);
    void Tronque(long n);
    void Coupe(long nPos, long n);
    void Majuscule();

    // --- Searching (master units; the cache untouched) --------------------------------------------

    long nPos(wchar_t c, long nStart = 0) const;
    long nPos(char c, long nStart = 0) const;
    long nPos(const wchar_t* psz, long nStart = 0) const;
    long nPos(const char* psz, long nStart = 0) const;

    int32_t m_nCodePageTexte = -1;
    int32_t m_nCodePageSortie = -1;
    CXYStringConcat<char> m_clA{1024};
    CXYStringConcat<wchar_t> m_clW{1024};

private:
    unsigned _nCodePageTexte() const;
    unsigned _nCodePageSortie() const;
    // 8-bit text of the output code page in the text code page (8-bit mode) into a builder.
    bool _bSortieVersTexte(const char* psz, long n, CXYStringConcat<char>& clOut) const;
    // First occurrence of bytes in the 8-bit form from nStart, on a character boundary; -1.
    long _nTrouveA(const char* pby, size_t n, long nStart) const;
    // Appends to the master form with the builder's operation and empties the cache.
    template <class F>
    bool _bAjouteAuMaitre(F fAjoute);
    bool _bRemplaceTout(const void* pMotif, size_t nMotif, const void* pRemplacement, size_t nRemplacement,
                        long nStart);
};
