#include "postgresql/psql_data_access.h"

#include <algorithm>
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
    // So may its name and kind; its records are gone.
    m_sRowPlaceColumns.clear();
    m_sRowPlaceColumnsAdd.clear();
    m_sFileNode.clear();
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

// The value of a row-place id: "<table oid> <tid> <xmin> <table file>", as the server writes each; null
// for another id.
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

}  // namespace

eNA_RECORDIDTYPE CPSQLDataAccess::eEvaluateRecordIdType() {
    if (bSourceIsQuery() || m_pclImported == nullptr || !m_pclImported->bRowsHaveServerPlace())
        return NA_RECORDID_RECORDVALUES;
    return bValuesNameOneRow() ? NA_RECORDID_RECORDVALUES : NA_RECORDID_ROWID;
}

void CPSQLDataAccess::_MakeRowPlaceColumns() const {
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    // The table's file, from 9.0 on by the server's own function; before, from the catalogue, whose
    // subquery names the table's row by the table's name as the SELECT and the writes write it.
    const wchar_t* pszTable = pszGetFormatedTableName();
    if (pclConnection != nullptr && pclConnection->nGetServerMajor() < 9 && pszTable != nullptr &&
        *pszTable != 0) {
        m_sFileNode = L"(SELECT c.relfilenode FROM pg_catalog.pg_class c WHERE c.oid = ";
        m_sFileNode += pszTable;
        m_sFileNode += L".tableoid)";
    } else {
        m_sFileNode = L"pg_catalog.pg_relation_filenode(tableoid)";
    }
    m_sRowPlaceColumns = L"tableoid,ctid,xmin," + m_sFileNode;
    // A partitioned table refuses the version of a row added (a system column of no partition yet). The
    // row's version is the transaction's own number: exact for a statement of its own, which nothing
    // nests in a savepoint; inside a transaction the row is read again instead.
    m_sRowPlaceColumnsAdd = m_pclImported != nullptr && m_pclImported->bPartitioned()
                                ? L"tableoid,ctid,pg_catalog.txid_current() % 4294967296," + m_sFileNode
                                : m_sRowPlaceColumns;
}

const wchar_t* CPSQLDataAccess::pszGetRowPlaceColumns(int bAdd) const {
    if (m_pclCurrentRecord == nullptr || !m_pclCurrentRecord->bNamedByRowPlace()) return nullptr;
    if (m_sRowPlaceColumns.empty()) _MakeRowPlaceColumns();
    return bAdd ? m_sRowPlaceColumnsAdd.c_str() : m_sRowPlaceColumns.c_str();
}

const wchar_t* CPSQLDataAccess::pszGetRowPlaceOrder(int bAscending) const {
    if (pszGetRowPlaceColumns() == nullptr) return nullptr;
    // The tid is ordered from 8.3 on; before, the server refuses the order.
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    if (pclConnection == nullptr) return nullptr;
    const int nMajor = pclConnection->nGetServerMajor();
    if (nMajor < 8 || (nMajor == 8 && pclConnection->nGetServerMinor() < 3)) return nullptr;
    if (m_pclImported != nullptr && m_pclImported->bRowsFromSeveralTables())
        return bAscending ? L"tableoid,ctid" : L"tableoid DESC,ctid DESC";
    return bAscending ? L"ctid" : L"ctid DESC";
}

namespace {

bool __bDigits(const char* psz, size_t n) {
    if (n == 0) return false;
    for (size_t i = 0; i < n; ++i)
        if (psz[i] < '0' || psz[i] > '9') return false;
    return true;
}

bool __bDigits(const std::string& s) {
    return __bDigits(s.data(), s.size());
}

// The parts of a place: the table's oid, the tid, the row's version and the table's file.
struct STPlace {
    std::string sTable;
    std::string sRow;
    std::string sVersion;
    std::string sFile;
};

std::string __sPlaceText(const CNAConvertVariant* pclPlace) {
    if (pclPlace == nullptr || pclPlace->bIsNull()) return {};
    const auto* psz = static_cast<const char*>(pclPlace->pGetData());
    const uint64_t n = pclPlace->nGetSize();
    if (psz == nullptr || n == 0) return {};
    return {psz, strnlen(psz, static_cast<size_t>(n))};
}

// False when the text holds no whole place: each of its four parts is needed to name one row.
bool __bPlaceParts(const std::string& s, STPlace* pst) {
    std::string asParts[4];
    size_t nParts = 0;
    for (size_t nStart = 0; nStart <= s.size();) {
        const size_t nBlank = s.find(' ', nStart);
        const size_t nEnd = nBlank == std::string::npos ? s.size() : nBlank;
        if (nParts == 4) return false;
        asParts[nParts++] = s.substr(nStart, nEnd - nStart);
        if (nBlank == std::string::npos) break;
        nStart = nBlank + 1;
    }
    if (nParts != 4) return false;
    pst->sTable = asParts[0];
    pst->sRow = asParts[1];
    pst->sVersion = asParts[2];
    pst->sFile = asParts[3];
    return __bDigits(pst->sTable) && !pst->sRow.empty() && __bDigits(pst->sVersion) && __bDigits(pst->sFile);
}

}  // namespace

int CPSQLDataAccess::_bTakeRowPlace(CNARecordId* pclId, CNAStatementSQL* pclResult, unsigned nFirst, int bAdd,
                                    CNAError* pclError) {
    CNAConvertVariant* pclPlace = __pclRowPlace(pclId);
    if (pclPlace == nullptr) return 1;
    // "<table oid> <tid> <xmin> <table file>": an oid, an xid and a file number have 10 digits at most,
    // a tid two numbers of as many in parentheses.
    char szPlace[64];
    size_t nLength = 0;
    const unsigned nColumns = pclResult != nullptr && pclResult->nGetColumnNbr() > 0
                                  ? static_cast<unsigned>(pclResult->nGetColumnNbr())
                                  : 0;
    for (unsigned n = nFirst; n < nColumns && n < nFirst + 4; ++n) {
        STServerText stText{};
        if (!pclResult->_bGetServerText(n, &stText) || stText.bNull || stText.pszText == nullptr ||
            stText.nLength == 0 || nLength + 1 + stText.nLength >= sizeof szPlace) {
            nLength = 0;
            break;
        }
        if (nLength > 0) szPlace[nLength++] = ' ';
        std::memcpy(szPlace + nLength, stText.pszText, stText.nLength);
        nLength += stText.nLength;
    }
    std::string sPlace(szPlace, nLength);
    // No row, or a place that cannot be read, leaves none: the record is then written by its values,
    // checked first to be the only row that has them.
    STPlace st;
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    if (!__bPlaceParts(sPlace, &st)) {
        sPlace.clear();
    } else if (bAdd && m_pclImported != nullptr && m_pclImported->bPartitioned() && pclConnection != nullptr &&
               pclConnection->eGetServerTransaction() == NA_SERVERTRANSACTION_RUNNING) {
        // A row added to a partitioned table inside a transaction may have been written by a
        // savepoint's own number: its version is read again while the row is the transaction's alone
        // (no other session can change it or take its place before the commit).
        std::string sVersion;
        sPlace = _bReadVersionAgain(st.sTable, st.sRow, &sVersion)
                     ? st.sTable + ' ' + st.sRow + ' ' + sVersion + ' ' + st.sFile
                     : std::string();
    }
    return pclPlace->bSetValue(reinterpret_cast<const unsigned char*>(sPlace.data()),
                               static_cast<uint64_t>(sPlace.size()), pclError);
}

bool CPSQLDataAccess::_bReadVersionAgain(const std::string& sTable, const std::string& sRow,
                                         std::string* psVersion) {
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    const wchar_t* pszTable = pszGetFormatedTableName();
    if (pszTable == nullptr || *pszTable == 0) return false;
    const std::wstring sRowW(sRow.begin(), sRow.end());
    CNAError clLocal;
    CTString clRow;
    if (!__bLitteral(pclConnection, sRowW.c_str(), &clRow, &clLocal)) return false;
    CTString clSQL(L"SELECT xmin FROM ");
    clSQL.Add(pszTable);
    clSQL.Add(L" WHERE tableoid = ");
    clSQL.Add(std::wstring(sTable.begin(), sTable.end()).c_str());
    clSQL.Add(L" AND ctid = ");
    clSQL.Add(clRow.pszGet());
    CTString clVersion;
    if (!pclConnection->bGetRequestedValueString(&clLocal, &clVersion, 0, clSQL.pszGet())) return false;
    const wchar_t* psz = clVersion.pszGet();
    psVersion->clear();
    for (; psz != nullptr && *psz != 0; ++psz) {
        if (*psz < L'0' || *psz > L'9') return false;
        psVersion->push_back(static_cast<char>(*psz));
    }
    return !psVersion->empty();
}

int CPSQLDataAccess::bRowPlaceKnown(const CNARecordId* pclId) const {
    STPlace st;
    return __bPlaceParts(__sPlaceText(__pclRowPlace(pclId)), &st) ? 1 : 0;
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
            m_mPlaceNow[it->first] = vBefore[i].sPlace;
            std::string sBack = std::move(vBefore[i].sPlace);
            vBefore.resize(i);
            if (!vBefore.empty()) vBack.emplace_back(std::move(sBack), std::move(vBefore));
            it = m_mPlacesBefore.erase(it);
        }
        for (auto& [sPlace, vBefore] : vBack) m_mPlacesBefore[std::move(sPlace)] = std::move(vBefore);
    }
}

std::string CPSQLDataAccess::_sPlaceNow(std::string sPlace) const {
    for (int i = 0; i < knPlaceSteps; ++i) {
        const auto it = m_mPlaceNow.find(sPlace);
        if (it == m_mPlaceNow.end()) break;
        sPlace = it->second;
    }
    return sPlace;
}

int CPSQLDataAccess::_bAddRowPlaceCondition(CNACommand* pclCommand, const CNARecordId* pclId,
                                            CNAError* pclError) {
    CNAConnectionDescription* pclConnection = pclGetConnectionNoRef();
    if (pclCommand == nullptr || pclConnection == nullptr) return 0;
    _FollowLevelEnds();
    const std::string sPlace = _sPlaceNow(__sPlaceText(__pclRowPlace(pclId)));
    STPlace st;
    if (!__bPlaceParts(sPlace, &st)) return 0;
    if (m_sRowPlaceColumns.empty()) _MakeRowPlaceColumns();
    // The server wrote these texts; the tid and the version are written back as any text is, the oid
    // and the file checked to be numbers.
    const auto bCondition = [&](const STPlace& stPlace) {
        const std::wstring sTableW(stPlace.sTable.begin(), stPlace.sTable.end());
        const std::wstring sRowW(stPlace.sRow.begin(), stPlace.sRow.end());
        const std::wstring sVersionW(stPlace.sVersion.begin(), stPlace.sVersion.end());
        const std::wstring sFileW(stPlace.sFile.begin(), stPlace.sFile.end());
        CTString clRow;
        CTString clVersion;
        if (!__bLitteral(pclConnection, sRowW.c_str(), &clRow, pclError) ||
            !__bLitteral(pclConnection, sVersionW.c_str(), &clVersion, pclError))
            return false;
        return pclCommand->bComplete(L"tableoid = ", -1) && pclCommand->bComplete(sTableW.c_str(), -1) &&
               pclCommand->bComplete(L" AND ctid = ", -1) && pclCommand->bComplete(clRow.pszGet(), -1) &&
               pclCommand->bComplete(L" AND xmin = ", -1) && pclCommand->bComplete(clVersion.pszGet(), -1) &&
               pclCommand->bComplete(L" AND ", -1) && pclCommand->bComplete(m_sFileNode.c_str(), -1) &&
               pclCommand->bComplete(L" = ", -1) && pclCommand->bComplete(sFileW.c_str(), -1);
    };
    const auto it = m_mPlacesBefore.find(sPlace);
    if (it == m_mPlacesBefore.end()) return bCondition(st) ? 1 : 0;
    if (!pclCommand->bComplete(L"((", -1) || !bCondition(st)) return 0;
    for (auto itBefore = it->second.rbegin(); itBefore != it->second.rend(); ++itBefore) {
        STPlace stBefore;
        if (!__bPlaceParts(itBefore->sPlace, &stBefore)) continue;
        if (!pclCommand->bComplete(L") OR (", -1) || !bCondition(stBefore)) return 0;
    }
    return pclCommand->bComplete(L"))", -1) ? 1 : 0;
}

void CPSQLDataAccess::_RowPlaceMoved(const CNARecordId* pclBefore, const CNARecordId* pclAfter) {
    _FollowLevelEnds();
    std::string sBefore = _sPlaceNow(__sPlaceText(__pclRowPlace(pclBefore)));
    const std::string sAfter = __sPlaceText(__pclRowPlace(pclAfter));
    auto it = m_mPlacesBefore.find(sBefore);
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
    vBefore.push_back(STPlaceBefore{std::move(sBefore), nLevel});
    if (vBefore.size() > knPlacesBefore) vBefore.erase(vBefore.begin() + 1);
    if (m_mPlacesBefore.size() >= knRowsWithPlacesBefore) m_mPlacesBefore.clear();
    m_mPlacesBefore.emplace(sAfter, std::move(vBefore));
}
