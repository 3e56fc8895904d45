// The printf family of the toolkit over the C run time's own wide formatting, whose format
// conventions are the ones the toolkit's formats are written in ("%s" of the function's width,
// "%S" and "%hs" 8-bit, "%I64d"), under the C rules for numbers whatever the process locale.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cwchar>

#include "toolkit/c_locale.h"
#include "toolkit/unicode.h"
#include "toolkit/win32_text.h"

int vsnwprintfWin(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat, va_list args) {
    if (pszBuffer == nullptr || nSize == 0) return -1;
    if (pszFormat == nullptr || nSize > INT_MAX) {
        pszBuffer[0] = 0;
        return -1;
    }
    errno = 0;
    const int n = _vsnwprintf_l(pszBuffer, nSize, pszFormat, toolkit::locToolkit(), args);
    // The run time answers the full size without a terminator when the text fills the buffer
    // exactly: that text did not fit with its terminator either.
    if (n >= 0 && static_cast<size_t>(n) < nSize) return n;
    if (errno == EILSEQ)
        pszBuffer[0] = 0;
    else
        pszBuffer[nSize - 1] = 0;
    return -1;
}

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
        if (nRoom >= kMaxChars) break;
        nRoom = nRoom > kMaxChars / 2 ? kMaxChars : nRoom * 2;
    }
    free(pszText);
    return -1;
}

DWORD FormatMessageMalloc(DWORD dwFlags, const void* pSource, DWORD dwMessageId, wchar_t** ppszOut,
                          va_list* pArguments) {
    if (ppszOut == nullptr) return 0;
    *ppszOut = nullptr;
    wchar_t* pszSystem = nullptr;
    const DWORD n = ::FormatMessageW(dwFlags | FORMAT_MESSAGE_ALLOCATE_BUFFER, pSource, dwMessageId, 0,
                                     reinterpret_cast<wchar_t*>(&pszSystem), 0, pArguments);
    if (n != 0 && pszSystem != nullptr) {
        auto* pszCopy = static_cast<wchar_t*>(malloc((static_cast<size_t>(n) + 1) * sizeof(wchar_t)));
        if (pszCopy != nullptr) {
            wmemcpy(pszCopy, pszSystem, n);
            pszCopy[n] = 0;
        }
        *ppszOut = pszCopy;
    }
    if (pszSystem != nullptr) LocalFree(pszSystem);
    return *ppszOut != nullptr ? n : 0;
}
