/*
 * Exercises the toolkit's helpers for zero-terminated texts in their char and wchar_t forms, from
 * bounded copies and searches to character classes and code page conversions. Each test builds its
 * own texts, so the tests do not depend on one another, but inside a test many lines reuse the
 * buffer left by the line before and their order matters. Helpers that return or hand out a new
 * text give the caller a block to release, which is why a pointer is freed before it is reused.
 * Conversion results that depend on the platform branch on pgntest::kbConversionsWindows.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/system_conversions.h"
#include "toolkit/cstring.h"

namespace {

TEST(CString, BoundedLengthsCopiesAndConcatenations) {
    // The limit only caps the count: "abc" gives 2 under a limit of 2, but 3 under a limit of 5
    // because the terminator stops it first. -1 means no limit, and a null text counts as empty.
    EXPECT_EQ(STR_nLenA("abc", 2), 2);
    EXPECT_EQ(STR_nLenA("abc", 5), 3);
    EXPECT_EQ(STR_nLenA("abc", -1), 3);
    EXPECT_EQ(STR_nLenA("abc", 0), 0);
    EXPECT_EQ(STR_nLenA("", 5), 0);
    EXPECT_EQ(STR_nLenW(nullptr, 5), 0);

    // nSize is the room in the destination with the terminator included, and n caps the characters
    // taken from the source. The smaller bound wins: {3, 9} leaves room for 2 characters, so "ab"
    // is copied although 9 were allowed. -1 takes the whole text, while another negative such as
    // -5 takes nothing.
    struct {
        size_t nSize;
        intptr_t n;
        const wchar_t* pszResult;
        int nCopied;
    } const tabCopies[] = {
        {4, -1, L"abc", 3}, {1, -1, L"", 0},  {10, -1, L"abcdef", 6}, {10, 2, L"ab", 2},
        {10, 0, L"", 0},    {10, -5, L"", 0}, {3, 9, L"ab", 2},
    };
    for (const auto& st : tabCopies) {
        wchar_t sz[10];
        // Filling with X makes sure that the terminator found afterwards was written by the copy,
        // even in the rows that copy no character.
        wmemset(sz, L'X', 10);
        EXPECT_EQ(STR_nCopyW(sz, st.nSize, L"abcdef", st.n), st.nCopied) << st.nSize << " " << st.n;
        EXPECT_STREQ(sz, st.pszResult);
    }
    // With a size of 0 there is no room even for a terminator, so the destination must stay as it
    // was.
    wchar_t szUntouched[2] = {L'X', L'Y'};
    EXPECT_EQ(STR_nCopy(szUntouched, 0, L"abc", -1), 0);
    EXPECT_EQ(szUntouched[0], L'X');

    char sz[8] = "ab";
    // The result counts the characters added, not the final length: 8 places less the terminator
    // and the 2 already there leave 5, so the "h" is dropped.
    EXPECT_EQ(STR_nCatA(sz, 8, "cdefgh", -1), 5);
    EXPECT_STREQ(sz, "abcdefg");
    EXPECT_EQ(STR_nCatA(sz, 8, "x", -1), 0);  // already full
    wchar_t szW[6] = L"ab";
    // Here the count limits what is appended, so one character of "cdef" is added although there
    // is room for three.
    EXPECT_EQ(STR_nCat(szW, 6, L"cdef", 1), 1);
    EXPECT_STREQ(szW, L"abc");

    // sz still holds "abcdefg". A size of 4 keeps three characters and the terminator, and the
    // result is the number kept.
    EXPECT_EQ(STR_nCut(sz, 4, "abcdef"), 3);
    EXPECT_STREQ(sz, "abc");
    EXPECT_EQ(STR_nCut(sz, 8, "xy"), 2);
    EXPECT_EQ(STR_nCut(sz, 0, "xy"), 0);
    // szW holds "abc" from the earlier concatenation, so 6 - 1 - 3 leaves room for "de" only.
    EXPECT_EQ(STR_nCatCut(szW, 6, L"defgh"), 2);
    EXPECT_STREQ(szW, L"abcde");
}

TEST(CString, CreationAndRelease) {
    wchar_t* psz = STR_pszCreate(L"hello");
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, L"hello");
    // The address of the pointer is passed because the text may move to another block; psz must be
    // read again after the call.
    EXPECT_TRUE(STR_bRedefine(&psz, L"world"));
    EXPECT_STREQ(psz, L"world");
    // Source and destination are the same block here, so the old text must not be lost before it
    // has been copied.
    EXPECT_TRUE(STR_bRedefine(&psz, psz));  // its own text
    EXPECT_STREQ(psz, L"world");
    // Growing keeps the text. The concatenation then needs 5 + 9 characters and a terminator, far
    // more than the block made for "hello" had to offer.
    EXPECT_TRUE(STR_bResizeW(&psz, 100));
    wcscat(psz, L" and more");
    EXPECT_STREQ(psz, L"world and more");
    STR_Delete(psz);
    STR_Delete(nullptr);
    // The cast selects the form that takes a text; a null text gives a null result, not an empty
    // one.
    EXPECT_EQ(STR_pszCreateA(static_cast<const char*>(nullptr)), nullptr);

    char* pszA = STR_pszCreateA(5, "ab");
    ASSERT_NE(pszA, nullptr);
    // Comparing six characters covers the five requested and the terminator. A plain string
    // comparison would stop after "ab" and miss unzeroed padding.
    EXPECT_EQ(std::string(pszA, 6), std::string("ab\0\0\0\0", 6));
    STR_DeleteA(pszA);
    pszA = STR_pszCreateA("ab", "cd");
    EXPECT_STREQ(pszA, "abcd");
    EXPECT_TRUE(STR_bResizeA(&pszA, 3));
    STR_DeleteA(pszA);

    // A null part is skipped and does not end the list, so "c" is still joined.
    wchar_t* pszParts = STR_pszConcat(L"a", nullptr, L"c");
    EXPECT_STREQ(pszParts, L"ac");
    STR_DeleteW(pszParts);
    pszParts = STR_pszConcatPoint(L"schema", L"table");
    EXPECT_STREQ(pszParts, L"schema.table");
    STR_DeleteW(pszParts);
    // A count shorter than the source cuts it, whereas the count of 5 given above for "ab" padded
    // it.
    pszParts = STR_pszCreateW(3, L"abcdef");
    EXPECT_STREQ(pszParts, L"abc");
    STR_DeleteW(pszParts);

    alignas(wchar_t) unsigned char tabBytes[32] = {};
    // The offset of 2 bytes puts the text at an address that is misaligned wherever wchar_t takes
    // 4 bytes. memcpy is used because writing through a wchar_t pointer there would itself be
    // undefined.
    memcpy(tabBytes + 2, L"xyz", 4 * sizeof(wchar_t));
    pszParts = STR_pszCreateW_UNALIGNED(reinterpret_cast<const wchar_t*>(tabBytes + 2));
    EXPECT_STREQ(pszParts, L"xyz");
    STR_DeleteW(pszParts);
    pszParts = STR_pszCreateW_UNALIGNED(5, reinterpret_cast<const wchar_t*>(tabBytes + 2));
    EXPECT_EQ(std::wstring(pszParts, 6), std::wstring(L"xyz\0\0\0", 6));
    STR_DeleteW(pszParts);

    // The cast selects the form that takes a size. The size leaves out the terminator: 3 must give
    // room for the four characters that wcscpy writes.
    wchar_t* pszRoom = STR_pszCreate(static_cast<size_t>(3));
    ASSERT_NE(pszRoom, nullptr);
    wcscpy(pszRoom, L"abc");
    STR_Delete(pszRoom);
    // One more place for the terminator would wrap SIZE_MAX round to 0, so the request has to fail
    // and not yield a tiny block.
    EXPECT_EQ(STR_pszCreateA(SIZE_MAX), nullptr);
    char* pszTemplate = STRG_pszCreate<char>(1);
    ASSERT_NE(pszTemplate, nullptr);
    // The block is released with plain free, so this creator must allocate with the matching C
    // allocator.
    free(pszTemplate);
}

TEST(CString, Replacement) {
    // Matches are taken from left to right without overlap, so "aaaa" holds "aa" twice and becomes
    // "bb". A null replacement removes the pattern, and an absent pattern still gives a new copy.
    // An empty source or pattern gives null, while a text replaced entirely by nothing gives an
    // empty text.
    struct {
        const wchar_t* pszText;
        const wchar_t* pszPattern;
        const wchar_t* pszReplacement;
        const wchar_t* pszResult;  // null: no result
    } const tabCases[] = {
        {L"a.b.c", L".", L"::", L"a::b::c"}, {L"aaaa", L"aa", L"b", L"bb"}, {L"abc", L"x", L"y", L"abc"},
        {L"abc", L"abc", L"", L""},          {L"", L"a", L"b", nullptr},    {L"abc", L"", L"b", nullptr},
        {L"xax", L"a", nullptr, L"xx"},
    };
    for (const auto& st : tabCases) {
        wchar_t* psz = STR_RemplaceW(st.pszText, st.pszPattern, st.pszReplacement);
        if (st.pszResult == nullptr) {
            EXPECT_EQ(psz, nullptr) << st.pszText;
        } else {
            ASSERT_NE(psz, nullptr) << st.pszText;
            EXPECT_STREQ(psz, st.pszResult);
        }
        // The result belongs to the caller, and free accepts the null of the rows without a
        // result.
        free(psz);
    }
}

TEST(CString, TrimsAndFills) {
    wchar_t sz[32];
    wcscpy(sz, L" \t ab c \n");
    EXPECT_STREQ(STR_SuppressRightSpaces(sz), L" \t ab c");
    // Works on the text the previous line already shortened in place, hence no trailing space or
    // newline in the result.
    EXPECT_STREQ(STR_SuppressLeftSpaces(sz), L"ab c");
    wcscpy(sz, L"  x  ");
    EXPECT_STREQ(STR_SuppressSideSpaces(sz), L"x");
    wcscpy(sz, L" a b\tc ");
    EXPECT_STREQ(STR_SuppressAllSpacesW(sz), L"abc");
    wcscpy(sz, L"--a-b--");
    // Only the two ends are stripped; the dash between the letters stays.
    EXPECT_STREQ(STR_SuppressSideCar(sz, L'-'), L"a-b");
    char szA[16] = "  a b  ";
    EXPECT_STREQ(STR_SuppressSideSpaces(szA), "a b");
    strcpy(szA, "00120");
    EXPECT_STREQ(STR_SuppressLeftCar(szA, '0'), "120");
    // Gives "12" only if the left trim moved the text to the start of szA. Had it merely returned
    // a pointer past the zeros, this call would see "00120" and give "0012".
    EXPECT_STREQ(STR_SuppressRightCar(szA, '0'), "12");
    strcpy(szA, " a b ");
    EXPECT_STREQ(STR_SuppressAllSpacesA(szA), "ab");
    // With nothing but spaces the trim has to stop at the terminator and leave an empty text.
    strcpy(szA, "   ");
    EXPECT_STREQ(STR_SuppressLeftSpaces(szA), "");

    strcpy(szA, "ab");
    // The size includes the terminator: 5 means four characters, so "ab" gets two stars and the
    // longer "abcdef" below is cut to "abcd".
    EXPECT_STREQ(STR_Complete(szA, 5, '*'), "ab**");
    strcpy(szA, "abcdef");
    EXPECT_STREQ(STR_Complete(szA, 5, '*'), "abcd");
    wcscpy(sz, L"");
    EXPECT_STREQ(STR_Complete(sz, 3, L'.'), L"..");
}

TEST(CString, Ellipsis) {
    const wchar_t* pszSrc = L"abcdefghijklmnopqrst";  // 20 characters
    wchar_t sz[32];
    // The limit of 10 counts the visible characters with the dots, which leaves 7 of the source.
    // Mode 0 keeps the first 7, mode 1 splits them into 3 at the front and 4 at the back, and mode
    // 2 keeps the last 7.
    STR_Ellipsis(sz, pszSrc, 10, 0);
    EXPECT_STREQ(sz, L"abcdefg...");
    STR_Ellipsis(sz, pszSrc, 10, 1);
    EXPECT_STREQ(sz, L"abc...qrst");
    STR_Ellipsis(sz, pszSrc, 10, 2);
    EXPECT_STREQ(sz, L"...nopqrst");
    STR_Ellipsis(sz, L"short", 10, 1);
    EXPECT_STREQ(sz, L"short");
    // Without room for the dots the destination is still terminated.
    wcscpy(sz, L"stale");
    STR_Ellipsis(sz, pszSrc, 2, 0);
    EXPECT_STREQ(sz, L"");
    // A text that fits needs no dots, so a limit of 2 is enough for "ab".
    STR_Ellipsis(sz, L"ab", 2, 0);
    EXPECT_STREQ(sz, L"ab");
}

TEST(CString, Searches) {
    const wchar_t* psz = L"abcabc";
    // The number is the index from which the search runs backwards: from 5 it finds the "bc" at 4,
    // from 3 only the one at 1. A negative index finds nothing, and one past the end is accepted.
    EXPECT_EQ(STRRSTRW(psz, 5, L"bc"), psz + 4);
    EXPECT_EQ(STRRSTRW(psz, 3, L"bc"), psz + 1);
    EXPECT_EQ(STRRSTRW(psz, 0, L"bc"), nullptr);
    EXPECT_EQ(STRRSTRW(psz, -1, L"bc"), nullptr);
    EXPECT_EQ(STRRSTR(psz, 100, L"abc"), psz + 3);
    const char* pszA = "abcabc";
    EXPECT_EQ(STRRSTRA(pszA, 2, "a"), pszA);
    // These three-argument overloads share their names with the C library's functions but add the
    // starting index. From 4, the "c" at 5 is out of reach and the one at 2 is found.
    EXPECT_EQ(strrchr(pszA, 4, 'c'), pszA + 2);
    EXPECT_EQ(strrchr(pszA, 99, 'c'), pszA + 5);
    EXPECT_EQ(strrchr(pszA, -1, 'c'), nullptr);
    EXPECT_EQ(wcsrchr(psz, 1, L'c'), nullptr);

    EXPECT_EQ(STR_pszStrnstr(psz, L"ca", 4), psz + 2);
    EXPECT_EQ(STR_pszStrnstr(psz, L"ca", 3), nullptr);  // must start within the first n - 2 + 1 positions
    // An empty pattern matches at the start, even with no character to search.
    EXPECT_EQ(STR_pszStrnstr(psz, L"", 0), psz);
    EXPECT_EQ(STR_strnstrA(pszA, "ca", 4), pszA + 2);
    EXPECT_EQ(STR_strnstrA(pszA, "ca", 3), nullptr);  // must lie wholly within n
    EXPECT_EQ(STR_strnistrA(pszA, "CA", 6), pszA + 2);
    const wchar_t* pszHello = L"Hello World";
    EXPECT_EQ(STR_StrIStr(pszHello, L"wORLD"), pszHello + 6);
    EXPECT_EQ(STR_StrIStr(pszHello, L"xyz"), nullptr);
    // Returns the last character that belongs to the set: the "l" at index 9, after the "o" at 7.
    EXPECT_EQ(STRRPBRK(pszHello, L"lo"), pszHello + 9);
    EXPECT_EQ(STRRPBRK(pszHello, L""), nullptr);
    EXPECT_TRUE(STR_bContainSpace(pszHello));
    // Only the space itself counts; a tab does not.
    EXPECT_FALSE(STR_bContainSpace(L"a\tb"));

    EXPECT_TRUE(STRG_bStartWith(L"http://x", L"http"));
    EXPECT_FALSE(STRG_bStartWith(L"htt", L"http"));
    EXPECT_FALSE(STRG_bStartWith(static_cast<const wchar_t*>(nullptr), L"http"));
    // The beginning comes first and the full text second, the reverse of STRG_bStartWith. Case and
    // accents are ignored.
    EXPECT_TRUE(STR_bDebut(L"NUMÉ", L"numéro"));
    EXPECT_TRUE(STR_bDebut(L"nume", L"NUMÉRO"));
    EXPECT_FALSE(STR_bDebut(L"numéros", L"numéro"));
}

TEST(CString, CharacterClasses) {
    EXPECT_TRUE(bEstUnChiffreW(L'7'));
    EXPECT_FALSE(bEstUnChiffreA('a'));
    EXPECT_TRUE(bEstUnNombreEntierNaturel(L"0123"));
    // An empty text passes because it has no character that is not a digit; callers that need a
    // number must test for emptiness themselves.
    EXPECT_TRUE(bEstUnNombreEntierNaturel(L""));
    EXPECT_FALSE(bEstUnNombreEntierNaturel(L"-1"));
    EXPECT_EQ(nGetChiffre(L'7'), 7);
    EXPECT_TRUE(bExtendedASCII(L'é'));
    EXPECT_FALSE(bExtendedASCII(L'~'));
    EXPECT_TRUE(bMajusculeW(L'Q'));
    EXPECT_FALSE(bMajusculeA('q'));
    EXPECT_TRUE(bMinusculeA('q'));
    EXPECT_TRUE(bUnprintable(L'\n'));
    EXPECT_FALSE(bUnprintable(L' '));
    // These characters sit at the edges of the accepted ASCII ranges, ! to /, : to @ and [ to _.
    // The backquote, just after the underscore, and the brace are refused below.
    for (wchar_t c : {L'!', L'/', L':', L'@', L'[', L'_'})
        EXPECT_TRUE(bPonctuation(c)) << static_cast<int>(c);
    for (wchar_t c : {L' ', L'0', L'`', L'{'}) EXPECT_FALSE(bPonctuation(c)) << static_cast<int>(c);
    EXPECT_TRUE(STR_bNeContientRienDeLisibleW(L" \t\r\n"));
    // A vertical tab counts as readable here, unlike the space, tab, carriage return and line feed
    // above.
    EXPECT_FALSE(STR_bNeContientRienDeLisibleA(" \v "));
    // Case does not matter in the RTF header, but what follows it does: "1" or an opening brace is
    // accepted, "2" is not.
    EXPECT_TRUE(bEstDuTexteRTF("{\\RTF1\\ansi"));
    EXPECT_TRUE(bEstDuTexteRTF(L"{\\rtf{"));
    EXPECT_FALSE(bEstDuTexteRTFW(L"{\\rtf2"));
    EXPECT_FALSE(bEstDuTexteRTF(static_cast<const char*>(nullptr)));
}

TEST(CString, Windows1252AndAscii) {
    EXPECT_EQ(STR_FromCP1252('\x80'), L'€');
    EXPECT_EQ(STR_FromCP1252('\x9F'), L'Ÿ');
    EXPECT_EQ(STR_FromCP1252('\xE9'), L'é');
    // An unassigned byte converts to the code point of the same number, yet the check below
    // refuses that character on the way back.
    EXPECT_EQ(STR_FromCP1252('\x81'), static_cast<wchar_t>(0x81));
    unsigned char cByte = 0;
    EXPECT_TRUE(STR_bIsCp1252(L'€', cByte));
    EXPECT_EQ(cByte, 0x80);
    EXPECT_FALSE(STR_bIsCp1252(static_cast<wchar_t>(0x81)));
    // Every byte's character leads back to that byte, except the five without a character.
    for (unsigned n = 0; n < 256; ++n) {
        const wchar_t c = STR_FromCP1252(static_cast<char>(n));
        const bool bUnassigned = n == 0x81 || n == 0x8D || n == 0x8F || n == 0x90 || n == 0x9D;
        EXPECT_EQ(STR_bIsCp1252(c, cByte), !bUnassigned) << n;
        if (!bUnassigned) {
            EXPECT_EQ(cByte, n);
        }
    }
    EXPECT_TRUE(STR_bIsCp1252(L"Œuvre à 5 €"));
    EXPECT_FALSE(STR_bIsCp1252(L"中"));
    int bReplaced = 0;
    EXPECT_EQ(STR_ToCP1252(L'™', '?', &bReplaced), '\x99');
    EXPECT_EQ(bReplaced, 0);
    EXPECT_EQ(STR_ToCP1252(L'中', '?', &bReplaced), '?');
    EXPECT_EQ(bReplaced, 1);
    EXPECT_EQ(STR_ToAnsi7(L'é', '_'), '_');
    EXPECT_EQ(STR_FromAnsi7('\xE9', L'_'), L'_');
    EXPECT_EQ(STR_FromAnsi7('a', L'_'), L'a');
    EXPECT_TRUE(STR_bIsANSI7(L"plain"));
    EXPECT_FALSE(STR_bIsANSI7(L"plé"));
    // The length limits the check to "pl", so the accented letter is not reached.
    EXPECT_TRUE(STR_bIsANSI7(L"plé", 2));
    EXPECT_FALSE(STR_bIsANSI7('\x80'));

    wchar_t sz[8];
    // Without a destination the call returns the room needed. A length of -1 includes the
    // terminator, so two characters give 3.
    EXPECT_EQ(STR_CP1252ToWideChar("\x80x", -1, nullptr, 0), 3);
    EXPECT_EQ(STR_CP1252ToWideChar("\x80x", -1, sz, 8), 3);
    EXPECT_STREQ(sz, L"€x");
    // A destination that is too small receives what fits, and the result is the number written.
    EXPECT_EQ(STR_CP1252ToWideChar("\x80x", 2, sz, 1), 1);

    // The count comes from the first byte alone and validates nothing: 0x80, which cannot start a
    // character, still gives 2, and 0xFE gives 1.
    struct {
        unsigned char c;
        int n;
    } const tabLeads[] = {{0x41, 1}, {0xC3, 2}, {0xE2, 3}, {0xF0, 4},
                          {0xF8, 5}, {0xFC, 6}, {0xFE, 1}, {0x80, 2}};
    for (const auto& st : tabLeads) EXPECT_EQ(STR_nGetNbByteUTF8(st.c), st.n) << static_cast<int>(st.c);
}

TEST(CString, ConversionsIntoNewTexts) {
    wchar_t* psz = nullptr;
    int nCount = -1;
    EXPECT_TRUE(__STR_CharToWChar("d\xC3\xA9j\xC3\xA0", -1, CP_UTF8, &psz, &nCount, 0));
    EXPECT_STREQ(psz, L"déjà");
    // The count is in characters without the terminator: six UTF-8 bytes become 4.
    EXPECT_EQ(nCount, 4);
    free(psz);
    EXPECT_TRUE(__STR_CharToWChar("abc", 2, 1252, &psz, &nCount, 0));
    EXPECT_STREQ(psz, L"ab");
    EXPECT_EQ(nCount, 2);
    free(psz);
    // Malformed UTF-8 fails, or with Windows' own conversion reads as U+FFFD.
    if (pgntest::kbConversionsWindows) {
        EXPECT_TRUE(__STR_CharToWChar("\xC3(", -1, CP_UTF8, &psz, &nCount, 0));
        EXPECT_STREQ(psz, L"\uFFFD(");
        EXPECT_EQ(nCount, 2);
        free(psz);
    } else {
        EXPECT_FALSE(__STR_CharToWChar("\xC3(", -1, CP_UTF8, &psz, &nCount, 0));
        // psz still holds the address freed above, so this shows that a failure resets the output
        // pointer.
        EXPECT_EQ(psz, nullptr);
        EXPECT_EQ(nCount, 0);
    }

    char* pszA = nullptr;
    EXPECT_TRUE(__STR_WCharToChar(L"Дом", -1, &pszA, &nCount, 1251));
    EXPECT_STREQ(pszA, "\xC4\xEE\xEC");
    EXPECT_EQ(nCount, 3);
    free(pszA);

    EXPECT_TRUE(STR_CharToWChar(&psz, "\x80"));
    EXPECT_STREQ(psz, L"€");
    free(psz);
    // A null source is a success with a null result, not a failure.
    EXPECT_TRUE(STR_CharToWChar_CurrentCharset(&psz, nullptr, 0, -1));
    EXPECT_EQ(psz, nullptr);
    EXPECT_TRUE(STR_CharToWChar_CurrentCharset(&psz, "\xE9t\xE9", 0, -1));  // the runtime's 1252
    EXPECT_STREQ(psz, L"été");
    free(psz);
    EXPECT_TRUE(STR_WCharToChar_CurrentCharset(&pszA, L"été", -1));
    EXPECT_STREQ(pszA, "\xE9t\xE9");
    free(pszA);

    EXPECT_EQ(STR_CharToWChar('\xE9', 0, 1252), L'é');
    EXPECT_EQ(STR_CharToWChar_CurrentCharset('\x80', 0), L'€');
    EXPECT_EQ(STR_CharToWChar('\xC3', 0, CP_UTF8), pgntest::kbConversionsWindows ? L'\uFFFD' : 0);  // half a character
    EXPECT_EQ(STR_WCharToAChar(L'é', 0, 1252), '\xE9');
    EXPECT_EQ(STR_WCharToAChar(L'é', 0, CP_UTF8), '?');  // two bytes
    EXPECT_EQ(STR_WCharToAChar(L'中', 0, 1252), '?');

    // In code page 932 these two bytes form one character. The second is also the ASCII backslash,
    // so reading byte by byte would split it.
    EXPECT_TRUE(STR_CharToWChar_AnyCodepage("\x95\x5C", 2, 932, &psz, &nCount, 0));
    EXPECT_STREQ(psz, L"表");
    free(psz);
    EXPECT_TRUE(STR_WCharToChar_AnyCodepage(L"表", -1, &pszA, &nCount, 932));
    EXPECT_STREQ(pszA, "\x95\x5C");
    free(pszA);
    // Even with the same code page on both sides, the length must be honoured and a new block
    // returned.
    EXPECT_TRUE(STR_CharToChar_AnyCodepage("abc", 2, 1252, &pszA, &nCount, 1252));
    EXPECT_STREQ(pszA, "ab");
    EXPECT_EQ(nCount, 2);
    free(pszA);
    EXPECT_TRUE(STR_CharToChar_AnyCodepage("\xE9t\xE9", -1, 1252, &pszA, &nCount, CP_UTF8));
    EXPECT_STREQ(pszA, "\xC3\xA9t\xC3\xA9");
    // Each accented letter grows from one byte to two, so 3 bytes become 2 + 1 + 2.
    EXPECT_EQ(nCount, 5);
    free(pszA);
    if (pgntest::kbConversionsWindows) {
        EXPECT_TRUE(STR_CharToChar_AnyCodepage("\xFF", -1, CP_UTF8, &pszA, &nCount, 1252));
        EXPECT_STREQ(pszA, "?");  // U+FFFD, which 1252 writes as its default
        free(pszA);
    } else {
        EXPECT_FALSE(STR_CharToChar_AnyCodepage("\xFF", -1, CP_UTF8, &pszA, &nCount, 1252));
        EXPECT_EQ(pszA, nullptr);
    }

    // A null or empty text has no character that the code page lacks, so it is compatible.
    EXPECT_TRUE(bAnsiCompatible(nullptr, 1252));
    EXPECT_TRUE(bAnsiCompatible(L"", 1252));
    EXPECT_TRUE(bAnsiCompatible(L"Œuvre", 1252));
    EXPECT_FALSE(bAnsiCompatible(L"Дом", 1252));
    EXPECT_TRUE(bAnsiCompatible(L"Дом", 1251));
    EXPECT_TRUE(bLatin1(L"été"));
    EXPECT_FALSE(bLatin1(L"中"));
}

}  // namespace
