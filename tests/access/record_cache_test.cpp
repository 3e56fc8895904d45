#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "access/na_access_types.h"
#include "access/record.h"
#include "access/record_cache.h"
#include "access/record_id.h"
#include "statement/convert_variant.h"
#include "statement/kq_record.h"
#include "toolkit/hash_table.h"

namespace {

// A record value of one flag byte and (n - 1) value bytes, all set to a fill byte, with its type-1
// id over its own buffer.
CNARecordValue* pclMakeValue(unsigned char byFill, size_t n = 16, uint32_t nPhysical = 8, uint32_t nFlags = 1) {
    std::vector<unsigned char> v(12 + n, 0);
    const uint32_t nLength = static_cast<uint32_t>(n);
    memcpy(v.data(), &nLength, 4);
    memcpy(v.data() + 4, &nPhysical, 4);
    memcpy(v.data() + 8, &nFlags, 4);
    memset(v.data() + 12, byFill, n);
    CNAKQRecord clRecord;
    EXPECT_TRUE(clRecord.Deserialize(v.data(), v.size()));
    auto* pcl = new CNARecordValue();
    pcl->AddRef();
    EXPECT_TRUE(pcl->bCopyNAKQRecord(&clRecord, nullptr));
    auto* pclId = new CNARecordId_RecordValues(pcl);
    pcl->bShareRecordID(pclId);
    return pcl;
}

// The same record with the id of a row whose place the server did not give: an empty row id, equal to
// every other such id.
CNARecordValue* pclMakeValueWithoutPlace(unsigned char byFill) {
    CNARecordValue* pcl = pclMakeValue(byFill);
    auto* pclPlace = new CNAConvertVariant(nullptr);
    pclPlace->InitTypeVariantAny(VG_DSTRA, 0);
    pcl->bShareRecordID(new CNARecordId_RowId(pclPlace));
    return pcl;
}

unsigned char byFirst(const CNARecordValue* pcl) {
    return pcl->pbyGetBlock()[0];
}

class RecordCacheTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (CNARecordValue* pcl : m_tabValues) pcl->nRelease();
    }
    CNARecordValue* V(unsigned char by) {
        m_tabValues.push_back(pclMakeValue(by));
        return m_tabValues.back();
    }
    CNARecordValue* W(unsigned char by) {
        m_tabValues.push_back(pclMakeValueWithoutPlace(by));
        return m_tabValues.back();
    }
    // The first byte of a saved row's record.
    static int nSaved(CNARecordCache& cl, int nRow) {
        auto* pcl = new CNARecordValue();
        pcl->AddRef();
        const int n = cl.bGetAt(pcl, static_cast<unsigned>(nRow), nullptr) ? byFirst(pcl) : -1;
        pcl->nRelease();
        return n;
    }
    std::vector<CNARecordValue*> m_tabValues;
};

TEST(RecordId, HashSerialisedFormAndEquality) {
    // Words summed as little-endian 32-bit values, then the remaining bytes.
    const unsigned char aby[] = {1, 0, 0, 0, 2, 0, 0, 0, 5, 6};
    EXPECT_EQ(CNARecordId_RecordValues::g_dwHashBlock(aby, sizeof(aby)), 1u + 2u + 5u + 6u);
    const unsigned char abyHigh[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(CNARecordId_RecordValues::g_dwHashBlock(abyHigh, 8), 0xFFFFFFFEu);  // carry dropped
    EXPECT_EQ(CNARecordId_RecordValues::g_dwHashBlock(aby, 3), 1u);
    // Blocks read two words at a time: every length around the pairs, the lone word and the last
    // bytes, with words whose sums carry past 32 bits (all bytes 0xFF) or not.
    const auto dwWordByWord = [](const unsigned char* pby, size_t n) {
        uint64_t qw = 0;
        size_t i = 0;
        for (; i + 4 <= n; i += 4)
            qw += static_cast<uint32_t>(pby[i] | pby[i + 1] << 8 | pby[i + 2] << 16) |
                  static_cast<uint32_t>(pby[i + 3]) << 24;
        for (; i < n; ++i) qw += pby[i];
        return static_cast<uint32_t>(qw);
    };
    unsigned char abyOnes[40];
    unsigned char abyMixed[40];
    for (size_t i = 0; i < sizeof abyOnes; ++i) {
        abyOnes[i] = 0xFF;
        abyMixed[i] = static_cast<unsigned char>(i * 37 + 11);
    }
    EXPECT_EQ(CNARecordId_RecordValues::g_dwHashBlock(abyOnes, 16), 0xFFFFFFFCu);
    for (const size_t n : std::initializer_list<size_t>{0, 1, 4, 5, 7, 8, 9, 11, 12, 13, 15, 16, 20, 23, 24, 31, 36, 39, 40}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(CNARecordId_RecordValues::g_dwHashBlock(abyOnes, n), dwWordByWord(abyOnes, n));
        EXPECT_EQ(CNARecordId_RecordValues::g_dwHashBlock(abyMixed, n), dwWordByWord(abyMixed, n));
    }

    CNARecordValue* pclA = pclMakeValue(7);
    CNARecordValue* pclB = pclMakeValue(7);
    CNARecordValue* pclC = pclMakeValue(8);
    CNARecordId* pclIdA = pclA->pclGetRecordIdNoRef();
    EXPECT_EQ(pclIdA->nGetSerializedSize(), 4 + 3 * sizeof(void*));
    EXPECT_TRUE(pclIdA->bEqualRecordId(pclB->pclGetRecordIdNoRef()));
    EXPECT_FALSE(pclIdA->bEqualRecordId(pclC->pclGetRecordIdNoRef()));
    EXPECT_EQ(pclIdA->dwGetHashVal(), pclB->pclGetRecordIdNoRef()->dwGetHashVal());

    std::vector<unsigned char> abyA(pclIdA->nGetSerializedSize()), abyB(abyA.size());
    pclIdA->Serialize(abyA.data(), abyA.size());
    pclB->pclGetRecordIdNoRef()->Serialize(abyB.data(), abyB.size());
    EXPECT_EQ(CNARecordId::g_dwPtrHashVal(abyA.data()), pclIdA->dwGetHashVal());
    EXPECT_EQ(CNARecordId_RecordValues::g_nCompare_CNARecordId_RecordValues(abyA.data(), abyB.data()), 0);

    CXYString<wchar_t> clText;
    pclIdA->RecordIdToString(&clText, L"<Record ID> : ", 0);
    EXPECT_STREQ(clText.pszGet(), L"<Record ID> : record values (16 bytes)");
    pclA->nRelease();
    pclB->nRelease();
    pclC->nRelease();
}

// A row's place as the server gives it, saved with its record and set back when the record is
// restored: the same id as the place read again, in value, hash and saved form. Its text's end mark,
// saved as one more byte, made it another place.
TEST(RecordId, RowPlaceSavedAndSetBackIsThePlaceReadAgain) {
    const auto pclPlace = [](const char* psz) {
        auto* pclValue = new CNAConvertVariant(nullptr);
        pclValue->InitTypeVariantAny(VG_DSTRA, 0);
        EXPECT_TRUE(pclValue->bSetValue(reinterpret_cast<const unsigned char*>(psz), strlen(psz), nullptr));
        auto* pclId = new CNARecordId_RowId(pclValue);
        pclId->dwAddRef();
        return pclId;
    };
    // A longer place held before: the restored value must not keep its length.
    CNARecordId_RowId* pclRead = pclPlace("16766 (0,2) 1190 469185406926114572");
    CNARecordId_RowId* pclRestored = pclPlace("16766 (0,11) 1190 -2855906835062710581");
    CNARecordId_RowId* pclOther = pclPlace("16766 (0,1) 1190 2855906835062710581");
    std::vector<unsigned char> abySaved(pclRead->nGetSerializedSize());
    pclRead->Serialize(abySaved.data(), abySaved.size());
    pclRestored->DeSerialize(abySaved.data(), abySaved.size());

    EXPECT_TRUE(pclRestored->bEqualRecordId(pclRead));
    EXPECT_TRUE(pclRead->bEqualRecordId(pclRestored));
    EXPECT_FALSE(pclRestored->bEqualRecordId(pclOther));
    EXPECT_EQ(pclRestored->dwGetHashVal(), pclRead->dwGetHashVal());
    ASSERT_EQ(pclRestored->nGetSerializedSize(), abySaved.size());
    std::vector<unsigned char> abyAgain(abySaved.size());
    pclRestored->Serialize(abyAgain.data(), abyAgain.size());
    EXPECT_EQ(CNARecordId_RowId::g_nCompare_CNARecordId_RowId(abyAgain.data(), abySaved.data()), 0);
    for (CNARecordId_RowId* pcl : {pclRead, pclRestored, pclOther}) pcl->dwRelease();
}

// A place read inside a transaction carries, after a NUL, how the row stood when it was read: the same
// row read at two moments is one id (value, hash and saved form), another row is not, and the state
// comes back whole when a saved record is restored.
TEST(RecordId, RowPlaceIsNamedByItsTextUpToItsState) {
    const auto pclPlace = [](const std::string& s) {
        auto* pclValue = new CNAConvertVariant(nullptr);
        pclValue->InitTypeVariantAny(VG_DSTRA, 0);
        EXPECT_TRUE(pclValue->bSetValue(reinterpret_cast<const unsigned char*>(s.data()), s.size(), nullptr));
        auto* pclId = new CNARecordId_RowId(pclValue);
        pclId->dwAddRef();
        return pclId;
    };
    const auto vSaved = [](const CNARecordId_RowId* pcl) {
        std::vector<unsigned char> aby(pcl->nGetSerializedSize());
        pcl->Serialize(aby.data(), aby.size());
        return aby;
    };
    const std::string sName = "16766 (0,2) 1190 16770";
    CNARecordId_RowId* pclOut = pclPlace(sName);
    CNARecordId_RowId* pclIn = pclPlace(sName + std::string("\0" "4 7", 4));
    CNARecordId_RowId* pclLater = pclPlace(sName + std::string("\0" "- 12", 5));
    CNARecordId_RowId* pclOther = pclPlace("16766 (0,2) 1190 16771" + std::string("\0" "4 7", 4));
    for (CNARecordId_RowId* pcl : {pclIn, pclLater}) {
        EXPECT_TRUE(pcl->bEqualRecordId(pclOut));
        EXPECT_TRUE(pclOut->bEqualRecordId(pcl));
        EXPECT_EQ(pcl->dwGetHashVal(), pclOut->dwGetHashVal());
        EXPECT_EQ(CNARecordId_RowId::g_nCompare_CNARecordId_RowId(vSaved(pcl).data(), vSaved(pclOut).data()), 0);
    }
    EXPECT_FALSE(pclOther->bEqualRecordId(pclIn));
    EXPECT_NE(CNARecordId_RowId::g_nCompare_CNARecordId_RowId(vSaved(pclOther).data(), vSaved(pclIn).data()), 0);
    // A record restored from a save holds the state it was saved with.
    const std::vector<unsigned char> aby = vSaved(pclIn);
    pclLater->DeSerialize(aby.data(), aby.size());
    const CNAConvertVariant* pclValue = pclLater->pclGetRowIdNoRef();
    EXPECT_EQ(std::string(static_cast<const char*>(pclValue->pGetData()),
                          static_cast<size_t>(pclValue->nGetUtilDataSize())),
              sName + std::string("\0" "4 7", 4));
    for (CNARecordId_RowId* pcl : {pclOut, pclIn, pclLater, pclOther}) pcl->dwRelease();
}

TEST_F(RecordCacheTest, AppendFindReadAndInsertRenumbers) {
    CNARecordCache cl;
    cl.Enable(1);
    for (unsigned char by = 1; by <= 5; ++by) EXPECT_EQ(cl.nAjoute(V(by), nullptr), by - 1);
    EXPECT_EQ(cl.eGetCacheRecordIdType(), NA_RECORDID_RECORDVALUES);
    for (unsigned char by = 1; by <= 5; ++by) EXPECT_EQ(cl.nGetRecordIndice(V(by)), by - 1);
    EXPECT_EQ(cl.nGetRecordIndice(V(99)), -1);

    // Reading a row into a value without buffer takes the layout of the first record.
    auto* pclRead = new CNARecordValue();
    pclRead->AddRef();
    ASSERT_TRUE(cl.bGetAt(pclRead, 3u, nullptr));
    EXPECT_EQ(byFirst(pclRead), 4);
    EXPECT_FALSE(cl.bGetAt(pclRead, 5u, nullptr));

    // An insert at the start moves every cached id one row up.
    cl.Insere(V(50), 0, nullptr);
    EXPECT_EQ(cl.nGetRecordIndice(V(50)), 0);
    for (unsigned char by = 1; by <= 5; ++by) EXPECT_EQ(cl.nGetRecordIndice(V(by)), by);
    ASSERT_TRUE(cl.bGetAt(pclRead, 1u, nullptr));
    EXPECT_EQ(byFirst(pclRead), 1);

    // Inserting past the end leaves deleted holes before the value.
    CNARecordCache clHoles;
    clHoles.Insere(V(9), 10, nullptr);
    EXPECT_EQ(clHoles.nGetCount(), 11);
    EXPECT_EQ(clHoles.nGetDeletedCount(), 10);
    EXPECT_EQ(clHoles.eGetRecordState(4), NA_RECORDSTATE_DELETED);
    EXPECT_FALSE(clHoles.bGetAt(pclRead, 4u, nullptr));
    EXPECT_EQ(clHoles.nGetRecordIndice(V(9)), 10);
    pclRead->nRelease();
}

TEST_F(RecordCacheTest, NotificationsAndMovesSkipDeletedRows) {
    CNARecordCache cl;
    cl.Enable(1);
    for (unsigned char by = 0; by < 8; ++by) cl.nAjoute(V(by), nullptr);

    // A delete marks the row once; an update of an unknown id changes nothing.
    EXPECT_EQ(
        cl.nOnNotifyOperation(static_cast<eNAQUERYTYPE>(NAQT::DELETE_ONE), nullptr, V(4), 0, 0, nullptr), 4);
    EXPECT_EQ(
        cl.nOnNotifyOperation(static_cast<eNAQUERYTYPE>(NAQT::DELETE_ONE), nullptr, V(4), 0, 0, nullptr), 4);
    EXPECT_EQ(cl.nGetDeletedCount(), 1);
    EXPECT_EQ(cl.nOnNotifyOperation(static_cast<eNAQUERYTYPE>(NAQT::UPDATE), V(70), V(77), 0, 0, nullptr),
              -1);

    struct Case {
        int64_t nStart;
        int32_t nDirection;
        int64_t nCount;
        int nExpected;
    };
    const Case aCases[] = {
        {3, NADIR::NEXT, 2, 6},  // row 4 is skipped
        {3, NADIR::NEXT, 1, 5},      {5, NADIR::PREVIOUS, 1, 3},
        {0, NADIR::PREVIOUS, 1, -1},  // before the first row
        {-1, NADIR::FIRST, 1, 0},    {0, NADIR::LAST, 1, 7},
        {6, NADIR::NEXT, 3, 9},  // rows beyond the cache always count: they must be fetched
    };
    for (const Case& c : aCases)
        EXPECT_EQ(cl.nGetPosition(c.nStart, static_cast<eNA_PARSEDIRECTION>(c.nDirection), c.nCount),
                  c.nExpected)
            << c.nStart << "/" << c.nDirection << "/" << c.nCount;

    // The last row deleted: "last" lands on the one before it.
    cl.SetRecordState(7, NA_RECORDSTATE_DELETED);
    EXPECT_EQ(cl.nGetPosition(0, static_cast<eNA_PARSEDIRECTION>(NADIR::LAST), 1), 6);

    // An update rewrites the row and its id follows the new values.
    EXPECT_EQ(cl.nOnNotifyOperation(static_cast<eNAQUERYTYPE>(NAQT::UPDATE), V(60), V(2), 0, 0, nullptr), 2);
    EXPECT_EQ(cl.nGetRecordIndice(V(2)), -1);
    EXPECT_EQ(cl.nGetRecordIndice(V(60)), 2);

    EXPECT_TRUE(cl.bMustFetch(8));
    cl.SetFetchComplete();
    EXPECT_FALSE(cl.bMustFetch(8));
    EXPECT_FALSE(cl.bMustFetch(1));
    cl.SupprimeTout();
    EXPECT_EQ(cl.nGetCount(), 0);
    EXPECT_FALSE(cl.bIsFetchComplete());
    EXPECT_EQ(cl.nGetRecordIndice(V(1)), -1);
}

TEST_F(RecordCacheTest, SavedRecordsAreSharedAndRowsReused) {
    CNARecordCachePosition cl;
    cl.SetGrowStep(50, 0);
    EXPECT_EQ(cl.nAjoute(V(1), nullptr), -1);  // rows enter only as saves

    const int nA = cl.nKeepRecordSave(V(1), nullptr);
    cl.AddRefRecordSave(nA);
    EXPECT_EQ(cl.nKeepRecordSave(V(1), nullptr), nA);  // the same record shares its row
    cl.AddRefRecordSave(nA);
    const int nB = cl.nKeepRecordSave(V(2), nullptr);
    cl.AddRefRecordSave(nB);
    EXPECT_NE(nA, nB);
    EXPECT_EQ(cl.nGetRecordSaveCount(nA), 2);

    EXPECT_EQ(cl.nReleaseRecordSave(nA), 1);
    EXPECT_EQ(cl.nReleaseRecordSave(nA), 0);
    EXPECT_EQ(cl.nReleaseRecordSave(nA), 0);   // never below zero
    EXPECT_EQ(cl.nGetRecordIndice(V(1)), -1);  // a free row is no longer found

    // The next new record is written into the freed row.
    const int nC = cl.nKeepRecordSave(V(3), nullptr);
    EXPECT_EQ(nC, nA);
    cl.AddRefRecordSave(nC);
    auto* pclRead = new CNARecordValue();
    pclRead->AddRef();
    ASSERT_TRUE(cl.bGetAt(pclRead, static_cast<unsigned>(nC), nullptr));
    EXPECT_EQ(byFirst(pclRead), 3);
    ASSERT_TRUE(cl.bGetAt(pclRead, static_cast<unsigned>(nB), nullptr));
    EXPECT_EQ(byFirst(pclRead), 2);
    EXPECT_EQ(cl.nGetRecordIndice(V(3)), nC);
    pclRead->nRelease();
}

// Records whose rows have no known place share one id; each is written back by the values of its save,
// so a save found by an equal id holds the record's own values. A row another holder keeps is never
// rewritten: the new values get a row of their own, and identical records still share it.
TEST_F(RecordCacheTest, SavedRecordsOfEqualIdsKeepTheirOwnValues) {
    CNARecordCachePosition cl;
    cl.SetGrowStep(50, 0);
    const int nA = cl.nKeepRecordSave(W(3), nullptr);
    cl.AddRefRecordSave(nA);
    ASSERT_GE(nA, 0);

    const int nB = cl.nKeepRecordSave(W(4), nullptr);
    EXPECT_NE(nB, nA);
    EXPECT_EQ(nSaved(cl, nA), 3);
    EXPECT_EQ(nSaved(cl, nB), 4);
    cl.AddRefRecordSave(nB);
    EXPECT_EQ(cl.nKeepRecordSave(W(4), nullptr), nB);  // identical records share their row
    EXPECT_EQ(cl.nGetRecordSaveCount(nA), 1);

    // A row nobody holds yet is refreshed in place.
    const int nC = cl.nKeepRecordSave(W(5), nullptr);
    EXPECT_EQ(cl.nKeepRecordSave(W(6), nullptr), nC);
    EXPECT_EQ(nSaved(cl, nC), 6);
    cl.AddRefRecordSave(nC);

    // Let go, the first row is taken again by the next record of other values; the rows still held
    // keep theirs.
    EXPECT_EQ(cl.nReleaseRecordSave(nA), 0);
    EXPECT_EQ(cl.nKeepRecordSave(W(7), nullptr), nA);
    EXPECT_EQ(nSaved(cl, nA), 7);
    EXPECT_EQ(nSaved(cl, nB), 4);
    EXPECT_EQ(nSaved(cl, nC), 6);
}

TEST_F(RecordCacheTest, RecordValueCopiesAndMemoRules) {
    CNARecordValue* pclA = V(5);
    CNARecordValue* pclClone = pclA->pclGetClone(CNARecordValue::COPY_ALL, nullptr);
    ASSERT_NE(pclClone, nullptr);
    pclClone->AddRef();
    EXPECT_TRUE(pclClone->bEquals(pclA, 1));
    // The clone's id designates the clone's own buffer, not the source's.
    auto* pclId = static_cast<CNARecordId_RecordValues*>(pclClone->pclGetRecordIdNoRef());
    ASSERT_NE(pclId, nullptr);
    EXPECT_EQ(pclId->pbyGetBlock(), pclClone->pbyGetBlock());
    EXPECT_NE(pclClone->pbyGetBlock(), pclA->pbyGetBlock());

    // Its own buffer handed back changes nothing.
    const unsigned char* pbyBlock = pclClone->pbyGetBlock();
    EXPECT_TRUE(pclClone->bCopyNAKQRecord(pclClone->pclGetNAKQRecord(), nullptr));
    EXPECT_EQ(pclClone->pbyGetBlock(), pbyBlock);
    EXPECT_EQ(pbyBlock[3], 5);

    // Copying empty memo values over empty ones drops them.
    auto* pclEmpty = new CNARecordMemo();
    pclEmpty->dwAddRef();
    pclClone->bShareMemoValue(0, nullptr, nullptr);
    ASSERT_NE(pclClone->pclGetTabMemoNoRef(), nullptr);
    EXPECT_TRUE(pclClone->bCopyTabMemoValue(nullptr, nullptr));
    EXPECT_NE(pclClone->pclGetTabMemoNoRef(), nullptr);  // it held one (null) entry: kept, entry NULL
    EXPECT_TRUE(CNARecordMemo::g_bEqualsNARecordMemo(pclClone->pclGetTabMemoNoRef(), nullptr));
    pclClone->bShareTabMemoValue(pclEmpty);  // an empty set is not held
    EXPECT_EQ(pclClone->pclGetTabMemoNoRef(), nullptr);
    pclEmpty->dwRelease();
    pclClone->nRelease();
}

// A row kept over an earlier one, as each read keeps its row: whatever the two held before, the copy
// has the source's bytes, state and memos, and its id designates the copy's own buffer.
TEST_F(RecordCacheTest, RecordValueCopiedOverAKeptOne) {
    struct STCase {
        const char* pszName;
        size_t nSourceLength;
        bool bSourceMemo;
        bool bTargetMemo;
        bool bTargetIdElsewhere;  // the target's id designates the source's buffer
        bool bTargetWithoutId;
    };
    const STCase aCases[] = {
        {"same layout", 16, false, false, false, false},
        {"target's id on another buffer", 16, false, false, true, false},
        {"target without id", 16, false, false, false, true},
        {"another layout", 24, false, false, false, false},
        {"source with memos", 16, true, false, false, false},
        {"target with memos", 16, false, true, false, false},
    };
    for (const STCase& c : aCases) {
        for (const auto eFlags : {CNARecordValue::COPY_ALL, CNARecordValue::COPY_EVERYTHING}) {
            SCOPED_TRACE(testing::Message() << c.pszName << ", flags " << static_cast<int>(eFlags));
            CNARecordValue* pclSource = pclMakeValue(9, c.nSourceLength);
            m_tabValues.push_back(pclSource);
            pclSource->SetState(NA_RECORDSTATE_DELETED);
            if (c.bSourceMemo) pclSource->bShareMemoValue(0, nullptr, nullptr);
            CNARecordValue* pclTarget = pclMakeValue(2);
            m_tabValues.push_back(pclTarget);
            if (c.bTargetMemo) pclTarget->bShareMemoValue(1, nullptr, nullptr);
            if (c.bTargetIdElsewhere) pclTarget->bShareRecordID(new CNARecordId_RecordValues(pclSource));
            if (c.bTargetWithoutId) pclTarget->bShareRecordID(nullptr);

            ASSERT_TRUE(pclTarget->bCopyRecordValue(pclSource, eFlags, nullptr));
            ASSERT_EQ(pclTarget->nGetBlockLength(), c.nSourceLength);
            EXPECT_NE(pclTarget->pbyGetBlock(), pclSource->pbyGetBlock());
            EXPECT_EQ(std::memcmp(pclTarget->pbyGetBlock(), pclSource->pbyGetBlock(), c.nSourceLength), 0);
            EXPECT_EQ(pclTarget->eGetState(), NA_RECORDSTATE_DELETED);
            EXPECT_TRUE(pclTarget->bEquals(pclSource, 1));
            auto* pclId = static_cast<CNARecordId_RecordValues*>(pclTarget->pclGetRecordIdNoRef());
            ASSERT_NE(pclId, nullptr);
            ASSERT_EQ(pclId->eGetRecordIdType(), NA_RECORDID_RECORDVALUES);
            EXPECT_EQ(pclId->pbyGetBlock(), pclTarget->pbyGetBlock());
            EXPECT_EQ(pclId->nGetBlockLength(), c.nSourceLength);
            EXPECT_EQ(pclId->pclGetMemoNoRef(), pclTarget->pclGetTabMemoNoRef());
        }
    }
}

// An execution's first row read takes its whole copy into the original record of the execution
// before, when that leaves what a new value given the copy would hold; every other case must leave
// the old value untouched so that a new one is made. The one that breaks first: a source with no id
// over a kept value still holding the id of its earlier row.
TEST_F(RecordCacheTest, WholeCopyTakenAsNewOnlyWhereANewValueWouldHoldTheSame) {
    struct STCase {
        const char* pszName;
        bool bTaken;
        size_t nSourceLength = 16;
        uint32_t nSourcePhysical = 8;
        uint32_t nSourceFlags = 1;
        bool bSourceWithoutId = false;
        bool bSourceMemo = false;
        bool bKeptWithoutId = false;
        bool bKeptMemo = false;
        bool bKeptIdElsewhere = false;  // the kept value's id designates the source's buffer
        bool bKeptIdShared = false;     // someone else holds the kept value's id too
        bool bKeptValueShared = false;  // someone else holds the kept value
        bool bKeptBufferHandedOut = false;  // the runtime holds the kept value's buffer
    };
    const STCase aCases[] = {
        {.pszName = "same layout, ids on both sides", .bTaken = true},
        {.pszName = "no id on either side", .bTaken = true, .bSourceWithoutId = true, .bKeptWithoutId = true},
        {.pszName = "source without id, kept one with the id of its earlier row", .bTaken = false,
         .bSourceWithoutId = true},
        {.pszName = "source with an id, kept one without", .bTaken = false, .bKeptWithoutId = true},
        {.pszName = "kept id on another buffer", .bTaken = false, .bKeptIdElsewhere = true},
        {.pszName = "kept id held elsewhere too", .bTaken = false, .bKeptIdShared = true},
        {.pszName = "kept value held elsewhere too", .bTaken = false, .bKeptValueShared = true},
        {.pszName = "kept buffer held by the runtime", .bTaken = false, .bKeptBufferHandedOut = true},
        {.pszName = "another block length", .bTaken = false, .nSourceLength = 24},
        {.pszName = "same length, other item count", .bTaken = false, .nSourcePhysical = 7},
        {.pszName = "same length, other flag field", .bTaken = false, .nSourceFlags = 2},
        {.pszName = "source with memos", .bTaken = false, .bSourceMemo = true},
        {.pszName = "kept value with memos", .bTaken = false, .bKeptMemo = true},
    };

    for (const STCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        CNARecordValue* pclSource = pclMakeValue(9, c.nSourceLength, c.nSourcePhysical, c.nSourceFlags);
        m_tabValues.push_back(pclSource);
        pclSource->SetState(NA_RECORDSTATE_DELETED);
        if (c.bSourceWithoutId) pclSource->bShareRecordID(nullptr);
        if (c.bSourceMemo) pclSource->bShareMemoValue(0, nullptr, nullptr);
        CNARecordValue* pclKept = pclMakeValue(2);
        m_tabValues.push_back(pclKept);
        if (c.bKeptWithoutId) pclKept->bShareRecordID(nullptr);
        if (c.bKeptMemo) pclKept->bShareMemoValue(1, nullptr, nullptr);
        if (c.bKeptIdElsewhere) pclKept->bShareRecordID(new CNARecordId_RecordValues(pclSource));
        CNARecordId* pclKeptId = pclKept->pclGetRecordIdNoRef();
        if (c.bKeptIdShared) pclKeptId->dwAddRef();
        if (c.bKeptValueShared) pclKept->AddRef();
        CNAKQRecord* pclKeptBuffer = pclKept->pclGetNAKQRecord();
        if (c.bKeptBufferHandedOut) ++pclKeptBuffer->m_nExternalRefCount;
        const unsigned char* pbyKeptBlock = pclKept->pbyGetBlock();

        EXPECT_EQ(pclKept->bTakeWholeCopyAsNew(pclSource), c.bTaken);
        if (c.bTaken) {
            CNARecordValue* pclNew = new CNARecordValue();
            pclNew->AddRef();
            m_tabValues.push_back(pclNew);
            ASSERT_TRUE(pclNew->bCopyRecordValue(pclSource, CNARecordValue::COPY_EVERYTHING, nullptr));
            const CNAKQRecord* pclBuffer = pclKept->pclGetNAKQRecord();
            const CNAKQRecord* pclNewBuffer = pclNew->pclGetNAKQRecord();
            EXPECT_EQ(pclBuffer, pclKeptBuffer);
            ASSERT_EQ(pclKept->nGetBlockLength(), pclNew->nGetBlockLength());
            EXPECT_EQ(std::memcmp(pclKept->pbyGetBlock(), pclNew->pbyGetBlock(), pclNew->nGetBlockLength()), 0);
            EXPECT_EQ(pclBuffer->nGetPhysicalItemCount(), pclNewBuffer->nGetPhysicalItemCount());
            EXPECT_EQ(pclBuffer->nGetFlagFieldSize(), pclNewBuffer->nGetFlagFieldSize());
            EXPECT_EQ(pclBuffer->m_nInternalRefCount, pclNewBuffer->m_nInternalRefCount);
            EXPECT_EQ(pclBuffer->m_nExternalRefCount, pclNewBuffer->m_nExternalRefCount);
            EXPECT_EQ(pclKept->eGetState(), pclNew->eGetState());
            EXPECT_EQ(pclKept->pclGetTabMemoNoRef(), nullptr);
            EXPECT_EQ(pclNew->pclGetTabMemoNoRef(), nullptr);
            EXPECT_TRUE(pclKept->bEquals(pclNew, 1));
            const auto* pclId = static_cast<const CNARecordId_RecordValues*>(pclKept->pclGetRecordIdNoRef());
            const auto* pclNewId = static_cast<const CNARecordId_RecordValues*>(pclNew->pclGetRecordIdNoRef());
            ASSERT_EQ(pclId == nullptr, pclNewId == nullptr);
            if (pclId != nullptr) {
                EXPECT_EQ(pclId->eGetRecordIdType(), pclNewId->eGetRecordIdType());
                EXPECT_EQ(pclId->nGetRefCount(), pclNewId->nGetRefCount());
                EXPECT_EQ(pclId->pbyGetBlock(), pclKept->pbyGetBlock());
                EXPECT_EQ(pclNewId->pbyGetBlock(), pclNew->pbyGetBlock());
                EXPECT_EQ(pclId->nGetBlockLength(), pclNewId->nGetBlockLength());
                EXPECT_EQ(pclId->pclGetMemoNoRef(), pclNewId->pclGetMemoNoRef());
                EXPECT_EQ(pclId->dwGetHashVal(), pclNewId->dwGetHashVal());
            }
        } else {
            EXPECT_EQ(pclKept->pclGetNAKQRecord(), pclKeptBuffer);
            EXPECT_EQ(pclKept->pbyGetBlock(), pbyKeptBlock);
            EXPECT_EQ(pclKept->nGetBlockLength(), 16u);
            EXPECT_EQ(byFirst(pclKept), 2);
            EXPECT_EQ(pclKept->eGetState(), NA_RECORDSTATE_NORMAL);
            EXPECT_EQ(pclKept->pclGetRecordIdNoRef(), pclKeptId);
        }
        if (c.bKeptBufferHandedOut) --pclKeptBuffer->m_nExternalRefCount;
        if (c.bKeptValueShared) pclKept->nRelease();
        if (c.bKeptIdShared) pclKeptId->dwRelease();
    }
}

}  // namespace

namespace {

// The texts of a value as "offset:text" pairs for the slots of its block (one byte at each offset), or
// "-" for an offset without a text that stands for the slot's byte.
std::string sTexts(const CNARecordValue* pcl, std::initializer_list<uint32_t> lOffsets) {
    std::string s;
    for (const uint32_t n : lOffsets) {
        std::string_view sv;
        const bool b = pcl->clGetServerTexts().bFind(n, pcl->pbyGetBlock() + 1 + n, 1, &sv);
        if (!s.empty()) s.append(1, ' ');
        s.append(std::to_string(n)).append(1, ':').append(b ? sv : std::string_view("-"));
    }
    return s;
}

void Keep(CNARecordValue* pcl, uint32_t nOffset, const char* pszText) {
    pcl->clGetServerTexts().Set(nOffset, pcl->pbyGetBlock() + 1 + nOffset, 1, pszText, strlen(pszText));
}

}  // namespace

// A server text stands for its slot while the slot holds the bytes it was read with; one text per
// slot, replaced or let go by its offset.
TEST(RecordServerTexts, ATextStandsForTheBytesItWasReadWith) {
    CNARecordServerTexts cl;
    const unsigned char abyA[] = {1, 2, 3, 4};
    const unsigned char abyB[] = {1, 2, 3, 5};
    std::string_view sv;
    EXPECT_FALSE(cl.bFind(0, abyA, 4, &sv));
    cl.Set(8, abyA, 4, "2024-11-03 01:30:00-04", 22);
    cl.Set(0, abyA, 2, "infinity", 8);
    ASSERT_TRUE(cl.bFind(8, abyA, 4, &sv));
    EXPECT_EQ(sv, "2024-11-03 01:30:00-04");
    EXPECT_FALSE(cl.bFind(8, abyB, 4, &sv));  // the item given another value
    EXPECT_FALSE(cl.bFind(8, abyA, 3, &sv));  // another slot's size
    EXPECT_FALSE(cl.bFind(4, abyA, 4, &sv));  // another slot
    ASSERT_TRUE(cl.bFind(0, abyA, 2, &sv));
    EXPECT_EQ(sv, "infinity");
    cl.Set(8, abyB, 4, "2024-11-03 01:30:00-05", 22);
    ASSERT_TRUE(cl.bFind(8, abyB, 4, &sv));
    EXPECT_EQ(sv, "2024-11-03 01:30:00-05");
    EXPECT_FALSE(cl.bFind(8, abyA, 4, &sv));
    cl.Remove(8);
    EXPECT_FALSE(cl.bFind(8, abyB, 4, &sv));
    ASSERT_TRUE(cl.bFind(0, abyA, 2, &sv));
    cl.Remove(0);
    EXPECT_TRUE(cl.bEmpty());
}

// The texts of a row go with it through copies, the browse's cache (rows added, inserted, updated,
// removed) and the saved records, where two records of the same values are two rows when the server
// tells them apart.
TEST_F(RecordCacheTest, ServerTextsFollowTheirRows) {
    CNARecordValue* pclA = V(1);
    Keep(pclA, 2, "a");
    CNARecordValue* pclB = V(2);
    CNARecordValue* pclC = V(3);
    Keep(pclC, 2, "c");
    Keep(pclC, 5, "c5");
    auto* pclCopie = pclA->pclGetClone(CNARecordValue::COPY_ALL, nullptr);
    ASSERT_NE(pclCopie, nullptr);
    pclCopie->AddRef();
    EXPECT_EQ(sTexts(pclCopie, {2, 5}), "2:a 5:-");
    EXPECT_TRUE(pclCopie->bEquals(pclA, 1));
    EXPECT_FALSE(pclCopie->bEquals(V(1), 1));  // the same values, another row of the server

    CNARecordCache cl;
    cl.Enable(1);
    cl.nAjoute(pclB, nullptr);
    cl.nAjoute(pclA, nullptr);
    cl.Insere(pclC, 0, nullptr);
    ASSERT_EQ(cl.nGetCount(), 3);
    const auto sRow = [&](unsigned n) {
        return cl.bGetAt(pclCopie, n, nullptr) ? sTexts(pclCopie, {2, 5}) : std::string("(none)");
    };
    EXPECT_EQ(sRow(0), "2:c 5:c5");
    EXPECT_EQ(sRow(1), "2:- 5:-");
    EXPECT_EQ(sRow(2), "2:a 5:-");
    cl.Update(1, pclA, nullptr);
    EXPECT_EQ(sRow(1), "2:a 5:-");
    cl.Supprime(0);
    EXPECT_EQ(sRow(0), "2:a 5:-");
    EXPECT_EQ(sRow(1), "2:a 5:-");
    cl.Update(0, pclB, nullptr);
    EXPECT_EQ(sRow(0), "2:- 5:-");

    CNARecordCachePosition clSaves;
    clSaves.SetGrowStep(50, 0);
    CNARecordValue* pclAlike = V(1);
    Keep(pclAlike, 2, "a'");
    const int nA = clSaves.nKeepRecordSave(pclA, nullptr);
    clSaves.AddRefRecordSave(nA);
    const int nAlike = clSaves.nKeepRecordSave(pclAlike, nullptr);
    clSaves.AddRefRecordSave(nAlike);
    EXPECT_NE(nA, nAlike);
    ASSERT_TRUE(clSaves.bGetAt(pclCopie, static_cast<unsigned>(nA), nullptr));
    EXPECT_EQ(sTexts(pclCopie, {2}), "2:a");
    ASSERT_TRUE(clSaves.bGetAt(pclCopie, static_cast<unsigned>(nAlike), nullptr));
    EXPECT_EQ(sTexts(pclCopie, {2}), "2:a'");
    // Saved again, the first record gets a row holding its own texts.
    const int nAgain = clSaves.nKeepRecordSave(pclA, nullptr);
    ASSERT_TRUE(clSaves.bGetAt(pclCopie, static_cast<unsigned>(nAgain), nullptr));
    EXPECT_EQ(sTexts(pclCopie, {2}), "2:a");
    pclCopie->nRelease();
}
