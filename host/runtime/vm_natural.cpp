/*
 * Computes on unsigned 256-bit integers kept as eight 32-bit limbs, least significant first. Sums
 * and products run limb by limb through 64-bit intermediates, change the object in place and
 * report a carry out of the top limb as false. Division writes its results through pointers, and a
 * table of powers of ten serves the digit count and the requests for 10^n. The 16-byte functions
 * carry only the low 128 bits; the sign of such a number is handled apart, by OpposeComplement16.
 */
#include "host/runtime/vm_natural.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace tavrin {

namespace {

// The powers of ten a 256-bit number holds, 10^0 to 10^77, made once.
constexpr int knPuissancesMax = 77;

const CNaturel256* __pclPuissances10() {
    static const std::array<CNaturel256, knPuissancesMax + 1> s_tab = [] {
        std::array<CNaturel256, knPuissancesMax + 1> tab;
        CNaturel256 cl(1);
        for (auto& clPuissance : tab) {
            clPuissance = cl;
            // 2^256 is about 1.16 * 10^77, so the product after the last entry overflows; its
            // answer is ignored because that value is never stored.
            cl.bMultiplie(10u);
        }
        return tab;
    }();
    return s_tab.data();
}

}  // namespace

CNaturel256 CNaturel256::s_Puissance10(int n) {
    if (n >= 0 && n <= knPuissancesMax) return __pclPuissances10()[n];
    CNaturel256 cl(1);
    cl.bMultipliePuissance10(n);
    return cl;
}

bool CNaturel256::bEstZero() const {
    return std::all_of(std::begin(m_an), std::end(m_an), [](uint32_t n) { return n == 0; });
}

int CNaturel256::nBits() const {
    for (int i = LIMBS - 1; i >= 0; --i) {
        if (m_an[i] == 0) continue;
        // The limb is not zero here, so the search for its top bit ends. With limb 1 equal to 5
        // and nothing above it, the count is 32 + 3 = 35.
        int n = 32;
        while ((m_an[i] >> (n - 1)) == 0) --n;
        return i * 32 + n;
    }
    return 0;
}

int CNaturel256::nChiffres() const {
    // The count of the decimal text: the first power of ten above the number (zero has one digit).
    if (bTient64()) {
        const uint64_t nValeur = static_cast<uint64_t>(m_an[1]) << 32 | m_an[0];
        int n = 1;
        // The bound on n stops the loop before the wrapped product is compared: 10^19 still fits
        // in 64 bits, 10^20 does not.
        for (uint64_t nPuissance = 10; n < 20 && nValeur >= nPuissance; nPuissance *= 10) ++n;
        return n;
    }
    const CNaturel256* pclPuissances = __pclPuissances10();
    // A number that needs more than 64 bits is at least 2^64, about 1.8 * 10^19, and so has at
    // least 20 digits.
    int n = 20;
    while (n <= knPuissancesMax && nCompare(pclPuissances[n]) >= 0) ++n;
    return n;
}

int CNaturel256::nCompare(const CNaturel256& b) const {
    for (int i = LIMBS - 1; i >= 0; --i)
        if (m_an[i] != b.m_an[i]) return m_an[i] < b.m_an[i] ? -1 : 1;
    return 0;
}

bool CNaturel256::bAjoute(const CNaturel256& b) {
    uint64_t nRetenue = 0;
    for (int i = 0; i < LIMBS; ++i) {
        const uint64_t n = static_cast<uint64_t>(m_an[i]) + b.m_an[i] + nRetenue;
        m_an[i] = static_cast<uint32_t>(n);
        nRetenue = n >> 32;
    }
    return nRetenue == 0;
}

void CNaturel256::Soustrait(const CNaturel256& b) {
    // The borrow passes from limb to limb, and one left after the top limb is lost, which is why
    // the caller must make sure that b is not the larger number.
    int64_t nEmprunt = 0;
    for (int i = 0; i < LIMBS; ++i) {
        int64_t n = static_cast<int64_t>(m_an[i]) - b.m_an[i] - nEmprunt;
        nEmprunt = n < 0 ? 1 : 0;
        if (n < 0) n += int64_t{1} << 32;
        m_an[i] = static_cast<uint32_t>(n);
    }
}

bool CNaturel256::bMultiplie(uint32_t n) {
    uint64_t nRetenue = 0;
    for (auto& nLimb : m_an) {
        const uint64_t nProduit = static_cast<uint64_t>(nLimb) * n + nRetenue;
        nLimb = static_cast<uint32_t>(nProduit);
        nRetenue = nProduit >> 32;
    }
    return nRetenue == 0;
}

bool CNaturel256::bMultiplie(const CNaturel256& b) {
    // The full 512-bit product goes into a separate buffer, so b may be this very object. The
    // result fits when the upper eight limbs are zero.
    uint32_t anProduit[2 * LIMBS] = {};
    for (int i = 0; i < LIMBS; ++i) {
        uint64_t nRetenue = 0;
        for (int j = 0; j < LIMBS; ++j) {
            // The largest case, (2^32 - 1)^2 + 2 * (2^32 - 1), is exactly 2^64 - 1, so this sum
            // cannot overflow.
            const uint64_t n = static_cast<uint64_t>(m_an[i]) * b.m_an[j] + anProduit[i + j] + nRetenue;
            anProduit[i + j] = static_cast<uint32_t>(n);
            nRetenue = n >> 32;
        }
        // Earlier rows reach only as far as limb i + LIMBS - 1, so this slot is still empty and
        // can be assigned.
        anProduit[i + LIMBS] = static_cast<uint32_t>(nRetenue);
    }
    std::copy(anProduit, anProduit + LIMBS, m_an);
    return std::all_of(anProduit + LIMBS, anProduit + 2 * LIMBS, [](uint32_t n) { return n == 0; });
}

bool CNaturel256::bMultipliePuissance10(int n) {
    // 10^9 is the largest power of ten in a 32-bit factor. For n = 20 the number is multiplied by
    // 10^9 twice, then by 10^2.
    for (; n >= 9; n -= 9)
        if (!bMultiplie(1000000000u)) return false;
    uint32_t nFacteur = 1;
    for (; n > 0; --n) nFacteur *= 10;
    return bMultiplie(nFacteur);
}

uint32_t CNaturel256::nDivise(uint32_t n) {
    uint64_t nReste = 0;
    for (int i = LIMBS - 1; i >= 0; --i) {
        // The remainder is smaller than n, so each partial quotient fits in one limb. n must not
        // be zero.
        const uint64_t nCourant = (nReste << 32) | m_an[i];
        m_an[i] = static_cast<uint32_t>(nCourant / n);
        nReste = nCourant % n;
    }
    return static_cast<uint32_t>(nReste);
}

void CNaturel256::DecaleGauche(int nBits) {
    for (; nBits > 0; --nBits) {
        uint32_t nRetenue = 0;
        for (auto& nLimb : m_an) {
            const uint32_t nSuivante = nLimb >> 31;
            nLimb = (nLimb << 1) | nRetenue;
            nRetenue = nSuivante;
        }
    }
}

// Either result pointer may be null, and a result may overwrite an operand, since both operands
// are read to the end before anything is written.
void CNaturel256::s_Divise(const CNaturel256& a, const CNaturel256& b, CNaturel256* pQuotient,
                           CNaturel256* pReste) {
    // Numbers of a machine word divide as such.
    if (a.bTient64() && b.bTient64() && !b.bEstZero()) {
        const uint64_t nA = static_cast<uint64_t>(a.m_an[1]) << 32 | a.m_an[0];
        const uint64_t nB = static_cast<uint64_t>(b.m_an[1]) << 32 | b.m_an[0];
        if (pQuotient) *pQuotient = CNaturel256(nA / nB);
        if (pReste) *pReste = CNaturel256(nA % nB);
        return;
    }
    // Bit by bit: at most 256 steps, plenty for numbers of this size.
    CNaturel256 clQuotient, clReste;
    // Long division in base two: the remainder is below b before each step, so after the shift one
    // subtraction is enough. For 13 (1101) by 5 the remainders are 1, 3, 6 - 5 = 1 and 3, and the
    // quotient has only bit 1 set, which is 2.
    for (int nBit = a.nBits() - 1; nBit >= 0; --nBit) {
        clReste.DecaleGauche(1);
        clReste.m_an[0] |= (a.m_an[nBit / 32] >> (nBit % 32)) & 1;
        if (clReste.nCompare(b) >= 0) {
            clReste.Soustrait(b);
            clQuotient.m_an[nBit / 32] |= 1u << (nBit % 32);
        }
    }
    if (pQuotient) *pQuotient = clQuotient;
    if (pReste) *pReste = clReste;
}

bool CNaturel256::bTient64() const {
    return std::all_of(m_an + 2, m_an + LIMBS, [](uint32_t n) { return n == 0; });
}

bool CNaturel256::bTient128() const {
    return std::all_of(m_an + 4, m_an + LIMBS, [](uint32_t n) { return n == 0; });
}

void CNaturel256::VersOctets16(unsigned char* pby) const {
    // Little-endian limbs of little-endian words are the bytes themselves.
    if constexpr (std::endian::native == std::endian::little) {
        memcpy(pby, m_an, 16);
        return;
    }
    for (int i = 0; i < 16; ++i) pby[i] = static_cast<unsigned char>(m_an[i / 4] >> (8 * (i % 4)));
}

// The upper four limbs stay zero and the top bit is not read as a sign.
CNaturel256 CNaturel256::s_DepuisOctets16(const unsigned char* pby) {
    CNaturel256 cl;
    if constexpr (std::endian::native == std::endian::little) {
        memcpy(cl.m_an, pby, 16);
        return cl;
    }
    for (int i = 0; i < 16; ++i) cl.m_an[i / 4] |= static_cast<uint32_t>(pby[i]) << (8 * (i % 4));
    return cl;
}

std::string CNaturel256::sDecimal() const {
    std::string s;
    CNaturel256 cl = *this;
    // The digits come out lowest first, hence the reversal. Testing after the first digit makes
    // zero read "0".
    do {
        s.push_back(static_cast<char>('0' + cl.nDivise(10)));
    } while (!cl.bEstZero());
    std::reverse(s.begin(), s.end());
    return s;
}

void OpposeComplement16(unsigned char* pby) {
    // Two's complement of 128 bits, little-endian: the bytes' order is the words' order.
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t an[2];
        memcpy(an, pby, sizeof an);
        an[0] = ~an[0] + 1;
        // The carry reaches the high word only when the low word wraps to zero. For 1 both words
        // become all ones, which is -1; zero stays zero.
        an[1] = ~an[1] + (an[0] == 0 ? 1 : 0);
        memcpy(pby, an, sizeof an);
        return;
    }
    unsigned nRetenue = 1;
    for (int i = 0; i < 16; ++i) {
        const unsigned n = static_cast<unsigned char>(~pby[i]) + nRetenue;
        pby[i] = static_cast<unsigned char>(n);
        nRetenue = n >> 8;
    }
}

}  // namespace tavrin
