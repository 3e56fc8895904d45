// Seeks as the runtime drives them, in result windows of 1, 3 and 7 rows ("ZT Cache Size"): after an
// exact or a generic seek on a unique and on a duplicate key, the runtime reads on while the record
// is found; the records it reads must be exactly those the server's own WHERE selects, in key order,
// forwards and backwards, however the windows cut them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "interfaces/INATable.h"
#include "statement/kq_record.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"

namespace {

using namespace pgntest::verbs;

using pgntest::clTextA;
using pgntest::sErreur;
using pgntest::sTexte;

// Forty records: the unique code "p-" + id (so "p-1" begins eleven codes: p-1, p-10 ... p-19) and a
// group with duplicates: "d" for id % 4 = 0, "dx" for 1, "e" for 2, "f" for 3 (ten records each).
class StatementSeek : public pgntest::CDriverRoadTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        pgntest::CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_pclFichier = new tavrin::CRuntimeDataSourceDescription(L"Seek", L"seek_window");
        m_piId = pclAddItem(L"Id", NA_IT_I4, 4, {.bKey = true, .bPrimary = true, .bUnique = true});
        pclAddItem(L"Code", NA_IT_TEXTE, 11, {.bKey = true, .bUnique = true});
        pclAddItem(L"Grp", NA_IT_TEXTE, 11, {.bKey = true, .bDuplicates = true});
        m_pclHote = std::make_unique<pgntest::CTestConnection>(L"ZT Cache Size=" + std::to_wstring(GetParam()) +
                                                               L";");
        OpenSQL(m_pclHote->piHost());
        ASSERT_FALSE(HasFatalFailure());
        Run(L"DROP TABLE IF EXISTS seek_window");
        ASSERT_NO_FATAL_FAILURE(OpenTable(m_pclHote->piHost(), &m_piTable));
        ASSERT_NO_FATAL_FAILURE(CreateFile(m_piTable));
        Run(L"INSERT INTO seek_window (\"Id\", \"Code\", \"Grp\") SELECT i, 'p-' || i, "
            L"(ARRAY['d', 'dx', 'e', 'f'])[i % 4 + 1] FROM generate_series(1, 40) AS i");
        ASSERT_EQ(m_piTable->bQOuvre(&m_clContexte, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
    }
    void TearDown() override {
        if (m_piTable != nullptr) {
            m_piTable->bQFerme(&m_clContexte, m_piError);
            m_piTable->nExternalRelease();
            m_piDriver->bCloseConnection(m_pclHote->piHost(), m_piError);
        }
        if (m_nSQL >= 0) Run(L"DROP TABLE IF EXISTS seek_window");
        pgntest::CDriverRoadTest::TearDown();
    }

    int nId() {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr) return -1;
        int n = -1;
        if (pclRecord->vbItemValueDefined(m_piId, 0)) {
            CAny cl;
            pclRecord->vGetItemValue(&cl, m_piId, 0);
            n = std::stoi(sTexte(cl));
        }
        m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError);
        return n;
    }
    bool bFoundInside(const wchar_t* pszItem) {
        int bTrouve = 0;
        int bDedans = 0;
        EXPECT_EQ(m_piTable->bEvalQTrouve(&m_clContexte, pszItem, &bTrouve, &bDedans, m_piError), 1)
            << sErreur(m_piError);
        return bTrouve && bDedans;
    }
    // The records the runtime reads after a seek: the one found, then the next ones (previous ones
    // when seeking backwards) as long as they are found.
    std::vector<int> vFound(const wchar_t* pszItem, const char* pszValue, int bGeneric, int bForward) {
        std::vector<int> v;
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        const CAny clValue = clTextA(pszValue);
        if (!m_piTable->bQRecherche(&m_clContexte, pszItem, &clValue, bGeneric, 1, SANS_BLOCAGE, &eObtenu,
                                    bForward, 0, m_piError)) {
            ADD_FAILURE() << "seek: " << sErreur(m_piError);
            return v;
        }
        for (int nGuard = 0; nGuard < 100 && bFoundInside(pszItem); ++nGuard) {
            v.push_back(nId());
            if (!m_piTable->bQLitxxx(&m_clContexte, pszItem, bForward ? SUIVANT : PRECEDENT, 1, SANS_BLOCAGE,
                                     &eObtenu, 0, m_piError)) {
                ADD_FAILURE() << "read: " << sErreur(m_piError);
                break;
            }
        }
        return v;
    }
    // The identifiers the server selects, in the order of the item then the primary key.
    std::vector<int> vServer(const wchar_t* pszColumn, const wchar_t* pszWhere, bool bForward) {
        const std::wstring sDirection = bForward ? L"" : L" DESC";
        const std::wstring s =
            sRows(m_nSQL, (L"SELECT \"Id\" FROM seek_window WHERE " + std::wstring(pszWhere) + L" ORDER BY \"" +
                           pszColumn + L"\"" + sDirection + L", \"Id\"" + sDirection)
                              .c_str());
        std::vector<int> v;
        size_t nStart = 0;
        for (size_t n = s.find(L';'); n != std::wstring::npos; nStart = n + 1, n = s.find(L';', nStart))
            v.push_back(std::stoi(s.substr(nStart, n - nStart)));
        return v;
    }

    std::unique_ptr<pgntest::CTestConnection> m_pclHote;
    INATable* m_piTable = nullptr;
    tavrin::CContext m_clContexte{1, 1};
    INAItemDescription* m_piId = nullptr;
};

TEST_P(StatementSeek, ReadsWhatTheServersWhereSelectsInEveryWindowSize) {
    const struct {
        const wchar_t* pszItem;
        const char* pszValue;
        int bGeneric;
        const wchar_t* pszWhere;
    } aCases[] = {
        {L"Code", "p-1", 0, L"\"Code\" = 'p-1'"},
        {L"Code", "p-1", 1, L"\"Code\" LIKE 'p-1%'"},
        {L"Code", "p-4", 1, L"\"Code\" LIKE 'p-4%'"},
        {L"Code", "p-", 1, L"\"Code\" LIKE 'p-%'"},
        {L"Code", "q", 1, L"\"Code\" LIKE 'q%'"},
        {L"Grp", "d", 0, L"\"Grp\" = 'd'"},
        {L"Grp", "d", 1, L"\"Grp\" LIKE 'd%'"},
        {L"Grp", "dx", 0, L"\"Grp\" = 'dx'"},
        {L"Grp", "f", 0, L"\"Grp\" = 'f'"},
    };
    for (const auto& c : aCases) {
        for (const int bForward : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "window " << GetParam() << ", " << c.pszItem << " "
                                            << (c.bGeneric ? "generic " : "exact ") << c.pszValue
                                            << (bForward ? " forwards" : " backwards"));
            EXPECT_EQ(vFound(c.pszItem, c.pszValue, c.bGeneric, bForward),
                      vServer(c.pszItem, c.pszWhere, bForward != 0));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, StatementSeek, ::testing::Values(1, 3, 7),
                         [](const ::testing::TestParamInfo<int>& stParam) {
                             return "Of" + std::to_string(stParam.param);
                         });

}  // namespace
