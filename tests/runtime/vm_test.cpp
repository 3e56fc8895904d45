// The stand-in runtime's virtual machine through its exported entry points, on raw value areas:
// the decimal type, the NULL rules of the comparisons, the text forms and the failure statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/runtime/string_allocator.h"
#include "host/runtime/vm_decimal.h"
#include "host/runtime/vm_module.h"

namespace {

using tavrin::CDecimalVM;
using tavrin::CNombreExact;

// A value area of the runtime, released through FinConversion when it owns something.
struct CZone {
    // Eight-byte alignment lets the area hold a pointer, a double or a 64-bit integer in place.
    // The zero fill makes an area that nothing has written read as a null pointer or a zero.
    alignas(8) unsigned char aby[VG_TAILLE_ZONE] = {};
    uint16_t nType = VG_VIDE;

    CZone() = default;
    // The width copied is that of the argument, and nothing checks it against n. Callers therefore
    // spell the type out, int32_t{1} for VG_I4 and int64_t{1} for VG_DUREE; v must be plain bytes
    // no larger than VG_TAILLE_ZONE.
    template <class T>
    CZone(uint16_t n, T v) : nType(n) {
        memcpy(aby, &v, sizeof v);
    }
    // Copies are forbidden because the bytes may be an owned pointer: two areas holding the same
    // one would each pass it to FinConversion.
    CZone(const CZone&) = delete;
    CZone& operator=(const CZone&) = delete;
    // The release goes by nType, so the tag must describe what aby holds at that moment. Code that
    // lets an entry point write straight into aby sets nType itself when the result owns
    // something.
    ~CZone() { FinConversion(aby, nType); }

    // Converts a source area into this one.
    int nDepuis(const CZone& clSource, uint16_t nCible, const STOCAW* pstOptions = nullptr) {
        // The old content is released under its old type before the tag changes. For the same
        // reason clSource must be another area, or it would be released before being read.
        FinConversion(aby, nType);
        // The tag is set before the conversion and stays if that fails, so the destructor then
        // calls FinConversion for the target type on whatever the failed call left.
        nType = nCible;
        return nConversionDepassementExt(clSource.aby, clSource.nType, aby, nCible, 0, pstOptions);
    }
    template <class T>
    T tLit() const {
        // Reading through memcpy avoids aliasing the byte array as another type. The caller picks
        // a T that matches nType; a pointer read this way is only borrowed, and the area still
        // releases it.
        T v;
        memcpy(&v, aby, sizeof v);
        return v;
    }
};

// A wide text as the runtime's C-allocated wide text (type 110); the area only points at it.
struct CTexte {
    // The area holds the address of this string's buffer, so the object must outlive each use of
    // aby and must not be copied: the copied bytes would still point at the first object's text.
    // There is no call to FinConversion, since the text belongs to s.
    std::wstring s;
    alignas(8) unsigned char aby[VG_TAILLE_ZONE] = {};
    explicit CTexte(const wchar_t* psz) : s(psz) {
        const wchar_t* p = s.c_str();
        memcpy(aby, &p, sizeof p);
    }
};

// Gives any area as text by converting it to VG_PSTRW in a local area. The returned string is
// built before clTexte is destroyed, so the converted text is still there when it is copied.
std::wstring sTexteDe(const CZone& cl) {
    CZone clTexte;
    // Statuses below 100 count as usable here, and 100 or more gives "#", which shows up as a
    // mismatch in the caller's comparison. A null text pointer reads as an empty string.
    if (clTexte.nDepuis(cl, VG_PSTRW) >= 100) return L"#";
    const auto* psz = clTexte.tLit<const wchar_t*>();
    return psz ? psz : L"";
}

// Fills an area by reading a text as the wanted type. The source text dies on return, so what
// lands in pcl has to stand without it, even when the target is VG_PSTRW itself. Many callers drop
// the status; a refused text then shows only in their later checks.
int nVers(const wchar_t* psz, uint16_t nType, CZone* pcl) {
    CTexte clTexte(psz);
    // As in nDepuis, release comes before retagging, which lets a test reuse one area for several
    // values.
    FinConversion(pcl->aby, pcl->nType);
    pcl->nType = nType;
    return nConversionDepassementExt(clTexte.aby, VG_PSTRW, pcl->aby, nType, 0, nullptr);
}

// Each row goes from text to the type and back through sTexteDe, so the last column is the type's
// own way of writing the value and not an echo of the source.
TEST(VirtualMachine, TextForms) {
    struct STForme {
        const wchar_t* pszSource;
        uint16_t nType;
        const wchar_t* pszTexte;
    };
    // The rows fix what each type keeps. A double keeps the sign of -0; VG_CY drops trailing
    // zeros, so -0.50 becomes -0.5, while VG_DECIMAL keeps its scale and 7.10 stays 7.10. A
    // nonzero number read as VG_BOOL becomes 1, and a date without a time gains nine zeros.
    const STForme astFormes[] = {
        {L"-0", VG_R8, L"-0"},
        {L"1e20", VG_R8, L"1e+20"},
        {L"123456.5", VG_R8, L"123456.5"},
        {L"0.3", VG_R4, L"0.3"},
        {L"1", VG_CY, L"1"},
        {L"-0.50", VG_CY, L"-0.5"},
        {L"7", VG_DECIMAL, L"7"},
        {L"7.10", VG_DECIMAL, L"7.10"},
        {L"-.5", VG_DECIMAL, L"-0.5"},
        {L"1e-3", VG_DECIMAL, L"0.001"},
        {L"12", VG_BOOL, L"1"},
        {L"+5", VG_UI2, L"5"},
        {L"00042", VG_I8, L"42"},
        {L"20240305", VG_DATETIME, L"20240305000000000"},
    };
    for (const auto& st : astFormes) {
        SCOPED_TRACE(::testing::Message() << st.pszSource << " as " << st.nType);
        CZone cl;
        // Only the status range is checked, so a conversion that succeeds with a remark below 100
        // goes on to the text check. A failure ends the whole test, not just this row.
        ASSERT_LT(nVers(st.pszSource, st.nType, &cl), 100);
        EXPECT_EQ(sTexteDe(cl), st.pszTexte);
    }
}

TEST(VirtualMachine, NullRulesOfTheComparisons) {
    const CZone clUn(VG_I4, int32_t{1});
    // The flag is added to the ordinary type code and the value bytes stay in place. Both operands
    // of every row point at the same 1, so the flags alone can account for the different answers.
    const uint16_t wNull = VG_I4 | VG_FLAG_NULL;
    int32_t n = -9;
    struct STRegle {
        PFN_nComparaisonVM pfn;
        uint16_t wA, wB;
        int32_t nAttendu;
    };
    // The rules the rows pin down: null equals null and sorts below a value, so null against VG_I4
    // compares as -1. The starts-with, contains and ends-with tests give 0 as soon as one side is
    // null. In logic null counts as false, so null OR 1 gives 1 and null AND 1 gives 0.
    const STRegle astRegles[] = {
        {nEgaliteEx, wNull, wNull, 1},
        {nEgaliteEx, wNull, VG_I4, 0},
        {nEgaliteEx, VG_I4, wNull, 0},
        {nComparaisonEx, wNull, wNull, 0},
        {nComparaisonEx, wNull, VG_I4, -1},
        {nComparaisonEx, VG_I4, wNull, 1},
        {nSuperieurEx, wNull, VG_I4, 0},
        {nSuperieurEx, VG_I4, wNull, 1},
        {nInferieurEx, wNull, VG_I4, 1},
        {nInferieurEx, wNull, wNull, 0},
        {nPresqueEgalEx, wNull, wNull, 1},
        {nSoupleEgalEx, VG_I4, wNull, 0},
        {nCommenceParEx, wNull, wNull, 0},
        {nContientSoupleEx, VG_I4, wNull, 0},
        {nTermineParTresSoupleEx, wNull, VG_I4, 0},
        {nETLogiqueEx, wNull, VG_I4, 0},
        {nOULogiqueEx, wNull, VG_I4, 1},
        {nOULogiqueEx, wNull, wNull, 0},
    };
    for (size_t i = 0; i < std::size(astRegles); ++i) {
        SCOPED_TRACE(i);
        // No row expects -9, so a function that returns VG_OK without writing its result fails
        // here instead of passing on the previous row's answer.
        n = -9;
        EXPECT_EQ(astRegles[i].pfn(clUn.aby, astRegles[i].wA, clUn.aby, astRegles[i].wB, &n, 0, nullptr),
                  VG_OK);
        EXPECT_EQ(n, astRegles[i].nAttendu);
    }
    // Negation has one operand and another signature, so it stands outside the table. Null counts
    // as false here too, and its negation is 1.
    EXPECT_EQ(nNONLogiqueEx(clUn.aby, wNull, &n, 0, nullptr), VG_OK);
    EXPECT_EQ(n, 1);
    // A null address under a type without the null flag is a bad argument, not a null value; the
    // status tells the two apart.
    EXPECT_EQ(nEgaliteEx(nullptr, VG_I4, clUn.aby, VG_I4, &n, 0, nullptr), VM_ERR_ARGUMENT);
}

TEST(VirtualMachine, ComparisonsAcrossTypes) {
    CZone clLarge, clAnsi, clDate, clDateHeure, clUuid, clAutreUuid;
    nVers(L"élan", VG_DSTRW, &clLarge);
    nVers(L"élan", VG_DSTRA, &clAnsi);
    nVers(L"20240305", VG_DATEA, &clDate);
    nVers(L"20240305000000000", VG_DATETIME, &clDateHeure);
    nVers(L"00000000-0000-0000-0000-000000000001", VG_UUID_128, &clUuid);
    nVers(L"00000000-0000-0000-0000-000000000002", VG_UUID_128, &clAutreUuid);
    int32_t n = 0;
    // The same text in wide and in narrow form must be equal, and the accented first letter means
    // the two encodings have to be reconciled, not just the ASCII part.
    EXPECT_EQ(nEgaliteEx(clLarge.aby, VG_DSTRW, clAnsi.aby, VG_DSTRA, &n, 0, nullptr), VG_OK);
    EXPECT_EQ(n, 1);
    // A date equals a date and time when the time part is all zeros.
    EXPECT_EQ(nEgaliteEx(clDate.aby, VG_DATEA, clDateHeure.aby, VG_DATETIME, &n, 0, nullptr), VG_OK);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(nComparaisonEx(clUuid.aby, VG_UUID_128, clAutreUuid.aby, VG_UUID_128, &n, 0, nullptr), VG_OK);
    // Only the sign is required here, not -1 exactly. The two identifiers differ in their last
    // digit alone, so the comparison has to reach the end.
    EXPECT_LT(n, 0);
    const CZone clPoint(VG_POINT, int64_t{0});
    // A pair with no comparison gives an error status, which is different from answering 0 for
    // "not equal".
    EXPECT_EQ(nEgaliteEx(clPoint.aby, VG_POINT, clLarge.aby, VG_DSTRW, &n, 0, nullptr), VM_ERR_OPERATION);
    // Texts compare by code point: the highest-value marker closes every range.
    CZone clMarqueur;
    // The first three characters match those of the other text, so the fourth decides: the marker
    // against n. Where wchar_t is signed, as on x86 Linux, -1 compared as a plain wchar_t would
    // fall below n, and the expected answer is the opposite.
    const wchar_t szMarqueur[] = {L'é', L'l', L'a', static_cast<wchar_t>(-1), 0};
    nVers(szMarqueur, VG_PSTRW, &clMarqueur);
    EXPECT_EQ(nSuperieurEx(clMarqueur.aby, VG_PSTRW, clLarge.aby, VG_DSTRW, &n, 0, nullptr), VG_OK);
    EXPECT_EQ(n, 1);
}

TEST(VirtualMachine, ResultTypesOfTheOperators) {
    // These functions answer with the type of the result, and 0 means the operator does not exist
    // for the pair. Integers widen, here to VG_I8.
    EXPECT_EQ(wAjouteEx(VG_I4, VG_UI1), VG_I8);
    EXPECT_EQ(wAjouteEx(VG_R4, VG_R4), VG_R4);
    // R4 with R4 stays R4, but an integer with R4 gives R8: a float cannot hold every 32-bit
    // integer exactly.
    EXPECT_EQ(wMultiplieEx(VG_I4, VG_R4), VG_R8);
    EXPECT_EQ(wSoustraitEx(VG_I4, VG_CY), VG_CY);
    EXPECT_EQ(wDiviseEx(VG_CY, VG_DECIMAL), VG_DECIMAL);
    // Dividing two integers gives a double, so 1 / 3 is not cut to 0.
    EXPECT_EQ(wDiviseEx(VG_I4, VG_I4), VG_R8);
    // The operator matters as well as the types: two durations can be added but have no modulo.
    EXPECT_EQ(wModuloEx(VG_DUREE, VG_DUREE), 0);
    EXPECT_EQ(wAjouteEx(VG_DUREE, VG_DUREE), VG_DUREE);
    EXPECT_EQ(wAjouteEx(VG_DSTRW, VG_I4), 0);
    EXPECT_EQ(bCanCompareEx(VG_I4, VG_R8), 1);
    EXPECT_EQ(bCanCompareEx(VG_DSTRW, VG_DATETIME), 1);
    EXPECT_EQ(bCanCompareEx(VG_POINT, VG_I4), 0);
    EXPECT_EQ(bCanCompareEx(VG_OBJET_ANY, VG_OBJET_ANY), 0);
}

TEST(VirtualMachine, DecimalArithmeticIsExact) {
    CZone a, b, clResultat;
    nVers(L"0.1", VG_DECIMAL, &a);
    nVers(L"0.2", VG_DECIMAL, &b);
    uint16_t nType = 0;
    // The addition writes its decimal straight into the bytes, without nDepuis, so the tag is set
    // by hand for the destructor to release it.
    clResultat.nType = VG_DECIMAL;
    ASSERT_EQ(nAdditionEx(a.aby, VG_DECIMAL, b.aby, VG_DECIMAL, clResultat.aby, &nType, 0, nullptr), VG_OK);
    EXPECT_EQ(nType, VG_DECIMAL);
    // In binary floating point this sum would print as 0.30000000000000004 at full precision; the
    // decimal gives 0.3 with the operands' scale.
    EXPECT_EQ(sTexteDe(clResultat), L"0.3");

    CZone clGrand, clProduit;
    // Twenty digits before the point and eighteen after fill the 38 digits exactly, and the text
    // must come back whole.
    nVers(L"99999999999999999999.999999999999999999", VG_DECIMAL, &clGrand);  // 38 digits
    EXPECT_EQ(sTexteDe(clGrand), L"99999999999999999999.999999999999999999");
    clProduit.nType = VG_DECIMAL;
    // The square is just under 10^40, so it has 40 digits before the point. Dropping every decimal
    // would still not bring it within 38, hence an overflow and not a rounding.
    ASSERT_EQ(nMultiplicationEx(clGrand.aby, VG_DECIMAL, clGrand.aby, VG_DECIMAL, clProduit.aby, &nType, 0,
                                nullptr),
              VM_ERR_DEPASSEMENT);

    CZone clTiers;
    const CZone clUn(VG_I4, int32_t{1}), clTrois(VG_I4, int32_t{3});
    nVers(L"1.00", VG_DECIMAL, &a);
    clTiers.nType = VG_DECIMAL;
    // The dividend has scale 2 and the divisor is an integer; the quotient is expected with eight
    // decimals. The next step depends on that exact value.
    ASSERT_EQ(nDivisionEx(a.aby, VG_DECIMAL, clTrois.aby, VG_I4, clTiers.aby, &nType, 0, nullptr), VG_OK);
    EXPECT_EQ(sTexteDe(clTiers), L"0.33333333");
    CZone clReste;
    clReste.nType = VG_DECIMAL;
    // Exact remainder: 0.33333333 goes three times into 1, making 0.99999999, and 0.00000001 is
    // left.
    EXPECT_EQ(nModuloEx(clUn.aby, VG_I4, clTiers.aby, VG_DECIMAL, clReste.aby, &nType, 0, nullptr), VG_OK);
    EXPECT_EQ(sTexteDe(clReste), L"0.00000001");
}

TEST(VirtualMachine, DecimalPrecisionScaleAndBinaryForm) {
    CDecimalVM cl;
    CNombreExact clNombre;
    CNombreExact::s_nLire(U"123.456", &clNombre);
    ASSERT_EQ(cl.nSetNombre(clNombre), VG_OK);
    EXPECT_EQ(cl.nGetEchelle(), 3);
    // Going from scale 3 to 2 turns 123.456 into 123.46. The change is made and the status reports
    // the rounding as a remark.
    EXPECT_EQ(cl.nSetPrecisionEchelle(5, 2), VG_REMARQUE_ARRONDI);
    EXPECT_EQ(cl.clGetNombre().sTexte(), "123.46");
    // Precision 4 with scale 2 leaves two digits before the point and 123.46 needs three. The
    // refusal leaves the decimal as it was, which the precision of 5 below confirms.
    EXPECT_EQ(cl.nSetPrecisionEchelle(4, 2), VM_ERR_DEPASSEMENT);
    EXPECT_EQ(cl.nGetPrecision(), 5);

    unsigned char aby[18];
    // The binary form is 18 bytes: precision, scale, then the unscaled integer with its low byte
    // first. For 123.46 that integer is 12346, or 0x303A, stored as 3A 30.
    cl.GetBinaire(aby);
    EXPECT_EQ(aby[0], 5);
    EXPECT_EQ(aby[1], 2);
    EXPECT_EQ(aby[2] | aby[3] << 8, 12346);
    CDecimalVM clCopie;
    ASSERT_EQ(clCopie.nSetBinaire(aby, 18), VG_OK);
    EXPECT_EQ(clCopie.clGetNombre().sTexte(), "123.46");
    // One byte short is refused even though the bytes present are well formed.
    EXPECT_EQ(clCopie.nSetBinaire(aby, 17), VM_ERR_FORMAT);
    aby[1] = 6;  // a scale above the precision
    EXPECT_EQ(clCopie.nSetBinaire(aby, 18), VM_ERR_FORMAT);

    // The byte form at a precision and a scale: the value alone, in that precision's bytes.
    CNombreExact::s_nLire(U"-2.5", &clNombre);
    cl.nSetNombre(clNombre, 10, 1);
    EXPECT_TRUE(cl.bEstNegatif());
    // The 0x77 fill makes stray writes visible: a byte the call should leave alone must still hold
    // it afterwards.
    memset(aby, 0x77, sizeof aby);
    EXPECT_EQ(cl.nVersOctets(aby, 3, 0), VG_REMARQUE_ARRONDI);  // -3: halves go away from zero
    // -3 in two bytes of two's complement is 0xFFFD, stored as FD then FF.
    EXPECT_EQ(aby[0] | aby[1] << 8, 0xFFFD);
    EXPECT_EQ(aby[2], 0x77);  // 3 digits take 2 bytes, no more
    ASSERT_EQ(clCopie.nDepuisOctets(aby, 3, 0), VG_OK);
    EXPECT_EQ(clCopie.clGetNombre().sTexte(), "-3");
    EXPECT_EQ(clCopie.nGetPrecision(), 3);
    EXPECT_EQ(clCopie.nGetEchelle(), 0);
    // Read at another scale, the same integer is another value.
    ASSERT_EQ(clCopie.nDepuisOctets(aby, 3, 2), VG_OK);
    EXPECT_EQ(clCopie.clGetNombre().sTexte(), "-0.03");
    // A precision or a scale outside its bounds writes and reads nothing.
    const std::pair<int, int> aHorsBornes[] = {{0, 0}, {39, 0}, {5, 6}, {5, -1}};
    // Each pair breaks one bound: precision 0, precision 39 where 38 is the most, a scale of 6
    // above a precision of 5, and a negative scale.
    for (const auto& [nPrecision, nEchelle] : aHorsBornes) {
        memset(aby, 0x77, sizeof aby);
        EXPECT_EQ(cl.nVersOctets(aby, nPrecision, nEchelle), VM_ERR_ARGUMENT)
            << nPrecision << "," << nEchelle;
        EXPECT_EQ(aby[0], 0x77);
        EXPECT_EQ(clCopie.nDepuisOctets(aby, nPrecision, nEchelle), VM_ERR_ARGUMENT);
    }
    // The four refused reads above went into this same object, and it still holds the value read
    // before them.
    EXPECT_EQ(clCopie.clGetNombre().sTexte(), "-0.03");

    // Four digits with one after the point give 999.9 as the largest value, and the smallest is
    // its exact opposite.
    cl.nSetPrecisionEchelle(4, 1);
    cl.SetMin();
    EXPECT_EQ(cl.clGetNombre().sTexte(), "-999.9");
    cl.SetMax();
    EXPECT_EQ(cl.clGetNombre().sTexte(), "999.9");
}

// 10^p - 1 as a 16-byte two's-complement integer, least significant byte first, negated when asked:
// worked out here a byte at a time, apart from the runtime's own arithmetic.
std::vector<unsigned char> vPlusGrand(int nPrecision, bool bNegatif) {
    // Sixteen bytes are enough for each precision: 10^38 is below 2^127, so the sign bit stays
    // clear.
    std::vector<unsigned char> v(16, 0);
    v[0] = 1;
    // Each pass multiplies the whole number by ten. For precision 3 it goes 1, 10, 100, 1000,
    // stored as E8 03, and the step after the loop makes it E7 03, which is 999.
    for (int i = 0; i < nPrecision; ++i) {
        unsigned nRetenue = 0;
        for (auto& by : v) {
            const unsigned n = by * 10u + nRetenue;
            by = static_cast<unsigned char>(n);
            // The carry stays at 9 or less, since 255 * 10 + 9 = 2559 and 2559 >> 8 is 9.
            nRetenue = n >> 8;
        }
    }
    for (auto& by : v) {  // minus one
        // The test looks at the byte before the decrement, so the borrow moves on only through
        // zero bytes. It does for 10^8, whose low byte is zero: that byte becomes FF and the next
        // one gives up one.
        if (by-- != 0) break;
    }
    if (bNegatif) {
        unsigned nRetenue = 1;
        for (auto& by : v) {
            // Negation inverts the bits and adds one through the first carry. The cast matters
            // because ~ works on an int: it cuts the result back to eight bits before the carry is
            // added. So 999, E7 03, becomes 19 FC followed by FF bytes.
            const unsigned n = static_cast<unsigned char>(~by) + nRetenue;
            by = static_cast<unsigned char>(n);
            nRetenue = n >> 8;
        }
    }
    return v;
}

// The byte form at every precision and scale, at both ends of the precision and at zero: the
// precision's own count of bytes, the fewest that hold those ends, exactly those ends' bytes, read
// back to the same value; one unit beyond either end is no value of the precision either way.
TEST(VirtualMachine, DecimalByteFormAtEveryPrecisionAndBothEnds) {
    for (int p = 1; p <= VM_DECIMAL_PRECISION_MAX; ++p) {
        const auto n = static_cast<size_t>(VM_nDecimalTailleOctets(p));
        ASSERT_GE(n, 1u);
        ASSERT_LE(n, VM_DECIMAL_TAILLE_OCTETS_MAX);
        const std::vector<unsigned char> vMax = vPlusGrand(p, false);
        // The fewest bytes: 10^p - 1 needs the sign bit of the last one clear, and the byte before
        // it cannot hold it alone.
        EXPECT_EQ(vMax[n - 1] & 0x80, 0) << p;
        for (size_t i = n; i < 16; ++i) EXPECT_EQ(vMax[i], 0) << p;
        if (n > 1) {
            // Shows that n - 1 bytes would not do. For precision 3 the last byte of 999 is 03, so
            // it is needed. For precision 7 the last of four bytes is 0, but the one before it is
            // 0x98, which would read as negative if it came last.
            EXPECT_TRUE(vMax[n - 1] != 0 || (vMax[n - 2] & 0x80) != 0) << p;
        }
        for (int s = 0; s <= p; ++s) {
            SCOPED_TRACE(testing::Message() << "precision " << p << ", scale " << s);
            CDecimalVM cl;
            ASSERT_EQ(cl.nSetPrecisionEchelle(p, s), VG_OK);
            for (const bool bNegatif : {false, true}) {
                if (bNegatif)
                    cl.SetMin();
                else
                    cl.SetMax();
                // The expected bytes do not depend on the scale: the byte form holds the unscaled
                // integer alone.
                const std::vector<unsigned char> vAttendu = vPlusGrand(p, bNegatif);
                // One byte more than the form needs, as a sentinel: v[n] must still be 0x77 after
                // the call.
                std::vector<unsigned char> v(n + 1, 0x77);
                ASSERT_EQ(cl.nVersOctets(v.data(), p, s), VG_OK);
                EXPECT_EQ(
                    std::vector<unsigned char>(v.begin(), v.end() - 1),
                    std::vector<unsigned char>(vAttendu.begin(), vAttendu.begin() + static_cast<long>(n)));
                EXPECT_EQ(v[n], 0x77);
                CDecimalVM clLu;
                ASSERT_EQ(clLu.nDepuisOctets(v.data(), p, s), VG_OK);
                EXPECT_EQ(CNombreExact::s_nCompare(clLu.clGetNombre(), cl.clGetNombre()), 0);
                EXPECT_EQ(clLu.nGetPrecision(), p);
                EXPECT_EQ(clLu.nGetEchelle(), s);

                // One unit of the scale further out: beyond the precision, written nowhere (38 digits
                // have nothing further out).
                if (p < VM_DECIMAL_PRECISION_MAX) {
                    CDecimalVM clAu;
                    // 10^p at scale s is held at the largest precision, so this object accepts it
                    // and only the byte form at p has to refuse it. With p = 3 and s = 1 that is
                    // 100.0, where the largest value is 99.9.
                    ASSERT_EQ(clAu.nSetNombre(
                                  CNombreExact::s_Depuis(bNegatif, tavrin::CNaturel256::s_Puissance10(p), s),
                                  VM_DECIMAL_PRECISION_MAX, s),
                              VG_OK);
                    // The buffer still holds the bytes of the valid end, so it is filled again
                    // before checking that a refused call writes nothing.
                    std::fill(v.begin(), v.end(), 0x77);
                    EXPECT_EQ(clAu.nVersOctets(v.data(), p, s), VM_ERR_DEPASSEMENT);
                    EXPECT_EQ(v[0], 0x77);
                }
                // Bytes holding 10^p (where the precision's bytes can) are no value of it.
                std::vector<unsigned char> vAu = vPlusGrand(p, bNegatif);
                for (auto& by : vAu) {
                    // Moves one unit outward across the bytes. Going up, the carry continues while
                    // a byte wraps to 0; going down, the borrow continues while the old byte was
                    // 0. 999 becomes 1000 and -999 becomes -1000.
                    if (bNegatif ? by-- != 0 : ++by != 0) break;
                }
                // The check applies when the sign bit of the last byte still agrees with the sign,
                // meaning the number fits in n bytes. At precision 2, 100 is 0x64 and fits in one
                // byte, so it must be refused for its digits and not for its size.
                if (((vAu[n - 1] & 0x80) != 0) == bNegatif) {
                    CDecimalVM clRefus;
                    EXPECT_EQ(clRefus.nDepuisOctets(vAu.data(), p, s), VM_ERR_FORMAT);
                    EXPECT_EQ(clRefus.nGetPrecision(), VM_DECIMAL_PRECISION_MAX);  // unchanged
                }
            }
            // Zero is all zero bytes.
            CDecimalVM clZero;
            // A newly built decimal is zero, so nothing has to be set before writing it.
            std::vector<unsigned char> v(n, 0x77);
            ASSERT_EQ(clZero.nVersOctets(v.data(), p, s), VG_OK);
            EXPECT_EQ(v, std::vector<unsigned char>(n, 0));
        }
    }
}

TEST(VirtualMachine, DecimalKeysSortLikeTheValues) {
    // The values are listed in ascending order, starting at the lowest one for precision 10 and
    // scale 2. The sort check at the end relies on this order.
    const char32_t* apszValeurs[] = {U"-99999999.99", U"-10.5", U"-1",    U"-0.01",     U"0",
                                     U"0.01",         U"1",     U"99.99", U"12345678.9"};
    std::vector<std::string> asCles;
    for (const char32_t* psz : apszValeurs) {
        CDecimalVM cl;
        CNombreExact clNombre;
        CNombreExact::s_nLire(psz, &clNombre);
        cl.nSetNombre(clNombre);
        unsigned char abyCle[VM_DECIMAL_TAILLE_CLE];
        ASSERT_EQ(cl.nVersCle(abyCle, 10, 2), VG_OK);
        // The length is given because a key may contain zero bytes. Comparing std::string orders
        // bytes as unsigned, the way memcmp does.
        asCles.emplace_back(reinterpret_cast<const char*>(abyCle), sizeof abyCle);
        CDecimalVM clRelu;
        ASSERT_EQ(clRelu.nDepuisCle(abyCle, 10, 2), VG_OK);
        // No value has more than two decimals, so the key loses nothing. This also rules out two
        // values sharing a key, which is_sorted alone would accept.
        EXPECT_EQ(CNombreExact::s_nCompare(clRelu.clGetNombre(), clNombre), 0);
    }
    EXPECT_TRUE(std::is_sorted(asCles.begin(), asCles.end()));

    // Beyond the precision the key is that of the range's end.
    CDecimalVM clHors, clMax;
    CNombreExact clNombre;
    CNombreExact::s_nLire(U"1e12", &clNombre);
    clHors.nSetNombre(clNombre);
    clMax.nSetPrecisionEchelle(10, 2);
    clMax.SetMax();
    unsigned char abyHors[32], abyMax[32];
    // 1e12 has thirteen digits before the point where eight fit. Unlike nVersOctets, which refuses
    // such a value, the key takes the end of the range.
    clHors.nVersCle(abyHors, 10, 2);
    clMax.nVersCle(abyMax, 10, 2);
    EXPECT_EQ(memcmp(abyHors, abyMax, 32), 0);
}

TEST(VirtualMachine, ConversionsOwnWhatTheyAllocate) {
    // Both counters are read first and compared as differences, because other code in the process
    // may hold blocks of its own.
    const int64_t nBlocs = tavrin::pclGetStrMemAlloc()->nGetLiveBlocks();
    const int64_t nDecimaux = tavrin::nGetDecimauxVivants();
    {
        // The inner scope ends the four areas before the counters are read again, so the later
        // checks measure what the destructors gave back.
        CZone clTexte, clBinaire, clDecimal, clUuid;
        nVers(L"texte", VG_DSTRW, &clTexte);
        nVers(L"octets", VG_BIN, &clBinaire);
        nVers(L"1.5", VG_DECIMAL, &clDecimal);
        nVers(std::wstring(64, L'0').c_str(), VG_UUID_256, &clUuid);
        // Four areas account for three allocator blocks and one live decimal, each kind followed
        // by its own counter.
        EXPECT_EQ(tavrin::pclGetStrMemAlloc()->nGetLiveBlocks(), nBlocs + 3);
        EXPECT_EQ(tavrin::nGetDecimauxVivants(), nDecimaux + 1);
        // A buffer fresh from a conversion has a single reference, the area's.
        EXPECT_EQ(tavrin::nReferencesTampon(clTexte.tLit<void*>()), 1);
    }
    EXPECT_EQ(tavrin::pclGetStrMemAlloc()->nGetLiveBlocks(), nBlocs);
    EXPECT_EQ(tavrin::nGetDecimauxVivants(), nDecimaux);

    // A failed conversion leaves nothing behind.
    CZone clRefus;
    EXPECT_EQ(nVers(L"abc", VG_DECIMAL, &clRefus), VM_ERR_FORMAT);
    EXPECT_EQ(tavrin::nGetDecimauxVivants(), nDecimaux);
    // A missing source is an argument error, while a source type that cannot be converted, just
    // below, is a conversion error.
    EXPECT_EQ(nConversionDepassementExt(nullptr, VG_I4, clRefus.aby, VG_I8, 0, nullptr), VM_ERR_ARGUMENT);
    EXPECT_EQ(nConversionDepassementExt(clRefus.aby, VG_OBJET_ANY, clRefus.aby, VG_I8, 0, nullptr),
              VM_ERR_CONVERSION);
    EXPECT_EQ(pQueryProxy(101), nullptr);
    // The cast selects the address of the IVMFabrique base, which is the pointer this query must
    // give.
    EXPECT_EQ(pQueryProxy(VM_PROXY_FABRIQUE), static_cast<IVMFabrique*>(tavrin::pclGetFabriqueVM()));
}

TEST(VirtualMachine, DurationsAndOverflow) {
    const CZone a(VG_DUREE, int64_t{INT64_MAX}), b(VG_DUREE, int64_t{1});
    CZone clResultat;
    uint16_t nType = 0;
    EXPECT_EQ(nAdditionEx(a.aby, VG_DUREE, b.aby, VG_DUREE, clResultat.aby, &nType, 0, nullptr),
              VM_ERR_DEPASSEMENT);
    // 1 - INT64_MAX is -(2^63 - 2), which still fits. The result area keeps its empty tag in this
    // test, since the durations and doubles written to it own nothing.
    EXPECT_EQ(nSoustractionEx(b.aby, VG_DUREE, a.aby, VG_DUREE, clResultat.aby, &nType, 0, nullptr), VG_OK);
    EXPECT_EQ(nType, VG_DUREE);
    const CZone clMin(VG_I8, int64_t{INT64_MIN});
    // The opposite of INT64_MIN is 2^63, one more than a signed 64-bit integer can hold.
    EXPECT_EQ(nNegationEx(clMin.aby, VG_I8, clResultat.aby, &nType, 0, nullptr), VM_ERR_DEPASSEMENT);
    const CZone clMonnaie(VG_I4, int32_t{1});
    EXPECT_EQ(nDivisionEx(clMonnaie.aby, VG_I4, clMin.aby, VG_I8, clResultat.aby, &nType, 0, nullptr), VG_OK);
    // The divisor is a power of two, so the quotient is exact in a double and can be compared for
    // equality.
    EXPECT_EQ(clResultat.tLit<double>(), -1.0 / 9223372036854775808.0);
}

}  // namespace

namespace {

TEST(VirtualMachine, PlainNumberTextsReadAsTheGeneralReadingReadsThem) {
    // The plain forms are read to the same number as s_nLire reads (sign of a zero and scale
    // included), and into the same decimal through the conversion; the others are left to it.
    struct STCase {
        const char* psz;
        bool bPlain;
    };
    // The limit lies between 77 and 78 digits. 2^256 is about 1.16 * 10^77, so 256 bits hold every
    // 77-digit number but not every 78-digit one. These strings must outlive the table, which
    // keeps only their c_str() pointers.
    const std::string s77(77, '9');
    const std::string s78(78, '9');
    const std::string sZeros = "0." + std::string(80, '0');
    const STCase astCases[] = {
        {"0", true},
        {"-0.00", true},
        {"12.50", true},
        {"-1234.5", true},
        {"000123.4500", true},
        {".5", true},
        {"7.", true},
        {"123456789012345678901234567890.123456789", true},
        {s77.c_str(), true},
        {s78.c_str(), false},
        {sZeros.c_str(), false},
        {"", false},
        {"-", false},
        {".", false},
        {"1.2.3", false},
        {"+1", false},
        {" 1", false},
        {"1e3", false},
        {"1,5", false},
        {"NaN", false},
    };
    for (const STCase& st : astCases) {
        SCOPED_TRACE(st.psz);
        CNombreExact clSimple;
        const bool bPlain = CNombreExact::s_bLireSimple(st.psz, strlen(st.psz), &clSimple);
        EXPECT_EQ(bPlain, st.bPlain);
        // Widens character by character, which is enough because the table's texts are ASCII.
        const std::u32string s(st.psz, st.psz + strlen(st.psz));
        CNombreExact clGeneral;
        const int nGeneral = CNombreExact::s_nLire(s, &clGeneral);
        // A text the plain reading turns down is not compared: the general one may still accept it
        // or refuse it in its own right.
        if (bPlain) {
            ASSERT_EQ(nGeneral, VG_OK);
            EXPECT_EQ(clSimple.sTexte(), clGeneral.sTexte());
            EXPECT_EQ(clSimple.bEstNegatif(), clGeneral.bEstNegatif());
            EXPECT_EQ(clSimple.nGetEchelle(), clGeneral.nGetEchelle());
        }
        // Through the conversion entry, whichever reading it took: the decimal of the general one.
        CZone clTexte;
        clTexte.nType = VG_PSTRA;
        // The area will pass this text to FinConversion, so it gets a heap copy of its own and not
        // the table's literal.
        char* pszCopie = static_cast<char*>(malloc(strlen(st.psz) + 1));
        memcpy(pszCopie, st.psz, strlen(st.psz) + 1);
        memcpy(clTexte.aby, &pszCopie, sizeof pszCopie);
        CZone clDecimal;
        const int nStatus = clDecimal.nDepuis(clTexte, VG_DECIMAL);
        // Reading and conversion can differ in outcome: 77 nines are read in full but exceed the
        // 38 digits of a decimal. Rows whose conversion ends in anything but VG_OK are left out of
        // the comparison.
        if (nGeneral == VG_OK && nStatus == VG_OK) {
            CDecimalVM clAttendu;
            ASSERT_TRUE(VG_bSucces(clAttendu.nSetNombre(clGeneral)));
            unsigned char abyAttendu[VM_DECIMAL_TAILLE_BINAIRE], abyLu[VM_DECIMAL_TAILLE_BINAIRE];
            clAttendu.GetBinaire(abyAttendu);
            clDecimal.tLit<IVMDecimal*>()->GetBinaire(abyLu);
            // The binary form carries precision and scale besides the integer, so equal bytes mean
            // more than equal values: 12.5 and 12.50 would differ.
            EXPECT_EQ(memcmp(abyAttendu, abyLu, sizeof abyLu), 0);
        }
    }
}

}  // namespace
