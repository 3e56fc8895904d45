// The catalogue verbs of the driver interface on the test server: the lists of tables, databases and
// links, the column types, and the descriptions of database tables, as the runtime asks for them
// with its connection description.
#include <gtest/gtest.h>

#include <string>

#include "driver/driver.h"
#include "interfaces/INADriver.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INADriverSQL.h"
#include "interfaces/INAItemDescription.h"
#include "psql_test_server.h"
#include "toolkit/xy_string.h"
#include "values/any.h"

namespace {

using pgntest::sErreur;
using pgntest::sTexte;

// Matches anywhere in the text, across line boundaries, so it suits checks that something is
// absent from a whole list.
bool bContient(const std::wstring& s, const std::wstring& sMorceau) {
    return s.find(sMorceau) != std::wstring::npos;
}

// The line of a list that begins with the text, empty when none does.
std::wstring sLigne(const std::wstring& sListe, const std::wstring& sDebut) {
    // The bound is inclusive so that an empty list, or the empty piece after a final CRLF, still
    // gets one pass; substr accepts a start equal to the size.
    size_t n = 0;
    while (n <= sListe.size()) {
        size_t nFin = sListe.find(L"\r\n", n);
        if (nFin == std::wstring::npos) nFin = sListe.size();
        const std::wstring s = sListe.substr(n, nFin - n);
        // Searching backwards from position 0 can only match at the start of the line. The whole
        // line is returned, so comparing it with the bare name also shows that no column follows.
        if (s.rfind(sDebut, 0) == 0) return s;
        n = nFin + 2;
    }
    return L"";
}

// Each test gets a started driver, a separate SQL connection for setup, and a fresh drv_cat schema
// holding two tables joined by a foreign key and a view on one of them.
class DriverCatalogueServer : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here, or a failed ASSERT below, keeps the test body from running, but TearDown
        // still runs, so it has to cope with members that were never set.
        if (!pgntest::bHasServer()) GTEST_SKIP() << "run the integration tests through scripts/test.sh";
        m_clDriver.Start();
        m_piDriver = CNADriver::s_pclDriver;
        m_piSQL = static_cast<INADriverSQL*>(m_piDriver->piGetInterface(1));
        ASSERT_NE(m_piSQL, nullptr);
        ASSERT_EQ(m_piSQL->bOpenConnection(&m_nSQL, m_clHote.piHost(), m_piError), 1) << sErreur(m_piError);
        // The leading DROP clears a schema left by an interrupted run; without it CREATE SCHEMA
        // would fail. The order matters after that too, since enfant and vue both refer to parent.
        for (const wchar_t* psz : {
                 L"DROP SCHEMA IF EXISTS drv_cat CASCADE",
                 L"CREATE SCHEMA drv_cat",
                 L"CREATE TABLE drv_cat.parent (id int PRIMARY KEY, nom varchar(20))",
                 L"CREATE TABLE drv_cat.enfant (id serial PRIMARY KEY, parent int REFERENCES "
                 L"drv_cat.parent(id) "
                 L"ON DELETE CASCADE)",
                 L"CREATE VIEW drv_cat.vue AS SELECT id FROM drv_cat.parent",
             }) {
            int nStatement = 0;
            ASSERT_EQ(m_piSQL->bExecute(&nStatement, m_nSQL, psz, nullptr, 0, m_piError), 1)
                << sErreur(m_piError);
        }
    }
    void TearDown() override {
        // Null when SetUp stopped before getting the interface. The schema is dropped while the
        // connection is still open, and the interface is given back last.
        if (m_piSQL != nullptr) {
            int nStatement = 0;
            m_piSQL->bExecute(&nStatement, m_nSQL, L"DROP SCHEMA IF EXISTS drv_cat CASCADE", nullptr, 0,
                              m_piError);
            m_piSQL->bCloseConnection(m_nSQL, m_piError);
            m_piSQL->nExternalRelease();
        }
        if (m_piError != nullptr) m_piError->Release();
        m_clDriver.Stop();
    }

    pgntest::CTestDriver m_clDriver;
    pgntest::CTestConnection m_clHote;
    // Taken from the driver's static pointer and not released here, unlike m_piSQL.
    INADriver* m_piDriver = nullptr;
    INADriverSQL* m_piSQL = nullptr;
    int m_nSQL = 0;
    // Shared by all calls of a test; a test that provokes an error must release it and reset it to
    // null before checking that later calls report none.
    INAError* m_piError = nullptr;
};

TEST_F(DriverCatalogueServer, ListsOfTablesDatabasesAndLinks) {
    INADriver& i = *m_piDriver;
    tavrin::CConnectionDescription* piHote = m_clHote.piHost();
    ASSERT_EQ(i.bOpenConnection(piHote, m_piError), 1) << sErreur(m_piError);

    CAny clListe;
    // 0x1 asks for tables; without 0x20 each line is the name alone.
    ASSERT_EQ(i.bGetTableList(&clListe, piHote, 0x1, m_piError), 1) << sErreur(m_piError);
    std::wstring s = sTexte(clListe);
    EXPECT_EQ(sLigne(s, L"drv_cat.parent"), L"drv_cat.parent") << s;
    EXPECT_EQ(sLigne(s, L"drv_cat.enfant"), L"drv_cat.enfant") << s;
    EXPECT_EQ(sLigne(s, L"drv_cat.vue"), L"") << s;
    EXPECT_FALSE(bContient(s, L"pg_catalog.")) << s;

    // 0x2 asks for views instead, and 0x20 adds three tab-separated columns: an empty one, the
    // PGUSER name and the kind.
    ASSERT_EQ(i.bGetTableList(&clListe, piHote, 0x2 | 0x20, m_piError), 1) << sErreur(m_piError);
    s = sTexte(clListe);
    EXPECT_EQ(sLigne(s, L"drv_cat.vue"), L"drv_cat.vue\t\t" + pgntest::sEnvW("PGUSER") + L"\tVIEW") << s;
    EXPECT_EQ(sLigne(s, L"drv_cat.parent"), L"") << s;

    // System objects come with their kind; the user's own stay listed beside them.
    ASSERT_EQ(i.bGetTableList(&clListe, piHote, 0x1 | 0x4 | 0x20, m_piError), 1) << sErreur(m_piError);
    s = sTexte(clListe);
    // The tab in the prefix ends the name, so a longer name that starts the same way cannot match.
    EXPECT_EQ(sLigne(s, L"pg_catalog.pg_class\t"),
              L"pg_catalog.pg_class\t\t" + pgntest::sEnvW("PGUSER") + L"\tSYSTEM TABLE")
        << s;
    EXPECT_EQ(sLigne(s, L"drv_cat.parent\t"), L"drv_cat.parent\t\t" + pgntest::sEnvW("PGUSER") + L"\tTABLE");
    // Without 0x2 the user's views stay out; the system's views are system objects.
    EXPECT_EQ(sLigne(s, L"drv_cat.vue\t"), L"") << s;
    EXPECT_EQ(sLigne(s, L"pg_catalog.pg_tables\t"),
              L"pg_catalog.pg_tables\t\t" + pgntest::sEnvW("PGUSER") + L"\tSYSTEM VIEW");

    CXYString<wchar_t> clBases;
    ASSERT_EQ(i.bGetDatabaseList(&clBases, piHote, 0, m_piError), 1) << sErreur(m_piError);
    // A wstring cannot be built from a null pointer, so a null list is read as empty.
    const std::wstring sBases = clBases.pszGet() != nullptr ? clBases.pszGet() : L"";
    EXPECT_EQ(sLigne(sBases, pgntest::sEnvW("PGDATABASE")), pgntest::sEnvW("PGDATABASE")) << sBases;
    EXPECT_FALSE(bContient(sBases, L"template0")) << sBases;

    // One line per foreign key, from either end; with 0x20 the update and delete rules follow.
    for (const wchar_t* pszTable : {L"drv_cat.enfant", L"drv_cat.parent"}) {
        ASSERT_EQ(i.bGetLinkList(&clListe, pszTable, nullptr, piHote, 0x20, m_piError), 1)
            << sErreur(m_piError);
        // The constraint name is PostgreSQL's default, table_column_fkey. The fixture sets only ON
        // DELETE CASCADE, so the update rule stays at its default and the last two columns differ.
        EXPECT_EQ(sTexte(clListe),
                  L"enfant_parent_fkey\tdrv_cat.parent\tid\t0,N\tdrv_cat.enfant\tparent\t0,1\t2020\t2022")
            << pszTable;
    }

    ASSERT_EQ(i.bSQLFormatColonne(piHote, &clListe, m_piError), 1);
    s = sTexte(clListe);
    // The first 17 characters are 7 for the BIT line, 9 for the INT2 line, both with CRLF, and the
    // S that starts the third.
    EXPECT_EQ(s.substr(0, 17), L"BIT\t1\r\nINT2\t13\r\nS") << s;

    ASSERT_EQ(i.bCloseConnection(piHote, m_piError), 1);
}

TEST_F(DriverCatalogueServer, DescriptionsOfTablesAndTheirExistence) {
    INADriver& i = *m_piDriver;
    tavrin::CConnectionDescription* piHote = m_clHote.piHost();

    // The connection opens on demand.
    INADataSourceDescription* piSource = i.piGetTableDesc(L"drv_cat.parent", piHote, m_piError);
    ASSERT_NE(piSource, nullptr) << sErreur(m_piError);
    ASSERT_EQ(piSource->nGetNumItems(), 2);
    // Items count from 0, so index 1 is the second column, nom.
    INAItemDescription* piItem = piSource->piNAGetItem(1u);
    ASSERT_NE(piItem, nullptr);
    EXPECT_EQ(std::wstring(piItem->pszGetName()), L"nom");
    piItem->nExternalRelease();
    // A result of 0 means the caller held the last reference to the description.
    EXPECT_EQ(piSource->nExternalRelease(), 0);

    // The SQL driver answers the same description on its own connection number.
    piSource = m_piSQL->piGetTableDesc(m_nSQL, L"drv_cat.parent", 0, m_piError);
    ASSERT_NE(piSource, nullptr) << sErreur(m_piError);
    EXPECT_EQ(piSource->nGetNumItems(), 2);
    EXPECT_EQ(piSource->nExternalRelease(), 0);

    EXPECT_EQ(i.piGetTableDesc(L"drv_cat.absente", piHote, m_piError), nullptr);
    ASSERT_NE(m_piError, nullptr);
    EXPECT_EQ(m_piError->dwGetErrorId(), 30u) << sErreur(m_piError);
    m_piError->Release();
    // Reset so that the loop below can prove that asking about a missing table is an answer of 0,
    // not an error.
    m_piError = nullptr;

    const struct {
        const wchar_t* pszTable;
        int bExiste;
    } astCas[] = {{L"drv_cat.parent", 1}, {L"drv_cat.vue", 1}, {L"drv_cat.absente", 0}};
    for (const auto& st : astCas) {
        // Starts at neither answer, so a call that succeeds without writing the result fails the
        // comparison.
        int bExiste = -1;
        EXPECT_EQ(i.bTableExists(&bExiste, st.pszTable, piHote, m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(bExiste, st.bExiste) << st.pszTable;
        EXPECT_EQ(m_piError, nullptr) << st.pszTable;
    }
}

}  // namespace
