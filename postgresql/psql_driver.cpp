#include "postgresql/psql_driver.h"

#include <new>

#include "postgresql/psql_command.h"
#include "postgresql/psql_connection.h"
#include "postgresql/psql_data_source_description.h"
#include "postgresql/psql_driver_sql.h"

CPSQLDriver::CPSQLDriver() {
    m_llRowLimit = 100;
}

CPSQLDriver::~CPSQLDriver() = default;

CNADataSourceDescription* CPSQLDriver::pclAllocDataSourceDescription(
    CNAConnectionDescription* pclConnexion) const {
    return new (std::nothrow) CPSQLDataSourceDescription(pclConnexion);
}

CNACommand* CPSQLDriver::pclAllocCommand(CNAConnectionDescription* pclConnexion) const {
    return new (std::nothrow) CPSQLCommand(pclConnexion);
}

CNAConnectionDescription* CPSQLDriver::_pclAllocConnectionDescription(const wchar_t* pszIdentification,
                                                                      INAConnectionDescription* piConnexion) {
    return new (std::nothrow) CPSQLConnection(pszIdentification, piConnexion);
}

CNADriverSQL* CPSQLDriver::_pclAllocDriverSQL() {
    return new (std::nothrow) CPSQLDriverSQL(this);
}
