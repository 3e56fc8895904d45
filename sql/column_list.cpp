/*
 * Builds a comma-separated list of column names in one growing, zero-terminated buffer, filled
 * from the columns a statement's current record must define under the statement's flags. Names are
 * added to what the buffer already holds, so a fresh list needs Empty first.
 */
#include "sql/column_list.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "statement/na_column.h"
#include "access/record.h"
#include "statement/statement.h"

CColumnList::~CColumnList() {
    free(m_pszText);
}

// Keeps the buffer and its capacity for the next list.
void CColumnList::Empty() {
    m_nLength = 0;
    m_nCount = 0;
    if (m_pszText != nullptr) m_pszText[0] = 0;
}

int CColumnList::_bAppend(const wchar_t* psz, size_t n) {
    const size_t nNeeded = m_nLength + n;
    if (nNeeded > m_nCapacity || m_pszText == nullptr) {
        // Rounds up to the next whole block, always past nNeeded: with blocks of 100, 100
        // characters give 200. The capacity leaves out the terminator, hence the + 1 below.
        const size_t nCapacity = m_nBlock * (nNeeded / m_nBlock + 1);
        auto* pszNew = static_cast<wchar_t*>(realloc(m_pszText, (nCapacity + 1) * sizeof(wchar_t)));
        // On failure realloc leaves the old block valid, so m_pszText still owns it.
        if (pszNew == nullptr) return 0;
        m_pszText = pszNew;
        m_nCapacity = nCapacity;
    }
    if (n > 0) memcpy(m_pszText + m_nLength, psz, n * sizeof(wchar_t));
    m_nLength = nNeeded;
    m_pszText[m_nLength] = 0;
    return 1;
}

int CColumnList::AddColumn(const wchar_t* pszName) {
    const size_t nName = pszName != nullptr ? wcslen(pszName) : 0;
    // Taken before the comma, so a failed name takes its comma back too.
    const size_t nLengthBefore = m_nLength;
    if (m_nCount > 0 && !_bAppend(L",", 1)) return 0;
    if (nName > 0 && !_bAppend(pszName, nName)) {
        // Nothing of the name goes in when it cannot: the list stays as it was.
        m_nLength = nLengthBefore;
        if (m_pszText != nullptr) m_pszText[m_nLength] = 0;
        return 0;
    }
    ++m_nCount;
    return 1;
}

void CColumnList::BuildColumnList(CNAStatement* pclStatement, int bWithAutoId) {
    if (pclStatement == nullptr) return;
    CNARecord* pclRecord = pclStatement->pclGetCurrentRecordNoRef();
    if (pclRecord == nullptr) return;
    const unsigned nFlags = static_cast<unsigned>(pclStatement->nGetBindDefineFlag());
    const int nColumns = pclRecord->nGetNbColumn();
    for (int i = 0; i < nColumns; ++i) {
        CNAColumn* pclColumn = pclRecord->pclGetColumnNoRef(i);
        if (pclColumn == nullptr || !pclColumn->bMustDefine(nFlags)) continue;
        if (pclColumn->bIsIdAuto() && !bWithAutoId) continue;
        AddColumn(pclColumn->pszGetFormatedName());
    }
}
