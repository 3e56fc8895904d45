// The PostgreSQL browse statement: the generic engine, with the server-generated defaults of UUID
// automatic identifiers in CREATE TABLE.
#pragma once

#include "statement/statement.h"

class CPSQLStatement : public CNAStatement {
public:
    explicit CPSQLStatement(CNADataAccess* pclDataAccess) : CNAStatement(pclDataAccess) {}
    ~CPSQLStatement() override = default;

    int _vbGetNativeDefault(CNAColumn* pclColumn, CXYString<wchar_t>* pclDefault,
                            CNAError* pclError) override;
};
