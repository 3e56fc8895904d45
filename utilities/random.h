// A block generator of random bytes: seeded and keyed from the system's random source, it mixes
// clock readings into its state and draws each block of 8 bytes through the toolkit cipher. An
// object serves one thread at a time.
#pragma once

#include <cstdint>

#include "toolkit/interf.h"
#include "toolkit/simple_buffer.h"

class CCrypt;

class CZTRandom : public CZTUnknown {
public:
    // The cipher (not null) stays the caller's; its key is replaced by the seed's.
    explicit CZTRandom(CCrypt* pclCrypt);
    PGN_DELETING_DESTRUCTOR_OVERRIDE;
    virtual ~CZTRandom();

    // A new state and a new cipher key from the system's source.
    void Reseed();
    unsigned char GenerateByte();
    void GenerateBuffer(void* pOut, unsigned n);
    // count whole blocks into out (sized count x 8 bytes); false when out cannot be sized.
    bool GenerateBlock(CSimpleBuffer* pclOut, unsigned nCount);

    static void __xorbuf(unsigned char* a, const unsigned char* b, unsigned n);

protected:
    void __GenerateBloc();
    // The block enciphered in place with the cipher's own key.
    void _Encipher(CSimpleBufferExt& clBlock);

    CCrypt* m_pclCrypt;
    CSimpleBufferExt m_clV;  // the secret state
    CSimpleBufferExt m_clT;  // clock readings mixed in
    CSimpleBufferExt m_clR;  // the last block generated
    uint32_t m_nBlockLength = 8;
    uint32_t m_nUnread = 0;  // bytes of R not handed out yet: R[0] to R[unread - 1]
};
