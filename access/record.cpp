/*
 * Keeps one row of a data source as columns over value buffers, an original value and a current
 * one side by side. bInitRecord sets it up in a fixed order: buffers, columns, components of
 * composed keys, order columns, since the later steps read what the earlier ones made. When the
 * runtime changes the buffer, OnNAKQRecordChanged brings each column's NULL state back in line
 * with it, using a cached plan of the slots that has to be forgotten when columns or layout
 * change. The column arrays count their elements, while the list of server-written columns holds
 * plain pointers. The last part finds the text the server sent for a value.
 */
#include "access/record.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <new>
#include <type_traits>

#include "access/data_access.h"
#include "access/neighbour_calls.h"
#include "driver/connection_description.h"
#include "driver/data_source_description.h"
#include "driver/driver.h"
#include "driver/item_description.h"
#include "driver/na_error.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "statement/convert_variant.h"
#include "statement/kq_record.h"
#include "statement/na_column.h"
#include "statement/na_variant.h"
#include "sql/column_null_value_excluded.h"
#include "toolkit/cstring_locale.h"
#include "values/any.h"

namespace {
constexpr int kSourceRecord = 11;
// "Erreur interne : description de colonne incorrecte.", with the item's name.
constexpr unsigned knErrItemDescription = 4;

// A record buffer is counted by its owners: internal references here, external ones by the
// runtime; it goes when both are gone.
void AddRefKQ(CNAKQRecord* pcl) {
    if (pcl != nullptr) ++pcl->m_nInternalRefCount;
}
void ReleaseKQ(CNAKQRecord* pcl) {
    if (pcl == nullptr) return;
    // The guard keeps the count from going below 0, where the test for 0 that follows would not be
    // met again.
    if (pcl->m_nInternalRefCount > 0) --pcl->m_nInternalRefCount;
    if (pcl->m_nInternalRefCount == 0 && pcl->m_nExternalRefCount == 0) CNAKQRecord::s_Supprime(pcl);
}

using naccess::SetNoMemory;

bool bEqualNames(const wchar_t* pszA, const wchar_t* pszB) {
    // A null name is compared as an empty one, so two null names are equal.
    return STR_nCompareW(pszA != nullptr ? pszA : L"", pszB != nullptr ? pszB : L"", 3) == 0;
}
bool bEmpty(const wchar_t* psz) {
    return psz == nullptr || psz[0] == 0;
}

// Appends a counted element, taking a reference for the array.
void AppendRef(CNARefArray<CNAColumn>* ptab, CNAColumn* pcl) {
    // The reference is taken only if the array accepted the element, so that RemoveAllRef later
    // gives back exactly what was taken.
    if (ptab->Ajoute(&pcl)) pcl->AddRef();
}
bool bContains(const CNARefArray<CNAColumn>* ptab, const CNAColumn* pcl) {
    for (int i = 0; i < ptab->nGetNbElement(); ++i)
        if ((*ptab)[i] == pcl) return true;
    return false;
}
void RemoveAllRef(CNARefArray<CNAColumn>* ptab) {
    // Goes from the last element down, so that a removal does not move those still to come. Each
    // element leaves the array before its reference is dropped, and the array never holds a column
    // that the release has destroyed.
    for (int i = ptab->nGetNbElement() - 1; i >= 0; --i) {
        CNAColumn* pcl = (*ptab)[i];
        ptab->Supprime(i, 1);
        if (pcl != nullptr) pcl->nRelease();
    }
}
}  // namespace

// ---- Record
// --------------------------------------------------------------------------------------------------

CNARecord::CNARecord(CNADataAccess* pclDataAccess)
    : m_pclDataAccess(pclDataAccess),
      m_ptabColumns(new CNARefArray<CNAColumn>(20, 30)),
      m_ptabOrderColumns(new CNARefArray<CNAColumn>(10, 30)),
      m_ptabMemoColumns(new CNARefArray<CNAColumn>(1, 30)),
      m_ptabUniqueComposedKeys(new CNARefArray<CNAColumn>(1, 30)) {}

CNARecord::~CNARecord() {
    _ForgetColumnPlan();
    DeleteAllColumn();
    delete m_ptabColumns;
    // The automatic id and the unique key hold a reference of their own beside that of the column
    // array, so emptying the array does not replace these releases.
    if (m_pclIDAuto != nullptr) m_pclIDAuto->nRelease();
    if (m_pclUniqueKey != nullptr) m_pclUniqueKey->nRelease();
    _FreeRecordsBuffer();
    naccess::ReleaseConnection(m_pclConnection);
    RemoveAllRef(m_ptabOrderColumns);
    delete m_ptabOrderColumns;
    RemoveAllRef(m_ptabMemoColumns);
    delete m_ptabMemoColumns;
    RemoveAllRef(m_ptabUniqueComposedKeys);
    delete m_ptabUniqueComposedKeys;
}

// Empties the main array only. A column that is also an order column, a memo or a unique composed
// key is still referenced from there and lives on.
void CNARecord::DeleteAllColumn() {
    _ForgetColumnPlan();
    RemoveAllRef(m_ptabColumns);
}

int CNARecord::nGetNbColumnOrder() const {
    return m_ptabOrderColumns->nGetNbElement();
}

CNAColumn* CNARecord::pclGetColumnNoRef(int nIndex) const {
    // Accepts an index out of range, which _InitOrderBy counts on: it passes the -1 of an ORDER BY
    // entry that sorts on no output item and gets null.
    if (nIndex < 0 || nIndex >= nGetNbColumn()) return nullptr;
    return (*m_ptabColumns)[nIndex];
}

CNAColumn* CNARecord::pclGetColumnOrderNoRef(int nIndex) const {
    if (nIndex < 0 || nIndex >= nGetNbColumnOrder()) return nullptr;
    return (*m_ptabOrderColumns)[nIndex];
}

// Searches in column order, so of two columns with equal names the first one is found.
CNAColumn* CNARecord::pclGetColumnNoRef(const wchar_t* pszName) const {
    if (pszName == nullptr) return nullptr;
    for (int i = 0; i < nGetNbColumn(); ++i) {
        CNAColumn* pcl = (*m_ptabColumns)[i];
        if (pcl != nullptr && bEqualNames(pcl->pszGetName(), pszName)) return pcl;
    }
    return nullptr;
}

CNAColumn* CNARecord::pclGetColumnNoRef(INAItemDescription* piItem) const {
    if (piItem == nullptr) return nullptr;
    // In a table the item's physical index is the column's position, and no name is compared. The
    // columns of a query have to be matched by their names in the code that follows.
    if (!bSourceIsQuery()) return pclGetColumnNoRef(piItem->nGetPhysicalIndice());
    CNAColumn* pclRemembered = nullptr;
    const wchar_t* pszInSource = piItem->pszGetNameInSource();
    const wchar_t* pszSource = piItem->pszGetSourceName();
    for (int i = 0; i < nGetNbColumn(); ++i) {
        CNAColumn* pcl = (*m_ptabColumns)[i];
        INAItemDescription* piColumn = pcl != nullptr ? pcl->piGetItemDesc() : nullptr;
        if (piColumn == nullptr) continue;
        const bool bSameName = bEqualNames(piColumn->pszGetName(), piItem->pszGetName());
        const wchar_t* pszColInSource = piColumn->pszGetNameInSource();
        const wchar_t* pszColSource = piColumn->pszGetSourceName();
        // Source and name in the source identify a column better than its output name, but only if
        // both sides give both. With one of the four names empty, the output names alone decide.
        if (!bEmpty(pszInSource) && !bEmpty(pszSource) && !bEmpty(pszColInSource) && !bEmpty(pszColSource)) {
            if (bEqualNames(pszInSource, pszColInSource) && bEqualNames(pszSource, pszColSource)) {
                // Right source column under another output name: kept as second choice while the
                // search goes on. If several match this way, the last one is returned.
                pclRemembered = pcl;
                if (bSameName) return pcl;
            }
        } else if (bSameName) {
            return pcl;
        }
    }
    return pclRemembered;
}

CNAColumn* CNARecord::pclGetNAColumnIdentityNoRef() const {
    for (int i = 0; i < nGetNbColumn(); ++i) {
        CNAColumn* pcl = (*m_ptabColumns)[i];
        if (pcl != nullptr && pcl->bIsAutoIncrementOnDataBase()) return pcl;
    }
    return nullptr;
}

// Tries the unique key found at set-up, then the first order column, then the other columns in
// turn. A column counts only while its value is defined, so the answer depends on the row held at
// the moment and has to be asked again after a change.
CNAColumn* CNARecord::pclGetUniqueKeyNotNullNoRef(CNAError* pclError) const {
    if (m_pclUniqueKey != nullptr && m_pclUniqueKey->bValueDefined(pclError)) return m_pclUniqueKey;
    CNAColumn* pclFirst = pclGetColumnOrderNoRef(0);
    if (pclFirst != nullptr && pclFirst->bIsUnique() && pclFirst->bValueDefined(pclError)) return pclFirst;
    for (int i = 0; i < nGetNbColumn(); ++i) {
        CNAColumn* pcl = (*m_ptabColumns)[i];
        if (pcl != nullptr && pcl->bIsUnique() && pcl->bValueDefined(pclError)) return pcl;
    }
    return nullptr;
}

CNAColumn* CNARecord::_pclAllocColumn(CNAError* pclError, INAItemDescription* piItem) {
    CNADriver* pclDriver = CNADriver::s_pclDriver;
    CNAColumn* pclColumn = pclDriver != nullptr ? pclDriver->pclAllocColumn(pclError, piItem) : nullptr;
    // No driver and no column from the driver are reported alike, as lack of memory.
    if (pclColumn == nullptr) naccess::SetNoMemory(pclError);
    return pclColumn;
}

int CNARecord::bAddColumn(INAItemDescription* piItem, CNAItemDescription* pclDataSourceItem,
                          CNAError* pclError) {
    CNAColumn* pclColumn = _pclAllocColumn(pclError, piItem);
    if (pclColumn == nullptr) return 0;
    _ForgetColumnPlan();
    // A reference for the length of this method: bInit works on a live column even if the array
    // could not store it, and the release at the end then lets it go.
    pclColumn->AddRef();
    AppendRef(m_ptabColumns, pclColumn);
    // The position in this array is the memo's index in CNARecordValue::bShareMemoValue, so memos
    // have to be added in column order and stay there.
    if (pclColumn->bIsMemo()) AppendRef(m_ptabMemoColumns, pclColumn);
    // Only these keys are looked at by bComposedKeyUniqueNotNullAdded.
    if (pclColumn->bIsComposedKey() && pclColumn->bUnique()) AppendRef(m_ptabUniqueComposedKeys, pclColumn);
    // A column whose bInit fails stays in the arrays. The 0 returned makes bInitRecord stop there.
    const int b = pclColumn->bInit(this, pclDataSourceItem, pclError);
    pclColumn->nRelease();
    return b;
}

// Makes the record buffer with its default values, copies it into the original value, and clones
// that into the current one. The three pointers are overwritten without a release, so they have to
// be null on entry, as _FreeRecordsBuffer leaves them. A failure on the way frees what was already
// made and returns 0.
int CNARecord::_bAllocRecordsBuffer(INADataSourceDescription* piDescription, CNAError* pclError) {
    auto* pclRecord = new (std::nothrow) CNAKQRecord();
    if (pclRecord == nullptr) {
        SetNoMemory(pclError);
        return 0;
    }
    m_pclRecord = pclRecord;
    AddRefKQ(m_pclRecord);
    if (!m_pclRecord->bInit(piDescription, CNAKQRecord::INIT_DEFAULT_VALUES)) {
        SetNoMemory(pclError);
        _FreeRecordsBuffer();
        return 0;
    }
    m_pclOriginal = new (std::nothrow) CNARecordValue();
    if (m_pclOriginal == nullptr) {
        SetNoMemory(pclError);
        _FreeRecordsBuffer();
        return 0;
    }
    m_pclOriginal->AddRef();
    if (!m_pclOriginal->bCopyNAKQRecord(m_pclRecord, pclError)) {
        _FreeRecordsBuffer();
        return 0;
    }
    if (m_pclDataAccess != nullptr) {
        // The id is attached before the clone is taken, so that the current value is made from a
        // complete original.
        CNARecordId* pclId = m_pclDataAccess->pclAllocRecordID(m_pclOriginal, pclError);
        m_pclOriginal->bShareRecordID(pclId);
    }
    m_pclCurrent = m_pclOriginal->pclGetClone(CNARecordValue::COPY_ALL, pclError);
    if (m_pclCurrent == nullptr) {
        _FreeRecordsBuffer();
        return 0;
    }
    m_pclCurrent->AddRef();
    return 1;
}

// Copes with a half-made set of buffers, as _bAllocRecordsBuffer leaves it on failure. The
// pointers are cleared, so a second call does nothing.
void CNARecord::_FreeRecordsBuffer() {
    if (m_pclCurrent != nullptr) m_pclCurrent->nRelease();
    m_pclCurrent = nullptr;
    if (m_pclOriginal != nullptr) m_pclOriginal->nRelease();
    m_pclOriginal = nullptr;
    ReleaseKQ(m_pclRecord);
    m_pclRecord = nullptr;
}

int CNARecord::bInitRecord(INADataSourceDescription* piDescription, CNADataSourceDescription* pclDataSource,
                           CNAConnectionDescription* pclConnection, CNAError* pclError) {
    // The new connection is counted before the old one is let go: when both are the same, its
    // count does not fall to 0 in between.
    naccess::AddRefConnection(pclConnection);
    naccess::ReleaseConnection(m_pclConnection);
    m_pclConnection = pclConnection;

    // A description without items is that of a table without columns: its record has no column,
    // and its rows are counted and read all the same.
    const int n = piDescription != nullptr ? piDescription->nGetNumItems() : -1;
    // -1 stands for a missing description and is an error, whereas 0 items is a valid count.
    if (n < 0) {
        CNAError::g_AddErrorIE(pclError, static_cast<eNA_ERRORTYPE>(0), kSourceRecord, 2, m_pclConnection,
                               pszGetTableName(), nullptr, 1);
        return 0;
    }
    // An item without a place in the record (no offset: a description the driver made, handed back
    // as it is) would read and write nowhere: every value read would be 0 and every value written
    // lost, each verb answering success.
    for (int i = 0; i < n; ++i) {
        INAItemDescription* piItem = piDescription->piNAGetItem(static_cast<unsigned>(i));
        if (piItem == nullptr) continue;
        // A composed key needs no offset: its value is read through its components and not from a
        // slot of its own.
        const bool bPlaced = piItem->bIsComposedKey() || piItem->nGetOffset(0) >= 0;
        if (!bPlaced)
            CNAError::g_AddErrorIE(pclError, static_cast<eNA_ERRORTYPE>(0), kSourceRecord, 3, m_pclConnection,
                                   piDescription->pszGetLogicalName(), piItem->pszGetName(),
                                   knErrItemDescription);
        // Each item obtained by piNAGetItem carries a count that has to be given back, also on the
        // way out with an error.
        piItem->nExternalRelease();
        if (!bPlaced) return 0;
    }
    // The checks above come first, so that a description with an unplaced item is refused before
    // any buffer or column is made.
    _ForgetColumnPlan();
    if (!_bAllocRecordsBuffer(piDescription, pclError)) return 0;

    int bResult = 1;
    for (int i = 0; i < n && bResult; ++i) {
        INAItemDescription* piItem = piDescription->piNAGetItem(static_cast<unsigned>(i));
        if (piItem == nullptr) continue;
        CNAItemDescription* pclSourceItem = nullptr;
        // A composed key is not looked up in the data source. For a simple item without a match
        // there, bAddColumn gets null.
        if (!piItem->bIsComposedKey() && pclDataSource != nullptr)
            pclSourceItem = pclDataSource->pclNAGetItem(piItem->pszGetName(), 3);
        bResult = bAddColumn(piItem, pclSourceItem, pclError);
        if (pclSourceItem != nullptr) pclSourceItem->nExternalRelease();
        if (bResult) {
            // bAddColumn appends, so the last index is that of the column just added.
            CNAColumn* pclColumn = pclGetColumnNoRef(nGetNbColumn() - 1);
            const eNA_ITEMTYPE eType = piItem->eNAGetItemType();
            // The first automatic id of the description is kept, and later ones are ordinary
            // columns here.
            if ((eType == NA_IT_IDAUTO || eType == NA_IT_IDAUTO4) && m_pclIDAuto == nullptr) {
                m_pclIDAuto = pclColumn;
                m_pclIDAuto->AddRef();
            }
            // The first unique item wins, whether simple or composed.
            if (m_pclUniqueKey == nullptr && piItem->bUnique()) {
                m_pclUniqueKey = pclColumn;
                m_pclUniqueKey->AddRef();
            }
        }
        piItem->nExternalRelease();
    }
    if (!bResult) return 0;
    // Waits until all columns exist, since a composed key may stand before its components in the
    // description. _InitOrderBy comes after it because it replaces a composed key by these
    // components.
    _InitCompositeKey();
    _InitOrderBy();
    LearnServerWrittenColumns();
    return 1;
}

void CNARecord::_NextServerValuesGeneration() {
    // Unique across records: a record made again at the same address never meets an earlier number.
    static std::atomic<uint64_t> s_nGeneration{0};
    // The first number given is 1, which leaves 0 for a record that has learnt nothing yet, as
    // LearnServerWrittenColumns tests it.
    m_nServerValuesGeneration = ++s_nGeneration;
}

// Collects the columns whose imported database description says the server computes them. Composed
// keys have no value of their own to write and are passed over.
void CNARecord::LearnServerWrittenColumns() {
    std::vector<CNAColumn*> v;
    for (int i = 0; i < nGetNbColumn(); ++i) {
        CNAColumn* pclColumn = (*m_ptabColumns)[i];
        if (pclColumn == nullptr || pclColumn->bIsComposedKey()) continue;
        const CNAItemDescription* pclDatabase = pclColumn->pclGetImportedItemDesc();
        if (pclDatabase != nullptr && pclDatabase->vbIsComputedColumnAll()) v.push_back(pclColumn);
    }
    // An unchanged list keeps its number, so that whatever was prepared under that number still
    // fits. The test for 0 makes sure that a first call gives a number even if no column is
    // computed and both lists are empty.
    if (v == m_vServerWritten && m_nServerValuesGeneration != 0) return;
    m_vServerWritten.swap(v);
    _NextServerValuesGeneration();
}

// Makes a new id from the original value and gives the current value a clone of it, so that the
// two can differ once the current row changes. Without data access or buffers there is nothing to
// renew, which counts as success.
int CNARecord::bRenewRecordIds(CNAError* pclError) {
    if (m_pclDataAccess == nullptr || m_pclOriginal == nullptr || m_pclCurrent == nullptr) return 1;
    CNARecordId* pclId = m_pclDataAccess->pclAllocRecordID(m_pclOriginal, pclError);
    m_pclOriginal->bShareRecordID(pclId);
    CNARecordId* pclCurrentId = pclId != nullptr ? pclId->pclGetClone(m_pclCurrent, pclError) : nullptr;
    m_pclCurrent->bShareRecordID(pclCurrentId);
    // The ids are other objects now, so a new number is due even though the computed columns are
    // the same.
    _NextServerValuesGeneration();
    // Having no id at all is accepted. Only an id that could not be cloned gives 0.
    return pclId == nullptr || pclCurrentId != nullptr ? 1 : 0;
}

// Remakes the buffers for a changed layout but keeps the column objects, each of which then
// adjusts itself to the new buffers. The first column that fails ends the loop, and the plan is
// forgotten beforehand because its offsets belong to the old layout.
int CNARecord::bUpdateChangedTypeInCurrentRecord(INADataSourceDescription* piDescription,
                                                 CNAError* pclError) {
    _ForgetColumnPlan();
    _FreeRecordsBuffer();
    int bResult = _bAllocRecordsBuffer(piDescription, pclError);
    for (int i = 0; bResult && i < nGetNbColumn(); ++i) {
        CNAColumn* pcl = (*m_ptabColumns)[i];
        if (pcl != nullptr) bResult = pcl->bUpdateChangedTypeInCurrentRecord(pclError);
    }
    return bResult;
}

void CNARecord::_InitCompositeKey() {
    for (int i = 0; i < nGetNbColumn(); ++i) {
        CNAColumn* pclKey = (*m_ptabColumns)[i];
        if (pclKey == nullptr || !pclKey->bIsComposedKey()) continue;
        CNARefArray<CNAColumn>* ptabComponents = pclKey->pclGetTabComponent();
        // A key that has its components already is left alone, so a repeated call does not add
        // them twice.
        if (ptabComponents != nullptr && ptabComponents->nGetNbElement() != 0) continue;
        INAItemDescription* piKey = pclKey->piGetItemDesc();
        if (piKey == nullptr) continue;
        const int nComponents = piKey->nGetNumComponents();
        // Components are numbered from 1, unlike items and columns.
        for (int j = 1; j <= nComponents; ++j) {
            INAItemDescription* piComponent = piKey->piGetItemComponent(j);
            if (piComponent == nullptr) continue;
            CNAColumn* pclComponent = pclGetColumnNoRef(piComponent);
            // A component without a column in this record is left out of the key.
            if (pclComponent != nullptr) pclKey->AddCompositeKey(pclComponent);
            piComponent->nExternalRelease();
        }
    }
}

// Adds a simple column once, or the sortable components of a composed key in their order. The key
// itself never enters the list, since the database sorts on real columns.
void CNARecord::_AddColumnOrder(CNAColumn* pclColumn) {
    if (pclColumn == nullptr) return;
    // Once the connection's limit is reached, further columns are dropped without an error.
    if (nGetNbColumnOrder() >= naccess::nGetOrderByMaxExpressionNbr(m_pclConnection)) return;
    if (!pclColumn->bIsComposedKey()) {
        // A column the database cannot sort would make it refuse every browse whose order it
        // completes.
        if (pclColumn->bDBSortable() && !bContains(m_ptabOrderColumns, pclColumn))
            AppendRef(m_ptabOrderColumns, pclColumn);
        return;
    }
    // A composed key is skipped whole if one of its components already sorts: with A in the list,
    // the key A+B adds nothing, not even B.
    for (int i = 0; i < nGetNbColumnOrder(); ++i)
        if (pclColumn->bIsComposedKeyComponent((*m_ptabOrderColumns)[i])) return;
    const CNARefArray<CNAColumn>* ptabComponents = pclColumn->pclGetTabComponent();
    if (ptabComponents == nullptr) return;
    for (int i = 0; i < ptabComponents->nGetNbElement(); ++i) {
        // The limit is tested again for each component, so a key can go in partly: with a limit of
        // 4 and 3 columns in the list, a key of two parts adds its first part only.
        if (nGetNbColumnOrder() >= naccess::nGetOrderByMaxExpressionNbr(m_pclConnection)) return;
        if ((*ptabComponents)[i] != nullptr && (*ptabComponents)[i]->bDBSortable())
            AppendRef(m_ptabOrderColumns, (*ptabComponents)[i]);
    }
}

// Chooses the columns that put the rows in a definite order. The ORDER BY entries of a query come
// first, an automatic id replaces everything, and otherwise the passes add columns until a unique
// one without NULL settles the order or no column is left.
void CNARecord::_InitOrderBy() {
    if (bSourceIsQuery() && pclGetSourceQueryNoRef() != nullptr) {
        for (int i = 0;; ++i) {
            const int nIndex = naccess::nGetOrderByColumnIndex(pclGetSourceQueryNoRef(), i);
            // Only ORDER_BY_END ends the walk. An entry answered with -1 gives a null column,
            // which _AddColumnOrder ignores, and the next entry is read.
            if (nIndex == naccess::ORDER_BY_END) break;
            CNAColumn* pcl = pclGetColumnNoRef(nIndex);
            _AddColumnOrder(pcl);
            // Nothing after the automatic id matters, because the id alone is about to take the
            // place of the whole list.
            if (pcl != nullptr && pcl == m_pclIDAuto) break;
        }
    }
    if (m_pclIDAuto != nullptr) {
        // The id differs in each row, so it orders them completely and the columns gathered from
        // the query are not needed beside it.
        RemoveAllRef(m_ptabOrderColumns);
        AppendRef(m_ptabOrderColumns, m_pclIDAuto);
        return;
    }
    // Passes: unique simple, unique composite, duplicates simple, duplicates composite, the rest.
    for (int nPass = 0; nPass < 5; ++nPass) {
        for (int i = 0; i < nGetNbColumn(); ++i) {
            CNAColumn* pcl = (*m_ptabColumns)[i];
            INAItemDescription* piItem = pcl != nullptr ? pcl->piGetItemDesc() : nullptr;
            if (piItem == nullptr) continue;
            const bool bComposite = pcl->bIsComposedKey() != 0;
            const bool bUnique = piItem->bUnique() != 0;
            const bool bDuplicates = piItem->bDuplicates() != 0;
            switch (nPass) {
                case 0:
                case 1:
                    // The comparison selects simple columns in pass 0 and composed ones in pass 1:
                    // a composed unique key gives true != false in pass 0 and is skipped, then
                    // true != true in pass 1 and is taken. Passes 2 and 3 work the same way for
                    // keys with duplicates.
                    if (!bUnique || bComposite != (nPass == 1)) continue;
                    // A unique column that cannot be NULL tells all rows apart by itself, so it
                    // replaces the list and ends the search. A nullable one is only added, as
                    // several rows may hold NULL in it, and the passes go on to tell those apart.
                    if (!pcl->bIsNullableOnDataBase()) {
                        RemoveAllRef(m_ptabOrderColumns);
                        _AddColumnOrder(pcl);
                        return;
                    }
                    _AddColumnOrder(pcl);
                    break;
                case 2:
                case 3:
                    if (!bDuplicates || bComposite != (nPass == 3)) continue;
                    _AddColumnOrder(pcl);
                    break;
                default:
                    // The last pass takes what the others left, without memos.
                    if (bUnique || bDuplicates || pcl->bIsMemo()) continue;
                    _AddColumnOrder(pcl);
                    break;
            }
        }
    }
}

// Tells whether the first n columns of a list contain a whole unique composed key that can be
// relied on not to be NULL, the n-th column being part of it. For the key A+B and the list A, C, B
// the answer is 0 for n = 2, since C is no component, and can be 1 for n = 3.
int CNARecord::bComposedKeyUniqueNotNullAdded(const CNARefArray<CNAColumn>* ptabColumns, int n,
                                              CColumnNullValueExcluded* pclExcluded,
                                              CNAError* pclError) const {
    // One column cannot make up a composed key, and n may not go past the end of the list.
    if (n <= 1 || ptabColumns == nullptr || n > ptabColumns->nGetNbElement()) return 0;
    if (m_ptabUniqueComposedKeys->nGetNbElement() == 0) return 0;
    CNAColumn* pclLast = (*ptabColumns)[n - 1];
    for (int k = 0; k < m_ptabUniqueComposedKeys->nGetNbElement(); ++k) {
        CNAColumn* pclKey = (*m_ptabUniqueComposedKeys)[k];
        const CNARefArray<CNAColumn>* ptabComponents = pclKey->pclGetTabComponent();
        if (ptabComponents == nullptr || !pclKey->bIsComposedKeyComponent(pclLast)) continue;
        const int nComponents = ptabComponents->nGetNbElement();
        // A key with more components than columns looked at cannot be complete.
        if (nComponents > n) continue;
        bool bAll = true;
        for (int c = 0; c < nComponents && bAll; ++c) {
            bool bFound = false;
            // Compares pointers, so both lists have to hold the column objects of the same record.
            for (int j = 0; j < n && !bFound; ++j) bFound = (*ptabColumns)[j] == (*ptabComponents)[c];
            bAll = bFound;
        }
        if (!bAll) continue;
        // One reason is enough: the key is not nullable in the database, or at least one component
        // is known not to be NULL. With pclExcluded a component counts if the selection lets none
        // of its NULL values through, and without it if its value is defined now.
        bool bNotNull = !pclKey->bIsNullableOnDataBase();
        for (int c = 0; c < nComponents && !bNotNull; ++c) {
            CNAColumn* pclComponent = (*ptabComponents)[c];
            if (pclExcluded != nullptr)
                bNotNull = !pclExcluded->bColumnValuesNullSelected(pclComponent);
            else
                bNotNull = pclComponent->bValueDefined(pclError) != 0;
        }
        if (bNotNull) return 1;
    }
    return 0;
}

// Takes over values given from outside: bytes first, then the server texts and the refused values
// that go with them, and the columns' NULL states last. When the copy fails, nothing after it is
// done.
int CNARecord::bSetNAKQRecord(CNAKQRecord* pclRecord, CNAError* pclError) {
    const bool bForeign =
        m_pclCurrent != nullptr && pclRecord != nullptr && pclRecord != m_pclCurrent->pclGetNAKQRecord();
    if (m_pclCurrent == nullptr || !m_pclCurrent->bCopyNAKQRecord(pclRecord, pclError)) return 0;
    // Values another file read (its current record's buffer): the texts it keeps of that row go with
    // them, where this record keeps such texts at all (its next row read replaces them then); other
    // values given have none.
    if (bForeign) {
        CNARecordServerTexts& clTexts = m_pclCurrent->clGetServerTexts();
        // The old texts belong to the row just replaced, so they go even if no others are found.
        clTexts.Clear();
        if (CNADriver::s_pclDriver != nullptr && bKeepsServerTexts())
            CNADriver::s_pclDriver->bFindServerTextsOfRecord(pclRecord, &clTexts);
    }
    // The values the runtime gave its copy are this record's now, with the ones its items refused.
    CNAKQRecord* pclCurrent = m_pclCurrent->pclGetNAKQRecord();
    // When the runtime gives this record's own buffer back, its refused values are already in
    // place and nothing is taken over.
    if (g_bKQRefusedValuesHeld() && pclCurrent != nullptr && pclCurrent != pclRecord)
        pclCurrent->TakeRefusedValues(pclRecord);
    OnNAKQRecordChanged(pclError);
    return 1;
}

// Refused values belong to the content they were given for, so both methods that copy a whole
// value over the current one call this first.
void CNARecord::_ForgetRefusedValues() {
    CNAKQRecord* pclCurrent = pclGetNAKQRecord();
    if (pclCurrent != nullptr) pclCurrent->ForgetRefusedValues();
}

// Fills one entry with what OnNAKQRecordChanged needs to judge the column without asking it. It
// takes no reference, because _LearnColumnPlan has done so once and a later refresh of the same
// entry must not count again.
void CNARecord::_LearnColumnPlanEntry(SColumnPlan* pst, CNAColumn* pclColumn) {
    pst->pclColumn = pclColumn;
    // Compared at each walk: a column whose number has moved on gets its entry filled again.
    pst->nGeneration = pclColumn->nGetSlotGeneration();
    pst->eKind = pclColumn->_eGetSlotKind();
    // The same bit and slot CNAKQRecord::bItemValueDefined and pbyGetItemValue find for element 0.
    const INAItemDescription* piItem = pclColumn->piGetItemDesc();
    if (piItem == nullptr) {
        // Lies beyond any flag field, so the bound test of the walk finds this column not defined
        // without reading a byte.
        pst->nFlagByte = UINT32_MAX;
        pst->nFlagMask = 0;
        pst->nOffset = 0;
        pst->nSize = 0;
        pst->nItemSize = 0;
        return;
    }
    const int nPhysical = piItem->nGetPhysicalIndice();
    const unsigned n = nPhysical < 0 ? 0u : static_cast<unsigned>(nPhysical);
    pst->nFlagByte = n / 8;
    // The flags start at the highest bit of each byte: the physical index 10 gives byte 1 and the
    // mask 0x80 >> 2 = 0x20.
    pst->nFlagMask = 0x80u >> (n % 8);
    const int nOffset = piItem->nGetOffset(0);
    pst->nOffset = nOffset > 0 ? static_cast<size_t>(nOffset) : 0;
    // The size is kept twice: as it was given, for the tests of date values, and without negative
    // values in nSize, for the bounds of the slot.
    pst->nItemSize = piItem->nGetItemSize();
    pst->nSize = pst->nItemSize > 0 ? static_cast<size_t>(pst->nItemSize) : 0;
}

// Makes one entry per column in the same order. A missing column gets an entry too, so that the
// plan's size equals the number of columns, which OnNAKQRecordChanged compares to notice an
// outdated plan.
void CNARecord::_LearnColumnPlan() {
    _ForgetColumnPlan();
    const int nColumns = nGetNbColumn();
    m_vColumnPlan.resize(static_cast<size_t>(nColumns));
    for (int i = 0; i < nColumns; ++i) {
        SColumnPlan* pst = &m_vColumnPlan[static_cast<size_t>(i)];
        CNAColumn* pcl = (*m_ptabColumns)[i];
        if (pcl == nullptr) {
            *pst = SColumnPlan{nullptr, 0, CNAColumn::SK_UNKNOWN, UINT32_MAX, 0, 0, 0, 0};
            continue;
        }
        // The plan keeps its columns alive until _ForgetColumnPlan gives these references back.
        pcl->AddRef();
        _LearnColumnPlanEntry(pst, pcl);
    }
    m_bColumnPlanLearnt = true;
}

// Has to be called before columns are added or removed and before the buffers are remade. The next
// OnNAKQRecordChanged learns the plan again.
void CNARecord::_ForgetColumnPlan() {
    for (SColumnPlan& st : m_vColumnPlan)
        if (st.pclColumn != nullptr) st.pclColumn->nRelease();
    m_vColumnPlan.clear();
    m_bColumnPlanLearnt = false;
}

// Walks the plan and sets or clears the NULL state of each column's value, without converting any
// bytes. Plain columns follow their flag bit, dates their bit and their bytes, and other kinds ask
// bValueDefined, except memos and composed keys, which are left as they are.
void CNARecord::OnNAKQRecordChanged(CNAError* pclError) {
    // The runtime gives the record back after every read, changed or not, and says nothing of what it
    // wrote: each column's answer is judged again, from the plan's bit and slot where the bytes alone
    // decide, and by the column's own rule everywhere else.
    if (!m_bColumnPlanLearnt || m_vColumnPlan.size() != static_cast<size_t>(nGetNbColumn()))
        _LearnColumnPlan();
    const CNAKQRecord* pclKQ = pclGetNAKQRecord();
    const unsigned char* pbyFlags = nullptr;
    uint32_t nFlagSize = 0;
    const unsigned char* pbyValues = nullptr;
    size_t nValues = 0;
    if (pclKQ != nullptr) {
        pbyFlags = pclKQ->pbyGetNullValuesFlags();
        nFlagSize = pclKQ->nGetFlagFieldSize();
        pbyValues = pclKQ->pbyGetValues();
        // The values take what the flag field leaves of the block: 100 bytes with 4 of flags hold
        // 96 bytes of values.
        nValues = static_cast<uint32_t>(pclKQ->nGetBlockLength() - pclKQ->nGetFlagFieldSize());
    }
    // Without a flag field no bit is set: one bound test per column then answers both questions.
    const uint32_t nFlagBytes = pbyFlags != nullptr ? nFlagSize : 0;
    // A plain column's defined bit alone decides (an attached file counts only for a defined slot, as
    // it does in CNAColumn::bValueDefined), while the record has a buffer; -1 is no kind. The kind is
    // a constant of each of the two walks below, so that the register it held goes to the flags,
    // which were otherwise read back from the stack for every column.
    const auto walk = [&](auto eFastKind) {
        // Nothing below adds or removes entries: the walk keeps its pointers.
        SColumnPlan* const pstEnd = m_vColumnPlan.data() + m_vColumnPlan.size();
        for (SColumnPlan* pst = m_vColumnPlan.data(); pst != pstEnd; ++pst) {
            CNAColumn* pcl = pst->pclColumn;
            if (pcl == nullptr) continue;
            // Refills the entry in place, which leaves the vector's size and the walk's pointers
            // unchanged.
            if (pcl->nGetSlotGeneration() != pst->nGeneration) _LearnColumnPlanEntry(pst, pcl);
            const int32_t eKind = pst->eKind;
            CNAConvertVariant* pclValue = pcl->pclGetNAValue();
            if (eKind == eFastKind) {
                if (pclValue == nullptr) continue;
                // The bound is tested before the byte is read, and a flag outside the field counts
                // as NULL.
                if (pst->nFlagByte >= nFlagBytes || (pbyFlags[pst->nFlagByte] & pst->nFlagMask) == 0) {
                    pclValue->SetNull();
                    continue;
                }
                // Most values are not NULL already: the flag is left as it is.
                CAny* pclAny = pclValue->pclGetValue();
                if (pclAny->bEstNull()) pclAny->SetNull(false);
                continue;
            }
            const bool bFlag =
                pst->nFlagByte < nFlagBytes && (pbyFlags[pst->nFlagByte] & pst->nFlagMask) != 0;
            if (eKind == CNAColumn::SK_MEMO || eKind == CNAColumn::SK_COMPOSED) continue;
            if (pclValue == nullptr) continue;
            bool bDefined;
            // The shortcut reads this record's buffer, so it holds only for a column that belongs
            // to this record. Any other one is asked through bValueDefined.
            if ((eKind == CNAColumn::SK_DATE_TEXT || eKind == CNAColumn::SK_DATE_TIME) &&
                pcl->pclGetRecord() == this) {
                // CNAColumn::bValueDefined's own steps, on this record's buffer.
                if (pclKQ == nullptr || !bFlag) {
                    bDefined = false;
                } else if (pcl->pszGetAttachedMemo()[0] != 0) {
                    // With an attached file the set flag is enough, and the bytes of the date are
                    // not examined.
                    bDefined = true;
                } else {
                    // A slot that would end past the values is passed on as a null pointer instead
                    // of being read.
                    const unsigned char* pby = pbyValues != nullptr && pst->nOffset + pst->nSize <= nValues
                                                   ? pbyValues + pst->nOffset
                                                   : nullptr;
                    const int n = eKind == CNAColumn::SK_DATE_TEXT
                                      ? CNAColumn::s_nDateTextNullOrEquivalent(pby, pst->nItemSize)
                                      : CNAColumn::s_nDateTimeNullOrEquivalent(pby, pst->nItemSize);
                    // 0 means a real value, a positive number NULL or what counts as NULL, and a
                    // negative one that the bytes do not settle it, in which case the column's own
                    // rule decides.
                    if (n >= 0) {
                        bDefined = n == 0;
                    } else {
                        bDefined = pcl->bValueDefined(pclError) != 0;
                    }
                }
            } else {
                bDefined = pcl->bValueDefined(pclError) != 0;
            }
            if (bDefined) {
                // Most values are not NULL already: the flag is left as it is.
                CAny* pclAny = pclValue->pclGetValue();
                if (pclAny->bEstNull()) pclAny->SetNull(false);
            } else {
                pclValue->SetNull();
            }
        }
    };
    if (pclKQ != nullptr)
        walk(std::integral_constant<int32_t, CNAColumn::SK_PLAIN>{});
    else
        walk(std::integral_constant<int32_t, -1>{});
}

// Puts the row back as it was read. The refused values are forgotten first, as they described the
// content about to be overwritten.
int CNARecord::bCopyOriginalRecordToCurrentRecord(CNAError* pclError) {
    if (m_pclOriginal == nullptr || m_pclCurrent == nullptr) return 0;
    _ForgetRefusedValues();
    return m_pclCurrent->bCopyRecordValue(m_pclOriginal, CNARecordValue::COPY_ALL, pclError);
}

int CNARecord::bCopyToCurrentRecord(const CNARecordValue* pclValue, CNAError* pclError) {
    if (m_pclCurrent == nullptr) return 0;
    _ForgetRefusedValues();
    return m_pclCurrent->bCopyRecordValue(pclValue, CNARecordValue::COPY_ALL, pclError);
}

int CNARecord::bEquals(const CNARecordValue* pclValue, int bWithMemo) const {
    return m_pclCurrent != nullptr ? m_pclCurrent->bEquals(pclValue, bWithMemo) : 0;
}

// Looks up the column's place among the memos, which is the index the current value knows it by. A
// column that is no memo has nothing to share and gives 1.
int CNARecord::bShareCurrentRecordMemoValue(CNAColumn* pclColumn, CNAConvertVariant* pclVariant,
                                            CNAError* pclError) {
    for (int i = 0; i < m_ptabMemoColumns->nGetNbElement(); ++i) {
        if ((*m_ptabMemoColumns)[i] != pclColumn) continue;
        return m_pclCurrent != nullptr ? m_pclCurrent->bShareMemoValue(i, pclVariant, pclError) : 0;
    }
    return 1;
}

void CNARecord::SetDeleted() {
    if (m_pclCurrent != nullptr) m_pclCurrent->SetState(NA_RECORDSTATE_DELETED);
}

// Writes the current row as text for reading: its id, the defined flags byte by byte in binary,
// then one line per column. The text given is emptied first.
void CNARecord::CurrentRecordToString(CXYStringConcat<wchar_t>* pclText, CNAError* pclError) const {
    if (pclText == nullptr) return;
    pclText->Vide();
    CNARecordId* pclId = m_pclCurrent != nullptr ? m_pclCurrent->pclGetRecordIdNoRef() : nullptr;
    if (pclId != nullptr) {
        CXYString<wchar_t> clId;
        pclId->RecordIdToString(&clId, L"<Record ID> : ", 0);
        pclText->Add(clId.pszGet());
    } else {
        pclText->Add(L"<Record ID> : NULL");
    }
    pclText->Add(L"\n<NullValuesFlags (0=NULL)> :");
    const CNAKQRecord* pclRecord = pclGetNAKQRecord();
    if (pclRecord != nullptr) {
        const unsigned char* pbyFlags = pclRecord->pbyGetNullValuesFlags();
        for (uint32_t i = 0; i < pclRecord->nGetFlagFieldSize(); ++i) {
            pclText->Add(L" ");
            pclText->AddNumberBinary(pbyFlags[i], 1);
        }
    }
    for (int i = 0; i < nGetNbColumn(); ++i) {
        CNAColumn* pcl = (*m_ptabColumns)[i];
        if (pcl == nullptr || pcl->bIsComposedKey()) break;
        CXYStringConcat<wchar_t> clWork(1024);
        pcl->bCurrentValueToString(&clWork, 1, pclError);
        pclText->Add(L"\n");
        pclText->Add(clWork);
    }
}

CSQLParserInfo* CNARecord::pclGetSourceQueryNoRef() const {
    return m_pclDataAccess != nullptr ? m_pclDataAccess->pclGetSourceQueryNoRef() : nullptr;
}

// A record without data access counts as one of a table, and its columns are then found by
// physical index.
int CNARecord::bSourceIsQuery() const {
    return m_pclDataAccess != nullptr ? m_pclDataAccess->bSourceIsQuery() : 0;
}

const wchar_t* CNARecord::pszGetTableName() const {
    return m_pclDataAccess != nullptr ? m_pclDataAccess->pszGetLogicalName() : L"";
}

// Looks for the text in clTexts under the slot's offset and the bytes the current value holds
// there. This also applies when clTexts are the original's, which ties an old text to the value
// held now. psText means something only when true is returned.
bool CNARecord::_bTextOfSlot(const CNARecordServerTexts& clTexts, const CNAColumn* pclColumn,
                             std::wstring* psText) const {
    if (clTexts.bEmpty() || pclColumn == nullptr || m_pclCurrent == nullptr || pclColumn->bIsComposedKey())
        return false;
    INAItemDescription* piItem = pclColumn->pclGetItemDescription();
    const CNAKQRecord* pclKQ = m_pclCurrent->pclGetNAKQRecord();
    // A NULL value has no text, whatever was kept for its slot.
    if (piItem == nullptr || pclKQ == nullptr || pclKQ->pbyGetValues() == nullptr ||
        !pclKQ->bItemValueDefined(piItem, 0))
        return false;
    const int nOffset = piItem->nGetOffset(0);
    const int nSize = piItem->nGetItemSize();
    const uint32_t nValues = pclKQ->nGetBlockLength() - pclKQ->nGetFlagFieldSize();
    // The size is compared with the room left, so that no sum can overflow: with 96 bytes of
    // values and the offset 92, a size of 8 exceeds the 4 left and is refused.
    if (nOffset < 0 || nSize <= 0 || static_cast<uint32_t>(nOffset) > nValues ||
        static_cast<uint32_t>(nSize) > nValues - static_cast<uint32_t>(nOffset))
        return false;
    std::string_view sv;
    if (!clTexts.bFind(static_cast<uint32_t>(nOffset), pclKQ->pbyGetValues() + nOffset,
                       static_cast<uint32_t>(nSize), &sv))
        return false;
    // The texts of the values kept are plain ASCII (digits, signs, "infinity"): any other byte would be
    // no such text.
    psText->clear();
    for (const char c : sv) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
        psText->push_back(static_cast<wchar_t>(c));
    }
    // An empty text counts as none, so a caller that gets true has at least one character.
    return !psText->empty();
}

bool CNARecord::bGetServerText(const CNAColumn* pclColumn, std::wstring* psText) const {
    if (m_pclCurrent == nullptr) return false;
    // The current value's texts first; the original's stand for the item as long as it holds what
    // was read.
    return _bTextOfSlot(m_pclCurrent->clGetServerTexts(), pclColumn, psText) ||
           (m_pclOriginal != nullptr && _bTextOfSlot(m_pclOriginal->clGetServerTexts(), pclColumn, psText));
}

// Answers SV_TEXT with the server's text in psText, SV_ITEM if the item's own bytes are the value
// the row had, and SV_NONE if neither can be said. A caller has to test the answer before it uses
// psText.
CNARecord::eSERVERVALUE CNARecord::eGetServerValue(const CNAColumn* pclColumn, std::wstring* psText) const {
    // Only a column of a kind whose texts are kept has one: a text found at another's slot would be
    // another file's, of another layout.
    uint32_t nPlain = 0;
    if (pclColumn == nullptr || m_pclConnection == nullptr || pclColumn->bIsComposedKey() ||
        !m_pclConnection->bKeepsServerText(pclColumn, bKeyOrPart(pclColumn) ? 1 : 0, &nPlain))
        return SV_NONE;
    if (bGetServerText(pclColumn, psText)) return SV_TEXT;
    // A column whose texts are kept only where its item cannot hold them: none kept, the item holds the
    // row's own value, as long as it holds what was read.
    if (m_pclCurrent == nullptr || m_pclOriginal == nullptr || !m_bOriginalKept || nPlain == 0)
        return SV_NONE;
    INAItemDescription* piItem = pclColumn->pclGetItemDescription();
    const CNAKQRecord* pclCurrent = m_pclCurrent->pclGetNAKQRecord();
    const CNAKQRecord* pclOriginal = m_pclOriginal->pclGetNAKQRecord();
    // Both values have to be defined, since the bytes of a NULL slot would prove nothing when
    // compared.
    if (piItem == nullptr || pclCurrent == nullptr || pclOriginal == nullptr ||
        !pclCurrent->bItemValueDefined(piItem, 0) || !pclOriginal->bItemValueDefined(piItem, 0))
        return SV_NONE;
    const unsigned char* pbyCurrent = pclCurrent->pbyGetItemValue(piItem, 0);
    const unsigned char* pbyOriginal = pclOriginal->pbyGetItemValue(piItem, 0);
    const int nSize = piItem->nGetItemSize();
    // The whole slot is compared byte by byte: one byte changed since the row was read, and the
    // item no longer speaks for the server's value.
    if (pbyCurrent == nullptr || pbyOriginal == nullptr || nSize <= 0 ||
        std::memcmp(pbyCurrent, pbyOriginal, static_cast<size_t>(nSize)) != 0)
        return SV_NONE;
    return SV_ITEM;
}

// True for an item that is a key itself and for a component of any composed key: a key A+B makes
// both A and B answer true, while the composed column itself answers false.
bool CNARecord::bKeyOrPart(const CNAColumn* pclColumn) const {
    if (pclColumn == nullptr || pclColumn->bIsComposedKey()) return false;
    INAItemDescription* piItem = pclColumn->pclGetItemDescription();
    if (piItem != nullptr && piItem->bIsKey()) return true;
    for (int i = 0; i < nGetNbColumn(); ++i) {
        const CNAColumn* pclKey = (*m_ptabColumns)[i];
        if (pclKey == nullptr || !pclKey->bIsComposedKey()) continue;
        const CNARefArray<CNAColumn>* ptab = pclKey->pclGetTabComponent();
        for (int j = 0; ptab != nullptr && j < ptab->nGetNbElement(); ++j)
            if ((*ptab)[j] == pclColumn) return true;
    }
    return false;
}

// Stops at the first column whose texts the connection keeps. bSetNAKQRecord asks this before it
// has the driver search for texts, so a record without such columns is spared the search.
bool CNARecord::bKeepsServerTexts() const {
    if (m_pclConnection == nullptr) return false;
    for (int i = 0; i < nGetNbColumn(); ++i) {
        const CNAColumn* pclColumn = (*m_ptabColumns)[i];
        uint32_t nPlain = 0;
        if (pclColumn != nullptr &&
            m_pclConnection->bKeepsServerText(pclColumn, bKeyOrPart(pclColumn) ? 1 : 0, &nPlain))
            return true;
    }
    return false;
}
