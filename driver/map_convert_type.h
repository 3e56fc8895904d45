// The SQL column type of each item type, for CREATE TABLE. A connection builds its map on the first
// type lookup from the generic table, then lets its database kind replace entries with its own
// type names (the connection's _InitKQ2NativeType).
#pragma once

#include <cstdint>

#include "toolkit/hash_table.h"
#include "toolkit/interf.h"
#include "toolkit/tstring.h"
#include "toolkit/xy_string.h"

#include "statement/item_type.h"
class INAItemDescription;

// The SQL type text of one item type: fixed ("INTEGER"), or with bFormatted set a template that
// takes the item's size or precision ("VARCHAR(%d)", "NUMERIC(%d,%d)").
class CNATypeInfo : public CInterf {
public:
    CNATypeInfo(const wchar_t* pszType, int bFormatted) : m_clType(pszType), m_bFormatted(bFormatted) {}

    // The item's column type text into pclOut: decimals take (integer + decimal digits, decimal
    // digits), times max(size - 7, 0), every other item its logical size of one element.
    void Format(const INAItemDescription* piItem, CXYString<wchar_t>* pclOut) const;

    const wchar_t* pszGetType() const { return m_clType.pszGet(); }
    int bIsFormatted() const { return m_bFormatted; }

private:
    CTString m_clType;
    int32_t m_bFormatted;
};

class CNAMapConvertType : public CInterf, public CNARefHashTable<eNA_ITEMTYPE, CNATypeInfo*> {
public:
    CNAMapConvertType() : CNARefHashTable<eNA_ITEMTYPE, CNATypeInfo*>(7) {}
    ~CNAMapConvertType() override;

    // Fills the generic table; an entry already present for an item type is replaced.
    virtual void _Init();

    // Replaces (or adds) the entry of one item type; false when the table could not grow or no
    // memory was left for the entry.
    bool bSetType(eNA_ITEMTYPE eType, const wchar_t* pszType, int bFormatted);

    // The item's column type into pclOut; 0 (pclOut untouched) when its item type has no entry.
    int bFormat(const INAItemDescription* piItem, CXYString<wchar_t>* pclOut) const;
};
