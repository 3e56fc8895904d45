// SHA-1, SHA-256, SHA-384 and SHA-512 (FIPS 180-4).
//
// FinalDigest pads and writes the digest but does not start a new message: call Reset() before
// digesting another one with the same object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utilities/digest.h"

class CSHA : public CMessageDigestBase {
public:
    enum eSHA_METHOD : int { SHA_1 = 0, SHA_256 = 1, SHA_384 = 2, SHA_512 = 3 };

    // An object made with a method outside this list digests nothing and writes nothing.
    explicit CSHA(eSHA_METHOD eMethod);

    void AddData(const unsigned char* pData, unsigned nLength) override;
    void FinalDigest(unsigned char* pDigest) override;
    void Reset() override;
    uint32_t dwGetBlockSize() override;
    uint32_t dwGetDigestSize() override;

    eSHA_METHOD eGetMethod() const { return m_eMethod; }

private:
    bool _bValide() const { return m_eMethod >= SHA_1 && m_eMethod <= SHA_512; }
    bool _bBloc128() const { return m_eMethod == SHA_384 || m_eMethod == SHA_512; }
    void _CompresseBlocs(const unsigned char* pBlocs, size_t nBlocs);

    eSHA_METHOD m_eMethod;
    // Chaining state: 32-bit words for SHA-1 and SHA-256, 64-bit words for SHA-384 and SHA-512.
    uint32_t m_adwEtat[8];
    uint64_t m_allEtat[8];
    // Bytes of the message so far, as a 128-bit count.
    uint64_t m_llOctetsBas;
    uint64_t m_llOctetsHaut;
    unsigned char m_abyBloc[128];
    uint32_t m_nBloc;
};
