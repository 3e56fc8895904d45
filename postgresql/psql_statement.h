// The PostgreSQL browse statement: the generic engine, with the column types a description read from
// the server names and the server-generated defaults of UUID automatic identifiers in CREATE TABLE.
#pragma once

#include "statement/statement.h"

class CPSQLStatement : public CNAStatement {
public:
    explicit CPSQLStatement(CNADataAccess* pclDataAccess) : CNAStatement(pclDataAccess) {}
    ~CPSQLStatement() override = default;

    // The column type the item's database type names, where the item still holds what that type
    // holds; else the type of the item type.
    int _vbGetNativeDataType(CNAColumn* pclColumn, CXYString<wchar_t>* pclType, CNAError* pclError) override;
    int _vbGetNativeDefault(CNAColumn* pclColumn, CXYString<wchar_t>* pclDefault,
                            CNAError* pclError) override;
};
