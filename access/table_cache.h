// The whole-table cache of a data access and its single-column indexes.
//
// When a browse cannot be ordered on the server (a query run as written), the data access reads the
// whole result once into a record cache and browses it locally. CNATableCache holds that cache: it
// remembers the statement that fills it, takes the statement's complete record cache on first use,
// then hands out CNATableCacheIndex objects that order the cached rows by one column, follow the
// writes made through the data access and answer the browse moves in that order.
//
// Ordering is done by an index item: CIndexFixedSizeItem keeps binary sort keys of the column
// (values/convert_key.h) with the row numbers in an in-memory B+tree; CIndexMemo keeps a sorted
// array of rows compared by their memo bytes. Rows whose column values are equal follow the bytes of
// their row numbers as stored in the tree (little-endian), not their numeric order. A browse without
// item of a query run as written has no column: CIndexRows keeps the rows in the order the query gave
// them.
//
// No locking: every call arrives under the driver-wide mutex. The cache and its indexes count their
// references atomically because statements share them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/interf.h"
#include "toolkit/tableau.h"

class CAny;
class CMemBTree;
class CNAColumn;
class CNADataAccess;
class CNAError;
class CNAFilter;
class CNAFilterSave;
class CNARecordCache;
class CNARecordValue;
class CNAStatement;
class CNATableCacheIndex;
enum eNA_PARSEDIRECTION : int32_t;
enum eNAQUERYTYPE : int32_t;

class CNATableCache : public CZTUnknown {
public:
    explicit CNATableCache(CNADataAccess* pclDataAccess);
    PGN_DELETING_DESTRUCTOR_OVERRIDE;
    virtual ~CNATableCache();

    uint32_t dwRelease() override { return CZTUnknown::dwRelease(); }
    // Keeps the statement that fills the cache and a copy of its filter.
    virtual int _bSetStatementParse(CNAStatement* pclStatement);

    // Takes the statement as the filling statement when none is set; enables the statement's record
    // cache in every case. Answers 1.
    int bSetStatementParse(CNAStatement* pclStatement);
    int bIsStatementParse(CNAStatement* pclStatement) const;
    // Neither a full cache nor a filling statement yet.
    int bInitDone() const;
    int bCacheCompleted() const;
    // The complete cache, read on first use through the filling statement; null on failure.
    CNARecordCache* pclGetFullCache(CNAError* pclError);
    int bIsRecordCache(CNARecordCache* pclCache) const;
    // A new initialised index over the column, or over the rows in their own order without one (no
    // reference taken for the caller); null when the full cache cannot be had or the index cannot be
    // built.
    CNATableCacheIndex* pclGetCacheIndex(CNAStatement* pclStatement, CNAColumn* pclColumn,
                                         CNAError* pclError);
    int64_t llGetRecordNbr(CNAError* pclError);
    int64_t llGetRecordNbrActive(CNAError* pclError);
    int bIsEmpty() const;
    int bFilterEquals(CNAFilter* pclFilter) const;

    CNAStatement* pclGetStatementParseNoRef() const { return m_pclStatement; }
    CNARecordCache* pclGetFullCacheNoRef() const { return m_pclFullCache; }

private:
    CNADataAccess* m_pclDataAccess;
    CNAStatement* m_pclStatement = nullptr;
    CNARecordCache* m_pclFullCache = nullptr;
    CNAFilterSave* m_pclFilter;
};

// The ordering of the cached rows by one column.
class CIndexItem {
public:
    CIndexItem(CNARecordCache* pclCache, CNAColumn* pclColumn, CNAStatement* pclStatement);
    CIndexItem(const CIndexItem&) = delete;
    CIndexItem& operator=(const CIndexItem&) = delete;
    virtual ~CIndexItem();

    virtual int bInit(CNAError* pclError) = 0;
    // Adds a row; without a value the row's value is read from the cache.
    virtual int bInsertRecord(int nRow, CAny* pclValue, CNAError* pclError) = 0;
    virtual int bDeleteRecord(int nRow, CAny* pclValue) = 0;
    // Moves in the index order: first and last by n records (from the statement's seek value when it
    // has one), next and previous by n; the row reached, or -1 when the move cannot be made whole.
    virtual int bGetRecordPosition(eNA_PARSEDIRECTION eDirection, int n, int* pnRow,
                                   unsigned int* pnDuplicate, CNAError* pclError) = 0;
    virtual int nGetCurrentRecordId() = 0;
    virtual int nGetRecordNbr() = 0;
    virtual int nGetPreviousRecordNbr() = 0;
    // Places the index on the record of the column's original value (or on a row).
    virtual int bSetCurrentPos(int nRow, int nDuplicate, int* pbFound, CNAError* pclError) = 0;

protected:
    uint16_t _eGetTypeVG() const;
    // The runtime's seek value of the statement when a seek drives the browse, else null.
    const CAny* _pclGetSeekValue() const;
    // The original value of the record the column belongs to (the statement's record for an index
    // without column).
    CNARecordValue* _pclGetOriginalRecord() const;
    // A cached row into the work value; 0 when it cannot be read.
    int _bReadRow(int nRow, CNAError* pclError);
    // Inserts every cached row that is not deleted, in row order; 0 at the first failure.
    int _bInsertLiveRows(CNAError* pclError);

    CNARecordCache* m_pclCache;
    CNAColumn* m_pclColumn;
    CNAStatement* m_pclStatement;
    int32_t m_bCurrentRemoved = 0;
    CNARecordValue* m_pclWork = nullptr;
};

class CIndexFixedSizeItem : public CIndexItem {
public:
    CIndexFixedSizeItem(CNARecordCache* pclCache, CNAColumn* pclColumn, CNAStatement* pclStatement);
    ~CIndexFixedSizeItem() override;

    int bInit(CNAError* pclError) override;
    int bInsertRecord(int nRow, CAny* pclValue, CNAError* pclError) override;
    int bDeleteRecord(int nRow, CAny* pclValue) override;
    int bGetRecordPosition(eNA_PARSEDIRECTION eDirection, int n, int* pnRow, unsigned int* pnDuplicate,
                           CNAError* pclError) override;
    int nGetCurrentRecordId() override;
    int nGetRecordNbr() override;
    int nGetPreviousRecordNbr() override;
    int bSetCurrentPos(int nRow, int nDuplicate, int* pbFound, CNAError* pclError) override;

private:
    // The key of a value into the key buffer.
    void _ConvertKey(const CAny* pclValue);
    int _nRowAtPosition();
    // Whether the row holds a record equal to the value, memos included.
    int _bRowEquals(int nRow, CNARecordValue* pclValue, CNAError* pclError);
    int _bOnKey();

    CMemBTree* m_pclTree = nullptr;
    size_t m_nKeySize = 0;
    unsigned char* m_pbyKey = nullptr;
};

// The rows of an index held in an array in its order, and the one it stands on.
class CIndexRowArray : public CIndexItem {
public:
    using CIndexItem::CIndexItem;

    int nGetCurrentRecordId() override;
    int nGetRecordNbr() override;
    int nGetPreviousRecordNbr() override;

protected:
    // The index a move from the current row reaches: next and previous by n, the current row for any
    // other direction (-1 when it was removed).
    int _nStep(int32_t nDirection, int n) const;
    // Stands on the row at that index and gives it; outside the array, gives none (-1) and stays.
    void _StandAt(int nTarget, int* pnRow);

    CTTableau<int> m_tabRows{1};
    int m_nCurrent = -1;
};

class CIndexMemo : public CIndexRowArray {
public:
    CIndexMemo(CNARecordCache* pclCache, CNAColumn* pclColumn, CNAStatement* pclStatement);
    ~CIndexMemo() override;

    int bInit(CNAError* pclError) override;
    int bInsertRecord(int nRow, CAny* pclValue, CNAError* pclError) override;
    int bDeleteRecord(int nRow, CAny* pclValue) override;
    int bGetRecordPosition(eNA_PARSEDIRECTION eDirection, int n, int* pnRow, unsigned int* pnDuplicate,
                           CNAError* pclError) override;
    int bSetCurrentPos(int nRow, int nDuplicate, int* pbFound, CNAError* pclError) override;

private:
    // The memo value of a cached row.
    int _bGetRecordValue(int nRow, CAny* pclValue, CNAError* pclError);
    // Negative, 0 or positive, bytes compared over the shorter length, then the shorter first; an
    // empty value before every other, NULL after every value.
    static int _nCompareValues(const unsigned char* pbyA, size_t nA, bool bNullA, const unsigned char* pbyB,
                               size_t nB, bool bNullB);
    // Binary search of the bytes, or of NULL (see the definition for modes).
    int _bFind(int* pbFound, int* pnIndex, const unsigned char* pby, size_t n, bool bNull, int nMode,
               int bFlag, CNAError* pclError);

    int m_nEmptyEnd = -1;
};

// The rows in the order the cache holds them, which is the order its query read them in.
class CIndexRows : public CIndexRowArray {
public:
    CIndexRows(CNARecordCache* pclCache, CNAStatement* pclStatement);
    ~CIndexRows() override;

    int bInit(CNAError* pclError) override;
    int bInsertRecord(int nRow, CAny* pclValue, CNAError* pclError) override;
    int bDeleteRecord(int nRow, CAny* pclValue) override;
    int bGetRecordPosition(eNA_PARSEDIRECTION eDirection, int n, int* pnRow, unsigned int* pnDuplicate,
                           CNAError* pclError) override;
    int bSetCurrentPos(int nRow, int nDuplicate, int* pbFound, CNAError* pclError) override;

private:
    // The index of the first row not before the row (the count when every row is before it).
    int _nLowerBound(int nRow) const;
};

class CNATableCacheIndex : public CZTUnknown {
public:
    CNATableCacheIndex(CNAStatement* pclStatement, CNARecordCache* pclCache, CNAColumn* pclColumn);
    PGN_DELETING_DESTRUCTOR_OVERRIDE;
    virtual ~CNATableCacheIndex();

    uint32_t dwRelease() override { return CZTUnknown::dwRelease(); }

    int bInit(CNAError* pclError);
    int bGetRecordPosition(eNA_PARSEDIRECTION eDirection, int n, int* pnRow, unsigned int* pnDuplicate,
                           CNAError* pclError);
    int bSetCurrentPos(int nRow, int nDuplicate, int* pbFound, CNAError* pclError);
    int nGetCurrentRecordId();
    int nGetRecordNbr();
    int nGetPreviousRecordNbr();
    // Keeps the index in step with a write of the data access on a cached row.
    void OnNotifyOperation(eNAQUERYTYPE eType, int nRow, unsigned nUnused, CNAError* pclError);

    CNARecordCache* pclGetRecordCacheNoRef() const { return m_pclCache; }
    CNAColumn* pclGetColumnNoRef() const { return m_pclColumn; }

private:
    CNARecordCache* m_pclCache;
    CIndexItem* m_pclItem = nullptr;
    CNAColumn* m_pclColumn;
    CNAStatement* m_pclStatement;
};
