/*
 * Translates between the numbering schemes used for text: charsets, code pages, Windows language
 * identifiers, nation numbers and product languages. Most functions are pure lookups in tables or
 * switches, each with its own answer for an unknown input, so callers must know which one they
 * get. The locale functions differ in that they change the C locale of the whole process. The two
 * PrepareConversion functions map a type to the code page stored in the conversion structure.
 */
#include "toolkit/code_page.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "toolkit/cstring_locale.h"

namespace {

// One pairing, read in both directions. Either search stops at the first match, so the order of
// rows matters where a number occurs twice.
struct STCharsetCodePage {
    int nCharset;
    int nCodePage;
};

// Code page 1252 answers charset 0 on the way back, hence ANSI first.
constexpr STCharsetCodePage gtabCharsetCodePage[] = {
    {0, 1252},   {255, 1252}, {128, 932},  {129, 949},  {130, 1361},    {134, 936},
    {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255},    {178, 1256},
    {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}, {65001, 65001},
};

}  // namespace

// An unknown charset gives 0, which ChangeLocale takes as failure.
DWORD dwGetCodePageFromCharset(int nCharset) {
    for (const STCharsetCodePage& st : gtabCharsetCodePage)
        if (st.nCharset == nCharset) return static_cast<DWORD>(st.nCodePage);
    return 0;
}

// Not a full inverse: charset 255 gives 1252, which comes back as 0. As 0 is a real charset, a
// miss answers -1.
int nGetCharsetFromCodePage(int nCodePage) {
    if (nCodePage == 0) return 127;
    for (const STCharsetCodePage& st : gtabCharsetCodePage)
        if (st.nCodePage == nCodePage) return st.nCharset;
    return -1;
}

// A Windows language identifier holds the primary language in its low 10 bits and the sublanguage
// above them. 2052 is 2 x 1024 + 4 and 1028 is 1 x 1024 + 4, the same primary language with two
// sublanguages; small results such as 17 carry sublanguage 0. An unlisted charset gives 0.
WORD wGetLanguageID(int nCharset) {
    switch (nCharset) {
        case 128:
            return 17;
        case 129:
        case 130:
            return 18;
        case 134:
            return 2052;
        case 136:
            return 1028;
        case 161:
            return 8;
        case 162:
            return 31;
        case 163:
            return 42;
        case 177:
            return 13;
        case 178:
            return 1;
        case 186:
            return 37;
        case 204:
            return 1049;
        case 222:
            return 30;
        case 238:
            return 21;
        default:
            return 0;
    }
}

// Undoes wGetLanguageID for the charsets listed there, except that 130 goes to 18 and returns as
// 129. Unlisted languages fall back to charset 0.
int nGetCharsetFromLanguage(unsigned short nLanguageId) {
    const int nPrimary = PRIMARYLANGID(nLanguageId);
    const int nSub = SUBLANGID(nLanguageId);
    switch (nPrimary) {
        case 1:
            return 178;
        case 2:
        case 25:
        case 34:
        case 35:
            return 204;
        case 4:
            // The sublanguage decides: 1028 has 1 and gives 136, while 2052 has 2 and gives 134,
            // as does a bare 4.
            return nSub == 1 ? 136 : 134;
        case 5:
        case 14:
        case 21:
        case 24:
        case 27:
        case 28:
        case 36:
        case 47:
            return 238;
        case 8:
            return 161;
        case 13:
            return 177;
        case 17:
            return 128;
        case 18:
            return 129;
        case 26:
            return nSub == 3 ? 204 : 238;
        case 30:
            return 222;
        case 31:
            return 162;
        case 37:
        case 38:
        case 39:
            return 186;
        case 42:
            return 163;
        case 43:
        case 55:
            return 65001;
        case 67:
            return nSub == 2 ? 204 : 238;
        default:
            return 0;
    }
}

int GetCharSetFromLanguageID(unsigned int nLanguageId) {
    // The cast keeps the low 16 bits, dropping the sort order that a Windows LCID carries above
    // them.
    return nGetCharsetFromLanguage(static_cast<unsigned short>(nLanguageId));
}

// Takes the two halves of a language identifier already split. An unknown primary language gives
// 0, where nLocaleVersNation answers -1.
int nLangueVersNation(int nPrimary, int nSub) {
    switch (nPrimary) {
        case 1:
            return 19;
        case 2:
            return 21;
        case 3:
            return 45;
        case 4:
            return nSub == 1 ? 22 : 23;
        case 5:
            return 18;
        case 6:
            return 6;
        case 7:
            return 1;
        case 8:
            return 27;
        case 9: {
            static constexpr int s_tabEnglish[] = {2, 3, 4, 3, 3, 30};
            // The range test comes before the table access; sublanguage 1 gives 2, 3 gives 4, 6
            // gives 30, and anything outside 1 to 6 gives 3.
            return nSub >= 1 && nSub <= 6 ? s_tabEnglish[nSub - 1] : 3;
        }
        case 10:
            return 7;
        case 11:
            return 8;
        case 12:
            return nSub == 3 ? 9 : 5;
        case 13:
            return 28;
        case 14:
            return 29;
        case 15:
            return 10;
        case 16:
            return 11;
        case 17:
            return 31;
        case 18:
            return 24;
        case 19:
            return 12;
        case 20:
            return 13;
        case 21:
            return 34;
        case 22:
            return nSub == 1 ? 15 : 14;
        case 24:
            return 35;
        case 25:
            return 16;
        case 26:
            return nSub == 2 || nSub == 3 ? 36 : 25;
        case 27:
            return 37;
        case 29:
            return 17;
        case 30:
            return 39;
        case 31:
            return 40;
        case 33:
            return 46;
        case 35:
            return 44;
        case 36:
            return 38;
        case 37:
            return 26;
        case 38:
            return 32;
        case 39:
            return 33;
        case 42:
            return 41;
        case 47:
            return 47;
        case 54:
            return 42;
        case 57:
            return 50;
        case 69:
            return 43;
        case 70:
            return 48;
        case 89:
            return 49;
        default:
            return 0;
    }
}

// Works from a locale name and mostly ignores the region: "en-US" gives 3, whereas
// nLangueVersNation(9, 1) gives 2. A null or empty name gives 0, an unknown one -1.
int nLocaleVersNation(const wchar_t* pszLocale) {
    if (pszLocale == nullptr || pszLocale[0] == 0) return 0;
    struct STPrefix {
        const wchar_t* pszPrefix;
        int nNation;
    };
    // In this order: "en-AU" is looked at before the other English locales.
    static constexpr STPrefix s_tabPrefix[] = {
        {L"fr", 5},  {L"en", 3},  {L"es", 7},  {L"de", 1},  {L"it", 11}, {L"ja", 31}, {L"pt", 14},
        {L"zh", 23}, {L"ar", 19}, {L"bg", 21}, {L"ko", 24}, {L"hr", 25}, {L"sh", 25}, {L"da", 6},
        {L"et", 26}, {L"fi", 8},  {L"el", 27}, {L"iw", 28}, {L"hu", 29}, {L"is", 10}, {L"lv", 32},
        {L"lt", 33}, {L"nl", 12}, {L"no", 13}, {L"pl", 34}, {L"ro", 35}, {L"ru", 16}, {L"sk", 37},
        {L"sl", 38}, {L"sv", 17}, {L"cs", 18}, {L"th", 39}, {L"tr", 40}, {L"vi", 41}, {L"be", 44},
        {L"mk", 47}, {L"af", 42}, {L"bn", 43}, {L"ca", 45}, {L"id", 46}, {L"pa", 48}, {L"sd", 49},
        {L"hi", 50},
    };
    for (const STPrefix& st : s_tabPrefix) {
        // Compares the start of the name only, and with case: "fr-CA" matches "fr", but "FR" does
        // not.
        if (wcsncmp(pszLocale, st.pszPrefix, wcslen(st.pszPrefix)) != 0) continue;
        // Only the "en" row has nation 3, so this exact comparison is made for English names
        // alone.
        if (st.nNation == 3 && wcscmp(pszLocale, L"en-AU") == 0) return 4;
        return st.nNation;
    }
    return -1;
}

// Any language other than 4 and 12 becomes English, so a trip through ELangueProduit_To_LANG turns
// 7 into 9.
_ELangueProduit LANG_To_ELangueProduit(unsigned int nPrimaryLanguage) {
    if (nPrimaryLanguage == 4) return ELANGUEPRODUIT_CHINOIS;
    if (nPrimaryLanguage == 12) return ELANGUEPRODUIT_FRANCAIS;
    return ELANGUEPRODUIT_ANGLAIS;
}

unsigned int ELangueProduit_To_LANG(_ELangueProduit eLangue) {
    switch (eLangue) {
        case ELANGUEPRODUIT_FRANCAIS:
            return 12;
        case ELANGUEPRODUIT_CHINOIS:
            return 4;
        default:
            return 9;
    }
}

// Any non-zero answer is a success, but with two meanings: 1 after the locale was changed, or the
// code page itself when the charset needs no change here. Charset 128 thus answers 932 and leaves
// the locale alone. An unknown charset or a name refused by setlocale gives 0.
int ChangeLocale(int nCharset) {
    const DWORD dwCodePage = dwGetCodePageFromCharset(nCharset);
    if (dwCodePage == 0) return 0;
    const char* pszName;
    switch (nCharset) {
        case 161:
            pszName = "greek_greece";
            break;
        case 162:
            pszName = "turkey_turkish";
            break;
        case 204:
            pszName = "russian_russia";
            break;
        case 177:
        case 178:
            pszName = "";
            break;
        default:
            return static_cast<int>(dwCodePage);
    }
    char szLocale[64];
    // For charset 161 this builds "greek_greece.1253".
    snprintf(szLocale, sizeof szLocale, "%s.%u", pszName, static_cast<unsigned>(dwCodePage));
    return setlocale(LC_ALL, szLocale) != nullptr ? 1 : 0;
}

const char* UnsetLocale(int nCategory) {
    // The returned text belongs to the C library, and a later setlocale call may overwrite it.
    return setlocale(nCategory, "C");
}

// Touches LC_CTYPE alone, so number formats stay as they were.
const char* SetLocaleUTF8() {
    static const char* const s_tabNames[] = {"",           "fr_FR.UTF-8", "fr_FR.utf8", "en_US.UTF-8",
                                             "en_US.utf8", "C.UTF-8"};
    for (const char* pszName : s_tabNames) {
        // A name that is accepted takes effect at once, even if it proves not to be UTF-8; it then
        // stays in force until a later candidate succeeds.
        const char* pszSet = setlocale(LC_CTYPE, pszName);
        if (pszSet == nullptr) continue;
        // Lower-casing by hand covers ASCII only and so does not depend on the locale just set.
        // "en_US.UTF-8" becomes "en_us.utf-8" and matches the second spelling; names are cut at 99
        // characters.
        char szLower[100];
        size_t i = 0;
        for (; pszSet[i] && i < sizeof szLower - 1; ++i) {
            const char c = pszSet[i];
            szLower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        szLower[i] = 0;
        if (strstr(szLower, "utf8") || strstr(szLower, "utf-8")) return pszSet;
    }
    // The answer is null if this last name is refused as well.
    return setlocale(LC_CTYPE, "C.utf8");
}

// Returns the type to use in place of nType. Types 18 and 110 change only with bDynamic; the six
// types from 121 to 131 also set the code page, and the flag when asked. Other types come back
// unchanged, with stConversion untouched.
unsigned int PrepareConversionAnsiUnicode(unsigned int nType, unsigned int& nFlags, STOCAW& stConversion,
                                          int bDynamic, int bFlag) {
    switch (nType) {
        case 18:
            return bDynamic ? 19 : 18;
        case 110:
            return bDynamic ? 16 : 110;
        case 121:
        case 122:
        case 126:
        case 127:
        case 130:
        case 131: {
            if (nType == 121 || nType == 122)
                stConversion.dwCodePage = 1252;
            else if (nType == 126 || nType == 127)
                stConversion.dwCodePage = 0;
            else
                stConversion.dwCodePage = static_cast<uint32_t>(STR_nGetCurrentCodePage());
            if (bFlag) nFlags |= 0x40;
            const bool bFixedType = nType == 121 || nType == 126 || nType == 130;
            // The condition groups as (bFixedType || bDynamic) ? 16 : 110. So 121 always gives 16,
            // while 122 gives 16 when dynamic and 110 otherwise.
            return bFixedType || bDynamic ? 16 : 110;
        }
        default:
            return nType;
    }
}

// Picks code pages for the same six types as PrepareConversionAnsiUnicode, so the two lists must
// change together. On 0 the structure is not written, and the caller must not rely on its code
// page.
int PrepareConversionUnicodeAnsi(unsigned short nType, STOCAW& stConversion) {
    switch (nType) {
        case 121:
        case 122:
            stConversion.dwCodePage = 1252;
            return 1;
        case 126:
        case 127:
            stConversion.dwCodePage = 0;
            return 1;
        case 130:
        case 131:
            stConversion.dwCodePage = static_cast<uint32_t>(STR_nGetCurrentCodePage());
            return 1;
        default:
            return 0;
    }
}
