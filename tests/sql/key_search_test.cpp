// Seeks, browses continued after a seek and filters on simple and composite keys, written as the
// WHERE text of a command (parameters shown as literals).
#include <gtest/gtest.h>

#include <cstring>

#include "host/runtime/sql_parse.h"
#include "key_search_fixture.h"
#include "sql/na_expression.h"
#include "statement/any_data.h"
#include "tests/statement/value_helpers.h"

using namespace pgntest;

namespace {

constexpr tavrin::CRuntimeItemDescription::STKey kPrimaire{.bKey = true, .bPrimary = true, .bUnique = true};
constexpr tavrin::CRuntimeItemDescription::STKey kDoublons{.bKey = true, .bDuplicates = true};
constexpr tavrin::CRuntimeItemDescription::STKey kComposee{
    .bKey = true, .bDuplicates = true, .bComposed = true};
const auto PREMIER = static_cast<eNA_PARSEDIRECTION>(0);
const auto SUIVANT = static_cast<eNA_PARSEDIRECTION>(2);
const auto PRECEDENT = static_cast<eNA_PARSEDIRECTION>(3);

// id: primary key; nom (10 characters) and age: keys with duplicates; NomAge: composite of both.
std::vector<STItemTest> vClient() {
    return {
        {L"id", NA_IT_I4, 4, kPrimaire, false, {}},
        {L"nom", NA_IT_TEXTE, 11, kDoublons, true, {}},
        {L"age", NA_IT_I4, 4, kDoublons, true, {}},
        {L"NomAge", NA_IT_BINAIRE, 14, kComposee, true, {L"nom", L"age"}},
        {L"prix", NA_IT_DECIMAL, 16, {}, true, {}, 5, 2},
    };
}

// A NomAge value as the runtime gives it: the name in its 10 bytes (cut to nNom), then the age's
// bytes.
CAny clNomAge(const char* pszNom, size_t nNom, const std::vector<unsigned char>& vAge) {
    std::vector<unsigned char> v(10, 0);
    memcpy(v.data(), pszNom, std::min<size_t>(strlen(pszNom), 10));
    v.resize(nNom);
    v.insert(v.end(), vAge.begin(), vAge.end());
    return clBinaire(v);
}

std::vector<unsigned char> vI4(int32_t n) {
    std::vector<unsigned char> v(4);
    memcpy(v.data(), &n, 4);
    return v;
}

// A C-allocated wide text as the runtime hands it over.
CAny clTexteC(const std::wstring& s) {
    CAny cl;
    cl.SetType(VG_PSTRW);
    cl->SetValue(s.c_str(), s.size() * sizeof(wchar_t));
    return cl;
}

class KeySearch : public ::testing::Test {
protected:
    KeySearch() : m_t(vClient()) {
        m_pclRecherche = new CNARecherche(m_t.m_pclConnexion);
        m_pclRecherche->AddRef();
    }
    ~KeySearch() override { m_pclRecherche->nRelease(); }

    // The seek's text, then the texts of the browses after (next) and before (previous) it.
    std::vector<std::wstring> vSeek(const wchar_t* pszItem, const CAny& cl, int bExacte) {
        EXPECT_TRUE(m_pclRecherche->bSetRecherche(m_t.m_pclRecord, m_t.piItem(pszItem), &cl, PREMIER, bExacte,
                                                  0, nullptr));
        return vTrois();
    }
    std::vector<std::wstring> vTrois() {
        std::vector<std::wstring> v{m_t.sWhere(m_pclRecherche)};
        m_pclRecherche->bSetContinueParcours(PREMIER);
        v.push_back(m_t.sWhere(m_pclRecherche));
        m_pclRecherche->bSetContinueParcours(SUIVANT);
        m_pclRecherche->bSetContinueParcours(PRECEDENT);
        v.push_back(m_t.sWhere(m_pclRecherche));
        return v;
    }
    std::wstring sFiltre(const wchar_t* pszItem, const CAny* pclInf, int bInf, const CAny* pclSup, int bSup) {
        auto* pclFiltre = new CNAFilter(m_t.m_pclConnexion);
        pclFiltre->AddRef();
        CNAError clErreur;
        if (!pclFiltre->bSetFilter(m_t.m_pclRecord, m_t.piItem(pszItem), pclInf, bInf, pclSup, bSup, nullptr,
                                   0, &clErreur)) {
            pclFiltre->nRelease();
            return L"<failed " + std::to_wstring(clErreur.nGetUserErrorCode()) + L">";
        }
        pclFiltre->ActivateFilter(1);
        auto* pcl = new CNARecherche(m_t.m_pclConnexion);
        pcl->AddRef();
        std::wstring s = m_t.sWhere(pcl, pclFiltre);
        pcl->nRelease();
        pclFiltre->nRelease();
        return s;
    }

    CTableTest m_t;
    CNARecherche* m_pclRecherche;
};

TEST_F(KeySearch, SeeksOnOneItem) {
    struct {
        const wchar_t* pszItem;
        CAny cl;
        int bExacte;
        std::vector<std::wstring> v;  // seek, after, before
    } const ast[] = {
        {L"id", clEntier(5), 1, {L"\"id\"=5", L"\"id\">5", L"\"id\"<5"}},
        // A nullable key: NULL sorts last, the rows after a value include the NULL rows.
        {L"age", clEntier(7), 1, {L"\"age\"=7", L"(\"age\">7 OR \"age\" IS NULL)", L"\"age\"<7"}},
        // A beginning: LIKE, and after it every text above the beginning that does not start with it.
        {L"nom",
         clTexte(L"ab"),
         0,
         {L"\"nom\" LIKE 'ab%'", L" NOT (\"nom\" LIKE 'ab%' ) AND (\"nom\">'ab' OR \"nom\" IS NULL)",
          L"\"nom\"<'ab'"}},
        {L"nom",
         clTexte(L"o'k"),
         1,
         {L"\"nom\"='o''k'", L"(\"nom\">'o''k' OR \"nom\" IS NULL)", L"\"nom\"<'o''k'"}},
    };
    for (const auto& st : ast) EXPECT_EQ(vSeek(st.pszItem, st.cl, st.bExacte), st.v) << st.pszItem;
}

// A value its 32-bit column cannot hold fails the seek with the conversion's error and leaves the
// search without condition and nothing found, after an exact seek on the item (whose leaves would
// take the new value in place) as after a generic one; the ends of the range are sought as any value.
TEST_F(KeySearch, AValueItsColumnCannotHoldFailsTheSeek) {
    struct {
        CAny cl;
        int bExacte;
        const wchar_t* pszWhere;  // nullptr: the seek fails
    } const ast[] = {
        {clFixed(VG_I8, int64_t{INT32_MAX}), 1, L"\"id\"=2147483647"},
        {clFixed(VG_I8, int64_t{INT32_MIN}), 1, L"\"id\"=-2147483648"},
        {clFixed(VG_I8, int64_t{INT32_MIN}), 0, L"\"id\"=-2147483648"},
        {clFixed(VG_I8, int64_t{5000000000}), 1, nullptr},
        {clFixed(VG_I8, int64_t{5000000000}), 0, nullptr},
        {clFixed(VG_I8, int64_t{INT32_MAX} + 1), 1, nullptr},
        {clFixed(VG_I8, int64_t{INT32_MIN} - 1), 1, nullptr},
    };
    for (int bAvantExacte : {1, 0}) {
        for (const auto& st : ast) {
            SCOPED_TRACE(testing::Message() << "after a seek " << (bAvantExacte ? "exact" : "generic")
                                            << ", value " << st.cl.nGetType() << (st.bExacte ? "" : " generic")
                                            << " " << (st.pszWhere ? st.pszWhere : L"(fails)"));
            const CAny clAvant = clEntier(5);
            ASSERT_TRUE(m_pclRecherche->bSetRecherche(m_t.m_pclRecord, m_t.piItem(L"id"), &clAvant, PREMIER,
                                                      bAvantExacte, 0, nullptr));
            CNAError clErreur;
            const int b = m_pclRecherche->bSetRecherche(m_t.m_pclRecord, m_t.piItem(L"id"), &st.cl, PREMIER,
                                                        st.bExacte, 0, &clErreur);
            if (st.pszWhere != nullptr) {
                EXPECT_EQ(b, 1);
                EXPECT_EQ(m_t.sWhere(m_pclRecherche), st.pszWhere);
                continue;
            }
            EXPECT_EQ(b, 0);
            EXPECT_EQ(clErreur.nGetUserErrorCode(), 53u);
            EXPECT_EQ(m_pclRecherche->nGetState(), 0);
            EXPECT_EQ(m_pclRecherche->bQTrouve(), 0);
            EXPECT_EQ(m_pclRecherche->pclGetBaseNoRef(), nullptr);
            EXPECT_EQ(m_pclRecherche->pclGetExpression(), nullptr);
        }
    }
}

// A bound its 32-bit column cannot hold fails the filter with the conversion's error, whether the
// other bound is given or not: the other alone would let through rows outside the bounds asked.
TEST_F(KeySearch, AFilterBoundItsColumnCannotHoldFailsTheFilter) {
    const CAny clTrop = clFixed(VG_I8, int64_t{5000000000});
    const CAny clTropBas = clFixed(VG_I8, int64_t{INT32_MIN} - 1);
    const CAny clMin = clFixed(VG_I8, int64_t{INT32_MIN});
    const CAny clMax = clFixed(VG_I8, int64_t{INT32_MAX});
    const CAny cl10 = clEntier(10);
    struct {
        const CAny* pclInf;
        const CAny* pclSup;
        const wchar_t* pszWhere;  // nullptr: the filter fails
    } const ast[] = {
        {&clMin, &clMax, L"\"id\">=-2147483648 AND \"id\"<=2147483647"},
        {&clTrop, &cl10, nullptr},
        {&cl10, &clTrop, nullptr},
        {&clTropBas, &cl10, nullptr},
        {&clTrop, nullptr, nullptr},
        {nullptr, &clTrop, nullptr},
        {&clTrop, &clTrop, nullptr},
    };
    for (const auto& st : ast) {
        SCOPED_TRACE(testing::Message() << (st.pszWhere ? st.pszWhere : L"(fails)"));
        auto* pclFiltre = new CNAFilter(m_t.m_pclConnexion);
        pclFiltre->AddRef();
        CNAError clErreur;
        const int b = pclFiltre->bSetFilter(m_t.m_pclRecord, m_t.piItem(L"id"), st.pclInf, 1, st.pclSup, 1,
                                            nullptr, 0, &clErreur);
        if (st.pszWhere != nullptr) {
            EXPECT_EQ(b, 1);
            pclFiltre->ActivateFilter(1);
            auto* pcl = new CNARecherche(m_t.m_pclConnexion);
            pcl->AddRef();
            EXPECT_EQ(m_t.sWhere(pcl, pclFiltre), st.pszWhere);
            pcl->nRelease();
        } else {
            EXPECT_EQ(b, 0);
            EXPECT_EQ(clErreur.nGetUserErrorCode(), 53u);
            EXPECT_EQ(pclFiltre->pclGetBaseNoRef(), nullptr);
        }
        pclFiltre->nRelease();
    }
}

TEST_F(KeySearch, SeeksOnACompositeKeyAreLexicographicRanges) {
    struct {
        CAny cl;
        int bExacte;
        std::vector<std::wstring> v;
    } const ast[] = {
        {clNomAge("ab", 10, vI4(7)),
         1,
         {L"\"nom\"='ab' AND \"age\"=7",
          L"(\"nom\">'ab' OR \"nom\" IS NULL) OR \"nom\"='ab' AND (\"age\">7 OR \"age\" IS NULL)",
          L"\"nom\"<'ab' OR \"nom\"='ab' AND \"age\"<7"}},
        // Only the beginning of the first component: a generic condition on it alone.
        {clNomAge("ab", 2, {}),
         0,
         {L"\"nom\" LIKE 'ab%'", L"(\"nom\">'ab' OR \"nom\" IS NULL) AND \"nom\" NOT LIKE 'ab%'",
          L"\"nom\"<'ab'"}},
        // The whole first component and no second: the second is not compared.
        {clNomAge("ab", 10, {}),
         0,
         {L"\"nom\" LIKE 'ab%'", L"(\"nom\">'ab' OR \"nom\" IS NULL) AND \"nom\" NOT LIKE 'ab%'",
          L"\"nom\"<'ab'"}},
    };
    for (const auto& st : ast) EXPECT_EQ(vSeek(L"NomAge", st.cl, st.bExacte), st.v);
}

// A condition added to a search joins the seek's own condition and the browse's conditions after
// and before it, and the seek is active again on it.
TEST_F(KeySearch, AConditionAddedJoinsTheSeekAndItsBrowses) {
    auto* pclAutre = new CNARecherche(m_t.m_pclConnexion);
    pclAutre->AddRef();
    const CAny cl7 = clEntier(7);
    ASSERT_TRUE(pclAutre->bSetRecherche(m_t.m_pclRecord, m_t.piItem(L"age"), &cl7, PREMIER, 1, 0, nullptr));
    CNAExpression* pclAge = pclAutre->pclGetBaseNoRef();
    struct {
        eNAOperator eJointure;
        std::vector<std::wstring> v;  // seek, after, before
    } const ast[] = {
        {NAOP_AND, {L"\"id\"=5 AND \"age\"=7", L"\"id\">5 AND \"age\"=7", L"\"id\"<5 AND \"age\"=7"}},
        {NAOP_OR, {L"\"id\"=5 OR \"age\"=7", L"\"id\">5 OR \"age\"=7", L"\"id\"<5 OR \"age\"=7"}},
    };
    const CAny cl5 = clEntier(5);
    for (const auto& st : ast) {
        ASSERT_TRUE(
            m_pclRecherche->bSetRecherche(m_t.m_pclRecord, m_t.piItem(L"id"), &cl5, PREMIER, 1, 0, nullptr));
        // Continuing, then inactive: the search is made active on its seek's condition.
        m_pclRecherche->bSetContinueParcours(PREMIER);
        m_pclRecherche->Desactivate();
        EXPECT_EQ(m_pclRecherche->bAddExpression(pclAge, st.eJointure), 1);
        EXPECT_EQ(m_pclRecherche->nGetState(), 1);
        EXPECT_EQ(m_pclRecherche->pclGetExpression(), m_pclRecherche->pclGetBaseNoRef());
        EXPECT_EQ(vTrois(), st.v) << st.eJointure;
        EXPECT_EQ(m_t.m_nParametres, 2);
    }

    // A search without a condition takes the one given, and no browse conditions.
    auto* pclVide = new CNARecherche(m_t.m_pclConnexion);
    pclVide->AddRef();
    EXPECT_EQ(pclVide->bAddExpression(pclAge, NAOP_AND), 1);
    EXPECT_EQ(pclVide->nGetState(), 1);
    EXPECT_EQ(m_t.sWhere(pclVide), L"\"age\"=7");
    EXPECT_EQ(pclVide->pclGetAfterNoRef(), nullptr);
    EXPECT_EQ(pclVide->pclGetBeforeNoRef(), nullptr);
    pclVide->nRelease();

    // An equality alone (no browse after or before it) stays so.
    m_t.Valeur(L"id", clEntier(3));
    ASSERT_TRUE(
        m_pclRecherche->bRechercheEnreg(m_t.m_pclRecord, m_t.piItem(L"nom"), PREMIER, 1, nullptr, nullptr));
    EXPECT_EQ(m_pclRecherche->bAddExpression(pclAge, NAOP_AND), 1);
    EXPECT_EQ(m_t.sWhere(m_pclRecherche), L"\"id\"=3 AND \"age\"=7");
    EXPECT_EQ(m_pclRecherche->pclGetAfterNoRef(), nullptr);
    EXPECT_EQ(m_pclRecherche->pclGetBeforeNoRef(), nullptr);

    // No condition, or an operator that joins nothing: refused, the search as it was.
    CNAExpression* pclBase = m_pclRecherche->pclGetBaseNoRef();
    m_pclRecherche->Desactivate();
    EXPECT_EQ(m_pclRecherche->bAddExpression(nullptr, NAOP_AND), 0);
    EXPECT_EQ(m_pclRecherche->bAddExpression(pclAge, NAOP_EGAL), 0);
    EXPECT_EQ(m_pclRecherche->pclGetBaseNoRef(), pclBase);
    EXPECT_EQ(m_pclRecherche->nGetState(), 0);
    pclAutre->nRelease();
}

TEST_F(KeySearch, SeekPositionedOnTheCurrentRecord) {
    m_t.Valeur(L"id", clEntier(3));
    m_t.Valeur(L"nom", clTexte(L"zz"));
    m_t.Valeur(L"age", clEntier(40));
    struct {
        const wchar_t* pszItem;
        std::wstring sApres;
    } const ast[] = {
        // The browse order of the item ends on the unique key, which decides the equality.
        {L"nom", L"(\"nom\">'zz' OR \"nom\" IS NULL) OR \"nom\"='zz' AND \"id\">3"},
        {L"NomAge",
         L"(\"nom\">'zz' OR \"nom\" IS NULL) OR \"nom\"='zz' AND ((\"age\">40 OR \"age\" IS NULL) OR "
         L"\"age\"=40 AND "
         L"\"id\">3 )"},
        {L"id", L"\"id\">3"},
    };
    for (const auto& st : ast) {
        ASSERT_TRUE(m_pclRecherche->bRechercheEnreg(m_t.m_pclRecord, m_t.piItem(st.pszItem), PREMIER, 0,
                                                    nullptr, nullptr));
        EXPECT_EQ(m_t.sWhere(m_pclRecherche), L"\"id\"=3") << st.pszItem;
        m_pclRecherche->bSetContinueParcours(PREMIER);
        EXPECT_EQ(m_t.sWhere(m_pclRecherche), st.sApres) << st.pszItem;
    }
    // Equality only: no browse conditions are built.
    ASSERT_TRUE(
        m_pclRecherche->bRechercheEnreg(m_t.m_pclRecord, m_t.piItem(L"nom"), PREMIER, 1, nullptr, nullptr));
    EXPECT_EQ(m_pclRecherche->pclGetAfterNoRef(), nullptr);
    EXPECT_EQ(m_t.sWhere(m_pclRecherche), L"\"id\"=3");
}

// A bound every value lies within writes nothing: the filter holds and selects every record (an
// empty text is the filter's own answer, not a failure).
TEST_F(KeySearch, FilterBoundsWithTheSmallestAndLargestMarkers) {
    const CAny clVide = clTexte(L"");
    const CAny clZero = clEntier(0);
    const CAny clMax = clEntier(2147483647);
    const CAny clMin = clEntier(-2147483647 - 1);
    const CAny clAb0 = clNomAge("ab", 10, {0});
    const CAny clAbFF = clNomAge("ab", 10, {0xFF});
    const CAny clAb5 = clNomAge("ab", 10, vI4(5));
    const CAny clCd9 = clNomAge("cd", 10, vI4(9));
    const CAny clM = clTexte(L"m");
    const CAny clMMax = clTexteC(std::wstring(L"m") + static_cast<wchar_t>(~0u));
    const CAny clMaxSeul = clTexteC(std::wstring(1, static_cast<wchar_t>(~0u)));
    struct {
        const wchar_t* pszItem;
        const CAny* pclInf;
        int bInf;
        const CAny* pclSup;
        int bSup;
        const wchar_t* pszTexte;
    } const ast[] = {
        // A composite bound ending on the smallest (lower) or largest (upper) marker leaves that
        // component free.
        {L"NomAge", &clAb0, 1, &clAbFF, 1, L"\"nom\">='ab' AND \"nom\"<='ab'"},
        {L"NomAge", &clAb5, 1, &clCd9, 0,
         L"(\"nom\">'ab' OR \"nom\"='ab' AND \"age\">=5 ) AND (\"nom\"<'cd' OR \"nom\"='cd' AND \"age\"<9 )"},
        // The largest text below a beginning: every text below it or starting with it.
        {L"nom", &clM, 1, &clMMax, 1, L"\"nom\">='m' AND (\"nom\"<'m' OR \"nom\" LIKE 'm%' )"},
        {L"nom", nullptr, 0, &clMaxSeul, 1, L""},
        {L"nom", &clVide, 1, nullptr, 0, L""},
        {L"nom", &clVide, 1, &clMaxSeul, 1, L""},
        {L"nom", &clVide, 1, &clM, 1, L"\"nom\"<='m'"},
        {L"nom", &clVide, 0, nullptr, 0, L"\"nom\">''"},
        // The smallest and largest numbers bound nothing; zero may stand for NULL in the engine.
        {L"age", &clZero, 1, &clMax, 1, L"(\"age\">=0 OR \"age\" IS NULL)"},
        {L"age", &clMin, 1, nullptr, 0, L""},
        {L"age", nullptr, 0, &clMax, 1, L""},
        {L"id", &clMin, 1, &clMax, 1, L""},
        {L"age", &clZero, 1, &clZero, 1, L"(\"age\"=0 OR \"age\" IS NULL)"},
        // One value with either end left out: nothing lies between.
        {L"age", &clZero, 0, &clZero, 1, L"0=1"},
        {L"id", &clMax, 1, &clMax, 0, L"0=1"},
        {L"nom", &clM, 0, &clM, 0, L"0=1"},
        {L"age", &clZero, 0, nullptr, 0, L"\"age\">0"},
        // The end of the other side is a value like any other; the largest text alone lies above
        // every text.
        {L"age", &clMax, 1, nullptr, 0, L"\"age\">=2147483647"},
        {L"age", &clMax, 0, nullptr, 0, L"\"age\">2147483647"},
        {L"age", nullptr, 0, &clMin, 1, L"\"age\"<=-2147483648"},
        {L"age", &clZero, 1, &clMin, 1, L"(\"age\">=0 OR \"age\" IS NULL) AND \"age\"<=-2147483648"},
        {L"nom", &clMaxSeul, 1, nullptr, 0, L"0=1"},
    };
    for (const auto& st : ast)
        EXPECT_EQ(sFiltre(st.pszItem, st.pclInf, st.bInf, st.pclSup, st.bSup), st.pszTexte)
            << st.pszItem << " " << (st.pclInf ? "lower " : "") << (st.pclSup ? "upper" : "");
}

// On a descending key the runtime gives the larger value first; each inclusion flag follows its value.
TEST(KeySearchFilters, DescendingKeysExchangeBoundsWithTheirInclusionFlags) {
    constexpr tavrin::CRuntimeItemDescription::STKey kDescendant{.bKey = true, .bDuplicates = true,
                                                                 .bDescending = true};
    CTableTest t({{L"id", NA_IT_I4, 4, kPrimaire, false, {}}, {L"rang", NA_IT_I4, 4, kDescendant, false, {}}});
    const CAny cl30 = clEntier(30);
    const CAny cl10 = clEntier(10);
    struct {
        int bPremierInclus;
        int bSecondInclus;
        const wchar_t* pszTexte;
    } const ast[] = {
        {1, 0, L"\"rang\">10 AND \"rang\"<=30"},
        {0, 1, L"\"rang\">=10 AND \"rang\"<30"},
        {1, 1, L"\"rang\">=10 AND \"rang\"<=30"},
    };
    for (const auto& st : ast) {
        auto* pclFiltre = new CNAFilter(t.m_pclConnexion);
        pclFiltre->AddRef();
        // In key order: from 30 down to 10.
        ASSERT_TRUE(pclFiltre->bSetFilter(t.m_pclRecord, t.piItem(L"rang"), &cl30, st.bPremierInclus, &cl10,
                                          st.bSecondInclus, nullptr, 0, nullptr));
        pclFiltre->ActivateFilter(1);
        auto* pcl = new CNARecherche(t.m_pclConnexion);
        pcl->AddRef();
        EXPECT_EQ(t.sWhere(pcl, pclFiltre), st.pszTexte) << st.bPremierInclus << st.bSecondInclus;
        pcl->nRelease();
        pclFiltre->nRelease();
    }
}

// A filter changed during a browse is a new filter: the browse must start again, or the rows of the
// old bounds come back. The filter's parameters are written into the browse's search, never into
// the filter, so only the bounds themselves can tell two filters apart.
TEST(KeySearchFilters, FiltersAreEqualOnlyWithTheSameItemBoundsAndFlags) {
    CTableTest t(vClient());
    const CAny cl10 = clEntier(10);
    const CAny cl20 = clEntier(20);
    const CAny cl30 = clEntier(30);
    const CAny cl40 = clEntier(40);
    const CAny clT20 = clTexte(L"20");
    auto* pclRequeteA = new tavrin::CRequeteSQL(L"id>5", TYPEREQUETE_AUTRE);
    pclRequeteA->TexteFiltre(L"id>5");
    auto* pclRequeteB = new tavrin::CRequeteSQL(L"id>5", TYPEREQUETE_AUTRE);
    pclRequeteB->TexteFiltre(L"id>5");
    auto* pclRequeteC = new tavrin::CRequeteSQL(L"id>6", TYPEREQUETE_AUTRE);
    pclRequeteC->TexteFiltre(L"id>6");
    struct STFiltre {
        const wchar_t* pszItem;
        const CAny* pclInf;
        int bInf;
        const CAny* pclSup;
        int bSup;
        ISQLParserInformation* piCondition = nullptr;
    };
    const STFiltre stReference{L"age", &cl10, 1, &cl20, 1};
    struct {
        STFiltre st;
        int bEgal;
        const char* pszCas;
    } const ast[] = {
        {{L"age", &cl10, 1, &cl20, 1}, 1, "the same bounds"},
        {{L"age", &cl30, 1, &cl40, 1}, 0, "other bounds"},
        {{L"age", &cl10, 1, &cl30, 1}, 0, "another upper bound"},
        {{L"age", &cl10, 0, &cl20, 1}, 0, "lower bound excluded"},
        {{L"age", &cl10, 1, &cl20, 0}, 0, "upper bound excluded"},
        {{L"age", &cl10, 1, nullptr, 0}, 0, "no upper bound"},
        {{L"age", &cl10, 1, &clT20, 1}, 0, "a bound of another type"},
        {{L"id", &cl10, 1, &cl20, 1}, 0, "another item"},
        {{L"age", &cl10, 1, &cl20, 1, pclRequeteA}, 0, "with a condition"},
    };
    auto pclFiltre = [&](const STFiltre& st) {
        auto* pcl = new CNAFilter(t.m_pclConnexion);
        pcl->AddRef();
        EXPECT_TRUE(pcl->bSetFilter(t.m_pclRecord, t.piItem(st.pszItem), st.pclInf, st.bInf, st.pclSup, st.bSup,
                                    st.piCondition, 0, nullptr));
        pcl->ActivateFilter(1);
        return pcl;
    };
    CNAFilter* pclReference = pclFiltre(stReference);
    // The browse writes the kept filter's text once, as it does when it starts.
    auto* pclRecherche = new CNARecherche(t.m_pclConnexion);
    pclRecherche->AddRef();
    EXPECT_EQ(t.sWhere(pclRecherche, pclReference), L"\"age\">=10 AND \"age\"<=20");
    CNAFilterSave clAuDebut(pclReference);
    for (const auto& st : ast) {
        CNAFilter* pcl = pclFiltre(st.st);
        EXPECT_EQ(CNAFilter::g_bEqualsFilter(pclReference, pcl), st.bEgal) << st.pszCas;
        EXPECT_EQ(clAuDebut.bFilterEquals(pcl), st.bEgal) << st.pszCas;
        // Its clone is the same filter.
        auto* pclClone = pcl->pclCloneFilter();
        pclClone->AddRef();
        EXPECT_EQ(CNAFilter::g_bEqualsFilter(pcl, pclClone), 1) << st.pszCas;
        pclClone->nRelease();
        pcl->nRelease();
    }
    // Conditions: one text is one condition, whichever parse carries it.
    STFiltre stA{L"age", &cl10, 1, &cl20, 1, pclRequeteA};
    STFiltre stB = stA;
    stB.piCondition = pclRequeteB;
    STFiltre stC = stA;
    stC.piCondition = pclRequeteC;
    CNAFilter* pclA = pclFiltre(stA);
    CNAFilter* pclB = pclFiltre(stB);
    CNAFilter* pclC = pclFiltre(stC);
    EXPECT_EQ(CNAFilter::g_bEqualsFilter(pclA, pclB), 1);
    EXPECT_EQ(CNAFilter::g_bEqualsFilter(pclA, pclC), 0);
    for (CNAFilter* pcl : {pclA, pclB, pclC, pclReference}) pcl->nRelease();
    pclRecherche->nRelease();
    for (auto* pcl : {pclRequeteA, pclRequeteB, pclRequeteC}) pcl->Release();
}

TEST(KeySearchValues, CompositeValueSplitIntoComponents) {
    CTableTest t(vClient());
    const std::vector<CNAColumn*> tab{t.pclColonne(L"nom"), t.pclColonne(L"age")};
    struct {
        CAny cl;
        int bPartiel;
        int nMarque;
        std::vector<std::wstring> v;
    } const ast[] = {
        {clNomAge("ab", 10, vI4(7)), 0, 0, {L"ab", L"7"}},
        {clNomAge("abcdefghij", 10, vI4(-3)), 0, 0, {L"abcdefghij", L"-3"}},
        {clNomAge("ab", 4, {}), 0, 0, {L"ab"}},
        // A number cut short is not part of the value, unless it is a marker.
        {clNomAge("ab", 10, {7, 0}), 0, 0, {L"ab"}},
        {clNomAge("ab", 10, {0xFF}), 1, 2, {L"ab", L"2147483647"}},
        {clNomAge("ab", 10, {0}), 1, 1, {L"ab", L"-2147483648"}},
        {clNomAge("ab", 10, {0xFF}), 0, 0, {L"ab"}},
    };
    for (const auto& st : ast) {
        std::vector<CAny> tabValeurs;
        EXPECT_EQ(CNARecherche::_GetComponentValue(st.cl, tab, st.bPartiel, &tabValeurs), st.nMarque);
        std::vector<std::wstring> v;
        for (const CAny& cl : tabValeurs) {
            CXYString<wchar_t> s;
            cl.__nFillString(s, nullptr);
            v.emplace_back(s.pszGet());
        }
        EXPECT_EQ(v, st.v) << st.v.front();
    }
}

TEST(KeySearchValues, SmallestAndLargestValueOfEachType) {
    CTableTest t(vClient());
    struct {
        uint16_t wType;
        const wchar_t* pszMin;
        const wchar_t* pszMax;
    } const ast[] = {
        {VG_UI1, L"0", L"255"},
        {VG_I2, L"-32768", L"32767"},
        {VG_I8, L"-9223372036854775808", L"9223372036854775807"},
        {VG_UI8, L"0", L"18446744073709551615"},
        {VG_DATEW, L"", L"30001231"},
        {VG_TIMEA, L"0000", L"235959999"},
        // The currency's real ends: a lower end of 0 would leave every negative amount out.
        {VG_CY, L"-604462909807314587.353088", L"604462909807314587.353087"},
    };
    for (const auto& st : ast) {
        CAny cl;
        cl.SetType(st.wType);
        CNARecherche::s_SetAnyToMin(&cl);
        CXYString<wchar_t> s;
        cl.__nFillString(s, nullptr);
        EXPECT_STREQ(s.pszGet(), st.pszMin) << st.wType;
        CNARecherche::s_SetAnyToMax(&cl);
        cl.__nFillString(s, nullptr);
        EXPECT_STREQ(s.pszGet(), st.pszMax) << st.wType;
    }
    // A decimal's end values are those of its own precision and scale: the engine's marker test
    // recognises them.
    CAny cl;
    cl.SetType(VG_DECIMAL);
    any_data::piGetDecimal(cl)->nSetPrecisionEchelle(5, 2);
    CNARecherche::s_SetAnyToMax(&cl);
    CXYString<wchar_t> s;
    cl.__nFillString(s, nullptr);
    EXPECT_STREQ(s.pszGet(), L"999.99");
    EXPECT_EQ(eCheckValue(&cl), 2);
    CNARecherche::s_SetAnyToMin(&cl);
    cl.__nFillString(s, nullptr);
    EXPECT_STREQ(s.pszGet(), L"-999.99");
    EXPECT_EQ(eCheckValue(&cl), 1);
}

}  // namespace

namespace {

// The module driver's factories, counted: the back end's own kinds of values and parameters are the
// ones a search writes.
class CCompteDriver final : public CNADriver {
public:
    CCompteDriver() : m_pclAvant(s_pclDriver) { s_pclDriver = this; }
    ~CCompteDriver() override { s_pclDriver = m_pclAvant; }
    CCompteDriver(const CCompteDriver&) = delete;
    CCompteDriver& operator=(const CCompteDriver&) = delete;

    CNAConvertVariant* pclAllocVariant(CNAError* pclError, CNAConnectionDescription* pclConnexion) override {
        ++m_nVariants;
        return CNADriver::pclAllocVariant(pclError, pclConnexion);
    }
    CNAParameter* pclAllocParameter(CNAConvertVariant* pclVariant, uint64_t nPosition, unsigned nFlags,
                                    const wchar_t* pszNom) override {
        ++m_nParametres;
        return CNADriver::pclAllocParameter(pclVariant, nPosition, nFlags, pszNom);
    }
    CNACommand* pclAllocCommand(CNAConnectionDescription* pclConnexion) const override {
        ++m_nCommandes;
        return CNADriver::pclAllocCommand(pclConnexion);
    }

    int m_nVariants = 0;
    int m_nParametres = 0;
    mutable int m_nCommandes = 0;

private:
    CNADriver* m_pclAvant;
};

TEST_F(KeySearch, ValuesAndParametersComeFromTheDriversFactories) {
    CCompteDriver clDriver;
    EXPECT_EQ(vSeek(L"NomAge", clNomAge("ab", 10, vI4(7)), 1).front(), L"\"nom\"='ab' AND \"age\"=7");
    // One value per leaf of the three conditions and one per parameter written; one parameter per
    // value written by the last build.
    EXPECT_GE(clDriver.m_nVariants, 6 + 2);
    EXPECT_GE(clDriver.m_nParametres, 2 + 3 + 2);
    EXPECT_EQ(m_t.m_nParametres, 3);
}

}  // namespace
