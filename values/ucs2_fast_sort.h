// The collation of wide sort keys: one weight per UTF-16 unit, so that ordering a text is a single
// table lookup per unit and the keys compare with memcmp.
//
// The weights are a permutation of 0 to 65,535 (0 and 0xFFFF keep their own unit). Ignorable
// controls and combining marks come first, then blanks, punctuation and symbols, then digits (each
// digit with its forms in other scripts), then the Latin letters: for each letter, the lower case
// and its plain forms, the capital and its plain forms, then the accented letters, lower case before
// capital, all within the same high byte as the letter. The other scripts follow, then the CJK
// ideographs; private-use units and surrogates fill the room the fixed weights leave.
#pragma once

#include <array>
#include <cstdint>

// The weight of each unit with its two bytes swapped: stored in little-endian memory, an entry's
// bytes are the weight's big-endian bytes.
extern const std::array<uint16_t, 65536> tabUCS2FastSort;

// The weight of a unit.
inline uint16_t wGetPoidsUCS2(uint16_t wUnite) {
    const uint16_t w = tabUCS2FastSort[wUnite];
    return static_cast<uint16_t>((w >> 8) | (w << 8));
}
