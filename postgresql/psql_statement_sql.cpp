#include "postgresql/psql_statement_sql.h"

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <new>
#include <vector>

#include "driver/na_error.h"
#include "driver/server_wait.h"
#include "postgresql/psql_connection.h"
#include "statement/convert_variant.h"
#include "sql/na_command.h"
#include "sql/na_define.h"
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

bool __bChiffres(const wchar_t* psz) {
    if (psz == nullptr || *psz == 0) return false;
    for (; *psz != 0; ++psz)
        if (*psz < L'0' || *psz > L'9') return false;
    return true;
}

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

}  // namespace

CPSQLStatementSQL::CPSQLStatementSQL(CNAConnectionDescription* pclConnexion)
    : CNAStatementSQL(pclConnexion) {}

CPSQLStatementSQL::~CPSQLStatementSQL() {
    if (m_bResultOpen) _bCloseParse(nullptr);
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
                                               NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    if (!bReset(pclError)) return 0;
    return _bExecuteDirectParameter(pszSQL, pclCommand, eFlags, pclError);
}

int CPSQLStatementSQL::_bExecuteDirectParameter(const char* pszSQL, CNACommand* pclCommand,
                                                NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    // libpq refuses a null text; the server answers an empty one as an empty query.
    const char* pszTexte = pszSQL != nullptr ? pszSQL : "";
    STBinds stBinds;
    if (!_bGetBinds(pclCommand, &stBinds, pclError)) return 0;
    PGresult* pstResult = nullptr;
    // The session stays this statement's until its result is known (a COPY it started is ended
    // before any other call may use the session). The wait lets go of the driver lock: it reads
    // only the text, the binds and the session.
    CNAConnectionHold clHold(m_pclConnexion);
    if (stBinds.nCount > 0) {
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

    ExecStatusType eStatus = PGRES_FATAL_ERROR;
    if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 6,
                                             [&] { eStatus = __PQresultStatus(m_pstResult); }))
        return 0;
    switch (eStatus) {
        case PGRES_EMPTY_QUERY:
        case PGRES_COMMAND_OK:
            return 1;
        case PGRES_TUPLES_OK:
        case PGRES_NONFATAL_ERROR:
            return _bInitTabNAColumn(pclError);
        case PGRES_COPY_OUT:
        case PGRES_COPY_IN:
        case PGRES_COPY_BOTH:
            return _bRefuseCopy(eStatus, pszTexte, eFlags, pclError);
        default:
            break;
    }
    const CTString clSQL = __clWide(pszTexte, _nGetCodePage());
    _InitExecuteError(knFichier, 19, clSQL.pszGet(), clSQL.nTaille(), static_cast<unsigned>(eFlags),
                      pclError);
    _bCloseParse(nullptr);
    return 0;
}

int CPSQLStatementSQL::_bRefuseCopy(ExecStatusType eStatus, const char* pszSQL, NA_WRITEPARSEFLAGS eFlags,
                                    CNAError* pclError) {
    // The driver has no way to hand the runtime the rows of a COPY, nor to take them from it: the
    // COPY is ended at once so that the connection takes statements again, and the caller learns
    // that nothing was copied.
    _bCloseParse(nullptr);
    _EndCopy(eStatus);
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 21, m_pclConnexion, nullptr, nullptr,
                           knErreurNonSupportee);
    if (pclError != nullptr)
        pclError->AddUserMessageNoFormat(
            L"Les échanges de données de COPY (FROM STDIN, TO STDOUT) ne sont pas pris en charge : "
            L"la commande COPY a été interrompue.");
    _DumpQueryInError(pszSQL, -1, static_cast<unsigned>(eFlags), pclError);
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
    int bRes = 1;
    if (m_pstResult != nullptr) {
        PGresult* pstResult = m_pstResult;
        bRes = CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 4,
                                                   [&] { __PQclear(pstResult); });
    }
    m_pstResult = nullptr;
    m_bResultOpen = 0;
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
    int nColonnes = 0;
    if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 7,
                                             [&] { nColonnes = __PQnfields(m_pstResult); }))
        return 0;
    m_nNbColumn = nColonnes;
    if (nColonnes <= 0) {
        m_nNbColumn = 0;
        return 1;
    }
    int nLignes = 0;
    if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 8,
                                             [&] { nLignes = __PQntuples(m_pstResult); })) {
        m_nNbColumn = 0;
        return 0;
    }
    m_llNbRow = nLignes;

    _FreeTabNAColumn();
    m_pclTabColumn = new (std::nothrow) CNAColumnSQL[static_cast<size_t>(nColonnes)];
    if (m_pclTabColumn == nullptr) {
        m_nNbColumn = 0;
        CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 1, m_pclConnexion, nullptr, nullptr,
                               12);
        return 0;
    }
    CPSQLConnection* pclConnexion = _pclGetPSQLConnexion();
    const int nCodePage = _nGetCodePage();
    for (int i = 0; i < nColonnes; ++i) {
        CNAColumnSQL& clColonne = m_pclTabColumn[i];
        const char* pszNom = nullptr;
        int nFormat = 0;
        Oid nType = 0;
        int nModificateur = -1;
        if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 9,
                                                 [&] { pszNom = __PQfname(m_pstResult, i); }) ||
            !CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 10,
                                                 [&] { nFormat = __PQfformat(m_pstResult, i); }) ||
            !CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 11,
                                                 [&] { nType = __PQftype(m_pstResult, i); }) ||
            !CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 12,
                                                 [&] { nModificateur = __PQfmod(m_pstResult, i); })) {
            _FreeTabNAColumn();
            m_nNbColumn = 0;
            return 0;
        }
        clColonne.m_clName = __clWide(pszNom, nCodePage);
        clColonne.m_nFormat = nFormat;
        clColonne.m_nServerType = static_cast<int32_t>(nType);
        clColonne.m_nTypeModifier = nModificateur;
        if (nModificateur != -1 && nType == 1700) {
            clColonne.m_nDecimalDigits = (nModificateur & 0xFFFF) - 4;
            clColonne.m_nIntegerDigits = (nModificateur >> 16) - clColonne.m_nDecimalDigits;
        }
        eNA_ITEMTYPE eType = NA_IT_EMPTY;
        unsigned nTaille = 0;
        pclConnexion->bConvertItemType(&eType, &nTaille, static_cast<int>(nType), nModificateur,
                                       clColonne.m_nIntegerDigits, clColonne.m_nDecimalDigits);
        clColonne.m_eItemType = eType;
        clColonne.m_nSize = nTaille;
    }
    return 1;
}

int CPSQLStatementSQL::bFetch(unsigned, CNAError*) {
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
    if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 14,
                                             [&] { bNull = __PQgetisnull(m_pstResult, r, c); }))
        return 0;
    if (bNull == 1) {
        pclValue->SetNull();
        return 1;
    }
    const char* t = nullptr;
    if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 15,
                                             [&] { t = __PQgetvalue(m_pstResult, r, c); }))
        return 0;
    // Results are asked for in text form: a binary column is not read.
    CNAColumnSQL* pclColonne = m_pclTabColumn != nullptr && c < m_nNbColumn ? &m_pclTabColumn[c] : nullptr;
    if (pclColonne == nullptr || pclColonne->m_nFormat != 0 || t == nullptr) return 1;

    CPSQLConnection* pclConnexion = _pclGetPSQLConnexion();
    const unsigned nCodePage = static_cast<unsigned>(_nGetCodePage());
    const Oid nType = static_cast<Oid>(pclColonne->m_nServerType);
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
            if (pclValue->eGetVarType() == NA_VARTYPE_BOUND) {
                const eNA_ITEMTYPE eType = pclValue->eNAGetItemTypeAnalyse();
                if (eType == NA_IT_BINAIRE)
                    bRes = pclValue->bSetValueBinaryString(pbyOctets, nLongueur);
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
        default:
            break;
    }
    if (__bTypeDate(nType) && m_pclConnexion->m_bOpenedBySQLDriver) {
        CTString clDate = __clWide(t, 1252);
        CNAConnectionDescription::s_DateStandardise(&clDate);
        return pclValue->bSetValue(clDate.pszGet(), static_cast<uint64_t>(clDate.nTaille()), pclError);
    }
    return pclValue->bSetValueDB(t, strlen(t), nCodePage, pclError);
}

// --- Errors ---------------------------------------------------------------------------------------

int CPSQLStatementSQL::_bInitLastError(unsigned nFichier, unsigned nSite, CNAError* pclError) {
    // Without a result libpq keeps the reason on the connection: a lost server connection, or a
    // failure before anything reached the server (memory, an unusable text).
    if (m_pstResult == nullptr) return _bInitConnexionError(nFichier, nSite, pclError);
    const char* pszEtat = nullptr;
    if (!CNAFunctionLoader::g_bCallProtected(pclError, m_pclConnexion, knFichier, 1,
                                             [&] { pszEtat = __PQresultErrorField(m_pstResult, 'C'); }))
        return 0;
    // An error libpq made itself (the server went away mid-statement...) has no SQLSTATE: its text is
    // on the connection.
    if (pszEtat == nullptr || *pszEtat == 0) return _bInitConnexionError(nFichier, nSite, pclError);
    const int nCodePage = _nGetCodePage();
    const CTString clEtat = __clWide(pszEtat, nCodePage);
    const auto nCode = static_cast<int32_t>(strtol(pszEtat, nullptr, 10));
    if (__bChiffres(clEtat.pszGet()) && nCode == 0) return 1;

    const char* pszMessage = nullptr;
    const int bMessage = CNAFunctionLoader::g_bCallProtected(
        pclError, m_pclConnexion, knFichier, 2, [&] { pszMessage = __PQresultErrorMessage(m_pstResult); });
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
