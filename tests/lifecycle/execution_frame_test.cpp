#include <dlfcn.h>
#include <gtest/gtest.h>

#include "driver/exports.h"
#include "host/runtime/global_factory.h"
#include "host/runtime/plugin_loader.h"
#include "host/runtime/runtime.h"
#include "toolkit/execution_frame.h"

namespace {

class ExecutionFrame : public ::testing::Test {
protected:
    void SetUp() override {
        tavrin::ResetServices();
        tavrin::ResetCounters();
        CInformationDLL::ms_dwVersionActive = 24;
    }
    void TearDown() override {
        // Whatever a test left, the next one starts without a frame.
        while (CBaseExecutionDLL::ms_nNbInitialisation > 0) Execution(EXECUTION_STOP, nullptr);
        Execution(EXECUTION_STOP, nullptr);
        tavrin::ResetServices();
    }
    static intptr_t nStart(intptr_t nVersion = EXECUTION_START_VERSION_WITH_LIBSHOP) {
        STExecutionStartBlock stBlock = tavrin::stMakeStartBlock(nVersion);
        return Execution(EXECUTION_START, &stBlock);
    }
};

TEST_F(ExecutionFrame, StartBindsTheRuntimeServices) {
    ASSERT_EQ(nStart(), 1);
    CBaseExecutionDLL* pclFrame = CBaseExecutionDLL::s_pclGetFrame();
    ASSERT_NE(pclFrame, nullptr);
    EXPECT_EQ(pclFrame->hGetHinstanceVM(), tavrin::hGetModuleHandle());
    EXPECT_EQ(reinterpret_cast<void*>(pclFrame->pfGetExecution()),
              dlsym(tavrin::hGetModuleHandle(), "Execution"));
    EXPECT_EQ(CInformationDLL::ms_piGlobalFactory, tavrin::pclGetGlobalFactory());
    EXPECT_EQ(reinterpret_cast<intptr_t>(CInformationDLL::ms_piCollecteurTopo),
              tavrin::nGetService(SERVICE_TOPOLOGY_COLLECTOR));
    EXPECT_EQ(reinterpret_cast<intptr_t>(CInformationDLL::ms_piInfoLocale),
              tavrin::nGetService(SERVICE_LOCALE));
    EXPECT_EQ(reinterpret_cast<intptr_t>(CInformationModule::ms_piStrMemAlloc),
              tavrin::nGetService(SERVICE_STRING_ALLOCATOR));
    EXPECT_EQ(reinterpret_cast<intptr_t>(CInformationDLL::ms_pbMultithread),
              tavrin::nGetService(SERVICE_MULTITHREAD_FLAG));
    EXPECT_EQ(CInformationDLL::ms_IDThreadPrincipal, tavrin::nGetService(SERVICE_MAIN_THREAD_ID));
    EXPECT_STREQ(CInformationDLL::ms_pszNomProduit, L"TAVRIN");
    EXPECT_EQ(CInformationDLL::ms_nLangueInterne, 12);
    // Every service of the start is asked exactly once; .NET and smartphone mode are not.
    for (intptr_t n : {1, 2, 3, 4, 5, 8, 9, 10, 12, 13, 14, 15, 17})
        EXPECT_EQ(tavrin::nGetServiceRequests(n), 1) << "service " << n;
    for (intptr_t n : {6, 11}) EXPECT_EQ(tavrin::nGetServiceRequests(n), 0) << "service " << n;
}

TEST_F(ExecutionFrame, TwoStartsCountTwoAndTheSecondStopDestroysTheFrame) {
    ASSERT_EQ(nStart(), 1);
    CBaseExecutionDLL* pclFrame = CBaseExecutionDLL::s_pclGetFrame();
    ASSERT_EQ(nStart(), 1);
    EXPECT_EQ(CBaseExecutionDLL::s_pclGetFrame(), pclFrame);
    EXPECT_EQ(CBaseExecutionDLL::ms_nNbInitialisation, 2);
    EXPECT_EQ(tavrin::nGetServiceRequests(SERVICE_LOCALE), 1);  // bound once

    EXPECT_EQ(Execution(EXECUTION_STOP, nullptr), 1);
    EXPECT_EQ(CBaseExecutionDLL::ms_nNbInitialisation, 1);
    EXPECT_NE(CBaseExecutionDLL::s_pclGetFrame(), nullptr);

    EXPECT_EQ(Execution(EXECUTION_STOP, nullptr), 1);
    EXPECT_EQ(CBaseExecutionDLL::ms_nNbInitialisation, 0);
    EXPECT_EQ(CBaseExecutionDLL::s_pclGetFrame(), nullptr);
}

TEST_F(ExecutionFrame, StopWithoutStartAnswers1) {
    EXPECT_EQ(Execution(EXECUTION_STOP, nullptr), 1);
    EXPECT_EQ(CBaseExecutionDLL::s_pclGetFrame(), nullptr);
    // With a frame made outside the start notifications, the stop destroys it.
    ASSERT_EQ(CBaseExecutionDLL::s_bInitialiseMoiMeme(tavrin::hGetModuleHandle()), 1);
    EXPECT_EQ(CBaseExecutionDLL::s_bInitialiseMoiMeme(tavrin::hGetModuleHandle()), 1);
    EXPECT_EQ(Execution(EXECUTION_STOP, nullptr), 1);
    EXPECT_EQ(CBaseExecutionDLL::s_pclGetFrame(), nullptr);
}

TEST_F(ExecutionFrame, LibShopComesFromTheBlockFromVersion16) {
    ASSERT_EQ(nStart(15), 1);
    EXPECT_EQ(tavrin::nGetServiceRequests(SERVICE_LIBSHOP), 1);
    EXPECT_EQ(reinterpret_cast<intptr_t>(CInformationDLL::ms_piLibShop),
              tavrin::nGetService(SERVICE_LIBSHOP));
    Execution(EXECUTION_STOP, nullptr);

    tavrin::ResetCounters();
    CInformationDLL::ms_piLibShop = nullptr;
    STExecutionStartBlock stBlock = tavrin::stMakeStartBlock(16);
    int nOwnLibShop = 0;
    stBlock.piLibShop = reinterpret_cast<ILibShop*>(&nOwnLibShop);
    ASSERT_EQ(Execution(EXECUTION_START, &stBlock), 1);
    EXPECT_EQ(tavrin::nGetServiceRequests(SERVICE_LIBSHOP), 0);
    EXPECT_EQ(CInformationDLL::ms_piLibShop, reinterpret_cast<ILibShop*>(&nOwnLibShop));
}

TEST_F(ExecutionFrame, ActiveVersionKeepsTheLarger) {
    tavrin::SetService(SERVICE_ACTIVE_VERSION, 20);
    ASSERT_EQ(nStart(), 1);
    EXPECT_EQ(CInformationDLL::ms_dwVersionActive, 24u);
    Execution(EXECUTION_STOP, nullptr);

    tavrin::SetService(SERVICE_ACTIVE_VERSION, 30);
    ASSERT_EQ(nStart(), 1);
    EXPECT_EQ(CInformationDLL::ms_dwVersionActive, 30u);
}

TEST_F(ExecutionFrame, InitTypeDINO) {
    tavrin::CGlobalFactory* pclFactory = tavrin::pclGetGlobalFactory();
    IGlobalFactory* piSaved = CInformationDLL::ms_piGlobalFactory;

    CInformationDLL::ms_piGlobalFactory = nullptr;
    EXPECT_EQ(Execution(EXECUTION_INIT_TYPE_DINO, nullptr), 1);

    ASSERT_EQ(nStart(), 1);
    pclFactory->SetInitTypeDINOAnswer(2);
    const int nCalls = pclFactory->nGetInitTypeDINOCalls();
    EXPECT_EQ(Execution(EXECUTION_INIT_TYPE_DINO, nullptr), 1);  // the base hook answers 1
    EXPECT_EQ(pclFactory->nGetInitTypeDINOCalls(), nCalls + 1);
    pclFactory->SetInitTypeDINOAnswer(1);
    EXPECT_EQ(Execution(EXECUTION_INIT_TYPE_DINO, nullptr), 1);
    Execution(EXECUTION_STOP, nullptr);

    // No frame to run the hook: 2.
    pclFactory->SetInitTypeDINOAnswer(2);
    EXPECT_EQ(Execution(EXECUTION_INIT_TYPE_DINO, nullptr), 2);
    pclFactory->SetInitTypeDINOAnswer(0);
    CInformationDLL::ms_piGlobalFactory = piSaved;
}

TEST_F(ExecutionFrame, CommandAnswers) {
    EXPECT_EQ(Execution(12345, nullptr), 0);
    EXPECT_EQ(Execution(EXECUTION_DUMP_MEMORY, nullptr), 0);  // no frame
    EXPECT_EQ(Execution(EXECUTION_CHANGE_LANGUAGE, nullptr), 1);
    ASSERT_EQ(nStart(), 1);
    EXPECT_EQ(Execution(EXECUTION_DUMP_MEMORY, nullptr), 0);  // the base hook answers 0
    EXPECT_EQ(Execution(EXECUTION_DEACTIVATE, nullptr), 1);
    EXPECT_EQ(Execution(EXECUTION_REACTIVATE, nullptr), 1);
    EXPECT_EQ(Execution(EXECUTION_CHANGE_LANGUAGE, nullptr), 1);

    IInfoLocale* piSaved = CInformationDLL::ms_piInfoLocale;
    int nOtherLocale = 0;
    EXPECT_EQ(Execution(EXECUTION_NEW_LOCALE, &nOtherLocale), 1);
    EXPECT_EQ(static_cast<void*>(CInformationDLL::ms_piInfoLocale), &nOtherLocale);
    CInformationDLL::ms_piInfoLocale = piSaved;
}

TEST_F(ExecutionFrame, StartWithoutARuntimeModuleFailsAndBindsNothing) {
    CInformationDLL::ms_piGlobalFactory = nullptr;
    STExecutionStartBlock stBlock = tavrin::stMakeStartBlock();
    stBlock.hModuleVM = nullptr;
    EXPECT_EQ(Execution(EXECUTION_START, &stBlock), 0);
    EXPECT_EQ(Execution(EXECUTION_START, nullptr), 0);

    // A module without "Execution": the C math library.
    void* hLibm = dlopen("libm.so.6", RTLD_NOW);
    ASSERT_NE(hLibm, nullptr);
    stBlock.hModuleVM = hLibm;
    EXPECT_EQ(Execution(EXECUTION_START, &stBlock), 0);
    dlclose(hLibm);

    EXPECT_EQ(CBaseExecutionDLL::s_pclGetFrame(), nullptr);
    EXPECT_EQ(CBaseExecutionDLL::ms_nNbInitialisation, 0);
    EXPECT_EQ(CInformationDLL::ms_piGlobalFactory, nullptr);
    // Service functions answer without an entry.
    EXPECT_EQ(CBaseExecutionDLL::s_bRemplitPileC(1, nullptr, 2, 3), 0);
    EXPECT_EQ(CBaseExecutionDLL::s_eGetModeSmartphone(), 0);
    CBaseExecutionDLL::s_DebutThread();
    EXPECT_EQ(tavrin::nGetThreadNotifications(EXECUTION_THREAD_START), 0);

    // A proper start afterwards works.
    EXPECT_EQ(nStart(), 1);
}

TEST_F(ExecutionFrame, ServiceFunctionsReachTheRuntime) {
    ASSERT_EQ(nStart(), 1);
    CBaseExecutionDLL::s_DebutThread();
    CBaseExecutionDLL::s_DebutThread();
    CBaseExecutionDLL::s_FinThread();
    EXPECT_EQ(tavrin::nGetThreadNotifications(EXECUTION_THREAD_START), 2);
    EXPECT_EQ(tavrin::nGetThreadNotifications(EXECUTION_THREAD_END), 1);

    wchar_t szText[] = L"pile";
    EXPECT_EQ(CBaseExecutionDLL::s_bRemplitPileC(4, szText, 5, 6), 1);
    const STRemplitPileC stBlock = tavrin::stGetLastCStackBlock();
    EXPECT_EQ(stBlock.n1, 4);
    EXPECT_EQ(stBlock.psz, szText);
    EXPECT_EQ(stBlock.n2, 5);
    EXPECT_EQ(stBlock.n3, 6);

    tavrin::SetService(SERVICE_SMARTPHONE_MODE, 3);
    EXPECT_EQ(CBaseExecutionDLL::s_eGetModeSmartphone(), 3);
    EXPECT_EQ(CBaseExecutionDLL::s_pclGetFrame()->_bUtiliseNET(), 0);
    EXPECT_EQ(CBaseExecutionDLL::s_hGetHinstanceVM(), tavrin::hGetModuleHandle());

    CInformationDLL::ms_piLibShop = nullptr;
    CBaseExecutionDLL::s_InitLibShopMoiMeme();
    EXPECT_EQ(reinterpret_cast<intptr_t>(CInformationDLL::ms_piLibShop),
              tavrin::nGetService(SERVICE_LIBSHOP));
}

TEST_F(ExecutionFrame, DestroyingTheFrameEmptiesTheRecyclers) {
    CRecycleurMemoire clRecycleur;
    clRecycleur.Recycle(clRecycleur.pAlloue(32));
    clRecycleur.Recycle(clRecycleur.pAlloue(32));
    void* pKept = clRecycleur.pAlloue(32);
    clRecycleur.Recycle(std::malloc(32));
    clRecycleur.Recycle(pKept);
    EXPECT_EQ(clRecycleur.nGetNbBlocs(), 2);
    ASSERT_EQ(nStart(), 1);
    Execution(EXECUTION_STOP, nullptr);
    EXPECT_EQ(clRecycleur.nGetNbBlocs(), 0);
}

}  // namespace
