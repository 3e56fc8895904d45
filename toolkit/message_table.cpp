#include "toolkit/message_table.h"

#include <mutex>

#include "toolkit/message_block.h"

namespace {

constexpr uint32_t knRecordHeader = 7;

uint32_t nLE16(const unsigned char* pby) {
    return static_cast<uint32_t>(pby[0]) | (static_cast<uint32_t>(pby[1]) << 8);
}

constexpr unsigned char kbyFlagUtf16 = 0x40;
constexpr unsigned char kbyUtilisationMask = 0x03;

}  // namespace

void CMessageTableIndex::Build(const unsigned char* pbyBlock, size_t nBlockSize) {
    m_pbyBlock = pbyBlock;
    m_nRecords = 0;
    size_t nOffset = 0;
    while (m_nRecords < knMaxRecords && nOffset + 2 <= nBlockSize) {
        const uint32_t nLength = nLE16(pbyBlock + nOffset);
        if (nLength == 0) break;
        if (nLength < knRecordHeader || nLength > nBlockSize - nOffset) break;
        if (knRecordHeader + nLE16(pbyBlock + nOffset + 5) > nLength) break;
        m_anOffsets[m_nRecords++] = static_cast<uint32_t>(nOffset);
        nOffset += nLength;
    }
}

bool CMessageTableIndex::bFind(STRessourceModule& stRessource) const {
    // Record numbers are 16 bits wide: a larger number is in no table, and must not match the
    // record whose number equals its low half.
    if (m_pbyBlock == nullptr || stRessource.nId > 0xFFFF) return false;
    int nLow = 1;
    int nHigh = m_nRecords - 1;
    while (nLow <= nHigh) {
        const int nMiddle = nLow + (nHigh - nLow) / 2;
        const unsigned char* pbyRecord = m_pbyBlock + m_anOffsets[nMiddle];
        const uint32_t nNumber = nLE16(pbyRecord + 2);
        if (nNumber == stRessource.nId) {
            const unsigned char byFlags = pbyRecord[4];
            stRessource.pbyData = pbyRecord + knRecordHeader;
            stRessource.nLength = static_cast<int>(nLE16(pbyRecord + 5));
            stRessource.nEncoding =
                (byFlags & kbyFlagUtf16) ? RESSOURCE_ENCODING_UTF16 : RESSOURCE_ENCODING_UTF8;
            stRessource.nUtilisation = byFlags & kbyUtilisationMask;
            return true;
        }
        if (nNumber < stRessource.nId) {
            nLow = nMiddle + 1;
        } else {
            nHigh = nMiddle - 1;
        }
    }
    return false;
}

const CMessageTableIndex& clGetMessageTableIndex39() {
    // Built once for the life of the module; the message service builds it at start-up, and the
    // once-flag keeps a first lookup from another thread from racing with that.
    static CMessageTableIndex s_clIndex;
    static std::once_flag s_clBuilt;
    std::call_once(s_clBuilt, [] { s_clIndex.Build(gabyMessageBlock39, gnMessageBlockSize39); });
    return s_clIndex;
}

int bGetResAnsi39(STRessourceModule& stRessource) {
    return clGetMessageTableIndex39().bFind(stRessource) ? 1 : 0;
}
