/*
 * Exercises the rectangle helpers and MulDiv with fixed inputs and exact results. The two
 * operators on RECT let EXPECT_EQ compare whole rectangles and print both on failure. Subtraction
 * and intersection share one table of pairs, while the small operations run as a chain on one
 * rectangle, so their order matters: a changed step shifts the values expected after it.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/posix/geometry.h"

// Beside RECT (global) so that the assertions find them.
static bool operator==(const RECT& a, const RECT& b) {
    return EqualRect(&a, &b) != 0;
}

static std::ostream& operator<<(std::ostream& os, const RECT& r) {
    return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

TEST(Win32Geometry, SubtractIntersectUnion) {
    struct Case {
        RECT a, b;
        BOOL bSubtract;
        RECT stSubtract;
        BOOL bIntersect;
        RECT stIntersect;
    } tabCases[] = {
        {{0, 0, 10, 10}, {0, 0, 10, 4}, 1, {0, 4, 10, 10}, 1, {0, 0, 10, 4}},    // top band
        {{0, 0, 10, 10}, {-5, 6, 15, 20}, 1, {0, 0, 10, 6}, 1, {0, 6, 10, 10}},  // bottom band
        {{0, 0, 10, 10}, {0, -1, 3, 11}, 1, {3, 0, 10, 10}, 1, {0, 0, 3, 10}},   // left band
        {{0, 0, 10, 10}, {7, 0, 10, 10}, 1, {0, 0, 7, 10}, 1, {7, 0, 10, 10}},   // right band
        {{0, 0, 10, 10}, {2, 2, 4, 4}, 1, {0, 0, 10, 10}, 1, {2, 2, 4, 4}},      // a hole: a stays
        {{0, 0, 10, 10}, {-1, -1, 11, 11}, 0, {0, 0, 0, 0}, 1, {0, 0, 10, 10}},  // covered
        {{0, 0, 10, 10}, {10, 0, 20, 10}, 1, {0, 0, 10, 10}, 0, {0, 0, 0, 0}},   // touching only
        {{0, 0, 0, 10}, {0, 0, 5, 5}, 0, {0, 0, 0, 0}, 0, {0, 0, 0, 0}},         // a empty
    };
    for (const Case& c : tabCases) {
        // Starts with values no case expects, so a call that answers 0 without writing its result
        // is caught: the covered and empty cases must come back as zeros.
        RECT d{9, 9, 9, 9};
        EXPECT_EQ(SubtractRect(&d, &c.a, &c.b), c.bSubtract) << c.a << " - " << c.b;
        EXPECT_EQ(d, c.stSubtract) << c.a << " - " << c.b;
        EXPECT_EQ(IntersectRect(&d, &c.a, &c.b), c.bIntersect) << c.a << " & " << c.b;
        EXPECT_EQ(d, c.stIntersect) << c.a << " & " << c.b;
    }
    RECT d{}, stEmpty{5, 5, 5, 9}, a{0, 0, 2, 2}, b{5, 5, 6, 8};
    EXPECT_TRUE(UnionRect(&d, &a, &b));
    EXPECT_EQ(d, (RECT{0, 0, 6, 8}));
    // An empty rectangle adds nothing to a union, wherever it lies: stEmpty has no width, and its
    // bottom 9 must not stretch b's 8.
    EXPECT_TRUE(UnionRect(&d, &stEmpty, &b));
    EXPECT_EQ(d, b);
    EXPECT_FALSE(UnionRect(&d, &stEmpty, &stEmpty));
    EXPECT_EQ(d, (RECT{0, 0, 0, 0}));
}

TEST(Win32Geometry, SmallOperations) {
    RECT r;
    EXPECT_FALSE(SetRect(nullptr, 1, 2, 3, 4));
    EXPECT_TRUE(SetRect(&r, 1, 2, 3, 4));
    EXPECT_EQ(r, (RECT{1, 2, 3, 4}));
    EXPECT_TRUE(PtInRect(&r, POINT{1, 2}));
    EXPECT_FALSE(PtInRect(&r, POINT{3, 2}));  // right and bottom edges are outside
    EXPECT_FALSE(PtInRect(&r, POINT{1, 4}));
    EXPECT_TRUE(InflateRect(&r, 1, 2));
    EXPECT_EQ(r, (RECT{0, 0, 4, 6}));
    EXPECT_TRUE(OffsetRect(&r, -1, 10));
    EXPECT_EQ(r, (RECT{-1, 10, 3, 16}));
    EXPECT_TRUE(bEmule_OffsetRect(&r, 1, -10));
    EXPECT_EQ(r, (RECT{0, 0, 4, 6}));
    RECT c;
    EXPECT_TRUE(CopyRect(&c, &r));
    EXPECT_EQ(c, r);
    const RECT stWide{INT_MIN, 0, INT_MAX, 1};  // a width beyond 32 bits is not empty
    // Right minus left would overflow an int here, so emptiness has to be decided without a 32-bit
    // subtraction.
    EXPECT_FALSE(IsRectEmpty(&stWide));
    EXPECT_FALSE(bEmule_IsRectEmpty(&stWide));
    const RECT stFlat{0, 5, 10, 5};
    EXPECT_TRUE(IsRectEmpty(&stFlat));
    EXPECT_TRUE(bEmule_IsRectEmpty(&stFlat));
    EXPECT_TRUE(SetRectEmpty(&r));
    EXPECT_TRUE(IsRectEmpty(&r));
}

// 7*3/2 is 10.5 and gives 11, its negative -11; 5/3 rounds up to 2 and 4/3 down to 1. INT_MAX*2
// and 100000*100000 do not fit 32 bits, so the product has to be widened before the division. A
// zero divisor answers -1.
TEST(Win32Geometry, MulDivRoundsHalfAwayFromZero) {
    struct Case {
        int a, b, c, nExpected;
    } tabCases[] = {
        {7, 3, 2, 11},
        {-7, 3, 2, -11},
        {7, 3, -2, -11},
        {-7, -3, -2, -11},
        {1, 1, 0, -1},
        {5, 1, 3, 2},
        {4, 1, 3, 1},
        {INT_MAX, 2, 2, INT_MAX},
        {100000, 100000, 1000, 10000000},
    };
    for (const Case& c : tabCases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.nExpected) << c.a << "*" << c.b << "/" << c.c;
}

}  // namespace
