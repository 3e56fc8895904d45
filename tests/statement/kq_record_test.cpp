// The record buffer: flag field, slot encodings, runtime values in and out, copies and the
// serialised form.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "fake_items.h"
#include "statement/any_data.h"
#include "statement/kq_record.h"
#include "statement/kq_record_refusals.h"
#include "toolkit/xerror.h"
#include "values/date_time.h"

using pgntest::CFakeItem;
using pgntest::CFakeSource;

#include "value_helpers.h"

using namespace pgntest;

namespace {

// A table of 9 physical items laid out one after the other.
struct CNineItems {
    CFakeItem i0{L"I0", NA_IT_I4, 0, 4, 0};
    CFakeItem text{L"TEXT", NA_IT_TEXTE, 4, 6, 1};
    CFakeItem bin{L"BIN", NA_IT_BINAIRE, 10, 6, 2};
    CFakeItem uni{L"UNI", NA_IT_UNICODE, 16, 10, 3};
    CFakeItem memo{L"MEMO", NA_IT_MEMOTEXTE, 26, 8, 4};
    CFakeItem arr{L"ARR", NA_IT_I2, 34, 2, 5, 3};
    CFakeItem heure{L"HEURE", NA_IT_HEURE, 40, 10, 6};
    CFakeItem date{L"DATE", NA_IT_DATE8, 50, 9, 7};
    CFakeItem i8{L"I8", NA_IT_I8, 59, 8, 8};
    CFakeSource source{{&i0, &text, &bin, &uni, &memo, &arr, &heure, &date, &i8}, 67, 9};
    CNAKQRecord record;
    CNineItems() { EXPECT_EQ(record.bInit(&source, CNAKQRecord::INIT_ZERO), 1); }
};

// A table of one decimal item of 5 integer and 2 decimal digits.
struct CDecimalItem {
    CFakeItem item{L"AMOUNT", NA_IT_DECIMAL, 0, 18, 0};
    CFakeSource source{{&item}, 18, 1};
    CNAKQRecord record;
    CDecimalItem() {
        item.m_nIntegerPart = 5;
        item.m_nDecimalPart = 2;
        EXPECT_EQ(record.bInit(&source, CNAKQRecord::INIT_ZERO), 1);
    }
};

TEST(KQRecord, FlagFieldHasOneBitPerPhysicalItemMostSignificantFirst) {
    CNineItems t;
    EXPECT_EQ(t.record.nGetFlagFieldSize(), 2u);
    EXPECT_EQ(t.record.nGetBlockLength(), 67u + 2u);
    EXPECT_EQ(t.record.pbyGetValues(), t.record.pbyGetNullValuesFlags() + 2);
    t.record.SetItemValueDefined(&t.i0, 1, 0);
    t.record.SetItemValueDefined(&t.i8, 1, 0);
    EXPECT_EQ(t.record.pbyGetNullValuesFlags()[0], 0x80);
    EXPECT_EQ(t.record.pbyGetNullValuesFlags()[1], 0x80);
    EXPECT_EQ(t.record.bItemValueDefined(&t.i8, 0), 1);
    EXPECT_EQ(t.record.bItemValueDefined(&t.text, 0), 0);
    t.record.SetItemValueDefined(&t.i0, 0, 0);
    EXPECT_EQ(t.record.pbyGetNullValuesFlags()[0], 0x00);

    // An item without physical index reads and writes the flag of index 0.
    CFakeItem noIndex{L"X", NA_IT_I4, 0, 4, -1};
    t.record.SetItemValueDefined(&noIndex, 1, 0);
    EXPECT_EQ(t.record.bItemValueDefined(&t.i0, 0), 1);

    CFakeSource empty{{}, 4, 0};
    CNAKQRecord clEmpty;
    ASSERT_EQ(clEmpty.bInit(&empty, CNAKQRecord::INIT_ZERO), 1);
    EXPECT_EQ(clEmpty.nGetFlagFieldSize(), 0u);
    EXPECT_EQ(clEmpty.pbyGetValues(), clEmpty.pbyGetNullValuesFlags());
}

TEST(KQRecord, SetValuesMarksEveryItemDefinedSpareBitsIncluded) {
    CNineItems t;
    std::vector<unsigned char> aby(67, 0x5A);
    t.record.SetValues(aby.data(), aby.size());
    EXPECT_EQ(t.record.pbyGetNullValuesFlags()[0], 0xFF);
    EXPECT_EQ(t.record.pbyGetNullValuesFlags()[1], 0xFF);
    EXPECT_EQ(Bytes(t.record.pbyGetValues(), 67), aby);
}

TEST(KQRecord, RawStoresFollowTheSlotEncodings) {
    CNineItems t;
    // Text: the last byte of the slot is always zero.
    t.record.SetItemValue(&t.text, "abcdef", 6, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.record.pbyGetItemValue(&t.text, 0))), "abcde");
    EXPECT_EQ(t.record.bItemValueDefined(&t.text, 0), 1);
    t.record.SetItemValue(&t.text, "ab", 2, 0);
    EXPECT_EQ(Bytes(t.record.pbyGetItemValue(&t.text, 0), 6),
              (std::vector<unsigned char>{'a', 'b', 0, 0, 0, 0}));

    // Binary: a 16-bit length, then at most slot size - 2 bytes.
    const unsigned char abyLong[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    t.record.SetItemValue(&t.bin, abyLong, sizeof abyLong, 0);
    EXPECT_EQ(Bytes(t.record.pbyGetItemValue(&t.bin, 0), 6), (std::vector<unsigned char>{4, 0, 1, 2, 3, 4}));
    t.record.SetItemValue(&t.bin, abyLong, 1, 0);
    EXPECT_EQ(Bytes(t.record.pbyGetItemValue(&t.bin, 0), 6), (std::vector<unsigned char>{1, 0, 1, 0, 0, 0}));

    // Unicode: 10 bytes hold 5 UTF-16 units; a character needing units 5 and 6 is dropped.
    const std::wstring sFits = L"abcd\U0001F600";
    t.record.SetItemValue(&t.uni, sFits.c_str(), sFits.size() * sizeof(wchar_t), 0);
    EXPECT_EQ(Bytes(t.record.pbyGetItemValue(&t.uni, 0), 10),
              (std::vector<unsigned char>{'a', 0, 'b', 0, 'c', 0, 'd', 0, 0, 0}));
    const std::wstring sPair = L"abc\U0001F600";
    t.record.SetItemValue(&t.uni, sPair.c_str(), sPair.size() * sizeof(wchar_t), 0);
    EXPECT_EQ(Bytes(t.record.pbyGetItemValue(&t.uni, 0), 10),
              (std::vector<unsigned char>{'a', 0, 'b', 0, 'c', 0, 0x3D, 0xD8, 0x00, 0xDE}));

    // Anything else: raw bytes, the rest of the slot zero.
    const int32_t n = 0x01020304;
    t.record.SetItemValue(&t.i8, &n, sizeof n, 0);
    EXPECT_EQ(Bytes(t.record.pbyGetItemValue(&t.i8, 0), 8),
              (std::vector<unsigned char>{4, 3, 2, 1, 0, 0, 0, 0}));
    // No data zeroes the slot but still defines the item.
    t.record.SetItemValueDefined(&t.i8, 0, 0);
    t.record.SetItemValue(&t.i8, nullptr, 0, 0);
    EXPECT_EQ(t.record.bItemValueDefined(&t.i8, 0), 1);
}

// Raw bytes over a slot that held other bytes: the slot is the bytes given, zeros after them when
// they are fewer, whatever their number; the slot's own bytes given back leave it zero, as a store
// that zeroes the slot before it copies has always left it.
TEST(KQRecord, RawStoresReplaceTheWholeSlot) {
    const unsigned char aby[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct {
        const char* pszCase;
        bool bI8;  // else the 4-byte item
        size_t nLength;
        bool bOwnBytes;
        std::vector<unsigned char> vSlot;
    } const aCases[] = {
        {"fewer bytes than the slot", true, 3, false, {1, 2, 3, 0, 0, 0, 0, 0}},
        {"as many as the slot", true, 8, false, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"more than the slot", true, 12, false, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"as many as a 4-byte slot", false, 4, false, {1, 2, 3, 4}},
        {"more than a 4-byte slot", false, 9, false, {1, 2, 3, 4}},
        {"the slot's own bytes", true, 8, true, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"the 4-byte slot's own bytes", false, 4, true, {0, 0, 0, 0}},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszCase);
        CNineItems t;
        const CFakeItem& item = c.bI8 ? t.i8 : t.i0;
        unsigned char* pby = t.record.pbyGetItemValue(&item, 0);
        ASSERT_NE(pby, nullptr);
        memset(pby, 0xEE, c.vSlot.size());
        t.record.SetItemValue(&item, c.bOwnBytes ? static_cast<const void*>(pby) : aby, c.nLength, 0);
        EXPECT_EQ(Bytes(t.record.pbyGetItemValue(&item, 0), c.vSlot.size()), c.vSlot);
        EXPECT_EQ(t.record.bItemValueDefined(&item, 0), 1);
        // The neighbouring slots are untouched.
        EXPECT_EQ(t.record.bItemValueDefined(&t.text, 0), 0);
        EXPECT_EQ(Bytes(t.record.pbyGetItemValue(&t.text, 0), 6), std::vector<unsigned char>(6, 0));
    }
}

TEST(KQRecord, MemoMarkersAndNullSlots) {
    CNineItems t;
    t.record.SetItemValueDefined(&t.memo, 0, 0);
    EXPECT_EQ(Bytes(t.record.pbyGetItemValue(&t.memo, 0), 8), std::vector<unsigned char>(8, 0xFF));
    EXPECT_EQ(t.record.bItemValueDefined(&t.memo, 0), 0);
    t.record.SetItemValueDefined(&t.memo, 1, 0);
    EXPECT_EQ(Bytes(t.record.pbyGetItemValue(&t.memo, 0), 8), std::vector<unsigned char>(8, 0x00));
    EXPECT_EQ(t.record.bItemValueDefined(&t.memo, 0), 1);

    // A non-memo NULL zeroes the given element only; a negative element the whole item.
    const int16_t an[3] = {1, 2, 3};
    t.record.SetItemValue(&t.arr, an, sizeof an, static_cast<unsigned>(-1));
    t.record.SetItemValueDefined(&t.arr, 0, 1);
    EXPECT_EQ(Bytes(t.record.pbyGetItemValue(&t.arr, -1), 6), (std::vector<unsigned char>{1, 0, 0, 0, 3, 0}));
    t.record.SetItemValueDefined(&t.arr, 0, static_cast<unsigned>(-1));
    EXPECT_EQ(Bytes(t.record.pbyGetItemValue(&t.arr, -1), 6), std::vector<unsigned char>(6, 0));
    // Elements share the item's bit.
    t.record.SetItemValue(&t.arr, &an[2], 2, 2);
    EXPECT_EQ(t.record.bItemValueDefined(&t.arr, 0), 1);
}

TEST(KQRecord, AnItemsSlotIsFoundOnlyWhereTheValuesAreaHoldsIt) {
    CNineItems t;
    // Items of this file and of others (offsets, sizes and dimensions of their own) against the
    // 67-byte values area: the slot's offset, or -1 for none.
    CFakeItem pastEnd{L"PAST", NA_IT_I8, 60, 8, 1};
    CFakeItem negativeOffset{L"NEG", NA_IT_I4, -5, 4, 1};
    CFakeItem negativeSize{L"NEGSIZE", NA_IT_I4, 66, -3, 1};
    CFakeItem emptyAtEnd{L"EMPTY", NA_IT_I4, 67, 0, 1};
    CFakeItem otherArray{L"OARR", NA_IT_I4, 60, 4, 1, 3};
    CFakeItem farAway{L"FAR", NA_IT_I4, INT32_MAX, INT32_MAX, 1};
    // Each negative answer is taken as zero, whichever of the two it is and whatever the other is.
    CFakeItem bothNeg{L"BOTHNEG", NA_IT_I4, -1, -1, 1};
    CFakeItem negPast{L"NEGPAST", NA_IT_I4, -5, 68, 1};
    CFakeItem negWhole{L"NEGWHOLE", NA_IT_I4, INT32_MIN, 67, 1};
    CFakeItem sizePast{L"NEGSIZEPAST", NA_IT_I4, 68, -1, 1};
    CFakeItem emptyFar{L"EMPTYFAR", NA_IT_I4, INT32_MAX, 0, 1};
    const struct {
        const CFakeItem* pclItem;
        int nElement;
        ptrdiff_t nOffset;
    } aCases[] = {
        {&t.i0, 0, 0},          {&t.i8, 0, 59},       {&t.arr, 0, 34},      {&t.arr, 1, 36},
        {&t.arr, 2, 38},        {&t.arr, -1, 34},     {&pastEnd, 0, -1},    {&negativeOffset, 0, 0},
        {&negativeSize, 0, 66}, {&emptyAtEnd, 0, 67}, {&otherArray, 0, 60}, {&otherArray, 1, -1},
        {&otherArray, -1, -1},  {&farAway, 0, -1},    {&farAway, 1, -1},    {&bothNeg, 0, 0},
        {&negPast, 0, -1},      {&negWhole, 0, 0},    {&sizePast, 0, -1},   {&emptyFar, 0, -1},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.pclItem->pszGetName() << " element " << c.nElement);
        const unsigned char* pbyExpected = c.nOffset < 0 ? nullptr : t.record.pbyGetValues() + c.nOffset;
        const CNAKQRecord& rclConst = t.record;
        EXPECT_EQ(rclConst.pbyGetItemValue(c.pclItem, c.nElement), pbyExpected);
        EXPECT_EQ(t.record.pbyGetItemValue(c.pclItem, c.nElement), pbyExpected);
        EXPECT_EQ(t.record.vpbyGetItemValue(c.pclItem, c.nElement), pbyExpected);
    }
    EXPECT_EQ(t.record.pbyGetItemValue(nullptr, 0), nullptr);
    CNAKQRecord clNoBlock;
    EXPECT_EQ(clNoBlock.pbyGetItemValue(&t.i0, 0), nullptr);
    EXPECT_EQ(clNoBlock.pbyGetItemValue(&t.arr, 1), nullptr);
}

TEST(KQRecord, RuntimeValuesAreConvertedToTheItemsHostType) {
    CNineItems t;
    const CAny cl12 = clTextA("12");
    t.record.SetItemValue(&t.i0, &cl12, 0);
    int32_t n = 0;
    t.record.GetItemValue(&n, &t.i0, 0);
    EXPECT_EQ(n, 12);

    CDateTimeBase clDate{};
    clDate.Set(2020, 1, 31, 12, 34, 56, 789);
    const CAny clDateTime = clFixed(VG_DATETIME, clDate);
    t.record.SetItemValue(&t.heure, &clDateTime, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.record.pbyGetItemValue(&t.heure, 0))), "123456789");

    // A text into a date item is copied as it is, even when it is no date.
    const CAny clNotADate = clTextA("hello");
    t.record.SetItemValue(&t.date, &clNotADate, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.record.pbyGetItemValue(&t.date, 0))), "hello");

    // A value that does not convert is refused: the slot and its defined bit stay as they were, rather
    // than "abc" read back as the number 6513249.
    const struct {
        CFakeItem* pclItem;
        CAny clValue;
    } aRefused[] = {
        {&t.i0, clTextA("abc")},
        {&t.i0, clTextA("12abc")},
        {&t.i0, clFixed(VG_R8, 1e300)},
        {&t.i8, clTextA("x")},
        {&t.arr, clFixed(VG_I4, 70000)},
    };
    for (const auto& c : aRefused) {
        const std::vector<unsigned char> vBefore = Bytes(t.record.pbyGetItemValue(c.pclItem, 0), 4);
        const int bDefined = t.record.bItemValueDefined(c.pclItem, 0);
        int nStatus = VG_OK;
        EXPECT_EQ(t.record.SetItemValueChecked(c.pclItem, &c.clValue, 0, &nStatus), 0);
        EXPECT_FALSE(VG_bSucces(nStatus));
        EXPECT_EQ(Bytes(t.record.pbyGetItemValue(c.pclItem, 0), 4), vBefore);
        EXPECT_EQ(t.record.bItemValueDefined(c.pclItem, 0), bDefined);
    }
    t.record.GetItemValue(&n, &t.i0, 0);
    EXPECT_EQ(n, 12);

    // NULL makes the element NULL and writes nothing else.
    CAny clNull = clFixed(VG_I4, 5);
    clNull.SetNull();
    t.record.SetItemValue(&t.i0, &clNull, 0);
    EXPECT_EQ(t.record.bItemValueDefined(&t.i0, 0), 0);
    t.record.GetItemValue(&n, &t.i0, 0);
    EXPECT_EQ(n, 0);
}

// A value the runtime gives that its item refuses leaves the slot as it was: the refusal stays beside
// the record for the write to report, until the runtime gives that slot something else (a value, raw
// bytes, NULL, the whole values) or the record is filled again; a copy the runtime takes holds it too.
TEST(KQRecord, ARefusedValueIsKeptUntilItsSlotIsGivenAnother) {
    const CAny clRefused = clTextA("12abc");
    const CAny clTwelve = clTextA("12");
    const int16_t nBytes = 3;
    const struct {
        const char* pszWay;
        std::function<void(CNineItems&)> fn;
        bool bKept;       // whether I0's refusal is still held after it
        bool bArrayKept;  // whether the refusal of ARR's third element is
    } aWays[] = {
        {"another value", [&](CNineItems& t) { t.record.vSetItemValue(&t.i0, &clTwelve, 0); }, false, true},
        {"the same value again", [&](CNineItems& t) { t.record.vSetItemValue(&t.i0, &clRefused, 0); }, true,
         true},
        {"raw bytes", [&](CNineItems& t) { t.record.vSetItemValue(&t.i0, "\1\0\0\0", 4ul, 0u); }, false,
         true},
        {"NULL", [](CNineItems& t) { t.record.vSetItemValueDefined(&t.i0, 0, 0); }, false, true},
        {"the whole values", [](CNineItems& t) { t.record.vSetValues(nullptr, 0); }, false, false},
        {"the record filled again", [](CNineItems& t) { t.record.ForgetRefusedValues(); }, false, false},
        {"a value to another item", [&](CNineItems& t) { t.record.vSetItemValue(&t.i8, &clTwelve, 0); }, true,
         true},
        {"another element of the array",
         [&](CNineItems& t) { t.record.vSetItemValue(&t.arr, &nBytes, 2ul, 0u); }, true, true},
    };
    for (const auto& c : aWays) {
        SCOPED_TRACE(c.pszWay);
        {
            CNineItems t;
            t.record.vSetItemValue(&t.i0, &clTwelve, 0);
            t.record.vSetItemValue(&t.i0, &clRefused, 0);
            // The third element of the array item refused too: the item holds a refusal.
            const CAny clWide = clFixed(VG_I4, int32_t{70000});
            t.record.vSetItemValue(&t.arr, &clWide, 2);
            int32_t n = 0;
            t.record.GetItemValue(&n, &t.i0, 0);
            EXPECT_EQ(n, 12);
            STKQRefusedValue st;
            ASSERT_TRUE(t.record.bGetRefusedValue(&t.i0, &st));
            EXPECT_FALSE(VG_bSucces(st.nStatus));
            EXPECT_EQ(st.wSource, VG_DSTRA);
            EXPECT_EQ(st.wTarget, VG_I4);
            EXPECT_EQ(st.sValue, L"12abc");
            EXPECT_FALSE(t.record.bGetRefusedValue(&t.i8, nullptr));
            ASSERT_TRUE(t.record.bGetRefusedValue(&t.arr, &st));
            EXPECT_EQ(st.sValue, L"70000");

            c.fn(t);
            EXPECT_EQ(t.record.bGetRefusedValue(&t.i0, nullptr), c.bKept);
            EXPECT_EQ(t.record.bGetRefusedValue(&t.arr, nullptr), c.bArrayKept);

            // The runtime's copy holds the record's refusals, and a record given them takes them as
            // its own in place of its own.
            CNAKQRecord* pclCopy = t.record.vpclGetClone();
            ASSERT_NE(pclCopy, nullptr);
            EXPECT_EQ(pclCopy->bGetRefusedValue(&t.i0, nullptr), c.bKept);
            EXPECT_EQ(pclCopy->bGetRefusedValue(&t.arr, nullptr), c.bArrayKept);
            CNAKQRecord clOther;
            ASSERT_EQ(clOther.bInit(&t.source, CNAKQRecord::INIT_ZERO), 1);
            clOther.vSetItemValue(&t.i8, &clRefused, 0);
            clOther.TakeRefusedValues(pclCopy);
            EXPECT_EQ(clOther.bGetRefusedValue(&t.i0, nullptr), c.bKept);
            EXPECT_FALSE(clOther.bGetRefusedValue(&t.i8, nullptr));
            // The copy's third element of the array given a value it holds: the copy's refusal goes,
            // the record's stays.
            pclCopy->vSetItemValue(&t.arr, &clTwelve, 2);
            EXPECT_FALSE(pclCopy->bGetRefusedValue(&t.arr, nullptr));
            EXPECT_EQ(t.record.bGetRefusedValue(&t.arr, nullptr), c.bArrayKept);
            CNAKQRecord::s_Supprime(pclCopy);
        }
        // Records that end take their refusals with them.
        EXPECT_FALSE(g_bKQRefusedValuesHeld());
    }
}

// A wide text given to an 8-bit text item is written in the runtime's code page: one holding a
// character the code page has no form of within what the slot keeps is refused as any value the item
// cannot hold, the slot as it was. A character the slot cuts away counts for nothing.
TEST(KQRecord, WideTextsTheCodePageLacksAreRefusedAsValuesTheItemCannotHold) {
    const struct {
        const wchar_t* pszGiven;
        const char* pszHeld;  // null: refused
    } aCases[] = {
        {L"\u20ac\u00e9", "\x80\xE9"},
        {L"", ""},
        {L"\u65e5", nullptr},
        {L"ab\u65e5", nullptr},
        {L"x\U0001F600", nullptr},
        // TEXT keeps 5 characters of its 6 bytes.
        {L"abcde\u65e5", "abcde"},
        {L"abcd\u65e5", nullptr},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.pszGiven)));
        CNineItems t;
        const CAny clBefore = clTextA("xy");
        t.record.vSetItemValue(&t.text, &clBefore, 0);
        const CAny clGiven = clTextW(c.pszGiven);
        t.record.vSetItemValue(&t.text, &clGiven, 0);
        const char* pszSlot = reinterpret_cast<const char*>(t.record.pbyGetItemValue(&t.text, 0));
        STKQRefusedValue st;
        EXPECT_EQ(t.record.bGetRefusedValue(&t.text, &st), c.pszHeld == nullptr);
        if (c.pszHeld == nullptr) {
            EXPECT_EQ(st.nStatus, VM_ERR_DEPASSEMENT);
            EXPECT_EQ(st.wSource, VG_DSTRW);
            EXPECT_EQ(st.sValue, c.pszGiven);
            EXPECT_STREQ(pszSlot, "xy");
        } else {
            EXPECT_STREQ(pszSlot, c.pszHeld);
        }
    }
    EXPECT_FALSE(g_bKQRefusedValuesHeld());
}

TEST(KQRecord, ReadingGivesTheItemsHostTypeWithoutMarks) {
    CNineItems t;
    const CAny clW = clTextW(L"ab");
    t.record.SetItemValue(&t.uni, &clW, 0);
    CAny cl;
    t.record.GetItemValue(&cl, &t.uni, 0);
    EXPECT_EQ(cl.wGetType(), VG_DSTRW);
    // Every unit of the slot, trailing zeros included.
    unsigned long nLength = 0;
    cl->nGetSTRLEN(&nLength);
    EXPECT_EQ(nLength, 5u);

    const unsigned char aby[3] = {7, 8, 9};
    t.record.SetItemValue(&t.bin, aby, sizeof aby, 0);
    t.record.GetItemValue(&cl, &t.bin, 0);
    EXPECT_EQ(cl.wGetType(), VG_BIN);
    void* p = nullptr;
    cl->nGetDataAdr(&p);
    unsigned long nSize = 0;
    cl->nGetDataSize(&nSize);
    ASSERT_EQ(nSize, 3u);
    EXPECT_EQ(memcmp(p, aby, 3), 0);

    t.record.SetItemValue(&t.text, "xyz", 3, 0);
    t.record.GetItemValue(&cl, &t.text, 0);
    EXPECT_EQ(cl.wGetType(), VG_DSTRA);
    const char* psz = nullptr;
    cl->nGetPCASTR(&psz);
    EXPECT_STREQ(psz, "xyz");

    const int64_t n8 = -5;
    t.record.SetItemValue(&t.i8, &n8, sizeof n8, 0);
    t.record.SetItemValueDefined(&t.i8, 0, 0);
    t.record.SetItemValue(&t.i8, &n8, sizeof n8, 0);
    t.record.GetItemValue(&cl, &t.i8, 0);
    EXPECT_EQ(cl.wGetType(), VG_I8);
    int64_t nRead = 0;
    memcpy(&nRead, cl.pbyGetZone(), sizeof nRead);
    EXPECT_EQ(nRead, -5);
}

// What a value holds that a reading writes: its whole type word, then for a value of fixed size its
// whole value area, for the others (the area a pointer) the bytes of their data.
std::string sHeld(const CAny& cl) {
    std::string s = std::to_string(cl.wGetType()) + ":";
    if (const IVMDecimal* piDecimal = any_data::piGetDecimal(cl)) {
        unsigned char aby[VM_DECIMAL_TAILLE_BINAIRE] = {};
        piDecimal->GetBinaire(aby);
        s += std::to_string(piDecimal->nGetPrecision()) + "," + std::to_string(piDecimal->nGetEchelle()) + ":";
        for (const unsigned char by : aby) s += std::to_string(by) + ",";
        return s;
    }
    if (any_data::bIsFixedSize(cl.nGetType())) {
        for (size_t i = 0; i < VG_TAILLE_ZONE; ++i) s += std::to_string(cl.pbyGetZone()[i]) + ",";
        return s;
    }
    unsigned long n = 0;
    cl->nGetDataSize(&n);
    void* p = nullptr;
    cl->nGetDataAdr(&p);
    s += std::to_string(n) + ":";
    return p != nullptr ? s + std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : s + "-";
}

TEST(KQRecord, ReadingAgainLeavesWhatAFreshReadingLeaves) {
    // Each item's slot takes value after value; each is read into a new value and read again into
    // the value of the reading before (the general reading where it declines, as the refill of a
    // kept INSERT does): both must hold the same.
    CNineItems t;
    CDecimalItem d;
    CNAKQRecord& decimalRecord = d.record;
    CFakeItem& decimal = d.item;
    const auto Decimal = [&](const char* psz) {
        const CAny cl = clTextA(psz);
        EXPECT_EQ(decimalRecord.SetItemValue(&decimal, &cl, 0), 1) << psz;
    };
    // 10^7 in the 4 bytes of 7 digits: no value of the item.
    unsigned char abyNoDecimal[18] = {0x80, 0x96, 0x98, 0x00};
    const auto Text = [&](const char* psz) { t.record.SetItemValue(&t.text, psz, strlen(psz) + 1, 0); };
    const auto Date = [&](const char* psz) { t.record.SetItemValue(&t.date, psz, strlen(psz) + 1, 0); };
    const auto I4 = [&](int32_t n) { t.record.SetItemValue(&t.i0, &n, sizeof n, 0); };
    const auto I8 = [&](int64_t n) { t.record.SetItemValue(&t.i8, &n, sizeof n, 0); };
    const struct {
        CNAKQRecord* pclRecord;
        CFakeItem* pclItem;
        std::function<void()> Store;
        bool bAgain;  // read again in place, or declined
    } aSteps[] = {
        {&t.record, &t.text, [&] { Text("abcde"); }, true},
        {&t.record, &t.text, [&] { Text("a"); }, true},
        {&t.record, &t.text, [&] { Text("it's"); }, true},
        {&t.record, &t.text, [&] { Text("a\\b"); }, true},
        {&t.record, &t.text, [&] { Text("\xe9t\xe9"); }, true},
        {&t.record, &t.text, [&] { Text("ab "); }, true},
        {&t.record, &t.text, [&] { Text(""); }, false},
        {&t.record, &t.text, [&] { Text("q"); }, true},
        {&t.record, &t.text, [&] { Text("abcdefgh"); }, true},  // cut to the slot
        {&t.record, &t.i0, [&] { I4(-1); }, true},
        {&t.record, &t.i0, [&] { I4(INT32_MIN); }, true},
        {&t.record, &t.i0, [&] { I4(INT32_MAX); }, true},
        {&t.record, &t.i0, [&] { I4(0); }, true},
        {&t.record, &t.i8, [&] { I8(INT64_MIN); }, true},
        {&t.record, &t.i8, [&] { I8(int64_t{1} << 40); }, true},
        {&t.record, &t.i8, [&] { I8(-5); }, true},
        {&t.record, &t.i8, [&] { I8(INT64_MAX); }, true},
        {&t.record, &t.date, [&] { Date("20261215"); }, true},
        {&t.record, &t.date, [&] { Date(""); }, true},
        {&t.record, &t.date, [&] { Date("19991231"); }, true},
        {&t.record, &t.date, [&] { Date("2026"); }, true},
        {&t.record, &t.date, [&] { Date("00000000"); }, true},
        // Kinds whose reading makes more than it writes are always read afresh.
        {&t.record, &t.bin, [&] { t.record.SetItemValue(&t.bin, "\x01\x02", 2, 0); }, false},
        {&t.record, &t.uni, [&] { t.record.SetItemValue(&t.uni, "a\0b\0", 4, 0); }, false},
        {&t.record, &t.memo, [] {}, false},
        {&t.record, &t.heure, [&] { t.record.SetItemValue(&t.heure, "123456789", 10, 0); }, false},
        {&decimalRecord, &decimal, [&] { Decimal("123.45"); }, true},
        {&decimalRecord, &decimal, [&] { Decimal("-0.05"); }, true},
        {&decimalRecord, &decimal, [&] { Decimal("1.005"); }, true},
        {&decimalRecord, &decimal, [&] { Decimal("99999.99"); }, true},
        {&decimalRecord, &decimal, [&] { Decimal("-99999.99"); }, true},
        {&decimalRecord, &decimal, [&] { Decimal("0"); }, true},
        // Bytes that are no decimal: a new decimal keeps its zero, so the one read before is not kept.
        {&decimalRecord, &decimal, [&] { decimalRecord.SetItemValue(&decimal, abyNoDecimal, 18, 0); }, false},
        {&decimalRecord, &decimal, [&] { Decimal("7"); }, true},
    };
    CFakeItem* pclLast = nullptr;
    CAny clAgain;
    for (size_t i = 0; i < std::size(aSteps); ++i) {
        const auto& st = aSteps[i];
        st.Store();
        CAny clFresh;
        st.pclRecord->GetItemValue(&clFresh, st.pclItem, 0);
        if (st.pclItem != pclLast) {
            // The first value of an item: the value of a reading of it.
            st.pclRecord->GetItemValue(&clAgain, st.pclItem, 0);
            pclLast = st.pclItem;
            st.Store();
        }
        const bool bAgain = st.pclRecord->bGetItemValueAgain(&clAgain, st.pclItem);
        EXPECT_EQ(bAgain, st.bAgain) << "step " << i;
        if (!bAgain) st.pclRecord->GetItemValue(&clAgain, st.pclItem, 0);
        EXPECT_EQ(sHeld(clAgain), sHeld(clFresh)) << "step " << i;
    }
}

TEST(KQRecord, ReadingAgainDeclinesAValueOfAnotherTypeOrMarkedAndSparesASharedText) {
    CNineItems t;
    const int64_t n8 = 42;
    t.record.SetItemValue(&t.i8, &n8, sizeof n8, 0);
    t.record.SetItemValue(&t.text, "new", 4, 0);

    // A value of another type, or of the type with a mark set, is left as it is.
    CAny clI4 = clInt(7);
    EXPECT_FALSE(t.record.bGetItemValueAgain(&clI4, &t.i8));
    EXPECT_EQ(sHeld(clI4), sHeld(clInt(7)));
    CAny clMarked;
    t.record.GetItemValue(&clMarked, &t.i8, 0);
    clMarked.SetNull();
    const std::string sMarked = sHeld(clMarked);
    EXPECT_FALSE(t.record.bGetItemValueAgain(&clMarked, &t.i8));
    EXPECT_EQ(sHeld(clMarked), sMarked);

    // A text whose buffer another value shares: the other keeps its text.
    CAny clText = clTextA("old");
    const CAny clShared(clText);
    ASSERT_TRUE(t.record.bGetItemValueAgain(&clText, &t.text));
    EXPECT_EQ(sHeld(clText), sHeld(clTextA("new")));
    EXPECT_EQ(sHeld(clShared), sHeld(clTextA("old")));
}

TEST(KQRecord, DefaultValuesAtInitialisation) {
    CFakeItem withDefault{L"A", NA_IT_I4, 0, 4, 0, 2};
    withDefault.m_aDefaults.push_back(clFixed(VG_I4, 7));
    withDefault.m_aDefaults.push_back(clFixed(VG_I4, 8));
    CFakeItem memo{L"M", NA_IT_MEMOTEXTE, 8, 8, 1};
    memo.m_aDefaults.push_back(clTextA("ignored"));
    CFakeItem none{L"N", NA_IT_I4, 16, 4, 2};
    CFakeSource source{{&withDefault, &memo, &none}, 20, 3};
    CNAKQRecord record;
    ASSERT_EQ(record.bInit(&source, CNAKQRecord::INIT_DEFAULT_VALUES), 1);
    int32_t an[2] = {-1, -1};
    record.GetItemValue(an, &withDefault, -1);
    EXPECT_EQ(an[0], 7);
    EXPECT_EQ(an[1], 8);
    EXPECT_EQ(record.bItemValueDefined(&withDefault, 0), 1);
    EXPECT_EQ(record.bItemValueDefined(&memo, 0), 0);
    EXPECT_EQ(Bytes(record.pbyGetItemValue(&memo, 0), 8), std::vector<unsigned char>(8, 0xFF));
    EXPECT_EQ(record.bItemValueDefined(&none, 0), 0);
    // Every reference taken on the items was given back.
    EXPECT_EQ(withDefault.m_nRefs, 0);
    EXPECT_EQ(memo.m_nRefs, 0);
}

TEST(KQRecord, CloneCopyEqualityAndSerialisedForm) {
    CNineItems t;
    t.record.SetItemValue(&t.text, "abc", 3, 0);
    CNAKQRecord* pclClone = t.record.pclGetClone();
    ASSERT_NE(pclClone, nullptr);
    EXPECT_EQ(pclClone->m_nInternalRefCount, 0u);
    EXPECT_EQ(t.record.bEquals(pclClone), 1);
    EXPECT_EQ(t.record.bEquals(nullptr), 0);
    pclClone->SetItemValue(&t.text, "abd", 3, 0);
    EXPECT_EQ(t.record.bEquals(pclClone), 0);
    pclClone->Copy(&t.record);
    EXPECT_EQ(t.record.bEquals(pclClone), 1);
    delete pclClone;

    std::vector<unsigned char> aby(t.record.nGetSerializeSize());
    t.record.Serialize(aby.data(), aby.size());
    // The header words, read from a copy: the optimiser cannot tell that the vector's data exists.
    unsigned char abyHeader[12] = {};
    ASSERT_GE(aby.size(), sizeof abyHeader);
    memcpy(abyHeader, aby.data(), sizeof abyHeader);
    EXPECT_EQ(abyHeader[0], 69);
    EXPECT_EQ(abyHeader[4], 9);
    EXPECT_EQ(abyHeader[8], 2);
    EXPECT_EQ(t.record.nGetSerializeValuesOffset(), 14u);
    CNAKQRecord clBack;
    ASSERT_EQ(clBack.Deserialize(aby.data(), aby.size()), 1);
    EXPECT_EQ(clBack.bEquals(&t.record), 1);
    EXPECT_EQ(clBack.pbyGetValues(), clBack.pbyGetNullValuesFlags() + 2);

    // A form shorter than its header announces is refused and the record kept.
    EXPECT_EQ(clBack.Deserialize(aby.data(), aby.size() - 1), 0);
    EXPECT_EQ(clBack.bEquals(&t.record), 1);
}

// An enumeration whose members are the values 1 and 2, stored as their number.
class CEnumeration : public IEnumerationVM {
public:
    virtual ~CEnumeration() = default;
    void AddRef() override {}
    void Release() override {}
    bool bValeurVersOctets(const CAny* pcl, void* p, CXError*) override {
        memcpy(p, pcl->pbyGetZone(), 4);
        return true;
    }
    bool bOctetsVersValeur(const void* p, CAny* pcl, CXError* pclError) override {
        int32_t n = 0;
        memcpy(&n, p, 4);
        if (n != 1 && n != 2) {
            pclError->SetErrorNoMemory();
            return false;
        }
        pcl->SetType(VG_I4, 0);
        (*pcl)->SetValue(&n);
        return true;
    }
};

TEST(KQRecord, EnumerationItemsGoThroughTheirServiceAndAFailedReadThrows) {
    CEnumeration clEnum;
    CFakeItem item{L"E", NA_IT_ENUMERATION, 0, 4, 0};
    item.m_piEnumeration = &clEnum;
    CFakeSource source{{&item}, 4, 1};
    CNAKQRecord record;
    ASSERT_EQ(record.bInit(&source, CNAKQRecord::INIT_ZERO), 1);
    const CAny cl2 = clFixed(VG_I4, 2);
    record.SetItemValue(&item, &cl2, 0);
    CAny cl;
    record.GetItemValue(&cl, &item, 0);
    EXPECT_EQ(cl.nGetType(), VG_I4);
    const CAny cl9 = clFixed(VG_I4, 9);
    record.SetItemValue(&item, &cl9, 0);
    EXPECT_THROW(record.GetItemValue(&cl, &item, 0), CXError);
}

}  // namespace

namespace {

// A decimal item's slot holds the value times 10^scale as a two's-complement integer, least
// significant byte first: the runtime's byte form of the item's precision (4 bytes for 7 digits, 16
// for 38), widened with its sign over a larger slot the program gave the item. A value beyond the
// precision, or wider than a slot narrower than the form, is refused and leaves the slot as it was;
// every value stored reads back as itself, afresh and again.
TEST(KQRecord, DecimalSlotsHoldTheByteFormOfTheItemsPrecisionAndScale) {
    const struct {
        int nIntegerPart;
        int nDecimalPart;
        int nSize;
        const char* pszValue;
        const char* pszBytes;  // the slot written, in hexadecimal; null when the value is refused
        const char* pszRead;
    } aCases[] = {
        // The precision's own size.
        {5, 2, 4, "123.45", "39300000", "123.45"},
        {5, 2, 4, "123.456", "3a300000", "123.46"},  // rounded to the scale
        {5, 2, 4, "99999.99", "7f969800", "99999.99"},
        {5, 2, 4, "-99999.99", "816967ff", "-99999.99"},
        {5, 2, 4, "0", "00000000", "0.00"},
        {5, 2, 4, "-0.01", "ffffffff", "-0.01"},
        {5, 2, 4, "100000", nullptr, nullptr},
        {5, 2, 4, "-99999.995", nullptr, nullptr},
        // Larger: the sign over the rest.
        {5, 2, 18, "-99999.99", "816967ffffffffffffffffffffffffffffff", "-99999.99"},
        {5, 2, 18, "99999.99", "7f9698000000000000000000000000000000", "99999.99"},
        {5, 2, 5, "-0.01", "ffffffffff", "-0.01"},
        // Narrower: what its own width holds, nothing cut.
        {5, 2, 2, "327.67", "ff7f", "327.67"},
        {5, 2, 2, "-327.68", "0080", "-327.68"},
        {5, 2, 2, "327.68", nullptr, nullptr},
        {5, 2, 2, "-327.69", nullptr, nullptr},
        {5, 2, 1, "1.27", "7f", "1.27"},
        {5, 2, 1, "-1.29", nullptr, nullptr},
        // The widest precision at both ends, and a scale of every digit.
        {38, 0, 16, "99999999999999999999999999999999999999", "ffffffff3f228a097ac4865aa84c3b4b",
         "99999999999999999999999999999999999999"},
        {38, 0, 18, "-99999999999999999999999999999999999999", "01000000c0dd75f6853b79a557b3c4b4ffff",
         "-99999999999999999999999999999999999999"},
        {0, 38, 16, "-0.00000000000000000000000000000000000001", "ffffffffffffffffffffffffffffffff",
         "-0.00000000000000000000000000000000000001"},
        {28, 10, 16, "-123456789012345678.9012345678", "b20cc7416e85869214ca02fcffffffff",
         "-123456789012345678.9012345678"},
        {28, 10, 15, "1", "00e40b540200000000000000000000", "1.0000000000"},
        {28, 10, 15, "9999999999999999999999999999.9999999999", nullptr, nullptr},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.pszValue << " into (" << c.nIntegerPart << "," << c.nDecimalPart
                                        << ") of " << c.nSize << " bytes");
        CFakeItem item{L"AMOUNT", NA_IT_DECIMAL, 0, c.nSize, 0};
        item.m_nIntegerPart = c.nIntegerPart;
        item.m_nDecimalPart = c.nDecimalPart;
        CFakeSource source{{&item}, c.nSize, 1};
        CNAKQRecord record;
        ASSERT_EQ(record.bInit(&source, CNAKQRecord::INIT_ZERO), 1);
        unsigned char* pbySlot = record.pbyGetItemValue(&item, 0);
        memset(pbySlot, 0x5A, static_cast<size_t>(c.nSize));
        const CAny clValue = clTextA(c.pszValue);
        int nStatus = VG_OK;
        const int bStored = record.SetItemValueChecked(&item, &clValue, 0, &nStatus);
        std::string sBytes;
        char sz[3];
        for (int i = 0; i < c.nSize; ++i) {
            std::snprintf(sz, sizeof sz, "%02x", pbySlot[i]);
            sBytes += sz;
        }
        if (c.pszBytes == nullptr) {
            EXPECT_EQ(bStored, 0);
            EXPECT_EQ(nStatus, VM_ERR_DEPASSEMENT);
            std::string sUntouched;
            for (int i = 0; i < c.nSize; ++i) sUntouched += "5a";
            EXPECT_EQ(sBytes, sUntouched);
            EXPECT_EQ(record.bItemValueDefined(&item, 0), 0);
            continue;
        }
        EXPECT_EQ(bStored, 1);
        EXPECT_TRUE(VG_bSucces(nStatus));
        EXPECT_EQ(sBytes, c.pszBytes);
        EXPECT_EQ(record.bItemValueDefined(&item, 0), 1);
        CAny cl;
        record.GetItemValue(&cl, &item, 0);
        ASSERT_EQ(cl.nGetType(), VG_DECIMAL);
        const IVMDecimal* piDecimal = any_data::piGetDecimal(cl);
        ASSERT_NE(piDecimal, nullptr);
        EXPECT_EQ(piDecimal->nGetPrecision(), c.nIntegerPart + c.nDecimalPart);
        EXPECT_EQ(piDecimal->nGetEchelle(), c.nDecimalPart);
        CAny clText(cl);
        ASSERT_TRUE(VG_bSucces(clText.__nCastTo(VG_PSTRA, nullptr, 1)));
        const char* psz = nullptr;
        clText->nGetPCASTR(&psz);
        EXPECT_STREQ(psz, c.pszRead);
        // Read again into the value of a reading of another value: the same.
        CAny clAgain = clTextA("0");
        ASSERT_TRUE(VG_bSucces(clAgain.__nCastTo(VG_DECIMAL, nullptr, 1)));
        clAgain.EffaceFlags();
        ASSERT_TRUE(record.bGetItemValueAgain(&clAgain, &item));
        EXPECT_EQ(sHeld(clAgain), sHeld(cl));
    }
}

}  // namespace
