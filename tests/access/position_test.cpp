#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "access/data_access.h"
#include "access/position.h"
#include "access/record.h"
#include "access/record_cache.h"
#include "statement/fake_items.h"
#include "statement/kq_record.h"

namespace {

CNARecordValue* pclMakeValue(unsigned char byFill) {
    std::vector<unsigned char> v(12 + 8, byFill);
    const uint32_t nLength = 8, nPhysical = 8, nFlags = 1;
    memcpy(v.data(), &nLength, 4);
    memcpy(v.data() + 4, &nPhysical, 4);
    memcpy(v.data() + 8, &nFlags, 4);
    CNAKQRecord clRecord;
    EXPECT_TRUE(clRecord.Deserialize(v.data(), v.size()));
    auto* pcl = new CNARecordValue();
    pcl->AddRef();
    pcl->bCopyNAKQRecord(&clRecord, nullptr);
    pcl->bShareRecordID(new CNARecordId_RecordValues(pcl));
    return pcl;
}

// Positions hold their saved-record rows through the data access and give them back.
TEST(Position, SavedRowReferences) {
    auto* pclAccess = new CNADataAccess(nullptr, nullptr, nullptr);
    pclAccess->AddRef();
    CNARecordValue* pclValue = pclMakeValue(3);
    CNARecordCachePosition* pclSaves = pclAccess->pclGetRecordSaveCacheNoRef();
    const int nRow = pclSaves->nKeepRecordSave(pclValue, nullptr);
    pclSaves->AddRefRecordSave(nRow);  // the caller's own reference
    ASSERT_GE(nRow, 0);

    {
        auto* pclPosition = new CNAPosition();
        pclPosition->AddRef();
        pclPosition->SetRecordSaveID_VerrueQAjouteQLit(pclAccess, nRow);
        CNAUserSearch clNoSearch;
        pclPosition->bSetParameters(7, nRow, &clNoSearch, 0);
        EXPECT_EQ(pclSaves->nGetRecordSaveCount(nRow), 3);
        EXPECT_EQ(pclPosition->nGetRowId(), 7);
        pclPosition->InvalidateRowID();
        EXPECT_EQ(pclPosition->nGetRowId(), -1);
        pclPosition->nRelease();  // both ids designate the row: two references go
        EXPECT_EQ(pclSaves->nGetRecordSaveCount(nRow), 1);
    }
    {
        // No saved row: nothing taken, nothing given back.
        auto* pclPosition = new CNAPosition();
        pclPosition->AddRef();
        CNAUserSearch clNoSearch;
        pclPosition->SetRecordSaveID_VerrueQAjouteQLit(pclAccess, -1);
        pclPosition->bSetParameters(-1, -1, &clNoSearch, 0);
        pclPosition->nRelease();
        EXPECT_EQ(pclSaves->nGetRecordSaveCount(nRow), 1);
    }
    pclValue->nRelease();
    pclAccess->nRelease();
}

// A search without item copied over one with a value empties it; without search, found is 1.
TEST(Position, UserSearchCopyAndFound) {
    CNAUserSearch clEmpty;
    CNAUserSearch clSearch;
    CAny clValue;
    clSearch.SetUserSearch(nullptr, &clValue, 1);
    EXPECT_EQ(clSearch.dwGetOptions(), 1u);
    clSearch.Copy(&clEmpty);
    EXPECT_EQ(clSearch.piGetItemNoRef(), nullptr);
    EXPECT_EQ(clSearch.dwGetOptions(), 0u);
    EXPECT_EQ(clSearch.bGetQTrouve(nullptr, nullptr), 1);
}

// A search holds one count on its item, whatever the items it was given before: seeks again on the
// same item, on another, without item, a copy from a search on the same item, a cancel and the end.
TEST(Position, UserSearchHoldsOneCountOnItsItem) {
    pgntest::CFakeItem clA(L"A", NA_IT_I4, 0, 4, 0);
    pgntest::CFakeItem clB(L"B", NA_IT_I4, 4, 4, 1);
    CAny clValue;
    {
        CNAUserSearch clOther;
        clOther.SetUserSearch(&clA, &clValue, 0);
        CNAUserSearch clSearch;
        enum class eStep { SET, COPY, CANCEL };
        struct {
            eStep eKind;
            pgntest::CFakeItem* pclItem;
            int nRefsA;  // with clOther's count
            int nRefsB;
        } const ast[] = {
            {eStep::SET, &clA, 2, 0},  {eStep::SET, &clA, 2, 0},    {eStep::SET, &clB, 1, 1},
            {eStep::SET, &clB, 1, 1},  {eStep::SET, nullptr, 1, 0}, {eStep::SET, &clA, 2, 0},
            {eStep::COPY, &clA, 2, 0}, {eStep::SET, &clA, 2, 0},    {eStep::CANCEL, nullptr, 1, 0},
            {eStep::COPY, &clA, 2, 0}, {eStep::SET, &clB, 1, 1},    {eStep::COPY, &clA, 2, 0},
        };
        int nStep = 0;
        for (const auto& st : ast) {
            SCOPED_TRACE(nStep++);
            if (st.eKind == eStep::SET)
                clSearch.SetUserSearch(st.pclItem, &clValue, 1);
            else if (st.eKind == eStep::COPY)
                clSearch.Copy(&clOther);
            else
                clSearch.CancelUserSearch();
            EXPECT_EQ(clSearch.piGetItemNoRef(), st.pclItem);
            EXPECT_EQ(clA.m_nRefs, st.nRefsA);
            EXPECT_EQ(clB.m_nRefs, st.nRefsB);
        }
    }
    // Both searches gone, every count they took went back.
    EXPECT_EQ(clA.m_nRefs, 0);
    EXPECT_EQ(clB.m_nRefs, 0);
}

}  // namespace
