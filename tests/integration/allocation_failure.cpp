/*
 * Keeps one armed size and one failure flag, atomic because any thread of the program may call
 * malloc while a test sets or reads them.
 */
#include "allocation_failure.h"

#include <atomic>

namespace {

std::atomic<size_t> g_nArmed{0};
std::atomic<bool> g_bFailed{false};

}  // namespace

extern "C" void* __real_malloc(size_t nBytes);

extern "C" void* __wrap_malloc(size_t nBytes) {
    size_t nArmed = g_nArmed.load(std::memory_order_relaxed);
    // Of several threads asking for this size at once, the exchange lets only one take the
    // failure.
    if (nArmed != 0 && nBytes == nArmed && g_nArmed.compare_exchange_strong(nArmed, 0)) {
        g_bFailed = true;
        return nullptr;
    }
    return __real_malloc(nBytes);
}

namespace pgntest {

void FailNextAllocationOf(size_t nBytes) {
    // Disarming keeps the flag, so the outcome can still be read afterwards.
    if (nBytes != 0) g_bFailed = false;
    g_nArmed = nBytes;
}

bool bAllocationFailed() {
    return g_bFailed;
}

}  // namespace pgntest
