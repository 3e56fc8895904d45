/*
 * Implements a copy-on-write byte value held as one pointer to a reference-counted buffer, whose
 * header stores length, capacity and flags. Copying a value only adds a reference; editing methods
 * such as nConcat and Tronque then test the count, where below 2 means sole owner. A sole owner is
 * changed in place, growing if needed, while a shared buffer is set aside, copied into a new one
 * and released. _nNew requires m_p to be null, so callers clear it first. Growing can move the
 * block, so pointers into it must be recomputed. STManipAUB reads the same kind of header without
 * holding a reference.
 */
#include "toolkit/vgbin.h"

#include <cstring>
#include <utility>

#include "toolkit/code_page_conversion.h"
#include "toolkit/unicode.h"

namespace {

// Lets the static comparisons treat a null value pointer exactly like an empty value.
int __nTaille(const CVGBIN* pcl) {
    return pcl ? pcl->nGetTaille() : 0;
}

const unsigned char* __pby(const CVGBIN* pcl) {
    return pcl ? pcl->pbyGet() : CBaseStrMem::ChaineVide;
}

}  // namespace

// A constructor has no status to return: if the allocation fails or n is beyond the limit, the
// value is simply empty. A null pby with a positive n gives n zero bytes.
CVGBIN::CVGBIN(const unsigned char* pby, int n) {
    if (n > 0) _nNew(n, pby, n, 0);
}

CVGBIN& CVGBIN::operator=(const CVGBIN& clAutre) {
    // Compares buffers rather than objects, so self-assignment and assignment between two values
    // already sharing one buffer leave the reference count alone.
    if (clAutre.m_p != m_p) {
        if (clAutre.m_p) s_AddRef(clAutre.m_p);
        Vide();
        m_p = clAutre.m_p;
    }
    return *this;
}

CVGBIN& CVGBIN::operator=(CVGBIN&& clAutre) noexcept {
    // Ownership moves without touching the other's count. If both values shared one buffer, Vide
    // drops this one's reference and the other's is taken over, so the count still matches the
    // holders.
    if (&clAutre != this) {
        Vide();
        m_p = clAutre.m_p;
        clAutre.m_p = nullptr;
    }
    return *this;
}

void CVGBIN::Vide() {
    unsigned char* p = m_p;
    m_p = nullptr;
    s_ReleaseStrMem(p);
}

void CVGBIN::Take(const CVGBIN* pclAutre) {
    // Without this test Vide would drop the buffer and the value would then copy its own null
    // pointer.
    if (pclAutre == this) return;
    Vide();
    if (pclAutre) m_p = pclAutre->m_p;
}

// Overwrites m_p without releasing it, so calling this while a buffer is held would leak a
// reference. The caller has already checked n against the limit, since the cast to unsigned would
// turn a negative n into a huge size.
int CVGBIN::_nCree(int n, unsigned nAllocFlags) {
    void* p = nullptr;
    const int nStatus = s_nCreate(&p, static_cast<uint32_t>(n), nAllocFlags);
    m_p = nStatus == 0 ? static_cast<unsigned char*>(p) : nullptr;
    return nStatus;
}

bool CVGBIN::_bDansBuffer(const unsigned char* pby) const {
    if (m_p == nullptr || pby == nullptr) return false;
    // Addresses are compared as integers because ordering pointers into unrelated objects is
    // unspecified in C++. The bound is the capacity, not the length, so bytes reserved past the
    // current end also count as inside.
    const auto n = reinterpret_cast<uintptr_t>(pby), nDebut = reinterpret_cast<uintptr_t>(m_p);
    return n >= nDebut && n < nDebut + _pstHeader()->nCapacity;
}

int CVGBIN::_nNew(int n, const unsigned char* pbySrc, int nLen, unsigned nAllocFlags) {
    // Zero bytes means no buffer at all, with a success status. Callers must therefore test m_p as
    // well as the status before touching the header.
    if (n == 0) return 0;
    if (s_bHorsLimite(n, 1)) return XYSTR_ERR_TROP_LONG;
    const int nStatus = _nCree(n, nAllocFlags);
    if (nStatus != 0) return nStatus;
    // The length is clamped to 0..n, so it cannot exceed the room just asked for. For example n =
    // 20 with nLen = 10 reserves 20 bytes and copies 10; the other 10 stay unset until a caller
    // writes them and raises the length.
    if (nLen < 0) nLen = 0;
    if (nLen > n) nLen = n;
    // Bytes not given are zero rather than whatever the block held.
    if (pbySrc)
        memcpy(m_p, pbySrc, static_cast<size_t>(nLen));
    else
        memset(m_p, 0, static_cast<size_t>(nLen));
    _pstHeader()->nLength = nLen;
    return 0;
}

// Makes the buffer writable with room for n bytes, leaving it to the caller to set the final
// length. A sole owner's length is untouched and its buffer is not shrunk.
int CVGBIN::__nPrepareModification(int n, unsigned nAllocFlags) {
    if (m_p == nullptr) return _nNew(n, nullptr, 0, nAllocFlags);
    if (s_nGetRefCount(m_p) < 2) {
        if (n < 0) return XYSTR_ERR_TROP_LONG;
        if (_pstHeader()->nCapacity >= static_cast<uint32_t>(n)) return 0;
        if (s_bHorsLimite(n, 1)) return XYSTR_ERR_TROP_LONG;
        void* p = m_p;
        const int nStatus = s_nGrow(&p, static_cast<uint32_t>(n), nAllocFlags);
        if (nStatus == 0) m_p = static_cast<unsigned char*>(p);
        return nStatus;
    }
    unsigned char* pAncien = m_p;
    m_p = nullptr;
    int nStatus = 0;
    // Detaching copies at most n bytes: a shared value of 10 bytes prepared for 4 keeps 4, and
    // prepared for 20 keeps 10. With n = 0 the value ends up without a buffer yet the status is 0.
    // If the allocation fails, the value is left empty, because its reference on the old buffer is
    // released either way.
    if (n != 0) {
        const int nAncien = s_pstHeader(pAncien)->nLength;
        nStatus = _nNew(n, pAncien, n < nAncien ? n : nAncien, nAllocFlags);
    }
    s_ReleaseStrMem(pAncien);
    return nStatus;
}

// Does no capacity check: the caller must have made room for nPos + nLen bytes. The length becomes
// exactly that sum, so anything that followed is dropped. The move tolerates a source overlapping
// the buffer.
void CVGBIN::__FillDynBin(const unsigned char* pbySrc, int nLen, int nPos) {
    if (pbySrc == nullptr || m_p == nullptr) return;
    memmove(m_p + nPos, pbySrc, static_cast<size_t>(nLen));
    _pstHeader()->nLength = nPos + nLen;
}

int CVGBIN::nSetSize(int n, unsigned nAllocFlags) {
    if (m_p == nullptr) return _nNew(n, nullptr, n, nAllocFlags);
    if (n < 0) return XYSTR_ERR_TROP_LONG;
    // The old length is read before preparing, because detaching to a smaller size shortens it.
    // Going from 4 to 10 bytes then clears bytes 4 to 9, which may hold leftovers from an earlier,
    // longer content.
    const int nAncien = nGetTaille();
    const int nStatus = __nPrepareModification(n, nAllocFlags);
    if (nStatus != 0 || m_p == nullptr) return nStatus;
    if (n > nAncien) memset(m_p + nAncien, 0, static_cast<size_t>(n - nAncien));
    _pstHeader()->nLength = n;
    return 0;
}

int CVGBIN::nSetMemorySize(int n, unsigned nAllocFlags) {
    if (m_p == nullptr) return _nNew(n, nullptr, 0, nAllocFlags);
    return __nPrepareModification(n, nAllocFlags);
}

// Writes the length directly, with no check and no detaching. The caller must keep n within the
// capacity and be the sole owner, since the header belongs to every value sharing the buffer.
void CVGBIN::SetUtilSize(int n) {
    if (m_p) _pstHeader()->nLength = n;
}

// --- Assigning ----------------------------------------------------------------------------------

void CVGBIN::_Assign(const CVGBIN* pclAutre, int n) {
    // Sharing comes first, so the count is then at least 2 and Tronque makes a private copy when n
    // lies within the length. A negative or larger n makes Tronque return at once, and the buffer
    // stays shared.
    if (pclAutre == nullptr || pclAutre->m_p == nullptr) return;
    *this = *pclAutre;
    Tronque(n);
}

void CVGBIN::Assign(const CVGBIN* pclAutre, int n) {
    if (pclAutre == this) {
        if (n == 0) Vide();
        Tronque(n);
        return;
    }
    Vide();
    if (n != 0) _Assign(pclAutre, n);
}

// Meant for a value that has no buffer yet, as _nNew requires; nAssign is the one to call when
// there may be something to replace.
int CVGBIN::nAssignInit(const unsigned char* pbySrc, int n) {
    if (pbySrc == nullptr || n == 0) return 0;
    return _nNew(n, pbySrc, n, 0);
}

int CVGBIN::nAssign(const unsigned char* pbySrc, int n, unsigned nAllocFlags) {
    if (n == 0) {
        Vide();
        return 0;
    }
    if (s_bHorsLimite(n, 1)) return XYSTR_ERR_TROP_LONG;
    // A sole owner reuses its buffer and grows it only when the capacity is too small. If growing
    // fails, m_p is left as it was, whereas a failure on the shared path below leaves the value
    // empty.
    if (m_p && s_nGetRefCount(m_p) < 2) {
        if (_pstHeader()->nCapacity < static_cast<uint32_t>(n)) {
            void* p = m_p;
            const int nStatus = s_nGrow(&p, static_cast<uint32_t>(n), nAllocFlags);
            if (nStatus != 0) return nStatus;
            m_p = static_cast<unsigned char*>(p);
        }
        if (pbySrc) __FillDynBin(pbySrc, n, 0);
        return 0;
    }
    // Shared (or none): the new buffer first, as the bytes may live in the shared one.
    unsigned char* pAncien = m_p;
    m_p = nullptr;
    const int nStatus = _nNew(n, pbySrc, n, nAllocFlags);
    s_ReleaseStrMem(pAncien);
    return nStatus;
}

int CVGBIN::__nRepete(const unsigned char* pbySrc, int nLen, int nCount) {
    Vide();
    if (pbySrc == nullptr || nLen <= 0 || nCount <= 0) return 0;
    // The product is formed in 64 bits so the limit test sees the true size: 100000 bytes repeated
    // 30000 times is 3000000000, which does not fit an int.
    const int64_t nTotal = static_cast<int64_t>(nLen) * nCount;
    if (s_bHorsLimite(nTotal, 1)) return XYSTR_ERR_TROP_LONG;
    // Passing no source with the full length sets the final length straight away; the zeros are
    // then overwritten copy by copy.
    const int nStatus = _nNew(static_cast<int>(nTotal), nullptr, static_cast<int>(nTotal), 0);
    if (nStatus != 0) return nStatus;
    for (int i = 0; i < nCount; ++i)
        memcpy(m_p + static_cast<size_t>(i) * static_cast<size_t>(nLen), pbySrc, static_cast<size_t>(nLen));
    return 0;
}

// --- Appending ----------------------------------------------------------------------------------

int CVGBIN::nConcat(const unsigned char* pbySrc, int n) {
    if (n == 0 || pbySrc == nullptr) return 0;
    if (m_p == nullptr) return nAssign(pbySrc, n);
    if (n < 0) return XYSTR_ERR_TROP_LONG;
    const int nAncien = nGetTaille();
    const int64_t nTotal = static_cast<int64_t>(nAncien) + n;
    if (s_bHorsLimite(nTotal, 1)) return XYSTR_ERR_TROP_LONG;
    // The source may be part of this very buffer, so it is remembered as an offset that survives a
    // move of the block. Appending 3 bytes from offset 1 of "abcde" gives nDecalage = 1, and after
    // any growth the bytes are read from m_p + 1, giving "abcdebcd" with length 8.
    const bool bInterne = _bDansBuffer(pbySrc);
    const ptrdiff_t nDecalage = bInterne ? pbySrc - m_p : 0;
    if (s_nGetRefCount(m_p) < 2) {
        if (_pstHeader()->nCapacity < static_cast<uint32_t>(nTotal)) {
            void* p = m_p;
            const int nStatus = s_nGrow(&p, static_cast<uint32_t>(nTotal), 0);
            if (nStatus != 0) return nStatus;
            m_p = static_cast<unsigned char*>(p);
        }
    } else {
        // Detached with the old bytes and the old flags word.
        unsigned char* pAncien = m_p;
        m_p = nullptr;
        // Room is made for the total, but the length stays at the old size until the added bytes
        // are in place.
        const int nStatus = _nNew(static_cast<int>(nTotal), pAncien, nAncien, 0);
        if (nStatus == 0) _pstHeader()->nFlags = s_pstHeader(pAncien)->nFlags;
        // Bytes taken from the shared buffer are copied before our reference on it goes.
        if (nStatus == 0 && bInterne) memcpy(m_p + nAncien, pAncien + nDecalage, static_cast<size_t>(n));
        s_ReleaseStrMem(pAncien);
        if (nStatus != 0) return nStatus;
        if (bInterne) {
            _pstHeader()->nLength = static_cast<int>(nTotal);
            return 0;
        }
    }
    // Growing may have moved the block, so the pointer received from the caller is rebuilt from
    // the offset.
    if (bInterne) pbySrc = m_p + nDecalage;
    memmove(m_p + nAncien, pbySrc, static_cast<size_t>(n));
    _pstHeader()->nLength = static_cast<int>(nTotal);
    return 0;
}

// Null arguments are skipped. Texts appended before a failure remain in the value.
int CVGBIN::nConcatString(const char* pszA, const char* pszB, const char* pszC) {
    for (const char* psz : {pszA, pszB, pszC}) {
        if (psz == nullptr) continue;
        const size_t n = strlen(psz);
        // Checked before narrowing to int, which could otherwise turn a very long text into a
        // negative or wrong length.
        if (n > static_cast<size_t>(XYSTR_LONGUEUR_MAX)) return XYSTR_ERR_TROP_LONG;
        const int nStatus = nConcat(reinterpret_cast<const unsigned char*>(psz), static_cast<int>(n));
        if (nStatus != 0) return nStatus;
    }
    return 0;
}

// The separator is left out when the value already ends with it, when the item begins with it or
// is empty, or when the value is empty and bPasDeSeparateurEnTete is set. With separator ";", "a;"
// followed by "b" gives "a;b". A null pclElement appends the separator alone, while an item
// without a buffer appends nothing.
int CVGBIN::nConcatSeparateur(const CVGBIN* pclSeparateur, const CVGBIN* pclElement,
                              int bPasDeSeparateurEnTete) {
    const int nSeparateur = __nTaille(pclSeparateur);
    bool bSeparateur = nSeparateur > 0;
    if (bSeparateur && bEstVide() && bPasDeSeparateurEnTete) bSeparateur = false;
    if (bSeparateur && bTerminePar(this, pclSeparateur)) bSeparateur = false;
    if (pclElement) {
        if (pclElement->m_p == nullptr) return 0;
        if (pclElement->bEstVide() || bCommencePar(pclElement, pclSeparateur)) bSeparateur = false;
    }
    if (bSeparateur) {
        const int nStatus =
            m_p == nullptr ? (*this = *pclSeparateur, 0) : nConcat(pclSeparateur->pbyGet(), nSeparateur);
        if (nStatus != 0) return nStatus;
    }
    if (pclElement == nullptr || pclElement->bEstVide()) return 0;
    if (m_p == nullptr) {
        *this = *pclElement;
        return 0;
    }
    const CVGBIN clElement(*pclElement);  // the item may be this very value
    return nConcat(clElement.pbyGet(), clElement.nGetTaille());
}

int CVGBIN::nConcatInit(CVGBIN* pclA, const CVGBIN* pclB, unsigned nOptions) {
    if (pclA == nullptr || pclA->bEstVide()) {
        if (pclB) *this = *pclB;
        return 0;
    }
    // With the option bit, a's buffer is moved only if a is its sole owner, which leaves a empty.
    // Otherwise it is shared, and nConcat detaches this value before writing, so a keeps its
    // bytes.
    if (nOptions & 1) {
        if (s_nGetRefCount(pclA->m_p) < 2) {
            *this = std::move(*pclA);
        } else {
            *this = *pclA;
        }
        if (pclB == nullptr || pclB->m_p == nullptr) return 0;
        const CVGBIN clB(*pclB);
        return nConcat(clB.pbyGet(), clB.nGetTaille());
    }
    if (pclB == nullptr || pclB->m_p == nullptr) {
        *this = *pclA;
        return 0;
    }
    const int nA = pclA->nGetTaille(), nB = pclB->nGetTaille();
    const int64_t nTotal = static_cast<int64_t>(nA) + nB;
    if (s_bHorsLimite(nTotal, 1)) return XYSTR_ERR_TROP_LONG;
    // The result is built apart and moved in at the end, so a failed allocation leaves this value
    // as it was.
    CVGBIN clResultat;
    const int nStatus = clResultat._nNew(static_cast<int>(nTotal), pclA->m_p, nA, 0);
    if (nStatus != 0) return nStatus;
    memcpy(clResultat.m_p + nA, pclB->m_p, static_cast<size_t>(nB));
    clResultat._pstHeader()->nLength = static_cast<int>(nTotal);
    // The last bytes now come from b, so the marker bit follows b and a's flags are not carried
    // over.
    clResultat._pstHeader()->nFlags = pclB->nGetFlags() & XYSTR_FLAG_MARQUEUR;
    *this = std::move(clResultat);
    return 0;
}

// --- Editing ------------------------------------------------------------------------------------

void CVGBIN::Tronque(int n) {
    // This only shortens: a negative n or one past the end changes nothing.
    if (n < 0 || m_p == nullptr || n > nGetTaille()) return;
    // A sole owner keeps its buffer and capacity, even for n = 0, and loses the marker flag
    // because the end of the content is being cut. A shared value gets a private copy of the first
    // n bytes, or no buffer when n is 0; if that copy cannot be allocated, it ends up empty.
    if (s_nGetRefCount(m_p) < 2) {
        _pstHeader()->nFlags &= ~XYSTR_FLAG_MARQUEUR;
        _pstHeader()->nLength = n;
        return;
    }
    unsigned char* pAncien = m_p;
    m_p = nullptr;
    if (n > 0) _nNew(n, pAncien, n, 0);
    s_ReleaseStrMem(pAncien);
}

void CVGBIN::Supprime(int nPos, int nCount) {
    const int nTaille = nGetTaille();
    if (m_p == nullptr || nPos < 0 || nPos >= nTaille || nCount <= 0) return;
    if (nPos == 0 && nCount >= nTaille) {
        Vide();
        return;
    }
    // Asks for the full current size, not the reduced one, because detaching a shared buffer
    // copies only the size requested and the tail is still needed for the move.
    if (__nPrepareModification(nTaille, 0) != 0 || m_p == nullptr) return;
    // The count is compared with the bytes left instead of adding it to nPos, which could
    // overflow. With 10 bytes, position 6 and count 9, only 4 are removed and the length becomes
    // 6.
    const int nOtes = nCount < nTaille - nPos ? nCount : nTaille - nPos;
    memmove(m_p + nPos, m_p + nPos + nOtes, static_cast<size_t>(nTaille - nPos - nOtes));
    _pstHeader()->nLength = nTaille - nOtes;
}

void CVGBIN::Remplace(int nPos, int nCount, const CVGBIN& clRemplacement) {
    const int nTaille = nGetTaille();
    if (m_p == nullptr || nPos < 0 || nPos >= nTaille) return;
    if (nCount < 0) nCount = 0;
    const int nOtes = nCount < nTaille - nPos ? nCount : nTaille - nPos;
    // Holding the replacement makes a shared buffer detach, so it stays readable.
    const CVGBIN clSource(clRemplacement);
    const int nSource = clSource.nGetTaille();
    const int64_t nNouveau = static_cast<int64_t>(nTaille) - nOtes + nSource;
    // Prepares for the larger of the old and new sizes: when the value gets shorter, detaching to
    // the new size would lose the end of the tail before it is moved.
    if (s_bHorsLimite(nNouveau > nTaille ? nNouveau : nTaille, 1)) return;
    if (__nPrepareModification(static_cast<int>(nNouveau > nTaille ? nNouveau : nTaille), 0) != 0 ||
        m_p == nullptr)
        return;
    // The tail moves before the replacement is written, or a longer replacement would overwrite
    // it. Replacing 3 bytes at position 2 of 10 with 5 moves the 5 tail bytes from 5 to 7, for a
    // length of 12.
    memmove(m_p + nPos + nSource, m_p + nPos + nOtes, static_cast<size_t>(nTaille - nPos - nOtes));
    if (nSource > 0) memcpy(m_p + nPos, clSource.m_p, static_cast<size_t>(nSource));
    _pstHeader()->nLength = static_cast<int>(nNouveau);
}

// --- Comparing and searching --------------------------------------------------------------------

int CVGBIN::nCompare(const CVGBIN* pclA, const CVGBIN* pclB) {
    const int nA = __nTaille(pclA), nB = __nTaille(pclB);
    const int nCommun = nA < nB ? nA : nB;
    const int n = nCommun > 0 ? memcmp(__pby(pclA), __pby(pclB), static_cast<size_t>(nCommun)) : 0;
    if (n != 0) return n;
    return nA < nB ? -1 : (nA > nB ? 1 : 0);
}

int CVGBIN::nCompare(const CVGBIN* pclA, const CVGBIN* pclB, int n) {
    // The prefix comparison applies only when both values hold at least n bytes. Otherwise lengths
    // count too: "ab" and "abc" are equal for n = 2, but for n = 3 the first is smaller.
    if (n >= 0 && __nTaille(pclA) >= n && __nTaille(pclB) >= n)
        return n > 0 ? memcmp(__pby(pclA), __pby(pclB), static_cast<size_t>(n)) : 0;
    return nCompare(pclA, pclB);
}

bool CVGBIN::bCommencePar(const CVGBIN* pclA, const CVGBIN* pclB) {
    const int nB = __nTaille(pclB);
    // An empty prefix matches everything, a null pclA included; bContient and bTerminePar follow
    // the same convention.
    return nB == 0 ||
           (__nTaille(pclA) >= nB && memcmp(__pby(pclA), __pby(pclB), static_cast<size_t>(nB)) == 0);
}

bool CVGBIN::bContient(const CVGBIN* pclA, const CVGBIN* pclB) {
    const int nB = __nTaille(pclB);
    return nB == 0 || xmemmem(__pby(pclA), static_cast<size_t>(__nTaille(pclA)), __pby(pclB),
                              static_cast<size_t>(nB)) != nullptr;
}

bool CVGBIN::bTerminePar(const CVGBIN* pclA, const CVGBIN* pclB) {
    const int nA = __nTaille(pclA), nB = __nTaille(pclB);
    return nB == 0 ||
           (nA >= nB && memcmp(__pby(pclA) + (nA - nB), __pby(pclB), static_cast<size_t>(nB)) == 0);
}

// The result counts from the start of the value, not from nStart, and is -1 when nothing is found.
// An empty pattern is never found, unlike in bContient.
int CVGBIN::nPos(const unsigned char* pbyMotif, int nLen, int nStart) const {
    const int nTaille = nGetTaille();
    if (nTaille == 0 || pbyMotif == nullptr || nLen <= 0 || nStart < 0 ||
        static_cast<int64_t>(nTaille) < static_cast<int64_t>(nStart) + nLen)
        return -1;
    const void* p =
        xmemmem(m_p + nStart, static_cast<size_t>(nTaille - nStart), pbyMotif, static_cast<size_t>(nLen));
    return p ? static_cast<int>(static_cast<const unsigned char*>(p) - m_p) : -1;
}

CVGBIN CVGBIN::clMilieu(int nPos, int nCount) const {
    CVGBIN cl;
    nMilieu(&cl, nPos, nCount);
    return cl;
}

int CVGBIN::nMilieu(CVGBIN* pclOut, int nPos, int nCount) const {
    if (pclOut == nullptr) return 0;
    const CVGBIN clSource(*this);  // the output may be this very value
    pclOut->Vide();
    const int nTaille = clSource.nGetTaille();
    if (nPos < 0 || nPos > nTaille || nCount == 0) return 0;
    const int nReste = nTaille - nPos;
    // A negative count means up to the end, and a larger one is cut to what is left: 10 bytes,
    // position 7, count 5 gives 3 bytes. A position equal to the length is accepted and yields an
    // empty result.
    const int n = nCount < 0 || nCount > nReste ? nReste : nCount;
    if (n == 0) return 0;
    return pclOut->_nNew(n, clSource.m_p + nPos, n, 0);
}

// --- Text conversions ---------------------------------------------------------------------------

int CVGBIN::nAffecteToANSI(const wchar_t* pszText, int nLen, int nCodePage, int nFlags,
                           const char* pszDefault, int* pbUsedDefault, int nExtra) {
    // The old content goes before the text is read, so pszText must not point into this value's
    // buffer unless another reference keeps that buffer alive, as the overload below arranges.
    Vide();
    if (pszText == nullptr || nLen <= 0) return 0;
    if (nExtra < 0) nExtra = 0;
    const auto nCP = static_cast<UINT>(nCodePage);
    // Two passes: the first call, given no output buffer, returns the byte count needed, and the
    // second writes. The nExtra bytes are reserved beyond the length for the caller to fill.
    const int nTaille =
        WideCharToMultiByte(nCP, static_cast<DWORD>(nFlags), pszText, nLen, nullptr, 0, pszDefault, nullptr);
    if (nTaille <= 0) return XYSTR_ERR_CONVERSION;
    if (s_bHorsLimite(static_cast<int64_t>(nTaille) + nExtra, 1)) return XYSTR_ERR_TROP_LONG;
    const int nStatus = _nNew(nTaille + nExtra, nullptr, 0, 0);
    if (nStatus != 0) return nStatus;
    const int n = WideCharToMultiByte(nCP, static_cast<DWORD>(nFlags), pszText, nLen,
                                      reinterpret_cast<char*>(m_p), nTaille, pszDefault, pbUsedDefault);
    if (n <= 0) {
        Vide();
        return XYSTR_ERR_CONVERSION;
    }
    _pstHeader()->nLength = n;
    return 0;
}

int CVGBIN::nAffecteToANSI(const CVGBIN* pclWide, int nCodePage, int nFlags, const char* pszDefault,
                           int* pbUsedDefault) {
    const CVGBIN clSource(pclWide ? *pclWide : CVGBIN());  // the source may be this very value
    const int nUnites = clSource.nGetTaille() / static_cast<int>(sizeof(wchar_t));
    const auto* pszWide = reinterpret_cast<const wchar_t*>(clSource.m_p);
    // The marker counts only if the flag is set and the last wide unit really is the marker. For
    // UTF-8 it is not treated apart, and the last unit is converted like the others.
    const bool bMarqueur = nCodePage != static_cast<int>(CP_UTF8) && nUnites > 0 &&
                           (clSource.nGetFlags() & XYSTR_FLAG_MARQUEUR) != 0 &&
                           pszWide[nUnites - 1] == CXYString<wchar_t>::MARQUEUR;
    if (!bMarqueur) return nAffecteToANSI(pszWide, nUnites, nCodePage, nFlags, pszDefault, pbUsedDefault, 0);
    // Converts everything but the marker, reserving one byte for its 8-bit form. A wide text "ab"
    // plus marker becomes 2 converted bytes, then the marker byte, for a length of 3.
    int nStatus = nAffecteToANSI(pszWide, nUnites - 1, nCodePage, nFlags, pszDefault, pbUsedDefault, 1);
    if (nStatus != 0 && nStatus != XYSTR_ERR_CONVERSION) return nStatus;
    // No buffer here means the marker stood alone or the text before it failed to convert; the
    // result is then the marker byte by itself.
    if (m_p == nullptr) {
        nStatus = _nNew(1, &XYSTR_MARQUEUR_A, 1, 0);
        if (nStatus != 0) return nStatus;
    } else {
        m_p[nGetTaille()] = XYSTR_MARQUEUR_A;
        _pstHeader()->nLength += 1;
    }
    _pstHeader()->nFlags = XYSTR_FLAG_MARQUEUR;
    return 0;
}

int CVGBIN::nAffecteToUNICODE(const char* pszText, int nLen, int nCodePage, int nFlags) {
    Vide();
    if (pszText == nullptr) return 0;
    // Only -1 asks for the length to be measured; other negative lengths give an empty value.
    // Measuring here keeps the NUL out, whereas passing -1 on to MultiByteToWideChar would convert
    // it as well.
    if (nLen == -1) {
        const size_t n = strlen(pszText);
        if (n > static_cast<size_t>(XYSTR_LONGUEUR_MAX)) return XYSTR_ERR_TROP_LONG;
        nLen = static_cast<int>(n);
    }
    if (nLen <= 0) return 0;
    const auto nCP = static_cast<UINT>(nCodePage);
    const int nUnites = MultiByteToWideChar(nCP, static_cast<DWORD>(nFlags), pszText, nLen, nullptr, 0);
    if (nUnites <= 0) return XYSTR_ERR_CONVERSION;
    if (s_bHorsLimite(nUnites, sizeof(wchar_t))) return XYSTR_ERR_TROP_LONG;
    // The service counts wide characters but this value counts bytes: 3 units take 12 bytes where
    // wchar_t is 4 bytes wide.
    const int nStatus = _nNew(nUnites * static_cast<int>(sizeof(wchar_t)), nullptr, 0, 0);
    if (nStatus != 0) return nStatus;
    const int n = MultiByteToWideChar(nCP, static_cast<DWORD>(nFlags), pszText, nLen,
                                      reinterpret_cast<wchar_t*>(m_p), nUnites);
    if (n <= 0) {
        Vide();
        return XYSTR_ERR_CONVERSION;
    }
    _pstHeader()->nLength = n * static_cast<int>(sizeof(wchar_t));
    return 0;
}

// Goes through wide characters, as the conversion services work only between a code page and wide
// text. The local clWide keeps the intermediate text alive while this value is emptied and
// refilled. A failure in either step leaves the value empty.
int CVGBIN::nAffecteANSIToANSI(const char* pszText, int nLen, int nFromCodePage, int nToCodePage) {
    CXYString<wchar_t> clWide;
    const int nStatus = clWide.__nConversion(pszText, nLen, 0, nFromCodePage, 0, nullptr);
    if (nStatus != 0) {
        Vide();
        return nStatus;
    }
    return nAffecteToANSI(clWide.pszGet(), clWide.nGetLongueur(), nToCodePage, 0, nullptr, nullptr, 0);
}

// --- STManipAUB ---------------------------------------------------------------------------------

const char* STManipAUB::pszGetStringA() const {
    return pData ? static_cast<const char*>(pData) : reinterpret_cast<const char*>(CBaseStrMem::ChaineVide);
}

const wchar_t* STManipAUB::pszGetStringW() const {
    return pData ? static_cast<const wchar_t*>(pData) : CXYString<wchar_t>::ChaineVide;
}

// For the two text types the size includes the terminator, one wchar_t or one byte; binary content
// has none, so its size is the plain length. An unknown type reports size 0 and ignores pData.
const unsigned char* STManipAUB::pbyGetContenu(int& nTaille) const {
    const unsigned char* pby = pData ? static_cast<const unsigned char*>(pData) : CBaseStrMem::ChaineVide;
    switch (nType) {
        case MANIPAUB_CHAINE_UNICODE:
            nTaille = _nOctets() + static_cast<int>(sizeof(wchar_t));
            return pby;
        case MANIPAUB_CHAINE_ANSI:
            nTaille = _nOctets() + 1;
            return pby;
        case MANIPAUB_BINAIRE:
            nTaille = _nOctets();
            return pby;
        default:
            nTaille = 0;
            return CBaseStrMem::ChaineVide;
    }
}

const unsigned char* STManipAUB::pbyGetContenuUtile(int& nTaille) const {
    // The type is tested before the header is read, so pData of an unknown type is not assumed to
    // point just after a buffer header.
    if (!_bTypeConnu()) {
        nTaille = 0;
        return CBaseStrMem::ChaineVide;
    }
    nTaille = _nOctets();
    return pData ? static_cast<const unsigned char*>(pData) : CBaseStrMem::ChaineVide;
}

int STManipAUB::nGetLongueur() const {
    // The header stores bytes, so wide text is divided by the character size: 12 bytes are 3
    // characters where wchar_t is 4 bytes wide.
    if (nType == MANIPAUB_CHAINE_UNICODE) return _nOctets() / static_cast<int>(sizeof(wchar_t));
    return _bTypeConnu() ? _nOctets() : 0;
}

int STManipAUB::nGetTailleUtile() const {
    return _bTypeConnu() ? _nOctets() : 0;
}
