// Seeks positioned on a record: the condition names the record's columns and compares them with
// what the record holds now, which is how an UPDATE or a DELETE designates the row last read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "key_search_fixture.h"
#include "sql/na_recherche.h"
#include "statement/item_type.h"
#include "statement/kq_record.h"
#include "values/any.h"

namespace {

// The runtime writes the record's values into its record buffer.
void Remplit(pgntest::CTableTest& t, int32_t nId, const char* pszVille) {
    CNAKQRecord* pcl = t.m_pclRecord->pclGetNAKQRecord();
    CAny clId;
    clId.SetType(VG_I4, 0);
    clId->SetValue(&nId);
    pcl->SetItemValue(t.piItem(L"IDClient"), &clId, 0);
    CAny clVille;
    clVille.SetType(VG_DSTRA, 0);
    clVille->SetValue(pszVille, std::strlen(pszVille));
    pcl->SetItemValue(t.piItem(L"Ville"), &clVille, 0);
}

// The WHERE text of a seek positioned on the record by the item.
std::wstring sCondition(pgntest::CTableTest& t, const wchar_t* pszItem) {
    auto* pclRecherche = new CNARecherche(t.m_pclConnexion);
    pclRecherche->AddRef();
    CNAError clErreur;
    std::wstring s = L"(failed)";
    if (pclRecherche->bRechercheEnreg(t.m_pclRecord, t.piItem(pszItem), static_cast<eNA_PARSEDIRECTION>(0), 1,
                                      nullptr, &clErreur))
        s = t.sWhere(pclRecherche);
    pclRecherche->nRelease();
    return s;
}

// The unique item designates the row by the value the record holds; an item that may repeat gives
// way to the record's unique key; a later change of the record changes the condition.
TEST(RecordSearch, PositionedOnTheRecordComparesWithItsCurrentValues) {
    pgntest::CTableTest t(
        {{L"IDClient", NA_IT_I4, 4, {.bKey = true, .bPrimary = true, .bUnique = true}, true, {}},
         {L"Ville", NA_IT_TEXTE, 21, {.bKey = true, .bDuplicates = true}, true, {}}});
    Remplit(t, 7, "Lyon");
    EXPECT_EQ(sCondition(t, L"IDClient"), L"\"IDClient\"=7");
    EXPECT_EQ(sCondition(t, L"Ville"), L"\"IDClient\"=7");
    Remplit(t, 12, "Nantes");
    EXPECT_EQ(sCondition(t, L"IDClient"), L"\"IDClient\"=12");
}

}  // namespace
