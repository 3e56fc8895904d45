#include "postgresql/psql_data_source_description.h"

#include <cwchar>
#include <vector>

#include "driver/connection_description.h"
#include "driver/driver.h"
#include "driver/item_description.h"
#include "driver/na_error.h"
#include "postgresql/psql_connection.h"
#include "statement/convert_variant.h"
#include "statement/statement_sql.h"
#include "toolkit/string_concat.h"
#include "toolkit/string_concat_aw.h"
#include "toolkit/xy_string.h"
#include "values/any.h"

namespace {

// Raise-site source number of the PostgreSQL descriptions.
constexpr int knFichier = 102;

void __Add(CXYStringConcat<wchar_t>* pclOut, const wchar_t* psz) {
    pclOut->Add(psz, static_cast<intptr_t>(wcslen(psz)));
}

constexpr const wchar_t* kpszShowColumns =
    L"SELECT       pg_attribute.attname, pg_attribute.atttypid, pg_attribute.attlen, pg_attribute.attndims, "
    L"pg_attribute.atttypmod, pg_attribute.attnotnull, pg_attribute.atthasdef, pg_attribute.attnum,      "
    L"real_type.typtype as real_typtype, real_type.typnotnull as domain_typnotnull, CASE WHEN "
    L"real_type.typndims > "
    L"0 then real_type.typelem ELSE real_type.typbasetype END as base_typid,       "
    L"pg_get_expr(pg_attrdef.adbin, "
    L"pg_class.oid) as default, pg_catalog.col_description(pg_attribute.attrelid,pg_attribute.attnum) as "
    L"comment, ";
// Identity columns exist from version 10 on; older servers answer an empty kind.
constexpr const wchar_t* kpszShowColumnsIdentity = L"pg_attribute.attidentity ";
constexpr const wchar_t* kpszShowColumnsNoIdentity = L"'' as attidentity ";
// Generated columns exist from version 12 on; older servers answer an empty kind.
constexpr const wchar_t* kpszShowColumnsGenerated = L", pg_attribute.attgenerated ";
constexpr const wchar_t* kpszShowColumnsNoGenerated = L", '' as attgenerated ";
// The kind of the table itself and whether tables inherit from it, the same on every row.
constexpr const wchar_t* kpszShowColumnsRelationKind = L", pg_class.relkind, pg_class.relhassubclass ";
// Whether the server can sort the column (its type, or the types it is made of, have a default btree
// operator class), found as the server finds an ORDER BY's operator: a domain by its base type, an
// array by its element, a composite by its fields, an enumeration or a range always; any other type
// by an operator class of its own or of a type it converts to without work. Recursive queries exist
// from 8.4 on; before, every column counts as sortable.
constexpr const wchar_t* kpszShowColumnsSortable =
    L", NOT EXISTS (WITH RECURSIVE part(typ) AS (SELECT pg_attribute.atttypid UNION SELECT unnest(CASE "
    L"WHEN t.typtype = 'd' THEN ARRAY[t.typbasetype] WHEN t.typelem <> 0 AND t.typlen = -1 THEN "
    L"ARRAY[t.typelem] WHEN t.typtype = 'c' THEN ARRAY(SELECT ca.atttypid FROM pg_attribute ca WHERE "
    L"ca.attrelid = t.typrelid AND ca.attnum > 0 AND NOT ca.attisdropped) END) FROM part JOIN pg_type t "
    L"ON t.oid = part.typ) SELECT 1 FROM part JOIN pg_type pt ON pt.oid = part.typ WHERE pt.typtype NOT "
    L"IN ('d', 'e', 'r', 'm', 'c') AND NOT (pt.typelem <> 0 AND pt.typlen = -1) AND NOT EXISTS (SELECT "
    L"1 FROM pg_opclass oc JOIN pg_am am ON am.oid = oc.opcmethod WHERE am.amname = 'btree' AND "
    L"oc.opcdefault AND (oc.opcintype = pt.oid OR EXISTS (SELECT 1 FROM pg_cast pc WHERE pc.castsource "
    L"= pt.oid AND pc.casttarget = oc.opcintype AND pc.castmethod = 'b' AND pc.castcontext = 'i')))) AS "
    L"sortable ";
constexpr const wchar_t* kpszShowColumnsAllSortable = L", true AS sortable ";
// The kinds of write a rule of the table does instead ('2' UPDATE, '3' INSERT), '4' where a rule of any
// kind acts on its deletes and 'u' where one acts on its modifies besides them, the same on every row.
constexpr const wchar_t* kpszShowColumnsInsteadRules =
    L", CASE WHEN pg_class.relhasrules THEN array_to_string(ARRAY(SELECT DISTINCT CASE WHEN r.is_instead OR "
    L"r.ev_type = '4' THEN r.ev_type ELSE 'u' END FROM pg_rewrite r WHERE r.ev_class = pg_class.oid AND "
    L"(r.is_instead AND r.ev_type IN ('2', '3') OR r.ev_type IN ('2', '4'))), '') ELSE '' END AS "
    L"instead_rules ";
// Whether every role may read the server's locks and the status of transactions (the rights PUBLIC
// holds on them, from the catalogue's own rows: asking the server's functions of rights would need a
// right of its own), the same on every row. From 10 on; before, the check of a transaction's own rows
// does not run.
constexpr const wchar_t* kpszShowColumnsCheckRights =
    L", EXISTS (SELECT 1 FROM pg_catalog.pg_class l WHERE l.oid = 'pg_catalog.pg_locks'::pg_catalog.regclass "
    L"AND l.relacl::pg_catalog.text OPERATOR(pg_catalog.~) '[{,]\"?=[a-zA-Z*]*r') AND NOT EXISTS (SELECT 1 "
    L"FROM pg_catalog.pg_proc f WHERE f.oid IN ('pg_catalog.pg_lock_status()'::pg_catalog.regprocedure, "
    L"'pg_catalog.txid_status(bigint)'::pg_catalog.regprocedure, "
    L"'pg_catalog.txid_current_if_assigned()'::pg_catalog.regprocedure, "
    L"'pg_catalog.txid_current_snapshot()'::pg_catalog.regprocedure, "
    L"'pg_catalog.txid_snapshot_xmax(pg_catalog.txid_snapshot)'::pg_catalog.regprocedure, "
    L"'pg_catalog.pg_backend_pid()'::pg_catalog.regprocedure) AND f.proacl IS NOT NULL AND NOT "
    L"f.proacl::pg_catalog.text OPERATOR(pg_catalog.~) '[{,]\"?=[a-zA-Z*]*X') AS check_rights ";
constexpr const wchar_t* kpszShowColumnsNoCheckRights = L", false AS check_rights ";
// A domain's values are its base type's, through any depth of domains over domains, with the modifier
// of the nearest domain that declares one (numeric(30,2), varchar(10)...): a domain over a domain
// declares none of its own. Its NOT NULL holds for every domain made over it. Then the type the column
// holds, as the server writes its name: a domain's base type with that modifier. Recursive queries
// exist from 8.4 on; before, a domain is read one level deep.
constexpr const wchar_t* kpszShowColumnsDomainBase =
    L", domain_base.base_oid AS domain_base_typid, domain_base.base_mod AS domain_base_typmod, "
    L"domain_base.not_null AS domain_notnull, pg_catalog.format_type(COALESCE(domain_base.base_oid, "
    L"pg_attribute.atttypid), CASE WHEN domain_base.base_oid IS NULL THEN pg_attribute.atttypmod ELSE "
    L"domain_base.base_mod END) AS declared_type ";
constexpr const wchar_t* kpszShowColumnsDomainOneLevel =
    L", CASE WHEN real_type.typtype = 'd' THEN real_type.typbasetype END AS domain_base_typid, "
    L"real_type.typtypmod AS domain_base_typmod, real_type.typnotnull AS domain_notnull, "
    L"pg_catalog.format_type(CASE WHEN real_type.typtype = 'd' THEN real_type.typbasetype ELSE "
    L"pg_attribute.atttypid END, CASE WHEN real_type.typtype = 'd' THEN real_type.typtypmod ELSE "
    L"pg_attribute.atttypmod END) AS declared_type ";
// Every domain of the database with the end of its chain: few rows, joined to the column by its type.
constexpr const wchar_t* kpszShowColumnsDomainJoin =
    L" LEFT JOIN (WITH RECURSIVE chain(domain_oid, base_oid, base_mod, not_null) AS (SELECT d.oid, "
    L"d.typbasetype, d.typtypmod, d.typnotnull FROM pg_catalog.pg_type d WHERE d.typtype = 'd' UNION ALL "
    L"SELECT chain.domain_oid, t.typbasetype, CASE WHEN chain.base_mod <> -1 THEN chain.base_mod ELSE "
    L"t.typtypmod END, chain.not_null OR t.typnotnull FROM chain JOIN pg_catalog.pg_type t ON t.oid = "
    L"chain.base_oid WHERE t.typtype = 'd') SELECT chain.domain_oid, chain.base_oid, chain.base_mod, "
    L"chain.not_null FROM chain JOIN pg_catalog.pg_type b ON b.oid = chain.base_oid WHERE b.typtype <> "
    L"'d') AS domain_base ON (domain_base.domain_oid = pg_attribute.atttypid)";
// The kinds of write an enabled BEFORE row trigger of the table, or of a table inheriting from it (a
// partition), may change the row of: the bits of an INSERT (4) and an UPDATE (16) trigger, the same on every
// row. Recursive queries exist from 8.4 on; before, no trigger is looked at.
constexpr const wchar_t* kpszShowColumnsBeforeRowTriggers =
    L", CASE WHEN pg_class.relhastriggers OR pg_class.relhassubclass THEN (WITH RECURSIVE d(oid) AS (SELECT "
    L"pg_class.oid UNION SELECT h.inhrelid FROM pg_catalog.pg_inherits h JOIN d ON h.inhparent = d.oid) "
    L"SELECT COALESCE(pg_catalog.bit_or(t.tgtype::pg_catalog.int4 & 20), 0) FROM d JOIN "
    L"pg_catalog.pg_trigger t ON t.tgrelid = d.oid WHERE t.tgenabled <> 'D' AND t.tgtype::pg_catalog.int4 & "
    L"3 = 3) ELSE 0 END AS before_row_triggers ";
constexpr const wchar_t* kpszShowColumnsNoBeforeRowTriggers = L", 0 AS before_row_triggers ";
// The category of the column's type: the strings ('S', a domain over one too) are the types with a
// LIKE of their own. From 8.4 on; before, nothing is known of it.
constexpr const wchar_t* kpszShowColumnsCategory = L", real_type.typcategory AS type_category ";
constexpr const wchar_t* kpszShowColumnsNoCategory = L", '' AS type_category ";

// The columns are joined to the table rather than selected with it, so that a table without any
// column still answers a row (its column fields NULL) and is not taken for a missing table.
constexpr const wchar_t* kpszShowColumnsFrom =
    L"FROM       pg_class JOIN pg_namespace ON (pg_class.relnamespace = pg_namespace.oid) \t  LEFT JOIN "
    L"pg_attribute ON "
    L"(pg_attribute.attrelid = pg_class.oid AND pg_attribute.attnum>0 AND pg_attribute.attisdropped=false)  "
    L"     LEFT JOIN pg_type as real_type "
    L"ON(real_type.oid=pg_attribute.atttypid)       LEFT JOIN pg_attrdef  ON (pg_class.oid = "
    L"pg_attrdef.adrelid "
    L"AND pg_attribute.attnum=pg_attrdef.adnum)";

constexpr const wchar_t* kpszShowColumnsFin = L" ORDER BY pg_attribute.attnum";

constexpr const wchar_t* kpszShowIndex =
    L"SELECT pg_class2.relname AS IndexName, pg_index.indisunique, pg_index.indisprimary, ";
// The columns an index includes beside its key (from version 11 on) are no part of the key.
constexpr const wchar_t* kpszShowIndexKeyColumns = L"pg_index.indnkeyatts";
constexpr const wchar_t* kpszShowIndexColumns = L"pg_index.indnatts";
// A partial index (one with a condition) holds its key unique among the rows it covers only.
constexpr const wchar_t* kpszShowIndexFrom =
    L", pg_index.indkey, pg_index.indpred IS NULL AS whole FROM pg_index LEFT JOIN pg_class AS pg_class1 ON "
    L"(pg_index.indrelid = pg_class1.oid) LEFT "
    L"JOIN pg_class AS pg_class2 ON (pg_index.indexrelid = pg_class2.oid) LEFT JOIN pg_namespace ON "
    L"(pg_class1.relnamespace = pg_namespace.oid) WHERE ";
// Only an index whose method gives an order can serve a browse: a GiST, SP-GiST, BRIN or hash index
// is no key. The method's properties are asked through a function from version 9.6 on, read from
// its row before (from 8.3 a flag, before it the method's ordering strategy, 0 for none).
constexpr const wchar_t* kpszShowIndexOrders = L" AND pg_indexam_has_property(pg_class2.relam, 'can_order')";
constexpr const wchar_t* kpszShowIndexOrdersAm =
    L" AND pg_class2.relam IN (SELECT pg_am.oid FROM pg_am WHERE pg_am.amcanorder)";
constexpr const wchar_t* kpszShowIndexOrdersStrategy =
    L" AND pg_class2.relam IN (SELECT pg_am.oid FROM pg_am WHERE pg_am.amorderstrategy <> 0)";
// An index the server does not use holds nothing unique: one a failed concurrent build left invalid,
// one not ready for writes yet, one being dropped. Validity is known from 8.2 on, readiness from 8.3,
// a drop under way from 9.3.
constexpr const wchar_t* kpszShowIndexValid = L" AND pg_index.indisvalid";
constexpr const wchar_t* kpszShowIndexReady = L" AND pg_index.indisready";
constexpr const wchar_t* kpszShowIndexLive = L" AND pg_index.indislive";

// Reads the columns of the current row through two working values (text and integer).
class CLecteur {
public:
    CLecteur(CNAStatementSQL* pclResult, CNAConnectionDescription* pclConnection, CNAError* pclError)
        : m_pclResult(pclResult), m_pclError(pclError) {
        if (CNADriver::s_pclDriver != nullptr) {
            m_pclTexte = CNADriver::s_pclDriver->pclAllocVariant(pclError, pclConnection);
            m_pclEntier = CNADriver::s_pclDriver->pclAllocVariant(pclError, pclConnection);
        }
        CInterf::_AddRef(m_pclTexte);
        CInterf::_AddRef(m_pclEntier);
    }
    ~CLecteur() {
        CInterf::_Release(m_pclTexte);
        CInterf::_Release(m_pclEntier);
    }
    CLecteur(const CLecteur&) = delete;
    CLecteur& operator=(const CLecteur&) = delete;

    bool bPret() const { return m_pclTexte != nullptr && m_pclEntier != nullptr; }

    // The column as text; a NULL reads as empty (*pbNull set when given).
    bool bTexte(unsigned nColonne, CTString* pclOut, bool* pbNull = nullptr) {
        m_pclTexte->InitTypeVariantAny(VG_DSTRW, 0);
        if (!m_pclResult->bGetValue(m_pclTexte, nColonne, 0, m_pclError)) return false;
        CAny clValeur;
        if (!m_pclTexte->bGetValue(&clValeur)) return false;
        if (pbNull != nullptr) *pbNull = m_pclTexte->bIsNull() != 0;
        pclOut->Vide();
        if (m_pclTexte->bIsNull()) return true;
        const wchar_t* psz = nullptr;
        if (clValeur->nGetPCWSTR(&psz) == VG_OK && psz != nullptr) *pclOut = psz;
        return true;
    }
    bool bBooleen(unsigned nColonne, int* pb) {
        CTString cl;
        if (!bTexte(nColonne, &cl)) return false;
        *pb = CNAConvertVariant::s_bTextToBool(cl.pszGet()) ? 1 : 0;
        return true;
    }
    bool bEntier(unsigned nColonne, int* pn) {
        CTString cl;
        if (!bTexte(nColonne, &cl)) return false;
        *pn = static_cast<int>(wcstol(cl.pszGet(), nullptr, 10));
        return true;
    }

private:
    CNAStatementSQL* m_pclResult;
    CNAError* m_pclError;
    CNAConvertVariant* m_pclTexte = nullptr;
    CNAConvertVariant* m_pclEntier = nullptr;
};

// The names of the items an index covers, from its attribute numbers ("2 1"); empty when one of them
// is an expression (0) or no item of the description.
std::vector<CTString> __tabNomsDesColonnes(const CNADataSourceDescription* pclDescription,
                                           const CTString& clColonnes) {
    std::vector<CTString> tabNoms;
    const wchar_t* p = clColonnes.pszGet();
    while (p != nullptr && *p != 0) {
        wchar_t* pszFin = nullptr;
        const long nColonne = wcstol(p, &pszFin, 10);
        if (pszFin == p) break;
        CNAItemDescription* pclItem =
            nColonne > 0 ? pclDescription->pclNAGetItemByPhysicalIndiceDB(static_cast<unsigned>(nColonne))
                         : nullptr;
        if (pclItem == nullptr) return {};
        tabNoms.emplace_back(pclItem->pszGetName());
        // The finder hands out a runtime reference.
        pclItem->nExternalRelease();
        p = pszFin;
    }
    return tabNoms;
}

// Cuts a list of column numbers ("1 3 2") after its first n numbers.
void __KeepKeyColumns(CTString* pclColonnes, int n) {
    const wchar_t* psz = pclColonnes->pszGet();
    const wchar_t* p = psz;
    for (int i = 0; i < n && *p != 0; ++i) {
        while (*p == L' ') ++p;
        while (*p != 0 && *p != L' ') ++p;
    }
    if (*p != 0) *pclColonnes = CTString(psz, static_cast<long>(p - psz));
}

bool __bTypeNumerique(eNA_ITEMTYPE e) {
    switch (e) {
        case NA_IT_I2:
        case NA_IT_I1:
        case NA_IT_I4:
        case NA_IT_R4:
        case NA_IT_R8:
        case NA_IT_UI2:
        case NA_IT_UI1:
        case NA_IT_I8:
        case NA_IT_UI8:
        case NA_IT_UI4:
        case NA_IT_DECIMAL:
            return true;
        default:
            return false;
    }
}

}  // namespace

CPSQLDataSourceDescription::CPSQLDataSourceDescription(CNAConnectionDescription* pclConnection)
    : CNADataSourceDescription(pclConnection) {}

CPSQLDataSourceDescription::~CPSQLDataSourceDescription() = default;

int CPSQLDataSourceDescription::__bEstUnNombre(const wchar_t* psz) {
    if (psz == nullptr) return 1;
    while (*psz == L' ' || *psz == L'\t') ++psz;
    if (*psz == L'+' || *psz == L'-') ++psz;
    bool bSeparateur = false;
    for (; *psz != 0; ++psz) {
        if (*psz >= L'0' && *psz <= L'9') continue;
        if ((*psz == L'.' || *psz == L',') && !bSeparateur) {
            bSeparateur = true;
            continue;
        }
        return 0;
    }
    return 1;
}

int CPSQLDataSourceDescription::_bGetTableNameAndSchema(CTString* pclSchema, CTString* pclTable) {
    return s_bGetTableNameAndSchema(pclGetConnectionNoRef(), pszGetDBTableName(), pclSchema, pclTable);
}

int CPSQLDataSourceDescription::s_bGetTableNameAndSchema(CNAConnectionDescription* pclConnection,
                                                         const wchar_t* pszDBTableName, CTString* pclSchema,
                                                         CTString* pclTable) {
    CTString clSchema;
    CTString clTable;
    CPSQLConnection::DecomposeTableName(&clSchema, &clTable, pszDBTableName);
    pclConnection->UnFormatItemName(clTable.pszGet(), pclTable);
    if ((clSchema.nTaille() == 0)) {
        pclSchema->Vide();
        return 0;
    }
    pclConnection->UnFormatItemName(clSchema.pszGet(), pclSchema);
    return 1;
}

int CPSQLDataSourceDescription::_bGetTableNameAndSchemaCondition(const wchar_t* pszAlias,
                                                                 CXYString<wchar_t>* pclOut,
                                                                 CNAError* pclError) {
    return s_bGetTableCondition(pclGetConnectionNoRef(), pszGetDBTableName(), pszAlias, pclOut, pclError);
}

int CPSQLDataSourceDescription::s_bGetTableCondition(CNAConnectionDescription* pclConnection,
                                                     const wchar_t* pszDBTableName, const wchar_t* pszAlias,
                                                     CXYString<wchar_t>* pclOut, CNAError* pclError) {
    CTString clSchema;
    CTString clTable;
    const bool bSchema = s_bGetTableNameAndSchema(pclConnection, pszDBTableName, &clSchema, &clTable) != 0;
    // The server compares a longer name cut to what it keeps: another table would answer for it.
    if (!pclConnection->bNameKeptWhole(pclError, clTable.pszGet(), knFichier, 1) ||
        (bSchema && !pclConnection->bNameKeptWhole(pclError, clSchema.pszGet(), knFichier, 2)))
        return 0;
    const auto __bLitteral = [&](const CTString& clNom, CTString* pclLitteral) {
        CTStringConcatAW clAW(pclConnection->m_nConnectionCodePage, pclConnection->m_nAnsiCodePage);
        const wchar_t* psz = clNom.pszGet();
        if (!pclConnection->_bEscapeString(pclError, &clAW, VG_PSTRW,
                                           reinterpret_cast<unsigned char*>(const_cast<wchar_t*>(psz)),
                                           static_cast<unsigned long>(wcslen(psz) * sizeof(wchar_t))))
            return false;
        *pclLitteral = clAW.pszGetW();
        return true;
    };
    CTString clTableLitteral;
    CTString clSchemaLitteral;
    if (!__bLitteral(clTable, &clTableLitteral)) return 0;
    if (bSchema && !__bLitteral(clSchema, &clSchemaLitteral)) return 0;

    CXYStringConcat<wchar_t> clOut(256);
    __Add(&clOut, pszAlias);
    __Add(&clOut, L".relname=");
    __Add(&clOut, clTableLitteral.pszGet());
    if (bSchema) {
        __Add(&clOut, L" AND pg_namespace.nspname=");
        __Add(&clOut, clSchemaLitteral.pszGet());
    } else {
        const int nMajor = pclConnection->m_nServerMajor;
        // Visibility through the search path exists from 7.3 on.
        if (nMajor > 7 || (nMajor == 7 && pclConnection->m_nServerMinor > 2)) {
            __Add(&clOut, L" AND pg_table_is_visible(");
            __Add(&clOut, pszAlias);
            __Add(&clOut, L".oid)");
        }
    }
    pclOut->Vide();
    pclOut->nConcat(clOut.pszGet(), static_cast<int>(clOut.nGetLongueur()));
    return 1;
}

int CPSQLDataSourceDescription::_bGetQueryShowColumns(CXYStringConcat<wchar_t>* pclQuery,
                                                      CNAError* pclError) {
    CXYString<wchar_t> clCondition;
    if (!_bGetTableNameAndSchemaCondition(L"pg_class", &clCondition, pclError)) return 0;
    __Add(pclQuery, kpszShowColumns);
    const CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    const int nMajor = pclConnection->m_nServerMajor;
    __Add(pclQuery, nMajor >= 10 ? kpszShowColumnsIdentity : kpszShowColumnsNoIdentity);
    __Add(pclQuery, nMajor >= 12 ? kpszShowColumnsGenerated : kpszShowColumnsNoGenerated);
    __Add(pclQuery, kpszShowColumnsRelationKind);
    const bool bRecursive = nMajor > 8 || (nMajor == 8 && pclConnection->m_nServerMinor >= 4);
    __Add(pclQuery, bRecursive ? kpszShowColumnsSortable : kpszShowColumnsAllSortable);
    __Add(pclQuery, kpszShowColumnsInsteadRules);
    __Add(pclQuery, nMajor >= 10 ? kpszShowColumnsCheckRights : kpszShowColumnsNoCheckRights);
    __Add(pclQuery, bRecursive ? kpszShowColumnsDomainBase : kpszShowColumnsDomainOneLevel);
    __Add(pclQuery, bRecursive ? kpszShowColumnsBeforeRowTriggers : kpszShowColumnsNoBeforeRowTriggers);
    __Add(pclQuery, bRecursive ? kpszShowColumnsCategory : kpszShowColumnsNoCategory);
    __Add(pclQuery, kpszShowColumnsFrom);
    if (bRecursive) __Add(pclQuery, kpszShowColumnsDomainJoin);
    __Add(pclQuery, L" WHERE ");
    __Add(pclQuery, clCondition.pszGet());
    __Add(pclQuery, L" AND ");
    __Add(pclQuery, kpszRelationKinds);
    __Add(pclQuery, kpszShowColumnsFin);
    return 1;
}

int CPSQLDataSourceDescription::_bGetQueryShowIndex(CXYStringConcat<wchar_t>* pclQuery, CNAError* pclError) {
    CXYString<wchar_t> clCondition;
    if (!_bGetTableNameAndSchemaCondition(L"pg_class1", &clCondition, pclError)) return 0;
    const CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    const int nMajor = pclConnection->m_nServerMajor;
    __Add(pclQuery, kpszShowIndex);
    __Add(pclQuery, nMajor >= 11 ? kpszShowIndexKeyColumns : kpszShowIndexColumns);
    __Add(pclQuery, kpszShowIndexFrom);
    __Add(pclQuery, clCondition.pszGet());
    const int nMinor = pclConnection->m_nServerMinor;
    if (nMajor > 9 || (nMajor == 9 && nMinor >= 6))
        __Add(pclQuery, kpszShowIndexOrders);
    else if (nMajor > 8 || (nMajor == 8 && nMinor >= 3))
        __Add(pclQuery, kpszShowIndexOrdersAm);
    else
        __Add(pclQuery, kpszShowIndexOrdersStrategy);
    if (nMajor > 8 || (nMajor == 8 && nMinor >= 2)) __Add(pclQuery, kpszShowIndexValid);
    if (nMajor > 8 || (nMajor == 8 && nMinor >= 3)) __Add(pclQuery, kpszShowIndexReady);
    if (nMajor > 9 || (nMajor == 9 && nMinor >= 3)) __Add(pclQuery, kpszShowIndexLive);
    return 1;
}

int CPSQLDataSourceDescription::_bInitItemFromQueryShowColumns(CNAStatementSQL* pclResult, int,
                                                               CNAError* pclError) {
    auto* pclConnection = static_cast<CPSQLConnection*>(pclGetConnectionNoRef());
    CLecteur clLecteur(pclResult, pclConnection, pclError);
    if (!clLecteur.bPret()) return 0;
    for (unsigned nLigne = 0;; ++nLigne) {
        if (!pclResult->bFetch(0, pclError)) return 0;
        if (pclResult->bEOD()) return 1;
        if (nLigne == 0) {
            // A table's rows (plain or partitioned, whose rows lie in its partitions) each have their
            // place; a view's, a materialised view's or a foreign table's have none a write can name.
            CTString clGenreTable;
            const bool bGenreLu = clLecteur.bTexte(15, &clGenreTable);
            SetRowsHaveServerPlace(bGenreLu && (clGenreTable == L"r" || clGenreTable == L"p"));
            SetPartitioned(bGenreLu && clGenreTable == L"p");
            CTString clRegles;
            uint8_t byRegles = 0;
            if (clLecteur.bTexte(18, &clRegles)) {
                if (clRegles.nPos(L'3') >= 0) byRegles |= INSTEAD_INSERT;
                if (clRegles.nPos(L'2') >= 0) byRegles |= INSTEAD_UPDATE;
            }
            SetWritesTakenByRules(byRegles);
            SetDeletesMeetRules(clRegles.nPos(L'4') >= 0);
            SetUpdatesMeetRules(clRegles.nPos(L'2') >= 0 || clRegles.nPos(L'u') >= 0);
            int bDroits = 0;
            SetOwnRowsCheckable(clLecteur.bBooleen(19, &bDroits) && bDroits);
            int nDeclencheurs = 0;
            uint8_t byChangees = 0;
            if (clLecteur.bEntier(24, &nDeclencheurs)) {
                if (nDeclencheurs & 4) byChangees |= INSTEAD_INSERT;
                if (nDeclencheurs & 16) byChangees |= INSTEAD_UPDATE;
            }
            SetRowsChangedOnWrite(byChangees);
            // A plain table with tables inheriting from it shows their rows too, which its indexes do
            // not cover (a partitioned table's unique indexes hold over all its partitions).
            int bHeritiers = 0;
            const bool bAvecHeritiers =
                bGenreLu && clGenreTable == L"r" && clLecteur.bBooleen(16, &bHeritiers) && bHeritiers;
            SetKeysCoverEveryRow(!bAvecHeritiers);
            SetRowsFromSeveralTables(bAvecHeritiers || (bGenreLu && clGenreTable == L"p"));
        }

        CTString clNom;
        bool bSansColonne = false;
        if (!clLecteur.bTexte(0, &clNom, &bSansColonne)) return 0;
        if (bSansColonne) {
            // The table's only row, its column fields NULL: a table without any column.
            _SetFoundWithoutColumns();
            continue;
        }
        int nType = 0;
        int nDimension = 0;
        int nModificateur = -1;
        int bNotNull = 0;
        int bDefaut = 0;
        int nColonne = 0;
        if (!clLecteur.bEntier(1, &nType) || !clLecteur.bEntier(3, &nDimension) ||
            !clLecteur.bEntier(4, &nModificateur) || !clLecteur.bBooleen(5, &bNotNull) ||
            !clLecteur.bBooleen(6, &bDefaut) || !clLecteur.bEntier(7, &nColonne))
            return 0;
        if (nDimension == 0) nDimension = 1;
        CTString clGenre;
        const bool bDomaine = clLecteur.bTexte(8, &clGenre) && clGenre.cGetChar(0) == L'd';
        if (bDomaine) {
            // A domain: its base type with the nearest modifier, and the NOT NULL of any domain of the
            // chain (the column's own modifier says nothing then).
            int bDomaineNotNull = 0;
            if (clLecteur.bBooleen(22, &bDomaineNotNull) && bDomaineNotNull) bNotNull = 1;
            if (!clLecteur.bEntier(20, &nType) || !clLecteur.bEntier(21, &nModificateur)) return 0;
        }
        int nEntiers = 0;
        int nDecimales = 0;
        if (nType == 1700 && nModificateur != -1) {
            nDecimales = (nModificateur & 0xFFFF) - 4;
            nEntiers = (nModificateur >> 16) - nDecimales;
        }
        eNA_ITEMTYPE eType = NA_IT_EMPTY;
        unsigned nTaille = 0;
        pclConnection->bConvertItemType(&eType, &nTaille, nType, nModificateur, nEntiers, nDecimales);

        // An identity column is the server's automatic identifier, as a serial one is.
        CTString clIdentite;
        bool bIdentiteToujours = false;
        if (clLecteur.bTexte(13, &clIdentite) && clIdentite.nTaille() > 0) {
            if (eType == NA_IT_I4) eType = NA_IT_IDAUTO4;
            if (eType == NA_IT_I8) eType = NA_IT_IDAUTO;
            // 'a': GENERATED ALWAYS; 'd': BY DEFAULT, which takes a value given like any default.
            bIdentiteToujours = clIdentite.cGetChar(0) == L'a';
        }
        // A generated column's expression is what the server computes its value from, never a
        // value to write: 's' stored, 'v' computed when read.
        CTString clGenere;
        const bool bGenere = clLecteur.bTexte(14, &clGenere) && clGenere.nTaille() > 0;
        CXYString<wchar_t> clExpressionGeneree;
        CAny clDefaut;
        bool bValeurDefaut = false;
        if (bDefaut && bGenere) {
            CTString clExpression;
            if (clLecteur.bTexte(11, &clExpression))
                clExpressionGeneree.nAffecteConversion(clExpression.pszGet(), -1);
        } else if (bDefaut) {
            CTString clExpression;
            bool bNull = false;
            if (clLecteur.bTexte(11, &clExpression, &bNull)) {
                const wchar_t* psz = clExpression.pszGet();
                const auto nLongueur = static_cast<int>(wcslen(psz));
                if (clExpression.bCommencePar(L"nextval('")) {
                    if (eType == NA_IT_I4) eType = NA_IT_IDAUTO4;
                    if (eType == NA_IT_I8) eType = NA_IT_IDAUTO;
                } else if (eType == NA_IT_UUID128 && clExpression == L"gen_random_uuid()") {
                    eType = NA_IT_UUID128_AUTO;
                } else if (clExpression == L"<NULL>") {
                    if (!bNotNull) {
                        clDefaut.SetType(VG_DSTRW);
                        clDefaut.SetNull(true);
                        bValeurDefaut = true;
                    }
                } else if (__bTypeNumerique(eType) && __bEstUnNombre(psz)) {
                    clDefaut.SetType(VG_DSTRW);
                    clDefaut->SetValueFromUNICODE(psz, static_cast<uint64_t>(nLongueur) * sizeof(wchar_t));
                    bValeurDefaut = true;
                } else if (psz[0] == L'\'') {
                    const int nDernier = clExpression.nRPos(L'\'');
                    if (nDernier > 0) {
                        clDefaut.SetType(VG_DSTRW);
                        clDefaut->SetValueFromUNICODE(psz + 1,
                                                      static_cast<uint64_t>(nDernier - 1) * sizeof(wchar_t));
                        bValeurDefaut = true;
                    }
                }
            }
        }
        CTString clCommentaire;
        if (!clLecteur.bTexte(12, &clCommentaire)) clCommentaire.Vide();

        CNAItemDescription* pclItem =
            CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclAllocItemDescription() : nullptr;
        if (pclItem == nullptr) return 0;
        pclItem->AddRef();
        if (!pclItem->bInit(clNom.pszGet(), pszGetDBTableName(), clNom.pszGet(),
                            static_cast<unsigned>(nDimension), nTaille, eType, nLigne, -1, 0, nEntiers,
                            nDecimales, nullptr, nullptr)) {
            pclItem->nRelease();
            return 0;
        }
        pclItem->SetPhysicalIndiceDB(nColonne);
        pclItem->SetServerTextAsBytes(CPSQLConnection::s_bServerTextAsBytes(nType));
        pclItem->SetServerValue(CPSQLConnection::s_eServerValue(nType));
        pclItem->SetServerTypeId(static_cast<uint32_t>(nType));
        pclItem->SetServerTypeMod(nModificateur);
        // The type the column holds as the server names it: a table made from the description has it.
        CTString clDeclare;
        if (clLecteur.bTexte(23, &clDeclare)) pclItem->SetDBType(clDeclare.pszGet());
        int bTriable = 1;
        if (clLecteur.bBooleen(17, &bTriable) && !bTriable) pclItem->SetDBSortable(false);
        CTString clCategorie;
        if (clLecteur.bTexte(25, &clCategorie) && clCategorie.nTaille() > 0 &&
            clCategorie.cGetChar(0) != L'S')
            pclItem->SetServerLikeOnValues(false);
        if (bIdentiteToujours) pclItem->SetIdentityAlways(true);
        if (bGenere) {
            pclItem->SetComputedColumnExpression(clExpressionGeneree, clGenere == L"s" ? 1 : 0);
            pclItem->SetUpdatable(0);
        }
        if (bNotNull) pclItem->SetNullable(0);
        if (bValeurDefaut) pclItem->SetDefaultValue(&clDefaut, -1);
        if (clCommentaire.nTaille() > 0) pclItem->SetCaption(clCommentaire.pszGet());
        _AddItem(pclItem);
        pclItem->nRelease();
    }
}

int CPSQLDataSourceDescription::_bInitKeysFromQueryShowIndex(CNAStatementSQL* pclResult, CNAError* pclError) {
    CLecteur clLecteur(pclResult, pclGetConnectionNoRef(), pclError);
    if (!clLecteur.bPret()) return 0;
    for (;;) {
        if (!pclResult->bFetch(0, pclError)) return 0;
        if (pclResult->bEOD()) return 1;
        CTString clNom;
        int bUnique = 0;
        int bPrimaire = 0;
        int nNombre = 0;
        int bEntier = 1;
        CTString clColonnes;
        if (!clLecteur.bTexte(0, &clNom) || !clLecteur.bBooleen(1, &bUnique) ||
            !clLecteur.bBooleen(2, &bPrimaire) || !clLecteur.bEntier(3, &nNombre) ||
            !clLecteur.bTexte(4, &clColonnes) || !clLecteur.bBooleen(5, &bEntier))
            return 0;
        // The numbers of the key's columns come first, those of the included columns after them.
        __KeepKeyColumns(&clColonnes, nNombre);
        if (bUnique || bPrimaire)
            _AddUniqueIndex(clNom.pszGet(), __tabNomsDesColonnes(this, clColonnes), bEntier != 0);
        const unsigned short wMot = bPrimaire ? 0xC000 : (bUnique ? 0x4000 : 0x2000);
        if (nNombre == 1) {
            const long nColonne = wcstol(clColonnes.pszGet(), nullptr, 10);
            if (nColonne <= 0) continue;
            CNAItemDescription* pclItem = pclNAGetItemByPhysicalIndiceDB(static_cast<unsigned>(nColonne));
            if (pclItem == nullptr) continue;
            _bSetKeyType(pclItem, static_cast<unsigned short>(wMot | 0x0800));
            // The finder hands out a runtime reference.
            pclItem->nExternalRelease();
            continue;
        }
        CNAItemDescription* pclCle =
            CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclAllocItemDescription() : nullptr;
        if (pclCle == nullptr) return 0;
        pclCle->AddRef();
        if (!pclCle->bInit(clNom.pszGet(), pszGetPhysicalName(), clNom.pszGet(), 1, 0, NA_IT_BINAIRE,
                           static_cast<unsigned>(nGetNumItems()), nGetNumKeys(),
                           static_cast<unsigned short>(wMot | 0x1800), 0, 0, nullptr, nullptr)) {
            pclCle->nRelease();
            return 0;
        }
        const wchar_t* p = clColonnes.pszGet();
        for (;;) {
            while (*p == L' ') ++p;
            if (*p == 0) {
                _AddItem(pclCle);
                break;
            }
            wchar_t* pszFin = nullptr;
            const long nColonne = wcstol(p, &pszFin, 10);
            // An expression column (number 0) makes the index no key of the description.
            if (nColonne < 1 || pszFin == p) break;
            // The numbers are the columns' attribute numbers, which a dropped column leaves with a
            // gap: the component is the item of that number, not the item at that position.
            int nIndice = -1;
            for (int i = 0; i < nGetNumItems() && nIndice < 0; ++i) {
                CNAItemDescription* pclItem = pclGetItemNoRef(i);
                if (pclItem != nullptr && pclItem->nGetPhysicalIndiceDB() == static_cast<int>(nColonne))
                    nIndice = i;
            }
            if (nIndice < 0) break;
            if (!_bAddItemComponent(pclCle, nIndice)) {
                pclCle->nRelease();
                return 0;
            }
            p = pszFin;
        }
        pclCle->nRelease();
    }
}
