/*
 * Runs short texts through the escaping, in-place purging and escape-rewriting functions and
 * compares the results with expected texts. Table rows are written once in char; W widens them for
 * the wchar_t form and A narrows its result again, so one row covers both widths. Escape and
 * ChangeEscape write into a buffer that the test must make large enough, while the psz forms
 * return a block that the test releases with std::free. The purge functions shorten the text where
 * it lies, so they are given a fresh modifiable copy per run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/quote_escape.h"

namespace {

// Every case runs through the 8-bit and the wide form; the texts are ASCII.
std::wstring W(const std::string& s) {
    // Converts byte by byte without decoding, so a multi-byte UTF-8 character would become several
    // wide characters.
    return std::wstring(s.begin(), s.end());
}
// Reverse of W; a wide character that does not fit in a char would lose its value here.
std::string A(const std::wstring& s) {
    return std::string(s.begin(), s.end());
}

struct STEscape {
    const char* pszCas;
    const char* pszSource;
    // Switches passed to Escape in this order. The case names count them from one, so "without f3"
    // is the row where f[2] is 0.
    int f[8];
    char cEscape;
    const char* pszAttendu;
};

TEST(QuoteEscape, Escape) {
    // With only f[2] set and ! as the escape, a!%b_c!!d!x' gains a single character: the pairs !%
    // and !! are already complete and stay, while the ! before x stands alone and is doubled.
    const STEscape CASES[] = {
        {"all switches, backslash", "it's 50%_a\\b", {1, 1, 1, 1, 1, 1, 1, 1}, '\\', "it''s 50\\%\\_a\\\\b"},
        {"all switches, !", "a!%b_c!!d!x'", {1, 1, 1, 1, 1, 1, 1, 1}, '!', "a!!!%b!_c!!!!d!!x''"},
        {"lone escapes only", "a!%b_c!!d!x'", {0, 0, 1, 0, 0, 0, 0, 0}, '!', "a!%b_c!!d!!x'"},
        {"no switch copies", "a!%b_c!!d!x'\\", {0, 0, 0, 0, 0, 0, 0, 0}, '!', "a!%b_c!!d!x'\\"},
        {"escape at the very end", "ab!", {0, 0, 1, 0, 0, 0, 0, 0}, '!', "ab!!"},
        {"escaped wildcard rewritten without f3", "!%!_", {0, 0, 0, 1, 1, 1, 1, 0}, '!', "!!%!!_"},
        {"escaped wildcard rewritten without f4/f5", "!%!_", {0, 0, 1, 0, 0, 1, 1, 0}, '!', "!!%!!_"},
        {"backslash doubled only when it is not the escape",
         "\\\\",
         {0, 1, 0, 0, 0, 0, 0, 0},
         '!',
         "\\\\\\\\"},
        {"empty", "", {1, 1, 1, 1, 1, 1, 1, 1}, '\\', ""},
    };
    for (const STEscape& st : CASES) {
        SCOPED_TRACE(st.pszCas);
        const std::string sSource = st.pszSource;
        // Room for the worst case, each character doubled, plus the terminator. The # filling
        // means the comparison relies on Escape writing its own zero.
        std::vector<char> ac(2 * sSource.size() + 1, '#');
        const size_t n = Escape(st.pszSource, ac.data(), st.f[0], st.f[1], st.f[2], st.f[3], st.f[4], st.f[5],
                                st.f[6], st.f[7], '\'', st.cEscape);
        EXPECT_EQ(std::string(ac.data()), st.pszAttendu);
        // The returned length leaves out the terminator.
        EXPECT_EQ(n, std::string(st.pszAttendu).size());

        const std::wstring sWSource = W(sSource);
        std::vector<wchar_t> awc(2 * sSource.size() + 1, L'#');
        Escape(sWSource.c_str(), awc.data(), st.f[0], st.f[1], st.f[2], st.f[3], st.f[4], st.f[5], st.f[6],
               st.f[7], L'\'', static_cast<wchar_t>(st.cEscape));
        EXPECT_EQ(A(awc.data()), st.pszAttendu);

        char* psz = pszEscape(st.pszSource, st.f[0], st.f[1], st.f[2], st.f[3], st.f[4], st.f[5], st.f[6],
                              st.f[7], '\'', st.cEscape);
        ASSERT_NE(psz, nullptr);
        EXPECT_STREQ(psz, st.pszAttendu);
        std::free(psz);
        wchar_t* pwsz = pszEscape(sWSource.c_str(), st.f[0], st.f[1], st.f[2], st.f[3], st.f[4], st.f[5],
                                  st.f[6], st.f[7], L'\'', static_cast<wchar_t>(st.cEscape));
        // Must stop the test on null, because A would build a wstring from the pointer.
        ASSERT_NE(pwsz, nullptr);
        EXPECT_EQ(A(pwsz), st.pszAttendu);
        std::free(pwsz);
    }
}

// Texts above the 2,048-byte mark, where the worst case (every character doubled) is reached.
TEST(QuoteEscape, LongTextsDoubleExactly) {
    // The quote switch alone is on, so 3000 quotes must give exactly 6000.
    const std::string sSource(3000, '\'');
    char* psz = pszEscape(sSource.c_str(), 1, 0, 0, 0, 0, 0, 0, 0, '\'', '\\');
    ASSERT_NE(psz, nullptr);
    EXPECT_EQ(std::string(psz), std::string(6000, '\''));
    std::free(psz);

    // 1500 wide characters exceed 2,048 bytes whether wchar_t has two bytes or four.
    const std::wstring sW(1500, L'%');
    wchar_t* pwsz = pszEscape(sW.c_str(), 0, 0, 0, 1, 0, 0, 0, 0, L'\'', L'\\');
    ASSERT_NE(pwsz, nullptr);
    // Built in a loop because the string's fill constructor repeats just one character, not the
    // pair.
    std::wstring sAttendu;
    for (int i = 0; i < 1500; ++i) sAttendu += L"\\%";
    EXPECT_EQ(std::wstring(pwsz), sAttendu);
    std::free(pwsz);
}

// One value per function and flag combination; the first two both lead to PurgeQuote and differ in
// its second argument.
enum eOperation {
    PURGE_QUOTE,
    PURGE_QUOTE_BACKSLASH,
    PURGE_DOUBLE_QUOTE,
    PURGE_ESCAPE,
    PURGE_ESCAPE_ESCAPE,
    PURGE_ESCAPE_BACKSLASH
};

// T is deduced from both the text and the escape character, so the two must have the same type.
// Operations without an escape parameter ignore cEscape.
template <class T>
void Applique(eOperation e, T* psz, T cEscape) {
    switch (e) {
        case PURGE_QUOTE:
            PurgeQuote(psz, 0);
            break;
        case PURGE_QUOTE_BACKSLASH:
            PurgeQuote(psz, 1);
            break;
        case PURGE_DOUBLE_QUOTE:
            PurgeDoubleQuote(psz);
            break;
        case PURGE_ESCAPE:
            PurgeEscape(psz, cEscape);
            break;
        case PURGE_ESCAPE_ESCAPE:
            PurgeEscapeEscape(psz, cEscape);
            break;
        case PURGE_ESCAPE_BACKSLASH:
            PurgeEscapeBackSlash(psz);
            break;
    }
}

TEST(QuoteEscape, PurgesInPlace) {
    // Pairs are consumed from left to right: !!!%x! becomes !%x! because !! gives !, then !% gives
    // %, and the final ! has no partner and stays. In the backslash mode of PurgeQuote, a doubled
    // quote after a backslash collapses first, so \'' gives \' and keeps its backslash.
    struct {
        eOperation e;
        const char* pszSource;
        char cEscape;
        const char* pszAttendu;
    } const CASES[] = {
        {PURGE_QUOTE, "''", 0, "'"},
        {PURGE_QUOTE, "'''", 0, "''"},
        {PURGE_QUOTE, "''''", 0, "''"},
        {PURGE_QUOTE, "it''s ''x''", 0, "it's 'x'"},
        {PURGE_QUOTE, "\\'", 0, "\\'"},
        {PURGE_QUOTE, "'", 0, "'"},
        {PURGE_QUOTE, "", 0, ""},
        {PURGE_QUOTE_BACKSLASH, "a\\'b''c", 0, "a'b'c"},
        {PURGE_QUOTE_BACKSLASH, "\\''", 0, "\\'"},
        {PURGE_DOUBLE_QUOTE, "say \"\"hi\"\" ''", 0, "say \"hi\" ''"},
        {PURGE_DOUBLE_QUOTE, "\"\"\"", 0, "\"\""},
        {PURGE_ESCAPE, "!%", '!', "%"},
        {PURGE_ESCAPE, "!_", '!', "_"},
        {PURGE_ESCAPE, "!!", '!', "!"},
        {PURGE_ESCAPE, "!a", '!', "!a"},
        {PURGE_ESCAPE, "!!!%x!", '!', "!%x!"},
        {PURGE_ESCAPE_ESCAPE, "\\\\\\\\", '\\', "\\\\"},
        {PURGE_ESCAPE_ESCAPE, "\\\\\\", '\\', "\\\\"},
        {PURGE_ESCAPE_ESCAPE, "a\\b\\\\c", '\\', "a\\b\\c"},
        {PURGE_ESCAPE_BACKSLASH, "c:\\\\dir\\\\l\\'ete''", 0, "c:\\dir\\l'ete'"},
    };
    for (const auto& st : CASES) {
        // The operation is printed as its enum number, counted from 0 for PURGE_QUOTE.
        SCOPED_TRACE(testing::Message() << "operation " << st.e << " on " << st.pszSource);
        std::string s = st.pszSource;
        Applique(st.e, s.data(), st.cEscape);
        // Compared through c_str() because the purge moves the terminator but not the string's
        // size; comparing s itself would include the leftover tail.
        EXPECT_STREQ(s.c_str(), st.pszAttendu);
        std::wstring sw = W(st.pszSource);
        // Without the cast, T would be deduced as both wchar_t and char and the call would not
        // compile.
        Applique(st.e, sw.data(), static_cast<wchar_t>(st.cEscape));
        EXPECT_EQ(A(sw.c_str()), st.pszAttendu);
    }
    // A null text must be accepted; returning normally is the whole check. The casts give the null
    // pointers a character type.
    PurgeQuote(static_cast<char*>(nullptr), 1);
    PurgeEscape(static_cast<wchar_t*>(nullptr), L'!');
}

TEST(QuoteEscape, ChangeEscapeRewritesEscapedWildcards) {
    // An escaped wildcard becomes before + replacement + after, a doubled escape becomes one, and
    // anything else stays. So a!_b!!c!d% gives a<_>b!c!d%: !d is no known pair and the last % is
    // not escaped.
    struct {
        const char* pszSource;
        const char *pszPercent, *pszPercentBefore, *pszPercentAfter;
        const char *pszUnderscore, *pszUnderscoreBefore, *pszUnderscoreAfter;
        const char* pszAttendu;
    } const CASES[] = {
        {"10!%", "%", "[", "]", "_", "[", "]", "10[%]"},
        {"a!_b!!c!d%", "%", "[", "]", "_", "<", ">", "a<_>b!c!d%"},
        {"!%!_", "pct", "", "", "und", "", "", "pctund"},
        {"x!", "%", "[", "]", "_", "[", "]", "x!"},
        {"", "%", "[", "]", "_", "[", "]", ""},
    };
    for (const auto& st : CASES) {
        SCOPED_TRACE(st.pszSource);
        char* psz = pszChangeEscape(st.pszSource, st.pszPercent, st.pszPercentBefore, st.pszPercentAfter,
                                    st.pszUnderscore, st.pszUnderscoreBefore, st.pszUnderscoreAfter, '!');
        ASSERT_NE(psz, nullptr);
        EXPECT_STREQ(psz, st.pszAttendu);
        std::free(psz);

        // Holds the wide copies alive during the call, in the order of the parameters: source,
        // three percent texts, three underscore texts.
        const std::wstring aw[] = {W(st.pszSource),         W(st.pszPercent),    W(st.pszPercentBefore),
                                   W(st.pszPercentAfter),   W(st.pszUnderscore), W(st.pszUnderscoreBefore),
                                   W(st.pszUnderscoreAfter)};
        // ChangeEscape receives no capacity, and its output depends on the replacement lengths.
        // The longest result here has 10 characters; a longer row may need more than 64.
        std::vector<wchar_t> awc(64, L'#');
        const size_t n = ChangeEscape(aw[0].c_str(), awc.data(), aw[1].c_str(), aw[2].c_str(), aw[3].c_str(),
                                      aw[4].c_str(), aw[5].c_str(), aw[6].c_str(), L'!');
        EXPECT_EQ(A(awc.data()), st.pszAttendu);
        EXPECT_EQ(n, std::string(st.pszAttendu).size());
    }
    // Missing replacement texts count as empty.
    char* psz = pszChangeEscape("a!%b", nullptr, "(", nullptr, nullptr, nullptr, nullptr, '!');
    ASSERT_NE(psz, nullptr);
    // The !% turns into the "before" text alone, since both the replacement and the "after" text
    // are null.
    EXPECT_STREQ(psz, "a(b");
    std::free(psz);
}

}  // namespace
