#include "values/real_bounds.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t knBase = 1000000000u;

// A non-negative whole number in base 10^9, least significant part first.
class CBigDecimal {
public:
    explicit CBigDecimal(uint64_t n) {
        do {
            m_v.push_back(static_cast<uint32_t>(n % knBase));
            n /= knBase;
        } while (n != 0);
    }
    // nFactor below 2^32: a part times it plus the carry stays within 64 bits.
    void Multiply(uint32_t nFactor) {
        uint64_t nCarry = 0;
        for (uint32_t& n : m_v) {
            const uint64_t v = static_cast<uint64_t>(n) * nFactor + nCarry;
            n = static_cast<uint32_t>(v % knBase);
            nCarry = v / knBase;
        }
        while (nCarry != 0) {
            m_v.push_back(static_cast<uint32_t>(nCarry % knBase));
            nCarry /= knBase;
        }
    }
    void MultiplyByPower(uint32_t nBase, uint32_t nChunk, int nChunkExponent, int nExponent) {
        for (; nExponent >= nChunkExponent; nExponent -= nChunkExponent) Multiply(nChunk);
        for (; nExponent > 0; --nExponent) Multiply(nBase);
    }
    std::wstring sDigits() const {
        std::wstring s = std::to_wstring(m_v.back());
        for (size_t i = m_v.size() - 1; i-- > 0;) {
            const std::wstring sPart = std::to_wstring(m_v[i]);
            s.append(9 - sPart.size(), L'0').append(sPart);
        }
        return s;
    }

private:
    std::vector<uint32_t> m_v;
};

// One end: (bNegative ? -1 : 1) * nMantissa * 2^nExponent.
struct STEnd {
    bool bNegative;
    uint64_t nMantissa;
    int nExponent;
};

// Whether the double rounds to a finite float: below 2^128 - 2^103, the half-way point past the
// largest float.
bool __bFitsFloat(double d) {
    return std::fabs(d) < 3.4028235677973366e38;
}

}  // namespace

std::wstring sDyadicText(bool bNegative, uint64_t nMantissa, int nExponent) {
    if (nMantissa == 0) return L"0";
    CBigDecimal cl(nMantissa);
    int nPoint = 0;
    if (nExponent >= 0) {
        cl.MultiplyByPower(2, 1u << 30, 30, nExponent);
    } else {
        // m * 2^-k is m * 5^k / 10^k: the digits of m * 5^k, k of them after the point.
        cl.MultiplyByPower(5, 1220703125u, 13, -nExponent);
        nPoint = -nExponent;
    }
    std::wstring s = cl.sDigits();
    if (nPoint > 0) {
        const auto nFraction = static_cast<size_t>(nPoint);
        if (s.size() <= nFraction) s.insert(0, nFraction - s.size() + 1, L'0');
        s.insert(s.size() - nFraction, 1, L'.');
        while (s.back() == L'0') s.pop_back();
        if (s.back() == L'.') s.pop_back();
    }
    return bNegative ? L"-" + s : s;
}

std::wstring sRealExactText(double d, bool bSingle) {
    if (!std::isfinite(d) || (bSingle && !__bFitsFloat(d))) return std::wstring();
    if (bSingle) d = static_cast<float>(d);
    uint64_t n;
    memcpy(&n, &d, sizeof n);
    const auto nField = static_cast<uint32_t>((n >> 52) & 0x7FFu);
    const uint64_t nFraction = n & ((uint64_t{1} << 52) - 1);
    const uint64_t M = nField == 0 ? nFraction : (nFraction | (uint64_t{1} << 52));
    const int E = nField == 0 ? -1074 : static_cast<int>(nField) - 1075;
    return sDyadicText((n >> 63) != 0 && M != 0, M, E);
}

bool bRealReadRange(double d, bool bSingle, STRealReadRange* pst) {
    if (pst == nullptr || !std::isfinite(d)) return false;
    if (bSingle && !__bFitsFloat(d)) return false;
    // The value as sign, whole mantissa M and exponent E (value = M * 2^E), and whether the
    // neighbour below lies closer (M the smallest mantissa of its binade, not the first binade).
    bool bNegative;
    uint64_t M;
    int E;
    bool bCloserBelow;
    if (bSingle) {
        const float f = static_cast<float>(d);
        uint32_t n;
        memcpy(&n, &f, sizeof n);
        bNegative = (n >> 31) != 0;
        const uint32_t nField = (n >> 23) & 0xFFu;
        const uint32_t nFraction = n & 0x7FFFFFu;
        M = nField == 0 ? nFraction : (nFraction | (1u << 23));
        E = nField == 0 ? -149 : static_cast<int>(nField) - 150;
        bCloserBelow = nField > 1 && nFraction == 0;
    } else {
        uint64_t n;
        memcpy(&n, &d, sizeof n);
        bNegative = (n >> 63) != 0;
        const auto nField = static_cast<uint32_t>((n >> 52) & 0x7FFu);
        const uint64_t nFraction = n & ((uint64_t{1} << 52) - 1);
        M = nField == 0 ? nFraction : (nFraction | (uint64_t{1} << 52));
        E = nField == 0 ? -1074 : static_cast<int>(nField) - 1075;
        bCloserBelow = nField > 1 && nFraction == 0;
    }
    // The half-way points of the magnitude; the one below zero's is negative.
    const STEnd stAbove{false, 2 * M + 1, E - 1};
    const STEnd stBelow = M == 0         ? STEnd{true, 1, E - 1}
                          : bCloserBelow ? STEnd{false, 4 * M - 1, E - 2}
                                         : STEnd{false, 2 * M - 1, E - 1};
    // A negative value is the mirror of its magnitude's.
    const STEnd& stLow = bNegative ? stAbove : stBelow;
    const STEnd& stHigh = bNegative ? stBelow : stAbove;
    pst->sLow = sDyadicText(stLow.bNegative != bNegative, stLow.nMantissa, stLow.nExponent);
    pst->sHigh = sDyadicText(stHigh.bNegative != bNegative, stHigh.nMantissa, stHigh.nExponent);
    pst->bIncluded = M % 2 == 0;
    return true;
}
