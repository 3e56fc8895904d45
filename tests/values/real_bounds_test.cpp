// The numbers that read as one double or float: the half-way points to its neighbours as exact
// decimal texts, whether they belong to it, and the edges (a power of two, zero, the largest value,
// negative values). The expected texts were worked out with exact fractions.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "values/real_bounds.h"

namespace {

TEST(RealBounds, RangesOfDoublesAndFloats) {
    const struct {
        double d;
        bool bSingle;
        const wchar_t* pszLow;
        const wchar_t* pszHigh;
        bool bIncluded;
    } aCases[] = {
        // An even mantissa keeps the half-way numbers; an odd one leaves them to its neighbours.
        {0.1, false, L"0.099999999999999998612221219218554324470460414886474609375",
         L"0.100000000000000012490009027033011079765856266021728515625", true},
        {1.0 / 3, false, L"0.3333333333333332870740406406184774823486804962158203125",
         L"0.3333333333333333425851918718763045035302639007568359375", false},
        // A power of two: its neighbour below lies closer.
        {1.0, false, L"0.999999999999999944488848768742172978818416595458984375",
         L"1.00000000000000011102230246251565404236316680908203125", true},
        {-0.5, false, L"-0.500000000000000055511151231257827021181583404541015625",
         L"-0.4999999999999999722444243843710864894092082977294921875", true},
        {0.1, true, L"0.0999999977648258209228515625", L"0.1000000052154064178466796875", false},
        {1.0, true, L"0.9999999701976776123046875", L"1.000000059604644775390625", true},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.d << (c.bSingle ? " as a float" : ""));
        STRealReadRange st;
        ASSERT_TRUE(bRealReadRange(c.d, c.bSingle, &st));
        EXPECT_EQ(st.sLow, c.pszLow);
        EXPECT_EQ(st.sHigh, c.pszHigh);
        EXPECT_EQ(st.bIncluded, c.bIncluded);
    }
}

TEST(RealBounds, EdgesOfTheDoubles) {
    STRealReadRange st;
    // Zero, either sign, is the numbers nearer to it than half the smallest step, on both sides.
    const std::wstring sHalfStep = sDyadicText(false, 1, -1075);
    ASSERT_EQ(sHalfStep.size(), 1077u);
    EXPECT_EQ(sHalfStep.substr(0, 4), L"0.00");
    EXPECT_EQ(sHalfStep.substr(sHalfStep.size() - 12), L"667236328125");
    for (const double d : {0.0, -0.0}) {
        ASSERT_TRUE(bRealReadRange(d, false, &st));
        EXPECT_EQ(st.sLow, L"-" + sHalfStep);
        EXPECT_EQ(st.sHigh, sHalfStep);
        EXPECT_TRUE(st.bIncluded);
    }
    // The largest double: above the half-way point to the next power of two the reader overflows.
    ASSERT_TRUE(bRealReadRange(DBL_MAX, false, &st));
    EXPECT_EQ(st.sHigh.substr(0, 30), L"179769313486231580793728971405");
    EXPECT_EQ(st.sHigh.size(), 309u);
    EXPECT_EQ(st.sLow.substr(0, 30), L"179769313486231560835325876058");
    EXPECT_FALSE(st.bIncluded);
    // What no number reads as.
    for (const double d : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(bRealReadRange(d, false, &st));
        EXPECT_FALSE(bRealReadRange(d, true, &st));
        EXPECT_EQ(sRealExactText(d), L"");
    }
    EXPECT_FALSE(bRealReadRange(1e300, true, &st));
}

TEST(RealBounds, ExactTexts) {
    const struct {
        bool bNegative;
        uint64_t nMantissa;
        int nExponent;
        const wchar_t* psz;
    } aCases[] = {
        {false, 0, 5, L"0"},    {true, 0, -3, L"0"},
        {false, 1, -1, L"0.5"}, {true, 3, -2, L"-0.75"},
        {false, 5, 3, L"40"},   {false, 1, 64, L"18446744073709551616"},
        {false, 10, -1, L"5"},  {false, 1, -10, L"0.0009765625"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(sDyadicText(c.bNegative, c.nMantissa, c.nExponent), c.psz)
            << c.nMantissa << "*2^" << c.nExponent;
    EXPECT_EQ(sRealExactText(0.1), L"0.1000000000000000055511151231257827021181583404541015625");
    EXPECT_EQ(sRealExactText(0.1, true), L"0.100000001490116119384765625");
    EXPECT_EQ(sRealExactText(FLT_MAX, true), L"340282346638528859811704183484516925440");
    EXPECT_EQ(sRealExactText(1e39, true), L"");
    EXPECT_EQ(sRealExactText(-2.0), L"-2");
    EXPECT_EQ(sRealExactText(-0.0), L"0");
}

}  // namespace
