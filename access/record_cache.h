// Client-side caches of records by row number: the records a browse fetched, and the saved records
// of a data access (reference-counted rows shared by identical records).
#pragma once

#include <cstdint>
#include <vector>

#include "access/buffer_table.h"
#include "access/record_id.h"
#include "access/record_server_texts.h"
#include "access/na_access_types.h"
#include "toolkit/interf.h"
#include "toolkit/tableau.h"

class CNARecordValue;
class CNARecordMemo;
class CNARecordId;
class CNAError;
class CHashTableBounce;

// Cache of records by row number. Deleted rows and holes keep their numbers; Supprime and inserts
// shift the later ones.
class CNARecordCache : public CInterf {
public:
    // While this bit is clear, bMustFetch answers 1 for every row.
    static constexpr uint32_t FLAG_ENABLED = 0x1;
    // While set, rows at or past the count are not fetched.
    static constexpr uint32_t FLAG_FETCH_COMPLETE = 0x8;

    CNARecordCache();
    ~CNARecordCache() override;

    virtual void SetGrowStep(int nRowsPerBlock, int nMaxBlockSize);
    // Returns the new row's number, or -1.
    virtual int nAjoute(const CNARecordValue* pclValue, CNAError* pclError);
    virtual void Supprime(unsigned nRow);
    virtual void SupprimeTout();
    virtual int _nAjoute(const CNARecordValue* pclValue, CNAError* pclError);
    virtual void _Insere(const CNARecordValue* pclValue, unsigned nRow, CNAError* pclError);

    // Not virtual itself: it reaches the tables through nAjoute and _Insere, so a class that
    // overrides those governs this call too.
    void Insere(const CNARecordValue* pclValue, unsigned nRow, CNAError* pclError);
    void Update(unsigned nRow, const CNARecordValue* pclValue, CNAError* pclError);

    uint32_t dwGetFlags() const { return m_dwFlags; }
    // Replaces the whole word, without the check that SetFetchComplete makes on the enabled bit.
    void SetFlags(uint32_t dwFlags) { m_dwFlags = dwFlags; }
    void Enable(int bEnable);
    int bIsEnabled() const { return (m_dwFlags & FLAG_ENABLED) != 0; }
    void SetFetchComplete();
    int bIsFetchComplete() const { return (m_dwFlags & FLAG_FETCH_COMPLETE) != 0; }

    // Counts every row, deleted ones and holes included.
    int nGetCount() const { return m_tabRecords.nGetCount(); }
    int nGetDeletedCount() const { return m_nDeleted; }
    eNA_RECORDIDTYPE eGetCacheRecordIdType() const { return m_eIdType; }

    void SetRecordState(int nRow, eNA_RECORDSTATE eState);
    eNA_RECORDSTATE eGetRecordState(int nRow) const;
    int _bRecordDeleted(int nRow) const;
    int nSetRecordState(CNARecordId* pclId, eNA_RECORDSTATE eState);
    int nOnNotifyOperation(eNAQUERYTYPE eType, CNARecordValue* pclNew, CNARecordValue* pclOld,
                           unsigned nUnused, int bInsertAtStart, CNAError* pclError);
    void RestaureMemo(int nRow, CNARecordMemo* pclMemo, CNAError* pclError);

    int bGetAt(CNARecordValue* pclValue, unsigned nRow, CNAError* pclError);
    int bGetAt(CNARecordValue* pclValue, const CNARecordId* pclId, CNAError* pclError);
    int nGetRecordIndice(const CNARecordId* pclId);
    int nGetRecordIndice(const CNARecordValue* pclValue);
    int bEquals(int nRow, const CNARecordValue* pclValue, int bWithMemo, CNAError* pclError);
    int bEquals(int nRow1, int nRow2, int bWithMemo, CNAError* pclError);
    // The row returned may lie past the count; check it with bEndehors before reading.
    int nGetPosition(int64_t nStart, eNA_PARSEDIRECTION eDirection, int64_t nCount) const;
    int bEndehors(int nRow) const { return nRow < 0 || nRow >= nGetCount(); }
    int bMustFetch(int nRow) const;
    int bRecordInCache(unsigned nRow) const;
    int bMemoInCache(int nIndex) const;

    const CNABufferTable<CNAKQRecord>& GetRecordTable() const { return m_tabRecords; }
    const CNABufferTable<CNARecordId>& GetIdTable() const { return m_tabIds; }

protected:
    void _SetRecordIdType(const CNARecordValue* pclValue);
    // Stores the value's record, memo values, id and state at a row (appending when the row is the
    // count, else inserting); false when memory runs out.
    bool _bStoreRow(const CNARecordValue* pclValue, int nRow, bool bInsert, CNAError* pclError);
    // bUpdate takes precedence over bInsert; with both false the id is appended.
    bool _bStoreId(const CNARecordValue* pclValue, int nRow, bool bInsert, bool bUpdate);
    CNARecordMemo* _pclSetMemo(int nRow, const CNARecordMemo* pclSource, CNAError* pclError);
    CNARecordMemo* _pclGetMemoSlot(int nRow) const;
    // Call before the row's id bytes change.
    void _HashDeleteID(int nRow);
    void _HashAddID(int nRow);
    void _HashRenumberFrom(int nRow);

    uint32_t m_dwFlags = 0;
    // Record-values ids hold the addresses of these stored bytes, so a row's bytes must not move
    // while its id is in use.
    CNABufferTable<CNAKQRecord> m_tabRecords;
    // May be shorter than the row count and may hold nulls; each slot that is not null carries one
    // reference of the cache.
    CRefArray<CNARecordMemo>* m_ptabMemo;
    CTTableau<int32_t> m_tabStates;
    // Number of rows in the deleted state; nGetPosition takes its short path when it is zero.
    int m_nDeleted = 0;
    // Set by the first id seen and kept from then on; no lookup succeeds before that.
    eNA_RECORDIDTYPE m_eIdType = NA_RECORDID_NONE;
    CNABufferTable<CNARecordId> m_tabIds;
    CTTableau<uint8_t> m_tabHashed;  // 1 when the row's id is in the id hash
    // Keys are addresses inside m_tabIds, values are row numbers cast to pointers.
    CHashTableBounce* m_pclIdHash;
    // Scratch buffer for the id being looked up, kept between calls and freed by the destructor.
    unsigned char* m_pbyLookup = nullptr;
    size_t m_nLookupSize = 0;
    // Null until a first value is stored. Both bEquals overwrite it, so nothing read into it
    // outlasts the next comparison.
    CNARecordValue* m_pclWork = nullptr;
    // The server's texts of each row's values (CNARecordValue::clGetServerTexts): none at all until a
    // row holds some, then one entry a row.
    std::vector<CNARecordServerTexts> m_vServerTexts;
    void _StoreServerTexts(const CNARecordValue* pclValue, int nRow, bool bInsert, bool bUpdate);
};

// Saved records shared by row. Users hold a row number, so rows are never removed one by one: a
// row without holders is overwritten by a later record, and SupprimeTout alone empties the cache.
class CNARecordCachePosition : public CNARecordCache {
public:
    CNARecordCachePosition();
    ~CNARecordCachePosition() override = default;

    void SetGrowStep(int nRowsPerBlock, int nMaxBlockSize) override;
    int nAjoute(const CNARecordValue* pclValue, CNAError* pclError) override;
    void Supprime(unsigned nRow) override;
    void SupprimeTout() override;
    int _nAjoute(const CNARecordValue* pclValue, CNAError* pclError) override;
    void _Insere(const CNARecordValue* pclValue, unsigned nRow, CNAError* pclError) override;

    // Follow it with AddRefRecordSave on the returned row, and end each hold with
    // nReleaseRecordSave.
    int nKeepRecordSave(const CNARecordValue* pclValue, CNAError* pclError);
    void AddRefRecordSave(int nRow);
    int nReleaseRecordSave(int nRow);
    int nGetRecordSaveCount(int nRow) const;

private:
    // Holders of each row, one entry a row; 0 means the row may be reused.
    CTTableau<int32_t> m_tabCounts;
    // Row from which the search for a reusable one starts; -1 skips the search and appends.
    int m_nFirstFree = -1;
};
