// The driver object the runtime obtains from piQueryInterface, and the module-wide statics of the
// plug-in's life cycle.
//
// The driver keeps three tables: connections keyed by an identification text built from the
// runtime's connection description (its password as a digest, never in the clear), table objects
// keyed by table name and connection, and context objects keyed by the runtime's context identifier.
// It is also the factory of every class a back end may specialise: the PostgreSQL driver overrides
// factories and inherits the rest.
#pragma once

#include <cstdint>
#include <cwchar>
#include <map>

#include "interfaces/INADriver.h"
#include "driver/table.h"
#include "interfaces/runtime_classes.h"
#include "toolkit/hash_table.h"
#include "toolkit/recursive_mutex.h"
#include "toolkit/tstring.h"

class CAny;
class CNABind;
class CNAColumn;
class CNACommand;
class CNAConnectionDescription;
class CNAContext;
class CNAConvertVariant;
class CNADataAccess;
class CNADataSourceDescription;
class CNAKQRecord;
class CNARecordServerTexts;
class CNADriverSQL;
class CNAError;
class CNAIDAuto;
class CNAItemDescription;
class CNAParameter;
class CNAStatement;
class CNAStmtDefine;
class CNATable;
class CNATransaction;
class CTabValParser;
class INAItemDescription;

// The tables of connections and of table objects compare their keys exactly: users, databases or
// table names that differ only in case or accents are different ones on the server, and must never
// share a session or a table object. (The logical hash stays: equal keys still hash equally.)
template <class V>
class CExactStringHashTable : public CRefStringHashTable<V> {
public:
    explicit CExactStringHashTable(unsigned n = 7) : CRefStringHashTable<V>(n) {
        CHashTableBounce::SetCmp(s_nCompare);
    }

private:
    static int s_nCompare(const void* pSearched, const void* pStored) {
        return wcscmp(static_cast<const wchar_t*>(pSearched), static_cast<const wchar_t*>(pStored));
    }
};

class CNADriver : public INADriver {
public:
    // Positions (1-based) of the query-dump and connection-dump labels.
    static constexpr int knNbLabels = 28;

    CNADriver();
    CNADriver(const CNADriver&) = delete;
    CNADriver& operator=(const CNADriver&) = delete;
    virtual ~CNADriver();

    // --- INAVersion -------------------------------------------------------------------------------
    int nGetVersion() override { return 18; }
    int nGetCompatSince() override { return 17; }
    int nGetNAVersion() override { return NA_VERSION_NONE; }
    int nGetNACompatSince() override { return NA_VERSION_NONE; }
    void NAVersion_EmptySlot_3() override {}

    // --- INADriver --------------------------------------------------------------------------------
    // The runtime's count is the driver's only count; its last release destroys it.
    void ExternalAddRef() override;
    int nExternalRelease() override;
    INAVersion* piGetInterface(int nInterface) override;
    int bOpenConnection(INAConnectionDescription* piConnexion, INAError*& rpiError) override;
    int bCloseConnection(INAConnectionDescription* piConnexion, INAError*& rpiError) override;
    int bCopyContext(INACopyCtx* piCopy, INAContext* piSource, INAContext* piCible, unsigned nFlags,
                     INAError*& rpiError) override;
    int bQMode(INAContext* piContext, _eNA_QMODE eMode, INAError*& rpiError) override;
    INATable* piGetTable(INAConnectionDescription* piConnexion, INADataSourceDescription* piSource,
                         INAError*& rpiError) override;
    int bGetTableList(CAny* pclListe, INAConnectionDescription* piConnexion, unsigned nFlags,
                      INAError*& rpiError) override;
    INADataSourceDescription* piGetTableDesc(const wchar_t* pszTable, INAConnectionDescription* piConnexion,
                                             INAError*& rpiError) override;
    int bCloseContext(INAContext* piContext, INAError*& rpiError) override;
    int bTransactionBegin(INAConnectionDescription* piConnexion, const wchar_t* pszNom,
                          INAError*& rpiError) override;
    int bTransactionCommit(INAConnectionDescription* piConnexion, const wchar_t* pszNom,
                           INAError*& rpiError) override;
    int bTransactionRollBack(INAConnectionDescription* piConnexion, const wchar_t* pszNom,
                             INAError*& rpiError) override;
    int bSQLBloqueTable(INAConnectionDescription* piConnexion, const wchar_t* pszTable,
                        INAError*& rpiError) override;
    int bSQLBloqueRequete(INAConnectionDescription* piConnexion, ISQLParserInformation* piRequete,
                          INAError*& rpiError) override;
    int bSQLFormatColonne(INAConnectionDescription* piConnexion, CAny* pclResultat,
                          INAError*& rpiError) override;
    int bQConnexionDiagnose(CAny* pclResultat, INAConnectionDescription* piConnexion, const wchar_t* pszTexte,
                            unsigned nFlags, INAError*& rpiError) override;
    int bGetProviderList(CAny* pclListe, INAError*& rpiError) override;
    int bTableExists(int* pbExiste, const wchar_t* pszTable, INAConnectionDescription* piConnexion,
                     INAError*& rpiError) override;
    int bGetLinkList(CAny* pclListe, const wchar_t* pszTable, INADataSourceDescription* piSource,
                     INAConnectionDescription* piConnexion, unsigned nFlags, INAError*& rpiError) override;
    int bGetListeSource(CAny* pclListe, int n, INAError*& rpiError) override;
    int bSetQueryParameters(INAContext* /*piContext*/, INAConnectionDescription* /*piConnexion*/,
                            INAQueryParametersValue* /*piParametres*/, INAError*& /*rpiError*/) override {
        return 1;
    }
    int bSetVMAndLibShop(ILibShop* piLibShop, IVMData* piVMData) override;
    int bFiltreAuto(INAContext* piContext, INAConnectionDescription* piConnexion, int nValeur,
                    const wchar_t* pszTable, INADataSourceDescription* piSource, const wchar_t* pszTable2,
                    INADataSourceDescription* piSource2, INAError*& rpiError) override;
    int SetNextLogicalName(INAContext* piContext, const wchar_t* pszNom, INAError*& rpiError) override;
    int bQExecuteRequeteSQL(INATable** ppiTable, INAContext* piContext, const wchar_t* pszRequete,
                            INAConnectionDescription* piConnexion, ISQLParserInformation* piRequete,
                            unsigned nFlags, const INAQueryExecution* piExecution,
                            INAError*& rpiError) override;
    int bFreeDataSource(INAContext* piContext, const wchar_t* pszRequete,
                        INAConnectionDescription* piConnexion, INAError*& rpiError) override;
    int bValidConnection(INAConnectionDescription* /*piConnexion*/) override { return 1; }
    int bSetKQ(IKQForNA* piKQ) override;
    int bSupprimeFichier(INAContext* piContext, INAConnectionDescription* piConnexion,
                         const wchar_t* pszTable, INADataSourceDescription* piSource,
                         INAError*& rpiError) override;
    int bGetDatabaseList(CXYString<wchar_t>* pclListe, INAConnectionDescription* piConnexion, unsigned nFlags,
                         INAError*& rpiError) override;

    // --- Internal operations a back end may replace, in their fixed order ---------------------------
    // The table object of a description on a connection, with one runtime reference; null with the
    // error filled.
    virtual CNATable* piGetTable(INAConnectionDescription* piConnexion, INADataSourceDescription* piSource,
                                 CNAError* pclError);
    virtual int bBuildCnxIdentification(CTString* pclIdentification,
                                        INAConnectionDescription* piConnexion) const;
    // The SQL driver, made on first call (null when none can be made); no reference taken.
    virtual CNADriverSQL* pclGetDriverSQL();
    // Factories: a new object of the family, no reference taken; null when it cannot be made.
    virtual CNAConvertVariant* pclAllocVariant(CNAError* pclError, CNAConnectionDescription* pclConnexion);
    virtual CNAConvertVariant* pclAllocVariantRowID(CNAError* pclError,
                                                    CNAConnectionDescription* pclConnexion);
    virtual CNAStmtDefine* pclAllocStmtBind(CNABind* pclBind, unsigned nIndex) const;
    virtual CNADataSourceDescription* pclAllocDataSourceDescription(
        CNAConnectionDescription* pclConnexion) const;
    virtual CNAContext* pclAllocContext() const;
    virtual CNADataAccess* pclAllocDataAccess(INADataSourceDescription* piSource,
                                              CNAConnectionDescription* pclConnexion,
                                              CNAError* pclError) const;
    virtual CNAStatement* pclAllocStatement(CNADataAccess* pclDataAccess,
                                            CNAConnectionDescription* pclConnexion) const;
    // A column for an item of type 1 to 37 other than 8, 32 and 33; null for any other type.
    virtual CNAColumn* pclAllocColumn(CNAError* pclError, INAItemDescription* piItem) const;
    virtual CNACommand* pclAllocCommand(CNAConnectionDescription* pclConnexion) const;
    virtual CNAError* pclAllocError();
    virtual CNAIDAuto* pclAllocIDAuto();
    // A description of a database table filled from the catalogue, with one internal reference; null
    // with the error filled.
    virtual CNADataSourceDescription* _pclGetTableDesc(const wchar_t* pszTable,
                                                       CNAConnectionDescription* pclConnexion,
                                                       CNAError* pclError);
    virtual CNAParameter* pclAllocParameter(CNAConvertVariant* pclVariant, uint64_t nPosition,
                                            unsigned nFlags, const wchar_t* pszNom);
    // Every table object cancels the record locks of that connection's transaction.
    virtual void CancelRecordLock(INAConnectionDescription* piConnexion, CNATransaction* pclTransaction);
    // The server's texts a file keeps of the record it handed out as that buffer (its current record),
    // for the file that takes a copy of it (access/record_server_texts.h); false when no file holds it.
    bool bFindServerTextsOfRecord(const CNAKQRecord* pclRecord, CNARecordServerTexts* pclTexts);
    virtual CNAItemDescription* pclAllocItemDescription();
    // Called after an unexpected exception inside a client-library call, once error 23 is on the
    // error object (which may be null); a back end may add what it knows of the failure.
    virtual void OnFatalErrorAddDebugMessage(CNAError* /*pclError*/,
                                             CNAConnectionDescription* /*pclConnexion*/) {}
    // The back end's connection; the generic driver has none.
    virtual CNAConnectionDescription* _pclAllocConnectionDescription(const wchar_t* pszIdentification,
                                                                     INAConnectionDescription* piConnexion);
    virtual CNATable* _pclAllocTable(const wchar_t* pszIdentification, INADataSourceDescription* piSource,
                                     CNAConnectionDescription* pclConnexion, CNAError* pclError);
    // The back end's SQL driver; the generic driver has none.
    virtual CNADriverSQL* _pclAllocDriverSQL();
    virtual int _bGetDatabaseList(CXYString<wchar_t>* pclListe, CNAConnectionDescription* pclConnexion,
                                  unsigned nFlags, CNAError* pclError);
    virtual int _bGetTableList(CAny* pclListe, CNAConnectionDescription* pclConnexion, unsigned nFlags,
                               CNAError* pclError);
    virtual int _bTableExists(int* pbExiste, const wchar_t* pszTable, CNAConnectionDescription* pclConnexion,
                              CNAError* pclError);
    virtual int _bGetLinkList(CNAConnectionDescription* pclConnexion, const wchar_t* pszTable,
                              INADataSourceDescription* piSource, CAny* pclListe, unsigned nFlags,
                              CNAError* pclError);
    // The last step of the driver's end.
    virtual void _BeforeDeath() {}

    // --- Construction and services --------------------------------------------------------------
    virtual int bInitDriver() { return 1; }

    // The SQL driver as the error-taking callers ask for it (null when none can be made).
    CNADriverSQL* pclGetDriverSQL(CNAError* /*pclError*/) { return pclGetDriverSQL(); }
    static CNADriverSQL* s_pclGetDriverSQL();

    // A new converting variant typed by the column (or, without one, by the host value type); with a
    // value, the variant also takes it. Null (nothing left behind) when the typing or the value fails.
    CNAConvertVariant* pclGetNewVariant_NV_Any(CNAError* pclError, CNAConnectionDescription* pclConnexion,
                                               CNAColumn* pclColonne, unsigned short nTypeValeur);
    CNAConvertVariant* pclGetNewVariant_NV_Any(CNAError* pclError, CNAConnectionDescription* pclConnexion,
                                               CNAColumn* pclColonne, const CAny* pclValeur);
    // What the last one does to the variant it made, on a variant in the state of a new one.
    int bInitNewVariant_NV_Any(CNAError* pclError, CNAConvertVariant* pclVariant, CNAColumn* pclColonne,
                               const CAny* pclValeur);
    // A new parameter from the factory, attached to the column.
    CNAParameter* pclAllocParameter_col(CNAColumn* pclColonne, CNAConvertVariant* pclVariant,
                                        uint64_t nPosition, unsigned nFlags, const wchar_t* pszNom);
    // The description of a database table with one runtime reference, or null.
    INADataSourceDescription* _piGetTableDesc(const wchar_t* pszTable, CNAConnectionDescription* pclConnexion,
                                              CNAError* pclError);
    // The out-of-memory error (message 25193, system code 12) into the error object, when there is one.
    static void g_SetNoMemoryError(CNAError* pclError);
    // "Expr" followed by n + 1000.
    static void g_GenerateItemName(CTString* pclNom, int n);

    // The labels of query and connection dumps, loaded once (each followed by one space).
    void InitQueryDumpRessources();
    // Label at 1-based position n (the empty text outside 1..28 or before the loading).
    const wchar_t* pszGetLabel(int n) const;
    // A text dump of a query: its text, its parameter count and each parameter with its types and value.
    int bGetQueryDump(CTString* pclDump, const wchar_t* pszRequete, CTabValParser* pclParametres,
                      uint32_t nMaxParametres);

    // --- Connections (callers hold the driver lock unless stated) ---------------------------------
    CNAConnectionDescription* _pclFindConnection(INAConnectionDescription* piConnexion);
    CNAConnectionDescription* _pclFindConnection(const wchar_t* pszKey);
    CNAConnectionDescription* _pclGetConnection(INAConnectionDescription* piConnexion);
    CNAConnectionDescription* _pclAddConnection(const wchar_t* pszKey, INAConnectionDescription* piConnexion);
    int _bOpenConnection(CNAConnectionDescription* pclConnexion, CNAError* pclError);
    // The connection of the driver's table under the key of pclHeld, with a reference: the one the
    // connection's transactions run on. When the table has none under that key (an open that
    // failed took it out), pclHeld goes back into it. Null only when the table cannot grow.
    CNAConnectionDescription* pclConnectionOfKey(CNAConnectionDescription* pclHeld);
    // Gives one reference back; answers what remains (0 when the connection went or left the table).
    int nReleaseConnection(CNAConnectionDescription* pclConnexion);
    void _CloseConnection(CNAConnectionDescription* pclConnexion);
    // These take the lock themselves.
    CNAConnectionDescription* pclGetConnectionByID(int nSerial);
    CNAConnectionDescription* pclGetConnectionByName(const wchar_t* pszNom);
    int _CloseConnectionById(int nSerial);
    uint32_t dwGetNbConnection() const;

    // --- Table objects -----------------------------------------------------------------------------
    static int bBuildTableIdentification(CTString* pclIdentification, const wchar_t* pszTable,
                                         const wchar_t* pszConnectionKey);
    static int bBuildQueryIdentification(CTString* pclIdentification, const wchar_t* pszRequete,
                                         const wchar_t* pszConnectionKey, INAContext* piContext);
    CNATable* _pclFindTable(INADataSourceDescription* piSource, CNAConnectionDescription* pclConnexion,
                            CTString* pclKey);
    CNATable* _pclFindTable(const wchar_t* pszKey);
    void _AddTable(CNATable* pclTable);
    CNATable* _pclAddTable(const wchar_t* pszKey, INADataSourceDescription* piSource,
                           CNAConnectionDescription* pclConnexion, CNAError* pclError);
    CNATable* _pclGetTable(INADataSourceDescription* piSource, CNAConnectionDescription* pclConnexion,
                           CNAError* pclError);
    int nReleaseTable(CNATable* pclTable);
    int _bReleaseTable(CNATable* pclTable);
    int _bReleaseTable(INAContext* piContext, CNATable* pclTable);
    CNATable* _pclGetQuery(INAContext* piContext, const wchar_t* pszRequete,
                           CNAConnectionDescription* pclConnexion, int bCloseIfFound, int bCreate,
                           CNAError* pclError);
    CNATable* pclEnumTableByConnection(unsigned* pnCurseur, CNAConnectionDescription* pclConnexion);
    void _SetTransactionTermined(CNAConnectionDescription* pclConnexion);
    uint32_t dwGetNbTable() const;

    // --- Contexts (these take the lock) ------------------------------------------------------------
    CNAContext* pclFindContext(INAContext* piContext) const;
    CNAContext* pclGetContext(INAContext* piContext, int* pbCree, CNAError* pclError);
    CNAContext* _pclAddContext(INAContext* piContext, CNAError* pclError);
    void __AddContext(INAContext* piContext, CNAContext* pclContext);
    int nReleaseContext(INAContext* piContext, CNAContext* pclContext);
    uint32_t dwGetNbContext() const;

    // --- State -------------------------------------------------------------------------------------
    int nGetExternalRefCount() const { return m_nExternalRefCount; }
    int64_t llGetRowLimit() const { return m_llRowLimit; }
    ILibShop* piGetLibShop() const { return m_piLibShop; }
    IVMData* piGetVMData() const { return m_piVMData; }
    IKQForNA* piGetKQ() const { return m_piKQ; }
    // Whether the runtime's SQL-engine module passed its check (once per driver).
    int bGetSQLEngineChecked() const { return m_bSQLEngineChecked; }
    void SetSQLEngineChecked() { m_bSQLEngineChecked = 1; }

    // Module life cycle (run by the counted start and stop exports).
    static void g_NAInitModule(void* hModule);
    static int g_NATermModule();

    static void* s_hDllHandle;
    static uint32_t s_nID_ZTKQ;
    static uint32_t s_nID_ZTSQL;
    static CNADriver* s_pclDriver;
    static CRecursiveMutex m_gstDriverCriticalSection;

protected:
    void _Term();
    // The connection leaves the driver's table (the table's reference released, its key freed).
    void _RemoveConnection(CNAConnectionDescription* pclConnexion);
    // Gives back one runtime open of the connection; 0 when none is outstanding.
    int _bCountClose(CNAConnectionDescription* pclConnexion);
    // Commit or rollback of the connection's transaction; error 14 when the connection is unknown.
    int _bTransactionEnd(INAConnectionDescription* piConnexion, const wchar_t* pszNom, bool bCommit,
                         CNAError* pclError);
    // The lock verbs: the connection found (never made), opened when needed, then locked.
    template <class F>
    int _nBloque(INAConnectionDescription* piConnexion, int nSite, INAError*& rpiError, F fnBloque);

    // Rows per SELECT window for a data access; the back end sets its own.
    int64_t m_llRowLimit = -1;

private:
    CTString m_aclLabels[knNbLabels];
    int m_nExternalRefCount = 0;
    CExactStringHashTable<CNATable*> m_clTables;           // 7 elements at first
    CNARefHashTable<uintptr_t, CNAContext*> m_clContexts;  // 7 elements at first
    // Connections by identification text (compared exactly), with the one-entry cache of the table.
    CExactStringHashTable<CNAConnectionDescription*> m_clConnexions;  // 7 elements at first
    // Runtime opens not yet closed, per connection: a close gives back only a reference an open took.
    std::map<const CNAConnectionDescription*, int> m_mapOuvertures;
    CNADriverSQL* m_pclDriverSQL = nullptr;
    ILibShop* m_piLibShop = nullptr;
    IVMData* m_piVMData = nullptr;
    IKQForNA* m_piKQ = nullptr;
    int m_bSQLEngineChecked = 0;
};

// Number of module start-ups in force (0 or 1).
extern int gnNbInitialisation;
