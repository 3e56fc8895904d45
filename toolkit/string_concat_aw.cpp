/*
 * Builds one text held in two forms, wide and 8-bit, of which bModeUnicode() tells the master.
 * Appends, edits and searches work on the master; the other form is a derived copy that pszGetW or
 * pszGetA fills on demand when its length is 0. A change to the master must therefore set the
 * derived length to 0, or a reader would get the old text. Two code pages take part: that of the
 * 8-bit master, and the output one, used for 8-bit arguments by default and for the 8-bit copy of
 * a wide master. Edits and searches count positions in master units.
 */
#include "toolkit/string_concat_aw.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <type_traits>
#include <utility>

#include "toolkit/code_page_conversion.h"
#include "toolkit/cstring.h"
#include "toolkit/cstring_locale.h"
#include "toolkit/unicode.h"
#include "toolkit/xy_string.h"

namespace {

// Code pages other than UTF-8 whose characters may take several bytes, with bytes below 0x80 as
// second bytes or stateful escapes: a byte search there may start or end inside a character.
bool __bMultiOctetAmbigu(unsigned nCodePage) {
    switch (nCodePage) {
        case 932:
        case 936:
        case 949:
        case 950:
        case 1361:
        case 20932:
        case 20936:
        case 50220:
        case 51949:
        case 54936:
            return true;
        default:
            return false;
    }
}

// Replaces n units at nPos (n past the end: the rest) by nLen units of pt.
template <class T>
bool __bRemplacePlage(CXYStringConcat<T>& cl, size_t nPos, size_t n, const T* pt, size_t nLen) {
    // pt must not point into cl: reserving may move the buffer, and the memmove may overwrite the
    // source before it is copied. The callers pass temporaries for that reason. A position past
    // the end changes nothing and still counts as success.
    const auto nLongueur = static_cast<size_t>(cl.m_nLongueur);
    if (nPos > nLongueur) return true;
    if (n > nLongueur - nPos) n = nLongueur - nPos;
    // Only the growth is reserved, and before anything moves, so a failure leaves the text as it
    // was. m_pData has to be read after this call.
    if (nLen > n && !cl._bReserve(nLen - n)) return false;
    if (cl.m_pData == nullptr) return nLen == 0;
    // The tail moves first, because the new units may land on it, and by memmove because the two
    // ranges can overlap. In "abcdef", replacing 1 unit at 2 by "XYZ" moves "def" from 3 to 5,
    // writes "XYZ" at 2 and gives the length 6 - 1 + 3 = 8.
    memmove(cl.m_pData + nPos + nLen, cl.m_pData + nPos + n, (nLongueur - nPos - n) * sizeof(T));
    if (nLen) memcpy(cl.m_pData + nPos, pt, nLen * sizeof(T));
    cl.m_nLongueur = static_cast<intptr_t>(nLongueur - n + nLen);
    cl.m_pData[cl.m_nLongueur] = 0;
    return true;
}

// Units that replacing n units at nPos removes from a text of nLongueur units (n negative or past
// the end: the rest).
size_t __nOtes(long nLongueur, long nPos, long n) {
    // nPos must already lie within 0 and nLongueur, which the callers check, or the difference
    // would be negative. With a length of 10 and nPos 7, an n of 2 gives 2, while 5 and -1 both
    // give 3.
    return n < 0 || n > nLongueur - nPos ? static_cast<size_t>(nLongueur - nPos) : static_cast<size_t>(n);
}

// An insertion is the replacement of 0 units, so the tail from nOu on shifts by n. A position past
// the end appends, whereas __bRemplacePlage alone would ignore it.
template <class T>
bool __bInsere(CXYStringConcat<T>& cl, const T* pt, size_t n, long nPos) {
    // Compared unsigned: a negative position appends too.
    const auto nLongueur = static_cast<size_t>(cl.m_nLongueur);
    const size_t nOu = static_cast<unsigned long>(nPos) < nLongueur ? static_cast<size_t>(nPos) : nLongueur;
    return __bRemplacePlage(cl, nOu, 0, pt, n);
}

// Removes n units at nPos. A negative n changes nothing here, while the Remplace methods that take
// a position read it as the rest of the text. A negative position becomes 0 and n is not shortened
// for it.
template <class T>
void __Coupe(CXYStringConcat<T>& cl, long nPos, long n) {
    const long nLongueur = static_cast<long>(cl.m_nLongueur);
    if (nPos > nLongueur || n < 0 || cl.m_pData == nullptr) return;
    if (nPos < 0) nPos = 0;
    if (nPos + n <= nLongueur) {
        __bRemplacePlage(cl, static_cast<size_t>(nPos), static_cast<size_t>(n),
                         static_cast<const T*>(nullptr), 0);
        return;
    }
    // The range reaches past the end, so the text simply ends at nPos: a length of 10 with nPos 7
    // and n 5 leaves 7 units.
    cl.m_nLongueur = nPos;
    cl.m_pData[nPos] = 0;
}

// First occurrence of n units at or after nStart; -1.
template <class T>
long __nTrouve(const T* pData, size_t nLongueur, const T* pMotif, size_t n, size_t nStart) {
    // nStart is compared with the length before the subtraction, which is unsigned and would wrap
    // otherwise. An empty pattern counts as absent.
    if (n == 0 || pData == nullptr || nStart > nLongueur || nLongueur - nStart < n) return -1;
    // The search works on bytes, so a wide pattern can match across two characters. With 2-byte
    // little-endian characters, the text 00 41 00 42 contains the pattern 41 00 at byte 1, which
    // is no character position; the loop then goes on from byte 2.
    const void* p = xmemmem(pData + nStart, (nLongueur - nStart) * sizeof(T), pMotif, n * sizeof(T));
    // A byte match inside wide text must also start on a character.
    while (p != nullptr &&
           (static_cast<const unsigned char*>(p) - reinterpret_cast<const unsigned char*>(pData)) %
                   static_cast<ptrdiff_t>(sizeof(T)) !=
               0) {
        // One byte further and not one pattern further, so that a properly aligned match
        // overlapping the rejected one is still found.
        const auto* pSuite = static_cast<const unsigned char*>(p) + 1;
        const auto* pFin = reinterpret_cast<const unsigned char*>(pData + nLongueur);
        p = xmemmem(pSuite, static_cast<size_t>(pFin - pSuite), pMotif, n * sizeof(T));
    }
    if (p == nullptr) return -1;
    return static_cast<long>(static_cast<const T*>(p) - pData);
}

}  // namespace

unsigned CTStringConcatAW::_nCodePageTexte() const {
    // -1 stands for the current code page, which is asked for again at each call and not stored.
    return static_cast<unsigned>(m_nCodePageTexte == -1 ? STR_nGetCurrentCodePage() : m_nCodePageTexte);
}

unsigned CTStringConcatAW::_nCodePageSortie() const {
    return static_cast<unsigned>(m_nCodePageSortie == -1 ? STR_nGetCurrentCodePage() : m_nCodePageSortie);
}

// --- Reading ------------------------------------------------------------------------------------

const wchar_t* CTStringConcatAW::pszGetW() {
    // The wide copy is built when it is marked stale (length 0) and the master has text. A
    // conversion that fails leaves it empty: the caller gets the empty text and the next call
    // tries again. The pointer answered is good until the text next changes.
    if (!bModeUnicode() && m_clW.m_nLongueur == 0 && m_clA.m_nLongueur != 0) {
        const auto n = static_cast<int32_t>(m_clA.m_nLongueur);
        m_clW.AddAnsi(m_clA.m_pData, n, _nCodePageTexte());
    }
    return m_clW.pszGet();
}

const char* CTStringConcatAW::pszGetA() {
    // Mirror of pszGetW, but the copy is written in the output code page. When the 8-bit form is
    // the master it is answered as it stands, in the code page of the text.
    if (bModeUnicode() && m_clA.m_nLongueur == 0 && m_clW.m_nLongueur != 0) {
        const auto n = static_cast<int32_t>(m_clW.m_nLongueur);
        m_clA.AddWide(m_clW.m_pData, n, _nCodePageSortie());
    }
    return m_clA.pszGet();
}

wchar_t CTStringConcatAW::cGetCharW(long i) {
    // Called for its effect of filling the wide form. The index counts wide characters even when
    // the master is 8-bit, so it may differ from a position given by nPos, which counts bytes
    // then.
    pszGetW();
    return i >= 0 && i < m_clW.m_nLongueur ? m_clW.m_pData[i] : 0;
}

unsigned char CTStringConcatAW::cGetCharA(long i) {
    // With a wide master the index counts bytes of the output copy. The byte is answered unsigned,
    // so that 0xE9 comes out as 233 and not as a negative number.
    pszGetA();
    return i >= 0 && i < m_clA.m_nLongueur ? static_cast<unsigned char>(m_clA.m_pData[i]) : 0;
}

bool CTStringConcatAW::bIsCharSpace(long i) const {
    if (i < 0 || i >= nGetLongueur()) return false;
    // Reads the master directly, so i is a master position and no copy is built. The bounds test
    // above also keeps an empty builder, whose buffer may be null, from being read.
    return bModeUnicode() ? m_clW.m_pData[i] == L' ' : m_clA.m_pData[i] == ' ';
}

long CTStringConcatAW::nGetLongueur() const {
    return static_cast<long>(bModeUnicode() ? m_clW.m_nLongueur : m_clA.m_nLongueur);
}

// --- Appending ----------------------------------------------------------------------------------

bool CTStringConcatAW::Add(const wchar_t* psz, long n, unsigned) {
    // Null or empty input is a success that changes nothing, so the derived copy stays valid too.
    if (psz == nullptr || n <= 0) return true;
    if (bModeUnicode()) {
        // Setting the length is enough to mark the copy stale: pszGet answers the empty text at
        // length 0, and the next conversion writes from the start of the kept buffer.
        m_clA.m_nLongueur = 0;
        return m_clW.Add(psz, n);
    }
    const bool bOk = m_clA.AddWide(psz, n, _nCodePageTexte());
    m_clW.m_nLongueur = 0;
    return bOk;
}

bool CTStringConcatAW::Add(const CTString& cl) {
    return Add(cl.pszGet(), cl.nTaille(), static_cast<unsigned>(-1));
}

bool CTStringConcatAW::_bSortieVersTexte(const char* psz, long n, CXYStringConcat<char>& clOut) const {
    const unsigned nSortie = _nCodePageSortie(), nTexte = _nCodePageTexte();
    // Same code page: the bytes are copied as they are, and the code page argument 0 plays no part
    // in an 8-bit builder.
    if (nSortie == nTexte) return clOut.AddAnsi(psz, n, 0);
    if (nTexte == CP_UTF8) return clOut.AddAnsiToUTF8(psz, n, nSortie);
    // Neither equal nor UTF-8 as target: the text goes through wide characters, for example from
    // 1252 to 932. The constructor takes a grow step, so a step of n + 1 lets a single allocation
    // hold the text.
    CXYStringConcat<wchar_t> clWide(static_cast<size_t>(n) + 1);
    return clWide.AddAnsi(psz, n, nSortie) && clOut.AddWide(clWide.m_pData, clWide.m_nLongueur, nTexte);
}

bool CTStringConcatAW::Add(const char* psz, long n, unsigned nCodePage) {
    if (psz == nullptr || n <= 0) return true;
    // -1 means that the caller named no code page; the bytes are then taken to be in the output
    // code page, not in that of the text.
    const unsigned nCP = nCodePage == static_cast<unsigned>(-1) ? _nCodePageSortie() : nCodePage;
    if (bModeUnicode()) {
        m_clA.m_nLongueur = 0;
        return m_clW.AddAnsi(psz, n, nCP);
    }
    const unsigned nTexte = _nCodePageTexte();
    bool bOk;
    if (nCP == nTexte) {
        bOk = m_clA.AddAnsi(psz, n, 0);
    } else if (nTexte == CP_UTF8) {
        bOk = m_clA.AddAnsiToUTF8(psz, n, nCP);
    } else {
        CXYString<wchar_t> clWide;
        // The length is tested before the cast to int, which would cut a larger value. An answer
        // of 0 from __nConversion is taken as success, and AddWide runs only after it.
        bOk = n <= INT_MAX &&
              clWide.__nConversion(psz, static_cast<int>(n), 0, static_cast<int>(nCP), 0) == 0 &&
              m_clA.AddWide(clWide.pszGet(), clWide.nGetLongueur(), nTexte);
    }
    m_clW.m_nLongueur = 0;
    return bOk;
}

bool CTStringConcatAW::AddUTF8(const char* psz, long n) {
    if (psz == nullptr || n <= 0) return true;
    if (bModeUnicode()) {
        m_clA.m_nLongueur = 0;
        // n places are enough: a UTF-8 sequence of 1, 2 or 3 bytes gives one wide character and
        // one of 4 bytes gives at most two, so there are never more characters than bytes.
        return m_clW._bAjouteConverti(static_cast<size_t>(n), [&](wchar_t* pFin) {
            return CXYStringConcat<wchar_t>::_nUTF8ToX(psz, n, pFin, CP_UTF8);
        });
    }
    const unsigned nTexte = _nCodePageTexte();
    bool bOk;
    if (nTexte == CP_UTF8)
        bOk = m_clA.AddAnsi(psz, n, 0);
    else {
        // The converter says how much room the text takes: some code pages (GB18030, ISO-2022-JP)
        // need more bytes than the UTF-8 source has.
        const size_t nPlace =
            UTF8ToMultiByte(nTexte, psz, static_cast<size_t>(n), nullptr, 0, 0, nullptr, nullptr);
        // A measured size of 0 means that the text cannot be converted; the append then fails with
        // the master unchanged. The second call gets the same input and exactly the measured room.
        bOk = nPlace > 0 && m_clA._bAjouteConverti(nPlace, [&](char* pFin) {
            return UTF8ToMultiByte(nTexte, psz, static_cast<size_t>(n), pFin, nPlace, 0, nullptr, nullptr);
        });
    }
    m_clW.m_nLongueur = 0;
    return bOk;
}

// Marks the derived form stale, then hands the master to fAjoute. The two builders have different
// types, so fAjoute has to be a generic lambda that compiles for both.
template <class F>
bool CTStringConcatAW::_bAjouteAuMaitre(F fAjoute) {
    if (bModeUnicode()) {
        m_clA.m_nLongueur = 0;
        return fAjoute(m_clW);
    }
    m_clW.m_nLongueur = 0;
    return fAjoute(m_clA);
}

bool CTStringConcatAW::AddNumber(int nValeur, int nLargeur) {
    return AddNumber(static_cast<int64_t>(nValeur), nLargeur);
}

bool CTStringConcatAW::AddNumber(int64_t nValeur, int nLargeur) {
    return _bAjouteAuMaitre([&](auto& cl) { return cl.AddNumber(nValeur, nLargeur); });
}

// The hexadecimal overloads are not folded into the 64-bit one, because the type of n sets the
// number of digits: 10 gives "0A" as an unsigned char but "000000000000000A" as a uint64_t.
bool CTStringConcatAW::AddNumberHexa(unsigned char n) {
    return _bAjouteAuMaitre([&](auto& cl) { return cl.AddNumberHexa(n); });
}

bool CTStringConcatAW::AddNumberHexa(unsigned short n) {
    return _bAjouteAuMaitre([&](auto& cl) { return cl.AddNumberHexa(n); });
}

bool CTStringConcatAW::AddNumberHexa(unsigned int n) {
    return _bAjouteAuMaitre([&](auto& cl) { return cl.AddNumberHexa(n); });
}

bool CTStringConcatAW::AddNumberHexa(uint64_t n) {
    return _bAjouteAuMaitre([&](auto& cl) { return cl.AddNumberHexa(n); });
}

// --- Editing ------------------------------------------------------------------------------------

bool CTStringConcatAW::Insert(const wchar_t* psz, long n, long nPos) {
    if (psz == nullptr || n <= 0) return true;
    if (bModeUnicode()) {
        m_clA.m_nLongueur = 0;
        CXYStringConcat<wchar_t> clCopie(static_cast<size_t>(n));  // the text may be ours
        return clCopie.Add(psz, n) && __bInsere(m_clW, clCopie.m_pData, static_cast<size_t>(n), nPos);
    }
    // The position stays in master units, hence bytes here, although psz is wide. The grow step
    // allows 4 bytes for each wide character. The text is converted before the master is touched,
    // so a failed conversion inserts nothing.
    CXYStringConcat<char> clTexte(4 * static_cast<size_t>(n));
    bool bOk = clTexte.AddWide(psz, n, _nCodePageTexte());
    if (bOk && clTexte.m_nLongueur > 0)
        bOk = __bInsere(m_clA, clTexte.m_pData, static_cast<size_t>(clTexte.m_nLongueur), nPos);
    m_clW.m_nLongueur = 0;
    return bOk;
}

bool CTStringConcatAW::Insert(const char* psz, long n, long nPos) {
    if (psz == nullptr || n <= 0) return true;
    if (bModeUnicode()) {
        m_clA.m_nLongueur = 0;
        CXYStringConcat<wchar_t> clWide(static_cast<size_t>(n) + 1);
        return clWide.AddAnsi(psz, n, _nCodePageSortie()) &&
               __bInsere(m_clW, clWide.m_pData, static_cast<size_t>(clWide.m_nLongueur), nPos);
    }
    CXYStringConcat<char> clTexte(static_cast<size_t>(n) + 1);
    bool bOk = _bSortieVersTexte(psz, n, clTexte);
    if (bOk && clTexte.m_nLongueur > 0)
        bOk = __bInsere(m_clA, clTexte.m_pData, static_cast<size_t>(clTexte.m_nLongueur), nPos);
    m_clW.m_nLongueur = 0;
    return bOk;
}

bool CTStringConcatAW::Remplace(long nPos, long n, const wchar_t* psz, long nLen) {
    const long nLongueur = nGetLongueur();
    // An empty text stays empty, even for position 0, and a position outside the text is ignored;
    // both answer true. A position equal to the length of a non-empty text is accepted and
    // appends, since __nOtes gives 0 there.
    if (nLongueur == 0 || nPos < 0 || nPos > nLongueur) return true;
    if (psz == nullptr || nLen < 0) nLen = 0;
    const size_t nOtes = __nOtes(nLongueur, nPos, n);
    if (bModeUnicode()) {
        m_clA.m_nLongueur = 0;
        CXYStringConcat<wchar_t> clCopie(static_cast<size_t>(nLen) + 1);
        return clCopie.Add(psz, nLen) && __bRemplacePlage(m_clW, static_cast<size_t>(nPos), nOtes,
                                                          clCopie.m_pData, static_cast<size_t>(nLen));
    }
    // With nLen at 0 the temporary stays empty and the call only removes the range. The number of
    // bytes put in is the converted length, which may differ from nLen.
    CXYStringConcat<char> clTexte(4 * static_cast<size_t>(nLen) + 1);
    bool bOk = clTexte.AddWide(psz, nLen, _nCodePageTexte()) &&
               __bRemplacePlage(m_clA, static_cast<size_t>(nPos), nOtes, clTexte.m_pData,
                                static_cast<size_t>(clTexte.m_nLongueur));
    m_clW.m_nLongueur = 0;
    return bOk;
}

bool CTStringConcatAW::Remplace(long nPos, long n, const char* psz, long nLen) {
    const long nLongueur = nGetLongueur();
    if (nLongueur == 0 || nPos < 0 || nPos > nLongueur) return true;
    if (psz == nullptr || nLen < 0) nLen = 0;
    const size_t nOtes = __nOtes(nLongueur, nPos, n);
    if (bModeUnicode()) {
        m_clA.m_nLongueur = 0;
        CXYStringConcat<wchar_t> clWide(static_cast<size_t>(nLen) + 1);
        return clWide.AddAnsi(psz, nLen, _nCodePageSortie()) &&
               __bRemplacePlage(m_clW, static_cast<size_t>(nPos), nOtes, clWide.m_pData,
                                static_cast<size_t>(clWide.m_nLongueur));
    }
    CXYStringConcat<char> clTexte(static_cast<size_t>(nLen) + 1);
    // An empty replacement is a removal and skips the conversion, since psz may be null then. If a
    // conversion fails, && stops before the master is changed.
    const bool bOk = (nLen == 0 || _bSortieVersTexte(psz, nLen, clTexte)) &&
                     __bRemplacePlage(m_clA, static_cast<size_t>(nPos), nOtes, clTexte.m_pData,
                                      static_cast<size_t>(clTexte.m_nLongueur));
    m_clW.m_nLongueur = 0;
    return bOk;
}

bool CTStringConcatAW::_bRemplaceTout(const void* pMotif, size_t nMotif, const void* pRemplacement,
                                      size_t nRemplacement, long nStart) {
    // One pass over the text: each occurrence found after the end of the previous one, as searching
    // again after each replacement would find them, with the tail moved once.
    auto Remplace = [&](auto& cl, auto pTrouve) -> bool {
        using T = std::remove_reference_t<decltype(*cl.m_pData)>;
        // The two void pointers must hold units of the master's type, and nMotif and nRemplacement
        // count those units. Neither may point into the master, which is written in place below or
        // gives up its buffer.
        const auto* ptRemplacement = static_cast<const T*>(pRemplacement);
        const auto nLongueur = static_cast<size_t>(cl.m_nLongueur);
        // A pattern longer than the text or a start outside it means nothing to replace, which is
        // a success.
        if (nMotif == 0 || nMotif > nLongueur || nStart < 0 || static_cast<size_t>(nStart) > nLongueur)
            return true;
        long nTrouve = pTrouve(nStart);
        if (nTrouve < 0) return true;
        if (nRemplacement == nMotif) {
            // Equal lengths leave the other positions unchanged, so the master is overwritten in
            // place. The search resumes after the replacement, so a replacement that contains the
            // pattern is not replaced again.
            for (; nTrouve >= 0; nTrouve = pTrouve(nTrouve + static_cast<long>(nMotif)))
                memcpy(cl.m_pData + nTrouve, ptRemplacement, nMotif * sizeof(T));
            return true;
        }
        // The result is built apart while the master stays intact for the searches. Replacing ","
        // by "; " in "a,b,c": the match at 1 copies "a" and "; " and sets nSuite to 2, the match
        // at 3 copies "b" and "; " and sets it to 4, and the tail "c" gives "a; b; c".
        CXYStringConcat<T> clResultat(nLongueur + 1);
        size_t nSuite = 0;
        for (; nTrouve >= 0; nTrouve = pTrouve(nTrouve + static_cast<long>(nMotif))) {
            const auto nOu = static_cast<size_t>(nTrouve);
            // Room for the untouched stretch and the replacement together, so neither copy below
            // needs a check. On failure the master still holds the whole old text.
            if (!clResultat._bReserve(nOu - nSuite + nRemplacement)) return false;
            memcpy(clResultat.m_pData + clResultat.m_nLongueur, cl.m_pData + nSuite,
                   (nOu - nSuite) * sizeof(T));
            clResultat.m_nLongueur += static_cast<intptr_t>(nOu - nSuite);
            if (nRemplacement)
                memcpy(clResultat.m_pData + clResultat.m_nLongueur, ptRemplacement,
                       nRemplacement * sizeof(T));
            clResultat.m_nLongueur += static_cast<intptr_t>(nRemplacement);
            nSuite = nOu + nMotif;
        }
        if (!clResultat._bReserve(nLongueur - nSuite)) return false;
        memcpy(clResultat.m_pData + clResultat.m_nLongueur, cl.m_pData + nSuite,
               (nLongueur - nSuite) * sizeof(T));
        clResultat.m_nLongueur += static_cast<intptr_t>(nLongueur - nSuite);
        clResultat.m_pData[clResultat.m_nLongueur] = 0;
        // The builders exchange their buffers: the result becomes the master.
        std::swap(cl.m_pData, clResultat.m_pData);
        std::swap(cl.m_nLongueur, clResultat.m_nLongueur);
        std::swap(cl.m_nCapacite, clResultat.m_nCapacite);
        return true;
    };
    if (bModeUnicode()) {
        return Remplace(m_clW, [&](long nDepuis) {
            return __nTrouve(m_clW.m_pData, static_cast<size_t>(m_clW.m_nLongueur),
                             static_cast<const wchar_t*>(pMotif), nMotif, static_cast<size_t>(nDepuis));
        });
    }
    return Remplace(
        m_clA, [&](long nDepuis) { return _nTrouveA(static_cast<const char*>(pMotif), nMotif, nDepuis); });
}

bool CTStringConcatAW::Remplace(const wchar_t* pszMotif, long nMotif, const wchar_t* pszRemplacement,
                                long nRemplacement, long nStart) {
    if (pszRemplacement == nullptr || nRemplacement < 0) nRemplacement = 0;
    if (bModeUnicode()) {
        m_clA.m_nLongueur = 0;
        if (pszMotif == nullptr || nMotif <= 0 || m_clW.m_nLongueur == 0) return true;
        // Arguments taken from the text itself are copied before it changes.
        CXYStringConcat<wchar_t> clMotif(static_cast<size_t>(nMotif) + 1),
            clRemplacement(static_cast<size_t>(nRemplacement) + 1);
        if (!clMotif.Add(pszMotif, nMotif) || !clRemplacement.Add(pszRemplacement, nRemplacement))
            return false;
        return _bRemplaceTout(clMotif.m_pData, static_cast<size_t>(nMotif), clRemplacement.m_pData,
                              static_cast<size_t>(nRemplacement), nStart);
    }
    bool bOk = true;
    if (pszMotif != nullptr && nMotif > 0 && m_clA.m_nLongueur != 0) {
        const unsigned nTexte = _nCodePageTexte();
        CXYStringConcat<char> clMotif(4 * static_cast<size_t>(nMotif) + 1),
            clRemplacement(4 * static_cast<size_t>(nRemplacement) + 1);
        // Pattern and replacement must be in the code page of the text, as the comparison is made
        // on its bytes. If either conversion fails, the text is left alone and the answer is
        // false.
        bOk = clMotif.AddWide(pszMotif, nMotif, nTexte) &&
              clRemplacement.AddWide(pszRemplacement, nRemplacement, nTexte);
        if (bOk && clMotif.m_nLongueur > 0)
            bOk = _bRemplaceTout(clMotif.m_pData, static_cast<size_t>(clMotif.m_nLongueur),
                                 clRemplacement.m_pData, static_cast<size_t>(clRemplacement.m_nLongueur),
                                 nStart);
    }
    m_clW.m_nLongueur = 0;
    return bOk;
}

bool CTStringConcatAW::Remplace(const char* pszMotif, long nMotif, const char* pszRemplacement,
                                long nRemplacement, long nStart) {
    if (pszRemplacement == nullptr || nRemplacement < 0) nRemplacement = 0;
    if (bModeUnicode()) {
        m_clA.m_nLongueur = 0;
        if (pszMotif == nullptr || nMotif <= 0 || m_clW.m_nLongueur == 0) return true;
        const unsigned nSortie = _nCodePageSortie();
        CXYStringConcat<wchar_t> clMotif(static_cast<size_t>(nMotif) + 1),
            clRemplacement(static_cast<size_t>(nRemplacement) + 1);
        if (!clMotif.AddAnsi(pszMotif, nMotif, nSortie) ||
            !clRemplacement.AddAnsi(pszRemplacement, nRemplacement, nSortie))
            return false;
        if (clMotif.m_nLongueur == 0) return true;
        return _bRemplaceTout(clMotif.m_pData, static_cast<size_t>(clMotif.m_nLongueur),
                              clRemplacement.m_pData, static_cast<size_t>(clRemplacement.m_nLongueur),
                              nStart);
    }
    bool bOk = true;
    if (pszMotif != nullptr && nMotif > 0 && m_clA.m_nLongueur != 0) {
        CXYStringConcat<char> clMotif(static_cast<size_t>(nMotif) + 1),
            clRemplacement(static_cast<size_t>(nRemplacement) + 1);
        // The replacement may be null with a length of 0, which removes the occurrences; it must
        // not go through the conversion.
        bOk = _bSortieVersTexte(pszMotif, nMotif, clMotif) &&
              (nRemplacement == 0 || _bSortieVersTexte(pszRemplacement, nRemplacement, clRemplacement));
        if (bOk && clMotif.m_nLongueur > 0)
            bOk = _bRemplaceTout(clMotif.m_pData, static_cast<size_t>(clMotif.m_nLongueur),
                                 clRemplacement.m_pData, static_cast<size_t>(clRemplacement.m_nLongueur),
                                 nStart);
    }
    m_clW.m_nLongueur = 0;
    return bOk;
}

void CTStringConcatAW::Tronque(long n) {
    // Compared with the master's own length: positions are in master units.
    const long nLongueur = nGetLongueur();
    if (n > nLongueur) return;
    if (bModeUnicode()) {
        m_clA.m_nLongueur = 0;
        if (m_clW.m_pData == nullptr) return;
        // Zero and negative lengths both empty the text, with the buffer kept. In 8-bit mode n
        // counts bytes, and nothing here moves it back to the start of a character.
        m_clW.m_nLongueur = n <= 0 ? 0 : n;
        m_clW.m_pData[m_clW.m_nLongueur] = 0;
        return;
    }
    if (m_clA.m_pData != nullptr) {
        m_clA.m_nLongueur = n <= 0 ? 0 : n;
        m_clA.m_pData[m_clA.m_nLongueur] = 0;
    }
    m_clW.m_nLongueur = 0;
}

void CTStringConcatAW::Coupe(long nPos, long n) {
    // Tested before either form is touched, so a call that cuts nothing leaves the derived copy
    // valid.
    if (nPos > nGetLongueur()) return;
    if (bModeUnicode()) {
        m_clA.m_nLongueur = 0;
        __Coupe(m_clW, nPos, n);
        return;
    }
    __Coupe(m_clA, nPos, n);
    m_clW.m_nLongueur = 0;
}

void CTStringConcatAW::Majuscule() {
    if (bModeUnicode()) {
        m_clA.m_nLongueur = 0;
        m_clW.Majuscule();
        return;
    }
    if (m_clA.m_nLongueur == 0) return;
    // Upper case is a matter of characters, not bytes: the text goes through its wide form, and a
    // capital that the code page cannot write keeps its small letter.
    const unsigned nTexte = _nCodePageTexte();
    CXYStringConcat<wchar_t> clWide(static_cast<size_t>(m_clA.m_nLongueur) + 1);
    if (m_clA.m_nLongueur > INT32_MAX || !clWide.AddAnsi(m_clA.m_pData, m_clA.m_nLongueur, nTexte)) {
        // Bytes that do not convert: in UTF-8 the ASCII letters are still safe to change.
        if (nTexte == CP_UTF8)
            for (intptr_t i = 0; i < m_clA.m_nLongueur; ++i)
                if (m_clA.m_pData[i] >= 'a' && m_clA.m_pData[i] <= 'z') m_clA.m_pData[i] -= 'a' - 'A';
        m_clW.m_nLongueur = 0;
        return;
    }
    // A second copy takes the capitals, because the loop below compares them with the original
    // letters and puts some of those back.
    CXYStringConcat<wchar_t> clMaj(static_cast<size_t>(clWide.m_nLongueur) + 1);
    if (!clMaj.Add(clWide.m_pData, clWide.m_nLongueur)) return;
    STR_ToUpperBuff(clMaj.m_pData, static_cast<size_t>(clMaj.m_nLongueur));
    // UTF-8 can write every capital, so it needs no test. WideCharToMultiByte also refuses both
    // the no-best-fit flag and the default-character result for that code page.
    if (nTexte != CP_UTF8) {
        for (intptr_t i = 0; i < clMaj.m_nLongueur; ++i) {
            // Letters that did not change came from this code page, and ASCII is taken as
            // writable, so the costly call is made just for the remaining characters.
            if (clMaj.m_pData[i] == clWide.m_pData[i] || clMaj.m_pData[i] < 0x80) continue;
            char sz[8];
            BOOL bDefaut = FALSE;
            // Without a close look-alike either: Windows would write the capital Ÿ as Y in Latin-1.
            if (WideCharToMultiByte(nTexte, WC_NO_BEST_FIT_CHARS, clMaj.m_pData + i, 1, sz, sizeof sz, nullptr,
                                    &bDefaut) <= 0 ||
                bDefaut)
                clMaj.m_pData[i] = clWide.m_pData[i];
        }
    }
    CXYStringConcat<char> clResultat(static_cast<size_t>(m_clA.m_nLongueur) + 1);
    if (clResultat.AddWide(clMaj.m_pData, clMaj.m_nLongueur, nTexte)) {
        std::swap(m_clA.m_pData, clResultat.m_pData);
        std::swap(m_clA.m_nLongueur, clResultat.m_nLongueur);
        std::swap(m_clA.m_nCapacite, clResultat.m_nCapacite);
    }
    m_clW.m_nLongueur = 0;
}

// --- Searching ----------------------------------------------------------------------------------

long CTStringConcatAW::_nTrouveA(const char* pby, size_t n, long nStart) const {
    const auto nLongueur = static_cast<size_t>(m_clA.m_nLongueur);
    if (n == 0 || nLongueur == 0 || nStart < 0 || static_cast<size_t>(nStart) > nLongueur) return -1;
    const unsigned nTexte = _nCodePageTexte();
    // In code page 932 the bytes 83 5C 5C are ソ followed by a backslash. A byte search for 5C
    // would stop at 1, inside ソ; the wide search finds character 1, whose preceding text takes 2
    // bytes, and answers 2. The length tests are there because the Windows calls count in int.
    if (__bMultiOctetAmbigu(nTexte) && nLongueur <= INT32_MAX && n <= INT32_MAX) {
        // Found in the wide form, so that a match never starts or ends inside a character; the
        // position comes back in bytes.
        CXYStringConcat<wchar_t> clTexte(nLongueur + 1), clMotif(n + 1);
        if (clTexte.AddAnsi(m_clA.m_pData, static_cast<intptr_t>(nLongueur), nTexte) &&
            clMotif.AddAnsi(pby, static_cast<intptr_t>(n), nTexte) && clMotif.m_nLongueur > 0) {
            // Turns the byte position into a wide one by measuring the text before it, so nStart
            // should fall between two characters. Position 0 is set apart because
            // MultiByteToWideChar fails on a length of 0, which could not be told from a real
            // error.
            const int nDebutW = nStart == 0 ? 0
                                            : MultiByteToWideChar(nTexte, 0, m_clA.m_pData,
                                                                  static_cast<int>(nStart), nullptr, 0);
            if (nStart == 0 || nDebutW > 0) {
                const long nW =
                    __nTrouve(clTexte.m_pData, static_cast<size_t>(clTexte.m_nLongueur), clMotif.m_pData,
                              static_cast<size_t>(clMotif.m_nLongueur), static_cast<size_t>(nDebutW));
                // -1 (absent) and 0 (at the very start) are the same in both units, and
                // WideCharToMultiByte would fail on an empty prefix.
                if (nW <= 0) return nW;
                const int nOctets = WideCharToMultiByte(nTexte, 0, clTexte.m_pData, static_cast<int>(nW),
                                                        nullptr, 0, nullptr, nullptr);
                if (nOctets > 0) return nOctets;
            }
        }
    }
    // Reached for the other code pages and when a conversion above failed. Bytes are enough for
    // single-byte pages, and for UTF-8 too, where a lead byte cannot be mistaken for a
    // continuation byte.
    return __nTrouve(m_clA.m_pData, nLongueur, pby, n, static_cast<size_t>(nStart));
}

long CTStringConcatAW::nPos(wchar_t c, long nStart) const {
    if (c == 0) return -1;
    if (bModeUnicode())
        return __nTrouve(m_clW.m_pData, static_cast<size_t>(m_clW.m_nLongueur), &c, 1,
                         static_cast<size_t>(nStart < 0 ? 0 : nStart));
    // The whole byte sequence of the character; a character the code page cannot write is absent.
    char sz[16];
    // Windows writes a substitute, often "?", for a character that the code page lacks. Without
    // this flag the search would go on and find a real "?" in the text. UTF-8 does not accept the
    // flag, hence the null pointer in that case.
    BOOL bDefaut = FALSE;
    const unsigned nTexte = _nCodePageTexte();
    const int n =
        WideCharToMultiByte(nTexte, 0, &c, 1, sz, sizeof sz, nullptr, nTexte == CP_UTF8 ? nullptr : &bDefaut);
    if (n <= 0 || bDefaut) return -1;
    return _nTrouveA(sz, static_cast<size_t>(n), nStart);
}

long CTStringConcatAW::nPos(char c, long nStart) const {
    if (c == 0) return -1;
    if (bModeUnicode()) {
        // The byte is read in the output code page, like other 8-bit arguments. One that gives no
        // character by itself is reported as absent.
        const wchar_t cW = STR_CharToWChar(c, 0, _nCodePageSortie());
        return cW == 0 ? -1 : nPos(cW, nStart);
    }
    return _nTrouveA(&c, 1, nStart);
}

long CTStringConcatAW::nPos(const wchar_t* psz, long nStart) const {
    if (psz == nullptr || psz[0] == 0) return -1;
    const size_t n = wcslen(psz);
    if (bModeUnicode())
        return __nTrouve(m_clW.m_pData, static_cast<size_t>(m_clW.m_nLongueur), psz, n,
                         static_cast<size_t>(nStart < 0 ? 0 : nStart));
    CXYStringConcat<char> clTexte(4 * n + 1);
    // A pattern that cannot be converted is answered as absent, so -1 does not tell a failed
    // conversion or lack of memory from a text without the pattern.
    if (!clTexte.AddWide(psz, static_cast<intptr_t>(n), _nCodePageTexte())) return -1;
    return _nTrouveA(clTexte.m_pData, static_cast<size_t>(clTexte.m_nLongueur), nStart);
}

long CTStringConcatAW::nPos(const char* psz, long nStart) const {
    if (psz == nullptr || psz[0] == 0) return -1;
    const size_t n = strlen(psz);
    if (bModeUnicode()) {
        CXYStringConcat<wchar_t> clWide(n + 1);
        if (!clWide.AddAnsi(psz, static_cast<intptr_t>(n), _nCodePageSortie())) return -1;
        return __nTrouve(m_clW.m_pData, static_cast<size_t>(m_clW.m_nLongueur), clWide.m_pData,
                         static_cast<size_t>(clWide.m_nLongueur),
                         static_cast<size_t>(nStart < 0 ? 0 : nStart));
    }
    CXYStringConcat<char> clTexte(n + 1);
    // The position answered counts bytes of the master in its own code page, not bytes of the
    // output code page in which psz came.
    if (!_bSortieVersTexte(psz, static_cast<long>(n), clTexte)) return -1;
    return _nTrouveA(clTexte.m_pData, static_cast<size_t>(clTexte.m_nLongueur), nStart);
}
