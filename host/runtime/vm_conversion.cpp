// The virtual machine's conversion entry points and its decimal factory.
#include <cstring>

#include "host/runtime/vm_decimal.h"
#include "host/runtime/vm_module.h"
#include "host/runtime/vm_value.h"

TAVRIN_EXPORT int nConversionDepassementExt(const void* pSource, uint16_t nTypeSource, void* pDestination,
                                            uint16_t nTypeDestination, unsigned /*nOptions*/,
                                            const STOCAW* pstOptions) {
    using namespace tavrin;
    if (pSource == nullptr || pDestination == nullptr) return VM_ERR_ARGUMENT;
    const int nCodePage = nCodePageDe(pstOptions);
    CValeurVM cl;
    const int nStatus = nLitValeur(pSource, nTypeSource & VG_MASQUE_TYPE, nCodePage, &cl);
    if (nStatus != VG_OK) return nStatus;
    return nEcritValeur(cl, nTypeDestination & VG_MASQUE_TYPE, nCodePage, pDestination);
}

TAVRIN_EXPORT void FinConversion(void* pDestination, uint16_t nType) {
    tavrin::LibereZone(pDestination, nType & VG_MASQUE_TYPE);
}

TAVRIN_EXPORT void* pQueryProxy(int nNumero) {
    if (nNumero != VM_PROXY_FABRIQUE) return nullptr;
    return static_cast<IVMFabrique*>(tavrin::pclGetFabriqueVM());
}

namespace tavrin {

int64_t nGetDecimauxVivants() {
    return pclGetFabriqueVM()->nGetDecimauxVivants();
}

}  // namespace tavrin
