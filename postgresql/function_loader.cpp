#include "postgresql/function_loader.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <link.h>
#endif

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "driver/driver.h"
#include "platform/win32_module.h"
#include "platform/win32_text.h"
#include "toolkit/code_page_conversion.h"
#include "toolkit/utf8_work_text.h"
#include "toolkit/work_buffer.h"
#include "utilities/disk_file.h"
#include "utilities/fs_path.h"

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

// The names of the functions the driver does without (naming the stub keeps the list to bound
// functions).
#define PGN_LIBPQ_OPTIONAL_NAME(name) (static_cast<void>(&DefaultError_##name), #name),
const char* const ktabOptional[] = {PGN_LIBPQ_OPTIONAL_FUNCTIONS(PGN_LIBPQ_OPTIONAL_NAME)};
#undef PGN_LIBPQ_OPTIONAL_NAME

bool __bOptional(const char* pszName) {
    for (const char* psz : ktabOptional)
        if (strcmp(psz, pszName) == 0) return true;
    return false;
}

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

// A configured folder as an absolute path (with its final separator); as given when it cannot be
// completed.
CFSPath __clAbsoluteFolder(const wchar_t* pszFolder) {
#ifdef _WIN32
    const CFSPath clRelative(pszFolder);
#else
    if (pszFolder[0] == L'/') return CFSPath(pszFolder);
    // From the working directory even when the folder starts with '~', as the system's loader reads it.
    const CFSPath clRelative((std::wstring(L"./") + pszFolder).c_str());
#endif
    CFSPath clAbsolute;
    if (clAbsolute.AssignAbsolutePath(clRelative.pszGet()) <= 0) return CFSPath(pszFolder);
    clAbsolute.WithDirectorySeparator();
    return clAbsolute;
}

#ifdef _WIN32
// The plug-in's own file: the module handle it received at start-up names it.
bool __bPluginFile(CTString* pcl) {
    wchar_t sz[knRoom];
    const DWORD n = GetModuleFileNameW(static_cast<HMODULE>(CNADriver::s_hDllHandle), sz, knRoom);
    if (n == 0 || n >= knRoom) return false;
    pcl->Set(sz);
    return true;
}
#else
// A byte of the plug-in's own, whose address the system's loader places in the plug-in's file.
const char g_cPluginMark = 0;

// The plug-in's own file, from the system loader's record of the object holding an address inside
// it: the module-file-name service names the running program on Linux, whatever the module, and the
// program that loads the plug-in lives in a folder of its own.
bool __bPluginFile(CTString* pcl) {
    Dl_info stInfo{};
    link_map* pstMap = nullptr;
    if (dladdr1(&g_cPluginMark, &stInfo, reinterpret_cast<void**>(&pstMap), RTLD_DL_LINKMAP) == 0 ||
        pstMap == nullptr)
        return false;
    if (pstMap->l_name != nullptr && pstMap->l_name[0] != 0) {
        CTString clName;
        clName.SetANSIEx(pstMap->l_name, -1, CP_UTF8);
        if (clName.nTaille() == 0) return false;
        // A plug-in opened by a relative name is recorded so; the working directory has not moved
        // since, unless the program moved it itself.
        CFSPath clPath;
        if (pstMap->l_name[0] != '/' && clPath.AssignAbsolutePath(clName.pszGet()) > 0) {
            pcl->Set(clPath.pszGet());
        } else {
            pcl->Transfert(clName);
        }
        return true;
    }
    // Linked into the program itself: the program's file.
    wchar_t sz[knRoom];
    const DWORD n = GetModuleFileNameW(nullptr, sz, knRoom);
    if (n == 0 || n >= knRoom) return false;
    pcl->Set(sz);
    return true;
}
#endif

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
    if (bLoadOnly) {
        _GetLoadedPath(pclClientLibrary);
        return 1;
    }
    const char* pszMissing = _pszBind();
    if (pszMissing != nullptr) {
        // A library without a function the driver needs is refused whole, now, rather than failing
        // later on whichever verb first needs it. Nothing of it is kept: the next open loads again,
        // and may be configured with another library.
        CTString clMissing;
        clMissing.SetANSIEx(pszMissing, -1, CP_UTF8);
        _Term();
        CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 2, nullptr, nullptr, nullptr, 37,
                               clMissing.pszGet());
        return 0;
    }
    _GetLoadedPath(pclClientLibrary);
    return 1;
}

const char* CNAFunctionLoader::_pszBind() {
    // Every function found is bound; an optional one that is missing keeps its stub, which the
    // call sites check for.
    const char* pszMissing = nullptr;
    for (const STFunction& st : ktabFunctions) {
#ifdef _WIN32
        void* pSymbol = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_hLib), st.pszName));
#else
        void* pSymbol = dlsym(m_hLib, st.pszName);
#endif
        st.pfnSet(pSymbol);
        if (pSymbol == nullptr && pszMissing == nullptr && !__bOptional(st.pszName)) pszMissing = st.pszName;
    }
    return pszMissing;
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
    if (clFolder.p()[0] != 0) {
        // The attempt works from inside the folder: a relative folder is made absolute first, from
        // the working directory the name was given in.
        const CFSPath clAbsolute = __clAbsoluteFolder(clFolder.p());
        return _bLoadLibraryNative(pnError, clFile.p(), clAbsolute.pszGet());
    }

    CTString clPlugin;
    const bool bPlugin = __bPluginFile(&clPlugin);
    if (bPlugin) {
        CFSPath clPluginFolder;
        CFSPath::SplitPath(clPlugin.pszGet(), &clPluginFolder, nullptr);
        if (_bLoadLibraryNative(pnError, clFile.p(), clPluginFolder.pszGet())) return 1;
    }
#ifdef _WIN32
    // A library that is in the plug-in's folder but cannot be loaded there (one of the other bit
    // width, say) is what the user must hear about, not the system search's finding none after it.
    const unsigned nFolderError = bPlugin ? *pnError : 0;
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
