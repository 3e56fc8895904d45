// The module's packed message table: every message of the readable source comes back exactly, the
// lookup and its index, and the unpacking of sound and corrupt packed texts.
#include <gtest/gtest.h>

#include "common/message_inserts.h"
#include "common/wide_text.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "toolkit/data_compressor.h"
#include "toolkit/error_table.h"
#include "toolkit/message_block.h"
#include "toolkit/message_table.h"
#include "toolkit/messages.h"

namespace {

struct SSourceMessage {
    unsigned nNumber;
    std::wstring sText;
};

// Reads toolkit/messages.tsv the way its header describes it, independently of the packer.
std::vector<SSourceMessage> aReadSource() {
    std::ifstream clIn(std::string(PGN_SOURCE_DIR) + "/toolkit/messages.tsv", std::ios::binary);
    std::vector<SSourceMessage> aMessages;
    std::string sLine;
    while (std::getline(clIn, sLine)) {
        if (sLine.empty() || sLine[0] == '#') continue;
        const size_t nTab = sLine.find('\t');
        std::string sText;
        for (size_t i = nTab + 1; i < sLine.size(); ++i) {
            if (sLine[i] == '\\' && i + 1 < sLine.size()) {
                const char c = sLine[++i];
                sText += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
            } else {
                sText += sLine[i];
            }
        }
        // UTF-8, decoded here whatever the C library's locale; the inserts in the form the
        // system's message formatting reads, as the table holds them.
        std::wstring sWide;
        for (size_t i = 0; i < sText.size();) {
            const auto c = static_cast<unsigned char>(sText[i]);
            const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            uint32_t nCode = n == 1 ? c : c & (0x3F >> (n - 1));
            for (size_t k = 1; k < n && i + k < sText.size(); ++k)
                nCode = (nCode << 6) | (static_cast<unsigned char>(sText[i + k]) & 0x3F);
            sWide += pgntest::sWide({nCode});
            i += n;
        }
        aMessages.push_back({static_cast<unsigned>(std::stoul(sLine.substr(0, nTab))),
                             pgntest::sMessage(sWide.c_str())});
    }
    return aMessages;
}

// The runtime's loader is installed for the whole test program; these tests read the module's own
// table alone.
class ModuleTable : public ::testing::Test {
protected:
    void SetUp() override {
        m_pfnSaved = gpfnLoadStringZTM;
        DLLRES_SetLoadStringZTM(nullptr);
    }
    void TearDown() override { DLLRES_SetLoadStringZTM(m_pfnSaved); }

    PFN_LoadStringZTM m_pfnSaved = nullptr;
};

TEST_F(ModuleTable, EveryMessageOfTheSourceComesBackExactly) {
    const std::vector<SSourceMessage> aSource = aReadSource();
    ASSERT_EQ(static_cast<int>(aSource.size()), gnMessageCount39);
    std::vector<wchar_t> aBuffer(4096);
    for (const SSourceMessage& stMessage : aSource) {
        SCOPED_TRACE(stMessage.nNumber);
        const int nLength = DLLRES_nLoadString(&gstMyModuleInfo39, stMessage.nNumber, aBuffer.data(),
                                               static_cast<int>(aBuffer.size()));
        EXPECT_EQ(nLength, static_cast<int>(stMessage.sText.size()));
        EXPECT_EQ(std::wstring(aBuffer.data()), stMessage.sText);

        STRessourceModule stRessource{stMessage.nNumber, 0, nullptr, 0, 0, -1};
        ASSERT_EQ(bGetResAnsi39(stRessource), 1);
        wchar_t* pszText = CDataCompressor::s_pszDeCompress(stRessource);
        ASSERT_NE(pszText, nullptr);
        EXPECT_EQ(std::wstring(pszText), stMessage.sText);
        std::free(pszText);
    }
}

TEST_F(ModuleTable, LooksUpOnlyTheNumbersItHolds) {
    wchar_t aszBuffer[64];
    // The header record (number 0), gaps of the list, numbers past the last one, and a number whose
    // low 16 bits are those of a message.
    for (unsigned nId : {0u, 1u, 8049u, 25005u, 28102u, 28995u, 65535u, 28437u + 65536u}) {
        SCOPED_TRACE(nId);
        aszBuffer[0] = L'x';
        EXPECT_EQ(DLLRES_nLoadString(&gstMyModuleInfo39, nId, aszBuffer, 64), 0);
        EXPECT_EQ(aszBuffer[0], L'\0');
        EXPECT_EQ(DLLRES_nGetUtilisation(&gstMyModuleInfo39, nId), -1);
    }
    // The first and last records of the block.
    EXPECT_GT(DLLRES_nLoadString(&gstMyModuleInfo39, 8050, aszBuffer, 64), 0);
    EXPECT_GT(DLLRES_nLoadString(&gstMyModuleInfo39, 28994, aszBuffer, 64), 0);
    EXPECT_EQ(DLLRES_nLoadString(nullptr, 28437, aszBuffer, 64), 0);
}

TEST_F(ModuleTable, ShortBufferReceivesTheStartOfTheText) {
    // 28437 has 24 characters.
    struct SCase {
        int nCapacity;
        int nExpected;
        const wchar_t* pszText;
    };
    for (const SCase& stCase : {SCase{10, 9, L"Opération"}, SCase{24, 23, L"Opération non supportée"},
                                SCase{25, 24, L"Opération non supportée."}, SCase{1, 0, L""}}) {
        SCOPED_TRACE(stCase.nCapacity);
        std::vector<wchar_t> aBuffer(static_cast<size_t>(stCase.nCapacity) + 1, L'#');
        EXPECT_EQ(DLLRES_nLoadString(&gstMyModuleInfo39, 28437, aBuffer.data(), stCase.nCapacity),
                  stCase.nExpected);
        EXPECT_EQ(std::wstring(aBuffer.data()), stCase.pszText);
        EXPECT_EQ(aBuffer[static_cast<size_t>(stCase.nCapacity)], L'#') << "written past the capacity";
    }
    wchar_t szUntouched[] = L"abc";
    EXPECT_EQ(DLLRES_nLoadString(&gstMyModuleInfo39, 28437, szUntouched, 0), 0);
    EXPECT_EQ(std::wstring(szUntouched), L"abc");
    EXPECT_EQ(DLLRES_nLoadString(&gstMyModuleInfo39, 28437, nullptr, 10), 0);
}

TEST(MessageTableIndex, HoldsEveryRecordOfTheModule) {
    const CMessageTableIndex& clIndex = clGetMessageTableIndex39();
    ASSERT_TRUE(clIndex.bIsBuilt());
    EXPECT_EQ(clIndex.nGetRecordCount(), gnMessageCount39 + 1);
    EXPECT_LE(clIndex.nGetRecordCount(), CMessageTableIndex::knMaxRecords);
}

// A block of records numbered 1..n with one-byte texts, for the limits of the index.
std::vector<unsigned char> abyBlock(unsigned nRecords) {
    std::vector<unsigned char> aby = {7, 0, 0, 0, 0, 0, 0};
    for (unsigned n = 1; n <= nRecords; ++n) {
        const unsigned char byFlags = static_cast<unsigned char>(n % 4 | (n % 2 ? 0x40 : 0));
        aby.insert(aby.end(), {8, 0, static_cast<unsigned char>(n & 0xFF), static_cast<unsigned char>(n >> 8),
                               byFlags, 1, 0, 9});
    }
    aby.insert(aby.end(), {0, 0});
    return aby;
}

TEST(MessageTableIndex, KeepsAtMost274RecordsAndNeverReadsPastTheBlock) {
    const std::vector<unsigned char> aby = abyBlock(300);
    CMessageTableIndex clIndex;
    clIndex.Build(aby.data(), aby.size());
    EXPECT_EQ(clIndex.nGetRecordCount(), 274);
    STRessourceModule st{273, 0, nullptr, 0, 0, -1};
    ASSERT_TRUE(clIndex.bFind(st));
    EXPECT_EQ(st.pbyData[0], 9);
    EXPECT_EQ(st.nLength, 1);
    EXPECT_EQ(st.nUtilisation, 1);
    EXPECT_EQ(st.nEncoding, RESSOURCE_ENCODING_UTF16);
    st.nId = 272;
    ASSERT_TRUE(clIndex.bFind(st));
    EXPECT_EQ(st.nUtilisation, 0);
    EXPECT_EQ(st.nEncoding, RESSOURCE_ENCODING_UTF8);
    st.nId = 274;
    EXPECT_FALSE(clIndex.bFind(st));

    // A record whose length runs past the block, or whose text runs past the record, ends the walk.
    std::vector<unsigned char> abyCut = abyBlock(5);
    abyCut[7 + 3 * 8] = 200;
    clIndex.Build(abyCut.data(), abyCut.size());
    EXPECT_EQ(clIndex.nGetRecordCount(), 4);
    std::vector<unsigned char> abyLong = abyBlock(5);
    abyLong[7 + 2 * 8 + 5] = 2;
    clIndex.Build(abyLong.data(), abyLong.size());
    EXPECT_EQ(clIndex.nGetRecordCount(), 3);
    // A block without its terminating zero.
    clIndex.Build(aby.data(), 7 + 8 * 10);
    EXPECT_EQ(clIndex.nGetRecordCount(), 11);
}

// ---- unpacking ------------------------------------------------------------------------------------

// Packs bytes one by one the simplest way: a shift into the set that holds the byte, or a one-byte
// escape. Built on the packing-side helpers, so it also checks that they agree with the reader.
std::vector<unsigned char> abyPackSimply(const std::vector<unsigned char>& abyText) {
    const CDataCompressor cl;
    std::vector<unsigned> aDigits;
    std::vector<unsigned char> abyOut;
    auto Flush = [&] {
        while (aDigits.size() % 3) aDigits.push_back(0);
        for (size_t i = 0; i < aDigits.size(); i += 3) {
            const unsigned nW = aDigits[i] * 1600 + aDigits[i + 1] * 40 + aDigits[i + 2] + 256;
            const unsigned nB0 = (nW - 1) / 255;
            abyOut.push_back(static_cast<unsigned char>(nB0));
            abyOut.push_back(static_cast<unsigned char>(nW - nB0 * 255));
        }
        aDigits.clear();
    };
    for (unsigned char by : abyText) {
        bool bDone = false;
        for (int nSet = 0; nSet < 4 && !bDone; ++nSet) {
            const uint32_t nValue = cl._nGetValue(by, nSet);
            if (nValue == 0xFFFFFFFF) continue;
            aDigits.push_back(static_cast<unsigned>(nSet));
            aDigits.push_back(nValue);
            bDone = true;
        }
        if (!bDone) {
            aDigits.push_back(3);
            aDigits.push_back(38);
            Flush();
            abyOut.push_back(by);
        }
    }
    Flush();
    return abyOut;
}

std::vector<unsigned char> abyUtf16(const std::u16string& s) {
    std::vector<unsigned char> aby;
    for (char16_t c : s) {
        aby.push_back(static_cast<unsigned char>(c & 0xFF));
        aby.push_back(static_cast<unsigned char>(c >> 8));
    }
    return aby;
}

TEST(CDataCompressor, UnpacksUtf16TextsWithSurrogatesAndZeroBytes) {
    // U+1F600 as a surrogate pair; every high byte of the Latin letters is a zero, which no set holds.
    const std::vector<unsigned char> abyPacked = abyPackSimply(abyUtf16(u"Ça coûte 5 € \U0001F600 !"));
    const STRessourceModule st{
        1, 0, abyPacked.data(), static_cast<int>(abyPacked.size()), RESSOURCE_ENCODING_UTF16, 0};
    wchar_t aszOut[64];
    int nCapacity = 64;
    EXPECT_EQ(CDataCompressor::s_nDeCompress(aszOut, &nCapacity, st), CDataCompressor::DECOMPRESS_OK);
    EXPECT_EQ(std::wstring(aszOut), L"Ça coûte 5 € \U0001F600 !");
    EXPECT_EQ(nCapacity, pgntest::kWideIsUTF16 ? 17 : 16);  // wide characters: the pair is two in UTF-16

    // Wide output cut to capacity - 1 characters.
    nCapacity = 5;
    EXPECT_EQ(CDataCompressor::s_nDeCompress(aszOut, &nCapacity, st), CDataCompressor::DECOMPRESS_TRUNCATED);
    EXPECT_EQ(std::wstring(aszOut), L"Ça c");
    EXPECT_EQ(nCapacity, 4);
}

TEST(CDataCompressor, ByteOutputStopsAtTheCapacityAndCountsOn) {
    const std::string sText = "Charset : UTF-8 ~ 100%";
    const std::vector<unsigned char> abyPacked = abyPackSimply({sText.begin(), sText.end()});
    const CDataCompressor cl;
    std::vector<unsigned char> abyOut(64, 0xEE);
    int nCapacity = 64;
    EXPECT_EQ(cl.nDeCompress(abyOut.data(), &nCapacity, abyPacked.data(), static_cast<int>(abyPacked.size())),
              CDataCompressor::DECOMPRESS_OK);
    EXPECT_EQ(nCapacity, static_cast<int>(sText.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(abyOut.data())), sText);

    // Exactly room for the text and its terminator, then one byte less.
    for (int nRoom : {static_cast<int>(sText.size()) + 1, static_cast<int>(sText.size())}) {
        std::fill(abyOut.begin(), abyOut.end(), 0xEE);
        nCapacity = nRoom;
        const int nResult =
            cl.nDeCompress(abyOut.data(), &nCapacity, abyPacked.data(), static_cast<int>(abyPacked.size()));
        EXPECT_EQ(nResult, nRoom > static_cast<int>(sText.size()) ? CDataCompressor::DECOMPRESS_OK
                                                                  : CDataCompressor::DECOMPRESS_TRUNCATED);
        EXPECT_EQ(nCapacity, static_cast<int>(sText.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(abyOut.data())),
                  sText.substr(0, static_cast<size_t>(nRoom) - 1));
        EXPECT_EQ(abyOut[static_cast<size_t>(nRoom)], 0xEE);
    }
}

TEST(CDataCompressor, DigitsOfUnitsShiftsSwitchesAndTheLastLoneByte) {
    const CDataCompressor cl;
    auto Unit = [](unsigned d0, unsigned d1, unsigned d2) {
        const unsigned nW = d0 * 1600 + d1 * 40 + d2 + 256;
        const unsigned nB0 = (nW - 1) / 255;
        return std::vector<unsigned char>{static_cast<unsigned char>(nB0),
                                          static_cast<unsigned char>(nW - nB0 * 255)};
    };
    auto Join = [](std::initializer_list<std::vector<unsigned char>> a) {
        std::vector<unsigned char> aby;
        for (const auto& v : a) aby.insert(aby.end(), v.begin(), v.end());
        return aby;
    };
    const unsigned nA = cl._nGetValue('a', 0), nB = cl._nGetValue('b', 0), nCapA = cl._nGetValue('A', 1);
    const unsigned nOne = cl._nGetValue('1', 2), nTab = cl._nGetValue('\t', 3);
    struct SCase {
        const char* pszName;
        std::vector<unsigned char> abyPacked;
        std::string sExpected;
    };
    const SCase aCases[] = {
        {"plain", Unit(nA, nB, nA), "aba"},
        // A shift takes one character from its set, the current set then applies again.
        {"shift", Join({Unit(1, nCapA, nA)}), "Aa"},
        // A switch lasts; the single final byte is one digit plus one.
        {"switch and lone byte", Join({Unit(6, nOne, nOne), {static_cast<unsigned char>(nOne + 1)}}), "111"},
        {"set 3 characters", Unit(3, nTab, nA), "\ta"},
        // A run escape copies the counted raw bytes and skips the rest of its unit.
        {"run escape", Join({Unit(3, 39, nB), {3, 'x', 0, 'y'}, Unit(nA, 4, nA)}), std::string("x\0yaa", 5)},
        {"empty", {}, ""},
    };
    for (const SCase& stCase : aCases) {
        SCOPED_TRACE(stCase.pszName);
        unsigned char abyOut[32];
        int nCapacity = 32;
        ASSERT_EQ(cl.nDeCompress(abyOut, &nCapacity, stCase.abyPacked.data(),
                                 static_cast<int>(stCase.abyPacked.size())),
                  CDataCompressor::DECOMPRESS_OK);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(abyOut), static_cast<size_t>(nCapacity)),
                  stCase.sExpected);
    }
}

TEST(CDataCompressor, CorruptPackedTextsFail) {
    const CDataCompressor cl;
    struct SCase {
        const char* pszName;
        std::vector<unsigned char> abyPacked;
        int nExpected;
    };
    // (3, 38, 0) is the unit 3 * 1600 + 38 * 40 + 256 = 6576 = 25 * 255 + 201; (3, 39, 0) is 6616.
    const SCase aCases[] = {
        {"zero first byte", {0, 12}, CDataCompressor::DECOMPRESS_BAD_UNIT},
        {"zero second byte", {12, 0}, CDataCompressor::DECOMPRESS_BAD_UNIT},
        {"zero lone byte", {0}, CDataCompressor::DECOMPRESS_BAD_UNIT},
        {"unit above 39.39.39", {255, 255}, CDataCompressor::DECOMPRESS_BAD_UNIT},
        {"lone byte above 40", {41}, CDataCompressor::DECOMPRESS_BAD_UNIT},
        {"byte escape at the end", {25, 201}, CDataCompressor::DECOMPRESS_BAD_ESCAPE},
        {"run escape without its count", {25, 241}, CDataCompressor::DECOMPRESS_BAD_ESCAPE},
        {"run escape past the end", {25, 241, 4, 'a', 'b'}, CDataCompressor::DECOMPRESS_BAD_ESCAPE},
    };
    for (const SCase& stCase : aCases) {
        SCOPED_TRACE(stCase.pszName);
        unsigned char abyOut[16];
        int nCapacity = 16;
        EXPECT_EQ(cl.nDeCompress(abyOut, &nCapacity, stCase.abyPacked.data(),
                                 static_cast<int>(stCase.abyPacked.size())),
                  stCase.nExpected);
        const STRessourceModule st{
            1, 0, stCase.abyPacked.data(), static_cast<int>(stCase.abyPacked.size()), RESSOURCE_ENCODING_UTF8,
            0};
        EXPECT_EQ(CDataCompressor::s_pszDeCompress(st), nullptr);
    }
}

// A module description whose table hands out one corrupt packed text for every number.
const unsigned char gabyCorrupt[] = {25, 241, 4, 'a'};
int bGetResCorrupt(STRessourceModule& st) {
    st.pbyData = gabyCorrupt;
    st.nLength = sizeof(gabyCorrupt);
    st.nEncoding = RESSOURCE_ENCODING_UTF8;
    st.nUtilisation = 2;
    return 1;
}

TEST_F(ModuleTable, CorruptMessageLoadsAsNothing) {
    _stMyModuleInfo stInfo = gstMyModuleInfo39;
    stInfo.pfbGetRessource = bGetResCorrupt;
    wchar_t aszBuffer[16] = L"untouched";
    EXPECT_EQ(DLLRES_nLoadString(&stInfo, 28437, aszBuffer, 16), 0);
    EXPECT_EQ(aszBuffer[0], L'\0');
    EXPECT_EQ(DLLRES_nGetUtilisation(&stInfo, 28437), 2);
}

TEST(CDataCompressor, PackingSideHelpers) {
    const CDataCompressor cl;
    for (int nShift = 0; nShift < 8; ++nShift) EXPECT_EQ(cl._nGetCharset(nShift), nShift % 4);
    EXPECT_EQ(cl._nGetCharset(8), -1);
    EXPECT_EQ(cl._nGetCharset(-1), -1);
    for (int nSet = 0; nSet < 4; ++nSet) EXPECT_EQ(cl._nGetCharsetSwitch(nSet), 4 + nSet);
    EXPECT_EQ(cl._nGetCharsetSwitch(4), 8);
    EXPECT_EQ(cl._nGetCharsetSwitch(-1), 8);
    // The first and last entries of a set, a byte no set holds, a set that does not exist.
    EXPECT_EQ(cl._nGetValue(' ', 0), 8u);
    EXPECT_EQ(cl._nGetValue(0xC3, 0), 39u);
    EXPECT_EQ(cl._nGetValue(0xE2, 3), 37u);
    EXPECT_EQ(cl._nGetValue('@', 0), 0xFFFFFFFFu);
    EXPECT_EQ(cl._nGetValue('a', 1), 0xFFFFFFFFu);
    EXPECT_EQ(cl._nGetValue('a', 4), 0xFFFFFFFFu);
}

}  // namespace
