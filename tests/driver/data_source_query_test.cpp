// Completing a query's description from the runtime's parse of the query.
#include <gtest/gtest.h>

#include <string>

#include "driver/data_source_description.h"
#include "description_driver.h"
#include "driver/driver.h"
#include "driver/na_error.h"
#include "host/runtime/runtime_description.h"
#include "host/runtime/sql_parse.h"
#include "sql/sql_parser_info.h"
#include "statement/item_type.h"

namespace {

using tavrin::CExpressionSQL;
using tavrin::CRequeteSQL;
using tavrin::CRuntimeItemDescription;

using CTestDriver = pgntest::CDescriptionDriver;

// The item's index is the number of items already in the description, so calls in column order
// give 0, 1, 2. The name also serves as the name in the source. The returned pointer is borrowed:
// the reference taken here is given back before the return.
CNAItemDescription* pclAjoute(CNADataSourceDescription* pclDesc, const wchar_t* pszName, eNA_ITEMTYPE eType,
                              unsigned nSize) {
    auto* pcl = new CNAItemDescription;
    // Held from before bInit until the description has the item, so that the nRelease below gives
    // back this function's own reference and no other.
    pcl->AddRef();
    pcl->bInit(pszName, nullptr, pszName, 1, nSize, eType, static_cast<unsigned>(pclDesc->nGetNumItems()), -1,
               0, 0, 0, nullptr, nullptr);
    pclDesc->_AddItem(pcl);
    pcl->nRelease();
    return pcl;
}

// clDriver is the first member because its constructor installs itself as the module's driver: it
// is in place before the descriptions are made and goes only after the destructor's body has
// released them.
struct CFixture {
    CTestDriver clDriver;
    CRequeteSQL* pclRequete;
    CNADataSourceDescription* pclDesc;
    CSQLParserInfo* pclInfo = nullptr;

    explicit CFixture(const wchar_t* pszRequete)
        : pclRequete(new CRequeteSQL(pszRequete, TYPEREQUETE_SELECT)),
          pclDesc(new CNADataSourceDescription(nullptr)) {
        pclDesc->ExternalAddRef();
    }
    ~CFixture() {
        // Null when a test ends before bComplete has run, so the parse information is released
        // only if it was made.
        if (pclInfo != nullptr) pclInfo->nRelease();
        pclRequete->Release();
        pclDesc->nExternalRelease();
    }
    CFixture(const CFixture&) = delete;
    CFixture& operator=(const CFixture&) = delete;

    // Called once per fixture, after the query has been filled: a second call would overwrite
    // pclInfo, and the destructor gives back just one reference. The test keeps the error object,
    // which may be null.
    int bComplete(CNAError* pclError) {
        pclInfo = new CSQLParserInfo(pclRequete, nullptr, 0);
        pclInfo->AddRef();
        return pclDesc->bCompleteDescription(pclInfo, pclError);
    }
};

TEST(DataSourceQuery, ItemsCompletedFromTheRuntimesDescriptions) {
    CFixture f(
        L"SELECT c.id, c.nom, UPPER(c.nom) AS maj, LEN(c.nom) AS n, c.ville FROM client c ORDER BY 2 DESC");
    CRequeteSQL& q = *f.pclRequete;
    q.From(L"client", L"c", 0);
    q.Rubrique(L"c", L"id", L"client", L"c.id", 0);
    q.Rubrique(L"c", L"nom", L"client", L"c.nom", 0);
    // This column has no runtime description, so its type and size are set on the output item
    // itself; the same is done for n below.
    auto* pclMaj = q.RubriqueCalculee(L"maj", new CExpressionSQL(95, q.stPosition(L"UPPER(c.nom)")), 1,
                                      L"UPPER(c.nom) AS maj", 0);
    pclMaj->m_nTypeKQ = 39;
    pclMaj->m_nTaille = 102;
    auto* pclN = q.RubriqueCalculee(L"n", new CExpressionSQL(60, q.stPosition(L"LEN(c.nom)")), 2,
                                    L"LEN(c.nom) AS n", 0);
    pclN->m_nTypeKQ = 5;
    pclN->m_nTaille = 4;
    auto* pclVille = q.Rubrique(L"c", L"ville", L"client", L"c.ville", 0);
    // Size 31 agrees with the runtime's description of ville further down, so the record size
    // expected at the end is the same from either source.
    pclVille->m_nTaille = 31;
    pclVille->m_nTypeKQ = 2;
    q.NomPhysique(L"client", L"public.client");
    // The output item is counted from 0 while the SQL text counts from 1: item 1 is the "2" of
    // ORDER BY 2 DESC, that is c.nom.
    q.OrderBy(1, SENSTRI_DESCENDANT, L"2 DESC", q.nPosition(L"ORDER BY"));

    // The test keeps its own reference on each of the three descriptions and checks at the end
    // that it is the only one left.
    auto* pclId = new CRuntimeItemDescription(L"id", NA_IT_IDAUTO, 8);
    pclId->SetKey({.bKey = true, .bPrimary = true, .bUnique = true}, 0);
    auto* pclNom = new CRuntimeItemDescription(L"nom", NA_IT_TEXTE, 51);
    pclNom->SetKey({.bKey = true, .bDuplicates = true}, 1);
    pclNom->SetCaption(L"Nom du client");
    auto* pclVilleDesc = new CRuntimeItemDescription(L"ville", NA_IT_TEXTE, 31);
    pclVilleDesc->SetKey({.bKey = true, .bUnique = true, .bIgnoreCase = true}, 2);
    q.DescriptionRubrique(L"client", L"id", pclId);
    q.DescriptionRubrique(L"client", L"nom", pclNom);
    q.DescriptionRubrique(L"client", L"ville", pclVilleDesc);

    // The statement described the first three columns as the server sent them.
    pclAjoute(f.pclDesc, L"id", NA_IT_I8, 8);
    // Given as a memo on purpose: the runtime describes nom as a text of 51, so completion has to
    // replace the type and take the item out of the memo count, which goes from 1 to 0.
    pclAjoute(f.pclDesc, L"nom", NA_IT_MEMOTEXTE, 8);
    pclAjoute(f.pclDesc, L"maj", NA_IT_UNICODE, 102);
    EXPECT_EQ(f.pclDesc->nGetNumMemos(), 1);

    CNAError clError;
    ASSERT_EQ(f.bComplete(&clError), 1);
    // Three items were given and the query has five outputs, so completion must change the first
    // three in place and append n and ville.
    ASSERT_EQ(f.pclDesc->nGetNumItems(), 5);

    CNAItemDescription* pcl = f.pclDesc->pclGetItemNoRef(0);
    EXPECT_EQ(pcl->eNAGetItemType(), NA_IT_IDAUTO);
    // Across the two tests, 0x8000 is expected for the primary key alone and 0x4000 for keys that
    // stay unique. 0x2000 goes with duplicates, 0x0800 with keys not sorted descending, 0x0400
    // with the DESC key and 0x0080 with the key that ignores case.
    EXPECT_EQ(pcl->wGetKeyFlags(), 0x8000 | 0x4000 | 0x0800);
    EXPECT_STREQ(pcl->pszGetSourcePhysicalName(), L"public.client");

    pcl = f.pclDesc->pclGetItemNoRef(1);
    EXPECT_EQ(pcl->eNAGetItemType(), NA_IT_TEXTE);
    EXPECT_EQ(pcl->wGetKeyFlags(), 0x2000 | 0x0400);  // ORDER BY ... DESC turned the key descending
    EXPECT_STREQ(pcl->pszGetCaption(), L"Nom du client");
    EXPECT_EQ(f.pclDesc->nGetNumMemos(), 0);  // no longer a memo

    // A text function's result stays a text, in 8-bit form.
    pcl = f.pclDesc->pclGetItemNoRef(2);
    EXPECT_EQ(pcl->eNAGetItemType(), NA_IT_TEXTE);
    // The statement gave 102 for the wide text; the 8-bit form needs half of it, 102 / 2 = 51.
    EXPECT_EQ(pcl->nGetItemSize(), 51);
    // The flag is the third argument given to RubriqueCalculee: 1 for maj here, 2 for n below.
    EXPECT_EQ(pcl->nGetExpressionFlag(), 1);
    EXPECT_STREQ(pcl->pszGetNameInSource(), L"maj");

    // Items the statement did not give: from the output item alone, and from the runtime's item.
    pcl = f.pclDesc->pclGetItemNoRef(3);
    EXPECT_STREQ(pcl->pszGetName(), L"n");
    EXPECT_EQ(pcl->eNAGetItemType(), NA_IT_I4);
    EXPECT_EQ(pcl->nGetExpressionFlag(), 2);
    pcl = f.pclDesc->pclGetItemNoRef(4);
    EXPECT_STREQ(pcl->pszGetName(), L"ville");
    EXPECT_EQ(pcl->wGetKeyFlags(), 0x4000 | 0x0800 | 0x0080);
    EXPECT_STREQ(pcl->pszGetSourcePhysicalName(), L"public.client");

    // Keys in the order they became keys, numbered from 0; the first ORDER BY item browses best.
    ASSERT_EQ(f.pclDesc->nGetNumKeys(), 3);
    const wchar_t* apszKeys[] = {L"id", L"nom", L"ville"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(f.pclDesc->pclGetKeyNoRef(i)->pszGetName(), apszKeys[i]);
        EXPECT_EQ(f.pclDesc->pclGetKeyNoRef(i)->nGetKeyIndice(), i);
    }
    // Item nom wins over id although id is the primary key, because the query sorts on nom. The
    // answer carries a reference, which is given back below.
    INAItemDescription* piBest = f.pclDesc->piGetBestParseItemDesc();
    ASSERT_NE(piBest, nullptr);
    EXPECT_STREQ(piBest->pszGetName(), L"nom");
    piBest->nExternalRelease();
    // The sum uses the completed sizes: nom counts 51 and not the 8 it had as a memo, and maj
    // counts 51 and not 102, which makes 145.
    EXPECT_EQ(f.pclDesc->nGetDiskRecordSize(), 8 + 51 + 51 + 4 + 31);

    for (CRuntimeItemDescription* p : {pclId, pclNom, pclVilleDesc}) {
        EXPECT_EQ(p->nGetRefCount(), 1) << "every lookup was given back";
        p->nExternalRelease();
    }
}

// Over several tables a unique key of one table is not unique in the result.
TEST(DataSourceQuery, KeysOfAJoinAllowDuplicates) {
    CFixture f(L"SELECT a.id, b.id AS bid FROM ta a, tb b");
    CRequeteSQL& q = *f.pclRequete;
    q.From(L"ta", L"a", 0);
    q.From(L"tb", L"b", 0);
    q.Rubrique(L"a", L"id", L"ta", L"a.id", 0);
    // The output is named bid but the column in tb is id; m_sNomOrigine holds that original name,
    // under which the runtime's description is registered below.
    auto* pclB = q.Rubrique(L"b", L"bid", L"tb", L"b.id", 0);
    pclB->m_sNomOrigine = L"id";
    auto* pclIdA = new CRuntimeItemDescription(L"id", NA_IT_I4, 4);
    pclIdA->SetKey({.bKey = true, .bPrimary = true, .bUnique = true}, 0);
    auto* pclIdB = new CRuntimeItemDescription(L"id", NA_IT_I4, 4);
    // Both tables call this their key number 0. The result cannot keep both numbers, so the second
    // one is expected to become 1.
    pclIdB->SetKey({.bKey = true, .bUnique = true}, 0);
    q.DescriptionRubrique(L"ta", L"id", pclIdA);
    q.DescriptionRubrique(L"tb", L"id", pclIdB);

    // No item was added beforehand, so both come from completion alone. The null error object
    // shows that a caller may do without one when completion succeeds.
    ASSERT_EQ(f.bComplete(nullptr), 1);
    ASSERT_EQ(f.pclDesc->nGetNumItems(), 2);
    // The primary and unique bits, 0x8000 and 0x4000, give way to the duplicates bit 0x2000: one
    // row of ta comes back once for each row of tb, so its id can repeat.
    EXPECT_EQ(f.pclDesc->pclGetItemNoRef(0)->wGetKeyFlags(), 0x2000 | 0x0800);
    EXPECT_STREQ(f.pclDesc->pclGetItemNoRef(1)->pszGetName(), L"bid");
    EXPECT_EQ(f.pclDesc->pclGetItemNoRef(1)->wGetKeyFlags(), 0x2000 | 0x0800);
    EXPECT_EQ(f.pclDesc->pclGetItemNoRef(1)->nGetKeyIndice(), 1);
    pclIdA->nExternalRelease();
    pclIdB->nExternalRelease();
}

}  // namespace
