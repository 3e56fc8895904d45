#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/watched_object.h"
#include "host/runtime/locale_service.h"
#include "toolkit/hash_table.h"
#include "toolkit/interf.h"

namespace {

// --- The base table with integer keys -------------------------------------------------------------

int g_nHashCalls = 0;

int nCompareEntier(const void* pA, const void* pB) {
    return pA == pB ? 0 : 1;
}
uint32_t dwHashEntier(const void* pKey) {
    ++g_nHashCalls;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pKey));
}
// Every key in one chain: the links get the hardest use.
uint32_t dwHashConstant(const void*) {
    return 7;
}

void* pCle(uintptr_t n) {
    return reinterpret_cast<void*>(n);
}

class CTableEntiers : public CHashTableBounce {
public:
    explicit CTableEntiers(unsigned n, PFHTBHASHVAL pfHash = dwHashEntier) : CHashTableBounce(n) {
        SetCmp(nCompareEntier);
        SetHashVal(pfHash);
    }
    void Ajoute(uintptr_t nDe, uintptr_t nA) {
        for (uintptr_t n = nDe; n < nA; ++n) ASSERT_TRUE(bAddElement(pCle(n), pCle(n * 10)));
    }
    void Supprime(uintptr_t nDe, uintptr_t nA) {
        for (uintptr_t n = nDe; n < nA; ++n) ASSERT_TRUE(bDeleteElement(pCle(n), nullptr, nullptr)) << n;
    }
    // Keys in the order a full parse returns them.
    std::vector<uintptr_t> Parcours() {
        std::vector<uintptr_t> an;
        unsigned nPosition = 0;
        void* pKey = nullptr;
        while (bParseTable(&nPosition, 0, nullptr, &pKey)) an.push_back(reinterpret_cast<uintptr_t>(pKey));
        return an;
    }
    bool bTrouve(uintptr_t n) {
        void* pValue = nullptr;
        return bGetElement(pCle(n), &pValue, nullptr) && pValue == pCle(n * 10);
    }
};

struct STaille {
    uint32_t nBuckets, nPool;
    bool operator==(const STaille&) const = default;
};
std::ostream& operator<<(std::ostream& os, const STaille& st) {
    return os << st.nBuckets << "/" << st.nPool;
}
STaille Taille(const CHashTableBounce& cl) {
    return {cl.dwGetNbBucket(), cl.dwGetPoolSize()};
}

TEST(CHashTableBounce, GrowsByPrimeStepsWhenThePoolIsFull) {
    CTableEntiers cl(7);
    EXPECT_EQ(Taille(cl), (STaille{17, 8}));
    cl.Ajoute(0, 8);
    EXPECT_EQ(Taille(cl), (STaille{17, 8}));
    cl.Ajoute(8, 9);
    EXPECT_EQ(Taille(cl), (STaille{53, 26}));
    cl.Ajoute(9, 26);
    EXPECT_EQ(Taille(cl), (STaille{53, 26}));
    cl.Ajoute(26, 27);
    EXPECT_EQ(Taille(cl), (STaille{97, 48}));
    cl.Ajoute(27, 384);
    EXPECT_EQ(Taille(cl), (STaille{769, 384}));
    EXPECT_EQ(cl.dwGetNumElement(), 384u);
    for (uintptr_t n = 0; n < 384; ++n) EXPECT_TRUE(cl.bTrouve(n)) << n;

    // Built for a size: the first prime whose half holds it.
    EXPECT_EQ(Taille(CTableEntiers(8)), (STaille{17, 8}));
    EXPECT_EQ(Taille(CTableEntiers(9)), (STaille{53, 26}));
    EXPECT_EQ(Taille(CTableEntiers(49)), (STaille{193, 96}));
}

TEST(CHashTableBounce, ATableBuiltWithZeroHasNoStorageUntilItsFirstAdd) {
    CTableEntiers cl(0);
    EXPECT_EQ(Taille(cl), (STaille{0, 0}));
    EXPECT_FALSE(cl.bTrouve(1));
    EXPECT_FALSE(cl.bDeleteElement(pCle(1), nullptr, nullptr));
    EXPECT_TRUE(cl.Parcours().empty());
    EXPECT_EQ(cl.nGetParseNesting(), 0);
    cl.Ajoute(1, 2);
    EXPECT_EQ(Taille(cl), (STaille{53, 26}));
    EXPECT_TRUE(cl.bTrouve(1));
}

TEST(CHashTableBounce, ShrinksBelowAQuarterOfThePreviousPrimeButNotDuringAParse) {
    CTableEntiers cl(7);
    cl.Ajoute(0, 9);
    ASSERT_EQ(Taille(cl), (STaille{53, 26}));
    cl.Supprime(0, 5);  // 4 left: not below 17 / 4
    EXPECT_EQ(Taille(cl), (STaille{53, 26}));

    // A parse in progress holds the size; removals keep the other elements where they are.
    unsigned nPosition = 0;
    void* pKey = nullptr;
    ASSERT_TRUE(cl.bParseTable(&nPosition, 0, nullptr, &pKey));
    cl.Supprime(5, 7);  // 2 left
    EXPECT_EQ(Taille(cl), (STaille{53, 26}));
    cl.StopParsing();
    EXPECT_EQ(cl.nGetParseNesting(), 0);
    cl.Supprime(7, 8);  // the next removal after the parse shrinks
    EXPECT_EQ(Taille(cl), (STaille{17, 8}));
    EXPECT_TRUE(cl.bTrouve(8));
    EXPECT_EQ(cl.dwGetNumElement(), 1u);

    // From 97 buckets: 13 left stays, 12 left goes back to 53.
    CTableEntiers clGrand(7);
    clGrand.Ajoute(0, 27);
    ASSERT_EQ(Taille(clGrand), (STaille{97, 48}));
    clGrand.Supprime(0, 14);
    EXPECT_EQ(Taille(clGrand), (STaille{97, 48}));
    clGrand.Supprime(14, 15);
    EXPECT_EQ(Taille(clGrand), (STaille{53, 26}));
    for (uintptr_t n = 15; n < 27; ++n) EXPECT_TRUE(clGrand.bTrouve(n)) << n;

    // From a large table, a deep fall lands on the first prime whose half exceeds the count.
    CTableEntiers clEnorme(7);
    clEnorme.Ajoute(0, 385);
    ASSERT_EQ(Taille(clEnorme), (STaille{1543, 771}));
    // A parse keeps it large while almost everything goes.
    unsigned nCurseur = 0;
    void* pValeur = nullptr;
    int nRetires = 0;
    while (nRetires < 380 && clEnorme.bParseTable(&nCurseur, 1, &pValeur, nullptr)) ++nRetires;
    clEnorme.StopParsing();
    EXPECT_EQ(Taille(clEnorme), (STaille{1543, 771}));
    ASSERT_TRUE(clEnorme.bDeleteElement(pCle(clEnorme.Parcours().front()), nullptr, nullptr));
    EXPECT_EQ(Taille(clEnorme), (STaille{17, 8}));
    EXPECT_EQ(clEnorme.dwGetNumElement(), 4u);
    for (uintptr_t n : clEnorme.Parcours()) EXPECT_TRUE(clEnorme.bTrouve(n)) << n;
}

TEST(CHashTableBounce, CompactionMovesTheHighElementsDownAndRebuildsTheFreeList) {
    CTableEntiers cl(7);
    cl.Ajoute(1, 10);  // slots 1 to 8 at 17 buckets, then slot 9 after the growth
    ASSERT_EQ(Taille(cl), (STaille{53, 26}));
    cl.Ajoute(10, 20);
    // Keep 3 elements in high slots (keys 17, 18, 19 sit in slots 17 to 19).
    unsigned nPosition = 0;
    void* pKey = nullptr;
    while (cl.bParseTable(&nPosition, 0, nullptr, &pKey)) {
        const auto n = reinterpret_cast<uintptr_t>(pKey);
        if (n < 16) {
            ASSERT_TRUE(cl.bDeleteElement(pKey, nullptr, nullptr));
        }
    }
    EXPECT_EQ(cl.Parcours(), (std::vector<uintptr_t>{16, 17, 18, 19}));
    ASSERT_TRUE(cl.bDeleteElement(pCle(16), nullptr, nullptr));
    ASSERT_EQ(Taille(cl), (STaille{17, 8}));
    // The highest element went to the lowest free slot.
    EXPECT_EQ(cl.Parcours(), (std::vector<uintptr_t>{19, 18, 17}));
    // New elements take the highest free slots first.
    cl.Ajoute(100, 105);
    EXPECT_EQ(cl.Parcours(), (std::vector<uintptr_t>{19, 18, 17, 104, 103, 102, 101, 100}));
    for (uintptr_t n : {17, 18, 19, 100, 101, 102, 103, 104}) EXPECT_TRUE(cl.bTrouve(n)) << n;
}

TEST(CHashTableBounce, DeleteAllResizesOnlyATableWithElements) {
    CTableEntiers cl(7);
    cl.Ajoute(0, 30);
    cl.DeleteAll(0);
    EXPECT_EQ(Taille(cl), (STaille{17, 8}));
    EXPECT_EQ(cl.dwGetNumElement(), 0u);
    EXPECT_FALSE(cl.bTrouve(3));
    cl.Ajoute(0, 8);  // 8 free elements
    EXPECT_EQ(Taille(cl), (STaille{17, 8}));
    cl.DeleteAll(40);
    EXPECT_EQ(Taille(cl), (STaille{97, 48}));

    // An empty table of 53 buckets (emptied by a parse, which does not shrink) keeps its size.
    CTableEntiers clVide(7);
    clVide.Ajoute(0, 9);
    unsigned nPosition = 0;
    while (clVide.bParseTable(&nPosition, 1, nullptr, nullptr)) {
    }
    ASSERT_EQ(clVide.dwGetNumElement(), 0u);
    clVide.DeleteAll(0);
    EXPECT_EQ(Taille(clVide), (STaille{53, 26}));
}

TEST(CHashTableBounce, EqualKeysAreKeptTwice) {
    CTableEntiers cl(7, dwHashConstant);
    ASSERT_TRUE(cl.bAddElement(pCle(5), pCle(1)));
    ASSERT_TRUE(cl.bAddElement(pCle(5), pCle(2)));
    EXPECT_EQ(cl.dwGetNumElement(), 2u);
    void* pValue = nullptr;
    ASSERT_TRUE(cl.bGetElement(pCle(5), &pValue, nullptr));
    EXPECT_TRUE(pValue == pCle(1) || pValue == pCle(2));
    void* pRemoved = nullptr;
    ASSERT_TRUE(cl.bDeleteElement(pCle(5), &pRemoved, nullptr));
    EXPECT_EQ(cl.dwGetNumElement(), 1u);
    ASSERT_TRUE(cl.bGetElement(pCle(5), &pValue, nullptr));
    EXPECT_NE(pValue, pRemoved);
}

TEST(CHashTableBounce, LookupsOnAnEmptyTableDoNotHash) {
    CTableEntiers cl(7);
    g_nHashCalls = 0;
    void* pValue = pCle(99);
    EXPECT_FALSE(cl.bGetElement(pCle(3), &pValue, nullptr));
    EXPECT_EQ(cl.pGetElement(pCle(3)), nullptr);
    EXPECT_FALSE(cl.bDeleteElement(pCle(3), nullptr, nullptr));
    EXPECT_EQ(g_nHashCalls, 0);
    EXPECT_EQ(pValue, pCle(99));

    cl.Ajoute(3, 4);
    void** ppCell = cl.pGetElement(pCle(3));
    ASSERT_NE(ppCell, nullptr);
    *ppCell = pCle(77);
    ASSERT_TRUE(cl.bGetElement(pCle(3), &pValue, nullptr));
    EXPECT_EQ(pValue, pCle(77));
}

TEST(CHashTableBounce, ParsingReturnsEveryElementOnceInSlotOrder) {
    CTableEntiers cl(7);
    cl.Ajoute(10, 15);
    EXPECT_EQ(cl.Parcours(), (std::vector<uintptr_t>{10, 11, 12, 13, 14}));
    EXPECT_EQ(cl.nGetParseNesting(), 0);

    // Replacing values and keys of the element just returned; position 0 names nothing.
    void* pOld = nullptr;
    EXPECT_FALSE(cl.bParseSetElement(0, pCle(1), &pOld));
    EXPECT_FALSE(cl.bParseSetKey(0, pCle(1), &pOld));
    unsigned nPosition = 0;
    void* pKey = nullptr;
    ASSERT_TRUE(cl.bParseTable(&nPosition, 0, nullptr, &pKey));
    ASSERT_TRUE(cl.bParseTable(&nPosition, 0, nullptr, &pKey));
    EXPECT_EQ(pKey, pCle(11));
    ASSERT_TRUE(cl.bParseSetElement(nPosition, pCle(1234), &pOld));
    EXPECT_EQ(pOld, pCle(110));
    // Removing during a parse and adding (the new element takes the freed slot behind the cursor,
    // so this parse does not return it).
    ASSERT_TRUE(cl.bParseTable(&nPosition, 1, nullptr, &pKey));
    EXPECT_EQ(pKey, pCle(12));
    EXPECT_FALSE(cl.bParseSetElement(nPosition, pCle(1), &pOld));  // its slot is free now
    cl.Ajoute(50, 51);
    std::vector<uintptr_t> anReste;
    while (cl.bParseTable(&nPosition, 0, nullptr, &pKey))
        anReste.push_back(reinterpret_cast<uintptr_t>(pKey));
    EXPECT_EQ(anReste, (std::vector<uintptr_t>{13, 14}));
    EXPECT_EQ(cl.nGetParseNesting(), 0);
    EXPECT_EQ(cl.Parcours(), (std::vector<uintptr_t>{10, 11, 50, 13, 14}));
    void* pValue = nullptr;
    ASSERT_TRUE(cl.bGetElement(pCle(11), &pValue, nullptr));
    EXPECT_EQ(pValue, pCle(1234));

    // Nested parses each end once.
    unsigned nA = 0, nB = 0;
    ASSERT_TRUE(cl.bParseTable(&nA, 0, nullptr, nullptr));
    while (cl.bParseTable(&nB, 0, nullptr, nullptr)) {
    }
    EXPECT_EQ(cl.nGetParseNesting(), 1);
    cl.StopParsing();
    EXPECT_EQ(cl.nGetParseNesting(), 0);
    cl.StopParsing();  // one too many changes nothing
    EXPECT_EQ(cl.nGetParseNesting(), 0);
}

// Random adds and removals (some during parses) against a model, with hash functions that spread
// keys and that put them all in one chain.
TEST(CHashTableBounce, AgreesWithAModelThroughGrowthAndShrink) {
    for (auto pfHash : {dwHashEntier, dwHashConstant}) {
        std::mt19937 gen(20240611);
        CTableEntiers cl(7, pfHash);
        std::multiset<uintptr_t> setModele;
        const int nTours = pfHash == dwHashConstant ? 3000 : 20000;
        for (int nTour = 0; nTour < nTours; ++nTour) {
            const unsigned nChoix = gen() % 100;
            // Phases of growth and of shrink, so both boundaries are crossed many times.
            const bool bCroissance = (nTour / 1500) % 2 == 0;
            if (nChoix < (bCroissance ? 65u : 30u)) {
                const uintptr_t n = 1 + gen() % 600;
                ASSERT_TRUE(cl.bAddElement(pCle(n), pCle(n * 10)));
                setModele.insert(n);
            } else if (nChoix < 97) {
                const uintptr_t n = 1 + gen() % 600;
                const bool bModele = setModele.count(n) != 0;
                ASSERT_EQ(cl.bDeleteElement(pCle(n), nullptr, nullptr), bModele) << n;
                if (bModele) setModele.erase(setModele.find(n));
            } else {
                // A parse that removes every other element.
                unsigned nPosition = 0;
                void* pKey = nullptr;
                bool bRetire = false;
                while (cl.bParseTable(&nPosition, bRetire ? 1 : 0, nullptr, &pKey)) {
                    if (bRetire) setModele.erase(setModele.find(reinterpret_cast<uintptr_t>(pKey)));
                    bRetire = !bRetire;
                }
            }
            ASSERT_EQ(cl.dwGetNumElement(), setModele.size());
            ASSERT_EQ(cl.nGetParseNesting(), 0);
            ASSERT_GE(cl.dwGetPoolSize(), cl.dwGetNumElement());
        }
        std::vector<uintptr_t> anParcours = cl.Parcours();
        std::sort(anParcours.begin(), anParcours.end());
        EXPECT_EQ(anParcours, std::vector<uintptr_t>(setModele.begin(), setModele.end()));
        for (uintptr_t n : setModele) EXPECT_TRUE(cl.bTrouve(n)) << n;
    }
}

// Keys equal by the number they point at, at different addresses: the removal by the stored key
// must do exactly what a lookup, a check of the stored address and a removal do together, through
// growth, shrink and parses that hold the size.
int nCompareValeur(const void* pA, const void* pB) {
    return *static_cast<const int*>(pA) == *static_cast<const int*>(pB) ? 0 : 1;
}
uint32_t dwHashValeur(const void* pKey) {
    return static_cast<uint32_t>(*static_cast<const int*>(pKey));
}
uint32_t dwHashValeurConstant(const void*) {
    return 3;
}

TEST(CHashTableBounce, ARemovalByTheStoredKeyIsTheLookupTheCheckAndTheRemovalInOne) {
    // Three copies of each of 40 numbers: an equal key stands at two other addresses.
    std::vector<int> anCles(120);
    for (size_t i = 0; i < anCles.size(); ++i) anCles[i] = static_cast<int>(i % 40);
    for (auto pfHash : {dwHashValeur, dwHashValeurConstant}) {
        CHashTableBounce clDeuxPas(7);
        CHashTableBounce clUnPas(7);
        for (CHashTableBounce* pcl : {&clDeuxPas, &clUnPas}) {
            pcl->SetCmp(nCompareValeur);
            pcl->SetHashVal(pfHash);
        }
        EXPECT_FALSE(clUnPas.bDeleteStoredKey(&anCles[0]));  // nothing stored yet
        std::mt19937 gen(20261216);
        std::multiset<const int*> setStockees;
        uint32_t nPlusGrand = clUnPas.dwGetPoolSize();
        bool bRetreci = false;
        for (int nTour = 0; nTour < 4000; ++nTour) {
            const unsigned nChoix = gen() % 100;
            const bool bCroissance = (nTour / 500) % 2 == 0;
            int* pnCle = &anCles[gen() % anCles.size()];
            // Half the keys drawn are the address the lookup finds for their number: removals then
            // succeed often enough for the table to shrink.
            if (gen() % 2 == 0) {
                void* pTrouvee = nullptr;
                if (clDeuxPas.bGetElement(pnCle, nullptr, &pTrouvee)) pnCle = static_cast<int*>(pTrouvee);
            }
            if (nChoix < (bCroissance ? 60u : 10u)) {
                ASSERT_TRUE(clDeuxPas.bAddElement(pnCle, pnCle));
                ASSERT_TRUE(clUnPas.bAddElement(pnCle, pnCle));
                setStockees.insert(pnCle);
                continue;
            }
            // Some removals while a parse holds the size.
            unsigned nA = 0, nB = 0;
            const bool bParse = nChoix >= 95 && clDeuxPas.dwGetNumElement() != 0;
            if (bParse) {
                ASSERT_TRUE(clDeuxPas.bParseTable(&nA, 0, nullptr, nullptr));
                ASSERT_TRUE(clUnPas.bParseTable(&nB, 0, nullptr, nullptr));
            }
            void* pStockee = nullptr;
            const bool bAttendu = clDeuxPas.bGetElement(pnCle, nullptr, &pStockee) && pStockee == pnCle &&
                                  clDeuxPas.bDeleteElement(pnCle, nullptr, nullptr);
            ASSERT_EQ(clUnPas.bDeleteStoredKey(pnCle), bAttendu) << nTour;
            if (bAttendu) setStockees.erase(setStockees.find(pnCle));
            if (bParse) {
                clDeuxPas.StopParsing();
                clUnPas.StopParsing();
            }
            ASSERT_EQ(clUnPas.dwGetNumElement(), setStockees.size());
            ASSERT_EQ(Taille(clUnPas), Taille(clDeuxPas)) << nTour;
            nPlusGrand = std::max(nPlusGrand, clUnPas.dwGetPoolSize());
            if (clUnPas.dwGetPoolSize() < nPlusGrand) bRetreci = true;
        }
        EXPECT_TRUE(bRetreci);
        // The same elements, in the same slots.
        for (CHashTableBounce* pcl : {&clDeuxPas, &clUnPas}) EXPECT_EQ(pcl->nGetParseNesting(), 0);
        unsigned nA = 0, nB = 0;
        void* pA = nullptr;
        void* pB = nullptr;
        while (clDeuxPas.bParseTable(&nA, 0, nullptr, &pA)) {
            ASSERT_TRUE(clUnPas.bParseTable(&nB, 0, nullptr, &pB));
            EXPECT_EQ(nA, nB);
            EXPECT_EQ(pA, pB);
        }
        EXPECT_FALSE(clUnPas.bParseTable(&nB, 0, nullptr, &pB));
    }
}

// --- Reference tables -----------------------------------------------------------------------------

using CObjet = pgntest::CObjetSurveille<CInterf>;
using CObjetZT = pgntest::CObjetSurveille<CZTUnknown>;

enum class eGenre : int16_t { Premier = -2, Second = 7 };

TEST(CRefHashTable, HoldsOneReferencePerValue) {
    int nDetruits = 0;
    auto* pclA = new CObjet(&nDetruits);
    auto* pclB = new CObjet(&nDetruits);
    pclA->AddRef();  // the test's own reference
    {
        CRefHashTable<int, CObjet*> cl;
        ASSERT_TRUE(cl.bAjoute(-5, pclA));
        ASSERT_TRUE(cl.bAjoute(6, pclB));
        EXPECT_EQ(pclA->nGetRefCount(), 2);
        CObjet* pclTrouve = cl.pRecherche(-5);
        EXPECT_EQ(pclTrouve, pclA);
        EXPECT_EQ(pclA->nGetRefCount(), 3);
        pclTrouve->nRelease();
        EXPECT_EQ(cl.pRecherche(7), nullptr);
        EXPECT_TRUE(cl.bSupprime(6));  // the table's reference was the last
        EXPECT_EQ(nDetruits, 1);
        EXPECT_FALSE(cl.bSupprime(6));

        // The raw forms: the value comes out with the table's reference.
        CObjet* pclSorti = nullptr;
        int nCle = 0;
        ASSERT_TRUE(cl.bGetElement(-5, &pclSorti, &nCle));
        EXPECT_EQ(nCle, -5);
        ASSERT_TRUE(cl.bDeleteElement(-5, &pclSorti, &nCle));
        EXPECT_EQ(pclA->nGetRefCount(), 2);
        pclA->AddRef();
        ASSERT_TRUE(cl.bAddElement(-5, pclA));
        pclSorti->nRelease();
    }  // the destructor releases what is left
    EXPECT_EQ(pclA->nGetRefCount(), 1);
    EXPECT_EQ(nDetruits, 1);
    pclA->nRelease();
    EXPECT_EQ(nDetruits, 2);
}

TEST(CRefHashTable, EmptyingReleasesEveryValueAndTakesTheFirstSize) {
    int nDetruits = 0;
    CNARefHashTable<eGenre, CObjetZT*> clEnum;
    ASSERT_TRUE(clEnum.bAjoute(eGenre::Premier, new CObjetZT(&nDetruits)));
    ASSERT_TRUE(clEnum.bAjoute(eGenre::Second, new CObjetZT(&nDetruits)));
    CObjetZT* pcl = clEnum.pRecherche(eGenre::Premier);
    ASSERT_NE(pcl, nullptr);
    pcl->dwRelease();

    CNARefHashTable<CObjet*, CObjet*> clPointeurs;
    std::vector<CObjet*> tab;
    for (int i = 0; i < 30; ++i) {
        tab.push_back(new CObjet(&nDetruits));
        ASSERT_TRUE(clPointeurs.bAjoute(tab.back(), tab.back()));
    }
    EXPECT_EQ(clPointeurs.dwGetNbBucket(), 97u);
    const CObjet* pclConst = tab[3];
    EXPECT_EQ(*clPointeurs.pGetElement(pclConst), tab[3]);

    clPointeurs.SupprimeTout();
    EXPECT_EQ(nDetruits, 30);
    EXPECT_EQ(clPointeurs.dwGetNumElement(), 0u);
    EXPECT_EQ(clPointeurs.dwGetNbBucket(), 17u);
    clEnum.SupprimeTout();
    EXPECT_EQ(nDetruits, 32);
}

// --- Tables of logical names ----------------------------------------------------------------------

class CRefStringHashTableTest : public ::testing::Test {
protected:
    void SetUp() override { tavrin::pclGetInfoLocale()->SetCurrent(0, 1252, 1036); }
};

using CTableNoms = CRefStringHashTable<CObjet*>;

TEST_F(CRefStringHashTableTest, NamesDifferingInCaseOrAccentsAreOneKey) {
    EXPECT_EQ(CHashTableBounce::nStringLogiqueCompare(L"Clients", L"CLÏENTS"), 0);
    EXPECT_NE(CHashTableBounce::nStringLogiqueCompare(L"Clients", L"Client"), 0);
    for (const wchar_t* psz : {L"clients", L"CLIENTS", L"Clïents", L"ÇLIENTS", L"clíents"})
        EXPECT_EQ(CHashTableBounce::dwStringLogiqueHashVal(psz),
                  CHashTableBounce::dwStringLogiqueHashVal(L"Clients"))
            << psz;
    // djb2 over the standard form.
    uint32_t dwAttendu = 5381;
    for (wchar_t c : std::wstring(L"ETE A")) dwAttendu = dwAttendu * 33 + static_cast<uint32_t>(c);
    EXPECT_EQ(CHashTableBounce::dwStringLogiqueHashVal(L"été à"), dwAttendu);
    EXPECT_EQ(CHashTableBounce::dwStringLogiqueHashVal(L""), 5381u);
    EXPECT_EQ(CHashTableBounce::dwStringLogiqueHashVal(nullptr), 5381u);
    // Names whose standard form needs the heap.
    std::wstring sLong, sLongMaj;
    for (int i = 0; i < 700; ++i) {
        sLong += i % 2 ? L'é' : L'x';
        sLongMaj += i % 2 ? L'E' : L'X';
    }
    EXPECT_EQ(CHashTableBounce::dwStringLogiqueHashVal(sLong.c_str()),
              CHashTableBounce::dwStringLogiqueHashVal(sLongMaj.c_str()));

    int nDetruits = 0;
    CTableNoms cl;
    auto* pcl = new CObjet(&nDetruits);
    ASSERT_TRUE(cl.bAjoute(L"Clients", pcl));
    CObjet* pclTrouve = cl.pRecherche(L"CLÏENTS");
    EXPECT_EQ(pclTrouve, pcl);
    pclTrouve->nRelease();
    EXPECT_EQ(cl.pRecherche(L"Client"), nullptr);
    EXPECT_TRUE(cl.bSupprime(L"clients"));
    EXPECT_EQ(nDetruits, 1);
    EXPECT_EQ(cl.dwGetNumElement(), 0u);
}

// Names that differ from their stored form only by case and accents, across the growth from 17 to
// 97 buckets and the shrinks back.
TEST_F(CRefStringHashTableTest, GrowsAndShrinksAtThePrimeBoundariesWithFoldedNames) {
    auto sNom = [](int i) { return L"Société " + std::to_wstring(i) + L" Père"; };
    auto sVariante = [](int i) { return L"SOCIETE " + std::to_wstring(i) + L" pere"; };
    int nDetruits = 0;
    CTableNoms cl;
    std::vector<CObjet*> tab;
    const std::vector<std::pair<int, uint32_t>> tabPaliers = {{8, 17}, {9, 53}, {26, 53}, {27, 97}, {40, 97}};
    size_t nPalier = 0;
    for (int i = 1; i <= 40; ++i) {
        tab.push_back(new CObjet(&nDetruits));
        ASSERT_TRUE(cl.bAjoute(sNom(i).c_str(), tab.back()));
        if (nPalier < tabPaliers.size() && tabPaliers[nPalier].first == i) {
            EXPECT_EQ(cl.dwGetNbBucket(), tabPaliers[nPalier].second) << i;
            ++nPalier;
        }
        for (int k = 1; k <= i; ++k) {
            CObjet* pcl = cl.pRecherche(sVariante(k).c_str());
            ASSERT_EQ(pcl, tab[static_cast<size_t>(k - 1)]) << k << " after " << i;
            pcl->nRelease();
        }
    }
    // Removing by variants: 13 left stays at 97, 12 left goes to 53, 3 left to 17.
    for (int i = 1; i <= 37; ++i) {
        ASSERT_TRUE(cl.bSupprime(sVariante(i).c_str())) << i;
        const int nReste = 40 - i;
        const uint32_t nAttendu = nReste >= 13 ? 97u : (nReste >= 4 ? 53u : 17u);
        EXPECT_EQ(cl.dwGetNbBucket(), nAttendu) << nReste;
        for (int k = i + 1; k <= 40; ++k) {
            CObjet* pcl = cl.pRecherche(sNom(k).c_str());
            ASSERT_EQ(pcl, tab[static_cast<size_t>(k - 1)]) << k;
            pcl->nRelease();
        }
        EXPECT_EQ(cl.pRecherche(sNom(i).c_str()), nullptr);
    }
    EXPECT_EQ(nDetruits, 37);
}

// Every removal path forgets the cached entry, and every emptying frees the keys (the leak check
// of the sanitized build sees a key that is not freed).
TEST_F(CRefStringHashTableTest, NoRemovalPathLeavesTheCacheOnTheRemovedName) {
    int nDetruits = 0;
    auto Remplit = [&](CTableNoms& cl) {
        for (const wchar_t* psz : {L"Alpha", L"Bêta", L"Gamma"})
            ASSERT_TRUE(cl.bAjoute(psz, new CObjet(&nDetruits)));
        CObjet* pcl = cl.pRecherche(L"BETA");  // fills the cache
        ASSERT_NE(pcl, nullptr);
        pcl->nRelease();
        ASSERT_NE(cl.pszGetCacheKey(), nullptr);
    };
    auto VerifieOubli = [&](CTableNoms& cl) {
        EXPECT_EQ(cl.pszGetCacheKey(), nullptr);
        EXPECT_EQ(cl.pRecherche(L"bêta"), nullptr);
    };

    {
        CTableNoms cl;
        Remplit(cl);
        ASSERT_TRUE(cl.bSupprime(L"béta"));
        VerifieOubli(cl);
    }
    {
        CTableNoms cl;
        Remplit(cl);
        CObjet* pclValeur = nullptr;
        wchar_t* pszCle = nullptr;
        ASSERT_TRUE(cl.bDeleteElement(L"Beta", &pclValeur, &pszCle));
        EXPECT_STREQ(pszCle, L"Bêta");
        VerifieOubli(cl);
        pclValeur->nRelease();
        free(pszCle);
    }
    {
        CTableNoms cl;
        Remplit(cl);
        unsigned nPosition = 0;
        CObjet* pclValeur = nullptr;
        wchar_t* pszCle = nullptr;
        while (cl.bParseTable(&nPosition, 1, &pclValeur, &pszCle)) {
            pclValeur->nRelease();
            free(pszCle);
        }
        VerifieOubli(cl);
    }
    {
        CTableNoms cl;
        Remplit(cl);
        const int nAvant = nDetruits;
        std::vector<CObjet*> tabValeurs;
        unsigned nPosition = 0;
        CObjet* pclValeur = nullptr;
        while (cl.bParseTable(&nPosition, 0, &pclValeur, nullptr)) tabValeurs.push_back(pclValeur);
        cl.DeleteAll(0);  // drops the values without releasing them, frees the keys
        VerifieOubli(cl);
        EXPECT_EQ(nDetruits, nAvant);
        for (CObjet* pcl : tabValeurs) pcl->nRelease();
    }
    {
        CTableNoms cl;
        Remplit(cl);
        const int nAvant = nDetruits;
        cl.SupprimeTout();
        VerifieOubli(cl);
        EXPECT_EQ(nDetruits, nAvant + 3);
    }
    {
        // A key replaced during a parse: the cache does not keep the old copy.
        CTableNoms cl;
        Remplit(cl);
        unsigned nPosition = 0;
        wchar_t* pszCle = nullptr;
        while (cl.bParseTable(&nPosition, 0, nullptr, &pszCle) && wcscmp(pszCle, L"Bêta") != 0) {
        }
        cl.StopParsing();
        wchar_t* pszNouvelle = static_cast<wchar_t*>(malloc(sizeof(L"BETA")));
        wcscpy(pszNouvelle, L"BETA");
        wchar_t* pszAncienne = nullptr;
        ASSERT_TRUE(cl.bParseSetKey(nPosition, pszNouvelle, &pszAncienne));
        EXPECT_EQ(cl.pszGetCacheKey(), nullptr);
        free(pszAncienne);
        CObjet* pcl = cl.pRecherche(L"bêta");
        ASSERT_NE(pcl, nullptr);
        pcl->nRelease();
        EXPECT_STREQ(cl.pszGetCacheKey(), L"BETA");
    }
    // A removal of another name keeps the cache.
    CTableNoms cl;
    Remplit(cl);
    ASSERT_TRUE(cl.bSupprime(L"alpha"));
    EXPECT_STREQ(cl.pszGetCacheKey(), L"Bêta");
    const int nAvant = nDetruits;
    {
        CTableNoms clDetruite;
        Remplit(clDetruite);
    }  // the destructor releases the values and frees the keys
    EXPECT_EQ(nDetruits, nAvant + 3);
}

}  // namespace
