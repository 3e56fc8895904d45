// The state of one host context on one table or one query, and all its record verbs. The table
// object forwards every record verb of a context to that context's data access; the browse
// statements call back into it for saved records, repositioning, windows and descriptions.
#pragma once

#include <atomic>
#include <cstdint>

#include "access/na_access_types.h"
#include "access/record_id.h"
#include "interfaces/INAError.h"
#include "toolkit/hash_table.h"
#include "toolkit/interf.h"
#include "toolkit/tstring.h"

class CAny;
class CNAError;
class CNAKQRecord;
class CNARecord;
class CNARecordValue;
class CNARecordId;
class CNARecordCache;
class CNARecordCachePosition;
class CNAPosition;
class CNAIDAuto;
class CNAStatement;
class CNAStatementSQL;
class CNACommand;
class CNAColumn;
class CNAFilter;
class CNARecherche;
class CNATableCache;
class CNATable;
class CNAContext;
class CNATransaction;
class CNAConnectionDescription;
class CNADataSourceDescription;
class CSQLParserInfo;
class INAConnectionDescription;
class INADataSourceDescription;
class INAItemDescription;
class INAQueryExecution;
class ISQLParserInformation;
class IGaugeControl;

class CNADataAccess : public CInterf {
public:
    CNADataAccess(INADataSourceDescription* piDescription, CNAConnectionDescription* pclConnection,
                  CNAError* pclError);
    ~CNADataAccess() override;

    // ---- Virtual operations, in slot order (slots 0-2 are the destructors and CInterf's) ----------
    virtual int bGetBLOB(unsigned nMemo, CAny* pclValue, CNAError* pclError);                            // 3
    virtual int bSetBLOB(unsigned nMemo, const CAny* pclValue, CNAError* pclError);                      // 4
    virtual int bExtraitMemo(unsigned nMemo, const wchar_t* pszPath, CNAError* pclError);                // 5
    virtual int bQCreation(const wchar_t* pszText, int bReplace, CNAError* pclError);                    // 6
    virtual int bSupprimeFichier(CNAError* pclError);                                                    // 7
    virtual int bSupprimeTout(CNAError* pclError);                                                       // 8
    virtual int bQCreationSiInexistant(eNA_ACCESS eAccess, const wchar_t* pszText, CNAError* pclError);  // 9
    virtual int bQOuvre(eNA_ACCESS eAccess, const wchar_t* pszText, CNAError* pclError);                 // 10
    virtual int bQFerme(CNAError* pclError);                                                             // 11
    virtual int bQAjoute(NA_WRITEPARSEFLAGS eFlags, eNA_LOCKTYPE eLock, CNAError* pclError);             // 12
    virtual int bQEcrit(int64_t nRecord, NA_WRITEPARSEFLAGS eFlags, eNA_LOCKTYPE eLock,
                        CNAError* pclError);                                          // 13
    virtual int bQSupprime(int64_t nRecord, eNA_LOCKTYPE eLock, CNAError* pclError);  // 14
    virtual int bQModifie(int64_t nRecord, NA_WRITEPARSEFLAGS eFlags, eNA_LOCKTYPE eLock,
                          CNAError* pclError);                                    // 15
    virtual int bQRaye(int64_t nRecord, eNA_LOCKTYPE eLock, CNAError* pclError);  // 16
    virtual int bQLibere(CNAError* pclError);                                     // 17
    virtual int bQLit(int64_t nRecord, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut,
                      CNAError* pclError);  // 18
    // Final, as the others a browse's read takes for every row: direct calls.
    virtual int bQLitxxx(const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection, int bRead, eNA_LOCKTYPE eLock,
                         eNA_LOCKTYPE* peLockOut, NA_WRITEPARSEFLAGS eFlags,
                         CNAError* pclError) final;  // 19
    virtual int bSkipRecord(const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection, int64_t nCount, int bRead,
                            eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut, NA_WRITEPARSEFLAGS eFlags,
                            CNAError* pclError);  // 20
    virtual int bQRecherche(const wchar_t* pszItem, const CAny* pclValue, int nSearchMode, int bRead,
                            eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut, int bForward,
                            NA_WRITEPARSEFLAGS eFlags,
                            CNAError* pclError);  // 21
    virtual int bQRecherche(const wchar_t* pszBrowseItem, const wchar_t* pszSearchItem, const CAny* pclValue,
                            int nSearchMode, int bRead, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut,
                            int bForward, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);          // 22
    virtual int bQAnnuleRecherche(const wchar_t* pszItem);                                         // 23
    virtual int bQBloqueFichier(eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut, CNAError* pclError);  // 24
    virtual int bQDebloqueFichier(CNAError* pclError);                                             // 25
    virtual int bQBloqueNumEnr(int64_t nRecord, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut,
                               CNAError* pclError);                     // 26
    virtual int bQDebloqueNumEnr(int64_t nRecord, CNAError* pclError);  // 27
    virtual int bQFiltre(const wchar_t* pszItem, const CAny* pclLow, int nLow, const CAny* pclHigh, int nHigh,
                         ISQLParserInformation* piQuery, CNAError* pclError);  // 28
    virtual int bQSauvePosition(int* pnId, const wchar_t* pszItem, eNAPOSITION eMode,
                                CNAError* pclError);  // 29
    virtual int bQRetourPosition(int nId, wchar_t* pszItem, int bKeep, eNAPOSITION eMode,
                                 CNAError* pclError);  // 30
    virtual void QLiberePosition(int nId);             // 31
    virtual int bQVersion(int* pnVersion);             // 32
    virtual int bQNbEnr(int64_t* pnCount, CNAError* pclError, unsigned nMode,
                        NA_WRITEPARSEFLAGS eFlags);  // 33
    virtual int bGetNbEnr(int64_t* pnCount, CNAError* pclError, unsigned nMode, NA_WRITEPARSEFLAGS eFlags,
                          CNAStatement* pclStatement, eNA_PARSEDIRECTION eDirection);     // 34
    virtual int bNbEnrNeedParse(int* pbNeed, const wchar_t* pszItem);                     // 35
    virtual int64_t llGetRecNum();                                                        // 36
    virtual int bGetRecNumState(int64_t nRecord, unsigned* pnState, CNAError* pclError);  // 37
    virtual int bQConstruitValCle(CAny* pclValue, const wchar_t* pszItem, unsigned nOption, CAny** ppclOut,
                                  CNAError* pclError);  // 38
    virtual int bExecuteQuery(int* pbHasItems, const wchar_t* pszQuery, ISQLParserInformation* piQuery,
                              eNA_QUERYMODE eMode, const INAQueryExecution* piExecution,
                              CNAError* pclError);  // 39
    virtual int bBuildSelect(CNACommand* pclCommand, CNAStatement* pclStatement, const wchar_t* pszItem,
                             int bForward, NA_WRITEPARSEFLAGS eFlags, int64_t* pnTarget,
                             CNAError* pclError);  // 40
    virtual int bLockRecord(CNAStatement* pclStatement, eNA_LOCKTYPE eLock, int64_t nRecord,
                            eNA_LOCKTYPE* peLockOut,
                            CNAError* pclError);  // 41
    virtual int bUnlockRecord(CNAStatement* pclStatement, eNA_LOCKTYPE eLock, int64_t nRecord,
                              eNA_LOCKTYPE* peLockOut, CNAError* pclError);  // 42
    // 43. Nothing to lock or unlock: inline, as every row a browse reads asks it.
    virtual int bLockUnlockRecord(CNAStatement*, eNA_LOCKTYPE, int64_t, eNA_LOCKTYPE*, CNAError*) final {
        return 1;
    }
    virtual int bQReindexe(unsigned nMode, IGaugeControl* piGauge, CNAError* pclError);  // 44
    virtual CNADataSourceDescription* pclGetDataSourceDescriptionFromDB(const wchar_t* pszName, int nOption,
                                                                        CNAError* pclError);         // 45
    virtual eNA_RECORDIDTYPE eEvaluateRecordIdType();                                                // 46
    virtual int bQChangeCle(const wchar_t* pszItem, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);  // 47
    virtual int bSetCurrentRecordRead(int bKeepSave, CNAError* pclError) final;                      // 48
    virtual int bFichierExiste(int* pbExists, int* pbCompatible, CNAError* pclError);                // 49
    virtual CNAPosition* pclAllocPosition();                                                         // 50
    virtual eNA_ERRORTYPE eGetNAErrorType(CNAError* pclError);                                       // 51
    virtual void SetContext(CNAContext* pclContext);                                                 // 52
    virtual void CancelRecordLock(INAConnectionDescription* piConnection,
                                  CNATransaction* pclTransaction);  // 53
    virtual int bSetFiltreAuto(int bActive, const wchar_t* pszA, const wchar_t* pszB,
                               INADataSourceDescription* piDescription, CNAError* pclError);             // 54
    virtual void SetFiltreAuto(int bActive);                                                             // 55
    virtual CNADataSourceDescription* _pclAllocDataSource(CNAConnectionDescription* pclConnection);      // 56
    virtual CNARecord* _pclAllocRecord();                                                                // 57
    virtual CNAIDAuto* _pclAllocIDAuto();                                                                // 58
    virtual int _bMove(int64_t nRecord, int bRead, CNAError* pclError);                                  // 59
    virtual int _bSetBLOB(INAItemDescription* piItem, const CAny* pclValue, CNAError* pclError);         // 60
    virtual int _bQAttacheMemo(INAItemDescription* piItem, const wchar_t* pszPath, CNAError* pclError);  // 61
    virtual void _SetTransactionTermined(CNAStatement* pclStatement);                                    // 62
    virtual int _bInitCurrentRecord(CNAError* pclError);                                                 // 63
    virtual void _Close();                                                                               // 64
    virtual int _bOperation(CNAStatement* pclStatement, eNAQUERYTYPE eType, NA_WRITEPARSEFLAGS eFlags,
                            CNARecordValue* pclOld, CNAError* pclError);  // 65
    // The text that takes the column's sequence forward, never back, until the next identifier it
    // gives is at least nValue. nTaken, when not 0, is an identifier found taken: where nValue lies
    // too far ahead to be reached at once, the sequence is taken past the run of identifiers taken
    // from it on, and with nTaken 0 it is left where it is.
    virtual int _bGetQueryRestartSequenceIdAuto(CTString* pcsQuery, CNAColumn* pclColumn, int64_t nValue,
                                                int64_t nTaken, CNAError* pclError);  // 66
    virtual int _bIsValidRecordNumber(int64_t nRecord, CNAError* pclError);           // 67
    // The read takes the next or previous row of a browse under way, whose statement needs no update,
    // by the step below without this call: none of the driver's data accesses overrides it.
    virtual int _bFetch(CNAStatement* pclStatement, const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection,
                        int64_t nCount, int bRead, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut,
                        NA_WRITEPARSEFLAGS eFlags, int bReopen,
                        CNAError* pclError);                                                        // 68
    virtual int _bQCreation(int bDrop, int bCreate, CNAError* pclError);                            // 69
    virtual int _bSupprimeTout(CNAError* pclError);                                                 // 70
    virtual void _vUpdateRecordInCacheLock(NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);          // 71
    virtual int _bGetUniqueIndexName(CNAColumn* pclColumn, CTString* pcsName, CNAError* pclError);  // 72
    virtual int _bUpdateIdAutoAfterInsertFailure(CNAColumn* pclColumn, CNAError* pclError);         // 73
    virtual int _bQModifie(int64_t nRecord, NA_WRITEPARSEFLAGS eFlags, eNA_LOCKTYPE eLock,
                           CNARecordValue* pclOld,
                           CNAError* pclError);                                                // 74
    virtual int _bQAjoute(NA_WRITEPARSEFLAGS eFlags, eNA_LOCKTYPE eLock, CNAError* pclError);  // 75
    virtual int _bRepriseErreurParcours(CNAStatement* pclStatement, const wchar_t* pszItem,
                                        eNA_PARSEDIRECTION eDirection, eNA_LOCKTYPE eLock,
                                        eNA_LOCKTYPE* peLockOut, NA_WRITEPARSEFLAGS eFlags,
                                        CNAError* pclError);  // 76
    virtual int _bCheckRecordSaveID(CNAPosition* pclA, CNAPosition* pclB, int* pbEqual,
                                    CNAError* pclError);                               // 77
    virtual int _bCheckReccordId(CNAPosition* pclA, CNAPosition* pclB, int* pbEqual);  // 78
    virtual void _AllocTableCache();                                                   // 79
    // Whether an add whose identifier the server makes may take the identifier's unique key as the
    // arbiter of its conflicts (INSERT ... ON CONFLICT (identifier) DO NOTHING): a conflict on it then
    // adds no row and fails nothing, even inside a transaction. The base answers no.
    virtual int _bIdentifierArbiter(CNAColumn* pclColumn, CNAError* pclError);
    // Records told apart by the server's place of their row (row-id ids). The columns a SELECT, an add
    // or a modify of the table adds after the record's to read that place with each row, by their use;
    // null when the records are told apart by their values. The base has none. The columns may differ
    // inside a transaction: a SELECT built out of one is not the one to read inside it.
    enum : int { PLACE_READ = 0, PLACE_ADD = 1, PLACE_MODIFY = 2, PLACE_USES = 3 };
    virtual const wchar_t* pszGetRowPlaceColumns(int nUse = PLACE_READ) const;
    // What ends the ORDER BY of a browse whose rows are named by their place, ascending or descending
    // (expressions of the table's rows, comma-separated): rows the record's columns cannot tell apart
    // then come in one order, its exact reverse backward. Null when the server has no such order or
    // the records are told apart by their values. The base has none.
    virtual const wchar_t* pszGetRowPlaceOrder(int bAscending) const;
    // The place of the current row of a result, from its columns nFirst to the last, into the id (bAdd:
    // the row an add gave back).
    virtual int _bTakeRowPlace(CNARecordId* pclId, CNAStatementSQL* pclResult, unsigned nFirst, int bAdd,
                               CNAError* pclError);
    // Whether the id holds a place: a record read, or added or modified with its place given back.
    virtual int bRowPlaceKnown(const CNARecordId* pclId) const;
    // The condition (no WHERE keyword) that names the row of that place and no other; the statement,
    // when given, writes the condition of its record's values where the place alone may not be enough.
    virtual int _bAddRowPlaceCondition(CNACommand* pclCommand, const CNARecordId* pclId,
                                       CNAStatement* pclValues, CNAError* pclError);
    // Whether the last condition of a place also compared what the record holds: a row at the place may
    // then be there and be refused, which a delete must tell from a row gone. The base compares nothing.
    virtual bool bRowPlaceChecked() const;
    // The condition (no WHERE keyword) that finds a row at the record's place that the last condition's
    // check refuses; false where no place of it was checked.
    virtual int _bAddRowPlaceRefusal(CNACommand* pclCommand, const CNARecordId* pclId,
                                     CNAStatement* pclValues, CNAError* pclError);
    // Whether a rule of the table acts on its deletes (a delete inside a WITH is then refused).
    bool bDeletesMeetRules() const;
    // The same of its modifies, known from the table's description or learnt from the server's
    // refusal of a RETURNING (see bWriteTakenByRules).
    bool bUpdatesMeetRules() const;
    // A modify moved its record's row from one place to another (pclBefore: the record's value before,
    // with its id); the base keeps nothing of it.
    virtual void _RowPlaceMoved(const CNARecordValue* pclBefore, const CNARecordId* pclAfter);
    // Whether rules of the table do writes of this kind (an add, a modify) instead: their statements are
    // sent without RETURNING, which the server refuses there. Known from the table's description, or
    // learnt from the server's refusal of a RETURNING.
    bool bWriteTakenByRules(eNAQUERYTYPE eType) const;
    // Whether the server may write the row of a write of this kind (an add, a modify) otherwise than it was
    // sent, by the table's description: a BEFORE row trigger may change it.
    bool bRowChangedOnWrite(eNAQUERYTYPE eType) const;
    // A write refused for a RETURNING the table's rules refuse, which it learns: true when the write
    // can be sent again without it (nothing of it done, no transaction it spoilt).
    bool _bReturningRefused(CNACommand* pclCommand, CNAStatement* pclStatement, eNAQUERYTYPE eType);
    // Whether the server's description of the table shows that the record's values name one row at
    // most: a unique key over every row whose columns cannot be NULL and are all columns of the record.
    int bValuesNameOneRow() const;
    // Before a modify or a delete of the row last read (its text built, not empty): the row is named
    // by its place, or its values name one row at most by the server's description, or the write
    // tells itself that its key named more than one, or the rows they name are counted, and more than
    // one refuses the write (error 84) before anything changed.
    int _bWriteNamesOneRow(CNACommand* pclCommand, CNAError* pclError);

    // ---- Binding and descriptions ---------------------------------------------------------------------
    void SetTable(CNATable* pclTable) { m_pclTable = pclTable; }
    CNATable* pclGetTableNoRef() const { return m_pclTable; }
    CNAContext* pclGetContextNoRef() const { return m_pclContext; }
    uintptr_t dwGetContextID() const;
    int bQMode(_eNA_QMODE eMode);
    int bIsOpened() const { return m_bOpened; }
    CNAConnectionDescription* pclGetConnectionNoRef() const { return m_pclConnection; }
    const wchar_t* pszGetAliasName() const { return m_csAlias.pszGet(); }
    const wchar_t* pszGetFormatedTableName() const { return m_csTableName.pszGet(); }

    INADataSourceDescription* piGetDataSourceDescription() const;
    INADataSourceDescription* piGetDataSourceDescriptionNoRef() const { return m_piDescription; }
    INADataSourceDescription* piGetDataSourceDescriptionForKQ(CNAError* pclError);
    const wchar_t* pszGetDBTableName() const;
    const wchar_t* pszGetLogicalName() const;
    INAItemDescription* piGetBestParseItemDesc() const;
    const wchar_t* pszGetBestParseItemName() const;
    INAItemDescription* piGetItemDescription(const wchar_t* pszName) const;
    void SetImportedDataSourceDesc(CNADataSourceDescription* pclImported);
    CNADataSourceDescription* pclGetImportedDataSourceDesc() const;
    int bInitImportedDataSourceDesc(CNAStatement* pclStatement, CNAError* pclError);
    int _bInitCurrentRecord_SetImportedItemDesc(CNAError* pclError);
    int _bUpdateChangedTypeInCurrentRecord(CNAError* pclError);
    // The data access of the same context on the same connection whose database table is that name
    // (compared as a logical name), with a reference; null when none.
    CNADataAccess* pclFindDataAccessByDBTableName(const wchar_t* pszName) const;

    // ---- Query source answers ---------------------------------------------------------------------------
    int bSourceIsQuery() const { return m_bSourceIsQuery; }
    uint32_t dwGetQueryMode() const { return m_dwQueryMode; }
    CSQLParserInfo* pclGetSourceQueryNoRef() const { return m_pclSourceQuery; }
    // Inline: every record read asks it.
    int bRequeteSansCorrection() const { return m_bSourceIsQuery && (m_dwQueryMode & NAQM::AS_WRITTEN) != 0; }
    int bRequeteAutoriseModifierFichier() const;
    int bRequeteAPreparer() const;
    int bQueryResultsetLimited() const;
    int bSourceIsQueryOnMultipleTables() const;
    eNAQUERYTYPE eSourceQueryType() const;
    int bSameQuery(ISQLParserInformation* piQuery) const;
    int bQPrepareRequeteCalled() const;
    const wchar_t* pszGetQueryBrowseItem() const { return m_csQueryBrowseItem.pszGet(); }
    int bQueryBrowsePending() const { return m_bQueryBrowsePending; }
    uint64_t qwGetLargestRowLength() const { return m_qwLargestRowLength; }
    void SetLargestRowLength(uint64_t qw) {
        if (qw > m_qwLargestRowLength) m_qwLargestRowLength = qw;
    }
    // Whether the windows take their size from the longest row (no window size on the connection):
    // otherwise the rows need not be measured.
    int bWindowSizedByRowLength() const;

    // ---- Current record and record buffers ---------------------------------------------------------------
    CNARecord* pclGetCurrentRecord() const;
    CNARecord* pclGetCurrentRecordNoRef() const { return m_pclCurrentRecord; }
    // Inline (access/data_access_quick.h): the runtime asks it for every record it reads.
    inline int bGetRecord(CNAKQRecord** ppclRecord) const;
    int bSetRecord(CNAKQRecord* pclRecord, CNAError* pclError);
    // bSetRecord without an error object, for the record this data access handed out (nothing to
    // copy, so nothing that can fail with a reason): -1, and nothing done, for any other record.
    // Inline (access/data_access_quick.h): the runtime gives back every record it reads.
    inline int nSetRecordQuick(CNAKQRecord* pclRecord);
    CNARecordId* pclAllocRecordID(const CNARecordValue* pclValue, CNAError* pclError);
    int bSupportROWID() const;
    void _SetCurrentRecord(CNARecord* pclRecord);

    // ---- Statements
    // -------------------------------------------------------------------------------------------
    CNAStatement* _pclFindStatement(const wchar_t* pszName);
    CNAStatement* _pclInitStatement(const wchar_t* pszName);
    CNAStatement* _pclGetNewItemStatement(const wchar_t* pszName, eNA_PARSEDIRECTION eDirection,
                                          NA_WRITEPARSEFLAGS eFlags);
    CNAStatement* _pclGetLastStatement();
    // The end of _bFetch once the statement is ready: the move, then the lock of the row or, out of
    // range, the seek that goes on past it.
    inline int _bFetchStep(CNAStatement* pclStatement, const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection,
                           int64_t nCount, int bRead, eNA_LOCKTYPE eLockIn, eNA_LOCKTYPE* peLockOut,
                           NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    int _bFetchPastRange(CNAStatement* pclStatement, const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection,
                         int64_t nCount, int64_t nMoved, int bRead, eNA_LOCKTYPE* peLockOut,
                         NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    CNAStatement* _pclGetQueryStatement();
    CNAStatement* pclGetCurrentStatementNoRef() const { return m_pclCurrentStatement; }
    // The statement the writes ran on, null before the first one.
    CNAStatement* pclGetWriteStatementNoRef() const { return m_pclWriteStatement; }
    int _bChangeStatementKey(const wchar_t* pszNewKey, const wchar_t* pszOldKey, CNAStatement* pclStatement);
    int _bKeepFilter(CNAStatement* pclFrom, CNAStatement* pclTo);
    void _CloseAllStatement();
    CNAStatement* pclAllocStatement();
    CNACommand* pclAllocCommand(CNAError* pclError);
    void ClosingStatement(CNAStatement* pclStatement);
    void SetTransactionTermined();
    int nGetStatementCount() const;

    // ---- Table cache
    // -----------------------------------------------------------------------------------------
    CNATableCache* pclGetTableCacheNoRef() const { return m_pclTableCache; }
    int _bCreateNewTableCache(CNAStatement* pclStatement, CNAError* pclError);
    // The table cache of a first or last read of a query: made, taken over by the open browse or
    // browsed by the statement; *pbRestart is set when the browse must be run again.
    int _bUseTableCache(CNAStatement* pclStatement, const wchar_t* pszItem, NA_WRITEPARSEFLAGS eFlags,
                        int* pbRestart, CNAError* pclError);
    void _FreeTableCache();
    int bFreeCache();

    // ---- Saved records, for the statements
    // -------------------------------------------------------------------
    CNARecordCachePosition* pclGetRecordSaveCacheNoRef() const { return m_pclRecordSaves; }
    int nKeepCurrentRecordSave(CNAError* pclError);
    int _nKeepRecordSave(CNARecordValue* pclValue, CNAError* pclError);
    int nKeepOriginalRecordSave(CNAStatement* pclStatement, CNAError* pclError);
    int nReleaseRecordSave(int nId);
    void AddRefRecordSave(int nId);
    int bCopySaveToRecord(int nId, CNARecordValue* pclValue, CNAError* pclError);
    int bRestoreOriginalRecordSave(int nId, CNAError* pclError);
    int bRestoreOriginalRecordSave(CNAStatement* pclStatement, CNAError* pclError);
    int bRecordDeleted(int nId);
    int bCopyOriginalRecordToCurrentRecord(CNAError* pclError);
    int nGetAddedRecordSave() const { return m_nAddedRecordSave; }
    // The save kept of the record last added, given back once another record is read (the end of
    // bSetCurrentRecordRead without bKeepSave). Inline: the fetch asks it for every row read.
    void ReleaseAddedRecordSave() {
        if (m_nAddedRecordSave != -1) _ReleaseAddedRecordSave();
    }

    // ---- Reading, seeks and windows
    // ---------------------------------------------------------------------------
    int bMove(int64_t nRecord, int bRead, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut, CNAError* pclError);
    int bQEndehors(const wchar_t* pszItem, int* pbOut, CNAError* pclError);
    // bQEndehors without an error object: -1, and nothing done, when the item has no browse. Inline
    // (access/data_access_quick.h): the runtime asks it after every record it reads.
    inline int nQEndehorsQuick(const wchar_t* pszItem, int* pbOut);
    int bEvalQTrouve(const wchar_t* pszItem, int* pbFound, int* pbInside, CNAError* pclError);
    int _bEnableRecordLimit(const wchar_t* pszItem);
    // The LIMIT and OFFSET of the window a browse SELECT reads, for the target row (moved into it).
    void _SetSelectWindow(CNACommand* pclCommand, const wchar_t* pszItem, int64_t* pnTarget);
    int _bOpenStatement(CNAStatement* pclStatement, const wchar_t* pszItem, int bForward,
                        NA_WRITEPARSEFLAGS eFlags, int64_t* pnTarget, int nPrepare, CNAError* pclError);
    int bGoToStmtOriginalRecord(int bRestore, CNAStatement* pclStatement, int bRead,
                                eNA_PARSEDIRECTION eDirection, int64_t nCount, CNAError* pclError);
    int bGoToOriginalRecord(int bRestore, CNAStatement* pclStatement, int bRead,
                            eNA_PARSEDIRECTION eDirection, int64_t nCount, CNAError* pclError);
    int _bGoToOriginalRecord(int bRestore, CNAStatement* pclStatement, INAItemDescription* piItem, int bRead,
                             eNA_PARSEDIRECTION eDirection, int64_t nCount, CNAError* pclError);
    int _bGoToCurrentRecord(CNAStatement* pclStatement, INAItemDescription* piItem, int bRead,
                            eNA_PARSEDIRECTION eDirection, int64_t nCount, CNAError* pclError);
    int _bGotoCurrentRecord_DuplicateProcess(int64_t nDuplicates, eNA_PARSEDIRECTION* peDirection,
                                             int64_t* pnCount, CNAError* pclError);
    // Where records are named by their rows' places: the rank of the record's own row among the rows of
    // its values, in the duplicates' stead. A move to the current record ends on that row (*pbDone).
    int _bGotoCurrentRecord_PlaceProcess(CNAStatement* pclStatement, CNARecherche* pclSearch,
                                         INAItemDescription* piItem, const wchar_t* pszItem,
                                         NA_WRITEPARSEFLAGS eFlags, int bRead,
                                         eNA_PARSEDIRECTION* peDirection, int64_t* pnCount, int* pbDone,
                                         CNAError* pclError);
    // The rows the statement's seek reads, from the first on: how many, and the rank of the one at the
    // place (0: none). With bStop the read ends on that row.
    int _bRankOfRowPlace(CNAStatement* pclStatement, const wchar_t* pszItem, CNARecordId* pclPlace,
                         bool bStop, int bRead, NA_WRITEPARSEFLAGS eFlags, int64_t* pnRows, int64_t* pnRank,
                         CNAError* pclError);
    // The row the record's original value names by its place, read into the record when the server
    // still holds it there (*pbFound).
    int _bReadRowAtPlace(int* pbFound, CNAError* pclError);
    // The rank of the record among n rows of its values makes the move of the seek that finds it again.
    static void g_StepFromRank(int64_t n, int64_t nRank, eNA_PARSEDIRECTION* peDirection, int64_t* pnCount);
    int _bUpdateParse(int bRestore, CNAStatement* pclStatement, int bRead, eNA_PARSEDIRECTION eDirection,
                      int64_t nCount, CNAError* pclError);
    int _bUpdateCurrentParsePosition(int bRestore, CNAStatement* pclStatement, CNAError* pclError);
    int _bInvertFetch(CNAStatement* pclStatement, eNA_PARSEDIRECTION eDirection);
    int _bRelanceParcoursSurErreur(CNAStatement* pclStatement, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    const wchar_t* _pszGetDefaultParseItem() const;
    // The LIMIT and OFFSET of a browse window for a target row (OFFSET -1: none); the target is
    // moved into the window. Shared by the SELECT building and its tests.
    static void g_ComputeWindow(int64_t nCacheSize, uint64_t qwLargestRowLength, int64_t nDriverRowLimit,
                                int64_t* pnTarget, int64_t* pnLimit, int64_t* pnOffset);

    // ---- Writes, automatic identifiers, errors and notifications
    // --------------------------------------------
    int _bCheckAndCorrectKQRecordValues(CNAError* pclError);
    int _bSetUUIDAuto(CNAError* pclError);
    int _bSupprimeTout_QSupprime(CNAError* pclError);
    int _bBuildAndExecuteQuery(CNAStatement* pclStatement, eNAQUERYTYPE eType, NA_WRITEPARSEFLAGS eFlags,
                               CNAError* pclError);
    // The text built and run, its failure classified (and recovered from when it can be).
    int _bBuildAndExecute(CNAStatement* pclStatement, eNAQUERYTYPE eType, NA_WRITEPARSEFLAGS eFlags,
                          CNAError* pclError);
    // Whether an add with these flags may recover from a duplicate of the identifier the server's
    // sequence gives.
    bool _bIdAutoRecoveryPossible(NA_WRITEPARSEFLAGS eFlags) const;
    // The item of the unique key the server named as taken in the statement's last error (its
    // constraint or index, as the table read from the database knows it), with a runtime reference;
    // null when it named none the table knows.
    INAItemDescription* _piGetTakenKeyItem(CNAStatement* pclStatement) const;
    int _bUpdateRecordAfterInsert(CNAStatement* pclStatement, eNAQUERYTYPE eType, NA_WRITEPARSEFLAGS eFlags,
                                  CNAError* pclError);
    int _bProcessError(CNACommand* pclCommand, CNAStatement* pclStatement, eNAQUERYTYPE eType,
                       NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    // bTaken: the server itself said the identifier was taken (a refusal on its key, or an add its
    // key arbitrated that added nothing); otherwise a count of the identifier must find it.
    int _bProcessErrorDuplicateIdAutoSequence(CNAColumn* pclColumn, CNACommand* pclCommand,
                                              CNAStatement* pclStatement, eNAQUERYTYPE eType,
                                              NA_WRITEPARSEFLAGS eFlags, int bTaken, CNAError* pclError);
    int _bInitErrorDuplicateItemName(eNAQUERYTYPE eType, CNAError* pclError);
    // An add whose identifier the server made was taken, and no other could be found: a duplicate
    // of the identifier (or of the key that refused the add taken again), with the failed step's
    // error or error 59.
    void _SetIdentifierTakenError(CNAColumn* pclColumn, CNAStatement* pclStatement, CNAError* pclError);
    int _bInitErrorNeedItemValueItemName(eNAQUERYTYPE eType, CNAError* pclError);
    INAItemDescription* piGetDuplicateItem(int bForce, CNAError* pclError);
    int bIsDuplicateItem(int bForce, CNAColumn* pclColumn, CNAError* pclError);
    int __bDuplicateItem(INAItemDescription* piItem, CNAStatement* pclStatement, CNAError* pclError);
    INAItemDescription* piGetNullItemDesc(int nUnused, CNAError* pclError);
    CNAIDAuto* pclGetIDAuto(CNAError* pclError);
    int bSetNewAutoId(CNAError* pclError);
    // The column takes the identifier its sequence last gave this session (an add whose row the
    // server did not hand back); error 59 when it cannot be read.
    int bSetIdentifierDrawn(CNAColumn* pclColumn, CNAError* pclError);
    int _bUpdateSequenceIdAutoAfterInsert(CNAError* pclError);
    int _bRestartSequenceIdAuto(CNAColumn* pclColumn, int64_t nValue, int64_t nTaken, CNAError* pclError);
    int bSetNextOperation(eNA_OPERATION eOperation, CNAError* pclError);
    void _NotifyOperation(eNAQUERYTYPE eType, CNAStatement* pclStatement, NA_WRITEPARSEFLAGS eFlags,
                          CNARecordValue* pclOld, CNAError* pclError);
    void NotifyOperation(eNAQUERYTYPE eType, CNAStatement* pclStatement, NA_WRITEPARSEFLAGS eFlags,
                         CNAError* pclError);
    int nUpdateRecordInCache(NA_WRITEPARSEFLAGS eFlags, CNARecordCache* pclCache, CNAError* pclError);
    int nSetRecordDeletedInCache(CNARecordCache* pclCache);
    INAItemDescription* pclGetIdAutoItem() const;

    // ---- Positions, filters and counts
    // ------------------------------------------------------------------------
    int bCompareTablePosition(int nId1, int nId2, int* pbEqual, CNAError* pclError);
    int bQPositionne(const wchar_t* pszItem, unsigned nValue, eNA_PRECISION ePrecision,
                     NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    int bQPositionCourante(int* pnValue, const wchar_t* pszItem, eNA_PRECISION ePrecision,
                           CNAError* pclError);
    int bQFiltre(ISQLParserInformation* piQuery, wchar_t* pszItem, CNAError* pclError);
    int bQActiveFiltre(const wchar_t* pszItem, CNAError* pclError);
    int bQDesactiveFiltre(const wchar_t* pszItem);
    void SetLatestFilter(CNAFilter* pclFilter);
    CNAFilter* pclGetLatestFilterNoRef() const { return m_pclLatestFilter; }
    void _DesactivateAllFilter();
    // 1 when the source takes a filter; else 0 with error 35 naming the item.
    int _bFilterAllowed(const wchar_t* pszItem, CNAError* pclError);
    int bFindBestItem(ISQLParserInformation* piQuery, wchar_t* pszItem, CNAError* pclError);
    int _bGetPosition(int* pnId, const wchar_t* pszItem, eNAPOSITION eMode, CNAError* pclError);
    int _bSetPosition(wchar_t* pszItem, int nId, int bKeep, eNAPOSITION eMode, CNAError* pclError);
    int _bRestorePositionStatement(CNAPosition* pclPosition, eNAPOSITION eMode, CNAError* pclError);
    void _FreePosition(int nId);
    int _bDeleteAllSavedPosition();
    int _bCompareTablePosition(CNAPosition* pclA, CNAPosition* pclB, int* pbEqual, CNAError* pclError);
    int _bGetItemValueInRecordSave(CAny* pclValue, int nSave, INAItemDescription* piItem, CNAError* pclError);
    int _bGetNbEnrOptimized(int64_t* pnCount, unsigned nMode, NA_WRITEPARSEFLAGS eFlags,
                            CNAStatement* pclStatement, eNA_PARSEDIRECTION eDirection, CNAError* pclError);
    CNAPosition* _pclFindPosition(int nId);
    int _bCheckRowId(CNAPosition* pclA, CNAPosition* pclB, int* pbEqual);
    int nGetPositionCount() const;

    // ---- Queries, descriptions from the database and creation
    // -------------------------------------------------
    int bExecuteQueryInternal(CNAStatement** ppclOut, const wchar_t* pszName, const wchar_t* pszSQL,
                              CNAError* pclError);
    int _bExecuteQuery(int* pbHasItems, const wchar_t* pszName, eNA_QUERYMODE eMode, const wchar_t* pszSQL,
                       ISQLParserInformation* piQuery, const INAQueryExecution* piExecution,
                       CNAError* pclError);
    int _bInitQuery(CNACommand** ppclCommand, CTString* pcsBrowseItem, const wchar_t* pszName,
                    eNA_QUERYMODE eMode, const wchar_t* pszSQL, ISQLParserInformation* piQuery,
                    const INAQueryExecution* piExecution, CNAError* pclError);
    int _bSetQuery(int bIsQuery, const wchar_t* pszName, ISQLParserInformation* piQuery, eNA_QUERYMODE eMode,
                   CNAError* pclError);
    int _bExecuteQuery(CNAStatement** ppclOut, CNACommand* pclCommand, const wchar_t* pszItem, int bPrepared,
                       eNA_QUERYMODE eMode, CNAError* pclError);
    int _bInitQueryParse(int* pbHasItems, CNAStatement* pclStatement, const wchar_t* pszItem,
                         eNA_QUERYMODE eMode, CNAError* pclError);
    int _bInitParcoursRequete(CNAStatement* pclStatement, CNAError* pclError);
    void _SetExecutionStatement(CNAStatement* pclStatement);
    CNAStatement* pclGetExecutionStatementNoRef() const { return m_pclExecutionStatement; }
    void _RAZPrepare();
    void _FreeQueryParserInfo();
    void _SetDataSource(INADataSourceDescription* piDescription);
    void _GetDBSourceName(INAItemDescription* piItem, CTString* pcsName, int bQuote, CNAError* pclError);
    // The table of a query on one table as its FROM clause names it to the server (its physical
    // name, else its description's database name); left empty for any other source.
    void _GetQueryTableName(CTString* pcsName, int bQuote, CNAError* pclError);
    // The alias the FROM clause of a query on one table gives its table, quoted; left empty when it
    // gives none.
    void _GetQueryTableAlias(CTString* pcsAlias, CNAError* pclError);
    int _bCreateIndex(CNAStatement* pclStatement, unsigned nMode, CNAError* pclError);
    // Whether the server keeps whole every part of the table's name and, with bColumns, the name of
    // each of the current record's columns (error 85 naming the first it would cut).
    int _bNamesKeptWhole(int bColumns, CNAError* pclError);
    int _bGetGeneratedIndexName(CNAColumn* pclColumn, CTString* pcsName);
    int _bGetRequestedValue(CAny* pclValue, CNACommand* pclCommand, CNAError* pclError);
    int bCheckCompatibilityWithDatabase(CNAError* pclError);

    // ---- Memo verbs that the table reaches directly
    // -----------------------------------------------------------
    int bQAttacheMemo(unsigned nMemo, const wchar_t* pszPath, CNAError* pclError);

    // The process-wide counter of position ids: from 1, each id given once, and from 1 again after
    // the largest. Data accesses of several connections may save positions at the same time.
    static std::atomic<int32_t> ms_nPositionID;

protected:
    // The counter's next id that this data access does not hold, taken; and given back when the
    // position it was for could not be filed and no other id was taken since.
    int32_t _nTakePositionID();
    static void _GiveBackPositionID(int32_t nId);
    void _SetAliasNameFromContext();
    void _ResetDataAccess();
    void _ResetRecordCache();
    void _InitAliasFichierColonne(INADataSourceDescription* piDescription);
    CNAStatement* _pclLookupStatement(const wchar_t* pszName);
    void _ReleaseAddedRecordSave();
    // The statement of the writes and of the other statements a verb runs on its own (counts, reads
    // of the current record again): one of its own, filed under no item, so that running them never
    // closes a browse, that of the empty item included.
    CNAStatement* _pclGetWriteStatement();
    // A statement for this data access's record and description, filed under no name.
    CNAStatement* _pclMakeStatement(const wchar_t* pszName);
    // A statement of its own over the current record, filed under no item, one reference held for the
    // caller; null with the memory error when none can be made.
    CNAStatement* _pclOwnStatement(CNAError* pclError);
    int _bHasDescription() const { return m_piDescription != nullptr; }
    CNARecord* m_pclCurrentRecord = nullptr;
    CNAConnectionDescription* m_pclConnection = nullptr;
    INADataSourceDescription* m_piDescription = nullptr;
    CNADataSourceDescription* m_pclRuntimeCopy = nullptr;
    CNADataSourceDescription* m_pclImported = nullptr;
    // The kinds of write whose RETURNING the server refused, as the description's rule kinds.
    uint8_t m_byReturningRefused = 0;
    // The server refused a delete inside a WITH for a rule made since the table was described.
    bool m_bDeleteRulesMet = false;
    int m_bOpened = 0;
    CRefStringHashTable<CNAStatement*>* m_ptabStatements;
    const wchar_t* m_pszLastKey = nullptr;
    CNAStatement* m_pclLastStatement = nullptr;
    eNA_OPERATION m_eNextOperation{};
    CNAIDAuto* m_pclIDAuto = nullptr;
    CNAStatement* m_pclCurrentStatement = nullptr;
    CNAStatement* m_pclWriteStatement = nullptr;
    CSQLParserInfo* m_pclSourceQuery = nullptr;
    uint32_t m_dwQueryMode = 0;
    CTString m_csQueryBrowseItem;
    int m_bSourceIsQuery = 0;
    // bValuesNameOneRow, learnt when the record follows the server's description.
    int m_bValuesNameOneRow = 0;
    int m_bCompatible = 0;
    int m_nNotificationMode = 1;
    int m_nIndexCreationMode = 2;
    CTString m_csTableName;
    _eNA_QMODE m_eLockMode{1};
    CNATable* m_pclTable = nullptr;
    CNAContext* m_pclContext = nullptr;
    CNAFilter* m_pclLatestFilter = nullptr;
    CRefHashTable<int, CNAPosition*>* m_ptabPositions;
    CNARecordCachePosition* m_pclRecordSaves = nullptr;
    CNARecordCachePosition* m_pclRecordSaves2 = nullptr;
    int m_nAddedRecordSave = -1;
    CNATableCache* m_pclTableCache = nullptr;
    int m_bQueryBrowsePending = 0;
    CNAStatement* m_pclExecutionStatement = nullptr;
    CTString m_csAlias;
    uint64_t m_qwLargestRowLength = 0;
    // While a seek reads: its browse item's name as the seek passed it, and the item the seek's
    // search found by that name in this description (the seek's reference), which the window's
    // limit takes in place of finding it again.
    const wchar_t* m_pszSoughtItem = nullptr;
    INAItemDescription* m_piSoughtItem = nullptr;
    // An add runs under the connection's write savepoint, which a recovery may return to.
    int32_t m_bWriteSavepoint = 0;
};
