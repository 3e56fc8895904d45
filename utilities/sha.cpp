/*
 * Computes SHA digests of a message fed in pieces. Reset loads the initial state of the chosen
 * method; AddData counts the bytes, holds an incomplete block in m_abyBloc and sends full ones to
 * _CompresseBlocs, which picks the compression function; FinalDigest pads what is left and writes
 * the state out. SHA-1 and SHA-256 work on m_adwEtat with 64-byte blocks, SHA-384 and SHA-512 on
 * m_allEtat with 128-byte blocks. Between calls m_nBloc stays below the block size, which both the
 * buffering and the padding rely on.
 */
#include "utilities/sha.h"

#include <cstring>

namespace {

// Big-endian whatever the host: bytes 01 02 03 04 give 0x01020304. The cast comes before the shift
// because p[0] would otherwise be promoted to a signed int, and a byte of 0x80 or more shifted by
// 24 reaches its sign bit.
inline uint32_t __Lit32(const unsigned char* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline uint64_t __Lit64(const unsigned char* p) {
    return (static_cast<uint64_t>(__Lit32(p)) << 32) | __Lit32(p + 4);
}

inline void __Ecrit32(unsigned char* p, uint32_t n) {
    p[0] = static_cast<unsigned char>(n >> 24);
    p[1] = static_cast<unsigned char>(n >> 16);
    p[2] = static_cast<unsigned char>(n >> 8);
    p[3] = static_cast<unsigned char>(n);
}

inline void __Ecrit64(unsigned char* p, uint64_t n) {
    __Ecrit32(p, static_cast<uint32_t>(n >> 32));
    __Ecrit32(p + 4, static_cast<uint32_t>(n));
}

// n must lie between 1 and 31: with 0, the other shift would be by the full 32 bits, which C++
// leaves undefined. The same holds for __Rotr32, and for __Rotr64 with 1 to 63.
inline uint32_t __Rotl32(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}
inline uint32_t __Rotr32(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}
inline uint64_t __Rotr64(uint64_t x, int n) {
    return (x >> n) | (x << (64 - n));
}

// ---------------------------------------------------------------------------------------------------
// Initial hash values and round constants (FIPS 180-4, 5.3 and 4.2)
// ---------------------------------------------------------------------------------------------------

constexpr uint32_t H_SHA1[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

constexpr uint32_t H_SHA256[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr uint64_t H_SHA384[8] = {0xcbbb9d5dc1059ed8ULL, 0x629a292a367cd507ULL, 0x9159015a3070dd17ULL,
                                  0x152fecd8f70e5939ULL, 0x67332667ffc00b31ULL, 0x8eb44a8768581511ULL,
                                  0xdb0c2e0d64f98fa7ULL, 0x47b5481dbefa4fa4ULL};

constexpr uint64_t H_SHA512[8] = {0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL,
                                  0xa54ff53a5f1d36f1ULL, 0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL,
                                  0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};

constexpr uint32_t K_SHA256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint64_t K_SHA512[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL};

// ---------------------------------------------------------------------------------------------------
// Compression functions. The rounds are written out in groups so that the working variables rotate
// by renaming instead of by moves.
// ---------------------------------------------------------------------------------------------------

void __CompresseSHA1(uint32_t* h, const unsigned char* p) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) w[i] = __Lit32(p + 4 * i);
    // The whole schedule is expanded before the rounds, each word from four earlier ones: w[16] is
    // w[13] ^ w[8] ^ w[2] ^ w[0], rotated left by 1.
    for (int i = 16; i < 80; ++i) w[i] = __Rotl32(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
// One round changes just two variables: e receives the new leading value and b is rotated. The
// next round passes e in the place of a, which stands for the usual shift of all five. f is used
// before b is rotated, so it must stay in the first statement.
#define PGN_SHA1_R(a, b, c, d, e, f, k, i)      \
    do {                                        \
        e += __Rotl32(a, 5) + (f) + (k) + w[i]; \
        b = __Rotl32(b, 30);                    \
    } while (0)
// After five rounds each name is back in its own role, so the loops below can step by 5; each
// phase of 20 rounds is four of these groups.
#define PGN_SHA1_5(f_abcd, k, i)                                \
    do {                                                        \
        PGN_SHA1_R(a, b, c, d, e, f_abcd(b, c, d), k, (i));     \
        PGN_SHA1_R(e, a, b, c, d, f_abcd(a, b, c), k, (i) + 1); \
        PGN_SHA1_R(d, e, a, b, c, f_abcd(e, a, b), k, (i) + 2); \
        PGN_SHA1_R(c, d, e, a, b, f_abcd(d, e, a), k, (i) + 3); \
        PGN_SHA1_R(b, c, d, e, a, f_abcd(c, d, e), k, (i) + 4); \
    } while (0)
// Takes the bits of y where x is 1 and those of z where x is 0: x = 1100, y = 1010, z = 0110 give
// 1010. Used by the SHA-2 rounds too, as is the majority macro.
#define PGN_F_CH(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define PGN_F_PARITY(x, y, z) ((x) ^ (y) ^ (z))
// Each bit is the value that at least two of the inputs share: 1100, 1010 and 0110 give 1110.
#define PGN_F_MAJ(x, y, z) (((x) & (y)) | ((z) & ((x) | (y))))
    for (int i = 0; i < 20; i += 5) PGN_SHA1_5(PGN_F_CH, 0x5A827999u, i);
    for (int i = 20; i < 40; i += 5) PGN_SHA1_5(PGN_F_PARITY, 0x6ED9EBA1u, i);
    for (int i = 40; i < 60; i += 5) PGN_SHA1_5(PGN_F_MAJ, 0x8F1BBCDCu, i);
    for (int i = 60; i < 80; i += 5) PGN_SHA1_5(PGN_F_PARITY, 0xCA62C1D6u, i);
#undef PGN_SHA1_5
#undef PGN_SHA1_R

    // The rounds alone can be run backwards; adding the state from before the block is what makes
    // the step one-way and chains the blocks together.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

// SHA-256 and SHA-512 share one round structure; they differ in the word, the round count, the
// constants and the rotation counts of their sigma functions.
struct CSHA256Regles {
    using Mot = uint32_t;
    static constexpr int nRondes = 64;
    static constexpr const uint32_t* K = K_SHA256;
    static Mot Lit(const unsigned char* p) { return __Lit32(p); }
    static Mot Sigma0(Mot x) { return __Rotr32(x, 2) ^ __Rotr32(x, 13) ^ __Rotr32(x, 22); }
    static Mot Sigma1(Mot x) { return __Rotr32(x, 6) ^ __Rotr32(x, 11) ^ __Rotr32(x, 25); }
    // The capital Sigma functions serve the rounds, the lower-case ones the message schedule. In
    // the latter the third term is a plain shift, not a rotation, so the bits pushed out are lost.
    static Mot sigma0(Mot x) { return __Rotr32(x, 7) ^ __Rotr32(x, 18) ^ (x >> 3); }
    static Mot sigma1(Mot x) { return __Rotr32(x, 17) ^ __Rotr32(x, 19) ^ (x >> 10); }
};

// Serves SHA-384 as well, which differs in its initial state and in how much of the final state is
// written out.
struct CSHA512Regles {
    using Mot = uint64_t;
    static constexpr int nRondes = 80;
    static constexpr const uint64_t* K = K_SHA512;
    static Mot Lit(const unsigned char* p) { return __Lit64(p); }
    static Mot Sigma0(Mot x) { return __Rotr64(x, 28) ^ __Rotr64(x, 34) ^ __Rotr64(x, 39); }
    static Mot Sigma1(Mot x) { return __Rotr64(x, 14) ^ __Rotr64(x, 18) ^ __Rotr64(x, 41); }
    static Mot sigma0(Mot x) { return __Rotr64(x, 1) ^ __Rotr64(x, 8) ^ (x >> 7); }
    static Mot sigma1(Mot x) { return __Rotr64(x, 19) ^ __Rotr64(x, 61) ^ (x >> 6); }
};

// R supplies the word type, the big-endian loader, the round count, the constants and the sigma
// functions, all fixed at compile time. h must point to eight words and p to 16 words' worth of
// bytes.
template <class R>
void __CompresseSHA2(typename R::Mot* h, const unsigned char* p) {
    using Mot = typename R::Mot;
    // The message schedule lives in a ring of 16 words, extended round by round.
    Mot w[16];
    for (int i = 0; i < 16; ++i) w[i] = R::Lit(p + sizeof(Mot) * i);

    Mot a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
// Slot i & 15 still holds word i - 16, and the offsets 1, 9 and 14 reach words i - 15, i - 7 and i
// - 2. For i = 16, w[0] grows by sigma0(w[1]) + w[9] + sigma1(w[14]). As it updates the ring, it
// must be evaluated exactly once per round and in rising order of i.
#define PGN_SHA2_W(i) \
    (w[(i)&15] += R::sigma0(w[((i) + 1) & 15]) + w[((i) + 9) & 15] + R::sigma1(w[((i) + 14) & 15]))
// Both sums are taken before d and h are written. W appears a single time in the body because its
// expansion may change the ring. The eighth variable is passed as hh, since h already names the
// state pointer.
#define PGN_SHA2_R(a, b, c, d, e, f, g, h, i, W)                               \
    do {                                                                       \
        const Mot t1 = (h) + R::Sigma1(e) + PGN_F_CH(e, f, g) + R::K[i] + (W); \
        const Mot t2 = R::Sigma0(a) + PGN_F_MAJ(a, b, c);                      \
        (d) += t1;                                                             \
        (h) = t1 + t2;                                                         \
    } while (0)
// Eight rounds bring every name back to its own role, so groups can follow one another without
// moves; both round counts, 64 and 80, are multiples of 8.
#define PGN_SHA2_8(i, W)                                          \
    do {                                                          \
        PGN_SHA2_R(a, b, c, d, e, f, g, hh, (i), W((i)));         \
        PGN_SHA2_R(hh, a, b, c, d, e, f, g, (i) + 1, W((i) + 1)); \
        PGN_SHA2_R(g, hh, a, b, c, d, e, f, (i) + 2, W((i) + 2)); \
        PGN_SHA2_R(f, g, hh, a, b, c, d, e, (i) + 3, W((i) + 3)); \
        PGN_SHA2_R(e, f, g, hh, a, b, c, d, (i) + 4, W((i) + 4)); \
        PGN_SHA2_R(d, e, f, g, hh, a, b, c, (i) + 5, W((i) + 5)); \
        PGN_SHA2_R(c, d, e, f, g, hh, a, b, (i) + 6, W((i) + 6)); \
        PGN_SHA2_R(b, c, d, e, f, g, hh, a, (i) + 7, W((i) + 7)); \
    } while (0)
// The first 16 rounds use the words as loaded; extending the ring here would overwrite message
// words not yet used.
#define PGN_SHA2_W0(i) w[(i)]
    PGN_SHA2_8(0, PGN_SHA2_W0);
    PGN_SHA2_8(8, PGN_SHA2_W0);
    // Every remaining group is unrolled: 6 of them for SHA-256, 8 for SHA-512.
#pragma GCC unroll 8
    for (int i = 16; i < R::nRondes; i += 8) PGN_SHA2_8(i, PGN_SHA2_W);
#undef PGN_SHA2_W0
#undef PGN_SHA2_8
#undef PGN_SHA2_R
#undef PGN_SHA2_W

    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
}

#undef PGN_F_CH
#undef PGN_F_PARITY
#undef PGN_F_MAJ

}  // namespace

CSHA::CSHA(eSHA_METHOD eMethod) : m_eMethod(eMethod) {
    Reset();
}

// Both state arrays are cleared first, so the words a method does not use are zero, and a method
// outside the list matches no case and keeps an all-zero state. Old bytes in m_abyBloc need no
// clearing, as m_nBloc = 0 marks them all as free.
void CSHA::Reset() {
    std::memset(m_adwEtat, 0, sizeof(m_adwEtat));
    std::memset(m_allEtat, 0, sizeof(m_allEtat));
    switch (m_eMethod) {
        case SHA_1:
            std::memcpy(m_adwEtat, H_SHA1, sizeof(H_SHA1));
            break;
        case SHA_256:
            std::memcpy(m_adwEtat, H_SHA256, sizeof(H_SHA256));
            break;
        case SHA_384:
            std::memcpy(m_allEtat, H_SHA384, sizeof(H_SHA384));
            break;
        case SHA_512:
            std::memcpy(m_allEtat, H_SHA512, sizeof(H_SHA512));
            break;
    }
    m_llOctetsBas = 0;
    m_llOctetsHaut = 0;
    m_nBloc = 0;
}

uint32_t CSHA::dwGetBlockSize() {
    return _bBloc128() ? 128 : 64;
}

uint32_t CSHA::dwGetDigestSize() {
    switch (m_eMethod) {
        case SHA_1:
            return 20;
        case SHA_256:
            return 32;
        case SHA_384:
            return 48;
        // Reached for SHA_512, and also for a method outside the list, for which FinalDigest
        // writes nothing.
        default:
            return 64;
    }
}

// Updates the state in place and moves on by the block size of the method. The caller guarantees
// nBlocs full blocks; with 0 nothing is read. SHA-384 shares the default branch with SHA-512.
void CSHA::_CompresseBlocs(const unsigned char* pBlocs, size_t nBlocs) {
    for (; nBlocs > 0; --nBlocs) {
        switch (m_eMethod) {
            case SHA_1:
                __CompresseSHA1(m_adwEtat, pBlocs);
                pBlocs += 64;
                break;
            case SHA_256:
                __CompresseSHA2<CSHA256Regles>(m_adwEtat, pBlocs);
                pBlocs += 64;
                break;
            default:
                __CompresseSHA2<CSHA512Regles>(m_allEtat, pBlocs);
                pBlocs += 128;
                break;
        }
    }
}

void CSHA::AddData(const unsigned char* pData, unsigned nLength) {
    if (!_bValide() || nLength == 0 || pData == nullptr) return;
    const uint64_t llAvant = m_llOctetsBas;
    m_llOctetsBas += nLength;
    // An unsigned sum smaller than before has wrapped, which is the carry: a low half of 2^64 - 2
    // plus 5 bytes becomes 3, and the high half gains 1.
    if (m_llOctetsBas < llAvant) ++m_llOctetsHaut;

    const uint32_t nTailleBloc = dwGetBlockSize();
    if (m_nBloc > 0) {
        // Tops up the pending block first, since the bytes must be compressed in message order.
        // With 60 of 64 bytes held and 10 arriving, 4 complete the block and 6 go on below; with
        // only 3 arriving, the block stays incomplete and the method returns.
        const uint32_t nPris = nLength < nTailleBloc - m_nBloc ? nLength : nTailleBloc - m_nBloc;
        std::memcpy(m_abyBloc + m_nBloc, pData, nPris);
        m_nBloc += nPris;
        pData += nPris;
        nLength -= nPris;
        if (m_nBloc < nTailleBloc) return;
        _CompresseBlocs(m_abyBloc, 1);
        m_nBloc = 0;
    }
    // Whole blocks are compressed straight from the caller's bytes.
    const size_t nBlocs = nLength / nTailleBloc;
    // With an empty buffer, 200 bytes in 64-byte blocks make 3 blocks here, and the last 8 bytes
    // are kept for the next call.
    _CompresseBlocs(pData, nBlocs);
    pData += nBlocs * nTailleBloc;
    nLength -= static_cast<unsigned>(nBlocs * nTailleBloc);
    if (nLength > 0) std::memcpy(m_abyBloc, pData, nLength);
    // Always a remainder, so less than a block: at least one byte stays free for the marker that
    // FinalDigest adds.
    m_nBloc = nLength;
}

void CSHA::FinalDigest(unsigned char* pDigest) {
    if (!_bValide() || pDigest == nullptr) return;
    const uint32_t nTailleBloc = dwGetBlockSize();
    // The length field takes the last 8 bytes of a 64-byte block, the last 16 of a 128-byte one.
    const uint32_t nTailleLongueur = _bBloc128() ? 16 : 8;
    // The length is stored in bits, so the 128-bit byte count is multiplied by 8, and the top
    // three bits of the low half move into the high half: 2^61 bytes give a low half of 0 and a
    // high half of 1.
    const uint64_t llBitsHaut = (m_llOctetsHaut << 3) | (m_llOctetsBas >> 61);
    const uint64_t llBitsBas = m_llOctetsBas << 3;

    // The marker follows the last message byte even when the message is empty. For a 3-byte
    // message in a 64-byte block it lands at index 3, with zeros from 4 to 55 and the bit length
    // 24 in the last 8 bytes.
    m_abyBloc[m_nBloc++] = 0x80;
    // With no room left for the length, this block is closed with zeros and the length goes into
    // one more. In 64-byte blocks, 55 pending bytes become 56 with the marker and still fit; 56
    // become 57 and need the extra block. For 128-byte blocks the limit is 112.
    if (m_nBloc > nTailleBloc - nTailleLongueur) {
        std::memset(m_abyBloc + m_nBloc, 0, nTailleBloc - m_nBloc);
        _CompresseBlocs(m_abyBloc, 1);
        m_nBloc = 0;
    }
    std::memset(m_abyBloc + m_nBloc, 0, nTailleBloc - m_nBloc);
    // The high half is written for 128-byte blocks only; a 64-byte block has an 8-byte length
    // field, so there the length is kept modulo 2^64.
    if (_bBloc128()) __Ecrit64(m_abyBloc + nTailleBloc - 16, llBitsHaut);
    __Ecrit64(m_abyBloc + nTailleBloc - 8, llBitsBas);
    _CompresseBlocs(m_abyBloc, 1);
    m_nBloc = 0;

    switch (m_eMethod) {
        case SHA_1:
            for (int i = 0; i < 5; ++i) __Ecrit32(pDigest + 4 * i, m_adwEtat[i]);
            break;
        case SHA_256:
            for (int i = 0; i < 8; ++i) __Ecrit32(pDigest + 4 * i, m_adwEtat[i]);
            break;
        case SHA_384:
            // SHA-384 writes six of the eight state words, 48 bytes; the last two are left out of
            // the digest.
            for (int i = 0; i < 6; ++i) __Ecrit64(pDigest + 8 * i, m_allEtat[i]);
            break;
        case SHA_512:
            for (int i = 0; i < 8; ++i) __Ecrit64(pDigest + 8 * i, m_allEtat[i]);
            break;
    }
}
