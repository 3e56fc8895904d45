// Texts of several statements read as the server splits them: a COPY through the client among them
// is found where the server would run it, and only there.
#include <gtest/gtest.h>

#include "postgresql/psql_statement_text.h"

namespace {

TEST(StatementText, ACopyThroughTheClientIsFoundAmongSeveralStatementsOnly) {
    struct STCase {
        const char* pszSQL;
        bool bStandard;  // the reading of plain quoted texts with standard_conforming_strings on
        bool bEscapes;   // ... and off
    };
    const STCase astCases[] = {
        {"COPY t TO STDOUT; DELETE FROM t", true, true},
        {"DELETE FROM t; copy t (a) from stdin", true, true},
        {"  /* first */ Copy (SELECT 1) TO STDOUT WITH (FORMAT csv);SELECT 1", true, true},
        // One statement: its own refusal once sent is enough.
        {"COPY t TO STDOUT", false, false},
        {"COPY t TO STDOUT ; ; -- done", false, false},
        {"; COPY t FROM STDIN;", false, false},
        // A COPY of a server file or a program streams nothing through the client.
        {"COPY t TO '/tmp/t.txt'; SELECT 1", false, false},
        {"COPY t FROM PROGRAM 'cat /tmp/t'; SELECT 1", false, false},
        // What quotes, names, dollar quotes and comments hold is no statement.
        {"SELECT 'x; COPY t TO STDOUT'; SELECT 1", false, false},
        {"SELECT 1 AS \"a; COPY t TO STDOUT\"; SELECT 2", false, false},
        {"SELECT 1; /* ; COPY t TO STDOUT /* nested */ ; */ SELECT 2", false, false},
        {"SELECT 1; -- COPY t TO STDOUT\nSELECT 2", false, false},
        {"SELECT $$; COPY t TO STDOUT$$; SELECT 1", false, false},
        {"SELECT $q$ $$; COPY t TO STDOUT; $$ $q$; SELECT 1", false, false},
        {"SELECT E'\\'; COPY t TO STDOUT; '; SELECT 1", false, false},
        {"SELECT U&'\\'; COPY t TO STDOUT; --'", true, true},
        // A backslash ends a plain quoted text only where the server reads it as written.
        {"SELECT 'a\\'; COPY t TO STDOUT; --'", true, false},
        {"SELECT 'it''s'; COPY t TO STDOUT", true, true},
        // COPY must be the statement's first word, and a word of its own.
        {"SELECT copy FROM t; SELECT stdout FROM t", false, false},
        {"SELECT 1; COPYX t TO STDOUT", false, false},
        {"SELECT $1; COPY t TO STDOUT", true, true},
        {"SELECT a$b$c; COPY t TO STDOUT", true, true},
        {"SELECT 1; COPY t TO STDOUTX", false, false},
    };
    for (const STCase& st : astCases) {
        EXPECT_EQ(psql::bCopyAmongSeveralStatements(st.pszSQL, 1252, false), st.bStandard) << st.pszSQL;
        EXPECT_EQ(psql::bCopyAmongSeveralStatements(st.pszSQL, 1252, true), st.bEscapes) << st.pszSQL;
    }
    EXPECT_FALSE(psql::bCopyAmongSeveralStatements(nullptr, 1252, false));
}

TEST(StatementText, TheSecondByteOfADoubleByteCharacterIsNoBackslash) {
    // U+8868 is 0x95 0x5C in code page 932: its second byte is a backslash in single-byte text, where
    // it would keep the quoted text open past the COPY.
    const char* pszSQL = "SELECT E'\x95\x5C'; COPY t TO STDOUT";
    EXPECT_TRUE(psql::bCopyAmongSeveralStatements(pszSQL, 932, false));
    EXPECT_FALSE(psql::bCopyAmongSeveralStatements(pszSQL, 1252, false));
    // In code page 1361 the second byte may be a ';', which ends no statement.
    EXPECT_FALSE(psql::bCopyAmongSeveralStatements("SELECT \x88\x3B COPY t TO STDOUT", 1361, false));
    EXPECT_TRUE(psql::bCopyAmongSeveralStatements("SELECT \x88\x3B COPY t TO STDOUT", 1252, false));
}

}  // namespace
