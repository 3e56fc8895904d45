// The name-level file services that have POSIX bodies: the wrappers of the POSIX calls the other
// services use on wide names, the current directory (its query and its change) and the reading of a
// whole file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

#include "toolkit/code_page.h"
#include "toolkit/code_page_conversion.h"
#include "toolkit/cstring_locale.h"
#include "toolkit/utf8_work_text.h"
#include "toolkit/vgbin.h"
#include "toolkit/work_buffer.h"
#include "toolkit/xerror.h"
#include "utilities/disk_file.h"

// The name is used as given, backslashes included, so callers convert them first as bExist does.
// EFAULT is set beforehand to stand as the reason when the name cannot be converted.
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

// The current directory belongs to the whole process: changing it moves the relative names of
// every thread.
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

// A symbolic link is described itself, not the file it points to, which is what the tree deletion
// relies on.
int CDiskFile::Unix_lstat(const wchar_t* pszName, struct stat* pstInfo) {
    const CUTF8Name clName(pszName);
    if (clName.psz() == nullptr || pstInfo == nullptr) {
        errno = EFAULT;
        return -1;
    }
    return lstat(clName.psz(), pstInfo);
}

// Null times set both the access and the modification time to now.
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
    // The buffer is emptied first, so a failure past this point leaves an empty text.
    pszOut[0] = 0;
    // nRoom counts wide characters for the caller and bytes here; a path that needs more bytes,
    // terminator included, fails with ERANGE.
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
    // The caller's buffer must hold 261 wide characters: 260 and the terminator.
    constexpr unsigned long knRoom = 261;
    const bool bOk = Unix_getcwd(pszOut, knRoom);
    if (_bOnError(bOk, pclError)) pclError->AddUserMessage(&gstMyModuleInfo39, 28307);
    return bOk;
}

BOOL SetCurrentDirectoryA(const char* pszPath) {
    if (pszPath == nullptr) return FALSE;
    const size_t nLength = strlen(pszPath);
    const UINT nCodePage = dwGetCodePageFromCharset(STR_nGetCurrentChangeCharset());
    // Four UTF-8 bytes per input byte is the worst case: 255 bytes need 1021 and stay in szLocal,
    // 256 need 1025 and go to the heap.
    const size_t nSize = 4 * nLength + 1;
    char szLocal[1024];
    char* pszUTF8 = nSize <= sizeof szLocal ? szLocal : static_cast<char*>(malloc(nSize));
    if (pszUTF8 == nullptr) return FALSE;
    // A result of 0 means a failed conversion, except for an empty path, which is not converted
    // and is left for chdir to refuse.
    const size_t n = nLength == 0 ? 0 : MultiByteToUTF8(nCodePage, pszPath, nLength, pszUTF8, nSize, 0);
    BOOL bChanged = FALSE;
    if (n > 0 || nLength == 0) {
        // At most 4 * nLength bytes were written, so index n is still inside the buffer.
        pszUTF8[n] = 0;
        bChanged = chdir(pszUTF8) == 0;
    }
    if (pszUTF8 != szLocal) free(pszUTF8);
    return bChanged;
}

BOOL SetCurrentDirectoryW(const wchar_t* pszPath) {
    return CDiskFile::Unix_chdir(pszPath) == 0;
}

namespace {

// An open descriptor, closed when the reader goes.
class CDescripteur {
public:
    explicit CDescripteur(int n) : m_n(n) {}
    ~CDescripteur() {
        if (m_n >= 0) close(m_n);
    }
    // A copy would close the same descriptor a second time.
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
    // The reason goes into errno before _bOnError is asked, since the calls made since the failure
    // may have changed it.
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
    // The length plus one copies the terminator too. The slashes are changed in place, which the
    // caller's constant text does not allow.
    wmemcpy(clNom.p(), pszNom, nLongueur + 1);
    pszBackSlash2Slash(clNom.p());
    pszNom = clNom.p();

    const CUTF8Name clUTF8(pszNom);
    if (clUTF8.psz() == nullptr) {
        __RapporteEchecFichier(pclError, EINVAL, -1, 28139, pszNom);
        return false;
    }
    // O_NONBLOCK keeps a pipe without a writer from blocking the opening.
    const CDescripteur clFichier(open(clUTF8.psz(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (clFichier.n() < 0) {
        __RapporteEchecFichier(pclError, errno, -1, 28139, pszNom);
        return false;
    }
    // Failures after the opening share this report, which adds the bytes wanted and the bytes
    // obtained. Reading starts at the beginning of the file, hence the offset 0.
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
    // A size reported as 0 gives an empty content without a single read.
    const uint64_t nTaille = stInfo.st_size > 0 ? static_cast<uint64_t>(stInfo.st_size) : 0;
    // nSetSize takes an int, so the size is checked against the limit before it is narrowed.
    if (nTaille > static_cast<uint64_t>(XYSTR_LONGUEUR_MAX)) {
        EchecLecture(EFBIG, nTaille, 0);
        return false;
    }
    // The bytes are gathered in a local buffer and moved out at the very end, so a failure leaves
    // clOut as it was.
    CVGBIN clContenu;
    if (nTaille > 0 && clContenu.nSetSize(static_cast<int>(nTaille)) != XYSTR_OK) {
        EchecLecture(ENOMEM, nTaille, 0);
        return false;
    }
    uint64_t nLu = 0;
    // One read may bring less than asked: with 10 bytes wanted and 6 received, the next asks for
    // 4. Bytes added to the file after it was measured are not read.
    while (nLu < nTaille) {
        const ssize_t n =
            read(clFichier.n(), clContenu.pbyGetBuffer() + nLu, static_cast<size_t>(nTaille - nLu));
        // A signal arriving before any byte was read is no failure; the same read is made again.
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
