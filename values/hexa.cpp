/*
 * Turns bytes into hexadecimal text and single hexadecimal characters back into values. The writer
 * looks each byte up in a 256-entry table built at compile time, while the wide and 8-bit readers
 * share one ASCII digit classifier. The writer's template body lives here, so other files can link
 * only the two instantiations at the end.
 */
#include "values/hexa.h"

#include <cstdint>

namespace {

constexpr std::array<std::array<char, 2>, 256> __tabOctets() {
    constexpr char szChiffres[] = "0123456789abcdef";
    std::array<std::array<char, 2>, 256> tab{};
    for (size_t i = 0; i < 256; ++i) tab[i] = {szChiffres[i >> 4], szChiffres[i & 0xF]};
    return tab;
}

int __nChiffreASCII(unsigned c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    return -1;
}

}  // namespace

constinit const std::array<std::array<char, 2>, 256> pTabByteToChar256 = __tabOctets();

int CharHexaToInt(wchar_t c) {
    // U+FF21 becomes 0xFF21 - 0xFF10 + 0x30 = 0x41, "A", worth 10.
    const auto n = static_cast<uint32_t>(c);
    // The fullwidth forms sit at a fixed distance from their ASCII counterparts.
    if (n >= 0xFF10 && n <= 0xFF46) return __nChiffreASCII(n - 0xFF10 + '0');
    return n < 0x80 ? __nChiffreASCII(n) : -1;
}

int CharHexaToInt(char c) {
    // Without the unsigned cast, a byte above 0x7F could sign-extend.
    return __nChiffreASCII(static_cast<unsigned char>(c));
}

template <class T>
void __InternalToStringHexaRaw(T* pszOut, const unsigned char* pbyOctets, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        pszOut[2 * i] = static_cast<T>(pTabByteToChar256[pbyOctets[i]][0]);
        pszOut[2 * i + 1] = static_cast<T>(pTabByteToChar256[pbyOctets[i]][1]);
    }
    pszOut[2 * n] = 0;
}

template void __InternalToStringHexaRaw<char>(char*, const unsigned char*, size_t);
template void __InternalToStringHexaRaw<wchar_t>(wchar_t*, const unsigned char*, size_t);
