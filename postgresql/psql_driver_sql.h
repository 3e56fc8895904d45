// The PostgreSQL SQL driver: the catalogue lists of the runtime's SQL functions (tables, columns,
// links, databases, column types) and the factory of PostgreSQL direct-SQL statements.
#pragma once

#include "driver/driver_sql.h"

class CPSQLDriverSQL : public CNADriverSQL {
public:
    explicit CPSQLDriverSQL(CNADriver* pclDriver);

    using CNADriverSQL::bGetColumnList;
    using CNADriverSQL::bGetTableList;

    // The fixed list of type names and codes, as dynamic wide text.
    int bGetColumnTypeList(CAny* pclList, int nConnection, unsigned nFlags, INAError*& rpiError) override;
    ~CPSQLDriverSQL() override;
    // Flags: 0x1 tables, 0x2 views, 0x4 system objects, 0x20 four columns per line (else one). The
    // filter, when not empty, is a LIKE pattern of the names listed (schema.table) or of the tables'
    // own names.
    int bGetTableList(CAny* pclList, CNAConnectionDescription* pclConnection, const wchar_t* pszFilter,
                      unsigned nFlags, CNAError* pclError) override;
    int bGetColumnList(CAny* pclList, CNAConnectionDescription* pclConnection, const wchar_t* pszTable,
                       unsigned nFlags, CNAError* pclError) override;
    // Foreign keys from or to the table; with 0x20 the update and delete rules too.
    int bGetLinkList(CAny* pclList, CNAConnectionDescription* pclConnection, const wchar_t* pszTable,
                     INADataSourceDescription* piDescription, unsigned nFlags, CNAError* pclError) override;
    // A new CPSQLStatementSQL on the connection, no reference taken.
    CNAStatementSQL* pclAllocStatementSQL(CNAConnectionDescription* pclConnection,
                                          CNAError* pclError) override;
    int _bGetDatabaseList(CXYStringConcat<wchar_t>* pclOut, CNAConnectionDescription* pclConnection,
                          unsigned nFlags, CNAError* pclError) override;

    // The query texts, for their callers and tests.
    static int s_bGetTableListQuery(CXYStringConcat<wchar_t>* pclOut, CNAConnectionDescription* pclConnection,
                                    const wchar_t* pszFilter, unsigned nFlags, CNAError* pclError);
    static int s_bGetLinkListQuery(CXYStringConcat<wchar_t>* pclOut, CNAConnectionDescription* pclConnection,
                                   const wchar_t* pszTable, unsigned nFlags);
};
