/*
 * Drives the growable arrays through adding, inserting, moving, resizing and handing over their
 * storage, then the arrays built on them that hold counted references. CTableauDeBuffer handles
 * elements whose size is given at run time, and CTTableau gives the same operations an element
 * type; many tests use char so that the contents read as letters. Two settings steer the storage:
 * the growth step and the number of spare elements tolerated before compaction. CRefArray gives
 * back one reference per element when it is destroyed, and CNARefArray is such an array with a
 * reference count of its own.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "common/watched_object.h"
#include "toolkit/tableau.h"

namespace {

// An empty array can have a null buffer, which is replaced by an empty literal. The length comes
// from the count because the elements carry no terminator.
std::string Lettres(const CTTableau<char>& cl) {
    return std::string(cl.ptGetBuffer() == nullptr ? "" : cl.ptGetBuffer(),
                       static_cast<size_t>(cl.nGetNbElement()));
}

// The fatal assertion needs a function returning void, and a failure leaves this helper without
// ending the calling test.
void Remplit(CTTableau<char>& cl, const char* psz) {
    for (; *psz != 0; ++psz) ASSERT_TRUE(cl.Ajoute(psz));
}

// The capacities an array goes through while elements are added one by one.
std::vector<int> Capacites(int nTailleElement, int nPas, int nAjouts) {
    CTableauDeBuffer cl(nTailleElement, nPas, 30);
    std::vector<unsigned char> aby(static_cast<size_t>(nTailleElement), 0x5A);
    std::vector<int> an;
    for (int i = 0; i < nAjouts; ++i) {
        EXPECT_TRUE(cl.Ajoute(aby.data()));
        // A capacity is noted when it differs from the last one noted, so the list holds one entry
        // per growth and not one per addition.
        if (an.empty() || an.back() != cl.nGetNbElementMax()) an.push_back(cl.nGetNbElementMax());
    }
    return an;
}

TEST(CTableauDeBuffer, StepOfOneSpeedsUpForSmallElementsOnly) {
    const std::vector<int> anPetits = Capacites(8, 1, 141);
    // Capacities 1 to 101 come one at a time, which makes 101 entries; past 100 the step of one
    // becomes 20, adding 121 and 141.
    ASSERT_EQ(anPetits.size(), 103u);
    EXPECT_EQ(anPetits[100], 101);
    EXPECT_EQ(anPetits[101], 121);
    EXPECT_EQ(anPetits[102], 141);

    // Elements of 300 bytes keep the step of one, so 130 additions mean 130 growths.
    const std::vector<int> anGros = Capacites(300, 1, 130);
    EXPECT_EQ(anGros.size(), 130u);
    EXPECT_EQ(anGros.back(), 130);

    EXPECT_EQ(Capacites(4, 10, 25), (std::vector<int>{10, 20, 30}));
}

TEST(CTableauDeBuffer, SizedGrowth) {
    struct {
        const char* pszCas;
        int nTailleElement, nPas, nCompte, nCapacite;
        bool bAgrandit;  // AgranditMemoire, else AlloueMemoire
        int nArgument, nCapaciteAttendue;
    } const CASES[] = {
        {"room for 5 more on 3 of 4, step 10", 4, 10, 3, 4, true, 5, 14},
        {"room for 1 more on 3 of 4", 4, 10, 3, 4, true, 1, 4},
        {"room for nothing", 4, 10, 3, 4, true, 0, 4},
        {"room for 30 more rounds to steps", 4, 10, 3, 4, true, 30, 34},
        {"at least 150 on 120, step 10", 4, 10, 0, 120, false, 150, 150},
        {"at least 121 on 120, step 1, small elements", 8, 1, 0, 120, false, 121, 140},
        {"at least 100 on 120", 4, 10, 0, 120, false, 100, 120},
    };
    for (const auto& st : CASES) {
        SCOPED_TRACE(st.pszCas);
        CTableauDeBuffer cl(st.nTailleElement, st.nPas, 30);
        ASSERT_TRUE(cl.AlloueMemoire(st.nCapacite));
        ASSERT_EQ(cl.nGetNbElementMax(), st.nCapacite);
        std::vector<unsigned char> aby(static_cast<size_t>(st.nTailleElement), 1);
        for (int i = 0; i < st.nCompte; ++i) ASSERT_TRUE(cl.Ajoute(aby.data()));
        // AgranditMemoire asks for room beyond the elements present, AlloueMemoire for a total
        // capacity. With 3 elements in a capacity of 4, room for 30 more needs 33, and three steps
        // of 10 reach 34. A total of 121 on 120 with a step of one takes the faster step of 20 and
        // reaches 140.
        EXPECT_TRUE(st.bAgrandit ? cl.AgranditMemoire(st.nArgument) : cl.AlloueMemoire(st.nArgument));
        EXPECT_EQ(cl.nGetNbElementMax(), st.nCapaciteAttendue);
        // The faster growth must not change the stored step.
        EXPECT_EQ(cl.nGetPas(), st.nPas);
        EXPECT_EQ(cl.nGetNbElement(), st.nCompte);
    }
}

TEST(CTableauDeBuffer, InsertRemoveAndMove) {
    CTTableau<char> cl(2, 30);
    Remplit(cl, "ACE");
    const char cB = 'B', cD = 'D', cZ = 'Z';
    EXPECT_TRUE(cl.Insere(&cB, 1));
    EXPECT_TRUE(cl.Insere(&cD, 3));
    // An index equal to the count is accepted and appends.
    EXPECT_TRUE(cl.Insere(&cZ, 5));
    EXPECT_EQ(Lettres(cl), "ABCDEZ");

    cl.Supprime(1, 2);
    EXPECT_EQ(Lettres(cl), "ADEZ");
    // A count of zero removes nothing.
    cl.Supprime(0, 0);
    cl.Supprime(2, 2);
    EXPECT_EQ(Lettres(cl), "AD");
    cl.SupprimeDernier(1);
    EXPECT_EQ(Lettres(cl), "A");

    cl.SupprimeDernier(1);
    Remplit(cl, "ABCDEF");
    // The target is the index the element has after the move: without B the array is ACDEF, and B
    // put back at index 4 gives ACDEBF.
    cl.Deplace(1, 4);
    EXPECT_EQ(Lettres(cl), "ACDEBF");
    cl.Deplace(4, 0);
    EXPECT_EQ(Lettres(cl), "BACDEF");
    cl.Deplace(2, 2);
    cl.Swap(0, 5);
    EXPECT_EQ(Lettres(cl), "FACDEB");
    cl.SetAt(&cZ, 2);
    EXPECT_EQ(Lettres(cl), "FAZDEB");
}

TEST(CTableauDeBuffer, ExtendFillsTheGap) {
    CTTableau<int> cl(1, 30);
    const int nValeur = 7, nRemplissage = -1;
    // The array is empty, so indexes 0 to 4 receive the filling value and index 5 the new one.
    EXPECT_TRUE(cl.Etend(5, &nValeur, &nRemplissage));
    ASSERT_EQ(cl.nGetNbElement(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cl[i], -1);
    EXPECT_EQ(cl[5], 7);

    const int nAutre = 9;
    EXPECT_TRUE(cl.Etend(2, &nAutre, &nRemplissage));  // inside: overwrite
    EXPECT_TRUE(cl.Etend(6, &nAutre, &nRemplissage));  // at the end: append
    EXPECT_EQ(cl.nGetNbElement(), 7);
    EXPECT_EQ(cl[2], 9);
    EXPECT_EQ(cl[6], 9);
}

TEST(CTableauDeBuffer, CompactionGivesMemoryBack) {
    CTTableau<int> cl(100, 30);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(cl.Ajoute(&i));
    ASSERT_EQ(cl.nGetNbElementMax(), 100);
    // 30 spare elements are tolerated, the 31st makes the storage shrink to the count.
    for (int i = 0; i < 30; ++i) cl.SupprimeCompacte(0);
    EXPECT_EQ(cl.nGetNbElementMax(), 100);
    cl.SupprimeCompacte(0);
    EXPECT_EQ(cl.nGetNbElement(), 69);
    EXPECT_EQ(cl.nGetNbElementMax(), 69);
    // The 31 removals were all at the front, so the values 0 to 30 are gone.
    EXPECT_EQ(cl[0], 31);
    EXPECT_EQ(cl[68], 99);

    cl.SupprimeDernier(69);
    // Compacting an empty array frees its storage altogether, and the next addition has to
    // allocate again.
    EXPECT_TRUE(cl.Compacter());
    EXPECT_EQ(cl.pGetBuffer(), nullptr);
    EXPECT_EQ(cl.nGetNbElementMax(), 0);
    const int n = 4;
    EXPECT_TRUE(cl.Ajoute(&n));
    EXPECT_NE(cl.pGetBuffer(), nullptr);
    EXPECT_EQ(cl[0], 4);

    cl.SupprimeToutEtLibere();
    EXPECT_EQ(cl.pGetBuffer(), nullptr);
    EXPECT_EQ(cl.nGetNbElement(), 0);
    // Releasing an array that has no storage left must also work.
    cl.SupprimeToutEtLibere();
}

TEST(CTableauDeBuffer, PermuteMultipleAppliesRuns) {
    CTTableau<char> cl(10, 30);
    Remplit(cl, "ABCDEFG");
    // Each run is an old index and a count, and the runs are laid out in turn from the position
    // passed to the call. From position 2, "EF" is written first, then "CD"; "AB" and "G" stay.
    const _STBlocATrier ast[] = {{4, 2}, {2, 2}};
    EXPECT_TRUE(cl.PermuteMultiple(2, ast, 2));
    EXPECT_EQ(Lettres(cl), "ABEFCDG");
    EXPECT_EQ(cl.nGetNbElementMax(), 10);

    // Runs that follow each other in the old order, and an empty first run.
    const _STBlocATrier astSuite[] = {{3, 1}, {4, 2}, {0, 3}};
    // On ABEFCDG the runs are F, then CD, then ABE, which gives FCDABE before the untouched G.
    EXPECT_TRUE(cl.PermuteMultiple(0, astSuite, 3));
    EXPECT_EQ(Lettres(cl), "FCDABEG");
}

TEST(CTableauDeBuffer, TakeOverCopyAndExchange) {
    CTTableau<char> clA(10, 30), clB(5, 7);
    Remplit(clA, "abc");
    Remplit(clB, "XY");

    CTTableau<char> clCopie(3, 30);
    Remplit(clCopie, "zzzzzzz");
    // The target held seven letters; none of them may remain behind the three copied.
    EXPECT_TRUE(clCopie._Duplique(clA));
    EXPECT_EQ(Lettres(clCopie), "abc");
    EXPECT_TRUE(clCopie._Duplique(clCopie));
    EXPECT_EQ(Lettres(clCopie), "abc");

    // An exchange swaps the step and the threshold too, whereas taking over an array's storage
    // below does not.
    EchangeTableau(&clA, &clB);
    EXPECT_EQ(Lettres(clA), "XY");
    EXPECT_EQ(Lettres(clB), "abc");
    EXPECT_EQ(clA.nGetPas(), 5);
    EXPECT_EQ(clA.nGetSeuilCompactage(), 7);

    clCopie.Recupere(clA);
    EXPECT_EQ(Lettres(clCopie), "XY");
    EXPECT_EQ(clA.nGetNbElement(), 0);
    EXPECT_EQ(clA.nGetNbElementMax(), 0);
    EXPECT_EQ(clA.pGetBuffer(), nullptr);
    EXPECT_EQ(clCopie.nGetPas(), 3);  // the element count and storage move, the settings stay

    EXPECT_TRUE(clB.Initialise('q', 4));
    EXPECT_EQ(Lettres(clB), "qqqq");
    EXPECT_EQ(clB.nGetNbElementMax(), 4);
    // Initialising from one of its own elements.
    EXPECT_TRUE(clB.Initialise(clB[1], 40));
    // Going from 4 to 40 elements needs other storage, so the value must be saved before the
    // storage it lies in is released.
    EXPECT_EQ(Lettres(clB), std::string(40, 'q'));
    EXPECT_TRUE(clB.Initialise('q', 0));
    EXPECT_EQ(clB.pGetBuffer(), nullptr);
}

// A value taken from the array itself stays valid while the array grows under it.
TEST(CTableauDeBuffer, AddingItsOwnElementWhileGrowing) {
    CTTableau<int64_t> cl(1, 30);
    const int64_t n = 0x1122334455667788LL;
    ASSERT_TRUE(cl.Ajoute(&n));
    // With a step of one the array is full before each addition, so the storage is replaced while
    // the element to copy still lies in the old one.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(cl.Ajoute(&cl[i]));
    ASSERT_TRUE(cl.Insere(&cl[3], 0));
    const int64_t nAutre = 5;
    // Here the value comes from the array itself, and in the next call the filling does. With 42
    // elements present, this call fills 42 to 299 with 5 and puts n at 300; the next fills 301 to
    // 399 with n, which is why index 350 is checked.
    ASSERT_TRUE(cl.Etend(300, &cl[7], &nAutre));
    ASSERT_TRUE(cl.Etend(400, &nAutre, &cl[9]));
    for (int i = 0; i < 42; ++i) EXPECT_EQ(cl[i], n) << i;
    EXPECT_EQ(cl[300], n);
    EXPECT_EQ(cl[350], n);
}

// A growth that cannot be had leaves the array and its contents as they were and reports it.
TEST(CTableauDeBuffer, FailedGrowthKeepsContents) {
    // Growth goes through the virtual Agrandir, so refusing there simulates a lack of memory for
    // all the operations below.
    struct CRefuse : CTTableau<int> {
        CRefuse() : CTTableau<int>(2, 30) {}
        bool Agrandir() override { return m_bRefuse ? false : CTTableau<int>::Agrandir(); }
        bool m_bRefuse = false;
    } cl;
    // Four elements at a step of 2 fill the capacity exactly, so even a single addition has to
    // grow.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(cl.Ajoute(&i));
    const void* pAvant = cl.pGetBuffer();
    cl.m_bRefuse = true;
    const int n = 99;
    EXPECT_FALSE(cl.Ajoute(&n));
    EXPECT_FALSE(cl.Insere(&n, 0));
    EXPECT_FALSE(cl.Etend(10, &n, &n));
    EXPECT_FALSE(cl.AgranditMemoire(3));
    EXPECT_FALSE(cl.AlloueMemoire(50));
    EXPECT_EQ(cl.pGetBuffer(), pAvant);
    ASSERT_EQ(cl.nGetNbElement(), 4);
    EXPECT_EQ(cl.nGetNbElementMax(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cl[i], i);

    // The real growth refuses a capacity beyond what an int can count, the same way.
    cl.m_bRefuse = false;
    // A capacity of 4 plus this step exceeds INT_MAX; the sum has to be refused before it wraps.
    cl.SetPas(INT_MAX);
    EXPECT_FALSE(cl.Ajoute(&n));
    EXPECT_EQ(cl.pGetBuffer(), pAvant);
    EXPECT_EQ(cl.nGetNbElement(), 4);
    cl.SetPas(2);
    EXPECT_TRUE(cl.Ajoute(&n));
    EXPECT_EQ(cl[4], 99);
}

// Zero means a match, as with a comparison function. The context carries the value sought.
int Criteria(intptr_t nContexte, const void* p) {
    return *static_cast<const int*>(p) == nContexte ? 0 : 1;
}

TEST(CTableauDeBuffer, LinearSearchOfPointers) {
    int an[] = {10, 20, 30, 20};
    CTTableauPtr<int> cl;
    EXPECT_EQ(cl.nRechercheLineaireCriterePointeur(20, Criteria), -1);
    EXPECT_EQ(cl.pRechercheLineaireCriterePointeur(20, Criteria), nullptr);
    for (int& n : an) {
        // Additions take the address of the element, and the element is itself a pointer, so it
        // needs a variable.
        int* p = &n;
        ASSERT_TRUE(cl.Ajoute(&p));
    }
    // The value 20 is also at index 3; the first match wins.
    EXPECT_EQ(cl.nRechercheLineaireCriterePointeur(20, Criteria), 1);
    EXPECT_EQ(cl.pRechercheLineaireCriterePointeur(20, Criteria), &an[1]);
    EXPECT_EQ(cl.nRechercheLineaireCriterePointeur(40, Criteria), -1);
}

// ---------------------------------------------------------------------------------------------------
// Arrays of counted objects
// ---------------------------------------------------------------------------------------------------

// Records the order of destructions; may hold a reference on another element.
struct CPlain : CInterf {
    CPlain(std::vector<int>* pan, int n, CPlain* pclTenu = nullptr) : m_pan(pan), m_n(n), m_pclTenu(pclTenu) {
        CInterf::_AddRef(m_pclTenu);
    }
    ~CPlain() override {
        // The element held must still be alive here.
        if (m_pclTenu != nullptr) {
            EXPECT_GT(m_pclTenu->nGetRefCount(), 0);
        }
        // Recorded before the held element is released, so a holder is listed ahead of an element
        // that dies with it.
        m_pan->push_back(m_n);
        CInterf::_Release(m_pclTenu);
    }
    std::vector<int>* m_pan;
    int m_n;
    CPlain* m_pclTenu;
};

using CShared = pgntest::CObjetSurveille<CZTUnknown>;

// An element that the array must count through its own pair of operations.
struct CExterne {
    void ExternalAddRef() { ++m_nExterne; }
    int nExternalRelease() { return --m_nExterne; }
    int m_nExterne = 0;
};

}  // namespace

// A specialization cannot be declared in the unnamed namespace when its template lives outside it,
// so that namespace is closed and reopened around this one. It must also come before the first use
// of CRefArray with this type. Null is accepted because an array may hold null elements.
template <>
struct CRefCountTraits<CExterne> {
    static void AddRef(CExterne* p) {
        if (p != nullptr) p->ExternalAddRef();
    }
    static void Release(CExterne* p) {
        if (p != nullptr) p->nExternalRelease();
    }
};

namespace {

template <class T, class A>
void Add(A& cl, T* p) {
    // Adding stores the bare pointer without counting it, so the array's reference is taken first.
    // A new object starts at zero, and this makes it one.
    cl._AddRef(p);
    ASSERT_TRUE(cl.Ajoute(&p));
}

TEST(CRefArray, HoldsOneReferencePerElementAndReleasesLastFirst) {
    std::vector<int> anDetruits;
    {
        CRefArray<CPlain> cl(1, 30);
        auto* pcl0 = new CPlain(&anDetruits, 0);
        Add(cl, pcl0);
        Add(cl, static_cast<CPlain*>(nullptr));
        Add(cl, new CPlain(&anDetruits, 2, pcl0));  // holds the first one
        auto* pcl3 = new CPlain(&anDetruits, 3);
        Add(cl, pcl3);
        EXPECT_EQ(pcl0->nGetRefCount(), 2);
        EXPECT_EQ(pcl3->nGetRefCount(), 1);
        EXPECT_EQ(cl.nGetNbElement(), 4);
        EXPECT_EQ(cl[1], nullptr);

        // Owners remove an element by releasing it, then dropping the slot.
        cl._Release(cl[3]);
        cl.Supprime(3, 1);
        EXPECT_EQ(anDetruits, std::vector<int>{3});
        EXPECT_TRUE(cl.Compacter());
        EXPECT_EQ(cl.nGetNbElementMax(), 3);
    }
    // Element 2 is destroyed first and gives back its hold on element 0, whose count goes from 2
    // to 1; the array's own release then destroys 0.
    EXPECT_EQ(anDetruits, (std::vector<int>{3, 2, 0}));
}

TEST(CRefArray, CountsWithTheElementsOwnBase) {
    int nDetruits = 0;
    auto* pclGarde = new CShared(&nDetruits);
    // This reference belongs to the test and keeps the object alive after the array is gone, so
    // one destruction is expected there and the second comes with the release below.
    pclGarde->dwAddRef();
    {
        CRefArray<CShared> cl;
        Add(cl, pclGarde);
        Add(cl, new CShared(&nDetruits));
        EXPECT_EQ(pclGarde->nGetRefCount(), 2);
    }
    EXPECT_EQ(nDetruits, 1);
    EXPECT_EQ(pclGarde->nGetRefCount(), 1);
    pclGarde->dwRelease();
    EXPECT_EQ(nDetruits, 2);

    // These are locals, which is possible because their release lowers a counter and deletes
    // nothing. An object added twice is counted twice.
    CExterne cl1, cl2;
    {
        CRefArray<CExterne> cl;
        Add(cl, &cl1);
        Add(cl, &cl2);
        Add(cl, &cl1);
        EXPECT_EQ(cl1.m_nExterne, 2);
        EXPECT_EQ(cl2.m_nExterne, 1);
    }
    EXPECT_EQ(cl1.m_nExterne, 0);
    EXPECT_EQ(cl2.m_nExterne, 0);
}

TEST(CNARefArray, SharedArrayDiesWithItsLastReference) {
    std::vector<int> anDetruits;
    auto* pcl = new CNARefArray<CPlain>(10, 30);
    Add(*pcl, new CPlain(&anDetruits, 1));
    Add(*pcl, new CPlain(&anDetruits, 2));
    pcl->dwAddRef();
    pcl->dwAddRef();
    // The array's own count started at zero, so after two references one remains and the elements
    // must still be alive.
    EXPECT_EQ(pcl->dwRelease(), 1u);
    EXPECT_TRUE(anDetruits.empty());
    EXPECT_EQ(pcl->dwRelease(), 0u);
    EXPECT_EQ(anDetruits, (std::vector<int>{2, 1}));

    // Destroyed through the array base, the same destructor runs.
    anDetruits.clear();
    CRefArray<CPlain>* pclBase = new CNARefArray<CPlain>();
    Add(*pclBase, new CPlain(&anDetruits, 7));
    // Nobody took a reference on this array, so it is deleted directly. The base needs a virtual
    // destructor for that.
    delete pclBase;
    EXPECT_EQ(anDetruits, std::vector<int>{7});
}

}  // namespace
