// Creation and deletion of tables as the runtime asks for them on the test server: a DROP the
// server refuses, an index it refuses, index names of long table names, and the automatic UUID of
// an add. What happened is read back from the server's catalogue.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INATable.h"
#include "psql_test_server.h"
#include "statement/kq_record.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"

namespace {

using namespace pgntest::verbs;

using tavrin::CRuntimeDataSourceDescription;
using tavrin::CRuntimeItemDescription;

const std::wstring ksLongName = L"crea_" + std::wstring(50, L'x');  // 55 letters

class TableCreation : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        OpenSQL(m_clHote.piHost());
        Clean();
        ASSERT_EQ(m_piDriver->bOpenConnection(m_clHote.piHost(), m_piError), 1)
            << pgntest::sErreur(m_piError);
    }
    void TearDown() override {
        if (m_piTable != nullptr) {
            m_piTable->bQFerme(&m_clContexte, m_piError);
            m_piTable->nExternalRelease();
        }
        if (m_piDriver != nullptr) m_piDriver->bCloseConnection(m_clHote.piHost(), m_piError);
        if (m_nSQL >= 0) Clean();
        CDriverRoadTest::TearDown();
    }
    // The tables of these tests, whatever a test left (a table first: its indexes go with it).
    void Clean() {
        Run(L"DROP VIEW IF EXISTS crea_dep_v");
        for (const wchar_t* psz : {L"crea_dep", L"crea_idx", L"crea_idx_cle", L"crea_uuid"})
            Run(std::wstring(L"DROP TABLE IF EXISTS ") + psz);
        Run(L"DROP TABLE IF EXISTS " + ksLongName);
    }

    // The runtime's file on a table, and the driver's table object for it.
    void File(const wchar_t* pszLogical, const std::wstring& sTable) {
        m_pclFichier = new CRuntimeDataSourceDescription(pszLogical, sTable.c_str());
    }
    // A composite key over items already in the file.
    void AddComposite(const wchar_t* pszName, std::vector<const wchar_t*> vecParts, bool bUnique) {
        auto* pcl = new CRuntimeItemDescription(pszName, NA_IT_BINAIRE, 8);
        pcl->SetKey({.bKey = true, .bUnique = bUnique, .bDuplicates = !bUnique, .bComposed = true},
                    nNextKey());
        for (const wchar_t* psz : vecParts) {
            auto* pclPart = static_cast<CRuntimeItemDescription*>(m_pclFichier->piNAGetItem(psz));
            ASSERT_NE(pclPart, nullptr) << psz;
            pcl->AddComponent(pclPart);
            pclPart->nExternalRelease();
        }
        m_pclFichier->AddItem(pcl);
        pcl->nExternalRelease();
    }
    INATable* piTable() {
        if (m_piTable == nullptr)
            m_piTable = m_piDriver->piGetTable(m_clHote.piHost(), m_pclFichier, m_piError);
        EXPECT_NE(m_piTable, nullptr) << pgntest::sErreur(m_piError);
        return m_piTable;
    }
    // The runtime's deletion of the file, through the driver.
    int bDrop() {
        return m_piDriver->bSupprimeFichier(&m_clContexte, m_clHote.piHost(),
                                            m_pclFichier->pszGetLogicalName(), m_pclFichier, m_piError);
    }
    bool bExists(const std::wstring& sTable) {
        return sRows(m_nSQL, (L"SELECT count(*) FROM pg_class WHERE relname='" + sTable + L"'").c_str()) ==
               L"1;";
    }
    std::wstring sIndexes(const std::wstring& sTable) {
        return sRows(m_nSQL,
                     (L"SELECT regexp_replace(indexdef, ' INDEX \\S+ ON ', ' INDEX ON ') FROM pg_indexes "
                      L"WHERE tablename='" +
                      sTable + L"' ORDER BY 1")
                         .c_str());
    }
    // Whether the server takes an INSERT (the test's own connection, out of any transaction).
    bool bInsert(const std::wstring& sSQL) {
        int nStatement = -1;
        return m_pclSQL->bExecute(&nStatement, m_nSQL, sSQL.c_str(), nullptr, 0, m_piError) == 1;
    }

    pgntest::CTestConnection m_clHote;
    INATable* m_piTable = nullptr;
    tavrin::CContext m_clContexte{1, 1};
};

// A DROP the server refuses fails with the server's reason, alone or before a creation; a table
// that does not exist cannot be dropped either.
TEST_F(TableCreation, ARefusedDropIsReported) {
    Run(L"CREATE TABLE crea_dep (n int)");
    Run(L"CREATE VIEW crea_dep_v AS SELECT n FROM crea_dep");
    File(L"Dep", L"crea_dep");
    pclAddItem(L"n", NA_IT_I4, 4);
    ASSERT_NE(piTable(), nullptr);

    EXPECT_EQ(bDrop(), 0);
    EXPECT_NE(pgntest::sErreur(m_piError).find(L"2BP01"), std::wstring::npos) << pgntest::sErreur(m_piError);
    EXPECT_TRUE(bExists(L"crea_dep"));

    // The creation over it cannot drop it either: its error carries both reasons.
    EXPECT_EQ(m_piTable->bQCreation(&m_clContexte, L"", m_piError), 0);
    const std::wstring sErreur = pgntest::sErreur(m_piError);
    EXPECT_NE(sErreur.find(L"42P07"), std::wstring::npos) << sErreur;
    EXPECT_NE(sErreur.find(L"2BP01"), std::wstring::npos) << sErreur;

    Run(L"DROP VIEW crea_dep_v");
    EXPECT_EQ(bDrop(), 1) << pgntest::sErreur(m_piError);
    EXPECT_FALSE(bExists(L"crea_dep"));
    EXPECT_EQ(bDrop(), 0);
    EXPECT_NE(pgntest::sErreur(m_piError).find(L"42P01"), std::wstring::npos) << pgntest::sErreur(m_piError);
}

// Inside a transaction, making a table that does not exist yet, or making one again, leaves the
// transaction healthy: its commit keeps the tables. A DROP the server refuses still fails the
// creation with its reason.
TEST_F(TableCreation, ACreationInsideATransactionLeavesItHealthy) {
    File(L"Dep", L"crea_dep");
    pclAddItem(L"n", NA_IT_I4, 4, {.bKey = true, .bUnique = true});
    ASSERT_NE(piTable(), nullptr);
    INAConnectionDescription* piHost = m_clHote.piHost();
    for (const char* pszCas : {"no table yet", "the table made again"}) {
        SCOPED_TRACE(pszCas);
        ASSERT_EQ(m_piDriver->bTransactionBegin(piHost, L"T", m_piError), 1) << pgntest::sErreur(m_piError);
        EXPECT_EQ(m_piTable->bQCreation(&m_clContexte, L"", m_piError), 1) << pgntest::sErreur(m_piError);
        EXPECT_EQ(m_piDriver->bTransactionCommit(piHost, L"T", m_piError), 1) << pgntest::sErreur(m_piError);
        EXPECT_TRUE(bExists(L"crea_dep"));
        EXPECT_EQ(sIndexes(L"crea_dep"), L"CREATE UNIQUE INDEX ON public.crea_dep USING btree (n);");
    }

    Run(L"CREATE VIEW crea_dep_v AS SELECT n FROM crea_dep");
    ASSERT_EQ(m_piDriver->bTransactionBegin(piHost, L"T", m_piError), 1) << pgntest::sErreur(m_piError);
    EXPECT_EQ(m_piTable->bQCreation(&m_clContexte, L"", m_piError), 0);
    EXPECT_NE(pgntest::sErreur(m_piError).find(L"2BP01"), std::wstring::npos) << pgntest::sErreur(m_piError);
    EXPECT_EQ(m_piDriver->bTransactionRollBack(piHost, L"T", m_piError), 1) << pgntest::sErreur(m_piError);
    EXPECT_TRUE(bExists(L"crea_dep"));
}

// An index the server refuses fails the creation with the server's error, and leaves no table
// behind that would not enforce its keys.
TEST_F(TableCreation, ARefusedIndexFailsTheCreation) {
    File(L"Idx", L"crea_idx");
    pclAddItem(L"a", NA_IT_I4, 4, {.bKey = true, .bDuplicates = true});
    pclAddItem(L"b", NA_IT_I4, 4);
    AddComposite(L"cle", {L"a", L"b"}, true);
    ASSERT_NE(piTable(), nullptr);
    // The composite key's index is named after the table and the key: that name is taken.
    Run(L"CREATE TABLE crea_idx_cle (x int)");
    EXPECT_EQ(m_piTable->bQCreation(&m_clContexte, L"", m_piError), 0);
    EXPECT_NE(pgntest::sErreur(m_piError).find(L"42P07"), std::wstring::npos) << pgntest::sErreur(m_piError);
    EXPECT_FALSE(bExists(L"crea_idx"));

    Run(L"DROP TABLE crea_idx_cle");
    ASSERT_EQ(m_piTable->bQCreation(&m_clContexte, L"", m_piError), 1) << pgntest::sErreur(m_piError);
    EXPECT_EQ(sIndexes(L"crea_idx"),
              L"CREATE INDEX ON public.crea_idx USING btree (a);"
              L"CREATE UNIQUE INDEX ON public.crea_idx USING btree (a, b);");
    EXPECT_TRUE(bInsert(L"INSERT INTO crea_idx VALUES (1, 1)"));
    EXPECT_FALSE(bInsert(L"INSERT INTO crea_idx VALUES (1, 1)"));
}

// A table name of 55 letters: the keys' index names would be cut by the server to the same 63
// bytes, so they are generated names, each with random bits of its own, and every key is enforced.
TEST_F(TableCreation, LongTableNamesKeepEveryIndex) {
    File(L"Long", ksLongName);
    pclAddItem(L"code", NA_IT_I4, 4, {.bKey = true, .bUnique = true});
    pclAddItem(L"a", NA_IT_I4, 4);
    pclAddItem(L"b", NA_IT_I4, 4);
    pclAddItem(L"c", NA_IT_I4, 4);
    AddComposite(L"CleCompositeNumeroUn", {L"a", L"b"}, true);
    AddComposite(L"CleCompositeNumeroDeux", {L"a", L"c"}, true);
    ASSERT_NE(piTable(), nullptr);
    ASSERT_EQ(m_piTable->bQCreation(&m_clContexte, L"", m_piError), 1) << pgntest::sErreur(m_piError);

    const std::wstring sTable = L"public." + ksLongName;
    EXPECT_EQ(sIndexes(ksLongName), L"CREATE UNIQUE INDEX ON " + sTable + L" USING btree (a, b);" +
                                        L"CREATE UNIQUE INDEX ON " + sTable + L" USING btree (a, c);" +
                                        L"CREATE UNIQUE INDEX ON " + sTable + L" USING btree (code);");
    // The unique item is a constraint of the CREATE TABLE; the two composite keys are indexes.
    const std::wstring sNames =
        sRows(m_nSQL, (L"SELECT indexname FROM pg_indexes WHERE tablename='" + ksLongName +
                       L"' AND indexname LIKE "
                       L"'ztidx%' ORDER BY 1")
                          .c_str());
    const std::wregex reName(L"(ztidx[0-9]+_[0-9a-f]{16}_[0-9]+;){2}");
    EXPECT_TRUE(std::regex_match(sNames, reName)) << std::string(sNames.begin(), sNames.end());

    const std::wstring sInsert = L"INSERT INTO " + ksLongName + L" VALUES ";
    EXPECT_TRUE(bInsert(sInsert + L"(1, 1, 1, 1)"));
    EXPECT_FALSE(bInsert(sInsert + L"(2, 1, 1, 2)"));
    EXPECT_FALSE(bInsert(sInsert + L"(3, 1, 2, 1)"));
    EXPECT_FALSE(bInsert(sInsert + L"(1, 2, 2, 2)"));
}

// An add makes the record's automatic UUID before its one INSERT; a given UUID is kept.
TEST_F(TableCreation, AnAddMakesTheAutomaticUUIDOnce) {
    File(L"Uuid", L"crea_uuid");
    CRuntimeItemDescription* pclU = pclAddItem(L"u", NA_IT_UUID128_AUTO, 16);
    CRuntimeItemDescription* pclN = pclAddItem(L"n", NA_IT_I4, 4);
    ASSERT_NE(piTable(), nullptr);
    ASSERT_EQ(m_piTable->bQCreation(&m_clContexte, L"", m_piError), 1) << pgntest::sErreur(m_piError);

    const auto fnAdd = [&](unsigned nFlags, const CAny* pclU_) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr) return 0;
        const CAny clN = pgntest::clInt(static_cast<int32_t>(nFlags));
        pclRecord->vSetItemValue(pclN, &clN, 0);
        if (pclU_ != nullptr) pclRecord->vSetItemValue(pclU, pclU_, 0);
        if (!m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError)) return 0;
        return m_piTable->bQAjoute(&m_clContexte, nFlags, SANS_BLOCAGE, m_piError);
    };
    ASSERT_EQ(fnAdd(0, nullptr), 1) << pgntest::sErreur(m_piError);
    CAny clGiven = pgntest::clTextA("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11");
    ASSERT_TRUE(VG_bSucces(clGiven.__nCastTo(VG_UUID_128, nullptr, 1)));
    ASSERT_EQ(fnAdd(0x100, &clGiven), 1) << pgntest::sErreur(m_piError);

    const std::wstring sRowsRead =
        sRows(m_nSQL, L"SELECT n, u IS NOT NULL, u::text FROM crea_uuid ORDER BY n");
    EXPECT_EQ(sRowsRead.substr(0, 4), L"0|1|") << sRowsRead;
    EXPECT_NE(sRowsRead.find(L"256|1|a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11;"), std::wstring::npos)
        << sRowsRead;
    EXPECT_EQ(sRows(m_nSQL, L"SELECT count(DISTINCT u), count(*) FROM crea_uuid"), L"2|2;");
}

}  // namespace
