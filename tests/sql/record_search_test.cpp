// Seeks positioned on a record: the condition names the record's columns and compares them with
// what the record holds now, which is how an UPDATE or a DELETE designates the row last read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "key_search_fixture.h"
#include "sql/na_recherche.h"
#include "statement/item_type.h"
#include "statement/kq_record.h"
#include "tests/statement/value_helpers.h"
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

namespace {

constexpr tavrin::CRuntimeItemDescription::STKey kDoublons{.bKey = true, .bDuplicates = true};

// The rows after (or before) the record in the order of ville, a, b, d, where (a, b) is a unique key
// that allows no NULL, as a seek positioned on the record continues them.
std::wstring sApres(pgntest::CTableTest& t, eNA_PARSEDIRECTION eSens) {
    CNARefArray<CNAColumn> tabOrdre;
    for (const wchar_t* psz : {L"ville", L"a", L"b", L"d"}) {
        CNAColumn* pcl = t.pclColonne(psz);
        if (tabOrdre.Ajoute(&pcl)) pcl->AddRef();
    }
    auto* pclRecherche = new CNARecherche(t.m_pclConnexion);
    pclRecherche->AddRef();
    CNAError clErreur;
    std::wstring s = L"(failed)";
    if (pclRecherche->bRechercheEnreg(t.m_pclRecord, t.piItem(L"ville"), eSens, 0, &tabOrdre, &clErreur)) {
        pclRecherche->bSetContinueParcours(eSens);
        s = t.sWhere(pclRecherche);
    }
    pclRecherche->nRelease();
    return s;
}

// Once the components compared hold the unique key with values, the range stops there: the only row
// equal to the record on them is the record itself. A NULL among them keeps the whole range, since
// rows holding NULL in a unique key may repeat.
TEST(RecordSearch, ARangeAfterTheRecordStopsAtAUniqueKey) {
    pgntest::CTableTest t({
        {L"ville", NA_IT_I4, 4, kDoublons, false, {}},
        {L"a", NA_IT_I4, 4, {}, true, {}},
        {L"b", NA_IT_I4, 4, {}, true, {}},
        {L"d", NA_IT_I4, 4, {}, true, {}},
        {L"ab", NA_IT_BINAIRE, 8, {.bKey = true, .bUnique = true, .bComposed = true}, true, {L"a", L"b"}},
        {L"abd",
         NA_IT_BINAIRE,
         12,
         {.bKey = true, .bDuplicates = true, .bComposed = true},
         true,
         {L"a", L"b", L"d"}},
    });
    t.Valeur(L"ville", pgntest::clEntier(1));
    t.Valeur(L"a", pgntest::clEntier(2));
    t.Valeur(L"b", pgntest::clEntier(3));
    t.Valeur(L"d", pgntest::clEntier(4));
    const auto PREMIER = static_cast<eNA_PARSEDIRECTION>(0);
    EXPECT_EQ(sApres(t, PREMIER),
              L"(\"ville\">1 OR \"ville\" IS NULL) OR \"ville\"=1 AND ((\"a\">2 OR \"a\" IS "
              L"NULL) OR \"a\"=2 AND (\"b\">3 OR \"b\" IS NULL))");
    EXPECT_EQ(sApres(t, static_cast<eNA_PARSEDIRECTION>(1)),
              L"\"ville\"<1 OR \"ville\"=1 AND (\"a\"<2 OR \"a\"=2 AND \"b\"<3 )");
    // Values given to a seek are no row's: a row sharing a and b with them may lie after them by d.
    const int32_t anAbd[] = {2, 3, 4};
    std::vector<unsigned char> v(sizeof anAbd);
    std::memcpy(v.data(), anAbd, sizeof anAbd);
    const CAny clAbd = pgntest::clBinaire(v);
    auto* pclRecherche = new CNARecherche(t.m_pclConnexion);
    pclRecherche->AddRef();
    ASSERT_TRUE(pclRecherche->bSetRecherche(t.m_pclRecord, t.piItem(L"abd"), &clAbd, PREMIER, 1, 0, nullptr));
    pclRecherche->bSetContinueParcours(PREMIER);
    EXPECT_EQ(t.sWhere(pclRecherche),
              L"(\"a\">2 OR \"a\" IS NULL) OR \"a\"=2 AND ((\"b\">3 OR \"b\" IS NULL) OR "
              L"\"b\"=3 AND (\"d\">4 OR \"d\" IS NULL))");
    pclRecherche->nRelease();

    t.Valeur(L"a", pgntest::clNull(VG_I4));
    EXPECT_EQ(sApres(t, PREMIER),
              L"(\"ville\">1 OR \"ville\" IS NULL) OR \"ville\"=1 AND (\"a\" IS NULL AND "
              L"((\"b\">3 OR \"b\" IS NULL) OR \"b\"=3 AND (\"d\">4 OR \"d\" IS NULL)))");
}

}  // namespace
