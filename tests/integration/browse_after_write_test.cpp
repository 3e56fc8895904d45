// Browses around writes, as a program's loops run them: read the first record, then the next ones
// until out of range, and modify, add or delete on the way. The browse goes on from the record
// written to the next one, each record once, whether it reads a table without item (the server's own
// order), on a named item, or a query in its own order, in autocommit and in a transaction. A second
// session sees each write change its record's row and no other, nothing before the commit and
// nothing after a rollback. One table object browsed on two items over rows its record cannot tell
// apart: a write through one browse changes its own row, and the other browse keeps its own.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "driver/exports.h"
#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "host/runtime/sql_parse.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "interfaces/INATable.h"
#include "psql_test_server.h"
#include "statement/kq_record.h"
#include "table_shapes.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"
#include "witness_session.h"

namespace {

using namespace pgntest::verbs;

using pgntest::clFixed;
using pgntest::clTextA;
using pgntest::sErreur;
using pgntest::sWide;
using tavrin::CRuntimeItemDescription;

constexpr auto COURANT = static_cast<eNA_PARSEDIRECTION>(4);

// What is browsed: a table with a primary key, the same table without it, or a translated query on
// the keyed table ("SELECT id, v ... ORDER BY id").
enum eSOURCE { CLE, SANS_CLE, REQUETE };
enum eECRITURE { MODIFIE, AJOUTE, SUPPRIME, MODIFIE_SUPPRIME };
enum eMODE { AUTOCOMMIT, VALIDEE, ANNULEE };

const char* const kaszSources[] = {"keyed", "keyless", "query"};
const char* const kaszEcritures[] = {"modify", "add", "delete", "modify_then_delete"};
const char* const kaszModes[] = {"autocommit", "committed", "rolled_back"};

// A multiset of rows as the second session reads them ("a|b").
using MLignes = std::map<std::string, int>;

// The rows gained (+) and lost (-) from one multiset to the next, "(none)" when they are the same.
std::string sDifference(const MLignes& mAvant, const MLignes& mApres) {
    MLignes m = mApres;
    for (const auto& [s, n] : mAvant) m[s] -= n;
    std::string sOut;
    for (const auto& [s, n] : m)
        for (int i = 0; i < (n > 0 ? n : -n); ++i) sOut += (n > 0 ? "+" : "-") + s + " ";
    return sOut.empty() ? "(none)" : sOut;
}

class BrowseAfterWrite : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The runtime announces its SQL engine module, whose parse results the queries carry.
        bDLLCompatible(28, 37, nullptr);
        ASSERT_EQ(m_clTemoin.sError(), "");
        for (const char* psz : {"DROP SCHEMA IF EXISTS browse_pgn CASCADE", "CREATE SCHEMA browse_pgn"})
            ASSERT_EQ(m_clTemoin.stResult(psz).sError, "") << psz;
    }
    void TearDown() override {
        if (m_piDriver != nullptr && m_pclFichier != nullptr) {
            // A transaction a failed check left running would keep its locks and the schema.
            for (int i = 0; i < 5 && pgntest::bDriverInTransaction(m_clHote.piHost()); ++i)
                m_piDriver->bTransactionRollBack(m_clHote.piHost(), nullptr, m_piError);
        }
        Close();
        if (pgntest::bHasServer()) m_clTemoin.stResult("DROP SCHEMA IF EXISTS browse_pgn CASCADE");
        CDriverRoadTest::TearDown();
    }

    void Witness(const std::vector<std::string>& vSQL) {
        for (const std::string& s : vSQL) ASSERT_EQ(m_clTemoin.stResult(s).sError, "") << s;
    }
    // The rows of a table of the schema as the second session sees them.
    MLignes mTemoin(const std::string& sSelect) {
        MLignes m;
        const pgntest::STWitnessResult st = m_clTemoin.stResult(sSelect);
        EXPECT_EQ(st.sError, "") << sSelect;
        for (const auto& v : st.vRows) {
            std::string s;
            for (size_t i = 0; i < v.size(); ++i) {
                if (i > 0) s += '|';
                s += v[i] ? *v[i] : "NULL";
            }
            ++m[s];
        }
        return m;
    }

    struct STItem {
        const wchar_t* pszName;
        eNA_ITEMTYPE eType;
        int nSize;
        CRuntimeItemDescription::STKey stKey = {};
    };
    // The program's file over a table of the schema: its items at their offsets.
    void MakeFile(const std::string& sTable, const std::vector<STItem>& vItems) {
        NewFile(L"browse_pgn." + sWide(sTable));
        for (const STItem& st : vItems) m_vFichier.push_back(pclAddItem(st.pszName, st.eType, st.nSize, st.stKey));
    }
    // The file opened as a table in the test's context; its items are the record's. Call through
    // ASSERT_NO_FATAL_FAILURE.
    void OpenFile(const std::string& sTable, const std::vector<STItem>& vItems) {
        MakeFile(sTable, vItems);
        ASSERT_NO_FATAL_FAILURE(OpenTable(m_clHote.piHost(), &m_piSource));
        ASSERT_EQ(m_piSource->bQOuvre(&m_clContexte, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
        for (CRuntimeItemDescription* pcl : m_vFichier) {
            pcl->ExternalAddRef();
            m_vItems.push_back(pcl);
        }
    }
    // "SELECT id, v FROM browse_pgn.<table> ORDER BY id" run translated, its first record read; its
    // items are the record's. Call through ASSERT_NO_FATAL_FAILURE.
    void OpenQuery(const std::string& sTable, const std::vector<STItem>& vItems) {
        MakeFile(sTable, vItems);
        ASSERT_EQ(m_piDriver->bOpenConnection(m_clHote.piHost(), m_piError), 1) << sErreur(m_piError);
        const std::wstring sName = L"browse_pgn." + sWide(sTable);
        auto* q = new tavrin::CRequeteSQL(L"SELECT id, v FROM " + sName + L" ORDER BY id",
                                          static_cast<eTYPEREQUETE>(1));
        q->Description(sName, m_pclFichier);
        q->DescriptionRubrique(sName, L"id", m_vFichier[0]);
        q->DescriptionRubrique(sName, L"v", m_vFichier[1]);
        q->From(sName, L"", q->nPosition(L"FROM"));
        q->Rubrique(L"", L"id", sName, L"id", 0)->m_nTypeKQ = 5;
        q->Rubrique(L"", L"v", sName, L"v", 0);
        q->OrderBy(0, SENSTRI_ASCENDANT, L"id", q->nPosition(L"ORDER BY"));
        const int bRan = m_piDriver->bQExecuteRequeteSQL(&m_piSource, &m_clContexte, L"REQ_BROWSE",
                                                         m_clHote.piHost(), q, 0, nullptr, m_piError);
        q->Release();
        ASSERT_EQ(bRan, 1) << sErreur(m_piError);
        ASSERT_NE(m_piSource, nullptr);
        INADataSourceDescription* piSource = m_piSource->piGetDataSourceDescription(m_piError);
        ASSERT_NE(piSource, nullptr) << sErreur(m_piError);
        for (const wchar_t* psz : {L"id", L"v"}) m_vItems.push_back(piSource->piNAGetItem(psz));
        piSource->nExternalRelease();
        ASSERT_NE(m_vItems[0], nullptr);
        ASSERT_NE(m_vItems[1], nullptr);
    }
    // The table of (id int, v varchar(10)), with its primary key or without, holding 10|p, 20|q and
    // 30|r, opened as the source says. Call through ASSERT_NO_FATAL_FAILURE.
    void OpenSource(eSOURCE eSource) {
        ASSERT_NO_FATAL_FAILURE(
            Witness({eSource == SANS_CLE ? "CREATE TABLE browse_pgn.t (id int, v varchar(10))"
                                         : "CREATE TABLE browse_pgn.t (id int PRIMARY KEY, v varchar(10))",
                     "INSERT INTO browse_pgn.t VALUES (10, 'p'), (20, 'q'), (30, 'r')"}));
        const std::vector<STItem> vItems = {{L"id",
                                             NA_IT_I4,
                                             4,
                                             {.bKey = true,
                                              .bPrimary = eSource != SANS_CLE,
                                              .bUnique = eSource != SANS_CLE,
                                              .bDuplicates = eSource == SANS_CLE}},
                                            {L"v", NA_IT_TEXTE, 11}};
        if (eSource == REQUETE)
            ASSERT_NO_FATAL_FAILURE(OpenQuery("t", vItems));
        else
            ASSERT_NO_FATAL_FAILURE(OpenFile("t", vItems));
    }
    void Close() {
        for (INAItemDescription* pi : m_vItems)
            if (pi != nullptr) pi->nExternalRelease();
        m_vItems.clear();
        if (m_piSource != nullptr) CloseTable(m_clHote.piHost(), m_piSource, &m_clContexte);
        m_piSource = nullptr;
        m_vFichier.clear();
        if (m_pclFichier != nullptr) m_pclFichier->nExternalRelease();
        m_pclFichier = nullptr;
    }

    int bLit(const wchar_t* pszItem, eNA_PARSEDIRECTION e) {
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        return m_piSource->bQLitxxx(&m_clContexte, pszItem, e, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError);
    }
    bool bDehors(const wchar_t* pszItem) {
        int b = 1;
        EXPECT_EQ(m_piSource->bQEnDehors(&m_clContexte, pszItem, &b, m_piError), 1) << sErreur(m_piError);
        return b != 0;
    }
    // The runtime writes item values into the record it takes and gives back.
    bool bRemplit(const std::vector<std::pair<unsigned, CAny>>& vValeurs) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piSource->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr)
            return false;
        for (const auto& [n, cl] : vValeurs) {
            CAny clCopie = cl;
            pclRecord->vSetItemValue(m_vItems[n], &clCopie, 0);
        }
        return m_piSource->bSetRecord(&m_clContexte, pclRecord, m_piError) != 0;
    }
    int bModifie() { return m_piSource->bQModifie(&m_clContexte, 0, 0, SANS_BLOCAGE, m_piError); }
    int bSupprime() { return m_piSource->bQSupprime(&m_clContexte, 0, SANS_BLOCAGE, m_piError); }
    int bAjoute() { return m_piSource->bQAjoute(&m_clContexte, 0, SANS_BLOCAGE, m_piError); }
    // The current record, its items' values joined by '|'.
    std::string sRecord() {
        std::string s;
        for (size_t i = 0; i < m_vItems.size(); ++i) {
            const std::wstring sValeur = sItem(m_piSource, &m_clContexte, m_vItems[i]);
            if (i > 0) s += '|';
            s.append(sValeur.begin(), sValeur.end());
        }
        return s;
    }

    // A program's loop: the first record, then the next ones until out of range, fEcrit run on each
    // record read (false stops the loop). The records read, each followed by "; ", cut short with
    // "..." past a count no loop of these tables reaches.
    std::string sBoucle(const wchar_t* pszItem, const std::function<bool(const std::string&)>& fEcrit,
                        int nMax = 12) {
        std::string sLus;
        for (int n = 0; n < nMax; ++n) {
            if (bLit(pszItem, n == 0 ? PREMIER : SUIVANT) != 1) {
                ADD_FAILURE() << "read: " << sErreur(m_piError);
                return sLus + "(read failed)";
            }
            if (bDehors(pszItem)) return sLus;
            const std::string s = sRecord();
            sLus += s + "; ";
            if (!fEcrit(s)) return sLus + "(stopped)";
        }
        return sLus + "...";
    }

    pgntest::CWitnessSession m_clTemoin;
    pgntest::CTestConnection m_clHote;
    std::vector<CRuntimeItemDescription*> m_vFichier;
    // The items of the record read: the file's for a table, the query's for a query (references).
    std::vector<INAItemDescription*> m_vItems;
    INATable* m_piSource = nullptr;
    tavrin::CContext m_clContexte{1, 1};
};

// ---- Loops that write -------------------------------------------------------------------------

struct STBoucle {
    eSOURCE eSource;
    const wchar_t* pszItem;
    eECRITURE eEcriture;
};

const std::vector<STBoucle>& vBoucles() {
    static const std::vector<STBoucle> s_v = [] {
        std::vector<STBoucle> v;
        for (const eSOURCE eSource : {CLE, SANS_CLE, REQUETE})
            for (const wchar_t* pszItem : {L"", L"id"})
                for (const eECRITURE eEcriture : {MODIFIE, AJOUTE, SUPPRIME, MODIFIE_SUPPRIME})
                    // A query is read in its own order, on no item.
                    if (eSource != REQUETE || pszItem[0] == L'\0') v.push_back({eSource, pszItem, eEcriture});
        return v;
    }();
    return s_v;
}

class BrowseLoop : public BrowseAfterWrite, public testing::WithParamInterface<std::tuple<size_t, eMODE>> {};

// Each record read once, then out of range, whatever the loop writes on its record: modify its
// text, add the record five after it, delete it, or modify it and then delete it. After each write
// the second session sees that record's row changed and no other (nothing before the commit); at
// the end, all the loop wrote after a commit, nothing after a rollback.
TEST_P(BrowseLoop, GoesOnFromTheRecordWrittenToTheNext) {
    const STBoucle& st = vBoucles()[std::get<0>(GetParam())];
    const eMODE eMode = std::get<1>(GetParam());
    ASSERT_NO_FATAL_FAILURE(OpenSource(st.eSource));
    const std::string sSelect = "SELECT id, v FROM browse_pgn.t";
    const MLignes mDebut = mTemoin(sSelect);
    if (eMode != AUTOCOMMIT) {
        ASSERT_EQ(m_piDriver->bTransactionBegin(m_clHote.piHost(), L"", m_piError), 1) << sErreur(m_piError);
    }
    // The rows the loop's writes make, seen at once in autocommit, at the commit otherwise.
    MLignes mEcrites = mDebut;
    MLignes mVues = mDebut;
    const std::string sLus = sBoucle(st.pszItem, [&](const std::string& sLu) {
        const int nId = std::stoi(sLu);
        int bReponse = 0;
        switch (st.eEcriture) {
            case MODIFIE:
                if (!bRemplit({{1, clTextA("m")}})) return false;
                bReponse = bModifie();
                --mEcrites[sLu];
                ++mEcrites[std::to_string(nId) + "|m"];
                break;
            case AJOUTE:
                if (!bRemplit({{0, clFixed(VG_I4, int32_t{nId + 5})}, {1, clTextA("a")}})) return false;
                bReponse = bAjoute();
                ++mEcrites[std::to_string(nId + 5) + "|a"];
                break;
            case SUPPRIME:
                bReponse = bSupprime();
                --mEcrites[sLu];
                break;
            case MODIFIE_SUPPRIME:
                if (!bRemplit({{1, clTextA("m")}})) return false;
                bReponse = bModifie();
                EXPECT_EQ(bReponse, 1) << "on " << sLu << ": " << sErreur(m_piError);
                if (bReponse == 1) bReponse = bSupprime();
                --mEcrites[sLu];
                break;
        }
        EXPECT_EQ(bReponse, 1) << "on " << sLu << ": " << sErreur(m_piError);
        const MLignes mApres = mTemoin(sSelect);
        EXPECT_EQ(sDifference(mVues, mApres), eMode == AUTOCOMMIT ? sDifference(mVues, mEcrites) : "(none)")
            << "on " << sLu << ", rows the second session sees";
        mVues = mApres;
        return bReponse == 1;
    });
    EXPECT_EQ(sLus, "10|p; 20|q; 30|r; ");
    if (eMode == VALIDEE) {
        EXPECT_EQ(m_piDriver->bTransactionCommit(m_clHote.piHost(), L"", m_piError), 1) << sErreur(m_piError);
    } else if (eMode == ANNULEE) {
        EXPECT_EQ(m_piDriver->bTransactionRollBack(m_clHote.piHost(), L"", m_piError), 1)
            << sErreur(m_piError);
    }
    EXPECT_EQ(sDifference(mDebut, mTemoin(sSelect)),
              sDifference(mDebut, eMode == ANNULEE ? mDebut : mEcrites))
        << "rows the second session sees at the end";
}

std::string sNomBoucle(const testing::TestParamInfo<std::tuple<size_t, eMODE>>& stInfo) {
    const STBoucle& st = vBoucles()[std::get<0>(stInfo.param)];
    return std::string(kaszSources[st.eSource]) + "_" + (st.pszItem[0] == L'\0' ? "no_item" : "item_id") +
           "_" + kaszEcritures[st.eEcriture] + "_" + kaszModes[std::get<1>(stInfo.param)];
}

INSTANTIATE_TEST_SUITE_P(Loops, BrowseLoop,
                         testing::Combine(testing::Range(size_t{0}, vBoucles().size()),
                                          testing::Values(AUTOCOMMIT, VALIDEE, ANNULEE)),
                         sNomBoucle);

// An add of a record further on: a browse in an order goes on from the record added to the one
// after it; a table read without item, in the server's own order, has no place for it among the
// rows it read and goes on with them.
TEST_F(BrowseAfterWrite, AfterAnAddTheBrowseGoesOnFromTheRecordAdded) {
    struct STCas {
        eSOURCE eSource;
        const wchar_t* pszItem;
        const char* pszLus;
    } const aCas[] = {
        {CLE, L"", "10|p; 20|q; 30|r; "},      {CLE, L"id", "10|p; 30|r; "},
        {SANS_CLE, L"", "10|p; 20|q; 30|r; "}, {SANS_CLE, L"id", "10|p; 30|r; "},
        {REQUETE, L"", "10|p; 30|r; "},
    };
    for (const STCas& st : aCas) {
        SCOPED_TRACE(testing::Message() << kaszSources[st.eSource] << " item '" << st.pszItem << "'");
        ASSERT_NO_FATAL_FAILURE(Witness({"DROP TABLE IF EXISTS browse_pgn.t"}));
        ASSERT_NO_FATAL_FAILURE(OpenSource(st.eSource));
        EXPECT_EQ(
            sBoucle(
                st.pszItem,
                [this](const std::string& sLu) {
                    if (sLu != "10|p") return true;
                    return bRemplit({{0, clFixed(VG_I4, int32_t{25})}, {1, clTextA("a")}}) && bAjoute() == 1;
                }),
            st.pszLus);
        EXPECT_EQ(sDifference({}, mTemoin("SELECT id, v FROM browse_pgn.t")), "+10|p +20|q +25|a +30|r ");
        Close();
    }
}

// A query read in its own order goes on past the rows of its first result, a modify of every record
// on the way: each record once, in the query's order.
TEST_F(BrowseAfterWrite, AQueryReadInItsOwnOrderGoesOnPastItsFirstWindow) {
    ASSERT_NO_FATAL_FAILURE(
        Witness({"CREATE TABLE browse_pgn.t (id int PRIMARY KEY, v varchar(10))",
                 "INSERT INTO browse_pgn.t SELECT g, 'x' FROM generate_series(1, 250) g"}));
    ASSERT_NO_FATAL_FAILURE(OpenQuery(
        "t",
        {{L"id", NA_IT_I4, 4, {.bKey = true, .bPrimary = true, .bUnique = true}}, {L"v", NA_IT_TEXTE, 11}}));
    std::string sAttendu;
    for (int i = 1; i <= 250; ++i) sAttendu += std::to_string(i) + "|x; ";
    EXPECT_EQ(sBoucle(
                  L"",
                  [this](const std::string&) {
                      return bRemplit({{1, clTextA("m")}}) && bModifie() == 1;
                  },
                  300),
              sAttendu);
    EXPECT_EQ(m_clTemoin.sRows("SELECT v, count(*) FROM browse_pgn.t GROUP BY v"), "m|250;");
}

// A table read without item has no order a second window could go on from: it reads every row, more
// than one window's worth, each once, whether the loop writes or not.
TEST_F(BrowseAfterWrite, ATableReadWithoutItemReadsEveryRecordPastAWindow) {
    ASSERT_NO_FATAL_FAILURE(
        Witness({"CREATE TABLE browse_pgn.t (id int PRIMARY KEY, v varchar(10))",
                 "INSERT INTO browse_pgn.t SELECT g, 'x' FROM generate_series(1, 250) g"}));
    ASSERT_NO_FATAL_FAILURE(OpenFile(
        "t",
        {{L"id", NA_IT_I4, 4, {.bKey = true, .bPrimary = true, .bUnique = true}}, {L"v", NA_IT_TEXTE, 11}}));
    for (const bool bModifieTout : {false, true}) {
        SCOPED_TRACE(bModifieTout ? "a modify of each record" : "reads alone");
        std::map<std::string, int> mLus;
        std::string sDoubles;
        sBoucle(
            L"",
            [&](const std::string& s) {
                if (++mLus[s.substr(0, s.find('|'))] == 2) sDoubles += s + " ";
                return !bModifieTout || (bRemplit({{1, clTextA("m")}}) && bModifie() == 1);
            },
            300);
        EXPECT_EQ(mLus.size(), 250u);
        EXPECT_EQ(sDoubles, "");
    }
    EXPECT_EQ(m_clTemoin.sRows("SELECT v, count(*) FROM browse_pgn.t GROUP BY v"), "m|250;");
}

// A table read without item goes on in the rows it read while another browse of the same table
// object writes other records: the last one modified, the first one deleted.
TEST_F(BrowseAfterWrite, ATableReadWithoutItemGoesOnWhileAnotherBrowseWrites) {
    for (const eSOURCE eSource : {CLE, SANS_CLE}) {
        SCOPED_TRACE(kaszSources[eSource]);
        ASSERT_NO_FATAL_FAILURE(Witness({"DROP TABLE IF EXISTS browse_pgn.t"}));
        ASSERT_NO_FATAL_FAILURE(OpenSource(eSource));
        std::string sIds;
        for (int n = 0; n < 12; ++n) {
            ASSERT_EQ(bLit(L"", n == 0 ? PREMIER : SUIVANT), 1) << sErreur(m_piError);
            if (bDehors(L"")) break;
            const std::string sLu = sRecord();
            sIds += sLu.substr(0, sLu.find('|')) + " ";
            if (n == 0) {
                ASSERT_EQ(bLit(L"id", DERNIER), 1) << sErreur(m_piError);
                ASSERT_TRUE(bRemplit({{1, clTextA("z")}}));
                EXPECT_EQ(bModifie(), 1) << sErreur(m_piError);
            } else if (n == 1) {
                ASSERT_EQ(bLit(L"id", PREMIER), 1) << sErreur(m_piError);
                EXPECT_EQ(bSupprime(), 1) << sErreur(m_piError);
            }
        }
        EXPECT_EQ(sIds, "10 20 30 ");
        EXPECT_EQ(sDifference({}, mTemoin("SELECT id, v FROM browse_pgn.t")), "+20|q +30|z ");
        Close();
    }
}

// ---- Two browses of one table object over rows the record cannot tell apart ---------------------

// The tables of twins, rows the record (a, b) cannot tell apart: identical rows, rows that differ only
// in the key the record leaves out, or in a column it leaves out that no key holds (1|1|t, 2|1|t,
// 3|2|v as id|a|b).
enum eJUMEAUX { IDENTIQUES, CLE_HORS_RECORD, COLONNE_CACHEE };

// One step of a case: a read through the browse on an item (the record it reads, null when out of
// range), a modify of b through the browse read last (the row it changes, "before>after" as the second
// session reads them), the end of the transaction as the mode ends it, or a write by the second
// session.
enum eACTION { LECTURE, MODIFICATION, FIN, TEMOIN };

struct STPas {
    eACTION eAction;
    const wchar_t* pszItem = L"";
    eNA_PARSEDIRECTION eDirection = PREMIER;
    // LECTURE: the record read; MODIFICATION: the text written into b; TEMOIN: the second session's SQL.
    const char* pszTexte = nullptr;
    // MODIFICATION: the row changed, null when none is.
    const char* pszLigne = nullptr;
    // The error the verb ends in, 0 when it succeeds.
    unsigned nErreur = 0;
};

STPas Lit(const wchar_t* pszItem, eNA_PARSEDIRECTION e, const char* pszRecord) {
    return {LECTURE, pszItem, e, pszRecord};
}
STPas Modifie(const char* pszB, const char* pszLigne) {
    return {MODIFICATION, L"", PREMIER, pszB, pszLigne};
}

constexpr unsigned kMODES_TOUS = 0b111;

// The tables the rows of a case lie in: one, a table and one inheriting from it (the first half of the
// twins in the first, the others in the second), or two partitions (the same halves, by id).
enum eTABLES { UNE_TABLE, HERITAGE, PARTITIONS };

struct STJumeaux {
    const char* pszNom;
    eJUMEAUX eJumeaux;
    std::vector<STPas> vPas;
    // The modes the case runs in (bits of eMODE): a transaction opens before the first step and ends
    // at a FIN step, or after the last one.
    unsigned nModes = kMODES_TOUS;
    // COLONNE_CACHEE with this many twins 1|t (ids 1 on), 9|2|v and 8|0|e; 0: the three rows above.
    int nJumeaux = 0;
    // Where those rows lie: one table, or two whose places repeat from one to the other.
    eTABLES eTables = UNE_TABLE;
};

// A loop of browse 2 on a over n twins, backward (2|v, the twins, 0|e) or forward (the reverse), each
// read followed, with bEcrit, by browse 1 reading its last record, 9|2|v, and modifying its b: the
// twins are read n times, each once, and browse 1's modifies change its own row only. With bPropre,
// browse 2 first modifies each twin it reads, to a b behind it on its way and ahead of the twins it
// wrote before (u3, u2, u1 backward; s1, s2, s3 forward): each modify writes another twin, in the
// order of their places (ids 1 on, as added).
std::vector<STPas> vBoucleJumeaux(int n, bool bArriere, bool bEcrit, bool bPropre = false) {
    // The texts the steps point to live as long as the cases.
    static std::deque<std::string> s_sTextes;
    const auto psz = [](std::string s) { return s_sTextes.emplace_back(std::move(s)).c_str(); };
    std::vector<STPas> v;
    std::string sB = "v";
    int nEcrits = 0;
    // A read of browse 2, its own modify of the record (pszPropre: the b written, into row sId), then
    // browse 1's write.
    const auto Lecture = [&](eNA_PARSEDIRECTION e, const char* pszLu, const char* pszPropre = nullptr,
                             const std::string& sId = "") {
        v.push_back(Lit(L"a", e, pszLu));
        if (pszPropre != nullptr)
            v.push_back(Modifie(pszPropre, psz(sId + "|1|t>" + sId + "|1|" + pszPropre)));
        if (!bEcrit || pszLu == nullptr) return;
        v.push_back(Lit(L"b", DERNIER, psz("2|" + sB)));
        const std::string sApres = "w" + std::to_string(++nEcrits);
        v.push_back(Modifie(psz(sApres), psz("9|2|" + sB + ">9|2|" + sApres)));
        sB = sApres;
    };
    const eNA_PARSEDIRECTION eSuite = bArriere ? PRECEDENT : SUIVANT;
    if (bArriere)
        Lecture(DERNIER, "2|v");
    else
        Lecture(PREMIER, "0|e");
    for (int i = 0; i < n; ++i) {
        const std::string sId = std::to_string(bArriere ? n - i : i + 1);
        Lecture(eSuite, "1|t", bPropre ? psz((bArriere ? "u" : "s") + sId) : nullptr, sId);
    }
    Lecture(eSuite, bArriere ? "0|e" : psz("2|" + sB));
    Lecture(eSuite, nullptr);
    return v;
}

// Browse 2 is on a, browse 1 on b; "a" orders the twins before 2|v, "b" too.
const std::vector<STJumeaux>& vJumeaux() {
    static const std::vector<STJumeaux> s_v = [] {
        static std::deque<std::string> s_sNoms;
        const auto psz = [](std::string s) { return s_sNoms.emplace_back(std::move(s)).c_str(); };
        // Browse 2 stands on the second twin, browse 1 on the first and modifies it; browse 2 still
        // reads its own row, as the server holds it, and its modify writes that row.
        const std::vector<STPas> vPremierJumeauEcrit = {
            Lit(L"a", PREMIER, "1|t"), Lit(L"a", SUIVANT, "1|t"), Lit(L"b", PREMIER, "1|t"),
            Modifie("m", "1|t>1|m"),   Lit(L"a", COURANT, "1|t"), Modifie("n", "1|t>1|n"),
        };
        std::vector<STJumeaux> v{
            {"identical", IDENTIQUES, vPremierJumeauEcrit},
            {"key_left_out", CLE_HORS_RECORD, vPremierJumeauEcrit},
            // Browse 1 writes a row that is no twin: browse 2 finds its own twin again, not the first.
            {"other_row_written",
             COLONNE_CACHEE,
             {Lit(L"a", PREMIER, "1|t"), Lit(L"a", SUIVANT, "1|t"), Lit(L"b", DERNIER, "2|v"),
              Modifie("w", "3|2|v>3|2|w"), Lit(L"a", COURANT, "1|t"), Modifie("z", "2|1|t>2|1|z")},
             1u << AUTOCOMMIT | 1u << VALIDEE},
            // The same with browse 1's write ended by the transaction, browse 2 going on after it.
            {"other_row_written_then_transaction_ended",
             COLONNE_CACHEE,
             {Lit(L"a", PREMIER, "1|t"),
              Lit(L"a", SUIVANT, "1|t"),
              Lit(L"b", DERNIER, "2|v"),
              Modifie("w", "3|2|v>3|2|w"),
              {FIN},
              Lit(L"a", COURANT, "1|t"),
              Modifie("z", "2|1|t>2|1|z")},
             1u << VALIDEE | 1u << ANNULEE},
            // Browse 1 modifies browse 2's own twin, and the transaction is rolled back: browse 2's row
            // is that twin as it was before, and its modify writes it.
            {"same_twin_written_then_rolled_back",
             COLONNE_CACHEE,
             {Lit(L"a", PREMIER, "1|t"),
              Lit(L"a", SUIVANT, "1|t"),
              Lit(L"b", PREMIER, "1|t"),
              Lit(L"b", SUIVANT, "1|t"),
              Modifie("m", "2|1|t>2|1|m"),
              {FIN},
              Lit(L"b", DERNIER, "2|v"),
              Modifie("w", "3|2|v>3|2|w"),
              Lit(L"a", COURANT, "1|t"),
              Modifie("z", "2|1|t>2|1|z")},
             1u << ANNULEE},
            // Browse 2's twin is deleted by another session: its record is not found again, and no
            // other twin is taken for it.
            {"own_twin_deleted_by_another_session",
             COLONNE_CACHEE,
             {Lit(L"a", PREMIER, "1|t"),
              Lit(L"a", SUIVANT, "1|t"),
              {TEMOIN, L"", PREMIER, "DELETE FROM browse_pgn.twins WHERE id = 2"},
              Lit(L"b", DERNIER, "2|v"),
              Modifie("w", "3|2|v>3|2|w"),
              {LECTURE, L"a", COURANT, nullptr, nullptr, 13},
              {MODIFICATION, L"", PREMIER, "z", nullptr, 13}}},
            // Browse 2 moves back from its own twin after the write through browse 1: to the other
            // twin, and its modify writes that one.
            {"previous_after_other_browse_writes",
             COLONNE_CACHEE,
             {Lit(L"a", PREMIER, "1|t"), Lit(L"a", SUIVANT, "1|t"), Lit(L"b", DERNIER, "2|v"),
              Modifie("w", "3|2|v>3|2|w"), Lit(L"a", PRECEDENT, "1|t"), Modifie("z", "1|1|t>1|1|z")}},
            // Browse 2's loop goes on from its own twin after each write through browse 1: each row
            // once.
            {"loop_while_other_browse_writes",
             COLONNE_CACHEE,
             {Lit(L"a", PREMIER, "1|t"), Lit(L"b", DERNIER, "2|v"), Modifie("w", "3|2|v>3|2|w"),
              Lit(L"a", SUIVANT, "1|t"), Lit(L"b", DERNIER, "2|w"), Modifie("x", "3|2|w>3|2|x"),
              Lit(L"a", SUIVANT, "2|x"), Lit(L"a", SUIVANT, nullptr)}},
        };
        // Loops over two, three and five twins: backward and forward while browse 1 writes between
        // the reads, backward without its writes.
        for (const int n : {2, 3, 5}) {
            const std::string sN = std::to_string(n);
            v.push_back({psz("backward_loop_over_" + sN + "_twins_while_other_browse_writes"), COLONNE_CACHEE,
                         vBoucleJumeaux(n, true, true), kMODES_TOUS, n});
            v.push_back({psz("forward_loop_over_" + sN + "_twins_while_other_browse_writes"), COLONNE_CACHEE,
                         vBoucleJumeaux(n, false, true), kMODES_TOUS, n});
            v.push_back({psz("backward_loop_over_" + sN + "_twins"), COLONNE_CACHEE,
                         vBoucleJumeaux(n, true, false), 1u << AUTOCOMMIT, n});
        }
        // Browse 2 writes each twin it reads too, before browse 1 writes.
        for (const bool bArriere : {true, false})
            v.push_back({bArriere ? "backward_loop_over_3_twins_each_modified_while_other_browse_writes"
                                  : "forward_loop_over_3_twins_each_modified_while_other_browse_writes",
                         COLONNE_CACHEE, vBoucleJumeaux(3, bArriere, true, true), kMODES_TOUS, 3});
        // Twins at the same places in two tables the browse reads as one.
        for (const auto& [eTables, pszTables] :
             {std::pair{HERITAGE, "inheriting"}, {PARTITIONS, "partitions"}}) {
            for (const bool bArriere : {true, false})
                v.push_back({psz(std::string(bArriere ? "backward" : "forward") + "_loop_over_4_twins_in_" +
                                 pszTables + "_while_other_browse_writes"),
                             COLONNE_CACHEE, vBoucleJumeaux(4, bArriere, true), kMODES_TOUS, 4, eTables});
        }
        return v;
    }();
    return s_v;
}

class TwinBrowses : public BrowseAfterWrite, public testing::WithParamInterface<std::tuple<size_t, eMODE>> {};

// The steps of the case, each checked: a read's record or its error, a modify's answer and the row it
// changes as the second session sees it (nothing before the commit, nothing after a rollback), and
// at the end every row as the second session sees it.
TEST_P(TwinBrowses, AWriteThroughOneBrowseNeverRenamesTheOthersRow) {
    const STJumeaux& st = vJumeaux()[std::get<0>(GetParam())];
    const eMODE eMode = std::get<1>(GetParam());
    std::string sSelect = "SELECT a, b FROM browse_pgn.twins";
    if (st.eJumeaux == IDENTIQUES) {
        ASSERT_NO_FATAL_FAILURE(
            Witness({"CREATE TABLE browse_pgn.twins (a int, b varchar(10))",
                     "INSERT INTO browse_pgn.twins VALUES (1, 't'), (1, 't'), (2, 'v')"}));
    } else if (st.eJumeaux == CLE_HORS_RECORD) {
        ASSERT_NO_FATAL_FAILURE(
            Witness({"CREATE TABLE browse_pgn.twins (id serial PRIMARY KEY, a int, b varchar(10))",
                     "INSERT INTO browse_pgn.twins (a, b) VALUES (1, 't'), (1, 't'), (2, 'v')"}));
    } else if (st.nJumeaux == 0) {
        ASSERT_NO_FATAL_FAILURE(
            Witness({"CREATE TABLE browse_pgn.twins (id int, a int, b varchar(10))",
                     "INSERT INTO browse_pgn.twins VALUES (1, 1, 't'), (2, 1, 't'), (3, 2, 'v')"}));
        sSelect = "SELECT id, a, b FROM browse_pgn.twins";
    } else {
        const std::string sMoitie = std::to_string(st.nJumeaux / 2);
        const std::string sSecondeMoitie = std::to_string(st.nJumeaux / 2 + 1);
        const std::string sJumeaux = std::to_string(st.nJumeaux);
        if (st.eTables == UNE_TABLE) {
            ASSERT_NO_FATAL_FAILURE(Witness(
                {"CREATE TABLE browse_pgn.twins (id int, a int, b varchar(10))",
                 "INSERT INTO browse_pgn.twins SELECT g, 1, 't' FROM generate_series(1, " + sJumeaux + ") g",
                 "INSERT INTO browse_pgn.twins VALUES (9, 2, 'v'), (8, 0, 'e')"}));
        } else if (st.eTables == HERITAGE) {
            ASSERT_NO_FATAL_FAILURE(Witness(
                {"CREATE TABLE browse_pgn.twins (id int, a int, b varchar(10))",
                 "CREATE TABLE browse_pgn.twins_heir () INHERITS (browse_pgn.twins)",
                 "INSERT INTO browse_pgn.twins SELECT g, 1, 't' FROM generate_series(1, " + sMoitie + ") g",
                 "INSERT INTO browse_pgn.twins_heir SELECT g, 1, 't' FROM generate_series(" + sSecondeMoitie +
                     ", " + sJumeaux + ") g",
                 "INSERT INTO browse_pgn.twins VALUES (9, 2, 'v'), (8, 0, 'e')"}));
        } else {
            const auto sPartition = [](const char* pszNom, const std::string& sDe, const std::string& sA) {
                return std::string("CREATE TABLE browse_pgn.") + pszNom +
                       " PARTITION OF browse_pgn.twins FOR VALUES FROM (" + sDe + ") TO (" + sA + ")";
            };
            ASSERT_NO_FATAL_FAILURE(Witness(
                {"CREATE TABLE browse_pgn.twins (id int, a int, b varchar(10)) PARTITION BY RANGE (id)",
                 sPartition("twins_1", "MINVALUE", sSecondeMoitie),
                 sPartition("twins_2", sSecondeMoitie, "MAXVALUE"),
                 "INSERT INTO browse_pgn.twins SELECT g, 1, 't' FROM generate_series(1, " + sJumeaux + ") g",
                 "INSERT INTO browse_pgn.twins VALUES (9, 2, 'v'), (8, 0, 'e')"}));
        }
        sSelect = "SELECT id, a, b FROM browse_pgn.twins";
    }
    ASSERT_NO_FATAL_FAILURE(
        OpenFile("twins", {{L"a", NA_IT_I4, 4, {.bKey = true, .bDuplicates = true}},
                           {L"b", NA_IT_TEXTE, 11, {.bKey = true, .bDuplicates = true}}}));
    const MLignes mDebut = mTemoin(sSelect);
    // The rows the server holds for every session, the rows the second session saw last, and the
    // changes of the transaction under way.
    MLignes mAttendu = mDebut;
    MLignes mVues = mDebut;
    std::vector<std::pair<std::string, std::string>> vEnCours;
    bool bTransaction = eMode != AUTOCOMMIT;
    if (bTransaction) {
        ASSERT_EQ(m_piDriver->bTransactionBegin(m_clHote.piHost(), L"", m_piError), 1) << sErreur(m_piError);
    }
    const auto Fin = [&] {
        if (eMode == VALIDEE) {
            EXPECT_EQ(m_piDriver->bTransactionCommit(m_clHote.piHost(), L"", m_piError), 1)
                << sErreur(m_piError);
            for (const auto& [sAvant, sApres] : vEnCours) {
                --mAttendu[sAvant];
                ++mAttendu[sApres];
            }
        } else if (eMode == ANNULEE) {
            EXPECT_EQ(m_piDriver->bTransactionRollBack(m_clHote.piHost(), L"", m_piError), 1)
                << sErreur(m_piError);
        }
        vEnCours.clear();
        bTransaction = false;
    };
    for (size_t i = 0; i < st.vPas.size(); ++i) {
        const STPas& stPas = st.vPas[i];
        SCOPED_TRACE(testing::Message() << "step " << i);
        switch (stPas.eAction) {
            case LECTURE: {
                const int bLu = bLit(stPas.pszItem, stPas.eDirection);
                if (stPas.nErreur != 0) {
                    EXPECT_EQ(bLu, 0);
                    EXPECT_EQ(m_piError != nullptr ? m_piError->dwGetErrorId() : 0u, stPas.nErreur)
                        << sErreur(m_piError);
                    break;
                }
                ASSERT_EQ(bLu, 1) << sErreur(m_piError);
                if (stPas.pszTexte == nullptr) {
                    EXPECT_TRUE(bDehors(stPas.pszItem)) << sRecord();
                } else {
                    ASSERT_FALSE(bDehors(stPas.pszItem));
                    EXPECT_EQ(sRecord(), stPas.pszTexte);
                }
                break;
            }
            case MODIFICATION: {
                ASSERT_TRUE(bRemplit({{1, clTextA(stPas.pszTexte)}}));
                const int bModifiee = bModifie();
                if (stPas.nErreur != 0) {
                    EXPECT_EQ(bModifiee, 0);
                    EXPECT_EQ(m_piError != nullptr ? m_piError->dwGetErrorId() : 0u, stPas.nErreur)
                        << sErreur(m_piError);
                } else {
                    EXPECT_EQ(bModifiee, 1) << sErreur(m_piError);
                }
                if (stPas.pszLigne != nullptr) {
                    const std::string sLigne = stPas.pszLigne;
                    const std::string sAvant = sLigne.substr(0, sLigne.find('>'));
                    const std::string sApres = sLigne.substr(sLigne.find('>') + 1);
                    if (bTransaction) {
                        vEnCours.emplace_back(sAvant, sApres);
                    } else {
                        --mAttendu[sAvant];
                        ++mAttendu[sApres];
                    }
                }
                const MLignes mApres = mTemoin(sSelect);
                EXPECT_EQ(sDifference(mVues, mApres), sDifference(mVues, mAttendu));
                mVues = mApres;
                break;
            }
            case FIN:
                Fin();
                break;
            case TEMOIN: {
                ASSERT_NO_FATAL_FAILURE(Witness({stPas.pszTexte}));
                const MLignes mApres = mTemoin(sSelect);
                for (const auto& [s, n] : mApres) mAttendu[s] += n;
                for (const auto& [s, n] : mVues) mAttendu[s] -= n;
                mVues = mApres;
                break;
            }
        }
    }
    if (bTransaction) Fin();
    EXPECT_EQ(sDifference(mDebut, mTemoin(sSelect)), sDifference(mDebut, mAttendu));
}

std::vector<std::tuple<size_t, eMODE>> vCasJumeaux() {
    std::vector<std::tuple<size_t, eMODE>> v;
    for (size_t i = 0; i < vJumeaux().size(); ++i)
        for (const eMODE eMode : {AUTOCOMMIT, VALIDEE, ANNULEE})
            if (vJumeaux()[i].nModes & (1u << eMode)) v.emplace_back(i, eMode);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Twins, TwinBrowses, testing::ValuesIn(vCasJumeaux()),
                         [](const testing::TestParamInfo<std::tuple<size_t, eMODE>>& stInfo) {
                             return std::string(vJumeaux()[std::get<0>(stInfo.param)].pszNom) + "_" +
                                    kaszModes[std::get<1>(stInfo.param)];
                         });

}  // namespace
