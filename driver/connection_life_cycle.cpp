// The life of a connection apart from its SQL text forms: the close rule, the transaction, one-off
// statements on the server, version numbers and the module's file names.
#include <cwchar>
#include <vector>

#include "driver/connection_description.h"
#include "driver/na_error.h"
#include "toolkit/win32_module.h"
#include "utilities/disk_file.h"

// --- Life cycle ------------------------------------------------------------------------------------

int CNAConnectionDescription::bOpenCreate(CNAError* pclError) {
    return bOpen(pclError);
}

int CNAConnectionDescription::bAutoCloseEnabled() const {
    return m_bCloseRequested && !_bTransactionOpened() ? 1 : 0;
}

// --- Transactions ----------------------------------------------------------------------------------

int CNAConnectionDescription::_bTransactionOpened() const {
    return m_pclTransaction != nullptr ? 1 : 0;
}

int CNAConnectionDescription::bTransactionBegin(CNAError* /*pclError*/, const wchar_t* /*pszName*/) {
    return 0;
}

int CNAConnectionDescription::bTransactionCommit(CNAError* /*pclError*/, const wchar_t* /*pszName*/) {
    return 0;
}

int CNAConnectionDescription::bTransactionRollBack(CNAError* /*pclError*/, const wchar_t* /*pszName*/) {
    return 0;
}

int CNAConnectionDescription::bResumeCurrentTransaction(CNAError* /*pclError*/) {
    return 0;
}

int CNAConnectionDescription::bActiveCurrentTransaction(CNAError* /*pclError*/, int /*bActive*/) {
    return 0;
}

void CNAConnectionDescription::_CloseTransactions() {}

CNATransaction* CNAConnectionDescription::pclAllocTransaction() {
    return nullptr;
}

int CNAConnectionDescription::bTransactionBeginDirect(CNAError* pclError) {
    return bExecuteQueryNoResult(pclError, L"BEGIN");
}

int CNAConnectionDescription::bTransactionCommitDirect(CNAError* pclError) {
    return bExecuteQueryNoResult(pclError, L"COMMIT");
}

int CNAConnectionDescription::bTransactionRollBackDirect(CNAError* pclError) {
    return bExecuteQueryNoResult(pclError, L"ROLLBACK");
}

void CNAConnectionDescription::_CancelRecordLock(CNATransaction* /*pclTransaction*/) {}

// --- Statements on the connection ------------------------------------------------------------------

int CNAConnectionDescription::bExecuteQueryNoResult(CNAError* /*pclError*/, const wchar_t* /*pszSQL*/) {
    return 0;
}

int CNAConnectionDescription::bExecuteQueryIgnoreResult(CNAError* pclError, const wchar_t* pszSQL) {
    return bExecuteQueryNoResult(pclError, pszSQL);
}

int CNAConnectionDescription::bGetRequestedValue(CNAError* /*pclError*/, CAny* /*pclValue*/, int /*nColumn*/,
                                                 const wchar_t* /*pszSQL*/) {
    return 0;
}

int CNAConnectionDescription::bGetRequestedValueString(CNAError* /*pclError*/, CTString* /*pclText*/,
                                                       int /*nColumn*/, const wchar_t* /*pszSQL*/) {
    return 0;
}

int CNAConnectionDescription::bSQLBloque(CNAError* pclError, const wchar_t* pszTable) {
    CTString clSQL(L"LOCK TABLE ");
    clSQL.Add(pszTable);
    return bExecuteQueryNoResult(pclError, clSQL.pszGet());
}

int CNAConnectionDescription::bSQLBloque(CNAError* /*pclError*/, ISQLParserInformation* /*piParser*/) {
    return 0;
}

int CNAConnectionDescription::bSQLBloqueRequete(CNAError* pclError, const wchar_t* pszQuery) {
    CTString clSQL(pszQuery);
    clSQL.Add(L" FOR UPDATE");
    return bExecuteQueryIgnoreResult(pclError, clSQL.pszGet());
}

int CNAConnectionDescription::bDiagnose(CNAError* pclError, CAny* /*pclResult*/, const wchar_t* pszName,
                                        unsigned int /*nFlags*/) {
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_UNSUPPORTED, 1, 3, this, pszName, nullptr, 8u);
    return 0;
}

int CNAConnectionDescription::bInitError(CNAError* /*pclError*/, unsigned int /*nFichier*/,
                                         unsigned int /*nSite*/) {
    return 0;
}

eNA_ERRORTYPE CNAConnectionDescription::eGetNAErrorType(unsigned int /*nDataBaseError*/) {
    return NA_ERRORTYPE_GENERIC;
}

int CNAConnectionDescription::bDBTypeToString(CTString* /*pclOut*/, int /*nDBType*/) const {
    return 0;
}

int CNAConnectionDescription::bDBTypeUnkwnownByDB(int /*nDBType*/) const {
    return 0;
}

// --- Versions and files ----------------------------------------------------------------------------

int CNAConnectionDescription::g_bDecomposeVersion(CNAError* /*pclError*/, const CTString* pclText,
                                                  int* pnMajor, int* pnMinor, int* pnRevision) {
    if (pclText == nullptr) return 1;
    int* apnParties[] = {pnMajor, pnMinor, pnRevision};
    const wchar_t* psz = pclText->pszGet();
    for (int* pn : apnParties) {
        if (psz == nullptr || *psz == 0) break;
        int n = 0;
        if (pn != nullptr && swscanf(psz, L"%d", &n) == 1) *pn = n;
        const wchar_t* pszPoint = wcschr(psz, L'.');
        psz = pszPoint ? pszPoint + 1 : nullptr;
    }
    return 1;
}

int CNAConnectionDescription::_bDecomposeServerVersion(CNAError* pclError) {
    return g_bDecomposeVersion(pclError, &m_clServerVersion, &m_nServerMajor, &m_nServerMinor,
                               &m_nServerRevision);
}

int CNAConnectionDescription::g_bGetModuleFileName(HMODULE hModule, CTString* pclPath) {
    constexpr DWORD kCapacite = 261;
    wchar_t szChemin[kCapacite + 1] = {};
    const DWORD n = GetModuleFileNameW(hModule, szChemin, kCapacite);
    // The full capacity means the path was cut.
    if (n < 1 || n >= kCapacite) return 0;
    if (pclPath) pclPath->Set(szChemin);
    return 1;
}

int CNAConnectionDescription::g_bGetExeName(CTString* pclName) {
    CTString clChemin;
    if (!g_bGetModuleFileName(nullptr, &clChemin)) return 0;
    std::vector<wchar_t> clNom(static_cast<size_t>(clChemin.nTaille()) + 1);
    CDiskFile::__SplitPath<wchar_t>(clChemin.pszGet(), nullptr, clNom.data(), nullptr);
    if (pclName) pclName->Set(clNom.data());
    return 1;
}

const wchar_t* CNAConnectionDescription::pszGetApplicationName() {
    if (m_clApplicationName.nTaille() != 0) return m_clApplicationName.pszGet();
    CTString clNom;
    if (!g_bGetExeName(&clNom) || clNom.nTaille() == 0) clNom.Set(L"NORVIK Tavrin");
    m_clApplicationName.Transfert(clNom);
    return m_clApplicationName.pszGet();
}

int CNAConnectionDescription::_bCheckClientLibraryWanted(CNAError* /*pclError*/) {
    return 0;
}
