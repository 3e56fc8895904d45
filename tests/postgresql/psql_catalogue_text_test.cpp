// The catalogue query texts that depend on their arguments, and the number test of column defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/runtime/connection_description.h"
#include "postgresql/psql_connection.h"
#include "postgresql/psql_data_source_description.h"
#include "postgresql/psql_driver_sql.h"
#include "toolkit/string_concat.h"

namespace {

TEST(PsqlCatalogueText, DefaultsThatAreNumbers) {
    struct {
        const wchar_t* psz;
        int bNumber;
    } const aCases[] = {
        {L"42", 1},    {L"-1.5", 1}, {L"+3,25", 1}, {L" \t7", 1}, {L"", 1},   {L"-", 1},   {L"1.2.3", 0},
        {L"1,2.3", 0}, {L"12a", 0},  {L"now()", 0}, {L"'1'", 0},  {L"1 ", 0}, {L"--1", 0}, {L"1e5", 0},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(CPSQLDataSourceDescription::__bEstUnNombre(c.psz), c.bNumber) << c.psz;
}

struct PsqlCatalogueConnection : ::testing::Test {
    tavrin::CConnectionDescription* piHost = new tavrin::CConnectionDescription;
    CPSQLConnection* pcl = new CPSQLConnection(L"test", piHost);
    PsqlCatalogueConnection() {
        pcl->AddRef();
        pcl->m_nServerMajor = 15;
    }
    ~PsqlCatalogueConnection() override {
        pcl->nRelease();
        piHost->nExternalRelease();
    }
};

TEST_F(PsqlCatalogueConnection, TableListFiltersFollowTheFlagsAndTheNamePattern) {
    const std::wstring sSysteme =
        L"pg_namespace.nspname like 'pg_%' OR pg_namespace.nspname like 'information_schema'";
    const std::wstring sUtilisateur =
        L" AND pg_namespace.nspname not like 'pg_%' AND pg_namespace.nspname not like 'information_schema'";
    struct {
        unsigned nFlags;
        const wchar_t* pszFilter;
        std::wstring sFilters;
    } const aCases[] = {
        {0x1, nullptr, sUtilisateur + L" AND NOT pg_class.relkind IN ('v','m')"},
        {0x2, L"", sUtilisateur + L" AND NOT pg_class.relkind IN ('r','p','f')"},
        {0x3, nullptr, sUtilisateur},
        {0x7, nullptr, L""},
        {0x5, nullptr, L" AND (NOT pg_class.relkind IN ('v','m') OR " + sSysteme + L")"},
        // The pattern is a literal: a quote in it stays inside the text.
        {0x3, L"cli%'; DROP TABLE x; --",
         sUtilisateur +
             L" AND (pg_namespace.nspname || '.' || pg_class.relname LIKE 'cli%''; DROP TABLE x; --' OR "
             L"pg_class.relname LIKE 'cli%''; DROP TABLE x; --')"},
    };
    for (const auto& c : aCases) {
        CXYStringConcat<wchar_t> cl(1024);
        CNAError clError;
        ASSERT_EQ(CPSQLDriverSQL::s_bGetTableListQuery(&cl, pcl, c.pszFilter, c.nFlags, &clError), 1);
        std::wstring s = cl.pszGet();
        const std::wstring sFin = L" ORDER BY pg_class.relname";
        ASSERT_EQ(s.substr(s.size() - sFin.size()), sFin);
        s.resize(s.size() - sFin.size());
        const std::wstring sKinds = L"AND pg_class.relkind IN ('r','v','p','m','f')";
        const size_t nBase = s.find(sKinds);
        ASSERT_NE(nBase, std::wstring::npos);
        EXPECT_EQ(s.substr(nBase + sKinds.size()), c.sFilters) << c.nFlags;
        // The owner is read by its id: no join on the roles that can log in.
        EXPECT_EQ(s.find(L"pg_user"), std::wstring::npos);
    }
}

// What the description of a table asks of each server: the key columns of an index without its
// included ones from 11 on, the order of an index's method through the function that exists from
// 9.6 on (from its row before), whether a column's type can be sorted from 8.4 on (recursive queries),
// which columns are generated from 12 on; only the indexes the server uses, as far as each server
// tells (valid from 8.2, ready from 8.3, not being dropped from 9.3).
TEST_F(PsqlCatalogueConnection, DescriptionQueriesFollowTheServerVersion) {
    struct {
        int nMajor;
        int nMinor;
        bool bKeyColumns;
        const wchar_t* pszMethod;  // how the index's method is asked whether it orders
        bool bSortable;
        bool bGenerated;
        const wchar_t* pszInUse;  // the end of the index question: which indexes the server uses
    } const aCases[] = {
        {8, 1, false, L"pg_am.amorderstrategy <> 0", false, false, L"amorderstrategy <> 0)"},
        {8, 2, false, L"pg_am.amorderstrategy <> 0", false, false, L"<> 0) AND pg_index.indisvalid"},
        {8, 3, false, L"pg_am.amcanorder", false, false,
         L") AND pg_index.indisvalid AND pg_index.indisready"},
        {8, 4, false, L"pg_am.amcanorder", true, false, L") AND pg_index.indisvalid AND pg_index.indisready"},
        {9, 3, false, L"pg_am.amcanorder", true, false,
         L") AND pg_index.indisvalid AND pg_index.indisready AND pg_index.indislive"},
        {9, 5, false, L"pg_am.amcanorder", true, false,
         L") AND pg_index.indisvalid AND pg_index.indisready AND pg_index.indislive"},
        {9, 6, false, L"pg_indexam_has_property(pg_class2.relam, 'can_order')", true, false,
         L"'can_order') AND pg_index.indisvalid AND pg_index.indisready AND pg_index.indislive"},
        {10, 0, false, L"pg_indexam_has_property(pg_class2.relam, 'can_order')", true, false,
         L"'can_order') AND pg_index.indisvalid AND pg_index.indisready AND pg_index.indislive"},
        {11, 0, true, L"pg_indexam_has_property(pg_class2.relam, 'can_order')", true, false,
         L"'can_order') AND pg_index.indisvalid AND pg_index.indisready AND pg_index.indislive"},
        {12, 0, true, L"pg_indexam_has_property(pg_class2.relam, 'can_order')", true, true,
         L"'can_order') AND pg_index.indisvalid AND pg_index.indisready AND pg_index.indislive"},
        {15, 0, true, L"pg_indexam_has_property(pg_class2.relam, 'can_order')", true, true,
         L"'can_order') AND pg_index.indisvalid AND pg_index.indisready AND pg_index.indislive"},
    };
    for (const auto& c : aCases) {
        pcl->m_nServerMajor = c.nMajor;
        pcl->m_nServerMinor = c.nMinor;
        auto* pclDescription = new CPSQLDataSourceDescription(pcl);
        pclDescription->AddRef();
        pclDescription->SetDBName(L"s.t");
        CXYStringConcat<wchar_t> clColumns(4096);
        CXYStringConcat<wchar_t> clIndex(4096);
        CNAError clError;
        ASSERT_EQ(pclDescription->_bGetQueryShowColumns(&clColumns, &clError), 1);
        ASSERT_EQ(pclDescription->_bGetQueryShowIndex(&clIndex, &clError), 1);
        pclDescription->nRelease();
        const std::wstring sColumns = clColumns.pszGet();
        const std::wstring sIndex = clIndex.pszGet();
        const auto bHas = [](const std::wstring& s, const wchar_t* psz) {
            return s.find(psz) != std::wstring::npos;
        };
        EXPECT_EQ(bHas(sIndex, L"pg_index.indnkeyatts, pg_index.indkey"), c.bKeyColumns) << c.nMajor;
        EXPECT_EQ(bHas(sIndex, L"pg_index.indnatts, pg_index.indkey"), !c.bKeyColumns) << c.nMajor;
        EXPECT_TRUE(bHas(sIndex, c.pszMethod)) << c.nMajor << "." << c.nMinor;
        // One way of asking only.
        EXPECT_EQ(bHas(sIndex, L"pg_am.") + bHas(sIndex, L"pg_indexam_has_property"), 1) << c.nMajor;
        EXPECT_EQ(bHas(sColumns, L"WITH RECURSIVE"), c.bSortable) << c.nMajor;
        EXPECT_TRUE(bHas(sColumns, L" AS sortable , CASE WHEN pg_class.relhasrules")) << c.nMajor;
        // Every server answers the column, an older one with an empty kind.
        EXPECT_EQ(bHas(sColumns, L"pg_attribute.attgenerated"), c.bGenerated) << c.nMajor;
        EXPECT_EQ(bHas(sColumns, L"'' as attgenerated"), !c.bGenerated) << c.nMajor;
        // The method's condition follows the table's.
        EXPECT_TRUE(bHas(sIndex, L"pg_class1.relname='t' AND pg_namespace.nspname='s' AND ")) << c.nMajor;
        const std::wstring sInUse = c.pszInUse;
        EXPECT_EQ(sIndex.substr(sIndex.size() - std::min(sIndex.size(), sInUse.size())), sInUse)
            << c.nMajor << "." << c.nMinor;
    }
}

struct PsqlLinkList : ::testing::Test {
    tavrin::CConnectionDescription* piHost = new tavrin::CConnectionDescription;
    CPSQLConnection* pcl = new CPSQLConnection(L"test", piHost);
    PsqlLinkList() { pcl->AddRef(); }
    ~PsqlLinkList() override {
        pcl->nRelease();
        piHost->nExternalRelease();
    }
    std::wstring sCondition(const wchar_t* pszTable) {
        CXYStringConcat<wchar_t> cl(4096);
        CPSQLDriverSQL::s_bGetLinkListQuery(&cl, pcl, pszTable, 0);
        const std::wstring s = cl.pszGet();
        return s.substr(s.find(L"l.contype='f' and ") + 18);
    }
};

TEST_F(PsqlLinkList, NamesAreWrittenAsEscapedTexts) {
    pcl->m_nServerMajor = 15;
    EXPECT_EQ(sCondition(L"orders"), L"\t(t1.relname = 'orders' or t2.relname = 'orders')");
    EXPECT_EQ(sCondition(L"sales.orders"),
              L"\t( (n1.nspname='sales' and t1.relname = 'orders') or (n2.nspname='sales' and t2.relname = "
              L"'orders') )");
    // Quoted parts name what they hold, points and blanks too.
    EXPECT_EQ(
        sCondition(L"\"s.q\".\"d t\""),
        L"\t( (n1.nspname='s.q' and t1.relname = 'd t') or (n2.nspname='s.q' and t2.relname = 'd t') )");
    EXPECT_EQ(sCondition(L"\"d.t\""), L"\t(t1.relname = 'd.t' or t2.relname = 'd.t')");
    // A backslash goes in the escape form, which reads the same whatever the server's setting.
    EXPECT_EQ(sCondition(L"o'x\\y"), L"\t(t1.relname = E'o''x\\\\y' or t2.relname = E'o''x\\\\y')");
    // Servers that read backslashes as escapes in string constants get them doubled.
    pcl->m_nServerMajor = 8;
    EXPECT_EQ(sCondition(L"o'x\\y"), L"\t(t1.relname = 'o''x\\\\y' or t2.relname = 'o''x\\\\y')");
    // A name is escaped as the server reads it: 932 writes the yen sign as the backslash byte.
    pcl->m_nServerMajor = 15;
    pcl->m_nConnectionCodePage = 932;
    EXPECT_EQ(sCondition(L"o\u00a5x"), L"\t(t1.relname = E'o\\\\x' or t2.relname = E'o\\\\x')");
}

// Keys of partitioned tables are listed once: their copies on the partitions name their key, a
// column servers before 11 do not have.
TEST_F(PsqlLinkList, PartitionedTablesWithoutTheCopiesOfTheirKeys) {
    for (const int nMajor : {10, 11, 15}) {
        pcl->m_nServerMajor = nMajor;
        CXYStringConcat<wchar_t> cl(4096);
        CPSQLDriverSQL::s_bGetLinkListQuery(&cl, pcl, L"t", 0);
        const std::wstring s = cl.pszGet();
        EXPECT_NE(s.find(L"t1.relkind IN ('r','p') and \tt2.relkind IN ('r','p')"), std::wstring::npos) << s;
        EXPECT_EQ(s.find(L"l.conparentid = 0") != std::wstring::npos, nMajor >= 11) << nMajor;
    }
}

TEST_F(PsqlLinkList, RulesAreAskedForWithTheirFlag) {
    pcl->m_nServerMajor = 15;
    CXYStringConcat<wchar_t> clAvec(4096);
    CXYStringConcat<wchar_t> clSans(4096);
    CPSQLDriverSQL::s_bGetLinkListQuery(&clAvec, pcl, L"t", 0x20);
    CPSQLDriverSQL::s_bGetLinkListQuery(&clSans, pcl, L"t", 0);
    EXPECT_NE(std::wstring(clAvec.pszGet()).find(L"confdeltype='c' THEN 2022"), std::wstring::npos);
    EXPECT_EQ(std::wstring(clSans.pszGet()).find(L"confdeltype"), std::wstring::npos);
}

}  // namespace
