/*
 * Builds 16-byte identifiers from the clock, a sequence number and a random node, all held in one
 * process-wide state guarded by a mutex. The first call draws the node and the sequence; each call
 * then compares the clock with the last reading to choose between a new sequence, a reset
 * adjustment or the next adjustment. The resulting time, sequence and node are laid out big-endian
 * and copied to the caller.
 */
#include "platform/posix/uuid.h"

#include <sys/time.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "utilities/system_random.h"

namespace {

// 100-nanosecond units from 1582-10-15 (the Gregorian reform) to 1970-01-01.
constexpr uint64_t kGregorianOffset = 0x01B21DD213814000ull;

struct CUuidState {
    std::mutex clMutex;
    bool bStarted = false;
    uint64_t nLastTime = 0;
    unsigned nAdjustment = 0;
    uint16_t nClockSequence = 0;
    unsigned char tabNode[6] = {};
};
CUuidState g_clUuidState;

uint64_t __nNow() {
    struct timeval stNow {};
    gettimeofday(&stNow, nullptr);
    return static_cast<uint64_t>(stNow.tv_sec) * 10000000u + static_cast<uint64_t>(stNow.tv_usec) * 10u +
           kGregorianOffset;
}

// Fills from the last byte backwards, taking the low byte each time: 0x1234 in two bytes is stored
// as 12 34.
void __StoreBigEndian(unsigned char* p, uint64_t n, int nBytes) {
    for (int i = nBytes - 1; i >= 0; --i, n >>= 8) p[i] = static_cast<unsigned char>(n);
}

}  // namespace

RPC_STATUS UuidCreate(UUID* pstUuid) {
    if (pstUuid == nullptr) return RPC_S_OK;
    CUuidState& st = g_clUuidState;
    const std::lock_guard<std::mutex> clLock(st.clMutex);
    RPC_STATUS nStatus = RPC_S_OK;
    if (!st.bStarted) {
        unsigned char tabRandom[8];
        CZTSystemRandom::GenerateBuffer(tabRandom, sizeof tabRandom);
        memcpy(st.tabNode, tabRandom, 6);
        st.tabNode[0] |= 0x80;
        st.nClockSequence = static_cast<uint16_t>((tabRandom[6] << 8 | tabRandom[7]) & 0x1FFF);
        st.bStarted = true;
        nStatus = RPC_S_UUID_LOCAL_ONLY;
    }
    uint64_t nTime;
    for (;;) {
        nTime = __nNow();
        if (nTime < st.nLastTime) {
            // The clock went back: a new sequence keeps the UUIDs apart.
            st.nClockSequence = static_cast<uint16_t>((st.nClockSequence + 1) & 0x1FFF);
            st.nAdjustment = 0;
            break;
        }
        if (nTime > st.nLastTime) {
            st.nAdjustment = 0;
            break;
        }
        // Same clock reading: up to 9 more UUIDs inside it, then wait for it to move.
        if (st.nAdjustment < 9) {
            ++st.nAdjustment;
            break;
        }
        std::this_thread::yield();
    }
    // The raw reading is stored before the adjustment is added, so later comparisons stay between
    // clock readings.
    st.nLastTime = nTime;
    // Readings are multiples of 10 units apart, so adjustments 0 to 9 fill the gap without
    // reaching the next one.
    nTime += st.nAdjustment;

    unsigned char tabBytes[16];
    __StoreBigEndian(tabBytes, nTime & 0xFFFFFFFFu, 4);
    __StoreBigEndian(tabBytes + 4, (nTime >> 32) & 0xFFFFu, 2);
    // The top four bits carry version 1, leaving 12 bits for the time.
    __StoreBigEndian(tabBytes + 6, ((nTime >> 48) & 0x0FFFu) | 0x1000u, 2);
    __StoreBigEndian(tabBytes + 8, st.nClockSequence | 0x8000u, 2);
    memcpy(tabBytes + 10, st.tabNode, 6);
    memcpy(pstUuid, tabBytes, sizeof tabBytes);
    return nStatus;
}

bool IsEqualGUID(const GUID& stA, const GUID& stB) {
    // The fields fill the 16 bytes without padding, so a byte comparison is exact.
    return memcmp(&stA, &stB, sizeof(GUID)) == 0;
}
