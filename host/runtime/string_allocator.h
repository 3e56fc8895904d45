// The runtime's allocator of shared string and binary buffers (Execution service 13). A block is a
// header of four 32-bit words (flags, reference count, capacity in bytes, length in bytes), the
// bytes, then four spare zero bytes beyond the capacity so that a 32-bit terminator always fits.
// Components count references themselves and call Release when the count reaches zero.
#pragma once

#include <atomic>
#include <cstdint>

#include "interfaces/runtime_services.h"

namespace tavrin {

class CStrMemAlloc final : public IStrMemAlloc {
public:
    // Failure statuses of the allocator (components pass them on unchanged).
    static constexpr int STATUS_NO_MEMORY = 111;
    static constexpr int STATUS_INVALID = 112;
    // Largest capacity asked for: the block with its header and spare bytes stays below 2 GiB.
    static constexpr uint32_t MAX_SIZE = 0x7FFFFFFFu - 32u;

    void Reserved1() override {}
    void Reserved2() override {}
    void Reserved3() override {}
    void Release(void* pCharacters) override;
    int nCreate(void** ppObject, uint32_t nSize, unsigned nAllocFlags) override;
    int nGrow(void** ppObject, uint32_t nSize, unsigned nAllocFlags) override;

    // Blocks created and not yet released.
    int64_t nGetLiveBlocks() const { return m_nLiveBlocks.load(); }
    // Test control: the nth create or grow from now on fails with STATUS_NO_MEMORY (1: the next
    // one); 0 never fails.
    void SetFailureAt(int nCall) { m_nFailureCountdown.store(nCall); }

private:
    bool _bFailNow();

    std::atomic<int64_t> m_nLiveBlocks{0};
    std::atomic<int> m_nFailureCountdown{0};
};

CStrMemAlloc* pclGetStrMemAlloc();

// The runtime's own use of its shared buffers, counting references as the components do. A new
// buffer holds nBytes bytes of pBytes (count 1, flags 0, length nBytes) and a 32-bit terminator;
// no bytes give null and status 0.
void* pCreeTampon(const void* pBytes, uint32_t nBytes, int* pnStatus);
// One reference less (null-safe); the last one frees the buffer.
void LibereTampon(void* pCharacters);
void AjouteReferenceTampon(void* pCharacters);
// Length in bytes and flags word of a buffer; 0 for null.
uint32_t nLongueurTampon(const void* pCharacters);
int32_t nFlagsTampon(const void* pCharacters);
void SetFlagsTampon(void* pCharacters, int32_t nFlags);
int32_t nReferencesTampon(const void* pCharacters);

}  // namespace tavrin
