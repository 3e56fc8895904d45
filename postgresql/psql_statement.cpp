/*
 * Chooses the column type and DEFAULT clause for PostgreSQL columns. Each method handles the cases
 * particular to this server and returns 1, and otherwise hands the column to CNAStatement, which
 * then decides the result.
 */
#include "postgresql/psql_statement.h"

#include "driver/connection_description.h"
#include "interfaces/INAItemDescription.h"
#include "postgresql/psql_connection.h"
#include "statement/item_type.h"
#include "statement/na_column.h"
#include "toolkit/xy_string.h"

int CPSQLStatement::_vbGetNativeDataType(CNAColumn* pclColumn, CXYString<wchar_t>* pclType,
                                         CNAError* pclError) {
    auto* pclConnection = static_cast<CPSQLConnection*>(pclGetConnectionNoRef());
    INAItemDescription* piItem = pclColumn != nullptr ? pclColumn->pclGetItemDescription() : nullptr;
    // A declared type wins over the generic one; piItem may be null here, when the column or its
    // description is missing.
    if (pclConnection != nullptr && pclConnection->bDeclaredSQLType(piItem, pclType)) return 1;
    return CNAStatement::_vbGetNativeDataType(pclColumn, pclType, pclError);
}

int CPSQLStatement::_vbGetNativeDefault(CNAColumn* pclColumn, CXYString<wchar_t>* pclDefault,
                                        CNAError* pclError) {
    INAItemDescription* piItem = pclColumn != nullptr ? pclColumn->pclGetItemDescription() : nullptr;
    const int nType = piItem != nullptr ? static_cast<int>(piItem->eNAGetItemType()) : 0;
    if (nType == NA_IT_UUID128_AUTO) {
        // gen_random_uuid() is built into the server from 9.4 on.
        CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
        // Without a connection the version counts as 0.0, which selects the gen_random_bytes form
        // below.
        const int nMajor = pclConnection != nullptr ? pclConnection->nGetServerMajor() : 0;
        const int nMinor = pclConnection != nullptr ? pclConnection->nGetServerMinor() : 0;
        // So 9.4 and 10.0 take the first form, 9.3 the second, where 16 random bytes become 32 hex
        // digits that cast to UUID.
        if (nMajor > 9 || (nMajor == 9 && nMinor > 3))
            pclDefault->nAffecteConversion(L"DEFAULT gen_random_uuid()", -1);
        else
            pclDefault->nAffecteConversion(L"DEFAULT encode(gen_random_bytes(16), 'hex')::UUID", -1);
        return 1;
    }
    if (nType == NA_IT_UUID256_AUTO) {
        // 32 bytes are the 256 bits, left as a binary string with no cast; gen_random_bytes
        // belongs to the pgcrypto extension.
        pclDefault->nAffecteConversion(L"DEFAULT gen_random_bytes(32)", -1);
        return 1;
    }
    return CNAStatement::_vbGetNativeDefault(pclColumn, pclDefault, pclError);
}
