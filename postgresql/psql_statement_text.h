// SQL texts read as the server's lexer splits them into statements, before they are sent: quoted
// texts (with or without backslash escapes), quoted names, dollar-quoted bodies and comments hide
// what they hold, and a ';' outside them ends a statement. The text is 8-bit text of the
// connection's code page, where the second byte of a double-byte character may look like a
// backslash or a letter.
#pragma once

namespace psql {

// Whether a text of several statements holds a COPY that streams through the client: a statement
// whose first word is COPY and that names STDIN or STDOUT. The server runs the statements after
// such a COPY whatever becomes of it, while the driver refuses the COPY and answers 0: such a text
// is refused whole before it is sent. bBackslashEscapes: plain quoted texts take backslash
// escapes (the server's standard_conforming_strings is off).
bool bCopyAmongSeveralStatements(const char* pszSQL, int nCodePage, bool bBackslashEscapes);

// At the "/*" of a comment: past its end (comments nest); null when the text ends inside it.
const char* pszAfterComment(const char* p, int nCodePage);

}  // namespace psql
