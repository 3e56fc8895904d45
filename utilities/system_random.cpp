/*
 * Fills a buffer with random bytes by trying three sources in a fixed order. GenerateBuffer checks
 * the arguments, asks the kernel call first, then the device file, and ends with the digest chain,
 * which has no failure path. A source that stops halfway leaves its bytes behind, and the next one
 * starts again from the first byte. Two process-wide switches can turn the first two sources off,
 * and a shared counter sets the fallback's calls apart.
 */
#include "utilities/system_random.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "toolkit/unicode.h"
#include "toolkit/win32_time.h"
#include "utilities/sha.h"

std::atomic<uint32_t> CZTSystemRandom::ms_nFallbackCalls{0};
std::atomic<bool> CZTSystemRandom::ms_bGetRandom{true};
std::atomic<bool> CZTSystemRandom::ms_bURandom{true};

namespace {

// The high half of a 64-bit value folded into its low half.
uint32_t __nFold(uint64_t n) {
    // 0x0000000100000002 gives 2 ^ 1 = 3, so a change in either half alone changes the result.
    return static_cast<uint32_t>(n ^ (n >> 32));
}

uint32_t __nFoldAddress(const void* p) {
    return __nFold(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)));
}

}  // namespace

void CZTSystemRandom::_SetSystemSources(bool bGetRandom, bool bURandom) {
    ms_bGetRandom = bGetRandom;
    ms_bURandom = bURandom;
}

bool CZTSystemRandom::__GenerateBufferLinuxGetRandom(void* pOut, int n) {
    // Switched off, the source reports failure like a refusing kernel, and GenerateBuffer moves
    // on.
    if (!ms_bGetRandom) return false;
    auto* p = static_cast<unsigned char*>(pOut);
    int nDone = 0;
    // A large request may be served in parts, or cut by a signal: ask again for the rest.
    while (nDone < n) {
        const long nRead = syscall(SYS_getrandom, p + nDone, static_cast<size_t>(n - nDone), 0u);
        if (nRead < 0 && errno == EINTR) continue;
        // Zero counts as failure too, since asking again without progress could loop for ever.
        if (nRead <= 0) return false;
        nDone += static_cast<int>(nRead);
    }
    return true;
}

bool CZTSystemRandom::__GenerateBufferURandom(void* pOut, int n) {
    if (!ms_bURandom) return false;
    const int nFile = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (nFile < 0) return false;
    auto* p = static_cast<unsigned char*>(pOut);
    int nDone = 0;
    while (nDone < n) {
        const ssize_t nRead = read(nFile, p + nDone, static_cast<size_t>(n - nDone));
        if (nRead < 0 && errno == EINTR) continue;
        // Leaves the loop rather than the function, so the descriptor is still closed below.
        if (nRead <= 0) break;
        nDone += static_cast<int>(nRead);
    }
    close(nFile);
    return nDone == n;
}

bool CZTSystemRandom::__GenerateBufferFaillback(void* pOut, int n) {
    uint32_t tabWords[10];
    tabWords[0] = __nFoldAddress(&ms_nFallbackCalls);
    tabWords[1] = __nFoldAddress(tabWords);
    tabWords[2] = __nFoldAddress(&errno);
    tabWords[3] = __nFold(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&strerror)));
    // The counter differs from call to call until it wraps, even when clock and addresses repeat.
    tabWords[4] = ms_nFallbackCalls.fetch_add(1) + 1;
    tabWords[5] = static_cast<uint32_t>(_time32(nullptr));
    tabWords[6] = GetTickCount();
    tabWords[7] = static_cast<uint32_t>(clock());
    tabWords[8] = static_cast<uint32_t>(getpid());
    tabWords[9] = __nFold(static_cast<uint64_t>(pthread_self()));

    auto* p = static_cast<unsigned char*>(pOut);
    unsigned char tabBlock[32];
    CSHA clDigest(CSHA::SHA_256);
    clDigest.AddData(reinterpret_cast<const unsigned char*>(tabWords), sizeof tabWords);
    clDigest.FinalDigest(tabBlock);
    for (int nLeft = n;;) {
        const int nCopy = nLeft < 32 ? nLeft : 32;
        memcpy(p, tabBlock, static_cast<size_t>(nCopy));
        p += nCopy;
        nLeft -= nCopy;
        // For n = 70 the copies are 32, 32 and 6 bytes; the test comes before the next digest, so
        // none is computed in vain.
        if (nLeft == 0) break;
        // Each further block is the digest of the one before.
        clDigest.Reset();
        clDigest.AddData(tabBlock, sizeof tabBlock);
        clDigest.FinalDigest(tabBlock);
    }
    return true;
}

int CZTSystemRandom::GenerateBuffer(void* pOut, int n) {
    if (n < 0 || (pOut == nullptr && n > 0)) return 0;
    if (n == 0) return 0;
    if (__GenerateBufferLinuxGetRandom(pOut, n)) return n;
    if (__GenerateBufferURandom(pOut, n)) return 1;
    __GenerateBufferFaillback(pOut, n);
    return 1;
}
