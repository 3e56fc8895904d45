// A counted object whose end the tests watch: its destructor adds one to the counter it was given.
// TBase is the counting base under test (CInterf, CZTUnknown ...).
#pragma once

namespace pgntest {

template <class TBase, class TCompteur = int>
class CObjetSurveille : public TBase {
public:
    explicit CObjetSurveille(TCompteur* pnDetruits) : m_pnDetruits(pnDetruits) {}
    ~CObjetSurveille() override { ++*m_pnDetruits; }

private:
    TCompteur* m_pnDetruits;
};

}  // namespace pgntest
