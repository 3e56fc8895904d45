// Runtime queries translated into server SQL: golden texts of whole commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/runtime/runtime_description.h"
#include "driver/na_error.h"
#include "host/runtime/sql_parse.h"
#include "sql/na_command.h"
#include "sql/sql_parser_info.h"
#include "sql_fixtures.h"

using pgntest::CConnexionLitterale;
using tavrin::CRuntimeDataSourceDescription;
using tavrin::CRuntimeItemDescription;
using tavrin::CExpressionSQL;
using tavrin::CRequeteSQL;
using tavrin::STValeurSQL;

namespace {

class QueryTranslation : public ::testing::Test {
protected:
    void SetUp() override {
        m_pclConnexion = new CConnexionLitterale;
        m_pclConnexion->AddRef();
        m_pclClient = new CRuntimeDataSourceDescription(L"CLIENT", L"public.client");
        Rubrique(L"Nom", NA_IT_TEXTE, 30);
        Rubrique(L"Prenom", NA_IT_TEXTE, 30);
        Rubrique(L"Ville", NA_IT_TEXTE, 30);
        Rubrique(L"Age", NA_IT_I4, 4);
        Rubrique(L"Naissance", NA_IT_DATE8, 8);
        CRuntimeItemDescription::STKey stCle;
        stCle.bKey = true;
        stCle.bPrimary = true;
        Rubrique(L"Id", NA_IT_I4, 4)->SetKey(stCle, 0);
    }
    CRuntimeItemDescription* Rubrique(const wchar_t* pszNom, eNA_ITEMTYPE eType, int nTaille) {
        auto* pi = new CRuntimeItemDescription(pszNom, eType, nTaille);
        m_pclClient->AddItem(pi);
        m_tabRubriques.push_back(pi);
        return pi;
    }
    void TearDown() override {
        if (m_pclInfo) m_pclInfo->nRelease();
        if (m_pclRequete) m_pclRequete->Release();
        m_pclConnexion->nRelease();
        // Every reference the translation took is given back.
        EXPECT_EQ(m_pclClient->nGetRefCount(), 1);
        for (CRuntimeItemDescription* pi : m_tabRubriques) {
            EXPECT_EQ(pi->nGetRefCount(), 2) << pi->pszGetName();
            pi->nExternalRelease();
        }
        m_pclClient->nExternalRelease();
    }

    CRequeteSQL* Requete(const std::wstring& s, eTYPEREQUETE e = TYPEREQUETE_SELECT) {
        m_pclRequete = new CRequeteSQL(s, e);
        m_pclRequete->Description(L"CLIENT", m_pclClient);
        for (CRuntimeItemDescription* pi : m_tabRubriques)
            m_pclRequete->DescriptionRubrique(L"CLIENT", pi->pszGetName(), pi);
        return m_pclRequete;
    }
    CSQLParserInfo* Info() {
        if (m_pclInfo == nullptr) {
            m_pclInfo = new CSQLParserInfo(m_pclRequete, nullptr, 0);
            m_pclInfo->AddRef();
        }
        return m_pclInfo;
    }
    // A comparison node over a column and a literal of the query's text.
    CExpressionSQL* Comparaison(int nCode, const std::wstring& sTexte, const std::wstring& sColonne,
                                const std::wstring& sLitteral, const STValeurSQL& stValeur) {
        CRequeteSQL* q = m_pclRequete;
        const int64_t n = q->nPosition(sTexte);
        auto* pcl = new CExpressionSQL(nCode, q->stPosition(sTexte));
        pcl->Operande((new CExpressionSQL(47, q->stPosition(sColonne, n)))->Colonne(L"", sColonne));
        pcl->Operande((new CExpressionSQL(48, q->stPosition(sLitteral, n + static_cast<int64_t>(sColonne.size()))))
                          ->Valeur(stValeur));
        return pcl;
    }

    // Translates the query into a new command; the formatted text (every value as a literal).
    std::wstring sTraduit(int bGardeOrderBy = 1, int nMode = 0, CNACommand* pclCondition = nullptr,
                          const wchar_t* pszAdditionnel = nullptr) {
        auto* pcl = new CNACommand(m_pclConnexion);
        pcl->AddRef();
        if (pszAdditionnel) pcl->bAddSelectAdditionalColumnInQueryFormat(pszAdditionnel, nullptr);
        CNAError clErreur;
        std::wstring s;
        if (!pcl->bFormatCondition(Info(), pclCondition, bGardeOrderBy, nMode, &clErreur)) {
            s = L"<echec " + std::to_wstring(clErreur.nGetUserErrorCode()) + L">";
        } else {
            const wchar_t* psz = pcl->pszGetFormatedSQL(CNACommand::PARAMTYPECONV_TOUT, &clErreur);
            s = psz ? psz : L"<null>";
        }
        m_nParametres = pcl->nGetParameterNbr();
        pcl->nRelease();
        return s;
    }

    CConnexionLitterale* m_pclConnexion = nullptr;
    CRuntimeDataSourceDescription* m_pclClient = nullptr;
    std::vector<CRuntimeItemDescription*> m_tabRubriques;
    CRequeteSQL* m_pclRequete = nullptr;
    CSQLParserInfo* m_pclInfo = nullptr;
    int m_nParametres = 0;
};

TEST_F(QueryTranslation, StarBecomesTheQualifiedItems) {
    CRequeteSQL* q = Requete(L"SELECT * FROM CLIENT");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    q->Rubrique(L"", L"Nom", L"CLIENT", L"", 0);
    q->Rubrique(L"", L"Prenom", L"CLIENT", L"", 0);
    q->Rubrique(L"", L"Ville", L"CLIENT", L"", 0);
    EXPECT_EQ(sTraduit(), L"SELECT \"public\".\"client\".\"Nom\",\"public\".\"client\".\"Prenom\","
                          L"\"public\".\"client\".\"Ville\" FROM \"public\".\"client\"");
}

TEST_F(QueryTranslation, StarWithAdditionalColumns) {
    CRequeteSQL* q = Requete(L"SELECT * FROM CLIENT");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    q->Rubrique(L"", L"Nom", L"CLIENT", L"", 0);
    EXPECT_EQ(sTraduit(1, 0, nullptr, L"ctid"),
              L"SELECT \"public\".\"client\".\"Nom\",ctid FROM \"public\".\"client\"");
}

TEST_F(QueryTranslation, LiteralsBecomeParametersOfTheWhereClause) {
    CRequeteSQL* q = Requete(L"SELECT Nom FROM CLIENT WHERE Age>18 AND Ville='Lyon'");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
    auto* pclEt = new CExpressionSQL(2, q->stPosition(L"Age>18 AND Ville='Lyon'"));
    pclEt->Operande(Comparaison(13, L"Age>18", L"Age", L"18", STValeurSQL::Entier(18)));
    pclEt->Operande(Comparaison(9, L"Ville='Lyon'", L"Ville", L"'Lyon'", STValeurSQL::Texte(L"Lyon")));
    q->Where(pclEt, L"WHERE", L"'Lyon'");
    EXPECT_EQ(sTraduit(), L"SELECT \"public\".\"client\".\"Nom\" FROM \"public\".\"client\" WHERE "
                          L"\"Age\">18 AND \"Ville\"='Lyon'");
    EXPECT_EQ(m_nParametres, 2);
}

TEST_F(QueryTranslation, AConditionIsMergedIntoTheWhereClause) {
    auto* pclCondition = new CNACommand(m_pclConnexion);
    pclCondition->AddRef();
    pclCondition->bComplete(L"x=1");
    {
        CRequeteSQL* q = Requete(L"SELECT Nom FROM CLIENT");
        q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
        q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
        EXPECT_EQ(sTraduit(1, 0, pclCondition),
                  L"SELECT \"public\".\"client\".\"Nom\" FROM \"public\".\"client\" WHERE x=1 ");
    }
    m_pclInfo->nRelease();
    m_pclInfo = nullptr;
    m_pclRequete->Release();
    CRequeteSQL* q = Requete(L"SELECT Nom FROM CLIENT WHERE Age>18");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
    q->Where(Comparaison(13, L"Age>18", L"Age", L"18", STValeurSQL::Entier(18)), L"WHERE", L"18");
    EXPECT_EQ(sTraduit(1, 0, pclCondition),
              L"SELECT \"public\".\"client\".\"Nom\" FROM \"public\".\"client\" WHERE ( \"Age\">18 ) AND (x=1)");
    pclCondition->nRelease();
}

TEST_F(QueryTranslation, OrderByStopsAtAUniqueItemAndInvertsDirections) {
    CRequeteSQL* q = Requete(L"SELECT Id, Nom, Ville FROM CLIENT ORDER BY Nom DESC, Id, Ville");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    q->Rubrique(L"", L"Id", L"CLIENT", L"Id", 0);
    q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
    q->Rubrique(L"", L"Ville", L"CLIENT", L"Ville", 0);
    const int64_t O = q->nPosition(L"ORDER BY");
    q->OrderBy(1, SENSTRI_DESCENDANT, L"Nom", O);
    q->OrderBy(0, SENSTRI_ASCENDANT, L"Id", O);
    q->OrderBy(2, SENSTRI_ASCENDANT, L"Ville", O);
    auto* pcl = new CNACommand(m_pclConnexion);
    pcl->AddRef();
    pcl->_SetSQLParserInfo(Info());
    pcl->bComplete(L"SELECT x FROM t");
    ASSERT_TRUE(pcl->bFormatORDERBY(0, 0, nullptr));
    EXPECT_EQ(std::wstring(pcl->pszGetOriginalSQL()),
              L"SELECT x FROM tORDER BY \"public\".\"client\".\"Nom\" ASC, \"public\".\"client\".\"Id\" DESC");
    pcl->ResetCommand(0);
    ASSERT_TRUE(pcl->bFormatORDERBY(1, 1, nullptr));
    EXPECT_EQ(std::wstring(pcl->pszGetOriginalSQL()), L"ORDER BY Nom DESC, Id");
    pcl->nRelease();
}

TEST_F(QueryTranslation, ComputedItemsAreOrderedByTheirPlace) {
    CRequeteSQL* q = Requete(L"SELECT Nom, Age*2 AS D FROM CLIENT ORDER BY D");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
    auto* pclFois = new CExpressionSQL(30, q->stPosition(L"Age*2"));
    pclFois->Operande((new CExpressionSQL(47, q->stPosition(L"Age")))->Colonne(L"", L"Age"));
    pclFois->Operande(
        (new CExpressionSQL(48, q->stPosition(L"2", q->nPosition(L"Age"))))->Valeur(STValeurSQL::Entier(2)));
    q->RubriqueCalculee(L"D", pclFois, 1, L"Age*2", 0);
    q->OrderBy(1, SENSTRI_ASCENDANT, L"D", q->nPosition(L"BY"));
    EXPECT_EQ(sTraduit(), L"SELECT \"public\".\"client\".\"Nom\", \"Age\"*2 AS \"D\" FROM "
                          L"\"public\".\"client\" ORDER BY 2");
}

TEST_F(QueryTranslation, ConditionModeDropsTheOrderBy) {
    CRequeteSQL* q = Requete(L"Age>18 ORDER BY Nom");
    q->OrderBy(0, SENSTRI_ASCENDANT, L"Nom", q->nPosition(L"ORDER BY"));
    EXPECT_EQ(sTraduit(0, 1), L"Age>18 ");
    EXPECT_EQ(sTraduit(1, 1), L"Age>18 ORDER BY Nom");
}

TEST_F(QueryTranslation, HostLanguageFunctionsAreRefused) {
    CRequeteSQL* q = Requete(L"SELECT Nom FROM CLIENT WHERE Nom=MaFonction(1)");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
    auto* pcl = new CExpressionSQL(9, q->stPosition(L"Nom=MaFonction(1)"));
    pcl->Operande((new CExpressionSQL(47, q->stPosition(L"Nom", q->nPosition(L"WHERE"))))->Colonne(L"", L"Nom"));
    pcl->Operande(new CExpressionSQL(73, q->stPosition(L"MaFonction(1)")));
    q->Where(pcl, L"WHERE", L"(1)");
    EXPECT_EQ(sTraduit(), L"<echec 48>");
}

TEST_F(QueryTranslation, ComparisonsWithTheEmptyDate) {
    struct {
        int nCode;
        const wchar_t* pszOp;
        const wchar_t* pszAttendu;
    } const ast[] = {
        {9, L"=", L"\"Naissance\" IS NULL "},
        {14, L">=", L"\"Naissance\" IS NULL "},
        {10, L"<>", L"\"Naissance\" IS NOT NULL "},
        {11, L"<", L"\"Naissance\" IS NOT NULL "},
        {12, L"<=", L" 1=1 "},
        {13, L">", L" 0=1 "},
    };
    for (const auto& st : ast) {
        if (m_pclInfo) m_pclInfo->nRelease();
        m_pclInfo = nullptr;
        if (m_pclRequete) m_pclRequete->Release();
        const std::wstring sCondition = std::wstring(L"Naissance") + st.pszOp + L"''";
        CRequeteSQL* q = Requete(L"SELECT Nom FROM CLIENT WHERE " + sCondition);
        q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
        q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
        q->Where(Comparaison(st.nCode, sCondition, L"Naissance", L"''", STValeurSQL::Texte(L"")), L"WHERE", L"''");
        EXPECT_EQ(sTraduit(), std::wstring(L"SELECT \"public\".\"client\".\"Nom\" FROM \"public\".\"client\" WHERE ") +
                                  st.pszAttendu)
            << st.pszOp;
        EXPECT_EQ(m_nParametres, 0) << st.pszOp;
    }
}

TEST_F(QueryTranslation, SubstringTakesItsStartPosition) {
    CRequeteSQL* q = Requete(L"SELECT LEFT(Nom,3) AS N FROM CLIENT");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    auto* pcl = new CExpressionSQL(42, q->stPosition(L"LEFT(Nom,3)"));
    pcl->PositionTexte(q->stPosition(L"LEFT"));
    pcl->Operande((new CExpressionSQL(47, q->stPosition(L"Nom")))->Colonne(L"", L"Nom"));
    pcl->Operande((new CExpressionSQL(48, q->stPosition(L"3")))->Valeur(STValeurSQL::Entier(3)));
    q->RubriqueCalculee(L"N", pcl, 1, L"LEFT(Nom,3)", 0);
    // The length takes the type of the function's column (a text literal PostgreSQL reads as a
    // number); the blank before ")" is the formatted text's blank after a parameter.
    EXPECT_EQ(sTraduit(), L"SELECT SUBSTRING(\"Nom\",1,'3' ) AS \"N\" FROM \"public\".\"client\"");
}

TEST_F(QueryTranslation, AComputedItemReferringToItselfIsRefused) {
    CRequeteSQL* q = Requete(L"SELECT SUM(Age) AS Age FROM CLIENT GROUP BY Age");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    auto* pcl = new CExpressionSQL(28, q->stPosition(L"SUM(Age)"));
    pcl->Operande((new CExpressionSQL(47, q->stPosition(L"Age")))->Colonne(L"", L"Age"));
    q->RubriqueCalculee(L"Age", pcl, 1, L"SUM(Age)", 0);
    EXPECT_EQ(sTraduit(), L"<echec 32>");
}

}  // namespace
