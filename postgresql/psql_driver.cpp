#include "postgresql/psql_driver.h"

CPSQLDriver::CPSQLDriver() {
    m_llRowLimit = 100;
}

CPSQLDriver::~CPSQLDriver() = default;
