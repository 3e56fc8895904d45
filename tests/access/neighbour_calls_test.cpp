// What the data access asks of its neighbours: the record's hold on its connection, the ORDER BY of an
// analysed query, and the filter a saved position brings back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "access/data_access.h"
#include "access/neighbour_calls.h"
#include "access/position.h"
#include "access/record.h"
#include "driver/connection_fixture.h"
#include "driver/driver.h"
#include "driver/na_error.h"
#include "host/runtime/runtime_description.h"
#include "host/runtime/sql_parse.h"
#include "sql/na_recherche.h"
#include "sql/sql_parser_info.h"
#include "statement/statement_table_fixture.h"
#include "statement/value_helpers.h"

namespace {

using tavrin::CRuntimeDataSourceDescription;
using tavrin::CRuntimeItemDescription;

// A one-item runtime file for records that need only to be built.
struct CSmallFile {
    CRuntimeDataSourceDescription* pclFile = new CRuntimeDataSourceDescription(L"Client", L"client");
    CSmallFile() {
        auto* pclItem = new CRuntimeItemDescription(L"IDClient", NA_IT_I4, 4);
        pclItem->SetPhysicalIndice(0);
        pclItem->SetOffset(0);
        pclFile->AddItem(pclItem);
        pclItem->nExternalRelease();
    }
    ~CSmallFile() { pclFile->nExternalRelease(); }
    CSmallFile(const CSmallFile&) = delete;
    CSmallFile& operator=(const CSmallFile&) = delete;
};

// The record keeps its connection alive: the caller may let its own reference go first, and the
// record gives its reference back when it goes.
TEST(NeighbourCalls, RecordHoldsItsConnection) {
    CNADriver* pclBefore = CNADriver::s_pclDriver;
    auto* pclDriver = new CNADriver;
    pclDriver->ExternalAddRef();
    CNADriver::s_pclDriver = pclDriver;
    {
        CSmallFile clFile;
        auto* pclConnection = new pgntest::CTestConnexion(L"record", nullptr);
        pclConnection->AddRef();
        pclConnection->SetPostgreSQL();

        auto* pclRecord = new CNARecord(nullptr);
        pclRecord->AddRef();
        CNAError clError;
        ASSERT_EQ(pclRecord->bInitRecord(clFile.pclFile, nullptr, pclConnection, &clError), 1);
        // The caller's, the record's own and its one column's.
        EXPECT_EQ(pclConnection->nGetRefCount(), 3);

        // The caller's reference goes: the record's connection still answers.
        pclConnection->nRelease();
        ASSERT_EQ(pclRecord->pclGetConnectionNoRef(), pclConnection);
        EXPECT_EQ(pclRecord->pclGetConnectionNoRef()->eGetDataSource(), NA_DATASOURCE_POSTGRESQL);
        // The last holder ends it (a leak otherwise).
        pclRecord->nRelease();
    }
    CNADriver::s_pclDriver = pclBefore;
    pclDriver->nExternalRelease();
}

// The column index of each ORDER BY entry, in order; an entry that sorts on no output item does
// not end the list.
TEST(NeighbourCalls, OrderByColumnIndexOfEachEntry) {
    struct Case {
        const wchar_t* pszQuery;
        std::initializer_list<int32_t> lstEntries;  // output-item index of each ORDER BY entry
        std::initializer_list<int> lstExpected;     // answers for n = 0, 1, ...
    };
    const Case aCases[] = {
        {L"SELECT a, b, c FROM t", {}, {naccess::ORDER_BY_END}},
        {L"SELECT a, b, c FROM t ORDER BY c", {2}, {2, naccess::ORDER_BY_END}},
        {L"SELECT a, b, c FROM t ORDER BY c, a, b", {2, 0, 1}, {2, 0, 1, naccess::ORDER_BY_END}},
        {L"SELECT a, b, c FROM t ORDER BY x, b", {-1, 1}, {-1, 1, naccess::ORDER_BY_END}},
    };
    for (const Case& c : aCases) {
        auto* pclQuery = new tavrin::CRequeteSQL(c.pszQuery, TYPEREQUETE_SELECT);
        pclQuery->From(L"t", L"", 0);
        pclQuery->Rubrique(L"", L"a", L"t", L"a", 0);
        pclQuery->Rubrique(L"", L"b", L"t", L"b", 0);
        pclQuery->Rubrique(L"", L"c", L"t", L"c", 0);
        for (int32_t nIndex : c.lstEntries)
            pclQuery->OrderBy(nIndex, SENSTRI_ASCENDANT, L"x", pclQuery->nPosition(L"ORDER BY"));
        auto* pclInfo = new CSQLParserInfo(pclQuery, nullptr, 0);
        pclInfo->AddRef();
        int n = 0;
        for (int nExpected : c.lstExpected) {
            EXPECT_EQ(naccess::nGetOrderByColumnIndex(pclInfo, n), nExpected)
                << std::string(c.pszQuery, c.pszQuery + wcslen(c.pszQuery)) << " entry " << n;
            ++n;
        }
        // Asked out of order, the answers stay the same.
        if (c.lstEntries.size() > 1) {
            EXPECT_EQ(naccess::nGetOrderByColumnIndex(pclInfo, 1), *(c.lstExpected.begin() + 1));
            EXPECT_EQ(naccess::nGetOrderByColumnIndex(pclInfo, 0), *c.lstExpected.begin());
        }
        pclInfo->nRelease();
        pclQuery->Release();
    }
    EXPECT_EQ(naccess::nGetOrderByColumnIndex(nullptr, 0), naccess::ORDER_BY_END);
}

// A position keeps the filter object and its active state of the moment; a later keep replaces
// both; the position gives its reference back when it goes.
TEST(NeighbourCalls, PositionKeepsTheFilterInForce) {
    auto* pclFilter = new CNAFilter(nullptr);
    pclFilter->AddRef();
    auto* pclOther = new CNAFilter(nullptr);
    pclOther->AddRef();
    pclFilter->ActivateFilter(1);

    auto* pclPosition = new CNAPosition();
    pclPosition->AddRef();
    ASSERT_EQ(pclPosition->bKeepFilter(pclFilter), 1);
    CNAFilterSave* pclSave = pclPosition->pclGetFilterSave();
    ASSERT_NE(pclSave, nullptr);
    EXPECT_EQ(pclSave->pclGetFilterNoRef(), pclFilter);
    EXPECT_EQ(pclFilter->nGetRefCount(), 2);
    // The runtime switches the filter off afterwards: the position still knows it was on.
    pclFilter->ActivateFilter(0);
    EXPECT_EQ(pclSave->bGetActive(), 1);

    // Kept again (an inactive filter, then none): the first reference is given back.
    ASSERT_EQ(pclPosition->bKeepFilter(pclOther), 1);
    EXPECT_EQ(pclPosition->pclGetFilterSave(), pclSave);
    EXPECT_EQ(pclFilter->nGetRefCount(), 1);
    EXPECT_EQ(pclSave->pclGetFilterNoRef(), pclOther);
    EXPECT_EQ(pclSave->bGetActive(), 0);
    ASSERT_EQ(pclPosition->bKeepFilter(nullptr), 1);
    EXPECT_EQ(pclSave->pclGetFilterNoRef(), nullptr);
    EXPECT_EQ(pclOther->nGetRefCount(), 1);

    ASSERT_EQ(pclPosition->bKeepFilter(pclOther), 1);
    pclPosition->nRelease();
    EXPECT_EQ(pclOther->nGetRefCount(), 1);
    pclOther->nRelease();
    pclFilter->nRelease();
}

std::wstring sCountText(pgntest::CStatementTable& t, CNAStatement* pclStatement) {
    CNACommand* pclCount = t.pclCommand();
    CNAError clError;
    std::wstring s = L"(failed)";
    if (pclStatement->_bBuildQueryCOUNT(pclCount, 0, 0, &clError)) s = pgntest::sSentText(pclCount);
    pclCount->nRelease();
    return s;
}

// The runtime filters, saves a position, drops the filter and comes back: the filter comes back with
// the position when asked to, and stays off otherwise.
TEST(NeighbourCalls, ReturnToAPositionBringsItsFilterBack) {
    tavrin::CRuntimeItemDescription::STKey stId;
    stId.bKey = stId.bUnique = stId.bPrimary = true;
    tavrin::CRuntimeItemDescription::STKey stNom;
    stNom.bKey = stNom.bDuplicates = true;
    const std::wstring sWithFilter =
        L"SELECT COUNT(*) AS ZTACCESNATIF_NBENR FROM \"client\" WHERE \"Nom\">='B' AND \"Nom\"<'D'";
    const std::wstring sWithout = L"SELECT COUNT(*) AS ZTACCESNATIF_NBENR FROM \"client\"";
    struct Case {
        int nMode;  // the runtime's return mode: bit 0x1 brings the filter back
        const std::wstring& sExpected;
        int bFilterOn;
    };
    const Case aCases[] = {{1, sWithFilter, 1}, {0, sWithout, 0}};
    for (const Case& c : aCases) {
        pgntest::CStatementTable t({{L"IDClient", NA_IT_IDAUTO, 8, stId}, {L"Nom", NA_IT_TEXTE, 31, stNom}});
        ASSERT_TRUE(t.bReady()) << std::string(t.sInitError().begin(), t.sInitError().end());
        CNADataAccess* pclAccess = t.pclAccess();
        CAny clLow = pgntest::clTextA("B");
        CAny clHigh = pgntest::clTextA("D");
        CNAError clError;
        ASSERT_EQ(pclAccess->bQFiltre(L"Nom", &clLow, 1, &clHigh, 0, nullptr, &clError), 1);
        CNAStatement* pclStatement = pclAccess->_pclFindStatement(L"Nom");
        ASSERT_NE(pclStatement, nullptr);
        CNAFilter* pclFilter = pclStatement->pclGetFilter();
        EXPECT_EQ(sCountText(t, pclStatement), sWithFilter);

        int nId = -1;
        ASSERT_EQ(pclAccess->bQSauvePosition(&nId, L"Nom", static_cast<eNAPOSITION>(0), &clError), 1);
        ASSERT_EQ(pclAccess->bQDesactiveFiltre(L"Nom"), 1);
        EXPECT_EQ(pclStatement->bExistFilter(), 0);
        EXPECT_EQ(sCountText(t, pclStatement), sWithout);

        wchar_t szItem[256] = {};
        ASSERT_EQ(pclAccess->bQRetourPosition(nId, szItem, 0, static_cast<eNAPOSITION>(c.nMode), &clError), 1)
            << c.nMode;
        EXPECT_EQ(std::wstring(szItem), L"Nom");
        EXPECT_EQ(pclStatement->bExistFilter(), c.bFilterOn) << c.nMode;
        if (c.bFilterOn) {
            EXPECT_EQ(pclStatement->pclGetFilter(), pclFilter);
            EXPECT_EQ(pclAccess->pclGetLatestFilterNoRef(), pclFilter);
        }
        EXPECT_EQ(sCountText(t, pclStatement), c.sExpected) << c.nMode;
        pclStatement->nRelease();
    }
}

}  // namespace
