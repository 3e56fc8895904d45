#include "values/duration.h"

#include <cwchar>

#include "toolkit/cstring.h"
#include "toolkit/vgbin.h"
#include "toolkit/xy_string.h"
#include "values/date_time.h"

namespace {

constexpr int64_t kMilliParJour = 86400000;
constexpr int64_t kMilliParHeure = 3600000;
constexpr int64_t kMilliParMinute = 60000;
constexpr int64_t kMilliParSeconde = 1000;

// The known formats with the days as a 64-bit count: a day count past the int range still writes
// its true digits.
constexpr const wchar_t* kFormatMillieme64 = L"%llu%02u%02u%02u%03u";
constexpr const wchar_t* kFormatCentieme64 = L"%llu%02u%02u%02u%02u";

bool __bEstFormat(const wchar_t* pszFormat, const wchar_t* pszConnu) {
    return pszFormat == pszConnu || (pszFormat != nullptr && wcscmp(pszFormat, pszConnu) == 0);
}

// --- Reading digit texts --------------------------------------------------------------------------

// The days in front of the fixed fields, read as the field reader reads numbers (blanks, a sign,
// digits up to the first non-digit) but on 64 bits; false when they do not fit.
bool __bLitJours(const wchar_t* psz, size_t n, int64_t* pnJours) {
    size_t i = 0;
    while (i < n && (psz[i] == L' ' || (psz[i] >= L'\t' && psz[i] <= L'\r'))) ++i;
    int64_t nSigne = 1;
    if (i < n && (psz[i] == L'+' || psz[i] == L'-')) nSigne = psz[i++] == L'-' ? -1 : 1;
    int64_t nValeur = 0;
    for (; i < n && psz[i] >= L'0' && psz[i] <= L'9'; ++i) {
        if (__builtin_mul_overflow(nValeur, 10, &nValeur) ||
            __builtin_add_overflow(nValeur, static_cast<int64_t>(psz[i] - L'0'), &nValeur))
            return false;
    }
    *pnJours = nValeur * nSigne;
    return true;
}

int __nDepuisChiffres(const wchar_t* psz, size_t nChiffresFraction, int64_t nEchelleFraction,
                      int64_t* pnDuree) {
    if (psz == nullptr) return DUREE_ERR_TEXTE;
    bool bNegatif = false;
    if (*psz == L'+' || *psz == 0xFF0B) {
        ++psz;
    } else if (*psz == L'-' || *psz == 0xFF0D) {
        bNegatif = true;
        ++psz;
    }
    const size_t nFixe = 6 + nChiffresFraction;
    const size_t n = wcslen(psz);
    if (n <= nFixe) return DUREE_ERR_TEXTE;
    const size_t nJours = n - nFixe;
    // The fixed fields are small; the days may be any number the 64-bit count holds. The sign is
    // applied to each part before the sum, so that the most negative duration reads back too.
    const int64_t nSigne = bNegatif ? -1 : 1;
    const int64_t nPetits =
        CDateTimeBase::nGetPropDateTime(psz, nJours, 2, 0) * kMilliParHeure +
        CDateTimeBase::nGetPropDateTime(psz, nJours + 2, 2, 0) * kMilliParMinute +
        CDateTimeBase::nGetPropDateTime(psz, nJours + 4, 2, 0) * kMilliParSeconde +
        CDateTimeBase::nGetPropDateTime(psz, nJours + 6, nChiffresFraction, 0) * nEchelleFraction;
    int64_t nJoursLus = 0, nDuree = 0;
    if (!__bLitJours(psz, nJours, &nJoursLus) ||
        __builtin_mul_overflow(nJoursLus * nSigne, kMilliParJour, &nDuree) ||
        __builtin_add_overflow(nDuree, nPetits * nSigne, &nDuree))
        return DUREE_ERR_TEXTE;
    *pnDuree = nDuree;
    return DUREE_OK;
}

// --- Reading words --------------------------------------------------------------------------------

enum eUNITE { UNITE_JOUR, UNITE_HEURE, UNITE_MINUTE, UNITE_SECONDE, UNITE_MILLI, UNITE_CENTIEME };

struct STUnite {
    int nRang;            // units may only go down this order; milliseconds and hundredths share the last
    int64_t nValeur;      // milliseconds of one
    int64_t nSuperieure;  // milliseconds of the next larger unit, whose multiples are kept (0: none)
    int64_t nMax;         // bound of a unit that is not the first
};

constexpr STUnite ktabUnites[] = {
    {0, kMilliParJour, 0, INT64_MAX},
    {1, kMilliParHeure, kMilliParJour, 23},
    {2, kMilliParMinute, kMilliParHeure, 60},
    {3, kMilliParSeconde, kMilliParMinute, 60},
    {4, 1, kMilliParSeconde, 999},
    {4, 10, kMilliParSeconde, 99},
};

// The gathering of a number's digits stops counting here; a longer number is out of range.
constexpr size_t kChiffresMax = 101;

int __nChiffre(wchar_t c) {
    if (c >= L'0' && c <= L'9') return static_cast<int>(c - L'0');
    if (c >= 0xFF10 && c <= 0xFF19) return static_cast<int>(c - 0xFF10);
    return -1;
}

bool __bSeparateur(wchar_t c) {
    return c == L' ' || c == 0xA0 || c == L'\t' || c == L'_' || c == 0xFF3F;
}

// A full-width form of an ASCII character as that character.
wchar_t __cAscii(wchar_t c) {
    return c >= 0xFF01 && c <= 0xFF5E ? static_cast<wchar_t>(c - 0xFEE0) : c;
}

bool __bFinUnite(wchar_t c) {
    switch (c) {
        case 0:
        case L'\n':
        case L'\r':
        case L' ':
        case 0xA0:
        case L')':
        case L',':
        case L';':
        case L'>':
        case L']':
        case 0x3001:
        case 0x3011:
        case 0xFF09:
        case 0xFF0C:
        case 0xFF1B:
        case 0xFF1E:
        case 0xFF3D:
            return true;
        default:
            return __nChiffre(c) >= 0;
    }
}

// The unit written at p: its length (0 when there is none).
size_t __nUnite(const wchar_t* p, eUNITE* peUnite) {
    const wchar_t c0 = __cAscii(p[0]);
    const wchar_t c1 = c0 != 0 ? __cAscii(p[1]) : 0;
    const wchar_t c2 = c1 != 0 ? __cAscii(p[2]) : 0;
    if (c0 == L'm' && c1 == L'i' && c2 == L'n') {
        *peUnite = UNITE_MINUTE;
        return 3;
    }
    if ((c0 == L'm' || c0 == L'c') && c1 == L's') {
        *peUnite = c0 == L'm' ? UNITE_MILLI : UNITE_CENTIEME;
        return 2;
    }
    if (c0 == L'd' || c0 == L'j' || c0 == L'h' || c0 == L's') {
        *peUnite = c0 == L'h' ? UNITE_HEURE : c0 == L's' ? UNITE_SECONDE : UNITE_JOUR;
        return 1;
    }
    return 0;
}

// Reads the number at p (digits, groups joined by separators) into *pnValeur, held at INT64_MAX
// when it is longer than the gathering allows or does not fit. Answers the position after it.
const wchar_t* __pszLitNombre(const wchar_t* p, int64_t* pnValeur) {
    int64_t nValeur = 0;
    size_t nChiffres = 0;
    while (__nChiffre(*p) >= 0) {
        for (; __nChiffre(*p) >= 0; ++p) {
            if (++nChiffres > kChiffresMax || __builtin_mul_overflow(nValeur, 10, &nValeur) ||
                __builtin_add_overflow(nValeur, __nChiffre(*p), &nValeur))
                nValeur = INT64_MAX;
        }
        const wchar_t* q = p;
        while (__bSeparateur(*q)) ++q;
        if (q == p || __nChiffre(*q) < 0) break;
        p = q;
    }
    *pnValeur = nValeur;
    return p;
}

}  // namespace

int CDureeBase::nCompare(const CDureeBase* pclA, const CDureeBase* pclB) {
    if (pclA->m_llDuree == pclB->m_llDuree) return 0;
    return pclA->m_llDuree > pclB->m_llDuree ? 1 : -1;
}

// --- Writing --------------------------------------------------------------------------------------

int CDureeBase::__nVersChaine(wchar_t* psz, const wchar_t* pszFormat, size_t nPlace) const {
    const bool bNegatif = m_llDuree < 0;
    const uint64_t nValeur =
        bNegatif ? 0 - static_cast<uint64_t>(m_llDuree) : static_cast<uint64_t>(m_llDuree);
    const bool bCentieme = __bEstFormat(pszFormat, ms_cpszFormatAffichageCentieme);
    // The fraction is rounded on the magnitude, so that a negative duration writes the same digits
    // as its opposite, and a rounding to the next whole second carries into the larger units.
    const uint64_t nFraction =
        bCentieme ? (nValeur / 10 + (nValeur % 10 >= 5 ? 1 : 0)) % 100 : nValeur % 1000;
    const uint64_t nSecondes =
        bCentieme ? (nValeur / 10 + (nValeur % 10 >= 5 ? 1 : 0)) / 100 : nValeur / 1000;
    const uint64_t nJours = nSecondes / 86400;
    const unsigned nHeures = static_cast<unsigned>(nSecondes / 3600 % 24);
    const unsigned nMinutes = static_cast<unsigned>(nSecondes / 60 % 60);
    const unsigned nSec = static_cast<unsigned>(nSecondes % 60);

    if (psz == nullptr) return -1;
    if (bNegatif && nPlace == 0) {
        psz[0] = 0;
        return -1;
    }
    const size_t nSigne = bNegatif ? 1 : 0;
    if (bNegatif) psz[0] = L'-';
    int n = 0;
    if (bCentieme || __bEstFormat(pszFormat, ms_pcszFormatAffichageMillieme) || pszFormat == nullptr) {
        n = swprintf(psz + nSigne, nPlace - nSigne + 1, bCentieme ? kFormatCentieme64 : kFormatMillieme64,
                     static_cast<unsigned long long>(nJours), nHeures, nMinutes, nSec,
                     static_cast<unsigned>(nFraction));
    } else {
        const int nJoursInt = nJours > INT32_MAX ? INT32_MAX : static_cast<int>(nJours);
        n = swprintf(psz + nSigne, nPlace - nSigne + 1, pszFormat, nJoursInt, static_cast<int>(nHeures),
                     static_cast<int>(nMinutes), static_cast<int>(nSec), static_cast<int>(nFraction));
    }
    // A text that fills the room with no place left for its terminator did not fit either (the
    // Windows run time answers its length then).
    if (n < 0 || static_cast<size_t>(n) > nPlace - nSigne) {
        psz[0] = 0;
        return -1;
    }
    return n + static_cast<int>(nSigne);
}

void CDureeBase::VersChaine(char (&sz)[TAILLE_CHAINE_MAX + 1]) const {
    wchar_t szW[TAILLE_CHAINE_MAX + 1];
    const int n = __nVersChaine(szW, ms_pcszFormatAffichageMillieme, TAILLE_CHAINE_MAX);
    int i = 0;
    for (; i < n; ++i) sz[i] = static_cast<char>(szW[i]);
    sz[i] = 0;
}

wchar_t* CDureeBase::pszCreeChaine() const {
    wchar_t sz[TAILLE_CHAINE_MAX + 1];
    __nVersChaine(sz, ms_pcszFormatAffichageMillieme, TAILLE_CHAINE_MAX);
    return STR_pszCreateW(sz);
}

int CDureeBase::nVersChaine(CXYString<wchar_t>* pcl) const {
    wchar_t sz[TAILLE_CHAINE_MAX + 1];
    const int n = __nVersChaine(sz, ms_pcszFormatAffichageMillieme, TAILLE_CHAINE_MAX);
    return pcl->nAffecteConversion(sz, n < 0 ? 0 : n);
}

int CDureeBase::nVersChaineCentieme(CXYString<wchar_t>* pcl) const {
    wchar_t sz[TAILLE_CHAINE_MAX + 1];
    const int n = __nVersChaine(sz, ms_cpszFormatAffichageCentieme, TAILLE_CHAINE_MAX);
    return pcl->nAffecteConversion(sz, n < 0 ? 0 : n);
}

int CDureeBase::nVersBinaire(CVGBIN* pcl, unsigned /*nInutilise*/) const {
    wchar_t sz[TAILLE_CHAINE_MAX + 1];
    const int n = __nVersChaine(sz, ms_pcszFormatAffichageMillieme, TAILLE_CHAINE_MAX);
    unsigned char aby[TAILLE_CHAINE_MAX];
    for (int i = 0; i < n; ++i) aby[i] = static_cast<unsigned char>(sz[i]);
    return pcl->nAssign(aby, n < 0 ? 0 : n);
}

// --- Reading --------------------------------------------------------------------------------------

int CDureeBase::nDepuisChaine(const wchar_t* psz) {
    return __nDepuisChiffres(psz, 3, 1, &m_llDuree);
}

int CDureeBase::nDepuisChaineCentieme(const wchar_t* psz) {
    return __nDepuisChiffres(psz, 2, 10, &m_llDuree);
}

int CDureeBase::nDepuisBinaire(const CVGBIN* pcl, unsigned /*nInutilise*/) {
    wchar_t sz[TAILLE_CHAINE_MAX + 1];
    int n = pcl ? pcl->nGetTaille() : 0;
    if (n > static_cast<int>(TAILLE_CHAINE_MAX)) n = static_cast<int>(TAILLE_CHAINE_MAX);
    for (int i = 0; i < n; ++i) sz[i] = static_cast<wchar_t>(static_cast<signed char>(pcl->pbyGet()[i]));
    sz[n] = 0;
    return nDepuisChaine(sz);
}

int CDureeBase::nDepuisChaineNaturelle(const wchar_t* psz, const wchar_t** ppszFin) {
    m_llDuree = 0;
    if (ppszFin) *ppszFin = psz;
    if (psz == nullptr) return DUREE_AUCUNE_UNITE;
    bool bUnite = false;
    int nRang = 0;
    const wchar_t* p = psz;
    for (;;) {
        int64_t nNombre = 0;
        const wchar_t* q = __pszLitNombre(p, &nNombre);
        while (__bSeparateur(*q)) ++q;
        eUNITE eUnite = UNITE_JOUR;
        const size_t nLongueur = __nUnite(q, &eUnite);
        if (nLongueur == 0 || !__bFinUnite(q[nLongueur])) break;
        const STUnite& stUnite = ktabUnites[eUnite];
        if (stUnite.nRang < nRang && stUnite.nRang != 4) break;  // a unit larger than the last one
        const wchar_t* pApres = q + nLongueur;

        const int64_t nGarde = stUnite.nSuperieure != 0 ? m_llDuree - m_llDuree % stUnite.nSuperieure
                                                        : m_llDuree % kMilliParJour;
        int64_t nPart = 0, nDuree = 0;
        if ((bUnite && nNombre > stUnite.nMax) || __builtin_mul_overflow(nNombre, stUnite.nValeur, &nPart) ||
            __builtin_add_overflow(nGarde, nPart, &nDuree)) {
            if (ppszFin) *ppszFin = pApres;
            return DUREE_ERR_TEXTE;
        }
        m_llDuree = nDuree;
        bUnite = true;
        nRang = stUnite.nRang;
        if (ppszFin) *ppszFin = pApres;
        p = pApres;
        while (__bSeparateur(*p)) ++p;
    }
    return bUnite ? DUREE_OK : DUREE_AUCUNE_UNITE;
}
