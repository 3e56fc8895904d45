#include "driver/driver.h"

#include "driver/host_call.h"
#include "interfaces/INAContext.h"
#include "interfaces/vm_values.h"
#include "postgresql/function_loader.h"
#include "toolkit/main_commun.h"
#include "toolkit/error_table.h"
#include "toolkit/messages.h"
#include "values/any.h"

void* CNADriver::s_hDllHandle = nullptr;
uint32_t CNADriver::s_nID_ZTKQ = 0;
uint32_t CNADriver::s_nID_ZTSQL = 0;
CNADriver* CNADriver::s_pclDriver = nullptr;
CRecursiveMutex CNADriver::m_gstDriverCriticalSection;

int gnNbInitialisation = 0;

namespace {
// Source-file number of the driver's raise sites.
constexpr int knFichierDriver = 5;
// Unsupported operation.
constexpr unsigned knErreurNonSupportee = 8;
}  // namespace

CNADriver::CNADriver() = default;

CNADriver::~CNADriver() {
    _Term();
    if (s_pclDriver == this) s_pclDriver = nullptr;
    for (auto& clLabel : m_aclLabels) clLabel.Vide();
}

void CNADriver::_Term() {
    _BeforeDeath();
}

// --- INADriver: references and interfaces ------------------------------------------------------

void CNADriver::ExternalAddRef() {
    ++m_nExternalRefCount;
}

int CNADriver::nExternalRelease() {
    const int nCount = --m_nExternalRefCount;
    if (nCount == 0) delete this;
    return nCount;
}

INAVersion* CNADriver::piGetInterface(int /*nInterface*/) {
    return nullptr;
}

int CNADriver::bSetVMAndLibShop(ILibShop* piLibShop, IVMData* piVMData) {
    m_piLibShop = piLibShop;
    m_piVMData = piVMData;
    return 1;
}

int CNADriver::bSetKQ(IKQForNA* piKQ) {
    m_piKQ = piKQ;
    return 1;
}

// --- INADriver: connections --------------------------------------------------------------------

int CNADriver::bOpenConnection(INAConnectionDescription* /*piConnexion*/, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    return clCall.nEnd(0);
}

int CNADriver::bCloseConnection(INAConnectionDescription* /*piConnexion*/, INAError*& /*rpiError*/) {
    return 1;
}

// --- INADriver: tables and descriptions ----------------------------------------------------------

INATable* CNADriver::piGetTable(INAConnectionDescription* piConnexion, INADataSourceDescription* piSource,
                                INAError*& rpiError) {
    CNAHostCall clCall(rpiError, false);
    piGetTable(piConnexion, piSource, clCall.pclGetError());
    return clCall.ptEnd<INATable>(nullptr);
}

CNATable* CNADriver::piGetTable(INAConnectionDescription* /*piConnexion*/,
                                INADataSourceDescription* /*piSource*/, CNAError* /*pclError*/) {
    return nullptr;
}

INADataSourceDescription* CNADriver::piGetTableDesc(const wchar_t* /*pszTable*/,
                                                    INAConnectionDescription* /*piConnexion*/,
                                                    INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    return clCall.ptEnd<INADataSourceDescription>(nullptr);
}

int CNADriver::bTableExists(int* /*pbExiste*/, const wchar_t* /*pszTable*/,
                            INAConnectionDescription* /*piConnexion*/, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    return clCall.nEnd(0);
}

int CNADriver::bSupprimeFichier(INAContext* /*piContext*/, INAConnectionDescription* /*piConnexion*/,
                                const wchar_t* /*pszTable*/, INADataSourceDescription* /*piSource*/,
                                INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    return clCall.nEnd(0);
}

// --- INADriver: transactions ---------------------------------------------------------------------

int CNADriver::bTransactionBegin(INAConnectionDescription* /*piConnexion*/, const wchar_t* /*pszNom*/,
                                 INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    return clCall.nEnd(0);
}

int CNADriver::bTransactionCommit(INAConnectionDescription* /*piConnexion*/, const wchar_t* /*pszNom*/,
                                  INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    return clCall.nEnd(0);
}

int CNADriver::bTransactionRollBack(INAConnectionDescription* /*piConnexion*/, const wchar_t* /*pszNom*/,
                                    INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    return clCall.nEnd(0);
}

// --- INADriver: contexts -----------------------------------------------------------------------

int CNADriver::bQMode(INAContext* /*piContext*/, _eNA_QMODE /*eMode*/, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    return clCall.nEnd(0);
}

int CNADriver::bCloseContext(INAContext* /*piContext*/, INAError*& /*rpiError*/) {
    return 0;
}

int CNADriver::SetNextLogicalName(INAContext* /*piContext*/, const wchar_t* /*pszNom*/, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    return clCall.nEnd(0);
}

// --- INADriver: answered at once ----------------------------------------------------------------

int CNADriver::bGetProviderList(CAny* /*pclListe*/, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, false);
    CNAError::g_AddErrorIE(clCall.pclGetError(), NA_ERRORTYPE_UNSUPPORTED, knFichierDriver, 6, nullptr,
                           nullptr, nullptr, knErreurNonSupportee);
    return clCall.nEnd(0);
}

int CNADriver::bFiltreAuto(INAContext* /*piContext*/, INAConnectionDescription* /*piConnexion*/,
                           int /*nValeur*/, const wchar_t* pszTable, INADataSourceDescription* /*piSource*/,
                           const wchar_t* /*pszTable2*/, INADataSourceDescription* /*piSource2*/,
                           INAError*& rpiError) {
    CNAHostCall clCall(rpiError, false);
    CNAError::g_AddErrorIE(clCall.pclGetError(), NA_ERRORTYPE_UNSUPPORTED, knFichierDriver, 7, nullptr,
                           pszTable, nullptr, knErreurNonSupportee);
    return clCall.nEnd(0);
}

int CNADriver::bCopyContext(INACopyCtx* /*piCopy*/, INAContext* /*piSource*/, INAContext* /*piCible*/,
                            unsigned /*nFlags*/, INAError*& rpiError) {
    // The runtime receives an error object that carries no error.
    CNAHostCall clCall(rpiError, false);
    return clCall.nEnd(0);
}

int CNADriver::bGetListeSource(CAny* pclListe, int /*n*/, INAError*& /*rpiError*/) {
    if (pclListe != nullptr) pclListe->SetType(VG_PSTRW);
    return 1;
}

// --- INADriver: queries, catalogue lists, locks and diagnosis ------------------------------------

int CNADriver::bQExecuteRequeteSQL(INATable** ppiTable, INAContext* /*piContext*/,
                                   const wchar_t* /*pszRequete*/, INAConnectionDescription* /*piConnexion*/,
                                   ISQLParserInformation* /*piRequete*/, unsigned /*nFlags*/,
                                   const INAQueryExecution* /*piExecution*/, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    if (ppiTable != nullptr) *ppiTable = nullptr;
    return clCall.nEnd(0);
}

int CNADriver::bFreeDataSource(INAContext* /*piContext*/, const wchar_t* /*pszRequete*/,
                               INAConnectionDescription* /*piConnexion*/, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    return clCall.nEnd(0);
}

int CNADriver::bGetTableList(CAny* /*pclListe*/, INAConnectionDescription* /*piConnexion*/,
                             unsigned /*nFlags*/, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    return clCall.nEnd(0);
}

int CNADriver::bGetDatabaseList(CXYString<wchar_t>* /*pclListe*/, INAConnectionDescription* /*piConnexion*/,
                                unsigned /*nFlags*/, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    return clCall.nEnd(0);
}

int CNADriver::bGetLinkList(CAny* /*pclListe*/, const wchar_t* /*pszTable*/,
                            INADataSourceDescription* /*piSource*/, INAConnectionDescription* /*piConnexion*/,
                            unsigned /*nFlags*/, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    return clCall.nEnd(0);
}

int CNADriver::bSQLFormatColonne(INAConnectionDescription* /*piConnexion*/, CAny* pclResultat,
                                 INAError*& /*rpiError*/) {
    CNAHostCallGuard clGuard(true);
    if (pclResultat != nullptr) pclResultat->SetType(VG_PSTRW);
    return 1;
}

int CNADriver::bSQLBloqueTable(INAConnectionDescription* /*piConnexion*/, const wchar_t* /*pszTable*/,
                               INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    return clCall.nEnd(0);
}

int CNADriver::bSQLBloqueRequete(INAConnectionDescription* /*piConnexion*/,
                                 ISQLParserInformation* /*piRequete*/, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    return clCall.nEnd(0);
}

int CNADriver::bQConnexionDiagnose(CAny* /*pclResultat*/, INAConnectionDescription* /*piConnexion*/,
                                   const wchar_t* /*pszTexte*/, unsigned /*nFlags*/, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    return clCall.nEnd(0);
}

// --- Internal operations -------------------------------------------------------------------------

int CNADriver::bBuildCnxIdentification(CTString* /*pclIdentification*/,
                                       INAConnectionDescription* /*piConnexion*/) const {
    return 0;
}

CNADriverSQL* CNADriver::pclGetDriverSQL() {
    if (m_pclDriverSQL == nullptr) m_pclDriverSQL = _pclAllocDriverSQL();
    return m_pclDriverSQL;
}

CNADriverSQL* CNADriver::s_pclGetDriverSQL() {
    return s_pclDriver != nullptr ? s_pclDriver->pclGetDriverSQL() : nullptr;
}

CNAConvertVariant* CNADriver::pclAllocVariant(CNAError* /*pclError*/,
                                              CNAConnectionDescription* /*pclConnexion*/) {
    return nullptr;
}

CNAConvertVariant* CNADriver::pclAllocVariantRowID(CNAError* /*pclError*/,
                                                   CNAConnectionDescription* /*pclConnexion*/) {
    return nullptr;
}

CNAStmtDefine* CNADriver::pclAllocStmtBind(CNABind* /*pclBind*/, unsigned /*nIndex*/) const {
    return nullptr;
}

CNADataSourceDescription* CNADriver::pclAllocDataSourceDescription(
    CNAConnectionDescription* /*pclConnexion*/) const {
    return nullptr;
}

CNAContext* CNADriver::pclAllocContext() const {
    return nullptr;
}

CNADataAccess* CNADriver::pclAllocDataAccess(INADataSourceDescription* /*piSource*/,
                                             CNAConnectionDescription* /*pclConnexion*/,
                                             CNAError* /*pclError*/) const {
    return nullptr;
}

CNAStatement* CNADriver::pclAllocStatement(CNADataAccess* /*pclDataAccess*/,
                                           CNAConnectionDescription* /*pclConnexion*/) const {
    return nullptr;
}

CNAColumn* CNADriver::pclAllocColumn(CNAError* /*pclError*/, INAItemDescription* /*piItem*/) const {
    return nullptr;
}

CNACommand* CNADriver::pclAllocCommand(CNAConnectionDescription* /*pclConnexion*/) const {
    return nullptr;
}

CNAError* CNADriver::pclAllocError() {
    return new CNAError;
}

CNAIDAuto* CNADriver::pclAllocIDAuto() {
    return nullptr;
}

CNADataSourceDescription* CNADriver::_pclGetTableDesc(const wchar_t* /*pszTable*/,
                                                      CNAConnectionDescription* /*pclConnexion*/,
                                                      CNAError* /*pclError*/) {
    return nullptr;
}

CNAParameter* CNADriver::pclAllocParameter(CNAConvertVariant* /*pclVariant*/, uint64_t /*nPosition*/,
                                           unsigned /*nFlags*/, const wchar_t* /*pszNom*/) {
    return nullptr;
}

void CNADriver::CancelRecordLock(INAConnectionDescription* /*piConnexion*/,
                                 CNATransaction* /*pclTransaction*/) {}

CNAItemDescription* CNADriver::pclAllocItemDescription() {
    return nullptr;
}

CNAConnectionDescription* CNADriver::_pclAllocConnectionDescription(
    const wchar_t* /*pszIdentification*/, INAConnectionDescription* /*piConnexion*/) {
    return nullptr;
}

CNATable* CNADriver::_pclAllocTable(const wchar_t* /*pszIdentification*/,
                                    INADataSourceDescription* /*piSource*/,
                                    CNAConnectionDescription* /*pclConnexion*/, CNAError* /*pclError*/) {
    return nullptr;
}

CNADriverSQL* CNADriver::_pclAllocDriverSQL() {
    return nullptr;
}

int CNADriver::_bGetDatabaseList(CXYString<wchar_t>* /*pclListe*/, CNAConnectionDescription* /*pclConnexion*/,
                                 unsigned /*nFlags*/, CNAError* /*pclError*/) {
    return 0;
}

int CNADriver::_bGetTableList(CAny* /*pclListe*/, CNAConnectionDescription* /*pclConnexion*/,
                              unsigned /*nFlags*/, CNAError* /*pclError*/) {
    return 0;
}

int CNADriver::_bTableExists(int* /*pbExiste*/, const wchar_t* /*pszTable*/,
                             CNAConnectionDescription* /*pclConnexion*/, CNAError* /*pclError*/) {
    return 0;
}

int CNADriver::_bGetLinkList(CNAConnectionDescription* /*pclConnexion*/, const wchar_t* /*pszTable*/,
                             INADataSourceDescription* /*piSource*/, CAny* /*pclListe*/, unsigned /*nFlags*/,
                             CNAError* /*pclError*/) {
    return 0;
}

// --- Services ------------------------------------------------------------------------------------

CNAConvertVariant* CNADriver::pclGetNewVariant_NV_Any(CNAError* /*pclError*/,
                                                      CNAConnectionDescription* /*pclConnexion*/,
                                                      CNAColumn* /*pclColonne*/,
                                                      unsigned short /*nTypeValeur*/) {
    return nullptr;
}

CNAConvertVariant* CNADriver::pclGetNewVariant_NV_Any(CNAError* /*pclError*/,
                                                      CNAConnectionDescription* /*pclConnexion*/,
                                                      CNAColumn* /*pclColonne*/, const CAny* /*pclValeur*/) {
    return nullptr;
}

CNAParameter* CNADriver::pclAllocParameter_col(CNAColumn* /*pclColonne*/, CNAConvertVariant* /*pclVariant*/,
                                               uint64_t /*nPosition*/, unsigned /*nFlags*/,
                                               const wchar_t* /*pszNom*/) {
    return nullptr;
}

INADataSourceDescription* CNADriver::_piGetTableDesc(const wchar_t* /*pszTable*/,
                                                     CNAConnectionDescription* /*pclConnexion*/,
                                                     CNAError* /*pclError*/) {
    return nullptr;
}

void CNADriver::g_GenerateItemName(CTString* pclNom, int n) {
    if (pclNom == nullptr) return;
    pclNom->Set(L"Expr");
    pclNom->AddI4(n + 1000);
}

void CNADriver::InitQueryDumpRessources() {
    // Message number and built-in text of each label, in position order; 0: a label left empty.
    struct STLabel {
        unsigned nMessage;
        const wchar_t* pszDefaut;
    };
    static constexpr STLabel kastLabels[knNbLabels] = {
        {25676, L"Texte de la requête :"},
        {25679, L"Nombre de paramètres :"},
        {25678, L"Paramètre :"},
        {25675, L"Type Vogalis"},
        {25680, L"Type ADO"},
        {25670, L"Valeur"},
        {25674, L"Echec de la conversion de la valeur en texte."},
        {0, nullptr},
        {0, nullptr},
        {0, nullptr},
        {25810, L"Informations de bind des paramètres :"},
        {25843, L"Connexion parameters : "},
        {25846, L"DataSource : "},
        {25849, L"Provider : "},
        {25847, L"Utilisateur : "},
        {25848, L"Database : "},
        {25834, L"Connexion Timeout : "},
        {25835, L"Command Timeout : "},
        {25836, L"Lock Timeout : "},
        {25837, L"Cursor Position : "},
        {25838, L"Unicode actived : "},
        {25839, L"Lock Tag : "},
        {25840, L"Lock mode : "},
        {25841, L"KQ5 compatible Date Format : "},
        {25842, L"Charset : "},
        {25844, L"VG Page Code : "},
        {25845, L"Connexion Page Code: "},
        {25869, L"Native Library : "},
    };
    if (m_aclLabels[0].nTaille() != 0) return;
    for (int i = 0; i < knNbLabels; ++i) {
        const STLabel& stLabel = kastLabels[i];
        if (stLabel.nMessage == 0) continue;
        if (!DLLRES_bLoadString(&gstMyModuleInfo39, stLabel.nMessage, &m_aclLabels[i]) ||
            m_aclLabels[i].nTaille() == 0)
            m_aclLabels[i] = stLabel.pszDefaut;
        m_aclLabels[i].Add(L' ');
    }
}

const wchar_t* CNADriver::pszGetLabel(int n) const {
    if (n < 1 || n > knNbLabels) return L"";
    return m_aclLabels[n - 1].pszGet();
}

int CNADriver::bGetQueryDump(CTString* /*pclDump*/, const wchar_t* /*pszRequete*/,
                             CTabValParser* /*pclParametres*/, uint32_t /*nMaxParametres*/) {
    return 0;
}

// --- Connections -------------------------------------------------------------------------------

CNAConnectionDescription* CNADriver::_pclFindConnection(INAConnectionDescription* /*piConnexion*/) {
    return nullptr;
}

CNAConnectionDescription* CNADriver::_pclFindConnection(const wchar_t* /*pszKey*/) {
    return nullptr;
}

CNAConnectionDescription* CNADriver::_pclGetConnection(INAConnectionDescription* /*piConnexion*/) {
    return nullptr;
}

CNAConnectionDescription* CNADriver::_pclAddConnection(const wchar_t* /*pszKey*/,
                                                       INAConnectionDescription* /*piConnexion*/) {
    return nullptr;
}

int CNADriver::_bOpenConnection(CNAConnectionDescription* /*pclConnexion*/, CNAError* /*pclError*/) {
    return 0;
}

int CNADriver::nReleaseConnection(CNAConnectionDescription* /*pclConnexion*/) {
    return 0;
}

void CNADriver::_CloseConnection(CNAConnectionDescription* /*pclConnexion*/) {}

CNAConnectionDescription* CNADriver::pclGetConnectionByID(int /*nSerial*/) {
    return nullptr;
}

CNAConnectionDescription* CNADriver::pclGetConnectionByName(const wchar_t* /*pszNom*/) {
    return nullptr;
}

int CNADriver::_CloseConnectionById(int /*nSerial*/) {
    return 0;
}

uint32_t CNADriver::dwGetNbConnection() const {
    return 0;
}

// --- Table objects -------------------------------------------------------------------------------

int CNADriver::bBuildTableIdentification(CTString* pclIdentification, const wchar_t* pszTable,
                                         const wchar_t* pszConnectionKey) {
    pclIdentification->Set(L"Table=");
    pclIdentification->Add(pszTable);
    pclIdentification->Add(L';');
    pclIdentification->Add(pszConnectionKey);
    return 1;
}

int CNADriver::bBuildQueryIdentification(CTString* pclIdentification, const wchar_t* pszRequete,
                                         const wchar_t* pszConnectionKey, INAContext* piContext) {
    pclIdentification->Set(L"CTX=");
    pclIdentification->AddI8(static_cast<int64_t>(piContext != nullptr ? piContext->dwGetContextID() : 0));
    pclIdentification->Add(L";Table=");
    pclIdentification->Add(pszRequete);
    pclIdentification->Add(L';');
    pclIdentification->Add(pszConnectionKey);
    return 1;
}

CNATable* CNADriver::_pclFindTable(INADataSourceDescription* /*piSource*/,
                                   CNAConnectionDescription* /*pclConnexion*/, CTString* /*pclKey*/) {
    return nullptr;
}

CNATable* CNADriver::_pclFindTable(const wchar_t* /*pszKey*/) {
    return nullptr;
}

uint32_t CNADriver::dwGetNbTable() const {
    return 0;
}

uint32_t CNADriver::dwGetNbContext() const {
    return 0;
}

void CNADriver::_AddTable(CNATable* /*pclTable*/) {}

CNATable* CNADriver::_pclAddTable(const wchar_t* /*pszKey*/, INADataSourceDescription* /*piSource*/,
                                  CNAConnectionDescription* /*pclConnexion*/, CNAError* /*pclError*/) {
    return nullptr;
}

CNATable* CNADriver::_pclGetTable(INADataSourceDescription* /*piSource*/,
                                  CNAConnectionDescription* /*pclConnexion*/, CNAError* /*pclError*/) {
    return nullptr;
}

int CNADriver::nReleaseTable(CNATable* /*pclTable*/) {
    return 0;
}

int CNADriver::_bReleaseTable(CNATable* /*pclTable*/) {
    return 0;
}

int CNADriver::_bReleaseTable(INAContext* /*piContext*/, CNATable* /*pclTable*/) {
    return 0;
}

CNATable* CNADriver::_pclGetQuery(INAContext* /*piContext*/, const wchar_t* /*pszRequete*/,
                                  CNAConnectionDescription* /*pclConnexion*/, int /*bCloseIfFound*/,
                                  int /*bCreate*/, CNAError* /*pclError*/) {
    return nullptr;
}

CNATable* CNADriver::pclEnumTableByConnection(unsigned* /*pnCurseur*/,
                                              CNAConnectionDescription* /*pclConnexion*/) {
    return nullptr;
}

void CNADriver::_SetTransactionTermined(CNAConnectionDescription* /*pclConnexion*/) {}

// --- Contexts ----------------------------------------------------------------------------------

CNAContext* CNADriver::pclFindContext(INAContext* /*piContext*/) const {
    return nullptr;
}

CNAContext* CNADriver::pclGetContext(INAContext* /*piContext*/, int* pbCree, CNAError* /*pclError*/) {
    if (pbCree != nullptr) *pbCree = 0;
    return nullptr;
}

CNAContext* CNADriver::_pclAddContext(INAContext* /*piContext*/, CNAError* /*pclError*/) {
    return nullptr;
}

void CNADriver::__AddContext(INAContext* /*piContext*/, CNAContext* /*pclContext*/) {}

int CNADriver::nReleaseContext(INAContext* /*piContext*/, CNAContext* /*pclContext*/) {
    return 0;
}

// --- Module life cycle ---------------------------------------------------------------------------

void CNADriver::g_NAInitModule(void* hModule) {
    s_hDllHandle = hModule;
    CMainCommun39::bInitLibraryCommon(hModule);
    s_nID_ZTKQ = 0;
    s_nID_ZTSQL = 0;
    m_gstDriverCriticalSection.Init();
}

int CNADriver::g_NATermModule() {
    m_gstDriverCriticalSection.Destroy();
    CNAFunctionLoader::g_Term();
    --gnNbInitialisation;
    return CMainCommun39::bTermLibraryCommon();
}
