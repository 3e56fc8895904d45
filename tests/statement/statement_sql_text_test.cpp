// The SQL texts the statement engine sends for a small table, compared with the exact texts: the
// browse SELECT with its ORDER BY and window, the writes, the count and the table creation.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sql/na_recherche.h"
#include "statement/item_type.h"
#include "statement/statement_internal.h"
#include "statement_table_fixture.h"
#include "value_helpers.h"

namespace {

using pgntest::CStatementTable;
using pgntest::sSentText;
using STKey = tavrin::CRuntimeItemDescription::STKey;

constexpr auto knNoFlags = static_cast<NA_WRITEPARSEFLAGS>(0);

NA_WRITEPARSEFLAGS Flags(uint32_t n) {
    return static_cast<NA_WRITEPARSEFLAGS>(n);
}

STKey Unique(bool bPrimary = false) {
    STKey st;
    st.bKey = true;
    st.bUnique = true;
    st.bPrimary = bPrimary;
    return st;
}
STKey Duplicates(bool bDescending = false) {
    STKey st;
    st.bKey = true;
    st.bDuplicates = true;
    st.bDescending = bDescending;
    return st;
}
STKey Composite(bool bUnique) {
    STKey st = bUnique ? Unique() : Duplicates();
    st.bComposed = true;
    return st;
}

std::string s8(const std::wstring& s) {
    std::string r;
    for (wchar_t c : s) r += c < 128 ? static_cast<char>(c) : '?';
    return r;
}

// The customers' table: a database identifier, a name with duplicates, a town, a balance, a unique
// code that cannot be NULL and a unique composite key on name and town.
CStatementTable* pclClients(const CStatementTable::STHost& stHost = {}) {
    return new CStatementTable({{L"IDClient", NA_IT_IDAUTO, 8, Unique(true)},
                                {L"Nom", NA_IT_TEXTE, 31, Duplicates()},
                                {L"Ville", NA_IT_TEXTE, 21, {}},
                                {L"Solde", NA_IT_R8, 8, {}},
                                {L"Code", NA_IT_TEXTE, 11, Unique(), false},
                                {L"NomVille", NA_IT_TEXTE, 52, Composite(true), true, {L"Nom", L"Ville"}}},
                               stHost);
}

// A table without identifier: a unique reference that may be NULL, a date browsed newest first, a
// label with duplicates and a composite key of label and date.
CStatementTable* pclOrders(const CStatementTable::STHost& stHost = {}) {
    return new CStatementTable({{L"Ref", NA_IT_I4, 4, Unique()},
                                {L"Jour", NA_IT_DATE8, 8, Duplicates(true)},
                                {L"Libelle", NA_IT_TEXTE, 21, Duplicates()},
                                {L"Montant", NA_IT_R8, 8, {}},
                                {L"LibJour", NA_IT_TEXTE, 29, Composite(false), true, {L"Libelle", L"Jour"}}},
                               stHost, L"commande");
}

struct STBuilt {
    int bOk = 0;
    std::wstring sText;
    int bInverted = -1;
    int64_t nLimit = 0;
    int64_t nOffset = 0;
    int64_t nTarget = 0;
    unsigned nCode = 0;
};

// The browse SELECT the data access builds for a first (or last) read of item.
STBuilt Select(CStatementTable& t, const wchar_t* pszItem, int bForward,
               NA_WRITEPARSEFLAGS eFlags = knNoFlags, int64_t nTarget = 1,
               CNAStatement* pclStatement = nullptr) {
    STBuilt st;
    if (pclStatement == nullptr) pclStatement = t.pclStatement();
    CNACommand* pclCommand = t.pclCommand();
    CNAError clError;
    st.nTarget = nTarget;
    st.bOk = t.pclAccess()->bBuildSelect(pclCommand, pclStatement, pszItem, bForward, eFlags, &st.nTarget,
                                         &clError);
    st.sText = st.bOk ? sSentText(pclCommand) : L"";
    st.bInverted = pclCommand->bGetOrderInverted();
    st.nLimit = pclCommand->llGetLimit();
    st.nOffset = pclCommand->llGetOffset();
    st.nCode = clError.nGetUserErrorCode();
    pclCommand->nRelease();
    return st;
}

const wchar_t* const kpszClientColumns =
    L"SELECT \"IDClient\",\"Nom\",\"Ville\",\"Solde\",\"Code\" FROM \"client\"";
const wchar_t* const kpszOrderColumns = L"SELECT \"Ref\",\"Jour\",\"Libelle\",\"Montant\" FROM \"commande\"";

// --- Browse SELECT and its order ----------------------------------------------------------------------

TEST(StatementSelectText, OrderFollowsTheItemAndIsCompletedUntilUnique) {
    struct Case {
        bool bClients;
        const wchar_t* pszItem;
        int bForward;
        uint32_t nFlags;
        const wchar_t* pszOrder;  // after the column list and FROM
        int bInverted;
    };
    const Case aCases[] = {
        // The identifier alone is unique: no completion, DESC when read from the end.
        {true, L"IDClient", 1, 0, L"\r\nORDER BY 1", 0},
        {true, L"IDClient", 0, 0, L"\r\nORDER BY 1 DESC", 1},
        // A name with duplicates is completed with the identifier, in the same direction.
        {true, L"Nom", 1, 0, L"\r\nORDER BY 2,1", 0},
        {true, L"Nom", 0, 0, L"\r\nORDER BY 2 DESC,1 DESC", 1},
        // A composite key gives its components; a unique one that may hold NULL is still completed.
        {true, L"NomVille", 1, 0, L"\r\nORDER BY 2,3,1", 0},
        {true, L"NomVille", 0, 0, L"\r\nORDER BY 2 DESC,3 DESC,1 DESC", 1},
        // A unique item that cannot be NULL needs nothing more.
        {true, L"Code", 0, 0, L"\r\nORDER BY 5 DESC", 1},
        // Completion suppressed by the browse flags.
        {true, L"Nom", 1, 0x100000, L"\r\nORDER BY 2", 0},
        // No item, or an order the query decides: no ORDER BY and nothing inverted.
        {true, L"", 1, 0, L"", 0},
        {true, nullptr, 0, 0, L"", 0},
        {true, L"Nom", 0, 0x20000, L"", 0},
        // A descending key reads forward as DESC, backward ascending; the completion takes the
        // direction of the browse. The unique reference may hold NULL, so nothing before the last
        // order column makes the list unique.
        {false, L"Jour", 1, 0, L"\r\nORDER BY 2 DESC,1 DESC,3 DESC,4 DESC", 1},
        {false, L"Jour", 0, 0, L"\r\nORDER BY 2,1,3,4", 0},
        {false, L"Libelle", 1, 0, L"\r\nORDER BY 3,1,2,4", 0},
        // A composite key's components are not listed twice by the completion.
        {false, L"LibJour", 1, 0, L"\r\nORDER BY 3,2,1,4", 0},
        {false, L"LibJour", 1, 0x100000, L"\r\nORDER BY 3,2", 0},
    };
    std::unique_ptr<CStatementTable> pclA(pclClients()), pclB(pclOrders());
    ASSERT_TRUE(pclA->bReady()) << s8(pclA->sInitError());
    ASSERT_TRUE(pclB->bReady()) << s8(pclB->sInitError());
    for (const Case& c : aCases) {
        CStatementTable& t = c.bClients ? *pclA : *pclB;
        const STBuilt st = Select(t, c.pszItem, c.bForward, Flags(c.nFlags));
        const std::wstring sItem = c.pszItem != nullptr ? c.pszItem : L"(null)";
        ASSERT_EQ(st.bOk, 1) << s8(sItem);
        EXPECT_EQ(st.sText, std::wstring(c.bClients ? kpszClientColumns : kpszOrderColumns) + c.pszOrder)
            << s8(sItem) << " forward " << c.bForward;
        EXPECT_EQ(st.bInverted, c.bInverted) << s8(sItem) << " forward " << c.bForward;
    }
}

TEST(StatementSelectText, UnknownItemIsRefused) {
    std::unique_ptr<CStatementTable> pcl(pclClients());
    ASSERT_TRUE(pcl->bReady());
    const STBuilt st = Select(*pcl, L"Inconnu", 1);
    EXPECT_EQ(st.bOk, 0);
    EXPECT_EQ(st.nCode, 6u);
}

TEST(StatementSelectText, DistinctOnlyWhenTheBestItemMayRepeat) {
    // The best item of the customers is their identifier: no DISTINCT even when asked.
    std::unique_ptr<CStatementTable> pclA(pclClients());
    ASSERT_TRUE(pclA->bReady());
    EXPECT_EQ(Select(*pclA, L"IDClient", 1, Flags(0x800)).sText,
              std::wstring(kpszClientColumns) + L"\r\nORDER BY 1");
    // A table whose best item is a key with duplicates.
    CStatementTable t({{L"Nom", NA_IT_TEXTE, 31, Duplicates()}, {L"Ville", NA_IT_TEXTE, 21, {}}});
    ASSERT_TRUE(t.bReady());
    EXPECT_EQ(Select(t, L"Nom", 1, Flags(0x800)).sText,
              L"SELECT DISTINCT \"Nom\",\"Ville\" FROM \"client\"\r\nORDER BY 1,2");
    EXPECT_EQ(Select(t, L"Nom", 1).sText, L"SELECT \"Nom\",\"Ville\" FROM \"client\"\r\nORDER BY 1,2");
}

TEST(StatementSelectText, KeptHeadFollowsTheColumnsOfTheRecord) {
    // The same statement builds its SELECT again from the head it kept; a column the record gains
    // afterwards, on the same record, still goes into the column list of the next build.
    std::unique_ptr<CStatementTable> pcl(pclClients());
    ASSERT_TRUE(pcl->bReady());
    CNAStatement* pclStatement = pcl->pclStatement();
    const std::wstring sOrder = L"\r\nORDER BY 1";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Select(*pcl, L"IDClient", 1, knNoFlags, 1, pclStatement).sText, kpszClientColumns + sOrder)
            << "build " << i;
    auto* pclItem = new tavrin::CRuntimeItemDescription(L"Pays", NA_IT_TEXTE, 16);
    CNAError clError;
    ASSERT_EQ(pcl->pclRecord()->bAddColumn(pclItem, nullptr, &clError), 1);
    pclItem->nExternalRelease();
    const std::wstring sWithCountry =
        L"SELECT \"IDClient\",\"Nom\",\"Ville\",\"Solde\",\"Code\",\"Pays\" FROM \"client\"" + sOrder;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Select(*pcl, L"IDClient", 1, knNoFlags, 1, pclStatement).sText, sWithCountry) << "build " << i;
}

// The kept parts of a SELECT (table, lock text, items) hold only when the text now is the same,
// whole: empty ones, a first character alike and the rest not, one text the start of the other.
TEST(StatementSelectText, KeptTextHoldsOnlyForTheSameText) {
    struct {
        const wchar_t* pszKept;
        const wchar_t* pszNow;
        bool bSame;
    } const ast[] = {
        {L"", L"", true},
        {L"", L"x", false},
        {L"x", L"", false},
        {L"id", L"id", true},
        {L"id", L"ix", false},
        {L"id", L"i", false},
        {L"i", L"id", false},
        {L"\"client\"", L"\"client\"", true},
        {L"NOLOCK", L"NOLOCKS", false},
        {L"", nullptr, false},
    };
    for (const auto& st : ast) {
        SCOPED_TRACE(std::wstring(st.pszKept) + L" / " + (st.pszNow != nullptr ? st.pszNow : L"(none)"));
        EXPECT_EQ(stmt::bSameText(st.pszKept, st.pszNow), st.bSame);
    }
}

TEST(StatementSelectText, ItemFoundByNameFollowsTheDescription) {
    // The item a name finds, asked again, is the one the statement's description holds under that
    // name now: another description given to the statement gives its own items.
    std::unique_ptr<CStatementTable> pclA(pclClients()), pclB(pclClients());
    ASSERT_TRUE(pclA->bReady());
    ASSERT_TRUE(pclB->bReady());
    INADataSourceDescription* piA = pclA->pclAccess()->piGetDataSourceDescriptionNoRef();
    INADataSourceDescription* piB = pclB->pclAccess()->piGetDataSourceDescriptionNoRef();
    CNAStatement* pclStatement = pclA->pclStatement();
    for (INADataSourceDescription* pi : {piA, piB, piA}) {
        pclStatement->SetDataSource(pi);
        for (const wchar_t* pszItem : {L"IDClient", L"IDClient", L"Nom", L"Inconnu", L"Nom", L"IDClient"}) {
            INAItemDescription* piFound = pclStatement->_pclGetItem(pszItem);
            INAItemDescription* piExpected = pi->piNAGetItem(pszItem);
            EXPECT_EQ(piFound, piExpected) << s8(pszItem) << (pi == piA ? " in A" : " in B");
            if (piFound != nullptr) piFound->nExternalRelease();
            if (piExpected != nullptr) piExpected->nExternalRelease();
        }
    }
}

// --- Windows ----------------------------------------------------------------------------------------------

TEST(StatementSelectText, WindowOfTheBrowse) {
    struct Case {
        CStatementTable::STHost stHost;
        const wchar_t* pszItem;
        int64_t nTarget;
        const wchar_t* pszEnd;  // after the ORDER BY
        int64_t nTargetAfter;
    };
    const Case aCases[] = {
        // A runtime without cache size and no row size known: the driver's 100 rows.
        {{L"", 3, -1}, L"IDClient", 1, L" LIMIT 100", 1},
        {{L"", 3, -1}, L"IDClient", 100, L" LIMIT 100 OFFSET 90", 10},
        // The option decides; a far target lands on row 10 of its window.
        {{L"ZT Cache Size=50", 4, -1}, L"IDClient", 120, L" LIMIT 50 OFFSET 110", 10},
        {{L"ZT Cache Size=50", 4, -1}, L"IDClient", 49, L" LIMIT 50", 49},
        // Small windows put the target at LIMIT/3 + 1.
        {{L"ZT Cache Size=15", 4, -1}, L"IDClient", 15, L" LIMIT 15 OFFSET 9", 6},
        {{L"ZT Cache Size=20", 4, -1}, L"IDClient", 5, L" LIMIT 20", 5},
        // The runtime's own cache size; none (-1) or zero writes no window.
        {{L"", 4, 30}, L"IDClient", 1, L" LIMIT 30", 1},
        {{L"", 4, -1}, L"IDClient", 500, L"", 500},
        {{L"ZT Cache Size=0", 4, -1}, L"IDClient", 5, L"", 5},
        // A browse on a float item is never cut into windows.
        {{L"ZT Cache Size=50", 4, -1}, L"Solde", 1, L"", 1},
    };
    for (const Case& c : aCases) {
        std::unique_ptr<CStatementTable> pcl(pclClients(c.stHost));
        ASSERT_TRUE(pcl->bReady());
        const STBuilt st = Select(*pcl, c.pszItem, 1, knNoFlags, c.nTarget);
        ASSERT_EQ(st.bOk, 1);
        const std::wstring sOrder =
            std::wstring(c.pszItem) == L"Solde" ? L"\r\nORDER BY 4,1" : L"\r\nORDER BY 1";
        EXPECT_EQ(st.sText, kpszClientColumns + sOrder + c.pszEnd)
            << s8(c.stHost.pszExtended) << " target " << c.nTarget;
        EXPECT_EQ(st.nTarget, c.nTargetAfter) << s8(c.stHost.pszExtended) << " target " << c.nTarget;
    }
}

TEST(StatementSelectText, WindowFollowsTheLargestRowLength) {
    // Without option nor runtime value, once a row length is known a window holds about 1 MiB (the
    // data access keeps the largest length it saw).
    std::unique_ptr<CStatementTable> pcl(pclClients({L"", 3, -1}));
    ASSERT_TRUE(pcl->bReady());
    struct {
        uint64_t nLength;
        const wchar_t* pszEnd;
    } const aCases[] = {
        {512, L" LIMIT 2048"}, {2000, L" LIMIT 524"}, {100000, L" LIMIT 20"}, {1048576, L" LIMIT 20"}};
    for (const auto& c : aCases) {
        pcl->pclAccess()->SetLargestRowLength(c.nLength);
        EXPECT_EQ(Select(*pcl, L"IDClient", 1).sText,
                  std::wstring(kpszClientColumns) + L"\r\nORDER BY 1" + c.pszEnd)
            << c.nLength;
    }
}

}  // namespace

namespace {

// --- Table creation ---------------------------------------------------------------------------------

std::wstring sCreate(CStatementTable& t) {
    CNACommand* pclCommand = t.pclCommand();
    CNAError clError;
    const int bOk = t.pclStatement()->bBuildQueryCREATE(pclCommand, &clError);
    std::wstring s = bOk ? sSentText(pclCommand) : L"(refused)";
    pclCommand->nRelease();
    return s;
}

TEST(StatementCreateText, ColumnsKeysAndConstraints) {
    std::unique_ptr<CStatementTable> pcl(pclClients());
    ASSERT_TRUE(pcl->bReady());
    // The identifier is the primary key; the unique code that cannot be NULL says both; the composite
    // key is no column.
    EXPECT_EQ(sCreate(*pcl),
              L"CREATE TABLE \"client\"( \"IDClient\" SERIAL8  PRIMARY KEY , \"Nom\" VARCHAR(30), "
              L"\"Ville\" VARCHAR(20), \"Solde\" FLOAT8, \"Code\" VARCHAR(10)  UNIQUE  NOT NULL  )");
}

// A table has one primary key: the item the runtime declares primary, else the first identifier. A
// second identifier (or one beside a primary item) claiming it too would make the server refuse the
// whole table.
TEST(StatementCreateText, OnlyOneColumnIsThePrimaryKey) {
    CStatementTable tTwoIds({{L"A", NA_IT_IDAUTO, 8, {}}, {L"B", NA_IT_IDAUTO4, 4, {}}, {L"C", NA_IT_I4, 4, {}}});
    ASSERT_TRUE(tTwoIds.bReady());
    EXPECT_EQ(sCreate(tTwoIds),
              L"CREATE TABLE \"client\"( \"A\" SERIAL8  PRIMARY KEY , \"B\" SERIAL4, \"C\" INTEGER )");
    CStatementTable tPrimary({{L"A", NA_IT_IDAUTO, 8, {}}, {L"P", NA_IT_I4, 4, Unique(true)}});
    ASSERT_TRUE(tPrimary.bReady());
    EXPECT_EQ(sCreate(tPrimary), L"CREATE TABLE \"client\"( \"A\" SERIAL8, \"P\" INTEGER  PRIMARY KEY  )");
}

// The builders start from an empty command: a command that held an earlier text sends the CREATE or
// the DROP alone.
TEST(StatementCreateText, CreateAndDropResetTheCommandFirst) {
    std::unique_ptr<CStatementTable> pcl(pclClients());
    ASSERT_TRUE(pcl->bReady());
    for (const bool bCreate : {true, false}) {
        CNAStatement* pclStatement = pcl->pclStatement();
        CNACommand* pclCommand = pcl->pclCommand();
        pclCommand->bComplete(L"SELECT 1; ", -1);
        CNAError clError;
        ASSERT_EQ(bCreate ? pclStatement->bBuildQueryCREATE(pclCommand, &clError)
                          : pclStatement->bBuildQueryDROPTABLE(pclCommand),
                  1);
        const std::wstring s = sSentText(pclCommand);
        EXPECT_EQ(s.rfind(bCreate ? L"CREATE TABLE \"client\"( " : L"DROP TABLE \"client\"", 0), 0u) << s8(s);
        pclCommand->nRelease();
    }
}

TEST(StatementCreateText, TypeOfEachItemType) {
    struct Case {
        eNA_ITEMTYPE eType;
        int nSize;
        const wchar_t* pszColumn;
    };
    const Case aCases[] = {
        {NA_IT_IDAUTO4, 4, L"\"C\" SERIAL4  PRIMARY KEY "},
        {NA_IT_I1, 1, L"\"C\" SMALLINT"},
        {NA_IT_I2, 2, L"\"C\" SMALLINT"},
        {NA_IT_I4, 4, L"\"C\" INTEGER"},
        {NA_IT_I8, 8, L"\"C\" BIGINT"},
        {NA_IT_UI8, 8, L"\"C\" NUMERIC(20,0)"},
        {NA_IT_BOOLEEN, 1, L"\"C\" BOOLEAN"},
        {NA_IT_MONETAIRE, 10, L"\"C\" NUMERIC(24,6)"},
        {NA_IT_R4, 4, L"\"C\" REAL"},
        {NA_IT_R8, 8, L"\"C\" FLOAT8"},
        {NA_IT_TEXTE, 51, L"\"C\" VARCHAR(50)"},
        {NA_IT_UNICODE, 42, L"\"C\" VARCHAR(20)"},
        {NA_IT_MEMOTEXTE, 8, L"\"C\" TEXT"},
        {NA_IT_MEMOUNICODE, 8, L"\"C\" TEXT"},
        {NA_IT_MEMOBINAIRE, 8, L"\"C\" BYTEA"},
        {NA_IT_BINAIRE, 12, L"\"C\" BYTEA"},
        {NA_IT_DATE8, 8, L"\"C\" DATE"},
        {NA_IT_HEURE, 9, L"\"C\" TIME"},
        {NA_IT_DATETIME, 17, L"\"C\" TIMESTAMP"},
        {NA_IT_TIMELENGHT, 8, L"\"C\" BIGINT"},
        {NA_IT_UUID128, 16, L"\"C\" UUID"},
        {NA_IT_UUID256_AUTO, 32, L"\"C\" BYTEA DEFAULT gen_random_bytes(32)"},
        {NA_IT_JSON, 8, L"\"C\" JSONB"},
    };
    for (const Case& c : aCases) {
        CStatementTable t({{L"C", c.eType, c.nSize, {}}});
        t.pclConnection()->m_nServerMajor = 15;
        ASSERT_TRUE(t.bReady()) << c.eType;
        EXPECT_EQ(sCreate(t), std::wstring(L"CREATE TABLE \"client\"( ") + c.pszColumn + L" )") << c.eType;
    }
}

TEST(StatementCreateText, ServerGeneratedUuidFollowsTheServerVersion) {
    struct {
        int nMajor;
        int nMinor;
        const wchar_t* pszDefault;
    } const aCases[] = {
        {9, 3, L"DEFAULT encode(gen_random_bytes(16), 'hex')::UUID"},
        {9, 4, L"DEFAULT gen_random_uuid()"},
        {15, 0, L"DEFAULT gen_random_uuid()"},
    };
    for (const auto& c : aCases) {
        CStatementTable t({{L"U", NA_IT_UUID128_AUTO, 16, {}}});
        ASSERT_TRUE(t.bReady());
        t.pclConnection()->m_nServerMajor = c.nMajor;
        t.pclConnection()->m_nServerMinor = c.nMinor;
        EXPECT_EQ(sCreate(t), std::wstring(L"CREATE TABLE \"client\"( \"U\" UUID ") + c.pszDefault + L" )")
            << c.nMajor << "." << c.nMinor;
    }
}

}  // namespace

namespace {

// --- Writes and counts ----------------------------------------------------------------------------------

// The text of a write built by the statement, or "(refused: code)".
std::wstring sWrite(CStatementTable& t, int nType, uint32_t nFlags = 0,
                    CNAStatement* pclStatement = nullptr) {
    if (pclStatement == nullptr) pclStatement = t.pclStatement();
    CNACommand* pclCommand = t.pclCommand();
    CNAError clError;
    const int bOk =
        pclStatement->bBuildQuery(static_cast<eNAQUERYTYPE>(nType), pclCommand, Flags(nFlags), &clError);
    std::wstring s = bOk ? (pclCommand->bIsEmpty() ? L"(empty)" : sSentText(pclCommand))
                         : L"(refused: " + std::to_wstring(clError.nGetUserErrorCode()) + L")";
    pclCommand->nRelease();
    return s;
}

constexpr int knUpdate = 2, knInsert = 3, knDelete = 4, knDeleteAll = 5, knDropTable = 9;

void FillCustomer(CStatementTable& t) {
    ASSERT_TRUE(t.bSet(L"Nom", pgntest::clTextA("Dupont")));
    ASSERT_TRUE(t.bSet(L"Ville", pgntest::clTextA("Paris")));
    ASSERT_TRUE(t.bSet(L"Solde", pgntest::clFixed(VG_R8, 12.5)));
    ASSERT_TRUE(t.bSet(L"Code", pgntest::clTextA("C'1")));
}

TEST(StatementWriteText, InsertWritesEveryColumnAndReadsTheIdentifierBack) {
    std::unique_ptr<CStatementTable> pcl(pclClients());
    ASSERT_TRUE(pcl->bReady());
    FillCustomer(*pcl);
    // The database makes the identifier: it is not written and comes back through RETURNING.
    EXPECT_EQ(sWrite(*pcl, knInsert),
              L"INSERT INTO \"client\" (\"Nom\",\"Ville\",\"Solde\",\"Code\") VALUES ( "
              L"'Dupont' , 'Paris' , 12.5 , 'C''1' ) RETURNING \"IDClient\"");
    // Taken as it is in the record (the write flags ask it): the identifier is written too.
    ASSERT_TRUE(pcl->bSet(L"IDClient", pgntest::clFixed(VG_I8, int64_t{41})));
    EXPECT_EQ(sWrite(*pcl, knInsert, 0x100),
              L"INSERT INTO \"client\" (\"IDClient\",\"Nom\",\"Ville\",\"Solde\",\"Code\") VALUES ( 41 , "
              L"'Dupont' , 'Paris' , 12.5 , 'C''1' ) RETURNING \"IDClient\"");
    // A server without RETURNING.
    pcl->pclConnection()->m_bReturning = 0;
    EXPECT_EQ(sWrite(*pcl, knInsert),
              L"INSERT INTO \"client\" (\"Nom\",\"Ville\",\"Solde\",\"Code\") VALUES ( "
              L"'Dupont' , 'Paris' , 12.5 , 'C''1' )");
}

// A query on one table whose items carry names of their own: the writes go to the table behind
// the items and name the table's columns, in SET as in the column list, never the query's names.
TEST(StatementWriteText, WritesThroughAQueryNameTheTablesColumns) {
    STKey stPrimary = Unique(true);
    CStatementTable t({{L"Numero", NA_IT_I4, 4, stPrimary, true, {}, L"client", L"id"},
                       {L"Surnom", NA_IT_TEXTE, 21, {}, true, {}, L"client", L"nom"}},
                      {}, L"REQ_CLIENT");
    ASSERT_TRUE(t.bReady());
    t.pclAccess()->SetSourceIsQuery();
    ASSERT_TRUE(t.bSet(L"Numero", pgntest::clFixed(VG_I4, int32_t{7})));
    ASSERT_TRUE(t.bSet(L"Surnom", pgntest::clTextA("avant")));
    EXPECT_EQ(sWrite(t, knInsert), L"INSERT INTO \"client\" (\"id\",\"nom\") VALUES ( 7 , 'avant' )");
    ASSERT_TRUE(t.bKeepAsRead());
    ASSERT_TRUE(t.bSet(L"Surnom", pgntest::clTextA("apres")));
    const std::wstring sUpdate = sWrite(t, knUpdate);
    EXPECT_EQ(sUpdate.rfind(L"UPDATE \"client\" SET \"nom\" = 'apres' WHERE ", 0), 0u) << s8(sUpdate);
}

TEST(StatementWriteText, InsertOfARecordWithoutWritableColumn) {
    CStatementTable t({{L"ID", NA_IT_IDAUTO, 8, Unique(true)}}, {}, L"compteur");
    ASSERT_TRUE(t.bReady());
    EXPECT_EQ(sWrite(t, knInsert), L"INSERT INTO \"compteur\"VALUES ( DEFAULT ) RETURNING \"ID\"");
}

TEST(StatementWriteText, DeleteEverythingAndDropTheTable) {
    std::unique_ptr<CStatementTable> pcl(pclClients());
    ASSERT_TRUE(pcl->bReady());
    EXPECT_EQ(sWrite(*pcl, knDeleteAll), L"DELETE FROM \"client\"");
    EXPECT_EQ(sWrite(*pcl, knDropTable), L"DROP TABLE \"client\"");
}

TEST(StatementWriteText, UpdateAndDeleteNeedARecordRead) {
    std::unique_ptr<CStatementTable> pcl(pclClients());
    ASSERT_TRUE(pcl->bReady());
    FillCustomer(*pcl);
    EXPECT_EQ(sWrite(*pcl, knDelete), L"(refused: 7)");
    ASSERT_TRUE(pcl->bSet(L"Ville", pgntest::clTextA("Lyon")));
    EXPECT_EQ(sWrite(*pcl, knUpdate), L"(refused: 7)");
}

TEST(StatementCountText, CountOfTheTable) {
    std::unique_ptr<CStatementTable> pcl(pclClients());
    ASSERT_TRUE(pcl->bReady());
    CNAStatement* pclStatement = pcl->pclStatement();
    CNACommand* pclCommand = pcl->pclCommand();
    CNAError clError;
    ASSERT_EQ(pclStatement->_bBuildQueryCOUNT(pclCommand, 0, 0, &clError), 1);
    EXPECT_EQ(sSentText(pclCommand), L"SELECT COUNT(*) AS ZTACCESNATIF_NBENR FROM \"client\"");
    pclCommand->nRelease();
}

}  // namespace

namespace {

// --- Conditions: filters, seeks and the row last read ------------------------------------------------

// The customers' table as read: the row of customer 7.
void ReadCustomer7(CStatementTable& t) {
    FillCustomer(t);
    ASSERT_TRUE(t.bSet(L"IDClient", pgntest::clFixed(VG_I8, int64_t{7})));
    ASSERT_TRUE(t.bKeepAsRead());
}

TEST(StatementConditionText, UpdateAndDeleteFindTheRowAsRead) {
    std::unique_ptr<CStatementTable> pcl(pclClients());
    ASSERT_TRUE(pcl->bReady());
    ReadCustomer7(*pcl);
    // Nothing changed: nothing to send.
    EXPECT_EQ(sWrite(*pcl, knUpdate), L"(empty)");
    // Only the changed columns are written; the row is found by its identifier as read, even when
    // the identifier itself was changed in the record.
    ASSERT_TRUE(pcl->bSet(L"Ville", pgntest::clTextA("Lyon")));
    ASSERT_TRUE(pcl->bSet(L"Solde", pgntest::clFixed(VG_R8, -3.25)));
    EXPECT_EQ(sWrite(*pcl, knUpdate),
              L"UPDATE \"client\" SET \"Ville\" = 'Lyon' , \"Solde\" = -3.25 WHERE \"IDClient\"=7");
    EXPECT_EQ(sWrite(*pcl, knDelete), L"DELETE FROM \"client\" WHERE \"IDClient\"=7");
    ASSERT_TRUE(pcl->bSet(L"IDClient", pgntest::clFixed(VG_I8, int64_t{8})));
    EXPECT_EQ(sWrite(*pcl, knDelete), L"DELETE FROM \"client\" WHERE \"IDClient\"=7");
}

TEST(StatementConditionText, FilterGoesIntoTheBrowseAndTheCount) {
    struct Case {
        const char* pszLow;
        int nLowFlags;
        const char* pszHigh;
        int nHighFlags;
        const wchar_t* pszWhere;
    };
    const Case aCases[] = {
        {"B", 1, "D", 0, L" WHERE \"Nom\">='B' AND \"Nom\"<'D'"},
        {"B", 0, "D", 1, L" WHERE \"Nom\">'B' AND \"Nom\"<='D'"},
        {"Du", 1, "Du", 1, L" WHERE \"Nom\"='Du'"},
        {"B", 1, nullptr, 0, L" WHERE \"Nom\">='B'"},
        {nullptr, 0, "D", 1, L" WHERE \"Nom\"<='D'"},
        // An empty lower bound holds for every row: only the upper bound is written.
        {"", 1, "D", 0, L" WHERE \"Nom\"<'D'"},
    };
    for (const Case& c : aCases) {
        std::unique_ptr<CStatementTable> pcl(pclClients());
        ASSERT_TRUE(pcl->bReady());
        CNAStatement* pclStatement = pcl->pclStatement();
        CAny clLow = c.pszLow != nullptr ? pgntest::clTextA(c.pszLow) : CAny();
        CAny clHigh = c.pszHigh != nullptr ? pgntest::clTextA(c.pszHigh) : CAny();
        CNAError clError;
        ASSERT_EQ(pclStatement->bSetFilter(L"Nom", c.pszLow != nullptr ? &clLow : nullptr, c.nLowFlags,
                                           c.pszHigh != nullptr ? &clHigh : nullptr, c.nHighFlags, nullptr,
                                           &clError),
                  1);
        pclStatement->pclActivateFilter();
        CNACommand* pclCount = pcl->pclCommand();
        ASSERT_EQ(pclStatement->_bBuildQueryCOUNT(pclCount, 0, 0, &clError), 1);
        EXPECT_EQ(sSentText(pclCount),
                  std::wstring(L"SELECT COUNT(*) AS ZTACCESNATIF_NBENR FROM \"client\"") + c.pszWhere)
            << c.pszLow << "/" << c.pszHigh;
        pclCount->nRelease();
        // The browse: a blank stands between the last value and the line break of the ORDER BY.
        EXPECT_EQ(Select(*pcl, L"Nom", 1, knNoFlags, 1, pclStatement).sText,
                  kpszClientColumns + std::wstring(c.pszWhere) + L" \r\nORDER BY 2,1")
            << c.pszLow << "/" << c.pszHigh;
    }
}

TEST(StatementConditionText, FilterOnAnItemWithoutAColumnSaysWhy) {
    // An item the runtime describes after the record was made has no column in it: the filter is
    // refused with an error that names the item, never a bare 0.
    std::unique_ptr<CStatementTable> pcl(pclClients());
    ASSERT_TRUE(pcl->bReady());
    auto* pclItem = new tavrin::CRuntimeItemDescription(L"Remarque", NA_IT_TEXTE, 20);
    pcl->pclFile()->AddItem(pclItem);
    pclItem->nExternalRelease();
    CNAStatement* pclStatement = pcl->pclStatement();
    const CAny clLow = pgntest::clTextA("B");
    CNAError clError;
    EXPECT_EQ(pclStatement->bSetFilter(L"Remarque", &clLow, 1, nullptr, 0, nullptr, &clError), 0);
    EXPECT_NE(clError.eGetErrorLevel(), NA_ERRORLEVEL_NONE);
    EXPECT_EQ(clError.dwGetErrorId(), 6u);
    const std::wstring sDump = clError.StringDump().pszGet();
    EXPECT_NE(sDump.find(L"Remarque"), std::wstring::npos) << s8(sDump);
}

TEST(StatementConditionText, SeekAndTheBrowseThatContinuesAfterIt) {
    struct Case {
        const wchar_t* pszItem;
        const char* pszValue;
        int bGeneric;
        const wchar_t* pszSeek;   // the seek's own WHERE
        const wchar_t* pszAfter;  // the WHERE of the browse continued after the sought key
    };
    const Case aCases[] = {
        // An exact seek on a name with duplicates; after it come the greater names and the NULL ones.
        {L"Nom", "Du", 0, L" WHERE \"Nom\"='Du' ", L" WHERE (\"Nom\">'Du' OR \"Nom\" IS NULL)"},
        // A unique code that cannot be NULL has no NULL part.
        {L"Code", "C5", 0, L" WHERE \"Code\"='C5' ", L" WHERE \"Code\">'C5' "},
    };
    for (const Case& c : aCases) {
        std::unique_ptr<CStatementTable> pcl(pclClients());
        ASSERT_TRUE(pcl->bReady());
        CNAStatement* pclStatement = pcl->pclStatement();
        const CAny clValue = pgntest::clTextA(c.pszValue);
        CNAError clError;
        ASSERT_EQ(pclStatement->bSetUserSearch(c.pszItem, &clValue, static_cast<eNA_PARSEDIRECTION>(0),
                                               c.bGeneric, &clError),
                  1);
        const std::wstring sOrder =
            std::wstring(c.pszItem) == L"Nom" ? L"\r\nORDER BY 2,1" : L"\r\nORDER BY 5";
        EXPECT_EQ(Select(*pcl, c.pszItem, 1, knNoFlags, 1, pclStatement).sText,
                  kpszClientColumns + std::wstring(c.pszSeek) + sOrder)
            << c.pszValue;
        pclStatement->bSetContinueParcours(static_cast<eNA_PARSEDIRECTION>(0));
        EXPECT_EQ(Select(*pcl, c.pszItem, 1, knNoFlags, 1, pclStatement).sText,
                  kpszClientColumns + std::wstring(c.pszAfter) + sOrder)
            << c.pszValue;
    }
}

}  // namespace

namespace {

TEST(StatementWriteText, BinaryMemosAreSentAsNumberedParameters) {
    CStatementTable t({{L"ID", NA_IT_I4, 4, Unique(true)},
                       {L"Photo", NA_IT_MEMOBINAIRE, 8, {}},
                       {L"Doc", NA_IT_MEMOBINAIRE, 8, {}},
                       {L"Note", NA_IT_MEMOTEXTE, 8, {}}},
                      {}, L"fiche");
    ASSERT_TRUE(t.bReady());
    CAny clBytes;
    clBytes.SetType(VG_BIN, 0);
    const unsigned char aby[3] = {0, 0xff, 0x27};
    clBytes->SetValue(aby, sizeof aby);
    ASSERT_TRUE(t.bSet(L"ID", pgntest::clInt(3)));
    ASSERT_TRUE(t.bSet(L"Photo", clBytes));
    ASSERT_TRUE(t.bSet(L"Doc", clBytes));
    ASSERT_TRUE(t.bSet(L"Note", pgntest::clTextA("x'y")));
    CNACommand* pclCommand = t.pclCommand();
    CNAError clError;
    ASSERT_EQ(
        t.pclStatement()->bBuildQuery(static_cast<eNAQUERYTYPE>(knInsert), pclCommand, knNoFlags, &clError),
        1);
    // Each binary value is a bind of its own, numbered from 1 and followed by a blank; text memos stay
    // literals.
    EXPECT_EQ(sSentText(pclCommand),
              L"INSERT INTO \"fiche\" (\"ID\",\"Photo\",\"Doc\",\"Note\") VALUES ( 3 , $1::bytea , $2::bytea "
              L", 'x''y' )");
    EXPECT_EQ(pclCommand->nGetBindNbr(), 2);
    pclCommand->nRelease();
}

}  // namespace

namespace {

TEST(StatementConditionText, NextWindowStartsAfterTheKeptRecord) {
    // The browse on the names ran out of its window on customer 7, Dupont: the next window starts
    // after that row in the order of the browse (name, then identifier), the previous one before it.
    struct Case {
        int bForward;
        const wchar_t* pszText;
    };
    const Case aCases[] = {
        {1,
         L" WHERE (\"Nom\">'Dupont' OR \"Nom\" IS NULL) OR \"Nom\"='Dupont' AND \"IDClient\">7 \r\nORDER BY "
         L"2,1"},
        {0, L" WHERE \"Nom\"<'Dupont' OR \"Nom\"='Dupont' AND \"IDClient\"<7 \r\nORDER BY 2 DESC,1 DESC"},
    };
    for (const Case& c : aCases) {
        std::unique_ptr<CStatementTable> pcl(pclClients());
        ASSERT_TRUE(pcl->bReady());
        ReadCustomer7(*pcl);
        CNAStatement* pclStatement = pcl->pclStatement();
        CNARecherche* pclSearch = pclStatement->pclGetRecherche();
        ASSERT_NE(pclSearch, nullptr);
        pclStatement->PrepareInternalSearch();
        INAItemDescription* piItem = pcl->pclAccess()->piGetItemDescription(L"Nom");
        CNAError clError;
        const auto eDirection = static_cast<eNA_PARSEDIRECTION>(c.bForward ? 0 : 1);
        EXPECT_EQ(pclSearch->bRechercheEnreg(pcl->pclRecord(), piItem, eDirection, 0, nullptr, &clError), 1);
        piItem->nExternalRelease();
        pclSearch->nRelease();
        // The kept record itself is found by its identifier.
        EXPECT_EQ(Select(*pcl, L"Nom", c.bForward, knNoFlags, 1, pclStatement).sText,
                  kpszClientColumns + std::wstring(L" WHERE \"IDClient\"=7 \r\nORDER BY ") +
                      (c.bForward ? L"2,1" : L"2 DESC,1 DESC"));
        pclStatement->bSetContinueParcours(eDirection);
        EXPECT_EQ(Select(*pcl, L"Nom", c.bForward, knNoFlags, 1, pclStatement).sText,
                  kpszClientColumns + std::wstring(c.pszText))
            << "forward " << c.bForward;
    }
}

}  // namespace
