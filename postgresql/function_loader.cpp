#include "postgresql/function_loader.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <link.h>
#endif

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <new>

#include "driver/driver.h"
#include "toolkit/code_page_conversion.h"
#include "toolkit/utf8_work_text.h"
#include "toolkit/win32_module.h"
#include "toolkit/win32_text.h"
#include "toolkit/work_buffer.h"
#include "utilities/disk_file.h"

// --- The pointers and their stubs ------------------------------------------------------------------

#define PGN_LIBPQ_DEFINE(ret, name, params)              \
    ret DefaultError_##name params {                     \
        CNAFunctionLoader::s_SetErrorOccured(L"" #name); \
    }                                                    \
    PFN_##name __##name = &DefaultError_##name;
PGN_LIBPQ_FUNCTIONS(PGN_LIBPQ_DEFINE)
#undef PGN_LIBPQ_DEFINE

namespace {

#ifdef _WIN32
constexpr wchar_t kszDefaultLibrary[] = L"LIBPQ.DLL";
#else
constexpr wchar_t kszDefaultLibrary[] = L"libpq.so";
#endif
constexpr wchar_t kszBackEnd[] = L"PostgreSQL";
// Room of the working-directory and program-path buffers, terminator included.
constexpr unsigned knRoom = 261;

struct STFunction {
    const char* pszName;
    // Points the function's pointer at the symbol, or back at its stub when the symbol is null.
    void (*pfnSet)(void* pSymbol);
};

#define PGN_LIBPQ_ENTRY(ret, name, params)                                                             \
    {#name, [](void* pSymbol) {                                                                        \
         __##name = pSymbol != nullptr ? reinterpret_cast<PFN_##name>(pSymbol) : &DefaultError_##name; \
     }},
constexpr STFunction ktabFunctions[] = {PGN_LIBPQ_FUNCTIONS(PGN_LIBPQ_ENTRY)};
#undef PGN_LIBPQ_ENTRY

void __ResetToStubs() {
    for (const STFunction& st : ktabFunctions) st.pfnSet(nullptr);
}

// The bit width of this build, for the load-failure message.
constexpr int knBits = static_cast<int>(sizeof(void*) * 8);

// The working directory moved to a library's folder for the length of a load. It is moved only
// when it can be put back: a load must not move the host process's working directory for good.
class CDossierDuChargement {
public:
    explicit CDossierDuChargement(const wchar_t* pszFolder)
        : m_bDeplace(pszFolder != nullptr && pszFolder[0] != 0 &&
                     CDiskFile::bGetCurrentDirectory(m_szAvant, nullptr)) {
        if (m_bDeplace) SetCurrentDirectoryW(pszFolder);
    }
    ~CDossierDuChargement() {
        if (m_bDeplace) SetCurrentDirectoryW(m_szAvant);
    }
    CDossierDuChargement(const CDossierDuChargement&) = delete;
    CDossierDuChargement& operator=(const CDossierDuChargement&) = delete;

private:
    wchar_t m_szAvant[knRoom];
    bool m_bDeplace;
};

}  // namespace

// --- The loader --------------------------------------------------------------------------------------

CNAFunctionLoader* CNAFunctionLoader::g_pclNAFunctionLoader = nullptr;

CNAFunctionLoader::~CNAFunctionLoader() {
    _Term();
}

void CNAFunctionLoader::_Term() {
    if (m_hLib == nullptr) return;
    __ResetToStubs();
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(m_hLib));
#else
    dlclose(m_hLib);
#endif
    m_hLib = nullptr;
    m_csFolder.Vide();
}

const wchar_t* CNAFunctionLoader::_vpszGetLibraryName() {
    return kszDefaultLibrary;
}

void CNAFunctionLoader::_GetLibraryName(CTString* pclName, int bOther) {
    if (pclName != nullptr && bOther == 0) pclName->Set(kszDefaultLibrary);
}

int CNAFunctionLoader::_g_bInitLoader() {
    g_pclNAFunctionLoader = new (std::nothrow) CNAFunctionLoader;
    return g_pclNAFunctionLoader != nullptr ? 1 : 0;
}

int CNAFunctionLoader::g_bInitNative(CNAError* pclError, CTString* pclClientLibrary,
                                     const wchar_t* pszConfiguredName, int bLoadOnly) {
    if (g_pclNAFunctionLoader == nullptr && !_g_bInitLoader()) {
        _CXErrorModule39 clRecord;
        clRecord.SetErrorNoMemory();
        if (pclError != nullptr) pclError->AddError(NA_ERRORTYPE_GENERIC, &clRecord, nullptr);
        return 0;
    }
    return g_pclNAFunctionLoader->_bInitNative(pclError, pclClientLibrary, pszConfiguredName, bLoadOnly);
}

int CNAFunctionLoader::g_bLoaded() {
    return g_pclNAFunctionLoader != nullptr && g_pclNAFunctionLoader->m_hLib != nullptr ? 1 : 0;
}

void CNAFunctionLoader::g_Term() {
    if (g_pclNAFunctionLoader == nullptr) return;
    g_pclNAFunctionLoader->_Term();
    delete g_pclNAFunctionLoader;
    g_pclNAFunctionLoader = nullptr;
}

void* CNAFunctionLoader::g_hGetNativeLibHandle() {
    return g_pclNAFunctionLoader != nullptr ? g_pclNAFunctionLoader->m_hLib : nullptr;
}

void CNAFunctionLoader::s_SetErrorOccured(const wchar_t* pszFunctionName) {
    throw CTString(pszFunctionName);
}

void CNAFunctionLoader::g_OnMissingFunction(CNAError* pclError, CNAConnectionDescription* pclConnexion,
                                            int nFichier, int nSite, const wchar_t* pszFunctionName) {
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, nFichier, nSite, pclConnexion, nullptr, nullptr,
                           37, pszFunctionName != nullptr ? pszFunctionName : L"");
}

void CNAFunctionLoader::g_OnFatalError(CNAError* pclError, CNAConnectionDescription* pclConnexion,
                                       int nFichier, int nSite) {
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, nFichier, nSite, pclConnexion, nullptr, nullptr,
                           23, kszBackEnd);
    if (CNADriver::s_pclDriver != nullptr)
        CNADriver::s_pclDriver->OnFatalErrorAddDebugMessage(pclError, pclConnexion);
}

int CNAFunctionLoader::_bInitNative(CNAError* pclError, CTString* pclClientLibrary,
                                    const wchar_t* pszConfiguredName, int bLoadOnly) {
    // A library already held is kept: loading again would take a second reference on it that the
    // tear-down would never give back, and binding again could mix two libraries.
    if (m_hLib != nullptr) {
        _GetLoadedPath(pclClientLibrary);
        return 1;
    }
    const wchar_t* pszName = pszConfiguredName != nullptr ? pszConfiguredName : L"";
    if (pszName[0] == 0 && !bLoadOnly) pszName = kszDefaultLibrary;

    unsigned nError = 0;
    if (!_bLoadLibraryNative(&nError, pszName)) {
        CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 1, nullptr, nullptr, nullptr, 52,
                               kszBackEnd, pszName, knBits);
        if (pclError != nullptr) {
#ifdef _WIN32
            // The system's code goes with its text: ERROR_BAD_EXE_FORMAT tells a library of the
            // other bit width from a missing one.
            pclError->_pclGetLastXError()->SetSystemError(nError, m_csLoadError.pszGet());
#else
            pclError->_pclGetLastXError()->SetSystemErrorMessage(m_csLoadError.pszGet());
#endif
        }
        return 0;
    }
    _GetLoadedPath(pclClientLibrary);
    if (bLoadOnly) return 1;
    _Bind();
    return 1;
}

void CNAFunctionLoader::_Bind() {
    // Every function found is bound; a missing one keeps its stub, so a library that lacks a
    // function still serves every call that does not need it.
#ifdef _WIN32
    for (const STFunction& st : ktabFunctions)
        st.pfnSet(reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_hLib), st.pszName)));
#else
    for (const STFunction& st : ktabFunctions) st.pfnSet(dlsym(m_hLib, st.pszName));
#endif
}

#ifdef _WIN32
void CNAFunctionLoader::_GetLoadedPath(CTString* pclPath) const {
    if (pclPath == nullptr || m_hLib == nullptr) return;
    wchar_t szPath[32768];
    const DWORD n = GetModuleFileNameW(static_cast<HMODULE>(m_hLib), szPath, 32768);
    if (n > 0 && n < 32768) pclPath->Set(szPath);
}
#else
void CNAFunctionLoader::_GetLoadedPath(CTString* pclPath) const {
    if (pclPath == nullptr || m_hLib == nullptr) return;
    // The system loader knows where it found the library; the module-file-name service cannot say
    // it on Linux, where it names the running program whatever the module.
    link_map* pstMap = nullptr;
    if (dlinfo(m_hLib, RTLD_DI_LINKMAP, &pstMap) == 0 && pstMap != nullptr && pstMap->l_name != nullptr &&
        pstMap->l_name[0] != 0)
        pclPath->SetANSIEx(pstMap->l_name, -1, CP_UTF8);
}
#endif

int CNAFunctionLoader::_bLoadLibraryNative(unsigned* pnError, const wchar_t* pszName) {
    // The parts are sized to the name, so a long configured name is tried as it is.
    const size_t nLength = wcslen(pszName);
    CTWorkBuffer<wchar_t> clFolder(nLength + 1), clFile(nLength + 1);
    if (clFolder.p() == nullptr || clFile.p() == nullptr) {
        *pnError = ENOMEM;
        m_csLoadError.SetANSIEx(strerror(ENOMEM), -1, CP_UTF8);
        return 0;
    }
    CDiskFile::__SplitPath(pszName, clFolder.p(), clFile.p());
    if (clFolder.p()[0] != 0) return _bLoadLibraryNative(pnError, clFile.p(), clFolder.p());

    wchar_t szProgram[knRoom];
    const DWORD nProgram =
        GetModuleFileNameW(static_cast<HMODULE>(CNADriver::s_hDllHandle), szProgram, knRoom);
    if (nProgram > 0 && nProgram < knRoom) {
        wchar_t szProgramFolder[knRoom];
        CDiskFile::__SplitPath(szProgram, szProgramFolder, static_cast<wchar_t*>(nullptr));
        if (_bLoadLibraryNative(pnError, clFile.p(), szProgramFolder)) return 1;
    }
#ifdef _WIN32
    // A library that is in the plug-in's folder but cannot be loaded there (one of the other bit
    // width, say) is what the user must hear about, not the system search's finding none after it.
    const unsigned nFolderError = nProgram > 0 && nProgram < knRoom ? *pnError : 0;
    const CTString clFolderError(m_csLoadError);
    if (_bLoadLibraryNative(pnError, clFile.p(), nullptr)) return 1;
    const auto bNotFound = [](unsigned n) {
        return n == ERROR_MOD_NOT_FOUND || n == ERROR_FILE_NOT_FOUND || n == ERROR_PATH_NOT_FOUND;
    };
    if (nFolderError != 0 && !bNotFound(nFolderError) && bNotFound(*pnError)) {
        *pnError = nFolderError;
        m_csLoadError = clFolderError;
    }
    return 0;
#else
    return _bLoadLibraryNative(pnError, clFile.p(), nullptr);
#endif
}

#ifdef _WIN32
int CNAFunctionLoader::_bLoadLibraryNative(unsigned* pnError, const wchar_t* pszFileName,
                                           const wchar_t* pszFolder) {
    const bool bFolder = pszFolder != nullptr && pszFolder[0] != 0;
    const CDossierDuChargement clDossier(pszFolder);

    HMODULE hLib = nullptr;
    if (pszFileName[0] == 0) {
        // No file to load: the system would answer with the running program itself.
        SetLastError(ERROR_MOD_NOT_FOUND);
    } else if (bFolder) {
        // The folder's own copy by its full name: a bare name would let the system's search order
        // (the system folders come before the current directory) load another library of that name.
        // The library's own dependencies are then looked for beside it.
        // The system's loader wants backslashes in a path; the folder may come split with slashes.
        CTString clPath(pszFolder);
        const wchar_t cLast = pszFolder[wcslen(pszFolder) - 1];
        if (cLast != L'\\' && cLast != L'/') clPath.Add(L"\\");
        clPath.Add(pszFileName);
        CDiskFile::pszSlash2BackSlash(clPath);
        hLib = LoadLibraryExW(clPath.pszGet(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    } else {
        hLib = LoadLibraryW(pszFileName);
    }
    if (hLib == nullptr) {
        const DWORD nError = GetLastError();
        *pnError = nError;
        if (nError == ERROR_BAD_EXE_FORMAT) {
            // A library of the other bit width: its name says more than the system's text.
            m_csLoadError.Set(pszFileName);
        } else {
            wchar_t* pszText = nullptr;
            FormatMessageMalloc(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, nError,
                                &pszText, nullptr);
            m_csLoadError.Set(pszText != nullptr ? pszText : L"");
            free(pszText);
        }
    } else {
        m_hLib = hLib;
        if (bFolder) {
            m_csFolder.Set(pszFolder);
            CDiskFile::pszSlash2BackSlash(m_csFolder);
        }
    }
    return hLib != nullptr ? 1 : 0;
}
#else
int CNAFunctionLoader::_bLoadLibraryNative(unsigned* pnError, const wchar_t* pszFileName,
                                           const wchar_t* pszFolder) {
    const bool bFolder = pszFolder != nullptr && pszFolder[0] != 0;
    const CDossierDuChargement clDossier(pszFolder);

    CTString clPath;
    if (bFolder) clPath.Set(pszFolder);
    clPath.Add(pszFileName);
    const CUTF8Name clUTF8(clPath.pszGet());

    void* hLib = nullptr;
    if (pszFileName[0] == 0 || clUTF8.psz() == nullptr) {
        // No file to open: an empty name would open the running program itself.
        const int nErrno = pszFileName[0] == 0 ? ENOENT : EINVAL;
        *pnError = static_cast<unsigned>(nErrno);
        m_csLoadError.SetANSIEx(strerror(nErrno), -1, CP_UTF8);
    } else {
        errno = 0;
        hLib = dlopen(clUTF8.psz(), RTLD_NOW);
        if (hLib == nullptr) {
            *pnError = static_cast<unsigned>(errno);
            const char* pszMessage = dlerror();
            m_csLoadError.SetANSIEx(pszMessage != nullptr ? pszMessage : "", -1, CP_UTF8);
        }
    }

    if (hLib != nullptr) {
        m_hLib = hLib;
        if (bFolder) m_csFolder.Set(pszFolder);
    }
    return hLib != nullptr ? 1 : 0;
}
#endif  // _WIN32
