// The life of a connection apart from its SQL text forms: the close rule, the transaction, one-off
// statements on the server, version numbers and the module's file names.
#include <cwchar>
#include <new>
#include <vector>

#include "driver/connection_description.h"
#include "driver/driver.h"
#include "driver/driver_sql.h"
#include "driver/na_error.h"
#include "driver/server_wait.h"
#include "driver/transaction.h"
#include "interfaces/vm_values.h"
#include "platform/win32_module.h"
#include "statement/statement_sql.h"
#include "values/any.h"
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
    return m_pclTransaction != nullptr && m_pclTransaction->bIsActive() ? 1 : 0;
}

namespace {

// "Impossible de valider la transaction."
constexpr unsigned knErreurValidation = 61;

// The connection's transaction object, held for the verb: another thread's verbs on the connection
// may run while this one waits on the server.
class CTransactionRef {
public:
    explicit CTransactionRef(CNATransaction* pcl) : m_pcl(pcl) {
        if (m_pcl != nullptr) m_pcl->AddRef();
    }
    ~CTransactionRef() {
        if (m_pcl != nullptr) m_pcl->nRelease();
    }
    CTransactionRef(const CTransactionRef&) = delete;
    CTransactionRef& operator=(const CTransactionRef&) = delete;
    CNATransaction* operator->() const { return m_pcl; }
    CNATransaction* pcl() const { return m_pcl; }

private:
    CNATransaction* m_pcl;
};

// The rows still coming from a statement of the connection, read before the server's transaction is
// judged: until that statement has ended, the server has not said whether it failed, and with it
// the transaction. Their error goes with the verb's when the verb fails.
class CRowsComingRead {
public:
    explicit CRowsComingRead(CNAConnectionDescription* pclConnexion)
        : m_bOk(pclConnexion->bReadRowsComing(&m_clError)) {}
    CRowsComingRead(const CRowsComingRead&) = delete;
    CRowsComingRead& operator=(const CRowsComingRead&) = delete;
    // The verb's answer, with the rows' error added to a failure's.
    int bAnswer(int bOk, CNAError* pclError) {
        if (!bOk && !m_bOk && pclError != nullptr) pclError->AddSubError(m_clError.pclGetXError());
        return bOk;
    }

private:
    CNAError m_clError;
    int m_bOk;
};

}  // namespace

int CNAConnectionDescription::bReadRowsComing(CNAError* /*pclError*/) {
    return 1;
}

int CNAConnectionDescription::_bTransactionLost() {
    if (!_bTransactionOpened() || eGetServerTransaction() != NA_SERVERTRANSACTION_NONE) return 0;
    m_pclTransaction->Forget();
    return 1;
}

int CNAConnectionDescription::bTransactionBegin(CNAError* pclError, const wchar_t* pszName) {
    if (!bOpen(pclError)) return 0;
    // The state read from the server and the statements that follow belong together.
    CNAConnectionHold clHold(this);
    if (m_pclTransaction == nullptr) {
        CNATransaction* pclTransaction = pclAllocTransaction();
        if (pclTransaction == nullptr) {
            _SetErrorNoMemory(pclError);
            return 0;
        }
        pclTransaction->AddRef();
        m_pclTransaction = pclTransaction;
    }
    CTransactionRef clTransaction(m_pclTransaction);
    CRowsComingRead clRows(this);
    // A transaction the server no longer has is not nested into: the begin starts a new one.
    _bTransactionLost();
    // A begin inside a running transaction nests instead of asking the server for a second one.
    const int bOk = clTransaction->bIsActive() ? clTransaction->bInternalTransactionBegin(pclError, pszName)
                                               : clTransaction->bBegin(pclError, pszName, 0);
    if (!bOk) _bTransactionLost();
    return clRows.bAnswer(bOk, pclError);
}

int CNAConnectionDescription::bTransactionCommit(CNAError* pclError, const wchar_t* pszName) {
    if (m_pclTransaction == nullptr) {
        CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, 1, 1, this, nullptr, nullptr, 9u,
                               pszName ? pszName : L"");
        return 0;
    }
    CNAConnectionHold clHold(this);
    CTransactionRef clTransaction(m_pclTransaction);
    CRowsComingRead clRows(this);
    if (_bTransactionLost()) {
        // The session ended (or the program's own SQL ended the transaction): what the transaction
        // wrote is not known to be kept.
        CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, 1, 18, this, nullptr, nullptr,
                               knErreurValidation);
        if (pclError != nullptr)
            pclError->AddUserMessageNoFormat(
                L"Le serveur n'a plus de transaction en cours sur la connexion.");
        return clRows.bAnswer(0, pclError);
    }
    const int bOk = clTransaction->bCommit(pclError, pszName);
    if (bOk)
        _CancelRecordLock(clTransaction.pcl());
    else
        _bTransactionLost();
    return clRows.bAnswer(bOk, pclError);
}

int CNAConnectionDescription::bTransactionRollBack(CNAError* pclError, const wchar_t* pszName) {
    if (m_pclTransaction == nullptr) {
        CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, 1, 2, this, nullptr, nullptr, 9u,
                               pszName ? pszName : L"");
        return 0;
    }
    CNAConnectionHold clHold(this);
    CTransactionRef clTransaction(m_pclTransaction);
    CRowsComingRead clRows(this);
    // A transaction the server no longer has is rolled back already: nothing is sent for it.
    _bTransactionLost();
    const int bOk = clTransaction->bRollBack(pclError, pszName);
    if (bOk)
        _CancelRecordLock(clTransaction.pcl());
    else
        _bTransactionLost();
    return clRows.bAnswer(bOk, pclError);
}

int CNAConnectionDescription::bResumeCurrentTransaction(CNAError* pclError) {
    return _bTransactionOpened() ? m_pclTransaction->bResume(pclError) : 1;
}

int CNAConnectionDescription::bActiveCurrentTransaction(CNAError* pclError, int bActive) {
    return _bTransactionOpened() ? m_pclTransaction->bSetActive(pclError, bActive) : 1;
}

int CNAConnectionDescription::nGetTransactionLevel() const {
    int nLevel = 0;
    for (const CNATransaction* pcl = m_pclTransaction; pcl != nullptr && pcl->bIsActive();
         pcl = pcl->pclGetInternalTransactionNoRef())
        nLevel = pcl->nGetLevel();
    return nLevel;
}

uint64_t CNAConnectionDescription::nGetLevelEndCount() {
    const std::lock_guard<std::mutex> clLock(m_clLevelEndsLock);
    return m_nLevelEnds;
}

bool CNAConnectionDescription::bGetLevelEnd(uint64_t n, STLevelEnd* pst) {
    const std::lock_guard<std::mutex> clLock(m_clLevelEndsLock);
    if (n == 0 || n > m_nLevelEnds || m_nLevelEnds - n >= knLevelEndsKept) return false;
    *pst = m_astLevelEnds[n % knLevelEndsKept];
    return true;
}

void CNAConnectionDescription::_LevelEnded(int nLevel, bool bCommit) {
    const std::lock_guard<std::mutex> clLock(m_clLevelEndsLock);
    ++m_nLevelEnds;
    m_astLevelEnds[m_nLevelEnds % knLevelEndsKept] = STLevelEnd{nLevel, bCommit};
}

void CNAConnectionDescription::NoteProgramStatement(const wchar_t* pszSQL) {
    m_nProgramStatements.fetch_add(1, std::memory_order_relaxed);
    if (pszSQL == nullptr || s_bNamesWord(pszSQL, {L"SAVEPOINT", L"ROLLBACK", L"ABORT"}))
        m_nProgramSavepoints.fetch_add(1, std::memory_order_relaxed);
}

bool CNAConnectionDescription::s_bNamesWord(const wchar_t* pszSQL,
                                            std::initializer_list<const wchar_t*> lWords) {
    if (pszSQL == nullptr) return false;
    const auto bWordChar = [](wchar_t c) {
        return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_';
    };
    for (const wchar_t* psz = pszSQL; *psz != 0; ++psz) {
        if (psz != pszSQL && bWordChar(psz[-1])) continue;
        for (const wchar_t* pszWord : lWords) {
            size_t n = 0;
            while (pszWord[n] != 0 && psz[n] != 0 && (psz[n] & ~0x20) == pszWord[n]) ++n;
            if (pszWord[n] == 0 && !bWordChar(psz[n])) return true;
        }
    }
    return false;
}

void CNAConnectionDescription::_CloseTransactions() {
    CNATransaction* pclTransaction = m_pclTransaction;
    m_pclTransaction = nullptr;
    if (pclTransaction) pclTransaction->nRelease();
}

CNATransaction* CNAConnectionDescription::pclAllocTransaction() {
    return new (std::nothrow) CNATransaction(this);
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

namespace {

// The quoted savepoint name of an inner transaction level: made of the level alone, so that names
// given by the program never reach the SQL text and two levels never share a savepoint.
CTString __clSavepoint(const wchar_t* pszInstruction, int nLevel) {
    CTString clSQL(pszInstruction);
    clSQL.AddPrintf(L" \"pgnative_level_%d\"", nLevel);
    return clSQL;
}

}  // namespace

int CNAConnectionDescription::bTransactionSavepointDirect(CNAError* pclError, int nLevel) {
    return bExecuteQueryNoResult(pclError, __clSavepoint(L"SAVEPOINT", nLevel).pszGet());
}

int CNAConnectionDescription::bTransactionReleaseDirect(CNAError* pclError, int nLevel) {
    return bExecuteQueryNoResult(pclError, __clSavepoint(L"RELEASE SAVEPOINT", nLevel).pszGet());
}

int CNAConnectionDescription::bTransactionRollBackToDirect(CNAError* pclError, int nLevel) {
    // One round trip: the return to the savepoint, then its release, which ends the level.
    CTString clSQL = __clSavepoint(L"ROLLBACK TO SAVEPOINT", nLevel);
    clSQL.Add(L"; ");
    clSQL.Add(__clSavepoint(L"RELEASE SAVEPOINT", nLevel).pszGet());
    return bExecuteQueryNoResult(pclError, clSQL.pszGet());
}

const char* CNAConnectionDescription::s_pszWriteSavepointSQL(eWRITESAVEPOINT eStep) {
    static constexpr const char* kapszSQL[] = {
        "SAVEPOINT \"pgnative_write\"",
        "ROLLBACK TO SAVEPOINT \"pgnative_write\"; RELEASE SAVEPOINT \"pgnative_write\"",
        "RELEASE SAVEPOINT \"pgnative_write\""};
    return kapszSQL[eStep];
}

int CNAConnectionDescription::bWriteSavepointDirect(CNAError* pclError, eWRITESAVEPOINT eStep) {
    const CTString clSQL(s_pszWriteSavepointSQL(eStep));
    return bExecuteQueryNoResult(pclError, clSQL.pszGet());
}

eSERVERTRANSACTION CNAConnectionDescription::eGetServerTransaction() {
    return NA_SERVERTRANSACTION_UNKNOWN;
}

void CNAConnectionDescription::_CancelRecordLock(CNATransaction* /*pclTransaction*/) {}

// --- Statements on the connection ------------------------------------------------------------------

namespace {

// A new direct statement of the driver's SQL driver on the connection, with the caller's
// reference; null when none can be made.
CNAStatementSQL* __pclNouvelleRequete(CNAConnectionDescription* pclConnexion, CNAError* pclError) {
    CNADriverSQL* pclDriverSQL =
        CNADriver::s_pclDriver ? CNADriver::s_pclDriver->pclGetDriverSQL(pclError) : nullptr;
    if (pclDriverSQL == nullptr) return nullptr;
    CNAStatementSQL* pclRequete = pclDriverSQL->pclAllocStatementSQL(pclConnexion, pclError);
    if (pclRequete) pclRequete->AddRef();
    return pclRequete;
}

}  // namespace

CNAStatementSQL* CNAConnectionDescription::_pclNewStatementSQL(CNAError* pclError) {
    return __pclNouvelleRequete(this, pclError);
}

int CNAConnectionDescription::bExecuteQueryNoResult(CNAError* pclError, const wchar_t* pszSQL) {
    CNAStatementSQL* pclRequete = __pclNouvelleRequete(this, pclError);
    if (pclRequete == nullptr) return 0;
    const int bOk = pclRequete->bExecuteDirect(pszSQL, nullptr, static_cast<NA_WRITEPARSEFLAGS>(0), pclError);
    pclRequete->nRelease();
    return bOk;
}

int CNAConnectionDescription::bExecuteQueryIgnoreResult(CNAError* pclError, const wchar_t* pszSQL) {
    return bExecuteQueryNoResult(pclError, pszSQL);
}

int CNAConnectionDescription::bGetRequestedValue(CNAError* pclError, CAny* pclValue, int nColumn,
                                                 const wchar_t* pszSQL) {
    CNAStatementSQL* pclRequete = __pclNouvelleRequete(this, pclError);
    if (pclRequete == nullptr) return 0;
    const int bOk = pclRequete->bGetRequestedValue(pclValue, nColumn, pszSQL, pclError);
    pclRequete->nRelease();
    return bOk;
}

int CNAConnectionDescription::bGetRequestedValueString(CNAError* pclError, CTString* pclText, int nColumn,
                                                       const wchar_t* pszSQL) {
    CAny clValeur;
    const int bOk = bGetRequestedValue(pclError, &clValeur, nColumn, pszSQL);
    if (!bOk || pclText == nullptr) return bOk;
    if (VG_bSucces(clValeur.nCastTo(VG_PSTRW, nullptr, 0)) && clValeur.nGetType() == VG_PSTRW &&
        !clValeur.bEstNull()) {
        const wchar_t* psz = nullptr;
        clValeur.clGetIntern().nGetPCWSTR(&psz);
        pclText->Set(psz);
    }
    return bOk;
}

int CNAConnectionDescription::bSQLBloque(CNAError* pclError, const wchar_t* pszTable) {
    CTString clSQL(L"LOCK TABLE ");
    // The table's name is quoted as everywhere else: the table the driver created under it is the
    // one locked, and the name cannot carry a statement of its own.
    if (pszTable != nullptr && *pszTable != 0) {
        CTString clTable;
        bFormatTableName(pclError, pszTable, &clTable);
        clSQL.Add(clTable.pszGet());
    }
    return bExecuteQueryNoResult(pclError, clSQL.pszGet());
}

int CNAConnectionDescription::bSQLBloque(CNAError* pclError, ISQLParserInformation* /*piParser*/) {
    // The server has no lock on the rows of a parsed query: the caller is told so, not left with a
    // failure that says nothing.
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_UNSUPPORTED, 1, 18, this, nullptr, nullptr, 8u);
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

int CNAConnectionDescription::bDBTypeServerTextAsBytes(int /*nDBType*/) const {
    return 0;
}

eNA_SERVERVALUE CNAConnectionDescription::eDBTypeServerValue(int /*nDBType*/) const {
    return NA_SV_PLAIN;
}

const wchar_t* CNAConnectionDescription::pszSelectConversion(eNA_SERVERVALUE /*eServerValue*/,
                                                             eNA_ITEMTYPE /*eItemType*/) const {
    return nullptr;
}

int CNAConnectionDescription::bItemCoarserThanColumn(const CNAColumn* /*pclColumn*/) const {
    return 0;
}

int CNAConnectionDescription::bKeepsServerText(const CNAColumn* /*pclColumn*/, int /*bKey*/,
                                               uint32_t* /*pnPlain*/) const {
    return 0;
}

int CNAConnectionDescription::bInstantToWrite(const CNAColumn* /*pclColumn*/,
                                              const std::wstring& /*sServerText*/, const CAny& /*clValue*/,
                                              std::wstring* /*psText*/) const {
    return 0;
}

int CNAConnectionDescription::bItemValueRange(const CNAColumn* /*pclColumn*/, const CAny* /*pclValue*/,
                                              STItemValueRange* /*pst*/) const {
    return 0;
}

const wchar_t* CNAConnectionDescription::pszSelectConversionBefore(eNA_SERVERVALUE /*eServerValue*/,
                                                                   eNA_ITEMTYPE /*eItemType*/) const {
    return nullptr;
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

int CNAConnectionDescription::_bCheckClientLibraryWanted(CNAError* pclError) {
    const CTString& clVoulue = m_clClientLibraryOption;
    if (clVoulue.nTaille() == 0 || clVoulue.bEstEgalI(m_csClientLibrary)) return 1;
    auto pszFichier = [](const CTString& cl) {
        const wchar_t* psz = cl.pszGet();
        for (const wchar_t* p = psz; *p; ++p)
            if (*p == L'/' || *p == L'\\') psz = p + 1;
        return psz;
    };
    // A bare file name asks for any copy of that library.
    if (pszFichier(clVoulue) == clVoulue.pszGet()) {
        const CTString clChargee(pszFichier(m_csClientLibrary));
        if (clChargee.bEstEgalI(clVoulue)) return 1;
    }
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, 1, 17, this, nullptr, nullptr, 74u, L"PostgreSQL",
                           m_csClientLibrary.pszGet(), clVoulue.pszGet());
    return 0;
}
