// The runtime's variant value. A CAny holds one value of the runtime's language and its marks in
// a layout the runtime shares: a leading 32-bit word, an embedded value object (a table pointer
// that selects the class of the type), the 16-bit type word and a 40-byte value area laid out for
// the type (interfaces/vm_values.h). The runtime passes such values in and takes them back, and
// drives them through the value object's operations in the order declared below, so the layout and
// that order are part of the binary contract.
//
// Re-typing a value only replaces the class of its value object; the classes (values/any_classes.h)
// have no members of their own. Conversions, comparisons and arithmetic are the runtime's, reached
// through the entry points bound at start-up (values/value_operators.h).
//
// Statuses: below 100 success (1 to 99 a remark of the runtime), 102 no such data, 103 a NULL
// operand, 104 a binary that cannot be read as the type, 105 not of the requested type, 108 a text
// too long, other values above 99 the runtime's own failures. Sizes and lengths are in bytes
// unless a name says characters, and are the runtime's unsigned long as its compiler sizes it (32
// bits on Windows and i386): a length of all ones means up to the text's terminator.
//
// Values are never aligned beyond 4 bytes: the value area is read and written byte-wise.
#pragma once

#include <cstdint>
#include <new>

#include "interfaces/msvc_layout.h"
#include "interfaces/vm_values.h"
#include "toolkit/vgbin.h"
#include "toolkit/xy_string.h"

class CAny;
class CTString;
class CUUID128;
class CUUID256;

#pragma pack(push, 4)

// The value object of a value without type, and the root of the classes of the types. Its
// operations work on the type word and the value area that follow its table pointer.
class CAny_Intern {
public:
    // The empty wide text that readers of a value without text receive.
    static constexpr const wchar_t* ChaineVide = CXYString<wchar_t>::ChaineVide;

    CAny_Intern() = default;
    CAny_Intern(const CAny_Intern&) = delete;
    CAny_Intern& operator=(const CAny_Intern&) = delete;

    // The destructor releases what the value holds; it never frees the value object, which lives
    // inside its CAny. Its slots come first, two of them (one in Microsoft's layout, where GCC places
    // the destructor itself after the others: interfaces/msvc_layout.h, which also reverses each pair
    // of overloads below).
#if PGN_MSVC_LAYOUT
    PGN_DELETING_DESTRUCTOR;
#else
    virtual ~CAny_Intern() = default;
#endif
    // Copies the value into another (re-typed as the class decides), with the marks.
    virtual void Duplique(CAny* pclCible) const;
    // The inline form: what the value area holds for the type.
    virtual int nGetSize(unsigned long* pnTaille) const;
    virtual int nGetAdr(void** pp) const;
    virtual int nFillBuffer(void* p) const;
    // The data bytes, a text's terminator included.
    virtual int nGetDataSize(unsigned long* pnTaille) const;
    virtual int nGetDataAdr(void** pp) const;
    virtual int nFillDataBuffer(void* p) const;
#if !PGN_MSVC_LAYOUT
    virtual void SetValue(const void* p);
    virtual void SetValue(const void* p, unsigned long nLongueur);
#else
    virtual void SetValue(const void* p, unsigned long nLongueur);
    virtual void SetValue(const void* p);
#endif
    virtual int nGetPCASTR(const char** ppsz) const;
    virtual int nGetPCWSTR(const wchar_t** ppsz) const;
    // Length of the text in characters.
    virtual int nGetSTRLEN(unsigned long* pnLongueur) const;
    virtual bool bIsPositive() const;
    // The useful bytes, a text's terminator excluded.
    virtual int nGetUtilDataSize(unsigned long* pnTaille) const;
    virtual int nFillUtilDataBuffer(void* p) const;
    // Add or subtract 1 in place; 1 when the result left the type's range (the value wraps).
    virtual int nIncremente();
    virtual int nDecremente();
#if !PGN_MSVC_LAYOUT
    virtual void SetValueFromANSI(const void* p);
    virtual void SetValueFromANSI(const void* p, unsigned long nLongueur);
    virtual void SetValueFromUNICODE(const void* p);
    virtual void SetValueFromUNICODE(const void* p, unsigned long nLongueur);
    virtual void SetValueFromANSI_CP(int nCodePage, const void* p);
    virtual void SetValueFromANSI_CP(int nCodePage, const void* p, unsigned long nLongueur);
    virtual void SetValueFromUNICODE_CP(int nCodePage, const void* p);
    virtual void SetValueFromUNICODE_CP(int nCodePage, const void* p, unsigned long nLongueur);
#else
    virtual void SetValueFromANSI(const void* p, unsigned long nLongueur);
    virtual void SetValueFromANSI(const void* p);
    virtual void SetValueFromUNICODE(const void* p, unsigned long nLongueur);
    virtual void SetValueFromUNICODE(const void* p);
    virtual void SetValueFromANSI_CP(int nCodePage, const void* p, unsigned long nLongueur);
    virtual void SetValueFromANSI_CP(int nCodePage, const void* p);
    virtual void SetValueFromUNICODE_CP(int nCodePage, const void* p, unsigned long nLongueur);
    virtual void SetValueFromUNICODE_CP(int nCodePage, const void* p);
#endif
    virtual void SetValueOption(const void* p, unsigned long nLongueur, unsigned nOptions);
#if PGN_MSVC_LAYOUT
    virtual ~CAny_Intern() = default;
#endif

    uint16_t wGetType() const { return m_wType; }
    uint16_t nGetType() const { return m_wType & VG_MASQUE_TYPE; }

protected:
    friend class CAny;

    // The marks of this value added to a copy's; a copy's marks replaced by this value's.
    void _CopieFlags(CAny* pclCible) const;
    void _RemplaceFlags(CAny* pclCible) const;
    unsigned char* _pbyZone() { return m_abyValeur; }
    const unsigned char* _pbyZone() const { return m_abyValeur; }

    // Left uninitialised on purpose: re-typing constructs another class over a value whose type
    // word and area must survive (CAny::__SetType writes them).
    uint16_t m_wType;
    uint16_t m_wReserve;
    unsigned char m_abyValeur[VG_TAILLE_ZONE];
};

class CAny {
public:
    CAny();
    CAny(const CAny& cl);
    ~CAny();
    CAny& operator=(const CAny& cl);
    // Exchanges classes, type words and areas without releasing anything.
    void swap(CAny& cl);

    // --- Type word ------------------------------------------------------------------------------

    // The whole word, marks included; and the type code alone.
    uint16_t wGetType() const { return _pclIntern()->m_wType; }
    uint16_t nGetType() const { return _pclIntern()->m_wType & VG_MASQUE_TYPE; }
    bool bEstNull() const { return (wGetType() & VG_FLAG_NULL) != 0; }
    void SetNull(bool bNull = true) { _SetFlag(VG_FLAG_NULL, bNull); }
    bool bGetFlag400() const { return (wGetType() & VG_FLAG_400) != 0; }
    void SetFlag400(bool b = true) { _SetFlag(VG_FLAG_400, b); }
    // Both marks cleared.
    void EffaceFlags() { _pclIntern()->m_wType &= VG_MASQUE_TYPE; }

    // The value object and the value area.
    CAny_Intern* operator->() { return _pclIntern(); }
    const CAny_Intern* operator->() const { return _pclIntern(); }
    CAny_Intern& clGetIntern() { return *_pclIntern(); }
    const CAny_Intern& clGetIntern() const { return *_pclIntern(); }
    unsigned char* pbyGetZone() { return _pclIntern()->m_abyValeur; }
    const unsigned char* pbyGetZone() const { return _pclIntern()->m_abyValeur; }

    // The class of the type (VG_VIDE for a code without one, VG_I8 for VG_I8_BIS), both marks
    // cleared. Nothing when the whole word already equals the type. bGarde 0: the initial value of
    // the type; otherwise the area is kept as it is (the caller writes the raw value).
    void __SetType(uint16_t wType, int bGarde);
    void SetType(uint16_t wType, int bGarde = 0) { __SetType(wType, bGarde); }
    // Takes over a raw value area of the runtime (the value owns what it holds from then on).
    void __TransfertValeurInterne(uint16_t wType, const unsigned char* pbyZone);
    // Sets the value (already of the type) from an area the runtime wrote for type nTypeZone (heap
    // texts and decimals through the pointer it holds), then hands the area back to the runtime.
    void SetDepuisZoneVM(uint16_t nTypeZone, unsigned char* pbyZone);

    // --- Casts (through the runtime's conversion) -----------------------------------------------

    // Converts in place; the marks are kept. A failure leaves the value unchanged.
    int __nCastTo(uint16_t nType, const STOCAW* pstOptions, unsigned nOptions);
    int nCastTo(uint16_t nType, const STOCAW* pstOptions, unsigned nOptions) {
        return __nCastTo(nType, pstOptions, nOptions);
    }
    // A wide text converted into the caller's area (VG_TAILLE_ZONE bytes) laid out for nType; the
    // caller owns what the area then holds (see FinConversionVM).
    static int __s_nCastTo(void* pDestination, const wchar_t* pszTexte, uint16_t nType,
                           const STOCAW* pstOptions);
    // The value as 8-bit (wide) text, cast in place to a shared string when it has no text of its
    // own. The text lives as long as the value is unchanged.
    int __nCastToString(const char** ppsz, const STOCAW* pstOptions);
    int __nCastToString(const wchar_t** ppsz, const STOCAW* pstOptions);
    // Becomes a shared 8-bit string: the wide text in the options' code page (else the current one).
    int __nSetString(const wchar_t* pszTexte, int nLongueur, const STOCAW* pstOptions);
    // The value's text into a shared string; the value is unchanged.
    int __nFillString(CXYString<wchar_t>& clTexte, const STOCAW* pstOptions) const;
    int __nFillString(CXYString<char>& clTexte, const STOCAW* pstOptions) const;
    // An 8-byte binary becomes a date-time (a duration); 104 otherwise.
    int nCastFrom_BIN_DATEHEURE_To_DATEHEURE();
    int nCastFrom_BIN_DUREE_To_DUREE();

    // --- Typed getters ----------------------------------------------------------------------------

    int nGetINT(int* pn) const;
    int nGetINT_64(int64_t* pn) const;
    int nGetBitField_64(uint64_t& n) const;
    int nGetREAL(double* pd) const;
    int nGetI8(int64_t* pn) const;
    int Get(CUUID128& cl) const;
    int Get(CUUID256& cl) const;
    int nGetManipAUB(STManipAUB* pst) const;
    // The processing interface of a runtime object of type 141.
    void* piGetTraitement() const;

    // --- Other --------------------------------------------------------------------------------------

    // A shared string made exclusive to this value.
    int nUnshare();
    uint32_t dwGetHash() const;

    // The debug text of a value: the prefix, with bDetails the type and length, the value as text
    // ("<Empty>", "<NULL>" or "<ERROR>" when it has none), with bDetails the first 500 data bytes in
    // hexadecimal.
    static int nGetString(CXYString<wchar_t>* pclTexte, const CAny& cl, const wchar_t* pszPrefixe,
                          int bDetails);
    static int nGetString(CXYString<wchar_t>* pclTexte, const CAny* pcl, const wchar_t* pszPrefixe,
                          int bDetails);
    static int nGetString(CTString* pclTexte, const CAny* pcl, const wchar_t* pszPrefixe, int bDetails);
    static int nGetString(CTString* pclTexte, const CAny& cl, const wchar_t* pszPrefixe, int bDetails);

private:
    // Inline: every type and NULL question about a value goes through them.
    CAny_Intern* _pclIntern() { return std::launder(reinterpret_cast<CAny_Intern*>(m_abyObjet)); }
    const CAny_Intern* _pclIntern() const { return std::launder(reinterpret_cast<const CAny_Intern*>(m_abyObjet)); }
    void _SetFlag(uint16_t wFlag, bool b) {
        CAny_Intern* pcl = _pclIntern();
        pcl->m_wType =
            b ? static_cast<uint16_t>(pcl->m_wType | wFlag) : static_cast<uint16_t>(pcl->m_wType & ~wFlag);
    }
    // Releases the value and leaves it without class, type word 0.
    void _Vide();

    int32_t m_nEnTete;
    alignas(4) unsigned char m_abyObjet[sizeof(CAny_Intern)];
};

#pragma pack(pop)

#if INTPTR_MAX == INT64_MAX
static_assert(sizeof(CAny_Intern) == 52, "table pointer, type word, reserved word, value area");
static_assert(sizeof(CAny) == 56, "leading word then the value object, packed");
#else
static_assert(sizeof(CAny_Intern) == 48, "table pointer, type word, reserved word, value area");
static_assert(sizeof(CAny) == 52, "leading word then the value object, packed");
#endif
static_assert(alignof(CAny) == 4);
