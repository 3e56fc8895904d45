// The PostgreSQL driver: the generic driver with the back end's row window and factories.
#pragma once

#include "driver/driver.h"

class CPSQLDriver : public CNADriver {
public:
    CPSQLDriver();
    ~CPSQLDriver() override;

    CNADataSourceDescription* pclAllocDataSourceDescription(
        CNAConnectionDescription* pclConnexion) const override;
    CNADataAccess* pclAllocDataAccess(INADataSourceDescription* piSource,
                                      CNAConnectionDescription* pclConnexion,
                                      CNAError* pclError) const override;
    CNACommand* pclAllocCommand(CNAConnectionDescription* pclConnexion) const override;
    // The place of a row, as the text the server writes of the table's oid and of the row's tid.
    CNAConvertVariant* pclAllocVariantRowID(CNAError* pclError,
                                            CNAConnectionDescription* pclConnexion) override;
    CNAStatement* pclAllocStatement(CNADataAccess* pclDataAccess,
                                    CNAConnectionDescription* pclConnexion) const override;
    CNAConnectionDescription* _pclAllocConnectionDescription(const wchar_t* pszIdentification,
                                                             INAConnectionDescription* piConnexion) override;
    CNADriverSQL* _pclAllocDriverSQL() override;
};
