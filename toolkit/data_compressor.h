// Unpacking of the module's packed message texts.
//
// A packed text is a run of 2-byte units. A unit (b0, b1), both bytes 1 to 255, stands for
// v = b0 * 255 + b1 - 256 read as three base-40 digits; a packed text that ends with a single byte b
// ends with the one digit b - 1. Digits 0-3 take the next character only from that set, 4-7 switch
// the current set, 8-39 stand for a character of the set in effect; in the fourth set, 38 copies the
// one raw byte after the unit and 39 a run of raw bytes counted by the byte after the unit, and the
// rest of that unit is ignored. The sets are those of toolkit/data_compressor_charsets.h.
#pragma once

#include <cstdint>

struct STRessourceModule;

class CDataCompressor {
public:
    // Result codes of the unpacking functions.
    enum : int {
        DECOMPRESS_OK = 0,
        DECOMPRESS_NO_MEMORY = 1,  // a working buffer could not be allocated
        DECOMPRESS_TRUNCATED = 2,  // the output was cut to the capacity
        DECOMPRESS_BAD_ENCODING = 3,
        DECOMPRESS_BAD_UNIT = 4,    // a zero byte, or a unit that is not three base-40 digits
        DECOMPRESS_BAD_ESCAPE = 5,  // an escape reaching past the end of the packed text
    };

    // Unpacks the packed bytes into out. Bytes are stored while fewer than *pnCapacity - 1 have been
    // stored and the text is terminated; the count goes on beyond, and a count that reaches the
    // capacity gives DECOMPRESS_TRUNCATED with the terminator in the buffer's last byte. *pnCapacity
    // receives the full byte length of the unpacked text (when the packing is sound).
    int nDeCompress(unsigned char* pbyOut, int* pnCapacity, const unsigned char* pbyPacked,
                    int nLength) const;

    // The set of a shift code 0-7 (0, 1, 2, 3, 0, 1, 2, 3), -1 for any other code.
    int _nGetCharset(int nShift) const;
    // The switch code of a set: 4 + set, 8 for a value that is not a set.
    int _nGetCharsetSwitch(int nSet) const;
    // The digit that stands for a byte in a set (its position in the set plus 8), 0xFFFFFFFF when
    // the set does not hold it.
    uint32_t _nGetValue(unsigned char by, int nSet) const;

    // Unpacks a found message into wide characters: at most *pnCapacity - 1 characters and a
    // terminator. *pnCapacity receives the characters written. DECOMPRESS_TRUNCATED when the text
    // was longer; any code above it when the message could not be unpacked (nothing usable written).
    static int s_nDeCompress(wchar_t* pszOut, int* pnCapacity, const STRessourceModule& stRessource);
    // The same into a new text from the C allocator (the caller frees it with free); null when the
    // message does not unpack completely.
    static wchar_t* s_pszDeCompress(const STRessourceModule& stRessource);
};
