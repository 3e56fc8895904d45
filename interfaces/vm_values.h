// The runtime's values as its virtual-machine module and its components exchange them: the type
// codes, the 40-byte value area of each type, the status codes, the decimal objects and their
// factory, the object references that values hold, and the calling forms of the entry points the
// module exports by name. Both sides include this header and nothing else of each other.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/runtime_classes.h"

// --- Type word ------------------------------------------------------------------------------------
// The low byte of a value's 16-bit type word is its type code; the two flags ride above it.

inline constexpr uint16_t VG_MASQUE_TYPE = 0x00FF;
inline constexpr uint16_t VG_FLAG_NULL = 0x0100;
// A second mark that copies and casts carry along with the NULL mark.
inline constexpr uint16_t VG_FLAG_400 = 0x0400;
inline constexpr uint16_t VG_MASQUE_FLAGS = VG_FLAG_NULL | VG_FLAG_400;

// Type codes. Where several codes share one layout the comment names the layout.
enum : uint16_t {
    VG_VIDE = 0,  // no value
    VG_BOOL = 1,  // 32-bit integer, 0 or not
    VG_UI1 = 2,
    VG_UI2 = 3,
    VG_UI4 = 4,
    VG_UI8 = 5,
    VG_I1 = 6,
    VG_I2 = 7,
    VG_I4 = 8,
    VG_I8 = 9,
    VG_CY = 10,       // currency: 80-bit two's-complement count of millionths (10 bytes)
    VG_R4 = 11,       // IEEE single
    VG_R8 = 12,       // IEEE double
    VG_DECIMAL = 13,  // pointer to an IVMDecimal
    VG_UIX = 14,      // unsigned 64-bit
    VG_I8_BIS = 15,   // a second name of VG_I8: values store it as VG_I8
    VG_DSTRW = 16,    // pointer to the characters of a shared wide buffer (null: empty)
    VG_CARA = 17,     // one 8-bit character and a terminator
    VG_PSTRA = 18,    // pointer to a C-allocated 8-bit text (null: empty)
    VG_DSTRA = 19,    // pointer to the characters of a shared 8-bit buffer (null: empty)
    // Further text codes without a layout of their own: 20 is laid out as VG_DSTRW, 21 to 23 and
    // 134 as VG_DSTRA.
    VG_TEXTEW_20 = 20,
    VG_TEXTEA_21 = 21,
    VG_TEXTEA_22 = 22,
    VG_TEXTEA_23 = 23,
    VG_DATEW = 24,       // 8 wide digits AAAAMMJJ and a terminator
    VG_TIMEW = 25,       // up to 9 wide digits HHMMSSmmm and a terminator
    VG_DATETIME = 26,    // day (8 bits), month (8 bits), year (16 bits), milliseconds of the day (32 bits)
    VG_DUREE = 27,       // signed 64-bit count of milliseconds
    VG_BIN = 28,         // pointer to the bytes of a shared buffer (null: empty)
    VG_BUFFER = 29,      // STVGBuffer: borrowed bytes
    VG_MEMOIMG = 30,     // pointer to a CVMObjetCompte
    VG_CONVOYEUR = 50,   // pointer to a CVMObjetCompte
    VG_POLICE = 65,      // pointer to a CVMObjetCompte
    VG_CARW = 81,        // one wide character and a terminator
    VG_TABVALANY = 83,   // pointer to an IVMTableauValeurs
    VG_OBJET_108 = 108,  // pointer to an IVMObjet, as are 135, 136, 141 and 142
    VG_PSTRW = 110,      // pointer to a C-allocated wide text (null: empty)
    VG_DINO = 111,       // pointer to an IVMObjet
    VG_DATEA = 128,      // 8 8-bit digits AAAAMMJJ and a terminator
    VG_TIMEA = 129,      // up to 9 8-bit digits HHMMSSmmm and a terminator
    VG_TEXTEA_134 = 134,
    VG_OBJET_135 = 135,
    VG_OBJET_136 = 136,
    VG_OBJET_TRAITEMENT = 141,  // an object that has a processing interface
    VG_OBJET_142 = 142,
    VG_OBJET_ANY = 143,  // pointer to an IVMObjet
    VG_DSTRW_148 = 148,  // laid out as VG_DSTRW
    VG_DSTRW_149 = 149,  // laid out as VG_DSTRW
    VG_POINT = 150,      // 8 bytes
    VG_RECTANGLE = 151,  // 16 bytes
    VG_UUID_128 = 154,   // 16 bytes in text order
    VG_UUID_256 = 155,   // pointer to the bytes of a shared buffer of 32 bytes
};

// Bytes of a value area: the longest inline value is a time of 9 wide characters and a terminator.
inline constexpr size_t VG_TAILLE_ZONE = 40;

// The value area of VG_BUFFER.
struct STVGBuffer {
    const void* pData;
    uint64_t nLongueur;  // bytes
};
static_assert(sizeof(STVGBuffer) <= VG_TAILLE_ZONE);

// --- Statuses -------------------------------------------------------------------------------------
// Below 100 a value operation succeeded (1 to 99: with a remark of the runtime); 100 and above it
// failed. The components answer 101 to 109 themselves; the runtime's own failures are 120 and above.

inline constexpr int VG_OK = 0;
// A value was rounded or cut to fit its target (a fraction or characters were dropped).
inline constexpr int VG_REMARQUE_ARRONDI = 1;
// The entry point of the runtime that the operation needs was never bound.
inline constexpr int VG_ERR_NON_LIE = 101;
inline constexpr int VG_ERR_PAS_DE_DONNEE = 102;  // the value's class holds no such data
inline constexpr int VG_ERR_NULL = 103;           // an operand is NULL
inline constexpr int VG_ERR_BINAIRE = 104;        // a binary value cannot be read back as that type
inline constexpr int VG_ERR_TYPE = 105;           // the value is not of the requested type
inline constexpr int VG_ERR_TROP_LONG = 108;      // a text longer than 0x7FFFFEFF characters
// The runtime's failures.
inline constexpr int VM_ERR_CONVERSION = 120;   // no conversion between these two types
inline constexpr int VM_ERR_DEPASSEMENT = 121;  // the value lies outside the target's range
inline constexpr int VM_ERR_FORMAT = 122;       // the text does not read as a value of the target
inline constexpr int VM_ERR_DIVISION_PAR_ZERO = 123;
inline constexpr int VM_ERR_OPERATION = 124;  // the operator is not defined for these types
inline constexpr int VM_ERR_MEMOIRE = 125;
inline constexpr int VM_ERR_ARGUMENT = 126;  // a missing area or result pointer

inline constexpr bool VG_bSucces(int nStatus) {
    return nStatus < 100;
}

// --- Decimal objects ------------------------------------------------------------------------------
// A decimal is an exact number of at most 38 significant digits: an integer n, a scale s (digits
// after the point, 0 to the precision) and a precision p (1 to 38); its value is n / 10^s and
// |n| < 10^p.
//
// Its binary form (18 bytes), its whole state, is byte 0 the precision, byte 1 the scale, then n as a
// 128-bit two's-complement integer, least significant byte first. Its byte form at a precision p and
// a scale s, what a record holds of a decimal item, carries neither: it is the value times 10^s as a
// two's-complement integer of exactly VM_nDecimalTailleOctets(p) bytes, least significant byte
// first, the fewest that hold every value of p digits (1 byte for 1 or 2 digits, 16 for 38). Its key
// (32 bytes) for a precision and a scale is the value rounded to that scale as a 256-bit
// two's-complement integer with the sign bit inverted, most significant byte first: keys of one
// precision and scale compare with memcmp in the order of the values.

inline constexpr int VM_DECIMAL_PRECISION_MAX = 38;
inline constexpr size_t VM_DECIMAL_TAILLE_BINAIRE = 18;
inline constexpr size_t VM_DECIMAL_TAILLE_CLE = 32;
// The largest byte form, that of 38 digits.
inline constexpr size_t VM_DECIMAL_TAILLE_OCTETS_MAX = 16;

// Bytes of the byte form at a precision: those of the smallest two's-complement integer that holds
// 10^p - 1 (0 for a precision outside 1 to 38).
inline constexpr int VM_nDecimalTailleOctets(int nPrecision) {
    constexpr unsigned char kaby[VM_DECIMAL_PRECISION_MAX + 1] = {
        0, 1, 1,  2,  2,  3,  3,  4,  4,  4,  5,  5,  6,  6,  6,  7,  7,  8,  8, 9,
        9, 9, 10, 10, 11, 11, 11, 12, 12, 13, 13, 13, 14, 14, 15, 15, 16, 16, 16};
    return nPrecision < 0 || nPrecision > VM_DECIMAL_PRECISION_MAX ? 0 : kaby[nPrecision];
}

class IVMDecimal {
public:
    // Value, precision and scale of another decimal.
    virtual int nSetDecimal(const IVMDecimal* piSource) = 0;
    // From the binary form: exactly VM_DECIMAL_TAILLE_BINAIRE bytes, else VM_ERR_FORMAT.
    virtual int nSetBinaire(const void* pData, uint64_t nLongueur) = 0;
    virtual void GetBinaire(unsigned char* pbyBinaire) const = 0;
    virtual int bEstNegatif() const = 0;
    // The bytes of the decimal's own binary form, and their count.
    virtual const unsigned char* pbyGetOctets(uint32_t* pnTaille) const = 0;
    // Rounds to the scale (halves away from zero) and checks the precision; VM_ERR_DEPASSEMENT
    // leaves the decimal unchanged.
    virtual int nSetPrecisionEchelle(int nPrecision, int nEchelle) = 0;
    virtual int nGetPrecision() const = 0;
    virtual int nGetEchelle() const = 0;
    // The byte form of the value brought to a precision and a scale (rounded to the scale, halves
    // away from zero): exactly VM_nDecimalTailleOctets(nPrecision) bytes written, none when the value
    // is beyond the precision (VM_ERR_DEPASSEMENT). And back: that many bytes read, the decimal then
    // holding their value at that precision and scale; bytes beyond the precision are VM_ERR_FORMAT,
    // the decimal unchanged. A precision or a scale outside its bounds is VM_ERR_ARGUMENT.
    virtual int nVersOctets(unsigned char* pbyOctets, int nPrecision, int nEchelle) const = 0;
    virtual int nDepuisOctets(const unsigned char* pbyOctets, int nPrecision, int nEchelle) = 0;
    // The smallest and the largest value of the current precision and scale.
    virtual void SetMin() = 0;
    virtual void SetMax() = 0;
    // The key of the value at a precision and a scale (saturated to that precision's range), and
    // back.
    virtual int nVersCle(unsigned char* pbyCle, int nPrecision, int nEchelle) const = 0;
    virtual int nDepuisCle(const unsigned char* pbyCle, int nPrecision, int nEchelle) = 0;

protected:
    ~IVMDecimal() = default;
};

// The factory that "pQueryProxy" answers for VM_PROXY_FABRIQUE.
class IVMFabrique {
public:
    // A new decimal of value 0 (precision 38, scale 0); nOptions is 0. Null when memory runs out.
    virtual IVMDecimal* piCreeDecimal(int nOptions) = 0;
    virtual void LibereDecimal(IVMDecimal* piDecimal) = 0;

protected:
    ~IVMFabrique() = default;
};

inline constexpr int VM_PROXY_FABRIQUE = 102;

// --- Object references ------------------------------------------------------------------------------

// The runtime's objects of codes 108, 111, 135, 136, 141, 142 and 143.
class IVMObjet {
public:
    virtual void AjouteReference() = 0;
    virtual void LibereReference() = 0;
    // The processing interface of an object of code 141 (null when it has none).
    virtual void* piGetTraitement() = 0;

protected:
    ~IVMObjet() = default;
};

// The runtime's arrays of values (code 83).
class IVMTableauValeurs {
public:
    virtual void AjouteReferenceTableau() = 0;
    virtual void LibereReferenceTableau() = 0;

protected:
    ~IVMTableauValeurs() = default;
};

// The runtime's counted objects (codes 30, 50, 65): a holder adds one to the count that follows the
// table pointer, atomically, and asks the object to release itself when it lets go.
class CVMObjetCompte {
public:
    virtual void Libere() = 0;

    int32_t m_nNbReferences = 0;

protected:
    ~CVMObjetCompte() = default;
};

// --- Entry points of the virtual-machine module -------------------------------------------------------
// Areas are value areas (VG_TAILLE_ZONE bytes) laid out for their type code. A conversion or an
// arithmetic operation writes a value of its result type into the destination area; what that
// value owns (a shared buffer with one reference, a C-allocated text, a decimal object) belongs to
// the caller, who either keeps it or hands the area back through "FinConversion". A status below
// 100 means success.

// The version the components require at least, and the oldest version they are compatible with.
inline constexpr int VM_VERSION_VALEURS = 2;

using PFN_nConversionDepassementExt = int (*)(const void* pSource, uint16_t nTypeSource, void* pDestination,
                                              uint16_t nTypeDestination, unsigned nOptions,
                                              const STOCAW* pstOptions);
using PFN_FinConversion = void (*)(void* pDestination, uint16_t nType);
using PFN_pQueryProxy = void* (*)(int nNumero);

// Comparisons, matches, AND and OR: the whole type words (NULL mark included); the result is 0 or
// 1, or negative, 0 or positive for "nComparaisonEx".
using PFN_nComparaisonVM = int (*)(const void* pA, uint16_t wTypeA, const void* pB, uint16_t wTypeB,
                                   int32_t* pnResultat, unsigned nOptions, void* pReserve);
using PFN_nNonVM = int (*)(const void* pA, uint16_t wTypeA, int32_t* pnResultat, unsigned nOptions,
                           void* pReserve);
using PFN_nNegationVM = int (*)(const void* pA, uint16_t nTypeA, void* pDestination, uint16_t* pnTypeResultat,
                                unsigned nOptions, void* pReserve);
using PFN_nArithmetiqueVM = int (*)(const void* pA, uint16_t nTypeA, const void* pB, uint16_t nTypeB,
                                    void* pResultat, uint16_t* pnTypeResultat, unsigned nOptions,
                                    void* pReserve);
// Whether two types compare, and the result type of an arithmetic operation (0: not defined).
using PFN_bCanCompareEx = int (*)(uint16_t nTypeA, uint16_t nTypeB);
using PFN_wTypeOperationVM = uint16_t (*)(uint16_t nTypeA, uint16_t nTypeB);
