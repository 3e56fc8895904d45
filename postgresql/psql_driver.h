// The PostgreSQL driver: the generic driver with the back end's row window and factories.
#pragma once

#include "driver/driver.h"

class CPSQLDriver : public CNADriver {
public:
    CPSQLDriver();
    ~CPSQLDriver() override;
};
