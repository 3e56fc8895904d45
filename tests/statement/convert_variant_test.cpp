// Converting variants: storage kinds, the central conversion and its error, bound buffers, copies,
// comparisons, and server text into every kind of storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/item_description.h"
#include "driver/na_error.h"
#include "fake_items.h"
#include "host/runtime/locale_service.h"
#include "statement/convert_variant.h"
#include "statement/kq_record.h"
#include "toolkit/xy_string.h"
#include "values/date_time.h"

using pgntest::CFakeItem;
using pgntest::CFakeSource;

#include "value_helpers.h"

using namespace pgntest;

namespace {

// Copies the bytes out rather than casting the pointer, so the alignment of the storage doesn't
// matter. The variant must have storage of at least four bytes, since neither its type nor its
// size is checked here.
int32_t nIntOf(const CNAConvertVariant& v) {
    int32_t n = 0;
    memcpy(&n, v.pGetData(), sizeof n);
    return n;
}

// The same read for a bare CAny. Check wGetType() first where the type is in doubt, because four
// bytes are taken whatever the value holds.
int32_t nIntOfAny(const CAny& cl) {
    int32_t n = 0;
    memcpy(&n, cl.pbyGetZone(), sizeof n);
    return n;
}

// A counted variant held for the length of a test.
struct CVar {
    // The variant is counted, so it lives on the heap and goes away through nRelease, not delete.
    // The constructor takes one reference and the destructor gives it back. Don't copy a CVar: the
    // copy would add no reference but would still release one. Declare bound buffers and fake
    // items before the CVar that uses them, because locals are destroyed in reverse order.
    CNAConvertVariant* p = new CNAConvertVariant(nullptr);
    CVar() { p->AddRef(); }
    ~CVar() { p->nRelease(); }
    CNAConvertVariant* operator->() { return p; }
    CNAConvertVariant& operator*() { return *p; }
};

// Tests of this fixture may change the runtime's current code page, which lasts beyond the test
// that set it. TearDown puts code page 1252 back even after a failed ASSERT, so the tests don't
// depend on their order.
class ConvertVariant : public ::testing::Test {
protected:
    void TearDown() override { tavrin::pclGetInfoLocale()->SetCurrent(0, 1252, 1036); }
};

TEST_F(ConvertVariant, UntypedValueTakesTheSourceType) {
    CVar v;
    // VG_VIDE leaves the type open. The first value stored then fixes it, here to VG_I4, with no
    // conversion asked for.
    v->InitTypeVariantAny(VG_VIDE, 0);
    const CAny cl = clInt(41);
    EXPECT_EQ(v->bSetValue(&cl, nullptr), 1);
    EXPECT_EQ(v->wGetVGType(), VG_I4);
    EXPECT_EQ(nIntOf(*v), 41);
    EXPECT_EQ(v->eGetVarType(), NA_VARTYPE_VALUE);
}

TEST_F(ConvertVariant, TextIsConvertedAndAFailedConversionRaisesTheErrorAndKeepsTheValue) {
    CVar v;
    v->InitTypeVariantAny(VG_I4, 0);
    // The variant is already typed VG_I4, so the text has to become an integer: "12" is stored as
    // the number 12, not as characters.
    const CAny cl12 = clTextA("12");
    EXPECT_EQ(v->bSetValue(&cl12, nullptr), 1);
    EXPECT_EQ(nIntOf(*v), 12);

    CNAError clError;
    const CAny clAbc = clTextA("abc");
    // The failed set answers 0 and fills the error object. The 12 stored just before must still be
    // there afterwards, which shows that the conversion is finished before the held value is
    // replaced.
    EXPECT_EQ(v->bSetValue(&clAbc, &clError), 0);
    EXPECT_EQ(clError.dwGetErrorId(), 53u);
    // The user message is matched on its French wording and on the refused text itself, so a
    // change to either the message or the way the text is inserted shows up here.
    const std::wstring sMessage = clError.pclGetXError()->pszGetUserMessage();
    EXPECT_NE(sMessage.find(L"sur la base : 19"), std::wstring::npos) << sMessage;
    EXPECT_NE(sMessage.find(L"abc"), std::wstring::npos) << sMessage;
    EXPECT_EQ(nIntOf(*v), 12);
    // Without an error object the answer alone reports it.
    EXPECT_EQ(v->bSetValue(&clAbc, nullptr), 0);
}

// A wide text into 8-bit storage (a memo's value, a seek's) is written in the runtime's code page: one
// holding a character the code page has no form of is the conversion error naming it, the value as it
// was, never the text with '?' in its place. The engine's maximum mark ending a text is no character.
TEST_F(ConvertVariant, WideTextsTheCodePageLacksAreRefusedAndTheValueKept) {
    const struct {
        int nCharset;
        int nCodePage;
        std::wstring sGiven;
        const char* pszHeld;  // the bytes kept, null: refused
    } aCases[] = {
        {0, 1252, L"\u20ac\u00e9?", "\x80\xE9?"},
        {0, 1252, L"", ""},
        {0, 1252, L"a\u65e5", nullptr},
        {0, 1252, L"\u3042", nullptr},
        // Held up to the mark, whatever the code page makes of it.
        {0, 1252, std::wstring(L"ab") + XYSTR_MARQUEUR_W, "ab"},
        {238, 1250, L"\u0151", "\xF5"},
        {238, 1250, L"\u0151\u65e5", nullptr},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.nCodePage << " " << testing::PrintToString(c.sGiven));
        // The code page is set before the variant is made and filled, and stays set for the next
        // round, so each row states its own.
        tavrin::pclGetInfoLocale()->SetCurrent(c.nCharset, c.nCodePage, 1036);
        CVar v;
        v->InitTypeVariantAny(VG_DSTRA, 0);
        // Every round starts from a known text. Without it, a refused row couldn't tell a value
        // that was kept from one that was emptied.
        const CAny clBefore = clTextA("before");
        ASSERT_EQ(v->bSetValue(&clBefore, nullptr), 1);
        CNAError clError;
        const CAny clGiven = clTextW(c.sGiven);
        // A null pszHeld means the set must answer 0; any other row, the empty text included, must
        // answer 1.
        EXPECT_EQ(v->bSetValue(&clGiven, &clError), c.pszHeld != nullptr ? 1 : 0);
        CAny clHeld;
        ASSERT_TRUE(v->bGetValue(&clHeld));
        const char* psz = nullptr;
        clHeld->nGetPCASTR(&psz);
        if (c.pszHeld == nullptr) {
            EXPECT_EQ(clError.dwGetErrorId(), 53u);
            EXPECT_STREQ(psz, "before");
        } else {
            // An empty value may come back as a null pointer, which std::string can't be built
            // from. It is taken as "" so that the empty row compares normally.
            const std::string sHeld = psz != nullptr ? psz : "";
            // For a text ending in the mark, just the bytes before it are compared: "ab" checks
            // two bytes and leaves the rest open. Other rows compare the whole text, so an extra
            // byte fails them.
            const bool bMark = !c.sGiven.empty() && c.sGiven.back() == XYSTR_MARQUEUR_W;
            EXPECT_EQ(bMark ? sHeld.substr(0, strlen(c.pszHeld)) : sHeld, c.pszHeld);
        }
    }
}

TEST_F(ConvertVariant, BoundBuffersKeepWhatFits) {
    unsigned char abyBin[10];
    // The 0x77 fill makes bytes that were not written visible. The tests below use the same fill
    // for their slots.
    memset(abyBin, 0x77, sizeof abyBin);
    CVar vBin;
    ASSERT_EQ(vBin->bInitTypeVariant(NA_VARTYPE_BOUND, abyBin, sizeof abyBin, VG_BIN, nullptr), 1);
    std::vector<unsigned char> aby20(20);
    for (size_t i = 0; i < aby20.size(); ++i) aby20[i] = static_cast<unsigned char>(i + 1);
    vBin->bSetValueBinaryString(aby20.data(), aby20.size());
    // A VG_BIN slot begins with a two-byte length, low byte first, and the data follows. Ten bytes
    // leave room for 10 - 2 = 8 of the twenty given, and the length records the 8 kept, not the 20
    // offered.
    EXPECT_EQ(Bytes(abyBin, 10), (std::vector<unsigned char>{8, 0, 1, 2, 3, 4, 5, 6, 7, 8}));

    unsigned char abyText[10];
    memset(abyText, 0x77, sizeof abyText);
    CVar vText;
    ASSERT_EQ(vText->bInitTypeVariant(NA_VARTYPE_BOUND, abyText, sizeof abyText, VG_DSTRA, nullptr), 1);
    const char* psz20 = "abcdefghijklmnopqrst";
    vText->bSetValue(reinterpret_cast<const unsigned char*>(psz20), 20, nullptr);
    // A text slot keeps one byte for the terminator, so ten bytes hold nine characters. The sizes
    // read below are 9 too: they count the text without its terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(abyText)), "abcdefghi");
    EXPECT_EQ(vText->nGetSize(), 9u);
    EXPECT_EQ(vText->nGetUtilDataSize(), 9u);
    CAny clOut;
    // Reading goes back through a CAny, which must see the shortened text exactly as it stands in
    // the slot.
    ASSERT_EQ(vText->bGetValue(&clOut), 1);
    const char* pszOut = nullptr;
    clOut->nGetPCASTR(&pszOut);
    EXPECT_STREQ(pszOut, "abcdefghi");

    // NULL zeroes the slot and keeps the type.
    vText->SetNull();
    EXPECT_EQ(Bytes(abyText, 10), std::vector<unsigned char>(10, 0));
    // The type has to outlive the NULL, because the slot stays bound and a later value must still
    // be converted to it.
    EXPECT_EQ(vText->wGetVGType(), VG_DSTRA);
    EXPECT_EQ(vText->bIsNull(), 1);
}

TEST_F(ConvertVariant, ValuesOfTheBoundTypeGoStraightIntoTheSlot) {
    // Starts at -1 so that the first expected value can't already be in the slot.
    int32_t nSlot = -1;
    CVar v;
    v->bInitTypeVariant(NA_VARTYPE_BOUND, reinterpret_cast<unsigned char*>(&nSlot), sizeof nSlot, VG_I4,
                        nullptr);
    const CAny cl = clInt(1234);
    EXPECT_EQ(v->bSetValue(&cl, nullptr), 1);
    EXPECT_EQ(nSlot, 1234);
    // A value of another type is converted to the slot's type first. The slot then holds the
    // integer 77, and reading it back gives VG_I4, not the text's type.
    const CAny clText = clTextA("77");
    EXPECT_EQ(v->bSetValue(&clText, nullptr), 1);
    EXPECT_EQ(nSlot, 77);
    CAny clOut;
    v->bGetValue(&clOut);
    EXPECT_EQ(clOut.wGetType(), VG_I4);

    // 0x55 is neither 0 nor 1, so the check proves that the byte was written, and written as
    // exactly 1.
    unsigned char byBool = 0x55;
    CVar vBool;
    vBool->bInitTypeVariant(NA_VARTYPE_BOUND, &byBool, 1, VG_BOOL, nullptr);
    vBool->bSetValue(true, nullptr);
    EXPECT_EQ(byBool, 1);
}

// An enumeration slot holds its member's number and a combination slot its bytes: variants of
// those types take and give them as an integer and as bytes, bound or not (the slot's address was
// once taken for a runtime object's, and the first read crashed).
TEST_F(ConvertVariant, EnumerationAndCombinationSlotsAreAnIntegerAndBytes) {
    int32_t nSlot = 0;
    CVar vEnum;
    ASSERT_EQ(vEnum->bInitTypeVariant(NA_VARTYPE_BOUND, reinterpret_cast<unsigned char*>(&nSlot), 4,
                                      VG_OBJET_135, nullptr),
              1);
    // The number goes in as a plain VG_I4 and comes back as VG_I4: the enumeration type describes
    // the slot and is not the type of the value read from it.
    const CAny cl3 = clInt(3);
    EXPECT_EQ(vEnum->bSetValue(&cl3, nullptr), 1);
    EXPECT_EQ(nSlot, 3);
    CAny clOut;
    ASSERT_EQ(vEnum->bGetValue(&clOut), 1);
    EXPECT_EQ(clOut.wGetType(), VG_I4);
    EXPECT_EQ(nIntOfAny(clOut), 3);

    unsigned char abySlot[3] = {};
    CVar vComb;
    ASSERT_EQ(vComb->bInitTypeVariant(NA_VARTYPE_BOUND, abySlot, sizeof abySlot, VG_OBJET_136, nullptr), 1);
    const unsigned char abyOptions[] = {0x05, 0x80, 0x01};
    EXPECT_EQ(vComb->bSetValue(abyOptions, sizeof abyOptions, nullptr), 1);
    // The three bytes fill the slot from its first byte, with no length in front. This differs
    // from a VG_BIN slot, although the value read back below has the type VG_BIN.
    EXPECT_EQ(Bytes(abySlot, 3), (std::vector<unsigned char>{0x05, 0x80, 0x01}));
    ASSERT_EQ(vComb->bGetValue(&clOut), 1);
    EXPECT_EQ(clOut.wGetType(), VG_BIN);
    unsigned long nTaille = 0;
    clOut->nGetUtilDataSize(&nTaille);
    EXPECT_EQ(nTaille, 3u);

    // A variant made for a value of these types holds it the same way.
    CVar vValeur;
    vValeur->InitTypeVariantAny(VG_OBJET_135, 0);
    EXPECT_EQ(vValeur->bSetValue(&cl3, nullptr), 1);
    // The type asked for was VG_OBJET_135, yet once a value is stored the variant reports VG_I4.
    EXPECT_EQ(vValeur->wGetVGType(), VG_I4);
    EXPECT_EQ(nIntOf(*vValeur), 3);
}

TEST_F(ConvertVariant, DateTimeIntoBoundDateAndTimeItemsIsWrittenAsText) {
    // Both slots leave a byte for the terminator: eight digits of a date in 9 bytes, and nine
    // digits of hour, minute, second and millisecond in 10.
    CFakeItem date{L"D", NA_IT_DATE8, 0, 9, 0};
    CFakeItem heure{L"H", NA_IT_HEURE, 0, 10, 0};
    CDateTimeBase clDate{};
    clDate.Set(2021, 3, 4, 5, 6, 7, 890);
    CAny clValue;
    clValue.SetType(VG_DATETIME, 0);
    clValue->SetValue(&clDate);
    for (CFakeItem* pItem : {&date, &heure}) {
        unsigned char aby[16];
        memset(aby, 0x77, sizeof aby);
        CVar v;
        // The slot is bound as VG_DATETIME for both items even though text is expected in it. The
        // two rounds differ only in the item and its size, so it is the item that selects the text
        // written.
        v->bInitTypeVariant(NA_VARTYPE_BOUND, aby, static_cast<uint64_t>(pItem->m_nSize), VG_DATETIME,
                            nullptr);
        v->SetItemDesc(pItem, nullptr);
        v->pclGetValue()->SetType(VG_DATETIME, 0);
        EXPECT_EQ(v->bSetValue(&clValue, nullptr), 1);
        // From 2021-03-04 05:06:07.890 the date item keeps "20210304" and the time item
        // "050607890". Each drops the half it has no room for.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(aby)), pItem == &date ? "20210304" : "050607890");
        CAny clBack;
        v->bGetValue(&clBack);
        CDateTimeBase clRead{};
        // The text in the slot is read back as a date-time. The half that was not stored comes
        // back as zero: hour 0 for the date item, year 0 for the time item.
        memcpy(&clRead, clBack.pbyGetZone(), sizeof clRead);
        if (pItem == &date) {
            EXPECT_EQ(clRead.nGetAnnee(), 2021);
            EXPECT_EQ(clRead.nGetJour(), 4);
            EXPECT_EQ(clRead.nGetHeure(), 0);
        } else {
            EXPECT_EQ(clRead.nGetAnnee(), 0);
            EXPECT_EQ(clRead.nGetMinute(), 6);
            EXPECT_EQ(clRead.nGetMilli(), 890);
        }
        // Resetting must give back the reference taken on the item by SetItemDesc. The count is
        // read while the variant itself is still alive, so its destructor can't hide a missed
        // release.
        v->ResetVariant();
        EXPECT_EQ(pItem->m_nRefs, 0);
    }
}

TEST_F(ConvertVariant, EqualityOfKindsAndNulls) {
    CVar a, b;
    a->InitTypeVariantAny(VG_I4, 0);
    b->InitTypeVariantAny(VG_I4, 0);
    a->SetNull();
    b->SetNull();
    // Two NULL values of the same type count as equal, through the member and the static function
    // alike.
    EXPECT_EQ(a->bEqualsNAVariant(b.p), 1);
    EXPECT_EQ(CNAVariant::g_bEqualsNAVariant(a.p, b.p), 1);

    const CAny cl = clInt(3);
    a->bSetValue(&cl, nullptr);
    // A value against a NULL is unequal. The static form also accepts null pointers, which the
    // member can't do for its own object: one null pointer is unequal to a variant, and two are
    // equal to each other.
    EXPECT_EQ(CNAVariant::g_bEqualsNAVariant(a.p, b.p), 0);
    EXPECT_EQ(CNAVariant::g_bEqualsNAVariant(a.p, nullptr), 0);
    EXPECT_EQ(CNAVariant::g_bEqualsNAVariant(nullptr, nullptr), 1);
    b->bSetValue(&cl, nullptr);
    EXPECT_EQ(a->bEqualsNAVariant(b.p), 1);
    EXPECT_EQ(a->nCmp(b.p), 0);

    // Unread values are never equal to each other, even with the same content.
    CVar c, d;
    c->InitTypeVariantAny(VG_I4, 0);
    d->InitTypeVariantAny(VG_I4, 0);
    c->bSetValue(&cl, nullptr);
    d->bSetValue(&cl, nullptr);
    // The kind is changed after the value has been stored, so the pair differs from the equal
    // variants above only by this mark. A variant still equals itself when unread, as the last
    // check of the group shows.
    c->_SetVarType(NA_VARTYPE_UNREAD);
    d->_SetVarType(NA_VARTYPE_UNREAD);
    c->pclGetValue()->SetType(VG_I4, 0);
    d->pclGetValue()->SetType(VG_I4, 0);
    EXPECT_EQ(c->bEqualsNAVariant(d.p), 0);
    EXPECT_EQ(c->bEqualsNAVariant(c.p), 1);

    // A bound value against a held one compares by content.
    int32_t nSlot = 3;
    CVar bound;
    bound->bInitTypeVariant(NA_VARTYPE_BOUND, reinterpret_cast<unsigned char*>(&nSlot), 4, VG_I4, nullptr);
    EXPECT_EQ(bound->bEqualsNAVariant(a.p), 1);
    // The slot is changed directly, without a call on the variant. The comparison must notice it,
    // so it has to read the bound buffer at that moment and not rely on a value taken earlier.
    nSlot = 4;
    EXPECT_EQ(bound->bEqualsNAVariant(a.p), 0);
}

TEST_F(ConvertVariant, CopiesKeepKindsAndValues) {
    CFakeItem item{L"N", NA_IT_I4, 0, 4, 0};
    CVar source;
    source->InitTypeVariantAny(VG_I4, 0);
    source->SetItemDesc(&item, nullptr);
    const CAny cl = clInt(99);
    source->bSetValue(&cl, nullptr);
    CVar copy;
    ASSERT_EQ(copy->bCopyVariant(source.p, nullptr), 1);
    EXPECT_EQ(copy->eGetVarType(), NA_VARTYPE_VALUE);
    EXPECT_EQ(nIntOf(*copy), 99);
    // The copy refers to the same item object and doesn't duplicate it. It therefore holds a
    // reference of its own, which is why it is reset below before the count is checked.
    EXPECT_EQ(copy->piGetHostItem(), &item);

    // An unread source gives an unread copy marked NULL.
    source->_SetVarType(NA_VARTYPE_UNREAD);
    source->pclGetValue()->SetType(VG_DSTRA, 0);
    CVar unread;
    unread->bCopyVariant(source.p, nullptr);
    EXPECT_EQ(unread->eGetVarType(), NA_VARTYPE_UNREAD);
    EXPECT_EQ(unread->bIsNull(), 1);

    // An owned buffer is copied into an owned buffer of the same capacity.
    CVar owned;
    // Capacity 8 is deliberately larger than the text. A copy sized from "abc" would fail the
    // capacity check below.
    ASSERT_EQ(owned->bInitTypeVariantBuffer(VG_DSTRA, 8, nullptr), 1);
    owned->bSetValue("abc", 3, nullptr);
    CVar ownedCopy;
    ownedCopy->bCopyVariant(owned.p, nullptr);
    EXPECT_EQ(ownedCopy->eGetVarType(), NA_VARTYPE_OWNED);
    EXPECT_EQ(ownedCopy->nGetCapacity(), 8u);
    EXPECT_STREQ(static_cast<const char*>(ownedCopy->pGetData()), "abc");
    // The buffers must be distinct: each variant owns its own, and sharing one would let a change
    // or a release in one variant affect the other.
    EXPECT_NE(ownedCopy->pGetData(), owned->pGetData());

    // Copying nothing makes the value NULL.
    copy->bCopyVariant(nullptr, nullptr);
    EXPECT_EQ(copy->bIsNull(), 1);
    source->ResetVariant();
    copy->ResetVariant();
    // The zero is expected while the variant named unread is still alive and has not been reset,
    // so an unread copy must keep no reference to the source's item.
    EXPECT_EQ(item.m_nRefs, 0);
}

// A copy taken again in a variant that holds an earlier copy leaves what a new variant given the
// copy leaves; anything else held is left alone for the full road.
TEST_F(ConvertVariant, CopyTakenAgainLeavesTheStateOfANewCopy) {
    CFakeItem item{L"N", NA_IT_I4, 0, 4, 0};
    CFakeItem other{L"M", NA_IT_I4, 0, 4, 0};
    CFakeItem wide{L"L", NA_IT_I8, 0, 8, 0};
    // Each kind of source differs from the first copy in one respect. Just a new value or a NULL,
    // with the same type and item, can be retaken; another item, no item, another type or an
    // unread source must be declined.
    enum ESource { SAME, NULL_VALUE, OTHER_ITEM, NO_ITEM, OTHER_TYPE, UNREAD };
    struct {
        ESource eSource;
        // The answer expected from bRetakeCopy.
        bool bTaken;
    } const aCas[] = {
        {SAME, true},     {NULL_VALUE, true},  {OTHER_ITEM, false},
        {NO_ITEM, false}, {OTHER_TYPE, false}, {UNREAD, false},
    };
    for (const auto& c : aCas) {
        SCOPED_TRACE(static_cast<int>(c.eSource));
        CVar first;
        first->InitTypeVariantAny(VG_I4, 4);
        first->SetItemDesc(&item, nullptr);
        const CAny cl7 = clInt(7);
        first->bSetValue(&cl7, nullptr);
        // The variant the earlier copy went into, then marked and given a server form since.
        CVar held;
        ASSERT_EQ(held->bCopyVariant(first.p, nullptr), 1);
        // The marker 3 here and the length 9 set below are recognisable leftovers. A retaken copy
        // must lose both, and a declined one must still show both.
        held->SetChangeMarker(3);
        ASSERT_EQ(held->bInitBufferDB(nullptr), 1);
        *held->pnGetDBLengthIndicator() = 9;

        CVar source;
        const bool bWide = c.eSource == OTHER_TYPE;
        source->InitTypeVariantAny(bWide ? VG_I8 : VG_I4, bWide ? 8 : 4);
        // OTHER_ITEM has the same type and size as the first item, so the different item object
        // alone must be enough to decline.
        CFakeItem* pclItem = c.eSource == OTHER_ITEM ? &other : c.eSource == NO_ITEM ? nullptr : &item;
        source->SetItemDesc(bWide ? &wide : pclItem, nullptr);
        // The new value is 8 where the earlier copy held 7, so a stale value can't pass. The wide
        // case needs a 64-bit 8 to match its VG_I8 variant.
        const CAny clValue = c.eSource == NULL_VALUE ? clNull(VG_I4)
                             : bWide                 ? clFixed(VG_I8, int64_t{8})
                                                     : clInt(8);
        source->bSetValue(&clValue, nullptr);
        // Marked last, since the value has to be stored before the source is made unread.
        if (c.eSource == UNREAD) source->_SetVarType(NA_VARTYPE_UNREAD);

        // Serves as the reference: an untyped variant given the copy by the full road. The checks
        // below compare held with it instead of repeating expected values.
        CVar fresh;
        fresh->InitTypeVariantAny(VG_VIDE, 0);
        ASSERT_EQ(fresh->bCopyVariant(source.p, nullptr), 1);
        ASSERT_EQ(held->bRetakeCopy(source.p), c.bTaken);
        // Declining must come before anything is altered. The marker and the length indicator are
        // read to show it, and the remaining checks are skipped because held still contains the
        // earlier copy.
        if (!c.bTaken) {
            EXPECT_EQ(held->nGetChangeMarker(), 3);
            EXPECT_EQ(*held->pnGetDBLengthIndicator(), 9u);
            continue;
        }
        EXPECT_EQ(held->eGetVarType(), fresh->eGetVarType());
        EXPECT_EQ(held->wGetVGType(), fresh->wGetVGType());
        EXPECT_EQ(held->bIsNull(), fresh->bIsNull());
        EXPECT_EQ(CNAVariant::g_bEqualsNAVariant(held.p, fresh.p), 1);
        // A NULL has no integer worth reading, so the content is checked just for the row that
        // carries the 8.
        if (!fresh->bIsNull()) {
            EXPECT_EQ(nIntOf(*held), 8);
        }
        EXPECT_EQ(held->nGetCapacity(), fresh->nGetCapacity());
        EXPECT_EQ(held->vnGetSize(), fresh->vnGetSize());
        EXPECT_EQ(held->pbyGetDataPtr(), nullptr);
        EXPECT_EQ(held->piGetHostItem(), fresh->piGetHostItem());
        EXPECT_EQ(held->piGetDatabaseItem(), fresh->piGetDatabaseItem());
        EXPECT_EQ(held->nGetChangeMarker(), fresh->nGetChangeMarker());
        EXPECT_EQ(held->nGetDBFormState(), fresh->nGetDBFormState());
        EXPECT_EQ(*held->pnGetDBLengthIndicator(), *fresh->pnGetDBLengthIndicator());
        // The server form is made again from the value copied, not kept from the earlier one.
        unsigned char* apbyDB[2] = {};
        uint64_t anDB[2] = {};
        uint64_t* apnIndicator[2] = {};
        // Index 0 is held and index 1 is fresh. The call returns the bytes, their size and the
        // length indicator through its three pointers.
        ASSERT_EQ(held->bGetBufferDB(&apbyDB[0], &anDB[0], &apnIndicator[0], nullptr), 1);
        ASSERT_EQ(fresh->bGetBufferDB(&apbyDB[1], &anDB[1], &apnIndicator[1], nullptr), 1);
        // This stops the test on a difference, because the memcmp below uses one size for both
        // buffers.
        ASSERT_EQ(anDB[0], anDB[1]);
        // A NULL may have no bytes to compare. Its indicator is still checked afterwards.
        if (anDB[0] != 0 && apbyDB[0] != nullptr && apbyDB[1] != nullptr) {
            EXPECT_EQ(memcmp(apbyDB[0], apbyDB[1], static_cast<size_t>(anDB[0])), 0);
        }
        EXPECT_EQ(*apnIndicator[0], *apnIndicator[1]);
    }
    // The variants of every round were destroyed at the end of the loop body, so a count above
    // zero here means a copy or a retake took a reference without returning it.
    EXPECT_EQ(item.m_nRefs, 0);
    EXPECT_EQ(other.m_nRefs, 0);
    EXPECT_EQ(wide.m_nRefs, 0);
}

TEST_F(ConvertVariant, RecordTransferCleansTextSlotsAndSetsTheDefinedFlag) {
    CFakeItem host{L"T", NA_IT_TEXTE, 0, 8, 0};
    CFakeItem db{L"T", NA_IT_TEXTE, 0, 8, 0};
    CFakeSource source{{&host}, 8, 1};
    CNAKQRecord record;
    ASSERT_EQ(record.bInit(&source, CNAKQRecord::INIT_ZERO), 1);
    // The slot is memory inside the record, so the variant bound to it below works on the record's
    // own bytes. The record is declared first and therefore outlives the variant.
    unsigned char* pbySlot = record.pbyGetItemValue(&host, 0);
    // Eight bytes with a terminator in third place and leftovers behind it. The transfer must keep
    // "ab" and zero the five bytes after the terminator.
    memcpy(pbySlot, "ab\0xyz!!", 8);
    CVar v;
    v->bInitTypeVariant(NA_VARTYPE_BOUND, pbySlot, 8, VG_DSTRA, nullptr);
    v->SetItemDesc(&host, &db);
    ASSERT_EQ(v->bInitBufferDB(nullptr), 1);
    // The bytes were put in the slot without going through the variant, so its value is marked as
    // not NULL by hand. The NULL state is what the defined flag follows, as the second transfer
    // shows.
    v->pclGetValue()->SetNull(false);
    EXPECT_EQ(v->bConvertDataToKQ(&record, nullptr), 1);
    EXPECT_EQ(Bytes(pbySlot, 8), (std::vector<unsigned char>{'a', 'b', 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(record.bItemValueDefined(&host, 0), 1);
    v->SetNull();
    v->bConvertDataToKQ(&record, nullptr);
    // The same item goes from defined to undefined, so the transfer must clear the flag as well as
    // set it.
    EXPECT_EQ(record.bItemValueDefined(&host, 0), 0);
    v->ResetVariant();
}

// --- Server text ---------------------------------------------------------------------------------

TEST_F(ConvertVariant, ServerTextIntoNumbersAndBooleans) {
    CVar v;
    v->InitTypeVariantAny(VG_I4, 0);
    // The arguments are the text, its length in bytes, the code page it is written in (65001 is
    // UTF-8) and an optional error.
    ASSERT_EQ(v->bSetValueDB("-42", 3, 65001, nullptr), 1);
    EXPECT_EQ(nIntOf(*v), -42);
    // An empty text gives an empty value that is not NULL.
    v->SetNull();
    // The variant was made NULL just before, so storing the empty text must itself clear that
    // state and leave 0.
    ASSERT_EQ(v->bSetValueDB("", 0, 65001, nullptr), 1);
    EXPECT_EQ(v->bIsNull(), 0);
    EXPECT_EQ(nIntOf(*v), 0);

    int16_t nSlot = 0;
    CVar bound;
    bound->bInitTypeVariant(NA_VARTYPE_BOUND, reinterpret_cast<unsigned char*>(&nSlot), 2, VG_I2, nullptr);
    bound->bSetValueDB("321", 3, 65001, nullptr);
    EXPECT_EQ(nSlot, 321);

    struct Case {
        const char* psz;
        bool b;
    };
    // "FALSE" shows that capitals are recognised too. Each text goes through both the narrow and
    // the wide overload, which must agree.
    const Case aCases[] = {{"t", true},  {"1", true},  {"yes", true},   {"", false},
                           {"0", false}, {"f", false}, {"FALSE", false}};
    for (const Case& c : aCases) {
        EXPECT_EQ(CNAConvertVariant::s_bTextToBool(c.psz), c.b) << c.psz;
        // Widening char by char is correct here because the texts are plain ASCII.
        const std::wstring s(c.psz, c.psz + strlen(c.psz));
        EXPECT_EQ(CNAConvertVariant::s_bTextToBool(s.c_str()), c.b) << c.psz;
    }
    unsigned char byBool = 0x55;
    CVar vBool;
    vBool->bInitTypeVariant(NA_VARTYPE_BOUND, &byBool, 1, VG_BOOL, nullptr);
    vBool->bSetValueDB("0", 1, 65001, nullptr);
    EXPECT_EQ(byBool, 0);
}

TEST_F(ConvertVariant, ServerTextIsReencodedForTheRuntimesCodePage) {
    const char* pszE = "\xC3\xA9";
    tavrin::pclGetInfoLocale()->SetCurrent(0, 1252, 1036);
    CVar v;
    v->InitTypeVariantAny(VG_DSTRA, 0);
    v->bSetValueDB(pszE, 2, 65001, nullptr);
    // The two UTF-8 bytes C3 A9 are one character, which code page 1252 writes as the single byte
    // E9. The size counts the bytes stored, not those received.
    EXPECT_EQ(v->nGetUtilDataSize(), 1u);
    EXPECT_EQ(static_cast<const unsigned char*>(v->pGetData())[0], 0xE9);

    unsigned char aby[6] = {};
    CVar bound;
    bound->bInitTypeVariant(NA_VARTYPE_BOUND, aby, sizeof aby, VG_DSTRA, nullptr);
    bound->bSetValueDB(pszE, 2, 65001, nullptr);
    EXPECT_EQ(Bytes(aby, 6), (std::vector<unsigned char>{0xE9, 0, 0, 0, 0, 0}));

    // The same variant and the same text, now with UTF-8 as the runtime's code page: both bytes
    // are kept. The target code page is thus looked up when the value is set, not when the variant
    // is made.
    tavrin::pclGetInfoLocale()->SetCurrent(127, 65001, 1036);
    v->bSetValueDB(pszE, 2, 65001, nullptr);
    EXPECT_EQ(v->nGetUtilDataSize(), 2u);

    // Into wide storage: UTF-16 units.
    unsigned char abyW[8];
    memset(abyW, 0x77, sizeof abyW);
    CVar wide;
    wide->bInitTypeVariant(NA_VARTYPE_BOUND, abyW, sizeof abyW, VG_DSTRW, nullptr);
    wide->bSetValueDB("a\xC3\xA9zz", 5, 65001, nullptr);
    EXPECT_EQ(Bytes(abyW, 8), (std::vector<unsigned char>{'a', 0, 0xE9, 0, 'z', 0, 0, 0}));
}

// A one-character slot has no room for a text beside a terminator: from a UTF-8 server it takes the
// first character's byte in the runtime's code page.
TEST_F(ConvertVariant, ServerTextIntoACharacterSlotOfAnEightBitCodePage) {
    tavrin::pclGetInfoLocale()->SetCurrent(0, 1252, 1036);
    struct {
        const char* pszText;
        unsigned char byExpected;
    } const aCases[] = {
        {"a", 'a'}, {"\xC3\xA9", 0xE9}, {"\xE2\x82\xAC", 0x80}, {"ab", 'a'}, {"\xC3\xBCx", 0xFC},
    };
    for (const auto& c : aCases) {
        // 0x77 is not among the expected bytes, so a slot left untouched fails the check.
        unsigned char by = 0x77;
        CVar v;
        v->bInitTypeVariant(NA_VARTYPE_BOUND, &by, 1, VG_CARA, nullptr);
        CNAError clError;
        EXPECT_EQ(v->bSetValueDB(c.pszText, strlen(c.pszText), 65001, &clError), 1) << c.pszText;
        EXPECT_EQ(by, c.byExpected) << c.pszText;
    }
}

// A server text held in a binary slot (a point, a box...) keeps all its bytes behind their length, or
// is the conversion error naming the item and the text with the slot as it was: never a value cut.
TEST_F(ConvertVariant, ServerTextsIntoBinarySlotsAreKeptWholeOrRefused) {
    // This text is 36 bytes long and needs two more for its length, so 38 is the smallest slot
    // that holds it and 37 is already refused. "(1,2)" likewise needs 5 + 2 = 7.
    const char* const pszBox = "(700,Infinity),(-Infinity,-Infinity)";
    const struct {
        const char* pszText;
        size_t nSize;
        bool bFits;
    } aCases[] = {
        {pszBox, 38, true},  {pszBox, 37, false}, {pszBox, 36, false}, {"(1,2)", 7, true},
        {"(1,2)", 6, false}, {"1", 2, false},     {"1", 1, false},     {"\x01\x02", 4, true},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(::testing::Message() << c.pszText << " into " << c.nSize << " bytes");
        CFakeItem item{L"Contour", NA_IT_BINAIRE, 0, static_cast<int>(c.nSize), 0};
        item.m_sSourceName = L"Parcelle";
        // Four guard bytes follow the slot. Comparing the whole vector afterwards catches a write
        // beyond the slot as well as a wrong one inside it.
        std::vector<unsigned char> aby(c.nSize + 4, 0x77);
        CVar v;
        v->bInitTypeVariant(NA_VARTYPE_BOUND, aby.data(), c.nSize, VG_BIN, nullptr);
        v->SetItemDesc(&item, nullptr);
        CNAError clError;
        // strlen is enough because none of the texts contains a zero byte.
        const size_t n = strlen(c.pszText);
        const int bResult = v->bSetValueDB(c.pszText, n, 65001, &clError);
        if (c.bFits) {
            EXPECT_EQ(bResult, 1) << clError.StringDump().pszGet();
            // The length's two bytes, the text, zeros to the slot's end, the guard bytes after it.
            std::vector<unsigned char> abyExpected;
            // The length is stored low byte first. The longest text here is 36 bytes, so the
            // second length byte is 0.
            abyExpected.push_back(static_cast<unsigned char>(n));
            abyExpected.push_back(0);
            for (size_t i = 0; i < n; ++i) abyExpected.push_back(static_cast<unsigned char>(c.pszText[i]));
            while (abyExpected.size() < c.nSize) abyExpected.push_back(0);
            while (abyExpected.size() < c.nSize + 4) abyExpected.push_back(0x77);
            EXPECT_EQ(aby, abyExpected);
        } else {
            EXPECT_EQ(bResult, 0);
            EXPECT_EQ(clError.nGetUserErrorCode(), 53u);
            const std::wstring sDump = clError.StringDump().pszGet();
            EXPECT_NE(sDump.find(std::wstring(c.pszText, c.pszText + n)), std::wstring::npos) << sDump;
            // The name must come from the item description given to the variant, as the text and
            // the buffer carry no name.
            EXPECT_STREQ(clError.pszGetItemName(), L"Contour") << sDump;
            EXPECT_EQ(aby, std::vector<unsigned char>(c.nSize + 4, 0x77));
        }
        v->ResetVariant();
    }
}

// Server date and time texts into a bound slot of each date and time item.
struct STDateCase {
    const char* pszText;
    eNA_ITEMTYPE eItem;
    // For date and time texts the size includes the terminator: 9 bytes for eight digits. A
    // date-time slot holds the 8 bytes of the structure instead.
    int nSize;
    const char* pszExpected;  // the slot's text; for date-time items "Y-M-D h:m:s.ms"
};

// Reads a whole CDateTimeBase from the slot, so it suits date-time items only. Numbers are printed
// without padding and the last one is a count of milliseconds: ".5" in a server text appears here
// as ".500", and midnight as "0:0:0.0".
std::string sDateTimeOf(const unsigned char* pby) {
    CDateTimeBase cl{};
    memcpy(&cl, pby, sizeof cl);
    char sz[64];
    snprintf(sz, sizeof sz, "%d-%d-%d %d:%d:%d.%d", cl.nGetAnnee(), cl.nGetMois(), cl.nGetJour(),
             cl.nGetHeure(), cl.nGetMinute(), cl.nGetSeconde(), cl.nGetMilli());
    return sz;
}

TEST_F(ConvertVariant, ServerDateAndTimeTexts) {
    // Parts a text lacks become zero, except that a time alone leaves a date item empty. Digits
    // beyond the millisecond are cut, so .1234 gives 123. A zone such as +02 is dropped without
    // shifting the hour. A 5-byte time slot has room for "1234" alone, and infinity in a 9-byte
    // one loses its last digit: "23595999". The infinities become the last and first moments of
    // years 9999 and 1.
    const STDateCase aCases[] = {
        {"2020-01-31", NA_IT_DATE8, 9, "20200131"},
        {"2020-01-31", NA_IT_HEURE, 10, "000000000"},
        {"2020-01-31", NA_IT_DATETIME, 8, "2020-1-31 0:0:0.0"},
        {"2020-01-31 12:34:56.5", NA_IT_DATETIME, 8, "2020-1-31 12:34:56.500"},
        {"2020-01-31 12:34:56.5", NA_IT_HEURE, 10, "123456500"},
        {"2020-01-31 12:34:56.25", NA_IT_HEURE, 10, "123456250"},
        {"2020-01-31 12:34:56.1234", NA_IT_DATETIME, 8, "2020-1-31 12:34:56.123"},
        {"2020-01-31 12:34:56.123456", NA_IT_DATE8, 9, "20200131"},
        {"12:34", NA_IT_DATETIME, 8, "0-0-0 12:34:0.0"},
        {"12:34", NA_IT_HEURE, 10, "123400000"},
        {"12:34:56.78", NA_IT_HEURE, 10, "123456780"},
        {"12:34:56", NA_IT_HEURE, 5, "1234"},
        {"20200131", NA_IT_DATE8, 9, "20200131"},
        {"20200131 01:02:03", NA_IT_DATETIME, 8, "2020-1-31 1:2:3.0"},
        {"12:34", NA_IT_DATE8, 9, ""},
        {"2024-05-01 10:20:30.123456+02", NA_IT_DATETIME, 8, "2024-5-1 10:20:30.123"},
        {"10:20:30+02", NA_IT_HEURE, 10, "102030000"},
        {"infinity", NA_IT_DATETIME, 8, "9999-12-31 23:59:59.999"},
        {"-infinity", NA_IT_DATETIME, 8, "1-1-1 0:0:0.0"},
        {"infinity", NA_IT_DATE8, 9, "99991231"},
        {"-infinity", NA_IT_DATE8, 9, "00010101"},
        {"infinity", NA_IT_HEURE, 9, "23595999"},
    };
    for (const STDateCase& c : aCases) {
        CFakeItem item{L"D", c.eItem, 0, c.nSize, 0};
        unsigned char aby[16];
        // The buffer is longer than the largest slot, 10 bytes, so the byte at index nSize exists
        // and acts as the guard checked below.
        memset(aby, 0x77, sizeof aby);
        CVar v;
        // The slot's type is derived from the item's, so the two agree in each row.
        const uint16_t wType = ConverteItemToVGType(c.eItem, 0);
        v->bInitTypeVariant(NA_VARTYPE_BOUND, aby, static_cast<uint64_t>(c.nSize), wType, nullptr);
        v->SetItemDesc(&item, nullptr);
        ASSERT_EQ(v->bSetValueDB(c.pszText, strlen(c.pszText), 65001, nullptr), 1) << c.pszText;
        // A date-time slot contains a structure and is formatted first. The others contain text,
        // read with strnlen so that the scan stays within the slot if no terminator was written.
        if (c.eItem == NA_IT_DATETIME)
            EXPECT_EQ(sDateTimeOf(aby), c.pszExpected) << c.pszText;
        else
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(aby),
                                  strnlen(reinterpret_cast<const char*>(aby), static_cast<size_t>(c.nSize))),
                      c.pszExpected)
                << c.pszText;
        EXPECT_EQ(aby[c.nSize], 0x77) << "nothing written past the slot: " << c.pszText;
        v->ResetVariant();
    }
}

// A text the slot cannot hold is the conversion error with the text, and the slot keeps its value.
TEST_F(ConvertVariant, ServerTextsThatAreNoValueAreRefused) {
    // Rows without a server value use the default, NA_SV_PLAIN. That matters for infinity: a plain
    // date-time accepts it in the previous test, and the interval mark alone turns it into a
    // refusal. "12abc" shows that a number followed by other characters is refused as a whole.
    const struct {
        const char* pszText;
        eNA_ITEMTYPE eItem;
        uint16_t wType;
        eNA_SERVERVALUE eServerValue = NA_SV_PLAIN;
    } aCases[] = {
        {"2020013", NA_IT_DATE8, VG_DATEA},
        {"2020/01/31", NA_IT_DATE8, VG_DATEA},
        {"0044-03-15 BC", NA_IT_DATE8, VG_DATEA},
        // A duration counts from zero: an infinite one has no count to hold.
        {"infinity", NA_IT_DATETIME, VG_DATETIME, NA_SV_INTERVAL},
        {"-infinity", NA_IT_DATETIME, VG_DATETIME, NA_SV_INTERVAL},
        {"-1 days", NA_IT_DATETIME, VG_DATETIME},
        {"abc", NA_IT_I4, VG_I4},
        {"12abc", NA_IT_I4, VG_I4},
        {"NaN", NA_IT_I8, VG_I8},
        {"$1,234", NA_IT_MONETAIRE, VG_CY},
    };
    for (const auto& c : aCases) {
        CFakeItem item{L"D", c.eItem, 0, 10, 0};
        unsigned char aby[16];
        memset(aby, 0x77, sizeof aby);
        CVar v;
        v->bInitTypeVariant(NA_VARTYPE_BOUND, aby, 10, c.wType, nullptr);
        // Only the interval rows need a database description, because that is where the server's
        // kind of value is recorded. The other rows pass null for it.
        CNAItemDescription* pclDatabase = nullptr;
        if (c.eServerValue != NA_SV_PLAIN) {
            pclDatabase = new CNAItemDescription;
            // The test holds its own reference, so the description outlives ResetVariant. The
            // nRelease at the end of the round gives it up.
            pclDatabase->AddRef();
            pclDatabase->bInit(L"D", L"", L"D", 1, 8, c.eItem, 0, -1, 0, 0, 0, nullptr, nullptr);
            pclDatabase->SetServerValue(c.eServerValue);
        }
        v->SetItemDesc(&item, pclDatabase);
        CNAError clError;
        EXPECT_EQ(v->bSetValueDB(c.pszText, strlen(c.pszText), 65001, &clError), 0) << c.pszText;
        EXPECT_EQ(clError.nGetUserErrorCode(), 53u) << c.pszText;
        const std::wstring sText(c.pszText, c.pszText + strlen(c.pszText));
        EXPECT_NE(std::wstring(clError.StringDump().pszGet()).find(sText), std::wstring::npos) << c.pszText;
        // The first byte is enough to detect a value, since numbers and texts alike are written
        // from the start of the slot.
        EXPECT_EQ(aby[0], 0x77) << "slot changed: " << c.pszText;
        v->ResetVariant();
        if (pclDatabase != nullptr) pclDatabase->nRelease();
    }
    // The server's money in the C locale reads; so does a real's exponent.
    unsigned char abyMoney[10] = {};
    CVar money;
    money->bInitTypeVariant(NA_VARTYPE_BOUND, abyMoney, sizeof abyMoney, VG_CY, nullptr);
    // The sign stands before the currency symbol and the comma groups thousands. Both symbol and
    // comma disappear, and the value read back as text is -1234.56.
    ASSERT_EQ(money->bSetValueDB("-$1,234.56", 10, 65001, nullptr), 1);
    CAny clMoney;
    money->bGetValue(&clMoney);
    ASSERT_EQ(clMoney.__nCastTo(VG_DSTRW, nullptr, 1), VG_OK);
    const wchar_t* pszMoney = nullptr;
    clMoney->nGetPCWSTR(&pszMoney);
    EXPECT_EQ(std::wstring(pszMoney != nullptr ? pszMoney : L""), L"-1234.56");
    double d = 0;
    CVar real;
    real->bInitTypeVariant(NA_VARTYPE_BOUND, reinterpret_cast<unsigned char*>(&d), sizeof d, VG_R8, nullptr);
    ASSERT_EQ(real->bSetValueDB("1.5e+20", 7, 65001, nullptr), 1);
    EXPECT_EQ(d, 1.5e20);
}

// A decimal given to the slot it is bound to and read back, at the slot width of the item's precision,
// a larger one and a narrower one: the value read is the value given at the item's scale; one wider
// than the slot is the conversion error, the slot unchanged.
TEST_F(ConvertVariant, DecimalsBoundToSlotsOfEveryWidth) {
    // At two decimals a 2-byte slot counts hundredths as a signed 16-bit number: -327.68 is -32768
    // and fits, while 327.68 is 32768, one too many. 100000000 is refused for its nine integer
    // digits against eight, although 10000000000 hundredths would fit in five bytes. 1.005 is
    // rounded to 1.01, not cut to 1.00.
    const struct {
        int nIntegerPart;
        int nDecimalPart;
        int nSize;
        const char* pszValue;
        const char* pszRead;  // null: refused
    } aCases[] = {
        {8, 2, 5, "-99999999.99", "-99999999.99"},
        {8, 2, 5, "99999999.99", "99999999.99"},
        {8, 2, 18, "-99999999.99", "-99999999.99"},
        {8, 2, 18, "1.005", "1.01"},
        {8, 2, 2, "-327.68", "-327.68"},
        {8, 2, 2, "327.68", nullptr},
        {8, 2, 5, "100000000", nullptr},
        {36, 2, 16, "-999999999999999999999999999999999999.99", "-999999999999999999999999999999999999.99"},
        {0, 38, 16, "0.00000000000000000000000000000000000001", "0.00000000000000000000000000000000000001"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.pszValue << " into (" << c.nIntegerPart << "," << c.nDecimalPart
                                        << ") of " << c.nSize << " bytes");
        CFakeItem item{L"D", NA_IT_DECIMAL, 0, c.nSize, 0};
        item.m_nIntegerPart = c.nIntegerPart;
        item.m_nDecimalPart = c.nDecimalPart;
        // The widest slot is 18 bytes, so 24 leaves room for the guard byte read after it.
        unsigned char aby[24];
        memset(aby, 0x77, sizeof aby);
        CVar v;
        v->bInitTypeVariant(NA_VARTYPE_BOUND, aby, static_cast<uint64_t>(c.nSize), VG_DECIMAL, nullptr);
        v->SetItemDesc(&item, nullptr);
        CAny clValue = clTextA(c.pszValue);
        // The text becomes a decimal before it is offered, so bSetValue receives the full value
        // and the item's scale and the slot's width are applied to it there or on reading, not
        // while parsing the text.
        ASSERT_EQ(clValue.__nCastTo(VG_DECIMAL, nullptr, 1), VG_OK);
        CNAError clError;
        const int bSet = v->bSetValue(&clValue, &clError);
        if (c.pszRead == nullptr) {
            EXPECT_EQ(bSet, 0);
            EXPECT_EQ(clError.nGetUserErrorCode(), 53u);
            EXPECT_EQ(aby[0], 0x77);
            // A refused row has no value to read back.
            continue;
        }
        ASSERT_EQ(bSet, 1) << clError.StringDump().pszGet();
        EXPECT_EQ(aby[c.nSize], 0x77) << "nothing written past the slot";
        CAny clBack;
        ASSERT_EQ(v->bGetValue(&clBack), 1);
        // The result is compared as text, because a floating-point comparison couldn't tell
        // 38-digit values apart.
        ASSERT_EQ(clBack.__nCastTo(VG_PSTRA, nullptr, 1), VG_OK);
        const char* psz = nullptr;
        clBack->nGetPCASTR(&psz);
        EXPECT_STREQ(psz, c.pszRead);
    }
}

TEST_F(ConvertVariant, WideServerTextAndNulls) {
    CVar v;
    v->InitTypeVariantAny(VG_I8, 0);
    // The largest uint64_t, written as -1, means that the text ends at its terminator.
    v->bSetValueFromDB(L"123", static_cast<uint64_t>(-1), nullptr);
    int64_t n = 0;
    memcpy(&n, v->pGetData(), sizeof n);
    EXPECT_EQ(n, 123);
    // A null text is the server's NULL. It differs from the empty text, which gives a value that
    // is not NULL.
    v->bSetValueFromDB(nullptr, 0, nullptr);
    EXPECT_EQ(v->bIsNull(), 1);

    unsigned char aby[6];
    memset(aby, 0x77, sizeof aby);
    CVar w;
    w->bInitTypeVariant(NA_VARTYPE_BOUND, aby, sizeof aby, VG_DSTRW, nullptr);
    w->bSetValueFromDB(L"\U0001F600xyz", static_cast<uint64_t>(-1), nullptr);
    // At most capacity / 2 - 1 units: the pair and nothing more.
    EXPECT_EQ(Bytes(aby, 6), (std::vector<unsigned char>{0x3D, 0xD8, 0x00, 0xDE, 0, 0}));
    CAny clBack;
    w->bGetValue(&clBack);
    const wchar_t* psz = nullptr;
    clBack->nGetPCWSTR(&psz);
    EXPECT_EQ(std::wstring(psz), L"\U0001F600");
}

TEST_F(ConvertVariant, DurationFromTextGoesThroughAnInteger) {
    CVar v;
    v->InitTypeVariantAny(VG_DUREE, 0);
    const CAny cl = clTextA("1500");
    EXPECT_EQ(v->bSetValue(&cl, nullptr), 1);
    // A duration is held as a 64-bit count, so eight bytes are read, where nIntOf would take four.
    int64_t n = 0;
    memcpy(&n, v->pGetData(), sizeof n);
    EXPECT_EQ(n, 1500);
}

}  // namespace

namespace {

TEST_F(ConvertVariant, SystemTimeIntoATextItemTakesTheItemsForm) {
    SYSTEMTIME st{};
    st.wYear = 2022;
    st.wMonth = 11;
    st.wDay = 5;
    st.wHour = 13;
    st.wMinute = 7;
    st.wSecond = 9;
    st.wMilliseconds = 456;
    struct Case {
        int nSize;
        const char* pszText;
    };
    // The item's size selects the form. Sizes 5, 7, 9 and 10 give the time with one byte left for
    // the terminator, and 9 cuts 456 milliseconds to the hundredths 45. Size 20 gives date and
    // time in fourteen digits, without milliseconds.
    const Case aCases[] = {
        {5, "1307"}, {7, "130709"}, {9, "13070945"}, {10, "130709456"}, {20, "20221105130709"}};
    for (const Case& c : aCases) {
        CFakeItem item{L"T", NA_IT_TEXTE, 0, c.nSize, 0};
        CVar v;
        v->InitTypeVariantAny(VG_DSTRA, 0);
        // The item has to be set before the value, since its size decides how the time is written.
        v->SetItemDesc(&item, nullptr);
        ASSERT_EQ(v->bSetValue(&st, nullptr), 1);
        EXPECT_STREQ(static_cast<const char*>(v->pGetData()), c.pszText) << c.nSize;
        v->ResetVariant();
    }
    // Any other item takes it as a date-time.
    CVar dt;
    dt->InitTypeVariantAny(VG_DATETIME, 0);
    dt->bSetValue(&st, nullptr);
    CDateTimeBase cl{};
    memcpy(&cl, dt->pGetData(), sizeof cl);
    EXPECT_EQ(cl.nGetAnnee(), 2022);
    // Unlike the 20-byte text, the date-time form keeps the milliseconds.
    EXPECT_EQ(cl.nGetMilli(), 456);
}

}  // namespace
