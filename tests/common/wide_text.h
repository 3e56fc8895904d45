// Wide texts built from code points, whatever the width of wchar_t: where it is 2 bytes (Windows)
// wide text is UTF-16 and a code point above U+FFFF takes a surrogate pair; where it is 4 bytes
// (Linux) every code point is one character.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace pgntest {

inline constexpr bool kWideIsUTF16 = sizeof(wchar_t) == 2;

inline std::wstring sWide(std::initializer_list<uint32_t> codes) {
    std::wstring s;
    for (const uint32_t n : codes) {
        if (kWideIsUTF16 && n > 0xFFFF) {
            s += static_cast<wchar_t>(0xD800 + ((n - 0x10000) >> 10));
            s += static_cast<wchar_t>(0xDC00 + (n & 0x3FF));
        } else {
            s += static_cast<wchar_t>(n);
        }
    }
    return s;
}

}  // namespace pgntest
