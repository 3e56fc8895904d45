/*
 * The running program's path is taken from the /proc/self/exe link and copied into the caller's
 * buffer as wide or UTF-8 text, and paths are put together from their parts. Both queries ignore
 * the module handle and so describe the executable even when the caller sits in a shared library.
 * One template does the joining for both character types.
 */
#include "platform/win32_module.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "toolkit/utf8_work_text.h"

namespace {

// The target of /proc/self/exe in a buffer from the C allocator (the caller frees it), or null.
char* __pszReadExecutablePath() {
    size_t nRoom = 256;
    for (;;) {
        char* psz = static_cast<char*>(malloc(nRoom));
        if (psz == nullptr) return nullptr;
        const ssize_t n = readlink("/proc/self/exe", psz, nRoom);
        if (n < 0) {
            free(psz);
            return nullptr;
        }
        // readlink neither adds a terminator nor reports truncation. A result shorter than the
        // room is therefore known to be complete and leaves a place for the final 0; a full buffer
        // may have been cut.
        if (static_cast<size_t>(n) < nRoom) {
            psz[n] = 0;
            return psz;
        }
        // The link may be longer than the room: try again with more.
        free(psz);
        // The room doubles from 256, so the last attempt uses 131072 bytes before giving up.
        if (nRoom > 65536) return nullptr;
        nRoom *= 2;
    }
}

// Joins "/usr", "a" and "txt" into "/usr/a.txt", adding the slash and the dot only where they are
// missing. An extension without a name is dropped. No size is passed, so pszPath must have room
// for all parts, two separators and the terminator.
template <class T>
void __makepath(T* pszPath, const T* pszDir, const T* pszName, const T* pszExt) {
    if (pszPath == nullptr) return;
    T* p = pszPath;
    if (pszDir && *pszDir) {
        const size_t n = std::char_traits<T>::length(pszDir);
        memmove(p, pszDir, n * sizeof(T));
        p += n;
        if (pszDir[n - 1] != '/') *p++ = '/';
    }
    if (pszName && *pszName) {
        const size_t n = std::char_traits<T>::length(pszName);
        memmove(p, pszName, n * sizeof(T));
        p += n;
        if (pszExt && *pszExt) {
            if (*pszExt != '.') *p++ = '.';
            const size_t nExt = std::char_traits<T>::length(pszExt);
            memmove(p, pszExt, nExt * sizeof(T));
            p += nExt;
        }
    }
    *p = 0;
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE /*hModule*/, wchar_t* pszBuffer, DWORD nSize) {
    if (pszBuffer == nullptr || nSize == 0) return 0;
    pszBuffer[0] = 0;
    char* pszPath = __pszReadExecutablePath();
    if (pszPath == nullptr) return 0;
    const CWideFromUTF8 clWide(pszPath);
    DWORD nAnswer = 0;
    if (clWide.psz() != nullptr) {
        const size_t nLength = clWide.nLength();
        const size_t nCopy = nLength < nSize ? nLength : nSize - 1;
        wmemcpy(pszBuffer, clWide.psz(), nCopy);
        pszBuffer[nCopy] = 0;
        // A cut path answers nSize itself, which a complete one can't reach: "/a/bcd" with nSize 5
        // stores "/a/b" and answers 5.
        nAnswer = nLength < nSize ? static_cast<DWORD>(nLength) : nSize;
    }
    free(pszPath);
    return nAnswer;
}

DWORD GetModuleFileNameA(HMODULE /*hModule*/, char* pszBuffer, DWORD nSize) {
    if (pszBuffer == nullptr || nSize == 0) return 0;
    pszBuffer[0] = 0;
    char* pszPath = __pszReadExecutablePath();
    if (pszPath == nullptr) return 0;
    // Lengths here are in bytes, so an accented letter counts for more than it does in the wide
    // form.
    const size_t nLength = strlen(pszPath);
    const size_t nCopy = nLength < nSize ? nLength : nSize - 1;
    memcpy(pszBuffer, pszPath, nCopy);
    pszBuffer[nCopy] = 0;
    free(pszPath);
    return nLength < nSize ? static_cast<DWORD>(nLength) : nSize;
}

void makepath(char* pszPath, const char* /*pszDrive*/, const char* pszDir, const char* pszName,
              const char* pszExt) {
    __makepath(pszPath, pszDir, pszName, pszExt);
}

void makepath(wchar_t* pszPath, const wchar_t* /*pszDrive*/, const wchar_t* pszDir, const wchar_t* pszName,
              const wchar_t* pszExt) {
    __makepath(pszPath, pszDir, pszName, pszExt);
}
