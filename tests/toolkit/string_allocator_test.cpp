// The stand-in runtime's allocator of shared buffers, as the plug-in reaches it (service 13).
#include <gtest/gtest.h>

#include <cstring>

#include "host/runtime/runtime.h"
#include "host/runtime/string_allocator.h"
#include "toolkit/xy_string.h"

namespace {

TEST(StrMemAlloc, IsTheServiceTheFrameBound) {
    EXPECT_EQ(reinterpret_cast<intptr_t>(CInformationModule::ms_piStrMemAlloc),
              tavrin::nGetService(SERVICE_STRING_ALLOCATOR));
    EXPECT_EQ(CInformationModule::ms_piStrMemAlloc, static_cast<IStrMemAlloc*>(tavrin::pclGetStrMemAlloc()));
}

TEST(StrMemAlloc, CreatesGrowsAndReleasesBlocksWithTheHeader) {
    IStrMemAlloc* pi = tavrin::pclGetStrMemAlloc();
    // Blocks may already be live when the test starts, so later counts are compared with this one.
    const int64_t nAvant = tavrin::pclGetStrMemAlloc()->nGetLiveBlocks();
    void* p = reinterpret_cast<void*>(1);  // overwritten, not released
    ASSERT_EQ(pi->nCreate(&p, 3, 0), 0);
    const STStrMemHeader* pst = CBaseStrMem::s_pstHeader(p);
    EXPECT_EQ(pst->nFlags, 0);
    EXPECT_EQ(pst->nRefCount, 1);
    EXPECT_EQ(pst->nCapacity, 3u);
    EXPECT_EQ(pst->nLength, 0);
    const unsigned char szZero[4] = {};
    // Four zero bytes must follow the 3 requested, at offsets 3 to 6, although the capacity
    // reported stays 3.
    EXPECT_EQ(memcmp(static_cast<unsigned char*>(p) + 3, szZero, 4), 0);  // spare bytes
    memcpy(p, "abc", 3);
    CBaseStrMem::s_pstHeader(p)->nLength = 3;
    CBaseStrMem::s_pstHeader(p)->nFlags = 5;
    ASSERT_EQ(pi->nGrow(&p, 100000, 0), 0);
    // The growth may have moved the block, so its header is looked up again from the updated
    // pointer. Length, flags and text must have come along.
    pst = CBaseStrMem::s_pstHeader(p);
    EXPECT_EQ(pst->nCapacity, 100000u);
    EXPECT_EQ(pst->nLength, 3);
    EXPECT_EQ(pst->nFlags, 5);
    EXPECT_EQ(memcmp(p, "abc", 3), 0);
    ASSERT_EQ(pi->nGrow(&p, 10, 0), 0);  // never shrinks
    EXPECT_EQ(CBaseStrMem::s_pstHeader(p)->nCapacity, 100000u);
    EXPECT_EQ(tavrin::pclGetStrMemAlloc()->nGetLiveBlocks(), nAvant + 1);
    pi->Release(p);
    pi->Release(nullptr);
    EXPECT_EQ(tavrin::pclGetStrMemAlloc()->nGetLiveBlocks(), nAvant);
    void* pTropGrand = nullptr;
    // This capacity is 16 below 2^32 and is refused as invalid, not as a lack of memory.
    EXPECT_EQ(pi->nCreate(&pTropGrand, 0xFFFFFFF0u, 0), tavrin::CStrMemAlloc::STATUS_INVALID);
    EXPECT_EQ(pi->nGrow(&pTropGrand, 8, 0), tavrin::CStrMemAlloc::STATUS_INVALID);
    // Makes the second creation from here fail. The first succeeds, and so does the third, so the
    // failure strikes once and needs no resetting.
    tavrin::pclGetStrMemAlloc()->SetFailureAt(2);
    void* pA = nullptr;
    void* pB = nullptr;
    EXPECT_EQ(pi->nCreate(&pA, 8, 0), 0);
    EXPECT_EQ(pi->nCreate(&pB, 8, 0), tavrin::CStrMemAlloc::STATUS_NO_MEMORY);
    EXPECT_EQ(pi->nCreate(&pB, 8, 0), 0);
    pi->Release(pA);
    pi->Release(pB);
}

}  // namespace
