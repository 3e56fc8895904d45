/*
 * Hands out byte buffers whose callers hold a pointer to the bytes, while the header sits in the
 * 16 bytes just before that pointer. A buffer starts in nCreate with one reference;
 * AjouteReferenceTampon and LibereTampon then move the count, and the call that drops the last
 * reference reaches Release, which frees the block. Creation and freeing go through the single
 * allocator of pclGetStrMemAlloc, which holds the live-block count and the failure countdown.
 */
#include "host/runtime/string_allocator.h"

#include <cstdlib>
#include <cstring>

namespace tavrin {
namespace {

struct STBlockHeader {
    int32_t nFlags;
    int32_t nRefCount;
    uint32_t nCapacity;
    int32_t nLength;
};
static_assert(sizeof(STBlockHeader) == 16);

constexpr size_t kSpare = 4;

STBlockHeader* __pstHeaderOf(void* pCharacters) {
    return reinterpret_cast<STBlockHeader*>(static_cast<unsigned char*>(pCharacters) - sizeof(STBlockHeader));
}

const STBlockHeader* __pstHeaderOf(const void* pCharacters) {
    return reinterpret_cast<const STBlockHeader*>(static_cast<const unsigned char*>(pCharacters) -
                                                  sizeof(STBlockHeader));
}

unsigned char* __pCharactersOf(STBlockHeader* pstHeader) {
    return reinterpret_cast<unsigned char*>(pstHeader) + sizeof(STBlockHeader);
}

}  // namespace

// Takes one off the countdown and is true for the call that brings it from 1 to 0. After
// SetFailureAt(2) the first call goes 2 to 1 and passes, the second goes 1 to 0 and fails, and
// later ones find 0 and pass. A lost exchange reloads n, so two threads cannot both take the
// failing step.
bool CStrMemAlloc::_bFailNow() {
    int n = m_nFailureCountdown.load();
    while (n > 0) {
        if (m_nFailureCountdown.compare_exchange_weak(n, n - 1)) return n == 1;
    }
    return false;
}

// Frees the block whatever its count says, so the caller must hold the last reference.
void CStrMemAlloc::Release(void* pCharacters) {
    if (pCharacters == nullptr) return;
    free(__pstHeaderOf(pCharacters));
    m_nLiveBlocks.fetch_sub(1);
}

int CStrMemAlloc::nCreate(void** ppObject, uint32_t nSize, unsigned /*nAllocFlags*/) {
    // Refused arguments return before _bFailNow, so they do not use up a step of the countdown.
    if (ppObject == nullptr || nSize > MAX_SIZE) return STATUS_INVALID;
    if (_bFailNow()) return STATUS_NO_MEMORY;
    auto* pstHeader = static_cast<STBlockHeader*>(malloc(sizeof(STBlockHeader) + nSize + kSpare));
    if (pstHeader == nullptr) return STATUS_NO_MEMORY;
    pstHeader->nFlags = 0;
    pstHeader->nRefCount = 1;
    pstHeader->nCapacity = nSize;
    pstHeader->nLength = 0;
    unsigned char* pCharacters = __pCharactersOf(pstHeader);
    // An empty text is terminated, and the spare bytes are zero.
    memset(pCharacters, 0, nSize < kSpare ? nSize : kSpare);
    memset(pCharacters + nSize, 0, kSpare);
    *ppObject = pCharacters;
    m_nLiveBlocks.fetch_add(1);
    return 0;
}

// The block may move: after a success other copies of the old pointer are dead, so no one else may
// hold the buffer. On failure the old block and *ppObject stay valid. Bytes between the old and
// new capacity are not cleared.
int CStrMemAlloc::nGrow(void** ppObject, uint32_t nSize, unsigned /*nAllocFlags*/) {
    if (ppObject == nullptr || *ppObject == nullptr || nSize > MAX_SIZE) return STATUS_INVALID;
    STBlockHeader* pstHeader = __pstHeaderOf(*ppObject);
    if (nSize <= pstHeader->nCapacity) return 0;
    if (_bFailNow()) return STATUS_NO_MEMORY;
    auto* pstGrown = static_cast<STBlockHeader*>(realloc(pstHeader, sizeof(STBlockHeader) + nSize + kSpare));
    if (pstGrown == nullptr) return STATUS_NO_MEMORY;
    pstGrown->nCapacity = nSize;
    unsigned char* pCharacters = __pCharactersOf(pstGrown);
    memset(pCharacters + nSize, 0, kSpare);
    *ppObject = pCharacters;
    return 0;
}

CStrMemAlloc* pclGetStrMemAlloc() {
    static CStrMemAlloc s_clAllocator;
    return &s_clAllocator;
}

void* pCreeTampon(const void* pBytes, uint32_t nBytes, int* pnStatus) {
    *pnStatus = 0;
    if (nBytes == 0) return nullptr;
    void* pCharacters = nullptr;
    *pnStatus = pclGetStrMemAlloc()->nCreate(&pCharacters, nBytes, 0);
    if (*pnStatus != 0) return nullptr;
    if (pBytes) memcpy(pCharacters, pBytes, nBytes);
    __pstHeaderOf(pCharacters)->nLength = static_cast<int32_t>(nBytes);
    memset(static_cast<unsigned char*>(pCharacters) + nBytes, 0, kSpare);
    return pCharacters;
}

void LibereTampon(void* pCharacters) {
    if (pCharacters == nullptr) return;
    // fetch_sub gives the count before the subtraction, so 1 means this was the last reference.
    if (std::atomic_ref<int32_t>(__pstHeaderOf(pCharacters)->nRefCount).fetch_sub(1) == 1)
        pclGetStrMemAlloc()->Release(pCharacters);
}

void AjouteReferenceTampon(void* pCharacters) {
    if (pCharacters) std::atomic_ref<int32_t>(__pstHeaderOf(pCharacters)->nRefCount).fetch_add(1);
}

uint32_t nLongueurTampon(const void* pCharacters) {
    return pCharacters ? static_cast<uint32_t>(__pstHeaderOf(pCharacters)->nLength) : 0;
}

int32_t nFlagsTampon(const void* pCharacters) {
    return pCharacters ? __pstHeaderOf(pCharacters)->nFlags : 0;
}

void SetFlagsTampon(void* pCharacters, int32_t nFlags) {
    if (pCharacters) __pstHeaderOf(pCharacters)->nFlags = nFlags;
}

int32_t nReferencesTampon(const void* pCharacters) {
    return pCharacters
               ? std::atomic_ref<int32_t>(const_cast<STBlockHeader*>(__pstHeaderOf(pCharacters))->nRefCount)
                     .load()
               : 0;
}

}  // namespace tavrin
