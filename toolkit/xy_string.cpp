/*
 * Edits reference-counted text in buffers supplied by an allocator, and estimates how long a
 * printf result can get. Code that changes a buffer in place needs it exclusive:
 * __nPrepareModification grows one held alone or detaches from a shared one, after which
 * characters are moved and _SetLongueur records length and terminator. Since growing or detaching
 * can move the text, pointers into the string itself are turned into offsets or copied aside
 * beforehand, and a shared buffer is released only after its text was copied. The printf path
 * takes its first buffer size from STRG_nCalculeLongueurPrintf and doubles the capacity while the
 * text does not fit.
 */
#include "toolkit/xy_string.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <utility>

#include "platform/win32_text.h"
#include "toolkit/cstring.h"
#include "toolkit/work_buffer.h"

// --- CBaseStrMem --------------------------------------------------------------------------------

namespace {

// The count stays a plain int32_t in the header, so the four-word layout is kept, and atomic_ref
// makes each access atomic. Concurrent accesses to the same count must all go through atomic_ref.
// A null pointer is not allowed, as the header address is computed from it.
std::atomic_ref<int32_t> __RefCount(const void* pCharacters) {
    return std::atomic_ref<int32_t>(CBaseStrMem::s_pstHeader(pCharacters)->nRefCount);
}

}  // namespace

void CBaseStrMem::s_ReleaseStrMem(unsigned char* pCharacters) {
    if (pCharacters == nullptr) return;
    // fetch_sub answers the count before the subtraction, so 1 means the last reference has just
    // gone. With a count of 2 the call leaves 1 and the block stays for the other holder.
    if (__RefCount(pCharacters).fetch_sub(1) != 1) return;
    // Without the runtime's allocator the block cannot be given back: it is left rather than freed
    // by the wrong allocator.
    if (ms_piStrMemAlloc) ms_piStrMemAlloc->Release(pCharacters);
}

void CBaseStrMem::s_AddRef(const void* pCharacters) {
    __RefCount(pCharacters).fetch_add(1);
}

int32_t CBaseStrMem::s_nGetRefCount(const void* pCharacters) {
    return __RefCount(pCharacters).load();
}

int CBaseStrMem::s_nCreate(void** ppObject, uint32_t nBytes, unsigned nAllocFlags) {
    // The pointer behind ppObject is not written on this path, so a caller has to initialise it,
    // as _nCree does with null.
    if (ms_piStrMemAlloc == nullptr) return XYSTR_ERR_PAS_D_ALLOCATEUR;
    return ms_piStrMemAlloc->nCreate(ppObject, nBytes, nAllocFlags);
}

int CBaseStrMem::s_nGrow(void** ppObject, uint32_t nBytes, unsigned nAllocFlags) {
    if (ms_piStrMemAlloc == nullptr) return XYSTR_ERR_PAS_D_ALLOCATEUR;
    return ms_piStrMemAlloc->nGrow(ppObject, nBytes, nAllocFlags);
}

// --- CXYString: buffer protocol -----------------------------------------------------------------

namespace {

// A length given as -1 (up to the NUL) or as a count; -1 for a text beyond any int.
template <class T>
int64_t __nLongueur(const T* pt, int nLen) {
    if (pt == nullptr) return 0;
    // Only -1 asks for a measurement. Other negative counts pass through unchanged, and callers
    // have to treat results of zero or less as no text.
    if (nLen != -1) return nLen;
    return static_cast<int64_t>(STR_nLength(pt));
}

}  // namespace

template <class T>
CXYString<T>::CXYString(const char* psz) requires kNarrow {
    if (psz == nullptr || psz[0] == 0) return;
    const size_t n = strlen(psz);
    // A constructor has no status to answer: a text over the limit or a failed allocation leaves
    // m_p null, which is the empty string.
    if (s_bHorsLimite(static_cast<int64_t>(n), 1)) return;
    __nNew(static_cast<int>(n), psz, static_cast<int>(n), 0);
}

template <class T>
CXYString<T>& CXYString<T>::operator=(const CXYString& clAutre) {
    // Equal pointers cover both self-assignment and two strings that already share one buffer; the
    // count is then already right. Otherwise the other buffer gains a reference and ours loses
    // one.
    if (clAutre.m_p != m_p) {
        if (clAutre.m_p) s_AddRef(clAutre.m_p);
        Vide();
        m_p = clAutre.m_p;
    }
    return *this;
}

template <class T>
CXYString<T>& CXYString<T>::operator=(CXYString&& clAutre) noexcept {
    // The objects are compared, not their buffers. Two distinct strings sharing a buffer hold two
    // references, so one must go: the count drops from 2 to 1 in Vide and the pointer then changes
    // hands. Without the test, moving a string onto itself would release its text.
    if (&clAutre != this) {
        Vide();
        m_p = clAutre.m_p;
        clAutre.m_p = nullptr;
    }
    return *this;
}

template <class T>
void CXYString<T>::Vide() {
    T* p = m_p;
    m_p = nullptr;
    s_ReleaseStrMem(reinterpret_cast<unsigned char*>(p));
}

template <class T>
bool CXYString<T>::bCommencePar(const wchar_t* pszPrefixe) const requires kWide {
    if (pszPrefixe == nullptr || pszPrefixe[0] == 0) return true;
    const size_t nPrefixe = wcslen(pszPrefixe);
    // The length test must come first: it keeps wmemcmp inside the text and, for an empty string,
    // away from a null m_p.
    return static_cast<size_t>(nGetLongueur()) >= nPrefixe && wmemcmp(m_p, pszPrefixe, nPrefixe) == 0;
}

template <class T>
void CXYString<T>::_SetLongueur(int n) {
    // The byte length must fit a signed 32-bit field, which holds for an n that passed
    // s_bHorsLimite. The four zero bytes may lie beyond nCapacity, because the capacity leaves the
    // terminator out; n may therefore fill the capacity exactly.
    _pstHeader()->nLength = n * static_cast<int>(sizeof(T));
    memset(m_p + n, 0, 4);
}

template <class T>
int CXYString<T>::_nCree(int n, unsigned nAllocFlags) {
    void* p = nullptr;
    // n must have passed s_bHorsLimite, or the product could wrap 32 bits. Whatever the outcome,
    // m_p is overwritten, so a caller with an old buffer has to keep its pointer first or lose the
    // reference.
    const int nStatus = s_nCreate(&p, static_cast<uint32_t>(n) * sizeof(T), nAllocFlags);
    m_p = nStatus == 0 ? static_cast<T*>(p) : nullptr;
    return nStatus;
}

template <class T>
int CXYString<T>::_nAgrandit(int n, unsigned nAllocFlags) {
    void* p = m_p;
    const int nStatus = s_nGrow(&p, static_cast<uint32_t>(n) * sizeof(T), nAllocFlags);
    // The grown block may have another address, so earlier pointers into the text are unusable
    // from here on. On failure m_p stays as it was.
    if (nStatus == 0) m_p = static_cast<T*>(p);
    return nStatus;
}

template <class T>
bool CXYString<T>::_bDansBuffer(const T* pt) const {
    if (m_p == nullptr || pt == nullptr) return false;
    // Addresses are compared as integers, since ordering pointers into unrelated objects is
    // unspecified. The range covers the whole capacity plus the four terminator bytes, so even a
    // pointer to our closing zero counts as our own text.
    const auto n = reinterpret_cast<uintptr_t>(pt), nDebut = reinterpret_cast<uintptr_t>(m_p);
    return n >= nDebut && n < nDebut + _pstHeader()->nCapacity + 4;
}

template <class T>
bool CXYString<T>::_bFinitParMarqueur() const {
    const int n = nGetLongueur();
    // The same character without the flag is ordinary text, hence both tests. n > 0 comes first
    // because it rules out a null m_p as well as an index of -1.
    return n > 0 && (_pstHeader()->nFlags & XYSTR_FLAG_MARQUEUR) != 0 && m_p[n - 1] == MARQUEUR;
}

template <class T>
int CXYString<T>::__nNew(int n, const T* ptSrc, int nLen, unsigned nAllocFlags) {
    // Zero has to be answered before the limit check, which rejects anything below 1. A negative n
    // therefore ends as XYSTR_ERR_TROP_LONG.
    if (n == 0) return 0;
    if (s_bHorsLimite(n, sizeof(T))) return XYSTR_ERR_TROP_LONG;
    const int nStatus = _nCree(n, nAllocFlags);
    if (nStatus != 0) return nStatus;
    if (ptSrc != nullptr && nLen > 0) {
        // A source longer than the buffer is cut: with n = 3 and nLen = 5, three units are copied
        // and the length becomes 3. Without a source the buffer has room for n units but length 0,
        // and the caller fills it and sets the length.
        if (nLen > n) nLen = n;
        memcpy(m_p, ptSrc, static_cast<size_t>(nLen) * sizeof(T));
        _SetLongueur(nLen);
    } else {
        _SetLongueur(0);
    }
    return 0;
}

template <class T>
void CXYString<T>::__FillDynStr(const T* ptSrc, int nLen, int nPos) {
    if (ptSrc == nullptr || m_p == nullptr) return;
    // memmove, because the source may overlap the destination when nAffecteConversion passes a
    // text from this same buffer.
    memmove(m_p + nPos, ptSrc, static_cast<size_t>(nLen) * sizeof(T));
    _SetLongueur(nPos + nLen);
}

template <class T>
int CXYString<T>::__nPrepareModification(int n, unsigned nAllocFlags) {
    if (m_p == nullptr) return __nNew(n, nullptr, 0, nAllocFlags);
    // A count below 2 means that this object is the only holder, so nobody else can raise it
    // meanwhile. Room is compared in bytes: with a 4-byte wchar_t, n = 10 needs a capacity of 40.
    // The length is not changed here, and an n of zero or less leaves an exclusive buffer alone.
    if (s_nGetRefCount(m_p) < 2) {
        if (n <= 0 || static_cast<int64_t>(_pstHeader()->nCapacity) >= static_cast<int64_t>(n) * sizeof(T))
            return 0;
        if (s_bHorsLimite(n, sizeof(T))) return XYSTR_ERR_TROP_LONG;
        return _nAgrandit(n, nAllocFlags);
    }
    // Shared: detach into a buffer of our own, then drop our reference on the shared one.
    T* pAncien = m_p;
    m_p = nullptr;
    int nStatus = 0;
    if (n != 0) {
        if (s_bHorsLimite(n, sizeof(T))) {
            nStatus = XYSTR_ERR_TROP_LONG;
        } else {
            nStatus = _nCree(n, nAllocFlags);
            if (nStatus == 0) {
                const STStrMemHeader* pstAncien = s_pstHeader(pAncien);
                const int nAncien = pstAncien->nLength / static_cast<int>(sizeof(T));
                // The detached copy keeps at most n units: asking for 2 on a shared "abcd" gives
                // "ab". A caller that still needs the tail must ask for at least the old length.
                const int nGarde = n < nAncien ? n : nAncien;
                memcpy(m_p, pAncien, static_cast<size_t>(nGarde) * sizeof(T));
                _SetLongueur(nGarde);
                _pstHeader()->nFlags = pstAncien->nFlags;
            }
        }
    }
    // Our reference kept the source of the memcpy alive until here, so it is dropped last. If the
    // limit check or the allocation failed, m_p is null and the string is now empty, whereas a
    // failed growth of an exclusive buffer leaves m_p in place.
    s_ReleaseStrMem(reinterpret_cast<unsigned char*>(pAncien));
    return nStatus;
}

template <class T>
int CXYString<T>::nSetLength(int n) {
    if (m_p == nullptr) {
        if (n == 0) return 0;
        return __nNew(n, nullptr, 0, 0);
    }
    // This reserves room and does not make the length n: growing an exclusive "abc" to 10 still
    // leaves a length of 3. The caller writes the characters and then sets the length.
    return __nPrepareModification(n, 0);
}

template <class T>
void CXYString<T>::SetUtilLength(int n) requires kWide {
    if (m_p == nullptr) return;
    if (n == 0)
        Vide();
    else
        _SetLongueur(n);
}

// --- CXYString: assigning and appending ----------------------------------------------------------

template <class T>
int CXYString<T>::nAffecteConversion(const T* ptText, int nLen) {
    const int64_t n = __nLongueur(ptText, nLen);
    // A leading NUL means empty text even when nLen gives a larger count. A null pointer has n =
    // 0, so the test on ptText[0] is not reached.
    if (n <= 0 || ptText[0] == 0) {
        Vide();
        return 0;
    }
    if (s_bHorsLimite(n, sizeof(T))) return XYSTR_ERR_TROP_LONG;
    const int nUnits = static_cast<int>(n);
    if (m_p && s_nGetRefCount(m_p) < 2) {
        // Growth is skipped for a text from our own buffer: moving the block would leave ptText
        // pointing at the old place.
        if (!_bDansBuffer(ptText) && _pstHeader()->nCapacity < static_cast<uint32_t>(nUnits) * sizeof(T)) {
            const int nStatus = _nAgrandit(nUnits, 0);
            if (nStatus != 0) return nStatus;
        }
        // A text inside our own buffer lies within the current length: memmove copes.
        __FillDynStr(ptText, nUnits, 0);
        return 0;
    }
    // Shared (or none): a new buffer first, as the text may live in the shared one.
    T* pAncien = m_p;
    m_p = nullptr;
    // m_p was cleared first because __nNew requires a string without a buffer. If it fails, the
    // string ends up empty and the old reference is still dropped.
    const int nStatus = __nNew(nUnits, ptText, nUnits, 0);
    s_ReleaseStrMem(reinterpret_cast<unsigned char*>(pAncien));
    return nStatus;
}

template <class T>
int CXYString<T>::nConcat(const T* ptText, int nLen) {
    const int64_t n = __nLongueur(ptText, nLen);
    if (n <= 0 || ptText[0] == 0) return 0;
    if (m_p == nullptr) {
        if (s_bHorsLimite(n, sizeof(T))) return XYSTR_ERR_TROP_LONG;
        return __nNew(static_cast<int>(n), ptText, static_cast<int>(n), 0);
    }
    const int nAncien = nGetLongueur();
    // The sum is made in 64 bits, so it cannot wrap before the limit is checked.
    const int64_t nTotal = nAncien + n;
    if (s_bHorsLimite(nTotal, sizeof(T))) return XYSTR_ERR_TROP_LONG;
    // Text taken from our own characters is found again after the buffer moves or detaches.
    const bool bInterne = _bDansBuffer(ptText);
    // For "abc" with ptText = m_p + 1 and nLen = 2, the offset is 1. After the buffer has moved,
    // the text is read again at m_p + 1 and the result is "abcbc".
    const ptrdiff_t nDecalage = bInterne ? ptText - m_p : 0;
    const int nStatus = __nPrepareModification(static_cast<int>(nTotal), 0);
    if (nStatus != 0) return nStatus;
    if (bInterne) ptText = m_p + nDecalage;
    // The flag speaks of the last character, and the former last one now lies inside the text.
    // Characters given by pointer bring no flag with them.
    _pstHeader()->nFlags &= ~XYSTR_FLAG_MARQUEUR;
    memmove(m_p + nAncien, ptText, static_cast<size_t>(n) * sizeof(T));
    _SetLongueur(static_cast<int>(nTotal));
    return 0;
}

template <class T>
int CXYString<T>::nConcat(const CXYString& clAutre) requires kWide {
    if (clAutre.bEstVide()) return 0;
    if (m_p == nullptr) {
        // No characters are copied: the string takes a reference on the other's buffer, with its
        // flags.
        if (&clAutre != this) *this = clAutre;
        return 0;
    }
    const int nAncien = nGetLongueur(), nAutre = clAutre.nGetLongueur();
    const int64_t nTotal = static_cast<int64_t>(nAncien) + nAutre;
    if (s_bHorsLimite(nTotal, sizeof(T))) return XYSTR_ERR_TROP_LONG;
    // Read before our buffer changes, since clAutre may be this very string.
    const int32_t nMarqueur = clAutre.nGetFlags() & XYSTR_FLAG_MARQUEUR;
    // Keep the other's buffer alive while ours detaches from it (it may be the same buffer).
    CXYString clSource(clAutre);
    const int nStatus = __nPrepareModification(static_cast<int>(nTotal), 0);
    if (nStatus != 0) return nStatus;
    memcpy(m_p + nAncien, clSource.m_p, static_cast<size_t>(nAutre) * sizeof(T));
    _SetLongueur(static_cast<int>(nTotal));
    // The last character now comes from the appended text, so the marker bit is taken from there
    // while our other flags stay.
    _pstHeader()->nFlags = (_pstHeader()->nFlags & ~XYSTR_FLAG_MARQUEUR) | nMarqueur;
    return 0;
}

template <class T>
int CXYString<T>::printf(const wchar_t* pszFormat, ...) requires kWide {
    va_list args;
    va_start(args, pszFormat);
    const int nStatus = nPrintfArgList(pszFormat, args);
    va_end(args);
    return nStatus;
}

template <class T>
int CXYString<T>::nPrintfArgList(const wchar_t* pszFormat, va_list args) requires kWide {
    // The old text is released before formatting, so no argument may point into this string unless
    // another string keeps the buffer alive.
    Vide();
    if (pszFormat == nullptr) return 0;
    va_list argsEstimation;
    va_copy(argsEstimation, args);
    // The estimate leaves out the terminator, hence the 1. For L"ab%d" it counts 4 + 4 + 32 = 40,
    // and 41 units are requested.
    uint64_t nTaille = STRG_nCalculeLongueurPrintf(pszFormat, argsEstimation) + 1;
    va_end(argsEstimation);
    // The estimate is a bound for the usual conversions only ("(null)" for a null 8-bit text,
    // negative widths, long reals ...): a text that does not fit grows the buffer and is
    // formatted again from a fresh copy of the arguments.
    for (;;) {
        if (s_bHorsLimite(static_cast<int64_t>(nTaille), sizeof(T))) {
            Vide();
            return XYSTR_ERR_TROP_LONG;
        }
        int nStatus = nSetLength(static_cast<int>(nTaille));
        if (nStatus != 0) {
            Vide();
            return nStatus;
        }
        va_list argsFormat;
        va_copy(argsFormat, args);
        // Cleared because a value left by an earlier call would be taken below for a failure of
        // this one.
        errno = 0;
        const int n = vsnwprintfWin(m_p, static_cast<size_t>(nGetCapacite()), pszFormat, argsFormat);
        const int nErreur = errno;
        va_end(argsFormat);
        if (n >= 0) break;
        // Only a text that did not fit is worth a larger buffer; the C library says so by leaving
        // errno alone (or by E2BIG). A malformed format or a text it cannot convert fails at once:
        // it would fail again at every size.
        if (nErreur == EOVERFLOW) {
            Vide();
            return XYSTR_ERR_TROP_LONG;
        }
        if (nErreur != 0 && nErreur != E2BIG) {
            Vide();
            return XYSTR_ERR_CONVERSION;
        }
        // Doubling starts from the real capacity, which may exceed the requested size. A text that
        // never fits ends the loop at the limit check above.
        nTaille = static_cast<uint64_t>(nGetCapacite()) * 2;
    }
    // The buffer is larger than the text, so the length is measured up to the first NUL. An empty
    // result goes through SetUtilLength(0), which releases the buffer.
    SetUtilLength(static_cast<int>(wcslen(m_p)));
    return 0;
}

template <class T>
int CXYString<T>::__nGetLongueurMultiple(int nCount, va_list args, int* pnLongueurs) requires kWide {
    int64_t nTotal = 0;
    for (int i = 0; i < nCount; ++i) {
        const wchar_t* psz = va_arg(args, const wchar_t*);
        // A null argument counts as an empty text. Each length is capped at INT_MAX and summed in
        // 64 bits, so an oversized total comes out as INT_MAX, which is above XYSTR_LONGUEUR_MAX
        // and is refused by the callers' limit checks.
        const size_t n = psz ? wcslen(psz) : 0;
        const int nLongueur = n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
        pnLongueurs[i] = nLongueur;
        nTotal += nLongueur;
    }
    return nTotal > INT_MAX ? INT_MAX : static_cast<int>(nTotal);
}

template <class T>
int CXYString<T>::__nAffecteMultiple(int nCount, ...) requires kWide {
    va_list args;
    va_start(args, nCount);
    const int nStatus = __nAffecteMultipleArgList(nCount, args);
    va_end(args);
    return nStatus;
}

template <class T>
int CXYString<T>::__nAffecteMultipleArgList(int nCount, va_list args) requires kWide {
    if (nCount <= 0) {
        Vide();
        return 0;
    }
    CTWorkBuffer<int, 256> clLongueurs(static_cast<size_t>(nCount));
    if (clLongueurs.p() == nullptr) return XYSTR_ERR_TROP_LONG;
    va_list argsLongueurs;
    va_copy(argsLongueurs, args);
    const int nTotal = __nGetLongueurMultiple(nCount, argsLongueurs, clLongueurs.p());
    va_end(argsLongueurs);
    if (nTotal == 0) {
        Vide();
        return 0;
    }
    // Arguments may be our own text: then the result goes to a new buffer.
    bool bInterne = false;
    {
        va_list argsTest;
        va_copy(argsTest, args);
        // _bDansBuffer stands on the left of the || so that va_arg runs for every argument. The
        // other way round, the first hit would stop the list from advancing.
        for (int i = 0; i < nCount; ++i)
            bInterne = _bDansBuffer(va_arg(argsTest, const wchar_t*)) || bInterne;
        va_end(argsTest);
    }
    CXYString clResultat;
    // With our own text among the arguments, *this stays untouched while it is being read, and the
    // finished result is moved in at the end. Otherwise the existing buffer is reused.
    CXYString& clCible = bInterne ? clResultat : *this;
    const int nStatus = clCible.nSetLength(nTotal);
    if (nStatus != 0) {
        Vide();
        return nStatus;
    }
    int nPos = 0;
    va_list argsCopie;
    va_copy(argsCopie, args);
    for (int i = 0; i < nCount; ++i) {
        const wchar_t* psz = va_arg(argsCopie, const wchar_t*);
        // A null argument has length 0 and never reaches memcpy.
        if (clLongueurs.p()[i] > 0) memcpy(clCible.m_p + nPos, psz, clLongueurs.p()[i] * sizeof(T));
        nPos += clLongueurs.p()[i];
    }
    va_end(argsCopie);
    clCible._SetLongueur(nTotal);
    if (bInterne) *this = std::move(clResultat);
    return 0;
}

template <class T>
int CXYString<T>::__nConcatMultiple(int nCount, ...) requires kWide {
    va_list args;
    va_start(args, nCount);
    const int nStatus = __nConcatMultipleArgList(nCount, args);
    va_end(args);
    return nStatus;
}

template <class T>
int CXYString<T>::__nConcatMultipleArgList(int nCount, va_list args) requires kWide {
    if (m_p == nullptr) return __nAffecteMultipleArgList(nCount, args);
    if (nCount <= 0) return 0;
    CTWorkBuffer<int, 256> clLongueurs(static_cast<size_t>(nCount));
    CTWorkBuffer<ptrdiff_t, 256> clDecalages(static_cast<size_t>(nCount));
    if (clLongueurs.p() == nullptr || clDecalages.p() == nullptr) return XYSTR_ERR_TROP_LONG;
    va_list argsLongueurs;
    va_copy(argsLongueurs, args);
    const int nTotal = __nGetLongueurMultiple(nCount, argsLongueurs, clLongueurs.p());
    va_end(argsLongueurs);
    if (nTotal == 0) return 0;
    const int nAncien = nGetLongueur();
    const int64_t nNouveau = static_cast<int64_t>(nAncien) + nTotal;
    if (s_bHorsLimite(nNouveau, sizeof(T))) return XYSTR_ERR_TROP_LONG;
    // Arguments taken from our own text are found again at the same place in the new buffer.
    va_list argsCopie;
    va_copy(argsCopie, args);
    for (int i = 0; i < nCount; ++i) {
        const wchar_t* psz = va_arg(argsCopie, const wchar_t*);
        // Offsets are taken while m_p still points to the old buffer; -1 marks a text from
        // elsewhere.
        clDecalages.p()[i] = _bDansBuffer(psz) ? psz - m_p : -1;
    }
    va_end(argsCopie);
    CXYString clGarde(*this);  // keeps our text readable while the buffer detaches
    // The extra reference in clGarde raises the count to at least 2, so this detaches into a new
    // buffer even if ours was exclusive. The old length is included in the request, so the whole
    // old text is copied along.
    const int nStatus = nSetLength(static_cast<int>(nNouveau));
    if (nStatus != 0) return nStatus;
    _pstHeader()->nFlags &= ~XYSTR_FLAG_MARQUEUR;
    int nPos = nAncien;
    va_copy(argsCopie, args);
    for (int i = 0; i < nCount; ++i) {
        const wchar_t* psz = va_arg(argsCopie, const wchar_t*);
        if (clDecalages.p()[i] >= 0) psz = m_p + clDecalages.p()[i];
        if (clLongueurs.p()[i] > 0) memmove(m_p + nPos, psz, clLongueurs.p()[i] * sizeof(T));
        nPos += clLongueurs.p()[i];
    }
    va_end(argsCopie);
    _SetLongueur(static_cast<int>(nNouveau));
    return 0;
}

// --- CXYString: editing --------------------------------------------------------------------------

template <class T>
void CXYString<T>::Remplace(int nPos, int nCount, const T* ptText, int nLen) requires kWide {
    if (m_p == nullptr) return;
    int64_t n = ptText == nullptr ? 0 : __nLongueur(ptText, nLen);
    if (n < 0) n = 0;
    const int nLongueur = nGetLongueur();
    if (nCount == nLongueur && nPos == 0 && n == 0) {
        Vide();
        return;
    }
    if (nPos < 0 || nPos >= nLongueur) return;
    if (nCount < 0) nCount = 0;
    // Removal stops at the end of the text. In "abcdef" with nPos = 2, nCount = 3 and "XY", three
    // units go and two come: the new length is 6 - 3 + 2 = 5, the "f" moves from 5 to 4, and the
    // text is "abXYf".
    const int nOtes = nCount < nLongueur - nPos ? nCount : nLongueur - nPos;
    const int64_t nNouveau = nLongueur - nOtes + n;
    if (nNouveau > nLongueur && s_bHorsLimite(nNouveau, sizeof(T))) return;
    // A replacement taken from our own text is copied aside before the text moves.
    CTWorkBuffer<T> clCopie(_bDansBuffer(ptText) ? static_cast<size_t>(n) : 0);
    if (_bDansBuffer(ptText)) {
        if (clCopie.p() == nullptr) return;
        memcpy(clCopie.p(), ptText, static_cast<size_t>(n) * sizeof(T));
        ptText = clCopie.p();
    }
    // The larger of the two lengths is requested, because detaching keeps no more than the
    // requested units. Asking only for the shorter new length would lose the tail that the memmove
    // below still has to shift.
    if (__nPrepareModification(static_cast<int>(nNouveau > nLongueur ? nNouveau : nLongueur), 0) != 0) return;
    memmove(m_p + nPos + n, m_p + nPos + nOtes, static_cast<size_t>(nLongueur - nPos - nOtes) * sizeof(T));
    if (n > 0) memcpy(m_p + nPos, ptText, static_cast<size_t>(n) * sizeof(T));
    _SetLongueur(static_cast<int>(nNouveau));
}

template <class T>
int CXYString<T>::Remplace(T cDe, T cVers, int nStart) requires kWide {
    if (cDe == cVers || m_p == nullptr) return 0;
    const int nLongueur = nGetLongueur();
    if (nStart < 0) nStart = 0;
    if (nStart >= nLongueur) return 0;
    // Nothing to detach for when nothing changes.
    int i = nStart;
    while (i < nLongueur && m_p[i] != 0 && m_p[i] != cDe) ++i;
    // The scan also ends at a NUL inside the text, so nothing behind one is replaced.
    if (i >= nLongueur || m_p[i] == 0) return 0;
    // Detaching copies the full length, so index i still denotes the same character afterwards.
    // With "a-b-c", '-' to '+' and nStart = 2, the scan stops at 3 and the answer is 1.
    if (__nPrepareModification(nLongueur, 0) != 0) return 0;
    int nCompte = 0;
    for (; i < nLongueur && m_p[i] != 0; ++i) {
        if (m_p[i] == cDe) {
            m_p[i] = cVers;
            ++nCompte;
        }
    }
    return nCompte;
}

template <class T>
void CXYString<T>::Supprime(int nPos, int nCount) requires kWide {
    if (m_p == nullptr) return;
    const int nLongueur = nGetLongueur();
    if (nPos < 0 || nPos >= nLongueur || nCount <= 0) return;
    if (nPos == 0 && nCount >= nLongueur) {
        Vide();
        return;
    }
    if (__nPrepareModification(nLongueur, 0) != 0) return;
    // The count is cut to what follows nPos: removing 10 units at 4 from "abcdef" takes 2 and
    // leaves "abcd".
    const int nOtes = nCount < nLongueur - nPos ? nCount : nLongueur - nPos;
    memmove(m_p + nPos, m_p + nPos + nOtes, static_cast<size_t>(nLongueur - nPos - nOtes) * sizeof(T));
    _SetLongueur(nLongueur - nOtes);
}

template <class T>
void CXYString<T>::Tronque(int n) requires kWide {
    // Shortens only: an n at or beyond the current length has no effect and does not detach a
    // shared buffer.
    if (n < 0 || m_p == nullptr || n >= nGetLongueur()) return;
    // A shared text is not detached in full first: just the n units to keep are copied, and our
    // reference is dropped once they have been.
    if (s_nGetRefCount(m_p) >= 2) {
        T* pAncien = m_p;
        m_p = nullptr;
        if (n > 0) __nNew(n, pAncien, n, 0);
        s_ReleaseStrMem(reinterpret_cast<unsigned char*>(pAncien));
        return;
    }
    if (n == 0) {
        Vide();
        return;
    }
    // The last character is being cut off, and the flag spoke of it.
    _pstHeader()->nFlags &= ~XYSTR_FLAG_MARQUEUR;
    _SetLongueur(n);
}

template <class T>
void CXYString<T>::RTrim(T c) requires kWide {
    int n = nGetLongueur();
    if (n == 0) return;
    while (n > 0 && m_p[n - 1] == c) --n;
    // When nothing was trimmed, n equals the length and Tronque returns at once. A text made of c
    // alone reaches 0 and becomes the empty string.
    Tronque(n);
}

template <class T>
void CXYString<T>::RemplaceBinaire(const T* ptMotif, int nMotif, const T* ptRemplacement, int nRemplacement,
                                   int nStart) requires kWide {
    if (m_p == nullptr || ptMotif == nullptr || nMotif <= 0 || nStart < 0) return;
    if (ptRemplacement == nullptr || nRemplacement < 0) nRemplacement = 0;
    const int nLongueur = nGetLongueur();
    if (static_cast<int64_t>(nLongueur) < static_cast<int64_t>(nStart) + nMotif) return;
    // Comparing the first character spares most memcmp calls. The comparison is by byte count, so
    // a NUL inside the pattern is matched like any other character.
    auto bOccurrence = [&](int i) {
        return m_p[i] == ptMotif[0] && memcmp(m_p + i, ptMotif, static_cast<size_t>(nMotif) * sizeof(T)) == 0;
    };
    // A first pass counts the matches so that the result is allocated once. Matches do not
    // overlap: "aaaa" holds "aa" twice.
    int64_t nOccurrences = 0;
    for (int i = nStart; i <= nLongueur - nMotif;) {
        if (bOccurrence(i)) {
            ++nOccurrences;
            i += nMotif;
        } else {
            ++i;
        }
    }
    if (nOccurrences == 0) return;
    // Replacing "--" by "+" in "a--b--" gives 6 + (1 - 2) * 2 = 4 units, "a+b+". The 64-bit
    // product cannot overflow before the limit check.
    const int64_t nNouveau = nLongueur + (static_cast<int64_t>(nRemplacement) - nMotif) * nOccurrences;
    // Handled before s_bHorsLimite, which would refuse a length of 0.
    if (nNouveau == 0) {
        Vide();
        return;
    }
    if (s_bHorsLimite(nNouveau, sizeof(T))) return;
    // The result is built in a separate buffer and our text stays as it is until the final move,
    // so pattern and replacement may both come from this string.
    CXYString clNouveau;
    if (clNouveau.__nNew(static_cast<int>(nNouveau), nullptr, 0, 0) != 0) return;
    T* pCible = clNouveau.m_p;
    memcpy(pCible, m_p, static_cast<size_t>(nStart) * sizeof(T));
    pCible += nStart;
    int nSuite = nStart;
    // The second pass must advance exactly like the first, since the buffer size rests on its
    // count. nSuite marks the end of the last match: the stretch from there to the next match is
    // copied as it is, and the rest follows after the loop.
    for (int i = nStart; i <= nLongueur - nMotif;) {
        if (!bOccurrence(i)) {
            ++i;
            continue;
        }
        memcpy(pCible, m_p + nSuite, static_cast<size_t>(i - nSuite) * sizeof(T));
        pCible += i - nSuite;
        if (nRemplacement > 0) {
            memcpy(pCible, ptRemplacement, static_cast<size_t>(nRemplacement) * sizeof(T));
            pCible += nRemplacement;
        }
        i += nMotif;
        nSuite = i;
    }
    memcpy(pCible, m_p + nSuite, static_cast<size_t>(nLongueur - nSuite) * sizeof(T));
    clNouveau._SetLongueur(static_cast<int>(nNouveau));
    *this = std::move(clNouveau);
}

// These give other source files the members defined above. A member whose requires clause does not
// hold for the type is left out, so CXYString<char> has no printf.
template class CXYString<char>;
template class CXYString<wchar_t>;

// --- Printf length bound ------------------------------------------------------------------------

namespace {

template <class T>
bool __bChiffre(T c) {
    return c >= '0' && c <= '9';
}

template <class T>
uint64_t __nLireNombre(const T*& p) {
    uint64_t n = 0;
    while (__bChiffre(*p)) {
        // Accumulation stops once n reaches 0x7FFFFFFF, which keeps the 64-bit value from wrapping
        // on a long run of digits. The digits are still consumed, so parsing resumes behind the
        // number.
        if (n < 0x7FFFFFFF) n = n * 10 + static_cast<uint64_t>(*p - '0');
        ++p;
    }
    return n;
}

}  // namespace

template <class T>
uint64_t STRG_nCalculeLongueurPrintf(const T* pszFormat, va_list args) {
    using TAutre = std::conditional_t<std::is_same_v<T, wchar_t>, char, wchar_t>;
    constexpr uint64_t nOrdinaire = std::is_same_v<T, wchar_t> ? 4 : 1;
    if (pszFormat == nullptr) return 0;
    uint64_t nTotal = 0;
    for (const T* p = pszFormat; *p;) {
        if (*p != '%') {
            nTotal += nOrdinaire;
            ++p;
            continue;
        }
        ++p;
        if (*p == '%') {
            nTotal += nOrdinaire;
            ++p;
            continue;
        }
        // Positional arguments cannot be read in order: what is counted so far stands, and the
        // formatter grows its buffer for the rest.
        {
            // The digits are scanned with a separate pointer, because in "%12d" they are a width
            // that has yet to be read from p.
            const T* q = p;
            while (__bChiffre(*q)) ++q;
            if (*q == '$' && q != p) return nTotal;
        }
        uint64_t nExtra = 0;
        for (;; ++p) {
            // A leading 0 is taken as a flag, so "%010d" still yields a width of 10. '#' adds 2
            // units, enough for a prefix such as "0x".
            if (*p == '+' || *p == '-' || *p == ' ' || *p == '0' || *p == '\'') continue;
            if (*p == '#') {
                nExtra += 2;
                continue;
            }
            break;
        }
        uint64_t nLargeur = 0;
        if (*p == '*') {
            const int n = va_arg(args, int);
            // A negative width from the arguments means left alignment with its absolute value. It
            // is widened before the negation, as -INT_MIN does not fit an int.
            nLargeur = n < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(n)) : static_cast<uint64_t>(n);
            ++p;
        } else {
            nLargeur = __nLireNombre(p);
        }
        bool bPrecision = false;
        uint64_t nPrecision = 0;
        if (*p == '.') {
            ++p;
            bPrecision = true;
            if (*p == '*') {
                const int n = va_arg(args, int);
                bPrecision = n >= 0;  // a negative precision is no precision
                nPrecision = n < 0 ? 0 : static_cast<uint64_t>(n);
                ++p;
            } else {
                nPrecision = __nLireNombre(p);
            }
        }
        // Size prefixes, as the formatter passes them to the C library.
        enum {
            TAILLE_INT,
            TAILLE_COURT,
            TAILLE_LONG,
            TAILLE_LONGLONG,
            TAILLE_POINTEUR,
            TAILLE_LONGDOUBLE
        } eTaille = TAILLE_INT;
        for (bool bPrefixe = true; bPrefixe;) {
            // I64 and I32 are tested before the lone I, which would otherwise consume one letter
            // and leave the digit to be read as the conversion.
            if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
                eTaille = TAILLE_LONGLONG;
                p += 3;
            } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
                eTaille = TAILLE_INT;
                p += 3;
            } else if (*p == 'I' || *p == 'z' || *p == 't') {
                eTaille = TAILLE_POINTEUR;
                ++p;
            } else if (*p == 'h') {
                eTaille = TAILLE_COURT;
                ++p;
            } else if (*p == 'l' || *p == 'w') {
                // A second l turns long into long long, so "%lld" takes a long long from the list.
                eTaille = eTaille == TAILLE_LONG ? TAILLE_LONGLONG : TAILLE_LONG;
                ++p;
            } else if (*p == 'q' || *p == 'j') {
                eTaille = TAILLE_LONGLONG;
                ++p;
            } else if (*p == 'L') {
                eTaille = TAILLE_LONGDOUBLE;
                ++p;
            } else if (*p == 'N') {
                ++p;
            } else {
                bPrefixe = false;
            }
        }
        const T c = *p;
        // The format ends inside a conversion: stop on the NUL without stepping past it, and
        // answer what has been counted.
        if (c == 0) break;
        ++p;
        uint64_t e = 0;
        bool bTexte = false;
        // Each argument must be read with the type its conversion takes, or the ones after it
        // would be read from the wrong place. Short integers arrive promoted to int and float as
        // double, so they need no case of their own.
        switch (c) {
            case 'c':
            case 'C':
                (void)va_arg(args, int);
                e = 2;
                bTexte = true;
                break;
            case 's':
            case 'S': {
                // Own width: "s" without prefix, "ls"/"ws" in wide formats; the other: "S", "hs".
                bool bPropre;
                if (eTaille == TAILLE_COURT)
                    bPropre = std::is_same_v<T, char>;
                else if (eTaille == TAILLE_LONG)
                    bPropre = std::is_same_v<T, wchar_t>;
                else
                    bPropre = c == 's';
                if (bPropre) {
                    const T* pt = va_arg(args, const T*);
                    const size_t n = STR_nLength(pt);
                    // A null text counts 6 units, the length of "(null)", and an empty one counts
                    // 1.
                    e = pt == nullptr ? 6 : (n == 0 ? 1 : n);
                } else {
                    const TAutre* pt = va_arg(args, const TAutre*);
                    const size_t n = STR_nLength(pt);
                    e = pt == nullptr ? 6 : (n == 0 ? 1 : n);
                }
                bTexte = true;
                break;
            }
            case 'd':
            case 'i':
            case 'o':
            case 'u':
            case 'x':
            case 'X':
            case 'p':
                if (c == 'p')
                    (void)va_arg(args, void*);
                else if (eTaille == TAILLE_LONGLONG)
                    (void)va_arg(args, long long);
                else if (eTaille == TAILLE_LONG)
                    (void)va_arg(args, long);
                else if (eTaille == TAILLE_POINTEUR)
                    (void)va_arg(args, size_t);
                else
                    (void)va_arg(args, int);
                // At least 32 units, which is more than the 22 octal digits of a 64-bit value.
                // "%40d" counts 40, "%5.3d" counts 32.
                e = nLargeur + nPrecision > 32 ? nLargeur + nPrecision : 32;
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                if (eTaille == TAILLE_LONGDOUBLE)
                    (void)va_arg(args, long double);
                else
                    (void)va_arg(args, double);
                // "%f" of the largest double takes 316 characters (309 digits, the point and six
                // decimals), which fits in 512.
                e = nLargeur + nPrecision > 512 ? nLargeur + nPrecision : 512;
                break;
            case 'n':
                (void)va_arg(args, void*);
                break;
            default:
                break;
        }
        if (bTexte) {
            if (nLargeur > e) e = nLargeur;
            if (bPrecision && nPrecision < e) e = nPrecision;
        }
        nTotal += e + nExtra;
    }
    return nTotal;
}

template uint64_t STRG_nCalculeLongueurPrintf<char>(const char*, va_list);
template uint64_t STRG_nCalculeLongueurPrintf<wchar_t>(const wchar_t*, va_list);
