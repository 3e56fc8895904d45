// The four character sets of the packed message texts. The packer that builds the module's message
// table at build time and the plug-in that unpacks it both take the sets from here, so the two can
// never disagree.
//
// A digit of 8 to 39 stands for the byte at position digit - 8 of the set in effect, so a set holds
// at most 32 bytes; the fourth holds 30 because its digits 38 and 39 are the raw-byte escapes. Each
// table is sorted so that the packing side finds a byte's digit by binary search.
//
// The sets follow the French texts: set 0 the lower-case letters with the blank, the apostrophe, the
// full stop, the percent sign of inserts and the two bytes of "é"; set 1 the capitals and the
// punctuation of labels and inserts; set 2 the digits and the other ASCII punctuation; set 3 the
// bytes of the other accented letters and typographic signs of UTF-8, with tab and carriage return.
// Any other byte travels through an escape.
#pragma once

#include <cstddef>

namespace msgcharsets {

inline constexpr int knNbCharsets = 4;
inline constexpr int knCharsetSize[knNbCharsets] = {32, 32, 32, 30};

inline constexpr unsigned char kabyCharset0[32] = {
    0x20, 0x25, 0x27, 0x2E, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C,
    0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xA9, 0xC3,
};
inline constexpr unsigned char kabyCharset1[32] = {
    0x0A, 0x24, 0x2C, 0x3A, 0x3C, 0x3E, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A,
    0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A,
};
inline constexpr unsigned char kabyCharset2[32] = {
    0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2F, 0x30, 0x31, 0x32,
    0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3D, 0x3F, 0x5B, 0x5D, 0x5F, 0x7B, 0x7D,
};
inline constexpr unsigned char kabyCharset3[30] = {
    0x09, 0x0D, 0x80, 0x87, 0x88, 0x89, 0x8A, 0x8E, 0x93, 0x94, 0x99, 0x9B, 0xA0, 0xA2, 0xA7,
    0xA8, 0xA9, 0xAA, 0xAB, 0xAE, 0xAF, 0xB0, 0xB4, 0xB9, 0xBB, 0xBC, 0xC2, 0xC3, 0xC5, 0xE2,
};

inline constexpr const unsigned char* kapbyCharsets[knNbCharsets] = {kabyCharset0, kabyCharset1, kabyCharset2,
                                                                     kabyCharset3};

// Digits of the packed form: 0-3 shift one character into a set, 4-7 switch the set, 8-39 stand for
// characters; in the fourth set 38 and 39 escape one raw byte or a counted run of raw bytes.
inline constexpr unsigned knFirstSwitch = 4;
inline constexpr unsigned knFirstCharacter = 8;
inline constexpr unsigned knDigitBase = 40;
inline constexpr int knEscapeSet = 3;
inline constexpr unsigned knEscapeOneByte = 38;
inline constexpr unsigned knEscapeByteRun = 39;

constexpr bool bIsStrictlySorted(const unsigned char* pby, int n) {
    for (int i = 1; i < n; ++i)
        if (pby[i - 1] >= pby[i]) return false;
    return true;
}
static_assert(bIsStrictlySorted(kabyCharset0, 32) && bIsStrictlySorted(kabyCharset1, 32) &&
                  bIsStrictlySorted(kabyCharset2, 32) && bIsStrictlySorted(kabyCharset3, 30),
              "the packing side searches the sets by bisection");

}  // namespace msgcharsets
