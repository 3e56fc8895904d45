// The description of one PostgreSQL table read from the server's catalogue: its columns (types,
// sizes, nullability, defaults, automatic identifiers, comments) and its indexes as keys.
#pragma once

#include "driver/data_source_description.h"
#include "toolkit/tstring.h"

template <class T>
class CXYString;

class CPSQLDataSourceDescription : public CNADataSourceDescription {
public:
    explicit CPSQLDataSourceDescription(CNAConnectionDescription* pclConnection);
    ~CPSQLDataSourceDescription() override;

    // The catalogue query of the table's columns; 0 when the table condition cannot be built.
    int _bGetQueryShowColumns(CXYStringConcat<wchar_t>* pclQuery, CNAError* pclError) override;
    // One item per row of the column query.
    int _bInitItemFromQueryShowColumns(CNAStatementSQL* pclResult, int nOptions, CNAError* pclError) override;
    // The catalogue query of the table's indexes.
    int _bGetQueryShowIndex(CXYStringConcat<wchar_t>* pclQuery, CNAError* pclError) override;
    // Keys from the rows of the index query.
    int _bInitKeysFromQueryShowIndex(CNAStatementSQL* pclResult, CNAError* pclError) override;

    // Schema and table of the database table name, identifier quotes removed; 1 when a schema is
    // present (else the schema is emptied).
    int _bGetTableNameAndSchema(CTString* pclSchema, CTString* pclTable);
    // The WHERE condition that selects the table, its names written as text literals.
    int _bGetTableNameAndSchemaCondition(const wchar_t* pszAlias, CXYString<wchar_t>* pclOut,
                                         CNAError* pclError);
    // The same for any "[schema.]table" name on a connection (the column list uses it). The alias
    // names the pg_class of the query; the schema is compared through pg_namespace.
    static int s_bGetTableCondition(CNAConnectionDescription* pclConnection, const wchar_t* pszDBTableName,
                                    const wchar_t* pszAlias, CXYString<wchar_t>* pclOut, CNAError* pclError);
    static int s_bGetTableNameAndSchema(CNAConnectionDescription* pclConnection, const wchar_t* pszDBTableName,
                                        CTString* pclSchema, CTString* pclTable);
    // The kinds of relation the catalogue describes and lists: tables, views, partitioned tables,
    // materialised views and foreign tables.
    static constexpr const wchar_t* kpszRelationKinds =
        L"(pg_class.relkind='r' OR pg_class.relkind='v' OR pg_class.relkind='p' OR pg_class.relkind='m' OR "
        L"pg_class.relkind='f')";
    // Whether a text is a number: blanks and tabs, one sign, digits with at most one '.' or ','.
    static int __bEstUnNombre(const wchar_t* psz);
};
