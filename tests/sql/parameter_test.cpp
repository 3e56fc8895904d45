// Parameters written into the formatted text: literals through the connection, LIKE patterns with
// their ESCAPE clause, host variables refreshed by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/temp_dir.h"
#include "key_search_fixture.h"
#include "sql_fixtures.h"
#include "host/runtime/sql_parse.h"
#include "sql/na_command.h"
#include "sql/na_define.h"
#include "sql/na_parameter.h"
#include "sql/sql_parser_info.h"
#include "statement/convert_variant.h"
#include "driver/item_description.h"
#include "driver/na_error.h"
#include "values/any.h"

using pgntest::CConnexionLitterale;

namespace {

CAny clTexteW(const wchar_t* psz) {
    CAny cl;
    cl.SetType(VG_PSTRW);
    cl->SetValue(psz, wcslen(psz) * sizeof(wchar_t));
    return cl;
}

CAny clEntier(int n) {
    CAny cl;
    cl.SetType(VG_I4);
    cl->SetValue(&n);
    return cl;
}

class ParameterWriting : public ::testing::Test {
protected:
    void SetUp() override {
        m_pclConnexion = new CConnexionLitterale;
        m_pclConnexion->AddRef();
        m_pclConnexion->SetPostgreSQL(15);
        m_pclCommande = new CNACommand(m_pclConnexion);
        m_pclCommande->AddRef();
    }
    void TearDown() override {
        m_pclCommande->nRelease();
        m_pclConnexion->nRelease();
    }

    // "a LIKE " then a LIKE parameter of the value, then the text after it.
    std::wstring sLike(const wchar_t* pszValeur, wchar_t cEscape, const wchar_t* pszApres = L"") {
        m_pclCommande->bComplete(L"a LIKE ");
        const CAny cl = clTexteW(pszValeur);
        EXPECT_TRUE(m_pclCommande->bAddParameter(&cl, OPEXP_LIKE, CNAParameter::FLAG_LIKE, nullptr, cEscape,
                                                 CNAParameter::NAPARAM_IN, nullptr));
        m_pclCommande->bComplete(pszApres);
        return sFormate();
    }

    std::wstring sFormate() {
        CNAError clErreur;
        const wchar_t* psz = m_pclCommande->pszGetFormatedSQL(CNACommand::PARAMTYPECONV_TOUT, &clErreur);
        if (psz == nullptr) return std::wstring(L"<null> ") + clErreur.StringDump().pszGet();
        return psz;
    }

    CConnexionLitterale* m_pclConnexion = nullptr;
    CNACommand* m_pclCommande = nullptr;
};

TEST_F(ParameterWriting, LikePatternsAndTheirEscapeClause) {
    struct {
        const wchar_t* pszValeur;
        wchar_t cEscape;
        int nMajeur;
        int nMineur;
        const wchar_t* pszApres;
        const wchar_t* pszAttendu;
    } const ast[] = {
        {L"50\\%", 0, 15, 0, L"", L"a LIKE '50\\%' ESCAPE E'\\\\'"},
        // Before 8.1 there is no escape form, and a backslash in a plain literal is always an escape.
        {L"50\\%", 0, 8, 0, L"", L"a LIKE '50\\%' ESCAPE '\\\\'"},
        {L"c\\d", 0, 8, 0, L"", L"a LIKE 'c\\\\d' ESCAPE '\\\\'"},
        // From 8.1 on the server may read plain literals either way: the escape form reads the same.
        {L"50\\%", 0, 8, 1, L"", L"a LIKE '50\\%' ESCAPE E'\\\\'"},
        {L"c\\d", 0, 8, 4, L"", L"a LIKE 'c\\\\d' ESCAPE E'\\\\'"},
        {L"c\\d", 0, 15, 0, L"", L"a LIKE 'c\\\\d' ESCAPE E'\\\\'"},
        {L"ab%", 0, 15, 0, L"", L"a LIKE 'ab%'"},
        {L"5!%", L'!', 15, 0, L"", L"a LIKE '5!%' ESCAPE '!'"},
        {L"50\\%", 0, 15, 0, L" ESCAPE '\\'", L"a LIKE '50\\%' ESCAPE '\\'"},
    };
    for (const auto& st : ast) {
        m_pclCommande->ResetCommand(0);
        m_pclConnexion->SetPostgreSQL(st.nMajeur, st.nMineur);
        EXPECT_EQ(sLike(st.pszValeur, st.cEscape, st.pszApres), st.pszAttendu) << st.pszValeur;
    }
}

// A connection writing 932 writes the yen sign as the backslash byte: in a pattern it is the
// backslash the server reads, which escapes the wildcard after it, and as the escape character it
// is written as the backslash it is for the server (never a quote-swallowing '\').
TEST_F(ParameterWriting, LikePatternsAreEscapedAsTheServerReadsThem) {
    m_pclConnexion->m_nConnectionCodePage = 932;
    EXPECT_EQ(sLike(L"50\u00a5%", 0), L"a LIKE '50\\%' ESCAPE E'\\\\'");
    m_pclCommande->ResetCommand(0);
    EXPECT_EQ(sLike(L"5\u00a5%", L'\u00a5'), L"a LIKE '5\\%' ESCAPE E'\\\\'");
    m_pclCommande->ResetCommand(0);
    EXPECT_EQ(sLike(L"c\u00a5d", 0), L"a LIKE 'c\\\\d' ESCAPE E'\\\\'");
}

TEST_F(ParameterWriting, LiteralsTakeTheirPlaceInTheText) {
    m_pclCommande->bComplete(L"SELECT a FROM t WHERE a=");
    const CAny cl = clEntier(42);
    ASSERT_TRUE(m_pclCommande->bAddParameter(&cl, OPEXP_EGAL, 0, nullptr, 0, CNAParameter::NAPARAM_IN, nullptr));
    m_pclCommande->bComplete(L" AND b=");
    const CAny clB = clTexteW(L"l'été");
    ASSERT_TRUE(m_pclCommande->bAddParameter(&clB, OPEXP_EGAL, 0, nullptr, 0, CNAParameter::NAPARAM_IN, nullptr));
    m_pclCommande->SetLimit(20);
    EXPECT_EQ(sFormate(), L"SELECT a FROM t WHERE a=42 AND b='l''été' LIMIT 20");
}

// A parameter whose value lies in a buffer (a record's slot, or one the value owns) is written from a
// copy read out of the buffer: the literal of the same value given directly, the text after it in
// place, and the buffer left as it was.
TEST_F(ParameterWriting, ValuesInABufferAreWrittenAsTheSameValueGivenDirectly) {
    struct STCas {
        uint16_t wType;
        std::string sOctets;
        const wchar_t* pszAttendu;
    };
    auto Octets = [](const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); };
    const int32_t n4 = -2147483647 - 1;
    const int64_t n8 = 1099511627776;
    const STCas ast[] = {
        {VG_I4, Octets(&n4, sizeof n4), L"a = -2147483648 AND b = 1"},
        {VG_I8, Octets(&n8, sizeof n8), L"a = 1099511627776 AND b = 1"},
        {VG_PSTRA, std::string("O'Neil\\x\0\0", 10), L"a = 'O''Neil\\x' AND b = 1"},
        {VG_PSTRA, std::string("\0\0\0\0", 4), L"a = '' AND b = 1"},
    };
    for (const eNAVARTYPE eKind : {NA_VARTYPE_BOUND, NA_VARTYPE_OWNED}) {
        for (const STCas& st : ast) {
            std::string sTampon = st.sOctets;
            auto* pclValeur = new CNAConvertVariant(m_pclConnexion);
            pclValeur->AddRef();
            ASSERT_TRUE(pclValeur->bInitTypeVariant(eKind, reinterpret_cast<unsigned char*>(sTampon.data()),
                                                    sTampon.size(), st.wType, nullptr));
            if (eKind == NA_VARTYPE_OWNED) memcpy(pclValeur->pbyGetDataPtr(), st.sOctets.data(), st.sOctets.size());
            m_pclCommande->ResetCommand(0);
            m_pclCommande->bComplete(L"a = ");
            ASSERT_TRUE(m_pclCommande->bAddParameter(pclValeur, OPEXP_EGAL, 0, nullptr, nullptr, 0,
                                                     CNAParameter::NAPARAM_IN));
            m_pclCommande->bComplete(L" AND b = 1");
            EXPECT_EQ(sFormate(), st.pszAttendu) << eKind << " " << st.wType;
            EXPECT_EQ(sTampon, st.sOctets);
            pclValeur->nRelease();
        }
    }
}

// A command sent again with only its one parameter's value changed writes its text around the
// value's kept place: every value, of whatever kind and length, gives in both forms the text a
// fresh command writes, and so does a window or a host text changed in between.
TEST_F(ParameterWriting, AValueWrittenAgainGivesTheTextOfAFreshCommand) {
    auto Valeur = [](uint16_t wType, const void* p, size_t n) {
        CAny cl;
        cl.SetType(wType);
        if (n == 0)
            cl->SetValue(p);
        else
            cl->SetValue(p, n);
        return cl;
    };
    const int64_t llMin = INT64_MIN;
    const int64_t llGrand = 1234567890123;
    const double dDemi = 1.5;
    const double dGrand = -1e300;
    const CAny aclValeurs[] = {clEntier(7),
                               clEntier(-1),
                               clEntier(2147483647),
                               clEntier(0),
                               Valeur(VG_I8, &llMin, 0),
                               Valeur(VG_I8, &llGrand, 0),
                               Valeur(VG_R8, &dDemi, 0),
                               Valeur(VG_R8, &dGrand, 0),
                               clTexteW(L""),
                               clTexteW(L"l'\u00e9t\u00e9"),
                               clTexteW(L"a "),
                               clTexteW(L"\u65e5\u672c"),
                               // Two wide characters where they are UTF-16 (Windows).
                               clTexteW(L"x\U0001F600"),
                               clEntier(42)};
    struct STTexte {
        const wchar_t* pszAvant;
        const wchar_t* pszApres;
        int64_t llLimit;
    };
    const STTexte astTextes[] = {
        {L"SELECT a,b FROM t WHERE a=", L"\r\nORDER BY 1", 100},
        // No blank after the value: the build puts one unless the literal ends in one.
        {L"SELECT a FROM t WHERE a=", L"ORDER BY 1 DESC", -1},
        // A TOP before the value, a text that ends in LIMIT 0 or a short one after it.
        {L"SELECT TOP 3 a FROM t WHERE a=", L" ORDER BY 1", 100},
        {L"SELECT a FROM t WHERE a=", L" LIMIT 0", 20},
        {L"SELECT a FROM t WHERE a=", L" AND b", 20},
        {L"SELECT a FROM t WHERE b=1 LIMIT ", L"", 20},
        {L"UPDATE t SET b=1 WHERE a=", L" AND c=3 AND d=4", 10},
    };
    struct STForme {
        std::wstring sW;
        std::string sA;
    };
    auto Forme = [](CNACommand* pcl) {
        const char* pszA = pcl->pszGetFormatedSQLA(CNACommand::PARAMTYPECONV_EXECUTION, nullptr);
        const wchar_t* pszW = pcl->pszGetFormatedSQL(CNACommand::PARAMTYPECONV_EXECUTION, nullptr);
        return STForme{pszW != nullptr ? pszW : L"<null>", pszA != nullptr ? pszA : "<null>"};
    };
    auto Fraiche = [&](const STTexte& st, const CAny& clValeur, int64_t llLimit, const wchar_t* pszFin) {
        auto* pcl = new CNACommand(m_pclConnexion);
        pcl->AddRef();
        pcl->bComplete(st.pszAvant);
        EXPECT_TRUE(pcl->bAddParameter(&clValeur, OPEXP_EGAL, 0, nullptr, 0, CNAParameter::NAPARAM_IN, nullptr));
        pcl->bComplete(st.pszApres);
        pcl->bComplete(pszFin);
        pcl->SetLimit(llLimit);
        const STForme stForme = Forme(pcl);
        pcl->nRelease();
        return stForme;
    };
    for (const STTexte& st : astTextes) {
        auto* pcl = new CNACommand(m_pclConnexion);
        pcl->AddRef();
        pcl->KeepValuePlace();
        pcl->bComplete(st.pszAvant);
        ASSERT_TRUE(
            pcl->bAddParameter(&aclValeurs[0], OPEXP_EGAL, 0, nullptr, 0, CNAParameter::NAPARAM_IN, nullptr));
        pcl->bComplete(st.pszApres);
        pcl->SetLimit(st.llLimit);
        Forme(pcl);
        auto Redonne = [&](const CAny& clValeur) {
            CNAConvertVariant* pclVariant = pcl->_vpclGetNewVariant(nullptr, &clValeur, nullptr);
            ASSERT_NE(pclVariant, nullptr);
            pclVariant->AddRef();
            pcl->pclGetParameterNoRef(0)->ReplaceValue(pclVariant);
            pclVariant->nRelease();
            pcl->ResetFormatedValue();
        };
        int n = 0;
        for (const CAny& clValeur : aclValeurs) {
            Redonne(clValeur);
            const STForme stAttendue = Fraiche(st, clValeur, st.llLimit, L"");
            const STForme stEcrite = Forme(pcl);
            EXPECT_EQ(stEcrite.sW, stAttendue.sW) << st.pszAvant << " value " << n;
            EXPECT_EQ(stEcrite.sA, stAttendue.sA) << st.pszAvant << " value " << n;
            ++n;
        }
        // Another window, then more host text: the text follows them.
        pcl->SetLimit(7);
        Redonne(aclValeurs[1]);
        EXPECT_EQ(Forme(pcl).sA, Fraiche(st, aclValeurs[1], 7, L"").sA) << st.pszAvant;
        pcl->bComplete(L" AND e=5");
        Redonne(aclValeurs[2]);
        EXPECT_EQ(Forme(pcl).sA, Fraiche(st, aclValeurs[2], 7, L" AND e=5").sA) << st.pszAvant;
        pcl->nRelease();
    }
}

// The same with several parameters (an add's INSERT, an UPDATE, a SELECT with two values): rows of
// values whose literals change length, switch between NULL and a value, hold quotes, backslashes
// and characters beyond ASCII, and end in a blank, give in both forms the text a fresh command
// writes, whatever stands between the values (nothing, a comma, the end of the text).
TEST_F(ParameterWriting, ValuesWrittenAgainGiveTheTextOfAFreshCommand) {
    auto Nul = [] {
        CAny cl = clEntier(0);
        cl.SetNull();
        return cl;
    };
    auto Grand = [](int64_t ll) {
        CAny cl;
        cl.SetType(VG_I8);
        cl->SetValue(&ll);
        return cl;
    };
    const std::vector<std::vector<CAny>> tabLignes = {
        {clEntier(7), clTexteW(L"l'\u00e9t\u00e9"), clTexteW(L"a\\b")},
        {Grand(INT64_MIN), clTexteW(L""), clEntier(0)},
        {Nul(), clTexteW(L"O'Reilly \\ x"), clEntier(-1)},
        {clEntier(42), Nul(), clTexteW(L"\u65e5\u672c")},
        {clTexteW(L"a "), clTexteW(L"x\U0001F600"), Nul()},
        {clEntier(2147483647), clTexteW(L"\\"), clTexteW(L"''")},
        {clEntier(3), clTexteW(L"\u00e9"), clEntier(12345)},
    };
    struct STTexte {
        std::vector<const wchar_t*> tabMorceaux;  // the host text around the parameters
        int64_t llLimit;
    };
    const STTexte astTextes[] = {
        {{L"INSERT INTO t (a,b,c) VALUES (", L",", L",", L")"}, -1},
        {{L"INSERT INTO t (a,b) VALUES (", L",", L") RETURNING id"}, -1},
        // The last value ends the text; two values with nothing between them.
        {{L"UPDATE t SET a=", L", b=", L" WHERE k=", L""}, -1},
        {{L"UPDATE t SET a=", L"", L" WHERE k=1"}, -1},
        {{L"SELECT a FROM t WHERE a=", L" AND b=", L"\r\nORDER BY 1", L""}, 100},
        {{L"SELECT a FROM t WHERE a=", L" AND b=", L" LIMIT 0"}, 20},
    };
    auto Forme = [](CNACommand* pcl) {
        const char* pszA = pcl->pszGetFormatedSQLA(CNACommand::PARAMTYPECONV_EXECUTION, nullptr);
        const wchar_t* pszW = pcl->pszGetFormatedSQL(CNACommand::PARAMTYPECONV_EXECUTION, nullptr);
        return std::make_pair(std::wstring(pszW != nullptr ? pszW : L"<null>"),
                              std::string(pszA != nullptr ? pszA : "<null>"));
    };
    auto Ecrit = [](CNACommand* pcl, const STTexte& st, const std::vector<CAny>& tabValeurs) {
        for (size_t i = 0; i + 1 < st.tabMorceaux.size(); ++i) {
            pcl->bComplete(st.tabMorceaux[i]);
            EXPECT_TRUE(pcl->bAddParameter(&tabValeurs[i], OPEXP_EGAL, 0, nullptr, 0, CNAParameter::NAPARAM_IN,
                                           nullptr));
        }
        pcl->bComplete(st.tabMorceaux.back());
        pcl->SetLimit(st.llLimit);
    };
    for (const STTexte& st : astTextes) {
        auto* pcl = new CNACommand(m_pclConnexion);
        pcl->AddRef();
        pcl->KeepValuePlace();
        Ecrit(pcl, st, tabLignes[0]);
        Forme(pcl);
        for (size_t nLigne = 0; nLigne < tabLignes.size(); ++nLigne) {
            const std::vector<CAny>& tabValeurs = tabLignes[nLigne];
            for (size_t i = 0; i + 1 < st.tabMorceaux.size(); ++i) {
                CNAConvertVariant* pclVariant = pcl->_vpclGetNewVariant(nullptr, &tabValeurs[i], nullptr);
                ASSERT_NE(pclVariant, nullptr);
                pclVariant->AddRef();
                pcl->pclGetParameterNoRef(static_cast<int>(i))->ReplaceValue(pclVariant);
                pclVariant->nRelease();
            }
            pcl->ResetFormatedValue();
            auto* pclFraiche = new CNACommand(m_pclConnexion);
            pclFraiche->AddRef();
            Ecrit(pclFraiche, st, tabValeurs);
            const auto stAttendue = Forme(pclFraiche);
            pclFraiche->nRelease();
            const auto stEcrite = Forme(pcl);
            EXPECT_EQ(stEcrite.first, stAttendue.first) << st.tabMorceaux[0] << " row " << nLigne;
            EXPECT_EQ(stEcrite.second, stAttendue.second) << st.tabMorceaux[0] << " row " << nLigne;
        }
        pcl->nRelease();
    }
}

// No blank before a parameter that opens the text; text after a parameter is set apart by a blank
// unless it starts with one.
TEST_F(ParameterWriting, BlanksAroundParameters) {
    const CAny cl = clEntier(7);
    ASSERT_TRUE(m_pclCommande->bAddParameter(&cl, OPEXP_AUCUN, 0, nullptr, 0, CNAParameter::NAPARAM_IN, nullptr));
    m_pclCommande->bComplete(L"=a");
    EXPECT_EQ(sFormate(), L"7 =a");
}

TEST_F(ParameterWriting, HostVariablesAreRefreshedByName) {
    auto* pclRequete = new tavrin::CRequeteSQL(L"SELECT a FROM t WHERE a={p}", TYPEREQUETE_SELECT);
    auto* piValeurs = new tavrin::CValeursParametresSQL;
    piValeurs->Valeur(L"p", tavrin::STValeurSQL::Entier(5));
    piValeurs->Valeur(L"vide", tavrin::STValeurSQL{});
    auto* pclInfo = new CSQLParserInfo(pclRequete, piValeurs, 0);
    pclInfo->AddRef();
    m_pclCommande->_SetSQLParserInfo(pclInfo);
    EXPECT_EQ(m_pclCommande->eGetQueryType(), NAQUERYTYPE_SELECT);

    m_pclCommande->bComplete(L"a=");
    auto* pclVariant = new CNAConvertVariant(m_pclConnexion);
    pclVariant->InitTypeVariantAny(VG_VIDE, 0);
    const CAny cl = clEntier(1);
    ASSERT_TRUE(pclVariant->bSetValue(&cl, nullptr));
    for (const wchar_t* pszNom : {L"p", L"vide"}) {
        auto* pclParametre = new CNAParameter(pclVariant, m_pclCommande->nGetOriginalSQLLength(),
                                              CNAParameter::FLAG_VARIABLE_HOTE, pszNom);
        m_pclCommande->bAddParameter(pclParametre);
        m_pclCommande->bComplete(L" AND b=");
    }
    // The variable without a value keeps the value held: the one the first refresh gave.
    EXPECT_EQ(sFormate(), L"a=5 AND b=5 AND b=");
    EXPECT_EQ(m_pclCommande->pclGetParameterByNameNoRef(L"P"), m_pclCommande->pclGetParameterNoRef(0));
    EXPECT_EQ(m_pclCommande->nGetUserParamIndice(m_pclCommande->pclGetParameterNoRef(0)), 0);

    pclInfo->nRelease();
    piValeurs->Release();
    pclRequete->Release();
}

// A parameter whose value names a file: the file's content is what the text holds; a file that
// cannot be read fails the whole text, and neither the path nor the text before it is handed out.
class FileParameters : public pgntest::CTempDirTest {
protected:
    void SetUp() override {
        pgntest::CTempDirTest::SetUp();
        m_pclConnexion = new CConnexionLitterale;
        m_pclConnexion->AddRef();
        m_pclCommande = new CNACommand(m_pclConnexion);
        m_pclCommande->AddRef();
    }
    void TearDown() override {
        m_pclCommande->nRelease();
        m_pclConnexion->nRelease();
        pgntest::CTempDirTest::TearDown();
    }
    // "DELETE FROM t WHERE a=1 AND b=" and a file parameter naming the path.
    CNAParameter* pclCommande(const std::wstring& sChemin, uint32_t dwFlags) {
        m_pclCommande->bComplete(L"DELETE FROM t WHERE a=");
        const CAny clUn = clEntier(1);
        EXPECT_TRUE(m_pclCommande->bAddParameter(&clUn, OPEXP_EGAL, 0, nullptr, 0, CNAParameter::NAPARAM_IN, nullptr));
        m_pclCommande->bComplete(L" AND b=");
        const CAny clChemin = clTexteW(sChemin.c_str());
        EXPECT_TRUE(m_pclCommande->bAddParameter(&clChemin, OPEXP_EGAL, dwFlags, nullptr, 0, CNAParameter::NAPARAM_IN,
                                                 nullptr));
        return m_pclCommande->pclGetParameterNoRef(1);
    }

    CConnexionLitterale* m_pclConnexion = nullptr;
    CNACommand* m_pclCommande = nullptr;
};

TEST_F(FileParameters, TheFilesContentIsTheValue) {
    const std::wstring sChemin = Fichier("memo.txt", "l'hiver");
    CNAParameter* pcl = pclCommande(sChemin, CNAParameter::FLAG_FICHIER | CNAParameter::FLAG_FICHIER_TEXTE);
    CNAError clErreur;
    const wchar_t* psz = m_pclCommande->pszGetFormatedSQL(CNACommand::PARAMTYPECONV_TOUT, &clErreur);
    ASSERT_NE(psz, nullptr) << clErreur.StringDump().pszGet();
    EXPECT_EQ(std::wstring(psz), L"DELETE FROM t WHERE a=1 AND b='l''hiver'");
    // Loaded once: the value is the content now, and a text built again does not read the file.
    EXPECT_EQ(pcl->dwGetFlags() & CNAParameter::FLAG_FICHIER, 0u);
    Fichier("memo.txt", "printemps");
    m_pclCommande->ResetFormatedSQL();
    psz = m_pclCommande->pszGetFormatedSQL(CNACommand::PARAMTYPECONV_TOUT, &clErreur);
    ASSERT_NE(psz, nullptr) << clErreur.StringDump().pszGet();
    EXPECT_EQ(std::wstring(psz), L"DELETE FROM t WHERE a=1 AND b='l''hiver'");
}

TEST_F(FileParameters, AFileThatCannotBeReadFailsTheText) {
    const std::wstring sChemin = Nom("absent.bin");
    CNAParameter* pcl = pclCommande(sChemin, CNAParameter::FLAG_FICHIER);
    for (int i = 0; i < 2; ++i) {
        CNAError clErreur;
        EXPECT_EQ(m_pclCommande->pszGetFormatedSQL(CNACommand::PARAMTYPECONV_TOUT, &clErreur), nullptr) << i;
        EXPECT_EQ(clErreur.nGetUserErrorCode(), 15u) << i;
        EXPECT_NE(std::wstring(clErreur.StringDump().pszGet()).find(sChemin), std::wstring::npos) << i;
        EXPECT_EQ(m_pclCommande->nGetBindNbr(), 0) << i;
    }
    // The parameter still names its file: once the file is there, the text is built.
    EXPECT_NE(pcl->dwGetFlags() & CNAParameter::FLAG_FICHIER, 0u);
    Fichier("absent.bin", "ok");
    CNAError clErreur;
    const wchar_t* psz = m_pclCommande->pszGetFormatedSQL(CNACommand::PARAMTYPECONV_TOUT, &clErreur);
    ASSERT_NE(psz, nullptr) << clErreur.StringDump().pszGet();
    EXPECT_EQ(std::wstring(psz).find(sChemin), std::wstring::npos) << psz;
}

}  // namespace

// A define made of a column carries the column's value and name; a parameter with a column answers
// its database type and its LIKE case from that column (and the item the column was imported from)
// before its own item.
TEST(ParameterColumn, DefinesAndParametersAnswerFromTheirColumn) {
    pgntest::CTableTest t({{L"nom", NA_IT_TEXTE, 20, {}, true, {}}});
    CNAColumn* pclColonne = t.pclColonne(L"nom");
    ASSERT_NE(pclColonne, nullptr);

    auto* pclDefine = new CNADefine(pclColonne);
    pclDefine->AddRef();
    EXPECT_STREQ(pclDefine->pszGetName(), L"nom");
    EXPECT_EQ(pclDefine->pclGetValueNoRef(), pclColonne->pclGetNAValue());
    EXPECT_EQ(pclDefine->pclGetCnx(), t.m_pclConnexion);
    pclDefine->nRelease();

    auto* pclValeur = new CNAConvertVariant(t.m_pclConnexion);
    auto* pclParametre = new CNAParameter(pclValeur, 0, 0, nullptr);
    pclParametre->AddRef();
    pclParametre->SetColum(pclColonne);
    eNA_ITEMTYPE eType;
    int nNatif = 0, nTaille = 0, nPrecision = 0, nEchelle = 0;
    // Neither the value nor the column knows the database yet.
    EXPECT_FALSE(pclParametre->bGetDBType(&eType, &nNatif, &nTaille, &nPrecision, &nEchelle));
    EXPECT_FALSE(pclParametre->bCaseInSensitiveLIKE());

    auto* pclImporte = new CNAItemDescription;
    pclImporte->AddRef();
    ASSERT_TRUE(
        pclImporte->bInit(L"nom", L"client", L"nom", 1, 40, NA_IT_TEXTE, 0, -1, 0, 0, 0, nullptr, nullptr));
    pclImporte->SetDBTypeCode(1043);
    pclImporte->SetIgnoreCase(1);
    ASSERT_TRUE(pclColonne->bSetImportedItemDesc(pclImporte, nullptr));
    EXPECT_TRUE(pclParametre->bGetDBType(&eType, &nNatif, &nTaille, &nPrecision, &nEchelle));
    EXPECT_EQ(eType, NA_IT_TEXTE);
    EXPECT_EQ(nNatif, NA_IT_TEXTE);
    EXPECT_EQ(nTaille, pclImporte->nGetLogicalSize(0));
    EXPECT_TRUE(pclParametre->bCaseInSensitiveLIKE());

    pclParametre->nRelease();
    pclColonne->bSetImportedItemDesc(nullptr, nullptr);
    pclImporte->nRelease();
}

// Which values go into the text as literals for the classes of values asked.
TEST(ParameterColumn, ValuesWrittenAsLiteralsByClass) {
    pgntest::CConnexionLitterale* pclConnexion = new pgntest::CConnexionLitterale;
    pclConnexion->AddRef();
    struct {
        CAny clValeur;
        CNACommand::ePARAMTYPECONV eConv;
        int bAttendu;
    } const ast[] = {
        {clEntier(4), CNACommand::PARAMTYPECONV_EXECUTION, 0},
        {clEntier(4), CNACommand::PARAMTYPECONV_ENTIER, 1},
        {clEntier(4), CNACommand::PARAMTYPECONV_TEXTE, 0},
        {clTexteW(L"abc"), CNACommand::PARAMTYPECONV_TEXTE, 1},
        {clTexteW(L"abc"), CNACommand::PARAMTYPECONV_ENTIER, 0},
        // An empty text is a literal whatever the classes asked.
        {clTexteW(L""), CNACommand::PARAMTYPECONV_ENTIER, 1},
        // A value of no class always is.
        {CAny(), CNACommand::PARAMTYPECONV_ENTIER, 1},
    };
    for (size_t i = 0; i < sizeof(ast) / sizeof(ast[0]); ++i) {
        auto* pclValeur = new CNAConvertVariant(pclConnexion);
        pclValeur->AddRef();
        pclValeur->InitTypeVariantAny(ast[i].clValeur.nGetType(), 0);
        if (ast[i].clValeur.nGetType() != 0) {
            ASSERT_TRUE(pclValeur->bSetValue(&ast[i].clValeur, nullptr)) << i;
        }
        EXPECT_EQ(CNACommand::_bNeedParameterConversionToString(pclValeur, ast[i].eConv), ast[i].bAttendu)
            << i;
        pclValeur->nRelease();
    }
    pclConnexion->nRelease();
}
