/*
 * Fills a record from the current result row by decisions that _bBuild works out once and later
 * rows reuse. bFillRecord lets _bFillValues rebuild a stale plan, fetch the planned texts in one
 * call and write the columns, quickly where it can and through _nFillColumn otherwise; then it
 * keeps the server texts that the items do not hold as they are. m_vecTexts is shared by these
 * steps, and the planned columns point into it, so it must not be resized between builds. When a
 * build fails, the plan stays stale and the columns read themselves.
 */
#include "statement/row_plan.h"

#include <algorithm>
#include <new>
#include <typeinfo>

#include "access/record.h"
#include "driver/connection_description.h"
#include "statement/convert_variant.h"
#include "statement/fast_value_parse.h"
#include "statement/kq_record.h"
#include "statement/na_column.h"
#include "statement/sql_column.h"
#include "statement/statement.h"

CNARowPlan::~CNARowPlan() {
    Clear();
}

void CNARowPlan::Clear() {
    for (STColumn& stColumn : m_vecColumns) CInterf::_Release(stColumn.pclColumn);
    m_vecColumns.clear();
    m_vecTextColumns.clear();
    m_bTextsEveryColumn = 0;
    m_vecTexts.clear();
    m_vecKept.clear();
    m_bRowTexts = 0;
    m_bKeepsTexts = 0;
    m_bPlainTexts = 0;
    CInterf::_Release(m_pclRecord);
    m_pclRecord = nullptr;
    m_nRecordColumns = 0;
    m_nDescriptionId = 0;
    m_nFlagBytesNeeded = 0;
    // The mark alone makes the next fill build anew, even for the same record and description.
    m_bStale = 1;
}

int CNARowPlan::_bBuild(CNAStatementSQL* pclSQL, CNARecord* pclRecord) {
    // This may let go of the plan's reference on this very record, so the caller must hold its own
    // during the call.
    Clear();
    const int n = pclRecord->nGetNbColumn();
    try {
        m_vecColumns.resize(static_cast<size_t>(n > 0 ? n : 0));
        for (int i = 0; i < n; ++i) {
            CNAColumn* pclColumn = pclRecord->pclGetColumnNoRef(i);
            STColumn& stColumn = m_vecColumns[static_cast<size_t>(i)];
            // Nothing can throw between taking the reference and storing it, so the Clear of the
            // catch block finds every reference taken so far.
            CInterf::_AddRef(pclColumn);
            stColumn.pclColumn = pclColumn;
            // Only the exact class qualifies: a class derived from it may read its value in its
            // own way. The null test must come first, since typeid on a null object throws
            // std::bad_typeid, which the handler below does not catch.
            if (pclColumn == nullptr || typeid(*pclColumn) != typeid(CNASQLColumn)) continue;
            stColumn.nResultColumn = pclColumn->nGetPhysicalIndice();
            // A column turned away here keeps its nResultColumn while nText stays -1, so
            // _PlanKeptTexts can still have its text asked alone.
            if (stColumn.nResultColumn < 0 || pclColumn->_eGetSlotKind() == CNAColumn::SK_MEMO ||
                !pclSQL->_bReadAsServerText(static_cast<unsigned>(stColumn.nResultColumn)))
                continue;
            stColumn.nText = static_cast<int32_t>(m_vecTextColumns.size());
            m_vecTextColumns.push_back(stColumn.nResultColumn);
        }
        // Sized once, before the addresses of its elements are stored in the columns below;
        // growing it later would leave those pointers dangling.
        m_vecTexts.resize(m_vecTextColumns.size());
        std::vector<bool> vecSeen(m_vecTextColumns.size(), false);
        m_bTextsEveryColumn = 1;
        for (const int32_t nColumn : m_vecTextColumns) {
            const auto u = static_cast<size_t>(static_cast<uint32_t>(nColumn));
            // With N columns, distinct numbers all below N must be 0 to N-1 in some order. {2, 0,
            // 1} passes, {0, 1, 3} fails because 3 is not below 3, and {0, 1, 1} fails on the
            // repeat. The casts turn a negative number into a large one, which fails too.
            if (u >= vecSeen.size() || vecSeen[u]) {
                m_bTextsEveryColumn = 0;
                break;
            }
            vecSeen[u] = true;
        }
        for (STColumn& stColumn : m_vecColumns) {
            if (stColumn.nText < 0) continue;
            stColumn.pstText = &m_vecTexts[static_cast<size_t>(stColumn.nText)];
            const auto nBit = static_cast<uint32_t>(stColumn.nResultColumn);
            // Bits run from the high end of each byte: column 10 lies in byte 1 with mask 0x80 >>
            // 2 = 0x20, and the flags must then be at least 2 bytes long.
            stColumn.nFlagByte = nBit / 8;
            stColumn.byFlagMask = static_cast<unsigned char>(0x80u >> (nBit % 8));
            if (stColumn.nFlagByte >= m_nFlagBytesNeeded) m_nFlagBytesNeeded = stColumn.nFlagByte + 1;
        }
        // Comes after the loops above because it copies each column's nText.
        _PlanKeptTexts(pclRecord);
    } catch (const std::bad_alloc&) {
        Clear();
        return 0;
    }
    // The record is referenced only once nothing can throw any more, and the plan is marked usable
    // last, so a half-built plan is never taken for a good one.
    pclRecord->AddRef();
    m_pclRecord = pclRecord;
    m_nRecordColumns = n;
    m_nDescriptionId = pclSQL->nGetDescriptionId();
    m_bStale = 0;
    return 1;
}

void CNARowPlan::_PlanKeptTexts(CNARecord* pclRecord) {
    CNAConnectionDescription* pclConnection = pclRecord->pclGetConnectionNoRef();
    if (pclConnection == nullptr) return;
    // The items a browse orders by, seeks on or names a row by (the keys and the parts of composite
    // keys), and of the others those whose value a write gives back otherwise than the item holds it.
    const int n = pclRecord->nGetNbColumn();
    for (int i = 0; i < n; ++i) {
        const STColumn& stColumn = m_vecColumns[static_cast<size_t>(i)];
        const CNAColumn* pclColumn = stColumn.pclColumn;
        if (pclColumn == nullptr || stColumn.nResultColumn < 0) continue;
        INAItemDescription* piItem = pclColumn->pclGetItemDescription();
        // An item without an offset or a size has no slot in the block to match a text with. The
        // signs are tested before the casts to unsigned below, which would turn a negative into a
        // large number.
        if (piItem == nullptr || piItem->nGetOffset(0) < 0 || piItem->nGetItemSize() <= 0) continue;
        uint32_t nPlain = 0;
        if (!CNARecordServerTexts::s_bFits(static_cast<uint32_t>(piItem->nGetOffset(0)),
                                           static_cast<uint32_t>(piItem->nGetItemSize())) ||
            !pclConnection->bKeepsServerText(pclColumn, pclRecord->bKeyOrPart(pclColumn) ? 1 : 0, &nPlain))
            continue;
        // nText may be -1 here: such a column is kept too, and its text is asked alone for each
        // row.
        m_vecKept.push_back(STKept{stColumn.nResultColumn, stColumn.nText,
                                   static_cast<uint32_t>(piItem->nGetOffset(0)),
                                   static_cast<uint32_t>(piItem->nGetItemSize()), nPlain});
    }
    m_bKeepsTexts = m_vecKept.empty() ? 0 : 1;
    m_bPlainTexts = 0;
    for (const STKept& st : m_vecKept)
        if (st.nPlain > 0) m_bPlainTexts = 1;
}

void CNARowPlan::KeepServerTexts(CNAStatementSQL* pclSQL, CNARecord* pclRecord) {
    CNARecordValue* pclValue = pclRecord->pclGetCurrentValueNoRef();
    if (pclValue == nullptr) return;
    CNARecordServerTexts& clTexts = pclValue->clGetServerTexts();
    // Emptied before the plan is checked, so an early return cannot leave the texts of the former
    // row beside the new values.
    clTexts.Clear();
    const CNAKQRecord* pclKQ = pclValue->pclGetNAKQRecord();
    if (m_bStale || pclRecord != m_pclRecord || pclKQ == nullptr || pclKQ->pbyGetValues() == nullptr) return;
    for (const STKept& st : m_vecKept) {
        STServerText stAlone{};
        const STServerText* pstText = &stAlone;
        // Texts fetched with the row are used again where there are any; otherwise the column is
        // asked alone, and a column that gives no text is passed over.
        if (m_bRowTexts && st.nText >= 0)
            pstText = &m_vecTexts[static_cast<size_t>(st.nText)];
        else if (!_bServerTextAlone(pclSQL, st.nResultColumn, &stAlone))
            continue;
        // A value the item holds as it is needs no text.
        const char* psz = pstText->pszText;
        // With nPlain at 4, "123" is skipped because it starts with a digit and is short enough,
        // while "12345" is too long and "-12" starts with a sign, so both go on to be kept.
        if (pstText->bNull || psz == nullptr ||
            (pstText->nLength <= st.nPlain && psz[0] >= '0' && psz[0] <= '9'))
            continue;
        // The block's length includes its flags, so the room for values is what remains without
        // them.
        const uint32_t nValues = pclKQ->nGetBlockLength() - pclKQ->nGetFlagFieldSize();
        // Subtracting avoids the overflow that offset plus size could have, and the first test
        // keeps the subtraction from wrapping. With 100 bytes of values, a slot at 90 of size 20
        // is refused, as only 10 remain.
        if (st.nOffset > nValues || st.nSize > nValues - st.nOffset) continue;
        if (pstText->nLength > UINT16_MAX) continue;
        clTexts.AppendFitting(st.nOffset, pclKQ->pbyGetValues() + st.nOffset, st.nSize, psz,
                              static_cast<size_t>(pstText->nLength));
    }
}

int CNARowPlan::_bServerTextAlone(CNAStatementSQL* pclSQL, int32_t nResultColumn, STServerText* pst) {
    *pst = STServerText{};
    return pclSQL->_bGetServerText(static_cast<unsigned>(nResultColumn), pst);
}

int CNARowPlan::_nFillColumn(CNAStatement* pclStatement, CNARecord* pclRecord, int i, int bTexts,
                             unsigned nCodePage, CNAKQRecord* pclKQ, CNAError* pclError) {
    CNAColumn* pclColumn = pclRecord->pclGetColumnAtNoRef(i);
    // The column's kind is kept from the first row: no question to the runtime per value.
    const CNAColumn::eSLOTKIND eKind = pclColumn->_eGetSlotKind();
    // Asked before anything is read or written: -1 ends the row without an error, and the columns
    // from here on stay untouched.
    if (pclColumn->bEndsRowFill(eKind)) return -1;
    STColumn* pstColumn = bTexts ? &m_vecColumns[static_cast<size_t>(i)] : nullptr;
    // Only a column whose address differs from the planned one makes the plan stale. A memo or a
    // column without a planned text takes this way on every row, which is no sign of change.
    if (pstColumn == nullptr || pstColumn->nText < 0 || pstColumn->pclColumn != pclColumn ||
        eKind == CNAColumn::SK_MEMO || pclColumn->pclGetRecord() != pclRecord) {
        // Not the column the plan knows: read as ever, and planned anew for the next row.
        if (pstColumn != nullptr && pstColumn->pclColumn != pclColumn) m_bStale = 1;
        if (!pclColumn->bSetValueFromDB(pclStatement, 0, pclError)) {
            pclStatement->_ColumnValueFailed(pclColumn, nullptr, 0, 0, pclError);
            return 0;
        }
        return 1;
    }
    CNAConvertVariant* pclValue = pclColumn->pclGetNAValue();
    if (pclValue == nullptr) {
        pclStatement->_ColumnValueFailed(pclColumn, nullptr, 0, 0, pclError);
        return 0;
    }
    const STServerText& stText = m_vecTexts[static_cast<size_t>(pstColumn->nText)];
    int bResult = 1;
    // The road is passed by address, so it can be worked out at the column's first value; the
    // quick loop in _bFillValues only reads it.
    if (!stText.bNull && CNAFastValue::s_bSetByRoad(&pstColumn->stRoad, pclValue, stText.pszText,
                                                    stText.nLength, nCodePage, &bResult)) {
        // The short road leaves a value that is not NULL, and answers 1.
        if (pclKQ != nullptr) pclKQ->SetFlagDefined(static_cast<unsigned>(pstColumn->nResultColumn));
        return 1;
    }
    if (stText.bNull)
        pclValue->SetNull();
    else
        bResult = pclValue->bSetValueDB(stText.pszText, stText.nLength, nCodePage, pclError);
    // NULL is tested on the value itself and not on the text, so a conversion that ends in NULL
    // also clears the defined flag. The flag is settled before a failure is reported.
    if (pclValue->bIsNull())
        pclColumn->_SetItemValueDefinedInKQRecord(0, 0);
    else if (pclKQ != nullptr)
        pclKQ->SetFlagDefined(static_cast<unsigned>(pstColumn->nResultColumn));
    if (!bResult) {
        pclStatement->_ColumnValueFailed(pclColumn, stText.pszText, stText.nLength, nCodePage, pclError);
        return 0;
    }
    return 1;
}

unsigned char* CNARowPlan::_pbyPlannedFlags(CNAKQRecord* pclKQ) const {
    // Checking the length here once lets the quick loop set its bits without a bounds test for
    // each column.
    if (pclKQ == nullptr || pclKQ->pbyGetBlock() == nullptr ||
        pclKQ->nGetFlagFieldSize() < m_nFlagBytesNeeded)
        return nullptr;
    return pclKQ->pbyGetNullValuesFlags();
}

int CNARowPlan::bFillRecord(CNAStatement* pclStatement, CNAStatementSQL* pclSQL, CNARecord* pclRecord,
                            CNAError* pclError) {
    // The values go first: KeepServerTexts hands the item's bytes to the record together with the
    // text, and relies on the texts this call fetched. After a failure the kept texts are left
    // alone.
    const int b = _bFillValues(pclStatement, pclSQL, pclRecord, pclError);
    // The server's texts of the row's keys, where their items hold them otherwise; a record of no
    // such key asks nothing more (its values never hold any: CNARecord::bKeepsServerTexts).
    if (b && m_bKeepsTexts) {
        // Most often every text taken with the row is one the item holds as it is: none to keep.
        bool bKeep = !m_bRowTexts || !m_bPlainTexts;
        // Stops at the first text that must be kept. The rule is the one KeepServerTexts applies
        // to each text, so the two must change together; otherwise a text wanted there could be
        // ruled out here.
        for (const STKept& st : m_vecKept) {
            if (bKeep) break;
            if (st.nText < 0) {
                bKeep = true;
                break;
            }
            const STServerText& stText = m_vecTexts[static_cast<size_t>(st.nText)];
            bKeep = !stText.bNull && stText.pszText != nullptr &&
                    (stText.nLength > st.nPlain || stText.pszText[0] < '0' || stText.pszText[0] > '9');
        }
        CNARecordValue* pclValue = pclRecord->pclGetCurrentValueNoRef();
        if (bKeep)
            KeepServerTexts(pclSQL, pclRecord);
        else if (pclValue != nullptr)
            pclValue->clGetServerTexts().Clear();
    }
    return b;
}

[[gnu::always_inline]] inline int CNARowPlan::_bFillValues(CNAStatement* pclStatement,
                                                           CNAStatementSQL* pclSQL, CNARecord* pclRecord,
                                                           CNAError* pclError) {
    const int n = pclRecord->nGetNbColumn();
    // Column addresses are not compared here but one by one during the fill, where a mismatch
    // marks the plan stale for the next row.
    if (m_bStale || pclSQL->nGetDescriptionId() != m_nDescriptionId || pclRecord != m_pclRecord ||
        n != m_nRecordColumns)
        _bBuild(pclSQL, pclRecord);
    unsigned nCodePage = 0;
    int bTexts = 0;
    if (!m_bStale && !m_vecTextColumns.empty()) {
        int bFailed = 0;
        bTexts = pclSQL->_bGetRowServerTexts(m_vecTextColumns.data(),
                                             static_cast<int>(m_vecTextColumns.size()), m_bTextsEveryColumn,
                                             m_vecTexts.data(), &nCodePage, &bFailed, pclError);
        // A failure ends the row, whereas bTexts at 0 without one means that no texts were given
        // and the columns read themselves.
        if (bFailed) return 0;
    }
    // Remembered for the end of the same fill, where it tells whether m_vecTexts belongs to this
    // row.
    m_bRowTexts = bTexts;
    CNAKQRecord* pclKQ =
        pclRecord->pclGetCurrentValueNoRef() != nullptr ? pclRecord->pclGetCurrentValueNoRef()->pclGetNAKQRecord()
                                                        : nullptr;
    int i = 0;
    unsigned char* pbyFlags = bTexts ? _pbyPlannedFlags(pclKQ) : nullptr;
    if (pbyFlags != nullptr) {
        const unsigned nRowCodePage = nCodePage;
        const STColumn* pstColumn = m_vecColumns.data();
        for (; i < n; ++i, ++pstColumn) {
            // The column the plan knows, of a kind that neither ends the fill nor is a memo, whose road
            // writes its text: every other case is read as _nFillColumn reads it.
            CNAColumn* pclColumn = pclRecord->pclGetColumnAtNoRef(i);
            const STServerText* pstText = pstColumn->pstText;
            // A column without a planned text stops at the bNull test, since its pstText is
            // s_stNoText. The call that writes the value stands last, so nothing is written unless
            // all the other tests have passed.
            if (pclColumn == pstColumn->pclColumn && !pstText->bNull &&
                pclColumn->_eGetKeptSlotKind() >= CNAColumn::SK_PLAIN &&
                pclColumn->pclGetRecord() == pclRecord &&
                CNAFastValue::s_bSetOnRoad(pstColumn->stRoad, pclColumn->pclGetNAValue(), pstText->pszText,
                                           pstText->nLength, nRowCodePage)) {
                pbyFlags[pstColumn->nFlagByte] |= pstColumn->byFlagMask;
                continue;
            }
            const int nStep = _nFillColumn(pclStatement, pclRecord, i, 1, nCodePage, pclKQ, pclError);
            // -1 means the row ends early but well, so it becomes 1; only 0 is passed on as a
            // failure.
            if (nStep <= 0) return nStep == 0 ? 0 : 1;
            // The column may have read its own way into another buffer.
            pbyFlags = _pbyPlannedFlags(pclKQ);
            if (pbyFlags == nullptr) {
                // Column i has already been filled, so the loop below must start at the next one.
                ++i;
                break;
            }
        }
    }
    // Takes the columns the quick loop left, or all of them when the row has no texts or its flags
    // cannot be written directly.
    for (; i < n; ++i) {
        const int nStep = _nFillColumn(pclStatement, pclRecord, i, bTexts, nCodePage, pclKQ, pclError);
        if (nStep <= 0) return nStep == 0 ? 0 : 1;
    }
    return 1;
}
