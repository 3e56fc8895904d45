// A virtual-machine module that lacks its last operator ("nModuloEx") and whose "pQueryProxy"
// gives no decimal factory: what a component must refuse to bind. Its functions only report that
// they were reached.
#include <cstdint>

#include "interfaces/vm_values.h"

// C linkage keeps the exported names free of C++ mangling, so each function can be looked up by
// the name written here. The visibility attribute exports them even when the module is built with
// hidden visibility.
#define PARTIAL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// One counter for the whole module. The operators, conversions and pQueryProxy() raise it, while
// nAppelsModulePartiel() reads it without counting itself, so polling does not alter the result.
int gnAppels = 0;
}  // namespace

PARTIAL_EXPORT int nAppelsModulePartiel() {
    return gnAppels;
}

PARTIAL_EXPORT int bCanCompareEx(uint16_t, uint16_t) {
    ++gnAppels;
    return 0;
}

// Defines a function that takes two type codes and returns 0. The types are not looked at, so the
// answer is the same for any pair.
#define PARTIAL_TYPE(nom)                             \
    PARTIAL_EXPORT uint16_t nom(uint16_t, uint16_t) { \
        ++gnAppels;                                   \
        return 0;                                     \
    }
PARTIAL_TYPE(wAjouteEx)
PARTIAL_TYPE(wSoustraitEx)
PARTIAL_TYPE(wMultiplieEx)
PARTIAL_TYPE(wDiviseEx)
PARTIAL_TYPE(wModuloEx)

#define PARTIAL_COMPARAISON(nom)                                                                      \
    PARTIAL_EXPORT int nom(const void*, uint16_t, const void*, uint16_t, int32_t*, unsigned, void*) { \
        ++gnAppels;                                                                                   \
        return VM_ERR_OPERATION;                                                                      \
    }
PARTIAL_COMPARAISON(nComparaisonEx)
PARTIAL_COMPARAISON(nEgaliteEx)
PARTIAL_COMPARAISON(nSuperieurEx)
PARTIAL_COMPARAISON(nInferieurEx)
PARTIAL_COMPARAISON(nPresqueEgalEx)
PARTIAL_COMPARAISON(nSoupleEgalEx)
PARTIAL_COMPARAISON(nCommenceParEx)
PARTIAL_COMPARAISON(nCommenceParSoupleEx)
PARTIAL_COMPARAISON(nCommenceParTresSoupleEx)
PARTIAL_COMPARAISON(nContientEx)
PARTIAL_COMPARAISON(nContientSoupleEx)
PARTIAL_COMPARAISON(nContientTresSoupleEx)
PARTIAL_COMPARAISON(nTermineParEx)
PARTIAL_COMPARAISON(nTermineParSoupleEx)
PARTIAL_COMPARAISON(nTermineParTresSoupleEx)
PARTIAL_COMPARAISON(nETLogiqueEx)
PARTIAL_COMPARAISON(nOULogiqueEx)

PARTIAL_EXPORT int nNONLogiqueEx(const void*, uint16_t, int32_t*, unsigned, void*) {
    ++gnAppels;
    return VM_ERR_OPERATION;
}

// The error is returned without writing the result or its type, so a caller must not read either
// output after this status. The arithmetic functions below behave alike.
PARTIAL_EXPORT int nNegationEx(const void*, uint16_t, void*, uint16_t*, unsigned, void*) {
    ++gnAppels;
    return VM_ERR_OPERATION;
}

#define PARTIAL_ARITHMETIQUE(nom)                                                                    \
    PARTIAL_EXPORT int nom(const void*, uint16_t, const void*, uint16_t, void*, uint16_t*, unsigned, \
                           void*) {                                                                  \
        ++gnAppels;                                                                                  \
        return VM_ERR_OPERATION;                                                                     \
    }
// The list stops at nDivisionEx. The wModuloEx defined above exists, so the missing operator can
// only be noticed by looking up nModuloEx itself.
PARTIAL_ARITHMETIQUE(nAdditionEx)
PARTIAL_ARITHMETIQUE(nSoustractionEx)
PARTIAL_ARITHMETIQUE(nMultiplicationEx)
PARTIAL_ARITHMETIQUE(nDivisionEx)

PARTIAL_EXPORT int nConversionDepassementExt(const void*, uint16_t, void*, uint16_t, unsigned,
                                             const STOCAW*) {
    ++gnAppels;
    return VM_ERR_CONVERSION;
}

// Has no status to return, so the counter is the only trace of a call.
PARTIAL_EXPORT void FinConversion(void*, uint16_t) {
    ++gnAppels;
}

// The symbol is found, but the answer is null for every argument. This checks a different refusal
// from the missing operator: a lookup that succeeds followed by a query that gives nothing.
PARTIAL_EXPORT void* pQueryProxy(int) {
    ++gnAppels;
    return nullptr;
}
