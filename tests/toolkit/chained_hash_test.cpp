/*
 * Drives CHashBase, a chained hash table of untyped key and value pointers, through two small
 * subclasses that supply the hash and the key comparison. The tests add, find and remove pairs,
 * follow the bucket count as the table is resized, empty it through a cursor, and check the free
 * hash functions on their own. The table keeps the addresses it is given, so the keys are locals
 * or vector elements that must stay in place while it is used.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "toolkit/chained_hash.h"

namespace {

// Wide names compared without regard to case.
class CNameTable : public CHashBase {
public:
    explicit CNameTable(int n) : CHashBase(n) {}
    uint32_t dwHashVal(const void* pKey) const override {
        // Has to ignore case just as nCompareKey does: if "Alpha" and "ALPHA" hashed apart, the
        // search could look in the wrong chain.
        return dwHashValTi(static_cast<const wchar_t*>(pKey));
    }
    int nCompareKey(const void* pStored, const void* pKey) const override {
        // Nonzero means equal, the reverse of what wcscasecmp returns.
        return wcscasecmp(static_cast<const wchar_t*>(pStored), static_cast<const wchar_t*>(pKey)) == 0;
    }
    using CHashBase::_RedimentionneTableMoins;
};

// Integer keys (their own hash).
class CIntTable : public CHashBase {
public:
    explicit CIntTable(int n) : CHashBase(n) {}
    uint32_t dwHashVal(const void* pKey) const override {
        return static_cast<uint32_t>(*static_cast<const int*>(pKey));
    }
    int nCompareKey(const void* pStored, const void* pKey) const override {
        return *static_cast<const int*>(pStored) == *static_cast<const int*>(pKey);
    }
};

TEST(ChainedHash, AddFindRemove) {
    CNameTable cl(7);
    wchar_t szAlpha[] = L"Alpha", szBeta[] = L"beta";
    int nA = 1, nB = 2;
    ASSERT_TRUE(cl.Ajoute(szAlpha, &nA));
    ASSERT_TRUE(cl.Ajoute(szBeta, &nB));
    void *pValue = nullptr, *pKey = nullptr;
    ASSERT_TRUE(cl.bRecherche(L"ALPHA", &pValue, &pKey));
    EXPECT_EQ(pValue, &nA);
    // The key handed back is the stored address, not the one searched with.
    EXPECT_EQ(pKey, szAlpha);
    EXPECT_TRUE(cl.bRechercheConst(L"BETA", &pValue, nullptr));
    EXPECT_EQ(pValue, &nB);
    EXPECT_FALSE(cl.bRecherche(L"gamma", &pValue, &pKey));
    EXPECT_TRUE(cl.bSupprime(L"alpha"));
    EXPECT_FALSE(cl.bSupprime(L"alpha"));
    EXPECT_EQ(cl.nGetNbElement(), 1);
    cl.SupprimeTout();
    EXPECT_EQ(cl.nGetNbElement(), 0);
    EXPECT_FALSE(cl.bRechercheConst(L"beta", nullptr, nullptr));
}

TEST(ChainedHash, WithoutBucketsOperationsFail) {
    CIntTable cl(0);
    int n = 5;
    EXPECT_FALSE(cl.Ajoute(&n, &n));
    EXPECT_FALSE(cl.bRecherche(&n, nullptr, nullptr));
    EXPECT_FALSE(cl.bRechercheConst(&n, nullptr, nullptr));
    EXPECT_FALSE(cl.bSupprime(&n));
    int nPosition = 0;
    // Starts non-null, so the null found afterwards must have been written by the call.
    void* pValue = &n;
    cl.SupprimeCourant(&nPosition, &pValue, nullptr);
    EXPECT_EQ(pValue, nullptr);
    // The dynamic addition gives the table its first bucket.
    EXPECT_TRUE(cl.AjouteDYN(&n, &n));
    EXPECT_EQ(cl.nGetNbBucket(), 1);
    EXPECT_TRUE(cl.bRecherche(&n, nullptr, nullptr));
}

TEST(ChainedHash, GrowsAndShrinksAmongPrimes) {
    // Sized once and never resized, because a reallocation would leave the tables with dangling
    // keys.
    std::vector<int> tabKeys(200);
    for (int i = 0; i < 200; ++i) tabKeys[static_cast<size_t>(i)] = i;

    CIntTable clGrow(10);
    // Ajoute never resizes here: 30 pairs stay in 10 buckets until AjouteDYN adds the 31st.
    for (int i = 0; i < 30; ++i) clGrow.Ajoute(&tabKeys[static_cast<size_t>(i)], nullptr);
    EXPECT_EQ(clGrow.nGetNbBucket(), 10);
    clGrow.AjouteDYN(&tabKeys[30], nullptr);
    EXPECT_EQ(clGrow.nGetNbBucket(), 23);
    EXPECT_EQ(clGrow.nGetNbElement(), 31);
    for (int i = 0; i <= 30; ++i)
        EXPECT_TRUE(clGrow.bRechercheConst(&tabKeys[static_cast<size_t>(i)], nullptr, nullptr));

    CIntTable clShrink(100);
    for (int i = 0; i < 40; ++i) clShrink.Ajoute(&tabKeys[static_cast<size_t>(i)], nullptr);
    // Leaves 39 pairs in 100 buckets, which brings the count down to 53; the failed removal below
    // must not resize again.
    EXPECT_TRUE(clShrink.bSupprimeDYN(&tabKeys[0]));
    EXPECT_EQ(clShrink.nGetNbBucket(), 53);
    EXPECT_FALSE(clShrink.bSupprimeDYN(&tabKeys[0]));
    EXPECT_EQ(clShrink.nGetNbBucket(), 53);
    for (int i = 1; i < 40; ++i)
        EXPECT_TRUE(clShrink.bRechercheConst(&tabKeys[static_cast<size_t>(i)], nullptr, nullptr));

    CIntTable clSmall(10);
    clSmall.Ajoute(&tabKeys[1], nullptr);
    clSmall.Ajoute(&tabKeys[2], nullptr);
    EXPECT_TRUE(clSmall.bSupprimeDYN(&tabKeys[1]));
    EXPECT_EQ(clSmall.nGetNbBucket(), 43);  // a small table is brought to 43

    // A request for 0 buckets leaves the table as it is.
    clSmall.RedimensionneTable(0);
    EXPECT_EQ(clSmall.nGetNbBucket(), 43);
}

TEST(ChainedHash, DrainingGivesEveryPairOnce) {
    CIntTable cl(5);
    std::vector<int> tabKeys(12);
    for (int i = 0; i < 12; ++i) {
        tabKeys[static_cast<size_t>(i)] = i * 7;
        // The value must not be null, since the draining loop takes a null value as the end.
        // Twelve pairs in 5 buckets put at least three in one chain.
        cl.Ajoute(&tabKeys[static_cast<size_t>(i)], &tabKeys[static_cast<size_t>(i)]);
    }
    std::set<int> tabSeen;
    int nPosition = 0;
    for (;;) {
        void *pValue = nullptr, *pKey = nullptr;
        cl.SupprimeCourant(&nPosition, &pValue, &pKey);
        if (pValue == nullptr) break;
        EXPECT_EQ(pValue, pKey);
        tabSeen.insert(*static_cast<int*>(pKey));
    }
    EXPECT_EQ(tabSeen.size(), 12u);
    EXPECT_EQ(cl.nGetNbElement(), 0);
}

TEST(ChainedHash, HashesAreSums) {
    EXPECT_EQ(dwHashValTi(L"abc"), dwHashValTi(L"ABC"));
    EXPECT_EQ(dwHashValT(L"ab"), dwHashValT(L"ba"));
    EXPECT_EQ(dwHashValT(L"ab"), 97u + 98u);
    EXPECT_NE(dwHashValT(L"abc"), dwHashValT(L"ABC"));
    EXPECT_EQ(dwHashValTiA("abc"), dwHashValTiA("ABC"));
    // 0xE9 is 233, or 233 - 256 = -23 as a signed char, which wraps to 4294967273 in the unsigned
    // sum.
    EXPECT_EQ(dwHashValTA("\xE9"), static_cast<uint32_t>(-23));  // a signed byte
    EXPECT_EQ(dwHashValTA("A\xE9"), static_cast<uint32_t>(65 - 23));
    EXPECT_EQ(dwHashValT(nullptr), 0u);
    EXPECT_EQ(dwHashValTA(nullptr), 0u);
    EXPECT_EQ(dwHashValTi(nullptr), 0u);
    EXPECT_EQ(dwHashValTiA(nullptr), 0u);
}

}  // namespace
