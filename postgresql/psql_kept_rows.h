// The rows of a result read into memory ahead of the program, kept compactly: one row after another
// in large blocks, each row its values' lengths (4 bytes each, NULL marked) followed by its values,
// each with a terminator. Kept so, a row costs its values and 4 bytes more per value, less than the
// client library's own result holding the same rows, and far less than one library result per row.
//
// Rows are taken in the order they were added; a block whose rows have all been taken is freed at
// once, so the memory held shrinks as the program reads on. The row taken last stays readable until
// the next is taken or the rows are cleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class CPSQLKeptRows {
public:
    // One value of a row: its text (terminated) or null for NULL, and its length.
    struct STValue {
        const char* pszText = nullptr;
        uint32_t nLength = 0;
    };

    CPSQLKeptRows() = default;
    CPSQLKeptRows(const CPSQLKeptRows&) = delete;
    CPSQLKeptRows& operator=(const CPSQLKeptRows&) = delete;

    // Adds a row of nColumns values (a null text is NULL). Every row of the store has the same number
    // of values. False, with nothing added, when memory runs short or a value is too long to keep.
    bool bAdd(const STValue* pstValues, int nColumns);

    // Rows added and not taken yet.
    size_t nCount() const { return m_nRows - m_nTaken; }
    // Takes the next row; false when none is left.
    bool bTakeNext();
    // The values of the row taken last.
    const STValue* pstGetRow() const { return m_vecRow.data(); }
    int nGetColumns() const { return m_nColumns; }

    // Every row let go.
    void Clear();
    // The memory the blocks hold, in bytes.
    size_t nGetBytes() const { return m_nBytes; }

    // The size of a block; a row longer than that has a block of its own.
    static constexpr size_t knBlockSize = 64 * 1024;

private:
    struct STBlock {
        std::unique_ptr<char[]> pby;
        size_t nSize = 0;
        size_t nUsed = 0;
    };

    std::deque<STBlock> m_dqBlocks;
    int m_nColumns = 0;
    size_t m_nRows = 0;
    size_t m_nTaken = 0;
    size_t m_nBytes = 0;
    // Where the next row to take begins, in the first block.
    size_t m_nReadAt = 0;
    std::vector<STValue> m_vecRow;
};
