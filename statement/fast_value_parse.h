// Server texts of the common kinds written straight into the record slot a column's value is bound
// to: integers into integer slots, texts into 8-bit text slots and numbers into decimal slots, read
// once from the server's bytes.
//
// Every browse row passes each of its values through here. The general conversion
// (CNAConvertVariant::bSetValueDB) takes a detour through wide text and the runtime's number
// conversion; for the texts handled here it gives exactly the bytes written here, so a text whose
// result could differ in any way (a number out of the slot's range, an unusual form, a character
// outside the simple cases, a text that does not fit) is left to it.
#pragma once

#include <cstdint>

class CNAConvertVariant;

class CNAFastValue {
public:
    // A non-NULL server text of nLength bytes in the server's code page, followed by a zero byte. 1
    // when the text was written (*pbResult is then what bSetValueDB would have answered, and the value
    // is not NULL); 0 when the general conversion must run, the variant untouched.
    static int s_bSetServerText(CNAConvertVariant* pclValue, const char* pszText, uint64_t nLength,
                                unsigned nServerCodePage, int* pbResult);

    // The integer a text of the server's integer form stands for: an optional '-' and 1 to 20
    // digits, nothing else. False for any other text or a magnitude beyond 64 bits.
    static bool s_bReadInteger(const char* pszText, uint64_t nLength, bool* pbNegative, uint64_t* pnMagnitude);
};
