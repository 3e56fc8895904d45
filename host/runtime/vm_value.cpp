/*
 * Converts typed memory areas to one neutral value, CValeurVM, and back. nLitValeur decodes an
 * area by its type code into a family plus the fields that family uses; nVersTexte, nVersExact,
 * nVersReel and nVersBooleen then give that value as text, exact number, double or boolean.
 * nEcritValeur clears the target area, picks a writer by the target's family, and the writer pulls
 * what it needs through those four or straight from the fields. Some targets leave a pointer to
 * allocated memory in the area, which LibereZone releases given the same type code. nConvertit
 * chains the three steps on a local area: write, read back, release.
 */
#include "host/runtime/vm_value.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include "host/runtime/locale_service.h"
#include "host/runtime/string_allocator.h"
#include "host/runtime/text_codec.h"
#include "host/runtime/vm_decimal.h"

namespace tavrin {
namespace {

// Value areas sit wherever their owner puts them: read and write them byte-wise.
template <class T>
T __Lit(const void* p) {
    // A copy rather than a dereferenced cast, because the area may not be aligned for T. T has to
    // be a type that can be copied as raw bytes.
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void __Ecrit(void* p, const T& v) {
    memcpy(p, &v, sizeof v);
}

// This lies above 0x10FFFF, the last Unicode code point, so a valid character cannot be mistaken
// for it. It stays as the last element of sTexte while bMarqueur is set.
constexpr char32_t kMarqueurLarge = 0xFFFFFFFFu;
// 0xFF can also be an ordinary character of an 8-bit code page. For that reason __LitTexteAnsi
// takes it as the marker only when the buffer's flag is set too.
constexpr char kMarqueurAnsi = static_cast<char>(0xFF);

// Wide text is UTF-16 where wchar_t holds 2 bytes: a surrogate pair is one code point there, and
// the wide marker (every bit set) is the unit 0xFFFF.
constexpr bool kLargeUTF16 = sizeof(wchar_t) == 2;

// The marker is above 0x10FFFF, so it takes the plain branch and the cast cuts it to 0xFFFF on a
// 2-byte wchar_t.
std::wstring __sLarge(const std::u32string& s) {
    std::wstring sLarge;
    sLarge.reserve(s.size());
    for (const char32_t c : s) {
        if (kLargeUTF16 && c > 0xFFFF && c <= 0x10FFFF) {
            // U+1F600 minus 0x10000 is 0xF600; its upper bits, 0x3D, give the high unit 0xD83D.
            sLarge.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            // The subtraction can be left out here because 0x10000 has its low ten bits at zero:
            // U+1F600 gives 0x200, hence 0xDE00.
            sLarge.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
        } else {
            sLarge.push_back(static_cast<wchar_t>(c));
        }
    }
    return sLarge;
}

// Each char is widened as it stands, so the input must be pure ASCII. Where char is signed, a byte
// above 0x7F would become a huge code point.
std::u32string __sAscii(const std::string& s) {
    return std::u32string(s.begin(), s.end());
}

// Space, tab and no-break space count as blanks. A line break does not, so it survives the
// trimming and fails the digit checks that follow.
bool __bBlanc(char32_t c) {
    return c == ' ' || c == '\t' || c == 0xA0;
}

std::u32string __sSansBlancs(const std::u32string& s) {
    size_t i = 0, n = s.size();
    while (i < n && __bBlanc(s[i])) ++i;
    while (n > i && __bBlanc(s[n - 1])) --n;
    // For a text made only of blanks, i has reached n and the result is empty, which callers treat
    // like an empty text.
    return s.substr(i, n - i);
}

// An empty text passes, so callers that need digits must test the length themselves. __bLitHeure
// relies on this to read an empty time as midnight.
bool __bChiffres(const std::u32string& s) {
    for (char32_t c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Digits are not checked here: callers run __bChiffres first. Reading stops at the end of the
// text. For "20240315", position 4 and length 2 give 3.
int __nNombre(const std::u32string& s, size_t nPos, size_t nLongueur) {
    int n = 0;
    for (size_t i = nPos; i < nPos + nLongueur && i < s.size(); ++i)
        n = n * 10 + static_cast<int>(s[i] - '0');
    return n;
}

// Digits of a number written on a fixed width.
std::string __sChiffres(uint64_t n, int nLargeur) {
    // Starting from a string of zeros gives the left padding: 7 on a width of 3 is "007". Digits
    // beyond the width are dropped from the left, so the caller must pass a number that fits.
    std::string s(static_cast<size_t>(nLargeur), '0');
    for (int i = nLargeur - 1; i >= 0 && n > 0; --i, n /= 10)
        s[static_cast<size_t>(i)] = static_cast<char>('0' + n % 10);
    return s;
}

// --- Calendar -------------------------------------------------------------------------------------
// Leap years: every fourth year up to 1582, the Gregorian rule afterwards.

bool __bBissextile(int nAnnee) {
    if (nAnnee % 4 != 0) return false;
    // 1500 is therefore a leap year, while 1900 is not and 2000 is.
    if (nAnnee <= 1582) return true;
    return nAnnee % 100 != 0 || nAnnee % 400 == 0;
}

bool __bDateValide(int nAnnee, int nMois, int nJour) {
    static constexpr int anJours[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it serves as an index into anJours.
    if (nAnnee < 1 || nAnnee > 9999 || nMois < 1 || nMois > 12 || nJour < 1) return false;
    const int nMax = anJours[nMois - 1] + (nMois == 2 && __bBissextile(nAnnee) ? 1 : 0);
    return nJour <= nMax;
}

// A time text HHMMSSmmm of up to nine digits, completed with zeros on the right.
bool __bLitHeure(const std::u32string& s, uint32_t* pnMilli) {
    // The limit of nine digits also keeps the resize below from cutting anything off.
    if (s.size() > 9 || !__bChiffres(s)) return false;
    std::u32string sComplet = s;
    // "0930" becomes "093000000", which is 09:30 or 34,200,000 ms. "930" becomes "930000000",
    // whose hour is 93, and is refused. An empty text gives midnight.
    sComplet.resize(9, U'0');
    const int nHeure = __nNombre(sComplet, 0, 2), nMinute = __nNombre(sComplet, 2, 2),
              nSeconde = __nNombre(sComplet, 4, 2), nMilli = __nNombre(sComplet, 6, 3);
    if (nHeure > 23 || nMinute > 59 || nSeconde > 59) return false;
    *pnMilli = static_cast<uint32_t>(((nHeure * 60 + nMinute) * 60 + nSeconde) * 1000 + nMilli);
    return true;
}

// The hours are not reduced modulo 24, so nMilli has to be below one day; __sDuree takes the whole
// days out first. 34,200,000 gives back "093000000".
std::string __sHeure(uint32_t nMilli) {
    return __sChiffres(nMilli / 3600000, 2) + __sChiffres(nMilli / 60000 % 60, 2) +
           __sChiffres(nMilli / 1000 % 60, 2) + __sChiffres(nMilli % 1000, 3);
}

std::string __sDate(const STDateHeureVM& st) {
    // The fixed widths matter: date plus time makes exactly 17 digits, the longest form
    // __bLitDateHeure accepts, and it cuts its fields by position.
    return __sChiffres(st.nAnnee, 4) + __sChiffres(st.nMois, 2) + __sChiffres(st.nJour, 2);
}

// A date text of up to 8 digits; the complete ones must name a day of the calendar.
bool __bDateTexteValide(const std::u32string& s) {
    if (s.size() > 8 || !__bChiffres(s)) return false;
    // "202402" passes as an incomplete date and so does an empty text, while "20240230" is refused
    // because February 2024 has 29 days.
    return s.size() < 8 || __bDateValide(__nNombre(s, 0, 4), __nNombre(s, 4, 2), __nNombre(s, 6, 2));
}

// AAAAMMJJ followed by up to nine digits of time (completed with zeros on the right).
bool __bLitDateHeure(const std::u32string& s, STDateHeureVM* pst) {
    // Eight digits of date plus at most nine of time give the limit of 17. The lower bound also
    // makes the substr(8) below valid.
    if (s.size() < 8 || s.size() > 17 || !__bChiffres(s)) return false;
    const int nAnnee = __nNombre(s, 0, 4), nMois = __nNombre(s, 4, 2), nJour = __nNombre(s, 6, 2);
    uint32_t nMilli = 0;
    // A date alone leaves an empty time, hence midnight. *pst is filled only after both checks, so
    // a refused text leaves it unchanged.
    if (!__bDateValide(nAnnee, nMois, nJour) || !__bLitHeure(s.substr(8), &nMilli)) return false;
    pst->nAnnee = static_cast<uint16_t>(nAnnee);
    pst->nMois = static_cast<uint8_t>(nMois);
    pst->nJour = static_cast<uint8_t>(nJour);
    pst->nMilli = nMilli;
    return true;
}

// --- Durations: "-" for a negative one, the days, then HHMMSSmmm ----------------------------------

std::string __sDuree(int64_t nDuree) {
    // The negation is done on unsigned values because the lowest int64_t has no positive
    // counterpart: it comes out as 2^63 instead of overflowing.
    const uint64_t n = nDuree < 0 ? 0 - static_cast<uint64_t>(nDuree) : static_cast<uint64_t>(nDuree);
    // Built by appends: the same text prepended to a temporary trips a false -Wrestrict in GCC 12.
    std::string s = nDuree < 0 ? "-" : "";
    // The days take as many digits as they need, and the nine digits after them have a fixed
    // width, so the text can be cut from the right. -90,061,001 ms gives "-1010101001": 1 day,
    // then 01:01:01.001.
    s += std::to_string(n / 86400000);
    s += __sHeure(static_cast<uint32_t>(n % 86400000));
    return s;
}

int __nLitDuree(const std::u32string& sTexte, int64_t* pn) {
    std::u32string s = __sSansBlancs(sTexte);
    bool bNegatif = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        bNegatif = s[0] == '-';
        s.erase(0, 1);
    }
    // Ten digits is the minimum: one for the days, even when it is 0, and nine for the time.
    if (s.size() < 10 || !__bChiffres(s)) return VM_ERR_FORMAT;
    // The last nine digits are the time and whatever stands before them is the number of days.
    const size_t nJours = s.size() - 9;
    uint64_t nTotal = 0;
    for (size_t i = 0; i < nJours; ++i) {
        // Tested before the multiplication: up to this bound, ten times the total plus a digit of
        // 9 still fits in 64 bits.
        if (nTotal > (UINT64_MAX - 9) / 10) return VM_ERR_DEPASSEMENT;
        nTotal = nTotal * 10 + static_cast<uint64_t>(s[i] - '0');
    }
    const uint64_t nParties = static_cast<uint64_t>(__nNombre(s, nJours, 2)) * 3600000 +
                              static_cast<uint64_t>(__nNombre(s, nJours + 2, 2)) * 60000 +
                              static_cast<uint64_t>(__nNombre(s, nJours + 4, 2)) * 1000 +
                              static_cast<uint64_t>(__nNombre(s, nJours + 6, 3));
    // The bound is divided rather than the total multiplied, so the test itself cannot overflow.
    // nParties is at most a few hundred million, which keeps the subtraction from wrapping. A
    // magnitude within INT64_MAX can also be negated below.
    if (nTotal > (static_cast<uint64_t>(INT64_MAX) - nParties) / 86400000) return VM_ERR_DEPASSEMENT;
    nTotal = nTotal * 86400000 + nParties;
    *pn = bNegatif ? -static_cast<int64_t>(nTotal) : static_cast<int64_t>(nTotal);
    return VG_OK;
}

// --- UUIDs ----------------------------------------------------------------------------------------

std::string __sHexa(const std::string& sOctets) {
    static constexpr char szChiffres[] = "0123456789abcdef";
    std::string s;
    for (char c : sOctets) {
        // Without the unsigned cast, a byte above 0x7F could be negative and index before the
        // table. 0xAF gives 'a' then 'f'.
        const auto by = static_cast<unsigned char>(c);
        s.push_back(szChiffres[by >> 4]);
        s.push_back(szChiffres[by & 15]);
    }
    return s;
}

// Both cases of letter are accepted; -1 tells the caller that the character is not a hexadecimal
// digit.
int __nChiffreHexa(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

// Hexadecimal digits into bytes; separators where the form puts them.
bool __bLitHexa(const std::u32string& s, size_t nOctets, bool bSepare, std::string* psOctets) {
    // Bytes gather in a local string, so *psOctets keeps its content when the text turns out to be
    // invalid.
    std::string sOctets;
    size_t i = 0;
    for (size_t nOctet = 0; nOctet < nOctets; ++nOctet) {
        // Hyphens come before bytes 4, 6, 8 and 10, which gives the usual groups of 8, 4, 4, 4 and
        // 12 digits. With bSepare they are mandatory; without it a hyphen fails as a digit.
        if (bSepare && (nOctet == 4 || nOctet == 6 || nOctet == 8 || nOctet == 10)) {
            if (i >= s.size() || s[i] != '-') return false;
            ++i;
        }
        if (i + 2 > s.size()) return false;
        const int nHaut = __nChiffreHexa(s[i]), nBas = __nChiffreHexa(s[i + 1]);
        if (nHaut < 0 || nBas < 0) return false;
        sOctets.push_back(static_cast<char>(nHaut * 16 + nBas));
        i += 2;
    }
    // Anything left after the last byte makes the text invalid, so a longer text is not silently
    // cut.
    if (i != s.size()) return false;
    *psOctets = sOctets;
    return true;
}

// Needs at least 10 bytes or substr throws; a 128-bit UUID has 16, giving 32 digits and a text of
// 36 characters.
std::string __sUuidFormate(const std::string& sOctets) {
    const std::string s = __sHexa(sOctets);
    return s.substr(0, 8) + "-" + s.substr(8, 4) + "-" + s.substr(12, 4) + "-" + s.substr(16, 4) + "-" +
           s.substr(20);
}

// The length alone selects the form: 32 bare digits, 36 with hyphens, 38 with hyphens and braces.
// Blanks are not trimmed, so a surrounding space changes the length and ends in VM_ERR_FORMAT.
int __nLitUuid128(const std::u32string& s, std::string* psOctets) {
    bool bLu = false;
    if (s.size() == 32)
        bLu = __bLitHexa(s, 16, false, psOctets);
    else if (s.size() == 36)
        bLu = __bLitHexa(s, 16, true, psOctets);
    else if (s.size() == 38 && s.front() == '{' && s.back() == '}')
        bLu = __bLitHexa(s.substr(1, 36), 16, true, psOctets);
    return bLu ? VG_OK : VM_ERR_FORMAT;
}

// --- Texts out --------------------------------------------------------------------------------------

// The 8-bit bytes of a value for an 8-bit target; the marker, when the value ends with it, comes
// out as the 8-bit marker.
int __nOctetsAnsi(const CValeurVM& cl, int nCodePage, std::string* ps, bool* pbMarqueur) {
    *pbMarqueur = false;
    // Values that already are bytes go out unchanged, without passing through nCodePage. The
    // marker byte, if there is one, is still the last byte of sOctets.
    if (cl.eFamille == eFamilleVM::Binaire || (cl.eFamille == eFamilleVM::Texte && cl.bTexteAnsi)) {
        *ps = cl.sOctets;
        *pbMarqueur = cl.bMarqueur;
        return VG_OK;
    }
    std::u32string s;
    const int nStatus = nVersTexte(cl, &s);
    if (nStatus != VG_OK) return nStatus;
    if (cl.bMarqueur && !s.empty() && s.back() == kMarqueurLarge) {
        // The marker is no character and cannot go through a code page. It is taken off, the rest
        // is encoded, and the 8-bit marker is appended: "AB" plus marker ends as 41 42 FF in an
        // ASCII-based code page.
        s.pop_back();
        *ps = sVersCodePage(nCodePage, s);
        ps->push_back(kMarqueurAnsi);
        *pbMarqueur = true;
        return VG_OK;
    }
    *ps = sVersCodePage(nCodePage, s);
    return VG_OK;
}

int __nTampon(const void* p, size_t nOctets, int32_t nFlags, void* pZone) {
    // The size is tested while still a size_t, before the cast to 32 bits below could cut it.
    if (nOctets > CStrMemAlloc::MAX_SIZE) return VG_ERR_TROP_LONG;
    int nStatus = 0;
    void* pTampon = pCreeTampon(p, static_cast<uint32_t>(nOctets), &nStatus);
    if (nStatus != 0) return nStatus;
    SetFlagsTampon(pTampon, nFlags);
    // The pointer is stored last, so a failure leaves the area at the zeros nEcritValeur put
    // there. From here on the area owns the buffer, until LibereZone.
    __Ecrit(pZone, pTampon);
    return VG_OK;
}

template <class T>
int __nTexteAlloue(const T* p, size_t n, void* pZone) {
    // An empty text allocates nothing: the area stays a null pointer, which nLitValeur reads back
    // as an empty text.
    if (n == 0) return VG_OK;
    // The memory must come from malloc because LibereZone gives VG_PSTRA and VG_PSTRW areas to
    // free. The extra element holds the terminator.
    auto* pCopie = static_cast<T*>(malloc((n + 1) * sizeof(T)));
    if (pCopie == nullptr) return VM_ERR_MEMOIRE;
    memcpy(pCopie, p, n * sizeof(T));
    pCopie[n] = 0;
    __Ecrit(pZone, pCopie);
    return VG_OK;
}

int __nEcritTexteLarge(const CValeurVM& cl, uint16_t nType, void* pZone) {
    std::u32string s;
    const int nStatus = nVersTexte(cl, &s);
    if (nStatus != VG_OK) return nStatus;
    const std::wstring sLarge = __sLarge(s);
    // Tested on the UTF-32 text, since after __sLarge the marker may be only 0xFFFF. Only the
    // buffer types below can carry the resulting flag.
    const bool bMarqueur = cl.bMarqueur && !s.empty() && s.back() == kMarqueurLarge;
    switch (nType) {
        case VG_PSTRW:
            return __nTexteAlloue(sLarge.data(), sLarge.size(), pZone);
        case VG_CARW:
            // An empty text leaves the zero character from the cleared area. For "AB", 'A' is
            // stored and the remark tells that something was lost.
            if (!sLarge.empty()) __Ecrit(pZone, sLarge[0]);
            return sLarge.size() > 1 ? VG_REMARQUE_ARRONDI : VG_OK;
        default:
            // Buffer lengths are counted in bytes, hence the multiplication; nLitValeur divides by
            // the same size.
            return __nTampon(sLarge.data(), sLarge.size() * sizeof(wchar_t), bMarqueur ? 1 : 0, pZone);
    }
}

// Same shape as __nEcritTexteLarge, with __nOctetsAnsi reporting the marker separately because a
// final 0xFF byte alone does not prove one.
int __nEcritTexteAnsi(const CValeurVM& cl, uint16_t nType, int nCodePage, void* pZone) {
    std::string s;
    bool bMarqueur = false;
    const int nStatus = __nOctetsAnsi(cl, nCodePage, &s, &bMarqueur);
    if (nStatus != VG_OK) return nStatus;
    switch (nType) {
        case VG_PSTRA:
            return __nTexteAlloue(s.data(), s.size(), pZone);
        case VG_CARA:
            if (!s.empty()) __Ecrit(pZone, s[0]);
            // The length counts encoded bytes, so a character that takes several bytes in the code
            // page also gives the remark.
            return s.size() > 1 ? VG_REMARQUE_ARRONDI : VG_OK;
        default:
            return __nTampon(s.data(), s.size(), bMarqueur ? 1 : 0, pZone);
    }
}

// --- Other targets ----------------------------------------------------------------------------------

// A whole number into an integer area of type T: nStatus, or VM_ERR_DEPASSEMENT outside T's range.
template <class T>
int __nEcritEntierDe(const CNombreExact& clNombre, int nStatus, void* pZone) {
    // The value is first brought to 64 bits, then compared with T's own limits: 300 for a uint8_t
    // fits the first step and fails the second. Nothing is written on failure. On success the
    // caller's nStatus is handed back, which keeps its rounding remark.
    if constexpr (std::is_signed_v<T>) {
        int64_t n = 0;
        if (!clNombre.bVersEntier64(&n)) return VM_ERR_DEPASSEMENT;
        if constexpr (sizeof(T) < sizeof(int64_t))
            if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max())
                return VM_ERR_DEPASSEMENT;
        __Ecrit(pZone, static_cast<T>(n));
    } else {
        uint64_t u = 0;
        if (!clNombre.bVersNaturel64(&u)) return VM_ERR_DEPASSEMENT;
        if constexpr (sizeof(T) < sizeof(uint64_t))
            if (u > std::numeric_limits<T>::max()) return VM_ERR_DEPASSEMENT;
        __Ecrit(pZone, static_cast<T>(u));
    }
    return nStatus;
}

int __nEcritEntier(const CValeurVM& cl, uint16_t nType, void* pZone) {
    CNombreExact clNombre;
    int nStatus = nVersExact(cl, &clNombre);
    if (nStatus != VG_OK) return nStatus;
    bool bArrondi = false;
    // The fraction goes before the range check, since __nEcritEntierDe expects a whole number.
    // Losing it is reported as VG_REMARQUE_ARRONDI, not as an error.
    clNombre.Tronque(&bArrondi);
    nStatus = bArrondi ? VG_REMARQUE_ARRONDI : VG_OK;
    switch (nType) {
        case VG_I1:
            return __nEcritEntierDe<int8_t>(clNombre, nStatus, pZone);
        case VG_I2:
            return __nEcritEntierDe<int16_t>(clNombre, nStatus, pZone);
        case VG_I4:
            return __nEcritEntierDe<int32_t>(clNombre, nStatus, pZone);
        case VG_I8:
        case VG_I8_BIS:
            return __nEcritEntierDe<int64_t>(clNombre, nStatus, pZone);
        case VG_UI1:
            return __nEcritEntierDe<uint8_t>(clNombre, nStatus, pZone);
        case VG_UI2:
            return __nEcritEntierDe<uint16_t>(clNombre, nStatus, pZone);
        case VG_UI4:
            return __nEcritEntierDe<uint32_t>(clNombre, nStatus, pZone);
        default:  // VG_UI8, VG_UIX
            return __nEcritEntierDe<uint64_t>(clNombre, nStatus, pZone);
    }
}

int __nEcritMonetaire(const CValeurVM& cl, void* pZone) {
    CNombreExact clNombre;
    const int nStatus = nVersExact(cl, &clNombre);
    if (nStatus != VG_OK) return nStatus;
    bool bArrondi = false;
    // Currency is stored as a count of millionths, so the number is brought to six decimals first:
    // 1.5 becomes 1,500,000.
    if (!clNombre.bRameneA(6, &bArrondi)) return VM_ERR_DEPASSEMENT;
    // 80 bits in two's complement: the magnitude up to 2^79 - 1, or 2^79 for a negative value.
    CNaturel256 clLimite(1);
    clLimite.DecaleGauche(79);
    const int nComparaison = clNombre.clGetMagnitude().nCompare(clLimite);
    if (nComparaison > 0 || (nComparaison == 0 && !clNombre.bEstNegatif())) return VM_ERR_DEPASSEMENT;
    unsigned char aby[16];
    clNombre.clGetMagnitude().VersOctets16(aby);
    // The sign is applied over all 16 bytes before the low 10 are kept. The limit checked above
    // guarantees that the bytes cut off only repeat the sign. Minus one millionth gives ten bytes
    // of 0xFF.
    if (clNombre.bEstNegatif()) OpposeComplement16(aby);
    memcpy(pZone, aby, 10);
    return bArrondi ? VG_REMARQUE_ARRONDI : VG_OK;
}

int __nEcritReel(const CValeurVM& cl, uint16_t nType, void* pZone) {
    double d = 0;
    const int nStatus = nVersReel(cl, &d);
    if (nStatus != VG_OK) return nStatus;
    // An infinity is a value of its own when the source is one (a real, or a text that says so);
    // reached from a finite number it is an overflow.
    const bool bInfiniDemande =
        std::isinf(d) && (cl.eFamille == eFamilleVM::Reel || cl.eFamille == eFamilleVM::Texte);
    // The narrowing can create an infinity by itself: 1e300 is finite as a double but too large
    // for a float, so it ends in VM_ERR_DEPASSEMENT. An infinite real source is stored as it is. A
    // NaN passes both tests and is stored.
    if (nType == VG_R4) {
        const auto f = static_cast<float>(d);
        if (std::isinf(f) && !bInfiniDemande) return VM_ERR_DEPASSEMENT;
        __Ecrit(pZone, f);
        return VG_OK;
    }
    if (std::isinf(d) && !bInfiniDemande) return VM_ERR_DEPASSEMENT;
    __Ecrit(pZone, d);
    return VG_OK;
}

int __nEcritDecimal(const CValeurVM& cl, void* pZone) {
    CNombreExact clNombre;
    int nStatus = nVersExact(cl, &clNombre);
    if (nStatus != VG_OK) return nStatus;
    // The new decimal belongs to this function until it is stored in the area, so the failure path
    // below has to release it.
    auto* pclDecimal = static_cast<CDecimalVM*>(pclGetFabriqueVM()->piCreeDecimal(0));
    if (pclDecimal == nullptr) return VM_ERR_MEMOIRE;
    // A decimal keeps its precision and scale; other numbers take the digits they have.
    if (cl.bPrecisionPropre)
        nStatus = pclDecimal->nSetNombre(clNombre, cl.nPrecision, clNombre.nGetEchelle());
    else
        nStatus = pclDecimal->nSetNombre(clNombre);
    if (!VG_bSucces(nStatus)) {
        pclGetFabriqueVM()->LibereDecimal(pclDecimal);
        return nStatus;
    }
    // Stored as the interface pointer because nLitValeur and LibereZone read the area back as
    // IVMDecimal*. A pointer to the derived class need not have the same address.
    __Ecrit(pZone, static_cast<IVMDecimal*>(pclDecimal));
    return nStatus;
}

template <class T>
void __EcritChiffres(const std::u32string& s, size_t nMax, void* pZone) {
    // Ten elements cover the longest field, nine time digits plus a terminator. Zero filling means
    // that a short text is terminated and leaves no stale characters behind it.
    T at[10] = {};
    for (size_t i = 0; i < s.size() && i < nMax; ++i) at[i] = static_cast<T>(static_cast<char>(s[i]));
    memcpy(pZone, at, (nMax + 1) * sizeof(T));
}

// At most nMax digits into a date (8) or time (9) text area of wide or 8-bit characters, terminated.
int __nEcritChiffres(const std::u32string& s, size_t nMax, bool bLarge, void* pZone) {
    if (bLarge)
        __EcritChiffres<wchar_t>(s, nMax, pZone);
    else
        __EcritChiffres<char>(s, nMax, pZone);
    return VG_OK;
}

// A date value is copied as read, a text must pass the check, and a date-time gives its date part
// without a remark. An empty text or an empty date-time writes an empty date.
int __nEcritDateTexte(const CValeurVM& cl, uint16_t nType, void* pZone) {
    std::u32string s;
    switch (cl.eFamille) {
        case eFamilleVM::Date:
            s = cl.sTexte;
            break;
        case eFamilleVM::Texte:
            s = __sSansBlancs(cl.sTexte);
            if (!__bDateTexteValide(s)) return VM_ERR_FORMAT;
            break;
        case eFamilleVM::DateHeure:
            if (!cl.stDateHeure.bEstVide()) s = __sAscii(__sDate(cl.stDateHeure));
            break;
        default:
            return VM_ERR_CONVERSION;
    }
    return __nEcritChiffres(s, 8, nType == VG_DATEW, pZone);
}

int __nEcritHeureTexte(const CValeurVM& cl, uint16_t nType, void* pZone) {
    std::u32string s;
    // Receives the parsed time only so that the text can be checked. The digits are stored as
    // written: "0930" stays four digits and is not padded.
    uint32_t nMilli = 0;
    switch (cl.eFamille) {
        case eFamilleVM::Heure:
            s = cl.sTexte;
            break;
        case eFamilleVM::Texte:
            s = __sSansBlancs(cl.sTexte);
            if (!__bLitHeure(s, &nMilli)) return VM_ERR_FORMAT;
            break;
        case eFamilleVM::DateHeure:
            // Only the time of day is kept; an empty date-time gives an empty text rather than
            // midnight.
            if (!cl.stDateHeure.bEstVide()) s = __sAscii(__sHeure(cl.stDateHeure.nMilli));
            break;
        default:
            return VM_ERR_CONVERSION;
    }
    return __nEcritChiffres(s, 9, nType == VG_TIMEW, pZone);
}

int __nEcritDateHeure(const CValeurVM& cl, void* pZone) {
    STDateHeureVM st;
    // Used by the text, date and time families. An empty text leaves st as constructed and is not
    // an error.
    const std::u32string s = __sSansBlancs(cl.sTexte);
    switch (cl.eFamille) {
        case eFamilleVM::DateHeure:
            st = cl.stDateHeure;
            break;
        case eFamilleVM::Texte:
        case eFamilleVM::Date:
            // A partial date such as "202402", though allowed in a date area, is refused here:
            // __bLitDateHeure wants at least the eight digits of a full day.
            if (!s.empty() && !__bLitDateHeure(s, &st)) return VM_ERR_FORMAT;
            break;
        case eFamilleVM::Heure:
            // Only nMilli is set, so a time alone keeps the day, month and year st was constructed
            // with.
            if (!s.empty() && !__bLitHeure(s, &st.nMilli)) return VM_ERR_FORMAT;
            break;
        default:
            return VM_ERR_CONVERSION;
    }
    // Area layout: day in byte 0, month in byte 1, year in bytes 2 and 3, milliseconds of the day
    // in bytes 4 to 7. nLitValeur decodes the same offsets, so the two must change together.
    unsigned char aby[8];
    aby[0] = st.nJour;
    aby[1] = st.nMois;
    memcpy(aby + 2, &st.nAnnee, 2);
    memcpy(aby + 4, &st.nMilli, 4);
    memcpy(pZone, aby, sizeof aby);
    return VG_OK;
}

int __nEcritDuree(const CValeurVM& cl, void* pZone) {
    int64_t n = 0;
    int nStatus = VG_OK;
    if (cl.eFamille == eFamilleVM::Duree) {
        n = cl.nDuree;
    } else if (cl.eFamille == eFamilleVM::Texte) {
        nStatus = __nLitDuree(cl.sTexte, &n);
        if (nStatus != VG_OK) return nStatus;
    } else if (cl.bEstNombre()) {
        CNombreExact clNombre;
        nStatus = nVersExact(cl, &clNombre);
        if (nStatus != VG_OK) return nStatus;
        bool bArrondi = false;
        // A number counts as milliseconds, so 90000 is a minute and a half. A lost fraction gives
        // the rounding remark.
        clNombre.Tronque(&bArrondi);
        if (!clNombre.bVersEntier64(&n)) return VM_ERR_DEPASSEMENT;
        nStatus = bArrondi ? VG_REMARQUE_ARRONDI : VG_OK;
    } else {
        return VM_ERR_CONVERSION;
    }
    __Ecrit(pZone, n);
    return nStatus;
}

// Accepts values that are bytes or text; numbers and dates are refused rather than written as
// their memory image.
int __nEcritBinaire(const CValeurVM& cl, int nCodePage, void* pZone) {
    std::string s;
    switch (cl.eFamille) {
        case eFamilleVM::Binaire:
        case eFamilleVM::Uuid128:
        case eFamilleVM::Uuid256:
            s = cl.sOctets;
            break;
        case eFamilleVM::Texte:
            // 8-bit text gives its bytes as they were read, while wide text is encoded with the
            // target's code page.
            s = cl.bTexteAnsi ? cl.sOctets : sVersCodePage(nCodePage, cl.sTexte);
            break;
        default:
            return VM_ERR_CONVERSION;
    }
    return __nTampon(s.data(), s.size(), 0, pZone);
}

int __nOctetsUuid(const CValeurVM& cl, eFamilleVM eCible, std::string* ps) {
    const size_t nOctets = eCible == eFamilleVM::Uuid128 ? 16 : 32;
    if (cl.eFamille == eCible || cl.eFamille == eFamilleVM::Binaire) {
        // A binary value is accepted as a UUID on its length alone, 16 or 32 bytes.
        if (cl.sOctets.size() != nOctets) return VM_ERR_FORMAT;
        *ps = cl.sOctets;
        return VG_OK;
    }
    if (cl.eFamille != eFamilleVM::Texte) return VM_ERR_CONVERSION;
    if (eCible == eFamilleVM::Uuid128) return __nLitUuid128(cl.sTexte, ps);
    // The 256-bit form has one spelling, 64 digits without hyphens or braces, and the digits must
    // fill the whole text.
    return cl.sTexte.size() == 64 && __bLitHexa(cl.sTexte, 32, false, ps) ? VG_OK : VM_ERR_FORMAT;
}

// Points and rectangles convert only to their own family, and their bytes are copied without being
// interpreted.
int __nEcritOctetsFixes(const CValeurVM& cl, eFamilleVM eCible, size_t nOctets, void* pZone) {
    if (cl.eFamille != eCible || cl.sOctets.size() != nOctets) return VM_ERR_CONVERSION;
    memcpy(pZone, cl.sOctets.data(), nOctets);
    return VG_OK;
}

// The 80-bit two's complement of a currency value as a count of millionths.
CNombreExact __clMonetaire(const void* pZone) {
    unsigned char aby[16];
    memcpy(aby, pZone, 10);
    // Byte 9 is the most significant of the ten, so its top bit is the sign.
    const bool bNegatif = (aby[9] & 0x80) != 0;
    // Extends the sign to 16 bytes so that OpposeComplement16 finds the right magnitude. Ten bytes
    // of 0xFF become sixteen, whose opposite is 1, read as -0.000001. This mirrors
    // __nEcritMonetaire.
    memset(aby + 10, bNegatif ? 0xFF : 0, 6);
    if (bNegatif) OpposeComplement16(aby);
    return CNombreExact::s_Depuis(bNegatif, CNaturel256::s_DepuisOctets16(aby), 6);
}

template <class T>
std::u32string __sTexteZone(const void* pZone, size_t nMax) {
    T at[10] = {};
    // All nMax characters are read even when the text is shorter, so the area must hold that many.
    // A terminator is not needed when the field is full.
    memcpy(at, pZone, nMax * sizeof(T));
    std::u32string s;
    for (size_t i = 0; i < nMax && at[i] != 0; ++i) s.push_back(static_cast<char32_t>(at[i]));
    return s;
}

// Fills both forms of the value: sOctets keeps the raw bytes, marker included, and sTexte their
// decoding. pcl->nCodePage must be set before the call. A null pointer counts as an empty text
// whatever n is.
void __LitTexteAnsi(const char* p, size_t n, bool bFlagMarqueur, CValeurVM* pcl) {
    pcl->bTexteAnsi = true;
    pcl->sOctets.assign(p ? p : "", p ? n : 0);
    pcl->bMarqueur = bFlagMarqueur && !pcl->sOctets.empty() && pcl->sOctets.back() == kMarqueurAnsi;
    if (pcl->bMarqueur) {
        // The last byte is left out of the decoding, where it could turn into a letter, and the
        // wide marker takes its place.
        pcl->sTexte =
            sDepuisCodePage(pcl->nCodePage, pcl->sOctets.data(), static_cast<int>(pcl->sOctets.size() - 1));
        pcl->sTexte.push_back(kMarqueurLarge);
    } else {
        pcl->sTexte =
            sDepuisCodePage(pcl->nCodePage, pcl->sOctets.data(), static_cast<int>(pcl->sOctets.size()));
    }
}

void __LitTexteLarge(const wchar_t* p, size_t n, bool bFlagMarqueur, CValeurVM* pcl) {
    for (size_t i = 0; p && i < n; ++i) {
        // The cast to char16_t prevents sign extension where a 2-byte wchar_t is signed. A null p
        // ends the loop at once and leaves the text empty.
        char32_t c = kLargeUTF16 ? static_cast<char16_t>(p[i]) : static_cast<char32_t>(p[i]);
        if (kLargeUTF16 && c >= 0xD800 && c <= 0xDBFF && i + 1 < n && static_cast<char16_t>(p[i + 1]) >= 0xDC00 &&
            static_cast<char16_t>(p[i + 1]) <= 0xDFFF) {
            // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200, that is U+1F600. A surrogate without
            // its partner is kept as a single code point.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(p[i + 1]) - 0xDC00u);
            ++i;
        }
        pcl->sTexte.push_back(c);
    }
    // Read from UTF-16, the marker is only 0xFFFF. It is widened to kMarqueurLarge so the rest of
    // the code can compare with one value. Without the flag, 0xFFFF stays an ordinary unit.
    if (kLargeUTF16 && bFlagMarqueur && !pcl->sTexte.empty() &&
        pcl->sTexte.back() == static_cast<char16_t>(kMarqueurLarge))
        pcl->sTexte.back() = kMarqueurLarge;
    pcl->bMarqueur = bFlagMarqueur && !pcl->sTexte.empty() && pcl->sTexte.back() == kMarqueurLarge;
}

}  // namespace

// nEcritValeur chooses its writer from this result, and an unknown type ends there in
// VM_ERR_CONVERSION. A new type code also needs its case in nLitValeur and, if its area owns
// memory, in LibereZone.
eFamilleVM eGetFamille(uint16_t nType) {
    switch (nType) {
        case VG_BOOL:
            return eFamilleVM::Booleen;
        case VG_UI1:
        case VG_UI2:
        case VG_UI4:
        case VG_UI8:
        case VG_I1:
        case VG_I2:
        case VG_I4:
        case VG_I8:
        case VG_UIX:
        case VG_I8_BIS:
            return eFamilleVM::Entier;
        case VG_CY:
            return eFamilleVM::Monetaire;
        case VG_R4:
        case VG_R8:
            return eFamilleVM::Reel;
        case VG_DECIMAL:
            return eFamilleVM::Decimal;
        case VG_DATEW:
        case VG_DATEA:
            return eFamilleVM::Date;
        case VG_TIMEW:
        case VG_TIMEA:
            return eFamilleVM::Heure;
        case VG_DATETIME:
            return eFamilleVM::DateHeure;
        case VG_DUREE:
            return eFamilleVM::Duree;
        case VG_BIN:
        case VG_BUFFER:
            return eFamilleVM::Binaire;
        case VG_UUID_128:
            return eFamilleVM::Uuid128;
        case VG_UUID_256:
            return eFamilleVM::Uuid256;
        case VG_POINT:
            return eFamilleVM::Point;
        case VG_RECTANGLE:
            return eFamilleVM::Rectangle;
        default:
            return bEstTypeTexte(nType) ? eFamilleVM::Texte : eFamilleVM::Aucune;
    }
}

// Covers three storage forms: buffers, zero-terminated strings and the single character.
// nEcritValeur treats the text types not listed here as 8-bit.
bool bEstTypeTexteLarge(uint16_t nType) {
    return nType == VG_DSTRW || nType == VG_TEXTEW_20 || nType == VG_DSTRW_148 || nType == VG_DSTRW_149 ||
           nType == VG_PSTRW || nType == VG_CARW;
}

bool bEstTypeTexte(uint16_t nType) {
    return bEstTypeTexteLarge(nType) || nType == VG_DSTRA || nType == VG_TEXTEA_21 || nType == VG_TEXTEA_22 ||
           nType == VG_TEXTEA_23 || nType == VG_TEXTEA_134 || nType == VG_PSTRA || nType == VG_CARA;
}

// Options, when given, win over the current locale, whatever code page they hold.
int nCodePageDe(const STOCAW* pstOptions) {
    return pstOptions ? static_cast<int>(pstOptions->dwCodePage) : pclGetInfoLocale()->nGetCurrentCodePage();
}

// Builds the value in a local and moves it to *pcl at the end, so on an error the caller's object
// is unchanged. Text and bytes are copied out of the area, which may be released afterwards.
int nLitValeur(const void* pZone, uint16_t nType, int nCodePage, CValeurVM* pcl) {
    if (pZone == nullptr || pcl == nullptr) return VM_ERR_ARGUMENT;
    CValeurVM cl;
    cl.nType = nType;
    cl.eFamille = eGetFamille(nType);
    // Has to be set before the switch because __LitTexteAnsi decodes with it.
    cl.nCodePage = nCodePage;
    switch (nType) {
        case VG_BOOL:
            // Any non-zero integer reads as 1, so later conversions see just 0 or 1.
            cl.clExact = CNombreExact::s_DepuisEntier(__Lit<int32_t>(pZone) != 0 ? 1 : 0);
            break;
        case VG_UI1:
            cl.clExact = CNombreExact::s_DepuisNaturel(__Lit<uint8_t>(pZone));
            break;
        case VG_UI2:
            cl.clExact = CNombreExact::s_DepuisNaturel(__Lit<uint16_t>(pZone));
            break;
        case VG_UI4:
            cl.clExact = CNombreExact::s_DepuisNaturel(__Lit<uint32_t>(pZone));
            break;
        case VG_UI8:
        case VG_UIX:
            cl.clExact = CNombreExact::s_DepuisNaturel(__Lit<uint64_t>(pZone));
            break;
        case VG_I1:
            cl.clExact = CNombreExact::s_DepuisEntier(__Lit<int8_t>(pZone));
            break;
        case VG_I2:
            cl.clExact = CNombreExact::s_DepuisEntier(__Lit<int16_t>(pZone));
            break;
        case VG_I4:
            cl.clExact = CNombreExact::s_DepuisEntier(__Lit<int32_t>(pZone));
            break;
        case VG_I8:
        case VG_I8_BIS:
            cl.clExact = CNombreExact::s_DepuisEntier(__Lit<int64_t>(pZone));
            break;
        case VG_CY:
            cl.clExact = __clMonetaire(pZone);
            break;
        case VG_R4:
            // The widening to double is exact. nType remembers that the source was a float, which
            // nVersTexte uses to print it.
            cl.dReel = __Lit<float>(pZone);
            break;
        case VG_R8:
            cl.dReel = __Lit<double>(pZone);
            break;
        case VG_DECIMAL: {
            const auto* piDecimal = __Lit<IVMDecimal*>(pZone);
            cl.clExact = clLireDecimal(piDecimal);
            if (piDecimal) cl.nPrecision = piDecimal->nGetPrecision();
            // Tells __nEcritDecimal to keep this precision and scale instead of deriving them from
            // the digits.
            cl.bPrecisionPropre = true;
            break;
        }
        case VG_DSTRW:
        case VG_TEXTEW_20:
        case VG_DSTRW_148:
        case VG_DSTRW_149: {
            const auto* p = __Lit<const wchar_t*>(pZone);
            // The buffer's length is in bytes. Bit 0 of its flags says that the last character may
            // be the marker; __nTampon sets it on writing.
            __LitTexteLarge(p, nLongueurTampon(p) / sizeof(wchar_t), (nFlagsTampon(p) & 1) != 0, &cl);
            break;
        }
        case VG_PSTRW: {
            const auto* p = __Lit<const wchar_t*>(pZone);
            // Zero-terminated strings have no flags, so they cannot carry the marker. A null
            // pointer reads as an empty text.
            __LitTexteLarge(p, p ? wcslen(p) : 0, false, &cl);
            break;
        }
        case VG_CARW: {
            const auto c = __Lit<wchar_t>(pZone);
            // A zero character is an empty text, not a text of one character.
            __LitTexteLarge(&c, c != 0 ? 1 : 0, false, &cl);
            break;
        }
        case VG_DSTRA:
        case VG_TEXTEA_21:
        case VG_TEXTEA_22:
        case VG_TEXTEA_23:
        case VG_TEXTEA_134: {
            const auto* p = __Lit<const char*>(pZone);
            __LitTexteAnsi(p, nLongueurTampon(p), (nFlagsTampon(p) & 1) != 0, &cl);
            break;
        }
        case VG_PSTRA: {
            const auto* p = __Lit<const char*>(pZone);
            __LitTexteAnsi(p, p ? strlen(p) : 0, false, &cl);
            break;
        }
        case VG_CARA: {
            const auto c = __Lit<char>(pZone);
            __LitTexteAnsi(&c, c != 0 ? 1 : 0, false, &cl);
            break;
        }
        case VG_DATEW:
            cl.sTexte = __sTexteZone<wchar_t>(pZone, 8);
            break;
        case VG_DATEA:
            cl.sTexte = __sTexteZone<char>(pZone, 8);
            break;
        case VG_TIMEW:
            cl.sTexte = __sTexteZone<wchar_t>(pZone, 9);
            break;
        case VG_TIMEA:
            cl.sTexte = __sTexteZone<char>(pZone, 9);
            break;
        case VG_DATETIME: {
            unsigned char aby[8];
            memcpy(aby, pZone, sizeof aby);
            cl.stDateHeure.nJour = aby[0];
            cl.stDateHeure.nMois = aby[1];
            memcpy(&cl.stDateHeure.nAnnee, aby + 2, 2);
            memcpy(&cl.stDateHeure.nMilli, aby + 4, 4);
            break;
        }
        case VG_DUREE:
            cl.nDuree = __Lit<int64_t>(pZone);
            break;
        case VG_BIN:
        case VG_UUID_256: {
            const auto* p = __Lit<const char*>(pZone);
            // The area holds a pointer to a buffer, and null leaves sOctets empty. The length of a
            // 256-bit UUID is not checked here but where the value is used.
            if (p) cl.sOctets.assign(p, nLongueurTampon(p));
            break;
        }
        case VG_BUFFER: {
            const auto st = __Lit<STVGBuffer>(pZone);
            // Checked before the length is narrowed and before the data are read. The area only
            // borrows this memory; the value takes a copy.
            if (st.nLongueur > CStrMemAlloc::MAX_SIZE) return VG_ERR_TROP_LONG;
            if (st.pData)
                cl.sOctets.assign(static_cast<const char*>(st.pData), static_cast<size_t>(st.nLongueur));
            break;
        }
        case VG_UUID_128:
            // Unlike the 256-bit form, these 16 bytes lie in the area itself and not behind a
            // pointer.
            cl.sOctets.assign(static_cast<const char*>(pZone), 16);
            break;
        case VG_POINT:
            cl.sOctets.assign(static_cast<const char*>(pZone), 8);
            break;
        case VG_RECTANGLE:
            cl.sOctets.assign(static_cast<const char*>(pZone), 16);
            break;
        default:
            return VM_ERR_CONVERSION;
    }
    *pcl = std::move(cl);
    return VG_OK;
}

// Gives the text that the text writers and __nOctetsAnsi start from. A boolean gives "0" or "1"
// and not a word. Points and rectangles have no text form.
int nVersTexte(const CValeurVM& cl, std::u32string* ps) {
    switch (cl.eFamille) {
        case eFamilleVM::Booleen:
            *ps = cl.clExact.bEstZero() ? U"0" : U"1";
            return VG_OK;
        case eFamilleVM::Entier:
        case eFamilleVM::Decimal:
            *ps = __sAscii(cl.clExact.sTexte());
            return VG_OK;
        case eFamilleVM::Monetaire:
            *ps = __sAscii(cl.clExact.sTexteCourt());
            return VG_OK;
        // A VG_R4 value goes back to float before printing; as a double, 0.1 would show the digits
        // of its widening, 0.100000001...
        case eFamilleVM::Reel:
            *ps = __sAscii(cl.nType == VG_R4 ? sReel4VersTexte(static_cast<float>(cl.dReel))
                                             : sReelVersTexte(cl.dReel));
            return VG_OK;
        case eFamilleVM::Texte:
        case eFamilleVM::Date:
        case eFamilleVM::Heure:
            *ps = cl.sTexte;
            return VG_OK;
        case eFamilleVM::DateHeure:
            // Cleared first so that an empty date-time gives an empty text whatever *ps held.
            // Otherwise the result has the 17 digits that __bLitDateHeure reads back.
            ps->clear();
            if (!cl.stDateHeure.bEstVide())
                *ps = __sAscii(__sDate(cl.stDateHeure) + __sHeure(cl.stDateHeure.nMilli));
            return VG_OK;
        case eFamilleVM::Duree:
            *ps = __sAscii(__sDuree(cl.nDuree));
            return VG_OK;
        // Decoded with the source's code page, stored in the value when it was read, and not with
        // the target's.
        case eFamilleVM::Binaire:
            *ps = sDepuisCodePage(cl.nCodePage, cl.sOctets.data(), static_cast<int>(cl.sOctets.size()));
            return VG_OK;
        case eFamilleVM::Uuid128:
            *ps = __sAscii(__sUuidFormate(cl.sOctets));
            return VG_OK;
        case eFamilleVM::Uuid256:
            // The bytes came from a buffer of free length, so the size is verified before they are
            // shown as a UUID.
            if (cl.sOctets.size() != 32) return VM_ERR_FORMAT;
            *ps = __sAscii(__sHexa(cl.sOctets));
            return VG_OK;
        default:
            return VM_ERR_CONVERSION;
    }
}

// Common entry for integer, currency, decimal and duration targets, and for most booleans. Dates,
// times, binary values and UUIDs have no numeric reading and give VM_ERR_CONVERSION.
int nVersExact(const CValeurVM& cl, CNombreExact* pcl) {
    switch (cl.eFamille) {
        case eFamilleVM::Booleen:
        case eFamilleVM::Entier:
        case eFamilleVM::Monetaire:
        case eFamilleVM::Decimal:
            *pcl = cl.clExact;
            return VG_OK;
        case eFamilleVM::Reel:
            return CNombreExact::s_nDepuisReel(cl.dReel, pcl);
        case eFamilleVM::Texte: {
            // An empty text is the number 0, as the runtime's language reads it.
            if (__sSansBlancs(cl.sTexte).empty()) {
                *pcl = CNombreExact();
                return VG_OK;
            }
            return CNombreExact::s_nLire(cl.sTexte, pcl);
        }
        // A duration counts as its number of milliseconds, the same unit __nEcritDuree uses for
        // numbers.
        case eFamilleVM::Duree:
            *pcl = CNombreExact::s_DepuisEntier(cl.nDuree);
            return VG_OK;
        default:
            return VM_ERR_CONVERSION;
    }
}

// Accepts the same families as nVersExact, but a real is passed through as it is. Infinities and
// NaN therefore reach __nEcritReel without going through an exact number.
int nVersReel(const CValeurVM& cl, double* pd) {
    switch (cl.eFamille) {
        case eFamilleVM::Reel:
            *pd = cl.dReel;
            return VG_OK;
        case eFamilleVM::Booleen:
        case eFamilleVM::Entier:
        case eFamilleVM::Monetaire:
        case eFamilleVM::Decimal:
            *pd = cl.clExact.dVersReel();
            return VG_OK;
        case eFamilleVM::Texte:
            // Same rule as in nVersExact: a blank text is 0, so both numeric readings agree.
            if (__sSansBlancs(cl.sTexte).empty()) {
                *pd = 0;
                return VG_OK;
            }
            return nLireReel(cl.sTexte, pd);
        case eFamilleVM::Duree:
            *pd = static_cast<double>(cl.nDuree);
            return VG_OK;
        default:
            return VM_ERR_CONVERSION;
    }
}

int nVersBooleen(const CValeurVM& cl, bool* pb) {
    // Reals are compared directly, with no exact form needed for an infinity or a NaN; both count
    // as true.
    if (cl.eFamille == eFamilleVM::Reel) {
        *pb = cl.dReel != 0;
        return VG_OK;
    }
    if (cl.eFamille == eFamilleVM::Texte) {
        std::u32string s = __sSansBlancs(cl.sTexte);
        // Only ASCII letters are lowered, which is enough for the four words compared below.
        for (auto& c : s) c = c >= 'A' && c <= 'Z' ? c + 32 : c;
        if (s == U"true" || s == U"vrai") {
            *pb = true;
            return VG_OK;
        }
        if (s == U"false" || s == U"faux") {
            *pb = false;
            return VG_OK;
        }
    }
    // The remaining cases are decided by the number: a blank text reads as 0 and is false. A text
    // that is neither one of the words nor a number returns the status of nVersExact.
    CNombreExact clNombre;
    const int nStatus = nVersExact(cl, &clNombre);
    if (nStatus != VG_OK) return nStatus;
    *pb = !clNombre.bEstZero();
    return VG_OK;
}

int nEcritValeur(const CValeurVM& cl, uint16_t nType, int nCodePage, void* pZone) {
    if (pZone == nullptr) return VM_ERR_ARGUMENT;
    // The area must have VG_TAILLE_ZONE bytes whatever the type. Whatever it held is overwritten
    // without being released, so the caller must call LibereZone first. The zeros are also the
    // result left by a failed or empty conversion.
    memset(pZone, 0, VG_TAILLE_ZONE);
    switch (eGetFamille(nType)) {
        case eFamilleVM::Booleen: {
            bool b = false;
            const int nStatus = nVersBooleen(cl, &b);
            if (nStatus == VG_OK) __Ecrit(pZone, static_cast<int32_t>(b ? 1 : 0));
            return nStatus;
        }
        case eFamilleVM::Entier:
            return __nEcritEntier(cl, nType, pZone);
        case eFamilleVM::Monetaire:
            return __nEcritMonetaire(cl, pZone);
        case eFamilleVM::Reel:
            return __nEcritReel(cl, nType, pZone);
        case eFamilleVM::Decimal:
            return __nEcritDecimal(cl, pZone);
        case eFamilleVM::Date:
            return __nEcritDateTexte(cl, nType, pZone);
        case eFamilleVM::Heure:
            return __nEcritHeureTexte(cl, nType, pZone);
        case eFamilleVM::DateHeure:
            return __nEcritDateHeure(cl, pZone);
        case eFamilleVM::Duree:
            return __nEcritDuree(cl, pZone);
        case eFamilleVM::Binaire:
            // A borrowed buffer is never a conversion's target.
            return nType == VG_BIN ? __nEcritBinaire(cl, nCodePage, pZone) : VM_ERR_CONVERSION;
        case eFamilleVM::Uuid128: {
            std::string s;
            const int nStatus = __nOctetsUuid(cl, eFamilleVM::Uuid128, &s);
            // Copied only on success, when __nOctetsUuid guarantees exactly 16 bytes.
            if (nStatus == VG_OK) memcpy(pZone, s.data(), 16);
            return nStatus;
        }
        case eFamilleVM::Uuid256: {
            std::string s;
            const int nStatus = __nOctetsUuid(cl, eFamilleVM::Uuid256, &s);
            // The 32 bytes go into an allocated buffer, so this target needs LibereZone, unlike
            // the 128-bit one.
            return nStatus == VG_OK ? __nTampon(s.data(), s.size(), 0, pZone) : nStatus;
        }
        case eFamilleVM::Point:
            return __nEcritOctetsFixes(cl, eFamilleVM::Point, 8, pZone);
        case eFamilleVM::Rectangle:
            return __nEcritOctetsFixes(cl, eFamilleVM::Rectangle, 16, pZone);
        case eFamilleVM::Texte:
            return bEstTypeTexteLarge(nType) ? __nEcritTexteLarge(cl, nType, pZone)
                                             : __nEcritTexteAnsi(cl, nType, nCodePage, pZone);
        default:
            return VM_ERR_CONVERSION;
    }
}

// nType must be the type the area was written with, because it selects the matching release: the
// decimal factory, free or the buffer allocator. A wrong type would hand a pointer to the wrong
// one.
void LibereZone(void* pZone, uint16_t nType) {
    if (pZone == nullptr) return;
    switch (nType) {
        case VG_DECIMAL:
            pclGetFabriqueVM()->LibereDecimal(__Lit<IVMDecimal*>(pZone));
            break;
        case VG_PSTRA:
        case VG_PSTRW:
            free(__Lit<void*>(pZone));
            break;
        case VG_BIN:
        case VG_UUID_256:
            LibereTampon(__Lit<void*>(pZone));
            break;
        default:
            // Single characters lie in the area itself and must not be taken for a pointer. The
            // other types that own nothing, such as numbers and the borrowed VG_BUFFER, leave here
            // as well.
            if (!bEstTypeTexte(nType) || nType == VG_CARA || nType == VG_CARW) return;
            LibereTampon(__Lit<void*>(pZone));
            break;
    }
    // The pointer is cleared so that a second call does not release the same memory again.
    __Ecrit(pZone, static_cast<void*>(nullptr));
}

// cl is not used after nEcritValeur and *pclResultat is assigned only at the end of nLitValeur, so
// both may be the same object.
int nConvertit(const CValeurVM& cl, uint16_t nType, int nCodePage, CValeurVM* pclResultat) {
    alignas(8) unsigned char abyZone[VG_TAILLE_ZONE];
    int nStatus = nEcritValeur(cl, nType, nCodePage, abyZone);
    // Nothing to release here: the writers store a pointer only once their work has succeeded.
    if (!VG_bSucces(nStatus)) return nStatus;
    const int nLecture = nLitValeur(abyZone, nType, nCodePage, pclResultat);
    // Comes after the reading, which needs the memory, and runs whether or not that reading
    // succeeded, so nothing leaks.
    LibereZone(abyZone, nType);
    // A good reading hands back the status of the writing, so that a rounding remark reaches the
    // caller.
    return nLecture == VG_OK ? nStatus : nLecture;
}

}  // namespace tavrin
