// Choosing the class of a type code, and the initial value of each type.
#include "values/any_classes.h"

#include <cstring>
#include <new>

#include "values/date_time.h"
#include "values/duration.h"
#include "values/value_operators.h"

static_assert(sizeof(CDateTimeBase) == 8, "the value area of a date-time holds a CDateTimeBase");
static_assert(sizeof(CDureeBase) == 8, "the value area of a duration holds a CDureeBase");

namespace {

template <class C>
void __Installe(void* pObjet) {
    static_assert(sizeof(C) == sizeof(CAny_Intern), "value classes have no members of their own");
    ::new (pObjet) C;
}

// At most nMax characters of the initial text, completed with cRemplissage up to nLongueur, and
// a terminator; 8-bit texts keep the low 8 bits of each character.
template <class T>
void __TexteInitial(unsigned char* pbyZone, const wchar_t* pszInit, size_t nMax, size_t nLongueur,
                    wchar_t cRemplissage) {
    T at[10] = {};
    size_t i = 0;
    for (; pszInit && pszInit[i] && i < nMax; ++i) at[i] = static_cast<T>(pszInit[i]);
    for (; i < nLongueur; ++i) at[i] = static_cast<T>(cRemplissage);
    memcpy(pbyZone, at, (nMax + 1) * sizeof(T));
}

}  // namespace

uint16_t __nInstalleClasseAny(void* pObjet, uint16_t nType) {
    switch (nType) {
        case VG_BOOL:
            __Installe<CAny_VGBOOL>(pObjet);
            return nType;
        case VG_UI1:
            __Installe<CAny_VGUI1>(pObjet);
            return nType;
        case VG_UI2:
            __Installe<CAny_VGUI2>(pObjet);
            return nType;
        case VG_UI4:
            __Installe<CAny_VGUI4>(pObjet);
            return nType;
        case VG_UI8:
            __Installe<CAny_VGUI8>(pObjet);
            return nType;
        case VG_I1:
            __Installe<CAny_VGI1>(pObjet);
            return nType;
        case VG_I2:
            __Installe<CAny_VGI2>(pObjet);
            return nType;
        case VG_I4:
            __Installe<CAny_VGI4>(pObjet);
            return nType;
        case VG_I8:
        case VG_I8_BIS:
            __Installe<CAny_VGI8>(pObjet);
            return VG_I8;
        case VG_CY:
            __Installe<CAny_VGCY>(pObjet);
            return nType;
        case VG_R4:
            __Installe<CAny_VGR4>(pObjet);
            return nType;
        case VG_R8:
            __Installe<CAny_VGR8>(pObjet);
            return nType;
        case VG_DECIMAL:
            __Installe<CAny_VGDECIMAL>(pObjet);
            return nType;
        case VG_UIX:
            __Installe<CAny_VGUIX>(pObjet);
            return nType;
        case VG_CARA:
            __Installe<CAny_VGCARA>(pObjet);
            return nType;
        case VG_PSTRA:
            __Installe<CAny_VGPSTRA>(pObjet);
            return nType;
        case VG_DATEW:
            __Installe<CAny_VGDATEW>(pObjet);
            return nType;
        case VG_TIMEW:
            __Installe<CAny_VGTIMEW>(pObjet);
            return nType;
        case VG_DATETIME:
            __Installe<CAny_VGDATETIME>(pObjet);
            return nType;
        case VG_DUREE:
            __Installe<CAny_VGDUREE>(pObjet);
            return nType;
        case VG_BIN:
            __Installe<CAny_VGBIN>(pObjet);
            return nType;
        case VG_BUFFER:
            __Installe<CAny_VGBUFFER>(pObjet);
            return nType;
        case VG_MEMOIMG:
            __Installe<CAny_VGMEMOIMG>(pObjet);
            return nType;
        case VG_CONVOYEUR:
            __Installe<CAny_VGCONVOYEUR>(pObjet);
            return nType;
        case VG_POLICE:
            __Installe<CAny_VGPOLICE>(pObjet);
            return nType;
        case VG_CARW:
            __Installe<CAny_VGCARW>(pObjet);
            return nType;
        case VG_TABVALANY:
            __Installe<CAny_VGTABVALANY>(pObjet);
            return nType;
        case VG_OBJET_108:
        case VG_OBJET_135:
        case VG_OBJET_136:
        case VG_OBJET_TRAITEMENT:
        case VG_OBJET_142:
            __Installe<CAny_VGOBJET_BASE>(pObjet);
            return nType;
        case VG_PSTRW:
            __Installe<CAny_VGPSTRW>(pObjet);
            return nType;
        case VG_DINO:
            __Installe<CAny_VGDINO>(pObjet);
            return nType;
        case VG_DATEA:
            __Installe<CAny_VGDATEA>(pObjet);
            return nType;
        case VG_TIMEA:
            __Installe<CAny_VGTIMEA>(pObjet);
            return nType;
        case VG_OBJET_ANY:
            __Installe<CAny_VGOBJET_ANY>(pObjet);
            return nType;
        case VG_POINT:
            __Installe<CAny_VGPOINT>(pObjet);
            return nType;
        case VG_RECTANGLE:
            __Installe<CAny_VGRECTANGLE>(pObjet);
            return nType;
        case VG_UUID_128:
            __Installe<CAny_VGUUID_128>(pObjet);
            return nType;
        case VG_UUID_256:
            __Installe<CAny_VGUUID_256>(pObjet);
            return nType;
        default:
            // Text codes without a class of their own take the class of their width, so that no
            // text silently becomes a value without type.
            if (bVGChaineLarge(nType)) {
                __Installe<CAny_VGDSTRW>(pObjet);
                return nType;
            }
            if (bVGChaineAnsi(nType)) {
                __Installe<CAny_VGDSTRA>(pObjet);
                return nType;
            }
            __Installe<CAny_Intern>(pObjet);
            return VG_VIDE;
    }
}

void __InitialiseValeurAny(unsigned char* pbyZone, uint16_t nType) {
    memset(pbyZone, 0, VG_TAILLE_ZONE);
    switch (nType) {
        case VG_DECIMAL: {
            IVMDecimal* piDecimal = piCreeDecimalVM();
            memcpy(pbyZone, &piDecimal, sizeof piDecimal);
            break;
        }
        case VG_UUID_256: {
            CVGBIN clOctets;
            static constexpr unsigned char byZero = 0;
            clOctets.__nRepete(&byZero, 1, 32);
            unsigned char* p = clOctets.pbyGetBuffer();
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
