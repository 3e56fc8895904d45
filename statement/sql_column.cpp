/*
 * Reads a column's value from the current row of a statement's result: the column supplies its
 * physical index, and the base class routine defined here fetches the value, then marks the item
 * defined or not in the record buffer.
 */
#include "statement/sql_column.h"

#include "statement/convert_variant.h"
#include "statement/statement.h"

CNASQLColumn::CNASQLColumn(INAItemDescription* piItem) : CNAColumn(piItem) {}

CNASQLColumn::~CNASQLColumn() = default;

int CNASQLColumn::bSetValueFromDB(CNAStatement* pclStatement, unsigned int nElement, CNAError* pclError) {
    return bSetValueFromResultColumn(pclStatement, static_cast<unsigned>(nGetPhysicalIndice()), nElement,
                                     pclError);
}

int CNAColumn::bSetValueFromResultColumn(CNAStatement* pclStatement, unsigned int nColumn,
                                         unsigned int nElement, CNAError* pclError) {
    CNAConvertVariant* pclValue = pclGetNAValue();
    if (pclValue == nullptr) return 0;
    const bool bMemo = _eGetSlotKind() == SK_MEMO;
    if (bMemo) {
        // A memo is read whole at each row: nothing of the previous one may look modified.
        SetNotModified();
        pclValue->InitTypeVariantAny(eGetVGType(), 0);
    }
    const int bRes = pclStatement->bGetSQLColumnValue(pclValue, nColumn, pclError);
    if (!bRes && bMemo) {
        pclValue->SetNull();
        return 0;
    }
    // Reached too when a value other than a memo could not be read: the mark follows what the
    // value holds, and bRes carries the failure.
    _SetItemValueDefinedInKQRecord(pclValue->bIsNull() ? 0 : 1, nElement);
    return bRes;
}
