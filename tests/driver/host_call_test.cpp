// The wrapper of runtime-facing operations: the error handed to the runtime on failure only, the
// runtime's previous error released, and the lock released on every way out.
#include <gtest/gtest.h>

#include <stdexcept>

#include "driver/host_call.h"
#include "lock_probe.h"

namespace {

using pgntest::bLockIsFree;

// A runtime-facing operation as the driver writes them: raises code 14 and fails when asked to.
int bOperation(INAError*& rpiError, bool bFail, bool bThrow = false, bool bLock = true) {
    CNAHostCall clCall(rpiError, bLock);
    EXPECT_EQ(bLockIsFree(), !bLock);
    if (bThrow) throw std::runtime_error("stub of a missing client function");
    if (bFail) clCall.pclGetError()->AddError(NA_ERRORTYPE_DUPLICATE, 5, 6, nullptr, 14, L"c1");
    return clCall.nEnd(bFail ? 0 : 1);
}

// The runtime's previous error, held twice so that its release can be watched.
CNAError* pclPreviousError() {
    auto* pcl = new CNAError;
    pcl->AddError(NA_ERRORTYPE_GENERIC, 5, 1, nullptr, 8);
    pcl->AddRef();
    pcl->AddRef();
    return pcl;
}

TEST(HostCall, AFailureReplacesThePreviousErrorWithANewOneCountedOnce) {
    CNAError* pclPrevious = pclPreviousError();
    INAError* piError = pclPrevious;
    EXPECT_EQ(bOperation(piError, true), 0);
    EXPECT_EQ(pclPrevious->nGetRefCount(), 1) << "the runtime's previous error is released";
    ASSERT_NE(piError, nullptr);
    ASSERT_NE(piError, static_cast<INAError*>(pclPrevious));
    EXPECT_EQ(static_cast<CNAError*>(piError)->nGetRefCount(), 1);
    EXPECT_EQ(piError->eGetErrorType(), NA_ERRORTYPE_DUPLICATE);
    EXPECT_EQ(piError->dwGetErrorId(), 14u);
    EXPECT_EQ(piError->eGetErrorLevel(), NA_ERRORLEVEL_FATAL);
    EXPECT_TRUE(CTString(piError->pszGetError()).bCommencePar(L"Que s'est-il passé ?\r\nLa connexion <c1>"));
    EXPECT_TRUE(bLockIsFree());
    piError->Release();
    pclPrevious->Release();

    // Nothing held before: a new error all the same.
    piError = nullptr;
    EXPECT_EQ(bOperation(piError, true, false, false), 0);
    ASSERT_NE(piError, nullptr);
    EXPECT_EQ(piError->dwGetErrorId(), 14u);
    piError->Release();
}

TEST(HostCall, ASuccessLeavesThePreviousErrorAlone) {
    CNAError* pclPrevious = pclPreviousError();
    INAError* piError = pclPrevious;
    EXPECT_EQ(bOperation(piError, false), 1);
    EXPECT_EQ(piError, static_cast<INAError*>(pclPrevious));
    EXPECT_EQ(pclPrevious->nGetRefCount(), 2);
    EXPECT_EQ(piError->dwGetErrorId(), 8u);
    EXPECT_TRUE(bLockIsFree());
    pclPrevious->Release();
    pclPrevious->Release();
}

TEST(HostCall, TheLockIsReleasedWhenTheOperationThrows) {
    CNAError* pclPrevious = pclPreviousError();
    INAError* piError = pclPrevious;
    try {
        bOperation(piError, true, true);
        ADD_FAILURE() << "the exception must pass through unchanged";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "stub of a missing client function");
    }
    EXPECT_TRUE(bLockIsFree());
    EXPECT_EQ(piError, static_cast<INAError*>(pclPrevious));
    EXPECT_EQ(pclPrevious->nGetRefCount(), 2);
    pclPrevious->Release();
    pclPrevious->Release();
}

TEST(HostCall, OperationsAnsweringAnObjectFailWithNull) {
    INAError* piError = nullptr;
    int n = 3;
    {
        CNAHostCall clCall(piError, true);
        EXPECT_EQ(clCall.ptEnd(&n), &n);
    }
    EXPECT_EQ(piError, nullptr);
    {
        CNAHostCall clCall(piError, true);
        clCall.pclGetError()->AddError(NA_ERRORTYPE_UNSUPPORTED, 8u, 6, 1, nullptr);
        EXPECT_EQ(clCall.ptEnd<int>(nullptr), nullptr);
        // The stack error was moved out: nothing is left to hand out twice.
        EXPECT_EQ(clCall.pclGetError()->eGetErrorType(), NA_ERRORTYPE_NONE);
    }
    ASSERT_NE(piError, nullptr);
    EXPECT_EQ(piError->eGetErrorType(), NA_ERRORTYPE_UNSUPPORTED);
    piError->Release();
}

}  // namespace
