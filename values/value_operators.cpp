/*
 * Forwards comparisons, logical operators, arithmetic and conversions on CAny values to functions
 * looked up by name in a module handle. The two bInit…FromVM exports fill the global pointers, and
 * until they have run the wrappers find null pointers and answer VG_ERR_NON_LIE. Comparisons pass
 * through __nCompare, which filters NULL operands, and __nVersValeur turns their integer into a
 * CAny. Binary arithmetic lets the runtime write into a local buffer, then moves the outcome into
 * the result or, for the in-place forms, into the left operand. Decimals are created and released
 * through the factory obtained while binding conversions.
 */
#include "values/value_operators.h"

#ifdef _WIN32
#include "platform/win32_types.h"
#else
#include <dlfcn.h>
#endif

#include <cstring>

#include "values/value_area.h"

// Handle and version numbers are kept so that bInitVGConvFromServeur_AVERIFIER can pass the same
// binding on. They start at null and 0, and version 0 is one that __bVersionAcceptee refuses.
void* ghConvVM = nullptr;
int gnVersionConvVM = 0;
int gnVersionCompatConvVM = 0;
PFN_nConversionDepassementExt gpfnConvDepExt = nullptr;
PFN_FinConversion gpfnFinConv = nullptr;
IVMFabrique* gpiVMFactory = nullptr;

// The operators have their own handle and versions because they are bound by a separate export;
// either group can be bound while the other is not.
void* ghCalcVM = nullptr;
int gnVersionCalcVM = 0;
int gnVersionCompatCalcVM = 0;
PFN_bCanCompareEx gpfnCompareEx = nullptr;
PFN_wTypeOperationVM gpfnGetTypeAjouteEx = nullptr;
PFN_wTypeOperationVM gpfnGetTypeSoustraitEx = nullptr;
PFN_wTypeOperationVM gpfnGetTypeMultiplieEx = nullptr;
PFN_wTypeOperationVM gpfnGetTypeDiviseEx = nullptr;
PFN_wTypeOperationVM gpfnGetTypeModuloEx = nullptr;
PFN_nComparaisonVM gpfnComparaisonEx = nullptr;
PFN_nComparaisonVM gpfnEgaliteEx = nullptr;
PFN_nComparaisonVM gpfnSuperieurEx = nullptr;
PFN_nComparaisonVM gpfnInferieurEx = nullptr;
PFN_nComparaisonVM gpfnPresqueEgalEx = nullptr;
PFN_nComparaisonVM gpfnSoupleEgalEx = nullptr;
PFN_nComparaisonVM gpfnCommenceParEx = nullptr;
PFN_nComparaisonVM gpfnCommenceParSoupleEx = nullptr;
PFN_nComparaisonVM gpfnCommenceParTresSoupleEx = nullptr;
PFN_nComparaisonVM gpfnContientEx = nullptr;
PFN_nComparaisonVM gpfnContientSoupleEx = nullptr;
PFN_nComparaisonVM gpfnContientTresSoupleEx = nullptr;
PFN_nComparaisonVM gpfnTermineParEx = nullptr;
PFN_nComparaisonVM gpfnTermineParSoupleEx = nullptr;
PFN_nComparaisonVM gpfnTermineParTresSoupleEx = nullptr;
PFN_nComparaisonVM gpfnETLogiqueEx = nullptr;
PFN_nComparaisonVM gpfnOULogiqueEx = nullptr;
PFN_nNonVM gpfnNONLogiqueEx = nullptr;
PFN_nNegationVM gpfnNegationEx = nullptr;
PFN_nArithmetiqueVM gpfnAdditionEx = nullptr;
PFN_nArithmetiqueVM gpfnSoustractionEx = nullptr;
PFN_nArithmetiqueVM gpfnMultiplicationEx = nullptr;
PFN_nArithmetiqueVM gpfnDivisionEx = nullptr;
PFN_nArithmetiqueVM gpfnModuloEx = nullptr;

namespace {

// Stores the module's export as soon as it is found; false when the module lacks it.
template <class F>
bool __bLie(void* hModule, const char* pszNom, F* ppfn) {
    // A null handle would make the lookup search every loaded module instead of the runtime's.
    if (hModule == nullptr) return false;
#ifdef _WIN32
    void* p = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(hModule), pszNom));
#else
    void* p = dlsym(hModule, pszNom);
#endif
    // On a missing name *ppfn is not written, so a pointer bound earlier keeps its value.
    if (p == nullptr) return false;
    *ppfn = reinterpret_cast<F>(p);
    return true;
}

// The module's range from oldest compatible to current version must contain VM_VERSION_VALEURS,
// which is 2. Version 3 compatible back to 2 passes; version 3 compatible back to 3 fails, as does
// version 1.
bool __bVersionAcceptee(int nVersion, int nVersionCompat) {
    return nVersion >= VM_VERSION_VALEURS && nVersionCompat <= VM_VERSION_VALEURS;
}

using PFN_bInitVG = int (*)(void*, int, int);

}  // namespace

// The version check comes first, so a refused module is never searched and no pointer changes.
PGN_EXPORT int bInitVGCalcFromVM(void* hModule, int nVersion, int nVersionCompat) {
    if (!__bVersionAcceptee(nVersion, nVersionCompat)) return 0;
    // The && chain stops at the first missing name. Each string must match the type of the pointer
    // beside it, because __bLie casts the address without any check of the signature.
    const bool bLie =
        __bLie(hModule, "bCanCompareEx", &gpfnCompareEx) &&
        __bLie(hModule, "wAjouteEx", &gpfnGetTypeAjouteEx) &&
        __bLie(hModule, "wSoustraitEx", &gpfnGetTypeSoustraitEx) &&
        __bLie(hModule, "wMultiplieEx", &gpfnGetTypeMultiplieEx) &&
        __bLie(hModule, "wDiviseEx", &gpfnGetTypeDiviseEx) &&
        __bLie(hModule, "wModuloEx", &gpfnGetTypeModuloEx) &&
        __bLie(hModule, "nComparaisonEx", &gpfnComparaisonEx) &&
        __bLie(hModule, "nEgaliteEx", &gpfnEgaliteEx) && __bLie(hModule, "nSuperieurEx", &gpfnSuperieurEx) &&
        __bLie(hModule, "nInferieurEx", &gpfnInferieurEx) &&
        __bLie(hModule, "nPresqueEgalEx", &gpfnPresqueEgalEx) &&
        __bLie(hModule, "nSoupleEgalEx", &gpfnSoupleEgalEx) &&
        __bLie(hModule, "nCommenceParEx", &gpfnCommenceParEx) &&
        __bLie(hModule, "nCommenceParSoupleEx", &gpfnCommenceParSoupleEx) &&
        __bLie(hModule, "nCommenceParTresSoupleEx", &gpfnCommenceParTresSoupleEx) &&
        __bLie(hModule, "nContientEx", &gpfnContientEx) &&
        __bLie(hModule, "nContientSoupleEx", &gpfnContientSoupleEx) &&
        __bLie(hModule, "nContientTresSoupleEx", &gpfnContientTresSoupleEx) &&
        __bLie(hModule, "nTermineParEx", &gpfnTermineParEx) &&
        __bLie(hModule, "nTermineParSoupleEx", &gpfnTermineParSoupleEx) &&
        __bLie(hModule, "nTermineParTresSoupleEx", &gpfnTermineParTresSoupleEx) &&
        __bLie(hModule, "nETLogiqueEx", &gpfnETLogiqueEx) &&
        __bLie(hModule, "nOULogiqueEx", &gpfnOULogiqueEx) &&
        __bLie(hModule, "nNONLogiqueEx", &gpfnNONLogiqueEx) &&
        __bLie(hModule, "nNegationEx", &gpfnNegationEx) && __bLie(hModule, "nAdditionEx", &gpfnAdditionEx) &&
        __bLie(hModule, "nSoustractionEx", &gpfnSoustractionEx) &&
        __bLie(hModule, "nMultiplicationEx", &gpfnMultiplicationEx) &&
        __bLie(hModule, "nDivisionEx", &gpfnDivisionEx) && __bLie(hModule, "nModuloEx", &gpfnModuloEx);
    if (!bLie) return 0;
    // Reached only with all 30 names found, so a non-null ghCalcVM means that a complete set was
    // bound at least once.
    ghCalcVM = hModule;
    gnVersionCalcVM = nVersion;
    gnVersionCompatCalcVM = nVersionCompat;
    return 1;
}

PGN_EXPORT int bInitVGConvFromVM(void* hModule, int nVersion, int nVersionCompat) {
    if (!__bVersionAcceptee(nVersion, nVersionCompat)) return 0;
    if (!__bLie(hModule, "nConversionDepassementExt", &gpfnConvDepExt) ||
        !__bLie(hModule, "FinConversion", &gpfnFinConv))
        return 0;
    // Recorded before the factory is sought: when bInitFactory answers 0, the conversion pointers,
    // handle and versions remain set.
    ghConvVM = hModule;
    gnVersionConvVM = nVersion;
    gnVersionCompatConvVM = nVersionCompat;
    return bInitFactory(hModule);
}

// A missing "pQueryProxy" leaves the previous factory in place, whereas a null answer from it
// overwrites gpiVMFactory with null. Both cases answer 0.
int bInitFactory(void* hModule) {
    PFN_pQueryProxy pfnQueryProxy = nullptr;
    if (!__bLie(hModule, "pQueryProxy", &pfnQueryProxy)) return 0;
    gpiVMFactory = static_cast<IVMFabrique*>(pfnQueryProxy(VM_PROXY_FABRIQUE));
    // Without a factory no decimal could ever be made: the binding is not usable.
    return gpiVMFactory != nullptr ? 1 : 0;
}

// Answers 1 when the export is absent, and also for a null handle, since __bLie fails in both
// cases. Otherwise the other module's own answer is returned. Call it after bInitVGCalcFromVM has
// succeeded here, or it hands on a null handle and version 0.
int bInitVGCalcFromServeur(void* hModule) {
    PFN_bInitVG pfnInit = nullptr;
    if (!__bLie(hModule, "bInitVGCalcFromVM", &pfnInit)) return 1;
    return pfnInit(ghCalcVM, gnVersionCalcVM, gnVersionCompatCalcVM);
}

// Same hand-over as for the operators, with the conversion handle. Only the module and versions
// travel; the receiver looks up its own pointers and factory.
int bInitVGConvFromServeur_AVERIFIER(void* hModule) {
    PFN_bInitVG pfnInit = nullptr;
    if (!__bLie(hModule, "bInitVGConvFromVM", &pfnInit)) return 1;
    return pfnInit(ghConvVM, gnVersionConvVM, gnVersionCompatConvVM);
}

int nConversionVM(const void* pSource, uint16_t nTypeSource, void* pDestination, uint16_t nTypeDestination,
                  unsigned nOptions, const STOCAW* pstOptions) {
    if (gpfnConvDepExt == nullptr) return VG_ERR_NON_LIE;
    return gpfnConvDepExt(pSource, nTypeSource, pDestination, nTypeDestination, nOptions, pstOptions);
}

// Does nothing when unbound, so cleanup paths may call it without testing the binding.
void FinConversionVM(void* pDestination, uint16_t nType) {
    if (gpfnFinConv) gpfnFinConv(pDestination, nType);
}

IVMDecimal* piCreeDecimalVM() {
    return gpiVMFactory ? gpiVMFactory->piCreeDecimal(0) : nullptr;
}

// The release goes to whichever factory is current, so the decimal must come from that same
// factory. A null decimal is ignored.
void LibereDecimalVM(IVMDecimal* piDecimal) {
    if (piDecimal && gpiVMFactory) gpiVMFactory->LibereDecimal(piDecimal);
}

// --- Comparisons
// ---------------------------------------------------------------------------------------------

namespace {

// NULL operands are tested before the binding, so they give VG_ERR_NULL even when pfn is null.
// After a runtime call *pnResultat is written whatever the status; n starts at 0, so a failure
// that writes nothing yields 0.
int __nCompare(PFN_nComparaisonVM pfn, const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions) {
    if (a.bEstNull() || b.bEstNull()) return VG_ERR_NULL;
    if (pfn == nullptr) return VG_ERR_NON_LIE;
    int32_t n = 0;
    const int nStatus =
        pfn(a.pbyGetZone(), a.wGetType(), b.pbyGetZone(), b.wGetType(), &n, nOptions, nullptr);
    *pnResultat = n;
    return nStatus;
}

// The negated forms write the opposite of what the runtime answered (1 when it failed).
int __nCompareNie(PFN_nComparaisonVM pfn, const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions) {
    // A local receives the answer so that the caller's integer stays untouched on VG_ERR_NULL.
    int n = 0;
    const int nStatus = __nCompare(pfn, a, b, &n, nOptions);
    if (nStatus != VG_ERR_NULL) *pnResultat = n == 0 ? 1 : 0;
    return nStatus;
}

// The 32-bit result as a value: a boolean, or for the three-way comparison a signed integer.
int __nVersValeur(int nStatus, int n, uint16_t nType, CAny* pclResultat) {
    // NULL operands are the one case where the result keeps its former type and value. By this
    // point the comparison is over, so pclResultat may be one of the operands.
    if (nStatus == VG_ERR_NULL) return nStatus;
    pclResultat->__SetType(nType, 0);
    const int32_t n32 = n;
    (*pclResultat)->SetValue(&n32);
    pclResultat->EffaceFlags();
    return nStatus;
}

}  // namespace

// Generates two overloads per name: one gives the raw integer, the other stores it as a boolean
// value. The appel argument selects the direct or the negated form.
#define PGN_COMPARAISON_VM(nom, pfn, appel)                                       \
    int nom(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions) {   \
        return appel(pfn, a, b, pnResultat, nOptions);                            \
    }                                                                             \
    int nom(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions) { \
        int n = 0;                                                                \
        const int nStatus = appel(pfn, a, b, &n, nOptions);                       \
        return __nVersValeur(nStatus, n, VG_BOOL, pclResultat);                   \
    }
// nSupEgal and nInfEgal have no entry point of their own and negate the opposite strict test. For
// 3 and 3, nInferieur finds 0, so nSupEgal gives 1; for 2 and 3 it finds 1, so nSupEgal gives 0.
// Swapping the two pointers would break both.
PGN_COMPARAISON_VM(nEgalite, gpfnEgaliteEx, __nCompare)
PGN_COMPARAISON_VM(nDifferent, gpfnEgaliteEx, __nCompareNie)
PGN_COMPARAISON_VM(nSuperieur, gpfnSuperieurEx, __nCompare)
PGN_COMPARAISON_VM(nInferieur, gpfnInferieurEx, __nCompare)
PGN_COMPARAISON_VM(nSupEgal, gpfnInferieurEx, __nCompareNie)
PGN_COMPARAISON_VM(nInfEgal, gpfnSuperieurEx, __nCompareNie)
PGN_COMPARAISON_VM(nPresqueEgal, gpfnPresqueEgalEx, __nCompare)
PGN_COMPARAISON_VM(nSoupleEgal, gpfnSoupleEgalEx, __nCompare)
PGN_COMPARAISON_VM(nCommencePar, gpfnCommenceParEx, __nCompare)
PGN_COMPARAISON_VM(nCommenceParSouple, gpfnCommenceParSoupleEx, __nCompare)
PGN_COMPARAISON_VM(nCommenceParTresSouple, gpfnCommenceParTresSoupleEx, __nCompare)
PGN_COMPARAISON_VM(nContient, gpfnContientEx, __nCompare)
PGN_COMPARAISON_VM(nContientSouple, gpfnContientSoupleEx, __nCompare)
PGN_COMPARAISON_VM(nContientTresSouple, gpfnContientTresSoupleEx, __nCompare)
PGN_COMPARAISON_VM(nTerminePar, gpfnTermineParEx, __nCompare)
PGN_COMPARAISON_VM(nTermineParSouple, gpfnTermineParSoupleEx, __nCompare)
PGN_COMPARAISON_VM(nTermineParTresSouple, gpfnTermineParTresSoupleEx, __nCompare)
PGN_COMPARAISON_VM(nAnd, gpfnETLogiqueEx, __nCompare)
PGN_COMPARAISON_VM(nOr, gpfnOULogiqueEx, __nCompare)
#undef PGN_COMPARAISON_VM

int nCompare(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions) {
    return __nCompare(gpfnComparaisonEx, a, b, pnResultat, nOptions);
}

// Stored as VG_I4 rather than VG_BOOL because the sign carries the order. The option word is fixed
// at 0.
int nCompare(const CAny& a, const CAny& b, CAny* pclResultat) {
    int n = 0;
    const int nStatus = nCompare(a, b, &n, 0);
    return __nVersValeur(nStatus, n, VG_I4, pclResultat);
}

// Follows the same order as __nCompare, which it cannot use because the unary entry point takes a
// single operand.
int nNot(const CAny& a, int* pnResultat, unsigned nOptions) {
    if (a.bEstNull()) return VG_ERR_NULL;
    if (gpfnNONLogiqueEx == nullptr) return VG_ERR_NON_LIE;
    int32_t n = 0;
    const int nStatus = gpfnNONLogiqueEx(a.pbyGetZone(), a.wGetType(), &n, nOptions, nullptr);
    *pnResultat = n;
    return nStatus;
}

int nNot(const CAny& a, CAny* pclResultat, unsigned nOptions) {
    int n = 0;
    const int nStatus = nNot(a, &n, nOptions);
    return __nVersValeur(nStatus, n, VG_BOOL, pclResultat);
}

// --- Arithmetic
// -----------------------------------------------------------------------------------------------

namespace {

// Unlike comparisons, NULL operands do reach the runtime; the mark is put on the result
// afterwards.
int __nArithmetique(PFN_nArithmetiqueVM pfn, const CAny& a, const CAny& b, CAny* pclResultat,
                    unsigned nOptions) {
    if (pfn == nullptr) return VG_ERR_NON_LIE;
    // Writing to a local buffer keeps pclResultat intact on failure and lets it be the same object
    // as a or b.
    alignas(8) unsigned char abyResultat[VG_TAILLE_ZONE] = {};
    uint16_t nType = VG_VIDE;
    const int nStatus = pfn(a.pbyGetZone(), a.nGetType(), b.pbyGetZone(), b.nGetType(), abyResultat, &nType,
                            nOptions, nullptr);
    if (!VG_bSucces(nStatus)) return nStatus;
    // Must be read before the transfer: if pclResultat is also an operand, the transfer replaces
    // the value whose mark is tested.
    const bool bNull = a.bEstNull() || b.bEstNull();
    pclResultat->__TransfertValeurInterne(nType, abyResultat);
    if (bNull) pclResultat->SetNull();
    return nStatus;
}

// In place: the value takes the result's type and value.
int __nEnPlace(PFN_nArithmetiqueVM pfn, CAny* pcl, const CAny& b) {
    if (pfn == nullptr) return VG_ERR_NON_LIE;
    alignas(8) unsigned char abyResultat[VG_TAILLE_ZONE] = {};
    uint16_t nType = VG_VIDE;
    const int nStatus = pfn(pcl->pbyGetZone(), pcl->nGetType(), b.pbyGetZone(), b.nGetType(), abyResultat,
                            &nType, 0, nullptr);
    if (!VG_bSucces(nStatus)) return nStatus;
    // Read before the value is re-typed, which could lose its own mark; b may also be the same
    // object as *pcl.
    const bool bNull = pcl->bEstNull() || b.bEstNull();
    pcl->__SetType(nType, 0);
    // For a decimal the buffer holds a pointer to a runtime object, not the number itself, so it
    // needs a copy and a release.
    if (nType == VG_DECIMAL) {
        // The returned decimal is copied into the value's own, then goes back to the factory.
        IVMDecimal* piDecimal = tLitZone<IVMDecimal*>(abyResultat);
        (*pcl)->SetValue(piDecimal);
        // Only after the copy, since SetValue reads from this object.
        LibereDecimalVM(piDecimal);
    } else {
        pcl->SetDepuisZoneVM(nType, abyResultat);
    }
    // Clearing must precede SetNull, or it would wipe the NULL mark just set.
    pcl->EffaceFlags();
    if (bNull) pcl->SetNull();
    return nStatus;
}

}  // namespace

int nAjoute(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions) {
    return __nArithmetique(gpfnAdditionEx, a, b, pclResultat, nOptions);
}

// Gives exactly the same result as nAjoute: both go through gpfnAdditionEx with the caller's
// options.
int nAjouteEx(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions) {
    return __nArithmetique(gpfnAdditionEx, a, b, pclResultat, nOptions);
}

int nSoustrait(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions) {
    return __nArithmetique(gpfnSoustractionEx, a, b, pclResultat, nOptions);
}

int nMultiplie(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions) {
    return __nArithmetique(gpfnMultiplicationEx, a, b, pclResultat, nOptions);
}

int nDivise(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions) {
    return __nArithmetique(gpfnDivisionEx, a, b, pclResultat, nOptions);
}

int nModulo(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions) {
    return __nArithmetique(gpfnModuloEx, a, b, pclResultat, nOptions);
}

int nNegatif(const CAny& a, CAny* pclResultat, unsigned nOptions) {
    if (gpfnNegationEx == nullptr) return VG_ERR_NON_LIE;
    // The result is re-typed before the runtime reads the operand: work from a copy when they are
    // the same value.
    const CAny clCopie = &a == pclResultat ? a : CAny();
    // The reference avoids a copy when operand and result differ; clCopie is then just an empty
    // value.
    const CAny& clOperande = &a == pclResultat ? clCopie : a;
    pclResultat->__SetType(clOperande.nGetType(), 0);
    uint16_t nType = VG_VIDE;
    // Here the runtime writes straight into the result's own area, not into a local buffer as in
    // __nArithmetique.
    const int nStatus = gpfnNegationEx(clOperande.pbyGetZone(), clOperande.nGetType(),
                                       pclResultat->pbyGetZone(), &nType, nOptions, nullptr);
    if (!VG_bSucces(nStatus)) return nStatus;
    pclResultat->__SetType(nType, 1);
    // The mark is taken from clOperande, because when a and the result are the same object, a has
    // already been re-typed.
    if (clOperande.bEstNull()) pclResultat->SetNull();
    return nStatus;
}

// Needs no entry point, so it works before any binding; the options are ignored.
int nPositif(const CAny& a, CAny* pclResultat, unsigned) {
    *pclResultat = a;
    return VG_OK;
}

// The options are fixed at 0 by __nEnPlace. A value holding 5 with b holding 2 becomes 7, in
// whatever type the runtime names for the sum.
int nIncrementeNumerique(CAny* pcl, const CAny& b) {
    return __nEnPlace(gpfnAdditionEx, pcl, b);
}

int nDecrementeNumerique(CAny* pcl, const CAny& b) {
    return __nEnPlace(gpfnSoustractionEx, pcl, b);
}
