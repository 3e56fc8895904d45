/*
 * Routes the runtime's table calls to the data access that belongs to the calling context. Opening
 * verbs first bring the table onto the connection its key now stands for, open that connection,
 * then get or make the data access; record verbs only look one up and report "not opened" when
 * there is none. The table keeps its data accesses in a set, each pointing back to the table, and
 * remembers the last lookup. That memory holds no reference, so code that takes a data access out
 * must announce the change through the shared generation.
 */
#include "driver/table.h"

#include <climits>
#include <vector>

#include "access/data_access.h"
#include "access/data_access_quick.h"
#include "access/record.h"
#include "driver/connection_description.h"
#include "driver/context.h"
#include "driver/driver.h"
#include "driver/host_call.h"
#include "driver/na_error.h"
#include "interfaces/INAContext.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/sql_parser.h"
#include "toolkit/cstring_locale.h"
#include "toolkit/runtime_call.h"

// Starts above the generation of a table that never looked anything up.
uint64_t gnDataAccessGeneration = 1;

namespace {
// Source-file number of the table's raise sites.
constexpr int knFichierTable = 6;
constexpr unsigned knErreurNonSupportee = 8;       // "Opération non supportée."
constexpr unsigned knErreurModuleTropAncien = 16;  // "La DLL <%1!s!> est trop ancienne ..."
constexpr unsigned knErreurTableNonOuverte = 19;   // "La table <%1!s!> n'est pas ouverte."
// Names compare as logical names: case and accents ignored.
constexpr unsigned knCompareLogique = 3;
// The runtime's SQL-engine module must be at least this recent.
constexpr uint32_t knModuleSQLMinimum = 37;
constexpr int knModuleCetteDLL = 39;

#if defined(_WIN32)
// The names depend on the platform and the pointer size. They serve only as text in the "too old"
// messages of _bCheckSQLEngine.
constexpr const wchar_t* kpszModuleSQL = L"sqlengine64.dll";
constexpr const wchar_t* kpszModulePlugin = L"pgnative64.DLL";
#elif UINTPTR_MAX > 0xFFFFFFFFu
constexpr const wchar_t* kpszModuleSQL = L"sqlengine64.so";
constexpr const wchar_t* kpszModulePlugin = L"pgnative64.so";
#else
constexpr const wchar_t* kpszModuleSQL = L"sqlengine.so";
constexpr const wchar_t* kpszModulePlugin = L"pgnative.so";
#endif

// A null name is compared as an empty one, so null and "" are equal here.
bool __bMemeNom(const wchar_t* pszA, const wchar_t* pszB) {
    return STR_nCompareW(pszA != nullptr ? pszA : L"", pszB != nullptr ? pszB : L"", knCompareLogique) == 0;
}

// One internal reference on a data access, given back on every way out.
class CDataAccessRef {
public:
    // Takes over a reference the caller already owns and adds none. Code that has only a borrowed
    // pointer, such as the walks over the set, must call AddRef before wrapping it. A null pointer
    // is accepted and tests as false.
    explicit CDataAccessRef(CNADataAccess* pcl) : m_pcl(pcl) {}
    ~CDataAccessRef() {
        if (m_pcl != nullptr) m_pcl->nRelease();
    }
    // A copy would give the same reference back twice.
    CDataAccessRef(const CDataAccessRef&) = delete;
    CDataAccessRef& operator=(const CDataAccessRef&) = delete;
    CNADataAccess* operator->() const { return m_pcl; }
    CNADataAccess* pclGet() const { return m_pcl; }
    explicit operator bool() const { return m_pcl != nullptr; }

private:
    CNADataAccess* m_pcl;
};

NA_WRITEPARSEFLAGS __eFlags(unsigned nFlags) {
    return static_cast<NA_WRITEPARSEFLAGS>(nFlags);
}
}  // namespace

CNATable::CNATable(const wchar_t* pszIdentification, INADataSourceDescription* piSource,
                   CNAConnectionDescription* pclConnexion)
    : m_pclConnexion(pclConnexion), m_clIdentification(pszIdentification) {
    // Both arguments may be null. The table takes a reference of its own on each, so the caller's
    // references stay the caller's to release.
    if (m_pclConnexion != nullptr) m_pclConnexion->AddRef();
    if (piSource != nullptr) {
        m_piSource = piSource;
        m_piSource->ExternalAddRef();
    }
}

CNATable::~CNATable() {
    // The per-context states of the table go with it: nothing may reach them through their
    // contexts or the lookup cache afterwards.
    unsigned nPosition = 0;
    CNADataAccess* pclDataAccess = nullptr;
    while (m_clDataAccess.bParseTable(&nPosition, 1, &pclDataAccess, nullptr)) {
        // The change is announced and the back pointer cleared before the release: another holder
        // may keep the data access alive longer than the table, and it must not lead back to a
        // table that is gone.
        g_DataAccessesChanged();
        pclDataAccess->SetTable(nullptr);
        if (CNAContext* pclContext = pclDataAccess->pclGetContextNoRef())
            pclContext->_ForgetDataAccess(pclDataAccess);
        pclDataAccess->nRelease();
    }
    m_clDataAccess.SupprimeTout();
    if (m_piSource != nullptr) {
        m_piSource->nExternalRelease();
        m_piSource = nullptr;
    }
    if (m_pclConnexion != nullptr) {
        // Without a driver object there is nobody to pass the connection to, so the table's
        // reference is given back directly.
        if (CNADriver::s_pclDriver != nullptr)
            CNADriver::s_pclDriver->nReleaseConnection(m_pclConnexion);
        else
            m_pclConnexion->nRelease();
        m_pclConnexion = nullptr;
    }
    if (m_piQueryBindVariable != nullptr) {
        // A runtime object that fails to go is its own business; the table still ends.
        INAQueryParametersValue* piBind = m_piQueryBindVariable;
        bAppelRuntime([piBind] { piBind->Release(); });
        m_piQueryBindVariable = nullptr;
    }
}

// --- Counts ----------------------------------------------------------------------------------------

void CNATable::ExternalAddRef() {
    CNAHostCallGuard clGuard(true);
    ++m_nExternalRefCount;
}

int CNATable::nExternalRelease() {
    CNAHostCallGuard clGuard(true);
    // A release too many is answered with 0 and leaves the count alone. Decrementing an unsigned 0
    // would give 4294967295 and keep the table alive for good.
    if (m_nExternalRefCount == 0) return 0;
    const uint32_t nReste = --m_nExternalRefCount;
    if (nReste != 0) return static_cast<int>(nReste);
    if (m_nRefCount == 1 && CNADriver::s_pclDriver != nullptr) {
        // Only the driver's table holds it: the driver's release takes it out and ends it.
        m_nRefCount = 2;
        // The table can be gone when this call returns, so its answer is passed straight on and no
        // member is read afterwards.
        return CNADriver::s_pclDriver->nReleaseTable(this);
    }
    // Nobody holds the table any more (a query table the driver did not keep): it ends here.
    if (m_nRefCount == 0) delete this;
    // A table that still has internal references lives on and ends through them. After the delete
    // above no member may be touched, and this line reads none.
    return 0;
}

// --- Names -----------------------------------------------------------------------------------------

const wchar_t* CNATable::pszGetLogicalName() const {
    // Both a missing source and a source without a name give "", so callers can compare or print
    // the result without testing for null.
    const wchar_t* psz = m_piSource != nullptr ? m_piSource->pszGetLogicalName() : nullptr;
    return psz != nullptr ? psz : L"";
}

const wchar_t* CNATable::pszGetDBTableName() const {
    const wchar_t* psz = m_piSource != nullptr ? m_piSource->pszGetDBTableName() : nullptr;
    return psz != nullptr ? psz : L"";
}

void CNATable::_SetDataSource(INADataSourceDescription* piSource) {
    CNAHostCallGuard clGuard(true);
    if (piSource == m_piSource) return;
    // The new description is referenced before the old one is released: if the old one were the
    // last to keep the new one alive, the other order would leave a dead pointer.
    if (piSource != nullptr) piSource->ExternalAddRef();
    if (m_piSource != nullptr) m_piSource->nExternalRelease();
    m_piSource = piSource;
}

void CNATable::SetQueryBindVariable(INAQueryParametersValue* piBind) {
    // Setting the object already held changes no count. Passing null just lets go of the current
    // one, which is how bQFerme uses it.
    if (piBind == m_piQueryBindVariable) return;
    if (m_piQueryBindVariable != nullptr) {
        INAQueryParametersValue* piAncien = m_piQueryBindVariable;
        // The member is cleared before Release, so a failure or a call back into the table during
        // it doesn't meet a pointer that has already been given up.
        m_piQueryBindVariable = nullptr;
        piAncien->Release();
    }
    if (piBind != nullptr) {
        m_piQueryBindVariable = piBind;
        piBind->AddRef();
    }
}

INADataSourceDescription* CNATable::piGetDataSourceDescription(INAError*& /*rpiError*/) {
    CNAHostCallGuard clGuard(true);
    // The caller receives a reference of its own and must give it back with nExternalRelease. A
    // table without a source answers null and reports no error.
    if (m_piSource != nullptr) m_piSource->ExternalAddRef();
    return m_piSource;
}

// --- Contexts and data accesses ------------------------------------------------------------------

CNAContext* CNATable::_pclGetContext(INAContext* piContext, int* pbCree, CNAError* pclError) {
    // A context obtained here comes with a reference that the caller releases. When there is no
    // driver the answer is null and no error is added.
    if (CNADriver::s_pclDriver == nullptr) return nullptr;
    return CNADriver::s_pclDriver->pclGetContext(piContext, pbCree, pclError);
}

CNAContext* CNATable::_pclFindContext(INAContext* piContext) const {
    if (CNADriver::s_pclDriver == nullptr) return nullptr;
    return CNADriver::s_pclDriver->pclFindContext(piContext);
}

int CNATable::_nReleaseContext(INAContext* piContext, CNAContext* pclContext) {
    // Used where a data access has just left the context: the driver gets the runtime context
    // along with the object. bQMode uses a plain nRelease on purpose instead.
    if (CNADriver::s_pclDriver == nullptr) return pclContext->nRelease();
    return CNADriver::s_pclDriver->nReleaseContext(piContext, pclContext);
}

// The runtime asks for the same context's data access four times for every record it reads: the
// last answer is checked here, inline in each verb, and only a miss makes a call.
inline bool CNATable::_bLastDataAccessServes(uint64_t nGeneration, uintptr_t dwContextID,
                                             uintptr_t dwDataID) const {
    // The remembered pointer holds no reference, so an equal generation is what shows that it
    // still points to a live object. Example: an entry stored at generation 5 stops serving as
    // soon as a removal moves the counter on, even if both ids still match. Both ids must match,
    // because one context id can come with different data ids.
    return m_nLastGeneration == nGeneration && m_pclLastDataAccess != nullptr &&
           dwContextID == m_dwLastContextID && dwDataID == m_dwLastDataID;
}

// The caller must hold the lock already: without it, the data access could go between the cache
// test and the AddRef.
inline CNADataAccess* CNATable::_pclFindDataAccessLocked(INAContext* piContext) const {
    const uint64_t nGeneration = gnDataAccessGeneration;
    const uintptr_t dwContextID = piContext->dwGetContextID();
    const uintptr_t dwDataID = piContext->dwGetDataID();
    if (_bLastDataAccessServes(nGeneration, dwContextID, dwDataID)) {
        // A hit adds a reference because the slow lookup returns one too. The caller therefore
        // releases exactly one reference whichever way the answer came.
        m_pclLastDataAccess->AddRef();
        return m_pclLastDataAccess;
    }
    return _pclFindDataAccessMissed(piContext, nGeneration, dwContextID, dwDataID);
}

// Saves the count changes on a hit: the pointer is then borrowed and *pbHeld is false. It is good
// only while the lock stays held and nothing takes the data access away, so it suits short reads
// and not a verb that may wait on the server.
inline CNADataAccess* CNATable::_pclPeekDataAccessLocked(INAContext* piContext, bool* pbHeld) const {
    const uint64_t nGeneration = gnDataAccessGeneration;
    const uintptr_t dwContextID = piContext->dwGetContextID();
    const uintptr_t dwDataID = piContext->dwGetDataID();
    if (_bLastDataAccessServes(nGeneration, dwContextID, dwDataID)) {
        *pbHeld = false;
        return m_pclLastDataAccess;
    }
    *pbHeld = true;
    // A miss goes through the full lookup, which returns a reference, hence *pbHeld is true. It is
    // also true for a null answer, which the reference holder accepts.
    return _pclFindDataAccessMissed(piContext, nGeneration, dwContextID, dwDataID);
}

CNADataAccess* CNATable::_pclFindDataAccess(INAContext* piContext) const {
    CNAHostCallGuard clGuard(true);
    return _pclFindDataAccessLocked(piContext);
}

CNADataAccess* CNATable::_pclFindDataAccessMissed(INAContext* piContext, uint64_t nGeneration,
                                                  uintptr_t dwContextID, uintptr_t dwDataID) const {
    CNAContext* pclContext = _pclFindContext(piContext);
    // Nothing is remembered for a context or data access that isn't found, so the next call looks
    // again and sees one made in the meantime.
    if (pclContext == nullptr) return nullptr;
    CNADataAccess* pclDataAccess = pclContext->pclFindDataAccess(piContext);
    // The context was needed for the lookup only. The data access found carries its own reference
    // and doesn't depend on this one.
    pclContext->nRelease();
    if (pclDataAccess != nullptr) {
        // The pointer is stored without an AddRef. Code that removes a data access must therefore
        // call g_DataAccessesChanged, or a later hit would return a dead object.
        m_dwLastContextID = dwContextID;
        m_dwLastDataID = dwDataID;
        m_pclLastDataAccess = pclDataAccess;
        // A change made during the lookup leaves the entry stale at once.
        m_nLastGeneration = nGeneration;
    }
    return pclDataAccess;
}

CNADataAccess* CNATable::_pclGetDataAccess(INAContext* piContext, int* pbCree, CNAError* pclError) {
    CNAHostCallGuard clGuard(true);
    int bCree = 0;
    // The context is fetched first, and made by the driver if need be, since it is the context
    // that finds or creates the data access.
    CNAContext* pclContext = _pclGetContext(piContext, nullptr, pclError);
    if (pclContext == nullptr) {
        // *pbCree is written on the failing way out as well, so a caller may read it without
        // looking at the pointer first.
        if (pbCree != nullptr) *pbCree = 0;
        return nullptr;
    }
    CNADataAccess* pclDataAccess =
        pclContext->pclGetDataAccess(piContext, m_pclConnexion, m_piSource, &bCree, pclError);
    // Only a data access made by this call enters the set and gets its back pointer. One that
    // already existed is returned as it is, so the set doesn't receive it again.
    if (pclDataAccess != nullptr && bCree) {
        __AddDataAccess(pclDataAccess);
        pclDataAccess->SetTable(this);
    }
    pclContext->nRelease();
    if (pbCree != nullptr) *pbCree = bCree;
    return pclDataAccess;
}

void CNATable::__AddDataAccess(CNADataAccess* pclDataAccess) {
    CNAHostCallGuard clGuard(true);
    // The pointer is both key and value, which lets the removals find the entry from the data
    // access alone.
    m_clDataAccess.bAjoute(pclDataAccess, pclDataAccess);
}

// The table's half of a removal; the context's half is CNAContext::_ForgetDataAccess. The back
// pointer is cleared before the set lets go, as the object may end with the set's reference. A
// caller that uses it afterwards must hold its own, as _pclConnexionCourante does.
void CNATable::_ForgetDataAccess(CNADataAccess* pclDataAccess) {
    CNAHostCallGuard clGuard(true);
    g_DataAccessesChanged();
    pclDataAccess->SetTable(nullptr);
    m_clDataAccess.bSupprime(pclDataAccess);
}

void CNATable::_RemoveDataAccess(INAContext* piContext, CNADataAccess* pclDataAccess) {
    CNAContext* pclContext = _pclFindContext(piContext);
    // With no context left there is nothing to take out, and the set is not touched.
    if (pclContext == nullptr) return;
    if (pclDataAccess != nullptr) {
        // The table's own reference keeps the data access alive until the set lets it go.
        pclContext->RemoveDataAccess(piContext, pclDataAccess);
        // Announced before the set lets the data access go, so the remembered lookup is stale
        // before the object can end. The caller's own reference keeps its pointer good until after
        // this method.
        g_DataAccessesChanged();
        m_clDataAccess.bSupprime(pclDataAccess);
    }
    _nReleaseContext(piContext, pclContext);
}

int CNATable::bIsOpened(INAContext* piContext) const {
    CNAHostCallGuard clGuard(true);
    // No data access for this context means "not open". That is a normal answer here, not an
    // error.
    CDataAccessRef clDataAccess(_pclFindDataAccess(piContext));
    return clDataAccess ? clDataAccess->bIsOpened() : 0;
}

// --- Open, create, mode, close, delete -------------------------------------------------------------

CNAConnectionDescription* CNATable::_pclConnexionCourante(CNAError* pclError) {
    // Answers the connection that the driver now has for this table's key, and moves the table
    // onto it if it has changed. The result carries a reference which the caller releases. Null
    // means a failed lookup, or a table that has no connection.
    CNAHostCallGuard clGuard(true);
    CNADriver* pclDriver = CNADriver::s_pclDriver;
    if (pclDriver == nullptr || m_pclConnexion == nullptr) {
        // With no driver to ask, the table's own connection is the answer. It gets a reference
        // too, so callers release in the same way on each path.
        if (m_pclConnexion != nullptr) m_pclConnexion->AddRef();
        return m_pclConnexion;
    }
    CNAConnectionDescription* pclCourante = pclDriver->pclConnectionOfKey(m_pclConnexion);
    if (pclCourante == nullptr) {
        CNADriver::g_SetNoMemoryError(pclError);
        return nullptr;
    }
    // The usual case: nothing has changed, and the reference from the driver's lookup passes to
    // the caller.
    if (pclCourante == m_pclConnexion) return pclCourante;
    // The data accesses made on the connection left behind would open it again, a session apart
    // from the transactions': they go with it, and their contexts open the table again.
    std::vector<CNADataAccess*> tabAnciens;
    // The data accesses to drop are collected first and removed in a second loop, because
    // _ForgetDataAccess takes entries out of the very set this loop walks. Those on another
    // connection stay.
    unsigned nPosition = 0;
    CNADataAccess* pclDataAccess = nullptr;
    while (m_clDataAccess.bParseTable(&nPosition, 0, &pclDataAccess, nullptr))
        if (pclDataAccess->pclGetConnectionNoRef() == m_pclConnexion) tabAnciens.push_back(pclDataAccess);
    for (CNADataAccess* pcl : tabAnciens) {
        // Held across both removals: once the context and the set have let go, this may be the
        // last reference, and the second call still needs the object.
        pcl->AddRef();
        if (CNAContext* pclContext = pcl->pclGetContextNoRef()) pclContext->_ForgetDataAccess(pcl);
        _ForgetDataAccess(pcl);
        pcl->nRelease();
    }
    CNAConnectionDescription* pclAncienne = m_pclConnexion;
    // Two references are needed: the one from the lookup goes to the caller, and this one belongs
    // to m_pclConnexion.
    pclCourante->AddRef();
    m_pclConnexion = pclCourante;
    // The old connection is released last, when its data accesses are out of the table and the
    // member already points to the new one.
    pclDriver->nReleaseConnection(pclAncienne);
    return pclCourante;
}

// Common frame of the opening verbs: settle the connection, open it, get the data access, run the
// verb. A failure at a step ends the call with 0 and the collected error. The data access comes
// after the open so that a connection that can't be opened leaves no new data access behind.
template <class F>
int CNATable::_nOuvre(INAContext* piContext, bool bCreate, INAError*& rpiError, F fnCall) {
    CNAHostCall clCall(rpiError, true);
    CNAError* pclError = clCall.pclGetError();
    CNAConnectionDescription* pclConnexion = _pclConnexionCourante(pclError);
    if (pclConnexion == nullptr) return clCall.nEnd(0);
    const int bOuverte = bCreate ? pclConnexion->bOpenCreate(pclError) : pclConnexion->bOpen(pclError);
    // The table keeps its own reference; another thread may have replaced it during the open.
    pclConnexion->nRelease();
    if (!bOuverte) return clCall.nEnd(0);
    // Tells a data access made by this call from one the context already had. If the verb fails,
    // only the new one is removed; an earlier one keeps its state.
    int bCree = 0;
    CDataAccessRef clDataAccess(_pclGetDataAccess(piContext, &bCree, pclError));
    if (!clDataAccess) return clCall.nEnd(0);
    const int bResultat = fnCall(clDataAccess.pclGet(), pclError);
    // A data access made for this open leaves again: the context is as it was before.
    if (!bResultat && bCree) _RemoveDataAccess(piContext, clDataAccess.pclGet());
    return clCall.nEnd(bResultat);
}

int CNATable::bQOuvre(INAContext* piContext, eNA_ACCESS eAcces, const wchar_t* pszTexte,
                      INAError*& rpiError) {
    return _nOuvre(piContext, false, rpiError, [&](CNADataAccess* pclDataAccess, CNAError* pclError) {
        return pclDataAccess->bQOuvre(eAcces, pszTexte, pclError);
    });
}

int CNATable::bQCreation(INAContext* piContext, const wchar_t* pszTexte, INAError*& rpiError) {
    return _nOuvre(piContext, true, rpiError, [&](CNADataAccess* pclDataAccess, CNAError* pclError) {
        return pclDataAccess->bQCreation(pszTexte, 1, pclError);
    });
}

int CNATable::bQCreationSiInexistant(INAContext* piContext, eNA_ACCESS eAcces, const wchar_t* pszTexte,
                                     INAError*& rpiError) {
    // The connection is opened with bOpenCreate even if the table turns out to exist, because the
    // data access looks for the table only after the connection is open.
    return _nOuvre(piContext, true, rpiError, [&](CNADataAccess* pclDataAccess, CNAError* pclError) {
        return pclDataAccess->bQCreationSiInexistant(eAcces, pszTexte, pclError);
    });
}

// The mode is kept by the context under the table's logical name, not by a data access. It can
// therefore be set before the table is opened, and this verb never answers "not opened".
int CNATable::bQMode(INAContext* piContext, _eNA_QMODE eMode, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    CNAContext* pclContext = _pclGetContext(piContext, nullptr, clCall.pclGetError());
    if (pclContext == nullptr) return clCall.nEnd(0);
    const int bResultat = pclContext->bQMode(pszGetLogicalName(), eMode);
    // A plain release: the context keeps the mode for the data accesses made later.
    pclContext->nRelease();
    return clCall.nEnd(bResultat);
}

int CNATable::bQFerme(INAContext* piContext, CNAError* pclError) {
    CNAHostCallGuard clGuard(true);
    CDataAccessRef clDataAccess(_pclFindDataAccess(piContext));
    // Closing a table that this context doesn't have open succeeds, so a second close does no
    // harm.
    if (!clDataAccess) return 1;
    const int bResultat = clDataAccess->bQFerme(pclError);
    // The data access goes even if its close failed; the failure is still returned. clDataAccess
    // keeps the object alive until the method ends, after the context and the set have let it go.
    _RemoveDataAccess(piContext, clDataAccess.pclGet());
    SetQueryBindVariable(nullptr);
    return bResultat;
}

int CNATable::bQFerme(INAContext* piContext, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, false);
    // The other overload does the work and fills this call's error; nEnd then ends the call with
    // the result. Callers inside the driver use the CNAError form directly.
    return clCall.nEnd(bQFerme(piContext, clCall.pclGetError()));
}

int CNATable::bSupprimeFichier(INAContext* piContext, CNAError* pclError) {
    CNAHostCallGuard clGuard(true);
    // Deleting doesn't need an open table: the connection is opened and a data access is made on
    // the spot if the context has none.
    CNAConnectionDescription* pclConnexion = _pclConnexionCourante(pclError);
    if (pclConnexion == nullptr) return 0;
    const int bOuverte = pclConnexion->bOpenCreate(pclError);
    pclConnexion->nRelease();
    if (!bOuverte) return 0;
    CDataAccessRef clDataAccess(_pclGetDataAccess(piContext, nullptr, pclError));
    if (!clDataAccess) return 0;
    const int bResultat = clDataAccess->bSupprimeFichier(pclError);
    // Removed whether the deletion worked or not, and even if it existed before this call, unlike
    // in _nOuvre. The next use in this context starts with a new data access.
    _RemoveDataAccess(piContext, clDataAccess.pclGet());
    return bResultat;
}

int CNATable::bSupprimeFichier(INAContext* piContext, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, false);
    return clCall.nEnd(bSupprimeFichier(piContext, clCall.pclGetError()));
}

// --- Record verbs: forwarded to the context's data access ------------------------------------------

void CNATable::_SetNotOpenedError(CNAError* pclError) const {
    // The name goes in twice: once as the error's table and once as the %1 of the message. A table
    // without a source gives an empty name.
    const wchar_t* pszNom = pszGetLogicalName();
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichierTable, 7, nullptr, pszNom, nullptr,
                           knErreurTableNonOuverte, pszNom);
}

// Common frame of the record verbs. It looks the data access up and never makes one, so a verb on
// a table this context hasn't opened fails with the "not opened" error. The reference held here
// keeps the object alive if the verb lets go of the lock to wait on the server and another thread
// closes the table.
template <class F>
int CNATable::_nForward(INAContext* piContext, INAError*& rpiError, F fnCall) {
    CNAHostCall clCall(rpiError, true);
    CDataAccessRef clDataAccess(_pclFindDataAccessLocked(piContext));
    if (!clDataAccess) {
        _SetNotOpenedError(clCall.pclGetError());
        return clCall.nEnd(0);
    }
    return clCall.nEnd(fnCall(clDataAccess.pclGet(), clCall.pclGetError()));
}

// Inline in each verb: with the data access's quick answers inline as well, the compiler would
// otherwise make the frame a call of its own.
template <bool bReadsOnly, class FQuick, class F>
[[gnu::always_inline]] inline int CNATable::_nForwardQuick(INAContext* piContext, INAError*& rpiError,
                                                           FQuick fnQuick, F fnCall) {
    // The lock is recursive: a call that needs the full frame takes it again within this one.
    CNAHostCallGuard clGuard(true);
    {
        // This inner scope gives back a held reference before the full path below, which does its
        // own lookup.
        bool bHeld = true;
        // A read-only verb may work on a borrowed pointer; the others take a reference for the
        // time of the call. With bReadsOnly false, bHeld keeps its true and the reference is
        // released below.
        CNADataAccess* pclDataAccess =
            bReadsOnly ? _pclPeekDataAccessLocked(piContext, &bHeld) : _pclFindDataAccessLocked(piContext);
        // A borrowed pointer is replaced by null here, so the holder releases nothing it doesn't
        // own. The calls below use the plain pointer for that reason.
        CDataAccessRef clDataAccess(bHeld ? pclDataAccess : nullptr);
        if (pclDataAccess != nullptr) {
            // The quick function has three answers. Above 0 is success and returned as it is, 0 is
            // a final failure, and below 0 means it can't decide, so the full verb has to run.
            const int nQuick = fnQuick(pclDataAccess);
            if (nQuick > 0) return nQuick;
            if (nQuick == 0) {
                // A quick failure has no message of its own. An empty error is handed out for it,
                // so this path too deals with rpiError before it returns 0.
                CNAError clEmpty;
                CNAHostCall::g_HandOutError(&clEmpty, rpiError);
                return 0;
            }
        }
    }
    // Also reached when no data access was found: _nForward looks again and raises the "not
    // opened" error.
    return _nForward(piContext, rpiError, fnCall);
}

int CNATable::bNbEnrNeedParse(INAContext* piContext, int* pbNeedParse, const wchar_t* pszItem,
                              INAError*& rpiError) {
    // The data access method takes no error object, so a failure here reaches the caller as a bare
    // 0.
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError*) {
        return pcl->bNbEnrNeedParse(pbNeedParse, pszItem);
    });
}

int CNATable::bQAjoute(INAContext* piContext, unsigned nFlags, eNA_LOCKTYPE eLock, INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQAjoute(__eFlags(nFlags), eLock, pclError);
    });
}

int CNATable::bQEcrit(INAContext* piContext, long nEnr, unsigned nFlags, eNA_LOCKTYPE eLock,
                      INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQEcrit(nEnr, __eFlags(nFlags), eLock, pclError);
    });
}

int CNATable::bQRaye(INAContext* piContext, long nEnr, eNA_LOCKTYPE eLock, INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQRaye(nEnr, eLock, pclError);
    });
}

int CNATable::bQSupprime(INAContext* piContext, long nEnr, eNA_LOCKTYPE eLock, INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQSupprime(nEnr, eLock, pclError);
    });
}

int CNATable::bQModifie(INAContext* piContext, long nEnr, unsigned nFlags, eNA_LOCKTYPE eLock,
                        INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQModifie(nEnr, __eFlags(nFlags), eLock, pclError);
    });
}

int CNATable::bQRecherche(INAContext* piContext, const wchar_t* pszItem, const CAny* pclValeur,
                          int bGenerique, int bLecture, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockObtenu,
                          int bAvant, unsigned nFlags, INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQRecherche(pszItem, pclValeur, bGenerique, bLecture, eLock, peLockObtenu, bAvant,
                                __eFlags(nFlags), pclError);
    });
}

int CNATable::bQLibere(INAContext* piContext, INAError*& rpiError) {
    return _nForward(piContext, rpiError,
                     [&](CNADataAccess* pcl, CNAError* pclError) { return pcl->bQLibere(pclError); });
}

int CNATable::bQLit(INAContext* piContext, long nEnr, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockObtenu,
                    INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQLit(nEnr, eLock, peLockObtenu, pclError);
    });
}

int CNATable::bQLitxxx(INAContext* piContext, const wchar_t* pszItem, eNA_PARSEDIRECTION eSens, int n,
                       eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockObtenu, unsigned nFlags, INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQLitxxx(pszItem, eSens, n, eLock, peLockObtenu, __eFlags(nFlags), pclError);
    });
}

int CNATable::bSkipRecord(INAContext* piContext, const wchar_t* pszItem, eNA_PARSEDIRECTION eSens,
                          long nNombre, int n, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockObtenu,
                          unsigned nFlags, INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bSkipRecord(pszItem, eSens, nNombre, n, eLock, peLockObtenu, __eFlags(nFlags), pclError);
    });
}

int CNATable::bQBloqueFichier(INAContext* piContext, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockObtenu,
                              INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQBloqueFichier(eLock, peLockObtenu, pclError);
    });
}

int CNATable::bQDebloqueFichier(INAContext* piContext, INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQDebloqueFichier(pclError);
    });
}

int CNATable::bQBloqueNumEnr(INAContext* piContext, long nEnr, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockObtenu,
                             INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQBloqueNumEnr(nEnr, eLock, peLockObtenu, pclError);
    });
}

int CNATable::bQDebloqueNumEnr(INAContext* piContext, long nEnr, INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQDebloqueNumEnr(nEnr, pclError);
    });
}

int CNATable::bQEnDehors(INAContext* piContext, const wchar_t* pszItem, int* pbEnDehors,
                         INAError*& rpiError) {
    // The quick form runs on a borrowed data access. nQEndehorsQuick must therefore stay a pure
    // read: letting go of the lock or closing the table inside it could end the object under it.
    return _nForwardQuick<true>(
        piContext, rpiError, [&](CNADataAccess* pcl) { return pcl->nQEndehorsQuick(pszItem, pbEnDehors); },
        [&](CNADataAccess* pcl, CNAError* pclError) {
            return pcl->bQEndehors(pszItem, pbEnDehors, pclError);
        });
}

int CNATable::bEvalQTrouve(INAContext* piContext, const wchar_t* pszItem, int* pbTrouve, int* pbDedans,
                           INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bEvalQTrouve(pszItem, pbTrouve, pbDedans, pclError);
    });
}

int CNATable::bSetNextOperation(INAContext* piContext, eNA_OPERATION eOperation, INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bSetNextOperation(eOperation, pclError);
    });
}

int64_t CNATable::llGetRecNum(INAContext* piContext) {
    CNAHostCallGuard clGuard(true);
    CDataAccessRef clDataAccess(_pclFindDataAccess(piContext));
    // There is no error to fill here, so a table that isn't open reads as record number 0.
    return clDataAccess ? clDataAccess->llGetRecNum() : 0;
}

int CNATable::bGetRecNumState(INAContext* piContext, long nEnr, unsigned* pnEtat, INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bGetRecNumState(nEnr, pnEtat, pclError);
    });
}

int CNATable::bQActiveFiltre(INAContext* piContext, const wchar_t* pszItem, unsigned /*n*/,
                             INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQActiveFiltre(pszItem, pclError);
    });
}

int CNATable::bQDesactiveFiltre(INAContext* piContext, const wchar_t* pszItem, unsigned /*n*/,
                                INAError*& /*rpiError*/) {
    CNAHostCallGuard clGuard(true);
    CDataAccessRef clDataAccess(_pclFindDataAccess(piContext));
    // Turning a filter off on a table that isn't open succeeds, as there is no filter to remove.
    // Turning one on there fails through _nForward.
    return clDataAccess ? clDataAccess->bQDesactiveFiltre(pszItem) : 1;
}

int CNATable::bQRetourPosition(INAContext* piContext, int nPosition, wchar_t* pszItem, int n, unsigned nGenre,
                               INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQRetourPosition(nPosition, pszItem, n, static_cast<eNAPOSITION>(nGenre), pclError);
    });
}

int CNATable::bQLiberePosition(INAContext* piContext, int nPosition, INAError*& /*rpiError*/) {
    CNAHostCallGuard clGuard(true);
    CDataAccessRef clDataAccess(_pclFindDataAccess(piContext));
    // With no data access there is no position to free, and the answer is 1 either way.
    if (clDataAccess) clDataAccess->QLiberePosition(nPosition);
    return 1;
}

int CNATable::bQSauvePosition(INAContext* piContext, const wchar_t* pszItem, int* pnPosition, unsigned nGenre,
                              INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQSauvePosition(pnPosition, pszItem, static_cast<eNAPOSITION>(nGenre), pclError);
    });
}

int CNATable::bQVersion(INAContext* piContext, int* pnVersion, INAError*& rpiError) {
    return _nForward(piContext, rpiError,
                     [&](CNADataAccess* pcl, CNAError*) { return pcl->bQVersion(pnVersion); });
}

int CNATable::bQNbEnr(INAContext* piContext, long* pnNombre, unsigned n, unsigned nFlags,
                      INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        // The count is taken in 64 bits and narrowed afterwards. Where long has 32 bits,
        // 3000000000 records are given as 2147483647; where it has 64, the number passes
        // unchanged. Starting at 0 gives the caller a defined number even if the verb fails
        // without writing one.
        int64_t llNombre = 0;
        const int bResultat = pcl->bQNbEnr(&llNombre, pclError, n, __eFlags(nFlags));
        // The runtime's long is 32 bits where its compiler makes it so: a count beyond it reads as
        // the largest it can hold, never as a cut (negative) number.
        if (pnNombre != nullptr) *pnNombre = llNombre > LONG_MAX ? LONG_MAX : static_cast<long>(llNombre);
        return bResultat;
    });
}

int CNATable::bQPositionCourante(INAContext* piContext, const wchar_t* pszItem, int* pnPosition,
                                 eNA_PRECISION ePrecision, unsigned /*n*/, INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQPositionCourante(pnPosition, pszItem, ePrecision, pclError);
    });
}

int CNATable::bQPositionne(INAContext* piContext, const wchar_t* pszItem, unsigned nPosition,
                           eNA_PRECISION ePrecision, unsigned nFlags, INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQPositionne(pszItem, nPosition, ePrecision, __eFlags(nFlags), pclError);
    });
}

int CNATable::bGetBLOB(INAContext* piContext, unsigned nMemo, CAny* pclValeur, INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bGetBLOB(nMemo, pclValeur, pclError);
    });
}

int CNATable::bSetBLOB(INAContext* piContext, unsigned nMemo, const CAny* pclValeur, INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bSetBLOB(nMemo, pclValeur, pclError);
    });
}

int CNATable::bGetRecord(INAContext* piContext, CNAKQRecord** ppclRecord, INAError*& rpiError) {
    // The same method serves as the quick and the full form. An answer of 1 or 0 from the first is
    // final, so the second normally runs only to report that the table isn't open.
    return _nForwardQuick<true>(
        piContext, rpiError, [&](CNADataAccess* pcl) { return pcl->bGetRecord(ppclRecord); },
        [&](CNADataAccess* pcl, CNAError*) { return pcl->bGetRecord(ppclRecord); });
}

int CNATable::bSetRecord(INAContext* piContext, CNAKQRecord* pclRecord, INAError*& rpiError) {
    // Passing false makes the frame hold a reference during the quick attempt, unlike the two
    // reading verbs. If nSetRecordQuick answers below 0, bSetRecord does the whole job with an
    // error object.
    return _nForwardQuick<false>(
        piContext, rpiError, [&](CNADataAccess* pcl) { return pcl->nSetRecordQuick(pclRecord); },
        [&](CNADataAccess* pcl, CNAError* pclError) { return pcl->bSetRecord(pclRecord, pclError); });
}

int CNATable::bQAttacheMemo(INAContext* piContext, unsigned nMemo, const wchar_t* pszChemin,
                            INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQAttacheMemo(nMemo, pszChemin, pclError);
    });
}

int CNATable::bExtraitMemo(INAContext* piContext, unsigned nMemo, const wchar_t* pszChemin,
                           INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bExtraitMemo(nMemo, pszChemin, pclError);
    });
}

int CNATable::bQAnnuleRecherche(INAContext* piContext, const wchar_t* pszItem, INAError*& rpiError) {
    return _nForward(piContext, rpiError,
                     [&](CNADataAccess* pcl, CNAError*) { return pcl->bQAnnuleRecherche(pszItem); });
}

int CNATable::bQChangeCle(INAContext* piContext, const wchar_t* pszItem, unsigned nFlags,
                          INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQChangeCle(pszItem, __eFlags(nFlags), pclError);
    });
}

int CNATable::bQConstruitValCle(INAContext* piContext, CAny* pclValeurs, const wchar_t* pszItem, unsigned n,
                                CAny** ppclCle, INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQConstruitValCle(pclValeurs, pszItem, n, ppclCle, pclError);
    });
}

int CNATable::bFreeCache(INAContext* piContext, INAError*& rpiError) {
    // Like the other verbs sent through _nForward, this fails on a table that isn't open, even
    // though there would be no cache to free.
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError*) { return pcl->bFreeCache(); });
}

int CNATable::bCompareTablePosition(INAContext* piContext, int nPosition1, int nPosition2, int* pnResultat,
                                    INAError*& rpiError) {
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bCompareTablePosition(nPosition1, nPosition2, pnResultat, pclError);
    });
}

int CNATable::bSupprimeTout(INAContext* piContext, INAError*& rpiError) {
    return _nForward(piContext, rpiError,
                     [&](CNADataAccess* pcl, CNAError* pclError) { return pcl->bSupprimeTout(pclError); });
}

// --- Refused verbs -----------------------------------------------------------------------------------

int CNATable::_nRefuse(int nSite, INAError*& rpiError) {
    // nSite tells the raise sites of this source file apart in the error. Numbers 1 and 2 belong
    // to the SQL-engine check, 3 to 5 to the refused verbs and 7 to the "not opened" error, so a
    // new site needs another number.
    CNAHostCall clCall(rpiError, false);
    CNAError::g_AddErrorIE(clCall.pclGetError(), NA_ERRORTYPE_UNSUPPORTED, knFichierTable, nSite,
                           m_pclConnexion, pszGetLogicalName(), nullptr, knErreurNonSupportee);
    return clCall.nEnd(0);
}

// The refused verbs don't look at the context, so they give the same "unsupported" error whether
// the table is open or not.
int CNATable::bQInterditModif(INAContext* /*piContext*/, INAError*& rpiError) {
    return _nRefuse(3, rpiError);
}

int CNATable::bQFinInterditModif(INAContext* /*piContext*/, INAError*& rpiError) {
    return _nRefuse(4, rpiError);
}

// The output arguments are left as the caller set them; only the 0 and the error tell that no key
// was built.
int CNATable::bCalculateKeyValue(INAContext* /*piContext*/, const wchar_t* /*pszItem*/, void** /*ppCle*/,
                                 const void* /*pValeur*/, unsigned* /*pnTaille*/, unsigned short /*nType*/,
                                 int /*n*/, INAError*& rpiError) {
    return _nRefuse(5, rpiError);
}

// --- Queries, filters and reindex ------------------------------------------------------------------

int CNATable::_bCheckSQLEngine(ISQLParserInformation* piRequete, CNAError* pclError) {
    CNAHostCallGuard clGuard(true);
    CNADriver* pclDriver = CNADriver::s_pclDriver;
    // Passes at once when there is no parse result to ask or when an earlier check succeeded. Only
    // success is remembered in the driver, so while the modules don't fit, each query is checked
    // and refused anew.
    if (piRequete == nullptr || pclDriver == nullptr || pclDriver->bGetSQLEngineChecked()) return 1;
    // The module tells its id through the parse result; it may also refuse this plug-in outright.
    if (!piRequete->bDLLCompatible(knModuleCetteDLL, static_cast<int32_t>(knModuleSQLMinimum),
                                   &CNADriver::s_nID_ZTSQL)) {
        // The first name fills the %1 of the message and is the module called too old. Here the
        // SQL engine refuses this plug-in, so the plug-in comes first; in the next error the order
        // is reversed.
        CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichierTable, 1, m_pclConnexion, nullptr,
                               nullptr, knErreurModuleTropAncien, kpszModulePlugin, kpszModuleSQL);
        return 0;
    }
    // Runs after bDLLCompatible because that call is given the address of s_nID_ZTSQL to fill. An
    // engine that reports 36 is refused here, one that reports 37 passes.
    if (CNADriver::s_nID_ZTSQL < knModuleSQLMinimum) {
        CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichierTable, 2, m_pclConnexion, nullptr,
                               nullptr, knErreurModuleTropAncien, kpszModuleSQL, kpszModulePlugin);
        return 0;
    }
    pclDriver->SetSQLEngineChecked();
    return 1;
}

int CNATable::bExecuteQuery(int* pbResultat, INAContext* piContext, const wchar_t* pszRequete,
                            ISQLParserInformation* piRequete, unsigned nMode,
                            const INAQueryExecution* piExecution, CNAError* pclError) {
    if (!_bCheckSQLEngine(piRequete, pclError)) return 0;
    CNAHostCallGuard clGuard(true);
    // A query needs no opening verb before it: the data access is made here if the context has
    // none.
    CDataAccessRef clDataAccess(_pclGetDataAccess(piContext, nullptr, pclError));
    if (!clDataAccess) return 0;
    int bResultat = 0;
    // The result is read again below, so a local takes its place when the caller passes null.
    int* pbResultatEffectif = pbResultat != nullptr ? pbResultat : &bResultat;
    const int bReussite = clDataAccess->bExecuteQuery(
        pbResultatEffectif, pszRequete, piRequete, static_cast<eNA_QUERYMODE>(nMode), piExecution, pclError);
    // Asked after the execution and used twice. Only an unprepared query gives the table a new
    // description, and only an unprepared one loses its data access on failure.
    const int bPreparee = clDataAccess->bQPrepareRequeteCalled();
    // The description changes only if the query succeeded, wasn't prepared and reported exactly 1
    // as its result. In the other cases the table keeps the description it had.
    if (bReussite && !bPreparee && *pbResultatEffectif == 1) {
        // The table now describes the query's result.
        INADataSourceDescription* piResultat = clDataAccess->piGetDataSourceDescriptionForKQ(pclError);
        // The new description is fetched before the old one is released. The table adds no
        // reference to it: it keeps the one that came with the call and gives it back when the
        // description is replaced or the table ends.
        if (m_piSource != nullptr) m_piSource->nExternalRelease();
        m_piSource = piResultat;
    }
    // A failed query starts afresh at its next execution; a prepared one keeps its state.
    if (!bReussite && !bPreparee) _RemoveDataAccess(piContext, clDataAccess.pclGet());
    return bReussite;
}

int CNATable::bQFiltre(INAContext* piContext, ISQLParserInformation* piCondition, wchar_t* pszItem,
                       INAError*& rpiError) {
    CNAHostCall clCall(rpiError, false);
    // The engine's version is checked before the condition is used, since the condition is an
    // object of that engine. A refusal ends the call before any lookup.
    if (!_bCheckSQLEngine(piCondition, clCall.pclGetError())) return clCall.nEnd(0);
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQFiltre(piCondition, pszItem, pclError);
    });
}

int CNATable::bQFiltre(INAContext* piContext, const wchar_t* pszItem, const CAny* pclMin, int nMin,
                       const CAny* pclMax, int nMax, ISQLParserInformation* piCondition,
                       INAError*& rpiError) {
    CNAHostCall clCall(rpiError, false);
    // A range given by its two bounds alone may come with a null condition, which the check
    // accepts.
    if (!_bCheckSQLEngine(piCondition, clCall.pclGetError())) return clCall.nEnd(0);
    return _nForward(piContext, rpiError, [&](CNADataAccess* pcl, CNAError* pclError) {
        return pcl->bQFiltre(pszItem, pclMin, nMin, pclMax, nMax, piCondition, pclError);
    });
}

int CNATable::bQReindexe(INAContext* piContext, unsigned nFlags, IGaugeControl* piJauge,
                         INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    // Unlike the record verbs, this one makes a data access if the context has none, and leaves it
    // in place afterwards. It doesn't open the connection itself.
    CDataAccessRef clDataAccess(_pclGetDataAccess(piContext, nullptr, clCall.pclGetError()));
    if (!clDataAccess) return clCall.nEnd(0);
    return clCall.nEnd(clDataAccess->bQReindexe(nFlags, piJauge, clCall.pclGetError()));
}

int CNATable::bNeedCloseQuery(INAContext* piContext, ISQLParserInformation* piRequete, CNAError* pclError) {
    CNAHostCallGuard clGuard(true);
    int bCree = 0;
    CDataAccessRef clDataAccess(_pclGetDataAccess(piContext, &bCree, pclError));
    // A data access made by this very call can't have an earlier query to close, so the answer is
    // 0. It stays with the context, ready for the query that follows. A failure to get one also
    // answers 0, with the error in pclError.
    if (!clDataAccess || bCree) return 0;
    // The same query can run again on the open data access; a different one asks for the old one
    // to be closed first.
    return clDataAccess->bSameQuery(piRequete) ? 0 : 1;
}

// --- Walks over the data accesses --------------------------------------------------------------------

void CNATable::SetTransactionTermined() {
    CNAHostCallGuard clGuard(true);
    unsigned nPosition = 0;
    CNADataAccess* pcl = nullptr;
    while (m_clDataAccess.bParseTable(&nPosition, 0, &pcl, nullptr)) {
        // The walk hands out a borrowed pointer. The added reference keeps the object alive to the
        // end of this pass, even if the call makes the table forget it; clRef then gives it back.
        pcl->AddRef();
        CDataAccessRef clRef(pcl);
        pcl->SetTransactionTermined();
    }
}

void CNATable::CancelRecordLock(INAConnectionDescription* piConnexion, CNATransaction* pclTransaction) {
    CNAHostCallGuard clGuard(true);
    unsigned nPosition = 0;
    CNADataAccess* pcl = nullptr;
    while (m_clDataAccess.bParseTable(&nPosition, 0, &pcl, nullptr)) {
        CNAConnectionDescription* pclConnexion = pcl->pclGetConnectionNoRef();
        // Matches on the runtime's description object, by address, because that is what the caller
        // has. Data accesses without a connection, or on another one, keep their locks.
        if (pclConnexion == nullptr || pclConnexion->piGetConnectionDescription() != piConnexion) continue;
        pcl->AddRef();
        CDataAccessRef clRef(pcl);
        pcl->CancelRecordLock(piConnexion, pclTransaction);
    }
}

void CNATable::NotifyDataAccessOperation(CNADataAccess* pclSource, eNAQUERYTYPE eType,
                                         CNAStatement* pclStatement, unsigned nFlags, CNAError* pclError) {
    CNAHostCallGuard clGuard(true);
    unsigned nPosition = 0;
    CNADataAccess* pcl = nullptr;
    while (m_clDataAccess.bParseTable(&nPosition, 0, &pcl, nullptr)) {
        // The data access that made the change is left out; the walk informs the other contexts
        // that have this table.
        if (pcl == pclSource) continue;
        pcl->AddRef();
        CDataAccessRef clRef(pcl);
        pcl->NotifyOperation(eType, pclStatement, __eFlags(nFlags), pclError);
    }
}

bool CNATable::bFindServerTextsOfRecord(const CNAKQRecord* pclRecord, CNARecordServerTexts* pclTexts) {
    CNAHostCallGuard clGuard(true);
    unsigned nPosition = 0;
    CNADataAccess* pcl = nullptr;
    while (m_clDataAccess.bParseTable(&nPosition, 0, &pcl, nullptr)) {
        const CNARecord* pclCurrent = pcl->pclGetCurrentRecordNoRef();
        // The record buffer is recognised by its address, not by its contents: two buffers with
        // equal values are different records here.
        if (pclCurrent == nullptr || pclCurrent->pclGetNAKQRecord() != pclRecord) continue;
        // The walk is ended explicitly because the method returns from the middle of it. The walks
        // that run until bParseTable answers 0 have no such call.
        m_clDataAccess.StopParsing();
        // The texts of the row the buffer was read from: the current value's, or the original's
        // where the current value took none.
        const CNARecordValue* pclValue = pclCurrent->pclGetCurrentValueNoRef();
        if (pclValue == nullptr || pclValue->clGetServerTexts().bEmpty())
            pclValue = pclCurrent->pclGetOriginalValueNoRef();
        // The answer true means that the record was found, not that it has texts: if neither value
        // exists, *pclTexts keeps what the caller put there.
        if (pclValue != nullptr) *pclTexts = pclValue->clGetServerTexts();
        return true;
    }
    return false;
}

CNADataAccess* CNATable::pclFindDataAccessByContext(uintptr_t dwContextID) {
    CNAHostCallGuard clGuard(true);
    unsigned nPosition = 0;
    CNADataAccess* pcl = nullptr;
    while (m_clDataAccess.bParseTable(&nPosition, 0, &pcl, nullptr)) {
        // The first data access with this context id is the answer; the data id isn't compared,
        // unlike in _bLastDataAccessServes.
        if (pcl->dwGetContextID() != dwContextID) continue;
        m_clDataAccess.StopParsing();
        // The caller gets a reference and must release it. It is taken while the guard still holds
        // the lock, so the object can't go in between.
        pcl->AddRef();
        return pcl;
    }
    return nullptr;
}

int CNATable::bFiltreAuto(INAContext* piContext, int nValeur, const wchar_t* pszNom, const wchar_t* pszNom2,
                          INADataSourceDescription* piSource, CNAError* pclError) {
    const uintptr_t dwContexte = piContext->dwGetContextID();
    // Only the first character is tested, so a name that begins with "*" selects all the data
    // accesses of this context. A null name is no wildcard and is compared as "".
    const bool bTous = pszNom != nullptr && pszNom[0] == L'*';
    int bResultat = 1;
    unsigned nPosition = 0;
    CNADataAccess* pcl = nullptr;
    while (m_clDataAccess.bParseTable(&nPosition, 0, &pcl, nullptr)) {
        if (pcl->dwGetContextID() != dwContexte) continue;
        if (!bTous && !__bMemeNom(pcl->pszGetLogicalName(), pszNom)) continue;
        // A failure doesn't stop the walk: the remaining data accesses still get the setting, and
        // the final answer is 0 if at least one refused. With no match the answer is 1.
        if (!pcl->bSetFiltreAuto(nValeur, pszNom, pszNom2, piSource, pclError)) bResultat = 0;
    }
    return bResultat;
}

// The short form has no wildcard: "*" is compared like an ordinary name. It sets the value on the
// first match only, and answers 1 even if nothing matched.
int CNATable::bFiltreAuto(INAContext* piContext, int nValeur, const wchar_t* pszNom) {
    const uintptr_t dwContexte = piContext->dwGetContextID();
    unsigned nPosition = 0;
    CNADataAccess* pcl = nullptr;
    while (m_clDataAccess.bParseTable(&nPosition, 0, &pcl, nullptr)) {
        if (pcl->dwGetContextID() != dwContexte) continue;
        if (!__bMemeNom(pcl->pszGetLogicalName(), pszNom)) continue;
        // Called before the setting because the loop is left by break, short of the end of the
        // set.
        m_clDataAccess.StopParsing();
        pcl->SetFiltreAuto(nValeur);
        break;
    }
    return 1;
}
