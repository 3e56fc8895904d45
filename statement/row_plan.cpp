#include "statement/row_plan.h"

#include <new>
#include <typeinfo>

#include "access/record.h"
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
    m_vecTexts.clear();
    CInterf::_Release(m_pclRecord);
    m_pclRecord = nullptr;
    m_nRecordColumns = 0;
    m_nDescriptionId = 0;
    m_bStale = 1;
}

int CNARowPlan::_bBuild(CNAStatementSQL* pclSQL, CNARecord* pclRecord) {
    Clear();
    const int n = pclRecord->nGetNbColumn();
    try {
        m_vecColumns.resize(static_cast<size_t>(n > 0 ? n : 0));
        for (int i = 0; i < n; ++i) {
            CNAColumn* pclColumn = pclRecord->pclGetColumnNoRef(i);
            STColumn& stColumn = m_vecColumns[static_cast<size_t>(i)];
            CInterf::_AddRef(pclColumn);
            stColumn.pclColumn = pclColumn;
            if (pclColumn == nullptr || typeid(*pclColumn) != typeid(CNASQLColumn)) continue;
            stColumn.nResultColumn = pclColumn->nGetPhysicalIndice();
            if (stColumn.nResultColumn < 0 || pclColumn->_eGetSlotKind() == CNAColumn::SK_MEMO ||
                !pclSQL->_bReadAsServerText(static_cast<unsigned>(stColumn.nResultColumn)))
                continue;
            stColumn.nText = static_cast<int32_t>(m_vecTextColumns.size());
            m_vecTextColumns.push_back(stColumn.nResultColumn);
        }
        m_vecTexts.resize(m_vecTextColumns.size());
    } catch (const std::bad_alloc&) {
        Clear();
        return 0;
    }
    pclRecord->AddRef();
    m_pclRecord = pclRecord;
    m_nRecordColumns = n;
    m_nDescriptionId = pclSQL->nGetDescriptionId();
    m_bStale = 0;
    return 1;
}

int CNARowPlan::bFillRecord(CNAStatement* pclStatement, CNAStatementSQL* pclSQL, CNARecord* pclRecord,
                            CNAError* pclError) {
    const int n = pclRecord->nGetNbColumn();
    if (m_bStale || pclSQL->nGetDescriptionId() != m_nDescriptionId || pclRecord != m_pclRecord ||
        n != m_nRecordColumns)
        _bBuild(pclSQL, pclRecord);
    unsigned nCodePage = 0;
    int bTexts = 0;
    if (!m_bStale && !m_vecTextColumns.empty()) {
        int bFailed = 0;
        bTexts = pclSQL->_bGetRowServerTexts(m_vecTextColumns.data(), static_cast<int>(m_vecTextColumns.size()),
                                             m_vecTexts.data(), &nCodePage, &bFailed, pclError);
        if (bFailed) return 0;
    }
    CNAKQRecord* pclKQ =
        pclRecord->pclGetCurrentValueNoRef() != nullptr ? pclRecord->pclGetCurrentValueNoRef()->pclGetNAKQRecord()
                                                        : nullptr;
    for (int i = 0; i < n; ++i) {
        CNAColumn* pclColumn = pclRecord->pclGetColumnAtNoRef(i);
        // The column's kind is kept from the first row: no question to the runtime per value.
        const CNAColumn::eSLOTKIND eKind = pclColumn->_eGetSlotKind();
        if (pclColumn->bEndsRowFill(eKind)) break;
        STColumn* pstColumn = bTexts ? &m_vecColumns[static_cast<size_t>(i)] : nullptr;
        if (pstColumn == nullptr || pstColumn->nText < 0 || pstColumn->pclColumn != pclColumn ||
            eKind == CNAColumn::SK_MEMO || pclColumn->pclGetRecord() != pclRecord) {
            // Not the column the plan knows: read as ever, and planned anew for the next row.
            if (pstColumn != nullptr && pstColumn->pclColumn != pclColumn) m_bStale = 1;
            if (!pclColumn->bSetValueFromDB(pclStatement, 0, pclError)) {
                pclStatement->_ColumnValueFailed(pclColumn, nullptr, 0, 0, pclError);
                return 0;
            }
            continue;
        }
        CNAConvertVariant* pclValue = pclColumn->pclGetNAValue();
        if (pclValue == nullptr) {
            pclStatement->_ColumnValueFailed(pclColumn, nullptr, 0, 0, pclError);
            return 0;
        }
        const STServerText& stText = m_vecTexts[static_cast<size_t>(pstColumn->nText)];
        int bResult = 1;
        if (!stText.bNull && CNAFastValue::s_bSetByRoad(&pstColumn->stRoad, pclValue, stText.pszText,
                                                        stText.nLength, nCodePage, &bResult)) {
            // The short road leaves a value that is not NULL, and answers 1.
            if (pclKQ != nullptr) pclKQ->SetFlagDefined(static_cast<unsigned>(pstColumn->nResultColumn));
            continue;
        }
        if (stText.bNull)
            pclValue->SetNull();
        else
            bResult = pclValue->bSetValueDB(stText.pszText, stText.nLength, nCodePage, pclError);
        if (pclValue->bIsNull())
            pclColumn->_SetItemValueDefinedInKQRecord(0, 0);
        else if (pclKQ != nullptr)
            pclKQ->SetFlagDefined(static_cast<unsigned>(pstColumn->nResultColumn));
        if (!bResult) {
            pclStatement->_ColumnValueFailed(pclColumn, stText.pszText, stText.nLength, nCodePage, pclError);
            return 0;
        }
    }
    return 1;
}
