// The libpq connection string of a PostgreSQL connection, and the client-encoding name that goes
// with a code page. Both depend on nothing but their arguments, so that the connection's open and
// its tests share them.
#pragma once

#include <cstddef>

#include "toolkit/string_concat_aw.h"

namespace psql {

// Appends one "key=value" entry to a libpq connection string, after one blank when the string is
// not empty. An empty or null value is written ''; otherwise backslashes and single quotes are
// escaped with a backslash, and a value holding white space is enclosed in single quotes, as
// libpq's connection-string syntax reads them back. Always 1.
int bFormatCnxParam(CTStringConcatAW* pclOut, const wchar_t* pszKey, const wchar_t* pszValue);
// The same with a number written in decimal.
int bFormatCnxParam(CTStringConcatAW* pclOut, const wchar_t* pszKey, int nValue);

// The same with a value of 8-bit text already in the connection string's code page (bytes the
// client library's environment gave, for one), escaped and quoted byte for byte as libpq reads them.
int bFormatCnxParamBytes(CTStringConcatAW* pclOut, const wchar_t* pszKey, const char* pszValue, size_t nValue,
                         unsigned nCodePage);

// Appends "-c name=value" to the server options a session starts with (libpq's "options"), after one
// blank when they are not empty. The server splits the options at white space: each white space
// and backslash of the value is preceded by a backslash.
void AddServerSetting(CTStringConcatAW* pclOptions, const char* pszName, const char* pszValue);

// The PostgreSQL client-encoding name of a Windows code page ("WIN1252" for any code page the
// table does not know).
const wchar_t* pszGetClientEncodingFromLocale(unsigned nCodePage);

}  // namespace psql
