// Construction, options, the runtime's description and the native information of errors.
#include "driver/connection_description.h"

#include <cwchar>

#include "driver/map_convert_type.h"
#include "driver/na_error.h"
#include "driver/string_parameter.h"
#include "toolkit/code_page.h"
#include "toolkit/cstring_locale.h"
#include "toolkit/error_table.h"
#include "toolkit/messages.h"
#include "toolkit/xerror.h"

// The serial number given last. The constructor adds one before using it, so the first connection
// gets 1.
int32_t CNAConnectionDescription::m_gnCnxGenerator = 0;
// Shared by all connections of the process. While these texts are empty, AddInfoNativeXError
// leaves their lines out.
CTString CNAConnectionDescription::m_csClientLibrary;
CTString CNAConnectionDescription::m_csClientVersion;
// -1 is no possible major number, so it tells "not known yet" from a real version 0; the other
// parts can start at 0.
int32_t CNAConnectionDescription::m_nClientVersionMajor = -1;
int32_t CNAConnectionDescription::m_nClientVersionMinor = 0;
int32_t CNAConnectionDescription::m_nClientVersionRevision = 0;
int32_t CNAConnectionDescription::m_nClientVersionPatch = 0;

namespace {

// What an error object asks of the connection it names. The record is always the error object's
// own module record; anything else gets the base's information.
void __AddInfoNativeHook(CNAConnectionDescription* pclConnexion, CXError* pclRecord) {
    // Either pointer may be null, and a record of another type fails the dynamic_cast; in these
    // cases nothing is added here.
    if (pclConnexion == nullptr || pclRecord == nullptr) return;
    if (auto* pclModule = dynamic_cast<_CXErrorModule39*>(pclRecord))
        pclConnexion->AddInfoNativeXError(pclModule);
}

const wchar_t* __pszDataBaseHook(CNAConnectionDescription* pclConnexion) {
    return pclConnexion ? pclConnexion->pszGetDefaultDataBaseEx() : nullptr;
}

// Set at every construction: an error can only name a connection once one exists.
void __InstallErrorHooks() {
    // Each construction passes the same two functions, so repeating the call changes nothing.
    CNAError::SetConnectionHooks({__AddInfoNativeHook, __pszDataBaseHook});
}

// The runtime's texts may be null as well as empty; both count as "not given" here.
bool __bVide(const wchar_t* psz) {
    return psz == nullptr || psz[0] == 0;
}

// One debug line: the label message, one blank, the value.
void __AddLigne(CXError* pclRecord, unsigned nLabel, const wchar_t* pszValeur) {
    CTString clLigne;
    DLLRES_bLoadString(&gstMyModuleInfo39, nLabel, &clLigne);
    clLigne.Add(L' ');
    clLigne.Add(pszValeur);
    pclRecord->AddDebugMessageNoFormat(clLigne.pszGet());
}

void __AddLigne(CXError* pclRecord, unsigned nLabel, int64_t nValeur) {
    // The longest 64-bit value, -9223372036854775808, has 20 characters, so 32 leave room for it
    // and the terminator.
    wchar_t szNombre[32];
    swprintf(szNombre, 32, L"%lld", static_cast<long long>(nValeur));
    __AddLigne(pclRecord, nLabel, szNombre);
}

// The two code pages with a well-known name are written by name, the others as a number: -2 gives
// "UTF-16", 65001 gives "UTF-8", 1252 gives "1252".
void __AddLigneCodePage(CXError* pclRecord, unsigned nLabel, int32_t nCodePage) {
    if (nCodePage == CNAConnectionDescription::CODEPAGE_UNICODE)
        __AddLigne(pclRecord, nLabel, L"UTF-16");
    else if (nCodePage == CNAConnectionDescription::CODEPAGE_UTF8)
        __AddLigne(pclRecord, nLabel, L"UTF-8");
    else
        __AddLigne(pclRecord, nLabel, nCodePage);
}

}  // namespace

// --- Construction ----------------------------------------------------------------------------------

CNAConnectionDescription::CNAConnectionDescription(const wchar_t* pszIdentification,
                                                   INAConnectionDescription* piDescription)
    : m_nSerial(m_gnCnxGenerator + 1), m_piConnectionDescription(piDescription) {
    __InstallErrorHooks();
    m_gnCnxGenerator = m_nSerial;
    // This reference keeps the runtime's description alive as long as the connection; the
    // destructor gives it back. The pointer may be null, so each accessor tests it.
    if (m_piConnectionDescription) m_piConnectionDescription->ExternalAddRef();

    _InitCodePageFromVG();
    m_clIdentification.Set(pszIdentification);

    // The password stays with the runtime: it is not part of this text.
    m_clConnectionString.Add(L"Provider=");
    // A missing part leaves its key with nothing after it, so the four keys are present in the
    // same order in every connection string: without a provider the text begins
    // "Provider=;ExtendedInformation=".
    if (!__bVide(pszGetProvider())) m_clConnectionString.Add(pszGetProvider());
    m_clConnectionString.Add(L";ExtendedInformation=");
    const wchar_t* pszEtendu =
        m_piConnectionDescription ? m_piConnectionDescription->pszGetExtendedInfo() : nullptr;
    if (!__bVide(pszEtendu)) m_clConnectionString.Add(pszEtendu);
    m_clConnectionString.Add(L";Data source=");
    if (!__bVide(pszGetDataBase())) m_clConnectionString.Add(pszGetDataBase());
    m_clConnectionString.Add(L";user id=");
    if (!__bVide(pszGetUserName())) m_clConnectionString.Add(pszGetUserName());

    // Must come before _ParseOptions, which reads this copy and cuts the options out of it. The
    // connection string above was built from the runtime's text, so it still shows the extended
    // information whole.
    m_clExtendedInfo.Set(pszEtendu);
    _ParseOptions();
}

CNAConnectionDescription::~CNAConnectionDescription() {
    // Transactions end first, while the type map and the runtime's description are still held. The
    // back end's part of the object is already destroyed at this point, so a virtual call made
    // from here on reaches this class's version or a base's, not the back end's.
    _CloseTransactions();
    if (m_pclMapConvertType) {
        // The member is cleared before the release, so that code reached through the release finds
        // no pointer to an object that is going away. The description below is handled the same
        // way.
        CInterf* pclMap = m_pclMapConvertType;
        m_pclMapConvertType = nullptr;
        pclMap->nRelease();
    }
    if (m_piConnectionDescription) {
        INAConnectionDescription* piDescription = m_piConnectionDescription;
        m_piConnectionDescription = nullptr;
        // Gives back the reference taken in the constructor.
        piDescription->nExternalRelease();
    }
}

// Fills the option members from the extended information. For the timeouts, the cache size and the
// cursor location an option written there wins over the runtime's own setting, and without either
// the member keeps the default from its declaration. Every key looked up here is also cut out of
// m_clExtendedInfo, so a later _bGetExtendedParameter no longer finds it.
void CNAConnectionDescription::_ParseOptions() {
    CTString clValeur;
    int bTrouve = 0;
    // Reads one option into clValeur and bTrouve, which every call reuses: take the value before
    // the next call. The answer is true only for a value that is not empty, so a key written
    // without a value falls back to the runtime like an absent one.
    auto bLit = [&](const wchar_t* pszCle) {
        CStringParameter::s_bGetParameterValue(&clValeur, &bTrouve, &m_clExtendedInfo, pszCle, 1);
        return bTrouve && clValeur.nTaille() != 0;
    };
    // wcstol answers 0 for a text that does not begin with a number: "30" gives 30, "abc" gives 0
    // and not the default.
    auto nEntier = [&]() { return static_cast<int32_t>(wcstol(clValeur.pszGet(), nullptr, 10)); };
    INAConnectionDescription* piHote = m_piConnectionDescription;

    // With 15 in the option and 30 in the runtime, the timeout is 15; with no option it is 30;
    // with neither option nor description it stays -1.
    if (bLit(L"ZT Connection Timeout"))
        m_nConnectionTimeout = nEntier();
    else if (piHote)
        m_nConnectionTimeout = piHote->nGetConnectionTimeout();

    if (bLit(L"ZT Command Timeout"))
        m_nCommandTimeout = nEntier();
    else if (piHote)
        m_nCommandTimeout = piHote->nGetCommandTimeout();

    // No runtime setting stands behind this one: without the option it stays -1.
    if (bLit(L"ZT Lock Timeout")) m_nLockTimeout = nEntier();

    // Read as 64 bits, unlike the other numbers. llGetCacheSize is called only on a description
    // whose version is above 3; with an older one and no option the member stays -2.
    if (bLit(L"ZT Cache Size"))
        m_llCacheSize = static_cast<int64_t>(wcstoll(clValeur.pszGet(), nullptr, 10));
    else if (piHote && piHote->nGetVersion() > 3)
        m_llCacheSize = piHote->llGetCacheSize();

    // The comparison ignores case. Any other text selects the default location, and the runtime's
    // cursor options are then not looked at.
    if (bLit(L"ZT Cursor Location")) {
        if (clValeur.bEstEgalI(L"SERVER"))
            m_eCursorLocation = NA_CURSORLOCATION_SERVER;
        else if (clValeur.bEstEgalI(L"CLIENT"))
            m_eCursorLocation = NA_CURSORLOCATION_CLIENT;
        else
            m_eCursorLocation = NA_CURSORLOCATION_DEFAULT;
    } else if (piHote) {
        // The server bit is tested first, so it wins when both bits are set.
        const uint32_t dwOptions = piHote->dwGetCursorOptions();
        if (dwOptions & NA_CURSOROPTION_SERVER)
            m_eCursorLocation = NA_CURSORLOCATION_SERVER;
        else if (dwOptions & NA_CURSOROPTION_CLIENT)
            m_eCursorLocation = NA_CURSORLOCATION_CLIENT;
        else
            m_eCursorLocation = NA_CURSORLOCATION_DEFAULT;
    }

    if (bLit(L"ZT Unicode Support")) m_bUnicodeSupport = nEntier();

    // The answer is ignored on purpose: m_bRecordLockGiven comes from bTrouve, so an option
    // present but empty still counts as given, which the text alone could not tell.
    bLit(L"ZT RECORD LOCK");
    m_bRecordLockGiven = bTrouve;
    m_clRecordLock = clValeur;

    // Pairs a key with the member that receives its text, so that one loop serves all plain text
    // options. A new one needs its member and a row in the table.
    struct STTexte {
        const wchar_t* pszCle;
        CTString CNAConnectionDescription::*pclMembre;
    };
    static const STTexte s_astTextes[] = {
        {L"ZT CLIENT VERSION", &CNAConnectionDescription::m_clClientVersionOption},
        {L"ZT CLIENT LIBRARY", &CNAConnectionDescription::m_clClientLibraryOption},
        {L"Application Name", &CNAConnectionDescription::m_clApplicationName},
        {L"SSL Mode", &CNAConnectionDescription::m_clSSLMode},
        {L"SSL Key", &CNAConnectionDescription::m_clSSLKey},
        {L"SSL Cert", &CNAConnectionDescription::m_clSSLCert},
        {L"SSL CA", &CNAConnectionDescription::m_clSSLCA},
        {L"SSL CAPath", &CNAConnectionDescription::m_clSSLCAPath},
        {L"SSL Cipher", &CNAConnectionDescription::m_clSSLCipher},
    };
    for (const STTexte& st : s_astTextes) {
        bLit(st.pszCle);
        // Copied whether or not the key was found; an absent option must therefore leave clValeur
        // empty, not holding the previous row's text.
        this->*st.pclMembre = clValeur;
    }
}

// --- The runtime's description ---------------------------------------------------------------------

const wchar_t* CNAConnectionDescription::pszGetProvider() const {
    return m_piConnectionDescription ? m_piConnectionDescription->pszGetProvider() : nullptr;
}

const wchar_t* CNAConnectionDescription::pszGetUserName() const {
    return m_piConnectionDescription ? m_piConnectionDescription->pszGetUserName() : nullptr;
}

// Asks the runtime at each call and hands its pointer on, so that no copy of the password stays in
// this object.
const wchar_t* CNAConnectionDescription::pszGetPassword() const {
    return m_piConnectionDescription ? m_piConnectionDescription->pszGetPassword() : nullptr;
}

// Despite its name this answers the data source, that is the server; the database comes from
// pszGetDefaultDataBaseEx.
const wchar_t* CNAConnectionDescription::pszGetDataBase() const {
    return m_piConnectionDescription ? m_piConnectionDescription->pszGetDataSource() : nullptr;
}

const wchar_t* CNAConnectionDescription::pszGetDescription() const {
    return m_piConnectionDescription ? m_piConnectionDescription->pszGetDescription() : nullptr;
}

// Without a description the access is read and write.
eNA_ACCESS CNAConnectionDescription::eGetAccess() const {
    return m_piConnectionDescription ? m_piConnectionDescription->eGetAccess()
                                     : static_cast<eNA_ACCESS>(NA_ACCESSMODE_READWRITE);
}

int CNAConnectionDescription::nGetNbParam() const {
    return m_piConnectionDescription ? m_piConnectionDescription->nGetNbParam() : 0;
}

const STNAConnectionParam* CNAConnectionDescription::pclGetParam(int nIndice) const {
    return m_piConnectionDescription ? m_piConnectionDescription->pstGetParam(nIndice) : nullptr;
}

int32_t CNAConnectionDescription::lGetCursorOptions() const {
    return m_piConnectionDescription ? static_cast<int32_t>(m_piConnectionDescription->dwGetCursorOptions())
                                     : 0;
}

const wchar_t* CNAConnectionDescription::pszGetDefaultDataBase() const {
    return m_piConnectionDescription ? m_piConnectionDescription->pszGetDefaultDataBase() : nullptr;
}

const wchar_t* CNAConnectionDescription::pszGetLogicalConnectionName() const {
    return m_piConnectionDescription ? m_piConnectionDescription->pszGetLogicalConnectionName() : nullptr;
}

// Two links may be missing, the description and its connection object; either gives null.
const wchar_t* CNAConnectionDescription::pszGetConnectionName() const {
    INAConnection* piConnexion =
        m_piConnectionDescription ? m_piConnectionDescription->piGetConnection() : nullptr;
    return piConnexion ? piConnexion->pszGetName() : nullptr;
}

int CNAConnectionDescription::_bGetExtendedParameter(CTString* pclValue, int* pbFound, const wchar_t* pszKey,
                                                     int bCut) {
    return CStringParameter::s_bGetParameterValue(pclValue, pbFound, &m_clExtendedInfo, pszKey, bCut);
}

// For callers that need not tell an absent option from an empty one: the found flag is dropped.
int CNAConnectionDescription::_bGetExtendedParameter(CTString* pclValue, const wchar_t* pszKey, int bCut) {
    int bTrouve = 0;
    return _bGetExtendedParameter(pclValue, &bTrouve, pszKey, bCut);
}

// Tries three sources in order and stops at the first that gives a text. Only a text that is not
// empty counts as cached: when all three are empty, the next call searches again. The pointer
// answered belongs to m_clDefaultDataBase.
const wchar_t* CNAConnectionDescription::pszGetDefaultDataBaseEx() {
    if (m_clDefaultDataBase.nTaille() != 0) return m_clDefaultDataBase.pszGet();
    CTString clBase;
    // Read with bCut at 0, so "Initial Catalog" stays in the extended information for other
    // readers.
    _bGetExtendedParameter(&clBase, L"Initial Catalog", 0);
    if (clBase.nTaille() == 0) bGetDataBaseHiddenInProvider(&clBase, L"Initial Catalog");
    if (clBase.nTaille() == 0) clBase.Set(pszGetDefaultDataBase());
    m_clDefaultDataBase.Transfert(clBase);
    return m_clDefaultDataBase.pszGet();
}

// Answers 1 in every case, even when nothing was read, so the caller must look at the value, as
// pszGetDefaultDataBaseEx does with its length.
int CNAConnectionDescription::bGetDataBaseHiddenInProvider(CTString* pclValue, const wchar_t* pszKey) const {
    const wchar_t* pszProvider = pszGetProvider();
    if (__bVide(pszProvider) || pclValue == nullptr) return 1;
    // Read from a copy: the runtime's text is not ours to change.
    CTString clProvider(pszProvider);
    int bTrouve = 0;
    CStringParameter::s_bGetParameterValue(pclValue, &bTrouve, &clProvider, pszKey, 0);
    return 1;
}

const wchar_t* CNAConnectionDescription::s_pszGetCursorLocation(eCURSORLOCATION eLocation) {
    switch (eLocation) {
        case NA_CURSORLOCATION_DEFAULT:
            return L"Default";
        case NA_CURSORLOCATION_CLIENT:
            return L"Client";
        case NA_CURSORLOCATION_SERVER:
            return L"Server";
    }
    // Reached only by a number outside the enumeration, cast to its type.
    return L"Unknown";
}

// Derived from the character set in force at the time of the call; a later change of character set
// does not reach m_nAnsiCodePage unless this is called again.
void CNAConnectionDescription::_InitCodePageFromVG() {
    m_nAnsiCodePage = static_cast<int32_t>(dwGetCodePageFromCharset(STR_nGetCurrentChangeCharset()));
}

// --- Native information of errors ------------------------------------------------------------------

void CNAConnectionDescription::AddInfoNativeXError(_CXErrorModule39* pclXError) {
    if (pclXError == nullptr) return;
    CXError* pclRecord = pclXError;
    // The two version texts go in as information items of their own kind; everything below becomes
    // debug lines. A text still empty, such as the server version before it is known, is left out.
    if (m_csClientVersion.nTaille() != 0)
        pclRecord->AddInfo(CXError::EIT_INFOCLIENT, m_csClientVersion.pszGet());
    if (m_clServerVersion.nTaille() != 0)
        pclRecord->AddInfo(CXError::EIT_INFOSERVEUR, m_clServerVersion.pszGet());

    // The numbers are the label messages that __AddLigne loads from the driver's module; the order
    // of the calls is the order in which the lines are added.
    if (m_csClientLibrary.nTaille() != 0) __AddLigne(pclRecord, 25869, m_csClientLibrary.pszGet());
    if (!__bVide(pszGetProvider())) __AddLigne(pclRecord, 25849, pszGetProvider());
    if (!__bVide(pszGetUserName())) __AddLigne(pclRecord, 25847, pszGetUserName());
    if (!__bVide(pszGetDataBase())) __AddLigne(pclRecord, 25846, pszGetDataBase());
    // May search for the database and fill its cache, so building an error record can change this
    // object.
    const wchar_t* pszBase = pszGetDefaultDataBaseEx();
    if (!__bVide(pszBase)) __AddLigne(pclRecord, 25848, pszBase);
    // -1 means "not set" for the three timeouts, so 0 is still reported.
    if (m_nConnectionTimeout != -1) __AddLigne(pclRecord, 25834, m_nConnectionTimeout);
    if (m_nCommandTimeout != -1) __AddLigne(pclRecord, 25835, m_nCommandTimeout);
    if (m_nLockTimeout != -1) __AddLigne(pclRecord, 25836, m_nLockTimeout);
    if (m_eCursorLocation != NA_CURSORLOCATION_DEFAULT)
        __AddLigne(pclRecord, 25837,
                   m_eCursorLocation == NA_CURSORLOCATION_CLIENT   ? L"Client"
                   : m_eCursorLocation == NA_CURSORLOCATION_SERVER ? L"Server"
                                                                   : L"Unknown");
    // Written without a condition, as both 0 and 1 tell something.
    __AddLigne(pclRecord, 25838, m_bUnicodeSupport);
    if (m_nAnsiCodePage != CODEPAGE_NONE) __AddLigneCodePage(pclRecord, 25844, m_nAnsiCodePage);
    if (m_nConnectionCodePage != CODEPAGE_NONE) __AddLigneCodePage(pclRecord, 25845, m_nConnectionCodePage);
    if (m_clRecordLock.nTaille() != 0) __AddLigne(pclRecord, 25839, m_clRecordLock.pszGet());
}

void CNAConnectionDescription::AddInfoNative(CNAError* pclError) {
    if (pclError == nullptr) return;
    // The error object hands out its record as const, but the information has to be added to that
    // very record. A missing record or one of another type gives a null pointer here, and nothing
    // is added.
    if (auto* pclModule = dynamic_cast<_CXErrorModule39*>(const_cast<CXError*>(pclError->pclGetXError())))
        AddInfoNativeXError(pclModule);
}

void CNAConnectionDescription::_SetErrorNoMemory(CNAError* pclError) {
    if (pclError == nullptr) return;
    // A local record carries the memory error into the caller's error object; passing this names
    // the connection with it.
    _CXErrorModule39 clRecord;
    clRecord.SetErrorNoMemory();
    pclError->AddError(NA_ERRORTYPE_GENERIC, &clRecord, this);
}
