// Tables described from the server's catalogue (types, nullability, defaults, automatic
// identifiers, comments, keys) and the catalogue lists of the SQL driver.
#include <gtest/gtest.h>

#include <string>

#include "driver/item_description.h"
#include "postgresql/psql_data_source_description.h"
#include "postgresql/psql_driver_sql.h"
#include "postgresql/psql_statement_sql.h"
#include "psql_test_server.h"
#include "values/any.h"

namespace {

constexpr auto knNoFlags = static_cast<NA_WRITEPARSEFLAGS>(0);

// A failed conversion and a null pointer both read as an empty text. The result is a copy, so it
// stays good after the same CAny is filled by the next call.
std::wstring sText(const CAny& cl) {
    const wchar_t* psz = nullptr;
    return cl->nGetPCWSTR(&psz) == VG_OK && psz != nullptr ? psz : L"";
}

struct PsqlCatalogue : ::testing::Test {
    static pgntest::CTestDriver s_clDriver;
    // Null until the suite's setup has found a server. SetUp takes the null as its sign to skip,
    // so nothing may set the pointer earlier.
    static pgntest::CTestConnection* s_pclConnection;

    // Runs one statement on the suite's connection. The statement object is counted by hand:
    // AddRef after new, nRelease before the return. EXPECT is used because ASSERT cannot stand in
    // a function that returns a value, so a failed statement is reported, the release is still
    // reached, and the setup goes on to its next statement.
    static bool s_bRun(const wchar_t* pszSQL) {
        auto* pcl = new CPSQLStatementSQL(s_pclConnection->pcl());
        pcl->AddRef();
        CNAError clError;
        const bool b = pcl->bExecuteDirect(pszSQL, nullptr, knNoFlags, &clError) == 1;
        EXPECT_TRUE(b) << pgntest::sDump(clError).c_str();
        pcl->nRelease();
        return b;
    }

    static void SetUpTestSuite() {
        if (!pgntest::bHasServer()) return;
        s_clDriver.Start();
        s_pclConnection = new pgntest::CTestConnection;
        CNAError clError;
        ASSERT_EQ((*s_pclConnection)->bOpen(&clError), 1) << pgntest::sDump(clError).c_str();
        // The teardown leaves the schema in place, so what an earlier run made is dropped here;
        // CASCADE takes the tables, the view and the domain with it.
        s_bRun(L"DROP SCHEMA IF EXISTS cat_pgn CASCADE");
        s_bRun(L"CREATE SCHEMA cat_pgn");
        // The NOT NULL sits on the domain alone: column c of orders repeats none, yet is expected
        // to be described as not nullable and as a four-byte integer.
        s_bRun(L"CREATE DOMAIN cat_pgn.code AS int4 NOT NULL");
        // The defaults are of two kinds: constants ('abc', 42), which must come back as values,
        // and sequences or function calls, for which no default value is expected. The key spans
        // two columns so that it has to be described as an item of its own.
        s_bRun(
            L"CREATE TABLE cat_pgn.orders (id serial, big bigserial, u uuid DEFAULT gen_random_uuid(), "
            L"label varchar(10) DEFAULT 'abc', qty int DEFAULT 42, at timestamp DEFAULT now(), c "
            L"cat_pgn.code, "
            L"a int NOT NULL, b int NOT NULL, PRIMARY KEY (a, b))");
        s_bRun(L"COMMENT ON COLUMN cat_pgn.orders.qty IS 'Quantit\u00e9'");
        s_bRun(L"CREATE UNIQUE INDEX orders_label ON cat_pgn.orders (label)");
        // PostgreSQL records column number 0 for an index key that is an expression, so this index
        // names no column to mark, though it is computed from qty.
        s_bRun(L"CREATE INDEX orders_expr ON cat_pgn.orders ((qty + 1))");
        // The foreign key is given no name: PostgreSQL makes one from the table and its columns,
        // and the list of links is expected to show it as cat_lines_oa_ob_fkey.
        s_bRun(
            L"CREATE TABLE cat_pgn.cat_lines (n int PRIMARY KEY, oa int, ob int, "
            L"FOREIGN KEY (oa, ob) REFERENCES cat_pgn.orders (a, b) ON DELETE CASCADE)");
        s_bRun(L"CREATE VIEW cat_pgn.v_orders AS SELECT id FROM cat_pgn.orders");
    }
    // Undone in the reverse order of the setup: the connection goes before the driver is stopped.
    // With no server the pointer is null and the delete does nothing.
    static void TearDownTestSuite() {
        delete s_pclConnection;
        s_pclConnection = nullptr;
        s_clDriver.Stop();
    }
    void SetUp() override {
        if (s_pclConnection == nullptr) GTEST_SKIP() << "run the integration tests through scripts/test.sh";
    }
    // The cast is unchecked and the driver is reached through its global pointer, so call this
    // only once the suite has started the driver.
    static CPSQLDriverSQL* pclDriverSQL() {
        return static_cast<CPSQLDriverSQL*>(CNADriver::s_pclDriver->pclGetDriverSQL());
    }
};
pgntest::CTestDriver PsqlCatalogue::s_clDriver;
pgntest::CTestConnection* PsqlCatalogue::s_pclConnection = nullptr;

// The tables named need not exist, as only the text of the condition is compared. A name with a
// schema is tied to that schema, one without to whatever the search path makes visible. Quoted
// parts lose their double quotes and keep their case, and a single quote inside is doubled:
// Or'ders gives 'Or''ders'.
TEST_F(PsqlCatalogue, TableConditionsSelectTheTable) {
    auto* pcl = new CPSQLDataSourceDescription(s_pclConnection->pcl());
    pcl->AddRef();
    struct {
        const wchar_t* pszName;
        const wchar_t* pszCondition;
    } const aCases[] = {
        {L"sales.orders", L"pg_class.relname='orders' AND pg_namespace.nspname='sales'"},
        {L"orders", L"pg_class.relname='orders' AND pg_table_is_visible(pg_class.oid)"},
        {L"\"Sales\".\"Or'ders\"", L"pg_class.relname='Or''ders' AND pg_namespace.nspname='Sales'"},
    };
    // One description is renamed for each case, so a condition that kept anything of the name
    // before would show.
    for (const auto& c : aCases) {
        pcl->SetDBName(c.pszName);
        CXYString<wchar_t> clCondition;
        CNAError clError;
        ASSERT_EQ(pcl->_bGetTableNameAndSchemaCondition(L"pg_class", &clCondition, &clError), 1);
        EXPECT_STREQ(clCondition.pszGet(), c.pszCondition) << c.pszName;
    }
    pcl->nRelease();
}

TEST_F(PsqlCatalogue, ColumnsAndKeysOfATable) {
    auto* pcl = new CPSQLDataSourceDescription(s_pclConnection->pcl());
    pcl->AddRef();
    CNAError clError;
    ASSERT_EQ(pcl->bInitDataSourceDescriptionFromDB(L"cat_pgn.orders", 0, &clError), 1)
        << pgntest::sDump(clError).c_str();
    struct {
        const wchar_t* pszName;
        eNA_ITEMTYPE eType;
        bool bNullable;
        const wchar_t* pszDefault;  // null: none
    } const aCases[] = {
        {L"id", NA_IT_IDAUTO4, false, nullptr},    {L"big", NA_IT_IDAUTO, false, nullptr},
        {L"u", NA_IT_UUID128_AUTO, true, nullptr}, {L"label", NA_IT_UNICODE, true, L"abc"},
        {L"qty", NA_IT_I4, true, L"42"},           {L"at", NA_IT_DATETIME, true, nullptr},
        {L"c", NA_IT_I4, false, nullptr},          {L"a", NA_IT_I4, false, nullptr},
    };
    for (const auto& c : aCases) {
        CNAItemDescription* pclItem = pcl->pclNAGetItemNoRef(c.pszName, 3);
        ASSERT_NE(pclItem, nullptr) << c.pszName;
        EXPECT_EQ(pclItem->eNAGetItemType(), c.eType) << c.pszName;
        EXPECT_EQ(pclItem->bNullable() != 0, c.bNullable) << c.pszName;
        const CAny* pclDefault = pclItem->pclGetDefaultValue(1);
        if (c.pszDefault == nullptr) {
            // No default may be told by a null pointer or by a null value; both are accepted.
            EXPECT_TRUE(pclDefault == nullptr || pclDefault->bEstNull()) << c.pszName;
        } else {
            ASSERT_NE(pclDefault, nullptr) << c.pszName;
            // The default is compared as text, so qty's 42 matches whatever type the value is held
            // in.
            CTString clText;
            CAny::nGetString(&clText, pclDefault, nullptr, 0);
            EXPECT_STREQ(clText.pszGet(), c.pszDefault) << c.pszName;
        }
    }
    EXPECT_STREQ(pcl->pclNAGetItemNoRef(L"qty", 3)->pszGetCaption(), L"Quantit\u00e9");
    // A unique index on one column marks that column; the primary key on (a, b) is a composite key
    // item; the index on an expression adds nothing.
    EXPECT_EQ(pcl->pclNAGetItemNoRef(L"label", 3)->wGetKeyFlags(), 0x4800);
    // Without this flag the checks inside the loop would pass unseen if no composite item were
    // described at all.
    bool bComposite = false;
    for (int i = 0; i < pcl->nGetNumItems(); ++i) {
        INAItemDescription* pi = pcl->piNAGetItem(static_cast<unsigned>(i));
        if (pi == nullptr) continue;
        if (pi->bIsComposedKey()) {
            bComposite = true;
            EXPECT_EQ(static_cast<CNAItemDescription*>(pi)->wGetKeyFlags(), 0xD800);
            EXPECT_EQ(pi->nGetNumComponents(), 2);
        }
        // Each item obtained by piNAGetItem is released at the end of its turn, composite or not;
        // those from pclNAGetItemNoRef above are not.
        pi->nExternalRelease();
    }
    EXPECT_TRUE(bComposite);
    pcl->nRelease();
}

TEST_F(PsqlCatalogue, ListsOfTheSQLDriver) {
    CNAError clError;
    CAny clList;
    ASSERT_EQ(pclDriverSQL()->bGetTableList(&clList, s_pclConnection->pcl(), nullptr, 0x1, &clError), 1)
        << pgntest::sDump(clError).c_str();
    std::wstring s = sText(clList);
    EXPECT_NE(s.find(L"cat_pgn.orders"), std::wstring::npos) << s.c_str();
    EXPECT_EQ(s.find(L"cat_pgn.v_orders"), std::wstring::npos);
    EXPECT_EQ(s.find(L"pg_catalog."), std::wstring::npos);

    ASSERT_EQ(pclDriverSQL()->bGetTableList(&clList, s_pclConnection->pcl(), nullptr, 0x2 | 0x20, &clError),
              1);
    s = sText(clList);
    EXPECT_NE(s.find(L"cat_pgn.v_orders\t\t"), std::wstring::npos) << s.c_str();
    EXPECT_NE(s.find(L"\tVIEW"), std::wstring::npos);
    // The tab ends the name, so only a row for the table itself would match.
    EXPECT_EQ(s.find(L"cat_pgn.orders\t"), std::wstring::npos);

    // The table is named without its schema, which the setup puts on no search path. The columns
    // are parted by line breaks, with none after the last.
    ASSERT_EQ(pclDriverSQL()->bGetColumnList(&clList, s_pclConnection->pcl(), L"cat_lines", 0, &clError), 1);
    EXPECT_EQ(sText(clList), L"n\r\noa\r\nob");

    ASSERT_EQ(pclDriverSQL()->bGetLinkList(&clList, s_pclConnection->pcl(), L"cat_pgn.cat_lines", nullptr,
                                           0x20, &clError),
              1)
        << pgntest::sDump(clError).c_str();
    // Fields are parted by tabs and the columns of a key by commas: the referenced table comes
    // first with a,b, then the referencing one with oa,ob in the matching order.
    EXPECT_EQ(sText(clList),
              L"cat_lines_oa_ob_fkey\tcat_pgn.orders\ta,b\t0,N\tcat_pgn.cat_lines\toa,ob\t0,1\t2020\t2022");

    // A quote in the name is doubled, not taken for the end of the text.
    ASSERT_EQ(pclDriverSQL()->bGetLinkList(&clList, s_pclConnection->pcl(), L"o'x", nullptr, 0, &clError), 1)
        << pgntest::sDump(clError).c_str();
    // clList still held the link found just before, so the empty text also shows that the call
    // replaced it.
    EXPECT_EQ(sText(clList), L"");

    CXYStringConcat<wchar_t> clDatabases(256);
    ASSERT_EQ(pclDriverSQL()->_bGetDatabaseList(&clDatabases, s_pclConnection->pcl(), 0, &clError), 1);
    // The other databases depend on the server, so only the one a new PostgreSQL cluster normally
    // has is looked for.
    EXPECT_NE(std::wstring(clDatabases.pszGet()).find(L"postgres"), std::wstring::npos);

    INAError* piError = nullptr;
    ASSERT_EQ(pclDriverSQL()->bGetColumnTypeList(&clList, 0, 0, piError), 1);
    s = sText(clList);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the list.
    EXPECT_EQ(s.rfind(L"BIT\t1\r\nINT2\t13\r\n", 0), 0u);
    // BYTEA, a tab and 4 make seven characters: the list must end there, with no line break after
    // its last row.
    EXPECT_EQ(s.substr(s.size() - 7), L"BYTEA\t4");
}

}  // namespace
