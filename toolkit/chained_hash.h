// An abstract hash table chained in buffer lists: pairs of opaque pointers {key, value} that the
// table neither copies nor releases. Concrete tables supply the hash and the equality of keys. The
// bucket count is re-chosen among primes as the table fills (AjouteDYN) or empties (bSupprimeDYN).
// Every operation that hashes needs at least one bucket: without one it fails.
#pragma once

#include <cstdint>

#include "toolkit/buffer_list.h"

class CHashBase {
public:
    explicit CHashBase(int nBuckets);
    CHashBase(const CHashBase&) = delete;
    CHashBase& operator=(const CHashBase&) = delete;
    virtual ~CHashBase();

    virtual uint32_t dwHashVal(const void* pKey) const = 0;
    // Non-zero when the stored key equals the searched key.
    virtual int nCompareKey(const void* pStoredKey, const void* pKey) const = 0;

    // The table grows when it holds grow x buckets pairs and shrinks below shrink x buckets.
    void SetNiveau(int nGrow, int nShrink) {
        m_nGrowFactor = nGrow;
        m_nShrinkFactor = nShrink;
    }

    // Adds the pair without looking for an equal key. False without buckets or memory.
    bool Ajoute(void* pKey, void* pValue);
    // The value and stored key of the first pair whose key equals pKey (each out-pointer may be
    // null); the bucket's position stays on it. The const form leaves the positions alone.
    bool bRecherche(const void* pKey, void** ppValue, void** ppKey);
    bool bRechercheConst(const void* pKey, void** ppValue, void** ppKey) const;
    // Removes the first pair whose key equals pKey.
    bool bSupprime(const void* pKey);
    // Drains the table: the first pair of the first non-empty bucket from *pnPosition upwards
    // (whose number is left in *pnPosition) is removed and answered; with every bucket empty the
    // value (and key) answered are null.
    void SupprimeCourant(int* pnPosition, void** ppValue, void** ppKey);
    void SupprimeTout();
    // n new buckets (nothing for n < 1 or the current count), every pair moved over.
    void RedimensionneTable(int nBuckets);
    // AjouteDYN grows the table first when needed; bSupprimeDYN shrinks it after a removal.
    bool AjouteDYN(void* pKey, void* pValue);
    bool bSupprimeDYN(const void* pKey);

    int nGetNbElement() const { return m_nCount; }
    int nGetNbBucket() const { return m_nBuckets; }

protected:
    void _RedimentionneTablePlus();
    void _RedimentionneTableMoins();

private:
    struct CPair {
        void* pKey;
        void* pValue;
    };

    static CListeDeBuffer* _pMakeBuckets(int nBuckets);
    static void _FreeBuckets(CListeDeBuffer* pBuckets, int nBuckets);
    CListeDeBuffer* _pBucket(const void* pKey) const;
    // Walks the bucket from its first node to the pair of the key; null when absent.
    CPair* _pFind(CListeDeBuffer& clBucket, const void* pKey) const;

    int m_nGrowFactor = 3;
    int m_nShrinkFactor = 1;
    int m_nBuckets = 0;
    CListeDeBuffer* m_pBuckets = nullptr;
    int m_nCount = 0;
};

// Hashes offered to concrete tables: sums of the characters (0 for a null text). The 8-bit sum
// takes the bytes as signed; the "i" forms sum the characters in upper case.
uint32_t dwHashValT(const wchar_t* psz);
uint32_t dwHashValTA(const char* psz);
uint32_t dwHashValTi(const wchar_t* psz);
uint32_t dwHashValTiA(const char* psz);
