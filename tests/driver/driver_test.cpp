// The driver object: its labels, its item names, and the operations of its runtime interface that
// answer at once (unsupported verbs, the empty source list, the copy of a context).
#include <gtest/gtest.h>

#include <string>

#include "driver/driver.h"
#include "driver/na_error.h"
#include "host/runtime/sql_parse.h"
#include "statement/sql_column.h"
#include "tests/statement/fake_items.h"
#include "interfaces/vm_values.h"
#include "toolkit/error_table.h"
#include "toolkit/messages.h"
#include "values/any.h"

namespace {

// Keeps a null text apart from an empty one in the comparisons; building a std::wstring from a
// null pointer would be undefined.
std::wstring sOf(const wchar_t* psz) {
    return psz ? psz : L"(null)";
}

// The error the runtime received, released after the check.
struct CHandedOut {
    // Passed by reference as the error argument, so an operation can replace it. It starts null
    // because an operation may release what it finds there.
    INAError* pi = nullptr;
    // Runs on the early return of a failed ASSERT as well, so the error is not leaked.
    ~CHandedOut() {
        if (pi) pi->Release();
    }
};

TEST(Driver, ItemNamesCountFromAThousand) {
    CTString cl;
    const struct {
        int n;
        const wchar_t* psz;
    } astCas[] = {{5, L"Expr1005"}, {0, L"Expr1000"}, {-1, L"Expr999"}, {123456, L"Expr124456"}};
    for (const auto& st : astCas) {
        // The name is "Expr" followed by 1000 plus the number, without padding: 5 gives Expr1005
        // and -1 gives Expr999.
        CNADriver::g_GenerateItemName(&cl, st.n);
        EXPECT_EQ(sOf(cl.pszGet()), st.psz) << st.n;
    }
}

TEST(Driver, LabelsAreLoadedOnceFromTheMessagesWithATrailingSpace) {
    CNADriver clDriver;
    // Before loading, a label reads as an empty text and not as null.
    EXPECT_EQ(sOf(clDriver.pszGetLabel(1)), L"");
    clDriver.InitQueryDumpRessources();

    CTString clMessage;
    // The expected text comes from the same message table, so the check holds whatever the
    // wording. Message 25676 belongs to position 1 and message 25845 to position 27.
    ASSERT_TRUE(DLLRES_bLoadString(&gstMyModuleInfo39, 25676, &clMessage));
    EXPECT_EQ(sOf(clDriver.pszGetLabel(1)), std::wstring(clMessage.pszGet()) + L" ");
    ASSERT_TRUE(DLLRES_bLoadString(&gstMyModuleInfo39, 25845, &clMessage));
    EXPECT_EQ(sOf(clDriver.pszGetLabel(27)), std::wstring(clMessage.pszGet()) + L" ");
    // Positions 8 to 10 are not loaded; positions outside the table read empty.
    for (int n : {8, 9, 10, 0, 29, -3}) EXPECT_EQ(sOf(clDriver.pszGetLabel(n)), L"") << n;

    // A second loading keeps what the first one gave.
    const std::wstring sAvant = clDriver.pszGetLabel(28);
    // Loading that appended to the labels or added the space again would show up here.
    clDriver.InitQueryDumpRessources();
    EXPECT_EQ(sOf(clDriver.pszGetLabel(28)), sAvant);
}

TEST(Driver, QueryDumpListsTheTextAndEachParameterUpToTheLimit) {
    CNADriver clDriver;
    tavrin::CTabValSQL clValeurs;
    // Four values against a limit of 3: the count line must still say 4, while the fourth value,
    // 7, must not be listed.
    clValeurs.m_tabValeurs = {
        {tavrin::STValeurSQL::Texte(L"Dupont"), 0, 0, 0},
        {tavrin::STValeurSQL::Entier(42), 0, 0, 0},
        {tavrin::STValeurSQL{}, 0, 0, 0},  // a value the runtime cannot give
        {tavrin::STValeurSQL::Entier(7), 0, 0, 0},
    };
    CTString clDump;
    ASSERT_EQ(clDriver.bGetQueryDump(&clDump, L"SELECT * FROM client WHERE nom = ?", &clValeurs, 3), 1);
    // Labels are read after the dump, so the expected text is built from the table in the state
    // the dump left it.
    const std::wstring sLabel1 = clDriver.pszGetLabel(1);
    const std::wstring sParam = clDriver.pszGetLabel(3);
    const std::wstring sType = clDriver.pszGetLabel(4);
    const std::wstring sValeur = clDriver.pszGetLabel(6);
    // Each parameter line gives its position from 1, its type and its value between angle
    // brackets. The type is 110 for the text, 8 for the integer and 0 for the missing value, where
    // label 7 replaces both label 6 and the brackets.
    const std::wstring sAttendu =
        sLabel1 + L"SELECT * FROM client WHERE nom = ?\r\n" + clDriver.pszGetLabel(2) + L"4\r\n" + sParam +
        L"1\t" + sType + L"= 110\t" + sValeur + L"= <Dupont>\r\n" + sParam + L"2\t" + sType + L"= 8\t" +
        sValeur + L"= <42>\r\n" + sParam + L"3\t" + sType + L"= 0\t" + clDriver.pszGetLabel(7) + L"\r\n";
    EXPECT_EQ(sOf(clDump.pszGet()), sAttendu);

    // Without parameters: the text and a count of 0.
    ASSERT_EQ(clDriver.bGetQueryDump(&clDump, nullptr, nullptr, 10), 1);
    EXPECT_EQ(sOf(clDump.pszGet()), sLabel1 + L"\r\n" + clDriver.pszGetLabel(2) + L"0\r\n");
    // Without a destination the call fails instead of writing.
    EXPECT_EQ(clDriver.bGetQueryDump(nullptr, L"x", nullptr, 1), 0);
}

TEST(Driver, UnsupportedVerbsAnswerErrorEightOfTheUnsupportedKind) {
    CNADriver clDriver;
    INADriver& i = clDriver;
    {
        CHandedOut clOut;
        CAny clListe;
        EXPECT_EQ(i.bGetProviderList(&clListe, clOut.pi), 0);
        ASSERT_NE(clOut.pi, nullptr);
        EXPECT_EQ(clOut.pi->eGetErrorType(), NA_ERRORTYPE_UNSUPPORTED);
        EXPECT_EQ(clOut.pi->dwGetErrorId(), 8u);
        // This verb concerns no table, so the name is null; bFiltreAuto below reports the first of
        // its two tables, CLIENT.
        EXPECT_EQ(clOut.pi->pszGetLogicalTableName(), nullptr);
        EXPECT_NE(std::wstring(clOut.pi->pszGetError()).find(L"Opération non supportée."),
                  std::wstring::npos);
        // The mark differs between verbs, 5.6 here and 5.7 for bFiltreAuto, so the message tells
        // which one was refused.
        EXPECT_NE(std::wstring(clOut.pi->pszGetError()).find(L"IEZTPSQL=5.6"), std::wstring::npos);
    }
    {
        CHandedOut clOut;
        EXPECT_EQ(i.bFiltreAuto(nullptr, nullptr, 1, L"CLIENT", nullptr, L"COMMANDE", nullptr, clOut.pi), 0);
        ASSERT_NE(clOut.pi, nullptr);
        EXPECT_EQ(clOut.pi->eGetErrorType(), NA_ERRORTYPE_UNSUPPORTED);
        EXPECT_EQ(clOut.pi->dwGetErrorId(), 8u);
        EXPECT_EQ(sOf(clOut.pi->pszGetLogicalTableName()), L"CLIENT");
        EXPECT_NE(std::wstring(clOut.pi->pszGetError()).find(L"IEZTPSQL=5.7"), std::wstring::npos);
    }
}

TEST(Driver, CopyOfAContextFailsWithAnEmptyErrorAndReplacesThePreviousOne) {
    CNADriver clDriver;
    INADriver& i = clDriver;
    CHandedOut clOut;
    CAny clListe;
    // Provides a real error for bCopyContext to replace.
    ASSERT_EQ(i.bGetProviderList(&clListe, clOut.pi), 0);
    // Kept as an address to compare with; the object may no longer exist after the next call.
    INAError* piAvant = clOut.pi;
    EXPECT_EQ(i.bCopyContext(nullptr, nullptr, nullptr, 0, clOut.pi), 0);
    ASSERT_NE(clOut.pi, nullptr);
    EXPECT_NE(clOut.pi, piAvant);
    EXPECT_EQ(clOut.pi->eGetErrorType(), NA_ERRORTYPE_NONE);
    EXPECT_EQ(clOut.pi->eGetErrorLevel(), NA_ERRORLEVEL_NONE);
}

TEST(Driver, SourceListIsAnEmptyTextAndSucceeds) {
    CNADriver clDriver;
    INADriver& i = clDriver;
    CHandedOut clOut;
    CAny clListe;
    // Starts as a number, so the text type found afterwards proves that the call set it.
    clListe.SetType(VG_UI4);
    EXPECT_EQ(i.bGetListeSource(&clListe, 3, clOut.pi), 1);
    EXPECT_EQ(clOut.pi, nullptr);
    EXPECT_EQ(clListe.wGetType(), VG_PSTRW);
    CTString clTexte;
    CAny::nGetString(&clTexte, clListe, nullptr, 0);
    EXPECT_EQ(sOf(clTexte.pszGet()), L"");
}

TEST(Driver, OnlyInterfaceOneIsKnownAndAnswersWithoutSQLDriverOfItsOwn) {
    CNADriver clDriver;
    INADriver& i = clDriver;
    // Numbers on both sides of 1 are refused with null.
    for (int n : {0, 2, -1, 1000}) EXPECT_EQ(i.piGetInterface(n), nullptr) << n;
    // The generic driver has no SQL driver of its own; a back end supplies one.
    EXPECT_EQ(i.piGetInterface(1), nullptr);
    EXPECT_EQ(i.bValidConnection(nullptr), 1);
    CHandedOut clOut;
    EXPECT_EQ(i.bSetQueryParameters(nullptr, nullptr, nullptr, clOut.pi), 1);
    EXPECT_EQ(clOut.pi, nullptr);
}

TEST(Driver, DestroyingAnotherDriverLeavesTheCurrentOne) {
    auto* pclCourant = new CNADriver;
    // s_pclDriver is shared by the whole process. It is saved here and put back at the end, so
    // that other tests find the driver they had.
    CNADriver* pclAvant = CNADriver::s_pclDriver;
    CNADriver::s_pclDriver = pclCourant;
    { CNADriver clAutre; }
    EXPECT_EQ(CNADriver::s_pclDriver, pclCourant);
    // The object is created without a reference being taken, so one is added for the release to
    // bring the count to 0. That destroys the driver, which then clears s_pclDriver because it was
    // the current one.
    pclCourant->ExternalAddRef();
    EXPECT_EQ(pclCourant->nExternalRelease(), 0);
    EXPECT_EQ(CNADriver::s_pclDriver, nullptr);
    CNADriver::s_pclDriver = pclAvant;
}

// The columns of a record read their values from browse results: the factory makes result columns
// for the item types that hold a value, enumerations and combinations included (without one a file
// holding such an item could not be opened), and nothing for the others.
TEST(Driver, ColumnFactoryMakesResultColumnsForValueTypesOnly) {
    const CNADriver clDriver;
    struct STCas {
        int32_t nType;
        bool bColonne;
    };
    for (const STCas& st : {STCas{1, true}, STCas{2, true}, STCas{5, true}, STCas{7, true}, STCas{14, true},
                            STCas{37, true}, STCas{38, true}, STCas{0, false}, STCas{8, false},
                            STCas{32, true}, STCas{33, true}, STCas{39, false}}) {
        // Only the type varies between cases; the other arguments stay the same, so the outcome
        // depends on nType alone.
        pgntest::CFakeItem clItem(L"Rub", static_cast<eNA_ITEMTYPE>(st.nType), 0, 4, 0);
        CNAColumn* pcl = clDriver.pclAllocColumn(nullptr, &clItem);
        EXPECT_EQ(pcl != nullptr, st.bColonne) << st.nType;
        if (pcl == nullptr) continue;
        // Being non-null is not enough: the column must be of the result kind.
        EXPECT_NE(dynamic_cast<CNASQLColumn*>(pcl), nullptr) << st.nType;
        // Taking a reference and giving it up again is how the column is freed here; the test
        // keeps no other hold on it.
        pcl->AddRef();
        pcl->nRelease();
    }
}

}  // namespace
