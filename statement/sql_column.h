// A column of a record whose value is read from the current row of a statement's result.
#pragma once

#include "statement/na_column.h"

class CNASQLColumn : public CNAColumn {
public:
    explicit CNASQLColumn(INAItemDescription* piItem);
    ~CNASQLColumn() override;

    // The value of the column's physical index in the statement's current row; the item is marked
    // defined in the record buffer unless the value is NULL. A memo that cannot be read becomes NULL.
    int bSetValueFromDB(CNAStatement* pclStatement, unsigned int nElement, CNAError* pclError) override;
};
