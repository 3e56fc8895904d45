#include "platform/posix/environment.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "toolkit/code_page_conversion.h"
#include "toolkit/utf8_work_text.h"
#include "toolkit/work_buffer.h"

namespace {

// Copies a value of nLength units into the caller's buffer within nSize units and answers as
// GetEnvironmentVariable does.
template <class T>
DWORD __nAnswer(const T* pValue, size_t nLength, T* pszBuffer, DWORD nSize) {
    if (pszBuffer != nullptr && nSize > 0) {
        const size_t nCopy = nLength < nSize ? nLength : nSize - 1;
        memcpy(pszBuffer, pValue, nCopy * sizeof(T));
        pszBuffer[nCopy] = 0;
    }
    if (nLength < nSize) return static_cast<DWORD>(nLength);
    return static_cast<DWORD>(nLength + 1);
}

}  // namespace

DWORD GetEnvironmentVariableW(const wchar_t* pszName, wchar_t* pszBuffer, DWORD nSize) {
    const CUTF8Name clName(pszName);
    if (clName.psz() == nullptr) return 0;
    const char* pszValue = getenv(clName.psz());
    if (pszValue == nullptr) return 0;
    const CWideFromUTF8 clValue(pszValue);
    if (clValue.psz() == nullptr) return 0;
    return __nAnswer(clValue.psz(), clValue.nLength(), pszBuffer, nSize);
}

DWORD GetEnvironmentVariableA(const char* pszName, char* pszBuffer, DWORD nSize) {
    if (pszName == nullptr) return 0;
    // Each character of the current code page takes at most 4 bytes in UTF-8.
    const size_t nNameLength = strlen(pszName);
    CTWorkBuffer<char> clName(nNameLength * 4 + 1);
    if (clName.p() == nullptr) return 0;
    const size_t nName = MultiByteToUTF8_CurrentCharset(pszName, nNameLength, clName.p(), nNameLength * 4, 0);
    if (nName == 0 && nNameLength > 0) return 0;
    clName.p()[nName] = 0;
    const char* pszValue = getenv(clName.p());
    if (pszValue == nullptr) return 0;
    // A code page takes at most as many bytes as UTF-8 for the same characters, except the
    // double-byte ones for a few characters: leave room for twice the bytes.
    const size_t nValueLength = strlen(pszValue);
    if (nValueLength == 0) return __nAnswer("", 0, pszBuffer, nSize);
    CTWorkBuffer<char> clValue(nValueLength * 2 + 1);
    if (clValue.p() == nullptr) return 0;
    const size_t nValue = UTF8ToMultiByte_CurrentCharset(pszValue, nValueLength, clValue.p(),
                                                         nValueLength * 2, 0, nullptr, nullptr);
    if (nValue == 0) return 0;
    return __nAnswer(clValue.p(), nValue, pszBuffer, nSize);
}

BOOL SetEnvironmentVariable(const wchar_t* pszName, const wchar_t* pszValue) {
    const CUTF8Name clName(pszName);
    if (clName.psz() == nullptr || *clName.psz() == 0) return 0;
    if (pszValue == nullptr) return unsetenv(clName.psz()) == 0 ? 1 : 0;
    const CUTF8Name clValue(pszValue);
    if (clValue.psz() == nullptr) return 0;
    return setenv(clName.psz(), clValue.psz(), 1) == 0 ? 1 : 0;
}
