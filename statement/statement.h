// The browse and cursor engine of one data access.
//
// A data access keeps one CNAStatement per browse item (the item whose order the runtime browses)
// and makes further ones for writes, counts and queries. The statement builds its SQL text in a
// CNACommand, runs it through its CNAStatementSQL (which keeps the whole result on the client),
// and walks the result row by row in the five browse directions, loading each row into the data
// access's current record. Around that walk it keeps the last row read (to re-run the browse from
// it), the result window (a full window continues with the next one), an optional record cache,
// one entry per result row marking rows deleted or modified by the same context, and a refresh
// cause that makes the next move re-run the browse when writes left the result stale.
//
// Every operation answers a boolean and reports its failure through the CNAError given last; a
// null error object drops the error. No locking: every call arrives under the driver-wide mutex.
#pragma once

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "toolkit/hash_table.h"
#include "toolkit/interf.h"
#include "toolkit/tableau.h"
#include "toolkit/tstring.h"

// Argument types of the record verbs, defined by their owners with a fixed underlying type.
enum eNA_PARSEDIRECTION : int;  // 0 first, 1 last, 2 next, 3 previous, 4 current
enum eNAQUERYTYPE : int;        // the command's query kind
enum eNA_LOCKTYPE : int;
enum eNAPOSITION : int;
enum eNA_PRECISION : int;
enum NA_WRITEPARSEFLAGS : uint32_t;  // bit set of the record verbs' options

template <class T>
class CXYString;
template <class T>
class CXYStringConcat;

class CAny;
class CNABind;
class CNAColumn;
class CNACommand;
class CNAConnectionDescription;
class CNAConvertVariant;
class CNADataAccess;
class CNADataSourceDescription;
class CNAError;
class CNAFilter;
class CNAFilterSave;
class CNAParameter;
class CNAPosition;
class CNARecherche;
class CNARecord;
class CNARowPlan;
class CPSQLStatementSQL;
class CNARecordCache;
class CNARecordId;
class CNARecordValue;
class CNAStatementSQL;
class CNAStmtDefine;
class CNATableCacheIndex;
class CNAUserSearch;
class CColumnList;
class CSQLParserInfo;
class INADataSourceDescription;
class INAItemDescription;
class ISQLParserInformation;

class CNAStatement : public CInterf {
public:
    // How a command is executed: 1 when it is to be prepared (the browse re-reads it).
    // How a browse is executed: sent as it is, prepared, or (a query the runtime prepared itself) run
    // as that prepared query.
    enum eNA_ST_PREPARE : int { NA_ST_DIRECT = 0, NA_ST_PREPARE = 1, NA_ST_PREPARED_QUERY = 3 };

    // Why the browse must be re-run before its next move.
    enum ePARSENEEDUPDATECAUSE : int {
        PNU_NONE = 0,
        // The result is stale: the next move re-runs the browse from the kept record.
        PNU_REFRESH = 1,
        // The kept record is a place to re-locate (a restored position, a cached browse after a write).
        PNU_RELOCATE = 2,
    };

    // Window limit of a result that holds every row.
    static constexpr int32_t NO_LIMIT = -1;

    // Bits of the ORDER BY completion set.
    static constexpr int32_t ORDERBY_COMPLETE_ASC = 0x1;
    static constexpr int32_t ORDERBY_COMPLETE_DESC = 0x2;

    explicit CNAStatement(CNADataAccess* pclDataAccess);
    ~CNAStatement() override;

    // --- Virtual operations, in slot order (after the destructors and _NotToBeCalled) ---
    virtual void ResetQuery();
    virtual void Close();
    virtual int bExecute(NA_WRITEPARSEFLAGS eFlags, eNA_ST_PREPARE ePrepare, CNAError* pclError);
    virtual int bExecuteDirectNewCommand(CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags,
                                         eNA_ST_PREPARE ePrepare, CNAError* pclError);
    virtual int bExecuteDirect(NA_WRITEPARSEFLAGS eFlags, eNA_ST_PREPARE ePrepare, CNAError* pclError);
    virtual int bExecuteAndFetch(CAny* pclValues, int nCount, eNA_ST_PREPARE ePrepare, CNAError* pclError);
    virtual int bGetRequestedValue(CAny* pclValue, CNAError* pclError);
    virtual int bGetResultValue(CAny* pclValue, unsigned int nColumn, CNAError* pclError);
    virtual int bGetSQLColumnValue(CNAConvertVariant* pclValue, unsigned int nColumn, CNAError* pclError);
    virtual int bGetSQLColumnValue(CAny* pclValue, unsigned int nColumn, CNAError* pclError);
    virtual int bBuildQuerySELECT(CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags, const wchar_t* pszItem,
                                  int bAscending, CNACommand* pclCondition, CNAError* pclError);
    virtual int bBuildQueryCREATE(CNACommand* pclCommand, CNAError* pclError);
    virtual int bQAjoute(NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    virtual int bBuildQueryINSERT(CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    virtual int bQModifie(NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    virtual int bBuildQueryUPDATE(CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    virtual int bQSupprime(NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    virtual int bBuildQueryDELETE(CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    virtual void OnNotifyOperation(eNAQUERYTYPE eType, int n, CNAStatement* pclWriter,
                                   NA_WRITEPARSEFLAGS eFlags, CNARecordValue* pclBefore, CNAError* pclError);
    virtual int bUpdateRecordAfterInsert(eNAQUERYTYPE eType, int nFlags, CNAError* pclError);
    virtual int bUpdateRecordAfterUpdate(eNAQUERYTYPE eType, int nFlags, CNAError* pclError);
    // Final, as the fetch below: a browse's read takes them for every row, as direct calls.
    virtual int bSetLockType(eNA_LOCKTYPE eLockType) final {
        m_eLockType = eLockType;
        return 1;
    }
    virtual int bCanFetchBackward() final { return 1; }
    virtual int bGetNbEnr(int64_t* pnCount, unsigned int nFlags, int bNoWhere, CNAError* pclError);
    virtual int bGetNbEnrCurrentParse(int64_t* pnCount, unsigned int nFlags, int bCheckFilter);
    virtual int bGetBLOB(INAItemDescription* piItem, CAny* pclValue, CNAError* pclError);
    virtual int bExtraitMemo(INAItemDescription* piItem, const wchar_t* pszPath, CNAError* pclError);
    virtual int bGetPosition(CNAPosition* pclPosition, eNAPOSITION eFlags, CNAError* pclError);
    virtual int bSetPosition(CNAPosition* pclPosition, eNAPOSITION eFlags, CNAError* pclError);
    virtual void DesactivateRecherche();
    virtual CNARecherche* pclAllocRecherche();
    virtual CNAFilter* pclAllocFilter();
    virtual int bDefaultParseNeedRecordCache();
    virtual int RestaureRecordFromCache(int nRow, CNAError* pclError);
    virtual int _bGetQueryStructure(CNADataSourceDescription* pclDescription, int bSkip, CNAError* pclError);
    virtual int _bPrepare(CNAError* pclError);
    virtual int _bExecutePreparedQuery(NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    virtual int _vbGetQueryResult(CAny* pclValues, unsigned int nCount, CNAError* pclError);
    virtual int _vbGetNativeDataType(CNAColumn* pclColumn, CXYString<wchar_t>* pclType, CNAError* pclError);
    virtual int _vbGetNativeConstraint(CNAColumn* pclColumn, CXYString<wchar_t>* pclConstraint);
    virtual int _vbGetNativeDefault(CNAColumn* pclColumn, CXYString<wchar_t>* pclDefault, CNAError* pclError);
    virtual int _vbGetNativeColExpression(CNAColumn* pclColumn, CXYString<wchar_t>* pclExpression,
                                          int* pbWithType);
    virtual void _FormatItemORDERBY(const CNAColumn* pclColumn, CSQLParserInfo* pclInfo, int bByName,
                                    CTString* pclText, int* pbAscending, CNAError* pclError);
    virtual int _bAddClauseReturning(eNAQUERYTYPE eType, int nFlags, CNAError* pclError);
    virtual int _bAddColumnValue(CNACommand* pclValues, CNAColumn* pclColumn, eNAQUERYTYPE eType,
                                 unsigned int nFlags, CNAError* pclError);
    virtual int _bAssociateBindBuffer(CNAStmtDefine* pclBind, CNAError* pclError);
    virtual int _bFetch(eNA_PARSEDIRECTION eDirection, int bRead, int* pbOutOfRange, int64_t nStep,
                        int64_t* pnMoved, CNAError* pclError) final;
    virtual int _bBuildQueryCOUNT(CNACommand* pclCommand, unsigned int nFlags, int bNoWhere,
                                  CNAError* pclError);
    virtual int _bSetPositionParametersEx(CNAPosition* pclPosition);
    virtual int _bGoToRowId(int nRow, CNAPosition* pclPosition, CNAError* pclError);
    virtual void _SetBestCacheMethod();
    virtual int _bCreateTableCacheIndex(CNAError* pclError);

    // --- Construction and life cycle ---
    void _ResetBindInfo();
    void ResetStatement() { ResetQuery(); }
    void SetDataSource(INADataSourceDescription* piDescription);
    void SetCurrentRecord(CNARecord* pclRecord);
    int bUpdateChangedTypeInCurrentRecord(CNAError* pclError);

    // --- Execution ---
    void _SetQuery(CNACommand* pclCommand);
    int bPrepare(CNACommand* pclCommand, unsigned int nFlags, CNAError* pclError);
    int bExecutePreparedQuery(NA_WRITEPARSEFLAGS eFlags, int bRefreshValues, CNAError* pclError);
    int bBindParameters(CNAError* pclError);
    int _bBindParameter(CNABind* pclBind, unsigned int nIndex, CNAError* pclError);
    int bGetQueryStructure(CNADataSourceDescription* pclDescription, CNAError* pclError);
    void _InitQueryTypeFromResult(CNADataSourceDescription* pclDescription);
    eNAQUERYTYPE eGetQueryType() const;

    // --- Fetching ---
    int bFetch(eNA_PARSEDIRECTION eDirection, int bRead, int64_t nStep, int64_t* pnMoved, CNAError* pclError);
    int bFetchData(eNA_PARSEDIRECTION eDirection, int* pbOutOfRange, CAny* pclValues, int nCount,
                   CNAError* pclError);
    int64_t nGetCurrentRecord() const { return m_nCurrentRow; }
    void _SetCurrentRecord(int64_t nRow) {
        m_nCurrentRow = nRow;
        m_bCurrentRowDeleted = 0;
    }
    void QEndehors(int* pbOutOfRange) const { *pbOutOfRange = m_bOutOfRange; }
    void EvalQTrouve(int* pbFound, int* pbInside) const {
        *pbFound = m_bFound;
        *pbInside = !m_bOutOfRange;
    }
    void _SetQEndehors(int bOutOfRange) { m_bOutOfRange = bOutOfRange; }
    void _SetQTrouve(int bFound) { m_bFound = bFound; }
    int bInvertFetch() const;
    int64_t nGetRowMaxLen() const;
    int _bFetchSQL(CNAError* pclError);
    int _bSetColumnValueFromDB(CNAColumn* pclColumn, CNAError* pclError);
    // A column's value of the row that could not be read: whatever the road that failed reported,
    // the error names the file, the item and, when given, the server's text (in that code page).
    void _ColumnValueFailed(CNAColumn* pclColumn, const char* pszText, uint64_t nLength, unsigned nCodePage,
                            CNAError* pclError);
    void _DumpQuery(CNACommand* pclCommand, CNAError* pclError);

    // --- Refresh, saves and cache ---
    ePARSENEEDUPDATECAUSE eParseNeedUpdate() const { return m_eRefreshCause; }
    int nGetRecordSaveID() const { return m_nKeptSaveId; }
    int bCanUpdateParse();
    void SetParseNeedUpdate(ePARSENEEDUPDATECAUSE eCause, int nSaveId);
    int bSetParseNeedUpdate(ePARSENEEDUPDATECAUSE eCause, CNAError* pclError);
    // Inline: every row read asks it; the record is made once, out of line.
    inline int _bAllocStmtOriginalRecord(CNAError* pclError);
    int _bMakeStmtOriginalRecord(CNAError* pclError);
    CNARecordValue* pclGetStmtOriginalRecord(CNAError* pclError);
    int bEqualStmtOriginalRecordId(CNARecordId* pclId, CNAError* pclError);
    int _bRestaureOriginalRecord(CNAError* pclError);
    int bCopyOriginalRecordToCurrentRecord(CNAError* pclError);
    int bSetStmtOriginalRecord(eNA_PARSEDIRECTION eDirection, CNAError* pclError);
    int _bAllocRecordSaveTab();
    void _FreeRecordSaveTab();
    int bSaveDeletedRecord(int64_t nRow);
    int bKeepModifiedRecordSave(int64_t nRow, int nSaveId);
    void EnableCache(int bEnable);
    int bCacheEnabled() const;
    int bCacheCompleted() const;
    void EmptyCache();
    void _SetRecordCache(CNARecordCache* pclCache);
    int bIndexCache();
    CNARecordCache* pclGetFullRecordCache(CNAError* pclError);
    int _bCompleteCache(CNAError* pclError);

    CNAConnectionDescription* pclGetConnectionNoRef() const;
    const wchar_t* pszGetTableName() const;
    int nGetBindDefineFlag() const;

    // --- SELECT building and browse order ---
    int _bBuildQuerySELECTFromTable(const wchar_t* pszTable, NA_WRITEPARSEFLAGS eFlags,
                                    const wchar_t* pszItem, int bAscending, CNACommand* pclCondition,
                                    int bOrderBy, CNAError* pclError);
    int _bBuildQuerySELECTFromTable(NA_WRITEPARSEFLAGS eFlags, const wchar_t* pszItem, int bAscending,
                                    CNACommand* pclCondition, int bOrderBy, CNAError* pclError);
    int _bBuildQuerySELECTFromQuery(CSQLParserInfo* pclInfo, NA_WRITEPARSEFLAGS eFlags,
                                    const wchar_t* pszItem, int bAscending, CNACommand* pclCondition,
                                    int bOrderBy, int bWrap, CNAError* pclError);
    int _bFormatOrderBy(const wchar_t* pszTable, CSQLParserInfo* pclInfo, NA_WRITEPARSEFLAGS eFlags,
                        const wchar_t* pszItem, int bAscending, int bByName, CNAError* pclError);
    int _FormatORDERBYList(CNAColumn* pclColumn, int bAscending, CSQLParserInfo* pclInfo, int bByName,
                           NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    int _AddItemInORDERBYList(int* pbUnique, CNARefArray<CNAColumn>* pclColumns,
                              CTTableau<int32_t>* pclDirections, CNAColumn* pclColumn, int bAscending,
                              CNAError* pclError);
    int _bComposedKeyUniqueNotNullAdded(CNARefArray<CNAColumn>* pclColumns, CNAError* pclError);
    int _bAddDistinct(NA_WRITEPARSEFLAGS eFlags);
    int bGetClauseWHERE(CNACommand* pclCommand, CNAError* pclError);
    int _bCloseSubQuery();
    INAItemDescription* _pclGetItem(const wchar_t* pszItem);
    CNAColumn* _pclUnsafeGetBestColumn();
    // The SELECT of the table with its fixed parts (column list, FROM, ORDER BY) taken from the
    // previous build when nothing they depend on has changed.
    int _bBuildTableSELECT(NA_WRITEPARSEFLAGS eFlags, const wchar_t* pszItem, int bAscending,
                           CNACommand* pclCondition, CNAError* pclError);
    void _ForgetSelectParts();

    // --- A seek's SELECT sent again for another value ---
    // A seek repeated on the same item, direction, options and state differs from the one before
    // only by its value: its SELECT (kept by KeepSeekSelect) is given the new value and set as the
    // statement's command, which it answers. Null when anything else differs: the SELECT is then
    // built whole.
    CNACommand* pclSeekSelectAgain(NA_WRITEPARSEFLAGS eFlags, const wchar_t* pszItem, int bForward);
    // Keeps the table SELECT just built whole for pclSeekSelectAgain, when it is a seek's whose
    // text holds its value only as a parameter.
    void KeepSeekSelect(CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags, const wchar_t* pszItem,
                        int bForward);

    // --- An add's INSERT sent again for other values ---
    // The kept INSERT (see STKeptInsert) let go.
    void _ForgetKeptInsert();
    // Kept after a whole build of an INSERT into pclCommand.
    void _KeepInsert(CNACommand* pclCommand, unsigned int nFlags);
    // The text a write gives the column for the value in place of the item's: the instant the record
    // read, where the connection writes one (CNAConnectionDescription::bInstantToWrite).
    bool _bInstantToWrite(CNAColumn* pclColumn, const CAny& clValue, CAny* pclText) const;
    // The kept INSERT's values written again into pclCommand when it is that INSERT and nothing its
    // text was made from has changed: 1 done, 0 failed (the command emptied), -1 for a whole build.
    int _nRefillKeptInsert(CNACommand* pclCommand, unsigned int nFlags, CNAError* pclError);
    // The row plan dropped: the statement's record or its description changes.
    void _ForgetRowPlan();

    // --- Writes, counts and table creation ---
    int bBuildQuery(eNAQUERYTYPE eType, CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags,
                    CNAError* pclError);
    int bBuildQueryDELETEALL(CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    // With NAWP::DROP_IF_EXISTS, "DROP TABLE IF EXISTS".
    int bBuildQueryDROPTABLE(CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags = NA_WRITEPARSEFLAGS{});
    int _bBuildQueryStart(CNACommand* pclCommand, eNAQUERYTYPE eType, CNAError* pclError);
    int _bBuildQueryInsertUpdate(CNACommand* pclCommand, eNAQUERYTYPE eType, int nFlags, CNAError* pclError);
    int _bBuildColumnList(CColumnList* pclList, CNACommand* pclValues, eNAQUERYTYPE eType,
                          unsigned int nFlags, CNAError* pclError);
    // Whether the add writes a value into an identity column the database always generates.
    bool _bWritesIdentityAlways(unsigned int nFlags);
    // pbIdAuto, when given, tells whether the column is an automatic identifier (false for a computed
    // column, which is not asked).
    int _bNeedToUpdate(CNAColumn* pclColumn, eNAQUERYTYPE eType, unsigned int nFlags, CNAError* pclError,
                       bool* pbIdAuto = nullptr);
    // Whether a write may give the column a value: for a query source, whether the column is one of the
    // query's table.
    int _bUpdatable(CNAColumn* pclColumn) const;
    // Whether the column holds a value that no write of this source can take (a query's computed
    // item), and its refusal naming it.
    int _bNotWritable(CNAColumn* pclColumn) const;
    void _RaiseNotWritable(CNAColumn* pclColumn, CNAError* pclError);
    // The value a write gives a column: a new automatic identifier made first where the driver
    // makes it, the date checked against what the server stores.
    int _bColumnValueToWrite(CNAColumn* pclColumn, unsigned int nFlags, CAny* pclValue, CNAError* pclError);
    // Its parts: the new automatic id set first where the flags ask for one, then, once the value is
    // read, the check of a date to store.
    int _bNewAutoIdToWrite(CNAColumn* pclColumn, unsigned int nFlags, CNAError* pclError);
    // Whether a write of the column (an automatic identifier when bIdAuto) makes a new identifier
    // first.
    static bool s_bMakesNewAutoId(CNAColumn* pclColumn, bool bIdAuto, unsigned int nFlags);
    int _bDateToWrite(CNAColumn* pclColumn, const CAny* pclValue, CNAError* pclError);
    // The kept INSERT's n-th parameter takes its column's value to write (_bColumnValueToWrite).
    // bIdAuto and the parameter's being remakeable are taken as the refill's checks found them while
    // *pbAsChecked; a new identifier made clears it.
    int _bRefillKeptParameter(int n, CNAColumn* pclColumn, bool bIdAuto, bool* pbAsChecked,
                              unsigned int nFlags, CNAError* pclError);
    // The INSERT command of the last add built whole (see STKeptInsert), for the next add to take
    // again (the statement may still hold it as its command): null when there is none, when
    // something else holds it or when it speaks to another connection.
    CNACommand* pclGetKeptInsertNoRef(const CNAConnectionDescription* pclConnection) const;
    int _bAddWHERELatestRead(CNACommand* pclCommand, int bAddWhere, const CNARefArray<CNAColumn>* pclColumns,
                             CNAError* pclError);
    // The table a write of this source goes to, after the command's text.
    int _bAddWriteTarget(CNAError* pclError);
    // The rows of the write's table that the condition of the row last read (by its values, or by its
    // place) names, counted up to two.
    int bCountRowsOfLatestRead(int64_t* pnRows, CNAError* pclError);
    int _bAddWHERECurrentRecord(CNACommand* pclCommand, int bAddWhere,
                                const CNARefArray<CNAColumn>* pclColumns, CNAError* pclError);
    // The condition of the row last read by its values (an exact seek on the best browse item).
    int _bAddWHEREOriginalValues(CNACommand* pclCommand, int bAddWhere,
                                 const CNARefArray<CNAColumn>* pclColumns, CNAError* pclError);
    // After the condition of a write that names the record's row at its key items' precision (see
    // CNACommand::bRowNamedAtItemPrecision): the write names no row where that condition names more
    // than one.
    int _bAddWHEREAloneAtItemPrecision(CNAError* pclError);
    // The rows the condition of the row last read names, counted up to two, as a value of the command.
    int _bAddRowsNamedAtItemPrecision(CNAError* pclError);
    // The write built so far (its condition closed by _bAddWHEREAloneAtItemPrecision, and a modify's
    // RETURNING) made to tell its refusal: its one row gives the rows written and whether the condition
    // named more than one row, then the columns the write gives back.
    int _bTellRefusalOfTwins(CNAError* pclError);
    // Says, beside error 84, that the record's key reads as another row's through its items.
    static void s_AddKeyReadsAlike(CNAError* pclError);
    int _bBuildSubQueryCREATEColumn(CNAColumn* pclColumn, CXYStringConcat<wchar_t>* pclText,
                                    CNAError* pclError);
    // Replaces every "<type>(n)" whose n is above nMax by the replacement text; 0 when nothing was
    // replaced (the output is then not meaningful).
    static int bQueryCREATE_AutoCorrectVarcharMax(CXYStringConcat<wchar_t>* pclOut, const wchar_t* pszText,
                                                  const wchar_t* pszType, int nMax,
                                                  const wchar_t* pszReplacement);
    int _bGetNbEnr_NoSubQuery(int64_t* pnCount, unsigned int nFlags, int bNoWhere, CNAError* pclError);
    int bMove(int64_t nUnused, int bRead, CNAError* pclError);

    // --- Positions, write notifications, filters and searches ---
    int bSetPositionInitParcours(CNAPosition* pclPosition, eNAPOSITION eFlags, CNAError* pclError);
    int _bSetPositionBySearch(CNAPosition* pclPosition, CNAError* pclError);
    int bAddSavedPosition(int nId, CNAPosition* pclPosition);
    int bRemoveSavedPosition(int nId);
    CNAPosition* pclGetSavedPosition(int nId);
    void _InvalidatePositionRowIds();
    void _UpdateSavedPositionAfterDelete(CNARecordId* pclId);
    void OnNotifyInsertOperation(CNAStatement* pclWriter, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    void OnNotifyUpdateOperation(CNAStatement* pclWriter, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    void OnNotifyDeleteOperation(CNAStatement* pclWriter, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    int bUpdateParsePositionInRecordCache(CNAError* pclError);
    int bUpdateParsePositionInCacheIndex(int* pbFound, CNAError* pclError);
    void CurrentRecordNotFound(const wchar_t* pszItem, int nSource, int nSite, CNAError* pclError);
    int bOpenUsingTableCache(CNAError* pclError);
    int DestroyCacheIndex(CNAError* pclError);
    int bQPositionne(unsigned int nPerMille, eNA_PRECISION ePrecision, NA_WRITEPARSEFLAGS eFlags,
                     CNAError* pclError);
    int bQPositionCourante(int* pnPerMille, eNA_PRECISION ePrecision, CNAError* pclError);
    int bSetFilter(const wchar_t* pszItem, const CAny* pclLow, int nLowFlags, const CAny* pclHigh,
                   int nHighFlags, ISQLParserInformation* piInfo, CNAError* pclError);
    void _SetFilter(CNAFilter* pclFilter);
    void _SetFilter(CNAFilterSave* pclSave);
    void DesactivateFilter();
    CNAFilter* pclActivateFilter();
    CNAFilter* _pclGetFilter();
    CNAFilter* pclGetFilter() const { return m_pclFilter; }
    int bExistFilter() const;
    void SetParseStarted();
    CNARecherche* pclGetRecherche();
    void _SetRecherche(CNARecherche* pclSearch);
    int bExistRechercheObject() const;
    void AnnuleRecherche();
    void AnnuleRechercheUser();
    void DesactivateRechercheUserAndInternal();
    void PrepareInternalSearch();
    void _RestaureUserSearch(CNAUserSearch* pclSearch, CNAError* pclError);
    void bSetContinueParcours(eNA_PARSEDIRECTION eDirection);
    // The search on piItem (pszItem its name, for the error when there is no such item).
    int _bSetRecherche(INAItemDescription* piItem, const wchar_t* pszItem, const CAny* pclValue,
                       eNA_PARSEDIRECTION eDirection, int bGeneric, CNAError* pclError);
    int bSetUserSearch(const wchar_t* pszItem, const CAny* pclValue, eNA_PARSEDIRECTION eDirection,
                       int bGeneric, CNAError* pclError);
    // The same, piItem being the item _pclGetItem finds for pszItem now (the caller keeps its
    // reference): a caller that needs the item again finds it once.
    int bSetUserSearch(INAItemDescription* piItem, const wchar_t* pszItem, const CAny* pclValue,
                       eNA_PARSEDIRECTION eDirection, int bGeneric, CNAError* pclError);
    bool bDescribedBy(const INADataSourceDescription* piDescription) const {
        return m_piDescription == piDescription;
    }

    // --- State the data access reads and sets ---
    CNADataAccess* pclGetDataAccess() const { return m_pclDataAccess; }
    CNAStatementSQL* pclGetStatementSQLNoRef() const { return m_pclStatementSQL; }
    CNACommand* pclGetCommandNoRef() const { return m_pclCommand; }
    CNARecord* pclGetCurrentRecordNoRef() const { return m_pclCurrentRecord; }
    CNARecordCache* pclGetRecordCacheNoRef() const { return m_pclRecordCache; }
    CNATableCacheIndex* pclGetTableCacheIndexNoRef() const { return m_pclTableCacheIndex; }
    CNAUserSearch* pclGetUserSearch() const { return m_pclUserSearch; }
    CNAFilterSave* pclGetFilterAtStart() const { return m_pclFilterAtStart; }
    const wchar_t* pszGetParseItemName() const { return m_sBrowseItemName.pszGet(); }
    void SetParseItemName(const wchar_t* pszName) { m_sBrowseItemName.Set(pszName); }
    const wchar_t* pszGetKeyItemName() const { return m_sKeyItemName.pszGet(); }
    void SetKeyItemName(const wchar_t* pszName) { m_sKeyItemName.Set(pszName); }
    NA_WRITEPARSEFLAGS eGetParseFlags() const { return m_eBrowseFlags; }
    void SetParseFlags(NA_WRITEPARSEFLAGS eFlags) { m_eBrowseFlags = eFlags; }
    eNA_LOCKTYPE eGetLockType() const { return m_eLockType; }
    int bParseStarted() const { return m_bBrowseStarted; }
    void SetParseStartedFlag(int b) { m_bBrowseStarted = b; }
    int bParseBroken() const { return m_bBrowseBroken; }
    void SetParseBroken(int b) { m_bBrowseBroken = b; }
    int bOutOfRange() const { return m_bOutOfRange; }
    int bFound() const { return m_bFound; }
    int bLastFound() const { return m_bLastFound; }
    eNA_PARSEDIRECTION eGetLastDirection() const { return m_eLastDirection; }
    int nGetWindowLimit() const { return m_nWindowLimit; }
    int bFirstWindow() const { return m_bFirstWindow; }
    int bWindowFetchRunning() const { return m_bWindowFetchRunning; }
    int nGetDuplicateCount() const { return m_nDuplicateCount; }
    void SetDuplicateCount(int n) { m_nDuplicateCount = n; }
    int bCurrentRowDeleted() const { return m_bCurrentRowDeleted; }
    int bRecordRestored() const { return m_bRecordRestored; }
    int bRecordFetched() const { return m_bRecordFetched; }
    int bInternalSearch() const { return m_bInternalSearch; }
    uint32_t nGetDeletedRows() const { return m_nDeletedRows; }
    // The record-save entry of a result row: -1 nothing, -2 deleted, else a save id.
    int32_t nGetRecordSaveEntry(int64_t nRow) const;
    int32_t nGetOrderByCompletion() const { return m_nOrderByCompletion; }
    void SetOrderByCompletion(int32_t n) { m_nOrderByCompletion = n; }
    // The statement's writes run under the connection's write savepoint until told otherwise; an
    // INSERT whose identifier's key arbitrates its conflicts needs none.
    void SetUnderWriteSavepoint(int b) { m_bUnderWriteSavepoint = b; }
    // The INSERT just run added no row: the identifier the server made was taken.
    bool bAddSkippedOnIdentifier() const;
    // The command's INSERT takes the identifier's unique key as the arbiter of its conflicts, and so
    // runs under no savepoint.
    bool bInsertArbiter() const { return m_bInsertArbiter; }

protected:
    int _bExecute(NA_WRITEPARSEFLAGS eFlags, eNA_ST_PREPARE ePrepare, CNAError* pclError);
    int _bResetStatementSQL();
    // Inline in statement.cpp, the only place that calls it (the fetch of every row browsed).
    inline int _bFetchCacheDisabled(eNA_PARSEDIRECTION eDirection, int bRead, int64_t nStep, int64_t* pnMoved,
                                    int* pbOutOfRange, CNAError* pclError);
    int _bFetchCacheEnabled(eNA_PARSEDIRECTION eDirection, int64_t nStep, int64_t* pnMoved, int* pbOutOfRange,
                            CNAError* pclError);
    int _bFetchAndCache(eNA_PARSEDIRECTION eDirection, int bStore, int* pbOutOfRange, int64_t nStep,
                        int64_t* pnMoved, CNAError* pclError);
    // These too; _bFetchRow is the body of _bFetch, _bKeepStmtOriginalRecord of bSetStmtOriginalRecord.
    inline int _bFetchRow(eNA_PARSEDIRECTION eDirection, int* pbOutOfRange, int64_t nStep, int64_t* pnMoved,
                          CNAError* pclError);
    inline int _bMove(int64_t nStart, int64_t nStep, int* pbOutOfRange, int64_t* pnMoved, CNAError* pclError);
    inline int64_t _llUpdateStep(int64_t nStart, int64_t nStep, int* pbOutOfRange, int64_t* pnMoved) const;
    inline int _bKeepStmtOriginalRecord(eNA_PARSEDIRECTION eDirection, CNAError* pclError);
    // The original record of the execution before, kept aside by _bExecute when nothing else holds it
    // (_SpareOriginalRecord), taken again as the new execution's first original record when its copy
    // of the current one leaves exactly what a new object would hold; let go otherwise.
    void _SpareOriginalRecord();
    [[gnu::noinline]] bool _bTakeSpareOriginalRecord();
    inline int _bUpdateNARecord(eNA_PARSEDIRECTION eDirection, CNAError* pclError);
    inline int _bUpdateNARecordFromDB(CNAError* pclError);
    // The place of the result's current row into the current record's id, from the columns the
    // command read it in.
    int _bTakeRowPlace(CNAError* pclError);
    // After a write whose command asked the server to give back what it wrote itself (the generated
    // columns' values, the row's place): _bTakeServerValues takes them from the result's current row
    // (none when no row came back); _bTakeReturnedRow fetches that row first.
    int _bTakeServerValues(CNAError* pclError);
    // One column's value the write gave back, from the result's column nColumn.
    void _TakeServerValue(CNAColumn* pclColumn, unsigned nColumn);
    int _bTakeReturnedRow(CNAError* pclError);
    int _bFetchNextBloc(eNA_PARSEDIRECTION eDirection, int bRead, int* pbOutOfRange, int64_t nStep,
                        CNAError* pclError);
    // Whether running out of the result continues with another window.
    int _bMustFetchNextBloc(eNA_PARSEDIRECTION eDirection) const;
    void _SaveFilterAtStart();
    int _bMakeStatementSQL(CNAError* pclError);
    static void _SetErrorNoMemory(CNAError* pclError);
    // The result window of the executed command: its LIMIT when the result filled it, and whether it
    // is the first window.
    void _SetWindow();
    // Debug caption and dump of the current record after a record that cannot be found.
    void _AddRecordDump(CNAError* pclError);
    const wchar_t* _pszGetLogicalTableName() const;
    int _bTableCacheHoldsParse() const;
    int _bBrowseItemUnchanged();
    // Whether the record a write changed, as it was before the write, is this browse's current row.
    bool _bWrittenRecordIsCurrentRow(const CNARecordValue* pclBefore) const;
    // A browse of a table without item: its SELECT has no ORDER BY, so no record can be found again
    // in its order.
    bool _bBrowseWithoutOrder() const;
    // The columns whose NULL rows a condition excludes stay excluded in the command it goes into.
    void _CopyNullExclusions(CNACommand* pclCondition, CNAError* pclError);
    // Whether an INSERT of these flags takes the identifier's unique key as the arbiter of its
    // conflicts: the identifier is the server's, and the data access says the key can.
    bool _bIdentifierArbiter(unsigned int nFlags, CNAError* pclError);
    // The execution of a text through a direct statement other than PostgreSQL's.
    int _bExecuteDirectOther(const char* pszText, CNAError* pclError);
    // After a write that tells its refusal: 0 where no row was written, with the record-changed error
    // where a row at the place was refused (or a modify changed no row), and the error of a record that
    // cannot be written alone where its key reads as another row's. A modify's rows are then read from
    // the first.
    int _bWriteNotRefused(CNAError* pclError);
    // Raises a driver error of this statement (logical table name, browse item name, debug site).
    void _AddError(CNAError* pclError, int nErrorType, int nSite, unsigned int nCode,
                   const wchar_t* pszInsert);

private:
    CNAStatementSQL* m_pclStatementSQL = nullptr;
    // The same object when it is the PostgreSQL statement, which also binds the command's binary
    // parameters: told once when it is made rather than at each execution.
    CPSQLStatementSQL* m_pclPSQLStatementSQL = nullptr;
    // The item _pclGetItem found last and its name, counted: the same name in the same description
    // names the same item, found again without the runtime's comparison of every name.
    INAItemDescription* m_piLastItem = nullptr;
    std::wstring m_sLastItem;
    void _ForgetLastItem();
    int32_t m_nOrderByCompletion = ORDERBY_COMPLETE_ASC | ORDERBY_COMPLETE_DESC;
    CNADataAccess* m_pclDataAccess = nullptr;
    INADataSourceDescription* m_piDescription = nullptr;
    CTString m_sBrowseItemName;
    CTString m_sKeyItemName;
    CNACommand* m_pclCommand = nullptr;
    CNARecord* m_pclCurrentRecord = nullptr;
    CNARecordValue* m_pclOriginalRecord = nullptr;
    CNARecordValue* m_pclSpareOriginalRecord = nullptr;
    eNA_LOCKTYPE m_eLockType;
    int32_t m_bOutOfRange = 1;
    int32_t m_bLastFound = 0;
    int32_t m_bFound = 0;
    int32_t m_bBrowseStarted = 0;
    int32_t m_bBrowseBroken = 0;
    eNA_PARSEDIRECTION m_eLastDirection;
    int64_t m_nCurrentRow = -1;
    int32_t m_nKeptSaveId = -1;
    ePARSENEEDUPDATECAUSE m_eRefreshCause = PNU_NONE;
    int32_t m_nWindowLimit = -1;
    int32_t m_bFirstWindow = 1;
    int32_t m_bWindowFetchRunning = 0;
    int32_t m_nCacheRowsAtWindowStart = 0;
    int32_t m_nDuplicateCount = 0;
    int32_t m_bCurrentRowDeleted = 0;
    CNAColumn* m_pclBestColumn = nullptr;
    NA_WRITEPARSEFLAGS m_eBrowseFlags;
    int32_t m_bRecordRestored = 0;
    int32_t m_bRecordFetched = 0;
    int32_t m_bUnderWriteSavepoint = 0;
    // The command's INSERT takes the identifier's unique key as the arbiter of its conflicts.
    bool m_bInsertArbiter = false;
    // The write being built gives a column an instant in place of its item's value (_bInstantToWrite).
    bool m_bInstantWritten = false;
    // The place columns the RETURNING of the last INSERT built asks for (empty for none): a kept
    // INSERT is taken again only while an add would ask for the same (they differ in and out of a
    // transaction).
    std::wstring m_sInsertRowPlace;
    // The RETURNING of the last INSERT or UPDATE built asks for every column the record reads: the
    // server may write its row otherwise than it was sent.
    bool m_bWholeRowReturned = false;
    bool _bReturnsWholeRow(eNAQUERYTYPE eType) const;
    CRefArray<CNAStmtDefine>* m_pclBinds = nullptr;
    CNAFilter* m_pclFilter = nullptr;
    CNAFilterSave* m_pclFilterAtStart = nullptr;
    CNAUserSearch* m_pclUserSearch = nullptr;
    CNARecherche* m_pclSearch = nullptr;
    int32_t m_bInternalSearch = 0;
    CRefHashTable<int, CNAPosition*>* m_pclSavedPositions = nullptr;
    CNARecordCache* m_pclRecordCache = nullptr;
    CNATableCacheIndex* m_pclTableCacheIndex = nullptr;
    int32_t* m_pnRecordSaveTab = nullptr;
    int64_t m_nRecordSaveTabSize = 0;
    uint32_t m_nDeletedRows = 0;
    // The last window fetch left its row as the original record already.
    int32_t m_bOriginalSetByWindow = 0;
    // The fixed parts of the last table SELECT built (see _bBuildTableSELECT).
    struct STSelectParts;
    STSelectParts* m_pstSelectParts = nullptr;
    // Whether the head (column list, FROM and lock text) kept in pst is the one a build now writes.
    bool _bSelectHeadHolds(STSelectParts* pst, const wchar_t* pszTable, const wchar_t* pszLock,
                           int nDefineMode);
    // Whether the ORDER BY kept in pst is the one a build now writes after pclCommand's condition.
    // bMaskHeld: the NULL-row mask of pclCommand is known to be the ORDER BY's; only the rest is
    // compared.
    bool _bSelectTailHolds(STSelectParts* pst, CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags,
                           const wchar_t* pszItem, int bAscending, bool bMaskHeld = false);
    // The parameters of the last INSERT or UPDATE built, counted, made again for the next one's
    // values once nothing else holds them.
    std::vector<CNAParameter*> m_tabSpareParameters;
    // The last INSERT built whole, held with what its text was made from.
    struct STKeptInsert;
    STKeptInsert* m_pstKeptInsert = nullptr;
    // The column list of the last INSERT or UPDATE built, kept for its buffer.
    CColumnList* m_pclWriteColumns = nullptr;
    // The values' command of the last INSERT or UPDATE built (counted), emptied for the next one.
    CNACommand* m_pclWriteValues = nullptr;
    // How the rows of the result reach the record's slots (made on the first row read).
    CNARowPlan* m_pclRowPlan = nullptr;
};
