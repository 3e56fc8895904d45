// SHA-3 (FIPS 202): the Keccak-f[1600] sponge with the SHA-3 domain padding.
//
// FinalDigest writes the digest and starts a new message at once, unlike CSHA.
#pragma once

#include <cstdint>

#include "utilities/digest.h"

class CSHA3 : public CMessageDigestBase {
public:
    // Digest length in bits: 224, 256, 384 or 512 for the standard functions. A length that leaves
    // no room for a block (below 8 or from 800 bits) makes an object that digests nothing, writes
    // nothing and answers a digest size of 0.
    explicit CSHA3(int nBits);

    void AddData(const unsigned char* pData, unsigned nLength) override;
    void FinalDigest(unsigned char* pDigest) override;
    void Reset() override;
    uint32_t dwGetBlockSize() override { return m_nRate; }
    uint32_t dwGetDigestSize() override { return m_nRate == 0 ? 0 : static_cast<uint32_t>(m_nBits / 8); }

private:
    void _Absorbe(const unsigned char* pBloc);

    uint64_t m_allEtat[25];
    int m_nBits;
    // Block length in bytes (200 - 2 x digest bytes); 0 for an unusable length.
    uint32_t m_nRate;
    // The largest rate is 198 bytes, so the pending block lives in the object.
    unsigned char m_abyBloc[200];
    uint32_t m_nBloc;
};
