// Tables of serialised objects packed into large blocks: one entry per row (offset in its block, or
// a hole), blocks sized for a number of rows and capped in bytes, growing when a table keeps filling.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/tableau.h"

class CNAKQRecord;
class CNARecordId;

// The byte storage, independent of what the bytes are.
class CNASerializedStore {
public:
    struct stBUFFERINFO {
        unsigned char* pbyData;
        uint64_t nUsed;
        uint64_t nCapacity;
    };
    struct stENTRY {
        int64_t nOffset;  // -1: a hole, nothing stored for the row
        stBUFFERINFO* pstBuffer;
    };

    static constexpr int DEFAULT_ROWS_PER_BLOCK = 500;
    static constexpr int DEFAULT_MAX_BLOCK_SIZE = 0x200000;

    CNASerializedStore();
    CNASerializedStore(const CNASerializedStore&) = delete;
    CNASerializedStore& operator=(const CNASerializedStore&) = delete;
    virtual ~CNASerializedStore();

    int nGetCount() const { return m_tabEntries.nGetNbElement(); }
    int nGetBlockCount() const { return m_tabBlocks.nGetNbElement(); }
    int nGetRowsPerBlock() const { return m_nRowsPerBlock; }
    int nGetMaxBlockSize() const { return m_nMaxBlockSize; }
    int nGetEntryGrowStep() const { return m_tabEntries.nGetPas(); }
    uint64_t nGetBlockCapacity(int nBlock) const;
    bool bIsHole(int nRow) const;

    // A non-zero argument replaces the setting; rows also set the entry grow step.
    void SetGrowStep(int nRowsPerBlock, int nMaxBlockSize);

    // Room for n bytes as a new last row, at a row (later rows moving up), or replacing a row's
    // bytes (in place when they fit the stored slot, else in a fresh slot); the caller writes the n
    // bytes there. Null when memory runs out (nothing changed).
    unsigned char* pbyAppendSlot(size_t n);
    unsigned char* pbyInsertSlot(int nRow, size_t n);
    unsigned char* pbyUpdateSlot(int nRow, size_t n);
    bool bAppendHole();
    bool bInsertHole(int nRow);
    // Makes a row a hole (its stored bytes stay in their block).
    void SetHole(int nRow);
    void Remove(int nRow);
    void RemoveAll();

    // The stored bytes of a row and their count; null for a hole or a row beyond the count.
    unsigned char* pbyGetBytes(int nRow, size_t* pnSize) const;

private:
    bool _bStore(const unsigned char* pbyData, size_t n, stENTRY* pstEntry);
    void _FreeBlocks();

    CTTableau<stENTRY> m_tabEntries;
    CTTableau<stBUFFERINFO*> m_tabBlocks;
    stBUFFERINFO* m_pstCurrent = nullptr;
    int m_nRowsPerBlock = DEFAULT_ROWS_PER_BLOCK;
    int m_nMaxBlockSize = DEFAULT_MAX_BLOCK_SIZE;
};

// Per-type hooks: size of the serialised form, writing it and reading it back.
template <class T>
struct CTSimpleTableHooks;

template <class T>
class CTSimpleTable : public CNASerializedStore {
public:
    static size_t _nGetDataSize(const T* pt) { return CTSimpleTableHooks<T>::nGetDataSize(pt); }
    static void _Serialize(const T* pt, unsigned char* pby, size_t n) {
        CTSimpleTableHooks<T>::Serialize(pt, pby, n);
    }
    static void _Deserialize(T* pt, const unsigned char* pby, size_t n) {
        CTSimpleTableHooks<T>::Deserialize(pt, pby, n);
    }

    bool bAppend(const T* pt) {
        if (pt == nullptr) return bAppendHole();
        const size_t n = _nGetDataSize(pt);
        return _bWrite(pt, pbyAppendSlot(n), n);
    }
    bool bInsert(int nRow, const T* pt) {
        if (pt == nullptr) return bInsertHole(nRow);
        const size_t n = _nGetDataSize(pt);
        return _bWrite(pt, pbyInsertSlot(nRow, n), n);
    }
    bool bUpdate(int nRow, const T* pt) {
        if (pt == nullptr) {
            SetHole(nRow);
            return true;
        }
        const size_t n = _nGetDataSize(pt);
        return _bWrite(pt, pbyUpdateSlot(nRow, n), n);
    }
    // Rebuilds the object of a row; false for a hole.
    bool bGet(int nRow, T* pt) const {
        size_t n = 0;
        const unsigned char* pby = pbyGetBytes(nRow, &n);
        if (pby == nullptr) return false;
        _Deserialize(pt, pby, n);
        return true;
    }

private:
    static bool _bWrite(const T* pt, unsigned char* pby, size_t n) {
        if (pby == nullptr) return false;
        _Serialize(pt, pby, n);
        return true;
    }
};

template <class T>
class CNABufferTable : public CTSimpleTable<T> {};

// A record is stored as its whole block; an id through its own serialised form.
template <>
struct CTSimpleTableHooks<CNAKQRecord> {
    static size_t nGetDataSize(const CNAKQRecord* pclRecord);
    static void Serialize(const CNAKQRecord* pclRecord, unsigned char* pby, size_t n);
    static void Deserialize(CNAKQRecord* pclRecord, const unsigned char* pby, size_t n);
};

template <>
struct CTSimpleTableHooks<CNARecordId> {
    static size_t nGetDataSize(const CNARecordId* pclId);
    static void Serialize(const CNARecordId* pclId, unsigned char* pby, size_t n);
    static void Deserialize(CNARecordId* pclId, const unsigned char* pby, size_t n);
};
