// How each value of a result row reaches its record slot, worked out once per result description
// rather than asked of the column, the statement and the back end for every value.
//
// For each column of the record the plan knows its column of the result and whether the back end
// reads that column as its bare server text. Such values are taken from the row in one call of the
// back end, written into their slots by CNAFastValue along the column's road (what its variant's slot
// takes, worked out at its first value) or, when it declines, the general conversion, and their defined bits set directly: exactly what the column's bSetValueFromDB does. Every other
// column (memos, booleans, binary strings, a column the plan does not know) still goes through
// bSetValueFromDB.
//
// The plan holds a reference on the record and on each column it knows, so that a column seen again
// at the same address is the same column; it is built anew when the result's description id, the
// record or any of its columns change.
#pragma once

#include <cstdint>
#include <vector>

#include "statement/fast_value_parse.h"
#include "statement/statement_sql.h"

class CNAColumn;
class CNAError;
class CNAKQRecord;
class CNARecord;
class CNAStatement;

class CNARowPlan {
public:
    CNARowPlan() = default;
    CNARowPlan(const CNARowPlan&) = delete;
    CNARowPlan& operator=(const CNARowPlan&) = delete;
    ~CNARowPlan();

    // The current row of pclSQL into the record's columns, in their order, up to the first composite
    // key (or memo that is one); what calling each column's bSetValueFromDB in turn answers. The server's
    // texts the record keeps of the row's values go with them (KeepServerTexts).
    int bFillRecord(CNAStatement* pclStatement, CNAStatementSQL* pclSQL, CNARecord* pclRecord,
                    CNAError* pclError);

    // Forgets everything (the references held are let go).
    void Clear();

    // The server's texts of the record's columns whose items hold their values otherwise
    // (CNAConnectionDescription::bKeepsServerText), for the keys and their components, taken from the
    // current row of pclSQL into the record's current value; none kept for a record of no such column.
    void KeepServerTexts(CNAStatementSQL* pclSQL, CNARecord* pclRecord);
    bool bKeepsServerTexts() const { return m_bKeepsTexts != 0; }

private:
    static constexpr STServerText s_stNoText{nullptr, 0, 1, 0, 0};

    struct STColumn {
        CNAColumn* pclColumn = nullptr;  // one reference held
        int32_t nResultColumn = -1;      // the result's column, also the item's defined bit
        int32_t nText = -1;              // the index among the texts asked per row, -1 for bSetValueFromDB
        // Its text among those asked per row; for bSetValueFromDB a text that is always NULL.
        const STServerText* pstText = &s_stNoText;
        // The byte and bit of its defined flag (from nResultColumn), as CNAKQRecord::SetFlagDefined
        // finds them.
        uint32_t nFlagByte = 0;
        unsigned char byFlagMask = 0;
        CNAFastValue::STRoad stRoad;  // how its texts go into its slot
    };

    // 0 when memory ran short: the plan then stays stale and every value is read as ever.
    int _bBuild(CNAStatementSQL* pclSQL, CNARecord* pclRecord);
    void _PlanKeptTexts(CNARecord* pclRecord);
    // The values of bFillRecord.
    inline int _bFillValues(CNAStatement* pclStatement, CNAStatementSQL* pclSQL, CNARecord* pclRecord,
                            CNAError* pclError);
    // The text of a result column the plan does not take with the row's others.
    [[gnu::noinline]] static int _bServerTextAlone(CNAStatementSQL* pclSQL, int32_t nResultColumn,
                                                   STServerText* pst);
    // Column i of the row as each column of the record is read: by its road when the plan knows it
    // (bTexts), else through bSetValueFromDB. 1 for the next column, 0 when it failed (the error
    // given), -1 when the row's fill ends before it.
    int _nFillColumn(CNAStatement* pclStatement, CNARecord* pclRecord, int i, int bTexts, unsigned nCodePage,
                     CNAKQRecord* pclKQ, CNAError* pclError);
    // The record buffer's defined flags when every column the plan knows has its bit there, as
    // CNAKQRecord::SetFlagDefined finds it; null otherwise.
    unsigned char* _pbyPlannedFlags(CNAKQRecord* pclKQ) const;

    int32_t m_bStale = 1;
    uint64_t m_nDescriptionId = 0;
    CNARecord* m_pclRecord = nullptr;  // one reference held
    int32_t m_nRecordColumns = 0;
    uint32_t m_nFlagBytesNeeded = 0;  // the defined flags' bytes the planned columns reach
    std::vector<STColumn> m_vecColumns;
    std::vector<int32_t> m_vecTextColumns;
    // m_vecTextColumns holds distinct columns, each below its count.
    int32_t m_bTextsEveryColumn = 0;
    std::vector<STServerText> m_vecTexts;
    // The columns whose server texts a record read keeps: the result's column, the text among those
    // asked per row (-1: asked alone), and the item's slot in the record's block.
    struct STKept {
        int32_t nResultColumn = -1;
        int32_t nText = -1;
        uint32_t nOffset = 0;
        uint32_t nSize = 0;
        // Texts of a digit first and no longer than this the item holds as they are.
        uint32_t nPlain = 0;
    };
    std::vector<STKept> m_vecKept;
    // The texts were taken for the row being filled (bFillRecord's call of the back end).
    int32_t m_bRowTexts = 0;
    // m_vecKept holds a column; one whose item holds some of its values as they are (STKept::nPlain).
    int32_t m_bKeepsTexts = 0;
    int32_t m_bPlainTexts = 0;
};
