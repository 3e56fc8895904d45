// A doubly linked list of fixed-size elements, each copied into a node of its own, with a current
// position. The buckets of the chained hash table are such lists.
#pragma once

class CListeDeBuffer {
public:
    // A node: its links, then the element's bytes (one block from the C allocator).
    struct CLinkedElement {
        CLinkedElement* pNext;
        CLinkedElement* pPrevious;

        unsigned char* pData() { return reinterpret_cast<unsigned char*>(this + 1); }
    };

    explicit CListeDeBuffer(int nElementSize);
    // A cursor over another list: a header that shares that list's nodes (the same first, last,
    // current node, count and index) that only moves: it never adds, removes or frees nodes.
    // ExtraitListe takes two.
    CListeDeBuffer(const CListeDeBuffer& clSource, bool bCursor);
    CListeDeBuffer(const CListeDeBuffer&) = delete;
    CListeDeBuffer& operator=(const CListeDeBuffer&) = delete;
    ~CListeDeBuffer();

    // Copies an element into a new node before (bBefore) or after the current node; the new node
    // becomes current. With no current node (moved past an end), it goes at that end. False when
    // memory runs out (nothing added).
    bool Ajoute(const void* pElement, int bBefore);

    // The current element's bytes, null when there is none.
    void* pCourant() const { return m_pCurrent ? m_pCurrent->pData() : nullptr; }
    static void* pGetElem(CLinkedElement* pNode) { return pNode ? pNode->pData() : nullptr; }

    // One step; past either end there is no current node.
    void VaSuivant();
    void VaPrecedent();
    // One step only when there is a node there: its bytes; otherwise no move and null.
    void* pVaSuivant();
    void* pVaPrecedent();
    // Makes node n current (0-based) and answers its bytes, walking from the nearest of the first,
    // the last and the current node. Null for n outside the list.
    void* pVaSurNumero(int n);

    // Frees the current node; its previous node becomes current, or the new first node when it
    // had none.
    void SupprimeCourant();
    void SupprimeTout();

    // Moves the nodes of pclSource from pclFrom's current node up to (not including) pclTo's
    // current node (to the end when pclTo has none) into this list, which must be empty; pclFrom
    // and pclTo are cursors over pclSource and are brought back in line with it afterwards.
    // Nothing happens for an empty run, a run that does not lead to pclTo's node, or a list that
    // is not empty or holds elements of another size.
    void ExtraitListe(CListeDeBuffer* pclSource, CListeDeBuffer* pclFrom, CListeDeBuffer* pclTo);

    int nGetNbElement() const { return m_nCount; }
    int nGetIndiceCourant() const { return m_nCurrentIndex; }
    int nGetElementSize() const { return m_nElementSize; }
    CLinkedElement* pGetFirst() const { return m_pFirst; }
    CLinkedElement* pGetLast() const { return m_pLast; }
    CLinkedElement* pGetCurrentNode() const { return m_pCurrent; }

private:
    void _Unlink(CLinkedElement* pNode);

    CLinkedElement* m_pFirst = nullptr;
    CLinkedElement* m_pLast = nullptr;
    CLinkedElement* m_pCurrent = nullptr;
    int m_nElementSize;
    int m_nCount = 0;
    int m_nCurrentIndex = -1;
    bool m_bCursor = false;
};
