/*
 * Produces random bytes in blocks of 8 by running a cipher over three chained buffers: the
 * clock-fed T, the secret V and the output R. The constructor sizes T and R and calls Reseed,
 * which fills V and sets the cipher key. The Generate methods then copy bytes out of R and call
 * __GenerateBloc when too few are left, with m_nUnread as the shared count.
 */
#include "utilities/random.h"

#include <cstring>
#include <ctime>

#include "utilities/crypt.h"
#include "utilities/system_random.h"

namespace {

// The bytes of a clock reading (as 64 bits, in memory order) mixed into a block.
void __MixClock(CSimpleBufferExt& clBlock, int64_t nReading) {
    unsigned char tabBytes[sizeof nReading];
    memcpy(tabBytes, &nReading, sizeof tabBytes);
    // The smaller of the two sizes bounds the XOR, so a block shorter than the reading is not
    // overrun.
    const size_t n = clBlock.nGetSize() < sizeof tabBytes ? clBlock.nGetSize() : sizeof tabBytes;
    CZTRandom::__xorbuf(clBlock.pGetBuffer(), tabBytes, static_cast<unsigned>(n));
}

void __SetZero(CSimpleBufferExt& clBlock, size_t nSize) {
    if (clBlock.SetSize(nSize) && clBlock.pGetBuffer() != nullptr) memset(clBlock.pGetBuffer(), 0, nSize);
}

}  // namespace

CZTRandom::CZTRandom(CCrypt* pclCrypt) : m_pclCrypt(pclCrypt) {
    // T and R need their 8 bytes before Reseed, which enciphers T in place; V gets its size there
    // from CopyBuffer.
    __SetZero(m_clT, 8);
    __SetZero(m_clR, 8);
    Reseed();
}

CZTRandom::~CZTRandom() = default;

void CZTRandom::__xorbuf(unsigned char* a, const unsigned char* b, unsigned n) {
    for (unsigned i = 0; i < n; ++i) a[i] ^= b[i];
}

void CZTRandom::_Encipher(CSimpleBufferExt& clBlock) {
    m_pclCrypt->Crypt(clBlock.pGetBuffer(), m_nBlockLength, nullptr);
}

void CZTRandom::Reseed() {
    const uint32_t nBlock = m_nBlockLength;
    unsigned char tabSeed[8 + 16];
    const size_t nCompare = nBlock < 16 ? nBlock : 16;
    // A key that would repeat the state's first bytes is drawn again.
    do CZTSystemRandom::GenerateBuffer(tabSeed, static_cast<int>(nBlock + 16));
    while (memcmp(tabSeed, tabSeed + nBlock, nCompare) == 0);
    m_clV.CopyBuffer(tabSeed, nBlock);
    m_pclCrypt->bSetCryptKey(tabSeed + nBlock, 16);
    memset(tabSeed, 0, sizeof tabSeed);

    __MixClock(m_clT, static_cast<int64_t>(time(nullptr)));
    _Encipher(m_clT);
    __MixClock(m_clT, static_cast<int64_t>(clock()));
    _Encipher(m_clT);
}

// With E as the cipher: T = E(T ^ clock), R = E(V ^ T), V = E(T ^ R). The new state depends on the
// block just made, so it moves on even when clock() repeats a reading.
void CZTRandom::__GenerateBloc() {
    __MixClock(m_clT, static_cast<int64_t>(clock()));
    _Encipher(m_clT);
    __xorbuf(m_clV.pGetBuffer(), m_clT.pGetBuffer(), m_nBlockLength);
    memcpy(m_clR.pGetBuffer(), m_clV.pGetBuffer(), m_nBlockLength);
    _Encipher(m_clR);
    for (uint32_t i = 0; i < m_nBlockLength; ++i)
        m_clV.pGetBuffer()[i] = m_clT.pGetBuffer()[i] ^ m_clR.pGetBuffer()[i];
    _Encipher(m_clV);
    m_nUnread = m_nBlockLength;
}

unsigned char CZTRandom::GenerateByte() {
    if (m_nUnread == 0) __GenerateBloc();
    --m_nUnread;
    return m_clR.pGetBuffer()[m_nUnread];
}

void CZTRandom::GenerateBuffer(void* pOut, unsigned n) {
    auto* p = static_cast<unsigned char*>(pOut);
    while (n > 0) {
        if (m_nUnread == 0) __GenerateBloc();
        const unsigned m = n < m_nUnread ? n : m_nUnread;
        // Bytes leave from the end of R: with 8 unread and n = 3, R[5] to R[7] go out in that
        // order and 5 stay. GenerateByte would hand out R[7] first.
        memcpy(p, m_clR.pGetBuffer() + (m_nUnread - m), m);
        p += m;
        n -= m;
        m_nUnread -= m;
    }
}

bool CZTRandom::GenerateBlock(CSimpleBuffer* pclOut, unsigned nCount) {
    if (pclOut == nullptr) return false;
    const size_t nSize = static_cast<size_t>(nCount) * m_nBlockLength;
    // Catches a product that wraps where size_t has 32 bits: 0x20000000 blocks of 8 give 0, and 0
    // / nCount is not 8.
    if (nCount != 0 && nSize / nCount != m_nBlockLength) return false;
    if (!pclOut->SetSize(nSize)) return false;
    for (unsigned i = 0; i < nCount; ++i) {
        // A partly used block is dropped, so each block copied out is one whole R.
        if (m_nUnread < m_nBlockLength) __GenerateBloc();
        memcpy(pclOut->pGetBuffer() + static_cast<size_t>(i) * m_nBlockLength, m_clR.pGetBuffer(),
               m_nBlockLength);
        m_nUnread = 0;
    }
    return true;
}
