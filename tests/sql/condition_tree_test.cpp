// Condition trees written as WHERE text: parentheses by the parent operator, constant parts folded
// away, NOT around its child; leaves here are constants and raw conditions of parsed queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/runtime/sql_parse.h"
#include "sql/column_null_value_excluded.h"
#include "sql/na_command.h"
#include "sql/na_expression.h"
#include "sql/na_recherche.h"
#include "statement/convert_variant.h"
#include "toolkit/xy_string.h"
#include "values/any.h"

namespace {

// Fixture that builds small condition trees and reads back the text they write. Brut, Constante
// and Op make the nodes through one factory expression, and each node passes through Tenu so the
// fixture holds a reference to it. sEcrit then writes a tree into a new command and returns the
// result. Writing can change the operators of the nodes, so a test that checks an operator
// afterwards has to call sEcrit first.
class ConditionTree : public ::testing::Test {
protected:
    // Expressions are given back before the queries, because Brut builds its leaves over those
    // queries. In this order it does not matter whether a leaf keeps a reference of its own on its
    // query.
    void TearDown() override {
        for (CNAExpression* pcl : m_tabTenus) pcl->nRelease();
        for (tavrin::CRequeteSQL* pcl : m_tabRequetes) pcl->Release();
    }

    // Keeps a reference for the test's length.
    CNAExpression* Tenu(CNAExpression* pcl) {
        // This reference is the fixture's own, beside whatever a parent node takes on its
        // children. It is matched by exactly one nRelease in TearDown, so a test never releases a
        // node itself.
        pcl->AddRef();
        m_tabTenus.push_back(pcl);
        return pcl;
    }
    // Makes a leaf holding a condition as plain text. No AddRef is done on the query: the Release
    // in TearDown gives back the reference it was created with.
    CNAExpression* Brut(const wchar_t* pszCondition) {
        auto* pclRequete = new tavrin::CRequeteSQL(pszCondition, TYPEREQUETE_AUTRE);
        pclRequete->TexteFiltre(pszCondition);
        m_tabRequetes.push_back(pclRequete);
        return Tenu(m_clFabrique.pclAllocExpression(pclRequete, 0));
    }
    // A constant leaf is an empty expression whose operator alone carries the value, NAOP_VRAI or
    // NAOP_FAUX; it has no operand.
    CNAExpression* Constante(eNAOperator e) {
        CNAExpression* pcl = Tenu(m_clFabrique.pclAllocExpression());
        pcl->SetOperator(e);
        return pcl;
    }
    // For NAOP_NOT the single child goes in pclA and pclB is null.
    CNAExpression* Op(eNAOperator e, CNAExpression* pclA, CNAExpression* pclB) {
        return Tenu(m_clFabrique.pclAllocExpression(e, pclA, pclB, 0));
    }

    // The text the tree appends after "W:", whether it folded, and the node's operator afterwards.
    std::wstring sEcrit(CNAExpression* pcl, int* pbPlie = nullptr) {
        // A new command for each call keeps one writing from adding to another. The prefix "W:"
        // shows that the tree appends to existing text, and a tree that folds completely must
        // leave exactly "W:" behind.
        auto* pclCommande = new CNACommand(nullptr);
        pclCommande->AddRef();
        pclCommande->bComplete(L"W:");
        // Neither 0 nor 1, so a writing that never set the flag would show up in the comparison.
        int bPlie = -1;
        // NAOP_VIDE as parent operator means the root stands under nothing and needs no
        // parentheses. EXPECT is used because the ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(pcl->bGetSQL(pclCommande, NAOP_VIDE, nullptr, &bPlie, nullptr, nullptr));
        if (pbPlie) *pbPlie = bPlie;
        // Copied into a string before the release, since the pointer belongs to the command.
        std::wstring s = pclCommande->pszGetOriginalSQL();
        pclCommande->nRelease();
        return s;
    }

    // Used only to call the allocation methods. It is a plain member, so it must not go into
    // m_tabTenus, where TearDown would release it.
    CNAExpression m_clFabrique;
    // One entry for each reference owed, so a node held twice is rightly released twice.
    std::vector<CNAExpression*> m_tabTenus;
    std::vector<tavrin::CRequeteSQL*> m_tabRequetes;
};

TEST_F(ConditionTree, ParenthesesFollowTheParentOperator) {
    CNAExpression* pclOu = Op(NAOP_OR, Brut(L"b=2"), Brut(L"c=3"));
    // AND binds tighter than OR in SQL: without the parentheses the text would read as (a=1 AND
    // b=2) OR c=3.
    EXPECT_EQ(sEcrit(Op(NAOP_AND, Brut(L"a=1"), pclOu)), L"W:a=1 AND (b=2 OR c=3)");
    // The same operator in parent and child needs no parentheses, as grouping does not change the
    // result of OR.
    EXPECT_EQ(sEcrit(Op(NAOP_OR, Brut(L"a=1"), Op(NAOP_OR, Brut(L"b=2"), Brut(L"c=3")))), L"W:a=1 OR b=2 OR c=3");
    // The operator's text is " NOT " with its own spaces, which explains the space right after
    // "W:".
    EXPECT_EQ(sEcrit(Op(NAOP_NOT, Brut(L"a=1"), nullptr)), L"W: NOT (a=1)");
}

// The neutral constant (true under AND, false under OR) drops out together with the operator text.
// The deciding one (false under AND, true under OR) folds the whole node, even when a raw
// condition stands to its left: a=1 AND false must leave "W:" with no trace of a=1.
TEST_F(ConditionTree, ConstantChildrenFold) {
    struct {
        eNAOperator eRacine;
        eNAOperator eGauche;  // NAOP_SQL: a raw condition
        eNAOperator eDroite;
        const wchar_t* pszTexte;
        int bPlie;
        // A folded node takes the constant as its operator. A node that only lost one child keeps
        // its own: a=1 AND true writes a=1 and is still NAOP_AND.
        eNAOperator eApres;
    } const ast[] = {
        {NAOP_AND, NAOP_VRAI, NAOP_VRAI, L"W:", 1, NAOP_VRAI},
        {NAOP_AND, NAOP_SQL, NAOP_VRAI, L"W:a=1", 0, NAOP_AND},
        {NAOP_AND, NAOP_VRAI, NAOP_SQL, L"W:a=1", 0, NAOP_AND},
        {NAOP_AND, NAOP_SQL, NAOP_FAUX, L"W:", 1, NAOP_FAUX},
        {NAOP_OR, NAOP_FAUX, NAOP_SQL, L"W:a=1", 0, NAOP_OR},
        {NAOP_OR, NAOP_SQL, NAOP_VRAI, L"W:", 1, NAOP_VRAI},
        {NAOP_OR, NAOP_FAUX, NAOP_FAUX, L"W:", 1, NAOP_FAUX},
    };
    for (const auto& st : ast) {
        // Leaves are made anew for every row, because a writing may change the nodes it goes
        // through.
        auto Fils = [&](eNAOperator e) { return e == NAOP_SQL ? Brut(L"a=1") : Constante(e); };
        CNAExpression* pcl = Op(st.eRacine, Fils(st.eGauche), Fils(st.eDroite));
        int bPlie = -1;
        // This call does the writing, so it has to come before the checks of bPlie and of the
        // operator.
        EXPECT_EQ(sEcrit(pcl, &bPlie), st.pszTexte) << st.eRacine << " " << st.eGauche << " " << st.eDroite;
        EXPECT_EQ(bPlie, st.bPlie) << st.eRacine << " " << st.eGauche << " " << st.eDroite;
        EXPECT_EQ(pcl->eGetOperator(), st.eApres) << st.eRacine << " " << st.eGauche << " " << st.eDroite;
    }
}

TEST_F(ConditionTree, ATreeOfTrueLeavesLeavesTheTextAsItWas) {
    // Folding works upwards: true OR a=1 becomes true, true AND true becomes true, and the root
    // then joins two true children and folds as well.
    CNAExpression* pcl =
        Op(NAOP_AND, Op(NAOP_OR, Constante(NAOP_VRAI), Brut(L"a=1")), Op(NAOP_AND, Constante(NAOP_VRAI), Constante(NAOP_VRAI)));
    // Starts at the opposite of the expected value.
    int bPlie = 0;
    EXPECT_EQ(sEcrit(pcl, &bPlie), L"W:");
    EXPECT_EQ(bPlie, 1);
}

TEST_F(ConditionTree, NotOfAConstantIsTheOtherConstant) {
    // NOT false becomes true, which is neutral under AND, so neither NOT nor AND reaches the text.
    CNAExpression* pcl = Op(NAOP_AND, Brut(L"a=1"), Op(NAOP_NOT, Constante(NAOP_FAUX), nullptr));
    EXPECT_EQ(sEcrit(pcl), L"W:a=1");
}

TEST_F(ConditionTree, ConstantLeavesWrittenAlone) {
    // A constant leaf written by itself (not under AND/OR) is its literal condition.
    EXPECT_EQ(sEcrit(Constante(NAOP_FAUX)), L"W:0=1");
    EXPECT_EQ(sEcrit(Constante(NAOP_VRAI)), L"W:1=1");
}

// Comparisons that every row satisfies: "greater or equal to the empty text", "less or equal to a
// text that starts with the widest character" (the runtime's end of range) and, NULL sorting last,
// "less or equal to NULL".
TEST(ConditionOperators, ComparisonsTrueForEveryRow) {
    auto clTexte = [](uint16_t wType, const std::wstring& s) {
        CAny cl;
        cl.SetType(VG_DSTRW);
        // The length is given in bytes, without the terminator: "zzz" counts as 3 *
        // sizeof(wchar_t).
        cl->SetValue(s.c_str(), s.size() * sizeof(wchar_t));
        if (wType != VG_DSTRW) cl.__nCastTo(wType, nullptr, 0);
        return cl;
    };
    // Typed first and then set to null, so this is a NULL of a text type.
    CAny clNull;
    clNull.SetType(VG_DSTRW);
    clNull.SetNull();
    // The count comes first in this constructor: one character, XYSTR_MARQUEUR_W.
    const std::wstring sMax(1, XYSTR_MARQUEUR_W);
    struct {
        eNAOperator e;
        CAny cl;
        int bVrai;
        const char* pszCas;
    } const ast[] = {
        {NAOP_INFEGAL, clTexte(VG_DSTRW, sMax + L"z"), 1, "wide text from the widest character"},
        {NAOP_INFEGAL, clTexte(VG_PSTRW, sMax), 1, "C wide text of the widest character"},
        {NAOP_INFEGAL, clTexte(VG_DSTRW, L"z" + sMax), 0, "widest character not first"},
        {NAOP_INFEGAL, clTexte(VG_DSTRW, L"zzz"), 0, "plain text"},
        {NAOP_SUPEGAL, clTexte(VG_DSTRW, L""), 1, "empty text"},
        {NAOP_SUPEGAL, clTexte(VG_DSTRW, sMax), 0, "greater or equal to the widest"},
        {NAOP_INFEGAL, clNull, 1, "NULL sorts last"},
        {NAOP_SUPEGAL, clNull, 0, "NULL sorts last"},
    };
    // The value and the operator decide together: the widest character makes "less or equal" true
    // for every row but not "greater or equal", and the empty text does the reverse job.
    for (const auto& st : ast)
        EXPECT_EQ(CNAExpression::s_bExpressionTrue(st.e, nullptr, &st.cl), st.bVrai) << st.pszCas;
}

TEST(ConditionOperators, TextsAndCodes) {
    struct {
        eNAOperator e;
        const wchar_t* psz;
        eOPEXPRESSION eCode;
        // The operator after swapping the two operands, not the logical negation: a > b is b < a,
        // so NAOP_SUP gives NAOP_INF and not NAOP_INFEGAL. Symmetric operators such as = and <>
        // give themselves.
        eNAOperator eInverse;
    } const ast[] = {
        {NAOP_VIDE, L"", OPEXP_AUCUN, NAOP_VIDE},          {NAOP_OR, L" OR ", OPEXP_AUCUN, NAOP_OR},
        {NAOP_AND, L" AND ", OPEXP_AUCUN, NAOP_AND},       {NAOP_NOT, L" NOT ", OPEXP_AUCUN, NAOP_NOT},
        {NAOP_EGAL, L"=", OPEXP_EGAL, NAOP_EGAL},          {NAOP_SUP, L">", OPEXP_SUPERIEUR, NAOP_INF},
        {NAOP_INF, L"<", OPEXP_INFERIEUR, NAOP_SUP},       {NAOP_SUPEGAL, L">=", OPEXP_SUPERIEUR_EGAL, NAOP_INFEGAL},
        {NAOP_INFEGAL, L"<=", OPEXP_INFERIEUR_EGAL, NAOP_SUPEGAL}, {NAOP_FAUX, L"0=1", OPEXP_AUCUN, NAOP_FAUX},
        {NAOP_VRAI, L"1=1", OPEXP_AUCUN, NAOP_VRAI},       {NAOP_DIFFERENT, L"<>", OPEXP_DIFFERENT, NAOP_DIFFERENT},
        {NAOP_ISNULL, L" IS NULL", OPEXP_EST_NULL, NAOP_ISNULL}, {NAOP_ISNOTNULL, L"IS NOT NULL", OPEXP_AUCUN, NAOP_ISNOTNULL},
    };
    for (const auto& st : ast) {
        // Wrapped in a string so that the characters are compared, not the pointers.
        EXPECT_EQ(std::wstring(CNAExpression::s_pszDumpOp(st.e)), st.psz) << st.e;
        EXPECT_EQ(CNAExpression::Convert_eNAOperator_To_eOPEXPRESSION(st.e), st.eCode) << st.e;
        EXPECT_EQ(CNAExpression::s_eInvertOperator(st.e), st.eInverse) << st.e;
    }
}

TEST(ConditionSearch, FilterOfARawConditionWritesItAsTheWhereText) {
    auto* pclRequete = new tavrin::CRequeteSQL(L"x>5", TYPEREQUETE_AUTRE);
    pclRequete->TexteFiltre(L"x>5");
    auto* pclFiltre = new CNAFilter(nullptr);
    pclFiltre->AddRef();
    ASSERT_TRUE(pclFiltre->bSetFilter(nullptr, nullptr, nullptr, 0, nullptr, 0, pclRequete, 0, nullptr));
    // The condition is written only while the filter is active, so setting it is not enough.
    pclFiltre->ActivateFilter(1);
    auto* pclRecherche = new CNARecherche(nullptr);
    pclRecherche->AddRef();
    auto* pclCommande = new CNACommand(nullptr);
    pclCommande->AddRef();
    // Text put there beforehand shows that the search replaces what the command holds, whereas an
    // expression appends to it.
    pclCommande->bComplete(L"old text");
    ASSERT_TRUE(pclRecherche->bGetSQL(pclCommande, pclFiltre, nullptr, nullptr));
    EXPECT_EQ(std::wstring(pclCommande->pszGetOriginalSQL()), L"x>5");
    // An inactive filter and an inactive search write nothing.
    pclFiltre->ActivateFilter(0);
    // Having nothing to write still counts as success, and the earlier x>5 must be gone.
    ASSERT_TRUE(pclRecherche->bGetSQL(pclCommande, pclFiltre, nullptr, nullptr));
    EXPECT_TRUE(pclCommande->bIsEmpty());
    // Saved filters compare by their active state first.
    CNAFilterSave clSauve(pclFiltre);
    // The save was taken from an inactive filter, which equals having no filter at all.
    EXPECT_EQ(clSauve.bFilterEquals(nullptr), 1);
    pclFiltre->ActivateFilter(1);
    // Only the active state has changed since the save, and that is enough to make them differ.
    EXPECT_EQ(clSauve.bFilterEquals(pclFiltre), 0);
    // Activated again, the filter writes its condition again.
    ASSERT_TRUE(pclRecherche->bGetSQL(pclCommande, pclFiltre, nullptr, nullptr));
    EXPECT_EQ(std::wstring(pclCommande->pszGetOriginalSQL()), L"x>5");
    // Taking the save again picks up the active state, so the two match.
    clSauve.SetFilter(pclFiltre);
    EXPECT_EQ(clSauve.bFilterEquals(pclFiltre), 1);
    pclCommande->nRelease();
    pclRecherche->nRelease();
    pclFiltre->nRelease();
    pclRequete->Release();
}

// A leaf whose last writing left the NULL rows it selected.
class CFeuilleEcrite : public CNAExpression {
public:
    // Fills the inherited member directly, which gives the state to be cleared without running a
    // real writing.
    void LaisseLignesNull() { m_pclNullValues = new CColumnNullValueExcluded(); }
};

// A leaf made a leaf again takes the operator and flags given, whatever a writing folded it to
// since, and the value given: kept with its references when it is the one held, else exchanged.
// The NULL rows a writing left go, on the same value as on another.
TEST(ConditionLeaf, MadeALeafAgainTakesWhatItIsGiven) {
    struct {
        eNAOperator ePlie;  // what a writing left in the leaf
        eNAOperator eNouveau;
        uint32_t dwFlags;
        // True hands the leaf the value it already holds, false hands it another one.
        bool bMemeValeur;
        bool bLignesNull;
    } const ast[] = {
        {NAOP_VRAI, NAOP_SUP, 0, true, false},
        {NAOP_FAUX, NAOP_INF, CNAExpression::FLAG_GENERIQUE, true, false},
        {NAOP_DIFFERENT, NAOP_EGAL, 0, false, false},
        {NAOP_SUP, NAOP_SUP, CNAExpression::FLAG_ENREG, true, false},
        // A generic search on a component: without a text column the flags stay as given.
        {NAOP_VRAI, NAOP_EGAL, CNAExpression::FLAG_GENERIQUE | CNAExpression::FLAG_COMPOSANTE, true, false},
        {NAOP_SUP, NAOP_EGAL, CNAExpression::FLAG_COMPOSANTE, true, false},
        {NAOP_VRAI, NAOP_INF, 0, true, true},
        {NAOP_SUP, NAOP_EGAL, CNAExpression::FLAG_GENERIQUE | CNAExpression::FLAG_COMPOSANTE, true, true},
        {NAOP_FAUX, NAOP_SUP, CNAExpression::FLAG_ENREG, false, true},
    };
    for (const auto& st : ast) {
        SCOPED_TRACE(static_cast<int>(st.eNouveau));
        SCOPED_TRACE(st.bLignesNull);
        auto* pclValeur = new CNAConvertVariant(nullptr);
        // The test's own reference, so each value counts 1 when no leaf holds it.
        pclValeur->AddRef();
        auto* pclAutre = new CNAConvertVariant(nullptr);
        pclAutre->AddRef();
        auto* pcl = new CFeuilleEcrite();
        pcl->InitExpression(NAOP_EGAL, nullptr, pclValeur, 0);
        pcl->AddRef();
        // Stands in for a folding: the operator changes while value and flags stay.
        pcl->SetOperator(st.ePlie);
        if (st.bLignesNull) pcl->LaisseLignesNull();
        CNAConvertVariant* pclDonnee = st.bMemeValeur ? pclValeur : pclAutre;
        pcl->ResetAsLeaf(st.eNouveau, nullptr, pclDonnee, st.dwFlags);
        EXPECT_EQ(pcl->eGetOperator(), st.eNouveau);
        EXPECT_EQ(pcl->dwGetFlags(), st.dwFlags);
        EXPECT_EQ(pcl->pclGetValueNoRef(), pclDonnee);
        EXPECT_EQ(pcl->pclGetNullValuesNoRef(), nullptr);
        // Same value: the test's reference plus the leaf's make 2, and the other value stays at 1.
        // Exchanged: the old value falls back to 1 and the new one rises to 2.
        EXPECT_EQ(pclValeur->nGetRefCount(), st.bMemeValeur ? 2 : 1);
        EXPECT_EQ(pclAutre->nGetRefCount(), st.bMemeValeur ? 1 : 2);
        // The leaf gives back the one reference it held. A count still at 2 afterwards would mean
        // ResetAsLeaf took one too many.
        pcl->nRelease();
        EXPECT_EQ(pclValeur->nGetRefCount(), 1);
        EXPECT_EQ(pclAutre->nGetRefCount(), 1);
        pclValeur->nRelease();
        pclAutre->nRelease();
    }
}

TEST(ConditionSearch, BrowseStatesAlternate) {
    auto* pcl = new CNARecherche(nullptr);
    pcl->AddRef();
    // The directions are built from their numbers. In state 2, reached below, the first is refused
    // and the second accepted, until bReviensParcoursPrecedent brings the state back to 1.
    const auto eSuivant = static_cast<eNA_PARSEDIRECTION>(2);
    const auto eCourant = static_cast<eNA_PARSEDIRECTION>(4);
    EXPECT_EQ(pcl->bQTrouve(), 0);
    pcl->Cancel();
    EXPECT_EQ(pcl->bQTrouve(), 1);
    pcl->Activate();
    EXPECT_EQ(pcl->bPeutContinuerParcours(eSuivant), 1);
    pcl->bSetContinueParcours(eSuivant);
    EXPECT_EQ(pcl->nGetState(), 2);
    EXPECT_EQ(pcl->bPeutContinuerParcours(eSuivant), 0);
    EXPECT_EQ(pcl->bPeutContinuerParcours(eCourant), 1);
    pcl->bReviensParcoursPrecedent(eCourant);
    EXPECT_EQ(pcl->nGetState(), 1);
    pcl->Desactivate();
    EXPECT_EQ(pcl->nGetState(), 0);
    // A search in state 0 equals no search, just as an inactive saved filter equals null.
    EXPECT_EQ(CNARecherche::g_bEqualsSearch(pcl, nullptr), 1);
    pcl->nRelease();
}

}  // namespace
