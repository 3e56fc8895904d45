// The statement engine's texts on the test server: the table is created from the runtime's
// description, rows go in through the engine's INSERT (identifiers read back), a browse window is read
// with its LIMIT and OFFSET and the COUNT is asked, each checked against what the server holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "access/na_access_types.h"
#include "access/record.h"
#include "host/runtime/runtime_description.h"
#include "postgresql/psql_data_access.h"
#include "postgresql/psql_statement_sql.h"
#include "psql_test_server.h"
#include "sql/na_command.h"
#include "statement/item_type.h"
#include "statement/na_column.h"
#include "statement/statement.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"

namespace {

using STKey = tavrin::CRuntimeItemDescription::STKey;
constexpr auto knNoFlags = static_cast<NA_WRITEPARSEFLAGS>(0);

// Holds one connection and one data access on golden_client, with two ways to the server beside
// each other: bRun and Rows send SQL as written, to prepare and to check, while the statements and
// commands taken from m_pclAccess send what the engine builds. SetUp only drops old tables; a test
// that needs golden_client calls bQCreation first. Statements made on m_pclAccess share its
// current record, which bSet fills and sValue reads.
class StatementOnServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pgntest::bHasServer()) GTEST_SKIP() << "run the integration tests through scripts/test.sh";
        m_clDriver.Start();
        // Windows of 4 rows explain the LIMIT 4 in the expected SELECTs, and are short enough for
        // a browse of 11 rows to cross their edges.
        m_pclConnection = new pgntest::CTestConnection(L"ZT Cache Size=4;");
        CNAError clError;
        ASSERT_EQ((*m_pclConnection)->bOpen(&clError), 1) << pgntest::sDump(clError).c_str();
        // A run that was cut short may have left its tables behind, and bQCreation must start from
        // none for the identifiers to begin at 1.
        ASSERT_TRUE(bRun(L"DROP TABLE IF EXISTS golden_client"));
        ASSERT_TRUE(bRun(L"DROP TABLE IF EXISTS golden_fournisseur"));

        m_pclFile = pclMakeFile(L"GoldenClient", L"golden_client");
        // The data access is built on the description and the connection, so both must outlive it;
        // TearDown releases in that order.
        m_pclAccess = new CPSQLDataAccess(m_pclFile, m_pclConnection->pcl(), &clError);
        m_pclAccess->AddRef();
    }
    void TearDown() override {
        // TearDown also runs after a skip or a failed assertion in SetUp, so each pointer may
        // still be null. The data access is closed and released first, then the description, and
        // the connection last because the DROPs still need it.
        if (m_pclAccess != nullptr) {
            m_pclAccess->bQFerme(nullptr);
            m_pclAccess->nRelease();
        }
        if (m_pclFile != nullptr) m_pclFile->nExternalRelease();
        if (m_pclConnection != nullptr) {
            bRun(L"DROP TABLE IF EXISTS golden_client");
            bRun(L"DROP TABLE IF EXISTS golden_fournisseur");
            delete m_pclConnection;
        }
        m_clDriver.Stop();
    }

    // The customers' file: an identifier, a name with duplicates, a town, a unique code that cannot be
    // NULL and a composite key of name and town.
    // A whole browse by IDClient, forward or backward, on a connection without a window size: the
    // rows read and the longest row the windows were sized by.
    static void BrowseWithoutWindowSize(bool bForward, int* pnRead, uint64_t* pqwLongest,
                                        CNAError* pclError) {
        // The fixture's connection fixes its windows at 4 rows, so this browse needs a connection
        // of its own, opened without that setting.
        pgntest::CTestConnection clDefault;
        // A failed ASSERT leaves this helper but not the test that called it: *pnRead and
        // *pqwLongest then keep the zeros the callers gave them, and the callers' own checks fail.
        ASSERT_EQ(clDefault->bOpen(pclError), 1) << pgntest::sDump(*pclError).c_str();
        tavrin::CRuntimeDataSourceDescription* pclFile = pclMakeFile(L"GoldenClient", L"golden_client");
        auto* pclAccess = new CPSQLDataAccess(pclFile, clDefault.pcl(), pclError);
        pclAccess->AddRef();
        // Checks the precondition of the measure: on this connection the windows are sized from
        // the rows read.
        EXPECT_EQ(pclAccess->bWindowSizedByRowLength(), 1);
        eNA_LOCKTYPE eOut{};
        int bOut = 0;
        int nRead = 0;
        // Directions as numbers: 0 starts from the first row and 2 goes to the next, 1 starts from
        // the last row and 3 goes to the previous.
        const auto eStart = static_cast<eNA_PARSEDIRECTION>(bForward ? 0 : 1);
        const auto eMove = static_cast<eNA_PARSEDIRECTION>(bForward ? 2 : 3);
        if (pclAccess->bQOuvre(static_cast<eNA_ACCESS>(0), L"", pclError)) {
            // A read past the end still returns success, so bQEndehors is asked after each read
            // and before the row is counted. The bound of 200 lies above the 150 rows the tests
            // store: a browse that does not end stops there, and the count shows it.
            for (int bOk = pclAccess->bQLitxxx(L"IDClient", eStart, 1, static_cast<eNA_LOCKTYPE>(0), &eOut,
                                               knNoFlags, pclError);
                 bOk && pclAccess->bQEndehors(L"IDClient", &bOut, pclError) && !bOut && nRead < 200;
                 bOk = pclAccess->bQLitxxx(L"IDClient", eMove, 1, static_cast<eNA_LOCKTYPE>(0), &eOut,
                                           knNoFlags, pclError))
                ++nRead;
        }
        *pnRead = nRead;
        *pqwLongest = pclAccess->qwGetLargestRowLength();
        pclAccess->bQFerme(nullptr);
        pclAccess->nRelease();
        pclFile->nExternalRelease();
    }
    // Builds the description the engine works from: five items, of which four become columns and
    // the fifth is a key made of two others. The caller owns the reference returned and gives it
    // back with nExternalRelease. With bCodeNullable the unique code accepts NULL, which changes
    // the ORDER BY a browse on it needs.
    static tavrin::CRuntimeDataSourceDescription* pclMakeFile(const wchar_t* pszLogical,
                                                              const wchar_t* pszTable,
                                                              bool bCodeNullable = false) {
        auto* pclFile = new tavrin::CRuntimeDataSourceDescription(pszLogical, pszTable);
        STKey stPrimary;
        stPrimary.bKey = stPrimary.bUnique = stPrimary.bPrimary = true;
        STKey stDuplicates;
        stDuplicates.bKey = stDuplicates.bDuplicates = true;
        STKey stUnique;
        stUnique.bKey = stUnique.bUnique = true;
        // Copied after stDuplicates is filled in, so the composite key is also a key with
        // duplicates.
        STKey stComposite = stDuplicates;
        stComposite.bComposed = true;
        // The order of the entries matters: the index gives the physical position, hence the
        // column numbers in ORDER BY (IDClient 1, Nom 2, Ville 3, Code 4), and NomVille must come
        // after its two parts. The text sizes are one more than the longest text the tests store,
        // 31 for 30 characters and 21 for 20; the composite takes 31 + 21 = 52.
        struct {
            const wchar_t* pszName;
            eNA_ITEMTYPE eType;
            int nSize;
            STKey stKey;
            bool bNull;
        } const aItems[] = {{L"IDClient", NA_IT_IDAUTO, 8, stPrimary, false},
                            {L"Nom", NA_IT_TEXTE, 31, stDuplicates, true},
                            {L"Ville", NA_IT_TEXTE, 21, {}, true},
                            {L"Code", NA_IT_TEXTE, 11, stUnique, bCodeNullable},
                            {L"NomVille", NA_IT_TEXTE, 52, stComposite, true}};
        // Offset of the next item in the record: IDClient at 0, Nom at 8, Ville at 39, Code at 60.
        // The composite key takes no room of its own and gets no offset.
        int nOffset = 0;
        for (int i = 0; i < 5; ++i) {
            auto* pclItem =
                new tavrin::CRuntimeItemDescription(aItems[i].pszName, aItems[i].eType, aItems[i].nSize);
            if (aItems[i].stKey.bKey) pclItem->SetKey(aItems[i].stKey, i);
            pclItem->SetNullAllowed(aItems[i].bNull);
            pclItem->SetPhysicalIndice(i);
            if (aItems[i].stKey.bComposed) {
                // The parts are looked up in the file being built, which works because Nom and
                // Ville were added in earlier turns of the loop. The lookup gives a reference,
                // released once the part is attached.
                for (const wchar_t* psz : {L"Nom", L"Ville"}) {
                    auto* pclPart = static_cast<tavrin::CRuntimeItemDescription*>(pclFile->piNAGetItem(psz));
                    pclItem->AddComponent(pclPart);
                    pclPart->nExternalRelease();
                }
            } else {
                pclItem->SetOffset(nOffset);
                nOffset += aItems[i].nSize;
            }
            // The file keeps the item from here on, so the reference from new can go.
            pclFile->AddItem(pclItem);
            pclItem->nExternalRelease();
        }
        return pclFile;
    }

    // Runs one text on a statement of its own and drops it at once, leaving the statements under
    // test untouched. It uses the fixture's connection, so it takes part in a transaction open
    // there. The error itself is not returned, only whether the query succeeded.
    bool bRun(const wchar_t* pszSQL) {
        auto* pcl = new CPSQLStatementSQL(m_pclConnection->pcl());
        pcl->AddRef();
        CNAError clError;
        const bool b = pcl->bExecuteDirect(pszSQL, nullptr, knNoFlags, &clError) == 1;
        pcl->nRelease();
        return b;
    }
    // The first column of every row of a query, as text.
    std::vector<std::wstring> Rows(const wchar_t* pszSQL) {
        // A query that fails gives an empty list, which differs from the expected rows, none of
        // which are empty lists in these tests.
        std::vector<std::wstring> v;
        auto* pcl = new CPSQLStatementSQL(m_pclConnection->pcl());
        pcl->AddRef();
        CNAError clError;
        if (pcl->bExecuteDirect(pszSQL, nullptr, knNoFlags, &clError) == 1) {
            // The end of the rows is a successful fetch with bEOD set, so both are tested before
            // the value is read.
            while (pcl->bFetch(0, &clError) == 1 && !pcl->bEOD()) {
                CAny clValue;
                pcl->bGetValue(&clValue, 0, 0, &clError);
                // NULL gets a text of its own so that it cannot be taken for an empty string.
                v.push_back(clValue.bEstNull() ? L"(null)" : pgntest::sTexte(clValue));
            }
        }
        pcl->nRelease();
        return v;
    }

    // The clients stored, one text per row: identifier, name, town ('-' for NULL) and code.
    std::vector<std::wstring> ClientRows() {
        // In SQL, joining NULL to a text gives NULL, so without coalesce a client without a town
        // would lose its whole row text. An empty town stays empty and shows as two blanks in a
        // row, as in "101 Suivant  C8".
        return Rows(
            L"SELECT \"IDClient\" || ' ' || \"Nom\" || ' ' || coalesce(\"Ville\", '-') || ' ' || \"Code\" "
            L"FROM golden_client ORDER BY \"IDClient\"");
    }
    // The reference taken here belongs to the caller, who ends it with nRelease; the result may be
    // null.
    CNAStatement* pclNewStatement() {
        CNAStatement* pcl = m_pclAccess->pclAllocStatement();
        if (pcl != nullptr) pcl->AddRef();
        return pcl;
    }
    // The INSERT a statement made for this add alone writes, for the record as it stands (what went
    // wrong instead, when it could not be built).
    std::string sFreshInsert(NA_WRITEPARSEFLAGS eFlags, bool bInTransaction = false) {
        // The query is built but not executed, so no row is stored and the add that follows can be
        // compared with it. The statement reads the data access's current record, so the record
        // must be filled before the call. When the driver makes the identifier, the build writes
        // it into that record.
        CNAError clError;
        CNAStatement* pclFresh = pclNewStatement();
        if (pclFresh == nullptr) return "(no statement)";
        // An add in a transaction is built under the savepoint its recovery may return to.
        pclFresh->SetUnderWriteSavepoint(bInTransaction ? 1 : 0);
        // The reference is added before use and released at the end; the text is copied into a
        // std::string before that.
        CNACommand* pclCommand = m_pclAccess->pclAllocCommand(&clError);
        pclCommand->AddRef();
        std::string s;
        // Query type 3 is an add and type 2 a modification, in this and the other builds of the
        // file.
        if (pclFresh->bBuildQuery(static_cast<eNAQUERYTYPE>(3), pclCommand, eFlags, &clError) == 1)
            s = pclCommand->pszGetFormatedSQLA(static_cast<CNACommand::ePARAMTYPECONV>(0), &clError);
        else
            s = "(not built) " + sNarrow(pgntest::sDump(clError));
        pclCommand->nRelease();
        pclFresh->nRelease();
        return s;
    }
    // The text the data access's writer sent last: it stays in the writer's command.
    std::string sWriterSent() {
        CNAError clError;
        // Neither the writer nor its command is referenced here, so neither is released. Call it
        // right after the add to be checked, before another write replaces the command.
        CNAStatement* pclWriter = m_pclAccess->pclGetWriteStatementNoRef();
        if (pclWriter == nullptr) return "(no writer)";
        std::string s = "(no command)";
        if (pclWriter->pclGetCommandNoRef() != nullptr)
            s = pclWriter->pclGetCommandNoRef()->pszGetFormatedSQLA(
                static_cast<CNACommand::ePARAMTYPECONV>(0), &clError);
        return s;
    }
    // An error's dump in a failure message (its characters beyond ASCII cut to bytes).
    static std::string sNarrow(const std::wstring& s) {
        std::string sOut;
        for (const wchar_t c : s) sOut += static_cast<char>(c);
        return sOut;
    }
    // The text a statement sends for a seek on pszSearch browsing pszBrowse, with or without the
    // filter on the town; the statement then runs it.
    std::string sSeekText(CPSQLDataAccess* pclAccess, CNAStatement* pclStatement, const wchar_t* pszBrowse,
                          const wchar_t* pszSearch, const CAny& clValue, int bForward, int bGeneric,
                          bool bFilter) {
        // The order is fixed: the filter is set or removed, the search is set, the SELECT is built
        // from both, then the command is given to the statement and executed. A step that fails
        // returns its error as text, so the comparison in the test shows the cause.
        CNAError clError;
        if (bFilter) {
            // Both limits are exclusive: the condition becomes "Ville">'L' AND "Ville"<'M', which
            // Lyon meets and Paris does not.
            const CAny clLow = pgntest::clTextA("L");
            const CAny clHigh = pgntest::clTextA("M");
            if (pclStatement->bSetFilter(L"Ville", &clLow, 0, &clHigh, 0, nullptr, &clError) != 1 ||
                pclStatement->pclActivateFilter() == nullptr)
                return "filter refused: " + sNarrow(pgntest::sDump(clError));
        } else {
            // A reused statement may still have the filter of the seek before, and its condition
            // would then appear in a text expected without it.
            pclStatement->DesactivateFilter();
        }
        const auto eDirection = static_cast<eNA_PARSEDIRECTION>(bForward ? 0 : 1);
        if (pclStatement->bSetUserSearch(pszSearch, &clValue, eDirection, bGeneric, &clError) != 1)
            return "seek refused: " + sNarrow(pgntest::sDump(clError));
        CNACommand* pclSelect = pclAccess->pclAllocCommand(&clError);
        pclSelect->AddRef();
        // The first row of the result is wanted, so the expected texts have a LIMIT but no OFFSET.
        int64_t nTarget = 1;
        std::string sText;
        if (pclAccess->bBuildSelect(pclSelect, pclStatement, pszBrowse, bForward, knNoFlags, &nTarget,
                                    &clError) == 1) {
            // Copied before the execution: what is compared is the text as built, whatever the
            // statement does with the command afterwards.
            sText = pclSelect->pszGetFormatedSQLA(static_cast<CNACommand::ePARAMTYPECONV>(0), &clError);
            // The statement executes the command it was given here, so this must come before
            // bExecute.
            pclStatement->_SetQuery(pclSelect);
            // A failure is added to the text rather than reported apart: the comparison then fails
            // and its message holds both the SQL and the server's answer.
            if (pclStatement->bExecute(knNoFlags, CNAStatement::NA_ST_DIRECT, &clError) != 1)
                sText += " failed: " + sNarrow(pgntest::sDump(clError));
        } else {
            sText = "not built: " + sNarrow(pgntest::sDump(clError));
        }
        pclSelect->nRelease();
        return sText;
    }
    // The same seek by a statement made for it alone, which has nothing kept from a verb before.
    std::string sFreshSeekText(CPSQLDataAccess* pclAccess, const wchar_t* pszBrowse, const wchar_t* pszSearch,
                               const CAny& clValue, int bForward, int bGeneric, bool bFilter) {
        // The reference that sSeekText's reused statement is compared with. It goes through the
        // same steps on the same data access, so a difference in the text can come only from what
        // the reused statement kept.
        CNAStatement* pclFresh = pclAccess->pclAllocStatement();
        if (pclFresh == nullptr) return "no statement";
        pclFresh->AddRef();
        const std::string s =
            sSeekText(pclAccess, pclFresh, pszBrowse, pszSearch, clValue, bForward, bGeneric, bFilter);
        pclFresh->nRelease();
        return s;
    }

    // The record belongs to the data access, and the pointer carries no reference to release.
    CNARecord* pclRecord() const { return m_pclAccess->pclGetCurrentRecordNoRef(); }
    bool bSet(const wchar_t* pszItem, const CAny& clValue) {
        CNAColumn* pcl = pclRecord()->pclGetColumnNoRef(pszItem);
        CNAError clError;
        // An unknown item name gives a null column and so false, which the tests catch with
        // ASSERT_TRUE.
        return pcl != nullptr && pcl->bSetValue(&clValue, 0, &clError) == 1;
    }
    // Three outcomes stay apart: "(none)" when the column or its value cannot be had, "(null)" for
    // NULL, and otherwise the value's text, which may be empty.
    std::wstring sValue(const wchar_t* pszItem) {
        CNAColumn* pcl = pclRecord()->pclGetColumnNoRef(pszItem);
        CAny clValue;
        CNAError clError;
        if (pcl == nullptr || !pcl->bGetCurrentValue(&clValue, 0, &clError)) return L"(none)";
        return clValue.bEstNull() ? L"(null)" : pgntest::sTexte(clValue);
    }

    pgntest::CTestDriver m_clDriver;
    pgntest::CTestConnection* m_pclConnection = nullptr;
    tavrin::CRuntimeDataSourceDescription* m_pclFile = nullptr;
    CPSQLDataAccess* m_pclAccess = nullptr;
};

TEST_F(StatementOnServer, CreateInsertBrowseWindowAndCount) {
    // The table and its indexes from the runtime's description.
    CNAError clError;
    ASSERT_EQ(m_pclAccess->bQCreation(L"", 1, &clError), 1) << pgntest::sDump(clError).c_str();
    // Five items give four columns, since the composite key NomVille has no column of its own.
    // Code is NOT NULL because pclMakeFile was called without bCodeNullable.
    EXPECT_EQ(
        Rows(L"SELECT column_name || ' ' || data_type || ' ' || is_nullable FROM information_schema.columns "
             L"WHERE table_name = 'golden_client' ORDER BY ordinal_position"),
        (std::vector<std::wstring>{L"IDClient bigint NO", L"Nom character varying YES",
                                   L"Ville character varying YES", L"Code character varying NO"}));
    // An index without UNIQUE for the key with duplicates, and the composite key's.
    EXPECT_EQ(Rows(L"SELECT count(*) FROM pg_indexes WHERE tablename = 'golden_client' AND indexdef NOT LIKE "
                   L"'%UNIQUE%'"),
              (std::vector<std::wstring>{L"2"}));

    // Rows through the engine's INSERT; the server's identifiers come back into the record.
    CNAStatement* pclWriter = pclNewStatement();
    // This one writer makes the seven adds, while each add gets a new command.
    ASSERT_NE(pclWriter, nullptr);
    const char* const apszNames[] = {"Martin", "Bernard", "Dubois", "Thomas", "Robert", "Richard", "Petit"};
    // Rows 0 to 6: even ones in Paris, odd ones in Lyon, codes C0 to C6.
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(bSet(L"Nom", pgntest::clTextA(apszNames[i])));
        ASSERT_TRUE(bSet(L"Ville", pgntest::clTextA(i % 2 ? "Lyon" : "Paris")));
        char szCode[8];
        std::snprintf(szCode, sizeof szCode, "C%d", i);
        ASSERT_TRUE(bSet(L"Code", pgntest::clTextA(szCode)));
        CNACommand* pclCommand = m_pclAccess->pclAllocCommand(&clError);
        pclCommand->AddRef();
        // Three steps in this order for an add: build the INSERT from the record, execute it, then
        // take the identifier it returned into the record. Without the last, the record would not
        // hold the number the check below expects.
        ASSERT_EQ(pclWriter->bBuildQuery(static_cast<eNAQUERYTYPE>(3), pclCommand, knNoFlags, &clError), 1)
            << pgntest::sDump(clError).c_str();
        ASSERT_EQ(pclWriter->bExecute(knNoFlags, CNAStatement::NA_ST_DIRECT, &clError), 1)
            << pgntest::sDump(clError).c_str();
        ASSERT_EQ(pclWriter->bUpdateRecordAfterInsert(static_cast<eNAQUERYTYPE>(3), 0, &clError), 1)
            << pgntest::sDump(clError).c_str();
        pclCommand->nRelease();
        // The table was just created, so its sequence starts at 1 and row i gets i + 1.
        EXPECT_EQ(sValue(L"IDClient"), std::to_wstring(i + 1));
    }
    pclWriter->nRelease();
    // Identifier 3 is row i = 2, whose name is Dubois and whose code is C2.
    EXPECT_EQ(Rows(L"SELECT \"Nom\" || '/' || \"Code\" FROM golden_client WHERE \"IDClient\" = 3"),
              (std::vector<std::wstring>{L"Dubois/C2"}));

    // A window of 4 rows ("ZT Cache Size") on the names, the sixth row wanted: OFFSET 4, target 2.
    CNAStatement* pclBrowse = pclNewStatement();
    CNACommand* pclSelect = m_pclAccess->pclAllocCommand(&clError);
    pclSelect->AddRef();
    // Goes in as the row wanted in the whole browse and comes out as its place in the window. Row
    // 6 with windows of 4: one full window is skipped, hence OFFSET 4, and 6 - 4 = 2.
    int64_t nTarget = 6;
    ASSERT_EQ(m_pclAccess->bBuildSelect(pclSelect, pclBrowse, L"Nom", 1, knNoFlags, &nTarget, &clError), 1);
    EXPECT_EQ(nTarget, 2);
    // ORDER BY counts the columns of the SELECT: 2 is Nom, and 1, IDClient, decides between equal
    // names so that the windows cut a stable order.
    EXPECT_EQ(
        std::wstring(pclSelect->pszGetFormatedSQLW(static_cast<CNACommand::ePARAMTYPECONV>(0), &clError)),
        L"SELECT \"IDClient\",\"Nom\",\"Ville\",\"Code\" FROM \"golden_client\"\r\nORDER BY 2,1 LIMIT 4 "
        L"OFFSET 4");
    pclBrowse->_SetQuery(pclSelect);
    ASSERT_EQ(pclBrowse->bExecute(knNoFlags, CNAStatement::NA_ST_DIRECT, &clError), 1)
        << pgntest::sDump(clError).c_str();
    std::vector<std::wstring> vWindow;
    // Each fetch puts its row into the current record, from which sValue takes the name.
    // bOutOfRange is tested before the name is kept, and the limit of 10 stops a browse that would
    // not end.
    for (int bOk = pclBrowse->bFetch(static_cast<eNA_PARSEDIRECTION>(0), 0, 1, nullptr, &clError);
         bOk && !pclBrowse->bOutOfRange() && vWindow.size() < 10;
         bOk = pclBrowse->bFetch(static_cast<eNA_PARSEDIRECTION>(2), 0, 1, nullptr, &clError))
        vWindow.push_back(sValue(L"Nom"));
    // Names in order: Bernard Dubois Martin Petit Richard Robert Thomas; the window starts at the fifth
    // and is not full, so the browse ends with the table.
    EXPECT_EQ(vWindow, (std::vector<std::wstring>{L"Richard", L"Robert", L"Thomas"}));
    // The window has 3 rows where 4 were asked for, so nothing follows it and no limit is left. It
    // is not the first window either, because it began at OFFSET 4.
    EXPECT_EQ(pclBrowse->nGetWindowLimit(), -1);
    EXPECT_EQ(pclBrowse->bFirstWindow(), 0);
    pclSelect->nRelease();

    // The COUNT the engine sends.
    int64_t nCount = -1;
    // The count is that of the table, 7, and not of the 3 rows in the statement's window.
    ASSERT_EQ(pclBrowse->bGetNbEnr(&nCount, 0, 1, &clError), 1) << pgntest::sDump(clError).c_str();
    EXPECT_EQ(nCount, 7);
    pclBrowse->nRelease();
}

// Checks a point of SQL syntax on the server alone: the text is sent as written, and no statement
// of the engine builds it.
TEST_F(StatementOnServer, InsertOfATableWithOnlyItsIdentifier) {
    // "INSERT INTO <table>VALUES ( DEFAULT )": the quoted table name ends the identifier, the server
    // reads it as written.
    ASSERT_TRUE(bRun(L"DROP TABLE IF EXISTS golden_compteur"));
    // serial8 numbers from 1, so the row made from DEFAULT alone is found as 1.
    ASSERT_TRUE(bRun(L"CREATE TABLE golden_compteur (\"ID\" serial8 primary key)"));
    ASSERT_TRUE(bRun(L"INSERT INTO \"golden_compteur\"VALUES ( DEFAULT ) RETURNING \"ID\""));
    EXPECT_EQ(Rows(L"SELECT \"ID\" FROM golden_compteur"), (std::vector<std::wstring>{L"1"}));
    // TearDown drops only the two tables of the fixture, so this one is dropped here.
    bRun(L"DROP TABLE IF EXISTS golden_compteur");
}

// In PostgreSQL an index name is unique in its schema and not just in its table. The two files
// have the same item names, so index names made from those alone would collide, and the second
// table would lose some of its indexes.
TEST_F(StatementOnServer, TablesWithKeysOfTheSameNameGetAllTheirIndexes) {
    CNAError clError;
    ASSERT_EQ(m_pclAccess->bQCreation(L"", 1, &clError), 1) << pgntest::sDump(clError).c_str();
    // Same items under another table name. The data access is local to the test and is closed and
    // released here, before its description.
    tavrin::CRuntimeDataSourceDescription* pclOther =
        pclMakeFile(L"GoldenFournisseur", L"golden_fournisseur");
    auto* pclAccess = new CPSQLDataAccess(pclOther, m_pclConnection->pcl(), &clError);
    pclAccess->AddRef();
    EXPECT_EQ(pclAccess->bQCreation(L"", 1, &clError), 1) << pgntest::sDump(clError).c_str();
    pclAccess->bQFerme(nullptr);
    pclAccess->nRelease();
    pclOther->nExternalRelease();
    // Each table has its primary key, its unique code, its key with duplicates and its composite key.
    EXPECT_EQ(Rows(L"SELECT tablename || ' ' || count(*) FROM pg_indexes WHERE tablename LIKE 'golden_%' "
                   L"GROUP BY tablename ORDER BY tablename"),
              (std::vector<std::wstring>{L"golden_client 4", L"golden_fournisseur 4"}));
}

TEST_F(StatementOnServer, UpdateOfARowChangedSinceItWasReadIsRefused) {
    CNAError clError;
    ASSERT_EQ(m_pclAccess->bQCreation(L"", 1, &clError), 1) << pgntest::sDump(clError).c_str();
    // The first row of a new table, so its identifier is 1, the value put into the record below.
    ASSERT_TRUE(bRun(L"INSERT INTO golden_client (\"Nom\", \"Code\") VALUES ('Martin', 'C1')"));
    // The record as read: customer 1; another connection changes its name meanwhile.
    ASSERT_TRUE(bSet(L"IDClient", pgntest::clFixed(VG_I8, int64_t{1})));
    // The record is filled by hand with the stored values, in place of a read.
    ASSERT_TRUE(bSet(L"Nom", pgntest::clTextA("Martin")));
    ASSERT_TRUE(bSet(L"Code", pgntest::clTextA("C1")));
    // From here the record's present values count as the ones read. Ville is set after this, which
    // makes it the one column that differs and so the one in the SET list.
    ASSERT_EQ(pclRecord()->bCopyCurrentRecordToOriginalRecord(&clError), 1);
    ASSERT_TRUE(bSet(L"Ville", pgntest::clTextA("Lyon")));
    // The row is removed altogether, through the fixture's own connection, so the UPDATE below
    // finds no row with identifier 1.
    ASSERT_TRUE(bRun(L"DELETE FROM golden_client"));
    CNAStatement* pclWriter = pclNewStatement();
    CNACommand* pclCommand = m_pclAccess->pclAllocCommand(&clError);
    pclCommand->AddRef();
    ASSERT_EQ(pclWriter->bBuildQuery(static_cast<eNAQUERYTYPE>(2), pclCommand, knNoFlags, &clError), 1);
    // Nom and Code equal their originals and stay out of the text; the condition uses the
    // identifier alone.
    EXPECT_EQ(
        std::wstring(pclCommand->pszGetFormatedSQLW(static_cast<CNACommand::ePARAMTYPECONV>(0), &clError)),
        L"UPDATE \"golden_client\" SET \"Ville\" = 'Lyon' WHERE \"IDClient\"=1");
    // An error object of its own, so that the code checked can come only from this execution.
    CNAError clRefused;
    // For the server an UPDATE that matches no row is no error. The refusal comes from the engine,
    // with user error code 13.
    EXPECT_EQ(pclWriter->bExecute(knNoFlags, CNAStatement::NA_ST_DIRECT, &clRefused), 0);
    EXPECT_EQ(clRefused.nGetUserErrorCode(), 13u);
    pclCommand->nRelease();
    pclWriter->nRelease();
}

TEST_F(StatementOnServer, BrowseInWindowsKeepsEveryRowOfEqualKeys) {
    // Windows of 4 rows on names that repeat across the windows' edges: each window starts after the
    // last row read, so no row of a repeated name is lost or read twice, forward and backward.
    CNAError clError;
    ASSERT_EQ(m_pclAccess->bQCreation(L"", 1, &clError), 1) << pgntest::sDump(clError).c_str();
    // Identifiers by name: Martin 3, 6, 9; Dubois 1, 4, 7, 10; NULL 2, 5, 8, 11. PostgreSQL sorts
    // NULL last when ascending, so the order is 1 4 7 10, 3 6 9 2, 5 8 11: a window edge falls
    // among the NULL names. Backward it is 11 8 5 2, 9 6 3 10, 7 4 1, with an edge among the
    // Dubois.
    ASSERT_TRUE(
        bRun(L"INSERT INTO golden_client (\"Nom\", \"Code\") SELECT CASE WHEN i % 3 = 0 THEN 'Martin' "
             L"WHEN i % 3 = 1 THEN 'Dubois' ELSE NULL END, 'C' || i FROM generate_series(1, 11) AS i"));
    // The server gives the order to compare with, so the test does not depend on how its collation
    // sorts the names.
    const std::vector<std::wstring> vForward =
        Rows(L"SELECT \"IDClient\" FROM golden_client ORDER BY \"Nom\", \"IDClient\"");
    ASSERT_EQ(vForward.size(), 11u);
    for (const int bForward : {1, 0}) {
        std::vector<std::wstring> vRead;
        eNA_LOCKTYPE eOut{};
        // 0 then 2 reads from the first row on, 1 then 3 from the last row back.
        const auto eStart = static_cast<eNA_PARSEDIRECTION>(bForward ? 0 : 1);
        const auto eMove = static_cast<eNA_PARSEDIRECTION>(bForward ? 2 : 3);
        int bOut = 0;
        // The same data access does both directions, one after the other. The limit of 20 lies
        // above the 11 rows, so a row read twice still shows in the comparison and a browse that
        // does not end is stopped.
        for (int bOk = m_pclAccess->bQLitxxx(L"Nom", eStart, 1, static_cast<eNA_LOCKTYPE>(0), &eOut,
                                             knNoFlags, &clError);
             bOk && m_pclAccess->bQEndehors(L"Nom", &bOut, &clError) && !bOut && vRead.size() < 20;
             bOk = m_pclAccess->bQLitxxx(L"Nom", eMove, 1, static_cast<eNA_LOCKTYPE>(0), &eOut, knNoFlags,
                                         &clError))
            vRead.push_back(sValue(L"IDClient"));
        std::vector<std::wstring> vExpected = vForward;
        // Backward, name and identifier are both reversed, so the exact reverse is expected, even
        // among equal names.
        if (!bForward) vExpected.assign(vForward.rbegin(), vForward.rend());
        EXPECT_EQ(vRead, vExpected) << "forward " << bForward << " " << pgntest::sDump(clError).c_str();
    }
}

TEST_F(StatementOnServer, WindowsWithoutASizeFollowTheLongestRowRead) {
    // Without a window size the browse measures a window's rows (each value's text, its terminator and
    // libpq's two-word descriptor) when it moves on to the next window, and sizes the next windows from
    // the longest: 150 rows, a first window of 100 then one holding the last 50, which ends the table.
    CNAError clError;
    ASSERT_EQ(m_pclAccess->bQCreation(L"", 1, &clError), 1) << pgntest::sDump(clError).c_str();
    // Names of 0 to 30 characters and towns of 0 to 20, NULL for odd i, give rows of many lengths.
    ASSERT_TRUE(bRun(
        L"INSERT INTO golden_client (\"Nom\", \"Ville\", \"Code\") SELECT repeat('n', i % 31), "
        L"CASE WHEN i % 2 = 0 THEN repeat('v', i % 21) END, 'C' || i FROM generate_series(1, 150) AS i"));
    // The longest among the first 100 rows, computed by the server. Each of the 4 values adds its
    // terminator and two words, 17 bytes with 8-byte pointers, even when it is NULL. Row 60 is
    // then the longest: 2 + 29 + 18 + 3 characters and 4 * 17 make 120. Row 122 would give 121,
    // but it lies in the last window, after which the browse moves to no other.
    const std::wstring sMeasure =
        L"SELECT max(length(\"IDClient\"::text) + coalesce(octet_length(\"Nom\"), 0) + "
        L"coalesce(octet_length(\"Ville\"), 0) + octet_length(\"Code\") + 4 * " +
        std::to_wstring(1 + 2 * sizeof(void*)) + L") FROM golden_client WHERE \"IDClient\" <= 100";
    const std::vector<std::wstring> vLongest = Rows(sMeasure.c_str());
    ASSERT_EQ(vLongest.size(), 1u);

    int nRead = 0;
    uint64_t qwLongest = 0;
    // The helper opens its own connection, so the rows must already be committed, which autocommit
    // has done.
    BrowseWithoutWindowSize(true, &nRead, &qwLongest, &clError);
    EXPECT_EQ(nRead, 150) << pgntest::sDump(clError).c_str();
    // Compared as text, because Rows returns the server's number as text.
    EXPECT_EQ(std::to_wstring(qwLongest), vLongest[0]);

    // A window size of its own needs no measure.
    EXPECT_EQ(m_pclAccess->bWindowSizedByRowLength(), 0);
}

// The previous test finds the longest row wherever it happens to be; here its place is chosen, so
// that a row missed at either end of a window would show.
TEST_F(StatementOnServer, TheRowsReadAreMeasuredAsTheResultWouldMeasureThem) {
    // The rows a browse reads are counted as the fill reads them, the other rows of the window from
    // the result: one row far longer than the others, first, last or inside the first window (100
    // rows from either end), sizes the next windows by its exact length.
    CNAError clError;
    ASSERT_EQ(m_pclAccess->bQCreation(L"", 1, &clError), 1) << pgntest::sDump(clError).c_str();
    ASSERT_TRUE(
        bRun(L"INSERT INTO golden_client (\"Nom\", \"Ville\", \"Code\") SELECT repeat('n', i % 31), "
             L"CASE WHEN i % 2 = 0 THEN repeat('v', i % 21) END, 'C' || i "
             L"FROM generate_series(1, 150) AS i"));
    // Forward the first window holds identifiers 1 to 100, backward 150 down to 51. The long row
    // is put first, inside and last in each: 1, 40, 100, then 150, 120, 51.
    struct {
        int bForward;
        int nLongId;
    } const aCases[] = {{1, 1}, {1, 40}, {1, 100}, {0, 150}, {0, 120}, {0, 51}};
    for (const auto& c : aCases) {
        const std::wstring sCase =
            L"forward " + std::to_wstring(c.bForward) + L" long " + std::to_wstring(c.nLongId);
        const std::wstring sLong = L"\"IDClient\" = " + std::to_wstring(c.nLongId);
        // One UPDATE makes the chosen row long and the others short, the long row of the case
        // before included, so the cases do not affect one another.
        ASSERT_TRUE(bRun((L"UPDATE golden_client SET \"Nom\" = CASE WHEN " + sLong +
                          L" THEN repeat('L', 30) ELSE 'n' "
                          L"END, \"Ville\" = CASE WHEN " +
                          sLong + L" THEN repeat('L', 20) END")
                             .c_str()));
        // The exact length expected for that row. For identifier 40 with 8-byte pointers: 2 + 30 +
        // 20 + 3 characters and 4 * 17 make 123, against 74 for a neighbour with the name 'n' and
        // no town.
        const std::wstring sMeasure =
            L"SELECT length(\"IDClient\"::text) + coalesce(octet_length(\"Nom\"), 0) + "
            L"coalesce(octet_length(\"Ville\"), 0) + octet_length(\"Code\") + 4 * " +
            std::to_wstring(1 + 2 * sizeof(void*)) + L" FROM golden_client WHERE \"IDClient\" = " +
            std::to_wstring(c.nLongId);
        const std::vector<std::wstring> vLongest = Rows(sMeasure.c_str());
        ASSERT_EQ(vLongest.size(), 1u);

        int nRead = 0;
        uint64_t qwLongest = 0;
        // A connection and a data access are made for each case, so the longest length starts
        // afresh and cannot come from the case before.
        BrowseWithoutWindowSize(c.bForward != 0, &nRead, &qwLongest, &clError);
        EXPECT_EQ(nRead, 150) << sCase.c_str() << " " << pgntest::sDump(clError).c_str();
        EXPECT_EQ(std::to_wstring(qwLongest), vLongest[0]) << sCase.c_str();
    }
}

}  // namespace

TEST_F(StatementOnServer, SeeksAndAddsSendTheSameTextsVerbAfterVerb) {
    // One statement seeks again and again on changing keys, directions and filters, and one writer adds
    // row after row: each text is the one a fresh statement writes, whatever was kept from the verb
    // before.
    CNAError clError;
    ASSERT_EQ(m_pclAccess->bQCreation(L"", 1, &clError), 1) << pgntest::sDump(clError).c_str();
    // The bytes sent, as the server receives them.
    std::vector<std::string> vTexts;
    // Returns a copy, because the texts are collected over many verbs and compared at the end,
    // after the commands were released.
    const auto Text = [&](CNACommand* pcl) {
        return std::string(pcl->pszGetFormatedSQLA(static_cast<CNACommand::ePARAMTYPECONV>(0), &clError));
    };

    CNAStatement* pclWriter = pclNewStatement();
    ASSERT_NE(pclWriter, nullptr);
    // One row for each way a value is written: plain, a quote, NULL, a backslash, an empty text,
    // and bytes beyond ASCII that must reach the server as UTF-8.
    struct {
        const char* pszNom;
        const char* pszVille;
        const char* pszCode;
    } const aRows[] = {{"Martin", "Paris", "C1"},       {"O'Brien", nullptr, "C2"},
                       {"back\\slash", "L'Isle", "C3"}, {"", "Lyon", "C'4"},
                       {"Martin", "Lyon", "C5"},        {"H\xe9l\xe8ne", "Li\xe8ge", "C6"}};
    for (const auto& stRow : aRows) {
        ASSERT_TRUE(bSet(L"Nom", pgntest::clTextA(stRow.pszNom)));
        // A CAny without a value stands for NULL; an empty string would be written as '' instead.
        ASSERT_TRUE(bSet(L"Ville", stRow.pszVille != nullptr ? pgntest::clTextA(stRow.pszVille) : CAny()));
        ASSERT_TRUE(bSet(L"Code", pgntest::clTextA(stRow.pszCode)));
        CNACommand* pclCommand = m_pclAccess->pclAllocCommand(&clError);
        pclCommand->AddRef();
        // The same writer builds each INSERT with a new command, so a value left from the row
        // before would show in the text.
        ASSERT_EQ(pclWriter->bBuildQuery(static_cast<eNAQUERYTYPE>(3), pclCommand, knNoFlags, &clError), 1)
            << pgntest::sDump(clError).c_str();
        // Taken between build and execution, so it is the text the server is about to receive.
        vTexts.push_back(Text(pclCommand));
        ASSERT_EQ(pclWriter->bExecute(knNoFlags, CNAStatement::NA_ST_DIRECT, &clError), 1)
            << pgntest::sDump(clError).c_str();
        ASSERT_EQ(pclWriter->bUpdateRecordAfterInsert(static_cast<eNAQUERYTYPE>(3), 0, &clError), 1);
        pclCommand->nRelease();
    }
    pclWriter->nRelease();

    CNAStatement* pclSeek = pclNewStatement();
    ASSERT_NE(pclSeek, nullptr);
    // The order of the seeks is the test: each differs from the one before in one or several
    // points. The value alone changes (3, then 4), then the direction, the item, exact to generic,
    // the filter on, the same seek twice, and the filter off with the rest unchanged.
    struct {
        const wchar_t* pszItem;
        CAny clValue;
        int bForward;
        int bGeneric;
        bool bFilter;
    } const aSeeks[] = {
        {L"IDClient", pgntest::clFixed(VG_I8, int64_t{3}), 1, 0, false},
        {L"IDClient", pgntest::clFixed(VG_I8, int64_t{4}), 1, 0, false},
        {L"IDClient", pgntest::clFixed(VG_I8, int64_t{2}), 0, 0, false},
        {L"Nom", pgntest::clTextA("O'Brien"), 1, 0, false},
        {L"Nom", pgntest::clTextA("Mar"), 1, 1, false},
        {L"Nom", pgntest::clTextA("Martin"), 0, 0, true},
        {L"Code", pgntest::clTextA("C'4"), 1, 0, true},
        {L"IDClient", pgntest::clFixed(VG_I8, int64_t{5}), 1, 0, false},
        {L"IDClient", pgntest::clFixed(VG_I8, int64_t{5}), 1, 0, false},
        {L"Nom", pgntest::clTextA("Martin"), 0, 0, true},
        {L"Nom", pgntest::clTextA("Martin"), 0, 0, false},
        {L"IDClient", pgntest::clFixed(VG_I8, int64_t{6}), 0, 0, false},
        {L"IDClient", pgntest::clFixed(VG_I8, int64_t{1}), 0, 0, false},
    };
    for (const auto& stSeek : aSeeks) {
        // The item searched is also the one browsed here, so its condition and the ORDER BY are on
        // the same column. SeekOrderFollowsTheNullRowsItsConditionExcludes covers the case where
        // they differ.
        vTexts.push_back(sSeekText(m_pclAccess, pclSeek, stSeek.pszItem, stSeek.pszItem, stSeek.clValue,
                                   stSeek.bForward, stSeek.bGeneric, stSeek.bFilter));
        // The reused statement has already run its own seek when the fresh one repeats it, so the
        // two do not share a result.
        EXPECT_EQ(vTexts.back(), sFreshSeekText(m_pclAccess, stSeek.pszItem, stSeek.pszItem, stSeek.clValue,
                                                stSeek.bForward, stSeek.bGeneric, stSeek.bFilter));
    }
    pclSeek->nRelease();

    // IDClient is missing from the list because the server numbers the row; RETURNING brings the
    // number back.
    const std::string sInsert = "INSERT INTO \"golden_client\" (\"Nom\",\"Ville\",\"Code\") VALUES ( ";
    const std::string sSelect =
        "SELECT \"IDClient\",\"Nom\",\"Ville\",\"Code\" FROM \"golden_client\" WHERE ";
    const std::string sFilter = "(\"Ville\">'L' AND \"Ville\"<'M' ) AND ";
    // The six INSERTs, then the thirteen seeks, in the order they were made. Quotes are doubled,
    // and the E form appears only for the text with a backslash, which is doubled too. A seek on
    // Nom orders by 2,1 because names repeat, while IDClient and Code are unique and stand alone.
    // Backward, DESC is on each column of the order.
    const std::vector<std::string> vExpected = {
        sInsert + "'Martin' , 'Paris' , 'C1' ) RETURNING \"IDClient\"",
        sInsert + "'O''Brien' , NULL , 'C2' ) RETURNING \"IDClient\"",
        sInsert +
            "E'back\\\\slash' , 'L''Isle' , 'C3' ) RETURNING "
            "\"IDClient\"",
        sInsert + "'' , 'Lyon' , 'C''4' ) RETURNING \"IDClient\"",
        sInsert + "'Martin' , 'Lyon' , 'C5' ) RETURNING \"IDClient\"",
        sInsert +
            "'H\xc3\xa9l\xc3\xa8ne' , 'Li\xc3\xa8ge' , 'C6' ) "
            "RETURNING \"IDClient\"",
        sSelect + "\"IDClient\"=3 \r\nORDER BY 1 LIMIT 4",
        sSelect + "\"IDClient\"=4 \r\nORDER BY 1 LIMIT 4",
        sSelect + "\"IDClient\"=2 \r\nORDER BY 1 DESC LIMIT 4",
        sSelect + "\"Nom\"='O''Brien' \r\nORDER BY 2,1 LIMIT 4",
        sSelect + "\"Nom\" LIKE 'Mar%' \r\nORDER BY 2,1 LIMIT 4",
        sSelect + sFilter + "\"Nom\"='Martin' \r\nORDER BY 2 DESC,1 DESC LIMIT 4",
        sSelect + sFilter + "\"Code\"='C''4' \r\nORDER BY 4 LIMIT 4",
        sSelect + "\"IDClient\"=5 \r\nORDER BY 1 LIMIT 4",
        sSelect + "\"IDClient\"=5 \r\nORDER BY 1 LIMIT 4",
        sSelect + sFilter + "\"Nom\"='Martin' \r\nORDER BY 2 DESC,1 DESC LIMIT 4",
        sSelect + "\"Nom\"='Martin' \r\nORDER BY 2 DESC,1 DESC LIMIT 4",
        sSelect + "\"IDClient\"=6 \r\nORDER BY 1 DESC LIMIT 4",
        sSelect + "\"IDClient\"=1 \r\nORDER BY 1 DESC LIMIT 4"};
    // Checks the absolute texts. The comparison with fresh statements above would not notice a
    // mistake that both share.
    EXPECT_EQ(vTexts, vExpected);
}

TEST_F(StatementOnServer, SeekOrderFollowsTheNullRowsItsConditionExcludes) {
    // Browsing by a unique code that may be NULL, the order ends with the code only when the condition
    // keeps its NULL rows out; otherwise the identifier completes it. One statement seeks turn by turn
    // on the code and on the identifier, and then after the record's types were read again: each text
    // is the one a statement made for the seek alone writes.
    CNAError clError;
    // The last argument lets Code be NULL, and a unique index in PostgreSQL accepts many NULL
    // rows, so the code alone no longer fixes the order.
    tavrin::CRuntimeDataSourceDescription* pclFile =
        pclMakeFile(L"GoldenFournisseur", L"golden_fournisseur", true);
    auto* pclAccess = new CPSQLDataAccess(pclFile, m_pclConnection->pcl(), &clError);
    pclAccess->AddRef();
    ASSERT_EQ(pclAccess->bQCreation(L"", 1, &clError), 1) << pgntest::sDump(clError).c_str();
    CNAStatement* pclSeek = pclAccess->pclAllocStatement();
    ASSERT_NE(pclSeek, nullptr);
    pclSeek->AddRef();

    const std::string sSelect =
        "SELECT \"IDClient\",\"Nom\",\"Ville\",\"Code\" FROM \"golden_fournisseur\" WHERE ";
    const std::string sFilter = "(\"Ville\">'L' AND \"Ville\"<'M' ) AND ";
    // The browse is on Code throughout, and what is searched varies. "Code"='C1' is not true for a
    // NULL code, so ORDER BY 4 is enough; "IDClient"=1 says nothing about the code, so the order
    // becomes 4,1. The cases alternate so that an order kept from the seek before would be wrong.
    struct {
        const wchar_t* pszSearch;
        CAny clValue;
        int bForward;
        bool bFilter;
        bool bTypesReadAgain;
        std::string sExpected;
    } const aCases[] = {
        {L"Code", pgntest::clTextA("C1"), 1, false, false, sSelect + "\"Code\"='C1' \r\nORDER BY 4 LIMIT 4"},
        {L"IDClient", pgntest::clFixed(VG_I8, int64_t{1}), 1, false, false,
         sSelect + "\"IDClient\"=1 \r\nORDER BY 4,1 LIMIT 4"},
        {L"Code", pgntest::clTextA("C2"), 1, false, false, sSelect + "\"Code\"='C2' \r\nORDER BY 4 LIMIT 4"},
        {L"Code", pgntest::clTextA("C2"), 0, false, false,
         sSelect + "\"Code\"='C2' \r\nORDER BY 4 DESC LIMIT 4"},
        {L"IDClient", pgntest::clFixed(VG_I8, int64_t{2}), 0, true, false,
         sSelect + sFilter + "\"IDClient\"=2 \r\nORDER BY 4 DESC,1 DESC LIMIT 4"},
        {L"IDClient", pgntest::clFixed(VG_I8, int64_t{2}), 0, true, true,
         sSelect + sFilter + "\"IDClient\"=2 \r\nORDER BY 4 DESC,1 DESC LIMIT 4"},
        {L"Code", pgntest::clTextA("C3"), 0, false, false,
         sSelect + "\"Code\"='C3' \r\nORDER BY 4 DESC LIMIT 4"},
    };
    for (const auto& stCase : aCases) {
        // The case with this flag repeats the seek just before it, so the same text is expected
        // although the types were read again in between.
        if (stCase.bTypesReadAgain) {
            ASSERT_EQ(pclSeek->bUpdateChangedTypeInCurrentRecord(&clError), 1);
        }
        // The table is empty: the seeks find nothing, but they are executed, so a text the server
        // refuses would still show.
        const std::string sText = sSeekText(pclAccess, pclSeek, L"Code", stCase.pszSearch, stCase.clValue,
                                            stCase.bForward, 0, stCase.bFilter);
        EXPECT_EQ(sText, stCase.sExpected);
        EXPECT_EQ(sText, sFreshSeekText(pclAccess, L"Code", stCase.pszSearch, stCase.clValue, stCase.bForward,
                                        0, stCase.bFilter));
    }
    // Statement, data access, description: the reverse of the order in which they were made.
    pclSeek->nRelease();
    pclAccess->bQFerme(nullptr);
    pclAccess->nRelease();
    pclFile->nExternalRelease();
}

TEST_F(StatementOnServer, WritesAfterWritesSendTheTextsOfAFreshWriter) {
    // One writer adds, modifies and adds again, sometimes while the command of its verb before is
    // still held elsewhere: each text is the one a writer made for the verb alone writes, and the
    // server holds what was asked.
    CNAError clError;
    ASSERT_EQ(m_pclAccess->bQCreation(L"", 1, &clError), 1) << pgntest::sDump(clError).c_str();
    const auto Text = [&](CNACommand* pcl) {
        return std::string(pcl->pszGetFormatedSQLA(static_cast<CNACommand::ePARAMTYPECONV>(0), &clError));
    };
    CNAStatement* pclWriter = pclNewStatement();
    ASSERT_NE(pclWriter, nullptr);
    // The command of the one step with bHoldCommand set; it stays referenced through the steps
    // after it.
    CNACommand* pclHeld = nullptr;
    std::string sHeldText;
    // The expected texts assume the steps run in this order from an empty table: adds get
    // identifiers 1, 2, 3, 4, 5, and each modification concerns the row added just before it, 2
    // and then 4.
    struct {
        int nType;  // 3 add, 2 modify the row just added
        const char* pszNom;
        const char* pszVille;
        const char* pszCode;
        bool bHoldCommand;
        std::string sExpected;
    } const aSteps[] = {
        {3, "Martin", "Paris", "C1", false,
         "INSERT INTO \"golden_client\" (\"Nom\",\"Ville\",\"Code\") VALUES ( 'Martin' , 'Paris' , 'C1' ) "
         "RETURNING \"IDClient\""},
        {3, "O'Brien", nullptr, "C2", false,
         "INSERT INTO \"golden_client\" (\"Nom\",\"Ville\",\"Code\") VALUES ( 'O''Brien' , NULL , 'C2' ) "
         "RETURNING \"IDClient\""},
        {2, "O'Neil", "Lyon", "C2", false,
         "UPDATE \"golden_client\" SET \"Nom\" = 'O''Neil' , \"Ville\" = 'Lyon' WHERE \"IDClient\"=2"},
        {3, "back\\slash", "L'Isle", "C3", true,
         "INSERT INTO \"golden_client\" (\"Nom\",\"Ville\",\"Code\") VALUES ( E'back\\\\slash' , 'L''Isle' , "
         "'C3' ) RETURNING \"IDClient\""},
        {3, "", nullptr, "C'4", false,
         "INSERT INTO \"golden_client\" (\"Nom\",\"Ville\",\"Code\") VALUES ( '' , NULL , 'C''4' ) "
         "RETURNING \"IDClient\""},
        {2, "Vide", nullptr, "C5", false,
         "UPDATE \"golden_client\" SET \"Nom\" = 'Vide' , \"Code\" = 'C5' WHERE \"IDClient\"=4"},
        {3, "H\xe9l\xe8ne", "Li\xe8ge", "C6", false,
         "INSERT INTO \"golden_client\" (\"Nom\",\"Ville\",\"Code\") VALUES ( 'H\xc3\xa9l\xc3\xa8ne' , "
         "'Li\xc3\xa8ge' , 'C6' ) RETURNING \"IDClient\""},
    };
    for (const auto& stStep : aSteps) {
        if (stStep.nType == 2) {
            // Makes the row just added the original to compare with, so the UPDATE holds only what
            // changes. In the third step the code stays C2 and is left out; in the sixth the town
            // stays NULL and is left out.
            ASSERT_EQ(pclRecord()->bCopyCurrentRecordToOriginalRecord(&clError), 1);
        }
        ASSERT_TRUE(bSet(L"Nom", pgntest::clTextA(stStep.pszNom)));
        ASSERT_TRUE(bSet(L"Ville", stStep.pszVille != nullptr ? pgntest::clTextA(stStep.pszVille) : CAny()));
        ASSERT_TRUE(bSet(L"Code", pgntest::clTextA(stStep.pszCode)));
        const auto eType = static_cast<eNAQUERYTYPE>(stStep.nType);

        // Built from the same record before the writer works, and not executed, so it leaves the
        // table as it was.
        CNAStatement* pclFresh = pclNewStatement();
        CNACommand* pclFreshCommand = m_pclAccess->pclAllocCommand(&clError);
        pclFreshCommand->AddRef();
        ASSERT_EQ(pclFresh->bBuildQuery(eType, pclFreshCommand, knNoFlags, &clError), 1)
            << pgntest::sDump(clError).c_str();
        const std::string sFresh = Text(pclFreshCommand);
        pclFreshCommand->nRelease();
        pclFresh->nRelease();

        CNACommand* pclCommand = m_pclAccess->pclAllocCommand(&clError);
        pclCommand->AddRef();
        ASSERT_EQ(pclWriter->bBuildQuery(eType, pclCommand, knNoFlags, &clError), 1)
            << pgntest::sDump(clError).c_str();
        const std::string sText = Text(pclCommand);
        // Two checks: the fixed text says what is right, the fresh one says that nothing was
        // carried over from the verb before.
        EXPECT_EQ(sText, stStep.sExpected);
        EXPECT_EQ(sText, sFresh);
        ASSERT_EQ(pclWriter->bExecute(knNoFlags, CNAStatement::NA_ST_DIRECT, &clError), 1)
            << pgntest::sDump(clError).c_str();
        // Only an add returns an identifier to take into the record; the modification that follows
        // needs it for its WHERE.
        if (stStep.nType == 3) {
            ASSERT_EQ(pclWriter->bUpdateRecordAfterInsert(eType, 0, &clError), 1);
        }
        if (stStep.bHoldCommand) {
            // The reference is kept instead of released, so the writer goes on while its earlier
            // command is still in use. Its values must not be overwritten by those of the later
            // steps.
            pclHeld = pclCommand;
            sHeldText = sText;
        } else {
            pclCommand->nRelease();
        }
    }
    // The command held kept its values: written again, it gives the same text.
    ASSERT_NE(pclHeld, nullptr);
    // Drops the text already made, so that the next call writes it again from the command's
    // values. Without this the old text could hide values that had changed.
    pclHeld->ResetFormatedSQL();
    EXPECT_EQ(Text(pclHeld), sHeldText);
    pclHeld->nRelease();
    pclWriter->nRelease();
    // The modified rows show their last values: 2 became O'Neil in Lyon, 4 became Vide with code
    // C5.
    EXPECT_EQ(
        Rows(L"SELECT \"IDClient\" || ' ' || \"Nom\" || ' ' || coalesce(\"Ville\", '-') || ' ' || \"Code\" "
             L"FROM golden_client ORDER BY 1"),
        (std::vector<std::wstring>{L"1 Martin Paris C1", L"2 O'Neil Lyon C2", L"3 back\\slash L'Isle C3",
                                   L"4 Vide - C5", L"5 H\u00e9l\u00e8ne Li\u00e8ge C6"}));
}

TEST_F(StatementOnServer, AddsBetweenOtherVerbsSendTheTextsOfAFreshWriter) {
    // Adds through the data access, the writer's command taken again from one add to the next, with a
    // NULL, texts to escape, a duplicate key, a read, a modify, an identifier given, a sequence set back
    // (the identifier recovered) and the table closed and opened between them, in autocommit and in
    // transactions: each text sent is the one a statement made for that add alone writes, and the
    // server holds what was asked.
    CNAError clError;
    ASSERT_EQ(m_pclAccess->bQCreation(L"", 1, &clError), 1) << pgntest::sDump(clError).c_str();
    constexpr auto knNoLock = static_cast<eNA_LOCKTYPE>(0);
    // What happens just before the add. These actions change the record, the sequence or the state
    // of the table, and the add's text must not depend on them.
    enum eBefore { NOTHING, READ_FIRST, MODIFY_TOWN, SEQUENCE_BACK, REOPEN };
    const std::string sInsert = "INSERT INTO \"golden_client\" (\"Nom\",\"Ville\",\"Code\") VALUES ( ";
    // In a transaction the identifier the server makes is the arbiter of the add's conflicts, so that a
    // taken one fails nothing; a given one is not, and an add in autocommit fails alone.
    const std::string sReturning = " ) RETURNING \"IDClient\"";
    const std::string sArbiter = " ) ON CONFLICT (\"IDClient\") DO NOTHING RETURNING \"IDClient\"";
    // Steps run in order on one table and depend on those before. bInTransaction says whether the
    // step runs inside a transaction; consecutive steps with the same value share it. The last
    // step is in autocommit, so no transaction is open at the end.
    struct {
        eBefore eStep;
        const char* pszNom;
        const char* pszVille;
        const char* pszCode;
        int64_t nGivenId;  // 0: the server's
        bool bAdded;
        std::string sExpected;
        bool bInTransaction = false;
    } const aSteps[] = {
        {NOTHING, "Martin", "Paris", "C1", 0, true, sInsert + "'Martin' , 'Paris' , 'C1'" + sReturning},
        {NOTHING, "O'Brien", nullptr, "C2", 0, true, sInsert + "'O''Brien' , NULL , 'C2'" + sReturning},
        {NOTHING, "back\\slash", "L'Isle", "C3", 0, true,
         sInsert + "E'back\\\\slash' , 'L''Isle' , 'C3'" + sReturning},
        {NOTHING, "Doublon", "Lyon", "C1", 0, false, sInsert + "'Doublon' , 'Lyon' , 'C1'" + sReturning},
        {NOTHING, "Durand", "Lyon", "C4", 0, true, sInsert + "'Durand' , 'Lyon' , 'C4'" + sReturning},
        {READ_FIRST, "Petit", "Nice", "C5", 0, true, sInsert + "'Petit' , 'Nice' , 'C5'" + sArbiter, true},
        {MODIFY_TOWN, "Grand", "Metz", "C6", 0, true, sInsert + "'Grand' , 'Metz' , 'C6'" + sArbiter, true},
        {NOTHING, "Donne", "Brest", "C7", 100, true,
         "INSERT INTO \"golden_client\" (\"IDClient\",\"Nom\",\"Ville\",\"Code\") VALUES ( 100 , 'Donne' , "
         "'Brest' , 'C7'" +
             sReturning,
         true},
        {NOTHING, "Suivant", "", "C8", 0, true, sInsert + "'Suivant' , '' , 'C8'" + sReturning},
        {SEQUENCE_BACK, "Repris", "Dax", "C9", 0, true, sInsert + "'Repris' , 'Dax' , 'C9'" + sArbiter, true},
        {NOTHING, "Apr\xe8s", "Pau", "C10", 0, true, sInsert + "'Apr\xc3\xa8s' , 'Pau' , 'C10'" + sArbiter,
         true},
        {REOPEN, "Rouvert", "Albi", "C11", 0, true, sInsert + "'Rouvert' , 'Albi' , 'C11'" + sReturning},
        {NOTHING, "Dernier", nullptr, "C12", 0, true, sInsert + "'Dernier' , NULL , 'C12'" + sReturning},
        {SEQUENCE_BACK, "Encore", "Sens", "C13", 0, true, sInsert + "'Encore' , 'Sens' , 'C13'" + sReturning},
    };
    // State of the connection so far. A transaction begins or commits only when a step's value
    // differs: it covers Petit, Grand and Donne, is committed before Suivant, and a second one
    // covers Repris and Après.
    bool bInTransaction = false;
    for (const auto& stStep : aSteps) {
        SCOPED_TRACE(stStep.sExpected);
        if (stStep.bInTransaction != bInTransaction) {
            bInTransaction = stStep.bInTransaction;
            ASSERT_EQ(bInTransaction ? (*m_pclConnection)->bTransactionBegin(&clError, L"")
                                     : (*m_pclConnection)->bTransactionCommit(&clError, L""),
                      1)
                << pgntest::sDump(clError).c_str();
        }
        eNA_LOCKTYPE eObtained = knNoLock;
        switch (stStep.eStep) {
            case READ_FIRST:
                ASSERT_EQ(m_pclAccess->bQLitxxx(L"IDClient", static_cast<eNA_PARSEDIRECTION>(0), 1, knNoLock,
                                                &eObtained, knNoFlags, &clError),
                          1)
                    << pgntest::sDump(clError).c_str();
                break;
            case MODIFY_TOWN:
                // The read puts the first client, Martin, into the record, so the modification
                // changes his town to Rome, as the final rows show. The add then sets the three
                // texts again over what was read.
                ASSERT_EQ(m_pclAccess->bQLitxxx(L"IDClient", static_cast<eNA_PARSEDIRECTION>(0), 1, knNoLock,
                                                &eObtained, knNoFlags, &clError),
                          1);
                ASSERT_TRUE(bSet(L"Ville", pgntest::clTextA("Rome")));
                ASSERT_EQ(m_pclAccess->bQModifie(0, knNoFlags, knNoLock, &clError), 1)
                    << pgntest::sDump(clError).c_str();
                break;
            case SEQUENCE_BACK:
                // The next number from the sequence is 2, which is taken. The add must still
                // succeed with a free number, in a transaction (Repris) as in autocommit (Encore).
                ASSERT_TRUE(bRun(L"SELECT setval(pg_get_serial_sequence('golden_client', 'IDClient'), 1)"));
                break;
            case REOPEN:
                // Closed and opened before the record is filled, so the values of the add are set
                // on the access as reopened.
                ASSERT_EQ(m_pclAccess->bQFerme(&clError), 1);
                ASSERT_EQ(m_pclAccess->bQOuvre(static_cast<eNA_ACCESS>(0), L"", &clError), 1)
                    << pgntest::sDump(clError).c_str();
                break;
            case NOTHING:
                break;
        }
        if (stStep.nGivenId != 0) {
            // Set only when the program gives the identifier. Otherwise the record may still hold
            // an earlier one, and the expected INSERT leaves the column out.
            ASSERT_TRUE(bSet(L"IDClient", pgntest::clFixed(VG_I8, stStep.nGivenId)));
        }
        ASSERT_TRUE(bSet(L"Nom", pgntest::clTextA(stStep.pszNom)));
        ASSERT_TRUE(bSet(L"Ville", stStep.pszVille != nullptr ? pgntest::clTextA(stStep.pszVille) : CAny()));
        ASSERT_TRUE(bSet(L"Code", pgntest::clTextA(stStep.pszCode)));
        // The flag tells the engine that the identifier in the record is meant, which brings
        // IDClient into the column list.
        const auto eFlags = static_cast<NA_WRITEPARSEFLAGS>(stStep.nGivenId != 0 ? NAWP::IDAUTO_GIVEN : 0);
        // Built before the add, from the same record. The savepoint is set for an add in a
        // transaction whose number the server makes, the very case where the expected text has ON
        // CONFLICT; Donne, with its given identifier, has none.
        const std::string sFresh = sFreshInsert(eFlags, bInTransaction && stStep.nGivenId == 0);

        CNAError clAdd;
        // Doublon repeats the code C1 and must be refused. Its text is still checked below,
        // because it was sent.
        EXPECT_EQ(m_pclAccess->bQAjoute(eFlags, knNoLock, &clAdd), stStep.bAdded ? 1 : 0)
            << pgntest::sDump(clAdd).c_str();
        const std::string sSent = sWriterSent();
        EXPECT_EQ(sSent, stStep.sExpected);
        EXPECT_EQ(sSent, sFresh);
    }
    // Identifier 4 is missing: the refused Doublon had already taken it from the sequence, and
    // PostgreSQL does not give such numbers back. After the given 100 the numbering goes on with
    // 101, and the two adds after a sequence set back get 102 and 106.
    EXPECT_EQ(ClientRows(),
              (std::vector<std::wstring>{L"1 Martin Rome C1", L"2 O'Brien - C2", L"3 back\\slash L'Isle C3",
                                         L"5 Durand Lyon C4", L"6 Petit Nice C5", L"7 Grand Metz C6",
                                         L"100 Donne Brest C7", L"101 Suivant  C8", L"102 Repris Dax C9",
                                         L"103 Apr\u00e8s Pau C10", L"104 Rouvert Albi C11",
                                         L"105 Dernier - C12", L"106 Encore Sens C13"}));
}

TEST_F(StatementOnServer, AddsWhoseIdentifierTheDriverMakesSendTheTextsOfAFreshWriter) {
    // Adds one after the other whose identifier the driver makes (a query of its own before each
    // INSERT), the writer's INSERT taken again each time: the identifier made, a NULL among the values
    // and an identifier the program gives in between each reach the text a statement made for that
    // add alone writes, and the server holds the rows asked for.
    CNAError clError;
    ASSERT_EQ(m_pclAccess->bQCreation(L"", 1, &clError), 1) << pgntest::sDump(clError).c_str();
    constexpr auto knNoLock = static_cast<eNA_LOCKTYPE>(0);
    // Unlike the adds numbered by the server, IDClient is in the column list, since its value is
    // known before the INSERT is sent.
    const std::string sInsert =
        "INSERT INTO \"golden_client\" (\"IDClient\",\"Nom\",\"Ville\",\"Code\") VALUES ( ";
    const std::string sReturning = " ) RETURNING \"IDClient\"";
    // The expected numbers follow the rows stored: 1, 2, 3, then the given 40, then 41 and 42.
    struct {
        const char* pszNom;
        const char* pszVille;
        const char* pszCode;
        int64_t nGivenId;  // 0: the driver's
        std::string sExpected;
    } const aSteps[] = {
        {"Martin", "Paris", "C1", 0, sInsert + "1 , 'Martin' , 'Paris' , 'C1'" + sReturning},
        {"O'Brien", nullptr, "C2", 0, sInsert + "2 , 'O''Brien' , NULL , 'C2'" + sReturning},
        {"Durand", "Lyon", "C3", 0, sInsert + "3 , 'Durand' , 'Lyon' , 'C3'" + sReturning},
        {"Donne", "Brest", "C4", 40, sInsert + "40 , 'Donne' , 'Brest' , 'C4'" + sReturning},
        {"Suivant", "", "C5", 0, sInsert + "41 , 'Suivant' , '' , 'C5'" + sReturning},
        {"Dernier", "Pau", "C6", 0, sInsert + "42 , 'Dernier' , 'Pau' , 'C6'" + sReturning},
    };
    for (const auto& stStep : aSteps) {
        SCOPED_TRACE(stStep.sExpected);
        if (stStep.nGivenId != 0) {
            ASSERT_TRUE(bSet(L"IDClient", pgntest::clFixed(VG_I8, stStep.nGivenId)));
        }
        ASSERT_TRUE(bSet(L"Nom", pgntest::clTextA(stStep.pszNom)));
        ASSERT_TRUE(bSet(L"Ville", stStep.pszVille != nullptr ? pgntest::clTextA(stStep.pszVille) : CAny()));
        ASSERT_TRUE(bSet(L"Code", pgntest::clTextA(stStep.pszCode)));
        // One of the two flags is set for each step: the identifier comes from the program or from
        // the driver, not from the column's default.
        const auto eFlags = static_cast<NA_WRITEPARSEFLAGS>(stStep.nGivenId != 0 ? NAWP::IDAUTO_GIVEN
                                                                                 : NAWP::IDAUTO_BY_DRIVER);
        // Building already asks for an identifier, but stores no row, so the add that follows must
        // come to the same number.
        const std::string sFresh = sFreshInsert(eFlags);
        // The fresh build made the identifier into the record: the add must make it again, not find it.
        if (stStep.nGivenId == 0) {
            // 999 is a value no step expects. If the add used what the record holds instead of
            // making the identifier again, 999 would appear in the text sent.
            ASSERT_TRUE(bSet(L"IDClient", pgntest::clFixed(VG_I8, int64_t{999})));
        }

        CNAError clAdd;
        EXPECT_EQ(m_pclAccess->bQAjoute(eFlags, knNoLock, &clAdd), 1) << pgntest::sDump(clAdd).c_str();
        const std::string sSent = sWriterSent();
        EXPECT_EQ(sSent, stStep.sExpected);
        EXPECT_EQ(sSent, sFresh);
    }
    EXPECT_EQ(ClientRows(),
              (std::vector<std::wstring>{L"1 Martin Paris C1", L"2 O'Brien - C2", L"3 Durand Lyon C3",
                                         L"40 Donne Brest C4", L"41 Suivant  C5", L"42 Dernier Pau C6"}));
}

TEST_F(StatementOnServer, AddsOfNumbersDecimalsAndDatesSendTheSameTextsVerbAfterVerb) {
    // One writer adds row after row of an integer, a decimal, a date and a text, with NULLs between
    // values: each text is the one a fresh statement writes, and the server stores what it says.
    CNAError clError;
    auto* pclFile = new tavrin::CRuntimeDataSourceDescription(L"GoldenMesure", L"golden_mesure");
    // One item for each kind of literal: a number, a decimal, a date and a text. A file of its
    // own, since golden_client has neither decimal nor date.
    const struct {
        const wchar_t* pszName;
        eNA_ITEMTYPE eType;
        int nSize;
    } aItems[] = {{L"IDMesure", NA_IT_IDAUTO, 8},
                  {L"Qte", NA_IT_I4, 4},
                  {L"Prix", NA_IT_DECIMAL, 18},
                  {L"Jour", NA_IT_DATE8, 9},
                  {L"Nom", NA_IT_TEXTE, 21}};
    // Offsets add up the sizes: 0, 8, 12, 30, 39.
    int nOffset = 0;
    for (int i = 0; i < 5; ++i) {
        auto* pclItem =
            new tavrin::CRuntimeItemDescription(aItems[i].pszName, aItems[i].eType, aItems[i].nSize);
        if (i == 0) {
            STKey stPrimary;
            stPrimary.bKey = stPrimary.bUnique = stPrimary.bPrimary = true;
            pclItem->SetKey(stPrimary, 0);
        }
        // Eight digits before the point and two after it, so 99999999.99 is the largest value and
        // literals have two decimals.
        if (aItems[i].eType == NA_IT_DECIMAL) pclItem->SetParts(8, 2);
        pclItem->SetNullAllowed(i != 0);
        pclItem->SetPhysicalIndice(i);
        pclItem->SetOffset(nOffset);
        nOffset += aItems[i].nSize;
        pclFile->AddItem(pclItem);
        pclItem->nExternalRelease();
    }
    // The fixture does not know this table: it is dropped here in case an earlier run left it, and
    // again at the end.
    ASSERT_TRUE(bRun(L"DROP TABLE IF EXISTS golden_mesure"));
    auto* pclAccess = new CPSQLDataAccess(pclFile, m_pclConnection->pcl(), &clError);
    pclAccess->AddRef();
    ASSERT_EQ(pclAccess->bQCreation(L"", 1, &clError), 1) << pgntest::sDump(clError).c_str();
    // Hides the fixture's pclRecord(), which gives the record of golden_client. bSet and sValue
    // work on that one, so this test has its own Set.
    CNARecord* pclRecord = pclAccess->pclGetCurrentRecordNoRef();
    const auto Set = [&](const wchar_t* pszItem, const char* pszValue) {
        CNAColumn* pcl = pclRecord->pclGetColumnNoRef(pszItem);
        CNAError clSet;
        // A null pointer sets NULL explicitly, while "" is set as a value; for the date the two
        // take different paths to the same NULL in the text.
        if (pszValue == nullptr) return pcl != nullptr && pcl->bSetValueNULL(&clSet) == 1;
        const CAny cl = pgntest::clTextA(pszValue);
        return pcl != nullptr && pcl->bSetValue(&cl, 0, &clSet) == 1;
    };
    const auto Text = [&](CNAStatement* pclStatement, CNACommand* pclCommand) {
        // Leaves the command built, ready for the statement to execute. When the build fails its
        // error becomes the text, which matches no expected INSERT.
        if (pclStatement->bBuildQuery(static_cast<eNAQUERYTYPE>(3), pclCommand, knNoFlags, &clError) != 1)
            return "not built: " + sNarrow(pgntest::sDump(clError));
        return std::string(
            pclCommand->pszGetFormatedSQLA(static_cast<CNACommand::ePARAMTYPECONV>(0), &clError));
    };

    // Each add's values as the runtime sets them, and the VALUES list they must give.
    struct STAdd {
        const char* pszQte;
        const char* pszPrix;
        const char* pszJour;
        const char* pszNom;
        // Just the values between the parentheses; the test adds the rest of the INSERT around
        // them.
        const char* pszValues;
    };
    // Limits and changes of form: the smallest and largest 32-bit integer, the largest decimal in
    // both signs, the first and last date of years 1 to 9999, and a row of NULLs between defined
    // rows. Decimals are filled to two places, 12.5 to 12.50, and rounded, 1.005 to 1.01.
    const STAdd aRows[] = {
        {"12", "12.5", "20240229", "a", "12 , 12.50 , '2024-02-29' , 'a'"},
        {"-7", "-0.05", "19991231", "b", "-7 , -0.05 , '1999-12-31' , 'b'"},
        {nullptr, nullptr, nullptr, nullptr, "NULL , NULL , NULL , NULL"},
        {"0", "0", "00010101", "", "0 , 0.00 , '0001-01-01' , ''"},
        {"2147483647", "99999999.99", "99991231", "d'e", "2147483647 , 99999999.99 , '9999-12-31' , 'd''e'"},
        {"-2147483648", "-99999999.99", "20000101", nullptr,
         "-2147483648 , -99999999.99 , '2000-01-01' , NULL"},
        {"5", "1.005", "20240101", "f", "5 , 1.01 , '2024-01-01' , 'f'"}};
    CNAStatement* pclWriter = pclAccess->pclAllocStatement();
    ASSERT_NE(pclWriter, nullptr);
    pclWriter->AddRef();
    for (const auto& stRow : aRows) {
        ASSERT_TRUE(Set(L"Qte", stRow.pszQte) && Set(L"Prix", stRow.pszPrix) && Set(L"Jour", stRow.pszJour) &&
                    Set(L"Nom", stRow.pszNom))
            << stRow.pszValues;
        CNAStatement* pclFresh = pclAccess->pclAllocStatement();
        ASSERT_NE(pclFresh, nullptr);
        pclFresh->AddRef();
        CNACommand* pclFreshCommand = pclAccess->pclAllocCommand(&clError);
        pclFreshCommand->AddRef();
        // Built but not executed: the writer then builds from the same record, and its INSERT is
        // the one that stores the row.
        const std::string sFresh = Text(pclFresh, pclFreshCommand);
        pclFreshCommand->nRelease();
        pclFresh->nRelease();

        CNACommand* pclCommand = pclAccess->pclAllocCommand(&clError);
        pclCommand->AddRef();
        const std::string sText = Text(pclWriter, pclCommand);
        EXPECT_EQ(sText, "INSERT INTO \"golden_mesure\" (\"Qte\",\"Prix\",\"Jour\",\"Nom\") VALUES ( " +
                             std::string(stRow.pszValues) + " ) RETURNING \"IDMesure\"");
        EXPECT_EQ(sText, sFresh);
        ASSERT_EQ(pclWriter->bExecute(knNoFlags, CNAStatement::NA_ST_DIRECT, &clError), 1)
            << pgntest::sDump(clError).c_str();
        // Takes the returned identifier into the record before the next row is set, as after the
        // other adds made by hand.
        ASSERT_EQ(pclWriter->bUpdateRecordAfterInsert(static_cast<eNAQUERYTYPE>(3), 0, &clError), 1);
        pclCommand->nRelease();
    }
    pclWriter->nRelease();
    // concat_ws leaves out NULL arguments, so coalesce puts '-' in their place and the columns
    // stay countable. The fourth row ends in a blank because its name is empty and not NULL.
    EXPECT_EQ(
        Rows(L"SELECT concat_ws(' ', \"IDMesure\", coalesce(\"Qte\"::text, '-'), coalesce(\"Prix\"::text, "
             L"'-'), coalesce(\"Jour\"::text, '-'), coalesce(\"Nom\", '-')) FROM golden_mesure ORDER BY "
             L"\"IDMesure\""),
        (std::vector<std::wstring>{L"1 12 12.50 2024-02-29 a", L"2 -7 -0.05 1999-12-31 b", L"3 - - - -",
                                   L"4 0 0.00 0001-01-01 ", L"5 2147483647 99999999.99 9999-12-31 d'e",
                                   L"6 -2147483648 -99999999.99 2000-01-01 -", L"7 5 1.01 2024-01-01 f"}));

    // The same columns added through the data access: the INSERT of the add before is taken again,
    // across values that are defined, NULL, and an empty date that stands for NULL, one after another,
    // and literals that change length, hold quotes, a backslash or a character beyond ASCII.
    const STAdd aAdds[] = {
        {"1", "1", "20240102", "g", "1 , 1.00 , '2024-01-02' , 'g'"},
        {"2", "1", "", "g", "2 , 1.00 , NULL , 'g'"},
        {nullptr, "1", "20240103", "g", "NULL , 1.00 , '2024-01-03' , 'g'"},
        {"4", "1", "", "g", "4 , 1.00 , NULL , 'g'"},
        {"5", "1", "20240105", "g", "5 , 1.00 , '2024-01-05' , 'g'"},
        {"123456", "-0.5", "20240106", "O'Neil \\ x", "123456 , -0.50 , '2024-01-06' , E'O''Neil \\\\ x'"},
        {"7", nullptr, "20240107", "Apr\xe8s", "7 , NULL , '2024-01-07' , 'Apr\xc3\xa8s'"},
        {"8", "99999999.99", "", nullptr, "8 , 99999999.99 , NULL , NULL"},
        {nullptr, "2", "20240109", "", "NULL , 2.00 , '2024-01-09' , ''"},
        // A text after the empty one, a trailing blank, and a text that grows then shrinks where the
        // parameter keeps its buffer.
        {"-9", "0.1", "20240110", "ab ", "-9 , 0.10 , '2024-01-10' , 'ab '"},
        {"11", "10", "20240111", "Quite a long name", "11 , 10.00 , '2024-01-11' , 'Quite a long name'"},
        {"12", "10", "20240112", "z", "12 , 10.00 , '2024-01-12' , 'z'"},
    };
    // These adds go through bQAjoute and the data access's own writer instead of a statement made
    // by the test.
    for (const auto& stAdd : aAdds) {
        ASSERT_TRUE(Set(L"Qte", stAdd.pszQte) && Set(L"Prix", stAdd.pszPrix) && Set(L"Jour", stAdd.pszJour) &&
                    Set(L"Nom", stAdd.pszNom))
            << stAdd.pszValues;
        CNAError clAdd;
        ASSERT_EQ(pclAccess->bQAjoute(knNoFlags, static_cast<eNA_LOCKTYPE>(0), &clAdd), 1)
            << pgntest::sDump(clAdd).c_str();
        // Asked for after the add, and not referenced, so there is nothing to release.
        CNAStatement* pclSent = pclAccess->pclGetWriteStatementNoRef();
        ASSERT_NE(pclSent, nullptr);
        ASSERT_NE(pclSent->pclGetCommandNoRef(), nullptr);
        EXPECT_EQ(std::string(pclSent->pclGetCommandNoRef()->pszGetFormatedSQLA(
                      static_cast<CNACommand::ePARAMTYPECONV>(0), &clError)),
                  "INSERT INTO \"golden_mesure\" (\"Qte\",\"Prix\",\"Jour\",\"Nom\") VALUES ( " +
                      std::string(stAdd.pszValues) + " ) RETURNING \"IDMesure\"");
        // The empty date is no value of the record any more; the other columns are.
        CNAColumn* pclJour = pclRecord->pclGetColumnNoRef(L"Jour");
        CNAColumn* pclNom = pclRecord->pclGetColumnNoRef(L"Nom");
        // The first character can be read without a null check because each row of aAdds gives a
        // date text, possibly empty. An empty one must leave the column without a value.
        EXPECT_EQ(pclJour->bValueDefined(&clError), stAdd.pszJour[0] != 0 ? 1 : 0);
        // A name set to NULL is passed over. An empty name is checked like the others: unlike the
        // empty date, it still counts as a value.
        if (stAdd.pszNom != nullptr) {
            EXPECT_EQ(pclNom->bValueDefined(&clError), 1);
        }
    }
    // The first part stored seven rows, identifiers 1 to 7, so the twelve adds are those above 7.
    EXPECT_EQ(Rows(L"SELECT concat_ws(' ', coalesce(\"Qte\"::text, '-'), coalesce(\"Jour\"::text, '-')) "
                   L"FROM golden_mesure WHERE \"IDMesure\" > 7 ORDER BY \"IDMesure\""),
              (std::vector<std::wstring>{L"1 2024-01-02", L"2 -", L"- 2024-01-03", L"4 -", L"5 2024-01-05",
                                         L"123456 2024-01-06", L"7 2024-01-07", L"8 -", L"- 2024-01-09",
                                         L"-9 2024-01-10", L"11 2024-01-11", L"12 2024-01-12"}));
    // The bar as separator makes an empty name ("2.00|") and a trailing blank ("0.10|ab ")
    // visible.
    EXPECT_EQ(Rows(L"SELECT concat_ws('|', coalesce(\"Prix\"::text, '-'), coalesce(\"Nom\", '-')) "
                   L"FROM golden_mesure WHERE \"IDMesure\" > 7 ORDER BY \"IDMesure\""),
              (std::vector<std::wstring>{L"1.00|g", L"1.00|g", L"1.00|g", L"1.00|g", L"1.00|g",
                                         L"-0.50|O'Neil \\ x", L"-|Apr\u00e8s", L"99999999.99|-", L"2.00|",
                                         L"0.10|ab ", L"10.00|Quite a long name", L"10.00|z"}));
    // Closed and released before the table is dropped through the fixture's connection.
    pclAccess->bQFerme(nullptr);
    pclAccess->nRelease();
    pclFile->nExternalRelease();
    bRun(L"DROP TABLE IF EXISTS golden_mesure");
}
