/*
 * Fills a caller's buffer with random bytes, asking the getrandom system call first, then
 * /dev/urandom, then __GenerateBufferFaillback. A source that returns false hands over to the
 * next, and /dev/urandom starts again at the first byte, so a partial fill is overwritten. Two
 * atomic flags shared by all calls can switch off the first two sources.
 */
#include "utilities/system_random.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/win32_time.h"
#include "toolkit/unicode.h"
#include "utilities/system_random_fold.h"

std::atomic<bool> CZTSystemRandom::ms_bGetRandom{true};
std::atomic<bool> CZTSystemRandom::ms_bURandom{true};

// The two stores are separate: a call running on another thread may see one new flag and one old.
void CZTSystemRandom::_SetSystemSources(bool bGetRandom, bool bURandom) {
    ms_bGetRandom = bGetRandom;
    ms_bURandom = bURandom;
}

bool CZTSystemRandom::__GenerateBufferLinuxGetRandom(void* pOut, int n) {
    if (!ms_bGetRandom) return false;
    auto* p = static_cast<unsigned char*>(pOut);
    int nDone = 0;
    // A large request may be served in parts, or cut by a signal: ask again for the rest.
    while (nDone < n) {
        const long nRead = syscall(SYS_getrandom, p + nDone, static_cast<size_t>(n - nDone), 0u);
        if (nRead < 0 && errno == EINTR) continue;
        // Zero counts as failure too, since retrying without progress could loop forever.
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
        // Leaves the loop rather than the function, so that the descriptor is still closed; the
        // final count then reports the short read.
        if (nRead <= 0) break;
        nDone += static_cast<int>(nRead);
    }
    close(nFile);
    return nDone == n;
}

void CZTSystemRandom::__SystemWords(uint32_t* pnTime, uint32_t* pnProcess, uint32_t* pnThread) {
    *pnTime = static_cast<uint32_t>(_time32(nullptr));
    *pnProcess = static_cast<uint32_t>(getpid());
    *pnThread = system_random::__nFold(static_cast<uint64_t>(pthread_self()));
}

int CZTSystemRandom::GenerateBuffer(void* pOut, int n) {
    // Refused before any source is asked, so 0 means that nothing was written.
    if (n < 0 || (pOut == nullptr && n > 0)) return 0;
    if (n == 0) return 0;
    if (__GenerateBufferLinuxGetRandom(pOut, n)) return n;
    if (__GenerateBufferURandom(pOut, n)) return 1;
    __GenerateBufferFaillback(pOut, n);
    return 1;
}
