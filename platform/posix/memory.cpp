/*
 * Global blocks go straight to the C allocator, while heap blocks carry a small header that holds
 * their size. The two kinds are therefore not interchangeable: a block from HeapAlloc must go back
 * through HeapReAlloc or HeapFree, which step back over the header before calling the allocator.
 * The memory status is read from the kernel into a cache shared by all threads and guarded by a
 * mutex. GlobalMemoryStatus asks GlobalMemoryStatusEx and narrows the answer, so both draw on that
 * same cache.
 */
#include "platform/posix/memory.h"

#include <malloc.h>
#include <sys/sysinfo.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

// Room kept before a heap block's address: the 32-bit size sits in its last 4 bytes, and the
// address handed out keeps the alignment of the C allocator.
constexpr size_t kHeapHeader = alignof(std::max_align_t);

// Valid only for an address handed out by HeapAlloc or HeapReAlloc. With a 16-byte header, the
// size occupies bytes 12 to 15 of the raw block.
uint32_t* __pnHeapSize(void* pBlock) {
    return reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(pBlock) - sizeof(uint32_t));
}

// The single way out for a refused size and for exhausted memory. With the exception flag it does
// not return, so callers must hold nothing that needs releasing when they come here.
void* __pHeapFailure(DWORD dwFlags) {
    if (dwFlags & HEAP_GENERATE_EXCEPTIONS) throw static_cast<DWORD>(STATUS_NO_MEMORY);
    return nullptr;
}

// The last memory status and the second it was taken at.
struct CMemoryStatusCache {
    std::mutex clMutex;
    MEMORYSTATUSEX stStatus{};
    // The value -1 matches no ordinary clock reading, so the first request finds the cache stale
    // and fills it.
    time_t nTime = static_cast<time_t>(-1);
};
CMemoryStatusCache g_clMemoryCache;

// The load is a whole percentage over memory and swap together. Dividing the total by 100 first
// avoids multiplying a large byte count: with 8,000,000,000 bytes in all and 2,000,000,000
// available, one percent is 80,000,000 and the load is 6,000,000,000 / 80,000,000 = 75.
void __ComputeLoad(MEMORYSTATUSEX* pstStatus) {
    const uint64_t nTotal = pstStatus->ullTotalPhys + pstStatus->ullTotalPageFile;
    const uint64_t nAvail = pstStatus->ullAvailPhys + pstStatus->ullAvailPageFile;
    const uint64_t nPercent = nTotal / 100;
    // Nothing to divide by for a machine that reports no memory at all; the available memory may
    // also exceed the total where buffers and caches are counted twice.
    pstStatus->dwMemoryLoad =
        nPercent == 0 || nAvail >= nTotal ? 0 : static_cast<DWORD>((nTotal - nAvail) / nPercent);
}

}  // namespace

HGLOBAL GlobalAlloc(UINT nFlags, size_t nSize) {
    // A size of 0 is raised to 1 because the C allocator may answer null for 0, which callers
    // would take for a failure.
    return (nFlags & GMEM_ZEROINIT) ? calloc(1, nSize ? nSize : 1) : malloc(nSize ? nSize : 1);
}

HGLOBAL GlobalReAlloc(HGLOBAL hBlock, size_t nSize, UINT nFlags) {
    if (nFlags & GMEM_MODIFY) return hBlock;
    const size_t nOldSize = hBlock != nullptr ? malloc_usable_size(hBlock) : 0;
    // Here too 0 becomes 1, since realloc with a size of 0 may free the block. The result goes
    // into a separate pointer because the old block stays allocated when realloc fails.
    void* pNew = realloc(hBlock, nSize ? nSize : 1);
    if (pNew == nullptr) return nullptr;
    if ((nFlags & GMEM_ZEROINIT) && nSize > nOldSize)
        memset(static_cast<unsigned char*>(pNew) + nOldSize, 0, nSize - nOldSize);
    return pNew;
}

HGLOBAL GlobalFree(HGLOBAL hBlock) {
    free(hBlock);
    return nullptr;
}

void* HeapAlloc(HANDLE /*hHeap*/, DWORD dwFlags, size_t nSize) {
    // The first test keeps the size within its 32-bit field. The second matters where size_t
    // itself has 32 bits: there the first can't fail, but adding the header could wrap round to a
    // tiny allocation.
    if (nSize > UINT32_MAX || nSize > SIZE_MAX - kHeapHeader) return __pHeapFailure(dwFlags);
    auto* pRaw = static_cast<unsigned char*>((dwFlags & HEAP_ZERO_MEMORY) ? calloc(1, kHeapHeader + nSize)
                                                                          : malloc(kHeapHeader + nSize));
    if (pRaw == nullptr) return __pHeapFailure(dwFlags);
    void* pBlock = pRaw + kHeapHeader;
    *__pnHeapSize(pBlock) = static_cast<uint32_t>(nSize);
    return pBlock;
}

void* HeapReAlloc(HANDLE /*hHeap*/, DWORD dwFlags, void* pBlock, size_t nSize) {
    if (pBlock == nullptr) return nullptr;
    if (nSize > UINT32_MAX || nSize > SIZE_MAX - kHeapHeader) return __pHeapFailure(dwFlags);
    // The old size has to be read before realloc, which may move the block and release the old
    // address.
    const uint32_t nOldSize = *__pnHeapSize(pBlock);
    auto* pRaw = static_cast<unsigned char*>(
        realloc(static_cast<unsigned char*>(pBlock) - kHeapHeader, kHeapHeader + nSize));
    // On failure the old block and its recorded size are untouched, so the caller still owns
    // pBlock.
    if (pRaw == nullptr) return __pHeapFailure(dwFlags);
    void* pNew = pRaw + kHeapHeader;
    *__pnHeapSize(pNew) = static_cast<uint32_t>(nSize);
    if ((dwFlags & HEAP_ZERO_MEMORY) && nSize > nOldSize)
        memset(static_cast<unsigned char*>(pNew) + nOldSize, 0, nSize - nOldSize);
    return pNew;
}

BOOL HeapFree(HANDLE /*hHeap*/, DWORD /*dwFlags*/, void* pBlock) {
    if (pBlock != nullptr) free(static_cast<unsigned char*>(pBlock) - kHeapHeader);
    return 1;
}

// Each line is tried against the known labels from its first character, so "SwapCached:" is not
// taken for "Cached:". Fields with no matching line keep what the caller put there, except the
// available physical memory and the load, which are always written.
bool __bReadMemInfo(FILE* pFile, MEMORYSTATUSEX* pstStatus) {
    char szLine[256];
    bool bFound = false;
    unsigned long long n = 0, nUsed = 0, nFree = 0, nShared = 0, nBuffers = 0, nCached = 0;
    uint64_t nAvail = 0;
    while (fgets(szLine, sizeof szLine, pFile) != nullptr) {
        if (sscanf(szLine, "MemTotal: %llu", &n) == 1) {
            pstStatus->ullTotalPhys = n * 1024;
        } else if (sscanf(szLine, "MemFree: %llu", &n) == 1) {
            // Available memory is a sum over several lines, given in units of 1024 bytes: 1000
            // free, 200 in buffers and 300 cached make 1500 * 1024 = 1,536,000 bytes.
            nAvail += n * 1024;
        } else if (sscanf(szLine, "SwapTotal: %llu", &n) == 1) {
            pstStatus->ullTotalPageFile = n * 1024;
        } else if (sscanf(szLine, "SwapFree: %llu", &n) == 1) {
            pstStatus->ullAvailPageFile = n * 1024;
        } else if (sscanf(szLine, "Buffers: %llu", &n) == 1 || sscanf(szLine, "Cached: %llu", &n) == 1) {
            nAvail += n * 1024;
        } else if (sscanf(szLine, "Mem: %llu %llu %llu %llu %llu %llu", &n, &nUsed, &nFree, &nShared,
                          &nBuffers, &nCached) == 6) {
            // The summary lines of old kernels count bytes.
            pstStatus->ullTotalPhys = n;
            nAvail += nFree + nBuffers + nCached;
        } else if (sscanf(szLine, "Swap: %llu %llu %llu", &n, &nUsed, &nFree) == 3) {
            pstStatus->ullTotalPageFile = n;
            pstStatus->ullAvailPageFile = nFree;
        } else {
            // An unknown line skips the assignment below, so bFound records only recognised ones.
            continue;
        }
        bFound = true;
    }
    pstStatus->ullAvailPhys = nAvail;
    __ComputeLoad(pstStatus);
    return bFound;
}

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* pstStatus) {
    if (pstStatus == nullptr) return 0;
    // Held until the return, so the final copy out of the cache can't mix with another thread's
    // refresh.
    const std::lock_guard<std::mutex> clLock(g_clMemoryCache.clMutex);
    const time_t nNow = time(nullptr);
    if (nNow != g_clMemoryCache.nTime) {
        MEMORYSTATUSEX stStatus{};
        stStatus.dwLength = 40;
        FILE* pFile = fopen("/proc/meminfo", "r");
        if (pFile != nullptr) {
            __bReadMemInfo(pFile, &stStatus);
            fclose(pFile);
        } else {
            struct sysinfo stInfo {};
            if (sysinfo(&stInfo) == 0) {
                // sysinfo counts in units of mem_unit bytes; a unit of 0 is taken as single bytes
                // so that the figures are not wiped out.
                const uint64_t nUnit = stInfo.mem_unit ? stInfo.mem_unit : 1;
                stStatus.ullTotalPhys = stInfo.totalram * nUnit;
                stStatus.ullAvailPhys = stInfo.freeram * nUnit;
                stStatus.ullTotalPageFile = stInfo.totalswap * nUnit;
                stStatus.ullAvailPageFile = stInfo.freeswap * nUnit;
            } else {
                stStatus.ullTotalPhys = stStatus.ullAvailPhys = 0x1000000;
                stStatus.ullTotalPageFile = stStatus.ullAvailPageFile = 0x1000000;
            }
            stStatus.dwMemoryLoad = 0;
        }
        g_clMemoryCache.stStatus = stStatus;
        g_clMemoryCache.nTime = nNow;
    }
    *pstStatus = g_clMemoryCache.stStatus;
    return 1;
}

void GlobalMemoryStatus(MEMORYSTATUS* pstStatus) {
    if (pstStatus == nullptr) return;
    MEMORYSTATUSEX stStatus{};
    GlobalMemoryStatusEx(&stStatus);
    // Saturates instead of cutting off the high bits: 6,442,450,944 bytes (6 GiB) reads
    // 4,294,967,295, where plain truncation would give 2 GiB.
    auto dw = [](uint64_t n) {
        return n > UINT32_MAX ? static_cast<DWORD>(UINT32_MAX) : static_cast<DWORD>(n);
    };
    *pstStatus = MEMORYSTATUS{};
    pstStatus->dwLength = 24;
    pstStatus->dwMemoryLoad = stStatus.dwMemoryLoad;
    pstStatus->dwTotalPhys = dw(stStatus.ullTotalPhys);
    pstStatus->dwAvailPhys = dw(stStatus.ullAvailPhys);
    pstStatus->dwTotalPageFile = dw(stStatus.ullTotalPageFile);
    pstStatus->dwAvailPageFile = dw(stStatus.ullAvailPageFile);
}
