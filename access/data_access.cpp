#include "access/data_access.h"

#include <ctime>
#include <cwchar>
#include <new>

#include "access/id_auto.h"
#include "access/neighbour_calls.h"
#include "access/position.h"
#include "access/record.h"
#include "access/record_cache.h"
#include "access/table_cache.h"
#include "driver/connection_description.h"
#include "driver/context.h"
#include "driver/data_source_description.h"
#include "driver/driver.h"
#include "driver/item_description.h"
#include "driver/na_error.h"
#include "driver/table.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "interfaces/na_types.h"
#include "sql/na_command.h"
#include "sql/na_recherche.h"
#include "sql/sql_parser_info.h"
#include "statement/convert_variant.h"
#include "statement/kq_record.h"
#include "statement/na_column.h"
#include "statement/statement.h"
#include "toolkit/cstring.h"
#include "toolkit/cstring_locale.h"
#include "values/any.h"

int32_t CNADataAccess::ms_nPositionID = 1;

namespace {
constexpr int kSource = 3;

bool bSameName(const wchar_t* pszA, const wchar_t* pszB) {
    return STR_nCompareW(pszA != nullptr ? pszA : L"", pszB != nullptr ? pszB : L"", 3) == 0;
}
bool bEmpty(const wchar_t* psz) {
    return psz == nullptr || psz[0] == 0;
}

eNA_PARSEDIRECTION eDir(int32_t n) {
    return static_cast<eNA_PARSEDIRECTION>(n);
}
eNAQUERYTYPE eQT(int32_t n) {
    return static_cast<eNAQUERYTYPE>(n);
}
eNA_LOCKTYPE eLock(int32_t n) {
    return static_cast<eNA_LOCKTYPE>(n);
}
constexpr eNA_ERRORTYPE kTypeNone = static_cast<eNA_ERRORTYPE>(0);

// A statement reference held for the length of a block.
template <class T>
class CHeldRef {
public:
    explicit CHeldRef(T* pcl) : m_pcl(pcl) {}
    ~CHeldRef() {
        if (m_pcl != nullptr) m_pcl->nRelease();
    }
    CHeldRef(const CHeldRef&) = delete;
    CHeldRef& operator=(const CHeldRef&) = delete;
    T* operator->() const { return m_pcl; }
    T* p() const { return m_pcl; }
    explicit operator bool() const { return m_pcl != nullptr; }

private:
    T* m_pcl;
};
using CStatementRef = CHeldRef<CNAStatement>;

CNADriver* pclDriver() {
    return CNADriver::s_pclDriver;
}
}  // namespace

// ---- Construction and life cycle ------------------------------------------------------------------------

CNADataAccess::CNADataAccess(INADataSourceDescription* piDescription, CNAConnectionDescription* pclConnection,
                             CNAError*)
    : m_ptabStatements(new CRefStringHashTable<CNAStatement*>(7)),
      m_ptabPositions(new CRefHashTable<int, CNAPosition*>(7)),
      m_pclRecordSaves(new CNARecordCachePosition()),
      m_pclRecordSaves2(new CNARecordCachePosition()) {
    m_pclRecordSaves->AddRef();
    m_pclRecordSaves->SetGrowStep(50, 0);
    m_pclRecordSaves2->AddRef();
    m_pclRecordSaves2->SetGrowStep(50, 0);
    m_pclConnection = pclConnection;
    if (m_pclConnection != nullptr) m_pclConnection->AddRef();
    if (piDescription != nullptr) {
        m_piDescription = piDescription;
        m_piDescription->ExternalAddRef();
        if (m_pclConnection != nullptr) {
            CNAError clLocal;
            m_pclConnection->bFormatTableName(&clLocal, piDescription->pszGetDBTableName(), &m_csTableName);
        }
    }
}

CNADataAccess::~CNADataAccess() {
    _ResetDataAccess();
    m_pclRecordSaves->nRelease();
    m_pclRecordSaves2->nRelease();
    delete m_ptabPositions;
    delete m_ptabStatements;
    if (m_pclConnection != nullptr) {
        if (pclDriver() != nullptr)
            pclDriver()->nReleaseConnection(m_pclConnection);
        else
            m_pclConnection->nRelease();
    }
}

uintptr_t CNADataAccess::dwGetContextID() const {
    return m_pclContext != nullptr ? m_pclContext->dwGetContextID() : 0;
}

int CNADataAccess::bQMode(_eNA_QMODE eMode) {
    m_eLockMode = eMode;
    return 1;
}

void CNADataAccess::SetContext(CNAContext* pclContext) {
    m_pclContext = pclContext;
}

void CNADataAccess::_SetAliasNameFromContext() {
    const wchar_t* pszNext = m_pclContext != nullptr ? m_pclContext->pszGetNextLogicalName() : nullptr;
    if (!bEmpty(pszNext))
        m_csAlias.Set(pszNext);
    else
        m_csAlias.Set(pszGetLogicalName());
}

void CNADataAccess::_ResetRecordCache() {
    m_pclRecordSaves->SupprimeTout();
    m_pclRecordSaves2->SupprimeTout();
    m_nAddedRecordSave = -1;
}

void CNADataAccess::_Close() {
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
    if (m_bCompatible) return m_bCompatible;
    int bExists = 0;
    int bCompatible = 0;
    if (bFichierExiste(&bExists, &bCompatible, pclError))
        m_bCompatible = bExists && bCompatible ? 1 : 0;
    else
        m_bCompatible = 0;
    return m_bCompatible;
}

int CNADataAccess::bQOuvre(eNA_ACCESS, const wchar_t*, CNAError* pclError) {
    _SetAliasNameFromContext();
    if (m_bOpened) return 1;
    if (bCheckCompatibilityWithDatabase(pclError) && _bInitCurrentRecord(pclError)) {
        m_bOpened = 1;
        return 1;
    }
    if (pclError != nullptr) pclError->SetErrorLevel(static_cast<eNAERRORLEVEL>(2));
    return 0;
}

// ---- Descriptions
// ------------------------------------------------------------------------------------------

INADataSourceDescription* CNADataAccess::piGetDataSourceDescription() const {
    if (m_piDescription != nullptr) m_piDescription->ExternalAddRef();
    return m_piDescription;
}

INADataSourceDescription* CNADataAccess::piGetDataSourceDescriptionForKQ(CNAError* pclError) {
    if (m_piDescription == nullptr) return nullptr;
    if (!m_bSourceIsQuery) {
        m_piDescription->ExternalAddRef();
        return m_piDescription;
    }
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
    return psz != nullptr ? psz : L"";
}

INAItemDescription* CNADataAccess::piGetBestParseItemDesc() const {
    return m_piDescription != nullptr ? m_piDescription->piGetBestParseItemDesc() : nullptr;
}

const wchar_t* CNADataAccess::pszGetBestParseItemName() const {
    INAItemDescription* piItem = piGetBestParseItemDesc();
    if (piItem == nullptr) return nullptr;
    const wchar_t* psz = piItem->pszGetName();
    piItem->nExternalRelease();
    return psz;
}

INAItemDescription* CNADataAccess::piGetItemDescription(const wchar_t* pszName) const {
    return m_piDescription != nullptr && pszName != nullptr ? m_piDescription->piNAGetItem(pszName) : nullptr;
}

CNADataSourceDescription* CNADataAccess::pclGetImportedDataSourceDesc() const {
    if (m_pclImported != nullptr) m_pclImported->ExternalAddRef();
    return m_pclImported;
}

CNADataAccess* CNADataAccess::pclFindDataAccessByDBTableName(const wchar_t*) const {
    return nullptr;
}

void CNADataAccess::_SetDataSource(INADataSourceDescription* piDescription) {
    if (piDescription != nullptr) piDescription->ExternalAddRef();
    if (m_piDescription != nullptr) m_piDescription->nExternalRelease();
    m_piDescription = piDescription;
}

void CNADataAccess::SetImportedDataSourceDesc(CNADataSourceDescription* pclImported) {
    if (pclImported != nullptr) pclImported->ExternalAddRef();
    if (m_pclImported != nullptr) m_pclImported->nExternalRelease();
    m_pclImported = pclImported;
    if (pclImported == nullptr) return;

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
        INAItemDescription* piOwn = m_piDescription->piNAGetItem(piImported->pszGetName());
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
            if (!bUpdatable) piOwn->SetUpdatable(0);
            if (m_bSourceIsQuery) {
                auto* pclOwnItem = static_cast<CNAItemDescription*>(piOwn);
                if (pclOwnItem->nGetExpressionFlag() != 0 &&
                    (piOwn->bMemo() != 0) == (piImported->bMemo() != 0)) {
                    if (!pclOwnItem->bTypeMatch(piImported, 1, 1)) {
                        pclOwnItem->bChangeType(piImported, 0);
                        bChanged = 1;
                    }
                    if (!pclOwnItem->bTypeMatch(piImported, 0, 1)) bChanged = 1;
                }
            }
            piOwn->nExternalRelease();
        }
        piImported->nExternalRelease();
    }
    if (m_pclCurrentRecord == nullptr) return;
    if (bChanged) _bUpdateChangedTypeInCurrentRecord(nullptr);
    _bInitCurrentRecord(nullptr);
}

int CNADataAccess::_bUpdateChangedTypeInCurrentRecord(CNAError* pclError) {
    if (m_piDescription == nullptr || m_pclCurrentRecord == nullptr) return 0;
    static_cast<CNADataSourceDescription*>(m_piDescription)->UpdateRecordSize();
    int b = m_pclCurrentRecord->bUpdateChangedTypeInCurrentRecord(m_piDescription, pclError);
    _ResetRecordCache();
    if (!b) return 0;
    unsigned nPosition = 0;
    CNAStatement* pclStatement = nullptr;
    while (b && m_ptabStatements->bParseTable(&nPosition, 0, &pclStatement, nullptr))
        if (pclStatement != nullptr) b = pclStatement->bUpdateChangedTypeInCurrentRecord(pclError);
    if (!b) m_ptabStatements->StopParsing();
    return b;
}

int CNADataAccess::bInitImportedDataSourceDesc(CNAStatement* pclStatement, CNAError* pclError) {
    CNADataSourceDescription* pclNew = _pclAllocDataSource(m_pclConnection);
    if (pclNew == nullptr || pclStatement == nullptr) return 0;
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
    if (m_pclCurrentRecord != nullptr) m_pclCurrentRecord->AddRef();
    return m_pclCurrentRecord;
}

void CNADataAccess::_SetCurrentRecord(CNARecord* pclRecord) {
    if (m_pclCurrentRecord != nullptr) m_pclCurrentRecord->nRelease();
    m_pclCurrentRecord = pclRecord;
}

int CNADataAccess::_bInitCurrentRecord(CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) {
        CNARecord* pclRecord = _pclAllocRecord();
        if (pclRecord == nullptr) {
            naccess::SetNoMemory(pclError);
            return 0;
        }
        pclRecord->AddRef();
        m_pclCurrentRecord = pclRecord;
        if (!pclRecord->bInitRecord(m_piDescription, m_pclImported, m_pclConnection, pclError)) {
            m_pclCurrentRecord = nullptr;
            pclRecord->nRelease();
            return 0;
        }
    } else if (m_pclImported != nullptr) {
        CNAColumn* pclFirst = m_pclCurrentRecord->pclGetColumnNoRef(0);
        if (pclFirst != nullptr && pclFirst->pclGetImportedItemDesc() == nullptr)
            _bInitCurrentRecord_SetImportedItemDesc(pclError);
    }
    if (m_pclSourceQuery != nullptr) {
        m_pclSourceQuery->SetRecord(m_pclCurrentRecord);
        if (!bRequeteSansCorrection()) _InitAliasFichierColonne(m_piDescription);
    }
    return 1;
}

int CNADataAccess::_bInitCurrentRecord_SetImportedItemDesc(CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr || m_pclImported == nullptr) return 0;
    for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn(); ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        if (pclColumn == nullptr || pclColumn->bIsComposedKey()) continue;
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
        CNAItemDescription* pclItem = pclDescription->pclGetItemNoRef(i);
        if (pclColumn == nullptr || pclItem == nullptr) continue;
        const wchar_t* pszFile = pclItem->pszGetSourcePhysicalName();
        if (bEmpty(pszFile)) continue;
        const wchar_t* pszPhysical =
            m_pclSourceQuery != nullptr ? m_pclSourceQuery->pszGetPhysicalName(pszFile) : nullptr;
        const wchar_t* pszTable = !bEmpty(pszPhysical) ? pszPhysical : pszFile;
        CTString csFormated;
        if (m_pclConnection != nullptr) m_pclConnection->bFormatTableName(nullptr, pszTable, &csFormated);
        pclColumn->SetAliasNomTable(pszTable, csFormated.pszGet());
    }
}

int CNADataAccess::bGetRecord(CNAKQRecord** ppclRecord) const {
    if (ppclRecord == nullptr) return 0;
    *ppclRecord = nullptr;
    if (!m_bOpened || m_pclCurrentRecord == nullptr) return 0;
    CNAKQRecord* pclRecord = m_pclCurrentRecord->pclGetNAKQRecord();
    if (pclRecord == nullptr) return 0;
    ++pclRecord->m_nInternalRefCount;
    *ppclRecord = pclRecord;
    return 1;
}

int CNADataAccess::bSetRecord(CNAKQRecord* pclRecord, CNAError* pclError) {
    if (!m_bOpened || m_pclCurrentRecord == nullptr || pclRecord == nullptr) return 0;
    const int b = m_pclCurrentRecord->bSetNAKQRecord(pclRecord, pclError);
    // The caller's reference is dropped here; the record goes when nobody holds it any more.
    if (pclRecord != m_pclCurrentRecord->pclGetNAKQRecord()) {
        if (pclRecord->m_nInternalRefCount > 0) --pclRecord->m_nInternalRefCount;
        if (pclRecord->m_nInternalRefCount == 0 && pclRecord->m_nExternalRefCount == 0) delete pclRecord;
    } else if (pclRecord->m_nInternalRefCount > 1) {
        --pclRecord->m_nInternalRefCount;
    }
    return b;
}

eNA_RECORDIDTYPE CNADataAccess::eEvaluateRecordIdType() {
    return NA_RECORDID_RECORDVALUES;
}

CNARecordId* CNADataAccess::pclAllocRecordID(const CNARecordValue* pclValue, CNAError* pclError) {
    switch (eEvaluateRecordIdType()) {
        case NA_RECORDID_RECORDVALUES: {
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
            if (pcl == nullptr) CInterf::g_Drop(pclRowId);
            return pcl;
        }
        default:
            return nullptr;
    }
}

int CNADataAccess::bSupportROWID() const {
    const CNARecordValue* pclValue =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetCurrentValueNoRef() : nullptr;
    return pclValue != nullptr && pclValue->eGetRecordIdType() == NA_RECORDID_ROWID;
}

// ---- Statements -------------------------------------------------------------------------------------------

CNAStatement* CNADataAccess::_pclLookupStatement(const wchar_t* pszName) {
    if (pszName == nullptr) pszName = L"";
    if (m_pszLastKey != nullptr && bSameName(m_pszLastKey, pszName)) {
        if (m_pclLastStatement != nullptr) m_pclLastStatement->AddRef();
        return m_pclLastStatement;
    }
    CNAStatement* pclStatement = nullptr;
    wchar_t* pszStored = nullptr;
    if (m_ptabStatements->bGetElement(pszName, &pclStatement, &pszStored)) {
        m_pszLastKey = pszStored;
        m_pclLastStatement = pclStatement;
        pclStatement->AddRef();
        return pclStatement;
    }
    // Names not filed are not remembered: the remembered key must stay owned by the table.
    return nullptr;
}

CNAStatement* CNADataAccess::_pclFindStatement(const wchar_t* pszName) {
    return _pclLookupStatement(pszName);
}

CNAStatement* CNADataAccess::pclAllocStatement() {
    return pclDriver() != nullptr ? pclDriver()->pclAllocStatement(this, m_pclConnection) : nullptr;
}

CNACommand* CNADataAccess::pclAllocCommand(CNAError* pclError) {
    CNACommand* pcl = pclDriver() != nullptr ? pclDriver()->pclAllocCommand(m_pclConnection) : nullptr;
    if (pcl == nullptr) naccess::SetNoMemory(pclError);
    return pcl;
}

CNAStatement* CNADataAccess::_pclInitStatement(const wchar_t* pszName) {
    if (pszName == nullptr) pszName = L"";
    CNAStatement* pclStatement = pclAllocStatement();
    if (pclStatement == nullptr) return nullptr;
    pclStatement->AddRef();
    if (!m_ptabStatements->bAjoute(pszName, pclStatement)) {
        pclStatement->nRelease();
        return nullptr;
    }
    pclStatement->SetParseItemName(pszName);
    pclStatement->SetKeyItemName(pszName);
    if (m_piDescription != nullptr) pclStatement->SetDataSource(m_piDescription);
    if (m_pclCurrentRecord != nullptr) pclStatement->SetCurrentRecord(m_pclCurrentRecord);
    return pclStatement;
}

CNAStatement* CNADataAccess::_pclGetNewItemStatement(const wchar_t* pszName, eNA_PARSEDIRECTION,
                                                     NA_WRITEPARSEFLAGS eFlags) {
    CNAStatement* pclStatement = _pclLookupStatement(pszName);
    if (pclStatement == nullptr) pclStatement = _pclInitStatement(pszName);
    if (pclStatement == nullptr) return nullptr;
    CNAStatement* pclPrevious = m_pclCurrentStatement;
    m_pclCurrentStatement = pclStatement;
    if (NAWP_Has(eFlags, NAWP::FILTER_TAKEOVER) && pclPrevious != nullptr && pclPrevious != pclStatement)
        _bKeepFilter(pclPrevious, pclStatement);
    return pclStatement;
}

int CNADataAccess::_bKeepFilter(CNAStatement* pclFrom, CNAStatement* pclTo) {
    if (pclFrom == nullptr || pclTo == nullptr) return 0;
    CNAFilter* pclFilter = pclFrom->pclGetFilter();
    if (pclFilter != nullptr) pclTo->_SetFilter(pclFilter);
    return 1;
}

CNAStatement* CNADataAccess::_pclGetWriteStatement() {
    CNAStatement* pcl = _pclLookupStatement(L"");
    if (pcl == nullptr) pcl = _pclInitStatement(L"");
    return pcl;
}

CNAStatement* CNADataAccess::_pclGetQueryStatement() {
    return _pclGetWriteStatement();
}

CNAStatement* CNADataAccess::_pclGetLastStatement() {
    if (m_pclCurrentStatement != nullptr) {
        m_pclCurrentStatement->AddRef();
        return m_pclCurrentStatement;
    }
    const wchar_t* pszBest = pszGetBestParseItemName();
    if (pszBest == nullptr) return nullptr;
    CTString csBest(pszBest);
    return _pclGetNewItemStatement(csBest.pszGet(), eDir(NADIR::CURRENT), NA_WPF_NONE);
}

int CNADataAccess::_bChangeStatementKey(const wchar_t* pszNewKey, const wchar_t* pszOldKey,
                                        CNAStatement* pclStatement) {
    if (pszNewKey == nullptr) pszNewKey = L"";
    if (pszOldKey == nullptr) pszOldKey = L"";
    CNAStatement* pclFiled = nullptr;
    wchar_t* pszStored = nullptr;
    if (m_ptabStatements->bDeleteElement(pszOldKey, &pclFiled, &pszStored)) {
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
        pclStatement->AddRef();
    } else {
        return 0;
    }
    if (!m_ptabStatements->bAjoute(pszNewKey, pclStatement)) {
        pclStatement->nRelease();
        return 0;
    }
    pclStatement->nRelease();  // bAjoute took the table's reference
    pclStatement->SetParseItemName(pszNewKey);
    pclStatement->SetKeyItemName(pszNewKey);
    return 1;
}

void CNADataAccess::_CloseAllStatement() {
    m_pclCurrentStatement = nullptr;
    m_pszLastKey = nullptr;
    m_pclLastStatement = nullptr;
    // The table is emptied before the statements go: a statement that goes may call back here.
    unsigned nPosition = 0;
    CNAStatement* pclStatement = nullptr;
    wchar_t* pszKey = nullptr;
    CTTableau<CNAStatement*> tabStatements(16, 30);
    while (m_ptabStatements->bParseTable(&nPosition, 0, &pclStatement, &pszKey))
        tabStatements.Ajoute(&pclStatement);
    // The table frees its keys itself; the references on the statements are given back below.
    m_ptabStatements->DeleteAll(7);
    for (int i = 0; i < tabStatements.nGetNbElement(); ++i) tabStatements[i]->nRelease();
    if (m_pclIDAuto != nullptr) m_pclIDAuto->nRelease();
    m_pclIDAuto = nullptr;
}

int CNADataAccess::nGetStatementCount() const {
    return static_cast<int>(m_ptabStatements->dwGetNumElement());
}

void CNADataAccess::ClosingStatement(CNAStatement* pclStatement) {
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
    if (pclStatement->bParseStarted() && pclStatement->eParseNeedUpdate() == CNAStatement::PNU_NONE) {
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
    _FreeTableCache();
    _AllocTableCache();
    if (m_pclTableCache == nullptr) {
        naccess::SetNoMemory(pclError);
        return 0;
    }
    m_pclTableCache->dwAddRef();
    return 1;
}

void CNADataAccess::_FreeTableCache() {
    if (m_pclTableCache == nullptr) return;
    unsigned nPosition = 0;
    CNAStatement* pclEach = nullptr;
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
    return _nKeepRecordSave(m_pclCurrentRecord->pclGetCurrentValueNoRef(), pclError);
}

int CNADataAccess::nKeepOriginalRecordSave(CNAStatement* pclStatement, CNAError* pclError) {
    CNARecordValue* pclValue = nullptr;
    if (pclStatement != nullptr)
        pclValue = pclStatement->pclGetStmtOriginalRecord(pclError);
    else if (m_pclCurrentRecord != nullptr)
        pclValue = m_pclCurrentRecord->pclGetOriginalValueNoRef();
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
    if (nId < 0) return 0;
    return m_pclRecordSaves->bGetAt(pclValue, static_cast<unsigned>(nId), pclError);
}

int CNADataAccess::bRestoreOriginalRecordSave(int nId, CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return 0;
    return bCopySaveToRecord(nId, m_pclCurrentRecord->pclGetOriginalValueNoRef(), pclError);
}

int CNADataAccess::bRestoreOriginalRecordSave(CNAStatement* pclStatement, CNAError* pclError) {
    if (pclStatement == nullptr) return 0;
    return bRestoreOriginalRecordSave(pclStatement->nGetRecordSaveID(), pclError);
}

int CNADataAccess::bRecordDeleted(int nId) {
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
    if (m_pclCurrentRecord->pclGetCurrentValueNoRef() != nullptr)
        m_pclCurrentRecord->pclGetCurrentValueNoRef()->SetState(NA_RECORDSTATE_NORMAL);
    const int b = m_pclCurrentRecord->bCopyCurrentRecordToOriginalRecord(pclError);
    if (!bKeepSave && m_nAddedRecordSave != -1) {
        m_pclRecordSaves->nReleaseRecordSave(m_nAddedRecordSave);
        m_nAddedRecordSave = -1;
    }
    return b;
}

// ---- Constant and refused verbs
// -------------------------------------------------------------------------------

int CNADataAccess::bQRaye(int64_t, eNA_LOCKTYPE, CNAError* pclError) {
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
    if (pclError != nullptr) pclError->SetErrorLevel(static_cast<eNAERRORLEVEL>(2));
    return 0;
}

int CNADataAccess::bQDebloqueFichier(CNAError*) {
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
    if (pnVersion != nullptr) *pnVersion = 0;
    return 1;
}

int CNADataAccess::bNbEnrNeedParse(int* pbNeed, const wchar_t*) {
    if (pbNeed != nullptr) *pbNeed = 1;
    return 1;
}

int64_t CNADataAccess::llGetRecNum() {
    return 0;
}

int CNADataAccess::_bIsValidRecordNumber(int64_t nRecord, CNAError* pclError) {
    if (nRecord == 0) return 1;
    CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 14, m_pclConnection, pszGetLogicalName(), nullptr,
                           18);
    return 0;
}

int CNADataAccess::bGetRecNumState(int64_t nRecord, unsigned* pnState, CNAError* pclError) {
    if (!_bIsValidRecordNumber(nRecord, pclError)) return 0;
    const CNARecordValue* pclValue =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetCurrentValueNoRef() : nullptr;
    if (pnState != nullptr) *pnState = pclValue != nullptr ? static_cast<unsigned>(pclValue->eGetState()) : 0;
    return 1;
}

int CNADataAccess::bLockRecord(CNAStatement*, eNA_LOCKTYPE, int64_t, eNA_LOCKTYPE*, CNAError*) {
    return 1;
}
int CNADataAccess::bUnlockRecord(CNAStatement*, eNA_LOCKTYPE, int64_t, eNA_LOCKTYPE*, CNAError*) {
    return 1;
}
int CNADataAccess::bLockUnlockRecord(CNAStatement*, eNA_LOCKTYPE, int64_t, eNA_LOCKTYPE*, CNAError*) {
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
    return 0;
}
int CNADataAccess::_bCheckReccordId(CNAPosition*, CNAPosition*, int*) {
    return 0;
}
int CNADataAccess::_bGetQueryRestartSequenceIdAuto(CTString*, CNAColumn*, int64_t, CNAError*) {
    return 0;
}
int CNADataAccess::_bUpdateIdAutoAfterInsertFailure(CNAColumn*, CNAError*) {
    return 0;
}
int CNADataAccess::_bInvertFetch(CNAStatement*, eNA_PARSEDIRECTION) {
    return 0;
}

// ---- Factories
// -------------------------------------------------------------------------------------------------

CNAPosition* CNADataAccess::pclAllocPosition() {
    return new (std::nothrow) CNAPosition();
}

CNADataSourceDescription* CNADataAccess::_pclAllocDataSource(CNAConnectionDescription* pclConnection) {
    return pclDriver() != nullptr ? pclDriver()->pclAllocDataSourceDescription(pclConnection) : nullptr;
}

CNARecord* CNADataAccess::_pclAllocRecord() {
    return new (std::nothrow) CNARecord(this);
}

CNAIDAuto* CNADataAccess::_pclAllocIDAuto() {
    return pclDriver() != nullptr ? pclDriver()->pclAllocIDAuto() : new (std::nothrow) CNAIDAuto();
}

// ---- Memo verbs
// -----------------------------------------------------------------------------------------------

int CNADataAccess::bGetBLOB(unsigned nMemo, CAny* pclValue, CNAError* pclError) {
    if (pclValue == nullptr) return 0;
    if (m_pclCurrentStatement == nullptr && m_pclCurrentRecord == nullptr) {
        pclValue->SetNull(true);
        return 1;
    }
    INAItemDescription* piMemo = m_piDescription != nullptr ? m_piDescription->piNAGetMemo(nMemo) : nullptr;
    if (piMemo == nullptr) return 0;
    int b = 0;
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
    INAItemDescription* piMemo = m_piDescription != nullptr ? m_piDescription->piNAGetMemo(nMemo) : nullptr;
    if (piMemo == nullptr) return 0;
    const int b = _bSetBLOB(piMemo, pclValue, pclError);
    piMemo->nExternalRelease();
    return b;
}

int CNADataAccess::bExtraitMemo(unsigned nMemo, const wchar_t* pszPath, CNAError* pclError) {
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
    return pclColumn != nullptr ? pclColumn->bSetValueToDB(pclValue, 0, pclError) : 0;
}

int CNADataAccess::_bQAttacheMemo(INAItemDescription* piItem, const wchar_t* pszPath, CNAError*) {
    CNAColumn* pclColumn =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnNoRef(piItem) : nullptr;
    return pclColumn != nullptr ? pclColumn->bQAttacheMemo(pszPath) : 0;
}

// ---- Reading, seeks and windows
// ----------------------------------------------------------------------------

const wchar_t* CNADataAccess::_pszGetDefaultParseItem() const {
    const wchar_t* psz = m_pclSourceQuery != nullptr ? m_pclSourceQuery->pszGetOrderByItem() : nullptr;
    if (!bEmpty(psz)) return psz;
    psz = pszGetBestParseItemName();
    return psz != nullptr ? psz : L"";
}

int CNADataAccess::bQLitxxx(const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection, int bRead,
                            eNA_LOCKTYPE eLockIn, eNA_LOCKTYPE* peLockOut, NA_WRITEPARSEFLAGS eFlags,
                            CNAError* pclError) {
    if (pszItem == nullptr) pszItem = L"";
    CNAStatement* pclStatement = nullptr;
    if (m_bQueryBrowsePending) {
        CNAStatement* pclCurrent = m_pclCurrentStatement;
        if (m_pclLatestFilter == nullptr && (pclCurrent == nullptr || !pclCurrent->bExistRechercheObject()) &&
            (bRequeteSansCorrection() || NAWP_Has(eFlags, NAWP::DEFAULT_ITEM) ||
             (pclCurrent != nullptr && bSameName(pclCurrent->pszGetParseItemName(), pszItem) &&
              !NAWP_Has(pclCurrent->eGetParseFlags(), NAWP::DEFAULT_ITEM)))) {
            eFlags = NAWP_Add(eFlags, NAWP::TABLE_CACHE);
            if (NAWP_Has(eFlags, NAWP::NO_RECORD_CACHE_2) && pclCurrent != nullptr) {
                pclCurrent->EnableCache(0);
                _FreeTableCache();
            }
        }
        if (NAWP_Has(eFlags, NAWP::KEEP_FILTER) && pclCurrent != nullptr &&
            bSameName(pclCurrent->pszGetKeyItemName(), pszItem)) {
            pclStatement = pclCurrent;
            pclStatement->AddRef();
            pclStatement->SetParseStarted();
        } else {
            pclStatement = _pclGetNewItemStatement(pszItem, eDirection, eFlags);
        }
        m_bQueryBrowsePending = 0;
    } else {
        pclStatement = _pclGetNewItemStatement(pszItem, eDirection, eFlags);
    }
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);

    const int32_t nDirection = static_cast<int32_t>(eDirection);
    int bResult = 1;
    int bRestart = 0;
    if (nDirection == NADIR::FIRST || nDirection == NADIR::LAST) {
        const bool bDefaultItem = NAWP_Has(eFlags, NAWP::DEFAULT_ITEM);
        if (NAWP_Has(eFlags, NAWP::TABLE_CACHE) && pclStatement->bParseStarted() &&
            NAWP_Has(pclStatement->eGetParseFlags(), NAWP::DEFAULT_ITEM) != bDefaultItem &&
            m_pclTableCache == nullptr)
            eFlags = NAWP_Remove(eFlags, NAWP::TABLE_CACHE);
        CNAFilterSave* pclAtStart = pclStatement->pclGetFilterAtStart();
        bRestart = pclAtStart != nullptr && !pclAtStart->bFilterEquals(pclStatement->pclGetFilter()) ? 1 : 0;
        if (pclStatement->bExistRechercheObject()) {
            if (m_pclTableCache == nullptr || bRestart || !NAWP_Has(eFlags, NAWP::TABLE_CACHE)) {
                pclStatement->DesactivateRechercheUserAndInternal();
                bRestart = 1;
            } else {
                bRestart = 0;
            }
        }
        pclStatement->AnnuleRechercheUser();
        pclStatement->SetParseFlags(eFlags);
        pclStatement->SetParseItemName(bDefaultItem ? _pszGetDefaultParseItem() : pszItem);
        if ((bRestart || !NAWP_Has(eFlags, NAWP::TABLE_CACHE)) && m_pclTableCache != nullptr)
            _FreeTableCache();
        if (m_bSourceIsQuery &&
            (NAWP_Has(eFlags, NAWP::KEEP_FILTER) || bRequeteSansCorrection() || bQueryResultsetLimited()) &&
            !NAWP_Has(eFlags, NAWP::NO_RECORD_CACHE | NAWP::NO_RECORD_CACHE_2)) {
            bResult = _bUseTableCache(pclStatement, pszItem, eFlags, &bRestart, pclError);
        } else if (m_pclConnection != nullptr && m_pclConnection->bGetOpenedBySQLDriver() &&
                   NAWP_Has(eFlags, NAWP::NO_RECORD_CACHE) && !NAWP_Has(eFlags, NAWP::TABLE_CACHE)) {
            pclStatement->EnableCache(0);
        }
    } else {
        CNAFilterSave* pclAtStart = pclStatement->pclGetFilterAtStart();
        if (pclAtStart != nullptr && !pclAtStart->bFilterEquals(pclStatement->pclGetFilter()))
            bResult = pclStatement->bSetParseNeedUpdate(CNAStatement::PNU_RELOCATE, pclError);
    }
    if (bResult)
        bResult = _bFetch(pclStatement, pszItem, eDirection, 1, bRead, eLockIn, peLockOut, eFlags, bRestart,
                          pclError);
    if (!bResult) {
        _bRepriseErreurParcours(pclStatement, pszItem, eDirection, eLockIn, peLockOut, eFlags, pclError);
        if (m_pclTableCache != nullptr &&
            (m_pclTableCache->bInitDone() || m_pclTableCache->bIsStatementParse(pclStatement)))
            _FreeTableCache();
        return 0;
    }
    if (bRequeteSansCorrection() && !NAWP_Has(eFlags, NAWP::DEFAULT_ITEM | NAWP::TABLE_CACHE) &&
        (nDirection == NADIR::FIRST || nDirection == NADIR::LAST) && m_pclTableCache != nullptr)
        return bQLitxxx(pszItem, eDirection, bRead, eLockIn, peLockOut, NAWP_Add(eFlags, NAWP::TABLE_CACHE),
                        pclError);
    return 1;
}

int CNADataAccess::_bUseTableCache(CNAStatement* pclStatement, const wchar_t* pszItem,
                                   NA_WRITEPARSEFLAGS eFlags, int* pbRestart, CNAError* pclError) {
    const bool bTableCache = NAWP_Has(eFlags, NAWP::TABLE_CACHE);
    const bool bDefaultItem = NAWP_Has(eFlags, NAWP::DEFAULT_ITEM);
    if (!*pbRestart && bTableCache && m_pclTableCache != nullptr) {
        // A cache still being filled by the query's first browse goes on as it is.
        const bool bComplete = m_pclTableCache->bCacheCompleted() != 0;
        if ((!bComplete && !bEmpty(m_csQueryBrowseItem.pszGet()) &&
             bSameName(m_csQueryBrowseItem.pszGet(), pszItem)) ||
            (!bComplete && bDefaultItem) || (bDefaultItem && bRequeteSansCorrection()))
            return 1;
        if (m_pclConnection != nullptr && m_pclConnection->bGetOpenedBySQLDriver()) return 1;
        return pclStatement->bOpenUsingTableCache(pclError);
    }
    if (!*pbRestart && bTableCache) {
        // The browse already open fills the new cache when its result is whole and unfiltered.
        CNAFilterSave* pclAtStart = pclStatement->pclGetFilterAtStart();
        if (_bCreateNewTableCache(pclStatement, pclError) && pclStatement->bCacheEnabled() &&
            (pclAtStart == nullptr || pclAtStart->bFilterEquals(pclStatement->pclGetFilter())) &&
            !pclStatement->bExistRechercheObject() &&
            pclStatement->eParseNeedUpdate() == CNAStatement::PNU_NONE &&
            pclStatement->nGetWindowLimit() == CNAStatement::NO_LIMIT && pclStatement->bFirstWindow()) {
            m_pclTableCache->bSetStatementParse(pclStatement);
            return 1;
        }
        *pbRestart = 1;
        return 1;
    }
    _bCreateNewTableCache(pclStatement, pclError);
    *pbRestart = 1;
    return 1;
}

int CNADataAccess::bSkipRecord(const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection, int64_t nCount,
                               int bRead, eNA_LOCKTYPE eLockIn, eNA_LOCKTYPE* peLockOut,
                               NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    CNAStatement* pclStatement = _pclGetNewItemStatement(pszItem, eDirection, eFlags);
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    // A move from an end starts the browse again, as a read of the first or last record does: the
    // condition of a seek, or of the relocation that fetched a further window, must not stay in its
    // WHERE clause (after a window read backwards from record 270, a move to the 300th record from
    // the first ran out of range).
    int bReopen = 0;
    const auto nDirection = static_cast<int32_t>(eDirection);
    if ((nDirection == NADIR::FIRST || nDirection == NADIR::LAST) && m_pclTableCache == nullptr &&
        pclStatement->bExistRechercheObject()) {
        pclStatement->DesactivateRechercheUserAndInternal();
        bReopen = 1;
    }
    if (_bFetch(pclStatement, pszItem, eDirection, nCount, bRead, eLockIn, peLockOut, eFlags, bReopen,
                pclError))
        return 1;
    return _bRepriseErreurParcours(pclStatement, pszItem, eDirection, eLockIn, peLockOut, eFlags, pclError);
}

int CNADataAccess::_bFetch(CNAStatement* pclStatement, const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection,
                           int64_t nCount, int bRead, eNA_LOCKTYPE eLockIn, eNA_LOCKTYPE* peLockOut,
                           NA_WRITEPARSEFLAGS eFlags, int bReopen, CNAError* pclError) {
    if (pclStatement == nullptr || !pclStatement->bSetLockType(eLockIn)) return 0;
    const int32_t nDirection = static_cast<int32_t>(eDirection);
    const bool bInverted = pclStatement->bInvertFetch() != 0;
    bool bOpen = bReopen != 0;
    if (!bReopen) {
        if (nDirection == NADIR::NEXT || nDirection == NADIR::PREVIOUS || nDirection == NADIR::CURRENT) {
            if (pclStatement->bParseBroken()) return 1;
            const bool bBackward =
                (nDirection == NADIR::PREVIOUS && !bInverted) || (nDirection == NADIR::NEXT && bInverted);
            if (pclStatement->eParseNeedUpdate() == CNAStatement::PNU_NONE && pclStatement->bParseStarted() &&
                !pclStatement->bCanFetchBackward() && m_pclTableCache == nullptr &&
                !pclStatement->bCacheEnabled() && bBackward) {
                if (!pclStatement->bCanUpdateParse()) {
                    CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 27, m_pclConnection,
                                           pszGetLogicalName(), pszItem, 82);
                    return 0;
                }
                if (!pclStatement->bSetParseNeedUpdate(CNAStatement::PNU_RELOCATE, pclError)) return 0;
            }
            if ((pclStatement->eParseNeedUpdate() != CNAStatement::PNU_NONE ||
                 !pclStatement->bParseStarted()) &&
                m_pclTableCache == nullptr)
                return _bUpdateParse(0, pclStatement, bRead, eDirection, nCount, pclError);
        } else if (NAWP_Has(eFlags, NAWP::TABLE_CACHE) && m_pclTableCache != nullptr) {
            // The browse runs on the whole cache: it is read completely first unless it is this
            // statement's own result.
            if (!m_pclTableCache->bIsStatementParse(pclStatement) &&
                m_pclTableCache->pclGetFullCache(pclError) == nullptr)
                return 0;
            bOpen = false;
        } else if (NAWP_Has(eFlags, NAWP::TABLE_CACHE)) {
            const bool bTowardsStart = (nDirection == NADIR::FIRST) != bInverted;
            const int nLimit = pclStatement->nGetWindowLimit();
            // A result that reached the end of the browse (no window limit) holds the far end only
            // when it also started at the beginning: a window read from an offset lacks the records
            // before it, and a move from that end would run out of the result.
            const bool bReusable =
                pclStatement->eParseNeedUpdate() == CNAStatement::PNU_NONE && pclStatement->bParseStarted() &&
                (nLimit == CNAStatement::NO_LIMIT || nLimit >= nCount) && pclStatement->bFirstWindow() != 0 &&
                (bTowardsStart || nLimit == CNAStatement::NO_LIMIT);
            bOpen = !bReusable;
        } else {
            bOpen = true;
        }
    }
    if (bOpen) {
        const int nPrepare = bReopen ? 1 : (m_bSourceIsQuery && bQPrepareRequeteCalled() ? 3 : 1);
        pclStatement->SetParseBroken(0);
        pclStatement->bSetParseNeedUpdate(CNAStatement::PNU_NONE, pclError);
        if (bRequeteSansCorrection() && pclStatement->bExistFilter()) {
            CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 15, m_pclConnection, pszGetLogicalName(),
                                   pszItem, 35);
            return 0;
        }
        int bForward = 1;
        if (nDirection == NADIR::LAST || nDirection == NADIR::PREVIOUS) bForward = bRequeteSansCorrection();
        if (!_bOpenStatement(pclStatement, pszItem, bForward, eFlags, &nCount, nPrepare, pclError)) return 0;
    }
    if (!bRead && nCount == 0) return 1;

    int64_t nMoved = 0;
    if (!pclStatement->bFetch(eDirection, bRead, nCount, &nMoved, pclError)) return 0;
    if (!pclStatement->bOutOfRange()) return bLockUnlockRecord(pclStatement, eLockIn, 0, peLockOut, pclError);

    // Out of range: a seek may go on past its range when its search allows it.
    CNARecherche* pclSearch =
        pclStatement->bExistRechercheObject() ? pclStatement->pclGetRecherche() : nullptr;
    const CHeldRef<CNARecherche> clSearch(pclSearch);
    if (pclSearch == nullptr || m_pclTableCache != nullptr || NAWP_Has(eFlags, NAWP::REPOSITIONING) ||
        NAWP_Has(pclStatement->eGetParseFlags(), NAWP::REPOSITIONING))
        return 1;
    int32_t nContinue = nDirection;
    if (nDirection == NADIR::NEXT) nContinue = NADIR::FIRST;
    if (nDirection == NADIR::PREVIOUS) nContinue = NADIR::LAST;
    if (!pclSearch->bPeutContinuerParcours(eDir(nContinue)) || nDirection == NADIR::CURRENT) return 1;
    const eNA_PARSEDIRECTION eRemembered = pclStatement->eGetLastDirection();
    pclStatement->bSetContinueParcours(eDir(nContinue));
    CNAStatement* pclNext = _pclGetNewItemStatement(pszItem, eDir(nContinue), eFlags);
    if (pclNext == nullptr) return 0;
    CStatementRef clNext(pclNext);
    if (pclNext != pclStatement) pclNext->_SetRecherche(pclSearch);
    const int b = _bFetch(pclNext, pszItem, eDir(nContinue), nCount - nMoved, bRead, eLock(1), peLockOut,
                          eFlags, 1, pclError);
    if (b && pclNext->bOutOfRange()) pclSearch->bReviensParcoursPrecedent(eRemembered);
    return b;
}

void CNADataAccess::g_ComputeWindow(int64_t nCacheSize, uint64_t qwLargestRowLength, int64_t nDriverRowLimit,
                                    int64_t* pnTarget, int64_t* pnLimit, int64_t* pnOffset) {
    int64_t nLimit = nCacheSize;
    if (nLimit == -2) {
        if (qwLargestRowLength != 0) {
            const auto nRows = static_cast<int64_t>(1048576u / qwLargestRowLength);
            nLimit = nRows > 20 ? nRows : 20;
        } else {
            nLimit = nDriverRowLimit;
        }
    }
    int64_t nOffset = -1;
    if (nLimit > 0 && pnTarget != nullptr && *pnTarget >= nLimit && *pnTarget > 0) {
        const int64_t nNew = nLimit > 20 ? 10 : nLimit / 3 + 1;
        nOffset = *pnTarget - nNew;
        *pnTarget = nNew;
    }
    *pnLimit = nLimit;
    *pnOffset = nOffset;
}

int CNADataAccess::_bEnableRecordLimit(const wchar_t* pszItem) {
    if (m_piDescription == nullptr) return 0;
    if (!bEmpty(pszItem)) {
        INAItemDescription* piItem = m_piDescription->piNAGetItem(pszItem);
        if (piItem != nullptr) {
            const eNA_ITEMTYPE eType = piItem->eNAGetItemType();
            const int bUnique = piItem->bUnique();
            piItem->nExternalRelease();
            if (eType == NA_IT_R4 || eType == NA_IT_R8) return 0;
            if (bUnique) return 1;
        }
    }
    INAItemDescription* piBest = piGetBestParseItemDesc();
    if (piBest == nullptr) return 0;
    int bAccept = piBest->bUnique() ? 1 : 0;
    const wchar_t* pszBest = piBest->pszGetName();
    for (int i = 0; bAccept && i < m_piDescription->nGetNumItems(); ++i) {
        INAItemDescription* piItem = m_piDescription->piNAGetItem(static_cast<unsigned>(i));
        if (piItem == nullptr) continue;
        const bool bIsBest = bSameName(piItem->pszGetName(), pszBest);
        const eNA_ITEMTYPE eType = piItem->eNAGetItemType();
        piItem->nExternalRelease();
        if (bIsBest) break;
        if (eType == NA_IT_R4 || eType == NA_IT_R8) bAccept = 0;
    }
    piBest->nExternalRelease();
    return bAccept;
}

int CNADataAccess::bBuildSelect(CNACommand* pclCommand, CNAStatement* pclStatement, const wchar_t* pszItem,
                                int bForward, NA_WRITEPARSEFLAGS eFlags, int64_t* pnTarget,
                                CNAError* pclError) {
    if (pclCommand == nullptr || pclStatement == nullptr) return 0;
    pclStatement->ResetQuery();
    CNACommand* pclWhere = pclAllocCommand(pclError);
    if (pclWhere == nullptr) return 0;
    pclWhere->AddRef();
    int b = pclStatement->bGetClauseWHERE(pclWhere, pclError) &&
            pclStatement->bBuildQuerySELECT(pclCommand, eFlags, pszItem, bForward, pclWhere, pclError);
    pclWhere->nRelease();
    if (!b) return 0;
    const bool bLimitable =
        !m_bSourceIsQuery ||
        (!bRequeteSansCorrection() && (m_dwQueryMode & NAQM::HAS_JOIN) == 0 &&
         (m_pclSourceQuery == nullptr || !m_pclSourceQuery->bQueryResultsetLimited(m_pclConnection)));
    if (bLimitable && _bEnableRecordLimit(pszItem)) {
        const int64_t nCacheSize = m_pclConnection != nullptr ? m_pclConnection->m_llCacheSize : -2;
        const int64_t nRowLimit = pclDriver() != nullptr ? pclDriver()->llGetRowLimit() : -1;
        int64_t nLimit = 0;
        int64_t nOffset = -1;
        g_ComputeWindow(nCacheSize, m_qwLargestRowLength, nRowLimit, pnTarget, &nLimit, &nOffset);
        pclCommand->SetLimit(nLimit);
        pclCommand->SetOffset(nOffset);
    }
    return 1;
}

int CNADataAccess::_bOpenStatement(CNAStatement* pclStatement, const wchar_t* pszItem, int bForward,
                                   NA_WRITEPARSEFLAGS eFlags, int64_t* pnTarget, int nPrepare,
                                   CNAError* pclError) {
    CNACommand* pclCommand = pclAllocCommand(pclError);
    if (pclCommand == nullptr) return 0;
    pclCommand->AddRef();
    int b = bBuildSelect(pclCommand, pclStatement, pszItem, bForward, eFlags, pnTarget, pclError);
    if (b) {
        pclStatement->_SetQuery(pclCommand);
        b = pclStatement->bExecute(eFlags, static_cast<CNAStatement::eNA_ST_PREPARE>(nPrepare != 0 ? 1 : 0),
                                   pclError);
    }
    pclCommand->nRelease();
    if (!b) return 0;
    if (NAWP_Has(eFlags, NAWP::NO_RECORD_CACHE | NAWP::NO_RECORD_CACHE_2))
        pclStatement->EnableCache(0);
    else if (m_bSourceIsQuery &&
             (NAWP_Has(eFlags, NAWP::KEEP_FILTER) || bRequeteSansCorrection() || bQueryResultsetLimited()) &&
             m_pclTableCache != nullptr)
        return m_pclTableCache->bSetStatementParse(pclStatement);
    else if (pclStatement->bDefaultParseNeedRecordCache())
        pclStatement->EnableCache(1);
    return 1;
}

int CNADataAccess::bQRecherche(const wchar_t* pszItem, const CAny* pclValue, int nSearchMode, int bRead,
                               eNA_LOCKTYPE eLockIn, eNA_LOCKTYPE* peLockOut, int bForward,
                               NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    return bQRecherche(pszItem, pszItem, pclValue, nSearchMode, bRead, eLockIn, peLockOut, bForward, eFlags,
                       pclError);
}

int CNADataAccess::bQRecherche(const wchar_t* pszBrowseItem, const wchar_t* pszSearchItem,
                               const CAny* pclValue, int nSearchMode, int bRead, eNA_LOCKTYPE eLockIn,
                               eNA_LOCKTYPE* peLockOut, int bForward, NA_WRITEPARSEFLAGS eFlags,
                               CNAError* pclError) {
    if (bRequeteSansCorrection() && m_pclConnection != nullptr && !m_pclConnection->bSupportSubQuery()) {
        eNA_LOCKTYPE eLocal = eLock(0);
        if (!bQLitxxx(pszSearchItem, eDir(NADIR::FIRST), 1, eLock(1), &eLocal, eFlags, pclError)) return 0;
        eFlags = NAWP_Add(eFlags, NAWP::TABLE_CACHE);
    }
    if (m_pclTableCache == nullptr) eFlags = NAWP_Remove(eFlags, NAWP::TABLE_CACHE);
    const eNA_PARSEDIRECTION eDirection = eDir(bForward ? NADIR::FIRST : NADIR::LAST);
    CNAStatement* pclStatement = _pclGetNewItemStatement(pszBrowseItem, eDirection, eFlags);
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    if (m_pclTableCache != nullptr) {
        if (NAWP_Has(eFlags, NAWP::TABLE_CACHE)) {
            if (!pclStatement->bOpenUsingTableCache(pclError)) return 0;
        } else {
            _FreeTableCache();
        }
    }
    pclStatement->SetParseFlags(eFlags);
    if (!pclStatement->bSetUserSearch(pszSearchItem, pclValue, eDirection, nSearchMode, pclError)) return 0;
    return _bFetch(pclStatement, pszBrowseItem, eDirection, 1, bRead, eLockIn, peLockOut, eFlags, 0,
                   pclError);
}

int CNADataAccess::bQAnnuleRecherche(const wchar_t* pszItem) {
    CNAStatement* pclStatement = nullptr;
    if (pszItem != nullptr) {
        pclStatement = _pclFindStatement(pszItem);
    } else if (m_pclCurrentStatement != nullptr) {
        pclStatement = m_pclCurrentStatement;
        pclStatement->AddRef();
    }
    if (pclStatement == nullptr) return 1;
    pclStatement->AnnuleRecherche();
    pclStatement->nRelease();
    return 1;
}

int CNADataAccess::bQLit(int64_t nRecord, eNA_LOCKTYPE eLockIn, eNA_LOCKTYPE* peLockOut, CNAError* pclError) {
    if (m_nAddedRecordSave == -1) return bMove(nRecord, 1, eLockIn, peLockOut, pclError);
    const int nSave = m_nAddedRecordSave;
    m_pclRecordSaves->AddRefRecordSave(nSave);
    bSetCurrentRecordRead(1, pclError);
    const int b = bMove(nRecord, 1, eLockIn, peLockOut, pclError);
    m_nAddedRecordSave = nSave;
    return b;
}

int CNADataAccess::bMove(int64_t nRecord, int bRead, eNA_LOCKTYPE eLockIn, eNA_LOCKTYPE* peLockOut,
                         CNAError* pclError) {
    if (!_bIsValidRecordNumber(nRecord, pclError)) return 0;
    CNAStatement* pclStatement = _pclGetWriteStatement();
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    bLockRecord(pclStatement, eLockIn, nRecord, peLockOut, pclError);
    const int b = _bMove(nRecord, bRead, pclError);
    if (static_cast<int32_t>(pclStatement->eGetLockType()) == 1) pclStatement->ResetStatement();
    return b;
}

int CNADataAccess::_bMove(int64_t nRecord, int bRead, CNAError* pclError) {
    CNAStatement* pclStatement = _pclGetWriteStatement();
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    int b = pclStatement->bMove(nRecord, bRead, pclError);
    if (b && pclStatement->bOutOfRange() && m_pclCurrentRecord != nullptr) {
        // The record is no longer on the server.
        b = m_pclCurrentRecord->bCopyOriginalRecordToCurrentRecord(pclError);
        if (b) m_pclCurrentRecord->SetDeleted();
    }
    pclStatement->ResetStatement();
    return b;
}

int CNADataAccess::bQChangeCle(const wchar_t* pszItem, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    CNAStatement* pclLast = _pclGetLastStatement();
    if (pclLast == nullptr) return 0;
    CStatementRef clLast(pclLast);
    CNAStatement* pclNew = _pclGetNewItemStatement(pszItem, eDir(NADIR::CURRENT), eFlags);
    if (pclNew == nullptr) return 0;
    CStatementRef clNew(pclNew);
    if (m_nAddedRecordSave != -1) {
        pclNew->SetParseNeedUpdate(CNAStatement::PNU_REFRESH, m_nAddedRecordSave);
        return bSetCurrentRecordRead(1, pclError);
    }
    if (pclNew == pclLast) return 1;
    if (pclLast->eParseNeedUpdate() == CNAStatement::PNU_NONE) {
        pclNew->SetParseNeedUpdate(CNAStatement::PNU_RELOCATE, nKeepOriginalRecordSave(nullptr, pclError));
        return 1;
    }
    const int nSave = pclLast->nGetRecordSaveID();
    pclNew->SetParseNeedUpdate(CNAStatement::PNU_RELOCATE, nSave);
    if (!bRestoreOriginalRecordSave(nSave, pclError)) return 0;
    return bCopyOriginalRecordToCurrentRecord(pclError);
}

int CNADataAccess::bQEndehors(const wchar_t* pszItem, int* pbOut, CNAError* pclError) {
    CNAStatement* pclStatement = _pclFindStatement(pszItem);
    if (pclStatement == nullptr) {
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 17, m_pclConnection, pszGetLogicalName(),
                               pszItem, 5, pszItem != nullptr ? pszItem : L"");
        return 0;
    }
    int bOut = 1;
    pclStatement->QEndehors(&bOut);
    if (pbOut != nullptr) *pbOut = bOut;
    pclStatement->nRelease();
    return 1;
}

int CNADataAccess::bEvalQTrouve(const wchar_t* pszItem, int* pbFound, int* pbInside, CNAError* pclError) {
    CNAStatement* pclStatement = _pclFindStatement(pszItem);
    if (pclStatement == nullptr) {
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 18, m_pclConnection, pszGetLogicalName(),
                               pszItem, 5, pszItem != nullptr ? pszItem : L"");
        return 0;
    }
    int bFound = 0;
    int bInside = 0;
    pclStatement->EvalQTrouve(&bFound, &bInside);
    if (pbFound != nullptr) *pbFound = bFound;
    if (pbInside != nullptr) *pbInside = bInside;
    pclStatement->nRelease();
    return 1;
}

int CNADataAccess::_bUpdateParse(int bRestore, CNAStatement* pclStatement, int bRead,
                                 eNA_PARSEDIRECTION eDirection, int64_t nCount, CNAError* pclError) {
    if (pclStatement == nullptr) return 0;
    if (!pclStatement->bCanUpdateParse() &&
        NAWP_Has(pclStatement->eGetParseFlags(), NAWP::NO_RECORD_CACHE_2)) {
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 28, m_pclConnection, pszGetLogicalName(),
                               pclStatement->pszGetParseItemName(), 83);
        return 0;
    }
    if (pclStatement->nGetRecordSaveID() != -1 && !bRestoreOriginalRecordSave(pclStatement, pclError))
        return 0;
    return bGoToOriginalRecord(bRestore, pclStatement, bRead, eDirection, nCount, pclError);
}

int CNADataAccess::_bUpdateCurrentParsePosition(int bRestore, CNAStatement* pclStatement,
                                                CNAError* pclError) {
    if (m_pclTableCache == nullptr)
        return _bUpdateParse(bRestore, pclStatement, 1, eDir(NADIR::CURRENT), 0, pclError);
    if (pclStatement == nullptr) return 0;
    int bFound = 0;
    if (!pclStatement->bUpdateParsePositionInCacheIndex(&bFound, pclError)) return 0;
    if (bFound) return 1;
    pclStatement->CurrentRecordNotFound(pclStatement->pszGetParseItemName(), 3, 22, pclError);
    return 0;
}

int CNADataAccess::bGoToStmtOriginalRecord(int bRestore, CNAStatement* pclStatement, int bRead,
                                           eNA_PARSEDIRECTION eDirection, int64_t nCount,
                                           CNAError* pclError) {
    if (pclStatement == nullptr || m_pclCurrentRecord == nullptr) return 0;
    CNARecordValue* pclOriginal = m_pclCurrentRecord->pclGetOriginalValueNoRef();
    CNARecordValue* pclStmtOriginal = pclStatement->pclGetStmtOriginalRecord(pclError);
    if (pclOriginal == nullptr || pclStmtOriginal == nullptr) return 0;
    CNARecordValue* pclSaved = pclOriginal->pclGetClone(CNARecordValue::COPY_ALL, pclError);
    if (pclSaved == nullptr) return 0;
    pclSaved->AddRef();
    int b = pclOriginal->bCopyRecordValue(pclStmtOriginal, CNARecordValue::COPY_ALL, pclError);
    if (b) b = bGoToOriginalRecord(bRestore, pclStatement, bRead, eDirection, nCount, pclError);
    if (!b || bRestore || pclStatement->bOutOfRange())
        pclOriginal->bCopyRecordValue(pclSaved, CNARecordValue::COPY_ALL, nullptr);
    pclSaved->nRelease();
    return b;
}

int CNADataAccess::bGoToOriginalRecord(int bRestore, CNAStatement* pclStatement, int bRead,
                                       eNA_PARSEDIRECTION eDirection, int64_t nCount, CNAError* pclError) {
    if (pclStatement == nullptr) return 0;
    INAItemDescription* piItem = piGetItemDescription(pclStatement->pszGetParseItemName());
    if (piItem == nullptr) return 1;
    const int b = _bGoToOriginalRecord(bRestore, pclStatement, piItem, bRead, eDirection, nCount, pclError);
    piItem->nExternalRelease();
    return b;
}

int CNADataAccess::_bGoToOriginalRecord(int bRestore, CNAStatement* pclStatement, INAItemDescription* piItem,
                                        int bRead, eNA_PARSEDIRECTION eDirection, int64_t nCount,
                                        CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return 0;
    CNARecordValue* pclOriginal = m_pclCurrentRecord->pclGetOriginalValueNoRef();
    CNARecordValue* pclCurrent = m_pclCurrentRecord->pclGetCurrentValueNoRef();
    if (pclOriginal == nullptr || pclCurrent == nullptr) return 0;
    CNARecordValue* pclSavedOriginal = pclOriginal->pclGetClone(CNARecordValue::COPY_ALL, pclError);
    CNARecordValue* pclSavedCurrent = pclCurrent->pclGetClone(CNARecordValue::COPY_ALL, pclError);
    if (pclSavedOriginal == nullptr || pclSavedCurrent == nullptr) {
        delete pclSavedOriginal;
        delete pclSavedCurrent;
        return 0;
    }
    pclSavedOriginal->AddRef();
    pclSavedCurrent->AddRef();
    int b = pclCurrent->bCopyNAKQRecord(pclOriginal->pclGetNAKQRecord(), pclError);
    if (b) b = _bGoToCurrentRecord(pclStatement, piItem, bRead, eDirection, nCount, pclError);
    const int bOut = pclStatement->bOutOfRange();
    if (!b || bRestore || bOut) {
        pclOriginal->bCopyRecordValue(pclSavedOriginal, CNARecordValue::COPY_ALL, nullptr);
        pclCurrent->bCopyRecordValue(pclSavedCurrent, CNARecordValue::COPY_ALL, nullptr);
        if (!b || bOut)
            pclStatement->SetParseNeedUpdate(CNAStatement::PNU_RELOCATE,
                                             nKeepOriginalRecordSave(nullptr, nullptr));
    }
    pclSavedOriginal->nRelease();
    pclSavedCurrent->nRelease();
    return b;
}

int CNADataAccess::_bGoToCurrentRecord(CNAStatement* pclStatement, INAItemDescription* piItem, int bRead,
                                       eNA_PARSEDIRECTION eDirection, int64_t nCount, CNAError* pclError) {
    if (pclStatement == nullptr || m_pclCurrentRecord == nullptr) return 0;
    const int64_t nDuplicates = m_pclCurrentRecord->nGetDuplicateIndex();
    bool bDuplicatesMatter = true;
    INAItemDescription* piBest = piGetBestParseItemDesc();
    if (piBest != nullptr) {
        CNAColumn* pclBest = m_pclCurrentRecord->pclGetColumnNoRef(piBest);
        if (piBest->bUnique() && pclBest != nullptr && pclBest->bValueDefined(pclError))
            bDuplicatesMatter = false;
        piBest->nExternalRelease();
    }
    CNARecherche* pclSearch = pclStatement->pclGetRecherche();
    if (pclSearch == nullptr) return 0;
    const CHeldRef<CNARecherche> clSearch(pclSearch);
    pclStatement->PrepareInternalSearch();
    if (!pclSearch->bRechercheEnreg(m_pclCurrentRecord, piItem, eDir(NADIR::FIRST), 0, nullptr, pclError)) {
        pclStatement->AnnuleRecherche();
        return 0;
    }
    if (bDuplicatesMatter &&
        !_bGotoCurrentRecord_DuplicateProcess(nDuplicates, &eDirection, &nCount, pclError)) {
        pclStatement->AnnuleRecherche();
        return 0;
    }
    const wchar_t* pszItem = pclStatement->pszGetParseItemName();
    CTString csItem(pszItem);
    const NA_WRITEPARSEFLAGS eFlags = NAWP_Add(pclStatement->eGetParseFlags(), NAWP::REPOSITIONING);
    int b = 0;
    const int32_t nDirection = static_cast<int32_t>(eDirection);
    if (nDirection == NADIR::FIRST || nDirection == NADIR::NEXT) {
        pclStatement->bSetContinueParcours(eDir(NADIR::FIRST));
        b = _bFetch(pclStatement, csItem.pszGet(), eDir(NADIR::FIRST), nCount, bRead, eLock(0), nullptr,
                    eFlags, 1, pclError);
    } else if (nDirection == NADIR::LAST || nDirection == NADIR::PREVIOUS) {
        pclStatement->bSetContinueParcours(eDir(NADIR::LAST));
        b = _bFetch(pclStatement, csItem.pszGet(), eDir(NADIR::LAST), nCount, bRead, eLock(0), nullptr,
                    eFlags, 1, pclError);
    } else {
        b = _bFetch(pclStatement, csItem.pszGet(), eDir(NADIR::FIRST), nCount == 0 ? 1 : nCount, bRead,
                    eLock(0), nullptr, eFlags, 1, pclError);
        if (b && !pclStatement->bLastFound()) {
            pclStatement->CurrentRecordNotFound(csItem.pszGet(), kSource, 23, pclError);
            b = 0;
        }
    }
    pclStatement->AnnuleRecherche();
    return b;
}

int CNADataAccess::_bGotoCurrentRecord_DuplicateProcess(int64_t nDuplicates, eNA_PARSEDIRECTION* peDirection,
                                                        int64_t* pnCount, CNAError* pclError) {
    int64_t n = 0;
    if (!bGetNbEnr(&n, pclError, 0x10, NA_WPF_NONE, nullptr, eDir(NADIR::CURRENT))) return 0;
    const int64_t k = nDuplicates + 1;
    int64_t& nCount = *pnCount;
    switch (static_cast<int32_t>(*peDirection)) {
        case NADIR::PREVIOUS:
            if (nCount >= k || n <= nCount) {
                nCount = nCount - k + 1;
            } else {
                nCount = k - nCount;
                *peDirection = eDir(NADIR::CURRENT);
            }
            break;
        case NADIR::CURRENT:
            if (n >= k)
                nCount = k;
            else if (n > 0)
                nCount = n;
            break;
        case NADIR::NEXT:
            if (n >= nCount + k) {
                *peDirection = eDir(NADIR::CURRENT);
                nCount = nCount + k;
            } else if (n >= k) {
                nCount = nCount + k - n;
            }
            break;
        default:
            break;
    }
    return 1;
}

// ---- Writes
// -----------------------------------------------------------------------------------------------------

int CNADataAccess::_bCheckAndCorrectKQRecordValues(CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return 1;
    for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn(); ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        if (pclColumn == nullptr || pclColumn->bIsComposedKey()) continue;
        if (!pclColumn->bCheckAndCorrectKQRecordValues(pclError)) return 0;
    }
    return 1;
}

int CNADataAccess::_bSetUUIDAuto(CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return 1;
    for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn(); ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        if (pclColumn == nullptr) continue;
        const eNA_ITEMTYPE eType = pclColumn->eNAGetItemType();
        if (eType != NA_IT_UUID128_AUTO && eType != NA_IT_UUID256_AUTO) continue;
        CAny clValue;
        if (!naccess::bNewUUID(&clValue, eType == NA_IT_UUID256_AUTO)) {
            naccess::SetNoMemory(pclError);
            return 0;
        }
        if (!pclColumn->bSetValue(&clValue, 0, pclError)) return 0;
    }
    return 1;
}

int CNADataAccess::bQAjoute(NA_WRITEPARSEFLAGS eFlags, eNA_LOCKTYPE eLockIn, CNAError* pclError) {
    if (!_bCheckAndCorrectKQRecordValues(pclError)) return 0;
    if (!_bQAjoute(eFlags, eLockIn, pclError)) return 0;
    if (bRequeteSansCorrection()) return 1;
    if (NAWP_Has(eFlags, NAWP::MARK_READ) || !m_pclCurrentRecord->bIsOriginalKept()) {
        const int b = bSetCurrentRecordRead(0, pclError);
        if (NAWP_Has(eFlags, NAWP::MARK_READ) || !b) return b;
    }
    if (m_nAddedRecordSave != -1) m_pclRecordSaves->nReleaseRecordSave(m_nAddedRecordSave);
    m_nAddedRecordSave = nKeepCurrentRecordSave(pclError);
    if (m_nAddedRecordSave != -1) m_pclRecordSaves->AddRefRecordSave(m_nAddedRecordSave);
    return 1;
}

int CNADataAccess::_bQAjoute(NA_WRITEPARSEFLAGS eFlags, eNA_LOCKTYPE eLockIn, CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return 0;
    const CNARefArray<CNAColumn>* ptabMemo = m_pclCurrentRecord->pclGetTabColumnMemo();
    for (int i = 0; ptabMemo != nullptr && i < ptabMemo->nGetNbElement(); ++i) {
        CNAColumn* pclMemo = (*ptabMemo)[i];
        if (pclMemo == nullptr || !pclMemo->bValueIsUnreadYet()) continue;
        CAny clValue;
        if (!bGetBLOB(static_cast<unsigned>(i), &clValue, nullptr)) pclMemo->bSetValueNULL(nullptr);
    }
    int bUUID = 1;
    if (!NAWP_Has(eFlags, NAWP::NO_UUID)) bUUID = _bSetUUIDAuto(pclError);
    CNAStatement* pclStatement = _pclGetWriteStatement();
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    const int bLock = pclStatement->bSetLockType(eLockIn);
    const int bInsert = _bOperation(pclStatement, eQT(NAQT::INSERT), eFlags, nullptr, pclError);
    const int b = bLock && bInsert && bUUID;
    if (b) {
        bLockRecord(pclStatement, eLockIn, 0, nullptr, pclError);
        if (static_cast<int32_t>(pclStatement->eGetLockType()) == 1) pclStatement->ResetStatement();
    }
    return b;
}

int CNADataAccess::bQEcrit(int64_t nRecord, NA_WRITEPARSEFLAGS eFlags, eNA_LOCKTYPE eLockIn,
                           CNAError* pclError) {
    return bQModifie(nRecord, eFlags, eLockIn, pclError);
}

int CNADataAccess::bQModifie(int64_t nRecord, NA_WRITEPARSEFLAGS eFlags, eNA_LOCKTYPE eLockIn,
                             CNAError* pclError) {
    if (!_bIsValidRecordNumber(nRecord, pclError)) return 0;
    if (m_pclCurrentRecord == nullptr) return 0;
    int bOk = _bCheckAndCorrectKQRecordValues(pclError);
    if (bOk && m_nAddedRecordSave != -1) bOk = bRestoreOriginalRecordSave(m_nAddedRecordSave, pclError);
    CNARecordValue* pclOld = m_pclCurrentRecord->pclGetOriginalValueNoRef() != nullptr
                                 ? m_pclCurrentRecord->pclGetOriginalValueNoRef()->pclGetClone(
                                       CNARecordValue::COPY_EVERYTHING, pclError)
                                 : nullptr;
    if (pclOld != nullptr) pclOld->AddRef();
    int bResult = 0;
    if (bOk && pclOld != nullptr) {
        bResult = _bQModifie(nRecord, eFlags, eLockIn, pclOld, pclError);
        if (bResult && NAWP_Has(eFlags, NAWP::MARK_READ) && !bRequeteSansCorrection() &&
            !m_pclCurrentRecord->bIsOriginalKept())
            bResult = bSetCurrentRecordRead(0, pclError);
    }
    if (pclOld != nullptr) pclOld->nRelease();
    return bResult;
}

int CNADataAccess::_bQModifie(int64_t nRecord, NA_WRITEPARSEFLAGS eFlags, eNA_LOCKTYPE eLockIn,
                              CNARecordValue* pclOld, CNAError* pclError) {
    CNAStatement* pclStatement = _pclGetWriteStatement();
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    const eNA_LOCKTYPE eLockUsed = static_cast<int32_t>(eLockIn) > 2 ? eLockIn : eLock(2);
    bLockRecord(pclStatement, eLockUsed, nRecord, nullptr, pclError);
    int bResult = 0;
    if (_bOperation(pclStatement, eQT(NAQT::UPDATE), eFlags, pclOld, pclError)) {
        bResult = bSetCurrentRecordRead(0, pclError);
    } else {
        const CNARecordValue* pclCurrent = m_pclCurrentRecord->pclGetCurrentValueNoRef();
        if (pclCurrent != nullptr && pclCurrent->eGetState() == NA_RECORDSTATE_DELETED) {
            // Deleted meanwhile: the record is added again with its identifier.
            if (pclError != nullptr) pclError->Reset();
            if (_bOperation(pclStatement, eQT(NAQT::INSERT), NAWP_Add(eFlags, NAWP::IDAUTO_GIVEN), pclOld,
                            pclError))
                bResult = bSetCurrentRecordRead(0, pclError);
        }
    }
    bUnlockRecord(pclStatement, eLockUsed, nRecord, nullptr, pclError);
    if (static_cast<int32_t>(pclStatement->eGetLockType()) == 1) pclStatement->ResetStatement();
    return bResult;
}

int CNADataAccess::bQSupprime(int64_t nRecord, eNA_LOCKTYPE eLockIn, CNAError* pclError) {
    if (!_bIsValidRecordNumber(nRecord, pclError)) return 0;
    if (m_nAddedRecordSave != -1 && !bRestoreOriginalRecordSave(m_nAddedRecordSave, pclError)) return 0;
    CNAStatement* pclStatement = _pclGetWriteStatement();
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    const eNA_LOCKTYPE eLockUsed = static_cast<int32_t>(eLockIn) > 2 ? eLockIn : eLock(2);
    if (!bLockRecord(pclStatement, eLockUsed, nRecord, nullptr, pclError)) {
        pclStatement->ResetStatement();
        return 0;
    }
    int bResult = _bOperation(pclStatement, eQT(NAQT::DELETE_ONE), NA_WPF_NONE, nullptr, pclError);
    bResult = bUnlockRecord(pclStatement, eLock(1), nRecord, nullptr, pclError) && bResult;
    pclStatement->ResetStatement();
    if (bResult && m_pclCurrentRecord != nullptr) m_pclCurrentRecord->SetDeleted();
    return bResult;
}

int CNADataAccess::bSupprimeTout(CNAError* pclError) {
    _SetAliasNameFromContext();
    if (_bSupprimeTout(pclError)) {
        m_bOpened = 0;
        return 1;
    }
    if (pclError != nullptr) pclError->SetErrorLevel(static_cast<eNAERRORLEVEL>(2));
    return 0;
}

int CNADataAccess::_bSupprimeTout(CNAError* pclError) {
    if (m_pclConnection == nullptr) return 0;
    if (!m_pclConnection->bIsOpen() && !m_pclConnection->bOpen(pclError)) return 0;
    if (m_bSourceIsQuery) return _bSupprimeTout_QSupprime(pclError);
    _Close();
    if (!_bInitCurrentRecord(pclError)) return 0;
    CNAStatement* pclStatement = _pclGetWriteStatement();
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    const int b = _bOperation(pclStatement, eQT(NAQT::DELETE_ALL), NA_WPF_NONE, nullptr, pclError);
    pclStatement->ResetStatement();
    return b;
}

int CNADataAccess::_bSupprimeTout_QSupprime(CNAError* pclError) {
    const wchar_t* pszBest = pszGetBestParseItemName();
    CTString csItem(pszBest != nullptr ? pszBest : L"");
    eNA_LOCKTYPE eOut = eLock(0);
    if (!bQLitxxx(csItem.pszGet(), eDir(NADIR::FIRST), 1, eLock(1), &eOut, NA_WPF_NONE, pclError)) return 0;
    while (true) {
        int bOut = 1;
        if (!bQEndehors(csItem.pszGet(), &bOut, pclError)) return 0;
        if (bOut) return 1;
        if (!bQSupprime(0, eLock(1), pclError)) return 0;
        if (!bQLitxxx(csItem.pszGet(), eDir(NADIR::NEXT), 1, eLock(1), &eOut, NA_WPF_NONE, pclError))
            return 0;
    }
}

int CNADataAccess::_bOperation(CNAStatement* pclStatement, eNAQUERYTYPE eType, NA_WRITEPARSEFLAGS eFlags,
                               CNARecordValue* pclOld, CNAError* pclError) {
    const int32_t nType = static_cast<int32_t>(eType);
    if (bRequeteSansCorrection() && nType >= NAQT::UPDATE && nType <= NAQT::DELETE_ONE) {
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 16, m_pclConnection, pszGetLogicalName(),
                               nullptr, 35);
        return 0;
    }
    const int b = _bBuildAndExecuteQuery(pclStatement, eType, eFlags, pclError);
    if (b && nType != NAQT::SELECT) _NotifyOperation(eType, pclStatement, eFlags, pclOld, pclError);
    return b;
}

int CNADataAccess::_bBuildAndExecuteQuery(CNAStatement* pclStatement, eNAQUERYTYPE eType,
                                          NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    if (pclStatement == nullptr) return 0;
    pclStatement->ResetQuery();
    CNACommand* pclCommand = pclAllocCommand(pclError);
    if (pclCommand == nullptr) return 0;
    pclCommand->AddRef();
    int b = pclStatement->bBuildQuery(eType, pclCommand, eFlags, pclError);
    if (b) {
        if (!pclStatement->bExecute(eFlags, CNAStatement::NA_ST_PREPARE, pclError)) {
            b = _bProcessError(pclCommand, pclStatement, eType, eFlags, pclError);
        } else {
            const int32_t nType = static_cast<int32_t>(eType);
            if (nType == NAQT::UPDATE || nType == NAQT::INSERT) {
                b = _bUpdateRecordAfterInsert(pclStatement, eType, eFlags, pclError);
                if (b && NAWP_Has(eFlags, NAWP::IDAUTO_GIVEN))
                    b = _bUpdateSequenceIdAutoAfterInsert(pclError);
            }
        }
    }
    pclCommand->nRelease();
    return b;
}

int CNADataAccess::_bUpdateRecordAfterInsert(CNAStatement* pclStatement, eNAQUERYTYPE eType,
                                             NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    if (static_cast<int32_t>(eType) == NAQT::UPDATE)
        return pclStatement->bUpdateRecordAfterUpdate(eType, static_cast<int>(eFlags), pclError);
    return pclStatement->bUpdateRecordAfterInsert(eType, static_cast<int>(eFlags), pclError);
}

eNA_ERRORTYPE CNADataAccess::eGetNAErrorType(CNAError* pclError) {
    if (pclError == nullptr) return kTypeNone;
    const eNA_ERRORTYPE eType = pclError->eGetErrorType();
    if (static_cast<int32_t>(eType) > 0) return eType;
    if (m_pclConnection == nullptr) return kTypeNone;
    return m_pclConnection->eGetNAErrorType(static_cast<unsigned>(pclError->dwGetDataBaseErrorCode()));
}

int CNADataAccess::_bProcessError(CNACommand* pclCommand, CNAStatement* pclStatement, eNAQUERYTYPE eType,
                                  NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    const int32_t nKind = static_cast<int32_t>(eGetNAErrorType(pclError));
    switch (nKind) {
        case 1:
        case 2:
        case 4:
        case 7:
            if (pclError != nullptr) pclError->SetErrorType(static_cast<eNA_ERRORTYPE>(nKind));
            return 0;
        case 3: {
            CNAColumn* pclIdAuto =
                m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnIDAutoNoRef() : nullptr;
            if (pclIdAuto != nullptr && _bProcessErrorDuplicateIdAutoSequence(
                                            pclIdAuto, pclCommand, pclStatement, eType, eFlags, pclError)) {
                if (pclError != nullptr) pclError->Reset();
                return 1;
            }
            if (!_bInitErrorDuplicateItemName(eType, pclError) && pclError != nullptr)
                pclError->SetErrorType(static_cast<eNA_ERRORTYPE>(3));
            return 0;
        }
        case 8:
            if (!_bInitErrorNeedItemValueItemName(eType, pclError) && pclError != nullptr)
                pclError->SetErrorType(static_cast<eNA_ERRORTYPE>(8));
            return 0;
        default:
            return 0;
    }
}

int CNADataAccess::_bInitErrorDuplicateItemName(eNAQUERYTYPE eType, CNAError* pclError) {
    INAItemDescription* piItem = piGetDuplicateItem(static_cast<int32_t>(eType) == NAQT::INSERT, pclError);
    if (piItem == nullptr) return 0;
    if (pclError != nullptr) {
        pclError->SetErrorType(static_cast<eNA_ERRORTYPE>(3));
        pclError->SetInfoNames(pszGetLogicalName(), piItem->pszGetName());
    }
    piItem->nExternalRelease();
    return 1;
}

int CNADataAccess::_bInitErrorNeedItemValueItemName(eNAQUERYTYPE, CNAError* pclError) {
    INAItemDescription* piItem = piGetNullItemDesc(0, pclError);
    if (piItem == nullptr) return 0;
    if (pclError != nullptr) {
        pclError->SetErrorType(static_cast<eNA_ERRORTYPE>(8));
        pclError->SetInfoNames(pszGetLogicalName(), piItem->pszGetName());
    }
    piItem->nExternalRelease();
    return 1;
}

int CNADataAccess::__bDuplicateItem(INAItemDescription* piItem, CNAStatement* pclStatement,
                                    CNAError* pclError) {
    if (piItem == nullptr || pclStatement == nullptr || m_pclCurrentRecord == nullptr) return 0;
    CNAFilter* pclFilter = pclStatement->pclAllocFilter();
    if (pclFilter == nullptr) return 0;
    pclFilter->AddRef();
    // A local error object: a failed count must not overwrite the write's error.
    CNAError clLocal;
    CAny clValue;
    CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(piItem);
    int64_t nCount = 0;
    int b = pclColumn != nullptr && pclColumn->bGetCurrentValue(&clValue, 0, &clLocal);
    if (b)
        b = pclFilter->bSetFilter(m_pclCurrentRecord, piItem, &clValue, 1, &clValue, 1, nullptr, 8, &clLocal);
    if (b) {
        pclFilter->ActivateFilter(1);
        pclStatement->_SetFilter(pclFilter);
        b = pclStatement->bGetNbEnr(&nCount, 0, 0, &clLocal);
    }
    pclFilter->nRelease();
    (void)pclError;
    return b && nCount > 0 ? 1 : 0;
}

INAItemDescription* CNADataAccess::piGetDuplicateItem(int bForce, CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return nullptr;
    CNAStatement* pclStatement = pclAllocStatement();
    if (pclStatement == nullptr) return nullptr;
    pclStatement->AddRef();
    if (m_piDescription != nullptr) pclStatement->SetDataSource(m_piDescription);
    pclStatement->SetCurrentRecord(m_pclCurrentRecord);
    INAItemDescription* piFound = nullptr;
    for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn() && piFound == nullptr; ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        if (pclColumn == nullptr) continue;
        INAItemDescription* piItem = pclColumn->piGetItemDesc();
        const CNAItemDescription* pclImported = pclColumn->pclGetImportedItemDesc();
        const bool bUnique =
            (piItem != nullptr && piItem->bUnique()) || (pclImported != nullptr && pclImported->bUnique());
        if (!bUnique || !(bForce || pclColumn->bValueModified(pclError))) continue;
        if (__bDuplicateItem(piItem, pclStatement, pclError)) {
            piFound = piItem;
            piFound->ExternalAddRef();
        }
    }
    pclStatement->nRelease();
    return piFound;
}

int CNADataAccess::bIsDuplicateItem(int bForce, CNAColumn* pclColumn, CNAError* pclError) {
    if (pclColumn == nullptr) return 0;
    INAItemDescription* piItem = pclColumn->piGetItemDesc();
    const CNAItemDescription* pclImported = pclColumn->pclGetImportedItemDesc();
    const bool bUnique =
        (piItem != nullptr && piItem->bUnique()) || (pclImported != nullptr && pclImported->bUnique());
    if (!bUnique || !(bForce || pclColumn->bValueModified(pclError))) return 0;
    CNAStatement* pclStatement = pclAllocStatement();
    if (pclStatement == nullptr) return 0;
    pclStatement->AddRef();
    if (m_piDescription != nullptr) pclStatement->SetDataSource(m_piDescription);
    pclStatement->SetCurrentRecord(m_pclCurrentRecord);
    const int b = __bDuplicateItem(piItem, pclStatement, pclError);
    pclStatement->nRelease();
    return b;
}

INAItemDescription* CNADataAccess::piGetNullItemDesc(int, CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr) return nullptr;
    for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn(); ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        if (pclColumn == nullptr || pclColumn->bIsComposedKey()) break;
        // The server fills an identifier it generates itself: it is never the value that lacks.
        if (pclColumn->bIsIdAuto() && pclColumn->bIsAutoIncrementOnDataBase()) continue;
        if (!pclColumn->bIsNullableOnDataBase() && !pclColumn->bValueDefined(pclError)) {
            INAItemDescription* piItem = pclColumn->piGetItemDesc();
            if (piItem != nullptr) piItem->ExternalAddRef();
            return piItem;
        }
    }
    return nullptr;
}

INAItemDescription* CNADataAccess::pclGetIdAutoItem() const {
    if (m_piDescription == nullptr) return nullptr;
    for (int i = 0; i < m_piDescription->nGetNumItems(); ++i) {
        INAItemDescription* piItem = m_piDescription->piNAGetItem(static_cast<unsigned>(i));
        if (piItem == nullptr) continue;
        const eNA_ITEMTYPE eType = piItem->eNAGetItemType();
        if (eType == NA_IT_IDAUTO || eType == NA_IT_IDAUTO4) return piItem;
        piItem->nExternalRelease();
    }
    return nullptr;
}

int CNADataAccess::_bProcessErrorDuplicateIdAutoSequence(CNAColumn* pclColumn, CNACommand* pclCommand,
                                                         CNAStatement* pclStatement, eNAQUERYTYPE eType,
                                                         NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    if (NAWP_Has(eFlags, NAWP::NO_IDAUTO_RECOVERY) || pclColumn == nullptr ||
        !pclColumn->bIsAutoIncrementOnDataBase())
        return 0;
    CAny clValue;
    int64_t v = 0;
    if (!_bUpdateIdAutoAfterInsertFailure(pclColumn, pclError) || !bIsDuplicateItem(1, pclColumn, pclError) ||
        !pclColumn->bGetCurrentValue(&clValue, 0, pclError) || clValue.bEstNull() ||
        clValue.nGetINT_64(&v) != 0)
        return 0;
    CNAIDAuto* pclIDAuto = pclGetIDAuto(pclError);
    if (pclIDAuto == nullptr) return 0;
    CAny clMax;
    int64_t M = 0;
    const int bMax = pclIDAuto->bGetMaxCurrentValue(this, pclColumn, pclError, &clMax);
    pclIDAuto->nRelease();
    if (!bMax) return 0;
    if (!clMax.bEstNull() && clMax.nGetINT_64(&M) != 0) return 0;
    if (M + 1 < v) return 0;
    if (_bRestartSequenceIdAuto(pclColumn, M + 1, pclError)) {
        const int b =
            pclStatement->bExecuteDirectNewCommand(pclCommand, eFlags, CNAStatement::NA_ST_PREPARE, pclError);
        if (b) _bUpdateRecordAfterInsert(pclStatement, eType, eFlags, pclError);
        return b;
    }
    CAny clNext;
    naccess::SetInt64(&clNext, M + 1);
    if (!pclColumn->bSetValue(&clNext, 0, pclError)) return 0;
    return _bBuildAndExecuteQuery(pclStatement, eType, NAWP_Add(eFlags, NAWP::IDAUTO_SET_BY_DRIVER),
                                  pclError);
}

CNAIDAuto* CNADataAccess::pclGetIDAuto(CNAError* pclError) {
    if (m_pclIDAuto == nullptr) {
        m_pclIDAuto = _pclAllocIDAuto();
        if (m_pclIDAuto == nullptr) {
            naccess::SetNoMemory(pclError);
            return nullptr;
        }
        m_pclIDAuto->AddRef();
    }
    m_pclIDAuto->AddRef();
    return m_pclIDAuto;
}

int CNADataAccess::bSetNewAutoId(CNAError* pclError) {
    CNAColumn* pclColumn =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnIDAutoNoRef() : nullptr;
    if (pclColumn == nullptr) return 1;
    CNAIDAuto* pclIDAuto = pclGetIDAuto(pclError);
    if (pclIDAuto == nullptr) return 0;
    CAny clValue;
    int b = pclIDAuto->bGetNextValue(this, pclColumn, pclError, &clValue);
    pclIDAuto->nRelease();
    if (b) b = pclColumn->bSetValue(&clValue, 0, pclError);
    return b;
}

int CNADataAccess::_bUpdateSequenceIdAutoAfterInsert(CNAError* pclError) {
    CNAColumn* pclColumn =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnIDAutoNoRef() : nullptr;
    if (pclColumn == nullptr) return 1;
    CAny clValue;
    int64_t v = 0;
    if (!pclColumn->bGetCurrentValue(&clValue, 0, nullptr) || clValue.bEstNull() ||
        clValue.nGetINT_64(&v) != 0)
        return 1;
    return _bRestartSequenceIdAuto(pclColumn, v + 1, pclError);
}

int CNADataAccess::_bRestartSequenceIdAuto(CNAColumn* pclColumn, int64_t nValue, CNAError* pclError) {
    CTString csQuery;
    if (!_bGetQueryRestartSequenceIdAuto(&csQuery, pclColumn, nValue, pclError)) return 0;
    return m_pclConnection != nullptr && m_pclConnection->bExecuteQueryNoResult(pclError, csQuery.pszGet());
}

int CNADataAccess::bSetNextOperation(eNA_OPERATION eOperation, CNAError* pclError) {
    m_eNextOperation = eOperation;
    if (m_pclTableCache == nullptr) return 1;
    const int32_t nOperation = static_cast<int32_t>(eOperation);
    if (nOperation == 2) return m_pclTableCache->pclGetFullCache(pclError) != nullptr ? 1 : 0;
    if (nOperation != 1 && nOperation != 3) return 1;
    // An add or a modify goes into the whole cache: it must be complete first.
    if (m_pclTableCache->pclGetFullCache(pclError) != nullptr && m_pclTableCache->bCacheCompleted()) return 1;
    if (pclError == nullptr) return 0;
    if (pclError->eGetErrorLevel() == NA_ERRORLEVEL_NONE)
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 21, m_pclConnection, pszGetLogicalName(),
                               nullptr, 55, pszGetLogicalName());
    else
        pclError->AddUserMessageFirst(25667, pszGetLogicalName());
    return 0;
}

void CNADataAccess::_NotifyOperation(eNAQUERYTYPE eType, CNAStatement* pclStatement,
                                     NA_WRITEPARSEFLAGS eFlags, CNARecordValue* pclOld, CNAError* pclError) {
    const int32_t nType = static_cast<int32_t>(eType);
    // The row of the written record in the table cache's whole cache, -1 when it has none.
    int nRow = -1;
    CNARecordCache* pclFull = m_pclTableCache != nullptr && m_pclTableCache->bCacheCompleted()
                                  ? m_pclTableCache->pclGetFullCacheNoRef()
                                  : nullptr;
    if (nType == NAQT::INSERT && m_pclTableCache != nullptr && m_pclCurrentRecord != nullptr) {
        CNARecordCache* pclCache = m_pclTableCache->pclGetFullCache(pclError);
        if (pclCache != nullptr)
            nRow = pclCache->nAjoute(m_pclCurrentRecord->pclGetCurrentValueNoRef(), pclError);
    } else if (nType == NAQT::DELETE_ONE && m_pclCurrentRecord != nullptr &&
               m_pclCurrentRecord->pclGetOriginalValueNoRef() != nullptr) {
        m_pclRecordSaves->nSetRecordState(
            m_pclCurrentRecord->pclGetOriginalValueNoRef()->pclGetRecordIdNoRef(), NA_RECORDSTATE_DELETED);
        if (pclFull != nullptr) nRow = nSetRecordDeletedInCache(pclFull);
    } else if (nType == NAQT::UPDATE) {
        nUpdateRecordInCache(eFlags, m_pclRecordSaves, pclError);
        _vUpdateRecordInCacheLock(eFlags, pclError);
        if (pclFull != nullptr) nRow = nUpdateRecordInCache(eFlags, pclFull, pclError);
    }
    unsigned nPosition = 0;
    CNAStatement* pclEach = nullptr;
    CTTableau<CNAStatement*> tabStatements(16, 30);
    while (m_ptabStatements->bParseTable(&nPosition, 0, &pclEach, nullptr)) {
        pclEach->AddRef();
        tabStatements.Ajoute(&pclEach);
    }
    for (int i = 0; i < tabStatements.nGetNbElement(); ++i) {
        tabStatements[i]->OnNotifyOperation(eType, nRow, pclStatement, eFlags, pclOld, pclError);
        tabStatements[i]->nRelease();
    }
}

void CNADataAccess::NotifyOperation(eNAQUERYTYPE eType, CNAStatement* pclStatement, NA_WRITEPARSEFLAGS eFlags,
                                    CNAError* pclError) {
    _NotifyOperation(eType, pclStatement, eFlags, nullptr, pclError);
}

int CNADataAccess::nUpdateRecordInCache(NA_WRITEPARSEFLAGS eFlags, CNARecordCache* pclCache,
                                        CNAError* pclError) {
    if (pclCache == nullptr || m_pclCurrentRecord == nullptr) return -1;
    return pclCache->nOnNotifyOperation(eQT(NAQT::UPDATE), m_pclCurrentRecord->pclGetCurrentValueNoRef(),
                                        m_pclCurrentRecord->pclGetOriginalValueNoRef(),
                                        static_cast<unsigned>(eFlags), 0, pclError);
}

int CNADataAccess::nSetRecordDeletedInCache(CNARecordCache* pclCache) {
    if (pclCache == nullptr || m_pclCurrentRecord == nullptr ||
        m_pclCurrentRecord->pclGetOriginalValueNoRef() == nullptr)
        return -1;
    return pclCache->nSetRecordState(m_pclCurrentRecord->pclGetOriginalValueNoRef()->pclGetRecordIdNoRef(),
                                     NA_RECORDSTATE_DELETED);
}

// ---- Positions
// -------------------------------------------------------------------------------------------------

int CNADataAccess::bQSauvePosition(int* pnId, const wchar_t* pszItem, eNAPOSITION eMode, CNAError* pclError) {
    return _bGetPosition(pnId, pszItem, eMode, pclError);
}

int CNADataAccess::_bGetPosition(int* pnId, const wchar_t* pszItem, eNAPOSITION eMode, CNAError* pclError) {
    CNAPosition* pclPosition = pclAllocPosition();
    if (pclPosition == nullptr) {
        naccess::SetNoMemory(pclError);
        return 0;
    }
    pclPosition->AddRef();
    pclPosition->SetItem(pszItem);
    CNAStatement* pclStatement = _pclFindStatement(pszItem);
    if (pclStatement == nullptr) pclStatement = _pclInitStatement(pszItem);
    if (pclStatement == nullptr) {
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 3, m_pclConnection, pszGetLogicalName(), pszItem,
                               7, pszGetLogicalName());
        pclPosition->nRelease();
        return 0;
    }
    CStatementRef clStatement(pclStatement);
    int b = pclStatement->bGetPosition(pclPosition, eMode, pclError);
    if (b && m_nAddedRecordSave != -1)
        pclPosition->SetRecordSaveID_VerrueQAjouteQLit(this, m_nAddedRecordSave);
    if (b) {
        const int nId = ms_nPositionID;
        b = m_ptabPositions->bAjoute(nId, pclPosition) ? 1 : 0;
        if (b) {
            b = pclStatement->bAddSavedPosition(nId, pclPosition);
            ++ms_nPositionID;
            if (pnId != nullptr) *pnId = nId;
        }
    }
    pclPosition->nRelease();
    return b;
}

int CNADataAccess::bQRetourPosition(int nId, wchar_t* pszItem, int bKeep, eNAPOSITION eMode,
                                    CNAError* pclError) {
    return _bSetPosition(pszItem, nId, bKeep, eMode, pclError);
}

int CNADataAccess::_bSetPosition(wchar_t* pszItem, int nId, int bKeep, eNAPOSITION eMode,
                                 CNAError* pclError) {
    CNAPosition* pclPosition = _pclFindPosition(nId);
    if (pclPosition == nullptr) {
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 2, m_pclConnection, pszGetLogicalName(), nullptr,
                               11);
        return 0;
    }
    if (pszItem != nullptr) STR_nCopy(pszItem, 256, pclPosition->pszGetItem(), -1);
    const int b = _bRestorePositionStatement(pclPosition, eMode, pclError);
    pclPosition->nRelease();
    if (!bKeep) _FreePosition(nId);
    return b;
}

int CNADataAccess::_bRestorePositionStatement(CNAPosition* pclPosition, eNAPOSITION eMode,
                                              CNAError* pclError) {
    CNAStatement* pclStatement = pclPosition->pclGetStatementNoRef();
    if (pclStatement == nullptr) return 0;
    m_pclCurrentStatement = pclStatement;
    if (!pclStatement->bSetPosition(pclPosition, eMode, pclError)) return 0;
    CNARecordValue* pclCurrent =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetCurrentValueNoRef() : nullptr;
    if (pclCurrent != nullptr) pclCurrent->SetState(NA_RECORDSTATE_NORMAL);
    if (m_nAddedRecordSave != -1) m_pclRecordSaves->nReleaseRecordSave(m_nAddedRecordSave);
    m_nAddedRecordSave = pclPosition->nGetAddReadRecordSaveId();
    if (m_nAddedRecordSave == -1) return 1;
    m_pclRecordSaves->AddRefRecordSave(m_nAddedRecordSave);
    if (!bRestoreOriginalRecordSave(m_nAddedRecordSave, pclError)) return 0;
    return bCopyOriginalRecordToCurrentRecord(pclError);
}

CNAPosition* CNADataAccess::_pclFindPosition(int nId) {
    return m_ptabPositions->pRecherche(nId);
}

void CNADataAccess::_FreePosition(int nId) {
    CNAPosition* pclPosition = nullptr;
    if (!m_ptabPositions->bDeleteElement(nId, &pclPosition, nullptr) || pclPosition == nullptr) return;
    CNAStatement* pclStatement = pclPosition->pclGetStatementNoRef();
    if (pclStatement != nullptr) pclStatement->bRemoveSavedPosition(nId);
    pclPosition->nRelease();
}

void CNADataAccess::QLiberePosition(int nId) {
    _FreePosition(nId);
}

int CNADataAccess::_bDeleteAllSavedPosition() {
    CTTableau<int32_t> tabIds(16, 30);
    unsigned nPosition = 0;
    int nId = 0;
    while (m_ptabPositions->bParseTable(&nPosition, 0, nullptr, &nId)) tabIds.Ajoute(&nId);
    for (int i = 0; i < tabIds.nGetNbElement(); ++i) _FreePosition(tabIds[i]);
    return 1;
}

int CNADataAccess::nGetPositionCount() const {
    return static_cast<int>(m_ptabPositions->dwGetNumElement());
}

int CNADataAccess::bCompareTablePosition(int nId1, int nId2, int* pbEqual, CNAError* pclError) {
    if (nId1 == nId2) {
        if (pbEqual != nullptr) *pbEqual = 1;
        return 1;
    }
    CNAPosition* pclA = _pclFindPosition(nId1);
    if (pclA == nullptr) {
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 19, m_pclConnection, pszGetLogicalName(),
                               nullptr, 11);
        return 0;
    }
    CNAPosition* pclB = _pclFindPosition(nId2);
    if (pclB == nullptr) {
        pclA->nRelease();
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 20, m_pclConnection, pszGetLogicalName(),
                               nullptr, 11);
        return 0;
    }
    int bEqual = 0;
    const int b = _bCompareTablePosition(pclA, pclB, &bEqual, pclError);
    if (pbEqual != nullptr) *pbEqual = bEqual;
    pclA->nRelease();
    pclB->nRelease();
    return b;
}

int CNADataAccess::_bCompareTablePosition(CNAPosition* pclA, CNAPosition* pclB, int* pbEqual,
                                          CNAError* pclError) {
    *pbEqual = 0;
    if (pclA->pclGetStatementNoRef() != nullptr &&
        pclA->pclGetStatementNoRef() == pclB->pclGetStatementNoRef()) {
        if (pclA->nGetRowId() != -1 && pclB->nGetRowId() != -1) {
            *pbEqual = pclA->nGetRowId() == pclB->nGetRowId() ? 1 : 0;
            return 1;
        }
        if (!_bCheckRecordSaveID(pclA, pclB, pbEqual, pclError)) _bCheckReccordId(pclA, pclB, pbEqual);
        return 1;
    }
    _bCheckRecordSaveID(pclA, pclB, pbEqual, pclError);
    return 1;
}

int CNADataAccess::_bCheckRowId(CNAPosition* pclA, CNAPosition* pclB, int* pbEqual) {
    if (pclA->nGetRowId() == -1 || pclB->nGetRowId() == -1) return 0;
    *pbEqual = pclA->nGetRowId() == pclB->nGetRowId() ? 1 : 0;
    return 1;
}

int CNADataAccess::_bGetItemValueInRecordSave(CAny* pclValue, int nSave, INAItemDescription* piItem,
                                              CNAError* pclError) {
    auto* pclRecordValue = new (std::nothrow) CNARecordValue();
    if (pclRecordValue == nullptr) return 0;
    pclRecordValue->AddRef();
    const int b =
        bCopySaveToRecord(nSave, pclRecordValue, pclError) && pclRecordValue->bGetItemValue(pclValue, piItem);
    pclRecordValue->nRelease();
    return b;
}

int CNADataAccess::_bCheckRecordSaveID(CNAPosition* pclA, CNAPosition* pclB, int* pbEqual,
                                       CNAError* pclError) {
    const int nA =
        pclA->nGetAddReadRecordSaveId() != -1 ? pclA->nGetAddReadRecordSaveId() : pclA->nGetRecordSaveId();
    const int nB =
        pclB->nGetAddReadRecordSaveId() != -1 ? pclB->nGetAddReadRecordSaveId() : pclB->nGetRecordSaveId();
    if (nA == -1 || nB == -1) return 0;
    if (nA == nB) {
        *pbEqual = 1;
        return 1;
    }
    INAItemDescription* piBest = piGetBestParseItemDesc();
    if (piBest == nullptr) return 0;
    int bAnswer = 0;
    if (piBest->bUnique()) {
        CAny clA;
        CAny clB;
        if (_bGetItemValueInRecordSave(&clA, nA, piBest, pclError) &&
            _bGetItemValueInRecordSave(&clB, nB, piBest, pclError)) {
            if (clA.bEstNull() && clB.bEstNull()) {
                bAnswer = 0;
            } else if (clA.bEstNull() || clB.bEstNull()) {
                *pbEqual = 0;
                bAnswer = 1;
            } else {
                int bEqual = 0;
                if (naccess::bValuesEqual(&clA, &clB, &bEqual)) {
                    *pbEqual = bEqual;
                    bAnswer = 1;
                }
            }
        }
    }
    piBest->nExternalRelease();
    return bAnswer;
}

int CNADataAccess::bQPositionne(const wchar_t* pszItem, unsigned nValue, eNA_PRECISION ePrecision,
                                NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    CNAStatement* pclStatement = _pclFindStatement(pszItem);
    if (pclStatement == nullptr) return 1;
    CStatementRef clStatement(pclStatement);
    if (!pclStatement->bQPositionne(nValue, ePrecision, eFlags, pclError)) return 0;
    return bSetCurrentRecordRead(0, pclError);
}

int CNADataAccess::bQPositionCourante(int* pnValue, const wchar_t* pszItem, eNA_PRECISION ePrecision,
                                      CNAError* pclError) {
    CNAStatement* pclStatement = _pclFindStatement(pszItem);
    if (pclStatement != nullptr && pclStatement->bParseStarted()) {
        const int b = pclStatement->bQPositionCourante(pnValue, ePrecision, pclError);
        pclStatement->nRelease();
        return b;
    }
    if (pclStatement != nullptr) pclStatement->nRelease();
    if (pnValue != nullptr) *pnValue = -1;
    CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 1, m_pclConnection, pszGetLogicalName(), pszItem, 7,
                           pszGetLogicalName());
    return 0;
}

// ---- Filters
// ----------------------------------------------------------------------------------------------------

void CNADataAccess::SetLatestFilter(CNAFilter* pclFilter) {
    if (pclFilter != nullptr) pclFilter->AddRef();
    if (m_pclLatestFilter != nullptr) m_pclLatestFilter->nRelease();
    m_pclLatestFilter = pclFilter;
}

void CNADataAccess::_DesactivateAllFilter() {
    unsigned nPosition = 0;
    CNAStatement* pclStatement = nullptr;
    while (m_ptabStatements->bParseTable(&nPosition, 0, &pclStatement, nullptr))
        pclStatement->DesactivateFilter();
}

int CNADataAccess::bQFiltre(const wchar_t* pszItem, const CAny* pclLow, int nLow, const CAny* pclHigh,
                            int nHigh, ISQLParserInformation* piQuery, CNAError* pclError) {
    CNAStatement* pclStatement = _pclGetNewItemStatement(pszItem, eDir(NADIR::FIRST), NA_WPF_NONE);
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    const int b = pclStatement->bSetFilter(pszItem, pclLow, nLow, pclHigh, nHigh, piQuery, pclError);
    if (b) {
        _DesactivateAllFilter();
        SetLatestFilter(pclStatement->pclActivateFilter());
    }
    return b;
}

int CNADataAccess::bQFiltre(ISQLParserInformation* piQuery, wchar_t* pszItem, CNAError* pclError) {
    if (!bFindBestItem(piQuery, pszItem, pclError)) return 0;
    return bQFiltre(pszItem, nullptr, 0, nullptr, 0, piQuery, pclError);
}

int CNADataAccess::bFindBestItem(ISQLParserInformation*, wchar_t* pszItem, CNAError* pclError) {
    // The runtime's list of the condition's items is not reachable through the parsed query: the
    // best browse item of the description is the choice.
    const wchar_t* pszBest = pszGetBestParseItemName();
    if (bEmpty(pszBest)) {
        CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 9, m_pclConnection, pszGetLogicalName(), nullptr,
                               17);
        return 0;
    }
    if (pszItem != nullptr) STR_nCopy(pszItem, 256, pszBest, -1);
    return 1;
}

int CNADataAccess::bQActiveFiltre(const wchar_t* pszItem, CNAError* pclError) {
    if (m_pclLatestFilter != nullptr) m_pclLatestFilter->ActivateFilter(1);
    CNAStatement* pclStatement = _pclFindStatement(pszItem);
    if (pclStatement == nullptr) return 1;
    CStatementRef clStatement(pclStatement);
    if (pclStatement->bParseStarted() && pclStatement->eParseNeedUpdate() == CNAStatement::PNU_NONE)
        return pclStatement->bSetParseNeedUpdate(CNAStatement::PNU_RELOCATE, pclError);
    return 1;
}

int CNADataAccess::bQDesactiveFiltre(const wchar_t* pszItem) {
    CNAStatement* pclStatement = _pclFindStatement(pszItem);
    if (pclStatement == nullptr) return 1;
    pclStatement->DesactivateFilter();
    pclStatement->nRelease();
    return 1;
}

// ---- Counts
// -----------------------------------------------------------------------------------------------------

int CNADataAccess::bQNbEnr(int64_t* pnCount, CNAError* pclError, unsigned nMode, NA_WRITEPARSEFLAGS eFlags) {
    return bGetNbEnr(pnCount, pclError, nMode, eFlags, m_pclCurrentStatement, eDir(-1));
}

int CNADataAccess::_bGetNbEnrOptimized(int64_t* pnCount, unsigned, NA_WRITEPARSEFLAGS eFlags,
                                       CNAStatement* pclStatement, eNA_PARSEDIRECTION eDirection,
                                       CNAError* pclError) {
    if (bRequeteSansCorrection() &&
        (m_pclTableCache == nullptr || m_pclTableCache->pclGetFullCache(pclError) == nullptr))
        return 0;
    if (static_cast<int32_t>(eDirection) != -1) return 0;
    if (m_pclTableCache != nullptr &&
        (m_pclTableCache->bCacheCompleted() ||
         (m_bSourceIsQuery && m_pclConnection != nullptr && !m_pclConnection->bSupportSubQuery()))) {
        // The whole result is on the client: its active rows are the count.
        CNAFilterSave* pclAtStart = pclStatement != nullptr ? pclStatement->pclGetFilterAtStart() : nullptr;
        if (pclStatement != nullptr &&
            (pclAtStart == nullptr || pclAtStart->bFilterEquals(pclStatement->pclGetFilter())) &&
            (!pclStatement->bExistFilter() || NAWP_Has(pclStatement->eGetParseFlags(), NAWP::KEEP_FILTER))) {
            *pnCount = m_pclTableCache->llGetRecordNbrActive(pclError);
            return 1;
        }
    }
    if (pclStatement == nullptr) return 0;
    int64_t nCount = 0;
    if (pclStatement->bGetNbEnrCurrentParse(&nCount, static_cast<unsigned>(eFlags),
                                            !NAWP_Has(eFlags, NAWP::KEEP_FILTER)) == 1) {
        *pnCount = nCount;
        return 1;
    }
    return 0;
}

int CNADataAccess::bGetNbEnr(int64_t* pnCount, CNAError* pclError, unsigned nMode, NA_WRITEPARSEFLAGS eFlags,
                             CNAStatement* pclStatement, eNA_PARSEDIRECTION eDirection) {
    if (pnCount == nullptr) return 0;
    if ((nMode & 0x10) == 0) {
        *pnCount = 0;
        return 1;
    }
    const int bPending = m_bQueryBrowsePending;
    const int bOptimized = _bGetNbEnrOptimized(pnCount, nMode, eFlags, pclStatement, eDirection, pclError);
    m_bQueryBrowsePending = bPending;
    if (bOptimized) return 1;

    CNAStatement* pclWrite = _pclGetWriteStatement();
    if (pclWrite == nullptr) return 0;
    CStatementRef clWrite(pclWrite);
    pclWrite->DesactivateRechercheUserAndInternal();
    pclWrite->DesactivateFilter();
    const int32_t nDirection = static_cast<int32_t>(eDirection);
    INAItemDescription* piItem = nullptr;
    CNARecordValue* pclSavedBuffer = nullptr;
    if (pclStatement != nullptr) {
        if (NAWP_Has(eFlags, NAWP::KEEP_FILTER) && pclStatement->pclGetFilter() != nullptr) {
            CNAFilter* pclClone = pclStatement->pclGetFilter()->pclCloneFilter();
            if (pclClone != nullptr) {
                pclClone->AddRef();
                pclWrite->_SetFilter(pclClone);
                pclClone->nRelease();
            }
        }
        if (nDirection == -1)
            return pclWrite->bGetNbEnr(pnCount, nMode, !NAWP_Has(eFlags, NAWP::KEEP_FILTER), pclError);
        piItem = piGetItemDescription(pclStatement->pszGetParseItemName());
        CNARecordValue* pclStmtOriginal = pclStatement->pclGetStmtOriginalRecord(nullptr);
        if (pclStmtOriginal != nullptr && pclStmtOriginal->pclGetNAKQRecord() != nullptr &&
            m_pclCurrentRecord != nullptr && m_pclCurrentRecord->pclGetCurrentValueNoRef() != nullptr) {
            pclSavedBuffer = m_pclCurrentRecord->pclGetCurrentValueNoRef()->pclGetClone(
                CNARecordValue::COPY_RECORD, pclError);
            if (pclSavedBuffer != nullptr) {
                pclSavedBuffer->AddRef();
                m_pclCurrentRecord->pclGetCurrentValueNoRef()->bCopyNAKQRecord(
                    pclStmtOriginal->pclGetNAKQRecord(), pclError);
            }
        }
    } else {
        if (nDirection == -1) return pclWrite->bGetNbEnr(pnCount, nMode, 1, pclError);
        piItem = piGetBestParseItemDesc();
    }
    int b = 0;
    CNARecherche* pclSearch = pclWrite->pclGetRecherche();
    const CHeldRef<CNARecherche> clSearch(pclSearch);
    if (pclSearch != nullptr && piItem != nullptr) {
        pclWrite->PrepareInternalSearch();
        if (pclSearch->bRechercheEnreg(m_pclCurrentRecord, piItem, eDir(NADIR::FIRST), 0, nullptr,
                                       pclError)) {
            if (nDirection == NADIR::NEXT) pclWrite->bSetContinueParcours(eDir(NADIR::FIRST));
            if (nDirection == NADIR::PREVIOUS) pclWrite->bSetContinueParcours(eDir(NADIR::LAST));
            b = pclWrite->bGetNbEnr(pnCount, nMode, 0, pclError);
        }
        pclWrite->AnnuleRecherche();
    }
    if (pclSavedBuffer != nullptr) {
        m_pclCurrentRecord->pclGetCurrentValueNoRef()->bCopyNAKQRecord(pclSavedBuffer->pclGetNAKQRecord(),
                                                                       nullptr);
        pclSavedBuffer->nRelease();
    }
    if (piItem != nullptr) piItem->nExternalRelease();
    return b;
}

// ---- Query sources
// --------------------------------------------------------------------------------------------

int CNADataAccess::bRequeteSansCorrection() const {
    return m_bSourceIsQuery && (m_dwQueryMode & NAQM::AS_WRITTEN) != 0;
}
int CNADataAccess::bRequeteAutoriseModifierFichier() const {
    return !m_bSourceIsQuery || (m_dwQueryMode & NAQM::MAY_MODIFY) != 0;
}
int CNADataAccess::bRequeteAPreparer() const {
    return m_bSourceIsQuery && (m_dwQueryMode & NAQM::PREPARE) != 0;
}
int CNADataAccess::bQueryResultsetLimited() const {
    if (!m_bSourceIsQuery || bRequeteSansCorrection() || m_pclSourceQuery == nullptr) return 0;
    return m_pclSourceQuery->bQueryResultsetLimited(m_pclConnection);
}
int CNADataAccess::bSourceIsQueryOnMultipleTables() const {
    return m_bSourceIsQuery && m_pclSourceQuery != nullptr && m_pclSourceQuery->nGetFichierFromNbr() > 1;
}
eNAQUERYTYPE CNADataAccess::eSourceQueryType() const {
    if (m_pclSourceQuery == nullptr) return eQT(0);
    return CNACommand::eConvertTypeQuery(static_cast<eTYPEREQUETE>(m_pclSourceQuery->nGetQueryType()));
}
int CNADataAccess::bSameQuery(ISQLParserInformation* piQuery) const {
    if (m_pclSourceQuery == nullptr || piQuery == nullptr) return 0;
    const wchar_t* pszHeld = m_pclSourceQuery->pszGetRequete();
    const wchar_t* pszGiven = piQuery->pszGetRequete();
    return STR_nCompareW(pszHeld != nullptr ? pszHeld : L"", pszGiven != nullptr ? pszGiven : L"", 1) == 0
               ? 1
               : 0;
}
int CNADataAccess::bQPrepareRequeteCalled() const {
    return m_bSourceIsQuery && m_pclSourceQuery != nullptr ? m_pclSourceQuery->bQPrepareRequeteCalled() : 0;
}

void CNADataAccess::_SetExecutionStatement(CNAStatement* pclStatement) {
    if (pclStatement != nullptr) pclStatement->AddRef();
    if (m_pclExecutionStatement != nullptr) m_pclExecutionStatement->nRelease();
    m_pclExecutionStatement = pclStatement;
}

void CNADataAccess::_RAZPrepare() {
    m_dwQueryMode &= ~NAQM::PREPARE;
}

void CNADataAccess::_FreeQueryParserInfo() {
    if (m_pclSourceQuery != nullptr) m_pclSourceQuery->nRelease();
    m_pclSourceQuery = nullptr;
}

int CNADataAccess::bExecuteQuery(int* pbHasItems, const wchar_t* pszQuery, ISQLParserInformation* piQuery,
                                 eNA_QUERYMODE eMode, const INAQueryExecution* piExecution,
                                 CNAError* pclError) {
    return _bExecuteQuery(pbHasItems, pszQuery, eMode, nullptr, piQuery, piExecution, pclError);
}

int CNADataAccess::bExecuteQueryInternal(CNAStatement** ppclOut, const wchar_t* pszName,
                                         const wchar_t* pszSQL, CNAError* pclError) {
    if (ppclOut != nullptr) *ppclOut = nullptr;
    int bHasItems = 0;
    if (!_bExecuteQuery(&bHasItems, pszName, static_cast<eNA_QUERYMODE>(NAQM::INTERNAL), pszSQL, nullptr,
                        nullptr, pclError))
        return 0;
    if (bHasItems && ppclOut != nullptr && m_pclCurrentStatement != nullptr) {
        m_pclCurrentStatement->AddRef();
        *ppclOut = m_pclCurrentStatement;
    }
    return 1;
}

int CNADataAccess::_bExecuteQuery(int* pbHasItems, const wchar_t* pszName, eNA_QUERYMODE eMode,
                                  const wchar_t* pszSQL, ISQLParserInformation* piQuery,
                                  const INAQueryExecution* piExecution, CNAError* pclError) {
    int bHasItems = 0;
    const uint32_t dwMode = static_cast<uint32_t>(eMode);
    const int bPrepared =
        (dwMode & NAQM::PREPARE) != 0 ? 0 : (m_bSourceIsQuery ? bQPrepareRequeteCalled() : 0);
    if (m_pclConnection == nullptr) return 0;
    if (!m_pclConnection->bIsOpen() && !m_pclConnection->bOpen(pclError)) return 0;
    CNACommand* pclCommand = nullptr;
    CTString csBrowseItem;
    if (bPrepared) {
        m_dwQueryMode &= ~NAQM::PREPARE;
    } else if (!_bInitQuery(&pclCommand, &csBrowseItem, pszName, eMode, pszSQL, piQuery, piExecution,
                            pclError)) {
        return 0;
    }
    int b = 1;
    if ((m_dwQueryMode & NAQM::AS_WRITTEN) != 0 || csBrowseItem.nTaille() == 0) {
        CNAStatement* pclStatement = nullptr;
        b = _bExecuteQuery(&pclStatement, pclCommand, csBrowseItem.pszGet(), bPrepared, eMode, pclError);
        if (b) b = _bInitQueryParse(&bHasItems, pclStatement, csBrowseItem.pszGet(), eMode, pclError);
        if (pclStatement != nullptr) pclStatement->nRelease();
    } else {
        bHasItems = m_piDescription != nullptr && m_piDescription->nGetNumItems() > 0 ? 1 : 0;
    }
    if (pclCommand != nullptr) pclCommand->nRelease();
    if (pbHasItems != nullptr) *pbHasItems = bHasItems;
    return b;
}

int CNADataAccess::_bSetQuery(int bIsQuery, const wchar_t* pszName, ISQLParserInformation* piQuery,
                              eNA_QUERYMODE eMode, CNAError* pclError) {
    CSQLParserInfo* pclKeep = nullptr;
    if (bIsQuery && piQuery != nullptr && m_pclSourceQuery != nullptr &&
        m_pclSourceQuery->piGetInfoNoRef() == piQuery) {
        pclKeep = m_pclSourceQuery;
        pclKeep->AddRef();
    }
    m_bSourceIsQuery = bIsQuery;
    _ResetDataAccess();
    uint32_t dwMode = static_cast<uint32_t>(eMode);
    if (bIsQuery && piQuery != nullptr) {
        const int nCodePage = m_pclConnection != nullptr ? m_pclConnection->nGetConnectionCodePage() : -2;
        const wchar_t* pszText = piQuery->pszGetRequete();
        if ((dwMode & NAQM::AS_WRITTEN) != 0 && nCodePage != -2 && nCodePage != 65001 && pszText != nullptr &&
            !bAnsiCompatible(pszText, static_cast<UINT>(nCodePage))) {
            CNAError::g_AddErrorIE(
                pclError, kTypeNone, kSource, 26, m_pclConnection, nullptr, nullptr, 77,
                pszName != nullptr ? pszName : L"", nCodePage, m_pclConnection->pszGetLogicalConnectionName(),
                m_pclConnection->pszGetDefaultDataBase(), m_pclConnection->pszGetDataBase());
            if (pclError != nullptr) pclError->AddDebugMessageNoFormatFirst(pszText);
            if (pclKeep != nullptr) pclKeep->nRelease();
            return 0;
        }
        if (pclKeep != nullptr) {
            m_pclSourceQuery = pclKeep;
            pclKeep = nullptr;
        } else {
            INAQueryParametersValue* piValues =
                m_pclTable != nullptr ? m_pclTable->piGetQueryBindVariableNoRef() : nullptr;
            m_pclSourceQuery = new (std::nothrow) CSQLParserInfo(piQuery, piValues, 0);
            if (m_pclSourceQuery == nullptr) {
                naccess::SetNoMemory(pclError);
                return 0;
            }
            m_pclSourceQuery->AddRef();
        }
    } else if (bIsQuery) {
        dwMode |= NAQM::AS_WRITTEN;
    }
    if (pclKeep != nullptr) pclKeep->nRelease();
    if (bIsQuery) {
        m_dwQueryMode = dwMode;
        if ((dwMode & NAQM::AS_WRITTEN) == 0 && m_pclSourceQuery != nullptr) {
            CTString csText(m_pclSourceQuery->pszGetRequete());
            csText.Majuscule();
            if (csText.nPos(L" JOIN ", 0) > 0) m_dwQueryMode |= NAQM::HAS_JOIN;
        }
    } else {
        m_dwQueryMode = 0;
    }
    _SetExecutionStatement(nullptr);
    return 1;
}

int CNADataAccess::_bInitQuery(CNACommand** ppclCommand, CTString* pcsBrowseItem, const wchar_t* pszName,
                               eNA_QUERYMODE eMode, const wchar_t* pszSQL, ISQLParserInformation* piQuery,
                               const INAQueryExecution* piExecution, CNAError* pclError) {
    *ppclCommand = nullptr;
    if (!_bSetQuery(1, pszName, piQuery, eMode, pclError)) return 0;
    CNADataSourceDescription* pclDescription = _pclAllocDataSource(m_pclConnection);
    if (pclDescription == nullptr) {
        naccess::SetNoMemory(pclError);
        return 0;
    }
    pclDescription->SetLogicalName(pszName != nullptr ? pszName : L"");
    pclDescription->SetDBName(pszName != nullptr ? pszName : L"");
    _SetDataSource(pclDescription);
    const int32_t nKind = m_pclSourceQuery != nullptr ? m_pclSourceQuery->nGetQueryType() : 0;
    if (!bRequeteSansCorrection() && (nKind == 1 || nKind == 2)) {
        const int bComplete = pclDescription->bCompleteDescription(m_pclSourceQuery, pclError);
        const int bRecord = bComplete && _bInitCurrentRecord(pclError);
        uint32_t dwFlags = 0x20000;
        CTString csOutput;
        auto* piExec = const_cast<INAQueryExecution*>(piExecution);
        const wchar_t* pszWanted = piExec != nullptr ? piExec->pszGetRubriqueParcours() : nullptr;
        if (piExec != nullptr && !bEmpty(pszWanted) &&
            m_pclSourceQuery->piEnumRubriqueOUT(pszWanted) != nullptr) {
            csOutput.Set(pszWanted);
            dwFlags = piExec->dwGetFlagsLecture() + 0x4000;
        } else {
            const wchar_t* pszBest = m_pclSourceQuery->pszGetBestParseItem();
            if (bEmpty(pszBest)) pszBest = pszGetBestParseItemName();
            csOutput.Set(pszBest != nullptr ? pszBest : L"");
            dwFlags = piExec != nullptr ? piExec->dwGetFlagsLecture() + 0x24000 : 0x20000;
        }
        int b = bComplete && bRecord;
        if (bRecord) {
            m_bOpened = 1;
            m_csQueryBrowseItem.Set(csOutput.pszGet());
            eNA_LOCKTYPE eOut = eLock(0);
            b = bQLitxxx(csOutput.pszGet(), eDir(NADIR::FIRST), 1, eLock(1), &eOut,
                         static_cast<NA_WRITEPARSEFLAGS>(dwFlags), pclError);
            if (b) {
                CNAItemDescription* pclItem = pclDescription->pclNAGetItemNoRef(csOutput.pszGet(), 3);
                if (pclItem != nullptr && pclItem->nGetExpressionFlag() != 0 &&
                    !bSameName(pclItem->pszGetName(), csOutput.pszGet())) {
                    m_csQueryBrowseItem.Set(pclItem->pszGetName());
                    _bChangeStatementKey(pclItem->pszGetName(), csOutput.pszGet(), nullptr);
                }
            }
        } else {
            m_csQueryBrowseItem.Set(csOutput.pszGet());
        }
        pcsBrowseItem->Set(m_csQueryBrowseItem.pszGet());
        m_bQueryBrowsePending = 1;
        return b;
    }
    CNACommand* pclCommand = pclAllocCommand(pclError);
    if (pclCommand == nullptr) return 0;
    pclCommand->AddRef();
    if (m_pclSourceQuery != nullptr) pclCommand->SetQueryType(static_cast<eTYPEREQUETE>(nKind));
    const int b = m_pclSourceQuery != nullptr
                      ? pclCommand->bFormatCondition(m_pclSourceQuery, nullptr, 1,
                                                     static_cast<int>(m_dwQueryMode), pclError)
                      : pclCommand->bSetInternalQuery(pszSQL != nullptr ? pszSQL : L"", -1);
    if (!b) {
        pclCommand->nRelease();
        return 0;
    }
    *ppclCommand = pclCommand;
    return 1;
}

int CNADataAccess::_bExecuteQuery(CNAStatement** ppclOut, CNACommand* pclCommand, const wchar_t* pszItem,
                                  int bPrepared, eNA_QUERYMODE eMode, CNAError* pclError) {
    *ppclOut = nullptr;
    CNAStatement* pclStatement = nullptr;
    if (!bRequeteSansCorrection() && !bEmpty(pszItem)) {
        pclStatement = _pclFindStatement(pszItem);
        if (pclStatement == nullptr) pclStatement = _pclInitStatement(pszItem);
        m_pclCurrentStatement = pclStatement;
    } else {
        pclStatement = _pclGetWriteStatement();
    }
    if (pclStatement == nullptr) return 0;
    int b = 0;
    if ((static_cast<uint32_t>(eMode) & NAQM::PREPARE) != 0) {
        _SetExecutionStatement(pclStatement);
        b = pclStatement->bPrepare(pclCommand, 1, pclError);
    } else {
        const auto eFlags =
            static_cast<NA_WRITEPARSEFLAGS>((m_dwQueryMode & NAQM::NO_RECORD_CACHE) != 0 ? 0x110000u : 0u);
        if (bPrepared)
            b = pclStatement->bExecutePreparedQuery(eFlags, 1, pclError);
        else
            b = pclStatement->bExecuteDirectNewCommand(pclCommand, eFlags, CNAStatement::NA_ST_PREPARE,
                                                       pclError);
    }
    if (!b) {
        pclStatement->nRelease();
        return 0;
    }
    *ppclOut = pclStatement;
    return 1;
}

int CNADataAccess::_bInitQueryParse(int* pbHasItems, CNAStatement* pclStatement, const wchar_t* pszItem,
                                    eNA_QUERYMODE eMode, CNAError* pclError) {
    if (pclStatement == nullptr) return 0;
    const bool bPrepareMode = (static_cast<uint32_t>(eMode) & NAQM::PREPARE) != 0;
    int bResult = 1;
    if (bPrepareMode || !m_bSourceIsQuery || !bQPrepareRequeteCalled()) {
        auto* pclDescription = static_cast<CNADataSourceDescription*>(m_piDescription);
        if (pclDescription == nullptr) return 0;
        bResult = pclStatement->bGetQueryStructure(pclDescription, pclError);
        if (bResult && pclDescription->nGetNumItems() > 0) {
            *pbHasItems = 1;
            SetImportedDataSourceDesc(pclDescription);
            if (!(bRequeteSansCorrection() && !m_pclConnection->bGetOpenedBySQLDriver())) {
                CNADataSourceDescription* pclClone = pclDescription->pclGetCloneDataSourceDescription(
                    static_cast<CNAItemDescription::eCLONEDESC>(0), pclError);
                if (pclClone != nullptr) _SetDataSource(pclClone);
            }
            if (!bRequeteSansCorrection() && !static_cast<CNADataSourceDescription*>(m_piDescription)
                                                  ->bCompleteDescription(m_pclSourceQuery, pclError))
                return 0;
            if (!_bInitCurrentRecord(pclError)) return 0;
            pclStatement->SetCurrentRecord(m_pclCurrentRecord);
            m_bCompatible = 1;
            if (bRequeteSansCorrection() && pclStatement->pclGetCommandNoRef() != nullptr) {
                for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn(); ++i) {
                    CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
                    if (pclColumn != nullptr && !pclColumn->bIsComposedKey())
                        pclStatement->pclGetCommandNoRef()->AddDefine(pclColumn);
                }
            }
        } else {
            *pbHasItems = 0;
        }
    } else {
        *pbHasItems = m_piDescription != nullptr && m_piDescription->nGetNumItems() > 0 ? 1 : 0;
    }
    if (bPrepareMode) return bResult;
    if ((!bEmpty(pszItem) || bRequeteSansCorrection()) && *pbHasItems == 1) {
        m_bOpened = 1;
        return _bInitParcoursRequete(pclStatement, pclError);
    }
    pclStatement->Close();
    return bResult;
}

int CNADataAccess::_bInitParcoursRequete(CNAStatement* pclStatement, CNAError* pclError) {
    m_pclCurrentStatement = pclStatement;
    pclStatement->SetParseStarted();
    int b = 1;
    if (bRequeteSansCorrection()) {
        const wchar_t* pszBest = pszGetBestParseItemName();
        if (pszBest != nullptr && wcscmp(pszBest, pclStatement->pszGetParseItemName()) != 0) {
            CTString csOld(pclStatement->pszGetParseItemName());
            if (!_bChangeStatementKey(pszBest, csOld.pszGet(), pclStatement)) {
                m_bQueryBrowsePending = 1;
                return 0;
            }
        }
        pclStatement->EnableCache(1);
        b = _bCreateNewTableCache(pclStatement, pclError);
        if (b) m_pclTableCache->bSetStatementParse(pclStatement);
    }
    m_bQueryBrowsePending = 1;
    return b;
}

void CNADataAccess::_GetDBSourceName(INAItemDescription* piItem, CTString* pcsName, int bQuote,
                                     CNAError* pclError) {
    if (piItem == nullptr || pcsName == nullptr) return;
    const wchar_t* pszSource = piItem->pszGetSourceName();
    if (pszSource == nullptr) return;
    const wchar_t* pszPhysical =
        m_pclSourceQuery != nullptr ? m_pclSourceQuery->pszGetPhysicalName(pszSource) : nullptr;
    const wchar_t* pszName = !bEmpty(pszPhysical) ? pszPhysical : pszSource;
    if (bQuote && m_pclConnection != nullptr)
        m_pclConnection->bFormatTableName(pclError, pszName, pcsName);
    else
        pcsName->Set(pszName);
}

int CNADataAccess::_bGetRequestedValue(CAny* pclValue, CNACommand* pclCommand, CNAError* pclError) {
    CNAStatement* pclStatement = _pclGetWriteStatement();
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    int b = pclStatement->bExecuteDirectNewCommand(pclCommand, NA_WPF_NONE, CNAStatement::NA_ST_PREPARE,
                                                   pclError);
    if (b) b = pclStatement->bGetResultValue(pclValue, 0, pclError);
    pclStatement->ResetStatement();
    return b;
}

// ---- Descriptions from the database and creation
// -----------------------------------------------------------

CNADataSourceDescription* CNADataAccess::pclGetDataSourceDescriptionFromDB(const wchar_t* pszName,
                                                                           int nOption, CNAError* pclError) {
    if (m_pclConnection == nullptr) return nullptr;
    if (!m_pclConnection->bIsOpen() && !m_pclConnection->bOpen(pclError)) return nullptr;
    CNADataSourceDescription* pclDescription = _pclAllocDataSource(m_pclConnection);
    if (pclDescription == nullptr) {
        naccess::SetNoMemory(pclError);
        return nullptr;
    }
    pclDescription->ExternalAddRef();
    if (!pclDescription->bInitDataSourceDescriptionFromDB(pszName, nOption, pclError)) {
        pclDescription->nExternalRelease();
        return nullptr;
    }
    return pclDescription;
}

int CNADataAccess::bFichierExiste(int* pbExists, int* pbCompatible, CNAError* pclError) {
    CNADataSourceDescription* pclFound = pclGetDataSourceDescriptionFromDB(pszGetDBTableName(), 1, pclError);
    if (pclFound != nullptr) {
        SetImportedDataSourceDesc(pclFound);
        if (pbExists != nullptr) *pbExists = 1;
        if (pbCompatible != nullptr)
            *pbCompatible =
                m_piDescription != nullptr && pclFound->bAreDescriptionCompatible(m_piDescription, pclError);
        pclFound->nExternalRelease();
        return 1;
    }
    if (pbExists != nullptr) *pbExists = 0;
    if (pbCompatible != nullptr) *pbCompatible = 0;
    if (pclError != nullptr) {
        if (static_cast<int32_t>(pclError->eGetErrorType()) == 0)
            pclError->SetErrorType(static_cast<eNA_ERRORTYPE>(11));
        if (static_cast<int32_t>(pclError->eGetErrorLevel()) != 1) {
            pclError->AddUserMessageFirst(28541, pszGetLogicalName(), L"");
            return 0;
        }
    }
    CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 12, m_pclConnection, pszGetLogicalName(), nullptr,
                           15, pszGetLogicalName(), L"");
    return 0;
}

int CNADataAccess::bQCreation(const wchar_t*, int bReplace, CNAError* pclError) {
    _SetAliasNameFromContext();
    if (_bQCreation(bReplace, 1, pclError) && _bInitCurrentRecord(pclError)) {
        m_bOpened = 1;
        return 1;
    }
    if (pclError != nullptr) pclError->SetErrorLevel(static_cast<eNAERRORLEVEL>(2));
    return 0;
}

int CNADataAccess::bSupprimeFichier(CNAError* pclError) {
    _SetAliasNameFromContext();
    if (_bQCreation(1, 0, pclError)) {
        m_bOpened = 0;
        return 1;
    }
    if (pclError != nullptr) pclError->SetErrorLevel(static_cast<eNAERRORLEVEL>(2));
    return 0;
}

int CNADataAccess::bQCreationSiInexistant(eNA_ACCESS eAccess, const wchar_t* pszText, CNAError* pclError) {
    _SetAliasNameFromContext();
    int bExists = 0;
    int bCompatible = 0;
    int b = 0;
    if (bFichierExiste(&bExists, &bCompatible, pclError) && bExists) {
        m_bCompatible = bCompatible ? 1 : 0;
        b = bQOuvre(eAccess, pszText, pclError);
    } else {
        m_bCompatible = 0;
        if (pclError != nullptr) pclError->Reset();
        b = bQCreation(pszText, 0, pclError);
    }
    if (!b && pclError != nullptr) pclError->SetErrorLevel(static_cast<eNAERRORLEVEL>(2));
    return b;
}

int CNADataAccess::_bQCreation(int bDrop, int bCreate, CNAError* pclError) {
    _Close();
    if (m_pclConnection == nullptr) return 0;
    if (!m_pclConnection->bIsOpen() && !m_pclConnection->bOpen(pclError)) return 0;
    if (!_bInitCurrentRecord(pclError)) return 0;
    CNAStatement* pclStatement = _pclGetWriteStatement();
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    int b = 1;
    if (bDrop && !_bOperation(pclStatement, eQT(NAQT::DROP_TABLE), NA_WPF_NONE, nullptr, pclError) &&
        pclError != nullptr && static_cast<int32_t>(pclError->eGetErrorType()) == 1) {
        pclStatement->ResetStatement();
        return 0;
    }
    if (bCreate) {
        if (pclError != nullptr) pclError->Reset();
        m_bCompatible = 0;
        b = _bOperation(pclStatement, eQT(NAQT::CREATE_TABLE), NA_WPF_NONE, nullptr, pclError);
        if (b) {
            _bCreateIndex(pclStatement, static_cast<unsigned>(m_nIndexCreationMode), pclError);
            b = bCheckCompatibilityWithDatabase(pclError);
        }
    }
    pclStatement->ResetStatement();
    return b;
}

int CNADataAccess::_bGetGeneratedIndexName(CNAColumn*, CTString* pcsName) {
    static int s_nIndexCounter = 0;
    pcsName->printf(L"ZTIDX%u%d", static_cast<unsigned>(time(nullptr)), s_nIndexCounter);
    ++s_nIndexCounter;
    return 1;
}

int CNADataAccess::_bGetUniqueIndexName(CNAColumn* pclColumn, CTString* pcsName, CNAError* pclError) {
    if (pclColumn == nullptr || pcsName == nullptr) return 0;
    if (!pclColumn->bIsComposedKey()) return _bGetGeneratedIndexName(pclColumn, pcsName);
    if (m_pclConnection != nullptr && m_pclConnection->bIndexNamesCommonOnDatabase()) {
        CTString csName(pszGetDBTableName());
        csName.Add(L"_");
        csName.Add(pclColumn->pszGetName());
        return m_pclConnection->bFormatItemName(pclError, csName.pszGet(), pcsName);
    }
    pcsName->Set(pclColumn->pszGetFormatedName());
    return 1;
}

int CNADataAccess::_bCreateIndex(CNAStatement* pclStatement, unsigned nMode, CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr || pclStatement == nullptr) return 1;
    CNACommand* pclCommand = pclAllocCommand(pclError);
    if (pclCommand == nullptr) return 0;
    pclCommand->AddRef();
    int bResult = 1;
    for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn(); ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        INAItemDescription* piItem = pclColumn != nullptr ? pclColumn->piGetItemDesc() : nullptr;
        if (piItem == nullptr) continue;
        CTString csList;
        if (pclColumn->bIsComposedKey()) {
            if ((nMode & 0x2) == 0) continue;
            const CNARefArray<CNAColumn>* ptabComponents = pclColumn->pclGetTabComponent();
            for (int c = 0; ptabComponents != nullptr && c < ptabComponents->nGetNbElement(); ++c) {
                if (c > 0) csList.Add(L",");
                csList.Add((*ptabComponents)[c]->pszGetFormatedName());
            }
        } else if ((piItem->bDuplicates() && (nMode & 0x2) != 0) ||
                   (piItem->bUnique() && (nMode & 0x1) != 0)) {
            csList.Set(pclColumn->pszGetFormatedName());
        } else {
            continue;
        }
        CTString csName;
        bResult = _bGetUniqueIndexName(pclColumn, &csName, pclError) && bResult;
        pclCommand->ResetCommand(0);
        pclCommand->bComplete(L"CREATE ");
        if (piItem->bUnique()) pclCommand->bComplete(L"UNIQUE");
        pclCommand->bComplete(L" INDEX ");
        pclCommand->bComplete(csName.pszGet());
        pclCommand->bComplete(L" ON ");
        pclCommand->bComplete(m_csTableName.pszGet());
        pclCommand->bComplete(L" ( ");
        pclCommand->bComplete(csList.pszGet());
        pclCommand->bComplete(L" ) ");
        if (!pclStatement->bExecuteDirectNewCommand(pclCommand, NA_WPF_NONE, CNAStatement::NA_ST_DIRECT,
                                                    pclError))
            bResult = 0;
    }
    pclCommand->nRelease();
    return bResult;
}
