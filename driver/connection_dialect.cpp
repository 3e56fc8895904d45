// What the commands and statements ask of a connection's SQL dialect: identifier quoting and
// splitting, the dialect answers, type names and the date and time expressions.
#include <cwchar>
#include <cwctype>
#include <initializer_list>
#include <string>

#include "driver/connection_description.h"
#include "driver/na_error.h"
#include "interfaces/INAItemDescription.h"
#include "toolkit/code_page_conversion.h"

namespace {

// A name longer than the server keeps.
constexpr unsigned knErrNameTooLong = 85;

bool __bVide(const wchar_t* psz) {
    return psz == nullptr || psz[0] == 0;
}

bool __bEgalI(const wchar_t* pszA, const wchar_t* pszB) {
    for (; *pszA && *pszB; ++pszA, ++pszB)
        if (towupper(static_cast<wint_t>(*pszA)) != towupper(static_cast<wint_t>(*pszB))) return false;
    return *pszA == *pszB;
}

// The length of the identifier between double quotes the text begins with (inner quotes doubled),
// 0 when it begins with none.
size_t __nIdentifiantEntreQuotes(const wchar_t* psz) {
    if (psz[0] != L'"') return 0;
    for (size_t i = 1; psz[i] != 0; ++i) {
        if (psz[i] != L'"') continue;
        if (psz[i + 1] == L'"') {
            ++i;
            continue;
        }
        return i > 1 ? i + 1 : 0;
    }
    return 0;
}

// Where the part of a qualified name that begins at psz ends: at the first point that lies outside a
// quoted identifier the part begins with (after its blanks), or at the end. fnQuoted gives the
// length of the quoted identifier a text begins with.
template <class F>
const wchar_t* __pszFinPartie(const wchar_t* psz, F fnQuoted) {
    const wchar_t* p = psz;
    while (*p != 0 && iswspace(static_cast<wint_t>(*p))) ++p;
    p += fnQuoted(p);
    const wchar_t* pszPoint = wcschr(p, L'.');
    return pszPoint != nullptr ? pszPoint : p + wcslen(p);
}

}  // namespace

// --- Identifiers -----------------------------------------------------------------------------------

int CNAConnectionDescription::s_bReservedSQLWord(const wchar_t* pszWord) {
    return pszWord != nullptr && __bEgalI(pszWord, L"GROUP") ? 1 : 0;
}

int CNAConnectionDescription::s_bNeedFormat_Oracle(const wchar_t* pszName) {
    if (pszName == nullptr) return 0;
    if (pszName[0] == L'[' || pszName[0] == L'"') return 0;
    if (pszName[0] == L'_') return 1;
    for (const wchar_t* p = pszName; *p; ++p)
        if (*p == L' ' || *p == static_cast<wchar_t>(176) || *p == L'-') return 1;
    return s_bReservedSQLWord(pszName);
}

int CNAConnectionDescription::_bNeedFormatName(CNAError* /*pclError*/, const wchar_t* pszName) {
    if (pszName == nullptr) pszName = L"";
    const int n = m_nOpenQuoteLen;
    const int m = m_nCloseQuoteLen;
    if (n == 0 && m == 0) return 0;
    if (n == 0 && m_eDataSource != 1) return 1;
    if ((n == 0 || m_eDataSource == 1) && !s_bNeedFormat_Oracle(pszName)) return 0;
    // A name already quoted passes as it is only when it is one whole quoted identifier: a quote
    // that closes early would let the rest of the name be read as SQL.
    if (n >= 1 && m == 0 && wcsncmp(pszName, m_clOpenQuote.pszGet(), static_cast<size_t>(n)) == 0) return 0;
    const long nLongueur = static_cast<long>(wcslen(pszName));
    if (n >= 1 && m >= 1 && nLongueur > 0 && _nQuotedIdentifierLength(pszName) == nLongueur) return 0;
    return 1;
}

long CNAConnectionDescription::_nQuotedIdentifierLength(const wchar_t* pszName) const {
    const long n = m_nOpenQuoteLen;
    const long m = m_nCloseQuoteLen;
    if (pszName == nullptr || n == 0 || m == 0 ||
        wcsncmp(pszName, m_clOpenQuote.pszGet(), static_cast<size_t>(n)) != 0)
        return 0;
    const wchar_t* pszFermant = m_clCloseQuote.pszGet();
    const long nLongueur = static_cast<long>(wcslen(pszName));
    for (long i = n; i + m <= nLongueur;) {
        if (wcsncmp(pszName + i, pszFermant, static_cast<size_t>(m)) != 0) {
            ++i;
            continue;
        }
        // A doubled closing quote stands for one quote inside the name.
        if (i + 2 * m <= nLongueur && wcsncmp(pszName + i + m, pszFermant, static_cast<size_t>(m)) == 0) {
            i += 2 * m;
            continue;
        }
        // An empty quoted identifier is no name at all.
        return i > n ? i + m : 0;
    }
    return 0;
}

int CNAConnectionDescription::bFormatItemName(CNAError* pclError, const wchar_t* pszName, CTString* pclOut) {
    if (pclOut == nullptr) return 1;
    if (pszName == nullptr) pszName = L"";
    // The name as the server reads it in the connection's code page: a character written as the
    // quote's byte is a quote there, and is doubled as one.
    CTString clLu;
    pszName = _pszAsServerReads(pszName, &clLu);
    if (!_bNeedFormatName(pclError, pszName)) {
        if (pclOut->pszGet() != pszName) pclOut->Set(pszName);
        return 1;
    }
    // Most names hold no closing quote: their quoted form is written at once, without the copies
    // the doubling needs (names are quoted on every verb).
    if (m_nCloseQuoteLen == 0 || wcsstr(pszName, m_clCloseQuote.pszGet()) == nullptr) {
        CTString clResultat(m_clOpenQuote.pszGet(), pszName, m_clCloseQuote.pszGet());
        pclOut->Transfert(clResultat);
        return 1;
    }
    // A closing quote inside the name is doubled, as the server reads it back: the name cannot
    // end the identifier early and carry SQL of its own.
    CTString clNom(pszName);
    CTString clDouble(m_clCloseQuote);
    clDouble.Add(m_clCloseQuote.pszGet());
    clNom.Remplace(m_clCloseQuote.pszGet(), clDouble.pszGet());
    CTString clResultat(m_clOpenQuote.pszGet(), clNom.pszGet(), m_clCloseQuote.pszGet());
    pclOut->Transfert(clResultat);
    return 1;
}

int CNAConnectionDescription::bFormatTableName(CNAError* pclError, const wchar_t* pszName, CTString* pclOut) {
    if (pclOut == nullptr) return 1;
    if (pszName == nullptr) pszName = L"";
    CTString clLu;
    pszName = _pszAsServerReads(pszName, &clLu);
    if (!_bNeedFormatName(pclError, pszName)) {
        if (pclOut->pszGet() != pszName) pclOut->Set(pszName);
        return 1;
    }
    // Split at the points between the parts, as DecomposeTableName splits the name for the
    // catalogue: a point inside a quoted part belongs to it, and the blanks around a part are no
    // part of its name. Statements and the catalogue then name the same table.
    const auto fnQuoted = [this](const wchar_t* p) {
        return static_cast<size_t>(_nQuotedIdentifierLength(p));
    };
    CTString clResultat;
    const wchar_t* pszPartie = pszName;
    for (;;) {
        const wchar_t* pszFin = __pszFinPartie(pszPartie, fnQuoted);
        CTString clPartie(pszPartie, static_cast<long>(pszFin - pszPartie));
        clPartie.Trim();
        CTString clFormat;
        bFormatItemName(pclError, clPartie.pszGet(), &clFormat);
        clResultat.Add(clFormat.pszGet());
        if (*pszFin == 0) break;
        clResultat.Add(L'.');
        pszPartie = pszFin + 1;
    }
    pclOut->Transfert(clResultat);
    return 1;
}

int CNAConnectionDescription::s_bFormatItemName(CNAConnectionDescription* pclConnexion, CNAError* pclError,
                                                const wchar_t* pszName, CTString* pclOut) {
    if (pclConnexion) return pclConnexion->bFormatItemName(pclError, pszName, pclOut);
    if (pclOut && pclOut->pszGet() != pszName) pclOut->Set(pszName);
    return 1;
}

int CNAConnectionDescription::s_bFormatTableName(CNAConnectionDescription* pclConnexion, CNAError* pclError,
                                                 const wchar_t* pszName, CTString* pclOut) {
    if (pclConnexion) return pclConnexion->bFormatTableName(pclError, pszName, pclOut);
    if (pclOut && pclOut->pszGet() != pszName) pclOut->Set(pszName);
    return 1;
}

void CNAConnectionDescription::UnFormatItemName(const wchar_t* pszName, CTString* pclOut) {
    if (pclOut == nullptr) return;
    if (pszName == nullptr) pszName = L"";
    const long nLongueur = static_cast<long>(wcslen(pszName));
    const long n = m_nOpenQuoteLen;
    const long m = m_nCloseQuoteLen;
    // Only a name that is one whole quoted identifier loses its quotes: any other name is the name
    // the quoting would have written as it stands (see bFormatItemName).
    const bool bQuote = n > 0 && nLongueur > n + m &&
                        wcsncmp(pszName, m_clOpenQuote.pszGet(), static_cast<size_t>(n)) == 0 &&
                        (m == 0 || _nQuotedIdentifierLength(pszName) == nLongueur);
    if (!bQuote) {
        if (pclOut->pszGet() != pszName) pclOut->Set(pszName);
        return;
    }
    // The inside, with the doubled closing quotes of the quoted form back to single ones.
    CTString clNom(pszName + n, nLongueur - n - m);
    if (m > 0) {
        CTString clDouble(m_clCloseQuote);
        clDouble.Add(m_clCloseQuote.pszGet());
        clNom.Remplace(clDouble.pszGet(), m_clCloseQuote.pszGet());
    }
    pclOut->Transfert(clNom);
}

void CNAConnectionDescription::DecomposeTableName(CTString* pclFirst, CTString* pclSecond, CTString* pclTable,
                                                  const wchar_t* pszName) {
    CTString clFirst, clSecond, clTable;
    if (pszName == nullptr) pszName = L"";
    // A part written as a quoted identifier is one part whatever it holds: points and blanks too.
    const wchar_t* pszPoint1 = __pszFinPartie(pszName, __nIdentifiantEntreQuotes);
    const wchar_t* pszPoint2 =
        *pszPoint1 != 0 ? __pszFinPartie(pszPoint1 + 1, __nIdentifiantEntreQuotes) : pszPoint1;
    if (*pszPoint1 == 0) {
        clTable.Set(pszName);
    } else if (*pszPoint2 == 0) {
        clSecond.Set(pszName, static_cast<unsigned long>(pszPoint1 - pszName));
        clTable.Set(pszPoint1 + 1);
    } else {
        clFirst.Set(pszName, static_cast<unsigned long>(pszPoint1 - pszName));
        clSecond.Set(pszPoint1 + 1, static_cast<unsigned long>(pszPoint2 - pszPoint1 - 1));
        clTable.Set(pszPoint2 + 1);
    }
    clFirst.Trim();
    clSecond.Trim();
    clTable.Trim();
    // The outputs may alias the name's own storage: written only now.
    if (pclFirst) pclFirst->Transfert(clFirst);
    if (pclSecond) pclSecond->Transfert(clSecond);
    if (pclTable) pclTable->Transfert(clTable);
}

int CNAConnectionDescription::nGetMaxNameBytes() const {
    return 0;
}

size_t CNAConnectionDescription::nServerNameBytes(const wchar_t* pszName) const {
    if (pszName == nullptr) return 0;
    size_t nUTF8 = 0;
    for (const wchar_t* p = pszName; *p != 0; ++p) {
        const auto c = static_cast<uint32_t>(*p);
        // A UTF-16 pair (wchar_t of 2 bytes) is one character of 4 bytes.
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            nUTF8 += 4;
            ++p;
            continue;
        }
        nUTF8 += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    const int nCodePage = m_nConnectionCodePage;
    if (nCodePage == CODEPAGE_UTF8 || nCodePage == CODEPAGE_NONE || nCodePage == CODEPAGE_UNICODE)
        return nUTF8;
    const int nOctets =
        WideCharToMultiByte(static_cast<UINT>(nCodePage), 0, pszName, -1, nullptr, 0, nullptr, nullptr);
    if (nOctets <= 0) return nUTF8;
    const auto n = static_cast<size_t>(nOctets - 1);
    return m_bUnicode && nUTF8 > n ? nUTF8 : n;
}

int CNAConnectionDescription::bNameKeptWhole(CNAError* pclError, const wchar_t* pszName, int nFichier,
                                             int nSite) {
    const int nMax = nGetMaxNameBytes();
    if (nMax <= 0 || pszName == nullptr) return 1;
    const size_t n = nServerNameBytes(pszName);
    if (n <= static_cast<size_t>(nMax)) return 1;
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, nFichier, nSite, this, nullptr, nullptr,
                           knErrNameTooLong, pszName, static_cast<int>(n), nMax);
    return 0;
}

int CNAConnectionDescription::bExtractOwner(const wchar_t* pszOwner, const wchar_t* pszName,
                                            CTString* pclOwnerResult, CTString* pclTableResult) {
    if (!__bVide(pszOwner) && pclOwnerResult) pclOwnerResult->Set(pszOwner);
    if (__bVide(pszName)) return 1;
    const wchar_t* pszPoint = wcschr(pszName, L'.');
    if (pclOwnerResult && pclOwnerResult->nTaille() == 0 && pszPoint != nullptr) {
        pclOwnerResult->Set(pszName, static_cast<unsigned long>(pszPoint - pszName));
        if (pclTableResult) pclTableResult->Set(pszPoint + 1);
    } else if (pclTableResult) {
        pclTableResult->Set(pszName);
    }
    return 1;
}

// --- Dialect answers -------------------------------------------------------------------------------

int CNAConnectionDescription::bSupportOrderByMemo() {
    return 0;
}
int CNAConnectionDescription::bOrderByIndiceAllowed() {
    return 1;
}
int CNAConnectionDescription::bTransactionEndCloseParse() {
    return 0;
}
int CNAConnectionDescription::bTreatEmptyDateAsNULL() {
    return 1;
}
int CNAConnectionDescription::bTreat0000DateAsNULL() {
    return m_eDataSource == 2 ? 1 : 0;
}
int CNAConnectionDescription::bSupportItemTime() {
    return 0;
}
int CNAConnectionDescription::bSupportItemDate() {
    return 0;
}
int CNAConnectionDescription::bNULLBeforeNotNULL() {
    return 1;
}
int CNAConnectionDescription::bSupportInsertReturning() {
    return 0;
}
int CNAConnectionDescription::bSupportDropIfExists() {
    return 0;
}
int CNAConnectionDescription::bCanPrepareQuery() {
    return 1;
}
int CNAConnectionDescription::bIndexNamesCommonOnDatabase() {
    return 0;
}

int CNAConnectionDescription::vbNotNullSupported(INAItemDescription* piItem) {
    // Kind 2 refuses NOT NULL on a computed column that is not stored.
    if (m_eDataSource != 2 || piItem == nullptr) return 1;
    return piItem->vbIsComputedColumnAll() && !piItem->vbComputedColumnPersist() ? 0 : 1;
}

const wchar_t* CNAConnectionDescription::pszGetNoLockHint() {
    return m_clRecordLock.pszGet();
}

int CNAConnectionDescription::nGetOrderByMaxExpressionNbr() {
    return m_eDataSource == 4 ? 31 : 2147483647;
}

int CNAConnectionDescription::bSupportSubQuery() const {
    switch (static_cast<int>(m_eDataSource)) {
        case 1:
        case 2:
        case 4:
        case 7:
        case 9:
        case 12:
        case 13:
            return 1;
        default:
            return 0;
    }
}

int CNAConnectionDescription::bSupportLimitOrTop() const {
    return m_eDataSource >= 1 && m_eDataSource <= 3 ? 1 : m_eDataSource == 5 || m_eDataSource == 6 ? 1 : 0;
}

int CNAConnectionDescription::nGetVarCharMaxLen() const {
    static const int s_anMax[] = {4000, 8000, -1, -1, 255, -1};
    return m_eDataSource >= 1 && m_eDataSource <= 6 ? s_anMax[m_eDataSource - 1] : -1;
}

int CNAConnectionDescription::nGetNVarCharMaxLen() const {
    static const int s_anMax[] = {2000, 4000, -1, -1, 255, -1};
    return m_eDataSource >= 1 && m_eDataSource <= 6 ? s_anMax[m_eDataSource - 1] : -1;
}

const wchar_t* CNAConnectionDescription::pszGetVarCharType() const {
    return m_eDataSource == 1 ? L"VARCHAR2" : L"VARCHAR";
}

const wchar_t* CNAConnectionDescription::pszGetNVarCharType() const {
    return m_eDataSource == 1 ? L"NVARCHAR2" : L"NVARCHAR";
}

const wchar_t* CNAConnectionDescription::pszGetCLOBType() const {
    if (m_eDataSource == 5) return m_nServerMajor >= 4 ? L"LONGTEXT" : L"LONGBLOB";
    return L"CLOB";
}

const wchar_t* CNAConnectionDescription::pszGetNCLOBType() const {
    if (m_eDataSource == 5) return m_nServerMajor >= 4 ? L"LONGTEXT CHARACTER SET ucs2" : L"LONGBLOB";
    return L"NCLOB";
}

// --- Date and time expressions ---------------------------------------------------------------------

namespace {

// The builder cleared, then the pieces in turn.
bool __bEcrit(CTStringConcatAW* pclOut, std::initializer_list<const wchar_t*> lstPieces) {
    pclOut->Vide();
    for (const wchar_t* psz : lstPieces)
        if (psz && !pclOut->Add(psz, static_cast<long>(wcslen(psz)))) return false;
    return true;
}

// TO_CHAR of the expression in the format, cut to its first nDigits characters when bCut is set.
int __bHeure(CTStringConcatAW* pclOut, const wchar_t* pszExpression, const wchar_t* pszFormat, bool bCut,
             int nDigits) {
    if (!bCut) return __bEcrit(pclOut, {L"TO_CHAR(", pszExpression, L",'", pszFormat, L"')"}) ? 1 : 0;
    const std::wstring sChiffres = std::to_wstring(nDigits);
    return __bEcrit(pclOut, {L"SUBSTR(TO_CHAR(", pszExpression, L",'", pszFormat, L"'), 1, ",
                             sChiffres.c_str(), L")"})
               ? 1
               : 0;
}

}  // namespace

int CNAConnectionDescription::_bConvertToString_Date8(CTStringConcatAW* pclOut,
                                                      const wchar_t* pszExpression) {
    return __bEcrit(pclOut, {L"TO_CHAR(", pszExpression, L",'YYYYMMDD')"}) ? 1 : 0;
}

int CNAConnectionDescription::_bConvertToString_DateTime(CTStringConcatAW* pclOut,
                                                         const wchar_t* pszExpression) {
    return __bEcrit(pclOut, {L"TO_CHAR(", pszExpression, L",'YYYYMMDDHH24MISSMS')"}) ? 1 : 0;
}

int CNAConnectionDescription::_bConvertToString_Heure4(CTStringConcatAW* pclOut,
                                                       const wchar_t* pszExpression) {
    return __bEcrit(pclOut, {L"TO_CHAR(", pszExpression, L",'HH24MI')"}) ? 1 : 0;
}

int CNAConnectionDescription::_bConvertToString_Heure6(CTStringConcatAW* pclOut, const wchar_t* pszExpression,
                                                       int nDigits) {
    return __bHeure(pclOut, pszExpression, L"HH24MISS", nDigits == 5, nDigits);
}

int CNAConnectionDescription::_bConvertToString_Heure9(CTStringConcatAW* pclOut, const wchar_t* pszExpression,
                                                       int nDigits) {
    return __bHeure(pclOut, pszExpression, L"HH24MISSMS", nDigits == 7 || nDigits == 8, nDigits);
}

void CNAConnectionDescription::s_DateStandardise(CTString* pclText) {
    if (pclText == nullptr) return;
    for (const wchar_t* psz : {L":", L"-", L" ", L"/", L"."}) pclText->Remplace(psz, L"");
}
