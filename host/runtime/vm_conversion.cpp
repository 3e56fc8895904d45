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
    // A database's plain number text into a decimal, as every browse row of a decimal item asks: the
    // same number as the general reading of the text gives, read without it.
    if ((nTypeSource & VG_MASQUE_TYPE) == VG_PSTRA && (nTypeDestination & VG_MASQUE_TYPE) == VG_DECIMAL) {
        const char* psz = nullptr;
        memcpy(&psz, pSource, sizeof psz);
        if (psz != nullptr && CNombreExact::s_bLireSimple(psz, strlen(psz), &cl.clExact)) {
            cl.eFamille = eFamilleVM::Entier;
            return nEcritValeur(cl, VG_DECIMAL, nCodePage, pDestination);
        }
    }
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
