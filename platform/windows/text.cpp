// The printf family of the toolkit over the C run time's own wide formatting, whose format
// conventions are the ones the toolkit's formats are written in ("%s" of the function's width,
// "%S" and "%hs" 8-bit, "%I64d"), under the C rules for numbers whatever the process locale.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cwchar>

#include "platform/win32_text.h"
#include "toolkit/c_locale.h"
#include "toolkit/unicode.h"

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
