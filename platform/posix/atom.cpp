/*
 * Keeps a singly linked list of texts, with their ids and use counts, in one static CAtomList
 * guarded by one mutex. The table functions fetch that list, take the lock and walk it from
 * m_pFirst, comparing either the text or the id. Adding raises the count of a text already there
 * or appends an entry at the tail; deleting lowers the count and unlinks the entry when it reaches
 * zero. The list owns its entries and their texts and releases both with free.
 */
#include "platform/posix/atom.h"

#include <cstdlib>
#include <cwchar>
#include <mutex>

#include "toolkit/cstring.h"

namespace {

std::mutex g_clAtomMutex;

}  // namespace

CAtomList::~CAtomList() {
    while (m_pFirst != nullptr) {
        CEntry* pNext = m_pFirst->pNext;
        free(m_pFirst->pszText);
        free(m_pFirst);
        m_pFirst = pNext;
    }
}

CAtomList& CAtomList::clGet() {
    static CAtomList s_clList;
    return s_clList;
}

// Neither form of _pFind takes the lock: the caller must hold g_clAtomMutex and keep it for as
// long as it uses the entry.
CAtomList::CEntry* CAtomList::_pFind(const wchar_t* pszText) const {
    for (CEntry* p = m_pFirst; p != nullptr; p = p->pNext)
        if (wcscasecmp(p->pszText, pszText) == 0) return p;
    return nullptr;
}

CAtomList::CEntry* CAtomList::_pFind(ATOM nAtom) const {
    for (CEntry* p = m_pFirst; p != nullptr; p = p->pNext)
        if (p->nAtom == nAtom) return p;
    return nullptr;
}

int CAtomList::nGetUseCount(ATOM nAtom) {
    const std::lock_guard<std::mutex> clLock(g_clAtomMutex);
    const CEntry* p = _pFind(nAtom);
    return p ? p->nUseCount : 0;
}

ATOM AddAtom(const wchar_t* pszText) {
    if (pszText == nullptr) return 0;
    CAtomList& clList = CAtomList::clGet();
    const std::lock_guard<std::mutex> clLock(g_clAtomMutex);
    if (CAtomList::CEntry* p = clList._pFind(pszText)) {
        ++p->nUseCount;
        return static_cast<ATOM>(p->nAtom);
    }
    // The last id given is 0xFFFF; after it m_nNextAtom is 0x10000, which would become 0 in an
    // ATOM.
    if (clList.m_nNextAtom > 0xFFFF) return 0;
    auto* pEntry = static_cast<CAtomList::CEntry*>(malloc(sizeof(CAtomList::CEntry)));
    wchar_t* pszCopy = STR_pszCreateW(pszText);
    if (pEntry == nullptr || pszCopy == nullptr) {
        free(pEntry);
        free(pszCopy);
        return 0;
    }
    *pEntry = {1, clList.m_nNextAtom++, nullptr, pszCopy};
    CAtomList::CEntry** ppLink = &clList.m_pFirst;
    while (*ppLink != nullptr) ppLink = &(*ppLink)->pNext;
    *ppLink = pEntry;
    return static_cast<ATOM>(pEntry->nAtom);
}

ATOM DeleteAtom(ATOM nAtom) {
    CAtomList& clList = CAtomList::clGet();
    const std::lock_guard<std::mutex> clLock(g_clAtomMutex);
    // Walking the links rather than the entries lets the first entry be unlinked like the others.
    for (CAtomList::CEntry** ppLink = &clList.m_pFirst; *ppLink != nullptr; ppLink = &(*ppLink)->pNext) {
        CAtomList::CEntry* p = *ppLink;
        if (p->nAtom != nAtom) continue;
        if (--p->nUseCount <= 0) {
            *ppLink = p->pNext;
            free(p->pszText);
            free(p);
        }
        return 0;
    }
    return nAtom;
}

ATOM FindAtom(const wchar_t* pszText) {
    if (pszText == nullptr) return 0;
    CAtomList& clList = CAtomList::clGet();
    const std::lock_guard<std::mutex> clLock(g_clAtomMutex);
    const CAtomList::CEntry* p = clList._pFind(pszText);
    return p ? static_cast<ATOM>(p->nAtom) : 0;
}

UINT GetAtomName(ATOM nAtom, wchar_t* pszBuffer, int nSize) {
    if (pszBuffer == nullptr || nSize <= 0) return 0;
    CAtomList& clList = CAtomList::clGet();
    const std::lock_guard<std::mutex> clLock(g_clAtomMutex);
    const CAtomList::CEntry* p = clList._pFind(nAtom);
    if (p == nullptr) {
        pszBuffer[0] = 0;
        return 0;
    }
    const size_t nLength = wcslen(p->pszText);
    // Room is kept for the terminator: a text of 5 characters with nSize 4 copies 3, with nSize 6
    // it copies 5.
    const size_t nCopy = nLength < static_cast<size_t>(nSize) ? nLength : static_cast<size_t>(nSize) - 1;
    wmemcpy(pszBuffer, p->pszText, nCopy);
    pszBuffer[nCopy] = 0;
    return static_cast<UINT>(nCopy);
}
