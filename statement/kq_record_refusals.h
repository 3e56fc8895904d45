// Values the runtime gave to items of a record (CNAKQRecord) that the items could not hold, kept
// beside the records until the item is given another value or the record is filled again: the add or
// the modify of such a record answers the conversion error instead of writing what the slot still
// holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct STKQRefusedValue {
    int nStatus = 0;       // the runtime's conversion status
    uint16_t wSource = 0;  // the value's type
    uint16_t wTarget = 0;  // the item's host type
    std::wstring sValue;   // the value as text
};

// How many refusals the records hold together. Nearly always none: a record then asks nothing more.
inline std::atomic<uint32_t> g_nKQRefusedValues{0};
inline bool g_bKQRefusedValuesHeld() {
    return g_nKQRefusedValues.load(std::memory_order_relaxed) != 0;
}
