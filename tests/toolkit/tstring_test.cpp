// The plug-in's owning wide string.
#include <gtest/gtest.h>

#include "common/message_inserts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/system_conversions.h"
#include "toolkit/tstring.h"
#include "toolkit/xy_string_conversion.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Copies the text up to its first zero, so that comparisons are of content and a failure prints
// both texts. An empty CTString gives L"" from pszGet, so the std::wstring constructor never
// receives null here.
std::wstring W(const CTString& cl) {
    return cl.pszGet();
}

TEST(CTString, SettingFromEmptyTextsLeavesNull) {
    CTString cl(L"abc");
    for (const wchar_t* psz : {static_cast<const wchar_t*>(nullptr), L""}) {
        // Refilled on each turn, so the emptiness checked below comes from Set and not from the
        // previous turn.
        cl = L"abc";
        cl.Set(psz);
        EXPECT_STREQ(cl.pszGet(), L"");
        EXPECT_EQ(cl.nTaille(), 0);
    }
    cl.Set(L'\0');
    EXPECT_STREQ(cl.pszGet(), L"");
    cl.Set(L"xyz", 0ul);  // an allocated empty text
    EXPECT_STREQ(cl.pszGet(), L"");
    cl.Set(L"xyz", 2ul);
    EXPECT_EQ(W(cl), L"xy");
    cl.Set(cl.pszGet());
    EXPECT_EQ(W(cl), L"xy");
    cl.Set(L"abcdef");
    // The source lies inside the buffer being replaced, so Set must not free or overwrite that
    // buffer before the characters are copied. Offset 2 of "abcdef" gives "cdef".
    cl.Set(cl.pszGet() + 2);  // a part of its own text
    EXPECT_EQ(W(cl), L"cdef");
    // Several pieces are joined in order and a null one counts as empty. One piece is the string's
    // present text, so it must still be readable while the result is built: "a" + "cdef" + "z".
    cl.Set(L"a", cl.pszGet(), nullptr, L"z");
    EXPECT_EQ(W(cl), L"acdefz");
    // The length is taken as given, zero included: the character at index 2 is still 'b', although
    // pszGet reads as "a".
    cl.SetFromBinary(L"a\0b", 3);
    EXPECT_EQ(cl.cGetChar(2), L'b');
    CTString clCopie(cl), clAutre;  // copies are of the text, up to its first zero
    clAutre = clCopie;
    // Assigning a string to itself must keep its text, so the old buffer cannot be dropped first.
    clAutre = clAutre;
    EXPECT_EQ(W(clAutre), L"a");
    // The value needs more than 32 bits, so a narrowing on the way would show.
    cl.SetI8(-9000000000);
    EXPECT_EQ(W(cl), L"-9000000000");
}

TEST(CTString, EightBitTextIsConvertedAndAlwaysTerminated) {
    // The constructor reads code page 1252, where byte 0x80 is the euro sign.
    EXPECT_EQ(W(CTString("\xE9t\xE9 \x80")), L"\u00E9t\u00E9 \u20AC");
    CTString cl;
    // 65001 is the UTF-8 code page and length -1 means up to the terminator. Five bytes give three
    // characters here.
    cl.SetANSIEx("\xC3\xA9t\xC3\xA9", -1, 65001);
    EXPECT_EQ(W(cl), L"\u00E9t\u00E9");  // fewer characters than bytes: nothing left unset
    cl.SetANSIEx("abcdef", 3, 1252);
    EXPECT_EQ(W(cl), L"abc");
    // A lead byte without its continuation: the Windows conversions put a replacement character
    // there, the others leave the text empty.
    cl.SetANSIEx("\xC3", -1, 65001);
    EXPECT_STREQ(cl.pszGet(), pgntest::kbConversionsWindows ? L"\uFFFD" : L"");
    cl.SetANSIEx(nullptr, -1, 1252);
    EXPECT_STREQ(cl.pszGet(), L"");
}

TEST(CTString, AppendingAndInserting) {
    CTString cl(L"x");
    const wchar_t szAvecZero[] = {L'a', L'b', 0};
    // The count of 3 takes in the terminator, yet the text must end after 'b', or later additions
    // would sit behind a zero and never be seen.
    cl.Add(szAvecZero, 3);
    EXPECT_EQ(W(cl), L"xab");
    cl.Add(L"\0", 1);
    EXPECT_EQ(W(cl), L"xab");
    // Appends the first two characters of the string's own text. If the buffer moves while
    // growing, the source pointer must not be read from the freed one.
    cl.Add(cl.pszGet(), 2);
    EXPECT_EQ(W(cl), L"xabxa");
    cl.Add(L'!');
    cl.Add(L"1", nullptr, L"2");
    cl.AddI4(-3);
    EXPECT_EQ(W(cl), L"xabxa!12-3");
    cl.Vide();
    cl.Add(L"ab", static_cast<const wchar_t*>(nullptr), L"c");
    EXPECT_EQ(W(cl), L"abc");
    // Without a position the character goes to the front, which gives ">abc".
    cl.Insert(L'>');
    // The second argument is the number of characters to take, -1 for all of them, and the third
    // is the position: ">aXYbc".
    cl.Insert(L"XY", -1, 2);
    // Takes only "en", and a position beyond the end appends.
    cl.Insert(L"end", 2, 99);
    EXPECT_EQ(W(cl), L">aXYbcen");
    // Takes ">a" from the string itself and puts it at index 1, so the source is shifted by the
    // very insertion that reads it.
    cl.Insert(cl.pszGet(), 2, 1);
    EXPECT_EQ(W(cl), L">>aaXYbcen");
    CTString clAbcde(L"abcde"), clA(L"a");
    // Complete makes the length exact: it cuts a longer text as well as padding a shorter one.
    clAbcde.Complete(3, L'*');
    clA.Complete(3, L'*');
    EXPECT_EQ(W(clAbcde), L"abc");
    EXPECT_EQ(W(clA), L"a**");
    EXPECT_EQ(W(CTString(L"ab") + L"cd"), L"abcd");
    CXYString<wchar_t> clHote;
    // A result of 0 means success. The host's string type is then accepted by reference in Set and
    // by pointer in Add.
    ASSERT_EQ(clHote.nAffecteConversion(L"host", -1), 0);
    cl.Set(clHote);
    cl.Add(&clHote);
    EXPECT_EQ(W(cl), L"hosthost");
}

TEST(CTString, ComparingAndSearching) {
    // clVide has never been given a text. It must equal both L"" and a null pointer, and be usable
    // in each comparison.
    const CTString clVide, clAbc(L"abc");
    EXPECT_TRUE(clVide.bEstEgal(L""));
    EXPECT_FALSE(clVide.bEstEgal(L"a"));
    EXPECT_TRUE(clVide.bEstEgalI(L""));
    EXPECT_FALSE(clVide.bEstEgalI(L"a"));
    EXPECT_FALSE(clAbc.bEstEgalI(L""));
    EXPECT_TRUE(clAbc.bEstEgalI(L"ABC"));
    // The comparison without case ignores accents too.
    EXPECT_TRUE(CTString(L"\u00E9t\u00E9").bEstEgalI(L"ETE"));
    EXPECT_TRUE(clAbc == L"abc");
    EXPECT_TRUE(clVide == nullptr);
    EXPECT_TRUE(clAbc.bCommencePar(L"ab") && clAbc.bTerminePar(L"bc") && clAbc.bCommencePar(L""));
    EXPECT_TRUE(clAbc.bCommenceParI(L"AB") && clAbc.bTermineParI(L"BC"));
    EXPECT_FALSE(clAbc.bTerminePar(L"abcd"));
    EXPECT_TRUE(clAbc.bTerminePar(L'c'));
    EXPECT_FALSE(clVide.bTerminePar(L'c'));
    const CTString clAbcabc(L"abcabc");
    // The search starts at index 3, so the 'c' at index 2 is passed over.
    EXPECT_EQ(clAbcabc.nPos(L'c', 3), 5);
    EXPECT_EQ(clAbcabc.nPos(L"bc", 2), 4);
    EXPECT_EQ(clVide.nPos(L'a', 0), -1);
    // The last match may overlap an earlier one: "aa" starts at 0 and at 1 in "aaa".
    EXPECT_EQ(CTString(L"aaa").nRPos(L"aa"), 1);
    EXPECT_EQ(clAbcabc.nRPos(L'a'), 3);
    // Counting does not overlap: "aaaa" holds "aa" twice, at 0 and 2, not three times.
    EXPECT_EQ(CTString(L"aaaa").nNbOcc(L"aa"), 2);
    EXPECT_EQ(clAbcabc.nUpPos(L"CA", 0), 2);
    // Finds the first character that belongs to the set: 'c' at index 2, as there is no 'x'.
    EXPECT_EQ(clAbcabc.nPosParmi(L"xc"), 2);
}

TEST(CTString, SubStrings) {
    const CTString clAbcd(L"abcd");
    // Positions count from 0. A length beyond the end is clipped, and a start beyond the end gives
    // an empty text.
    EXPECT_EQ(W(clAbcd.clMilieu(2, 10)), L"cd");
    EXPECT_EQ(W(clAbcd.clMilieu(5, 1)), L"");
    EXPECT_EQ(W(clAbcd.clMilieu(1)), L"bcd");
    EXPECT_EQ(W(CTString(L"abc").clDroite(9)), L"abc");
    EXPECT_EQ(W(clAbcd.clDroite(0)), L"");
    EXPECT_EQ(W(CTString(L"1234ab").clContientUniquement(L"0123456789")), L"1234");
    EXPECT_EQ(W(CTString(L"name=value").clExclu(L"=")), L"name");
}

TEST(CTString, EditingInPlace) {
    // Each row has a name to print on failure, the text before, the operation and the text after.
    // The lambdas capture nothing, which lets them convert to a plain function pointer; a row that
    // needs outside data would not compile.
    struct {
        const char* pszCas;
        const wchar_t* pszAvant;
        void (*pfOperation)(CTString&);
        const wchar_t* pszApres;
    } const CASES[] = {
        {"Tronque(-1)", L"abc", [](CTString& cl) { cl.Tronque(-1); }, L"abc"},
        {"Tronque(length + 1)", L"abc", [](CTString& cl) { cl.Tronque(4); }, L"abc"},
        {"Tronque(0)", L"abc", [](CTString& cl) { cl.Tronque(0); }, L""},
        {"TronqueDebut", L"abcdef", [](CTString& cl) { cl.TronqueDebut(2); }, L"cdef"},
        {"Coupe inside", L"abcdef", [](CTString& cl) { cl.Coupe(1, 2); }, L"adef"},
        {"Coupe past the end", L"abcdef", [](CTString& cl) { cl.Coupe(4, 10); }, L"abcd"},
        {"Renverse", L"abc", [](CTString& cl) { cl.Renverse(); }, L"cba"},
        {"Remplace grows", L"aaa", [](CTString& cl) { cl.Remplace(L"a", L"bb", 1); }, L"abbbb"},
        {"Remplace shrinks", L"a--b--c", [](CTString& cl) { cl.Remplace(L"--", L"", 0); }, L"abc"},
        {"Remplace none", L"abc", [](CTString& cl) { cl.Remplace(L"x", L"y", 0); }, L"abc"},
        {"RemplaceI", L"aXbxc", [](CTString& cl) { cl.RemplaceI(L"x", L"--", 0); }, L"a--b--c"},
        {"RemplaceI from start", L"xXx", [](CTString& cl) { cl.RemplaceI(L"X", L"y", 1); }, L"xyy"},
        {"Remplace character", L"a.b.c", [](CTString& cl) { cl.Remplace(L'.', L'/', 2); }, L"a.b/c"},
        {"Remplace range", L"abcdef", [](CTString& cl) { cl.Remplace(1, 3, L"XY"); }, L"aXYef"},
        {"Remplace range at end", L"abc", [](CTString& cl) { cl.Remplace(1, 2, L"Z"); }, L"aZ"},
        {"SansEspace", L" a b  ", [](CTString& cl) { cl.SansEspace(); }, L" a b"},
        {"Trim", L"  a b \t", [](CTString& cl) { cl.Trim(); }, L"a b"},
        {"Trim(c)", L"**a**", [](CTString& cl) { cl.Trim(L'*'); }, L"a"},
        {"LTrim", L"**a**", [](CTString& cl) { cl.LTrim(L'*'); }, L"a**"},
        {"RTrim", L"**a**", [](CTString& cl) { cl.RTrim(L'*'); }, L"**a"},
        {"Majuscule", L"\u00e9t\u00e9", [](CTString& cl) { cl.Majuscule(); }, L"\u00c9T\u00c9"},
        {"Minuscule", L"ABC", [](CTString& cl) { cl.Minuscule(); }, L"abc"},
        {"SansAccent", L"\u00e9l\u00e8ve", [](CTString& cl) { cl.SansAccent(); }, L"eleve"},
        {"MapStringEx", L"\u00e9l\u00e8ve", [](CTString& cl) { cl.MapStringEx(3); }, L"ELEVE"},
        {"SetStandard", L"", [](CTString& cl) { cl.SetStandard(L"caf\u00e9"); }, L"CAFE"},
        {"Insecable", L"a b", [](CTString& cl) { cl.Insecable(); }, L"a\u00a0b"},
        {"Ellipse", L"", [](CTString& cl) { cl.Ellipse(L"abcdefghijklmnopqrst", 10, ELLIPSIS_MILIEU); },
         L"abc...qrst"},
        {"Ellipse short", L"", [](CTString& cl) { cl.Ellipse(L"abc", 10, ELLIPSIS_FIN); }, L"abc"},
        {"Ellipse without room", L"x", [](CTString& cl) { cl.Ellipse(L"abcdef", 2, ELLIPSIS_FIN); }, L""},
    };
    // Each row gets its own string, so rows cannot affect one another. The last argument of the
    // replacements by text is the start: "aaa" from index 1 keeps one 'a' and turns two into
    // "bbbb". In the range form the arguments are position and count: (1, 3) removes "bcd". The
    // middle ellipsis keeps 3 + 4 characters around three dots to make 10; a width of 2 cannot
    // hold the dots and gives an empty text.
    for (const auto& stCas : CASES) {
        CTString cl(stCas.pszAvant);
        stCas.pfOperation(cl);
        EXPECT_EQ(W(cl), stCas.pszApres) << stCas.pszCas;
    }
}

TEST(CTString, CaseFreeReplacementCountsWhatItReplaces) {
    // Many more occurrences than the first search sees, in a text above the stack scratch size.
    std::wstring s;
    // Gives 1400 characters with a match at each even index. Each pair of two becomes three
    // characters, so the result has 2100.
    for (int i = 0; i < 700; ++i) s += (i % 2) ? L"Ab" : L"aB";
    CTString cl(s.c_str());
    cl.RemplaceI(L"AB", L"xyz", 0);
    EXPECT_EQ(cl.nTaille(), 700 * 3);
    EXPECT_EQ(cl.nNbOcc(L"xyz"), 700);
}

TEST(CTString, Fields) {
    const CTString cl(L"a;b");
    CTString clChamp;
    // Fields count from 0, and the last one needs no separator after it.
    ASSERT_TRUE(cl.bExtraitChaine(1l, L";", &clChamp));
    EXPECT_EQ(W(clChamp), L"b");
    EXPECT_FALSE(cl.bExtraitChaine(2l, L";", &clChamp));
    ASSERT_TRUE(cl.bExtraitChaine(1ul, L';', &clChamp));
    EXPECT_EQ(W(clChamp), L"b");
    // A text that is allocated but has length 0. Split by a string separator it has one empty
    // field, whereas the character form finds none, and a CTString that was never set has none in
    // either case.
    CTString clVideAlloue(L"x", 0l);
    ASSERT_TRUE(clVideAlloue.bExtraitChaine(0l, L";", &clChamp));
    EXPECT_EQ(W(clChamp), L"");
    EXPECT_FALSE(clVideAlloue.bExtraitChaine(0ul, L';', &clChamp));
    EXPECT_FALSE(CTString().bExtraitChaine(0l, L";", &clChamp));
    // An empty separator cannot split: the whole text is the one field.
    ASSERT_TRUE(cl.bExtraitChaine(0l, L"", &clChamp));
    EXPECT_EQ(W(clChamp), L"a;b");
    EXPECT_FALSE(cl.bExtraitChaine(1l, static_cast<const wchar_t*>(nullptr), &clChamp));
    int nPos = -1;
    long nLongueur = -1;
    // Field 1 starts after "ab" and the two characters of the separator, at 2 + 2 = 4.
    ASSERT_TRUE(CTString(L"ab::cd").bExtraitPosTailleChaine(1, L"::", &nPos, &nLongueur));
    EXPECT_EQ(nPos, 4);
    EXPECT_EQ(nLongueur, 2);
    CTString clEdite(L"a;b;c");
    // Only the field's characters are exchanged; the separators on both sides stay.
    ASSERT_TRUE(clEdite.bExtraitEtRemplaceChaine(1, L";", L"XY"));
    EXPECT_EQ(W(clEdite), L"a;XY;c");
    // The text ends with a separator, so field 1 exists and is empty, and can be replaced.
    CTString clFin(L"a;");
    ASSERT_TRUE(clFin.bExtraitEtRemplaceChaine(1, L";", L"z"));
    EXPECT_EQ(W(clFin), L"a;z");
    // In the Tok form a run of separators counts as one and leading ones are skipped, so the only
    // fields are "a" and "b".
    ASSERT_TRUE(CTString(L",,a,,b").bExtraitChaineTok(1, L",", &clChamp));
    EXPECT_EQ(W(clChamp), L"b");
    EXPECT_FALSE(CTString(L",,a,,b").bExtraitChaineTok(2, L",", &clChamp));
}

TEST(CTString, Formatting) {
    CTString cl;
    // In a wide format %S takes an 8-bit text. The result is the number of characters written.
    EXPECT_EQ(cl.printf(L"%s-%d-%S", L"a", 7, "b"), 5);
    EXPECT_EQ(W(cl), L"a-7-b");
    // 1e300 has 301 digits before the point, then come the point and 400 decimals: 702 characters,
    // which a small fixed buffer would cut.
    cl.printf(L"%.400f", 1e300);
    EXPECT_EQ(cl.nTaille(), 301 + 1 + 400);
    cl.AddPrintf(L"%s", L"!");
    EXPECT_TRUE(cl.bTerminePar(L'!'));
    // The argument is a true 64-bit value because %I64d reads 64 bits from the variable arguments.
    EXPECT_EQ(W(CTStringFormat(L"%u/%I64d", 3u, int64_t{-4})), L"3/-4");
    EXPECT_EQ(W(CTStringFormatMessage(pgntest::sMessage(L"<%1$s> %2$d").c_str(), L"t", 5)), L"<t> 5");
    // This method takes the inserts in the Windows form, %1!s!, directly, while the two other
    // calls pass their text through sMessage first.
    EXPECT_GT(cl.FormatMessageWin(L"%1!s!=%2!d!", L"n", 3), 0u);
    EXPECT_EQ(W(cl), L"n=3");
    EXPECT_GT(cl.FormatMessageW(pgntest::sMessage(L"%1$s").c_str(), L"x"), 0u);
    EXPECT_EQ(W(cl), L"x");
}

TEST(CTString, NumbersInAnyBase) {
    // Reading stops at the first character that is no digit of the base: 1 * 16 + 15 = 31. A sign
    // is no digit either, so "-5" gives 0.
    EXPECT_EQ(CTString(L"1fz").nVal(16, 0, -1), 31u);
    EXPECT_EQ(CTString(L"-5").nVal(10, 0, -1), 0u);
    // Starts at index 1 and reads at most two characters, leaving the 3.
    EXPECT_EQ(CTString(L"x123").nVal(10, 1, 2), 12u);
    EXPECT_EQ(CTString(L"ffffffffffffffff").nVal(16, 0, -1), UINT64_MAX);
}

TEST(CTString, TemporaryFileNamesAreCreatedFilesInTheTemporaryFolder) {
    // The prefix has a letter outside ASCII, so a narrowing of the name would show, and its slash
    // must come out as an underscore. The same prefix twice must give two names.
    CTString clA, clB;
    clA.FichierTemporaire(L"pg\u00e9/");
    clB.FichierTemporaire(L"pg\u00e9/");
    ASSERT_GT(clA.nTaille(), 0);
    EXPECT_NE(W(clA), W(clB));
#ifdef _WIN32
    // The system's temporary folder, by wide name.
    wchar_t szDossier[MAX_PATH + 1];
    // The path returned by Windows ends with a backslash, so the prefix can follow it directly.
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, szDossier), 0u);
    EXPECT_TRUE(clA.bCommencePar((std::wstring(szDossier) + L"pg\u00e9_").c_str())) << W(clA);
    EXPECT_NE(GetFileAttributesW(clA.pszGet()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(DeleteFileW(clA.pszGet()));
    EXPECT_TRUE(DeleteFileW(clB.pszGet()));
#else
    EXPECT_TRUE(clA.bCommencePar(L"/tmp/pg\u00e9_"));
    // stat and unlink take bytes, hence the conversion of the wide name to UTF-8.
    const CXYString<char> clNom = PCWSTR_To_UTF8(clA.pszGet());
    struct stat st {};
    ASSERT_EQ(stat(clNom.pszGet(), &st), 0);
    // Neither the group nor other users have any right on the file.
    EXPECT_EQ(st.st_mode & 0077, 0u);
    // The call has created real files, so the test has to remove both.
    unlink(clNom.pszGet());
    unlink(PCWSTR_To_UTF8(clB.pszGet()).pszGet());
#endif
}

}  // namespace
