// Values written into SQL text as literals of the connection's dialect.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <atomic>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "driver/connection_description.h"
#include "driver/na_error.h"
#include "interfaces/vm_values.h"
#include "statement/any_data.h"
#include "statement/item_type.h"
#include "toolkit/code_page_conversion.h"
#include "toolkit/error_table.h"
#include "toolkit/integer_text.h"
#include "toolkit/messages.h"
#include "values/any.h"
#include "values/uuid.h"
#include "values/xtime.h"

namespace {

// "Valeur :", the line that shows a value refused.
constexpr unsigned knMessageValeur = 25670;

bool __bAjoute(CTStringConcatAW* pclOut, const wchar_t* psz) {
    return psz == nullptr || pclOut->Add(psz, static_cast<long>(wcslen(psz)));
}

bool __bEcrit(CTStringConcatAW* pclOut, std::initializer_list<const wchar_t*> lstPieces) {
    pclOut->Vide();
    for (const wchar_t* psz : lstPieces)
        if (!__bAjoute(pclOut, psz)) return false;
    return true;
}

// "Echec de la conversion de la valeur dans le format de la base."
constexpr unsigned knErreurConversion = 54;

// A printable ASCII byte that is neither a quote nor a backslash: written as it stands in a literal.
inline bool __bOctetSansEchappement(unsigned char c) {
    return c >= 0x20 && c <= 0x7E && c != '\'' && c != '\\';
}

// Bytes that read as the same characters in every ASCII-compatible code page, none a quote or a
// backslash.
bool __bAsciiSansEchappement(const char* psz, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!__bOctetSansEchappement(static_cast<unsigned char>(psz[i]))) return false;
    return true;
}

// The code pages where the bytes 0x20 to 0x7E are ASCII: UTF-8, the Windows ANSI pages of Europe and
// the Middle East, and the ISO 8859 pages.
bool __bPageCompatibleAscii(int nCodePage) {
    return nCodePage == 65001 || (nCodePage >= 1250 && nCodePage <= 1258) ||
           (nCodePage >= 28591 && nCodePage <= 28606) || nCodePage == 20127;
}

// The 8-bit text between its quotes, appended to a wide builder in one pass that widens each byte
// as it checks it: in 1252 and UTF-8 the bytes 0x20 to 0x7E are those very characters, so the
// result is what the conversion of the whole text gives. False, with nothing appended, when a byte
// needs the general road (or memory ran out: the general road then decides).
bool __bAjouteAsciiEntreQuotes(CTStringConcatAW* pclOut, const char* psz, size_t n, int nCodePage) {
    if ((nCodePage != 1252 && nCodePage != 65001) || !pclOut->bModeUnicode()) return false;
    const bool bOk = pclOut->m_clW._bAjouteConverti(n + 2, [&](wchar_t* pFin) -> intptr_t {
        pFin[0] = L'\'';
        for (size_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(psz[i]);
            if (!__bOctetSansEchappement(c)) return 0;
            pFin[i + 1] = static_cast<wchar_t>(c);
        }
        pFin[n + 1] = L'\'';
        return static_cast<intptr_t>(n + 2);
    });
    // As every wide append does: the 8-bit form is made again from the wide text when asked.
    if (bOk) pclOut->m_clA.m_nLongueur = 0;
    return bOk;
}

bool __bTexteLarge(uint16_t nType) {
    return nType == VG_DSTRW || nType == 20 || nType == VG_CARW || nType == VG_PSTRW;
}

// A whole number written from its binary value: the same digits as the runtime's text conversion,
// without its general machinery (a write per added row and per sought key goes through here).
// False when the value's storage is not what its type says: the general conversion decides then.
bool __bEcritEntier(CTStringConcatAW* pclOut, const CAny& clValeur) {
    void* p = nullptr;
    unsigned long nTaille = 0;
    clValeur->nGetDataAdr(&p);
    clValeur->nGetDataSize(&nTaille);
    if (p == nullptr) return false;
    uint64_t nAbsolu = 0;
    bool bNegatif = false;
    auto Signe = [&](int64_t n) {
        bNegatif = n < 0;
        // Negated in unsigned arithmetic: the smallest value has no positive counterpart.
        nAbsolu = bNegatif ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    };
    switch (clValeur.nGetType()) {
        case VG_UI1: {
            if (nTaille != sizeof(uint8_t)) return false;
            uint8_t n;
            memcpy(&n, p, sizeof n);
            nAbsolu = n;
            break;
        }
        case VG_UI2: {
            if (nTaille != sizeof(uint16_t)) return false;
            uint16_t n;
            memcpy(&n, p, sizeof n);
            nAbsolu = n;
            break;
        }
        case VG_UI4: {
            if (nTaille != sizeof(uint32_t)) return false;
            uint32_t n;
            memcpy(&n, p, sizeof n);
            nAbsolu = n;
            break;
        }
        case VG_UI8:
            if (nTaille != sizeof(uint64_t)) return false;
            memcpy(&nAbsolu, p, sizeof nAbsolu);
            break;
        case VG_I1: {
            if (nTaille != sizeof(int8_t)) return false;
            int8_t n;
            memcpy(&n, p, sizeof n);
            Signe(n);
            break;
        }
        case VG_I2: {
            if (nTaille != sizeof(int16_t)) return false;
            int16_t n;
            memcpy(&n, p, sizeof n);
            Signe(n);
            break;
        }
        case VG_I4: {
            if (nTaille != sizeof(int32_t)) return false;
            int32_t n;
            memcpy(&n, p, sizeof n);
            Signe(n);
            break;
        }
        case VG_I8: {
            if (nTaille != sizeof(int64_t)) return false;
            int64_t n;
            memcpy(&n, p, sizeof n);
            Signe(n);
            break;
        }
        default:
            return false;
    }
    wchar_t sz[24];
    const wchar_t* psz = pszIntegerText(sz + 23, bNegatif, nAbsolu);
    return pclOut->Add(psz, static_cast<long>(sz + 23 - psz));
}

// A decimal written from its binary form (precision, scale, 128-bit two's-complement integer): the
// sign, the integer's digits and exactly the scale's digits after the point, as the runtime's text
// conversion writes it, without its general machinery (a write per added row goes through here).
// False for a precision or scale out of range: the general conversion decides then.
bool __bEcritDecimal(CTStringConcatAW* pclOut, const CAny& clValeur) {
    const IVMDecimal* piDecimal = any_data::piGetDecimal(clValeur);
    if (piDecimal == nullptr) return false;
    unsigned char aby[VM_DECIMAL_TAILLE_BINAIRE];
    piDecimal->GetBinaire(aby);
    const int nPrecision = aby[0];
    const int nEchelle = aby[1];
    if (nPrecision < 1 || nPrecision > VM_DECIMAL_PRECISION_MAX || nEchelle > nPrecision) return false;
    // Four 32-bit words, the most significant first; divisions of 64 bits by 32, no 128-bit type, for
    // every target.
    uint32_t anMots[4];
    for (int i = 0; i < 4; ++i) {
        const unsigned char* pby = aby + 2 + 4 * (3 - i);
        anMots[i] = static_cast<uint32_t>(pby[0]) | static_cast<uint32_t>(pby[1]) << 8 |
                    static_cast<uint32_t>(pby[2]) << 16 | static_cast<uint32_t>(pby[3]) << 24;
    }
    const bool bNegatif = (anMots[0] & 0x80000000u) != 0;
    if (bNegatif) {
        uint32_t nRetenue = 1;
        for (int i = 3; i >= 0; --i) {
            const uint64_t n = static_cast<uint64_t>(static_cast<uint32_t>(~anMots[i])) + nRetenue;
            anMots[i] = static_cast<uint32_t>(n);
            nRetenue = static_cast<uint32_t>(n >> 32);
        }
    }
    // Digits from the last, nine at a time; 39 digits and the scale's zeros fit with room to spare.
    wchar_t szChiffres[VM_DECIMAL_PRECISION_MAX + 12];
    wchar_t* const pszFin = szChiffres + (sizeof szChiffres / sizeof szChiffres[0]) - 1;
    wchar_t* psz = pszFin;
    *psz = 0;
    bool bReste = true;
    while (bReste) {
        uint64_t nReste = 0;
        bReste = false;
        for (uint32_t& nMot : anMots) {
            const uint64_t n = nReste << 32 | nMot;
            nMot = static_cast<uint32_t>(n / 1000000000u);
            nReste = n % 1000000000u;
            bReste = bReste || nMot != 0;
        }
        for (int i = 0; i < 9 && (bReste || nReste != 0 || i == 0); ++i) {
            *--psz = static_cast<wchar_t>(L'0' + nReste % 10);
            nReste /= 10;
        }
    }
    const bool bZero = psz[0] == L'0' && psz[1] == 0;
    while (pszFin - psz <= nEchelle) *--psz = L'0';
    wchar_t szTexte[VM_DECIMAL_PRECISION_MAX + 16];
    wchar_t* pszTexte = szTexte;
    if (bNegatif && !bZero) *pszTexte++ = L'-';
    const long nEntiers = static_cast<long>(pszFin - psz) - nEchelle;
    wmemcpy(pszTexte, psz, static_cast<size_t>(nEntiers));
    pszTexte += nEntiers;
    if (nEchelle > 0) {
        *pszTexte++ = L'.';
        wmemcpy(pszTexte, psz + nEntiers, static_cast<size_t>(nEchelle));
        pszTexte += nEchelle;
    }
    return pclOut->Add(szTexte, static_cast<long>(pszTexte - szTexte));
}

// An 8-bit date of exactly eight digits naming a real day of years 1 to 9999, as its quoted
// literal ('YYYY-MM-DD'); false for anything else, which the general reading handles.
bool __bDateSimple(const CAny& clValeur, wchar_t (&szLitteral)[13]) {
    void* p = nullptr;
    unsigned long nTaille = 0;
    clValeur->nGetDataAdr(&p);
    clValeur->nGetDataSize(&nTaille);
    if (p == nullptr || nTaille < 8) return false;
    const auto* psz = static_cast<const unsigned char*>(p);
    if (nTaille > 8 && psz[8] != 0) return false;
    // The eight digits tested at once, as the record's date text is: each byte's high half is 3
    // (0x30-0x3F), and adding 6 leaves it 3 only up to '9' (no byte carries into the next one).
    uint64_t qw = 0;
    std::memcpy(&qw, psz, sizeof qw);
    constexpr uint64_t kqwHaut = 0xF0F0F0F0F0F0F0F0u;
    constexpr uint64_t kqwChiffres = 0x3030303030303030u;
    if ((qw & kqwHaut) != kqwChiffres || ((qw + 0x0606060606060606u) & kqwHaut) != kqwChiffres) return false;
    const int nAnnee = (psz[0] - '0') * 1000 + (psz[1] - '0') * 100 + (psz[2] - '0') * 10 + (psz[3] - '0');
    const int nMois = (psz[4] - '0') * 10 + (psz[5] - '0');
    const int nJour = (psz[6] - '0') * 10 + (psz[7] - '0');
    if (nAnnee < 1 || nMois < 1 || nMois > 12 || nJour < 1) return false;
    // Every month has 28 days; the table and the leap year are asked only past them.
    if (nJour > 28) {
        static const int s_anJours[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool bBissextile = (nAnnee % 4 == 0 && nAnnee % 100 != 0) || nAnnee % 400 == 0;
        if (nJour > s_anJours[nMois - 1] + (nMois == 2 && bBissextile ? 1 : 0)) return false;
    }
    szLitteral[0] = L'\'';
    for (int i = 0; i < 4; ++i) szLitteral[1 + i] = static_cast<wchar_t>(psz[i]);
    szLitteral[5] = L'-';
    szLitteral[6] = static_cast<wchar_t>(psz[4]);
    szLitteral[7] = static_cast<wchar_t>(psz[5]);
    szLitteral[8] = L'-';
    szLitteral[9] = static_cast<wchar_t>(psz[6]);
    szLitteral[10] = static_cast<wchar_t>(psz[7]);
    szLitteral[11] = L'\'';
    szLitteral[12] = 0;
    return true;
}

}  // namespace

// --- The literal service ---------------------------------------------------------------------------

int CNAConnectionDescription::bConvertValueToString(CNAError* pclError, CTStringConcatAW* pclOut,
                                                    const CAny* pclValue, eNA_ITEMTYPE eItemType,
                                                    eNA_ITEMTYPE eItemType2, int bEscapeDates,
                                                    int bPlainReal) {
    if (pclOut == nullptr) return 0;
    pclOut->Vide();
    if (pclValue == nullptr || pclValue->bEstNull()) return __bEcrit(pclOut, {L"NULL"}) ? 1 : 0;

    const uint16_t nCible = eItemType != NA_IT_EMPTY ? ConverteItemToVGType(eItemType) : pclValue->nGetType();
    if (nCible == VG_UUID_128) {
        CAny clCopie(*pclValue);
        const int nStatut = clCopie.nCastTo(VG_UUID_128, nullptr, 0);
        if (!VG_bSucces(nStatut)) {
            // The caller shows the error: it must say which value could not become a UUID.
            if (pclError != nullptr)
                pclError->SetAnyError(nStatut, pclValue->nGetType(), VG_UUID_128, 1, 19, this, nullptr,
                                      nullptr);
            return 0;
        }
        CUUID128 clUuid;
        clCopie.Get(clUuid);
        wchar_t szUuid[CUUID128::LONGUEUR_FORMAT + 1];
        clUuid.ToStringFormat(szUuid);
        return __bEcrit(pclOut, {L"'", szUuid, L"'"}) ? 1 : 0;
    }

    // A value the column's type cannot take is refused with the conversion error: written as
    // given, the server would store something else than what was asked, or fail later. A value
    // already of the column's type is read where it is.
    // The copy is made only for the cast: every value written goes through here.
    std::optional<CAny> clConverti;
    const CAny* pclLu = pclValue;
    if (eItemType != NA_IT_EMPTY && ConverteItemToVGType(eItemType) != pclValue->nGetType()) {
        clConverti.emplace() = *pclValue;
        if (!bCastCAnyIntoDBType(pclError, &*clConverti, eItemType, eItemType2, 1)) return 0;
        pclLu = &*clConverti;
    }
    const CAny& clValeur = *pclLu;

    const uint16_t nType = clValeur.nGetType();
    switch (nType) {
        case VG_VIDE:
            return __bEcrit(pclOut, {L"NULL"}) ? 1 : 0;
        case VG_BOOL: {
            int n = 0;
            clValeur.nGetINT(&n);
            return _bBoolToString(pclError, pclOut, n);
        }
        case VG_CY:
        case VG_R4:
        case VG_R8:
        case VG_DECIMAL: {
            double dReel = 0;
            if ((nType == VG_R4 || nType == VG_R8) && clValeur.nGetREAL(&dReel) == VG_OK &&
                !std::isfinite(dReel)) {
                // The server reads these only as its quoted words; bare, they would be column names.
                const wchar_t* pszMot = std::isnan(dReel) ? L"'NaN'"
                                        : dReel > 0       ? L"'Infinity'"
                                                          : L"'-Infinity'";
                if (nType == VG_R4 && !bPlainReal)
                    return __bEcrit(pclOut, {L"CAST(", pszMot, L" AS REAL)"}) ? 1 : 0;
                return __bEcrit(pclOut, {pszMot}) ? 1 : 0;
            }
            if (nType == VG_DECIMAL && __bEcritDecimal(pclOut, clValeur)) return 1;
            CXYString<wchar_t> clTexte;
            bCopyString(pclError, &clTexte, &clValeur);
            CTString clNombre(clTexte.pszGet());
            clNombre.Remplace(L',', L'.');
            if (nType == VG_R4 && !bPlainReal)
                return __bEcrit(pclOut, {L"CAST(", clNombre.pszGet(), L" AS REAL)"}) ? 1 : 0;
            return __bEcrit(pclOut, {clNombre.pszGet()}) ? 1 : 0;
        }
        case VG_DSTRW:
        case VG_CARA:
        case VG_PSTRA:
        case VG_DSTRA:
        case VG_BIN:
        case VG_BUFFER:
        case VG_MEMOIMG:
        case VG_CARW:
        case VG_PSTRW:
        case VG_UUID_128:
        case VG_UUID_256: {
            void* pData = nullptr;
            unsigned long nTaille = 0;
            clValeur->nGetDataAdr(&pData);
            if (const int nStatut = clValeur->nGetDataSize(&nTaille); !VG_bSucces(nStatut)) {
                // Longer than the runtime's length can say: refused, never written cut.
                if (pclError != nullptr)
                    pclError->SetAnyError(nStatut, nType, nType, 1, 19, this, nullptr, nullptr);
                return 0;
            }
            if (pData == nullptr) return __bEcrit(pclOut, {L"NULL"}) ? 1 : 0;
            if (nType == VG_CARA && *static_cast<const char*>(pData) == 0) nTaille = 0;
            if (nType == VG_CARW && *static_cast<const wchar_t*>(pData) == 0) nTaille = 0;
            return _bEscapeString(pclError, pclOut, nType, static_cast<unsigned char*>(pData),
                                  static_cast<unsigned long>(nTaille));
        }
        case VG_DATEW:
        case VG_TIMEW:
        case VG_DATETIME:
        case VG_DATEA:
        case VG_TIMEA:
            return _bDateToString(pclError, pclOut, &clValeur, eItemType, bEscapeDates);
        case VG_UI1:
        case VG_UI2:
        case VG_UI4:
        case VG_UI8:
        case VG_I1:
        case VG_I2:
        case VG_I4:
        case VG_I8:
            if (__bEcritEntier(pclOut, clValeur)) return 1;
            pclOut->Vide();
            [[fallthrough]];
        default: {
            CXYString<wchar_t> clTexte;
            bCopyString(pclError, &clTexte, &clValeur);
            return __bEcrit(pclOut, {clTexte.pszGet()}) ? 1 : 0;
        }
    }
}

int CNAConnectionDescription::bServerTextToString(CNAError* pclError, CTStringConcatAW* pclOut,
                                                  const CAny* pclValue) {
    if (pclOut == nullptr) return 0;
    pclOut->Vide();
    if (pclValue == nullptr || pclValue->bEstNull()) return __bEcrit(pclOut, {L"NULL"}) ? 1 : 0;
    const uint16_t nType = pclValue->nGetType();
    CTString clTexte;
    if (nType == VG_BIN || nType == VG_BUFFER || nType == VG_MEMOIMG) {
        void* pData = nullptr;
        unsigned long nTaille = 0;
        (*pclValue)->nGetDataAdr(&pData);
        if (const int nStatut = (*pclValue)->nGetDataSize(&nTaille); !VG_bSucces(nStatut)) {
            if (pclError != nullptr)
                pclError->SetAnyError(nStatut, nType, nType, 1, 21, this, nullptr, nullptr);
            return 0;
        }
        // The bytes come as the server sent them, in the code page the command's text goes back in:
        // read in it, they are written back as they were.
        int nCodePage = m_nConnectionCodePage;
        if (nCodePage == CODEPAGE_UNICODE || nCodePage == CODEPAGE_NONE) nCodePage = m_nAnsiCodePage;
        if (nCodePage == CODEPAGE_NONE) nCodePage = 1252;
        const char* psz = static_cast<const char*>(pData);
        // A server's text holds no null byte: what a program put after one is no part of it.
        const size_t n = psz != nullptr ? strnlen(psz, nTaille) : 0;
        if (n > static_cast<size_t>(INT32_MAX)) {
            if (pclError != nullptr)
                pclError->SetAnyError(VG_ERR_TROP_LONG, nType, VG_DSTRW, 1, 21, this, nullptr, nullptr);
            return 0;
        }
        if (n > 0) clTexte.SetANSIEx(psz, static_cast<int>(n), static_cast<unsigned>(nCodePage));
    } else {
        CAny clCopie(*pclValue);
        if (const int nStatut = clCopie.nCastTo(VG_DSTRW, nullptr, 0); !VG_bSucces(nStatut)) {
            if (pclError != nullptr)
                pclError->SetAnyError(nStatut, nType, VG_DSTRW, 1, 21, this, nullptr, nullptr);
            return 0;
        }
        const wchar_t* psz = nullptr;
        clCopie.clGetIntern().nGetPCWSTR(&psz);
        if (psz != nullptr) clTexte = psz;
    }
    std::wstring sTexte(clTexte.pszGet());
    return _bEscapeString(pclError, pclOut, VG_DSTRW, reinterpret_cast<unsigned char*>(sTexte.data()),
                          static_cast<unsigned long>(sTexte.size() * sizeof(wchar_t)));
}

int CNAConnectionDescription::bCopyString(CNAError* /*pclError*/, CXYString<wchar_t>* pclText,
                                          const CAny* pclValue) {
    if (pclText == nullptr || pclValue == nullptr) return 1;
    CAny clCopie(*pclValue);
    if (!VG_bSucces(clCopie.nCastTo(VG_DSTRW, nullptr, 0))) return 1;
    CXYString<wchar_t> clTexte;
    if (VG_bSucces(clCopie.__nFillString(clTexte, nullptr))) *pclText = clTexte;
    return 1;
}

// --- Casts into the column's type ------------------------------------------------------------------

int CNAConnectionDescription::bCastCAnyIntoDBType(CNAError* pclError, CAny* pclValue, eNA_ITEMTYPE eItemType,
                                                  eNA_ITEMTYPE eItemType2, int bStrict) {
    if (pclValue == nullptr) return 1;
    const uint16_t nCible = ConverteItemToVGType(eItemType != NA_IT_EMPTY ? eItemType : eItemType2);
    const uint16_t nType = pclValue->nGetType();
    if (nType == nCible || (nCible == VG_DSTRA && nType == VG_PSTRA) ||
        (nCible == VG_DSTRW && nType == VG_PSTRW))
        return 1;

    auto bCast = [&](uint16_t nVers, int nSite) {
        const int nStatut = pclValue->nCastTo(nVers, nullptr, 0);
        if (VG_bSucces(nStatut)) return 1;
        if (pclError) pclError->SetAnyError(nStatut, nType, nVers, 1, nSite, this, nullptr, nullptr);
        return 0;
    };

    if (nCible == VG_DATETIME || nCible == VG_DATEA || nCible == VG_TIMEA) {
        if (nType == VG_DATETIME) return 1;
        if (nType == VG_TIMEW || nType == VG_TIMEA) {
            if (nCible != VG_DATEA) return 1;
            // A time has no date: an empty 8-bit date.
            pclValue->SetType(VG_DATEA, 0);
            pclValue->clGetIntern().SetValue("", 0);
            pclValue->EffaceFlags();
            return 1;
        }
        if (!bCast(VG_PSTRA, 15)) return 0;
        if (eItemType2 == NA_IT_HEURE) {
            const char* psz = nullptr;
            pclValue->clGetIntern().nGetPCASTR(&psz);
            const size_t n = psz ? strlen(psz) : 0;
            if (n <= 3) {
                char szHeure[5] = "0000";
                if (n) memcpy(szHeure, psz, n);
                pclValue->clGetIntern().SetValue(szHeure, 4);
            }
            return bCast(VG_TIMEA, 14);
        }
        return bCast(nCible, 15);
    }

    if (nType == VG_BIN || nType == VG_BUFFER || nType == VG_MEMOIMG) return 1;
    if (!bStrict) {
        // Integers and reals that the column takes without loss stay as they are.
        auto bDans = [&](std::initializer_list<uint16_t> lst) {
            for (uint16_t n : lst)
                if (n == nCible) return true;
            return false;
        };
        switch (nType) {
            case 7:
                if (bDans({6, 7})) return 1;
                break;
            case 8:
                if (bDans({6, 7, 8, 11})) return 1;
                break;
            case 9: {
                if (bDans({6, 7, 9, 11, 12})) return 1;
                if (nCible == 8) {
                    int64_t ll = 0;
                    pclValue->nGetINT_64(&ll);
                    if (ll < -2147483647LL || ll > 2147483646LL) return 1;
                }
                break;
            }
            case VG_R4:
                if (bDans({6, 7, 8, 9, 11})) return 1;
                break;
            case VG_R8:
                if (bDans({6, 7, 8, 9, 11, 12})) return 1;
                break;
            default:
                break;
        }
    }
    return bCast(nCible, 16);
}

bool CNAConnectionDescription::s_bDateToCheck(const CAny* pclValue, eNA_ITEMTYPE eItemType) {
    if (pclValue == nullptr || pclValue->bEstNull()) return false;
    const uint16_t nType = pclValue->nGetType();
    const auto bDate = [](uint16_t n) { return n == VG_DATEW || n == VG_DATEA || n == VG_DATETIME; };
    if (bDate(nType)) return true;
    return eItemType != NA_IT_EMPTY && bDate(ConverteItemToVGType(eItemType));
}

int CNAConnectionDescription::bCheckDateToStore(CNAError* pclError, const CAny* pclValue,
                                                eNA_ITEMTYPE eItemType, const wchar_t* pszTable,
                                                const wchar_t* pszItem) {
    if (!s_bDateToCheck(pclValue, eItemType)) return 1;
    const uint16_t nType = pclValue->nGetType();
    if (nType == VG_TIMEW || nType == VG_TIMEA) return 1;
    // A real day has all eight digits, neither a zero month nor a zero day.
    wchar_t szDate[13];
    if (nType == VG_DATEA && __bDateSimple(*pclValue, szDate)) return 1;
    // The date as the literal writer reads it: 'AAAAMMJJ', with the time after it for a date-time.
    CAny clCopie(*pclValue);
    const wchar_t* psz = nullptr;
    if (!VG_bSucces(clCopie.nCastTo(VG_PSTRW, nullptr, 0))) return 1;
    clCopie.clGetIntern().nGetPCWSTR(&psz);
    // An empty date is written as NULL.
    if (psz == nullptr || psz[0] == 0) return 1;
    // Fewer than eight digits name no day: completed, '202403' would be stored as the 1st of March.
    const bool bIncomplete = wcsnlen(psz, 8) < 8;
    const bool bMoisZero = !bIncomplete && psz[4] == L'0' && psz[5] == L'0';
    const bool bJourZero = !bIncomplete && psz[6] == L'0' && psz[7] == L'0';
    if (!bIncomplete && !bMoisZero && !bJourZero) return 1;
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, 1, 20, this, pszTable, pszItem,
                           knErreurConversion);
    if (pclError != nullptr) pclError->AddUserMessageNoFormat(psz);
    return 0;
}

// --- Texts -----------------------------------------------------------------------------------------

namespace {

// The characters that a code page writes as one ASCII byte other than themselves: best-fit forms,
// the yen sign as the backslash byte in 932, the won sign in 1361, '?' for a character the code
// page lacks. The server reads that byte's character: a quote or a backslash among them would end
// or escape a literal. Each character is looked at once per code page, the first time a text holds
// it; the answers are kept for the process.
class CAsciiBytes {
public:
    static const CAsciiBytes& s_Get(unsigned nCodePage) {
        static std::mutex s_clVerrou;
        static std::map<unsigned, std::unique_ptr<CAsciiBytes>> s_mapCodePages;
        const std::lock_guard<std::mutex> clVerrou(s_clVerrou);
        std::unique_ptr<CAsciiBytes>& pcl = s_mapCodePages[nCodePage];
        if (pcl == nullptr) pcl = std::make_unique<CAsciiBytes>(nCodePage);
        return *pcl;
    }

    explicit CAsciiBytes(unsigned nCodePage)
        : m_nCodePage(nCodePage), m_pabyLu(new std::atomic<uint8_t>[0x10000]) {
        for (uint32_t c = 0; c < 0x10000; ++c) m_pabyLu[c].store(0, std::memory_order_relaxed);
    }

    // The character the server reads for c.
    wchar_t cLu(wchar_t c) const {
        const auto n = static_cast<uint32_t>(c);
        if (n >= 0x10000) return _cConvertit(c);
        const uint8_t by = m_pabyLu[n].load(std::memory_order_relaxed);
        if (by != knInconnu) return by == knLuiMeme ? c : static_cast<wchar_t>(by - knOctet);
        const wchar_t cLu = _cConvertit(c);
        m_pabyLu[n].store(cLu == c ? knLuiMeme : static_cast<uint8_t>(cLu + knOctet),
                          std::memory_order_relaxed);
        return cLu;
    }
    // The character written as the byte of an ASCII character: that character itself, unless the
    // code page writes it otherwise; then the character the code page reads that byte as, when it
    // writes it back as that byte.
    wchar_t cEcrit(wchar_t cAscii) const {
        if (cLu(cAscii) == cAscii) return cAscii;
        const char by = static_cast<char>(cAscii);
        wchar_t c = 0;
        if (MultiByteToWideChar(m_nCodePage, 0, &by, 1, &c, 1) == 1 && cLu(c) == cAscii) return c;
        return cAscii;
    }

private:
    static constexpr uint8_t knInconnu = 0;
    static constexpr uint8_t knLuiMeme = 1;
    static constexpr uint8_t knOctet = 2;

    // The ASCII character of the one byte c is written as, or c.
    wchar_t _cConvertit(wchar_t c) const {
        char ac[8];
        if (WideCharToMultiByte(m_nCodePage, 0, &c, 1, ac, sizeof ac, nullptr, nullptr) != 1) return c;
        const auto by = static_cast<unsigned char>(ac[0]);
        return by < 0x80 ? static_cast<wchar_t>(by) : c;
    }

    const unsigned m_nCodePage;
    // For each character of the basic plane: not looked at yet, itself, or 2 + the ASCII byte.
    const std::unique_ptr<std::atomic<uint8_t>[]> m_pabyLu;
};

}  // namespace

void CNAConnectionDescription::_AsServerReads(CTString* pclText) const {
    if (pclText == nullptr) return;
    CTString clLu;
    if (_pszAsServerReads(pclText->pszGet(), &clLu) == clLu.pszGet()) pclText->Transfert(clLu);
}

const wchar_t* CNAConnectionDescription::_pszAsServerReads(const wchar_t* psz, CTString* pclRead) const {
    const int nCodePage = m_nConnectionCodePage;
    if (psz == nullptr || nCodePage == CODEPAGE_UTF8 || nCodePage == CODEPAGE_NONE ||
        nCodePage == CODEPAGE_UNICODE)
        return psz;
    // Only characters outside ASCII, and the backslash (which a code page may lack), can be read
    // as another one.
    size_t i = 0;
    while (psz[i] != 0 && static_cast<uint32_t>(psz[i]) < 0x80 && psz[i] != L'\\') ++i;
    if (psz[i] == 0) return psz;
    const CAsciiBytes& clOctets = CAsciiBytes::s_Get(static_cast<unsigned>(nCodePage));
    std::wstring sLu;
    for (; psz[i] != 0; ++i) {
        if (static_cast<uint32_t>(psz[i]) < 0x80 && psz[i] != L'\\') continue;
        const wchar_t c = clOctets.cLu(psz[i]);
        if (c == psz[i]) continue;
        if (sLu.empty()) sLu = psz;
        sLu[i] = c;
    }
    if (sLu.empty()) return psz;
    pclRead->Set(sLu.c_str(), static_cast<unsigned long>(sLu.size()));
    return pclRead->pszGet();
}

wchar_t CNAConnectionDescription::_cAsServerReads(wchar_t c) const {
    const int nCodePage = m_nConnectionCodePage;
    if (nCodePage == CODEPAGE_UTF8 || nCodePage == CODEPAGE_NONE || nCodePage == CODEPAGE_UNICODE) return c;
    return CAsciiBytes::s_Get(static_cast<unsigned>(nCodePage)).cLu(c);
}

int CNAConnectionDescription::bTextHeld(CNAError* pclError, const wchar_t* psz, size_t n,
                                        unsigned short nType) const {
    const int nCodePage = m_nConnectionCodePage;
    if (psz == nullptr || bHoldsEveryText()) return 1;
    if (n == SIZE_MAX) n = wcslen(psz);
    if (bCodePageHoldsText(static_cast<unsigned>(nCodePage), psz, any_data::nCharactersBeforeMark(psz, n)))
        return 1;
    if (pclError != nullptr) {
        pclError->SetAnyError(VM_ERR_DEPASSEMENT, nType, nType, 1, 22,
                              const_cast<CNAConnectionDescription*>(this), nullptr, nullptr);
        CTString clLigne;
        if (!DLLRES_bLoadString(&gstMyModuleInfo39, knMessageValeur, &clLigne) || clLigne.nTaille() == 0)
            clLigne = L"Valeur :";
        CTString clValeur;
        clValeur.SetFromBinary(psz, static_cast<unsigned long>(n));
        clLigne.Add(L' ');
        clLigne.Add(clValeur.pszGet());
        pclError->AddUserMessageNoFormat(clLigne.pszGet());
    }
    return 0;
}

int CNAConnectionDescription::_bEscapeString(CNAError* /*pclError*/, CTStringConcatAW* pclOut,
                                             unsigned short nType, unsigned char* pbyData,
                                             unsigned long nSize) {
    if (pclOut == nullptr) return 0;
    pclOut->Vide();
    if (nSize == 0 || pbyData == nullptr) return __bEcrit(pclOut, {L"''"}) ? 1 : 0;

    CTString clTexte;
    if (__bTexteLarge(nType)) {
        size_t n = nSize / sizeof(wchar_t);
        const auto* psz = reinterpret_cast<const wchar_t*>(pbyData);
        while (n > 0 && psz[n - 1] == 0) --n;
        clTexte.SetFromBinary(psz, static_cast<unsigned long>(n));
        // Escaped as the server will read it, not as it was given.
        _AsServerReads(&clTexte);
    } else {
        // Up to the first null byte, never past the bytes given.
        const char* psz = reinterpret_cast<const char*>(pbyData);
        const size_t n = strnlen(psz, nSize);
        const int nCodePage = m_nAnsiCodePage == CODEPAGE_NONE ? 1252 : m_nAnsiCodePage;
        if (__bAjouteAsciiEntreQuotes(pclOut, psz, n, nCodePage)) return 1;
        // Plain ASCII with nothing to double, in a code page whose ASCII half is ASCII, is its own
        // literal: it goes out between its quotes without a wide copy (every added text does).
        if (__bAsciiSansEchappement(psz, n) && __bPageCompatibleAscii(nCodePage))
            return pclOut->Add(L"'", 1) &&
                           pclOut->Add(psz, static_cast<long>(n), static_cast<unsigned>(nCodePage)) &&
                           pclOut->Add(L"'", 1)
                       ? 1
                       : 0;
        clTexte.SetANSIEx(psz, static_cast<int>(n), static_cast<unsigned>(nCodePage));
        _AsServerReads(&clTexte);
    }

    const wchar_t* const pszTexte = clTexte.pszGet();
    const size_t nTexte = wcslen(pszTexte);
    if (wcscspn(pszTexte, L"\\'") == nTexte) {
        // Nothing to double: the text between its quotes as it stands.
        return pclOut->Add(L"'", 1) && pclOut->Add(pszTexte, static_cast<long>(nTexte)) &&
                       pclOut->Add(L"'", 1)
                   ? 1
                   : 0;
    }
    s_QuoteServerText(&clTexte, bEscapeStringForm(), m_nConnectionCodePage);
    return __bEcrit(pclOut, {clTexte.pszGet()}) ? 1 : 0;
}

void CNAConnectionDescription::s_QuoteServerText(CTString* pclText, bool bEscapeForm, int nCodePage) {
    // A server that reads backslashes as escapes in plain literals (before 8.1 always, later ones
    // when so configured) must not see a single one: there the text travels doubled. Where the
    // server has the escape form, a text with a backslash is written in it: the server reads it
    // the same way whatever its configuration, so that no backslash can hide a closing quote, and
    // a doubled backslash is never read as two. Before 8.1 the plain literal is that form.
    const bool bBackslash = wcschr(pclText->pszGet(), L'\\') != nullptr;
    if (bBackslash) pclText->Remplace(L"\\", L"\\\\");
    pclText->Remplace(L"'", L"''");
    pclText->Set(bBackslash && bEscapeForm ? L"E'" : L"'", pclText->pszGet(), L"'", nullptr);
    // A code page that writes the backslash byte for another character (the won sign in 1361)
    // gets that character.
    if (!bBackslash || nCodePage == CODEPAGE_UTF8 || nCodePage == CODEPAGE_NONE ||
        nCodePage == CODEPAGE_UNICODE)
        return;
    const wchar_t cBackslash = CAsciiBytes::s_Get(static_cast<unsigned>(nCodePage)).cEcrit(L'\\');
    if (cBackslash != L'\\') pclText->Remplace(L'\\', cBackslash);
}

int CNAConnectionDescription::_bBoolToString(CNAError* /*pclError*/, CTStringConcatAW* pclOut, int bValue) {
    return __bEcrit(pclOut, {bValue ? L"1" : L"0"}) ? 1 : 0;
}

// --- Dates and times -------------------------------------------------------------------------------

int CNAConnectionDescription::_bDateToString(CNAError* pclError, CTStringConcatAW* pclOut,
                                             const CAny* pclValue, eNA_ITEMTYPE eItemType, int bEscapeDates) {
    const int bEchappe = m_eDataSource == NA_DATASOURCE_POSTGRESQL ? 0 : bEscapeDates;
    return __bDateToString(pclError, pclOut, pclValue, eItemType, bEchappe);
}

int CNAConnectionDescription::__bDateToString(CNAError* pclError, CTStringConcatAW* pclOut,
                                              const CAny* pclValue, eNA_ITEMTYPE eItemType,
                                              int bEscapeDates) {
    if (pclOut == nullptr || pclValue == nullptr) return 0;
    pclOut->Vide();
    wchar_t szDate[13];
    if (pclValue->nGetType() == VG_DATEA && __bDateSimple(*pclValue, szDate))
        return _bDateToString(pclError, pclOut, szDate, bEscapeDates);
    CAny clCopie(*pclValue);
    const wchar_t* pszTexte = nullptr;
    if (VG_bSucces(clCopie.nCastTo(VG_PSTRW, nullptr, 0))) clCopie.clGetIntern().nGetPCWSTR(&pszTexte);
    if (pszTexte == nullptr || pszTexte[0] == 0) return __bEcrit(pclOut, {L"NULL"}) ? 1 : 0;

    CXTime clTemps;
    switch (pclValue->nGetType()) {
        case VG_DATEW:
        case VG_DATEA:
            clTemps.bSetVGDateTimeMin(pszTexte, 0);
            return _bDateToString(pclError, pclOut, clTemps, bEscapeDates);
        case VG_TIMEW:
        case VG_TIMEA:
            clTemps.bSetVGTimeMin(pszTexte, 0);
            return _bTimeToString(pclError, pclOut, clTemps, bEscapeDates);
        case VG_DATETIME:
            clTemps.bSetVGDateTimeMin(pszTexte, 0);
            if (eItemType == NA_IT_HEURE) return _bTimeToString(pclError, pclOut, clTemps, bEscapeDates);
            return _bDateTimeToString(pclError, pclOut, clTemps, bEscapeDates);
        default:
            return 1;
    }
}

int CNAConnectionDescription::_bDateToString(CNAError* pclError, CTStringConcatAW* pclOut, CXTime& clTime,
                                             int bEscapeDates) {
    const struct tm* pst = clTime.nGetTimeTm();
    wchar_t sz[64];
    swprintf(sz, 64, L"'%04d-%02d-%02d'", pst->tm_year + 1900, pst->tm_mon + 1, pst->tm_mday);
    return _bDateToString(pclError, pclOut, sz, bEscapeDates);
}

int CNAConnectionDescription::_bTimeToString(CNAError* /*pclError*/, CTStringConcatAW* pclOut, CXTime& clTime,
                                             int bEscapeDates) {
    const struct tm* pst = clTime.nGetTimeTm();
    wchar_t sz[64];
    swprintf(sz, 64, L"'%02d:%02d:%02d.%03d'", pst->tm_hour, pst->tm_min, pst->tm_sec, clTime.nGetMilli());
    if (bEscapeDates) return __bEcrit(pclOut, {L"{t ", sz, L"}"}) ? 1 : 0;
    return __bEcrit(pclOut, {sz}) ? 1 : 0;
}

int CNAConnectionDescription::_bDateTimeToString(CNAError* pclError, CTStringConcatAW* pclOut, CXTime& clTime,
                                                 int bEscapeDates) {
    const struct tm* pst = clTime.nGetTimeTm();
    wchar_t sz[64];
    swprintf(sz, 64, L"'%04d-%02d-%02d %02d:%02d:%02d.%03d'", pst->tm_year + 1900, pst->tm_mon + 1,
             pst->tm_mday, pst->tm_hour, pst->tm_min, pst->tm_sec, clTime.nGetMilli());
    return _bDateTimeToString(pclError, pclOut, sz, bEscapeDates);
}

int CNAConnectionDescription::_bDateToString(CNAError* /*pclError*/, CTStringConcatAW* pclOut,
                                             const wchar_t* pszLiteral, int bEscapeDates) {
    if (bEscapeDates) return __bEcrit(pclOut, {L"{d ", pszLiteral, L"}"}) ? 1 : 0;
    return __bEcrit(pclOut, {pszLiteral}) ? 1 : 0;
}

int CNAConnectionDescription::_bDateTimeToString(CNAError* /*pclError*/, CTStringConcatAW* pclOut,
                                                 const wchar_t* pszLiteral, int bEscapeDates) {
    if (bEscapeDates) return __bEcrit(pclOut, {L"{ts ", pszLiteral, L"}"}) ? 1 : 0;
    return __bEcrit(pclOut, {pszLiteral}) ? 1 : 0;
}

// --- Hexadecimal -----------------------------------------------------------------------------------

namespace {

template <class T>
void __VersHexa(const unsigned char* pbyData, unsigned long nSize, T* pszOut) {
    static const char s_szChiffres[] = "0123456789ABCDEF";
    if (pszOut == nullptr) return;
    if (pbyData == nullptr) nSize = 0;
    for (unsigned long i = 0; i < nSize; ++i) {
        pszOut[2 * i] = static_cast<T>(s_szChiffres[pbyData[i] >> 4]);
        pszOut[2 * i + 1] = static_cast<T>(s_szChiffres[pbyData[i] & 0xF]);
    }
    pszOut[2 * nSize] = 0;
}

int __nChiffre(unsigned c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    return -1;
}

template <class T>
void __DepuisHexa(const T* pszText, unsigned char* pbyOut, unsigned long nSize) {
    if (pbyOut == nullptr) return;
    memset(pbyOut, 0, nSize);
    if (pszText == nullptr) return;
    // The output is the caller's size: never written past it.
    for (unsigned long i = 0; i < nSize && pszText[2 * i] && pszText[2 * i + 1]; ++i) {
        const int nHaut = __nChiffre(static_cast<unsigned>(pszText[2 * i]));
        const int nBas = __nChiffre(static_cast<unsigned>(pszText[2 * i + 1]));
        if (nHaut < 0 || nBas < 0) break;
        pbyOut[i] = static_cast<unsigned char>(nHaut * 16 + nBas);
    }
}

}  // namespace

void CNAConnectionDescription::s_BinaryToStringHexa(const unsigned char* pbyData, unsigned long nSize,
                                                    char* pszOut) {
    __VersHexa(pbyData, nSize, pszOut);
}

void CNAConnectionDescription::s_BinaryToStringHexa(const unsigned char* pbyData, unsigned long nSize,
                                                    wchar_t* pszOut) {
    __VersHexa(pbyData, nSize, pszOut);
}

int CNAConnectionDescription::s_bBinaryToStringHexa(CNAError* pclError, const unsigned char* pbyData,
                                                    unsigned long nSize, CTStringConcatAW* pclOut) {
    if (pbyData == nullptr || nSize == 0 || pclOut == nullptr) return 1;
    std::vector<wchar_t> clHexa;
    try {
        clHexa.resize(2 * static_cast<size_t>(nSize) + 1);
    } catch (const std::bad_alloc&) {
        if (pclError) {
            _CXErrorModule39 clRecord;
            clRecord.SetErrorNoMemory();
            pclError->AddError(NA_ERRORTYPE_GENERIC, &clRecord, nullptr);
        }
        return 0;
    }
    __VersHexa(pbyData, nSize, clHexa.data());
    return pclOut->Add(clHexa.data(), static_cast<long>(2 * nSize)) ? 1 : 0;
}

void CNAConnectionDescription::s_StringHexaToBinary(const char* pszText, unsigned char* pbyOut,
                                                    unsigned long nSize) {
    __DepuisHexa(pszText, pbyOut, nSize);
}

void CNAConnectionDescription::s_StringHexaToBinary(const wchar_t* pszText, unsigned char* pbyOut,
                                                    unsigned long nSize) {
    __DepuisHexa(pszText, pbyOut, nSize);
}

int CNAConnectionDescription::s_bTimeToStringIncomplete(CNAError* /*pclError*/, CTStringConcatAW* pclOut,
                                                        const wchar_t* pszDigits, wchar_t cSeparator) {
    if (pclOut == nullptr) return 0;
    pclOut->Vide();
    if (pszDigits == nullptr) return 1;
    CTString clTexte;
    for (size_t i = 0; i < 9 && pszDigits[i]; ++i) {
        if (i == 2 || i == 4) clTexte.Add(L':');
        if (i == 6) clTexte.Add(cSeparator);
        clTexte.Add(pszDigits[i]);
    }
    return __bEcrit(pclOut, {clTexte.pszGet()}) ? 1 : 0;
}
