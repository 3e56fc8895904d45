// The runtime's value operators and conversions. The runtime hands its virtual-machine module to
// the plug-in at start-up through the two exports below; its entry points are bound by name into
// module-wide pointers (written once before any other call, read-only afterwards), and the free
// functions compare, match, combine and negate values through them.
//
// A call whose entry point was never bound answers VG_ERR_NON_LIE and changes nothing; a
// comparison, a match or a logical operator answers VG_ERR_NULL, without calling the runtime,
// when an operand is marked NULL.
#pragma once

#include <cstdint>

#include "interfaces/vm_values.h"
#include "toolkit/export.h"
#include "values/any.h"

// --- Binding ------------------------------------------------------------------------------------------

extern void* ghConvVM;
extern int gnVersionConvVM;
extern int gnVersionCompatConvVM;
extern PFN_nConversionDepassementExt gpfnConvDepExt;
extern PFN_FinConversion gpfnFinConv;
extern IVMFabrique* gpiVMFactory;

extern void* ghCalcVM;
extern int gnVersionCalcVM;
extern int gnVersionCompatCalcVM;
extern PFN_bCanCompareEx gpfnCompareEx;
extern PFN_wTypeOperationVM gpfnGetTypeAjouteEx;
extern PFN_wTypeOperationVM gpfnGetTypeSoustraitEx;
extern PFN_wTypeOperationVM gpfnGetTypeMultiplieEx;
extern PFN_wTypeOperationVM gpfnGetTypeDiviseEx;
extern PFN_wTypeOperationVM gpfnGetTypeModuloEx;
extern PFN_nComparaisonVM gpfnComparaisonEx;
extern PFN_nComparaisonVM gpfnEgaliteEx;
extern PFN_nComparaisonVM gpfnSuperieurEx;
extern PFN_nComparaisonVM gpfnInferieurEx;
extern PFN_nComparaisonVM gpfnPresqueEgalEx;
extern PFN_nComparaisonVM gpfnSoupleEgalEx;
extern PFN_nComparaisonVM gpfnCommenceParEx;
extern PFN_nComparaisonVM gpfnCommenceParSoupleEx;
extern PFN_nComparaisonVM gpfnCommenceParTresSoupleEx;
extern PFN_nComparaisonVM gpfnContientEx;
extern PFN_nComparaisonVM gpfnContientSoupleEx;
extern PFN_nComparaisonVM gpfnContientTresSoupleEx;
extern PFN_nComparaisonVM gpfnTermineParEx;
extern PFN_nComparaisonVM gpfnTermineParSoupleEx;
extern PFN_nComparaisonVM gpfnTermineParTresSoupleEx;
extern PFN_nComparaisonVM gpfnETLogiqueEx;
extern PFN_nComparaisonVM gpfnOULogiqueEx;
extern PFN_nNonVM gpfnNONLogiqueEx;
extern PFN_nNegationVM gpfnNegationEx;
extern PFN_nArithmetiqueVM gpfnAdditionEx;
extern PFN_nArithmetiqueVM gpfnSoustractionEx;
extern PFN_nArithmetiqueVM gpfnMultiplicationEx;
extern PFN_nArithmetiqueVM gpfnDivisionEx;
extern PFN_nArithmetiqueVM gpfnModuloEx;

// Called by the runtime after the execution frame starts and before it asks for the driver: binds
// the 30 operators (respectively the conversions and the decimal factory) of the module. 1 when
// bound; 0 for a version below 2 or an oldest compatible version above 2 (nothing looked up), or
// at the first name the module lacks (the names found before it stay bound).
PGN_EXPORT int bInitVGCalcFromVM(void* hModule, int nVersion, int nVersionCompat);
PGN_EXPORT int bInitVGConvFromVM(void* hModule, int nVersion, int nVersionCompat);
// The decimal factory of the module ("pQueryProxy" with 102); 0 when there is none.
int bInitFactory(void* hModule);
// Hand the binding on to another module's exports with what this module was given (1 when that
// module has no such export).
int bInitVGCalcFromServeur(void* hModule);
int bInitVGConvFromServeur_AVERIFIER(void* hModule);

// --- The bound entry points, answering VG_ERR_NON_LIE when unbound -------------------------------------

int nConversionVM(const void* pSource, uint16_t nTypeSource, void* pDestination, uint16_t nTypeDestination,
                  unsigned nOptions, const STOCAW* pstOptions);
// Releases what a conversion (or an arithmetic operation) left in an area.
void FinConversionVM(void* pDestination, uint16_t nType);
// A new decimal object of the runtime (null without a factory), and its release.
IVMDecimal* piCreeDecimalVM();
void LibereDecimalVM(IVMDecimal* piDecimal);

// --- Comparisons to a 32-bit result -------------------------------------------------------------------
// 0 false, 1 true; nCompare answers negative, 0 or positive. The option word goes to the runtime.

int nCompare(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nEgalite(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nDifferent(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nSuperieur(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nInferieur(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nSupEgal(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nInfEgal(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nPresqueEgal(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nSoupleEgal(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nCommencePar(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nCommenceParSouple(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nCommenceParTresSouple(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nContient(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nContientSouple(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nContientTresSouple(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nTerminePar(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nTermineParSouple(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nTermineParTresSouple(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nAnd(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nOr(const CAny& a, const CAny& b, int* pnResultat, unsigned nOptions);
int nNot(const CAny& a, int* pnResultat, unsigned nOptions);

// --- Comparisons to a value -------------------------------------------------------------------------
// The result becomes a boolean (nCompare: a signed 32-bit integer) without marks, also when the
// runtime fails (it then holds 0, or 1 for the negated forms); VG_ERR_NULL leaves it untouched.

int nCompare(const CAny& a, const CAny& b, CAny* pclResultat);
int nEgalite(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nDifferent(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nSuperieur(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nInferieur(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nSupEgal(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nInfEgal(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nPresqueEgal(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nSoupleEgal(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nCommencePar(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nCommenceParSouple(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nCommenceParTresSouple(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nContient(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nContientSouple(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nContientTresSouple(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nTerminePar(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nTermineParSouple(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nTermineParTresSouple(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nAnd(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nOr(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nNot(const CAny& a, CAny* pclResultat, unsigned nOptions);

// --- Arithmetic ----------------------------------------------------------------------------------------
// The runtime names the result type; the result takes over the raw result and is marked NULL when
// an operand was. A failure leaves the result untouched.

int nAjoute(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nAjouteEx(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nSoustrait(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nMultiplie(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nDivise(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nModulo(const CAny& a, const CAny& b, CAny* pclResultat, unsigned nOptions);
int nNegatif(const CAny& a, CAny* pclResultat, unsigned nOptions);
// A copy of the operand; 0.
int nPositif(const CAny& a, CAny* pclResultat, unsigned nOptions);
// *pcl += b (-= b) in place; the value stays as it was on failure.
int nIncrementeNumerique(CAny* pcl, const CAny& b);
int nDecrementeNumerique(CAny* pcl, const CAny& b);
