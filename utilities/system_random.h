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

#ifdef _WIN32
    // The three sources, each answering whether it delivered n bytes; the last always does.
    static bool __GenerateBufferBcrypt(void* pOut, int n);
    static bool __GenerateBufferAdvapi32(void* pOut, int n);
    static bool __GenerateBufferFaillback(void* pOut, int n);

    // For tests: the names of the two system libraries, null for the system's own (a name that
    // cannot be loaded switches its source off).
    static void _SetSystemLibraries(const wchar_t* pszBcrypt, const wchar_t* pszAdvapi32);

private:
    static std::atomic<uint32_t> ms_nFallbackCalls;
    static std::atomic<const wchar_t*> ms_pszBcrypt;
    static std::atomic<const wchar_t*> ms_pszAdvapi32;
#else
    // The three sources, each answering whether it delivered n bytes; the last always does.
    static bool __GenerateBufferLinuxGetRandom(void* pOut, int n);
    static bool __GenerateBufferURandom(void* pOut, int n);
    static bool __GenerateBufferFaillback(void* pOut, int n);

    // For tests: switches the getrandom call and /dev/urandom off (false) or on again.
    static void _SetSystemSources(bool bGetRandom, bool bURandom);

private:
    static std::atomic<uint32_t> ms_nFallbackCalls;
    static std::atomic<bool> ms_bGetRandom;
    static std::atomic<bool> ms_bURandom;
#endif
};
