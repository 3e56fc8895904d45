// Global and heap memory and the memory status under their Win32 names, for the Linux build. All
// blocks come from the C allocator; handles of heaps mean nothing here and are ignored.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/win32_types.h"

// A block from the C allocator, zero-filled with GMEM_ZEROINIT; null when memory runs out.
HGLOBAL GlobalAlloc(UINT nFlags, size_t nSize);
// GMEM_MODIFY answers the block unchanged. Otherwise the block is reallocated (null on failure, the
// old block then stays valid), and with GMEM_ZEROINIT the bytes beyond the old size are zeroed.
HGLOBAL GlobalReAlloc(HGLOBAL hBlock, size_t nSize, UINT nFlags);
inline void* GlobalLock(HGLOBAL hBlock) {
    return hBlock;
}
inline BOOL GlobalUnlock(HGLOBAL /*hBlock*/) {
    return 1;
}
// Frees a block; answers null.
HGLOBAL GlobalFree(HGLOBAL hBlock);
inline void ZeroMemory(void* p, size_t nSize) {
    if (p != nullptr && nSize > 0) memset(p, 0, nSize);
}

// Heap blocks know their size (32 bits, kept just before the address handed out; the address is
// aligned as malloc's). HEAP_ZERO_MEMORY zero-fills (on reallocation, the bytes added). When memory
// runs out, HEAP_GENERATE_EXCEPTIONS throws the DWORD STATUS_NO_MEMORY, otherwise null is answered.
// A size that needs more than 32 bits is refused the same way.
void* HeapAlloc(HANDLE hHeap, DWORD dwFlags, size_t nSize);
void* HeapReAlloc(HANDLE hHeap, DWORD dwFlags, void* pBlock, size_t nSize);
BOOL HeapFree(HANDLE hHeap, DWORD dwFlags, void* pBlock);

// Physical memory and swap from /proc/meminfo (or sysinfo), asked again at most once a second;
// dwLength becomes 40 (the fields filled: the virtual-memory ones are not). 1.
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* pstStatus);
// The same in 32-bit fields (length 24); a value beyond 32 bits reads 0xFFFFFFFF.
void GlobalMemoryStatus(MEMORYSTATUS* pstStatus);
// Reads the memory lines of a /proc/meminfo text into the physical and page-file fields and
// computes the load; false when the text has none of them.
bool __bReadMemInfo(FILE* pFile, MEMORYSTATUSEX* pstStatus);
