/*
 * Implements operations on rectangles whose left and top edges lie inside and whose right and
 * bottom edges lie outside, plus a rounded multiply-and-divide. The rectangle calls report through
 * a 1 or 0 result and check their pointers before use. Emptiness tests and wrapping addition are
 * shared helpers, and subtraction builds on intersection. No state is kept between calls.
 */
#include "platform/posix/geometry.h"

#include <cstdint>

namespace {

// Inverted rectangles count as empty too. Widening before subtracting matters: edges -2000000000
// and 2000000000 give a width of 4000000000, which overflows 32 bits.
bool __bEmpty(const RECT& r) {
    return static_cast<int64_t>(r.right) - r.left <= 0 || static_cast<int64_t>(r.bottom) - r.top <= 0;
}

// Coordinates wrap as they do in 32-bit arithmetic.
int32_t __nAdd(int32_t n, int64_t d) {
    // Going through unsigned types keeps the low 32 bits, so 2147483647 plus 1 becomes -2147483648
    // without signed overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n + d)));
}

int32_t __nMax(int32_t a, int32_t b) {
    return a > b ? a : b;
}
int32_t __nMin(int32_t a, int32_t b) {
    return a < b ? a : b;
}

}  // namespace

BOOL SetRect(RECT* pstRect, int nLeft, int nTop, int nRight, int nBottom) {
    if (pstRect == nullptr) return 0;
    *pstRect = {nLeft, nTop, nRight, nBottom};
    return 1;
}

BOOL SetRectEmpty(RECT* pstRect) {
    return SetRect(pstRect, 0, 0, 0, 0);
}

BOOL CopyRect(RECT* pstDst, const RECT* pstSrc) {
    if (pstDst == nullptr || pstSrc == nullptr) return 0;
    *pstDst = *pstSrc;
    return 1;
}

// Compares raw coordinates, so two empty rectangles with different edges are unequal, and so are
// two null pointers.
BOOL EqualRect(const RECT* pstA, const RECT* pstB) {
    if (pstA == nullptr || pstB == nullptr) return 0;
    return pstA->left == pstB->left && pstA->top == pstB->top && pstA->right == pstB->right &&
                   pstA->bottom == pstB->bottom
               ? 1
               : 0;
}

BOOL IsRectEmpty(const RECT* pstRect) {
    return pstRect == nullptr || __bEmpty(*pstRect) ? 1 : 0;
}

BOOL bEmule_IsRectEmpty(const RECT* pstRect) {
    return pstRect == nullptr || pstRect->left >= pstRect->right || pstRect->top >= pstRect->bottom ? 1 : 0;
}

BOOL PtInRect(const RECT* pstRect, POINT stPoint) {
    if (pstRect == nullptr) return 0;
    return pstRect->left <= stPoint.x && stPoint.x < pstRect->right && pstRect->top <= stPoint.y &&
                   stPoint.y < pstRect->bottom
               ? 1
               : 0;
}

// Negative amounts shrink and may invert the rectangle: edges 0 and 10 with dx -6 become 6 and 4,
// which then counts as empty.
BOOL InflateRect(RECT* pstRect, int dx, int dy) {
    if (pstRect == nullptr) return 0;
    // Widen before negating, because the negative of the smallest int does not fit in an int.
    pstRect->left = __nAdd(pstRect->left, -static_cast<int64_t>(dx));
    pstRect->top = __nAdd(pstRect->top, -static_cast<int64_t>(dy));
    pstRect->right = __nAdd(pstRect->right, dx);
    pstRect->bottom = __nAdd(pstRect->bottom, dy);
    return 1;
}

BOOL OffsetRect(RECT* pstRect, int dx, int dy) {
    if (pstRect == nullptr) return 0;
    pstRect->left = __nAdd(pstRect->left, dx);
    pstRect->top = __nAdd(pstRect->top, dy);
    pstRect->right = __nAdd(pstRect->right, dx);
    pstRect->bottom = __nAdd(pstRect->bottom, dy);
    return 1;
}

BOOL bEmule_OffsetRect(RECT* pstRect, int dx, int dy) {
    return OffsetRect(pstRect, dx, dy);
}

BOOL bEmule_IntersectRect(RECT* pstDst, const RECT* pstA, const RECT* pstB) {
    if (pstDst == nullptr) return 0;
    if (pstA != nullptr && pstB != nullptr && !__bEmpty(*pstA) && !__bEmpty(*pstB)) {
        // Built in a local so that pstDst may be the same rectangle as either input.
        const RECT stInter = {__nMax(pstA->left, pstB->left), __nMax(pstA->top, pstB->top),
                              __nMin(pstA->right, pstB->right), __nMin(pstA->bottom, pstB->bottom)};
        // Rectangles that merely touch do not intersect: spans 0 to 10 and 10 to 20 give left 10
        // and right 10.
        if (stInter.left < stInter.right && stInter.top < stInter.bottom) {
            *pstDst = stInter;
            return 1;
        }
    }
    *pstDst = RECT{};
    return 0;
}

BOOL IntersectRect(RECT* pstDst, const RECT* pstA, const RECT* pstB) {
    return bEmule_IntersectRect(pstDst, pstA, pstB);
}

BOOL UnionRect(RECT* pstDst, const RECT* pstA, const RECT* pstB) {
    if (pstDst == nullptr) return 0;
    // Null counts as empty here, so the code below dereferences only non-null inputs.
    const bool bEmptyA = IsRectEmpty(pstA), bEmptyB = IsRectEmpty(pstB);
    if (bEmptyA && bEmptyB) {
        *pstDst = RECT{};
        return 0;
    }
    // An empty input is ignored, so its coordinates cannot stretch the result.
    if (bEmptyA || bEmptyB) {
        *pstDst = bEmptyA ? *pstB : *pstA;
        return 1;
    }
    *pstDst = {__nMin(pstA->left, pstB->left), __nMin(pstA->top, pstB->top), __nMax(pstA->right, pstB->right),
               __nMax(pstA->bottom, pstB->bottom)};
    return 1;
}

BOOL SubtractRect(RECT* pstDst, const RECT* pstA, const RECT* pstB) {
    if (pstDst == nullptr) return 0;
    if (IsRectEmpty(pstA)) {
        *pstDst = RECT{};
        return 0;
    }
    // The copy preserves the original edges while pstDst is changed, even when pstDst is pstA.
    const RECT stA = *pstA;
    *pstDst = stA;
    RECT stInter;
    if (!bEmule_IntersectRect(&stInter, &stA, pstB)) return 1;
    const bool bFullWidth = stInter.left <= stA.left && stInter.right >= stA.right;
    const bool bFullHeight = stInter.top <= stA.top && stInter.bottom >= stA.bottom;
    if (bFullWidth && bFullHeight) {
        *pstDst = RECT{};
        return 0;
    }
    // Cutting needs an overlap that spans one full dimension and reaches an edge. Taking {0, 6,
    // 10, 20} from {0, 0, 10, 10} moves bottom to 6. A corner or a middle strip would not leave a
    // single rectangle, so the first one stays whole.
    if (bFullWidth) {
        if (stInter.bottom >= stA.bottom)
            pstDst->bottom = stInter.top;
        else if (stInter.top <= stA.top)
            pstDst->top = stInter.bottom;
    } else if (bFullHeight) {
        if (stInter.left <= stA.left)
            pstDst->left = stInter.right;
        else if (stInter.right >= stA.right)
            pstDst->right = stInter.left;
    }
    return 1;
}

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    int64_t nA = a, nC = c;
    // Moving the sign to the numerator leaves a positive divisor, so rounding depends on the
    // product's sign alone.
    if (nC < 0) {
        nC = -nC;
        nA = -nA;
    }
    const int64_t nProduct = nA * b;
    // Adding half the divisor, signed like the product, rounds halves away from zero: 7/2 gives 4
    // and -7/2 gives -4.
    const int64_t nHalf = nProduct >= 0 ? nC / 2 : -(nC / 2);
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>((nProduct + nHalf) / nC)));
}
