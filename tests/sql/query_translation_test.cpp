// Runtime queries translated into server SQL: golden texts of whole commands.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "host/runtime/runtime_description.h"
#include "driver/na_error.h"
#include "host/runtime/sql_parse.h"
#include "access/record.h"
#include "driver/description_driver.h"
#include "sql/na_command.h"
#include "sql/na_parameter.h"
#include "sql/sql_parser_info.h"
#include "sql_fixtures.h"

using pgntest::CConnexionLitterale;
using tavrin::CRuntimeDataSourceDescription;
using tavrin::CRuntimeItemDescription;
using tavrin::CExpressionSQL;
using tavrin::CRequeteSQL;
using tavrin::STValeurSQL;

namespace {

// Each test spells out by hand what a parse of a query would give: the text, its FROM tables,
// output items, clauses and expression nodes, each tied to a place in that text. sTraduit() then
// runs the translation through a new CNACommand, and the result is compared with a golden string.
// Requete() must come first, because the node helpers and Info() read m_pclRequete. Nouvelle()
// drops the current query before building another. TearDown() also checks the reference counts of
// the descriptions, so a leaked reference fails the test even when the text is right.
class QueryTranslation : public ::testing::Test {
protected:
    void SetUp() override {
        m_pclConnexion = new CConnexionLitterale;
        m_pclConnexion->AddRef();
        // The first name is the one queries use. The second is the server's, and it comes out in
        // the golden texts as two separately quoted parts, "public"."client".
        m_pclClient = new CRuntimeDataSourceDescription(L"CLIENT", L"public.client");
        Rubrique(L"Nom", NA_IT_TEXTE, 30);
        Rubrique(L"Prenom", NA_IT_TEXTE, 30);
        Rubrique(L"Ville", NA_IT_TEXTE, 30);
        Rubrique(L"Age", NA_IT_I4, 4);
        Rubrique(L"Naissance", NA_IT_DATE8, 8);
        CRuntimeItemDescription::STKey stCle;
        stCle.bKey = true;
        stCle.bPrimary = true;
        // Id is the primary key of CLIENT. The ORDER BY test depends on it: once rows are ordered
        // by a unique item, further sort items add nothing.
        Rubrique(L"Id", NA_IT_I4, 4)->SetKey(stCle, 0);
        m_pclVille = new CRuntimeDataSourceDescription(L"VILLE", L"public.ville");
        // The first element fixes the tuple type, and the second, a plain braced list, converts to
        // it. VILLE gets no key.
        for (auto [pszNom, eType, nTaille] : {std::tuple{L"CodeVille", NA_IT_I4, 4}, {L"Libelle", NA_IT_TEXTE, 30}}) {
            auto* pi = new CRuntimeItemDescription(pszNom, eType, nTaille);
            m_pclVille->AddItem(pi);
            m_tabRubriquesVille.push_back(pi);
        }
    }
    // Adds an item to CLIENT and keeps it in m_tabRubriques. The call order fixes the indexes that
    // tests use: Nom 0, Prenom 1, Ville 2, Age 3, Naissance 4, Id 5. The item is returned so that
    // the caller can set a key on it.
    CRuntimeItemDescription* Rubrique(const wchar_t* pszNom, eNA_ITEMTYPE eType, int nTaille) {
        auto* pi = new CRuntimeItemDescription(pszNom, eType, nTaille);
        m_pclClient->AddItem(pi);
        m_tabRubriques.push_back(pi);
        return pi;
    }
    // The parser info goes first, then the query it was built on, then the connection. The counts
    // are read only after that, so that references held through these objects no longer weigh in
    // them.
    void TearDown() override {
        if (m_pclInfo) m_pclInfo->nRelease();
        if (m_pclRequete) m_pclRequete->Release();
        m_pclConnexion->nRelease();
        // Every reference the translation took is given back.
        EXPECT_EQ(m_pclClient->nGetRefCount(), 1);
        // An item still stands at two references here while its description stands at one. A
        // higher count means the translation kept a reference, a lower one that it released too
        // many. The item's name in the message tells which column is concerned.
        for (CRuntimeItemDescription* pi : m_tabRubriques) {
            EXPECT_EQ(pi->nGetRefCount(), 2) << pi->pszGetName();
            pi->nExternalRelease();
        }
        m_pclClient->nExternalRelease();
        EXPECT_EQ(m_pclVille->nGetRefCount(), 1);
        for (CRuntimeItemDescription* pi : m_tabRubriquesVille) {
            EXPECT_EQ(pi->nGetRefCount(), 2) << pi->pszGetName();
            pi->nExternalRelease();
        }
        m_pclVille->nExternalRelease();
    }

    // Builds the query over its text and declares both tables with all their items, whichever of
    // them the query uses, so that names can be resolved. It overwrites m_pclRequete without
    // releasing it: a test that builds a second query must release the first one or go through
    // Nouvelle().
    CRequeteSQL* Requete(const std::wstring& s, eTYPEREQUETE e = TYPEREQUETE_SELECT) {
        m_pclRequete = new CRequeteSQL(s, e);
        m_pclRequete->Description(L"CLIENT", m_pclClient);
        for (CRuntimeItemDescription* pi : m_tabRubriques)
            m_pclRequete->DescriptionRubrique(L"CLIENT", pi->pszGetName(), pi);
        m_pclRequete->Description(L"VILLE", m_pclVille);
        for (CRuntimeItemDescription* pi : m_tabRubriquesVille)
            m_pclRequete->DescriptionRubrique(L"VILLE", pi->pszGetName(), pi);
        return m_pclRequete;
    }
    // Starts again with another query.
    CRequeteSQL* Nouvelle(const std::wstring& s, eTYPEREQUETE e = TYPEREQUETE_SELECT) {
        // The info must go along with the query. Info() creates one only when the pointer is null,
        // so a remaining one would still describe the previous query and the next translation
        // would read the wrong parse.
        if (m_pclInfo) m_pclInfo->nRelease();
        m_pclInfo = nullptr;
        if (m_pclRequete) m_pclRequete->Release();
        m_pclRequete = nullptr;
        return Requete(s, e);
    }
    // A column node of the query's text, found from a position.
    CExpressionSQL* Colonne(const std::wstring& sTexte, const std::wstring& sTable, const std::wstring& sNom,
                            int64_t nDepuis = 0) {
        // nDepuis matters when the same text stands earlier in the query. In "SELECT Nom ... WHERE
        // Nom=..." a search from 0 gives the Nom of the select list, while the node needs the one
        // after WHERE.
        return (new CExpressionSQL(47, m_pclRequete->stPosition(sTexte, nDepuis)))->Colonne(sTable, sNom);
    }
    CExpressionSQL* Litteral(const std::wstring& sTexte, const STValeurSQL& st, int64_t nDepuis = 0) {
        return (new CExpressionSQL(48, m_pclRequete->stPosition(sTexte, nDepuis)))->Valeur(st);
    }
    // A node with only a code and a place; operands are added by the caller in the order of the
    // text. As the tests use the codes, 2 is AND, 9 to 14 are =, <>, <, <=, > and >=, 27 is
    // COUNT(*), 28 SUM, 29 MAX, 30 a multiplication, 42 LEFT, 43 RIGHT, 47 a column, 48 a literal,
    // 58 a sub-query, 60 LEN and 73 a function of the host language.
    CExpressionSQL* Noeud(int nCode, const std::wstring& sTexte, int64_t nDepuis = 0) {
        return new CExpressionSQL(nCode, m_pclRequete->stPosition(sTexte, nDepuis));
    }
    // Created at the first use and then shared by later calls, so a test can set something on it,
    // such as a record, before it translates. The fixture holds the reference taken here until
    // TearDown() or Nouvelle().
    CSQLParserInfo* Info() {
        if (m_pclInfo == nullptr) {
            m_pclInfo = new CSQLParserInfo(m_pclRequete, nullptr, 0);
            m_pclInfo->AddRef();
        }
        return m_pclInfo;
    }
    // A comparison node over a column (qualified by sTable when given) and a literal of the query's
    // text.
    CExpressionSQL* Comparaison(int nCode, const std::wstring& sTexte, const std::wstring& sColonne,
                                const std::wstring& sLitteral, const STValeurSQL& stValeur,
                                const std::wstring& sTable = L"") {
        CRequeteSQL* q = m_pclRequete;
        // The search for the comparison starts at the beginning of the query, so sTexte has to be
        // written in such a way that its first occurrence is the one meant.
        const int64_t n = q->nPosition(sTexte);
        const std::wstring sTexteColonne = sTable.empty() ? sColonne : sTable + L"." + sColonne;
        auto* pcl = new CExpressionSQL(nCode, q->stPosition(sTexte));
        pcl->Operande(Colonne(sTexteColonne, sTable, sColonne, n));
        // The literal is looked for only after the column's name, so that a digit inside the name
        // or earlier in the query cannot be taken for it. For "CLIENT.Age>18" the column text has
        // 10 characters, so the search starts at n + 10, on the ">".
        pcl->Operande(Litteral(sLitteral, stValeur, n + static_cast<int64_t>(sTexteColonne.size())));
        return pcl;
    }

    // Translates the query into a new command; the formatted text (every value as a literal).
    std::wstring sTraduit(int bGardeOrderBy = 1, int nMode = 0, CNACommand* pclCondition = nullptr,
                          const wchar_t* pszAdditionnel = nullptr) {
        // Every call uses a new command, so neither text nor parameters of an earlier translation
        // remain. The parser info, however, is the shared one.
        auto* pcl = new CNACommand(m_pclConnexion);
        pcl->AddRef();
        // The additional column has to be known before the formatting, which writes it into the
        // select list.
        if (pszAdditionnel) pcl->bAddSelectAdditionalColumnInQueryFormat(pszAdditionnel, nullptr);
        CNAError clErreur;
        std::wstring s;
        if (!pcl->bFormatCondition(Info(), pclCondition, bGardeOrderBy, nMode, &clErreur)) {
            // A refusal is returned as text too, for example "<echec 48>", so a test can expect an
            // error with the same EXPECT_EQ as a translation.
            s = L"<echec " + std::to_wstring(clErreur.nGetUserErrorCode()) + L">";
        } else {
            const wchar_t* psz = pcl->pszGetFormatedSQL(CNACommand::PARAMTYPECONV_TOUT, &clErreur);
            // Copied into a string of the caller's before the command is released, since the
            // pointer comes from the command.
            s = psz ? psz : L"<null>";
        }
        // Read before the release and on the failure path as well. It is the only trace the
        // command leaves for the tests that check how many literals became parameters.
        m_nParametres = pcl->nGetParameterNbr();
        pcl->nRelease();
        return s;
    }

    CConnexionLitterale* m_pclConnexion = nullptr;
    CRuntimeDataSourceDescription* m_pclClient = nullptr;
    // In the order of the Rubrique() calls in SetUp(). Tests reach items by index here, so a new
    // item belongs at the end.
    std::vector<CRuntimeItemDescription*> m_tabRubriques;
    CRuntimeDataSourceDescription* m_pclVille = nullptr;
    std::vector<CRuntimeItemDescription*> m_tabRubriquesVille;
    CRequeteSQL* m_pclRequete = nullptr;
    CSQLParserInfo* m_pclInfo = nullptr;
    // Parameter count of the last sTraduit() call; check it right after the translation it
    // concerns.
    int m_nParametres = 0;
};

// CLIENT has six items but the parse is given three as output, and the star expands to exactly
// those, in that order. They are joined by a bare comma, whereas a list written in the query keeps
// the query's own ", ".
TEST_F(QueryTranslation, StarBecomesTheQualifiedItems) {
    CRequeteSQL* q = Requete(L"SELECT * FROM CLIENT");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    q->Rubrique(L"", L"Nom", L"CLIENT", L"", 0);
    q->Rubrique(L"", L"Prenom", L"CLIENT", L"", 0);
    q->Rubrique(L"", L"Ville", L"CLIENT", L"", 0);
    EXPECT_EQ(sTraduit(), L"SELECT \"public\".\"client\".\"Nom\",\"public\".\"client\".\"Prenom\","
                          L"\"public\".\"client\".\"Ville\" FROM \"public\".\"client\"");
}

// The extra column follows the last item of the star and is written as given, neither quoted nor
// qualified.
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
    // The AND node spans both comparisons and receives them in the order of the text, which is
    // also the order of the parameters.
    auto* pclEt = new CExpressionSQL(2, q->stPosition(L"Age>18 AND Ville='Lyon'"));
    pclEt->Operande(Comparaison(13, L"Age>18", L"Age", L"18", STValeurSQL::Entier(18)));
    pclEt->Operande(Comparaison(9, L"Ville='Lyon'", L"Ville", L"'Lyon'", STValeurSQL::Texte(L"Lyon")));
    q->Where(pclEt, L"WHERE", L"'Lyon'");
    EXPECT_EQ(sTraduit(), L"SELECT \"public\".\"client\".\"Nom\" FROM \"public\".\"client\" WHERE "
                          L"\"Age\">18 AND \"Ville\"='Lyon'");
    // The formatted text shows values as literals again, so it cannot tell a parameter from text
    // copied out of the query. This count can: 18 and 'Lyon' each became one.
    EXPECT_EQ(m_nParametres, 2);
}

// Without a WHERE in the query, the condition brings the keyword and stands alone. With one, both
// parts are put in parentheses around the AND, so that an OR inside either of them cannot regroup
// with the other.
TEST_F(QueryTranslation, AConditionIsMergedIntoTheWhereClause) {
    auto* pclCondition = new CNACommand(m_pclConnexion);
    // The same condition serves both translations, so the test holds its own reference until the
    // end.
    pclCondition->AddRef();
    pclCondition->bComplete(L"x=1");
    {
        CRequeteSQL* q = Requete(L"SELECT Nom FROM CLIENT");
        q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
        q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
        EXPECT_EQ(sTraduit(1, 0, pclCondition),
                  L"SELECT \"public\".\"client\".\"Nom\" FROM \"public\".\"client\" WHERE x=1 ");
    }
    // The second query needs a new parser info, hence the null before Info() is called again. The
    // query pointer needs no null, because Requete() assigns it on the next line.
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

// Nom is not unique, so Id is still needed after it. Id is the primary key, so Ville after it
// cannot change the order and is left out of both forms.
TEST_F(QueryTranslation, OrderByStopsAtAUniqueItemAndInvertsDirections) {
    CRequeteSQL* q = Requete(L"SELECT Id, Nom, Ville FROM CLIENT ORDER BY Nom DESC, Id, Ville");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    q->Rubrique(L"", L"Id", L"CLIENT", L"Id", 0);
    q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
    q->Rubrique(L"", L"Ville", L"CLIENT", L"Ville", 0);
    const int64_t O = q->nPosition(L"ORDER BY");
    // The first argument is the place in the select list counted from 0: Id is 0, Nom 1 and Ville
    // 2. The calls follow the order of the ORDER BY clause, not that of the select list.
    q->OrderBy(1, SENSTRI_DESCENDANT, L"Nom", O);
    q->OrderBy(0, SENSTRI_ASCENDANT, L"Id", O);
    q->OrderBy(2, SENSTRI_ASCENDANT, L"Ville", O);
    auto* pcl = new CNACommand(m_pclConnexion);
    pcl->AddRef();
    pcl->_SetSQLParserInfo(Info());
    // Some text is already in the command, to show that the clause is appended to it. No blank is
    // put in between, which is why the expected text reads "tORDER BY".
    pcl->bComplete(L"SELECT x FROM t");
    // This form writes database names and turns each direction round: Nom DESC becomes ASC, and
    // Id, ascending by default, becomes DESC. Both have to turn together for the rows to come in
    // exactly the reverse order.
    ASSERT_TRUE(pcl->bFormatORDERBY(0, 0, nullptr));
    EXPECT_EQ(std::wstring(pcl->pszGetOriginalSQL()),
              L"SELECT x FROM tORDER BY \"public\".\"client\".\"Nom\" ASC, \"public\".\"client\".\"Id\" DESC");
    // The reset empties the text, so the second form is seen alone. It keeps the query's own names
    // and directions and still stops after Id.
    pcl->ResetCommand(0);
    ASSERT_TRUE(pcl->bFormatORDERBY(1, 1, nullptr));
    EXPECT_EQ(std::wstring(pcl->pszGetOriginalSQL()), L"ORDER BY Nom DESC, Id");
    pcl->nRelease();
}

// A computed item has no column of the table to name, so ORDER BY refers to its place. D has index
// 1 in the parse, counted from 0, and SQL counts places from 1, hence ORDER BY 2.
TEST_F(QueryTranslation, ComputedItemsAreOrderedByTheirPlace) {
    CRequeteSQL* q = Requete(L"SELECT Nom, Age*2 AS D FROM CLIENT ORDER BY D");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
    auto* pclFois = new CExpressionSQL(30, q->stPosition(L"Age*2"));
    pclFois->Operande((new CExpressionSQL(47, q->stPosition(L"Age")))->Colonne(L"", L"Age"));
    pclFois->Operande(
        (new CExpressionSQL(48, q->stPosition(L"2", q->nPosition(L"Age"))))->Valeur(STValeurSQL::Entier(2)));
    q->RubriqueCalculee(L"D", pclFois, 1, L"Age*2", 0);
    // The search for D starts at BY, because a D already stands in the select list after AS.
    q->OrderBy(1, SENSTRI_ASCENDANT, L"D", q->nPosition(L"BY"));
    EXPECT_EQ(sTraduit(), L"SELECT \"public\".\"client\".\"Nom\", \"Age\"*2 AS \"D\" FROM "
                          L"\"public\".\"client\" ORDER BY 2");
}

// In mode 1 the text is a bare condition without SELECT or FROM. The columns stay as the query
// writes them, unquoted. Dropping the ORDER BY cuts the text right before the keyword, so the
// blank ahead of it remains in "Age>18 ".
TEST_F(QueryTranslation, ConditionModeDropsTheOrderBy) {
    CRequeteSQL* q = Requete(L"Age>18 ORDER BY Nom");
    q->OrderBy(0, SENSTRI_ASCENDANT, L"Nom", q->nPosition(L"ORDER BY"));
    EXPECT_EQ(sTraduit(0, 1), L"Age>18 ");
    EXPECT_EQ(sTraduit(1, 1), L"Age>18 ORDER BY Nom");
}

// The server has no such function, so the whole query is refused with error 48 instead of being
// sent with the call in it.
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

// The expected conditions agree with an empty date stored as NULL and ranked after every real
// date, which is also where PostgreSQL puts NULL in an ascending sort by default. So >= can match
// only the empty dates, < matches all the others, <= is true for every row and > for none.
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
        // Each operator needs its own query, so the previous info and query are released first. On
        // the first pass both are still null.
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
        // The literal is absorbed by the IS NULL or constant condition, so no parameter may be
        // left behind without a place in the text.
        EXPECT_EQ(m_nParametres, 0) << st.pszOp;
    }
}

// LEFT(Nom,3) becomes SUBSTRING from position 1 with length 3. The 1 is added by the translation
// and written as plain text; the length comes from the query's literal.
TEST_F(QueryTranslation, SubstringTakesItsStartPosition) {
    CRequeteSQL* q = Requete(L"SELECT LEFT(Nom,3) AS N FROM CLIENT");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    auto* pcl = new CExpressionSQL(42, q->stPosition(L"LEFT(Nom,3)"));
    // The place of the function's name alone, apart from that of the whole call, since the name is
    // what gets replaced.
    pcl->PositionTexte(q->stPosition(L"LEFT"));
    pcl->Operande((new CExpressionSQL(47, q->stPosition(L"Nom")))->Colonne(L"", L"Nom"));
    pcl->Operande((new CExpressionSQL(48, q->stPosition(L"3")))->Valeur(STValeurSQL::Entier(3)));
    q->RubriqueCalculee(L"N", pcl, 1, L"LEFT(Nom,3)", 0);
    // The length takes the type of the function's column (a text literal PostgreSQL reads as a
    // number); the blank before ")" is the formatted text's blank after a parameter.
    EXPECT_EQ(sTraduit(), L"SELECT SUBSTRING(\"Nom\",1,'3' ) AS \"N\" FROM \"public\".\"client\"");
}

// The computed item has the same name as the column inside its own SUM. Looking Age up among the
// output items would lead back to the expression being translated, so the query is refused with
// error 32. GROUP BY is not given to the parse here: the computed item alone is enough for the
// refusal.
TEST_F(QueryTranslation, AComputedItemReferringToItselfIsRefused) {
    CRequeteSQL* q = Requete(L"SELECT SUM(Age) AS Age FROM CLIENT GROUP BY Age");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    auto* pcl = new CExpressionSQL(28, q->stPosition(L"SUM(Age)"));
    pcl->Operande((new CExpressionSQL(47, q->stPosition(L"Age")))->Colonne(L"", L"Age"));
    q->RubriqueCalculee(L"Age", pcl, 1, L"SUM(Age)", 0);
    EXPECT_EQ(sTraduit(), L"<echec 32>");
}

// The right part of a text is PostgreSQL's RIGHT, its count as the query gives it or, left out,
// the function's default count.
TEST_F(QueryTranslation, RightPartOfATextIsRight) {
    {
        CRequeteSQL* q = Requete(L"SELECT RIGHT(Nom,3) AS R FROM CLIENT WHERE RIGHT(Ville,2)='on'");
        q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
        // RIGHT stands twice in this query. Everything in the WHERE part is searched from W,
        // otherwise its nodes would point into the select list.
        const int64_t W = q->nPosition(L"WHERE");
        auto* pclSelect = Noeud(43, L"RIGHT(Nom,3)")->PositionTexte(q->stPosition(L"RIGHT"));
        pclSelect->Operande(Colonne(L"Nom", L"", L"Nom"));
        pclSelect->Operande(Litteral(L"3", STValeurSQL::Entier(3)));
        q->RubriqueCalculee(L"R", pclSelect, 1, L"RIGHT(Nom,3)", 0);
        auto* pclWhere = Noeud(43, L"RIGHT(Ville,2)", W)->PositionTexte(q->stPosition(L"RIGHT", W));
        pclWhere->Operande(Colonne(L"Ville", L"", L"Ville", W));
        pclWhere->Operande(Litteral(L"2", STValeurSQL::Entier(2), W));
        auto* pclEgal = Noeud(9, L"RIGHT(Ville,2)='on'", W);
        pclEgal->Operande(pclWhere);
        pclEgal->Operande(Litteral(L"'on'", STValeurSQL::Texte(L"on"), W));
        q->Where(pclEgal, L"WHERE", L"'on'");
        // The count takes the type of the function's column: a text literal PostgreSQL reads as
        // the integer RIGHT takes.
        EXPECT_EQ(sTraduit(), L"SELECT RIGHT(\"Nom\",'3' ) AS \"R\" FROM \"public\".\"client\" "
                              L"WHERE RIGHT(\"Ville\",'2' )='on'");
    }
    CRequeteSQL* q = Nouvelle(L"SELECT RIGHT(Nom) AS R FROM CLIENT");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    // The query gives no count, so the node carries the default. It is written straight into the
    // text as 1, without the quotes and the blank that a parameter shows.
    auto* pcl = Noeud(43, L"RIGHT(Nom)")->PositionTexte(q->stPosition(L"RIGHT"))->NbParDefaut(1);
    pcl->Operande(Colonne(L"Nom", L"", L"Nom"));
    q->RubriqueCalculee(L"R", pcl, 1, L"RIGHT(Nom)", 0);
    EXPECT_EQ(sTraduit(), L"SELECT RIGHT(\"Nom\",1) AS \"R\" FROM \"public\".\"client\"");
}

// The old outer-join mark is not SQL the server reads, and dropped it would lose the rows without
// a match: the query is refused, naming the column.
TEST_F(QueryTranslation, OuterJoinMarkIsRefused) {
    CRequeteSQL* q = Requete(L"SELECT Nom FROM CLIENT, VILLE WHERE CLIENT.Ville=VILLE.Libelle(+)");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    q->From(L"VILLE", L"", q->nPosition(L"VILLE"));
    q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
    const int64_t W = q->nPosition(L"WHERE");
    auto* pcl = Noeud(9, L"CLIENT.Ville=VILLE.Libelle(+)", W);
    pcl->Operande(Colonne(L"CLIENT.Ville", L"CLIENT", L"Ville", W));
    // The node's text includes the "(+)", so the mark belongs to the column and is not stray text
    // between two nodes.
    pcl->Operande(Colonne(L"VILLE.Libelle(+)", L"VILLE", L"Libelle", W)->JointureExterne());
    q->Where(pcl, L"WHERE", L"(+)");
    // The command is built here and not through sTraduit(), because the test looks at the error's
    // message and at the text left in the command after the refusal.
    auto* pclCommande = new CNACommand(m_pclConnexion);
    pclCommande->AddRef();
    CNAError clErreur;
    EXPECT_FALSE(pclCommande->bFormatCondition(Info(), nullptr, 1, 0, &clErreur));
    EXPECT_EQ(clErreur.nGetUserErrorCode(), 42u);
    // The message has to point the user to the syntax that does the same job. The actual message
    // is printed when the words are not found.
    EXPECT_NE(std::wstring(clErreur.StringDump().pszGet()).find(L"LEFT JOIN"), std::wstring::npos)
        << clErreur.StringDump().pszGet();
    EXPECT_EQ(std::wstring(pclCommande->pszGetOriginalSQL()).find(L"(+)"), std::wstring::npos);
    pclCommande->nRelease();
}

// COUNT(*) appears in the select list and again in HAVING, so the second node is searched from H.
// Ville, bare in the query, is an output item and takes its qualified name in GROUP BY.
TEST_F(QueryTranslation, GroupByAndHaving) {
    CRequeteSQL* q = Requete(L"SELECT Ville, COUNT(*) AS N FROM CLIENT GROUP BY Ville HAVING COUNT(*)>'2'");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    q->Rubrique(L"", L"Ville", L"CLIENT", L"Ville", 0);
    q->RubriqueCalculee(L"N", Noeud(27, L"COUNT(*)"), 1, L"COUNT(*)", 0);
    const int64_t G = q->nPosition(L"GROUP BY");
    q->GroupBy(L"", L"Ville", L"Ville", G);
    const int64_t H = q->nPosition(L"HAVING");
    auto* pcl = Noeud(13, L"COUNT(*)>'2'", H);
    // The runtime types the count as an integer.
    pcl->Operande(Noeud(27, L"COUNT(*)", H)->TypeValeur(5));
    // The query gives '2' as text, but it is compared with an integer count, so the expected SQL
    // shows 2 without quotes.
    pcl->Operande(Litteral(L"'2'", STValeurSQL::Texte(L"2"), H));
    q->Having(pcl, L"HAVING", L"'2'");
    EXPECT_EQ(sTraduit(), L"SELECT \"public\".\"client\".\"Ville\", COUNT(*) AS \"N\" FROM \"public\".\"client\" "
                          L"GROUP BY \"public\".\"client\".\"Ville\" HAVING COUNT(*)>2");
}

TEST_F(QueryTranslation, ALiteralTakesTheTypeOfWhatItIsComparedWith) {
    CRequeteSQL* q = Requete(L"SELECT Nom FROM CLIENT WHERE LEN(Nom)>'3'");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
    const int64_t W = q->nPosition(L"WHERE");
    auto* pclLen = Noeud(60, L"LEN(Nom)", W)->TypeValeur(5);
    // Nom is also an output item, so it is written here with schema and table. A bare column that
    // is not an output item, such as Age in the tests above, gets only its quoted name, unless its
    // table is renamed.
    pclLen->Operande(Colonne(L"Nom", L"", L"Nom", W));
    auto* pcl = Noeud(13, L"LEN(Nom)>'3'", W);
    pcl->Operande(pclLen);
    pcl->Operande(Litteral(L"'3'", STValeurSQL::Texte(L"3"), W));
    q->Where(pcl, L"WHERE", L"'3'");
    // The length keeps the item description of its text column; the runtime's integer type of the
    // length is what the literal must be compared as.
    EXPECT_EQ(sTraduit(), L"SELECT \"public\".\"client\".\"Nom\" FROM \"public\".\"client\" "
                          L"WHERE LEN(\"public\".\"client\".\"Nom\")>3");
}

// A literal compared with an item of the query's record is a parameter of that item's column, so
// that it is written as a value of the column.
TEST_F(QueryTranslation, ALiteralTakesTheColumnOfItsItemInTheRecord) {
    pgntest::CDescriptionDriver clDriver;
    // A table's record finds the column of an item by the item's place in the file.
    for (size_t i = 0; i < m_tabRubriques.size(); ++i)
        m_tabRubriques[i]->SetPhysicalIndice(static_cast<int>(i));
    auto* pclRecord = new CNARecord(nullptr);
    pclRecord->AddRef();
    CNAError clErreur;
    ASSERT_TRUE(pclRecord->bInitRecord(m_pclClient, nullptr, m_pclConnexion, &clErreur));
    CRequeteSQL* q = Requete(L"SELECT Nom FROM CLIENT WHERE Ville='Lyon' AND Age>18");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
    auto* pclEt = new CExpressionSQL(2, q->stPosition(L"Ville='Lyon' AND Age>18"));
    pclEt->Operande(Comparaison(9, L"Ville='Lyon'", L"Ville", L"'Lyon'", STValeurSQL::Texte(L"Lyon")));
    pclEt->Operande(Comparaison(13, L"Age>18", L"Age", L"18", STValeurSQL::Entier(18)));
    q->Where(pclEt, L"WHERE", L"18");
    // Set after the query is complete and before the formatting, which is when the literals are
    // tied to columns of the record.
    Info()->SetRecord(pclRecord);

    auto* pclCommande = new CNACommand(m_pclConnexion);
    pclCommande->AddRef();
    ASSERT_TRUE(pclCommande->bFormatCondition(Info(), nullptr, 1, 0, &clErreur));
    ASSERT_EQ(pclCommande->nGetParameterNbr(), 2);
    // Parameters are numbered in the order of the text: 'Lyon' is 0 and belongs to Ville, 18 is 1
    // and belongs to Age. The column must be the record's own object, not an equal one.
    for (const auto& [n, pszItem] : {std::pair{0, L"Ville"}, {1, L"Age"}}) {
        CNAParameter* pcl = pclCommande->pclGetParameterNoRef(n);
        EXPECT_EQ(pcl->pclGetColumnNoRef(), pclRecord->pclGetColumnNoRef(pszItem)) << n;
        ASSERT_NE(pcl->piGetItemNoRef(), nullptr);
        EXPECT_STREQ(pcl->piGetItemNoRef()->pszGetName(), pszItem);
    }
    const wchar_t* psz = pclCommande->pszGetFormatedSQL(CNACommand::PARAMTYPECONV_TOUT, &clErreur);
    EXPECT_STREQ(psz,
                 L"SELECT \"public\".\"client\".\"Nom\" FROM \"public\".\"client\" WHERE "
                 L"\"Ville\"='Lyon' AND \"Age\">18");
    pclCommande->nRelease();
    // The parser info lives until TearDown(), so it must let go of the record before the test
    // gives up its reference.
    Info()->SetRecord(nullptr);
    pclRecord->nRelease();
}

TEST_F(QueryTranslation, JoinConditions) {
    CRequeteSQL* q = Requete(L"SELECT Nom FROM CLIENT JOIN VILLE ON CLIENT.Ville=VILLE.Libelle AND VILLE.CodeVille>5");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    q->From(L"VILLE", L"", q->nPosition(L"VILLE"));
    q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
    // Columns and literals of the condition are searched from ON, past the table names in the FROM
    // clause.
    const int64_t J = q->nPosition(L"ON");
    auto* pclEt = Noeud(2, L"CLIENT.Ville=VILLE.Libelle AND VILLE.CodeVille>5", J);
    auto* pclEgal = Noeud(9, L"CLIENT.Ville=VILLE.Libelle", J);
    pclEgal->Operande(Colonne(L"CLIENT.Ville", L"CLIENT", L"Ville", J));
    pclEgal->Operande(Colonne(L"VILLE.Libelle", L"VILLE", L"Libelle", J));
    auto* pclSup = Noeud(13, L"VILLE.CodeVille>5", J);
    pclSup->Operande(Colonne(L"VILLE.CodeVille", L"VILLE", L"CodeVille", J));
    pclSup->Operande(Litteral(L"5", STValeurSQL::Entier(5), J));
    pclEt->Operande(pclEgal);
    pclEt->Operande(pclSup);
    q->Jointure(pclEt);
    EXPECT_EQ(sTraduit(), L"SELECT \"public\".\"client\".\"Nom\" FROM \"public\".\"client\" JOIN \"public\".\"ville\" "
                          L"ON \"public\".\"client\".\"Ville\"=\"public\".\"ville\".\"Libelle\" AND "
                          L"\"public\".\"ville\".\"CodeVille\">5");
    // Only the 5 is a literal. The comparison of the two columns adds no parameter.
    EXPECT_EQ(m_nParametres, 1);
}

// The inner query is translated in place, with its literal joining the parameters of the outer
// command. The blank before the last parenthesis is the one that follows a parameter in the
// formatted text.
TEST_F(QueryTranslation, SubQueries) {
    const std::wstring sQ = L"SELECT Nom FROM CLIENT WHERE Age=(SELECT MAX(Age) FROM CLIENT WHERE Ville='Lyon')";
    CRequeteSQL* q = Requete(sQ);
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
    // The sub-query's parse reads the same text.
    auto* pclSous = new CRequeteSQL(sQ, TYPEREQUETE_SELECT);
    // Start of the sub-query within the whole text. Its clauses are searched from here, otherwise
    // FROM and WHERE would be those of the outer query.
    const int64_t S = pclSous->nPosition(L"(SELECT");
    // The sub-query is a parse of its own and resolves names by itself, so it needs the
    // description of CLIENT again. VILLE is not used in it.
    pclSous->Description(L"CLIENT", m_pclClient);
    for (CRuntimeItemDescription* pi : m_tabRubriques) pclSous->DescriptionRubrique(L"CLIENT", pi->pszGetName(), pi);
    pclSous->From(L"CLIENT", L"", pclSous->nPosition(L"FROM", S));
    auto* pclMax = (new CExpressionSQL(29, pclSous->stPosition(L"MAX(Age)", S)));
    pclMax->Operande((new CExpressionSQL(47, pclSous->stPosition(L"Age", S)))->Colonne(L"", L"Age"));
    pclSous->RubriqueCalculee(L"", pclMax, 1, L"MAX(Age)", S);
    const int64_t SW = pclSous->nPosition(L"WHERE", S);
    auto* pclVille = new CExpressionSQL(9, pclSous->stPosition(L"Ville='Lyon'", SW));
    pclVille->Operande((new CExpressionSQL(47, pclSous->stPosition(L"Ville", SW)))->Colonne(L"", L"Ville"));
    pclVille->Operande((new CExpressionSQL(48, pclSous->stPosition(L"'Lyon'", SW)))->Valeur(STValeurSQL::Texte(L"Lyon")));
    pclSous->Where(pclVille, L"WHERE", L"'Lyon'", S);
    const int64_t W = q->nPosition(L"WHERE");
    auto* pcl = Noeud(9, L"Age=(SELECT MAX(Age) FROM CLIENT WHERE Ville='Lyon')", W);
    pcl->Operande(Colonne(L"Age", L"", L"Age", W));
    // The node spans the parentheses as well. The test hands pclSous over to it and does not
    // release it itself.
    pcl->Operande(Noeud(58, L"(SELECT MAX(Age) FROM CLIENT WHERE Ville='Lyon')", W)->SousRequete(pclSous));
    q->Where(pcl, L"WHERE", L"'Lyon')");
    EXPECT_EQ(sTraduit(), L"SELECT \"public\".\"client\".\"Nom\" FROM \"public\".\"client\" WHERE \"Age\"=(SELECT "
                          L"MAX(\"Age\") FROM \"public\".\"client\" WHERE \"Ville\"='Lyon' )");
    EXPECT_EQ(m_nParametres, 1);
}

// A command other than SELECT has no expression tree here; the parse lists its columns and values
// in a table, with their places. The column is quoted under the name the query uses,
// "CLIENT"."Nom", and is not turned into the server's table name.
TEST_F(QueryTranslation, ValueTable) {
    CRequeteSQL* q = Requete(L"CALL verifie(CLIENT.Nom, 'Lyon', 3)", TYPEREQUETE_AUTRE);
    tavrin::CTabValSQL& t = q->clTabVal();
    // The last number is the length of the replaced text: 10 for CLIENT.Nom. For the values below
    // it is 6 for 'Lyon' with its quotes and 1 for the digit 3.
    t.m_tabRubriques.push_back({L"CLIENT", L"Nom", q->nPosition(L"CLIENT.Nom"), 10});
    t.m_tabValeurs.push_back({STValeurSQL::Texte(L"Lyon"), q->nPosition(L"'Lyon'"), 6, 0});
    t.m_tabValeurs.push_back({STValeurSQL::Entier(3), q->nPosition(L"3"), 1, 0});
    EXPECT_EQ(sTraduit(), L"CALL verifie(\"CLIENT\".\"Nom\", 'Lyon' , 3 )");
    EXPECT_EQ(m_nParametres, 2);
}

// A table the FROM clause renames is known to the server by its alias alone: every column of it is
// written with the alias, in the select list, the conditions, JOIN, GROUP BY and ORDER BY, whether
// the query names the column bare, by its table or by the alias.
TEST_F(QueryTranslation, ColumnsOfARenamedTableTakeItsAlias) {
    struct {
        const wchar_t* pszQ;
        // Building is put off until the loop has created the query, because the helpers called
        // inside read m_pclRequete.
        std::function<void(CRequeteSQL*)> Construit;
        const wchar_t* pszAttendu;
    } const ast[] = {
        {L"SELECT * FROM CLIENT C WHERE Age>18",
         [this](CRequeteSQL* q) {
             // The second argument is the alias. Age is bare in the WHERE clause and still comes
             // out as "C"."Age", where a table without an alias would give "Age" alone.
             q->From(L"CLIENT", L"C", q->nPosition(L"FROM"));
             q->Rubrique(L"", L"Nom", L"CLIENT", L"", 0);
             q->Rubrique(L"", L"Age", L"CLIENT", L"", 0);
             q->Where(Comparaison(13, L"Age>18", L"Age", L"18", STValeurSQL::Entier(18)), L"WHERE", L"18");
         },
         L"SELECT \"C\".\"Nom\",\"C\".\"Age\" FROM \"public\".\"client\" \"C\" WHERE \"C\".\"Age\">18"},
        // A column the query qualifies with the table's own name.
        {L"SELECT Nom FROM CLIENT AS C WHERE CLIENT.Age>18",
         [this](CRequeteSQL* q) {
             q->From(L"CLIENT", L"C", q->nPosition(L"FROM"));
             q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
             // The table name is passed so that the node covers "CLIENT.Age" entirely; the
             // translation then replaces the qualifier along with the column.
             q->Where(Comparaison(13, L"CLIENT.Age>18", L"Age", L"18", STValeurSQL::Entier(18), L"CLIENT"),
                      L"WHERE", L"18");
         },
         L"SELECT \"C\".\"Nom\" FROM \"public\".\"client\" AS \"C\" WHERE \"C\".\"Age\">18"},
        // Qualified by the alias: the alias stays.
        {L"SELECT C.Nom FROM CLIENT C WHERE C.Age>18 ORDER BY C.Nom",
         [this](CRequeteSQL* q) {
             q->From(L"CLIENT", L"C", q->nPosition(L"FROM"));
             q->Rubrique(L"C", L"Nom", L"CLIENT", L"C.Nom", 0);
             q->Where(Comparaison(13, L"C.Age>18", L"Age", L"18", STValeurSQL::Entier(18), L"C"), L"WHERE",
                      L"18");
             q->OrderBy(0, SENSTRI_ASCENDANT, L"C.Nom", q->nPosition(L"ORDER BY"));
         },
         L"SELECT \"C\".\"Nom\" FROM \"public\".\"client\" \"C\" WHERE \"C\".\"Age\">18 ORDER BY "
         L"\"C\".\"Nom\""},
        // Of two tables, only the renamed one takes an alias.
        {L"SELECT Nom, Libelle FROM CLIENT C JOIN VILLE ON C.Ville=VILLE.Libelle",
         [this](CRequeteSQL* q) {
             q->From(L"CLIENT", L"C", q->nPosition(L"FROM"));
             q->From(L"VILLE", L"", q->nPosition(L"JOIN"));
             q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
             q->Rubrique(L"", L"Libelle", L"VILLE", L"Libelle", 0);
             const int64_t J = q->nPosition(L"ON");
             auto* pcl = Noeud(9, L"C.Ville=VILLE.Libelle", J);
             pcl->Operande(Colonne(L"C.Ville", L"C", L"Ville", J));
             pcl->Operande(Colonne(L"VILLE.Libelle", L"VILLE", L"Libelle", J));
             q->Jointure(pcl);
         },
         L"SELECT \"C\".\"Nom\", \"public\".\"ville\".\"Libelle\" FROM \"public\".\"client\" \"C\" JOIN "
         L"\"public\".\"ville\" ON \"C\".\"Ville\"=\"public\".\"ville\".\"Libelle\""},
        // The same table twice: each column keeps the alias the query gives it.
        {L"SELECT A.Nom FROM CLIENT A, CLIENT B WHERE A.Age>B.Age",
         [this](CRequeteSQL* q) {
             q->From(L"CLIENT", L"A", q->nPosition(L"FROM"));
             // Searched with the comma, since a search for CLIENT alone would stop at the first
             // table of the FROM clause.
             q->From(L"CLIENT", L"B", q->nPosition(L", CLIENT"));
             q->Rubrique(L"A", L"Nom", L"CLIENT", L"A.Nom", 0);
             const int64_t W = q->nPosition(L"WHERE");
             auto* pcl = Noeud(13, L"A.Age>B.Age", W);
             // Both tables are CLIENT, so the qualifier is the only thing that tells the two Age
             // columns apart. Replacing it by the first alias of the table would compare a column
             // with itself.
             pcl->Operande(Colonne(L"A.Age", L"A", L"Age", W));
             pcl->Operande(Colonne(L"B.Age", L"B", L"Age", W));
             q->Where(pcl, L"WHERE", L"B.Age");
         },
         L"SELECT \"A\".\"Nom\" FROM \"public\".\"client\" \"A\", \"public\".\"client\" \"B\" WHERE "
         L"\"A\".\"Age\">\"B\".\"Age\""},
        {L"SELECT Ville, COUNT(*) AS N FROM CLIENT C GROUP BY Ville ORDER BY Ville",
         [this](CRequeteSQL* q) {
             q->From(L"CLIENT", L"C", q->nPosition(L"FROM"));
             q->Rubrique(L"", L"Ville", L"CLIENT", L"Ville", 0);
             q->RubriqueCalculee(L"N", Noeud(27, L"COUNT(*)"), 1, L"COUNT(*)", 0);
             q->GroupBy(L"", L"Ville", L"Ville", q->nPosition(L"GROUP BY"));
             q->OrderBy(0, SENSTRI_ASCENDANT, L"Ville", q->nPosition(L"ORDER BY"));
         },
         L"SELECT \"C\".\"Ville\", COUNT(*) AS \"N\" FROM \"public\".\"client\" \"C\" GROUP BY "
         L"\"C\".\"Ville\" "
         L"ORDER BY \"C\".\"Ville\""},
        // A group item that is no output item, named by its table.
        {L"SELECT COUNT(*) AS N FROM CLIENT C GROUP BY CLIENT.Ville",
         [this](CRequeteSQL* q) {
             q->From(L"CLIENT", L"C", q->nPosition(L"FROM"));
             q->RubriqueCalculee(L"N", Noeud(27, L"COUNT(*)"), 1, L"COUNT(*)", 0);
             // Ville is not in the select list, so the name cannot come from an output item and is
             // worked out from the table the query gives.
             q->GroupBy(L"CLIENT", L"Ville", L"CLIENT.Ville", q->nPosition(L"GROUP BY"));
         },
         L"SELECT COUNT(*) AS \"N\" FROM \"public\".\"client\" \"C\" GROUP BY \"C\".\"Ville\""},
    };
    for (const auto& st : ast) {
        // Nouvelle() releases the query of the previous case; the last one is left to TearDown().
        // The query's text in the message tells which case failed.
        st.Construit(Nouvelle(st.pszQ));
        EXPECT_EQ(sTraduit(), st.pszAttendu) << st.pszQ;
    }
}

// Every column of a tree written with its database name, and nothing else: literals stay in the
// text (no parameter), functions keep the query's names.
TEST_F(QueryTranslation, ColumnsOfATreeAloneAreWritten) {
    const std::wstring sQ = L"SELECT Nom FROM CLIENT WHERE LEFT(Nom,2)='Du' AND Age>18";
    CRequeteSQL* q = Requete(sQ);
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
    const int64_t W = q->nPosition(L"WHERE");
    // The name's place is given here as in the SUBSTRING test, yet LEFT stays: this walk replaces
    // columns and leaves functions alone.
    auto* pclLeft = Noeud(42, L"LEFT(Nom,2)", W)->PositionTexte(q->stPosition(L"LEFT", W));
    pclLeft->Operande(Colonne(L"Nom", L"", L"Nom", W));
    pclLeft->Operande(Litteral(L"2", STValeurSQL::Entier(2), W));
    auto* pclEgal = Noeud(9, L"LEFT(Nom,2)='Du'", W);
    pclEgal->Operande(pclLeft);
    pclEgal->Operande(Litteral(L"'Du'", STValeurSQL::Texte(L"Du"), W));
    auto* pclEt = Noeud(2, L"LEFT(Nom,2)='Du' AND Age>18", W);
    pclEt->Operande(pclEgal);
    pclEt->Operande(Comparaison(13, L"Age>18", L"Age", L"18", STValeurSQL::Entier(18)));
    q->Where(pclEt, L"WHERE", L"18");

    auto* pcl = new CNACommand(m_pclConnexion);
    pcl->AddRef();
    CNAError clErreur;
    // Through the interface: the parse's own class hides the getter's by-value form on Windows.
    uint64_t nPosition =
        static_cast<uint64_t>(static_cast<IExpOpExpression*>(pclEt)->stGetPosition().nDebut);
    // nPosition goes in as the start of the tree, 29 here, where LEFT begins after "WHERE ". The
    // call moves it past the part of the query it has already written, so it must not be reset
    // before the next line.
    EXPECT_TRUE(pcl->_bExpressionColonneToSQL(Info(), nullptr, sQ.c_str(), nullptr, pclEt,
                                              CNASqlElt::SQLELT_WHERE, &nPosition, nullptr, &clErreur));
    // Appends what the walk left unwritten after the position it reached. Without this the end of
    // the condition could be missing from the text.
    pcl->bComplete(sQ.c_str() + nPosition);
    EXPECT_EQ(std::wstring(pcl->pszGetOriginalSQL()),
              L"LEFT(\"public\".\"client\".\"Nom\",2)='Du' AND \"Age\">18");
    EXPECT_EQ(pcl->nGetParameterNbr(), 0);
    pcl->nRelease();

    // A column the translation refuses stops the walk with its error.
    CRequeteSQL* q2 =
        Nouvelle(L"SELECT Nom FROM CLIENT, VILLE WHERE Age>1 AND CLIENT.Ville=VILLE.Libelle(+)");
    q2->From(L"CLIENT", L"", q2->nPosition(L"FROM"));
    q2->From(L"VILLE", L"", q2->nPosition(L"VILLE"));
    const int64_t W2 = q2->nPosition(L"WHERE");
    auto* pclJointure = Noeud(9, L"CLIENT.Ville=VILLE.Libelle(+)", W2);
    pclJointure->Operande(Colonne(L"CLIENT.Ville", L"CLIENT", L"Ville", W2));
    pclJointure->Operande(Colonne(L"VILLE.Libelle(+)", L"VILLE", L"Libelle", W2)->JointureExterne());
    auto* pclEt2 = Noeud(2, L"Age>1 AND CLIENT.Ville=VILLE.Libelle(+)", W2);
    pclEt2->Operande(Comparaison(13, L"Age>1", L"Age", L"1", STValeurSQL::Entier(1)));
    // The accepted comparison comes first, so the walk has already passed Age when it meets the
    // marked column. The refusal must still come out of the whole call.
    pclEt2->Operande(pclJointure);
    q2->Where(pclEt2, L"WHERE", L"(+)");
    pcl = new CNACommand(m_pclConnexion);
    pcl->AddRef();
    nPosition = static_cast<uint64_t>(static_cast<IExpOpExpression*>(pclEt2)->stGetPosition().nDebut);
    EXPECT_FALSE(pcl->_bExpressionColonneToSQL(Info(), nullptr, q2->pszGetRequete(), nullptr, pclEt2,
                                               CNASqlElt::SQLELT_WHERE, &nPosition, nullptr, &clErreur));
    EXPECT_EQ(clErreur.nGetUserErrorCode(), 42u);
    pcl->nRelease();
}

// Whether the column under a node ignores case: the node's own column, else the first column of
// its operands, found as the translation finds it (an output item stands for its source item).
TEST_F(QueryTranslation, CaseInsensitivityOfTheColumnUnderANode) {
    CRuntimeItemDescription::STKey stCle;
    stCle.bKey = true;
    stCle.bDuplicates = true;
    stCle.bIgnoreCase = true;
    // The case-insensitive key is put on Ville only, so an answer of 1 below can come from no
    // other column. The fixture rebuilds its items for each test, so the change does not spread.
    m_tabRubriques[2]->SetKey(stCle, 1);  // Ville
    CRequeteSQL* q = Requete(L"SELECT V, Nom, Age*2 AS D FROM CLIENT");
    q->From(L"CLIENT", L"", q->nPosition(L"FROM"));
    // The output item V stands for the column Ville under another name. Looking up V has to lead
    // to Ville's key.
    q->Rubrique(L"", L"V", L"CLIENT", L"V", 0)->m_sNomOrigine = L"Ville";
    q->Rubrique(L"", L"Nom", L"CLIENT", L"Nom", 0);
    auto* pclFois = Noeud(30, L"Age*2");
    pclFois->Operande(Colonne(L"Age", L"", L"Age"));
    q->RubriqueCalculee(L"D", pclFois, 1, L"Age*2", 0);

    // These nodes belong to no query text and are examined by structure only, so their position is
    // simply {0, 0}.
    auto Fonction = [](int nCode, CExpressionSQL* pclOperande) {
        return (new CExpressionSQL(nCode, {0, 0}))->Operande(pclOperande);
    };
    auto Col = [](const wchar_t* pszTable, const wchar_t* pszNom) {
        return (new CExpressionSQL(47, {0, 0}))->Colonne(pszTable, pszNom);
    };
    auto Lit = [] { return (new CExpressionSQL(48, {0, 0}))->Valeur(STValeurSQL::Texte(L"x")); };
    struct {
        const char* pszCas;
        CExpressionSQL* pclNoeud;
        int bAttendu;
    } const ast[] = {
        {"the column", Col(L"", L"Ville"), 1},
        {"qualified by its table", Col(L"CLIENT", L"Ville"), 1},
        {"another column", Col(L"", L"Nom"), 0},
        {"under a function", Fonction(60, Col(L"", L"Ville")), 1},
        {"first column of a comparison", Fonction(9, Col(L"", L"Ville"))->Operande(Col(L"", L"Nom")), 1},
        {"first column, depth first",
         Fonction(9, Lit())->Operande(Fonction(60, Col(L"", L"Nom")))->Operande(Col(L"", L"Ville")), 0},
        {"an output item named for its source", Col(L"", L"V"), 1},
        {"a computed output item", Col(L"", L"D"), 0},
        {"no column", Fonction(60, Lit()), 0},
        {"an item the parse does not know", Col(L"", L"Inconnu"), 0},
    };
    auto* pcl = new CNACommand(m_pclConnexion);
    pcl->AddRef();
    for (const auto& st : ast) {
        EXPECT_EQ(pcl->_bCaseInsensitive(Info(), st.pclNoeud), st.bAttendu) << st.pszCas;
        // The lookup must not keep a reference to the node. The nodes are attached to no query, so
        // the test then releases each of them itself.
        EXPECT_EQ(st.pclNoeud->nGetNbReferences(), 1) << st.pszCas;
        st.pclNoeud->Release();
    }
    // No node at all is an accepted input and counts as case-sensitive.
    EXPECT_EQ(pcl->_bCaseInsensitive(Info(), nullptr), 0);
    pcl->nRelease();
}

}  // namespace
