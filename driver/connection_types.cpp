// SQL column types of items, type names read back from the server, and default-value texts.
#include <cwchar>
#include <cwctype>
#include <initializer_list>
#include <new>

#include <vector>

#include "driver/connection_description.h"
#include "driver/driver.h"
#include "driver/item_description.h"
#include "driver/map_convert_type.h"
#include "driver/na_error.h"
#include "interfaces/INAItemDescription.h"
#include "statement/convert_variant.h"
#include "statement/item_type.h"
#include "toolkit/quote_escape.h"
#include "values/any.h"

// --- Column types ----------------------------------------------------------------------------------

int CNAConnectionDescription::bGetMatchingSQLType(CNAError* pclError, INAItemDescription* piItem,
                                                  CXYString<wchar_t>* pclOut) {
    // A null item is refused without raising an error; only the Unicode refusal and the memory
    // failure below fill pclError.
    if (piItem == nullptr) return 0;
    // Unicode text cannot go to a connection whose m_bUnicode is off. The check comes before the
    // map is made, so a refused item never causes the conversion map to be built.
    if (bIsTextUnicode(piItem->eNAGetItemType()) && !m_bUnicode) {
        const wchar_t* pszBase = pszGetDefaultDataBaseEx();
        const wchar_t* pszServeur = pszGetDataBase();
        CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, 1, 11, this, piItem->pszGetSourceName(),
                               piItem->pszGetName(), 46u, pszBase ? pszBase : L"",
                               pszServeur ? pszServeur : L"");
        return 0;
    }
    // The conversion map is made on the first request and kept in the member for later calls. The
    // connection takes its own reference, and the member is set before _InitKQ2NativeType runs,
    // since that call is given no map as argument.
    if (m_pclMapConvertType == nullptr) {
        auto* pclMap = new (std::nothrow) CNAMapConvertType();
        if (pclMap == nullptr) {
            _SetErrorNoMemory(pclError);
            return 0;
        }
        pclMap->AddRef();
        m_pclMapConvertType = pclMap;
        pclMap->_Init();
        _InitKQ2NativeType();
    }
    return m_pclMapConvertType->bFormat(piItem, pclOut);
}

// --- Date and time conditions ----------------------------------------------------------------------

int CNAConnectionDescription::bConvertExpressionToString(CNAError* /*pclError*/, CTStringConcatAW* pclOut,
                                                         const wchar_t* pszExpression,
                                                         INAItemDescription* piItem,
                                                         INAItemDescription* /*piOther*/) {
    // Returns 1 or 0 as the date and time helpers answer. For other types the expression is still
    // copied to pclOut but the answer is 0, so a caller can tell plain text from a converted
    // expression.
    if (pclOut == nullptr) return 0;
    if (pszExpression == nullptr) pszExpression = L"";
    // Without an item the type is NA_IT_EMPTY, which takes the default branch and copies the
    // expression unchanged.
    const eNA_ITEMTYPE eType = piItem ? piItem->eNAGetItemType() : NA_IT_EMPTY;
    const int nTaille = piItem ? piItem->nGetItemSize() : 0;
    switch (eType) {
        case NA_IT_DATE8:
            return _bConvertToString_Date8(pclOut, pszExpression);
        case NA_IT_DATETIME:
            return _bConvertToString_DateTime(pclOut, pszExpression);
        case NA_IT_HEURE:
            // The size counts the digits and the terminator.
            if (nTaille == 5) return _bConvertToString_Heure4(pclOut, pszExpression);
            // The helpers take the digit count, so the terminator is subtracted: size 7 gives 6
            // digits here, and size 9 gives 8 digits in the next test. A size outside 5 to 10
            // falls through to the plain copy.
            if (nTaille == 6 || nTaille == 7)
                return _bConvertToString_Heure6(pclOut, pszExpression, nTaille - 1);
            if (nTaille >= 8 && nTaille <= 10)
                return _bConvertToString_Heure9(pclOut, pszExpression, nTaille - 1);
            break;
        default:
            break;
    }
    // The output is emptied first, so earlier content of pclOut does not end up in front of the
    // expression.
    pclOut->Vide();
    pclOut->Add(pszExpression, static_cast<long>(wcslen(pszExpression)));
    return 0;
}

// --- Type names ------------------------------------------------------------------------------------

namespace {

bool __bEspace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Uppercases one character at a time, so the copy has the same length as the source and positions
// found in one hold in the other. Null gives an empty string.
CTString __clMajuscules(const wchar_t* psz) {
    CTString cl;
    if (psz == nullptr) return cl;
    const size_t n = wcslen(psz);
    cl.Set(psz, static_cast<unsigned long>(n));
    for (size_t i = 0; i < n; ++i)
        cl.SetChar(static_cast<long>(i), static_cast<wchar_t>(towupper(static_cast<wint_t>(psz[i]))));
    return cl;
}

// A prefix test, not a whole-word test: "INTEGER" also starts with "INT". Callers therefore depend
// on the order in which they try their words.
bool __bCommencePar(const wchar_t* psz, const wchar_t* pszMot) {
    return wcsncmp(psz, pszMot, wcslen(pszMot)) == 0;
}

// The first of the words the text starts with, or null.
const wchar_t* __pszMotInitial(const wchar_t* psz, std::initializer_list<const wchar_t*> lstMots) {
    // The first match in list order wins, so a longer word must stand before its own prefix when
    // the caller uses the length of the answer, as with "DECIMAL" and "DEC".
    for (const wchar_t* pszMot : lstMots)
        if (__bCommencePar(psz, pszMot)) return pszMot;
    return nullptr;
}

// The two numbers of "(p, s)" after the keyword; -1 for each one missing.
void __LitPrecisionEchelle(const wchar_t* psz, int* pnPrecision, int* pnEchelle) {
    *pnPrecision = -1;
    *pnEchelle = -1;
    while (__bEspace(*psz)) ++psz;
    // Text without a parenthesis right after the keyword leaves both results at -1.
    if (*psz != L'(') return;
    ++psz;
    wchar_t* pszFin = nullptr;
    const long n1 = wcstol(psz, &pszFin, 10);
    // wcstol leaves the end pointer at the start when it finds no number, which tells a missing
    // number from a real 0.
    if (pszFin == psz) return;
    *pnPrecision = static_cast<int>(n1);
    psz = pszFin;
    while (__bEspace(*psz)) ++psz;
    // "(10)" ends here with precision 10 and scale -1; "(10, 2)" goes on and gives 10 and 2.
    if (*psz != L',') return;
    ++psz;
    const long n2 = wcstol(psz, &pszFin, 10);
    if (pszFin != psz) *pnEchelle = static_cast<int>(n2);
}

}  // namespace

// Reads the length out of "KEYWORD(n)". Whatever does not have that form, including a missing
// keyword or null argument, gives 1: "VARCHAR(20)" gives 20, a bare "VARCHAR" gives 1.
int CNAConnectionDescription::_nGetSizeInTypeDecl(const wchar_t* pszTypeName, const wchar_t* pszKeyword) {
    if (pszTypeName == nullptr || pszKeyword == nullptr) return 1;
    // Both texts are uppercased, so the keyword is found whatever the case of either argument.
    const CTString clType = __clMajuscules(pszTypeName);
    const CTString clMot = __clMajuscules(pszKeyword);
    const int nPos = clType.nPos(clMot.pszGet());
    if (nPos < 0) return 1;
    const wchar_t* psz = clType.pszGet() + nPos + clMot.nTaille();
    while (__bEspace(*psz)) ++psz;
    if (*psz != L'(') return 1;
    ++psz;
    while (__bEspace(*psz)) ++psz;
    if (!iswdigit(static_cast<wint_t>(*psz))) return 1;
    long n = 0;
    while (iswdigit(static_cast<wint_t>(*psz))) {
        // Digits stop being added once n has nine of them, so n stays at most 999999999 and fits
        // an int. The remaining digits are still skipped to reach the closing parenthesis.
        if (n < 100000000) n = n * 10 + (*psz - L'0');
        ++psz;
    }
    while (__bEspace(*psz)) ++psz;
    // A single number is accepted: "(10,2)" stops on the comma and gives 1.
    return *psz == L')' ? static_cast<int>(n) : 1;
}

// Maps a server type name to an item type, size, precision and scale by testing prefixes from top
// to bottom. The order of the branches matters: "DATETIME" is tested before "DATE", "TIMESTAMP"
// before "TIME", "CHARACTER" before "CHAR". A name no branch knows stays memo text of size 8, and
// the answer is 1 in all cases.
int CNAConnectionDescription::bSQLTypeNameToNAType(CNAError* /*pclError*/, eNA_ITEMTYPE* peType,
                                                   unsigned int* pnSize, unsigned int* pnPrecision,
                                                   unsigned int* pnScale, const wchar_t* pszTypeName,
                                                   const wchar_t* pszCharset) {
    const CTString clNom = __clMajuscules(pszTypeName);
    const wchar_t* psz = clNom.pszGet();
    bool bNonSigne = false;
    // A leading "UNSIGNED" is cut off so that the prefix tests see the type itself: "UNSIGNED BIG
    // INT" is matched as "BIG INT" and becomes NA_IT_UI8.
    if (__bCommencePar(psz, L"UNSIGNED") && __bEspace(psz[8])) {
        bNonSigne = true;
        psz += 8;
        while (__bEspace(*psz)) ++psz;
    }
    // Elsewhere "UNSIGNED" counts only as a separate word, with a space before it and a space or
    // the end after it, as in "INT(10) UNSIGNED".
    for (const wchar_t* p = wcsstr(psz, L"UNSIGNED"); p && !bNonSigne; p = wcsstr(p + 1, L"UNSIGNED"))
        bNonSigne = p > psz && __bEspace(p[-1]) && (p[8] == 0 || __bEspace(p[8]));

    eNA_ITEMTYPE eType = NA_IT_MEMOTEXTE;
    int64_t nTaille = 8;
    unsigned nPrecision = 0, nEchelle = 0;
    const wchar_t* pszMot = nullptr;
    if (__bCommencePar(psz, L"YEAR")) {
        eType = NA_IT_DATE8;
        nTaille = 9;
    } else if ((pszMot = __pszMotInitial(psz, {L"VARCHAR", L"VARYING CHARACTER", L"CHARACTER"}))) {
        eType = NA_IT_TEXTE;
        // Text sizes include the terminator: "VARCHAR(20)" gives 21. The sum is made in 64 bits
        // and checked against the limit further down.
        nTaille = int64_t{_nGetSizeInTypeDecl(psz, pszMot)} + 1;
    } else if ((pszMot = __pszMotInitial(psz, {L"NCHAR", L"NATIVE CHARACTER", L"NVARCHAR"}))) {
        eType = NA_IT_UNICODE;
        // Two bytes per character plus a two-byte terminator: "NVARCHAR(20)" gives 42.
        nTaille = 2 * int64_t{_nGetSizeInTypeDecl(psz, pszMot)} + 2;
    } else if (__pszMotInitial(
                   psz, {L"TINYTEXT", L"TEXT", L"CLOB", L"SET", L"MEDIUMTEXT", L"LONGTEXT", L"ENUM"})) {
        eType = NA_IT_MEMOTEXTE;
    } else if (__bCommencePar(psz, L"TINYINT")) {
        eType = bNonSigne ? NA_IT_UI1 : NA_IT_I1;
        nTaille = 1;
    } else if (__pszMotInitial(psz, {L"TINYBLOB", L"MEDIUMBLOB", L"LONGBLOB", L"BLOB"})) {
        eType = NA_IT_MEMOBINAIRE;
    } else if (__pszMotInitial(psz, {L"TIMESTAMP", L"DATETIME"})) {
        eType = NA_IT_DATETIME;
    } else if (__bCommencePar(psz, L"TIME")) {
        eType = NA_IT_HEURE;
        nTaille = 6;
    } else if (__bCommencePar(psz, L"NTEXT")) {
        eType = NA_IT_MEMOUNICODE;
    } else if (__pszMotInitial(psz, {L"SMALLINT", L"INT2"})) {
        eType = bNonSigne ? NA_IT_UI2 : NA_IT_I2;
        nTaille = 2;
    } else if (__bCommencePar(psz, L"REAL")) {
        // REAL is the one type here whose width depends on the data source: 8 bytes for data
        // source 13, 4 bytes for the others.
        eType = m_eDataSource == 13 ? NA_IT_R8 : NA_IT_R4;
        nTaille = m_eDataSource == 13 ? 8 : 4;
    } else if (__pszMotInitial(psz, {L"MEDIUMINT", L"INTEGER", L"INT"}) && !__bCommencePar(psz, L"INT8")) {
        // "INT8" starts with "INT" too but is the 8-byte integer of the rule further down.
        eType = bNonSigne ? NA_IT_UI4 : NA_IT_I4;
        nTaille = 4;
    } else if (__bCommencePar(psz, L"FLOAT")) {
        eType = NA_IT_R4;
        nTaille = 4;
    } else if (__bCommencePar(psz, L"DOUBLE")) {
        eType = NA_IT_R8;
        // "DECIMAL" stands before "DEC" because the length of the matched word decides where the
        // parenthesis is looked for; with "DEC" first, the reading would start at "IMAL(10,2)" and
        // find no numbers.
        nTaille = 8;
    } else if ((pszMot = __pszMotInitial(psz, {L"DECIMAL", L"DEC", L"NUMERIC"}))) {
        int nP = -1, nS = -1;
        __LitPrecisionEchelle(psz + wcslen(pszMot), &nP, &nS);
        if (nP < 0) nP = 0;
        if (nS < 0) nS = 0;
        unsigned nT = 8;
        // The function takes digits before and after the point: "DECIMAL(10,2)" passes 8 and 2.
        // Missing numbers were set to 0 above, so a bare "DECIMAL" passes 0 and 0.
        CNAItemDescription::s_GetTypeFromFormat(nP - nS, nS, &eType, &nT);
        nTaille = nT;
        nPrecision = static_cast<unsigned>(nP);
        nEchelle = static_cast<unsigned>(nS);
    } else if (__bCommencePar(psz, L"DATE")) {
        eType = NA_IT_DATE8;
        nTaille = 9;
    } else if (__bCommencePar(psz, L"CHAR")) {
        const int nLongueur = _nGetSizeInTypeDecl(psz, L"CHAR");
        const wchar_t* pszApres = psz + 4;
        while (__bEspace(*pszApres)) ++pszApres;
        // The length alone cannot separate "CHAR" from "CHAR(1)", as both give 1. The parenthesis
        // does: "CHAR(1)" is text of size 2, "CHAR" a single character of size 1.
        if (*pszApres == L'(') {
            eType = NA_IT_TEXTE;
            nTaille = int64_t{nLongueur} + 1;
        } else {
            eType = NA_IT_CHAR;
            nTaille = 1;
        }
    } else if (__pszMotInitial(psz, {L"BOOL", L"BIT"})) {
        eType = NA_IT_I1;
        nTaille = 1;
    } else if (__pszMotInitial(psz, {L"BIGINT", L"BIG INT", L"INT8"})) {
        eType = bNonSigne ? NA_IT_UI8 : NA_IT_I8;
        nTaille = 8;
    } else if ((pszMot = __pszMotInitial(psz, {L"VARBINARY", L"BINARY"}))) {
        eType = NA_IT_BINAIRE;
        nTaille = int64_t{_nGetSizeInTypeDecl(psz, pszMot)} + 2;
    }

    // The character set widens plain text to Unicode. Doubling also covers the terminator:
    // "VARCHAR(20)" goes from 21 to 42, the same as "NVARCHAR(20)". It must come before the limit
    // test, which judges the final size.
    if (pszCharset != nullptr) {
        const CTString clJeu = __clMajuscules(pszCharset);
        if (clJeu.bCommencePar(L"UCS2") || clJeu.bCommencePar(L"UTF8")) {
            if (eType == NA_IT_TEXTE) {
                eType = NA_IT_UNICODE;
                nTaille *= 2;
            } else if (eType == NA_IT_MEMOTEXTE) {
                eType = NA_IT_MEMOUNICODE;
            }
        }
    }
    // A size above 65535 turns the column into the matching memo type of size 8. "VARCHAR(65534)"
    // gives 65535 and stays text; "VARCHAR(65535)" gives 65536 and becomes a memo. With a UTF8 set
    // the change already comes at 32767 characters.
    if (nTaille > 65535) {
        if (eType == NA_IT_BINAIRE || eType == NA_IT_UNICODE || eType == NA_IT_TEXTE) {
            eType = eType == NA_IT_BINAIRE   ? NA_IT_MEMOBINAIRE
                    : eType == NA_IT_UNICODE ? NA_IT_MEMOUNICODE
                                             : NA_IT_MEMOTEXTE;
            nTaille = 8;
        }
    }
    if (peType) *peType = eType;
    if (pnSize) *pnSize = static_cast<unsigned>(nTaille);
    if (pnPrecision) *pnPrecision = nPrecision;
    if (pnScale) *pnScale = nEchelle;
    return 1;
}

// Turns a default read from the server into a value of the item's type. It returns 0 when there is
// no output, no converter or the conversion fails, and 1 for NULL and empty defaults.
int CNAConnectionDescription::bConvertStringToDefaultValue(CAny* pclValue, const wchar_t* pszText,
                                                           CNAItemDescription* pclItem, CNAError* pclError) {
    if (pclValue == nullptr) return 0;
    const uint16_t nType = pclItem ? ConverteItemToVGType(pclItem) : 0;
    // The type is set before any early return, so NULL and empty results are typed as well.
    pclValue->SetType(nType, 0);
    // An empty text means NULL for data source 1; for the others it returns just below with the
    // typed value not set to NULL. The word NULL is recognised in any case, but not when quoted,
    // because the quotes are still there at this point.
    if (pszText == nullptr || (pszText[0] == 0 && m_eDataSource == 1) ||
        __clMajuscules(pszText).bEstEgal(L"NULL")) {
        pclValue->SetNull();
        return 1;
    }
    if (pszText[0] == 0) return 1;

    CNAConvertVariant* pclVariant = CNADriver::s_pclDriver ? CNADriver::s_pclDriver->pclGetNewVariant_NV_Any(
                                                                 pclError, this, nullptr, nType)
                                                           : nullptr;
    if (pclVariant == nullptr) return 0;
    pclVariant->AddRef();
    pclVariant->SetItemDesc(pclItem, pclItem);
    // A quoted default is a text literal of the server: its inside without the escapes.
    CTString clTexte(pszText);
    const long nLongueur = clTexte.nTaille();
    if (nLongueur >= 2 && pszText[0] == L'\'' && pszText[nLongueur - 1] == L'\'') {
        clTexte.Set(pszText + 1, static_cast<unsigned long>(nLongueur - 2));
        if (clTexte.nTaille() != 0) {
            // The escapes are removed in place, which needs a writable buffer; the + 1 copies the
            // terminator too.
            std::vector<wchar_t> clTampon(clTexte.pszGet(), clTexte.pszGet() + clTexte.nTaille() + 1);
            PurgeEscapeBackSlash(clTampon.data());
            clTexte.Set(clTampon.data());
        }
    }
    // The value is read back only if the text was accepted. There is no return between AddRef and
    // nRelease, so the converter is given back on failure too.
    const int bOk =
        pclVariant->bSetValueFromDB(clTexte.pszGet(), static_cast<uint64_t>(clTexte.nTaille()), pclError) &&
        pclVariant->bGetValue(pclValue);
    pclVariant->nRelease();
    return bOk ? 1 : 0;
}
