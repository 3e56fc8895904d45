/*
 * Keeps signed decimal numbers exactly, as a sign, a CNaturel256 magnitude and a scale that counts
 * the digits after the point: 12.50 is 1250 at scale 2. Texts are split into their parts and then
 * gathered into a magnitude, and doubles enter through their shortest text. Addition, comparison
 * and modulo first bring copies of both operands to the larger scale with bRameneA, then work on
 * the magnitudes. The readers and the arithmetic assign the result object only once they have
 * succeeded, so a failure leaves it as it was. Going back to a double also passes through the
 * exact text, so that rounding happens once.
 */
#include "host/runtime/vm_number.h"

#include <charconv>
#include <cmath>

#include "interfaces/vm_values.h"

namespace tavrin {
namespace {

// 0xA0 is the no-break space.
bool __bBlanc(char32_t c) {
    return c == ' ' || c == '\t' || c == 0xA0;
}

// The parts of a number text: sign, digits without the point, digits after the point, exponent.
struct STNombreLu {
    bool bNegatif = false;
    std::string sChiffres;
    int nFraction = 0;
    int nExposant = 0;
};

// Accepts blanks around the number, one sign, digits with at most one point or comma, and an
// exponent. "-0012,50e3" gives a negative sign, the digits "1250", 2 fraction digits and the
// exponent 3. Zeros after the point are kept, so "0.05" gives the digits "05".
int __nDecoupe(const std::u32string& s, STNombreLu* pst) {
    size_t i = 0, n = s.size();
    while (i < n && __bBlanc(s[i])) ++i;
    while (n > i && __bBlanc(s[n - 1])) --n;
    if (i < n && (s[i] == '+' || s[i] == '-')) pst->bNegatif = s[i++] == '-';
    bool bPoint = false, bChiffre = false;
    for (; i < n; ++i) {
        const char32_t c = s[i];
        if (c >= '0' && c <= '9') {
            bChiffre = true;
            // Leading zeros carry nothing; keeping them out lets long zero prefixes read.
            if (!(pst->sChiffres.empty() && c == '0' && !bPoint))
                pst->sChiffres.push_back(static_cast<char>(c));
            if (bPoint) ++pst->nFraction;
        } else if ((c == '.' || c == ',') && !bPoint) {
            bPoint = true;
        } else {
            break;
        }
    }
    // The flag is needed because "0" leaves sChiffres empty and is still a number, while "." or a
    // lone sign is not.
    if (!bChiffre) return VM_ERR_FORMAT;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool bExposantNegatif = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) bExposantNegatif = s[i++] == '-';
        if (i == n) return VM_ERR_FORMAT;
        int nExposant = 0;
        for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
            nExposant = nExposant * 10 + static_cast<int>(s[i] - '0');
            // Checking after each digit keeps nExposant far from the limit of an int, however long
            // the exponent is.
            if (nExposant > 10000) return VM_ERR_DEPASSEMENT;
        }
        pst->nExposant = bExposantNegatif ? -nExposant : nExposant;
    }
    // Anything left over, such as a second point or a letter, makes the whole text invalid.
    return i == n ? VG_OK : VM_ERR_FORMAT;
}

// The shortest text that reads back as the same value of the real's own precision.
template <class R>
std::string __sReelVersTexte(R r) {
    // std::to_chars would write "nan" and "inf"; these are the spellings used here instead.
    if (std::isnan(r)) return "NaN";
    if (std::isinf(r)) return r < 0 ? "-Infinity" : "Infinity";
    char sz[64];
    const auto st = std::to_chars(sz, sz + sizeof sz, r);
    return std::string(sz, st.ptr);
}

}  // namespace

CNombreExact CNombreExact::s_DepuisEntier(int64_t n) {
    CNombreExact cl;
    cl.m_bNegatif = n < 0;
    // The subtraction is done unsigned because -n would overflow for INT64_MIN; here it gives the
    // magnitude 2^63.
    cl.m_clMagnitude = CNaturel256(n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n));
    return cl;
}

CNombreExact CNombreExact::s_DepuisNaturel(uint64_t n) {
    CNombreExact cl;
    cl.m_clMagnitude = CNaturel256(n);
    return cl;
}

CNombreExact CNombreExact::s_Depuis(bool bNegatif, const CNaturel256& clMagnitude, int nEchelle) {
    CNombreExact cl;
    // A zero magnitude drops the sign, so this function makes no negative zero.
    cl.m_bNegatif = bNegatif && !clMagnitude.bEstZero();
    cl.m_clMagnitude = clMagnitude;
    cl.m_nEchelle = nEchelle;
    return cl;
}

// The number taken is the one the shortest text shows: the double 0.1 becomes 1 at scale 1, not
// its long binary expansion. NaN and the infinities are refused, and so is a value such as 1e300,
// whose digits do not fit.
int CNombreExact::s_nDepuisReel(double d, CNombreExact* pcl) {
    if (!std::isfinite(d)) return VM_ERR_DEPASSEMENT;
    const std::string s = sReelVersTexte(d);
    return s_nLire(std::u32string(s.begin(), s.end()), pcl);
}

int CNombreExact::s_nLire(const std::u32string& s, CNombreExact* pcl) {
    STNombreLu st;
    const int nStatus = __nDecoupe(s, &st);
    if (nStatus != VG_OK) return nStatus;
    CNombreExact cl;
    cl.m_bNegatif = st.bNegatif;
    // With 77 digits at most the magnitude stays below 10^77, which fits in 256 bits, so the
    // answers of the additions and multiplications below need no check.
    if (st.sChiffres.size() > 77) return VM_ERR_DEPASSEMENT;
    // Nine digits at a time in a machine word, each block then shifted in by its power of ten.
    uint32_t nBloc = 0;
    // nFacteur is ten to the number of digits waiting in nBloc. For "12345678901" the first block
    // is 123456789, then "01" waits with the factor 100, and the end computes 123456789 * 100 + 1.
    uint32_t nFacteur = 1;
    for (char c : st.sChiffres) {
        nBloc = nBloc * 10 + static_cast<uint32_t>(c - '0');
        nFacteur *= 10;
        if (nFacteur == 1000000000u) {
            cl.m_clMagnitude.bMultiplie(nFacteur);
            cl.m_clMagnitude.bAjoute(CNaturel256(static_cast<uint64_t>(nBloc)));
            nBloc = 0;
            nFacteur = 1;
        }
    }
    // The test is on the factor and not on the block, because waiting digits that are all zero
    // must still shift the magnitude.
    if (nFacteur > 1) {
        cl.m_clMagnitude.bMultiplie(nFacteur);
        cl.m_clMagnitude.bAjoute(CNaturel256(static_cast<uint64_t>(nBloc)));
    }
    // The exponent moves the point: "1.25e1" is 125 at scale 2 - 1 = 1, that is 12.5. "1.5e3"
    // gives scale -2, so 15 is multiplied by 100 below and the scale becomes 0.
    int nEchelle = st.nFraction - st.nExposant;
    // Zero has no digits to lose, so its scale is simply brought into 0 to 77; "0e500" would
    // otherwise be refused as too large.
    if (cl.m_clMagnitude.bEstZero()) nEchelle = nEchelle < 0 ? 0 : nEchelle > 77 ? 77 : nEchelle;
    if (nEchelle < 0) {
        if (-nEchelle > 77 || !cl.m_clMagnitude.bMultipliePuissance10(-nEchelle)) return VM_ERR_DEPASSEMENT;
        nEchelle = 0;
    }
    // Set before the rounding, since bRameneA works out the digits to drop from the present scale.
    cl.m_nEchelle = nEchelle;
    if (nEchelle > 77) {
        // Digits this far right of the point are below anything a target keeps: round them away.
        if (!cl.bRameneA(77)) return VM_ERR_DEPASSEMENT;
    }
    *pcl = cl;
    return VG_OK;
}

// A narrower reader than s_nLire for 8-bit text: a minus sign, digits and one point, with no
// blanks, plus sign, comma or exponent. A false answer does not mean that the text is invalid, as
// s_nLire may still accept it.
bool CNombreExact::s_bLireSimple(const char* psz, size_t n, CNombreExact* pcl) {
    size_t i = 0;
    CNombreExact cl;
    if (i < n && psz[i] == '-') {
        cl.m_bNegatif = true;
        ++i;
    }
    bool bPoint = false, bChiffre = false;
    int nFraction = 0, nSignificatifs = 0;
    uint32_t nBloc = 0, nFacteur = 1;
    for (; i < n; ++i) {
        const char c = psz[i];
        if (c == '.' && !bPoint) {
            bPoint = true;
            continue;
        }
        if (c < '0' || c > '9') return false;
        bChiffre = true;
        if (bPoint) ++nFraction;
        // Leading zeros carry nothing, as in s_nLire.
        if (nSignificatifs == 0 && c == '0' && !bPoint) continue;
        // Zeros after the point count as significant here too. Stopping at 77 digits keeps the
        // unchecked block arithmetic within 256 bits.
        if (++nSignificatifs > 77 || nFraction > 77) return false;
        nBloc = nBloc * 10 + static_cast<uint32_t>(c - '0');
        nFacteur *= 10;
        if (nFacteur == 1000000000u) {
            cl.m_clMagnitude.bMultiplie(nFacteur);
            cl.m_clMagnitude.bAjoute(CNaturel256(static_cast<uint64_t>(nBloc)));
            nBloc = 0;
            nFacteur = 1;
        }
    }
    if (!bChiffre || nFraction > 77) return false;
    if (nFacteur > 1) {
        cl.m_clMagnitude.bMultiplie(nFacteur);
        cl.m_clMagnitude.bAjoute(CNaturel256(static_cast<uint64_t>(nBloc)));
    }
    cl.m_nEchelle = nFraction;
    *pcl = cl;
    return true;
}

// Raising the scale is exact; lowering it rounds. 2.345 brought to scale 2 is 2345 / 10 = 234 with
// remainder 5, and twice 5 reaches 10, so it becomes 2.35. pbArrondi tells whether nonzero digits
// were dropped: 2.300 to scale 1 reports false. If raising fails, the magnitude may already be
// partly multiplied, so callers that still need the number must work on a copy.
bool CNombreExact::bRameneA(int nEchelle, bool* pbArrondi) {
    if (pbArrondi) *pbArrondi = false;
    if (nEchelle == m_nEchelle) return true;
    if (nEchelle > m_nEchelle) {
        if (nEchelle - m_nEchelle > 77) return false;
        if (!m_clMagnitude.bMultipliePuissance10(nEchelle - m_nEchelle)) return false;
        m_nEchelle = nEchelle;
        return true;
    }
    const int nRetire = m_nEchelle - nEchelle;
    // Dropping 78 digits or more rounds to zero: half of 10^78 is 5 * 10^77, above the largest
    // 256-bit number.
    if (nRetire > 77) {
        if (pbArrondi) *pbArrondi = !m_clMagnitude.bEstZero();
        m_clMagnitude = CNaturel256();
        m_nEchelle = nEchelle;
        return true;
    }
    CNaturel256 clQuotient, clReste;
    const CNaturel256 clDiviseur = CNaturel256::s_Puissance10(nRetire);
    CNaturel256::s_Divise(m_clMagnitude, clDiviseur, &clQuotient, &clReste);
    if (pbArrondi) *pbArrondi = !clReste.bEstZero();
    // Halves away from zero: round up when twice the remainder reaches the divisor.
    CNaturel256 clDouble = clReste;
    clDouble.bMultiplie(2u);
    if (clDouble.nCompare(clDiviseur) >= 0 && !clQuotient.bAjoute(CNaturel256(1))) return false;
    m_clMagnitude = clQuotient;
    m_nEchelle = nEchelle;
    return true;
}

void CNombreExact::Tronque(bool* pbArrondi) {
    if (pbArrondi) *pbArrondi = false;
    if (m_nEchelle == 0) return;
    CNaturel256 clReste;
    // The quotient goes straight over its own dividend, which s_Divise allows. Digits are cut
    // without rounding, so 2.99 becomes 2 and -2.99 becomes -2.
    CNaturel256::s_Divise(m_clMagnitude, CNaturel256::s_Puissance10(m_nEchelle), &m_clMagnitude, &clReste);
    if (pbArrondi) *pbArrondi = !clReste.bEstZero();
    m_nEchelle = 0;
}

// Removes trailing zeros of the fraction only: 12.500 becomes 12.5, and 100 at scale 0 stays as it
// is. The division is tried on a copy because nDivise changes its object even when a remainder
// shows that the digit must stay.
void CNombreExact::Normalise() {
    while (m_nEchelle > 0) {
        CNaturel256 cl = m_clMagnitude;
        if (cl.nDivise(10) != 0) break;
        m_clMagnitude = cl;
        --m_nEchelle;
    }
}

// Only a number at scale 0 converts; 5.0 held at scale 1 is refused, so the fraction has to be
// removed first.
bool CNombreExact::bVersEntier64(int64_t* pn) const {
    if (m_nEchelle != 0 || !m_clMagnitude.bTient64()) return false;
    const uint64_t n = m_clMagnitude.nBas64();
    if (bEstNegatif()) {
        // The negative side reaches one further than the positive: a magnitude of exactly 2^63
        // gives INT64_MIN.
        if (n > uint64_t{1} << 63) return false;
        *pn = static_cast<int64_t>(0 - n);
    } else {
        if (n > static_cast<uint64_t>(INT64_MAX)) return false;
        *pn = static_cast<int64_t>(n);
    }
    return true;
}

bool CNombreExact::bVersNaturel64(uint64_t* pn) const {
    if (m_nEchelle != 0 || !m_clMagnitude.bTient64() || bEstNegatif()) return false;
    *pn = m_clMagnitude.nBas64();
    return true;
}

double CNombreExact::dVersReel() const {
    const std::string s = sTexte();
    double d = 0;
    // The text is exact: from_chars rounds it correctly once; out of range gives the infinity.
    const auto st = std::from_chars(s.data(), s.data() + s.size(), d);
    if (st.ec == std::errc::result_out_of_range) return bEstNegatif() ? -HUGE_VAL : HUGE_VAL;
    return d;
}

std::string CNombreExact::sTexte() const {
    std::string sChiffres = m_clMagnitude.sDecimal();
    if (m_nEchelle > 0) {
        // Zeros are added in front until one digit stands before the point: 5 at scale 3 becomes
        // "0005", then "0.005". Trailing zeros are kept, so 1250 at scale 2 reads "12.50".
        if (static_cast<int>(sChiffres.size()) <= m_nEchelle)
            sChiffres.insert(0, static_cast<size_t>(m_nEchelle) - sChiffres.size() + 1, '0');
        sChiffres.insert(sChiffres.size() - static_cast<size_t>(m_nEchelle), 1, '.');
    }
    return bEstNegatif() ? "-" + sChiffres : sChiffres;
}

std::string CNombreExact::sTexteCourt() const {
    CNombreExact cl = *this;
    cl.Normalise();
    return cl.sTexte();
}

int CNombreExact::s_nCompare(const CNombreExact& a, const CNombreExact& b) {
    const bool bNegA = a.bEstNegatif(), bNegB = b.bEstNegatif();
    // Different signs settle the order at once. With equal signs the magnitudes decide, and the
    // answer is reversed for negatives: 3 is above 2, so -3 orders before -2.
    if (bNegA != bNegB) return bNegA ? -1 : 1;
    CNombreExact clA = a, clB = b;
    const int nEchelle = a.m_nEchelle > b.m_nEchelle ? a.m_nEchelle : b.m_nEchelle;
    int nMagnitude;
    if (clA.bRameneA(nEchelle) && clB.bRameneA(nEchelle)) {
        nMagnitude = clA.m_clMagnitude.nCompare(clB.m_clMagnitude);
    } else {
        // Too wide to align exactly: doubles order numbers this far apart correctly.
        const double dA = std::fabs(a.dVersReel()), dB = std::fabs(b.dVersReel());
        nMagnitude = dA < dB ? -1 : dA > dB ? 1 : 0;
    }
    return bNegA ? -nMagnitude : nMagnitude;
}

// Equal signs add the magnitudes. Otherwise the smaller is taken from the larger, as Soustrait
// requires, and the larger gives its sign: 1.5 + (-2.25) becomes 150 and 225 at scale 2, then
// -0.75. False means that the alignment or the sum does not fit in 256 bits.
bool CNombreExact::s_bAjoute(const CNombreExact& a, const CNombreExact& b, CNombreExact* pclResultat) {
    CNombreExact clA = a, clB = b;
    const int nEchelle = a.m_nEchelle > b.m_nEchelle ? a.m_nEchelle : b.m_nEchelle;
    if (!clA.bRameneA(nEchelle) || !clB.bRameneA(nEchelle)) return false;
    CNombreExact cl;
    cl.m_nEchelle = nEchelle;
    if (clA.m_bNegatif == clB.m_bNegatif) {
        cl.m_bNegatif = clA.m_bNegatif;
        cl.m_clMagnitude = clA.m_clMagnitude;
        if (!cl.m_clMagnitude.bAjoute(clB.m_clMagnitude)) return false;
    } else if (clA.m_clMagnitude.nCompare(clB.m_clMagnitude) >= 0) {
        cl.m_bNegatif = clA.m_bNegatif;
        cl.m_clMagnitude = clA.m_clMagnitude;
        cl.m_clMagnitude.Soustrait(clB.m_clMagnitude);
    } else {
        cl.m_bNegatif = clB.m_bNegatif;
        cl.m_clMagnitude = clB.m_clMagnitude;
        cl.m_clMagnitude.Soustrait(clA.m_clMagnitude);
    }
    // Opposite numbers cancel to zero, which must not keep the sign of a.
    if (cl.m_clMagnitude.bEstZero()) cl.m_bNegatif = false;
    *pclResultat = cl;
    return true;
}

bool CNombreExact::s_bSoustrait(const CNombreExact& a, const CNombreExact& b, CNombreExact* pclResultat) {
    CNombreExact clB = b;
    clB.Negation();
    return s_bAjoute(a, clB, pclResultat);
}

bool CNombreExact::s_bMultiplie(const CNombreExact& a, const CNombreExact& b, CNombreExact* pclResultat) {
    CNombreExact cl;
    cl.m_clMagnitude = a.m_clMagnitude;
    if (!cl.m_clMagnitude.bMultiplie(b.m_clMagnitude)) return false;
    cl.m_bNegatif = a.bEstNegatif() != b.bEstNegatif() && !cl.m_clMagnitude.bEstZero();
    // The scales add and nothing is rounded: 1.5 * 0.25 is 15 * 25 = 375 at scale 3, or 0.375.
    cl.m_nEchelle = a.m_nEchelle + b.m_nEchelle;
    *pclResultat = cl;
    return true;
}

// The caller must exclude a zero divisor. For 2 / 3 at scale 2 the shift is 3, 2000 / 3 gives 666
// at scale 3, and bRameneA rounds it to 0.67. The remainder can be ignored because the extra digit
// alone shows whether the half is reached.
bool CNombreExact::s_bDivise(const CNombreExact& a, const CNombreExact& b, int nEchelle,
                             CNombreExact* pclResultat) {
    // a / b at scale s = (na * 10^(s + sb - sa)) / nb, one more digit kept for the rounding.
    const int nDecalage = nEchelle + 1 + b.m_nEchelle - a.m_nEchelle;
    CNaturel256 clNumerateur = a.m_clMagnitude, clDenominateur = b.m_clMagnitude;
    if (nDecalage >= 0) {
        if (nDecalage > 77 || !clNumerateur.bMultipliePuissance10(nDecalage)) return false;
    } else {
        // A negative shift multiplies the divisor instead, so that no digit of the dividend is
        // lost before the division.
        if (-nDecalage > 77 || !clDenominateur.bMultipliePuissance10(-nDecalage)) return false;
    }
    CNombreExact cl;
    CNaturel256::s_Divise(clNumerateur, clDenominateur, &cl.m_clMagnitude, nullptr);
    cl.m_nEchelle = nEchelle + 1;
    cl.m_bNegatif = a.bEstNegatif() != b.bEstNegatif();
    if (!cl.bRameneA(nEchelle)) return false;
    // A small quotient can round to nothing: -0.001 / 1 at scale 2 is zero and must lose its sign.
    if (cl.m_clMagnitude.bEstZero()) cl.m_bNegatif = false;
    *pclResultat = cl;
    return true;
}

// The result takes the sign of a, and the sign of b plays no part: -7.5 modulo 2 is 75 modulo 20 =
// 15 at scale 1, so -1.5. b must not be zero.
bool CNombreExact::s_bModulo(const CNombreExact& a, const CNombreExact& b, CNombreExact* pclResultat) {
    CNombreExact clA = a, clB = b;
    const int nEchelle = a.m_nEchelle > b.m_nEchelle ? a.m_nEchelle : b.m_nEchelle;
    if (!clA.bRameneA(nEchelle) || !clB.bRameneA(nEchelle)) return false;
    CNombreExact cl;
    CNaturel256::s_Divise(clA.m_clMagnitude, clB.m_clMagnitude, nullptr, &cl.m_clMagnitude);
    cl.m_nEchelle = nEchelle;
    cl.m_bNegatif = a.bEstNegatif() && !cl.m_clMagnitude.bEstZero();
    *pclResultat = cl;
    return true;
}

std::string sReelVersTexte(double d) {
    return __sReelVersTexte(d);
}

// Kept apart from the double form so that the digits suit single precision: 0.1f gives "0.1",
// while widened to a double it would give "0.10000000149011612".
std::string sReel4VersTexte(float f) {
    return __sReelVersTexte(f);
}

int nLireReel(const std::u32string& s, double* pd) {
    size_t i = 0, n = s.size();
    while (i < n && __bBlanc(s[i])) ++i;
    while (n > i && __bBlanc(s[n - 1])) --n;
    std::string sAscii;
    for (size_t k = i; k < n; ++k) {
        const char32_t c = s[k];
        // Refused before the cast to char, which could otherwise turn a wide character into an
        // ordinary ASCII one.
        if (c >= 0x80) return VM_ERR_FORMAT;
        sAscii.push_back(c == ',' ? '.' : static_cast<char>(c));
    }
    bool bNegatif = false;
    size_t nDebut = 0;
    if (!sAscii.empty() && (sAscii[0] == '+' || sAscii[0] == '-')) {
        bNegatif = sAscii[0] == '-';
        nDebut = 1;
    }
    // The sign is taken off here because std::from_chars does not accept a leading plus.
    std::string sCorps = sAscii.substr(nDebut);
    for (auto& c : sCorps) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    // The names are matched before the syntax check, since s_nLire would reject them.
    if (sCorps == "inf" || sCorps == "infinity") {
        *pd = bNegatif ? -HUGE_VAL : HUGE_VAL;
        return VG_OK;
    }
    if (sCorps == "nan") {
        *pd = std::nan("");
        return VG_OK;
    }
    // The exact reader checks the syntax; from_chars then rounds the text once, correctly.
    CNombreExact clSyntaxe;
    const int nStatus = CNombreExact::s_nLire(s, &clSyntaxe);
    // Only a syntax error stops the reading here: "1e300" is too large for the exact number but is
    // a good double.
    if (nStatus == VM_ERR_FORMAT) return nStatus;
    double d = 0;
    const auto st = std::from_chars(sCorps.data(), sCorps.data() + sCorps.size(), d);
    if (st.ec == std::errc::result_out_of_range) {
        // Below the smallest double the value reads as zero; above the largest it does not fit.
        if (nStatus == VG_OK && clSyntaxe.bEstZero()) {
            *pd = bNegatif ? -0.0 : 0.0;
            return VG_OK;
        }
        return VM_ERR_DEPASSEMENT;
    }
    // s_nLire can answer VM_ERR_DEPASSEMENT before it reaches the end of the text, so the end is
    // checked again.
    if (st.ec != std::errc() || st.ptr != sCorps.data() + sCorps.size()) return VM_ERR_FORMAT;
    *pd = bNegatif ? -d : d;
    return VG_OK;
}

}  // namespace tavrin
