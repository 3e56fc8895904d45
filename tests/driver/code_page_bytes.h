// What the server reads of a wide text written in one of the connection's 8-bit code pages, for
// the tests of the texts the driver quotes (literals, names).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/code_page_conversion.h"

namespace pgntest {

// The connection's code pages: every one the driver names to the server, and UTF-8.
inline constexpr unsigned kCodePages[] = {874,  932,  936,  949,  950,  1250, 1251, 1252,
                                          1253, 1254, 1255, 1256, 1257, 1258, 1361, 65001};

inline std::string sBytes(unsigned nCodePage, const std::wstring& s) {
    const int n =
        WideCharToMultiByte(nCodePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string sOut(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(nCodePage, 0, s.data(), static_cast<int>(s.size()), sOut.data(), n, nullptr,
                            nullptr);
    return sOut;
}

// The characters the server reads of a text written in the code page: a character written as one
// ASCII byte is that byte's character; any other stays itself (the server reads it whole, and it is
// no quote nor backslash).
inline std::wstring sReadByServer(unsigned nCodePage, const std::wstring& s) {
    std::wstring sLu;
    for (const wchar_t c : s) {
        const std::string sC = sBytes(nCodePage, std::wstring(1, c));
        sLu += sC.size() == 1 && static_cast<unsigned char>(sC[0]) < 0x80 ? static_cast<wchar_t>(sC[0]) : c;
    }
    return sLu;
}

// The characters other than ASCII that the code page writes as one of the given ASCII bytes, among
// those of the blocks where code pages put their look-alikes (Latin and its modifiers, Greek,
// Cyrillic, punctuation, currency and letter-like signs, CJK punctuation, full-width forms):
// converted at once, each followed by a tab (which every one of these code pages writes as itself,
// inside no other character).
inline std::vector<wchar_t> vWrittenAs(unsigned nCodePage, const std::string& sAscii) {
    std::wstring sTous;
    for (const auto& [nDe, nA] :
         {std::pair{0x80u, 0x52Fu}, {0x2000u, 0x22FFu}, {0x3000u, 0x303Fu}, {0xFE30u, 0xFFEFu}}) {
        for (uint32_t c = nDe; c <= nA; ++c) {
            sTous += static_cast<wchar_t>(c);
            sTous += L'\t';
        }
    }
    const std::string sTousOctets = sBytes(nCodePage, sTous);
    std::vector<wchar_t> v;
    size_t nOctet = 0;
    for (size_t i = 0; i < sTous.size(); i += 2) {
        const size_t nTab = sTousOctets.find('\t', nOctet);
        if (nTab == std::string::npos) {
            ADD_FAILURE() << "code page " << nCodePage << " wrote a tab inside another character";
            break;
        }
        const std::string s = sTousOctets.substr(nOctet, nTab - nOctet);
        if (s.size() == 1 && sAscii.find(s[0]) != std::string::npos) v.push_back(sTous[i]);
        nOctet = nTab + 1;
    }
    return v;
}

}  // namespace pgntest
