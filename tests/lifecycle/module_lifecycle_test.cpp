/*
 * Calls the module's start and stop functions directly and checks the static state they leave
 * behind: the start count, the stored handle, the critical section, the dump captions, the loaded
 * client library and the compatibility ids. That state is shared by the whole process, so a test
 * that starts the module also stops it, and the next one can begin from a stopped module. The
 * tests then cover nested starts, a restart after a full stop, a stop without a start, and the
 * drivers handed out in between.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "driver/driver.h"
#include "driver/exports.h"
#include "toolkit/main_commun.h"
#include "postgresql/function_loader.h"
#include "values/query_dump_captions.h"

namespace {

// Two distinct non-null addresses play the module handles. They are only compared: ghSecond points
// one past gnMarker, which may be formed and compared but must not be dereferenced.
int gnMarker = 0;
void* const ghFirst = &gnMarker;
void* const ghSecond = &gnMarker + 1;

TEST(ModuleLifecycle, CheckVersionAnswers24WithoutStart) {
    EXPECT_EQ(CheckVersion(), 24);
}

TEST(ModuleLifecycle, CountedStartRunsStartUpOnceAndSecondStopTearsDown) {
    // A start left over from an earlier test would turn the first start below into a nested one,
    // and its handle would not be stored.
    ASSERT_EQ(gnNbInitialisation, 0);
    EXPECT_EQ(bExternalInitLibrary(ghFirst), 1);
    EXPECT_EQ(gnNbInitialisation, 1);
    EXPECT_EQ(CNADriver::s_hDllHandle, ghFirst);
    EXPECT_TRUE(CMainCommun39::bIsStarted());
    EXPECT_TRUE(CNADriver::m_gstDriverCriticalSection.bIsInitialised());

    // A second start only counts: the handle of the first stays.
    EXPECT_EQ(bExternalInitLibrary(ghSecond), 1);
    EXPECT_EQ(gnNbInitialisation, 1);
    EXPECT_EQ(CNADriver::s_hDllHandle, ghFirst);

    // Two starts need two stops. The first one leaves the module running for the remaining user.
    ExternalTermLibrary();
    EXPECT_EQ(gnNbInitialisation, 1);
    EXPECT_TRUE(CMainCommun39::bIsStarted());

    ExternalTermLibrary();
    EXPECT_EQ(gnNbInitialisation, 0);
    EXPECT_FALSE(CMainCommun39::bIsStarted());
    EXPECT_FALSE(CNADriver::m_gstDriverCriticalSection.bIsInitialised());
}

TEST(ModuleLifecycle, TearDownFreesTheValueDumpCaptions) {
    EXPECT_EQ(bExternalInitLibrary(ghFirst), 1);
    // The captions are not part of start-up. They are filled here so that the tear-down has
    // something to free, and the null checks below cover two different captions.
    CZTVariant::InitQueryDumpRessources();
    ASSERT_NE(CZTVariant::s_pszDumpVGType, nullptr);
    EXPECT_STREQ(CZTVariant::s_pszDumpVGType, L"Type Vogalis :");
    ExternalTermLibrary();
    EXPECT_EQ(CZTVariant::s_pszDumpVGType, nullptr);
    EXPECT_EQ(CZTVariant::s_pszDumpConvFailed_Time, nullptr);
}

TEST(ModuleLifecycle, TearDownUnloadsTheClientLibrary) {
    // The path is widened byte by byte, which is right only for an ASCII folder name.
    const std::string sPath = std::string(PGN_FAKE_LIBPQ_DIR) + "complete/libpq.so";
    const std::wstring sWidePath(sPath.begin(), sPath.end());
    ASSERT_EQ(bExternalInitLibrary(ghFirst), 1);
    ASSERT_EQ(CNAFunctionLoader::g_bInitNative(nullptr, nullptr, sWidePath.c_str(), 0), 1);
    // Until a library is loaded, __PQexec points at DefaultError_PQexec. Without this check the
    // last comparison after the tear-down would pass even if nothing had been loaded.
    ASSERT_NE(__PQexec, &DefaultError_PQexec);

    ExternalTermLibrary();
    EXPECT_EQ(CNAFunctionLoader::g_pclNAFunctionLoader, nullptr);
    // RTLD_NOLOAD maps nothing: it answers a handle only for a library still resident, so null
    // proves that the last reference was dropped.
    EXPECT_EQ(dlopen(sPath.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library is still mapped";
    EXPECT_EQ(__PQexec, &DefaultError_PQexec);

    // A tear-down without a loaded library has nothing to do.
    ASSERT_EQ(bExternalInitLibrary(ghFirst), 1);
    ExternalTermLibrary();
    EXPECT_EQ(CNAFunctionLoader::g_pclNAFunctionLoader, nullptr);
}

TEST(ModuleLifecycle, StartAfterFullTearDownRunsStartUpAgain) {
    ASSERT_EQ(bExternalInitLibrary(ghFirst), 1);
    int nRequired = 0;
    // Leaves 40 and 41 in the two static ids, so the zeros expected after the second start show
    // that start-up clears them. The answers themselves do not matter here.
    bDLLCompatible(7, 40, &nRequired);
    bDLLCompatible(28, 41, &nRequired);
    ExternalTermLibrary();
    ASSERT_EQ(gnNbInitialisation, 0);

    ASSERT_EQ(bExternalInitLibrary(ghSecond), 1);
    // Unlike a nested start, a start after the full tear-down takes the new handle.
    EXPECT_EQ(CNADriver::s_hDllHandle, ghSecond);
    EXPECT_EQ(CNADriver::s_nID_ZTKQ, 0u);
    EXPECT_EQ(CNADriver::s_nID_ZTSQL, 0u);
    EXPECT_TRUE(CNADriver::m_gstDriverCriticalSection.bIsInitialised());
    EXPECT_TRUE(CMainCommun39::bIsStarted());
    ExternalTermLibrary();
}

// Type 7 records the id in s_nID_ZTKQ and type 28 in s_nID_ZTSQL, even when the id is refused: 36
// answers 0 and is still stored. Both report 37 as the required id, and 37 itself is accepted.
// Another type, such as 5, answers 0 and writes nothing.
TEST(ModuleLifecycle, DLLCompatibleTable) {
    struct Case {
        int nType;
        unsigned nId;
        int nAnswer;
        int nOut;  // -5: left untouched
        unsigned nZTKQ, nZTSQL;
    };
    const Case cases[] = {
        {7, 36, 0, 37, 36, 0},  {7, 37, 1, 37, 37, 0},
        {28, 37, 1, 37, 0, 37}, {28, 0xFFFFFFFFu, 1, 37, 0, 0xFFFFFFFFu},  // unsigned comparison
        {28, 2, 0, 37, 0, 2},   {5, 99, 0, -5, 0, 0},
    };
    ASSERT_EQ(bExternalInitLibrary(ghFirst), 1);
    for (const Case& c : cases) {
        // Clearing both ids lets each row see only what its own call stored. No row is answered
        // with -5, so finding it afterwards means that nOut was not written.
        CNADriver::s_nID_ZTKQ = 0;
        CNADriver::s_nID_ZTSQL = 0;
        int nOut = -5;
        EXPECT_EQ(bDLLCompatible(c.nType, c.nId, &nOut), c.nAnswer) << c.nType << "/" << c.nId;
        EXPECT_EQ(nOut, c.nOut) << c.nType << "/" << c.nId;
        EXPECT_EQ(CNADriver::s_nID_ZTKQ, c.nZTKQ);
        EXPECT_EQ(CNADriver::s_nID_ZTSQL, c.nZTSQL);
    }
    ExternalTermLibrary();
}

TEST(ModuleLifecycle, EachQueryInterfaceCreatesANewDriver) {
    ASSERT_EQ(bExternalInitLibrary(ghFirst), 1);
    INADriver* piFirst = piQueryInterface();
    INADriver* piSecond = piQueryInterface();
    ASSERT_NE(piFirst, nullptr);
    ASSERT_NE(piSecond, nullptr);
    EXPECT_NE(piFirst, piSecond);
    auto* pclFirst = static_cast<CNADriver*>(piFirst);
    auto* pclSecond = static_cast<CNADriver*>(piSecond);
    // A new driver already carries the caller's reference, so a single nExternalRelease brings it
    // to 0 and destroys it.
    EXPECT_EQ(pclFirst->nGetExternalRefCount(), 1);
    EXPECT_EQ(pclSecond->nGetExternalRefCount(), 1);
    EXPECT_EQ(pclFirst->llGetRowLimit(), 100);
    // s_pclDriver follows the latest driver created, and is cleared only when that one is
    // destroyed.
    EXPECT_EQ(CNADriver::s_pclDriver, pclSecond);

    // Destroying the older driver leaves the current one designated.
    EXPECT_EQ(piFirst->nExternalRelease(), 0);
    EXPECT_EQ(CNADriver::s_pclDriver, pclSecond);
    EXPECT_EQ(piSecond->nExternalRelease(), 0);
    EXPECT_EQ(CNADriver::s_pclDriver, nullptr);
    ExternalTermLibrary();
}

TEST(ModuleLifecycle, UnmatchedStopIsIgnored) {
    ASSERT_EQ(gnNbInitialisation, 0);
    ExternalTermLibrary();
    // The count must stop at 0. If it went down to -1, the next start would bring it to 0 instead
    // of the 1 expected below.
    EXPECT_EQ(gnNbInitialisation, 0);
    EXPECT_FALSE(CMainCommun39::bIsStarted());
    // The next start and stop pair still starts and tears down.
    EXPECT_EQ(bExternalInitLibrary(ghFirst), 1);
    EXPECT_EQ(gnNbInitialisation, 1);
    EXPECT_TRUE(CMainCommun39::bIsStarted());
    ExternalTermLibrary();
    EXPECT_EQ(gnNbInitialisation, 0);
    EXPECT_FALSE(CMainCommun39::bIsStarted());
}

}  // namespace
