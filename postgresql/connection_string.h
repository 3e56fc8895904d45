// The libpq connection string of a PostgreSQL connection, and the client-encoding name that goes
// with a code page. Both depend on nothing but their arguments, so that the connection's open and
// its tests share them.
#pragma once

#include "toolkit/string_concat_aw.h"

namespace psql {

// Appends one "key=value" entry to a libpq connection string, after one blank when the string is
// not empty. An empty or null value is written ''; otherwise backslashes and single quotes are
// escaped with a backslash, and a value holding white space is enclosed in single quotes, as
// libpq's connection-string syntax reads them back. Always 1.
int bFormatCnxParam(CTStringConcatAW* pclOut, const wchar_t* pszKey, const wchar_t* pszValue);
// The same with a number written in decimal.
int bFormatCnxParam(CTStringConcatAW* pclOut, const wchar_t* pszKey, int nValue);

// The PostgreSQL client-encoding name of a Windows code page ("WIN1252" for any code page the
// table does not know).
const wchar_t* pszGetClientEncodingFromLocale(unsigned nCodePage);

}  // namespace psql
