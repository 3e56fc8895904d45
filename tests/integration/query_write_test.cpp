// Writes through a translated query on one table: an add, a modify or a delete of the query's record
// changes the table's row, as another session sees it; an item the table has no column for is
// refused with an error, never dropped with success.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/exports.h"
#include "host/runtime/context.h"
#include "host/runtime/sql_parse.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INADriver.h"
#include "interfaces/INAItemDescription.h"
#include "interfaces/INATable.h"
#include "driver_road_fixture.h"
#include "statement/kq_record.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"
#include "witness_session.h"

namespace {

using namespace pgntest::verbs;
using pgntest::sErreur;

class QueryWrite : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        pgntest::CDriverRoadTest::SetUp();
        if (IsSkipped()) return;
        // The runtime announces its SQL engine module, whose parse results the queries carry.
        bDLLCompatible(28, 37, nullptr);
        OpenSQL(m_clHote.piHost());
        ASSERT_NO_FATAL_FAILURE(MakeTable());
        ASSERT_EQ(m_piDriver->bOpenConnection(m_clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    }
    void MakeTable() {
        Run(L"DROP TABLE IF EXISTS qw_client");
        Run(L"CREATE TABLE qw_client (id integer PRIMARY KEY, nom varchar(20), n integer)");
        Run(L"INSERT INTO qw_client VALUES (1, 'dupont', 10), (2, 'martin', 20)");
    }
    void TearDown() override {
        if (m_piTable != nullptr) m_piTable->nExternalRelease();
        if (m_piDriver != nullptr && !IsSkipped()) {
            m_piDriver->bCloseConnection(m_clHote.piHost(), m_piError);
            Run(L"DROP TABLE IF EXISTS qw_client");
        }
        pgntest::CDriverRoadTest::TearDown();
    }

    // The runtime's description of the table: its key, a text and a number.
    struct STClient {
        STClient()
            : pclTable(new tavrin::CRuntimeDataSourceDescription(L"qw_client", L"qw_client")),
              piId(new tavrin::CRuntimeItemDescription(L"id", NA_IT_I4, 4)),
              piNom(new tavrin::CRuntimeItemDescription(L"nom", NA_IT_TEXTE, 21)),
              piN(new tavrin::CRuntimeItemDescription(L"n", NA_IT_I4, 4)) {
            tavrin::CRuntimeItemDescription::STKey stCle;
            stCle.bKey = true;
            stCle.bPrimary = true;
            stCle.bUnique = true;
            piId->SetKey(stCle, 0);
            pclTable->AddItem(piId);
            pclTable->AddItem(piNom);
            pclTable->AddItem(piN);
        }
        ~STClient() {
            piId->nExternalRelease();
            piNom->nExternalRelease();
            piN->nExternalRelease();
            pclTable->nExternalRelease();
        }
        STClient(const STClient&) = delete;
        STClient& operator=(const STClient&) = delete;
        tavrin::CRuntimeDataSourceDescription* pclTable;
        tavrin::CRuntimeItemDescription* piId;
        tavrin::CRuntimeItemDescription* piNom;
        tavrin::CRuntimeItemDescription* piN;
    };

    // The select lists of the queries: the table's items, then the right part of a text computed by
    // the query ("RIGHT(nom,3) AS fin"), either or both.
    enum class EList { TABLE, TABLE_AND_COMPUTED, COMPUTED };

    // "SELECT <list> FROM qw_client [alias] ORDER BY <its first item>" as the parse gives it.
    tavrin::CRequeteSQL* pclQuery(EList eList, const std::wstring& sAlias) const {
        const bool bTable = eList != EList::COMPUTED;
        const bool bComputed = eList != EList::TABLE;
        std::wstring sList = bTable ? L"id, nom, n" : L"";
        if (bComputed) sList += bTable ? L", RIGHT(nom,3) AS fin" : L"RIGHT(nom,3) AS fin";
        const std::wstring sQ = L"SELECT " + sList + L" FROM qw_client" +
                                (sAlias.empty() ? L"" : L" " + sAlias) + L" ORDER BY " +
                                (bTable ? L"id" : L"fin");
        auto* q = new tavrin::CRequeteSQL(sQ, static_cast<eTYPEREQUETE>(1));
        q->Description(L"qw_client", m_stClient.pclTable);
        q->DescriptionRubrique(L"qw_client", L"id", m_stClient.piId);
        q->DescriptionRubrique(L"qw_client", L"nom", m_stClient.piNom);
        q->DescriptionRubrique(L"qw_client", L"n", m_stClient.piN);
        q->From(L"qw_client", sAlias, q->nPosition(L"FROM"));
        if (bTable) {
            q->Rubrique(L"", L"id", L"qw_client", L"id", 0)->m_nTypeKQ = 5;
            q->Rubrique(L"", L"nom", L"qw_client", L"nom", 0);
            q->Rubrique(L"", L"n", L"qw_client", L"n", q->nPosition(L"nom") + 3)->m_nTypeKQ = 5;
        }
        if (bComputed) {
            const int64_t nRight = q->nPosition(L"RIGHT");
            auto* pclRight = (new tavrin::CExpressionSQL(43, q->stPosition(L"RIGHT(nom,3)")))
                                 ->PositionTexte(q->stPosition(L"RIGHT"));
            pclRight->Operande(
                (new tavrin::CExpressionSQL(47, q->stPosition(L"nom", nRight)))->Colonne(L"", L"nom"));
            pclRight->Operande((new tavrin::CExpressionSQL(48, q->stPosition(L"3", nRight)))
                                   ->Valeur(tavrin::STValeurSQL::Entier(3)));
            auto* pclFin = q->RubriqueCalculee(L"fin", pclRight, 1, L"RIGHT(nom,3)", 0);
            pclFin->m_nTypeKQ = 2;
            pclFin->m_nTaille = 21;
        }
        q->OrderBy(0, SENSTRI_ASCENDANT, bTable ? L"id" : L"fin", q->nPosition(L"ORDER BY"));
        return q;
    }

    // Runs the query (translated, not as written) and reads its first record.
    void RunAndReadFirst(EList eList, const std::wstring& sAlias = L"") {
        if (m_piTable != nullptr) m_piTable->nExternalRelease();
        m_piTable = nullptr;
        auto* q = pclQuery(eList, sAlias);
        const int bRan = m_piDriver->bQExecuteRequeteSQL(&m_piTable, &m_clContext, L"REQ_QW",
                                                         m_clHote.piHost(), q, 0, nullptr, m_piError);
        q->Release();
        ASSERT_EQ(bRan, 1) << sErreur(m_piError);
        ASSERT_NE(m_piTable, nullptr);
        m_sBrowse = eList == EList::COMPUTED ? L"fin" : L"id";
        ASSERT_NO_FATAL_FAILURE(Read(PREMIER));
    }
    void Read(eNA_PARSEDIRECTION eDirection) {
        eNA_LOCKTYPE eOut = SANS_BLOCAGE;
        ASSERT_EQ(m_piTable->bQLitxxx(&m_clContext, m_sBrowse.c_str(), eDirection, 1, SANS_BLOCAGE, &eOut, 0,
                                      m_piError),
                  1)
            << sErreur(m_piError);
    }

    // Gives items of the query's current record new values, as the program does before a write.
    void Set(const std::vector<std::pair<const wchar_t*, CAny>>& tabValues) {
        CNAKQRecord* pclRecord = nullptr;
        ASSERT_EQ(m_piTable->bGetRecord(&m_clContext, &pclRecord, m_piError), 1) << sErreur(m_piError);
        INADataSourceDescription* piSource = m_piTable->piGetDataSourceDescription(m_piError);
        ASSERT_NE(piSource, nullptr);
        for (const auto& [pszItem, clValue] : tabValues) {
            INAItemDescription* piItem = piSource->piNAGetItem(pszItem);
            ASSERT_NE(piItem, nullptr) << pszItem;
            CAny clCopy = clValue;
            pclRecord->vSetItemValue(piItem, &clCopy, 0);
            piItem->nExternalRelease();
        }
        piSource->nExternalRelease();
        m_piTable->bSetRecord(&m_clContext, pclRecord, m_piError);
    }

    std::string sTableRows() { return m_clWitness.sRows("SELECT id, nom, n FROM qw_client ORDER BY id"); }

    pgntest::CTestConnection m_clHote;
    tavrin::CContext m_clContext{1, 1};
    STClient m_stClient;
    INATable* m_piTable = nullptr;
    std::wstring m_sBrowse;
    pgntest::CWitnessSession m_clWitness;
};

// A modify, an add and a delete of the query's record, each seen by another session in the table;
// through a query that names the table as it is and through one whose FROM clause renames it.
TEST_F(QueryWrite, AddModifyAndDeleteReachTheTablesRow) {
    for (const wchar_t* pszAlias : {L"", L"c"}) {
        SCOPED_TRACE(testing::Message() << "alias '" << pszAlias << "'");
        ASSERT_NO_FATAL_FAILURE(MakeTable());
        ASSERT_NO_FATAL_FAILURE(RunAndReadFirst(EList::TABLE, pszAlias));

        ASSERT_NO_FATAL_FAILURE(
            Set({{L"n", pgntest::clFixed(VG_I4, int32_t{99})}, {L"nom", pgntest::clTextW(L"zz")}}));
        EXPECT_EQ(m_piTable->bQModifie(&m_clContext, 0, 0, SANS_BLOCAGE, m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(sTableRows(), "1|zz|99;2|martin|20;");

        ASSERT_NO_FATAL_FAILURE(Set({{L"id", pgntest::clFixed(VG_I4, int32_t{3})},
                                     {L"nom", pgntest::clTextW(L"durand")},
                                     {L"n", pgntest::clFixed(VG_I4, int32_t{30})}}));
        EXPECT_EQ(m_piTable->bQAjoute(&m_clContext, 0, SANS_BLOCAGE, m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(sTableRows(), "1|zz|99;2|martin|20;3|durand|30;");

        // The second record of the query, deleted.
        ASSERT_NO_FATAL_FAILURE(Read(PREMIER));
        ASSERT_NO_FATAL_FAILURE(Read(SUIVANT));
        EXPECT_EQ(m_piTable->bQSupprime(&m_clContext, 0, SANS_BLOCAGE, m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(sTableRows(), "1|zz|99;3|durand|30;");
    }
}

// A computed item of the query is no column of the table: a modify that changed it is refused with
// error 8, whatever else changed, and nothing reaches the table. Unchanged, it does not stop the
// table's own items from being written.
TEST_F(QueryWrite, AChangedComputedItemIsRefusedAndNothingIsWritten) {
    ASSERT_NO_FATAL_FAILURE(RunAndReadFirst(EList::TABLE_AND_COMPUTED));
    struct STCase {
        const char* pszName;
        std::vector<std::pair<const wchar_t*, CAny>> tabValues;
    };
    const std::vector<STCase> tabCases = {
        {"the computed item alone", {{L"fin", pgntest::clTextA("xyz")}}},
        {"with an item of the table",
         {{L"n", pgntest::clFixed(VG_I4, int32_t{77})}, {L"fin", pgntest::clTextA("xyz")}}},
    };
    for (const STCase& st : tabCases) {
        SCOPED_TRACE(st.pszName);
        ASSERT_NO_FATAL_FAILURE(Set(st.tabValues));
        EXPECT_EQ(m_piTable->bQModifie(&m_clContext, 0, 0, SANS_BLOCAGE, m_piError), 0);
        ASSERT_NE(m_piError, nullptr);
        EXPECT_EQ(m_piError->dwGetErrorId(), 8u) << sErreur(m_piError);
        EXPECT_STREQ(m_piError->pszGetItemName(), L"fin") << sErreur(m_piError);
        EXPECT_EQ(sTableRows(), "1|dupont|10;2|martin|20;");
        // The record read again from the table, as the program would before trying anew.
        ASSERT_NO_FATAL_FAILURE(Read(PREMIER));
    }
    ASSERT_NO_FATAL_FAILURE(Set({{L"n", pgntest::clFixed(VG_I4, int32_t{77})}}));
    EXPECT_EQ(m_piTable->bQModifie(&m_clContext, 0, 0, SANS_BLOCAGE, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sTableRows(), "1|dupont|77;2|martin|20;");
}

// A query of computed items only has nothing to give its table: an add through it is refused, where
// a row of the table's defaults would have been added.
TEST_F(QueryWrite, AnAddThroughAQueryOfComputedItemsOnlyIsRefused) {
    Run(L"ALTER TABLE qw_client ALTER COLUMN id SET DEFAULT 0");
    ASSERT_NO_FATAL_FAILURE(RunAndReadFirst(EList::COMPUTED));
    ASSERT_NO_FATAL_FAILURE(Set({{L"fin", pgntest::clTextA("xyz")}}));
    EXPECT_EQ(m_piTable->bQAjoute(&m_clContext, 0, SANS_BLOCAGE, m_piError), 0);
    ASSERT_NE(m_piError, nullptr);
    EXPECT_EQ(m_piError->dwGetErrorId(), 8u) << sErreur(m_piError);
    EXPECT_STREQ(m_piError->pszGetItemName(), L"fin") << sErreur(m_piError);
    EXPECT_EQ(sTableRows(), "1|dupont|10;2|martin|20;");
}

}  // namespace
