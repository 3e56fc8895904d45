// msgpack: builds the module's packed message table from its readable source.
//
//     msgpack MESSAGES.tsv OUTPUT.cpp
//
// The source holds one message per line, "number<TAB>text"; lines starting with # and empty lines
// are skipped. In the text, \n, \r, \t and \\ stand for a line feed, a carriage return, a tab and a
// backslash. Inserts are positional printf conversions (%1$s, %2$d, %3$u, %1$lld, %1$llu) numbered
// from 1 without gaps, and a literal percent sign is %%: the plug-in formats the texts with the
// C library, which cannot skip an argument it was not told the type of.
//
// The output is a C++ source that defines the block of records the plug-in searches: a header
// record, then one record per message in increasing number order, then a 16-bit zero. A record is
// its length (16 bits, header included), its number (16 bits), a flag byte (usage class in bits 0-1,
// 0x40 when the text is UTF-16), the packed length (16 bits) and the packed text, all little-endian.
// Each text is packed from UTF-8 or from UTF-16 (whichever packs shorter) into 2-byte units of three
// base-40 digits over the character sets of toolkit/data_compressor_charsets.h, and unpacked again
// here to prove that it comes back byte for byte before anything is written.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/data_compressor_charsets.h"
#include "toolkit/unicode.h"

namespace {

using Bytes = std::vector<unsigned char>;
using namespace msgcharsets;

// The plug-in indexes at most this many records, the header included.
constexpr size_t knMaxRecords = 274;
constexpr size_t knRecordHeader = 7;
constexpr unsigned char kbyFlagUtf16 = 0x40;

struct SMessage {
    unsigned nNumber = 0;
    std::string sText;  // UTF-8, escapes resolved
    int nLine = 0;
};

[[noreturn]] void Fail(const std::string& sWhere, const std::string& sWhat) {
    std::cerr << sWhere << ": " << sWhat << "\n";
    std::exit(1);
}

int nFindInSet(int nSet, unsigned char by) {
    const unsigned char* pby = kapbyCharsets[nSet];
    for (int i = 0; i < knCharsetSize[nSet]; ++i)
        if (pby[i] == by) return i;
    return -1;
}

// ---- reading the source ---------------------------------------------------------------------------

std::string sUnescape(const std::string& sRaw, const std::string& sWhere) {
    std::string s;
    for (size_t i = 0; i < sRaw.size(); ++i) {
        if (sRaw[i] != '\\') {
            s += sRaw[i];
            continue;
        }
        if (++i == sRaw.size()) Fail(sWhere, "a backslash ends the text");
        switch (sRaw[i]) {
            case 'n':
                s += '\n';
                break;
            case 'r':
                s += '\r';
                break;
            case 't':
                s += '\t';
                break;
            case '\\':
                s += '\\';
                break;
            default:
                Fail(sWhere, std::string("unknown escape \\") + sRaw[i]);
        }
    }
    return s;
}

// Decodes well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
std::optional<std::vector<uint32_t>> oDecodeUtf8(const std::string& s) {
    std::vector<uint32_t> aCodes;
    for (size_t i = 0; i < s.size();) {
        uint32_t nCode = 0;
        const int n = UTF8_nDecodeStrict(s.data() + i, s.size() - i, nCode);
        if (n == 0) return std::nullopt;
        aCodes.push_back(nCode);
        i += static_cast<size_t>(n);
    }
    return aCodes;
}

// Inserts must be "%N$conv" with a conversion the formatter knows, numbered 1..max without a gap,
// each number always with the same conversion; "%%" is a literal percent sign.
void CheckInserts(const std::string& s, const std::string& sWhere) {
    std::map<int, std::string> mapInserts;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') continue;
        if (i + 1 < s.size() && s[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        int nNumber = 0;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9' && nNumber < 1000)
            nNumber = nNumber * 10 + (s[j++] - '0');
        if (j == i + 1 || nNumber == 0 || nNumber > 99 || j >= s.size() || s[j] != '$')
            Fail(sWhere, "an insert must be written %N$conv (N from 1 to 99), a percent sign %%");
        ++j;
        std::string sConv;
        for (const char* pszConv : {"lld", "llu", "s", "d", "u"}) {
            if (s.compare(j, std::string(pszConv).size(), pszConv) == 0) {
                sConv = pszConv;
                break;
            }
        }
        if (sConv.empty()) Fail(sWhere, "insert %" + std::to_string(nNumber) + "$ has no known conversion");
        auto [it, bNew] = mapInserts.emplace(nNumber, sConv);
        if (!bNew && it->second != sConv)
            Fail(sWhere, "insert %" + std::to_string(nNumber) + " is used with two conversions");
        i = j + sConv.size() - 1;
    }
    int nExpected = 1;
    for (const auto& [nNumber, sConv] : mapInserts) {
        if (nNumber != nExpected++)
            Fail(sWhere, "inserts must be numbered from 1 without gaps (missing %" +
                             std::to_string(nExpected - 1) + ")");
    }
}

std::vector<SMessage> aReadSource(const std::string& sPath) {
    std::ifstream clIn(sPath, std::ios::binary);
    if (!clIn) Fail(sPath, "cannot be read");
    std::vector<SMessage> aMessages;
    std::map<unsigned, int> mapSeen;
    std::string sLine;
    int nLine = 0;
    while (std::getline(clIn, sLine)) {
        ++nLine;
        const std::string sWhere = sPath + ":" + std::to_string(nLine);
        if (!sLine.empty() && sLine.back() == '\r') Fail(sWhere, "carriage return at the end of the line");
        if (sLine.empty() || sLine[0] == '#') continue;
        const size_t nTab = sLine.find('\t');
        if (nTab == std::string::npos || nTab == 0) Fail(sWhere, "expected number<TAB>text");
        unsigned nNumber = 0;
        for (size_t i = 0; i < nTab; ++i) {
            if (sLine[i] < '0' || sLine[i] > '9' || nNumber > 65535) Fail(sWhere, "bad message number");
            nNumber = nNumber * 10 + static_cast<unsigned>(sLine[i] - '0');
        }
        if (nNumber == 0 || nNumber > 65535) Fail(sWhere, "message numbers go from 1 to 65535");
        if (auto it = mapSeen.find(nNumber); it != mapSeen.end())
            Fail(sWhere, "message " + std::to_string(nNumber) + " already given on line " +
                             std::to_string(it->second));
        mapSeen[nNumber] = nLine;
        SMessage stMessage;
        stMessage.nNumber = nNumber;
        stMessage.sText = sUnescape(sLine.substr(nTab + 1), sWhere);
        stMessage.nLine = nLine;
        if (!oDecodeUtf8(stMessage.sText)) Fail(sWhere, "the text is not well-formed UTF-8");
        if (stMessage.sText.find('\0') != std::string::npos) Fail(sWhere, "the text holds a zero character");
        CheckInserts(stMessage.sText, sWhere);
        aMessages.push_back(std::move(stMessage));
    }
    return aMessages;
}

// ---- packing --------------------------------------------------------------------------------------

class CPacker {
public:
    Bytes byPack(const Bytes& byText) {
        m_byOut.clear();
        m_aUnit.clear();
        m_nSet = 0;
        for (size_t i = 0; i < byText.size();) {
            const unsigned char by = byText[i];
            if (int nPos = nFindInSet(m_nSet, by); nPos >= 0) {
                Digit(knFirstCharacter + static_cast<unsigned>(nPos));
                ++i;
                continue;
            }
            // The set that holds this byte and the longest run of the bytes after it that the
            // current set lacks: a run of two or more is worth a switch, a lone byte a shift.
            int nBestSet = -1;
            size_t nBestRun = 0;
            for (int nSet = 0; nSet < knNbCharsets; ++nSet) {
                if (nSet == m_nSet || nFindInSet(nSet, by) < 0) continue;
                size_t nRun = 0;
                while (i + nRun < byText.size() && nFindInSet(nSet, byText[i + nRun]) >= 0 &&
                       nFindInSet(m_nSet, byText[i + nRun]) < 0)
                    ++nRun;
                if (nRun > nBestRun) nBestSet = nSet, nBestRun = nRun;
            }
            if (nBestSet < 0) {
                size_t nRun = 0;
                while (i + nRun < byText.size() && nRun < 255 && !bInAnySet(byText[i + nRun])) ++nRun;
                Escape(byText.data() + i, nRun);
                i += nRun;
                continue;
            }
            if (nBestRun >= 2) {
                Digit(knFirstSwitch + static_cast<unsigned>(nBestSet));
                m_nSet = nBestSet;
            } else {
                Digit(static_cast<unsigned>(nBestSet));
            }
            Digit(knFirstCharacter + static_cast<unsigned>(nFindInSet(nBestSet, by)));
            ++i;
        }
        // A last lone digit is written as one byte; two are completed by a switch to the set
        // already current, which changes nothing.
        if (m_aUnit.size() == 1) {
            m_byOut.push_back(static_cast<unsigned char>(m_aUnit[0] + 1));
        } else if (m_aUnit.size() == 2) {
            Digit(knFirstSwitch + static_cast<unsigned>(m_nSet));
        }
        return m_byOut;
    }

private:
    static bool bInAnySet(unsigned char by) {
        for (int nSet = 0; nSet < knNbCharsets; ++nSet)
            if (nFindInSet(nSet, by) >= 0) return true;
        return false;
    }

    void Digit(unsigned nDigit) {
        m_aUnit.push_back(nDigit);
        if (m_aUnit.size() == 3) FlushUnit();
    }

    void FlushUnit() {
        const unsigned nValue =
            m_aUnit[0] * knDigitBase * knDigitBase + m_aUnit[1] * knDigitBase + m_aUnit[2];
        // v = b0 * 255 + b1 - 256 with both bytes from 1 to 255.
        const unsigned nW = nValue + 256;
        const unsigned nB0 = (nW - 1) / 255;
        m_byOut.push_back(static_cast<unsigned char>(nB0));
        m_byOut.push_back(static_cast<unsigned char>(nW - nB0 * 255));
        m_aUnit.clear();
    }

    // The escape digits belong to the fourth set: reach it with a shift unless it is current. The
    // rest of the escaping unit is ignored by the reader, so it is filled with zeros.
    void Escape(const unsigned char* pby, size_t nCount) {
        if (m_nSet != knEscapeSet) Digit(static_cast<unsigned>(knEscapeSet));
        Digit(nCount == 1 ? knEscapeOneByte : knEscapeByteRun);
        while (!m_aUnit.empty()) Digit(0);
        if (nCount > 1) m_byOut.push_back(static_cast<unsigned char>(nCount));
        m_byOut.insert(m_byOut.end(), pby, pby + nCount);
    }

    Bytes m_byOut;
    std::vector<unsigned> m_aUnit;
    int m_nSet = 0;
};

// The reading side, written again here so that a packing fault shows at build time.
std::optional<Bytes> oUnpack(const Bytes& byPacked) {
    Bytes byOut;
    int nSet = 0;
    int nShift = -1;
    size_t nPos = 0;
    while (nPos < byPacked.size()) {
        unsigned aDigits[3];
        int nDigits = 0;
        if (byPacked.size() - nPos >= 2) {
            const unsigned nB0 = byPacked[nPos], nB1 = byPacked[nPos + 1];
            if (nB0 == 0 || nB1 == 0) return std::nullopt;
            const unsigned nValue = nB0 * 255 + nB1 - 256;
            if (nValue >= knDigitBase * knDigitBase * knDigitBase) return std::nullopt;
            aDigits[0] = nValue / (knDigitBase * knDigitBase);
            aDigits[1] = nValue % (knDigitBase * knDigitBase) / knDigitBase;
            aDigits[2] = nValue % knDigitBase;
            nDigits = 3;
            nPos += 2;
        } else {
            if (byPacked[nPos] == 0 || byPacked[nPos] > knDigitBase) return std::nullopt;
            aDigits[0] = byPacked[nPos] - 1u;
            nDigits = 1;
            nPos += 1;
        }
        for (int k = 0; k < nDigits; ++k) {
            const unsigned nDigit = aDigits[k];
            if (nDigit < knFirstSwitch) {
                nShift = static_cast<int>(nDigit);
                continue;
            }
            if (nDigit < knFirstCharacter) {
                nSet = static_cast<int>(nDigit - knFirstSwitch);
                nShift = -1;
                continue;
            }
            const int nInEffect = nShift >= 0 ? nShift : nSet;
            nShift = -1;
            if (nInEffect == knEscapeSet && nDigit >= knEscapeOneByte) {
                size_t nCount = 1;
                if (nDigit == knEscapeByteRun) {
                    if (nPos >= byPacked.size()) return std::nullopt;
                    nCount = byPacked[nPos++];
                }
                if (nCount > byPacked.size() - nPos) return std::nullopt;
                byOut.insert(byOut.end(), byPacked.begin() + static_cast<std::ptrdiff_t>(nPos),
                             byPacked.begin() + static_cast<std::ptrdiff_t>(nPos + nCount));
                nPos += nCount;
                break;
            }
            const unsigned nIndex = nDigit - knFirstCharacter;
            if (nIndex >= static_cast<unsigned>(knCharsetSize[nInEffect])) return std::nullopt;
            byOut.push_back(kapbyCharsets[nInEffect][nIndex]);
        }
    }
    return byOut;
}

Bytes byUtf16(const std::vector<uint32_t>& aCodes) {
    Bytes by;
    auto Unit = [&by](uint32_t nUnit) {
        by.push_back(static_cast<unsigned char>(nUnit & 0xFF));
        by.push_back(static_cast<unsigned char>(nUnit >> 8));
    };
    for (uint32_t nCode : aCodes) {
        if (nCode < 0x10000) {
            Unit(nCode);
        } else {
            Unit(0xD800 + ((nCode - 0x10000) >> 10));
            Unit(0xDC00 + (nCode & 0x3FF));
        }
    }
    return by;
}

void PutLE16(Bytes& by, size_t n) {
    by.push_back(static_cast<unsigned char>(n & 0xFF));
    by.push_back(static_cast<unsigned char>((n >> 8) & 0xFF));
}

void AddRecord(Bytes& byBlock, unsigned nNumber, unsigned char byFlags, const Bytes& byPacked,
               const std::string& sWhere) {
    const size_t nLength = knRecordHeader + byPacked.size();
    if (nLength > 0xFFFF) Fail(sWhere, "the packed text is too long for a record");
    PutLE16(byBlock, nLength);
    PutLE16(byBlock, nNumber);
    byBlock.push_back(byFlags);
    PutLE16(byBlock, byPacked.size());
    byBlock.insert(byBlock.end(), byPacked.begin(), byPacked.end());
}

Bytes byBuildBlock(std::vector<SMessage>& aMessages, const std::string& sSource) {
    if (aMessages.size() + 1 > knMaxRecords)
        Fail(sSource, std::to_string(aMessages.size()) + " messages: the module indexes at most " +
                          std::to_string(knMaxRecords - 1));
    std::sort(aMessages.begin(), aMessages.end(),
              [](const SMessage& a, const SMessage& b) { return a.nNumber < b.nNumber; });
    Bytes byBlock;
    // The header record is never matched: number 0, no text.
    AddRecord(byBlock, 0, 0, {}, sSource);
    CPacker clPacker;
    for (const SMessage& stMessage : aMessages) {
        const std::string sWhere = sSource + ":" + std::to_string(stMessage.nLine);
        const Bytes byUtf8(stMessage.sText.begin(), stMessage.sText.end());
        const Bytes byWide = byUtf16(*oDecodeUtf8(stMessage.sText));
        Bytes byPacked = clPacker.byPack(byUtf8);
        unsigned char byFlags = 0;
        if (Bytes byPackedWide = clPacker.byPack(byWide); byPackedWide.size() < byPacked.size()) {
            byPacked = std::move(byPackedWide);
            byFlags = kbyFlagUtf16;
        }
        const auto oBack = oUnpack(byPacked);
        if (!oBack || *oBack != ((byFlags & kbyFlagUtf16) ? byWide : byUtf8))
            Fail(sWhere, "message " + std::to_string(stMessage.nNumber) + " does not unpack to its text");
        AddRecord(byBlock, stMessage.nNumber, byFlags, byPacked, sWhere);
    }
    PutLE16(byBlock, 0);
    return byBlock;
}

void WriteSource(const std::string& sPath, const std::string& sSource, const Bytes& byBlock,
                 size_t nMessages) {
    std::ostringstream clOut;
    clOut << "// Generated at build time by tools/msgpack from " << sSource << ". Do not edit.\n"
          << "#include \"toolkit/message_block.h\"\n\n"
          << "const unsigned char gabyMessageBlock39[" << byBlock.size() << "] = {";
    for (size_t i = 0; i < byBlock.size(); ++i) {
        clOut << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(byBlock[i]) << ",";
    }
    clOut << "\n};\n"
          << "const size_t gnMessageBlockSize39 = " << byBlock.size() << ";\n"
          << "const int gnMessageCount39 = " << nMessages << ";\n";
    std::ofstream clFile(sPath, std::ios::binary | std::ios::trunc);
    clFile << clOut.str();
    if (!clFile.flush()) Fail(sPath, "cannot be written");
}

// The Windows build formats messages with the system's formatter, whose inserts are written
// %1!s! where the C library's positional form is %1$s.
void ToWindowsInserts(std::vector<SMessage>& aMessages) {
    for (SMessage& stMessage : aMessages) {
        std::string& s = stMessage.sText;
        for (size_t i = 0; i + 1 < s.size(); ++i) {
            if (s[i] != '%') continue;
            size_t j = i + 1;
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
            if (j == i + 1 || j >= s.size() || s[j] != '$') {
                if (j == i + 1 && j < s.size() && s[j] == '%') ++i;  // a literal percent sign
                continue;
            }
            size_t k = j + 1;
            while (k < s.size() && ((s[k] >= 'a' && s[k] <= 'z') || (s[k] >= 'A' && s[k] <= 'Z'))) ++k;
            std::string sConversion = s.substr(j + 1, k - j - 1);
            if (sConversion == "lld") sConversion = "I64d";
            if (sConversion == "llu") sConversion = "I64u";
            s = s.substr(0, j) + "!" + sConversion + "!" + s.substr(k);
            i = j + sConversion.size() + 1;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool bWindowsInserts = argc == 4 && std::string(argv[3]) == "--windows-inserts";
    if (argc != 3 && !bWindowsInserts) {
        std::cerr << "usage: msgpack MESSAGES.tsv OUTPUT.cpp [--windows-inserts]\n";
        return 2;
    }
    std::vector<SMessage> aMessages = aReadSource(argv[1]);
    if (bWindowsInserts) ToWindowsInserts(aMessages);
    const Bytes byBlock = byBuildBlock(aMessages, argv[1]);
    const std::string sSource = argv[1];
    WriteSource(argv[2], sSource.substr(sSource.find_last_of('/') + 1), byBlock, aMessages.size());
    return 0;
}
