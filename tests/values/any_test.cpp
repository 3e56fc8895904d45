// The variant value: layout, classes by type code, copies, steps, getters, hash and debug text.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "any_helpers.h"
#include "common/wide_text.h"
#include "toolkit/tstring.h"
#include "values/any_classes.h"
#include "values/money.h"
#include "values/value_area.h"
#include "values/value_operators.h"

using namespace pgntest;

namespace {

// Pointer and wide character sizes stay symbolic in the expected sizes below, so the same tables
// hold with 4- or 8-byte pointers and with 2- or 4-byte wide characters.
constexpr uint64_t P = sizeof(void*);
constexpr uint64_t W = sizeof(wchar_t);

// The offsets add up without padding. With 8-byte pointers the value object starts at 4, its type
// word is at 12, the reserved word at 14 and the area at 16, and the whole takes 56 bytes.
TEST(Any, LayoutIsTheRuntimesLeadingWordThenTheValueObject) {
    CAny cl;
    const auto* pbyDebut = reinterpret_cast<const unsigned char*>(&cl);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&cl.clGetIntern()) - pbyDebut, 4);
    // Table pointer, type word, reserved word, then the 40-byte area.
    EXPECT_EQ(cl.pbyGetZone() - pbyDebut, static_cast<ptrdiff_t>(4 + P + 4));
    EXPECT_EQ(sizeof(CAny), 4 + P + 4 + VG_TAILLE_ZONE);
    // Starts at -1 so that the zero tested below can only come from the object's own leading word.
    int32_t nEnTete = -1;
    memcpy(&nEnTete, pbyDebut, 4);
    EXPECT_EQ(nEnTete, 0);
    EXPECT_EQ(cl.wGetType(), VG_VIDE);
}

// nType is the code given to SetType and nStocke the type word read back. They differ for code 15,
// which is stored as 9.
struct STClasse {
    uint16_t nType;
    uint16_t nStocke;
    uint64_t nTaille, nDonnees, nUtile;
};

// The size of the inline form, of the data and of the useful data of each type's initial value.
const STClasse gastClasses[] = {
    {1, 1, 4, 4, 4},
    {2, 2, 1, 1, 1},
    {3, 3, 2, 2, 2},
    {4, 4, 4, 4, 4},
    {5, 5, 8, 8, 8},
    {6, 6, 1, 1, 1},
    {7, 7, 2, 2, 2},
    {8, 8, 4, 4, 4},
    {9, 9, 8, 8, 8},
    {15, 9, 8, 8, 8},
    {10, 10, 10, 10, 10},
    {11, 11, 4, 4, 4},
    {12, 12, 8, 8, 8},
    {13, 13, P, 18, 18},
    {14, 14, 8, 8, 8},
    {16, 16, P, W, 0},
    {17, 17, 1, 1, 1},
    {18, 18, P, 1, 0},
    {19, 19, P, 1, 0},
    {20, 20, P, W, 0},
    {21, 21, P, 1, 0},
    {22, 22, P, 1, 0},
    {23, 23, P, 1, 0},
    {24, 24, 8 * W, 9 * W, 8 * W},
    {25, 25, 9 * W, 10 * W, 9 * W},
    {26, 26, 8, 8, 8},
    {27, 27, 8, 8, 8},
    {28, 28, P, 0, 0},
    {29, 29, P, 0, 0},
    {30, 30, P, P, P},
    {50, 50, P, P, P},
    {65, 65, P, P, P},
    {81, 81, W, W, W},
    {83, 83, P, P, P},
    {108, 108, P, P, P},
    {110, 110, P, W, 0},
    {111, 111, P, P, P},
    {128, 128, 8, 9, 8},
    {129, 129, 9, 10, 9},
    {134, 134, P, 1, 0},
    {135, 135, P, P, P},
    {136, 136, P, P, P},
    {141, 141, P, P, P},
    {142, 142, P, P, P},
    {143, 143, P, P, P},
    {148, 148, P, W, 0},
    {149, 149, P, W, 0},
    {150, 150, 8, 8, 8},
    {151, 151, 16, 16, 16},
    {154, 154, 16, 16, 16},
    {155, 155, P, 32, 32},
};

// Three sizes are told apart. For a text held through a pointer, such as 16, the inline form is
// the pointer, the data is the lone terminator (W bytes) and the useful data is 0. For a text held
// in the area, such as 128, the inline form is 8, the data with its terminator 9 and the useful
// data 8.
TEST(Any, EachTypeCodeSelectsItsClassWithItsSizes) {
    for (const auto& st : gastClasses) {
        SCOPED_TRACE(st.nType);
        CAny cl;
        cl.SetType(st.nType, 0);
        EXPECT_EQ(cl.wGetType(), st.nStocke);
        // Preset to a value that is no expected size, so a getter that leaves its output alone is
        // noticed.
        unsigned long n = 99;
        EXPECT_EQ(cl->nGetSize(&n), VG_OK);
        EXPECT_EQ(n, st.nTaille);
        EXPECT_EQ(cl->nGetDataSize(&n), VG_OK);
        EXPECT_EQ(n, st.nDonnees);
        EXPECT_EQ(cl->nGetUtilDataSize(&n), VG_OK);
        EXPECT_EQ(n, st.nUtile);
    }
}

// A code without a class falls back to the empty type. Its getters still write their outputs on
// failure: the size goes from 7 to 0 and the address from &n to null, so a caller never keeps a
// stale result. Data requests and operations that need a type answer with different statuses.
TEST(Any, CodesWithoutClassAreEmptyValues) {
    for (uint16_t nType : {0, 31, 99, 109, 156, 200, 255}) {
        SCOPED_TRACE(nType);
        CAny cl;
        cl.SetType(nType, 0);
        EXPECT_EQ(cl.wGetType(), VG_VIDE);
        unsigned long n = 7;
        void* p = &n;
        EXPECT_EQ(cl->nGetSize(&n), VG_ERR_PAS_DE_DONNEE);
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(cl->nGetDataAdr(&p), VG_ERR_PAS_DE_DONNEE);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(cl->nFillDataBuffer(&n), VG_ERR_PAS_DE_DONNEE);
        EXPECT_EQ(cl->nGetSTRLEN(&n), VG_ERR_TYPE);
        EXPECT_EQ(cl->nIncremente(), VG_ERR_TYPE);
        EXPECT_TRUE(cl->bIsPositive());
    }
}

TEST(Any, InitialValues) {
    CAny clDate, clHeure, clHeureA, clUuid, clDecimal;
    clDate.SetType(VG_DATEW, 0);
    clHeure.SetType(VG_TIMEW, 0);
    clHeureA.SetType(VG_TIMEA, 0);
    clUuid.SetType(VG_UUID_256, 0);
    clDecimal.SetType(VG_DECIMAL, 0);
    const wchar_t* psz = nullptr;
    ASSERT_EQ(clDate->nGetPCWSTR(&psz), VG_OK);
    EXPECT_STREQ(psz, L"");
    ASSERT_EQ(clHeure->nGetPCWSTR(&psz), VG_OK);
    EXPECT_STREQ(psz, L"000000000");
    const char* pszA = nullptr;
    ASSERT_EQ(clHeureA->nGetPCASTR(&pszA), VG_OK);
    EXPECT_STREQ(pszA, "000000000");
    unsigned char aby[32];
    // Filled with a non-zero byte first, so the 32 zeros must have been written by
    // nFillDataBuffer.
    memset(aby, 0xEE, sizeof aby);
    EXPECT_EQ(clUuid->nFillDataBuffer(aby), VG_OK);
    for (unsigned char by : aby) EXPECT_EQ(by, 0);
    // 18 bytes is the data size of type 13 in gastClasses. A smaller buffer would be overrun, as
    // the call is given no capacity.
    unsigned char abyDecimal[18] = {};
    ASSERT_EQ(clDecimal->nFillDataBuffer(abyDecimal), VG_OK);
    EXPECT_EQ(abyDecimal[0], 38);  // precision
    EXPECT_EQ(abyDecimal[1], 0);   // scale
    EXPECT_EQ(sTexteDe(clDecimal), L"0");
}

// Asking for the type a value already has keeps its content, here 5. Once the NULL mark is set the
// same call starts again from the initial value, 0, and clears the mark.
TEST(Any, SetTypeKeepsAValueOfTheSameTypeUnlessMarked) {
    CAny cl = clValeur<int32_t>(VG_I4, 5);
    cl.SetType(VG_I4, 0);
    EXPECT_EQ(tLit<int32_t>(cl), 5);
    cl.SetNull();
    cl.SetType(VG_I4, 0);
    EXPECT_EQ(tLit<int32_t>(cl), 0);
    EXPECT_EQ(cl.wGetType(), VG_I4);

    // Keep: the area is left for the caller's raw value.
    cl = clValeur<int32_t>(VG_I4, 0x01020304);
    // With 1 as second argument the type changes and the bytes of the area stay, so the signed
    // 0x01020304 is read back unchanged as unsigned.
    cl.SetType(VG_UI4, 1);
    EXPECT_EQ(tLit<uint32_t>(cl), 0x01020304u);
}

TEST(Any, ExtraTextCodesBehaveAsTextsOfTheirWidth) {
    for (uint16_t nType : {VG_TEXTEW_20, VG_DSTRW_148, VG_DSTRW_149}) {
        SCOPED_TRACE(nType);
        CAny cl = clTexte(L"abc", nType);
        // The code asked for is kept on the value itself; only a copy turns it into the common
        // code, as gastCopies lists.
        EXPECT_EQ(cl.nGetType(), nType);
        EXPECT_EQ(sTexteDe(cl), L"abc");
        unsigned long n = 0;
        cl->nGetSTRLEN(&n);
        EXPECT_EQ(n, 3u);
    }
    for (uint16_t nType : {VG_TEXTEA_21, VG_TEXTEA_22, VG_TEXTEA_23, VG_TEXTEA_134}) {
        SCOPED_TRACE(nType);
        CAny cl = clTexteA("abc", nType);
        EXPECT_EQ(cl.nGetType(), nType);
        const char* psz = nullptr;
        EXPECT_EQ(cl->nGetPCASTR(&psz), VG_OK);
        EXPECT_STREQ(psz, "abc");
    }
}

// --- Copies
// --------------------------------------------------------------------------------------------------

struct STCopie {
    uint16_t nType;
    // The type expected on the copy. The extra text codes come back as the shared string of their
    // width, for example VG_DSTRW_148 as VG_DSTRW; the other rows keep their code.
    uint16_t nCopie;
    bool bMarques;  // the copy carries the NULL and 0x400 marks
};

const STCopie gastCopies[] = {
    {VG_BOOL, VG_BOOL, true},
    {VG_I4, VG_I4, true},
    {VG_CY, VG_CY, true},
    {VG_R8, VG_R8, true},
    {VG_DECIMAL, VG_DECIMAL, true},
    {VG_DSTRW, VG_DSTRW, true},
    {VG_DSTRW_148, VG_DSTRW, true},
    {VG_DSTRW_149, VG_DSTRW, true},
    {VG_TEXTEW_20, VG_DSTRW, true},
    {VG_DSTRA, VG_DSTRA, true},
    {VG_TEXTEA_134, VG_DSTRA, true},
    {VG_PSTRA, VG_PSTRA, true},
    {VG_PSTRW, VG_PSTRW, true},
    {VG_CARA, VG_CARA, true},
    {VG_CARW, VG_CARW, true},
    {VG_DATEW, VG_DATEW, true},
    {VG_TIMEA, VG_TIMEA, true},
    {VG_DATETIME, VG_DATETIME, true},
    {VG_DUREE, VG_DUREE, true},
    {VG_BIN, VG_BIN, true},
    {VG_BUFFER, VG_BUFFER, true},
    {VG_POINT, VG_POINT, true},
    {VG_RECTANGLE, VG_RECTANGLE, true},
    {VG_UUID_128, VG_UUID_128, true},
    {VG_UUID_256, VG_UUID_256, true},
    {VG_MEMOIMG, VG_MEMOIMG, true},
    {VG_POLICE, VG_POLICE, true},
    {VG_CONVOYEUR, VG_CONVOYEUR, true},
    {VG_TABVALANY, VG_TABVALANY, false},
    {VG_OBJET_108, VG_OBJET_108, false},
    {VG_OBJET_TRAITEMENT, VG_OBJET_TRAITEMENT, false},
    {VG_OBJET_ANY, VG_OBJET_ANY, false},
    {VG_DINO, VG_DINO, false},
};

TEST(Any, CopiesTakeTheTypeAndMarksOfTheirClass) {
    // The objects are declared before the loop because the values call them to give their
    // references back. They must outlive every value that holds them.
    CObjetTest clObjet;
    CTableauTest clTableau;
    CObjetCompteTest clCompte;
    for (const auto& st : gastCopies) {
        SCOPED_TRACE(st.nType);
        CAny clSource;
        clSource.SetType(st.nType, 0);
        // Types that hold an object receive one, cast to the interface their class works with. The
        // other types keep the initial value that SetType gave them.
        if (st.nType == VG_TABVALANY)
            clSource->SetValue(static_cast<IVMTableauValeurs*>(&clTableau));
        else if (st.nType == VG_MEMOIMG || st.nType == VG_POLICE || st.nType == VG_CONVOYEUR)
            clSource->SetValue(static_cast<CVMObjetCompte*>(&clCompte));
        else if (st.nType == VG_OBJET_108 || st.nType == VG_OBJET_TRAITEMENT || st.nType == VG_OBJET_ANY ||
                 st.nType == VG_DINO)
            clSource->SetValue(static_cast<IVMObjet*>(&clObjet));
        // Both marks are put on the source whatever its type, so a class that drops them shows as
        // false on the copy.
        clSource.SetNull();
        clSource.SetFlag400();
        CAny clCopie;
        clCopie = clSource;
        EXPECT_EQ(clCopie.nGetType(), st.nCopie);
        EXPECT_EQ(clCopie.bEstNull(), st.bMarques);
        EXPECT_EQ(clCopie.bGetFlag400(), st.bMarques);
    }
    // Every reference the copies took went back with them.
    EXPECT_EQ(clObjet.m_nReferences, 0);
    // Source and copy of each round are destroyed at the end of the loop body, so a count other
    // than 0 here means an unbalanced take or release.
    EXPECT_EQ(clTableau.m_nReferences, 0);
    EXPECT_EQ(clCompte.m_nNbReferences, 0);
}

// Two ways of copying are compared. A shared string copy points to the same buffer and raises its
// count to 2, while a heap text (VG_PSTRW) copy gets an allocation of its own with equal
// characters.
TEST(Any, CopiesShareBuffersAndCopyHeapTexts) {
    CAny clSource = clTexte(L"partagé", VG_DSTRW_149);
    CAny clCopie(clSource);
    EXPECT_EQ(clCopie.nGetType(), VG_DSTRW);
    void* pSource = nullptr;
    void* pCopie = nullptr;
    clSource->nGetDataAdr(&pSource);
    clCopie->nGetDataAdr(&pCopie);
    EXPECT_EQ(pSource, pCopie);
    EXPECT_EQ(CBaseStrMem::s_nGetRefCount(pSource), 2);

    CAny clHeap;
    clHeap.SetType(VG_PSTRW, 0);
    clHeap->SetValue(L"texte");
    CAny clHeapCopie(clHeap);
    clHeap->nGetDataAdr(&pSource);
    clHeapCopie->nGetDataAdr(&pCopie);
    EXPECT_NE(pSource, pCopie);
    EXPECT_STREQ(static_cast<const wchar_t*>(pCopie), L"texte");

    // An assignment that emptied its target before reading the source would lose the text here,
    // since both are the same value.
    clCopie = clCopie;  // assigning a value to itself changes nothing
    EXPECT_EQ(sTexteDe(clCopie), L"partagé");
}

// A borrowed buffer's length is 64 bits in its area: its copy keeps it whole, and where the
// runtime's unsigned long is 32 bits a longer length is refused, never cut to its low half.
TEST(Any, BorrowedBufferLongerThanAnUnsignedLongIsNeverCut) {
    const char ab[4] = "abc";
    // 2^32 + 3. Cut to 32 bits it would read as 3, a plausible length for this buffer, so the loss
    // would go unnoticed without this test.
    const uint64_t nLongueur = uint64_t{0x100000003};
    CAny clBuffer;
    clBuffer.SetType(VG_BUFFER, 0);
    // The area is written directly, so the 64-bit length passes through no setter. Only the
    // pointer and the length matter: the four bytes of ab must never be read up to that length.
    EcritZone(clBuffer.pbyGetZone(), STVGBuffer{ab, nLongueur});
    const CAny clCopie(clBuffer);
    EXPECT_EQ(tLitZone<STVGBuffer>(clCopie.pbyGetZone()).nLongueur, nLongueur);
    for (const CAny* pcl : {static_cast<const CAny*>(&clBuffer), &clCopie}) {
        unsigned long nTaille = 7;
        const int nStatut = (*pcl)->nGetDataSize(&nTaille);
        // The width of unsigned long depends on the platform. Where it has 32 bits the getter must
        // fail and write 0; where it has 64 bits the whole length comes back.
        if (sizeof(unsigned long) < sizeof(uint64_t)) {
            EXPECT_EQ(nStatut, VG_ERR_TROP_LONG);
            EXPECT_EQ(nTaille, 0u);
        } else {
            EXPECT_EQ(nStatut, VG_OK);
            EXPECT_EQ(static_cast<uint64_t>(nTaille), nLongueur);
        }
    }
}

// A value held whole in its area copied over one of the same class takes a short road: it must leave
// the very bytes the long one leaves (emptying, re-typing, the source's copy), whatever the area
// held beyond the value on either side, the marks of both and the reserved word of the target.
TEST(Any, CopyOverTheSameClassLeavesWhatEmptyingAndRetypingLeave) {
    // nTaille is the number of area bytes that belong to the value. It must agree with the size in
    // g_tabClassesFixes, and the bytes after it are expected to be zero in a copy.
    struct STCas {
        uint16_t nType;
        size_t nTaille;
    };
    const STCas tabCas[] = {{VG_BOOL, 4}, {VG_UI1, 1},  {VG_UI2, 2},       {VG_UI4, 4},    {VG_UI8, 8},
                            {VG_I1, 1},   {VG_I2, 2},   {VG_I4, 4},        {VG_I8, 8},     {VG_CY, 10},
                            {VG_R4, 4},   {VG_R8, 8},   {VG_UIX, 8},       {VG_DATETIME, 8}, {VG_DUREE, 8},
                            {VG_POINT, 8}, {VG_RECTANGLE, 16}, {VG_UUID_128, 16}};
    // The leading word and the table pointer come first, so with 8-byte pointers the type word is
    // at 12 and the reserved word at 14.
    constexpr size_t knZone = 4 + P;         // the type word, in the object's bytes
    constexpr size_t knReserve = knZone + 2;  // the reserved word
    // An area whose every byte is set: what lies beyond a value must not travel with it.
    auto clRempli = [](uint16_t wType, unsigned char byDepart) {
        // With 40 bytes the source runs from 0x11 to 0x38 and the target from 0xA0 to 0xC7. The
        // two ranges share no byte and hold no zero, so a byte left over from either side is
        // recognised.
        unsigned char aby[VG_TAILLE_ZONE];
        for (size_t i = 0; i < sizeof aby; ++i) aby[i] = static_cast<unsigned char>(byDepart + i);
        CAny cl;
        cl.__TransfertValeurInterne(wType, aby);
        return cl;
    };
    auto SetReserve = [](CAny& cl, uint16_t w) {
        memcpy(reinterpret_cast<unsigned char*>(&cl) + knReserve, &w, sizeof w);
    };
    for (const STCas& st : tabCas) {
        // The short road is taken only for the library's classes that hold their value whole.
        ASSERT_NE(g_tabClassesFixes[st.nType].pvTable, nullptr) << st.nType;
        EXPECT_EQ(g_tabClassesFixes[st.nType].nTaille, st.nTaille) << st.nType;
        // Four mark combinations over three kinds of target and 18 types give 216 copies, each
        // checked against its own reference value.
        for (const uint16_t wMarques : {uint16_t{0}, VG_FLAG_NULL, VG_FLAG_400, VG_MASQUE_FLAGS}) {
            // The target: the same class with other bytes and the other marks, another class of a
            // value held whole, and a value without type.
            const uint16_t nAutre = st.nType == VG_I4 ? VG_R8 : VG_I4;
            for (const uint16_t wCible : {st.nType, nAutre, static_cast<uint16_t>(VG_VIDE)}) {
                SCOPED_TRACE(testing::Message() << "type " << st.nType << " marks " << wMarques << " target "
                                                << wCible);
                CAny clSource = clRempli(st.nType, 0x11);
                clSource.SetNull((wMarques & VG_FLAG_NULL) != 0);
                clSource.SetFlag400((wMarques & VG_FLAG_400) != 0);
                CAny clCible = clRempli(wCible, 0xA0);
                // The target starts with the opposite of both marks, so marks that are right after
                // the copy must have come from the source.
                clCible.SetNull((wMarques & VG_FLAG_NULL) == 0);
                clCible.SetFlag400((wMarques & VG_FLAG_400) == 0);
                SetReserve(clCible, 0x5A5A);
                // The long road on a value that has just been emptied (another class).
                CAny clAttendu;
                // The copy does not carry the reserved word, so the reference needs the same
                // 0x5A5A as the target. Otherwise the comparison of the whole objects below would
                // fail on those two bytes.
                SetReserve(clAttendu, 0x5A5A);
                clAttendu = clSource;

                clCible = clSource;
                // Comparing raw bytes is sound because the object has no padding, as the layout
                // test checks. It also covers the leading word and the table pointer, which the
                // checks below do not look at.
                EXPECT_EQ(memcmp(&clCible, &clAttendu, sizeof(CAny)), 0);
                EXPECT_EQ(clCible.wGetType(), st.nType | wMarques);
                EXPECT_EQ(memcmp(clCible.pbyGetZone(), clSource.pbyGetZone(), st.nTaille), 0);
                // For VG_I2 the area must hold 0x11 0x12 and then 38 zeros: neither the source's
                // bytes from 0x13 on nor the target's old bytes may remain.
                for (size_t i = st.nTaille; i < VG_TAILLE_ZONE; ++i) EXPECT_EQ(clCible.pbyGetZone()[i], 0) << i;
                uint16_t wReserve = 0;
                memcpy(&wReserve, reinterpret_cast<const unsigned char*>(&clCible) + knReserve, sizeof wReserve);
                EXPECT_EQ(wReserve, 0x5A5A);
            }
        }
    }
    // A text over a text keeps its own road: the copy has characters of its own.
    CAny clTexteSource;
    clTexteSource.SetType(VG_PSTRW, 0);
    clTexteSource->SetValue(L"source");
    CAny clTexteCible;
    clTexteCible.SetType(VG_PSTRW, 0);
    clTexteCible->SetValue(L"cible");
    // Heap texts have no entry among the fixed classes. Copying their area bytes alone would leave
    // two values owning one allocation.
    EXPECT_EQ(g_tabClassesFixes[VG_PSTRW].pvTable, nullptr);
    clTexteCible = clTexteSource;
    void* pSource = nullptr;
    void* pCible = nullptr;
    clTexteSource->nGetDataAdr(&pSource);
    clTexteCible->nGetDataAdr(&pCible);
    EXPECT_NE(pSource, pCible);
    EXPECT_STREQ(static_cast<const wchar_t*>(pCible), L"source");
}

// The block count shows that a swap moves contents only. Just one block, the buffer of "un", is
// alive after it, and the count returns to its start when both values are destroyed.
TEST(Any, SwapExchangesWithoutReleasing) {
    const int64_t nAvant = nBlocsVivants();
    {
        CAny a = clTexte(L"un");
        CAny b = clValeur<int64_t>(VG_I8, 42);
        a.swap(b);
        EXPECT_EQ(a.nGetType(), VG_I8);
        EXPECT_EQ(tLit<int64_t>(a), 42);
        EXPECT_EQ(sTexteDe(b), L"un");
        EXPECT_EQ(nBlocsVivants(), nAvant + 1);
    }
    EXPECT_EQ(nBlocsVivants(), nAvant);
}

// A transfer hands a raw area to a value, which becomes the owner of what the area points to. What
// the value held before must be released even when the type does not change, unlike SetType, which
// keeps a value of the same type.
TEST(Any, TransferReleasesWhatTheValueHeldAlsoOfTheSameType) {
    const int64_t nAvant = nBlocsVivants();
    CAny cl;
    cl.SetType(VG_UUID_256, 0);
    cl.SetNull();
    ASSERT_EQ(nBlocsVivants(), nAvant + 1);
    // A raw 32-byte identifier of the runtime: its own buffer with one reference.
    CVGBIN clOctets;
    const unsigned char abyUn[32] = {1};
    clOctets.nAssign(abyUn, 32);
    unsigned char abyZone[VG_TAILLE_ZONE] = {};
    // The address is read before Abandonne, which makes clOctets give up the buffer without
    // releasing it. The single reference then belongs to whoever takes abyZone, here cl.
    unsigned char* p = clOctets.pbyGetBuffer();
    clOctets.Abandonne();
    memcpy(abyZone, &p, sizeof p);
    cl.__TransfertValeurInterne(VG_UUID_256, abyZone);
    EXPECT_EQ(cl.wGetType(), VG_UUID_256);   // marks cleared
    EXPECT_EQ(nBlocsVivants(), nAvant + 1);  // the initial buffer went
    unsigned char aby[32] = {};
    cl->nFillDataBuffer(aby);
    EXPECT_EQ(aby[0], 1);

    CObjetTest clObjet;
    cl.SetType(VG_OBJET_ANY, 0);
    cl->SetValue(static_cast<IVMObjet*>(&clObjet));
    // An area of zeros is a null object pointer. Transferring it over the same type must still
    // release the object held, which brings its count back to 0.
    memset(abyZone, 0, sizeof abyZone);
    cl.__TransfertValeurInterne(VG_OBJET_ANY, abyZone);
    EXPECT_EQ(clObjet.m_nReferences, 0);
}

// Each value owns one reference on its object. It is given back when another object, another type
// or a null pointer takes its place, and setting the same object again leaves the count at 1.
TEST(Any, SettingAnObjectReleasesThePreviousOne) {
    CObjetCompteTest clA, clB;
    CAny cl;
    cl.SetType(VG_MEMOIMG, 0);
    cl->SetValue(static_cast<CVMObjetCompte*>(&clA));
    cl->SetValue(static_cast<CVMObjetCompte*>(&clB));
    EXPECT_EQ(clA.m_nNbReferences, 0);
    EXPECT_EQ(clB.m_nNbReferences, 1);
    cl->SetValue(static_cast<CVMObjetCompte*>(&clB));  // the same object again
    EXPECT_EQ(clB.m_nNbReferences, 1);

    CObjetTest clObjet;
    cl.SetType(VG_DINO, 0);
    EXPECT_EQ(clB.m_nNbReferences, 0);
    cl->SetValue(static_cast<IVMObjet*>(&clObjet));
    cl->SetValue(static_cast<IVMObjet*>(&clObjet));
    EXPECT_EQ(clObjet.m_nReferences, 1);
    cl->SetValue(nullptr);
    EXPECT_EQ(clObjet.m_nReferences, 0);
}

// --- Steps and signs
// -------------------------------------------------------------------------------------------

template <class T>
void __VerifiePas(uint16_t nType, T v, int nPas, T vAttendu, int nAttendu) {
    // The unary plus promotes 8-bit values to int, so the message shows 127 as a number and not as
    // a character.
    SCOPED_TRACE(::testing::Message() << "type " << nType << " value " << +v << " step " << nPas);
    CAny cl = clValeur<T>(nType, v);
    // Only the sign of nPas counts, as each call moves by one. The status is checked together with
    // the value, because a step that leaves the range still stores the wrapped result.
    EXPECT_EQ(nPas > 0 ? cl->nIncremente() : cl->nDecremente(), nAttendu);
    EXPECT_EQ(tLit<T>(cl), vAttendu);
}

// The smaller integers report 1 when they wrap: 127 + 1 gives -128 with status 1. The 64-bit cases
// expect other statuses: VG_I8 wraps with 0, while VG_UI8 gives 1 on reaching 2^63 and 0 on going
// from its maximum to 0.
TEST(Any, StepsWrapAndReportLeavingTheRange) {
    __VerifiePas<int8_t>(VG_I1, 127, 1, -128, 1);
    __VerifiePas<int8_t>(VG_I1, -128, -1, 127, 1);
    __VerifiePas<int8_t>(VG_I1, 5, 1, 6, 0);
    __VerifiePas<int16_t>(VG_I2, 32767, 1, -32768, 1);
    __VerifiePas<int32_t>(VG_I4, INT32_MIN, -1, INT32_MAX, 1);
    __VerifiePas<uint8_t>(VG_UI1, 0, -1, 255, 1);
    __VerifiePas<uint8_t>(VG_UI1, 255, 1, 0, 1);
    __VerifiePas<uint16_t>(VG_UI2, 65535, 1, 0, 1);
    __VerifiePas<uint32_t>(VG_UI4, 0, -1, UINT32_MAX, 1);
    __VerifiePas<uint32_t>(VG_UI4, 7, -1, 6, 0);
    __VerifiePas<int64_t>(VG_I8, INT64_MAX, 1, INT64_MIN, 0);
    __VerifiePas<uint64_t>(VG_UI8, (uint64_t{1} << 63) - 1, 1, uint64_t{1} << 63, 1);
    __VerifiePas<uint64_t>(VG_UI8, UINT64_MAX, 1, 0, 0);
    __VerifiePas<uint64_t>(VG_UIX, UINT64_MAX, 1, 0, 0);
    // Adding 1 to FLT_MAX rounds back to FLT_MAX, which is still finite, so the status is 0.
    // Infinity, tested below, reports 1.
    __VerifiePas<float>(VG_R4, FLT_MAX, 1, FLT_MAX, 0);
    __VerifiePas<float>(VG_R4, 1.5f, -1, 0.5f, 0);
    __VerifiePas<double>(VG_R8, 1.5, 1, 2.5, 0);
    CAny clInfini = clValeur<float>(VG_R4, std::numeric_limits<float>::infinity());
    EXPECT_EQ(clInfini->nIncremente(), 1);

    for (uint16_t nType : {VG_BOOL, VG_DSTRW, VG_DECIMAL, VG_DATETIME}) {
        CAny cl;
        cl.SetType(nType, 0);
        EXPECT_EQ(cl->nIncremente(), VG_ERR_TYPE) << nType;
    }
}

TEST(Any, CurrencyStepsGoThroughDoubles) {
    CMoney st;
    pstChaineVersMonetaire(&st, L"1.5");
    CAny cl;
    cl.SetType(VG_CY, 0);
    cl->SetValue(&st);
    EXPECT_EQ(cl->nIncremente(), 0);
    EXPECT_EQ(sTexteDe(cl), L"2.5");
    EXPECT_TRUE(cl->bIsPositive());
    pstChaineVersMonetaire(&st, L"-0.25");
    cl->SetValue(&st);
    EXPECT_FALSE(cl->bIsPositive());
    EXPECT_EQ(cl->nDecremente(), 0);
    EXPECT_EQ(sTexteDe(cl), L"-1.25");
}

// The sign follows the class and not the top bit: 255 in VG_UI1 and UINT64_MAX in VG_UIX are
// positive, though the same bits read as signed would be -1.
TEST(Any, SignsOfTheClasses) {
    EXPECT_FALSE(clValeur<int8_t>(VG_I1, -1)->bIsPositive());
    EXPECT_TRUE(clValeur<uint8_t>(VG_UI1, 255)->bIsPositive());
    EXPECT_FALSE(clValeur<int64_t>(VG_I8, -1)->bIsPositive());
    EXPECT_FALSE(clValeur<double>(VG_R8, -0.5)->bIsPositive());
    EXPECT_TRUE(clValeur<uint64_t>(VG_UIX, UINT64_MAX)->bIsPositive());
    CAny clDecimal = clTexte(L"-1.25");
    ASSERT_EQ(clDecimal.__nCastTo(VG_DECIMAL, nullptr, 0), VG_OK);
    EXPECT_FALSE(clDecimal->bIsPositive());
}

// --- Setters of the classes
// -------------------------------------------------------------------------------------

TEST(Any, SettersThatRefuseOtherLengths) {
    CAny clBool = clValeur<int32_t>(VG_BOOL, -1);
    const unsigned char abyUn[1] = {1};
    clBool->SetValue(abyUn, 1);
    // The old value -1 has all 32 bits set. Reading exactly 1 proves the one-byte setter rewrote
    // the whole field, since changing only the low byte would leave 0xFFFFFF01 on a little-endian
    // machine.
    EXPECT_EQ(tLit<int32_t>(clBool), 1);

    CAny clUuid;
    clUuid.SetType(VG_UUID_128, 0);
    const unsigned char aby[16] = {9, 8, 7, 6, 5, 4, 3};
    clUuid->SetValue(aby, 7);
    // A wrong length is ignored and not copied in part. The first byte would be 9 if the 7 bytes
    // had been taken, and it becomes 9 only with the full 16.
    EXPECT_EQ(clUuid.pbyGetZone()[0], 0);
    clUuid->SetValue(aby, 16);
    EXPECT_EQ(clUuid.pbyGetZone()[0], 9);

    CAny clUuid256;
    clUuid256.SetType(VG_UUID_256, 0);
    clUuid256->SetValue(aby, 16);
    unsigned char aby32[32];
    clUuid256->nFillDataBuffer(aby32);
    EXPECT_EQ(aby32[0], 0);
}

// Fixed texts never grow: input that is too long is cut, as the 11-digit date is to its first 8,
// and a character that needs more bytes than the class holds leaves the old one in place.
TEST(Any, CharactersAndFixedTexts) {
    CAny clCar;
    clCar.SetType(VG_CARA, 0);
    unsigned long n = 0;
    clCar->nGetSTRLEN(&n);
    EXPECT_EQ(n, 1u);  // also when it holds the terminator
    const wchar_t cEuro = L'€';
    clCar->SetValueFromUNICODE(&cEuro);
    EXPECT_EQ(clCar.pbyGetZone()[0], 0x80);
    clCar->SetValueFromUNICODE_CP(65001, &cEuro);  // needs three bytes: not written
    EXPECT_EQ(clCar.pbyGetZone()[0], 0x80);

    CAny clCarW;
    clCarW.SetType(VG_CARW, 0);
    // The cast is needed because 0x80 is outside the range of a signed char. In code page 1252
    // this byte is the euro sign.
    const char cOctet = static_cast<char>(0x80);
    clCarW->SetValueFromANSI(&cOctet);
    EXPECT_EQ(tLit<wchar_t>(clCarW), L'€');
    const uint16_t anPaire[2] = {0xD83D, 0xDE00};
    CAny_VGCARW::s_SetFromUTF16(&clCarW, anPaire, 2);
    // A 2-byte character holds the pair's first unit, as a one-unit UTF-16 character does.
    EXPECT_EQ(tLit<wchar_t>(clCarW), static_cast<wchar_t>(pgntest::kWideIsUTF16 ? 0xD83D : 0x1F600));

    CAny clHeure;
    clHeure.SetType(VG_TIMEA, 0);
    clHeure->SetValue("1230");
    clHeure->nGetUtilDataSize(&n);
    EXPECT_EQ(n, 4u);  // a time counts the digits it holds
    CAny clDate;
    clDate.SetType(VG_DATEA, 0);
    clDate->SetValue("2024");
    clDate->nGetUtilDataSize(&n);
    EXPECT_EQ(n, 8u);  // a date always counts 8
    clDate->SetValue("20240305999");
    EXPECT_STREQ(reinterpret_cast<const char*>(clDate.pbyGetZone()), "20240305");

    CAny clDateW;
    clDateW.SetType(VG_DATEW, 0);
    clDateW->SetValueFromANSI("20240305");
    const wchar_t* psz = nullptr;
    clDateW->nGetPCWSTR(&psz);
    EXPECT_STREQ(psz, L"20240305");
}

// A heap text has a buffer of its own, so each setter may move it. The address is therefore asked
// for again after every change, and earlier pointers must not be used.
TEST(Any, HeapTexts) {
    CAny cl;
    cl.SetType(VG_PSTRA, 0);
    cl->SetValue("abcdef", 3);
    const char* psz = nullptr;
    cl->nGetPCASTR(&psz);
    EXPECT_STREQ(psz, "abc");
    // The source points into the buffer being replaced, so the new text must be taken before the
    // old one is freed.
    cl->SetValue(psz);  // its own text
    cl->nGetPCASTR(&psz);
    EXPECT_STREQ(psz, "abc");

    // A writable buffer of the requested capacity, even for no text.
    cl->SetValueOption(nullptr, 10, 1);
    cl->nGetPCASTR(&psz);
    EXPECT_STREQ(psz, "");
    void* pAdresse = nullptr;
    cl->nGetDataAdr(&pAdresse);
    // Exactly 10 characters are written and no terminator. The comparison below relies on the
    // buffer having one more character after the requested capacity, already set to zero.
    memcpy(pAdresse, "0123456789", 10);
    cl->nGetPCASTR(&psz);
    EXPECT_STREQ(psz, "0123456789");

    CAny clW;
    clW.SetType(VG_PSTRW, 0);
    clW->SetValueFromANSI("caf\xE9");
    EXPECT_EQ(sTexteDe(clW), L"café");
    // The pair D83D DE00 encodes U+1F600: 0x10000 + 0x3D * 0x400 + 0x200. With the letter before
    // it, that makes three UTF-16 units but two characters.
    const uint16_t anUnites[3] = {'o', 0xD83D, 0xDE00};
    CAny_VGPSTRW::s_SetFromUTF16(&clW, anUnites, 3);
    unsigned long n = 0;
    // Lengths count wide characters: the pair is two of them where wide text is UTF-16.
    const uint64_t nCaracteres = pgntest::kWideIsUTF16 ? 3u : 2u;
    clW->nGetSTRLEN(&n);
    EXPECT_EQ(n, nCaracteres);
    clW->nGetDataSize(&n);
    // The data size counts the terminator and is in bytes: 3 * 4 = 12 with 4-byte wide characters
    // and 4 * 2 = 8 with 2-byte ones.
    EXPECT_EQ(n, (nCaracteres + 1) * W);
}

TEST(Any, SharedStringsFromOtherWidths) {
    CAny cl;
    cl.SetType(VG_DSTRW, 0);
    // 65001 is the UTF-8 code page, where C3 A9 is one character. Read as 1252, the same bytes
    // would give two characters for each "é".
    cl->SetValueFromANSI_CP(65001, "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(sTexteDe(cl), L"été");
    cl->SetValueFromANSI("\x80", 1);  // the current code page, 1252
    EXPECT_EQ(sTexteDe(cl), L"€");
    const uint16_t anUnites[3] = {'a', 0xD83D, 0xDE00};
    CAny_VGDSTRW::s_SetFromUTF16(&cl, anUnites, 3);
    EXPECT_EQ(sTexteDe(cl), pgntest::sWide({'a', 0x1F600}));
    cl->SetValue(L"", static_cast<unsigned long>(-1));
    // Starts as a non-null address that is not a text, so the getter must replace it. It returns a
    // terminated text even though the area itself holds a null pointer, as the next check shows.
    void* p = &cl;
    cl->nGetDataAdr(&p);
    EXPECT_STREQ(static_cast<const wchar_t*>(p), L"");
    EXPECT_EQ(tLit<void*>(cl), nullptr);  // released
}

// --- Getters
// -----------------------------------------------------------------------------------------------------

TEST(Any, TypedGettersTestTheWholeTypeWord) {
    int n = 0;
    int64_t ll = 0;
    uint64_t u = 0;
    double d = 0;
    EXPECT_EQ(clValeur<int8_t>(VG_I1, -3).nGetINT(&n), VG_OK);
    EXPECT_EQ(n, -3);
    EXPECT_EQ(clValeur<uint16_t>(VG_UI2, 65535).nGetINT(&n), VG_OK);
    EXPECT_EQ(n, 65535);
    // The type decides, not the value: 5 would fit in an int, but an unsigned 32-bit type is
    // refused and the output is set to 0. The 64-bit getter accepts it, as its whole range fits
    // there.
    EXPECT_EQ(clValeur<uint32_t>(VG_UI4, 5).nGetINT(&n), VG_ERR_TYPE);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(clValeur<uint32_t>(VG_UI4, UINT32_MAX).nGetINT_64(&ll), VG_OK);
    EXPECT_EQ(ll, int64_t{UINT32_MAX});
    // The signed value is extended to 64 bits before it is read as a bit field, so -1 gives 64 set
    // bits and not 32.
    EXPECT_EQ(clValeur<int32_t>(VG_I4, -1).nGetBitField_64(u), VG_OK);
    EXPECT_EQ(u, UINT64_MAX);
    EXPECT_EQ(clValeur<float>(VG_R4, 0.5f).nGetREAL(&d), VG_OK);
    EXPECT_EQ(d, 0.5);

    CAny clMarque = clValeur<int32_t>(VG_I4, 7);
    clMarque.SetNull();
    // The marks are bits of the type word, so a marked VG_I4 no longer matches the plain code.
    // nGetI8 below does tell the cases apart: VG_ERR_NULL for a marked VG_I8 and VG_ERR_TYPE for
    // another type.
    EXPECT_EQ(clMarque.nGetINT(&n), VG_ERR_TYPE);
    clMarque.SetNull(false);
    clMarque.SetFlag400();
    EXPECT_EQ(clMarque.nGetINT_64(&ll), VG_ERR_TYPE);

    CAny clI8 = clValeur<int64_t>(VG_I8, -9);
    EXPECT_EQ(clI8.nGetI8(&ll), VG_OK);
    EXPECT_EQ(ll, -9);
    clI8.SetNull();
    EXPECT_EQ(clI8.nGetI8(&ll), VG_ERR_NULL);
    EXPECT_EQ(clValeur<int32_t>(VG_I4, 1).nGetI8(&ll), VG_ERR_TYPE);
}

TEST(Any, ManipulatorOfSharedBuffers) {
    STManipAUB st;
    // Preset to -1 so that the 0 expected below must have been written by nGetManipAUB.
    st.llReserve = -1;
    CAny clTexte148 = clTexte(L"abc", VG_DSTRW_148);
    ASSERT_EQ(clTexte148.nGetManipAUB(&st), VG_OK);
    EXPECT_EQ(st.nType, MANIPAUB_CHAINE_UNICODE);
    EXPECT_EQ(st.llReserve, 0);
    EXPECT_STREQ(st.pszGetStringW(), L"abc");
    EXPECT_EQ(st.nGetLongueur(), 3);

    CAny clBin = clBinaire("xyz");
    ASSERT_EQ(clBin.nGetManipAUB(&st), VG_OK);
    EXPECT_EQ(st.nType, MANIPAUB_BINAIRE);
    // For a binary the useful size is in bytes, while the length checked for the text above counts
    // characters.
    EXPECT_EQ(st.nGetTailleUtile(), 3);
    EXPECT_EQ(clValeur<int32_t>(VG_I4, 1).nGetManipAUB(&st), VG_ERR_TYPE);
}

// The interface is handed out only for VG_OBJET_TRAITEMENT holding an object. It is null before an
// object is set, and also for VG_OBJET_108 although that value holds the very same object.
TEST(Any, ProcessingInterfaceOfAnObject) {
    CObjetTest clObjet;
    CAny cl;
    cl.SetType(VG_OBJET_TRAITEMENT, 0);
    EXPECT_EQ(cl.piGetTraitement(), nullptr);
    cl->SetValue(static_cast<IVMObjet*>(&clObjet));
    EXPECT_EQ(cl.piGetTraitement(), &clObjet.m_nTraitement);
    cl.SetType(VG_OBJET_108, 0);
    cl->SetValue(static_cast<IVMObjet*>(&clObjet));
    EXPECT_EQ(cl.piGetTraitement(), nullptr);
}

TEST(Any, UnshareMakesTheBufferExclusive) {
    CAny a = clTexte(L"commun");
    CAny b(a);
    // Only the value it is called on gets a new buffer; b keeps the old one. A type without a
    // shared buffer has nothing to separate and also answers VG_OK, as the last check shows.
    EXPECT_EQ(a.nUnshare(), VG_OK);
    void* pA = nullptr;
    void* pB = nullptr;
    a->nGetDataAdr(&pA);
    b->nGetDataAdr(&pB);
    EXPECT_NE(pA, pB);
    EXPECT_EQ(sTexteDe(a), L"commun");
    EXPECT_EQ(clValeur<int32_t>(VG_I4, 1).nUnshare(), VG_OK);
}

// The conversion takes a binary of exactly 8 bytes. Lengths 7 and 9 on either side are refused and
// leave the value a binary, and a type that is not binary gets the same error.
TEST(Any, BinaryOfEightBytesBecomesADateTimeOrADuration) {
    for (size_t n : {7u, 9u}) {
        CAny cl = clBinaire(std::string(n, 'x'));
        EXPECT_EQ(cl.nCastFrom_BIN_DATEHEURE_To_DATEHEURE(), VG_ERR_BINAIRE);
        EXPECT_EQ(cl.nGetType(), VG_BIN);
    }
    EXPECT_EQ(clValeur<int32_t>(VG_I4, 1).nCastFrom_BIN_DUREE_To_DUREE(), VG_ERR_BINAIRE);
    // Day 5, month 3, then the year E8 07 read low byte first as 0x07E8 = 2024, then 10 27 00 00
    // as 0x2710 = 10000 milliseconds. The text below is therefore 20240305, 000010 and 000.
    const unsigned char aby[8] = {5, 3, 0xE8, 0x07, 0x10, 0x27, 0, 0};  // 5 March 2024, 10 s
    CAny cl = clBinaire(std::string(reinterpret_cast<const char*>(aby), 8));
    ASSERT_EQ(cl.nCastFrom_BIN_DATEHEURE_To_DATEHEURE(), VG_OK);
    EXPECT_EQ(cl.nGetType(), VG_DATETIME);
    EXPECT_EQ(memcmp(cl.pbyGetZone(), aby, 8), 0);
    EXPECT_EQ(sTexteDe(cl), L"20240305000010000");
    CAny clDuree = clBinaire(std::string(reinterpret_cast<const char*>(aby), 8));
    ASSERT_EQ(clDuree.nCastFrom_BIN_DUREE_To_DUREE(), VG_OK);
    EXPECT_EQ(clDuree.nGetType(), VG_DUREE);
}

// --- Hash and debug text
// ------------------------------------------------------------------------------------------

TEST(Any, HashFollowsItsFormula) {
    // Without data the hash is the type code alone. For the 32-bit integer 1, the four steps give
    // 177574, 5859942, 193378086 and 2086509542 modulo 2^32, and adding 33 * 8 = 264 gives the
    // expected number.
    EXPECT_EQ(clTexte(L"").dwGetHash(), VG_DSTRW);
    // 5381, then h * 33 + each byte of 01 00 00 00, then + 33 x 8.
    EXPECT_EQ(clValeur<int32_t>(VG_I4, 1).dwGetHash(), 2086509806u);
    std::string sOctets(1000, '\0');
    for (size_t i = 0; i < sOctets.size(); ++i) sOctets[i] = static_cast<char>(i * 7);
    const uint32_t nMille = clBinaire(sOctets).dwGetHash();
    // Only the first 261 bytes of a long value count, and its length is not mixed in: 1000 bytes
    // hash like their first 261, while dropping the byte at index 260 changes the result.
    EXPECT_EQ(nMille, clBinaire(sOctets.substr(0, 261)).dwGetHash());
    EXPECT_NE(nMille, clBinaire(sOctets.substr(0, 260)).dwGetHash());
    CAny clDecimal = clTexte(L"1.5");
    clDecimal.__nCastTo(VG_DECIMAL, nullptr, 0);
    CAny clAutre = clTexte(L"1.5");
    clAutre.__nCastTo(VG_DECIMAL, nullptr, 0);
    // A decimal keeps only a pointer in its area. Two separately built values hash alike, so the
    // hash must read the data behind the pointer and not the address.
    EXPECT_EQ(clDecimal.dwGetHash(), clAutre.dwGetHash());
    EXPECT_NE(clDecimal.dwGetHash(), VG_DECIMAL);
}

// Returns the text even when the conversion fails, as the failure is written into it. Callers that
// also want the status pass pnStatus; null means it is not needed.
std::wstring __sDebug(const CAny& cl, const wchar_t* pszPrefixe, int bDetails, int* pnStatus = nullptr) {
    CXYString<wchar_t> clTexte;
    const int nStatus = CAny::nGetString(&clTexte, cl, pszPrefixe, bDetails);
    if (pnStatus) *pnStatus = nStatus;
    return clTexte.pszGet();
}

// The prefix comes first in each form. Without details only the value is written; with them come
// type, length, value and the bytes in hexadecimal, but the binary part is left out for a NULL
// value and for one that has no text.
TEST(Any, DebugTexts) {
    EXPECT_EQ(__sDebug(CAny(), L"v: ", 1), L"v: <Empty>");
    EXPECT_EQ(__sDebug(clValeur<int32_t>(VG_I4, 42), L"v: ", 1),
              L"v: Type=8, Len=4, Value=42, Value(binary)=2A000000");
    EXPECT_EQ(__sDebug(clValeur<int32_t>(VG_I4, 42), nullptr, 0), L"42");
    CAny clNull = clValeur<int32_t>(VG_I4, 42);
    clNull.SetNull();
    EXPECT_EQ(__sDebug(clNull, L"", 1), L"Type=8, Len=4, Value=<NULL>");

    std::wstring sHexa;
    // 'A' is 0x41, so the 500 bytes shown give 1000 digits. The limit applies to the binary part
    // only: the text before it still has all 600 characters.
    for (int i = 0; i < 500; ++i) sHexa += L"41";
    const std::wstring s = __sDebug(clBinaire(std::string(600, 'A')), nullptr, 1);
    EXPECT_EQ(s, L"Type=28, Len=600, Value=" + std::wstring(600, L'A') +
                     L", Value(binary)=(first 500 bytes only) " + sHexa);

    CAny clPoint;
    clPoint.SetType(VG_POINT, 0);
    int nStatus = 0;
    EXPECT_EQ(__sDebug(clPoint, nullptr, 1, &nStatus), L"Type=150, Len=8, Value=<ERROR>");
    EXPECT_EQ(nStatus, VM_ERR_CONVERSION);

    CXYString<wchar_t> clSortie;
    // The cast gives the null argument the pointer type, which selects the overload taking a
    // pointer to a value. A null pointer is not an error there: it is written as <NULL> after the
    // prefix, without type or length.
    EXPECT_EQ(CAny::nGetString(&clSortie, static_cast<const CAny*>(nullptr), L"p=", 1), VG_OK);
    EXPECT_STREQ(clSortie.pszGet(), L"p=<NULL>");
    CTString clT;
    CAny::nGetString(&clT, clTexte(L"x"), L"[", 0);
    EXPECT_STREQ(clT.pszGet(), L"[x");
}

}  // namespace
