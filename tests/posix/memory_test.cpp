/*
 * Covers heap blocks, global blocks and the memory status figures. Heap blocks carry their size
 * just before the data, and the tests read it there. The status parser is fed text through a FILE
 * in memory, so its arithmetic is checked on known numbers; for the real machine mostly bounds can
 * be expected.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/posix/memory.h"

namespace {

TEST(Win32Memory, HeapBlocksKnowTheirSizeAndStayAligned) {
    auto* p = static_cast<unsigned char*>(HeapAlloc(nullptr, HEAP_ZERO_MEMORY, 10));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0);
    uint32_t nSize;
    // The size requested, not a rounded one, sits in the 4 bytes just before the pointer handed
    // out.
    memcpy(&nSize, p - 4, 4);
    EXPECT_EQ(nSize, 10u);
    // A non-zero fill tells bytes carried over by the reallocation from bytes newly cleared.
    memset(p, 0xAB, 10);

    // Growing with HEAP_ZERO_MEMORY: the old bytes stay, the new ones are zero.
    p = static_cast<unsigned char*>(HeapReAlloc(nullptr, HEAP_ZERO_MEMORY, p, 1000));
    ASSERT_NE(p, nullptr);
    memcpy(&nSize, p - 4, 4);
    EXPECT_EQ(nSize, 1000u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0xAB);
    for (int i = 10; i < 1000; ++i) ASSERT_EQ(p[i], 0) << i;
    EXPECT_TRUE(HeapFree(nullptr, 0, p));
    EXPECT_TRUE(HeapFree(nullptr, 0, nullptr));
}

TEST(Win32Memory, HeapFailuresThrowOnlyWhenAsked) {
    EXPECT_EQ(HeapAlloc(nullptr, 0, SIZE_MAX), nullptr);
    try {
        HeapAlloc(nullptr, HEAP_GENERATE_EXCEPTIONS, SIZE_MAX);
        ADD_FAILURE() << "no exception";
    } catch (DWORD dwCode) {
        EXPECT_EQ(dwCode, 0xC0000017u);
    }
    void* p = HeapAlloc(nullptr, 0, 8);
    EXPECT_EQ(HeapReAlloc(nullptr, 0, p, SIZE_MAX), nullptr);
    // A failed reallocation, by null or by exception, must leave the old block allocated and owned
    // by the caller.
    EXPECT_THROW(HeapReAlloc(nullptr, HEAP_GENERATE_EXCEPTIONS, p, SIZE_MAX), DWORD);
    HeapFree(nullptr, 0, p);  // still valid after the failures
}

TEST(Win32Memory, GlobalBlocks) {
    auto* p = static_cast<unsigned char*>(GlobalAlloc(GMEM_ZEROINIT, 16));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
    EXPECT_EQ(GlobalLock(p), p);
    EXPECT_TRUE(GlobalUnlock(p));
    // With GMEM_MODIFY the size is ignored and the same block comes back, still 16 bytes long,
    // hence the fill of 16 only.
    EXPECT_EQ(GlobalReAlloc(p, 4096, GMEM_MODIFY), p);
    memset(p, 7, 16);
    p = static_cast<unsigned char*>(GlobalReAlloc(p, 4096, GMEM_ZEROINIT));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 7);  // reallocation keeps the content
    for (int i = 16; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
    ZeroMemory(p, 16);
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ(GlobalFree(p), nullptr);
}

// ASSERT_ macros return without a value, so the helper is void and answers through references. st
// is cleared first, so no figure survives from the previous text.
void ReadMemInfo(const char* pszText, MEMORYSTATUSEX& st, bool& bFound) {
    FILE* pFile = fmemopen(const_cast<char*>(pszText), strlen(pszText), "r");
    ASSERT_NE(pFile, nullptr);
    st = MEMORYSTATUSEX{};
    bFound = __bReadMemInfo(pFile, &st);
    fclose(pFile);
}

TEST(Win32Memory, MemInfoLines) {
    MEMORYSTATUSEX st{};
    bool bFound = false;
    ReadMemInfo(
        "MemTotal:        1000 kB\nMemFree:          100 kB\nMemAvailable:     700 kB\nBuffers:"
        "           50 kB\nCached:           150 kB\nSwapCached:         9 kB\nSwapTotal:        1000 kB\n"
        "SwapFree:         500 kB\n",
        st, bFound);
    EXPECT_TRUE(bFound);
    EXPECT_EQ(st.ullTotalPhys, 1000u * 1024);
    EXPECT_EQ(st.ullAvailPhys, 300u * 1024);  // free + buffers + cached
    EXPECT_EQ(st.ullTotalPageFile, 1000u * 1024);
    EXPECT_EQ(st.ullAvailPageFile, 500u * 1024);
    // Swap counts too: 2000 kB in all, 300 + 500 available, so 1200 used is 60 percent. SwapCached
    // and MemAvailable stay out of the free memory figure.
    EXPECT_EQ(st.dwMemoryLoad, (2000u - 800u) / 20u);  // 60

    // The summary lines of old kernels, in bytes.
    ReadMemInfo(
        "        total:    used:    free:  shared: buffers:  cached:\nMem:  4000 3000 1000 0 500 500\n"
        "Swap: 2000 0 2000\n",
        st, bFound);
    EXPECT_TRUE(bFound);
    EXPECT_EQ(st.ullTotalPhys, 4000u);
    EXPECT_EQ(st.ullAvailPhys, 2000u);
    EXPECT_EQ(st.ullAvailPageFile, 2000u);
    // 6000 bytes in all, 2000 + 2000 available: 2000 used is 33.3 percent, cut to 33.
    EXPECT_EQ(st.dwMemoryLoad, 33u);

    // Nothing to divide by.
    ReadMemInfo("MemTotal: 0 kB\n", st, bFound);
    EXPECT_TRUE(bFound);
    EXPECT_EQ(st.dwMemoryLoad, 0u);
    ReadMemInfo("nothing here\n", st, bFound);
    EXPECT_FALSE(bFound);
}

TEST(Win32Memory, StatusOfThisMachine) {
    MEMORYSTATUSEX st{};
    ASSERT_TRUE(GlobalMemoryStatusEx(&st));
    EXPECT_EQ(st.dwLength, 40u);
    EXPECT_GT(st.ullTotalPhys, 0u);
    EXPECT_LE(st.dwMemoryLoad, 100u);
    EXPECT_EQ(st.ullTotalVirtual, 0u);

    MEMORYSTATUS st32{};
    GlobalMemoryStatus(&st32);
    EXPECT_EQ(st32.dwLength, 24u);
    // The older structure's field is 32 bits wide, so a larger amount is capped at UINT32_MAX, not
    // wrapped.
    const uint64_t nExpected = st.ullTotalPhys > UINT32_MAX ? UINT32_MAX : st.ullTotalPhys;
    EXPECT_EQ(st32.dwTotalPhys, nExpected);  // a cached answer within the second
}

}  // namespace
