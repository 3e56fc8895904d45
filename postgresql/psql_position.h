// A saved position of the PostgreSQL back end: the generic position with the bookmark of the saved
// row and the value of its best key, from which a browse can be found again by key once its rows
// were read anew. Browses save generic positions; nothing makes this kind yet.
#pragma once

#include <cstdint>

#include "access/position.h"
#include "values/any.h"

class CPSQLPosition : public CNAPosition {
public:
    CPSQLPosition() = default;
    ~CPSQLPosition() override;

    // The position holds parameters from now on: the bookmark (0 for none) and a copy of the key
    // value (its type and its value). The position's own value may be passed back to it.
    int bSetParameters(int64_t llBookmark, const CAny* pclKeyValue);
    using CNAPosition::bSetParameters;

    int64_t llGetBookmark() const { return m_llBookmark; }
    CAny* pclGetBestKeyValue() { return &m_clBestKeyValue; }
    void InvalidateBookmark() { m_llBookmark = 0; }

private:
    int64_t m_llBookmark = 0;
    CAny m_clBestKeyValue;
};
