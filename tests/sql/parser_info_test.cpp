// The driver's view of a parsed query, over parse trees built by the stand-in runtime.
#include <gtest/gtest.h>

#include <string>

#include "host/runtime/sql_parse.h"
#include "sql/sql_parser_info.h"
#include "statement/fake_items.h"
#include "statement/na_column.h"

using tavrin::CExpressionSQL;
using tavrin::CRequeteSQL;

namespace {

// A query of the test: released at the end, with the information over it.
struct CQuery {
    CRequeteSQL* p;
    // A new query starts with one reference, which this struct holds and gives back in its
    // destructor. Reference counts read in the tests therefore start from 1.
    CQuery(const std::wstring& s, eTYPEREQUETE e = TYPEREQUETE_SELECT) : p(new CRequeteSQL(s, e)) {}
    ~CQuery() { p->Release(); }
    CRequeteSQL* operator->() const { return p; }
};

// Takes its own reference with AddRef and drops it with nRelease. Declared after the CQuery it
// reads, it is destroyed first, so the information lets go of the query's objects while the query
// still exists.
struct CInfo {
    CSQLParserInfo* p;
    explicit CInfo(ISQLParserInformation* pi, INAQueryParametersValue* piValeurs = nullptr, int n = 0)
        : p(new CSQLParserInfo(pi, piValeurs, n)) {
        p->AddRef();
    }
    ~CInfo() { p->nRelease(); }
    CSQLParserInfo* operator->() const { return p; }
};

// A std::wstring cannot be built from a null pointer, so null becomes a visible text. Tests can
// then expect "<null>" where the driver has no name to give.
std::wstring s(const wchar_t* psz) {
    return psz ? psz : L"<null>";
}

// Item b is second in the select list but is the one ordered on, so getting b and not a shows that
// ORDER BY comes before the order of the items.
TEST(ParserInfo, BestBrowseItemIsTheFirstOrderByItem) {
    CQuery q(L"SELECT a, b FROM t ORDER BY b");
    q->From(L"t", L"", 0);
    q->Rubrique(L"", L"a", L"t", L"a", 0);
    q->Rubrique(L"", L"b", L"t", L"b", 9);
    q->OrderBy(1, SENSTRI_ASCENDANT, L"b", q->nPosition(L"ORDER BY"));
    CInfo cl(q.p);
    EXPECT_EQ(s(cl->pszGetBestParseItem()), L"b");
    EXPECT_EQ(s(cl->pszGetOrderByItem()), L"b");
    EXPECT_EQ(cl->nGetRubriqueOUTNbr(), 2);
    // An argument of 1 starts the enumeration at the first entry and 0 moves to the next. With a
    // single ORDER BY entry, the following call gives null.
    IInfoOrderBy* pi = cl->piEnumRubriqueClauseOrder(1);
    ASSERT_NE(pi, nullptr);
    EXPECT_EQ(pi->nGetIndiceRubrique(), 1);
    EXPECT_EQ(cl->piEnumRubriqueClauseOrder(0), nullptr);
    // Restart gives the first again.
    EXPECT_EQ(cl->piEnumRubriqueClauseOrder(1), pi);
}

TEST(ParserInfo, WithoutOrderByTwoTablesGiveTheFirstItem) {
    CQuery q(L"SELECT x.a, y.b FROM t x, u y");
    q->From(L"t", L"x", 0);
    q->From(L"u", L"y", 0);
    q->Rubrique(L"x", L"a", L"t", L"x.a", 0);
    q->Rubrique(L"y", L"b", L"u", L"y.b", 0);
    CInfo cl(q.p);
    // With no ORDER BY the choice falls back on the first output item, given by its bare name a
    // and not as x.a, while pszGetOrderByItem has nothing to return.
    EXPECT_EQ(s(cl->pszGetBestParseItem()), L"a");
    EXPECT_EQ(s(cl->pszGetOrderByItem()), L"<null>");
    EXPECT_EQ(cl->nGetFichierFromNbr(), 2);
    EXPECT_EQ(cl->bIsTableAlias(L"x", nullptr), 1);
    // Aliases match whatever the case, so Y finds y. The name t is not an alias here, because the
    // table goes by x in the query.
    EXPECT_EQ(cl->bIsTableAlias(L"Y", nullptr), 1);
    EXPECT_EQ(cl->bIsTableAlias(L"t", nullptr), 0);
}

TEST(ParserInfo, AggregatesAndItemsWithoutSource) {
    struct {
        int32_t nOperateur;
        int bAgregat;
    } const ast[] = {{27, 1}, {29, 1}, {31, 1}, {26, 0}, {32, 0}};
    // Codes 27, 29 and 31 count as aggregates, while 26 and 32, just outside them, do not.
    for (const auto& st : ast) {
        CQuery q(L"SELECT f(a) AS n FROM t");
        q->From(L"t", L"", 0);
        q->RubriqueCalculee(L"n", new CExpressionSQL(st.nOperateur, q->stPosition(L"f(a)")), 1, L"f(a)", 0);
        CInfo cl(q.p);
        EXPECT_EQ(cl->bHasAggregate(), st.bAgregat) << st.nOperateur;
        // These two answers are the same for all five codes: a calculated item has no source
        // column and rules out the operation even when, as with 26 and 32, it is no aggregate.
        EXPECT_EQ(cl->bHasNoSource(), 1);
        EXPECT_EQ(cl->bQOperationAllowed(), 0);
    }
    CQuery q(L"SELECT a FROM t");
    q->From(L"t", L"", 0);
    q->Rubrique(L"", L"a", L"t", L"a", 0);
    CInfo cl(q.p);
    EXPECT_EQ(cl->bHasAggregate(), 0);
    EXPECT_EQ(cl->bQOperationAllowed(), 1);
}

TEST(ParserInfo, DistinctQueriesAllowNoOperation) {
    CQuery q(L"SELECT DISTINCT a FROM t");
    q->From(L"t", L"", 0);
    // Apart from DISTINCT and the 16 passed with the item, this is the plain one-column query that
    // allows the operation in the test above.
    q->Rubrique(L"", L"a", L"t", L"a", 16);
    CInfo cl(q.p);
    EXPECT_EQ(cl->bQOperationAllowed(), 0);
}

TEST(ParserInfo, PhysicalNamesAndOutputItemsByName) {
    CQuery q(L"SELECT Nom FROM CLIENT");
    q->From(L"CLIENT", L"", 0);
    q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
    q->NomPhysique(L"CLIENT", L"public.client");
    CInfo cl(q.p);
    EXPECT_EQ(s(cl->pszGetPhysicalName(L"CLIENT")), L"public.client");
    EXPECT_EQ(s(cl->pszGetPhysicalName(L"AUTRE")), L"<null>");
    // An empty name is answered like an unknown one, with null.
    EXPECT_EQ(s(cl->pszGetPhysicalName(L"")), L"<null>");
    // Given an output item instead of a name, the lookup goes through the item's table, here
    // CLIENT.
    EXPECT_EQ(s(cl->pszGetPhysicalName(cl->piGetRubriqueOUT(0))), L"public.client");
    // The lookup by name ignores case: nom finds the item declared as Nom.
    ASSERT_NE(cl->piEnumRubriqueOUT(L"nom"), nullptr);
    EXPECT_EQ(cl->piEnumRubriqueOUT(L"prenom"), nullptr);
    // An index past the last item or below zero gives null, so callers can probe without checking
    // the count first.
    EXPECT_EQ(cl->piGetRubriqueOUT(1), nullptr);
    EXPECT_EQ(cl->piGetRubriqueOUT(-1), nullptr);
}

TEST(ParserInfo, GroupByItemsAreCopiedAndSkippedOnRequest) {
    CQuery q(L"SELECT a, COUNT(*) AS n FROM t GROUP BY a");
    q->From(L"t", L"", 0);
    q->Rubrique(L"", L"a", L"t", L"a", 0);
    q->RubriqueCalculee(L"n", new CExpressionSQL(27, q->stPosition(L"COUNT(*)")), 1, L"COUNT(*)", 0);
    q->GroupBy(L"", L"a", L"a", q->nPosition(L"GROUP BY"));
    {
        CInfo cl(q.p);
        IInfoGroupe* pi = cl->piEnumRubriqueClauseGroupe(1);
        ASSERT_NE(pi, nullptr);
        EXPECT_EQ(s(pi->pszGetNomRubrique()), L"a");
        // The letter a is also in the select list, at offset 7 counting from zero. Searching from
        // GROUP BY gives the one at offset 40, which is the position the item must carry.
        EXPECT_EQ(pi->stGetPosition().nDebut, q->nPosition(L"a", q->nPosition(L"GROUP BY")));
        EXPECT_EQ(cl->piEnumRubriqueClauseGroupe(0), nullptr);
        EXPECT_EQ(cl->bQOperationAllowed(), 0);
    }
    // The same query read with 1 as the last argument leaves the GROUP BY items out, so even the
    // first call of the enumeration gives null.
    CInfo cl(q.p, nullptr, 1);
    EXPECT_EQ(cl->piEnumRubriqueClauseGroupe(1), nullptr);
}

TEST(ParserInfo, ReferencesOfTheRuntimeObjectsAreGivenBack) {
    CQuery q(L"SELECT a FROM t WHERE a=1 ORDER BY a", TYPEREQUETE_SELECT);
    q->From(L"t", L"", 0);
    tavrin::CRubriqueSQL* piRubrique = q->Rubrique(L"", L"a", L"t", L"a", 0);
    tavrin::COrderBySQL* piOrdre = q->OrderBy(0, SENSTRI_DESCENDANT, L"a", q->nPosition(L"ORDER BY"));
    auto* pclWhere = new CExpressionSQL(9, q->stPosition(L"a=1"));
    // The query takes over the expression's first reference: the count is still 1 at the end, and
    // the test does not release it.
    q->Where(pclWhere, L"WHERE", L"a=1");
    auto* piValeurs = new tavrin::CValeursParametresSQL;
    {
        CInfo cl(q.p, piValeurs);
        // One reference is the creator's and the other belongs to the information, for the query
        // as for each object below.
        EXPECT_EQ(q->nGetNbReferences(), 2);
        EXPECT_EQ(piRubrique->m_nNbReferences, 2);
        EXPECT_EQ(piOrdre->m_nNbReferences, 2);
        EXPECT_EQ(pclWhere->nGetNbReferences(), 2);
        EXPECT_EQ(piValeurs->nGetNbReferences(), 2);
        EXPECT_EQ(cl->piGetConditionNoRef(), pclWhere);
        // Replacing by the same parse keeps one reference.
        cl->Set(q.p, piValeurs, 0);
        EXPECT_EQ(q->nGetNbReferences(), 2);
        EXPECT_EQ(piRubrique->m_nNbReferences, 2);
        // This getter adds a reference for the caller, hence 3 and the Release that follows,
        // whereas piGetConditionNoRef above leaves the count alone.
        INAQueryParametersValue* pi = cl->piGetUserBindVariable();
        EXPECT_EQ(piValeurs->nGetNbReferences(), 3);
        pi->Release();
    }
    EXPECT_EQ(q->nGetNbReferences(), 1);
    EXPECT_EQ(piRubrique->m_nNbReferences, 1);
    EXPECT_EQ(piOrdre->m_nNbReferences, 1);
    EXPECT_EQ(pclWhere->nGetNbReferences(), 1);
    EXPECT_EQ(piValeurs->nGetNbReferences(), 1);
    // The values were created by the test and are not owned by the query, so their last reference
    // is given back here.
    piValeurs->Release();
}

// No table or item is declared, so the answer rests on the query text: TOP 5 limits the result,
// but LIMIT 5 inside a quoted literal does not.
TEST(ParserInfo, ResultLimitedIsComputedOnce) {
    CQuery q(L"SELECT TOP 5 a FROM t");
    CInfo cl(q.p);
    EXPECT_EQ(cl->bQueryResultsetLimited(nullptr), 1);
    CQuery q2(L"SELECT a FROM t WHERE b='LIMIT 5'");
    CInfo cl2(q2.p);
    EXPECT_EQ(cl2->bQueryResultsetLimited(nullptr), 0);
}

TEST(ParserInfo, FunctionCodes) {
    // Many entries sit on both sides of a change, such as 5 and 6, 8 and 9 or 26 and 27, so a
    // range shifted by one code fails.
    struct {
        int nCode;
        bool bFonction;
    } const ast[] = {{5, false},   {6, true},   {8, true},    {9, false},   {26, false},  {27, true},
                     {32, false},  {34, true},  {40, false},  {42, true},   {47, false},  {50, true},
                     {58, false},  {73, false}, {96, false},  {97, true},   {104, false}, {108, true},
                     {135, false}, {136, true}, {149, false}, {150, true},  {154, false}, {155, true},
                     {169, false}, {170, true}, {171, false}, {188, false}, {191, true},  {192, false}};
    for (const auto& st : ast) EXPECT_EQ(CSQLParserInfo::s_bIsFunction(st.nCode), st.bFonction) << st.nCode;
}

TEST(ParserInfo, UpdateAndInsertTargets) {
    CQuery qu(L"UPDATE t SET a=1, b=2", TYPEREQUETE_UPDATE);
    qu->From(L"t", L"", 0);
    qu->Update(new CExpressionSQL(47, qu->stPosition(L"a")), new CExpressionSQL(48, qu->stPosition(L"1")));
    qu->Update(new CExpressionSQL(47, qu->stPosition(L"b")), new CExpressionSQL(48, qu->stPosition(L"2")));
    CInfo cl(qu.p);
    // Two assignments give two entries, then null. The INSERT enumeration stays empty for an
    // UPDATE.
    EXPECT_NE(cl->piEnumRubriqueUpdate(1), nullptr);
    EXPECT_NE(cl->piEnumRubriqueUpdate(0), nullptr);
    EXPECT_EQ(cl->piEnumRubriqueUpdate(0), nullptr);
    EXPECT_EQ(cl->piEnumRubriqueInsert(1), nullptr);
}

}  // namespace

namespace {

// The GROUP BY item and the ORDER BY entry of a record's column are found by the column's name,
// ignoring case.
TEST(ParserInfo, GroupByAndOrderByEntriesOfAColumn) {
    CQuery q(L"SELECT a, b FROM t GROUP BY a, b ORDER BY b DESC");
    q->From(L"t", L"", 0);
    q->Rubrique(L"", L"a", L"t", L"a", 0);
    q->Rubrique(L"", L"b", L"t", L"b", 9);
    const int64_t nGroupe = q->nPosition(L"GROUP BY");
    q->GroupBy(L"", L"a", L"a", nGroupe);
    // The search for b starts at the comma inside the GROUP BY clause, at offset 29, and not at
    // the one at offset 8 in the select list.
    q->GroupBy(L"", L"b", L"b", q->nPosition(L",", nGroupe));
    q->OrderBy(1, SENSTRI_DESCENDANT, L"b", q->nPosition(L"ORDER BY"));
    CInfo cl(q.p);
    pgntest::CFakeItem clItemB(L"B", NA_IT_I4, 0, 4, 0);
    pgntest::CFakeItem clItemX(L"x", NA_IT_I4, 4, 4, 1);
    auto* pclB = new CNAColumn(&clItemB);
    auto* pclX = new CNAColumn(&clItemX);
    pclB->AddRef();
    pclX->AddRef();
    IInfoGroupe* piGroupe = cl->piGetRubriqueClauseGroupe(pclB);
    ASSERT_NE(piGroupe, nullptr);
    EXPECT_EQ(s(piGroupe->pszGetNomRubrique()), L"b");
    IInfoOrderBy* piOrdre = cl->piGetRubriqueClauseOrder(pclB);
    ASSERT_NE(piOrdre, nullptr);
    EXPECT_EQ(piOrdre->eGetSensTri(), SENSTRI_DESCENDANT);
    EXPECT_EQ(cl->piGetRubriqueClauseGroupe(pclX), nullptr);
    EXPECT_EQ(cl->piGetRubriqueClauseOrder(pclX), nullptr);
    EXPECT_EQ(cl->piGetRubriqueClauseGroupe(nullptr), nullptr);
    // The columns were built on the addresses of the local items, so they are released before
    // those items go out of scope.
    pclX->nRelease();
    pclB->nRelease();
}

}  // namespace
