// Choosing the class of a type code, and the initial value of each type.
#include "values/any_classes.h"

#include <cstring>
#include <new>

#include "values/date_time.h"
#include "values/duration.h"
#include "values/value_operators.h"

// Gives a value object its class and its starting bytes from a type code. One switch constructs
// the class over storage the caller supplies and answers the code to store; a separate routine
// clears the value area, then writes what zeros cannot express, such as an owned decimal object or
// a date text. A table filled during static initialization records the virtual table pointer and
// byte count of plain fixed-size classes, by which a value's object can be recognised as one of
// them.
static_assert(sizeof(CDateTimeBase) == 8, "the value area of a date-time holds a CDateTimeBase");
static_assert(sizeof(CDureeBase) == 8, "the value area of a duration holds a CDureeBase");

namespace {

// Constructs class C over the storage and answers the code the type word is to store.
template <class C>
uint16_t __nInstalle(void* pObjet, uint16_t nTypeStocke) {
    // The object is built in storage meant for a CAny_Intern, so a derived class with a field
    // would write past it; this makes that a compile error.
    static_assert(sizeof(C) == sizeof(CAny_Intern), "value classes have no members of their own");
    ::new (pObjet) C;
    // The code is passed separately because the class does not determine it: CAny_VGOBJET_BASE
    // serves five codes, and each must survive in the type word.
    return nTypeStocke;
}

// At most nMax characters of the initial text, completed with cRemplissage up to nLongueur, and
// a terminator; 8-bit texts keep the low 8 bits of each character.
template <class T>
void __TexteInitial(unsigned char* pbyZone, const wchar_t* pszInit, size_t nMax, size_t nLongueur,
                    wchar_t cRemplissage) {
    // Ten elements hold the nine characters of a time and its terminator, so nMax and nLongueur
    // must not exceed 9. The zero fill supplies the terminator.
    T at[10] = {};
    size_t i = 0;
    for (; pszInit && pszInit[i] && i < nMax; ++i) at[i] = static_cast<T>(pszInit[i]);
    // Goes on where the copy stopped. With nLongueur 9, a null text gives nine fill characters and
    // a four-character text gets five more; with nLongueur 0 nothing is added and a short date
    // simply ends early.
    for (; i < nLongueur; ++i) at[i] = static_cast<T>(cRemplissage);
    memcpy(pbyZone, at, (nMax + 1) * sizeof(T));
}

// Class C's table, read from an object made for it, and the bytes of its value.
template <class C>
STClasseFixe __stClasse() {
    // A throwaway object in raw bytes, made only to copy out its leading pointer; no destructor is
    // run on it.
    alignas(C) unsigned char aby[sizeof(C)];
    ::new (static_cast<void*>(aby)) C;
    STClasseFixe st{nullptr, C::knTaille};
    memcpy(&st.pvTable, aby, sizeof st.pvTable);
    return st;
}

}  // namespace

// One entry per masked code, so a masked type is a valid index. Static storage starts zeroed,
// which leaves codes without an entry a null table and size 0.
STClasseFixe g_tabClassesFixes[VG_MASQUE_TYPE + 1];

namespace {

// Filled when the library's statics are made: no guard to pass at each copy.
[[maybe_unused]] const bool kbClassesFixes = [] {
    // Must agree with the classes chosen in __nInstalleClasseAny. VG_CARA and VG_CARW have no
    // entry although their classes derive from CAny_VGFixe: their knTaille counts the character
    // without its terminator.
    STClasseFixe* tab = g_tabClassesFixes;
    tab[VG_BOOL] = __stClasse<CAny_VGBOOL>();
    tab[VG_UI1] = __stClasse<CAny_VGUI1>();
    tab[VG_UI2] = __stClasse<CAny_VGUI2>();
    tab[VG_UI4] = __stClasse<CAny_VGUI4>();
    tab[VG_UI8] = __stClasse<CAny_VGUI8>();
    tab[VG_I1] = __stClasse<CAny_VGI1>();
    tab[VG_I2] = __stClasse<CAny_VGI2>();
    tab[VG_I4] = __stClasse<CAny_VGI4>();
    tab[VG_I8] = __stClasse<CAny_VGI8>();
    tab[VG_CY] = __stClasse<CAny_VGCY>();
    tab[VG_R4] = __stClasse<CAny_VGR4>();
    tab[VG_R8] = __stClasse<CAny_VGR8>();
    tab[VG_UIX] = __stClasse<CAny_VGUIX>();
    tab[VG_DATETIME] = __stClasse<CAny_VGDATETIME>();
    tab[VG_DUREE] = __stClasse<CAny_VGDUREE>();
    tab[VG_POINT] = __stClasse<CAny_VGPOINT>();
    tab[VG_RECTANGLE] = __stClasse<CAny_VGRECTANGLE>();
    tab[VG_UUID_128] = __stClasse<CAny_VGUUID_128>();
    return true;
}();

}  // namespace

uint16_t __nInstalleClasseAny(void* pObjet, uint16_t nType) {
    switch (nType) {
        case VG_BOOL:
            return __nInstalle<CAny_VGBOOL>(pObjet, nType);
        case VG_UI1:
            return __nInstalle<CAny_VGUI1>(pObjet, nType);
        case VG_UI2:
            return __nInstalle<CAny_VGUI2>(pObjet, nType);
        case VG_UI4:
            return __nInstalle<CAny_VGUI4>(pObjet, nType);
        case VG_UI8:
            return __nInstalle<CAny_VGUI8>(pObjet, nType);
        case VG_I1:
            return __nInstalle<CAny_VGI1>(pObjet, nType);
        case VG_I2:
            return __nInstalle<CAny_VGI2>(pObjet, nType);
        case VG_I4:
            return __nInstalle<CAny_VGI4>(pObjet, nType);
        // The caller has to store the answer rather than its own nType, or a lookup by type would
        // miss the class: g_tabClassesFixes has no entry for VG_I8_BIS.
        case VG_I8:
        case VG_I8_BIS:
            return __nInstalle<CAny_VGI8>(pObjet, VG_I8);
        case VG_CY:
            return __nInstalle<CAny_VGCY>(pObjet, nType);
        case VG_R4:
            return __nInstalle<CAny_VGR4>(pObjet, nType);
        case VG_R8:
            return __nInstalle<CAny_VGR8>(pObjet, nType);
        case VG_DECIMAL:
            return __nInstalle<CAny_VGDECIMAL>(pObjet, nType);
        case VG_UIX:
            return __nInstalle<CAny_VGUIX>(pObjet, nType);
        case VG_CARA:
            return __nInstalle<CAny_VGCARA>(pObjet, nType);
        case VG_PSTRA:
            return __nInstalle<CAny_VGPSTRA>(pObjet, nType);
        case VG_DATEW:
            return __nInstalle<CAny_VGDATEW>(pObjet, nType);
        case VG_TIMEW:
            return __nInstalle<CAny_VGTIMEW>(pObjet, nType);
        case VG_DATETIME:
            return __nInstalle<CAny_VGDATETIME>(pObjet, nType);
        case VG_DUREE:
            return __nInstalle<CAny_VGDUREE>(pObjet, nType);
        case VG_BIN:
            return __nInstalle<CAny_VGBIN>(pObjet, nType);
        case VG_BUFFER:
            return __nInstalle<CAny_VGBUFFER>(pObjet, nType);
        case VG_MEMOIMG:
            return __nInstalle<CAny_VGMEMOIMG>(pObjet, nType);
        case VG_CONVOYEUR:
            return __nInstalle<CAny_VGCONVOYEUR>(pObjet, nType);
        case VG_POLICE:
            return __nInstalle<CAny_VGPOLICE>(pObjet, nType);
        case VG_CARW:
            return __nInstalle<CAny_VGCARW>(pObjet, nType);
        case VG_TABVALANY:
            return __nInstalle<CAny_VGTABVALANY>(pObjet, nType);
        case VG_OBJET_108:
        case VG_OBJET_135:
        case VG_OBJET_136:
        case VG_OBJET_TRAITEMENT:
        case VG_OBJET_142:
            return __nInstalle<CAny_VGOBJET_BASE>(pObjet, nType);
        case VG_PSTRW:
            return __nInstalle<CAny_VGPSTRW>(pObjet, nType);
        case VG_DINO:
            return __nInstalle<CAny_VGDINO>(pObjet, nType);
        case VG_DATEA:
            return __nInstalle<CAny_VGDATEA>(pObjet, nType);
        case VG_TIMEA:
            return __nInstalle<CAny_VGTIMEA>(pObjet, nType);
        case VG_OBJET_ANY:
            return __nInstalle<CAny_VGOBJET_ANY>(pObjet, nType);
        case VG_POINT:
            return __nInstalle<CAny_VGPOINT>(pObjet, nType);
        case VG_RECTANGLE:
            return __nInstalle<CAny_VGRECTANGLE>(pObjet, nType);
        case VG_UUID_128:
            return __nInstalle<CAny_VGUUID_128>(pObjet, nType);
        case VG_UUID_256:
            return __nInstalle<CAny_VGUUID_256>(pObjet, nType);
        default:
            // Text codes without a class of their own take the class of their width, so that no
            // text silently becomes a value without type.
            if (bVGChaineLarge(nType)) return __nInstalle<CAny_VGDSTRW>(pObjet, nType);
            if (bVGChaineAnsi(nType)) return __nInstalle<CAny_VGDSTRA>(pObjet, nType);
            // The code becomes VG_VIDE together with the base class, so an unknown code is not
            // kept beside an object that cannot interpret it.
            return __nInstalle<CAny_Intern>(pObjet, VG_VIDE);
    }
}

void __InitialiseValeurAny(unsigned char* pbyZone, uint16_t nType) {
    // For the types that reach default this is the whole initial value: numbers read 0 and
    // pointers read null.
    memset(pbyZone, 0, VG_TAILLE_ZONE);
    switch (nType) {
        case VG_DECIMAL: {
            // The area receives the only pointer to the new object, which ~CAny_VGDECIMAL later
            // releases.
            IVMDecimal* piDecimal = piCreeDecimalVM();
            memcpy(pbyZone, &piDecimal, sizeof piDecimal);
            break;
        }
        case VG_UUID_256: {
            CVGBIN clOctets;
            static constexpr unsigned char byZero = 0;
            clOctets.__nRepete(&byZero, 1, 32);
            unsigned char* p = clOctets.pbyGetBuffer();
            // The local gives up the buffer so that its destructor does not release the 32 zero
            // bytes the area is about to point to. The pointer is read first, while clOctets still
            // holds it.
            clOctets.Abandonne();
            memcpy(pbyZone, &p, sizeof p);
            break;
        }
        case VG_DATEW:
            __TexteInitial<wchar_t>(pbyZone, CDateTimeBase::ms_pcszValeurInitDate, 8, 0, L'0');
            break;
        case VG_DATEA:
            __TexteInitial<char>(pbyZone, CDateTimeBase::ms_pcszValeurInitDate, 8, 0, L'0');
            break;
        case VG_TIMEW:
            __TexteInitial<wchar_t>(pbyZone, CDateTimeBase::ms_pcszValeurInitTime, 9, 9, L'0');
            break;
        case VG_TIMEA:
            __TexteInitial<char>(pbyZone, CDateTimeBase::ms_pcszValeurInitTime, 9, 9, L'0');
            break;
        default:
            break;
    }
}
