// A counted object whose end the tests watch: its destructor adds one to the counter it was given.
// TBase is the counting base under test (CInterf, CZTUnknown ...).
#pragma once

#include "interfaces/msvc_layout.h"

namespace pgntest {

template <class TBase, class TCompteur = int>
class CObjetSurveille : public TBase {
public:
    explicit CObjetSurveille(TCompteur* pnDetruits) : m_pnDetruits(pnDetruits) {}
    virtual ~CObjetSurveille() { ++*m_pnDetruits; }
#if PGN_MSVC_LAYOUT
    // CZTUnknown's destructor slot in Microsoft's layout (a plain member for a base without it).
    void* __DeletingDestructor(unsigned nFlags) {
        return pgn_pDeletingDestructor(this, nFlags);
    }
#endif

private:
    TCompteur* m_pnDetruits;
};

}  // namespace pgntest
