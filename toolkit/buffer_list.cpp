/*
 * Keeps fixed-size elements in separately allocated nodes linked both ways, and tracks a current
 * node together with its index. Additions and removals work at that position, so callers first
 * place it by stepping or by number. Node and index must change together: without a current node,
 * -1 means before the first and the count means after the last, and Ajoute reads that index to
 * choose an end. An owning list frees its nodes in SupprimeTout, whereas a cursor merely drops its
 * pointers. ExtraitListe relinks nodes from one owner to another without copying elements.
 */
#include "toolkit/buffer_list.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

// A negative size becomes 0, because Ajoute casts it to size_t and -1 would turn into a huge copy
// length.
CListeDeBuffer::CListeDeBuffer(int nElementSize) : m_nElementSize(nElementSize > 0 ? nElementSize : 0) {}

// This is a snapshot: later additions or removals in the source do not reach the cursor, and a
// node freed there would leave it dangling.
CListeDeBuffer::CListeDeBuffer(const CListeDeBuffer& clSource, bool bCursor)
    : m_pFirst(clSource.m_pFirst),
      m_pLast(clSource.m_pLast),
      m_pCurrent(clSource.m_pCurrent),
      m_nElementSize(clSource.m_nElementSize),
      m_nCount(clSource.m_nCount),
      m_nCurrentIndex(clSource.m_nCurrentIndex),
      m_bCursor(bCursor) {}

CListeDeBuffer::~CListeDeBuffer() {
    SupprimeTout();
}

bool CListeDeBuffer::Ajoute(const void* pElement, int bBefore) {
    if (m_bCursor) return false;
    auto* pNode =
        static_cast<CLinkedElement*>(malloc(sizeof(CLinkedElement) + static_cast<size_t>(m_nElementSize)));
    if (pNode == nullptr) return false;
    // A null element gives a node filled with zeros.
    if (pElement != nullptr)
        memcpy(pNode->pData(), pElement, static_cast<size_t>(m_nElementSize));
    else
        memset(pNode->pData(), 0, static_cast<size_t>(m_nElementSize));
    if (m_pFirst == nullptr) {
        pNode->pNext = pNode->pPrevious = nullptr;
        m_pFirst = m_pLast = pNode;
        m_nCurrentIndex = 0;
    } else if (m_pCurrent == nullptr) {
        // Past an end: the node goes at that end.
        if (m_nCurrentIndex < 0) {
            pNode->pPrevious = nullptr;
            pNode->pNext = m_pFirst;
            m_pFirst->pPrevious = pNode;
            m_pFirst = pNode;
            m_nCurrentIndex = 0;
        } else {
            pNode->pNext = nullptr;
            pNode->pPrevious = m_pLast;
            m_pLast->pNext = pNode;
            m_pLast = pNode;
            // The count rises only further down, so its old value is the new last index: with 3
            // nodes, the fourth gets index 3.
            m_nCurrentIndex = m_nCount;
        }
    } else if (bBefore) {
        // The index stays as it is, since the new node takes the current one's number: added
        // before node 2, it becomes 2 and the old node becomes 3.
        pNode->pNext = m_pCurrent;
        pNode->pPrevious = m_pCurrent->pPrevious;
        if (m_pCurrent->pPrevious)
            m_pCurrent->pPrevious->pNext = pNode;
        else
            m_pFirst = pNode;
        m_pCurrent->pPrevious = pNode;
    } else {
        pNode->pPrevious = m_pCurrent;
        pNode->pNext = m_pCurrent->pNext;
        if (m_pCurrent->pNext)
            m_pCurrent->pNext->pPrevious = pNode;
        else
            m_pLast = pNode;
        m_pCurrent->pNext = pNode;
        ++m_nCurrentIndex;
    }
    m_pCurrent = pNode;
    ++m_nCount;
    return true;
}

void CListeDeBuffer::VaSuivant() {
    // Once past an end, stepping back does not re-enter the list; pVaSurNumero does.
    if (m_pCurrent == nullptr) return;
    m_pCurrent = m_pCurrent->pNext;
    ++m_nCurrentIndex;
}

void CListeDeBuffer::VaPrecedent() {
    if (m_pCurrent == nullptr) return;
    m_pCurrent = m_pCurrent->pPrevious;
    --m_nCurrentIndex;
}

void* CListeDeBuffer::pVaSuivant() {
    // Looking ahead leaves the position on the last node when a walk ends, so an Ajoute or
    // SupprimeCourant that follows acts there.
    if (m_pCurrent == nullptr || m_pCurrent->pNext == nullptr) return nullptr;
    VaSuivant();
    return m_pCurrent->pData();
}

void* CListeDeBuffer::pVaPrecedent() {
    if (m_pCurrent == nullptr || m_pCurrent->pPrevious == nullptr) return nullptr;
    VaPrecedent();
    return m_pCurrent->pData();
}

void* CListeDeBuffer::pVaSurNumero(int n) {
    if (n < 0 || n >= m_nCount) return nullptr;
    // With 10 nodes and node 6 current, n = 8 is 1 step from the last and 2 from the current, so
    // the walk starts at the last. For n = 5 the distances are 4 and 1, so it goes back one step
    // from the current node.
    const int nFromLast = m_nCount - 1 - n;
    // Without a current node there is no walk from it.
    const int nFromCurrent = m_pCurrent == nullptr ? m_nCount
                             : m_nCurrentIndex > n ? m_nCurrentIndex - n
                                                   : n - m_nCurrentIndex;
    CLinkedElement* pNode;
    if (nFromCurrent >= n && nFromLast >= n) {
        pNode = m_pFirst;
        for (int i = 0; i < n; ++i) pNode = pNode->pNext;
    } else if (nFromCurrent >= nFromLast) {
        pNode = m_pLast;
        for (int i = 0; i < nFromLast; ++i) pNode = pNode->pPrevious;
    } else {
        pNode = m_pCurrent;
        for (int i = m_nCurrentIndex; i < n; ++i) pNode = pNode->pNext;
        for (int i = m_nCurrentIndex; i > n; --i) pNode = pNode->pPrevious;
    }
    m_pCurrent = pNode;
    m_nCurrentIndex = n;
    return pNode->pData();
}

void CListeDeBuffer::_Unlink(CLinkedElement* pNode) {
    // The node's own links are left intact, because SupprimeCourant reads pPrevious after this
    // call.
    if (pNode->pPrevious)
        pNode->pPrevious->pNext = pNode->pNext;
    else
        m_pFirst = pNode->pNext;
    if (pNode->pNext)
        pNode->pNext->pPrevious = pNode->pPrevious;
    else
        m_pLast = pNode->pPrevious;
}

void CListeDeBuffer::SupprimeCourant() {
    CLinkedElement* pNode = m_pCurrent;
    if (pNode == nullptr || m_bCursor) return;
    _Unlink(pNode);
    if (pNode->pPrevious) {
        m_pCurrent = pNode->pPrevious;
        --m_nCurrentIndex;
    } else {
        // The removed node was number 0 and its successor inherits that number, so the index does
        // not move.
        m_pCurrent = m_pFirst;
    }
    free(pNode);
    if (--m_nCount == 0) m_nCurrentIndex = -1;
}

void CListeDeBuffer::SupprimeTout() {
    if (!m_bCursor)
        for (CLinkedElement* p = m_pFirst; p != nullptr;) {
            CLinkedElement* pNext = p->pNext;
            free(p);
            p = pNext;
        }
    m_pFirst = m_pLast = m_pCurrent = nullptr;
    m_nCount = 0;
    m_nCurrentIndex = -1;
}

void CListeDeBuffer::ExtraitListe(CListeDeBuffer* pclSource, CListeDeBuffer* pclFrom, CListeDeBuffer* pclTo) {
    if (pclSource == nullptr || pclFrom == nullptr || pclTo == nullptr || pclSource == this) return;
    // Nodes carry no size of their own, so they may only pass between lists of equal element size.
    if (m_nCount != 0 || m_nElementSize != pclSource->m_nElementSize) return;
    CLinkedElement* pStart = pclFrom->m_pCurrent;
    CLinkedElement* pEnd = pclTo->m_pCurrent;
    if (pStart == nullptr || pStart == pEnd) return;
    // The run must lead from the first cursor's node to the second's (or to the end).
    int nRun = 0;
    bool bSourceCurrentInRun = false;
    CLinkedElement* pLastOfRun = nullptr;
    // Nothing is relinked until this walk has reached pEnd; if pEnd lies before pStart, p meets
    // null first and both lists stay untouched.
    for (CLinkedElement* p = pStart; p != pEnd; p = p->pNext) {
        if (p == nullptr) return;
        if (p == pclSource->m_pCurrent) bSourceCurrentInRun = true;
        pLastOfRun = p;
        ++nRun;
    }
    // Index of the first node after the run, in the numbering before the removal. For nodes 1 to 3
    // out of 6 it is 4, and that node becomes number 4 - 3 = 1.
    const int nToIndex = pEnd ? pclTo->m_nCurrentIndex : pclSource->m_nCount;

    // Out of the source.
    if (pStart->pPrevious)
        pStart->pPrevious->pNext = pEnd;
    else
        pclSource->m_pFirst = pEnd;
    if (pEnd)
        pEnd->pPrevious = pStart->pPrevious;
    else
        pclSource->m_pLast = pStart->pPrevious;
    pclSource->m_nCount -= nRun;
    // A current node inside the run leaves with it, so the source moves to the node after the run.
    // One beyond the run keeps its node and lowers its index: 5 becomes 2 in the same example.
    if (bSourceCurrentInRun) {
        pclSource->m_pCurrent = pEnd;
        pclSource->m_nCurrentIndex = nToIndex - nRun;
    } else if (pclSource->m_nCurrentIndex >= nToIndex) {
        pclSource->m_nCurrentIndex -= nRun;
    }
    if (pclSource->m_nCount == 0) pclSource->m_nCurrentIndex = -1;

    // Into this list.
    pStart->pPrevious = nullptr;
    pLastOfRun->pNext = nullptr;
    m_pFirst = m_pCurrent = pStart;
    m_pLast = pLastOfRun;
    m_nCount = nRun;
    m_nCurrentIndex = 0;

    // Both cursors end on the node after the run, since the nodes they may have pointed to now
    // belong to this list.
    for (CListeDeBuffer* pclCursor : {pclFrom, pclTo}) {
        pclCursor->m_pFirst = pclSource->m_pFirst;
        pclCursor->m_pLast = pclSource->m_pLast;
        pclCursor->m_nCount = pclSource->m_nCount;
        pclCursor->m_pCurrent = pEnd;
        pclCursor->m_nCurrentIndex = pclSource->m_nCount == 0 ? -1 : nToIndex - nRun;
    }
}
