// Data-source descriptions: items, names, keys, memos, the record layout, the best browse item, the
// comparison with the runtime's description and the description of a statement's result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/data_source_description.h"
#include "description_driver.h"
#include "driver/na_error.h"
#include "host/runtime/runtime_description.h"
#include "statement/item_type.h"

namespace {

// A description held by the test as the runtime holds it.
struct CDescRef {
    CNADataSourceDescription* pcl;
    explicit CDescRef(const wchar_t* pszName = L"Client") : pcl(new CNADataSourceDescription(nullptr)) {
        // A new description starts with no external reference, so the helper takes one here, and
        // the destructor's release is the one that destroys the object.
        pcl->ExternalAddRef();
        pcl->SetLogicalName(pszName);
        pcl->SetDBName(pszName);
    }
    ~CDescRef() { pcl->nExternalRelease(); }
    CDescRef(const CDescRef&) = delete;
    CDescRef& operator=(const CDescRef&) = delete;
    CNADataSourceDescription* operator->() const { return pcl; }
};

// Adds an item made and released the way the back end does it.
CNAItemDescription* pclAjoute(CNADataSourceDescription* pclDesc, const wchar_t* pszName, eNA_ITEMTYPE eType,
                              unsigned nSize, unsigned short wKeyFlags = 0, int nKeyIndex = -1,
                              int nPhysical = -1, unsigned nDimension = 1) {
    auto* pcl = new CNAItemDescription;
    // The temporary reference keeps the item alive until _AddItem has taken the description's own.
    // Releasing it earlier would leave nothing holding the item.
    pcl->AddRef();
    // A physical index of -1 is passed as the largest unsigned value and means that no position
    // was asked for. A key index of -1 likewise puts the key after the existing ones.
    pcl->bInit(pszName, nullptr, nullptr, nDimension, nSize, eType, static_cast<unsigned>(nPhysical),
               wKeyFlags != 0 && nKeyIndex == -1 ? -1 : nKeyIndex, wKeyFlags, 0, 0, nullptr, nullptr);
    pclDesc->_AddItem(pcl);
    pcl->nRelease();
    return pcl;
}

// Names come out in item order, so comparing the vector checks order and naming together.
std::vector<std::wstring> vNoms(const CNADataSourceDescription* pcl) {
    std::vector<std::wstring> v;
    for (int i = 0; i < pcl->nGetNumItems(); ++i) v.emplace_back(pcl->pclGetItemNoRef(i)->pszGetName());
    return v;
}

using VS = std::vector<std::wstring>;

// Names collide when they differ only in case or accents: "A" and "à" both clash with "a". Each
// keeps its own spelling and gets a number at its end.
TEST(DataSourceDescription, DuplicateAndMissingNamesAreMadeUnique) {
    CDescRef cl;
    pclAjoute(cl.pcl, L"a", NA_IT_I4, 4);
    pclAjoute(cl.pcl, L"A", NA_IT_I4, 4);
    pclAjoute(cl.pcl, L"à", NA_IT_I4, 4);
    EXPECT_EQ(vNoms(cl.pcl), (VS{L"a", L"A2", L"à3"}));

    CDescRef clSansNom;
    for (int i = 0; i < 3; ++i) pclAjoute(clSansNom.pcl, nullptr, NA_IT_I4, 4);
    // No layout has been computed, so the sub-item count is 0 and each unnamed item starts as
    // Expr1000. The second and third then collide and get 2 and 3 appended, hence Expr10002 rather
    // than Expr1002.
    EXPECT_EQ(vNoms(clSansNom.pcl), (VS{L"Expr1000", L"Expr10002", L"Expr10003"}));
    // After a layout, unnamed items start from the sub-item count.
    clSansNom->UpdateRecordSize();
    // Three sub-items were laid out, so the number is 1000 + 3 and Expr1003 collides with nothing.
    pclAjoute(clSansNom.pcl, L"", NA_IT_I4, 4);
    EXPECT_EQ(vNoms(clSansNom.pcl).back(), L"Expr1003");
}

TEST(DataSourceDescription, PhysicalIndexAndKeyOrder) {
    CDescRef cl;
    pclAjoute(cl.pcl, L"b", NA_IT_I4, 4, 0x2000);
    // Asks for physical index 7, but the insertion of "a" at position 0 renumbers the items, and
    // "c" ends at 2.
    pclAjoute(cl.pcl, L"c", NA_IT_I4, 4, 0x2000, -1, 7);
    // Position 0 goes first and renumbers the others; key index 0 goes first among the keys.
    pclAjoute(cl.pcl, L"a", NA_IT_I4, 4, 0x8000, 0, 0);
    EXPECT_EQ(vNoms(cl.pcl), (VS{L"a", L"b", L"c"}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cl->pclGetItemNoRef(i)->nGetPhysicalIndice(), i);
    ASSERT_EQ(cl->nGetNumKeys(), 3);
    EXPECT_STREQ(cl->pclGetKeyNoRef(0)->pszGetName(), L"a");
    // Each key's stored index must match its place in the key list, even after a key was inserted
    // in front of the others.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cl->pclGetKeyNoRef(i)->nGetKeyIndice(), i);

    // A later item keeps its own physical index when it gives one.
    CDescRef clAutre;
    // The item is alone in the description, yet it keeps 5 and not its list position 0.
    pclAjoute(clAutre.pcl, L"x", NA_IT_I4, 4, 0, -1, 5);
    EXPECT_EQ(clAutre->pclGetItemNoRef(0)->nGetPhysicalIndice(), 5);
}

TEST(DataSourceDescription, NamesLookupsAndReferences) {
    CDescRef cl(L"Client");
    // Only the database table name changes here; the physical name keeps following the logical
    // one, as the next checks show.
    cl->SetDBName(L"public.client");
    EXPECT_STREQ(cl->pszGetPhysicalName(), L"Client");
    EXPECT_STREQ(cl->pszGetDBTableName(), L"public.client");
    EXPECT_STREQ(cl->pszGetDefaultDirectory(), L"");
    EXPECT_EQ(cl->eGetNASubDataType(), 1);
    EXPECT_EQ(cl->bGetNullSupported(), 1);

    CNAItemDescription* pclNom = pclAjoute(cl.pcl, L"Prénom", NA_IT_TEXTE, 21);
    pclAjoute(cl.pcl, L"Notes", NA_IT_MEMOTEXTE, 8);
    EXPECT_EQ(cl->nGetNumMemos(), 1);
    // The single external reference is the description's own, since pclAjoute released the one it
    // had taken.
    EXPECT_EQ(pclNom->nGetExternalRef(), 1);

    // This lookup ignores case and accents, and its answer carries a reference the caller must
    // give back, unlike the NoRef lookups.
    INAItemDescription* pi = cl->piNAGetItem(L"PRENOM");
    EXPECT_EQ(pi, pclNom);
    EXPECT_EQ(pclNom->nGetExternalRef(), 2);
    pi->nExternalRelease();
    EXPECT_EQ(cl->piNAGetItem(L"Prénom  "), nullptr);  // trailing blanks count for the runtime's lookup
    EXPECT_EQ(cl->pclNAGetItemNoRef(L"Prénom  ", 3), pclNom);
    // Two items exist, so index 2 is the first one out of range and answers null instead of
    // failing.
    EXPECT_EQ(cl->piNAGetItem(2u), nullptr);
    // Memos have their own numbering: "Notes" is item 1 but memo 0.
    INAItemDescription* piMemo = cl->piNAGetMemo(0);
    ASSERT_NE(piMemo, nullptr);
    EXPECT_STREQ(piMemo->pszGetName(), L"Notes");
    piMemo->nExternalRelease();
    EXPECT_EQ(cl->piNAGetKey(0u), nullptr);

    // The database index is separate from the item's position: "Prénom" stays item 0 and is found
    // under 4.
    pclNom->SetPhysicalIndiceDB(4);
    INAItemDescription* piDB = cl->pclNAGetItemByPhysicalIndiceDB(4);
    EXPECT_EQ(piDB, pclNom);
    piDB->nExternalRelease();
    EXPECT_EQ(cl->pclNAGetItemByPhysicalIndiceDB(3), nullptr);

    // A missing column raises error 26 with the table and the item.
    CNAError clError;
    EXPECT_EQ(cl->pclNAGetCorrespondingItem(L"Nom", &clError), nullptr);
    EXPECT_EQ(clError.dwGetErrorId(), 26u);
    EXPECT_NE(std::wstring(clError.pszGetError())
                  .find(L"La colonne <Nom> n'existe pas dans la table <public.client>"),
              std::wstring::npos);
    EXPECT_STREQ(clError.pszGetItemName(), L"Nom");
    // Without an error object the failure is only the answer.
    EXPECT_EQ(cl->pclNAGetCorrespondingItem(L"Nom", nullptr), nullptr);
}

TEST(DataSourceDescription, RecordLayoutLeavesCompositeKeysOffTheDisk) {
    CDescRef cl;
    pclAjoute(cl.pcl, L"id", NA_IT_I4, 4, 0x8000);
    // Two elements of 11 bytes each, so this item takes 22 bytes and two sub-item numbers.
    pclAjoute(cl.pcl, L"nom", NA_IT_TEXTE, 11, 0, -1, -1, 2);
    // The composite key is declared with size 0; its size comes from the components added next.
    CNAItemDescription* pclCle = pclAjoute(cl.pcl, L"cle", NA_IT_BINAIRE, 0, 0x1000 | 0x2000);
    ASSERT_EQ(cl->_bAddItemComponent(pclCle, 1), 1);
    ASSERT_EQ(cl->_bAddItemComponent(pclCle, L"ID", nullptr), 1);
    // Index 9 matches no item, so the call is refused and the key keeps its two components, as its
    // size of 24 confirms below.
    EXPECT_EQ(cl->_bAddItemComponent(pclCle, 9), 0);
    pclAjoute(cl.pcl, L"fin", NA_IT_I8, 8);
    // The layout is computed once the components are known, because the key's size shifts the
    // offset of "fin".
    cl->UpdateRecordSize();

    // Offsets are those of the record in memory: id takes 4 bytes, nom 22, so cle starts at 26,
    // and its 24 bytes push fin to 50.
    const int anOffsets[] = {0, 4, 26, 26 + 24};
    // First sub-item number of each item: nom uses 1 and 2 for its two elements, so cle starts at
    // 3.
    const int anBases[] = {0, 1, 3, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cl->pclGetItemNoRef(i)->nGetOffset(0), anOffsets[i]) << i;
        EXPECT_EQ(cl->pclGetItemNoRef(i)->nGetSubItemRecordIndice(0), anBases[i]) << i;
    }
    EXPECT_EQ(pclCle->nGetItemSize(), 20 + 4);  // both elements of nom, then id
    // The 24 bytes of the composite key are left out, giving 34 on disk against 58 in memory.
    EXPECT_EQ(cl->nGetDiskRecordSize(), 4 + 22 + 8);
    EXPECT_EQ(cl->nGetMemoryRecordSize(), 4 + 22 + 24 + 8);
    EXPECT_EQ(cl->nGetSubItemCount(), 5);
}

TEST(DataSourceDescription, KeysSetAfterwards) {
    CDescRef cl;
    pclAjoute(cl.pcl, L"a", NA_IT_I4, 4);
    pclAjoute(cl.pcl, L"b", NA_IT_I4, 4);
    CNAItemDescription* pclC = pclAjoute(cl.pcl, L"c", NA_IT_I4, 4, 0x8000);
    // "c" was created as a key and holds key index 0, so "b" becomes key 1 and "a" key 2, in the
    // order of the calls and not of the items.
    EXPECT_EQ(cl->_bSetKeyType(1, 0x4000), 1);
    EXPECT_EQ(cl->_bSetKeyType(L"a", 0x2000, nullptr), 1);
    // Again: the item keeps its key index and takes the new flags.
    EXPECT_EQ(cl->_bSetKeyType(1, 0x2000), 1);
    // A primary key stays as it is.
    EXPECT_EQ(cl->_bSetKeyType(pclC, 0x2000), 1);
    EXPECT_TRUE(pclC->bPrimary());
    // Valid indexes are 0 to 2 here; an index out of range or an unknown name answers 0 and leaves
    // the key list alone.
    EXPECT_EQ(cl->_bSetKeyType(3, 0x2000), 0);
    EXPECT_EQ(cl->_bSetKeyType(L"zz", 0x2000, nullptr), 0);

    // Setting "b" twice did not add a fourth key.
    ASSERT_EQ(cl->nGetNumKeys(), 3);
    EXPECT_STREQ(cl->pclGetKeyNoRef(1)->pszGetName(), L"b");
    EXPECT_EQ(cl->pclGetKeyNoRef(1)->nGetKeyIndice(), 1);
    // Shows that the second call replaced the 0x4000 flag given first.
    EXPECT_TRUE(cl->pclGetKeyNoRef(1)->bDuplicates());
    EXPECT_STREQ(cl->pclGetKeyNoRef(2)->pszGetName(), L"a");
}

TEST(DataSourceDescription, EngineTypes) {
    // Numbers outside the known range, such as -1 and 1000, fall back to a text memo, whereas 0
    // gives the empty type.
    struct {
        int nKQ;
        eNA_ITEMTYPE eType;
    } const astCases[] = {{0, NA_IT_EMPTY},         {1, NA_IT_MEMOTEXTE},     {8, NA_IT_I2},
                          {12, NA_IT_CHAR},         {24, NA_IT_IDAUTO},       {33, NA_IT_I4},
                          {38, NA_IT_IDAUTO4},      {41, NA_IT_DECIMAL},      {45, NA_IT_UUID256},
                          {46, NA_IT_UUID128_AUTO}, {47, NA_IT_UUID256_AUTO}, {48, NA_IT_MEMOTEXTE},
                          {-1, NA_IT_MEMOTEXTE},    {1000, NA_IT_MEMOTEXTE}};
    // The number is streamed into the failure message because the line alone would not tell which
    // case of the loop failed.
    for (const auto& st : astCases)
        EXPECT_EQ(CNADataSourceDescription::g_eGetNAItemType(st.nKQ), st.eType) << st.nKQ;
}

std::wstring sMeilleur(CNADataSourceDescription* pcl) {
    INAItemDescription* pi = pcl->piGetBestParseItemDesc();
    if (pi == nullptr) return L"(none)";
    // The name is copied before the release, since the string belongs to the item.
    std::wstring s = pi->pszGetName();
    pi->nExternalRelease();
    return s;
}

// Each block uses a fresh description because the answer is cached. The cases show a primary key
// beating other keys, a plain item beating a memo, and the first item winning between equals.
TEST(DataSourceDescription, BestParseItem) {
    {
        CDescRef cl;
        EXPECT_EQ(sMeilleur(cl.pcl), L"(none)");
    }
    {
        CDescRef cl;
        pclAjoute(cl.pcl, L"m1", NA_IT_MEMOTEXTE, 8);
        pclAjoute(cl.pcl, L"m2", NA_IT_MEMOBINAIRE, 8);
        EXPECT_EQ(sMeilleur(cl.pcl), L"m1");
    }
    {
        CDescRef cl;
        pclAjoute(cl.pcl, L"m", NA_IT_MEMOTEXTE, 8);
        // Added second, yet chosen, because a memo is taken only when nothing else is available.
        pclAjoute(cl.pcl, L"n", NA_IT_I4, 4);
        EXPECT_EQ(sMeilleur(cl.pcl), L"n");
    }
    {
        CDescRef cl;
        pclAjoute(cl.pcl, L"d1", NA_IT_I4, 4, 0x2000);
        pclAjoute(cl.pcl, L"d2", NA_IT_I4, 4, 0x2000);
        EXPECT_EQ(sMeilleur(cl.pcl), L"d1");
    }
    {
        // Of two unique keys the one that can never be NULL wins.
        CDescRef cl;
        pclAjoute(cl.pcl, L"u1", NA_IT_I4, 4, 0x4000);
        CNAItemDescription* pclU2 = pclAjoute(cl.pcl, L"u2", NA_IT_I4, 4, 0x4000);
        // Must be set before the first query, which fixes the cached answer.
        pclU2->SetNullable(0);
        EXPECT_EQ(sMeilleur(cl.pcl), L"u2");
    }
    {
        CDescRef cl;
        pclAjoute(cl.pcl, L"u", NA_IT_I4, 4, 0x4000);
        pclAjoute(cl.pcl, L"d", NA_IT_I4, 4, 0x2000);
        pclAjoute(cl.pcl, L"p", NA_IT_I4, 4, 0x8000);
        CNAItemDescription* pclBest = cl->pclNAGetItemNoRef(L"p", 0);
        // Read before the first query so that the cache's reference shows up as exactly one more.
        const int nAvant = pclBest->nGetExternalRef();
        EXPECT_EQ(sMeilleur(cl.pcl), L"p");
        // The cache keeps one reference, the answer's was given back; nothing else is held.
        EXPECT_EQ(pclBest->nGetExternalRef(), nAvant + 1);
        // Items that are keys count 2 where a plain item counts 1, so this is the untouched value
        // and the search left nothing behind.
        EXPECT_EQ(cl->pclNAGetItemNoRef(L"u", 0)->nGetExternalRef(), 2);
        // The second query is answered from the cache and must not add another reference.
        EXPECT_EQ(sMeilleur(cl.pcl), L"p");
        EXPECT_EQ(pclBest->nGetExternalRef(), nAvant + 1);
    }
    {
        CDescRef cl;
        pclAjoute(cl.pcl, L"a", NA_IT_I4, 4);
        pclAjoute(cl.pcl, L"b", NA_IT_I4, 4);
        // The name is matched without regard to case, and the forced choice beats "a", which would
        // win by position.
        cl->_SetBestParseItem(L"B");
        EXPECT_EQ(sMeilleur(cl.pcl), L"b");
        // Null drops the forced choice, so the next query searches again and finds "a". The cast
        // selects the pointer overload, as a bare nullptr would also fit the name version.
        cl->_SetBestParseItem(static_cast<INAItemDescription*>(nullptr));
        EXPECT_EQ(sMeilleur(cl.pcl), L"a");
    }
}

TEST(DataSourceDescription, ComparedWithTheRuntimesDescriptionByNamesOnly) {
    CDescRef cl(L"Client");
    pclAjoute(cl.pcl, L"IDClient", NA_IT_I4, 4, 0x8000);
    pclAjoute(cl.pcl, L"Nom", NA_IT_TEXTE, 51);

    // The runtime's objects are born with one external reference, unlike the driver's
    // descriptions, so no ExternalAddRef is needed before the releases below.
    auto* pclHote = new tavrin::CRuntimeDataSourceDescription(L"Client", L"client");
    // Types, sizes, case, accents and trailing blanks all differ from the driver's items, and none
    // of this may count as a mismatch.
    for (const wchar_t* psz : {L"idclient", L"NÔM   "}) {
        auto* pclItem = new tavrin::CRuntimeItemDescription(psz, NA_IT_UNICODE, 20);
        pclHote->AddItem(pclItem);
        pclItem->nExternalRelease();
    }
    auto* pclCle = new tavrin::CRuntimeItemDescription(L"NomId", NA_IT_BINAIRE, 10);
    // No item of the driver's description is called "NomId"; the comparison accepts it because it
    // is marked as a composed key.
    pclCle->SetKey({.bKey = true, .bDuplicates = true, .bComposed = true}, 0);
    pclHote->AddItem(pclCle);
    pclCle->nExternalRelease();

    CNAError clError;
    EXPECT_EQ(cl->bAreDescriptionCompatible(pclHote, &clError), 1);
    // A successful comparison must leave the error object untouched, so that the same object can
    // serve for the failing call below.
    EXPECT_EQ(clError.eGetErrorLevel(), NA_ERRORLEVEL_NONE);

    // An ordinary item absent from the driver's description is enough to make the two
    // incompatible.
    auto* pclPrenom = new tavrin::CRuntimeItemDescription(L"Prenom", NA_IT_TEXTE, 20);
    pclHote->AddItem(pclPrenom);
    pclPrenom->nExternalRelease();
    EXPECT_EQ(cl->bAreDescriptionCompatible(pclHote, &clError), 0);
    EXPECT_EQ(clError.dwGetErrorId(), 20u);
    EXPECT_NE(std::wstring(clError.pszGetError())
                  .find(L"(la rubrique <Prenom> n'existe pas dans le fichier <Client>"),
              std::wstring::npos);
    EXPECT_STREQ(clError.pszGetLogicalTableName(), L"Client");
    EXPECT_EQ(pclHote->nExternalRelease(), 0);
}

// Internal and external counts are kept apart, and the object lives until both have reached zero.
TEST(DataSourceDescription, CountsDestroyOnTheLastReferenceOfEither) {
    auto* pcl = new CNADataSourceDescription(nullptr);
    CNAItemDescription* pclItem = pclAjoute(pcl, L"a", NA_IT_I4, 4);
    pclItem->ExternalAddRef();  // the runtime keeps the item after the description is gone
    pcl->AddRef();
    pcl->ExternalAddRef();
    // The internal count reaches 0 here, but the external reference keeps the description alive,
    // so the next line may still read it.
    EXPECT_EQ(pcl->nRelease(), 0);
    EXPECT_EQ(pcl->nGetExternalRef(), 1);
    EXPECT_EQ(pcl->nExternalRelease(), 0);
    // Before its destruction the description held a second reference on the item; only the test's
    // own remains.
    EXPECT_EQ(pclItem->nGetExternalRef(), 1);
    EXPECT_EQ(pclItem->nExternalRelease(), 0);
}

}  // namespace

namespace {

TEST(DataSourceDescription, ClonesCopyItemsKeysAndTheBestItem) {
    // Declared before the description so that it is destroyed after it.
    pgntest::CDescriptionDriver clDriver;
    CDescRef cl(L"Commande");
    cl->SetDBName(L"public.commande");
    pclAjoute(cl.pcl, L"id", NA_IT_I4, 4, 0x8000 | 0x0800);
    pclAjoute(cl.pcl, L"date", NA_IT_DATETIME, 8);
    CNAItemDescription* pclNotes = pclAjoute(cl.pcl, L"notes", NA_IT_MEMOTEXTE, 8);
    pclNotes->SetCaption(L"Remarques");
    CNAItemDescription* pclCle = pclAjoute(cl.pcl, L"iddate", NA_IT_BINAIRE, 0, 0x1000 | 0x2000);
    cl->_bAddItemComponent(pclCle, 0);
    cl->_bAddItemComponent(pclCle, 1);
    cl->UpdateRecordSize();
    // Chosen against the primary key "id", which a search would prefer, so the clone can only
    // answer "date" if the choice was copied.
    cl->_SetBestParseItem(L"date");

    CNADataSourceDescription* pclClone = cl->pclGetCloneDataSourceDescription(
        static_cast<CNAItemDescription::eCLONEDESC>(CNAItemDescription::CLONEDESC_KEYDUPLICATES |
                                                    CNAItemDescription::CLONEDESC_DATEASTEXT),
        nullptr);
    ASSERT_NE(pclClone, nullptr);
    // The clone is handed over with both counts at zero; the caller must take a reference before
    // using the release calls.
    EXPECT_EQ(pclClone->nGetRef(), 0);
    EXPECT_EQ(pclClone->nGetExternalRef(), 0);
    pclClone->ExternalAddRef();
    EXPECT_STREQ(pclClone->pszGetLogicalName(), L"Commande");
    EXPECT_STREQ(pclClone->pszGetDBTableName(), L"public.commande");
    EXPECT_EQ(vNoms(pclClone), (VS{L"id", L"date", L"notes", L"iddate"}));
    EXPECT_EQ(pclClone->nGetDiskRecordSize(), cl->nGetDiskRecordSize());
    // Sizes match even though the date item changed type, so the conversion to text leaves the
    // record sizes as they were.
    EXPECT_EQ(pclClone->nGetMemoryRecordSize(), cl->nGetMemoryRecordSize());

    CNAItemDescription* pclDate = pclClone->pclGetItemNoRef(1);
    EXPECT_NE(pclDate, cl->pclGetItemNoRef(1));
    EXPECT_EQ(pclDate->eNAGetItemType(), NA_IT_TEXTE);  // dates become texts
    // The default value follows the item's new type, not the one it was cloned from.
    EXPECT_EQ(pclDate->pclGetDefaultValue(1)->wGetType(), VG_PSTRA);
    EXPECT_EQ(pclDate->wGetKeyFlags(), 0x2800);                  // a key with duplicates now
    EXPECT_EQ(pclClone->pclGetItemNoRef(2)->wGetKeyFlags(), 0);  // memos never
    EXPECT_STREQ(pclClone->pclGetItemNoRef(2)->pszGetCaption(), L"Remarques");

    // The clone's composite key is made of the clone's items, and keeps its size.
    CNAItemDescription* pclCleClone = pclClone->pclGetItemNoRef(3);
    ASSERT_EQ(pclCleClone->nGetNumComponents(), 2);
    // A component pointing at the source's item would dangle once the source is destroyed, hence
    // the comparison of pointers and not of names.
    EXPECT_EQ(pclCleClone->pclGetComponentNoRef(1), pclDate);
    EXPECT_EQ(pclCleClone->nGetItemSize(), pclCle->nGetItemSize());

    INAItemDescription* piBest = pclClone->piGetBestParseItemDesc();
    // The best item is likewise translated to the clone's own object.
    EXPECT_EQ(piBest, pclDate);
    piBest->nExternalRelease();
    EXPECT_EQ(pclClone->nExternalRelease(), 0);
}

TEST(DataSourceDescription, ItemsAddedThroughTheDriversFactory) {
    CDescRef clSansDriver;
    CNAError clError;
    // Without a driver there is no factory to make the item, so the call answers 0. The error id
    // stays 0 too: only the answer and the message reveal the failure.
    EXPECT_EQ(clSansDriver->bAddItem(L"a", nullptr, nullptr, 1, 4, NA_IT_I4, -1, -1, 0, 0, 0, &clError), 0);
    EXPECT_EQ(clError.dwGetErrorId(), 0u);
    EXPECT_NE(std::wstring(clError.pszGetError()).find(L"Pas assez de mémoire"), std::wstring::npos);

    // The description below is still built with a null driver, yet it can now make items: the
    // factory is found through the driver object that exists at that time.
    pgntest::CDescriptionDriver clDriver;
    CDescRef cl;
    EXPECT_EQ(cl->bAddItem(L"a", L"t", L"a", 1, 4, NA_IT_I4, -1, -1, 0, 0, 0, nullptr), 1);
    // An empty type is turned into text, and with no physical index given the item takes the next
    // position, 1.
    EXPECT_EQ(cl->bAddItem(L"b", L"t", L"b", 1, 0, NA_IT_EMPTY, -1, 0, 0x8000, 0, 0, nullptr), 1);
    EXPECT_EQ(vNoms(cl.pcl), (VS{L"a", L"b"}));
    EXPECT_EQ(cl->pclGetItemNoRef(1)->nGetPhysicalIndice(), 1);
    EXPECT_EQ(cl->pclGetItemNoRef(1)->eNAGetItemType(), NA_IT_TEXTE);
    EXPECT_EQ(cl->nGetNumKeys(), 1);
}

}  // namespace
