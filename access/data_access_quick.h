// The data access's answers that the runtime asks around every record it reads: the record handed
// out, the record given back and the out-of-range test. They are inline here, in the table's frames
// that forward those calls, rather than calls into the data access's sources.
#pragma once

#include "access/data_access.h"
#include "access/data_access_internal.h"
#include "access/record.h"
#include "statement/kq_record.h"
#include "statement/statement.h"

inline int CNADataAccess::bGetRecord(CNAKQRecord** ppclRecord) const {
    if (ppclRecord == nullptr) return 0;
    *ppclRecord = nullptr;
    if (!m_bOpened || m_pclCurrentRecord == nullptr) return 0;
    CNAKQRecord* pclRecord = m_pclCurrentRecord->pclGetNAKQRecord();
    if (pclRecord == nullptr) return 0;
    ++pclRecord->m_nInternalRefCount;
    *ppclRecord = pclRecord;
    return 1;
}

inline int CNADataAccess::nSetRecordQuick(CNAKQRecord* pclRecord) {
    if (!m_bOpened || m_pclCurrentRecord == nullptr || pclRecord == nullptr) return 0;
    if (pclRecord != m_pclCurrentRecord->pclGetNAKQRecord()) return -1;
    // Judging the columns of the record given back raises nothing: no error object is needed.
    m_pclCurrentRecord->OnNAKQRecordChanged(nullptr);
    if (pclRecord->m_nInternalRefCount > 1) --pclRecord->m_nInternalRefCount;
    return 1;
}

inline int CNADataAccess::nQEndehorsQuick(const wchar_t* pszItem, int* pbOut) {
    int bOut = 1;
    // Asked after every record read, most often of the statement the read just named: that one is
    // answered where the lookup remembers it. The table holds it and the answer only reads it, so no
    // reference is taken and given back around the answer.
    if (m_pszLastKey != nullptr && m_pclLastStatement != nullptr &&
        da::bSameName(m_pszLastKey, pszItem != nullptr ? pszItem : L"")) {
        m_pclLastStatement->QEndehors(&bOut);
    } else {
        CNAStatement* pclStatement = _pclFindStatement(pszItem);
        if (pclStatement == nullptr) return -1;
        pclStatement->QEndehors(&bOut);
        pclStatement->nRelease();
    }
    if (pbOut != nullptr) *pbOut = bOut;
    return 1;
}
