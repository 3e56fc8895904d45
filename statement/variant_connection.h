// What the driver's value classes ask of the connection, the imported items and the driver's
// factory, in one place.
#pragma once

#include <cstdint>

#include "statement/item_type.h"

class CNAConnectionDescription;
class CNAConvertVariant;
class CNAError;
class INAItemDescription;
class CTString;

namespace variant_connection {

// A reference on the connection (nothing for none).
void AddRef(CNAConnectionDescription* pclConnection);
void Release(CNAConnectionDescription* pclConnection);
// The code page of the runtime's 8-bit texts for the connection.
int32_t nGetAnsiCodePage(CNAConnectionDescription* pclConnection);
// The item type of an imported item's database type on the connection; 0 without one.
eNA_ITEMTYPE eGetDBType(const INAItemDescription* piItem, CNAConnectionDescription* pclConnection);
// How an imported item's database values reach it (NA_SV_PLAIN for an item not imported).
eNA_SERVERVALUE eGetServerValue(const INAItemDescription* piItem);
// A new converting variant from the current driver's factory; null when it gives none.
CNAConvertVariant* pclAllocVariant(CNAError* pclError, CNAConnectionDescription* pclConnection);

// An item or table name formatted as the connection's SQL identifiers; 0 with the error when it
// cannot be formatted.
int bFormatItemName(CNAConnectionDescription* pclConnection, CNAError* pclError, const wchar_t* pszName,
                    CTString* pclOut);
int bFormatTableName(CNAConnectionDescription* pclConnection, CNAError* pclError, const wchar_t* pszName,
                     CTString* pclOut);

}  // namespace variant_connection
