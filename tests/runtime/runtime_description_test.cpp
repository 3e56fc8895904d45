// The stand-in runtime's file and item descriptions: lookups by logical name, keys, memos and the
// references the driver takes on them.
#include <gtest/gtest.h>

#include "host/runtime/runtime_description.h"

namespace {

using tavrin::CRuntimeDataSourceDescription;
using tavrin::CRuntimeItemDescription;

constexpr auto TEXTE = static_cast<eNA_ITEMTYPE>(2);
constexpr auto I4 = static_cast<eNA_ITEMTYPE>(5);
constexpr auto MEMOTEXTE = static_cast<eNA_ITEMTYPE>(15);
constexpr auto BINAIRE = static_cast<eNA_ITEMTYPE>(23);

TEST(RuntimeDescription, ItemsKeysAndMemosWithTheirReferences) {
    auto* pclFichier = new CRuntimeDataSourceDescription(L"Client", L"public.client");
    auto* pclId = new CRuntimeItemDescription(L"IDClient", I4, 4);
    pclId->SetKey({.bKey = true, .bPrimary = true, .bUnique = true}, 0);
    auto* pclNom = new CRuntimeItemDescription(L"Nom", TEXTE, 51);
    pclNom->SetKey({.bKey = true, .bDuplicates = true, .bDescending = true}, 1);
    auto* pclNotes = new CRuntimeItemDescription(L"Notes", MEMOTEXTE, 8);
    auto* pclCle = new CRuntimeItemDescription(L"NomId", BINAIRE, 54);
    pclCle->SetKey({.bKey = true, .bDuplicates = true, .bComposed = true}, 2);
    pclCle->AddComponent(pclNom);
    pclCle->AddComponent(pclId);
    for (CRuntimeItemDescription* pcl : {pclId, pclNom, pclNotes, pclCle}) {
        pclFichier->AddItem(pcl);
        pcl->nExternalRelease();
    }

    EXPECT_EQ(pclFichier->nGetNumItems(), 4);
    EXPECT_EQ(pclFichier->nGetNumKeys(), 3);
    EXPECT_EQ(pclFichier->nGetNumMemos(), 1);
    EXPECT_EQ(pclFichier->nGetDiskRecordSize(), 4 + 51 + 8);  // the composite key takes no room on disk

    INAItemDescription* pi = pclFichier->piNAGetItem(L"NÔM");
    ASSERT_EQ(pi, pclNom);
    EXPECT_EQ(pclNom->nGetRefCount(), 4);  // the file's items and keys, the composite key, this lookup
    EXPECT_TRUE(pi->bGetDescendant(-1));
    EXPECT_FALSE(pi->bGetAscendant(-1));
    EXPECT_FALSE(pi->bUnique());
    EXPECT_EQ(pi->nGetLogicalSize(0), 50);
    pi->nExternalRelease();
    EXPECT_EQ(pclFichier->piNAGetItem(L"Prenom"), nullptr);

    INAItemDescription* piComposant = pclCle->piGetItemComponent(2);
    EXPECT_EQ(piComposant, pclId);
    piComposant->nExternalRelease();
    EXPECT_EQ(pclCle->piGetItemComponent(3), nullptr);

    INAItemDescription* piMemo = pclFichier->piNAGetMemo(0);
    EXPECT_EQ(piMemo, pclNotes);
    piMemo->nExternalRelease();
    INAItemDescription* piMeilleur = pclFichier->piGetBestParseItemDesc();
    EXPECT_EQ(piMeilleur, pclId);
    piMeilleur->nExternalRelease();

    EXPECT_EQ(pclFichier->nExternalRelease(), 0);
}

}  // namespace
