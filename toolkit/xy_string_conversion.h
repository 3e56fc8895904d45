// Runtime-shared strings made from text of another form: wide text, UTF-8 and 8-bit text of a code
// page. A code page of -1 is the runtime's current code page (its locale service). Each helper
// answers a new string, empty when the source is empty or cannot be converted; callers that must
// tell the two apart use the conversions of CXYString, which answer a status.
#pragma once

#include "toolkit/xy_string.h"

CXYString<char> PCWSTR_To_UTF8(const wchar_t* psz);
CXYString<char> PCWSTR_N_To_UTF8(const wchar_t* psz, int n);
CXYString<char> PCWSTR_To_CAString(const wchar_t* psz, int nCodePage = -1, int nLen = -1);
CXYString<char> CWString_To_UTF8(const CXYString<wchar_t>& clSrc);
CXYString<wchar_t> UTF8_To_CWString(const char* psz);
CXYString<wchar_t> UTF8_To_CWString(const char* psz, int n);
CXYString<wchar_t> PCASTR_To_CWString(const char* psz, int nCodePage = -1, int nLen = -1);
CXYString<char> PCASTR_To_UTF8(const char* psz, int nCodePage = -1);
CXYString<char> PCASTR_N_To_UTF8(const char* psz, int n, int nCodePage = -1);
CXYString<char> UTF8_To_CAString(const char* psz, int nCodePage = -1);
CXYString<char> UTF8_To_CAString(const char* psz, int n, int nCodePage);
// 65001 shares the source's buffer; any other code page goes through wide text, carrying the
// highest-value marker.
CXYString<char> CAString_To_UTF8(const CXYString<char>& clSrc, int nCodePage = -1);
