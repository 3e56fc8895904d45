// Random bytes from the operating system: the getrandom call, then /dev/urandom, then a digest of
// process and time data when neither answers. Safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>

class CZTSystemRandom {
public:
    // Fills n bytes. Non-zero on success: the count from the getrandom call, or 1 from the other
    // sources (so 0 for n = 0, which writes nothing). 0 for a negative n or a null buffer.
    static int GenerateBuffer(void* pOut, int n);

    // The three sources, each answering whether it delivered n bytes; the last always does.
#ifdef _WIN32
    static bool __GenerateBufferBcrypt(void* pOut, int n);
    static bool __GenerateBufferAdvapi32(void* pOut, int n);
#else
    static bool __GenerateBufferLinuxGetRandom(void* pOut, int n);
    static bool __GenerateBufferURandom(void* pOut, int n);
#endif
    static bool __GenerateBufferFaillback(void* pOut, int n);

#ifdef _WIN32
    // For tests: the names of the two system libraries, null for the system's own (a name that
    // cannot be loaded switches its source off).
    static void _SetSystemLibraries(const wchar_t* pszBcrypt, const wchar_t* pszAdvapi32);
#else
    // For tests: switches the getrandom call and /dev/urandom off (false) or on again.
    static void _SetSystemSources(bool bGetRandom, bool bURandom);
#endif

private:
    // The fallback's data that each system gives its own way: the time of day in seconds, the
    // process and the thread.
    static void __SystemWords(uint32_t* pnTime, uint32_t* pnProcess, uint32_t* pnThread);

    static std::atomic<uint32_t> ms_nFallbackCalls;
#ifdef _WIN32
    static std::atomic<const wchar_t*> ms_pszBcrypt;
    static std::atomic<const wchar_t*> ms_pszAdvapi32;
#else
    static std::atomic<bool> ms_bGetRandom;
    static std::atomic<bool> ms_bURandom;
#endif
};
