// SQL texts read as the server's lexer splits them into statements, before they are sent: quoted
// texts (with or without backslash escapes, continued on a later line), quoted names,
// dollar-quoted bodies and comments hide what they hold, and a ';' outside them ends a statement.
// The text is 8-bit text of the session's client encoding, read by that encoding's characters: in
// some encodings the second byte of a double-byte character looks like a backslash or a letter.
#pragma once

#include <cstdint>

namespace psql {

// How the server steps over the characters of a client encoding. Only the encodings whose
// characters may end in an ASCII byte need their own reading; in every other one each byte of a
// character past its first is 0x80 or above, and bytes read as the server's lexer reads them.
enum class ETextEncoding : uint8_t {
    BYTES,
    SJIS,       // 0xA1 to 0xDF alone, any other byte of 0x80 and above leads two
    TWO_BYTES,  // any byte of 0x80 and above leads two (BIG5, GBK, UHC)
    GB18030,    // ... or four when the second is a digit
    JOHAB,      // as EUC: 0x8E leads two, 0x8F three, any other of 0x80 and above two
};

// The reading of a client encoding by the name the server reports (client_encoding), or, when it
// reports none, by the name the driver gives the code page.
ETextEncoding eTextEncodingNamed(const char* pszName);
ETextEncoding eTextEncodingOfCodePage(int nCodePage);

// What the server would run of a text.
struct STStatementsRead {
    // More than one statement (empty ones between ';' aside).
    bool bSeveral = false;
    // Several, and one of them a COPY that streams through the client: a statement whose first word
    // is COPY and that names STDIN or STDOUT. The server runs the statements after such a COPY
    // whatever becomes of it, while the driver refuses the COPY and answers 0: such a text is refused
    // whole before it is sent.
    bool bCopyAmongSeveral = false;
};

// nStandardStrings: the server's standard_conforming_strings, 1 on (a backslash is an ordinary
// character of a plain quoted text), 0 off (it escapes there too), -1 unknown: then a text is
// several statements, or a COPY among several, when it is under either reading.
STStatementsRead stReadStatements(const char* pszSQL, ETextEncoding eEncoding, int nStandardStrings);

// Whether a statement of the text asks for a rollback: the statement of that number (from 0, empty ones
// aside, as the server answers each statement; -1 the last) begins with the word ROLLBACK or ABORT. A word
// inside a comment, a quoted text or a quoted name is none, nor is one further in the statement.
// nStandardStrings as above; -1 answers true only where both readings do.
bool bStatementRollsBack(const char* pszSQL, ETextEncoding eEncoding, int nStandardStrings,
                         int nStatement = -1);

}  // namespace psql
