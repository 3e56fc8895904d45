// The table object between the runtime and the data accesses: one data access per runtime context,
// found through the one-entry cache, made only by the verbs that open or create, forwarded to with
// the runtime's arguments in the data access's order, and removed with its close.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "access/data_access.h"
#include "connection_fixture.h"
#include "driver/context.h"
#include "driver/driver.h"
#include "driver/na_error.h"
#include "driver/table.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "host/runtime/sql_parse.h"

namespace {

using pgntest::CDescriptionHote;
using pgntest::CTestConnexion;

// A data access that answers as the test says and writes down what reached it.
class CDataAccessTest : public CNADataAccess {
public:
    CDataAccessTest(INADataSourceDescription* pi, CNAConnectionDescription* pcl,
                    std::vector<std::wstring>* pvec)
        : CNADataAccess(pi, pcl, nullptr), m_pvecJournal(pvec) {
        ++ms_nVivants;
    }
    ~CDataAccessTest() override { --ms_nVivants; }

    int bQOuvre(eNA_ACCESS, const wchar_t*, CNAError* pclError) override {
        _Note(L"open");
        if (!ms_bOpenAnswer) {
            CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, 3, 99, nullptr, L"T", nullptr, 30, L"T");
            return 0;
        }
        m_bOpened = 1;
        return 1;
    }
    int bQFerme(CNAError*) override {
        _Note(L"close");
        m_bOpened = 0;
        return 1;
    }
    int bQLit(int64_t llEnr, eNA_LOCKTYPE, eNA_LOCKTYPE*, CNAError*) override {
        _Note(L"read " + std::to_wstring(llEnr));
        return 1;
    }
    int bQSauvePosition(int* pnId, const wchar_t* pszItem, eNAPOSITION eMode, CNAError*) override {
        _Note(L"save " + std::wstring(pszItem) + L" " + std::to_wstring(static_cast<int>(eMode)));
        *pnId = 7;
        return 1;
    }
    int bQNbEnr(int64_t* pllNombre, CNAError* pclError, unsigned nMode, NA_WRITEPARSEFLAGS eFlags) override {
        _Note(L"count " + std::to_wstring(nMode) + L" " + std::to_wstring(static_cast<unsigned>(eFlags)) +
              (pclError != nullptr ? L" err" : L" noerr"));
        *pllNombre = 5000000000LL;
        return 1;
    }
    int bQReindexe(unsigned, IGaugeControl*, CNAError*) override {
        _Note(L"reindex");
        return 1;
    }

    static int ms_nVivants;
    static int ms_bOpenAnswer;

private:
    void _Note(const std::wstring& s) { m_pvecJournal->push_back(s); }
    std::vector<std::wstring>* m_pvecJournal;
};
int CDataAccessTest::ms_nVivants = 0;
int CDataAccessTest::ms_bOpenAnswer = 1;

class CDriverTest : public CNADriver {
public:
    CNAConnectionDescription* _pclAllocConnectionDescription(const wchar_t* pszId,
                                                             INAConnectionDescription* pi) override {
        return new CTestConnexion(pszId, pi);
    }
    CNADataAccess* pclAllocDataAccess(INADataSourceDescription* pi, CNAConnectionDescription* pcl,
                                      CNAError*) const override {
        ++m_nDataAccess;
        return new CDataAccessTest(pi, pcl, &m_vecJournal);
    }
    mutable int m_nDataAccess = 0;
    mutable std::vector<std::wstring> m_vecJournal;
};

struct CHandedOut {
    INAError* pi = nullptr;
    ~CHandedOut() {
        if (pi) pi->Release();
    }
    void Reset() {
        if (pi) pi->Release();
        pi = nullptr;
    }
};

class Table : public ::testing::Test {
protected:
    void SetUp() override {
        CDataAccessTest::ms_bOpenAnswer = 1;
        m_pclAvant = CNADriver::s_pclDriver;
        m_pclDriver = new CDriverTest;
        CNADriver::s_pclDriver = m_pclDriver;
        m_hote->Name(L"Compta").Server(L"db1");
        m_piSource = new tavrin::CRuntimeDataSourceDescription(L"Client", L"client");
        m_piTable = m_pclDriver->piGetTable(m_hote.pi(), m_piSource, m_clOut.pi);
        ASSERT_NE(m_piTable, nullptr);
    }
    void TearDown() override {
        m_clOut.Reset();
        if (m_piTable) {
            EXPECT_EQ(m_piTable->nExternalRelease(), 0);
        }
        m_pclDriver->ExternalAddRef();
        m_pclDriver->nExternalRelease();
        CNADriver::s_pclDriver = m_pclAvant;
        m_piSource->nExternalRelease();
        EXPECT_EQ(CDataAccessTest::ms_nVivants, 0);
    }
    std::wstring sError() const { return m_clOut.pi ? m_clOut.pi->pszGetError() : L"(none)"; }
    std::wstring sJournal() const {
        std::wstring s;
        for (const auto& sLigne : m_pclDriver->m_vecJournal) s += (s.empty() ? L"" : L",") + sLigne;
        m_pclDriver->m_vecJournal.clear();
        return s;
    }

    CNADriver* m_pclAvant = nullptr;
    CDriverTest* m_pclDriver = nullptr;
    CDescriptionHote m_hote;
    tavrin::CRuntimeDataSourceDescription* m_piSource = nullptr;
    INATable* m_piTable = nullptr;
    CHandedOut m_clOut;
    tavrin::CContext m_clContexte{100, 1};
};

TEST_F(Table, VerbsOfAContextThatNeverOpenedTheTableAnswerErrorNineteen) {
    long nNombre = 0;
    EXPECT_EQ(m_piTable->bQNbEnr(&m_clContexte, &nNombre, 0, 0, m_clOut.pi), 0);
    ASSERT_NE(m_clOut.pi, nullptr);
    EXPECT_EQ(m_clOut.pi->dwGetErrorId(), 19u);
    EXPECT_NE(sError().find(L"La table <Client> n'est pas ouverte."), std::wstring::npos) << sError();
    EXPECT_NE(sError().find(L"IEZTPSQL=6.7"), std::wstring::npos) << sError();
    m_clOut.Reset();
    // The three verbs that answer without a data access hand out nothing.
    EXPECT_EQ(m_piTable->llGetRecNum(&m_clContexte), 0);
    EXPECT_EQ(m_piTable->bQDesactiveFiltre(&m_clContexte, L"NOM", 0, m_clOut.pi), 1);
    EXPECT_EQ(m_piTable->bQLiberePosition(&m_clContexte, 3, m_clOut.pi), 1);
    EXPECT_EQ(m_piTable->bIsOpened(&m_clContexte), 0);
    EXPECT_EQ(m_clOut.pi, nullptr);
    // Closing what was never opened succeeds; nothing was made on the way.
    EXPECT_EQ(m_piTable->bQFerme(&m_clContexte, m_clOut.pi), 1);
    EXPECT_EQ(m_pclDriver->m_nDataAccess, 0);
    EXPECT_EQ(sJournal(), L"");
}

// The runtime calls these around every record it reads; they build no error object while they
// succeed, and a failure still hands out a fresh one: the reason when there is one, an empty error
// otherwise (the test's data access has no record and no browse).
TEST_F(Table, TheVerbsAroundEveryRecordReadHandOutAnErrorWhenTheyFail) {
    struct STCas {
        const wchar_t* pszVerbe;
        bool bOuverte;
        unsigned nErreur;  // 0: an error object without an error
        const wchar_t* pszSite;
    };
    const STCas astCas[] = {
        {L"bGetRecord", false, 19, L"IEZTPSQL=6.7"}, {L"bSetRecord", false, 19, L"IEZTPSQL=6.7"},
        {L"bQEnDehors", false, 19, L"IEZTPSQL=6.7"}, {L"bGetRecord", true, 0, nullptr},
        {L"bSetRecord", true, 0, nullptr},           {L"bQEnDehors", true, 5, L"IEZTPSQL=3.17"},
    };
    for (const STCas& st : astCas) {
        SCOPED_TRACE(std::wstring(st.pszVerbe) + (st.bOuverte ? L" opened" : L" never opened"));
        if (st.bOuverte) {
            ASSERT_EQ(m_piTable->bQOuvre(&m_clContexte, static_cast<eNA_ACCESS>(0), L"", m_clOut.pi), 1);
        }
        // The previous error is given back and a new one takes its place (the test keeps one
        // reference of its own to see it given back).
        m_clOut.Reset();
        auto* pclAvant = new CNAError;
        pclAvant->AddRef();
        pclAvant->AddRef();
        m_clOut.pi = pclAvant;
        CNAKQRecord* pclRecord = nullptr;
        int bDehors = -1;
        int b = -1;
        if (std::wstring(st.pszVerbe) == L"bGetRecord")
            b = m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_clOut.pi);
        if (std::wstring(st.pszVerbe) == L"bSetRecord")
            b = m_piTable->bSetRecord(&m_clContexte, nullptr, m_clOut.pi);
        if (std::wstring(st.pszVerbe) == L"bQEnDehors")
            b = m_piTable->bQEnDehors(&m_clContexte, L"NOM", &bDehors, m_clOut.pi);
        EXPECT_EQ(b, 0);
        EXPECT_EQ(pclRecord, nullptr);
        EXPECT_EQ(bDehors, -1);
        EXPECT_EQ(pclAvant->nGetRefCount(), 1);
        ASSERT_NE(m_clOut.pi, nullptr);
        EXPECT_NE(m_clOut.pi, pclAvant);
        pclAvant->Release();
        EXPECT_EQ(m_clOut.pi->dwGetErrorId(), st.nErreur);
        if (st.nErreur == 0) {
            CNAError clVide;
            EXPECT_EQ(m_clOut.pi->eGetErrorType(), NA_ERRORTYPE_NONE);
            EXPECT_EQ(sError(), clVide.pszGetError());
        } else {
            EXPECT_NE(sError().find(st.pszSite), std::wstring::npos) << sError();
        }
        if (st.bOuverte) {
            EXPECT_EQ(m_piTable->bQFerme(&m_clContexte, m_clOut.pi), 1);
        }
    }
    EXPECT_EQ(CDataAccessTest::ms_nVivants, 0);
}

TEST_F(Table, OpenForwardsAndCloseLeavesNoDataAccessBehind) {
    ASSERT_EQ(m_piTable->bQOuvre(&m_clContexte, static_cast<eNA_ACCESS>(0), L"", m_clOut.pi), 1);
    EXPECT_EQ(m_piTable->bIsOpened(&m_clContexte), 1);
    // A second open in the context reuses its data access.
    ASSERT_EQ(m_piTable->bQOuvre(&m_clContexte, static_cast<eNA_ACCESS>(0), L"", m_clOut.pi), 1);
    EXPECT_EQ(m_pclDriver->m_nDataAccess, 1);

    // Arguments reach the data access in its own order.
    int nPosition = 0;
    EXPECT_EQ(m_piTable->bQSauvePosition(&m_clContexte, L"NOM", &nPosition, 2, m_clOut.pi), 1);
    EXPECT_EQ(nPosition, 7);
    long nNombre = 0;
    EXPECT_EQ(m_piTable->bQNbEnr(&m_clContexte, &nNombre, 3, 0x40, m_clOut.pi), 1);
    // The runtime's long: where it has 32 bits the count reads as the largest it holds.
    EXPECT_EQ(nNombre, sizeof(long) >= 8 ? static_cast<long>(5000000000LL) : LONG_MAX);
    EXPECT_EQ(m_piTable->bQLit(&m_clContexte, 2000000000L, static_cast<eNA_LOCKTYPE>(0), nullptr, m_clOut.pi),
              1);
    EXPECT_EQ(sJournal(), L"open,open,save NOM 2,count 3 64 err,read 2000000000");

    // The runs of verbs are answered from the cache: two identifier requests per verb.
    m_clContexte.ResetRequests();
    EXPECT_EQ(m_piTable->bQLit(&m_clContexte, 1, static_cast<eNA_LOCKTYPE>(0), nullptr, m_clOut.pi), 1);
    EXPECT_EQ(m_clContexte.nGetRequests(), 2);

    EXPECT_EQ(m_piTable->bQFerme(&m_clContexte, m_clOut.pi), 1);
    EXPECT_EQ(sJournal(), L"read 1,close");
    EXPECT_EQ(CDataAccessTest::ms_nVivants, 0);
    // The same identifiers find nothing now (the cache was cleared with the removal).
    EXPECT_EQ(m_piTable->bQLit(&m_clContexte, 1, static_cast<eNA_LOCKTYPE>(0), nullptr, m_clOut.pi), 0);
    EXPECT_EQ(m_clOut.pi->dwGetErrorId(), 19u);
    EXPECT_EQ(m_clOut.pi, m_clOut.pi);
    EXPECT_EQ(m_clOut.pi->eGetErrorType(), NA_ERRORTYPE_GENERIC);
}

TEST_F(Table, FailedOpenInAFreshContextLeavesNothing) {
    CDataAccessTest::ms_bOpenAnswer = 0;
    EXPECT_EQ(m_piTable->bQOuvre(&m_clContexte, static_cast<eNA_ACCESS>(0), L"", m_clOut.pi), 0);
    ASSERT_NE(m_clOut.pi, nullptr);
    EXPECT_EQ(m_clOut.pi->dwGetErrorId(), 30u);
    EXPECT_EQ(m_piTable->bIsOpened(&m_clContexte), 0);
    EXPECT_EQ(CDataAccessTest::ms_nVivants, 0);
    long nNombre = 0;
    EXPECT_EQ(m_piTable->bQNbEnr(&m_clContexte, &nNombre, 0, 0, m_clOut.pi), 0);
    EXPECT_EQ(m_clOut.pi->dwGetErrorId(), 19u);
}

TEST_F(Table, EachContextHasItsOwnDataAccess) {
    tavrin::CContext clAutre(200, 1);
    ASSERT_EQ(m_piTable->bQOuvre(&m_clContexte, static_cast<eNA_ACCESS>(0), L"", m_clOut.pi), 1);
    EXPECT_EQ(m_piTable->bIsOpened(&clAutre), 0);
    ASSERT_EQ(m_piTable->bQOuvre(&clAutre, static_cast<eNA_ACCESS>(0), L"", m_clOut.pi), 1);
    EXPECT_EQ(m_pclDriver->m_nDataAccess, 2);
    EXPECT_EQ(m_piTable->bQFerme(&m_clContexte, m_clOut.pi), 1);
    EXPECT_EQ(m_piTable->bIsOpened(&m_clContexte), 0);
    EXPECT_EQ(m_piTable->bIsOpened(&clAutre), 1);
    EXPECT_EQ(m_piTable->bQFerme(&clAutre, m_clOut.pi), 1);
}

TEST_F(Table, TwoTablesUsedInTurnEachFindTheirDataAccessFromTheirOwnLookup) {
    auto* piSource2 = new tavrin::CRuntimeDataSourceDescription(L"Fournisseur", L"fournisseur");
    INATable* piTable2 = m_pclDriver->piGetTable(m_hote.pi(), piSource2, m_clOut.pi);
    ASSERT_NE(piTable2, nullptr);
    // One runtime context, one data identifier per file.
    tavrin::CContext clContexte2(100, 2);
    ASSERT_EQ(m_piTable->bQOuvre(&m_clContexte, static_cast<eNA_ACCESS>(0), L"", m_clOut.pi), 1);
    ASSERT_EQ(piTable2->bQOuvre(&clContexte2, static_cast<eNA_ACCESS>(0), L"", m_clOut.pi), 1);
    sJournal();
    // The first round after the opens goes through the driver's tables; the next ones do not.
    for (int i = 0; i < 3; ++i) {
        m_clContexte.ResetRequests();
        clContexte2.ResetRequests();
        EXPECT_EQ(m_piTable->bQLit(&m_clContexte, 1, static_cast<eNA_LOCKTYPE>(0), nullptr, m_clOut.pi), 1);
        EXPECT_EQ(piTable2->bQLit(&clContexte2, 2, static_cast<eNA_LOCKTYPE>(0), nullptr, m_clOut.pi), 1);
        if (i == 0) continue;
        // Only the two identifiers of each call: neither lookup went through the driver's tables.
        EXPECT_EQ(m_clContexte.nGetRequests(), 2) << i;
        EXPECT_EQ(clContexte2.nGetRequests(), 2) << i;
    }
    EXPECT_EQ(sJournal(), L"read 1,read 2,read 1,read 2,read 1,read 2");
    // The second file's close leaves the first one's data access where it was; the closed one is
    // not reached through what its table remembered.
    EXPECT_EQ(piTable2->bQFerme(&clContexte2, m_clOut.pi), 1);
    EXPECT_EQ(piTable2->bQLit(&clContexte2, 2, static_cast<eNA_LOCKTYPE>(0), nullptr, m_clOut.pi), 0);
    ASSERT_NE(m_clOut.pi, nullptr);
    EXPECT_EQ(m_clOut.pi->dwGetErrorId(), 19u);
    EXPECT_EQ(m_piTable->bQLit(&m_clContexte, 3, static_cast<eNA_LOCKTYPE>(0), nullptr, m_clOut.pi), 1);
    EXPECT_EQ(sJournal(), L"close,read 3");
    EXPECT_EQ(m_piTable->bQFerme(&m_clContexte, m_clOut.pi), 1);
    EXPECT_EQ(piTable2->nExternalRelease(), 0);
    piSource2->nExternalRelease();
}

TEST_F(Table, ClosingTheWholeContextEndsItsDataAccesses) {
    ASSERT_EQ(m_piTable->bQOuvre(&m_clContexte, static_cast<eNA_ACCESS>(0), L"", m_clOut.pi), 1);
    EXPECT_EQ(m_pclDriver->bCloseContext(&m_clContexte, m_clOut.pi), 1);
    EXPECT_EQ(sJournal(), L"open,close");
    EXPECT_EQ(CDataAccessTest::ms_nVivants, 0);
    EXPECT_EQ(m_pclDriver->dwGetNbContext(), 0u);
    // Nothing reaches the closed data access afterwards, not even through the cache.
    EXPECT_EQ(m_piTable->bQLit(&m_clContexte, 1, static_cast<eNA_LOCKTYPE>(0), nullptr, m_clOut.pi), 0);
    EXPECT_EQ(m_clOut.pi->dwGetErrorId(), 19u);
    EXPECT_EQ(m_pclDriver->bCloseContext(&m_clContexte, m_clOut.pi), 0);
}

TEST_F(Table, ReindexMakesTheDataAccessOfTheContext) {
    EXPECT_EQ(m_piTable->bQReindexe(&m_clContexte, 0, nullptr, m_clOut.pi), 1);
    EXPECT_EQ(m_pclDriver->m_nDataAccess, 1);
    EXPECT_EQ(sJournal(), L"reindex");
    EXPECT_EQ(m_piTable->bQFerme(&m_clContexte, m_clOut.pi), 1);
}

TEST_F(Table, RefusedVerbsNameTheTableAndTheVirtualMoveIsAbsent) {
    const struct { int nSite; } astCas[] = {{3}, {4}, {5}};
    for (const auto& st : astCas) {
        m_clOut.Reset();
        int b = -1;
        if (st.nSite == 3) b = m_piTable->bQInterditModif(&m_clContexte, m_clOut.pi);
        if (st.nSite == 4) b = m_piTable->bQFinInterditModif(&m_clContexte, m_clOut.pi);
        if (st.nSite == 5)
            b = m_piTable->bCalculateKeyValue(&m_clContexte, L"", nullptr, nullptr, nullptr, 0, 0,
                                              m_clOut.pi);
        EXPECT_EQ(b, 0);
        ASSERT_NE(m_clOut.pi, nullptr);
        EXPECT_EQ(m_clOut.pi->dwGetErrorId(), 8u);
        EXPECT_EQ(m_clOut.pi->eGetErrorType(), NA_ERRORTYPE_UNSUPPORTED);
        EXPECT_EQ(std::wstring(m_clOut.pi->pszGetLogicalTableName()), L"Client");
        EXPECT_NE(sError().find(L"IEZTPSQL=6." + std::to_wstring(st.nSite)), std::wstring::npos) << sError();
    }
    m_clOut.Reset();
    EXPECT_EQ(m_piTable->bTableVirtualMoveSupported(), 0);
    EXPECT_EQ(m_piTable->bTableVirtualMove(&m_clContexte, L"", nullptr, 0, 0, m_clOut.pi), 0);
    EXPECT_EQ(m_clOut.pi, nullptr);
}

TEST_F(Table, TheSQLEngineIsCheckedOnceThroughTheFirstParsedQuery) {
    const uint32_t nIdAvant = CNADriver::s_nID_ZTSQL;
    auto* pclRequete = new tavrin::CRequeteSQL(L"SELECT * FROM client", TYPEREQUETE_SELECT);
    wchar_t szRubrique[64] = {};
    // Past the check, the context that never opened the table answers error 19.
    const auto fnFiltre = [&](ISQLParserInformation* pi) {
        m_clOut.Reset();
        EXPECT_EQ(m_piTable->bQFiltre(&m_clContexte, pi, szRubrique, m_clOut.pi), 0);
        return m_clOut.pi != nullptr ? m_clOut.pi->dwGetErrorId() : 0u;
    };

    // Without a parsed query there is nothing to check, whatever the engine.
    tavrin::SetModuleSQL({36, 30});
    EXPECT_EQ(fnFiltre(nullptr), 19u);

    const struct {
        uint32_t nId;
        int32_t nVersionMinimum;
        int nSite;                  // 0: the check passes
        const wchar_t* pszPremier;  // the module named first in the message
    } astCas[] = {
        {37, 40, 1, L"pgnative"},   // the engine no longer works with this plug-in
        {36, 30, 2, L"sqlengine"},  // the engine is too old for this plug-in
        {37, 30, 0, nullptr},
    };
    for (const auto& st : astCas) {
        tavrin::SetModuleSQL({st.nId, st.nVersionMinimum});
        const unsigned nErreur = fnFiltre(pclRequete);
        if (st.nSite == 0) {
            EXPECT_EQ(nErreur, 19u) << sError();
            EXPECT_EQ(CNADriver::s_nID_ZTSQL, st.nId);
            continue;
        }
        EXPECT_EQ(nErreur, 16u) << st.nSite;
        const std::wstring s = sError();
        EXPECT_NE(s.find(L"IEZTPSQL=6." + std::to_wstring(st.nSite)), std::wstring::npos) << s;
        const size_t nPlugin = s.find(L"pgnative");
        const size_t nMoteur = s.find(L"sqlengine");
        ASSERT_NE(nPlugin, std::wstring::npos) << s;
        ASSERT_NE(nMoteur, std::wstring::npos) << s;
        EXPECT_EQ(nPlugin < nMoteur, std::wstring(st.pszPremier) == L"pgnative") << s;
    }
    // Once passed, the driver does not ask again.
    tavrin::SetModuleSQL({36, 40});
    EXPECT_EQ(fnFiltre(pclRequete), 19u);

    tavrin::ResetModuleSQL();
    CNADriver::s_nID_ZTSQL = nIdAvant;
    pclRequete->Release();
}

TEST_F(Table, TheRuntimesLastReleaseTakesTheTableOutOfTheDriver) {
    EXPECT_EQ(m_pclDriver->dwGetNbTable(), 1u);
    // Handed out twice: the same object, two runtime references.
    INATable* piEncore = m_pclDriver->piGetTable(m_hote.pi(), m_piSource, m_clOut.pi);
    EXPECT_EQ(piEncore, m_piTable);
    EXPECT_EQ(piEncore->nExternalRelease(), 1);
    EXPECT_EQ(m_piTable->nExternalRelease(), 0);
    m_piTable = nullptr;
    EXPECT_EQ(m_pclDriver->dwGetNbTable(), 0u);
    EXPECT_EQ(m_piSource->nGetRefCount(), 1);
}

}  // namespace
