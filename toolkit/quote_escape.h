// Adding and removing escape characters in texts: quotes doubled inside SQL literals, the LIKE
// wildcards "%" and "_" protected by an escape character, protections removed again, escaped
// wildcards rewritten into other notations. Every function exists for 8-bit and for wide texts with
// the same behaviour.
//
// Escape switches (non-zero = on):
//   f1  a quote is preceded by cQuoteEscape
//   f2  a backslash that is not the escape character is doubled
//   f3  an escape character is doubled (four for two with f8; three in front of an escaped
//       wildcard with f6/f7)
//   f4  a "%" gets an escape character in front (also inside an escaped "%" with f6)
//   f5  a "_" gets an escape character in front (also inside an escaped "_" with f7)
//   f6  an escaped "%" is rewritten with f3/f4 applied; without it, it is copied
//   f7  an escaped "_" is rewritten with f3/f5 applied; without it, it is copied
//   f8  with f3, two escape characters in a row become four
#pragma once

#include <cstddef>

// Writes the escaped copy of pszSource into pszDest, terminated, and answers its length. pszDest
// must hold 2 x length + 1 characters. A null source is an empty text.
size_t Escape(const char* pszSource, char* pszDest, int f1, int f2, int f3, int f4, int f5, int f6, int f7,
              int f8, char cQuoteEscape, char cEscape);
size_t Escape(const wchar_t* pszSource, wchar_t* pszDest, int f1, int f2, int f3, int f4, int f5, int f6,
              int f7, int f8, wchar_t cQuoteEscape, wchar_t cEscape);

// The same, answered as a new text of exactly its size from the C allocator (the caller frees it
// with free); null when memory runs out.
char* pszEscape(const char* pszSource, int f1, int f2, int f3, int f4, int f5, int f6, int f7, int f8,
                char cQuoteEscape, char cEscape);
wchar_t* pszEscape(const wchar_t* pszSource, int f1, int f2, int f3, int f4, int f5, int f6, int f7, int f8,
                   wchar_t cQuoteEscape, wchar_t cEscape);

// In place, from the end towards the start: a quote preceded by a quote (or, with bBackslashToo, by
// a backslash) loses that preceding character, so "''" and "\'" become "'".
void PurgeQuote(char* pszTexte, int bBackslashToo);
void PurgeQuote(wchar_t* pszTexte, int bBackslashToo);
// The same for doubled double quotes.
void PurgeDoubleQuote(char* pszTexte);
void PurgeDoubleQuote(wchar_t* pszTexte);

// In place: an escape character in front of another escape character, "%" or "_" is removed; the
// character it protected is kept as it is.
void PurgeEscape(char* pszTexte, char cEscape);
void PurgeEscape(wchar_t* pszTexte, wchar_t cEscape);

// In place: each pair of consecutive escape characters becomes one, from left to right.
void PurgeEscapeEscape(char* pszTexte, char cEscape);
void PurgeEscapeEscape(wchar_t* pszTexte, wchar_t cEscape);

// PurgeEscapeEscape with the backslash, then PurgeQuote with the backslash case.
void PurgeEscapeBackSlash(char* pszTexte);
void PurgeEscapeBackSlash(wchar_t* pszTexte);

// Writes into pszDest a copy of pszSource in which an escaped "%" becomes
// pszPercentBefore + pszPercent + pszPercentAfter, an escaped "_" likewise with the underscore
// texts, and two escape characters become one; answers the length written. Null replacement texts
// are empty. pszDest must hold the result: length x (sum of the six replacement lengths, at least 1)
// + 1 characters always suffices.
size_t ChangeEscape(const char* pszSource, char* pszDest, const char* pszPercent,
                    const char* pszPercentBefore, const char* pszPercentAfter, const char* pszUnderscore,
                    const char* pszUnderscoreBefore, const char* pszUnderscoreAfter, char cEscape);
size_t ChangeEscape(const wchar_t* pszSource, wchar_t* pszDest, const wchar_t* pszPercent,
                    const wchar_t* pszPercentBefore, const wchar_t* pszPercentAfter,
                    const wchar_t* pszUnderscore, const wchar_t* pszUnderscoreBefore,
                    const wchar_t* pszUnderscoreAfter, wchar_t cEscape);

// The same, answered as a new text of exactly its size from the C allocator; null when memory runs
// out.
char* pszChangeEscape(const char* pszSource, const char* pszPercent, const char* pszPercentBefore,
                      const char* pszPercentAfter, const char* pszUnderscore, const char* pszUnderscoreBefore,
                      const char* pszUnderscoreAfter, char cEscape);
wchar_t* pszChangeEscape(const wchar_t* pszSource, const wchar_t* pszPercent, const wchar_t* pszPercentBefore,
                         const wchar_t* pszPercentAfter, const wchar_t* pszUnderscore,
                         const wchar_t* pszUnderscoreBefore, const wchar_t* pszUnderscoreAfter,
                         wchar_t cEscape);
