// Per column, whether rows holding NULL in it can satisfy a WHERE condition: 1 selected, 0 excluded.
// A column that is not in the set counts as selected.
#pragma once

#include <cstdint>

#include "toolkit/tableau.h"

class CNAColumn;
// The condition operators; AND is 2 and OR is 1.
enum eNAOperator : int32_t;

class CColumnNullValueExcluded {
public:
    static constexpr int32_t OPERATOR_OR = 1;
    static constexpr int32_t OPERATOR_AND = 2;

    CColumnNullValueExcluded() : m_tabColumns(10), m_tabSelected(10) {}
    CColumnNullValueExcluded(const CColumnNullValueExcluded&) = delete;
    CColumnNullValueExcluded& operator=(const CColumnNullValueExcluded&) = delete;

    int bSetColumnValuesNullSelected(CNAColumn* pclColumn, int bSelected);
    int bColumnValuesNullSelected(const CNAColumn* pclColumn) const;
    // By the column's original name, ignoring case.
    int bColumnValuesNullSelected(const wchar_t* pszName) const;
    int _nGetColumnValuesNullSelectedIndice(const CNAColumn* pclColumn) const;
    int _nGetColumnValuesNullSelectedIndice(const wchar_t* pszName) const;
    int bCopyColumnValuesNullSelected(CColumnNullValueExcluded* pclOther, int bInvert);
    int bCombineColumnValuesNullSelected(eNAOperator eOp, CColumnNullValueExcluded* pclOther);
    int bCombineColumnValuesNullSelected(eNAOperator eOp, CColumnNullValueExcluded* pclA,
                                         CColumnNullValueExcluded* pclB);
    int bCombineColumnValuesNullSelected(eNAOperator eOp, CNAColumn* pclColumn, int bSelected);
    void Reset();

    int nGetCount() const { return m_tabColumns.nGetNbElement(); }
    CNAColumn* pclGetColumn(int i) const { return m_tabColumns[i]; }
    int bGetSelected(int i) const { return m_tabSelected[i]; }

private:
    void _Append(CNAColumn* pclColumn, int bSelected);

    CTTableauPtr<CNAColumn> m_tabColumns;
    CTTableau<int32_t> m_tabSelected;
};
