// Texts of several statements read as the server splits them: a COPY through the client among them
// is found where the server would run it, and only there, and a text is one statement only where
// the server runs one.
#include <gtest/gtest.h>

#include "postgresql/psql_statement_text.h"

namespace {

using psql::ETextEncoding;

bool bCopyAmongSeveral(const char* pszSQL, ETextEncoding e, int nStandard) {
    return psql::stReadStatements(pszSQL, e, nStandard).bCopyAmongSeveral;
}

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
        {"SELECT 1; COPY t TO STDOUT", true, true},
        {"SELECT 1; COPY t TO STDOUTX", false, false},
        // A quoted text continued on a later line is one text, read as the one it continues: an
        // escaped text's continuation takes escapes whatever the setting.
        {"SELECT E'a'\n'\\';SELECT ';COPY t TO STDOUT;DELETE FROM t", true, true},
        {"SELECT E'a'\r'\\';SELECT ';COPY t TO STDOUT;DELETE FROM t", true, true},
        {"SELECT E'a' \t-- note\n'\\';SELECT ';COPY t TO STDOUT;DELETE FROM t", true, true},
        {"SELECT E'a'\n  -- note\r\n\n'\\';SELECT ';COPY t TO STDOUT;DELETE FROM t", true, true},
        {"SELECT E'x'\n'\\'; COPY t TO STDOUT; SELECT '; SELECT 1", false, false},
        {"SELECT 'x'\n'\\'; COPY t TO STDOUT; SELECT '; SELECT 1", true, false},
        {"SELECT E'a'\n'b'\n'\\'; COPY t TO STDOUT; SELECT '; SELECT 1", false, false},
        // No continuation without a line's end, across a "/*" comment, or after a comment that runs to
        // the text's end.
        {"SELECT E'a' '\\'; COPY t TO STDOUT; --'", true, false},
        {"SELECT E'a' /* */\n'\\'; COPY t TO STDOUT; --'", true, false},
        {"SELECT E'a'\n/* */'\\'; COPY t TO STDOUT; --'", true, false},
        {"SELECT 1; COPY t TO STDOUT; SELECT E'a'\n-- '\\'", true, true},
        // A quoted name and a dollar-quoted body are never continued.
        {"SELECT 1 AS \"a\"\n'\\'; COPY t TO STDOUT; --'", true, false},
        // A bit string ends at its second quote, which opens a plain text.
        {"SELECT B'1''\\'; COPY t TO STDOUT; --'", true, false},
        {"SELECT X'1f'\n'\\'; COPY t TO STDOUT; --'", true, true},
        // A "--" comment ends at '\r' as at '\n'.
        {"SELECT 1 -- note\r; COPY t TO STDOUT", true, true},
        // A letter after a number starts a token: here an escaped text.
        {"SELECT 1e'\\'; COPY t TO STDOUT; --'", false, false},
    };
    for (const STCase& st : astCases) {
        EXPECT_EQ(bCopyAmongSeveral(st.pszSQL, ETextEncoding::BYTES, 1), st.bStandard) << st.pszSQL;
        EXPECT_EQ(bCopyAmongSeveral(st.pszSQL, ETextEncoding::BYTES, 0), st.bEscapes) << st.pszSQL;
        // A server that does not say reads it one way or the other.
        EXPECT_EQ(bCopyAmongSeveral(st.pszSQL, ETextEncoding::BYTES, -1), st.bStandard || st.bEscapes)
            << st.pszSQL;
    }
    EXPECT_FALSE(bCopyAmongSeveral(nullptr, ETextEncoding::BYTES, 1));
}

// The bytes of a character after its first may look like a backslash, a letter or a ';' in
// single-byte text: they are read within their character, as the server reads the text converted.
TEST(StatementText, TextsAreReadByTheCharactersOfTheirEncoding) {
    struct STCase {
        const char* pszEncoding;  // the client encoding the server reports
        const char* pszSQL;
        bool bCopyAmongSeveral;
    };
    const STCase astCases[] = {
        // U+8868 is 0x95 0x5C in SJIS: its second byte is no escape.
        {"SJIS", "SELECT E'\x95\x5C'; COPY t TO STDOUT", true},
        {"WIN1252", "SELECT E'\x95\x5C'; COPY t TO STDOUT", false},
        // A dollar-quote tag of U+30BD (0x83 0x5C in SJIS) or U+4E57 (0x81 0x5C in GBK): its body is
        // the quote alone.
        {"SJIS", "SELECT $\x83\x5C$'$\x83\x5C$; COPY t TO STDOUT; DELETE FROM t", true},
        {"GBK", "SELECT $\x81\x5C$'$\x81\x5C$; COPY t TO STDOUT; DELETE FROM t", true},
        {"SJIS", "SELECT $\x83\x5C$; COPY t TO STDOUT; $\x83\x5C$; DELETE FROM t", false},
        {"GBK", "SELECT $\x81\x5C$; COPY t TO STDOUT; $\x81\x5C$; DELETE FROM t", false},
        // Second bytes that are no tag character in single-byte text ('[', '@'), a single-byte
        // katakana (0xB1) and a tag that another one only begins.
        {"SJIS", "SELECT $a\x83[$'$a\x83[$; COPY t TO STDOUT", true},
        {"SJIS", "SELECT $\x83@\xB1$; COPY t TO STDOUT; $\x83@\xB1$; SELECT 1", false},
        {"SJIS", "SELECT $\x83\x5C$ $\x83\x5C\x83\x5C$; COPY t TO STDOUT; $\x83\x5C$; SELECT 1", false},
        {"BIG5", "SELECT $\xB3\x5C$'$\xB3\x5C$; COPY t TO STDOUT", true},
        // In a name, a comment or a name in double quotes.
        {"SJIS", "SELECT 1 AS a\x83\x5C; COPY t TO STDOUT", true},
        {"SJIS", "SELECT 1 AS \"\x83\x5C\"; COPY t TO STDOUT", true},
        {"UHC", "SELECT 1 /* \xB0\x41 */; COPY t TO STDOUT", true},
        // GB18030 writes some characters in four bytes, the second and the fourth digits.
        {"GB18030", "SELECT E'\x81\x30\x81\x30\x81\x5C'; COPY t TO STDOUT", true},
        // In JOHAB a byte of 0x80 and above leads a character: the ';' after it ends no statement
        // (and the server refuses the text).
        {"JOHAB", "SELECT \x88\x3B COPY t TO STDOUT", false},
        {"WIN1252", "SELECT \x88\x3B COPY t TO STDOUT", true},
        // Every byte of an EUC_TW character is 0x80 or above: 0x5C after one is a backslash (and the
        // server refuses the text, which Big5 wrote).
        {"EUC_TW", "SELECT E'\xB3\x5C'; COPY t TO STDOUT; --'", false},
    };
    for (const STCase& st : astCases)
        EXPECT_EQ(bCopyAmongSeveral(st.pszSQL, psql::eTextEncodingNamed(st.pszEncoding), 1),
                  st.bCopyAmongSeveral)
            << st.pszEncoding << ": " << st.pszSQL;
}

TEST(StatementText, TheServersNameOfTheClientEncodingChoosesTheReading) {
    EXPECT_EQ(psql::eTextEncodingNamed("SJIS"), ETextEncoding::SJIS);
    EXPECT_EQ(psql::eTextEncodingNamed("shift_jis_2004"), ETextEncoding::SJIS);
    EXPECT_EQ(psql::eTextEncodingNamed("GBK"), ETextEncoding::TWO_BYTES);
    EXPECT_EQ(psql::eTextEncodingNamed("BIG5"), ETextEncoding::TWO_BYTES);
    EXPECT_EQ(psql::eTextEncodingNamed("UHC"), ETextEncoding::TWO_BYTES);
    EXPECT_EQ(psql::eTextEncodingNamed("GB18030"), ETextEncoding::GB18030);
    EXPECT_EQ(psql::eTextEncodingNamed("JOHAB"), ETextEncoding::JOHAB);
    for (const char* psz :
         {"UTF8", "EUC_TW", "EUC_JP", "WIN1252", "KOI8R", "SJISX", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(psql::eTextEncodingNamed(psz), ETextEncoding::BYTES) << (psz != nullptr ? psz : "(null)");
    EXPECT_EQ(psql::eTextEncodingOfCodePage(932), ETextEncoding::SJIS);
    EXPECT_EQ(psql::eTextEncodingOfCodePage(936), ETextEncoding::TWO_BYTES);
    EXPECT_EQ(psql::eTextEncodingOfCodePage(949), ETextEncoding::TWO_BYTES);
    EXPECT_EQ(psql::eTextEncodingOfCodePage(950), ETextEncoding::BYTES);
    EXPECT_EQ(psql::eTextEncodingOfCodePage(1361), ETextEncoding::JOHAB);
    EXPECT_EQ(psql::eTextEncodingOfCodePage(65001), ETextEncoding::BYTES);
}

// A text is one statement when the server runs one: the driver may then read its rows one at a
// time.
TEST(StatementText, SeveralStatementsWhereTheServerRunsSeveral) {
    struct STCase {
        const char* pszSQL;
        bool bStandard;  // several with standard_conforming_strings on
        bool bEscapes;   // ... and off
    };
    const STCase astCases[] = {
        {"SELECT 1 -- note\r; SELECT 2", true, true},
        {"SELECT 1 -- note\n; SELECT 2", true, true},
        {"SELECT 1 -- note; SELECT 2", false, false},
        {"SELECT 'a\\'; SELECT 1", true, false},
        {"SELECT E'a'\n'\\'; SELECT 1; '", false, false},
        {"SELECT $$;$$", false, false},
        {"SELECT $x$;$x$;", false, false},
        {"SELECT 1;;  ;\n", false, false},
        {"SELECT 1; SELECT 2", true, true},
        {"SELECT 1 /* ; */; /* */ ; -- ;", false, false},
    };
    for (const STCase& st : astCases) {
        EXPECT_EQ(psql::stReadStatements(st.pszSQL, ETextEncoding::BYTES, 1).bSeveral, st.bStandard)
            << st.pszSQL;
        EXPECT_EQ(psql::stReadStatements(st.pszSQL, ETextEncoding::BYTES, 0).bSeveral, st.bEscapes)
            << st.pszSQL;
        EXPECT_EQ(psql::stReadStatements(st.pszSQL, ETextEncoding::BYTES, -1).bSeveral,
                  st.bStandard || st.bEscapes)
            << st.pszSQL;
    }
}

// The server's answer ROLLBACK is the text's own rollback only where its last statement is one: a word in
// a comment, a quoted text or a quoted name, or further in a statement, asks nothing.
TEST(StatementText, TheLastStatementAloneSaysWhetherTheTextRollsBack) {
    struct STCase {
        const char* pszSQL;
        bool bStandard;  // a rollback with standard_conforming_strings on
        bool bEscapes;   // ... and off
    };
    const STCase astCases[] = {
        {"ROLLBACK", true, true},
        {"  abort work ;; -- done", true, true},
        {"/* commit */ Rollback To Savepoint s", true, true},
        {"COMMIT; ROLLBACK", true, true},
        {"ROLLBACK; COMMIT", false, false},
        {"COMMIT /* no rollback here */", false, false},
        {"COMMIT; -- abort", false, false},
        {"COMMIT -- ROLLBACK\n", false, false},
        {"END; /* ; ROLLBACK */", false, false},
        {"SELECT 'x;'; COMMIT", false, false},
        {"SELECT $$; ROLLBACK$$", false, false},
        {"\"ROLLBACK\"", false, false},
        {"rollbacks", false, false},
        {"COMMIT AND NO CHAIN; SELECT 'ROLLBACK'", false, false},
        // A backslash ends the quoted text under one reading only.
        {"SELECT 'a\\''; ROLLBACK", false, true},
        {"SELECT 'a\\'; ROLLBACK", true, false},
        {"", false, false},
    };
    for (const STCase& st : astCases) {
        EXPECT_EQ(psql::bStatementRollsBack(st.pszSQL, ETextEncoding::BYTES, 1), st.bStandard) << st.pszSQL;
        EXPECT_EQ(psql::bStatementRollsBack(st.pszSQL, ETextEncoding::BYTES, 0), st.bEscapes) << st.pszSQL;
        EXPECT_EQ(psql::bStatementRollsBack(st.pszSQL, ETextEncoding::BYTES, -1), st.bStandard && st.bEscapes)
            << st.pszSQL;
    }
}

// The server answers each statement of a text (empty ones aside) with a result of its own: a rollback
// tag on one of them is the text's own rollback only where that statement is one.
TEST(StatementText, EachStatementByItsNumberSaysWhetherItRollsBack) {
    const char* const pszSQL = "COMMIT;; /* ; */ rollback work; SELECT 'abort; x'; ABORT -- ; COMMIT";
    const bool abExpected[] = {false, true, false, true, false};
    for (int n = 0; n < 5; ++n)
        for (const int nStandard : {1, 0, -1})
            EXPECT_EQ(psql::bStatementRollsBack(pszSQL, ETextEncoding::BYTES, nStandard, n), abExpected[n])
                << n << " " << nStandard;
    EXPECT_TRUE(psql::bStatementRollsBack(pszSQL, ETextEncoding::BYTES, 1, -1));
}

}  // namespace
