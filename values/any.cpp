/*
 * Stores, re-types, copies, converts, reads, hashes and prints one variant value. CAny is raw
 * storage in which a single value object is built in place: changing the type destroys that object
 * and constructs another at the same address, then rewrites the type word and the area behind it.
 * CAny_Intern supplies the fallback operations for a value without type. Casts let the runtime
 * write into a local area and replace the value only after success. The marks share a word with
 * the type code, so it matters whether a test uses wGetType (marks included) or nGetType (code
 * alone).
 */
#include "values/any.h"

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <new>
#include <string>
#include <type_traits>

#include "toolkit/execution_frame.h"
#include "toolkit/tstring.h"
#include "values/any_classes.h"
#include "values/uuid.h"
#include "values/value_area.h"
#include "values/value_operators.h"

namespace {

// Falls back to code page 1252 as long as no locale interface is set, so text conversions without
// options still have a code page.
int __nCodePageCourant() {
    IInfoLocale* piLocale = CInformationDLL::ms_piInfoLocale;
    return piLocale ? piLocale->nGetCurrentCodePage() : 1252;
}

// Both marks of a type word.
uint16_t __wFlags(uint16_t wType) {
    return wType & VG_MASQUE_FLAGS;
}

// Ends the value object, whichever module's class it is: in Microsoft's layout the runtime's value
// classes have their destructor in the one slot __DeletingDestructor (interfaces/msvc_layout.h),
// which never frees the object when bit 0 is clear.
void __DetruitObjet(CAny_Intern* pcl) {
#if PGN_MSVC_LAYOUT
    pcl->__DeletingDestructor(0);
#else
    pcl->~CAny_Intern();
#endif
}

}  // namespace

// --- CAny_Intern: a value without type ---------------------------------------------------------------

void CAny_Intern::_CopieFlags(CAny* pclCible) const {
    // Marks are only added: one the target already carries stays. Copies therefore have to start
    // from a target whose marks were cleared.
    pclCible->clGetIntern().m_wType |= __wFlags(m_wType);
}

// The target keeps its own type code and loses its marks, even those this value does not have.
void CAny_Intern::_RemplaceFlags(CAny* pclCible) const {
    CAny_Intern& clCible = pclCible->clGetIntern();
    clCible.m_wType = static_cast<uint16_t>((clCible.m_wType & VG_MASQUE_TYPE) | __wFlags(m_wType));
}

// Without a type there are no data bytes to copy, so the marks are all that passes to the target.
void CAny_Intern::Duplique(CAny* pclCible) const {
    _CopieFlags(pclCible);
}

// The output is zeroed even though the call fails, so a caller that ignores the status reads a
// size of 0. The other size, address and text fallbacks below do the same, and all of them accept
// a null output pointer.
int CAny_Intern::nGetSize(unsigned long* pnTaille) const {
    if (pnTaille) *pnTaille = 0;
    return VG_ERR_PAS_DE_DONNEE;
}

int CAny_Intern::nGetAdr(void** pp) const {
    if (pp) *pp = nullptr;
    return VG_ERR_PAS_DE_DONNEE;
}

int CAny_Intern::nFillBuffer(void*) const {
    return VG_ERR_PAS_DE_DONNEE;
}

int CAny_Intern::nGetDataSize(unsigned long* pnTaille) const {
    if (pnTaille) *pnTaille = 0;
    return VG_ERR_PAS_DE_DONNEE;
}

int CAny_Intern::nGetDataAdr(void** pp) const {
    if (pp) *pp = nullptr;
    return VG_ERR_PAS_DE_DONNEE;
}

int CAny_Intern::nFillDataBuffer(void*) const {
    return VG_ERR_PAS_DE_DONNEE;
}

void CAny_Intern::SetValue(const void*) {}

// Drops the length and goes through the virtual one-argument form, so a class whose values have a
// fixed size needs to override only that one.
void CAny_Intern::SetValue(const void* p, unsigned long) {
    SetValue(p);
}

// A status other than VG_OK here is what sends CAny::__nCastToString on to a conversion.
int CAny_Intern::nGetPCASTR(const char** ppsz) const {
    if (ppsz) *ppsz = nullptr;
    return VG_ERR_TYPE;
}

int CAny_Intern::nGetPCWSTR(const wchar_t** ppsz) const {
    if (ppsz) *ppsz = nullptr;
    return VG_ERR_TYPE;
}

int CAny_Intern::nGetSTRLEN(unsigned long* pnLongueur) const {
    if (pnLongueur) *pnLongueur = 0;
    return VG_ERR_TYPE;
}

bool CAny_Intern::bIsPositive() const {
    return true;
}

// Useful bytes and data bytes are the same by default; a class has to override this pair only
// where they differ, as for a text with its terminator.
int CAny_Intern::nGetUtilDataSize(unsigned long* pnTaille) const {
    return nGetDataSize(pnTaille);
}

int CAny_Intern::nFillUtilDataBuffer(void* p) const {
    return nFillDataBuffer(p);
}

int CAny_Intern::nIncremente() {
    return VG_ERR_TYPE;
}

int CAny_Intern::nDecremente() {
    return VG_ERR_TYPE;
}

// The setters below form a chain of virtual calls: the _CP forms drop the code page and call the
// plain ANSI or UNICODE form, which calls SetValue. An override at one level therefore also serves
// the levels above it.
void CAny_Intern::SetValueFromANSI(const void* p) {
    SetValue(p);
}

void CAny_Intern::SetValueFromANSI(const void* p, unsigned long nLongueur) {
    SetValue(p, nLongueur);
}

void CAny_Intern::SetValueFromUNICODE(const void* p) {
    SetValue(p);
}

void CAny_Intern::SetValueFromUNICODE(const void* p, unsigned long nLongueur) {
    SetValue(p, nLongueur);
}

void CAny_Intern::SetValueFromANSI_CP(int, const void* p) {
    SetValueFromANSI(p);
}

void CAny_Intern::SetValueFromANSI_CP(int, const void* p, unsigned long nLongueur) {
    SetValueFromANSI(p, nLongueur);
}

void CAny_Intern::SetValueFromUNICODE_CP(int, const void* p) {
    SetValueFromUNICODE(p);
}

void CAny_Intern::SetValueFromUNICODE_CP(int, const void* p, unsigned long nLongueur) {
    SetValueFromUNICODE(p, nLongueur);
}

// The options are ignored unless a class overrides this.
void CAny_Intern::SetValueOption(const void* p, unsigned long nLongueur, unsigned) {
    SetValue(p, nLongueur);
}

// --- CAny: construction, type and copy ---------------------------------------------------------------

CAny::CAny() : m_nEnTete(0) {
    static_assert(offsetof(CAny, m_abyObjet) == 4,
                  "the value object's table pointer follows the leading word");
    // The object's constructor leaves its fields uninitialised, so the type word, reserved word
    // and area must be written right after it.
    auto* pcl = ::new (static_cast<void*>(m_abyObjet)) CAny_Intern;
    pcl->m_wType = VG_VIDE;
    pcl->m_wReserve = 0;
    memset(pcl->m_abyValeur, 0, sizeof pcl->m_abyValeur);
}

// The default constructor runs first because the assignment inspects the target's class and may
// destroy its value object, which must therefore already exist.
CAny::CAny(const CAny& cl) : CAny() {
    *this = cl;
}

// The value object lives in a byte array, so the compiler does not destroy it by itself; without
// this call, what the value holds would not be released.
CAny::~CAny() {
    __DetruitObjet(_pclIntern());
}

// The reserved word belongs to the slot rather than to the value and is carried over. The marks go
// with the old type word, and the area is zeroed so that no released pointer stays in it.
void CAny::_Vide() {
    CAny_Intern* pcl = _pclIntern();
    const uint16_t wReserve = pcl->m_wReserve;
    __DetruitObjet(pcl);
    pcl = ::new (static_cast<void*>(m_abyObjet)) CAny_Intern;
    pcl->m_wType = VG_VIDE;
    pcl->m_wReserve = wReserve;
    memset(pcl->m_abyValeur, 0, sizeof pcl->m_abyValeur);
}

void CAny::__SetType(uint16_t wType, int bGarde) {
    CAny_Intern* pcl = _pclIntern();
    // The whole word is compared. A marked value of the same type is rebuilt and loses its marks,
    // while an unmarked one keeps its current value even when bGarde is 0.
    if (pcl->m_wType == wType) return;
    // The new class is constructed over the old one: what must survive is copied out first.
    const uint16_t wReserve = pcl->m_wReserve;
    unsigned char abyZone[VG_TAILLE_ZONE];
    // The old object's destructor still runs after this copy, so kept bytes that pointed to
    // something it owned must be overwritten by the caller.
    if (bGarde) memcpy(abyZone, pcl->m_abyValeur, sizeof abyZone);
    __DetruitObjet(pcl);
    // The installed code can differ from the one asked for, so the type word and the initial value
    // below follow nCode and not wType.
    const uint16_t nCode = __nInstalleClasseAny(m_abyObjet, wType & VG_MASQUE_TYPE);
    pcl = _pclIntern();
    pcl->m_wType = nCode;
    pcl->m_wReserve = wReserve;
    if (bGarde)
        memcpy(pcl->m_abyValeur, abyZone, sizeof abyZone);
    else
        __InitialiseValeurAny(pcl->m_abyValeur, nCode);
}

CAny& CAny::operator=(const CAny& cl) {
    // Emptying the target below would destroy the source if both were the same object.
    if (&cl == this) return *this;
    // Both objects of this library's class of the source's code, a class that holds its value whole
    // in the area: emptying, re-typing and the copy would leave the value's bytes, the rest of the
    // area cleared and the source's marks (the class and the reserved word stay as they are).
    const CAny_Intern* pclSource = cl._pclIntern();
    CAny_Intern* pclCible = _pclIntern();
    const void* pvSource = __pvTableDe(pclSource);
    const void* pvCible = __pvTableDe(pclCible);
    const uint16_t nType = pclSource->nGetType();
    // Indexed by the code without marks; an index with the marks still in it would address another
    // entry.
    const STClasseFixe& stClasse = g_tabClassesFixes[nType];
    // Equal table pointers show that both objects have the same class, and the match with the
    // table entry that it is the registered one. The null test rejects codes without an entry.
    // Everything else takes the general path below.
    if (pvSource == pvCible && pvSource == stClasse.pvTable && pvSource != nullptr) {
        // Starts zeroed so that bytes beyond the type's length are cleared in the target: with a
        // length of 4, bytes 0 to 3 are copied and the other 36 of the 40 become 0.
        unsigned char abyZone[VG_TAILLE_ZONE] = {};
        const unsigned char* pbySource = pclSource->m_abyValeur;
        // Each class's length as a constant: the copy stays a few moves.
        switch (stClasse.nTaille) {
            case 1:
                memcpy(abyZone, pbySource, 1);
                break;
            case 2:
                memcpy(abyZone, pbySource, 2);
                break;
            case 4:
                memcpy(abyZone, pbySource, 4);
                break;
            case 8:
                memcpy(abyZone, pbySource, 8);
                break;
            case 10:
                memcpy(abyZone, pbySource, 10);
                break;
            default:
                memcpy(abyZone, pbySource, stClasse.nTaille);
                break;
        }
        memcpy(pclCible->m_abyValeur, abyZone, sizeof abyZone);
        // The word is replaced, not combined, so marks the target had before do not survive.
        pclCible->m_wType = static_cast<uint16_t>(nType | __wFlags(pclSource->m_wType));
        return *this;
    }
    // The order matters: _Vide releases the old value and clears the marks, __SetType installs the
    // class, and Duplique then fills in the value and adds the source's marks. For a source
    // without type, __SetType returns at once and only marks are copied.
    _Vide();
    __SetType(cl.nGetType(), 0);
    cl._pclIntern()->Duplique(this);
    return *this;
}

// The table pointer travels with the bytes, so each class stays with its value. The reserved words
// are exchanged too, unlike in an assignment, but the leading word m_nEnTete stays where it is.
void CAny::swap(CAny& cl) {
    unsigned char aby[sizeof m_abyObjet];
    memcpy(aby, m_abyObjet, sizeof aby);
    memcpy(m_abyObjet, cl.m_abyObjet, sizeof aby);
    memcpy(cl.m_abyObjet, aby, sizeof aby);
}

void CAny::__TransfertValeurInterne(uint16_t wType, const unsigned char* pbyZone) {
    // Whatever the value held goes first (also a held object or a 32-byte identifier, which a
    // value of the same type would otherwise overwrite without releasing).
    _Vide();
    // Passing 1 skips the initial value of the type, which the raw bytes would overwrite without
    // releasing it. Marks in wType are masked off.
    __SetType(wType, 1);
    memcpy(_pclIntern()->m_abyValeur, pbyZone, VG_TAILLE_ZONE);
}

void CAny::SetDepuisZoneVM(uint16_t nType, unsigned char* pbyZone) {
    // Heap texts and decimals come as a pointer to the value itself; the others as the area.
    if (nType == VG_PSTRA || nType == VG_PSTRW || nType == VG_DECIMAL)
        _pclIntern()->SetValue(tLitZone<const void*>(pbyZone));
    else
        _pclIntern()->SetValue(pbyZone);
    // Must come after SetValue, which still reads from the area or from what it points to.
    FinConversionVM(pbyZone, nType);
}

// --- Casts ------------------------------------------------------------------------------------------------

int CAny::__nCastTo(uint16_t nType, const STOCAW* pstOptions, unsigned nOptions) {
    // Marks are ignored here, so a NULL value already of the type succeeds unchanged.
    if (nGetType() == nType) return VG_OK;
    // The result goes to a separate area because the value is still the source of the conversion,
    // and has to survive if it fails.
    alignas(8) unsigned char abyResultat[VG_TAILLE_ZONE] = {};
    const int nStatus = nConversionVM(pbyGetZone(), nGetType(), abyResultat, nType, nOptions, pstOptions);
    if (!VG_bSucces(nStatus)) return nStatus;
    // Saved before __SetType, which clears the marks.
    const uint16_t wFlags = __wFlags(wGetType());
    __SetType(nType, 0);
    SetDepuisZoneVM(nType, abyResultat);
    // Rebuilds the word from the installed code and the saved marks, whatever marks setting the
    // value left behind.
    _pclIntern()->m_wType = static_cast<uint16_t>(nGetType() | wFlags);
    return nStatus;
}

int CAny::__s_nCastTo(void* pDestination, const wchar_t* pszTexte, uint16_t nType, const STOCAW* pstOptions) {
    alignas(8) unsigned char abySource[VG_TAILLE_ZONE] = {};
    // The area holds the pointer itself, not the characters, so the text must stay alive during
    // the conversion.
    memcpy(abySource, &pszTexte, sizeof pszTexte);
    return nConversionVM(abySource, VG_PSTRW, pDestination, nType, 1, pstOptions);
}

int CAny::__nCastToString(const char** ppsz, const STOCAW* pstOptions) {
    const char* psz = nullptr;
    // A value that already has text of this width is not cast: its own pointer is handed out and
    // its type stays as it was.
    if (_pclIntern()->nGetPCASTR(&psz) == VG_OK) {
        if (ppsz) *ppsz = psz;
        return VG_OK;
    }
    const int nStatus = __nCastTo(VG_DSTRA, pstOptions, 1);
    // A remark (1 to 99) also returns here, with *ppsz unwritten although the cast took place, so
    // callers must test for VG_OK and not merely for success.
    if (nStatus != VG_OK) return nStatus;
    // Asked again because the cast replaced the value object; the pointer now leads into the new
    // shared string.
    _pclIntern()->nGetPCASTR(&psz);
    if (ppsz) *ppsz = psz;
    return VG_OK;
}

int CAny::__nCastToString(const wchar_t** ppsz, const STOCAW* pstOptions) {
    const wchar_t* psz = nullptr;
    if (_pclIntern()->nGetPCWSTR(&psz) == VG_OK) {
        if (ppsz) *ppsz = psz;
        return VG_OK;
    }
    const int nStatus = __nCastTo(VG_DSTRW, pstOptions, 1);
    if (nStatus != VG_OK) return nStatus;
    _pclIntern()->nGetPCWSTR(&psz);
    if (ppsz) *ppsz = psz;
    return VG_OK;
}

int CAny::__nSetString(const wchar_t* pszTexte, int nLongueur, const STOCAW* pstOptions) {
    const int nCodePage = pstOptions ? static_cast<int>(pstOptions->dwCodePage) : __nCodePageCourant();
    CXYString<char> clTexte;
    // Converted into a local string before the value is touched, so a failure leaves the value as
    // it was, and the source text may even be this value's own.
    const int nStatus = clTexte.__nConversion(pszTexte, nLongueur, 0, nCodePage, 0);
    if (!VG_bSucces(nStatus)) return nStatus;
    __SetType(VG_DSTRA, 0);
    // For a shared string type, SetValue takes the address of a string object, not of its
    // characters.
    _pclIntern()->SetValue(&clTexte);
    EffaceFlags();
    return nStatus;
}

namespace {

// The value's text into a shared string: codes of that layout share, direct texts are copied, the
// rest is converted by the runtime.
template <class T>
int __nRemplitChaine(const CAny& cl, CXYString<T>& clTexte, const STOCAW* pstOptions) {
    constexpr bool bLarge = std::is_same_v<T, wchar_t>;
    const uint16_t nType = cl.nGetType();
    // The type already has the target's layout, so no characters need converting.
    if (bLarge ? bVGChaineLarge(nType) : bVGChaineAnsi(nType)) {
        cl->nFillBuffer(&clTexte);
        return VG_OK;
    }
    const T* psz = nullptr;
    int nDirect;
    if constexpr (bLarge)
        nDirect = cl->nGetPCWSTR(&psz);
    else
        nDirect = cl->nGetPCASTR(&psz);
    if (nDirect == VG_OK && psz != nullptr) {
        size_t n = 0;
        if constexpr (bLarge)
            n = wcslen(psz);
        else
            n = strlen(psz);
        if (n == 0) {
            clTexte.Vide();
            return VG_OK;
        }
        // Checked before the narrowing to int below, which could otherwise turn a huge length into
        // a wrong or negative one.
        if (n > static_cast<size_t>(XYSTR_LONGUEUR_MAX)) return VG_ERR_TROP_LONG;
        return clTexte.nAffecteConversion(psz, static_cast<int>(n));
    }
    alignas(8) unsigned char abyResultat[VG_TAILLE_ZONE] = {};
    const uint16_t nCible = bLarge ? VG_DSTRW : VG_DSTRA;
    const int nStatus = nConversionVM(cl.pbyGetZone(), nType, abyResultat, nCible, 0, pstOptions);
    // The string takes over the pointer left in the area, which is why FinConversionVM is not
    // called here as it is in SetDepuisZoneVM. On failure the caller's string is left unchanged.
    if (VG_bSucces(nStatus)) clTexte.Adopte(tLitZone<T*>(abyResultat));
    return nStatus;
}

}  // namespace

int CAny::__nFillString(CXYString<wchar_t>& clTexte, const STOCAW* pstOptions) const {
    return __nRemplitChaine(*this, clTexte, pstOptions);
}

int CAny::__nFillString(CXYString<char>& clTexte, const STOCAW* pstOptions) const {
    return __nRemplitChaine(*this, clTexte, pstOptions);
}

namespace {

int __nDepuisBinaire8(CAny* pcl, uint16_t nType) {
    unsigned long nTaille = 0;
    // All conditions are checked before any change, so a refused value keeps its type and content.
    if (pcl->nGetType() != VG_BIN || (*pcl)->nGetUtilDataSize(&nTaille) != VG_OK || nTaille != 8)
        return VG_ERR_BINAIRE;
    // The bytes are copied out first because __SetType destroys the binary that holds them.
    unsigned char aby[8];
    (*pcl)->nFillUtilDataBuffer(aby);
    const uint16_t wFlags = __wFlags(pcl->wGetType());
    pcl->__SetType(nType, 0);
    (*pcl)->SetValue(aby);
    // __SetType cleared the marks, so they are set again one by one: a NULL binary becomes a NULL
    // date-time or duration.
    if (wFlags & VG_FLAG_NULL) pcl->SetNull();
    if (wFlags & VG_FLAG_400) pcl->SetFlag400();
    return VG_OK;
}

}  // namespace

int CAny::nCastFrom_BIN_DATEHEURE_To_DATEHEURE() {
    return __nDepuisBinaire8(this, VG_DATETIME);
}

int CAny::nCastFrom_BIN_DUREE_To_DUREE() {
    return __nDepuisBinaire8(this, VG_DUREE);
}

// --- Typed getters
// ------------------------------------------------------------------------------------------

namespace {

// The integer of a value of type 1 to 9 or 14, sign- or zero-extended to 64 bits as its type is.
int64_t __nEntier(uint16_t nType, const unsigned char* pby) {
    // The width read must match the type, since the rest of the area is not part of the number.
    // The byte 0xFF gives 255 as VG_UI1 and -1 as VG_I1.
    switch (nType) {
        case VG_UI1:
            return tLitZone<uint8_t>(pby);
        case VG_UI2:
            return tLitZone<uint16_t>(pby);
        case VG_UI4:
            return tLitZone<uint32_t>(pby);
        case VG_I1:
            return tLitZone<int8_t>(pby);
        case VG_I2:
            return tLitZone<int16_t>(pby);
        case VG_BOOL:
        case VG_I4:
            return tLitZone<int32_t>(pby);
        default:  // 64-bit types
            // Unsigned 64-bit values pass through as their bit pattern; nGetBitField_64 casts them
            // back.
            return tLitZone<int64_t>(pby);
    }
}

// Whether the whole type word is one of the codes.
bool __bParmi(uint16_t wType, std::initializer_list<uint16_t> anTypes) {
    // Since marks are part of the word, a value marked NULL matches none of the plain codes, and
    // the integer getters below refuse it with VG_ERR_TYPE.
    for (uint16_t n : anTypes)
        if (wType == n) return true;
    return false;
}

}  // namespace

int CAny::nGetINT(int* pn) const {
    // VG_UI4 and the 64-bit types are left out because their values may not fit in an int.
    if (!__bParmi(wGetType(), {VG_BOOL, VG_I4, VG_UI1, VG_UI2, VG_I1, VG_I2})) {
        *pn = 0;
        return VG_ERR_TYPE;
    }
    *pn = static_cast<int>(__nEntier(wGetType(), pbyGetZone()));
    return VG_OK;
}

int CAny::nGetINT_64(int64_t* pn) const {
    // Adds VG_UI4, which always fits in 64 signed bits. VG_UI8 stays out because its upper half
    // does not.
    if (!__bParmi(wGetType(), {VG_BOOL, VG_I4, VG_UI1, VG_UI2, VG_UI4, VG_I1, VG_I2, VG_I8})) {
        *pn = 0;
        return VG_ERR_TYPE;
    }
    *pn = __nEntier(wGetType(), pbyGetZone());
    return VG_OK;
}

int CAny::nGetBitField_64(uint64_t& n) const {
    if (!__bParmi(wGetType(), {VG_UI1, VG_UI2, VG_UI4, VG_UI8, VG_I8, VG_UIX, VG_I1, VG_I2, VG_I4})) {
        n = 0;
        return VG_ERR_TYPE;
    }
    // Signed types are sign-extended before the cast: -1 in a VG_I1 gives 64 set bits, not 0xFF.
    n = static_cast<uint64_t>(__nEntier(wGetType(), pbyGetZone()));
    return VG_OK;
}

int CAny::nGetREAL(double* pd) const {
    switch (wGetType()) {
        case VG_R4:
            *pd = tLitZone<float>(pbyGetZone());
            return VG_OK;
        case VG_R8:
            *pd = tLitZone<double>(pbyGetZone());
            return VG_OK;
        default:
            // Unlike the integer getters, this leaves *pd unwritten.
            return VG_ERR_TYPE;
    }
}

int CAny::nGetI8(int64_t* pn) const {
    // Must precede the type test: a marked word never equals the plain code, so a NULL would
    // otherwise be reported as a wrong type. Both Get methods below keep the same order.
    if (bEstNull()) return VG_ERR_NULL;
    if (wGetType() != VG_I8) return VG_ERR_TYPE;
    return _pclIntern()->nFillBuffer(pn);
}

int CAny::Get(CUUID128& cl) const {
    if (bEstNull()) return VG_ERR_NULL;
    if (wGetType() != VG_UUID_128) return VG_ERR_TYPE;
    return _pclIntern()->nFillBuffer(cl.m_aby);
}

int CAny::Get(CUUID256& cl) const {
    if (bEstNull()) return VG_ERR_NULL;
    if (wGetType() != VG_UUID_256) return VG_ERR_TYPE;
    // The 32 bytes themselves: the inline form of the class is a shared buffer, which a plain
    // 32-byte identifier cannot hold.
    return _pclIntern()->nFillDataBuffer(cl.m_aby);
}

int CAny::nGetManipAUB(STManipAUB* pst) const {
    const uint16_t wType = wGetType();
    uint16_t nGenre;
    if (bVGChaineLarge(wType))
        nGenre = MANIPAUB_CHAINE_UNICODE;
    else if (bVGChaineAnsi(wType))
        nGenre = MANIPAUB_CHAINE_ANSI;
    else if (wType == VG_BIN)
        nGenre = MANIPAUB_BINAIRE;
    else
        return VG_ERR_TYPE;
    // Readers know the three layouts by their first code: 148 reads as 16, 21 as 19.
    pst->pData = tLitZone<const void*>(pbyGetZone());
    // pData is the pointer held in the area, lent to the reader; the value goes on owning what it
    // points to.
    pst->nType = nGenre;
    pst->llReserve = 0;
    return VG_OK;
}

void* CAny::piGetTraitement() const {
    // The whole word is compared, so an object value marked NULL also gives nullptr.
    if (wGetType() != VG_OBJET_TRAITEMENT) return nullptr;
    auto* piObjet = tLitZone<IVMObjet*>(pbyGetZone());
    return piObjet ? piObjet->piGetTraitement() : nullptr;
}

// --- Other -------------------------------------------------------------------------------------------------

namespace {

template <class T>
int __nRendExclusive(unsigned char* pbyZone) {
    // The string is handled in the value's own area, and its current length is passed so that the
    // text is kept while its buffer is made exclusive.
    CTamponZone<CXYString<T>> cl(pbyZone);
    return cl->__nPrepareModification(cl->nGetLongueur(), 0);
}

}  // namespace

int CAny::nUnshare() {
    if (bVGChaineLarge(nGetType())) return __nRendExclusive<wchar_t>(pbyGetZone());
    if (bVGChaineAnsi(nGetType())) return __nRendExclusive<char>(pbyGetZone());
    // Other types have no shared string to separate, so this counts as success.
    return VG_OK;
}

uint32_t CAny::dwGetHash() const {
    // The marks are left out, so they do not enter the hash by themselves.
    const uint16_t nType = nGetType();
    const void* pData = nullptr;
    unsigned long nTaille = 0;
    if (nType == VG_DECIMAL) {
        // A decimal without object (no factory) hashes as an empty value.
        if (const auto* piDecimal = tLitZone<const IVMDecimal*>(pbyGetZone())) {
            uint32_t n = 0;
            pData = piDecimal->pbyGetOctets(&n);
            nTaille = n;
        }
    } else {
        void* p = nullptr;
        if (_pclIntern()->nGetDataAdr(&p) == VG_OK) pData = p;
        // The useful size is used, so a text's terminator is not hashed.
        if (_pclIntern()->nGetUtilDataSize(&nTaille) != VG_OK) nTaille = 0;
    }
    // At most 261 bytes count: values of one type and the same first 261 bytes hash alike, so
    // equal hashes do not prove equal values.
    if (nTaille > 0x105) nTaille = 0x105;
    if (nTaille == 0 || pData == nullptr) return nType;
    // Multiply by 33 and add, wrapping at 32 bits. A single byte 1 gives 5381 * 33 + 1 = 177574,
    // to which 33 times the type code is added so that the same bytes under another type hash
    // differently.
    uint32_t h = 5381;
    const auto* pby = static_cast<const unsigned char*>(pData);
    for (unsigned long i = 0; i < nTaille; ++i) h = h * 33 + pby[i];
    return h + 33u * nType;
}

int CAny::nGetString(CXYString<wchar_t>* pclTexte, const CAny& cl, const wchar_t* pszPrefixe, int bDetails) {
    if (pszPrefixe && pszPrefixe[0])
        pclTexte->nAffecteConversion(pszPrefixe, -1);
    else
        pclTexte->Vide();
    const auto Ajoute = [pclTexte](const wchar_t* psz) {
        pclTexte->nConcat(psz, static_cast<int>(wcslen(psz)));
    };
    const uint16_t nType = cl.nGetType();
    if (nType == VG_VIDE) {
        Ajoute(L"<Empty>");
        return VG_OK;
    }
    // Stays 0 when the class reports no size, which also suppresses the hexadecimal part below.
    unsigned long nTaille = 0;
    cl->nGetDataSize(&nTaille);
    if (bDetails) {
        wchar_t szEnTete[64];
        // 64 characters are enough: the fixed parts take 19, the type at most 5 and the length at
        // most 11, which makes 35 and a terminator.
        swprintf(szEnTete, 64, L"Type=%d, Len=%d, Value=", static_cast<int>(nType),
                 static_cast<int>(nTaille));
        Ajoute(szEnTete);
    }
    // Returns before the hexadecimal part, so a NULL value never shows its bytes, even with
    // bDetails.
    if (cl.bEstNull()) {
        Ajoute(L"<NULL>");
        return VG_OK;
    }
    // The cast works in place and cl is const, so a copy is converted instead.
    CAny clCopie;
    clCopie.__SetType(nType, 0);
    cl->Duplique(&clCopie);
    int nStatus = clCopie.__nCastTo(VG_PSTRW, nullptr, 1);
    // A conversion that succeeds but leaves a NULL or another type has no text to show, and is
    // turned into an error as well.
    if (VG_bSucces(nStatus) && clCopie.bEstNull()) nStatus = VG_ERR_NULL;
    if (VG_bSucces(nStatus) && clCopie.nGetType() != VG_PSTRW) nStatus = VG_ERR_TYPE;
    if (!VG_bSucces(nStatus)) {
        Ajoute(L"<ERROR>");
        return nStatus;
    }
    const wchar_t* pszValeur = nullptr;
    if (clCopie->nGetPCWSTR(&pszValeur) == VG_OK && pszValeur) Ajoute(pszValeur);
    if (bDetails) {
        Ajoute(L", Value(binary)=");
        void* pData = nullptr;
        // The bytes come from the original value, since the copy now holds the text. Without data
        // the label stays with nothing after it, and the call still succeeds.
        if (nTaille == 0 || cl->nGetDataAdr(&pData) != VG_OK || pData == nullptr) return VG_OK;
        if (nTaille > 500) {
            Ajoute(L"(first 500 bytes only) ");
            nTaille = 500;
        }
        static constexpr wchar_t szChiffres[] = L"0123456789ABCDEF";
        std::wstring sHexa;
        sHexa.reserve(static_cast<size_t>(nTaille) * 2);
        for (unsigned long i = 0; i < nTaille; ++i) {
            const unsigned char by = static_cast<const unsigned char*>(pData)[i];
            // High half first, so the byte 0x3F is written as 3F.
            sHexa.push_back(szChiffres[by >> 4]);
            sHexa.push_back(szChiffres[by & 15]);
        }
        Ajoute(sHexa.c_str());
    }
    return VG_OK;
}

int CAny::nGetString(CXYString<wchar_t>* pclTexte, const CAny* pcl, const wchar_t* pszPrefixe, int bDetails) {
    // A null pointer is printed like a NULL value, but without type and length even when bDetails
    // is set.
    if (pcl) return nGetString(pclTexte, *pcl, pszPrefixe, bDetails);
    if (pszPrefixe && pszPrefixe[0])
        pclTexte->nAffecteConversion(pszPrefixe, -1);
    else
        pclTexte->Vide();
    pclTexte->nConcat(L"<NULL>", 6);
    return VG_OK;
}

int CAny::nGetString(CTString* pclTexte, const CAny* pcl, const wchar_t* pszPrefixe, int bDetails) {
    CXYString<wchar_t> clTexte;
    const int nStatus = nGetString(&clTexte, pcl, pszPrefixe, bDetails);
    // Set whatever the status, so a text ending in <ERROR> also reaches the caller.
    pclTexte->Set(clTexte);
    return nStatus;
}

int CAny::nGetString(CTString* pclTexte, const CAny& cl, const wchar_t* pszPrefixe, int bDetails) {
    return nGetString(pclTexte, &cl, pszPrefixe, bDetails);
}
