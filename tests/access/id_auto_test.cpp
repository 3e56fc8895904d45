// Automatic identifiers emulated by SQL, without a server: the texts of the maximum queries for a
// table and for a query source, and the message that prefixes a failure.
#include <gtest/gtest.h>

#include <string>

#include "access/id_auto.h"
#include "access/record.h"
#include "host/runtime/runtime_description.h"
#include "statement/na_column.h"
#include "statement/statement_table_fixture.h"
#include "toolkit/string_concat.h"

namespace {

using STKey = tavrin::CRuntimeItemDescription::STKey;

TEST(IdAuto, MaximumQueriesOfATableAndOfAQuerySource) {
    pgntest::CStatementTable t(
        {{L"IDCommande", NA_IT_IDAUTO, 8, {.bKey = true, .bPrimary = true, .bUnique = true}, false},
         {L"Total", NA_IT_R8, 8, {}}},
        {}, L"ventes.commande");
    ASSERT_TRUE(t.bReady());
    CNAColumn* pclColumn = t.pclRecord()->pclGetColumnNoRef(L"IDCommande");
    ASSERT_NE(pclColumn, nullptr);
    pclColumn->AddRef();
    auto* pcl = new CNAIDAuto;
    pcl->AddRef();
    const auto fnText = [&](bool bNext) {
        CXYStringConcat<wchar_t> cl(64);
        CNAError clError;
        const int b = bNext ? pcl->_bBuildQueryGetNextValue(&cl, t.pclAccess(), pclColumn, &clError)
                            : pcl->_bBuildQueryGetMaxCurrentValue(&cl, t.pclAccess(), pclColumn, &clError);
        return b ? std::wstring(cl.pszGet()) : L"(failed)";
    };
    EXPECT_EQ(fnText(true), L"SELECT MAX(\"IDCommande\")+1 FROM \"ventes\".\"commande\"");
    EXPECT_EQ(fnText(false), L"SELECT MAX(\"IDCommande\") FROM \"ventes\".\"commande\"");

    // A query source asks the item's own table for it, under the item's name there.
    static_cast<tavrin::CRuntimeItemDescription*>(pclColumn->piGetItemDesc())
        ->SetSource(L"ventes.entete", L"num");
    CNAError clError;
    ASSERT_EQ(
        t.pclAccess()->_bSetQuery(1, L"REQ_Commandes", nullptr, static_cast<eNA_QUERYMODE>(0), &clError), 1);
    ASSERT_EQ(t.pclAccess()->bSourceIsQuery(), 1);
    EXPECT_EQ(fnText(true), L"SELECT MAX(\"num\")+1 FROM \"ventes\".\"entete\"");
    EXPECT_EQ(fnText(false), L"SELECT MAX(\"num\") FROM \"ventes\".\"entete\"");

    // Nothing to build from.
    CXYStringConcat<wchar_t> cl(64);
    EXPECT_EQ(CNAIDAuto::_bBuildQueryGetMax(&cl, nullptr, pclColumn, 1, &clError), 0);
    EXPECT_EQ(CNAIDAuto::_bBuildQueryGetMax(&cl, t.pclAccess(), nullptr, 1, &clError), 0);
    CAny clValue;
    EXPECT_EQ(pcl->bGetNextValue(nullptr, pclColumn, &clError, &clValue), 0);
    EXPECT_EQ(pcl->bGetMaxCurrentValue(t.pclAccess(), pclColumn, &clError, nullptr), 0);

    pcl->nRelease();
    pclColumn->nRelease();
}

// A failure to compute the next value says which item of which file, in front of the cause.
TEST(IdAuto, FailureMessageNamesTheFileAndTheItem) {
    pgntest::CStatementTable t({{L"IDCommande", NA_IT_IDAUTO, 8, {.bKey = true, .bUnique = true}, false}});
    ASSERT_TRUE(t.bReady());
    auto* pcl = new CNAIDAuto;
    pcl->AddRef();
    CNAError clError;
    clError.AddError(static_cast<eNA_ERRORTYPE>(0), 1, 1, nullptr, 8u);
    pcl->_PrefixMessageErreur(&clError, t.pclAccess(), t.pclRecord()->pclGetColumnNoRef(L"IDCommande"));
    const std::wstring s = clError.StringDump().pszGet();
    const size_t nPrefix = s.find(L"La valeur de l'identifiant automatique <IDCommande> du fichier <Client>");
    const size_t nCause = s.find(L"Opération non supportée.");
    EXPECT_NE(nPrefix, std::wstring::npos) << s;
    EXPECT_LT(nPrefix, nCause) << s;
    pcl->nRelease();
}

}  // namespace
