// The classes of the value object of a CAny, one per kind of value, chosen by the type code
// (values/any.h). They have no members: each interprets the type word and the value area of its
// CAny (layouts in interfaces/vm_values.h). Sizes are in bytes; "one character" is the size of the
// class's character type.
//
// Copies (Duplique) re-type the target, hand it the value through SetValue, and carry the NULL and
// 0x400 marks, except the object references, whose copies carry none. Shared strings, binaries and
// object references are copied by taking one more reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "values/any.h"

// --- Choosing the class ------------------------------------------------------------------------------

// Constructs the class of a type code over the storage of a value object (the previous class has
// been destroyed) and answers the code the type word stores: the code itself, VG_I8 for VG_I8_BIS,
// VG_VIDE for a code without a class (CAny_Intern).
uint16_t __nInstalleClasseAny(void* pObjet, uint16_t nType);
// Writes the initial value of a type into a value area.
void __InitialiseValeurAny(unsigned char* pbyZone, uint16_t nType);
// Per type code (the index), the table of this library's class of the code when that class holds
// its value whole in the first bytes of the area (CAny_VGFixe), and the number of those bytes;
// null and 0 for the other codes, and for every code until the library's statics are made. An
// object that starts with that table is of the class (one the runtime made starts with its own
// class's table).
struct STClasseFixe {
    const void* pvTable;
    size_t nTaille;
};
extern STClasseFixe g_tabClassesFixes[VG_MASQUE_TYPE + 1];
// The table a value's object starts with, which tells its class.
inline const void* __pvTableDe(const CAny_Intern* pcl) {
    const void* pv = nullptr;
    memcpy(&pv, static_cast<const void*>(pcl), sizeof pv);
    return pv;
}
// Whether the value's object is this library's class of its code that holds the value whole.
inline bool bValeurFixeDeLaBibliotheque(const CAny& cl) {
    const void* pv = __pvTableDe(&cl.clGetIntern());
    return pv != nullptr && pv == g_tabClassesFixes[cl.nGetType()].pvTable;
}

// Codes laid out as shared wide strings, as shared 8-bit strings.
inline bool bVGChaineLarge(uint16_t nType) {
    return nType == VG_DSTRW || nType == VG_TEXTEW_20 || nType == VG_DSTRW_148 || nType == VG_DSTRW_149;
}
inline bool bVGChaineAnsi(uint16_t nType) {
    return nType == VG_DSTRA || nType == VG_TEXTEA_21 || nType == VG_TEXTEA_22 || nType == VG_TEXTEA_23 ||
           nType == VG_TEXTEA_134;
}

// --- Values held whole in the value area --------------------------------------------------------------

template <size_t N>
class CAny_VGFixe : public CAny_Intern {
public:
    static constexpr size_t knTaille = N;
    using CAny_Intern::SetValue;
    void Duplique(CAny* pclCible) const override;
    int nGetSize(unsigned long* pnTaille) const override;
    int nGetAdr(void** pp) const override;
    int nFillBuffer(void* p) const override;
    int nGetDataSize(unsigned long* pnTaille) const override;
    int nGetDataAdr(void** pp) const override;
    int nFillDataBuffer(void* p) const override;
    void SetValue(const void* p) override;
    int nGetUtilDataSize(unsigned long* pnTaille) const override;
    int nFillUtilDataBuffer(void* p) const override;
};

class CAny_VGBOOL final : public CAny_VGFixe<4> {
public:
    using CAny_VGFixe<4>::SetValue;
    // At most 4 bytes into the low bytes of a cleared 32-bit value.
    void SetValue(const void* p, unsigned long nLongueur) override;
};

// Integers of 8, 16 and 32 bits: steps wrap and report leaving the type's range; an unsigned value
// is always positive.
template <class T>
class CAny_VGEntier : public CAny_VGFixe<sizeof(T)> {
public:
    bool bIsPositive() const override;
    int nIncremente() override;
    int nDecremente() override;
};

class CAny_VGI1 final : public CAny_VGEntier<int8_t> {};
class CAny_VGI2 final : public CAny_VGEntier<int16_t> {};
class CAny_VGI4 final : public CAny_VGEntier<int32_t> {};
// 64-bit integers whose steps wrap silently.
class CAny_VGEntier64 : public CAny_VGFixe<8> {
public:
    int nIncremente() override;
    int nDecremente() override;
};

class CAny_VGI8 final : public CAny_VGEntier64 {
public:
    bool bIsPositive() const override;
};

class CAny_VGUI1 final : public CAny_VGEntier<uint8_t> {};
class CAny_VGUI2 final : public CAny_VGEntier<uint16_t> {};
class CAny_VGUI4 final : public CAny_VGEntier<uint32_t> {};
// 64-bit: steps report a result whose top bit is set.
class CAny_VGUI8 final : public CAny_VGFixe<8> {
public:
    int nIncremente() override;
    int nDecremente() override;
};
class CAny_VGUIX final : public CAny_VGEntier64 {};

class CAny_VGR4 final : public CAny_VGFixe<4> {
public:
    bool bIsPositive() const override;
    // Computed in double precision; 1 when the result lies outside the finite floats' range.
    int nIncremente() override;
    int nDecremente() override;
};
class CAny_VGR8 final : public CAny_VGFixe<8> {
public:
    bool bIsPositive() const override;
    int nIncremente() override;
    int nDecremente() override;
};
// Currency (CMoney): steps go through double precision; 1 when the result does not fit.
class CAny_VGCY final : public CAny_VGFixe<10> {
public:
    bool bIsPositive() const override;
    int nIncremente() override;
    int nDecremente() override;
};

class CAny_VGDATETIME final : public CAny_VGFixe<8> {};
class CAny_VGDUREE final : public CAny_VGFixe<8> {};
class CAny_VGPOINT final : public CAny_VGFixe<8> {};
class CAny_VGRECTANGLE final : public CAny_VGFixe<16> {};
class CAny_VGUUID_128 final : public CAny_VGFixe<16> {
public:
    using CAny_VGFixe<16>::SetValue;
    // Exactly 16 bytes; any other length changes nothing.
    void SetValue(const void* p, unsigned long nLongueur) override;
};

// The runtime's decimal object does the work; the area holds its pointer.
class CAny_VGDECIMAL final : public CAny_Intern {
public:
    ~CAny_VGDECIMAL() override;
    void Duplique(CAny* pclCible) const override;
    int nGetSize(unsigned long* pnTaille) const override;
    int nGetAdr(void** pp) const override;
    int nFillBuffer(void* p) const override;
    int nGetDataSize(unsigned long* pnTaille) const override;
    int nGetDataAdr(void** pp) const override;
    int nFillDataBuffer(void* p) const override;
    // From another decimal object; from its 18-byte binary form and the length.
    void SetValue(const void* p) override;
    void SetValue(const void* p, unsigned long nLongueur) override;
    bool bIsPositive() const override;
    int nGetUtilDataSize(unsigned long* pnTaille) const override;

    IVMDecimal* piGetDecimal() const;
};

// --- Texts ------------------------------------------------------------------------------------------------

// Texts whose value area holds the pointer to their characters: the area is the pointer, the data
// are the characters and a terminator (the empty text when there are none), read directly.
template <class T>
class CAny_VGTexteParPointeur : public CAny_Intern {
public:
    int nGetSize(unsigned long* pnTaille) const override;
    int nGetAdr(void** pp) const override;
    int nGetDataSize(unsigned long* pnTaille) const override;
    int nGetDataAdr(void** pp) const override;
    int nFillDataBuffer(void* p) const override;
    int nGetPCASTR(const char** ppsz) const override;
    int nGetPCWSTR(const wchar_t** ppsz) const override;
    int nFillUtilDataBuffer(void* p) const override;

protected:
    const T* _ptCaracteres() const;
};

// Shared strings (CXYString buffers): copies share.
template <class T>
class CAny_VGDSTR : public CAny_VGTexteParPointeur<T> {
public:
    ~CAny_VGDSTR() override;
    void Duplique(CAny* pclCible) const override;
    // Makes a CXYString<T> share this buffer.
    int nFillBuffer(void* p) const override;
    // Shares the buffer of a CXYString<T>.
    void SetValue(const void* p) override;
    // Copies a text of nLongueur bytes (all ones: up to its terminator); empty releases the buffer.
    void SetValue(const void* p, unsigned long nLongueur) override;
    int nGetSTRLEN(unsigned long* pnLongueur) const override;
    int nGetUtilDataSize(unsigned long* pnTaille) const override;

    T* ptGetTampon() const;
};

// Codes 16, 20, 148 and 149 (copies are of code 16).
class CAny_VGDSTRW final : public CAny_VGDSTR<wchar_t> {
public:
    // 8-bit text of the current code page (of the given one), up to its terminator or nLongueur bytes.
    void SetValueFromANSI(const void* p) override;
    void SetValueFromANSI(const void* p, unsigned long nLongueur) override;
    void SetValueFromANSI_CP(int nCodePage, const void* p) override;
    void SetValueFromANSI_CP(int nCodePage, const void* p, unsigned long nLongueur) override;
    // UTF-16 units, surrogate pairs joined.
    static void s_SetFromUTF16(CAny* pcl, const uint16_t* pUnites, int nUnites);
};
// Codes 19, 21, 22, 23 and 134 (copies are of code 19).
class CAny_VGDSTRA final : public CAny_VGDSTR<char> {};

// C-allocated texts owned by the value.
template <class T>
class CAny_VGPSTR : public CAny_VGTexteParPointeur<T> {
public:
    ~CAny_VGPSTR() override;
    void Duplique(CAny* pclCible) const override;
    // Writes the text pointer (the empty text when there is none).
    int nFillBuffer(void* p) const override;
    void SetValue(const void* p) override;
    // nLongueur bytes of text.
    void SetValue(const void* p, unsigned long nLongueur) override;
    int nGetSTRLEN(unsigned long* pnLongueur) const override;
    int nGetUtilDataSize(unsigned long* pnTaille) const override;
    // Bit 0 of the options: an always allocated, cleared buffer of nLongueur bytes of characters and
    // a terminator, holding at most that much of the text, for the caller to write into.
    void SetValueOption(const void* p, unsigned long nLongueur, unsigned nOptions) override;

    // A copy of the text (of its first nCount characters); nothing for a null or empty text.
    virtual void __CreateStr(const T* psz);
    virtual void __CreateStr(const T* psz, uint64_t nCount);
    virtual void __DeleteStr();

    const T* ptGetTexte() const;

protected:
    void _SetTexte(T* psz);
};

class CAny_VGPSTRA final : public CAny_VGPSTR<char> {};
class CAny_VGPSTRW final : public CAny_VGPSTR<wchar_t> {
public:
    // 8-bit text of code page 1252 (of the given one), up to its terminator or nLongueur bytes.
    void SetValueFromANSI(const void* p) override;
    void SetValueFromANSI(const void* p, unsigned long nLongueur) override;
    void SetValueFromANSI_CP(int nCodePage, const void* p) override;
    void SetValueFromANSI_CP(int nCodePage, const void* p, unsigned long nLongueur) override;
    static void s_SetFromUTF16(CAny* pcl, const uint16_t* pUnites, int nUnites);
};

// One character and a terminator.
template <class T>
class CAny_VGCar : public CAny_VGFixe<sizeof(T)> {
public:
    using CAny_VGFixe<sizeof(T)>::SetValue;
    void SetValue(const void* p) override;
    int nGetPCASTR(const char** ppsz) const override;
    int nGetPCWSTR(const wchar_t** ppsz) const override;
    int nGetSTRLEN(unsigned long* pnLongueur) const override;
};

class CAny_VGCARA final : public CAny_VGCar<char> {
public:
    // One wide character into code page 1252 (into the given code page): at most one byte.
    void SetValueFromUNICODE(const void* p) override;
    void SetValueFromUNICODE(const void* p, unsigned long nLongueur) override;
    void SetValueFromUNICODE_CP(int nCodePage, const void* p) override;
    void SetValueFromUNICODE_CP(int nCodePage, const void* p, unsigned long nLongueur) override;
};
class CAny_VGCARW final : public CAny_VGCar<wchar_t> {
public:
    // One byte from code page 1252 (from the given code page).
    void SetValueFromANSI(const void* p) override;
    void SetValueFromANSI(const void* p, unsigned long nLongueur) override;
    void SetValueFromANSI_CP(int nCodePage, const void* p) override;
    void SetValueFromANSI_CP(int nCodePage, const void* p, unsigned long nLongueur) override;
    static void s_SetFromUTF16(CAny* pcl, const uint16_t* pUnites, int nUnites);
};

// Date texts (N = 8 digits) and time texts (N = 9) and their terminator.
template <class T, size_t N>
class CAny_VGTexteFixe : public CAny_Intern {
public:
    using CAny_Intern::SetValue;
    using CAny_Intern::SetValueFromUNICODE;
    void Duplique(CAny* pclCible) const override;
    int nGetSize(unsigned long* pnTaille) const override;
    int nGetAdr(void** pp) const override;
    // The N characters without terminator.
    int nFillBuffer(void* p) const override;
    int nGetDataSize(unsigned long* pnTaille) const override;
    int nGetDataAdr(void** pp) const override;
    int nFillDataBuffer(void* p) const override;
    // At most N characters, terminated after the Nth.
    void SetValue(const void* p) override;
    int nGetPCASTR(const char** ppsz) const override;
    int nGetPCWSTR(const wchar_t** ppsz) const override;
    int nGetSTRLEN(unsigned long* pnLongueur) const override;
    // A date: N characters; a time: the text's current length.
    int nGetUtilDataSize(unsigned long* pnTaille) const override;
    int nFillUtilDataBuffer(void* p) const override;
    // Wide classes: 8-bit text of code page 1252. 8-bit classes: wide text into code page 1252.
    void SetValueFromANSI(const void* p) override;
    void SetValueFromANSI(const void* p, unsigned long nLongueur) override;
    void SetValueFromUNICODE(const void* p) override;

private:
    size_t _nLongueur() const;
    void _SetCaracteres(const T* pt, size_t n);
};

class CAny_VGDATEA final : public CAny_VGTexteFixe<char, 8> {};
class CAny_VGTIMEA final : public CAny_VGTexteFixe<char, 9> {};
class CAny_VGDATEW final : public CAny_VGTexteFixe<wchar_t, 8> {};
class CAny_VGTIMEW final : public CAny_VGTexteFixe<wchar_t, 9> {};

// --- Binaries -----------------------------------------------------------------------------------------

// Bytes in a CVGBIN whose pointer the value area holds: copies share the buffer.
class CAny_VGBinairePartage : public CAny_Intern {
public:
    using CAny_Intern::SetValue;
    ~CAny_VGBinairePartage() override;
    int nGetSize(unsigned long* pnTaille) const override;
    int nGetAdr(void** pp) const override;
    // Makes a CVGBIN share this buffer.
    int nFillBuffer(void* p) const override;
    // Shares the buffer of a CVGBIN.
    void SetValue(const void* p) override;
};

class CAny_VGBIN final : public CAny_VGBinairePartage {
public:
    using CAny_VGBinairePartage::SetValue;
    void Duplique(CAny* pclCible) const override;
    int nGetDataSize(unsigned long* pnTaille) const override;
    int nGetDataAdr(void** pp) const override;
    int nFillDataBuffer(void* p) const override;
    // Copies nLongueur bytes.
    void SetValue(const void* p, unsigned long nLongueur) override;
};

// A 32-byte identifier.
class CAny_VGUUID_256 final : public CAny_VGBinairePartage {
public:
    using CAny_VGBinairePartage::SetValue;
    void Duplique(CAny* pclCible) const override;
    int nGetDataSize(unsigned long* pnTaille) const override;
    int nGetDataAdr(void** pp) const override;
    int nFillDataBuffer(void* p) const override;
    // Exactly 32 bytes; any other length changes nothing.
    void SetValue(const void* p, unsigned long nLongueur) override;
};

// Borrowed bytes (STVGBuffer), never freed by the value.
class CAny_VGBUFFER final : public CAny_Intern {
public:
    void Duplique(CAny* pclCible) const override;
    int nGetSize(unsigned long* pnTaille) const override;
    int nGetAdr(void** pp) const override;
    // Writes the data pointer.
    int nFillBuffer(void* p) const override;
    int nGetDataSize(unsigned long* pnTaille) const override;
    int nGetDataAdr(void** pp) const override;
    int nFillDataBuffer(void* p) const override;
    // The pointer with length 0; the pointer and the length.
    void SetValue(const void* p) override;
    void SetValue(const void* p, unsigned long nLongueur) override;
};

// --- Object references -----------------------------------------------------------------------------------

// A pointer to a runtime object in the value area: the size, the data and the useful data are the
// pointer itself.
class CAny_VGPointeurObjet : public CAny_Intern {
public:
    int nGetSize(unsigned long* pnTaille) const override;
    int nGetAdr(void** pp) const override;
    int nFillBuffer(void* p) const override;
    int nGetDataSize(unsigned long* pnTaille) const override;
    int nGetDataAdr(void** pp) const override;
    int nFillDataBuffer(void* p) const override;
    int nGetUtilDataSize(unsigned long* pnTaille) const override;
    int nFillUtilDataBuffer(void* p) const override;
};

// A pointer to a runtime object, holding one reference; copies carry no mark.
template <class I>
class CAny_VGReference : public CAny_VGPointeurObjet {
public:
    using CAny_Intern::SetValue;
    ~CAny_VGReference() override;
    void Duplique(CAny* pclCible) const override;
    // Takes the object pointer itself: one reference on it, the previous object released.
    void SetValue(const void* p) override;

    I* piGetObjet() const;
};

class CAny_VGTABVALANY final : public CAny_VGReference<IVMTableauValeurs> {};
// Codes 108, 135, 136, 141 and 142.
class CAny_VGOBJET_BASE final : public CAny_VGReference<IVMObjet> {};
class CAny_VGOBJET_ANY final : public CAny_VGReference<IVMObjet> {};
class CAny_VGDINO final : public CAny_VGReference<IVMObjet> {};

// A counted runtime object: copies add one to its count and carry the marks.
class CAny_VGObjetCompte : public CAny_VGPointeurObjet {
public:
    using CAny_Intern::SetValue;
    ~CAny_VGObjetCompte() override;
    void Duplique(CAny* pclCible) const override;
    // Takes the object pointer itself: one more on its count, the previous object released.
    void SetValue(const void* p) override;

    CVMObjetCompte* pclGetObjet() const;
};

class CAny_VGMEMOIMG final : public CAny_VGObjetCompte {};
class CAny_VGCONVOYEUR final : public CAny_VGObjetCompte {};
class CAny_VGPOLICE final : public CAny_VGObjetCompte {};
