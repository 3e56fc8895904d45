// Loading LIBPQ.DLL: the default name, a configured name with or without a folder, the plug-in's own
// folder before the system's search order, and the errors of a failed load (a missing library with
// the system's text, a 32-bit library with its own name). The stand-in libraries are cross-built
// from tests/fixtures/fake_libpq.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "driver/driver.h"
#include "postgresql/function_loader.h"

namespace {

constexpr int knBits = static_cast<int>(sizeof(void*) * 8);

std::wstring sOf(const wchar_t* psz) {
    return psz != nullptr ? psz : L"(null)";
}

std::wstring sWide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// The folder of the running program, with its final separator.
std::wstring sProgramFolder() {
    wchar_t sz[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameW(nullptr, sz, MAX_PATH + 1);
    std::wstring s(sz, n);
    return s.substr(0, s.rfind(L'\\') + 1);
}

// The folder of a stand-in, found from the program's folder (the build keeps both).
std::wstring sFakeFolder(const char* pszVariant) {
    wchar_t sz[MAX_PATH + 1];
    const std::wstring sRelative = sProgramFolder() + sWide(PGN_FAKE_LIBPQ_FROM_PROGRAM) + sWide(pszVariant);
    const DWORD n = GetFullPathNameW(sRelative.c_str(), MAX_PATH + 1, sz, nullptr);
    return std::wstring(sz, n) + L"\\";
}

std::wstring sCwd() {
    wchar_t sz[MAX_PATH + 1];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, sz);
    return std::wstring(sz, n);
}

bool bSameName(const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

// What a stand-in tells about itself, through the handle the loader holds.
std::string sFakeAnswer(const char* pszFunction) {
    void* h = CNAFunctionLoader::g_hGetNativeLibHandle();
    if (h == nullptr) return "(not loaded)";
    auto pfn = reinterpret_cast<const char* (*)()>(
        reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(h), pszFunction)));
    return pfn != nullptr ? pfn() : "(not a fake)";
}

bool bAllStubs() {
#define PGN_IS_STUB(ret, name, params) &&(__##name == &DefaultError_##name)
    return true PGN_LIBPQ_FUNCTIONS(PGN_IS_STUB);
#undef PGN_IS_STUB
}

bool bCopy(const std::wstring& sFrom, const std::wstring& sTo) {
    return CopyFileW(sFrom.c_str(), sTo.c_str(), FALSE) != 0;
}

// Each test starts with no library held, in a throw-away folder that plays the plug-in's own
// folder (the module handle the plug-in received at start-up names a DLL copied there).
class WindowsFunctionLoader : public pgntest::CTempDirTest {
protected:
    void SetUp() override {
        CTempDirTest::SetUp();
        CNAFunctionLoader::g_Term();
        m_sCwd = sCwd();
        m_pvAvant = CNADriver::s_hDllHandle;
        m_sPluginFolder = Nom("plugin\\");
        ASSERT_TRUE(CreateDirectoryW(m_sPluginFolder.c_str(), nullptr));
        // Any DLL stands for the plug-in: only its file name is asked for.
        ASSERT_TRUE(bCopy(sFakeFolder("noversion") + L"LIBPQ.DLL", m_sPluginFolder + L"pgnative64.dll"));
        m_hPlugin = LoadLibraryW((m_sPluginFolder + L"pgnative64.dll").c_str());
        ASSERT_NE(m_hPlugin, nullptr);
        CNADriver::s_hDllHandle = m_hPlugin;
        wchar_t szPath[32768];
        const DWORD n = GetEnvironmentVariableW(L"PATH", szPath, 32768);
        m_sPath.assign(szPath, n);
    }
    void TearDown() override {
        CNAFunctionLoader::g_Term();
        CNADriver::s_hDllHandle = m_pvAvant;
        SetEnvironmentVariableW(L"PATH", m_sPath.c_str());
        if (m_hPlugin != nullptr) FreeLibrary(m_hPlugin);
        EXPECT_EQ(sCwd(), m_sCwd) << "the working directory must come back after every attempt";
        CTempDirTest::TearDown();
    }
    // The system's search order reaches the folder through PATH.
    void AddToPath(const std::wstring& sFolder) {
        SetEnvironmentVariableW(L"PATH", (sFolder + L";" + m_sPath).c_str());
    }

    std::wstring m_sCwd, m_sPluginFolder, m_sPath;
    void* m_pvAvant = nullptr;
    HMODULE m_hPlugin = nullptr;
};

TEST_F(WindowsFunctionLoader, DefaultNameIsLibpqDll) {
    CNAFunctionLoader cl;
    EXPECT_EQ(sOf(cl._vpszGetLibraryName()), L"LIBPQ.DLL");
    CTString clName(L"previous");
    cl._GetLibraryName(&clName, 0);
    EXPECT_EQ(sOf(clName.pszGet()), L"LIBPQ.DLL");
}

TEST_F(WindowsFunctionLoader, ConfiguredPathIsLoadedFromItsFolderAndBound) {
    // A library of that name on the search path must not be taken instead of the named folder's.
    AddToPath(sFakeFolder("search"));
    // A library may lack any function the driver does without.
#define PGN_OPTIONAL_NAME(name) #name,
    const std::vector<const char*> vecOptional = {PGN_LIBPQ_OPTIONAL_FUNCTIONS(PGN_OPTIONAL_NAME)};
#undef PGN_OPTIONAL_NAME
    struct {
        const char* pszVariant;
        std::vector<const char*> vecMissing;
    } const tabCas[] = {
        {"complete", {}},
        {"noversion", {"PQserverVersion", "PQlibVersion"}},
        {"nooptional", vecOptional},
    };
    for (const auto& st : tabCas) {
        SCOPED_TRACE(st.pszVariant);
        const std::wstring sFolder = sFakeFolder(st.pszVariant);
        const std::wstring sPath = sFolder + L"LIBPQ.DLL";
        CNAError clError;
        CTString clClient(L"previous");
        ASSERT_EQ(CNAFunctionLoader::g_bInitNative(&clError, &clClient, sPath.c_str(), 0), 1);
        EXPECT_EQ(clError.eGetErrorType(), NA_ERRORTYPE_NONE) << sOf(clError.pszGetError());
        EXPECT_EQ(sFakeAnswer("fake_libpq_variant"), st.pszVariant);
        EXPECT_TRUE(bSameName(sOf(clClient.pszGet()), sPath)) << sOf(clClient.pszGet());
        EXPECT_EQ(sOf(CNAFunctionLoader::g_pclNAFunctionLoader->clGetFolder().pszGet()), sFolder);
        // Loaded with its folder as working directory, which is back as it was.
        EXPECT_TRUE(bSameName(sWide(sFakeAnswer("fake_libpq_load_directory")) + L"\\", sFolder));
        EXPECT_EQ(sCwd(), m_sCwd);

        const HMODULE h = static_cast<HMODULE>(CNAFunctionLoader::g_hGetNativeLibHandle());
#define PGN_CHECK_BINDING(ret, name, params)                                                        \
    {                                                                                               \
        bool bMissing = false;                                                                      \
        for (const char* psz : st.vecMissing) bMissing = bMissing || std::string(psz) == #name;     \
        if (bMissing)                                                                               \
            EXPECT_EQ(__##name, &DefaultError_##name) << #name;                                     \
        else                                                                                        \
            EXPECT_EQ(reinterpret_cast<void*>(__##name), reinterpret_cast<void*>(GetProcAddress(h, #name))) \
                << #name;                                                                           \
    }
        PGN_LIBPQ_FUNCTIONS(PGN_CHECK_BINDING)
#undef PGN_CHECK_BINDING

        CNAFunctionLoader::g_Term();
        EXPECT_EQ(CNAFunctionLoader::g_bLoaded(), 0);
        EXPECT_EQ(GetModuleHandleW(sPath.c_str()), nullptr) << "the library stays loaded after the end";
        EXPECT_TRUE(bAllStubs()) << "nothing may point into a freed library";
    }
}

TEST_F(WindowsFunctionLoader, RequiredFunctionMissingFailsTheLoadAndFreesTheLibrary) {
    const std::wstring sPath = sFakeFolder("noexecparams") + L"LIBPQ.DLL";
    CNAError clError;
    CTString clClient(L"previous");
    EXPECT_EQ(CNAFunctionLoader::g_bInitNative(&clError, &clClient, sPath.c_str(), 0), 0);
    EXPECT_EQ(clError.nGetUserErrorCode(), 37u);
    EXPECT_EQ(sOf(clError.pclGetXError()->pszGetUserMessage()), L"Fonction non trouvée : <PQexecParams>");
    EXPECT_EQ(sOf(clClient.pszGet()), L"previous");
    EXPECT_EQ(CNAFunctionLoader::g_bLoaded(), 0);
    EXPECT_EQ(GetModuleHandleW(sPath.c_str()), nullptr) << "a refused library is freed";
    EXPECT_TRUE(bAllStubs());
}

TEST_F(WindowsFunctionLoader, RelativeFolderIsTakenFromTheWorkingDirectoryOfTheCall) {
    // The working directory is the folder that holds the stand-ins' folders.
    const std::wstring sComplete = sFakeFolder("complete");
    const std::wstring sBase = sComplete.substr(0, sComplete.size() - std::wstring(L"complete\\").size());
    ASSERT_TRUE(SetCurrentDirectoryW(sBase.c_str()));
    for (const wchar_t* pszName : {L"complete\\LIBPQ.DLL", L".\\noversion\\..\\complete/LIBPQ.DLL"}) {
        SCOPED_TRACE(sOf(pszName));
        CTString clClient;
        CNAError clError;
        ASSERT_EQ(CNAFunctionLoader::g_bInitNative(&clError, &clClient, pszName, 0), 1)
            << sOf(clError.pszGetError());
        EXPECT_EQ(sFakeAnswer("fake_libpq_variant"), "complete");
        EXPECT_TRUE(bSameName(sOf(clClient.pszGet()), sComplete + L"LIBPQ.DLL")) << sOf(clClient.pszGet());
        EXPECT_TRUE(
            bSameName(sOf(CNAFunctionLoader::g_pclNAFunctionLoader->clGetFolder().pszGet()), sComplete));
        EXPECT_TRUE(bSameName(sWide(sFakeAnswer("fake_libpq_load_directory")) + L"\\", sComplete));
        CNAFunctionLoader::g_Term();
    }
    ASSERT_TRUE(SetCurrentDirectoryW(m_sCwd.c_str()));
}

TEST_F(WindowsFunctionLoader, DefaultNameIsLookedForInThePluginsFolderFirst) {
    AddToPath(sFakeFolder("search"));
    ASSERT_TRUE(bCopy(sFakeFolder("complete") + L"LIBPQ.DLL", m_sPluginFolder + L"LIBPQ.DLL"));
    // No configured name, an empty one and the bare name itself all mean the plug-in's folder first.
    for (const wchar_t* pszName : {static_cast<const wchar_t*>(nullptr), L"", L"LIBPQ.DLL", L"libpq.dll"}) {
        SCOPED_TRACE(sOf(pszName));
        CTString clClient;
        ASSERT_EQ(CNAFunctionLoader::g_bInitNative(nullptr, &clClient, pszName, 0), 1);
        EXPECT_EQ(sFakeAnswer("fake_libpq_variant"), "complete");
        EXPECT_TRUE(bSameName(sOf(clClient.pszGet()), m_sPluginFolder + L"LIBPQ.DLL"))
            << sOf(clClient.pszGet());
        EXPECT_EQ(sOf(CNAFunctionLoader::g_pclNAFunctionLoader->clGetFolder().pszGet()), m_sPluginFolder);
        CNAFunctionLoader::g_Term();
    }
}

TEST_F(WindowsFunctionLoader, WithoutOneInThePluginsFolderTheSystemSearchOrderFindsIt) {
    AddToPath(sFakeFolder("search"));
    CTString clClient;
    ASSERT_EQ(CNAFunctionLoader::g_bInitNative(nullptr, &clClient, nullptr, 0), 1);
    EXPECT_EQ(sFakeAnswer("fake_libpq_variant"), "search");
    EXPECT_TRUE(bSameName(sOf(clClient.pszGet()), sFakeFolder("search") + L"LIBPQ.DLL"))
        << sOf(clClient.pszGet());
    EXPECT_EQ(sOf(CNAFunctionLoader::g_pclNAFunctionLoader->clGetFolder().pszGet()), L"")
        << "no folder is recorded for a library the system found";
}

TEST_F(WindowsFunctionLoader, MissingLibraryRaises52WithTheSystemsText) {
    wchar_t* pszSystem = nullptr;
    FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        ERROR_MOD_NOT_FOUND, 0, reinterpret_cast<wchar_t*>(&pszSystem), 0, nullptr);
    ASSERT_NE(pszSystem, nullptr);
    const std::wstring sModNotFound = pszSystem;
    LocalFree(pszSystem);

    const std::wstring tabNoms[] = {
        m_sPluginFolder + L"LIBPQ_ABSENT.DLL",  // a folder without the file: one attempt there
        L"PGN_ABSENT_LIBPQ.DLL",                // a bare name: the plug-in's folder, then the search
        L"",                                    // the plug-in's folder and the search, all in vain
    };
    for (const std::wstring& sNom : tabNoms) {
        SCOPED_TRACE(sNom);
        CNAError clError;
        CTString clClient(L"previous");
        EXPECT_EQ(CNAFunctionLoader::g_bInitNative(&clError, &clClient, sNom.c_str(), 0), 0);
        EXPECT_EQ(sOf(clClient.pszGet()), L"previous");
        EXPECT_EQ(CNAFunctionLoader::g_bLoaded(), 0);
        EXPECT_TRUE(bAllStubs());
        EXPECT_EQ(clError.nGetUserErrorCode(), 52u);
        const CXError* pcl = clError.pclGetXError();
        const std::wstring sAttendu = sNom.empty() ? L"LIBPQ.DLL" : sNom;
        // The system's message formatting ends the lines of a message the Windows way.
        EXPECT_EQ(
            sOf(pcl->pszGetUserMessage()),
            L"L'accès natif PostgreSQL nécessite la DLL <" + sAttendu + L"> (" + std::to_wstring(knBits) +
                L" bits) et ses dépendances (couche client PostgreSQL).\r\n"
                L"Ces dlls doivent être placées dans le même répertoire que la DLL de l'accès natif, ou "
                L"dans un répertoire du PATH.\r\n"
                L"Reportez vous à la documentation de l'accès natif pour plus d'informations.");
        EXPECT_EQ(pcl->dwGetSystemErrorCode(), static_cast<unsigned>(ERROR_MOD_NOT_FOUND));
        EXPECT_EQ(sOf(pcl->pszGetSystemErrorMessage()), sModNotFound);
    }
    // A failed load leaves nothing behind: the next open tries again.
    EXPECT_EQ(CNAFunctionLoader::g_bInitNative(nullptr, nullptr,
                                               (sFakeFolder("complete") + L"LIBPQ.DLL").c_str(), 0),
              1);
}

TEST_F(WindowsFunctionLoader, ThirtyTwoBitLibraryIsReportedByItsName) {
    const std::wstring s32 = sFakeFolder("win32") + L"LIBPQ.DLL";
    if (GetFileAttributesW(s32.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no 32-bit MinGW compiler built the 32-bit stand-in";
    // Named by its path, and found in the plug-in's folder under the default name, where the system's
    // search that follows finds none: the library that could not be loaded is what is reported.
    ASSERT_TRUE(bCopy(s32, m_sPluginFolder + L"LIBPQ.DLL"));
    for (const std::wstring& sNom : {s32, m_sPluginFolder + L"LIBPQ.DLL", std::wstring()}) {
        SCOPED_TRACE(sNom);
        CNAError clError;
        EXPECT_EQ(CNAFunctionLoader::g_bInitNative(&clError, nullptr, sNom.c_str(), 0), 0);
        EXPECT_EQ(clError.nGetUserErrorCode(), 52u);
        const CXError* pcl = clError.pclGetXError();
        EXPECT_EQ(pcl->dwGetSystemErrorCode(), static_cast<unsigned>(ERROR_BAD_EXE_FORMAT));
        EXPECT_EQ(sOf(pcl->pszGetSystemErrorMessage()), L"LIBPQ.DLL");
        EXPECT_NE(sOf(pcl->pszGetUserMessage()).find(L"(64 bits)"), std::wstring::npos);
        EXPECT_EQ(CNAFunctionLoader::g_bLoaded(), 0);
    }
}

}  // namespace
