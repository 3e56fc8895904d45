/*
 * Implements the driver object that the runtime calls to open connections, reach tables, run
 * queries and keep contexts. Connections, tables and contexts live in three keyed tables of
 * reference-counted objects; a table's key contains its connection's key, and a query's key adds
 * the context's ID. A typical call looks up or creates the connection from its key, does the work
 * and gives the reference back through nReleaseConnection, which may end the session once the
 * keyed table alone holds it. The runtime's opens are counted apart and hold a reference until
 * their close. Some allocation methods return null.
 */
#include "driver/driver.h"

#include <new>

#include "access/data_access.h"
#include "access/id_auto.h"
#include "driver/connection_description.h"
#include "driver/context.h"
#include "driver/data_source_description.h"
#include "driver/driver_sql.h"
#include "driver/item_description.h"
#include "sql/na_command.h"
#include "sql/na_parameter.h"
#include "statement/convert_variant.h"
#include "statement/na_column.h"
#include "statement/sql_column.h"
#include "statement/statement_sql.h"
#include "driver/host_call.h"
#include "interfaces/INAConnectionDescription.h"
#include "interfaces/INAContext.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/sql_parser.h"
#include "interfaces/vm_values.h"
#include "postgresql/function_loader.h"
#include "toolkit/cstring_locale.h"
#include "toolkit/main_commun.h"
#include "toolkit/utf8_work_text.h"
#include "utilities/sha.h"
#include "toolkit/error_table.h"
#include "toolkit/messages.h"
#include "values/any.h"

void* CNADriver::s_hDllHandle = nullptr;
uint32_t CNADriver::s_nID_ZTKQ = 0;
uint32_t CNADriver::s_nID_ZTSQL = 0;
// Static callers reach the driver through this pointer. The destructor clears it if it still
// points at the object being destroyed, so a second driver would not lose its entry.
CNADriver* CNADriver::s_pclDriver = nullptr;
// Initialised by g_NAInitModule and destroyed by g_NATermModule, so it is usable between those two
// calls.
CRecursiveMutex CNADriver::m_gstDriverCriticalSection;

int gnNbInitialisation = 0;

namespace {
// Source-file number of the driver's raise sites.
constexpr int knFichierDriver = 5;
// Unsupported operation.
constexpr unsigned knErreurNonSupportee = 8;
// "La connexion <%1!s!> n'est pas une connexion valide."
constexpr unsigned knErreurConnexionInvalide = 14;
// Names compare as logical names: case and accents ignored.
constexpr unsigned knCompareLogique = 3;
// "Le fichier <%1!s!> n'existe pas."
constexpr unsigned knErreurFichierInexistant = 30;
// The number the runtime asks for the SQL driver's interface.
constexpr int knInterfaceDriverSQL = 1;

// The name the runtime gives the connection (its connection object's), null when it has none.
const wchar_t* __pszNomConnexion(INAConnectionDescription* piConnexion) {
    INAConnection* piObjet = piConnexion != nullptr ? piConnexion->piGetConnection() : nullptr;
    return piObjet != nullptr ? piObjet->pszGetName() : nullptr;
}

// A missing value is written as NULL, which keeps it apart from an empty one: a null user gives
// ";user id=NULL" and an empty user gives ";user id=". The separator is part of the name that the
// caller passes.
void __AjouteChamp(CTString* pcl, const wchar_t* pszNom, const wchar_t* pszValeur) {
    pcl->Add(pszNom);
    pcl->Add(L'=');
    pcl->Add(pszValeur != nullptr ? pszValeur : L"NULL");
}

// The lowercase hexadecimal SHA-256 digest of the text's UTF-8 bytes: a key may name a password
// without holding it.
void __AjouteEmpreinte(CTString* pcl, const wchar_t* pszMotDePasse) {
    static constexpr wchar_t kszHexa[] = L"0123456789abcdef";
    CUTF8Name clUTF8(pszMotDePasse);
    // When the conversion gives no text, zero bytes are hashed instead of passing null to strlen.
    const char* pszOctets = clUTF8.psz() != nullptr ? clUTF8.psz() : "";
    CSHA clSHA(CSHA::SHA_256);
    clSHA.AddData(reinterpret_cast<const unsigned char*>(pszOctets),
                  static_cast<unsigned>(strlen(pszOctets)));
    // SHA-256 produces 32 bytes, which become 64 characters in the key.
    unsigned char abyEmpreinte[32];
    clSHA.FinalDigest(abyEmpreinte);
    // The high half of a byte is written first: 0x3A becomes "3" and then "a".
    for (unsigned char by : abyEmpreinte) {
        pcl->Add(kszHexa[by >> 4]);
        pcl->Add(kszHexa[by & 0xF]);
    }
}

// nSite tells the raise sites apart: 1 and 2 for the two locks, 3 for the diagnosis, 4 for commit
// and 5 for rollback. A connection without a name gives an empty name in the message.
void __ErreurConnexionInvalide(CNAError* pclError, int nSite, INAConnectionDescription* piConnexion) {
    const wchar_t* pszNom = __pszNomConnexion(piConnexion);
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichierDriver, nSite, nullptr, nullptr, nullptr,
                           knErreurConnexionInvalide, pszNom != nullptr ? pszNom : L"");
}
}  // namespace

CNADriver::CNADriver() = default;

CNADriver::~CNADriver() {
    // Runs while s_pclDriver still points here, so code reached by the releases in _Term can still
    // find the driver.
    _Term();
    if (s_pclDriver == this) s_pclDriver = nullptr;
    for (auto& clLabel : m_aclLabels) clLabel.Vide();
}

void CNADriver::_Term() {
    // What depends on a connection goes first: contexts with their data accesses, then table
    // objects, which know their connection, and the connections after them.
    m_clContexts.SupprimeTout();
    g_DataAccessesChanged();
    m_clTables.SupprimeTout();
    // Every connection leaves (the table releases its reference and frees its key), and with it the
    // opens the runtime did not close: nothing of a connection outlives its driver.
    for (auto& [pclConnexion, nOuvertures] : m_mapOuvertures) {
        for (int i = 0; i < nOuvertures; ++i) const_cast<CNAConnectionDescription*>(pclConnexion)->nRelease();
    }
    m_mapOuvertures.clear();
    m_clConnexions.SupprimeTout();
    // Gives back the reference that pclGetDriverSQL took when it created the SQL driver.
    if (m_pclDriverSQL != nullptr) m_pclDriverSQL->nRelease();
    m_pclDriverSQL = nullptr;
    _BeforeDeath();
}

// --- INADriver: references and interfaces ------------------------------------------------------

void CNADriver::ExternalAddRef() {
    ++m_nExternalRefCount;
}

int CNADriver::nExternalRelease() {
    // The count is copied because the object, and the member with it, is gone after the delete.
    // Once 0 comes back the caller must not use the driver again.
    const int nCount = --m_nExternalRefCount;
    if (nCount == 0) delete this;
    return nCount;
}

INAVersion* CNADriver::piGetInterface(int nInterface) {
    // Interface 1 is the SQL driver; the runtime takes a reference of its own on it.
    if (nInterface != knInterfaceDriverSQL) return nullptr;
    CNADriverSQL* pclDriverSQL = pclGetDriverSQL();
    if (pclDriverSQL == nullptr) return nullptr;
    pclDriverSQL->ExternalAddRef();
    return pclDriverSQL;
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

int CNADriver::bOpenConnection(INAConnectionDescription* piConnexion, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    // Finds or creates the connection and holds it for this call. On success _bOpenConnection
    // takes a second reference, which lasts until the runtime's matching close.
    CNAConnectionDescription* pclConnexion = _pclGetConnection(piConnexion);
    if (pclConnexion == nullptr) return clCall.nEnd(0);
    const int bResultat = _bOpenConnection(pclConnexion, clCall.pclGetError());
    // A plain release: the open must not close what it just opened.
    pclConnexion->nRelease();
    return clCall.nEnd(bResultat);
}

int CNADriver::bCloseConnection(INAConnectionDescription* piConnexion, INAError*& /*rpiError*/) {
    CNAHostCallGuard clGuard(true);
    // A lookup without creation: closing a connection that the driver does not know is simply a
    // success.
    CNAConnectionDescription* pclConnexion = _pclFindConnection(piConnexion);
    if (pclConnexion == nullptr) return 1;
    // The first release gives back the lookup's reference, the second the one held by the counted
    // open. After a single open there are three references: table, open and lookup. They fall to
    // 2, _bCountClose asks for the close, and the second release leaves the table's alone, where
    // the session can end.
    if (nReleaseConnection(pclConnexion) > 0 && _bCountClose(pclConnexion)) nReleaseConnection(pclConnexion);
    return 1;
}

// --- INADriver: tables and descriptions ----------------------------------------------------------

INATable* CNADriver::piGetTable(INAConnectionDescription* piConnexion, INADataSourceDescription* piSource,
                                INAError*& rpiError) {
    CNAHostCall clCall(rpiError, false);
    return clCall.ptEnd<INATable>(piGetTable(piConnexion, piSource, clCall.pclGetError()));
}

CNATable* CNADriver::piGetTable(INAConnectionDescription* piConnexion, INADataSourceDescription* piSource,
                                CNAError* pclError) {
    CNAHostCallGuard clGuard(true);
    // The connection object is found or created but not opened here, so having a table object does
    // not mean that a session exists.
    CNAConnectionDescription* pclConnexion = _pclGetConnection(piConnexion);
    if (pclConnexion == nullptr) return nullptr;
    CNATable* pclTable = _pclGetTable(piSource, pclConnexion, pclError);
    nReleaseConnection(pclConnexion);
    if (pclTable == nullptr) return nullptr;
    // The runtime's reference replaces the lookup's.
    pclTable->ExternalAddRef();
    pclTable->nRelease();
    return pclTable;
}

INADataSourceDescription* CNADriver::piGetTableDesc(const wchar_t* pszTable,
                                                    INAConnectionDescription* piConnexion,
                                                    INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    CNAError* pclError = clCall.pclGetError();
    CNAConnectionDescription* pclConnexion = _pclGetConnection(piConnexion);
    if (pclConnexion == nullptr) return clCall.ptEnd<INADataSourceDescription>(nullptr);
    INADataSourceDescription* piSource = nullptr;
    // Opens the session on demand. If that fails, piSource stays null and the reason is in the
    // call's error.
    if (pclConnexion->bIsOpen() || pclConnexion->bOpen(pclError))
        piSource = _piGetTableDesc(pszTable, pclConnexion, pclError);
    // May end the session again if nothing but the driver's table still holds the connection, for
    // instance when the runtime made no open of its own.
    nReleaseConnection(pclConnexion);
    return clCall.ptEnd(piSource);
}

int CNADriver::bTableExists(int* pbExiste, const wchar_t* pszTable, INAConnectionDescription* piConnexion,
                            INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    CNAError* pclError = clCall.pclGetError();
    // Set before anything can fail, so the caller reads 0 whenever the question could not be
    // answered.
    if (pbExiste != nullptr) *pbExiste = 0;
    CNAConnectionDescription* pclConnexion = _pclGetConnection(piConnexion);
    if (pclConnexion == nullptr) return clCall.nEnd(0);
    int bResultat = pclConnexion->bOpen(pclError);
    if (bResultat) bResultat = _bTableExists(pbExiste, pszTable, pclConnexion, pclError);
    nReleaseConnection(pclConnexion);
    return clCall.nEnd(bResultat);
}

int CNADriver::bSupprimeFichier(INAContext* piContext, INAConnectionDescription* piConnexion,
                                const wchar_t* pszTable, INADataSourceDescription* piSource,
                                INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    CNAError* pclError = clCall.pclGetError();
    CNAConnectionDescription* pclConnexion = _pclGetConnection(piConnexion);
    if (pclConnexion == nullptr) return clCall.nEnd(0);
    int bResultat = pclConnexion->bOpen(pclError);
    if (bResultat && piSource != nullptr) {
        CNATable* pclTable = _pclGetTable(piSource, pclConnexion, pclError);
        bResultat = pclTable != nullptr ? pclTable->bSupprimeFichier(piContext, pclError) : 0;
        // Goes through nReleaseTable, so a table object that nobody else holds also leaves
        // m_clTables.
        if (pclTable != nullptr) nReleaseTable(pclTable);
    } else if (bResultat) {
        // Without a description the file cannot be known: only its name is checked.
        CTString clNom;
        pclConnexion->bFormatTableName(pclError, pszTable, &clNom);
        // The result is 0 even for a well-formed name, since nothing was deleted.
        bResultat = 0;
    }
    nReleaseConnection(pclConnexion);
    return clCall.nEnd(bResultat);
}

// --- INADriver: transactions ---------------------------------------------------------------------

int CNADriver::bTransactionBegin(INAConnectionDescription* piConnexion, const wchar_t* pszNom,
                                 INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    // Beginning a transaction may create the connection object. Ending one uses a lookup without
    // creation, and an unknown connection is an error there.
    CNAConnectionDescription* pclConnexion = _pclGetConnection(piConnexion);
    if (pclConnexion == nullptr) return clCall.nEnd(0);
    const int bResultat = pclConnexion->bTransactionBegin(clCall.pclGetError(), pszNom);
    nReleaseConnection(pclConnexion);
    return clCall.nEnd(bResultat);
}

int CNADriver::_bTransactionEnd(INAConnectionDescription* piConnexion, const wchar_t* pszNom, bool bCommit,
                                CNAError* pclError) {
    // Shared by commit and rollback. A transaction can end on a connection that the driver already
    // holds, so none is created here.
    CNAConnectionDescription* pclConnexion = _pclFindConnection(piConnexion);
    if (pclConnexion == nullptr) {
        __ErreurConnexionInvalide(pclError, bCommit ? 4 : 5, piConnexion);
        return 0;
    }
    const int bResultat = bCommit ? pclConnexion->bTransactionCommit(pclError, pszNom)
                                  : pclConnexion->bTransactionRollBack(pclError, pszNom);
    // Asked after a failed end as well as a successful one: the connection itself decides whether
    // its table objects are told that the transaction is over.
    if (pclConnexion->bTransactionEndCloseParse()) _SetTransactionTermined(pclConnexion);
    // A close asked while the transaction ran completes here.
    nReleaseConnection(pclConnexion);
    return bResultat;
}

int CNADriver::bTransactionCommit(INAConnectionDescription* piConnexion, const wchar_t* pszNom,
                                  INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    return clCall.nEnd(_bTransactionEnd(piConnexion, pszNom, true, clCall.pclGetError()));
}

int CNADriver::bTransactionRollBack(INAConnectionDescription* piConnexion, const wchar_t* pszNom,
                                    INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    return clCall.nEnd(_bTransactionEnd(piConnexion, pszNom, false, clCall.pclGetError()));
}

// --- INADriver: contexts -----------------------------------------------------------------------

int CNADriver::bQMode(INAContext* piContext, _eNA_QMODE eMode, INAError*& rpiError) {
    CNAHostCallGuard clGuard(true);
    int bResultat = 1;
    unsigned nPosition = 0;
    CNATable* pclTable = nullptr;
    // Each table is held during its call: a mode never ends a table.
    CRefArray<CNATable> tabTables;
    // The tables are collected first and called afterwards, so no call runs while m_clTables is
    // being walked and a change to it cannot disturb the walk.
    while (m_clTables.bParseTable(&nPosition, 0, &pclTable, nullptr)) {
        tabTables._AddRef(pclTable);
        tabTables.Ajoute(&pclTable);
    }
    for (int i = 0; i < tabTables.nGetNbElement(); ++i) {
        // A failure is remembered but does not stop the loop: the remaining tables still receive
        // the mode.
        if (!tabTables[i]->bQMode(piContext, eMode, rpiError)) bResultat = 0;
    }
    return bResultat;
}

int CNADriver::bCloseContext(INAContext* piContext, INAError*& /*rpiError*/) {
    CNAHostCallGuard clGuard(true);
    CNAContext* pclContext = pclFindContext(piContext);
    if (pclContext == nullptr) return 0;
    // Must come before the release: nReleaseContext takes a context out of the driver's table when
    // it has no data access left.
    pclContext->CloseAllDataAccess();
    nReleaseContext(piContext, pclContext);
    return 1;
}

int CNADriver::SetNextLogicalName(INAContext* piContext, const wchar_t* pszNom, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    // Creates the context if it is missing. A new context has no data access yet, so
    // nReleaseContext would remove it at once and the name with it.
    CNAContext* pclContext = pclGetContext(piContext, nullptr, clCall.pclGetError());
    if (pclContext == nullptr) return clCall.nEnd(0);
    pclContext->SetNextLogicalName(pszNom);
    // A plain release: the context keeps the name for the table that comes next.
    pclContext->nRelease();
    return 1;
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
    // Sets the type of the answer and lists no source. A null list is accepted and the call still
    // succeeds.
    if (pclListe != nullptr) pclListe->SetType(VG_PSTRW);
    return 1;
}

// --- INADriver: queries, catalogue lists, locks and diagnosis ------------------------------------

int CNADriver::bQExecuteRequeteSQL(INATable** ppiTable, INAContext* piContext, const wchar_t* pszRequete,
                                   INAConnectionDescription* piConnexion, ISQLParserInformation* piRequete,
                                   unsigned nFlags, const INAQueryExecution* piExecution,
                                   INAError*& rpiError) {
    // Bit 0x10: the runtime keeps the query's table object even when the query gives no result.
    constexpr unsigned knGarderRequete = 0x10;
    CNAHostCall clCall(rpiError, true);
    CNAError* pclError = clCall.pclGetError();
    // Cleared first, so the runtime does not see a stale pointer when the call fails or the query
    // has no result.
    if (ppiTable != nullptr) *ppiTable = nullptr;
    CNAConnectionDescription* pclConnexion = _pclGetConnection(piConnexion);
    if (pclConnexion == nullptr) return clCall.nEnd(0);
    int bResultat = 0;
    // Looks for the object of the same text, context and connection, does not close it if found,
    // and creates one otherwise. A new object is not in m_clTables yet.
    CNATable* pclTable = _pclGetQuery(piContext, pszRequete, pclConnexion, 0, 1, pclError);
    if (pclTable != nullptr) {
        int bAvecResultat = 0;
        bResultat = pclTable->bExecuteQuery(&bAvecResultat, piContext, pszRequete, piRequete, nFlags,
                                            piExecution, pclError);
        // A query with a result enters m_clTables so that later calls find it by its key. Running
        // it again is harmless, because _AddTable leaves an entry that is already there.
        if (bResultat && bAvecResultat) {
            _AddTable(pclTable);
            if (ppiTable != nullptr) {
                pclTable->ExternalAddRef();
                *ppiTable = pclTable;
            }
        } else if (!(nFlags & knGarderRequete)) {
            // Reached after a failure or without a result. An object whose bound parameters were
            // already prepared is kept; otherwise it is closed and leaves m_clTables if it was
            // there.
            INAQueryParametersValue* piBind = pclTable->piGetQueryBindVariableNoRef();
            if (piBind == nullptr || !piBind->bQPrepareRequeteCalled()) _bReleaseTable(piContext, pclTable);
        }
        // Gives back the reference from _pclGetQuery. An object that was neither stored nor handed
        // to the runtime ends here.
        pclTable->nRelease();
    }
    nReleaseConnection(pclConnexion);
    return clCall.nEnd(bResultat);
}

int CNADriver::bFreeDataSource(INAContext* piContext, const wchar_t* pszRequete,
                               INAConnectionDescription* piConnexion, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    CNAConnectionDescription* pclConnexion = _pclGetConnection(piConnexion);
    if (pclConnexion == nullptr) return clCall.nEnd(0);
    int bResultat = 1;
    // Looks the query up without creating it, so freeing one that is unknown succeeds and does
    // nothing.
    CNATable* pclTable = _pclGetQuery(piContext, pszRequete, pclConnexion, 0, 0, clCall.pclGetError());
    if (pclTable != nullptr) {
        // Closed before it is released, because nReleaseTable may take away the last reference.
        bResultat = pclTable->bQFerme(piContext, clCall.pclGetError());
        nReleaseTable(pclTable);
    }
    nReleaseConnection(pclConnexion);
    return clCall.nEnd(bResultat);
}

int CNADriver::bGetTableList(CAny* pclListe, INAConnectionDescription* piConnexion, unsigned nFlags,
                             INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    // The two list methods that follow work the same way: the connection is found or created, an
    // internal method opens it and asks the SQL driver, and the release afterwards may end a
    // session opened just for the list.
    CNAConnectionDescription* pclConnexion = _pclGetConnection(piConnexion);
    if (pclConnexion == nullptr) return clCall.nEnd(0);
    const int bResultat = _bGetTableList(pclListe, pclConnexion, nFlags, clCall.pclGetError());
    nReleaseConnection(pclConnexion);
    return clCall.nEnd(bResultat);
}

int CNADriver::bGetDatabaseList(CXYString<wchar_t>* pclListe, INAConnectionDescription* piConnexion,
                                unsigned nFlags, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    CNAConnectionDescription* pclConnexion = _pclGetConnection(piConnexion);
    if (pclConnexion == nullptr) return clCall.nEnd(0);
    const int bResultat = _bGetDatabaseList(pclListe, pclConnexion, nFlags, clCall.pclGetError());
    nReleaseConnection(pclConnexion);
    return clCall.nEnd(bResultat);
}

int CNADriver::bGetLinkList(CAny* pclListe, const wchar_t* pszTable, INADataSourceDescription* piSource,
                            INAConnectionDescription* piConnexion, unsigned nFlags, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    CNAConnectionDescription* pclConnexion = _pclGetConnection(piConnexion);
    if (pclConnexion == nullptr) return clCall.nEnd(0);
    const int bResultat =
        _bGetLinkList(pclConnexion, pszTable, piSource, pclListe, nFlags, clCall.pclGetError());
    nReleaseConnection(pclConnexion);
    return clCall.nEnd(bResultat);
}

int CNADriver::bSQLFormatColonne(INAConnectionDescription* piConnexion, CAny* pclResultat,
                                 INAError*& rpiError) {
    CNAHostCallGuard clGuard(true);
    CNADriverSQL* pclDriverSQL = pclGetDriverSQL();
    if (pclDriverSQL == nullptr) {
        // Without an SQL driver the runtime gets an answer that has its type but no content, and
        // the call counts as a success.
        if (pclResultat != nullptr) pclResultat->SetType(VG_PSTRW);
        return 1;
    }
    CNAConnectionDescription* pclConnexion = _pclFindConnection(piConnexion);
    // An unknown connection is passed on as serial number 0 instead of being created for this
    // question.
    const int nSerial = pclConnexion != nullptr ? pclConnexion->nGetSerial() : 0;
    // A plain release: asking for the type names never ends the connection.
    if (pclConnexion != nullptr) pclConnexion->nRelease();
    return pclDriverSQL->bGetColumnTypeList(pclResultat, nSerial, 0, rpiError);
}

template <class F>
int CNADriver::_nBloque(INAConnectionDescription* piConnexion, int nSite, INAError*& rpiError, F fnBloque) {
    CNAHostCall clCall(rpiError, true);
    CNAError* pclError = clCall.pclGetError();
    // Common frame of the two lock calls: it looks up the connection, opens it if needed and
    // passes it to fnBloque. The connection is not created when unknown; the error then carries
    // nSite to tell which call failed.
    CNAConnectionDescription* pclConnexion = _pclFindConnection(piConnexion);
    if (pclConnexion == nullptr) {
        __ErreurConnexionInvalide(pclError, nSite, piConnexion);
        return clCall.nEnd(0);
    }
    int bResultat = pclConnexion->bIsOpen() || pclConnexion->bOpen(pclError) ? 1 : 0;
    if (bResultat) bResultat = fnBloque(pclConnexion, pclError);
    // A plain release: locking does not end the connection.
    pclConnexion->nRelease();
    return clCall.nEnd(bResultat);
}

int CNADriver::bSQLBloqueTable(INAConnectionDescription* piConnexion, const wchar_t* pszTable,
                               INAError*& rpiError) {
    return _nBloque(piConnexion, 1, rpiError,
                    [&](CNAConnectionDescription* pclConnexion, CNAError* pclError) {
                        return pclConnexion->bSQLBloque(pclError, pszTable);
                    });
}

int CNADriver::bSQLBloqueRequete(INAConnectionDescription* piConnexion, ISQLParserInformation* piRequete,
                                 INAError*& rpiError) {
    return _nBloque(piConnexion, 2, rpiError,
                    [&](CNAConnectionDescription* pclConnexion, CNAError* pclError) {
                        return pclConnexion->bSQLBloque(pclError, piRequete);
                    });
}

int CNADriver::bQConnexionDiagnose(CAny* pclResultat, INAConnectionDescription* piConnexion,
                                   const wchar_t* pszTexte, unsigned nFlags, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    // Works on a known connection and does not open it here, so a closed one reaches bDiagnose
    // closed.
    CNAConnectionDescription* pclConnexion = _pclFindConnection(piConnexion);
    if (pclConnexion == nullptr) {
        __ErreurConnexionInvalide(clCall.pclGetError(), 3, piConnexion);
        return clCall.nEnd(0);
    }
    const int bResultat = pclConnexion->bDiagnose(clCall.pclGetError(), pclResultat, pszTexte, nFlags);
    nReleaseConnection(pclConnexion);
    return clCall.nEnd(bResultat);
}

// --- Internal operations -------------------------------------------------------------------------

int CNADriver::bBuildCnxIdentification(CTString* pclIdentification,
                                       INAConnectionDescription* piConnexion) const {
    // Builds the text that decides which descriptions share one connection object, so any
    // difference in a field gives a separate one. For instance, C1 on database db1 starts with
    // "Connection=C1" and contains ";Database=db1". Callers must check piConnexion for null first,
    // because it is used directly below.
    pclIdentification->Vide();
    __AjouteChamp(pclIdentification, L"Connection", __pszNomConnexion(piConnexion));
    __AjouteChamp(pclIdentification, L";Provider", piConnexion->pszGetProvider());
    __AjouteChamp(pclIdentification, L";ExtendedInformation", piConnexion->pszGetExtendedInfo());
    __AjouteChamp(pclIdentification, L";Data source", piConnexion->pszGetDataSource());
    // The database the description names in its own field: two descriptions that differ only
    // there reach two databases and cannot share a session.
    __AjouteChamp(pclIdentification, L";Database", piConnexion->pszGetDefaultDataBase());
    __AjouteChamp(pclIdentification, L";user id", piConnexion->pszGetUserName());
    const wchar_t* pszMotDePasse = piConnexion->pszGetPassword();
    // A null password gives ";password=NULL", while an empty one still gives a digest of 64
    // digits, so the two do not share a key.
    if (pszMotDePasse == nullptr) {
        __AjouteChamp(pclIdentification, L";password", nullptr);
    } else {
        pclIdentification->Add(L";password=");
        __AjouteEmpreinte(pclIdentification, pszMotDePasse);
    }
    // Any mode other than read is written as RW, so a description for reading gets its own
    // connection apart from one for writing.
    __AjouteChamp(pclIdentification, L";access",
                  static_cast<int>(piConnexion->eGetAccess()) == NA_ACCESSMODE_READ ? L"R" : L"RW");
    return 1;
}

CNADriverSQL* CNADriver::pclGetDriverSQL() {
    // Callers with and without the lock may ask at once: one SQL driver only, never a second one lost.
    CNAHostCallGuard clGuard(true);
    // Created at the first request. While _pclAllocDriverSQL gives null nothing is stored, so the
    // next call tries again, and callers have to accept null.
    if (m_pclDriverSQL == nullptr) {
        m_pclDriverSQL = _pclAllocDriverSQL();
        // The driver's own reference, given back when the driver ends.
        if (m_pclDriverSQL != nullptr) m_pclDriverSQL->AddRef();
    }
    return m_pclDriverSQL;
}

CNADriverSQL* CNADriver::s_pclGetDriverSQL() {
    return s_pclDriver != nullptr ? s_pclDriver->pclGetDriverSQL() : nullptr;
}

CNAConvertVariant* CNADriver::pclAllocVariant(CNAError* /*pclError*/,
                                              CNAConnectionDescription* pclConnexion) {
    return new CNAConvertVariant(pclConnexion);
}

CNAConvertVariant* CNADriver::pclAllocVariantRowID(CNAError* /*pclError*/,
                                                   CNAConnectionDescription* /*pclConnexion*/) {
    return nullptr;
}

CNAStmtDefine* CNADriver::pclAllocStmtBind(CNABind* pclBind, unsigned nIndex) const {
    return new CNAStmtDefine(pclBind, static_cast<int>(nIndex));
}

CNADataSourceDescription* CNADriver::pclAllocDataSourceDescription(
    CNAConnectionDescription* pclConnexion) const {
    // The nothrow form gives null when memory is short; callers test for it and record the memory
    // error themselves.
    return new (std::nothrow) CNADataSourceDescription(pclConnexion);
}

CNAContext* CNADriver::pclAllocContext() const {
    return new CNAContext;
}

CNADataAccess* CNADriver::pclAllocDataAccess(INADataSourceDescription* piSource,
                                             CNAConnectionDescription* pclConnexion,
                                             CNAError* pclError) const {
    return new (std::nothrow) CNADataAccess(piSource, pclConnexion, pclError);
}

CNAStatement* CNADriver::pclAllocStatement(CNADataAccess* /*pclDataAccess*/,
                                           CNAConnectionDescription* /*pclConnexion*/) const {
    return nullptr;
}

CNAColumn* CNADriver::pclAllocColumn(CNAError* /*pclError*/, INAItemDescription* piItem) const {
    // A record's columns read their values from the browse results: only the result column can.
    // Types unknown to the driver (0, 8 and beyond JSON) make none; a JSON item is a text like the
    // others. Enumeration and combination items have a column like any other: their slot bytes are
    // what the server stores (an integer, bytes), and without a column a file holding one could
    // not be opened at all.
    const int32_t nType = piItem != nullptr ? static_cast<int32_t>(piItem->eNAGetItemType()) : 0;
    // A null item has been given type 0 above and so makes no column either.
    if (nType < 1 || nType > NA_IT_JSON || nType == 8) return nullptr;
    return new (std::nothrow) CNASQLColumn(piItem);
}

CNACommand* CNADriver::pclAllocCommand(CNAConnectionDescription* pclConnexion) const {
    return new CNACommand(pclConnexion);
}

CNAError* CNADriver::pclAllocError() {
    return new CNAError;
}

CNAIDAuto* CNADriver::pclAllocIDAuto() {
    return new (std::nothrow) CNAIDAuto();
}

CNADataSourceDescription* CNADriver::_pclGetTableDesc(const wchar_t* pszTable,
                                                      CNAConnectionDescription* pclConnexion,
                                                      CNAError* pclError) {
    CNADataSourceDescription* pclSource = pclAllocDataSourceDescription(pclConnexion);
    if (pclSource == nullptr) {
        g_SetNoMemoryError(pclError);
        return nullptr;
    }
    // The caller receives this reference and must give it back. If the description cannot be read,
    // releasing it at once frees the object and null comes back with the error.
    pclSource->AddRef();
    if (!pclSource->bInitDataSourceDescriptionFromDB(pszTable, 0, pclError)) {
        pclSource->nRelease();
        return nullptr;
    }
    return pclSource;
}

CNAParameter* CNADriver::pclAllocParameter(CNAConvertVariant* pclVariant, uint64_t nPosition, unsigned nFlags,
                                           const wchar_t* pszNom) {
    return new CNAParameter(pclVariant, nPosition, nFlags, pszNom);
}

void CNADriver::CancelRecordLock(INAConnectionDescription* piConnexion, CNATransaction* pclTransaction) {
    CNAHostCallGuard clGuard(true);
    CRefArray<CNATable> tabTables;
    unsigned nPosition = 0;
    CNATable* pclTable = nullptr;
    // Same order as in bQMode: hold the tables first, call them after the walk, so that a call
    // cannot disturb the walk or lose the table it runs on.
    while (m_clTables.bParseTable(&nPosition, 0, &pclTable, nullptr)) {
        tabTables._AddRef(pclTable);
        tabTables.Ajoute(&pclTable);
    }
    for (int i = 0; i < tabTables.nGetNbElement(); ++i)
        tabTables[i]->CancelRecordLock(piConnexion, pclTransaction);
}

bool CNADriver::bFindServerTextsOfRecord(const CNAKQRecord* pclRecord, CNARecordServerTexts* pclTexts) {
    CNAHostCallGuard clGuard(true);
    if (pclRecord == nullptr) return false;
    unsigned nPosition = 0;
    CNATable* pclTable = nullptr;
    while (m_clTables.bParseTable(&nPosition, 0, &pclTable, nullptr)) {
        if (!pclTable->bFindServerTextsOfRecord(pclRecord, pclTexts)) continue;
        // The walk is left before its end, so it is stopped explicitly. The same is done wherever
        // a loop over these tables returns early; a loop that runs until bParseTable gives 0 does
        // without.
        m_clTables.StopParsing();
        return true;
    }
    return false;
}

CNAItemDescription* CNADriver::pclAllocItemDescription() {
    return new CNAItemDescription;
}

CNAConnectionDescription* CNADriver::_pclAllocConnectionDescription(
    const wchar_t* /*pszIdentification*/, INAConnectionDescription* /*piConnexion*/) {
    // With this body no new connection is made: _pclAddConnection gets null, and _pclGetConnection
    // can give just the connections that are already in the table.
    return nullptr;
}

CNATable* CNADriver::_pclAllocTable(const wchar_t* pszIdentification, INADataSourceDescription* piSource,
                                    CNAConnectionDescription* pclConnexion, CNAError* /*pclError*/) {
    return new CNATable(pszIdentification, piSource, pclConnexion);
}

CNADriverSQL* CNADriver::_pclAllocDriverSQL() {
    return nullptr;
}

int CNADriver::_bGetDatabaseList(CXYString<wchar_t>* pclListe, CNAConnectionDescription* pclConnexion,
                                 unsigned nFlags, CNAError* pclError) {
    CNADriverSQL* pclDriverSQL = pclGetDriverSQL();
    // The open is tested last, so no session starts when there is no SQL driver or no list to
    // fill. In those two cases the result is 0 without an error being added here.
    if (pclDriverSQL == nullptr || pclListe == nullptr || !pclConnexion->bOpen(pclError)) return 0;
    return pclDriverSQL->bGetDatabaseList(pclListe, pclConnexion, nFlags, pclError);
}

int CNADriver::_bGetTableList(CAny* pclListe, CNAConnectionDescription* pclConnexion, unsigned nFlags,
                              CNAError* pclError) {
    CNADriverSQL* pclDriverSQL = pclGetDriverSQL();
    if (pclDriverSQL == nullptr || pclListe == nullptr || !pclConnexion->bOpen(pclError)) return 0;
    return pclDriverSQL->bGetTableList(pclListe, pclConnexion, nullptr, nFlags, pclError);
}

int CNADriver::_bTableExists(int* pbExiste, const wchar_t* pszTable, CNAConnectionDescription* pclConnexion,
                             CNAError* pclError) {
    // Existence is tested by reading the table's description, which is dropped straight away. A
    // null description with error 30 means that the table is missing: the result is 1 and
    // *pbExiste is 0. With another error, or without an error object, the result is 0.
    CNADataSourceDescription* pclSource = _pclGetTableDesc(pszTable, pclConnexion, pclError);
    if (pbExiste != nullptr) *pbExiste = pclSource != nullptr ? 1 : 0;
    if (pclSource != nullptr) {
        pclSource->nRelease();
        return 1;
    }
    // A missing table is an answer, not a failure; any other error stands.
    return pclError != nullptr && pclError->nGetUserErrorCode() == knErreurFichierInexistant ? 1 : 0;
}

int CNADriver::_bGetLinkList(CNAConnectionDescription* pclConnexion, const wchar_t* pszTable,
                             INADataSourceDescription* piSource, CAny* pclListe, unsigned nFlags,
                             CNAError* pclError) {
    CNADriverSQL* pclDriverSQL = pclGetDriverSQL();
    if (pclDriverSQL == nullptr || pclListe == nullptr || !pclConnexion->bOpen(pclError)) return 0;
    return pclDriverSQL->bGetLinkList(pclListe, pclConnexion, pszTable, piSource, nFlags, pclError);
}

// --- Services ------------------------------------------------------------------------------------

CNAConvertVariant* CNADriver::pclGetNewVariant_NV_Any(CNAError* pclError,
                                                      CNAConnectionDescription* pclConnexion,
                                                      CNAColumn* pclColonne, unsigned short nTypeValeur) {
    CNAConvertVariant* pclVariant = pclAllocVariant(pclError, pclConnexion);
    if (pclVariant == nullptr) return nullptr;
    // The column, when there is one, sets up the variant and receives the type as a parameter;
    // otherwise the type alone decides.
    if (pclColonne != nullptr)
        pclColonne->bInitVariant_NV_Any(pclVariant, nTypeValeur);
    else
        pclVariant->InitTypeVariantAny(nTypeValeur, 0);
    return pclVariant;
}

CNAConvertVariant* CNADriver::pclGetNewVariant_NV_Any(CNAError* pclError,
                                                      CNAConnectionDescription* pclConnexion,
                                                      CNAColumn* pclColonne, const CAny* pclValeur) {
    CNAConvertVariant* pclVariant = pclAllocVariant(pclError, pclConnexion);
    if (pclVariant == nullptr) return nullptr;
    if (!bInitNewVariant_NV_Any(pclError, pclVariant, pclColonne, pclValeur)) {
        // Nothing is left behind when the value cannot be taken.
        pclVariant->AddRef();
        // A new variant has no reference yet. Taking one and giving it back brings the count from
        // 0 to 1 and back to 0, which frees it.
        pclVariant->nRelease();
        return nullptr;
    }
    return pclVariant;
}

int CNADriver::bInitNewVariant_NV_Any(CNAError* pclError, CNAConvertVariant* pclVariant,
                                      CNAColumn* pclColonne, const CAny* pclValeur) {
    // The value's own type counts when there is no column. With a column, or without a value, type
    // 0 is passed.
    const unsigned short nType = pclColonne != nullptr || pclValeur == nullptr ? 0 : pclValeur->wGetType();
    if (pclColonne != nullptr)
        pclColonne->bInitVariant_NV_Any(pclVariant, nType);
    else
        pclVariant->InitTypeVariantAny(nType, 0);
    // No value is a valid case: the variant is set up but left without one, and the result is 1.
    return pclValeur == nullptr || pclVariant->bSetValue(pclValeur, pclError) ? 1 : 0;
}

CNAParameter* CNADriver::pclAllocParameter_col(CNAColumn* pclColonne, CNAConvertVariant* pclVariant,
                                               uint64_t nPosition, unsigned nFlags, const wchar_t* pszNom) {
    CNAParameter* pclParametre = pclAllocParameter(pclVariant, nPosition, nFlags, pszNom);
    if (pclParametre != nullptr) pclParametre->SetColum(pclColonne);
    return pclParametre;
}

INADataSourceDescription* CNADriver::_piGetTableDesc(const wchar_t* pszTable,
                                                     CNAConnectionDescription* pclConnexion,
                                                     CNAError* pclError) {
    // Turns an internal description into one for the runtime. A null result passes through, with
    // the error already set by _pclGetTableDesc.
    CNADataSourceDescription* pclSource = _pclGetTableDesc(pszTable, pclConnexion, pclError);
    if (pclSource == nullptr) return nullptr;
    // The runtime's reference replaces the internal one.
    pclSource->ExternalAddRef();
    pclSource->nRelease();
    return pclSource;
}

void CNADriver::g_SetNoMemoryError(CNAError* pclError) {
    if (pclError == nullptr) return;
    _CXErrorModule39 clRecord;
    clRecord.SetErrorNoMemory();
    pclError->AddError(NA_ERRORTYPE_GENERIC, &clRecord, nullptr);
}

void CNADriver::g_GenerateItemName(CTString* pclNom, int n) {
    // The number starts at 1000: n = 0 gives Expr1000 and n = 5 gives Expr1005.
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
    // The order is fixed by the callers: pszGetLabel counts from 1, so label 3 is the third entry
    // here. Inserting an entry would shift the labels after it.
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
    // The first label shows whether the texts are loaded. It has a message number and a built-in
    // text, so it cannot stay empty after one run, and later dumps return here.
    if (m_aclLabels[0].nTaille() != 0) return;
    for (int i = 0; i < knNbLabels; ++i) {
        const STLabel& stLabel = kastLabels[i];
        // Such a label stays completely empty, without the space that the others get at the end.
        if (stLabel.nMessage == 0) continue;
        // The built-in text is used both when the message cannot be loaded and when it loads as an
        // empty string.
        if (!DLLRES_bLoadString(&gstMyModuleInfo39, stLabel.nMessage, &m_aclLabels[i]) ||
            m_aclLabels[i].nTaille() == 0)
            m_aclLabels[i] = stLabel.pszDefaut;
        // Separates the label from the value that the dump writes right after it.
        m_aclLabels[i].Add(L' ');
    }
}

const wchar_t* CNADriver::pszGetLabel(int n) const {
    // Positions run from 1 to knNbLabels. Outside that range the answer is an empty text and not
    // null, so callers can add it without a test.
    if (n < 1 || n > knNbLabels) return L"";
    return m_aclLabels[n - 1].pszGet();
}

int CNADriver::bGetQueryDump(CTString* pclDump, const wchar_t* pszRequete, CTabValParser* pclParametres,
                             uint32_t nMaxParametres) {
    if (pclDump == nullptr) return 0;
    // Has to come before the first pszGetLabel, since the labels are empty until they are loaded.
    InitQueryDumpRessources();
    const int32_t nParametres = pclParametres != nullptr ? pclParametres->nGetNbValeur() : 0;
    pclDump->Set(pszGetLabel(1));
    pclDump->Add(pszRequete != nullptr ? pszRequete : L"");
    pclDump->Add(L"\r\n");
    pclDump->Add(pszGetLabel(2));
    // Writes the full number of parameters, even when fewer are listed. With 12 parameters and a
    // limit of 10, the dump says 12 and shows 10.
    pclDump->AddI4(nParametres);
    pclDump->Add(L"\r\n");
    for (int32_t i = 0; i < nParametres && static_cast<uint32_t>(i) < nMaxParametres; ++i) {
        uint16_t wType = 0;
        unsigned char abyZone[VG_TAILLE_ZONE] = {};
        CAny clValeur;
        const bool bValeur = pclParametres->bGetValeur(i, &wType, abyZone) != 0;
        // The value area is the dump's from here on, read or not.
        if (bValeur) clValeur.__TransfertValeurInterne(wType, abyZone);
        pclDump->Add(pszGetLabel(3));
        pclDump->AddI4(i + 1);
        pclDump->Add(L"\t");
        pclDump->Add(pszGetLabel(4));
        pclDump->Add(L"= ");
        // The mask removes flag bits such as VG_FLAG_NULL, which leaves the plain type number.
        pclDump->AddI4(static_cast<int32_t>(wType & VG_MASQUE_TYPE));
        pclDump->Add(L"\t");
        CXYString<wchar_t> clTexte;
        // Null is tested on the flag before any conversion. A value that converts is shown between
        // angle brackets; one that could not be read or converted gives the message of label 7 and
        // the dump goes on.
        if (bValeur && (wType & VG_FLAG_NULL) != 0) {
            pclDump->Add(pszGetLabel(6));
            pclDump->Add(L"= <NULL>");
        } else if (bValeur && clValeur.__nFillString(clTexte, nullptr) == VG_OK) {
            pclDump->Add(pszGetLabel(6));
            pclDump->Add(L"= <");
            pclDump->Add(clTexte.pszGet() != nullptr ? clTexte.pszGet() : L"");
            pclDump->Add(L">");
        } else {
            pclDump->Add(pszGetLabel(7));
        }
        pclDump->Add(L"\r\n");
    }
    return 1;
}

// --- Connections -------------------------------------------------------------------------------

CNAConnectionDescription* CNADriver::_pclFindConnection(INAConnectionDescription* piConnexion) {
    // The key is computed from the description's content, so two different runtime objects with
    // the same fields lead to the same connection.
    if (piConnexion == nullptr) return nullptr;
    CTString clKey;
    bBuildCnxIdentification(&clKey, piConnexion);
    return _pclFindConnection(clKey.pszGet());
}

CNAConnectionDescription* CNADriver::_pclFindConnection(const wchar_t* pszKey) {
    // A hit comes back with a reference. The callers here either release it or hand it on to their
    // own caller.
    return m_clConnexions.pRecherche(pszKey);
}

CNAConnectionDescription* CNADriver::_pclGetConnection(INAConnectionDescription* piConnexion) {
    if (piConnexion == nullptr) return nullptr;
    CTString clKey;
    bBuildCnxIdentification(&clKey, piConnexion);
    CNAConnectionDescription* pclConnexion = _pclFindConnection(clKey.pszGet());
    if (pclConnexion != nullptr) return pclConnexion;
    pclConnexion = _pclAddConnection(clKey.pszGet(), piConnexion);
    // The keyed table holds one reference on the new connection, and this one is the caller's. A
    // found and a created connection therefore come back under the same rule: one reference to
    // give back.
    if (pclConnexion != nullptr) pclConnexion->AddRef();
    return pclConnexion;
}

CNAConnectionDescription* CNADriver::_pclAddConnection(const wchar_t* pszKey,
                                                       INAConnectionDescription* piConnexion) {
    CNAConnectionDescription* pclConnexion = _pclAllocConnectionDescription(pszKey, piConnexion);
    if (pclConnexion == nullptr) return nullptr;
    // Stored under the connection's own identification, which is also the text that later lookups
    // and removals take from the object. If it cannot be stored, the object is dropped and the
    // caller gets null.
    if (!m_clConnexions.bAjoute(pclConnexion->pszGetIdentification(), pclConnexion)) {
        CInterf::g_Drop(pclConnexion);
        return nullptr;
    }
    return pclConnexion;
}

void CNADriver::_RemoveConnection(CNAConnectionDescription* pclConnexion) {
    CNAConnectionDescription* pclTrouvee = nullptr;
    const wchar_t* pszKey = pclConnexion->pszGetIdentification();
    // Removes the entry if it is this very object. Another connection may have taken the same key
    // meanwhile, and it must stay.
    if (!m_clConnexions.bGetElement(pszKey, &pclTrouvee, nullptr) || pclTrouvee != pclConnexion) return;
    // The open count goes first: removing the entry gives up the table's reference, which may
    // destroy the connection whose address is the key of this map.
    m_mapOuvertures.erase(pclConnexion);
    m_clConnexions.bSupprime(pszKey);
}

int CNADriver::_bOpenConnection(CNAConnectionDescription* pclConnexion, CNAError* pclError) {
    if (!pclConnexion->bOpen(pclError)) {
        // A later open builds a new connection; the failure is not fatal to the runtime.
        _RemoveConnection(pclConnexion);
        if (pclError != nullptr) pclError->SetErrorLevel(NA_ERRORLEVEL_NONFATAL);
        return 0;
    }
    // The open lets go of the driver lock while it waits, on the server or on another thread's open
    // of this connection; when that other open failed, it took the connection out of the table. An
    // open kept on a connection the table lost could never be closed by the runtime, and the next
    // verb would make a second session: the table takes it back, or, when a new connection took its
    // key meanwhile, this one's session ends and the open goes to the table's.
    const wchar_t* pszKey = pclConnexion->pszGetIdentification();
    CNAConnectionDescription* pclTable = nullptr;
    // If the key is free, this connection is put back and becomes the table's entry again. If the
    // key is taken, pclTable tells by whom; if the insertion fails, pclTable stays null.
    if (!m_clConnexions.bGetElement(pszKey, &pclTable, nullptr) &&
        m_clConnexions.bAjoute(pszKey, pclConnexion))
        pclTable = pclConnexion;
    if (pclTable != pclConnexion) {
        // What closing this surplus session reports goes into a throwaway error, so it does not
        // mix with the result of the open that follows.
        CNAError clIgnoree;
        pclConnexion->bClose(&clIgnoree);
        // Neither found nor stored means that the table could not take the entry, which is
        // reported as a lack of memory.
        if (pclTable == nullptr) {
            _CXErrorModule39 clRecord;
            clRecord.SetErrorNoMemory();
            if (pclError != nullptr) pclError->AddError(NA_ERRORTYPE_GENERIC, &clRecord, nullptr);
            return 0;
        }
        // bGetElement gives a pointer without a reference. One is held here because the nested
        // open may let go of the lock, and the connection could otherwise end meanwhile.
        pclTable->AddRef();
        // The nested call repeats the same checks for the table's connection and counts the open
        // there, so the runtime's later close finds it by its key.
        const int bRes = _bOpenConnection(pclTable, pclError);
        pclTable->nRelease();
        return bRes;
    }
    // A new open cancels a close requested earlier. It then takes one reference and adds one to
    // the count, which starts at 0 for a new entry: two opens give a count of 2 and two
    // references.
    pclConnexion->SetCloseRequested(0);
    pclConnexion->AddRef();
    ++m_mapOuvertures[pclConnexion];
    return 1;
}

CNAConnectionDescription* CNADriver::pclConnectionOfKey(CNAConnectionDescription* pclHeld) {
    CNAHostCallGuard clGuard(true);
    const wchar_t* pszKey = pclHeld->pszGetIdentification();
    CNAConnectionDescription* pclConnexion = _pclFindConnection(pszKey);
    // Both ways out with a connection give the caller a reference: the lookup brings one, and the
    // connection put back into the table gets one below. The caller must still hold pclHeld during
    // the call, and null means that the table could not take it.
    if (pclConnexion != nullptr) return pclConnexion;
    if (!m_clConnexions.bAjoute(pszKey, pclHeld)) return nullptr;
    pclHeld->AddRef();
    return pclHeld;
}

int CNADriver::_bCountClose(CNAConnectionDescription* pclConnexion) {
    auto it = m_mapOuvertures.find(pclConnexion);
    // A close without a matching open returns 0, which tells the caller not to release a reference
    // that no open took.
    if (it == m_mapOuvertures.end() || it->second <= 0) return 0;
    // The connection may close once the runtime has closed every open it made.
    if (--it->second == 0) {
        m_mapOuvertures.erase(it);
        pclConnexion->SetCloseRequested(1);
    }
    return 1;
}

int CNADriver::nReleaseConnection(CNAConnectionDescription* pclConnexion) {
    if (pclConnexion == nullptr) return 0;
    CNAHostCallGuard clGuard(true);
    // Read before the release, because the object may no longer exist afterwards. The return value
    // is the number of references left, or 0 when the connection is gone.
    const int nAvant = pclConnexion->nGetRefCount();
    if (nAvant <= 0) return 0;
    pclConnexion->nRelease();
    // That was the last reference, so pclConnexion must not be touched from here on.
    if (nAvant == 1) return 0;
    // Two before means one left. If automatic closing is enabled and that last one is the table's,
    // nobody uses the connection any more and its session ends. With 4 before, 3 remain and
    // nothing else happens.
    if (nAvant == 2 && pclConnexion->bAutoCloseEnabled()) {
        CNAConnectionDescription* pclTrouvee = nullptr;
        // The remaining reference may belong to someone other than the table, so the entry must be
        // this very object before it is closed.
        if (m_clConnexions.bGetElement(pclConnexion->pszGetIdentification(), &pclTrouvee, nullptr) &&
            pclTrouvee == pclConnexion) {
            if (pclConnexion->bIsOpen()) {
                // The end of the session is nobody's failure: what the close reports is dropped.
                CNAError clIgnoree;
                pclConnexion->bClose(&clIgnoree);
            }
            // Takes away the table's reference, the last one, so the connection must not be used
            // after this line.
            _RemoveConnection(pclConnexion);
            return 0;
        }
    }
    return nAvant - 1;
}

void CNADriver::_CloseConnection(CNAConnectionDescription* pclConnexion) {
    // The request is set before the release, so that it already counts when nReleaseConnection
    // decides whether the session ends.
    pclConnexion->SetCloseRequested(1);
    nReleaseConnection(pclConnexion);
}

CNAConnectionDescription* CNADriver::pclGetConnectionByID(int nSerial) {
    CNAHostCallGuard clGuard(true);
    // Serial numbers are not the table's key, so the entries are walked. The connection found is
    // returned with a reference for the caller, and null means that the number is unknown.
    unsigned nPosition = 0;
    CNAConnectionDescription* pclConnexion = nullptr;
    while (m_clConnexions.bParseTable(&nPosition, 0, &pclConnexion, nullptr)) {
        if (pclConnexion->nGetSerial() != nSerial) continue;
        m_clConnexions.StopParsing();
        pclConnexion->AddRef();
        return pclConnexion;
    }
    return nullptr;
}

CNAConnectionDescription* CNADriver::pclGetConnectionByName(const wchar_t* pszNom) {
    CNAHostCallGuard clGuard(true);
    if (pszNom == nullptr) return nullptr;
    unsigned nPosition = 0;
    CNAConnectionDescription* pclConnexion = nullptr;
    while (m_clConnexions.bParseTable(&nPosition, 0, &pclConnexion, nullptr)) {
        const wchar_t* pszConnexion = __pszNomConnexion(pclConnexion->piGetConnectionDescription());
        // Connections without a name are passed over. If several names are equal apart from case
        // and accents, the first one in the order of the walk is returned.
        if (pszConnexion == nullptr || STR_nCompareW(pszConnexion, pszNom, knCompareLogique) != 0) continue;
        m_clConnexions.StopParsing();
        pclConnexion->AddRef();
        return pclConnexion;
    }
    return nullptr;
}

int CNADriver::_CloseConnectionById(int nSerial) {
    CNAHostCallGuard clGuard(true);
    CNAConnectionDescription* pclConnexion = pclGetConnectionByID(nSerial);
    if (pclConnexion == nullptr) return 0;
    // Works like bCloseConnection: the first release gives back the lookup's reference, the second
    // the one of a counted open. The result is the number of references left, and 0 also stands
    // for an unknown serial number.
    int nReste = nReleaseConnection(pclConnexion);
    if (nReste > 0 && _bCountClose(pclConnexion)) nReste = nReleaseConnection(pclConnexion);
    return nReste;
}

uint32_t CNADriver::dwGetNbConnection() const {
    return m_clConnexions.dwGetNumElement();
}

// --- Table objects -------------------------------------------------------------------------------

int CNADriver::bBuildTableIdentification(CTString* pclIdentification, const wchar_t* pszTable,
                                         const wchar_t* pszConnectionKey) {
    // Table CLIENT gives "Table=CLIENT;" followed by the connection's key, so the same table on
    // two connections has two objects.
    pclIdentification->Set(L"Table=");
    pclIdentification->Add(pszTable);
    pclIdentification->Add(L';');
    pclIdentification->Add(pszConnectionKey);
    return 1;
}

int CNADriver::bBuildQueryIdentification(CTString* pclIdentification, const wchar_t* pszRequete,
                                         const wchar_t* pszConnectionKey, INAContext* piContext) {
    // The context's ID makes the same query text in two contexts two objects, and a null context
    // counts as 0. The prefix keeps queries apart from plain tables, whose keys start with
    // "Table=".
    pclIdentification->Set(L"CTX=");
    pclIdentification->AddI8(static_cast<int64_t>(piContext != nullptr ? piContext->dwGetContextID() : 0));
    pclIdentification->Add(L";Table=");
    pclIdentification->Add(pszRequete);
    pclIdentification->Add(L';');
    pclIdentification->Add(pszConnectionKey);
    return 1;
}

CNATable* CNADriver::_pclFindTable(INADataSourceDescription* piSource, CNAConnectionDescription* pclConnexion,
                                   CTString* pclKey) {
    const wchar_t* pszNom = piSource != nullptr ? piSource->pszGetDBTableName() : nullptr;
    // The key is left in pclKey even when nothing is found, because _pclGetTable then creates the
    // object under it.
    bBuildTableIdentification(pclKey, pszNom != nullptr ? pszNom : L"", pclConnexion->pszGetIdentification());
    return _pclFindTable(pclKey->pszGet());
}

CNATable* CNADriver::_pclFindTable(const wchar_t* pszKey) {
    CNAHostCallGuard clGuard(true);
    // As with connections, a hit carries a reference that somebody has to give back.
    return m_clTables.pRecherche(pszKey);
}

uint32_t CNADriver::dwGetNbTable() const {
    return m_clTables.dwGetNumElement();
}

uint32_t CNADriver::dwGetNbContext() const {
    return m_clContexts.dwGetNumElement();
}

void CNADriver::_AddTable(CNATable* pclTable) {
    CNAHostCallGuard clGuard(true);
    CNATable* pclPresente = _pclFindTable(pclTable->pszGetIdentification());
    // The key is already taken, perhaps by pclTable itself. The lookup's reference is returned and
    // the entry stays, so pclTable is not stored a second time.
    if (pclPresente != nullptr) {
        pclPresente->nRelease();
        return;
    }
    m_clTables.bAjoute(pclTable->pszGetIdentification(), pclTable);
}

CNATable* CNADriver::_pclAddTable(const wchar_t* pszKey, INADataSourceDescription* piSource,
                                  CNAConnectionDescription* pclConnexion, CNAError* pclError) {
    CNATable* pclTable = _pclAllocTable(pszKey, piSource, pclConnexion, pclError);
    if (pclTable == nullptr) return nullptr;
    // The caller's reference is taken first. It keeps the new object alive even if _AddTable keeps
    // an existing entry instead.
    pclTable->AddRef();
    _AddTable(pclTable);
    return pclTable;
}

CNATable* CNADriver::_pclGetTable(INADataSourceDescription* piSource, CNAConnectionDescription* pclConnexion,
                                  CNAError* pclError) {
    CNAHostCallGuard clGuard(true);
    CTString clKey;
    // Search and creation happen under one guard, so two threads asking for the same table do not
    // both create it. Either way the caller receives one reference.
    CNATable* pclTable = _pclFindTable(piSource, pclConnexion, &clKey);
    if (pclTable != nullptr) return pclTable;
    return _pclAddTable(clKey.pszGet(), piSource, pclConnexion, pclError);
}

int CNADriver::nReleaseTable(CNATable* pclTable) {
    CNAHostCallGuard clGuard(true);
    const int nReste = pclTable->nRelease();
    // Exactly one reference left is the case to act on: with 3 before the call, 2 remain and the
    // table object stays where it is.
    if (nReste != 1) return nReste;
    // Only the driver's table holds it now.
    return _bReleaseTable(pclTable) ? 0 : nReste;
}

int CNADriver::_bReleaseTable(CNATable* pclTable) {
    CNAHostCallGuard clGuard(true);
    CNATable* pclTrouvee = nullptr;
    const wchar_t* pszKey = pclTable->pszGetIdentification();
    // The entry must be this very object, since another one may be stored under an equal key.
    // Otherwise nothing is removed and 0 comes back.
    if (!m_clTables.bGetElement(pszKey, &pclTrouvee, nullptr) || pclTrouvee != pclTable) return 0;
    m_clTables.bSupprime(pszKey);
    return 1;
}

int CNADriver::_bReleaseTable(INAContext* piContext, CNATable* pclTable) {
    CNAHostCallGuard clGuard(true);
    // Closed before it leaves m_clTables, while the caller's reference still holds it. No error
    // object is passed, so a failed close is not reported and the object is removed all the same.
    pclTable->bQFerme(piContext, static_cast<CNAError*>(nullptr));
    return _bReleaseTable(pclTable);
}

CNATable* CNADriver::_pclGetQuery(INAContext* piContext, const wchar_t* pszRequete,
                                  CNAConnectionDescription* pclConnexion, int bCloseIfFound, int bCreate,
                                  CNAError* pclError) {
    CNAHostCallGuard clGuard(true);
    CTString clKey;
    bBuildQueryIdentification(&clKey, pszRequete, pclConnexion->pszGetIdentification(), piContext);
    CNATable* pclTable = _pclFindTable(clKey.pszGet());
    if (pclTable != nullptr) {
        // A found query is returned as it is, unless the caller wanted it closed and the close
        // succeeded. In that case it is released and treated as not found, and bCreate decides
        // whether a new one follows.
        if (!bCloseIfFound || !pclTable->bQFerme(piContext, pclError)) return pclTable;
        nReleaseTable(pclTable);
        pclTable = nullptr;
    }
    if (!bCreate) return nullptr;
    // The new object is returned without being stored. bQExecuteRequeteSQL adds it later, once the
    // query has run and has a result.
    pclTable = _pclAllocTable(clKey.pszGet(), nullptr, pclConnexion, pclError);
    if (pclTable != nullptr) pclTable->AddRef();
    return pclTable;
}

CNATable* CNADriver::pclEnumTableByConnection(unsigned* pnCurseur, CNAConnectionDescription* pclConnexion) {
    CNAHostCallGuard clGuard(true);
    CNATable* pclTable = nullptr;
    // The caller keeps the cursor between calls, so each call goes on after the table it returned
    // last. Null marks the end, and a table found comes with a reference to give back.
    while (m_clTables.bParseTable(pnCurseur, 0, &pclTable, nullptr)) {
        if (pclTable->pclGetConnectionNoRef() != pclConnexion) continue;
        m_clTables.StopParsing();
        pclTable->AddRef();
        return pclTable;
    }
    return nullptr;
}

void CNADriver::_SetTransactionTermined(CNAConnectionDescription* pclConnexion) {
    CNAHostCallGuard clGuard(true);
    unsigned nPosition = 0;
    CNATable* pclTable = nullptr;
    while (m_clTables.bParseTable(&nPosition, 0, &pclTable, nullptr)) {
        // Tables of other connections are left alone, because their transactions are not
        // concerned.
        if (pclTable->pclGetConnectionNoRef() == pclConnexion) pclTable->SetTransactionTermined();
    }
}

// --- Contexts ----------------------------------------------------------------------------------

CNAContext* CNADriver::pclFindContext(INAContext* piContext) const {
    CNAHostCallGuard clGuard(true);
    // The context's ID is the key. piContext must not be null, and a context found carries a
    // reference for the caller.
    return m_clContexts.pRecherche(piContext->dwGetContextID());
}

CNAContext* CNADriver::pclGetContext(INAContext* piContext, int* pbCree, CNAError* pclError) {
    CNAHostCallGuard clGuard(true);
    // Stays 0 for a context that was found or could not be made, and becomes 1 when this call
    // created it.
    if (pbCree != nullptr) *pbCree = 0;
    CNAContext* pclContext = pclFindContext(piContext);
    if (pclContext != nullptr) return pclContext;
    pclContext = _pclAddContext(piContext, pclError);
    if (pclContext != nullptr && pbCree != nullptr) *pbCree = 1;
    return pclContext;
}

CNAContext* CNADriver::_pclAddContext(INAContext* piContext, CNAError* pclError) {
    CNAHostCallGuard clGuard(true);
    CNAContext* pclContext = pclAllocContext();
    if (pclContext == nullptr) {
        g_SetNoMemoryError(pclError);
        return nullptr;
    }
    __AddContext(piContext, pclContext);
    // The table holds its own reference, and this one goes to the caller, as for a context that
    // was found.
    pclContext->AddRef();
    return pclContext;
}

void CNADriver::__AddContext(INAContext* piContext, CNAContext* pclContext) {
    CNAHostCallGuard clGuard(true);
    const uintptr_t dwID = piContext->dwGetContextID();
    pclContext->SetContextID(dwID);
    // Called here and before the removal in nReleaseContext, and also when _Term empties the
    // table. Code that adds another way to change m_clContexts has to keep to this.
    g_DataAccessesChanged();
    m_clContexts.bAjoute(dwID, pclContext);
}

int CNADriver::nReleaseContext(INAContext* piContext, CNAContext* pclContext) {
    CNAHostCallGuard clGuard(true);
    // A context stays in the table as long as it has a data access. Without one it leaves,
    // provided that the entry is this very object.
    if (pclContext->dwGetNbDataAccess() == 0) {
        // The caller's reference keeps it alive while it leaves the table.
        CNAContext* pclTrouvee = nullptr;
        const uintptr_t dwID = piContext->dwGetContextID();
        if (m_clContexts.bGetElement(dwID, &pclTrouvee, nullptr) && pclTrouvee == pclContext) {
            g_DataAccessesChanged();
            m_clContexts.bSupprime(dwID);
        }
    }
    return pclContext->nRelease();
}

// --- Module life cycle ---------------------------------------------------------------------------

void CNADriver::g_NAInitModule(void* hModule) {
    s_hDllHandle = hModule;
    CMainCommun39::bInitLibraryCommon(hModule);
    s_nID_ZTKQ = 0;
    s_nID_ZTSQL = 0;
    // Makes the mutex ready, so this has to run before the first driver call that locks it.
    m_gstDriverCriticalSection.Init();
}

int CNADriver::g_NATermModule() {
    // The mutex goes first, so no call that needs it may still be running or come later.
    m_gstDriverCriticalSection.Destroy();
    CNAFunctionLoader::g_Term();
    --gnNbInitialisation;
    return CMainCommun39::bTermLibraryCommon();
}
