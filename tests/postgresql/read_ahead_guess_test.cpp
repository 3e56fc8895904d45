// The guess of a browse's next window text: made from how the last window's text followed the one
// before, with the values of the last row read put where the previous row's values stood. A guess is
// only ever sent when it can hold no value that ends a literal or is not a plain number.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "postgresql/psql_statement_sql.h"

namespace {

using STCell = CPSQLStatementSQL::STCell;

// A nullopt only sets bNull and leaves the text as constructed, so a NULL stays apart from an
// empty text, whose bNull is false.
std::vector<STCell> tabRow(std::initializer_list<std::optional<std::string>> l) {
    std::vector<STCell> tab;
    for (const auto& o : l) {
        STCell st;
        st.bNull = !o.has_value();
        if (o) st.s = *o;
        tab.push_back(st);
    }
    return tab;
}

// The cells of the rows below follow this column order: id, then nom, then ville.
const std::string ksSelect = "SELECT \"id\",\"nom\",\"ville\" FROM \"t\"";

// Without a condition the WHERE is left out altogether, so a first window and the one after it
// differ by more than a value. The default order clause holds a 100, the same digits as several
// keys below.
std::string sWindow(const std::string& sCondition, const char* pszOrder = "ORDER BY 1 LIMIT 100") {
    std::string s = ksSelect;
    if (!sCondition.empty()) s += " WHERE " + sCondition + " ";
    return s + "\r\n\t" + pszOrder;
}

TEST(ReadAheadGuess, NextWindowFromTheLastRowRead) {
    // Each row goes with the text before it: tabBefore holds the values to find in sBefore, tabNow
    // those in sNow. tabNext is the last row read, whose values the guess must carry. An oGuess of
    // nullopt means that no guess may be made.
    struct STCase {
        const char* pszWhat;
        std::string sBefore;
        std::vector<STCell> tabBefore;
        std::string sNow;
        std::vector<STCell> tabNow;
        std::vector<STCell> tabNext;
        std::optional<std::string> oGuess;
    };
    // In the first case 100 gives way to 200 between the texts as cell 0 does between the rows, so
    // cell 0 of tabNext, 300, takes the place. With the two-column key, V3 goes in twice and 42
    // once. In the LIMIT case the key moves from 99 to 100 while LIMIT 100 stands in both texts,
    // so only the key becomes 200. After "id"- a value of -5 would put two minus signs together,
    // which SQL reads as the start of a comment. In x100 the digits belong to a name.
    const std::vector<STCase> tabCases = {
        {"integer key", sWindow("\"id\">100"), tabRow({"100", "a", "v1"}), sWindow("\"id\">200"),
         tabRow({"200", "b", "v2"}), tabRow({"300", "c", "v3"}), sWindow("\"id\">300")},
        {"backwards through negative keys", sWindow("\"id\"<-100", "ORDER BY 1 DESC LIMIT 100"),
         tabRow({"-100", "a", "v"}), sWindow("\"id\"<-200", "ORDER BY 1 DESC LIMIT 100"),
         tabRow({"-200", "b", "v"}), tabRow({"-300", "c", "v"}),
         sWindow("\"id\"<-300", "ORDER BY 1 DESC LIMIT 100")},
        {"the LIMIT holds the same digits as a key", sWindow("\"id\">99"), tabRow({"99", "a", "v"}),
         sWindow("\"id\">100"), tabRow({"100", "b", "v"}), tabRow({"200", "c", "v"}), sWindow("\"id\">200")},
        {"quoted text key", sWindow("\"nom\">'Nom250'"), tabRow({"50", "Nom250", "v"}), sWindow("\"nom\">'Nom225'"),
         tabRow({"75", "Nom225", "v"}), tabRow({"100", "Nom200 x", "v"}), sWindow("\"nom\">'Nom200 x'")},
        {"a key of two columns, each value twice", sWindow("(\"ville\">'V1' OR (\"ville\"='V1' AND \"id\">31))"),
         tabRow({"31", "n", "V1"}), sWindow("(\"ville\">'V2' OR (\"ville\"='V2' AND \"id\">12))"),
         tabRow({"12", "n", "V2"}), tabRow({"42", "n", "V3"}),
         sWindow("(\"ville\">'V3' OR (\"ville\"='V3' AND \"id\">42))")},
        {"the first window has no condition", sWindow(""), tabRow({"100", "a", "v"}), sWindow("\"id\">100"),
         tabRow({"200", "b", "v"}), tabRow({"300", "c", "v"}), std::nullopt},
        {"no value moved", sWindow("\"id\">100"), tabRow({"100", "a", "v"}), sWindow("\"id\">100"),
         tabRow({"100", "a", "v"}), tabRow({"100", "a", "v"}), std::nullopt},
        {"the texts differ elsewhere", sWindow("\"id\">100"), tabRow({"100", "a", "v"}),
         sWindow("\"id\">200", "ORDER BY 1 LIMIT 50"), tabRow({"200", "b", "v"}), tabRow({"300", "c", "v"}),
         std::nullopt},
        {"the next key is NULL", sWindow("\"id\">100"), tabRow({"100", "a", "v"}), sWindow("\"id\">200"),
         tabRow({"200", "b", "v"}), tabRow({std::nullopt, "c", "v"}), std::nullopt},
        // Values that could not stand in their place as they are.
        {"a quote in a text", sWindow("\"nom\">'a'"), tabRow({"1", "a", "v"}), sWindow("\"nom\">'b'"),
         tabRow({"2", "b", "v"}), tabRow({"3", "c' OR 'x'='x", "v"}), std::nullopt},
        {"a backslash in a text", sWindow("\"nom\">'a'"), tabRow({"1", "a", "v"}), sWindow("\"nom\">'b'"),
         tabRow({"2", "b", "v"}), tabRow({"3", "c\\", "v"}), std::nullopt},
        {"not a number where a number stood", sWindow("\"id\">100"), tabRow({"100", "a", "v"}),
         sWindow("\"id\">200"), tabRow({"200", "b", "v"}), tabRow({"1; DROP TABLE t", "c", "v"}), std::nullopt},
        {"a number that opens a comment", sWindow("\"id\">100"), tabRow({"100", "a", "v"}), sWindow("\"id\">200"),
         tabRow({"200", "b", "v"}), tabRow({"5--1", "c", "v"}), std::nullopt},
        {"a number in its exponent form", sWindow("\"id\">100"), tabRow({"100", "a", "v"}), sWindow("\"id\">200"),
         tabRow({"200", "b", "v"}), tabRow({"-1.5e+3", "c", "v"}), sWindow("\"id\">-1.5e+3")},
        {"a sign after a minus", sWindow("\"id\"-100>0"), tabRow({"100", "a", "v"}), sWindow("\"id\"-200>0"),
         tabRow({"200", "b", "v"}), tabRow({"-5", "c", "v"}), std::nullopt},
        {"part of a longer name", sWindow("\"id\">x100"), tabRow({"100", "a", "v"}), sWindow("\"id\">x200"),
         tabRow({"200", "b", "v"}), tabRow({"300", "c", "v"}), std::nullopt},
    };
    for (const STCase& st : tabCases) {
        SCOPED_TRACE(st.pszWhat);
        // A call that returned true without writing its guess would leave this text, which matches
        // no expected window.
        std::string sGuess = "stale";
        const bool b = CPSQLStatementSQL::s_bGuessNextWindow(st.sBefore, st.tabBefore, st.sNow, st.tabNow,
                                                             st.tabNext, &sGuess);
        EXPECT_EQ(b, st.oGuess.has_value());
        // The check above does not stop the test, so both sides are tested here: oGuess must hold
        // a value before it is read, and after a refusal the comparison would only report the same
        // failure again.
        if (st.oGuess && b) {
            EXPECT_EQ(sGuess, *st.oGuess);
        }
    }
}

}  // namespace
