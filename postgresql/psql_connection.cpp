#include "postgresql/psql_connection.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "driver/na_error.h"
#include "driver/server_wait.h"
#include "driver/string_parameter.h"
#include "postgresql/connection_string.h"
#include "postgresql/psql_statement_sql.h"
#include "toolkit/code_page_conversion.h"
#include "toolkit/string_array.h"
#include "toolkit/string_concat_aw.h"

namespace {

// libpq's identifier of its UTF8 encoding (PQclientEncoding).
constexpr int knLibpqUTF8 = 6;
constexpr unsigned knCodePageUTF8 = 65001;
// "Paramètre de connexion invalide."
constexpr unsigned knErreurParametreConnexion = 57;
// "Impossible de valider la transaction."
constexpr unsigned knErreurValidation = 61;

// The forms the driver reads dates, durations and floats in, those of a server left to its defaults:
// ISO dates in year-month-day order, durations in the server's own style, floats in their shortest
// exact form. The session starts with them, so that no role, database or environment setting
// changes how a value reads, and a RESET ALL or DISCARD ALL of the program returns to them. Where
// the session cannot start with them, they are set after the connect (from the server version
// given).
const struct {
    const char* pszName;
    const char* pszValue;
    const wchar_t* pszSet;
    int32_t nFromVersion;
} ktabSessionSettings[] = {
    {"datestyle", "iso,ymd", L"SET DateStyle=iso, ymd", 0},
    {"intervalstyle", "postgres", L"SET IntervalStyle=postgres", 80400},
    {"extra_float_digits", "1", L"SET extra_float_digits=1", 0},
};

// An 8-bit text of a code page as wide text (empty when null).
CTString __clWide(const char* psz, unsigned nCodePage) {
    CTString cl;
    if (psz != nullptr) cl.SetANSIEx(psz, -1, nCodePage);
    return cl;
}

}  // namespace

// --- Code-page converter ------------------------------------------------------------------------

CNACodePageCnvIN::~CNACodePageCnvIN() {
    free(m_pszConverti);
}

const char* CNACodePageCnvIN::pszGet() {
    if (m_pszConverti == nullptr && m_pszSource != nullptr) {
        const int nSource =
            m_nLength < 0 ? static_cast<int>(wcslen(m_pszSource)) : static_cast<int>(m_nLength);
        const int n = WideCharToMultiByte(m_nCodePage, 0, m_pszSource, nSource, nullptr, 0, nullptr, nullptr);
        m_pszConverti = static_cast<char*>(malloc(static_cast<size_t>(n > 0 ? n : 0) + 1));
        if (m_pszConverti == nullptr) return "";
        const int nEcrit = n > 0 ? WideCharToMultiByte(m_nCodePage, 0, m_pszSource, nSource, m_pszConverti, n,
                                                       nullptr, nullptr)
                                 : 0;
        m_pszConverti[nEcrit > 0 ? nEcrit : 0] = 0;
    }
    return m_pszConverti != nullptr ? m_pszConverti : "";
}

// --- Life cycle ---------------------------------------------------------------------------------

CPSQLConnection::CPSQLConnection(const wchar_t* pszIdentification, INAConnectionDescription* piHost)
    : CNAConnectionDescription(pszIdentification, piHost) {
    m_eDataSource = NA_DATASOURCE_POSTGRESQL;
    m_clOpenQuote = L"\"";
    m_nOpenQuoteLen = 1;
    m_clCloseQuote = L"\"";
    m_nCloseQuoteLen = 1;
}

CPSQLConnection::~CPSQLConnection() {
    if (m_bOpen) {
        _bFreeCnx(nullptr);
        m_bOpen = 0;
    }
}

int CPSQLConnection::bClose(CNAError* pclError) {
    if (!m_bOpen) return 1;
    const int bRes = _bFreeCnx(pclError);
    m_bOpen = 0;
    return bRes;
}

int CPSQLConnection::bFreeForCommand(CNAError* pclError) {
    return m_pclRowByRow == nullptr || m_pclRowByRow->_bKeepRestOfRows(pclError);
}

int CPSQLConnection::_bFreeCnx(CNAError* pclError) {
    return CNAFunctionLoader::g_bCallProtected(pclError, this, knFichier, 2, [&] {
        CNAConnectionUse clUse(this);
        // Rows still on their way go with the server connection.
        if (m_pclRowByRow != nullptr) m_pclRowByRow->_AbandonRestOfRows();
        PGconn* pstConn = m_pstConn;
        m_pstConn = nullptr;
        if (pstConn != nullptr) __PQfinish(pstConn);
    });
}

// --- Opening ------------------------------------------------------------------------------------

int CPSQLConnection::_bLoadClientLibrary(CNAError* pclError) {
    if (!CNAFunctionLoader::g_bLoaded()) {
        if (!CNAFunctionLoader::g_bInitNative(pclError, &m_csClientLibrary, m_clClientLibraryOption.pszGet(),
                                              0))
            return 0;
        if (__PQlibVersion != &DefaultError_PQlibVersion) {
            int nVersion = 0;
            if (!CNAFunctionLoader::g_bCallProtected(pclError, this, knFichier, 15,
                                                     [&] { nVersion = __PQlibVersion(); }))
                return 0;
            if (nVersion != 0) {
                m_nClientVersionMajor = nVersion / 10000;
                m_nClientVersionMinor = (nVersion % 10000) / 100;
                m_nClientVersionRevision = nVersion % 100;
                m_csClientVersion.Vide();
                m_csClientVersion.AddPrintf(L"%d.%d.%d", m_nClientVersionMajor, m_nClientVersionMinor,
                                            m_nClientVersionRevision);
            } else if (pclError != nullptr) {
                pclError->Reset();
            }
        }
    }
    if ((m_csClientVersion.nTaille() == 0)) m_csClientVersion = L"Older than 9.1";
    return 1;
}

int CPSQLConnection::_bBuildConnectionString(CTStringConcatAW* pclOut, CNAError* pclError,
                                             const char* pszDefaultOptions, int bSessionSettings) {
    const auto __AddTexte = [&](const wchar_t* pszKey, const wchar_t* pszValue) {
        if (pszValue != nullptr && *pszValue != 0) _bFormatCnxParam(pclOut, pszKey, pszValue);
    };
    __AddTexte(L"host", pszGetDataBase());
    const int nPort = nGetPort();
    if (nPort != 0) _bFormatCnxParam(pclOut, L"port", nPort);
    __AddTexte(L"dbname", pszGetDefaultDataBaseEx());
    __AddTexte(L"user", pszGetUserName());
    __AddTexte(L"password", pszGetPassword());
    if (m_nConnectionTimeout != -1) _bFormatCnxParam(pclOut, L"connect_timeout", m_nConnectionTimeout);
    __AddTexte(L"sslmode", m_clSSLMode.pszGet());
    __AddTexte(L"sslkey", m_clSSLKey.pszGet());
    __AddTexte(L"sslcert", m_clSSLCert.pszGet());
    __AddTexte(L"sslrootcert", m_clSSLCA.pszGet());
    // The name the program gives itself, which the server shows among its sessions and in its log.
    __AddTexte(L"application_name", m_clApplicationName.pszGet());

    // What the description did not recognise goes to libpq as its own keywords, except the database
    // and the port, which "dbname" and "port" already carry. Each "key=value" becomes one pair whose
    // value is quoted: a value can never end early and set another keyword.
    CTString clReste(pszGetExtendedInfo());
    for (const wchar_t* pszCle : {L"Initial Catalog", L"Server Port"}) {
        int bTrouve = 1;
        while (bTrouve) {
            CTString clValeur;
            bTrouve = 0;
            CStringParameter::s_bGetParameterValue(&clValeur, &bTrouve, &clReste, pszCle, 1);
        }
    }
    // The session's server options: the description's own entry, else what the client library would
    // send without one; the driver's forms follow, so that they win over the same names there.
    CTStringConcatAW clOptions(static_cast<int>(knCodePageUTF8), m_nAnsiCodePage);
    bool bOptions = false;
    CTStringArray tabEntrees;
    if (clReste.nTaille() > 0) tabEntrees.Decoupe(clReste.pszGet(), L";");
    for (int i = 0; i < tabEntrees.nGetNbElement(); ++i) {
        CTString clEntree(*tabEntrees[i]);
        clEntree.Trim();
        if (clEntree.nTaille() == 0) continue;
        const wchar_t* pszEntree = clEntree.pszGet();
        const wchar_t* pszEgal = wcschr(pszEntree, L'=');
        CTString clCle = pszEgal != nullptr ? CTString(pszEntree, static_cast<long>(pszEgal - pszEntree))
                                            : CTString(pszEntree);
        clCle.Trim();
        // A keyword of libpq is a plain word; anything else cannot be one and is refused by name,
        // rather than sent where it could be read as several entries.
        bool bMot = pszEgal != nullptr && clCle.nTaille() > 0;
        for (const wchar_t* p = clCle.pszGet(); bMot && *p != 0; ++p)
            bMot = (*p >= L'a' && *p <= L'z') || (*p >= L'A' && *p <= L'Z') || (*p >= L'0' && *p <= L'9') ||
                   *p == L'_';
        if (!bMot) {
            CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 21, this, nullptr, nullptr,
                                   knErreurParametreConnexion);
            if (pclError != nullptr) pclError->AddUserMessageNoFormat(clCle.pszGet());
            return 0;
        }
        CTString clValeur(pszEgal + 1);
        clValeur.Trim();
        if (clCle == L"options") {
            // Written once below; a later entry stands for an earlier one, as in libpq.
            clOptions.Vide();
            clOptions.Add(clValeur);
            bOptions = true;
            continue;
        }
        _bFormatCnxParam(pclOut, clCle.pszGet(), clValeur.pszGet());
    }
    if (!bOptions && pszDefaultOptions != nullptr)
        clOptions.Add(pszDefaultOptions, static_cast<long>(strlen(pszDefaultOptions)), knCodePageUTF8);
    if (bSessionSettings)
        for (const auto& st : ktabSessionSettings)
            psql::AddServerSetting(&clOptions, st.pszName, st.pszValue);
    const char* pszOptions = clOptions.pszGetA();
    if (bOptions || (pszOptions != nullptr && *pszOptions != 0))
        psql::bFormatCnxParamBytes(pclOut, L"options", pszOptions,
                                   pszOptions != nullptr ? strlen(pszOptions) : 0, knCodePageUTF8);
    return 1;
}

int CPSQLConnection::_bGetDefaultOptions(std::string* psOptions, CNAError* pclError) {
    psOptions->clear();
    bool bMemory = true;
    if (!CNAFunctionLoader::g_bCallProtected(pclError, this, knFichier, 24, [&] {
            PQconninfoOption* pstOptions = __PQconndefaults();
            if (pstOptions == nullptr) {
                bMemory = false;
                return;
            }
            for (const PQconninfoOption* pst = pstOptions; pst->keyword != nullptr; ++pst)
                if (strcmp(pst->keyword, "options") == 0 && pst->val != nullptr) *psOptions = pst->val;
            __PQconninfoFree(pstOptions);
        }))
        return 0;
    if (!bMemory) {
        _SetErrorNoMemory(pclError);
        return 0;
    }
    return 1;
}

bool CPSQLConnection::_bStartRefusedSettings() {
    std::string sMessage;
    CNAError clIgnoree;
    if (!CNAFunctionLoader::g_bCallProtected(&clIgnoree, this, knFichier, 25, [&] {
            CNAConnectionUse clUse(this);
            const char* psz = __PQerrorMessage(m_pstConn);
            if (psz != nullptr) sMessage = psz;
        }))
        return false;
    // A server names a parameter it does not know as it was given, in any language (a value it
    // refuses is named by the parameter's own spelling, IntervalStyle); a pooler names the start-up
    // parameter it does not take, in one spelling or another.
    if (sMessage.find("intervalstyle") != std::string::npos) return true;
    for (char& c : sMessage)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return sMessage.find("startup parameter") != std::string::npos;
}

int CPSQLConnection::_bSetSessionSettings(CNAError* pclError) {
    for (const auto& st : ktabSessionSettings)
        if (m_nVersion >= st.nFromVersion && !bExecuteQueryNoResult(pclError, st.pszSet)) return 0;
    return 1;
}

int CPSQLConnection::_bReadServerVersion(CNAError* pclError, int* pbFallback) {
    int nVersion = 0;
    const int bAppel = CNAFunctionLoader::g_bCallProtected(pclError, this, knFichier, 3, [&] {
        CNAConnectionUse clUse(this);
        nVersion = __PQserverVersion(m_pstConn);
    });
    if (nVersion != 0) {
        m_nVersion = nVersion;
        m_nServerMajor = nVersion / 10000;
        m_clServerVersion.Vide();
        if (m_nServerMajor >= 10) {
            // From 10 on a version has two parts: 150004 is 15.4, not 15.0.4.
            m_nServerMinor = nVersion % 10000;
            m_nServerRevision = 0;
            m_clServerVersion.AddPrintf(L"%d.%d", m_nServerMajor, m_nServerMinor);
        } else {
            m_nServerMinor = (nVersion % 10000) / 100;
            m_nServerRevision = nVersion % 100;
            m_clServerVersion.AddPrintf(L"%d.%d.%d", m_nServerMajor, m_nServerMinor, m_nServerRevision);
        }
        return 1;
    }
    // A library without PQserverVersion (or one that cannot tell): the server says it itself.
    if (bGetRequestedValueString(pclError, &m_clServerVersion, 0, L"SHOW SERVER_VERSION")) {
        if (pclError != nullptr) pclError->Reset();
        if (!_bDecomposeServerVersion(pclError)) return 0;
        m_nVersion = m_nServerMajor >= 10 ? m_nServerMajor * 10000 + m_nServerMinor
                                          : m_nServerMajor * 10000 + m_nServerMinor * 100 + m_nServerRevision;
    } else if (!bAppel) {
        *pbFallback = 1;
    }
    return 1;
}

int CPSQLConnection::_bSetClientEncodingName(CNAError* pclError, const wchar_t* pszName, int nSite,
                                             int* pnAnswer) {
    CNACodePageCnvIN clNom(static_cast<unsigned>(m_nConnectionCodePage), pszName);
    const char* pszNom = clNom.pszGet();
    // The library asks the server to switch: a round trip.
    return CNAFunctionLoader::g_bCallProtected(pclError, this, knFichier, nSite, [&] {
        CNAServerWait clWait(this);
        *pnAnswer = __PQsetClientEncoding(m_pstConn, pszNom);
    });
}

int CPSQLConnection::_bSetClientEncoding(CNAError* pclError, int bFallback) {
    // The connection's code page follows only an encoding the server took: texts never go out in a
    // code page the session does not speak.
    const wchar_t* pszEncoding =
        m_bUnicodeSupport && m_bUnicode
            ? L"UTF8"
            : _pszGetClientEncodingFromLocale(static_cast<unsigned>(m_nAnsiCodePage));
    const bool bUTF8 = wcscmp(pszEncoding, L"UTF8") == 0;
    int nAnswer = -1;
    if (!_bSetClientEncodingName(pclError, pszEncoding, 7, &nAnswer)) return 0;
    if (nAnswer == 0) {
        if (bUTF8) {
            m_nConnectionCodePage = static_cast<int>(knCodePageUTF8);
        } else {
            m_bUnicodeSupport = 0;
            m_nConnectionCodePage = m_nAnsiCodePage;
        }
        if (!bFallback) return 1;
    } else {
        bInitError(pclError, knFichier, 12);
        if (pclError != nullptr)
            pclError->AddUserMessage(25609, pszEncoding, m_csServerEncoding.pszGet(),
                                     pszGetDefaultDataBaseEx());
    }
    // The server refused the encoding of the application's code page (or an earlier step failed):
    // UTF-8 still works when the application accepts Unicode.
    if (m_bUnicodeSupport && !bUTF8) {
        nAnswer = -1;
        if (_bSetClientEncodingName(pclError, L"UTF8", 11, &nAnswer) && nAnswer == 0) {
            if (pclError != nullptr) pclError->Reset();
            m_nConnectionCodePage = static_cast<int>(knCodePageUTF8);
            // The session now hands over every character of the database, many of which the
            // application's code page lacks (the kana and kanji of an EUC_JP database, the C1
            // controls of a LATIN1 one): its texts are Unicode items, or each such character would
            // read, and be written back, as '?'.
            m_bUnicode = 1;
            return 1;
        }
    }
    return 0;
}

int CPSQLConnection::bOpen(CNAError* pclError) {
    if (bIsOpen()) return 1;
    // Another thread's open of this connection is waited for; then there is nothing left to do.
    CNAConnectionHold clHold(this);
    if (m_bOpen) return 1;
    struct STOpening {
        int32_t& rb;
        explicit STOpening(int32_t& r) : rb(r) { rb = 1; }
        ~STOpening() { rb = 0; }
    } stOpening(m_bOpening);
    if (_bOpen(pclError)) return 1;
    // A step after the session was made failed (a setting the server refused, an encoding it cannot
    // speak): that session is not the one the description asks for, and the next call must open
    // again rather than take it for open. What its end reports is not the caller's concern.
    if (m_bOpen || m_pstConn != nullptr) {
        CNAError clIgnoree;
        _bFreeCnx(&clIgnoree);
        m_bOpen = 0;
    }
    return 0;
}

int CPSQLConnection::_bOpen(CNAError* pclError) {
    _InitCodePageFromVG();
    m_nConnectionCodePage = static_cast<int>(knCodePageUTF8);
    if (!_bLoadClientLibrary(pclError)) return 0;

    std::string sDefaultOptions;
    if (!_bGetDefaultOptions(&sDefaultOptions, pclError)) return 0;
    // A service the description names may give the session's options in its file, which the driver's
    // options entry would replace (libpq reads the file for what the string leaves out only): there the
    // driver's forms are set after the connect.
    CTString clExtended(pszGetExtendedInfo());
    CTString clService;
    CTString clOptions;
    int bService = 0;
    int bOptions = 0;
    CStringParameter::s_bGetParameterValue(&clService, &bService, &clExtended, L"service", 0);
    CStringParameter::s_bGetParameterValue(&clOptions, &bOptions, &clExtended, L"options", 0);
    int bSessionSettings = clService.nTaille() > 0 && !bOptions ? 0 : 1;
    for (;;) {
        {
            CTStringConcatAW clCnx(static_cast<int>(knCodePageUTF8), m_nAnsiCodePage);
            if (!_bBuildConnectionString(&clCnx, pclError, sDefaultOptions.c_str(), bSessionSettings))
                return 0;
            const char* pszCnx = clCnx.pszGetA();
            if (!CNAFunctionLoader::g_bCallProtected(pclError, this, knFichier, 1, [&] {
                    CNAServerWait clWait(this);
                    m_pstConn = __PQconnectdb(pszCnx);
                }))
                return 0;
        }
        ConnStatusType eStatus = CONNECTION_BAD;
        const int bStatus = CNAFunctionLoader::g_bCallProtected(pclError, this, knFichier, 5, [&] {
            CNAConnectionUse clUse(this);
            eStatus = __PQstatus(m_pstConn);
        });
        if (bStatus && eStatus != CONNECTION_BAD) {
            m_bOpen = 1;
            break;
        }
        if (bStatus && bSessionSettings && _bStartRefusedSettings()) {
            // Once more without them; they are set once the session is made.
            CNAError clIgnoree;
            _bFreeCnx(&clIgnoree);
            bSessionSettings = 0;
            continue;
        }
        bInitError(pclError, knFichier, 13);
        _bFreeCnx(pclError);
        return 0;
    }

    int bFallback = 0;
    if (!_bReadServerVersion(pclError, &bFallback)) return 0;

    m_csServerEncoding.Vide();
    if (m_nVersion > 79999) {
        CTString clEncoding;
        if (CNAFunctionLoader::g_bCallProtected(pclError, this, knFichier, 10, [&] {
                CNAConnectionUse clUse(this);
                clEncoding = __clWide(__PQparameterStatus(m_pstConn, "server_encoding"), knCodePageUTF8);
            }))
            m_csServerEncoding.Transfert(clEncoding);
        else
            bFallback = 1;
    }
    if ((m_csServerEncoding.nTaille() == 0) &&
        !bGetRequestedValueString(pclError, &m_csServerEncoding, 0, L"SHOW SERVER_ENCODING")) {
        if (pclError != nullptr) pclError->Reset();
        m_csServerEncoding.Vide();
    }
    if (m_csServerEncoding.nTaille() > 0 && m_csServerEncoding != L"UTF8") m_bUnicode = 0;

    if (!_bSetClientEncoding(pclError, bFallback)) return 0;

    if (!bSessionSettings && !_bSetSessionSettings(pclError)) return 0;
    // The options count seconds, the server milliseconds. A lock the session waits for longer than
    // its lock timeout fails the statement that waits, and only that one.
    const struct {
        int32_t nSeconds;
        const wchar_t* pszSet;
    } atabTimeouts[] = {
        {m_nCommandTimeout, L"SET statement_timeout="},
        {m_nLockTimeout, L"SET lock_timeout="},
    };
    for (const auto& st : atabTimeouts) {
        if (st.nSeconds == -1) continue;
        CTString clSQL(st.pszSet);
        clSQL.AddI8(static_cast<int64_t>(st.nSeconds) * 1000);
        if (!bExecuteQueryNoResult(pclError, clSQL.pszGet())) return 0;
    }
    return 1;
}

// --- Errors -------------------------------------------------------------------------------------

int CPSQLConnection::bInitError(CNAError* pclError, unsigned nFichier, unsigned nSite) {
    // The message lives in the session: it is copied while the session is this thread's.
    std::string sMessage;
    if (!CNAFunctionLoader::g_bCallProtected(pclError, this, knFichier, 4, [&] {
            CNAConnectionUse clUse(this);
            const char* psz = __PQerrorMessage(m_pstConn);
            if (psz != nullptr) sMessage = psz;
        }))
        return 0;
    if (sMessage.empty()) return 1;
    int nEncoding = -1;
    const int bRes = CNAFunctionLoader::g_bCallProtected(pclError, this, knFichier, 16, [&] {
        CNAConnectionUse clUse(this);
        nEncoding = __PQclientEncoding(m_pstConn);
    });
    const CTString clMessage = __clWide(sMessage.c_str(), nEncoding == knLibpqUTF8 ? knCodePageUTF8 : 0);
    if (pclError != nullptr) {
        const wchar_t* pszServeur = pszGetDataBase();
        pclError->AddError(NA_ERRORTYPE_GENERIC, static_cast<int>(nFichier), static_cast<int>(nSite), this,
                           22, pszServeur != nullptr ? pszServeur : L"", 0);
        pclError->AddUserMessageNoFormat(clMessage.pszGet());
    }
    return bRes;
}

eSERVERTRANSACTION CPSQLConnection::eGetServerTransaction() {
    // A library without the function cannot tell; that is no error.
    if (__PQtransactionStatus == &DefaultError_PQtransactionStatus) return NA_SERVERTRANSACTION_UNKNOWN;
    PGTransactionStatusType eStatus = PQTRANS_UNKNOWN;
    int bSession = 0;
    if (!CNAFunctionLoader::g_bCallProtected(nullptr, this, knFichier, 17, [&] {
            CNAConnectionUse clUse(this);
            bSession = m_pstConn != nullptr;
            if (bSession) eStatus = __PQtransactionStatus(m_pstConn);
        }))
        return NA_SERVERTRANSACTION_UNKNOWN;
    switch (eStatus) {
        case PQTRANS_ACTIVE:
        case PQTRANS_INTRANS:
            return NA_SERVERTRANSACTION_RUNNING;
        case PQTRANS_INERROR:
            return NA_SERVERTRANSACTION_FAILED;
        default:
            // Idle, no session, or a session gone bad: the server keeps no transaction of it.
            return NA_SERVERTRANSACTION_NONE;
    }
}

int CPSQLConnection::bTransactionCommitDirect(CNAError* pclError) {
    CNAStatementSQL* pclRequete = _pclNewStatementSQL(pclError);
    if (pclRequete == nullptr) return 0;
    int bOk = pclRequete->bExecuteDirect(L"COMMIT", nullptr, static_cast<NA_WRITEPARSEFLAGS>(0), pclError);
    // The server answers the commit of a transaction it could not keep by rolling it back, and says
    // so in its reply alone: that is no commit.
    CTString clStatus;
    if (bOk && pclRequete->_bGetCommandStatus(&clStatus) && clStatus == L"ROLLBACK") {
        CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 40, this, nullptr, nullptr,
                               knErreurValidation);
        if (pclError != nullptr)
            pclError->AddUserMessageNoFormat(L"Le serveur a annulé la transaction au lieu de la valider.");
        bOk = 0;
    }
    pclRequete->nRelease();
    return bOk;
}

int CPSQLConnection::bReadRowsComing(CNAError* pclError) {
    CNAConnectionHold clHold(this);
    return m_pclRowByRow != nullptr ? m_pclRowByRow->_bReadRestOfRows(pclError) : 1;
}

eNA_ERRORTYPE CPSQLConnection::eGetNAErrorType(unsigned nCode) {
    if (nCode == 23502) return NA_ERRORTYPE_NULL;
    if (nCode == 23505) return NA_ERRORTYPE_DUPLICATE;
    return NA_ERRORTYPE_GENERIC;
}

// --- Connection string --------------------------------------------------------------------------

int CPSQLConnection::nGetPort() {
    CTString clPort;
    // Read, not cut: every later open of the same connection must reach the same server.
    if (!_bGetExtendedParameter(&clPort, L"Server Port", 0) || (clPort.nTaille() == 0)) return 0;
    return static_cast<int>(wcstol(clPort.pszGet(), nullptr, 10));
}

int CPSQLConnection::_bFormatCnxParam(CTStringConcatAW* pclOut, const wchar_t* pszKey,
                                      const wchar_t* pszValue) {
    return psql::bFormatCnxParam(pclOut, pszKey, pszValue);
}

int CPSQLConnection::_bFormatCnxParam(CTStringConcatAW* pclOut, const wchar_t* pszKey, int nValue) {
    return psql::bFormatCnxParam(pclOut, pszKey, nValue);
}

const wchar_t* CPSQLConnection::_pszGetClientEncodingFromLocale(unsigned nCodePage) {
    return psql::pszGetClientEncodingFromLocale(nCodePage);
}

void CPSQLConnection::DecomposeTableName(CTString* pclSchema, CTString* pclTable, const wchar_t* pszName) {
    CTString clPremier;
    CNAConnectionDescription::DecomposeTableName(&clPremier, pclSchema, pclTable, pszName);
}
