/*
 * Checks the data access on its own: which verbs it refuses and with what error, what it answers
 * before any read, how a browse window is computed, and how it picks a sibling access or a browse
 * item. No test here reads rows. The fixture's tests share one access built from three null
 * pointers, while the look-up tests build their own descriptions, connections and parsed
 * conditions. Objects are reference-counted, so each test ends by giving back the references it
 * holds, and expected errors are read from the CNAError passed to the call.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "access/data_access.h"
#include "access/data_access_quick.h"
#include "access/na_access_types.h"
#include "driver/context.h"
#include "driver/na_error.h"
#include "interfaces/na_types.h"
#include "host/runtime/runtime_description.h"
#include "host/runtime/sql_parse.h"
#include "tests/driver/connection_fixture.h"
#include "values/any.h"

namespace {

// A data access without description or connection: the verbs that need neither.
class DataAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The three null arguments leave the access without description, connection or third
        // object. The AddRef below is matched by the single nRelease in TearDown, so the tests
        // using this fixture must leave the count as they found it.
        m_pcl = new CNADataAccess(nullptr, nullptr, nullptr);
        m_pcl->AddRef();
    }
    void TearDown() override { m_pcl->nRelease(); }
    CNADataAccess* m_pcl = nullptr;
};

// Lets the tests pass a lock type by its number.
eNA_LOCKTYPE Lock(int n) {
    return static_cast<eNA_LOCKTYPE>(n);
}

TEST_F(DataAccessTest, RefusedVerbsAndRecordNumbers) {
    // One refused call with the user error code and error level it must leave behind. pfCall is a
    // plain function pointer, so the lambdas in the table cannot capture anything and receive the
    // access and the error object as arguments.
    struct Case {
        const char* pszVerb;
        int (*pfCall)(CNADataAccess*, CNAError*);
        unsigned nCode;
        int nLevel;
    };
    // Two kinds of refusal are covered. Code 8 comes from verbs refused outright, at level 3
    // except for the two lock verbs, which report level 2. Code 18 comes from record numbers that
    // match nothing here: 5, -1 and 2.
    const Case aCases[] = {
        {"QRaye", [](CNADataAccess* p, CNAError* e) { return p->bQRaye(0, Lock(0), e); }, 8, 3},
        {"QLibere", [](CNADataAccess* p, CNAError* e) { return p->bQLibere(e); }, 8, 3},
        {"QConstruitValCle",
         [](CNADataAccess* p, CNAError* e) { return p->bQConstruitValCle(nullptr, L"K", 0, nullptr, e); }, 8,
         3},
        {"QBloqueFichier",
         [](CNADataAccess* p, CNAError* e) { return p->bQBloqueFichier(Lock(1), nullptr, e); }, 8, 2},
        {"QBloqueNumEnr",
         [](CNADataAccess* p, CNAError* e) { return p->bQBloqueNumEnr(0, Lock(1), nullptr, e); }, 8, 2},
        {"QModifie(5)",
         [](CNADataAccess* p, CNAError* e) { return p->bQModifie(5, NA_WPF_NONE, Lock(0), e); }, 18, 3},
        {"QSupprime(-1)", [](CNADataAccess* p, CNAError* e) { return p->bQSupprime(-1, Lock(0), e); }, 18, 3},
        {"GetRecNumState(2)",
         [](CNADataAccess* p, CNAError* e) {
             unsigned n = 0;
             return p->bGetRecNumState(2, &n, e);
         },
         18, 3},
    };
    for (const Case& c : aCases) {
        // A fresh error object per case keeps the code and level of one refusal from satisfying
        // the checks of the next.
        CNAError clError;
        EXPECT_EQ(c.pfCall(m_pcl, &clError), 0) << c.pszVerb;
        EXPECT_EQ(clError.nGetUserErrorCode(), c.nCode) << c.pszVerb;
        EXPECT_EQ(static_cast<int>(clError.eGetErrorLevel()), c.nLevel) << c.pszVerb;
    }
    // The unlock verbs succeed; a null error object is accepted.
    CNAError clError;
    EXPECT_EQ(m_pcl->bQDebloqueNumEnr(0, &clError), 1);
    EXPECT_EQ(m_pcl->bQDebloqueFichier(&clError), 1);
    // The result must still be 0 when there is nowhere to report the error.
    EXPECT_EQ(m_pcl->bQRaye(0, Lock(0), nullptr), 0);
    // Starting from 99 proves that the call writes the state. Record number 0 is accepted with
    // state 0 although nothing was read, whereas 2 is refused in the table above.
    unsigned nState = 99;
    EXPECT_EQ(m_pcl->bGetRecNumState(0, &nState, &clError), 1);
    EXPECT_EQ(nState, 0u);
}

TEST_F(DataAccessTest, ConstantAnswersAndEmptyState) {
    // The 7 matches neither expected answer, so both calls must write their output: 0 for the
    // version, then 1 for the count.
    int n = 7;
    EXPECT_EQ(m_pcl->bQVersion(&n), 1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(m_pcl->bNbEnrNeedParse(&n, L"X"), 1);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(m_pcl->llGetRecNum(), 0);
    EXPECT_EQ(m_pcl->bQReindexe(0, nullptr, nullptr), 1);
    EXPECT_FALSE(m_pcl->bIsOpened());
    // Without a description the names are empty strings, not null pointers; EXPECT_STREQ would
    // fail on a null.
    EXPECT_STREQ(m_pcl->pszGetLogicalName(), L"");
    EXPECT_STREQ(m_pcl->pszGetDBTableName(), L"");
    EXPECT_EQ(m_pcl->piGetDataSourceDescriptionForKQ(nullptr), nullptr);
    // A deliberately non-null, never dereferenced pointer: bGetRecord has to reset it to null even
    // though it returns 0.
    CNAKQRecord* pclRecord = reinterpret_cast<CNAKQRecord*>(1);
    EXPECT_EQ(m_pcl->bGetRecord(&pclRecord), 0);
    EXPECT_EQ(pclRecord, nullptr);

    // A memo read before any read gives a NULL value.
    CAny clValue;
    EXPECT_EQ(m_pcl->bGetBLOB(0, &clValue, nullptr), 1);
    EXPECT_TRUE(clValue.bEstNull());
    EXPECT_EQ(m_pcl->bExtraitMemo(0, L"/tmp/x", nullptr), 1);

    // A count without the count bit answers 0 at once.
    int64_t nCount = 42;
    EXPECT_EQ(m_pcl->bQNbEnr(&nCount, nullptr, 0, NA_WPF_NONE), 1);
    EXPECT_EQ(nCount, 0);
    // Closing succeeds although nothing was opened.
    EXPECT_EQ(m_pcl->bQFerme(nullptr), 1);
}

TEST_F(DataAccessTest, BrowseStatesAndPositionsWithoutBrowse) {
    CNAError clError;
    int bOut = 0;
    EXPECT_EQ(m_pcl->bQEndehors(L"NOM", &bOut, &clError), 0);
    EXPECT_EQ(clError.nGetUserErrorCode(), 5u);

    // Each failing call gets its own error object, so code 7 cannot be confused with the 5
    // reported just before.
    CNAError clError2;
    int nValue = 0;
    EXPECT_EQ(m_pcl->bQPositionCourante(&nValue, L"NOM", static_cast<eNA_PRECISION>(0), &clError2), 0);
    // The position is overwritten with -1 on failure; it started at 0, which could pass for a real
    // position.
    EXPECT_EQ(nValue, -1);
    EXPECT_EQ(clError2.nGetUserErrorCode(), 7u);

    CNAError clError3;
    wchar_t szItem[256] = L"";
    EXPECT_EQ(m_pcl->bQRetourPosition(123456, szItem, 0, static_cast<eNAPOSITION>(0), &clError3), 0);
    EXPECT_EQ(clError3.nGetUserErrorCode(), 11u);

    int bEqual = 0;
    EXPECT_EQ(m_pcl->bCompareTablePosition(5, 5, &bEqual, nullptr), 1);  // not looked up
    EXPECT_EQ(bEqual, 1);
    CNAError clError4;
    // Different numbers do need the look-up, and neither 5 nor 6 is a known position, so the call
    // fails with the same code 11 as bQRetourPosition. The equal pair above succeeded only because
    // its numbers matched.
    EXPECT_EQ(m_pcl->bCompareTablePosition(5, 6, &bEqual, &clError4), 0);
    EXPECT_EQ(clError4.nGetUserErrorCode(), 11u);

    // Cancelling a search or switching off a filter on an item that was never browsed counts as
    // success.
    EXPECT_EQ(m_pcl->bQAnnuleRecherche(L"NOM"), 1);
    EXPECT_EQ(m_pcl->bQDesactiveFiltre(L"NOM"), 1);
    m_pcl->QLiberePosition(987654);  // unknown: nothing happens
}

TEST(DataAccessWindow, LimitAndOffsetOfABrowse) {
    struct Case {
        int64_t nCacheSize;
        uint64_t qwRowLength;
        int64_t nRowLimit;
        int64_t nTarget;
        int64_t nLimit;
        int64_t nOffset;
        int64_t nTargetAfter;
    };
    // An offset of -1 means the window starts at the first row and the target is unchanged.
    // Otherwise the new target is the old one minus the offset, with the smaller of 10 and LIMIT/3
    // + 1 rows kept before it. For a limit of 50 and target 120, 50/3 + 1 = 17 is capped to 10,
    // giving offset 110 and target 10. For 15 and 15, 15/3 + 1 = 6 gives offset 9 and target 6. A
    // target equal to the limit already moves the window.
    const Case aCases[] = {
        {-2, 0, 100, 1, 100, -1, 1},      // no option, no row size: the driver's row limit
        {-2, 2000, 100, 1, 524, -1, 1},   // about 1 MiB of rows
        {-2, 100000, 100, 1, 20, -1, 1},  // never fewer than 20 rows
        {50, 0, 100, 120, 50, 110, 10},   // the target lands at index 10
        {15, 0, 100, 15, 15, 9, 6},       // small windows: LIMIT/3 + 1
        {20, 0, 100, 5, 20, -1, 5},       // inside the first window
        {-2, 0, 100, 100, 100, 90, 10},   // at the limit itself
        {0, 0, 100, 7, 0, -1, 7},         // a zero window moves nothing
    };
    for (const Case& c : aCases) {
        // The target is both input and output, so a copy is passed and the case keeps its original
        // value for the messages.
        int64_t nTarget = c.nTarget, nLimit = 0, nOffset = 0;
        CNADataAccess::g_ComputeWindow(c.nCacheSize, c.qwRowLength, c.nRowLimit, &nTarget, &nLimit, &nOffset);
        EXPECT_EQ(nLimit, c.nLimit) << c.nCacheSize << "/" << c.qwRowLength << "/" << c.nTarget;
        EXPECT_EQ(nOffset, c.nOffset) << c.nCacheSize << "/" << c.nTarget;
        EXPECT_EQ(nTarget, c.nTargetAfter) << c.nCacheSize << "/" << c.nTarget;
    }
}

// The look-up of a sibling data access on the same table: the context's, on the same connection
// only, the name compared as a logical name.
TEST(DataAccessNeighbours, SameTableOnTheSameConnectionOfTheContext) {
    pgntest::CDescriptionHote clHote;
    auto* pclConnexion1 = new pgntest::CTestConnexion(L"un", clHote.pi());
    auto* pclConnexion2 = new pgntest::CTestConnexion(L"deux", clHote.pi());
    pclConnexion1->AddRef();
    pclConnexion2->AddRef();
    // Unlike the accesses and connections, the descriptions get no AddRef: the reference held
    // since creation is dropped by nExternalRelease at the end.
    auto* piOrders = new tavrin::CRuntimeDataSourceDescription(L"Commande", L"sales.orders");
    auto* piLines = new tavrin::CRuntimeDataSourceDescription(L"Ligne", L"sales.lines");
    auto* pclOrders1 = new CNADataAccess(piOrders, pclConnexion1, nullptr);
    auto* pclOrders2 = new CNADataAccess(piOrders, pclConnexion2, nullptr);
    auto* pclLines1 = new CNADataAccess(piLines, pclConnexion1, nullptr);
    for (CNADataAccess* pcl : {pclOrders1, pclOrders2, pclLines1}) pcl->AddRef();
    // Without a context there is nobody to find.
    EXPECT_EQ(pclLines1->pclFindDataAccessByDBTableName(L"sales.orders"), nullptr);

    auto* pclContexte = new CNAContext;
    pclContexte->AddRef();
    // The access on the other connection is registered first, under the lowest key, so a look-up
    // that ignored the connection could meet it before pclOrders1.
    pclContexte->__AddDataAccess(1, pclOrders2);
    pclContexte->__AddDataAccess(2, pclOrders1);
    pclContexte->__AddDataAccess(3, pclLines1);

    // The different letter case must not prevent the match. A found access comes with a reference
    // for the caller, hence the nRelease below.
    CNADataAccess* pclFound = pclLines1->pclFindDataAccessByDBTableName(L"SALES.Orders");
    EXPECT_EQ(pclFound, pclOrders1);
    if (pclFound != nullptr) pclFound->nRelease();
    // Sales.lines is registered in the context, but only on the first connection, so an access on
    // the second one gets null. The next check uses a name that no access has.
    EXPECT_EQ(pclOrders2->pclFindDataAccessByDBTableName(L"sales.lines"), nullptr);
    EXPECT_EQ(pclOrders1->pclFindDataAccessByDBTableName(L"sales.other"), nullptr);

    // The context goes first while the test's own references still keep the accesses alive; the
    // descriptions and connections they were built on are given back last.
    pclContexte->nRelease();
    for (CNADataAccess* pcl : {pclOrders1, pclOrders2, pclLines1}) pcl->nRelease();
    piOrders->nExternalRelease();
    piLines->nExternalRelease();
    pclConnexion1->nRelease();
    pclConnexion2->nRelease();
}

// The item a parsed condition is filtered on, from the condition's items in their order: a unique
// item at once, else the first item allowing duplicates, else the first item met, else the best
// browse item of the description.
TEST(DataAccessBestItem, ChosenFromTheConditionsItems) {
    using tavrin::CRuntimeItemDescription;
    auto* piFile = new tavrin::CRuntimeDataSourceDescription(L"Client", L"client");
    // Adds one item to the file. Key options are set only when bKey is true, so the -1 given for
    // plain items is never used. The local reference is dropped after AddItem, and the file keeps
    // the item for the look-ups below.
    const auto fnAdd = [&](const wchar_t* pszName, eNA_ITEMTYPE eType, CRuntimeItemDescription::STKey stKey,
                           int nKey) {
        auto* pcl = new CRuntimeItemDescription(pszName, eType, 8);
        if (stKey.bKey) pcl->SetKey(stKey, nKey);
        piFile->AddItem(pcl);
        pcl->nExternalRelease();
    };
    // The items cover each rank of the choice: Nom has no key, Notes is a memo, Code is unique,
    // and Ville and Pays both allow duplicates, so that their order in the condition can decide.
    fnAdd(L"Nom", NA_IT_TEXTE, {}, -1);
    fnAdd(L"Notes", NA_IT_MEMOTEXTE, {}, -1);
    fnAdd(L"Code", NA_IT_I4, {.bKey = true, .bUnique = true}, 0);
    fnAdd(L"Ville", NA_IT_TEXTE, {.bKey = true, .bDuplicates = true}, 1);
    fnAdd(L"Pays", NA_IT_TEXTE, {.bKey = true, .bDuplicates = true}, 2);
    auto* pcl = new CNADataAccess(piFile, nullptr, nullptr);
    pcl->AddRef();

    struct Case {
        std::vector<std::pair<const wchar_t*, const wchar_t*>> vecItems;  // table qualifier, item
        const wchar_t* pszChosen;
    };
    // With Nom, Ville, Code, the first is kept as fallback, Ville becomes the candidate allowing
    // duplicates, and the unique Code then wins at once. With Code, Ville, the unique item comes
    // first and so only fills the fallback, which Ville beats. The qualifiers Client and C do not
    // exclude their items.
    const Case aCases[] = {
        {{{L"", L"Nom"}, {L"", L"Code"}}, L"Code"},
        // The first item met is only the fallback, even when it is unique.
        {{{L"", L"Code"}, {L"", L"Ville"}}, L"Ville"},
        {{{L"", L"Nom"}, {L"", L"Ville"}, {L"", L"Code"}}, L"Code"},
        {{{L"", L"Nom"}, {L"", L"Ville"}, {L"", L"Pays"}}, L"Ville"},
        {{{L"", L"Nom"}}, L"Nom"},
        // A memo is never the browse item; names the file lacks are passed over.
        {{{L"", L"Notes"}, {L"", L"Inconnu"}, {L"", L"Nom"}}, L"Nom"},
        {{{L"Client", L"Nom"}, {L"C", L"Pays"}}, L"Pays"},
        // No item in the condition: the description's best browse item.
        {{}, L"Code"},
    };
    for (const Case& c : aCases) {
        auto* pclQuery = new tavrin::CRequeteSQL(L"x", TYPEREQUETE_AUTRE);
        // An empty list leaves the query without any condition, which is how the last case reaches
        // the description's own best item.
        if (!c.vecItems.empty()) {
            auto* pclAnd = new tavrin::CExpressionSQL(2, {-1, -1});
            // Every pair becomes an equality between the column and the literal 1, hung under one
            // common node in list order. That order matters, since the choice depends on which
            // item is met first.
            for (const auto& [pszTable, pszItem] : c.vecItems) {
                auto* pclEqual = new tavrin::CExpressionSQL(OPEXP_EGAL, {-1, -1});
                pclEqual->Operande(
                    (new tavrin::CExpressionSQL(OPEXP_COLONNE, {-1, -1}))->Colonne(pszTable, pszItem));
                pclEqual->Operande((new tavrin::CExpressionSQL(OPEXP_LITTERAL, {-1, -1}))
                                       ->Valeur(tavrin::STValeurSQL::Entier(1)));
                pclAnd->Operande(pclEqual);
            }
            pclQuery->Where(pclAnd, L"x", L"x");
        }
        // The question mark is no item name, so a call that succeeds without writing the name
        // fails the comparison.
        wchar_t szItem[256] = L"?";
        CNAError clError;
        EXPECT_EQ(pcl->bFindBestItem(pclQuery, szItem, &clError), 1) << c.pszChosen;
        EXPECT_STREQ(szItem, c.pszChosen);
        // Only the query is released here, not the expression nodes attached to it through
        // Operande and Where.
        pclQuery->Release();
    }
    pcl->nRelease();
    piFile->nExternalRelease();

    // Nothing to choose from: error 17.
    auto* piEmpty = new tavrin::CRuntimeDataSourceDescription(L"Vide", L"vide");
    auto* pclEmpty = new CNADataAccess(piEmpty, nullptr, nullptr);
    pclEmpty->AddRef();
    wchar_t szItem[256] = L"";
    CNAError clError;
    // With a null query there is no condition to search, and a description without items offers no
    // best item to fall back on, so the call must fail.
    EXPECT_EQ(pclEmpty->bFindBestItem(nullptr, szItem, &clError), 0);
    EXPECT_EQ(clError.nGetUserErrorCode(), 17u);
    pclEmpty->nRelease();
    piEmpty->nExternalRelease();
}

}  // namespace
