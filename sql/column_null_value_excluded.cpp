/*
 * Records whether rows with NULL in a column can still pass a condition, and merges that knowledge
 * across AND and OR. Two parallel arrays hold the column and its flag under the same index, so
 * both must grow and shrink together. Reading a column without an entry gives 1, and the merges
 * rely on that default: they add an entry when AND excludes a new column and otherwise adjust the
 * flags already held.
 */
#include "sql/column_null_value_excluded.h"

#include <cwchar>

#include "statement/na_column.h"

void CColumnNullValueExcluded::_Append(CNAColumn* pclColumn, int bSelected) {
    const int32_t n = bSelected ? 1 : 0;
    // Both arrays grow together: a column whose flag cannot be kept is not kept either.
    if (!m_tabColumns.Ajoute(&pclColumn)) return;
    if (!m_tabSelected.Ajoute(&n)) m_tabColumns.SupprimeDernier(1);
}

// Identity is the column's address, so two objects describing the same column are different
// entries here.
int CColumnNullValueExcluded::_nGetColumnValuesNullSelectedIndice(const CNAColumn* pclColumn) const {
    for (int i = 0; i < m_tabColumns.nGetNbElement(); ++i)
        if (m_tabColumns[i] == pclColumn) return i;
    return -1;
}

int CColumnNullValueExcluded::_nGetColumnValuesNullSelectedIndice(const wchar_t* pszName) const {
    if (pszName == nullptr) return -1;
    for (int i = 0; i < m_tabColumns.nGetNbElement(); ++i) {
        const wchar_t* pszColumn =
            m_tabColumns[i] != nullptr ? m_tabColumns[i]->pszGetOriginalName() : nullptr;
        if (pszColumn != nullptr && wcscasecmp(pszColumn, pszName) == 0) return i;
    }
    return -1;
}

int CColumnNullValueExcluded::bSetColumnValuesNullSelected(CNAColumn* pclColumn, int bSelected) {
    if (pclColumn == nullptr) return 1;
    const int i = _nGetColumnValuesNullSelectedIndice(pclColumn);
    if (i >= 0)
        m_tabSelected[i] = bSelected ? 1 : 0;
    else
        _Append(pclColumn, bSelected);
    return 1;
}

int CColumnNullValueExcluded::bColumnValuesNullSelected(const CNAColumn* pclColumn) const {
    const int i = _nGetColumnValuesNullSelectedIndice(pclColumn);
    return i >= 0 ? m_tabSelected[i] : 1;
}

int CColumnNullValueExcluded::bColumnValuesNullSelected(const wchar_t* pszName) const {
    const int i = _nGetColumnValuesNullSelectedIndice(pszName);
    return i >= 0 ? m_tabSelected[i] : 1;
}

int CColumnNullValueExcluded::bCopyColumnValuesNullSelected(CColumnNullValueExcluded* pclOther, int bInvert) {
    // Copying onto itself would append while counting up to a growing nGetCount(), so the loop
    // would not end.
    if (pclOther == nullptr || pclOther == this) return 1;
    for (int i = 0; i < pclOther->nGetCount(); ++i) {
        const int bSelected = pclOther->m_tabSelected[i] != 0;
        _Append(pclOther->m_tabColumns[i], bInvert ? !bSelected : bSelected);
    }
    return 1;
}

int CColumnNullValueExcluded::bCombineColumnValuesNullSelected(eNAOperator eOp, CNAColumn* pclColumn,
                                                               int bSelected) {
    if (pclColumn == nullptr) return 1;
    const bool bAnd = static_cast<int32_t>(eOp) == OPERATOR_AND;
    const int i = _nGetColumnValuesNullSelectedIndice(pclColumn);
    if (i >= 0) {
        const bool bMine = m_tabSelected[i] != 0;
        m_tabSelected[i] = (bAnd ? (bMine && bSelected) : (bMine || bSelected)) ? 1 : 0;
    } else if (bAnd && !bSelected) {
        // For a column without an entry the missing flag acts as 1. OR then gives 1, and so does
        // AND with 1, which the default already says; AND with 0 is the one result worth storing.
        _Append(pclColumn, 0);
    }
    return 1;
}

int CColumnNullValueExcluded::bCombineColumnValuesNullSelected(eNAOperator eOp,
                                                               CColumnNullValueExcluded* pclOther) {
    if (pclOther == nullptr) {
        // A null other side excludes nothing: OR then selects every column, hence the emptied set,
        // while AND leaves this side as it is.
        if (static_cast<int32_t>(eOp) == OPERATOR_OR) Reset();
        return 1;
    }
    if (pclOther == this) return 1;
    if (static_cast<int32_t>(eOp) == OPERATOR_OR) {
        // A column the other side does not hold has its NULL rows selected there, so the OR
        // selects them too: this side's exclusion no longer holds.
        for (int i = 0; i < m_tabColumns.nGetNbElement(); ++i)
            if (pclOther->_nGetColumnValuesNullSelectedIndice(m_tabColumns[i]) < 0) m_tabSelected[i] = 1;
    }
    // With {a:0} OR {b:0}, the pass above raised a to 1, and b stays out because this side has no
    // entry for it: neither column is excluded.
    for (int i = 0; i < pclOther->nGetCount(); ++i)
        bCombineColumnValuesNullSelected(eOp, pclOther->m_tabColumns[i], pclOther->m_tabSelected[i]);
    return 1;
}

int CColumnNullValueExcluded::bCombineColumnValuesNullSelected(eNAOperator eOp,
                                                               CColumnNullValueExcluded* pclA,
                                                               CColumnNullValueExcluded* pclB) {
    const bool bOr = static_cast<int32_t>(eOp) == OPERATOR_OR;
    if (pclA == nullptr && pclB == nullptr) return 1;
    // One side without exclusions makes the whole OR exclude nothing, so nothing is added.
    if (bOr && (pclA == nullptr || pclB == nullptr)) return 1;
    if (pclA != nullptr) {
        bCopyColumnValuesNullSelected(pclA, 0);
        if (pclB != nullptr) bCombineColumnValuesNullSelected(eOp, pclB);
    } else {
        bCopyColumnValuesNullSelected(pclB, 0);
    }
    return 1;
}

void CColumnNullValueExcluded::Reset() {
    m_tabColumns.SupprimeToutEtLibere();
    m_tabSelected.SupprimeToutEtLibere();
}
