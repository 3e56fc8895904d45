#include <gtest/gtest.h>

#include <vector>

#include "toolkit/buffer_list.h"

namespace {

int nAt(void* p) {
    return p ? *static_cast<int*>(p) : -999;
}

// The elements from first to last, and checks the backward links agree.
std::vector<int> tabOf(const CListeDeBuffer& cl) {
    std::vector<int> tab;
    const CListeDeBuffer::CLinkedElement* pPrevious = nullptr;
    for (CListeDeBuffer::CLinkedElement* p = cl.pGetFirst(); p; p = p->pNext) {
        EXPECT_EQ(p->pPrevious, pPrevious);
        pPrevious = p;
        tab.push_back(nAt(CListeDeBuffer::pGetElem(p)));
    }
    EXPECT_EQ(cl.pGetLast(), pPrevious);
    EXPECT_EQ(static_cast<int>(tab.size()), cl.nGetNbElement());
    return tab;
}

void Fill(CListeDeBuffer& cl, int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(cl.Ajoute(&i, 0));
}

TEST(BufferList, AddsBeforeAndAfterTheCurrentNode) {
    CListeDeBuffer cl(sizeof(int));
    EXPECT_EQ(cl.nGetIndiceCourant(), -1);
    EXPECT_EQ(cl.pCourant(), nullptr);
    int n = 1;
    cl.Ajoute(&n, 1);
    EXPECT_EQ(cl.nGetIndiceCourant(), 0);
    n = 3;
    cl.Ajoute(&n, 0);  // after 1
    EXPECT_EQ(cl.nGetIndiceCourant(), 1);
    n = 2;
    cl.Ajoute(&n, 1);  // before 3, same index
    EXPECT_EQ(cl.nGetIndiceCourant(), 1);
    EXPECT_EQ(nAt(cl.pCourant()), 2);
    cl.pVaSurNumero(0);
    n = 0;
    cl.Ajoute(&n, 1);  // a new first node
    EXPECT_EQ(tabOf(cl), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(cl.nGetIndiceCourant(), 0);

    // Past the last node there is no current node; an addition then goes at the end.
    cl.pVaSurNumero(3);
    cl.VaSuivant();
    EXPECT_EQ(cl.pCourant(), nullptr);
    n = 4;
    cl.Ajoute(&n, 1);
    EXPECT_EQ(tabOf(cl), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(cl.nGetIndiceCourant(), 4);
    // Before the first node: at the front.
    cl.pVaSurNumero(0);
    cl.VaPrecedent();
    EXPECT_EQ(cl.pCourant(), nullptr);
    n = -1;
    cl.Ajoute(&n, 0);
    EXPECT_EQ(tabOf(cl).front(), -1);
    EXPECT_EQ(cl.nGetIndiceCourant(), 0);
}

TEST(BufferList, MovesAndNumberedPositions) {
    CListeDeBuffer cl(sizeof(int));
    Fill(cl, 10);
    cl.pVaSurNumero(2);
    struct Case {
        int n;
        int nExpected;
    } tabCases[] = {{8, 8}, {3, 3}, {0, 0}, {9, 9}, {5, 5}, {5, 5}, {10, -999}, {-1, -999}};
    for (const Case& c : tabCases) {
        const int nBefore = cl.nGetIndiceCourant();
        EXPECT_EQ(nAt(cl.pVaSurNumero(c.n)), c.nExpected) << c.n;
        EXPECT_EQ(cl.nGetIndiceCourant(), c.nExpected == -999 ? nBefore : c.n);
        EXPECT_EQ(nAt(cl.pCourant()), c.nExpected == -999 ? nBefore : c.n);
    }
    // The step forms stay at the ends.
    cl.pVaSurNumero(9);
    EXPECT_EQ(cl.pVaSuivant(), nullptr);
    EXPECT_EQ(nAt(cl.pCourant()), 9);
    EXPECT_EQ(nAt(cl.pVaPrecedent()), 8);
    cl.pVaSurNumero(0);
    EXPECT_EQ(cl.pVaPrecedent(), nullptr);
    EXPECT_EQ(cl.nGetIndiceCourant(), 0);
    // From no current node, numbered positions still work.
    cl.VaPrecedent();
    EXPECT_EQ(nAt(cl.pVaSurNumero(7)), 7);
}

TEST(BufferList, Removals) {
    CListeDeBuffer cl(sizeof(int));
    Fill(cl, 3);
    cl.pVaSurNumero(0);
    cl.SupprimeCourant();  // the first: the new first becomes current
    EXPECT_EQ(nAt(cl.pCourant()), 1);
    EXPECT_EQ(cl.nGetIndiceCourant(), 0);
    cl.pVaSurNumero(1);
    cl.SupprimeCourant();  // the previous node becomes current
    EXPECT_EQ(nAt(cl.pCourant()), 1);
    EXPECT_EQ(cl.nGetIndiceCourant(), 0);
    cl.SupprimeCourant();
    EXPECT_EQ(cl.nGetNbElement(), 0);
    EXPECT_EQ(cl.nGetIndiceCourant(), -1);
    EXPECT_EQ(cl.pCourant(), nullptr);
    cl.SupprimeCourant();  // nothing to remove
    Fill(cl, 4);
    cl.SupprimeTout();
    EXPECT_EQ(tabOf(cl), std::vector<int>{});
    EXPECT_EQ(cl.nGetIndiceCourant(), -1);
}

TEST(BufferList, ExtractsARunOfNodes) {
    CListeDeBuffer clSource(sizeof(int));
    Fill(clSource, 10);
    clSource.pVaSurNumero(4);  // inside the run
    CListeDeBuffer clFrom(clSource, true), clTo(clSource, true);
    clFrom.pVaSurNumero(3);
    clTo.pVaSurNumero(6);
    CListeDeBuffer clRun(sizeof(int));
    clRun.ExtraitListe(&clSource, &clFrom, &clTo);
    EXPECT_EQ(tabOf(clRun), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(nAt(clRun.pCourant()), 3);
    EXPECT_EQ(clRun.nGetIndiceCourant(), 0);
    EXPECT_EQ(tabOf(clSource), (std::vector<int>{0, 1, 2, 6, 7, 8, 9}));
    EXPECT_EQ(nAt(clSource.pCourant()), 6);  // the second cursor's node
    EXPECT_EQ(clSource.nGetIndiceCourant(), 3);
    for (CListeDeBuffer* pclCursor : {&clFrom, &clTo}) {
        EXPECT_EQ(tabOf(*pclCursor), tabOf(clSource));
        EXPECT_EQ(nAt(pclCursor->pCourant()), 6);
        EXPECT_EQ(pclCursor->nGetIndiceCourant(), 3);
    }

    // A run to the end; the source's position after the run moves down.
    clSource.pVaSurNumero(1);
    CListeDeBuffer clFrom2(clSource, true), clTo2(clSource, true);
    clFrom2.pVaSurNumero(4);
    clTo2.pVaSurNumero(6);
    clTo2.VaSuivant();  // no current node: up to the end
    CListeDeBuffer clTail(sizeof(int));
    clTail.ExtraitListe(&clSource, &clFrom2, &clTo2);
    EXPECT_EQ(tabOf(clTail), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(tabOf(clSource), (std::vector<int>{0, 1, 2, 6}));
    EXPECT_EQ(nAt(clSource.pCourant()), 1);
    EXPECT_EQ(clSource.nGetIndiceCourant(), 1);

    // A run that does not lead to the second cursor's node, or a list not empty: nothing moves.
    CListeDeBuffer clFrom3(clSource, true), clTo3(clSource, true);
    clFrom3.pVaSurNumero(3);
    clTo3.pVaSurNumero(1);
    CListeDeBuffer clNone(sizeof(int));
    clNone.ExtraitListe(&clSource, &clFrom3, &clTo3);
    EXPECT_EQ(clNone.nGetNbElement(), 0);
    clTail.ExtraitListe(&clSource, &clTo3, &clFrom3);
    EXPECT_EQ(tabOf(clSource), (std::vector<int>{0, 1, 2, 6}));
    EXPECT_EQ(clTail.nGetNbElement(), 3);
    // Cursors never free the shared nodes (the sanitizer checks the source's own release).
}

}  // namespace
