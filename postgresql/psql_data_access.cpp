#include "postgresql/psql_data_access.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "access/id_auto.h"
#include "access/record.h"
#include "access/record_id.h"
#include "driver/data_source_description.h"
#include "driver/connection_description.h"
#include "postgresql/psql_connection.h"
#include "driver/na_error.h"
#include "sql/na_command.h"
#include "statement/convert_variant.h"
#include "statement/na_column.h"
#include "statement/server_text.h"
#include "statement/statement_sql.h"
#include "toolkit/string_concat_aw.h"
#include "values/any.h"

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
    // to_regclass answers NULL for a table that is not there: the question never fails, and never
    // dooms the program's transaction. An add that the arbiter lets through adds no row; so does one
    // whose row a BEFORE INSERT row trigger takes (sent to another table, or dropped), on the table
    // or on the partition the row goes to, and one that a foreign partition's server does not
    // write: an empty answer means a taken identifier only where the row can go nowhere else.
    CTString clSQL(L"WITH RECURSIVE r(oid) AS (SELECT pg_catalog.to_regclass(");
    clSQL.Add(clTableLitteral.pszGet());
    clSQL.Add(
        L") UNION ALL SELECT h.inhrelid FROM pg_catalog.pg_inherits h JOIN r ON h.inhparent = r.oid JOIN "
        L"pg_catalog.pg_class p ON p.oid = r.oid AND p.relkind = 'p') "
        L"SELECT CASE WHEN EXISTS (SELECT 1 FROM pg_catalog.pg_index i JOIN pg_catalog.pg_class c ON c.oid = "
        L"i.indrelid JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0] "
        L"WHERE i.indrelid = pg_catalog.to_regclass(");
    clSQL.Add(clTableLitteral.pszGet());
    clSQL.Add(
        L") AND c.relkind IN ('r', 'p') AND NOT c.relhasrules AND i.indisunique AND i.indimmediate "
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

// The value of a row-place id: "<table oid> <tid>", as the server writes both; null for another id.
CNAConvertVariant* __pclRowPlace(const CNARecordId* pclId) {
    if (pclId == nullptr || pclId->eGetRecordIdType() != NA_RECORDID_ROWID) return nullptr;
    return static_cast<const CNARecordId_RowId*>(pclId)->pclGetRowIdNoRef();
}

}  // namespace

eNA_RECORDIDTYPE CPSQLDataAccess::eEvaluateRecordIdType() {
    if (bSourceIsQuery() || m_pclImported == nullptr || !m_pclImported->bRowsHaveServerPlace())
        return NA_RECORDID_RECORDVALUES;
    return bValuesNameOneRow() ? NA_RECORDID_RECORDVALUES : NA_RECORDID_ROWID;
}

const wchar_t* CPSQLDataAccess::pszGetRowPlaceColumns(int bAdd) const {
    if (m_pclCurrentRecord == nullptr || !m_pclCurrentRecord->bNamedByRowPlace()) return nullptr;
    return bAdd ? L"tableoid,ctid" : L"tableoid,ctid,xmin";
}

int CPSQLDataAccess::_bTakeRowPlace(CNARecordId* pclId, CNAStatementSQL* pclResult, unsigned nFirst,
                                    CNAError* pclError) {
    CNAConvertVariant* pclPlace = __pclRowPlace(pclId);
    if (pclPlace == nullptr) return 1;
    // "<table oid> <tid>[ <xmin>]": an oid and an xid have 10 digits at most, a tid two numbers of as
    // many in parentheses.
    char szPlace[64];
    size_t nLength = 0;
    const unsigned nColumns = pclResult != nullptr && pclResult->nGetColumnNbr() > 0
                                  ? static_cast<unsigned>(pclResult->nGetColumnNbr())
                                  : 0;
    for (unsigned n = nFirst; n < nColumns && n < nFirst + 3; ++n) {
        STServerText stText{};
        if (!pclResult->_bGetServerText(n, &stText) || stText.bNull || stText.pszText == nullptr ||
            nLength + 1 + stText.nLength >= sizeof szPlace) {
            nLength = 0;
            break;
        }
        if (nLength > 0) szPlace[nLength++] = ' ';
        std::memcpy(szPlace + nLength, stText.pszText, stText.nLength);
        nLength += stText.nLength;
    }
    // No row, or a place that cannot be read, leaves none: the record is then written by its values,
    // checked first to be the only row that has them.
    return pclPlace->bSetValue(reinterpret_cast<const unsigned char*>(szPlace),
                               static_cast<uint64_t>(nLength), pclError);
}

namespace {

bool __bDigits(const std::string& s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The parts of a place: the table's oid, the tid and the row's version (empty when not known); false
// when it holds no place.
bool __bPlaceParts(const CNAConvertVariant* pclPlace, std::string* psTable, std::string* psRow,
                   std::string* psVersion) {
    if (pclPlace == nullptr || pclPlace->bIsNull()) return false;
    const auto* psz = static_cast<const char*>(pclPlace->pGetData());
    const uint64_t n = pclPlace->nGetSize();
    if (psz == nullptr || n == 0) return false;
    const std::string s(psz, strnlen(psz, static_cast<size_t>(n)));
    const size_t nBlank = s.find(' ');
    if (nBlank == std::string::npos) return false;
    const size_t nSecond = s.find(' ', nBlank + 1);
    *psTable = s.substr(0, nBlank);
    *psRow = s.substr(nBlank + 1, nSecond == std::string::npos ? std::string::npos : nSecond - nBlank - 1);
    psVersion->clear();
    if (nSecond != std::string::npos) *psVersion = s.substr(nSecond + 1);
    return __bDigits(*psTable) && !psRow->empty() && (nSecond == std::string::npos || __bDigits(*psVersion));
}

}  // namespace

int CPSQLDataAccess::bRowPlaceKnown(const CNARecordId* pclId) const {
    std::string sTable;
    std::string sRow;
    std::string sVersion;
    return __bPlaceParts(__pclRowPlace(pclId), &sTable, &sRow, &sVersion) ? 1 : 0;
}

int CPSQLDataAccess::_bAddRowPlaceCondition(CNACommand* pclCommand, const CNARecordId* pclId,
                                            CNAError* pclError) {
    std::string sTable;
    std::string sRow;
    std::string sVersion;
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    if (pclCommand == nullptr || pclConnection == nullptr ||
        !__bPlaceParts(__pclRowPlace(pclId), &sTable, &sRow, &sVersion))
        return 0;
    // The server wrote these texts; the tid and the version are written back as any text is, the oid
    // checked to be a number.
    const std::wstring sTableW(sTable.begin(), sTable.end());
    const std::wstring sRowW(sRow.begin(), sRow.end());
    const std::wstring sVersionW(sVersion.begin(), sVersion.end());
    CTString clRow;
    CTString clVersion;
    if (!__bLitteral(pclConnection, sRowW.c_str(), &clRow, pclError) ||
        (!sVersion.empty() && !__bLitteral(pclConnection, sVersionW.c_str(), &clVersion, pclError)))
        return 0;
    int bOk = pclCommand->bComplete(L"tableoid = ", -1) && pclCommand->bComplete(sTableW.c_str(), -1) &&
              pclCommand->bComplete(L" AND ctid = ", -1) && pclCommand->bComplete(clRow.pszGet(), -1);
    if (bOk && !sVersion.empty())
        bOk = pclCommand->bComplete(L" AND xmin = ", -1) && pclCommand->bComplete(clVersion.pszGet(), -1);
    return bOk ? 1 : 0;
}
