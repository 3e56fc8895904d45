// Texts through every road the toolkit converts them by: the Win32-named conversions, the code-page
// walks, the shared strings, the owning string and the SQL text builder. Each road must give the same
// text, whatever the code page needs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/system_conversions.h"
#include "toolkit/code_page_conversion.h"
#include "toolkit/cstring.h"
#include "toolkit/string_concat.h"
#include "toolkit/string_concat_aw.h"
#include "toolkit/tstring.h"
#include "toolkit/unicode.h"
#include "toolkit/xy_string.h"
#include "toolkit/xy_string_conversion.h"

namespace {

// Measures with a null buffer, then fills a string of exactly that size. The length passed leaves
// out the terminator, so the n bytes contain no final zero.
std::string sUTF8(const std::wstring& s) {
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string sOut(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), sOut.data(), n, nullptr, nullptr);
    return sOut;
}

// At most 32 characters of UTF-8 bytes, through the toolkit's own conversion.
std::wstring sFromUTF8(const char* psz, size_t n) {
    // The room is fixed at 32 wide characters. The sample text has 10, so it fits. A conversion
    // that answers 0 or less gives the empty text, which then fails the comparison in the test
    // instead of stopping the run.
    std::wstring sOut(32, L'\0');
    const int nW = MultiByteToWideChar(CP_UTF8, 0, psz, static_cast<int>(n), sOut.data(), 32);
    sOut.resize(static_cast<size_t>(nW > 0 ? nW : 0));
    return sOut;
}

// The five bytes of code page 1252 that have no letter stand for the C1 controls of the same value,
// as Windows converts them; with the letters around them, a text the C library's converter refused
// whole.
const std::string ksCP1252 = "a\x81-\x8D\x8F\x90\x9D \x80\xE9";
// Matches the bytes above one for one, ten against ten. 0x80 is the byte whose value changes, to
// U+20AC; 0xE9 stays U+00E9, and the five bytes without a letter keep their value.
const std::wstring ksLarge = L"a\u0081-\u008D\u008F\u0090\u009D \u20AC\u00E9";

// One road in both directions. The functions may hold checks of their own, so a road can fail on
// an inner disagreement even when the text it returns is right. The name is printed with the
// failures the test itself reports.
struct STRoute {
    const char* pszNom;
    std::function<std::wstring(const std::string&)> fnVersLarge;
    std::function<std::string(const std::wstring&)> fnVers1252;
};

// Copies by the length the shared string reports, not up to the first zero, so a wrong length
// shows as a different text.
std::wstring sLarge(const CXYString<wchar_t>& cl) {
    return std::wstring(cl.pszGet(), static_cast<size_t>(cl.nGetLongueur()));
}
std::string sOctets(const CXYString<char>& cl) {
    return std::string(cl.pszGet(), static_cast<size_t>(cl.nGetLongueur()));
}

// The table is built at the first call and kept. Several roads read the text up to its zero and
// others write into 64-unit buffers, so a sample text must hold no zero character and stay short:
// at most 32 characters, because of sFromUTF8.
const std::vector<STRoute>& tabRoutes() {
    static const std::vector<STRoute> s_tab = {
        {"Win32-named",
         [](const std::string& s) {
             wchar_t sz[64];
             const int n = MultiByteToWideChar(1252, 0, s.data(), static_cast<int>(s.size()), sz, 64);
             // The measuring call with no buffer must announce the same count as the call that
             // wrote the text.
             EXPECT_EQ(MultiByteToWideChar(1252, 0, s.data(), static_cast<int>(s.size()), nullptr, 0), n);
             return std::wstring(sz, static_cast<size_t>(n > 0 ? n : 0));
         },
         [](const std::wstring& s) {
             char sz[64];
             // Starts at TRUE so that the check below proves the converter wrote FALSE; a
             // converter that left the variable alone would fail.
             BOOL bDefaut = TRUE;
             const int n = WideCharToMultiByte(1252, 0, s.data(), static_cast<int>(s.size()), sz, 64, nullptr,
                                               &bDefaut);
             EXPECT_FALSE(bDefaut);
             return std::string(sz, static_cast<size_t>(n > 0 ? n : 0));
         }},
        {"strict",
         [](const std::string& s) {
             wchar_t sz[64];
             // With MB_ERR_INVALID_CHARS a byte judged invalid makes the whole call fail and the
             // text come out empty. The full text therefore shows that the five bytes without a
             // letter count as valid.
             const int n = MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, s.data(),
                                               static_cast<int>(s.size()), sz, 64);
             wchar_t* psz = nullptr;
             // This call is given no code page, yet must agree with the explicit 1252 conversion.
             // The buffer it hands back belongs to the caller, who releases it with free.
             EXPECT_TRUE(STR_CharToWChar(&psz, s.c_str()));
             EXPECT_EQ(std::wstring(psz ? psz : L""), std::wstring(sz, static_cast<size_t>(n > 0 ? n : 0)));
             free(psz);
             return std::wstring(sz, static_cast<size_t>(n > 0 ? n : 0));
         },
         [](const std::wstring& s) {
             // The text goes to 1252 and comes back equal.
             EXPECT_TRUE(bAnsiCompatible(s.c_str(), 1252));
             char* pszA = nullptr;
             int n = 0;
             // The converter allocates the result and the caller frees it. The text is then read
             // up to its zero, so the terminator is tested as well.
             EXPECT_TRUE(STR_WCharToChar_AnyCodepage(s.c_str(), static_cast<int>(s.size()), &pszA, &n, 1252));
             std::string sOut(pszA ? pszA : "");
             free(pszA);
             return sOut;
         }},
        {"through UTF-8",
         [](const std::string& s) {
             char sz[64];
             // Two steps: 1252 to UTF-8 here, then UTF-8 to wide characters in sFromUTF8. The ten
             // sample bytes become 18: two for each of the five controls and for U+00E9, three for
             // U+20AC, one for each of the others.
             const size_t n = MultiByteToUTF8(1252, s.data(), s.size(), sz, sizeof sz, 0);
             EXPECT_EQ(MultiByteToUTF8(1252, s.data(), s.size(), nullptr, 0, 0), n);
             return sFromUTF8(sz, n);
         },
         [](const std::wstring& s) {
             const std::string s8 = sUTF8(s);
             char sz[64];
             // The way back starts from UTF-8 too, so the two-byte forms of the controls must
             // shrink to one byte again.
             const size_t n = UTF8ToMultiByte(1252, s8.data(), s8.size(), sz, sizeof sz, 0, nullptr, nullptr);
             return std::string(sz, n);
         }},
        {"code page to code page",
         [](const std::string& s) {
             char sz[64];
             // The source and target code pages are both arguments here. The reverse function
             // makes the same call with the two swapped.
             const size_t n = MultiByteToMultiByte(1252, s.data(), s.size(), CP_UTF8, sz, sizeof sz);
             return sFromUTF8(sz, n);
         },
         [](const std::wstring& s) {
             const std::string s8 = sUTF8(s);
             char sz[64];
             return std::string(sz, MultiByteToMultiByte(CP_UTF8, s8.data(), s8.size(), 1252, sz, sizeof sz));
         }},
        {"UTF-16",
         [](const std::string& s) {
             uint16_t aw[64];
             const int n = MultiByteToUTF16(1252, 0, s.data(), static_cast<int>(s.size()), aw, 64);
             std::wstring sOut;
             // Each 16-bit unit becomes one wchar_t. That is right for the sample because none of
             // its characters needs a surrogate pair; with one, a 32-bit wchar_t would receive two
             // halves.
             for (int i = 0; i < n; ++i) sOut += static_cast<wchar_t>(aw[i]);
             return sOut;
         },
         [](const std::wstring& s) {
             // The same limit applies in this direction: each wchar_t is cut to 16 bits, which
             // loses nothing below U+10000.
             std::vector<uint16_t> aw(s.begin(), s.end());
             char sz[64];
             const int n =
                 UTF16ToMultiByte(1252, 0, aw.data(), static_cast<int>(aw.size()), sz, 64, nullptr, nullptr);
             return std::string(sz, static_cast<size_t>(n > 0 ? n : 0));
         }},
        {"shared strings",
         [](const std::string& s) {
             CXYString<char> clA;
             clA.nAffecteConversion(s.data(), static_cast<int>(s.size()));
             CXYString<wchar_t> clW;
             EXPECT_EQ(clW.nAffecteConversionExplicite(clA, 1252, 0), 0);
             // With flags the text goes through the Win32-named converter, without through the
             // owning string's table: both give the same characters.
             CXYString<wchar_t> clDrapeaux;
             EXPECT_EQ(clDrapeaux.nAffecteConversionExplicite(clA, 1252, MB_PRECOMPOSED), 0);
             EXPECT_EQ(sLarge(clDrapeaux), sLarge(clW));
             return sLarge(clW);
         },
         [](const std::wstring& s) {
             CXYString<char> cl;
             EXPECT_EQ(cl.nConversion(s.c_str(), static_cast<unsigned>(s.size()), 0, 1252, 0, nullptr), 0);
             return sOctets(cl);
         }},
        {"shared strings and UTF-8",
         [](const std::string& s) {
             // The std::string made by sOctets is a temporary that lives until the end of the full
             // expression, so its pointer stays good while UTF8_To_CWString reads it.
             return sLarge(UTF8_To_CWString(sOctets(PCASTR_To_UTF8(s.c_str(), 1252)).c_str()));
         },
         [](const std::wstring& s) { return sOctets(UTF8_To_CAString(sUTF8(s).c_str(), 1252)); }},
        {"new texts",
         [](const std::string& s) {
             wchar_t* psz = pszCSTR2XSTR(s.data(), static_cast<int>(s.size()), 1252);
             std::wstring sOut(psz ? psz : L"");
             free(psz);
             return sOut;
         },
         [](const std::wstring& s) {
             // No code page is passed here, so the comparison with the 1252 bytes also tests the
             // one the function picks by itself. The -1 has it read up to the zero.
             char* psz = pszXSTR2CSTR(s.c_str(), -1);
             std::string sOut(psz ? psz : "");
             free(psz);
             return sOut;
         }},
        {"owning string",
         [](const std::string& s) {
             CTString cl;
             cl.SetANSIEx(s.c_str(), -1, 1252);
             // The constructor that takes no code page must read the bytes exactly as SetANSIEx
             // does with 1252.
             EXPECT_EQ(std::wstring(CTString(s.c_str()).pszGet()), cl.pszGet());
             return std::wstring(cl.pszGet());
         },
         [](const std::wstring& s) {
             CXYStringConcat<char> cl(64);
             cl.AddWide(s.data(), static_cast<intptr_t>(s.size()), 1252);
             return std::string(cl.m_pData ? cl.m_pData : "", static_cast<size_t>(cl.m_nLongueur));
         }},
        {"SQL builder",
         [](const std::string& s) {
             // The same bytes go into a Unicode builder and a UTF-8 builder. Read back as wide
             // text, both must agree, so how the builder keeps its text must not show in the
             // result.
             CTStringConcatAW clW(CTStringConcatAW::CODEPAGE_UNICODE, 1252);
             clW.Add(s.data(), static_cast<long>(s.size()), 1252);
             CTStringConcatAW clUTF8(CP_UTF8, 1252);
             clUTF8.Add(s.data(), static_cast<long>(s.size()), 1252);
             EXPECT_EQ(std::wstring(clUTF8.pszGetW()), clW.pszGetW());
             return std::wstring(clW.pszGetW());
         },
         [](const std::wstring& s) {
             CTStringConcatAW cl(1252, 1252);
             cl.Add(s.data(), static_cast<long>(s.size()));
             // The reverse check: a builder made for Unicode must give, through pszGetA, the same
             // bytes as one made for 1252.
             CTStringConcatAW clW(CTStringConcatAW::CODEPAGE_UNICODE, 1252);
             clW.Add(s.data(), static_cast<long>(s.size()));
             EXPECT_STREQ(clW.pszGetA(), cl.pszGetA());
             return std::string(cl.pszGetA());
         }},
    };
    return s_tab;
}

TEST(CodePage1252, TheBytesWithoutALetterSurviveEveryRoute) {
    // EXPECT lets the loop go on after a failure, so one run names every road that differs, in
    // either direction.
    for (const STRoute& st : tabRoutes()) {
        EXPECT_EQ(st.fnVersLarge(ksCP1252), ksLarge) << st.pszNom;
        EXPECT_EQ(st.fnVers1252(ksLarge), ksCP1252) << st.pszNom;
    }
    // A code page without a converter of its own is read as 1252 too (Windows refuses it).
    wchar_t sz[16];
#ifdef _WIN32
    EXPECT_EQ(MultiByteToWideChar(12345, 0, "\x81\x9D", 2, sz, 16), 0);
#else
    // ASSERT, because the next line reads two characters of sz, which hold nothing if the
    // conversion failed.
    ASSERT_EQ(MultiByteToWideChar(12345, 0, "\x81\x9D", 2, sz, 16), 2);
    EXPECT_EQ(std::wstring(sz, 2), L"\u0081\u009D");
#endif
    // What 1252 cannot hold is still replaced, and said to be.
    char szA[8];
    // Starts at FALSE so that TRUE can come only from the converter. U+0080 has no byte in 1252,
    // where 0x80 is the euro sign, and neither has U+4E2D: two characters give two replacement
    // marks.
    BOOL bDefaut = FALSE;
    EXPECT_EQ(WideCharToMultiByte(1252, 0, L"\u0080\u4E2D", 2, szA, 8, "_", &bDefaut), 2);
    EXPECT_EQ(std::string(szA, 2), "__");
    EXPECT_TRUE(bDefaut);
    // Two bytes are needed and one is offered: the answer is 0, not the count of what would have
    // fitted.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, L"ab", 2, szA, 1, nullptr, nullptr), 0) << "no room";
}

// Code pages that need more bytes than the UTF-8 text they come from, or than four a character (the
// shifts of ISO-2022-JP around each run): every builder asks the converter for the room.
TEST(CodePageTargets, TextsLongerInTheCodePageAreConvertedWhole) {
    struct STCas {
        UINT nCodePage;
        const wchar_t* psz;
    };
    // In GB18030 (54936) the first text takes 4+4+1+4 = 13 bytes against 7 in UTF-8. In 50220,
    // U+3042 takes 3 bytes of shift, 2 of character and 3 of shift back: 8 against 3. The third
    // text pays for the shifts twice, 19 bytes against 9. The last has a character beyond U+FFFF,
    // which is two units where wchar_t has 16 bits.
    for (const STCas& st : {STCas{54936, L"\u0080\u00A9x\u0081"}, STCas{50220, L"\u3042"},
                            STCas{50220, L"a\u3042b\u65E5c"}, STCas{54936, L"\U0001F600 \u00E9"}}) {
        // A code page this helper answers no for is passed over without failing, so a green run
        // does not prove that the four cases were converted.
        if (!pgntest::bCodePageConvertie(st.nCodePage)) continue;
        const std::wstring s = st.psz;
        const int n = WideCharToMultiByte(st.nCodePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0,
                                          nullptr, nullptr);
        // Stops here if the reference cannot be made: an empty expected text would agree with a
        // builder that produced nothing.
        ASSERT_GT(n, 0) << st.nCodePage;
        std::string sAttendu(static_cast<size_t>(n), '\0');
        WideCharToMultiByte(st.nCodePage, 0, s.data(), static_cast<int>(s.size()), sAttendu.data(), n,
                            nullptr, nullptr);
        const std::string s8 = sUTF8(s);

        CXYString<char> cl;
        EXPECT_EQ(cl.nAffecteUTF8(s8.data(), static_cast<int>(s8.size()), static_cast<int>(st.nCodePage), 0,
                                  nullptr, nullptr),
                  0)
            << st.nCodePage;
        EXPECT_EQ(sOctets(cl), sAttendu) << st.nCodePage;

        // Made with 16, while the longest expected text has 19 bytes, so the sizes asked of the
        // converter matter here.
        CXYStringConcat<char> clConcat(16);
        EXPECT_TRUE(clConcat.AddWide(s.data(), static_cast<intptr_t>(s.size()), st.nCodePage))
            << st.nCodePage;
        EXPECT_EQ(std::string(clConcat.m_pData, static_cast<size_t>(clConcat.m_nLongueur)), sAttendu);

        CTStringConcatAW clSQL(static_cast<int>(st.nCodePage), static_cast<int>(st.nCodePage));
        EXPECT_TRUE(clSQL.AddUTF8(s8.data(), static_cast<long>(s8.size()))) << st.nCodePage;
        EXPECT_EQ(std::string(clSQL.pszGetA()), sAttendu) << st.nCodePage;
        // Reading the builder back as wide text must return the original, which shows that the
        // bytes lost nothing.
        EXPECT_EQ(std::wstring(clSQL.pszGetW()), s) << st.nCodePage;

        // With no buffer the function must announce the full size, shift sequences included, since
        // a caller allocates by that answer.
        EXPECT_EQ(UTF8ToMultiByte(st.nCodePage, s8.data(), s8.size(), nullptr, 0, 0, nullptr, nullptr),
                  sAttendu.size())
            << st.nCodePage;
    }
}

}  // namespace
