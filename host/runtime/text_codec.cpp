/*
 * Converts 8-bit text to a string of code points and back, choosing the route by code page number.
 * UTF-8 and 1252 are worked out here; the remaining code pages go to the system, through UTF-16 on
 * Windows and through UTF-32 bytes handed to iconv elsewhere. Nothing is reported to the caller as
 * an error: bad input is replaced or skipped, and a code page the system refuses gives an empty
 * string.
 */
#include "host/runtime/text_codec.h"

#ifdef _WIN32
#include "platform/win32_types.h"
#else
#include <iconv.h>
#endif

#include <cerrno>
#include <cstring>

namespace tavrin {
namespace {

using u32string = std::u32string;

// Windows-1252 bytes 0x80-0x9F (0 where the code page has no character: the byte stands for the
// C1 control of the same value).
constexpr char16_t gtab1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// A malformed sequence costs one byte at a time: its first byte becomes U+FFFD and reading resumes
// at the next byte, so a valid character right after a broken one is still found.
u32string __sDecodeUTF8(const std::string& s) {
    u32string sOut;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int nTrail = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
        // The length test comes before the trailing bytes are read. With E2 82 at the end of the
        // text, nTrail is 2 and 0 + 2 < 2 is false, so the two bytes give two U+FFFD.
        bool bWhole = nTrail >= 0 && i + static_cast<size_t>(nTrail) < s.size();
        for (int k = 1; bWhole && k <= nTrail; ++k)
            bWhole = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (!bWhole) {
            sOut.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte, and each trailing byte adds six more.
        // For E2 82 AC the mask is 0x0F, and n goes 0x2, 0x82, 0x20AC.
        char32_t n = nTrail == 0 ? c : c & (0x3F >> nTrail);
        for (int k = 1; k <= nTrail; ++k) n = (n << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        sOut.push_back(n);
        i += static_cast<size_t>(nTrail) + 1;
    }
    return sOut;
}

// The limits are what 7, 11 and 16 payload bits can hold. U+20AC takes the three-byte branch and
// gives E2 82 AC.
std::string __sEncodeUTF8(const u32string& s) {
    std::string sOut;
    for (char32_t c : s) {
        if (c < 0x80) {
            sOut.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            sOut.push_back(static_cast<char>(0xC0 | (c >> 6)));
            sOut.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            sOut.push_back(static_cast<char>(0xE0 | (c >> 12)));
            sOut.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            sOut.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            sOut.push_back(static_cast<char>(0xF0 | (c >> 18)));
            sOut.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            sOut.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            sOut.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return sOut;
}

#ifdef _WIN32
// Other code pages go through the system's conversions, by way of UTF-16; characters the other
// side does not have are skipped.
std::u32string __sSystemDecode(int nCodePage, const std::string& s) {
    u32string sOut;
    if (s.empty()) return sOut;
    // The first call only measures; the second fills a string of exactly that many units.
    const int n = MultiByteToWideChar(static_cast<UINT>(nCodePage), 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (n <= 0) return sOut;
    std::wstring sWide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(static_cast<UINT>(nCodePage), 0, s.data(), static_cast<int>(s.size()), sWide.data(), n);
    for (size_t i = 0; i < sWide.size(); ++i) {
        char32_t c = static_cast<char16_t>(sWide[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < sWide.size()) {
            // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. A high surrogate at the very end has no partner and is kept as it
            // stands.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(sWide[i + 1]) - 0xDC00);
            ++i;
        }
        sOut.push_back(c);
    }
    return sOut;
}

std::string __sSystemEncode(int nCodePage, const std::u32string& s) {
    std::wstring sWide;
    for (char32_t c : s) {
        if (c > 0xFFFF) {
            sWide.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            // The low ten bits can come from c itself, since subtracting 0x10000 does not change
            // them.
            sWide.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
        } else {
            sWide.push_back(static_cast<wchar_t>(c));
        }
    }
    if (sWide.empty()) return {};
    const int n = WideCharToMultiByte(static_cast<UINT>(nCodePage), 0, sWide.data(), static_cast<int>(sWide.size()),
                                      nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string sOut(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(static_cast<UINT>(nCodePage), 0, sWide.data(), static_cast<int>(sWide.size()), sOut.data(), n,
                        nullptr, nullptr);
    return sOut;
}
#else
// Other code pages go through iconv, by the name the C library knows them under.
std::string __sIconvName(int nCodePage) {
    switch (nCodePage) {
        case 932:
            return "CP932";
        case 936:
            return "GBK";
        case 949:
            return "CP949";
        case 950:
            return "BIG5";
        case 20127:
            return "ASCII";
        default:
            // For instance 28592 gives ISO-8859-2 and 1250 gives CP1250.
            return nCodePage >= 28591 && nCodePage <= 28599 ? "ISO-8859-" + std::to_string(nCodePage - 28590)
                                                            : "CP" + std::to_string(nCodePage);
    }
}

std::string __sIconv(const char* pszTo, const char* pszFrom, const std::string& s) {
    iconv_t cd = iconv_open(pszTo, pszFrom);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    // Room for four output bytes per input byte, enough for a single byte that becomes one UTF-32
    // unit.
    std::string sOut(s.size() * 4 + 16, '\0');
    char* pIn = const_cast<char*>(s.data());
    size_t nIn = s.size();
    char* pOut = sOut.data();
    size_t nOut = sOut.size();
    // iconv moves both pointers past what it has converted even when it stops, so the loop can
    // step over the offending unit and go on from there.
    while (nIn > 0 && iconv(cd, &pIn, &nIn, &pOut, &nOut) == static_cast<size_t>(-1)) {
        if (errno != EILSEQ && errno != EINVAL) break;
        // A byte or character the other side does not have: skip it.
        const size_t nStep = std::strcmp(pszFrom, "UTF-32LE") == 0 ? 4 : 1;
        // UTF-32 input must be skipped by whole units of 4 bytes, or the rest would be read out of
        // step.
        if (nIn < nStep) break;
        pIn += nStep;
        nIn -= nStep;
    }
    iconv_close(cd);
    // nOut is the room left over. Two ASCII bytes going to UTF-32 start with 24, use 8 and leave
    // 16, so the string is cut to 8.
    sOut.resize(sOut.size() - nOut);
    return sOut;
}
#endif

}  // namespace

std::u32string sDepuisCodePage(int nCodePage, const char* psz, int nLen) {
    if (psz == nullptr) return {};
    // Text holding zero bytes needs an explicit length, as a negative nLen stops at the first one.
    const std::string s(psz, nLen < 0 ? strlen(psz) : static_cast<size_t>(nLen));
    if (nCodePage == 65001) return __sDecodeUTF8(s);
    if (nCodePage == 1252 || nCodePage == 0) {
        u32string sOut;
        sOut.reserve(s.size());
        for (char c : s) {
            const auto b = static_cast<unsigned char>(c);
            // Byte 0x80 gives 0x20AC from the table, 0x81 finds 0 there and stays 0x81, and bytes
            // outside 0x80-0x9F are their own code points.
            sOut.push_back(b >= 0x80 && b < 0xA0 && gtab1252[b - 0x80] ? gtab1252[b - 0x80] : b);
        }
        return sOut;
    }
#ifdef _WIN32
    return __sSystemDecode(nCodePage, s);
#else
    const std::string sUTF32 = __sIconv("UTF-32LE", __sIconvName(nCodePage).c_str(), s);
    u32string sOut(sUTF32.size() / 4, 0);
    // The little-endian units are copied as they lie, which relies on a host of the same byte
    // order.
    memcpy(sOut.data(), sUTF32.data(), sOut.size() * 4);
    return sOut;
#endif
}

std::string sVersCodePage(int nCodePage, const std::u32string& s) {
    if (nCodePage == 65001) return __sEncodeUTF8(s);
    if (nCodePage == 1252 || nCodePage == 0) {
        std::string sOut;
        for (char32_t c : s) {
            if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
                sOut.push_back(static_cast<char>(c));
                continue;
            }
            char cByte = '?';
            // Searches the table backwards: 0x20AC is found at index 0 and gives byte 0x80. A zero
            // entry matches only the control of its own position, and a zero character cannot
            // reach here because it was copied above.
            for (int i = 0; i < 32; ++i)
                if (gtab1252[i] == c || (gtab1252[i] == 0 && c == static_cast<char32_t>(0x80 + i)))
                    cByte = static_cast<char>(0x80 + i);
            sOut.push_back(cByte);
        }
        return sOut;
    }
#ifdef _WIN32
    return __sSystemEncode(nCodePage, s);
#else
    std::string sUTF32(s.size() * 4, '\0');
    memcpy(sUTF32.data(), s.data(), sUTF32.size());
    return __sIconv(__sIconvName(nCodePage).c_str(), "UTF-32LE", sUTF32);
#endif
}

}  // namespace tavrin
