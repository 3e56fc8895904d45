// How the data access's reads decide a browse's steps: the statements come from a driver of the test,
// and each step the read asks of them (direction, flags, whether the browse is run again) is recorded
// instead of going to a server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/data_access.h"
#include "access/na_access_types.h"
#include "access/record_cache.h"
#include "access/table_cache.h"
#include "driver/driver.h"
#include "sql/na_command.h"
#include "sql/na_recherche.h"
#include "statement/statement.h"

namespace {

const auto PREMIER = static_cast<eNA_PARSEDIRECTION>(0);
const auto DERNIER = static_cast<eNA_PARSEDIRECTION>(1);

NA_WRITEPARSEFLAGS Flags(uint32_t n) {
    return static_cast<NA_WRITEPARSEFLAGS>(n);
}

// A statement that builds no text and records how it is executed.
class CRecordingStatement final : public CNAStatement {
public:
    using CNAStatement::CNAStatement;
    int bBuildQuerySELECT(CNACommand*, NA_WRITEPARSEFLAGS, const wchar_t*, int, CNACommand*,
                          CNAError*) override {
        return 1;
    }
    int bExecute(NA_WRITEPARSEFLAGS, eNA_ST_PREPARE ePrepare, CNAError*) override {
        m_nPrepare = ePrepare;
        return 1;
    }
    void OnNotifyOperation(eNAQUERYTYPE, int, CNAStatement*, NA_WRITEPARSEFLAGS, CNARecordValue*,
                           CNAError*) override {
        ++m_nNotified;
    }
    int m_nPrepare = -1;
    int m_nNotified = 0;
};

// The module's driver while a test runs: it makes the recording statements.
class CBrowseDriver final : public CNADriver {
public:
    CBrowseDriver() : m_pclBefore(s_pclDriver) { s_pclDriver = this; }
    ~CBrowseDriver() override { s_pclDriver = m_pclBefore; }
    CBrowseDriver(const CBrowseDriver&) = delete;
    CBrowseDriver& operator=(const CBrowseDriver&) = delete;
    CNAStatement* pclAllocStatement(CNADataAccess* pclDataAccess, CNAConnectionDescription*) const override {
        return new CRecordingStatement(pclDataAccess);
    }

private:
    CNADriver* m_pclBefore;
};

// A data access on a table or on a query (with its query mode) whose browse steps are recorded.
class CBrowseAccess final : public CNADataAccess {
public:
    struct STStep {
        int32_t nDirection;
        uint32_t dwFlags;
        int bReopen;
        bool operator==(const STStep&) const = default;
    };
    CBrowseAccess(int bQuery, uint32_t dwQueryMode) : CNADataAccess(nullptr, nullptr, nullptr) {
        m_bSourceIsQuery = bQuery;
        m_dwQueryMode = dwQueryMode;
    }
    int _bFetch(CNAStatement*, const wchar_t*, eNA_PARSEDIRECTION eDirection, int64_t, int, eNA_LOCKTYPE,
                eNA_LOCKTYPE*, NA_WRITEPARSEFLAGS eFlags, int bReopen, CNAError*) override {
        m_vSteps.push_back({static_cast<int32_t>(eDirection), static_cast<uint32_t>(eFlags), bReopen});
        return 1;
    }
    int bRead(eNA_PARSEDIRECTION eDirection, uint32_t dwFlags) {
        eNA_LOCKTYPE eOut = static_cast<eNA_LOCKTYPE>(0);
        return bQLitxxx(L"nom", eDirection, 1, static_cast<eNA_LOCKTYPE>(0), &eOut, Flags(dwFlags), nullptr);
    }
    CNAStatement* pclStatement() {
        CNAStatement* pcl = _pclGetNewItemStatement(L"nom", PREMIER, Flags(0));
        pcl->nRelease();  // the data access keeps it
        return pcl;
    }
    std::vector<STStep> m_vSteps;
    // The statements' table, for the walks the notice of a write makes over it.
    CRefStringHashTable<CNAStatement*>* ptabStatements() const { return m_ptabStatements; }
};

class DataAccessBrowse : public ::testing::Test {
protected:
    CBrowseAccess* pclAccess(int bQuery, uint32_t dwQueryMode = 0) {
        auto* pcl = new CBrowseAccess(bQuery, dwQueryMode);
        pcl->AddRef();
        m_vAccesses.push_back(pcl);
        return pcl;
    }
    void TearDown() override {
        for (CBrowseAccess* pcl : m_vAccesses) pcl->nRelease();
    }
    CBrowseDriver m_clDriver;
    std::vector<CBrowseAccess*> m_vAccesses;
};

// A table's browse sent to its far end with both the table-cache and the kept-filter flags starts
// again from there unless its result is the whole table read to its end; a seek narrowing it goes.
TEST_F(DataAccessBrowse, TheFarEndOfATableStartsTheBrowseAgain) {
    constexpr uint32_t BOTH = NAWP::TABLE_CACHE | NAWP::KEEP_FILTER;
    struct {
        const char* pszCase;
        eNA_PARSEDIRECTION eDirection;
        uint32_t dwFlags;
        bool bWholeResult;  // the statement's result holds every row, read to its end
        bool bSeek;
        int bReopen;
    } const aCases[] = {
        {"last, a window not read to its end", DERNIER, BOTH, false, false, 1},
        {"last, the whole table in hand", DERNIER, BOTH, true, false, 0},
        {"last, a seek on the whole table", DERNIER, BOTH, true, true, 1},
        {"first goes to the near end", PREMIER, BOTH, false, false, 0},
        {"the table-cache flag alone", DERNIER, NAWP::TABLE_CACHE, false, false, 0},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszCase);
        CBrowseAccess* pcl = pclAccess(0);
        CNAStatement* pclStatement = pcl->pclStatement();
        pclStatement->SetParseStartedFlag(1);
        CNARecordCache* pclCache = nullptr;
        if (c.bWholeResult) {
            pclCache = new CNARecordCache();
            pclCache->AddRef();
            pclStatement->_SetRecordCache(pclCache);
            pclStatement->EnableCache(1);
            pclCache->SetFetchComplete();
        }
        if (c.bSeek) {
            CNARecherche* pclSearch = pclStatement->pclGetRecherche();
            pclSearch->Activate();
            pclSearch->nRelease();
        }
        ASSERT_EQ(pcl->bRead(c.eDirection, c.dwFlags), 1);
        ASSERT_EQ(pcl->m_vSteps.size(), 1u);
        EXPECT_EQ(pcl->m_vSteps[0].bReopen, c.bReopen);
        EXPECT_FALSE(pclStatement->bExistRechercheObject());
        if (pclCache) pclCache->nRelease();
    }
}

// A query run as written reads its first or last record once more through the table cache, even
// when the read asked for no record cache and so made no table cache.
TEST_F(DataAccessBrowse, AQueryRunAsWrittenReadsItsEndAgainThroughTheTableCache) {
    for (eNA_PARSEDIRECTION e : {PREMIER, DERNIER}) {
        CBrowseAccess* pcl = pclAccess(1, NAQM::AS_WRITTEN);
        ASSERT_EQ(pcl->bRead(e, NAWP::NO_RECORD_CACHE), 1);
        EXPECT_EQ(pcl->pclGetTableCacheNoRef(), nullptr);
        const int32_t n = static_cast<int32_t>(e);
        EXPECT_EQ(pcl->m_vSteps, (std::vector<CBrowseAccess::STStep>{
                                     {n, NAWP::NO_RECORD_CACHE, 0},
                                     {n, NAWP::NO_RECORD_CACHE | NAWP::TABLE_CACHE, 0},
                                 }));
    }
}

// The browse of a query the runtime prepared is executed as that prepared query.
TEST_F(DataAccessBrowse, APreparedQueryIsExecutedAsPrepared) {
    CBrowseAccess* pcl = pclAccess(1);
    auto* pclStatement = static_cast<CRecordingStatement*>(pcl->pclStatement());
    int64_t nTarget = 1;
    ASSERT_EQ(pcl->_bOpenStatement(pclStatement, L"nom", 1, Flags(0), &nTarget,
                                   CNAStatement::NA_ST_PREPARED_QUERY, nullptr),
              1);
    EXPECT_EQ(pclStatement->m_nPrepare, CNAStatement::NA_ST_PREPARED_QUERY);
}

// A browse set to start again after a failure: the next move re-runs it, with the given flags, from
// no started state; a query keeping its filter gets a table cache. The failure stands.
TEST_F(DataAccessBrowse, ABrowseSetToStartAgainAfterAFailure) {
    for (int bQuery : {0, 1}) {
        SCOPED_TRACE(bQuery);
        CBrowseAccess* pcl = pclAccess(bQuery);
        CNAStatement* pclStatement = pcl->pclStatement();
        pclStatement->SetParseStartedFlag(1);
        pclStatement->SetParseBroken(1);
        EXPECT_EQ(pcl->_bRelanceParcoursSurErreur(pclStatement, Flags(NAWP::KEEP_FILTER), nullptr), 0);
        EXPECT_EQ(pclStatement->eParseNeedUpdate(), CNAStatement::PNU_REFRESH);
        EXPECT_EQ(static_cast<uint32_t>(pclStatement->eGetParseFlags()), NAWP::KEEP_FILTER);
        EXPECT_FALSE(pclStatement->bParseStarted());
        EXPECT_FALSE(pclStatement->bParseBroken());
        EXPECT_EQ(pcl->pclGetTableCacheNoRef() != nullptr, bQuery == 1);
    }
}

// A write is told to every statement the data access holds, once, wherever each stands in the
// table's pool (freed slots before, between and after them), and the walk over the table ends with
// the notice: the table may shrink again afterwards.
TEST_F(DataAccessBrowse, AWriteIsToldToEveryStatementHeldOnce) {
    struct {
        const char* pszCase;
        int nMade;
        std::vector<int> vRemoved;  // indexes of the statements taken out before the write
    } const aCases[] = {
        {"none held", 0, {}},
        {"one", 1, {}},
        {"all but one taken out", 4, {0, 1, 3}},
        {"eight, as many as held without an allocation", 8, {}},
        {"nine", 9, {}},
        {"twenty, the first and the last ones taken out", 20, {0, 1, 17, 18, 19}},
        {"twenty, every third taken out", 20, {0, 3, 6, 9, 12, 15, 18}},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszCase);
        CBrowseAccess* pcl = pclAccess(0);
        std::vector<CRecordingStatement*> vMade;
        for (int i = 0; i < c.nMade; ++i) {
            const std::wstring sName = L"item" + std::to_wstring(i);
            auto* pclStatement = static_cast<CRecordingStatement*>(pcl->_pclInitStatement(sName.c_str()));
            ASSERT_NE(pclStatement, nullptr);
            vMade.push_back(pclStatement);  // with a reference of ours beside the table's
        }
        std::vector<bool> vHeld(vMade.size(), true);
        for (int i : c.vRemoved) {
            const std::wstring sName = L"item" + std::to_wstring(i);
            ASSERT_TRUE(pcl->ptabStatements()->bSupprime(sName.c_str()));
            vHeld[static_cast<size_t>(i)] = false;
        }
        for (int nWrites = 1; nWrites <= 2; ++nWrites) {
            pcl->NotifyOperation(static_cast<eNAQUERYTYPE>(NAQT::SELECT), nullptr, NA_WPF_NONE, nullptr);
            for (size_t i = 0; i < vMade.size(); ++i)
                EXPECT_EQ(vMade[i]->m_nNotified, vHeld[i] ? nWrites : 0) << "statement " << i;
            EXPECT_EQ(pcl->ptabStatements()->nGetParseNesting(), 0);
        }
        for (CRecordingStatement* pclStatement : vMade) pclStatement->nRelease();
    }
}

}  // namespace
