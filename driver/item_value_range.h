// The database values of a column that read as one value of the item holding them, where the item
// holds them coarser than the database (a time to its hundredths, a date-time to its milliseconds, a
// number in a double): a condition on the item's value stands for all of them, so that the record
// read is among the records a condition on its own value selects, and the records after it are the
// ones whose values read after it.
#pragma once

#include "values/any.h"

struct STItemValueRange {
    // The lowest of the values, and the first above them (or the highest of them when
    // bHighIncluded); no upper end when !bHigh (no value above reads as another item value).
    CAny clLow;
    CAny clHigh;
    bool bLowIncluded = true;
    bool bHighIncluded = false;
    bool bHigh = true;
    // No lower end when !bLow (no value below reads as another item value).
    bool bLow = true;
    // The column's values are compared by their reading in the session's zone (instants read as
    // the local time they are): the ends are that zone's local values, which may stand for two
    // instants each, or none.
    bool bLocal = false;
    // The ends are the database's own text of numbers, written as such; otherwise they are values
    // of the item, written as the item's values are.
    bool bServerText = false;
};
