// The numbers that a reader rounding to the nearest double (or float) turns into one value: a
// record holds a database number in a real item, and a condition on that item's value must stand
// for every number the database holds that reads as it. Each end is the exact decimal text of the
// half-way point to the neighbouring value; a number exactly half-way goes to the neighbour whose
// last mantissa bit is 0, so both ends belong to the value or neither does.
#pragma once

#include <cstdint>
#include <string>

struct STRealReadRange {
    // Exact decimal texts ("-0.05", "1797693134862315807937289714053034150799341327710736642..."),
    // never an exponent.
    std::wstring sLow;
    std::wstring sHigh;
    // Whether both ends read as the value (its mantissa is even).
    bool bIncluded = false;
};

// The range of d for a reader into a double, or into a float when bSingle (d then holds a float's
// value exactly; one that does not is taken as the float nearest to it). False for an infinity or
// a NaN, which no finite number reads as.
bool bRealReadRange(double d, bool bSingle, STRealReadRange* pst);

// The exact decimal text of a finite double, or of the float nearest to it when bSingle; empty for
// an infinity or a NaN, and for a double past the floats' range when bSingle.
std::wstring sRealExactText(double d, bool bSingle = false);

// The exact decimal text of (bNegative ? -1 : 1) * nMantissa * 2^nExponent, without exponent and
// without trailing zeros after the point.
std::wstring sDyadicText(bool bNegative, uint64_t nMantissa, int nExponent);
