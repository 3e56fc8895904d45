/*
 * Collects the errors of an operation in one object: the first fills the main record, and later
 * ones hang below it as sub-errors. Raising takes m_eType equal to NA_ERRORTYPE_NONE, not the
 * state of the record, as the sign that nothing is held yet. Calls that add messages or codes
 * afterwards work on the last record, so they belong right after the raise they describe. What a
 * connection contributes comes through static hooks shared by all error objects.
 */
#include "driver/na_error.h"

CNAError::STConnectionHooks CNAError::ms_stConnectionHooks = {nullptr, nullptr};

// --- INAError ----------------------------------------------------------------------------------

void CNAError::Release() {
    if (m_nRefCount <= 0) return;
    if (--m_nRefCount == 0) delete this;
}

const wchar_t* CNAError::pszGetError() {
    // The text is dumped again into m_clText at each call, so the pointer returned should not be
    // kept past the next call, a Reset or the end of the object.
    m_clXError.StringDump(m_clText, kdwDumpFlags);
    return m_clText.pszGet();
}

uint32_t CNAError::dwGetErrorId() {
    return m_clXError.eGetErrorLevel() == CXError::EL_NOERROR ? 0 : m_clXError.nGetUserErrorCode();
}

const wchar_t* CNAError::pszGetLogicalTableName() {
    const void* p = nullptr;
    return m_clXError.bGetInfo(CXError::EIT_LOGICALTABLENAME, &p) ? static_cast<const wchar_t*>(p) : nullptr;
}

const wchar_t* CNAError::pszGetItemName() {
    const void* p = nullptr;
    return m_clXError.bGetInfo(CXError::EIT_ITEMNAME, &p) ? static_cast<const wchar_t*>(p) : nullptr;
}

eNAERRORLEVEL CNAError::eGetErrorLevel() {
    // The cast relies on both enumerations giving the same numbers to the same levels.
    return static_cast<eNAERRORLEVEL>(m_clXError.eGetErrorLevel());
}

void CNAError::Reset() {
    m_clXError.RAZ();
    m_eType = NA_ERRORTYPE_NONE;
    m_clText.Vide();
}

// --- Copies ------------------------------------------------------------------------------------

void CNAError::Copy(const INAError* piAutre) {
    if (piAutre == nullptr || piAutre == this) return;
    // The runtime's interface has no const operations; reading through it changes nothing.
    auto* pi = const_cast<INAError*>(piAutre);
    // m_clText is not copied, since pszGetError rebuilds it from the record.
    m_eType = pi->eGetErrorType();
    m_clXError.Copy(pi->pclGetXError());
}

void CNAError::LightCopy(CNAError* pclAutre) {
    if (pclAutre == nullptr || pclAutre == this) return;
    m_eType = pclAutre->m_eType;
    m_clXError.LightCopy(&pclAutre->m_clXError);
    // The toolkit's LightCopy deals only with the records, so the type and text of the other
    // object are cleared here; with its type back to none, its next raise counts as a first error.
    pclAutre->m_eType = NA_ERRORTYPE_NONE;
    pclAutre->m_clText.Vide();
}

// --- Recording and raising ---------------------------------------------------------------------

void CNAError::AddError(eNA_ERRORTYPE eType, const CXError* pclError,
                        CNAConnectionDescription* pclConnexion) {
    if (pclError == nullptr) return;
    // The type decides between first and later error, so eType should not be NA_ERRORTYPE_NONE:
    // the next error would then overwrite this one instead of joining it.
    if (m_eType == NA_ERRORTYPE_NONE) {
        m_eType = eType;
        m_clXError.Copy(pclError);
        // The native information goes into this object's copy, as the caller's record must stay
        // unchanged.
        if (!m_bNoDebug) g_AddInfoNative(&m_clXError, pclConnexion);
        return;
    }
    // A copy is made; the record given is not changed.
    m_clXError.AddSubError(const_cast<CXError*>(pclError));
}

// Uses up args: a caller must not read the list again after this call, only end it.
void CNAError::_SetRecord(CXError* pclRecord, int nFichier, int nSite, unsigned nCode, va_list args) const {
    pclRecord->SetUserErrorList(&gstMyModuleInfo39, nCode, args);
    if (!m_bNoDebug) g_AddDebugInfo(pclRecord, nFichier, nSite);
}

void CNAError::AddErrorList(eNA_ERRORTYPE eType, int nFichier, int nSite,
                            CNAConnectionDescription* pclConnexion, unsigned nCode, va_list args) {
    if (m_eType == NA_ERRORTYPE_NONE) {
        m_eType = eType;
        // A first error is built straight in the main record, with no temporary to copy.
        _SetRecord(&m_clXError, nFichier, nSite, nCode, args);
        if (!m_bNoDebug) g_AddInfoNative(&m_clXError, pclConnexion);
        return;
    }
    _CXErrorModule39 clRecord;
    _SetRecord(&clRecord, nFichier, nSite, nCode, args);
    // The type is already set here, so AddError attaches the record as a sub-error and uses
    // neither eType nor the connection.
    AddError(eType, &clRecord, pclConnexion);
}

void CNAError::AddError(eNA_ERRORTYPE eType, int nFichier, int nSite, CNAConnectionDescription* pclConnexion,
                        unsigned nCode, ...) {
    va_list args;
    va_start(args, nCode);
    AddErrorList(eType, nFichier, nSite, pclConnexion, nCode, args);
    va_end(args);
}

namespace {

// Raises without inserts through the va_list form.
void __AddErrorSansInsert(CNAError* pclError, eNA_ERRORTYPE eType, int nFichier, int nSite,
                          CNAConnectionDescription* pclConnexion, unsigned nCode, ...) {
    va_list args;
    va_start(args, nCode);
    pclError->AddErrorList(eType, nFichier, nSite, pclConnexion, nCode, args);
    va_end(args);
}

}  // namespace

void CNAError::AddError(eNA_ERRORTYPE eType, unsigned nCode, int nFichier, int nSite,
                        CNAConnectionDescription* pclConnexion) {
    // A va_list can only be started in a function that has a variable argument list, hence the
    // detour through the helper. No inserts are passed, so the code must be one whose text takes
    // none.
    __AddErrorSansInsert(this, eType, nFichier, nSite, pclConnexion, nCode);
}

void CNAError::AddErrorFirst(eNA_ERRORTYPE eType, int nFichier, int nSite,
                             CNAConnectionDescription* pclConnexion, unsigned nCode, ...) {
    va_list args;
    va_start(args, nCode);
    if (m_eType == NA_ERRORTYPE_NONE) {
        AddErrorList(eType, nFichier, nSite, pclConnexion, nCode, args);
    } else {
        // Must be a type other than NA_ERRORTYPE_NONE, or the AddError below would take the older
        // error for a first one and copy it over the new record.
        m_eType = eType;
        // The held record is copied before _SetRecord writes the new code over it. With A held and
        // C raised, C ends up in the main record with C's type, and A becomes its sub-error.
        _CXErrorModule39 clPrecedente(&m_clXError, 1);
        _SetRecord(&m_clXError, nFichier, nSite, nCode, args);
        AddError(eType, &clPrecedente, pclConnexion);
    }
    va_end(args);
}

void CNAError::SetAnyError(int n1, int n2, int n3, int nFichier, int nSite,
                           CNAConnectionDescription* pclConnexion, const wchar_t* pszTable,
                           const wchar_t* pszItem) {
    const bool bPremiere = m_eType == NA_ERRORTYPE_NONE;
    _CXErrorModule39 clTemporaire;
    // The same steps fill either the main record or a temporary, depending on whether an error is
    // already held; bPremiere is read once, before the type changes.
    CXError* pclRecord = bPremiere ? static_cast<CXError*>(&m_clXError) : &clTemporaire;
    pclRecord->SetAnyError(&gstMyModuleInfo39, n1, n2, n3);
    // The no-debug flag holds back the names here as well as the debug line.
    if (!m_bNoDebug) {
        g_SetInfoNames(pclRecord, pszTable, pszItem);
        g_AddDebugInfo(pclRecord, nFichier, nSite);
    }
    if (bPremiere) {
        m_eType = NA_ERRORTYPE_GENERIC;
        if (!m_bNoDebug) g_AddInfoNative(&m_clXError, pclConnexion);
    } else {
        m_clXError.AddSubError(&clTemporaire);
    }
}

void CNAError::AddSubError(const CXError* pclError) {
    // m_eType is left alone, so adding a sub-error does not by itself make the object count as
    // holding an error for the next raise.
    if (pclError == nullptr || pclError->eGetErrorLevel() == CXError::EL_NOERROR) return;
    m_clXError.AddSubError(const_cast<CXError*>(pclError));
}

void CNAError::SetErrorLevel(eNAERRORLEVEL eLevel) {
    if (eLevel != NA_ERRORLEVEL_NONE && eLevel != NA_ERRORLEVEL_NONFATAL && eLevel != NA_ERRORLEVEL_FATAL)
        return;
    m_clXError.SetErrorLevel(static_cast<int>(eLevel));
}

void CNAError::g_AddErrorIE(CNAError* pclError, eNA_ERRORTYPE eType, int nFichier, int nSite,
                            CNAConnectionDescription* pclConnexion, const wchar_t* pszTable,
                            const wchar_t* pszItem, unsigned nCode, ...) {
    // The record is completed before the error object is looked at, because that object may be
    // null; its no-debug flag therefore has no say over the names and debug line written here.
    _CXErrorModule39 clRecord;
    va_list args;
    va_start(args, nCode);
    clRecord.SetUserErrorList(&gstMyModuleInfo39, nCode, args);
    va_end(args);
    g_SetInfoNames(&clRecord, pszTable, pszItem);
    const int32_t nNativeCode = static_cast<int32_t>(nCode);
    clRecord.AddInfo(CXError::EIT_NATIVECODE, &nNativeCode);
    g_AddDebugInfo(&clRecord, nFichier, nSite);
    clRecord.AddDebugMessage(&gstMyModuleInfo39, 0xFFFFFFFFu);
    if (pclError != nullptr) pclError->AddError(eType, &clRecord, pclConnexion);
}

// --- On the last record ------------------------------------------------------------------------

CXError* CNAError::_pclGetLastXError() {
    // With three sub-errors this is the one at index 2. After AddErrorFirst it is the older error,
    // now a sub-error, and not the one just raised, so messages added then go to the older one.
    const int n = m_clXError.nGetNbSubError();
    return n > 0 ? m_clXError.pclGetSubError(n - 1) : &m_clXError;
}

void CNAError::AddUserMessageFirst(unsigned nId, ...) {
    va_list args;
    va_start(args, nId);
    _pclGetLastXError()->AddUserMessageListFirst(&gstMyModuleInfo39, nId, args);
    va_end(args);
}

void CNAError::AddUserMessage(unsigned nId, ...) {
    va_list args;
    va_start(args, nId);
    _pclGetLastXError()->AddUserMessageList(&gstMyModuleInfo39, nId, args);
    va_end(args);
}

void CNAError::AddUserMessageNoFormat(const wchar_t* pszTexte) {
    _pclGetLastXError()->AddUserMessageNoFormat(pszTexte);
}

void CNAError::AddDebugMessage(unsigned nId, ...) {
    va_list args;
    va_start(args, nId);
    _pclGetLastXError()->AddDebugMessageList(&gstMyModuleInfo39, nId, args);
    va_end(args);
}

void CNAError::AddDebugMessageNoFormatFirst(const wchar_t* pszTexte) {
    _pclGetLastXError()->AddDebugMessageFirst(pszTexte);
}

void CNAError::AddDebugMessageNoFormat(const wchar_t* pszTexte) {
    _pclGetLastXError()->AddDebugMessageNoFormat(pszTexte);
}

void CNAError::AddDebugInfo(int nFichier, int nSite) {
    // Written whatever the no-debug flag says.
    g_AddDebugInfo(_pclGetLastXError(), nFichier, nSite);
}

unsigned CNAError::nGetUserErrorCode() {
    // Reads the last record, while dwGetErrorId reads the first: with a first error of code 100
    // and a last sub-error of code 200, this gives 200 and dwGetErrorId 100.
    return _pclGetLastXError()->nGetUserErrorCode();
}

unsigned CNAError::dwGetSystemErrorCode() {
    return _pclGetLastXError()->dwGetSystemErrorCode();
}

const wchar_t* CNAError::pszGetSystemErrorMessage() {
    return _pclGetLastXError()->pszGetSystemErrorMessage();
}

void CNAError::SetSystemErrorCode(unsigned nCode) {
    _pclGetLastXError()->SetSystemErrorParam(nCode);
}

void CNAError::SetDataBaseErrorCode(int32_t nCode) {
    _pclGetLastXError()->AddInfo(CXError::EIT_BASECODE, &nCode);
}

uint32_t CNAError::dwGetDataBaseErrorCode() {
    // SetDataBaseErrorCode stores a 0 like any other code, so a 0 read here does not prove that
    // the item is absent.
    return _pclGetLastXError()->_dwGetNombre(CXError::EIT_BASECODE, 0);
}

uint32_t CNAError::dwGetADOErrorCode() {
    return _pclGetLastXError()->_dwGetNombre(CXError::EIT_ADOCODE, 0);
}

void CNAError::SetDataBaseErrorMessage(const wchar_t* pszTexte) {
    _pclGetLastXError()->AddInfo(CXError::EIT_BASEMESSAGE, pszTexte);
}

// --- Names, debug line, connection -------------------------------------------------------------

void CNAError::SetInfoNames(const wchar_t* pszTable, const wchar_t* pszItem) {
    g_SetInfoNames(&m_clXError, pszTable, pszItem);
}

void CNAError::g_SetInfoNames(CXError* pclRecord, const wchar_t* pszTable, const wchar_t* pszItem) {
    // An item name is recorded only along with a table name: with an empty table name, both are
    // left out.
    if (pclRecord == nullptr || pszTable == nullptr || pszTable[0] == 0) return;
    pclRecord->AddInfo(CXError::EIT_LOGICALTABLENAME, pszTable);
    if (pszItem != nullptr && pszItem[0] != 0) pclRecord->AddInfo(CXError::EIT_ITEMNAME, pszItem);
}

void CNAError::g_AddDebugInfo(CXError* pclRecord, int nFichier, int nSite) {
    if (pclRecord != nullptr)
        pclRecord->AddDebugInfoIE(static_cast<unsigned>(nFichier), static_cast<unsigned>(nSite));
}

void CNAError::g_AddInfoNative(CXError* pclRecord, CNAConnectionDescription* pclConnexion) {
    if (pclRecord == nullptr || pclConnexion == nullptr) return;
    if (ms_stConnectionHooks.pfnAddInfoNativeXError != nullptr)
        ms_stConnectionHooks.pfnAddInfoNativeXError(pclConnexion, pclRecord);
}

void CNAError::SetConnectionHooks(const STConnectionHooks& stHooks) {
    // Replaces both hooks together, for all error objects; a null entry in stHooks switches off a
    // hook installed earlier.
    ms_stConnectionHooks = stHooks;
}

CTString CNAError::StringDump() const {
    // Builds a separate text and leaves m_clText alone, so a pointer obtained from pszGetError is
    // not disturbed.
    return m_clXError.StringDump(kdwDumpFlags);
}

// --- Database errors ---------------------------------------------------------------------------

void CNAError::_SetDataBaseErrorXError(CXError* pclRecord, unsigned nCode, const wchar_t* pszBase,
                                       int32_t nCodeBase, const wchar_t* pszTexte, const wchar_t* pszTable,
                                       const wchar_t* pszItem) {
    if (pclRecord == nullptr) return;
    // The order of the inserts is fixed by the code's text: database name, database code, table.
    // Missing names are passed as empty strings so that no null pointer reaches the formatting.
    pclRecord->SetUserError(&gstMyModuleInfo39, nCode, pszBase ? pszBase : L"", static_cast<int>(nCodeBase),
                            pszTable ? pszTable : L"");
    if (pszTexte != nullptr && pszTexte[0] != 0) {
        pclRecord->AddUserMessage(pszTexte);
        pclRecord->SetSystemErrorMessage(pszTexte);
    }
    // A database code of 0 still appears among the inserts but is not stored as an item.
    if (nCodeBase != 0) pclRecord->AddInfo(CXError::EIT_BASECODE, &nCodeBase);
    g_SetInfoNames(pclRecord, pszTable, pszItem);
}

void CNAError::_SetDataBaseError(eNA_ERRORTYPE eType, CNAConnectionDescription* pclConnexion, unsigned nCode,
                                 int32_t nCodeBase, const wchar_t* pszTexte, const wchar_t* pszTable,
                                 const wchar_t* pszItem) {
    const wchar_t* pszBase = nullptr;
    if (pclConnexion != nullptr && ms_stConnectionHooks.pfnGetDataBaseName != nullptr)
        pszBase = ms_stConnectionHooks.pfnGetDataBaseName(pclConnexion);
    // The record is built apart, and AddError then decides whether it becomes the first error or a
    // sub-error. Without a connection or a name hook, pszBase stays null and the name insert is
    // empty.
    _CXErrorModule39 clRecord;
    _SetDataBaseErrorXError(&clRecord, nCode, pszBase, nCodeBase, pszTexte, pszTable, pszItem);
    AddError(eType, &clRecord, pclConnexion);
}
