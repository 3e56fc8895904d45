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

CNAColumn* CNARecord::pclGetColumnNoRef(const wchar_t*) const {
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
    return nullptr;
}

CNAColumn* CNARecord::pclGetUniqueKeyNotNullNoRef(CNAError*) const {
    return nullptr;
}

CNAColumn* CNARecord::_pclAllocColumn(CNAError* pclError, INAItemDescription* piItem) {
    CNADriver* pclDriver = CNADriver::s_pclDriver;
    CNAColumn* pclColumn = pclDriver != nullptr ? pclDriver->pclAllocColumn(pclError, piItem) : nullptr;
    if (pclColumn == nullptr) naccess::SetNoMemory(pclError);
    return pclColumn;
}

int CNARecord::bAddColumn(INAItemDescription*, CNAItemDescription*, CNAError*) {
    return 0;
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

int CNARecord::bUpdateChangedTypeInCurrentRecord(INADataSourceDescription*, CNAError*) {
    return 0;
}

void CNARecord::_InitCompositeKey() {}

void CNARecord::_AddColumnOrder(CNAColumn*) {}

void CNARecord::_InitOrderBy() {}

int CNARecord::bComposedKeyUniqueNotNullAdded(const CNARefArray<CNAColumn>*, int, CColumnNullValueExcluded*,
                                              CNAError*) const {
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

void CNARecord::OnNAKQRecordChanged(CNAError*) {}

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

void CNARecord::CurrentRecordToString(CXYStringConcat<wchar_t>*, CNAError*) const {}

CSQLParserInfo* CNARecord::pclGetSourceQueryNoRef() const {
    return m_pclDataAccess != nullptr ? m_pclDataAccess->pclGetSourceQueryNoRef() : nullptr;
}

int CNARecord::bSourceIsQuery() const {
    return m_pclDataAccess != nullptr ? m_pclDataAccess->bSourceIsQuery() : 0;
}

const wchar_t* CNARecord::pszGetTableName() const {
    return m_pclDataAccess != nullptr ? m_pclDataAccess->pszGetLogicalName() : L"";
}
