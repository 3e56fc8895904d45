// Character sets, code pages, languages, locales and the runtime's nation numbers, and the process
// locale settings. Code pages are Windows numbers (65001 is UTF-8); character sets are the LOGFONT
// values the runtime describes its language with.
#pragma once

#include "interfaces/runtime_classes.h"
#include "platform/win32_types.h"

// The product languages of the runtime.
enum _ELangueProduit : int {
    ELANGUEPRODUIT_FRANCAIS = 0,
    ELANGUEPRODUIT_ANGLAIS = 1,
    ELANGUEPRODUIT_CHINOIS = 2,
};

// Code page of a character set; 0 for a character set not in the table.
DWORD dwGetCodePageFromCharset(int nCharset);
// Character set of a code page; 127 for code page 0, -1 for a code page not in the table.
int nGetCharsetFromCodePage(int nCodePage);
// A language identifier typical of a character set; 0 when none.
WORD wGetLanguageID(int nCharset);
// Character set of a language identifier (primary language in the low 10 bits).
int nGetCharsetFromLanguage(unsigned short nLanguageId);
int GetCharSetFromLanguageID(unsigned int nLanguageId);
// The runtime's nation number of a Windows language; 0 when it has none.
int nLangueVersNation(int nPrimaryLanguage, int nSubLanguage);
// The runtime's nation number of a locale name ("fr", "en-AU"...; prefixes are case-sensitive):
// 0 for a null or empty name, -1 for an unknown one.
int nLocaleVersNation(const wchar_t* pszLocale);
_ELangueProduit LANG_To_ELangueProduit(unsigned int nPrimaryLanguage);
unsigned int ELangueProduit_To_LANG(_ELangueProduit eLangue);

// Process locale (setlocale). ChangeLocale answers 0 for a character set without code page, 1 or 0
// (whether setlocale succeeded) for the character sets that need a locale of their own (Greek,
// Turkish, Russian, Hebrew, Arabic), and the code page for the others, whose locale is kept.
int ChangeLocale(int nCharset);
const char* UnsetLocale(int nCategory);
// Sets LC_CTYPE to a UTF-8 locale; the name set, or null when none could be set.
const char* SetLocaleUTF8();

// Conversion kinds of the runtime's 8-bit text types.
unsigned int PrepareConversionAnsiUnicode(unsigned int nType, unsigned int& nFlags, STOCAW& stConversion,
                                          int bDynamic, int bFlag);
int PrepareConversionUnicodeAnsi(unsigned short nType, STOCAW& stConversion);
