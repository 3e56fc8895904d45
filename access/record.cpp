#include "access/record.h"

#include <climits>
#include <new>

#include "access/data_access.h"
#include "access/neighbour_calls.h"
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

// A record buffer is counted by its owners: internal references here, external ones by the
// runtime; it goes when both are gone.
void AddRefKQ(CNAKQRecord* pcl) {
    if (pcl != nullptr) ++pcl->m_nInternalRefCount;
}
void ReleaseKQ(CNAKQRecord* pcl) {
    if (pcl == nullptr) return;
    if (pcl->m_nInternalRefCount > 0) --pcl->m_nInternalRefCount;
    if (pcl->m_nInternalRefCount == 0 && pcl->m_nExternalRefCount == 0) delete pcl;
}

using naccess::SetNoMemory;

bool bEqualNames(const wchar_t* pszA, const wchar_t* pszB) {
    return STR_nCompareW(pszA != nullptr ? pszA : L"", pszB != nullptr ? pszB : L"", 3) == 0;
}
bool bEmpty(const wchar_t* psz) {
    return psz == nullptr || psz[0] == 0;
}

// Appends a counted element, taking a reference for the array.
void AppendRef(CNARefArray<CNAColumn>* ptab, CNAColumn* pcl) {
    if (ptab->Ajoute(&pcl)) pcl->AddRef();
}
bool bContains(const CNARefArray<CNAColumn>* ptab, const CNAColumn* pcl) {
    for (int i = 0; i < ptab->nGetNbElement(); ++i)
        if ((*ptab)[i] == pcl) return true;
    return false;
}
void RemoveAllRef(CNARefArray<CNAColumn>* ptab) {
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
    DeleteAllColumn();
    delete m_ptabColumns;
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

void CNARecord::DeleteAllColumn() {
    RemoveAllRef(m_ptabColumns);
}

int CNARecord::nGetNbColumn() const {
    return m_ptabColumns->nGetNbElement();
}
int CNARecord::nGetNbColumnOrder() const {
    return m_ptabOrderColumns->nGetNbElement();
}

CNAColumn* CNARecord::pclGetColumnNoRef(int nIndex) const {
    if (nIndex < 0 || nIndex >= nGetNbColumn()) return nullptr;
    return (*m_ptabColumns)[nIndex];
}

CNAColumn* CNARecord::pclGetColumnOrderNoRef(int nIndex) const {
    if (nIndex < 0 || nIndex >= nGetNbColumnOrder()) return nullptr;
    return (*m_ptabOrderColumns)[nIndex];
}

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
        if (!bEmpty(pszInSource) && !bEmpty(pszSource) && !bEmpty(pszColInSource) && !bEmpty(pszColSource)) {
            if (bEqualNames(pszInSource, pszColInSource) && bEqualNames(pszSource, pszColSource)) {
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
    if (pclColumn == nullptr) naccess::SetNoMemory(pclError);
    return pclColumn;
}

int CNARecord::bAddColumn(INAItemDescription* piItem, CNAItemDescription* pclDataSourceItem,
                          CNAError* pclError) {
    CNAColumn* pclColumn = _pclAllocColumn(pclError, piItem);
    if (pclColumn == nullptr) return 0;
    pclColumn->AddRef();
    AppendRef(m_ptabColumns, pclColumn);
    if (pclColumn->bIsMemo()) AppendRef(m_ptabMemoColumns, pclColumn);
    if (pclColumn->bIsComposedKey() && pclColumn->bUnique()) AppendRef(m_ptabUniqueComposedKeys, pclColumn);
    const int b = pclColumn->bInit(this, pclDataSourceItem, pclError);
    pclColumn->nRelease();
    return b;
}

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
    naccess::AddRefConnection(pclConnection);
    naccess::ReleaseConnection(m_pclConnection);
    m_pclConnection = pclConnection;

    const int n = piDescription != nullptr ? piDescription->nGetNumItems() : 0;
    if (n <= 0) {
        CNAError::g_AddErrorIE(pclError, static_cast<eNA_ERRORTYPE>(0), kSourceRecord, 2, m_pclConnection,
                               pszGetTableName(), nullptr, 1);
        return 0;
    }
    if (!_bAllocRecordsBuffer(piDescription, pclError)) return 0;

    int bResult = 1;
    for (int i = 0; i < n && bResult; ++i) {
        INAItemDescription* piItem = piDescription->piNAGetItem(static_cast<unsigned>(i));
        if (piItem == nullptr) continue;
        CNAItemDescription* pclSourceItem = nullptr;
        if (!piItem->bIsComposedKey() && pclDataSource != nullptr)
            pclSourceItem = pclDataSource->pclNAGetItem(piItem->pszGetName(), 3);
        bResult = bAddColumn(piItem, pclSourceItem, pclError);
        if (pclSourceItem != nullptr) pclSourceItem->nExternalRelease();
        if (bResult) {
            CNAColumn* pclColumn = pclGetColumnNoRef(nGetNbColumn() - 1);
            const eNA_ITEMTYPE eType = piItem->eNAGetItemType();
            if ((eType == NA_IT_IDAUTO || eType == NA_IT_IDAUTO4) && m_pclIDAuto == nullptr) {
                m_pclIDAuto = pclColumn;
                m_pclIDAuto->AddRef();
            }
            if (m_pclUniqueKey == nullptr && piItem->bUnique()) {
                m_pclUniqueKey = pclColumn;
                m_pclUniqueKey->AddRef();
            }
        }
        piItem->nExternalRelease();
    }
    if (!bResult) return 0;
    _InitCompositeKey();
    _InitOrderBy();
    return 1;
}

int CNARecord::bUpdateChangedTypeInCurrentRecord(INADataSourceDescription* piDescription,
                                                 CNAError* pclError) {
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
        if (ptabComponents != nullptr && ptabComponents->nGetNbElement() != 0) continue;
        INAItemDescription* piKey = pclKey->piGetItemDesc();
        if (piKey == nullptr) continue;
        const int nComponents = piKey->nGetNumComponents();
        for (int j = 1; j <= nComponents; ++j) {
            INAItemDescription* piComponent = piKey->piGetItemComponent(j);
            if (piComponent == nullptr) continue;
            CNAColumn* pclComponent = pclGetColumnNoRef(piComponent);
            if (pclComponent != nullptr) pclKey->AddCompositeKey(pclComponent);
            piComponent->nExternalRelease();
        }
    }
}

void CNARecord::_AddColumnOrder(CNAColumn* pclColumn) {
    if (pclColumn == nullptr) return;
    if (nGetNbColumnOrder() >= naccess::nGetOrderByMaxExpressionNbr(m_pclConnection)) return;
    if (!pclColumn->bIsComposedKey()) {
        if (!bContains(m_ptabOrderColumns, pclColumn)) AppendRef(m_ptabOrderColumns, pclColumn);
        return;
    }
    for (int i = 0; i < nGetNbColumnOrder(); ++i)
        if (pclColumn->bIsComposedKeyComponent((*m_ptabOrderColumns)[i])) return;
    const CNARefArray<CNAColumn>* ptabComponents = pclColumn->pclGetTabComponent();
    if (ptabComponents == nullptr) return;
    for (int i = 0; i < ptabComponents->nGetNbElement(); ++i) {
        if (nGetNbColumnOrder() >= naccess::nGetOrderByMaxExpressionNbr(m_pclConnection)) return;
        if ((*ptabComponents)[i] != nullptr) AppendRef(m_ptabOrderColumns, (*ptabComponents)[i]);
    }
}

void CNARecord::_InitOrderBy() {
    if (bSourceIsQuery() && pclGetSourceQueryNoRef() != nullptr) {
        for (int i = 0;; ++i) {
            const int nIndex = naccess::nGetOrderByColumnIndex(pclGetSourceQueryNoRef(), i);
            if (nIndex == naccess::ORDER_BY_END) break;
            CNAColumn* pcl = pclGetColumnNoRef(nIndex);
            _AddColumnOrder(pcl);
            if (pcl != nullptr && pcl == m_pclIDAuto) break;
        }
    }
    if (m_pclIDAuto != nullptr) {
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
                    if (!bUnique || bComposite != (nPass == 1)) continue;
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
                    if (bUnique || bDuplicates || pcl->bIsMemo()) continue;
                    _AddColumnOrder(pcl);
                    break;
            }
        }
    }
}

int CNARecord::bComposedKeyUniqueNotNullAdded(const CNARefArray<CNAColumn>* ptabColumns, int n,
                                              CColumnNullValueExcluded* pclExcluded,
                                              CNAError* pclError) const {
    if (n <= 1 || ptabColumns == nullptr || n > ptabColumns->nGetNbElement()) return 0;
    if (m_ptabUniqueComposedKeys->nGetNbElement() == 0) return 0;
    CNAColumn* pclLast = (*ptabColumns)[n - 1];
    for (int k = 0; k < m_ptabUniqueComposedKeys->nGetNbElement(); ++k) {
        CNAColumn* pclKey = (*m_ptabUniqueComposedKeys)[k];
        const CNARefArray<CNAColumn>* ptabComponents = pclKey->pclGetTabComponent();
        if (ptabComponents == nullptr || !pclKey->bIsComposedKeyComponent(pclLast)) continue;
        const int nComponents = ptabComponents->nGetNbElement();
        if (nComponents > n) continue;
        bool bAll = true;
        for (int c = 0; c < nComponents && bAll; ++c) {
            bool bFound = false;
            for (int j = 0; j < n && !bFound; ++j) bFound = (*ptabColumns)[j] == (*ptabComponents)[c];
            bAll = bFound;
        }
        if (!bAll) continue;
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

CNAKQRecord* CNARecord::pclGetNAKQRecord() const {
    return m_pclCurrent != nullptr ? m_pclCurrent->pclGetNAKQRecord() : nullptr;
}

int CNARecord::bSetNAKQRecord(CNAKQRecord* pclRecord, CNAError* pclError) {
    if (m_pclCurrent == nullptr || !m_pclCurrent->bCopyNAKQRecord(pclRecord, pclError)) return 0;
    OnNAKQRecordChanged(pclError);
    return 1;
}

void CNARecord::OnNAKQRecordChanged(CNAError* pclError) {
    const CNAKQRecord* pclKQ = pclGetNAKQRecord();
    const int nColumns = nGetNbColumn();
    for (int i = 0; i < nColumns; ++i) {
        CNAColumn* pcl = (*m_ptabColumns)[i];
        if (pcl == nullptr) continue;
        const CNAColumn::eSLOTKIND eKind = pcl->_eGetSlotKind();
        if (eKind == CNAColumn::SK_MEMO || eKind == CNAColumn::SK_COMPOSED) continue;
        CNAConvertVariant* pclValue = pcl->pclGetNAValue();
        if (pclValue == nullptr) continue;
        // The runtime gives the record back after every read: for most columns the defined flag alone
        // answers (see CNAColumn::bValueDefined).
        const bool bDefined = eKind == CNAColumn::SK_PLAIN && pclKQ != nullptr
                                  ? pclKQ->bItemValueDefined(pcl->piGetItemDesc(), 0) != 0 ||
                                        pcl->pszGetAttachedMemo()[0] != 0
                                  : pcl->bValueDefined(pclError) != 0;
        if (bDefined) {
            // Most values are not NULL already: the flag is left as it is.
            CAny* pclAny = pclValue->pclGetValue();
            if (pclAny->bEstNull()) pclAny->SetNull(false);
        } else {
            pclValue->SetNull();
        }
    }
}

int CNARecord::bCopyCurrentRecordToOriginalRecord(CNAError* pclError) {
    m_bOriginalKept = 1;
    if (m_pclOriginal == nullptr || m_pclCurrent == nullptr) return 0;
    return m_pclOriginal->bCopyRecordValue(m_pclCurrent, CNARecordValue::COPY_ALL, pclError);
}

int CNARecord::bCopyOriginalRecordToCurrentRecord(CNAError* pclError) {
    if (m_pclOriginal == nullptr || m_pclCurrent == nullptr) return 0;
    return m_pclCurrent->bCopyRecordValue(m_pclOriginal, CNARecordValue::COPY_ALL, pclError);
}

int CNARecord::bCopyToCurrentRecord(const CNARecordValue* pclValue, CNAError* pclError) {
    if (m_pclCurrent == nullptr) return 0;
    return m_pclCurrent->bCopyRecordValue(pclValue, CNARecordValue::COPY_ALL, pclError);
}

int CNARecord::bEquals(const CNARecordValue* pclValue, int bWithMemo) const {
    return m_pclCurrent != nullptr ? m_pclCurrent->bEquals(pclValue, bWithMemo) : 0;
}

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

int CNARecord::bSourceIsQuery() const {
    return m_pclDataAccess != nullptr ? m_pclDataAccess->bSourceIsQuery() : 0;
}

const wchar_t* CNARecord::pszGetTableName() const {
    return m_pclDataAccess != nullptr ? m_pclDataAccess->pszGetLogicalName() : L"";
}
