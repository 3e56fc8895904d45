/*
 * Runs SQL text against a database connection and hands back the results as values, rows of text
 * or column lists; the steps that talk to the server are stubs that answer 0 until a back end
 * replaces them. Execution starts with bReset, which drops the previous result, then writes
 * parameters into the text as literals, converts wide text to the connection's code page and
 * passes it to the narrow _bExecuteDirect. Reading goes through one conversion variant shared by
 * the whole statement, and rows try a faster path over raw server text first. Column descriptions
 * are built on first request and their array is recycled between runs.
 */
#include "statement/statement_sql.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "driver/connection_description.h"
#include "driver/driver.h"
#include "driver/na_error.h"
#include "statement/convert_variant.h"
#include "statement/na_column.h"
#include "statement/na_variant.h"
#include "toolkit/code_page_conversion.h"
#include "toolkit/cstring.h"
#include "toolkit/string_concat.h"
#include "toolkit/string_concat_aw.h"
#include "interfaces/sql_parser.h"
#include "values/any.h"

// Incremented before it is read, so the first statement gets serial 1.
int32_t CNAStatementSQL::m_gnStmtGenerator = 0;

namespace {

// A text of the runtime's wide type (110) in a value, its NULL mark cleared.
void __SetWideText(CAny* pclValue, uint16_t wType, const wchar_t* psz, size_t n) {
    pclValue->SetType(wType);
    // Lengths of runtime values are in bytes.
    pclValue->clGetIntern().SetValueFromUNICODE(psz, n * sizeof(wchar_t));
    pclValue->SetNull(false);
}

// Keeps null pointers out of the message arguments, where a string is expected.
const wchar_t* __pszOuVide(const wchar_t* psz) {
    return psz != nullptr ? psz : L"";
}

// One character of well-formed UTF-8 at p (n bytes left): its code point and length, or length 0 for
// anything malformed, overlong, a surrogate or beyond U+10FFFF.
size_t __nUTF8(const unsigned char* p, size_t n, uint32_t* pnCode) {
    // The caller guarantees at least one byte. Worked example: E2 82 AC starts with nCode 0x02,
    // becomes 0x82 after the second byte and 0x20AC after the third, which is above the 0x800
    // minimum and is returned with length 3.
    const unsigned by = p[0];
    size_t nLength = 0;
    uint32_t nCode = 0;
    uint32_t nMin = 0;
    if (by < 0x80) {
        *pnCode = by;
        return 1;
    }
    // C0 and C1 are left out because they could only start an overlong form of a code below 0x80;
    // 80 to BF are continuation bytes and cannot start a character.
    if (by >= 0xC2 && by <= 0xDF) {
        nLength = 2, nCode = by & 0x1F, nMin = 0x80;
    } else if (by >= 0xE0 && by <= 0xEF) {
        nLength = 3, nCode = by & 0x0F, nMin = 0x800;
    } else if (by >= 0xF0 && by <= 0xF4) {
        nLength = 4, nCode = by & 0x07, nMin = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop: a sequence cut off at the end of the text would otherwise be read
    // past its last byte.
    if (nLength > n) return 0;
    for (size_t i = 1; i < nLength; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        nCode = nCode << 6 | (p[i] & 0x3F);
    }
    // The lead byte alone does not exclude these: E0 80 80 gives 0, below 0x800; ED A0 80 gives
    // the surrogate D800; F4 90 80 80 gives 0x110000.
    if (nCode < nMin || nCode > 0x10FFFF || (nCode >= 0xD800 && nCode <= 0xDFFF)) return 0;
    // A wide character that cannot hold it in one unit is the general conversion's case.
    if (sizeof(wchar_t) < 4 && nCode > 0xFFFF) return 0;
    *pnCode = nCode;
    return nLength;
}

// A value's server text appended as the general reading gives it: UTF-8 decoded (dates: ASCII only,
// their punctuation dropped). False, with nothing appended, for a text it does not cover.
bool __bAddServerText(CXYStringConcat<wchar_t>* pclOut, const STServerText& st) {
    // NULL counts as handled with nothing appended, so in the row text it looks the same as an
    // empty value.
    if (st.bNull) return true;
    if (st.nCodePage != 65001 || st.pszText == nullptr) return false;
    const auto* pby = reinterpret_cast<const unsigned char*>(st.pszText);
    const size_t n = static_cast<size_t>(st.nLength);
    // A first pass only validates. Appending starts once the whole text is known to be acceptable,
    // which is what lets the caller fall back to the general conversion without a half-written
    // value in the output.
    for (size_t i = 0; i < n;) {
        uint32_t nCode = 0;
        const size_t nChar = __nUTF8(pby + i, n - i, &nCode);
        if (nChar == 0 || (st.nDatePunctuation && nCode >= 0x80)) return false;
        i += nChar;
    }
    // Characters are gathered on the stack so that the output grows by blocks rather than one
    // character at a time: 600 kept characters are added as 256, 256 and 88.
    wchar_t aBloc[256];
    size_t nBloc = 0;
    // One state per value, carried through the calls in text order; it must not be shared between
    // two values.
    STServerText::STPunctuationState stPunctuation;
    for (size_t i = 0; i < n;) {
        uint32_t nCode = 0;
        // The length is not tested again: the first pass proved it non-zero for this same text,
        // and a zero here would loop forever.
        i += __nUTF8(pby + i, n - i, &nCode);
        if (STServerText::s_bDropped(st.nDatePunctuation, nCode, &stPunctuation)) continue;
        aBloc[nBloc++] = static_cast<wchar_t>(nCode);
        if (nBloc == sizeof aBloc / sizeof aBloc[0]) {
            pclOut->Add(aBloc, static_cast<long>(nBloc));
            nBloc = 0;
        }
    }
    if (nBloc > 0) pclOut->Add(aBloc, static_cast<long>(nBloc));
    return true;
}

}  // namespace

// The statement holds its own reference on the connection, given back in the destructor, so the
// connection outlives it.
CNAStatementSQL::CNAStatementSQL(CNAConnectionDescription* pclConnexion) : m_pclConnexion(pclConnexion) {
    CInterf::_AddRef(m_pclConnexion);
    m_nSerial = ++m_gnStmtGenerator;
}

// The variant was allocated for this connection, so it is released before the connection is.
CNAStatementSQL::~CNAStatementSQL() {
    delete m_pclRowText;
    m_pclRowText = nullptr;
    CInterf::_Release(m_pclVariant);
    m_pclVariant = nullptr;
    // This only parks the current array as the spare one, so the delete[] that follows is what
    // frees it. In the opposite order the current array would leak.
    _FreeTabNAColumn();
    delete[] m_pclSpareColumns;
    m_pclSpareColumns = nullptr;
    CInterf::_Release(m_pclConnexion);
    m_pclConnexion = nullptr;
}

// Incremented before use, so real descriptions start at 1 and 0 can stand for "no description".
uint64_t CNAStatementSQL::s_nDescriptionIds = 0;

void CNAStatementSQL::_FreeTabNAColumn() {
    const uint64_t nDescriptionId = m_nDescriptionId;
    m_nDescriptionId = 0;
    // With no current array the spare is left alone. This matters because bReset and then
    // _pclNewTabNAColumn both come through here for a single run: the second call must not discard
    // what the first one parked.
    if (m_pclTabColumn == nullptr) return;
    // A statement run again and again (a seek per verb) has the same columns each time: their
    // array is kept rather than made anew for every result.
    delete[] m_pclSpareColumns;
    m_pclSpareColumns = m_pclTabColumn;
    m_nSpareColumns = m_nTabColumnCount;
    m_nSpareDescriptionId = nDescriptionId;
    m_pclTabColumn = nullptr;
    m_nTabColumnCount = 0;
}

// The columns come from the spare array when its size matches exactly, otherwise from a new
// allocation. A reused array still holds the contents of its earlier description, so the caller
// must look at *pbReused and refill it or recognise it by m_nReusedDescriptionId. With a spare of
// 5 columns, n = 5 reuses it, while n = 4 allocates and leaves the spare in place.
CNAColumnSQL* CNAStatementSQL::_pclNewTabNAColumn(int32_t n, bool* pbReused) {
    _FreeTabNAColumn();
    // Every driver call runs under the driver-wide lock: the counter needs no lock of its own.
    m_nDescriptionId = ++s_nDescriptionIds;
    *pbReused = false;
    m_nReusedDescriptionId = 0;
    if (m_pclSpareColumns != nullptr && m_nSpareColumns == n) {
        m_pclTabColumn = m_pclSpareColumns;
        m_pclSpareColumns = nullptr;
        m_nSpareColumns = 0;
        m_nReusedDescriptionId = m_nSpareDescriptionId;
        m_nSpareDescriptionId = 0;
        *pbReused = true;
    } else if (n > 0) {
        m_pclTabColumn = new (std::nothrow) CNAColumnSQL[static_cast<size_t>(n)];
    }
    // A failed allocation or n = 0 leaves a null array and a count of 0, so the pointer and the
    // count stay consistent.
    m_nTabColumnCount = m_pclTabColumn != nullptr ? n : 0;
    return m_pclTabColumn;
}

// --- Operations a back end replaces ---------------------------------------------------------------

int CNAStatementSQL::bPrepareSQL(CTStringConcatAW*, CNAError*) {
    // In these defaults 0 means failure, and pclError is left untouched.
    return 0;
}

int CNAStatementSQL::bExecutePreparedQuery(NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}

int CNAStatementSQL::bGetAffected_rows(uint64_t*, CNAError*) {
    return 0;
}

int CNAStatementSQL::bFetch(unsigned, CNAError*) {
    return 0;
}

int CNAStatementSQL::bDataSeek(int64_t, CNAError*) {
    return 0;
}

int CNAStatementSQL::_bGetServerText(unsigned, STServerText*) {
    return 0;
}

int CNAStatementSQL::_bReadAsServerText(unsigned) const {
    return 0;
}

int CNAStatementSQL::_bGetRowServerTexts(const int32_t*, int, int, STServerText*, unsigned*, int* pbFailed,
                                         CNAError*) {
    *pbFailed = 0;
    // The cleared *pbFailed lets a caller tell "no server texts offered" from a read that went
    // wrong.
    return 0;
}

int CNAStatementSQL::bGetValue(CNAConvertVariant*, unsigned, unsigned, CNAError*) {
    return 0;
}

// Unlike its neighbours this default succeeds, since closing needs nothing more than dropping the
// open mark when there is no server-side result.
int CNAStatementSQL::_bCloseParse(CNAError*) {
    m_bResultOpen = 0;
    return 1;
}

int CNAStatementSQL::_bInitTabNAColumn(CNAError*) {
    return 0;
}

int CNAStatementSQL::_bExecuteDirect(const char*, CTabValParser*, NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}

int CNAStatementSQL::_bGetCommandStatus(CTString*) {
    return 0;
}

int CNAStatementSQL::_bRolledBackUnasked(const wchar_t*) {
    return 0;
}

int CNAStatementSQL::_bInitLastError(unsigned nFichier, unsigned nSite, CNAError* pclError) {
    return m_pclConnexion != nullptr ? m_pclConnexion->bInitError(pclError, nFichier, nSite) : 0;
}

// --- Execution ------------------------------------------------------------------------------------

int CNAStatementSQL::bReset(CNAError* pclError) {
    // The answer is not tested: even when closing fails, the rest of the state is cleared and the
    // reset reports success.
    _bCloseParse(pclError);
    m_llNbRow = -1;
    m_llCurrentRow = -1;
    m_nNbColumn = 0;
    _FreeTabNAColumn();
    // With the end mark set, bGetRow refuses to read until a fetch has cleared it.
    m_bEOD = 1;
    m_llRowMaxLen = 0;
    // Each add resets its statement three times, most often with no constraint's name kept.
    if (!m_clErrorConstraint.bSansBuffer()) m_clErrorConstraint.Vide();
    if (!m_clErrorState.bSansBuffer()) m_clErrorState.Vide();
    return 1;
}

int CNAStatementSQL::bExecuteDirect(const char* pszSQL, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    if (!bReset(pclError)) return 0;
    return _bExecuteDirect(pszSQL, nullptr, eFlags, pclError);
}

int CNAStatementSQL::bExecuteDirect(const wchar_t* pszSQL, CTabValParser* pclParametres,
                                    NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    if (!bReset(pclError)) return 0;
    // Without a parameter list there is nothing to insert, so the text goes straight to execution
    // without being rebuilt.
    if (pclParametres == nullptr) return _bExecuteDirect(pszSQL, nullptr, eFlags, pclError);
    return _bExecuteDirectWithParameters(pszSQL, pclParametres, eFlags, pclError);
}

// The value is written into the query as a literal in the connection's own syntax, first into a
// separate buffer, so a failed conversion leaves pclSQL unchanged.
int CNAStatementSQL::_bAddParameter(CTStringConcatAW* pclSQL, unsigned, const CAny* pclValue,
                                    CNAError* pclError) {
    CTStringConcatAW clLitteral(m_pclConnexion->m_nConnectionCodePage, m_pclConnexion->m_nAnsiCodePage);
    if (!m_pclConnexion->bConvertValueToString(pclError, &clLitteral, pclValue, NA_IT_EMPTY, NA_IT_EMPTY, 0,
                                               0))
        return 0;
    // Bytes can be copied directly only between two 8-bit texts of the same code page. In the
    // other cases the literal passes through wide characters and pclSQL encodes it its own way.
    if (pclSQL->bModeUnicode() || pclSQL->m_nCodePageTexte != clLitteral.m_nCodePageTexte) {
        const wchar_t* psz = clLitteral.pszGetW();
        return pclSQL->Add(psz, static_cast<long>(wcslen(psz))) ? 1 : 0;
    }
    const char* psz = clLitteral.pszGetA();
    return pclSQL->Add(psz, clLitteral.nGetLongueur(), static_cast<unsigned>(clLitteral.m_nCodePageTexte))
               ? 1
               : 0;
}

int CNAStatementSQL::_bExecuteDirect(CTStringConcatAW* pclSQL, CTabValParser* pclParametres,
                                     NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    if (pclSQL->bModeUnicode()) return _bExecuteDirect(pclSQL->pszGetW(), pclParametres, eFlags, pclError);
    return _bExecuteDirect(pclSQL->pszGetA(), pclParametres, eFlags, pclError);
}

int CNAStatementSQL::_bExecuteDirect(const wchar_t* pszSQL, CTabValParser* pclParametres,
                                     NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    const int nCodePage = m_pclConnexion->m_nConnectionCodePage;
    // A connection without an 8-bit code page cannot take the text: say so rather than fail silently.
    if (nCodePage == CTStringConcatAW::CODEPAGE_UNICODE) {
        _RaiseCodePageError(pszSQL, nCodePage, pclError);
        return 0;
    }
    // A null text has nothing to convert or measure, and wcslen would crash on it; it is passed on
    // as null for the narrow version to judge.
    if (pszSQL == nullptr)
        return _bExecuteDirect(static_cast<const char*>(nullptr), pclParametres, eFlags, pclError);
    CTStringConcatAW clSQL(nCodePage, m_pclConnexion->m_nAnsiCodePage);
    // Sending the text emptied or with replacement characters would run something else than asked
    // (an empty text even answers success): a text the code page cannot hold is refused.
    if ((nCodePage != CP_UTF8 && !bAnsiCompatible(pszSQL, static_cast<UINT>(nCodePage))) ||
        !clSQL.Add(pszSQL, static_cast<long>(wcslen(pszSQL)))) {
        _RaiseCodePageError(pszSQL, nCodePage, pclError);
        return 0;
    }
    // The converted text belongs to the local clSQL and lives only until this call returns, so an
    // implementation that needs it later must copy it.
    return _bExecuteDirect(clSQL.pszGetA(), pclParametres, eFlags, pclError);
}

void CNAStatementSQL::_RaiseCodePageError(const wchar_t* pszSQL, int nCodePage, CNAError* pclError) {
    const wchar_t* psz = __pszOuVide(pszSQL);
    // The copy is cut to knMaxQueryDump characters so that a very long query does not swell the
    // message.
    const CTString clSQL(psz, std::min<long>(static_cast<long>(wcslen(psz)), knMaxQueryDump));
    CNAError::g_AddErrorIE(
        pclError, NA_ERRORTYPE_GENERIC, knFichier, 5, m_pclConnexion, nullptr, nullptr, knErrorCodePage,
        clSQL.pszGet(), nCodePage, __pszOuVide(m_pclConnexion->pszGetLogicalConnectionName()),
        __pszOuVide(m_pclConnexion->pszGetDefaultDataBase()), __pszOuVide(m_pclConnexion->pszGetDataBase()));
}

// --- Errors ---------------------------------------------------------------------------------------

void CNAStatementSQL::_InitExecuteError(unsigned nFichier, unsigned nSite, const wchar_t* pszSQL,
                                        long nLength, unsigned nFlags, CNAError* pclError) {
    // The connection's own error is recorded first; the query text is then attached to it as debug
    // detail.
    _bInitLastError(nFichier, nSite, pclError);
    _DumpQueryInError(pszSQL, nLength, nFlags, pclError);
}

void CNAStatementSQL::_DumpQueryInError(CTStringConcatAW* pclSQL, unsigned nFlags, CNAError* pclError) {
    const wchar_t* psz = pclSQL->pszGetW();
    _DumpQueryInError(psz, static_cast<long>(wcslen(psz)), nFlags, pclError);
}

void CNAStatementSQL::_DumpQueryInError(const char* pszSQL, long nLength, unsigned nFlags,
                                        CNAError* pclError) {
    if (pclError == nullptr) return;
    CTString clSQL;
    if (pszSQL != nullptr) {
        const int nCodePage = m_pclConnexion != nullptr ? m_pclConnexion->m_nConnectionCodePage : 0;
        // A negative length is passed on as -1, for text that ends at its terminator. A negative
        // connection code page is not a usable 8-bit one and is replaced by 0.
        clSQL.SetANSIEx(pszSQL, nLength < 0 ? -1 : static_cast<int>(nLength),
                        static_cast<unsigned>(nCodePage < 0 ? 0 : nCodePage));
    }
    _DumpQueryInError(clSQL.pszGet(), clSQL.nTaille(), nFlags, pclError);
}

void CNAStatementSQL::_DumpQueryInError(const wchar_t* pszSQL, long nLength, unsigned, CNAError* pclError) {
    if (pclError == nullptr) return;
    // A negative length means "measure it". This is done before the cap so that measured lengths
    // are limited too.
    if (nLength < 0) nLength = pszSQL != nullptr ? static_cast<long>(wcslen(pszSQL)) : 0;
    if (nLength > knMaxQueryDump) nLength = knMaxQueryDump;
    const wchar_t* pszServeur = m_pclConnexion != nullptr ? m_pclConnexion->pszGetDataBase() : nullptr;
    const wchar_t* pszBase = m_pclConnexion != nullptr ? m_pclConnexion->pszGetDefaultDataBaseEx() : nullptr;
    const wchar_t* pszUser = m_pclConnexion != nullptr ? m_pclConnexion->pszGetUserName() : nullptr;
    pclError->AddDebugMessage(28588, __pszOuVide(pszServeur), __pszOuVide(pszBase), __pszOuVide(pszUser));
    const CTString clSQL(pszSQL != nullptr ? pszSQL : L"", nLength);
    // The query goes in without formatting because SQL often contains percent signs, as in LIKE
    // 'a%', which must not be read as format marks.
    pclError->AddDebugMessageNoFormat(clSQL.pszGet());
}

// --- Columns --------------------------------------------------------------------------------------

CNAColumnSQL* CNAStatementSQL::pclGetNAColumnSQL(int n, CNAError* pclError) {
    if (n < 0) {
        CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 2, m_pclConnexion, nullptr, nullptr,
                               51, static_cast<unsigned>(n));
        return nullptr;
    }
    if (n >= m_nNbColumn) {
        CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 1, m_pclConnexion, nullptr, nullptr,
                               50, static_cast<unsigned>(n), static_cast<unsigned>(m_nNbColumn));
        return nullptr;
    }
    // The description is fetched from the back end only when a column is first asked for, so a
    // query whose columns are never examined does not pay for it.
    if (m_pclTabColumn == nullptr && !_bInitTabNAColumn(pclError)) return nullptr;
    // Both conditions are tested again because the initialisation just called may have left no
    // array or changed the column count.
    if (m_pclTabColumn == nullptr || n >= m_nNbColumn) return nullptr;
    // The column stays the statement's property. Do not keep the pointer across a reset, since the
    // array may then be freed or refilled for another result.
    return &m_pclTabColumn[n];
}

const wchar_t* CNAStatementSQL::_pszGetColumnName(unsigned n, CNAError* pclError) {
    // An index too large for int turns negative in the cast (0xFFFFFFFF becomes -1) and is refused
    // by the first check of pclGetNAColumnSQL.
    CNAColumnSQL* pclColumn = pclGetNAColumnSQL(static_cast<int>(n), pclError);
    return pclColumn != nullptr ? pclColumn->m_clName.pszGet() : nullptr;
}

int CNAStatementSQL::bGetColumnName(CAny* pclValue, unsigned n, unsigned, CNAError* pclError) {
    const wchar_t* pszName = _pszGetColumnName(n, pclError);
    if (pszName == nullptr) return 0;
    __SetWideText(pclValue, VG_PSTRW, pszName, wcslen(pszName));
    return 1;
}

// A failure also answers NA_IT_EMPTY, so the error object is what explains it.
eNA_ITEMTYPE CNAStatementSQL::_eGetColumnType(unsigned n, CNAError* pclError) {
    CNAColumnSQL* pclColumn = pclGetNAColumnSQL(static_cast<int>(n), pclError);
    return pclColumn != nullptr ? pclColumn->m_eItemType : NA_IT_EMPTY;
}

// --- Values ---------------------------------------------------------------------------------------

CNAConvertVariant* CNAStatementSQL::_pclGetVariant(CNAError* pclError) {
    // Created on first need and kept until the destructor. If allocation fails the pointer stays
    // null and the next read tries again.
    if (m_pclVariant == nullptr) {
        m_pclVariant = CNADriver::s_pclDriver != nullptr
                           ? CNADriver::s_pclDriver->pclAllocVariant(pclError, m_pclConnexion)
                           : nullptr;
        CInterf::_AddRef(m_pclVariant);
    }
    return m_pclVariant;
}

int CNAStatementSQL::_bGetValueAs(CAny* pclValue, unsigned short wType, unsigned nColumn, unsigned nFlags,
                                  CNAError* pclError) {
    CNAConvertVariant* pclVariant = _pclGetVariant(pclError);
    if (pclVariant == nullptr) return 0;
    // The variant still carries the type and value of the previous read, so the wanted type has to
    // be set before each one.
    pclVariant->InitTypeVariantAny(wType, 0);
    if (!bGetValue(pclVariant, nColumn, nFlags, pclError)) return 0;
    return pclVariant->bGetValue(pclValue);
}

int CNAStatementSQL::bGetValue(CAny* pclValue, unsigned nColumn, unsigned nFlags, CNAError* pclError) {
    return _bGetValueAs(pclValue, VG_DSTRW, nColumn, nFlags, pclError);
}

int CNAStatementSQL::bGetBLOBValue(CAny* pclValue, unsigned nColumn, unsigned nFlags, CNAError* pclError) {
    return _bGetValueAs(pclValue, VG_BIN, nColumn, nFlags, pclError);
}

int CNAStatementSQL::bGetRequestedValue(CAny* pclValue, int nColumn, const wchar_t* pszSQL,
                                        CNAError* pclError) {
    int bRes = bExecuteDirect(pszSQL, nullptr, static_cast<NA_WRITEPARSEFLAGS>(0), pclError);
    if (bRes) {
        bRes = bFetch(0, pclError);
        // A query that returns no row still succeeds, and pclValue is then left as the caller
        // passed it.
        if (bRes && !m_bEOD) bRes = bGetValue(pclValue, static_cast<unsigned>(nColumn), 0, pclError);
    }
    // Runs on success and on failure, so the statement does not keep this result open. The null
    // error keeps the cleanup from overwriting what the query reported.
    bReset(nullptr);
    return bRes;
}

// --- Rows as text ---------------------------------------------------------------------------------

int CNAStatementSQL::bGetRow(CXYStringConcat<wchar_t>* pclOut, const wchar_t* pszSeparator, int n,
                             unsigned nFlags, CNAError* pclError) {
    if (m_bEOD) {
        CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 3, m_pclConnexion, nullptr, nullptr,
                               7, L"");
        return 0;
    }
    pclOut->Vide();
    // A zero, negative or too large n means the full row: with 5 columns, n = 3 gives 3, while 0
    // or 9 gives 5.
    const int nColonnes = n > 0 && n < m_nNbColumn ? n : m_nNbColumn;
    const size_t nSeparateur = pszSeparator != nullptr ? wcslen(pszSeparator) : 0;
    CNAConvertVariant* pclVariant = _pclGetVariant(pclError);
    if (pclVariant == nullptr) return 0;
    for (int i = 0; i < nColonnes; ++i) {
        // Written before the value and whether or not it is NULL, so positions are kept: "a",
        // NULL, "c" with ";" gives "a;;c".
        if (i > 0 && nSeparateur > 0) pclOut->Add(pszSeparator, static_cast<long>(nSeparateur));
        // Most values are their server text in wide characters: appended as they are decoded.
        STServerText stText;
        // Falling through is harmless because __bAddServerText appends nothing when it answers
        // false, so the value cannot appear twice.
        if (_bGetServerText(static_cast<unsigned>(i), &stText) && __bAddServerText(pclOut, stText)) continue;
        pclVariant->InitTypeVariantAny(VG_DSTRW, 0);
        if (!bGetValue(pclVariant, static_cast<unsigned>(i), nFlags, pclError)) return 0;
        if (!pclVariant->bIsNull()) {
            const auto* psz = static_cast<const wchar_t*>(pclVariant->pGetData());
            if (psz != nullptr) pclOut->Add(psz, static_cast<long>(wcslen(psz)));
        }
    }
    return 1;
}

int CNAStatementSQL::bGetRow(CAny* pclOut, const wchar_t* pszSeparator, int n, unsigned nFlags,
                             CNAError* pclError) {
    if (m_pclRowText == nullptr) {
        // The buffer is kept for the following rows; the other overload empties it before filling
        // it, so only its storage is reused.
        m_pclRowText = new (std::nothrow) CXYStringConcat<wchar_t>(1024);
        if (m_pclRowText == nullptr) {
            CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 5, m_pclConnexion, nullptr,
                                   nullptr, 12);
            return 0;
        }
    }
    if (!bGetRow(m_pclRowText, pszSeparator, n, nFlags, pclError)) return 0;
    __SetWideText(pclOut, VG_PSTRW, m_pclRowText->pszGet(),
                  static_cast<size_t>(m_pclRowText->nGetLongueur()));
    return 1;
}

int CNAStatementSQL::bGetColumnList(CAny* pclOut, unsigned, CNAError* pclError) {
    // Names are separated, not terminated: "id" and "name" give "id\r\nname". pclOut is written
    // only once every name has been obtained.
    CXYStringConcat<wchar_t> clListe(1024);
    for (int i = 0; i < m_nNbColumn; ++i) {
        const wchar_t* pszName = _pszGetColumnName(static_cast<unsigned>(i), pclError);
        if (pszName == nullptr) return 0;
        if (i > 0) clListe.Add(L"\r\n", 2);
        clListe.Add(pszName, static_cast<long>(wcslen(pszName)));
    }
    __SetWideText(pclOut, VG_DSTRW, clListe.pszGet(), static_cast<size_t>(clListe.nGetLongueur()));
    return 1;
}

// --- Runtime queries with parameters --------------------------------------------------------------

int CNAStatementSQL::_bExecuteDirectWithParameters(const wchar_t* pszSQL, CTabValParser* pclParametres,
                                                   NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    CTStringConcatAW clSQL(m_pclConnexion->m_nConnectionCodePage, m_pclConnexion->m_nAnsiCodePage);
    const wchar_t* psz = pszSQL != nullptr ? pszSQL : L"";
    const auto nTexte = static_cast<int64_t>(wcslen(psz));
    // End of the source text already dealt with. Example with "a=? AND b=?", values 5 and 7, each
    // replacing 1 character at positions 2 and 10: the first turn copies "a=", adds 5 and moves
    // this to 3; the second copies " AND b=", adds 7 and moves it to 11, giving "a=5 AND b=7".
    int64_t nFinPrecedent = 0;
    const int32_t nParametres = pclParametres->nGetNbValeur();
    for (int32_t i = 0; i < nParametres; ++i) {
        uint16_t wType = 0;
        unsigned char abyZone[VG_TAILLE_ZONE] = {};
        if (!pclParametres->bGetValeur(i, &wType, abyZone)) return 0;
        CAny clValeur;
        clValeur.__TransfertValeurInterne(wType, abyZone);
        const uint32_t dwOptions = pclParametres->dwGetOptionsValeur(i);
        if ((dwOptions & CTabValParser::OPTION_FICHIER) != 0) {
            // The value names a file whose content is the parameter, as bytes unless the runtime says
            // the file holds text. The path itself is never sent: a file that cannot be read stops the
            // query before anything reaches the server.
            CTString clChemin;
            // The path is copied out first because loading the file replaces clValeur, which holds
            // it.
            CAny::nGetString(&clChemin, &clValeur, nullptr, 0);
            const int bBinaire = (dwOptions & CTabValParser::OPTION_TEXTE) == 0 ? 1 : 0;
            if (!CNAVariant::gbLoadFile(&clValeur, clChemin.pszGet(), pclError, bBinaire)) return 0;
        }
        // Positions the runtime gives are kept inside the text.
        int64_t nDebut = pclParametres->nGetPositionValeur(i);
        // After both limits nDebut lies between nFinPrecedent and nTexte, so the lengths computed
        // from it are never negative. With a previous end of 12, a position of 9 becomes 12 and no
        // text is copied twice.
        if (nDebut < nFinPrecedent) nDebut = nFinPrecedent;
        if (nDebut > nTexte) nDebut = nTexte;
        if (nDebut > nFinPrecedent &&
            !clSQL.Add(psz + nFinPrecedent, static_cast<long>(nDebut - nFinPrecedent)))
            return 0;
        if (!_bAddParameter(&clSQL, static_cast<unsigned>(i), &clValeur, pclError)) return 0;
        int64_t nFin = nDebut + pclParametres->nGetLongueurValeur(i);
        if (nFin > nTexte) nFin = nTexte;
        // A zero or negative length replaces nothing: the literal is inserted at nDebut and the
        // scan does not move backwards.
        nFinPrecedent = nFin < nDebut ? nDebut : nFin;
    }
    // Copies what follows the last parameter, or the whole text when the list is empty.
    if (nTexte > nFinPrecedent && !clSQL.Add(psz + nFinPrecedent, static_cast<long>(nTexte - nFinPrecedent)))
        return 0;
    // The values are already in the text by now; the list is only passed along for the back end.
    return _bExecuteDirect(&clSQL, pclParametres, eFlags, pclError);
}
