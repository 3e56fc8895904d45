// A query run as written is read once into the table cache of its data access and browsed there: a
// browse on another item than the query's order is sorted on the client, and moves, seeks and counts
// answer from the cache.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver_sql.h"
#include "driver/exports.h"
#include "driver/na_error.h"
#include "host/runtime/context.h"
#include "host/runtime/sql_parse.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INADriver.h"
#include "interfaces/INAItemDescription.h"
#include "interfaces/INATable.h"
#include "driver_road_fixture.h"
#include "psql_test_server.h"
#include "statement/kq_record.h"
#include "witness_session.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"

namespace {

using pgntest::sErreur;
using pgntest::sTexte;

constexpr unsigned AS_WRITTEN = 0x4;

eNA_PARSEDIRECTION Dir(int n) {
    return static_cast<eNA_PARSEDIRECTION>(n);
}
eNA_LOCKTYPE Lock(int n) {
    return static_cast<eNA_LOCKTYPE>(n);
}

class TableCacheRoad : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        pgntest::CDriverRoadTest::SetUp();
        if (IsSkipped()) return;
        // The runtime announces its SQL engine module, whose parse results the queries carry.
        bDLLCompatible(28, 37, nullptr);
    }
    // The value of an item of the table's current record, as text.
    std::wstring sValue(INATable* piTable, const wchar_t* pszItem) {
        CNAKQRecord* pclRecord = nullptr;
        if (!piTable->bGetRecord(&m_clContext, &pclRecord, m_piError) || pclRecord == nullptr)
            return L"(no record: " + sErreur(m_piError) + L")";
        INADataSourceDescription* piSource = piTable->piGetDataSourceDescription(m_piError);
        INAItemDescription* piItem = piSource != nullptr ? piSource->piNAGetItem(pszItem) : nullptr;
        CAny clValue;
        if (piItem != nullptr) pclRecord->vGetItemValue(&clValue, piItem, 0);
        // The record is handed back as the runtime does.
        piTable->bSetRecord(&m_clContext, pclRecord, m_piError);
        if (piItem != nullptr) piItem->nExternalRelease();
        if (piSource != nullptr) piSource->nExternalRelease();
        return piItem != nullptr ? sTexte(clValue) : L"(no item)";
    }
    // The item's values from a first read to the end in the given direction.
    std::wstring sWalk(INATable* piTable, const wchar_t* pszBrowse, const wchar_t* pszShown, bool bForward) {
        std::wstring s;
        eNA_LOCKTYPE eOut = Lock(0);
        const int nStart = bForward ? 0 : 1, nMove = bForward ? 2 : 3;
        if (!piTable->bQLitxxx(&m_clContext, pszBrowse, Dir(nStart), 1, Lock(0), &eOut, 0, m_piError))
            return L"(read failed: " + sErreur(m_piError) + L")";
        for (int i = 0; i < 20; ++i) {
            int bOut = 1;
            if (!piTable->bQEnDehors(&m_clContext, pszBrowse, &bOut, m_piError)) return L"(out failed)";
            if (bOut) break;
            s += sValue(piTable, pszShown) + L";";
            if (!piTable->bQLitxxx(&m_clContext, pszBrowse, Dir(nMove), 1, Lock(0), &eOut, 0, m_piError))
                return s + L"(move failed: " + sErreur(m_piError) + L")";
        }
        return s;
    }

    // A table of a key and a text, as the runtime describes it to a parse.
    struct STKeyAndText {
        explicit STKeyAndText(const wchar_t* pszTable)
            : pclTable(new tavrin::CRuntimeDataSourceDescription(pszTable, pszTable)),
              piId(new tavrin::CRuntimeItemDescription(L"id", NA_IT_I4, 4)),
              piNom(new tavrin::CRuntimeItemDescription(L"nom", NA_IT_TEXTE, 21)) {
            tavrin::CRuntimeItemDescription::STKey stCle;
            stCle.bKey = true;
            stCle.bPrimary = true;
            stCle.bUnique = true;
            piId->SetKey(stCle, 0);
            pclTable->AddItem(piId);
            pclTable->AddItem(piNom);
        }
        ~STKeyAndText() {
            piId->nExternalRelease();
            piNom->nExternalRelease();
            pclTable->nExternalRelease();
        }
        STKeyAndText(const STKeyAndText&) = delete;
        STKeyAndText& operator=(const STKeyAndText&) = delete;
        tavrin::CRuntimeDataSourceDescription* pclTable;
        tavrin::CRuntimeItemDescription* piId;
        tavrin::CRuntimeItemDescription* piNom;
    };

    // "SELECT id, RIGHT(nom,3) AS fin FROM <table> ORDER BY id" as the parse gives it, its computed
    // item of the type and size given.
    static tavrin::CRequeteSQL* pclRightQuery(const STKeyAndText& st, const wchar_t* pszTable, int nType,
                                              int nSize) {
        const std::wstring sTable = pszTable;
        const std::wstring sQ = L"SELECT id, RIGHT(nom,3) AS fin FROM " + sTable + L" ORDER BY id";
        auto* q = new tavrin::CRequeteSQL(sQ, static_cast<eTYPEREQUETE>(1));
        q->Description(pszTable, st.pclTable);
        q->DescriptionRubrique(pszTable, L"id", st.piId);
        q->DescriptionRubrique(pszTable, L"nom", st.piNom);
        q->From(pszTable, L"", q->nPosition(L"FROM"));
        q->Rubrique(L"", L"id", pszTable, L"id", 0)->m_nTypeKQ = 5;
        auto* pclRight = (new tavrin::CExpressionSQL(43, q->stPosition(L"RIGHT(nom,3)")))
                             ->PositionTexte(q->stPosition(L"RIGHT"));
        pclRight->Operande((new tavrin::CExpressionSQL(47, q->stPosition(L"nom")))->Colonne(L"", L"nom"));
        pclRight->Operande((new tavrin::CExpressionSQL(48, q->stPosition(L"3", q->nPosition(L"nom"))))
                               ->Valeur(tavrin::STValeurSQL::Entier(3)));
        auto* pclFin = q->RubriqueCalculee(L"fin", pclRight, 1, L"RIGHT(nom,3)", 0);
        pclFin->m_nTypeKQ = nType;
        pclFin->m_nTaille = nSize;
        q->OrderBy(0, SENSTRI_ASCENDANT, L"id", q->nPosition(L"ORDER BY"));
        return q;
    }

    tavrin::CContext m_clContext{1, 1};
};

TEST_F(TableCacheRoad, AQueryRunAsWrittenIsBrowsedInAnyItemsOrder) {
    pgntest::CTestConnection clHote;
    OpenSQL(clHote.piHost());
    Run(L"DROP TABLE IF EXISTS tc_road");
    Run(L"CREATE TABLE tc_road (id integer, nom varchar(20))");
    Run(L"INSERT INTO tc_road VALUES (3, 'carol'), (1, 'dave'), (4, 'alice'), (2, 'bob'), (5, 'bob')");

    ASSERT_EQ(m_piDriver->bOpenConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    INATable* piTable = nullptr;
    const wchar_t* pszQuery = L"SELECT id, nom FROM tc_road ORDER BY id";
    auto* pclQuery = new tavrin::CRequeteSQL(pszQuery, static_cast<eTYPEREQUETE>(1));
    const int bRan = m_piDriver->bQExecuteRequeteSQL(&piTable, &m_clContext, L"REQ_TC", clHote.piHost(),
                                                     pclQuery, AS_WRITTEN, nullptr, m_piError);
    pclQuery->Release();
    ASSERT_EQ(bRan, 1) << sErreur(m_piError);
    ASSERT_NE(piTable, nullptr);

    // The query's own order, then the text item's order made on the client, both ways.
    EXPECT_EQ(sWalk(piTable, L"id", L"id", true), L"1;2;3;4;5;");
    EXPECT_EQ(sWalk(piTable, L"nom", L"id", true), L"4;2;5;3;1;");
    EXPECT_EQ(sWalk(piTable, L"nom", L"nom", false), L"dave;carol;bob;bob;alice;");

    // A seek on the cache lands on the first equal value; the count comes from the cache.
    const CAny clBob = pgntest::clTextW(L"bob");
    eNA_LOCKTYPE eOut = Lock(0);
    ASSERT_EQ(piTable->bQRecherche(&m_clContext, L"nom", &clBob, 0, 0, Lock(0), &eOut, 1, 0, m_piError), 1)
        << sErreur(m_piError);
    int bFound = 0, bInside = 0;
    ASSERT_EQ(piTable->bEvalQTrouve(&m_clContext, L"nom", &bFound, &bInside, m_piError), 1);
    EXPECT_EQ(bFound, 1) << sValue(piTable, L"id");
    EXPECT_EQ(sValue(piTable, L"id"), L"2");
    // The second of five records in the item's order: 400 per mille.
    int nPerMille = 0;
    ASSERT_EQ(piTable->bQPositionCourante(&m_clContext, L"nom", &nPerMille, static_cast<eNA_PRECISION>(0), 0,
                                          m_piError),
              1)
        << sErreur(m_piError);
    EXPECT_EQ(nPerMille, 400);
    long nCount = 0;
    ASSERT_EQ(piTable->bQNbEnr(&m_clContext, &nCount, 0x10, 0, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(nCount, 5);

    piTable->nExternalRelease();
    EXPECT_EQ(m_piDriver->bCloseConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    Run(L"DROP TABLE IF EXISTS tc_road");
}

// Records without a value come together after every value of the item, whatever its type, as the
// server orders a table's browse: a cleared key is no value, so a NULL never reads among the zeros,
// the empty texts or the earliest dates. The order expected is the one another session reads with
// the item's ORDER BY.
TEST_F(TableCacheRoad, AQueryRunAsWrittenReadsRecordsWithoutValueLastForEveryType) {
    pgntest::CWitnessSession clTemoin;
    ASSERT_EQ(clTemoin.sError(), "");
    // Row 2 holds no value; rows 1, 3 and 4 hold the item's low, zero or empty, and high values.
    const struct {
        const char* pszItem;
        const char* pszType;
        const char* apszValues[3];
    } aItems[] = {
        {"d", "numeric(10,2)", {"-5.5", "0", "7.25"}},
        {"m", "money", {"-3", "0", "4"}},
        {"t", "varchar(10)", {"''", "'a'", "'b'"}},
        {"iv", "interval", {"'00:00:00'", "'00:00:01'", "'2 days'"}},
        {"dt", "date", {"'0001-01-01'", "'2024-01-01'", "'2024-06-01'"}},
        {"ts", "timestamp", {"'0001-01-01 00:00'", "'2024-01-01 00:00'", "'2024-06-01 12:00'"}},
        {"i", "integer", {"-2147483648", "0", "9"}},
        {"n", "smallint", {"-1", "0", "1"}},
        {"f", "float8", {"'-infinity'", "0", "1.5"}},
        {"b", "boolean", {"false", "false", "true"}},
        {"memo", "text", {"''", "'a'", "'b'"}},
    };
    ASSERT_EQ(clTemoin.sRows("DROP TABLE IF EXISTS tc_nulls"), "");
    std::string sCreate = "CREATE TABLE tc_nulls (id integer";
    std::string sValues[3];
    for (const auto& it : aItems) {
        sCreate += std::string(", ") + it.pszItem + " " + it.pszType;
        for (int i = 0; i < 3; ++i) sValues[i] += std::string(", ") + it.apszValues[i];
    }
    ASSERT_EQ(clTemoin.sRows(sCreate + ")"), "");
    std::string sNulls;
    for (size_t i = 0; i < std::size(aItems); ++i) sNulls += ", NULL";
    ASSERT_EQ(clTemoin.sRows("INSERT INTO tc_nulls VALUES (1" + sValues[0] + "), (2" + sNulls + "), (3" +
                             sValues[1] + "), (4" + sValues[2] + ")"),
              "");

    pgntest::CTestConnection clHote;
    ASSERT_EQ(m_piDriver->bOpenConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    INATable* piTable = nullptr;
    auto* pclQuery = new tavrin::CRequeteSQL(L"SELECT * FROM tc_nulls", static_cast<eTYPEREQUETE>(1));
    const int bRan = m_piDriver->bQExecuteRequeteSQL(&piTable, &m_clContext, L"REQ_NULLS", clHote.piHost(),
                                                     pclQuery, AS_WRITTEN, nullptr, m_piError);
    pclQuery->Release();
    ASSERT_EQ(bRan, 1) << sErreur(m_piError);
    ASSERT_NE(piTable, nullptr);
    for (const auto& it : aItems) {
        SCOPED_TRACE(it.pszType);
        const std::wstring sItem(it.pszItem, it.pszItem + std::strlen(it.pszItem));
        // The ties (the two false values) in the order the result gives them, as the cache keeps them.
        const std::string sServer = clTemoin.sRows(std::string("SELECT string_agg(id::text, ';' ORDER BY ") +
                                                   it.pszItem + ", id) FROM tc_nulls");
        ASSERT_EQ(sServer.back(), ';') << sServer;
        std::vector<std::wstring> vIds;
        std::wstring sForward;
        for (size_t nFrom = 0, nEnd = 0; nFrom + 1 < sServer.size(); nFrom = nEnd + 1) {
            nEnd = sServer.find(';', nFrom);
            std::wstring sId(sServer.begin() + static_cast<std::ptrdiff_t>(nFrom),
                             sServer.begin() + static_cast<std::ptrdiff_t>(nEnd) + 1);
            sForward += sId;
            vIds.push_back(std::move(sId));
        }
        std::wstring sBackward;
        for (auto itId = vIds.rbegin(); itId != vIds.rend(); ++itId) sBackward += *itId;
        ASSERT_FALSE(vIds.empty());
        EXPECT_EQ(vIds.back(), L"2;");
        EXPECT_EQ(sWalk(piTable, sItem.c_str(), L"id", true), sForward);
        EXPECT_EQ(sWalk(piTable, sItem.c_str(), L"id", false), sBackward);
    }
    piTable->nExternalRelease();
    EXPECT_EQ(m_piDriver->bCloseConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    clTemoin.sRows("DROP TABLE IF EXISTS tc_nulls");
}

// A query run as written takes no filter: the filter verb itself answers 0 with error 35 naming the
// item, and the browses after it read every record, as before it.
TEST_F(TableCacheRoad, AQueryRunAsWrittenRefusesAFilterAtTheVerb) {
    pgntest::CWitnessSession clTemoin;
    ASSERT_EQ(clTemoin.sRows("DROP TABLE IF EXISTS tc_filter"), "");
    ASSERT_EQ(clTemoin.sRows("CREATE TABLE tc_filter (id integer, nom varchar(20))"), "");
    ASSERT_EQ(clTemoin.sRows("INSERT INTO tc_filter VALUES (1, 'alice'), (2, 'bob'), (3, 'carol')"), "");
    pgntest::CTestConnection clHote;
    ASSERT_EQ(m_piDriver->bOpenConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    INATable* piTable = nullptr;
    auto* pclQuery =
        new tavrin::CRequeteSQL(L"SELECT id, nom FROM tc_filter ORDER BY id", static_cast<eTYPEREQUETE>(1));
    const int bRan = m_piDriver->bQExecuteRequeteSQL(&piTable, &m_clContext, L"REQ_FILTER", clHote.piHost(),
                                                     pclQuery, AS_WRITTEN, nullptr, m_piError);
    pclQuery->Release();
    ASSERT_EQ(bRan, 1) << sErreur(m_piError);
    ASSERT_NE(piTable, nullptr);

    const CAny clLow = pgntest::clFixed(VG_I4, int32_t{2});
    for (bool bBrowsed : {false, true}) {
        SCOPED_TRACE(bBrowsed ? "after a browse" : "before any read");
        EXPECT_EQ(piTable->bQFiltre(&m_clContext, L"id", &clLow, 1, &clLow, 1, nullptr, m_piError), 0);
        ASSERT_NE(m_piError, nullptr);
        EXPECT_EQ(m_piError->dwGetErrorId(), 35u) << sErreur(m_piError);
        EXPECT_STREQ(m_piError->pszGetItemName(), L"id");
        EXPECT_EQ(sWalk(piTable, L"id", L"id", true), L"1;2;3;");
        EXPECT_EQ(sWalk(piTable, L"nom", L"id", false), L"3;2;1;");
    }
    EXPECT_EQ(clTemoin.sRows("SELECT count(*) FROM tc_filter"), "3;");
    piTable->nExternalRelease();
    EXPECT_EQ(m_piDriver->bCloseConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    clTemoin.sRows("DROP TABLE IF EXISTS tc_filter");
}

// A query whose select list takes the right part of a text is translated with the server's RIGHT
// and runs: the values read back are the texts' ends.
TEST_F(TableCacheRoad, ATranslatedQueryTakesTheRightPartOfATextOnTheServer) {
    pgntest::CTestConnection clHote;
    OpenSQL(clHote.piHost());
    Run(L"DROP TABLE IF EXISTS tc_right");
    Run(L"CREATE TABLE tc_right (id integer PRIMARY KEY, nom varchar(20))");
    Run(L"INSERT INTO tc_right VALUES (1, 'dupont'), (2, 'martin'), (3, 'li')");
    ASSERT_EQ(m_piDriver->bOpenConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);

    const STKeyAndText stTable(L"tc_right");
    auto* q = pclRightQuery(stTable, L"tc_right", 2, 21);

    INATable* piTable = nullptr;
    const int bRan = m_piDriver->bQExecuteRequeteSQL(&piTable, &m_clContext, L"REQ_RIGHT", clHote.piHost(), q,
                                                     0, nullptr, m_piError);
    q->Release();
    ASSERT_EQ(bRan, 1) << sErreur(m_piError);
    ASSERT_NE(piTable, nullptr);
    EXPECT_EQ(sWalk(piTable, L"id", L"fin", true), L"ont;tin;li;");
    piTable->nExternalRelease();
    EXPECT_EQ(m_piDriver->bCloseConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    Run(L"DROP TABLE IF EXISTS tc_right");
}

// A computed item whose type or size the parse left 0 cannot hold the server's value: the query, or
// its first read, answers 0 with the conversion error naming the item and the value.
TEST_F(TableCacheRoad, AComputedItemThatCannotHoldItsValueFailsWithItsError) {
    pgntest::CTestConnection clHote;
    OpenSQL(clHote.piHost());
    Run(L"DROP TABLE IF EXISTS tc_calc");
    Run(L"CREATE TABLE tc_calc (id integer PRIMARY KEY, nom varchar(20))");
    Run(L"INSERT INTO tc_calc VALUES (1, 'dupont')");
    ASSERT_EQ(m_piDriver->bOpenConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);

    const STKeyAndText stTable(L"tc_calc");
    for (const auto& [nType, nTaille] : {std::pair{2, 0}, std::pair{0, 21}}) {
        SCOPED_TRACE(testing::Message() << "type " << nType << " size " << nTaille);
        auto* q = pclRightQuery(stTable, L"tc_calc", nType, nTaille);

        INATable* piTable = nullptr;
        const int bRan = m_piDriver->bQExecuteRequeteSQL(&piTable, &m_clContext, L"REQ_CALC", clHote.piHost(),
                                                         q, 0, nullptr, m_piError);
        q->Release();
        int bLu = bRan;
        if (bRan) {
            eNA_LOCKTYPE eOut = Lock(0);
            bLu = piTable->bQLitxxx(&m_clContext, L"id", Dir(0), 1, Lock(0), &eOut, 0, m_piError);
        }
        EXPECT_EQ(bLu, 0);
        ASSERT_NE(m_piError, nullptr);
        EXPECT_EQ(m_piError->dwGetErrorId(), 53u) << sErreur(m_piError);
        EXPECT_STREQ(m_piError->pszGetItemName(), L"fin");
        EXPECT_NE(sErreur(m_piError).find(L"Valeur lue sur la base : ont"), std::wstring::npos)
            << sErreur(m_piError);
        if (piTable != nullptr) piTable->nExternalRelease();
    }
    EXPECT_EQ(m_piDriver->bCloseConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    Run(L"DROP TABLE IF EXISTS tc_calc");
}

// A translated query whose FROM clause renames its table: the server knows the table's columns
// by the alias alone, so every column is written with it, in the query's condition and in the
// browse's order and seek; the rows read are the condition's.
TEST_F(TableCacheRoad, ATranslatedQueryOnARenamedTableReadsItsRows) {
    pgntest::CTestConnection clHote;
    OpenSQL(clHote.piHost());
    Run(L"DROP TABLE IF EXISTS tc_alias");
    Run(L"CREATE TABLE tc_alias (id integer PRIMARY KEY, nom varchar(20), qte integer)");
    Run(L"INSERT INTO tc_alias VALUES (1, 'alice', 0), (2, 'bob', 5), (3, 'carol', 2), (4, 'dave', 1), "
        L"(5, 'eve', 9)");
    ASSERT_EQ(m_piDriver->bOpenConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);

    const STKeyAndText stTable(L"tc_alias");
    auto* piQte = new tavrin::CRuntimeItemDescription(L"qte", NA_IT_I4, 4);
    stTable.pclTable->AddItem(piQte);
    const std::wstring sQ = L"SELECT * FROM tc_alias t WHERE qte>1";
    auto* q = new tavrin::CRequeteSQL(sQ, static_cast<eTYPEREQUETE>(1));
    q->Description(L"tc_alias", stTable.pclTable);
    q->DescriptionRubrique(L"tc_alias", L"id", stTable.piId);
    q->DescriptionRubrique(L"tc_alias", L"nom", stTable.piNom);
    q->DescriptionRubrique(L"tc_alias", L"qte", piQte);
    q->From(L"tc_alias", L"t", q->nPosition(L"FROM"));
    // The parse's items of "*" answer the table's logical name.
    q->Rubrique(L"", L"id", L"tc_alias", L"", 0)->m_nTypeKQ = 5;
    q->Rubrique(L"", L"nom", L"tc_alias", L"", 0);
    q->Rubrique(L"", L"qte", L"tc_alias", L"", 0)->m_nTypeKQ = 5;
    const int64_t W = q->nPosition(L"WHERE");
    auto* pclSup = new tavrin::CExpressionSQL(13, q->stPosition(L"qte>1", W));
    pclSup->Operande((new tavrin::CExpressionSQL(47, q->stPosition(L"qte", W)))->Colonne(L"", L"qte"));
    pclSup->Operande(
        (new tavrin::CExpressionSQL(48, q->stPosition(L"1", W)))->Valeur(tavrin::STValeurSQL::Entier(1)));
    q->Where(pclSup, L"WHERE", L"1");

    INATable* piTable = nullptr;
    const int bRan = m_piDriver->bQExecuteRequeteSQL(&piTable, &m_clContext, L"REQ_ALIAS", clHote.piHost(), q,
                                                     0, nullptr, m_piError);
    q->Release();
    ASSERT_EQ(bRan, 1) << sErreur(m_piError);
    ASSERT_NE(piTable, nullptr);
    EXPECT_EQ(sWalk(piTable, L"id", L"nom", true), L"bob;carol;eve;");
    EXPECT_EQ(sWalk(piTable, L"nom", L"id", false), L"5;3;2;");
    const CAny clTrois = pgntest::clFixed(VG_I4, int32_t{3});
    eNA_LOCKTYPE eOut = Lock(0);
    ASSERT_EQ(piTable->bQRecherche(&m_clContext, L"id", &clTrois, 0, 1, Lock(0), &eOut, 1, 0, m_piError), 1)
        << sErreur(m_piError);
    EXPECT_EQ(sValue(piTable, L"nom"), L"carol");
    long nCount = 0;
    ASSERT_EQ(piTable->bQNbEnr(&m_clContext, &nCount, 0x10, 0, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(nCount, 3);
    piTable->nExternalRelease();
    piQte->nExternalRelease();
    EXPECT_EQ(m_piDriver->bCloseConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    Run(L"DROP TABLE IF EXISTS tc_alias");
}

}  // namespace
