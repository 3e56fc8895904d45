// Hash tables of the plug-in.
//
// CHashTableBounce is a chained table whose elements live in one pooled array, linked by 1-based
// 32-bit slot numbers, with a prime bucket count taken from a fixed table (each prime about twice
// the previous). The pool holds half the bucket count: a table grows by one prime step when an add
// finds no free slot, and shrinks after removals once the count falls below a quarter of the
// previous prime. Keys and values are opaque pointer-sized words; the owner installs the compare
// and hash functions before the first use. The table never frees or releases a key or a value.
//
// Parses walk the pool in slot order with a caller-held cursor; while a parse is in progress the
// table never shrinks, so removing elements (by the parse itself or by bDeleteElement) never moves
// the others. Each parse ends exactly once: when bParseTable answers false, or by StopParsing.
//
// The templates hold one reference on each value:
// - CRefHashTable<K,V>: integer, enumeration and pointer keys compared by value;
// - CRefStringHashTable<V>: names compared as logical names (case and accents ignored by the
//   runtime's locale service), keys owned by the table (C allocator), with a one-entry cache of the
//   last name found;
// - CNARefHashTable<K,V>: the named form of CRefHashTable<K,V>.
// Values are pointers to objects counted through CRefCountTraits (toolkit/tableau.h): CInterf and
// CZTUnknown descendants are known; another counting type specialises CRefCountTraits next to its
// declaration.
//
// No locking inside: the driver uses its tables under the driver-wide mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <type_traits>

#include "toolkit/tableau.h"

// The bucket counts a table goes through.
inline constexpr int HTB_NB_PRIME = 29;
extern const uint32_t g__ToutPretToutChaud[HTB_NB_PRIME];

class CHashTableBounce {
public:
    // 0 when the searched key equals the stored one.
    using PFHTBCOMPARE = int (*)(const void* pSearched, const void* pStored);
    using PFHTBHASHVAL = uint32_t (*)(const void* pKey);

    // One slot of the pool. Links are 1-based slot numbers, 0 for none; a free slot has previous
    // HTB_FREE_SLOT and its next links the free list.
    struct _stELEMENT {
        void* pKey;
        void* pValue;
        uint32_t nPrevious;
        uint32_t nNext;
    };
    static constexpr uint32_t HTB_FREE_SLOT = 0xFFFFFFFFu;

    // n = 0 builds a table without storage (its first add allocates it); otherwise the table gets
    // room for at least n elements.
    explicit CHashTableBounce(unsigned n);
    CHashTableBounce(const CHashTableBounce&) = delete;
    CHashTableBounce& operator=(const CHashTableBounce&) = delete;

    virtual ~CHashTableBounce();
    virtual void SetCmp(PFHTBCOMPARE pfCompare);
    virtual void SetHashVal(PFHTBHASHVAL pfHashVal);
    virtual uint32_t dwGetNumElement() const;
    // Does not look for an equal key: adding one twice keeps two elements. False when the table
    // could not grow.
    virtual bool bAddElement(void* pKey, void* pValue);
    // The value and the stored key are handed out (out-pointers may be null) for the caller to
    // release and free.
    virtual bool bDeleteElement(const void* pKey, void** ppValue, void** ppStoredKey);
    virtual bool bGetElement(const void* pKey, void** ppValue, void** ppStoredKey) const;
    // Removes the element bGetElement finds for pKey when the key it stores is pKey itself (the
    // same address, not only an equal key), as bDeleteElement removes it; false, nothing removed,
    // otherwise. One lookup for an owner that tells equal keys apart by their address. It uses this
    // class's own lookup and removal, never an override of them.
    bool bDeleteStoredKey(const void* pKey);
    // *pnPosition is the caller's 0-based slot cursor, 0 to start. With bRemove the element
    // returned leaves the table (the table does not shrink during a parse).
    virtual bool bParseTable(unsigned* pnPosition, int bRemove, void** ppValue, void** ppKey);
    virtual void StopParsing();
    // The address of the found element's value cell, valid until the table next changes.
    virtual void** pGetElement(const void* pKey);

protected:
    virtual bool __bGrow();
    virtual bool __bReduce();
    virtual void __RehashElement();
    virtual void __Compact(uint32_t nNewPoolSize);

public:
    virtual PFHTBCOMPARE pfGetCmp() const;
    virtual PFHTBHASHVAL pfGetHashVal() const;
    // Empties a non-empty table and gives it room for n elements (7 when n is 0); keys and values
    // are dropped as they are. An empty table keeps its size.
    virtual void DeleteAll(unsigned n);
    // Replace the value, or the key (which must compare and hash as the old one), of the element
    // that the last bParseTable call returned, nPosition as that call left it. False when no
    // element stands there.
    virtual bool bParseSetElement(unsigned nPosition, void* pValue, void** ppOldValue);
    virtual bool bParseSetKey(unsigned nPosition, void* pKey, void** ppOldKey);

    // Logical-name hash and compare of NUL-terminated wide strings (a null key reads as empty):
    // the runtime's locale service folds case and accents, so names that differ only by them are
    // one key. Both need the locale service bound for their whole use: without it they fall back to
    // ASCII case rules, and names stored under one rule are not found under the other.
    static uint32_t dwStringLogiqueHashVal(const void* pKey);
    static int nStringLogiqueCompare(const void* pSearched, const void* pStored);

    // State of the storage, for diagnostics.
    uint32_t dwGetNbBucket() const { return m_nNbBucket; }
    uint32_t dwGetPoolSize() const { return m_nPoolSize; }
    int nGetParseNesting() const { return m_nParseNesting; }

protected:
    // Room for n elements from the current prime index on; with bReset the table is first emptied
    // and its storage released. A failed allocation leaves the table without storage.
    void __Init(unsigned n, int bReset);

private:
    static bool __bAllocate(size_t nCount, size_t nSize, void** pp);
    uint32_t __nBucketOf(const void* pKey) const;
    uint32_t __nFind(const void* pKey, uint32_t* pnBucket) const;
    // Takes slot nSlot out of its chain and onto the free list.
    void __Unlink(uint32_t nSlot, uint32_t nBucket);
    // Unlinks the slot a lookup found in nBucket, then shrinks the table as a removal does.
    void __RemoveFound(uint32_t nSlot, uint32_t nBucket);
    uint32_t __nBucketOfSlot(uint32_t nSlot) const;
    // Takes the new buckets of prime index nIndex (the pool already resized) and rehashes.
    void __InstallBuckets(uint32_t* pBuckets, int nIndex);
    _stELEMENT* __pstSlot(uint32_t nSlot) const { return m_pPool + (nSlot - 1); }
    void __ReleaseStorage();

    _stELEMENT* m_pPool = nullptr;
    uint32_t m_nPoolSize = 0;
    uint32_t m_nFreeHead = 0;
    uint32_t* m_pBuckets = nullptr;
    uint32_t m_nNbBucket = 0;
    int m_nCount = 0;
    int m_nParseNesting = 0;
    PFHTBCOMPARE m_pfCompare = nullptr;
    PFHTBHASHVAL m_pfHashVal = nullptr;
    int m_nPrimeIndex = 0;
};

// How a key of a typed table travels in the opaque key word.
template <class K>
struct CHTBKey {
    static_assert(std::is_pointer_v<K> || std::is_integral_v<K> || std::is_enum_v<K>,
                  "hash-table keys are integers, enumerations or pointers");
    static_assert(sizeof(K) <= sizeof(void*), "a hash-table key must fit in a pointer");

    // What lookups take: pointer keys are looked up through pointers to const.
    using Arg = std::conditional_t<std::is_pointer_v<K>, const std::remove_pointer_t<K>*, K>;

    static void* pToWord(Arg k) {
        if constexpr (std::is_pointer_v<K>) {
            return const_cast<void*>(static_cast<const void*>(k));
        } else if constexpr (std::is_enum_v<K>) {
            return pFromInteger(static_cast<std::underlying_type_t<K>>(k));
        } else {
            return pFromInteger(k);
        }
    }
    static K kFromWord(void* p) {
        if constexpr (std::is_pointer_v<K>) {
            return static_cast<K>(p);
        } else {
            return static_cast<K>(reinterpret_cast<uintptr_t>(p));
        }
    }

private:
    template <class I>
    static void* pFromInteger(I n) {
        if constexpr (std::is_signed_v<I>) {
            return reinterpret_cast<void*>(static_cast<intptr_t>(n));
        } else {
            return reinterpret_cast<void*>(static_cast<uintptr_t>(n));
        }
    }
};

// A table holding one reference on each value. Owners add with bAjoute (or take the reference
// themselves and call bAddElement), find with pRecherche (a reference taken for the caller) and
// remove with bSupprime (the table's reference released). The raw operations keep the base's
// meaning: bDeleteElement and bParseTable with removal hand the value out with the table's
// reference, DeleteAll drops the values without releasing them.
template <class K, class V>
class CRefHashTable : protected CHashTableBounce {
    static_assert(std::is_pointer_v<V>, "the values of a reference table are pointers to counted objects");
    using _Key = CHTBKey<K>;
    using _Traits = CRefCountTraits<std::remove_cv_t<std::remove_pointer_t<V>>>;

public:
    using KeyArg = typename _Key::Arg;

    explicit CRefHashTable(unsigned n = 7) : CHashTableBounce(n) {
        CHashTableBounce::SetCmp(_nHTBDefaultCompare);
        CHashTableBounce::SetHashVal(_dwHTBDefaultHashVal);
    }
    // Every value left is released; the storage goes with the base.
    ~CRefHashTable() override {
        unsigned nPosition = 0;
        void* pValue = nullptr;
        while (CHashTableBounce::bParseTable(&nPosition, 0, &pValue, nullptr)) _Release(_vValue(pValue));
    }

    using CHashTableBounce::dwGetNbBucket;
    using CHashTableBounce::dwGetNumElement;
    using CHashTableBounce::dwGetPoolSize;
    using CHashTableBounce::nGetParseNesting;
    using CHashTableBounce::StopParsing;

    // --- What owners do ---

    // Adds the entry and takes the table's reference; false (no reference taken) when the table
    // could not grow. Does not look for an equal key.
    bool bAjoute(K key, V value) {
        if (!bAddElement(key, value)) return false;
        _AddRef(value);
        return true;
    }
    // The value with a reference taken for the caller, or null.
    V pRecherche(KeyArg key) const {
        V value = nullptr;
        if (!bGetElement(key, &value, nullptr)) return nullptr;
        _AddRef(value);
        return value;
    }
    // Removes the entry and releases the table's reference; false when the key is absent.
    bool bSupprime(KeyArg key) {
        V value = nullptr;
        if (!bDeleteElement(key, &value, nullptr)) return false;
        _Release(value);
        return true;
    }
    // Releases every value and empties the table back to its first size.
    void SupprimeTout() {
        if (dwGetNumElement() == 0) return;
        unsigned nPosition = 0;
        V value = nullptr;
        while (bParseTable(&nPosition, 0, &value, nullptr)) _Release(value);
        DeleteAll(7);
    }

    void _AddRef(V value) const {
        if (value != nullptr) _Traits::AddRef(value);
    }
    void _Release(V value) const {
        if (value != nullptr) _Traits::Release(value);
    }

    // --- The base operations, typed ---

    // The caller has taken the reference that the table keeps.
    bool bAddElement(K key, V value) { return _pclBase()->bAddElement(_Key::pToWord(key), _pValue(value)); }
    bool bGetElement(KeyArg key, V* pValue, K* pStoredKey) const {
        void* pV = nullptr;
        void* pK = nullptr;
        if (!_pclBase()->bGetElement(_Key::pToWord(key), &pV, &pK)) return false;
        if (pValue) *pValue = _vValue(pV);
        if (pStoredKey) *pStoredKey = _Key::kFromWord(pK);
        return true;
    }
    V* pGetElement(KeyArg key) { return reinterpret_cast<V*>(_pclBase()->pGetElement(_Key::pToWord(key))); }
    // The value comes out with the table's reference, for the caller to release.
    bool bDeleteElement(KeyArg key, V* pValue, K* pStoredKey) {
        void* pV = nullptr;
        void* pK = nullptr;
        if (!_pclBase()->bDeleteElement(_Key::pToWord(key), &pV, &pK)) return false;
        if (pValue) *pValue = _vValue(pV);
        if (pStoredKey) *pStoredKey = _Key::kFromWord(pK);
        return true;
    }
    bool bParseTable(unsigned* pnPosition, int bRemove, V* pValue, K* pKey) {
        void* pV = nullptr;
        void* pK = nullptr;
        if (!_pclBase()->bParseTable(pnPosition, bRemove, &pV, &pK)) return false;
        if (pValue) *pValue = _vValue(pV);
        if (pKey) *pKey = _Key::kFromWord(pK);
        return true;
    }
    bool bParseSetElement(unsigned nPosition, V value, V* pOldValue) {
        void* pV = nullptr;
        if (!_pclBase()->bParseSetElement(nPosition, _pValue(value), &pV)) return false;
        if (pOldValue) *pOldValue = _vValue(pV);
        return true;
    }
    bool bParseSetKey(unsigned nPosition, K key, K* pOldKey) {
        void* pK = nullptr;
        if (!_pclBase()->bParseSetKey(nPosition, _Key::pToWord(key), &pK)) return false;
        if (pOldKey) *pOldKey = _Key::kFromWord(pK);
        return true;
    }
    void DeleteAll(unsigned n) override { CHashTableBounce::DeleteAll(n); }

    // Keys compare equal when identical; the hash is the key word's low 32 bits.
    static int _nHTBDefaultCompare(const void* pSearched, const void* pStored) {
        return pSearched == pStored ? 0 : 1;
    }
    static uint32_t _dwHTBDefaultHashVal(const void* pKey) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pKey));
    }

protected:
    using CHashTableBounce::bAddElement;
    using CHashTableBounce::bDeleteElement;
    using CHashTableBounce::bGetElement;
    using CHashTableBounce::bParseSetElement;
    using CHashTableBounce::bParseSetKey;
    using CHashTableBounce::bParseTable;
    using CHashTableBounce::pGetElement;

    // Calls through the base dispatch to the most derived table's overrides.
    CHashTableBounce* _pclBase() { return this; }
    const CHashTableBounce* _pclBase() const { return this; }
    static void* _pValue(V value) { return const_cast<void*>(static_cast<const void*>(value)); }
    static V _vValue(void* p) { return static_cast<V>(p); }
};

// A table of names: each key is a copy of the name (C allocator) that the table owns and frees when
// the entry leaves, by whatever path. The cache remembers the entry most recently found so that
// repeated finds of one name spare the locale service's hash; every removal path and every
// emptying clears it when it designates the entry that goes.
template <class V>
class CRefStringHashTable : protected CRefHashTable<wchar_t*, V> {
    using _Base = CRefHashTable<wchar_t*, V>;

public:
    explicit CRefStringHashTable(unsigned n = 7) : _Base(n) {
        CHashTableBounce::SetCmp(CHashTableBounce::nStringLogiqueCompare);
        CHashTableBounce::SetHashVal(CHashTableBounce::dwStringLogiqueHashVal);
    }
    // Every entry leaves: its value is released and its key freed.
    ~CRefStringHashTable() override {
        unsigned nPosition = 0;
        void* pValue = nullptr;
        void* pKey = nullptr;
        while (bParseTable(&nPosition, 1, &pValue, &pKey)) {
            _Base::_Release(static_cast<V>(pValue));
            free(pKey);
        }
        _ClearCache();
    }

    using _Base::_AddRef;
    using _Base::_Release;
    using _Base::dwGetNbBucket;
    using _Base::dwGetNumElement;
    using _Base::dwGetPoolSize;
    using _Base::nGetParseNesting;
    using _Base::StopParsing;
    using _Base::SupprimeTout;

    // --- What owners do ---

    // Adds the entry under a copy of the name and takes the table's reference; false (nothing
    // kept, no reference taken) when the copy or the growth fails or the name is null.
    bool bAjoute(const wchar_t* pszName, V value) {
        if (pszName == nullptr) return false;
        const size_t nBytes = (wcslen(pszName) + 1) * sizeof(wchar_t);
        auto* pszKey = static_cast<wchar_t*>(malloc(nBytes));
        if (pszKey == nullptr) return false;
        memcpy(pszKey, pszName, nBytes);
        if (!_Base::bAjoute(pszKey, value)) {
            free(pszKey);
            return false;
        }
        return true;
    }
    // The value with a reference taken for the caller, or null. A name not found leaves the cache
    // as it was.
    V pRecherche(const wchar_t* pszName) {
        if (m_pszCacheKey != nullptr && CHashTableBounce::pfGetCmp()(pszName, m_pszCacheKey) == 0) {
            _AddRef(m_pCacheValue);
            return m_pCacheValue;
        }
        V value = nullptr;
        wchar_t* pszStored = nullptr;
        if (!_Base::bGetElement(pszName, &value, &pszStored)) return nullptr;
        m_pszCacheKey = pszStored;
        m_pCacheValue = value;
        _AddRef(value);
        return value;
    }
    // Removes the entry, releases the table's reference and frees the key; false when absent.
    bool bSupprime(const wchar_t* pszName) {
        V value = nullptr;
        wchar_t* pszStored = nullptr;
        if (!_Base::bDeleteElement(pszName, &value, &pszStored)) return false;
        _Release(value);
        free(pszStored);
        return true;
    }

    // --- The base operations, typed (keys: the table's own copies) ---

    // Keeps the given key, which must come from the C allocator, and the reference already taken.
    using _Base::bAddElement;
    using _Base::bGetElement;
    using _Base::pGetElement;
    // Hand out the value with its reference and the key copy, for the caller to release and free.
    using _Base::bDeleteElement;
    using _Base::bParseSetElement;
    using _Base::bParseTable;
    // The old key comes out for the caller to free.
    using _Base::bParseSetKey;

    // Empties the table: keys are freed, values dropped without being released (SupprimeTout
    // releases them).
    void DeleteAll(unsigned n) override {
        if (dwGetNumElement() != 0) {
            unsigned nPosition = 0;
            void* pKey = nullptr;
            while (CHashTableBounce::bParseTable(&nPosition, 0, nullptr, &pKey)) free(pKey);
        }
        _ClearCache();
        _Base::DeleteAll(n);
    }

    // The cache, for diagnostics.
    const wchar_t* pszGetCacheKey() const { return m_pszCacheKey; }

protected:
    bool bDeleteElement(const void* pKey, void** ppValue, void** ppStoredKey) override {
        void* pV = nullptr;
        void* pK = nullptr;
        if (!CHashTableBounce::bDeleteElement(pKey, &pV, &pK)) return false;
        _ForgetEntry(pK, pV);
        if (ppValue) *ppValue = pV;
        if (ppStoredKey) *ppStoredKey = pK;
        return true;
    }
    bool bParseTable(unsigned* pnPosition, int bRemove, void** ppValue, void** ppKey) override {
        void* pV = nullptr;
        void* pK = nullptr;
        if (!CHashTableBounce::bParseTable(pnPosition, bRemove, &pV, &pK)) return false;
        if (bRemove) _ForgetEntry(pK, pV);
        if (ppValue) *ppValue = pV;
        if (ppKey) *ppKey = pK;
        return true;
    }
    bool bParseSetElement(unsigned nPosition, void* pValue, void** ppOldValue) override {
        void* pOld = nullptr;
        if (!CHashTableBounce::bParseSetElement(nPosition, pValue, &pOld)) return false;
        if (m_pCacheValue == static_cast<V>(pOld)) _ClearCache();
        if (ppOldValue) *ppOldValue = pOld;
        return true;
    }
    bool bParseSetKey(unsigned nPosition, void* pKey, void** ppOldKey) override {
        void* pOld = nullptr;
        if (!CHashTableBounce::bParseSetKey(nPosition, pKey, &pOld)) return false;
        if (m_pszCacheKey == pOld) _ClearCache();
        if (ppOldKey) *ppOldKey = pOld;
        return true;
    }

private:
    void _ClearCache() {
        m_pszCacheKey = nullptr;
        m_pCacheValue = nullptr;
    }
    void _ForgetEntry(const void* pKey, const void* pValue) {
        if (m_pszCacheKey == pKey || static_cast<const void*>(m_pCacheValue) == pValue) _ClearCache();
    }

    wchar_t* m_pszCacheKey = nullptr;
    V m_pCacheValue = nullptr;
};

template <class K, class V>
class CNARefHashTable : public CRefHashTable<K, V> {
public:
    explicit CNARefHashTable(unsigned n = 7) : CRefHashTable<K, V>(n) {}
};
