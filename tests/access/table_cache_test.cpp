// The whole-table cache and its column indexes over a cache of real records: the order of each kind
// of column, and of the rows themselves without one, duplicates, the writes that keep an index in
// order, positions and moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "access/na_access_types.h"
#include "access/position.h"
#include "access/record.h"
#include "access/record_cache.h"
#include "access/table_cache.h"
#include "driver/na_error.h"
#include "sql/na_command.h"
#include "sql/na_recherche.h"
#include "statement/fake_items.h"
#include "statement/na_column.h"
#include "statement/statement.h"
#include "statement/value_helpers.h"

using pgntest::CFakeItem;
using pgntest::CFakeSource;

namespace {

constexpr int FIRST = NADIR::FIRST, LAST = NADIR::LAST, NEXT = NADIR::NEXT, PREVIOUS = NADIR::PREVIOUS,
              CURRENT = NADIR::CURRENT;

eNA_PARSEDIRECTION Dir(int n) {
    return static_cast<eNA_PARSEDIRECTION>(n);
}

eNAQUERYTYPE Query(int n) {
    return static_cast<eNAQUERYTYPE>(n);
}

CAny clBytes(const char* psz) {
    CAny cl;
    cl.SetType(VG_BIN, 0);
    cl->SetValue(psz, strlen(psz));
    return cl;
}

// A record whose columns are made without a driver.
class CTestRecord : public CNARecord {
public:
    CTestRecord() : CNARecord(nullptr) {}
    CNAColumn* _pclAllocColumn(CNAError*, INAItemDescription* piItem) override {
        return new CNAColumn(piItem);
    }
};

// A table of an integer, a text, a real and a binary memo, whose rows are appended to a complete
// record cache through the record's current value.
struct CTable {
    CFakeItem n{L"N", NA_IT_I4, 0, 4, 0};
    CFakeItem t{L"T", NA_IT_TEXTE, 4, 8, 1};
    CFakeItem r{L"R", NA_IT_R8, 12, 8, 2};
    CFakeItem m{L"M", NA_IT_MEMOBINAIRE, 20, 8, 3};
    CFakeSource source{{&n, &t, &r, &m}, 28, 4};
    CNARecord* pclRecord = nullptr;
    CNARecordCache* pclCache = nullptr;

    CTable() {
        pclRecord = new CTestRecord();
        pclRecord->AddRef();
        CNAError clError;
        EXPECT_EQ(pclRecord->bInitRecord(&source, nullptr, nullptr, &clError), 1);
        pclCache = new CNARecordCache();
        pclCache->AddRef();
        pclCache->Enable(1);
    }
    ~CTable() {
        pclCache->nRelease();
        pclRecord->nRelease();
    }
    // No column for no name: the index of the rows in their own order.
    CNAColumn* Column(const wchar_t* psz) const {
        return psz != nullptr ? pclRecord->pclGetColumnNoRef(psz) : nullptr;
    }

    // Fills the current value (memo: null pointer for NULL).
    void SetCurrent(int32_t nN, const char* pszT, double dR, const char* pszMemo) {
        const CAny clN = pgntest::clInt(nN), clT = pgntest::clTextA(pszT), clR = pgntest::clFixed(VG_R8, dR);
        EXPECT_TRUE(Column(L"N")->bSetValue(&clN, 0, nullptr));
        EXPECT_TRUE(Column(L"T")->bSetValue(&clT, 0, nullptr));
        EXPECT_TRUE(Column(L"R")->bSetValue(&clR, 0, nullptr));
        // The memo column's value is the current record's memo value.
        const CAny clM = pszMemo != nullptr ? clBytes(pszMemo) : pgntest::clNull(VG_BIN);
        EXPECT_TRUE(Column(L"M")->bSetValue(&clM, 0, nullptr));
    }
    int Add(int32_t nN, const char* pszT, double dR, const char* pszMemo) {
        SetCurrent(nN, pszT, dR, pszMemo);
        return pclCache->nAjoute(pclRecord->pclGetCurrentValueNoRef(), nullptr);
    }
    // The cached row becomes the record's original value, as when the browse read it.
    void ReadIntoOriginal(int nRow) {
        ASSERT_TRUE(
            pclCache->bGetAt(pclRecord->pclGetOriginalValueNoRef(), static_cast<unsigned>(nRow), nullptr));
    }
};

// The rows of the walk from the first record to the end.
std::vector<int> Walk(CNATableCacheIndex& clIndex) {
    std::vector<int> v;
    int nRow = -1;
    EXPECT_TRUE(clIndex.bGetRecordPosition(Dir(FIRST), 1, &nRow, nullptr, nullptr));
    while (nRow != -1 && v.size() < 1000) {
        v.push_back(nRow);
        EXPECT_TRUE(clIndex.bGetRecordPosition(Dir(NEXT), 1, &nRow, nullptr, nullptr));
    }
    return v;
}

int Move(CNATableCacheIndex& clIndex, int nDirection, int n, unsigned* pnDuplicate = nullptr) {
    int nRow = -2;
    EXPECT_TRUE(clIndex.bGetRecordPosition(Dir(nDirection), n, &nRow, pnDuplicate, nullptr));
    return nRow;
}

// The name of an index's column in a trace, "rows" for the index without one.
std::string sColumn(const wchar_t* psz) {
    return psz != nullptr ? std::string(1, static_cast<char>(psz[0])) : "rows";
}

// Rows 0 to 4, and row 5 deleted before any index is built.
void FillSample(CTable& t) {
    t.Add(5, "pear", 2.5, "kiwi");
    t.Add(-3, "apple", -1.0, "");
    t.Add(12, "fig", 100.0, "apple");
    t.Add(0, "apples", 0.0, nullptr);
    t.Add(-3, "banana", -7.25, "kiwi");
    t.Add(-100, "aaa", -1000.0, "a");
    t.pclCache->SetRecordState(5, NA_RECORDSTATE_DELETED);
    t.pclCache->SetFetchComplete();
}

TEST(TableCacheIndex, EachColumnKindOrdersTheLiveRows) {
    CTable t;
    FillSample(t);
    struct Case {
        const wchar_t* pszColumn;
        std::vector<int> vOrder;
    };
    const Case aCases[] = {
        {L"N", {1, 4, 3, 0, 2}},     // -3 twice (rows in stored byte order), 0, 5, 12
        {L"T", {1, 3, 4, 2, 0}},     // a prefix before its longer text
        {L"R", {4, 1, 3, 0, 2}},     // negative reals before zero
        {L"M", {1, 2, 0, 4, 3}},     // the empty memo first, the NULL one last
        {nullptr, {0, 1, 2, 3, 4}},  // no column: as the cache holds them
    };
    for (const Case& c : aCases) {
        CNATableCacheIndex clIndex(nullptr, t.pclCache, t.Column(c.pszColumn));
        ASSERT_TRUE(clIndex.bInit(nullptr));
        EXPECT_EQ(clIndex.nGetRecordNbr(), 5);
        EXPECT_EQ(Walk(clIndex), c.vOrder) << sColumn(c.pszColumn);
        // The same order backwards from the last record.
        std::vector<int> vBack;
        for (int nRow = Move(clIndex, LAST, 1); nRow != -1; nRow = Move(clIndex, PREVIOUS, 1))
            vBack.push_back(nRow);
        EXPECT_EQ(std::vector<int>(vBack.rbegin(), vBack.rend()), c.vOrder) << sColumn(c.pszColumn);
    }
}

TEST(TableCacheIndex, EqualKeysFollowTheStoredBytesOfTheirRows) {
    CTable t;
    for (int i = 0; i < 300; ++i) t.Add(i == 1 || i == 2 || i == 256 ? 7 : 1000 + i, "x", 0.0, nullptr);
    t.pclCache->SetFetchComplete();
    CNATableCacheIndex clIndex(nullptr, t.pclCache, t.Column(L"N"));
    ASSERT_TRUE(clIndex.bInit(nullptr));
    // 256 is stored 00 01 00 00, before 01 00 00 00 and 02 00 00 00.
    EXPECT_EQ(Move(clIndex, FIRST, 1), 256);
    EXPECT_EQ(Move(clIndex, NEXT, 1), 1);
    EXPECT_EQ(Move(clIndex, NEXT, 1), 2);
    EXPECT_EQ(Move(clIndex, NEXT, 1), 0);
}

TEST(TableCacheIndex, MovesCountsAndOutOfRange) {
    CTable t;
    FillSample(t);
    for (const wchar_t* pszColumn : {L"N", L"M", static_cast<const wchar_t*>(nullptr)}) {
        SCOPED_TRACE(sColumn(pszColumn));
        CNATableCacheIndex clIndex(nullptr, t.pclCache, t.Column(pszColumn));
        ASSERT_TRUE(clIndex.bInit(nullptr));
        const std::vector<int> v = Walk(clIndex);
        ASSERT_EQ(v.size(), 5u);
        EXPECT_EQ(Move(clIndex, FIRST, 3), v[2]);
        EXPECT_EQ(clIndex.nGetCurrentRecordId(), v[2]);
        EXPECT_EQ(clIndex.nGetPreviousRecordNbr(), 2);
        EXPECT_EQ(Move(clIndex, NEXT, 2), v[4]);
        EXPECT_EQ(Move(clIndex, LAST, 2), v[3]);
        EXPECT_EQ(Move(clIndex, PREVIOUS, 3), v[0]);
        EXPECT_EQ(Move(clIndex, CURRENT, 1), v[0]);
        // A move that cannot be made whole answers no row and keeps the place.
        EXPECT_EQ(Move(clIndex, PREVIOUS, 1), -1);
        EXPECT_EQ(Move(clIndex, NEXT, 1), v[1]);
        EXPECT_EQ(Move(clIndex, NEXT, 9), -1);
        EXPECT_EQ(clIndex.nGetCurrentRecordId(), v[1]);
        EXPECT_EQ(Move(clIndex, FIRST, 6), -1);
        EXPECT_EQ(Move(clIndex, LAST, 5), v[0]);
    }
    // An index over an empty cache answers no row.
    CTable clEmpty;
    clEmpty.pclCache->SetFetchComplete();
    CNATableCacheIndex clIndex(nullptr, clEmpty.pclCache, clEmpty.Column(L"N"));
    ASSERT_TRUE(clIndex.bInit(nullptr));
    EXPECT_EQ(Move(clIndex, FIRST, 1), -1);
    EXPECT_EQ(Move(clIndex, LAST, 1), -1);
    EXPECT_EQ(clIndex.nGetRecordNbr(), 0);
}

TEST(TableCacheIndex, DuplicateIndexCountsIdenticalRecordsBefore) {
    CTable t;
    t.Add(1, "a", 0.0, nullptr);  // row 0
    t.Add(1, "a", 0.0, nullptr);  // row 1, identical
    t.Add(1, "b", 0.0, nullptr);  // row 2, same key, other record
    t.Add(1, "a", 0.0, nullptr);  // row 3, identical to rows 0 and 1
    t.pclCache->SetFetchComplete();
    CNATableCacheIndex clIndex(nullptr, t.pclCache, t.Column(L"N"));
    ASSERT_TRUE(clIndex.bInit(nullptr));
    const std::vector<unsigned> vExpected = {0, 1, 0, 0};  // rows 0, 1, 2, 3 in that order
    unsigned nDuplicate = 99;
    ASSERT_EQ(Move(clIndex, FIRST, 1, &nDuplicate), 0);
    EXPECT_EQ(nDuplicate, vExpected[0]);
    for (int i = 1; i < 4; ++i) {
        ASSERT_EQ(Move(clIndex, NEXT, 1, &nDuplicate), i);
        EXPECT_EQ(nDuplicate, vExpected[static_cast<size_t>(i)]) << i;
        // Counting does not move the index.
        EXPECT_EQ(clIndex.nGetCurrentRecordId(), i);
    }

    // Locating the record of row 1 by its value and duplicate index finds row 1 itself.
    t.ReadIntoOriginal(1);
    int bFound = 0;
    ASSERT_TRUE(clIndex.bSetCurrentPos(-1, 1, &bFound, nullptr));
    EXPECT_EQ(bFound, 1);
    EXPECT_EQ(clIndex.nGetCurrentRecordId(), 1);
    ASSERT_TRUE(clIndex.bSetCurrentPos(-1, 0, &bFound, nullptr));
    EXPECT_EQ(clIndex.nGetCurrentRecordId(), 0);
    // More identical records asked for than exist: back on the first equal one, not found.
    ASSERT_TRUE(clIndex.bSetCurrentPos(-1, 5, &bFound, nullptr));
    EXPECT_EQ(bFound, 0);
    EXPECT_EQ(clIndex.nGetCurrentRecordId(), 0);
    // By row.
    ASSERT_TRUE(clIndex.bSetCurrentPos(3, 0, &bFound, nullptr));
    EXPECT_EQ(bFound, 1);
    EXPECT_EQ(clIndex.nGetCurrentRecordId(), 3);
}

TEST(TableCacheIndex, LocatingAMissingValueStandsOnTheNextOne) {
    CTable t;
    FillSample(t);
    struct Case {
        const wchar_t* pszColumn;
        int nOriginalRow;  // the record sought: a row whose value no live row holds
        int nExpected;     // the live row the index then stands on
    };
    // Row 5 (deleted) holds N -100 and memo "a": the nearest live values are -3 (row 1) and "apple".
    const Case aCases[] = {{L"N", 5, 1}, {L"M", 5, 2}, {L"N", 0, 0}, {L"M", 2, 2}};
    for (const Case& c : aCases) {
        CNATableCacheIndex clIndex(nullptr, t.pclCache, t.Column(c.pszColumn));
        ASSERT_TRUE(clIndex.bInit(nullptr));
        t.pclCache->SetRecordState(5, NA_RECORDSTATE_NORMAL);
        t.ReadIntoOriginal(c.nOriginalRow);
        t.pclCache->SetRecordState(5, NA_RECORDSTATE_DELETED);
        int bFound = -1;
        ASSERT_TRUE(clIndex.bSetCurrentPos(-1, 0, &bFound, nullptr));
        EXPECT_EQ(bFound, c.nOriginalRow == 5 ? 0 : 1) << c.nOriginalRow;
        EXPECT_EQ(clIndex.nGetCurrentRecordId(), c.nExpected) << c.nOriginalRow;
    }
}

TEST(TableCacheIndex, WritesKeepTheIndexInOrder) {
    for (const wchar_t* pszColumn : {L"N", L"M"}) {
        SCOPED_TRACE(static_cast<char>(pszColumn[0]));
        CTable t;
        FillSample(t);
        CNATableCacheIndex clIndex(nullptr, t.pclCache, t.Column(pszColumn));
        ASSERT_TRUE(clIndex.bInit(nullptr));
        const std::vector<int> vBefore = Walk(clIndex);

        // An update that leaves the column's value as it was changes nothing.
        t.ReadIntoOriginal(0);
        t.SetCurrent(5, "other", 9.0, "kiwi");
        t.pclCache->Update(0, t.pclRecord->pclGetCurrentValueNoRef(), nullptr);
        clIndex.OnNotifyOperation(Query(NAQT::UPDATE), 0, 0, nullptr);
        EXPECT_EQ(Walk(clIndex), vBefore);

        // An update that changes it moves the row to its new place: after every other.
        t.ReadIntoOriginal(3);
        t.SetCurrent(50, "apples", 0.0, "zzz");
        t.pclCache->Update(3, t.pclRecord->pclGetCurrentValueNoRef(), nullptr);
        clIndex.OnNotifyOperation(Query(NAQT::UPDATE), 3, 0, nullptr);
        std::vector<int> v = Walk(clIndex);
        ASSERT_EQ(v.size(), 5u);
        EXPECT_EQ(v.back(), 3);

        // An insert takes its place; a delete leaves.
        t.SetCurrent(-50, "new", 0.0, "");
        const int nNew = t.pclCache->nAjoute(t.pclRecord->pclGetCurrentValueNoRef(), nullptr);
        clIndex.OnNotifyOperation(Query(NAQT::INSERT), nNew, 0, nullptr);
        v = Walk(clIndex);
        ASSERT_EQ(v.size(), 6u);
        // N: smallest value; M: an empty memo joins the end of the empty ones (row 1 alone now).
        EXPECT_EQ(pszColumn[0] == L'N' ? v.front() : v[1], nNew);

        t.ReadIntoOriginal(2);
        t.pclCache->SetRecordState(2, NA_RECORDSTATE_DELETED);
        clIndex.OnNotifyOperation(Query(NAQT::DELETE_ONE), 2, 0, nullptr);
        v = Walk(clIndex);
        EXPECT_EQ(v.size(), 5u);
        EXPECT_EQ(std::find(v.begin(), v.end(), 2), v.end());

        // A row outside the cache and other query kinds change nothing.
        clIndex.OnNotifyOperation(Query(NAQT::INSERT), -1, 0, nullptr);
        clIndex.OnNotifyOperation(Query(NAQT::SELECT), 0, 0, nullptr);
        EXPECT_EQ(Walk(clIndex), v);
    }
}

TEST(TableCacheIndex, DeletingTheCurrentRowLeavesTheNextMoveOnTheFollowingRow) {
    for (const wchar_t* pszColumn : {L"N", L"M", static_cast<const wchar_t*>(nullptr)}) {
        SCOPED_TRACE(sColumn(pszColumn));
        CTable t;
        FillSample(t);
        CNATableCacheIndex clIndex(nullptr, t.pclCache, t.Column(pszColumn));
        ASSERT_TRUE(clIndex.bInit(nullptr));
        const std::vector<int> v = Walk(clIndex);
        ASSERT_EQ(Move(clIndex, FIRST, 2), v[1]);
        t.ReadIntoOriginal(v[1]);
        clIndex.OnNotifyOperation(Query(NAQT::DELETE_ONE), v[1], 0, nullptr);
        // The current record is gone until the next move, which lands on the record after it.
        EXPECT_EQ(clIndex.nGetCurrentRecordId(), -1);
        EXPECT_EQ(Move(clIndex, CURRENT, 1), -1);
        EXPECT_EQ(Move(clIndex, NEXT, 1), v[2]);
        EXPECT_EQ(Move(clIndex, CURRENT, 1), v[2]);

        // Backwards from a removed current record: the record before it.
        t.ReadIntoOriginal(v[3]);
        ASSERT_EQ(Move(clIndex, NEXT, 1), v[3]);
        clIndex.OnNotifyOperation(Query(NAQT::DELETE_ONE), v[3], 0, nullptr);
        EXPECT_EQ(Move(clIndex, PREVIOUS, 1), v[2]);
    }
}

// Without a column the rows keep the cache's order through writes: a modified row stays where it
// is, an added one comes after every other, a deleted one leaves.
TEST(TableCacheIndex, TheRowsKeepTheirOrderThroughWrites) {
    CTable t;
    FillSample(t);
    CNATableCacheIndex clIndex(nullptr, t.pclCache, nullptr);
    ASSERT_TRUE(clIndex.bInit(nullptr));
    t.ReadIntoOriginal(3);
    t.SetCurrent(-500, "aa", 0.0, "a");
    t.pclCache->Update(3, t.pclRecord->pclGetCurrentValueNoRef(), nullptr);
    clIndex.OnNotifyOperation(Query(NAQT::UPDATE), 3, 0, nullptr);
    EXPECT_EQ(Walk(clIndex), (std::vector<int>{0, 1, 2, 3, 4}));
    t.SetCurrent(-50, "new", 0.0, "");
    const int nNew = t.pclCache->nAjoute(t.pclRecord->pclGetCurrentValueNoRef(), nullptr);
    clIndex.OnNotifyOperation(Query(NAQT::INSERT), nNew, 0, nullptr);
    EXPECT_EQ(Walk(clIndex), (std::vector<int>{0, 1, 2, 3, 4, nNew}));
    // The same row told twice stays once.
    clIndex.OnNotifyOperation(Query(NAQT::INSERT), nNew, 0, nullptr);
    EXPECT_EQ(clIndex.nGetRecordNbr(), 6);
    t.ReadIntoOriginal(1);
    clIndex.OnNotifyOperation(Query(NAQT::DELETE_ONE), 1, 0, nullptr);
    EXPECT_EQ(Walk(clIndex), (std::vector<int>{0, 2, 3, 4, nNew}));
    // Placed on a row, then the moves go on from it.
    int bFound = 0;
    ASSERT_TRUE(clIndex.bSetCurrentPos(3, 0, &bFound, nullptr));
    EXPECT_EQ(bFound, 1);
    EXPECT_EQ(clIndex.nGetPreviousRecordNbr(), 2);
    EXPECT_EQ(Move(clIndex, NEXT, 1), 4);
    EXPECT_FALSE(clIndex.bSetCurrentPos(1, 0, &bFound, nullptr));
}

// Without a column the record a browse stood on is found again by its values, among identical ones
// by the count of those the browse had met before it, wherever they lie: where the index stands
// when that row fits, a twin further on staying itself.
TEST(TableCacheIndex, TheRowsIndexFindsTheRecordOfTheBrowse) {
    CTable t;
    t.Add(1, "a", 0.0, nullptr);  // row 0
    t.Add(1, "a", 0.0, nullptr);  // row 1, identical
    t.Add(2, "b", 0.0, "m");      // row 2
    t.Add(1, "a", 0.0, nullptr);  // row 3, identical to rows 0 and 1, after another record
    t.pclCache->SetFetchComplete();
    CNAStatement* pclStatement = new CNAStatement(nullptr);
    pclStatement->AddRef();
    pclStatement->SetCurrentRecord(t.pclRecord);
    CNATableCacheIndex clIndex(pclStatement, t.pclCache, nullptr);
    ASSERT_TRUE(clIndex.bInit(nullptr));
    struct Case {
        int nRead;       // the row read into the record
        int nDuplicate;  // identical records the browse met before it
        int bFound;
        int nRow;  // where the index then stands
    };
    const Case aCases[] = {{2, 0, 1, 2}, {1, 1, 1, 1}, {0, 0, 1, 0},
                           {0, 2, 0, 0}, {3, 0, 1, 3}, {3, 1, 1, 1}};
    for (const Case& c : aCases) {
        SCOPED_TRACE(testing::Message() << "row " << c.nRead << ", " << c.nDuplicate << " before");
        // The index stands on the row read, as after the browse's move to it.
        int bFound = -1;
        ASSERT_TRUE(clIndex.bSetCurrentPos(c.nRead, 0, &bFound, nullptr));
        t.ReadIntoOriginal(c.nRead);
        ASSERT_TRUE(clIndex.bSetCurrentPos(-1, c.nDuplicate, &bFound, nullptr));
        EXPECT_EQ(bFound, c.bFound);
        EXPECT_EQ(clIndex.nGetCurrentRecordId(), c.nRow);
    }
    // A record no row holds leaves the index where it stood.
    int bFound = -1;
    ASSERT_TRUE(clIndex.bSetCurrentPos(2, 0, &bFound, nullptr));
    t.SetCurrent(9, "z", 0.0, nullptr);
    ASSERT_TRUE(t.pclRecord->bCopyCurrentRecordToOriginalRecord(nullptr));
    ASSERT_TRUE(clIndex.bSetCurrentPos(-1, 0, &bFound, nullptr));
    EXPECT_EQ(bFound, 0);
    EXPECT_EQ(clIndex.nGetCurrentRecordId(), 2);
    pclStatement->nRelease();
}

TEST(TableCacheIndex, EmptyMemosLeadAndMemosWithoutValueTrail) {
    CTable t;
    t.Add(0, "", 0.0, "b");      // row 0
    t.Add(0, "", 0.0, "");       // row 1, empty
    t.Add(0, "", 0.0, "a");      // row 2
    t.Add(0, "", 0.0, nullptr);  // row 3, NULL
    t.Add(0, "", 0.0, "");       // row 4, empty
    t.pclCache->SetFetchComplete();
    CNATableCacheIndex clIndex(nullptr, t.pclCache, t.Column(L"M"));
    ASSERT_TRUE(clIndex.bInit(nullptr));
    EXPECT_EQ(Walk(clIndex), (std::vector<int>{1, 4, 2, 0, 3}));

    // One empty row leaves, another comes, then a NULL one: the empty ones still lead in the order
    // added, the NULL ones trail in the order added.
    t.ReadIntoOriginal(1);
    clIndex.OnNotifyOperation(Query(NAQT::DELETE_ONE), 1, 0, nullptr);
    std::vector<int> vNew;
    for (const char* psz : {"", static_cast<const char*>(nullptr), "ab"}) {
        t.SetCurrent(0, "", 0.0, psz);
        vNew.push_back(t.pclCache->nAjoute(t.pclRecord->pclGetCurrentValueNoRef(), nullptr));
        clIndex.OnNotifyOperation(Query(NAQT::INSERT), vNew.back(), 0, nullptr);
    }
    EXPECT_EQ(Walk(clIndex), (std::vector<int>{4, vNew[0], 2, vNew[2], 0, 3, vNew[1]}));
}

// A statement on no data access whose record cache is given by the test.
struct CStatementOnCache {
    CNAStatement* pcl = new CNAStatement(nullptr);
    CStatementOnCache() { pcl->AddRef(); }
    ~CStatementOnCache() { pcl->nRelease(); }
};

TEST(TableCache, TakesTheFillingStatementsWholeCache) {
    CTable t;
    FillSample(t);
    CStatementOnCache clStatement;
    clStatement.pcl->_SetRecordCache(t.pclCache);

    auto* pclTable = new CNATableCache(nullptr);
    pclTable->dwAddRef();
    EXPECT_TRUE(pclTable->bInitDone());
    EXPECT_EQ(pclTable->pclGetFullCache(nullptr), nullptr);  // nothing to read from yet
    EXPECT_EQ(pclTable->bSetStatementParse(clStatement.pcl), 1);
    EXPECT_FALSE(pclTable->bInitDone());
    EXPECT_TRUE(pclTable->bIsStatementParse(clStatement.pcl));
    EXPECT_TRUE(pclTable->bIsRecordCache(t.pclCache));
    EXPECT_TRUE(pclTable->bCacheCompleted());
    EXPECT_TRUE(pclTable->bIsEmpty());

    EXPECT_EQ(pclTable->pclGetFullCache(nullptr), t.pclCache);
    EXPECT_FALSE(pclTable->bIsStatementParse(clStatement.pcl));  // the statement is let go
    EXPECT_EQ(pclTable->llGetRecordNbr(nullptr), 6);
    EXPECT_EQ(pclTable->llGetRecordNbrActive(nullptr), 5);
    EXPECT_FALSE(pclTable->bIsEmpty());
    // A later statement does not take the place of the cache read already.
    CStatementOnCache clOther;
    pclTable->bSetStatementParse(clOther.pcl);
    EXPECT_FALSE(pclTable->bIsStatementParse(clOther.pcl));
    EXPECT_TRUE(clOther.pcl->bCacheEnabled());

    CNATableCacheIndex* pclIndex = pclTable->pclGetCacheIndex(clStatement.pcl, t.Column(L"T"), nullptr);
    ASSERT_NE(pclIndex, nullptr);
    pclIndex->dwAddRef();
    EXPECT_EQ(pclIndex->pclGetRecordCacheNoRef(), t.pclCache);
    EXPECT_EQ(Walk(*pclIndex), (std::vector<int>{1, 3, 4, 2, 0}));
    // Without a column: the rows as the cache holds them.
    CNATableCacheIndex* pclRows = pclTable->pclGetCacheIndex(clStatement.pcl, nullptr, nullptr);
    ASSERT_NE(pclRows, nullptr);
    pclRows->dwAddRef();
    EXPECT_EQ(Walk(*pclRows), (std::vector<int>{0, 1, 2, 3, 4}));
    pclRows->dwRelease();
    // The index holds the cache: it outlives the table cache.
    pclTable->dwRelease();
    EXPECT_EQ(pclIndex->nGetRecordNbr(), 5);
    pclIndex->dwRelease();
}

TEST(TableCache, AnIncompleteCacheThatCannotBeReadGivesNoIndex) {
    CTable t;
    t.Add(1, "a", 0.0, nullptr);  // not marked complete: the statement would have to read on
    CStatementOnCache clStatement;
    clStatement.pcl->_SetRecordCache(t.pclCache);
    auto* pclTable = new CNATableCache(nullptr);
    pclTable->dwAddRef();
    pclTable->bSetStatementParse(clStatement.pcl);
    EXPECT_FALSE(pclTable->bCacheCompleted());
    EXPECT_EQ(pclTable->pclGetFullCache(nullptr), nullptr);
    EXPECT_EQ(pclTable->pclGetCacheIndex(clStatement.pcl, t.Column(L"N"), nullptr), nullptr);
    EXPECT_EQ(pclTable->llGetRecordNbr(nullptr), 0);
    EXPECT_TRUE(pclTable->bIsStatementParse(clStatement.pcl));
    pclTable->dwRelease();
}

TEST(TableCacheIndex, TheStatementsSeekStartsTheBrowse) {
    CTable t;
    FillSample(t);
    CStatementOnCache clStatement;
    CNARecherche* pclSearch = clStatement.pcl->pclGetRecherche();
    ASSERT_NE(pclSearch, nullptr);
    pclSearch->Activate();
    pclSearch->nRelease();
    struct Case {
        const wchar_t* pszColumn;
        CFakeItem* pItem;
        CAny clSeek;
        int nFirst;  // first row at or after the value (the first of the equal ones: -3 and kiwi twice)
        int nLast;   // last row at or before it
    };
    const Case aCases[] = {
        {L"N", &t.n, pgntest::clInt(-3), 1, 4},
        {L"N", &t.n, pgntest::clInt(1), 0, 3},
        {L"N", &t.n, pgntest::clInt(13), -1, 2},
        {L"M", &t.m, clBytes("kiwi"), 0, 4},
        {L"M", &t.m, clBytes("b"), 0, 2},
        {L"M", &t.m, clBytes("zz"), -1, 4},
        {L"M", &t.m, pgntest::clNull(VG_BIN), 3, 3},
    };
    for (const Case& c : aCases) {
        clStatement.pcl->pclGetUserSearch()->SetUserSearch(c.pItem, &c.clSeek, 0);
        CNATableCacheIndex clIndex(clStatement.pcl, t.pclCache, t.Column(c.pszColumn));
        ASSERT_TRUE(clIndex.bInit(nullptr));
        EXPECT_EQ(Move(clIndex, FIRST, 1), c.nFirst) << static_cast<char>(c.pszColumn[0]);
        EXPECT_EQ(Move(clIndex, LAST, 1), c.nLast) << static_cast<char>(c.pszColumn[0]);
    }
    clStatement.pcl->pclGetUserSearch()->CancelUserSearch();
}

// A record without a value follows every value of a fixed-size column too (never among the zeros,
// the empty texts or the lowest values); a seek past the last value finds none of them, a seek of
// no value finds them.
TEST(TableCacheIndex, RecordsWithoutValueFollowEveryValue) {
    CTable t;
    const CAny aclN[] = {pgntest::clInt(INT32_MIN), pgntest::clNull(VG_I4), pgntest::clInt(0),
                         pgntest::clInt(9)};
    const CAny aclT[] = {pgntest::clTextA(""), pgntest::clNull(VG_DSTRA), pgntest::clTextA(""),
                         pgntest::clTextA("a")};
    const CAny aclR[] = {pgntest::clFixed(VG_R8, -1e308), pgntest::clNull(VG_R8),
                         pgntest::clFixed(VG_R8, 0.0), pgntest::clFixed(VG_R8, 2.5)};
    for (int i = 0; i < 4; ++i) {
        t.SetCurrent(0, "", 0.0, i == 1 ? nullptr : "x");
        ASSERT_TRUE(t.Column(L"N")->bSetValue(&aclN[i], 0, nullptr));
        ASSERT_TRUE(t.Column(L"T")->bSetValue(&aclT[i], 0, nullptr));
        ASSERT_TRUE(t.Column(L"R")->bSetValue(&aclR[i], 0, nullptr));
        t.pclCache->nAjoute(t.pclRecord->pclGetCurrentValueNoRef(), nullptr);
    }
    t.pclCache->SetFetchComplete();
    CStatementOnCache clStatement;
    CNARecherche* pclSearch = clStatement.pcl->pclGetRecherche();
    ASSERT_NE(pclSearch, nullptr);
    pclSearch->Activate();
    pclSearch->nRelease();
    struct Case {
        const wchar_t* pszColumn;
        CFakeItem* pItem;
        std::vector<int> vOrder;
        CAny clPast;  // a value after every value held
        CAny clNull;
    };
    const Case aCases[] = {
        {L"N", &t.n, {0, 2, 3, 1}, pgntest::clInt(10), pgntest::clNull(VG_I4)},
        {L"T", &t.t, {0, 2, 3, 1}, pgntest::clTextA("b"), pgntest::clNull(VG_DSTRA)},
        {L"R", &t.r, {0, 2, 3, 1}, pgntest::clFixed(VG_R8, 3.0), pgntest::clNull(VG_R8)},
        {L"M", &t.m, {0, 2, 3, 1}, clBytes("y"), pgntest::clNull(VG_BIN)},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(sColumn(c.pszColumn));
        {
            CNATableCacheIndex clIndex(nullptr, t.pclCache, t.Column(c.pszColumn));
            ASSERT_TRUE(clIndex.bInit(nullptr));
            EXPECT_EQ(Walk(clIndex), c.vOrder);
            EXPECT_EQ(Move(clIndex, LAST, 1), 1);
        }
        clStatement.pcl->pclGetUserSearch()->SetUserSearch(c.pItem, &c.clPast, 0);
        CNATableCacheIndex clIndex(clStatement.pcl, t.pclCache, t.Column(c.pszColumn));
        ASSERT_TRUE(clIndex.bInit(nullptr));
        EXPECT_EQ(Move(clIndex, FIRST, 1), -1);
        EXPECT_EQ(Move(clIndex, LAST, 1), 3);
        clStatement.pcl->pclGetUserSearch()->SetUserSearch(c.pItem, &c.clNull, 0);
        EXPECT_EQ(Move(clIndex, FIRST, 1), 1);
        EXPECT_EQ(Move(clIndex, LAST, 1), 1);
    }
    clStatement.pcl->pclGetUserSearch()->CancelUserSearch();
}

}  // namespace
