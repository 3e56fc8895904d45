// A value the program gives to an item of its record that the item cannot hold (a decimal wider than
// the item, a number past a 1- or 2-byte integer, a text that is no number): the record keeps what it
// held, so the add or the modify that follows answers 0 with the conversion error, naming the item and
// the value, and writes nothing. Another value given to the item, or the record read again, lets the
// verb write as before; a transaction goes on. Checked on a table with a key and on one without, by
// what a second session sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INATable.h"
#include "statement/kq_record.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"
#include "witness_session.h"

namespace {

using namespace pgntest::verbs;

using pgntest::clFixed;
using pgntest::clTextA;
using pgntest::sErreur;

CAny clDecimal(const char* psz) {
    CAny cl = clTextA(psz);
    EXPECT_TRUE(VG_bSucces(cl.__nCastTo(VG_DECIMAL, nullptr, 1))) << psz;
    return cl;
}

// The program's record: k a 4-byte integer key, v a decimal of 7 + 4 digits in 5 bytes, s a 1-byte and t
// a 2-byte integer, over columns that hold more.
enum : unsigned { K, V, S, T };
constexpr const char* kpszColumns = "(k int, v numeric(20,4), s smallint, t int)";
constexpr const char* kpszRow = "2|-0.0001|5|7;";

struct STCase {
    unsigned nItem;
    const wchar_t* pszItem;
    CAny clRefused;
    const wchar_t* pszRefused;  // the value as the error names it
    CAny clHeld;                // a value the item holds
    const char* pszWritten;     // the row an add of the record read writes with it, under the key 14
};

const std::vector<STCase>& vCases() {
    static const std::vector<STCase> s_v = {
        {V, L"v", clDecimal("1234567890123456.1234"), L"1234567890123456.1234", clDecimal("-123.4567"),
         "14|-123.4567|5|7;"},
        {S, L"s", clFixed(VG_I4, int32_t{300}), L"300", clFixed(VG_I4, int32_t{-128}), "14|-0.0001|-128|7;"},
        {T, L"t", clFixed(VG_I4, int32_t{70000}), L"70000", clFixed(VG_I4, int32_t{32767}),
         "14|-0.0001|5|32767;"},
        {T, L"t", clTextA("12abc"), L"12abc", clTextA("-12"), "14|-0.0001|5|-12;"},
    };
    return s_v;
}

class ValuesTooWide : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* psz :
             {"DROP TABLE IF EXISTS wide_keyed, wide_keyless",
              "CREATE TABLE wide_keyed (k int PRIMARY KEY, v numeric(20,4), s smallint, t int)",
              "INSERT INTO wide_keyed VALUES (2, -0.0001, 5, 7)"})
            ASSERT_EQ(m_clTemoin.stResult(psz).sError, "") << psz;
        ASSERT_EQ(m_clTemoin.stResult(std::string("CREATE TABLE wide_keyless ") + kpszColumns).sError, "");
        ASSERT_EQ(m_clTemoin.stResult("INSERT INTO wide_keyless VALUES (2, -0.0001, 5, 7)").sError, "");
    }
    void TearDown() override {
        if (m_piTable != nullptr) CloseAfterRollBack(m_clHote.piHost(), m_piTable, &m_clContexte);
        if (pgntest::bHasServer()) m_clTemoin.stResult("DROP TABLE IF EXISTS wide_keyed, wide_keyless");
        CDriverRoadTest::TearDown();
    }

    // The program's own description of the table, opened. Call through ASSERT_NO_FATAL_FAILURE.
    void Open(const wchar_t* pszTable) {
        NewFile(pszTable);
        m_vItems = {pclAddItem(L"k", NA_IT_I4, 4, {.bKey = true, .bUnique = true}),
                    pclAddItem(L"v", NA_IT_DECIMAL, 5), pclAddItem(L"s", NA_IT_I1, 1),
                    pclAddItem(L"t", NA_IT_I2, 2)};
        m_vItems[V]->SetParts(7, 4);
        ASSERT_NO_FATAL_FAILURE(OpenTable(m_clHote.piHost(), &m_piTable));
        ASSERT_EQ(m_piTable->bQOuvre(&m_clContexte, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
    }
    void Close() {
        CloseAfterRollBack(m_clHote.piHost(), m_piTable, &m_clContexte);
        m_piTable = nullptr;
    }
    // The record of key 2 read.
    bool bSeek2() {
        const CAny clDeux = pgntest::clInt(2);
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        if (!m_piTable->bQRecherche(&m_clContexte, L"k", &clDeux, 0, 1, SANS_BLOCAGE, &eObtenu, 1, 0,
                                    m_piError))
            return false;
        int bTrouve = 0;
        int bDedans = 0;
        return m_piTable->bEvalQTrouve(&m_clContexte, L"k", &bTrouve, &bDedans, m_piError) && bTrouve;
    }
    // What the runtime does for the program's assignments: the record taken, the values written into
    // its items, the record given back.
    bool bSet(const std::vector<std::pair<unsigned, CAny>>& vValues) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr)
            return false;
        for (const auto& [nItem, clValue] : vValues) pclRecord->vSetItemValue(m_vItems[nItem], &clValue, 0);
        return m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError) != 0;
    }
    int bAdd() { return m_piTable->bQAjoute(&m_clContexte, 0, SANS_BLOCAGE, m_piError); }
    int bModify() { return m_piTable->bQModifie(&m_clContexte, 0, 0, SANS_BLOCAGE, m_piError); }
    // A verb's refusal: the conversion error of the item, naming the value.
    void ExpectRefused(int bAnswer, const STCase& c) {
        EXPECT_EQ(bAnswer, 0);
        ASSERT_NE(m_piError, nullptr);
        EXPECT_STREQ(m_piError->pszGetItemName(), c.pszItem) << sErreur(m_piError);
        EXPECT_NE(sErreur(m_piError).find(c.pszRefused), std::wstring::npos) << sErreur(m_piError);
    }
    std::string sRows(const wchar_t* pszTable) {
        const std::wstring s(pszTable);
        return m_clTemoin.sRows("SELECT k, v, s, t FROM " + std::string(s.begin(), s.end()) + " ORDER BY k");
    }

    pgntest::CTestConnection m_clHote;
    tavrin::CContext m_clContexte{1, 1};
    INATable* m_piTable = nullptr;
    std::vector<tavrin::CRuntimeItemDescription*> m_vItems;
    pgntest::CWitnessSession m_clTemoin;
};

TEST_F(ValuesTooWide, AnAddOrAModifyOfAValueItsItemCannotHoldWritesNothing) {
    for (const wchar_t* pszTable : {L"wide_keyed", L"wide_keyless"}) {
        for (const bool bTransaction : {false, true}) {
            ASSERT_NO_FATAL_FAILURE(Open(pszTable));
            for (const STCase& c : vCases()) {
                SCOPED_TRACE(testing::Message() << pszTable << (bTransaction ? ", in a transaction" : "")
                                                << ", " << c.pszItem << " := " << c.pszRefused);
                if (bTransaction) {
                    ASSERT_EQ(m_piDriver->bTransactionBegin(m_clHote.piHost(), L"", m_piError), 1)
                        << sErreur(m_piError);
                }
                // The record read, given another key and the value: no add, however often asked.
                ASSERT_TRUE(bSeek2()) << sErreur(m_piError);
                ASSERT_TRUE(bSet({{K, pgntest::clInt(14)}, {c.nItem, c.clRefused}})) << sErreur(m_piError);
                ExpectRefused(bAdd(), c);
                ExpectRefused(bAdd(), c);
                EXPECT_EQ(sRows(pszTable), kpszRow);
                // The item given a value it holds: the add writes the record with it.
                ASSERT_TRUE(bSet({{c.nItem, c.clHeld}})) << sErreur(m_piError);
                EXPECT_EQ(bAdd(), 1) << sErreur(m_piError);

                // The same for a modify of the record read; once it is read again, a modify writes it as
                // it was read.
                ASSERT_TRUE(bSeek2()) << sErreur(m_piError);
                ASSERT_TRUE(bSet({{c.nItem, c.clRefused}})) << sErreur(m_piError);
                ExpectRefused(bModify(), c);
                ExpectRefused(bModify(), c);
                ASSERT_TRUE(bSeek2()) << sErreur(m_piError);
                EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
                if (bTransaction) {
                    EXPECT_EQ(m_piDriver->bTransactionCommit(m_clHote.piHost(), L"", m_piError), 1)
                        << sErreur(m_piError);
                }
                EXPECT_EQ(sRows(pszTable), std::string(kpszRow) + c.pszWritten);
                const std::wstring s(pszTable);
                ASSERT_EQ(
                    m_clTemoin.stResult("DELETE FROM " + std::string(s.begin(), s.end()) + " WHERE k = 14")
                        .sError,
                    "");
            }
            Close();
        }
    }
}

// The runtime may write the program's values into a copy of the record and hand the copy back: a
// value refused there is refused at the modify as well, and the copy's next value is written.
TEST_F(ValuesTooWide, AValueRefusedInTheRuntimesCopyOfTheRecordWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(Open(L"wide_keyed"));
    const STCase& c = vCases().front();
    const auto SetOnCopy = [&](const CAny& clValue) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr)
            return false;
        CNAKQRecord* pclCopy = pclRecord->vpclGetClone();
        if (pclCopy == nullptr) return false;
        pclCopy->vSetItemValue(m_vItems[c.nItem], &clValue, 0);
        ++pclCopy->m_nInternalRefCount;
        const bool b = m_piTable->bSetRecord(&m_clContexte, pclCopy, m_piError) != 0;
        return m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError) != 0 && b;
    };
    ASSERT_TRUE(bSeek2()) << sErreur(m_piError);
    ASSERT_TRUE(SetOnCopy(c.clRefused)) << sErreur(m_piError);
    ExpectRefused(bModify(), c);
    EXPECT_EQ(sRows(L"wide_keyed"), kpszRow);
    ASSERT_TRUE(SetOnCopy(c.clHeld)) << sErreur(m_piError);
    EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
    EXPECT_EQ(sRows(L"wide_keyed"), "2|-123.4567|5|7;");
    Close();
}

}  // namespace
