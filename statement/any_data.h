// Byte-level access to a runtime value for the driver's value classes: its data address and sizes,
// and the host type groups they dispatch on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/xy_string.h"
#include "values/any.h"

namespace any_data {

// 8-bit texts (the 8-bit date and time texts only with bWithDateTime).
inline bool bIsAnsiText(unsigned n, bool bWithDateTime = false) {
    return n == 17 || n == 18 || n == 19 || n == 21 || n == 22 || n == 23 || n == 134 ||
           (bWithDateTime && (n == 128 || n == 129));
}
// Wide texts (the wide date and time texts only with bWithDateTime).
inline bool bIsWideText(unsigned n, bool bWithDateTime = false) {
    return n == 16 || n == 20 || n == 81 || n == 110 || (bWithDateTime && (n == 24 || n == 25));
}

// The data address (null for a value without type or without data).
inline const void* pGetData(const CAny& cl) {
    if (cl.nGetType() == VG_VIDE) return nullptr;
    void* p = nullptr;
    if (!VG_bSucces(cl->nGetDataAdr(&p))) return nullptr;
    return p;
}
inline uint64_t nGetDataSize(const CAny& cl) {
    unsigned long n = 0;
    if (!VG_bSucces(cl->nGetDataSize(&n))) return 0;
    return n;
}
inline uint64_t nGetUtilDataSize(const CAny& cl) {
    unsigned long n = 0;
    if (!VG_bSucces(cl->nGetUtilDataSize(&n))) return 0;
    return n;
}

// Values whose data is the inline value area, of a fixed size.
inline bool bIsFixedSize(unsigned n) {
    return (n >= 1 && n <= 12) || n == 14 || n == 17 || (n >= 24 && n <= 27) || n == 81 || n == 128 ||
           n == 129 || n == 150 || n == 151 || n == 154;
}

// Bytes into a value of its current type. A fixed-size value never reads beyond the given bytes:
// shorter data is completed with zeros.
void SetBytes(CAny* pcl, const void* pData, uint64_t nLength);

// The value released and made a fresh empty value of a type, NULL when asked.
inline void ResetEmpty(CAny* pcl, uint16_t wType, bool bNull) {
    *pcl = CAny();
    pcl->SetType(wType, 0);
    pcl->SetNull(bNull);
}

// The decimal object of a decimal value (null for any other value).
IVMDecimal* piGetDecimal(const CAny& cl);

// A decimal item's slot holds the runtime's byte form at the item's precision and scale (the value
// times 10^scale as a two's-complement integer, least significant byte first), widened with its sign
// over the rest of a slot larger than the form. A slot narrower than the form holds the values that
// fit in its own width, so no value is ever cut to it.
//
// The decimal brought to the precision and scale into a slot of nSlot bytes: the runtime's status
// (its rounding remark included), or VM_ERR_DEPASSEMENT for a value wider than the slot; the slot is
// untouched on failure.
int nDecimalToSlot(const IVMDecimal* piDecimal, int nPrecision, int nScale, unsigned char* pbySlot,
                   size_t nSlot);
// The decimal read from a slot of nSlot bytes at the precision and scale: the runtime's status, the
// decimal unchanged on failure (VM_ERR_FORMAT for an empty slot).
int nDecimalFromSlot(IVMDecimal* piDecimal, int nPrecision, int nScale, const unsigned char* pbySlot,
                     size_t nSlot);

}  // namespace any_data

namespace any_data {

// A text of n characters into a text value of its current type (fixed-size texts take what fits).
void SetAnsiText(CAny* pcl, const char* psz, size_t n);
void SetWideText(CAny* pcl, const wchar_t* psz, size_t n);

// The characters of a wide text of n characters before the engine's maximum mark that may end it: the
// mark stands for no character, and goes into 8-bit text as the 8-bit mark.
inline size_t nCharactersBeforeMark(const wchar_t* psz, size_t n) {
    return n > 0 && psz != nullptr && psz[n - 1] == XYSTR_MARQUEUR_W ? n - 1 : n;
}

// Whether the runtime's code page holds the characters of a wide text that lie in the first nKept bytes
// of the 8-bit text the runtime made of it: one it lacks is written as '?', which would be taken for the
// program's.
bool bAnsiHoldsWide(const CAny& clAnsi, const CAny& clWide, size_t nKept = SIZE_MAX);

}  // namespace any_data
