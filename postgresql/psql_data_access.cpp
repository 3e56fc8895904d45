#include "postgresql/psql_data_access.h"

#include <cwchar>

#include "driver/connection_description.h"
#include "postgresql/psql_connection.h"
#include "statement/na_column.h"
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

void CPSQLDataAccess::_GetSequenceName(CTString* pcsOut, CNAColumn* pclColumn) {
    const wchar_t* pszTable = pszGetDBTableName();
    if (pszTable == nullptr || *pszTable == 0) pszTable = pclColumn->pszGetSourceName();
    CTString clSchema;
    CTString clTable;
    CPSQLConnection::DecomposeTableName(&clSchema, &clTable, pszTable);
    pcsOut->Vide();
    if (clSchema.nTaille() > 0) {
        pcsOut->Add(clSchema.pszGet());
        pcsOut->Add(L'.');
    }
    pcsOut->Add(clTable.pszGet());
    pcsOut->Add(L'_');
    pcsOut->Add(pclColumn->pszGetOriginalName());
    pcsOut->Add(L"_seq");
}

int CPSQLDataAccess::_bGetSequenceNameEscaped(CTString* pcsOut, CNAColumn* pclColumn, CNAError* pclError) {
    CTString clNom;
    _GetSequenceName(&clNom, pclColumn);
    return CNAConnectionDescription::s_bFormatTableName(pclGetConnectionNoRef(), pclError, clNom.pszGet(),
                                                        pcsOut);
}

int CPSQLDataAccess::_bGetQueryRestartSequenceIdAuto(CTString* pcsQuery, CNAColumn* pclColumn, int64_t nValue,
                                                     CNAError* pclError) {
    CTString clNom;
    if (!_bGetSequenceNameEscaped(&clNom, pclColumn, pclError)) return 0;
    pcsQuery->Vide();
    pcsQuery->Add(L"ALTER SEQUENCE ");
    pcsQuery->Add(clNom.pszGet());
    pcsQuery->Add(L" RESTART WITH ");
    pcsQuery->AddI8(nValue);
    return 1;
}

int64_t CPSQLDataAccess::_nGetSequenceCurrentVal(CNAColumn* pclColumn, CNAError* pclError) {
    CTString clNom;
    if (!_bGetSequenceNameEscaped(&clNom, pclColumn, pclError)) return -1;
    // The name is a text literal here: a quote inside a quoted identifier must not end it.
    CTString clSQL(L"SELECT CURRVAL('");
    for (const wchar_t* p = clNom.pszGet(); *p != 0; ++p) {
        if (*p == L'\'') clSQL.Add(L'\'');
        clSQL.Add(*p);
    }
    clSQL.Add(L"')");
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
