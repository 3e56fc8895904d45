// The stand-in runtime's file and item descriptions: lookups by logical name, keys, memos and the
// references the driver takes on them.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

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

// The plug-in takes and gives back references on the runtime's descriptions from the threads of
// every context: no count is lost, and the last one given back, wherever, destroys the object once.
TEST(RuntimeDescription, ReferencesFromManyThreadsAreCountedExactly) {
    auto* pclFichier = new CRuntimeDataSourceDescription(L"Client", L"client");
    auto* pclId = new CRuntimeItemDescription(L"IDClient", I4, 4);
    pclFichier->AddItem(pclId);
    constexpr int kThreads = 6, kTours = 20000;
    std::vector<std::thread> vThreads;
    for (int t = 0; t < kThreads; ++t)
        vThreads.emplace_back([&] {
            for (int i = 0; i < kTours; ++i) {
                pclFichier->ExternalAddRef();
                pclId->ExternalAddRef();
                pclId->nExternalRelease();
                pclFichier->nExternalRelease();
            }
        });
    for (std::thread& cl : vThreads) cl.join();
    EXPECT_EQ(pclFichier->nGetRefCount(), 1);
    EXPECT_EQ(pclId->nGetRefCount(), 2);  // the maker's and the file's
    pclId->nExternalRelease();
    EXPECT_EQ(pclFichier->nExternalRelease(), 0);
}

}  // namespace
