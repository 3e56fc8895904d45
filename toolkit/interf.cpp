/*
 * Lowers the reference counts and lets an object delete itself when its last holder leaves.
 */
#include "toolkit/interf.h"

int CInterf::_nReleaseLast() {
    if (m_nRefCount == 0) return 0;
    if (--m_nRefCount != 0) return m_nRefCount;
    if (m_bStatic == 0) delete this;
    return 0;
}

void CInterf::g_Drop(CInterf* pclObject) {
    if (pclObject == nullptr) return;
    // At count 0 nRelease would change nothing, so the count is raised to 1 first.
    pclObject->AddRef();
    pclObject->nRelease();
}

uint32_t CZTUnknown::dwRelease() {
    const int32_t nNew = m_nRefCount.fetch_sub(1) - 1;
#if PGN_MSVC_LAYOUT
    if (nNew == 0) __DeletingDestructor(1);
#else
    if (nNew == 0) delete this;
#endif
    return static_cast<uint32_t>(nNew);
}
