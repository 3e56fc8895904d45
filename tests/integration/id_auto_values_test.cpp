// Automatic identifiers emulated by SQL on the test server: the next value is the largest stored
// value plus one, the current value that largest value.
#include <gtest/gtest.h>

#include <string>

#include "access/id_auto.h"
#include "access/record.h"
#include "host/runtime/runtime_description.h"
#include "postgresql/psql_data_access.h"
#include "postgresql/psql_statement_sql.h"
#include "psql_test_server.h"
#include "statement/na_column.h"
#include "values/any.h"

namespace {

// Checks the next and largest identifier values computed by SQL against a real table whose content
// the tests control. SetUp connects, creates the table, then builds the file description, the data
// access and its current record in that order, because each step uses the one before. The tests
// change the table through bRun, on the same connection the queries use, and sValues folds both
// answers into one string to compare.
class IdAutoValues : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp at once, so the pointers below stay null; TearDown still
        // runs and has to cope with that.
        if (!pgntest::bHasServer()) GTEST_SKIP() << "run the integration tests through scripts/test.sh";
        m_clDriver.Start();
        CNAError clError;
        ASSERT_EQ(m_clConnection->bOpen(&clError), 1) << pgntest::sDump(clError).c_str();
        ASSERT_TRUE(bRun(L"DROP TABLE IF EXISTS ida_t"));
        ASSERT_TRUE(bRun(L"CREATE TABLE ida_t (id bigint, n int)"));
        m_pclFile = new tavrin::CRuntimeDataSourceDescription(L"Ida", L"ida_t");
        auto* pclItem = new tavrin::CRuntimeItemDescription(L"id", NA_IT_IDAUTO, 8);
        pclItem->SetKey({.bKey = true, .bUnique = true}, 0);
        pclItem->SetPhysicalIndice(0);
        m_pclFile->AddItem(pclItem);
        pclItem->nExternalRelease();
        m_pclAccess = new CPSQLDataAccess(m_pclFile, m_clConnection.pcl(), &clError);
        m_pclAccess->AddRef();
        // The current record has to exist before the next line can take the column from it.
        ASSERT_EQ(m_pclAccess->_bInitCurrentRecord(&clError), 1) << pgntest::sDump(clError).c_str();
        m_pclColumn = m_pclAccess->pclGetCurrentRecordNoRef()->pclGetColumnNoRef(L"id");
        m_pclIDAuto = new CNAIDAuto;
        m_pclIDAuto->AddRef();
    }
    void TearDown() override {
        // Released in the reverse order of creation; the null tests cover a SetUp that stopped
        // early.
        if (m_pclIDAuto != nullptr) m_pclIDAuto->nRelease();
        if (m_pclAccess != nullptr) m_pclAccess->nRelease();
        if (m_pclFile != nullptr) m_pclFile->nExternalRelease();
        if (pgntest::bHasServer()) bRun(L"DROP TABLE IF EXISTS ida_t");
        m_clDriver.Stop();
    }
    bool bRun(const wchar_t* pszSQL) {
        auto* pcl = new CPSQLStatementSQL(m_clConnection.pcl());
        pcl->AddRef();
        CNAError clError;
        // Only a return of 1 counts as success; the error's details stay here and the caller sees
        // just false.
        const bool b =
            pcl->bExecuteDirect(pszSQL, nullptr, static_cast<NA_WRITEPARSEFLAGS>(0), &clError) == 1;
        pcl->nRelease();
        return b;
    }
    // Both values as text ("NULL" for NULL), with the type of the next value.
    std::wstring sValues() {
        CAny clNext;
        CAny clMax;
        CNAError clError;
        // A failure becomes part of the text, so the comparison in the test prints the error.
        if (!m_pclIDAuto->bGetNextValue(m_pclAccess, m_pclColumn, &clError, &clNext))
            return L"(next failed: " + pgntest::sDump(clError) + L")";
        if (!m_pclIDAuto->bGetMaxCurrentValue(m_pclAccess, m_pclColumn, &clError, &clMax))
            return L"(max failed: " + pgntest::sDump(clError) + L")";
        return pgntest::sTexte(clNext) + L"/" + (clMax.bEstNull() ? L"NULL" : pgntest::sTexte(clMax)) +
               (clNext.nGetType() == VG_I8 ? L" i8" : L" other");
    }

    pgntest::CTestDriver m_clDriver;
    pgntest::CTestConnection m_clConnection;
    tavrin::CRuntimeDataSourceDescription* m_pclFile = nullptr;
    CPSQLDataAccess* m_pclAccess = nullptr;
    CNAColumn* m_pclColumn = nullptr;
    CNAIDAuto* m_pclIDAuto = nullptr;
};

TEST_F(IdAutoValues, NextAndCurrentFollowTheTable) {
    // An empty table: the first identifier, and no current one.
    EXPECT_EQ(sValues(), L"1/NULL i8");
    // MAX ignores the NULL identifier, so the largest is 41 and the next 41 + 1 = 42.
    ASSERT_TRUE(bRun(L"INSERT INTO ida_t VALUES (7, 1), (41, 2), (NULL, 3)"));
    EXPECT_EQ(sValues(), L"42/41 i8");
    // Nothing is kept between calls: the next call sees the table as it is then.
    ASSERT_TRUE(bRun(L"INSERT INTO ida_t VALUES (5000000000, 4)"));
    // 5000000000 does not fit in 32 bits, so a value cut to an int anywhere on the way would show
    // here.
    EXPECT_EQ(sValues(), L"5000000001/5000000000 i8");
}

TEST_F(IdAutoValues, AFailedQueryNamesTheItem) {
    // The access and column built by SetUp remain, so the failure comes from the server when the
    // query runs.
    ASSERT_TRUE(bRun(L"DROP TABLE ida_t"));
    CAny clNext;
    CNAError clError;
    EXPECT_EQ(m_pclIDAuto->bGetNextValue(m_pclAccess, m_pclColumn, &clError, &clNext), 0);
    const std::wstring s = pgntest::sDump(clError);
    // The message carries the description's names, id and Ida, rather than the table name ida_t.
    EXPECT_NE(s.find(L"identifiant automatique <id> du fichier <Ida>"), std::wstring::npos) << s;
    // 42P01 is PostgreSQL's SQLSTATE for an undefined table.
    EXPECT_NE(s.find(L"42P01"), std::wstring::npos) << s;
}

}  // namespace
