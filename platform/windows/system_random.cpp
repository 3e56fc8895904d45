// Random bytes on Windows: the system's preferred generator of Bcrypt.dll, then the legacy
// cryptographic provider of Advapi32.dll, then a digest of process and time data. Each call loads
// and frees its own module reference, so any thread may call.
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/win32_types.h"
#include "utilities/system_random.h"

// Null selects the default file name. Only the pointer is kept, so a string given to
// _SetSystemLibraries has to outlive every later call that may read it.
std::atomic<const wchar_t*> CZTSystemRandom::ms_pszBcrypt{nullptr};
std::atomic<const wchar_t*> CZTSystemRandom::ms_pszAdvapi32{nullptr};

namespace {

template <class F>
F __pfFind(HMODULE h, const char* pszName) {
    // A missing export comes back as null, which callers test before use. The step through void*
    // avoids GCC's warning about casts between unlike function types.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, pszName)));
}

// A module reference held for one call.
class CModule {
public:
    explicit CModule(const wchar_t* pszName) : m_h(LoadLibraryW(pszName)) {}
    ~CModule() {
        if (m_h != nullptr) FreeLibrary(m_h);
    }
    // Two copies would each call FreeLibrary for a single LoadLibraryW.
    CModule(const CModule&) = delete;
    CModule& operator=(const CModule&) = delete;
    HMODULE h() const { return m_h; }

private:
    HMODULE m_h;
};

constexpr ULONG knUseSystemPreferredRng = 2;
constexpr DWORD knProvRsaFull = 1;
constexpr DWORD knCryptVerifyContext = 0xF0000000u;

}  // namespace

void CZTSystemRandom::_SetSystemLibraries(const wchar_t* pszBcrypt, const wchar_t* pszAdvapi32) {
    ms_pszBcrypt = pszBcrypt;
    ms_pszAdvapi32 = pszAdvapi32;
}

bool CZTSystemRandom::__GenerateBufferBcrypt(void* pOut, int n) {
    const wchar_t* pszName = ms_pszBcrypt.load();
    // The function pointers found below are valid only while this object holds the module, so it
    // is declared before them and outlives the provider too.
    const CModule clModule(pszName != nullptr ? pszName : L"Bcrypt.dll");
    if (clModule.h() == nullptr) return false;
    using PFN_GenRandom = LONG(WINAPI*)(void*, unsigned char*, ULONG, ULONG);
    using PFN_Open = LONG(WINAPI*)(void**, const wchar_t*, const wchar_t*, ULONG);
    using PFN_Close = LONG(WINAPI*)(void*, ULONG);
    const auto pfGenRandom = __pfFind<PFN_GenRandom>(clModule.h(), "BCryptGenRandom");
    if (pfGenRandom == nullptr) return false;
    auto* p = static_cast<unsigned char*>(pOut);
    // The flag that selects the system's preferred generator requires a null provider handle. Only
    // status 0 counts as success; anything else leads to the second attempt below.
    if (pfGenRandom(nullptr, p, static_cast<ULONG>(n), knUseSystemPreferredRng) == 0) return true;
    // Systems older than the preferred-generator flag want a provider opened by name.
    const auto pfOpen = __pfFind<PFN_Open>(clModule.h(), "BCryptOpenAlgorithmProvider");
    const auto pfClose = __pfFind<PFN_Close>(clModule.h(), "BCryptCloseAlgorithmProvider");
    // Both functions are required before anything is opened, so that a provider once opened can
    // also be closed.
    if (pfOpen == nullptr || pfClose == nullptr) return false;
    void* hProvider = nullptr;
    if (pfOpen(&hProvider, L"RNG", nullptr, 0) != 0) return false;
    const bool bOk = pfGenRandom(hProvider, p, static_cast<ULONG>(n), 0) == 0;
    // The provider is closed whether or not the bytes came, and the result of closing does not
    // change the answer.
    pfClose(hProvider, 0);
    return bOk;
}

bool CZTSystemRandom::__GenerateBufferAdvapi32(void* pOut, int n) {
    const wchar_t* pszName = ms_pszAdvapi32.load();
    const CModule clModule(pszName != nullptr ? pszName : L"Advapi32.dll");
    if (clModule.h() == nullptr) return false;
    using PFN_Acquire = BOOL(WINAPI*)(ULONG_PTR*, const wchar_t*, const wchar_t*, DWORD, DWORD);
    using PFN_Gen = BOOL(WINAPI*)(ULONG_PTR, DWORD, unsigned char*);
    using PFN_Release = BOOL(WINAPI*)(ULONG_PTR, DWORD);
    const auto pfAcquire = __pfFind<PFN_Acquire>(clModule.h(), "CryptAcquireContextW");
    const auto pfGen = __pfFind<PFN_Gen>(clModule.h(), "CryptGenRandom");
    const auto pfRelease = __pfFind<PFN_Release>(clModule.h(), "CryptReleaseContext");
    if (pfAcquire == nullptr || pfGen == nullptr || pfRelease == nullptr) return false;
    ULONG_PTR hProvider = 0;
    // With no container name and the verify-context flag, the provider is acquired without access
    // to stored keys.
    if (!pfAcquire(&hProvider, nullptr, nullptr, knProvRsaFull, knCryptVerifyContext)) return false;
    const bool bOk = pfGen(hProvider, static_cast<DWORD>(n), static_cast<unsigned char*>(pOut)) != 0;
    // The release stands first in the condition: with bOk in front, a failed generation would skip
    // it and leave the provider open. A failed release also makes this source count as failed.
    return pfRelease(hProvider, 0) != 0 && bOk;
}

void CZTSystemRandom::__SystemWords(uint32_t* pnTime, uint32_t* pnProcess, uint32_t* pnThread) {
    // The 32-bit time of day (the system library the build links has no _time32 of its own).
    *pnTime = static_cast<uint32_t>(time(nullptr));
    *pnProcess = GetCurrentProcessId();
    *pnThread = GetCurrentThreadId();
}

int CZTSystemRandom::GenerateBuffer(void* pOut, int n) {
    // Sizes are checked here once, because the sources cast n to an unsigned type: -1 would become
    // 4294967295.
    if (n < 0 || (pOut == nullptr && n > 0)) return 0;
    if (n == 0) return 0;
    if (__GenerateBufferBcrypt(pOut, n)) return 1;
    if (__GenerateBufferAdvapi32(pOut, n)) return 1;
    // The last source reports no result, so an answer of 1 says that the buffer was filled, not
    // which source filled it.
    __GenerateBufferFaillback(pOut, n);
    return 1;
}
