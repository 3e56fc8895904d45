// The statement engine: life cycle, execution, the result window and the row walk.
#include "statement/statement.h"

CNAStatement::CNAStatement(CNADataAccess* pclDataAccess)
    : m_pclDataAccess(pclDataAccess),
      m_eLockType(static_cast<eNA_LOCKTYPE>(1)),
      m_eLastDirection(static_cast<eNA_PARSEDIRECTION>(0)),
      m_eBrowseFlags(static_cast<NA_WRITEPARSEFLAGS>(0)) {}

CNAStatement::~CNAStatement() = default;

void CNAStatement::ResetQuery() {}
void CNAStatement::Close() {}
int CNAStatement::bExecute(NA_WRITEPARSEFLAGS, eNA_ST_PREPARE, CNAError*) {
    return 0;
}
int CNAStatement::bExecuteDirectNewCommand(CNACommand*, NA_WRITEPARSEFLAGS, eNA_ST_PREPARE, CNAError*) {
    return 0;
}
int CNAStatement::bExecuteDirect(NA_WRITEPARSEFLAGS, eNA_ST_PREPARE, CNAError*) {
    return 0;
}
int CNAStatement::bExecuteAndFetch(CAny*, int, eNA_ST_PREPARE, CNAError*) {
    return 0;
}
int CNAStatement::bGetRequestedValue(CAny*, CNAError*) {
    return 0;
}
int CNAStatement::bGetResultValue(CAny*, unsigned int, CNAError*) {
    return 0;
}
int CNAStatement::bGetSQLColumnValue(CNAConvertVariant*, unsigned int, CNAError*) {
    return 0;
}
int CNAStatement::bGetSQLColumnValue(CAny*, unsigned int, CNAError*) {
    return 0;
}
int CNAStatement::bBuildQuerySELECT(CNACommand*, NA_WRITEPARSEFLAGS, const wchar_t*, int, CNACommand*,
                                    CNAError*) {
    return 0;
}
int CNAStatement::bBuildQueryCREATE(CNACommand*, CNAError*) {
    return 0;
}
int CNAStatement::bQAjoute(NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}
int CNAStatement::bBuildQueryINSERT(CNACommand*, NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}
int CNAStatement::bQModifie(NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}
int CNAStatement::bBuildQueryUPDATE(CNACommand*, NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}
int CNAStatement::bQSupprime(NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}
int CNAStatement::bBuildQueryDELETE(CNACommand*, NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}
void CNAStatement::OnNotifyOperation(eNAQUERYTYPE, int, CNAStatement*, NA_WRITEPARSEFLAGS, CNARecordValue*,
                                     CNAError*) {}
int CNAStatement::bUpdateRecordAfterInsert(eNAQUERYTYPE, int, CNAError*) {
    return 0;
}
int CNAStatement::bUpdateRecordAfterUpdate(eNAQUERYTYPE, int, CNAError*) {
    return 0;
}
int CNAStatement::bSetLockType(eNA_LOCKTYPE) {
    return 0;
}
int CNAStatement::bCanFetchBackward() {
    return 0;
}
int CNAStatement::bGetNbEnr(int64_t*, unsigned int, int, CNAError*) {
    return 0;
}
int CNAStatement::bGetNbEnrCurrentParse(int64_t*, unsigned int, int) {
    return 0;
}
int CNAStatement::bGetBLOB(INAItemDescription*, CAny*, CNAError*) {
    return 0;
}
int CNAStatement::bExtraitMemo(INAItemDescription*, const wchar_t*, CNAError*) {
    return 0;
}
int CNAStatement::bGetPosition(CNAPosition*, eNAPOSITION, CNAError*) {
    return 0;
}
int CNAStatement::bSetPosition(CNAPosition*, eNAPOSITION, CNAError*) {
    return 0;
}
void CNAStatement::DesactivateRecherche() {}
CNARecherche* CNAStatement::pclAllocRecherche() {
    return nullptr;
}
CNAFilter* CNAStatement::pclAllocFilter() {
    return nullptr;
}
int CNAStatement::bDefaultParseNeedRecordCache() {
    return 0;
}
int CNAStatement::RestaureRecordFromCache(int, CNAError*) {
    return 0;
}
int CNAStatement::_bGetQueryStructure(CNADataSourceDescription*, int, CNAError*) {
    return 0;
}
int CNAStatement::_bPrepare(CNAError*) {
    return 0;
}
int CNAStatement::_bExecutePreparedQuery(NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}
int CNAStatement::_vbGetQueryResult(CAny*, unsigned int, CNAError*) {
    return 0;
}
int CNAStatement::_vbGetNativeDataType(CNAColumn*, CXYString<wchar_t>*, CNAError*) {
    return 0;
}
int CNAStatement::_vbGetNativeConstraint(CNAColumn*, CXYString<wchar_t>*) {
    return 0;
}
int CNAStatement::_vbGetNativeDefault(CNAColumn*, CXYString<wchar_t>*, CNAError*) {
    return 0;
}
int CNAStatement::_vbGetNativeColExpression(CNAColumn*, CXYString<wchar_t>*, int*) {
    return 0;
}
void CNAStatement::_FormatItemORDERBY(const CNAColumn*, CSQLParserInfo*, int, CTString*, int*, CNAError*) {}
int CNAStatement::_bAddClauseReturning(eNAQUERYTYPE, int, CNAError*) {
    return 0;
}
int CNAStatement::_bAddColumnValue(CNACommand*, CNAColumn*, eNAQUERYTYPE, unsigned int, CNAError*) {
    return 0;
}
int CNAStatement::_bAssociateBindBuffer(CNAStmtDefine*, CNAError*) {
    return 0;
}
int CNAStatement::_bFetch(eNA_PARSEDIRECTION, int, int*, int64_t, int64_t*, CNAError*) {
    return 0;
}
int CNAStatement::_bBuildQueryCOUNT(CNACommand*, unsigned int, int, CNAError*) {
    return 0;
}
int CNAStatement::_bSetPositionParametersEx(CNAPosition*) {
    return 0;
}
int CNAStatement::_bGoToRowId(int, CNAPosition*, CNAError*) {
    return 0;
}
void CNAStatement::_SetBestCacheMethod() {}
int CNAStatement::_bCreateTableCacheIndex(CNAError*) {
    return 0;
}
void CNAStatement::_ResetBindInfo() {}
void CNAStatement::SetDataSource(INADataSourceDescription*) {}
void CNAStatement::SetCurrentRecord(CNARecord*) {}
int CNAStatement::bUpdateChangedTypeInCurrentRecord(CNAError*) {
    return 0;
}
void CNAStatement::_SetQuery(CNACommand*) {}
int CNAStatement::bPrepare(CNACommand*, unsigned int, CNAError*) {
    return 0;
}
int CNAStatement::bExecutePreparedQuery(NA_WRITEPARSEFLAGS, int, CNAError*) {
    return 0;
}
int CNAStatement::bBindParameters(CNAError*) {
    return 0;
}
int CNAStatement::_bBindParameter(CNABind*, unsigned int, CNAError*) {
    return 0;
}
int CNAStatement::bGetQueryStructure(CNADataSourceDescription*, CNAError*) {
    return 0;
}
void CNAStatement::_InitQueryTypeFromResult(CNADataSourceDescription*) {}
eNAQUERYTYPE CNAStatement::eGetQueryType() const {
    return static_cast<eNAQUERYTYPE>(0);
}
int CNAStatement::bFetch(eNA_PARSEDIRECTION, int, int64_t, int64_t*, CNAError*) {
    return 0;
}
int CNAStatement::bFetchData(eNA_PARSEDIRECTION, int*, CAny*, int, CNAError*) {
    return 0;
}
int CNAStatement::bInvertFetch() const {
    return 0;
}
int64_t CNAStatement::nGetRowMaxLen() const {
    return 0;
}
int CNAStatement::_bFetchSQL(CNAError*) {
    return 0;
}
int CNAStatement::_bSetColumnValueFromDB(CNAColumn*, CNAError*) {
    return 0;
}
void CNAStatement::_DumpQuery(CNACommand*, CNAError*) {}
int CNAStatement::bCanUpdateParse() {
    return 0;
}
void CNAStatement::SetParseNeedUpdate(ePARSENEEDUPDATECAUSE, int) {}
int CNAStatement::bSetParseNeedUpdate(ePARSENEEDUPDATECAUSE, CNAError*) {
    return 0;
}
int CNAStatement::_bAllocStmtOriginalRecord(CNAError*) {
    return 0;
}
CNARecordValue* CNAStatement::pclGetStmtOriginalRecord(CNAError*) {
    return nullptr;
}
int CNAStatement::bEqualStmtOriginalRecordId(CNARecordId*, CNAError*) {
    return 0;
}
int CNAStatement::_bRestaureOriginalRecord(CNAError*) {
    return 0;
}
int CNAStatement::bCopyOriginalRecordToCurrentRecord(CNAError*) {
    return 0;
}
int CNAStatement::bSetStmtOriginalRecord(eNA_PARSEDIRECTION, CNAError*) {
    return 0;
}
int CNAStatement::_bAllocRecordSaveTab() {
    return 0;
}
void CNAStatement::_FreeRecordSaveTab() {}
int CNAStatement::bSaveDeletedRecord(int64_t) {
    return 0;
}
int CNAStatement::bKeepModifiedRecordSave(int64_t, int) {
    return 0;
}
void CNAStatement::EnableCache(int) {}
int CNAStatement::bCacheEnabled() const {
    return 0;
}
int CNAStatement::bCacheCompleted() const {
    return 0;
}
void CNAStatement::EmptyCache() {}
void CNAStatement::_SetRecordCache(CNARecordCache*) {}
int CNAStatement::bIndexCache() {
    return 0;
}
CNARecordCache* CNAStatement::pclGetFullRecordCache(CNAError*) {
    return nullptr;
}
int CNAStatement::_bCompleteCache(CNAError*) {
    return 0;
}
CNAConnectionDescription* CNAStatement::pclGetConnectionNoRef() const {
    return nullptr;
}
const wchar_t* CNAStatement::pszGetTableName() const {
    return nullptr;
}
int CNAStatement::nGetBindDefineFlag() const {
    return 0;
}
int CNAStatement::_bBuildQuerySELECTFromTable(const wchar_t*, NA_WRITEPARSEFLAGS, const wchar_t*, int,
                                              CNACommand*, int, CNAError*) {
    return 0;
}
int CNAStatement::_bBuildQuerySELECTFromTable(NA_WRITEPARSEFLAGS, const wchar_t*, int, CNACommand*, int,
                                              CNAError*) {
    return 0;
}
int CNAStatement::_bBuildQuerySELECTFromQuery(CSQLParserInfo*, NA_WRITEPARSEFLAGS, const wchar_t*, int,
                                              CNACommand*, int, int, CNAError*) {
    return 0;
}
int CNAStatement::_bFormatOrderBy(const wchar_t*, CSQLParserInfo*, NA_WRITEPARSEFLAGS, const wchar_t*, int,
                                  int, CNAError*) {
    return 0;
}
int CNAStatement::_FormatORDERBYList(CNAColumn*, int, CSQLParserInfo*, int, NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}
int CNAStatement::_AddItemInORDERBYList(int*, CNARefArray<CNAColumn>*, CTTableau<int32_t>*, CNAColumn*, int,
                                        CNAError*) {
    return 0;
}
int CNAStatement::_bComposedKeyUniqueNotNullAdded(CNARefArray<CNAColumn>*, CNAError*) {
    return 0;
}
int CNAStatement::_bAddDistinct(NA_WRITEPARSEFLAGS) {
    return 0;
}
int CNAStatement::bGetClauseWHERE(CNACommand*, CNAError*) {
    return 0;
}
int CNAStatement::_bCloseSubQuery() {
    return 0;
}
INAItemDescription* CNAStatement::_pclGetItem(const wchar_t*) {
    return nullptr;
}
CNAColumn* CNAStatement::_pclUnsafeGetBestColumn() {
    return nullptr;
}
int CNAStatement::bBuildQuery(eNAQUERYTYPE, CNACommand*, NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}
int CNAStatement::bBuildQueryDELETEALL(CNACommand*, NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}
int CNAStatement::bBuildQueryDROPTABLE(CNACommand*) {
    return 0;
}
int CNAStatement::_bBuildQueryStart(CNACommand*, eNAQUERYTYPE, CNAError*) {
    return 0;
}
int CNAStatement::_bBuildQueryInsertUpdate(CNACommand*, eNAQUERYTYPE, int, CNAError*) {
    return 0;
}
int CNAStatement::_bBuildColumnList(CColumnList*, CNACommand*, eNAQUERYTYPE, unsigned int, CNAError*) {
    return 0;
}
int CNAStatement::_bNeedToUpdate(CNAColumn*, eNAQUERYTYPE, unsigned int, CNAError*) {
    return 0;
}
int CNAStatement::_bAddWHERELatestRead(CNACommand*, int, const CNARefArray<CNAColumn>*, CNAError*) {
    return 0;
}
int CNAStatement::_bAddWHERECurrentRecord(CNACommand*, int, const CNARefArray<CNAColumn>*, CNAError*) {
    return 0;
}
int CNAStatement::_bBuildSubQueryCREATEColumn(CNAColumn*, CXYStringConcat<wchar_t>*, CNAError*) {
    return 0;
}
int CNAStatement::_bGetNbEnr_NoSubQuery(int64_t*, unsigned int, int, CNAError*) {
    return 0;
}
int CNAStatement::bMove(int64_t, int, CNAError*) {
    return 0;
}
int CNAStatement::bSetPositionInitParcours(CNAPosition*, eNAPOSITION, CNAError*) {
    return 0;
}
int CNAStatement::_bSetPositionBySearch(CNAPosition*, CNAError*) {
    return 0;
}
int CNAStatement::bAddSavedPosition(int, CNAPosition*) {
    return 0;
}
int CNAStatement::bRemoveSavedPosition(int) {
    return 0;
}
CNAPosition* CNAStatement::pclGetSavedPosition(int) {
    return nullptr;
}
void CNAStatement::_InvalidatePositionRowIds() {}
void CNAStatement::_UpdateSavedPositionAfterDelete(CNARecordId*) {}
void CNAStatement::OnNotifyInsertOperation(CNAStatement*, NA_WRITEPARSEFLAGS, CNAError*) {}
void CNAStatement::OnNotifyUpdateOperation(CNAStatement*, NA_WRITEPARSEFLAGS, CNAError*) {}
void CNAStatement::OnNotifyDeleteOperation(CNAStatement*, NA_WRITEPARSEFLAGS, CNAError*) {}
int CNAStatement::bUpdateParsePositionInRecordCache(CNAError*) {
    return 0;
}
int CNAStatement::bUpdateParsePositionInCacheIndex(int*, CNAError*) {
    return 0;
}
void CNAStatement::CurrentRecordNotFound(const wchar_t*, int, int, CNAError*) {}
int CNAStatement::bOpenUsingTableCache(CNAError*) {
    return 0;
}
int CNAStatement::DestroyCacheIndex(CNAError*) {
    return 0;
}
int CNAStatement::bQPositionne(unsigned int, eNA_PRECISION, NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}
int CNAStatement::bQPositionCourante(int*, eNA_PRECISION, CNAError*) {
    return 0;
}
int CNAStatement::bSetFilter(const wchar_t*, const CAny*, int, const CAny*, int, ISQLParserInformation*,
                             CNAError*) {
    return 0;
}
void CNAStatement::_SetFilter(CNAFilter*) {}
void CNAStatement::_SetFilter(CNAFilterSave*) {}
void CNAStatement::DesactivateFilter() {}
CNAFilter* CNAStatement::pclActivateFilter() {
    return nullptr;
}
CNAFilter* CNAStatement::_pclGetFilter() {
    return nullptr;
}
int CNAStatement::bExistFilter() const {
    return 0;
}
void CNAStatement::SetParseStarted() {}
CNARecherche* CNAStatement::pclGetRecherche() {
    return nullptr;
}
void CNAStatement::_SetRecherche(CNARecherche*) {}
int CNAStatement::bExistRechercheObject() const {
    return 0;
}
void CNAStatement::AnnuleRecherche() {}
void CNAStatement::AnnuleRechercheUser() {}
void CNAStatement::DesactivateRechercheUserAndInternal() {}
void CNAStatement::PrepareInternalSearch() {}
void CNAStatement::_RestaureUserSearch(CNAUserSearch*, CNAError*) {}
void CNAStatement::bSetContinueParcours(eNA_PARSEDIRECTION) {}
int CNAStatement::_bSetRecherche(const wchar_t*, const CAny*, eNA_PARSEDIRECTION, int, CNAError*) {
    return 0;
}
int CNAStatement::bSetUserSearch(const wchar_t*, const CAny*, eNA_PARSEDIRECTION, int, CNAError*) {
    return 0;
}
int32_t CNAStatement::nGetRecordSaveEntry(int64_t) const {
    return 0;
}
int CNAStatement::_bExecute(NA_WRITEPARSEFLAGS, eNA_ST_PREPARE, CNAError*) {
    return 0;
}
int CNAStatement::_bResetStatementSQL() {
    return 0;
}
int CNAStatement::_bFetchCacheDisabled(eNA_PARSEDIRECTION, int, int64_t, int64_t*, int*, CNAError*) {
    return 0;
}
int CNAStatement::_bFetchCacheEnabled(eNA_PARSEDIRECTION, int64_t, int64_t*, int*, CNAError*) {
    return 0;
}
int CNAStatement::_bFetchAndCache(eNA_PARSEDIRECTION, int, int*, int64_t, int64_t*, CNAError*) {
    return 0;
}
int CNAStatement::_bMove(int64_t, int64_t, int*, int64_t*, CNAError*) {
    return 0;
}
int64_t CNAStatement::_llUpdateStep(int64_t, int64_t, int*, int64_t*) const {
    return 0;
}
int CNAStatement::_bUpdateNARecord(eNA_PARSEDIRECTION, CNAError*) {
    return 0;
}
int CNAStatement::_bUpdateNARecordFromDB(CNAError*) {
    return 0;
}
int CNAStatement::_bFetchNextBloc(eNA_PARSEDIRECTION, int, int*, int64_t, CNAError*) {
    return 0;
}
int CNAStatement::_bMustFetchNextBloc(eNA_PARSEDIRECTION) const {
    return 0;
}
void CNAStatement::_SaveFilterAtStart() {}
int CNAStatement::_bMakeStatementSQL(CNAError*) {
    return 0;
}
void CNAStatement::_SetErrorNoMemory(CNAError*) {}
void CNAStatement::_SetWindow() {}
void CNAStatement::_AddRecordDump(CNAError*) {}
const wchar_t* CNAStatement::_pszGetLogicalTableName() const {
    return nullptr;
}
int CNAStatement::_bTableCacheHoldsParse() const {
    return 0;
}
int CNAStatement::_bBrowseItemUnchanged() {
    return 0;
}
void CNAStatement::_AddError(CNAError*, int, int, unsigned int, const wchar_t*) {}