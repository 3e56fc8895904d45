/*
 * Connects this module to the runtime module that hosts it. Control comes in through the exported
 * Execution function, which dispatches numbered commands; requests go out through the runtime's
 * own function of the same name, whose answers are cached in static members. One global frame
 * object stands for the connection, and starts are counted so that the last stop takes it down.
 * Taking the frame down also empties the memory recyclers, which register themselves in a global
 * list.
 */
#include "toolkit/execution_frame.h"

#ifdef _WIN32
#include "platform/win32_types.h"
#else
#include <dlfcn.h>
#endif

#include <cstdlib>

#include "driver/exports.h"
#include "toolkit/export.h"

IStrMemAlloc* CInformationModule::ms_piStrMemAlloc = nullptr;

IGlobalFactory* CInformationDLL::ms_piGlobalFactory = nullptr;
ICollecteurTopo* CInformationDLL::ms_piCollecteurTopo = nullptr;
IInfoLocale* CInformationDLL::ms_piInfoLocale = nullptr;
IInformationComposante* CInformationDLL::ms_piInformationComposante = nullptr;
int* CInformationDLL::ms_pbMultithread = nullptr;
intptr_t CInformationDLL::ms_IDThreadPrincipal = 0;
ILibShop* CInformationDLL::ms_piLibShop = nullptr;
int CInformationDLL::ms_nCodeProduitExecution = 0;
int CInformationDLL::ms_nCodeProduitReel = 0;
int CInformationDLL::ms_nLangueInterne = 12;
const wchar_t* CInformationDLL::ms_pszNomProduit = L"TAVRIN";
uint32_t CInformationDLL::ms_dwOptions = 0;
// Lowest value the active version can have: a start raises it but does not lower it.
uint32_t CInformationDLL::ms_dwVersionActive = 24;

// Starts that succeeded and are not yet matched by a stop.
int CBaseExecutionDLL::ms_nNbInitialisation = 0;

namespace {

CBaseExecutionDLL* gpclFrame = nullptr;

// The service number travels in the pointer argument itself and is not an address to read. The
// answer is a plain integer that the caller casts to the pointer or number it expects.
intptr_t __nAskService(PFN_Execution pfExecution, intptr_t nService) {
    return pfExecution(EXECUTION_GET_SERVICE, reinterpret_cast<void*>(nService));
}

}  // namespace

PFN_Execution CInformationDLL::_s_InitialiseCommun(void* hModule) {
    if (hModule == nullptr) return nullptr;
#ifdef _WIN32
    auto pfExecution =
        reinterpret_cast<PFN_Execution>(reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(hModule), "Execution")));
#else
    auto pfExecution = reinterpret_cast<PFN_Execution>(dlsym(hModule, "Execution"));
#endif
    // Leaving here, before any service is asked for, keeps the static pointers as they were.
    if (pfExecution == nullptr) return nullptr;

    ms_piGlobalFactory =
        reinterpret_cast<IGlobalFactory*>(__nAskService(pfExecution, SERVICE_GLOBAL_FACTORY));
    ms_piCollecteurTopo =
        reinterpret_cast<ICollecteurTopo*>(__nAskService(pfExecution, SERVICE_TOPOLOGY_COLLECTOR));
    ms_piInfoLocale = reinterpret_cast<IInfoLocale*>(__nAskService(pfExecution, SERVICE_LOCALE));
    ms_piStrMemAlloc = reinterpret_cast<IStrMemAlloc*>(__nAskService(pfExecution, SERVICE_STRING_ALLOCATOR));
    ms_piInformationComposante =
        reinterpret_cast<IInformationComposante*>(__nAskService(pfExecution, SERVICE_COMPONENT_INFORMATION));
    ms_pbMultithread = reinterpret_cast<int*>(__nAskService(pfExecution, SERVICE_MULTITHREAD_FLAG));
    ms_IDThreadPrincipal = __nAskService(pfExecution, SERVICE_MAIN_THREAD_ID);
    return pfExecution;
}

CBaseExecutionDLL* CBaseExecutionDLL::s_pclGetFrame() {
    return gpclFrame;
}

// Answers 0 when no runtime function is bound, so a caller cannot tell that from a runtime that
// answered 0.
intptr_t CBaseExecutionDLL::_nAsk(unsigned nCommande, void* pArgument) const {
    return m_pfExecution ? m_pfExecution(nCommande, pArgument) : 0;
}

int CBaseExecutionDLL::_s_nStart(const STExecutionStartBlock* pstBlock) {
    // Without a runtime module there is nothing to bind the services from, and a frame left behind
    // unbound would let later calls run on null services: refuse the start instead.
    if (pstBlock == nullptr || pstBlock->hModuleVM == nullptr) return 0;

    // Only the first start binds the services; a later one just passes on its two usage values and
    // raises the count.
    if (gpclFrame == nullptr) {
        auto* pclFrame = new CBaseExecutionDLL;
        PFN_Execution pfExecution = _s_InitialiseCommun(pstBlock->hModuleVM);
        if (pfExecution == nullptr) {
            delete pclFrame;
            return 0;
        }
        // The frame becomes visible only once the runtime's function has been found; before that,
        // a failure just deletes it.
        gpclFrame = pclFrame;
        pclFrame->m_hInstanceVM = pstBlock->hModuleVM;
        pclFrame->m_pfExecution = pfExecution;

        // The field is read only when the block's version says it is there; otherwise the pointer
        // is asked from the runtime.
        ILibShop* piLibShop =
            pstBlock->nVersion >= EXECUTION_START_VERSION_WITH_LIBSHOP ? pstBlock->piLibShop : nullptr;
        ms_piLibShop =
            piLibShop ? piLibShop : reinterpret_cast<ILibShop*>(__nAskService(pfExecution, SERVICE_LIBSHOP));
        ms_nCodeProduitExecution = static_cast<int>(__nAskService(pfExecution, SERVICE_PRODUCT_CODE));
        ms_nCodeProduitReel = static_cast<int>(__nAskService(pfExecution, SERVICE_REAL_PRODUCT_CODE));
        ms_nLangueInterne = static_cast<int>(__nAskService(pfExecution, SERVICE_INTERNAL_LANGUAGE));
        ms_pszNomProduit = reinterpret_cast<const wchar_t*>(__nAskService(pfExecution, SERVICE_PRODUCT_NAME));
        ms_dwOptions = static_cast<uint32_t>(__nAskService(pfExecution, SERVICE_OPTIONS));
        const auto dwVersion = static_cast<uint32_t>(__nAskService(pfExecution, SERVICE_ACTIVE_VERSION));
        // With the initial 24, an answer of 23 or 0 changes nothing and 26 makes it 26.
        if (dwVersion > ms_dwVersionActive) ms_dwVersionActive = dwVersion;

        if (pclFrame->vbInitialiseDLL() == 0) return 0;
    }
    gpclFrame->vSetUtilisation(pstBlock->nUtilisation1, pstBlock->nUtilisation2);
    ++ms_nNbInitialisation;
    return 1;
}

// The recyclers are emptied after the delete, so blocks handed back while the frame is destroyed
// are freed too. Without a frame nothing is emptied.
void CBaseExecutionDLL::_s_DestroyFrame() {
    if (gpclFrame == nullptr) return;
    delete gpclFrame;
    gpclFrame = nullptr;
    CRecycleurMemoire::s_VideTout();
}

intptr_t CBaseExecutionDLL::s_nExecution(unsigned nCommande, void* pArgument) {
    switch (nCommande) {
        case EXECUTION_START:
            return _s_nStart(static_cast<const STExecutionStartBlock*>(pArgument));

        case EXECUTION_STOP:
            // Two starts need two stops: the first takes the count from 2 to 1 and returns, the
            // second reaches 0 and goes on to the teardown. A count already at 0 is not
            // decremented, so it cannot go negative, and the teardown still runs.
            if (ms_nNbInitialisation != 0 && --ms_nNbInitialisation != 0) return 1;
            if (gpclFrame) gpclFrame->vTermineDLL();
            _s_DestroyFrame();
            return 1;

        case EXECUTION_NEW_LOCALE:
            ms_piInfoLocale = static_cast<IInfoLocale*>(pArgument);
            return 1;

        case EXECUTION_CHANGE_LANGUAGE:
            if (gpclFrame) gpclFrame->vChangeLangue();
            return 1;

        case EXECUTION_INIT_TYPE_DINO:
            // A factory result of 0 or 1 ends the command with 1. Above 1 the frame must handle
            // the same argument, and 2 reports that there is no frame or that it answered 0.
            if (ms_piGlobalFactory && ms_piGlobalFactory->nInitTypeDINO(pArgument) > 1) {
                if (gpclFrame == nullptr ||
                    gpclFrame->vbInitialiseTypeDINO(static_cast<CXError*>(pArgument)) == 0)
                    return 2;
            }
            return 1;

        case EXECUTION_DUMP_MEMORY:
            return gpclFrame && gpclFrame->vbDumpMemoire(static_cast<IDumpMemoire*>(pArgument)) != 0 ? 1 : 0;

        case EXECUTION_DEACTIVATE:
            if (gpclFrame) gpclFrame->vDesactiveApplication();
            return 1;

        case EXECUTION_REACTIVATE:
            if (gpclFrame) gpclFrame->vReactiveApplication();
            return 1;

        default:
            return 0;
    }
}

// Makes the frame without a start block. This start is not counted, and the LibShop pointer and
// product values are not fetched; s_InitLibShopMoiMeme can get the former later.
int CBaseExecutionDLL::s_bInitialiseMoiMeme(void* hModule) {
    if (gpclFrame != nullptr) return 1;
    gpclFrame = new CBaseExecutionDLL;
    gpclFrame->m_hInstanceVM = hModule;
    gpclFrame->m_pfExecution = _s_InitialiseCommun(hModule);
    return gpclFrame->vbInitialiseDLL();
}

void CBaseExecutionDLL::_InitLibShopMoiMeme() {
    if (m_pfExecution)
        ms_piLibShop = reinterpret_cast<ILibShop*>(__nAskService(m_pfExecution, SERVICE_LIBSHOP));
}

void CBaseExecutionDLL::s_InitLibShopMoiMeme() {
    // A pointer already set, for instance by the start block, is kept.
    if (ms_piLibShop == nullptr && gpclFrame) gpclFrame->_InitLibShopMoiMeme();
}

void CBaseExecutionDLL::s_DebutThread() {
    if (gpclFrame) gpclFrame->_nAsk(EXECUTION_THREAD_START, nullptr);
}

void CBaseExecutionDLL::s_FinThread() {
    if (gpclFrame) gpclFrame->_nAsk(EXECUTION_THREAD_END, nullptr);
}

int CBaseExecutionDLL::_bUtiliseNET() const {
    return static_cast<int>(_nAsk(EXECUTION_GET_SERVICE, reinterpret_cast<void*>(SERVICE_USES_NET)));
}

int CBaseExecutionDLL::_eGetModeSmartphone() const {
    return static_cast<int>(_nAsk(EXECUTION_GET_SERVICE, reinterpret_cast<void*>(SERVICE_SMARTPHONE_MODE)));
}

int CBaseExecutionDLL::s_eGetModeSmartphone() {
    return gpclFrame ? gpclFrame->_eGetModeSmartphone() : 0;
}

int CBaseExecutionDLL::_bRemplitPileC(int n1, wchar_t* psz, int n2, int n3) const {
    // The block lives on this stack frame, so it is valid only until the runtime returns.
    STRemplitPileC stBlock{n1, psz, n2, n3};
    return static_cast<int>(_nAsk(EXECUTION_FILL_C_STACK, &stBlock));
}

int CBaseExecutionDLL::s_bRemplitPileC(int n1, wchar_t* psz, int n2, int n3) {
    return gpclFrame && gpclFrame->_bRemplitPileC(n1, psz, n2, n3) != 0 ? 1 : 0;
}

void* CBaseExecutionDLL::s_hGetHinstanceVM() {
    return gpclFrame ? gpclFrame->m_hInstanceVM : nullptr;
}

void CBaseExecutionDLL::s_TermineMoiMeme() {
    _s_DestroyFrame();
}

void CBaseExecutionDLL::s_TermineDLL() {
    _s_DestroyFrame();
}

// ---------------------------------------------------------------------------------------------------

CRecycleurMemoire* CRecycleurMemoire::ms_pclListeRecycleur = nullptr;

// The list head is constant-initialized, so a recycler built during static initialization already
// finds a valid list.
CRecycleurMemoire::CRecycleurMemoire() : m_pclSuivant(ms_pclListeRecycleur) {
    ms_pclListeRecycleur = this;
}

CRecycleurMemoire::~CRecycleurMemoire() {
    Vide();
    // Walking the links rather than the objects lets the head and a middle element be removed in
    // the same way.
    for (CRecycleurMemoire** ppcl = &ms_pclListeRecycleur; *ppcl; ppcl = &(*ppcl)->m_pclSuivant) {
        if (*ppcl == this) {
            *ppcl = m_pclSuivant;
            break;
        }
    }
}

// The size counts only for a fresh block: a recycled one is returned whatever size is asked, so
// all requests to one recycler must fit the same block size. Fresh blocks hold at least an STBloc,
// because the link is later written into them. A failed malloc gives null.
void* CRecycleurMemoire::pAlloue(size_t nSize) {
    if (m_pstPremier == nullptr) return std::malloc(nSize < sizeof(STBloc) ? sizeof(STBloc) : nSize);
    STBloc* pstBloc = m_pstPremier;
    m_pstPremier = pstBloc->pstSuivant;
    --m_nNbBlocs;
    return pstBloc;
}

// The link overwrites the start of the block, so its content is lost. The block must come from
// malloc, since Vide releases it with free. The last block recycled is the first reused.
void CRecycleurMemoire::Recycle(void* pBlock) {
    if (pBlock == nullptr) return;
    auto* pstBloc = static_cast<STBloc*>(pBlock);
    pstBloc->pstSuivant = m_pstPremier;
    m_pstPremier = pstBloc;
    ++m_nNbBlocs;
}

// Frees only the blocks waiting for reuse; those still held by callers are untouched, and the
// recycler can be used again afterwards.
void CRecycleurMemoire::Vide() {
    while (m_nNbBlocs > 0 && m_pstPremier) {
        --m_nNbBlocs;
        STBloc* pstBloc = m_pstPremier;
        m_pstPremier = pstBloc->pstSuivant;
        std::free(pstBloc);
    }
    m_nNbBlocs = 0;
}

void CRecycleurMemoire::s_VideTout() {
    for (CRecycleurMemoire* pcl = ms_pclListeRecycleur; pcl; pcl = pcl->m_pclSuivant) pcl->Vide();
}

// ---------------------------------------------------------------------------------------------------

PGN_EXPORT intptr_t Execution(unsigned nCommande, void* pArgument, ...) {
    // Arguments after pArgument are accepted but not read.
    return CBaseExecutionDLL::s_nExecution(nCommande, pArgument);
}
