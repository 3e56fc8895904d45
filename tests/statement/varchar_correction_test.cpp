// The CREATE TABLE correction for character types longer than the server takes: only the
// occurrences above the limit are replaced, the closing parenthesis with them.
#include <gtest/gtest.h>

#include <string>

#include "statement/statement.h"
#include "toolkit/string_concat.h"

namespace {

struct STCase {
    const char* pszName;
    const wchar_t* pszText;
    int nMax;
    int bReplaced;
    const wchar_t* pszExpected;  // meaningful only when replaced
};

const STCase gastCases[] = {
    {"one above, one within", L"CREATE TABLE t( a varchar(300), b varchar(100) )", 255, 1,
     L"CREATE TABLE t( a text, b varchar(100) )"},
    {"two above", L"CREATE TABLE t( a varchar(256), b varchar(70000) )", 255, 1,
     L"CREATE TABLE t( a text, b text )"},
    {"at the limit stays", L"CREATE TABLE t( a varchar(255) )", 255, 0, nullptr},
    {"nothing to replace", L"CREATE TABLE t( a integer )", 255, 0, nullptr},
    {"type without size", L"CREATE TABLE t( a varchar, b varchar(999) )", 255, 1,
     L"CREATE TABLE t( a varchar, b text )"},
    {"at the very end", L"varchar(1000)", 10, 1, L"text"},
    {"other type with the same prefix", L"CREATE TABLE t( a varchar2(999) )", 255, 0, nullptr},
};

TEST(VarcharCorrection, ReplacesOnlyTheOccurrencesAboveTheLimit) {
    for (const STCase& st : gastCases) {
        SCOPED_TRACE(st.pszName);
        CXYStringConcat<wchar_t> clOut;
        const int bReplaced = CNAStatement::bQueryCREATE_AutoCorrectVarcharMax(&clOut, st.pszText, L"varchar",
                                                                               st.nMax, L"text");
        EXPECT_EQ(bReplaced, st.bReplaced);
        if (st.bReplaced) {
            EXPECT_EQ(std::wstring(clOut.pszGet()), std::wstring(st.pszExpected));
        }
    }
}

TEST(VarcharCorrection, EmptyInputsReplaceNothing) {
    CXYStringConcat<wchar_t> clOut;
    EXPECT_EQ(CNAStatement::bQueryCREATE_AutoCorrectVarcharMax(&clOut, nullptr, L"varchar", 255, L"text"), 0);
    EXPECT_EQ(CNAStatement::bQueryCREATE_AutoCorrectVarcharMax(&clOut, L"varchar(300)", L"", 255, L"text"),
              0);
    // A size too large for 32 bits is still above the limit, not wrapped below it.
    EXPECT_EQ(CNAStatement::bQueryCREATE_AutoCorrectVarcharMax(&clOut, L"varchar(99999999999)", L"varchar",
                                                               255, L"text"),
              1);
    EXPECT_EQ(std::wstring(clOut.pszGet()), L"text");
}

}  // namespace
