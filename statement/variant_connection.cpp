#include "statement/variant_connection.h"

#include <new>

#include "driver/connection_description.h"
#include "driver/driver.h"
#include "driver/item_description.h"
#include "statement/convert_variant.h"
#include "toolkit/execution_frame.h"
#include "toolkit/tstring.h"

namespace variant_connection {

void AddRef(CNAConnectionDescription* pclConnection) {
    if (pclConnection != nullptr) pclConnection->AddRef();
}

void Release(CNAConnectionDescription* pclConnection) {
    if (pclConnection != nullptr) pclConnection->nRelease();
}

int32_t nGetAnsiCodePage(CNAConnectionDescription* pclConnection) {
    // A connection knows the code page from its start; without one (or before) the runtime's
    // current one is the same.
    if (pclConnection != nullptr &&
        pclConnection->nGetAnsiCodePage() != CNAConnectionDescription::CODEPAGE_NONE)
        return pclConnection->nGetAnsiCodePage();
    IInfoLocale* piLocale = CInformationDLL::ms_piInfoLocale;
    return piLocale != nullptr ? piLocale->nGetCurrentCodePage() : 1252;
}

eNA_ITEMTYPE eGetDBType(const INAItemDescription* piItem, CNAConnectionDescription* pclConnection) {
    // Only an item imported from the database knows a database type.
    const auto* pclItem = dynamic_cast<const CNAItemDescription*>(piItem);
    return pclItem != nullptr ? pclItem->eNAGetDBType(pclConnection) : NA_IT_EMPTY;
}

eNA_SERVERVALUE eGetServerValue(const INAItemDescription* piItem) {
    const auto* pclItem = dynamic_cast<const CNAItemDescription*>(piItem);
    return pclItem != nullptr ? pclItem->eGetServerValue() : NA_SV_PLAIN;
}

CNAConvertVariant* pclAllocVariant(CNAError* pclError, CNAConnectionDescription* pclConnection) {
    // The driver's factory decides the class; before a driver exists (start-up, the tests of this
    // layer) the generic class is the one it would give.
    if (CNADriver::s_pclDriver != nullptr)
        return CNADriver::s_pclDriver->pclAllocVariant(pclError, pclConnection);
    return new (std::nothrow) CNAConvertVariant(pclConnection);
}

int bFormatItemName(CNAConnectionDescription* pclConnection, CNAError* pclError, const wchar_t* pszName,
                    CTString* pclOut) {
    return CNAConnectionDescription::s_bFormatItemName(pclConnection, pclError, pszName, pclOut);
}

int bFormatTableName(CNAConnectionDescription* pclConnection, CNAError* pclError, const wchar_t* pszName,
                     CTString* pclOut) {
    return CNAConnectionDescription::s_bFormatTableName(pclConnection, pclError, pszName, pclOut);
}

}  // namespace variant_connection
