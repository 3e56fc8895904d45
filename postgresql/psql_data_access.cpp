#include "postgresql/psql_data_access.h"

#include <cwchar>

#include "driver/connection_description.h"
#include "postgresql/psql_connection.h"
#include "driver/na_error.h"
#include "statement/na_column.h"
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
                                                     CNAError* pclError) {
    // The name comes from the server, already quoted as an identifier; setval reads it from a
    // literal. setval moves the sequence at once and keeps no lock: ALTER SEQUENCE ... RESTART inside a
    // transaction would keep every other session's next identifier waiting until the transaction ends.
    CTString clNom;
    CTString clLitteral;
    if (!_bGetSequenceNameEscaped(&clNom, pclColumn, pclError) ||
        !__bLitteral(pclGetConnectionNoRef(), clNom.pszGet(), &clLitteral, pclError))
        return 0;
    pcsQuery->Vide();
    pcsQuery->Add(L"SELECT setval(");
    pcsQuery->Add(clLitteral.pszGet());
    pcsQuery->Add(L", ");
    pcsQuery->AddI8(nValue);
    pcsQuery->Add(L", false)");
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

int CPSQLDataAccess::_bUpdateIdAutoAfterInsertFailure(CNAColumn* pclColumn, CNAError* pclError) {
    const int64_t n = _nGetSequenceCurrentVal(pclColumn, pclError);
    if (n == -1) return 0;
    CAny clValeur;
    clValeur.SetType(VG_I8);
    clValeur->SetValue(&n);
    return pclColumn->bSetValue(&clValeur, 0, pclError);
}
