#include "postgresql/psql_statement_sql.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <iterator>
#include <new>
#include <vector>

#include "driver/na_error.h"
#include "driver/server_wait.h"
#include "postgresql/psql_connection.h"
#include "postgresql/psql_statement_text.h"
#include "statement/any_data.h"
#include "statement/convert_variant.h"
#include "statement/fast_value_parse.h"
#include "statement/server_text.h"
#include "toolkit/unicode.h"
#include "sql/na_command.h"
#include "sql/na_define.h"
#include "toolkit/code_page_conversion.h"
#include "statement/na_column.h"

namespace {

// "Opération non supportée."
constexpr unsigned knErreurNonSupportee = 8;

// Text of the connection's code page as wide text.
CTString __clWide(const char* psz, int nCodePage) {
    CTString cl;
    if (psz != nullptr) cl.SetANSIEx(psz, -1, static_cast<unsigned>(nCodePage < 0 ? 0 : nCodePage));
    return cl;
}

// The server's column name (8-bit) is the one already held: answered for ASCII names only, which
// read the same in every code page; any other name is converted again.
bool __bMemeNomASCII(const CTString& clNom, const char* psz) {
    if (psz == nullptr) return false;
    const wchar_t* pszNom = clNom.pszGet();
    if (pszNom == nullptr) return false;
    size_t i = 0;
    for (; psz[i] != 0; ++i) {
        const auto c = static_cast<unsigned char>(psz[i]);
        if (c >= 0x80 || pszNom[i] != static_cast<wchar_t>(c)) return false;
    }
    return pszNom[i] == 0;
}

bool __bChiffres(const wchar_t* psz) {
    if (psz == nullptr || *psz == 0) return false;
    for (; *psz != 0; ++psz)
        if (*psz < L'0' || *psz > L'9') return false;
    return true;
}

constexpr Oid knOidChar = 18;

// The kinds bGetValue reads in a way of its own (booleans, binary strings, bit strings, UUIDs, the
// one-byte character), never as plain server text.
bool __bReadItsOwnWay(Oid nType) {
    return nType == 16 || nType == 17 || nType == 1560 || nType == 1562 || nType == 2950 ||
           nType == knOidChar;
}

// Host types of the slots that hold a number.
bool __bNumberSlot(unsigned nType) {
    return (nType >= VG_UI1 && nType <= VG_DECIMAL) || nType == VG_UIX;
}

// Whether bytes are a text of the code page, as a text column would hold it: every byte sequence
// valid there, and no zero, which ends a text.
bool __bBytesAreText(const unsigned char* pby, uint64_t nLength, unsigned nCodePage) {
    if (nLength == 0) return true;
    if (pby == nullptr || nLength > static_cast<uint64_t>(INT_MAX) ||
        memchr(pby, 0, static_cast<size_t>(nLength)))
        return false;
    return MultiByteToWideChar(nCodePage, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(pby),
                               static_cast<int>(nLength), nullptr, 0) > 0;
}

constexpr Oid knOidInterval = 1186;
constexpr Oid knOidTimestampTz = 1184;
constexpr Oid knOidTimeTz = 1266;

// Server types whose text the runtime's SQL functions read without punctuation.
bool __bTypeDate(Oid nType) {
    switch (nType) {
        case 702:
        case 703:
        case 704:
        case 1082:
        case 1083:
        case 1114:
        case 1184:
        case 1186:
        case 1266:
            return true;
        default:
            return false;
    }
}

// The three functions of the row-by-row reading are in the library loaded.
bool __bRowByRowBound() {
    return __PQsendQuery != &DefaultError_PQsendQuery &&
           __PQsetSingleRowMode != &DefaultError_PQsetSingleRowMode &&
           __PQgetResult != &DefaultError_PQgetResult;
}

ExecStatusType __eStatus(const PGresult* pst) {
    return pst != nullptr ? __PQresultStatus(pst) : PGRES_FATAL_ERROR;
}

// The texts of row r's columns pnColumns[0..nCount), and with bSum the sum of their lengths (0
// otherwise). A NULL value is an empty text to libpq: only an empty text needs the NULL question.
// The function is taken once for the row: nothing the loop calls changes it.
template <bool bSum>
[[gnu::always_inline]] inline uint64_t __nTakeRowTexts(const PGresult* pstResult, int r,
                                                       const int32_t* pnColumns, int nCount,
                                                       STServerText* pstTexts) {
    const auto pfnGetValue = __PQgetvalue;
    uint64_t nLengths = 0;
    STServerText* pstText = pstTexts;
    const int32_t* const pnEnd = pnColumns + (nCount > 0 ? nCount : 0);
    for (const int32_t* pn = pnColumns; pn != pnEnd; ++pn, ++pstText) {
        const char* t = pfnGetValue(pstResult, r, *pn);
        // Kept before the NULL question, so that the text need not outlive that call in a register
        // of the loop's own.
        pstText->pszText = t;
        if (t != nullptr && (*t != 0 || __PQgetisnull(pstResult, r, *pn) != 1)) {
            pstText->bNull = 0;
            pstText->nLength = static_cast<uint64_t>(strlen(pstText->pszText));
            if constexpr (bSum) nLengths += pstText->nLength;
        } else {
            pstText->bNull = 1;
            pstText->pszText = nullptr;
            pstText->nLength = 0;
        }
    }
    return nLengths;
}

[[gnu::noinline]] uint64_t __nTakeMeasuredRowTexts(const PGresult* pstResult, int r, const int32_t* pnColumns,
                                                   int nCount, STServerText* pstTexts) {
    return __nTakeRowTexts<true>(pstResult, r, pnColumns, nCount, pstTexts);
}

}  // namespace

CPSQLStatementSQL::CPSQLStatementSQL(CNAConnectionDescription* pclConnexion)
    : CNAStatementSQL(pclConnexion) {}

CPSQLStatementSQL::~CPSQLStatementSQL() {
    if (m_bResultOpen) _bCloseParse(nullptr);
    _bDropRestOfRows(nullptr);
}

CPSQLConnection* CPSQLStatementSQL::_pclGetPSQLConnexion() const {
    return static_cast<CPSQLConnection*>(m_pclConnexion);
}

PGconn* CPSQLStatementSQL::_pstGetPGConn() const {
    return m_pclConnexion != nullptr ? _pclGetPSQLConnexion()->pstGetPGConn() : nullptr;
}

int CPSQLStatementSQL::_nGetCodePage() const {
    return m_pclConnexion != nullptr ? m_pclConnexion->m_nConnectionCodePage : 0;
}

// --- Execution ------------------------------------------------------------------------------------

int CPSQLStatementSQL::_bExecuteDirect(const char* pszSQL, CTabValParser*, NA_WRITEPARSEFLAGS eFlags,
                                       CNAError* pclError) {
    return _bExecuteDirectParameter(pszSQL, nullptr, eFlags, pclError);
}

int CPSQLStatementSQL::bExecuteDirectParameter(const char* pszSQL, CNACommand* pclCommand,
                                               NA_WRITEPARSEFLAGS eFlags, CNAError* pclError,
                                               int bUnderWriteSavepoint) {
    if (!bReset(pclError)) return 0;
    return _bExecuteDirectParameter(pszSQL, pclCommand, eFlags, pclError, bUnderWriteSavepoint);
}

int CPSQLStatementSQL::_bExecuteDirectParameter(const char* pszSQL, CNACommand* pclCommand,
                                                NA_WRITEPARSEFLAGS eFlags, CNAError* pclError,
                                                int bUnderWriteSavepoint) {
    // libpq refuses a null text; the server answers an empty one as an empty query.
    const char* pszTexte = pszSQL != nullptr ? pszSQL : "";
    if (m_pclConnexion != nullptr) m_nProgramStatementsBefore = m_pclConnexion->nGetProgramStatements();
    m_vnEarlierRollbacks.clear();
    STBinds stBinds;
    if (!_bGetBinds(pclCommand, &stBinds, pclError)) return 0;
    // With parameters the server takes one statement at most.
    bool bSeveral = false;
    if (stBinds.nCount == 0 && !_bNoCopyAmongSeveral(pszTexte, eFlags, &bSeveral, pclError)) return 0;
    // The session stays this statement's until its result is known (a COPY it started is ended
    // before any other call may use the session). The waits let go of the driver lock: they read
    // only the text, the binds and the session.
    CNAConnectionHold clHold(m_pclConnexion);
    PGresult* pstResult = nullptr;
    int bRowByRow = 0;
    // One message carries the savepoint, the write and the release: a statement with parameters is
    // one message of its own, and a library that cannot read several results takes the last only.
    const bool bSavepointApart =
        bUnderWriteSavepoint && m_pclConnexion != nullptr && (stBinds.nCount > 0 || !__bRowByRowBound());
    // Rows of another statement still on their way occupy the server connection.
    if (m_pclConnexion != nullptr && !_pclGetPSQLConnexion()->bFreeForCommand(pclError)) {
        return 0;
    } else if (bSavepointApart && !m_pclConnexion->bWriteSavepointDirect(
                                      pclError, CNAConnectionDescription::NA_WRITESAVEPOINT_MAKE)) {
        return 0;
    } else if (bUnderWriteSavepoint && !bSavepointApart) {
        if (!_bSendUnderWriteSavepoint(pszTexte, &pstResult, pclError)) return 0;
    } else if (stBinds.nCount == 0 && m_bRowByRowAllowed && !bSeveral && __bRowByRowBound()) {
        if (!_bSendRowByRow(pszTexte, &pstResult, &bRowByRow, pclError)) return 0;
    } else if (bSeveral && __bRowByRowBound()) {
        // Read result by result, as PQexec would, so that a statement the server answered by rolling
        // the transaction back is seen even where another statement follows it.
        int bSent = 0;
        if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 47, [&] {
                CNAServerWait clWait(m_pclConnexion);
                bSent = __PQsendQuery(_pstGetPGConn(), pszTexte);
                if (bSent) pstResult = s_pstCommandAnswer(_pstGetPGConn(), nullptr, &m_vnEarlierRollbacks);
            }))
            return 0;
    } else if (stBinds.nCount > 0) {
        if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 20, [&] {
                CNAServerWait clWait(m_pclConnexion);
                pstResult = __PQexecParams(_pstGetPGConn(), pszTexte, stBinds.nCount, nullptr,
                                           stBinds.vecValues.data(), stBinds.vecLengths.data(),
                                           stBinds.vecFormats.data(), 0);
            }))
            return 0;
    } else if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 5, [&] {
                   CNAServerWait clWait(m_pclConnexion);
                   pstResult = __PQexec(_pstGetPGConn(), pszTexte);
               })) {
        return 0;
    }
    m_pstResult = pstResult;
    m_bResultOpen = 1;
    if (bRowByRow) {
        m_bRowByRow = 1;
        m_bRowsComing = 1;
        _pclGetPSQLConnexion()->SetRowByRowStatement(this);
    }

    ExecStatusType eStatus = PGRES_FATAL_ERROR;
    if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 6,
                                             [&] { eStatus = __PQresultStatus(m_pstResult); }))
        return 0;
    int bRes = -1;
    switch (eStatus) {
        case PGRES_EMPTY_QUERY:
        case PGRES_COMMAND_OK:
            bRes = 1;
            break;
        case PGRES_TUPLES_OK:
        case PGRES_NONFATAL_ERROR:
        case PGRES_SINGLE_TUPLE:
            bRes = _bInitTabNAColumn(pclError);
            break;
        case PGRES_COPY_OUT:
        case PGRES_COPY_IN:
        case PGRES_COPY_BOTH:
            return _bRefuseCopy(eStatus, pszTexte, eFlags, pclError);
        default:
            break;
    }
    // A write that failed keeps its savepoint, which the recovery returns to.
    if (bRes == 1 && bSavepointApart)
        return m_pclConnexion->bWriteSavepointDirect(pclError,
                                                     CNAConnectionDescription::NA_WRITESAVEPOINT_RELEASE);
    if (bRes != -1) return bRes;
    const CTString clSQL = __clWide(pszTexte, _nGetCodePage());
    _InitExecuteError(knFichier, 19, clSQL.pszGet(), clSQL.nTaille(), static_cast<unsigned>(eFlags),
                      pclError);
    _bCloseParse(nullptr);
    return 0;
}

int CPSQLStatementSQL::_bSendRowByRow(const char* pszSQL, PGresult** ppstResult, int* pbRowByRow,
                                      CNAError* pclError) {
    int bSent = 0;
    if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 30, [&] {
            CNAConnectionUse clUse(m_pclConnexion);
            bSent = __PQsendQuery(_pstGetPGConn(), pszSQL);
        }))
        return 0;
    // Not sent: no result, the connection tells why.
    if (!bSent) return 1;
    PGresult* pstFirst = nullptr;
    ExecStatusType eFirst = PGRES_FATAL_ERROR;
    if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 31, [&] {
            CNAServerWait clWait(m_pclConnexion);
            PGconn* pstConn = _pstGetPGConn();
            __PQsetSingleRowMode(pstConn);
            pstFirst = __PQgetResult(pstConn);
            eFirst = __eStatus(pstFirst);
        }))
        return 0;
    if (eFirst == PGRES_SINGLE_TUPLE) {
        *ppstResult = pstFirst;
        *pbRowByRow = 1;
        m_sRowByRowSQL = pszSQL;
        return 1;
    }
    // No row to read one at a time: the rest comes as one command's answer does, the last result
    // answering and a first error kept.
    PGresult* pstLast = pstFirst;
    const int bOk = CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 32, [&] {
        CNAServerWait clWait(m_pclConnexion);
        pstLast = s_pstCommandAnswer(_pstGetPGConn(), pstFirst);
    });
    *ppstResult = pstLast;
    return bOk;
}

int CPSQLStatementSQL::_bSendUnderWriteSavepoint(const char* pszSQL, PGresult** ppstResult,
                                                 CNAError* pclError) {
    // The text is made again in the same storage at every add.
    std::string& sTexte = m_sUnderWriteSavepoint;
    sTexte =
        CNAConnectionDescription::s_pszWriteSavepointSQL(CNAConnectionDescription::NA_WRITESAVEPOINT_MAKE);
    sTexte += "; ";
    sTexte += pszSQL;
    sTexte += "; ";
    sTexte +=
        CNAConnectionDescription::s_pszWriteSavepointSQL(CNAConnectionDescription::NA_WRITESAVEPOINT_RELEASE);
    int bSent = 0;
    if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 44, [&] {
            CNAConnectionUse clUse(m_pclConnexion);
            bSent = __PQsendQuery(_pstGetPGConn(), sTexte.c_str());
        }))
        return 0;
    // Not sent: no result, the connection tells why.
    if (!bSent) return 1;
    return CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 45, [&] {
        CNAServerWait clWait(m_pclConnexion);
        *ppstResult = s_pstStatementAnswer(_pstGetPGConn(), 1);
    });
}

PGresult* CPSQLStatementSQL::s_pstStatementAnswer(PGconn* pstConn, int nStatement) {
    PGresult* pstAnswer = nullptr;
    // An error or a COPY is the answer whatever comes after it.
    bool bFinal = false;
    int nIndex = 0;
    for (PGresult* pst = pstConn != nullptr ? __PQgetResult(pstConn) : nullptr; pst != nullptr;
         pst = __PQgetResult(pstConn), ++nIndex) {
        const ExecStatusType e = __eStatus(pst);
        const bool bCopy = e == PGRES_COPY_IN || e == PGRES_COPY_OUT || e == PGRES_COPY_BOTH;
        const bool bError = e == PGRES_FATAL_ERROR || e == PGRES_BAD_RESPONSE;
        if (!bFinal && (nIndex == nStatement || bError || bCopy)) {
            if (pstAnswer != nullptr) __PQclear(pstAnswer);
            pstAnswer = pst;
            bFinal = bError || bCopy;
        } else {
            __PQclear(pst);
        }
        // The COPY is ended by whoever reads the answer.
        if (bCopy) break;
    }
    return pstAnswer;
}

PGresult* CPSQLStatementSQL::s_pstCommandAnswer(PGconn* pstConn, PGresult* pstFirst,
                                                std::vector<int>* pvnRollbacks) {
    PGresult* pstLast = pstFirst;
    // The number of pstLast among the results.
    int nLast = pstFirst != nullptr ? 0 : -1;
    for (;;) {
        const ExecStatusType eLast = __eStatus(pstLast);
        if (pstLast != nullptr &&
            (eLast == PGRES_COPY_IN || eLast == PGRES_COPY_OUT || eLast == PGRES_COPY_BOTH))
            break;
        PGresult* pst = pstConn != nullptr ? __PQgetResult(pstConn) : nullptr;
        if (pst == nullptr) break;
        if (pstLast != nullptr && eLast == PGRES_FATAL_ERROR) {
            __PQclear(pst);
            continue;
        }
        if (pstLast != nullptr) {
            if (pvnRollbacks != nullptr && eLast == PGRES_COMMAND_OK) {
                const char* pszTag = __PQcmdStatus(pstLast);
                if (pszTag != nullptr && std::strcmp(pszTag, "ROLLBACK") == 0) pvnRollbacks->push_back(nLast);
            }
            __PQclear(pstLast);
        }
        pstLast = pst;
        ++nLast;
    }
    return pstLast;
}

int CPSQLStatementSQL::_bNextRowResult(PGresult** ppstResult, int* pbKeptRow, CNAError* pclError) {
    *ppstResult = nullptr;
    *pbKeptRow = 0;
    // Under the session's lock: another thread's command on this connection takes the rest of these
    // rows aside under the same lock before it sends its own, so the rows kept and the rows still
    // coming are read in one consistent state.
    return CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 33, [&] {
        CNAServerWait clWait(m_pclConnexion);
        if (m_clKeptRows.bTakeNext()) {
            *pbKeptRow = 1;
            return;
        }
        if (!m_dqKeptRows.empty()) {
            *ppstResult = m_dqKeptRows.front();
            m_dqKeptRows.pop_front();
            return;
        }
        if (m_bRowsComing) *ppstResult = __PQgetResult(_pstGetPGConn());
    });
}

int CPSQLStatementSQL::_bFetchRowByRow(CNAError* pclError) {
    // The first row came with the execution.
    if (m_llCurrentRow < 0 && m_llNbRow > 0) {
        m_llCurrentRow = 0;
        m_bEOD = 0;
        return 1;
    }
    if (m_bEOD && m_llCurrentRow >= 0) return 1;
    PGresult* pstNext = nullptr;
    int bKeptRow = 0;
    ExecStatusType eStatus = PGRES_TUPLES_OK;
    if (!_bNextRowResult(&pstNext, &bKeptRow, pclError) ||
        !CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 6, [&] {
            if (pstNext != nullptr) eStatus = __PQresultStatus(pstNext);
            if (eStatus == PGRES_SINGLE_TUPLE) __PQclear(m_pstResult);
        })) {
        m_bEOD = 1;
        return 0;
    }
    if (bKeptRow) {
        // The result held stays for its description; the row is the one kept.
        m_bKeptRowCurrent = 1;
        _ForgetMeasure();
        m_llCurrentRow = 0;
        m_llNbRow = 1;
        m_bEOD = 0;
        return 1;
    }
    if (eStatus == PGRES_SINGLE_TUPLE) {
        m_bKeptRowCurrent = 0;
        m_pstResult = pstNext;
        _ForgetMeasure();
        m_llCurrentRow = 0;
        m_llNbRow = 1;
        m_bEOD = 0;
        return 1;
    }
    // The end: the last row stays current, as it does at the end of a whole result.
    m_bEOD = 1;
    if (pstNext == nullptr && m_bRowsCut) {
        m_bRowsCut = 0;
        _bInitConnexionError(knFichier, 34, pclError);
        return 0;
    }
    int bRes = 1;
    if (eStatus != PGRES_TUPLES_OK) {
        // The server stopped the statement part way: its error, as an execution's.
        PGresult* pstRow = m_pstResult;
        m_pstResult = pstNext;
        pstNext = nullptr;
        const CTString clSQL = __clWide(m_sRowByRowSQL.c_str(), _nGetCodePage());
        _InitExecuteError(knFichier, 35, clSQL.pszGet(), clSQL.nTaille(), 0, pclError);
        CNAFunctionLoader::g_bCallProtected(nullptr, m_pclConnexion, knFichier, 4,
                                            [&] { __PQclear(pstRow); });
        m_bKeptRowCurrent = 0;
        m_llCurrentRow = -1;
        m_llNbRow = 0;
        bRes = 0;
    }
    if (pstNext != nullptr)
        CNAFunctionLoader::g_bCallProtected(nullptr, m_pclConnexion, knFichier, 4,
                                            [&] { __PQclear(pstNext); });
    if (!_bDropRestOfRows(pclError)) bRes = 0;
    return bRes;
}

bool CPSQLStatementSQL::_bKeepRowCompactly(PGresult* pstRow) {
    const int nColumns = __PQnfields(pstRow);
    CPSQLKeptRows::STValue astValues[32];
    std::vector<CPSQLKeptRows::STValue> vecValues;
    CPSQLKeptRows::STValue* pstValues = astValues;
    if (nColumns > static_cast<int>(std::size(astValues))) {
        try {
            vecValues.resize(static_cast<size_t>(nColumns));
        } catch (const std::bad_alloc&) {
            return false;
        }
        pstValues = vecValues.data();
    }
    for (int c = 0; c < nColumns; ++c) {
        const bool bNull = __PQgetisnull(pstRow, 0, c) == 1;
        pstValues[c].pszText = bNull ? nullptr : __PQgetvalue(pstRow, 0, c);
        pstValues[c].nLength = bNull ? 0 : static_cast<uint32_t>(__PQgetlength(pstRow, 0, c));
    }
    return m_clKeptRows.bAdd(pstValues, nColumns);
}

// Called with the session's lock held (a command about to be sent on the connection).
int CPSQLStatementSQL::_bKeepRestOfRows(CNAError* pclError) {
    const int bOk = CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 36, [&] {
        CNAServerWait clWait(m_pclConnexion);
        PGconn* pstConn = _pstGetPGConn();
        while (m_bRowsComing && pstConn != nullptr) {
            PGresult* pst = __PQgetResult(pstConn);
            if (pst == nullptr) break;
            // A row memory cannot keep compactly is kept as it came, and so is every row after it,
            // so that they are read in their order.
            if (m_dqKeptRows.empty() && __PQresultStatus(pst) == PGRES_SINGLE_TUPLE &&
                _bKeepRowCompactly(pst)) {
                __PQclear(pst);
                continue;
            }
            m_dqKeptRows.push_back(pst);
        }
    });
    _ForgetRowsComing();
    return bOk;
}

// Called with the session's lock held (a transaction about to be judged).
int CPSQLStatementSQL::_bReadRestOfRows(CNAError* pclError) {
    if (!m_bRowsComing) return 1;
    if (!_bKeepRestOfRows(pclError)) return 0;
    // The rows kept end where the statement ended: with its last row, or with its error.
    for (PGresult* pst : m_dqKeptRows) {
        ExecStatusType eStatus = PGRES_TUPLES_OK;
        if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 39,
                                                 [&] { eStatus = __PQresultStatus(pst); }))
            return 0;
        if (eStatus == PGRES_SINGLE_TUPLE || eStatus == PGRES_TUPLES_OK) continue;
        const CTString clSQL = __clWide(m_sRowByRowSQL.c_str(), _nGetCodePage());
        _bInitResultError(pst, knFichier, 40, pclError);
        _DumpQueryInError(clSQL.pszGet(), clSQL.nTaille(), 0, pclError);
        return 0;
    }
    return 1;
}

int CPSQLStatementSQL::_bRolledBackUnasked(const wchar_t* pszSQL) {
    CTString clStatus;
    const bool bLast = _bGetCommandStatus(&clStatus) && clStatus == L"ROLLBACK";
    if (!bLast && m_vnEarlierRollbacks.empty()) return 0;
    if (pszSQL == nullptr) return 1;
    // How the server reads a backslash in a plain quoted text; both ways when it does not say.
    int nStandard = -1;
    CNAFunctionLoader::g_bCallProtected(nullptr, m_pclConnexion, knFichier, 46, [&] {
        CNAConnectionUse clUse(m_pclConnexion);
        PGconn* pstConn = _pstGetPGConn();
        const char* psz =
            pstConn != nullptr ? __PQparameterStatus(pstConn, "standard_conforming_strings") : nullptr;
        if (psz != nullptr && std::strcmp(psz, "on") == 0) nStandard = 1;
        if (psz != nullptr && std::strcmp(psz, "off") == 0) nStandard = 0;
    });
    // The program's wide text in UTF-8, every byte of a character beyond ASCII one of 0x80 and above: read
    // by characters, as the server reads the text it was sent in the client encoding.
    std::string sUTF8(UTF8ByteLen(pszSQL) + 1, '\0');
    sUTF8.resize(WideToUTF8(sUTF8.data(), pszSQL));
    if (bLast && !psql::bStatementRollsBack(sUTF8.c_str(), psql::ETextEncoding::BYTES, nStandard)) return 1;
    for (const int n : m_vnEarlierRollbacks)
        if (!psql::bStatementRollsBack(sUTF8.c_str(), psql::ETextEncoding::BYTES, nStandard, n)) return 1;
    return 0;
}

int CPSQLStatementSQL::_bGetCommandStatus(CTString* pclStatus) {
    if (m_pstResult == nullptr || pclStatus == nullptr) return 0;
    const char* psz = nullptr;
    if (!CNAFunctionLoader::g_bCallProtected(nullptr, m_pclConnexion, knFichier, 41,
                                             [&] { psz = __PQcmdStatus(m_pstResult); }) ||
        psz == nullptr)
        return 0;
    *pclStatus = __clWide(psz, _nGetCodePage());
    return 1;
}

// Called with the session's lock held (the connection closing).
void CPSQLStatementSQL::_AbandonRestOfRows() {
    if (m_bRowsComing) m_bRowsCut = 1;
    _ForgetRowsComing();
}

void CPSQLStatementSQL::_ForgetRowsComing() {
    m_bRowsComing = 0;
    if (m_pclConnexion != nullptr && _pclGetPSQLConnexion()->pclGetRowByRowStatementNoRef() == this)
        _pclGetPSQLConnexion()->SetRowByRowStatement(nullptr);
}

int CPSQLStatementSQL::_bDropRestOfRows(CNAError* pclError) {
    // Only a statement read row by row has rows kept or coming; what it has is read under the
    // session's lock, like every step of its reading.
    if (!m_bRowByRow) return 1;
    return CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 37, [&] {
        CNAServerWait clWait(m_pclConnexion);
        for (PGresult* pst : m_dqKeptRows) __PQclear(pst);
        m_dqKeptRows.clear();
        // The row held, when it is one kept compactly, stays readable until the result is closed.
        if (!m_bKeptRowCurrent) m_clKeptRows.Clear();
        PGconn* pstConn = _pstGetPGConn();
        if (m_bRowsComing && pstConn != nullptr) {
            for (PGresult* pst = __PQgetResult(pstConn); pst != nullptr; pst = __PQgetResult(pstConn))
                __PQclear(pst);
        }
        m_bRowsCut = 0;
        _ForgetRowsComing();
    });
}

int CPSQLStatementSQL::_bRefuseCopy(ExecStatusType eStatus, const char* pszSQL, NA_WRITEPARSEFLAGS eFlags,
                                    CNAError* pclError) {
    // The driver has no way to hand the runtime the rows of a COPY, nor to take them from it: the
    // COPY is ended at once so that the connection takes statements again, and the caller learns
    // that nothing was copied.
    _bCloseParse(nullptr);
    _EndCopy(eStatus);
    _RaiseCopyError(21, L"la commande COPY a été interrompue.", pszSQL, eFlags, pclError);
    return 0;
}

void CPSQLStatementSQL::_RaiseCopyError(int nSite, const wchar_t* pszWhat, const char* pszSQL,
                                        NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, nSite, m_pclConnexion, nullptr, nullptr,
                           knErreurNonSupportee);
    if (pclError != nullptr) {
        CTString clMessage(
            L"Les échanges de données de COPY (FROM STDIN, TO STDOUT) ne sont pas pris en charge : ");
        clMessage.Add(pszWhat);
        pclError->AddUserMessageNoFormat(clMessage.pszGet());
    }
    _DumpQueryInError(pszSQL, -1, static_cast<unsigned>(eFlags), pclError);
}

int CPSQLStatementSQL::_bNoCopyAmongSeveral(const char* pszSQL, NA_WRITEPARSEFLAGS eFlags, bool* pbSeveral,
                                            CNAError* pclError) {
    *pbSeveral = false;
    if (std::strchr(pszSQL, ';') == nullptr) return 1;
    // How the server reads a backslash in a plain quoted text (both ways when it does not say), and
    // the encoding it reads the text in: the one it reports, which the code page names otherwise.
    int nStandard = -1;
    bool bEncoding = false;
    psql::ETextEncoding eEncoding = psql::ETextEncoding::BYTES;
    CNAFunctionLoader::g_bCallProtected(nullptr, m_pclConnexion, knFichier, 42, [&] {
        CNAConnectionUse clUse(m_pclConnexion);
        PGconn* pstConn = _pstGetPGConn();
        if (pstConn == nullptr) return;
        const char* psz = __PQparameterStatus(pstConn, "standard_conforming_strings");
        if (psz != nullptr && std::strcmp(psz, "on") == 0) nStandard = 1;
        if (psz != nullptr && std::strcmp(psz, "off") == 0) nStandard = 0;
        psz = __PQparameterStatus(pstConn, "client_encoding");
        bEncoding = psz != nullptr;
        if (bEncoding) eEncoding = psql::eTextEncodingNamed(psz);
    });
    if (!bEncoding) eEncoding = psql::eTextEncodingOfCodePage(_nGetCodePage());
    const psql::STStatementsRead st = psql::stReadStatements(pszSQL, eEncoding, nStandard);
    *pbSeveral = st.bSeveral;
    if (!st.bCopyAmongSeveral) return 1;
    // The COPY would be refused once sent, while the server ran the statements after it anyway: the
    // text is refused before anything runs.
    _RaiseCopyError(43, L"le texte de plusieurs instructions qui en contient un n'a pas été exécuté.", pszSQL,
                    eFlags, pclError);
    return 0;
}

void CPSQLStatementSQL::_EndCopy(ExecStatusType eStatus) {
    // Every result of the connection is taken until there is none: a COPY from the client ends with
    // a failure (the server drops what it received), a COPY to the client is read to its end, and
    // whatever followed in the same text runs out. Nothing here changes the answer, already a
    // failure; a connection that cannot end its COPY is left to its own error.
    CNAFunctionLoader::g_bCallProtected(nullptr, m_pclConnexion, knFichier, 22, [&] {
        // The server sends the rest of the COPY and its end: a wait.
        CNAServerWait clWait(m_pclConnexion);
        PGconn* pstConn = _pstGetPGConn();
        if (pstConn == nullptr) return;
        for (;;) {
            if (eStatus == PGRES_COPY_IN || eStatus == PGRES_COPY_BOTH) {
                if (__PQputCopyEnd(pstConn, "COPY refused by the client") != 1) return;
            }
            if (eStatus == PGRES_COPY_OUT || eStatus == PGRES_COPY_BOTH) {
                char* pszData = nullptr;
                int n = 0;
                while ((n = __PQgetCopyData(pstConn, &pszData, 0)) > 0) __PQfreemem(pszData);
                if (n != -1) return;
            }
            PGresult* pstResult = __PQgetResult(pstConn);
            if (pstResult == nullptr) return;
            eStatus = __PQresultStatus(pstResult);
            __PQclear(pstResult);
        }
    });
}

int CPSQLStatementSQL::_bCloseParse(CNAError* pclError) {
    _ForgetMeasure();
    int bRes = 1;
    if (m_pstResult != nullptr) {
        PGresult* pstResult = m_pstResult;
        bRes = CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 4,
                                                   [&] { __PQclear(pstResult); });
    }
    m_pstResult = nullptr;
    m_bResultOpen = 0;
    m_bKeptRowCurrent = 0;
    // Rows kept or still coming belong to this result: they go with it, and the server connection
    // is left ready for the next command.
    if (!_bDropRestOfRows(pclError)) bRes = 0;
    m_bRowByRow = 0;
    m_sRowByRowSQL.clear();
    return bRes;
}

int CPSQLStatementSQL::_bGetBinds(CNACommand* pclCommand, STBinds* pstBinds, CNAError*) {
    pstBinds->nCount = 0;
    const int nBinds = pclCommand != nullptr ? pclCommand->nGetBindNbr() : 0;
    if (nBinds <= 0) return 1;
    // Every entry is set: a bind that is not a binary buffer is sent as NULL text rather than left
    // undefined (the commands make binds for binary values only).
    pstBinds->vecValues.assign(static_cast<size_t>(nBinds), nullptr);
    pstBinds->vecLengths.assign(static_cast<size_t>(nBinds), 0);
    pstBinds->vecFormats.assign(static_cast<size_t>(nBinds), 0);
    for (int i = 0; i < nBinds; ++i) {
        CNABind* pclBind = pclCommand->pclGetBindNoRef(i);
        CNAConvertVariant* pclValue = pclBind != nullptr ? pclBind->pclGetValueNoRef() : nullptr;
        if (pclValue == nullptr || pclValue->wGetVGType() != VG_BIN || pclValue->bIsNull()) continue;
        // Binds are numbered from 1 in the text ($1, $2 ...).
        const int nIndex = pclBind->nGetNumber() >= 1 ? static_cast<int>(pclBind->nGetNumber()) - 1 : i;
        if (nIndex >= nBinds) continue;
        const auto* pby = static_cast<const char*>(pclValue->pGetData());
        // An empty buffer still needs an address: libpq reads a null one as SQL NULL.
        pstBinds->vecValues[static_cast<size_t>(nIndex)] = pby != nullptr ? pby : "";
        pstBinds->vecLengths[static_cast<size_t>(nIndex)] = static_cast<int>(pclValue->nGetSize());
        pstBinds->vecFormats[static_cast<size_t>(nIndex)] = 1;
    }
    pstBinds->nCount = nBinds;
    return 1;
}

// --- Result ---------------------------------------------------------------------------------------

int CPSQLStatementSQL::_bInitTabNAColumn(CNAError* pclError) {
    // The rows the fill counted belong to the result described before.
    m_bMeasureOnFill = 0;
    m_llFilledFrom = 0;
    m_llFilledTo = 0;
    m_llFilledMaxLen = 0;
    int nColonnes = 0;
    if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 7,
                                             [&] { nColonnes = __PQnfields(m_pstResult); }))
        return 0;
    m_nNbColumn = nColonnes;
    // A result without columns still has its rows (SELECT * of a table without columns).
    int nLignes = 0;
    if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 8,
                                             [&] { nLignes = __PQntuples(m_pstResult); })) {
        m_nNbColumn = 0;
        return 0;
    }
    m_llNbRow = nLignes;
    if (nColonnes <= 0) {
        m_nNbColumn = 0;
        return 1;
    }

    bool bReprise = false;
    if (_pclNewTabNAColumn(nColonnes, &bReprise) == nullptr) {
        m_nNbColumn = 0;
        CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 1, m_pclConnexion, nullptr, nullptr,
                               12);
        return 0;
    }
    CPSQLConnection* pclConnexion = _pclGetPSQLConnexion();
    const int nCodePage = _nGetCodePage();
    // Whether every column reads as it did in the previous result described in the same array.
    bool bSame = bReprise;
    // The result, its connection and the array stay the same for every column: read once, they are
    // not read again after each of the library's calls.
    const PGresult* const pstResult = m_pstResult;
    CNAConnectionDescription* const pclDescription = m_pclConnexion;
    CNAColumnSQL* const pclColonnes = m_pclTabColumn;
    // Every column's format is the library's answer, kept or written below.
    bool bAllText = true;
    for (int i = 0; i < nColonnes; ++i) {
        CNAColumnSQL& clColonne = pclColonnes[i];
        const char* pszNom = nullptr;
        int nFormat = 0;
        Oid nType = 0;
        int nModificateur = -1;
        if (!CNAFunctionLoader::g_bCallProtected(pclError, pclDescription, knFichier, 9,
                                                 [&] { pszNom = __PQfname(pstResult, i); }) ||
            !CNAFunctionLoader::g_bCallProtected(pclError, pclDescription, knFichier, 10,
                                                 [&] { nFormat = __PQfformat(pstResult, i); }) ||
            !CNAFunctionLoader::g_bCallProtected(pclError, pclDescription, knFichier, 11,
                                                 [&] { nType = __PQftype(pstResult, i); }) ||
            !CNAFunctionLoader::g_bCallProtected(pclError, pclDescription, knFichier, 12,
                                                 [&] { nModificateur = __PQfmod(pstResult, i); })) {
            _FreeTabNAColumn();
            m_nNbColumn = 0;
            return 0;
        }
        bAllText = bAllText && nFormat == 0;
        bool bColumnSame = bReprise;
        if (!bReprise || !__bMemeNomASCII(clColonne.m_clName, pszNom)) {
            clColonne.m_clName = __clWide(pszNom, nCodePage);
            bColumnSame = false;
        }
        bColumnSame = bColumnSame && clColonne.m_nFormat == nFormat && clColonne.m_nServerType == nType &&
                      clColonne.m_nTypeModifier == nModificateur;
        bSame = bSame && bColumnSame;
        // The digits and the item type follow from the server's type and modifier alone: a column
        // that reads as it did in the previous result keeps them (the kept row plan relies on it).
        if (bColumnSame) continue;
        clColonne.m_nFormat = nFormat;
        clColonne.m_nServerType = static_cast<int32_t>(nType);
        clColonne.m_nTypeModifier = nModificateur;
        clColonne.m_nDecimalDigits = 0;
        clColonne.m_nIntegerDigits = 0;
        if (nModificateur != -1 && nType == 1700) {
            clColonne.m_nDecimalDigits = (nModificateur & 0xFFFF) - 4;
            clColonne.m_nIntegerDigits = (nModificateur >> 16) - clColonne.m_nDecimalDigits;
        }
        eNA_ITEMTYPE eType = NA_IT_EMPTY;
        unsigned nTaille = 0;
        pclConnexion->bConvertResultItemType(&eType, &nTaille, static_cast<int>(nType), nModificateur,
                                             clColonne.m_nIntegerDigits, clColonne.m_nDecimalDigits);
        clColonne.m_eItemType = eType;
        clColonne.m_nSize = nTaille;
    }
    if (bSame) _KeepDescriptionId();
    // The fill's lengths are counted for the measure only where the windows are sized by it (no
    // window size on the connection) and each length is the text's.
    m_bMeasureOnFill = bAllText && m_pclConnexion != nullptr && m_pclConnexion->m_llCacheSize == -2;
    return 1;
}

int CPSQLStatementSQL::bFetch(unsigned, CNAError* pclError) {
    if (m_bRowByRow) return _bFetchRowByRow(pclError);
    if (m_llNbRow > 0) _bFetch();
    return 1;
}

int CPSQLStatementSQL::_bFetch() {
    if (m_llCurrentRow + 1 < m_llNbRow) {
        ++m_llCurrentRow;
        m_bEOD = 0;
    } else {
        m_bEOD = 1;
    }
    return 1;
}

int64_t CPSQLStatementSQL::nGetRowMaxLen() const {
    if (m_llMeasuredRowMaxLen >= 0) return m_llMeasuredRowMaxLen;
    int64_t llMax = 0;
    if (m_bKeptRowCurrent) {
        // The row as the library would have held it.
        const CPSQLKeptRows::STValue* pstRow = m_clKeptRows.pstGetRow();
        for (int c = 0; c < m_clKeptRows.nGetColumns(); ++c)
            llMax += static_cast<int64_t>(pstRow[c].nLength) + 1 + static_cast<int64_t>(2 * sizeof(void*));
    } else if (m_pstResult != nullptr && m_nNbColumn > 0 && m_llNbRow > 0) {
        // libpq describes each value by its length and its address. The rows the fill counted are
        // not read again.
        const auto nDescriptor = static_cast<int64_t>(2 * sizeof(void*));
        const int64_t llFrom = m_llFilledTo > m_llFilledFrom ? m_llFilledFrom : 0;
        const int64_t llTo = m_llFilledTo > m_llFilledFrom ? m_llFilledTo : 0;
        CNAFunctionLoader::g_bCallProtected(nullptr, m_pclConnexion, knFichier, 16, [&] {
            int64_t llRead = 0;
            auto ReadRows = [&](int64_t llFirst, int64_t llEnd) {
                for (int r = static_cast<int>(llFirst); r < static_cast<int>(llEnd); ++r) {
                    int64_t llRow = 0;
                    for (int c = 0; c < m_nNbColumn; ++c)
                        llRow += __PQgetlength(m_pstResult, r, c) + 1 + nDescriptor;
                    if (llRow > llRead) llRead = llRow;
                }
            };
            ReadRows(0, llFrom);
            ReadRows(llTo, m_llNbRow);
            // A library without value lengths measures nothing, whoever read the rows: asked once
            // here as it would have been for the first row.
            if (llFrom == 0 && llTo == m_llNbRow) (void)__PQgetlength(m_pstResult, 0, 0);
            llMax = llRead > m_llFilledMaxLen ? llRead : m_llFilledMaxLen;
        });
    }
    m_llMeasuredRowMaxLen = llMax;
    return llMax;
}

int CPSQLStatementSQL::_nDatePunctuation(Oid nType) const {
    if (!__bTypeDate(nType) || !m_pclConnexion->m_bOpenedBySQLDriver) return 0;
    if (nType == knOidInterval) return STServerText::DURATION_PUNCTUATION;
    if (nType == knOidTimestampTz || nType == knOidTimeTz) return STServerText::ZONED_PUNCTUATION;
    return STServerText::DATE_PUNCTUATION;
}

int CPSQLStatementSQL::_bGetServerText(unsigned nColumn, STServerText* pstText) {
    const int c = static_cast<int>(nColumn);
    if (m_pstResult == nullptr || m_pclTabColumn == nullptr || c >= m_nNbColumn || m_llCurrentRow < 0 ||
        m_llCurrentRow >= m_llNbRow)
        return 0;
    const CNAColumnSQL& clColonne = m_pclTabColumn[c];
    if (clColonne.m_nFormat != 0) return 0;
    const Oid nType = static_cast<Oid>(clColonne.m_nServerType);
    if (__bReadItsOwnWay(nType)) return 0;
    const int r = static_cast<int>(m_llCurrentRow);
    if (m_bKeptRowCurrent) {
        if (c >= m_clKeptRows.nGetColumns()) return 0;
        const CPSQLKeptRows::STValue& stValue = m_clKeptRows.pstGetRow()[c];
        pstText->bNull = stValue.pszText == nullptr;
        pstText->pszText = stValue.pszText;
        pstText->nLength = stValue.nLength;
        pstText->nDatePunctuation = _nDatePunctuation(nType);
        pstText->nCodePage = _nGetCodePage();
        return 1;
    }
    return CNAFunctionLoader::g_bCallProtected(nullptr, m_pclConnexion, knFichier, 15, [&] {
        pstText->bNull = __PQgetisnull(m_pstResult, r, c) == 1;
        pstText->pszText = pstText->bNull ? nullptr : __PQgetvalue(m_pstResult, r, c);
        pstText->nLength =
            pstText->pszText != nullptr ? static_cast<uint64_t>(__PQgetlength(m_pstResult, r, c)) : 0;
        pstText->nDatePunctuation = _nDatePunctuation(nType);
        pstText->nCodePage = _nGetCodePage();
    });
}

int CPSQLStatementSQL::_bReadAsServerText(unsigned nColumn) const {
    const int c = static_cast<int>(nColumn);
    if (m_pclTabColumn == nullptr || c >= m_nNbColumn || m_pclConnexion == nullptr) return 0;
    const CNAColumnSQL& clColonne = m_pclTabColumn[c];
    if (clColonne.m_nFormat != 0) return 0;
    const Oid nType = static_cast<Oid>(clColonne.m_nServerType);
    if (__bReadItsOwnWay(nType)) return 0;
    return __bTypeDate(nType) && m_pclConnexion->m_bOpenedBySQLDriver ? 0 : 1;
}

int CPSQLStatementSQL::_bGetRowServerTexts(const int32_t* pnColumns, int nCount, int bEveryColumn,
                                           STServerText* pstTexts, unsigned* pnCodePage, int* pbFailed,
                                           CNAError* pclError) {
    *pbFailed = 0;
    if (m_pstResult == nullptr || m_llCurrentRow < 0 || m_llCurrentRow >= m_llNbRow) return 0;
    const int r = static_cast<int>(m_llCurrentRow);
    if (m_bKeptRowCurrent) {
        const CPSQLKeptRows::STValue* pstRow = m_clKeptRows.pstGetRow();
        for (int i = 0; i < nCount; ++i) {
            if (pnColumns[i] < 0 || pnColumns[i] >= m_clKeptRows.nGetColumns()) {
                *pbFailed = 1;
                return 0;
            }
            const CPSQLKeptRows::STValue& stValue = pstRow[pnColumns[i]];
            pstTexts[i].bNull = stValue.pszText == nullptr;
            pstTexts[i].pszText = stValue.pszText;
            pstTexts[i].nLength = stValue.nLength;
        }
        *pnCodePage = static_cast<unsigned>(_nGetCodePage());
        return 1;
    }
    // The result is taken once for the row: nothing the loop calls changes it. A row the measure
    // counts has its texts' lengths added up as they are taken, rather than read again after the
    // loop; that loop is a call of its own, so that the other rows' loop keeps its registers.
    const PGresult* pstResult = m_pstResult;
    const bool bMeasure = m_bMeasureOnFill && bEveryColumn && nCount == m_nNbColumn;
    uint64_t nLengths = 0;
    if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 14, [&] {
            if (bMeasure)
                nLengths = __nTakeMeasuredRowTexts(pstResult, r, pnColumns, nCount, pstTexts);
            else
                __nTakeRowTexts<false>(pstResult, r, pnColumns, nCount, pstTexts);
        })) {
        *pbFailed = 1;
        return 0;
    }
    if (bMeasure) _MeasureFilledRow(r, nCount, nLengths);
    *pnCodePage = static_cast<unsigned>(_nGetCodePage());
    return 1;
}

[[gnu::noinline]] void CPSQLStatementSQL::_MeasureFilledRow(int64_t r, int nCount, uint64_t nLengths) {
    // Only a row next to those counted extends them (the first starts them); a row read again or
    // out of turn is left to the measure.
    if (m_llFilledTo > m_llFilledFrom && r != m_llFilledTo) return;
    // A NULL's text is empty to libpq as to the fill.
    const int64_t llRow = static_cast<int64_t>(nCount) * (1 + static_cast<int64_t>(2 * sizeof(void*))) +
                          static_cast<int64_t>(nLengths);
    if (m_llFilledTo == m_llFilledFrom) {
        m_llFilledFrom = r;
        m_llFilledTo = r;
    }
    if (llRow > m_llFilledMaxLen) m_llFilledMaxLen = llRow;
    m_llFilledTo = r + 1;
}

int CPSQLStatementSQL::bDataSeek(int64_t llRow, CNAError*) {
    m_llCurrentRow = llRow - 1;
    return 1;
}

int CPSQLStatementSQL::bGetAffected_rows(uint64_t* pllRows, CNAError* pclError) {
    const char* pszLignes = nullptr;
    if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 18,
                                             [&] { pszLignes = __PQcmdTuples(m_pstResult); }))
        return 0;
    *pllRows =
        pszLignes != nullptr && *pszLignes != 0 ? static_cast<uint64_t>(strtoll(pszLignes, nullptr, 10)) : 0;
    return 1;
}

int CPSQLStatementSQL::bGetValue(CNAConvertVariant* pclValue, unsigned nColumn, unsigned,
                                 CNAError* pclError) {
    const int r = static_cast<int>(m_llCurrentRow);
    const int c = static_cast<int>(nColumn);
    int bNull = 1;
    const char* t = nullptr;
    if (m_bKeptRowCurrent) {
        // A column the row does not have reads as NULL, as the library answers it.
        if (c >= 0 && c < m_clKeptRows.nGetColumns()) t = m_clKeptRows.pstGetRow()[c].pszText;
        bNull = t == nullptr;
    } else if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 14,
                                                    [&] { bNull = __PQgetisnull(m_pstResult, r, c); })) {
        return 0;
    }
    if (bNull == 1) {
        pclValue->SetNull();
        return 1;
    }
    if (t == nullptr && !CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 15,
                                                             [&] { t = __PQgetvalue(m_pstResult, r, c); }))
        return 0;
    // Results are asked for in text form: a binary column is not read.
    CNAColumnSQL* pclColonne = m_pclTabColumn != nullptr && c < m_nNbColumn ? &m_pclTabColumn[c] : nullptr;
    if (pclColonne == nullptr || pclColonne->m_nFormat != 0 || t == nullptr) return 1;

    CPSQLConnection* pclConnexion = _pclGetPSQLConnexion();
    const unsigned nCodePage = static_cast<unsigned>(_nGetCodePage());
    const Oid nType = static_cast<Oid>(pclColonne->m_nServerType);
    char szOctet[8];
    switch (nType) {
        case 16: {
            const char* pszBool = CNAConvertVariant::s_bTextToBool(t) ? "1" : "0";
            return pclValue->bSetValueDB(pszBool, 1, 1252, pclError);
        }
        case 17:
        case 1560:
        case 1562: {
            int64_t nOctets = 0;
            unsigned char* pbyOctets = nullptr;
            if (!pclConnexion->bUnescapeBytea(pclError, t, &nOctets, &pbyOctets,
                                              pclColonne->m_clTableName.pszGet(),
                                              pclColonne->m_clName.pszGet()))
                return 0;
            const auto nLongueur = static_cast<uint64_t>(nOctets);
            int bRes;
            if (pclValue->eGetVarType() != NA_VARTYPE_BOUND &&
                (any_data::bIsWideText(pclValue->wGetVGType()) ||
                 any_data::bIsAnsiText(pclValue->wGetVGType())) &&
                !__bBytesAreText(pbyOctets, nLongueur, nCodePage)) {
                // Bytes that are no text of the connection's code page would read as an empty or a cut
                // text: the value is refused, named by the server's text of it.
                pclValue->RaiseServerTextError(t, strlen(t), nCodePage, pclError);
                bRes = 0;
            } else if (pclValue->eGetVarType() == NA_VARTYPE_BOUND) {
                const eNA_ITEMTYPE eType = pclValue->eNAGetItemTypeAnalyse();
                if (eType == NA_IT_BINAIRE)
                    bRes = pclValue->bSetServerBinaryString(pbyOctets, nLongueur, t,
                                                            static_cast<uint64_t>(-1), nCodePage, pclError);
                else if (eType == NA_IT_UUID256 || eType == NA_IT_UUID256_AUTO || eType == NA_IT_COMBINAISON)
                    bRes = pclValue->bSetValue(pbyOctets, nLongueur, pclError);
                else
                    bRes = pclValue->bSetValueDB(reinterpret_cast<const char*>(pbyOctets), nLongueur,
                                                 nCodePage, pclError);
            } else {
                bRes = pclValue->bSetValueDB(reinterpret_cast<const char*>(pbyOctets), nLongueur, nCodePage,
                                             pclError);
            }
            pclConnexion->FreeUnescapeBytea(t, pbyOctets);
            return bRes;
        }
        case 2950:
            return pclValue->bSetValue(t, strlen(t), pclError);
        case knOidChar:
            // One byte, written as itself: a number item holds its integer, which no text of the
            // byte ('a', '5') reads as; a text item takes the server's text.
            if (__bNumberSlot(pclValue->wGetVGType())) {
                unsigned char byOctet = 0;
                const size_t nTexte = strlen(t);
                if (!server_text::bCharByteFromText(t, nTexte, &byOctet)) {
                    pclValue->RaiseServerTextError(t, nTexte, nCodePage, pclError);
                    return 0;
                }
                server_text::ByteNumberText(byOctet, pclValue->wGetVGType(), szOctet);
                t = szOctet;
            }
            break;
        default:
            break;
    }
    if (__bTypeDate(nType) && m_pclConnexion->m_bOpenedBySQLDriver) {
        // The server writes dates, times and durations in ASCII: each byte is its character.
        const int nMode = _nDatePunctuation(nType);
        std::wstring sDate;
        STServerText::STPunctuationState stPunctuation;
        for (const char* p = t; *p != '\0'; ++p)
            if (!STServerText::s_bDropped(nMode, static_cast<unsigned char>(*p), &stPunctuation))
                sDate.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
        return pclValue->bSetValue(sDate.c_str(), static_cast<uint64_t>(sDate.size()), pclError);
    }
    const size_t nLength = strlen(t);
    int bResult = 0;
    if (CNAFastValue::s_bSetServerText(pclValue, t, nLength, nCodePage, &bResult)) return bResult;
    return pclValue->bSetValueDB(t, nLength, nCodePage, pclError);
}

// --- Errors ---------------------------------------------------------------------------------------

int CPSQLStatementSQL::_bInitLastError(unsigned nFichier, unsigned nSite, CNAError* pclError) {
    return _bInitResultError(m_pstResult, nFichier, nSite, pclError);
}

int CPSQLStatementSQL::_bInitResultError(const PGresult* pstResult, unsigned nFichier, unsigned nSite,
                                         CNAError* pclError) {
    // The constraint named is this error's own, never one an earlier error of the statement named.
    m_clErrorConstraint.Vide();
    m_clErrorState.Vide();
    // Without a result libpq keeps the reason on the connection: a lost server connection, or a
    // failure before anything reached the server (memory, an unusable text).
    if (pstResult == nullptr) return _bInitConnexionError(nFichier, nSite, pclError);
    const char* pszEtat = nullptr;
    if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 1,
                                             [&] { pszEtat = __PQresultErrorField(pstResult, 'C'); }))
        return 0;
    // An error libpq made itself (the server went away mid-statement...) has no SQLSTATE: its text is
    // on the connection.
    if (pszEtat == nullptr || *pszEtat == 0) return _bInitConnexionError(nFichier, nSite, pclError);
    const int nCodePage = _nGetCodePage();
    const CTString clEtat = __clWide(pszEtat, nCodePage);
    m_clErrorState = clEtat;
    const auto nCode = static_cast<int32_t>(strtol(pszEtat, nullptr, 10));
    if (__bChiffres(clEtat.pszGet()) && nCode == 0) return 1;

    const char* pszContrainte = nullptr;
    if (CNAFunctionLoader::g_bCallProtected(nullptr, m_pclConnexion, knFichier, 44, [&] {
            pszContrainte = __PQresultErrorField(pstResult, PG_DIAG_CONSTRAINT_NAME);
        }))
        m_clErrorConstraint = __clWide(pszContrainte, nCodePage);
    const char* pszMessage = nullptr;
    const int bMessage = CNAFunctionLoader::g_bCallProtected(
        pclError, m_pclConnexion, knFichier, 2, [&] { pszMessage = __PQresultErrorMessage(pstResult); });
    const wchar_t* pszServeur = m_pclConnexion->pszGetDataBase();
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, static_cast<int>(nFichier),
                           static_cast<int>(nSite), m_pclConnexion, nullptr, nullptr, 80,
                           pszServeur != nullptr ? pszServeur : L"", clEtat.pszGet());
    if (!bMessage) return 0;
    if (pclError != nullptr) {
        const CTString clMessage = __clWide(pszMessage, nCodePage);
        pclError->AddUserMessageNoFormat(clMessage.pszGet());
        pclError->SetDataBaseErrorMessage(clMessage.pszGet());
        pclError->SetDataBaseErrorCode(nCode);
    }
    return 1;
}

int CPSQLStatementSQL::_bInitConnexionError(unsigned nFichier, unsigned nSite, CNAError* pclError) {
    ConnStatusType eStatus = CONNECTION_OK;
    CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 1, [&] {
        CNAConnectionUse clUse(m_pclConnexion);
        eStatus = __PQstatus(_pstGetPGConn());
    });
    m_pclConnexion->bInitError(pclError, nFichier, nSite);
    if (eStatus == CONNECTION_BAD && pclError != nullptr)
        pclError->SetErrorType(static_cast<eNA_ERRORTYPE>(10));
    return 1;
}
