// The runtime's currency value: a signed fixed-point number with exactly six decimals, held as an
// 80-bit two's-complement count of millionths, least significant byte first. The amount is
// v / 1,000,000, from -604462909807314587.353088 (v = -2^79) to 604462909807314587.353087
// (v = 2^79 - 1).
//
// The value lives in record buffers and value areas at any address, so it is kept as plain bytes;
// the monetaire functions below do all the arithmetic on 16-bit words with explicit carries and
// never go through floating point except where a function says so. They change their first
// argument in place:
// - pst... answer that pointer, or null for an overflow or a failure;
// - b... answer whether the operation succeeded (fitted);
// - psz... write a terminated wide text into the caller's buffer and answer it.
// On a failure the target keeps its previous value.
//
// Decimal texts use '.' whatever the process locale. Rounding to nearest puts halves away from
// zero.
#pragma once

#include <cstdint>

struct CMoney {
    uint8_t abyValeur[10];
};
static_assert(sizeof(CMoney) == 10, "a currency value is 10 bytes");

// 1 (v = 1,000,000), -1 (v = -1,000,000) and v = 65,536, the scale that takes integer parts with
// 16 fraction bits.
extern const CMoney gstMillion;
extern const CMoney gstMoinsMillion;
extern const CMoney gstVersLong;

// Text buffers: decimal at most 26 characters, hexadecimal 20, octal 27, each plus a terminator.
inline constexpr int MONETAIRE_CHAINE_MAX = 27;
inline constexpr int MONETAIRE_HEXA_MAX = 21;
inline constexpr int MONETAIRE_OCTALE_MAX = 29;

// --- From other types -----------------------------------------------------------------------------

CMoney* pstInt32VersMonetaire(CMoney* pst, int32_t n);
// Null when n x 1,000,000 does not fit (|n| above 604,462,909,807,314,587).
CMoney* pstTresLongVersMonetaire(CMoney* pst, int64_t n);
CMoney* pstTresLongSansSigneVersMonetaire(CMoney* pst, uint64_t n);
// Through the double's text with six decimals; NaN and infinities give 0; null when the value
// does not fit.
CMoney* pstDoubleVersMonetaire(CMoney* pst, double d);
// Leading spaces, one sign ('+', '-' or their full-width forms), digits, then '.' and at most six
// decimals; the text after them is not read (no rounding), and any other character ends the
// number. A text without digits gives 0. Null when the value does not fit.
CMoney* pstChaineVersMonetaire(CMoney* pst, const wchar_t* psz);
// Leading spaces, then the run of hexadecimal digits (either case; at most its first 20) is the
// 80-bit pattern, most significant digit first; no digit gives 0. The text is not changed.
CMoney* pstChaineHexaVersMonetaire(CMoney* pst, const wchar_t* psz);
void SetMonetaireToMin(CMoney* pst);
void SetMonetaireToMax(CMoney* pst);

// --- To other types -------------------------------------------------------------------------------

double dMonetaireVersDouble(const CMoney* pst);
// The shortest exact decimal text: "1.5", "1", "0.000001", "0", "-0.5". At most 26 characters.
wchar_t* pszMonetaireVersChaineC(wchar_t* pszOut, const CMoney* pst);
// The 80-bit pattern in upper-case hexadecimal without leading zeros ("0" for zero); a negative
// value shows its two's complement.
wchar_t* pszMonetaireVersChaineHexa(wchar_t* pszOut, const CMoney* pst);
// The value sign-extended to 81 bits in octal without leading zeros ("0" for zero).
wchar_t* pszMonetaireVersChaineOctale(wchar_t* pszOut, const CMoney* pst);
// v / 1,000,000 rounded to nearest (it always fits in 64 bits): its low 32 or 64 bits.
int32_t lMonetaireVersInt32(const CMoney* pst);
int64_t lMonetaireVersTresLong(const CMoney* pst);
uint64_t lMonetaireVersTresLongSansSigne(const CMoney* pst);
// The integer part, truncated except that a fraction of 0.999993 or more counts as one more unit
// (it goes through 16 binary fraction bits). *pnOut receives its low 32 bits; false when the
// integer part does not fit in 32 signed bits.
bool bMonetaireVersInt32(const CMoney* pst, int32_t* pnOut);
// The same integer part, which always fits.
bool bMonetaireVersTresLong(const CMoney* pst, int64_t* pnOut);
// v / 1,000,000 rounded to nearest; *pnOut receives its low 64 bits; false when it is negative.
bool bMonetaireVersTresLongSansSigne(const CMoney* pst, uint64_t* pnOut);
// 10 bytes whose unsigned byte order is the values' numeric order.
void MonetaireVersCleKQ(void* pKey, const CMoney* pst);

// --- Arithmetic and tests -------------------------------------------------------------------------

// a and b may be the same object.
CMoney* pstAddMonetaire(CMoney* pstA, const CMoney* pstB);
CMoney* pstSubMonetaire(CMoney* pstA, const CMoney* pstB);
// a x b / 1,000,000 rounded to nearest; null when the result does not fit.
CMoney* pstMulMonetaire(CMoney* pstA, const CMoney* pstB);
// a x 1,000,000 / b rounded to nearest; null when b is zero or the result does not fit.
CMoney* pstDivMonetaire(CMoney* pstA, const CMoney* pstB);
// Two's-complement negation: the minimum stays the minimum.
void NegMonetaire(CMoney* pst);
// Null for the minimum, whose magnitude does not fit.
CMoney* pstAbsMonetaire(CMoney* pst);
// v x 10; true when the result is non-negative and fits (a negative value always answers false).
bool bMul10Monetaire(CMoney* pst);
// |v| x w + (digit - '0'), then the sign restored; true when the magnitude stays below 2^79. A
// digit below '0' answers false.
bool bMulMonetaireWord(CMoney* pst, unsigned short w, wchar_t cDigit);
// Add 1 or -1; false on overflow.
bool bIncrementeMonetaire(CMoney* pst);
bool bDecrementeMonetaire(CMoney* pst);
// Integer part toward minus infinity (-2.5 gives -3, 2.5 gives 2); null when it does not fit.
CMoney* pstEntMonetaire(CMoney* pst);
// The magnitude of the fractional part (-2.25 gives 0.25).
CMoney* pstDecMonetaire(CMoney* pst);
// Rounded to n decimals to nearest; n outside 0..5 leaves the value unchanged; null when the
// rounded value does not fit.
CMoney* pstArrMonetaire(CMoney* pst, short n);
// Rounded to n decimals toward plus (Sup) or minus (Inf) infinity; n outside 0..5, read as an
// unsigned 16-bit value, leaves the value unchanged; null when the rounded value does not fit.
CMoney* pstArrMonetaireSup(CMoney* pst, short n);
CMoney* pstArrMonetaireInf(CMoney* pst, short n);
// Their worker: n up to 5; bDown 0 toward plus infinity, otherwise toward minus infinity.
CMoney* _pstArrMonetaireInfSup(CMoney* pst, unsigned n, int bDown);
bool bMonetaireZero(const CMoney* pst);
// -1, 0 or 1; a null a answers 1, a null b -1.
int nCmpMonetaire(const CMoney* pstA, const CMoney* pstB);
int nCmpMonetaireEtInt32(const CMoney* pstA, int32_t n);
