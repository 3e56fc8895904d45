// Record writes as the runtime drives them on the test server: the runtime fills the table's record
// buffer (bGetRecord, the item slots, bSetRecord), then adds, modifies or deletes through INATable;
// what reached the table is read back on the server through SQL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "access/data_access.h"
#include "access/record.h"
#include "access/record_cache.h"
#include "driver/driver_sql.h"
#include "driver/na_error.h"
#include "driver/table.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INADriver.h"
#include "interfaces/INATable.h"
#include "driver_road_fixture.h"
#include "psql_test_server.h"
#include "statement/convert_variant.h"
#include "statement/kq_record.h"
#include "statement/na_column.h"
#include "statement/statement.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"
#include "values/date_time.h"
#include "values/money.h"

namespace {

using namespace pgntest::verbs;

using tavrin::CRuntimeDataSourceDescription;
using tavrin::CRuntimeItemDescription;

using pgntest::clFixed;
using pgntest::clNull;
using pgntest::clTextA;
using pgntest::sErreur;
using pgntest::sTexte;

// The runtime's file of invoices: an automatic identifier, a unique reference, one item of each
// kind of value, a binary and a text memo.
struct STItem {
    const wchar_t* pszName;
    eNA_ITEMTYPE eType;
    int nSize;
};
constexpr STItem kItems[] = {
    {L"IDFacture", NA_IT_IDAUTO, 8}, {L"Ref", NA_IT_TEXTE, 21},     {L"Quantite", NA_IT_I4, 4},
    {L"Prix", NA_IT_R8, 8},          {L"Emise", NA_IT_DATETIME, 8}, {L"Montant", NA_IT_MONETAIRE, 10},
    {L"Taux", NA_IT_DECIMAL, 18},    {L"Paye", NA_IT_BOOLEEN, 1},   {L"Photo", NA_IT_MEMOBINAIRE, 8},
    {L"Notes", NA_IT_MEMOTEXTE, 8},
};
enum : unsigned { ID, REF, QUANTITE, PRIX, EMISE, MONTANT, TAUX, PAYE, PHOTO, NOTES };
constexpr unsigned MEMO_PHOTO = 0;
constexpr unsigned MEMO_NOTES = 1;

class TableWrite : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        OpenSQL(m_clHote.piHost());
        Run(L"DROP TABLE IF EXISTS write_facture");

        m_pclFichier = new CRuntimeDataSourceDescription(L"Facture", L"write_facture");
        for (const STItem& st : kItems) {
            CRuntimeItemDescription::STKey stKey;
            if (st.eType == NA_IT_IDAUTO)
                stKey = {.bKey = true, .bPrimary = true, .bUnique = true};
            else if (std::wcscmp(st.pszName, L"Ref") == 0)
                stKey = {.bKey = true, .bUnique = true};
            CRuntimeItemDescription* pcl = pclAddItem(st.pszName, st.eType, st.nSize, stKey);
            if (st.eType == NA_IT_DECIMAL) pcl->SetParts(10, 4);
            m_vItems.push_back(pcl);
        }

        ASSERT_NO_FATAL_FAILURE(OpenTable(m_clHote.piHost(), &m_piTable));
        ASSERT_EQ(m_piTable->bQCreation(&m_clContexte, L"", m_piError), 1) << sErreur(m_piError);
    }
    void TearDown() override {
        CloseTable(m_clHote.piHost(), m_piTable, &m_clContexte);
        if (m_nSQL >= 0) {
            int nStatement = -1;
            m_pclSQL->bExecute(&nStatement, m_nSQL, L"DROP TABLE IF EXISTS write_facture", nullptr, 0,
                               m_piError);
        }
        CDriverRoadTest::TearDown();
    }

    using CDriverRoadTest::sRows;
    std::wstring sRows(const wchar_t* pszSQL) { return sRows(m_nSQL, pszSQL); }

    // What the runtime does before a write: it takes the table's record, writes the program's values
    // into the item slots (a NULL value clears the item) and gives the record back.
    struct STValeur {
        unsigned nItem;
        CAny clValeur;
    };
    bool bRemplit(const std::vector<STValeur>& vValeurs) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr)
            return false;
        for (const STValeur& st : vValeurs) {
            if (st.clValeur.bEstNull())
                pclRecord->vSetItemValueDefined(m_vItems[st.nItem], 0, 0);
            else
                pclRecord->vSetItemValue(m_vItems[st.nItem], &st.clValeur, 0);
        }
        return m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError) != 0;
    }
    // The value of an item in the table's current record.
    std::wstring sItem(unsigned nItem) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr)
            return L"(no record)";
        CAny cl;
        if (pclRecord->vbItemValueDefined(m_vItems[nItem], 0))
            pclRecord->vGetItemValue(&cl, m_vItems[nItem], 0);
        else
            cl.SetNull();
        m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError);
        return cl.bEstNull() ? L"NULL" : sTexte(cl);
    }
    // Modifies, or deletes, the context's current record.
    int bModifie() { return m_piTable->bQModifie(&m_clContexte, 0, 0, SANS_BLOCAGE, m_piError); }
    int bSupprime() { return m_piTable->bQSupprime(&m_clContexte, 0, SANS_BLOCAGE, m_piError); }
    // Adds a record with a reference and a quantity.
    int bAjoute(const char* pszRef, int32_t nQuantite) {
        if (!bRemplit({{REF, clTextA(pszRef)}, {QUANTITE, clFixed(VG_I4, nQuantite)}})) return 0;
        return m_piTable->bQAjoute(&m_clContexte, 0, SANS_BLOCAGE, m_piError);
    }

    pgntest::CTestConnection m_clHote;
    std::vector<CRuntimeItemDescription*> m_vItems;
    INATable* m_piTable = nullptr;
    tavrin::CContext m_clContexte{1, 1};
};

CAny clCast(const char* pszTexte, uint16_t nType) {
    CAny cl = clTextA(pszTexte);
    EXPECT_TRUE(VG_bSucces(cl.__nCastTo(nType, nullptr, 1))) << pszTexte;
    return cl;
}

CAny clBinaire(const std::vector<unsigned char>& v) {
    CAny cl;
    cl.SetType(VG_BIN, 0);
    cl->SetValue(v.data(), v.size());
    return cl;
}

// Every kind of value the runtime writes reaches the server as the program gave it, NULL included,
// and the identifier the server gave comes back into the record.
TEST_F(TableWrite, AddWritesEveryKindOfValueAndGivesTheIdentifierBack) {
    CDateTime clEmise;
    clEmise.Set(2026, 12, 14, 9, 30, 15, 250);
    ASSERT_TRUE(bRemplit({{REF, clTextA("F-0001")},
                          {QUANTITE, clFixed(VG_I4, int32_t{-42})},
                          {PRIX, clFixed(VG_R8, 12.5)},
                          {EMISE, clFixed(VG_DATETIME, clEmise)},
                          {MONTANT, clCast("-1234.5678", VG_CY)},
                          {TAUX, clCast("123456.0125", VG_DECIMAL)},
                          {PAYE, clFixed(VG_BOOL, int32_t{1})}}))
        << sErreur(m_piError);
    ASSERT_EQ(m_piTable->bQAjoute(&m_clContexte, 0, SANS_BLOCAGE, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sItem(ID), L"1");

    ASSERT_TRUE(bRemplit({{REF, clTextA("F-0002")},
                          {QUANTITE, clNull(VG_I4)},
                          {PRIX, clNull(VG_R8)},
                          {EMISE, clNull(VG_DATETIME)},
                          {MONTANT, clNull(VG_CY)},
                          {TAUX, clNull(VG_DECIMAL)},
                          {PAYE, clFixed(VG_BOOL, int32_t{0})}}))
        << sErreur(m_piError);
    ASSERT_EQ(m_piTable->bQAjoute(&m_clContexte, 0, SANS_BLOCAGE, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sItem(ID), L"2");

    EXPECT_EQ(
        sRows(L"SELECT \"IDFacture\", \"Ref\", \"Quantite\", \"Prix\", \"Emise\"::text, \"Montant\"::text, "
              L"\"Taux\"::text, \"Paye\"::text, \"Photo\" IS NULL, \"Notes\" IS NULL "
              L"FROM write_facture ORDER BY 1"),
        L"1|F-0001|-42|12.5|2026-12-14 09:30:15.25|-1234.567800|123456.0125|true|1|1;"
        L"2|F-0002||||||false|1|1;");
}

// The program's memo values go to the server with the record and read back as they were given: a
// binary memo byte for byte (zeros and high bytes included), a text memo as text.
TEST_F(TableWrite, MemosAreWrittenWithTheRecordAndReadBack) {
    const std::vector<unsigned char> vPhoto = {0x89, 'P', 'N', 'G', 0x00, 0x0D, 0x0A, 0xFF, 0x00, 0x7F};
    ASSERT_TRUE(bRemplit({{REF, clTextA("F-MEMO")}})) << sErreur(m_piError);
    const CAny clPhoto = clBinaire(vPhoto);
    const CAny clNotes = clTextA("Livraison le matin.\nQuai n\xb0 3");
    ASSERT_EQ(m_piTable->bSetBLOB(&m_clContexte, MEMO_PHOTO, &clPhoto, m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piTable->bSetBLOB(&m_clContexte, MEMO_NOTES, &clNotes, m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piTable->bQAjoute(&m_clContexte, 0, SANS_BLOCAGE, m_piError), 1) << sErreur(m_piError);

    EXPECT_EQ(sRows(L"SELECT \"Ref\", encode(\"Photo\", 'hex'), \"Notes\" FROM write_facture"),
              L"F-MEMO|89504e47000d0aff007f|Livraison le matin.\nQuai n\u00b0 3;");

    CAny clLu;
    ASSERT_EQ(m_piTable->bGetBLOB(&m_clContexte, MEMO_PHOTO, &clLu, m_piError), 1) << sErreur(m_piError);
    ASSERT_FALSE(clLu.bEstNull());
    CAny clOctets = clLu;
    ASSERT_TRUE(VG_bSucces(clOctets.__nCastTo(VG_BIN, nullptr, 1)));
    unsigned long nTaille = 0;
    ASSERT_EQ(clOctets->nGetUtilDataSize(&nTaille), VG_OK);
    ASSERT_EQ(nTaille, vPhoto.size());
    void* pOctets = nullptr;
    ASSERT_EQ(clOctets->nGetDataAdr(&pOctets), VG_OK);
    EXPECT_EQ(std::memcmp(pOctets, vPhoto.data(), vPhoto.size()), 0);
    ASSERT_EQ(m_piTable->bGetBLOB(&m_clContexte, MEMO_NOTES, &clLu, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sTexte(clLu), L"Livraison le matin.\nQuai n\u00b0 3");

    // A memo made NULL by the program is NULL on the server after a modify.
    const CAny clVide = clNull(VG_BIN);
    ASSERT_EQ(m_piTable->bSetBLOB(&m_clContexte, MEMO_PHOTO, &clVide, m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    EXPECT_EQ(sRows(L"SELECT \"Photo\" IS NULL, \"Notes\" FROM write_facture"),
              L"1|Livraison le matin.\nQuai n\u00b0 3;");
}

// A modify changes the record the context holds, and only it; the identifier stays; a second
// modify of the same record works from what the first wrote.
TEST_F(TableWrite, ModifyChangesTheCurrentRecordOnly) {
    ASSERT_EQ(bAjoute("F-A", 1), 1) << sErreur(m_piError);
    ASSERT_EQ(bAjoute("F-B", 2), 1) << sErreur(m_piError);

    ASSERT_TRUE(bRemplit({{QUANTITE, clFixed(VG_I4, int32_t{20})}, {PRIX, clFixed(VG_R8, 0.25)}}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    EXPECT_EQ(sItem(ID), L"2");
    ASSERT_TRUE(bRemplit({{REF, clTextA("F-B2")}, {PRIX, clNull(VG_R8)}}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);

    EXPECT_EQ(sRows(L"SELECT \"IDFacture\", \"Ref\", \"Quantite\", \"Prix\" FROM write_facture ORDER BY 1"),
              L"1|F-A|1|;2|F-B2|20|;");
}

// The runtime may give back another record than the one it took (a copy it made): its values and
// flags are taken into the table's record, which it still holds, and the copy is the driver's to
// end. Either way a change to a value or to a defined flag reaches the next modify.
TEST_F(TableWrite, ARecordGivenBackInPlaceOfTheOneHandedOutIsTakenIn) {
    ASSERT_EQ(bAjoute("F-A", 1), 1) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{PRIX, clFixed(VG_R8, 0.5)}}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);

    CNAKQRecord* pclRecord = nullptr;
    ASSERT_EQ(m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError), 1) << sErreur(m_piError);
    CNAKQRecord* pclCopie = pclRecord->vpclGetClone();
    ASSERT_NE(pclCopie, nullptr);
    const CAny clQuantite = clFixed(VG_I4, int32_t{42});
    pclCopie->vSetItemValue(m_vItems[QUANTITE], &clQuantite, 0);
    pclCopie->vSetItemValueDefined(m_vItems[PRIX], 0, 0);
    ASSERT_EQ(m_piTable->bSetRecord(&m_clContexte, pclCopie, m_piError), 1) << sErreur(m_piError);
    // The record handed out holds what the copy held.
    EXPECT_EQ(pclRecord->vbItemValueDefined(m_vItems[PRIX], 0), 0);
    EXPECT_EQ(sItem(QUANTITE), L"42");
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    EXPECT_EQ(sRows(L"SELECT \"Ref\", \"Quantite\", \"Prix\" FROM write_facture"), L"F-A|42|;");

    // Given back unchanged, the record writes what it holds.
    ASSERT_TRUE(bRemplit({}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    EXPECT_EQ(sRows(L"SELECT \"Ref\", \"Quantite\", \"Prix\" FROM write_facture"), L"F-A|42|;");
    m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError);
}

// A delete removes the record the context holds; the runtime's strike-out verb is not offered by a
// database table and says so.
TEST_F(TableWrite, DeleteRemovesTheCurrentRecord) {
    ASSERT_EQ(bAjoute("F-A", 1), 1) << sErreur(m_piError);
    ASSERT_EQ(bAjoute("F-B", 2), 1) << sErreur(m_piError);
    ASSERT_EQ(bSupprime(), 1) << sErreur(m_piError);
    EXPECT_EQ(sRows(L"SELECT \"IDFacture\", \"Ref\" FROM write_facture ORDER BY 1"), L"1|F-A;");

    ASSERT_EQ(bAjoute("F-C", 3), 1) << sErreur(m_piError);
    EXPECT_EQ(m_piTable->bQRaye(&m_clContexte, 0, SANS_BLOCAGE, m_piError), 0);
    ASSERT_NE(m_piError, nullptr);
    EXPECT_EQ(m_piError->dwGetErrorId(), 8u) << sErreur(m_piError);
    EXPECT_EQ(sRows(L"SELECT \"Ref\" FROM write_facture ORDER BY 1"), L"F-A;F-C;");
}

// Adds inside a transaction reach the table when the runtime commits and are gone when it rolls
// back; the identifiers go on from what the table holds.
TEST_F(TableWrite, TransactionsCommitAndRollBackTheAdds) {
    ASSERT_EQ(m_piDriver->bTransactionBegin(m_clHote.piHost(), L"", m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(bAjoute("F-GARDE", 1), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piDriver->bTransactionCommit(m_clHote.piHost(), L"", m_piError), 1) << sErreur(m_piError);

    ASSERT_EQ(m_piDriver->bTransactionBegin(m_clHote.piHost(), L"", m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(bAjoute("F-ANNULE", 2), 1) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{QUANTITE, clFixed(VG_I4, int32_t{7})}}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piDriver->bTransactionRollBack(m_clHote.piHost(), L"", m_piError), 1) << sErreur(m_piError);

    EXPECT_EQ(sRows(L"SELECT \"Ref\", \"Quantite\" FROM write_facture ORDER BY 1"), L"F-GARDE|1;");
    ASSERT_EQ(bAjoute("F-APRES", 3), 1) << sErreur(m_piError);
    EXPECT_EQ(sRows(L"SELECT \"Ref\" FROM write_facture ORDER BY \"IDFacture\""), L"F-GARDE;F-APRES;");
}

// A second record with the same unique reference is refused with the driver's duplicate error,
// which names the item; the table keeps the first record only.
TEST_F(TableWrite, DuplicateKeyOnAddAnswersTheDuplicateError) {
    ASSERT_EQ(bAjoute("F-UNIQUE", 1), 1) << sErreur(m_piError);
    EXPECT_EQ(bAjoute("F-UNIQUE", 2), 0);
    ASSERT_NE(m_piError, nullptr);
    EXPECT_EQ(m_piError->eGetErrorType(), NA_ERRORTYPE_DUPLICATE) << sErreur(m_piError);
    EXPECT_STREQ(m_piError->pszGetItemName(), L"Ref");
    EXPECT_EQ(sRows(L"SELECT \"Ref\", \"Quantite\" FROM write_facture"), L"F-UNIQUE|1;");
    // The context goes on working after the refusal.
    ASSERT_EQ(bAjoute("F-AUTRE", 3), 1) << sErreur(m_piError);
    EXPECT_EQ(sRows(L"SELECT count(*) FROM write_facture"), L"2;");
}

// Inside a transaction a duplicate key names its item as it does outside one, on add and on modify,
// though the server takes no statement after the refusal until the transaction ends: the item is
// the one of the key the server names.
TEST_F(TableWrite, DuplicateKeyInsideATransactionNamesItsItem) {
    INAConnectionDescription* piHote = m_clHote.piHost();
    ASSERT_EQ(bAjoute("F-A", 1), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"", m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(bAjoute("F-A", 2), 0);
    ASSERT_NE(m_piError, nullptr);
    EXPECT_EQ(m_piError->eGetErrorType(), NA_ERRORTYPE_DUPLICATE) << sErreur(m_piError);
    EXPECT_STREQ(m_piError->pszGetItemName(), L"Ref") << sErreur(m_piError);
    EXPECT_EQ(m_piDriver->bTransactionRollBack(piHote, L"", m_piError), 1) << sErreur(m_piError);

    ASSERT_EQ(bAjoute("F-B", 3), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"", m_piError), 1) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{REF, clTextA("F-A")}}));
    EXPECT_EQ(bModifie(), 0);
    ASSERT_NE(m_piError, nullptr);
    EXPECT_EQ(m_piError->eGetErrorType(), NA_ERRORTYPE_DUPLICATE) << sErreur(m_piError);
    EXPECT_STREQ(m_piError->pszGetItemName(), L"Ref") << sErreur(m_piError);
    EXPECT_EQ(m_piDriver->bTransactionRollBack(piHote, L"", m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sRows(L"SELECT \"Ref\", \"Quantite\" FROM write_facture ORDER BY 1"), L"F-A|1;F-B|3;");
}

// A composite key taken inside a transaction is named as the composite key, not as one of its
// parts.
TEST_F(TableWrite, DuplicateCompositeKeyInsideATransactionNamesTheKey) {
    auto* pclFichier = new CRuntimeDataSourceDescription(L"Ligne", L"write_ligne");
    auto* pclId = new CRuntimeItemDescription(L"IDLigne", NA_IT_IDAUTO, 8);
    auto* pclCommande = new CRuntimeItemDescription(L"Commande", NA_IT_I4, 4);
    auto* pclNumero = new CRuntimeItemDescription(L"Numero", NA_IT_I4, 4);
    auto* pclCle = new CRuntimeItemDescription(L"CommandeNumero", NA_IT_BINAIRE, 8);
    pclId->SetKey({.bKey = true, .bPrimary = true, .bUnique = true}, 0);
    pclCle->SetKey({.bKey = true, .bUnique = true, .bComposed = true}, 1);
    int nOffset = 0;
    int nIndice = 0;
    for (CRuntimeItemDescription* pcl : {pclId, pclCommande, pclNumero, pclCle}) {
        pcl->SetPhysicalIndice(nIndice++);
        pcl->SetOffset(nOffset);
        nOffset += pcl == pclId || pcl == pclCle ? 8 : 4;
        pclFichier->AddItem(pcl);
    }
    pclCle->AddComponent(pclCommande);
    pclCle->AddComponent(pclNumero);
    INATable* piLignes = m_piDriver->piGetTable(m_clHote.piHost(), pclFichier, m_piError);
    ASSERT_NE(piLignes, nullptr) << sErreur(m_piError);
    tavrin::CContext clContexte{1, 3};
    ASSERT_EQ(piLignes->bQCreation(&clContexte, L"", m_piError), 1) << sErreur(m_piError);
    const auto bAjouteLigne = [&](int32_t nCommande, int32_t nNumero) {
        CNAKQRecord* pclRecord = nullptr;
        if (!piLignes->bGetRecord(&clContexte, &pclRecord, m_piError) || pclRecord == nullptr) return 0;
        const CAny clCommande = clFixed(VG_I4, nCommande);
        const CAny clNumero = clFixed(VG_I4, nNumero);
        pclRecord->vSetItemValue(pclCommande, &clCommande, 0);
        pclRecord->vSetItemValue(pclNumero, &clNumero, 0);
        if (!piLignes->bSetRecord(&clContexte, pclRecord, m_piError)) return 0;
        return piLignes->bQAjoute(&clContexte, 0, SANS_BLOCAGE, m_piError);
    };
    ASSERT_EQ(bAjouteLigne(1, 1), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piDriver->bTransactionBegin(m_clHote.piHost(), L"", m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(bAjouteLigne(1, 2), 1) << sErreur(m_piError);
    EXPECT_EQ(bAjouteLigne(1, 1), 0);
    ASSERT_NE(m_piError, nullptr);
    EXPECT_EQ(m_piError->eGetErrorType(), NA_ERRORTYPE_DUPLICATE) << sErreur(m_piError);
    EXPECT_STREQ(m_piError->pszGetItemName(), L"CommandeNumero") << sErreur(m_piError);
    EXPECT_EQ(m_piDriver->bTransactionRollBack(m_clHote.piHost(), L"", m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sRows(L"SELECT \"Commande\", \"Numero\" FROM write_ligne"), L"1|1;");

    piLignes->bQFerme(&clContexte, m_piError);
    piLignes->nExternalRelease();
    Run(L"DROP TABLE IF EXISTS write_ligne");
    for (CRuntimeItemDescription* pcl : {pclId, pclCommande, pclNumero, pclCle}) pcl->nExternalRelease();
    pclFichier->nExternalRelease();
}

// An identifier the server's sequence gives that a record already holds is recovered inside a
// transaction too, at every level: the add takes the next free identifier, the transaction goes on
// and commits, and another session's add meanwhile does not wait for it. A duplicate of another key
// fails the add and dooms the transaction, as any failed statement does.
TEST_F(TableWrite, DuplicateIdentifierIsRecoveredInsideATransaction) {
    INAConnectionDescription* piHote = m_clHote.piHost();
    ASSERT_EQ(bAjoute("F-1", 1), 1) << sErreur(m_piError);
    ASSERT_EQ(sItem(ID), L"1");
    // The next identifiers taken behind the driver's back.
    Run(L"INSERT INTO write_facture (\"IDFacture\", \"Ref\") VALUES (2, 'F-SERVEUR-2'), (4, 'F-SERVEUR-4')");
    ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T1", m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(bAjoute("F-3", 3), 1) << sErreur(m_piError);
    EXPECT_EQ(sItem(ID), L"5");
    ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T2", m_piError), 1) << sErreur(m_piError);
    Run(L"INSERT INTO write_facture (\"IDFacture\", \"Ref\") VALUES (6, 'F-SERVEUR-6')");
    ASSERT_EQ(bAjoute("F-7", 7), 1) << sErreur(m_piError);
    EXPECT_EQ(sItem(ID), L"7");
    Run(L"SET statement_timeout = 10000");
    Run(L"INSERT INTO write_facture (\"Ref\") VALUES ('F-AUTRE')");
    Run(L"SET statement_timeout = 0");
    EXPECT_EQ(m_piDriver->bTransactionCommit(piHote, L"T2", m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(m_piDriver->bTransactionCommit(piHote, L"T1", m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sRows(L"SELECT \"IDFacture\", \"Ref\" FROM write_facture ORDER BY 1"),
              L"1|F-1;2|F-SERVEUR-2;4|F-SERVEUR-4;5|F-3;6|F-SERVEUR-6;7|F-7;8|F-AUTRE;");

    ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"T1", m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(bAjoute("F-8", 8), 1) << sErreur(m_piError);
    EXPECT_EQ(bAjoute("F-1", 9), 0);
    ASSERT_NE(m_piError, nullptr);
    EXPECT_STREQ(m_piError->pszGetItemName(), L"Ref") << sErreur(m_piError);
    EXPECT_EQ(m_piDriver->bTransactionCommit(piHote, L"T1", m_piError), 0);
    EXPECT_EQ(m_piError->dwGetErrorId(), 61u) << sErreur(m_piError);
    EXPECT_EQ(sRows(L"SELECT count(*) FROM write_facture"), L"7;");
}

// Modify and delete need a record read or added by the context: without one they fail with a
// clear error and send nothing; a context that has not opened the table is told so.
TEST_F(TableWrite, ModifyOrDeleteWithoutCurrentRecordIsRefused) {
    Run(L"INSERT INTO write_facture (\"Ref\", \"Quantite\") VALUES ('F-SERVEUR', 5)");
    ASSERT_TRUE(bRemplit({{QUANTITE, clFixed(VG_I4, int32_t{99})}}));
    EXPECT_EQ(bModifie(), 0);
    ASSERT_NE(m_piError, nullptr);
    EXPECT_NE(std::wstring(m_piError->pszGetError()).find(L"Facture"), std::wstring::npos)
        << sErreur(m_piError);
    EXPECT_EQ(bSupprime(), 0);
    EXPECT_EQ(sRows(L"SELECT \"Ref\", \"Quantite\" FROM write_facture"), L"F-SERVEUR|5;");

    tavrin::CContext clAutre{2, 1};
    EXPECT_EQ(m_piTable->bQModifie(&clAutre, 0, 0, SANS_BLOCAGE, m_piError), 0);
    ASSERT_NE(m_piError, nullptr);
    EXPECT_EQ(m_piError->dwGetErrorId(), 19u) << sErreur(m_piError);
}

// Texts that carry quotes, backslashes or SQL of their own are stored as the program wrote them:
// they never change the statement sent.
TEST_F(TableWrite, TextsAreStoredAsWrittenWhateverTheyHold) {
    const char* aszTextes[] = {"O'Neil", "a\\'b", "x');DROP TABLE w;--", "\\\\"};
    int32_t n = 0;
    for (const char* psz : aszTextes) ASSERT_EQ(bAjoute(psz, ++n), 1) << psz << " " << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{REF, clTextA("it''s")}}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    EXPECT_EQ(sRows(L"SELECT \"Ref\" FROM write_facture ORDER BY \"IDFacture\""),
              L"O'Neil;a\\'b;x');DROP TABLE w;--;it''s;");
}

// An identifier the program gives itself is written as it is, and the server's sequence moves past
// it so that the next automatic identifier does not collide.
TEST_F(TableWrite, GivenIdentifierIsKeptAndTheSequenceFollows) {
    constexpr unsigned IDAUTO_DONNE = 0x100;
    ASSERT_TRUE(bRemplit({{ID, clFixed(VG_I8, int64_t{50})}, {REF, clTextA("F-50")}}));
    ASSERT_EQ(m_piTable->bQAjoute(&m_clContexte, IDAUTO_DONNE, SANS_BLOCAGE, m_piError), 1)
        << sErreur(m_piError);
    EXPECT_EQ(sItem(ID), L"50");
    ASSERT_EQ(bAjoute("F-SUIVANTE", 1), 1) << sErreur(m_piError);
    EXPECT_EQ(sItem(ID), L"51");
    EXPECT_EQ(sRows(L"SELECT \"IDFacture\", \"Ref\" FROM write_facture ORDER BY 1"),
              L"50|F-50;51|F-SUIVANTE;");
}

// A modify that gives the record a reference another record holds is refused as a duplicate; the
// records keep what they had.
TEST_F(TableWrite, DuplicateKeyOnModifyAnswersTheDuplicateError) {
    ASSERT_EQ(bAjoute("F-A", 1), 1) << sErreur(m_piError);
    ASSERT_EQ(bAjoute("F-B", 2), 1) << sErreur(m_piError);
    ASSERT_TRUE(bRemplit({{REF, clTextA("F-A")}}));
    EXPECT_EQ(bModifie(), 0);
    ASSERT_NE(m_piError, nullptr);
    EXPECT_EQ(m_piError->eGetErrorType(), NA_ERRORTYPE_DUPLICATE) << sErreur(m_piError);
    EXPECT_STREQ(m_piError->pszGetItemName(), L"Ref");
    EXPECT_EQ(sRows(L"SELECT \"Ref\" FROM write_facture ORDER BY 1"), L"F-A;F-B;");
}

// A record that leaves a required item without value is refused with the driver's missing-value
// error naming the item; nothing reaches the table.
TEST_F(TableWrite, MissingRequiredValueNamesTheItem) {
    auto* pclFichier = new CRuntimeDataSourceDescription(L"Contact", L"write_contact");
    auto* pclId = new CRuntimeItemDescription(L"IDContact", NA_IT_IDAUTO, 8);
    pclId->SetKey({.bKey = true, .bPrimary = true, .bUnique = true}, 0);
    auto* pclNom = new CRuntimeItemDescription(L"NomContact", NA_IT_TEXTE, 21);
    pclNom->SetNullAllowed(false);
    pclNom->SetPhysicalIndice(1);
    pclNom->SetOffset(8);
    pclId->SetPhysicalIndice(0);
    for (CRuntimeItemDescription* pcl : {pclId, pclNom}) pclFichier->AddItem(pcl);
    INATable* piContacts = m_piDriver->piGetTable(m_clHote.piHost(), pclFichier, m_piError);
    ASSERT_NE(piContacts, nullptr) << sErreur(m_piError);
    tavrin::CContext clContexte{1, 2};
    EXPECT_EQ(piContacts->bQCreation(&clContexte, L"", m_piError), 1) << sErreur(m_piError);

    EXPECT_EQ(piContacts->bQAjoute(&clContexte, 0, SANS_BLOCAGE, m_piError), 0);
    ASSERT_NE(m_piError, nullptr);
    EXPECT_EQ(m_piError->eGetErrorType(), NA_ERRORTYPE_NULL) << sErreur(m_piError);
    EXPECT_STREQ(m_piError->pszGetItemName(), L"NomContact");
    EXPECT_EQ(sRows(L"SELECT count(*) FROM write_contact"), L"0;");

    piContacts->bQFerme(&clContexte, m_piError);
    piContacts->nExternalRelease();
    Run(L"DROP TABLE IF EXISTS write_contact");
    for (CRuntimeItemDescription* pcl : {pclId, pclNom}) pcl->nExternalRelease();
    pclFichier->nExternalRelease();
}

// The records a program reads are the ones it modifies and deletes: each verb works on the record
// the browse stands on, the others stay as they were; a memo of a record read comes from the server.
TEST_F(TableWrite, ModifyAndDeleteTheRecordsReadBack) {
    Run(L"INSERT INTO write_facture (\"Ref\", \"Quantite\", \"Notes\") VALUES ('R-1', 1, 'un'), ('R-2', 2, "
        L"'deux'), "
        L"('R-3', 3, 'trois')");
    eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
    const auto ePremier = static_cast<eNA_PARSEDIRECTION>(0);
    const auto eSuivant = static_cast<eNA_PARSEDIRECTION>(2);
    ASSERT_EQ(
        m_piTable->bQLitxxx(&m_clContexte, L"IDFacture", ePremier, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError),
        1)
        << sErreur(m_piError);
    ASSERT_EQ(
        m_piTable->bQLitxxx(&m_clContexte, L"IDFacture", eSuivant, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError),
        1)
        << sErreur(m_piError);
    ASSERT_EQ(sItem(REF), L"R-2");
    CAny clNotes;
    ASSERT_EQ(m_piTable->bGetBLOB(&m_clContexte, MEMO_NOTES, &clNotes, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sTexte(clNotes), L"deux");

    ASSERT_TRUE(bRemplit({{QUANTITE, clFixed(VG_I4, int32_t{22})}}));
    const CAny clNouvelles = clTextA("deux, revu");
    ASSERT_EQ(m_piTable->bSetBLOB(&m_clContexte, MEMO_NOTES, &clNouvelles, m_piError), 1)
        << sErreur(m_piError);
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);

    ASSERT_EQ(
        m_piTable->bQLitxxx(&m_clContexte, L"IDFacture", eSuivant, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError),
        1)
        << sErreur(m_piError);
    ASSERT_EQ(sItem(REF), L"R-3");
    ASSERT_EQ(bSupprime(), 1) << sErreur(m_piError);

    EXPECT_EQ(sRows(L"SELECT \"Ref\", \"Quantite\", \"Notes\" FROM write_facture ORDER BY \"IDFacture\""),
              L"R-1|1|un;R-2|22|deux, revu;");
}

// Two contexts of the runtime on one table each write their own current record.
TEST_F(TableWrite, EachContextWritesItsOwnCurrentRecord) {
    tavrin::CContext clAutre{2, 1};
    ASSERT_EQ(m_piTable->bQOuvre(&clAutre, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(bAjoute("F-UN", 1), 1) << sErreur(m_piError);

    CNAKQRecord* pclRecord = nullptr;
    ASSERT_EQ(m_piTable->bGetRecord(&clAutre, &pclRecord, m_piError), 1) << sErreur(m_piError);
    const CAny clRef = clTextA("F-DEUX");
    pclRecord->vSetItemValue(m_vItems[REF], &clRef, 0);
    ASSERT_EQ(m_piTable->bSetRecord(&clAutre, pclRecord, m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piTable->bQAjoute(&clAutre, 0, SANS_BLOCAGE, m_piError), 1) << sErreur(m_piError);

    // Back in the first context: its record is still the one it added.
    ASSERT_TRUE(bRemplit({{QUANTITE, clFixed(VG_I4, int32_t{11})}}));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piTable->bQSupprime(&clAutre, 0, SANS_BLOCAGE, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sRows(L"SELECT \"Ref\", \"Quantite\" FROM write_facture ORDER BY 1"), L"F-UN|11;");
    EXPECT_EQ(m_piTable->bQFerme(&clAutre, m_piError), 1) << sErreur(m_piError);
}

// A file of the runtime with an automatic identifier and whatever else the test gives, made or
// opened under a table name of the test's choosing, each in a context of its own.
class CFichierLibre {
public:
    CFichierLibre(INADriver* piDriver, INAConnectionDescription* piHote, const std::wstring& sTable,
                  const std::vector<STItem>& vItems, uintptr_t nContexte)
        : m_piDriver(piDriver), m_piHote(piHote), m_clContexte(nContexte, nContexte) {
        m_pclFichier = new CRuntimeDataSourceDescription(sTable.c_str(), sTable.c_str());
        int nOffset = 0;
        for (const STItem& st : vItems) {
            auto* pcl = new CRuntimeItemDescription(st.pszName, st.eType, st.nSize);
            if (st.eType == NA_IT_IDAUTO) pcl->SetKey({.bKey = true, .bPrimary = true, .bUnique = true}, 0);
            pcl->SetPhysicalIndice(static_cast<int>(m_vItems.size()));
            pcl->SetOffset(nOffset);
            nOffset += st.nSize;
            m_pclFichier->AddItem(pcl);
            m_vItems.push_back(pcl);
        }
        m_piTable = m_piDriver->piGetTable(m_piHote, m_pclFichier, m_piError);
    }
    ~CFichierLibre() {
        if (m_piTable != nullptr) {
            m_piTable->bQFerme(&m_clContexte, m_piError);
            m_piTable->nExternalRelease();
        }
        for (CRuntimeItemDescription* pcl : m_vItems) pcl->nExternalRelease();
        m_pclFichier->nExternalRelease();
        if (m_piError != nullptr) m_piError->Release();
    }
    CFichierLibre(const CFichierLibre&) = delete;
    CFichierLibre& operator=(const CFichierLibre&) = delete;

    int bCree() { return m_piTable != nullptr && m_piTable->bQCreation(&m_clContexte, L"", m_piError); }
    int bOuvre() {
        return m_piTable != nullptr && m_piTable->bQOuvre(&m_clContexte, ACCES_LE, L"", m_piError);
    }
    // Adds a record with these values (item number and value); the flags of the add.
    int bAjoute(const std::vector<std::pair<unsigned, CAny>>& vValeurs, unsigned nFlags = 0) {
        if (!bValeurs(vValeurs)) return 0;
        return m_piTable->bQAjoute(&m_clContexte, nFlags, SANS_BLOCAGE, m_piError);
    }
    // Modifies the current record with these values.
    int bModifie(const std::vector<std::pair<unsigned, CAny>>& vValeurs) {
        if (!bValeurs(vValeurs)) return 0;
        return m_piTable->bQModifie(&m_clContexte, 0, 0, SANS_BLOCAGE, m_piError);
    }
    int bValeurs(const std::vector<std::pair<unsigned, CAny>>& vValeurs) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr) return 0;
        for (const auto& st : vValeurs) pclRecord->vSetItemValue(m_vItems[st.first], &st.second, 0);
        return m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError);
    }
    std::wstring sItem(unsigned nItem) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr)
            return L"(no record)";
        CAny cl;
        pclRecord->vGetItemValue(&cl, m_vItems[nItem], 0);
        m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError);
        return sTexte(cl);
    }

    INADriver* m_piDriver;
    INAConnectionDescription* m_piHote;
    tavrin::CContext m_clContexte;
    CRuntimeDataSourceDescription* m_pclFichier = nullptr;
    std::vector<CRuntimeItemDescription*> m_vItems;
    INATable* m_piTable = nullptr;
    INAError* m_piError = nullptr;
};

// The identifier the program gives moves the server's sequence past it, and an identifier the
// server finds taken is recovered from the sequence, whatever the table is called: a name too long
// for the sequence's own (the server shortens it), a renamed table (its sequence keeps the old
// name), a name with quotes and mixed case.
TEST_F(TableWrite, SequenceFollowsWhateverTheTableIsCalled) {
    constexpr unsigned IDAUTO_DONNE = 0x100;
    const std::wstring sLong = L"write_" + std::wstring(49, L'l');
    ASSERT_EQ(sLong.size(), 55u);
    struct {
        std::wstring sCree;     // the name the driver makes the table under
        std::wstring sRenomme;  // the name it is renamed to on the server, empty: kept
        std::wstring sSQL;      // the name as SQL reads it at the end
    } const aCas[] = {
        {sLong, L"", sLong},
        {L"write_avant", L"write_apres", L"write_apres"},
        {L"Write \"Fac'ture\"", L"", L"\"Write \"\"Fac'ture\"\"\""},
    };
    const std::vector<STItem> vItems = {{L"IDLigne", NA_IT_IDAUTO, 8}, {L"Ref", NA_IT_TEXTE, 21}};
    uintptr_t nContexte = 10;
    for (const auto& c : aCas) {
        Run(L"DROP TABLE IF EXISTS " + c.sSQL);
        if (!c.sRenomme.empty()) Run(L"DROP TABLE IF EXISTS " + c.sCree);
        std::wstring sNom = c.sCree;
        {
            CFichierLibre clCreation(m_piDriver, m_clHote.piHost(), c.sCree, vItems, nContexte++);
            ASSERT_EQ(clCreation.bCree(), 1) << sErreur(clCreation.m_piError);
        }
        if (!c.sRenomme.empty()) {
            Run(L"ALTER TABLE " + c.sCree + L" RENAME TO " + c.sRenomme);
            sNom = c.sRenomme;
        }
        CFichierLibre cl(m_piDriver, m_clHote.piHost(), sNom, vItems, nContexte++);
        ASSERT_EQ(cl.bOuvre(), 1) << sNom << L" " << sErreur(cl.m_piError);
        ASSERT_EQ(cl.bAjoute({{0, clFixed(VG_I8, int64_t{50})}, {1, clTextA("donne")}}, IDAUTO_DONNE), 1)
            << sNom << L" " << sErreur(cl.m_piError);
        ASSERT_EQ(cl.bAjoute({{1, clTextA("suivant")}}), 1) << sNom << L" " << sErreur(cl.m_piError);
        EXPECT_EQ(cl.sItem(0), L"51") << sNom;
        // The next identifier taken behind the driver's back: the add recovers past it.
        Run(L"INSERT INTO " + c.sSQL + L" (\"IDLigne\", \"Ref\") VALUES (52, 'serveur')");
        ASSERT_EQ(cl.bAjoute({{1, clTextA("repris")}}), 1) << sNom << L" " << sErreur(cl.m_piError);
        EXPECT_EQ(cl.sItem(0), L"53") << sNom;
        EXPECT_EQ(sRows((L"SELECT \"IDLigne\", \"Ref\" FROM " + c.sSQL + L" ORDER BY 1").c_str()),
                  L"50|donne;51|suivant;52|serveur;53|repris;")
            << sNom;
        Run(L"DROP TABLE IF EXISTS " + c.sSQL);
    }
}

// An identity column is the server's automatic identifier whichever its kind: an add leaves it to
// the server, and an identifier the program gives is written as it is (a column the server always
// generates takes it only when the add says it overrides the server's) with the sequence moved past
// it, in autocommit as in a transaction; a record deleted meanwhile that a modify adds again keeps
// its identifier.
TEST_F(TableWrite, IdentityColumnsTakeAGivenIdentifierWhicheverTheirKind) {
    constexpr unsigned IDAUTO_DONNE = 0x100;
    const std::vector<STItem> vItems = {{L"IDLigne", NA_IT_IDAUTO, 8}, {L"Ref", NA_IT_TEXTE, 21}};
    uintptr_t nContexte = 20;
    for (const wchar_t* pszGenre : {L"ALWAYS", L"BY DEFAULT"}) {
        SCOPED_TRACE(pszGenre);
        Run(L"DROP TABLE IF EXISTS write_identite");
        Run(std::wstring(L"CREATE TABLE write_identite (\"IDLigne\" bigint GENERATED ") + pszGenre +
            L" AS IDENTITY PRIMARY KEY, \"Ref\" varchar(20))");
        CFichierLibre cl(m_piDriver, m_clHote.piHost(), L"write_identite", vItems, nContexte++);
        ASSERT_EQ(cl.bOuvre(), 1) << sErreur(cl.m_piError);
        for (const bool bTransaction : {false, true}) {
            SCOPED_TRACE(bTransaction ? "in a transaction" : "in autocommit");
            const int64_t nDonne = bTransaction ? 80 : 50;
            if (bTransaction) {
                ASSERT_EQ(m_piDriver->bTransactionBegin(m_clHote.piHost(), L"", m_piError), 1)
                    << sErreur(m_piError);
            }
            ASSERT_EQ(cl.bAjoute({{1, clTextA("serveur")}}), 1) << sErreur(cl.m_piError);
            EXPECT_EQ(cl.sItem(0), bTransaction ? L"52" : L"1");
            ASSERT_EQ(cl.bAjoute({{0, clFixed(VG_I8, nDonne)}, {1, clTextA("donne")}}, IDAUTO_DONNE), 1)
                << sErreur(cl.m_piError);
            EXPECT_EQ(cl.sItem(0), std::to_wstring(nDonne));
            ASSERT_EQ(cl.bAjoute({{1, clTextA("suivant")}}), 1) << sErreur(cl.m_piError);
            EXPECT_EQ(cl.sItem(0), std::to_wstring(nDonne + 1));
            if (bTransaction) {
                ASSERT_EQ(m_piDriver->bTransactionCommit(m_clHote.piHost(), L"", m_piError), 1)
                    << sErreur(m_piError);
            }
        }
        // The record just added, deleted, then modified: it is added again under its identifier.
        ASSERT_EQ(cl.m_piTable->bQSupprime(&cl.m_clContexte, 0, SANS_BLOCAGE, cl.m_piError), 1)
            << sErreur(cl.m_piError);
        ASSERT_EQ(cl.bModifie({{1, clTextA("rajoute")}}), 1) << sErreur(cl.m_piError);
        EXPECT_EQ(sRows(L"SELECT \"IDLigne\", \"Ref\" FROM write_identite ORDER BY 1"),
                  L"1|serveur;50|donne;51|suivant;52|serveur;80|donne;81|rajoute;");
    }
    Run(L"DROP TABLE IF EXISTS write_identite");
}

// Nothing reaches the table that the program did not write: a date without all its digits, or
// without month or day, is refused with its item named (completing it is for searches), on an add
// as on a modify; infinities and NaN are stored as the server's own values.
TEST_F(TableWrite, StoredValuesAreTheOnesWritten) {
    Run(L"DROP TABLE IF EXISTS write_mesure");
    const std::vector<STItem> vItems = {{L"IDMesure", NA_IT_IDAUTO, 8},
                                        {L"Jour", NA_IT_DATE8, 9},
                                        {L"Valeur", NA_IT_R8, 8},
                                        {L"Valeur4", NA_IT_R4, 4}};
    CFichierLibre cl(m_piDriver, m_clHote.piHost(), L"write_mesure", vItems, 20);
    ASSERT_EQ(cl.bCree(), 1) << sErreur(cl.m_piError);

    for (const char* psz : {"20240000", "20240100", "20240015", "202403", "2024"}) {
        EXPECT_EQ(cl.bAjoute({{1, clTextA(psz)}}), 0) << psz;
        ASSERT_NE(cl.m_piError, nullptr) << psz;
        EXPECT_EQ(cl.m_piError->dwGetErrorId(), 54u) << psz << L" " << sErreur(cl.m_piError);
        EXPECT_STREQ(cl.m_piError->pszGetItemName(), L"Jour") << psz;
    }
    EXPECT_EQ(sRows(L"SELECT count(*) FROM write_mesure"), L"0;");

    const double dInf = std::numeric_limits<double>::infinity();
    const float fInf = std::numeric_limits<float>::infinity();
    ASSERT_EQ(cl.bAjoute({{1, clTextA("20240229")}, {2, clFixed(VG_R8, dInf)}, {3, clFixed(VG_R4, -fInf)}}),
              1)
        << sErreur(cl.m_piError);
    ASSERT_EQ(cl.bAjoute(
                  {{1, clTextA("20240301")}, {2, clFixed(VG_R8, -dInf)}, {3, clFixed(VG_R4, std::nanf(""))}}),
              1)
        << sErreur(cl.m_piError);
    ASSERT_EQ(
        cl.bAjoute({{1, clTextA("20240302")}, {2, clFixed(VG_R8, std::nan(""))}, {3, clFixed(VG_R4, fInf)}}),
        1)
        << sErreur(cl.m_piError);
    EXPECT_EQ(
        sRows(L"SELECT \"Jour\"::text, \"Valeur\"::text, \"Valeur4\"::text FROM write_mesure ORDER BY 1"),
        L"2024-02-29|Infinity|-Infinity;2024-03-01|-Infinity|NaN;2024-03-02|NaN|Infinity;");
    // The record just added, modified with a date of six digits: refused, the row as it was.
    EXPECT_EQ(cl.bModifie({{1, clTextA("202403")}}), 0);
    ASSERT_NE(cl.m_piError, nullptr);
    EXPECT_EQ(cl.m_piError->dwGetErrorId(), 54u) << sErreur(cl.m_piError);
    EXPECT_STREQ(cl.m_piError->pszGetItemName(), L"Jour");
    EXPECT_EQ(sRows(L"SELECT count(*) FROM write_mesure WHERE \"Jour\" = '2024-03-02'"), L"1;");
    Run(L"DROP TABLE IF EXISTS write_mesure");
}

}  // namespace

namespace {

// The data access of the table's context, whose saved records the verbs share.
CNADataAccess* pclAccess(INATable* piTable, INAContext* piContexte) {
    CNADataAccess* pcl = static_cast<CNATable*>(piTable)->_pclFindDataAccess(piContexte);
    if (pcl != nullptr) pcl->nRelease();
    return pcl;
}

// A record just added is read again from its save: the read, found or not, leaves the save with the
// references it had, so that it goes once the record is no longer the one just added.
TEST_F(TableWrite, RereadOfTheAddedRecordKeepsItsSavesReferences) {
    for (const bool bGone : {false, true}) {
        SCOPED_TRACE(bGone ? "gone from the server" : "on the server");
        ASSERT_EQ(bAjoute(bGone ? "parti" : "reste", 1), 1) << sErreur(m_piError);
        CNADataAccess* pcl = pclAccess(m_piTable, &m_clContexte);
        ASSERT_NE(pcl, nullptr);
        const int nSave = pcl->nGetAddedRecordSave();
        ASSERT_NE(nSave, -1);
        CNARecordCachePosition* pclSaves = pcl->pclGetRecordSaveCacheNoRef();
        const int nReferences = pclSaves->nGetRecordSaveCount(nSave);
        // A browse under way when the record was added goes on from it: it holds the save as well.
        CNAStatement* pclBrowse = pcl->_pclFindStatement(L"IDFacture");
        const int nBrowse = pclBrowse != nullptr && pclBrowse->nGetRecordSaveID() == nSave ? 1 : 0;
        if (pclBrowse != nullptr) pclBrowse->nRelease();
        if (bGone) Run(L"DELETE FROM write_facture WHERE \"Ref\" = 'parti'");
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        ASSERT_EQ(m_piTable->bQLit(&m_clContexte, 0, SANS_BLOCAGE, &eObtenu, m_piError), 1)
            << sErreur(m_piError);
        EXPECT_EQ(pcl->nGetAddedRecordSave(), nSave);
        EXPECT_EQ(pclSaves->nGetRecordSaveCount(nSave), nReferences);
        // A browse moves on: the save is no longer the record just added.
        ASSERT_EQ(m_piTable->bQLitxxx(&m_clContexte, L"IDFacture", PREMIER, 1, SANS_BLOCAGE, &eObtenu, 0,
                                      m_piError),
                  1)
            << sErreur(m_piError);
        EXPECT_EQ(pcl->nGetAddedRecordSave(), -1);
        EXPECT_EQ(pclSaves->nGetRecordSaveCount(nSave), nReferences - 1 - nBrowse);
    }
}

// The runtime gives the record back after every read, changed or not, and says nothing of what it
// changed: each column's value then follows what it left in the slots and the defined flags (a
// date-time whose bytes are all zero stands for none), whether the record was read first or reached
// backwards, and whether nothing, its own quick questions or another context's reads ran between the
// read and the give-back; the next modify writes it.
TEST_F(TableWrite, ARecordReadAndGivenBackFollowsWhatTheRuntimeLeftInIt) {
    Run(L"INSERT INTO write_facture (\"Ref\", \"Quantite\", \"Prix\", \"Emise\") VALUES "
        L"('R-1', 1, 1.5, '2024-02-29 10:00:00'), ('R-2', 2, 2.5, '2024-03-01 11:00:00')");
    tavrin::CContext clAutre{2, 1};
    ASSERT_EQ(m_piTable->bQOuvre(&clAutre, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
    enum eENTRE { RIEN, QUESTIONS, AUTRE_CONTEXTE };
    enum eCHANGE { AUCUN, PRIX_NON_DEFINI, QUANTITE_7, EMISE_ZERO };
    struct STCas {
        bool bEnRecul;  // reached from the last record rather than read first
        eENTRE eEntre;
        eCHANGE eChange;
        const wchar_t* pszAttendu;  // Ref, Quantite, Prix, Emise IS NULL on the server after the modify
    };
    const STCas astCas[] = {
        {false, RIEN, AUCUN, L"R-1|1|1.5|0;"},
        {false, RIEN, PRIX_NON_DEFINI, L"R-1|1||0;"},
        {false, RIEN, QUANTITE_7, L"R-1|7|1.5|0;"},
        {false, RIEN, EMISE_ZERO, L"R-1|1|1.5|1;"},
        {true, RIEN, AUCUN, L"R-1|1|1.5|0;"},
        {true, RIEN, PRIX_NON_DEFINI, L"R-1|1||0;"},
        {true, RIEN, EMISE_ZERO, L"R-1|1|1.5|1;"},
        {false, QUESTIONS, AUCUN, L"R-1|1|1.5|0;"},
        {true, QUESTIONS, PRIX_NON_DEFINI, L"R-1|1||0;"},
        {false, AUTRE_CONTEXTE, AUCUN, L"R-1|1|1.5|0;"},
        {false, AUTRE_CONTEXTE, QUANTITE_7, L"R-1|7|1.5|0;"},
        {true, AUTRE_CONTEXTE, EMISE_ZERO, L"R-1|1|1.5|1;"},
    };
    for (const STCas& st : astCas) {
        SCOPED_TRACE(testing::Message() << (st.bEnRecul ? "backwards" : "first") << ", between " << st.eEntre
                                        << ", change " << st.eChange);
        Run(L"UPDATE write_facture SET \"Quantite\" = 1, \"Prix\" = 1.5, \"Emise\" = '2024-02-29 10:00:00' "
            L"WHERE \"Ref\" = 'R-1'");
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        for (const eNA_PARSEDIRECTION eSens :
             st.bEnRecul ? std::vector{DERNIER, PRECEDENT} : std::vector{PREMIER})
            ASSERT_EQ(m_piTable->bQLitxxx(&m_clContexte, L"IDFacture", eSens, 1, SANS_BLOCAGE, &eObtenu, 0,
                                          m_piError),
                      1)
                << sErreur(m_piError);
        if (st.eEntre == QUESTIONS) {
            int bEnDehors = -1;
            ASSERT_EQ(m_piTable->bQEnDehors(&m_clContexte, L"IDFacture", &bEnDehors, m_piError), 1)
                << sErreur(m_piError);
            EXPECT_EQ(bEnDehors, 0);
        } else if (st.eEntre == AUTRE_CONTEXTE) {
            for (const eNA_PARSEDIRECTION eSens : {PREMIER, SUIVANT})
                ASSERT_EQ(m_piTable->bQLitxxx(&clAutre, L"IDFacture", eSens, 1, SANS_BLOCAGE, &eObtenu, 0,
                                              m_piError),
                          1)
                    << sErreur(m_piError);
        }
        CNAKQRecord* pclRecord = nullptr;
        ASSERT_EQ(m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError), 1) << sErreur(m_piError);
        ASSERT_NE(pclRecord, nullptr);
        switch (st.eChange) {
            case AUCUN:
                break;
            case PRIX_NON_DEFINI:
                pclRecord->vSetItemValueDefined(m_vItems[PRIX], 0, 0);
                break;
            case QUANTITE_7: {
                const CAny clQuantite = clFixed(VG_I4, int32_t{7});
                pclRecord->vSetItemValue(m_vItems[QUANTITE], &clQuantite, 0);
                break;
            }
            case EMISE_ZERO:
                std::memset(pclRecord->vpbyGetItemValue(m_vItems[EMISE], 0), 0, 8);
                break;
        }
        ASSERT_EQ(m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError), 1) << sErreur(m_piError);
        // The columns' own values, which the searches and the commands built on them take as they
        // are: NULL exactly where the record now holds none.
        CNADataAccess* pcl = pclAccess(m_piTable, &m_clContexte);
        ASSERT_NE(pcl, nullptr);
        CNARecord* pclColonnes = pcl->pclGetCurrentRecordNoRef();
        ASSERT_NE(pclColonnes, nullptr);
        for (const unsigned nItem : {REF, QUANTITE, PRIX, EMISE}) {
            CNAColumn* pclColonne = pclColonnes->pclGetColumnNoRef(m_vItems[nItem]);
            ASSERT_NE(pclColonne, nullptr) << nItem;
            ASSERT_NE(pclColonne->pclGetNAValue(), nullptr) << nItem;
            const bool bNull = (nItem == PRIX && st.eChange == PRIX_NON_DEFINI) ||
                               (nItem == EMISE && st.eChange == EMISE_ZERO);
            EXPECT_EQ(pclColonne->pclGetNAValue()->bIsNull(), bNull ? 1 : 0) << nItem;
        }
        ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
        EXPECT_EQ(sRows(L"SELECT \"Ref\", \"Quantite\", \"Prix\", \"Emise\" IS NULL FROM write_facture "
                        L"WHERE \"Ref\" = 'R-1'"),
                  st.pszAttendu);
    }
    EXPECT_EQ(sRows(L"SELECT \"Ref\", \"Quantite\", \"Prix\" FROM write_facture WHERE \"Ref\" = 'R-2'"),
              L"R-2|2|2.5;");
    EXPECT_EQ(m_piTable->bQFerme(&clAutre, m_piError), 1) << sErreur(m_piError);
}

}  // namespace
