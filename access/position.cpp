#include "access/position.h"

#include "access/data_access.h"
#include "access/neighbour_calls.h"
#include "access/record.h"
#include "interfaces/INAItemDescription.h"
#include "statement/na_column.h"
#include "statement/statement.h"
#include "toolkit/cstring_locale.h"

// ---- The runtime's seek ----------------------------------------------------------------------------------

CNAUserSearch::~CNAUserSearch() {
    if (m_piItem != nullptr) m_piItem->nExternalRelease();
}

void CNAUserSearch::CancelUserSearch() {
    if (m_piItem != nullptr) m_piItem->nExternalRelease();
    m_piItem = nullptr;
    m_clValue = CAny();
    m_dwOptions = 0;
}

void CNAUserSearch::SetUserSearch(INAItemDescription* piItem, const CAny* pclValue, unsigned dwOptions) {
    // The value may be this search's own, which then stays; any other is copied over the one
    // before, without a copy of its own on the way (a seek per verb).
    // The item held already (a seek again on the same item) keeps the one count it has: taking
    // another and letting the first go would leave the same.
    if (piItem != m_piItem) {
        if (piItem != nullptr) piItem->ExternalAddRef();
        if (m_piItem != nullptr) m_piItem->nExternalRelease();
        m_piItem = piItem;
    }
    if (pclValue == nullptr)
        m_clValue = CAny();
    else if (pclValue != &m_clValue)
        m_clValue = *pclValue;
    m_dwOptions = dwOptions;
}

void CNAUserSearch::Copy(CNAUserSearch* pclOther) {
    if (pclOther == this) return;
    if (pclOther == nullptr || pclOther->m_piItem == nullptr) {
        CancelUserSearch();
        return;
    }
    SetUserSearch(pclOther->m_piItem, &pclOther->m_clValue, pclOther->m_dwOptions);
}

int CNAUserSearch::_bSoughtValueFound(CNARecord* pclRecord, CNAError* pclError) {
    CNAColumn* pclColumn = pclRecord != nullptr ? pclRecord->pclGetColumnNoRef(m_piItem) : nullptr;
    if (pclColumn == nullptr) return 0;
    // A generic seek finds every value that begins with the one sought; an exact one only that value.
    return pclColumn->bSameValue(&m_clValue, (m_dwOptions & OPTION_EXACT) == 0 ? 0x1000u : 0u, pclError);
}

// ---- Positions
// -----------------------------------------------------------------------------------------------

CNAPosition::CNAPosition() : m_pclFilterSave(nullptr) {}

CNAPosition::~CNAPosition() {
    if (m_pclDataAccess != nullptr) {
        if (m_nRecordSaveId != -1) m_pclDataAccess->nReleaseRecordSave(m_nRecordSaveId);
        if (m_nAddReadRecordSaveId != -1) m_pclDataAccess->nReleaseRecordSave(m_nAddReadRecordSaveId);
    }
    if (m_pclStatement != nullptr) m_pclStatement->nRelease();
    naccess::DeleteFilterSave(m_pclFilterSave);
}

void CNAPosition::SetStatement(CNAStatement* pclStatement) {
    if (pclStatement != nullptr) pclStatement->AddRef();
    if (m_pclStatement != nullptr) m_pclStatement->nRelease();
    m_pclStatement = pclStatement;
    if (pclStatement != nullptr) m_pclDataAccess = pclStatement->pclGetDataAccess();
}

CNAStatement* CNAPosition::pclGetStatement() const {
    if (m_pclStatement != nullptr) m_pclStatement->AddRef();
    return m_pclStatement;
}

int CNAPosition::bKeepFilter(CNAFilter* pclFilter) {
    naccess::KeepFilter(&m_pclFilterSave, pclFilter);
    return 1;
}

int CNAPosition::bSetParameters(int nRowId, int nRecordSaveId, CNAUserSearch* pclSearch,
                                int nDuplicateIndex) {
    m_bParametersSet = 1;
    m_nRowId = nRowId;
    if (m_pclDataAccess != nullptr && m_nRecordSaveId != -1)
        m_pclDataAccess->nReleaseRecordSave(m_nRecordSaveId);
    m_nRecordSaveId = nRecordSaveId;
    if (nRecordSaveId != -1 && m_pclDataAccess != nullptr) m_pclDataAccess->AddRefRecordSave(nRecordSaveId);
    m_clUserSearch.Copy(pclSearch);
    m_nDuplicateIndex = nDuplicateIndex;
    return 1;
}

void CNAPosition::SetRecordSaveID_VerrueQAjouteQLit(CNADataAccess* pclDataAccess, int nRecordSaveId) {
    if (m_pclDataAccess != nullptr && m_nAddReadRecordSaveId != -1)
        m_pclDataAccess->nReleaseRecordSave(m_nAddReadRecordSaveId);
    m_pclDataAccess = pclDataAccess;
    m_nAddReadRecordSaveId = nRecordSaveId;
    if (pclDataAccess != nullptr && nRecordSaveId != -1) pclDataAccess->AddRefRecordSave(nRecordSaveId);
}

int fnCmpCol(CNAColumn* const* ppclA, CNAColumn* const* ppclB) {
    const wchar_t* pszA = (ppclA != nullptr && *ppclA != nullptr) ? (*ppclA)->pszGetName() : L"";
    const wchar_t* pszB = (ppclB != nullptr && *ppclB != nullptr) ? (*ppclB)->pszGetName() : L"";
    return STR_nCompareW(pszA != nullptr ? pszA : L"", pszB != nullptr ? pszB : L"", 3);
}
