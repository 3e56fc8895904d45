// The runtime's binary values (byte strings: binary items, memo contents, UUIDs, file contents),
// on the shared buffer of the runtime's strings: same header, allocator, copy-on-write sharing and
// limit (XYSTR_LONGUEUR_MAX bytes), but bytes without a terminator. Lengths and positions are in
// bytes; statuses as for CXYString.
//
// STManipAUB reads the content of a value's shared buffer (8-bit text, wide text or bytes) without
// knowing which it is.
#pragma once

#include <cstdint>

#include "toolkit/xy_string.h"

class CVGBIN : public CBaseStrMem {
public:
    CVGBIN() = default;
    CVGBIN(const unsigned char* pby, int n);
    CVGBIN(const CVGBIN& clAutre) : m_p(clAutre.m_p) {
        if (m_p) s_AddRef(m_p);
    }
    CVGBIN(CVGBIN&& clAutre) noexcept : m_p(clAutre.m_p) { clAutre.m_p = nullptr; }
    CVGBIN& operator=(const CVGBIN& clAutre);
    CVGBIN& operator=(CVGBIN&& clAutre) noexcept;
    ~CVGBIN() { Vide(); }

    // --- Reading ----------------------------------------------------------------------------------

    // The bytes; an empty value reads as CBaseStrMem::ChaineVide.
    const unsigned char* pbyGet() const { return m_p ? m_p : ChaineVide; }
    unsigned char* pbyGetBuffer() const { return m_p; }
    int nGetTaille() const { return m_p ? s_pstHeader(m_p)->nLength : 0; }
    int nGetCapacite() const { return m_p ? static_cast<int>(s_pstHeader(m_p)->nCapacity) : 0; }
    int32_t nGetFlags() const { return m_p ? s_pstHeader(m_p)->nFlags : 0; }
    int32_t nGetRefCount() const { return m_p ? s_nGetRefCount(m_p) : 0; }
    bool bEstVide() const { return nGetTaille() == 0; }

    void Vide();
    // Takes over the other's pointer without a reference of its own: the caller then forgets it in
    // the other (Abandonne).
    void Take(const CVGBIN* pclAutre);
    // Forgets the buffer without releasing it (its reference has been handed elsewhere).
    void Abandonne() { m_p = nullptr; }
    // Takes over a reference to a buffer (or null) without adding one, releasing its own first.
    void Adopte(unsigned char* p) {
        Vide();
        m_p = p;
    }

    // --- Buffer protocol --------------------------------------------------------------------------

    // Precondition: no buffer. A buffer of n bytes whose length is nLen (pbySrc copied, or zeros).
    int _nNew(int n, const unsigned char* pbySrc, int nLen, unsigned nAllocFlags);
    int __nPrepareModification(int n, unsigned nAllocFlags);
    void __FillDynBin(const unsigned char* pbySrc, int nLen, int nPos);
    // n bytes of value (new ones zero), unsharing or allocating first.
    int nSetSize(int n, unsigned nAllocFlags = 0);
    // Room for n bytes, the length kept.
    int nSetMemorySize(int n, unsigned nAllocFlags = 0);
    void SetUtilSize(int n);

    // --- Assigning --------------------------------------------------------------------------------

    void _Assign(const CVGBIN* pclAutre, int n);
    // Shares the other's first n bytes (-1: all; 0: empty).
    void Assign(const CVGBIN* pclAutre, int n);
    int nAssignInit(const unsigned char* pbySrc, int n);
    int nAssign(const unsigned char* pbySrc, int n, unsigned nAllocFlags = 0);
    // count copies of the len bytes.
    int __nRepete(const unsigned char* pbySrc, int nLen, int nCount);
    int nRepete(const unsigned char* pbySrc, int nLen, int nCount) { return __nRepete(pbySrc, nLen, nCount); }

    // --- Appending --------------------------------------------------------------------------------

    int nConcat(const unsigned char* pbySrc, int n);
    // The NUL-terminated texts, without their terminators; stops at the first failure.
    int nConcatString(const char* pszA, const char* pszB = nullptr, const char* pszC = nullptr);
    // Appends the separator then the item without doubling the separator.
    int nConcatSeparateur(const CVGBIN* pclSeparateur, const CVGBIN* pclElement, int bPasDeSeparateurEnTete);
    // Precondition: no buffer. Becomes a followed by b; option bit 0 lets it take a's buffer.
    int nConcatInit(CVGBIN* pclA, const CVGBIN* pclB, unsigned nOptions);

    // --- Editing ----------------------------------------------------------------------------------

    void Tronque(int n);
    void Supprime(int nPos, int nCount);
    void Remplace(int nPos, int nCount, const CVGBIN& clRemplacement);

    // --- Comparing and searching ------------------------------------------------------------------

    static int nCompare(const CVGBIN* pclA, const CVGBIN* pclB);
    static int nCompare(const CVGBIN* pclA, const CVGBIN* pclB, int n);
    static bool bCommencePar(const CVGBIN* pclA, const CVGBIN* pclB);
    static bool bContient(const CVGBIN* pclA, const CVGBIN* pclB);
    static bool bTerminePar(const CVGBIN* pclA, const CVGBIN* pclB);
    int nPos(const unsigned char* pbyMotif, int nLen, int nStart) const;
    CVGBIN clMilieu(int nPos, int nCount) const;
    int nMilieu(CVGBIN* pclOut, int nPos, int nCount) const;

    // --- Text conversions -------------------------------------------------------------------------

    // Wide text into a code page, with room for nExtra more bytes.
    int nAffecteToANSI(const wchar_t* pszText, int nLen, int nCodePage, int nFlags, const char* pszDefault,
                       int* pbUsedDefault, int nExtra);
    // A value holding wide characters into a code page, carrying the highest-value marker.
    int nAffecteToANSI(const CVGBIN* pclWide, int nCodePage, int nFlags, const char* pszDefault,
                       int* pbUsedDefault);
    // 8-bit text of a code page as wide characters (nLen -1: up to the NUL).
    int nAffecteToUNICODE(const char* pszText, int nLen, int nCodePage, int nFlags);
    int nAffecteANSIToANSI(const char* pszText, int nLen, int nFromCodePage, int nToCodePage);

private:
    STStrMemHeader* _pstHeader() const { return s_pstHeader(m_p); }
    int _nCree(int n, unsigned nAllocFlags);
    bool _bDansBuffer(const unsigned char* pby) const;

    unsigned char* m_p = nullptr;
};

static_assert(sizeof(CVGBIN) == sizeof(void*));

// Value type codes of the buffers STManipAUB reads.
inline constexpr uint16_t MANIPAUB_CHAINE_UNICODE = 16;
inline constexpr uint16_t MANIPAUB_CHAINE_ANSI = 19;
inline constexpr uint16_t MANIPAUB_BINAIRE = 28;

// A view of a value's shared buffer, filled by the value type; owns nothing.
struct STManipAUB {
    const void* pData = nullptr;
    uint16_t nType = 0;
    int64_t llReserve = 0;

    const char* pszGetStringA() const;
    const wchar_t* pszGetStringW() const;
    // The content with its terminator for texts; size in bytes.
    const unsigned char* pbyGetContenu(int& nTaille) const;
    // The content without terminator; size in bytes.
    const unsigned char* pbyGetContenuUtile(int& nTaille) const;
    // Characters of a wide text, bytes otherwise.
    int nGetLongueur() const;
    int nGetTailleUtile() const;

private:
    bool _bTypeConnu() const {
        return nType == MANIPAUB_CHAINE_UNICODE || nType == MANIPAUB_CHAINE_ANSI || nType == MANIPAUB_BINAIRE;
    }
    int _nOctets() const { return pData ? CBaseStrMem::s_pstHeader(pData)->nLength : 0; }
};
