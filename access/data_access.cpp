// The data access's life cycle and what it holds: construction, open and close, the runtime's and the
// imported descriptions, the current record, the statements filed by browse item, the table cache,
// saved records, the verbs this back end answers with a constant or refuses, factories and memos.
#include "access/data_access.h"

#include <new>

#include "access/data_access_internal.h"
#include "access/data_access_quick.h"
#include "access/id_auto.h"
#include "access/neighbour_calls.h"
#include "access/position.h"
#include "access/record.h"
#include "access/record_cache.h"
#include "access/table_cache.h"
#include "driver/connection_description.h"
#include "driver/context.h"
#include "driver/data_source_description.h"
#include "sql/na_command.h"
#include "sql/sql_parser_info.h"
#include "statement/convert_variant.h"
#include "statement/kq_record.h"
#include "statement/na_column.h"

std::atomic<int32_t> CNADataAccess::ms_nPositionID{1};

using namespace da;

// ---- Construction and life cycle ------------------------------------------------------------------------

CNADataAccess::CNADataAccess(INADataSourceDescription* piDescription, CNAConnectionDescription* pclConnection,
                             CNAError*)
    : m_ptabStatements(new CRefStringHashTable<CNAStatement*>(7)),
      m_ptabPositions(new CRefHashTable<int, CNAPosition*>(7)),
      m_pclRecordSaves(new CNARecordCachePosition()),
      m_pclRecordSaves2(new CNARecordCachePosition()) {
    // The members hold one counted reference on each cache, given back by nRelease in the
    // destructor.
    m_pclRecordSaves->AddRef();
    m_pclRecordSaves->SetGrowStep(50, 0);
    m_pclRecordSaves2->AddRef();
    m_pclRecordSaves2->SetGrowStep(50, 0);
    m_pclConnection = pclConnection;
    if (m_pclConnection != nullptr) m_pclConnection->AddRef();
    if (piDescription != nullptr) {
        m_piDescription = piDescription;
        // This reference is returned in _ResetDataAccess, not directly in the destructor.
        m_piDescription->ExternalAddRef();
        if (m_pclConnection != nullptr) {
            // A failure to format the table name goes into a local error and is dropped;
            // construction itself reports nothing.
            CNAError clLocal;
            m_pclConnection->bFormatTableName(&clLocal, piDescription->pszGetDBTableName(), &m_csTableName);
        }
    }
}

CNADataAccess::~CNADataAccess() {
    // Must come first: closing walks the statement table and empties both record caches, all of
    // which are destroyed just below.
    _ResetDataAccess();
    m_pclRecordSaves->nRelease();
    m_pclRecordSaves2->nRelease();
    delete m_ptabPositions;
    delete m_ptabStatements;
    // The connection goes last because the statements released above were allocated with it. It
    // returns through the driver when there is one, and by a plain release otherwise.
    if (m_pclConnection != nullptr) {
        if (pclDriver() != nullptr)
            pclDriver()->nReleaseConnection(m_pclConnection);
        else
            m_pclConnection->nRelease();
    }
}

uintptr_t CNADataAccess::dwGetContextID() const {
    // Zero stands for having no context.
    return m_pclContext != nullptr ? m_pclContext->dwGetContextID() : 0;
}

int CNADataAccess::bQMode(_eNA_QMODE eMode) {
    // The mode is only recorded here, so the call cannot fail.
    m_eLockMode = eMode;
    return 1;
}

void CNADataAccess::SetContext(CNAContext* pclContext) {
    m_pclContext = pclContext;
}

void CNADataAccess::_SetAliasNameFromContext() {
    // A non-empty name waiting in the context wins over the description's logical name. With
    // neither, the alias becomes an empty string, since pszGetLogicalName never returns null.
    const wchar_t* pszNext = m_pclContext != nullptr ? m_pclContext->pszGetNextLogicalName() : nullptr;
    if (!bEmpty(pszNext))
        m_csAlias.Set(pszNext);
    else
        m_csAlias.Set(pszGetLogicalName());
}

void CNADataAccess::_ResetRecordCache() {
    m_pclRecordSaves->SupprimeTout();
    m_pclRecordSaves2->SupprimeTout();
    // The id named a record in the cache just emptied, so it is set back to -1, meaning no added
    // save.
    m_nAddedRecordSave = -1;
}

void CNADataAccess::_Close() {
    // The table cache goes first because _FreeTableCache walks the filed statements to destroy
    // their cache indexes, and _CloseAllStatement empties that table.
    _FreeTableCache();
    _bDeleteAllSavedPosition();
    _CloseAllStatement();
    _SetExecutionStatement(nullptr);
    m_bOpened = 0;
}

int CNADataAccess::bQFerme(CNAError*) {
    _Close();
    return 1;
}

void CNADataAccess::_ResetDataAccess() {
    // Statements were handed the description and the current record, so they are closed before
    // either is released. Each pointer is set to null after its release, which makes a second call
    // harmless.
    _Close();
    SetLatestFilter(nullptr);
    _ResetRecordCache();
    if (m_pclSourceQuery != nullptr) m_pclSourceQuery->nRelease();
    m_pclSourceQuery = nullptr;
    if (m_pclCurrentRecord != nullptr) m_pclCurrentRecord->nRelease();
    m_pclCurrentRecord = nullptr;
    if (m_piDescription != nullptr) m_piDescription->nExternalRelease();
    m_piDescription = nullptr;
    if (m_pclRuntimeCopy != nullptr) m_pclRuntimeCopy->nExternalRelease();
    m_pclRuntimeCopy = nullptr;
    if (m_pclImported != nullptr) m_pclImported->nExternalRelease();
    m_pclImported = nullptr;
}

int CNADataAccess::bCheckCompatibilityWithDatabase(CNAError* pclError) {
    // Only a positive answer is remembered. After a failure, the next call asks bFichierExiste
    // again, so a table created in the meantime is found.
    if (m_bCompatible) return m_bCompatible;
    int bExists = 0;
    int bCompatible = 0;
    // Three things must hold: the call succeeds, the table exists and it is compatible.
    if (bFichierExiste(&bExists, &bCompatible, pclError))
        m_bCompatible = bExists && bCompatible ? 1 : 0;
    else
        m_bCompatible = 0;
    return m_bCompatible;
}

int CNADataAccess::bQOuvre(eNA_ACCESS, const wchar_t*, CNAError* pclError) {
    // The alias is taken before the test on m_bOpened, so opening an already open data access
    // still refreshes it.
    _SetAliasNameFromContext();
    if (m_bOpened) return 1;
    // A column name the server would cut names another column, or none: refused before any
    // statement names it.
    if (bCheckCompatibilityWithDatabase(pclError) && _bInitCurrentRecord(pclError) &&
        (m_bSourceIsQuery || _bNamesKeptWhole(1, pclError))) {
        m_bOpened = 1;
        return 1;
    }
    if (pclError != nullptr) pclError->SetErrorLevel(static_cast<eNAERRORLEVEL>(2));
    return 0;
}

// ---- Descriptions
// ------------------------------------------------------------------------------------------

INADataSourceDescription* CNADataAccess::piGetDataSourceDescription() const {
    // The caller receives a counted reference and must release it.
    if (m_piDescription != nullptr) m_piDescription->ExternalAddRef();
    return m_piDescription;
}

INADataSourceDescription* CNADataAccess::piGetDataSourceDescriptionForKQ(CNAError* pclError) {
    if (m_piDescription == nullptr) return nullptr;
    // A plain table shares its own description; only a query gets a separate copy. In both cases
    // the caller owns one reference on the result.
    if (!m_bSourceIsQuery) {
        m_piDescription->ExternalAddRef();
        return m_piDescription;
    }
    // The clone is made once and kept. On the first call it gets two references, one for
    // m_pclRuntimeCopy and one for the caller; later calls add only the caller's.
    if (m_pclRuntimeCopy == nullptr) {
        auto* pclOwn = static_cast<CNADataSourceDescription*>(m_piDescription);
        m_pclRuntimeCopy = pclOwn->pclGetCloneDataSourceDescription(
            static_cast<CNAItemDescription::eCLONEDESC>(1), pclError);
        if (m_pclRuntimeCopy == nullptr) return nullptr;
        m_pclRuntimeCopy->ExternalAddRef();
    }
    m_pclRuntimeCopy->ExternalAddRef();
    return m_pclRuntimeCopy;
}

const wchar_t* CNADataAccess::pszGetDBTableName() const {
    return m_piDescription != nullptr ? m_piDescription->pszGetDBTableName() : L"";
}

const wchar_t* CNADataAccess::pszGetLogicalName() const {
    const wchar_t* psz = m_piDescription != nullptr ? m_piDescription->pszGetLogicalName() : nullptr;
    // Null is turned into an empty string here, so callers can pass the result straight to error
    // reports and setters.
    return psz != nullptr ? psz : L"";
}

INAItemDescription* CNADataAccess::piGetBestParseItemDesc() const {
    return m_piDescription != nullptr ? m_piDescription->piGetBestParseItemDesc() : nullptr;
}

const wchar_t* CNADataAccess::pszGetBestParseItemName() const {
    INAItemDescription* piItem = piGetBestParseItemDesc();
    if (piItem == nullptr) return nullptr;
    const wchar_t* psz = piItem->pszGetName();
    // The reference on the item is given back before the name is returned, so the text lives only
    // as long as the item does elsewhere. _pclGetLastStatement copies it before making further
    // calls.
    piItem->nExternalRelease();
    return psz;
}

INAItemDescription* CNADataAccess::piGetItemDescription(const wchar_t* pszName) const {
    // A found item comes with a reference that the caller releases.
    return m_piDescription != nullptr && pszName != nullptr ? m_piDescription->piNAGetItem(pszName) : nullptr;
}

CNADataSourceDescription* CNADataAccess::pclGetImportedDataSourceDesc() const {
    if (m_pclImported != nullptr) m_pclImported->ExternalAddRef();
    return m_pclImported;
}

CNADataAccess* CNADataAccess::pclFindDataAccessByDBTableName(const wchar_t* pszName) const {
    return m_pclContext != nullptr ? m_pclContext->pclFindDataAccessByDBTableName(m_pclConnection, pszName)
                                   : nullptr;
}

void CNADataAccess::_SetDataSource(INADataSourceDescription* piDescription) {
    // The new description is referenced before the old one is released. If both are the same
    // object, the reverse order could destroy it in between.
    if (piDescription != nullptr) piDescription->ExternalAddRef();
    if (m_piDescription != nullptr) m_piDescription->nExternalRelease();
    m_piDescription = piDescription;
}

void CNADataAccess::SetImportedDataSourceDesc(CNADataSourceDescription* pclImported) {
    // Same order as in _SetDataSource, for the case where the same description is set again.
    // Passing null just drops the imported one.
    if (pclImported != nullptr) pclImported->ExternalAddRef();
    if (m_pclImported != nullptr) m_pclImported->nExternalRelease();
    m_pclImported = pclImported;
    if (pclImported == nullptr) return;

    // When the data access has no description, or its own is the imported one, there is nothing to
    // carry over from one to the other.
    const bool bOwnIsImported =
        m_piDescription == nullptr || m_piDescription == static_cast<INADataSourceDescription*>(pclImported);
    int bChanged = 0;
    const int n = pclImported->nGetNumItems();
    for (int i = 0; i < n; ++i) {
        INAItemDescription* piImported = pclImported->piNAGetItem(static_cast<unsigned>(i));
        if (piImported == nullptr) continue;
        const int bUpdatable = piImported->bUpdatable();
        if (bOwnIsImported) {
            piImported->nExternalRelease();
            if (!bUpdatable) break;
            continue;
        }
        // Items are paired by name first. Whatever is found is a counted reference, released at
        // the end of the turn.
        INAItemDescription* piOwn = m_piDescription->piNAGetItem(piImported->pszGetName());
        // An item of a query that no name matches is paired by position: the third own item takes
        // the name of the third imported one. The record's column at that place then formats its
        // name again, so that both agree. piOwn stays null, so the type and update rules below are
        // not applied to it.
        if (piOwn == nullptr && m_bSourceIsQuery && i < m_piDescription->nGetNumItems()) {
            auto* pclOwnDesc = static_cast<CNADataSourceDescription*>(m_piDescription);
            CNAItemDescription* pclOwnItem = pclOwnDesc->pclGetItemNoRef(i);
            if (pclOwnItem != nullptr) {
                pclOwnItem->bSetName(piImported->pszGetName());
                CNAColumn* pclColumn =
                    m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnNoRef(i) : nullptr;
                if (pclColumn != nullptr) pclColumn->bFormatName(nullptr);
            }
        }
        if (piOwn != nullptr) {
            // The right to update is only ever taken away here; an own item already marked as not
            // updatable stays so.
            if (!bUpdatable) piOwn->SetUpdatable(0);
            if (m_bSourceIsQuery) {
                auto* pclOwnItem = static_cast<CNAItemDescription*>(piOwn);
                // Types are corrected just for query items that carry an expression flag, and only
                // when both sides are memos or neither is. A memo is never turned into a plain
                // item or the reverse.
                if (pclOwnItem->nGetExpressionFlag() != 0 &&
                    (piOwn->bMemo() != 0) == (piImported->bMemo() != 0)) {
                    if (!pclOwnItem->bTypeMatch(piImported, 1, 1)) {
                        pclOwnItem->bChangeType(piImported, 0);
                        bChanged = 1;
                    }
                    // This second comparison runs after the possible change and with another first
                    // flag. A difference found here alone does not change the type again, but
                    // still makes the record be rebuilt.
                    if (!pclOwnItem->bTypeMatch(piImported, 0, 1)) bChanged = 1;
                }
            }
            piOwn->nExternalRelease();
        }
        piImported->nExternalRelease();
    }
    // Without a record there is nothing to bring up to date: _bInitCurrentRecord will pass the
    // imported description to the record when it makes it.
    if (m_pclCurrentRecord == nullptr) return;
    // The changed types reach the record before _bInitCurrentRecord attaches the imported items to
    // its columns. Errors of both steps are dropped, as this method has no way to return them.
    if (bChanged) _bUpdateChangedTypeInCurrentRecord(nullptr);
    _bInitCurrentRecord(nullptr);
}

int CNADataAccess::_bUpdateChangedTypeInCurrentRecord(CNAError* pclError) {
    if (m_piDescription == nullptr || m_pclCurrentRecord == nullptr) return 0;
    // The record size follows from the item types, so it is recomputed before the record is laid
    // out again.
    static_cast<CNADataSourceDescription*>(m_piDescription)->UpdateRecordSize();
    int b = m_pclCurrentRecord->bUpdateChangedTypeInCurrentRecord(m_piDescription, pclError);
    // Saved records were taken with the earlier types. They are dropped even when the update of
    // the record failed.
    _ResetRecordCache();
    if (!b) return 0;
    unsigned nPosition = 0;
    CNAStatement* pclStatement = nullptr;
    // The walk stops at the first statement that fails.
    while (b && m_ptabStatements->bParseTable(&nPosition, 0, &pclStatement, nullptr))
        if (pclStatement != nullptr) b = pclStatement->bUpdateChangedTypeInCurrentRecord(pclError);
    // A failure leaves the loop before bParseTable has reported the end, so the walk has to be
    // ended explicitly.
    if (!b) m_ptabStatements->StopParsing();
    // The write statement is not filed in the table, so the loop above cannot reach it.
    if (b && m_pclWriteStatement != nullptr)
        b = m_pclWriteStatement->bUpdateChangedTypeInCurrentRecord(pclError);
    return b;
}

int CNADataAccess::bInitImportedDataSourceDesc(CNAStatement* pclStatement, CNAError* pclError) {
    CNADataSourceDescription* pclNew = _pclAllocDataSource(m_pclConnection);
    if (pclNew == nullptr || pclStatement == nullptr) return 0;
    // This reference covers the work done here. SetImportedDataSourceDesc takes its own, so the
    // release at the end destroys the description only if the query structure could not be read.
    pclNew->ExternalAddRef();
    pclNew->SetLogicalName(pszGetLogicalName());
    pclNew->SetDBName(pszGetLogicalName());
    const int b = pclStatement->bGetQueryStructure(pclNew, pclError);
    if (b) SetImportedDataSourceDesc(pclNew);
    pclNew->nExternalRelease();
    return b;
}

// ---- Current record
// ----------------------------------------------------------------------------------------

CNARecord* CNADataAccess::pclGetCurrentRecord() const {
    // The caller must release the record it gets; null means none has been made yet.
    if (m_pclCurrentRecord != nullptr) m_pclCurrentRecord->AddRef();
    return m_pclCurrentRecord;
}

void CNADataAccess::_SetCurrentRecord(CNARecord* pclRecord) {
    // Takes over the caller's reference: unlike _SetDataSource, it adds none. A caller that wants
    // to go on holding the record must add its own first.
    if (m_pclCurrentRecord != nullptr) m_pclCurrentRecord->nRelease();
    m_pclCurrentRecord = pclRecord;
}

int CNADataAccess::_bInitCurrentRecord(CNAError* pclError) {
    // Two cases do work here: no record yet, so one is built, or a record that was built before
    // the imported description arrived. Otherwise only the last part runs, so the method can be
    // called repeatedly.
    if (m_pclCurrentRecord == nullptr) {
        CNARecord* pclRecord = _pclAllocRecord();
        if (pclRecord == nullptr) {
            naccess::SetNoMemory(pclError);
            return 0;
        }
        pclRecord->AddRef();
        m_pclCurrentRecord = pclRecord;
        if (!pclRecord->bInitRecord(m_piDescription, m_pclImported, m_pclConnection, pclError)) {
            // The member is cleared before the release, so that a failed initialisation leaves no
            // pointer to a dead record and the next call starts afresh.
            m_pclCurrentRecord = nullptr;
            pclRecord->nRelease();
            return 0;
        }
    } else if (m_pclImported != nullptr) {
        // The first column stands for all of them: if it has no imported item, the columns have
        // not been linked to the imported description.
        CNAColumn* pclFirst = m_pclCurrentRecord->pclGetColumnNoRef(0);
        if (pclFirst != nullptr && pclFirst->pclGetImportedItemDesc() == nullptr)
            _bInitCurrentRecord_SetImportedItemDesc(pclError);
        // The server's description came after the record was made (a table the data access created):
        // what it says of the columns and of the rows holds from now on.
        m_pclCurrentRecord->LearnServerWrittenColumns();
        // The kind of record id may change once the imported description is known. Saved records
        // carrying the earlier kind are then dropped, and the ids of the record renewed.
        if (m_pclCurrentRecord->pclGetOriginalValueNoRef() != nullptr &&
            m_pclCurrentRecord->pclGetOriginalValueNoRef()->eGetRecordIdType() != eEvaluateRecordIdType()) {
            _ResetRecordCache();
            if (!m_pclCurrentRecord->bRenewRecordIds(pclError)) return 0;
        }
    }
    // Computed again on each call, because the answer depends on the imported description, which
    // may have been set since.
    m_bValuesNameOneRow = bValuesNameOneRow();
    if (m_pclSourceQuery != nullptr) {
        // The source query works on the same record object, so it is told each time the record may
        // have been made.
        m_pclSourceQuery->SetRecord(m_pclCurrentRecord);
        if (!bRequeteSansCorrection()) _InitAliasFichierColonne(m_piDescription);
    }
    return 1;
}

int CNADataAccess::_bInitCurrentRecord_SetImportedItemDesc(CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr || m_pclImported == nullptr) return 0;
    for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn(); ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        // A composed key is made of other columns and has no item of its own to look up.
        if (pclColumn == nullptr || pclColumn->bIsComposedKey()) continue;
        // An imported item that is not found is passed on as null, and the column decides what
        // that means. The reference from the lookup is released before the result is tested, so
        // the early return leaks nothing.
        CNAItemDescription* pclItem = m_pclImported->pclNAGetItem(pclColumn->pszGetName(), 3);
        const int b = pclColumn->bSetImportedItemDesc(pclItem, pclError);
        if (pclItem != nullptr) pclItem->nExternalRelease();
        if (!b) return 0;
    }
    return 1;
}

void CNADataAccess::_InitAliasFichierColonne(INADataSourceDescription* piDescription) {
    if (piDescription == nullptr || m_pclCurrentRecord == nullptr) return;
    auto* pclDescription = static_cast<CNADataSourceDescription*>(piDescription);
    for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn(); ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        // Columns and items are paired by position, so record and description must list them in
        // the same order.
        CNAItemDescription* pclItem = pclDescription->pclGetItemNoRef(i);
        if (pclColumn == nullptr || pclItem == nullptr) continue;
        const wchar_t* pszFile = pclItem->pszGetSourcePhysicalName();
        // An item without a source table, such as a computed one, keeps the alias its column
        // already has.
        if (bEmpty(pszFile)) continue;
        // The item's output item names its logical table; a table the query's FROM clause renames
        // is known to the server by its alias alone, in the browse's order and conditions too.
        const wchar_t* pszAlias = nullptr;
        IInfoRubrique* piOutput =
            m_pclSourceQuery != nullptr ? m_pclSourceQuery->piGetRubriqueOUT(i) : nullptr;
        // The output item is used only if it is no expression and bears the same name as the
        // description's item. Otherwise its table could belong to something else at that position.
        if (piOutput != nullptr && piOutput->nGetExpression() == 0 &&
            CNADataSourceDescription::g_bSameName(piOutput->pszGetNom(), pclItem->pszGetName(), 0))
            pszAlias = m_pclSourceQuery->pszGetFromAlias(piOutput->pszGetNomTable());
        const wchar_t* pszPhysical =
            m_pclSourceQuery != nullptr ? m_pclSourceQuery->pszGetPhysicalName(pszFile) : nullptr;
        // The order of preference is FROM alias, physical name, source name. For an item of
        // CUSTOMER in a query that reads FROM CUSTOMER C, the column gets C; without the alias it
        // gets the physical name, or CUSTOMER itself if the query knows none.
        const wchar_t* pszTable = !bEmpty(pszPhysical) ? pszPhysical : pszFile;
        if (pszAlias != nullptr) pszTable = pszAlias;
        CTString csFormated;
        // Without a connection the formatted name stays empty, and only the raw table name is of
        // use.
        if (m_pclConnection != nullptr) m_pclConnection->bFormatTableName(nullptr, pszTable, &csFormated);
        pclColumn->SetAliasNomTable(pszTable, csFormated.pszGet());
    }
}

int CNADataAccess::bSetRecord(CNAKQRecord* pclRecord, CNAError* pclError) {
    const int nQuick = nSetRecordQuick(pclRecord);
    // A negative result means the quick path did not settle the matter. From here on, both the
    // current record and pclRecord are dereferenced and must not be null.
    if (nQuick >= 0) return nQuick;
    const int b = m_pclCurrentRecord->bSetNAKQRecord(pclRecord, pclError);
    // The caller's reference is dropped here; the record goes when nobody holds it any more.
    if (pclRecord != m_pclCurrentRecord->pclGetNAKQRecord()) {
        // The record kept another block, so the caller's internal reference ends here. The block
        // is destroyed only when the external count is zero as well.
        if (pclRecord->m_nInternalRefCount > 0) --pclRecord->m_nInternalRefCount;
        if (pclRecord->m_nInternalRefCount == 0 && pclRecord->m_nExternalRefCount == 0)
            CNAKQRecord::s_Supprime(pclRecord);
    } else if (pclRecord->m_nInternalRefCount > 1) {
        // The record adopted this very block. With a count of 2, one reference is the caller's and
        // is dropped; at 1 the remaining one is the record's, and taking it would leave a block in
        // use without an owner.
        --pclRecord->m_nInternalRefCount;
    }
    return b;
}

eNA_RECORDIDTYPE CNADataAccess::eEvaluateRecordIdType() {
    // pclAllocRecordID builds the kind of id named here, and _bInitCurrentRecord renews the ids of
    // a record whose kind differs from it.
    return NA_RECORDID_RECORDVALUES;
}

CNARecordId* CNADataAccess::pclAllocRecordID(const CNARecordValue* pclValue, CNAError* pclError) {
    switch (eEvaluateRecordIdType()) {
        case NA_RECORDID_RECORDVALUES: {
            // This kind identifies a row by its column values, so it needs no help from the
            // driver.
            auto* pcl = new (std::nothrow) CNARecordId_RecordValues(pclValue);
            if (pcl == nullptr) naccess::SetNoMemory(pclError);
            return pcl;
        }
        case NA_RECORDID_ROWID: {
            CNAConvertVariant* pclRowId = pclDriver() != nullptr
                                              ? pclDriver()->pclAllocVariantRowID(pclError, m_pclConnection)
                                              : nullptr;
            if (pclRowId == nullptr) return nullptr;
            auto* pcl = new (std::nothrow) CNARecordId_RowId(pclRowId);
            // On success the new id takes the variant over. If the id cannot be allocated, the
            // variant has no owner and is dropped here.
            if (pcl == nullptr) CInterf::g_Drop(pclRowId);
            return pcl;
        }
        default:
            return nullptr;
    }
}

const wchar_t* CNADataAccess::pszGetRowPlaceColumns(int) const {
    // Null here, like the constant answers that follow, says that this class keeps no place for a
    // row.
    return nullptr;
}

const wchar_t* CNADataAccess::pszGetRowPlaceOrder(int) const {
    return nullptr;
}

int CNADataAccess::_bTakeRowPlace(CNARecordId*, CNAStatementSQL*, unsigned, int, CNAError*) {
    // There is no place to take, which counts as success, so reading a row goes on.
    return 1;
}

int CNADataAccess::bRowPlaceKnown(const CNARecordId*) const {
    return 0;
}

int CNADataAccess::_bAddRowPlaceCondition(CNACommand*, const CNARecordId*, CNAStatement*, CNAError*) {
    // Zero tells the caller that the command received no condition.
    return 0;
}

bool CNADataAccess::bRowPlaceChecked() const {
    return false;
}

int CNADataAccess::_bAddRowPlaceRefusal(CNACommand* pclCommand, const CNARecordId*, CNAStatement*,
                                        CNAError*) {
    // The literal false stands where a condition would be, so no row can satisfy it. A null
    // command, or one that cannot be extended, gives 0.
    return pclCommand != nullptr && pclCommand->bComplete(L"false", -1) ? 1 : 0;
}

bool CNADataAccess::bDeletesMeetRules() const {
    // Either source is enough: the imported description, or the flag kept by this object. The flag
    // also counts when nothing has been imported.
    return (m_pclImported != nullptr && m_pclImported->bDeletesMeetRules()) || m_bDeleteRulesMet;
}

bool CNADataAccess::bUpdatesMeetRules() const {
    return (m_pclImported != nullptr && m_pclImported->bUpdatesMeetRules()) ||
           bWriteTakenByRules(da::eQT(NAQT::UPDATE));
}

void CNADataAccess::_RowPlaceMoved(const CNARecordValue*, const CNARecordId*) {}

int CNADataAccess::bValuesNameOneRow() const {
    // The values of a query row may come from several tables, and without an imported description
    // no key is known, so neither case can promise a single row.
    if (m_bSourceIsQuery || m_pclImported == nullptr || m_piDescription == nullptr) return 0;
    // A column of the record of that name; a composite key names no column.
    const auto bHeld = [this](const wchar_t* pszName) {
        for (int i = 0; i < m_piDescription->nGetNumItems(); ++i) {
            INAItemDescription* piItem = m_piDescription->piNAGetItem(static_cast<unsigned>(i));
            if (piItem == nullptr) continue;
            const bool b = !piItem->bIsComposedKey() &&
                           CNADataSourceDescription::g_bSameName(piItem->pszGetName(), pszName, 3);
            // Released before the test on b, so that the early return does not keep the reference.
            piItem->nExternalRelease();
            if (b) return true;
        }
        return false;
    };
    return m_pclImported->bSingleRowKey(bHeld) ? 1 : 0;
}

int CNADataAccess::bSupportROWID() const {
    // Looks at the value the record really holds, not at eEvaluateRecordIdType, so the answer is 0
    // until a record exists.
    const CNARecordValue* pclValue =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetCurrentValueNoRef() : nullptr;
    return pclValue != nullptr && pclValue->eGetRecordIdType() == NA_RECORDID_ROWID;
}

// ---- Statements -------------------------------------------------------------------------------------------

CNAStatement* CNADataAccess::pclAllocStatement() {
    // Without a driver the result is null and no error is set; _pclOwnStatement reports it, while
    // _pclMakeStatement just passes the null on.
    return pclDriver() != nullptr ? pclDriver()->pclAllocStatement(this, m_pclConnection) : nullptr;
}

CNACommand* CNADataAccess::pclAllocCommand(CNAError* pclError) {
    CNACommand* pcl = pclDriver() != nullptr ? pclDriver()->pclAllocCommand(m_pclConnection) : nullptr;
    // A missing driver is reported in the same way as a failed allocation.
    if (pcl == nullptr) naccess::SetNoMemory(pclError);
    return pcl;
}

CNAStatement* CNADataAccess::_pclMakeStatement(const wchar_t* pszName) {
    if (pszName == nullptr) pszName = L"";
    CNAStatement* pclStatement = pclAllocStatement();
    if (pclStatement == nullptr) return nullptr;
    // The statement is returned with one reference, which belongs to the caller, and is not filed
    // in the table.
    pclStatement->AddRef();
    pclStatement->SetParseItemName(pszName);
    pclStatement->SetKeyItemName(pszName);
    if (m_piDescription != nullptr) pclStatement->SetDataSource(m_piDescription);
    // Description and record are shared with the statement, so those that exist must be set before
    // it is made.
    if (m_pclCurrentRecord != nullptr) pclStatement->SetCurrentRecord(m_pclCurrentRecord);
    return pclStatement;
}

// Differs from _pclMakeStatement in two ways: the statement gets no item names, and a failure is
// reported in pclError. It is not filed either, so closing the data access does not release it;
// the caller does.
CNAStatement* CNADataAccess::_pclOwnStatement(CNAError* pclError) {
    CNAStatement* pclStatement = pclAllocStatement();
    if (pclStatement == nullptr) {
        naccess::SetNoMemory(pclError);
        return nullptr;
    }
    pclStatement->AddRef();
    if (m_piDescription != nullptr) pclStatement->SetDataSource(m_piDescription);
    pclStatement->SetCurrentRecord(m_pclCurrentRecord);
    return pclStatement;
}

CNAStatement* CNADataAccess::_pclInitStatement(const wchar_t* pszName) {
    if (pszName == nullptr) pszName = L"";
    CNAStatement* pclStatement = _pclMakeStatement(pszName);
    if (pclStatement == nullptr) return nullptr;
    // The table adds a reference of its own. On success the new statement thus has two, one for
    // the table and one for the caller; on failure the caller's is released and the statement
    // goes.
    if (!m_ptabStatements->bAjoute(pszName, pclStatement)) {
        pclStatement->nRelease();
        return nullptr;
    }
    return pclStatement;
}

int CNADataAccess::_bKeepFilter(CNAStatement* pclFrom, CNAStatement* pclTo) {
    if (pclFrom == nullptr || pclTo == nullptr) return 0;
    CNAFilter* pclFilter = pclFrom->pclGetFilter();
    // A source without a filter leaves the target's filter alone, and the answer is still 1.
    if (pclFilter != nullptr) pclTo->_SetFilter(pclFilter);
    return 1;
}

CNAStatement* CNADataAccess::_pclGetWriteStatement() {
    // Made on first use and kept in its own member, outside the table. Code that visits all
    // statements must therefore treat it separately, as _CloseAllStatement does.
    if (m_pclWriteStatement == nullptr) m_pclWriteStatement = _pclMakeStatement(L"");
    // The member keeps the first reference, and every caller gets a further one to release.
    if (m_pclWriteStatement != nullptr) m_pclWriteStatement->AddRef();
    return m_pclWriteStatement;
}

CNAStatement* CNADataAccess::_pclGetQueryStatement() {
    // The query's statement is filed under the empty key. Both ways of getting it yield a
    // reference for the caller.
    CNAStatement* pcl = _pclLookupStatement(L"");
    if (pcl == nullptr) pcl = _pclInitStatement(L"");
    return pcl;
}

CNAStatement* CNADataAccess::_pclGetLastStatement() {
    if (m_pclCurrentStatement != nullptr) {
        m_pclCurrentStatement->AddRef();
        return m_pclCurrentStatement;
    }
    // With no current statement, the one of the best browse item is used. A description without
    // such an item gives null.
    const wchar_t* pszBest = pszGetBestParseItemName();
    if (pszBest == nullptr) return nullptr;
    // The name comes from an item already released, so it is copied before the statement is looked
    // up or made.
    CTString csBest(pszBest);
    return _pclGetNewItemStatement(csBest.pszGet(), eDir(NADIR::CURRENT), NA_WPF_NONE);
}

int CNADataAccess::_bChangeStatementKey(const wchar_t* pszNewKey, const wchar_t* pszOldKey,
                                        CNAStatement* pclStatement) {
    if (pszNewKey == nullptr) pszNewKey = L"";
    if (pszOldKey == nullptr) pszOldKey = L"";
    CNAStatement* pclFiled = nullptr;
    wchar_t* pszStored = nullptr;
    // Taking the entry out hands over the stored key text and the table's reference on the
    // statement; neither is freed by the table any more.
    if (m_ptabStatements->bDeleteElement(pszOldKey, &pclFiled, &pszStored)) {
        // m_pszLastKey points at the stored text itself, hence the comparison of pointers. The
        // shortcut must be cleared before the text is freed.
        if (m_pszLastKey == pszStored) {
            m_pszLastKey = nullptr;
            m_pclLastStatement = nullptr;
        }
        free(pszStored);
        if (pclStatement == nullptr) pclStatement = pclFiled;
        // The table's reference moves to the new key.
        if (pclStatement != pclFiled) {
            pclStatement->AddRef();
            pclFiled->nRelease();
        }
    } else if (pclStatement != nullptr) {
        // Nothing was filed under the old key, so a reference is added to play the part of the one
        // the table would have given back.
        pclStatement->AddRef();
    } else {
        return 0;
    }
    if (!m_ptabStatements->bAjoute(pszNewKey, pclStatement)) {
        // The entry under the old key is already gone, so after this failure the statement is
        // filed under neither key.
        pclStatement->nRelease();
        return 0;
    }
    pclStatement->nRelease();  // bAjoute took the table's reference
    // The statement is still alive here through the table's reference. For one filed once, the
    // count goes from 1 to 2 in bAjoute and back to 1.
    pclStatement->SetParseItemName(pszNewKey);
    pclStatement->SetKeyItemName(pszNewKey);
    return 1;
}

void CNADataAccess::_CloseAllStatement() {
    // The shortcuts go first, so that nothing called while the statements are released can find
    // one of them here.
    m_pclCurrentStatement = nullptr;
    m_pszLastKey = nullptr;
    m_pclLastStatement = nullptr;
    // The table is emptied before the statements go: a statement that goes may call back here.
    unsigned nPosition = 0;
    CNAStatement* pclStatement = nullptr;
    wchar_t* pszKey = nullptr;
    CTTableau<CNAStatement*> tabStatements(16, 30);
    // The pointers are collected in a separate list because the table must not change while it is
    // being walked.
    while (m_ptabStatements->bParseTable(&nPosition, 0, &pclStatement, &pszKey))
        tabStatements.Ajoute(&pclStatement);
    // The table frees its keys itself; the references on the statements are given back below.
    m_ptabStatements->DeleteAll(7);
    for (int i = 0; i < tabStatements.nGetNbElement(); ++i) tabStatements[i]->nRelease();
    CNAStatement* pclWrite = m_pclWriteStatement;
    // Cleared before the release for the same reason as the table: a call back must not find the
    // statement that is going.
    m_pclWriteStatement = nullptr;
    if (pclWrite != nullptr) pclWrite->nRelease();
    if (m_pclIDAuto != nullptr) m_pclIDAuto->nRelease();
    m_pclIDAuto = nullptr;
}

int CNADataAccess::nGetStatementCount() const {
    return static_cast<int>(m_ptabStatements->dwGetNumElement());
}

void CNADataAccess::ClosingStatement(CNAStatement* pclStatement) {
    // The cache depends on the statement that browses for it and cannot outlive its closing. Other
    // statements leave it in place.
    if (m_pclTableCache != nullptr && m_pclTableCache->bIsStatementParse(pclStatement)) _FreeTableCache();
}

void CNADataAccess::SetTransactionTermined() {
    unsigned nPosition = 0;
    CNAStatement* pclStatement = nullptr;
    while (m_ptabStatements->bParseTable(&nPosition, 0, &pclStatement, nullptr))
        _SetTransactionTermined(pclStatement);
}

void CNADataAccess::_SetTransactionTermined(CNAStatement* pclStatement) {
    if (pclStatement == nullptr) return;
    // Only a browse that has started and has no update pending is marked. A need recorded earlier
    // is kept, not replaced by a refresh.
    if (pclStatement->bParseStarted() && pclStatement->eParseNeedUpdate() == CNAStatement::PNU_NONE) {
        // A failure stays in this local error, so one statement does not keep the others from
        // being marked.
        CNAError clLocal;
        pclStatement->bSetParseNeedUpdate(CNAStatement::PNU_REFRESH, &clLocal);
    }
}

// ---- Table cache
// -----------------------------------------------------------------------------------------------

void CNADataAccess::_AllocTableCache() {
    m_pclTableCache = new (std::nothrow) CNATableCache(this);
}

int CNADataAccess::_bCreateNewTableCache(CNAStatement*, CNAError* pclError) {
    // At most one cache exists: the earlier one is freed, together with the statements' indexes on
    // it, before the new one is made.
    _FreeTableCache();
    _AllocTableCache();
    if (m_pclTableCache == nullptr) {
        naccess::SetNoMemory(pclError);
        return 0;
    }
    // This is the member's reference, given back in _FreeTableCache.
    m_pclTableCache->dwAddRef();
    return 1;
}

void CNADataAccess::_FreeTableCache() {
    if (m_pclTableCache == nullptr) return;
    unsigned nPosition = 0;
    CNAStatement* pclEach = nullptr;
    // Each statement destroys its index while the cache still exists. An error in one does not
    // stop the walk.
    while (m_ptabStatements->bParseTable(&nPosition, 0, &pclEach, nullptr)) {
        CNAError clLocal;
        if (pclEach != nullptr) pclEach->DestroyCacheIndex(&clLocal);
    }
    // Cleared first: releasing the cache may close statements that ask for it.
    CNATableCache* pclCache = m_pclTableCache;
    m_pclTableCache = nullptr;
    pclCache->dwRelease();
}

int CNADataAccess::bFreeCache() {
    if (m_pclTableCache != nullptr) _FreeTableCache();
    return 1;
}

// ---- Saved records
// ------------------------------------------------------------------------------------------

int CNADataAccess::_nKeepRecordSave(CNARecordValue* pclValue, CNAError* pclError) {
    return m_pclRecordSaves->nKeepRecordSave(pclValue, pclError);
}

int CNADataAccess::nKeepCurrentRecordSave(CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return -1;
    // The result is the id of the save, and -1 means that nothing was kept.
    return _nKeepRecordSave(m_pclCurrentRecord->pclGetCurrentValueNoRef(), pclError);
}

int CNADataAccess::nKeepOriginalRecordSave(CNAStatement* pclStatement, CNAError* pclError) {
    CNARecordValue* pclValue = nullptr;
    // A given statement is the only source considered: if it has no original record the answer is
    // -1, and the current record is not used in its place.
    if (pclStatement != nullptr)
        pclValue = pclStatement->pclGetStmtOriginalRecord(pclError);
    else if (m_pclCurrentRecord != nullptr)
        pclValue = m_pclCurrentRecord->pclGetOriginalValueNoRef();
    // A value without a record block has no bytes to save.
    if (pclValue == nullptr || pclValue->pclGetNAKQRecord() == nullptr) return -1;
    return m_pclRecordSaves->nKeepRecordSave(pclValue, pclError);
}

int CNADataAccess::nReleaseRecordSave(int nId) {
    return m_pclRecordSaves->nReleaseRecordSave(nId);
}

void CNADataAccess::AddRefRecordSave(int nId) {
    m_pclRecordSaves->AddRefRecordSave(nId);
}

int CNADataAccess::bCopySaveToRecord(int nId, CNARecordValue* pclValue, CNAError* pclError) {
    // Tested before the cast: -1, the id for no save, would become 4294967295 as an unsigned
    // position.
    if (nId < 0) return 0;
    return m_pclRecordSaves->bGetAt(pclValue, static_cast<unsigned>(nId), pclError);
}

int CNADataAccess::bRestoreOriginalRecordSave(int nId, CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return 0;
    return bCopySaveToRecord(nId, m_pclCurrentRecord->pclGetOriginalValueNoRef(), pclError);
}

int CNADataAccess::bRestoreOriginalRecordSave(CNAStatement* pclStatement, CNAError* pclError) {
    if (pclStatement == nullptr) return 0;
    // A statement that has no save gives a negative id, which bCopySaveToRecord refuses with 0.
    return bRestoreOriginalRecordSave(pclStatement->nGetRecordSaveID(), pclError);
}

int CNADataAccess::bRecordDeleted(int nId) {
    // The state comes from the saved copy, not from the server, so it tells what this data access
    // knows of the row.
    return m_pclRecordSaves->eGetRecordState(nId) == NA_RECORDSTATE_DELETED ? 1 : 0;
}

int CNADataAccess::bCopyOriginalRecordToCurrentRecord(CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return 0;
    if (m_pclCurrentRecord->pclGetCurrentValueNoRef() != nullptr)
        m_pclCurrentRecord->pclGetCurrentValueNoRef()->SetState(NA_RECORDSTATE_NORMAL);
    return m_pclCurrentRecord->bCopyOriginalRecordToCurrentRecord(pclError);
}

int CNADataAccess::bSetCurrentRecordRead(int bKeepSave, CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return 0;
    const int b = m_pclCurrentRecord->bKeepCurrentAsRead(pclError);
    // The added save is released whether or not the record could be kept as read; only bKeepSave
    // prevents it.
    if (!bKeepSave) ReleaseAddedRecordSave();
    return b;
}

void CNADataAccess::_ReleaseAddedRecordSave() {
    m_pclRecordSaves->nReleaseRecordSave(m_nAddedRecordSave);
    // Reset at once, so that a later call does not release the same save twice.
    m_nAddedRecordSave = -1;
}

// ---- Constant and refused verbs
// -------------------------------------------------------------------------------

int CNADataAccess::bQRaye(int64_t, eNA_LOCKTYPE, CNAError* pclError) {
    // A refused verb adds an error that names the connection and the logical table, then answers
    // 0. The refused verbs below follow the same pattern, each with its own number.
    CNAError::g_AddErrorIE(pclError, static_cast<eNA_ERRORTYPE>(7), kSource, 10, m_pclConnection,
                           pszGetLogicalName(), nullptr, 8);
    return 0;
}

int CNADataAccess::bQLibere(CNAError* pclError) {
    CNAError::g_AddErrorIE(pclError, static_cast<eNA_ERRORTYPE>(7), kSource, 11, m_pclConnection,
                           pszGetLogicalName(), nullptr, 8);
    return 0;
}

int CNADataAccess::bQConstruitValCle(CAny*, const wchar_t*, unsigned, CAny**, CNAError* pclError) {
    CNAError::g_AddErrorIE(pclError, static_cast<eNA_ERRORTYPE>(7), kSource, 13, m_pclConnection,
                           pszGetLogicalName(), nullptr, 8);
    return 0;
}

int CNADataAccess::bQBloqueFichier(eNA_LOCKTYPE, eNA_LOCKTYPE*, CNAError* pclError) {
    CNAError::g_AddErrorIE(pclError, static_cast<eNA_ERRORTYPE>(7), kSource, 5, m_pclConnection,
                           pszGetLogicalName(), nullptr, 8);
    // The file and record lock refusals also set the error level, which the other refused verbs
    // leave as it is.
    if (pclError != nullptr) pclError->SetErrorLevel(static_cast<eNAERRORLEVEL>(2));
    return 0;
}

int CNADataAccess::bQDebloqueFichier(CNAError*) {
    // Unlocking succeeds although locking is refused: no lock was taken, so there is none to give
    // back.
    return 1;
}

int CNADataAccess::bQBloqueNumEnr(int64_t, eNA_LOCKTYPE, eNA_LOCKTYPE*, CNAError* pclError) {
    CNAError::g_AddErrorIE(pclError, static_cast<eNA_ERRORTYPE>(7), kSource, 7, m_pclConnection,
                           pszGetLogicalName(), nullptr, 8);
    if (pclError != nullptr) pclError->SetErrorLevel(static_cast<eNAERRORLEVEL>(2));
    return 0;
}

int CNADataAccess::bQDebloqueNumEnr(int64_t, CNAError*) {
    return 1;
}

int CNADataAccess::bQVersion(int* pnVersion) {
    // The version is always 0, and a null pointer is accepted.
    if (pnVersion != nullptr) *pnVersion = 0;
    return 1;
}

int CNADataAccess::bNbEnrNeedParse(int* pbNeed, const wchar_t*) {
    // Tells the caller that a count of the rows can only be had by browsing.
    if (pbNeed != nullptr) *pbNeed = 1;
    return 1;
}

int64_t CNADataAccess::llGetRecNum() {
    // Rows have no number here. Zero is also the one value _bIsValidRecordNumber accepts, so this
    // result can be passed back to the verbs that take a number.
    return 0;
}

int CNADataAccess::_bIsValidRecordNumber(int64_t nRecord, CNAError* pclError) {
    if (nRecord == 0) return 1;
    CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 14, m_pclConnection, pszGetLogicalName(), nullptr,
                           18);
    return 0;
}

int CNADataAccess::bGetRecNumState(int64_t nRecord, unsigned* pnState, CNAError* pclError) {
    // Any number but 0 is refused with an error, so the state is always that of the current
    // record. Without a record it is reported as 0.
    if (!_bIsValidRecordNumber(nRecord, pclError)) return 0;
    const CNARecordValue* pclValue =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetCurrentValueNoRef() : nullptr;
    if (pnState != nullptr) *pnState = pclValue != nullptr ? static_cast<unsigned>(pclValue->eGetState()) : 0;
    return 1;
}

int CNADataAccess::bLockRecord(CNAStatement*, eNA_LOCKTYPE, int64_t, eNA_LOCKTYPE*, CNAError*) {
    // Success without any lock. The lock type the caller passes by pointer is not written, so it
    // must already hold a meaningful value.
    return 1;
}
int CNADataAccess::bUnlockRecord(CNAStatement*, eNA_LOCKTYPE, int64_t, eNA_LOCKTYPE*, CNAError*) {
    return 1;
}
int CNADataAccess::bQReindexe(unsigned, IGaugeControl*, CNAError*) {
    return 1;
}
void CNADataAccess::CancelRecordLock(INAConnectionDescription*, CNATransaction*) {}
int CNADataAccess::bSetFiltreAuto(int, const wchar_t*, const wchar_t*, INADataSourceDescription*, CNAError*) {
    return 1;
}
void CNADataAccess::SetFiltreAuto(int) {}
void CNADataAccess::_vUpdateRecordInCacheLock(NA_WRITEPARSEFLAGS, CNAError*) {}
int CNADataAccess::_bRepriseErreurParcours(CNAStatement*, const wchar_t*, eNA_PARSEDIRECTION, eNA_LOCKTYPE,
                                           eNA_LOCKTYPE*, NA_WRITEPARSEFLAGS, CNAError*) {
    // Zero means that the failed browse was not recovered.
    return 0;
}

// A browse that failed is set to start again: its next move re-runs it from the record it last
// read, with the given flags; a query whose filter is kept goes through a table cache. The failure
// stands: the answer is 0.
int CNADataAccess::_bRelanceParcoursSurErreur(CNAStatement* pclStatement, NA_WRITEPARSEFLAGS eFlags,
                                              CNAError* pclError) {
    if (pclStatement == nullptr) return 0;
    // The record last read is saved first, and its id tells the refresh where to start again. The
    // id is -1 when the statement has no original record.
    pclStatement->SetParseNeedUpdate(CNAStatement::PNU_REFRESH,
                                     nKeepOriginalRecordSave(pclStatement, pclError));
    pclStatement->SetParseFlags(eFlags);
    // An existing cache is kept, since _bCreateNewTableCache would free it and destroy the
    // statements' indexes.
    if (m_bSourceIsQuery && NAWP_Has(eFlags, NAWP::KEEP_FILTER) && m_pclTableCache == nullptr)
        _bCreateNewTableCache(pclStatement, pclError);
    pclStatement->SetParseStartedFlag(0);
    pclStatement->SetParseBroken(0);
    return 0;
}
int CNADataAccess::_bCheckReccordId(CNAPosition*, CNAPosition*, int*) {
    // The result pointer is left unwritten, so the caller must not read it after this 0.
    return 0;
}
int CNADataAccess::_bGetQueryRestartSequenceIdAuto(CTString*, CNAColumn*, int64_t, int64_t, CNAError*) {
    return 0;
}
int CNADataAccess::_bUpdateIdAutoAfterInsertFailure(CNAColumn*, CNAError*) {
    return 0;
}
int CNADataAccess::_bIdentifierArbiter(CNAColumn*, CNAError*) {
    return 0;
}
int CNADataAccess::_bInvertFetch(CNAStatement*, eNA_PARSEDIRECTION) {
    return 0;
}

// ---- Factories
// -------------------------------------------------------------------------------------------------

CNAPosition* CNADataAccess::pclAllocPosition() {
    // Null when memory runs out; no error is set, so the caller has to test the pointer.
    return new (std::nothrow) CNAPosition();
}

CNADataSourceDescription* CNADataAccess::_pclAllocDataSource(CNAConnectionDescription* pclConnection) {
    // Descriptions are made by the driver alone, so there is none without it.
    return pclDriver() != nullptr ? pclDriver()->pclAllocDataSourceDescription(pclConnection) : nullptr;
}

CNARecord* CNADataAccess::_pclAllocRecord() {
    return new (std::nothrow) CNARecord(this);
}

CNAIDAuto* CNADataAccess::_pclAllocIDAuto() {
    // Unlike the other factories that ask the driver, this one falls back on a plain CNAIDAuto
    // when there is no driver.
    return pclDriver() != nullptr ? pclDriver()->pclAllocIDAuto() : new (std::nothrow) CNAIDAuto();
}

// ---- Memo verbs
// -----------------------------------------------------------------------------------------------

int CNADataAccess::bGetBLOB(unsigned nMemo, CAny* pclValue, CNAError* pclError) {
    if (pclValue == nullptr) return 0;
    // With neither statement nor record there is nothing to read, and that counts as a null value,
    // not as a failure. The memo number is not even checked in this case.
    if (m_pclCurrentStatement == nullptr && m_pclCurrentRecord == nullptr) {
        pclValue->SetNull(true);
        return 1;
    }
    INAItemDescription* piMemo = m_piDescription != nullptr ? m_piDescription->piNAGetMemo(nMemo) : nullptr;
    if (piMemo == nullptr) return 0;
    int b = 0;
    // A current statement is asked first; the record's column serves only when there is none. A
    // column that is not found gives 0.
    if (m_pclCurrentStatement != nullptr) {
        b = m_pclCurrentStatement->bGetBLOB(piMemo, pclValue, pclError);
    } else {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(piMemo);
        if (pclColumn != nullptr) b = pclColumn->bGetCurrentValue(pclValue, 0, pclError);
    }
    piMemo->nExternalRelease();
    return b;
}

int CNADataAccess::bSetBLOB(unsigned nMemo, const CAny* pclValue, CNAError* pclError) {
    // piNAGetMemo returns a counted item, or null for a number it does not know. Every path after
    // the null test must release it.
    INAItemDescription* piMemo = m_piDescription != nullptr ? m_piDescription->piNAGetMemo(nMemo) : nullptr;
    if (piMemo == nullptr) return 0;
    const int b = _bSetBLOB(piMemo, pclValue, pclError);
    piMemo->nExternalRelease();
    return b;
}

int CNADataAccess::bExtraitMemo(unsigned nMemo, const wchar_t* pszPath, CNAError* pclError) {
    // Without a current statement the answer is 1 and no file is written, so success here does not
    // prove that the file exists.
    if (m_pclCurrentStatement == nullptr) return 1;
    INAItemDescription* piMemo = m_piDescription != nullptr ? m_piDescription->piNAGetMemo(nMemo) : nullptr;
    if (piMemo == nullptr) return 0;
    const int b = m_pclCurrentStatement->bExtraitMemo(piMemo, pszPath, pclError);
    piMemo->nExternalRelease();
    return b;
}

int CNADataAccess::bQAttacheMemo(unsigned nMemo, const wchar_t* pszPath, CNAError* pclError) {
    INAItemDescription* piMemo = m_piDescription != nullptr ? m_piDescription->piNAGetMemo(nMemo) : nullptr;
    if (piMemo == nullptr) return 0;
    const int b = _bQAttacheMemo(piMemo, pszPath, pclError);
    piMemo->nExternalRelease();
    return b;
}

int CNADataAccess::_bSetBLOB(INAItemDescription* piItem, const CAny* pclValue, CNAError* pclError) {
    CNAColumn* pclColumn =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnNoRef(piItem) : nullptr;
    // The value goes to the column of the current record and not to a statement. Without a record,
    // or without a column for the item, the answer is 0 and pclError is not filled.
    return pclColumn != nullptr ? pclColumn->bSetValueToDB(pclValue, 0, pclError) : 0;
}

int CNADataAccess::_bQAttacheMemo(INAItemDescription* piItem, const wchar_t* pszPath, CNAError*) {
    CNAColumn* pclColumn =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnNoRef(piItem) : nullptr;
    // The column gets only the path, so a failure shows in the result alone and never in the error
    // object.
    return pclColumn != nullptr ? pclColumn->bQAttacheMemo(pszPath) : 0;
}
