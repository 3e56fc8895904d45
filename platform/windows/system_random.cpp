// Random bytes on Windows: the system's preferred generator of Bcrypt.dll, then the legacy
// cryptographic provider of Advapi32.dll, then a digest of process and time data. Each call loads
// and frees its own module reference, so any thread may call.
#include <cerrno>
#include <cstring>
#include <ctime>

#include "toolkit/win32_types.h"
#include "utilities/sha.h"
#include "utilities/system_random.h"

std::atomic<uint32_t> CZTSystemRandom::ms_nFallbackCalls{0};
std::atomic<const wchar_t*> CZTSystemRandom::ms_pszBcrypt{nullptr};
std::atomic<const wchar_t*> CZTSystemRandom::ms_pszAdvapi32{nullptr};

namespace {

uint32_t __nFold(uint64_t n) {
    return static_cast<uint32_t>(n ^ (n >> 32));
}

uint32_t __nFoldAddress(const void* p) {
    return __nFold(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)));
}

template <class F>
F __pfFind(HMODULE h, const char* pszName) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, pszName)));
}

// A module reference held for one call.
class CModule {
public:
    explicit CModule(const wchar_t* pszName) : m_h(LoadLibraryW(pszName)) {}
    ~CModule() {
        if (m_h != nullptr) FreeLibrary(m_h);
    }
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
    const CModule clModule(pszName != nullptr ? pszName : L"Bcrypt.dll");
    if (clModule.h() == nullptr) return false;
    using PFN_GenRandom = LONG(WINAPI*)(void*, unsigned char*, ULONG, ULONG);
    using PFN_Open = LONG(WINAPI*)(void**, const wchar_t*, const wchar_t*, ULONG);
    using PFN_Close = LONG(WINAPI*)(void*, ULONG);
    const auto pfGenRandom = __pfFind<PFN_GenRandom>(clModule.h(), "BCryptGenRandom");
    if (pfGenRandom == nullptr) return false;
    auto* p = static_cast<unsigned char*>(pOut);
    if (pfGenRandom(nullptr, p, static_cast<ULONG>(n), knUseSystemPreferredRng) == 0) return true;
    // Systems older than the preferred-generator flag want a provider opened by name.
    const auto pfOpen = __pfFind<PFN_Open>(clModule.h(), "BCryptOpenAlgorithmProvider");
    const auto pfClose = __pfFind<PFN_Close>(clModule.h(), "BCryptCloseAlgorithmProvider");
    if (pfOpen == nullptr || pfClose == nullptr) return false;
    void* hProvider = nullptr;
    if (pfOpen(&hProvider, L"RNG", nullptr, 0) != 0) return false;
    const bool bOk = pfGenRandom(hProvider, p, static_cast<ULONG>(n), 0) == 0;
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
    if (!pfAcquire(&hProvider, nullptr, nullptr, knProvRsaFull, knCryptVerifyContext)) return false;
    const bool bOk = pfGen(hProvider, static_cast<DWORD>(n), static_cast<unsigned char*>(pOut)) != 0;
    return pfRelease(hProvider, 0) != 0 && bOk;
}

bool CZTSystemRandom::__GenerateBufferFaillback(void* pOut, int n) {
    uint32_t tabWords[10];
    tabWords[0] = __nFoldAddress(&ms_nFallbackCalls);
    tabWords[1] = __nFoldAddress(tabWords);
    tabWords[2] = __nFoldAddress(&errno);
    tabWords[3] = __nFold(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&strerror)));
    tabWords[4] = ms_nFallbackCalls.fetch_add(1) + 1;
    // The 32-bit time of day (the system library the build links has no _time32 of its own).
    tabWords[5] = static_cast<uint32_t>(time(nullptr));
    tabWords[6] = GetTickCount();
    tabWords[7] = static_cast<uint32_t>(clock());
    tabWords[8] = GetCurrentProcessId();
    tabWords[9] = GetCurrentThreadId();

    auto* p = static_cast<unsigned char*>(pOut);
    unsigned char tabBlock[32];
    CSHA clDigest(CSHA::SHA_256);
    clDigest.AddData(reinterpret_cast<const unsigned char*>(tabWords), sizeof tabWords);
    clDigest.FinalDigest(tabBlock);
    for (int nLeft = n;;) {
        const int nCopy = nLeft < 32 ? nLeft : 32;
        memcpy(p, tabBlock, static_cast<size_t>(nCopy));
        p += nCopy;
        nLeft -= nCopy;
        if (nLeft == 0) break;
        clDigest.Reset();
        clDigest.AddData(tabBlock, sizeof tabBlock);
        clDigest.FinalDigest(tabBlock);
    }
    return true;
}

int CZTSystemRandom::GenerateBuffer(void* pOut, int n) {
    if (n < 0 || (pOut == nullptr && n > 0)) return 0;
    if (n == 0) return 0;
    if (__GenerateBufferBcrypt(pOut, n)) return 1;
    if (__GenerateBufferAdvapi32(pOut, n)) return 1;
    __GenerateBufferFaillback(pOut, n);
    return 1;
}
