// Message texts in the forms of the system's message formatting, which is FormatMessage on Windows.
#pragma once

#include <cwctype>
#include <string>

namespace pgntest {

// A message's inserts: the POSIX "%1$s" of the Linux build is "%1!s!" on Windows.
inline std::wstring sMessage(const wchar_t* psz) {
#ifdef _WIN32
    std::wstring s;
    for (const wchar_t* p = psz; *p != 0; ++p) {
        s += *p;
        if (*p != L'%') continue;
        if (p[1] == L'%') {
            s += *++p;
            continue;
        }
        const wchar_t* pFin = p + 1;
        while (iswdigit(*pFin)) ++pFin;
        if (pFin == p + 1 || *pFin != L'$') continue;
        s.append(p + 1, pFin);
        s += L'!';
        const wchar_t* pConversion = pFin + 1;
        while (*pConversion != 0 && !iswalpha(*pConversion)) ++pConversion;
        while (*pConversion == L'l' || *pConversion == L'h') ++pConversion;
        if (*pConversion != 0) ++pConversion;
        std::wstring sConversion(pFin + 1, pConversion);
        // 64-bit integers are written the Windows way there.
        if (sConversion == L"lld") sConversion = L"I64d";
        if (sConversion == L"llu") sConversion = L"I64u";
        s += sConversion;
        s += L'!';
        p = pConversion - 1;
    }
    return s;
#else
    return psz;
#endif
}

// A formatted message as the system's message formatting gives it: its line breaks are "\r\n" on
// Windows.
inline std::wstring sFormatted(const wchar_t* psz) {
    std::wstring s;
    for (const wchar_t* p = psz; *p != 0; ++p) {
#ifdef _WIN32
        if (*p == L'\n' && (p == psz || p[-1] != L'\r')) s += L'\r';
#endif
        s += *p;
    }
    return s;
}

}  // namespace pgntest
