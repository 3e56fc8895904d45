// The toolkit's printf family over vsnwprintfWin, whichever body gives it: the Windows format
// converted for the C library on Linux, the C run time's own formatting on Windows.
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cwchar>

#include "platform/win32_text.h"
#include "toolkit/unicode.h"

int snwprintfWin(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    const int n = vsnwprintfWin(pszBuffer, nSize, pszFormat, args);
    va_end(args);
    return n;
}

int vsznwprintfWin(wchar_t* pszBuffer, size_t n, const wchar_t* pszFormat, va_list args) {
    if (pszBuffer == nullptr || n == SIZE_MAX) return -1;
    const int nLength = vsnwprintfWin(pszBuffer, n + 1, pszFormat, args);
    pszBuffer[n] = 0;
    return nLength;
}

int sznwprintfWin(wchar_t* pszBuffer, size_t n, const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    const int nLength = vsznwprintfWin(pszBuffer, n, pszFormat, args);
    va_end(args);
    return nLength;
}

int vsznwprintf(wchar_t* pszOut, size_t n, const wchar_t* pszFormat, va_list args) {
    return vsznwprintfWin(pszOut, n, pszFormat, args);
}

int sznwprintf(wchar_t* pszOut, size_t n, const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    const int nLength = vsznwprintfWin(pszOut, n, pszFormat, args);
    va_end(args);
    return nLength;
}

int vaswprintf(wchar_t** ppszBuffer, const wchar_t* pszFormat, va_list args) {
    if (ppszBuffer == nullptr) return -1;
    *ppszBuffer = nullptr;
    if (pszFormat == nullptr) return -1;
    const size_t nFormat = wcslen(pszFormat);
    // Texts longer than this are refused rather than grown into.
    constexpr size_t kMaxChars = static_cast<size_t>(INT_MAX) / sizeof(wchar_t);
    size_t nRoom = (nFormat / 8 + 1) * 8;
    wchar_t* pszText = nullptr;
    for (;;) {
        auto* pszGrown = static_cast<wchar_t*>(realloc(pszText, nRoom * sizeof(wchar_t)));
        if (pszGrown == nullptr) break;
        pszText = pszGrown;
        va_list argsAttempt;
        va_copy(argsAttempt, args);
        errno = 0;
        const int n = vsnwprintfWin(pszText, nRoom, pszFormat, argsAttempt);
        const int nError = errno;
        va_end(argsAttempt);
        if (n >= 0) {
            *ppszBuffer = pszText;
            return n;
        }
        if (nError == EILSEQ) {
            pszGrown = static_cast<wchar_t*>(realloc(pszText, (nFormat + 1) * sizeof(wchar_t)));
            if (pszGrown == nullptr) break;
            wmemcpy(pszGrown, pszFormat, nFormat + 1);
            *ppszBuffer = pszGrown;
            return static_cast<int>(nFormat);
        }
        // Any other failure than a text too long for the buffer (a malformed format) would fail
        // again at every size.
        if (nError != 0 && nError != E2BIG) break;
        if (nRoom >= kMaxChars) break;
        nRoom = nRoom > kMaxChars / 2 ? kMaxChars : nRoom * 2;
    }
    free(pszText);
    return -1;
}
