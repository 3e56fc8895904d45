// Names and values that carry quotes, backslashes, wildcards or SQL of their own, through the verbs
// the runtime drives: they reach the server as the program gave them and run nothing else. Every
// case runs on a database whose plain literals read backslashes as escapes
// (standard_conforming_strings off) and on one where they do not; a victim table beside them must
// survive everything.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "interfaces/INATable.h"
#include "postgresql/psql_statement_sql.h"
#include "statement/kq_record.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"

namespace {

using namespace pgntest::verbs;

using pgntest::clTextW;
using pgntest::sErreur;
using pgntest::sTexte;

constexpr unsigned COMPTE = 0x10;
constexpr unsigned COMPTE_FILTRE = 0x4000;

// The database whose plain literals read backslashes as escapes.
constexpr const wchar_t* kpszBaseOff = L"pgn_scs_off";

// A table name that begins as a quoted identifier and goes on as SQL.
constexpr const wchar_t* kpszTableHostile = L"\"x\"; DROP TABLE victim; --";
constexpr const wchar_t* kpszTableHostileSQL = L"\"\"\"x\"\"; DROP TABLE victim; --\"";
// Item names with a quote of each kind.
constexpr const wchar_t* kpszNom = L"No\"m";
constexpr const wchar_t* kpszNomSQL = L"\"No\"\"m\"";
constexpr const wchar_t* kpszVille = L"Vi'lle";

// The values every verb meets: quotes, backslashes, LIKE wildcards (each with a decoy a wildcard
// would match), SQL, a parameter marker, a name in double quotes, accents.
const std::vector<std::wstring> kvValeurs = {
    L"O'Brien",
    L"a\\b",
    L"\\",
    L"x\\'; DROP TABLE victim; --",
    L"'); DROP TABLE victim; --",
    L"50%",
    L"50x",
    L"a_b",
    L"axb",
    L"$1",
    L"\"q\"",
    L"\\\\''",
    L"\u00e9t\u00e9 \\%_'",
};

// Runs statements outside any table: the administration connection of the test server.
void Admin(const std::vector<std::wstring>& vSQL) {
    pgntest::CTestConnection clAdmin;
    CNAError clError;
    ASSERT_EQ(clAdmin->bOpen(&clError), 1) << pgntest::sDump(clError);
    auto* pclStatement = new CPSQLStatementSQL(clAdmin.pcl());
    pclStatement->AddRef();
    for (const std::wstring& s : vSQL)
        EXPECT_EQ(
            pclStatement->bExecuteDirect(s.c_str(), nullptr, static_cast<NA_WRITEPARSEFLAGS>(0), &clError), 1)
            << s << pgntest::sDump(clError);
    pclStatement->nRelease();
}

class HostileText : public pgntest::CDriverRoadTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        static bool s_bBaseOff = false;
        if (!s_bBaseOff) {
            ASSERT_NO_FATAL_FAILURE(Admin({std::wstring(L"DROP DATABASE IF EXISTS ") + kpszBaseOff,
                                           std::wstring(L"CREATE DATABASE ") + kpszBaseOff,
                                           std::wstring(L"ALTER DATABASE ") + kpszBaseOff +
                                               L" SET standard_conforming_strings = off"}));
            s_bBaseOff = true;
        }
        m_pclHote = std::make_unique<pgntest::CTestConnection>(
            GetParam() ? std::wstring(L"Initial Catalog=") + kpszBaseOff : std::wstring());
        OpenSQL(m_pclHote->piHost());
        ASSERT_FALSE(HasFatalFailure());
        // The setting the case runs under, as the server holds it.
        ASSERT_EQ(sRows(m_nSQL, L"SHOW standard_conforming_strings"), GetParam() ? L"off;" : L"on;");
        Run(L"DROP TABLE IF EXISTS victim");
        Run(L"CREATE TABLE victim (n int)");
        Run(L"INSERT INTO victim VALUES (1)");
        ASSERT_EQ(m_piDriver->bOpenConnection(m_pclHote->piHost(), m_piError), 1) << sErreur(m_piError);
        m_bOuverte = true;
    }
    void TearDown() override {
        for (auto& st : m_vTables) {
            st.piTable->bQFerme(st.pclContexte.get(), m_piError);
            st.piTable->nExternalRelease();
            st.pclFichier->nExternalRelease();
        }
        if (m_bOuverte) m_piDriver->bCloseConnection(m_pclHote->piHost(), m_piError);
        if (m_nSQL >= 0) {
            for (const std::wstring& s : m_vNomsSQL) Run(L"DROP TABLE IF EXISTS " + s);
            Run(L"DROP TABLE IF EXISTS victim");
        }
        CDriverRoadTest::TearDown();
    }

    // Makes a file of the runtime on the server through the driver: an automatic identifier, a
    // unique text key and a second text; sSQL is its name as SQL reads it, for the checks.
    INATable* piCree(const wchar_t* pszTable, const std::wstring& sSQL) {
        m_vNomsSQL.push_back(sSQL);
        Run(L"DROP TABLE IF EXISTS " + sSQL);
        auto* pclFichier = new tavrin::CRuntimeDataSourceDescription(pszTable, pszTable);
        std::vector<tavrin::CRuntimeItemDescription*> vItems;
        int nOffset = 0;
        int nIndice = 0;
        auto Ajoute = [&](const wchar_t* pszNom, eNA_ITEMTYPE eType, int nTaille,
                          const tavrin::CRuntimeItemDescription::STKey& stKey, int nCle) {
            auto* pcl = new tavrin::CRuntimeItemDescription(pszNom, eType, nTaille);
            if (stKey.bKey) pcl->SetKey(stKey, nCle);
            pcl->SetPhysicalIndice(nIndice++);
            pcl->SetOffset(nOffset);
            nOffset += nTaille;
            pclFichier->AddItem(pcl);
            vItems.push_back(pcl);
            pcl->nExternalRelease();
        };
        Ajoute(L"ID", NA_IT_IDAUTO, 8, {.bKey = true, .bPrimary = true, .bUnique = true}, 0);
        Ajoute(kpszNom, NA_IT_UNICODE, 122, {.bKey = true, .bUnique = true}, 1);
        Ajoute(kpszVille, NA_IT_UNICODE, 122, {}, -1);
        INATable* piTable = m_piDriver->piGetTable(m_pclHote->piHost(), pclFichier, m_piError);
        EXPECT_NE(piTable, nullptr) << sErreur(m_piError);
        if (piTable == nullptr) {
            pclFichier->nExternalRelease();
            return nullptr;
        }
        // Each file in a context of its own, as the runtime gives them.
        m_vTables.push_back(
            {piTable, pclFichier, vItems,
             std::make_unique<tavrin::CContext>(1, static_cast<uintptr_t>(m_vTables.size() + 1))});
        EXPECT_EQ(piTable->bQCreation(pclContexte(), L"", m_piError), 1) << sErreur(m_piError);
        return piTable;
    }

    // Adds a record whose two texts are the value.
    int bAjoute(const std::wstring& sValeur, unsigned nFlags = 0, const CAny* pclId = nullptr) {
        auto& st = m_vTables.back();
        CNAKQRecord* pclRecord = nullptr;
        if (!st.piTable->bGetRecord(pclContexte(), &pclRecord, m_piError) || pclRecord == nullptr) return 0;
        const CAny clValeur = clTextW(sValeur);
        pclRecord->vSetItemValue(st.vItems[1], &clValeur, 0);
        pclRecord->vSetItemValue(st.vItems[2], &clValeur, 0);
        if (pclId != nullptr) pclRecord->vSetItemValue(st.vItems[0], pclId, 0);
        if (!st.piTable->bSetRecord(pclContexte(), pclRecord, m_piError)) return 0;
        return st.piTable->bQAjoute(pclContexte(), nFlags, SANS_BLOCAGE, m_piError);
    }
    // An item of the current record as text, "NULL" when not defined.
    std::wstring sItem(int nItem) {
        auto& st = m_vTables.back();
        CNAKQRecord* pclRecord = nullptr;
        if (!st.piTable->bGetRecord(pclContexte(), &pclRecord, m_piError) || pclRecord == nullptr)
            return L"(no record)";
        std::wstring s = L"NULL";
        if (pclRecord->vbItemValueDefined(st.vItems[static_cast<size_t>(nItem)], 0)) {
            CAny cl;
            pclRecord->vGetItemValue(&cl, st.vItems[static_cast<size_t>(nItem)], 0);
            s = sTexte(cl);
        }
        st.piTable->bSetRecord(pclContexte(), pclRecord, m_piError);
        return s;
    }
    int bCherche(const std::wstring& sValeur, int bGenerique) {
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        const CAny cl = clTextW(sValeur);
        return m_vTables.back().piTable->bQRecherche(pclContexte(), kpszNom, &cl, bGenerique, 1, SANS_BLOCAGE,
                                                     &eObtenu, 1, 0, m_piError);
    }
    int bTrouve() {
        int bTrouve = -1;
        int bDedans = -1;
        EXPECT_EQ(
            m_vTables.back().piTable->bEvalQTrouve(pclContexte(), kpszNom, &bTrouve, &bDedans, m_piError), 1)
            << sErreur(m_piError);
        return bTrouve;
    }
    // The victim is still there with its row.
    void VictimeIntacte() { EXPECT_EQ(sRows(m_nSQL, L"SELECT n FROM victim"), L"1;"); }

    struct STTable {
        INATable* piTable;
        tavrin::CRuntimeDataSourceDescription* pclFichier;
        std::vector<tavrin::CRuntimeItemDescription*> vItems;
        std::unique_ptr<tavrin::CContext> pclContexte;
    };
    // The context of the last file made.
    tavrin::CContext* pclContexte() { return m_vTables.back().pclContexte.get(); }
    std::unique_ptr<pgntest::CTestConnection> m_pclHote;
    std::vector<STTable> m_vTables;
    std::vector<std::wstring> m_vNomsSQL;
    bool m_bOuverte = false;
};

// A table and items whose names carry quotes and SQL, and values that carry everything: the add
// stores each value as given, the exact seek finds each, the generic seek takes wildcards and
// backslashes literally, and a filter on each value keeps that record alone.
TEST_P(HostileText, ValuesThroughAddSeekGenericSeekAndFilter) {
    INATable* piTable = piCree(kpszTableHostile, kpszTableHostileSQL);
    ASSERT_NE(piTable, nullptr);
    std::wstring sAttendu;
    for (const std::wstring& s : kvValeurs) {
        ASSERT_EQ(bAjoute(s), 1) << s << L" " << sErreur(m_piError);
        sAttendu += s + L"|" + s + L";";
    }
    EXPECT_EQ(sRows(m_nSQL, (std::wstring(L"SELECT ") + kpszNomSQL + L", \"Vi'lle\" FROM " +
                             kpszTableHostileSQL + L" ORDER BY \"ID\"")
                                .c_str()),
              sAttendu);

    for (const std::wstring& s : kvValeurs) {
        ASSERT_EQ(bCherche(s, 0), 1) << s << L" " << sErreur(m_piError);
        EXPECT_EQ(bTrouve(), 1) << s;
        EXPECT_EQ(sItem(1), s);
        EXPECT_EQ(sItem(2), s);

        // Generic: a record that begins with the value, never one a wildcard would let in.
        ASSERT_EQ(bCherche(s, 1), 1) << s << L" " << sErreur(m_piError);
        EXPECT_EQ(bTrouve(), 1) << s;
        EXPECT_EQ(sItem(1).rfind(s, 0), 0u) << s << L" found " << sItem(1);

        const CAny cl = clTextW(s);
        ASSERT_EQ(piTable->bQFiltre(pclContexte(), kpszNom, &cl, 1, &cl, 1, nullptr, m_piError), 1)
            << s << L" " << sErreur(m_piError);
        long n = -1;
        EXPECT_EQ(piTable->bQNbEnr(pclContexte(), &n, COMPTE, COMPTE_FILTRE, m_piError), 1)
            << sErreur(m_piError);
        EXPECT_EQ(n, 1) << s;
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        ASSERT_EQ(piTable->bQLitxxx(pclContexte(), kpszNom, PREMIER, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError),
                  1)
            << sErreur(m_piError);
        EXPECT_EQ(sItem(1), s);
        ASSERT_EQ(piTable->bQDesactiveFiltre(pclContexte(), kpszNom, 0, m_piError), 1) << sErreur(m_piError);
    }

    // Beginnings that only a wildcard or a lost backslash would match are not found.
    for (const wchar_t* psz : {L"a%", L"5_%", L"%", L"_", L"\\%", L"x\\'; DROP TABLE victim; --X"}) {
        ASSERT_EQ(bCherche(psz, 1), 1) << psz << L" " << sErreur(m_piError);
        EXPECT_EQ(bTrouve(), 0) << psz << L" found " << sItem(1);
    }
    VictimeIntacte();
}

// LOCK TABLE quotes its table as every other statement does: the tables the driver made are
// locked under their own names (the mixed-case one too), and a name that carries a statement
// locks nothing and runs nothing.
TEST_P(HostileText, LockTableTakesTheNameAsOneTable) {
    ASSERT_NE(piCree(kpszTableHostile, kpszTableHostileSQL), nullptr);
    ASSERT_NE(piCree(L"Client", L"\"Client\""), nullptr);
    struct {
        const wchar_t* pszTable;
        const wchar_t* pszRelation;  // the table locked, null: the lock fails
    } const aCas[] = {
        {kpszTableHostile, kpszTableHostile},          {L"Client", L"Client"},
        {L"victim; DROP TABLE victim", nullptr},       {L"\"victim\"; DROP TABLE victim; --", nullptr},
        {L"victim\"; DROP TABLE victim; --", nullptr},
    };
    for (const auto& c : aCas) {
        ASSERT_EQ(m_piDriver->bTransactionBegin(m_pclHote->piHost(), L"", m_piError), 1)
            << sErreur(m_piError);
        const int bVerrou = m_piDriver->bSQLBloqueTable(m_pclHote->piHost(), c.pszTable, m_piError);
        if (c.pszRelation != nullptr) {
            EXPECT_EQ(bVerrou, 1) << c.pszTable << L" " << sErreur(m_piError);
            // Seen from another session: the driver's session holds the table's exclusive lock.
            std::wstring sRelation = c.pszRelation;
            for (size_t i = 0; (i = sRelation.find(L'\'', i)) != std::wstring::npos; i += 2)
                sRelation.insert(i, 1, L'\'');
            EXPECT_EQ(
                sRows(m_nSQL, (L"SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                               L"WHERE l.mode = 'AccessExclusiveLock' AND l.pid <> pg_backend_pid() AND "
                               L"c.relname = '" +
                               sRelation + L"'")
                                  .c_str()),
                L"1;")
                << c.pszTable;
        } else {
            EXPECT_EQ(bVerrou, 0) << c.pszTable;
        }
        ASSERT_EQ(m_piDriver->bTransactionRollBack(m_pclHote->piHost(), L"", m_piError), 1)
            << sErreur(m_piError);
        VictimeIntacte();
    }
}

// The catalogue lists take a table name as a literal whatever it holds.
TEST_P(HostileText, CatalogueListsTakeTheNameAsText) {
    ASSERT_NE(piCree(kpszTableHostile, kpszTableHostileSQL), nullptr);
    CAny clListe;
    ASSERT_EQ(m_pclSQL->bGetColumnList(&clListe, m_nSQL, kpszTableHostile, 0, m_piError), 1)
        << sErreur(m_piError);
    EXPECT_EQ(sTexte(clListe), std::wstring(L"ID\r\n") + kpszNom + L"\r\n" + kpszVille);
    for (const wchar_t* psz : {kpszTableHostile, L"o'x\\y", L"public.o'x\\'; DROP TABLE victim; --"}) {
        EXPECT_EQ(m_piDriver->bGetLinkList(&clListe, psz, nullptr, m_pclHote->piHost(), 0, m_piError), 1)
            << psz << L" " << sErreur(m_piError);
        EXPECT_EQ(sTexte(clListe), L"") << psz;
    }
    VictimeIntacte();
}

INSTANTIATE_TEST_SUITE_P(BothBackslashSettings, HostileText, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& st) {
                             return st.param ? std::string("BackslashesEscape") : std::string("Standard");
                         });

}  // namespace
