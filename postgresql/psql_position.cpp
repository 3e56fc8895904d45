/*
 * Fills a position with a bookmark and a key value of its own.
 */
#include "postgresql/psql_position.h"

CPSQLPosition::~CPSQLPosition() = default;

int CPSQLPosition::bSetParameters(int64_t llBookmark, const CAny* pclKeyValue) {
    SetParametersSet(1);
    m_llBookmark = llBookmark;
    // The member's own address needs no copy; null resets the key.
    if (pclKeyValue != &m_clBestKeyValue) {
        if (pclKeyValue != nullptr)
            m_clBestKeyValue = *pclKeyValue;
        else
            m_clBestKeyValue = CAny();
    }
    return 1;
}
