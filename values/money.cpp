/*
 * Does the arithmetic, rounding, comparison and text conversion of a fixed-point amount counted in
 * millionths. The ten bytes are loaded into five 16-bit words; addition and subtraction work on
 * the two's complement directly, while multiplication, division, rounding and decimal text work on
 * a magnitude and a separate sign. Intermediate results go to wider local arrays, a range check
 * decides whether they fit in 80 bits, and only then are the bytes stored back. That order is what
 * lets an operand be overwritten in place and stay intact on failure.
 */
#include "values/money.h"

#include <cmath>
#include <cstring>
#include <cwchar>

#include "platform/win32_text.h"
#include "toolkit/unicode.h"

const CMoney gstMillion = {{0x40, 0x42, 0x0F, 0, 0, 0, 0, 0, 0, 0}};
// The 0xFF bytes extend the sign up to bit 79, so a plain word-by-word addition of this constant
// subtracts one unit.
const CMoney gstMoinsMillion = {{0xC0, 0xBD, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
const CMoney gstVersLong = {{0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0}};

namespace {

// A value is 5 little-endian 16-bit words; products and scaled dividends take up to 10.
constexpr int kMots = 5;
// A product of two 5-word magnitudes needs 10 words. A dividend multiplied by 1,000,000 stays
// below 2^100 and fits too.
constexpr int kMotsMax = 10;
constexpr uint32_t kMillion = 1000000;
// One unit of the n-th decimal, in millionths, for n = 0 to 5.
constexpr uint32_t kUnite[6] = {1000000, 100000, 10000, 1000, 100, 10};

// The words are built byte by byte because the value can lie at any address; the result also
// doesn't depend on the byte order of the machine.
void __Charge(const CMoney* pst, uint16_t* pw) {
    for (int i = 0; i < kMots; ++i)
        pw[i] = static_cast<uint16_t>(pst->abyValeur[2 * i] | (pst->abyValeur[2 * i + 1] << 8));
}

void __Range(CMoney* pst, const uint16_t* pw) {
    for (int i = 0; i < kMots; ++i) {
        pst->abyValeur[2 * i] = static_cast<uint8_t>(pw[i] & 0xFF);
        pst->abyValeur[2 * i + 1] = static_cast<uint8_t>(pw[i] >> 8);
    }
}

// Looks at bit 79, the top bit of the fifth word, even when the array passed is longer.
bool __bNegatif(const uint16_t* pw) {
    return (pw[kMots - 1] & 0x8000) != 0;
}

bool __bZero(const uint16_t* pw, int n) {
    for (int i = 0; i < n; ++i)
        if (pw[i] != 0) return false;
    return true;
}

// Two's-complement negation of an n-word value.
void NegInterne(uint16_t* pw, int n) {
    // Starting the carry at 1 adds the one that follows the inversion. For zero, each word becomes
    // 0xFFFF + 1, so the carry runs through and is dropped at the top, and zero stays zero.
    uint32_t nRetenue = 1;
    for (int i = 0; i < n; ++i) {
        const uint32_t nMot = static_cast<uint16_t>(~pw[i]) + nRetenue;
        pw[i] = static_cast<uint16_t>(nMot);
        nRetenue = nMot >> 16;
    }
}

// The magnitude of a value (the minimum's is 2^79, read as unsigned) and its sign.
bool __bMagnitude(const CMoney* pst, uint16_t* pwMag) {
    __Charge(pst, pwMag);
    const bool bNegatif = __bNegatif(pwMag);
    if (bNegatif) NegInterne(pwMag, kMots);
    return bNegatif;
}

// n-word magnitude with a sign into a value: false when it does not fit (2^79 fits only negative).
bool __bSigne(const uint16_t* pwMag, int n, bool bNegatif, uint16_t* pwOut) {
    for (int i = kMots; i < n; ++i)
        if (pwMag[i] != 0) return false;
    // With the top bit set, the one magnitude accepted is 2^79 with a negative sign: its words 0,
    // 0, 0, 0, 0x8000 negate to themselves, which is the pattern of the minimum.
    if (pwMag[kMots - 1] & 0x8000) {
        if (!bNegatif || pwMag[kMots - 1] != 0x8000 || !__bZero(pwMag, kMots - 1)) return false;
    }
    memcpy(pwOut, pwMag, kMots * sizeof(uint16_t));
    if (bNegatif) NegInterne(pwOut, kMots);
    return true;
}

// Whether an n-word magnitude is below 2^79.
bool __bSous2Puissance79(const uint16_t* pwMag, int n) {
    for (int i = kMots; i < n; ++i)
        if (pwMag[i] != 0) return false;
    return (pwMag[kMots - 1] & 0x8000) == 0;
}

// w := w x nMul + nAjout over n words; false when something carried out of the top word.
bool __bMulAjoute(uint16_t* pw, int n, uint32_t nMul, uint32_t nAjout) {
    // The addend enters as the first carry. The carry is kept in 64 bits because a multiplier
    // wider than 16 bits, such as 1,000,000, gives carries wider than one word. The words are
    // changed even when the answer is false.
    uint64_t nRetenue = nAjout;
    for (int i = 0; i < n; ++i) {
        const uint64_t nMot = static_cast<uint64_t>(pw[i]) * nMul + nRetenue;
        pw[i] = static_cast<uint16_t>(nMot);
        nRetenue = nMot >> 16;
    }
    return nRetenue == 0;
}

// w := w / nDiv over n words; answers the remainder.
uint32_t __nDivise(uint16_t* pw, int n, uint32_t nDiv) {
    // Goes from the top word down, carrying the remainder. It stays below nDiv, so each partial
    // quotient fits in 16 bits. For 1,500,000 (words 58208 and 22) divided by 1,000,000: 22 gives
    // 0 remainder 22, then 22 x 65536 + 58208 gives 1 remainder 500,000.
    uint64_t nReste = 0;
    for (int i = n - 1; i >= 0; --i) {
        const uint64_t nCourant = (nReste << 16) | pw[i];
        pw[i] = static_cast<uint16_t>(nCourant / nDiv);
        nReste = nCourant % nDiv;
    }
    return static_cast<uint32_t>(nReste);
}

// A word that wraps to 0 passes the carry on; the first one that doesn't wrap ends the loop.
void __Incremente(uint16_t* pw, int n) {
    for (int i = 0; i < n; ++i)
        if (++pw[i] != 0) return;
}

// Unsigned comparison of an n-word value with an nB-word one (nB <= n).
int __nCompare(const uint16_t* pwA, int n, const uint16_t* pwB, int nB) {
    for (int i = n - 1; i >= 0; --i) {
        const uint16_t wB = i < nB ? pwB[i] : 0;
        if (pwA[i] != wB) return pwA[i] < wB ? -1 : 1;
    }
    return 0;
}

// Reads four words only, so the fifth must already be zero. That holds after a division by
// 1,000,000, since 2^79 / 1,000,000 is below 2^60.
uint64_t __nVers64(const uint16_t* pw) {
    return static_cast<uint64_t>(pw[0]) | (static_cast<uint64_t>(pw[1]) << 16) |
           (static_cast<uint64_t>(pw[2]) << 32) | (static_cast<uint64_t>(pw[3]) << 48);
}

// Number of significant bits of an n-word value.
int GetSignificativeBitNbr(const uint16_t* pw, int n) {
    // For the single word 5 (binary 101) the answer is 3. The inner loop needs no lower bound
    // because zero words have been skipped.
    for (int i = n - 1; i >= 0; --i) {
        if (pw[i] == 0) continue;
        int nBits = 16;
        while ((pw[i] & (1u << (nBits - 1))) == 0) --nBits;
        return i * 16 + nBits;
    }
    return 0;
}

// Quotient of n-word magnitudes (quotient nNum words) by restoring binary long division, rounded
// half up; false when the divisor is zero.
bool __bDiviseArrondi(const uint16_t* pwNum, int nNum, const uint16_t* pwDiv, int nDiv,
                      uint16_t* pwQuotient) {
    if (__bZero(pwDiv, nDiv)) return false;
    // The remainder gets one word more than the divisor: it is below the divisor before each
    // shift, but doubling it and bringing in a bit can pass the divisor's top word.
    uint16_t awReste[kMotsMax + 1] = {};
    const int nReste = nDiv + 1;
    memset(pwQuotient, 0, static_cast<size_t>(nNum) * sizeof(uint16_t));
    // Shifts from the top word down, so that each word takes the high bit of its lower neighbour
    // before that one changes.
    auto Decale = [&]() {
        for (int i = nReste - 1; i > 0; --i)
            awReste[i] = static_cast<uint16_t>((awReste[i] << 1) | (awReste[i - 1] >> 15));
        awReste[0] = static_cast<uint16_t>(awReste[0] << 1);
    };
    auto Soustrait = [&]() {
        int32_t nEmprunt = 0;
        for (int i = 0; i < nReste; ++i) {
            const int32_t nMot = static_cast<int32_t>(awReste[i]) - (i < nDiv ? pwDiv[i] : 0) - nEmprunt;
            awReste[i] = static_cast<uint16_t>(nMot);
            nEmprunt = nMot < 0 ? 1 : 0;
        }
    };
    // Brings the numerator's bits down from the highest one set; a zero numerator skips the loop
    // and leaves quotient 0. For 7 / 2 the loop ends with quotient 3 and remainder 1; doubled,
    // that remainder reaches 2, so the quotient is rounded to 4.
    for (int nBit = GetSignificativeBitNbr(pwNum, nNum) - 1; nBit >= 0; --nBit) {
        Decale();
        awReste[0] = static_cast<uint16_t>(awReste[0] | ((pwNum[nBit / 16] >> (nBit % 16)) & 1));
        if (__nCompare(awReste, nReste, pwDiv, nDiv) >= 0) {
            Soustrait();
            pwQuotient[nBit / 16] = static_cast<uint16_t>(pwQuotient[nBit / 16] | (1u << (nBit % 16)));
        }
    }
    // Twice the remainder against the divisor (the remainder is below it, so this cannot carry out).
    Decale();
    if (__nCompare(awReste, nReste, pwDiv, nDiv) >= 0) __Incremente(pwQuotient, nNum);
    return true;
}

// A magnitude divided by a unit of decimals (remainder in *pnReste), the quotient in 6 words.
void __Unites(const uint16_t* pwMag, uint32_t nUnite, uint16_t* pwQuotient, uint32_t* pnReste) {
    // The sixth word is headroom: after a rounding, the quotient is multiplied by the unit again
    // and may pass 80 bits, which the caller must be able to detect.
    memset(pwQuotient, 0, 6 * sizeof(uint16_t));
    memcpy(pwQuotient, pwMag, kMots * sizeof(uint16_t));
    *pnReste = __nDivise(pwQuotient, 6, nUnite);
}

// v / 1,000,000 rounded to nearest, as a magnitude and a sign (the magnitude is below 2^60).
uint64_t __nArrondiUnites(const CMoney* pst, bool* pbNegatif) {
    uint16_t awMag[kMots];
    *pbNegatif = __bMagnitude(pst, awMag);
    // Rounding the magnitude sends halves away from zero: -2.5 gives quotient 2 and remainder
    // 500,000, hence 3, and the caller puts the sign back to get -3.
    const uint32_t nReste = __nDivise(awMag, kMots, kMillion);
    return __nVers64(awMag) + (nReste >= kMillion / 2 ? 1 : 0);
}

// The integer part through 16 binary fraction bits: (|v| x 65536 / 1,000,000, rounded) >> 16.
uint64_t __nPartieEntiere(const CMoney* pst, bool* pbNegatif) {
    uint16_t awMag[kMots];
    *pbNegatif = __bMagnitude(pst, awMag);
    // Placing the magnitude one word higher multiplies it by 65536, and reading from word 1 after
    // the division drops the 16 fraction bits. The half million added first rounds at the last of
    // those bits: 0.999993 gives 65536.04, so 1, while 0.999992 gives 65535.98, cut to 65535, so
    // 0.
    uint16_t awEchelle[6] = {0, awMag[0], awMag[1], awMag[2], awMag[3], awMag[4]};
    __bMulAjoute(awEchelle, 6, 1, kMillion / 2);
    __nDivise(awEchelle, 6, kMillion);
    return __nVers64(awEchelle + 1);
}

// The negation is done on the unsigned type, where wrapping is defined.
int64_t __nAvecSigne(uint64_t nMagnitude, bool bNegatif) {
    return static_cast<int64_t>(bNegatif ? 0 - nMagnitude : nMagnitude);
}

CMoney* __pstDepuisMagnitude64(CMoney* pst, uint64_t nMagnitude, bool bNegatif) {
    // A 64-bit magnitude times 1,000,000 stays below 2^84, so six words hold it and the real range
    // check is the one in __bSigne.
    uint16_t awMag[6] = {static_cast<uint16_t>(nMagnitude),
                         static_cast<uint16_t>(nMagnitude >> 16),
                         static_cast<uint16_t>(nMagnitude >> 32),
                         static_cast<uint16_t>(nMagnitude >> 48),
                         0,
                         0};
    uint16_t aw[kMots];
    if (!__bMulAjoute(awMag, 6, kMillion, 0) || !__bSigne(awMag, 6, bNegatif, aw)) return nullptr;
    __Range(pst, aw);
    return pst;
}

// Only the ASCII digits count: a full-width digit ends a number, although full-width signs are
// accepted before it.
bool __bChiffre(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// The -1 also covers the terminator, so a loop over digits stops at the end of the text by itself.
int __nChiffreHexa(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
}

// VersPlus and VersMoins are directions on the number line, not of the magnitude, so their effect
// on a magnitude depends on the sign.
enum class EArrondi { PlusProche, VersPlus, VersMoins };

// The value rounded to a unit of decimals: its magnitude divided by the unit, the quotient raised
// by one as the direction asks, then scaled back; null when the result does not fit.
CMoney* __pstArrondiUnite(CMoney* pst, uint32_t nUnite, EArrondi eSens) {
    uint16_t awMag[kMots];
    const bool bNegatif = __bMagnitude(pst, awMag);
    uint16_t awQuotient[6];
    uint32_t nReste = 0;
    __Unites(awMag, nUnite, awQuotient, &nReste);
    bool bPlusUn = false;
    switch (eSens) {
        case EArrondi::PlusProche:
            // Equivalent to twice the remainder reaching the unit, so an exact half raises the
            // magnitude.
            bPlusUn = nReste >= nUnite - nReste;
            break;
        case EArrondi::VersPlus:
            // Raising the magnitude moves only a positive value up. For a negative one, dropping
            // the remainder is already the move toward plus infinity: -2.1 gives -2.
            bPlusUn = nReste != 0 && !bNegatif;
            break;
        case EArrondi::VersMoins:
            bPlusUn = nReste != 0 && bNegatif;
            break;
    }
    if (bPlusUn) __Incremente(awQuotient, 6);
    uint16_t aw[kMots];
    // Rounding up near either end of the range can give a multiple of the unit that no longer
    // fits; nothing has been stored at that point. A quotient of 0 with a negative sign simply
    // gives zero.
    if (!__bMulAjoute(awQuotient, 6, nUnite, 0) || !__bSigne(awQuotient, 6, bNegatif, aw)) return nullptr;
    __Range(pst, aw);
    return pst;
}

}  // namespace

// --- From other types -----------------------------------------------------------------------------

CMoney* pstInt32VersMonetaire(CMoney* pst, int32_t n) {
    // Cannot fail: 2^31 x 1,000,000 is far below 2^79.
    return pstTresLongVersMonetaire(pst, n);
}

CMoney* pstTresLongVersMonetaire(CMoney* pst, int64_t n) {
    // Negating after the conversion to unsigned gives INT64_MIN its magnitude of 2^63 without a
    // signed overflow.
    const uint64_t nMagnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    return __pstDepuisMagnitude64(pst, nMagnitude, n < 0);
}

CMoney* pstTresLongSansSigneVersMonetaire(CMoney* pst, uint64_t n) {
    return __pstDepuisMagnitude64(pst, n, false);
}

CMoney* pstDoubleVersMonetaire(CMoney* pst, double d) {
    if (std::isnan(d) || std::isinf(d)) {
        memset(pst->abyValeur, 0, sizeof(pst->abyValeur));
        return pst;
    }
    // Any double whose text does not fit here is far outside the range.
    wchar_t szTexte[64];
    // The rounding to six decimals has to happen in this formatting, because the parser cuts
    // further decimals off instead of rounding.
    if (swprintfWin(szTexte, L"%.6f", d) < 0) return nullptr;
    return pstChaineVersMonetaire(pst, szTexte);
}

CMoney* pstChaineVersMonetaire(CMoney* pst, const wchar_t* psz) {
    const wchar_t* p = psz != nullptr ? psz : L"";
    while (*p == L' ') ++p;
    bool bNegatif = false;
    if (*p == L'+' || *p == 0xFF0B) {
        ++p;
    } else if (*p == L'-' || *p == 0xFF0D) {
        bNegatif = true;
        ++p;
    }
    // The magnitude may reach 2^79 for a negative text: the minimum reads back from its own text.
    uint16_t awMag[6] = {};
    // Checking after each digit keeps the magnitude at 2^79 or less before the next multiplication
    // by 10, so six words can't overflow and the carry result needs no test. awVerif is only there
    // to receive the trial value.
    auto bAjoute = [&](uint32_t nChiffre) {
        __bMulAjoute(awMag, 6, 10, nChiffre);
        uint16_t awVerif[kMots];
        return __bSigne(awMag, 6, bNegatif, awVerif);
    };
    for (; __bChiffre(*p); ++p)
        if (!bAjoute(static_cast<uint32_t>(*p - L'0'))) return nullptr;
    int nDecimales = 0;
    // A point counts only when a digit follows it; otherwise the number ends before it.
    if (*p == L'.' && __bChiffre(p[1])) {
        for (++p; nDecimales < 6 && __bChiffre(*p); ++p, ++nDecimales)
            if (!bAjoute(static_cast<uint32_t>(*p - L'0'))) return nullptr;
    }
    // Brings the count to millionths: "1.5" has accumulated 15 with one decimal, and five more
    // zeros make 1,500,000.
    for (; nDecimales < 6; ++nDecimales)
        if (!bAjoute(0)) return nullptr;
    uint16_t aw[kMots];
    // Needs no test: six decimals have been added by now, read or filled in, and the last call of
    // bAjoute checked this same magnitude.
    __bSigne(awMag, 6, bNegatif, aw);
    __Range(pst, aw);
    return pst;
}

CMoney* pstChaineHexaVersMonetaire(CMoney* pst, const wchar_t* psz) {
    const wchar_t* p = psz != nullptr ? psz : L"";
    while (*p == L' ') ++p;
    uint16_t aw[kMots] = {};
    for (int nChiffres = 0; nChiffres < 20 && __nChiffreHexa(*p) >= 0; ++nChiffres, ++p) {
        // Shifts the whole pattern left by one digit, top word first so that each word still finds
        // its neighbour's old bits. The digits are the raw count: "10" gives v = 16, which is
        // 0.000016.
        for (int i = kMots - 1; i > 0; --i) aw[i] = static_cast<uint16_t>((aw[i] << 4) | (aw[i - 1] >> 12));
        aw[0] = static_cast<uint16_t>((aw[0] << 4) | __nChiffreHexa(*p));
    }
    __Range(pst, aw);
    return pst;
}

void SetMonetaireToMin(CMoney* pst) {
    memset(pst->abyValeur, 0, sizeof(pst->abyValeur));
    // The last byte holds the sign bit; set alone it makes -2^79.
    pst->abyValeur[9] = 0x80;
}

void SetMonetaireToMax(CMoney* pst) {
    memset(pst->abyValeur, 0xFF, sizeof(pst->abyValeur));
    pst->abyValeur[9] = 0x7F;
}

// --- To other types -------------------------------------------------------------------------------

double dMonetaireVersDouble(const CMoney* pst) {
    // The decimal text is exact, so the only rounding is the one made when it is read as a double.
    wchar_t szTexte[MONETAIRE_CHAINE_MAX];
    return nrv::wcstod(pszMonetaireVersChaineC(szTexte, pst), nullptr);
}

wchar_t* pszMonetaireVersChaineC(wchar_t* pszOut, const CMoney* pst) {
    uint16_t awMag[kMots];
    const bool bNegatif = __bMagnitude(pst, awMag);
    // The division leaves the integer part in awMag and returns the millionths. The sign is
    // written apart from both, so -0.5 keeps its minus although its integer part is 0.
    uint32_t nFraction = __nDivise(awMag, kMots, kMillion);
    wchar_t szEntier[24];
    ui64tow(__nVers64(awMag), szEntier, 10);

    wchar_t* p = pszOut;
    if (bNegatif) *p++ = L'-';
    for (const wchar_t* q = szEntier; *q != 0; ++q) *p++ = *q;
    if (nFraction != 0) {
        *p++ = L'.';
        // The six digits are filled from the last to the first to keep the leading zeros: 50,000
        // millionths give "050000", trimmed to "05". The trimming loop stops because a nonzero
        // fraction has a nonzero digit.
        wchar_t szFraction[6];
        for (int i = 5; i >= 0; --i) {
            szFraction[i] = static_cast<wchar_t>(L'0' + nFraction % 10);
            nFraction /= 10;
        }
        int nLongueur = 6;
        while (szFraction[nLongueur - 1] == L'0') --nLongueur;
        for (int i = 0; i < nLongueur; ++i) *p++ = szFraction[i];
    }
    *p = 0;
    return pszOut;
}

wchar_t* pszMonetaireVersChaineHexa(wchar_t* pszOut, const CMoney* pst) {
    static const wchar_t kszChiffres[] = L"0123456789ABCDEF";
    uint16_t aw[kMots];
    __Charge(pst, aw);
    wchar_t* p = pszOut;
    for (int nChiffre = 19; nChiffre >= 0; --nChiffre) {
        const unsigned n = (aw[nChiffre / 4] >> (4 * (nChiffre % 4))) & 0xF;
        // A zero is skipped until a digit has been written, which p having moved shows; the last
        // digit is written regardless, so zero gives "0".
        if (n != 0 || p != pszOut || nChiffre == 0) *p++ = kszChiffres[n];
    }
    *p = 0;
    return pszOut;
}

wchar_t* pszMonetaireVersChaineOctale(wchar_t* pszOut, const CMoney* pst) {
    uint16_t aw[kMots];
    __Charge(pst, aw);
    const unsigned nSigne = __bNegatif(aw) ? 1 : 0;
    // Bit 80 repeats the sign so that 27 digits of three bits are complete: v = -1 gives 27
    // sevens, and the minimum gives a 6 followed by 26 zeros.
    auto nBit = [&](int i) { return i < 80 ? (aw[i / 16] >> (i % 16)) & 1u : nSigne; };
    wchar_t* p = pszOut;
    for (int nChiffre = 26; nChiffre >= 0; --nChiffre) {
        const unsigned n = nBit(3 * nChiffre) | (nBit(3 * nChiffre + 1) << 1) | (nBit(3 * nChiffre + 2) << 2);
        if (n != 0 || p != pszOut || nChiffre == 0) *p++ = static_cast<wchar_t>(L'0' + n);
    }
    *p = 0;
    return pszOut;
}

int32_t lMonetaireVersInt32(const CMoney* pst) {
    // Keeps the low 32 bits without a range test: 4,294,967,297 gives 1. bMonetaireVersInt32 is
    // the variant that reports an overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(lMonetaireVersTresLongSansSigne(pst)));
}

int64_t lMonetaireVersTresLong(const CMoney* pst) {
    bool bNegatif = false;
    const uint64_t nMagnitude = __nArrondiUnites(pst, &bNegatif);
    return __nAvecSigne(nMagnitude, bNegatif);
}

uint64_t lMonetaireVersTresLongSansSigne(const CMoney* pst) {
    return static_cast<uint64_t>(lMonetaireVersTresLong(pst));
}

bool bMonetaireVersInt32(const CMoney* pst, int32_t* pnOut) {
    bool bNegatif = false;
    const uint64_t nMagnitude = __nPartieEntiere(pst, &bNegatif);
    const int64_t n = __nAvecSigne(nMagnitude, bNegatif);
    *pnOut = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n)));
    // Tested after the output is written, so the caller gets the low 32 bits even when the answer
    // is false.
    return n >= INT32_MIN && n <= INT32_MAX;
}

bool bMonetaireVersTresLong(const CMoney* pst, int64_t* pnOut) {
    bool bNegatif = false;
    const uint64_t nMagnitude = __nPartieEntiere(pst, &bNegatif);
    *pnOut = __nAvecSigne(nMagnitude, bNegatif);
    return true;
}

bool bMonetaireVersTresLongSansSigne(const CMoney* pst, uint64_t* pnOut) {
    // Rounds to nearest, unlike the two signed variants above: 1.5 gives 2 here and 1 there. The
    // sign is tested after rounding, so -0.4 becomes 0 and is accepted.
    const int64_t n = lMonetaireVersTresLong(pst);
    *pnOut = static_cast<uint64_t>(n);
    return n >= 0;
}

void MonetaireVersCleKQ(void* pKey, const CMoney* pst) {
    auto* pby = static_cast<uint8_t*>(pKey);
    for (int i = 0; i < 10; ++i) pby[i] = pst->abyValeur[9 - i];
    // With the most significant byte first, flipping the sign bit puts negative values below the
    // others: v = -1 starts with 0x7F and zero with 0x80.
    pby[0] ^= 0x80;
}

// --- Arithmetic and tests -------------------------------------------------------------------------

CMoney* pstAddMonetaire(CMoney* pstA, const CMoney* pstB) {
    uint16_t awA[kMots], awB[kMots], awSomme[kMots];
    __Charge(pstA, awA);
    __Charge(pstB, awB);
    // The carry out of the top word is dropped, as two's complement requires: 1 + (-1) carries out
    // and leaves zero. Overflow is judged from the signs instead.
    uint32_t nRetenue = 0;
    for (int i = 0; i < kMots; ++i) {
        const uint32_t nMot = static_cast<uint32_t>(awA[i]) + awB[i] + nRetenue;
        awSomme[i] = static_cast<uint16_t>(nMot);
        nRetenue = nMot >> 16;
    }
    // Only operands of one sign can overflow, and then the sum has the other sign.
    if (__bNegatif(awA) == __bNegatif(awB) && __bNegatif(awSomme) != __bNegatif(awA)) return nullptr;
    __Range(pstA, awSomme);
    return pstA;
}

CMoney* pstSubMonetaire(CMoney* pstA, const CMoney* pstB) {
    // Subtracted directly: negating b first would turn a - minimum into a + minimum.
    uint16_t awA[kMots], awB[kMots], awDiff[kMots];
    __Charge(pstA, awA);
    __Charge(pstB, awB);
    int32_t nEmprunt = 0;
    for (int i = 0; i < kMots; ++i) {
        const int32_t nMot = static_cast<int32_t>(awA[i]) - awB[i] - nEmprunt;
        awDiff[i] = static_cast<uint16_t>(nMot);
        nEmprunt = nMot < 0 ? 1 : 0;
    }
    // Only operands of different signs can overflow, and then the difference loses the sign of a:
    // 0 minus the minimum would give 2^79, which reads as negative, so the answer is null.
    if (__bNegatif(awA) != __bNegatif(awB) && __bNegatif(awDiff) != __bNegatif(awA)) return nullptr;
    __Range(pstA, awDiff);
    return pstA;
}

CMoney* pstMulMonetaire(CMoney* pstA, const CMoney* pstB) {
    uint16_t awA[kMots], awB[kMots];
    const bool bNegatif = __bMagnitude(pstA, awA) != __bMagnitude(pstB, awB);
    uint16_t awProduit[kMotsMax] = {};
    for (int i = 0; i < kMots; ++i) {
        uint32_t nRetenue = 0;
        for (int j = 0; j < kMots; ++j) {
            // Cannot overflow 32 bits: 65535 x 65535 + 65535 + 65535 is exactly 2^32 - 1.
            const uint32_t nMot = static_cast<uint32_t>(awA[i]) * awB[j] + awProduit[i + j] + nRetenue;
            awProduit[i + j] = static_cast<uint16_t>(nMot);
            nRetenue = nMot >> 16;
        }
        // A plain assignment is enough, since the earlier rows reached at most the word below this
        // one.
        awProduit[i + kMots] = static_cast<uint16_t>(nRetenue);
    }
    // Both factors count millionths, so the product carries the scale twice and one is divided
    // out: 1.5 x 1.5 is 2,250,000,000,000, which becomes 2,250,000, or 2.25.
    if (__nDivise(awProduit, kMotsMax, kMillion) >= kMillion / 2) __Incremente(awProduit, kMotsMax);
    uint16_t aw[kMots];
    if (!__bSigne(awProduit, kMotsMax, bNegatif, aw)) return nullptr;
    __Range(pstA, aw);
    return pstA;
}

CMoney* pstDivMonetaire(CMoney* pstA, const CMoney* pstB) {
    uint16_t awA[kMotsMax] = {}, awB[kMots];
    const bool bNegatif = __bMagnitude(pstA, awA) != __bMagnitude(pstB, awB);
    if (__bZero(awB, kMots)) return nullptr;
    __bMulAjoute(awA, kMotsMax, kMillion, 0);  // below 2^100: no carry out of 10 words
    uint16_t awQuotient[kMotsMax];
    // The dividend was scaled first so that the quotient is again in millionths: 2 / 3 computes
    // 2,000,000,000,000 / 3,000,000 and rounds to 666,667. The zero divisor, its one failure, has
    // been ruled out above.
    __bDiviseArrondi(awA, kMotsMax, awB, kMots, awQuotient);
    uint16_t aw[kMots];
    if (!__bSigne(awQuotient, kMotsMax, bNegatif, aw)) return nullptr;
    __Range(pstA, aw);
    return pstA;
}

void NegMonetaire(CMoney* pst) {
    uint16_t aw[kMots];
    __Charge(pst, aw);
    NegInterne(aw, kMots);
    __Range(pst, aw);
}

CMoney* pstAbsMonetaire(CMoney* pst) {
    uint16_t aw[kMots];
    __Charge(pst, aw);
    if (!__bNegatif(aw)) return pst;
    NegInterne(aw, kMots);
    if (__bNegatif(aw)) return nullptr;  // the minimum
    __Range(pst, aw);
    return pst;
}

bool bMul10Monetaire(CMoney* pst) {
    uint16_t aw[6] = {};
    __Charge(pst, aw);
    // Must come before the multiplication, which treats the words as unsigned and would take a
    // negative pattern for a huge value.
    if (__bNegatif(aw)) return false;
    __bMulAjoute(aw, 6, 10, 0);
    if (!__bSous2Puissance79(aw, 6)) return false;
    __Range(pst, aw);
    return true;
}

bool bMulMonetaireWord(CMoney* pst, unsigned short w, wchar_t cDigit) {
    if (cDigit < L'0') return false;
    uint16_t awMag[6] = {};
    const bool bNegatif = __bMagnitude(pst, awMag);
    // The digit is added to the raw count, not to the units: with w = 10, v = 12 and '5' give 125,
    // and v = -12 gives -125.
    __bMulAjoute(awMag, 6, w, static_cast<uint32_t>(cDigit - L'0'));
    if (!__bSous2Puissance79(awMag, 6)) return false;
    uint16_t aw[kMots];
    // Cannot fail after the strict test above, which refuses a magnitude of 2^79 even for a
    // negative value.
    __bSigne(awMag, 6, bNegatif, aw);
    __Range(pst, aw);
    return true;
}

bool bIncrementeMonetaire(CMoney* pst) {
    // One step is a whole unit, 1,000,000 millionths, not the smallest difference between two
    // values.
    return pstAddMonetaire(pst, &gstMillion) != nullptr;
}

bool bDecrementeMonetaire(CMoney* pst) {
    return pstAddMonetaire(pst, &gstMoinsMillion) != nullptr;
}

CMoney* pstEntMonetaire(CMoney* pst) {
    // Fails for negative values just above the minimum: -604462909807314587.353088 would become
    // -604462909807314588, which is out of range.
    return __pstArrondiUnite(pst, kMillion, EArrondi::VersMoins);
}

CMoney* pstDecMonetaire(CMoney* pst) {
    uint16_t awMag[kMots];
    __bMagnitude(pst, awMag);
    const uint32_t nReste = __nDivise(awMag, kMots, kMillion);
    // The remainder is below 1,000,000 and needs only two words. For a negative value this is not
    // the complement of pstEntMonetaire: -2.25 gives 0.25 here and -3 there.
    const uint16_t aw[kMots] = {static_cast<uint16_t>(nReste), static_cast<uint16_t>(nReste >> 16), 0, 0, 0};
    __Range(pst, aw);
    return pst;
}

CMoney* pstArrMonetaire(CMoney* pst, short n) {
    if (n < 0 || n > 5) return pst;
    // With n = 2 the unit is 10,000: 1.235 gives quotient 123 and remainder 5,000, so 124, which
    // is 1.24.
    return __pstArrondiUnite(pst, kUnite[n], EArrondi::PlusProche);
}

CMoney* pstArrMonetaireSup(CMoney* pst, short n) {
    // A negative count becomes a large one (-1 gives 65535), so the single upper test leaves the
    // value unchanged for it too.
    const auto nDecimales = static_cast<unsigned short>(n);
    return nDecimales > 5 ? pst : _pstArrMonetaireInfSup(pst, nDecimales, 0);
}

CMoney* pstArrMonetaireInf(CMoney* pst, short n) {
    const auto nDecimales = static_cast<unsigned short>(n);
    return nDecimales > 5 ? pst : _pstArrMonetaireInfSup(pst, nDecimales, 1);
}

CMoney* _pstArrMonetaireInfSup(CMoney* pst, unsigned n, int bDown) {
    // Protects the index into kUnite for direct callers as well.
    if (n > 5) return pst;
    return __pstArrondiUnite(pst, kUnite[n], bDown ? EArrondi::VersMoins : EArrondi::VersPlus);
}

bool bMonetaireZero(const CMoney* pst) {
    // Zero has a single pattern in two's complement, so testing the bytes is enough.
    for (uint8_t by : pst->abyValeur)
        if (by != 0) return false;
    return true;
}

int nCmpMonetaire(const CMoney* pstA, const CMoney* pstB) {
    // Tested first, so two null pointers answer 1 rather than 0.
    if (pstA == nullptr) return 1;
    if (pstB == nullptr) return -1;
    uint8_t abyA[10], abyB[10];
    MonetaireVersCleKQ(abyA, pstA);
    MonetaireVersCleKQ(abyB, pstB);
    const int n = memcmp(abyA, abyB, sizeof(abyA));
    // memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1.
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

int nCmpMonetaireEtInt32(const CMoney* pstA, int32_t n) {
    CMoney st;
    // The result needs no test, because a 32-bit integer fits whatever its value.
    pstInt32VersMonetaire(&st, n);
    return nCmpMonetaire(pstA, &st);
}
