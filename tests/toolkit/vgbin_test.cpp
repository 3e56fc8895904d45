// Binary host values and the accessor of a value's shared buffer.
#include <gtest/gtest.h>

#include <string>

#include "common/string_blocks.h"
#include "common/system_conversions.h"
#include "toolkit/vgbin.h"

namespace {

// Checks a shared, reference-counted byte value by looking at three things: its bytes, the address
// of its buffer and the header reached from that buffer. Bin builds a value from a C string and S
// turns one back into a string for comparison. Equal buffer addresses prove sharing; different
// ones, together with unchanged bytes in the other holder, prove that an edit detached its own
// copy first. The tests also separate a value with no buffer from one whose buffer has length 0.
// The last test reads text and binary buffers through STManipAUB.
CVGBIN Bin(const char* psz) {
    return CVGBIN(reinterpret_cast<const unsigned char*>(psz), static_cast<int>(strlen(psz)));
}

// Builds the string from the stored size, not up to a zero byte, so a value such as the four zero
// bytes made by nSetSize(4) compares in full.
std::string S(const CVGBIN& cl) {
    return std::string(reinterpret_cast<const char*>(cl.pbyGet()), static_cast<size_t>(cl.nGetTaille()));
}

// Every block a test creates is given back.
class VGBIN : public pgntest::CBlocsRendusTest {};

TEST_F(VGBIN, AssignSharesCutsOrEmpties) {
    CVGBIN clDix = Bin("0123456789");
    CVGBIN cl;
    // A length of -1 takes the whole value and shares the buffer; a shorter length, as 3 below,
    // needs a buffer of its own.
    cl.Assign(&clDix, -1);
    EXPECT_EQ(cl.pbyGetBuffer(), clDix.pbyGetBuffer());
    cl.Assign(&clDix, 3);
    EXPECT_EQ(S(cl), "012");
    EXPECT_NE(cl.pbyGetBuffer(), clDix.pbyGetBuffer());
    // Back to one holder: cl gave up its share when it took its own three bytes.
    EXPECT_EQ(clDix.nGetRefCount(), 1);
    cl.Assign(&clDix, 0);
    EXPECT_EQ(cl.pbyGetBuffer(), nullptr);
    // Self-assignment is tried while cl has no buffer; the source it once shared must still hold
    // its ten bytes.
    cl = cl;
    EXPECT_EQ(S(clDix), "0123456789");
}

TEST_F(VGBIN, TruncatingKeepsAnExclusiveBufferAndEmptiesASharedOne) {
    CVGBIN cl = Bin("abc");
    // With a single holder the buffer stays and only the size drops to 0. The shared case below
    // lets go of the buffer instead, leaving a null address.
    cl.Tronque(0);
    EXPECT_NE(cl.pbyGetBuffer(), nullptr);
    EXPECT_EQ(cl.nGetTaille(), 0);
    CVGBIN clA = Bin("abc"), clB(clA);
    clB.Tronque(0);
    EXPECT_EQ(clB.pbyGetBuffer(), nullptr);
    clB = clA;
    // Cutting has to detach clB first, otherwise clA would lose its "c" as well.
    clB.Tronque(2);
    EXPECT_EQ(S(clB), "ab");
    EXPECT_EQ(S(clA), "abc");
    // A length beyond the 3 bytes held changes nothing: the cut never lengthens a value.
    clA.Tronque(4);
    EXPECT_EQ(S(clA), "abc");
}

TEST_F(VGBIN, EditingAndAppending) {
    CVGBIN cl = Bin("abcdef");
    // A second holder of the buffer, read again further down to show that none of the edits to cl
    // reached it.
    CVGBIN clPartage(cl);
    cl.Supprime(1, 2);
    EXPECT_EQ(S(cl), "adef");
    // Only three bytes follow index 1, so the count of 10 stops at the end: "a" is kept, "def"
    // goes and "XY" takes its place.
    cl.Remplace(1, 10, Bin("XY"));
    EXPECT_EQ(S(cl), "aXY");
    // The first byte "a" gives way to the whole old value: "aXY" followed by the remaining "XY".
    // The old bytes must stay readable until the result is built.
    cl.Remplace(0, 1, cl);  // replaced by itself
    EXPECT_EQ(S(cl), "aXYXY");
    // The source lies inside the buffer being extended, so its two bytes must survive a buffer
    // that moves when it grows.
    ASSERT_EQ(cl.nConcat(cl.pbyGet(), 2), 0);
    EXPECT_EQ(S(cl), "aXYXYaX");
    // A null among the strings is skipped and does not end the list: "23" is still appended.
    ASSERT_EQ(cl.nConcatString("1", nullptr, "23"), 0);
    EXPECT_EQ(S(cl), "aXYXYaX123");
    EXPECT_EQ(S(clPartage), "abcdef");
    // A shared value appended to keeps its flags word in the detached copy.
    CBaseStrMem::s_pstHeader(clPartage.pbyGetBuffer())->nFlags = 6;
    CVGBIN clCopie(clPartage);
    ASSERT_EQ(clCopie.nConcat(reinterpret_cast<const unsigned char*>("!"), 1), 0);
    EXPECT_EQ(clCopie.nGetFlags(), 6);
    ASSERT_EQ(cl.__nRepete(reinterpret_cast<const unsigned char*>("ab"), 2, 3), 0);
    EXPECT_EQ(S(cl), "ababab");
    // Zero repetitions leave no buffer at all, not a buffer of length 0.
    ASSERT_EQ(cl.nRepete(reinterpret_cast<const unsigned char*>("ab"), 2, 0), 0);
    EXPECT_EQ(cl.pbyGetBuffer(), nullptr);
}

TEST_F(VGBIN, SeparatorsAreNeverDoubled) {
    const CVGBIN clSep = Bin(",");
    struct {
        const char* pszValeur;  // null: no buffer
        const char* pszElement;
        // Decides the rows without a value: 1 gives "b", 0 gives ",b".
        int bPasDeSeparateurEnTete;
        const char* pszResultat;
    } const CASES[] = {
        {"a", ",b", 0, "a,b"},  {"a,", "b", 0, "a,b"},   {"a", "b", 0, "a,b"},
        {nullptr, "b", 1, "b"}, {nullptr, "b", 0, ",b"}, {"a", "", 0, "a"},
    };
    for (const auto& stCas : CASES) {
        CVGBIN cl;
        if (stCas.pszValeur) cl = Bin(stCas.pszValeur);
        CVGBIN clElement = Bin(stCas.pszElement);
        // Makes sure the empty element owns a buffer, which keeps this row apart from the case
        // after the loop, where the element has none.
        if (stCas.pszElement[0] == 0) clElement.nSetMemorySize(4);  // a buffer of length 0
        ASSERT_EQ(cl.nConcatSeparateur(&clSep, &clElement, stCas.bPasDeSeparateurEnTete), 0);
        EXPECT_EQ(S(cl), stCas.pszResultat) << stCas.pszValeur << " + " << stCas.pszElement;
    }
    // An item without a buffer ends the operation.
    CVGBIN cl = Bin("a"), clSans;
    ASSERT_EQ(cl.nConcatSeparateur(&clSep, &clSans, 0), 0);
    EXPECT_EQ(S(cl), "a");
}

TEST_F(VGBIN, ConcatInitTakesOrCopies) {
    CVGBIN clA = Bin("ab"), clB = Bin("cd");
    // The flag is put on the second operand only, and the joined value is expected to carry it.
    CBaseStrMem::s_pstHeader(clB.pbyGetBuffer())->nFlags = XYSTR_FLAG_MARQUEUR;
    CVGBIN cl1;
    ASSERT_EQ(cl1.nConcatInit(&clA, &clB, 0), 0);
    EXPECT_EQ(S(cl1), "abcd");
    EXPECT_EQ(cl1.nGetFlags(), XYSTR_FLAG_MARQUEUR);
    EXPECT_EQ(S(clA), "ab");
    CVGBIN cl2;
    // With 1 as the last argument the first operand may be consumed, so its buffer is taken over;
    // with 0 above it kept its "ab".
    ASSERT_EQ(cl2.nConcatInit(&clA, &clB, 1), 0);
    EXPECT_EQ(S(cl2), "abcd");
    EXPECT_EQ(clA.pbyGetBuffer(), nullptr);  // an exclusive buffer is given up
    CVGBIN cl3, clVide;
    // With nothing in front, no joining is needed and the result simply shares the second
    // operand's buffer.
    ASSERT_EQ(cl3.nConcatInit(&clVide, &clB, 1), 0);
    EXPECT_EQ(cl3.pbyGetBuffer(), clB.pbyGetBuffer());
}

TEST_F(VGBIN, ComparingAndSearching) {
    const CVGBIN clAbc = Bin("abc"), clAb = Bin("ab"), clAbd = Bin("abd"), clVide, clBc = Bin("bc");
    EXPECT_LT(CVGBIN::nCompare(&clAb, &clAbc), 0);
    EXPECT_GT(CVGBIN::nCompare(&clAbd, &clAbc), 0);
    EXPECT_EQ(CVGBIN::nCompare(&clAbc, &clAbc), 0);
    // The limit of 2 stops before the differing third byte. In the next check a limit of 3 reaches
    // past the end of "ab", and the shorter value sorts first.
    EXPECT_EQ(CVGBIN::nCompare(&clAbd, &clAbc, 2), 0);
    EXPECT_LT(CVGBIN::nCompare(&clAb, &clAbc, 3), 0);
    const unsigned char byFF[] = {0xFF}, by01[] = {0x01};
    const CVGBIN clFF(byFF, 1), cl01(by01, 1);
    EXPECT_GT(CVGBIN::nCompare(&clFF, &cl01), 0);  // bytes are unsigned
    EXPECT_TRUE(CVGBIN::bCommencePar(&clAbc, &clAb));
    EXPECT_TRUE(CVGBIN::bTerminePar(&clAbc, &clBc));
    EXPECT_TRUE(CVGBIN::bContient(&clAbc, &clBc));
    EXPECT_TRUE(CVGBIN::bContient(&clAbc, &clVide));
    EXPECT_FALSE(CVGBIN::bContient(&clAb, &clAbc));
    // The last argument is a zero-based start, but the result counts from the beginning of the
    // value: searching from 1 finds "c" at 2, not at 1. A start of 3 is already past the last
    // byte.
    EXPECT_EQ(clAbc.nPos(reinterpret_cast<const unsigned char*>("c"), 1, 1), 2);
    EXPECT_EQ(clAbc.nPos(reinterpret_cast<const unsigned char*>("c"), 1, 3), -1);
    // A length of -1, or one that runs past the end, takes everything from the start index on. A
    // start beyond the end or a length of 0 gives a value without a buffer.
    EXPECT_EQ(S(clAbc.clMilieu(1, -1)), "bc");
    EXPECT_EQ(S(clAbc.clMilieu(1, 9)), "bc");
    EXPECT_EQ(clAbc.clMilieu(4, 1).pbyGetBuffer(), nullptr);
    EXPECT_EQ(clAbc.clMilieu(0, 0).pbyGetBuffer(), nullptr);
}

TEST_F(VGBIN, SizesAndConversions) {
    CVGBIN cl;
    ASSERT_EQ(cl.nSetSize(4), 0);
    EXPECT_EQ(S(cl), std::string(4, '\0'));
    EXPECT_EQ(cl.nSetSize(0x7FFFFF00), XYSTR_ERR_TROP_LONG);
    // A length of -1 reads up to the terminator, which is not stored: three characters, so 6 bytes
    // where wchar_t has two bytes and 12 where it has four.
    ASSERT_EQ(cl.nAffecteToUNICODE("\xE9t\xE9", -1, 1252, 0), 0);
    EXPECT_EQ(cl.nGetTaille(), static_cast<int>(3 * sizeof(wchar_t)));
    EXPECT_EQ(reinterpret_cast<const wchar_t*>(cl.pbyGet())[0], L'\u00E9');
    CVGBIN clAnsi;
    // Code page 65001 is UTF-8, so each é takes two bytes and the three characters become five
    // bytes.
    ASSERT_EQ(clAnsi.nAffecteToANSI(&cl, 65001, 0, nullptr, nullptr), 0);
    EXPECT_EQ(S(clAnsi), "\xC3\xA9t\xC3\xA9");
    ASSERT_EQ(clAnsi.nAffecteANSIToANSI("\xC3\xA9", -1, 65001, 1252), 0);
    EXPECT_EQ(S(clAnsi), "\xE9");
    // The marker at the end of wide text becomes the 8-bit marker, not converted text.
    const wchar_t szMarque[] = {L'a', L'b', CXYString<wchar_t>::MARQUEUR};
    CVGBIN clWide(reinterpret_cast<const unsigned char*>(szMarque), sizeof szMarque);
    CBaseStrMem::s_pstHeader(clWide.pbyGetBuffer())->nFlags = XYSTR_FLAG_MARQUEUR;
    ASSERT_EQ(clAnsi.nAffecteToANSI(&clWide, 1252, 0, nullptr, nullptr), 0);
    EXPECT_EQ(S(clAnsi), "ab\xFF");
    EXPECT_EQ(clAnsi.nGetFlags(), XYSTR_FLAG_MARQUEUR);
    // A length of 0 wins over the text behind the pointer and leaves no buffer.
    ASSERT_EQ(clAnsi.nAffecteToANSI(L"x", 0, 1252, 0, nullptr, nullptr, 0), 0);
    EXPECT_EQ(clAnsi.pbyGetBuffer(), nullptr);
    // Malformed UTF-8 fails, or with Windows' own conversion reads as U+FFFD.
    EXPECT_EQ(clAnsi.nAffecteToUNICODE("\xC3", 1, 65001, 0), pgntest::kbConversionsWindows ? 0 : XYSTR_ERR_CONVERSION);
}

TEST_F(VGBIN, ManipAUBReadsEachKindOfBuffer) {
    CXYString<wchar_t> clW;
    ASSERT_EQ(clW.nAffecteConversion(L"abc", -1), 0);
    CXYString<char> clA("abcd");
    CVGBIN clB = Bin("xy");
    // The buffer addresses are taken once here, so the three values must stay alive and unedited
    // while the accessors are read.
    const STManipAUB stW{clW.ptGetBuffer(), MANIPAUB_CHAINE_UNICODE, 0};
    const STManipAUB stA{clA.ptGetBuffer(), MANIPAUB_CHAINE_ANSI, 0};
    const STManipAUB stB{clB.pbyGetBuffer(), MANIPAUB_BINAIRE, 0};
    const STManipAUB stNul{nullptr, MANIPAUB_CHAINE_UNICODE, 0};
    // A kind that reads as nothing even though its buffer holds two bytes: both size and length
    // come back 0.
    const STManipAUB stAutre{clB.pbyGetBuffer(), 8, 0};
    EXPECT_EQ(stW.nGetLongueur(), 3);
    EXPECT_EQ(stW.nGetTailleUtile(), static_cast<int>(3 * sizeof(wchar_t)));
    EXPECT_EQ(stA.nGetLongueur(), 4);
    EXPECT_EQ(stB.nGetTailleUtile(), 2);
    int n = -1;
    EXPECT_EQ(stW.pbyGetContenu(n), reinterpret_cast<const unsigned char*>(clW.ptGetBuffer()));
    // pbyGetContenu counts the terminator of text, 3 + 1 wide characters here and 4 + 1 bytes for
    // "abcd"; binary content has none and stays at 2. nGetTailleUtile leaves the terminator out.
    EXPECT_EQ(n, static_cast<int>(4 * sizeof(wchar_t)));
    stA.pbyGetContenu(n);
    EXPECT_EQ(n, 5);
    stB.pbyGetContenu(n);
    EXPECT_EQ(n, 2);
    EXPECT_STREQ(stNul.pszGetStringW(), L"");
    // A null wide buffer reads as an empty string, so its content is one terminator while its
    // length is 0.
    stNul.pbyGetContenu(n);
    EXPECT_EQ(n, static_cast<int>(sizeof(wchar_t)));
    EXPECT_EQ(stNul.nGetLongueur(), 0);
    stAutre.pbyGetContenuUtile(n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(stAutre.nGetLongueur(), 0);
}

}  // namespace
