// The runtime-shared string against the stand-in runtime's allocator: layout, sharing, limits,
// editing, formatting and the printf length bound.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/string_blocks.h"
#include "host/runtime/string_allocator.h"
#include "toolkit/xy_string.h"

namespace {

using CWString = CXYString<wchar_t>;
using CAString = CXYString<char>;

std::wstring W(const CWString& cl) {
    return std::wstring(cl.pszGet(), static_cast<size_t>(cl.nGetLongueur()));
}

CWString Wide(const wchar_t* psz) {
    CWString cl;
    EXPECT_EQ(cl.nAffecteConversion(psz, -1), 0);
    return cl;
}

void SetMarqueur(const CWString& cl, int32_t nFlags) {
    CBaseStrMem::s_pstHeader(cl.ptGetBuffer())->nFlags = nFlags;
}

// Every block a test creates is given back by the time its strings are gone, also after a test
// that made the allocator fail.
class XYString : public pgntest::CBlocsRendusTest {
protected:
    void TearDown() override {
        tavrin::pclGetStrMemAlloc()->SetFailureAt(0);
        CBlocsRendusTest::TearDown();
    }
};

TEST_F(XYString, BufferLayoutCountsBytesAndEndsWithFourZeroBytes) {
    CWString clW = Wide(L"abc");
    CAString clA("xyz");
    const STStrMemHeader* pstW = CBaseStrMem::s_pstHeader(clW.ptGetBuffer());
    EXPECT_EQ(pstW->nLength, static_cast<int32_t>(3 * sizeof(wchar_t)));
    EXPECT_EQ(pstW->nRefCount, 1);
    EXPECT_EQ(clW.nGetLongueur(), 3);
    EXPECT_EQ(clA.nGetTaille(), 3);
    const unsigned char* pW = reinterpret_cast<const unsigned char*>(clW.pszGet() + 3);
    const unsigned char* pA = reinterpret_cast<const unsigned char*>(clA.pszGet() + 3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pW[i], 0);
        EXPECT_EQ(pA[i], 0);
    }
    // Readers of an empty string get an empty text, never null.
    CWString clVide;
    EXPECT_STREQ(clVide.pszGet(), L"");
    EXPECT_EQ(CAString(nullptr).ptGetBuffer(), nullptr);
    EXPECT_EQ(CAString("").ptGetBuffer(), nullptr);
}

TEST_F(XYString, CopiesShareUntilWrittenAndTheWriterKeepsTheFlagsButTheMarker) {
    CWString clA = Wide(L"abc");
    SetMarqueur(clA, 0x10 | XYSTR_FLAG_MARQUEUR);
    CWString clB(clA);
    EXPECT_EQ(clB.ptGetBuffer(), clA.ptGetBuffer());
    EXPECT_EQ(clA.nGetRefCount(), 2);
    ASSERT_EQ(clB.nConcat(L"d", -1), 0);
    EXPECT_NE(clB.ptGetBuffer(), clA.ptGetBuffer());
    EXPECT_EQ(W(clA), L"abc");
    EXPECT_EQ(W(clB), L"abcd");
    EXPECT_EQ(clA.nGetRefCount(), 1);
    EXPECT_EQ(clA.nGetFlags(), 0x10 | XYSTR_FLAG_MARQUEUR);
    EXPECT_EQ(clB.nGetFlags(), 0x10);
    // Assignment shares too, and self-assignment changes nothing.
    clB = clA;
    clB = *&clB;
    EXPECT_EQ(clB.ptGetBuffer(), clA.ptGetBuffer());
    EXPECT_EQ(clA.nGetRefCount(), 2);
}

TEST_F(XYString, EmptyAssignmentsReleaseTheBuffer) {
    for (int nLen : {0, -1}) {
        CWString cl = Wide(L"abc");
        EXPECT_EQ(cl.nAffecteConversion(L"", nLen), 0);
        EXPECT_EQ(cl.ptGetBuffer(), nullptr);
    }
    CWString cl = Wide(L"abc");
    EXPECT_EQ(cl.nAffecteConversion(nullptr, 5), 0);
    EXPECT_EQ(cl.ptGetBuffer(), nullptr);
    CWString clVide;
    EXPECT_EQ(clVide.nAffecteConversion(L"x", 0), 0);
    EXPECT_EQ(clVide.ptGetBuffer(), nullptr);
    // An exclusive buffer is reused when it has room.
    CWString clReutilise = Wide(L"abcdef");
    const wchar_t* p = clReutilise.ptGetBuffer();
    EXPECT_EQ(clReutilise.nAffecteConversion(L"xy", -1), 0);
    EXPECT_EQ(clReutilise.ptGetBuffer(), p);
    EXPECT_EQ(W(clReutilise), L"xy");
}

TEST_F(XYString, LengthsBeyondTheLimitAnswer108InCharactersAndInBytes) {
    CWString clW;
    CAString clA;
    EXPECT_EQ(clW.nSetLength(0x7FFFFF00), XYSTR_ERR_TROP_LONG);
    EXPECT_EQ(clA.nSetLength(0x7FFFFF00), XYSTR_ERR_TROP_LONG);
    EXPECT_EQ(clA.__nNew(-1, nullptr, 0, 0), XYSTR_ERR_TROP_LONG);
    // A wide text whose byte count would pass 32 bits is refused before any size is computed.
    EXPECT_EQ(clW.nSetLength(0x40000000), XYSTR_ERR_TROP_LONG);
    EXPECT_EQ(clW.ptGetBuffer(), nullptr);
    EXPECT_EQ(clW.nSetLength(0), 0);
    EXPECT_EQ(clW.ptGetBuffer(), nullptr);
    // A non-empty string asked beyond the limit stays as it was.
    CWString cl = Wide(L"abc");
    EXPECT_EQ(cl.nSetLength(0x7FFFFF00), XYSTR_ERR_TROP_LONG);
    EXPECT_EQ(W(cl), L"abc");
}

TEST_F(XYString, AppendingGrowsToExactlyTheNeededCapacity) {
    CWString cl;
    ASSERT_EQ(cl.nConcat(L"ab", -1), 0);
    EXPECT_EQ(cl.nGetCapacite(), 2);
    ASSERT_EQ(cl.nConcat(L"cde", 2), 0);
    EXPECT_EQ(W(cl), L"abcd");
    EXPECT_EQ(cl.nGetCapacite(), 4);
    // Appending its own text (the buffer moves while growing).
    ASSERT_EQ(cl.nConcat(cl.pszGet() + 1, 2), 0);
    EXPECT_EQ(W(cl), L"abcdbc");
    EXPECT_EQ(cl.nConcat(nullptr, 3), 0);
    EXPECT_EQ(cl.nConcat(L"x", 0), 0);
    EXPECT_EQ(W(cl), L"abcdbc");
}

TEST_F(XYString, AppendingAnotherStringSharesDoublesAndCarriesTheMarker) {
    CWString clVide, clAutre = Wide(L"xy");
    SetMarqueur(clAutre, XYSTR_FLAG_MARQUEUR);
    ASSERT_EQ(clVide.nConcat(clAutre), 0);
    EXPECT_EQ(clVide.ptGetBuffer(), clAutre.ptGetBuffer());
    CWString cl = Wide(L"ab");
    ASSERT_EQ(cl.nConcat(clAutre), 0);
    EXPECT_EQ(W(cl), L"abxy");
    EXPECT_EQ(cl.nGetFlags(), XYSTR_FLAG_MARQUEUR);
    ASSERT_EQ(cl.nConcat(cl), 0);
    EXPECT_EQ(W(cl), L"abxyabxy");
    // Doubling a string whose buffer is shared with another.
    CWString clPartage(cl);
    ASSERT_EQ(clPartage.nConcat(cl), 0);
    EXPECT_EQ(W(clPartage), L"abxyabxyabxyabxy");
    EXPECT_EQ(W(cl), L"abxyabxy");
}

TEST_F(XYString, EditingOperations) {
    struct {
        const char* pszCas;
        const wchar_t* pszAvant;
        void (*pfOperation)(CWString&);
        const wchar_t* pszApres;  // null: the empty (null) string
    } const CASES[] = {
        {"Tronque(0)", L"abc", [](CWString& cl) { cl.Tronque(0); }, nullptr},
        {"Tronque(2)", L"abc", [](CWString& cl) { cl.Tronque(2); }, L"ab"},
        {"Tronque(3) is the whole", L"abc", [](CWString& cl) { cl.Tronque(3); }, L"abc"},
        {"Tronque(-1)", L"abc", [](CWString& cl) { cl.Tronque(-1); }, L"abc"},
        {"Supprime(0, length)", L"abc", [](CWString& cl) { cl.Supprime(0, 3); }, nullptr},
        {"Supprime past the end", L"abcdef", [](CWString& cl) { cl.Supprime(2, 100); }, L"ab"},
        {"Supprime in the middle", L"abcdef", [](CWString& cl) { cl.Supprime(1, 2); }, L"adef"},
        {"Supprime at the end", L"abc", [](CWString& cl) { cl.Supprime(3, 1); }, L"abc"},
        {"RTrim", L"ab**", [](CWString& cl) { cl.RTrim(L'*'); }, L"ab"},
        {"RTrim of all", L"***", [](CWString& cl) { cl.RTrim(L'*'); }, nullptr},
        {"Remplace range longer", L"abcdef", [](CWString& cl) { cl.Remplace(1, 2, L"XYZW", -1); },
         L"aXYZWdef"},
        {"Remplace range shorter", L"abcdef", [](CWString& cl) { cl.Remplace(1, 4, L"X", -1); }, L"aXf"},
        {"Remplace count past end", L"abcdef", [](CWString& cl) { cl.Remplace(4, 9, L"X", -1); }, L"abcdX"},
        {"Remplace whole by nothing", L"abc", [](CWString& cl) { cl.Remplace(0, 3, nullptr, 0); }, nullptr},
        {"Remplace beyond the end", L"abc", [](CWString& cl) { cl.Remplace(3, 1, L"X", -1); }, L"abc"},
        {"Remplace by own text", L"abcdef", [](CWString& cl) { cl.Remplace(0, 1, cl.pszGet() + 3, 3); },
         L"defbcdef"},
        {"RemplaceBinaire aaaa", L"aaaa", [](CWString& cl) { cl.RemplaceBinaire(L"aa", 2, L"b", 1, 0); },
         L"bb"},
        {"RemplaceBinaire to nothing", L"aa", [](CWString& cl) { cl.RemplaceBinaire(L"aa", 2, L"", 0, 0); },
         nullptr},
        {"RemplaceBinaire from start", L"a.b.c.",
         [](CWString& cl) { cl.RemplaceBinaire(L".", 1, L"::", 2, 2); }, L"a.b::c::"},
        {"RemplaceBinaire no match", L"abc", [](CWString& cl) { cl.RemplaceBinaire(L"x", 1, L"y", 1, 0); },
         L"abc"},
    };
    for (const auto& stCas : CASES) {
        CWString cl = Wide(stCas.pszAvant);
        CWString clCopie(cl);  // every write leaves the other owner's text alone
        stCas.pfOperation(cl);
        if (stCas.pszApres == nullptr) {
            EXPECT_EQ(cl.ptGetBuffer(), nullptr) << stCas.pszCas;
        } else {
            EXPECT_EQ(W(cl), stCas.pszApres) << stCas.pszCas;
            EXPECT_EQ(cl.pszGet()[cl.nGetLongueur()], 0) << stCas.pszCas;
        }
        EXPECT_EQ(W(clCopie), stCas.pszAvant) << stCas.pszCas;
    }
}

TEST_F(XYString, ReplacingCharactersCountsAndTruncatingDropsTheMarker) {
    CWString cl = Wide(L"banana");
    EXPECT_EQ(cl.Remplace(L'a', L'a', 0), 0);
    EXPECT_EQ(cl.Remplace(L'a', L'o', 2), 2);
    EXPECT_EQ(W(cl), L"banono");
    EXPECT_EQ(cl.Remplace(L'x', L'y', 0), 0);
    EXPECT_EQ(cl.Remplace(L'o', L'y', 6), 0);
    SetMarqueur(cl, XYSTR_FLAG_MARQUEUR | 4);
    cl.Tronque(3);
    EXPECT_EQ(cl.nGetFlags(), 4);
    CWString clPartage(cl);
    clPartage.Tronque(1);
    EXPECT_EQ(W(clPartage), L"b");
    EXPECT_EQ(clPartage.nGetFlags(), 0);
}

TEST_F(XYString, MultipleTextsAssignAndAppend) {
    CWString cl;
    ASSERT_EQ(cl.__nAffecteMultiple(3, L"ab", static_cast<const wchar_t*>(nullptr), L"cd"), 0);
    EXPECT_EQ(W(cl), L"abcd");
    ASSERT_EQ(cl.__nConcatMultiple(2, L"-", cl.pszGet()), 0);
    EXPECT_EQ(W(cl), L"abcd-abcd");
    ASSERT_EQ(cl.__nAffecteMultiple(2, cl.pszGet() + 5, L"!"), 0);
    EXPECT_EQ(W(cl), L"abcd!");
    CWString clPartage(cl);
    ASSERT_EQ(clPartage.__nConcatMultiple(1, L"?"), 0);
    EXPECT_EQ(W(cl), L"abcd!");
    EXPECT_EQ(W(clPartage), L"abcd!?");
    ASSERT_EQ(cl.__nAffecteMultiple(2, L"", L""), 0);
    EXPECT_EQ(cl.ptGetBuffer(), nullptr);
}

TEST_F(XYString, PrintfFormatsWithWindowsConventionsAndGrowsPastAShortEstimate) {
    CWString cl;
    ASSERT_EQ(cl.printf(L"%s=%d %S", L"n", 42, "x"), 0);
    EXPECT_EQ(W(cl), L"n=42 x");
    ASSERT_EQ(cl.printf(L"%S|", static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(W(cl), L"(null)|");
    ASSERT_EQ(cl.printf(L"[%*d]", -40, 7), 0);
    EXPECT_EQ(W(cl), L"[7" + std::wstring(39, L' ') + L"]");
    ASSERT_EQ(cl.printf(L"%.600f", 1e300), 0);
    EXPECT_EQ(cl.nGetLongueur(), 301 + 1 + 600);
    EXPECT_EQ(W(cl).substr(0, 4), L"1000");
    ASSERT_EQ(cl.printf(L""), 0);
    EXPECT_EQ(cl.ptGetBuffer(), nullptr);
}

// A format the C library refuses fails at every size: it is answered at once, and the buffer never
// grows towards the length limit looking for room (once 1.7 GB for "abc%"). The Windows run time
// refuses none of them: it formats them as it can, in the buffer of the estimate.
TEST_F(XYString, PrintfOfAMalformedFormatFailsAtOnce) {
    for (const wchar_t* psz : {L"abc%", L"%", L"x%ls%"}) {
        CWString cl;
        ASSERT_EQ(cl.printf(L"keep"), 0);
        // One buffer is made for the estimate; a second one, larger, would be a search for room.
        tavrin::pclGetStrMemAlloc()->SetFailureAt(2);
#ifdef _WIN32
        EXPECT_EQ(cl.printf(psz, L"t"), 0) << psz;
        tavrin::pclGetStrMemAlloc()->SetFailureAt(0);
#else
        EXPECT_EQ(cl.printf(psz, L"t"), XYSTR_ERR_CONVERSION) << psz;
        tavrin::pclGetStrMemAlloc()->SetFailureAt(0);
        EXPECT_EQ(cl.ptGetBuffer(), nullptr) << psz;
#endif
    }
}

template <class T>
uint64_t nBorne(const T* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    const uint64_t n = STRG_nCalculeLongueurPrintf(pszFormat, args);
    va_end(args);
    return n;
}

TEST(STRG_nCalculeLongueurPrintf, CountsByConversion) {
    EXPECT_EQ(nBorne(L"%5.2s", L"abcdef"), 2u);
    EXPECT_EQ(nBorne(L"%d", 5), 32u);
    EXPECT_EQ(nBorne("ab%%"), 3u);
    EXPECT_EQ(nBorne(L"ab%%"), 12u);
    EXPECT_EQ(nBorne(L"%s", static_cast<const wchar_t*>(nullptr)), 6u);
    EXPECT_EQ(nBorne(L"%s", L""), 1u);
    EXPECT_EQ(nBorne(L"%S", "abc"), 3u);
    EXPECT_EQ(nBorne(L"%hs%ls", "abcd", L"ab"), 6u);
    EXPECT_EQ(nBorne("%s%S", "abcd", L"ab"), 6u);
    EXPECT_EQ(nBorne(L"%10c", L'x'), 10u);
    EXPECT_EQ(nBorne(L"%#x", 255), 34u);
    EXPECT_EQ(nBorne(L"%40.10d", 1), 50u);
    EXPECT_EQ(nBorne(L"%f", 1.5), 512u);
    EXPECT_EQ(nBorne(L"%*s", 9, L"ab"), 9u);
    EXPECT_EQ(nBorne(L"%.*s", 1, L"ab"), 1u);
    // Arguments of every size are stepped over correctly before a text argument.
    EXPECT_EQ(nBorne(L"%I64d%lld%ld%c%e%s", int64_t{1}, 2LL, 3L, L'c', 4.0, L"abc"), 32u * 3 + 2 + 512 + 3);
    EXPECT_EQ(nBorne(L"%n", static_cast<int*>(nullptr)), 0u);
}

TEST_F(XYString, ThreadsShareOneBufferWithAtomicCounts) {
    CWString clValeur = Wide(L"shared value");
    std::vector<std::thread> tabThreads;
    for (int t = 0; t < 8; ++t) {
        tabThreads.emplace_back([&clValeur] {
            for (int i = 0; i < 20000; ++i) {
                CWString clCopie(clValeur);
                CWString clAutre;
                clAutre = clCopie;
                if (clAutre.nGetLongueur() != 12) std::abort();
            }
        });
    }
    for (auto& th : tabThreads) th.join();
    EXPECT_EQ(clValeur.nGetRefCount(), 1);
}

TEST_F(XYString, AllocatorFailuresAreReturnedAndASharedStringThatCannotDetachEndsEmpty) {
    tavrin::CStrMemAlloc* pclAlloc = tavrin::pclGetStrMemAlloc();
    CWString cl = Wide(L"abc");
    pclAlloc->SetFailureAt(1);
    EXPECT_EQ(cl.nConcat(L"def", -1), tavrin::CStrMemAlloc::STATUS_NO_MEMORY);
    EXPECT_EQ(W(cl), L"abc");  // exclusive: left as it was
    CWString clPartage(cl);
    pclAlloc->SetFailureAt(1);
    EXPECT_EQ(clPartage.nConcat(L"def", -1), tavrin::CStrMemAlloc::STATUS_NO_MEMORY);
    EXPECT_EQ(clPartage.ptGetBuffer(), nullptr);
    EXPECT_EQ(W(cl), L"abc");
    EXPECT_EQ(cl.nGetRefCount(), 1);
    pclAlloc->SetFailureAt(1);
    EXPECT_EQ(cl.__nAffecteMultiple(1, L"abcdefgh"), tavrin::CStrMemAlloc::STATUS_NO_MEMORY);
    EXPECT_EQ(cl.ptGetBuffer(), nullptr);
}

}  // namespace
