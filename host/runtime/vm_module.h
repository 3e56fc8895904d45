// The entry points of the runtime's virtual machine that its components bind by name: value
// conversion, the decimal factory and the value operators. Calling forms and statuses are those of
// interfaces/vm_values.h; what each computes is said beside it, the text forms in
// vm_text_forms.md.
//
// Rules common to the operators:
// - Operands are value areas with their type words. A comparison looks at the NULL mark (0x100) of
//   the whole type words: two NULL values are equal, a NULL value orders before any other value,
//   a match (starts with, contains, ends with) with a NULL operand is false, and AND, OR and NOT
//   read NULL as false. The other operators read the type code only.
// - Values of one family compare by their content: numbers by value (a real against another
//   number as doubles), texts character by character (8-bit texts read in the options' or the
//   current code page, so texts of both widths compare), date and time texts as texts, date-times
//   by date then time, durations by length, binaries, UUIDs, points and rectangles byte by byte
//   (a shorter value that begins the other orders first). A text against a value of another family
//   is first converted to that value's type (a number when the other is a number); two other
//   families compare when the second converts to the type of the first (or the first to the type
//   of the second). Otherwise VM_ERR_OPERATION.
// - Flexible forms ("Souple") ignore case; very flexible forms ("TresSouple") also ignore accents,
//   blanks and punctuation; nearly equal ("PresqueEgal") ignores case and accents of texts and
//   lets reals differ by a relative 1e-9. Matches work on the texts of the values (on the bytes of
//   two binaries); an empty pattern always matches.
// - Arithmetic is defined on numbers (and on two durations for addition and subtraction). The
//   result type: a real when an operand is a real (single precision when both are), else a decimal
//   when an operand is a decimal, else currency when an operand is currency, else a 64-bit signed
//   integer (unsigned when only that holds the result); integers divide into a double. Dividing by
//   zero answers VM_ERR_DIVISION_PAR_ZERO, a result out of the type's range VM_ERR_DEPASSEMENT.
//   Decimal results have precision 38 and the larger scale of the operands (their sum for a
//   product, 6 more for a quotient), fewer fraction digits when the integer part needs them.
// - Negation keeps the operand's type (a 64-bit signed integer for unsigned integers, booleans and
//   signed integers whose opposite does not fit). For a decimal, the destination area holds a
//   decimal object (the component initialises it to the operand's type) which receives the
//   result.
// - The option words are accepted and not used.
#pragma once

#include <cstdint>

#include "interfaces/vm_values.h"

#ifdef _WIN32
// Without any explicit export the linker exports every symbol of the runtime's DLL, which the
// tests that link it as a library need.
#define TAVRIN_EXPORT extern "C"
#else
#define TAVRIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Converts a value from one type to another (the types of interfaces/vm_values.h). The destination
// area receives the converted value and owns what it needs, to be released with FinConversion
// (or kept by the caller). 8-bit texts are in the options' code page, else the current one.
TAVRIN_EXPORT int nConversionDepassementExt(const void* pSource, uint16_t nTypeSource, void* pDestination,
                                            uint16_t nTypeDestination, unsigned nOptions,
                                            const STOCAW* pstOptions);
TAVRIN_EXPORT void FinConversion(void* pDestination, uint16_t nType);
// VM_PROXY_FABRIQUE: the decimal factory (an IVMFabrique*); null for any other number.
TAVRIN_EXPORT void* pQueryProxy(int nNumero);

TAVRIN_EXPORT int bCanCompareEx(uint16_t nTypeA, uint16_t nTypeB);
TAVRIN_EXPORT uint16_t wAjouteEx(uint16_t nTypeA, uint16_t nTypeB);
TAVRIN_EXPORT uint16_t wSoustraitEx(uint16_t nTypeA, uint16_t nTypeB);
TAVRIN_EXPORT uint16_t wMultiplieEx(uint16_t nTypeA, uint16_t nTypeB);
TAVRIN_EXPORT uint16_t wDiviseEx(uint16_t nTypeA, uint16_t nTypeB);
TAVRIN_EXPORT uint16_t wModuloEx(uint16_t nTypeA, uint16_t nTypeB);

#define TAVRIN_COMPARAISON_VM(nom)                                                          \
    TAVRIN_EXPORT int nom(const void* pA, uint16_t wTypeA, const void* pB, uint16_t wTypeB, \
                          int32_t* pnResultat, unsigned nOptions, void* pReserve)
TAVRIN_COMPARAISON_VM(nComparaisonEx);
TAVRIN_COMPARAISON_VM(nEgaliteEx);
TAVRIN_COMPARAISON_VM(nSuperieurEx);
TAVRIN_COMPARAISON_VM(nInferieurEx);
TAVRIN_COMPARAISON_VM(nPresqueEgalEx);
TAVRIN_COMPARAISON_VM(nSoupleEgalEx);
TAVRIN_COMPARAISON_VM(nCommenceParEx);
TAVRIN_COMPARAISON_VM(nCommenceParSoupleEx);
TAVRIN_COMPARAISON_VM(nCommenceParTresSoupleEx);
TAVRIN_COMPARAISON_VM(nContientEx);
TAVRIN_COMPARAISON_VM(nContientSoupleEx);
TAVRIN_COMPARAISON_VM(nContientTresSoupleEx);
TAVRIN_COMPARAISON_VM(nTermineParEx);
TAVRIN_COMPARAISON_VM(nTermineParSoupleEx);
TAVRIN_COMPARAISON_VM(nTermineParTresSoupleEx);
TAVRIN_COMPARAISON_VM(nETLogiqueEx);
TAVRIN_COMPARAISON_VM(nOULogiqueEx);
#undef TAVRIN_COMPARAISON_VM

TAVRIN_EXPORT int nNONLogiqueEx(const void* pA, uint16_t wTypeA, int32_t* pnResultat, unsigned nOptions,
                                void* pReserve);
TAVRIN_EXPORT int nNegationEx(const void* pA, uint16_t nTypeA, void* pDestination, uint16_t* pnTypeResultat,
                              unsigned nOptions, void* pReserve);

#define TAVRIN_ARITHMETIQUE_VM(nom)                                                                          \
    TAVRIN_EXPORT int nom(const void* pA, uint16_t nTypeA, const void* pB, uint16_t nTypeB, void* pResultat, \
                          uint16_t* pnTypeResultat, unsigned nOptions, void* pReserve)
TAVRIN_ARITHMETIQUE_VM(nAdditionEx);
TAVRIN_ARITHMETIQUE_VM(nSoustractionEx);
TAVRIN_ARITHMETIQUE_VM(nMultiplicationEx);
TAVRIN_ARITHMETIQUE_VM(nDivisionEx);
TAVRIN_ARITHMETIQUE_VM(nModuloEx);
#undef TAVRIN_ARITHMETIQUE_VM

namespace tavrin {
// Decimals the factory has handed out and not yet taken back.
int64_t nGetDecimauxVivants();
}  // namespace tavrin
