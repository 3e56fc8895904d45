// The runtime's 8-bit text in a Windows code page, both ways: 1252 (and 0) by the code page's own
// table, 65001 as UTF-8, the others through iconv. Characters a code page lacks are skipped when
// reading and become '?' when writing.
#pragma once

#include <string>

namespace tavrin {

// nLen -1: up to the terminator.
std::u32string sDepuisCodePage(int nCodePage, const char* psz, int nLen);
std::string sVersCodePage(int nCodePage, const std::u32string& s);

}  // namespace tavrin
