// The virtual machine's value operators: comparisons, matches, logic, negation and arithmetic (the
// rules are in vm_module.h).
#include <cmath>
#include <cstring>

#include "host/runtime/locale_service.h"
#include "host/runtime/vm_decimal.h"
#include "host/runtime/vm_module.h"
#include "host/runtime/vm_value.h"

namespace tavrin {
namespace {

// Runs the value operators on raw zones, each described by a pointer and a type word. Operands are
// read into CValeurVM values, computed, and the answer goes back as a 32-bit integer or as a typed
// value with its type. Comparisons first align both values to one family and get a three-way
// order, which each exported function turns into its own answer; matches fold texts and then
// search them exactly. Arithmetic picks the result type from the operand types before it reads any
// value. No state is kept here between calls, and the code page and locale service are fetched
// when needed.
enum class eMode { Stricte, Souple, TresSouple, Presque };
enum class eOperation { Addition, Soustraction, Multiplication, Division, Modulo };
enum class eMotif { CommencePar, Contient, TerminePar };

// memcmp and basic_string::compare promise only the sign of their result, while nComparaisonEx
// hands the number itself to its caller, so it is reduced to -1, 0 or 1.
int __nSigne(int n) {
    return n < 0 ? -1 : n > 0 ? 1 : 0;
}

// Presque drops case and accents but still sees blanks and punctuation; TresSouple ignores those
// too.
unsigned __nOptionsLocale(eMode eMode) {
    switch (eMode) {
        case eMode::Souple:
            return LOCALE_COMPARE_IGNORE_CASE;
        case eMode::TresSouple:
            return LOCALE_COMPARE_IGNORE_CASE | LOCALE_COMPARE_IGNORE_ACCENT |
                   LOCALE_COMPARE_IGNORE_BLANK_OR_PUNCT;
        case eMode::Presque:
            return LOCALE_COMPARE_IGNORE_CASE | LOCALE_COMPARE_IGNORE_ACCENT;
        default:
            return 0;
    }
}

// The mask removes the flag bits, the NULL mark included, so a caller that gives NULL a meaning
// must test VG_FLAG_NULL before coming here.
int __nLit(const void* pZone, uint16_t wType, CValeurVM* pcl) {
    return nLitValeur(pZone, wType & VG_MASQUE_TYPE, nCodePageDe(nullptr), pcl);
}

// Both operands read; the status of the first that fails.
int __nLitOperandes(const void* pA, uint16_t wTypeA, const void* pB, uint16_t wTypeB, CValeurVM* pa,
                    CValeurVM* pb) {
    // When the first read fails the second operand is not read and *pb stays as it was.
    const int nStatus = __nLit(pA, wTypeA, pa);
    return nStatus == VG_OK ? __nLit(pB, wTypeB, pb) : nStatus;
}

// A text as a number, to meet a number.
int __nTexteEnNombre(const CValeurVM& clTexte, bool bReel, CValeurVM* pcl) {
    // __nAligne passes the same object as source and destination, so the result is built apart and
    // copied only on success; a failed conversion leaves the text intact.
    CValeurVM cl;
    int nStatus;
    // The number on the other side picks the form: a real makes the text a double, any other
    // number makes it an exact decimal, so no binary rounding enters a comparison with a decimal.
    if (bReel) {
        cl.eFamille = eFamilleVM::Reel;
        cl.nType = VG_R8;
        nStatus = nVersReel(clTexte, &cl.dReel);
    } else {
        cl.eFamille = eFamilleVM::Decimal;
        cl.nType = VG_DECIMAL;
        nStatus = nVersExact(clTexte, &cl.clExact);
    }
    if (nStatus == VG_OK) *pcl = cl;
    return nStatus;
}

// Brings two values into one family (texts go to the other's type).
int __nAligne(CValeurVM* pA, CValeurVM* pB) {
    // Two numbers may leave here in different families, for instance an integer and a real;
    // __nCompareNombres settles that mix.
    if (pA->eFamille == pB->eFamille || (pA->bEstNombre() && pB->bEstNombre())) return VG_OK;
    const int nCodePage = nCodePageDe(nullptr);
    // A text facing a number is compared as a number, whichever side it is on: "10" against 9
    // gives greater, where a text order would put "10" before "9".
    if (pA->eFamille == eFamilleVM::Texte && pB->bEstNombre())
        return __nTexteEnNombre(*pA, pB->eFamille == eFamilleVM::Reel, pA);
    if (pB->eFamille == eFamilleVM::Texte && pA->bEstNombre())
        return __nTexteEnNombre(*pB, pA->eFamille == eFamilleVM::Reel, pB);
    // Here the other side is neither a text nor a number, so the text takes its type. A status
    // below 100 from nConvertit is accepted as a conversion.
    if (pA->eFamille == eFamilleVM::Texte)
        return nConvertit(*pA, pB->nType, nCodePage, pA) < 100 ? VG_OK : VM_ERR_OPERATION;
    // The right value is first brought to the left one's type, and the left is converted only if
    // that fails. The order of the operands can therefore decide the type in which they are
    // compared.
    if (nConvertit(*pB, pA->nType, nCodePage, pB) < 100) return VG_OK;
    if (nConvertit(*pA, pB->nType, nCodePage, pA) < 100) return VG_OK;
    return VM_ERR_OPERATION;
}

// Bytes are compared as unsigned over the common length, then the shorter string comes first: 01
// 02 orders before 01 02 00. With an empty operand memcmp is skipped and the sizes decide.
int __nCompareOctets(const std::string& a, const std::string& b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    const int nOctets = n ? memcmp(a.data(), b.data(), n) : 0;
    if (nOctets != 0) return __nSigne(nOctets);
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Strict mode orders by code point without the locale, so "B" (0x42) comes before "a" (0x61). The
// other modes leave the order to the locale service, with the options of __nOptionsLocale.
int __nCompareTextes(const std::u32string& a, const std::u32string& b, eMode eMode) {
    if (eMode == eMode::Stricte) return __nSigne(a.compare(b));
    const std::wstring sA(a.begin(), a.end()), sB(b.begin(), b.end());
    return pclGetInfoLocale()->nCompareW(0, __nOptionsLocale(eMode), sA.c_str(), static_cast<int>(sA.size()),
                                         sB.c_str(), static_cast<int>(sB.size()));
}

int __nCompareNombres(const CValeurVM& a, const CValeurVM& b, eMode eMode) {
    // Without a real on either side the comparison stays exact, so large integers that would round
    // to the same double remain distinct. One real is enough to move both sides to double.
    if (a.eFamille != eFamilleVM::Reel && b.eFamille != eFamilleVM::Reel)
        return CNombreExact::s_nCompare(a.clExact, b.clExact);
    double dA = 0, dB = 0;
    nVersReel(a, &dA);
    nVersReel(b, &dB);
    // NaN equals NaN and orders after every number.
    if (std::isnan(dA) || std::isnan(dB))
        return std::isnan(dA) == std::isnan(dB) ? 0 : std::isnan(dA) ? 1 : -1;
    // The tolerance is relative to the larger magnitude: 1000000 and 1000000.0005 differ by
    // 0.0005, under the allowed 0.001, and count as equal. Near zero it shrinks with the values,
    // so 1e-20 is not almost equal to 0. Exact numbers returned above and get no tolerance.
    if (eMode == eMode::Presque && std::fabs(dA - dB) <= 1e-9 * std::fmax(std::fabs(dA), std::fabs(dB)))
        return 0;
    return dA < dB ? -1 : dA > dB ? 1 : 0;
}

// Three-way comparison of two values without NULL mark.
int __nCompare(CValeurVM a, CValeurVM b, eMode eMode, int* pnResultat) {
    // The operands are taken by value because the alignment rewrites them.
    const int nStatus = __nAligne(&a, &b);
    if (nStatus != VG_OK) return nStatus;
    // Testing one side is enough: after alignment the families can differ only when both are
    // numbers.
    if (a.bEstNombre()) {
        *pnResultat = __nCompareNombres(a, b, eMode);
        return VG_OK;
    }
    switch (a.eFamille) {
        // Dates and times of day are compared through their text, so their order is chronological
        // only as long as that text has fixed-width fields with the largest unit first.
        case eFamilleVM::Texte:
        case eFamilleVM::Date:
        case eFamilleVM::Heure:
            *pnResultat = __nCompareTextes(a.sTexte, b.sTexte, eMode);
            return VG_OK;
        // Year, month and day are packed into one integer with the year on top, so a single
        // comparison orders the days: 2024-03-15 gives 2024 * 65536 + 3 * 256 + 15 = 132645647.
        // The milliseconds count only when the days are equal.
        case eFamilleVM::DateHeure: {
            const auto nDate = [](const STDateHeureVM& st) {
                return (static_cast<uint32_t>(st.nAnnee) << 16) | (static_cast<uint32_t>(st.nMois) << 8) |
                       st.nJour;
            };
            const uint32_t nA = nDate(a.stDateHeure), nB = nDate(b.stDateHeure);
            if (nA != nB)
                *pnResultat = nA < nB ? -1 : 1;
            else
                *pnResultat = a.stDateHeure.nMilli < b.stDateHeure.nMilli   ? -1
                              : a.stDateHeure.nMilli > b.stDateHeure.nMilli ? 1
                                                                            : 0;
            return VG_OK;
        }
        // Compared with < and > rather than by subtraction, which could overflow for durations far
        // apart.
        case eFamilleVM::Duree:
            *pnResultat = a.nDuree < b.nDuree ? -1 : a.nDuree > b.nDuree ? 1 : 0;
            return VG_OK;
        // The order is that of the stored bytes; for points and rectangles it has no geometric
        // meaning.
        case eFamilleVM::Binaire:
        case eFamilleVM::Uuid128:
        case eFamilleVM::Uuid256:
        case eFamilleVM::Point:
        case eFamilleVM::Rectangle:
            *pnResultat = __nCompareOctets(a.sOctets, b.sOctets);
            return VG_OK;
        default:
            return VM_ERR_OPERATION;
    }
}

// Comparison with the NULL rules: NULL equals NULL and orders before any value.
int __nCompareAvecNull(const void* pA, uint16_t wTypeA, const void* pB, uint16_t wTypeB, eMode eMode,
                       int* pnResultat) {
    const bool bNullA = (wTypeA & VG_FLAG_NULL) != 0, bNullB = (wTypeB & VG_FLAG_NULL) != 0;
    // The flags alone decide, before anything is read, so two NULLs of unrelated types are equal
    // and no type error can arise from a NULL operand.
    if (bNullA || bNullB) {
        *pnResultat = bNullA == bNullB ? 0 : bNullA ? -1 : 1;
        return VG_OK;
    }
    CValeurVM a, b;
    int nStatus = __nLitOperandes(pA, wTypeA, pB, wTypeB, &a, &b);
    if (nStatus != VG_OK) return nStatus;
    return __nCompare(std::move(a), std::move(b), eMode, pnResultat);
}

// fnDecide turns the three-way order into 1 or 0. Since NULL orders first, "less than" between
// NULL and 5 answers 1. *pnResultat is written only on success, and both operand pointers are
// required even for a NULL operand.
template <class FnDecide>
int __nRepond(const void* pA, uint16_t wTypeA, const void* pB, uint16_t wTypeB, eMode eMode,
              int32_t* pnResultat, FnDecide fnDecide) {
    if (pA == nullptr || pB == nullptr || pnResultat == nullptr) return VM_ERR_ARGUMENT;
    int n = 0;
    const int nStatus = __nCompareAvecNull(pA, wTypeA, pB, wTypeB, eMode, &n);
    if (nStatus != VG_OK) return nStatus;
    *pnResultat = fnDecide(n) ? 1 : 0;
    return VG_OK;
}

// Matches: on the texts of the values, or on the bytes of two binaries.
int __nMotif(const void* pA, uint16_t wTypeA, const void* pB, uint16_t wTypeB, eMode eMode, eMotif eMotif,
             int32_t* pnResultat) {
    if (pA == nullptr || pB == nullptr || pnResultat == nullptr) return VM_ERR_ARGUMENT;
    // A NULL on either side matches nothing, not even another NULL, unlike the comparisons, where
    // two NULLs are equal.
    if ((wTypeA | wTypeB) & VG_FLAG_NULL) {
        *pnResultat = 0;
        return VG_OK;
    }
    CValeurVM a, b;
    int nStatus = __nLitOperandes(pA, wTypeA, pB, wTypeB, &a, &b);
    if (nStatus != VG_OK) return nStatus;
    std::u32string sTexte, sMotif;
    // Only two binaries are matched byte by byte, and the mode then plays no part; a binary facing
    // another family goes through the text branch.
    if (a.eFamille == eFamilleVM::Binaire && b.eFamille == eFamilleVM::Binaire) {
        sTexte.assign(a.sOctets.begin(), a.sOctets.end());
        sMotif.assign(b.sOctets.begin(), b.sOctets.end());
        // Where char is signed, byte 0xE9 widens to 0xFFFFFFE9; the mask restores the byte value
        // 0xE9.
        for (auto* ps : {&sTexte, &sMotif})
            for (auto& c : *ps) c &= 0xFF;
    } else {
        // Numbers, dates and the like are matched on their written form. Any failure to produce a
        // text is reported as VM_ERR_OPERATION rather than as its own status.
        nStatus = nVersTexte(a, &sTexte);
        if (nStatus == VG_OK) nStatus = nVersTexte(b, &sMotif);
        if (nStatus != VG_OK) return VM_ERR_OPERATION;
        if (eMode != eMode::Stricte) {
            // Both texts go through the same folding, so the exact search below gives a loose
            // match. Souple folds case only; the wider map also removes accents, blanks and
            // punctuation.
            const unsigned nMap = eMode == eMode::Souple ? LOCALE_MAP_UPPERCASE
                                                         : LOCALE_MAP_UPPERCASE | LOCALE_MAP_NO_ACCENT |
                                                               LOCALE_MAP_NO_BLANK_OR_PUNCT;
            for (auto* ps : {&sTexte, &sMotif}) {
                const std::wstring s(ps->begin(), ps->end());
                std::wstring sPlie(s.size() + 1, L'\0');
                const int n = pclGetInfoLocale()->nMapW(0, nMap, sPlie.data(), static_cast<int>(sPlie.size()),
                                                        s.c_str(), static_cast<int>(s.size()));
                // The count returned by nMapW becomes the length, since folding can shorten the
                // text; spare cells left at the end would make the "ends with" test and the search
                // fail.
                sPlie.resize(static_cast<size_t>(n));
                ps->assign(sPlie.begin(), sPlie.end());
            }
        }
    }
    bool bTrouve = false;
    // This guard also keeps the subtraction in the TerminePar case from wrapping around. An empty
    // pattern matches every text, and so does one that folding has emptied.
    if (sMotif.size() <= sTexte.size()) {
        switch (eMotif) {
            case eMotif::CommencePar:
                bTrouve = sTexte.compare(0, sMotif.size(), sMotif) == 0;
                break;
            case eMotif::TerminePar:
                // With a text of 7 characters and a pattern of 3, the comparison starts at
                // position 4.
                bTrouve = sTexte.compare(sTexte.size() - sMotif.size(), sMotif.size(), sMotif) == 0;
                break;
            case eMotif::Contient:
                bTrouve = sTexte.find(sMotif) != std::u32string::npos;
                break;
        }
    }
    *pnResultat = bTrouve ? 1 : 0;
    return VG_OK;
}

// A logical operand: NULL is false.
int __nBooleen(const void* pA, uint16_t wTypeA, bool* pb) {
    if (wTypeA & VG_FLAG_NULL) {
        *pb = false;
        return VG_OK;
    }
    CValeurVM a;
    const int nStatus = __nLit(pA, wTypeA, &a);
    if (nStatus != VG_OK) return nStatus;
    // Only numbers and texts have a truth value; dates, durations, binaries and the rest are
    // refused before nVersBooleen is called.
    if (!a.bEstNombre() && a.eFamille != eFamilleVM::Texte) return VM_ERR_OPERATION;
    return nVersBooleen(a, pb) == VG_OK ? VG_OK : VM_ERR_OPERATION;
}

// Both logical operands read, then combined (1 or 0 into the result).
int __nLogique(const void* pA, uint16_t wTypeA, const void* pB, uint16_t wTypeB, int32_t* pnResultat,
               bool (*pfnCombine)(bool, bool)) {
    if (pA == nullptr || pB == nullptr || pnResultat == nullptr) return VM_ERR_ARGUMENT;
    bool bA = false, bB = false;
    // There is no short circuit: the right operand is read even when the left already settles the
    // answer, so an unreadable right operand is an error even after a false in an AND.
    int nStatus = __nBooleen(pA, wTypeA, &bA);
    if (nStatus == VG_OK) nStatus = __nBooleen(pB, wTypeB, &bB);
    if (nStatus == VG_OK) *pnResultat = pfnCombine(bA, bB) ? 1 : 0;
    return nStatus;
}

// Works on the family alone, for the functions that must answer before any value is read.
bool __bEstNombre(eFamilleVM e) {
    return e == eFamilleVM::Booleen || e == eFamilleVM::Entier || e == eFamilleVM::Monetaire ||
           e == eFamilleVM::Reel || e == eFamilleVM::Decimal;
}

// The widest family wins, in the order real, decimal, currency, integer; booleans count as
// integers. 0 means that the operator is not defined for the pair.
uint16_t __nTypeResultat(uint16_t nTypeA, uint16_t nTypeB, eOperation eOperation) {
    const eFamilleVM eA = eGetFamille(nTypeA & VG_MASQUE_TYPE), eB = eGetFamille(nTypeB & VG_MASQUE_TYPE);
    // Durations combine only with each other, and only by addition or subtraction. A duration with
    // a number falls through to the next test and gives 0.
    if (eA == eFamilleVM::Duree && eB == eFamilleVM::Duree)
        return eOperation == eOperation::Addition || eOperation == eOperation::Soustraction ? VG_DUREE : 0;
    if (!__bEstNombre(eA) || !__bEstNombre(eB)) return 0;
    // Single precision survives only when both operands have it; VG_R4 with an integer gives
    // VG_R8.
    if (eA == eFamilleVM::Reel || eB == eFamilleVM::Reel)
        return (nTypeA & VG_MASQUE_TYPE) == VG_R4 && (nTypeB & VG_MASQUE_TYPE) == VG_R4 ? VG_R4 : VG_R8;
    if (eA == eFamilleVM::Decimal || eB == eFamilleVM::Decimal) return VG_DECIMAL;
    if (eA == eFamilleVM::Monetaire || eB == eFamilleVM::Monetaire) return VG_CY;
    // Integers divide into a double, so 7 / 2 gives 3.5; their other operations stay in 64-bit
    // integers.
    return eOperation == eOperation::Division ? VG_R8 : VG_I8;
}

// Only a zero divisor is reported. A result too large for a double becomes an infinity and still
// returns VG_OK.
int __nCalculeReel(double dA, double dB, eOperation eOperation, double* pd) {
    switch (eOperation) {
        case eOperation::Addition:
            *pd = dA + dB;
            return VG_OK;
        case eOperation::Soustraction:
            *pd = dA - dB;
            return VG_OK;
        case eOperation::Multiplication:
            *pd = dA * dB;
            return VG_OK;
        case eOperation::Division:
            if (dB == 0) return VM_ERR_DIVISION_PAR_ZERO;
            *pd = dA / dB;
            return VG_OK;
        case eOperation::Modulo:
            // fmod keeps the sign of the dividend: -7 modulo 3 gives -1, the same rule as
            // s_bModulo for exact numbers.
            if (dB == 0) return VM_ERR_DIVISION_PAR_ZERO;
            *pd = std::fmod(dA, dB);
            return VG_OK;
    }
    return VM_ERR_OPERATION;
}

// nEchelleQuotient matters to the division only. The other operations get their scale from
// CNombreExact.
int __nCalculeExact(const CNombreExact& a, const CNombreExact& b, eOperation eOperation, int nEchelleQuotient,
                    CNombreExact* pcl) {
    bool bTient = false;
    switch (eOperation) {
        case eOperation::Addition:
            bTient = CNombreExact::s_bAjoute(a, b, pcl);
            break;
        case eOperation::Soustraction:
            bTient = CNombreExact::s_bSoustrait(a, b, pcl);
            break;
        case eOperation::Multiplication:
            bTient = CNombreExact::s_bMultiplie(a, b, pcl);
            break;
        case eOperation::Division:
            // s_bDivise and s_bModulo require a non-zero divisor, so it is tested first; this also
            // gives division by zero its own status, apart from overflow.
            if (b.bEstZero()) return VM_ERR_DIVISION_PAR_ZERO;
            bTient = CNombreExact::s_bDivise(a, b, nEchelleQuotient, pcl);
            break;
        case eOperation::Modulo:
            if (b.bEstZero()) return VM_ERR_DIVISION_PAR_ZERO;
            bTient = CNombreExact::s_bModulo(a, b, pcl);
            break;
    }
    return bTient ? VG_OK : VM_ERR_DEPASSEMENT;
}

int __nArithmetique(const void* pA, uint16_t nTypeA, const void* pB, uint16_t nTypeB, void* pResultat,
                    uint16_t* pnTypeResultat, eOperation eOperation) {
    if (pA == nullptr || pB == nullptr || pResultat == nullptr || pnTypeResultat == nullptr)
        return VM_ERR_ARGUMENT;
    // An undefined pair is refused here, before either operand is read.
    uint16_t nType = __nTypeResultat(nTypeA, nTypeB, eOperation);
    if (nType == 0) return VM_ERR_OPERATION;
    CValeurVM a, b;
    int nStatus = __nLitOperandes(pA, nTypeA, pB, nTypeB, &a, &b);
    if (nStatus != VG_OK) return nStatus;
    CValeurVM clResultat;
    clResultat.eFamille = eGetFamille(nType);
    if (nType == VG_DUREE) {
        // Only addition and subtraction reach this point, because __nTypeResultat gives 0 for
        // other operations on durations. The builtins report an overflow without the undefined
        // behaviour of a signed overflow.
        const bool bDepasse = eOperation == eOperation::Addition
                                  ? __builtin_add_overflow(a.nDuree, b.nDuree, &clResultat.nDuree)
                                  : __builtin_sub_overflow(a.nDuree, b.nDuree, &clResultat.nDuree);
        if (bDepasse) return VM_ERR_DEPASSEMENT;
    } else if (a.eFamille == eFamilleVM::Reel || b.eFamille == eFamilleVM::Reel) {
        // Two VG_R4 operands are also computed in double; single precision returns only when the
        // result is written with type VG_R4.
        double dA = 0, dB = 0;
        nVersReel(a, &dA);
        nVersReel(b, &dB);
        nStatus = __nCalculeReel(dA, dB, eOperation, &clResultat.dReel);
    } else {
        // Integers are computed here in 256 bits too, so a result beyond 64 bits is still exact
        // when its type is chosen below.
        CNombreExact clA, clB;
        nVersExact(a, &clA);
        nVersExact(b, &clB);
        // Quotients: currency keeps its six decimals, decimals six more than their operands, and
        // integers, which divide into a double, enough for the double to be exact.
        const int nEchelleMax = clA.nGetEchelle() > clB.nGetEchelle() ? clA.nGetEchelle() : clB.nGetEchelle();
        // Decimals of scales 2 and 4 divide to 10 places; with a largest scale of 35, 41 is capped
        // at 38. For integers, 40 places after at most 20 digits make 60 digits, within what 256
        // bits can hold.
        const int nEchelleQuotient = nType == VG_CY         ? 6
                                     : nType == VG_R8       ? 40
                                     : nEchelleMax + 6 > 38 ? 38
                                                            : nEchelleMax + 6;
        nStatus = __nCalculeExact(clA, clB, eOperation, nEchelleQuotient, &clResultat.clExact);
        // Only a division of integers arrives here with VG_R8, since pairs with a real took the
        // branch above. The exact quotient is rounded to a double at the very end.
        if (nType == VG_R8) clResultat.dReel = clResultat.clExact.dVersReel();
        // The signed form is tried first, so VG_UI8 appears only when needed: 9223372036854775807
        // + 1 gives 9223372036854775808 as VG_UI8. A result that fits neither keeps VG_I8 and is
        // left to nEcritValeur.
        int64_t n = 0;
        uint64_t u = 0;
        // Beyond the signed range an unsigned 64-bit integer may still hold the result.
        if (nStatus == VG_OK && nType == VG_I8 && !clResultat.clExact.bVersEntier64(&n) &&
            clResultat.clExact.bVersNaturel64(&u))
            nType = VG_UI8;
    }
    if (nStatus != VG_OK) return nStatus;
    clResultat.nType = nType;
    nStatus = nEcritValeur(clResultat, nType, nCodePageDe(nullptr), pResultat);
    // The type is reported only with a value that was written. Callers must read it back, as it
    // can be VG_UI8 where the operand types alone announce VG_I8.
    if (VG_bSucces(nStatus)) *pnTypeResultat = nType;
    return nStatus;
}

}  // namespace
}  // namespace tavrin

using namespace tavrin;

// Answers from the types alone, so 1 does not promise success: a text can be compared with a
// number only if it reads as one.
TAVRIN_EXPORT int bCanCompareEx(uint16_t nTypeA, uint16_t nTypeB) {
    const eFamilleVM eA = eGetFamille(nTypeA & VG_MASQUE_TYPE), eB = eGetFamille(nTypeB & VG_MASQUE_TYPE);
    // Tested first, because two unknown types would otherwise pass as equal families.
    if (eA == eFamilleVM::Aucune || eB == eFamilleVM::Aucune) return 0;
    if (eA == eB || (__bEstNombre(eA) && __bEstNombre(eB))) return 1;
    if (eA == eFamilleVM::Texte || eB == eFamilleVM::Texte) return 1;
    // Dates, times of day and date-times can be compared with one another, but not with durations
    // or numbers.
    const auto bTemps = [](eFamilleVM e) {
        return e == eFamilleVM::Date || e == eFamilleVM::Heure || e == eFamilleVM::DateHeure;
    };
    return bTemps(eA) && bTemps(eB) ? 1 : 0;
}

// Gives the result type before any value is known, or 0 when the pair cannot be added. nAdditionEx
// uses the same rule but may widen VG_I8 to VG_UI8 once it has the value.
TAVRIN_EXPORT uint16_t wAjouteEx(uint16_t nTypeA, uint16_t nTypeB) {
    return __nTypeResultat(nTypeA, nTypeB, eOperation::Addition);
}
TAVRIN_EXPORT uint16_t wSoustraitEx(uint16_t nTypeA, uint16_t nTypeB) {
    return __nTypeResultat(nTypeA, nTypeB, eOperation::Soustraction);
}
// Two durations give 0 here, while wAjouteEx and wSoustraitEx accept them.
TAVRIN_EXPORT uint16_t wMultiplieEx(uint16_t nTypeA, uint16_t nTypeB) {
    return __nTypeResultat(nTypeA, nTypeB, eOperation::Multiplication);
}
// Two integer types give VG_R8 here and VG_I8 in the other four functions.
TAVRIN_EXPORT uint16_t wDiviseEx(uint16_t nTypeA, uint16_t nTypeB) {
    return __nTypeResultat(nTypeA, nTypeB, eOperation::Division);
}
TAVRIN_EXPORT uint16_t wModuloEx(uint16_t nTypeA, uint16_t nTypeB) {
    return __nTypeResultat(nTypeA, nTypeB, eOperation::Modulo);
}

// The decision text is pasted into a lambda whose parameter is n, so it must be written in terms
// of n. The last two parameters are accepted and ignored.
#define TAVRIN_COMPARAISON(nom, mode, decision)                                                     \
    TAVRIN_EXPORT int nom(const void* pA, uint16_t wTypeA, const void* pB, uint16_t wTypeB,         \
                          int32_t* pnResultat, unsigned, void*) {                                   \
        return __nRepond(pA, wTypeA, pB, wTypeB, mode, pnResultat, [](int n) { return decision; }); \
    }
// On texts, nPresqueEgalEx ignores case and accents and nSoupleEgalEx ignores case only. On reals,
// only nPresqueEgalEx allows a tolerance.
TAVRIN_COMPARAISON(nEgaliteEx, eMode::Stricte, n == 0)
TAVRIN_COMPARAISON(nSuperieurEx, eMode::Stricte, n > 0)
TAVRIN_COMPARAISON(nInferieurEx, eMode::Stricte, n < 0)
TAVRIN_COMPARAISON(nPresqueEgalEx, eMode::Presque, n == 0)
TAVRIN_COMPARAISON(nSoupleEgalEx, eMode::Souple, n == 0)
#undef TAVRIN_COMPARAISON

TAVRIN_EXPORT int nComparaisonEx(const void* pA, uint16_t wTypeA, const void* pB, uint16_t wTypeB,
                                 int32_t* pnResultat, unsigned, void*) {
    // Returns the order itself instead of a yes or no, hence the direct call rather than
    // __nRepond. A NULL left operand against a value gives -1.
    if (pA == nullptr || pB == nullptr || pnResultat == nullptr) return VM_ERR_ARGUMENT;
    int n = 0;
    const int nStatus = __nCompareAvecNull(pA, wTypeA, pB, wTypeB, eMode::Stricte, &n);
    if (nStatus == VG_OK) *pnResultat = n;
    return nStatus;
}

// pA is the text searched and pB the pattern; swapping them changes the answer.
#define TAVRIN_MOTIF(nom, mode, motif)                                                      \
    TAVRIN_EXPORT int nom(const void* pA, uint16_t wTypeA, const void* pB, uint16_t wTypeB, \
                          int32_t* pnResultat, unsigned, void*) {                           \
        return __nMotif(pA, wTypeA, pB, wTypeB, mode, motif, pnResultat);                   \
    }
TAVRIN_MOTIF(nCommenceParEx, eMode::Stricte, eMotif::CommencePar)
TAVRIN_MOTIF(nCommenceParSoupleEx, eMode::Souple, eMotif::CommencePar)
TAVRIN_MOTIF(nCommenceParTresSoupleEx, eMode::TresSouple, eMotif::CommencePar)
TAVRIN_MOTIF(nContientEx, eMode::Stricte, eMotif::Contient)
TAVRIN_MOTIF(nContientSoupleEx, eMode::Souple, eMotif::Contient)
TAVRIN_MOTIF(nContientTresSoupleEx, eMode::TresSouple, eMotif::Contient)
TAVRIN_MOTIF(nTermineParEx, eMode::Stricte, eMotif::TerminePar)
TAVRIN_MOTIF(nTermineParSoupleEx, eMode::Souple, eMotif::TerminePar)
TAVRIN_MOTIF(nTermineParTresSoupleEx, eMode::TresSouple, eMotif::TerminePar)
#undef TAVRIN_MOTIF

TAVRIN_EXPORT int nETLogiqueEx(const void* pA, uint16_t wTypeA, const void* pB, uint16_t wTypeB,
                               int32_t* pnResultat, unsigned, void*) {
    // A lambda without captures converts to the plain function pointer that __nLogique expects.
    return __nLogique(pA, wTypeA, pB, wTypeB, pnResultat, [](bool bA, bool bB) { return bA && bB; });
}

TAVRIN_EXPORT int nOULogiqueEx(const void* pA, uint16_t wTypeA, const void* pB, uint16_t wTypeB,
                               int32_t* pnResultat, unsigned, void*) {
    // A NULL operand counts as false, so NULL OR true gives 1 and NULL OR NULL gives 0.
    return __nLogique(pA, wTypeA, pB, wTypeB, pnResultat, [](bool bA, bool bB) { return bA || bB; });
}

TAVRIN_EXPORT int nNONLogiqueEx(const void* pA, uint16_t wTypeA, int32_t* pnResultat, unsigned, void*) {
    if (pA == nullptr || pnResultat == nullptr) return VM_ERR_ARGUMENT;
    bool b = false;
    // NULL reads as false, so its negation is 1 and not NULL.
    const int nStatus = __nBooleen(pA, wTypeA, &b);
    if (nStatus == VG_OK) *pnResultat = b ? 0 : 1;
    return nStatus;
}

TAVRIN_EXPORT int nNegationEx(const void* pA, uint16_t nTypeA, void* pDestination, uint16_t* pnTypeResultat,
                              unsigned, void*) {
    if (pA == nullptr || pDestination == nullptr || pnTypeResultat == nullptr) return VM_ERR_ARGUMENT;
    // The flags are dropped because the type is compared with exact type codes further down.
    nTypeA &= VG_MASQUE_TYPE;
    CValeurVM a;
    int nStatus = __nLit(pA, nTypeA, &a);
    if (nStatus != VG_OK) return nStatus;
    if (a.eFamille == eFamilleVM::Duree) {
        // The opposite of INT64_MIN does not fit in 64 bits, and negating it would be undefined
        // behaviour.
        if (a.nDuree == INT64_MIN) return VM_ERR_DEPASSEMENT;
        a.nDuree = -a.nDuree;
    } else if (a.eFamille == eFamilleVM::Reel) {
        a.dReel = -a.dReel;
    } else if (a.bEstNombre()) {
        // Sign and magnitude are stored apart, so flipping the sign cannot overflow; whether the
        // opposite fits the type is found out when it is written.
        a.clExact.Negation();
    } else {
        return VM_ERR_OPERATION;
    }
    if (nTypeA == VG_DECIMAL) {
        // The destination holds a decimal of the operand's type: it receives the opposite.
        IVMDecimal* piDecimal = nullptr;
        // pDestination is untyped and may not be aligned for a pointer, hence the copy. The caller
        // must have placed a decimal there before the call, and the cast below requires it to be a
        // CDecimalVM.
        memcpy(&piDecimal, pDestination, sizeof piDecimal);
        if (piDecimal == nullptr) return VM_ERR_ARGUMENT;
        nStatus =
            static_cast<CDecimalVM*>(piDecimal)->nSetNombre(a.clExact, a.nPrecision, a.clExact.nGetEchelle());
        if (VG_bSucces(nStatus)) *pnTypeResultat = VG_DECIMAL;
        return nStatus;
    }
    uint16_t nType = nTypeA;
    // Unsigned types and booleans cannot hold a negative value: a VG_UI1 of 200 becomes -200 as
    // VG_I8. The destination therefore needs room for 8 bytes even when the operand is smaller.
    if (a.eFamille == eFamilleVM::Booleen || nTypeA == VG_UI1 || nTypeA == VG_UI2 || nTypeA == VG_UI4 ||
        nTypeA == VG_UI8 || nTypeA == VG_UIX)
        nType = VG_I8;
    nStatus = nEcritValeur(a, nType, nCodePageDe(nullptr), pDestination);
    // The lowest value of a narrow signed type has no opposite in that type: a 16-bit -32768 gives
    // 32768, which is then written as VG_I8. If VG_I8 itself overflowed, the error stands.
    if (nStatus == VM_ERR_DEPASSEMENT && a.eFamille == eFamilleVM::Entier && nType != VG_I8) {
        nType = VG_I8;
        nStatus = nEcritValeur(a, nType, nCodePageDe(nullptr), pDestination);
    }
    if (VG_bSucces(nStatus)) *pnTypeResultat = nType;
    return nStatus;
}

#define TAVRIN_ARITHMETIQUE(nom, operation)                                                                  \
    TAVRIN_EXPORT int nom(const void* pA, uint16_t nTypeA, const void* pB, uint16_t nTypeB, void* pResultat, \
                          uint16_t* pnTypeResultat, unsigned, void*) {                                       \
        return __nArithmetique(pA, nTypeA, pB, nTypeB, pResultat, pnTypeResultat, operation);                \
    }
// With the integers 7 and 2, nDivisionEx gives 3.5 as VG_R8 and nModuloEx gives 1 as VG_I8.
TAVRIN_ARITHMETIQUE(nAdditionEx, eOperation::Addition)
TAVRIN_ARITHMETIQUE(nSoustractionEx, eOperation::Soustraction)
TAVRIN_ARITHMETIQUE(nMultiplicationEx, eOperation::Multiplication)
TAVRIN_ARITHMETIQUE(nDivisionEx, eOperation::Division)
TAVRIN_ARITHMETIQUE(nModuloEx, eOperation::Modulo)
#undef TAVRIN_ARITHMETIQUE
