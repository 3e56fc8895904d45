/*
 * Builds the text libpq connects with, entry by entry, into a builder the caller owns and passes
 * to each call. The builder's current length is the only state between calls: it decides whether a
 * separating blank is written. Text values are scanned once for white space, then copied with
 * their escapes into a temporary string that is appended whole. Server options follow an escaping
 * rule of their own, and the encoding table stands apart from the builders.
 */
#include "postgresql/connection_string.h"

#include <cwchar>
#include <string>

namespace psql {

namespace {

bool __bEstBlanc(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

void __AddSeparateurEtCle(CTStringConcatAW* pclOut, const wchar_t* pszKey) {
    if (pclOut->nGetLongueur() > 0) pclOut->Add(L" ", 1);
    pclOut->Add(pszKey, static_cast<long>(wcslen(pszKey)));
    pclOut->Add(L"=", 1);
}

}  // namespace

int bFormatCnxParam(CTStringConcatAW* pclOut, const wchar_t* pszKey, const wchar_t* pszValue) {
    __AddSeparateurEtCle(pclOut, pszKey);
    // The quotes are needed: libpq skips blanks after the equals sign, so a bare "password=
    // host=x" would take "host=x" as the password.
    if (pszValue == nullptr || *pszValue == 0) {
        pclOut->Add(L"''", 2);
        return 1;
    }
    bool bBlanc = false;
    for (const wchar_t* p = pszValue; *p != 0; ++p) {
        if (__bEstBlanc(*p)) {
            bBlanc = true;
            break;
        }
    }
    // The escaped value is built whole first, so that it reaches the builder in one conversion.
    CTString clValeur;
    if (bBlanc) clValeur.Add(L'\'');
    for (const wchar_t* p = pszValue; *p != 0; ++p) {
        // Escaping applies with or without enclosing quotes, which are added outside this loop and
        // so stay bare. For example, a b'c becomes 'a b\'c' and a'b becomes a\'b.
        if (*p == L'\\' || *p == L'\'') clValeur.Add(L'\\');
        clValeur.Add(*p);
    }
    if (bBlanc) clValeur.Add(L'\'');
    pclOut->Add(clValeur);
    return 1;
}

int bFormatCnxParamBytes(CTStringConcatAW* pclOut, const wchar_t* pszKey, const char* pszValue, size_t nValue,
                         unsigned nCodePage) {
    __AddSeparateurEtCle(pclOut, pszKey);
    if (pszValue == nullptr || nValue == 0) {
        pclOut->Add(L"''", 2);
        return 1;
    }
    bool bBlanc = false;
    // The length rules here, not a terminator: a zero byte inside the value is copied like any
    // other.
    for (size_t i = 0; i < nValue && !bBlanc; ++i)
        bBlanc = __bEstBlanc(static_cast<unsigned char>(pszValue[i]));
    // libpq reads the string byte by byte: a backslash or quote byte is escaped whatever character
    // it belongs to, and read back as the same byte.
    std::string sValeur;
    sValeur.reserve(nValue + 8);
    if (bBlanc) sValeur += '\'';
    for (size_t i = 0; i < nValue; ++i) {
        // In code page 932 the character 0x95 0x5C ends in a backslash byte, so it is written 0x95
        // 0x5C 0x5C.
        if (pszValue[i] == '\\' || pszValue[i] == '\'') sValeur += '\\';
        sValeur += pszValue[i];
    }
    if (bBlanc) sValeur += '\'';
    pclOut->Add(sValeur.data(), static_cast<long>(sValeur.size()), nCodePage);
    return 1;
}

void AddServerSetting(CTStringConcatAW* pclOptions, const char* pszName, const char* pszValue) {
    std::string s = pclOptions->nGetLongueur() > 0 ? " -c " : "-c ";
    s += pszName;
    s += '=';
    for (const char* p = pszValue; *p != 0; ++p) {
        if (*p == '\\' || __bEstBlanc(static_cast<unsigned char>(*p))) s += '\\';
        s += *p;
    }
    pclOptions->Add(s.data(), static_cast<long>(s.size()), static_cast<unsigned>(-1));
}

int bFormatCnxParam(CTStringConcatAW* pclOut, const wchar_t* pszKey, int nValue) {
    __AddSeparateurEtCle(pclOut, pszKey);
    // Decimal digits and a minus sign need neither quotes nor escapes.
    pclOut->AddNumber(nValue, 0);
    return 1;
}

const wchar_t* pszGetClientEncodingFromLocale(unsigned nCodePage) {
    switch (nCodePage) {
        case 874:
            return L"WIN874";
        case 932:
            return L"SJIS";
        case 936:
            return L"GBK";
        case 949:
            return L"UHC";
        case 950:
            return L"EUC_TW";
        case 1250:
            return L"WIN1250";
        case 1251:
            return L"KOI8";
        case 1253:
            return L"WIN1253";
        case 1254:
            return L"WIN1254";
        case 1255:
            return L"WIN1255";
        case 1256:
            return L"WIN1256";
        case 1257:
            return L"WIN1257";
        case 1258:
            return L"WIN1258";
        case 1361:
            return L"JOHAB";
        case 65001:
            return L"UTF8";
        // 1252 has no case of its own and lands here too, so the result is never null. The names
        // are literals, which the caller must not free.
        default:
            return L"WIN1252";
    }
}

}  // namespace psql
