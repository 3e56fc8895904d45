// Whole numbers as decimal text, without the formatted printing: literals of every added row and the
// ORDER BY of every seek are written so.
#pragma once

#include <cstdint>

// The digits of nMagnitude, a minus before them when bNegative, written backwards so that they end at
// pszEnd (where the caller put the terminator, if any); answers where the text begins. Takes at most
// 21 characters before pszEnd.
inline wchar_t* pszIntegerText(wchar_t* pszEnd, bool bNegative, uint64_t nMagnitude) {
    wchar_t* psz = pszEnd;
    do {
        *--psz = static_cast<wchar_t>(L'0' + nMagnitude % 10);
        nMagnitude /= 10;
    } while (nMagnitude != 0);
    if (bNegative) *--psz = L'-';
    return psz;
}
