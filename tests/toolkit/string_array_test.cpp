// Arrays of owned strings.
#include <gtest/gtest.h>

#include "common/message_inserts.h"

#include <string>

#include "toolkit/string_array.h"

namespace {

// The bar between elements makes empty ones visible: "a", "" and "b" read as "a||b".
std::wstring Joint(const CTStringArray& cl) {
    std::wstring s;
    for (int i = 0; i < cl.nGetNbElement(); ++i) s += std::wstring(i ? L"|" : L"") + cl[i]->pszGet();
    return s;
}

TEST(CTStringArray, SortsASeparatedListIgnoringCase) {
    CTString cl(L"unchanged");
    EXPECT_TRUE(CTStringArray::g_bTrieCroissantI(&cl, L"b;A;c", L";"));
    EXPECT_STREQ(cl.pszGet(), L"A;b;c");
    // An empty list counts as a success but leaves the output as it was, so a caller must not
    // expect it to be cleared.
    CTString clVide(L"unchanged");
    EXPECT_TRUE(CTStringArray::g_bTrieCroissantI(&clVide, L"", L";"));
    EXPECT_STREQ(clVide.pszGet(), L"unchanged");
    CTStringArray clTab;
    clTab.Decoupe(L"b;C;a", L";");
    // The member sort respects case: 'C' has a lower code than 'a' and so comes first.
    clTab.TrieCroisssant();
    EXPECT_EQ(Joint(clTab), L"C|a|b");
    clTab.TrieDecroisssant();
    EXPECT_EQ(Joint(clTab), L"b|a|C");
}

TEST(CTStringArray, SplittingAndJoining) {
    CTStringArray cl;
    ASSERT_TRUE(cl.Decoupe(L"a;;b", L";"));
    EXPECT_EQ(cl.nGetNbElement(), 3);
    EXPECT_EQ(Joint(cl), L"a||b");
    // Each split replaces the earlier fields instead of adding to them.
    ASSERT_TRUE(cl.Decoupe(L"a", L";"));
    EXPECT_EQ(Joint(cl), L"a");
    ASSERT_TRUE(cl.Decoupe(L"a;b", L""));  // no separator: one field
    EXPECT_EQ(Joint(cl), L"a;b");
    ASSERT_TRUE(cl.Decoupe(L"a;b", nullptr));
    EXPECT_EQ(cl.nGetNbElement(), 1);
    ASSERT_TRUE(cl.Decoupe(static_cast<const wchar_t*>(nullptr), L";"));
    EXPECT_EQ(cl.nGetNbElement(), 0);
    cl.Ajoute(L"x");
    cl.Ajoute(L"y");
    CTString clOut;
    ASSERT_TRUE(cl.bFusion(&clOut, nullptr));
    EXPECT_STREQ(clOut.pszGet(), L"xy");
    // The destination is also the first text to read, so it must not be emptied before "x" has
    // been joined.
    ASSERT_TRUE(cl.bFusion(cl[0], L", "));  // into one of its own elements
    EXPECT_STREQ(cl[0]->pszGet(), L"x, y");
}

TEST(CTStringArray, ElementsAreOwnedCopies) {
    CTStringArray cl;
    cl.Ajoute(L"abc");
    CTString clTexte(L"moved");
    ASSERT_TRUE(cl.AjouteRecupere(&clTexte));
    EXPECT_STREQ(clTexte.pszGet(), L"");
    // The second argument is the index where the search starts: "abc" is at 0, so starting at 1
    // misses it. The comparison here ignores case.
    EXPECT_EQ(cl.nRecherche(L"ABC", 0, 0), 0);
    EXPECT_EQ(cl.nRecherche(L"ABC", 1, 0), -1);
    EXPECT_EQ(cl.nRecherche(L"moved", 1, 2), -1);
    ASSERT_TRUE(cl.SetAt(cl[1]->pszGet(), 0));  // replaced by another element's text
    ASSERT_TRUE(cl.SetAt(L"new", 1));
    EXPECT_EQ(Joint(cl), L"moved|new");
    CTStringArray clUn;
    clUn.Ajoute(L"a");
    // On the string array itself this fill appends, so "a" stays in front; the fill reached
    // through a base array further down replaces the contents.
    ASSERT_TRUE(clUn.Initialise(L"t", 2));
    EXPECT_EQ(Joint(clUn), L"a|t|t");
    ASSERT_TRUE(clUn.Insere(L"0", 0));
    ASSERT_TRUE(clUn.vAjoute(L"xyz", 2));
    // Adding the array to itself has to stop at the five elements it had at the start, giving ten.
    ASSERT_TRUE(clUn.Ajoute(clUn));
    EXPECT_EQ(Joint(clUn), L"0|a|t|t|xy|0|a|t|t|xy");
    // Removing "a" leaves nine elements; dropping the last five leaves the first four.
    clUn.Supprime(1);
    clUn.SupprimeDernier(5);
    EXPECT_EQ(Joint(clUn), L"0|t|t|xy");
    // A formatted text that comes out empty still adds an element.
    ASSERT_TRUE(clUn.AjoutePrintf(L"%s", L""));
    EXPECT_EQ(clUn.nGetNbElement(), 5);
    ASSERT_TRUE(clUn.AjouteFormatMessageWin(pgntest::sMessage(L"%1$s-%2$d").c_str(), L"n", 4));
    EXPECT_STREQ(clUn[5]->pszGet(), L"n-4");
    clUn.SupprimeTout();
    EXPECT_EQ(clUn.nGetNbElement(), 0);
}

// The base arrays' raw fills copy element pointers: on a string array they cannot be named, and
// reached through a base array they fill it with owned copies (freed once, by the array).
template <class A>
concept bRemplissageBrut = requires(A& cl, const void* p) {
    {cl.Initialise(p, 1)};
}
|| requires(A& cl, CTString* const& pcl) {
    {cl.Initialise(pcl, 1)};
};
static_assert(!bRemplissageBrut<CTStringArray>);
// Shows that the concept can hold, so the refusal above is not merely a concept that fails for
// every type.
static_assert(bRemplissageBrut<CTTableau<CTString*>>);

TEST(CTStringArray, RawFillThroughABaseArrayMakesOwnedCopies) {
    CTStringArray cl;
    cl.Ajoute(L"ancien");
    cl.Ajoute(L"source");
    CTableauDeBuffer& clBase = cl;
    CTString* pclSource = cl[1];
    // The value is an element that the fill replaces.
    ASSERT_TRUE(clBase.Initialise(&pclSource, 3));
    EXPECT_EQ(Joint(cl), L"source|source|source");
    // Equal text is not enough: the elements must be separate objects, or changing one would
    // change the others and the array would free the same string more than once.
    EXPECT_NE(cl[0], cl[1]);
    cl.SetAt(L"changé", 0);
    EXPECT_EQ(Joint(cl), L"changé|source|source");

    CTTableau<CTString*>& clType = cl;
    CTString clAutre(L"x");
    CTString* pclAutre = &clAutre;
    // The typed fill takes the pointer itself, where the raw one takes its address. The string
    // here is a local, so the array must store copies and not the pointer.
    ASSERT_TRUE(clType.Initialise(pclAutre, 2));
    EXPECT_EQ(Joint(cl), L"x|x");
    EXPECT_NE(cl[0], &clAutre);
    ASSERT_TRUE(clBase.Initialise(nullptr, 0));
    EXPECT_EQ(cl.nGetNbElement(), 0);
}

}  // namespace
