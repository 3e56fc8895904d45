#include "utilities/disk_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <utility>

#include "toolkit/utf8_work_text.h"
#include "toolkit/vgbin.h"
#include "toolkit/work_buffer.h"
#include "toolkit/xerror.h"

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
    memmove(pszOut, pBegin, n * sizeof(T));
    pszOut[n] = 0;
}

}  // namespace

#ifndef _WIN32
int CDiskFile::Unix_access(const wchar_t* pszName, int nMode, unsigned* pnError) {
    const CUTF8Name clName(pszName);
    int nResult = -1;
    errno = EFAULT;
    if (clName.psz()) {
        errno = 0;
        nResult = access(clName.psz(), nMode);
    }
    if (pnError) *pnError = nResult == 0 ? 0 : static_cast<unsigned>(errno);
    return nResult;
}

int CDiskFile::Unix_chdir(const wchar_t* pszName) {
    const CUTF8Name clName(pszName);
    if (clName.psz() == nullptr) {
        errno = EFAULT;
        return -1;
    }
    return chdir(clName.psz());
}

FILE* CDiskFile::Unix_fopen(const wchar_t* pszName, const char* pszMode) {
    const CUTF8Name clName(pszName);
    if (clName.psz() == nullptr || pszMode == nullptr) {
        errno = EFAULT;
        return nullptr;
    }
    return fopen64(clName.psz(), pszMode);
}

int CDiskFile::Unix_lstat(const wchar_t* pszName, struct stat* pstInfo) {
    const CUTF8Name clName(pszName);
    if (clName.psz() == nullptr || pstInfo == nullptr) {
        errno = EFAULT;
        return -1;
    }
    return lstat(clName.psz(), pstInfo);
}

int CDiskFile::Unix_utime(const wchar_t* pszName, const struct utimbuf* pstTimes) {
    const CUTF8Name clName(pszName);
    if (clName.psz() == nullptr) {
        errno = EFAULT;
        return -1;
    }
    return utime(clName.psz(), pstTimes);
}

bool CDiskFile::Unix_getcwd(wchar_t* pszOut, unsigned long nRoom) {
    if (pszOut == nullptr || nRoom == 0) {
        errno = EINVAL;
        return false;
    }
    pszOut[0] = 0;
    CTWorkBuffer<char> clUTF8(nRoom);
    if (clUTF8.p() == nullptr) {
        errno = ENOMEM;
        return false;
    }
    if (getcwd(clUTF8.p(), nRoom) == nullptr) return false;
    // Each wide character takes at least one byte, so the wide form fits in as many characters.
    UTF8ToWide(pszOut, nRoom, clUTF8.p());
    return true;
}

bool CDiskFile::bGetCurrentDirectory(wchar_t* pszOut, CXError* pclError) {
    constexpr unsigned long knRoom = 261;
    const bool bOk = Unix_getcwd(pszOut, knRoom);
    if (_bOnError(bOk, pclError)) pclError->AddUserMessage(&gstMyModuleInfo39, 28307);
    return bOk;
}

namespace {

// An open descriptor, closed when the reader goes.
class CDescripteur {
public:
    explicit CDescripteur(int n) : m_n(n) {}
    ~CDescripteur() {
        if (m_n >= 0) close(m_n);
    }
    CDescripteur(const CDescripteur&) = delete;
    CDescripteur& operator=(const CDescripteur&) = delete;
    int n() const { return m_n; }

private:
    int m_n;
};

// The report of a failing stream: the handle, the operation's own debug lines, its message with
// the name, and the name as information item 1.
void __RapporteEchecFichier(CXError* pclError, int nErrno, int nDescripteur, unsigned nMessage,
                            const wchar_t* pszName) {
    errno = nErrno;
    if (!CDiskFile::_bOnError(0, pclError)) return;
    pclError->AddDebugMessagePrintf(L"##(IXStream)-Handle=<%p>##",
                                    reinterpret_cast<void*>(static_cast<intptr_t>(nDescripteur)));
    pclError->AddUserMessage(&gstMyModuleInfo39, nMessage, pszName);
    pclError->AddInfo(CXError::EIT_SRCFILE, pszName);
}

}  // namespace

bool CDiskFile::bChargeFichier(CVGBIN& clOut, const wchar_t* pszName, CXError* pclError) {
    if (pszName == nullptr) {
        __RapporteEchecFichier(pclError, EFAULT, -1, 28139, L"");
        return false;
    }
    const wchar_t* pszNom = pszName;
    const size_t nLongueur = wcslen(pszNom);
    CTWorkBuffer<wchar_t> clNom(nLongueur + 1);
    if (clNom.p() == nullptr) {
        __RapporteEchecFichier(pclError, ENOMEM, -1, 28139, pszNom);
        return false;
    }
    wmemcpy(clNom.p(), pszNom, nLongueur + 1);
    pszBackSlash2Slash(clNom.p());
    pszNom = clNom.p();

    const CUTF8Name clUTF8(pszNom);
    if (clUTF8.psz() == nullptr) {
        __RapporteEchecFichier(pclError, EINVAL, -1, 28139, pszNom);
        return false;
    }
    const CDescripteur clFichier(open(clUTF8.psz(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (clFichier.n() < 0) {
        __RapporteEchecFichier(pclError, errno, -1, 28139, pszNom);
        return false;
    }
    const auto EchecLecture = [&](int nErrno, uint64_t nALire, uint64_t nLu) {
        __RapporteEchecFichier(pclError, nErrno, clFichier.n(), 28003, pszNom);
        if (pclError == nullptr) return;
        pclError->AddDebugMessagePrintf(L"##(IXStream)-bExact=<%d>##", 1);
        pclError->AddDebugMessagePrintf(L"##(IXStream)-A lire=<%u>, lu=<%u>##", static_cast<unsigned>(nALire),
                                        static_cast<unsigned>(nLu));
        pclError->AddDebugMessagePrintf(L"##(IXStream)-Offset=<%llu>##", 0ULL);
    };
    struct stat stInfo {};
    if (fstat(clFichier.n(), &stInfo) != 0) {
        EchecLecture(errno, 0, 0);
        return false;
    }
    const uint64_t nTaille = stInfo.st_size > 0 ? static_cast<uint64_t>(stInfo.st_size) : 0;
    if (nTaille > static_cast<uint64_t>(XYSTR_LONGUEUR_MAX)) {
        EchecLecture(EFBIG, nTaille, 0);
        return false;
    }
    CVGBIN clContenu;
    if (nTaille > 0 && clContenu.nSetSize(static_cast<int>(nTaille)) != XYSTR_OK) {
        EchecLecture(ENOMEM, nTaille, 0);
        return false;
    }
    uint64_t nLu = 0;
    while (nLu < nTaille) {
        const ssize_t n =
            read(clFichier.n(), clContenu.pbyGetBuffer() + nLu, static_cast<size_t>(nTaille - nLu));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A file that shrank since it was measured reads short: no system error then.
            EchecLecture(n < 0 ? errno : 0, nTaille, nLu);
            return false;
        }
        nLu += static_cast<uint64_t>(n);
    }
    clOut = std::move(clContenu);
    return true;
}

#endif  // _WIN32

bool CDiskFile::_bOnError(int bOk, CXError* pclError) {
    if (bOk || pclError == nullptr) return false;
    const unsigned nErrno = static_cast<unsigned>(errno);
    pclError->RAZ();
    pclError->SetErrorLevel(CXError::EL_FATAL);
    errno = static_cast<int>(nErrno);
    pclError->SetSystemErrorParam(nErrno);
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

template void CDiskFile::__SplitPath<wchar_t>(const wchar_t*, wchar_t*, wchar_t*, wchar_t*);
template void CDiskFile::__SplitPath<wchar_t>(const wchar_t*, wchar_t*, wchar_t*);
