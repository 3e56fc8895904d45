// The digit texts of the date-time value, in 8-bit and wide characters.
#include <climits>
#include <cwchar>

#include "toolkit/cstring.h"
#include "toolkit/tstring.h"
#include "toolkit/vgbin.h"
#include "toolkit/xy_string.h"
#include "values/date_time.h"

namespace {

// The date-time text is the 8 date digits followed by the 9 time digits (8 + 9 = 17), so a time
// always starts at position 8. Local buffers take one more element for the terminator.
constexpr size_t kChiffresDateHeure = 17;
constexpr size_t kChiffresDate = 8;
constexpr size_t kChiffresHeure = 9;

// Compares code points, not the locale, so the same test serves 8-bit and wide characters; a
// negative char falls below '0' and is refused.
template <class T>
bool __bEstChiffre(T c) {
    return c >= '0' && c <= '9';
}

template <class T>
bool __bEstBlanc(T c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int __nBorne(int64_t n) {
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
}

// The number at the head of n characters as the C library's base-10 conversion reads it in the C
// locale (blanks, a sign, digits), held at the ends of the int range.
template <class T>
int __nLitNombre(const T* p, size_t n) {
    size_t i = 0;
    while (i < n && __bEstBlanc(p[i])) ++i;
    bool bNegatif = false;
    // At most one sign is consumed: after "+-5" the digit loop meets '-' at once and the result is
    // 0.
    if (i < n && (p[i] == '+' || p[i] == '-')) bNegatif = p[i++] == '-';
    int64_t nValeur = 0;
    for (; i < n && __bEstChiffre(p[i]); ++i) {
        // Once the value has passed INT_MAX the remaining digits are skipped without being added.
        // The largest value reached is therefore below INT_MAX * 10 + 10, which a 64-bit integer
        // holds, and __nBorne then brings it to the end of the int range.
        if (nValeur <= INT_MAX) nValeur = nValeur * 10 + (p[i] - '0');
    }
    return __nBorne(bNegatif ? -nValeur : nValeur);
}

template <class T>
int __nGetPropDateTime(const T* psz, size_t nPos, size_t nLen, int bEchelle) {
    if (psz == nullptr || psz[0] == 0 || nLen == 0) return 0;
    // Held at SIZE_MAX so that a very large nLen cannot wrap round and make the field look shorter
    // than its start.
    const size_t nFin = nLen > SIZE_MAX - nPos ? SIZE_MAX : nPos + nLen;
    // The scan starts at the head of the text, not at nPos, because nPos may lie beyond the
    // terminator. It stops at nFin, so a long text is not read further than the field.
    size_t nTexte = 0;
    while (nTexte < nFin && psz[nTexte] != 0) ++nTexte;
    if (nTexte >= nFin) return __nLitNombre(psz + nPos, nLen);
    if (!bEchelle || nTexte <= nPos) return 0;
    int64_t nValeur = __nLitNombre(psz + nPos, nTexte - nPos);
    // One multiplication for each missing character: "5" read at 0 over 3 characters has nManque =
    // 2 and gives 500. The loop ends early on 0 or on an end of the int range, as further steps
    // would change nothing; a huge nLen thus costs only a few turns.
    for (size_t nManque = nFin - nTexte;
         nManque > 0 && nValeur != 0 && nValeur != INT_MAX && nValeur != INT_MIN; --nManque) {
        nValeur = __nBorne(nValeur * 10);
    }
    return static_cast<int>(nValeur);
}

template <class T>
void __SetPropDateTime(T* psz, size_t nPos, size_t nLen, int nValeur, size_t nTotal) {
    // Written as a subtraction after the first test so that nPos + nLen cannot overflow.
    if (nLen <= nTotal && nPos <= nTotal - nLen) {
        // The magnitude is taken in unsigned 64-bit arithmetic, which also holds for INT_MIN; the
        // sign itself is not written.
        uint64_t n = nValeur < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(nValeur))
                                 : static_cast<uint64_t>(nValeur);
        // Filled from the right, so excess high digits are lost: 12345 in a field of 4 gives 2345,
        // and 7 in a field of 2 gives 07.
        for (size_t i = nPos + nLen; i > nPos; --i) {
            psz[i - 1] = static_cast<T>('0' + n % 10);
            n /= 10;
        }
    } else {
        for (size_t i = nPos; i < nTotal; ++i) psz[i] = '0';
    }
    // Written in both cases, so the buffer needs nTotal + 1 elements. Characters between the end
    // of the field and nTotal keep what the caller had there.
    psz[nTotal] = 0;
}

// The length, counted no further than nMax. Callers pass one more than the length they test for,
// which answers "longer than 8?" without reading the whole text. Null counts as empty.
template <class T>
size_t __nLongueurBornee(const T* psz, size_t nMax) {
    size_t n = 0;
    if (psz)
        while (n < nMax && psz[n] != 0) ++n;
    return n;
}

// -1, 0 or 1 from a difference.
int __nSigne(int64_t n) {
    return n > 0 ? 1 : n < 0 ? -1 : 0;
}

// Null and empty are the same here. Equality over the shorter length is not transitive: "2024"
// equals both "202401" and "202402", which differ from each other, so this cannot serve as a
// sorting order.
int __nComparePartiel(const wchar_t* pszA, const wchar_t* pszB) {
    const bool bVideA = pszA == nullptr || pszA[0] == 0;
    const bool bVideB = pszB == nullptr || pszB[0] == 0;
    if (bVideA) return bVideB ? 0 : -1;
    if (bVideB) return 1;
    const size_t nA = wcslen(pszA), nB = wcslen(pszB);
    return __nSigne(wcsncmp(pszA, pszB, nA < nB ? nA : nB));
}

}  // namespace

// --- Fields ---------------------------------------------------------------------------------------

int CDateTimeBase::nGetPropDateTime(const wchar_t* psz, size_t nPos, size_t nLen, int bEchelle) {
    return __nGetPropDateTime(psz, nPos, nLen, bEchelle);
}

int CDateTimeBase::nGetPropDateTime(const char* psz, size_t nPos, size_t nLen, int bEchelle) {
    return __nGetPropDateTime(psz, nPos, nLen, bEchelle);
}

void CDateTimeBase::SetPropDateTime(char* psz, size_t nPos, size_t nLen, int nValeur, size_t nTotal) {
    __SetPropDateTime(psz, nPos, nLen, nValeur, nTotal);
}

void CDateTimeBase::SetPropDateTime(wchar_t* psz, size_t nPos, size_t nLen, int nValeur, size_t nTotal) {
    __SetPropDateTime(psz, nPos, nLen, nValeur, nTotal);
}

// --- Writing --------------------------------------------------------------------------------------

template <class T>
void CDateTimeBase::_VersChiffres(T* psz, size_t nDebut, size_t nFin) const {
    // Each remainder drops the larger units before dividing: 45296789 gives 12 hours, 34 minutes,
    // 56 seconds and 789 milliseconds.
    const uint32_t nHeure = m_dwMilli / 3600000, nMinute = m_dwMilli % 3600000 / 60000,
                   nSeconde = m_dwMilli % 60000 / 1000, nMilli = m_dwMilli % 1000;
    // The index in this table is the position in the 17-digit text. The % 10 on the leading digits
    // of year, month, day and hour keeps every entry a single digit even when an unchecked value
    // is stored, such as a month of 255 or an hour above 99.
    const uint32_t tabChiffres[kChiffresDateHeure] = {
        m_wAnnee / 1000u % 10, m_wAnnee / 100u % 10, m_wAnnee / 10u % 10,
        m_wAnnee % 10u,        m_byMois / 10u % 10,  m_byMois % 10u,
        m_byJour / 10u % 10,   m_byJour % 10u,       nHeure / 10 % 10,
        nHeure % 10,           nMinute / 10,         nMinute % 10,
        nSeconde / 10,         nSeconde % 10,        nMilli / 100,
        nMilli / 10 % 10,      nMilli % 10};
    // The output starts at psz[0] whatever nDebut is, which lets nVersHeure write the time alone
    // from the same table.
    for (size_t i = nDebut; i < nFin; ++i) psz[i - nDebut] = static_cast<T>('0' + tabChiffres[i]);
    // The caller's buffer must hold nFin - nDebut + 1 characters; an empty range writes just the
    // terminator.
    psz[nFin - nDebut] = 0;
}

void CDateTimeBase::VersChaine(char* psz, size_t n) const {
    _VersChiffres(psz, 0, n < kChiffresDateHeure ? n : kChiffresDateHeure);
}

void CDateTimeBase::VersChaine(wchar_t* psz, size_t n) const {
    _VersChiffres(psz, 0, n < kChiffresDateHeure ? n : kChiffresDateHeure);
}

int CDateTimeBase::nVersDate(char* psz, size_t n) const {
    _VersChiffres(psz, 0, n < kChiffresDate ? n : kChiffresDate);
    return DATETIME_OK;
}

int CDateTimeBase::nVersDate(wchar_t* psz, size_t n) const {
    _VersChiffres(psz, 0, n < kChiffresDate ? n : kChiffresDate);
    return DATETIME_OK;
}

int CDateTimeBase::nVersHeure(char* psz, size_t n) const {
    // n is limited before the offset is added, so a huge n cannot wrap the end position.
    _VersChiffres(psz, kChiffresDate, kChiffresDate + (n < kChiffresHeure ? n : kChiffresHeure));
    return DATETIME_OK;
}

int CDateTimeBase::nVersHeure(wchar_t* psz, size_t n) const {
    _VersChiffres(psz, kChiffresDate, kChiffresDate + (n < kChiffresHeure ? n : kChiffresHeure));
    return DATETIME_OK;
}

wchar_t* CDateTimeBase::pszCreeChaine() const {
    wchar_t sz[kChiffresDateHeure + 1];
    VersChaine(sz, kChiffresDateHeure);
    return STR_pszCreateW(sz);
}

void CDateTimeBase::VersChaine(CTString* pcl) const {
    wchar_t sz[kChiffresDateHeure + 1];
    VersChaine(sz, kChiffresDateHeure);
    pcl->Set(sz);
}

CTString CDateTimeBase::VersChaine() const {
    CTString cl;
    VersChaine(&cl);
    return cl;
}

int CDateTimeBase::nVersChaine(CXYString<wchar_t>* pcl) const {
    wchar_t sz[kChiffresDateHeure + 1];
    VersChaine(sz, kChiffresDateHeure);
    return pcl->nAffecteConversion(sz, static_cast<int>(kChiffresDateHeure));
}

int CDateTimeBase::nVersBinaire(CVGBIN* pcl, unsigned /*nInutilise*/) const {
    char sz[kChiffresDateHeure + 1];
    VersChaine(sz, kChiffresDateHeure);
    // The length excludes the terminator: the binary receives 17 digit bytes and no zero byte.
    return pcl->nAssign(reinterpret_cast<const unsigned char*>(sz), static_cast<int>(kChiffresDateHeure));
}

CTString CDateTimeBase::VersChaineFormate() const {
    // Fields have no fixed width, for example 2024-1-5 3:4:5,6, so the result does not suit the
    // readers here, which work by position.
    CTString cl;
    cl.printf(L"%d-%d-%d %d:%d:%d,%d", m_wAnnee, m_byMois, m_byJour, nGetHeure(), nGetMinute(), nGetSeconde(),
              nGetMilli());
    return cl;
}

// --- Unchecked readers ----------------------------------------------------------------------------

template <class T>
void CDateTimeBase::__SetPartieDate(const T* psz) {
    // A field the text does not fully hold reads as 0: "202401" gives year 2024, month 1, day 0.
    // Null or empty text gives the empty date.
    m_wAnnee = static_cast<uint16_t>(nGetPropDateTime(psz, 0, 4, 0));
    m_byMois = static_cast<uint8_t>(nGetPropDateTime(psz, 4, 2, 0));
    m_byJour = static_cast<uint8_t>(nGetPropDateTime(psz, 6, 2, 0));
}

// psz points at the hour, not at the start of a date-time text. Nothing is range-checked: "250000"
// stores 90000000, more than a day's milliseconds, and nGetHeure then answers 25.
template <class T>
void CDateTimeBase::__SetPartieHeure(const T* psz) {
    // Scaling turns a short fraction into milliseconds: "5" gives 500, "45" gives 450 and "045"
    // gives 45.
    int64_t nFraction = nGetPropDateTime(psz, 6, 3, 1);
    if (nFraction == 0) nFraction = static_cast<int64_t>(nGetPropDateTime(psz, 6, 2, 1)) * 10;
    if (nFraction == 0) nFraction = static_cast<int64_t>(nGetPropDateTime(psz, 6, 1, 0)) * 100;
    m_dwMilli =
        static_cast<uint32_t>(static_cast<int64_t>(nGetPropDateTime(psz, 0, 2, 0)) * 3600000 +
                              static_cast<int64_t>(nGetPropDateTime(psz, 2, 2, 0)) * 60000 +
                              static_cast<int64_t>(nGetPropDateTime(psz, 4, 2, 0)) * 1000 + nFraction);
}

// The template bodies are in this file and the header only declares them, so other files link
// against these instantiations. Another character type would need its own lines here.
template void CDateTimeBase::__SetPartieDate<char>(const char*);
template void CDateTimeBase::__SetPartieDate<wchar_t>(const wchar_t*);
template void CDateTimeBase::__SetPartieHeure<char>(const char*);
template void CDateTimeBase::__SetPartieHeure<wchar_t>(const wchar_t*);

void CDateTimeBase::FromString(const wchar_t* psz) {
    // Cleared first because a text of 8 characters or fewer never reaches __SetPartieHeure and
    // would otherwise keep the previous time of day.
    m_dwMilli = 0;
    __SetPartieDate(psz);
    if (__nLongueurBornee(psz, kChiffresDate + 1) > kChiffresDate) __SetPartieHeure(psz + kChiffresDate);
}

void CDateTimeBase::FromString(const char* psz) {
    m_dwMilli = 0;
    __SetPartieDate(psz);
    if (__nLongueurBornee(psz, kChiffresDate + 1) > kChiffresDate) __SetPartieHeure(psz + kChiffresDate);
}

// --- Checked readers ------------------------------------------------------------------------------

bool CDateTimeBase::__bSetPartieDateValide(const char* psz) {
    // Only the first 8 characters are examined; what follows is ignored, so a full date-time text
    // can be passed.
    if (__nLongueurBornee(psz, kChiffresDate) < kChiffresDate) return false;
    // Needed because nGetPropDateTime would accept blanks and signs inside a field.
    for (size_t i = 0; i < kChiffresDate; ++i)
        if (!__bEstChiffre(psz[i])) return false;
    const int nAnnee = nGetPropDateTime(psz, 0, 4, 0);
    const int nMois = nGetPropDateTime(psz, 4, 2, 0);
    const int nJour = nGetPropDateTime(psz, 6, 2, 0);
    // The month is tested before it is used to look up the month length. 20230229 is refused
    // because that February has 28 days, and as the fields are stored only afterwards, the old
    // date stays.
    if (nMois < 1 || nMois > 12 || nJour < 1 || nJour > s_nGetNbJourMois(nMois, nAnnee)) return false;
    m_wAnnee = static_cast<uint16_t>(nAnnee);
    m_byMois = static_cast<uint8_t>(nMois);
    m_byJour = static_cast<uint8_t>(nJour);
    return true;
}

bool CDateTimeBase::__bSetPartieHeureValide(const char* psz) {
    const size_t nTexte = __nLongueurBornee(psz, kChiffresHeure + 1);
    if (nTexte == 0) {
        m_dwMilli = 0;
        return true;
    }
    // A lone digit would leave half an hour, minute or second field. Odd lengths from 7 up are
    // fine, since those digits belong to the fraction.
    if (nTexte == 1 || nTexte == 3 || nTexte == 5) return false;
    // Zero-filled, so the copy is terminated wherever the loop stops and absent fields read as 0:
    // "12" is 12:00:00 and "1234" is 12:34:00.
    char szChiffres[kChiffresHeure + 1] = {};
    size_t n = 0;
    for (; n < nTexte && n < kChiffresHeure; ++n) {
        if (!__bEstChiffre(psz[n])) {
            // Within the first six characters a non-digit refuses the whole text; later it just
            // ends the fraction, so "123456Z" is 12:34:56 with no milliseconds.
            if (n < 6) return false;
            break;
        }
        szChiffres[n] = psz[n];
    }
    const int nHeure = nGetPropDateTime(szChiffres, 0, 2, 0);
    const int nMinute = nGetPropDateTime(szChiffres, 2, 2, 0);
    const int nSeconde = nGetPropDateTime(szChiffres, 4, 2, 0);
    int nMilli = 0;
    // n is the number of digits kept, which sets the weight of the fraction: "1234565" gives 500,
    // "12345645" gives 450 and "123456789" gives 789. With 6 digits or fewer it stays 0.
    if (n == 7) nMilli = nGetPropDateTime(szChiffres, 6, 1, 0) * 100;
    if (n == 8) nMilli = nGetPropDateTime(szChiffres, 6, 2, 1) * 10;
    if (n == 9) nMilli = nGetPropDateTime(szChiffres, 6, 3, 1);
    if (nHeure > 23 || nMinute > 59 || nSeconde > 59 || nMilli > 999) return false;
    _SetPartiesHeure(static_cast<uint32_t>(nHeure), static_cast<uint32_t>(nMinute),
                     static_cast<uint32_t>(nSeconde), static_cast<uint32_t>(nMilli));
    return true;
}

namespace {

// The first (at most 17) bytes of a binary as a terminated 8-bit text.
void __TexteDuBinaire(const CVGBIN* pcl, char (&sz)[kChiffresDateHeure + 1]) {
    size_t n = pcl ? static_cast<size_t>(pcl->nGetTaille()) : 0;
    if (n > kChiffresDateHeure) n = kChiffresDateHeure;
    for (size_t i = 0; i < n; ++i) sz[i] = static_cast<char>(pcl->pbyGet()[i]);
    sz[n] = 0;
}

}  // namespace

void CDateTimeBase::DepuisBinaire(const CVGBIN* pcl, unsigned /*nInutilise*/) {
    char sz[kChiffresDateHeure + 1];
    __TexteDuBinaire(pcl, sz);
    m_dwMilli = 0;
    __SetPartieDate(sz);
    if (__nLongueurBornee(sz, kChiffresDate + 1) > kChiffresDate) __SetPartieHeure(sz + kChiffresDate);
}

int CDateTimeBase::nDepuisBinaireValide(const CVGBIN* pcl, unsigned /*nInutilise*/) {
    char sz[kChiffresDateHeure + 1];
    __TexteDuBinaire(pcl, sz);
    // Done before any check, so the time is midnight after either error. On
    // DATETIME_ERR_DATE_INVALIDE the old date remains; on DATETIME_ERR_HEURE_INVALIDE the new date
    // is already stored.
    m_dwMilli = 0;
    if (!__bSetPartieDateValide(sz)) return DATETIME_ERR_DATE_INVALIDE;
    // Exactly 8 characters is a plain date and succeeds. With 9, the single time digit is refused
    // by __bSetPartieHeureValide, giving the time error.
    if (__nLongueurBornee(sz, kChiffresDate + 1) > kChiffresDate &&
        !__bSetPartieHeureValide(sz + kChiffresDate))
        return DATETIME_ERR_HEURE_INVALIDE;
    return DATETIME_OK;
}

// --- System records -------------------------------------------------------------------------------

int CDateTimeBase::nDateVersSysteme(const wchar_t* psz, SYSTEMTIME* pstTime) {
    pstTime->wYear = static_cast<WORD>(nGetPropDateTime(psz, 0, 4, 0));
    pstTime->wMonth = static_cast<WORD>(nGetPropDateTime(psz, 4, 2, 0));
    pstTime->wDay = static_cast<WORD>(nGetPropDateTime(psz, 6, 2, 0));
    // The week day field is not written, here or in nHeureVersSysteme, and keeps the caller's
    // value.
    pstTime->wHour = pstTime->wMinute = pstTime->wSecond = pstTime->wMilliseconds = 0;
    return DATETIME_OK;
}

int CDateTimeBase::nHeureVersSysteme(const wchar_t* psz, SYSTEMTIME* pstTime) {
    pstTime->wYear = pstTime->wMonth = pstTime->wDay = 0;
    pstTime->wHour = static_cast<WORD>(nGetPropDateTime(psz, 0, 2, 0));
    pstTime->wMinute = static_cast<WORD>(nGetPropDateTime(psz, 2, 2, 0));
    pstTime->wSecond = static_cast<WORD>(nGetPropDateTime(psz, 4, 2, 0));
    pstTime->wMilliseconds = static_cast<WORD>(nGetPropDateTime(psz, 6, 3, 1));
    return DATETIME_OK;
}

// --- Comparing with partial texts -----------------------------------------------------------------

int CDateTimeBase::nCompareDate(const wchar_t* pszA, const wchar_t* pszB) {
    // The digits run from year to day at fixed widths, so comparing characters also compares dates
    // in time order.
    return __nComparePartiel(pszA, pszB);
}

int CDateTimeBase::nCompareHeure(const wchar_t* pszA, const wchar_t* pszB) {
    return __nComparePartiel(pszA, pszB);
}

int CDateTimeBase::nCompare(const CDateTimeBase* pcl, const wchar_t* psz) {
    // The widths in the format are minimums, so out-of-range fields can exceed 17 characters, for
    // example a five-digit year; 64 leaves ample room for the largest values the fields can hold.
    wchar_t sz[64];
    swprintf(sz, sizeof(sz) / sizeof(sz[0]), L"%04d%02d%02d%02d%02d%02d%03d", pcl->m_wAnnee, pcl->m_byMois,
             pcl->m_byJour, pcl->nGetHeure(), pcl->nGetMinute(), pcl->nGetSeconde(), pcl->nGetMilli());
    // The value's text is never empty, so a null or empty psz answers 1. Against "2024", any
    // moment of that year answers 0.
    return nCompareDate(sz, psz);
}
