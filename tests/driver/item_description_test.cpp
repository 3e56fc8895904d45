// Item descriptions: initialisation rules, sizes, key flags, type rules and life cycle.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/item_description.h"
#include "interfaces/vm_enumeration.h"
#include "statement/item_type.h"
#include "values/any_helpers.h"

namespace {

// An item held by the test as the runtime would hold it.
struct CItemRef {
    CNAItemDescription* pcl;
    // A new item has no external reference, so this makes the count 1. The tests below rely on
    // that starting value.
    CItemRef() : pcl(new CNAItemDescription) { pcl->ExternalAddRef(); }
    // Normally the last reference, so the item ends with its holder unless an internal count, such
    // as a composite key's, still keeps it.
    ~CItemRef() { pcl->nExternalRelease(); }
    // A copy would release the same reference a second time.
    CItemRef(const CItemRef&) = delete;
    CItemRef& operator=(const CItemRef&) = delete;
    CNAItemDescription* operator->() const { return pcl; }
};

// Fills in the arguments most cases share. ASSERT_EQ in a helper leaves only the helper, so a
// failed initialisation is reported but the calling test goes on.
void Init(CNAItemDescription* pcl, eNA_ITEMTYPE eType, unsigned nSize, unsigned nDimension = 1,
          unsigned short wKeyFlags = 0, int nIntegerPart = 0, int nDecimalPart = 0,
          const wchar_t* pszName = L"r") {
    // The argument before the flags is 0 for a key and -1 for an item that is none, which follows
    // from whether any flag was given.
    ASSERT_EQ(pcl->bInit(pszName, L"T", pszName, nDimension, nSize, eType, 0, wKeyFlags ? 0 : -1, wKeyFlags,
                         nIntegerPart, nDecimalPart, nullptr, nullptr),
              1);
}

// Counts references and does not delete itself at 0, so a test can keep it on the stack and read
// from the count whether an item still holds it.
class CEnumerationCompte final : public IEnumerationVM {
public:
    void AddRef() override { ++m_nRefs; }
    void Release() override { --m_nRefs; }
    bool bValeurVersOctets(const CAny*, void*, CXError*) override { return false; }
    bool bOctetsVersValeur(const void*, CAny*, CXError*) override { return false; }
    int m_nRefs = 0;
};

TEST(ItemDescription, InitialisationRules) {
    {
        CItemRef cl;
        // An item without a type becomes a text of size 1, and the 40 given is ignored.
        Init(cl.pcl, NA_IT_EMPTY, 40);
        EXPECT_EQ(cl->eNAGetItemType(), NA_IT_TEXTE);
        EXPECT_EQ(cl->nGetItemSize(), 1);
    }
    {
        CItemRef cl;
        // 40 + 2 = 42 digits, beyond the 38 for which s_nGetBytesForPrecision still gives a size,
        // so the item falls back to an 8-byte real.
        Init(cl.pcl, NA_IT_DECIMAL, 9, 1, 0, 40, 2);
        EXPECT_EQ(cl->eNAGetItemType(), NA_IT_R8);
        EXPECT_EQ(cl->nGetItemSize(), 8);
    }
    {
        CItemRef cl;
        Init(cl.pcl, NA_IT_DECIMAL, 9, 1, 0, 12, 2);
        EXPECT_EQ(cl->eNAGetItemType(), NA_IT_DECIMAL);
        EXPECT_EQ(cl->nGetIntegerPart(), 12);
        EXPECT_EQ(cl->nGetDecimalPart(), 2);
        // The precision counts both parts, 12 + 2, and the scale is the decimal part alone.
        EXPECT_EQ(cl->nGetPrecision(), 14);
        EXPECT_EQ(cl->nGetScale(), 2);
    }
    {
        // Only times and date-times keep their fraction digits; other types ignore both parts.
        CItemRef clHeure, clTexte;
        Init(clHeure.pcl, NA_IT_HEURE, 8, 1, 0, 5, 3);
        Init(clTexte.pcl, NA_IT_TEXTE, 8, 1, 0, 5, 3);
        EXPECT_EQ(clHeure->nGetDecimalPart(), 3);
        EXPECT_EQ(clHeure->nGetIntegerPart(), 0);
        EXPECT_EQ(clTexte->nGetDecimalPart(), 0);
    }
    {
        CItemRef cl;
        // A memo's size is fixed at 8, whatever length is asked for.
        Init(cl.pcl, NA_IT_MEMOTEXTE, 1000);
        EXPECT_EQ(cl->nGetItemSize(), 8);
        EXPECT_TRUE(cl->bMemo());
        EXPECT_TRUE(cl->bMemoText());
        EXPECT_FALSE(cl->bMemoBinary());
    }
    {
        CItemRef cl;
        Init(cl.pcl, NA_IT_IDAUTO4, 4);
        EXPECT_EQ(cl->dwGetColumnFlags(), 0x03u);
        EXPECT_TRUE(cl->bAutoIncrement());
        // An automatic identifier refuses nulls without being told to.
        EXPECT_FALSE(cl->bNullable());
        EXPECT_FALSE(cl->vbConstraintNullAllowed());
    }
    {
        // The default value is a NULL of the item's value type.
        CItemRef cl;
        Init(cl.pcl, NA_IT_I4, 4);
        EXPECT_EQ(cl->pclGetDefaultValue(1)->nGetType(), VG_I4);
        EXPECT_TRUE(cl->pclGetDefaultValue(1)->bEstNull());
        // No position has been given to the item yet, which is what -1 stands for.
        EXPECT_EQ(cl->nGetOffset(0), -1);
        EXPECT_EQ(cl->nGetPhysicalIndice(), 0);
    }
}

TEST(ItemDescription, LogicalAndTotalSizes) {
    // nOne is the logical size of one element (argument 0), nAll that of the whole array (argument
    // -1), and nTotal the bytes in storage. For a text of 11 bytes and dimension 3 these are 10,
    // 30 and 33. Unicode counts two bytes per character: 22 / 2 - 1 = 10.
    struct {
        eNA_ITEMTYPE eType;
        unsigned nSize, nDimension;
        unsigned short wKeyFlags;
        int nOne, nAll, nTotal;
    } const astCases[] = {
        {NA_IT_TEXTE, 11, 3, 0, 10, 30, 33},
        {NA_IT_UNICODE, 22, 1, 0, 10, 10, 22},
        {NA_IT_UNICODE, 22, 3, 0, 10, 30, 66},
        {NA_IT_BINAIRE, 12, 1, 0, 10, 10, 12},
        {NA_IT_BINAIRE, 12, 1, 0x1000, 12, 12, 12},  // a composite key's binary has no length prefix
        {NA_IT_I4, 4, 5, 0, 4, 20, 20},
    };
    for (const auto& st : astCases) {
        CItemRef cl;
        Init(cl.pcl, st.eType, st.nSize, st.nDimension, st.wKeyFlags);
        EXPECT_EQ(cl->nGetLogicalSize(0), st.nOne) << st.eType;
        EXPECT_EQ(cl->nGetLogicalSize(-1), st.nAll) << st.eType;
        EXPECT_EQ(cl->nGetTotalSize(), st.nTotal) << st.eType;
    }
}

TEST(ItemDescription, KeyFlags) {
    CItemRef clNonCle;
    Init(clNonCle.pcl, NA_IT_I4, 4, 1, 0);
    clNonCle->bSetKey(-1, 0x0800 | 0x0080);  // sort flags without a key flag: still not a key
    EXPECT_FALSE(clNonCle->bIsKey());
    EXPECT_FALSE(clNonCle->bGetAscendant(-1));

    CItemRef clPrimaire;
    Init(clPrimaire.pcl, NA_IT_I4, 4, 1, 0x8000);
    EXPECT_TRUE(clPrimaire->bIsKey());
    EXPECT_TRUE(clPrimaire->bPrimary());
    EXPECT_TRUE(clPrimaire->bUnique());
    // No direction flag was given, and such a key counts as ascending.
    EXPECT_TRUE(clPrimaire->bGetAscendant(-1));
    clPrimaire->SetSensTri(1);
    EXPECT_FALSE(clPrimaire->bGetAscendant(-1));
    EXPECT_TRUE(clPrimaire->bGetDescendant(-1));
    // Descending adds 0x0400 to the primary key's 0x8000.
    EXPECT_EQ(clPrimaire->wGetKeyFlags(), 0x8400);
    clPrimaire->SetSensTri(0);
    // The direction replaces the earlier one: 0x8800, not 0x8C00 with both flags set.
    EXPECT_EQ(clPrimaire->wGetKeyFlags(), 0x8800);
    clPrimaire->SetIgnoreCase(1);
    // Set for the whole key, yet visible when asked for component 0 as well.
    EXPECT_TRUE(clPrimaire->bGetIgnoreCase(0));
    clPrimaire->SetIgnoreCase(0);
    EXPECT_FALSE(clPrimaire->bGetIgnoreCase(0));

    CItemRef clDoublons;
    // A key with duplicates, 0x2000, where the two lower flags together make comparisons ignore
    // punctuation and accents.
    Init(clDoublons.pcl, NA_IT_TEXTE, 11, 1, 0x2000 | 0x0040 | 0x0020);
    EXPECT_FALSE(clDoublons->bUnique());
    EXPECT_TRUE(clDoublons->bDuplicates());
    EXPECT_TRUE(clDoublons->bGetIgnorePunctuation(-1));
    EXPECT_TRUE(clDoublons->bGetIgnoreAccent(-1));
}

TEST(ItemDescription, CompositeKeyGrowsByItsComponents) {
    CItemRef clCle, clTexte, clUnicode;
    // Created with size 0, since the size is the sum of the components added below.
    Init(clCle.pcl, NA_IT_BINAIRE, 0, 1, 0x1000 | 0x2000);
    Init(clTexte.pcl, NA_IT_TEXTE, 11);
    Init(clUnicode.pcl, NA_IT_UNICODE, 22);
    ASSERT_EQ(clCle->bAddComponent(clTexte.pcl), 1);
    ASSERT_EQ(clCle->bAddComponent(clUnicode.pcl), 1);
    // 10 characters of text, then 10 Unicode characters counted twice.
    EXPECT_EQ(clCle->nGetItemSize(), 30);
    EXPECT_EQ(clCle->nGetNumComponents(), 2);
    // The key holds its components through the internal count, so the external count of the test's
    // holder is not affected.
    EXPECT_EQ(clTexte->nGetRef(), 1);

    // Components are numbered from 1, so 2 is the second one, while 0 and 3 are out of range and
    // give null.
    INAItemDescription* pi = clCle->piGetItemComponent(2);
    EXPECT_EQ(pi, clUnicode.pcl);
    // The lookup added an external reference, 1 to 2, which the release on the next line gives
    // back.
    EXPECT_EQ(clUnicode->nGetExternalRef(), 2);
    pi->nExternalRelease();
    EXPECT_EQ(clCle->piGetItemComponent(3), nullptr);
    EXPECT_EQ(clCle->piGetItemComponent(0), nullptr);

    EXPECT_TRUE(CNAItemDescription::bIsComponentOf(clCle.pcl, clTexte.pcl));
    // A key is not a component of itself.
    EXPECT_FALSE(CNAItemDescription::bIsComponentOf(clCle.pcl, clCle.pcl));
    EXPECT_EQ(clTexte->nGetExternalRef(), 1);
}

// Whichever count goes last destroys the item, which then gives back what it held.
TEST(ItemDescription, LastReleaseOfEitherCountDestroys) {
    // Declared before the items that use it, so it is destroyed after them and can still take
    // their releases.
    CEnumerationCompte clEnum;
    // Held by a bare pointer, because the test itself drops the last reference and a holder would
    // release it again.
    auto* pcl = new CNAItemDescription;
    ASSERT_EQ(pcl->bInit(L"e", nullptr, nullptr, 1, 4, NA_IT_ENUMERATION, 0, -1, 0, 0, 0, &clEnum, nullptr),
              1);
    EXPECT_EQ(clEnum.m_nRefs, 1);
    EXPECT_EQ(pcl->vpiGetEnumerationVM(), &clEnum);
    // Both counts are now 1, and the item lives until both are back at 0.
    pcl->AddRef();
    pcl->ExternalAddRef();
    EXPECT_EQ(pcl->nExternalRelease(), 0);
    EXPECT_EQ(clEnum.m_nRefs, 1);  // the internal count still holds it
    EXPECT_EQ(pcl->nRelease(), 0);
    // The destroyed item can no longer be asked, so its end is seen in the enumeration's count.
    EXPECT_EQ(clEnum.m_nRefs, 0);

    // The same enumeration given again takes no second reference.
    CItemRef cl;
    Init(cl.pcl, NA_IT_I4, 4);
    cl->bInit(L"e", nullptr, nullptr, 1, 4, NA_IT_ENUMERATION, 0, -1, 0, 0, 0, &clEnum, nullptr);
    cl->bInit(L"e", nullptr, nullptr, 1, 4, NA_IT_ENUMERATION, 0, -1, 0, 0, 0, &clEnum, nullptr);
    EXPECT_EQ(clEnum.m_nRefs, 1);
    // Initialising again without an enumeration gives back the reference held on the old one.
    cl->bInit(L"e", nullptr, nullptr, 1, 4, NA_IT_I4, 0, -1, 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(clEnum.m_nRefs, 0);
}

TEST(ItemDescription, ReleasingAnUncountedItemChangesNothing) {
    CItemRef cl;
    EXPECT_EQ(cl->nRelease(), 0);  // internal count already 0: not destroyed
    // The external reference is still there for the holder to release at the end of the test.
    EXPECT_EQ(cl->nGetExternalRef(), 1);
}

TEST(ItemDescription, TypeFromNumericFormat) {
    // i is the number of integer digits and d of decimals. Whole numbers take the smallest type
    // that holds all their values: 9 digits fit in 4 bytes, 10 need 8, and 20 need a decimal. For
    // decimals the total counts: 11 + 2 = 13 digits take 6 bytes, while 30 + 9 = 39 is too many
    // and gives a real, as do negative or empty formats.
    struct {
        int i, d;
        eNA_ITEMTYPE eType;
        unsigned nSize;
    } const astCases[] = {
        {-1, 0, NA_IT_R8, 8},         {0, -1, NA_IT_R8, 8},         {0, 0, NA_IT_R8, 8},
        {2, 0, NA_IT_I1, 1},          {3, 0, NA_IT_I2, 2},          {4, 0, NA_IT_I2, 2},
        {9, 0, NA_IT_I4, 4},          {10, 0, NA_IT_I8, 8},         {19, 0, NA_IT_I8, 8},
        {10, 4, NA_IT_MONETAIRE, 10}, {10, 6, NA_IT_MONETAIRE, 10}, {20, 0, NA_IT_DECIMAL, 9},
        {11, 2, NA_IT_DECIMAL, 6},    {36, 2, NA_IT_DECIMAL, 16},   {30, 9, NA_IT_R8, 8},
        {0, 3, NA_IT_MONETAIRE, 10},
    };
    for (const auto& st : astCases) {
        // Starting values that no case expects, so a call that sets nothing fails.
        eNA_ITEMTYPE eType = NA_IT_EMPTY;
        unsigned nSize = 0;
        CNAItemDescription::s_GetTypeFromFormat(st.i, st.d, &eType, &nSize);
        EXPECT_EQ(eType, st.eType) << st.i << "," << st.d;
        EXPECT_EQ(nSize, st.nSize) << st.i << "," << st.d;
    }
    // Bytes needed for a signed number of p digits. Seven digits take 4 and not 3, because
    // 9,999,999 is more than 8,388,607, the largest signed value in three bytes.
    const int anPToN[] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5};
    for (int p = 0; p <= 10; ++p) EXPECT_EQ(CNAItemDescription::s_nGetBytesForPrecision(p), anPToN[p]) << p;
    EXPECT_EQ(CNAItemDescription::s_nGetBytesForPrecision(38), 16);
    // 38 digits is the limit, and 0 says that no size exists beyond it.
    EXPECT_EQ(CNAItemDescription::s_nGetBytesForPrecision(39), 0);
}

TEST(ItemDescription, SizeInTheRuntimesRecord) {
    // The size of wchar_t depends on the platform, so Unicode sizes are written as multiples: 10
    // characters and a terminator are 22 bytes with 2-byte characters and 44 with 4-byte ones.
    const int W = static_cast<int>(sizeof(wchar_t));
    // The size given is the useful length, to which the record adds its own: 50 becomes 51 for a
    // text and 10 becomes 12 for a binary. A time takes 5 bytes, 8 with three decimals, 10 with
    // five and still 10 with nine. Types without a size in the record give 0.
    struct {
        eNA_ITEMTYPE eType;
        unsigned nSize;
        int nDecimals, nExpected;
    } const astCases[] = {
        {NA_IT_IDAUTO, 3, 0, 8},    {NA_IT_TEXTE, 50, 0, 51},       {NA_IT_UI2, 0, 0, 2},
        {NA_IT_BOOLEEN, 0, 0, 1},   {NA_IT_IDAUTO4, 0, 0, 4},       {NA_IT_HEURE, 0, 0, 5},
        {NA_IT_HEURE, 0, 3, 8},     {NA_IT_HEURE, 0, 5, 10},        {NA_IT_HEURE, 0, 9, 10},
        {NA_IT_DATE8, 0, 0, 9},     {NA_IT_MONETAIRE, 0, 0, 10},    {NA_IT_UNICODE, 10, 0, W * 11},
        {NA_IT_IMAGE, 3, 0, W * 4}, {NA_IT_BINAIRE, 10, 0, 12},     {NA_IT_DECIMAL, 0, 0, 18},
        {NA_IT_DECIMAL, 0, 20, 9},  {NA_IT_UUID128_AUTO, 0, 0, 16}, {NA_IT_UUID256, 0, 0, 32},
        {NA_IT_DATE6, 6, 0, 0},     {NA_IT_JSON, 9, 0, 0},
    };
    for (const auto& st : astCases)
        EXPECT_EQ(CNAItemDescription::s_nGetKQSize(st.eType, st.nSize, st.nDecimals), st.nExpected)
            << st.eType;
}

TEST(ItemDescription, DigitsOfNumericValueTypes) {
    // The digits are those of the type's largest value, such as 3 for 255 and 5 for 32767. Types
    // with no fixed number of digits answer 0.
    struct {
        unsigned short wType;
        int nOk, nDigits, nDecimals;
    } const astCases[] = {
        {VG_BOOL, 1, 1, 0}, {VG_UI1, 1, 3, 0},     {VG_I2, 1, 5, 0},     {VG_I4, 1, 10, 0},
        {VG_UIX, 1, 10, 0}, {VG_I8, 1, 19, 0},     {VG_DUREE, 1, 19, 0}, {VG_CY, 1, 33, 5},
        {VG_R8, 0, -1, -1}, {VG_DSTRA, 0, -1, -1},
    };
    for (const auto& st : astCases) {
        // Set to -1 to show that a refused type leaves both outputs untouched.
        int nDigits = -1, nDecimals = -1;
        EXPECT_EQ(CNAItemDescription::s_bGetDecimalInfo(st.wType, &nDigits, &nDecimals), st.nOk) << st.wType;
        EXPECT_EQ(nDigits, st.nDigits) << st.wType;
        EXPECT_EQ(nDecimals, st.nDecimals) << st.wType;
    }
}

TEST(ItemDescription, TypeMatch) {
    // The first four values after the label describe the item that is asked, the next four the one
    // it would have to hold. The relation has a direction: an I8 holds an I4 but not the reverse.
    struct {
        const char* pszCase;
        eNA_ITEMTYPE t;
        unsigned s;
        int ti, td;
        eNA_ITEMTYPE u;
        unsigned z;
        int ui, ud;
        int bUnicodeAsText, bLenient, nExpected;
    } const astCases[] = {
        {"text 51 holds unicode 102", NA_IT_TEXTE, 51, 0, 0, NA_IT_UNICODE, 102, 0, 0, 1, 0, 1},
        {"text 51 not unicode 104", NA_IT_TEXTE, 51, 0, 0, NA_IT_UNICODE, 104, 0, 0, 1, 0, 0},
        {"unicode vs unicode, halved", NA_IT_UNICODE, 102, 0, 0, NA_IT_UNICODE, 102, 0, 0, 1, 0, 1},
        {"unicode vs unicode memo", NA_IT_UNICODE, 102, 0, 0, NA_IT_MEMOUNICODE, 8, 0, 0, 1, 0, 0},
        {"unicode as text holds text", NA_IT_UNICODE, 102, 0, 0, NA_IT_TEXTE, 51, 0, 0, 1, 0, 1},
        {"unicode as text, text too long", NA_IT_UNICODE, 102, 0, 0, NA_IT_TEXTE, 52, 0, 0, 1, 0, 0},
        {"text memo holds unicode", NA_IT_MEMOUNICODE, 8, 0, 0, NA_IT_UNICODE, 50, 0, 0, 1, 0, 1},
        {"text memo holds unicode memo", NA_IT_MEMOTEXTE, 8, 0, 0, NA_IT_MEMOUNICODE, 8, 0, 0, 1, 0, 1},
        {"text vs text", NA_IT_TEXTE, 10, 0, 0, NA_IT_TEXTE, 11, 0, 0, 0, 0, 0},
        {"binary vs binary", NA_IT_BINAIRE, 12, 0, 0, NA_IT_BINAIRE, 12, 0, 0, 0, 0, 1},
        {"same auto id", NA_IT_IDAUTO, 8, 0, 0, NA_IT_IDAUTO, 8, 0, 0, 0, 0, 1},
        {"same i4", NA_IT_I4, 4, 0, 0, NA_IT_I4, 4, 0, 0, 0, 0, 1},
        {"date-time fraction", NA_IT_DATETIME, 8, 0, 3, NA_IT_DATETIME, 8, 0, 6, 0, 0, 0},
        {"date-time lenient", NA_IT_DATETIME, 8, 0, 3, NA_IT_DATETIME, 8, 0, 6, 0, 1, 1},
        {"decimal wider", NA_IT_DECIMAL, 9, 12, 2, NA_IT_DECIMAL, 9, 10, 2, 0, 0, 1},
        {"decimal narrower", NA_IT_DECIMAL, 9, 12, 2, NA_IT_DECIMAL, 9, 13, 2, 0, 0, 0},
        {"i8 holds i4", NA_IT_I8, 8, 0, 0, NA_IT_I4, 4, 0, 0, 0, 0, 1},
        {"i4 not i8", NA_IT_I4, 4, 0, 0, NA_IT_I8, 8, 0, 0, 0, 0, 0},
        {"i4 holds ui2", NA_IT_I4, 4, 0, 0, NA_IT_UI2, 2, 0, 0, 0, 0, 1},
        {"i8 not currency decimals", NA_IT_I8, 8, 0, 0, NA_IT_MONETAIRE, 10, 0, 0, 0, 0, 0},
        {"i4 not text", NA_IT_I4, 4, 0, 0, NA_IT_TEXTE, 5, 0, 0, 0, 0, 0},
        {"r8 holds r4", NA_IT_R8, 8, 0, 0, NA_IT_R4, 4, 0, 0, 0, 0, 1},
        {"r8 not i4", NA_IT_R8, 8, 0, 0, NA_IT_I4, 4, 0, 0, 0, 0, 0},
        {"date8 holds date6", NA_IT_DATE8, 9, 0, 0, NA_IT_DATE6, 7, 0, 0, 0, 0, 1},
        {"date8 date-time lenient", NA_IT_DATE8, 9, 0, 0, NA_IT_DATETIME, 8, 0, 0, 0, 1, 1},
        {"date8 date-time strict", NA_IT_DATE8, 9, 0, 0, NA_IT_DATETIME, 8, 0, 0, 0, 0, 0},
        {"memo holds text", NA_IT_MEMOTEXTE, 8, 0, 0, NA_IT_TEXTE, 100, 0, 0, 0, 0, 1},
        {"binary memo holds binary", NA_IT_MEMOBINAIRE, 8, 0, 0, NA_IT_BINAIRE, 100, 0, 0, 0, 0, 1},
        {"date-time holds time", NA_IT_DATETIME, 8, 0, 0, NA_IT_HEURE, 8, 0, 0, 0, 0, 1},
        {"unicode holds text", NA_IT_UNICODE, 102, 0, 0, NA_IT_TEXTE, 204, 0, 0, 0, 0, 1},
        {"unicode memo holds unicode", NA_IT_MEMOUNICODE, 8, 0, 0, NA_IT_UNICODE, 20, 0, 0, 0, 0, 1},
        {"decimal holds i4", NA_IT_DECIMAL, 9, 10, 0, NA_IT_I4, 4, 0, 0, 0, 0, 1},
        {"decimal not i8", NA_IT_DECIMAL, 9, 10, 2, NA_IT_I8, 8, 0, 0, 0, 0, 0},
        {"text not i4", NA_IT_TEXTE, 50, 0, 0, NA_IT_I4, 4, 0, 0, 0, 0, 0},
    };
    for (const auto& st : astCases) {
        // New items for each case, so that no case depends on the initialisation of another.
        CItemRef clThis, clOther;
        Init(clThis.pcl, st.t, st.s, 1, 0, st.ti, st.td);
        Init(clOther.pcl, st.u, st.z, 1, 0, st.ui, st.ud);
        // bInit fixes memo sizes: force the sizes of the case.
        EXPECT_EQ(clThis->bTypeMatch(clOther.pcl, st.bUnicodeAsText, st.bLenient), st.nExpected)
            << st.pszCase;
    }
}

TEST(ItemDescription, TypeChanges) {
    CItemRef clSource;
    Init(clSource.pcl, NA_IT_IDAUTO, 8, 1, 0xC000, 0, 0, L"id");
    CItemRef cl;
    Init(cl.pcl, NA_IT_TEXTE, 20);
    // With 0 as second argument the automatic identifier is taken as the plain integer behind it,
    // I8; with 1, as below, it stays an identifier. The cast picks the overload that takes the
    // interface.
    ASSERT_EQ(cl->bChangeType(static_cast<INAItemDescription*>(clSource.pcl), 0), 1);
    EXPECT_EQ(cl->eNAGetItemType(), NA_IT_I8);
    EXPECT_EQ(cl->pclGetDefaultValue(1)->nGetType(), VG_I8);
    // A null default stays null through the change and only takes the new value type.
    EXPECT_TRUE(cl->pclGetDefaultValue(1)->bEstNull());
    ASSERT_EQ(cl->bChangeType(static_cast<INAItemDescription*>(clSource.pcl), 1), 1);
    EXPECT_EQ(cl->eNAGetItemType(), NA_IT_IDAUTO);

    // The class overload also takes the database type code.
    clSource->SetDBTypeCode(20);
    cl->SetDBTypeCode(7);
    cl->bChangeType(static_cast<INAItemDescription*>(clSource.pcl), 1);
    // Through the interface the code is reset to 0, neither kept at 7 nor copied from the source's
    // 20.
    EXPECT_EQ(cl->dwGetDBTypeCode(), 0u);
    cl->bChangeType(clSource.pcl, 1);
    EXPECT_EQ(cl->dwGetDBTypeCode(), 20u);

    // A default that does not convert becomes the empty value of the new type.
    CItemRef clTexte;
    Init(clTexte.pcl, NA_IT_TEXTE, 20);
    CAny clAbc = pgntest::clTexte(L"abc");
    // SetDefaultValue answers 0 for success.
    EXPECT_EQ(clTexte->SetDefaultValue(&clAbc, 1), 0);
    CItemRef clEntier;
    Init(clEntier.pcl, NA_IT_I4, 4);
    clTexte->bChangeType(static_cast<INAItemDescription*>(clEntier.pcl), 1);
    EXPECT_EQ(clTexte->pclGetDefaultValue(1)->nGetType(), VG_I4);
    // "abc" is no integer, but the default is not turned into a null either, which keeps it apart
    // from an item that had no default.
    EXPECT_FALSE(clTexte->pclGetDefaultValue(1)->bEstNull());
}

TEST(ItemDescription, CompletingFromTheRuntimesDescription) {
    CItemRef clSource;
    Init(clSource.pcl, NA_IT_I4, 4, 1, 0x4000 | 0x0400 | 0x0080);
    clSource->SetCaption(L"Légende");
    clSource->SetExtendedInfo(L"info");
    CItemRef cl;
    Init(cl.pcl, NA_IT_TEXTE, 20);
    // The second argument allows unique keys, and the third becomes the key index read back below.
    ASSERT_EQ(cl->bCompleteDescription(clSource.pcl, 1, 3), 1);
    EXPECT_EQ(cl->wGetKeyFlags(), 0x4000 | 0x0400 | 0x0080);
    EXPECT_EQ(cl->nGetKeyIndice(), 3);
    EXPECT_STREQ(cl->pszGetCaption(), L"Légende");
    EXPECT_STREQ(cl->pszGetExtendedInfo(), L"info");
    EXPECT_STREQ(cl->pszGetSourceName(), L"T");

    // Unique keys are not allowed: the key becomes a key with duplicates, in ascending order.
    CItemRef clPrimaire;
    Init(clPrimaire.pcl, NA_IT_I4, 4, 1, 0x8000);
    ASSERT_EQ(cl->bCompleteDescription(clPrimaire.pcl, 0, 1), 1);
    // The primary flag stays and two are added, 0xA800 in all. The descending flag from the first
    // completion is gone, so the flags are replaced and not merged.
    EXPECT_EQ(cl->wGetKeyFlags(), 0x8000 | 0x2000 | 0x0800);
}

TEST(ItemDescription, DefaultsAndExpressions) {
    CItemRef cl;
    Init(cl.pcl, NA_IT_I4, 4);
    CAny clDouze = pgntest::clTexte(L"12");
    // The text "12" is converted to the item's own type, so the value reads back as an integer.
    EXPECT_EQ(cl->SetDefaultValue(&clDouze, 1), 0);
    EXPECT_EQ(pgntest::tLit<int32_t>(*cl->pclGetDefaultValue(1)), 12);
    CXYString<wchar_t> clExpression;
    // An arbitrary value that must survive the next call: without an expression the flag is not
    // written.
    int nFlag = 7;
    EXPECT_EQ(cl->vbGetDefaultExpression(0, clExpression, nFlag), 0);
    EXPECT_EQ(nFlag, 7);

    cl->SetDefaultExpression(L"now()");
    // An expression and a value exclude each other, so setting the expression empties the value.
    EXPECT_EQ(cl->pclGetDefaultValue(1)->nGetType(), VG_VIDE);
    EXPECT_EQ(cl->vbGetDefaultExpression(0, clExpression, nFlag), 1);
    EXPECT_STREQ(clExpression.pszGet(), L"now()");
    EXPECT_EQ(nFlag, 0);

    // Setting a value again drops the expression; the item's own default can be given back to it.
    EXPECT_EQ(cl->SetDefaultValue(&clDouze, 1), 0);
    EXPECT_EQ(cl->vbGetDefaultExpression(0, clExpression, nFlag), 0);
    // Source and destination are the same object here. The value must not be cleared before it has
    // been read, or the 12 would be lost.
    EXPECT_EQ(cl->SetDefaultValue(cl->pclGetDefaultValue(1), 1), 0);
    EXPECT_EQ(pgntest::tLit<int32_t>(*cl->pclGetDefaultValue(1)), 12);
    CAny clMauvais = pgntest::clTexte(L"douze");
    // "douze" cannot be converted to an integer, and the status is then not 0.
    EXPECT_NE(cl->SetDefaultValue(&clMauvais, 1), 0);
}

TEST(ItemDescription, ColumnProperties) {
    CItemRef cl;
    Init(cl.pcl, NA_IT_I4, 4);
    EXPECT_TRUE(cl->bUpdatable());
    EXPECT_FALSE(cl->vbIsComputedColumnAll());
    CXYString<wchar_t> clExpr;
    clExpr.nAffecteConversion(L"a+b", -1);
    // The second argument asks for the computed value to be persisted.
    cl->SetComputedColumnExpression(clExpr, 1);
    // A computed column cannot be written to.
    EXPECT_FALSE(cl->bUpdatable());
    EXPECT_TRUE(cl->vbIsComputedColumnAll());
    EXPECT_TRUE(cl->vbComputedColumnPersist());
    EXPECT_STREQ(cl->vpszGetComputedColumnExpression(), L"a+b");
    cl->SetComputedColumnExpression(CXYString<wchar_t>(), 1);
    EXPECT_FALSE(cl->vbComputedColumnPersist());  // persisted, but no expression

    // Signed and unsigned integers lead to the same identifier type, 4 bytes to IDAUTO4 and 8
    // bytes to IDAUTO. I2 has no such counterpart and keeps its type, but still counts as
    // auto-incremented.
    struct {
        eNA_ITEMTYPE eAvant, eApres;
    } const astAuto[] = {{NA_IT_I4, NA_IT_IDAUTO4},
                         {NA_IT_UI4, NA_IT_IDAUTO4},
                         {NA_IT_I8, NA_IT_IDAUTO},
                         {NA_IT_UI8, NA_IT_IDAUTO},
                         {NA_IT_I2, NA_IT_I2}};
    for (const auto& st : astAuto) {
        CItemRef clAuto;
        Init(clAuto.pcl, st.eAvant, 4);
        clAuto->SetAutoIncrement();
        EXPECT_EQ(clAuto->eNAGetItemType(), st.eApres);
        EXPECT_TRUE(clAuto->bAutoIncrement());
    }

    eNA_ITEMTYPE eType = NA_IT_UNICODE;
    unsigned nSize = 22;
    // Halves the size along with the type: 22 bytes of Unicode become 11 of text.
    CNAItemDescription::s_Type2Ansi(&eType, &nSize);
    EXPECT_EQ(eType, NA_IT_TEXTE);
    EXPECT_EQ(nSize, 11u);
    eType = NA_IT_MEMOUNICODE;
    CNAItemDescription::s_Type2Ansi(&eType, &nSize);
    EXPECT_EQ(eType, NA_IT_MEMOTEXTE);
}

TEST(ItemDescription, NumericalAndLiteralTypes) {
    // The full list of types that count as numbers. A new numeric type has to be added here, or
    // the loop below reports it.
    const eNA_ITEMTYPE aeNumeriques[] = {
        NA_IT_IDAUTO, NA_IT_I2,         NA_IT_I1,        NA_IT_I4,        NA_IT_R4,     NA_IT_R8,
        NA_IT_UI2,    NA_IT_UI1,        NA_IT_REELTURBO, NA_IT_MONETAIRE, NA_IT_I8,     NA_IT_UI8,
        NA_IT_UI4,    NA_IT_TIMELENGHT, NA_IT_BOOLEEN,   NA_IT_IDAUTO4,   NA_IT_DECIMAL};
    // Runs through the values from 1 to NA_IT_LAST, so types outside the list are checked to be
    // non-numeric as well.
    for (int n = 1; n <= NA_IT_LAST; ++n) {
        const auto eType = static_cast<eNA_ITEMTYPE>(n);
        CItemRef cl;
        // 10 + 2 digits are few enough for the decimal to remain a decimal instead of turning into
        // a real.
        Init(cl.pcl, eType, 4, 1, 0, 10, 2);
        const bool bNumerique =
            std::find(std::begin(aeNumeriques), std::end(aeNumeriques), eType) != std::end(aeNumeriques);
        EXPECT_EQ(cl->bNumerical() != 0, bNumerique) << n;
        // Plain text alone is literal; Unicode and the memos are not.
        EXPECT_EQ(cl->bLiteral() != 0, eType == NA_IT_TEXTE) << n;
    }
}

}  // namespace
