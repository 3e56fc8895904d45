/*
 * Makes the PostgreSQL objects that the generic driver code works with through their base types:
 * connection, SQL helper, data access, command, statement and table description. The objects
 * constructed here use nothrow new, so a lack of memory comes back as a null pointer that the
 * caller has to test. The row place is the exception: it takes a generic variant and only changes
 * its type.
 */
#include "postgresql/psql_driver.h"

#include <new>

#include "postgresql/psql_command.h"
#include "postgresql/psql_connection.h"
#include "postgresql/psql_data_access.h"
#include "postgresql/psql_data_source_description.h"
#include "postgresql/psql_driver_sql.h"
#include "postgresql/psql_statement.h"
#include "statement/convert_variant.h"
#include "interfaces/vm_values.h"

CPSQLDriver::CPSQLDriver() {
    // Set in the body, after the base constructor has run, so it replaces any value given there.
    m_llRowLimit = 100;
}

CPSQLDriver::~CPSQLDriver() = default;

CNADataSourceDescription* CPSQLDriver::pclAllocDataSourceDescription(
    CNAConnectionDescription* pclConnexion) const {
    return new (std::nothrow) CPSQLDataSourceDescription(pclConnexion);
}

CNADataAccess* CPSQLDriver::pclAllocDataAccess(INADataSourceDescription* piSource,
                                               CNAConnectionDescription* pclConnexion,
                                               CNAError* pclError) const {
    return new (std::nothrow) CPSQLDataAccess(piSource, pclConnexion, pclError);
}

CNAConvertVariant* CPSQLDriver::pclAllocVariantRowID(CNAError* pclError,
                                                     CNAConnectionDescription* pclConnexion) {
    CNAConvertVariant* pcl = pclAllocVariant(pclError, pclConnexion);
    // The place of a row travels as text, hence the retyping; a failed allocation skips it and is
    // returned as null.
    if (pcl != nullptr) pcl->InitTypeVariantAny(VG_DSTRA, 0);
    return pcl;
}

CNACommand* CPSQLDriver::pclAllocCommand(CNAConnectionDescription* pclConnexion) const {
    return new (std::nothrow) CPSQLCommand(pclConnexion);
}

CNAStatement* CPSQLDriver::pclAllocStatement(CNADataAccess* pclDataAccess,
                                             CNAConnectionDescription* /*pclConnexion*/) const {
    return new (std::nothrow) CPSQLStatement(pclDataAccess);
}

CNAConnectionDescription* CPSQLDriver::_pclAllocConnectionDescription(const wchar_t* pszIdentification,
                                                                      INAConnectionDescription* piConnexion) {
    return new (std::nothrow) CPSQLConnection(pszIdentification, piConnexion);
}

CNADriverSQL* CPSQLDriver::_pclAllocDriverSQL() {
    return new (std::nothrow) CPSQLDriverSQL(this);
}
