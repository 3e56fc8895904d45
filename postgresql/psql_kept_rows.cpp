/*
 * Stores rows back to back in a queue of blocks: bAdd appends to the last block, bTakeNext reads
 * from the first. bAdd does its checks and allocations before it writes or counts anything, so a
 * refused row leaves the stored rows as they were. bTakeNext copies no text; it points m_vecRow
 * into the block, which is why that block is released only on a later call.
 */
#include "postgresql/psql_kept_rows.h"

#include <cstring>
#include <limits>
#include <new>

namespace {

// The length written for a NULL value; no value is that long.
constexpr uint32_t knNull = std::numeric_limits<uint32_t>::max();

}  // namespace

bool CPSQLKeptRows::bAdd(const STValue* pstValues, int nColumns) {
    // bTakeNext finds a row's texts through the single m_nColumns, so the column count may change
    // only when no row is waiting.
    if (nColumns < 0 || (m_nRows > m_nTaken && nColumns != m_nColumns)) return false;
    // For the two values "ab" and NULL this comes to 11 bytes: two 4-byte lengths, then "ab" and
    // its terminator.
    size_t nSize = sizeof(uint32_t) * static_cast<size_t>(nColumns);
    for (int c = 0; c < nColumns; ++c) {
        if (pstValues[c].pszText == nullptr) continue;
        if (pstValues[c].nLength >= knNull) return false;
        nSize += static_cast<size_t>(pstValues[c].nLength) + 1;
    }
    try {
        if (m_vecRow.size() < static_cast<size_t>(nColumns)) m_vecRow.resize(static_cast<size_t>(nColumns));
        if (m_dqBlocks.empty() || m_dqBlocks.back().nSize - m_dqBlocks.back().nUsed < nSize) {
            STBlock stBlock;
            stBlock.nSize = nSize > knBlockSize ? nSize : knBlockSize;
            stBlock.pby.reset(new char[stBlock.nSize]);
            m_dqBlocks.push_back(std::move(stBlock));
            m_nBytes += m_dqBlocks.back().nSize;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    STBlock& stBlock = m_dqBlocks.back();
    char* p = stBlock.pby.get() + stBlock.nUsed;
    for (int c = 0; c < nColumns; ++c) {
        const uint32_t n = pstValues[c].pszText != nullptr ? pstValues[c].nLength : knNull;
        // Rows follow texts of any length, so p may be unaligned for a uint32_t; hence memcpy.
        std::memcpy(p, &n, sizeof n);
        p += sizeof n;
    }
    for (int c = 0; c < nColumns; ++c) {
        if (pstValues[c].pszText == nullptr) continue;
        std::memcpy(p, pstValues[c].pszText, pstValues[c].nLength);
        p += pstValues[c].nLength;
        *p++ = 0;
    }
    stBlock.nUsed += nSize;
    m_nColumns = nColumns;
    ++m_nRows;
    return true;
}

bool CPSQLKeptRows::bTakeNext() {
    if (nCount() == 0) return false;
    // The block of the row taken before is let go once every row of it has been taken.
    if (m_nReadAt == m_dqBlocks.front().nUsed && m_dqBlocks.size() > 1) {
        // The next row starts the following block. A sole block is kept even when read through,
        // since bAdd may append at that point.
        m_nBytes -= m_dqBlocks.front().nSize;
        m_dqBlocks.pop_front();
        m_nReadAt = 0;
    }
    const char* p = m_dqBlocks.front().pby.get() + m_nReadAt;
    const char* pszText = p + sizeof(uint32_t) * static_cast<size_t>(m_nColumns);
    for (int c = 0; c < m_nColumns; ++c) {
        uint32_t n = 0;
        std::memcpy(&n, p + sizeof n * static_cast<size_t>(c), sizeof n);
        STValue& stValue = m_vecRow[static_cast<size_t>(c)];
        // A NULL stored no bytes, so pszText stays where it is for the next value.
        if (n == knNull) {
            stValue.pszText = nullptr;
            stValue.nLength = 0;
        } else {
            stValue.pszText = pszText;
            stValue.nLength = n;
            pszText += static_cast<size_t>(n) + 1;
        }
    }
    m_nReadAt = static_cast<size_t>(pszText - m_dqBlocks.front().pby.get());
    ++m_nTaken;
    return true;
}

void CPSQLKeptRows::Clear() {
    m_dqBlocks.clear();
    m_nColumns = 0;
    m_nRows = 0;
    m_nTaken = 0;
    m_nBytes = 0;
    m_nReadAt = 0;
}
