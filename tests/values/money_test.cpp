/*
 * Checks the currency functions against a reference computed in 128-bit integers, where an amount
 * is a signed 80-bit count of millionths. The randomized tests draw a Large from CGenerateur,
 * encode it with stDe(), run the function on the CMoney, decode the result with lDe() and compare
 * it with the same operation done in wide arithmetic; bTient() decides whether the function had to
 * refuse. Large is the compiler's 128-bit type where it exists and CLarge elsewhere, and the first
 * test compares the two. Tables of literal cases then cover texts, limits, conversions and refused
 * operations.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/comma_locale.h"
#include "values/money.h"

namespace {

// --- A 128-bit reference ---------------------------------------------------------------------------

// Two's-complement 128-bit integer on two 64-bit words: the reference where the compiler has no
// 128-bit type (i386), checked against that type where there is one.
class CLarge {
public:
    constexpr CLarge() = default;
    // Sign extension: a negative value fills the high word with ones, so -1 becomes two words of
    // all ones.
    constexpr CLarge(int64_t n) : m_nBas(static_cast<uint64_t>(n)), m_nHaut(n < 0 ? ~0ull : 0) {}
    static constexpr CLarge lMots(uint64_t nHaut, uint64_t nBas) {
        CLarge l;
        l.m_nHaut = nHaut;
        l.m_nBas = nBas;
        return l;
    }

    friend CLarge operator+(CLarge a, CLarge b) {
        // The unsigned sum wraps, and a result smaller than an operand reveals the carry. For -1 +
        // 1 the low words give 0, which is below the all-ones word, so 1 is carried into the high
        // word and the total is 0.
        const uint64_t nBas = a.m_nBas + b.m_nBas;
        return lMots(a.m_nHaut + b.m_nHaut + (nBas < a.m_nBas ? 1 : 0), nBas);
    }
    CLarge operator-() const { return lMots(~m_nHaut, ~m_nBas) + CLarge(1); }
    friend CLarge operator-(CLarge a, CLarge b) { return a + (-b); }
    friend CLarge operator*(CLarge a, CLarge b) {
        // The low 128 bits of the product.
        const uint64_t aBas[2] = {a.m_nBas & 0xFFFFFFFFu, a.m_nBas >> 32};
        const uint64_t bBas[2] = {b.m_nBas & 0xFFFFFFFFu, b.m_nBas >> 32};
        // Each partial product is taken on 32-bit halves and is at most (2^32 - 1)^2, which fits
        // in 64 bits.
        const uint64_t n00 = aBas[0] * bBas[0], n01 = aBas[0] * bBas[1], n10 = aBas[1] * bBas[0],
                       n11 = aBas[1] * bBas[1];
        // Adds three numbers below 2^32, so the sum cannot overflow. Its low half becomes bits 32
        // to 63 of the result and its high half is the carry added to nHaut.
        const uint64_t nMilieu = (n00 >> 32) + (n01 & 0xFFFFFFFFu) + (n10 & 0xFFFFFFFFu);
        const uint64_t nBas = (n00 & 0xFFFFFFFFu) | (nMilieu << 32);
        // The cross terms with the high words may wrap, since only the low 128 bits are kept; the
        // product of the two high words starts at 2^128 and is left out. Two's complement makes
        // the same bits right for negative operands.
        const uint64_t nHaut =
            n11 + (n01 >> 32) + (n10 >> 32) + (nMilieu >> 32) + a.m_nBas * b.m_nHaut + a.m_nHaut * b.m_nBas;
        return lMots(nHaut, nBas);
    }
    // Truncating division and remainder, as the language's.
    friend CLarge operator/(CLarge a, CLarge b) {
        CLarge q, r;
        // The division works on magnitudes and the signs are put back afterwards: the quotient is
        // negative when the signs differ, and the remainder takes the sign of the dividend. For -7
        // and 2, the magnitudes give 3 and 1, hence -3 and -1.
        DiviseMagnitudes(a.lAbs(), b.lAbs(), q, r);
        return a.bNegatif() != b.bNegatif() ? -q : q;
    }
    friend CLarge operator%(CLarge a, CLarge b) {
        CLarge q, r;
        DiviseMagnitudes(a.lAbs(), b.lAbs(), q, r);
        return a.bNegatif() ? -r : r;
    }
    friend bool operator==(CLarge a, CLarge b) { return a.m_nHaut == b.m_nHaut && a.m_nBas == b.m_nBas; }
    friend bool operator<(CLarge a, CLarge b) {
        // The sign lives in the high word, so that word is compared as signed. When the high words
        // are equal, the low words are compared as unsigned, which is right for negative values
        // too.
        if (a.m_nHaut != b.m_nHaut) return static_cast<int64_t>(a.m_nHaut) < static_cast<int64_t>(b.m_nHaut);
        return a.m_nBas < b.m_nBas;
    }
    friend bool operator>(CLarge a, CLarge b) { return b < a; }
    friend bool operator<=(CLarge a, CLarge b) { return !(b < a); }
    friend bool operator>=(CLarge a, CLarge b) { return !(a < b); }
    friend bool operator!=(CLarge a, CLarge b) { return !(a == b); }
    explicit operator int64_t() const { return static_cast<int64_t>(m_nBas); }
    uint64_t nBas() const { return m_nBas; }
    uint64_t nHaut() const { return m_nHaut; }

private:
    bool bNegatif() const { return static_cast<int64_t>(m_nHaut) < 0; }
    CLarge lAbs() const { return bNegatif() ? -*this : *this; }
    // Gives quotient and remainder of two magnitudes. The divisor must not be zero: the short path
    // would divide by it. A divisor below 2^32 takes the short path, any other the bit-by-bit one.
    static void DiviseMagnitudes(CLarge a, CLarge b, CLarge& q, CLarge& r) {
        q = CLarge(0);
        r = CLarge(0);
        if (b.m_nHaut == 0 && b.m_nBas <= 0xFFFFFFFFu) {
            // Short division by 32-bit limbs: most divisors here are small (10, 8, 1,000,000).
            const uint64_t aLimbs[4] = {a.m_nBas & 0xFFFFFFFFu, a.m_nBas >> 32, a.m_nHaut & 0xFFFFFFFFu,
                                        a.m_nHaut >> 32};
            uint64_t qLimbs[4], nReste = 0;
            for (int i = 3; i >= 0; --i) {
                // The remainder is below the divisor, itself below 2^32. The shifted value
                // therefore fits in 64 bits and each quotient limb fits in 32, which lets the
                // limbs be joined with a plain OR.
                const uint64_t nCourant = (nReste << 32) | aLimbs[i];
                qLimbs[i] = nCourant / b.m_nBas;
                nReste = nCourant % b.m_nBas;
            }
            q = lMots(qLimbs[2] | (qLimbs[3] << 32), qLimbs[0] | (qLimbs[1] << 32));
            r = CLarge(static_cast<int64_t>(nReste));
            return;
        }
        // Long division in base 2, from the top bit: shift the remainder, bring down bit i of the
        // dividend, and when the divisor fits, subtract it and set bit i of the quotient. The
        // remainder does not exceed the dividend, so for dividends below 2^127 the signed
        // comparison holds.
        for (int i = 127; i >= 0; --i) {
            r = lMots((r.m_nHaut << 1) | (r.m_nBas >> 63), r.m_nBas << 1);
            const uint64_t nBit = i >= 64 ? (a.m_nHaut >> (i - 64)) & 1 : (a.m_nBas >> i) & 1;
            r.m_nBas |= nBit;
            if (!(r < b)) {
                r = r - b;
                if (i >= 64) {
                    q.m_nHaut |= 1ull << (i - 64);
                } else {
                    q.m_nBas |= 1ull << i;
                }
            }
        }
    }

    uint64_t m_nBas = 0;
    uint64_t m_nHaut = 0;
};

#if defined(__SIZEOF_INT128__)
// The __extension__ keyword keeps a pedantic build from warning about a type that standard C++
// does not have.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;
using Large = Int128;
Large lDeMots(uint64_t nHaut, uint64_t nBas) {
    // The words are joined as unsigned, because the high word may carry the sign bit; the
    // conversion to signed comes last.
    return static_cast<Large>((static_cast<UInt128>(nHaut) << 64) | nBas);
}
uint64_t nMotBas(Large l) {
    return static_cast<uint64_t>(l);
}
uint64_t nMotHaut(Large l) {
    return static_cast<uint64_t>(static_cast<UInt128>(l) >> 64);
}
#else
using Large = CLarge;
Large lDeMots(uint64_t nHaut, uint64_t nBas) {
    return CLarge::lMots(nHaut, nBas);
}
uint64_t nMotBas(Large l) {
    return l.nBas();
}
uint64_t nMotHaut(Large l) {
    return l.nHaut();
}
#endif

const Large kMillion = Large(1000000);
// The positive 2^63 does not fit a signed 64-bit integer, so it is built from its two words before
// being multiplied by 2^16 and negated.
const Large kMin = -lDeMots(0, 1ull << 63) * Large(65536);  // -2^79
const Large kMax = -(kMin + Large(1));                      // 2^79 - 1

Large lAbs(Large v) {
    return v < Large(0) ? -v : v;
}

// The value of a currency (80 bits, sign-extended).
Large lDe(const CMoney& st) {
    uint64_t nBas = 0, nHaut = 0;
    // Byte 0 is the least significant, so the loop starts at byte 7 and pushes each earlier byte
    // in below it. Bytes 8 and 9 form the low 16 bits of the high word.
    for (int i = 7; i >= 0; --i) nBas = (nBas << 8) | st.abyValeur[i];
    nHaut = static_cast<uint64_t>(st.abyValeur[8]) | (static_cast<uint64_t>(st.abyValeur[9]) << 8);
    // Bit 15 of the high word is bit 79 of the amount, its sign. Filling the bits above it makes
    // ten 0xFF bytes decode to -1 instead of 2^80 - 1.
    if (nHaut & 0x8000) nHaut |= ~0xFFFFull;
    return lDeMots(nHaut, nBas);
}

// Writes the low 80 bits, least significant byte first, and drops the rest without a check. Only
// values accepted by bTient() come back unchanged through lDe().
CMoney stDe(Large v) {
    CMoney st;
    // Low 80 bits.
    const uint64_t nBas = nMotBas(v), nHaut = nMotHaut(v);
    for (int i = 0; i < 8; ++i) st.abyValeur[i] = static_cast<uint8_t>(nBas >> (8 * i));
    st.abyValeur[8] = static_cast<uint8_t>(nHaut);
    st.abyValeur[9] = static_cast<uint8_t>(nHaut >> 8);
    return st;
}

bool bTient(Large v) {
    return v >= kMin && v <= kMax;
}

// p / q rounded to nearest, halves away from zero.
Large lArrondi(Large p, Large q) {
    // Works on magnitudes so that halves move away from zero on both sides. For p = -5 and q = 2
    // the quotient is 2 and the remainder 1; since 1 + 1 reaches 2 the result becomes 3, then -3
    // with the sign. The divisor q must not be zero.
    const Large lQ = lAbs(p) / lAbs(q), lR = lAbs(p) % lAbs(q);
    const Large l = lR + lR >= lAbs(q) ? lQ + Large(1) : lQ;
    return (p < Large(0)) != (q < Large(0)) ? -l : l;
}
Large lPlancher(Large p, Large q) {
    // Division truncates toward zero, so a negative inexact quotient is one too high for a floor:
    // -5 / 2 gives -2, corrected to -3. The test looks only at the sign of p, so q must be
    // positive.
    const Large l = p / q;
    return (p % q != Large(0) && p < Large(0)) ? l - Large(1) : l;
}
Large lPlafond(Large p, Large q) {
    // The mirror of lPlancher(), with the same condition on q: 5 / 2 gives 2, raised to 3, while
    // -5 / 2 is already the ceiling at -2.
    const Large l = p / q;
    return (p % q != Large(0) && p > Large(0)) ? l + Large(1) : l;
}

std::string sDecimal(Large v) {
    // The loop below produces no digit for zero, so zero needs its own answer.
    if (v == Large(0)) return "0";
    std::string s;
    for (Large l = lAbs(v); l != Large(0); l = l / Large(10))
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int64_t>(l % Large(10))));
    return v < Large(0) ? "-" + s : s;
}

// The shortest exact text of an amount.
std::wstring sTexte(Large v) {
    std::string s = sDecimal(lAbs(v) / kMillion);
    std::string sFraction = sDecimal(lAbs(v) % kMillion);
    // Restores the leading zeros lost when the fraction is written as a number: 5 millionths
    // become "000005". Trailing zeros are then removed, so -1500000 gives "1" and "5", and the
    // text "-1.5".
    sFraction.insert(0, 6 - sFraction.size(), '0');
    while (!sFraction.empty() && sFraction.back() == '0') sFraction.pop_back();
    if (!sFraction.empty()) s += "." + sFraction;
    if (v < Large(0)) s = "-" + s;
    return std::wstring(s.begin(), s.end());
}

CMoney stMontant(const wchar_t* psz) {
    CMoney st;
    // EXPECT_NE is used because the fatal ASSERT_ macros can only appear in functions returning
    // void. A rejected text is thus reported with its content, and the calling test goes on.
    EXPECT_NE(pstChaineVersMonetaire(&st, psz), nullptr) << psz;
    return st;
}

std::wstring sChaine(const CMoney& st) {
    wchar_t sz[MONETAIRE_CHAINE_MAX];
    return pszMonetaireVersChaineC(sz, &st);
}

// Random values over every magnitude, with the boundaries mixed in.
class CGenerateur {
public:
    // Each test passes its own constant seed, so a failing draw comes back on the next run.
    explicit CGenerateur(uint32_t nGraine) : m_gen(nGraine) {}
    Large lValeur(int nBitsMax = 80) {
        static const Large tabSpeciaux[] = {
            Large(0),       Large(1),        Large(-1),       kMillion,         -kMillion,      Large(500000),
            Large(-500000), Large(999999),   Large(1000001),  Large(-1500000),  Large(2500000), kMin,
            kMax,           kMin + Large(1), kMax - Large(1), Large(123456789), Large(-999999),
        };
        // About one draw in ten takes a boundary value. When the caller limits the size, a
        // boundary of 2^40 or more is discarded and an ordinary random value is drawn in its
        // place.
        if (m_gen() % 10 == 0) {
            const Large l = tabSpeciaux[m_gen() % (sizeof(tabSpeciaux) / sizeof(tabSpeciaux[0]))];
            if (nBitsMax >= 80 || lAbs(l) < Large(1ll << 40)) return l;
        }
        // The bit length is drawn first, then the bits, so small amounts appear as often as huge
        // ones. With the default of 80 the length is at most 79, which keeps each magnitude within
        // the currency range.
        const int nBits =
            static_cast<int>(m_gen() % static_cast<uint32_t>(nBitsMax));  // magnitude below 2^nBits
        uint64_t nBas = m_gen(), nHaut = m_gen();
        if (nBits < 64) {
            // A shift by 64 is undefined, hence the separate cases for 0 bits here and for exactly
            // 64 bits below. For 70 bits, the high word is masked with ~0 >> 58, which is 63, and
            // keeps 6 bits above the 64 low ones.
            nBas &= nBits == 0 ? 0 : (~0ull >> (64 - nBits));
            nHaut = 0;
        } else {
            nHaut &= nBits == 64 ? 0 : (~0ull >> (128 - nBits));
        }
        const Large l = lDeMots(nHaut, nBas);
        return m_gen() % 2 ? -l : l;
    }
    uint32_t nTire(uint32_t n) { return static_cast<uint32_t>(m_gen() % n); }

private:
    std::mt19937_64 m_gen;
};

constexpr int kTirages = 20000;

// --- The reference itself ---------------------------------------------------------------------------

#if defined(__SIZEOF_INT128__)
TEST(CMoneyReference, TheTwoWordReferenceAgreesWithTheCompilersType) {
    std::mt19937_64 gen(7);
    auto lHasard = [&] {
        const int nBits = static_cast<int>(gen() % 127);
        UInt128 n = (static_cast<UInt128>(gen()) << 64) | gen();
        // Magnitudes stay below 2^126, so sums and differences of two draws cannot overflow the
        // compiler's signed type. A length of 0 is handled apart, as a shift by 128 is undefined.
        n = nBits == 0 ? 0 : n >> (128 - nBits);
        return gen() % 2 ? -static_cast<Int128>(n) : static_cast<Int128>(n);
    };
    auto cl = [](Int128 n) {
        return CLarge::lMots(static_cast<uint64_t>(static_cast<UInt128>(n) >> 64), static_cast<uint64_t>(n));
    };
    for (int i = 0; i < kTirages; ++i) {
        const Int128 a = lHasard(), b = lHasard();
        const Int128 aPetit = a >> 64, bPetit = b >> 63;  // products that stay within 127 bits
        ASSERT_TRUE(cl(a + b) == cl(a) + cl(b));
        ASSERT_TRUE(cl(a - b) == cl(a) - cl(b));
        ASSERT_TRUE(cl(aPetit * bPetit) == cl(aPetit) * cl(bPetit));
        ASSERT_EQ(a < b, cl(a) < cl(b));
        if (b != 0) {
            ASSERT_TRUE(cl(a / b) == cl(a) / cl(b));
            ASSERT_TRUE(cl(a % b) == cl(a) % cl(b));
        }
    }
}
#endif

// --- Arithmetic against the reference ---------------------------------------------------------------

TEST(CMoney, SumsAndDifferencesAgreeWithWideArithmetic) {
    CGenerateur clGen(11);
    for (int i = 0; i < kTirages; ++i) {
        const Large a = clGen.lValeur(), b = clGen.lValeur();
        // Both operands fit in 80 bits, but their sum or difference may need 81. The expected
        // refusal is therefore decided on the 128-bit result.
        const CMoney stA = stDe(a), stB = stDe(b);
        CMoney st = stA;
        const bool bSomme = pstAddMonetaire(&st, &stB) != nullptr;
        ASSERT_EQ(bSomme, bTient(a + b)) << sDecimal(a) << " + " << sDecimal(b);
        // A refused addition must leave its first operand as it was, so the expected value falls
        // back to a.
        ASSERT_TRUE(lDe(st) == (bSomme ? a + b : a));
        st = stA;
        const bool bDiff = pstSubMonetaire(&st, &stB) != nullptr;
        ASSERT_EQ(bDiff, bTient(a - b)) << sDecimal(a) << " - " << sDecimal(b);
        ASSERT_TRUE(lDe(st) == (bDiff ? a - b : a));
    }
    // A value added to itself.
    CMoney st = stDe(Large(-7));
    // Source and destination are the same object here: an implementation that overwrote a byte
    // before reading it as the other operand would fail.
    ASSERT_NE(pstAddMonetaire(&st, &st), nullptr);
    EXPECT_TRUE(lDe(st) == Large(-14));
    // The two negative sums whose top word is 0x8000: the minimum itself fits.
    st = stDe(kMin + Large(65536));
    CMoney stB = stDe(Large(-65536));
    ASSERT_NE(pstAddMonetaire(&st, &stB), nullptr);
    EXPECT_TRUE(lDe(st) == kMin);
    // Subtracting the minimum from a non-negative value overflows.
    st = stDe(Large(0));
    CMoney stMin;
    SetMonetaireToMin(&stMin);
    // 0 minus the minimum is 2^79, one above the maximum. From -1 the result is 2^79 - 1, the
    // maximum itself, so the minimum cannot simply be refused as a second operand.
    EXPECT_EQ(pstSubMonetaire(&st, &stMin), nullptr);
    st = stDe(Large(-1));
    ASSERT_NE(pstSubMonetaire(&st, &stMin), nullptr);
    EXPECT_TRUE(lDe(st) == kMax);
}

TEST(CMoney, ProductsAndQuotientsAreRoundedHalfAwayFromZero) {
    CGenerateur clGen(12);
    for (int i = 0; i < kTirages; ++i) {
        // Operands whose exact product stays within the reference's 127 bits.
        const Large a = clGen.lValeur();
        // Keeps a * b below 2^127: when a is below 2^46, b may use the whole range, up to 2^79,
        // for a product under 2^125. Otherwise b is kept below 2^46.
        const Large b = clGen.lValeur(lAbs(a) < Large(1ll << 46) ? 80 : 46);
        const CMoney stA = stDe(a), stB = stDe(b);
        CMoney st = stA;
        // Both operands count millionths, so their product counts millionths of millionths and is
        // divided by a million once. For 0.000001 times 0.5, that is 1 x 500000 / 1000000 = 0.5,
        // which rounds to 1.
        const Large lProduit = lArrondi(a * b, kMillion);
        const bool bProduit = pstMulMonetaire(&st, &stB) != nullptr;
        ASSERT_EQ(bProduit, bTient(lProduit)) << sDecimal(a) << " * " << sDecimal(b);
        if (bProduit) {
            ASSERT_TRUE(lDe(st) == lProduit) << sDecimal(a) << " * " << sDecimal(b);
        }

        // Quotients: a x 1,000,000 stays within 100 bits.
        st = stA;
        const bool bQuotient = pstDivMonetaire(&st, &stB) != nullptr;
        // Division by zero must be refused, and the reference cannot compute it either, so the
        // iteration ends here.
        if (b == Large(0)) {
            ASSERT_FALSE(bQuotient);
            continue;
        }
        // The dividend is scaled up before the division so that the quotient is again in
        // millionths: 1 / 3 is 10^12 / 3000000, giving 333333.
        const Large lQuotient = lArrondi(a * kMillion, b);
        ASSERT_EQ(bQuotient, bTient(lQuotient)) << sDecimal(a) << " / " << sDecimal(b);
        if (bQuotient) {
            ASSERT_TRUE(lDe(st) == lQuotient) << sDecimal(a) << " / " << sDecimal(b);
        }
    }
    struct {
        const wchar_t *pszA, *pszB, *pszProduit, *pszQuotient;
    } const tabCas[] = {
        {L"1", L"3", L"3", L"0.333333"},
        {L"2", L"3", L"6", L"0.666667"},
        {L"-2", L"3", L"-6", L"-0.666667"},
        {L"0.000001", L"0.5", L"0.000001", L"0.000002"},  // 0.0000005 rounds away from zero
        {L"-0.000001", L"0.5", L"-0.000001", L"-0.000002"},
        {L"0.000001", L"0.499999", L"0", L"0.000002"},
        {L"123456.789", L"-1000", L"-123456789", L"-123.456789"},
    };
    for (const auto& st : tabCas) {
        // Two copies of the first operand are needed, because each function writes its result over
        // it.
        CMoney stP = stMontant(st.pszA), stQ = stMontant(st.pszA);
        const CMoney stB = stMontant(st.pszB);
        ASSERT_NE(pstMulMonetaire(&stP, &stB), nullptr);
        ASSERT_NE(pstDivMonetaire(&stQ, &stB), nullptr);
        EXPECT_EQ(sChaine(stP), st.pszProduit) << st.pszA << " * " << st.pszB;
        EXPECT_EQ(sChaine(stQ), st.pszQuotient) << st.pszA << " / " << st.pszB;
    }
    CMoney st = stMontant(L"5");
    const CMoney stZero = stMontant(L"0");
    EXPECT_EQ(pstDivMonetaire(&st, &stZero), nullptr);
    EXPECT_EQ(sChaine(st), L"5");
    // A quotient too large for 80 bits (only a divisor below 1 can do that) is refused.
    CMoney stMax;
    SetMonetaireToMax(&stMax);
    const CMoney stDemi = stMontant(L"0.5");
    EXPECT_EQ(pstDivMonetaire(&stMax, &stDemi), nullptr);
}

TEST(CMoney, RoundingsAgreeWithWideArithmetic) {
    CGenerateur clGen(13);
    // The size of the last kept decimal, in millionths, indexed by the number of decimals: for n =
    // 2 the unit is 10000, that is 0.01. Rounding divides by this unit and multiplies back.
    const int64_t tabUnites[] = {1000000, 100000, 10000, 1000, 100, 10};
    for (int i = 0; i < kTirages; ++i) {
        const Large v = clGen.lValeur();
        const CMoney stV = stDe(v);
        const short n = static_cast<short>(clGen.nTire(6));
        const Large lUnite = Large(tabUnites[n]);
        struct {
            const char* pszNom;
            CMoney* (*pf)(CMoney*, short);
            Large lAttendu;
        } const tabCas[] = {
            {"Arr", pstArrMonetaire, lArrondi(v, lUnite) * lUnite},
            {"Sup", pstArrMonetaireSup, lPlafond(v, lUnite) * lUnite},
            {"Inf", pstArrMonetaireInf, lPlancher(v, lUnite) * lUnite},
        };
        for (const auto& stCas : tabCas) {
            CMoney st = stV;
            const bool bOk = stCas.pf(&st, n) != nullptr;
            ASSERT_EQ(bOk, bTient(stCas.lAttendu)) << stCas.pszNom << n << " " << sDecimal(v);
            // Near the limits a rounding can leave the range. It must then return null and leave
            // the amount unchanged, which is why v is expected instead.
            ASSERT_TRUE(lDe(st) == (bOk ? stCas.lAttendu : v)) << stCas.pszNom << n << " " << sDecimal(v);
        }
        CMoney st = stV;
        // This integer part is a floor, not a truncation: -2.5 gives -3. It can thus fall below
        // the minimum, unlike the fraction tested next, which is taken on the magnitude and has no
        // sign.
        const Large lEnt = lPlancher(v, kMillion) * kMillion;
        ASSERT_EQ(pstEntMonetaire(&st) != nullptr, bTient(lEnt)) << sDecimal(v);
        if (bTient(lEnt)) {
            ASSERT_TRUE(lDe(st) == lEnt) << sDecimal(v);
        }
        st = stV;
        ASSERT_NE(pstDecMonetaire(&st), nullptr);
        ASSERT_TRUE(lDe(st) == lAbs(v) % kMillion) << sDecimal(v);

        // The largest amounts are about 6.04 x 10^17 units, so the rounded value fits in an
        // int64_t. The 32-bit conversion keeps only the low 32 bits of it, without reporting a
        // loss.
        const Large lEntier = lArrondi(v, kMillion);
        ASSERT_EQ(lMonetaireVersTresLong(&stV), static_cast<int64_t>(lEntier)) << sDecimal(v);
        ASSERT_EQ(lMonetaireVersTresLongSansSigne(&stV),
                  static_cast<uint64_t>(static_cast<int64_t>(lEntier)));
        ASSERT_EQ(lMonetaireVersInt32(&stV), static_cast<int32_t>(static_cast<int64_t>(lEntier)));
        uint64_t nSansSigne = 0;
        // The result depends on the rounded value: -0.4 rounds to 0 and is accepted. A negative
        // value returns false, yet the output still receives its wrapped bits, as the next line
        // checks.
        ASSERT_EQ(bMonetaireVersTresLongSansSigne(&stV, &nSansSigne), lEntier >= Large(0));
        ASSERT_EQ(nSansSigne, static_cast<uint64_t>(static_cast<int64_t>(lEntier)));

        // The integer part through 16 binary fraction bits.
        Large lPartie = (lAbs(v) * Large(65536) + Large(500000)) / kMillion / Large(65536);
        // The computation above uses the magnitude, so the sign is put back here. The result goes
        // toward zero, -2.5 giving -2, where the rounded lEntier gives -3.
        if (v < Large(0)) lPartie = -lPartie;
        int64_t nLong = 0;
        ASSERT_TRUE(bMonetaireVersTresLong(&stV, &nLong));
        ASSERT_EQ(nLong, static_cast<int64_t>(lPartie)) << sDecimal(v);
        int32_t nInt = 0;
        // Outside the 32-bit range the function returns false but still stores the low 32 bits, so
        // the stored number alone does not tell whether it fits.
        ASSERT_EQ(bMonetaireVersInt32(&stV, &nInt),
                  lPartie >= Large(INT32_MIN) && lPartie <= Large(INT32_MAX));
        ASSERT_EQ(nInt, static_cast<int32_t>(static_cast<int64_t>(lPartie)));
    }
}

TEST(CMoney, TextsAgreeWithWideArithmetic) {
    CGenerateur clGen(14);
    for (int i = 0; i < kTirages; ++i) {
        const Large v = clGen.lValeur();
        const CMoney stV = stDe(v);
        const std::wstring sAttendu = sTexte(v);
        ASSERT_EQ(sChaine(stV), sAttendu);
        // The longest text is that of the minimum: a sign, 18 digits, a point and 6 decimals make
        // 26 characters.
        ASSERT_LE(sAttendu.size(), 26u);
        CMoney st;
        ASSERT_NE(pstChaineVersMonetaire(&st, sAttendu.c_str()), nullptr) << sAttendu;
        ASSERT_TRUE(lDe(st) == v) << sAttendu;

        // Hexadecimal both ways, octal one way.
        wchar_t szHexa[MONETAIRE_HEXA_MAX];
        pszMonetaireVersChaineHexa(szHexa, &stV);
        ASSERT_NE(pstChaineHexaVersMonetaire(&st, szHexa), nullptr);
        // A negative amount is written as its 80-bit pattern, so reading it back must restore the
        // sign from the top bit of the 20 digits.
        ASSERT_TRUE(lDe(st) == v) << szHexa;
        Large lMotif = v < Large(0) ? v + lDeMots(0x20000, 0) : v;  // sign-extended to 81 bits
        std::wstring sOctal;
        // Digits come out lowest first and are inserted at the front. The loop tests its condition
        // at the end so that zero still gives "0". A negative value fills 81 bits, exactly 27
        // octal digits, so -1 becomes 27 sevens.
        do {
            sOctal.insert(sOctal.begin(),
                          static_cast<wchar_t>(L'0' + static_cast<int64_t>(lMotif % Large(8))));
            lMotif = lMotif / Large(8);
        } while (lMotif != Large(0));
        wchar_t szOctal[MONETAIRE_OCTALE_MAX];
        ASSERT_EQ(std::wstring(pszMonetaireVersChaineOctale(szOctal, &stV)), sOctal) << sDecimal(v);
    }
}

TEST(CMoney, ComparisonsAndKeysFollowTheValueOrder) {
    CGenerateur clGen(15);
    for (int i = 0; i < kTirages; ++i) {
        // Two random amounts are almost never equal, so one draw in four reuses a to exercise the
        // equality branch.
        const Large a = clGen.lValeur(), b = clGen.nTire(4) == 0 ? a : clGen.lValeur();
        const CMoney stA = stDe(a), stB = stDe(b);
        const int nAttendu = a < b ? -1 : (a > b ? 1 : 0);
        ASSERT_EQ(nCmpMonetaire(&stA, &stB), nAttendu);
        uint8_t abyA[10], abyB[10];
        MonetaireVersCleKQ(abyA, &stA);
        MonetaireVersCleKQ(abyB, &stB);
        const int nCles = memcmp(abyA, abyB, 10);
        // memcmp() promises only the sign of its result, so it is reduced to -1, 0 or 1 before the
        // comparison.
        ASSERT_EQ(nCles < 0 ? -1 : (nCles > 0 ? 1 : 0), nAttendu);
        // The draw has a magnitude below 2^31 and the remainder brings it strictly inside the
        // int32_t range. The integer counts whole units, hence the multiplication by a million
        // before comparing.
        const auto n = static_cast<int32_t>(static_cast<int64_t>(clGen.lValeur(32) % Large(INT32_MAX)));
        const Large lN = Large(n) * kMillion;
        ASSERT_EQ(nCmpMonetaireEtInt32(&stA, n), a < lN ? -1 : (a > lN ? 1 : 0));
    }
    const CMoney stMoinsUn = stMontant(L"-1"), stZero = stMontant(L"0"), stUn = stMontant(L"1");
    uint8_t abyMoinsUn[10], abyZero[10], abyUn[10];
    MonetaireVersCleKQ(abyMoinsUn, &stMoinsUn);
    MonetaireVersCleKQ(abyZero, &stZero);
    MonetaireVersCleKQ(abyUn, &stUn);
    EXPECT_LT(memcmp(abyMoinsUn, abyZero, 10), 0);
    EXPECT_LT(memcmp(abyZero, abyUn, 10), 0);
    // The key of zero starts with 0x80: the sign bit is inverted and the most significant byte
    // comes first. Without the inversion, negative amounts would start with a set bit and sort
    // after the positive ones in a byte comparison.
    const uint8_t abyCleZero[10] = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(abyZero, abyCleZero, 10), 0);
    EXPECT_EQ(nCmpMonetaire(&stMoinsUn, &stUn), -1);
    // A null pointer counts as greater than an amount, on whichever side it stands, so the result
    // is 1 on the left and -1 on the right.
    EXPECT_EQ(nCmpMonetaire(nullptr, &stUn), 1);
    EXPECT_EQ(nCmpMonetaire(&stUn, nullptr), -1);
    EXPECT_EQ(nCmpMonetaireEtInt32(nullptr, 0), 1);
    EXPECT_TRUE(bMonetaireZero(&stZero));
    EXPECT_FALSE(bMonetaireZero(&stUn));
}

// --- Edge cases -------------------------------------------------------------------------------------

TEST(CMoney, ParsingDecimalTexts) {
    // Parsing stops at the first character it cannot use and keeps what was read; only an overflow
    // is refused. The full-width signs are separate literals because a hexadecimal escape would
    // otherwise take in the digit that follows.
    struct {
        const wchar_t* pszTexte;
        const wchar_t* pszAttendu;  // null: overflow
    } const tabCas[] = {
        {L"12.3456789", L"12.345678"},  // the dropped digits do not round
        {L"1e5", L"1"},
        {L"-", L"0"},
        {L"\xFF0D"
         L"5",
         L"-5"},
        {L"\xFF0B"
         L"5.25",
         L"5.25"},
        {L"   +3.5x", L"3.5"},
        {L"3.", L"3"},
        {L".5", L"0.5"},
        {L"-.000001", L"-0.000001"},
        {L"12.3.4", L"12.3"},
        {L"- 5", L"0"},
        {L"\t5", L"0"},  // only U+0020 is skipped
        {L"abc", L"0"},
        {L"", L"0"},
        {L"00000000000000000000000000000000000042", L"42"},
        {L"604462909807314587.353087", L"604462909807314587.353087"},
        {L"604462909807314587.353088", nullptr},
        {L"604462909807314588", nullptr},
        {L"99999999999999999999999999999999999", nullptr},
        {L"-604462909807314587.353088", L"-604462909807314587.353088"},  // the minimum
        {L"-604462909807314587.353089", nullptr},
    };
    for (const auto& stCas : tabCas) {
        // Starts from a recognizable value, so that an overflow which wrote part of its result
        // would show up in the check for 777.
        CMoney st = stDe(Large(777));
        const CMoney* pst = pstChaineVersMonetaire(&st, stCas.pszTexte);
        if (stCas.pszAttendu == nullptr) {
            EXPECT_EQ(pst, nullptr) << stCas.pszTexte;
            EXPECT_TRUE(lDe(st) == Large(777)) << stCas.pszTexte;
        } else {
            EXPECT_EQ(pst, &st) << stCas.pszTexte;
            EXPECT_EQ(sChaine(st), stCas.pszAttendu) << stCas.pszTexte;
        }
    }
    CMoney st;
    ASSERT_NE(pstChaineVersMonetaire(&st, L"604462909807314587.353087"), nullptr);
    CMoney stMax;
    SetMonetaireToMax(&stMax);
    // Compares the bytes rather than the text, so the parser's result is checked without relying
    // on the function that writes amounts.
    EXPECT_EQ(memcmp(&st, &stMax, sizeof(CMoney)), 0);
}

TEST(CMoney, WritingTexts) {
    struct {
        const wchar_t* pszValeur;
        const wchar_t* pszHexa;
        const wchar_t* pszOctal;
    } const tabCas[] = {
        {L"0", L"0", L"0"},
        {L"0.5", L"7A120", L"1720440"},
        {L"-0.000001", L"FFFFFFFFFFFFFFFFFFFF", L"777777777777777777777777777"},
        {L"100", L"5F5E100", L"575360400"},
        {L"1.5", L"16E360", L"5561540"},
        {L"0.000008", L"8", L"10"},
    };
    for (const auto& stCas : tabCas) {
        const CMoney st = stMontant(stCas.pszValeur);
        // Sized for octal, the longer of the two forms: 80 bits take 20 hexadecimal digits, while
        // the octal text takes up to 27.
        wchar_t sz[MONETAIRE_OCTALE_MAX];
        EXPECT_EQ(sChaine(st), stCas.pszValeur);
        EXPECT_STREQ(pszMonetaireVersChaineHexa(sz, &st), stCas.pszHexa) << stCas.pszValeur;
        EXPECT_STREQ(pszMonetaireVersChaineOctale(sz, &st), stCas.pszOctal) << stCas.pszValeur;
    }
    CMoney stMin, stMax;
    SetMonetaireToMin(&stMin);
    SetMonetaireToMax(&stMax);
    EXPECT_EQ(sChaine(stMin), L"-604462909807314587.353088");
    EXPECT_EQ(sChaine(stMax), L"604462909807314587.353087");
    wchar_t sz[MONETAIRE_OCTALE_MAX];
    EXPECT_STREQ(pszMonetaireVersChaineHexa(sz, &stMin), L"80000000000000000000");
    // The minimum is written as 2^81 - 2^79, which equals 6 x 8^26: a 6 followed by 26 zeros. The
    // maximum, 2^79 - 1, has 26 full octal digits under a leading 1.
    EXPECT_STREQ(pszMonetaireVersChaineOctale(sz, &stMin), L"600000000000000000000000000");
    EXPECT_STREQ(pszMonetaireVersChaineOctale(sz, &stMax), L"177777777777777777777777777");
    EXPECT_DOUBLE_EQ(dMonetaireVersDouble(&stMin), -604462909807314587.353088);
}

TEST(CMoney, HexadecimalTextsAreReadWithoutChangingThem) {
    // A modifiable array, so that the test can check after the call that the reader did not write
    // into it. Leading spaces are skipped, lower case is accepted, and reading stops at the first
    // z: 7A120 is 500000, or 0.5.
    wchar_t szTexte[] = L"  7a120zz";
    CMoney st;
    ASSERT_EQ(pstChaineHexaVersMonetaire(&st, szTexte), &st);
    EXPECT_EQ(sChaine(st), L"0.5");
    EXPECT_STREQ(szTexte, L"  7a120zz");
    // Literal texts, as the rounding code passes them.
    EXPECT_EQ(sChaine(*pstChaineHexaVersMonetaire(&st, L"C350")), L"0.05");
    EXPECT_EQ(sChaine(*pstChaineHexaVersMonetaire(&st, L"ffffffffffffffffffff")), L"-0.000001");
    // Only the first 20 digits of the run count; no digit gives 0.
    EXPECT_EQ(sChaine(*pstChaineHexaVersMonetaire(&st, L"0000000000000000000A123")), L"0.00001");
    // A text without digits and a null pointer are not errors: both return the destination holding
    // 0.
    EXPECT_EQ(sChaine(*pstChaineHexaVersMonetaire(&st, L"xyz")), L"0");
    EXPECT_EQ(sChaine(*pstChaineHexaVersMonetaire(&st, nullptr)), L"0");
}

TEST(CMoney, RoundingEdgeCases) {
    // The functions accept a number of decimals from 0 to 5. With 6 or -1 the cases expect the
    // value unchanged and the call successful. The "Ent" and "Dec" rows do not use n.
    struct {
        const char* pszFonction;
        const wchar_t* pszValeur;
        short n;
        const wchar_t* pszAttendu;
    } const tabCas[] = {
        {"Arr", L"2.25", 1, L"2.3"},    {"Arr", L"-2.25", 1, L"-2.3"},
        {"Arr", L"2.24999", 1, L"2.2"}, {"Arr", L"0.5", 0, L"1"},
        {"Arr", L"-0.5", 0, L"-1"},     {"Arr", L"1.234565", 5, L"1.23457"},
        {"Arr", L"2.25", 6, L"2.25"},   {"Arr", L"2.25", -1, L"2.25"},
        {"Sup", L"-2.5", 0, L"-2"},     {"Sup", L"2.1", 0, L"3"},
        {"Sup", L"2", 0, L"2"},         {"Sup", L"2.000001", 5, L"2.00001"},
        {"Sup", L"2.5", -1, L"2.5"},    {"Inf", L"-2.1", 0, L"-3"},
        {"Inf", L"2.9", 0, L"2"},       {"Inf", L"-0.000001", 3, L"-0.001"},
        {"Inf", L"2.5", 6, L"2.5"},     {"Ent", L"-2.5", 0, L"-3"},
        {"Ent", L"2.5", 0, L"2"},       {"Ent", L"-2", 0, L"-2"},
        {"Dec", L"-2.25", 0, L"0.25"},  {"Dec", L"7", 0, L"0"},
    };
    for (const auto& stCas : tabCas) {
        CMoney st = stMontant(stCas.pszValeur);
        const std::string sFonction = stCas.pszFonction;
        CMoney* pst = sFonction == "Arr"   ? pstArrMonetaire(&st, stCas.n)
                      : sFonction == "Sup" ? pstArrMonetaireSup(&st, stCas.n)
                      : sFonction == "Inf" ? pstArrMonetaireInf(&st, stCas.n)
                      : sFonction == "Ent" ? pstEntMonetaire(&st)
                                           : pstDecMonetaire(&st);
        EXPECT_EQ(pst, &st) << stCas.pszFonction << " " << stCas.pszValeur;
        EXPECT_EQ(sChaine(st), stCas.pszAttendu)
            << stCas.pszFonction << " " << stCas.pszValeur << " " << stCas.n;
    }
    // Roundings that leave the range.
    CMoney stMax, stMin;
    SetMonetaireToMax(&stMax);
    SetMonetaireToMin(&stMin);
    CMoney st = stMax;
    // Rounding up to 5 decimals would turn .353087 into .35309, above the maximum. The refusal
    // leaves st at the maximum, so the next two calls start from it again.
    EXPECT_EQ(pstArrMonetaireSup(&st, 5), nullptr);
    EXPECT_EQ(pstArrMonetaire(&st, 5), nullptr);  // .353087 to .35309
    EXPECT_NE(pstArrMonetaire(&st, 0), nullptr);  // .353087 to 0 decimals fits
    EXPECT_EQ(sChaine(st), L"604462909807314587");
    st = stMin;
    // The floor of the minimum would be -604462909807314588, below the range. Both refusals leave
    // the bytes intact, and the fraction can still be taken from the magnitude.
    EXPECT_EQ(pstEntMonetaire(&st), nullptr);
    EXPECT_EQ(pstArrMonetaireInf(&st, 2), nullptr);
    EXPECT_EQ(memcmp(&st, &stMin, sizeof(CMoney)), 0);
    EXPECT_EQ(sChaine(*pstDecMonetaire(&st)), L"0.353088");
}

TEST(CMoney, ConversionsToIntegers) {
    struct {
        const wchar_t* pszValeur;
        int32_t nArrondi;  // lMonetaireVersInt32
        int32_t nPartie;   // bMonetaireVersInt32
        bool bPartieTient;
        bool bSansSigneTient;  // bMonetaireVersTresLongSansSigne
    } const tabCas[] = {
        {L"2.5", 3, 2, true, true},
        {L"-2.5", -3, -2, true, false},
        {L"2.999999", 3, 3, true, true},
        {L"2.999993", 3, 3, true, true},
        {L"2.999992", 3, 2, true, true},
        {L"-0.4", 0, 0, true, true},
        {L"2147483647.999995", INT32_MIN, INT32_MIN, false, true},  // the integer part counts 2^31
        {L"2147483647.5", INT32_MIN, 2147483647, true, true},
        {L"-2147483648", INT32_MIN, INT32_MIN, true, false},
        {L"-2147483649", INT32_MAX, INT32_MAX, false, false},
        {L"3000000000", -1294967296, -1294967296, false, true},
        {L"4294967296", 0, 0, false, true},
    };
    // The integer part first rounds to 1/65536, then truncates. For 2.999993, 2999993 x 65536 /
    // 1000000 is 196607.54, rounded to 196608, which is 3 x 65536, so the result is 3. For
    // 2.999992 it is 196607.48, rounded to 196607, so the result is 2.
    for (const auto& stCas : tabCas) {
        const CMoney st = stMontant(stCas.pszValeur);
        EXPECT_EQ(lMonetaireVersInt32(&st), stCas.nArrondi) << stCas.pszValeur;
        // A value other than the expected ones shows that the output is written even when the
        // function returns false: 3000000000 leaves 3000000000 - 2^32, that is -1294967296.
        int32_t n = 12345;
        EXPECT_EQ(bMonetaireVersInt32(&st, &n), stCas.bPartieTient) << stCas.pszValeur;
        EXPECT_EQ(n, stCas.nPartie) << stCas.pszValeur;
        uint64_t nSansSigne = 0;
        EXPECT_EQ(bMonetaireVersTresLongSansSigne(&st, &nSansSigne), stCas.bSansSigneTient)
            << stCas.pszValeur;
    }
    CMoney stMax, stMin;
    SetMonetaireToMax(&stMax);
    SetMonetaireToMin(&stMin);
    EXPECT_EQ(lMonetaireVersTresLong(&stMax), 604462909807314587);
    // The fraction .353088 is below one half, so the minimum rounds toward zero to a whole number
    // that still lies inside the range.
    EXPECT_EQ(lMonetaireVersTresLong(&stMin), -604462909807314587);
    uint64_t nSansSigne = 0;
    EXPECT_TRUE(bMonetaireVersTresLongSansSigne(&stMax, &nSansSigne));
    EXPECT_EQ(nSansSigne, 604462909807314587u);
    int64_t nLong = 0;
    EXPECT_TRUE(bMonetaireVersTresLong(&stMin, &nLong));
    EXPECT_EQ(nLong, -604462909807314587);
}

TEST(CMoney, ConstructionFromIntegers) {
    CMoney st;
    EXPECT_EQ(sChaine(*pstInt32VersMonetaire(&st, INT32_MIN)), L"-2147483648");
    EXPECT_EQ(sChaine(*pstInt32VersMonetaire(&st, 7)), L"7");
    // The limit is the same on both sides: 604462909807314588 whole units exceed the maximum, and
    // its negative is below the minimum, which ends at ...587.353088.
    struct {
        int64_t n;
        const wchar_t* pszAttendu;
    } const tabSignes[] = {
        {604462909807314587, L"604462909807314587"},
        {-604462909807314587, L"-604462909807314587"},
        {604462909807314588, nullptr},
        {-604462909807314588, nullptr},
        {INT64_MIN, nullptr},
        {INT64_MAX, nullptr},
    };
    for (const auto& stCas : tabSignes) {
        // Starts from 5 millionths, so a refused conversion must still read "0.000005".
        CMoney stV = stDe(Large(5));
        const CMoney* pst = pstTresLongVersMonetaire(&stV, stCas.n);
        EXPECT_EQ(pst != nullptr, stCas.pszAttendu != nullptr) << stCas.n;
        EXPECT_EQ(sChaine(stV), stCas.pszAttendu ? stCas.pszAttendu : L"0.000005") << stCas.n;
    }
    EXPECT_NE(pstTresLongSansSigneVersMonetaire(&st, 604462909807314587u), nullptr);
    EXPECT_EQ(pstTresLongSansSigneVersMonetaire(&st, 604462909807314588u), nullptr);
    // All bits set would be -1 if the value went through a signed type, and would then wrongly
    // fit. It has to be refused as the large unsigned number it is.
    EXPECT_EQ(pstTresLongSansSigneVersMonetaire(&st, UINT64_MAX), nullptr);

    // The constants are compared as raw counts of millionths: gstMillion therefore stands for the
    // amount 1, and gstVersLong for 0.065536.
    EXPECT_TRUE(lDe(gstMillion) == kMillion);
    EXPECT_TRUE(lDe(gstMoinsMillion) == -kMillion);
    EXPECT_TRUE(lDe(gstVersLong) == Large(65536));
}

TEST(CMoney, DoublesAndTheProcessLocale) {
    // Switches to a locale whose decimal separator is a comma, so that a conversion depending on
    // the process locale would misread or miswrite the point. The result is checked only at the
    // end, which lets the cases run even if no such locale was set.
    const bool bVirgule = pgntest::bSetCommaDecimalLocale();
    struct {
        double d;
        const wchar_t* pszAttendu;  // null: does not fit
    } const tabCas[] = {
        {1.5, L"1.5"},
        {-0.1, L"-0.1"},
        {0.00000025, L"0"},
        {0.0000016, L"0.000002"},
        {-0.0, L"0"},
        {123456789.123456, L"123456789.123456"},
        {1e17, L"100000000000000000"},
        {6.1e17, nullptr},
        {-1e300, nullptr},
        {DBL_MAX, nullptr},
        {std::numeric_limits<double>::quiet_NaN(), L"0"},
        {std::numeric_limits<double>::infinity(), L"0"},
        {-std::numeric_limits<double>::infinity(), L"0"},
    };
    // Infinities and NaN are accepted and give 0, while finite values beyond the range are
    // refused. Within the range the value is rounded to the nearest millionth: 0.0000016 is 1.6
    // millionths and becomes 2.
    for (const auto& stCas : tabCas) {
        CMoney st = stDe(Large(3));
        const CMoney* pst = pstDoubleVersMonetaire(&st, stCas.d);
        EXPECT_EQ(pst != nullptr, stCas.pszAttendu != nullptr) << stCas.d;
        if (pst) {
            EXPECT_EQ(sChaine(st), stCas.pszAttendu) << stCas.d;
        }
    }
    const std::pair<const wchar_t*, double> tabVersDouble[] = {
        {L"1.5", 1.5}, {L"-0.1", -0.1}, {L"123456789.123456", 123456789.123456}, {L"0", 0.0}};
    for (const auto& [psz, d] : tabVersDouble) {
        const CMoney st = stMontant(psz);
        // An exact comparison on purpose: the amount must convert to the very double that the
        // literal denotes, not to a neighbour.
        EXPECT_EQ(dMonetaireVersDouble(&st), d) << psz;
    }
    // The locale belongs to the whole process, so it is restored before the last check. The checks
    // above do not leave the function when they fail, so this line is reached.
    pgntest::ResetNumericLocale();
    EXPECT_TRUE(bVirgule) << "the texts were not checked under a comma-decimal locale";
}

TEST(CMoney, SmallStepsAndTheirOverflows) {
    CMoney stMax, stMin;
    SetMonetaireToMax(&stMax);
    SetMonetaireToMin(&stMin);

    // Increment and decrement report overflow and keep the value.
    CMoney st = stMontant(L"604462909807314586.353087");
    // Adds one whole unit, not one millionth, and lands exactly on the maximum, so the limit
    // itself is reachable. The next increment must fail and leave the bytes unchanged.
    EXPECT_TRUE(bIncrementeMonetaire(&st));
    EXPECT_EQ(memcmp(&st, &stMax, sizeof(CMoney)), 0);
    EXPECT_FALSE(bIncrementeMonetaire(&st));
    EXPECT_EQ(memcmp(&st, &stMax, sizeof(CMoney)), 0);
    st = stMontant(L"-604462909807314586.353088");
    EXPECT_TRUE(bDecrementeMonetaire(&st));
    EXPECT_EQ(memcmp(&st, &stMin, sizeof(CMoney)), 0);
    EXPECT_FALSE(bDecrementeMonetaire(&st));
    st = stMontant(L"-0.5");
    EXPECT_TRUE(bIncrementeMonetaire(&st));
    EXPECT_EQ(sChaine(st), L"0.5");

    // Negation and absolute value: the minimum has no positive counterpart.
    st = stMin;
    // Returns no status: in two's complement the minimum is its own negation, so it comes back
    // unchanged. The absolute value reports the same case by returning null.
    NegMonetaire(&st);
    EXPECT_EQ(memcmp(&st, &stMin, sizeof(CMoney)), 0);
    EXPECT_EQ(pstAbsMonetaire(&st), nullptr);
    st = stMontant(L"-2.5");
    EXPECT_EQ(sChaine(*pstAbsMonetaire(&st)), L"2.5");
    NegMonetaire(&st);
    EXPECT_EQ(sChaine(st), L"-2.5");

    // Times ten: only non-negative values below 2^79.
    st = stMontant(L"60446290980731458.735308");
    // The product ends in .35308, just below the maximum's .353087, so it fits. A second call
    // would exceed the range and must leave the value as it is.
    EXPECT_TRUE(bMul10Monetaire(&st));
    EXPECT_EQ(sChaine(st), L"604462909807314587.35308");
    EXPECT_FALSE(bMul10Monetaire(&st));
    EXPECT_EQ(sChaine(st), L"604462909807314587.35308");
    st = stMontant(L"-1");
    // Refused because of its sign, not its size: -10 would fit easily.
    EXPECT_FALSE(bMul10Monetaire(&st));

    // Times a word plus a digit, on the magnitude.
    st = stDe(Large(-12));
    // The digit extends the magnitude and the sign is kept: 12 x 10 + 3 = 123, hence -123. Adding
    // 3 to the signed product would give -117.
    EXPECT_TRUE(bMulMonetaireWord(&st, 10, L'3'));
    EXPECT_TRUE(lDe(st) == Large(-123));
    st = stDe(Large(0xABC));
    EXPECT_TRUE(bMulMonetaireWord(&st, 16, L'9'));
    EXPECT_TRUE(lDe(st) == Large(0xABC9));
    // The maximum is odd, so half of it truncates to 2^78 - 1. Doubling and adding the digit 1
    // gives 2^79 - 1 again, the largest result that is accepted.
    st = stDe(kMax / Large(2));
    EXPECT_TRUE(bMulMonetaireWord(&st, 2, L'1'));
    EXPECT_TRUE(lDe(st) == kMax);
    // Multiplying by 1 leaves the maximum, and the added digit takes it one past the limit. After
    // both refusals the value must still be the maximum.
    EXPECT_FALSE(bMulMonetaireWord(&st, 1, L'1'));
    EXPECT_FALSE(bMulMonetaireWord(&st, 1, L' '));
    EXPECT_TRUE(lDe(st) == kMax);
}

}  // namespace
