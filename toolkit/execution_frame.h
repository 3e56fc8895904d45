// The plug-in's side of the runtime's execution-frame protocol: the frame object that receives the
// runtime's notifications, and the static slots where the runtime's global services are kept for the
// rest of the plug-in once the frame has bound them.
#pragma once

#include <cstdint>

#include "interfaces/execution.h"
#include "interfaces/runtime_classes.h"
#include "interfaces/runtime_services.h"

class CXError;

class CInformationModule {
public:
    static IStrMemAlloc* ms_piStrMemAlloc;
};

class CInformationDLL : public CInformationModule {
public:
    static IGlobalFactory* ms_piGlobalFactory;
    static ICollecteurTopo* ms_piCollecteurTopo;
    static IInfoLocale* ms_piInfoLocale;
    static IInformationComposante* ms_piInformationComposante;
    static int* ms_pbMultithread;
    static intptr_t ms_IDThreadPrincipal;
    static ILibShop* ms_piLibShop;
    static int ms_nCodeProduitExecution;
    static int ms_nCodeProduitReel;
    static int ms_nLangueInterne;
    static const wchar_t* ms_pszNomProduit;
    static uint32_t ms_dwOptions;
    static uint32_t ms_dwVersionActive;

    // Looks up "Execution" in the runtime module and binds services 9, 10, 12, 13, 15, 14 and 17.
    // Answers the runtime's entry, or null when the module has none (nothing is bound then).
    static PFN_Execution _s_InitialiseCommun(void* hModule);
};

class CBaseExecutionDLL : public CInformationDLL {
public:
    CBaseExecutionDLL() = default;
    CBaseExecutionDLL(const CBaseExecutionDLL&) = delete;
    CBaseExecutionDLL& operator=(const CBaseExecutionDLL&) = delete;
    virtual ~CBaseExecutionDLL() = default;

    // Notification hooks; a component may derive a frame and override them.
    virtual int vbInitialiseDLL() { return 1; }
    virtual void vSetUtilisation(unsigned, unsigned) {}
    virtual void vTermineDLL() {}
    virtual void vChangeLangue() {}
    virtual void vDesactiveApplication() {}
    virtual void vReactiveApplication() {}
    virtual int vbInitialiseTypeDINO(CXError*) { return 1; }
    virtual int vbDumpMemoire(IDumpMemoire*) { return 0; }

    void* hGetHinstanceVM() const { return m_hInstanceVM; }
    PFN_Execution pfGetExecution() const { return m_pfExecution; }

    // The one frame of the module, or null.
    static CBaseExecutionDLL* s_pclGetFrame();
    static int ms_nNbInitialisation;

    // Handles one command of the plug-in's exported Execution.
    static intptr_t s_nExecution(unsigned nCommande, void* pArgument);

    static int s_bInitialiseMoiMeme(void* hModule);
    static void s_InitLibShopMoiMeme();
    void _InitLibShopMoiMeme();
    static void s_DebutThread();
    static void s_FinThread();
    int _bUtiliseNET() const;
    int _eGetModeSmartphone() const;
    static int s_eGetModeSmartphone();
    int _bRemplitPileC(int n1, wchar_t* psz, int n2, int n3) const;
    static int s_bRemplitPileC(int n1, wchar_t* psz, int n2, int n3);
    static void* s_hGetHinstanceVM();
    static void s_TermineMoiMeme();
    static void s_TermineDLL();

private:
    intptr_t _nAsk(unsigned nCommande, void* pArgument) const;
    static int _s_nStart(const STExecutionStartBlock* pstBlock);
    static void _s_DestroyFrame();

    void* m_hInstanceVM = nullptr;
    PFN_Execution m_pfExecution = nullptr;
};

// Memory recyclers keep freed blocks for reuse; the process-wide list is emptied when the frame goes.
class CRecycleurMemoire {
public:
    CRecycleurMemoire();
    ~CRecycleurMemoire();
    CRecycleurMemoire(const CRecycleurMemoire&) = delete;
    CRecycleurMemoire& operator=(const CRecycleurMemoire&) = delete;

    // Takes a block from the recycler, or from the C allocator when none is kept.
    void* pAlloue(size_t nSize);
    // Keeps a block (allocated by pAlloue with the same size) for reuse.
    void Recycle(void* pBlock);
    int nGetNbBlocs() const { return m_nNbBlocs; }
    void Vide();

    static void s_VideTout();
    static CRecycleurMemoire* ms_pclListeRecycleur;

private:
    struct STBloc {
        STBloc* pstSuivant;
    };
    STBloc* m_pstPremier = nullptr;
    int m_nNbBlocs = 0;
    CRecycleurMemoire* m_pclSuivant = nullptr;
};
