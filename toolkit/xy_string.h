// The runtime's shared dynamic string. The runtime hands such strings to the plug-in and takes them
// back, so the layout and the ownership of their memory are the runtime's: the object is a single
// pointer to the characters of a buffer from the runtime's string allocator (service 13), or null
// for the empty string. The buffer starts with a header of four 32-bit words (flags, atomic reference
// count, capacity in bytes, length in bytes); the characters are followed by a 32-bit zero, also for
// 8-bit text.
//
// Copies share the buffer; every write first makes it exclusive (copy on write), so a buffer whose
// count is 2 or more is never written and may be read by several threads at once. One string object
// is used by one thread at a time.
//
// Lengths, positions and counts of the operations are in characters of T; the header counts bytes.
// One string holds at most XYSTR_LONGUEUR_MAX characters, and at most as many bytes, so that no
// size computation wraps 32 bits. Operations that can fail answer a status: 0, XYSTR_ERR_TROP_LONG,
// XYSTR_ERR_CONVERSION, or the allocator's own status passed on.
//
// Flags bit 0 (XYSTR_FLAG_MARQUEUR) says that the last character is the highest-value marker (every
// bit set) that ends the upper bound of a generic search, not text; conversions between 8-bit and
// wide text carry it over.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <type_traits>

#include "toolkit/execution_frame.h"

inline constexpr int XYSTR_OK = 0;
inline constexpr int XYSTR_ERR_CONVERSION = 105;
inline constexpr int XYSTR_ERR_TROP_LONG = 108;
// The runtime's string allocator is not bound (before the execution frame starts).
inline constexpr int XYSTR_ERR_PAS_D_ALLOCATEUR = 110;

inline constexpr int XYSTR_LONGUEUR_MAX = 0x7FFFFEFF;
inline constexpr int32_t XYSTR_FLAG_MARQUEUR = 1;
inline constexpr unsigned char XYSTR_MARQUEUR_A = 0xFF;
// The widest wide character: every bit set, whatever the width of wchar_t (0xFFFF where it has 16
// bits, 0xFFFFFFFF where it has 32). Every reader of the marker compares with this one value.
inline constexpr wchar_t XYSTR_MARQUEUR_W = static_cast<wchar_t>(~0u);

// Header of a shared buffer, just before its first character.
struct STStrMemHeader {
    int32_t nFlags;
    int32_t nRefCount;
    uint32_t nCapacity;  // bytes, terminator not counted
    int32_t nLength;     // bytes
};
static_assert(sizeof(STStrMemHeader) == 16);

// The buffer protocol shared by CXYString and CVGBIN: allocation through the runtime, atomic counts.
class CBaseStrMem : public CInformationModule {
public:
    // Four zero bytes: an empty text of either character type.
    alignas(4) static constexpr unsigned char ChaineVide[4] = {0, 0, 0, 0};

    static STStrMemHeader* s_pstHeader(const void* pCharacters) {
        return reinterpret_cast<STStrMemHeader*>(
            const_cast<unsigned char*>(static_cast<const unsigned char*>(pCharacters)) -
            sizeof(STStrMemHeader));
    }
    // Drops one reference (null-safe); the allocator frees the buffer when it was the last.
    static void s_ReleaseStrMem(unsigned char* pCharacters);
    static void s_AddRef(const void* pCharacters);
    static int32_t s_nGetRefCount(const void* pCharacters);
    // The allocator's create and grow (sizes in bytes).
    static int s_nCreate(void** ppObject, uint32_t nBytes, unsigned nAllocFlags);
    static int s_nGrow(void** ppObject, uint32_t nBytes, unsigned nAllocFlags);
    // Whether a count of units of nUnitSize bytes lies outside 1..XYSTR_LONGUEUR_MAX, in units or bytes.
    static bool s_bHorsLimite(int64_t nUnits, size_t nUnitSize) {
        return nUnits < 1 || nUnits > XYSTR_LONGUEUR_MAX ||
               nUnits * static_cast<int64_t>(nUnitSize) > XYSTR_LONGUEUR_MAX;
    }
};

template <class T>
class CXYString : public CBaseStrMem {
    static_assert(std::is_same_v<T, char> || std::is_same_v<T, wchar_t>);
    static constexpr bool kWide = std::is_same_v<T, wchar_t>;
    static constexpr bool kNarrow = !kWide;

public:
    using TAutre = std::conditional_t<kWide, char, wchar_t>;
    // The highest-value marker in this character type.
    static constexpr T MARQUEUR = kWide ? static_cast<T>(XYSTR_MARQUEUR_W) : static_cast<T>(XYSTR_MARQUEUR_A);
    // An empty text of this character type, for readers of a null string.
    static constexpr T s_szVide[4 / sizeof(T)] = {};
    static constexpr const T* ChaineVide = s_szVide;

    CXYString() = default;
    CXYString(const char* psz) requires kNarrow;
    CXYString(const CXYString& clAutre) : m_p(clAutre.m_p) {
        if (m_p) s_AddRef(m_p);
    }
    CXYString(CXYString&& clAutre) noexcept : m_p(clAutre.m_p) { clAutre.m_p = nullptr; }
    CXYString& operator=(const CXYString& clAutre);
    CXYString& operator=(CXYString&& clAutre) noexcept;
    ~CXYString() { Vide(); }

    // --- Reading ----------------------------------------------------------------------------------

    // The characters; never null (ChaineVide for the empty string).
    const T* pszGet() const { return m_p ? m_p : ChaineVide; }
    // The buffer's characters, or null for the empty string.
    T* ptGetBuffer() const { return m_p; }
    bool bEstVide() const { return m_p == nullptr || s_pstHeader(m_p)->nLength == 0; }
    int nGetLongueur() const { return m_p ? s_pstHeader(m_p)->nLength / static_cast<int>(sizeof(T)) : 0; }
    int nGetTaille() const { return m_p ? s_pstHeader(m_p)->nLength : 0; }
    int nGetCapacite() const { return m_p ? static_cast<int>(s_pstHeader(m_p)->nCapacity / sizeof(T)) : 0; }
    int32_t nGetFlags() const { return m_p ? s_pstHeader(m_p)->nFlags : 0; }
    int32_t nGetRefCount() const { return m_p ? s_nGetRefCount(m_p) : 0; }
    bool bCommencePar(const wchar_t* pszPrefixe) const requires kWide;

    // Releases the buffer: the string is empty.
    void Vide();
    // Takes over a reference to a buffer (or null) without adding one, releasing its own first.
    void Adopte(T* p) {
        Vide();
        m_p = p;
    }
    // Forgets the buffer and hands its reference to the caller.
    T* ptAbandonne() {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }

    // --- Buffer protocol --------------------------------------------------------------------------

    // Precondition: no buffer. n = 0: nothing; else a buffer of n units receiving nLen units of
    // ptSrc when it is given.
    int __nNew(int n, const T* ptSrc, int nLen, unsigned nAllocFlags);
    // Copies nLen units at nPos and sets the length to nPos + nLen (exclusive buffer with room).
    void __FillDynStr(const T* ptSrc, int nLen, int nPos);
    // Makes the buffer exclusive with room for n units (allocates one for an empty string).
    int __nPrepareModification(int n, unsigned nAllocFlags);
    int nSetLength(int n);
    // Length := n without any check (exclusive buffer of sufficient capacity); 0 releases.
    void SetUtilLength(int n) requires kWide;

    // --- Assigning and appending ------------------------------------------------------------------

    // The string becomes a copy of the text (nLen -1: up to the NUL), in its own buffer when that
    // is exclusive and large enough.
    int nAffecteConversion(const T* ptText, int nLen);
    int nConcat(const T* ptText, int nLen);
    int nConcat(const CXYString& clAutre) requires kWide;
    int printf(const wchar_t* pszFormat, ...) requires kWide;
    int nPrintfArgList(const wchar_t* pszFormat, va_list args) requires kWide;
    // Becomes (appends) the concatenation of nCount wide texts given as further arguments.
    int __nAffecteMultiple(int nCount, ...) requires kWide;
    int __nAffecteMultipleArgList(int nCount, va_list args) requires kWide;
    int __nConcatMultiple(int nCount, ...) requires kWide;
    int __nConcatMultipleArgList(int nCount, va_list args) requires kWide;
    // Stores each argument's length in pnLongueurs and answers the sum (saturated above the limit).
    static int __nGetLongueurMultiple(int nCount, va_list args, int* pnLongueurs) requires kWide;

    // --- Editing ----------------------------------------------------------------------------------

    void Remplace(int nPos, int nCount, const T* ptText, int nLen) requires kWide;
    int Remplace(T cDe, T cVers, int nStart) requires kWide;
    void Supprime(int nPos, int nCount) requires kWide;
    void Tronque(int n) requires kWide;
    void RTrim(T c) requires kWide;
    void RemplaceBinaire(const T* ptMotif, int nMotif, const T* ptRemplacement, int nRemplacement,
                         int nStart) requires kWide;

    // --- Conversions (xy_string_conversion.cpp) ---------------------------------------------------
    // Each releases the buffer first; a null text or a length of 0 gives the empty string and 0. A
    // non-empty text that converts to nothing answers XYSTR_ERR_CONVERSION.

    // From text of the other width in a code page; nLen -1: up to the NUL; room for nExtra more
    // units. 8-bit target: characters the code page lacks become pszDefault.
    int __nConversion(const TAutre* ptText, int nLen, int nExtra, int nCodePage, int nFlags,
                      const T* ptDefault = nullptr);
    int nConversion(const wchar_t* pszText, unsigned nLen, int nExtra, int nCodePage, int nFlags,
                    const char* pszDefault = nullptr) requires kNarrow;
    // 8-bit: the wide text in UTF-8. Wide: does nothing.
    int nAffecteToUTF8(const wchar_t* pszText, int nLen);
    // 8-bit: the 8-bit text of a code page in UTF-8 (65001 copies). Wide: does nothing.
    int nAffecteToUTF8(const char* pszText, int nLen, int nCodePage);
    int nAffecteUTF16(const uint16_t* pUnits, int nLen, int nCodePage, int nFlags,
                      const char* pszDefault) requires kNarrow;
    int nAffecteUTF16(const uint16_t* pUnits, int nLen) requires kWide;
    int nAffecteUTF32(const wchar_t* pszText, int nLen, int nCodePage, int nFlags,
                      const char* pszDefault) requires kNarrow;
    int nAffecteUTF32(const wchar_t* pszText, int nLen) requires kWide;
    int nAffecteUTF8(const char* pszUTF8, int nLen, int nCodePage, int nFlags, const char* pszDefault,
                     int* pbUsedDefault) requires kNarrow;
    int nAffecteUTF8(const char* pszUTF8, int nLen) requires kWide;
    // From a string of the other width, carrying the highest-value marker over.
    int nAffecteConversionExplicite(const CXYString<wchar_t>& clSrc, int nCodePage, int nFlags,
                                    const char* pszDefault = nullptr) requires kNarrow;
    int nAffecteConversionExplicite(const CXYString<char>& clSrc, int nCodePage,
                                    int nFlags = 0) requires kWide;
    // A new C-allocated copy in the other width (null for the empty string); false when the
    // conversion or the allocation failed.
    bool bCreateY(wchar_t*& pszOut, int nCodePage) const requires kNarrow;
    bool bCreateY(char*& pszOut, int nCodePage) const requires kWide;

private:
    template <class U>
    friend class CXYString;

    STStrMemHeader* _pstHeader() const { return s_pstHeader(m_p); }
    // Length := n units and the 32-bit terminator after them.
    void _SetLongueur(int n);
    // A new buffer of n units (the old pointer is forgotten, not released).
    int _nCree(int n, unsigned nAllocFlags);
    // The allocator grows the exclusive buffer to n units.
    int _nAgrandit(int n, unsigned nAllocFlags);
    bool _bDansBuffer(const T* pt) const;
    // Marker rule of the conversions: the last character is the marker and flagged as such.
    bool _bFinitParMarqueur() const;
    int _nAffecteExplicite(const CXYString<TAutre>& clSrc, int nCodePage, int nFlags, const T* ptDefault);
    // The last step of every conversion: a new buffer of nTaille units, which fnRemplit(m_p) fills and
    // whose units written it answers; none written is a failed conversion and leaves the string empty.
    template <class F>
    int _nRemplitConversion(int nTaille, F fnRemplit);

    T* m_p = nullptr;
};

static_assert(sizeof(CXYString<wchar_t>) == sizeof(void*));

// An upper bound of the characters that printf-style formatting of the arguments produces, read
// from a copy of the argument list (the caller va_copy's the list it formats afterwards). Windows
// format conventions: "%s" is of T's width, "%S" of the other.
template <class T>
uint64_t STRG_nCalculeLongueurPrintf(const T* pszFormat, va_list args);
