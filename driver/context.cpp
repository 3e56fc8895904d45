/*
 * Keeps the data accesses of one runtime context in a reference-holding hash table, keyed by the
 * context's data identifier. pclGetDataAccess looks there first and otherwise has the driver make
 * an object, which it stores through _AddDataAccess. Entries also leave by identifier, by object
 * or all at once. A change to the table goes with a g_DataAccessesChanged call, and an object is
 * detached with SetContext(nullptr) before its table reference is given up, since that reference
 * may be the last.
 */
#include "driver/context.h"

#include "access/data_access.h"
#include "driver/driver.h"
#include "driver/host_call.h"
#include "driver/na_error.h"
#include "driver/table.h"
#include "interfaces/INAContext.h"
#include "toolkit/cstring_locale.h"

namespace {
// Names compare as logical names: case and accents ignored.
constexpr unsigned knCompareLogique = 3;

// A null name counts as an empty one, so two unnamed objects match.
bool __bMemeNom(const wchar_t* pszA, const wchar_t* pszB) {
    return STR_nCompareW(pszA != nullptr ? pszA : L"", pszB != nullptr ? pszB : L"", knCompareLogique) == 0;
}
}  // namespace

CNAContext::CNAContext() = default;

CNAContext::~CNAContext() {
    // A data access that outlives its context (its table still holds it) must not reach it again.
    unsigned nPosition = 0;
    CNADataAccess* pclDataAccess = nullptr;
    while (m_clDataAccess.bParseTable(&nPosition, 0, &pclDataAccess, nullptr))
        pclDataAccess->SetContext(nullptr);
    // This waits for the end of the loop: emptying the table gives back its references, which may
    // end objects the loop still has to detach.
    m_clDataAccess.SupprimeTout();
    g_DataAccessesChanged();
    m_clNextLogicalName.Vide();
}

CNADataAccess* CNAContext::_pclAllocDataAccess(INADataSourceDescription* piSource,
                                               CNAConnectionDescription* pclConnexion, CNAError* pclError) {
    CNADriver* pclDriver = CNADriver::s_pclDriver;
    // Null without a driver as well as when the factory fails; pclGetDataAccess reports both in
    // the same way.
    return pclDriver != nullptr ? pclDriver->pclAllocDataAccess(piSource, pclConnexion, pclError) : nullptr;
}

CNADataAccess* CNAContext::pclFindDataAccess(INAContext* piContext) {
    CNAHostCallGuard clGuard(true);
    return m_clDataAccess.pRecherche(piContext->dwGetDataID());
}

CNADataAccess* CNAContext::pclGetDataAccess(INAContext* piContext, CNAConnectionDescription* pclConnexion,
                                            INADataSourceDescription* piSource, int* pbCree,
                                            CNAError* pclError) {
    CNAHostCallGuard clGuard(true);
    // Cleared before anything can fail, so the flag is valid on each return.
    if (pbCree != nullptr) *pbCree = 0;
    CNADataAccess* pclDataAccess = pclFindDataAccess(piContext);
    if (pclDataAccess != nullptr) return pclDataAccess;
    pclDataAccess = _pclAllocDataAccess(piSource, pclConnexion, pclError);
    if (pclDataAccess == nullptr) {
        CNADriver::g_SetNoMemoryError(pclError);
        return nullptr;
    }
    // This reference is the caller's. The table holds its own, so a new object is returned on the
    // same terms as one that was found.
    pclDataAccess->AddRef();
    _AddDataAccess(piContext, pclDataAccess);
    if (pbCree != nullptr) *pbCree = 1;
    return pclDataAccess;
}

void CNAContext::_AddDataAccess(INAContext* piContext, CNADataAccess* pclDataAccess) {
    __AddDataAccess(piContext->dwGetDataID(), pclDataAccess);
}

void CNAContext::__AddDataAccess(uintptr_t dwKey, CNADataAccess* pclDataAccess) {
    CNAHostCallGuard clGuard(true);
    g_DataAccessesChanged();
    // SetContext follows only a successful insertion, so an object the table did not take does not
    // point back to this context.
    if (!m_clDataAccess.bAjoute(dwKey, pclDataAccess)) return;
    pclDataAccess->SetContext(this);
}

void CNAContext::RemoveDataAccess(INAContext* piContext, CNADataAccess* pclDataAccess) {
    CNAHostCallGuard clGuard(true);
    CNADataAccess* pclStockee = nullptr;
    const uintptr_t dwKey = piContext->dwGetDataID();
    // An unknown identifier returns before g_DataAccessesChanged, as nothing changes.
    if (!m_clDataAccess.bGetElement(dwKey, &pclStockee, nullptr)) return;
    if (pclDataAccess != nullptr && pclStockee == pclDataAccess) pclDataAccess->SetContext(nullptr);
    g_DataAccessesChanged();
    m_clDataAccess.bSupprime(dwKey);
}

// The caller knows the object but not its key, so the table is walked until the object turns up
// and the key of that entry is used to remove it.
void CNAContext::_ForgetDataAccess(CNADataAccess* pclDataAccess) {
    CNAHostCallGuard clGuard(true);
    unsigned nPosition = 0;
    CNADataAccess* pcl = nullptr;
    uintptr_t dwKey = 0;
    while (m_clDataAccess.bParseTable(&nPosition, 0, &pcl, &dwKey)) {
        if (pcl != pclDataAccess) continue;
        // The walk is ended before the entry is removed, because the loop is left in the middle of
        // the table.
        m_clDataAccess.StopParsing();
        pclDataAccess->SetContext(nullptr);
        g_DataAccessesChanged();
        m_clDataAccess.bSupprime(dwKey);
        return;
    }
}

int CNAContext::bQMode(const wchar_t* pszLogicalName, _eNA_QMODE eMode) {
    CNAHostCallGuard clGuard(true);
    int bResultat = 1;
    unsigned nPosition = 0;
    CNADataAccess* pclDataAccess = nullptr;
    while (m_clDataAccess.bParseTable(&nPosition, 0, &pclDataAccess, nullptr)) {
        if (!__bMemeNom(pclDataAccess->pszGetLogicalName(), pszLogicalName)) continue;
        // The extra reference keeps the object alive through bQMode, even if its entry were to
        // leave the table meanwhile.
        pclDataAccess->AddRef();
        // One refusal makes the result 0 but does not stop the loop; the remaining objects of that
        // name still get the mode.
        if (!pclDataAccess->bQMode(eMode)) bResultat = 0;
        pclDataAccess->nRelease();
    }
    m_eDefaultMode = eMode;
    return bResultat;
}

void CNAContext::CloseAllDataAccess() {
    CNAHostCallGuard clGuard(true);
    unsigned nPosition = 0;
    CNADataAccess* pclDataAccess = nullptr;
    // Each entry leaves with the context's reference, which the close then gives back. A closed
    // context is never asked again: its data accesses also leave their tables and the lookup cache,
    // so that nothing reaches them any more and they go now rather than with their tables.
    while (m_clDataAccess.bParseTable(&nPosition, 1, &pclDataAccess, nullptr)) {
        if (pclDataAccess->bIsOpened()) pclDataAccess->bQFerme(nullptr);
        pclDataAccess->SetContext(nullptr);
        g_DataAccessesChanged();
        // The table may drop its own reference here. The one taken over from the context keeps the
        // object alive until the nRelease below.
        if (CNATable* pclTable = pclDataAccess->pclGetTableNoRef())
            pclTable->_ForgetDataAccess(pclDataAccess);
        pclDataAccess->nRelease();
    }
    m_clDataAccess.SupprimeTout();
}

// Shared search of the two public lookups, which differ only in the function that reads the name.
// The connection is compared by pointer, so an equal name on another connection does not match.
CNADataAccess* CNAContext::_pclFindDataAccessByName(CNAConnectionDescription* pclConnexion,
                                                    const wchar_t* pszNom,
                                                    const wchar_t* (*pfnNom)(const CNADataAccess*)) {
    CNAHostCallGuard clGuard(true);
    unsigned nPosition = 0;
    CNADataAccess* pclDataAccess = nullptr;
    while (m_clDataAccess.bParseTable(&nPosition, 0, &pclDataAccess, nullptr)) {
        if (pclDataAccess->pclGetConnectionNoRef() != pclConnexion) continue;
        if (!__bMemeNom(pfnNom(pclDataAccess), pszNom)) continue;
        m_clDataAccess.StopParsing();
        // The reference is taken for the caller, who must release it.
        pclDataAccess->AddRef();
        return pclDataAccess;
    }
    return nullptr;
}

CNADataAccess* CNAContext::pclFindDataAccessByDBTableName(CNAConnectionDescription* pclConnexion,
                                                          const wchar_t* pszNom) {
    return _pclFindDataAccessByName(pclConnexion, pszNom,
                                    [](const CNADataAccess* pcl) { return pcl->pszGetDBTableName(); });
}

CNADataAccess* CNAContext::pclFindDataAccessByAliasName(CNAConnectionDescription* pclConnexion,
                                                        const wchar_t* pszNom) {
    return _pclFindDataAccessByName(pclConnexion, pszNom,
                                    [](const CNADataAccess* pcl) { return pcl->pszGetAliasName(); });
}
