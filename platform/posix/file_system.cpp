// File-system operations by name: the POSIX calls on wide names, deletion, renaming, copying,
// directories and trees, attributes, temporary names, enumeration and text loading.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/win32_time.h"
#include "toolkit/code_page_conversion.h"
#include "toolkit/error_table.h"
#include "toolkit/tstring.h"
#include "toolkit/unicode.h"
#include "toolkit/utf8_work_text.h"
#include "toolkit/vgbin.h"
#include "toolkit/xerror.h"
#include "utilities/disk_file.h"
#include "utilities/file_system_common.h"
#include "utilities/system_random.h"
#include "values/xtime.h"

namespace {

// Null and empty both give an empty text, so callers that must tell them apart test the pointer
// themselves.
std::wstring __sNom(const wchar_t* psz) {
    std::wstring s(psz ? psz : L"");
    for (auto& c : s)
        if (c == L'\\') c = L'/';
    return s;
}

// Runs a POSIX call on the UTF-8 form of a wide name; a name that cannot be converted is EFAULT.
template <class F>
auto __Appel(const wchar_t* pszName, F fn) -> decltype(fn("")) {
    const std::wstring s = __sNom(pszName);
    // A null name is passed on as null here, not as the empty text that __sNom makes of it.
    const CUTF8Name clNom(pszName ? s.c_str() : nullptr);
    if (clNom.psz() == nullptr) {
        errno = EFAULT;
        return decltype(fn(""))(-1);
    }
    // The converted name lives only until this call returns, so fn must not keep the pointer.
    return fn(clNom.psz());
}

// A failed conversion gives an empty text; callers take an empty result as a name they cannot use.
std::wstring __sDepuisUTF8(const char* psz) {
    const CWideFromUTF8 cl(psz);
    return cl.psz() ? std::wstring(cl.psz()) : std::wstring();
}

// The mask keeps the nine permission bits and the upper bits of the file type, and drops setuid,
// setgid and sticky: mode 0x89ED (octal 104755) becomes 0x81ED. The hidden attribute has no bit in
// the mode; it comes from a leading dot in the name.
uint32_t __nAttributs(const struct stat& st, const wchar_t* pszNomFichier) {
    uint32_t n = static_cast<uint32_t>(st.st_mode) & 0xE1FF;
    if (pszNomFichier && pszNomFichier[0] == L'.') n |= CDiskFile::ATTR_HIDDEN;
    return n;
}

bool __bLocal(time_t nTemps, CDiskFile::_stXFILETIME* pst) {
    FILETIME stFichier;
    TimeToFileTime(static_cast<int64_t>(nTemps), &stFichier);
    return CDiskFile::bFileTimeToSystemTime(&stFichier, pst);
}

std::wstring __sAvecSlash(const wchar_t* psz) {
    std::wstring s = __sNom(psz);
    // An empty name stays empty: with a slash added it would become the root of the file system.
    if (!s.empty() && s.back() != L'/') s.push_back(L'/');
    return s;
}

}  // namespace

// --- Wrappers ----------------------------------------------------------------------------------

int CDiskFile::Unix_open(const wchar_t* pszName, int nFlags) {
    // This form passes no mode, so it must not be used with O_CREAT; the next one is for that.
    return __Appel(pszName, [&](const char* p) { return open(p, nFlags); });
}

int CDiskFile::Unix_open(const wchar_t* pszName, int nFlags, unsigned nMode) {
    return __Appel(pszName, [&](const char* p) { return open(p, nFlags, static_cast<mode_t>(nMode)); });
}

int CDiskFile::Unix_ropen(const wchar_t* pszName, int nFlags, unsigned nMode) {
    return Unix_open(pszName, nFlags, nMode);
}

int CDiskFile::__Unix_mkdir(const wchar_t* pszName, unsigned nMode) {
    return __Appel(pszName, [&](const char* p) { return mkdir(p, static_cast<mode_t>(nMode)); });
}

int CDiskFile::__Unix_rmdir(const wchar_t* pszName) {
    return __Appel(pszName, [](const char* p) { return rmdir(p); });
}

int CDiskFile::Unix_unlink(const wchar_t* pszName) {
    return __Appel(pszName, [](const char* p) { return unlink(p); });
}

int CDiskFile::Unix_mkfifo(const wchar_t* pszName, unsigned nMode) {
    return __Appel(pszName, [&](const char* p) { return mkfifo(p, static_cast<mode_t>(nMode)); });
}

// Two names need two conversions, so one __Appel runs inside the other, with the first name kept
// in sFrom. A source that cannot be converted fails before the target is looked at.
int CDiskFile::__Unix_rename(const wchar_t* pszFrom, const wchar_t* pszTo) {
    return __Appel(pszFrom, [&](const char* pFrom) {
        const std::string sFrom(pFrom);
        return __Appel(pszTo, [&](const char* pTo) { return rename(sFrom.c_str(), pTo); });
    });
}

// Links are followed, so a link whose target is gone fails here while Unix_lstat still finds it.
int CDiskFile::Unix_stat(const wchar_t* pszName, struct stat* pstInfo, unsigned* pnError) {
    const int n = __Appel(pszName, [&](const char* p) { return stat(p, pstInfo); });
    if (pnError) *pnError = n == 0 ? 0 : static_cast<unsigned>(errno);
    return n;
}

int CDiskFile::Unix_chmod(const wchar_t* pszName, unsigned nMode) {
    return __Appel(pszName, [&](const char* p) { return chmod(p, static_cast<mode_t>(nMode)); });
}

// An id with all bits set, (unsigned)-1, leaves that owner or group unchanged.
int CDiskFile::__Unix_chown(const wchar_t* pszName, unsigned nUid, unsigned nGid) {
    return __Appel(pszName, [&](const char* p) { return chown(p, nUid, nGid); });
}

int CDiskFile::__Unix_statfs(const wchar_t* pszName, struct statfs* pstInfo) {
    return __Appel(pszName, [&](const char* p) { return statfs(p, pstInfo); });
}

// It does not go through __Appel, whose failure value of -1 would be a non-null pointer here; a
// failure must be null.
DIR* CDiskFile::__Unix_opendir(const wchar_t* pszName) {
    const std::wstring s = __sNom(pszName);
    const CUTF8Name clNom(pszName ? s.c_str() : nullptr);
    if (clNom.psz() == nullptr) {
        errno = EFAULT;
        return nullptr;
    }
    return opendir(clNom.psz());
}

// The command is passed without changing its backslashes, which mean something to the shell. The
// answer is a wait status, not the exit code: a command that exits with 1 gives 256.
int CDiskFile::Unix_system(const wchar_t* pszCommand) {
    const CUTF8Name clCommande(pszCommand);
    if (clCommande.psz() == nullptr) {
        errno = EFAULT;
        return -1;
    }
    return system(clCommande.psz());
}

// HOME is preferred, then the user's entry in the password database. nRoom includes the
// terminator, so a path of 7 characters needs 8. On failure the answer is 0 and the buffer holds
// "." if it has room for it.
int CDiskFile::Unix_gethomedir(wchar_t* pszOut, unsigned long nRoom) {
    if (pszOut == nullptr || nRoom == 0) return 0;
    std::wstring s;
    if (const char* psz = getenv("HOME"); psz && psz[0]) {
        s = __sDepuisUTF8(psz);
    } else {
        // The texts that st points to are stored in v, so pw_dir must be copied before v goes.
        std::vector<char> v(16384);
        struct passwd st, *pst = nullptr;
        if (getpwuid_r(getuid(), &st, v.data(), v.size(), &pst) == 0 && pst && pst->pw_dir)
            s = __sDepuisUTF8(pst->pw_dir);
    }
    if (s.empty() || s.size() + 1 > nRoom) {
        if (nRoom >= 2) wcscpy(pszOut, L".");
        return 0;
    }
    wmemcpy(pszOut, s.c_str(), s.size() + 1);
    return 1;
}

// --- Deleting, renaming, copying ---------------------------------------------------------------

bool CDiskFile::bDelete(const wchar_t* pszName, CXError* pclError) {
    // unlink removes a symbolic link itself and refuses a folder; folders go through
    // bDeleteDirectory.
    const bool bOk = Unix_unlink(pszName) == 0;
    if (_bOnError(bOk, pclError)) {
        pclError->AddUserMessage(&gstMyModuleInfo39, 28123, pszName ? pszName : L"");
        pclError->AddInfo(CXError::EIT_SRCFILE, pszName ? pszName : L"");
    }
    return bOk;
}

// Nothing is reported through the error object; the reason remains in errno.
bool CDiskFile::bForceDelete(const wchar_t* pszName, CXError*) {
    return Unix_unlink(pszName) == 0;
}

bool CDiskFile::bDeleteDirectory(const wchar_t* pszName, CXError* pclError) {
    // rmdir accepts only an empty folder, which is why the tree deletion empties it first.
    const bool bOk = __Unix_rmdir(pszName) == 0;
    if (_bOnError(bOk, pclError)) {
        pclError->AddUserMessage(&gstMyModuleInfo39, 28127, pszName ? pszName : L"");
        pclError->AddInfo(CXError::EIT_SRCFILE, pszName ? pszName : L"");
    }
    return bOk;
}

// Decides what an existing name means for a creation: a folder is a success, and anything else
// fails with EEXIST.
bool CDiskFile::__bCreateDirectoryGetResultatSiExiste(unsigned nMode) {
    if (S_ISDIR(nMode)) return true;
    errno = EEXIST;
    return false;
}

namespace {

// The parents are made first, by recursion. For "/a/b/c" with only "/a" present, the calls go down
// to "/a", then make "/a/b" and "/a/b/c". Levels made before a failure stay.
bool __bCreeNiveaux(const std::wstring& s) {
    struct stat st;
    if (CDiskFile::Unix_stat(s.c_str(), &st, nullptr) == 0)
        return CDiskFile::__bCreateDirectoryGetResultatSiExiste(st.st_mode);
    const size_t nSlash = s.rfind(L'/');
    // The recursion stops at a name without a slash and at one whose only slash is the first
    // character, so the root is not asked for.
    if (nSlash != std::wstring::npos && nSlash > 0 && !__bCreeNiveaux(s.substr(0, nSlash))) return false;
    if (CDiskFile::__Unix_mkdir(s.c_str(), 0777) == 0) return true;
    // Made meanwhile by someone else: what counts is that it is a directory now.
    if (errno == EEXIST && CDiskFile::Unix_stat(s.c_str(), &st, nullptr) == 0)
        return CDiskFile::__bCreateDirectoryGetResultatSiExiste(st.st_mode);
    return false;
}

}  // namespace

bool CDiskFile::bCreateDirectory(const wchar_t* pszName, CXError* pclError) {
    // Final slashes are dropped before the length is measured, but a lone "/" is kept. An empty
    // name fails without a report.
    std::wstring s = __sNom(pszName);
    if (s.empty()) return false;
    while (s.size() > 1 && s.back() == L'/') s.pop_back();
    // The limit of 260 characters applies to the name as given, without the current directory in
    // front of it.
    bool bOk = s.size() <= 260;
    if (!bOk)
        errno = ENAMETOOLONG;
    else
        bOk = __bCreeNiveaux(s);
    if (_bOnError(bOk, pclError)) {
        pclError->AddUserMessage(&gstMyModuleInfo39, 28126, pszName);
        pclError->AddInfo(CXError::EIT_SRCFILE, pszName);
    }
    return bOk;
}

bool CDiskFile::bIsAFile(const wchar_t* pszName, CXError*) {
    struct stat st;
    // Links are followed, so a link to a regular file counts as one. A name that cannot be looked
    // up, for whatever reason, is simply not a file.
    return Unix_stat(pszName, &st, nullptr) == 0 && S_ISREG(st.st_mode);
}

bool CDiskFile::bIsADirectory(const wchar_t* pszName, CXError*) {
    struct stat st;
    return Unix_stat(pszName, &st, nullptr) == 0 && S_ISDIR(st.st_mode);
}

bool CDiskFile::bExist(const wchar_t* pszName, unsigned& nError, CXError*) {
    // Unix_access takes names as they are, so the slashes are converted here.
    const std::wstring s = __sNom(pszName);
    // False covers more than a missing file: a parent that may not be searched gives it too, and
    // so does a link whose target is gone. nError holds the reason.
    return Unix_access(pszName ? s.c_str() : nullptr, F_OK, &nError) == 0;
}

bool CDiskFile::bExist(const wchar_t* pszName, CXError* pclError) {
    unsigned nError = 0;
    return bExist(pszName, nError, pclError);
}

namespace {

// rename() of two wide names; with bRemplace false an existing target is never replaced.
bool __bRenomme(const wchar_t* pszFrom, const wchar_t* pszTo, bool bRemplace) {
    return __Appel(pszFrom, [&](const char* pFrom) {
               const std::string sFrom(pFrom);
               return __Appel(pszTo, [&](const char* pTo) {
                   if (bRemplace) return rename(sFrom.c_str(), pTo);
                   // RENAME_NOREPLACE makes the check and the rename one step for the system,
                   // which answers EEXIST when the target exists.
                   const int nR = renameat2(AT_FDCWD, sFrom.c_str(), AT_FDCWD, pTo, RENAME_NOREPLACE);
                   // These codes come from a file system or a kernel that does not support the
                   // flag; the ordinary rename takes over there.
                   if (nR != 0 && (errno == EINVAL || errno == ENOSYS)) return rename(sFrom.c_str(), pTo);
                   return nR;
               });
           }) == 0;
}

// The new name comes first in the parameters and in the message, but the old one is the source
// item and the new one the destination item.
bool __bRenommeRapporte(bool bOk, const wchar_t* pszNewName, const wchar_t* pszOldName, CXError* pclError) {
    if (CDiskFile::_bOnError(bOk, pclError)) {
        pclError->AddUserMessage(&gstMyModuleInfo39, 28124, pszNewName ? pszNewName : L"",
                                 pszOldName ? pszOldName : L"");
        pclError->AddInfo(CXError::EIT_SRCFILE, pszOldName ? pszOldName : L"");
        pclError->AddInfo(CXError::EIT_DSTFILE, pszNewName ? pszNewName : L"");
    }
    return bOk;
}

}  // namespace

bool CDiskFile::bRename(const wchar_t* pszNewName, const wchar_t* pszOldName, CXError* pclError) {
    bool bOk;
    if (bExist(pszNewName, nullptr)) {
        // The existence check succeeded and so left no error; the reason has to be set by hand for
        // the report.
        errno = EEXIST;
        bOk = false;
    } else {
        // The check above cannot stop a file made in between: the system refuses to replace one.
        bOk = __bRenomme(pszOldName, pszNewName, false);
    }
    return __bRenommeRapporte(bOk, pszNewName, pszOldName, pclError);
}

bool CDiskFile::bMove(const wchar_t* pszNewName, const wchar_t* pszOldName, CXError* pclError) {
    // Moving a name onto itself has nothing to do and succeeds, whereas bCopy refuses the same
    // request. A move to another file system fails, because rename cannot cross one.
    if (bSameFileName(pszNewName, pszOldName)) return true;
    // The target is replaced in the rename's one step, never deleted before: a move that fails (a
    // missing source) leaves the target as it was.
    const bool bOk =
        __bRenomme(pszOldName, pszNewName, true) && file_system::bFinDeplacement(pszNewName, pszOldName);
    return __bRenommeRapporte(bOk, pszNewName, pszOldName, pclError);
}

bool CDiskFile::bCopy(const wchar_t* pszNewName, const wchar_t* pszOldName, CXError* pclError) {
    bool bOk = true;
    if (bSameFileName(pszNewName, pszOldName)) {
        errno = EINVAL;
        bOk = false;
    } else {
        struct stat stA, stB;
        // Different names can still lead to one file through a link, so device and inode are
        // compared as well. A target that does not exist yet makes the first call fail, and the
        // copy goes on.
        if (Unix_stat(pszNewName, &stA, nullptr) == 0 && Unix_stat(pszOldName, &stB, nullptr) == 0 &&
            stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino) {
            errno = EINVAL;
            bOk = false;
        }
    }
    // Offset 0 and length -1 ask for the whole file.
    if (bOk) bOk = CDiskFile::bExtract(pszNewName, pszOldName, 0, -1);
    if (_bOnError(bOk, pclError)) {
        pclError->AddUserMessage(&gstMyModuleInfo39, 28125, pszNewName ? pszNewName : L"",
                                 pszOldName ? pszOldName : L"");
        pclError->AddInfo(CXError::EIT_SRCFILE, pszOldName ? pszOldName : L"");
        pclError->AddInfo(CXError::EIT_DSTFILE, pszNewName ? pszNewName : L"");
    }
    return bOk;
}

bool CDiskFile::bConcat(const wchar_t* pszTarget, const wchar_t* pszSource) {
    CDiskFile clSource, clCible;
    // A missing source is a failure, never an empty file made for the occasion.
    if (!clSource.bOpen(pszSource, ACCESS_LECTURE, SHARE_AUCUN, CREATE_EXISTANT, FLAG_AUCUN, nullptr))
        return false;
    // A missing target is created, so joining to a name not yet there amounts to a copy.
    if (!clCible.bOpen(pszTarget, ACCESS_ECRITURE, SHARE_AUCUN, CREATE_SI_ABSENT, FLAG_AUCUN, nullptr))
        return false;
    // A file joined to itself, under whatever name, would read its own growth until the disk is full.
    struct stat stSource, stCible;
    if (fstat(clSource.nGetDescriptor(), &stSource) != 0 || fstat(clCible.nGetDescriptor(), &stCible) != 0)
        return false;
    if (stSource.st_dev == stCible.st_dev && stSource.st_ino == stCible.st_ino) {
        errno = EINVAL;
        return false;
    }
    if (!clCible.bSeek(0, SEEK_FIN)) return false;
    // After the seek to the end, the offset is the old size, to which the target is cut back if
    // the joining fails.
    const int64_t nTailleAvant = clCible.oGetOffset();
    std::vector<unsigned char> v;
    bool bOk = true;
    try {
        // The buffer holds 65536 bytes. The allocation failure is caught here, so it ends as a
        // plain false and not as an exception.
        v.resize(0x10000);
    } catch (...) {
        bOk = false;
    }
    while (bOk) {
        unsigned nLus = 0;
        if (!clSource.bRead(v.data(), static_cast<unsigned>(v.size()), &nLus)) {
            bOk = false;
            break;
        }
        if (nLus > 0 && !clCible.bWrite(v.data(), nLus, nullptr)) bOk = false;
        // A read that does not fill the buffer marks the end. A file of 150000 bytes takes reads
        // of 65536, 65536 and 18928; one of exactly 65536 bytes takes a second read that brings 0.
        if (nLus < v.size()) break;
    }
    // Nothing half-joined stays behind.
    if (!bOk) clCible.bSetSize(nTailleAvant, GROW_ABSOLU);
    return bOk;
}

bool CDiskFile::bExtract(const wchar_t* pszTarget, const wchar_t* pszSource, int64_t nOffset, int64_t n) {
    CDiskFile clSource;
    if (!clSource.bOpen(pszSource, ACCESS_LECTURE, SHARE_AUCUN, CREATE_EXISTANT, FLAG_AUCUN, nullptr))
        return false;
    return clSource.bExtract(pszTarget, nOffset, n);
}

// The data goes to a new file beside the target, which is then renamed over it. A reader finds the
// old content or the new, not a mixture, and a failure before the rename leaves the target
// untouched.
bool CDiskFile::bReplaceFile(const wchar_t* pszName, const void* pData, uint64_t nSize, CXError* pclError) {
    const bool bOk =
        __Appel(pszName, [&](const char* pszGiven) {
            if (nSize > 0 && pData == nullptr) {
                // Null data is accepted only with a size of 0, which gives an empty file.
                errno = EINVAL;
                return -1;
            }
            // Through a symbolic link the file it names is replaced, as writing in place would, not the
            // link itself.
            std::string sPath(pszGiven);
            struct stat stLink;
            if (lstat(pszGiven, &stLink) == 0 && S_ISLNK(stLink.st_mode)) {
                // realpath allocates its result with malloc, hence free as the deleter. If it
                // fails, for instance because the link's target is gone, the path stays that of
                // the link.
                std::unique_ptr<char, decltype(&free)> pszReal(realpath(pszGiven, nullptr), &free);
                if (pszReal != nullptr) sPath = pszReal.get();
            }
            const char* pszPath = sPath.c_str();
            struct stat stOld;
            const bool bExists = stat(pszPath, &stOld) == 0;
            // A name nobody can guess, made only if it does not exist yet.
            std::vector<char> tabTemp(strlen(pszPath) + 32);
            int nFile = -1;
            // Only a name already taken is tried again, at most 16 times; other errors would come
            // back with another name too. The suffix needs 15 characters with its terminator,
            // within the 32 added to the path's length.
            for (int nTry = 0; nTry < 16 && nFile < 0; ++nTry) {
                unsigned char tabRandom[6] = {};
                CZTSystemRandom::GenerateBuffer(tabRandom, sizeof tabRandom);
                snprintf(tabTemp.data(), tabTemp.size(), "%s.%02x%02x%02x%02x%02x%02x~", pszPath,
                         tabRandom[0], tabRandom[1], tabRandom[2], tabRandom[3], tabRandom[4], tabRandom[5]);
                nFile = open(tabTemp.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (nFile < 0 && errno != EEXIST) return -1;
            }
            if (nFile < 0) return -1;
            // The first failure's reason is the one reported.
            int nReason = 0;
            // A call that fails without setting errno is recorded as EIO, so nReason cannot stay 0
            // after a failure.
            auto Fail = [&nReason]() {
                if (nReason == 0) nReason = errno != 0 ? errno : EIO;
            };
            // The new file takes over the permissions of the old one, which the rename would
            // otherwise lose. Without an old file, 0666 reduced by the process's umask stands.
            if (bExists && fchmod(nFile, stOld.st_mode & 07777) != 0) Fail();
            const auto* p = static_cast<const unsigned char*>(pData);
            // A write may take fewer bytes than offered, so the loop advances by what was written.
            // One call offers at most 1 GiB, less than Linux accepts in a single write.
            for (uint64_t nLeft = nSize; nReason == 0 && nLeft > 0;) {
                // Cleared so that a write answering 0 does not report the code of some earlier
                // call.
                errno = 0;
                const ssize_t nWritten =
                    write(nFile, p, static_cast<size_t>(std::min<uint64_t>(nLeft, 1u << 30)));
                if (nWritten < 0 && errno == EINTR) continue;
                if (nWritten <= 0) {
                    Fail();
                    break;
                }
                p += nWritten;
                nLeft -= static_cast<uint64_t>(nWritten);
            }
            // The data must be on disk before the rename: otherwise a crash could leave the name
            // on a file whose content was not yet stored.
            if (nReason == 0 && fsync(nFile) != 0) Fail();
            // The descriptor is closed on the failing path too. A late write error may appear only
            // here, so it counts before the target is replaced.
            if (close(nFile) != 0) Fail();
            if (nReason == 0 && rename(tabTemp.data(), pszPath) != 0) Fail();
            if (nReason != 0) {
                // Removing the temporary file can change errno, so the recorded reason is put back
                // afterwards.
                unlink(tabTemp.data());
                errno = nReason;
                return -1;
            }
            return 0;
        }) == 0;
    if (_bOnError(bOk, pclError)) {
        pclError->AddUserMessage(&gstMyModuleInfo39, 28008, pszName ? pszName : L"");
        pclError->AddInfo(CXError::EIT_SRCFILE, pszName ? pszName : L"");
    }
    return bOk;
}

// --- Attributes, owners, status ----------------------------------------------------------------

bool CDiskFile::__bGetFileAttributesAndSize(int& nAttributes, int64_t* pnSize, FILETIME* pstWriteTime,
                                            const wchar_t* pszName, unsigned& nError, CXError* pclError) {
    struct stat st;
    const bool bOk = Unix_stat(pszName, &st, &nError) == 0;
    if (bOk) {
        // The attributes need the last part of the name as well as the mode, because a leading dot
        // there means hidden. On failure nAttributes keeps the caller's value, and the message
        // below shows that value.
        nAttributes = static_cast<int>(__nAttributs(st, pszGetPtrToFileName(pszName)));
        if (pnSize) *pnSize = static_cast<int64_t>(st.st_size);
        if (pstWriteTime) TimeToFileTime(static_cast<int64_t>(st.st_mtime), pstWriteTime);
    }
    if (_bOnError(bOk, pclError)) {
        pclError->AddUserMessage(&gstMyModuleInfo39, 28130, nAttributes, pszName ? pszName : L"");
        pclError->AddInfo(CXError::EIT_SRCFILE, pszName ? pszName : L"");
    }
    return bOk;
}

bool CDiskFile::bSetFileAttributes(const wchar_t* pszName, int nAttributes, CXError* pclError) {
    // There are only two outcomes: -1 and -2 give read-only 0444, and any other value gives 0666.
    // The execute bits go in both cases.
    return bSetFileAttributesUnix(pszName, (nAttributes == -1 || nAttributes == -2) ? 0444 : 0666, pclError);
}

bool CDiskFile::bSetFileAttributesUnix(const wchar_t* pszName, unsigned nMode, CXError* pclError) {
    const bool bOk = Unix_chmod(pszName, nMode) == 0;
    if (_bOnError(bOk, pclError)) {
        pclError->AddUserMessage(&gstMyModuleInfo39, 28130, static_cast<int>(nMode), pszName ? pszName : L"");
        pclError->AddInfo(CXError::EIT_SRCFILE, pszName ? pszName : L"");
    }
    return bOk;
}

bool CDiskFile::bSetFileOwnerUnix(const wchar_t* pszName, unsigned nUid, unsigned nGid, CXError* pclError) {
    const bool bOk = __Unix_chown(pszName, nUid, nGid) == 0;
    if (_bOnError(bOk, pclError)) {
        pclError->AddUserMessage(&gstMyModuleInfo39, 25852, nUid, nGid, pszName ? pszName : L"");
        pclError->AddInfo(CXError::EIT_SRCFILE, pszName ? pszName : L"");
    }
    return bOk;
}

bool CDiskFile::bSetFileOwnerAttributes(const wchar_t* pszName, unsigned nMode, unsigned nUid, unsigned nGid,
                                        CXError* pclError) {
    // The owner comes first because a change of owner can clear the setuid and setgid bits; the
    // mode set afterwards puts them back. If the owner cannot be changed, the mode is left alone.
    return bSetFileOwnerUnix(pszName, nUid, nGid, pclError) &&
           bSetFileAttributesUnix(pszName, nMode, pclError);
}

bool CDiskFile::bGetFileStatus(const wchar_t* pszName, struct stat* pstInfo, CXError* pclError) {
    // A missing file answers false without a report, so callers can ask about a file that may not
    // be there.
    if (!bExist(pszName, nullptr)) return false;
    const bool bOk = Unix_stat(pszName, pstInfo, nullptr) == 0;
    if (_bOnError(bOk, pclError)) {
        pclError->AddUserMessage(&gstMyModuleInfo39, 28128, pszName ? pszName : L"");
        pclError->AddInfo(CXError::EIT_SRCFILE, pszName ? pszName : L"");
    }
    return bOk;
}

int64_t CDiskFile::s_oGetSize(const wchar_t* pszName, CXError* pclError) {
    struct stat st;
    if (!bGetFileStatus(pszName, &st, pclError)) return -1;
    // The tested bit is set in the type of a regular file (0x8000) and not in that of a folder
    // (0x4000), so a folder gives -1, just like a missing file.
    return (st.st_mode & 0x8000) ? static_cast<int64_t>(st.st_size) : -1;
}

bool CDiskFile::bGetLastModificationTime(const wchar_t* pszName, _stXFILETIME* pstTime, CXError* pclError) {
    struct stat st;
    if (!bGetFileStatus(pszName, &st, pclError)) return false;
    unsigned nMessage = 0;
    // Times before 1970 are negative and are refused.
    if (st.st_mtime < 0) {
        nMessage = 28128;
        errno = EINVAL;
    } else if (pstTime == nullptr || !__bLocal(st.st_mtime, pstTime)) {
        nMessage = 28129;
        errno = EINVAL;
    } else {
        // The time comes from whole seconds, so the milliseconds are set to 0.
        pstTime->wMilliseconds = 0;
        return true;
    }
    if (_bOnError(0, pclError)) {
        pclError->AddUserMessage(&gstMyModuleInfo39, nMessage, pszName ? pszName : L"");
        pclError->AddInfo(CXError::EIT_SRCFILE, pszName ? pszName : L"");
    }
    return false;
}

// --- Temporary names, space, directories -------------------------------------------------------

bool CDiskFile::bGetTempDirectory(wchar_t* pszOut, CXError* pclError) {
    // The directory the C library's temporary names go to, without making a name: $TMPDIR when it
    // is a writable directory, else the system's.
    std::string sRep;
    // Making a file in a folder needs both the right to write and the right to search it, so both
    // are tested.
    if (const char* psz = getenv("TMPDIR"); psz && psz[0] && access(psz, W_OK | X_OK) == 0) {
        struct stat st;
        if (stat(psz, &st) == 0 && S_ISDIR(st.st_mode)) sRep = psz;
    }
    if (sRep.empty()) sRep = P_tmpdir;
    // sRep cannot be empty here, as P_tmpdir has replaced an empty one, so back() is valid.
    if (sRep.back() != '/') sRep.push_back('/');
    const std::wstring s = __sDepuisUTF8(sRep.c_str());
    // The caller's buffer must hold 261 wide characters, the final slash and the terminator
    // included.
    const bool bOk = pszOut != nullptr && !s.empty() && s.size() <= 260;
    if (bOk) wmemcpy(pszOut, s.c_str(), s.size() + 1);
    if (!bOk) errno = ENAMETOOLONG;
    if (_bOnError(bOk, pclError)) pclError->AddUserMessage(&gstMyModuleInfo39, 28133);
    return bOk;
}

bool CDiskFile::bGetTempName(wchar_t* pszOut, const wchar_t* pszDirectory, const wchar_t* pszPrefix,
                             CXError* pclError) {
    // mkstemp requires the six X at the very end and replaces them: folder "tmp" and prefix "ab"
    // give "tmp/abXXXXXX". An empty folder leaves the name relative to the current directory.
    const std::wstring sModele = __sAvecSlash(pszDirectory) + (pszPrefix ? pszPrefix : L"") + L"XXXXXX";
    const CUTF8Name clModele(sModele.c_str());
    bool bOk = false;
    if (clModele.psz() != nullptr) {
        std::string s(clModele.psz());
        // The file is really created, which reserves the name. It stays, empty, after the close
        // below, and removing it is up to the caller.
        const int n = mkstemp(s.data());
        if (n >= 0) {
            close(n);
            const std::wstring sNom = __sDepuisUTF8(s.c_str());
            bOk = pszOut != nullptr && sNom.size() <= 260;
            if (bOk)
                wmemcpy(pszOut, sNom.c_str(), sNom.size() + 1);
            else {
                // The caller will not learn this name, so the file just made is removed.
                unlink(s.c_str());
                errno = ENAMETOOLONG;
            }
        }
    } else {
        errno = EINVAL;
    }
    if (_bOnError(bOk, pclError))
        pclError->AddUserMessage(&gstMyModuleInfo39, 28134, pszDirectory ? pszDirectory : L"",
                                 pszPrefix ? pszPrefix : L"");
    return bOk;
}

bool CDiskFile::bGetDiskSpace(const wchar_t* pszName, uint64_t* pnTotal, uint64_t* pnFree,
                              CXError* pclError) {
    struct statfs st;
    // A null name asks about the file system of the current directory.
    const bool bOk = (pszName ? __Unix_statfs(pszName, &st) : statfs(".", &st)) == 0;
    if (bOk) {
        // Both factors are widened first, so the product is computed in 64 bits: 4096-byte blocks
        // times 1000 blocks give 4096000.
        if (pnTotal) *pnTotal = static_cast<uint64_t>(st.f_bsize) * static_cast<uint64_t>(st.f_blocks);
        // f_bavail counts the blocks open to ordinary users, without those reserved for the
        // superuser.
        if (pnFree) *pnFree = static_cast<uint64_t>(st.f_bsize) * static_cast<uint64_t>(st.f_bavail);
    }
    if (_bOnError(bOk, pclError)) {
        pclError->AddUserMessage(&gstMyModuleInfo39, 28138, pszName ? pszName : L".");
        pclError->AddInfo(CXError::EIT_SRCFILE, pszName ? pszName : L".");
    }
    return bOk;
}

void CDiskFile::GetHomeDir(CTString* pclOut) {
    if (pclOut == nullptr) return;
    std::vector<wchar_t> v(4097);
    // The result is not tested: with this much room a failure leaves "." in the buffer, and that
    // becomes the answer.
    Unix_gethomedir(v.data(), v.size());
    pclOut->Set(v.data());
}

// --- Enumeration -------------------------------------------------------------------------------

bool CDiskFile::bFindFirst(const wchar_t* pszPattern, _stXFINDDATA* pstData, int nRequired, int nExcluded,
                           CXError* pclError) {
    if (pstData == nullptr) return false;
    file_system::DebuteParcours(pstData, nRequired, nExcluded, pclError);
    const std::wstring s = __sNom(pszPattern);
    const size_t nSlash = s.rfind(L'/');
    std::wstring sRep, sMotif;
    if (nSlash == std::wstring::npos) {
        wchar_t sz[261];
        if (!Unix_getcwd(sz, 261)) return false;
        // The entries' names are joined to the folder: it ends with its separator, as the folder
        // part of a pattern does.
        sRep = __sAvecSlash(sz);
        sMotif = s;
    } else {
        sRep = s.substr(0, nSlash + 1);
        sMotif = s.substr(nSlash + 1);
    }
    if (sRep.size() > 260 || sMotif.size() > 260) {
        errno = ENAMETOOLONG;
        if (_bOnError(0, pclError)) pclError->AddUserMessage(&gstMyModuleInfo39, 28135);
        return false;
    }
    wmemcpy(pstData->szDirectory, sRep.c_str(), sRep.size() + 1);
    wmemcpy(pstData->szPattern, sMotif.c_str(), sMotif.size() + 1);
    // From here pstData owns the open folder. It is closed by bFindClose, or by bFindNext when the
    // entries run out.
    pstData->pDir = __Unix_opendir(pstData->szDirectory);
    if (pstData->pDir == nullptr) {
        // A folder that does not exist is simply a search without results and is not reported;
        // other failures are.
        if (errno != ENOENT && _bOnError(0, pclError)) pclError->AddUserMessage(&gstMyModuleInfo39, 28135);
        return false;
    }
    // The first result comes from the same loop as the following ones. If nothing matches, that
    // loop closes the folder and answers false.
    return bFindNext(pstData, pclError);
}

bool CDiskFile::bFindNext(_stXFINDDATA* pstData, CXError* pclError) {
    if (pstData == nullptr || pstData->pDir == nullptr) return false;
    while (true) {
        // readdir answers null both at the end and on an error; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        const struct dirent* pst = readdir(pstData->pDir);
        if (pst == nullptr) {
            const int nErrno = errno;
            if (nErrno == EBADF) {
                if (_bOnError(0, pclError)) pclError->AddUserMessage(&gstMyModuleInfo39, 28136);
                closedir(pstData->pDir);
                pstData->pDir = nullptr;
                return false;
            }
            // The folder is closed as soon as the entries run out, so a later bFindNext answers
            // false at once and a later bFindClose has nothing to do.
            bFindClose(pstData, nullptr);
            // Reaching the end is no error, so the error level is reset although the answer is
            // false.
            if (pclError) pclError->SetErrorLevel(CXError::EL_NOERROR);
            return false;
        }
        if (strcmp(pst->d_name, ".") == 0 || strcmp(pst->d_name, "..") == 0) continue;
        const std::wstring sNom = __sDepuisUTF8(pst->d_name);
        if (sNom.size() > 260 || !_bFiltreFileName(sNom.c_str(), pstData->szPattern)) continue;
        const std::wstring sComplet = std::wstring(pstData->szDirectory) + sNom;
        struct stat st;
        // An entry can vanish between the listing and this call, or be a link without a target. It
        // is reported and skipped, and the search goes on.
        if (Unix_stat(sComplet.c_str(), &st, nullptr) != 0) {
            if (_bOnError(0, pclError)) {
                pclError->AddUserMessage(&gstMyModuleInfo39, 28130, 0, sComplet.c_str());
                pclError->AddInfo(CXError::EIT_SRCFILE, sComplet.c_str());
            }
            continue;
        }
        const uint32_t nAttributs = __nAttributs(st, sNom.c_str());
        // All the required bits must be present and none of the excluded ones. With 0x4000
        // required, a folder of mode 0x41ED passes and a file of mode 0x81A4 does not.
        if ((nAttributs & pstData->nRequired) != pstData->nRequired || (nAttributs & pstData->nExcluded) != 0)
            continue;
        wmemcpy(pstData->szName, sNom.c_str(), sNom.size() + 1);
        pstData->szName[260] = 0;
        pstData->nAttributes = nAttributs;
        pstData->nSize = static_cast<int64_t>(st.st_size);
        // A time that cannot be converted gives a structure of zeros, not the time of the previous
        // entry.
        if (!__bLocal(st.st_mtime, &pstData->stWriteTime)) pstData->stWriteTime = {};
        return true;
    }
}

bool CDiskFile::bFindClose(_stXFINDDATA* pstData, CXError* pclError) {
    if (pstData == nullptr || pstData->pDir == nullptr) return true;
    const bool bOk = closedir(pstData->pDir) == 0;
    // The pointer is cleared even when closedir fails, so a second call does not close the folder
    // again.
    pstData->pDir = nullptr;
    if (pclError != nullptr && _bOnError(bOk, pclError)) pclError->AddUserMessage(&gstMyModuleInfo39, 28137);
    return bOk;
}

// --- Trees -------------------------------------------------------------------------------------

namespace {

// The name of a tree's root without its final slashes, which would make the system follow a link
// of that name.
std::wstring __sRacine(const wchar_t* pszDirectory) {
    std::wstring s = __sNom(pszDirectory);
    while (s.size() > 1 && s.back() == L'/') s.pop_back();
    return s;
}

// A tree given by a symbolic link: what the link points to is not the caller's tree, so the link
// itself goes and nothing behind it. -1 when the root is not a link, else whether it was removed.
int __nRacineLien(const wchar_t* pszDirectory, CXError* pclError) {
    // A null or empty name is answered as no link, which leaves the refusal to _bDeltree.
    if (pszDirectory == nullptr || pszDirectory[0] == 0) return -1;
    const std::wstring s = __sRacine(pszDirectory);
    struct stat st;
    // A root that does not exist also gives -1: _bDeltree then decides what a missing folder
    // means.
    if (CDiskFile::Unix_lstat(s.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
    return CDiskFile::bDelete(s.c_str(), pclError) ? 1 : 0;
}

}  // namespace

bool CDiskFile::_bDeltree(const wchar_t* pszDirectory, CXError* pclError) {
    // The refusal matters: an empty name must not be taken for some folder to empty.
    if (pszDirectory == nullptr || pszDirectory[0] == 0) return false;
    const std::wstring sRep = __sAvecSlash(pszDirectory);
    // The folder is opened without following a link, one put in its place meanwhile included, and
    // its entries are looked at with lstat: a symbolic link is removed as a link, never followed,
    // since what it points to is not part of the tree (a link to a folder elsewhere would otherwise
    // have that folder emptied). Dangling links go too. A folder that is not there has nothing to
    // empty; one that cannot be opened (no permission, not a folder) fails the deletion, which would
    // otherwise answer success with everything still there.
    const int nDescripteur = __Appel(__sRacine(pszDirectory).c_str(), [](const char* psz) {
        return open(psz, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    });
    // On success the stream takes over the descriptor and closedir closes both; only when
    // fdopendir fails must the descriptor be closed separately.
    DIR* pDir = nDescripteur >= 0 ? fdopendir(nDescripteur) : nullptr;
    if (pDir == nullptr) {
        const int nErrno = errno;
        if (nDescripteur >= 0) close(nDescripteur);
        errno = nErrno;
        if (nErrno == ENOENT) return true;
        if (_bOnError(false, pclError)) {
            pclError->AddUserMessage(&gstMyModuleInfo39, 28135);
            pclError->AddInfo(CXError::EIT_SRCFILE, pszDirectory);
        }
        return false;
    }
    // The names are gathered and the folder closed before anything is deleted. The listing is then
    // not disturbed by the removals, and the recursion holds no descriptor open per level.
    std::vector<std::wstring> vNoms;
    bool bMemoire = true;
    try {
        while (const struct dirent* pst = readdir(pDir)) {
            if (strcmp(pst->d_name, ".") == 0 || strcmp(pst->d_name, "..") == 0) continue;
            vNoms.push_back(__sDepuisUTF8(pst->d_name));
        }
    } catch (const std::bad_alloc&) {
        bMemoire = false;
    }
    closedir(pDir);
    if (!bMemoire) {
        _OnMemoryError(pclError);
        return false;
    }
    for (const std::wstring& sNom : vNoms) {
        // A name that could not be converted is empty here. Joined to sRep it would designate the
        // folder itself, and the recursion would not end.
        if (sNom.empty()) continue;
        const std::wstring sEntree = sRep + sNom;
        struct stat st;
        const bool bRepertoire = Unix_lstat(sEntree.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        // A subfolder is emptied before it is removed, because rmdir takes only empty ones;
        // anything else, links included, is unlinked.
        const bool bOk =
            bRepertoire ? _bDeltree(sEntree.c_str(), pclError) && bDeleteDirectory(sEntree.c_str(), pclError)
                        : bDelete(sEntree.c_str(), pclError);
        // The first failure stops the work; entries already deleted stay deleted.
        if (!bOk) return false;
    }
    return true;
}

bool CDiskFile::bPurgeTree(const wchar_t* pszDirectory, CXError* pclError) {
    const int nLien = __nRacineLien(pszDirectory, pclError);
    // The folder itself remains, only its content goes; a root that is a link is removed. A
    // missing folder counts as already empty and answers true.
    return nLien >= 0 ? nLien == 1 : _bDeltree(pszDirectory, pclError);
}

bool CDiskFile::bForcePurgeTree(const wchar_t* pszDirectory, CXError* pclError) {
    return bPurgeTree(pszDirectory, pclError);
}

bool CDiskFile::bDeleteTree(const wchar_t* pszDirectory, CXError* pclError) {
    const int nLien = __nRacineLien(pszDirectory, pclError);
    if (nLien >= 0) return nLien == 1;
    // The folder is removed after its content. Unlike bPurgeTree, a missing folder fails here:
    // emptying it succeeds, but there is nothing for rmdir to remove.
    return _bDeltree(pszDirectory, pclError) && bDeleteDirectory(pszDirectory, pclError);
}

bool CDiskFile::bForceDeleteTree(const wchar_t* pszDirectory, CXError* pclError) {
    return bDeleteTree(pszDirectory, pclError);
}

// --- What the shared operations ask of this layer --------------------------------------------------

bool file_system::bLienOuInconnu(const wchar_t* pszName) {
    struct stat st;
    return CDiskFile::Unix_lstat(pszName, &st) != 0 || S_ISLNK(st.st_mode);
}

void file_system::PoseParametreInvalide() {
    errno = EINVAL;
}

bool file_system::bMemeFichier(const wchar_t* pszA, const wchar_t* pszB) {
    // errno is kept across the comparison, so a caller in the middle of handling a failure does
    // not lose its reason.
    const int nErrno = errno;
    struct stat stA, stB;
    // The names are compared without following links, so a link and its target are two files,
    // while two hard links to one inode are the same.
    const bool bMeme = CDiskFile::Unix_lstat(pszA, &stA) == 0 && CDiskFile::Unix_lstat(pszB, &stB) == 0 &&
                       stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino;
    errno = nErrno;
    return bMeme;
}
