#include "postgresql/psql_data_access.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>

#include "access/id_auto.h"
#include "access/record.h"
#include "access/record_id.h"
#include "driver/connection_description.h"
#include "driver/data_source_description.h"
#include "driver/item_description.h"
#include "postgresql/psql_connection.h"
#include "driver/na_error.h"
#include "sql/na_command.h"
#include "statement/convert_variant.h"
#include "statement/item_type.h"
#include "statement/na_column.h"
#include "statement/server_text.h"
#include "statement/statement.h"
#include "statement/statement_sql.h"
#include "toolkit/string_concat_aw.h"
#include "toolkit/unicode.h"
#include "utilities/sha.h"
#include "values/any.h"
#include "values/date_time.h"

CPSQLDataAccess::CPSQLDataAccess(INADataSourceDescription* piDescription,
                                 CNAConnectionDescription* pclConnection, CNAError* pclError)
    : CNADataAccess(piDescription, pclConnection, pclError) {}

CPSQLDataAccess::~CPSQLDataAccess() = default;

int CPSQLDataAccess::bNbEnrNeedParse(int* pbNeed, const wchar_t* pszItem) {
    if (bSourceIsQuery()) return CNADataAccess::bNbEnrNeedParse(pbNeed, pszItem);
    *pbNeed = 0;
    return 1;
}

namespace {

// Source-file number of this file's raise sites.
constexpr int knFichier = 104;
// "La valeur du dernier identifiant automatique <%2> du fichier <%1> n'a pas pu être récupérée."
constexpr unsigned knErreurSequence = 59;
// Values a move of a sequence draws at most to reach an identifier ahead (a few hundredths of a
// second of the server's time).
constexpr int64_t knSequenceReach = 100000;

// A text as a literal of the connection, whatever it holds.
bool __bLitteral(CNAConnectionDescription* pclConnection, const wchar_t* psz, CTString* pclOut,
                 CNAError* pclError) {
    if (psz == nullptr) psz = L"";
    CTStringConcatAW clAW(CTStringConcatAW::CODEPAGE_UNICODE, pclConnection->m_nAnsiCodePage);
    if (!pclConnection->_bEscapeString(pclError, &clAW, VG_PSTRW,
                                       reinterpret_cast<unsigned char*>(const_cast<wchar_t*>(psz)),
                                       static_cast<unsigned long>(wcslen(psz) * sizeof(wchar_t))))
        return false;
    pclOut->Set(clAW.pszGetW());
    return true;
}

// The oid of the table of that name (a literal of the name as the statements write it), found without a
// check of rights: a question the driver asks on its own never fails for a role that may not use the
// table's schema (the server then refuses the table's own statements, with its reason).
std::wstring __sTableOid(const wchar_t* pszNameLiteral) {
    return std::wstring(
               L"(SELECT c.oid FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = "
               L"c.relnamespace, pg_catalog.parse_ident(") +
           pszNameLiteral +
           L") p WHERE c.relname = p[pg_catalog.array_length(p, 1)] AND CASE WHEN "
           L"pg_catalog.array_length(p, 1) > 1 THEN n.nspname = p[pg_catalog.array_length(p, 1) - 1] ELSE "
           L"pg_catalog.pg_table_is_visible(c.oid) END)";
}

}  // namespace

int CPSQLDataAccess::_bGetSequenceLookup(CTString* pcsOut, CNAColumn* pclColumn, CNAError* pclError) {
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    if (pclConnection == nullptr || pclColumn == nullptr) return 0;
    const wchar_t* pszTable = pszGetDBTableName();
    if (pszTable == nullptr || *pszTable == 0) pszTable = pclColumn->pszGetSourceName();
    // The server reads the table's name by the rules of SQL (quoted as the driver quotes it) and the
    // column's as it is; it knows the sequence whatever it is called (a long table name shortens
    // it, a renamed table keeps the old one).
    CTString clTable;
    CTString clTableLitteral;
    CTString clColonneLitteral;
    if (!pclConnection->bFormatTableName(pclError, pszTable, &clTable) ||
        !__bLitteral(pclConnection, clTable.pszGet(), &clTableLitteral, pclError) ||
        !__bLitteral(pclConnection, pclColumn->pszGetOriginalName(), &clColonneLitteral, pclError))
        return 0;
    pcsOut->Set(L"pg_get_serial_sequence(");
    pcsOut->Add(clTableLitteral.pszGet());
    pcsOut->Add(L", ");
    pcsOut->Add(clColonneLitteral.pszGet());
    pcsOut->Add(L")");
    return 1;
}

int CPSQLDataAccess::_bGetSequenceNameEscaped(CTString* pcsOut, CNAColumn* pclColumn, CNAError* pclError) {
    CTString clLookup;
    if (!_bGetSequenceLookup(&clLookup, pclColumn, pclError)) return 0;
    CTString clSQL(L"SELECT ");
    clSQL.Add(clLookup.pszGet());
    pcsOut->Vide();
    if (!pclGetConnectionNoRef()->bGetRequestedValueString(pclError, pcsOut, 0, clSQL.pszGet())) return 0;
    if (pcsOut->nTaille() > 0) return 1;
    // No sequence behind the column: nothing to restart, and saying so beats a statement on a
    // sequence that does not exist.
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 1, pclGetConnectionNoRef(),
                           pszGetLogicalName(), pclColumn->pszGetName(), knErreurSequence,
                           pszGetLogicalName(), pclColumn->pszGetName());
    return 0;
}

int CPSQLDataAccess::_bGetQueryRestartSequenceIdAuto(CTString* pcsQuery, CNAColumn* pclColumn, int64_t nValue,
                                                     int64_t nTaken, CNAError* pclError) {
    pcsQuery->Vide();
    // The last identifier the sequence must not give again.
    const int64_t nLast = nValue - 1;
    // The identifier found taken is the last one this session drew: the sequence stands there or
    // further on, and nothing is left to draw once it is past the last one to skip.
    if (nTaken != 0 && nLast <= nTaken) return 1;
    // The sequence only ever moves by drawing from it. A value set with setval would take it back
    // whenever other sessions drew beyond that value between its reading and its setting, and hand
    // out again identifiers they hold (in transactions not yet committed, or committed after the
    // table's maximum was read); ALTER SEQUENCE would keep their draws waiting until the transaction
    // ends. Every value drawn here is given to nobody else, whatever the others do meanwhile.
    CTString clNom;
    CTString clSequence;
    if (!_bGetSequenceNameEscaped(&clNom, pclColumn, pclError) ||
        !__bLitteral(pclGetConnectionNoRef(), clNom.pszGet(), &clSequence, pclError))
        return 0;
    const wchar_t* pszSequence = clSequence.pszGet();
    if (nTaken != 0) {
        pcsQuery->Add(L"SELECT max(nextval(");
        pcsQuery->Add(pszSequence);
        pcsQuery->Add(L")) FROM generate_series(");
        pcsQuery->AddI8(nTaken + 1);
        pcsQuery->Add(L", ");
        // nLast lies past nTaken: their distance is exact in unsigned arithmetic.
        if (static_cast<uint64_t>(nLast) - static_cast<uint64_t>(nTaken) <=
            static_cast<uint64_t>(knSequenceReach)) {
            pcsQuery->AddI8(nLast);
        } else {
            // An identifier far ahead is not drawn up to: the sequence goes past the identifiers
            // taken one after the other from the one found taken, its next value a free one.
            CTString csTable;
            CTString csColonne;
            if (!CNAIDAuto::s_bGetTableAndColumn(this, pclColumn, &csTable, &csColonne, pclError)) return 0;
            pcsQuery->Add(L"COALESCE((SELECT a.");
            pcsQuery->Add(csColonne.pszGet());
            pcsQuery->Add(L" FROM ");
            pcsQuery->Add(csTable.pszGet());
            pcsQuery->Add(L" AS a WHERE a.");
            pcsQuery->Add(csColonne.pszGet());
            pcsQuery->Add(L" >= ");
            pcsQuery->AddI8(nTaken);
            pcsQuery->Add(L" AND NOT EXISTS (SELECT 1 FROM ");
            pcsQuery->Add(csTable.pszGet());
            pcsQuery->Add(L" AS b WHERE b.");
            pcsQuery->Add(csColonne.pszGet());
            pcsQuery->Add(L" = a.");
            pcsQuery->Add(csColonne.pszGet());
            pcsQuery->Add(L" + 1) ORDER BY a.");
            pcsQuery->Add(csColonne.pszGet());
            pcsQuery->Add(L" LIMIT 1), ");
            pcsQuery->AddI8(nTaken);
            pcsQuery->Add(L")");
        }
        pcsQuery->Add(L")");
        return 1;
    }
    // Where the sequence stands is known by drawing once; an identifier given far ahead is left to
    // the add that meets it, rather than drawn up to now.
    pcsQuery->Add(L"SELECT CASE WHEN ");
    pcsQuery->AddI8(nLast);
    pcsQuery->Add(L" - d.n <= ");
    pcsQuery->AddI8(knSequenceReach);
    pcsQuery->Add(L" THEN (SELECT max(nextval(");
    pcsQuery->Add(pszSequence);
    pcsQuery->Add(L")) FROM generate_series(d.n + 1, ");
    pcsQuery->AddI8(nLast);
    pcsQuery->Add(L")) END FROM (SELECT nextval(");
    pcsQuery->Add(pszSequence);
    pcsQuery->Add(L") AS n) AS d");
    return 1;
}

int64_t CPSQLDataAccess::_nGetSequenceCurrentVal(CNAColumn* pclColumn, CNAError* pclError) {
    CTString clLookup;
    if (!_bGetSequenceLookup(&clLookup, pclColumn, pclError)) return -1;
    CTString clSQL(L"SELECT CURRVAL(");
    clSQL.Add(clLookup.pszGet());
    clSQL.Add(L")");
    CAny clValeur;
    if (!pclGetConnectionNoRef()->bGetRequestedValue(pclError, &clValeur, 0, clSQL.pszGet())) return -1;
    if (clValeur.bEstNull()) return -1;
    // The value comes as the server's text of a bigint.
    const wchar_t* psz = nullptr;
    if (clValeur->nGetPCWSTR(&psz) == VG_OK && psz != nullptr && *psz != 0) {
        wchar_t* pszFin = nullptr;
        const long long n = wcstoll(psz, &pszFin, 10);
        return pszFin != nullptr && *pszFin == 0 ? static_cast<int64_t>(n) : -1;
    }
    int64_t n = -1;
    return clValeur.nGetINT_64(&n) == VG_OK ? n : -1;
}

int CPSQLDataAccess::_bIdentifierArbiter(CNAColumn* pclColumn, CNAError* /*pclError*/) {
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    if (pclConnection == nullptr || pclColumn == nullptr || bSourceIsQuery()) return 0;
    if (m_nIdentifierArbiter != -1 && m_pclArbiterColumn == pclColumn) return m_nIdentifierArbiter;
    const int nMajor = pclConnection->nGetServerMajor();
    if (nMajor < 9 || (nMajor == 9 && pclConnection->nGetServerMinor() < 5)) {
        m_nIdentifierArbiter = 0;
        m_pclArbiterColumn = pclColumn;
        return 0;
    }
    const wchar_t* pszTable = pszGetDBTableName();
    if (pszTable == nullptr || *pszTable == 0) pszTable = pclColumn->pszGetSourceName();
    CTString clTable;
    CTString clTableLitteral;
    CTString clColonneLitteral;
    CNAError clLocal;
    if (!pclConnection->bFormatTableName(&clLocal, pszTable, &clTable) ||
        !__bLitteral(pclConnection, clTable.pszGet(), &clTableLitteral, &clLocal) ||
        !__bLitteral(pclConnection, pclColumn->pszGetOriginalName(), &clColonneLitteral, &clLocal))
        return 0;
    // The table's oid is NULL for a table that is not there, or in a schema the role may not use: the
    // question never fails, and never dooms the program's transaction. An add that the arbiter lets through
    // adds no row; so does one whose row a BEFORE INSERT row trigger takes (sent to another table, or
    // dropped), on the table or on the partition the row goes to, and one that a foreign partition's server
    // does not write: an empty answer means a taken identifier only where the row can go nowhere else.
    const std::wstring sOid =
        nMajor > 9 || pclConnection->nGetServerMinor() >= 6
            ? __sTableOid(clTableLitteral.pszGet())
            : L"pg_catalog.to_regclass(" + std::wstring(clTableLitteral.pszGet()) + L")";
    CTString clSQL(L"WITH RECURSIVE r(oid) AS (SELECT ");
    clSQL.Add(sOid.c_str());
    clSQL.Add(
        L" UNION ALL SELECT h.inhrelid FROM pg_catalog.pg_inherits h JOIN r ON h.inhparent = r.oid JOIN "
        L"pg_catalog.pg_class p ON p.oid = r.oid AND p.relkind = 'p') "
        L"SELECT CASE WHEN EXISTS (SELECT 1 FROM pg_catalog.pg_index i JOIN pg_catalog.pg_class c ON c.oid = "
        L"i.indrelid JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0] "
        L"WHERE i.indrelid = ");
    clSQL.Add(sOid.c_str());
    clSQL.Add(
        L" AND c.relkind IN ('r', 'p') AND NOT c.relhasrules AND i.indisunique AND i.indimmediate "
        L"AND i.indisvalid AND i.indnatts = 1 AND i.indpred IS NULL AND i.indexprs IS NULL AND "
        L"a.attname = ");
    clSQL.Add(clColonneLitteral.pszGet());
    clSQL.Add(
        L") AND NOT EXISTS (SELECT 1 FROM r JOIN pg_catalog.pg_class k ON k.oid = r.oid "
        L"WHERE k.relkind NOT IN ('r', 'p')) AND NOT EXISTS (SELECT 1 FROM r JOIN pg_catalog.pg_trigger t "
        L"ON t.tgrelid = r.oid WHERE t.tgenabled <> 'D' AND t.tgtype & 7 = 7) THEN 1 ELSE 0 END");
    CTString clReponse;
    if (!pclConnection->bGetRequestedValueString(&clLocal, &clReponse, 0, clSQL.pszGet())) return 0;
    m_nIdentifierArbiter = clReponse == L"1" ? 1 : 0;
    m_pclArbiterColumn = pclColumn;
    return m_nIdentifierArbiter;
}

void CPSQLDataAccess::_Close() {
    // The table's indexes may be others at the next open.
    m_nIdentifierArbiter = -1;
    m_pclArbiterColumn = nullptr;
    // So may its name and kind; its records are gone.
    for (auto& asColumns : m_asRowPlaceColumns)
        for (std::wstring& sColumns : asColumns) sColumns.clear();
    m_sFileNode.clear();
    m_sFileBefore.clear();
    m_bGainedChildren = false;
    m_mPlacesBefore.clear();
    m_mPlaceNow.clear();
    CNADataAccess::_Close();
}

int CPSQLDataAccess::_bUpdateIdAutoAfterInsertFailure(CNAColumn* pclColumn, CNAError* pclError) {
    const int64_t n = _nGetSequenceCurrentVal(pclColumn, pclError);
    if (n == -1) return 0;
    CAny clValeur;
    clValeur.SetType(VG_I8);
    clValeur->SetValue(&n);
    return pclColumn->bSetValue(&clValeur, 0, pclError);
}

// --- The place of a row -------------------------------------------------------------------------------

namespace {

// The value of a row-place id; null for another id.
CNAConvertVariant* __pclRowPlace(const CNARecordId* pclId) {
    if (pclId == nullptr || pclId->eGetRecordIdType() != NA_RECORDID_ROWID) return nullptr;
    return static_cast<const CNARecordId_RowId*>(pclId)->pclGetRowIdNoRef();
}

// Places of earlier versions kept for a row, at most: the oldest (the row before the transaction) and
// the newest others. A record modified more often in one transaction than this names, after a
// rollback to a savepoint in the middle, none of them.
constexpr size_t knPlacesBefore = 8;
// Rows whose earlier places are kept at once, and places a rollback gave back: past that many, all are
// let go (a record then read again after a rollback is written again).
constexpr size_t knRowsWithPlacesBefore = 4096;
// Steps from a place a record holds to the place its row has now, at most.
constexpr int knPlaceSteps = 16;
// The longest part of a place the server writes: a tid, two numbers of 10 digits in parentheses.
constexpr size_t knPlacePartMax = 24;

// A place's text. "<table oid> <tid> <xmin> <table file>", as the server writes each, names the row
// (the row id's name, up to the NUL). A place read inside a transaction goes on, after a NUL, with the
// statements of the program's own the connection had sent when the row was read. PostgreSQL truncates
// a table in place when the transaction made its file: a row the program's SQL puts there since takes
// the place, version and file of the row read before, and only its values may tell them apart.
struct STPlace {
    std::string_view svName;
    std::string_view svTable;
    std::string_view svRow;
    std::string_view svVersion;
    std::string_view svFile;
    // Read inside a transaction, after that many statements of the program's.
    bool bState = false;
    uint64_t nStatements = 0;
    // Then, where the record holds times with a zone it has no room for, the zones of the row's, in
    // seconds east of UTC ('n' for none), one for each such column of the record in its order.
    std::string_view svZones;
};

bool __bDigits(std::string_view sv) {
    if (sv.empty()) return false;
    for (const char c : sv)
        if (c < '0' || c > '9') return false;
    return true;
}

// A number of at most 19 digits, as __bDigits checked it.
uint64_t __nNumber(std::string_view sv) {
    uint64_t n = 0;
    for (const char c : sv) n = n * 10 + static_cast<uint64_t>(c - '0');
    return n;
}

std::string_view __svName(std::string_view sv) {
    return sv.substr(0, sv.find('\0'));
}

// The whole text of a place id, its name and what follows it (a text's end mark left out).
std::string __sPlaceWhole(const CNAConvertVariant* pclPlace) {
    if (pclPlace == nullptr || pclPlace->bIsNull()) return {};
    const auto* psz = static_cast<const char*>(pclPlace->pGetData());
    auto n = static_cast<size_t>(pclPlace->nGetSize());
    if (psz == nullptr) return {};
    while (n > 0 && psz[n - 1] == 0) --n;
    return {psz, n};
}

// False when the text holds no whole place: each of the four parts of its name is needed to name one
// row.
bool __bPlaceParts(std::string_view sv, STPlace* pst) {
    const size_t nNul = sv.find('\0');
    pst->svName = sv.substr(0, nNul);
    std::string_view asv[4];
    size_t nParts = 0;
    for (size_t nStart = 0;;) {
        const size_t nBlank = pst->svName.find(' ', nStart);
        if (nParts == 4) return false;
        asv[nParts++] =
            pst->svName.substr(nStart, nBlank == std::string_view::npos ? nBlank : nBlank - nStart);
        if (nBlank == std::string_view::npos) break;
        nStart = nBlank + 1;
    }
    if (nParts != 4) return false;
    pst->svTable = asv[0];
    pst->svRow = asv[1];
    pst->svVersion = asv[2];
    pst->svFile = asv[3];
    if (!__bDigits(pst->svTable) || pst->svRow.empty() || !__bDigits(pst->svVersion) ||
        pst->svVersion.size() > 10 || !__bDigits(pst->svFile))
        return false;
    pst->bState = false;
    pst->nStatements = 0;
    pst->svZones = {};
    if (nNul == std::string_view::npos) return true;
    std::string_view svStatements = sv.substr(nNul + 1);
    const size_t nZones = svStatements.find('\0');
    if (nZones != std::string_view::npos) {
        pst->svZones = svStatements.substr(nZones + 1);
        svStatements = svStatements.substr(0, nZones);
    }
    if (!__bDigits(svStatements) || svStatements.size() > 19) return false;
    pst->bState = true;
    pst->nStatements = __nNumber(svStatements);
    return true;
}

// The zone of the column numbered n among those the zones of a place are given for; false for none.
bool __bZone(std::string_view svZones, size_t n, int32_t* pnSeconds) {
    size_t nStart = 0;
    for (size_t i = 0; i < n; ++i) {
        nStart = svZones.find(' ', nStart);
        if (nStart == std::string_view::npos) return false;
        ++nStart;
    }
    std::string_view sv = svZones.substr(nStart, svZones.find(' ', nStart) - nStart);
    const bool bNegative = !sv.empty() && sv.front() == '-';
    if (bNegative) sv.remove_prefix(1);
    // A zone lies within a day of UTC.
    if (!__bDigits(sv) || sv.size() > 5) return false;
    const auto n32 = static_cast<int32_t>(__nNumber(sv));
    *pnSeconds = bNegative ? -n32 : n32;
    return true;
}

// Whether "<oid> <file>" names that table and that file.
bool __bSameFile(const std::string& sFile, std::string_view svTable, std::string_view svFile) {
    return sFile.size() == svTable.size() + 1 + svFile.size() &&
           sFile.compare(0, svTable.size(), svTable) == 0 && sFile[svTable.size()] == ' ' &&
           sFile.compare(svTable.size() + 1, std::string::npos, svFile) == 0;
}

std::wstring __sWide(std::string_view sv) {
    return {sv.begin(), sv.end()};
}

// Writes n in decimal at psz; the characters written.
size_t __nWriteNumber(char* psz, uint64_t n) {
    char sz[20];
    size_t nDigits = 0;
    do {
        sz[nDigits++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    for (size_t i = 0; i < nDigits; ++i) psz[i] = sz[nDigits - 1 - i];
    return nDigits;
}

// Whether a transaction's 32-bit number (an SQL expression of a bigint, read FROM the list that ends
// in sFrom and sWhere) is the running transaction's own or a savepoint's, as SQL. Its whole number "f" is
// placed nearest the transaction's own number "t" (NULL when it has none), at most 2^31 either way: every
// number of the transaction's own (its savepoints' come after it) is placed right. A number another
// transaction wrote long ago (a frozen row keeps its raw number) may be placed anywhere; nothing asked of
// it may then raise: the server's status of a transaction is asked only of a number below "s", the first
// number no transaction had when the statement began, or beyond (every transaction that ended since has a
// smaller one; one still running may not). Past it, a number is taken for the transaction's own: a row
// the statement sees whose version is a transaction's still running is the transaction's own, and no
// other may be told from it.
std::wstring __sOwnNumber(const std::wstring& sNumber, const std::wstring& sFrom,
                          const std::wstring& sWhere) {
    return L"(SELECT CASE WHEN f IS NULL OR f < t THEN false WHEN f < s THEN "
           L"COALESCE(pg_catalog.txid_status(f) = 'in progress', false) ELSE true END FROM (SELECT t + (" +
           sNumber + L" - t % 4294967296 + 6442450944) % 4294967296 - 2147483648 AS f, t, s FROM " + sFrom +
           L"pg_catalog.txid_current_if_assigned() t, "
           L"pg_catalog.txid_snapshot_xmax(pg_catalog.txid_current_snapshot()) s" +
           sWhere + L") w)";
}

// Whether the running transaction may have made the file of the table of that oid, as SQL: one that
// made it (created, truncated or rewrote the table, moved it to another tablespace) wrote the table's
// catalogue row and holds the table in ACCESS EXCLUSIVE mode until it ends, or until the savepoint it did
// that in rolls back (and the file with it). Only then does PostgreSQL truncate the table in place. Other
// changes of the table (its owner, its row security, a column or a CHECK added) can do both too; a
// GRANT, a trigger or a child table made writes the catalogue row alone, LOCK TABLE takes the lock
// alone. The catalogue row is looked at first: most tables' are older than any transaction running,
// and the server's list of locks is then never read.
std::wstring __sFileMayBeOwn(const std::wstring& sTable) {
    return L"(COALESCE(" +
           __sOwnNumber(L"c.xmin::text::bigint", L"pg_catalog.pg_class c, ", L" WHERE c.oid = " + sTable) +
           L", false) AND EXISTS (SELECT 1 FROM pg_catalog.pg_locks l WHERE l.locktype = 'relation' AND "
           L"l.relation = " +
           sTable +
           L" AND l.pid = pg_catalog.pg_backend_pid() AND l.mode = 'AccessExclusiveLock' AND l.granted))";
}

}  // namespace

eNA_RECORDIDTYPE CPSQLDataAccess::eEvaluateRecordIdType() {
    if (bSourceIsQuery() || m_pclImported == nullptr || !m_pclImported->bRowsHaveServerPlace())
        return NA_RECORDID_RECORDVALUES;
    return bValuesNameOneRow() ? NA_RECORDID_RECORDVALUES : NA_RECORDID_ROWID;
}

void CPSQLDataAccess::_MakeRowPlaceColumns() const {
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    const int nMajor = pclConnection != nullptr ? pclConnection->nGetServerMajor() : 0;
    // The table's file, from 9.0 on by the server's own function; before, from the catalogue, whose
    // subquery names the table's row by the table's name as the SELECT and the writes write it.
    const wchar_t* pszTable = pszGetFormatedTableName();
    const bool bName = pszTable != nullptr && *pszTable != 0;
    if (pclConnection != nullptr && nMajor < 9 && bName) {
        m_sFileNode = L"(SELECT c.relfilenode FROM pg_catalog.pg_class c WHERE c.oid = ";
        m_sFileNode += pszTable;
        m_sFileNode += L".tableoid)";
    } else {
        m_sFileNode = L"pg_catalog.pg_relation_filenode(tableoid)";
    }
    const std::wstring sPlace = L"tableoid,ctid,xmin," + m_sFileNode;
    // Every row of a table that no table inherits from lies in the table's one file, which no rewrite
    // changes while a statement reads the table (a rewrite's lock waits for the statement's): the
    // table's oid and file come from a subquery of no row's, which the server runs once per statement,
    // and each row reads only its tid and version. The table is named as the FROM names it, so both find
    // the same one. A table that has gained children since it was described answers no oid there: each
    // row then gives its own table and file, marked so that the next reads ask them of each row.
    std::wstring sPlaceRead = sPlace;
    CNAError clLocal;
    CTString clName;
    const bool bOneFile = pclConnection != nullptr && nMajor >= 9 && bName && m_pclImported != nullptr &&
                          m_pclImported->bRowsInOneFile() && !m_bGainedChildren &&
                          __bLitteral(pclConnection, pszTable, &clName, &clLocal);
    if (bOneFile) {
        sPlaceRead =
            L"ctid,xmin,COALESCE((SELECT c.oid::text || ' ' || "
            L"pg_catalog.pg_relation_filenode(c.oid)::text FROM pg_catalog.pg_class c WHERE c.oid = ";
        sPlaceRead += clName.pszGet();
        sPlaceRead +=
            L"::pg_catalog.regclass AND NOT c.relhassubclass),tableoid::text || ' ' || "
            L"pg_catalog.pg_relation_filenode(tableoid)::text || ' +')";
    }
    m_asRowPlaceColumns[PLACE_READ][PLACE_OUT] = sPlaceRead;
    m_asRowPlaceColumns[PLACE_MODIFY][PLACE_OUT] = sPlace;
    // A partitioned table refuses the version of a row added (a system column of no partition yet). The
    // row's version is the transaction's own number: exact for a statement of its own, which nothing
    // nests in a savepoint; inside a transaction the row is read again instead.
    const bool bPartitioned = m_pclImported != nullptr && m_pclImported->bPartitioned();
    m_asRowPlaceColumns[PLACE_ADD][PLACE_OUT] =
        bPartitioned ? L"tableoid,ctid,pg_catalog.txid_current() % 4294967296," + m_sFileNode : sPlace;
    // Inside a transaction one more column marks the place as taken there. For a table in one file it
    // says, once per statement, whether the transaction may have made that file ('n') or not ('o'): a
    // file older than the transaction needs no check of the rows the transaction wrote in it, whatever
    // the transaction does to the table afterwards.
    const std::wstring sFileBefore =
        bOneFile && nMajor >= 10 && m_pclImported->bOwnRowsCheckable()
            ? L",(SELECT CASE WHEN " +
                  __sFileMayBeOwn(std::wstring(clName.pszGet()) + L"::pg_catalog.regclass") +
                  L" THEN 'n' ELSE 'o' END)"
            : L",NULL";
    // And the zones of the times the record holds without theirs, which tell its row from one with the
    // same times elsewhere.
    const std::wstring sZones = nMajor >= 10 ? _sZonesColumn() : std::wstring();
    // A modify's row stays in the file its record named: what a read said of that file holds, and the
    // modify asks nothing again.
    for (int n = 0; n < PLACE_USES; ++n)
        m_asRowPlaceColumns[n][PLACE_IN] = m_asRowPlaceColumns[n][PLACE_OUT] +
                                           (n == PLACE_MODIFY ? std::wstring(L",NULL") : sFileBefore) +
                                           (sZones.empty() ? L"" : L"," + sZones);
}

const wchar_t* CPSQLDataAccess::pszGetRowPlaceColumns(int nUse) const {
    if (m_pclCurrentRecord == nullptr || !m_pclCurrentRecord->bNamedByRowPlace()) return nullptr;
    if (nUse < 0 || nUse >= PLACE_USES) nUse = PLACE_READ;
    if (m_sFileNode.empty()) _MakeRowPlaceColumns();
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    const bool bIn =
        pclConnection != nullptr && pclConnection->eGetServerTransaction() == NA_SERVERTRANSACTION_RUNNING;
    return m_asRowPlaceColumns[nUse][bIn ? PLACE_IN : PLACE_OUT].c_str();
}

const wchar_t* CPSQLDataAccess::pszGetRowPlaceOrder(int bAscending) const {
    if (m_pclCurrentRecord == nullptr || !m_pclCurrentRecord->bNamedByRowPlace()) return nullptr;
    // The tid is ordered from 8.3 on; before, the server refuses the order.
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    if (pclConnection == nullptr) return nullptr;
    const int nMajor = pclConnection->nGetServerMajor();
    if (nMajor < 8 || (nMajor == 8 && pclConnection->nGetServerMinor() < 3)) return nullptr;
    if (m_bGainedChildren || (m_pclImported != nullptr && m_pclImported->bRowsFromSeveralTables()))
        return bAscending ? L"tableoid,ctid" : L"tableoid DESC,ctid DESC";
    return bAscending ? L"ctid" : L"ctid DESC";
}

int CPSQLDataAccess::_bTakeRowPlace(CNARecordId* pclId, CNAStatementSQL* pclResult, unsigned nFirst, int bAdd,
                                    CNAError* pclError) {
    CNAConvertVariant* pclPlace = __pclRowPlace(pclId);
    if (pclPlace == nullptr) return 1;
    // The place's columns come last: "tableoid, ctid, xmin, file", or for a table in one file "ctid, xmin,
    // '<oid> <file>'"; then, read inside a transaction, one more (for a table in one file read, whether the
    // transaction may have made the file).
    const unsigned nColumns = pclResult != nullptr && pclResult->nGetColumnNbr() > 0
                                  ? static_cast<unsigned>(pclResult->nGetColumnNbr())
                                  : 0;
    const unsigned nParts = nColumns > nFirst ? std::min(nColumns - nFirst, 6u) : 0;
    // Every row read names its place: its texts are taken in one call.
    STServerText astText[6] = {};
    bool bWhole = nParts >= 3;
    if (bWhole) {
        int32_t anColumns[6];
        for (unsigned n = 0; n < nParts; ++n) anColumns[n] = static_cast<int32_t>(nFirst + n);
        unsigned nCodePage = 0;
        int bFailed = 0;
        if (!pclResult->_bGetRowServerTexts(anColumns, static_cast<int>(nParts), 0, astText, &nCodePage,
                                            &bFailed, nullptr)) {
            for (unsigned n = 0; bWhole && n < nParts; ++n)
                bWhole = !bFailed && pclResult->_bGetServerText(nFirst + n, &astText[n]) != 0;
        }
    }
    std::string_view asv[6];
    for (unsigned n = 0; bWhole && n < nParts; ++n)
        if (!astText[n].bNull && astText[n].pszText != nullptr)
            asv[n] = std::string_view(astText[n].pszText, static_cast<size_t>(astText[n].nLength));
    std::string_view svTable;
    std::string_view svRow;
    std::string_view svVersion;
    std::string_view svFile;
    std::string_view svZones;
    bool bState = false;
    if (bWhole && !asv[0].empty() && asv[0].front() == '(') {
        svRow = asv[0];
        svVersion = asv[1];
        const size_t nBlank = asv[2].find(' ');
        bState = nParts >= 4;
        if (nParts >= 5) svZones = asv[4];
        if (nBlank != std::string_view::npos) {
            svTable = asv[2].substr(0, nBlank);
            svFile = asv[2].substr(nBlank + 1);
            if (svFile.size() > 2 && svFile.back() == '+' && svFile[svFile.size() - 2] == ' ') {
                // The row's own table and file, marked at the end: the table has children now.
                svFile.remove_suffix(2);
                if (!m_bGainedChildren) {
                    m_bGainedChildren = true;
                    m_sFileNode.clear();
                }
            } else if (bState && asv[3] == "o" && asv[2] != m_sFileBefore) {
                // The table's file as a statement saw it older than its transaction. A browse out of any
                // transaction leaves its rows alone: it would cost each of them the comparison.
                m_sFileBefore = asv[2];
            }
        }
    } else if (bWhole && nParts >= 4) {
        svTable = asv[0];
        svRow = asv[1];
        svVersion = asv[2];
        svFile = asv[3];
        bState = nParts >= 5;
        if (nParts >= 6) svZones = asv[5];
        // A write's row gives its own table and file: seen out of any transaction, or said older than the
        // transaction, it is the table's file before the transaction (a table in one file only).
        if ((!bState || asv[4] == "o") && m_pclImported != nullptr && m_pclImported->bRowsInOneFile() &&
            !m_bGainedChildren && !svTable.empty() && !__bSameFile(m_sFileBefore, svTable, svFile))
            m_sFileBefore.assign(svTable).append(1, ' ').append(svFile);
    }
    // "<oid> <tid> <xmin> <file>", then "\0<statements>": an oid, an xid and a file number have 10 digits
    // at most, a tid two numbers of as many in parentheses, the statements 20.
    char szPlace[4 * (knPlacePartMax + 1) + 1 + 20];
    size_t nLength = 0;
    // No row, or a place that cannot be read, leaves none: the record is then written by its values,
    // checked first to be the only row that has them.
    for (const std::string_view sv : {svTable, svRow, svVersion, svFile}) {
        if (sv.empty() || sv.size() > knPlacePartMax) {
            bWhole = false;
            break;
        }
        if (nLength > 0) szPlace[nLength++] = ' ';
        std::memcpy(szPlace + nLength, sv.data(), sv.size());
        nLength += sv.size();
    }
    if (bWhole && bState) {
        szPlace[nLength++] = '\0';
        nLength += __nWriteNumber(szPlace + nLength, pclResult->nGetProgramStatementsBefore());
    }
    if (!bWhole) nLength = 0;
    // The zones go last, where there are any.
    std::string sWithZones;
    const char* pszPlace = szPlace;
    if (nLength > 0 && bState && !svZones.empty()) {
        sWithZones.assign(szPlace, nLength).append(1, '\0').append(svZones);
        pszPlace = sWithZones.data();
        nLength = sWithZones.size();
    }
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    STPlace st;
    if (nLength > 0 && bAdd && m_pclImported != nullptr && m_pclImported->bPartitioned() &&
        pclConnection != nullptr && pclConnection->eGetServerTransaction() == NA_SERVERTRANSACTION_RUNNING &&
        __bPlaceParts(std::string_view(pszPlace, nLength), &st)) {
        // A row added to a partitioned table inside a transaction may have been written by a
        // savepoint's own number: its version is read again while the row is the transaction's alone
        // (no other session can change it or take its place before the commit).
        std::string sVersion;
        std::string sPlace;
        if (_bReadVersionAgain(st.svTable, st.svRow, &sVersion)) {
            sPlace.append(st.svTable).append(1, ' ').append(st.svRow).append(1, ' ').append(sVersion);
            sPlace.append(1, ' ').append(st.svFile);
            if (st.bState) sPlace.append(1, '\0').append(std::to_string(st.nStatements));
            if (st.bState && !st.svZones.empty()) sPlace.append(1, '\0').append(st.svZones);
        }
        return pclPlace->bSetValue(reinterpret_cast<const unsigned char*>(sPlace.data()),
                                   static_cast<uint64_t>(sPlace.size()), pclError);
    }
    return pclPlace->bSetValue(reinterpret_cast<const unsigned char*>(pszPlace),
                               static_cast<uint64_t>(nLength), pclError);
}

bool CPSQLDataAccess::_bReadVersionAgain(std::string_view svTable, std::string_view svRow,
                                         std::string* psVersion) {
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    const wchar_t* pszTable = pszGetFormatedTableName();
    if (pszTable == nullptr || *pszTable == 0) return false;
    CNAError clLocal;
    CTString clRow;
    if (!__bLitteral(pclConnection, __sWide(svRow).c_str(), &clRow, &clLocal)) return false;
    CTString clSQL(L"SELECT xmin::text FROM ");
    clSQL.Add(pszTable);
    clSQL.Add(L" WHERE tableoid = ");
    clSQL.Add(__sWide(svTable).c_str());
    clSQL.Add(L" AND ctid = ");
    clSQL.Add(clRow.pszGet());
    CTString clAnswer;
    if (!pclConnection->bGetRequestedValueString(&clLocal, &clAnswer, 0, clSQL.pszGet())) return false;
    psVersion->clear();
    for (const wchar_t* psz = clAnswer.pszGet(); psz != nullptr && *psz != 0; ++psz) {
        if (*psz < L'0' || *psz > L'9') return false;
        psVersion->push_back(static_cast<char>(*psz));
    }
    return __bDigits(*psVersion) && psVersion->size() <= 10;
}

int CPSQLDataAccess::bRowPlaceKnown(const CNARecordId* pclId) const {
    STPlace st;
    const std::string s = __sPlaceWhole(__pclRowPlace(pclId));
    return __bPlaceParts(s, &st) ? 1 : 0;
}

void CPSQLDataAccess::_FollowLevelEnds() {
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    if (pclConnection == nullptr) return;
    const uint64_t nEnds = pclConnection->nGetLevelEndCount();
    if (nEnds == m_nLevelEndsSeen) return;
    const uint64_t nFrom = m_nLevelEndsSeen;
    m_nLevelEndsSeen = nEnds;
    if (m_mPlacesBefore.empty()) return;
    // The ends are taken in their order; one no longer known leaves the places as they are (the
    // earlier ones all named, of which one at most is a live row).
    std::vector<CNAConnectionDescription::STLevelEnd> vEnds;
    for (uint64_t n = nFrom + 1; n <= nEnds; ++n) {
        CNAConnectionDescription::STLevelEnd st{};
        if (!pclConnection->bGetLevelEnd(n, &st)) return;
        vEnds.push_back(st);
    }
    for (const CNAConnectionDescription::STLevelEnd& st : vEnds) {
        if (st.bCommit && st.nLevel <= 1) {
            // The rows stay where the transaction left them: their earlier places are no one's now.
            m_mPlacesBefore.clear();
            return;
        }
        if (st.bCommit) {
            // The level's moves are its outer level's now, undone with it.
            for (auto& [sPlace, vBefore] : m_mPlacesBefore)
                for (STPlaceBefore& stBefore : vBefore)
                    if (stBefore.nLevel >= st.nLevel) stBefore.nLevel = st.nLevel - 1;
            continue;
        }
        // A rollback takes each row back to the place it had before the level's first move.
        std::vector<std::pair<std::string, std::vector<STPlaceBefore>>> vBack;
        for (auto it = m_mPlacesBefore.begin(); it != m_mPlacesBefore.end();) {
            std::vector<STPlaceBefore>& vBefore = it->second;
            size_t i = 0;
            while (i < vBefore.size() && vBefore[i].nLevel < st.nLevel) ++i;
            if (i == vBefore.size()) {
                ++it;
                continue;
            }
            if (m_mPlaceNow.size() >= knRowsWithPlacesBefore) m_mPlaceNow.clear();
            m_mPlaceNow[it->first] = vBefore[i];
            const std::string sBack = std::move(vBefore[i].sPlace);
            vBefore.resize(i);
            if (!vBefore.empty()) vBack.emplace_back(std::string(__svName(sBack)), std::move(vBefore));
            it = m_mPlacesBefore.erase(it);
        }
        for (auto& [sName, vBefore] : vBack) m_mPlacesBefore[std::move(sName)] = std::move(vBefore);
    }
}

std::string CPSQLDataAccess::_sPlaceNow(std::string sPlace, std::shared_ptr<const STHeldValues>* ppValues,
                                        bool* pbMoved) const {
    if (pbMoved != nullptr) *pbMoved = false;
    for (int i = 0; i < knPlaceSteps; ++i) {
        const auto it = m_mPlaceNow.find(std::string(__svName(sPlace)));
        if (it == m_mPlaceNow.end()) break;
        sPlace = it->second.sPlace;
        if (ppValues != nullptr) *ppValues = it->second.pValues;
        if (pbMoved != nullptr) *pbMoved = true;
    }
    return sPlace;
}

int CPSQLDataAccess::_bAddRowPlaceCondition(CNACommand* pclCommand, const CNARecordId* pclId,
                                            CNAStatement* pclValues, CNAError* pclError) {
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    if (pclCommand == nullptr || pclConnection == nullptr) return 0;
    _FollowLevelEnds();
    // A rollback that took the row back to an earlier place left the record the values of a later one:
    // those it held at that place count there.
    std::shared_ptr<const STHeldValues> pMoved;
    bool bMoved = false;
    const std::string sPlace = _sPlaceNow(__sPlaceWhole(__pclRowPlace(pclId)), &pMoved, &bMoved);
    STPlace st;
    if (!__bPlaceParts(sPlace, &st)) return 0;
    if (m_sFileNode.empty()) _MakeRowPlaceColumns();
    // The program's own SQL since a row was read, in the transaction that read it, may have truncated
    // the table in place and filled it again: PostgreSQL does so when the same transaction made the
    // table's file, and the row put first at the place then has the place, version and file of the row
    // read. Where the file is not known to be older than the transaction, a row the transaction wrote
    // must also hold every value the record held at that place (a row put there with the same values is
    // taken for it: nothing else the server shows of a row tells them apart, for every role, after a lock
    // or an update rolled back); without those values kept, it is refused. Anywhere else the place names
    // the row read.
    const bool bOwnRows = pclConnection->nGetServerMajor() >= 10 &&
                          pclConnection->eGetServerTransaction() == NA_SERVERTRANSACTION_RUNNING;
    const uint64_t nStatements = pclConnection->nGetProgramStatements();
    m_bPlaceChecked = false;
    // The condition of one place. The server wrote these texts; the tid and the version are written back
    // as any text is, the oid and the file checked to be numbers. bKept: the values are those kept for
    // the place (pValues; null when none were), else the record's own, read where the check needs them.
    // For the refusal (bRefusal), a row at the place that the check refuses.
    const auto bCondition = [&](const STPlace& stPlace, const STHeldValues* pValues, bool bKept,
                                bool bRefusal) {
        CTString clRow;
        CTString clVersion;
        if (!__bLitteral(pclConnection, __sWide(stPlace.svRow).c_str(), &clRow, pclError) ||
            !__bLitteral(pclConnection, __sWide(stPlace.svVersion).c_str(), &clVersion, pclError))
            return false;
        const std::wstring sTable = __sWide(stPlace.svTable);
        if (!(pclCommand->bComplete(L"tableoid = ", -1) && pclCommand->bComplete(sTable.c_str(), -1) &&
              pclCommand->bComplete(L" AND ctid = ", -1) && pclCommand->bComplete(clRow.pszGet(), -1) &&
              pclCommand->bComplete(L" AND xmin = ", -1) && pclCommand->bComplete(clVersion.pszGet(), -1) &&
              pclCommand->bComplete(L" AND ", -1) && pclCommand->bComplete(m_sFileNode.c_str(), -1) &&
              pclCommand->bComplete(L" = ", -1) &&
              pclCommand->bComplete(__sWide(stPlace.svFile).c_str(), -1)))
            return false;
        // Versions 0 to 2 are no transaction's (a frozen row's reads 2).
        const uint64_t nVersion = __nNumber(stPlace.svVersion);
        if (!bOwnRows || !stPlace.bState || stPlace.nStatements == nStatements || nVersion < 3 ||
            __bSameFile(m_sFileBefore, stPlace.svTable, stPlace.svFile))
            return bRefusal ? pclCommand->bComplete(L" AND false", -1) != 0 : true;
        // The file was not seen older than the transaction: the values name the row. (Asking the server
        // again whether the row and the file are the transaction's would cost every such write more than
        // the values do, and would be refused to a role that may not read the server's locks.)
        m_bPlaceChecked = true;
        std::wstring sCheck = bRefusal ? L" AND (" : L" AND ";
        STHeldValues stRecord;
        if (!bKept && pclValues != nullptr && m_pclCurrentRecord != nullptr &&
            _bHeldValues(m_pclCurrentRecord->pclGetOriginalValueNoRef(), &stRecord))
            pValues = &stRecord;
        // Without the values the record held there, such a row is refused.
        if (pValues == nullptr) sCheck += L"false";
        if (!pclCommand->bComplete(sCheck.c_str(), -1)) return false;
        if (pValues != nullptr) {
            if (!pclCommand->bComplete(L"(", -1) ||
                !_bAddHeldValuesCondition(pclCommand, *pValues, stPlace.svZones, pclError) ||
                !pclCommand->bComplete(L")", -1))
                return false;
        }
        if (!bRefusal) return true;
        // Without the values the record held there, nothing tells its own row: the row is taken for gone.
        return pclCommand->bComplete(pValues != nullptr ? L") IS NOT TRUE" : L") IS NOT TRUE AND false",
                                     -1) != 0;
    };
    const bool bRefusal = m_bRefusalWanted;
    const auto it = m_mPlacesBefore.find(std::string(st.svName));
    // A place the row had earlier in the transaction is its place again only after the program's own
    // rollback: to a savepoint the program made while the row stood there, or of the whole transaction (the
    // first place kept, the row's before the transaction's writes of it). The driver's own rollbacks are
    // followed already.
    std::vector<const STPlaceBefore*> vEarlier;
    if (it != m_mPlacesBefore.end()) {
        const uint64_t nTakenBackNow = pclConnection->nGetProgramSavepoints();
        for (size_t i = 0; i < it->second.size(); ++i) {
            const STPlaceBefore& stBefore = it->second[i];
            const bool bBack = i == 0 ? stBefore.nSavepoints > 0 || nTakenBackNow > stBefore.nSavepoints
                                      : stBefore.nSavepoints > it->second[i - 1].nSavepoints;
            if (bBack) vEarlier.push_back(&stBefore);
        }
    }
    if (vEarlier.empty()) return bCondition(st, pMoved.get(), bMoved, bRefusal) ? 1 : 0;
    if (!pclCommand->bComplete(L"((", -1) || !bCondition(st, pMoved.get(), bMoved, bRefusal)) return 0;
    for (auto itBefore = vEarlier.rbegin(); itBefore != vEarlier.rend(); ++itBefore) {
        STPlace stBefore;
        if (!__bPlaceParts((*itBefore)->sPlace, &stBefore)) continue;
        if (!pclCommand->bComplete(L") OR (", -1) ||
            !bCondition(stBefore, (*itBefore)->pValues.get(), true, bRefusal))
            return 0;
    }
    return pclCommand->bComplete(L"))", -1) ? 1 : 0;
}

int CPSQLDataAccess::_bAddRowPlaceRefusal(CNACommand* pclCommand, const CNARecordId* pclId,
                                          CNAStatement* pclValues, CNAError* pclError) {
    m_bRefusalWanted = true;
    const bool bChecked = m_bPlaceChecked;
    const int b = _bAddRowPlaceCondition(pclCommand, pclId, pclValues, pclError);
    m_bRefusalWanted = false;
    m_bPlaceChecked = bChecked;
    return b;
}

namespace {

// Characters (bytes for a binary memo) past which a memo is compared by its digest, not written whole.
constexpr size_t knMemoLiteralMax = 64;

// Server types of texts compared as they are (name, text, bpchar, varchar): under the "C" collation their
// equality is sameness byte for byte, whatever the column's own (a collation that is not deterministic
// takes 'abc' for 'ABC'); a bpchar's trailing blanks count for nothing, as in the type itself.
bool __bTextType(uint32_t nType) {
    return nType == 19 || nType == 25 || nType == 1042 || nType == 1043;
}

// Whether the record holds the column's value as the server's text of it: in a text item, or as the
// bytes of a column that is no bytea (a point, a tid...). Such a value is compared by the text the
// server writes of the column's value, never by the type's own equality, which may be looser (citext,
// jsonb, a numeric range, an array of floats) or refuse the text (a composite, a reg* name).
bool __bHeldAsText(const CNAColumn* pclColumn, uint32_t nType) {
    switch (pclColumn->eNAGetItemType()) {
        case NA_IT_TEXTE:
        case NA_IT_UNICODE:
        case NA_IT_CHAR:
        case NA_IT_MEMOTEXTE:
        case NA_IT_MEMOUNICODE:
            return true;
        case NA_IT_BINAIRE:
        case NA_IT_MEMOBINAIRE:
        case NA_IT_MEMOBINAIRE4:
            return nType != 17;
        default:
            return false;
    }
}

// The SHA-256 digest of the bytes in lower-case hexadecimal, as the server's encode(sha256(...), 'hex')
// writes it.
std::wstring __sDigestHex(const unsigned char* pby, size_t n) {
    CSHA clSHA(CSHA::SHA_256);
    while (n > 0) {
        const unsigned nPart = n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n);
        clSHA.AddData(pby, nPart);
        pby += nPart;
        n -= nPart;
    }
    unsigned char abyDigest[32];
    clSHA.FinalDigest(abyDigest);
    static constexpr wchar_t kszHexa[] = L"0123456789abcdef";
    std::wstring s;
    s.reserve(2 * sizeof abyDigest);
    for (const unsigned char c : abyDigest) {
        s += kszHexa[c >> 4];
        s += kszHexa[c & 15];
    }
    return s;
}

// The expression of a memo that the server digests as __bMemoDigest digests its value: a bytea memo's
// bytes, any other memo's text in UTF-8; empty for a memo whose value the two sides hold otherwise.
std::wstring __sMemoDigested(const CNAColumn* pclColumn, uint32_t nType) {
    const std::wstring sName = pclColumn->pszGetFormatedName();
    if (nType == 17 && pclColumn->bIsMemoBin()) return sName;
    if (__bHeldAsText(pclColumn, nType))
        return L"pg_catalog.convert_to(" + sName + L"::pg_catalog.text, 'UTF8')";
    return {};
}

// The digest of a memo's value; false when the memo is short enough to be written whole, or is no text or
// bytes the two sides hold alike.
bool __bMemoDigest(const CNAColumn* pclColumn, uint32_t nType, const CAny& clValue, std::wstring* psDigest) {
    if (nType == 17 && pclColumn->bIsMemoBin()) {
        unsigned long nSize = 0;
        void* p = nullptr;
        if (clValue->nGetUtilDataSize(&nSize) != VG_OK) return false;
        if (nSize <= knMemoLiteralMax) return false;
        if (clValue->nGetDataAdr(&p) != VG_OK || p == nullptr) return false;
        *psDigest = __sDigestHex(static_cast<const unsigned char*>(p), nSize);
        return true;
    }
    if (!__bHeldAsText(pclColumn, nType)) return false;
    std::string sUTF8;
    if (pclColumn->bIsMemoBin()) {
        // The server's text of the value, as its bytes.
        unsigned long nSize = 0;
        void* p = nullptr;
        if (clValue->nGetUtilDataSize(&nSize) != VG_OK || nSize <= knMemoLiteralMax) return false;
        if (clValue->nGetDataAdr(&p) != VG_OK || p == nullptr) return false;
        sUTF8.assign(static_cast<const char*>(p), nSize);
    } else {
        // The wide text a literal of the value would carry, then in UTF-8, as the server gives its own
        // whatever the database's encoding.
        CAny clWide(clValue);
        const wchar_t* pszText = nullptr;
        if (!VG_bSucces(clWide.nCastTo(VG_DSTRW, nullptr, 0))) return false;
        clWide.clGetIntern().nGetPCWSTR(&pszText);
        if (pszText == nullptr || wcslen(pszText) <= knMemoLiteralMax) return false;
        sUTF8.assign(UTF8ByteLen(pszText) + 1, '\0');
        sUTF8.resize(WideToUTF8(sUTF8.data(), pszText));
    }
    // A bpchar's text loses its trailing blanks.
    if (nType == 1042)
        while (!sUTF8.empty() && sUTF8.back() == ' ') sUTF8.pop_back();
    *psDigest = __sDigestHex(reinterpret_cast<const unsigned char*>(sUTF8.data()), sUTF8.size());
    return true;
}

// Whether the condition of a row's values compares that column: one of the server's the record reads.
bool __bHeldColumn(const CNAColumn* pclColumn) {
    return pclColumn != nullptr && !pclColumn->bIsComposedKey() && pclColumn->eGetTypeColonne() == 0 &&
           pclColumn->pclGetImportedItemDesc() != nullptr;
}

// A time with zone the record holds in a time or date-time item, which has no room for the zone.
bool __bZoneHeldApart(const CNAColumn* pclColumn, uint32_t nType) {
    return nType == 1266 &&
           (pclColumn->eNAGetItemType() == NA_IT_HEURE || pclColumn->eNAGetItemType() == NA_IT_DATETIME);
}

// Which end of the calendar an item's value is, where the server's infinities read: 1 for its largest
// date (and time), -1 for its smallest, 0 for any other value.
int __nInfiniteEnd(const CAny& clValue, eNA_ITEMTYPE eItem) {
    if (eItem == NA_IT_DATETIME && clValue.nGetType() == VG_DATETIME) {
        CDateTimeBase cl{};
        memcpy(&cl, clValue.pbyGetZone(), sizeof cl);
        if (cl.nGetAnnee() == 9999 && cl.nGetMois() == 12 && cl.nGetJour() == 31 && cl.nGetHeure() == 23 &&
            cl.nGetMinute() == 59 && cl.nGetSeconde() == 59 && cl.nGetMilli() == 999)
            return 1;
        if (cl.nGetAnnee() == 1 && cl.nGetMois() == 1 && cl.nGetJour() == 1 && cl.nGetHeure() == 0 &&
            cl.nGetMinute() == 0 && cl.nGetSeconde() == 0 && cl.nGetMilli() == 0)
            return -1;
        return 0;
    }
    if (eItem == NA_IT_DATE8) {
        CAny clText(clValue);
        const wchar_t* psz = nullptr;
        if (!VG_bSucces(clText.nCastTo(VG_PSTRW, nullptr, 0)) ||
            !VG_bSucces(clText.clGetIntern().nGetPCWSTR(&psz)) || psz == nullptr)
            return 0;
        const std::wstring_view sv(psz);
        return sv == L"99991231" ? 1 : sv == L"00010101" ? -1 : 0;
    }
    return 0;
}

// The scale a numeric column's modifier gives (from 15 on it may be negative), false for none.
bool __bNumericScale(int32_t nTypeMod, int* pnScale) {
    if (nTypeMod < 4) return false;
    const int nBits = (nTypeMod - 4) & 0x7FF;
    *pnScale = nBits >= 0x400 ? nBits - 0x800 : nBits;
    return true;
}

// An item of a whole number, an automatic identifier's too.
bool __bIntegerItem(eNA_ITEMTYPE e) {
    return bIsIntegerItemType(e) || bIsAutoIdType(e);
}

bool __bIntegerType(uint32_t nType) {
    switch (nType) {
        case 18:  // "char", its byte's number
        case 20:
        case 21:
        case 23:
        case 24:  // the reg* types, read and written as their object's number
        case 26:
        case 2202:
        case 2203:
        case 2204:
        case 2205:
        case 2206:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool CPSQLDataAccess::_bHeldValues(const CNARecordValue* pclValues, STHeldValues* pst) const {
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    const CNAKQRecord* pclKQ = pclValues != nullptr ? pclValues->pclGetNAKQRecord() : nullptr;
    if (pclConnection == nullptr || m_pclCurrentRecord == nullptr || pclKQ == nullptr) return false;
    // The server digests from 11 on; before, every memo is written whole.
    const bool bDigest = pclConnection->nGetServerMajor() >= 11;
    const int n = m_pclCurrentRecord->nGetNbColumn();
    pst->vValues.assign(static_cast<size_t>(n), CAny());
    pst->vDigests.assign(static_cast<size_t>(n), std::wstring());
    for (int i = 0; i < n; ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnAtNoRef(i);
        if (!__bHeldColumn(pclColumn)) continue;
        CAny& clValue = pst->vValues[static_cast<size_t>(i)];
        INAItemDescription* piItem = pclColumn->pclGetItemDescription();
        if (pclColumn->bIsMemo()) {
            if (!pclValues->bGetMemoValue(&clValue, pclColumn->nGetMemoIndice())) clValue.SetNull();
        } else if (piItem != nullptr && pclKQ->bItemValueDefined(piItem, 0)) {
            pclKQ->GetItemValue(&clValue, piItem, 0);
        } else {
            clValue.SetNull();
        }
        // A long memo is kept as its digest alone.
        std::wstring& sDigest = pst->vDigests[static_cast<size_t>(i)];
        if (bDigest && pclColumn->bIsMemo() && !clValue.bEstNull() &&
            __bMemoDigest(pclColumn, pclColumn->pclGetImportedItemDesc()->nGetServerTypeId(), clValue,
                          &sDigest))
            clValue = CAny();
    }
    return true;
}

int CPSQLDataAccess::_bAddHeldValuesCondition(CNACommand* pclCommand, const STHeldValues& st,
                                              std::string_view svZones, CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr ||
        st.vValues.size() != static_cast<size_t>(m_pclCurrentRecord->nGetNbColumn()))
        return 0;
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    const int nMajor = pclConnection != nullptr ? pclConnection->nGetServerMajor() : 0;
    bool bFirst = true;
    size_t nZone = 0;
    const auto bAdd = [&](const std::wstring& s) { return pclCommand->bComplete(s.c_str(), -1) != 0; };
    // The record's value as the literal its item writes.
    const auto bValue = [&](CNAColumn* pclColumn, const CAny& cl) {
        CAny clLiteral(cl);
        return pclCommand->bAddParameterGivenUp(&clLiteral, static_cast<eOPEXPRESSION>(-1), 0, pclColumn,
                                                L'\0', static_cast<CNAParameter::eNAPARAMETERINOUT>(1),
                                                pclError) != 0;
    };
    // Each column is compared as the record's item holds it: the server's value brought to the item's form
    // on the server's side, compared for sameness. The record's own row always answers; a row that holds
    // something else the item would tell apart does not. Nothing here may fail on the server, whatever the
    // row at the place holds (a failure would cost the program its transaction).
    for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn(); ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnAtNoRef(i);
        if (!__bHeldColumn(pclColumn)) continue;
        const CNAItemDescription* pclServer = pclColumn->pclGetImportedItemDesc();
        const CAny& clValue = st.vValues[static_cast<size_t>(i)];
        const std::wstring& sDigest = st.vDigests[static_cast<size_t>(i)];
        const std::wstring sName = pclColumn->pszGetFormatedName();
        const uint32_t nType = pclServer->nGetServerTypeId();
        const int32_t nTypeMod = pclServer->nGetServerTypeMod();
        const eNA_ITEMTYPE eItem = pclColumn->eNAGetItemType();
        const bool bText = __bHeldAsText(pclColumn, nType);
        // The zone of the row the record's time with zone was read from, where the place gives it.
        int32_t nZoneSeconds = 0;
        const bool bZone = __bZoneHeldApart(pclColumn, nType) && __bZone(svZones, nZone++, &nZoneSeconds);
        if (!bFirst && !bAdd(L" AND ")) return 0;
        bFirst = false;
        // The column as text, byte for byte.
        const std::wstring sAsText = __bTextType(nType)
                                         ? sName + L" COLLATE pg_catalog.\"C\""
                                         : sName + L"::pg_catalog.text COLLATE pg_catalog.\"C\"";
        if (!sDigest.empty()) {
            // A long memo by its content's digest, which both sides compute from the same bytes.
            if (!bAdd(L"pg_catalog.encode(pg_catalog.sha256(" + __sMemoDigested(pclColumn, nType) +
                      L"), 'hex') = '" + sDigest + L"'"))
                return 0;
        } else if (clValue.bEstNull()) {
            // A composite whose fields are all NULL is NULL to IS NULL, though it is a value; its text
            // is NULL only for no value.
            if (!bAdd((bText && !__bTextType(nType) ? sName + L"::pg_catalog.text" : sName) + L" IS NULL"))
                return 0;
        } else if (bText) {
            if (!bAdd(sAsText + L" = ") || !bValue(pclColumn, clValue)) return 0;
        } else if (nType == 17) {
            // bytea: equal bytes.
            if (!bAdd(sName + L" = ") || !bValue(pclColumn, clValue)) return 0;
        } else if (pclColumn->eGetServerValue() == NA_SV_UNSIGNED4) {
            // A transaction or command number has no ordering, and its text is its number.
            if (!bAdd(sName + L"::pg_catalog.text = (") || !bValue(pclColumn, clValue) ||
                !bAdd(L")::pg_catalog.text"))
                return 0;
        } else if (nType == 790 && eItem == NA_IT_MONETAIRE) {
            // Money has no equality with the number its item writes, only a cast from it.
            if (!bAdd(sName + L" = (") || !bValue(pclColumn, clValue) ||
                !bAdd(L")::pg_catalog.numeric::pg_catalog.money"))
                return 0;
        } else if (nType == 1700 && (eItem == NA_IT_R8 || eItem == NA_IT_R4)) {
            // A number the item holds as a double: the column's value rounded to a double the same way,
            // where it has one (beyond, the cast would fail); the value the record holds brought first to
            // the column's scale, as the server kept it from a write of that value.
            double d = 0;
            clValue.nGetREAL(&d);
            int nScale = 0;
            const bool bScale = __bNumericScale(nTypeMod, &nScale);
            if (std::isnan(d)) {
                if (!bAdd(sName + L" = 'NaN'::pg_catalog.numeric")) return 0;
            } else if (std::isinf(d)) {
                // A numeric holds infinities from 14 on.
                if (!bAdd(nMajor >= 14 ? sName + (d > 0 ? L" = 'Infinity'" : L" = '-Infinity'") +
                                             L"::pg_catalog.numeric"
                                       : std::wstring(L"false")))
                    return 0;
            } else {
                const std::wstring sItemType =
                    eItem == NA_IT_R4 ? L"pg_catalog.float4" : L"pg_catalog.float8";
                const std::wstring sMax = eItem == NA_IT_R4 ? L"3.4028234e38" : L"1.7976931348623157e308";
                const std::wstring sMin = eItem == NA_IT_R4 ? L"7.1e-46" : L"2.5e-324";
                if (!bAdd(L"CASE WHEN " + sName + L" BETWEEN -" + sMax + L" AND " + sMax + L" AND (" + sName +
                          L" = 0 OR " + sName + L" <= -" + sMin + L" OR " + sName + L" >= " + sMin +
                          L") THEN " + sName + L"::" + sItemType + L" END = (" +
                          (bScale ? L"pg_catalog.round((" : L"(")) ||
                    !bValue(pclColumn, clValue) ||
                    !bAdd(bScale ? L")::pg_catalog.numeric, " + std::to_wstring(nScale) + L")::" + sItemType +
                                       L")"
                                 : L")::pg_catalog.numeric::" + sItemType + L")"))
                    return 0;
            }
        } else if (nType == 1700 &&
                   (__bIntegerItem(eItem) || eItem == NA_IT_DECIMAL || eItem == NA_IT_MONETAIRE)) {
            // The value brought to the column's scale, as the server kept it from a write of that value.
            int nScale = 0;
            if (__bNumericScale(nTypeMod, &nScale)) {
                if (!bAdd(sName + L" = pg_catalog.round((") || !bValue(pclColumn, clValue) ||
                    !bAdd(L")::pg_catalog.numeric, " + std::to_wstring(nScale) + L")"))
                    return 0;
            } else if (!bAdd(sName + L" = ") || !bValue(pclColumn, clValue)) {
                return 0;
            }
        } else if ((nType == 700 || nType == 701) && (eItem == NA_IT_R4 || eItem == NA_IT_R8)) {
            // Equal numbers, and a zero of the same sign, which the item tells apart.
            double d = 0;
            clValue.nGetREAL(&d);
            if (!bAdd(sName + L" = ") || !bValue(pclColumn, clValue)) return 0;
            if (d == 0 &&
                !bAdd(L" AND " + sName + L"::pg_catalog.text = '" + (std::signbit(d) ? L"-0'" : L"0'")))
                return 0;
        } else if ((nType == 1114 || nType == 1184) && eItem == NA_IT_DATETIME) {
            // A date-time item holds milliseconds: the server's finer fractions were cut on the way in. A
            // column of fewer fraction digits rounds what a write gives it. An infinity reads as the
            // item's end of the calendar.
            const std::wstring sType = nType == 1114 ? L"pg_catalog.timestamp" : L"pg_catalog.timestamptz";
            const bool bRounds = nTypeMod >= 0 && nTypeMod < 3;
            const int nEnd = __nInfiniteEnd(clValue, eItem);
            if (!bAdd(std::wstring(nEnd != 0 ? L"(" : L"") + L"pg_catalog.date_trunc('milliseconds', " +
                      sName + L") = " +
                      (bRounds ? L"pg_catalog.date_trunc('milliseconds', CAST(" : L"CAST(")) ||
                !bValue(pclColumn, clValue) ||
                !bAdd(L" AS " + sType + (bRounds ? L"(" + std::to_wstring(nTypeMod) + L")))" : L")")) ||
                (nEnd != 0 && !bAdd(L" OR " + sName + (nEnd > 0 ? L" = 'infinity')" : L" = '-infinity')"))))
                return 0;
        } else if (nType == 1186 && eItem == NA_IT_DATETIME) {
            // A duration by its fields as the server writes them (a day is not 24 hours, a month not 30
            // days), to the milliseconds its item holds.
            if (!bAdd(L"pg_catalog.date_trunc('milliseconds', " + sName +
                      L")::pg_catalog.text COLLATE pg_catalog.\"C\" = CAST(") ||
                !bValue(pclColumn, clValue) || !bAdd(L" AS pg_catalog.interval)::pg_catalog.text"))
                return 0;
        } else if ((nType == 1082 || nType == 1114 || nType == 1184) && eItem == NA_IT_DATE8) {
            // A date item holds the day alone; an infinity reads as its end of the calendar.
            const int nEnd = __nInfiniteEnd(clValue, eItem);
            if (!bAdd(std::wstring(nEnd != 0 ? L"(" : L"") + sName +
                      (nType == 1082 ? L" = CAST(" : L"::pg_catalog.date = CAST(")) ||
                !bValue(pclColumn, clValue) || !bAdd(L" AS pg_catalog.date)") ||
                (nEnd != 0 && !bAdd(L" OR " + sName + (nEnd > 0 ? L" = 'infinity')" : L" = '-infinity')"))))
                return 0;
        } else if (((nType == 1083 || nType == 1266 || nType == 1114 || nType == 1184) &&
                    eItem == NA_IT_HEURE) ||
                   ((nType == 1083 || nType == 1266) && eItem == NA_IT_DATETIME)) {
            // A time item holds "HHMMSS" and as many digits of the fraction as its size leaves room for
            // before the text's end, a date-time item the milliseconds; no zone. A column of no more
            // fraction digits than that rounds what a write gives it: the same cast gives its value.
            // Otherwise the column's time of day lies within the item's last digit, the last one of the
            // day included. A time with its zone is compared as it is read: the time of its instant in
            // the session's zone.
            static constexpr const wchar_t* kapszUnit[] = {L"1", L"0.1", L"0.01", L"0.001"};
            const uint32_t nDigits = std::min(pclColumn->nGetItemSize(), 10u);
            const uint32_t nFraction = eItem == NA_IT_DATETIME ? 3 : nDigits <= 7 ? 0 : nDigits - 7;
            CTString clConverted;
            pclColumn->ConvertedName(sName.c_str(), &clConverted);
            const std::wstring sTime = nType == 1083 ? sName
                                       : pclColumn->pszGetSelectConversion() != nullptr
                                           ? clConverted.pszGet()
                                           : sName + L"::pg_catalog.time";
            if ((nType == 1083 || nType == 1266) && nTypeMod >= 0 &&
                static_cast<uint32_t>(nTypeMod) <= nFraction) {
                if (!bAdd(sTime + L" = CAST(") || !bValue(pclColumn, clValue) ||
                    !bAdd(L" AS pg_catalog.time(" + std::to_wstring(nTypeMod) + L"))"))
                    return 0;
            } else {
                const std::wstring sNext = L" AS pg_catalog.time) + CAST('" +
                                           std::wstring(kapszUnit[nFraction]) +
                                           L" seconds' AS pg_catalog.interval)";
                if (!bAdd(L"(" + sTime + L" >= CAST(") || !bValue(pclColumn, clValue) ||
                    !bAdd(L" AS pg_catalog.time) AND (" + sTime + L" < CAST(") ||
                    !bValue(pclColumn, clValue) || !bAdd(sNext + L" OR CAST(") ||
                    !bValue(pclColumn, clValue) || !bAdd(sNext + L" <= CAST(") ||
                    !bValue(pclColumn, clValue) || !bAdd(L" AS pg_catalog.time)))"))
                    return 0;
            }
            // The same time in another zone is another value.
            if (bZone && !bAdd(L" AND pg_catalog.date_part('timezone', " + sName + L") = " +
                               std::to_wstring(nZoneSeconds)))
                return 0;
        } else if ((__bIntegerItem(eItem) && __bIntegerType(nType)) ||
                   (eItem == NA_IT_BOOLEEN && nType == 16) ||
                   ((eItem == NA_IT_UUID128 || eItem == NA_IT_UUID128_AUTO) && nType == 2950)) {
            // Types whose equality is sameness, in the items they map to.
            if (!bAdd(sName + L" = ") || !bValue(pclColumn, clValue)) return 0;
        } else {
            // An item the program laid over another type: the texts of both, which never fails.
            if (!bAdd(sName + L"::pg_catalog.text COLLATE pg_catalog.\"C\" = (") ||
                !bValue(pclColumn, clValue) || !bAdd(L")::pg_catalog.text"))
                return 0;
        }
    }
    return bFirst ? (bAdd(L"true") ? 1 : 0) : 1;
}

std::wstring CPSQLDataAccess::_sZonesColumn() const {
    std::wstring s;
    if (m_pclCurrentRecord == nullptr) return s;
    for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn(); ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnAtNoRef(i);
        if (!__bHeldColumn(pclColumn) ||
            !__bZoneHeldApart(pclColumn, pclColumn->pclGetImportedItemDesc()->nGetServerTypeId()))
            continue;
        if (!s.empty()) s += L" || ' ' || ";
        s += L"COALESCE(pg_catalog.date_part('timezone', " + std::wstring(pclColumn->pszGetFormatedName()) +
             L")::pg_catalog.int4::pg_catalog.text, 'n')";
    }
    return s;
}

void CPSQLDataAccess::_RowPlaceMoved(const CNARecordValue* pclBefore, const CNARecordId* pclAfter) {
    _FollowLevelEnds();
    std::shared_ptr<const STHeldValues> pValues;
    bool bMoved = false;
    std::string sBefore = _sPlaceNow(
        __sPlaceWhole(__pclRowPlace(pclBefore != nullptr ? pclBefore->pclGetRecordIdNoRef() : nullptr)),
        &pValues, &bMoved);
    const std::string sAfter = __sPlaceWhole(__pclRowPlace(pclAfter));
    auto it = m_mPlacesBefore.find(std::string(__svName(sBefore)));
    std::vector<STPlaceBefore> vBefore;
    if (it != m_mPlacesBefore.end()) {
        vBefore.swap(it->second);
        m_mPlacesBefore.erase(it);
    }
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    // Out of a transaction the new version is the row's for good: the earlier ones are all gone.
    if (sAfter.empty() || sBefore.empty() || pclConnection == nullptr ||
        pclConnection->eGetServerTransaction() != NA_SERVERTRANSACTION_RUNNING)
        return;
    // A transaction the program's own SQL began is the server's, outside the driver's levels.
    const int nLevel = std::max(1, pclConnection->nGetTransactionLevel());
    // The values the record held at the place, should a rollback bring the row back there where another
    // row may take the place (a row the transaction wrote, in a file it may have made).
    STPlace st;
    if (!bMoved && pclConnection->nGetServerMajor() >= 10 && __bPlaceParts(sBefore, &st) && st.bState &&
        __nNumber(st.svVersion) >= 3 && !__bSameFile(m_sFileBefore, st.svTable, st.svFile)) {
        auto pHeld = std::make_shared<STHeldValues>();
        if (_bHeldValues(pclBefore, pHeld.get())) pValues = std::move(pHeld);
    }
    vBefore.push_back(STPlaceBefore{std::move(sBefore), nLevel, std::move(pValues),
                                    pclConnection->nGetProgramSavepoints()});
    if (vBefore.size() > knPlacesBefore) vBefore.erase(vBefore.begin() + 1);
    if (m_mPlacesBefore.size() >= knRowsWithPlacesBefore) m_mPlacesBefore.clear();
    m_mPlacesBefore.emplace(std::string(__svName(sAfter)), std::move(vBefore));
}
