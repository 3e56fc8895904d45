// Hexadecimal text of bytes, as identifiers and binary sort keys write it: two lower-case digits
// per byte, the high nibble first.
#pragma once

#include <array>
#include <cstddef>

// The two digits of every byte value ("00" to "ff").
extern const std::array<std::array<char, 2>, 256> pTabByteToChar256;

// The value of one hexadecimal digit: "0"-"9", "A"-"F" and "a"-"f", and their fullwidth forms
// (U+FF10-U+FF19, U+FF21-U+FF26, U+FF41-U+FF46); -1 for any other character.
int CharHexaToInt(wchar_t c);
// The same for 8-bit text, which knows only the ASCII digits.
int CharHexaToInt(char c);

// n bytes as 2n lower-case digits followed by a 0: pszOut holds 2n + 1 characters.
template <class T>
void __InternalToStringHexaRaw(T* pszOut, const unsigned char* pbyOctets, size_t n);
