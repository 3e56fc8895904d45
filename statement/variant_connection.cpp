#include "statement/variant_connection.h"

#include "toolkit/execution_frame.h"

namespace variant_connection {

void AddRef(CNAConnectionDescription*) {}

void Release(CNAConnectionDescription*) {}

int32_t nGetAnsiCodePage(CNAConnectionDescription*) {
    IInfoLocale* piLocale = CInformationDLL::ms_piInfoLocale;
    return piLocale != nullptr ? piLocale->nGetCurrentCodePage() : 1252;
}

eNA_ITEMTYPE eGetDBType(const INAItemDescription*, CNAConnectionDescription*) {
    return NA_IT_EMPTY;
}

CNAConvertVariant* pclAllocVariant(CNAError*, CNAConnectionDescription*) {
    return nullptr;
}

}  // namespace variant_connection
