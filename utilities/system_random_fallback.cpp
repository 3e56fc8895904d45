// The last source of random bytes on every system: a digest of process and time data, chained
// block after block. Only a few of its words come from each system's own calls.
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/win32_time.h"
#include "utilities/sha.h"
#include "utilities/system_random.h"
#include "utilities/system_random_fold.h"

std::atomic<uint32_t> CZTSystemRandom::ms_nFallbackCalls{0};

using system_random::__nFold;
using system_random::__nFoldAddress;

bool CZTSystemRandom::__GenerateBufferFaillback(void* pOut, int n) {
    uint32_t tabWords[10];
    tabWords[0] = __nFoldAddress(&ms_nFallbackCalls);
    tabWords[1] = __nFoldAddress(tabWords);
    tabWords[2] = __nFoldAddress(&errno);
    tabWords[3] = __nFold(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&strerror)));
    tabWords[4] = ms_nFallbackCalls.fetch_add(1) + 1;
    __SystemWords(&tabWords[5], &tabWords[8], &tabWords[9]);
    tabWords[6] = GetTickCount();
    tabWords[7] = static_cast<uint32_t>(clock());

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
        if (nLeft == 0) break;
        // Each further block is the digest of the one before.
        clDigest.Reset();
        clDigest.AddData(tabBlock, sizeof tabBlock);
        clDigest.FinalDigest(tabBlock);
    }
    return true;
}
