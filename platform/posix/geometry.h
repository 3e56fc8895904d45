// Rectangles and the scaling arithmetic of the Win32 API, for the Linux build. A rectangle is empty
// when its width or its height is not above 0.
#pragma once

#include "platform/win32_types.h"

// 0 for a null rectangle, else 1.
BOOL SetRect(RECT* pstRect, int nLeft, int nTop, int nRight, int nBottom);
BOOL SetRectEmpty(RECT* pstRect);
BOOL CopyRect(RECT* pstDst, const RECT* pstSrc);
BOOL EqualRect(const RECT* pstA, const RECT* pstB);
BOOL IsRectEmpty(const RECT* pstRect);
BOOL bEmule_IsRectEmpty(const RECT* pstRect);
// left <= x < right and top <= y < bottom.
BOOL PtInRect(const RECT* pstRect, POINT stPoint);
BOOL InflateRect(RECT* pstRect, int dx, int dy);
BOOL OffsetRect(RECT* pstRect, int dx, int dy);
BOOL bEmule_OffsetRect(RECT* pstRect, int dx, int dy);
// The intersection of two non-empty rectangles that overlap, and 1; otherwise an empty rectangle
// and 0.
BOOL IntersectRect(RECT* pstDst, const RECT* pstA, const RECT* pstB);
BOOL bEmule_IntersectRect(RECT* pstDst, const RECT* pstA, const RECT* pstB);
// The bounding rectangle of the non-empty ones; 0 (and an empty rectangle) when both are empty.
BOOL UnionRect(RECT* pstDst, const RECT* pstA, const RECT* pstB);
// a less b where what is left is a rectangle (b covering a whole side of a); a otherwise. 0 (and an
// empty rectangle) when a is empty or b covers it.
BOOL SubtractRect(RECT* pstDst, const RECT* pstA, const RECT* pstB);

// a x b / c in 64 bits, rounded half away from zero, truncated to 32 bits; -1 when c is 0.
int MulDiv(int a, int b, int c);
