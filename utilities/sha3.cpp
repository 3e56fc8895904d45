/*
 * Computes SHA-3 digests with a sponge: message blocks of m_nRate bytes are XORed into a state of
 * 25 lanes of 64 bits, and __KeccakF1600 stirs the state after each one. AddData absorbs full
 * blocks and keeps a partial one in m_abyBloc; FinalDigest pads it, absorbs it, reads the digest
 * from the front of the state and resets the object. A rate of 0 marks an unsupported digest
 * length and turns both methods into no-ops.
 */
#include "utilities/sha3.h"

#include <cstring>

namespace {

// One constant per round, XORed into lane 0; without them all 24 rounds would be identical.
constexpr uint64_t RC[24] = {
    0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808aULL, 0x8000000080008000ULL,
    0x000000000000808bULL, 0x0000000080000001ULL, 0x8000000080008081ULL, 0x8000000000008009ULL,
    0x000000000000008aULL, 0x0000000000000088ULL, 0x0000000080008009ULL, 0x000000008000000aULL,
    0x000000008000808bULL, 0x800000000000008bULL, 0x8000000000008089ULL, 0x8000000000008003ULL,
    0x8000000000008002ULL, 0x8000000000000080ULL, 0x000000000000800aULL, 0x800000008000000aULL,
    0x8000000080008081ULL, 0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL};

// The test for 0 avoids a shift by 64, which C++ leaves undefined.
inline uint64_t __Rotl64(uint64_t x, int n) {
    return n == 0 ? x : (x << n) | (x >> (64 - n));
}

// Keccak lanes are little-endian, unlike the SHA-2 words: starting at p[7] leaves p[0] in the
// lowest byte, so 01 followed by seven zero bytes reads as 1.
inline uint64_t __Lit64LE(const unsigned char* p) {
    uint64_t n = 0;
    for (int i = 7; i >= 0; --i) n = (n << 8) | p[i];
    return n;
}

// Keccak-f[1600]. Lanes are indexed x + 5y. Rho and pi are applied together: the lane at
// position (x, y) moves to (y, 2x + 3y) rotated by its rho offset.
void __KeccakF1600(uint64_t* a) {
    for (int nRonde = 0; nRonde < 24; ++nRonde) {
        // Theta
        uint64_t c[5];
        for (int x = 0; x < 5; ++x) c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
        for (int x = 0; x < 5; ++x) {
            // The column parities in c were all taken before any lane changed, so a can be updated
            // in place.
            const uint64_t d = c[(x + 4) % 5] ^ __Rotl64(c[(x + 1) % 5], 1);
            a[x] ^= d;
            a[x + 5] ^= d;
            a[x + 10] ^= d;
            a[x + 15] ^= d;
            a[x + 20] ^= d;
        }
        // Rho and pi
        uint64_t b[25];
        // A second array is needed because the lanes trade places. Lane 1, at (1, 0), moves to (0,
        // 2), which is index 10, rotated by 1.
        b[0] = a[0];
        b[10] = __Rotl64(a[1], 1);
        b[20] = __Rotl64(a[2], 62);
        b[5] = __Rotl64(a[3], 28);
        b[15] = __Rotl64(a[4], 27);
        b[16] = __Rotl64(a[5], 36);
        b[1] = __Rotl64(a[6], 44);
        b[11] = __Rotl64(a[7], 6);
        b[21] = __Rotl64(a[8], 55);
        b[6] = __Rotl64(a[9], 20);
        b[7] = __Rotl64(a[10], 3);
        b[17] = __Rotl64(a[11], 10);
        b[2] = __Rotl64(a[12], 43);
        b[12] = __Rotl64(a[13], 25);
        b[22] = __Rotl64(a[14], 39);
        b[23] = __Rotl64(a[15], 41);
        b[8] = __Rotl64(a[16], 45);
        b[18] = __Rotl64(a[17], 15);
        b[3] = __Rotl64(a[18], 21);
        b[13] = __Rotl64(a[19], 8);
        b[14] = __Rotl64(a[20], 18);
        b[24] = __Rotl64(a[21], 2);
        b[9] = __Rotl64(a[22], 61);
        b[19] = __Rotl64(a[23], 56);
        b[4] = __Rotl64(a[24], 14);
        // Chi
        for (int y = 0; y < 25; y += 5) {
            // Reads only b, so lanes of the row already written to a do not affect the later ones.
            for (int x = 0; x < 5; ++x) a[y + x] = b[y + x] ^ (~b[y + (x + 1) % 5] & b[y + (x + 2) % 5]);
        }
        // Iota
        a[0] ^= RC[nRonde];
    }
}

}  // namespace

CSHA3::CSHA3(int nBits) : m_allEtat{}, m_nBits(nBits), m_nRate(0), m_abyBloc{}, m_nBloc(0) {
    const int nOctets = nBits / 8;
    // The rate is the 200-byte state less twice the digest: 256 bits give 32 bytes and a rate of
    // 136. At 100 bytes nothing would be left to absorb into, hence the upper bound.
    if (nOctets >= 1 && nOctets < 100) m_nRate = static_cast<uint32_t>(200 - 2 * nOctets);
}

void CSHA3::Reset() {
    std::memset(m_allEtat, 0, sizeof(m_allEtat));
    m_nBloc = 0;
}

// Reads exactly m_nRate bytes; the rest of the state changes only through the permutation. A rate
// of 136 fills 17 whole lanes.
void CSHA3::_Absorbe(const unsigned char* pBloc) {
    const uint32_t nLanes = m_nRate / 8;
    for (uint32_t i = 0; i < nLanes; ++i) m_allEtat[i] ^= __Lit64LE(pBloc + 8 * i);
    // Digest lengths that are not a multiple of 32 bits leave a rate that ends inside a lane.
    for (uint32_t i = nLanes * 8; i < m_nRate; ++i)
        m_allEtat[i / 8] ^= static_cast<uint64_t>(pBloc[i]) << (8 * (i % 8));
    __KeccakF1600(m_allEtat);
}

void CSHA3::AddData(const unsigned char* pData, unsigned nLength) {
    if (m_nRate == 0 || pData == nullptr) return;
    while (nLength > 0) {
        // Full blocks skip the buffer when nothing is pending. At a rate of 136, 300 bytes are
        // absorbed as two blocks and 28 are buffered.
        if (m_nBloc == 0 && nLength >= m_nRate) {
            _Absorbe(pData);
            pData += m_nRate;
            nLength -= m_nRate;
            continue;
        }
        const uint32_t nPris = nLength < m_nRate - m_nBloc ? nLength : m_nRate - m_nBloc;
        std::memcpy(m_abyBloc + m_nBloc, pData, nPris);
        m_nBloc += nPris;
        pData += nPris;
        nLength -= nPris;
        if (m_nBloc == m_nRate) {
            _Absorbe(m_abyBloc);
            m_nBloc = 0;
        }
    }
}

void CSHA3::FinalDigest(unsigned char* pDigest) {
    if (m_nRate == 0 || pDigest == nullptr) return;
    // A full block is absorbed as soon as it fills, so at least one byte is free here; with exactly
    // one free the two padding bits share it (0x86).
    std::memset(m_abyBloc + m_nBloc, 0, m_nRate - m_nBloc);
    // 0x06 holds the SHA-3 suffix bits and the first padding bit, 0x80 the closing one. With 3
    // bytes pending at a rate of 136 they land at indexes 3 and 135.
    m_abyBloc[m_nBloc] ^= 0x06;
    m_abyBloc[m_nRate - 1] ^= 0x80;
    _Absorbe(m_abyBloc);

    const uint32_t nOctets = dwGetDigestSize();
    for (uint32_t i = 0; i < nOctets; ++i)
        pDigest[i] = static_cast<unsigned char>(m_allEtat[i / 8] >> (8 * (i % 8)));
    // Clears the state and the pending count, so the object can take a new message at once.
    Reset();
}
