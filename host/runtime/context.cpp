/*
 * Counts each identifier request before answering from the stored pair.
 */
#include "host/runtime/context.h"

namespace tavrin {

uintptr_t CContext::dwGetContextID() {
    ++m_nRequests;
    return m_dwContextID;
}

uintptr_t CContext::dwGetDataID() {
    ++m_nRequests;
    return m_dwDataID;
}

}  // namespace tavrin
