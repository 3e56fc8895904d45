/*
 * Holds a wide-character text in a single malloc'ed, zero-terminated block, with a null pointer as
 * its released, empty state. Neither length nor capacity is stored: lengths are measured again
 * when needed, and code that lengthens the text resizes the block first and writes the terminator
 * itself. Setting, appending, cutting, replacing and formatting mostly reduce to a few primitives
 * that resize the block, copy into it or swap it for a new one. Arguments may often point into the
 * object's own text, so many methods detect that case or finish reading the source before the
 * block moves or is freed.
 */
#include "toolkit/tstring.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "platform/win32_text.h"
#include "toolkit/code_page_conversion.h"
#include "toolkit/cstring.h"
#include "toolkit/cstring_locale.h"
#include "toolkit/unicode.h"
#include "toolkit/work_buffer.h"

namespace {

// Null counts as length 0, and a length above INT_MAX is reported as INT_MAX so that the cast
// cannot turn negative.
int __nLongueur(const wchar_t* psz) {
    if (psz == nullptr) return 0;
    const size_t n = wcslen(psz);
    return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

// Room for n characters plus the terminator. The guard stops the size from wrapping: with a 4-byte
// wchar_t, n = SIZE_MAX / 4 would make (n + 1) * 4 come out as 0. The caller frees the block or
// hands it to _Adopte.
wchar_t* __pszAlloue(size_t n) {
    if (n >= SIZE_MAX / sizeof(wchar_t)) return nullptr;
    return static_cast<wchar_t*>(malloc((n + 1) * sizeof(wchar_t)));
}

}  // namespace

// The addresses are compared as integers because ordering pointers into unrelated blocks is not
// defined by the language. The upper bound is inclusive, so a pointer to the terminator counts as
// ours; room beyond the terminator does not.
bool CTString::_bDansBuffer(const wchar_t* psz) const {
    if (m_psz == nullptr || psz == nullptr) return false;
    const auto n = reinterpret_cast<uintptr_t>(psz), nDebut = reinterpret_cast<uintptr_t>(m_psz);
    return n >= nDebut && n <= nDebut + wcslen(m_psz) * sizeof(wchar_t);
}

// Takes ownership of psz, which must come from malloc or realloc and must not be the current
// block. The old block is freed at once, so anything still to be read from it has to be copied
// before this call.
void CTString::_Adopte(wchar_t* psz) {
    free(m_psz);
    m_psz = psz;
}

// Resizes to n characters plus a terminator, but writes no terminator: the caller does. On failure
// the old block and its text stay as they were and null is returned. On success the block may have
// moved, so pointers taken into the text before the call are stale.
wchar_t* CTString::_SetBufferSize(unsigned long n) {
    if (n >= SIZE_MAX / sizeof(wchar_t)) return nullptr;
    auto* psz = static_cast<wchar_t*>(realloc(m_psz, (static_cast<size_t>(n) + 1) * sizeof(wchar_t)));
    if (psz) m_psz = psz;
    return psz;
}

void CTString::Vide() {
    free(m_psz);
    m_psz = nullptr;
}

// Ownership passes to this object, which will later free or realloc the block. Handing back the
// current pointer is a no-op; without the test the block being kept would be freed.
void CTString::SetBuffer(wchar_t* psz) {
    if (psz != m_psz) _Adopte(psz);
}

// Moves the block without copying any text and leaves the source null. A transfer to itself must
// be skipped, or the text would be freed and lost.
void CTString::Transfert(CTString& cl) {
    if (&cl == this) return;
    _Adopte(cl.m_psz);
    cl.m_psz = nullptr;
}

// --- Setting ------------------------------------------------------------------------------------

void CTString::Set(const wchar_t* psz) {
    if (psz == nullptr || psz[0] == 0) {
        Vide();
        return;
    }
    // The caller passed our own text from its first character, so it is already in place.
    if (psz == m_psz) return;
    SetFromBinary(psz, wcslen(psz));
}

void CTString::Set(const wchar_t* psz, unsigned long n) {
    if (psz == nullptr) {
        Vide();
        return;
    }
    // When the measured length is 0 this leaves an allocated empty text, whereas Set(psz) would
    // leave null. The separator-string form of bExtraitChainePos tells the two apart: an empty
    // text has a field 0, a null one has none.
    SetFromBinary(psz, xwcsnlen(psz, n));
}

// Copies exactly n characters, so the source needs no terminator but must really hold n of them. A
// zero among them is copied too, yet the methods that measure with wcslen will see the text end
// there.
void CTString::SetFromBinary(const wchar_t* psz, unsigned long n) {
    if (psz == nullptr) {
        Vide();
        return;
    }
    // The source may overlap the destination here, which is why this branch uses wmemmove and the
    // one below wmemcpy.
    if (_bDansBuffer(psz)) {
        // Our own text (a part of it): moved to the front, then the buffer shrinks to it.
        wmemmove(m_psz, psz, n);
        m_psz[n] = 0;
        // Shrinking comes last because it may move the block and leave psz stale. Its result can
        // be ignored: if it fails, the larger block stays and already holds the right text.
        _SetBufferSize(n);
        return;
    }
    // A block holding n characters has room for n others, so equal lengths skip the realloc. If
    // the resize fails, the former text is kept.
    if (m_psz == nullptr || wcslen(m_psz) != n) {
        if (_SetBufferSize(n) == nullptr) return;
    }
    wmemcpy(m_psz, psz, n);
    m_psz[n] = 0;
}

// Joins up to four parts, null ones counting as empty. Every length is measured before anything is
// written, because the parts may lie in the text about to be replaced.
void CTString::Set(const wchar_t* pszA, const wchar_t* pszB, const wchar_t* pszC, const wchar_t* pszD) {
    const wchar_t* tabTextes[] = {pszA, pszB, pszC, pszD};
    size_t tabLongueurs[4];
    size_t nTotal = 0;
    bool bInterne = false;
    for (int i = 0; i < 4; ++i) {
        tabLongueurs[i] = tabTextes[i] ? wcslen(tabTextes[i]) : 0;
        nTotal += tabLongueurs[i];
        bInterne = bInterne || _bDansBuffer(tabTextes[i]);
    }
    if (nTotal == 0) {
        Vide();
        return;
    }
    wchar_t* pszCible;
    // If a part is our own text, the result goes into a separate block: resizing or overwriting
    // the current one would spoil a source still to be copied. The old block is released by
    // _Adopte only after the last copy.
    if (bInterne) {
        pszCible = __pszAlloue(nTotal);
    } else if (m_psz != nullptr && wcslen(m_psz) == nTotal) {
        pszCible = m_psz;
    } else {
        pszCible = _SetBufferSize(static_cast<unsigned long>(nTotal));
    }
    // Without memory the former text is left untouched.
    if (pszCible == nullptr) return;
    size_t nPos = 0;
    for (int i = 0; i < 4; ++i) {
        if (tabLongueurs[i]) wmemcpy(pszCible + nPos, tabTextes[i], tabLongueurs[i]);
        nPos += tabLongueurs[i];
    }
    pszCible[nTotal] = 0;
    if (bInterne) _Adopte(pszCible);
}

void CTString::Set(wchar_t c) {
    if (c == 0) {
        Vide();
        return;
    }
    const wchar_t sz[2] = {c, 0};
    SetFromBinary(sz, 1);
}

// A negative nLen reads up to the terminator; otherwise reading stops at nLen bytes or at an
// earlier zero byte. Null and a failed conversion empty the text, while a source too long for an
// int count or a failed allocation leaves it unchanged.
void CTString::SetANSIEx(const char* psz, int nLen, unsigned nCodePage) {
    if (psz == nullptr) {
        Vide();
        return;
    }
    const size_t nOctets = nLen < 0 ? strlen(psz) : strnlen(psz, static_cast<size_t>(nLen));
    if (nOctets > static_cast<size_t>(INT_MAX)) return;
    if (nOctets == 0) {
        // MultiByteToWideChar on Windows treats a source length of 0 as an error, so the empty
        // source is handled apart. It gives an allocated empty text, not null.
        if (_SetBufferSize(0)) m_psz[0] = 0;
        return;
    }
    // Every byte is at most one character: the byte count is room enough.
    auto* pszCible = __pszAlloue(nOctets);
    if (pszCible == nullptr) return;
    const int n = nCodePage == 1252 ? STR_CP1252ToWideChar(psz, static_cast<int>(nOctets), pszCible,
                                                           static_cast<int>(nOctets))
                                    : MultiByteToWideChar(nCodePage, 0, psz, static_cast<int>(nOctets),
                                                          pszCible, static_cast<int>(nOctets));
    if (n <= 0) {
        free(pszCible);
        Vide();
        return;
    }
    // The conversion was given an explicit length without the terminator, so the terminator is
    // added here. n is at most nOctets, and the block has nOctets + 1 places.
    pszCible[n] = 0;
    _Adopte(pszCible);
}

void CTString::SetStandard(const wchar_t* psz) {
    if (psz == nullptr || psz[0] == 0) {
        Vide();
        return;
    }
    const int nSource = __nLongueur(psz);
    // Two passes: with a null target the call returns the size needed, then the second call fills
    // a block of that size plus one. The source is read for the last time before _Adopte frees the
    // old block, so psz may be our own text.
    const int nTaille = STR_nMapStringEx(3, static_cast<wchar_t*>(nullptr), 0, psz, nSource);
    if (nTaille <= 0) {
        Vide();
        return;
    }
    auto* pszCible = __pszAlloue(static_cast<size_t>(nTaille));
    if (pszCible == nullptr) return;
    const int n = STR_nMapStringEx(3, pszCible, nTaille + 1, psz, nSource);
    // If the second pass fails, the result is an empty text, not uninitialised memory.
    pszCible[n > 0 ? n : 0] = 0;
    _Adopte(pszCible);
}

void CTString::SetI4(int n) {
    // The longest value, -2147483648, takes 11 characters plus the terminator.
    wchar_t sz[16];
    Set(itow(n, sz, 10));
}

void CTString::SetI8(int64_t n) {
    // The longest value, -9223372036854775808, takes 20 characters plus the terminator.
    wchar_t sz[32];
    Set(i64tow(n, sz, 10));
}

// --- Cut at a character ---------------------------------------------------------------------------

const wchar_t* CTString::_pszSetPartie(const wchar_t* psz, wchar_t c, bool bDernier, bool bFin,
                                       bool bExistant) {
    // bDernier picks the last occurrence instead of the first, and bFin keeps what follows the
    // character instead of what precedes it. With "a/b/c" and '/', first gives "b/c" or "a", last
    // gives "c" or "a/b". The returned pointer is into the caller's psz, just past the character
    // found, not into this object.
    const wchar_t* p = psz ? (bDernier ? wcsrchr(psz, c) : wcschr(psz, c)) : nullptr;
    if (p == nullptr) {
        // Without the character: the whole text, or nothing for the "Existant" forms.
        if (bExistant) {
            // The caller gets its own psz back, which shows that nothing was consumed. The other
            // forms answer null when the character is absent.
            Vide();
            return psz;
        }
        Set(psz);
        return nullptr;
    }
    if (bFin)
        Set(p + 1);
    else
        Set(psz, static_cast<unsigned long>(p - psz));
    return p + 1;
}

// The pszSet forms only choose the flags of _pszSetPartie, in the order last, end part, empty when
// absent. Here "k=v=w" cut at '=' gives "v=w", and a text without '=' is taken whole.
const wchar_t* CTString::pszSetFinPremier(const wchar_t* psz, wchar_t c) {
    return _pszSetPartie(psz, c, false, true, false);
}

const wchar_t* CTString::pszSetFinPremierExistant(const wchar_t* psz, wchar_t c) {
    return _pszSetPartie(psz, c, false, true, true);
}

const wchar_t* CTString::pszSetFinDernier(const wchar_t* psz, wchar_t c) {
    return _pszSetPartie(psz, c, true, true, false);
}

// With '.', "x.tar.gz" gives "gz", and "readme" gives an empty text.
const wchar_t* CTString::pszSetFinDernierExistant(const wchar_t* psz, wchar_t c) {
    return _pszSetPartie(psz, c, true, true, true);
}

const wchar_t* CTString::pszSetDebutPremier(const wchar_t* psz, wchar_t c) {
    return _pszSetPartie(psz, c, false, false, false);
}

// With '=', "k=v" gives "k" and returns a pointer to "v"; "abc" gives an empty text and returns
// "abc".
const wchar_t* CTString::pszSetDebutPremierExistant(const wchar_t* psz, wchar_t c) {
    return _pszSetPartie(psz, c, false, false, true);
}

// With '.', "x.tar.gz" gives "x.tar", and "readme" is kept whole.
const wchar_t* CTString::pszSetDebutDernier(const wchar_t* psz, wchar_t c) {
    return _pszSetPartie(psz, c, true, false, false);
}

const wchar_t* CTString::pszSetDebutDernierExistant(const wchar_t* psz, wchar_t c) {
    return _pszSetPartie(psz, c, true, false, true);
}

// --- Appending and inserting ----------------------------------------------------------------------

void CTString::Add(const wchar_t* psz, int n) {
    // psz needs no terminator; n is the count, and zero or less adds nothing.
    if (psz == nullptr || n <= 0) return;
    // One zero at the end of the count is dropped, so a caller may include the terminator: "ab"
    // with n = 3 adds two characters.
    if (psz[n - 1] == 0) --n;
    if (n == 0) return;
    if (m_psz == nullptr || m_psz[0] == 0) {
        SetFromBinary(psz, static_cast<unsigned long>(n));
        return;
    }
    const size_t nAncien = wcslen(m_psz);
    const bool bInterne = _bDansBuffer(psz);
    // The position is kept as an offset because the resize below may move the block. For "abc" and
    // its own "bc", the offset is 1, the block grows to 5 characters, and "bc" is read again at
    // offset 1 to give "abcbc".
    const ptrdiff_t nDecalage = bInterne ? psz - m_psz : 0;
    if (_SetBufferSize(static_cast<unsigned long>(nAncien + static_cast<size_t>(n))) == nullptr) return;
    if (bInterne) psz = m_psz + nDecalage;
    wmemmove(m_psz + nAncien, psz, static_cast<size_t>(n));
    m_psz[nAncien + static_cast<size_t>(n)] = 0;
}

void CTString::Add(const wchar_t* psz) {
    if (psz) Add(psz, __nLongueur(psz));
}

void CTString::Add(wchar_t c) {
    if (m_psz == nullptr || m_psz[0] == 0) {
        Set(c);
        return;
    }
    if (c == 0) return;
    const wchar_t sz[1] = {c};
    Add(sz, 1);
}

// Since m_psz is itself the first part, Set sees an internal source and builds in a new block,
// with one allocation for all the parts. On an empty text only three of Set's four places are
// used.
void CTString::Add(const wchar_t* pszA, const wchar_t* pszB, const wchar_t* pszC) {
    if (m_psz == nullptr || m_psz[0] == 0) {
        Set(pszA, pszB, pszC, nullptr);
        return;
    }
    // The texts may be ours: the result is built apart.
    Set(m_psz, pszA, pszB, pszC);
}

void CTString::AddI4(int n) {
    wchar_t sz[16];
    Add(itow(n, sz, 10));
}

void CTString::AddI8(int64_t n) {
    wchar_t sz[32];
    Add(i64tow(n, sz, 10));
}

void CTString::AddPrintf(const wchar_t* pszFormat, ...) {
    // The formatting happens in a separate object because FormatV resizes its own buffer before it
    // reads the arguments. Here they may therefore point into this text. If formatting fails, cl
    // is empty and nothing is appended.
    CTString cl;
    va_list args;
    va_start(args, pszFormat);
    cl.FormatV(pszFormat, args);
    va_end(args);
    Add(cl.pszGet());
}

CTString CTString::operator+(const wchar_t* psz) const {
    CTString cl(*this);
    cl.Add(psz);
    return cl;
}

void CTString::Insert(wchar_t c) {
    if (m_psz == nullptr || m_psz[0] == 0) {
        Set(c);
        return;
    }
    if (c == 0) return;
    const wchar_t sz[1] = {c};
    Insert(sz, 1, 0);
}

// n = -1 takes the whole of psz; other negative counts are ignored. A positive n must not exceed
// what psz holds, since it is copied as given. A negative nPos means the front, and one at or past
// the end appends.
void CTString::Insert(const wchar_t* psz, int n, int nPos) {
    if (psz == nullptr || psz[0] == 0 || n < -1) return;
    if (n == -1) n = __nLongueur(psz);
    if (n == 0) return;
    if (m_psz == nullptr || m_psz[0] == 0) {
        Set(psz, static_cast<unsigned long>(n));
        return;
    }
    const int nAncien = __nLongueur(m_psz);
    if (nPos < 0) nPos = 0;
    if (nPos >= nAncien) {
        Add(psz, n);
        return;
    }
    // A text of our own is copied aside before the tail moves.
    CTWorkBuffer<wchar_t> clCopie(_bDansBuffer(psz) ? static_cast<size_t>(n) : 0);
    if (_bDansBuffer(psz)) {
        // Without memory for the copy the text stays unchanged.
        if (clCopie.p() == nullptr) return;
        wmemcpy(clCopie.p(), psz, static_cast<size_t>(n));
        psz = clCopie.p();
    }
    if (_SetBufferSize(static_cast<unsigned long>(nAncien) + static_cast<unsigned long>(n)) == nullptr)
        return;
    // The tail moves together with its terminator, hence the + 1, and it overlaps its old place,
    // hence wmemmove. Inserting "XY" at 1 in "abcd" moves the 4 characters "bcd" and zero from 1
    // to 3, then fills 1 and 2: "aXYbcd".
    wmemmove(m_psz + nPos + n, m_psz + nPos, static_cast<size_t>(nAncien - nPos) + 1);
    wmemcpy(m_psz + nPos, psz, static_cast<size_t>(n));
}

// Makes the text exactly n characters long, padding with c or cutting. "ab" with n = 5 and '.'
// gives "ab..."; "abcdef" with n = 4 skips the loop and becomes "abcd". A negative n is ignored.
void CTString::Complete(long n, wchar_t c) {
    if (n < 0) return;
    const size_t nAncien = m_psz ? wcslen(m_psz) : 0;
    if (_SetBufferSize(static_cast<unsigned long>(n)) == nullptr) return;
    for (size_t i = nAncien; i < static_cast<size_t>(n); ++i) m_psz[i] = c;
    m_psz[n] = 0;
}

// --- Reading, comparing, searching ----------------------------------------------------------------

int CTString::nTaille() const {
    // The length is found by scanning the text on each call, so loops should read it once
    // beforehand.
    return __nLongueur(m_psz);
}

// Null and empty compare as equal.
bool CTString::bEstEgal(const wchar_t* psz) const {
    if (psz == nullptr) psz = L"";
    return wcscmp(pszGet(), psz) == 0;
}

bool CTString::bEstEgalI(const wchar_t* psz) const {
    const bool bVide = m_psz == nullptr || m_psz[0] == 0;
    const bool bAutreVide = psz == nullptr || psz[0] == 0;
    // Empty texts are settled here: two are equal, one alone is not. The comparison below
    // therefore receives only non-empty texts.
    if (bVide || bAutreVide) return bVide == bAutreVide;
    return STR_nUpCompareW(m_psz, psz, 2) == 0;
}

bool CTString::operator==(const wchar_t* psz) const {
    return wcscmp(pszGet(), psz ? psz : L"") == 0;
}

bool CTString::bCommencePar(const wchar_t* psz) const {
    if (psz == nullptr || psz[0] == 0) return true;
    return clGauche(static_cast<long>(wcslen(psz))).bEstEgal(psz);
}

// An empty suffix matches every text. When the text is shorter than psz, clDroite returns all of
// it, and the comparison then fails on length.
bool CTString::bTerminePar(const wchar_t* psz) const {
    if (psz == nullptr || psz[0] == 0) return true;
    return clDroite(static_cast<long>(wcslen(psz))).bEstEgal(psz);
}

bool CTString::bCommenceParI(const wchar_t* psz) const {
    if (psz == nullptr || psz[0] == 0) return true;
    return clGauche(static_cast<long>(wcslen(psz))).bEstEgalI(psz);
}

// The end is cut by the character count of psz before the case-insensitive comparison, so an
// equivalent spelling of another length does not match.
bool CTString::bTermineParI(const wchar_t* psz) const {
    if (psz == nullptr || psz[0] == 0) return true;
    return clDroite(static_cast<long>(wcslen(psz))).bEstEgalI(psz);
}

bool CTString::bTerminePar(wchar_t c) const {
    const int n = nTaille();
    return n > 0 && m_psz[n - 1] == c;
}

// The result is counted from the start of the text, not from nStart. nStart may equal the length,
// where the search begins on the terminator and finds nothing.
int CTString::nPos(wchar_t c, long nStart) const {
    const int n = nTaille();
    if (n == 0 || nStart < 0 || nStart > n) return -1;
    const wchar_t* p = wcschr(m_psz + nStart, c);
    // wcschr would find the terminator for c = 0, so that answer is turned into -1.
    return p && c != 0 ? static_cast<int>(p - m_psz) : -1;
}

// An empty psz is found at nStart itself, as wcsstr matches it at once, provided the text is not
// empty. nUpPos and the string form of nRPos answer -1 for it.
int CTString::nPos(const wchar_t* psz, long nStart) const {
    const int n = nTaille();
    if (n == 0 || psz == nullptr || nStart < 0 || nStart > n) return -1;
    const wchar_t* p = wcsstr(m_psz + nStart, psz);
    return p ? static_cast<int>(p - m_psz) : -1;
}

int CTString::nRPos(wchar_t c) const {
    if (m_psz == nullptr || c == 0) return -1;
    const wchar_t* p = wcsrchr(m_psz, c);
    return p ? static_cast<int>(p - m_psz) : -1;
}

int CTString::nRPos(const wchar_t* psz) const {
    if (m_psz == nullptr || psz == nullptr || psz[0] == 0) return -1;
    int nDernier = -1;
    // The search resumes one character after each match, so overlapping occurrences are seen: "aa"
    // in "aaa" is found at 0, then at 1, and 1 is returned.
    for (const wchar_t* p = wcsstr(m_psz, psz); p; p = wcsstr(p + 1, psz))
        nDernier = static_cast<int>(p - m_psz);
    return nDernier;
}

int CTString::nUpPos(const wchar_t* psz, long nStart) const {
    const int n = nTaille();
    if (n == 0 || psz == nullptr || psz[0] == 0 || nStart < 0 || nStart > n) return -1;
    const size_t nMotif = wcslen(psz);
    // The bound keeps m_psz[i + k] within the text, and a pattern longer than the text skips the
    // loop. Both sides go through towupper one character at a time: "JO" in "Bonjour" is found at
    // 3.
    for (size_t i = static_cast<size_t>(nStart); i + nMotif <= static_cast<size_t>(n); ++i) {
        size_t k = 0;
        while (k < nMotif &&
               towupper(static_cast<wint_t>(m_psz[i + k])) == towupper(static_cast<wint_t>(psz[k])))
            ++k;
        if (k == nMotif) return static_cast<int>(i);
    }
    return -1;
}

int CTString::nPosParmi(const wchar_t* pszEnsemble) const {
    if (m_psz == nullptr || pszEnsemble == nullptr) return -1;
    const wchar_t* p = wcspbrk(m_psz, pszEnsemble);
    return p ? static_cast<int>(p - m_psz) : -1;
}

int CTString::nNbOcc(const wchar_t* psz) const {
    if (m_psz == nullptr || psz == nullptr || psz[0] == 0) return 0;
    const size_t nMotif = wcslen(psz);
    int nCompte = 0;
    // The search resumes after the whole match, so occurrences do not overlap: "aa" counts once in
    // "aaa" and twice in "aaaa". An empty pattern is refused above, as it would match forever
    // without advancing.
    for (const wchar_t* p = wcsstr(m_psz, psz); p; p = wcsstr(p + nMotif, psz)) ++nCompte;
    return nCompte;
}

// --- Sub-strings --------------------------------------------------------------------------------

CTString CTString::clMilieu(long nPos, long n) const {
    CTString cl;
    const long nLongueur = nTaille();
    // A start equal to the length is accepted and yields an empty text; a start beyond it, or a
    // negative argument, yields an empty result too.
    if (nLongueur == 0 || nPos < 0 || nPos > nLongueur || n < 0) return cl;
    // Written as a subtraction because nPos + n could overflow for a very large n. In "abcdef"
    // with nPos = 4 and n = 10, n becomes 2 and the result is "ef".
    if (n > nLongueur - nPos) n = nLongueur - nPos;
    cl.SetFromBinary(m_psz + nPos, static_cast<unsigned long>(n));
    return cl;
}

// A start past the end makes the count negative, which the two-argument form answers with an empty
// text.
CTString CTString::clMilieu(long nPos) const {
    const long nLongueur = nTaille();
    return clMilieu(nPos, nLongueur - nPos);
}

// Asking for more than there is returns the whole text. With "abcdef" and n = 2 it takes two
// characters from position 4: "ef".
CTString CTString::clDroite(long n) const {
    const long nLongueur = nTaille();
    if (n <= 0 || nLongueur == 0) return CTString();
    if (n > nLongueur) n = nLongueur;
    return clMilieu(nLongueur - n, n);
}

// Keeps only the leading run of characters from the set; it does not filter the rest. "12a3" with
// the digits as the set gives "12".
CTString CTString::clContientUniquement(const wchar_t* pszEnsemble) const {
    if (m_psz == nullptr || pszEnsemble == nullptr) return CTString();
    return clMilieu(0, static_cast<long>(wcsspn(m_psz, pszEnsemble)));
}

// Keeps what precedes the first character of the set: "key=val" with "=" gives "key". A null set
// excludes nothing.
CTString CTString::clExclu(const wchar_t* pszEnsemble) const {
    if (m_psz == nullptr) return CTString();
    return clMilieu(0, static_cast<long>(pszEnsemble ? wcscspn(m_psz, pszEnsemble) : wcslen(m_psz)));
}

// --- Editing in place ---------------------------------------------------------------------------

void CTString::Majuscule() {
    // The change is made inside the existing block, which may have no spare room, so the helper
    // must not lengthen the text. The same holds for Minuscule and the Trim methods.
    if (m_psz && m_psz[0]) STR_ToUpper(m_psz);
}

void CTString::Minuscule() {
    if (m_psz && m_psz[0]) STR_ToLower(m_psz);
}

void CTString::SansAccent() {
    if (m_psz == nullptr) return;
    for (wchar_t* p = m_psz; *p; ++p) {
        wchar_t c = 0;
        STR_nMapCharEx(LOCALE_MAP_NO_ACCENT, &c, *p);
        // A mapped value of 0 leaves the character as it was. Writing it would end the text in the
        // middle.
        if (c != 0) *p = c;
    }
}

void CTString::MapStringEx(unsigned nMode) {
    if (m_psz == nullptr || m_psz[0] == 0) return;
    const int nSource = __nLongueur(m_psz);
    // Sizes first, then fills, as SetStandard does. The source is the current block itself, so it
    // must live until _Adopte, and the result cannot be written over it.
    const int nTaille = STR_nMapStringEx(nMode, static_cast<wchar_t*>(nullptr), 0, m_psz, nSource);
    if (nTaille <= 0) {
        m_psz[0] = 0;
        return;
    }
    auto* pszCible = __pszAlloue(static_cast<size_t>(nTaille));
    if (pszCible == nullptr) return;
    const int n = STR_nMapStringEx(nMode, pszCible, nTaille + 1, m_psz, nSource);
    pszCible[n > 0 ? n : 0] = 0;
    _Adopte(pszCible);
}

// Removes trailing spaces only, and only L' ': tabs and no-break spaces stay. The block keeps its
// size.
void CTString::SansEspace() {
    int n = nTaille();
    while (n > 0 && m_psz[n - 1] == L' ') --n;
    if (m_psz) m_psz[n] = 0;
}

void CTString::Trim() {
    if (m_psz && m_psz[0]) STR_SuppressSideSpaces(m_psz);
}

void CTString::Trim(wchar_t c) {
    if (m_psz && m_psz[0]) STR_SuppressSideCar(m_psz, c);
}

void CTString::LTrim(wchar_t c) {
    if (m_psz && m_psz[0]) STR_SuppressLeftCar(m_psz, c);
}

void CTString::RTrim(wchar_t c) {
    if (m_psz && m_psz[0]) STR_SuppressRightCar(m_psz, c);
}

// Can only shorten: a length beyond the text is refused, and the block keeps its size.
void CTString::Tronque(long n) {
    if (m_psz && n >= 0 && n <= nTaille()) m_psz[n] = 0;
}

void CTString::TronqueDebut(long n) {
    const long nLongueur = nTaille();
    if (m_psz == nullptr || n <= 0 || n > nLongueur) return;
    // The + 1 carries the terminator along: dropping 2 from "abcde" moves the 4 characters "cde"
    // and zero. When n equals the length, only the terminator moves and the text becomes empty.
    wmemmove(m_psz, m_psz + n, static_cast<size_t>(nLongueur - n) + 1);
}

void CTString::Coupe(long nPos, long n) {
    const long nLongueur = nTaille();
    if (m_psz == nullptr || nPos < 0 || nPos > nLongueur || n < 0) return;
    if (nPos + n >= nLongueur) {
        Tronque(nPos);
        return;
    }
    // Removing 2 characters at 1 from "abcdef" moves the 4 characters "def" and zero from 3 to 1,
    // giving "adef".
    wmemmove(m_psz + nPos, m_psz + nPos + n, static_cast<size_t>(nLongueur - nPos - n) + 1);
}

void CTString::Renverse() {
    const int n = nTaille();
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        const wchar_t c = m_psz[i];
        m_psz[i] = m_psz[j];
        m_psz[j] = c;
    }
}

void CTString::Remplace(const wchar_t* pszAncien, const wchar_t* pszNouveau, long nStart) {
    _Remplace(pszAncien, pszNouveau, nStart, false);
}

void CTString::RemplaceI(const wchar_t* pszAncien, const wchar_t* pszNouveau, long nStart) {
    _Remplace(pszAncien, pszNouveau, nStart, true);
}

// Replaces the non-overlapping occurrences from nStart on and leaves what precedes it alone. It
// counts first, builds the result in a work buffer, and touches the text only at the end, so a
// failed allocation there leaves it unchanged. An empty pattern is refused because wcsstr would
// match it everywhere.
void CTString::_Remplace(const wchar_t* pszAncien, const wchar_t* pszNouveau, long nStart, bool bSansCasse) {
    const long nLongueur = nTaille();
    if (pszAncien == nullptr || pszAncien[0] == 0 || nLongueur == 0 || nStart < 0 || nStart > nLongueur)
        return;
    // Arguments of our own are copied before the text changes.
    const CTString clAncien(pszAncien), clNouveau(pszNouveau);
    const size_t nMotif = wcslen(clAncien.pszGet()), nRemplacement = wcslen(clNouveau.pszGet());
    // The occurrences are counted and replaced from one search text, so the count always agrees
    // with the replacements: the text itself, or its upper-case copy (one character for one).
    const wchar_t* pszRecherche = m_psz;
    const wchar_t* pszMotif = clAncien.pszGet();
    CTString clTexteMaj, clMotifMaj;
    if (bSansCasse) {
        clTexteMaj.Set(m_psz);
        clMotifMaj.Set(pszMotif);
        for (wchar_t* p = clTexteMaj.m_psz; *p; ++p)
            *p = static_cast<wchar_t>(towupper(static_cast<wint_t>(*p)));
        for (wchar_t* p = clMotifMaj.m_psz; *p; ++p)
            *p = static_cast<wchar_t>(towupper(static_cast<wint_t>(*p)));
        pszRecherche = clTexteMaj.m_psz;
        pszMotif = clMotifMaj.m_psz;
    }
    // Upper-casing keeps one character for one, so a position found in the search text is the same
    // position in m_psz.
    const wchar_t* pPremier = wcsstr(pszRecherche + nStart, pszMotif);
    if (pPremier == nullptr) return;
    size_t nCompte = 0;
    for (const wchar_t* p = pPremier; p; p = wcsstr(p + nMotif, pszMotif)) ++nCompte;
    // The addition comes before the subtraction so that the unsigned value cannot dip below zero.
    // "aXbXc" with "X" replaced by "--" gives 5 + 2 * 2 - 2 * 1 = 7.
    const size_t nNouveau = static_cast<size_t>(nLongueur) + nCompte * nRemplacement - nCompte * nMotif;
    CTWorkBuffer<wchar_t> clResultat(nNouveau + 1);
    if (clResultat.p() == nullptr) return;
    wchar_t* pCible = clResultat.p();
    // nSuite is the first source character not yet copied. In "aXbXc" the match at 1 copies "a"
    // and "--" and sets it to 2; the match at 3 copies "b" and "--" and sets it to 4. The tail "c"
    // follows, giving "a--b--c".
    size_t nSuite = 0;
    for (const wchar_t* p = pPremier; p; p = wcsstr(p + nMotif, pszMotif)) {
        const auto nPos = static_cast<size_t>(p - pszRecherche);
        // The untouched pieces come from m_psz and not from the search text, so they keep their
        // case in the case-insensitive form.
        wmemcpy(pCible, m_psz + nSuite, nPos - nSuite);
        pCible += nPos - nSuite;
        wmemcpy(pCible, clNouveau.pszGet(), nRemplacement);
        pCible += nRemplacement;
        nSuite = nPos + nMotif;
    }
    wmemcpy(pCible, m_psz + nSuite, static_cast<size_t>(nLongueur) - nSuite + 1);
    // The resize waits until here because m_psz, and possibly pszRecherche, was being read until
    // now.
    if (_SetBufferSize(static_cast<unsigned long>(nNouveau)) == nullptr) return;
    wmemcpy(m_psz, clResultat.p(), nNouveau + 1);
}

void CTString::Remplace(wchar_t cAncien, wchar_t cNouveau, long nStart) {
    const long nLongueur = nTaille();
    // Character 0 is refused as the one to replace: it would mean the terminator.
    if (nStart < 0 || nStart >= nLongueur || cAncien == 0) return;
    for (wchar_t* p = m_psz + nStart; *p; ++p)
        if (*p == cAncien) *p = cNouveau;
}

void CTString::Remplace(long nPos, long n, const wchar_t* psz) {
    const long nLongueur = nTaille();
    if (m_psz == nullptr || nPos < 0 || n < 0 || nPos > nLongueur) return;
    // A count running past the end is cut back to the end.
    if (n > nLongueur - nPos) n = nLongueur - nPos;
    const CTString clDebut(m_psz, nPos);
    // The head is copied beforehand because it needs a terminator of its own. The tail is still
    // our own text, so Set builds the result in a new block. "abcdef" with nPos = 1, n = 2 and
    // "XYZ" joins "a", "XYZ" and "def".
    Set(clDebut.pszGet(), psz, m_psz + nPos + n, nullptr);
}

void CTString::Insecable() {
    if (m_psz == nullptr) return;
    for (wchar_t* p = m_psz; *p; ++p)
        if (*p == L' ') *p = L'\u00A0';
}

void CTString::Ellipse(const wchar_t* psz, unsigned long nMax, eELLIPSISPOSITION ePosition) {
    if (psz == nullptr || psz[0] == 0) {
        Vide();
        return;
    }
    const CTString clSource(psz);  // the text may be ours
    const size_t nSource = wcslen(clSource.pszGet());
    // The limit is capped because STR_Ellipsis takes it as an int.
    const unsigned long nLimite = nMax > static_cast<unsigned long>(INT_MAX) ? INT_MAX : nMax;
    const size_t nTaille = nSource < nLimite ? nSource : nLimite;
    if (_SetBufferSize(static_cast<unsigned long>(nTaille)) == nullptr) return;
    // Starting from an empty text means that the old content does not show through if nothing is
    // written.
    m_psz[0] = 0;
    STR_Ellipsis(m_psz, clSource.pszGet(), static_cast<int>(nLimite), static_cast<int>(ePosition));
    // The block was sized for the shorter of the source and the limit, so this is its last place,
    // and the text ends there at the latest.
    m_psz[nTaille] = 0;
}

// --- Fields of a separated text ---------------------------------------------------------------------

bool CTString::bExtraitChainePos(long i, const wchar_t* pszSep, const wchar_t** ppszDebut,
                                 long* pnLongueur) const {
    // Fields are numbered from 0, and neighbouring separators enclose an empty field: in "a;b;;c"
    // field 2 starts at 4 with length 0, and field 4 does not exist. Without a separator the whole
    // text is field 0. When false is returned the outputs are not written.
    if (m_psz == nullptr || i < 0) return false;
    const wchar_t* pDebut = m_psz;
    const bool bSep = pszSep != nullptr && pszSep[0] != 0;
    const size_t nSep = bSep ? wcslen(pszSep) : 0;
    for (long k = 0; k < i; ++k) {
        const wchar_t* p = bSep ? wcsstr(pDebut, pszSep) : nullptr;
        if (p == nullptr) return false;
        pDebut = p + nSep;
    }
    const wchar_t* pFin = bSep ? wcsstr(pDebut, pszSep) : nullptr;
    if (ppszDebut) *ppszDebut = pDebut;
    if (pnLongueur)
        *pnLongueur = static_cast<long>(pFin ? pFin - pDebut : static_cast<ptrdiff_t>(wcslen(pDebut)));
    return true;
}

bool CTString::bExtraitChaine(long i, const wchar_t* pszSep, CTString* pclOut) const {
    const wchar_t* pDebut = nullptr;
    long n = 0;
    if (!bExtraitChainePos(i, pszSep, &pDebut, &n)) return false;
    // The field is given by position and length, not ended by a zero. pclOut may be this same
    // object, as SetFromBinary can move a part of its own text to the front.
    if (pclOut) pclOut->Set(pDebut, static_cast<unsigned long>(n));
    return true;
}

bool CTString::bExtraitPosTailleChaine(long i, const wchar_t* pszSep, int* pnPos, long* pnLongueur) const {
    const wchar_t* pDebut = nullptr;
    if (!bExtraitChainePos(i, pszSep, &pDebut, pnLongueur)) return false;
    // The pointer becomes an index, which stays meaningful after the block moves;
    // bExtraitEtRemplaceChaine relies on that.
    if (pnPos) *pnPos = static_cast<int>(pDebut - m_psz);
    return true;
}

bool CTString::bExtraitEtRemplaceChaine(long i, const wchar_t* pszSep, const wchar_t* psz) {
    int nPos = 0;
    long n = 0;
    if (!bExtraitPosTailleChaine(i, pszSep, &nPos, &n)) return false;
    // An empty last field starts at the very end, as field 2 of "a;b;" does at position 4, so its
    // new content is simply appended. A field that does not exist is not created: false was
    // returned above.
    if (nPos >= nTaille())
        Add(psz);
    else
        Remplace(nPos, n, psz);
    return true;
}

bool CTString::bExtraitChainePos(unsigned long i, wchar_t cSep, const wchar_t** ppszDebut,
                                 long* pnLongueur) const {
    // Unlike the form with a separator string, an allocated empty text has no field here, not even
    // field 0.
    if (m_psz == nullptr || m_psz[0] == 0) return false;
    const wchar_t* pDebut = m_psz;
    for (unsigned long k = 0; k < i; ++k) {
        // With cSep = 0 there is only field 0. wcschr would otherwise find the terminator, and the
        // next step would go past the end of the text.
        const wchar_t* p = cSep ? wcschr(pDebut, cSep) : nullptr;
        if (p == nullptr) return false;
        pDebut = p + 1;
    }
    const wchar_t* pFin = cSep ? wcschr(pDebut, cSep) : nullptr;
    if (ppszDebut) *ppszDebut = pDebut;
    if (pnLongueur)
        *pnLongueur = static_cast<long>(pFin ? pFin - pDebut : static_cast<ptrdiff_t>(wcslen(pDebut)));
    return true;
}

bool CTString::bExtraitChaine(unsigned long i, wchar_t cSep, CTString* pclOut) const {
    const wchar_t* pDebut = nullptr;
    long n = 0;
    if (!bExtraitChainePos(i, cSep, &pDebut, &n)) return false;
    if (pclOut) pclOut->Set(pDebut, static_cast<unsigned long>(n));
    return true;
}

// Tokens differ from the fields of bExtraitChaine: any character of the set separates, and runs of
// them count as one. In ";;a;;b" token 0 is "a" and token 1 is "b", so empty fields are not seen.
bool CTString::bExtraitChaineTok(long i, const wchar_t* pszDelimiteurs, CTString* pclOut) const {
    if (m_psz == nullptr || i < 0 || pszDelimiteurs == nullptr) return false;
    // wcstok writes zeros over the delimiters, so it works on a copy. The token found points into
    // that copy and has to be copied out before returning.
    CTString clCopie(*this);
    if (clCopie.m_psz == nullptr) return false;
    wchar_t* pszEtat = nullptr;
#ifdef _WIN32
    // The Windows C library's wcstok keeps its state per thread; this one is the reentrant form.
    wchar_t* pszJeton = wcstok_s(clCopie.m_psz, pszDelimiteurs, &pszEtat);
    for (long k = 0; k < i && pszJeton; ++k) pszJeton = wcstok_s(nullptr, pszDelimiteurs, &pszEtat);
#else
    wchar_t* pszJeton = wcstok(clCopie.m_psz, pszDelimiteurs, &pszEtat);
    for (long k = 0; k < i && pszJeton; ++k) pszJeton = wcstok(nullptr, pszDelimiteurs, &pszEtat);
#endif
    if (pszJeton == nullptr) return false;
    if (pclOut) pclOut->Set(pszJeton);
    return true;
}

// --- Formatting and files ---------------------------------------------------------------------------

int CTString::FormatV(const wchar_t* pszFormat, va_list args) {
    // Returns the number of characters written, or -1 with the text emptied. The format and its
    // arguments must not point into this object's text, since the buffer is resized before they
    // are read.
    if (pszFormat == nullptr) {
        Vide();
        return -1;
    }
    va_list argsEstimation;
    // Each pass uses up its own copy of the arguments, so args can be copied afresh for the next
    // one.
    va_copy(argsEstimation, args);
    // The + 1 keeps the size from starting at 0, where doubling would make no progress. An
    // estimate of 20 is tried as 21, then 42, then 84.
    uint64_t nTaille = STRG_nCalculeLongueurPrintf(pszFormat, argsEstimation) + 1;
    va_end(argsEstimation);
    // The estimate is a bound for the usual conversions only: a text that does not fit is
    // formatted again, from a fresh copy of the arguments, into a buffer twice as large.
    for (;;) {
        // This limit also ends the loop, as the size doubles on every failed pass.
        if (nTaille > static_cast<uint64_t>(INT_MAX)) {
            Vide();
            return -1;
        }
        if (_SetBufferSize(static_cast<unsigned long>(nTaille)) == nullptr) {
            Vide();
            return -1;
        }
        va_list argsFormat;
        va_copy(argsFormat, args);
        // A negative result alone does not tell why it failed. errno is cleared so that an EILSEQ
        // left by an earlier call is not taken for this one's.
        errno = 0;
        const int n = vsnwprintfWin(m_psz, static_cast<size_t>(nTaille) + 1, pszFormat, argsFormat);
        const int nErreur = errno;
        va_end(argsFormat);
        if (n >= 0) return n;
        // A character that cannot be converted fails at any size, so a larger buffer would not
        // help.
        if (nErreur == EILSEQ) {
            Vide();
            return -1;
        }
        nTaille *= 2;
    }
}

int CTString::printf(const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    const int n = FormatV(pszFormat, args);
    va_end(args);
    return n;
}

unsigned CTString::FormatMessageV(const wchar_t* pszFormat, va_list args) {
    // Starts as null so that the free below is harmless when no message was allocated.
    wchar_t* pszResultat = nullptr;
    va_list argsCopie;
    va_copy(argsCopie, args);
#ifdef _WIN32
    const DWORD n = FormatMessageMalloc(FORMAT_MESSAGE_FROM_STRING, pszFormat, 0, &pszResultat, &argsCopie);
#else
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument receives the address of a new block,
    // so a pointer to the pointer is passed under a cast.
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_STRING, pszFormat,
                                     0, 0, reinterpret_cast<wchar_t*>(&pszResultat), 0, &argsCopie);
#endif
    va_end(argsCopie);
    // On failure the former text is kept, unlike FormatV, which empties it.
    if (n != 0) Set(pszResultat);
    free(pszResultat);
    return n;
}

unsigned CTString::FormatMessageW(const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    const unsigned n = FormatMessageV(pszFormat, args);
    va_end(args);
    return n;
}

unsigned CTString::FormatMessageWin(const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    wchar_t* pszResultat = nullptr;
#ifdef _WIN32
    // On this platform the call is the same as in FormatMessageV; the two methods part only in the
    // other branch, where ::FormatMessageWin replaces ::FormatMessageW.
    const DWORD n = FormatMessageMalloc(FORMAT_MESSAGE_FROM_STRING, pszFormat, 0, &pszResultat, &args);
#else
    const DWORD n = ::FormatMessageWin(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_STRING, pszFormat,
                                       0, 0, reinterpret_cast<wchar_t*>(&pszResultat), 0, &args);
#endif
    va_end(args);
    if (n != 0) Set(pszResultat);
    free(pszResultat);
    return n;
}

// Reads digits from nPos, over n characters or to the end when n is negative. It accepts no sign,
// leading space or prefix, and gives 0 when there is no digit. Letters count from 10 in either
// case: "fF" in base 16 is 15 * 16 + 15 = 255. A value beyond 64 bits wraps around.
uint64_t CTString::nVal(int nBase, int nPos, int n) const {
    const CTString cl = n < 0 ? clMilieu(nPos) : clMilieu(nPos, n);
    uint64_t nValeur = 0;
    for (const wchar_t* p = cl.pszGet(); *p; ++p) {
        int nChiffre;
        if (*p >= L'0' && *p <= L'9')
            nChiffre = *p - L'0';
        else if (*p >= L'a' && *p <= L'z')
            nChiffre = *p - L'a' + 10;
        else if (*p >= L'A' && *p <= L'Z')
            nChiffre = *p - L'A' + 10;
        else
            break;
        // A digit too large for the base ends the number like any other character: "19" in base 8
        // gives 1.
        if (nChiffre >= nBase) break;
        nValeur = nValeur * static_cast<uint64_t>(nBase) + static_cast<uint64_t>(nChiffre);
    }
    return nValeur;
}

#ifdef _WIN32
void CTString::FichierTemporaire(const wchar_t* pszPrefixe) {
    // In the system's temporary folder, by wide name. The file is created here, exclusively, so
    // that nobody can slip another file under the name between its choice and its use; the folder
    // is the user's own.
    Vide();
    wchar_t szDossier[MAX_PATH + 1];
    const DWORD nDossier = GetTempPathW(MAX_PATH + 1, szDossier);
    // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small, so
    // both cases leave the text empty.
    if (nDossier == 0 || nDossier > MAX_PATH) return;
    CTString clModele(szDossier);
    // The prefix names a file, never another folder.
    for (const wchar_t* p = pszPrefixe; p != nullptr && *p != 0; ++p)
        clModele.Add((*p == L'/' || *p == L'\\' || *p == L':') ? L'_' : *p);
    // Shared by all threads of the process, so calls within the same clock tick still mix in
    // different counter values.
    static std::atomic<unsigned> s_nCompteur{0};
    for (int nEssai = 0; nEssai < 100; ++nEssai) {
        const unsigned nAlea = (GetTickCount() * 2654435761u) ^ (GetCurrentProcessId() << 12) ^
                               (s_nCompteur.fetch_add(1) * 40503u);
        CTString clNom;
        // The low 24 bits become six hexadecimal digits padded with zeros: 0x1A2B gives "001A2B".
        clNom.printf(L"%s%06X", clModele.pszGet(), nAlea & 0xFFFFFF);
        // CREATE_NEW fails if the name already exists, so the check and the creation are a single
        // step.
        const HANDLE hFichier = CreateFileW(clNom.pszGet(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFichier != INVALID_HANDLE_VALUE) {
            // Only the name is handed on. The empty file stays on disk, and the caller has to open
            // it and remove it.
            CloseHandle(hFichier);
            Set(clNom.pszGet());
            return;
        }
        // Only a name already taken is worth another try; another error, such as a folder that
        // refuses writing, ends the search with the text empty.
        if (GetLastError() != ERROR_FILE_EXISTS) return;
    }
}
#else
void CTString::FichierTemporaire(const wchar_t* pszPrefixe) {
    // The file is created here, exclusively and readable by its owner only, so that nobody can
    // slip another file under the name between its choice and its use.
    CXYString<char> clPrefixe;
    if (pszPrefixe && pszPrefixe[0]) clPrefixe.nAffecteToUTF8(pszPrefixe, -1);
    const char* pszDossier = "/tmp";
    const size_t nDossier = strlen(pszDossier), nPrefixe = static_cast<size_t>(clPrefixe.nGetLongueur());
    // The 7 covers the six X characters and the terminator. With the prefix "ab", 4 + 1 + 2 + 7 =
    // 14 bytes hold "/tmp/abXXXXXX" and its zero.
    CTWorkBuffer<char> clModele(nDossier + 1 + nPrefixe + 7);
    if (clModele.p() == nullptr) {
        Vide();
        return;
    }
    char* psz = clModele.p();
    memcpy(psz, pszDossier, nDossier);
    psz[nDossier] = '/';
    // The prefix names a file, never another folder.
    for (size_t i = 0; i < nPrefixe; ++i) {
        const char c = clPrefixe.pszGet()[i];
        psz[nDossier + 1 + i] = c == '/' ? '_' : c;
    }
    memcpy(psz + nDossier + 1 + nPrefixe, "XXXXXX", 7);
    // mkstemp replaces the X characters in place, so from here on psz holds the real name. It
    // requires them to be the last six characters.
    const int nFichier = mkstemp(psz);
    if (nFichier < 0) {
        Vide();
        return;
    }
    // The file stays on disk with its name reserved; opening it again and deleting it are up to
    // the caller.
    close(nFichier);
    CXYString<wchar_t> clNom;
    if (clNom.nAffecteUTF8(psz, -1) != 0) {
        // If the name cannot be converted the caller would never learn it, so the file is removed
        // and not left behind.
        unlink(psz);
        Vide();
        return;
    }
    Set(clNom.pszGet());
}
#endif  // _WIN32

// --- Derived constructors ---------------------------------------------------------------------------

CTStringFormat::CTStringFormat(const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

// If the message cannot be built, FormatMessageV sets nothing and the object stays as its base
// constructor left it.
CTStringFormatMessage::CTStringFormatMessage(const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    FormatMessageV(pszFormat, args);
    va_end(args);
}
