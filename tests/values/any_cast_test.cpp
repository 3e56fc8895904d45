// Casts of values through the runtime's conversion (the stand-in runtime's virtual machine).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "any_helpers.h"
#include "host/runtime/vm_module.h"
#include "values/date_time.h"
#include "values/money.h"
#include "values/value_area.h"
#include "values/value_operators.h"

using namespace pgntest;

namespace {

// A value read from a wide text by the runtime, as a cast of type 110 does.
CAny clDepuisTexte(const wchar_t* psz, uint16_t nType, int* pnStatus = nullptr) {
    // The cast works in place, so after a refusal the returned value still holds the source text.
    // The status goes out through the optional pointer.
    CAny cl = clTexte(psz);
    const int nStatus = cl.__nCastTo(nType, nullptr, 1);
    if (pnStatus) *pnStatus = nStatus;
    return cl;
}

// One cast and its expected outcome. VG_REMARQUE_ARRONDI means the value was converted with a
// loss: "12.75" becomes the integer 12, cut and not rounded, while "1.0000005" as VG_CY becomes
// 1.000001, rounded at the sixth decimal. With a VM_ERR status the expected text is the source,
// unchanged.
struct STCastTexte {
    const wchar_t* pszSource;
    uint16_t nType;
    int nStatus;
    const wchar_t* pszTexte;  // the value's text after the cast (the source when it failed)
};

// Texts into each type and back to text: the forms the runtime writes.
const STCastTexte gastCasts[] = {
    {L"42", VG_I4, VG_OK, L"42"},
    {L" -17 ", VG_I1, VG_OK, L"-17"},
    {L"", VG_I4, VG_OK, L"0"},
    {L"12.75", VG_I4, VG_REMARQUE_ARRONDI, L"12"},
    {L"1e3", VG_I8, VG_OK, L"1000"},
    {L"abc", VG_I4, VM_ERR_FORMAT, L"abc"},
    {L"12abc", VG_I4, VM_ERR_FORMAT, L"12abc"},
    {L"300", VG_UI1, VM_ERR_DEPASSEMENT, L"300"},
    {L"-1", VG_UI4, VM_ERR_DEPASSEMENT, L"-1"},
    {L"9223372036854775807", VG_I8, VG_OK, L"9223372036854775807"},
    {L"9223372036854775808", VG_I8, VM_ERR_DEPASSEMENT, L"9223372036854775808"},
    {L"18446744073709551615", VG_UI8, VG_OK, L"18446744073709551615"},
    {L"0.1", VG_R8, VG_OK, L"0.1"},
    {L"0,1", VG_R8, VG_OK, L"0.1"},
    {L"0.1", VG_R4, VG_OK, L"0.1"},
    {L"1e300", VG_R4, VM_ERR_DEPASSEMENT, L"1e300"},
    {L"1e300", VG_R8, VG_OK, L"1e+300"},
    {L"-Infinity", VG_R8, VG_OK, L"-Infinity"},
    {L"1.5", VG_CY, VG_OK, L"1.5"},
    {L"-0.000001", VG_CY, VG_OK, L"-0.000001"},
    {L"1.0000005", VG_CY, VG_REMARQUE_ARRONDI, L"1.000001"},
    {L"604462909807314587.353088", VG_CY, VM_ERR_DEPASSEMENT, L"604462909807314587.353088"},
    {L"12.340", VG_DECIMAL, VG_OK, L"12.340"},
    {L"-0.5", VG_DECIMAL, VG_OK, L"-0.5"},
    {L"1", VG_BOOL, VG_OK, L"1"},
    {L"vrai", VG_BOOL, VG_OK, L"1"},
    {L"False", VG_BOOL, VG_OK, L"0"},
    {L"20240229", VG_DATEW, VG_OK, L"20240229"},
    {L"20230229", VG_DATEA, VM_ERR_FORMAT, L"20230229"},
    {L"2024", VG_DATEA, VG_OK, L"2024"},
    {L"123045", VG_TIMEW, VG_OK, L"123045"},
    {L"2460", VG_TIMEA, VM_ERR_FORMAT, L"2460"},
    {L"20240305140709045", VG_DATETIME, VG_OK, L"20240305140709045"},
    {L"202403051407", VG_DATETIME, VG_OK, L"20240305140700000"},
    {L"", VG_DATETIME, VG_OK, L""},
    {L"2024-03-05", VG_DATETIME, VM_ERR_FORMAT, L"2024-03-05"},
    {L"1020304005", VG_DUREE, VG_OK, L"1020304005"},
    {L"-0000001500", VG_DUREE, VG_OK, L"-0000001500"},
    {L"123456789", VG_DUREE, VM_ERR_FORMAT, L"123456789"},
    {L"0123456789ABCDEF0123456789abcdef", VG_UUID_128, VG_OK, L"01234567-89ab-cdef-0123-456789abcdef"},
    {L"{01234567-89ab-cdef-0123-456789abcdef}", VG_UUID_128, VG_OK, L"01234567-89ab-cdef-0123-456789abcdef"},
    {L"01234567-89ab-cdef-0123", VG_UUID_128, VM_ERR_FORMAT, L"01234567-89ab-cdef-0123"},
    {L"x", VG_CARA, VG_OK, L"x"},
    {L"xy", VG_CARW, VG_REMARQUE_ARRONDI, L"x"},
    {L"été", VG_PSTRA, VG_OK, L"été"},
    {L"été", VG_PSTRW, VG_OK, L"été"},
    {L"été", VG_TEXTEA_134, VG_OK, L"été"},
    {L"bytes", VG_BIN, VG_OK, L"bytes"},
    {L"1", VG_POINT, VM_ERR_CONVERSION, L"1"},
    {L"1", VG_OBJET_ANY, VM_ERR_CONVERSION, L"1"},
};

TEST(AnyCast, TextsThroughEveryType) {
    for (const auto& st : gastCasts) {
        // Names the source text and the type in a failure message, since the checks below are
        // shared by the whole table.
        SCOPED_TRACE(::testing::Message() << "'" << st.pszSource << "' to " << st.nType);
        int nStatus = -1;
        CAny cl = clDepuisTexte(st.pszSource, st.nType, &nStatus);
        EXPECT_EQ(nStatus, st.nStatus);
        // A refused cast must leave the wide text type VG_DSTRW that the value started with.
        EXPECT_EQ(cl.nGetType(), VG_bSucces(st.nStatus) ? st.nType : uint16_t{VG_DSTRW});
        EXPECT_EQ(sTexteDe(cl), st.pszTexte);
    }
}

TEST(AnyCast, NumbersBetweenTypes) {
    CAny cl = clValeur<double>(VG_R8, -2.75);
    // Conversion to an integer cuts toward zero: -2.75 gives -2, not -3, and the lost fraction is
    // reported as a remark, not as an error.
    EXPECT_EQ(cl.__nCastTo(VG_I4, nullptr, 0), VG_REMARQUE_ARRONDI);
    EXPECT_EQ(tLit<int32_t>(cl), -2);
    cl = clValeur<int64_t>(VG_I8, INT64_MIN);
    // INT64_MIN is minus two to the power 63, which a double holds exactly, so no rounding remark
    // is due.
    EXPECT_EQ(cl.__nCastTo(VG_R8, nullptr, 0), VG_OK);
    EXPECT_EQ(tLit<double>(cl), -9223372036854775808.0);
    cl = clValeur<double>(VG_R8, std::nan(""));
    // NaN has no integer value and is reported as an overflow; the value keeps its type VG_R8.
    EXPECT_EQ(cl.__nCastTo(VG_I8, nullptr, 0), VM_ERR_DEPASSEMENT);
    EXPECT_EQ(cl.nGetType(), VG_R8);
    cl = clValeur<uint32_t>(VG_UI4, 70000);
    // 70000 exceeds 32767, the largest 16-bit signed value. The refusal leaves the VG_UI4 value in
    // place, and the chain of casts below goes on from it.
    EXPECT_EQ(cl.__nCastTo(VG_I2, nullptr, 0), VM_ERR_DEPASSEMENT);
    EXPECT_EQ(cl.__nCastTo(VG_CY, nullptr, 0), VG_OK);
    CMoney st;
    pstTresLongVersMonetaire(&st, 70000);
    // Compares the raw bytes with an amount built directly by pstTresLongVersMonetaire, so the
    // stored form is checked and not just its text.
    EXPECT_EQ(memcmp(cl.pbyGetZone(), &st, sizeof st), 0);
    EXPECT_EQ(cl.__nCastTo(VG_DECIMAL, nullptr, 0), VG_OK);
    // The six decimals of the VG_CY amount stay visible in the decimal's text, even though they
    // are zeros.
    EXPECT_EQ(sTexteDe(cl), L"70000.000000");
    EXPECT_EQ(cl.__nCastTo(VG_I8, nullptr, 0), VG_OK);
    EXPECT_EQ(tLit<int64_t>(cl), 70000);
    // A boolean area may hold any non-zero integer; the cast to VG_I4 brings 7 down to 1.
    cl = clValeur<int32_t>(VG_BOOL, 7);
    EXPECT_EQ(cl.__nCastTo(VG_I4, nullptr, 0), VG_OK);
    EXPECT_EQ(tLit<int32_t>(cl), 1);
}

TEST(AnyCast, DatesTimesAndDurations) {
    CAny cl = clDepuisTexte(L"20240305140709045", VG_DATETIME);
    const auto stDateHeure = tLit<CDateTimeBase>(cl);
    EXPECT_EQ(stDateHeure.nGetAnnee(), 2024);
    EXPECT_EQ(stDateHeure.nGetJour(), 5);
    EXPECT_EQ(stDateHeure.nGetMilli(), 45);
    // Both copies are made before casting, because a cast replaces the value in place and a date
    // would no longer have its time.
    CAny clDate(cl), clHeure(cl);
    EXPECT_EQ(clDate.__nCastTo(VG_DATEA, nullptr, 0), VG_OK);
    EXPECT_EQ(sTexteDe(clDate), L"20240305");
    EXPECT_EQ(clHeure.__nCastTo(VG_TIMEW, nullptr, 0), VG_OK);
    EXPECT_EQ(sTexteDe(clHeure), L"140709045");
    // A date turned back into a date and time gets midnight: the 14:07:09.045 dropped by the cast
    // to VG_DATEA does not come back.
    EXPECT_EQ(clDate.__nCastTo(VG_DATETIME, nullptr, 0), VG_OK);
    EXPECT_EQ(sTexteDe(clDate), L"20240305000000000");
    // A time alone has no day to offer, so this is a refused conversion and not a format error.
    EXPECT_EQ(clHeure.__nCastTo(VG_DATEW, nullptr, 0), VM_ERR_CONVERSION);

    // The integer counts milliseconds: 86400000 for 1 day, 7200000 for 2 hours, 180000 for 3
    // minutes, 4000 for 4 seconds and 5 more make 93784005. The text lines up the same parts as 1,
    // 02, 03, 04 and 005.
    CAny clDuree = clValeur<int64_t>(VG_I8, 93784005);
    EXPECT_EQ(clDuree.__nCastTo(VG_DUREE, nullptr, 0), VG_OK);
    EXPECT_EQ(sTexteDe(clDuree), L"1020304005");
    EXPECT_EQ(clDuree.__nCastTo(VG_I4, nullptr, 0), VG_OK);
    EXPECT_EQ(tLit<int32_t>(clDuree), 93784005);
}

TEST(AnyCast, TextsOfBothWidthsInCodePages) {
    CAny cl = clTexte(L"€é");
    EXPECT_EQ(cl.__nCastTo(VG_DSTRA, nullptr, 0), VG_OK);
    const char* psz = nullptr;
    cl->nGetPCASTR(&psz);
    EXPECT_STREQ(psz, "\x80\xE9");  // the current code page, 1252

    // 65001 is the code page number of UTF-8, where the euro sign takes three bytes and "é" two.
    // Passing it replaces the current code page for that one cast.
    const STOCAW stUTF8{65001};
    cl = clTexte(L"€é");
    EXPECT_EQ(cl.__nCastTo(VG_PSTRA, &stUTF8, 0), VG_OK);
    cl->nGetPCASTR(&psz);
    EXPECT_STREQ(psz, "\xE2\x82\xAC\xC3\xA9");
    // The way back needs the same code page, since the 8-bit text's five bytes would give other
    // characters if read as 1252.
    EXPECT_EQ(cl.__nCastTo(VG_DSTRW, &stUTF8, 0), VG_OK);
    EXPECT_EQ(sTexteDe(cl), L"€é");

    // Binaries and 8-bit texts exchange their bytes as they are.
    CAny clBin = clBinaire(std::string("\x00\xFF", 2));
    EXPECT_EQ(clBin.__nCastTo(VG_DSTRA, nullptr, 0), VG_OK);
    unsigned long n = 0;
    clBin->nGetUtilDataSize(&n);
    // The useful size is that of the data alone: two bytes, including the leading zero and without
    // a terminator.
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(clBin.__nCastTo(VG_BIN, nullptr, 0), VG_OK);
    unsigned char aby[2] = {};
    clBin->nFillUtilDataBuffer(aby);
    EXPECT_EQ(aby[1], 0xFF);
}

TEST(AnyCast, HighestValueMarkerCrossesWidths) {
    // An upper bound "ab" followed by the marker, flagged as such.
    CAny cl = clTexte(L"ab");
    CXYString<wchar_t> clBorne;
    cl->nFillBuffer(&clBorne);
    clBorne.nConcat(&CXYString<wchar_t>::MARQUEUR, 1);
    // Appending the marker character and flagging the text are separate steps here: the flag is
    // written straight into the header that belongs to the text's buffer.
    CBaseStrMem::s_pstHeader(clBorne.ptGetBuffer())->nFlags = XYSTR_FLAG_MARQUEUR;
    cl->SetValue(&clBorne);
    EXPECT_EQ(cl.__nCastTo(VG_DSTRA, nullptr, 0), VG_OK);
    const char* psz = nullptr;
    cl->nGetPCASTR(&psz);
    // The wide marker becomes the single byte 0xFF in an 8-bit text.
    EXPECT_STREQ(psz, "ab\xFF");
    STManipAUB st;
    cl.nGetManipAUB(&st);
    // Reaches the header through the pointer to the converted text, to see that the flag came
    // across with the characters and not just the byte.
    EXPECT_EQ(CBaseStrMem::s_pstHeader(st.pData)->nFlags & XYSTR_FLAG_MARQUEUR, XYSTR_FLAG_MARQUEUR);
    const STOCAW stUTF8{65001};
    // The byte 0xFF never occurs in valid UTF-8, so getting the wide marker back shows that it is
    // converted as a marker and not decoded like the other characters.
    EXPECT_EQ(cl.__nCastTo(VG_DSTRW, &stUTF8, 0), VG_OK);
    EXPECT_EQ(sTexteDe(cl), std::wstring(L"ab") + CXYString<wchar_t>::MARQUEUR);
}

TEST(AnyCast, UuidsAndBinaries) {
    // Two hexadecimal digits make one byte, so 64 letters "a" fill the 32 bytes with 0xAA; the
    // check on the last byte shows that the whole length was converted.
    CAny cl = clDepuisTexte(std::wstring(64, L'a').c_str(), VG_UUID_256);
    EXPECT_EQ(cl.nGetType(), VG_UUID_256);
    unsigned char aby[32] = {};
    cl->nFillDataBuffer(aby);
    EXPECT_EQ(aby[31], 0xAA);
    EXPECT_EQ(cl.__nCastTo(VG_BIN, nullptr, 0), VG_OK);
    EXPECT_EQ(cl.__nCastTo(VG_UUID_128, nullptr, 0), VM_ERR_FORMAT);  // 32 bytes are no 16-byte UUID
    CAny clUuid = clDepuisTexte(L"0123456789abcdef0123456789abcdef", VG_UUID_128);
    EXPECT_EQ(clUuid.__nCastTo(VG_BIN, nullptr, 0), VG_OK);
    unsigned long n = 0;
    clUuid->nGetUtilDataSize(&n);
    EXPECT_EQ(n, 16u);
}

TEST(AnyCast, CastKeepsTheMarksAndRefusalKeepsTheValue) {
    CAny cl = clTexte(L"12");
    // Marking the value null does not wipe its content: the text "12" is still converted below,
    // and the result is both null and equal to 12.
    cl.SetNull();
    cl.SetFlag400();
    EXPECT_EQ(cl.__nCastTo(VG_I4, nullptr, 0), VG_OK);
    // wGetType returns the type code together with the flags, whereas nGetType gives the code
    // alone, so this one check covers the new type and both marks.
    EXPECT_EQ(cl.wGetType(), VG_I4 | VG_FLAG_NULL | VG_FLAG_400);
    EXPECT_EQ(tLit<int32_t>(cl), 12);

    CAny clRefus = clTexte(L"douze");
    clRefus.SetFlag400();
    EXPECT_EQ(clRefus.__nCastTo(VG_I4, nullptr, 0), VM_ERR_FORMAT);
    EXPECT_EQ(clRefus.wGetType(), VG_DSTRW | VG_FLAG_400);
    EXPECT_EQ(sTexteDe(clRefus), L"douze");

    // Type code 15 converts and is stored as 9.
    CAny clI8 = clTexte(L"5");
    EXPECT_EQ(clI8.__nCastTo(VG_I8_BIS, nullptr, 0), VG_OK);
    EXPECT_EQ(clI8.wGetType(), VG_I8);
}

TEST(AnyCast, UnboundConversionFailsWithoutCallingAnything) {
    // The conversion is reached through a global function pointer. It is saved, cleared for this
    // test and put back on the last line, since later tests need it. The checks in between are
    // EXPECT and not ASSERT, because a failing ASSERT would leave the test before the pointer is
    // restored.
    const PFN_nConversionDepassementExt pfnLie = gpfnConvDepExt;
    gpfnConvDepExt = nullptr;
    CAny cl = clValeur<int32_t>(VG_I4, 3);
    EXPECT_EQ(cl.__nCastTo(VG_I4, nullptr, 0), VG_OK);  // already of the type: no conversion needed
    EXPECT_EQ(cl.__nCastTo(VG_I8, nullptr, 0), VG_ERR_NON_LIE);
    EXPECT_EQ(cl.nGetType(), VG_I4);
    CXYString<wchar_t> clTexte;
    EXPECT_EQ(cl.__nFillString(clTexte, nullptr), VG_ERR_NON_LIE);
    int32_t n = 0;
    // The static form, which writes into a plain area and has no value object, must report the
    // missing conversion in the same way.
    EXPECT_EQ(CAny::__s_nCastTo(&n, L"4", VG_I4, nullptr), VG_ERR_NON_LIE);
    gpfnConvDepExt = pfnLie;
}

TEST(AnyCast, TextStraightIntoAnArea) {
    // A raw area as a value would hold it, aligned on 8 bytes and large enough for whichever type
    // is converted into it.
    alignas(8) unsigned char abyZone[VG_TAILLE_ZONE] = {};
    EXPECT_EQ(CAny::__s_nCastTo(abyZone, L"-12", VG_I2, nullptr), VG_OK);
    EXPECT_EQ(tLitZone<int16_t>(abyZone), -12);
    EXPECT_EQ(CAny::__s_nCastTo(abyZone, L"x", VG_I2, nullptr), VM_ERR_FORMAT);
    // Counted after the integer casts, which leave nothing to release in the area. The text cast
    // then adds one living block, which the caller owns until FinConversionVM frees it.
    const int64_t nAvant = nBlocsVivants();
    EXPECT_EQ(CAny::__s_nCastTo(abyZone, L"texte", VG_DSTRW, nullptr), VG_OK);
    EXPECT_EQ(nBlocsVivants(), nAvant + 1);  // the caller's now
    // The area does not record what it holds, so the type has to be given again, and it must be
    // the type of the cast that filled it.
    FinConversionVM(abyZone, VG_DSTRW);
    EXPECT_EQ(nBlocsVivants(), nAvant);
}

TEST(AnyCast, ValuesAsTexts) {
    CAny cl = clValeur<int32_t>(VG_I4, 42);
    const char* psz = nullptr;
    // The value itself is cast so that the pointer has a text to point to: after the call it is no
    // longer a VG_I4 but an 8-bit text. The width follows from the type of the pointer passed.
    EXPECT_EQ(cl.__nCastToString(&psz, nullptr), VG_OK);
    EXPECT_STREQ(psz, "42");
    EXPECT_EQ(cl.nGetType(), VG_DSTRA);
    CAny clW = clTexte(L"direct");
    const wchar_t* pszW = nullptr;
    EXPECT_EQ(clW.__nCastToString(&pszW, nullptr), VG_OK);
    EXPECT_STREQ(pszW, L"direct");
    CAny clPoint;
    clPoint.SetType(VG_POINT, 0);
    // Gives the pointer a known content first, to show that a refused cast does not touch the
    // caller's variable.
    pszW = L"unchanged";
    EXPECT_EQ(clPoint.__nCastToString(&pszW, nullptr), VM_ERR_CONVERSION);
    EXPECT_STREQ(pszW, L"unchanged");
    CAny clArrondi = clValeur<double>(VG_R8, 1.5);
    EXPECT_EQ(clArrondi.__nCastToString(&psz, nullptr), VG_OK);
    EXPECT_STREQ(psz, "1.5");
}

TEST(AnyCast, SetStringConvertsIntoACodePage) {
    CAny cl = clValeur<int32_t>(VG_I4, 1);
    cl.SetNull();
    // A length of -1 takes the whole text. Unlike a cast, setting a text drops the null mark, as
    // the exact comparison with VG_DSTRA shows.
    EXPECT_EQ(cl.__nSetString(L"née", -1, nullptr), VG_OK);
    EXPECT_EQ(cl.wGetType(), VG_DSTRA);
    const char* psz = nullptr;
    cl->nGetPCASTR(&psz);
    // The "e" is written as \x65 because a hexadecimal escape takes as many digits as follow: a
    // plain "e" after \xE9 would be read as part of it.
    EXPECT_STREQ(psz, "n\xE9\x65");
    const STOCAW stUTF8{65001};
    // The length counts wide characters and not bytes: "n" and "é" are taken, which gives three
    // bytes in UTF-8.
    EXPECT_EQ(cl.__nSetString(L"née", 2, &stUTF8), VG_OK);
    cl->nGetPCASTR(&psz);
    EXPECT_STREQ(psz, "n\xC3\xA9");
}

TEST(AnyCast, FillStringSharesCopiesOrConverts) {
    // Must come before the next line, where the local string clTexte hides the helper function of
    // the same name.
    CAny clPartage = clTexte(L"partage", VG_DSTRW_148);
    CXYString<wchar_t> clTexte;
    EXPECT_EQ(clPartage.__nFillString(clTexte, nullptr), VG_OK);
    // Two owners, the value and the string: the text was shared and not copied.
    EXPECT_EQ(clTexte.nGetRefCount(), 2);
    CAny clHeap;
    clHeap.SetType(VG_PSTRW, 0);
    clHeap->SetValue(L"copie");
    EXPECT_EQ(clHeap.__nFillString(clTexte, nullptr), VG_OK);
    EXPECT_STREQ(clTexte.pszGet(), L"copie");
    // The type VG_PSTRW gives a copy, so the string is the sole owner of its text; the share it
    // held from clPartage has been let go.
    EXPECT_EQ(clTexte.nGetRefCount(), 1);
    clHeap->SetValue(L"");
    EXPECT_EQ(clHeap.__nFillString(clTexte, nullptr), VG_OK);
    EXPECT_TRUE(clTexte.bEstVide());
    CAny clNombre = clValeur<int64_t>(VG_I8, -5);
    CXYString<char> clTexteA;
    EXPECT_EQ(clNombre.__nFillString(clTexteA, nullptr), VG_OK);
    EXPECT_STREQ(clTexteA.pszGet(), "-5");
    // Filling a string from a number leaves the number as it is, in contrast to __nCastToString,
    // which changes the value.
    EXPECT_EQ(clNombre.nGetType(), VG_I8);
}

TEST(AnyCast, DecimalsGoBackToTheFactory) {
    // The checks compare with this starting count, so decimals still alive elsewhere do not
    // disturb them.
    const int64_t nAvant = tavrin::nGetDecimauxVivants();
    {
        CAny cl = clDepuisTexte(L"3.25", VG_DECIMAL);
        CAny clCopie(cl);
        CAny clAutre;
        clAutre = cl;
        EXPECT_EQ(sTexteDe(clAutre), L"3.25");
        // The cast, the copy constructor and the assignment have produced one decimal for cl,
        // clCopie and clAutre: three, none of them shared.
        EXPECT_EQ(tavrin::nGetDecimauxVivants(), nAvant + 3);
        // Changing the type releases the decimal held so far, leaving two; the end of the block
        // destroys the remaining values and brings the count back to its start.
        cl.SetType(VG_I4, 0);
        EXPECT_EQ(tavrin::nGetDecimauxVivants(), nAvant + 2);
    }
    EXPECT_EQ(tavrin::nGetDecimauxVivants(), nAvant);
}

}  // namespace
