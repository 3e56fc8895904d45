// The SQL driver: statements run through the back end's statement factory, the answers for
// statement and connection numbers it does not know, and the catalogue-list pieces it builds.
#include <gtest/gtest.h>

#include <string>

#include "connection_fixture.h"
#include "driver/driver_sql.h"
#include "driver/na_error.h"
#include "host/runtime/runtime_description.h"
#include "statement/item_type.h"
#include "statement/statement_sql.h"
#include "toolkit/string_concat.h"
#include "toolkit/string_concat_aw.h"
#include "values/any_helpers.h"

namespace {

// A statement of a back end that answers as told and says when it goes.
class CTestStatement final : public CNAStatementSQL {
public:
    // nRows -1: the answer of a command, which has no rows.
    CTestStatement(int nColumns, int64_t nRows, bool bSucceeds, bool* pbDetruit)
        : CNAStatementSQL(nullptr),
          m_nColumns(nColumns),
          m_nRows(nRows),
          m_bSucceeds(bSucceeds),
          m_pbDetruit(pbDetruit) {}
    // Writes through a pointer to the driver's m_bDetruit, so the driver object must outlive the
    // statement. A null pointer turns the reporting off.
    ~CTestStatement() override {
        if (m_pbDetruit != nullptr) *m_pbDetruit = true;
    }
    // Plays back the outcome chosen at construction instead of reaching a server. The column and
    // row counts set here are what bExecute has to go by when it keeps or drops the statement.
    int bExecuteDirect(const wchar_t* pszSQL, CTabValParser*, NA_WRITEPARSEFLAGS,
                       CNAError* pclError) override {
        m_sSQL = pszSQL != nullptr ? pszSQL : L"";
        // The counts stay untouched on failure. The error carries id 30, which the test later
        // reads back through the caller's CNAError.
        if (!m_bSucceeds) {
            CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, 50, 1, nullptr, nullptr, nullptr, 30,
                                   L"t");
            return 0;
        }
        m_nNbColumn = m_nColumns;
        m_llNbRow = m_nRows;
        return 1;
    }
    // The last text received; a null text is recorded as an empty one.
    std::wstring m_sSQL;

private:
    int m_nColumns;
    int64_t m_nRows;
    bool m_bSucceeds;
    bool* m_pbDetruit;
};

// A driver whose factory hands out scripted statements. A test sets the fields first, calls
// bExecute, then looks at m_pclLast and m_bDetruit to learn what became of the statement.
class CTestDriverSQL final : public CNADriverSQL {
public:
    CTestDriverSQL() : CNADriverSQL(nullptr) {}
    // The settings are copied into the statement at this moment, so changing m_nColumns or m_nRows
    // afterwards affects the next statement and not the one already made.
    CNAStatementSQL* pclAllocStatementSQL(CNAConnectionDescription*, CNAError*) override {
        if (!m_bFactory) return nullptr;
        m_pclLast = new CTestStatement(m_nColumns, m_nRows, m_bSucceeds, &m_bDetruit);
        // Cleared for the new statement, so a later true means that this one was destroyed. One
        // flag serves them in turn: an earlier statement still alive here would set it too when it
        // goes.
        m_bDetruit = false;
        return m_pclLast;
    }
    bool m_bFactory = true;
    // With the defaults, 0 columns and -1 rows, a statement answers as a command does.
    int m_nColumns = 0;
    int64_t m_nRows = -1;
    bool m_bSucceeds = true;
    bool m_bDetruit = false;
    // Not owned. It dangles once the statement is destroyed, so it may be followed only while the
    // statement lives. Null means that the factory has made nothing yet.
    CTestStatement* m_pclLast = nullptr;
};

TEST(DriverSQL, ExecutingKeepsOnlyStatementsWithRows) {
    CTestDriverSQL cl;
    // A non-null marker that is never dereferenced; bExecute has to overwrite it.
    CNAStatementSQL* pclStatement = reinterpret_cast<CNAStatementSQL*>(1);

    // A result with columns stays with the caller's reference.
    cl.m_nColumns = 2;
    // Two columns and no row: an empty result set is still a result, so the statement must be
    // kept.
    cl.m_nRows = 0;
    CNAError clError;
    ASSERT_EQ(cl.bExecute(&clError, &pclStatement, nullptr, L"SELECT 1, 2", nullptr, 0), 1);
    ASSERT_EQ(pclStatement, cl.m_pclLast);
    // The count of 1 is the caller's reference alone, which is why the single nRelease below
    // destroys the statement and sets the flag.
    EXPECT_EQ(pclStatement->nGetRefCount(), 1);
    EXPECT_EQ(cl.m_pclLast->m_sSQL, L"SELECT 1, 2");
    pclStatement->nRelease();
    EXPECT_TRUE(cl.m_bDetruit);

    // Rows without columns (SELECT * of a table without columns) are a result all the same.
    cl.m_nColumns = 0;
    cl.m_nRows = 2;
    ASSERT_EQ(cl.bExecute(&clError, &pclStatement, nullptr, L"SELECT * FROM t", nullptr, 0), 1);
    ASSERT_EQ(pclStatement, cl.m_pclLast);
    EXPECT_EQ(pclStatement->llGetNbRow(), 2);
    pclStatement->nRelease();
    EXPECT_TRUE(cl.m_bDetruit);

    // A command's answer: success, no statement, nothing left alive.
    cl.m_nRows = -1;
    // pclStatement still holds the address released above. Had bExecute left it alone on success
    // without rows, the caller would be holding a dead pointer.
    ASSERT_EQ(cl.bExecute(&clError, &pclStatement, nullptr, L"DELETE FROM t", nullptr, 0), 1);
    EXPECT_EQ(pclStatement, nullptr);
    EXPECT_TRUE(cl.m_bDetruit);

    // A failing execution leaves the error and destroys the statement.
    cl.m_bSucceeds = false;
    // Here the statement is created and then fails, unlike the factory case below, where none
    // exists. Both must end with 0 and a null statement.
    EXPECT_EQ(cl.bExecute(&clError, &pclStatement, nullptr, L"SELECT x", nullptr, 0), 0);
    EXPECT_EQ(pclStatement, nullptr);
    EXPECT_TRUE(cl.m_bDetruit);
    EXPECT_EQ(clError.dwGetErrorId(), 30u);

    // No statement from the factory: failure.
    cl.m_bFactory = false;
    // The marker is set again because the previous call left the pointer null, which would hide a
    // missing write. The null error argument shows that a failure needs no error object to report
    // into.
    pclStatement = reinterpret_cast<CNAStatementSQL*>(1);
    EXPECT_EQ(cl.bExecute(nullptr, &pclStatement, nullptr, L"SELECT 1", nullptr, 0), 0);
    EXPECT_EQ(pclStatement, nullptr);
}

// What the runtime gets for a statement number that is 0 or unknown, and for the slots that do
// nothing.
TEST(DriverSQL, UnknownNumbers) {
    CTestDriverSQL cl;
    // 0 and 12345 must be answered alike, since this driver has executed nothing and holds no
    // statement under either number.
    for (const int nStatement : {0, 12345}) {
        INAError* piError = nullptr;
        // Starts at -1 so that the 0 expected below can only come from the call.
        int nCount = -1;
        EXPECT_EQ(cl.bGetColumnNbr(&nCount, 1, nStatement, 0, piError), 1);
        EXPECT_EQ(nCount, 0);
        EXPECT_EQ(cl.bFetch(1, nStatement, 0, piError), 0);
        EXPECT_EQ(piError, nullptr) << "the end of the data is not an error";
        EXPECT_EQ(cl.bFreeStmt(1, nStatement, 0, piError), 1);
        EXPECT_EQ(piError, nullptr);

        CAny clValue;
        // Unlike bFetch, reading a value hands out an error object on failure, though its id is 0.
        // A caller must therefore look at the returned 0 and not at the id.
        EXPECT_EQ(cl.bGetValue(&clValue, 1, nStatement, 1, 0, piError), 0);
        ASSERT_NE(piError, nullptr) << "an error object without an error";
        EXPECT_EQ(piError->dwGetErrorId(), 0u);
        INAError* piPrevious = piError;
        EXPECT_EQ(cl.bGetRow(&clValue, 1, nStatement, L",", 0, 0, piError), 0);
        // The old address serves for comparison only. The two can be relied on to differ only if
        // the new object is made before the old one is freed.
        EXPECT_NE(piError, piPrevious);  // the previous one was released
        EXPECT_EQ(cl.bGetColumnName(&clValue, 1, nStatement, 1, 0, piError), 0);
        EXPECT_EQ(cl.bGetBLOBValue(&clValue, 1, nStatement, 1, 0, piError), 0);
        EXPECT_EQ(cl.piGetTableDesc(1, nStatement, 0, piError), nullptr);
        EXPECT_EQ(piError->dwGetErrorId(), 0u);
        // piError is local to the loop body, so the last error handed out has to be released
        // before the next round.
        piError->Release();
    }

    // Connections the driver does not know.
    INAError* piError = nullptr;
    // Closing an unknown connection counts as done: 1 and no error object.
    EXPECT_EQ(cl.bCloseConnection(777, piError), 1);
    EXPECT_EQ(piError, nullptr);
    int nStatement = -1;
    EXPECT_EQ(cl.bExecute(&nStatement, 777, L"SELECT 1", nullptr, 0, piError), 0);
    ASSERT_NE(piError, nullptr);
    EXPECT_EQ(piError->eGetErrorType(), NA_ERRORTYPE_NONE);
    piError->Release();
    // Back to null after the release, so the four calls that follow can be seen to fail without
    // handing out an error. bTrsBegin, after them, does hand one out.
    piError = nullptr;
    CAny clList;
    EXPECT_EQ(cl.bGetTableList(&clList, 777, L"", 1, piError), 0);
    EXPECT_EQ(cl.bSQLBloqueTable(777, L"t", 0, piError), 0);
    EXPECT_EQ(cl.bSQLBloqueRequete(777, L"SELECT 1", 0, piError), 0);
    EXPECT_EQ(cl.piGetTableDesc(777, L"t", 0, piError), nullptr);
    EXPECT_EQ(piError, nullptr);
    EXPECT_EQ(cl.bTrsBegin(nullptr, 777, 0, piError), 0);
    ASSERT_NE(piError, nullptr);
    piError->Release();

    EXPECT_EQ(cl.nGetVersion(), 4);
    EXPECT_EQ(cl.nGetCompatSince(), 2);
    EXPECT_EQ(cl.piGetInterface(1), nullptr);
    EXPECT_EQ(cl.bLoadNativeDll(nullptr, 0), 1);
    EXPECT_EQ(cl.bFreeNativeDll(nullptr, 0), 1);
    EXPECT_EQ(cl.pReservedFct3(nullptr), nullptr);
}

// Returns a copy, because the text buffer ends with this function.
std::wstring sTexte(const CAny& cl) {
    CXYString<wchar_t> clTexte;
    cl.__nFillString(clTexte, nullptr);
    return clTexte.pszGet();
}

TEST(DriverSQL, ListPiecesWithoutTheServer) {
    CTestDriverSQL cl;
    struct {
        // Bit 0x1 asks for base tables, 0x2 for views and 0x4 for system tables. The text follows
        // a fixed order, not the bit order: 0x7 gives base, system, then view.
        unsigned nFlags;
        const wchar_t* pszFilter;
        const wchar_t* pszExpected;
    } const astCases[] = {
        {0x3, L"", L"TABLE_TYPE='BASE TABLE' OR TABLE_TYPE='VIEW'"},
        {0x7, nullptr, L"TABLE_TYPE='BASE TABLE' OR TABLE_TYPE='SYSTEM TABLE' OR TABLE_TYPE='VIEW'"},
        {0x2, L"AND TABLE_NAME LIKE 'a%'", L"TABLE_TYPE='VIEW' AND TABLE_NAME LIKE 'a%'"},
        {0x0, L"x", L" x"},
    };
    for (const auto& st : astCases) {
        CXYStringConcat<wchar_t> clFilter;
        // The caller's filter is added as it stands after one space, even when no kind comes
        // before it: flags 0x0 with "x" give " x". A null or empty filter adds nothing, not even
        // the space.
        cl._GetTableList_GetFilter(&clFilter, st.pszFilter, st.nFlags);
        EXPECT_STREQ(clFilter.pszGet(), st.pszExpected) << st.nFlags;
    }

    // Without a kind of table asked for, the list is empty and nothing reaches the server.
    CAny clList = pgntest::clTexte(L"avant");
    // The value is emptied first, so the text type checked below has to come from the call.
    clList.SetNull();
    // 0x10 has none of the bits 0x1, 0x2 and 0x4. The cast selects the overload taking a
    // connection description instead of a connection number, and the null shows that this path
    // does without a connection.
    EXPECT_EQ(cl.bGetTableList(&clList, static_cast<CNAConnectionDescription*>(nullptr), L"", 0x10, nullptr),
              1);
    EXPECT_EQ(clList.wGetType(), VG_DSTRW);
    EXPECT_EQ(sTexte(clList), L"");
    // Still null: the factory was not called, so no statement was run.
    EXPECT_EQ(cl.m_pclLast, nullptr);

    INAError* piError = nullptr;
    clList = pgntest::clTexte(L"avant");
    EXPECT_EQ(cl.bGetColumnTypeList(&clList, 0, 0, piError), 1);
    EXPECT_EQ(clList.wGetType(), VG_DSTRW);
    EXPECT_EQ(sTexte(clList), L"");
}

// The schema of a database's table list is a literal written after the query built so far: the
// query keeps its beginning, and the name cannot end the literal.
TEST(DriverSQL, SchemaTableListQueryKeepsItsTextAroundTheLiteral) {
    CTestDriverSQL cl;
    pgntest::CDescriptionHote hote;
    pgntest::CTestConnexion clConnexion(L"id", hote.pi());
    // The connection is set up as PostgreSQL, whose E'...' literals appear in the second case.
    // There o'x\y becomes E'o''x\\y': the quote is doubled, and the backslash brings the E prefix
    // and is doubled too.
    clConnexion.SetPostgreSQL(15);
    struct {
        unsigned nFlags;
        const wchar_t* pszSchema;
        const wchar_t* pszExpected;
    } const astCases[] = {
        {0x1, L"public",
         L"SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE='BASE TABLE' AND TABLE_SCHEMA = "
         L"'public' ORDER BY TABLE_NAME"},
        {0x0, L"o'x\\y",
         L"SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = E'o''x\\\\y' ORDER BY "
         L"TABLE_NAME"},
    };
    for (const auto& st : astCases) {
        // A new buffer for each case, since the query is built up by appending. With flags 0x0 the
        // type condition and its AND both disappear, leaving the schema condition directly after
        // WHERE.
        CTStringConcatAW clQuery(CTStringConcatAW::CODEPAGE_UNICODE, 65001);
        ASSERT_EQ(cl._bGetDatabaseTableListQuery(&clQuery, st.pszSchema, &clConnexion, st.nFlags, nullptr),
                  1);
        EXPECT_STREQ(clQuery.pszGetW(), st.pszExpected) << st.pszSchema;
    }
}

// Foreign keys read from a CREATE TABLE text: one line per constraint, the rules as codes with the
// detailed flag, and column lists named by the composite key made of them.
TEST(DriverSQL, LinksFromTheCreateTableText) {
    CTestDriverSQL cl;
    const wchar_t* pszCreate =
        L"CREATE TABLE `commande` (\n"
        L"  `id` int NOT NULL,\n"
        L"  `client` int,\n"
        L"  `pays` char(2), `ville` char(20),\n"
        L"  PRIMARY KEY (`id`),\n"
        L"  CONSTRAINT `fk_client` FOREIGN KEY (`client`) REFERENCES `client` (`id`) ON DELETE CASCADE,\n"
        L"  CONSTRAINT `fk_lieu` FOREIGN KEY (`pays`, `ville`) REFERENCES `lieu` (`pays`, `ville`) ON UPDATE "
        L"SET "
        L"NULL ON DELETE NO ACTION\n"
        L") ENGINE=InnoDB";

    auto* pclDesc = new tavrin::CRuntimeDataSourceDescription(L"commande", L"commande");
    auto* pclPays = new tavrin::CRuntimeItemDescription(L"pays", NA_IT_TEXTE, 3);
    auto* pclVille = new tavrin::CRuntimeItemDescription(L"ville", NA_IT_TEXTE, 21);
    auto* pclCle = new tavrin::CRuntimeItemDescription(L"PaysVille", NA_IT_BINAIRE, 24);
    // The key is made of pays, then ville. This order is what the column list of a constraint is
    // compared with.
    pclCle->SetKey({.bKey = true, .bDuplicates = true, .bComposed = true}, 0);
    pclCle->AddComponent(pclPays);
    pclCle->AddComponent(pclVille);
    for (tavrin::CRuntimeItemDescription* pcl : {pclPays, pclVille, pclCle}) {
        pclDesc->AddItem(pcl);
        // Gives up the creator's reference once the description has the item; the extraction below
        // reaches the items through pclDesc.
        pcl->nExternalRelease();
    }

    CXYStringConcat<wchar_t> clOut;
    // Flag 0x20 adds the two rule codes at the end of each line. For fk_lieu the local columns
    // pays and ville become the key name PaysVille, while the referenced columns stay a list.
    // Lines are separated by CR LF, with none after the last.
    ASSERT_EQ(
        cl._bExtraitLink_FromShowCreateTable(&clOut, pszCreate, L"commande", pclDesc, nullptr, 0x20, nullptr),
        1);
    EXPECT_STREQ(clOut.pszGet(),
                 L"fk_client\tclient\tid\t0,N\tcommande\tclient\t0,1\t2021\t2022\r\n"
                 L"fk_lieu\tlieu\tpays,ville\t0,N\tcommande\tPaysVille\t0,1\t2023\t2020");

    CXYStringConcat<wchar_t> clCourt;
    // Without 0x20 each line stops after the second cardinality, 0,1.
    cl._bExtraitLink_FromShowCreateTable(&clCourt, pszCreate, L"commande", pclDesc, nullptr, 0, nullptr);
    EXPECT_STREQ(clCourt.pszGet(),
                 L"fk_client\tclient\tid\t0,N\tcommande\tclient\t0,1\r\n"
                 L"fk_lieu\tlieu\tpays,ville\t0,N\tcommande\tPaysVille\t0,1");

    // Columns in another order than the key's components are not that key.
    CTString clColonnes(L"ville,pays");
    // The list is replaced in place when a key matches and otherwise stays as it was, so the
    // caller can use the text either way.
    cl._bGetNomCleComposee(&clColonnes, L"commande", pclDesc, nullptr, nullptr);
    EXPECT_STREQ(clColonnes.pszGet(), L"ville,pays");
    CTString clTrop(L"pays,ville,id");
    // The first two columns match PaysVille but the third has no counterpart: a key that covers
    // just the start of the list is no match.
    cl._bGetNomCleComposee(&clTrop, L"commande", pclDesc, nullptr, nullptr);
    EXPECT_STREQ(clTrop.pszGet(), L"pays,ville,id");
    pclDesc->nExternalRelease();
}

}  // namespace

namespace {

TEST(DriverSQL, ForeignKeyRulesAndLinkLines) {
    struct {
        const wchar_t* pszRule;
        int nRule;
    } const astRules[] = {{L"CASCADE", 0},     {L"RESTRICT", 1}, {L"SET NULL", 2}, {L"NO ACTION", 3},
                          {L"SET DEFAULT", 4}, {L"cascade", -1}, {L"", -1},        {nullptr, -1}};
    for (const auto& st : astRules) {
        // 99 is no rule code, so -1 is seen to be written. Unknown, lower-case, empty and null
        // texts still return 1; the caller has to test for -1.
        int nRule = 99;
        EXPECT_EQ(CNADriverSQL::_bTextToeSQLForeignKeysRules(st.pszRule, &nRule), 1);
        EXPECT_EQ(nRule, st.nRule) << (st.pszRule ? st.pszRule : L"(null)");
    }

    CXYStringConcat<wchar_t> clOut;
    // With no constraint name given, one is made from the two tables: dbo.commande and client give
    // dbo.commande_client. Rules 0 and 4 come out as the codes 2022 and 2023.
    CNADriverSQL::s_bConcatConstraint(&clOut, L"dbo", L"commande", L"idclient", L"", L"client", L"id", 0, 4,
                                      0x20);
    // Appends to the same buffer, and the separator goes in front of the new line because text is
    // already there. Without 0x20 the rules 3 and -1 leave no trace.
    CNADriverSQL::s_bConcatConstraint(&clOut, L"", L"ligne", L"idcommande", L"", L"commande", L"id", 3, -1,
                                      0);
    EXPECT_STREQ(clOut.pszGet(),
                 L"dbo.commande_client\tdbo.commande\tidclient\t0,N\tclient\tid\t0,1\t2022\t2023\r\n"
                 L"ligne_commande\tligne\tidcommande\t0,N\tcommande\tid\t0,1");
}

}  // namespace
