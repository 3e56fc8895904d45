/*
 * Splits path texts into directory, name and extension, and begins the report of a failed
 * operation in an error object. The four-argument split does the scanning; the three-argument one
 * calls it and joins name and extension again. Both work in the caller's buffers and leave room
 * checks to the caller.
 */
#include "utilities/disk_file.h"

#include <cerrno>
#include <cstring>

#include "toolkit/work_buffer.h"
#include "toolkit/xerror.h"
#include "utilities/disk_file_stream_common.h"

namespace {

template <class T>
T* __pszBackSlash2Slash(T* psz) {
    if (psz)
        for (T* p = psz; *p; ++p)
            if (*p == '\\') *p = '/';
    return psz;
}

template <class T>
size_t __nLen(const T* psz) {
    size_t n = 0;
    while (psz[n]) ++n;
    return n;
}

template <class T>
void __Copy(T* pszOut, const T* pBegin, const T* pEnd) {
    if (pszOut == nullptr) return;
    const size_t n = static_cast<size_t>(pEnd - pBegin);
    // The output may overlap the source, hence memmove. An empty range gives an empty text, and
    // the terminator needs one more character of room.
    memmove(pszOut, pBegin, n * sizeof(T));
    pszOut[n] = 0;
}

}  // namespace

bool CDiskFile::_bOnError(int bOk, CXError* pclError) {
    if (bOk || pclError == nullptr) return false;
    // The system's reason of the failure: errno, or on Windows the last-error value its calls set.
    const unsigned nSysteme = disk_file_stream::nErreurSysteme();
    // The system error was read before this point because calls on the error object may change it.
    pclError->RAZ();
    pclError->SetErrorLevel(CXError::EL_FATAL);
    disk_file_stream::PoseErreurSysteme(nSysteme);
    pclError->SetSystemErrorParam(nSysteme);
    pclError->InitModInfo(&gstMyModuleInfo39, 0);
    return true;
}

char* CDiskFile::pszBackSlash2Slash(char* psz) {
    return __pszBackSlash2Slash(psz);
}

wchar_t* CDiskFile::pszBackSlash2Slash(wchar_t* psz) {
    return __pszBackSlash2Slash(psz);
}

template <class T>
void CDiskFile::__SplitPath(const T* pszPath, T* pszDir, T* pszName, T* pszExt) {
    const size_t nLength = __nLen(pszPath);
    CTWorkBuffer<T> clCopy(nLength + 1);
    const T* pszSplit = pszPath;
    bool bBackslash = false;
    for (size_t i = 0; i < nLength && !bBackslash; ++i) bBackslash = pszPath[i] == '\\';
    if (bBackslash && clCopy.p()) {
        memcpy(clCopy.p(), pszPath, (nLength + 1) * sizeof(T));
        pszSplit = __pszBackSlash2Slash(clCopy.p());
    }
    const T* const pEnd = pszSplit + nLength;
    const T* pFile = pszSplit;
    for (const T* p = pszSplit; p < pEnd; ++p)
        if (*p == '/' || *p == '\\') pFile = p + 1;
    // Only the file part is searched: "/a.b/c" has no extension, and ".profile" is all extension
    // with an empty name.
    const T* pDot = nullptr;
    for (const T* p = pFile; p < pEnd; ++p)
        if (*p == '.') pDot = p;
    if (pDot == nullptr) pDot = pEnd;
    // The outputs may overlap the path only at their own start: write in the path's order.
    __Copy(pszDir, pszSplit, pFile);
    __Copy(pszName, pFile, pDot);
    __Copy(pszExt, pDot, pEnd);
}

template <class T>
void CDiskFile::__SplitPath(const T* pszPath, T* pszDir, T* pszFileName) {
    const size_t nLength = __nLen(pszPath);
    // Either part can be as long as the path, so each buffer has room for all of it.
    CTWorkBuffer<T> clName(nLength + 1), clExt(nLength + 1);
    if (clName.p() == nullptr || clExt.p() == nullptr) {
        if (pszDir) pszDir[0] = 0;
        if (pszFileName) pszFileName[0] = 0;
        return;
    }
    __SplitPath(pszPath, pszDir, clName.p(), clExt.p());
    if (pszFileName == nullptr) return;
    const size_t nName = __nLen(clName.p());
    memcpy(pszFileName, clName.p(), nName * sizeof(T));
    memcpy(pszFileName + nName, clExt.p(), (__nLen(clExt.p()) + 1) * sizeof(T));
}

// The template bodies are visible only here, so other sources can link only to the character types
// instantiated below.
template void CDiskFile::__SplitPath<wchar_t>(const wchar_t*, wchar_t*, wchar_t*, wchar_t*);
template void CDiskFile::__SplitPath<wchar_t>(const wchar_t*, wchar_t*, wchar_t*);
