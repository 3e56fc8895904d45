// Loading the client library at run time: where it is looked for, what is bound from it, how a
// failed load and a missing function are reported, the call protocol of the call sites, and that
// the library really goes away when the loader ends. The stand-in libraries are built beside the
// tests (tests/fixtures/fake_libpq); the real one is the machine's libpq.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "driver/driver.h"
#include "host/runtime/connection_description.h"
#include "libpq_reference.h"
#include "postgresql/function_loader.h"
#include "postgresql/psql_connection.h"

namespace {

// A 4-byte pointer gives 32 and an 8-byte one 64. The number is part of the expected text of error
// 52 and decides whether a machine without the real library is a skip or a failure.
constexpr int knBits = static_cast<int>(sizeof(void*) * 8);

// Answers an empty string when getcwd fails, for instance on a path longer than the buffer; SetUp
// refuses to start a test from there.
std::string sCwd() {
    char sz[PATH_MAX];
    return getcwd(sz, sizeof sz) != nullptr ? sz : "";
}

// The test paths are ASCII.
std::wstring sWide(const std::string& s) {
    // Each char is widened by itself, which is right for ASCII only: a UTF-8 sequence would become
    // several wrong characters.
    return std::wstring(s.begin(), s.end());
}

// A null text becomes "(null)", so a comparison fails with a readable value instead of building a
// string from a null pointer.
std::wstring sOf(const wchar_t* psz) {
    return psz != nullptr ? psz : L"(null)";
}

// The variant is appended directly, so PGN_FAKE_LIBPQ_DIR must end with a slash. The result ends
// with one too, the form in which the loader's folder is compared.
std::string sFakeFolder(const char* pszVariant) {
    return std::string(PGN_FAKE_LIBPQ_DIR) + pszVariant + "/";
}

std::string sProgramFolder() {
    char sz[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", sz, sizeof sz - 1);
    if (n <= 0) return "";
    std::string s(sz, static_cast<size_t>(n));
    // The last slash is kept: "/a/b/tests" gives "/a/b/".
    return s.substr(0, s.rfind('/') + 1);
}

// True when no library of that path is mapped in the process any more.
bool bUnloaded(const std::string& sPath) {
    // RTLD_NOLOAD opens nothing new, but a library that is still mapped gains a reference. Without
    // the dlclose below, this check would itself keep the library in the process.
    void* h = dlopen(sPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) return true;
    dlclose(h);
    return false;
}

// What a fake library tells about itself, through the handle the loader holds.
std::string sFakeAnswer(const char* pszFunction) {
    // The handle is borrowed from the loader and must not be closed here. The real libpq lacks the
    // function asked for, so dlsym gives null and the answer is "(not a fake)".
    void* h = CNAFunctionLoader::g_hGetNativeLibHandle();
    if (h == nullptr) return "(not loaded)";
    auto pfn = reinterpret_cast<const char* (*)()>(dlsym(h, pszFunction));
    return pfn != nullptr ? pfn() : "(not a fake)";
}

// One function of the client library: the address its pointer held when the row was made, and the
// stub it holds while nothing is bound.
struct STBinding {
    const char* pszName;
    void* pCurrent;
    void* pStub;
};

// Expands the driver's own function list, so a function added there is checked without a change
// here. The rows are a snapshot: take a new one after each load or g_Term.
std::vector<STBinding> vecBindings() {
#define PGN_BINDING(ret, name, params) \
    {#name, reinterpret_cast<void*>(__##name), reinterpret_cast<void*>(&DefaultError_##name)},
    return {PGN_LIBPQ_FUNCTIONS(PGN_BINDING)};
#undef PGN_BINDING
}

bool bAllStubs() {
    for (const STBinding& st : vecBindings())
        if (st.pCurrent != st.pStub) return false;
    return true;
}

// Files and sites are numbers: (9, 2) gives "IEZTPSQL=9.2" and a line end. The line end matters in
// a search, as site 1 would otherwise also match site 15.
std::wstring sDebugLine(int nFichier, int nSite) {
    return L"IEZTPSQL=" + std::to_wstring(nFichier) + L"." + std::to_wstring(nSite) + L"\r\n";
}

bool bContains(const wchar_t* pszText, const std::wstring& sPart) {
    return pszText != nullptr && std::wstring(pszText).find(sPart) != std::wstring::npos;
}

// The loader and the function pointers are state of the whole process, so each test starts and
// ends with g_Term and must leave the working directory as it found it.
class FunctionLoader : public ::testing::Test {
protected:
    void SetUp() override {
        // A library still held from before would make g_bInitNative answer 1 without opening the
        // one the test names.
        CNAFunctionLoader::g_Term();
        m_sCwd = sCwd();
        ASSERT_FALSE(m_sCwd.empty());
    }
    void TearDown() override {
        CNAFunctionLoader::g_Term();
        EXPECT_EQ(sCwd(), m_sCwd) << "the working directory must come back after every attempt";
    }

    // Noted before the test runs; the tests that change directory go back to it themselves, before
    // TearDown compares.
    std::string m_sCwd;
};

// Taken from the driver's list of optional functions, so the "nooptional" case follows that list.
std::vector<std::string> vecOptional() {
#define PGN_OPTIONAL_NAME(name) #name,
    return {PGN_LIBPQ_OPTIONAL_FUNCTIONS(PGN_OPTIONAL_NAME)};
#undef PGN_OPTIONAL_NAME
}

// Each case goes through a whole cycle: load, compare every pointer with the library's own symbol,
// end the loader, then check that the library is unmapped and the pointers are stubs again.
TEST_F(FunctionLoader, ConfiguredPathIsLoadedFromItsFolderAndEveryFunctionFoundIsBound) {
    struct Case {
        const char* pszVariant;
        std::vector<std::string> vecMissing;
    };
    // A library may lack any function the driver does without.
    const Case cases[] = {
        {"complete", {}},
        {"noversion", {"PQserverVersion", "PQlibVersion"}},
        {"nooptional", vecOptional()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszVariant);
        const std::string sFolder = sFakeFolder(c.pszVariant);
        const std::string sPath = sFolder + "libpq.so";
        CNAError clError;
        // The earlier text shows that a successful load overwrites the client's path; the failure
        // tests use the same text to show that it is left alone.
        CTString clClient(L"previous");
        ASSERT_EQ(CNAFunctionLoader::g_bInitNative(&clError, &clClient, sWide(sPath).c_str(), 0), 1);
        EXPECT_EQ(clError.eGetErrorType(), NA_ERRORTYPE_NONE) << sOf(clError.pszGetError());
        EXPECT_EQ(CNAFunctionLoader::g_bLoaded(), 1);
        EXPECT_EQ(sFakeAnswer("fake_libpq_variant"), c.pszVariant);
        EXPECT_EQ(sOf(clClient.pszGet()), sWide(sPath));
        EXPECT_EQ(sOf(CNAFunctionLoader::g_pclNAFunctionLoader->clGetFolder().pszGet()), sWide(sFolder));
        // The library was loaded with its folder as working directory, which is back as it was.
        EXPECT_EQ(sFakeAnswer("fake_libpq_load_directory") + "/", sFolder);
        EXPECT_EQ(sCwd(), m_sCwd);

        void* h = CNAFunctionLoader::g_hGetNativeLibHandle();
        for (const STBinding& st : vecBindings()) {
            SCOPED_TRACE(st.pszName);
            const bool bMissing =
                std::find(c.vecMissing.begin(), c.vecMissing.end(), st.pszName) != c.vecMissing.end();
            if (bMissing) {
                // An optional function that is absent does not fail the load. Its pointer stays on
                // the stub, so the lack is reported only when the function is called.
                EXPECT_EQ(st.pCurrent, st.pStub);
            } else {
                EXPECT_EQ(st.pCurrent, dlsym(h, st.pszName));
                EXPECT_NE(st.pCurrent, st.pStub);
            }
        }

        CNAFunctionLoader::g_Term();
        EXPECT_EQ(CNAFunctionLoader::g_pclNAFunctionLoader, nullptr);
        EXPECT_EQ(CNAFunctionLoader::g_bLoaded(), 0);
        // Holds only if the loader took a single reference, since dlclose unmaps a library when
        // its last reference goes.
        EXPECT_TRUE(bUnloaded(sPath));
        EXPECT_TRUE(bAllStubs()) << "nothing may point into a closed library";
    }
}

// Here the file opens but PQexecParams is not in it, so the load has to be undone: the library
// closed and the pointers already bound set back to their stubs.
TEST_F(FunctionLoader, RequiredFunctionMissingFailsTheLoadAndLeavesNothingBehind) {
    const std::string sPath = sFakeFolder("noexecparams") + "libpq.so";
    // Every open tries again and is told the same, until a library that has it is configured.
    for (int nAttempt = 0; nAttempt < 2; ++nAttempt) {
        SCOPED_TRACE(nAttempt);
        CNAError clError;
        CTString clClient(L"previous");
        EXPECT_EQ(CNAFunctionLoader::g_bInitNative(&clError, &clClient, sWide(sPath).c_str(), 0), 0);
        EXPECT_EQ(clError.eGetErrorType(), NA_ERRORTYPE_GENERIC);
        EXPECT_EQ(clError.nGetUserErrorCode(), 37u);
        EXPECT_EQ(sOf(clError.pclGetXError()->pszGetUserMessage()), L"Fonction non trouvée : <PQexecParams>");
        // Site 2 of file 9 reports the missing function; a library that cannot be opened is
        // reported from site 1.
        EXPECT_TRUE(bContains(clError.pclGetXError()->pszGetDebugMessage(), sDebugLine(9, 2)));
        EXPECT_EQ(sOf(clClient.pszGet()), L"previous");
        EXPECT_EQ(CNAFunctionLoader::g_bLoaded(), 0);
        EXPECT_TRUE(bUnloaded(sPath));
        EXPECT_TRUE(bAllStubs()) << "nothing may point into a refused library";
    }
    // No g_Term comes between the refusals and this load: a failed attempt must not block the next
    // one.
    const std::string sComplete = sFakeFolder("complete") + "libpq.so";
    EXPECT_EQ(CNAFunctionLoader::g_bInitNative(nullptr, nullptr, sWide(sComplete).c_str(), 0), 1);
    EXPECT_EQ(sFakeAnswer("fake_libpq_variant"), "complete");
}

TEST_F(FunctionLoader, RelativeFolderIsTakenFromTheWorkingDirectoryOfTheCall) {
    // The working directory is the folder that holds the stand-ins' folders.
    const std::string sBase = std::string(PGN_FAKE_LIBPQ_DIR);
    ASSERT_EQ(chdir(sBase.c_str()), 0);
    const std::string sFolder = sFakeFolder("complete");
    // Both spellings name the same file. The second passes through "noversion/.." and must still
    // give the plain absolute folder, without the dots.
    for (const char* pszConfigured : {"complete/libpq.so", "./noversion/../complete/libpq.so"}) {
        SCOPED_TRACE(pszConfigured);
        CNAError clError;
        CTString clClient;
        ASSERT_EQ(CNAFunctionLoader::g_bInitNative(&clError, &clClient, sWide(pszConfigured).c_str(), 0), 1)
            << sOf(clError.pszGetError());
        EXPECT_EQ(sFakeAnswer("fake_libpq_variant"), "complete");
        EXPECT_EQ(sOf(CNAFunctionLoader::g_pclNAFunctionLoader->clGetFolder().pszGet()), sWide(sFolder));
        EXPECT_EQ(sOf(clClient.pszGet()), sWide(sFolder + "libpq.so"));
        EXPECT_EQ(sFakeAnswer("fake_libpq_load_directory") + "/", sFolder);
        // getcwd answers without a final slash, so the one that ends sBase is cut off before
        // comparing.
        EXPECT_EQ(sCwd(), sBase.substr(0, sBase.size() - 1));
        CNAFunctionLoader::g_Term();
    }
    // Must come before TearDown, which compares the working directory with the one noted in SetUp.
    ASSERT_EQ(chdir(m_sCwd.c_str()), 0);
}

TEST_F(FunctionLoader, BareNameIsLookedForBesideTheProgramFirst) {
    // No configured name means "libpq.so"; the program of these tests has a stand-in of that name
    // beside it, which wins over the system's search.
    const std::string sFolder = sProgramFolder();
    ASSERT_FALSE(sFolder.empty());
    for (const wchar_t* pszConfigured : {static_cast<const wchar_t*>(nullptr), L""}) {
        SCOPED_TRACE(pszConfigured == nullptr ? "null" : "empty");
        CNAError clError;
        CTString clClient;
        ASSERT_EQ(CNAFunctionLoader::g_bInitNative(&clError, &clClient, pszConfigured, 0), 1);
        EXPECT_EQ(sFakeAnswer("fake_libpq_variant"), "program");
        // The client is told the full path of the file found, not the bare name that was looked
        // for.
        EXPECT_EQ(sOf(clClient.pszGet()), sWide(sFolder + "libpq.so"));
        EXPECT_EQ(sOf(CNAFunctionLoader::g_pclNAFunctionLoader->clGetFolder().pszGet()), sWide(sFolder));
        EXPECT_EQ(sFakeAnswer("fake_libpq_load_directory") + "/", sFolder);
        EXPECT_EQ(sCwd(), m_sCwd);
        CNAFunctionLoader::g_Term();
        EXPECT_TRUE(bUnloaded(sFolder + "libpq.so"));
    }
}

TEST_F(FunctionLoader, LoadFailureRaises52WithTheSystemLoadersMessage) {
    const std::string sMissingInFolder = sFakeFolder("complete") + "libpq_absent.so";
    const std::string cases[] = {
        "/nonexistent-pgn-folder/libpq.so.99",  // a folder that does not exist
        sMissingInFolder,                       // a folder that exists, without the file
        "libpq_pgn_absent.so",                  // a bare name: beside the program, then the search
    };
    for (const std::string& sName : cases) {
        SCOPED_TRACE(sName);
        // What the system's loader says of the last attempt, which opens the name as given.
        ASSERT_EQ(dlopen(sName.c_str(), RTLD_NOW), nullptr);
        // dlerror describes the latest failure and forgets it once read, so it is copied here,
        // before the loader makes its own calls.
        const std::string sLoaderMessage = dlerror();

        CNAError clError;
        CTString clClient(L"previous");
        EXPECT_EQ(CNAFunctionLoader::g_bInitNative(&clError, &clClient, sWide(sName).c_str(), 0), 0);
        EXPECT_EQ(sCwd(), m_sCwd);
        EXPECT_EQ(sOf(clClient.pszGet()), L"previous");
        EXPECT_EQ(CNAFunctionLoader::g_bLoaded(), 0);
        // The loader object outlives a failed load, so a non-null pointer does not mean that a
        // library is loaded; g_bLoaded tells that.
        EXPECT_NE(CNAFunctionLoader::g_pclNAFunctionLoader, nullptr);
        EXPECT_TRUE(bAllStubs());

        EXPECT_EQ(clError.eGetErrorType(), NA_ERRORTYPE_GENERIC);
        EXPECT_EQ(clError.nGetUserErrorCode(), 52u);
        const CXError* pcl = clError.pclGetXError();
        // The name appears as configured, not as a resolved path, followed by the width of the
        // process, such as "(64 bits)".
        EXPECT_EQ(
            sOf(pcl->pszGetUserMessage()),
            L"L'accès natif PostgreSQL nécessite la DLL <" + sWide(sName) + L"> (" + std::to_wstring(knBits) +
                L" bits) et ses dépendances (couche client PostgreSQL).\n"
                L"Ces dlls doivent être placées dans le même répertoire que la DLL de l'accès natif, ou "
                L"dans un répertoire du PATH.\n"
                L"Reportez vous à la documentation de l'accès natif pour plus d'informations.");
        EXPECT_EQ(sOf(pcl->pszGetSystemErrorMessage()), sWide(sLoaderMessage));
        EXPECT_TRUE(bContains(pcl->pszGetDebugMessage(), sDebugLine(9, 1)));
    }

    // A failed load leaves nothing behind: the next open tries again.
    const std::string sPath = sFakeFolder("complete") + "libpq.so";
    EXPECT_EQ(CNAFunctionLoader::g_bInitNative(nullptr, nullptr, sWide(sPath).c_str(), 0), 1);
    EXPECT_EQ(sFakeAnswer("fake_libpq_variant"), "complete");
}

TEST_F(FunctionLoader, FailureIsAddedAfterAnEarlierErrorAndNeedsNoErrorObject) {
    CNAError clError;
    // Puts an error with user code 37 in place first, so that the load failure, code 52, can be
    // told apart from it.
    CNAError::g_AddErrorIE(&clError, NA_ERRORTYPE_GENERIC, 5, 5, nullptr, nullptr, nullptr, 37, L"earlier");
    EXPECT_EQ(CNAFunctionLoader::g_bInitNative(&clError, nullptr, L"/nonexistent-pgn-folder/libpq.so", 0), 0);
    // The first error stays on top with its code 37, and the load failure becomes its sub-error 0
    // with its own code and system message.
    ASSERT_EQ(clError.pclGetXError()->nGetNbSubError(), 1);
    EXPECT_EQ(clError.pclGetXError()->nGetUserErrorCode(), 37u);
    EXPECT_EQ(sOf(clError.pclGetXError()->pszGetSystemErrorMessage()), L"")
        << "the earlier error is left alone";
    const CXError* pclSub = clError.pclGetXError()->pclGetSubError(0);
    EXPECT_EQ(pclSub->nGetUserErrorCode(), 52u);
    EXPECT_TRUE(bContains(pclSub->pszGetSystemErrorMessage(), L"/nonexistent-pgn-folder/libpq.so"));

    // With neither an error object nor a client name to fill, the return value alone tells of the
    // failure.
    EXPECT_EQ(CNAFunctionLoader::g_bInitNative(nullptr, nullptr, L"/nonexistent-pgn-folder/libpq.so", 0), 0);
    EXPECT_EQ(CNAFunctionLoader::g_bLoaded(), 0);
}

TEST_F(FunctionLoader, WorkingDirectoryThatCannotBeRememberedIsNotLeft) {
    // A working directory deeper than the loader can note: switching away from it could not be
    // undone, so the library is opened by its path from where the process stands.
    char szTemplate[] = "/tmp/pgn_loader_XXXXXX";
    // mkdtemp replaces the X characters in the array itself, so the path is copied into sDeep only
    // afterwards.
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    std::string sDeep = szTemplate;
    const std::string sPart(60, 'd');
    // The template is 22 characters long and each turn adds 61, so five folders are made and the
    // path ends at 327 characters.
    while (sDeep.size() < 300) {
        sDeep += "/" + sPart;
        ASSERT_EQ(mkdir(sDeep.c_str(), 0700), 0);
    }
    ASSERT_EQ(chdir(sDeep.c_str()), 0);

    const std::string sPath = sFakeFolder("complete") + "libpq.so";
    EXPECT_EQ(CNAFunctionLoader::g_bInitNative(nullptr, nullptr, sWide(sPath).c_str(), 0), 1);
    // The library saw the deep folder while it was being loaded, not its own: the loader made no
    // switch.
    EXPECT_EQ(sFakeAnswer("fake_libpq_load_directory"), sDeep);
    EXPECT_EQ(sCwd(), sDeep);

    ASSERT_EQ(chdir(m_sCwd.c_str()), 0);
    // Removes the innermost folder first, as rmdir takes only empty ones. The bound is the
    // template's 22 characters, so the temporary folder is the last to go; the path is then "/tmp"
    // and the loop ends.
    while (sDeep.size() >= sizeof szTemplate - 1) {
        EXPECT_EQ(rmdir(sDeep.c_str()), 0);
        sDeep.resize(sDeep.rfind('/'));
    }
}

// While a library is held, another load succeeds at once whatever path it is given. To change
// libraries, g_Term must come first.
TEST_F(FunctionLoader, HeldLibraryIsNeitherLoadedNorBoundAgain) {
    const std::string sFirst = sFakeFolder("complete") + "libpq.so";
    const std::string sSecond = sFakeFolder("noversion") + "libpq.so";
    ASSERT_EQ(CNAFunctionLoader::g_bInitNative(nullptr, nullptr, sWide(sFirst).c_str(), 0), 1);
    void* h = CNAFunctionLoader::g_hGetNativeLibHandle();
    const PFN_PQlibVersion pfnLibVersion = __PQlibVersion;

    CTString clClient;
    EXPECT_EQ(CNAFunctionLoader::g_bInitNative(nullptr, &clClient, sWide(sSecond).c_str(), 0), 1);
    EXPECT_EQ(CNAFunctionLoader::g_hGetNativeLibHandle(), h);
    EXPECT_EQ(__PQlibVersion, pfnLibVersion);
    // The caller is told the path of the library really in use, not the one it just asked for.
    EXPECT_EQ(sOf(clClient.pszGet()), sWide(sFirst));
    EXPECT_TRUE(bUnloaded(sSecond));

    // One reference was taken, so one close unloads.
    CNAFunctionLoader::g_Term();
    EXPECT_TRUE(bUnloaded(sFirst));
}

TEST_F(FunctionLoader, LoadOnlyModeBindsNothing) {
    const std::string sPath = sFakeFolder("complete") + "libpq.so";
    CTString clClient;
    // The last argument, 1, asks for the library to be opened without binding: it counts as loaded
    // and its path is answered, yet every function pointer is still a stub.
    ASSERT_EQ(CNAFunctionLoader::g_bInitNative(nullptr, &clClient, sWide(sPath).c_str(), 1), 1);
    EXPECT_EQ(CNAFunctionLoader::g_bLoaded(), 1);
    EXPECT_EQ(sOf(clClient.pszGet()), sWide(sPath));
    EXPECT_TRUE(bAllStubs());

    // In that mode an empty name is not replaced by the default, and no file is opened for it.
    CNAFunctionLoader::g_Term();
    CNAError clError;
    EXPECT_EQ(CNAFunctionLoader::g_bInitNative(&clError, nullptr, L"", 1), 0);
    EXPECT_EQ(clError.nGetUserErrorCode(), 52u);
    EXPECT_EQ(CNAFunctionLoader::g_bLoaded(), 0);
}

TEST_F(FunctionLoader, MachinesClientLibraryBindsAllFunctions) {
    CNAError clError;
    CTString clClient;
    if (!CNAFunctionLoader::g_bInitNative(&clError, &clClient, L"libpq.so.5", 0)) {
        if (knBits == 32)
            GTEST_SKIP()
                << "no 32-bit libpq is installed on this machine; the 64-bit build loads the real one";
        FAIL() << sOf(clError.pszGetError());
    }
    EXPECT_EQ(clError.eGetErrorType(), NA_ERRORTYPE_NONE);
    EXPECT_TRUE(CTString(clClient).bTerminePar(L"/libpq.so.5")) << sOf(clClient.pszGet());
    // The folder stays empty when the system's search finds the library, although the client still
    // receives a full path.
    EXPECT_EQ(sOf(CNAFunctionLoader::g_pclNAFunctionLoader->clGetFolder().pszGet()), L"")
        << "found through the system's search";
    for (const STBinding& st : vecBindings()) EXPECT_NE(st.pCurrent, st.pStub) << st.pszName;
    int nVersion = 0;
    // The call goes through the protected form because a pointer left on its stub would throw. The
    // numbers 101 and 15 are the file and site an error would name.
    EXPECT_EQ(
        CNAFunctionLoader::g_bCallProtected(nullptr, nullptr, 101, 15, [&] { nVersion = __PQlibVersion(); }),
        1);
    // The version is one number: 90100 stands for 9.1.0.
    EXPECT_GE(nVersion, 90100);
}

// A driver that records the fatal-error hook.
class CHookDriver : public CNADriver {
public:
    void OnFatalErrorAddDebugMessage(CNAError* pclError, CNAConnectionDescription* pclConnexion) override {
        ++m_nCalls;
        m_pclError = pclError;
        m_pclConnexion = pclConnexion;
    }
    // Counts the calls, which separates the two kinds of failure: a missing function does not
    // reach the hook, any other exception does.
    int m_nCalls = 0;
    // Kept only to compare addresses; the recorder owns neither this object nor the connection.
    CNAError* m_pclError = nullptr;
    CNAConnectionDescription* m_pclConnexion = nullptr;
};

TEST_F(FunctionLoader, CallProtocolTurnsExceptionsIntoErrors) {
    // A real connection: once any connection of the process exists, errors ask the one they name
    // for its information.
    tavrin::CConnectionDescription* const piHost = new tavrin::CConnectionDescription;
    CPSQLConnection* const pclPSQL = new CPSQLConnection(L"test", piHost);
    // This reference is given back by nRelease at the end of the test, before the host's
    // description is released.
    pclPSQL->AddRef();
    CNAConnectionDescription* const pclConnexion = pclPSQL;
    CHookDriver clDriver;
    // The current driver is a static pointer and clDriver lives on this stack, so the previous one
    // must be put back before the test returns.
    CNADriver* const pclPrevious = CNADriver::s_pclDriver;
    CNADriver::s_pclDriver = &clDriver;

    // A call that returns.
    CNAError clError;
    int nAnswer = 0;
    // The call runs inside the lambda, which hands its result out through a captured variable; the
    // return value only says whether the call went through.
    EXPECT_EQ(CNAFunctionLoader::g_bCallProtected(&clError, pclConnexion, 101, 1, [&] { nAnswer = 12; }), 1);
    EXPECT_EQ(nAnswer, 12);
    EXPECT_EQ(clError.eGetErrorType(), NA_ERRORTYPE_NONE);

    // A stub: nothing loaded, every pointer is one.
    EXPECT_EQ(
        CNAFunctionLoader::g_bCallProtected(&clError, pclConnexion, 101, 2, [&] { __PQfinish(nullptr); }), 0);
    // A stub throws an exception that names its function. The protocol turns it into error 37, the
    // code a load refused for a missing function gives too.
    EXPECT_EQ(clError.nGetUserErrorCode(), 37u);
    EXPECT_EQ(sOf(clError.pclGetXError()->pszGetUserMessage()), L"Fonction non trouvée : <PQfinish>");
    EXPECT_TRUE(bContains(clError.pclGetXError()->pszGetDebugMessage(), sDebugLine(101, 2)));
    EXPECT_EQ(clDriver.m_nCalls, 0);

    // Anything else inside the call.
    CNAError clFatal;
    EXPECT_EQ(CNAFunctionLoader::g_bCallProtected(&clFatal, pclConnexion, 101, 5,
                                                  [] { throw std::runtime_error("inside the library"); }),
              0);
    EXPECT_EQ(clFatal.eGetErrorType(), NA_ERRORTYPE_GENERIC);
    EXPECT_EQ(clFatal.nGetUserErrorCode(), 23u);
    EXPECT_EQ(sOf(clFatal.pclGetXError()->pszGetUserMessage()),
              L"Le driver <PostgreSQL> a provoqué une erreur fatale.");
    EXPECT_TRUE(bContains(clFatal.pclGetXError()->pszGetDebugMessage(), sDebugLine(101, 5)));
    EXPECT_EQ(clDriver.m_nCalls, 1);
    // The hook receives the caller's own error object and connection, so it can add to the error
    // that is reported.
    EXPECT_EQ(clDriver.m_pclError, &clFatal);
    EXPECT_EQ(clDriver.m_pclConnexion, pclConnexion);

    // Without an error object the error is dropped, the answer still says it.
    EXPECT_EQ(CNAFunctionLoader::g_bCallProtected(nullptr, nullptr, 101, 3, [] { __PQlibVersion(); }), 0);
    EXPECT_EQ(CNAFunctionLoader::g_bCallProtected(nullptr, nullptr, 101, 4, [] { throw 5; }), 0);
    // Only the second of these two calls reaches the hook, taking the count from 1 to 2: the first
    // hits a stub. The thrown int shows that exceptions outside std::exception are caught too.
    EXPECT_EQ(clDriver.m_nCalls, 2);
    // The hook runs even when the caller gave no error object, so a driver that implements it must
    // accept null.
    EXPECT_EQ(clDriver.m_pclError, nullptr);

    CNADriver::s_pclDriver = pclPrevious;
    pclPSQL->nRelease();
    piHost->nExternalRelease();
}

TEST(FunctionLoaderNames, LibraryNameAnswers) {
    CNAFunctionLoader cl;
    EXPECT_EQ(sOf(cl._vpszGetLibraryName()), L"libpq.so");
    CTString clName(L"other");
    // With 1, the load-only mode, the given name stays as it is; with 0 this loader writes its
    // default name over it.
    cl._GetLibraryName(&clName, 1);
    EXPECT_EQ(sOf(clName.pszGet()), L"other");
    cl._GetLibraryName(&clName, 0);
    EXPECT_EQ(sOf(clName.pszGet()), L"libpq.so");
}

TEST(FunctionLoaderNames, BoundSignaturesMatchThePublishedHeader) {
    if (!pgntest::bHaveLibpqHeader())
        GTEST_SKIP()
            << "the client library's header is read by 64-bit builds where it is installed, not by this one";
    // The driver's types and the published ones cannot meet in one translation unit, so they are
    // compared as text: typeid names encode the result and each parameter, and a difference in one
    // changes the name.
    const auto mapSignatures = pgntest::mapLibpqSignatures();
// The count is asserted before the lookup, so a function absent from the map fails with its name
// instead of an exception from at().
#define PGN_CHECK_SIGNATURE(ret, fn, params)        \
    ASSERT_EQ(mapSignatures.count(#fn), 1u) << #fn; \
    EXPECT_EQ(std::string(typeid(PFN_##fn).name()), mapSignatures.at(#fn)) << #fn;
    PGN_LIBPQ_FUNCTIONS(PGN_CHECK_SIGNATURE)
#undef PGN_CHECK_SIGNATURE
    EXPECT_EQ(mapSignatures.size(), 38u);

    const auto mapLayout = pgntest::mapLibpqConninfoLayout();
    // The entries form an array, so a wrong size would shift every entry after the first, even
    // with both field offsets right.
    EXPECT_EQ(sizeof(PQconninfoOption), mapLayout.at("size"));
    EXPECT_EQ(offsetof(PQconninfoOption, keyword), mapLayout.at("keyword"));
    EXPECT_EQ(offsetof(PQconninfoOption, val), mapLayout.at("val"));

    const auto mapConstants = pgntest::mapLibpqConstants();
// The driver's value is compared with the number read from the header under the same name, since
// both declarations cannot be seen at once.
#define PGN_CHECK_CONSTANT(name) EXPECT_EQ(static_cast<int>(name), mapConstants.at(#name)) << #name;
    PGN_TEST_LIBPQ_CONSTANTS(PGN_CHECK_CONSTANT)
#undef PGN_CHECK_CONSTANT
}

}  // namespace
