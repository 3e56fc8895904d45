// Driver values: copies, equality and ordering, emptiness tests, checksum and decimal information.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "statement/na_variant.h"
#include "toolkit/tstring.h"
#include "values/any_classes.h"
#include "values/value_operators.h"

#include "value_helpers.h"

using namespace pgntest;

namespace {

// Variants are counted objects; the tests hold them on the stack through a reference.
struct CHeld {
    // The initializer runs before the constructor body, so p is already set when AddRef is called.
    CNAVariant* p = new CNAVariant;
    CHeld() { p->AddRef(); }
    // Gives back the one reference taken by the constructor. Keep these objects uncopied: an
    // implicit copy would share p without a reference of its own, and both destructors would
    // release it.
    ~CHeld() { p->nRelease(); }
    CNAVariant* operator->() { return p; }
};

TEST(NAVariant, NewVariantIsEmptyAndNotNull) {
    CHeld v;
    EXPECT_EQ(v->pclGetValue()->nGetType(), VG_VIDE);
    // Empty and null are separate states: a new variant has the type VG_VIDE but no null mark.
    EXPECT_FALSE(v->pclGetValue()->bEstNull());
    EXPECT_EQ(v->vbIsEmpty(), 1);
    EXPECT_EQ(v->pGetData(), nullptr);
    EXPECT_EQ(v->pclGetCnx(), nullptr);
}

TEST(NAVariant, SetValueDuplicatesAndGetValueCopiesOut) {
    CHeld v;
    const CAny clSource = clTextA("hello");
    EXPECT_EQ(v->bSetValue(&clSource, nullptr), 1);
    EXPECT_EQ(v->pclGetValue()->nGetType(), VG_DSTRA);
    // Counts the five characters of "hello" without a terminator.
    EXPECT_EQ(v->nGetUtilDataSize(), 5u);
    EXPECT_EQ(std::string(static_cast<const char*>(v->pGetData())), "hello");
    EXPECT_EQ(v->eNAGetItemTypeValue(), NA_IT_MEMOTEXTE);

    // Starts as an integer, so the text type found below can only come from bGetValue replacing
    // both type and content.
    CAny clOut = clInt(7);
    EXPECT_EQ(v->bGetValue(&clOut), 1);
    EXPECT_EQ(clOut.nGetType(), VG_DSTRA);
    EXPECT_EQ(v->bEqualsNAVariant(&clOut), 1);
    // Setting from the held value itself changes nothing.
    EXPECT_EQ(v->bSetValue(v->pclGetValue(), nullptr), 1);
    EXPECT_EQ(v->nGetUtilDataSize(), 5u);
}

TEST(NAVariant, TypedSettersGiveTheirHostTypeAndClearTheMarks) {
    CHeld v;
    struct Case {
        // Lambdas without captures convert to this plain function pointer. The casts inside them
        // select which bSetValue overload is called.
        int (*pfn)(CNAVariant*);
        uint16_t wType;
        uint64_t nSize;
    };
    const Case aCases[] = {
        {[](CNAVariant* p) { return p->bSetValue(true, nullptr); }, VG_BOOL, 4},
        {[](CNAVariant* p) { return p->bSetValue(static_cast<unsigned char>(200), nullptr); }, VG_UI1, 1},
        {[](CNAVariant* p) { return p->bSetValue(static_cast<char>(-3), nullptr); }, VG_I1, 1},
        {[](CNAVariant* p) { return p->bSetValue(static_cast<unsigned short>(9), nullptr); }, VG_UI2, 2},
        {[](CNAVariant* p) { return p->bSetValue(static_cast<short>(-9), nullptr); }, VG_I2, 2},
        {[](CNAVariant* p) { return p->bSetValue(7u, nullptr); }, VG_UI4, 4},
        {[](CNAVariant* p) { return p->bSetValue(-7, nullptr); }, VG_I4, 4},
        {[](CNAVariant* p) { return p->bSetValue(static_cast<uint64_t>(1) << 40, nullptr); }, VG_UI8, 8},
        {[](CNAVariant* p) { return p->bSetValue(-(static_cast<int64_t>(1) << 40), nullptr); }, VG_I8, 8},
        {[](CNAVariant* p) { return p->bSetValue(1.5f, nullptr); }, VG_R4, 4},
        {[](CNAVariant* p) { return p->bSetValue(2.5, nullptr); }, VG_R8, 8},
        {[](CNAVariant* p) { return p->bSetValue(CMoney{}, nullptr); }, VG_CY, 10},
    };
    for (const Case& c : aCases) {
        // Every round starts from a wide string that is marked null and flagged, so the type left
        // by the previous case cannot make a check pass.
        v->pclGetValue()->SetType(VG_DSTRW, 0);
        v->pclGetValue()->SetNull();
        v->pclGetValue()->SetFlag400();
        EXPECT_EQ(c.pfn(v.p), 1);
        EXPECT_EQ(v->pclGetValue()->wGetType(), c.wType) << c.wType;
        EXPECT_EQ(v->nGetSize(), c.nSize) << c.wType;
    }
    // This magnitude needs more than 32 bits: cut to its low 32 bits it would read as 0, so the
    // check covers the full width.
    v->bSetValue(-(static_cast<int64_t>(1) << 40), nullptr);
    int64_t n = 0;
    memcpy(&n, v->pGetData(), sizeof n);
    EXPECT_EQ(n, -(static_cast<int64_t>(1) << 40));
}

TEST(NAVariant, RawBytesShorterThanTheTypeAreCompletedWithZeros) {
    CHeld v;
    // Sets all eight bytes to FF first, so any byte left over from the old value would show. The
    // two bytes 34 12 are the low end of a little-endian integer: with the rest zeroed the result
    // is 0x1234, otherwise it would be negative.
    v->bSetValue(static_cast<int64_t>(-1), nullptr);
    const unsigned char aby[2] = {0x34, 0x12};
    EXPECT_EQ(v->bSetValue(aby, 2, nullptr), 1);
    int64_t n = -1;
    memcpy(&n, v->pGetData(), sizeof n);
    EXPECT_EQ(n, 0x1234);
}

TEST(NAVariant, ChangeTypeConvertsInPlaceAndReportsFailure) {
    CHeld v;
    const CAny cl12 = clTextA("12");
    v->bSetValue(&cl12, nullptr);
    EXPECT_EQ(v->bChangeItemType(NA_IT_I4, 0, nullptr), 1);
    EXPECT_EQ(v->pclGetValue()->nGetType(), VG_I4);
    int32_t n = 0;
    memcpy(&n, v->pGetData(), sizeof n);
    EXPECT_EQ(n, 12);

    const CAny clAbc = clTextA("abc");
    v->bSetValue(&clAbc, nullptr);
    // A failed conversion returns 0 and leaves the value with its text type.
    EXPECT_EQ(v->vbChangeVGType(VG_I4, 0, nullptr), 0);
    EXPECT_EQ(v->pclGetValue()->nGetType(), VG_DSTRA);
}

TEST(NAVariant, CopyOfNothingKeepsTheTypeAndMakesTheValueNull) {
    CHeld v;
    CHeld w;
    const CAny cl = clInt(5);
    v->bSetValue(&cl, nullptr);
    // The integer type from the previous set survives and only the null mark is added.
    EXPECT_EQ(v->bCopyVariant(nullptr, nullptr), 1);
    EXPECT_EQ(v->pclGetValue()->nGetType(), VG_I4);
    EXPECT_TRUE(v->pclGetValue()->bEstNull());

    w->bSetValue(&cl, nullptr);
    // Copying a real value over the null one has to remove the mark again.
    EXPECT_EQ(v->bCopyVariant(w.p, nullptr), 1);
    EXPECT_FALSE(v->pclGetValue()->bEstNull());
    EXPECT_EQ(v->nCmp(w.p), 0);
    // A variant copied onto itself must still compare equal afterwards.
    EXPECT_EQ(v->bCopyVariant(v.p, nullptr), 1);
    EXPECT_EQ(v->nCmp(v.p), 0);
}

TEST(NAVariant, EqualityTreatsNullAndEmptyAlike) {
    CHeld v;
    struct Case {
        CAny clMine;
        CAny clOther;
        int bEqual;
    };
    // Two values without content are equal whatever their types, while a null never equals a real
    // 3. Values of different types are compared by content, so 3 equals "3" and narrow "ab" equals
    // wide "ab".
    const Case aCases[] = {
        {clNull(VG_I4), clNull(VG_DSTRA), 1},
        {clNull(VG_I4), CAny(), 1},
        {CAny(), CAny(), 1},
        {clInt(3), clInt(3), 1},
        {clInt(3), clInt(4), 0},
        {clInt(3), clNull(VG_I4), 0},
        {clInt(3), clTextA("3"), 1},
        {clTextA("ab"), clTextW(L"ab"), 1},
    };
    for (size_t i = 0; i < std::size(aCases); ++i) {
        v->bSetValue(&aCases[i].clMine, nullptr);
        EXPECT_EQ(v->bEqualsNAVariant(&aCases[i].clOther), aCases[i].bEqual) << i;
    }
    EXPECT_EQ(v->bEqualsNAVariant(v.p), 1);
}

TEST(NAVariant, OrderingByBytesOfEqualTypesElseByTheRuntime) {
    CHeld v;
    const CAny clA = clTextA("abc");
    v->bSetValue(&clA, nullptr);
    const CAny clB = clTextA("abd");
    // The first two bytes match and 'c' is below 'd', so the result is negative.
    EXPECT_LT(v->nCmp(&clB), 0);
    const CAny clSame = clTextA("abc");
    EXPECT_EQ(v->nCmp(&clSame), 0);
    const CAny clLonger = clTextA("abcd");
    // When one value is a prefix of the other, the shorter one sorts first.
    EXPECT_LT(v->nCmp(&clLonger), 0);
    const CAny cl10 = clInt(10);
    v->bSetValue(&cl10, nullptr);
    CAny clR;
    clR.SetType(VG_R8, 0);
    const double d = 9.5;
    clR->SetValue(&d);
    // An integer against a double has to be compared as numbers: 10 is above 9.5, although as text
    // "10" would sort before "9.5".
    EXPECT_GT(v->nCmp(&clR), 0);
}

TEST(NAVariant, EmptinessTests) {
    CHeld v;
    CAny clDate;
    clDate.SetType(VG_DATEA, 0);
    struct Case {
        CAny cl;
        int bEmptyString, bEmptyStringEx, bNumeric0;
    };
    // The date, the boolean and the money value get a type but no content. The table expects the
    // last two to count as numeric zero.
    CAny clFalse;
    clFalse.SetType(VG_BOOL, 0);
    CAny clMoney0;
    clMoney0.SetType(VG_CY, 0);
    CAny clNaN;
    clNaN.SetType(VG_R8, 0);
    const double dNaN = std::numeric_limits<double>::quiet_NaN();
    clNaN->SetValue(&dNaN);
    // Columns are the value, then the expected bIsEmptyString, bIsEmptyStringEx and bIsNumeric0.
    // The date is the one row where the first two differ. Text "0" is not numeric zero, nor is
    // NaN, while an empty or null value passes all three tests.
    const Case aCases[] = {
        {CAny(), 1, 1, 1},       {clNull(VG_I4), 1, 1, 1}, {clTextA(""), 1, 1, 0},   {clTextA("x"), 0, 0, 0},
        {clTextA("0"), 0, 0, 0}, {clTextW(L""), 1, 1, 0},  {clTextW(L"y"), 0, 0, 0}, {clDate, 0, 1, 0},
        {clInt(0), 0, 0, 1},     {clInt(2), 0, 0, 0},      {clMoney0, 0, 0, 1},      {clFalse, 0, 0, 1},
        {clNaN, 0, 0, 0},
    };
    for (size_t i = 0; i < std::size(aCases); ++i) {
        v->bSetValue(&aCases[i].cl, nullptr);
        EXPECT_EQ(v->bIsEmptyString(), aCases[i].bEmptyString) << i;
        EXPECT_EQ(v->bIsEmptyStringEx(), aCases[i].bEmptyStringEx) << i;
        EXPECT_EQ(v->bIsNumeric0(), aCases[i].bNumeric0) << i;
        // Expected to be 1 when either of the last two columns is: the date qualifies through the
        // second test, the integer 0 through the third, and "x" through neither.
        EXPECT_EQ(v->bCouldBeNullOnKQ(), aCases[i].bEmptyStringEx || aCases[i].bNumeric0 ? 1 : 0) << i;
    }
}

TEST(NAVariant, ChecksumAddsWordsThenTrailingBytes) {
    CHeld v;
    CAny cl;
    cl.SetType(VG_BIN, 0);
    // The first four bytes form the little-endian word 1 and the two left over are added singly: 1
    // + 2 + 3 = 6.
    const unsigned char aby[6] = {1, 0, 0, 0, 2, 3};
    cl->SetValue(aby, sizeof aby);
    v->bSetValue(&cl, nullptr);
    EXPECT_EQ(v->nChecksum32(), 6u);
    // The words are 0xFFFFFFFF and 2. Their sum wraps modulo 2^32, which gives 1.
    const unsigned char abyWrap[8] = {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0};
    cl->SetValue(abyWrap, sizeof abyWrap);
    v->bSetValue(&cl, nullptr);
    EXPECT_EQ(v->nChecksum32(), 1u);
    CHeld w;
    EXPECT_EQ(w->nChecksum32(), 0u);
}

TEST(NAVariant, DecimalInformation) {
    CHeld v;
    CAny cl = clTextA("123.45");
    ASSERT_TRUE(VG_bSucces(cl.__nCastTo(VG_DECIMAL, nullptr, 1)));
    v->bSetValue(&cl, nullptr);
    // Starting at -1 shows that the call really writes both outputs.
    int nPrecision = -1, nScale = -1;
    EXPECT_EQ(v->bGetDecimalInfo(&nPrecision, &nScale), 1);
    EXPECT_EQ(nScale, 2);
    // 123.45 has five digits, two of them after the point. The precision is only bounded from
    // below, so a wider decimal type also passes.
    EXPECT_GE(nPrecision, 5);

    const CAny clNullDecimal = clNull(VG_DECIMAL);
    v->bSetValue(&clNullDecimal, nullptr);
    // For a null decimal the call returns 0 yet still resets both outputs, which held the previous
    // figures.
    EXPECT_EQ(v->bGetDecimalInfo(&nPrecision, &nScale), 0);
    EXPECT_EQ(nPrecision, 0);
    EXPECT_EQ(nScale, 0);

    const CAny clI = clInt(42);
    v->bSetValue(&clI, nullptr);
    // An integer is accepted too and reports a scale of 0.
    EXPECT_EQ(v->bGetDecimalInfo(&nPrecision, &nScale), 1);
    EXPECT_EQ(nScale, 0);
}

TEST(NAVariant, StringFormatsTheValue) {
    CHeld v;
    const CAny cl = clInt(42);
    v->bSetValue(&cl, nullptr);
    CTString clText;
    v->GetString(&clText, L"", 0);
    // Searches for the digits anywhere in the text, so the test does not depend on what else the
    // formatting adds.
    EXPECT_NE(std::wstring(clText.pszGet()).find(L"42"), std::wstring::npos);
}

}  // namespace

namespace {

TEST(NAVariant, CloneHoldsACopyOfTheValue) {
    CHeld v;
    const CAny cl = clInt(17);
    v->bSetValue(&cl, nullptr);
    CNAVariant* pclClone = v->pclGetCloneVariant(nullptr);
    // Has to stop the test on failure, since the lines below dereference the pointer.
    ASSERT_NE(pclClone, nullptr);
    // The clone is not held by a CHeld, so the test takes its own reference and releases it at the
    // end.
    pclClone->AddRef();
    EXPECT_EQ(pclClone->nCmp(v.p), 0);
    // Equal content at a different address shows that the clone has its own data buffer.
    EXPECT_NE(pclClone->pGetData(), v->pGetData());
    EXPECT_EQ(pclClone->vpGetData() != nullptr, true);
    pclClone->nRelease();
}

}  // namespace
