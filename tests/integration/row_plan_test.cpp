// A result row written into the record by the row plan must leave the record buffer exactly as each
// column's own reading (bSetValueFromDB) leaves it: same slot bytes, same defined bits, same NULL
// states, same answer. Rows of many server types and awkward values are read both ways from the
// server, and the plan is kept across results whose columns change type, so that a plan built for
// an earlier description would show.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "access/record.h"
#include "host/runtime/runtime_description.h"
#include "postgresql/psql_data_access.h"
#include "postgresql/psql_statement_sql.h"
#include "psql_test_server.h"
#include "statement/convert_variant.h"
#include "statement/kq_record.h"
#include "statement/na_column.h"
#include "statement/row_plan.h"
#include "statement/statement.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"

namespace {

constexpr auto knNoFlags = static_cast<NA_WRITEPARSEFLAGS>(0);

struct STFilled {
    int bResult = 0;
    std::vector<unsigned char> vecBlock;
    std::vector<int> vecNull;
    bool operator==(const STFilled&) const = default;
};

struct STItem {
    const wchar_t* pszName;
    eNA_ITEMTYPE eType;
    int nSize;
};

// Id, Nom, Qte, Prix, Jour, Paye, Ville.
const STItem kastItems[] = {{L"Id", NA_IT_I8, 8},       {L"Nom", NA_IT_TEXTE, 11},
                            {L"Qte", NA_IT_I2, 2},      {L"Prix", NA_IT_DECIMAL, 18},
                            {L"Jour", NA_IT_DATE8, 9},  {L"Paye", NA_IT_BOOLEEN, 1},
                            {L"Ville", NA_IT_TEXTE, 41}};

class RowPlanOnServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pgntest::bHasServer()) GTEST_SKIP() << "run the integration tests through scripts/test.sh";
        m_clDriver.Start();
        m_pclConnection = new pgntest::CTestConnection();
        CNAError clError;
        ASSERT_EQ((*m_pclConnection)->bOpen(&clError), 1) << pgntest::sDump(clError).c_str();
        Open(kastItems, std::size(kastItems));
    }
    // The table's record of the items given, in their order, with its statement.
    void Open(const STItem* pstItems, size_t nItems) {
        CNAError clError;
        m_pclFile = new tavrin::CRuntimeDataSourceDescription(L"Plan", L"row_plan");
        int nOffset = 0;
        for (int i = 0; i < static_cast<int>(nItems); ++i) {
            auto* pclItem = new tavrin::CRuntimeItemDescription(pstItems[i].pszName, pstItems[i].eType,
                                                                pstItems[i].nSize);
            if (pstItems[i].eType == NA_IT_DECIMAL) pclItem->SetParts(8, 2);
            pclItem->SetNullAllowed(true);
            pclItem->SetPhysicalIndice(i);
            pclItem->SetOffset(nOffset);
            nOffset += pstItems[i].nSize;
            m_pclFile->AddItem(pclItem);
            pclItem->nExternalRelease();
        }
        m_pclAccess = new CPSQLDataAccess(m_pclFile, m_pclConnection->pcl(), &clError);
        m_pclAccess->AddRef();
        ASSERT_EQ(m_pclAccess->_bInitCurrentRecord(&clError), 1) << pgntest::sDump(clError).c_str();
        m_pclStatement = m_pclAccess->pclAllocStatement();
        ASSERT_NE(m_pclStatement, nullptr);
        m_pclStatement->AddRef();
        ASSERT_NE(m_pclStatement->pclGetStatementSQLNoRef(), nullptr);
        ASSERT_NE(pclRecord(), nullptr);
        ASSERT_EQ(pclRecord()->nGetNbColumn(), static_cast<int>(nItems));
    }
    void Close() {
        if (m_pclStatement != nullptr) m_pclStatement->nRelease();
        if (m_pclAccess != nullptr) {
            m_pclAccess->bQFerme(nullptr);
            m_pclAccess->nRelease();
        }
        if (m_pclFile != nullptr) m_pclFile->nExternalRelease();
        m_pclStatement = nullptr;
        m_pclAccess = nullptr;
        m_pclFile = nullptr;
    }
    void TearDown() override {
        Close();
        delete m_pclConnection;
        m_clDriver.Stop();
    }

    CNARecord* pclRecord() const { return m_pclAccess->pclGetCurrentRecordNoRef(); }
    CNAKQRecord* pclKQ() const { return pclRecord()->pclGetCurrentValueNoRef()->pclGetNAKQRecord(); }

    // Flags and slots set to bytes no reading writes by chance, so that a slot or a bit one road
    // leaves alone shows.
    void Scramble() {
        CNAKQRecord* pcl = pclKQ();
        std::memset(pcl->pbyGetNullValuesFlags(), 0x5A, pcl->nGetFlagFieldSize());
        std::memset(pcl->pbyGetValues(), 0xA5, pcl->nGetBlockLength() - pcl->nGetFlagFieldSize());
        for (int i = 0; i < pclRecord()->nGetNbColumn(); ++i) {
            CNAConvertVariant* pclValue = pclRecord()->pclGetColumnNoRef(i)->pclGetNAValue();
            if (pclValue != nullptr) pclValue->pclGetValue()->SetNull(false);
        }
    }
    STFilled stSnapshot(int bResult) const {
        STFilled st;
        st.bResult = bResult;
        const CNAKQRecord* pcl = pclKQ();
        st.vecBlock.assign(pcl->pbyGetBlock(), pcl->pbyGetBlock() + pcl->nGetBlockLength());
        for (int i = 0; i < pclRecord()->nGetNbColumn(); ++i) {
            CNAConvertVariant* pclValue = pclRecord()->pclGetColumnNoRef(i)->pclGetNAValue();
            st.vecNull.push_back(pclValue == nullptr ? -1 : pclValue->bIsNull());
        }
        return st;
    }
    STFilled stByPlan(CNARowPlan* pclPlan) {
        Scramble();
        CNAError clError;
        return stSnapshot(pclPlan->bFillRecord(m_pclStatement, m_pclStatement->pclGetStatementSQLNoRef(),
                                               pclRecord(), &clError));
    }
    STFilled stByColumns() {
        Scramble();
        CNAError clError;
        int bResult = 1;
        for (int i = 0; i < pclRecord()->nGetNbColumn() && bResult; ++i)
            bResult = pclRecord()->pclGetColumnNoRef(i)->bSetValueFromDB(m_pclStatement, 0, &clError);
        return stSnapshot(bResult);
    }
    std::wstring sValue(const wchar_t* pszItem) {
        CAny clValue;
        CNAError clError;
        if (!pclRecord()->pclGetColumnNoRef(pszItem)->bGetCurrentValue(&clValue, 0, &clError)) return L"(none)";
        return clValue.bEstNull() ? L"(null)" : pgntest::sTexte(clValue);
    }

    // Every row of the query read both ways; the number of rows.
    int nCompareRows(CNARowPlan* pclPlan, const wchar_t* pszSQL) {
        CNAStatementSQL* pclSQL = m_pclStatement->pclGetStatementSQLNoRef();
        CNAError clError;
        EXPECT_EQ(pclSQL->bExecuteDirect(pszSQL, nullptr, knNoFlags, &clError), 1) << pgntest::sDump(clError).c_str();
        int nRows = 0;
        while (pclSQL->bFetch(0, &clError) == 1 && !pclSQL->bEOD()) {
            ++nRows;
            const STFilled stColumns = stByColumns();
            const STFilled stPlan = stByPlan(pclPlan);
            EXPECT_EQ(stPlan.bResult, stColumns.bResult) << "row " << nRows << " of " << pszSQL;
            EXPECT_EQ(stPlan.vecNull, stColumns.vecNull) << "row " << nRows << " of " << pszSQL;
            EXPECT_TRUE(stPlan.vecBlock == stColumns.vecBlock)
                << "row " << nRows << " of " << pszSQL;
        }
        return nRows;
    }

    pgntest::CTestDriver m_clDriver;
    pgntest::CTestConnection* m_pclConnection = nullptr;
    tavrin::CRuntimeDataSourceDescription* m_pclFile = nullptr;
    CPSQLDataAccess* m_pclAccess = nullptr;
    CNAStatement* m_pclStatement = nullptr;
};

// The items' columns in that order, each query of its own server types.
const wchar_t* const kapszQueries[] = {
    // The usual types: NULLs in every column, accents inside and outside the 8-bit code page, a name
    // longer than its slot, more decimals than the scale, negative values, the limits of a smallint.
    L"SELECT * FROM (VALUES "
    L"(1::int8, 'Martin'::varchar, 12::int2, 12.5::numeric(10,3), date '2024-02-29', true, 'Orl\u00e9ans'::text), "
    L"(-9223372036854775808, NULL, NULL, NULL, NULL, NULL, NULL), "
    L"(9223372036854775807, 'Client n\u00b0 123456789', -32768, -0.005, date '0001-01-01', false, 'Caf\u00e9 \u20ac'), "
    L"(0, '', 32767, 999999.99, date '9999-12-31', NULL, 'na\u00efve \u0153uvre'), "
    L"(42, '\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9', 7, 0.1, date '1970-01-01', true, 'x')) AS v"
    L"(id, nom, qte, prix, jour, paye, ville)",
    // The same columns of other types: a boolean and numbers as texts, a date in a time stamp, a
    // number given as text with leading zeros and an integer for the decimal.
    L"SELECT * FROM (VALUES "
    L"('7'::text, true, '0012'::text, 12::int4, timestamp '2024-01-02 03:04:05', 1::int4, 42::int8), "
    L"('-8', false, '-3', -4, NULL, 0, NULL), "
    L"(NULL, NULL, NULL, NULL, timestamp '1999-12-31 23:59:59', NULL, -1)) AS v"
    L"(id, nom, qte, prix, jour, paye, ville)",
    // Binary strings and numbers of every width into every slot.
    L"SELECT * FROM (VALUES "
    L"(5::int2, '\\x4142'::bytea, 3::int8, 1.25::float8, '2024-03-01'::text, 't'::text, '\\x00ff'::bytea), "
    L"(6::int2, NULL, 4::int8, NULL, '20240301'::text, NULL, NULL)) AS v"
    L"(id, nom, qte, prix, jour, paye, ville)",
};

TEST_F(RowPlanOnServer, EveryRowFillsTheRecordAsEachColumnReadsIt) {
    // One plan through all the results, each one's columns of other types than the one before, and
    // back to the first: a plan built for another description would read the wrong way.
    CNARowPlan clPlan;
    for (const wchar_t* psz : kapszQueries) EXPECT_GT(nCompareRows(&clPlan, psz), 0);
    EXPECT_EQ(nCompareRows(&clPlan, kapszQueries[0]), 5);

    // The plan's road gives the values themselves, not merely the same bytes twice.
    CNAStatementSQL* pclSQL = m_pclStatement->pclGetStatementSQLNoRef();
    CNAError clError;
    ASSERT_EQ(pclSQL->bExecuteDirect(kapszQueries[0], nullptr, knNoFlags, &clError), 1);
    ASSERT_EQ(pclSQL->bFetch(0, &clError), 1);
    ASSERT_EQ(pclSQL->bFetch(0, &clError), 1);
    ASSERT_EQ(pclSQL->bFetch(0, &clError), 1);
    ASSERT_EQ(stByPlan(&clPlan).bResult, 1);
    EXPECT_EQ(sValue(L"Id"), L"9223372036854775807");
    EXPECT_EQ(sValue(L"Nom"), L"Client n\u00b0 ");
    EXPECT_EQ(sValue(L"Qte"), L"-32768");
    EXPECT_EQ(sValue(L"Ville"), L"Caf\u00e9 \u20ac");
    ASSERT_EQ(pclSQL->bFetch(0, &clError), 1);
    ASSERT_EQ(stByPlan(&clPlan).bResult, 1);
    EXPECT_EQ(sValue(L"Nom"), L"");
    EXPECT_EQ(sValue(L"Qte"), L"32767");
}

TEST_F(RowPlanOnServer, ANullRowClearsTheSlotsAndDefinedBitsOfTheRowBefore) {
    CNARowPlan clPlan;
    CNAStatementSQL* pclSQL = m_pclStatement->pclGetStatementSQLNoRef();
    CNAError clError;
    ASSERT_EQ(pclSQL->bExecuteDirect(kapszQueries[0], nullptr, knNoFlags, &clError), 1);
    ASSERT_EQ(pclSQL->bFetch(0, &clError), 1);
    ASSERT_EQ(clPlan.bFillRecord(m_pclStatement, pclSQL, pclRecord(), &clError), 1);
    EXPECT_EQ(sValue(L"Nom"), L"Martin");
    ASSERT_EQ(pclSQL->bFetch(0, &clError), 1);
    ASSERT_EQ(clPlan.bFillRecord(m_pclStatement, pclSQL, pclRecord(), &clError), 1);
    for (const wchar_t* psz : {L"Nom", L"Qte", L"Prix", L"Jour", L"Paye", L"Ville"}) {
        EXPECT_EQ(sValue(psz), L"(null)") << psz;
        EXPECT_EQ(pclKQ()->bItemValueDefined(pclRecord()->pclGetColumnNoRef(psz)->piGetItemDesc(), 0), 0)
            << psz;
    }
    EXPECT_EQ(pclKQ()->bItemValueDefined(pclRecord()->pclGetColumnNoRef(L"Id")->piGetItemDesc(), 0), 1);
}

TEST_F(RowPlanOnServer, ColumnsWhoseDefinedBitsLieBeyondTheFirstFlagByte) {
    // Eleven items: the defined bits of the last three are in the flags' second byte. The boolean
    // (read its own way) and the NULLs between the other columns leave them to the plan's road by turns.
    const STItem astWide[] = {
        {L"Id", NA_IT_I8, 8},          {L"Nom", NA_IT_TEXTE, 11}, {L"Qte", NA_IT_I2, 2},
        {L"Prix", NA_IT_DECIMAL, 18},  {L"Jour", NA_IT_DATE8, 9}, {L"Paye", NA_IT_BOOLEEN, 1},
        {L"Ville", NA_IT_TEXTE, 41},   {L"Rang", NA_IT_I4, 4},    {L"Code", NA_IT_TEXTE, 6},
        {L"Total", NA_IT_DECIMAL, 18}, {L"Fin", NA_IT_DATE8, 9}};
    Close();
    Open(astWide, std::size(astWide));
    ASSERT_EQ(pclKQ()->nGetFlagFieldSize(), 2u);
    CNARowPlan clPlan;
    EXPECT_EQ(
        nCompareRows(
            &clPlan,
            L"SELECT * FROM (VALUES "
            L"(1::int8, 'Martin'::varchar, 12::int2, 12.5::numeric(10,3), date '2024-02-29', true, "
            L"'Orl\u00e9ans'::text, 7::int4, 'A1'::text, 3.25::numeric, date '2024-03-01'), "
            L"(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
            L"(3, 'Caf\u00e9', 1, 1, date '2000-01-01', false, 'x', NULL, 'B2', NULL, date '1999-12-31'), "
            L"(4, NULL, NULL, NULL, NULL, NULL, NULL, -5, NULL, -0.5, NULL), "
            L"(5, '\u20ac', 2, 2.5, date '2001-02-03', NULL, 'y', 2147483647, 'toolong', 9.99, "
            L"date '2002-03-04')) AS v"
            L"(id, nom, qte, prix, jour, paye, ville, rang, code, total, fin)"),
        5);
    // The last row's bits in the second byte set by the plan itself.
    for (const wchar_t* psz : {L"Code", L"Total", L"Fin"})
        EXPECT_EQ(pclKQ()->bItemValueDefined(pclRecord()->pclGetColumnNoRef(psz)->piGetItemDesc(), 0), 1)
            << psz;
}

}  // namespace
