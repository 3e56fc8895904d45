/*
 * Hashes a key to a bucket, then scans that bucket's list for an equal key; the pairs are stored
 * by value in the list's nodes. The mutable operations use the bucket's current position as shared
 * state: _pFind leaves it on the match, and bSupprime removes whatever is current. Resizing hashes
 * every stored key again, so keys must stay valid while they are in the table, and equal keys must
 * hash alike. The DYN calls add the resizing around the plain add and remove.
 */
#include "toolkit/chained_hash.h"

#include <cctype>
#include <cstdlib>
#include <cwctype>
#include <new>

#include "toolkit/unicode.h"

CListeDeBuffer* CHashBase::_pMakeBuckets(int nBuckets) {
    if (nBuckets <= 0) return nullptr;
    // Raw memory with placement new, since the list has no default constructor and a failed
    // allocation must come back as null.
    void* pRaw = malloc(sizeof(CListeDeBuffer) * static_cast<size_t>(nBuckets));
    if (pRaw == nullptr) return nullptr;
    auto* pBuckets = static_cast<CListeDeBuffer*>(pRaw);
    for (int i = 0; i < nBuckets; ++i) new (pBuckets + i) CListeDeBuffer(static_cast<int>(sizeof(CPair)));
    return pBuckets;
}

void CHashBase::_FreeBuckets(CListeDeBuffer* pBuckets, int nBuckets) {
    if (pBuckets == nullptr) return;
    // The destructors free the nodes, which free on the array alone would leak.
    for (int i = 0; i < nBuckets; ++i) pBuckets[i].~CListeDeBuffer();
    free(pBuckets);
}

CHashBase::CHashBase(int nBuckets) {
    m_pBuckets = _pMakeBuckets(nBuckets);
    // A failed allocation counts as 0 buckets, which _pBucket turns into null and the callers into
    // a failure.
    m_nBuckets = m_pBuckets ? nBuckets : 0;
}

CHashBase::~CHashBase() {
    _FreeBuckets(m_pBuckets, m_nBuckets);
}

CListeDeBuffer* CHashBase::_pBucket(const void* pKey) const {
    if (m_nBuckets <= 0) return nullptr;
    return m_pBuckets + dwHashVal(pKey) % static_cast<uint32_t>(m_nBuckets);
}

CHashBase::CPair* CHashBase::_pFind(CListeDeBuffer& clBucket, const void* pKey) const {
    // Numbering restarts at 0 because the position may be anywhere after an earlier call. When the
    // key is absent, it ends on the last node.
    for (auto* p = static_cast<CPair*>(clBucket.pVaSurNumero(0)); p != nullptr;
         p = static_cast<CPair*>(clBucket.pVaSuivant()))
        if (nCompareKey(p->pKey, pKey)) return p;
    return nullptr;
}

bool CHashBase::Ajoute(void* pKey, void* pValue) {
    CListeDeBuffer* pclBucket = _pBucket(pKey);
    if (pclBucket == nullptr) return false;
    const CPair stPair = {pKey, pValue};
    // The pair goes before the bucket's current node, so its place among equal keys depends on
    // earlier calls: it comes first after another addition, but just before the last node after a
    // failed search.
    if (!pclBucket->Ajoute(&stPair, 1)) return false;
    ++m_nCount;
    return true;
}

bool CHashBase::bRecherche(const void* pKey, void** ppValue, void** ppKey) {
    CListeDeBuffer* pclBucket = _pBucket(pKey);
    if (pclBucket == nullptr) return false;
    const CPair* p = _pFind(*pclBucket, pKey);
    if (p == nullptr) return false;
    if (ppValue) *ppValue = p->pValue;
    if (ppKey) *ppKey = p->pKey;
    return true;
}

bool CHashBase::bRechercheConst(const void* pKey, void** ppValue, void** ppKey) const {
    const CListeDeBuffer* pclBucket = _pBucket(pKey);
    if (pclBucket == nullptr) return false;
    // Follows the links directly, as pVaSurNumero and pVaSuivant would move the position.
    for (CListeDeBuffer::CLinkedElement* pNode = pclBucket->pGetFirst(); pNode != nullptr;
         pNode = pNode->pNext) {
        const auto* p = static_cast<const CPair*>(CListeDeBuffer::pGetElem(pNode));
        if (!nCompareKey(p->pKey, pKey)) continue;
        if (ppValue) *ppValue = p->pValue;
        if (ppKey) *ppKey = p->pKey;
        return true;
    }
    return false;
}

bool CHashBase::bSupprime(const void* pKey) {
    CListeDeBuffer* pclBucket = _pBucket(pKey);
    if (pclBucket == nullptr || _pFind(*pclBucket, pKey) == nullptr) return false;
    pclBucket->SupprimeCourant();
    --m_nCount;
    return true;
}

void CHashBase::SupprimeCourant(int* pnPosition, void** ppValue, void** ppKey) {
    if (ppValue) *ppValue = nullptr;
    if (ppKey) *ppKey = nullptr;
    if (pnPosition == nullptr) return;
    // The number left by one call is where the next resumes, which spares rescanning emptied
    // buckets. Pairs added to lower buckets in between are passed over.
    for (int i = *pnPosition < 0 ? 0 : *pnPosition; i < m_nBuckets; ++i) {
        CListeDeBuffer& clBucket = m_pBuckets[i];
        const auto* p = static_cast<const CPair*>(clBucket.pVaSurNumero(0));
        if (p == nullptr) continue;
        // Copied out before the removal, because p points into the node about to be freed.
        if (ppValue) *ppValue = p->pValue;
        if (ppKey) *ppKey = p->pKey;
        clBucket.SupprimeCourant();
        --m_nCount;
        *pnPosition = i;
        return;
    }
}

void CHashBase::SupprimeTout() {
    for (int i = 0; i < m_nBuckets; ++i) m_pBuckets[i].SupprimeTout();
    m_nCount = 0;
}

void CHashBase::RedimensionneTable(int nBuckets) {
    if (nBuckets < 1 || nBuckets == m_nBuckets) return;
    CListeDeBuffer* pNew = _pMakeBuckets(nBuckets);
    if (pNew == nullptr) return;
    for (int i = 0; i < m_nBuckets; ++i) {
        CListeDeBuffer& clOld = m_pBuckets[i];
        for (auto* p = static_cast<const CPair*>(clOld.pVaSurNumero(0)); p != nullptr;
             p = static_cast<const CPair*>(clOld.pVaSurNumero(0))) {
            CListeDeBuffer& clNew = pNew[dwHashVal(p->pKey) % static_cast<uint32_t>(nBuckets)];
            // Ajoute copies the pair, so the old node can be removed after it succeeds. Each pair
            // goes in front of the one before, so equal keys come out in reverse order.
            if (!clNew.Ajoute(p, 1)) {
                // Out of memory half-way: the pairs not moved yet stay where they are, and the
                // moved ones go back.
                for (int j = 0; j < nBuckets; ++j)
                    for (auto* q = static_cast<const CPair*>(pNew[j].pVaSurNumero(0)); q != nullptr;
                         q = static_cast<const CPair*>(pNew[j].pVaSurNumero(0))) {
                        m_pBuckets[dwHashVal(q->pKey) % static_cast<uint32_t>(m_nBuckets)].Ajoute(q, 1);
                        pNew[j].SupprimeCourant();
                    }
                _FreeBuckets(pNew, nBuckets);
                return;
            }
            clOld.SupprimeCourant();
        }
    }
    _FreeBuckets(m_pBuckets, m_nBuckets);
    m_pBuckets = pNew;
    m_nBuckets = nBuckets;
}

void CHashBase::_RedimentionneTablePlus() {
    // With the default factor 3, 43 buckets grow once 129 pairs are held: 86 is raised to the next
    // prime, 89. The 64-bit product cannot overflow.
    if (static_cast<int64_t>(m_nCount) < static_cast<int64_t>(m_nBuckets) * m_nGrowFactor) return;
    uint64_t n = static_cast<uint64_t>(m_nBuckets) * 2;
    while (!CXMath::bEstPremier(n)) ++n;
    // Beyond the int range the table keeps its size and the chains simply lengthen.
    if (n <= INT32_MAX) RedimensionneTable(static_cast<int>(n));
}

void CHashBase::_RedimentionneTableMoins() {
    // With the default factor 1, 89 buckets shrink at 88 pairs: 44 is raised to the prime 47. The
    // gap between the two factors keeps the next addition from growing the table again.
    if (static_cast<int64_t>(m_nCount) >= static_cast<int64_t>(m_nBuckets) * m_nShrinkFactor) return;
    uint64_t n = static_cast<uint64_t>(m_nBuckets) / 2;
    while (!CXMath::bEstPremier(n)) ++n;
    // 43 is the floor. At 43 buckets, 21 leads to 23 and is lifted back to 43, which
    // RedimensionneTable treats as no change.
    RedimensionneTable(n < 43 ? 43 : static_cast<int>(n));
}

bool CHashBase::AjouteDYN(void* pKey, void* pValue) {
    // A resize that fails is not reported; the pair still goes into the existing buckets.
    _RedimentionneTablePlus();
    return Ajoute(pKey, pValue);
}

bool CHashBase::bSupprimeDYN(const void* pKey) {
    if (!bSupprime(pKey)) return false;
    _RedimentionneTableMoins();
    return true;
}

// Order does not count: "ab" and "ba" both give 97 + 98 = 195 and share a bucket.
uint32_t dwHashValT(const wchar_t* psz) {
    uint32_t n = 0;
    if (psz)
        for (; *psz; ++psz) n += static_cast<uint32_t>(*psz);
    return n;
}

// The byte 0xE9 counts as -23 whether or not plain char is signed, and the sum wraps modulo 2^32.
uint32_t dwHashValTA(const char* psz) {
    uint32_t n = 0;
    if (psz)
        for (; *psz; ++psz) n += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*psz)));
    return n;
}

// towupper follows the current C locale, so a locale change between adding and searching can send
// the same key to another bucket.
uint32_t dwHashValTi(const wchar_t* psz) {
    uint32_t n = 0;
    if (psz)
        for (; *psz; ++psz) n += static_cast<uint32_t>(towupper(static_cast<wint_t>(*psz)));
    return n;
}

uint32_t dwHashValTiA(const char* psz) {
    uint32_t n = 0;
    // The cast to unsigned char is required: toupper is undefined for negative values other than
    // EOF.
    if (psz)
        for (; *psz; ++psz) n += static_cast<uint32_t>(toupper(static_cast<unsigned char>(*psz)));
    return n;
}
