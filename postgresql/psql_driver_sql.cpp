/*
 * Answers questions about a PostgreSQL server's catalogue: its tables, columns, links between
 * tables, databases and column types. The type list is a constant; the other answers come from a
 * SELECT handed to _bGetList together with the caller's output. The table and link queries are
 * composed by static functions that run nothing, so their text can be had separately. Names and
 * filters given by the caller enter a query as text literals prepared with the connection's
 * settings, while flag bits choose which conditions and columns are added.
 */
#include "postgresql/psql_driver_sql.h"

#include <cwchar>
#include <new>

#include "driver/connection_description.h"
#include "postgresql/psql_connection.h"
#include "postgresql/psql_data_source_description.h"
#include "postgresql/psql_statement_sql.h"
#include "toolkit/string_concat.h"
#include "toolkit/string_concat_aw.h"
#include "toolkit/xy_string.h"
#include "values/any.h"

namespace {

// The length is measured here, so the text must be non-null and end with a zero.
void __Add(CXYStringConcat<wchar_t>* pclOut, const wchar_t* psz) {
    pclOut->Add(psz, static_cast<intptr_t>(wcslen(psz)));
}

// A name of the link query as a text literal, as the server reads it in the connection's code page.
void __AddLitteral(CXYStringConcat<wchar_t>* pclOut, const wchar_t* pszName,
                   CNAConnectionDescription* pclConnection) {
    // Works on a local copy because both conversions rewrite the name in place; a null name
    // becomes an empty literal, which keeps the SQL well formed.
    CTString clName(pszName != nullptr ? pszName : L"");
    if (pclConnection != nullptr) pclConnection->_AsServerReads(&clName);
    // Quoting comes after the conversion so that it applies to the characters the server will
    // read. Without a connection the escape form is requested and no code page is given.
    CNAConnectionDescription::s_QuoteServerText(
        &clName, pclConnection == nullptr || pclConnection->bEscapeStringForm(),
        pclConnection != nullptr ? pclConnection->m_nConnectionCodePage
                                 : CNAConnectionDescription::CODEPAGE_NONE);
    __Add(pclOut, clName.pszGet());
}

// A table's name as the catalogue lists it, schema and table, in the form the driver's own names take
// back: a part that holds a point, begins with a quote, or begins or ends with a blank is written
// between double quotes (inner quotes doubled); any other part as it is.
void __AddNomListe(CXYStringConcat<wchar_t>* pclOut, const wchar_t* pszSchema, const wchar_t* pszTable) {
    // The two arguments are SQL expressions, not names: the server evaluates the CASE for each
    // row. Schema public with table a.b is listed as public."a.b", whereas a"b stays as it is, its
    // quote being neither first nor next to a point. The second pass is recognised by comparing
    // pointers, so the two arguments must be different pointers, or the separator would also
    // precede the schema.
    for (const wchar_t* psz : {pszSchema, pszTable}) {
        if (psz == pszTable) __Add(pclOut, L" || '.' || ");
        __Add(pclOut, L"CASE WHEN ");
        __Add(pclOut, psz);
        __Add(pclOut, L" ~ '[.]|^[[:space:]\"]|[[:space:]]$' THEN '\"' || replace(");
        __Add(pclOut, psz);
        __Add(pclOut, L", '\"', '\"\"') || '\"' ELSE ");
        __Add(pclOut, psz);
        __Add(pclOut, L" END");
    }
}

// Tables are plain, partitioned and foreign tables; views are views and materialised views. The
// owner is read by its id, so that tables of roles that cannot log in stay listed.
constexpr const wchar_t* kpszKindTable = L"pg_class.relkind IN ('r','p','f')";
// These conditions are placed behind NOT when a kind is excluded. NOT binds more loosely than IN,
// so the whole test is negated; a text with a bare AND or OR would need its own parentheses.
constexpr const wchar_t* kpszKindView = L"pg_class.relkind IN ('v','m')";
// Follows the name column with an empty column, the owner and the kind. The first matching CASE
// branch wins, so the system tests must precede the plain ones: a view in pg_catalog gives SYSTEM
// VIEW, one in public gives VIEW. The text stops inside the WHERE clause so that further AND
// conditions can be appended.
constexpr const wchar_t* kpszTableListRest =
    L", '', "
    L"pg_catalog.pg_get_userbyid(pg_class.relowner),\tCASE\t\tWHEN (pg_namespace.nspname like 'pg_%' OR "
    L"pg_namespace.nspname like 'information_schema') AND pg_class.relkind IN ('r','p','f') THEN 'SYSTEM "
    L"TABLE'\t\tWHEN (pg_namespace.nspname like 'pg_%' OR pg_namespace.nspname like 'information_schema') "
    L"AND pg_class.relkind IN ('v','m') THEN 'SYSTEM VIEW'\t\tWHEN pg_class.relkind IN ('r','p','f') THEN "
    L"'TABLE'\t\tWHEN pg_class.relkind IN ('v','m') THEN 'VIEW'\t\tELSE 'OTHER'\tEND\tFROM pg_class, "
    L"pg_namespace\tWHERE pg_class.relnamespace = pg_namespace.oid\tAND pg_class.relkind IN "
    L"('r','v','p','m','f')";

// The link query returns a single text column whose parts are joined by tabs: constraint name,
// referenced table, its columns, '0,N', referencing table, its columns, '0,1', then the optional
// rule codes.
constexpr const wchar_t* kpszLinkListDebut = L"SELECT \tl.conname || '\t' ||\t";
// Column names are sorted by their place in the key, not in the table. For confkey {3,12} the
// searched text is -3-12-, where -3- is found at 1 and -12- at 3. The surrounding dashes keep
// column 2 from matching inside 12.
constexpr const wchar_t* kpszLinkListParent =
    L" || '\t' ||\t(SELECT string_agg(attname, "
    L"',' "
    L"order by CASE WHEN l.confkey IS NOT NULL THEN position('-'||col.attnum||'-' in "
    L"'-'||array_to_string(l.confkey, '-')||'-') ELSE 0 END )FROM pg_attribute col where col.attrelid=t2.oid "
    L"and "
    L"attnum = ANY( l.confkey ) ) || '\t' ||\t'0,N' || '\t' ||\t";
// Same ordering on the referencing side, through conkey and t1, so the nth column here pairs with
// the nth referenced column.
constexpr const wchar_t* kpszLinkListEnfant =
    L" || '\t' "
    L"||\t(SELECT string_agg(attname, ',' order by CASE WHEN l.conkey IS NOT NULL THEN "
    L"position('-'||col.attnum||'-' in '-'||array_to_string(l.conkey, '-')||'-') ELSE 0 END )FROM "
    L"pg_attribute "
    L"col where col.attrelid=t1.oid and attnum = ANY( l.conkey ) ) || '\t' ||\t'0,1'";

// The update rule comes first, then the delete rule. A key with ON UPDATE CASCADE and ON DELETE NO
// ACTION adds 2022 and 2020; SET NULL and SET DEFAULT both fall to 2023.
constexpr const wchar_t* kpszLinkListRegles =
    L"\t|| '\t' || CASE WHEN confupdtype='a' THEN 2020 WHEN confupdtype='r' THEN 2021 WHEN confupdtype='c' "
    L"THEN "
    L"2022 ELSE 2023 END \t|| '\t' || CASE WHEN confdeltype='a' THEN 2020 WHEN confdeltype='r' THEN 2021 "
    L"WHEN "
    L"confdeltype='c' THEN 2022 ELSE 2023 END ";

// t1 is the table that holds the foreign key and t2 the one it references; the column parts above
// rely on these aliases. The text ends with "and", as do the two conditions below, so a table
// condition has to close the clause.
constexpr const wchar_t* kpszLinkListFrom =
    L"FROM\tpg_class t1 inner join pg_namespace n1 on t1.relnamespace = n1.oid \tinner join pg_constraint l "
    L"on "
    L"t1.oid=l.conrelid \tinner join pg_class t2 on t2.oid=l.confrelid inner join pg_namespace n2 on "
    L"t2.relnamespace = n2.oid WHERE\tt1.relkind IN ('r','p') and \tt2.relkind IN ('r','p') and ";

// A key of a partitioned table is copied onto each partition (and, referencing one, onto each of
// its partitions): the copies name their key in conparentid (from server 11 on) and are not listed.
constexpr const wchar_t* kpszLinkListOwnKeys = L"\tl.conparentid = 0 and ";
constexpr const wchar_t* kpszLinkListForeign = L"\tl.contype='f' and ";

// One "name, tab, number" entry per line, with no line end after the last. Names and numbers are
// not one to one: INT2 and SMALLINT share 13, and BIT appears with both 1 and 6.
constexpr const wchar_t* kpszColumnTypeList =
    L"BIT\t1\r\nINT2\t13\r\nSMALLINT\t13\r\nINT4\t12\r\nINTEGER\t12\r\nINT8\t3\r\nBIGINT\t3\r\nREAL\t15\r\n"
    L"FLOAT4\t15\r\nFLOAT8\t14\r\nFLOAT8\t16\r\nDOUBLE "
    L"PRECISION\t16\r\nDECIMAL\t11\r\nNUMERIC\t10\r\nCHAR\t9\r\n"
    L"VARCHAR\t20\r\nTEXT\t7\r\nDATE\t17\r\nTIME\t18\r\nTIMESTAMP\t19\r\nBIT\t6\r\nBIT "
    L"VARYING\t5\r\nBYTEA\t4";

}  // namespace

CPSQLDriverSQL::CPSQLDriverSQL(CNADriver* pclDriver) : CNADriverSQL(pclDriver) {}

CPSQLDriverSQL::~CPSQLDriverSQL() = default;

CNAStatementSQL* CPSQLDriverSQL::pclAllocStatementSQL(CNAConnectionDescription* pclConnection, CNAError*) {
    return new (std::nothrow) CPSQLStatementSQL(pclConnection);
}

int CPSQLDriverSQL::bGetColumnTypeList(CAny* pclList, int, unsigned, INAError*&) {
    pclList->SetType(VG_DSTRW);
    // The size is passed in bytes and leaves out the final zero.
    pclList->clGetIntern().SetValueFromUNICODE(kpszColumnTypeList,
                                               wcslen(kpszColumnTypeList) * sizeof(wchar_t));
    pclList->SetNull(false);
    return 1;
}

// Flag 0x1 keeps tables, 0x2 views and 0x4 system objects. The result is 0 when a filter cannot be
// turned into a literal; the output then holds an unfinished query that must not be run.
int CPSQLDriverSQL::s_bGetTableListQuery(CXYStringConcat<wchar_t>* pclOut, CNAConnectionDescription* pclConnection,
                                         const wchar_t* pszFilter, unsigned nFlags, CNAError* pclError) {
    constexpr const wchar_t* kpszSysteme =
        L"pg_namespace.nspname like 'pg_%' OR pg_namespace.nspname like 'information_schema'";
    __Add(pclOut, L"SELECT ");
    __AddNomListe(pclOut, L"pg_namespace.nspname", L"pg_class.relname");
    __Add(pclOut, kpszTableListRest);
    const bool bSysteme = (nFlags & 0x4) != 0;
    if (!bSysteme)
        __Add(pclOut,
              L" AND pg_namespace.nspname not like 'pg_%' AND pg_namespace.nspname not like "
              L"'information_schema'");
    // A kind left out stays listed among the system objects when those are asked for.
    const auto __Exclut = [&](const wchar_t* pszKind) {
        // With flags 0x5, views are left out by "NOT view OR system schema": a view in public
        // disappears while one in pg_catalog stays. The parentheses keep the OR from undoing the
        // conditions before it.
        __Add(pclOut, bSysteme ? L" AND (NOT " : L" AND NOT ");
        __Add(pclOut, pszKind);
        if (bSysteme) {
            __Add(pclOut, L" OR ");
            __Add(pclOut, kpszSysteme);
            __Add(pclOut, L")");
        }
    };
    // With neither kind requested both exclusions apply: flags 0 select no rows, and 0x4 alone
    // leaves just the system objects.
    if ((nFlags & 0x1) == 0) __Exclut(kpszKindTable);
    if ((nFlags & 0x2) == 0) __Exclut(kpszKindView);
    // The runtime's filter is a pattern of names (LIKE: % any text, _ one character), matched
    // against the name as listed (schema.table) and against the table's own name. It reaches the
    // server as a text literal, never as SQL.
    if (pszFilter != nullptr && pszFilter[0] != 0) {
        // Escaping depends on the connection's code pages and settings, so a filter needs a
        // connection; an unfiltered query can be built without one.
        if (pclConnection == nullptr) return 0;
        CTStringConcatAW clLitteral(pclConnection->m_nConnectionCodePage, pclConnection->m_nAnsiCodePage);
        if (!pclConnection->_bEscapeString(pclError, &clLitteral, VG_PSTRW,
                                           reinterpret_cast<unsigned char*>(const_cast<wchar_t*>(pszFilter)),
                                           static_cast<unsigned long>(wcslen(pszFilter) * sizeof(wchar_t))))
            return 0;
        // In PostgreSQL || binds tighter than LIKE, so the joined name is compared as a whole. The
        // filter public.cust% matches through the first test, cust% through the second.
        __Add(pclOut, L" AND (pg_namespace.nspname || '.' || pg_class.relname LIKE ");
        __Add(pclOut, clLitteral.pszGetW());
        __Add(pclOut, L" OR pg_class.relname LIKE ");
        __Add(pclOut, clLitteral.pszGetW());
        __Add(pclOut, L")");
    }
    __Add(pclOut, L" ORDER BY pg_class.relname");
    return 1;
}

int CPSQLDriverSQL::bGetTableList(CAny* pclList, CNAConnectionDescription* pclConnection,
                                  const wchar_t* pszFilter, unsigned nFlags, CNAError* pclError) {
    CXYStringConcat<wchar_t> clSQL(1024);
    if (!s_bGetTableListQuery(&clSQL, pclConnection, pszFilter, nFlags, pclError)) return 0;
    // Flag 0x20 leaves the SQL unchanged and only raises the count given to _bGetList from 1 to 4,
    // the number of columns selected.
    return _bGetList(pclList, pclConnection, clSQL.pszGet(), (nFlags & 0x20) != 0 ? 4 : 1, 0, pclError);
}

int CPSQLDriverSQL::bGetColumnList(CAny* pclList, CNAConnectionDescription* pclConnection,
                                   const wchar_t* pszTable, unsigned, CNAError* pclError) {
    // "schema.table" names the table of that schema; a bare name the one the search path finds.
    CXYString<wchar_t> clCondition;
    // The connection is tested first because the condition is built from it. The alias passed must
    // be the name pg_class has in the FROM clause below.
    if (pclConnection == nullptr ||
        !CPSQLDataSourceDescription::s_bGetTableCondition(pclConnection, pszTable != nullptr ? pszTable : L"",
                                                          L"pg_class", &clCondition, pclError))
        return 0;
    CXYStringConcat<wchar_t> clSQL(1024);
    __Add(&clSQL,
          L"SELECT pg_attribute.attname FROM pg_attribute, pg_class, pg_namespace WHERE "
          L"pg_class.relnamespace = pg_namespace.oid AND ");
    __Add(&clSQL, clCondition.pszGet());
    __Add(&clSQL, L" AND ");
    __Add(&clSQL, CPSQLDataSourceDescription::kpszRelationKinds);
    // Positive numbers leave out system columns such as ctid. A dropped column keeps its row in
    // pg_attribute, so without the attisdropped test it would still be listed.
    __Add(&clSQL,
          L" AND pg_attribute.attrelid = pg_class.oid AND pg_attribute.attnum>0 AND "
          L"pg_attribute.attisdropped=false ORDER BY pg_attribute.attnum");
    return _bGetList(pclList, pclConnection, clSQL.pszGet(), 1, 0, pclError);
}

int CPSQLDriverSQL::s_bGetLinkListQuery(CXYStringConcat<wchar_t>* pclOut,
                                        CNAConnectionDescription* pclConnection, const wchar_t* pszTable,
                                        unsigned nFlags) {
    CTString clSchema;
    CTString clTable;
    // The name is split before its parts are unquoted: once the quotes are gone, nothing tells a
    // point inside a name from the separator.
    CPSQLConnection::DecomposeTableName(&clSchema, &clTable, pszTable);
    // A quoted part names what it holds.
    if (pclConnection != nullptr) {
        pclConnection->UnFormatItemName(clSchema.pszGet(), &clSchema);
        pclConnection->UnFormatItemName(clTable.pszGet(), &clTable);
    }
    __Add(pclOut, kpszLinkListDebut);
    __AddNomListe(pclOut, L"n2.nspname", L"t2.relname");
    __Add(pclOut, kpszLinkListParent);
    __AddNomListe(pclOut, L"n1.nspname", L"t1.relname");
    __Add(pclOut, kpszLinkListEnfant);
    // The rule codes extend the selected text, so they have to be added before the FROM part.
    if ((nFlags & 0x20) != 0) __Add(pclOut, kpszLinkListRegles);
    __Add(pclOut, kpszLinkListFrom);
    // An older server would reject the query for naming an unknown column; with no connection, a
    // server that has it is assumed.
    if (pclConnection == nullptr || pclConnection->m_nServerMajor >= 11) __Add(pclOut, kpszLinkListOwnKeys);
    __Add(pclOut, kpszLinkListForeign);
    // The table is looked for on both sides, giving the links it holds and those that point to it.
    // With a schema, the two names must match on the same side; a bare name matches that table in
    // every schema.
    if (clSchema.nTaille() > 0) {
        __Add(pclOut, L"\t( (n1.nspname=");
        __AddLitteral(pclOut, clSchema.pszGet(), pclConnection);
        __Add(pclOut, L" and t1.relname = ");
        __AddLitteral(pclOut, clTable.pszGet(), pclConnection);
        __Add(pclOut, L") or (n2.nspname=");
        __AddLitteral(pclOut, clSchema.pszGet(), pclConnection);
        __Add(pclOut, L" and t2.relname = ");
        __AddLitteral(pclOut, clTable.pszGet(), pclConnection);
        __Add(pclOut, L") )");
    } else {
        __Add(pclOut, L"\t(t1.relname = ");
        __AddLitteral(pclOut, clTable.pszGet(), pclConnection);
        __Add(pclOut, L" or t2.relname = ");
        __AddLitteral(pclOut, clTable.pszGet(), pclConnection);
        __Add(pclOut, L")");
    }
    return 1;
}

int CPSQLDriverSQL::bGetLinkList(CAny* pclList, CNAConnectionDescription* pclConnection,
                                 const wchar_t* pszTable, INADataSourceDescription*, unsigned nFlags,
                                 CNAError* pclError) {
    CXYStringConcat<wchar_t> clSQL(4096);
    // The result needs no test, since this builder has no failing path.
    s_bGetLinkListQuery(&clSQL, pclConnection, pszTable, nFlags);
    return _bGetList(pclList, pclConnection, clSQL.pszGet(), 1, 0, pclError);
}

int CPSQLDriverSQL::_bGetDatabaseList(CXYStringConcat<wchar_t>* pclOut,
                                      CNAConnectionDescription* pclConnection, unsigned, CNAError* pclError) {
    // Template databases such as template1 are left out. This form of _bGetList writes into a text
    // buffer, with the line end given as separator.
    return _bGetList(pclOut, pclConnection, L"SELECT datname FROM pg_database WHERE datistemplate = false;",
                     1, 0, L"\r\n", pclError);
}
