// Unsigned integers of 256 bits for the exact arithmetic of the virtual machine (decimals of 38
// digits, currency, 64-bit integers and their products). Plain 32-bit limbs, so that the 32-bit
// build computes exactly what the 64-bit one does.
#pragma once

#include <cstdint>
#include <string>

namespace tavrin {

class CNaturel256 {
public:
    static constexpr int LIMBS = 8;

    CNaturel256() = default;
    explicit CNaturel256(uint64_t n) {
        m_an[0] = static_cast<uint32_t>(n);
        m_an[1] = static_cast<uint32_t>(n >> 32);
    }
    // 10^n for n up to 77.
    static CNaturel256 s_Puissance10(int n);

    bool bEstZero() const;
    // Number of significant bits (0 for zero).
    int nBits() const;
    // Number of decimal digits (1 for zero).
    int nChiffres() const;
    int nCompare(const CNaturel256& b) const;
    bool operator==(const CNaturel256& b) const { return nCompare(b) == 0; }
    bool operator<(const CNaturel256& b) const { return nCompare(b) < 0; }

    // Each answers false when the result does not fit (the value is then meaningless).
    bool bAjoute(const CNaturel256& b);
    bool bMultiplie(const CNaturel256& b);
    bool bMultiplie(uint32_t n);
    bool bMultipliePuissance10(int n);
    // Requires *this >= b.
    void Soustrait(const CNaturel256& b);
    // Divides in place and answers the remainder.
    uint32_t nDivise(uint32_t n);
    // Quotient and remainder; b must not be zero.
    static void s_Divise(const CNaturel256& a, const CNaturel256& b, CNaturel256* pQuotient,
                         CNaturel256* pReste);

    bool bTient64() const;
    uint64_t nBas64() const { return m_an[0] | (static_cast<uint64_t>(m_an[1]) << 32); }
    // The low 128 bits, least significant byte first.
    void VersOctets16(unsigned char* pby) const;
    static CNaturel256 s_DepuisOctets16(const unsigned char* pby);
    bool bTient128() const;

    std::string sDecimal() const;
    void DecaleGauche(int nBits);

    uint32_t m_an[LIMBS] = {};
};

// The opposite of a 128-bit two's-complement integer, least significant byte first, in place.
void OpposeComplement16(unsigned char* pby);

}  // namespace tavrin
