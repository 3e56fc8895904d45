// File-system operations by name with the system's own calls: deletion, renaming, moving, copying
// and joining of files, directories and trees, attributes, sizes and times, temporary names, disk
// space, the home folder and directory enumeration. Names keep their separators: the system takes
// '/' and '\' alike. Failures carry the system's last-error value as their system code.
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "platform/windows/error_mode.h"
#include "toolkit/error_table.h"
#include "toolkit/tstring.h"
#include "toolkit/xerror.h"
#include "utilities/disk_file.h"
#include "utilities/file_system_common.h"

namespace {

constexpr size_t knMaxChemin = 260;

bool __bSep(wchar_t c) {
    return c == L'/' || c == L'\\';
}

// Attributes in the toolkit's own form, the one the Linux build gives, so that callers test the
// same bits on both systems: the kind (0x4000 a folder, 0x8000 anything else), the permission
// bits (0444 for a read-only entry, else 0666; 0111 more for a folder), and the hidden bit for the
// system's hidden attribute or a name beginning with '.'.
uint32_t __nAttributs(DWORD nSysteme, const wchar_t* pszNomFichier) {
    const bool bDossier = (nSysteme & FILE_ATTRIBUTE_DIRECTORY) != 0;
    uint32_t n = bDossier ? CDiskFile::ATTR_DIRECTORY : CDiskFile::ATTR_FILE;
    n |= (nSysteme & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    if (bDossier) n |= 0111;
    if ((nSysteme & FILE_ATTRIBUTE_HIDDEN) || (pszNomFichier && pszNomFichier[0] == L'.'))
        n |= CDiskFile::ATTR_HIDDEN;
    return n;
}

DWORD __nAttributsSysteme(const wchar_t* pszNom) {
    if (pszNom == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    CModeErreurSansDialogue clMode;
    return GetFileAttributesW(pszNom);
}

// A symbolic link or a junction to a folder: removing it removes the link, never what it leads to.
bool __bLienVersDossier(DWORD nSysteme) {
    return nSysteme != INVALID_FILE_ATTRIBUTES && (nSysteme & FILE_ATTRIBUTE_DIRECTORY) &&
           (nSysteme & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool __bAbsent(DWORD nSysteme) {
    return nSysteme == ERROR_FILE_NOT_FOUND || nSysteme == ERROR_PATH_NOT_FOUND;
}

// The identity of an open file: its volume's serial number and its index on that volume.
bool __bIdentite(HANDLE h, BY_HANDLE_FILE_INFORMATION& st) {
    return h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &st) != 0;
}

bool __bMemeIdentite(const BY_HANDLE_FILE_INFORMATION& stA, const BY_HANDLE_FILE_INFORMATION& stB) {
    return stA.dwVolumeSerialNumber == stB.dwVolumeSerialNumber && stA.nFileIndexHigh == stB.nFileIndexHigh &&
           stA.nFileIndexLow == stB.nFileIndexLow;
}

// Whether two names reach the same file, whatever their spelling (case, separators, links); false
// when either cannot be examined. With FILE_FLAG_OPEN_REPARSE_POINT a link at the end of a name is
// the file examined, not what it leads to.
bool __bMemeFichier(const wchar_t* pszA, const wchar_t* pszB, DWORD nOptions = 0) {
    const auto Ouvre = [nOptions](const wchar_t* psz) {
        return CreateFileW(psz, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | nOptions, nullptr);
    };
    CModeErreurSansDialogue clMode;
    const DWORD nAvant = GetLastError();
    HANDLE hA = Ouvre(pszA), hB = Ouvre(pszB);
    BY_HANDLE_FILE_INFORMATION stA, stB;
    const bool bMeme = __bIdentite(hA, stA) && __bIdentite(hB, stB) && __bMemeIdentite(stA, stB);
    if (hA != INVALID_HANDLE_VALUE) CloseHandle(hA);
    if (hB != INVALID_HANDLE_VALUE) CloseHandle(hB);
    SetLastError(nAvant);
    return bMeme;
}

const wchar_t* __psz(const wchar_t* psz) {
    return psz ? psz : L"";
}

// The report of a failed operation on one name: message and the name as information item 1.
void __Rapporte(bool bOk, CXError* pclError, unsigned nMessage, const wchar_t* pszName) {
    if (CDiskFile::_bOnError(bOk, pclError)) {
        pclError->AddUserMessage(&gstMyModuleInfo39, nMessage, __psz(pszName));
        pclError->AddInfo(CXError::EIT_SRCFILE, __psz(pszName));
    }
}

// The report of a failed operation on two names (rename, move, copy).
void __RapporteDeux(bool bOk, CXError* pclError, unsigned nMessage, const wchar_t* pszNewName,
                    const wchar_t* pszOldName) {
    if (CDiskFile::_bOnError(bOk, pclError)) {
        pclError->AddUserMessage(&gstMyModuleInfo39, nMessage, __psz(pszNewName), __psz(pszOldName));
        pclError->AddInfo(CXError::EIT_SRCFILE, __psz(pszOldName));
        pclError->AddInfo(CXError::EIT_DSTFILE, __psz(pszNewName));
    }
}

}  // namespace

// --- Deleting, renaming, copying ---------------------------------------------------------------

bool CDiskFile::bDelete(const wchar_t* pszName, CXError* pclError) {
    bool bOk = false;
    if (pszName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else {
        CModeErreurSansDialogue clMode;
        bOk = DeleteFileW(pszName) != 0;
    }
    __Rapporte(bOk, pclError, 28123, pszName);
    return bOk;
}

bool CDiskFile::bForceDelete(const wchar_t* pszName, CXError*) {
    if (pszName == nullptr) return false;
    CModeErreurSansDialogue clMode;
    if (DeleteFileW(pszName)) return true;
    // The system keeps a read-only file where Linux would unlink it: forcing takes the attribute
    // away first, and gives it back when the file still cannot go.
    const DWORD nErreur = GetLastError();
    const DWORD nAttributs = GetFileAttributesW(pszName);
    if (nErreur != ERROR_ACCESS_DENIED || nAttributs == INVALID_FILE_ATTRIBUTES ||
        !(nAttributs & FILE_ATTRIBUTE_READONLY) ||
        !SetFileAttributesW(pszName, nAttributs & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
        SetLastError(nErreur);
        return false;
    }
    if (DeleteFileW(pszName)) return true;
    const DWORD nEchec = GetLastError();
    SetFileAttributesW(pszName, nAttributs);
    SetLastError(nEchec);
    return false;
}

bool CDiskFile::bDeleteDirectory(const wchar_t* pszName, CXError* pclError) {
    bool bOk = false;
    if (pszName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else {
        CModeErreurSansDialogue clMode;
        bOk = RemoveDirectoryW(pszName) != 0;
    }
    __Rapporte(bOk, pclError, 28127, pszName);
    return bOk;
}

bool CDiskFile::__bCreateDirectoryGetResultatSiExiste(unsigned nMode) {
    // Windows: nMode holds the system's attributes of the entry found.
    if (nMode & FILE_ATTRIBUTE_DIRECTORY) return true;
    SetLastError(ERROR_ALREADY_EXISTS);
    return false;
}

namespace {

bool __bCreeNiveaux(const std::wstring& s) {
    DWORD nAttributs = __nAttributsSysteme(s.c_str());
    if (nAttributs != INVALID_FILE_ATTRIBUTES)
        return CDiskFile::__bCreateDirectoryGetResultatSiExiste(nAttributs);
    const size_t nSep = s.find_last_of(L"/\\");
    if (nSep != std::wstring::npos && nSep > 0 && !__bCreeNiveaux(s.substr(0, nSep))) return false;
    CModeErreurSansDialogue clMode;
    if (CreateDirectoryW(s.c_str(), nullptr)) return true;
    // Made meanwhile by someone else: what counts is that it is a folder now.
    if (GetLastError() == ERROR_ALREADY_EXISTS &&
        (nAttributs = GetFileAttributesW(s.c_str())) != INVALID_FILE_ATTRIBUTES)
        return CDiskFile::__bCreateDirectoryGetResultatSiExiste(nAttributs);
    return false;
}

}  // namespace

bool CDiskFile::bCreateDirectory(const wchar_t* pszName, CXError* pclError) {
    std::wstring s(__psz(pszName));
    if (s.empty()) return false;
    while (s.size() > 1 && __bSep(s.back())) s.pop_back();
    bool bOk = s.size() <= knMaxChemin;
    if (!bOk)
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
    else
        bOk = __bCreeNiveaux(s);
    __Rapporte(bOk, pclError, 28126, pszName);
    return bOk;
}

bool CDiskFile::bIsAFile(const wchar_t* pszName, CXError*) {
    const DWORD n = __nAttributsSysteme(pszName);
    return n != INVALID_FILE_ATTRIBUTES && !(n & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

bool CDiskFile::bIsADirectory(const wchar_t* pszName, CXError*) {
    const DWORD n = __nAttributsSysteme(pszName);
    return n != INVALID_FILE_ATTRIBUTES && (n & FILE_ATTRIBUTE_DIRECTORY);
}

bool CDiskFile::bRename(const wchar_t* pszNewName, const wchar_t* pszOldName, CXError* pclError) {
    bool bOk = false;
    if (pszNewName == nullptr || pszOldName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else {
        // Without the replace flag the system refuses an existing target itself, in the same step.
        CModeErreurSansDialogue clMode;
        bOk = MoveFileExW(pszOldName, pszNewName, 0) != 0;
    }
    __RapporteDeux(bOk, pclError, 28124, pszNewName, pszOldName);
    return bOk;
}

bool CDiskFile::bMove(const wchar_t* pszNewName, const wchar_t* pszOldName, CXError* pclError) {
    if (bSameFileName(pszNewName, pszOldName)) return true;
    bool bOk = false;
    if (pszNewName == nullptr || pszOldName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else {
        // The target is replaced in the same step as the move: a move that fails leaves it as it was.
        CModeErreurSansDialogue clMode;
        bOk = MoveFileExW(pszOldName, pszNewName, MOVEFILE_REPLACE_EXISTING) != 0 &&
              file_system::bFinDeplacement(pszNewName, pszOldName);
    }
    __RapporteDeux(bOk, pclError, 28124, pszNewName, pszOldName);
    return bOk;
}

bool CDiskFile::bCopy(const wchar_t* pszNewName, const wchar_t* pszOldName, CXError* pclError) {
    bool bOk = false;
    if (pszNewName == nullptr || pszOldName == nullptr || bSameFileName(pszNewName, pszOldName) ||
        __bMemeFichier(pszNewName, pszOldName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else {
        // The block copy of both systems, not the system's copy: that one carries the source's
        // attributes over, and the copy of a read-only file would be read-only here alone.
        CModeErreurSansDialogue clMode;
        bOk = CDiskFile::bExtract(pszNewName, pszOldName, 0, -1);
    }
    __RapporteDeux(bOk, pclError, 28125, pszNewName, pszOldName);
    return bOk;
}

bool CDiskFile::bConcat(const wchar_t* pszTarget, const wchar_t* pszSource) {
    if (pszTarget == nullptr || pszSource == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    CModeErreurSansDialogue clMode;
    // The source must exist: joining a missing file creates nothing.
    HANDLE hSource = CreateFileW(pszSource, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (hSource == INVALID_HANDLE_VALUE) return false;
    HANDLE hCible = CreateFileW(pszTarget, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD nRaison = hCible == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    // A file joined to itself would read its own growth until the disk is full: the same file, by
    // identity whatever the names, is refused before a byte is written.
    BY_HANDLE_FILE_INFORMATION stSource, stCible;
    if (nRaison == 0 && (!__bIdentite(hSource, stSource) || !__bIdentite(hCible, stCible)))
        nRaison = GetLastError() != 0 ? GetLastError() : ERROR_INVALID_FUNCTION;
    if (nRaison == 0 && __bMemeIdentite(stSource, stCible)) nRaison = ERROR_INVALID_PARAMETER;
    LARGE_INTEGER nTailleAvant = {};
    if (nRaison == 0 && !SetFilePointerEx(hCible, LARGE_INTEGER{}, &nTailleAvant, FILE_END))
        nRaison = GetLastError();
    std::vector<unsigned char> v;
    if (nRaison == 0) {
        try {
            v.resize(0x10000);
        } catch (...) {
            nRaison = ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    bool bEcrit = false;
    while (nRaison == 0) {
        DWORD nLus = 0, nEcrits = 0;
        if (!ReadFile(hSource, v.data(), static_cast<DWORD>(v.size()), &nLus, nullptr)) {
            nRaison = GetLastError();
            break;
        }
        if (nLus > 0) {
            bEcrit = true;
            if (!WriteFile(hCible, v.data(), nLus, &nEcrits, nullptr) || nEcrits != nLus) {
                nRaison = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
                break;
            }
        }
        if (nLus < v.size()) break;
    }
    // Nothing half-joined stays behind.
    if (nRaison != 0 && bEcrit && SetFilePointerEx(hCible, nTailleAvant, nullptr, FILE_BEGIN))
        SetEndOfFile(hCible);
    CloseHandle(hSource);
    if (hCible != INVALID_HANDLE_VALUE) CloseHandle(hCible);
    if (nRaison != 0) SetLastError(nRaison);
    return nRaison == 0;
}

bool CDiskFile::bExtract(const wchar_t* pszTarget, const wchar_t* pszSource, int64_t nOffset, int64_t n) {
    CDiskFile clSource;
    if (!clSource.bOpen(pszSource, ACCESS_LECTURE, SHARE_AUCUN, CREATE_EXISTANT, FLAG_AUCUN, nullptr))
        return false;
    return clSource.bExtract(pszTarget, nOffset, n);
}

// --- Attributes, sizes, times ------------------------------------------------------------------

bool CDiskFile::__bGetFileAttributesAndSize(int& nAttributes, int64_t* pnSize, FILETIME* pstWriteTime,
                                            const wchar_t* pszName, unsigned& nError, CXError* pclError) {
    WIN32_FILE_ATTRIBUTE_DATA st;
    bool bOk = false;
    if (pszName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else {
        CModeErreurSansDialogue clMode;
        bOk = GetFileAttributesExW(pszName, GetFileExInfoStandard, &st) != 0;
    }
    nError = bOk ? 0 : GetLastError();
    if (bOk) {
        nAttributes = static_cast<int>(__nAttributs(st.dwFileAttributes, pszGetPtrToFileName(pszName)));
        if (pnSize)
            *pnSize = static_cast<int64_t>((static_cast<uint64_t>(st.nFileSizeHigh) << 32) | st.nFileSizeLow);
        if (pstWriteTime) *pstWriteTime = st.ftLastWriteTime;
    }
    if (_bOnError(bOk, pclError)) {
        pclError->AddUserMessage(&gstMyModuleInfo39, 28130, nAttributes, __psz(pszName));
        pclError->AddInfo(CXError::EIT_SRCFILE, __psz(pszName));
    }
    return bOk;
}

bool CDiskFile::bSetFileAttributes(const wchar_t* pszName, int nAttributes, CXError* pclError) {
    // -1 and -2 make the file read-only, any other value writable, as they give modes 0444 and
    // 0666 on Linux; the file's other attributes stay.
    const DWORD nAvant = __nAttributsSysteme(pszName);
    bool bOk = nAvant != INVALID_FILE_ATTRIBUTES;
    if (bOk) {
        DWORD n = (nAttributes == -1 || nAttributes == -2)
                      ? (nAvant | FILE_ATTRIBUTE_READONLY)
                      : (nAvant & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        if (n == 0) n = FILE_ATTRIBUTE_NORMAL;
        CModeErreurSansDialogue clMode;
        bOk = n == nAvant || SetFileAttributesW(pszName, n) != 0;
    }
    if (_bOnError(bOk, pclError)) {
        pclError->AddUserMessage(&gstMyModuleInfo39, 28130, nAttributes, __psz(pszName));
        pclError->AddInfo(CXError::EIT_SRCFILE, __psz(pszName));
    }
    return bOk;
}

namespace {

// The standard information of a name; a missing entry answers false with no message, as on Linux.
bool __bStatut(const wchar_t* pszName, WIN32_FILE_ATTRIBUTE_DATA& st, CXError* pclError) {
    if (pszName == nullptr) return false;
    bool bOk;
    {
        CModeErreurSansDialogue clMode;
        bOk = GetFileAttributesExW(pszName, GetFileExInfoStandard, &st) != 0;
    }
    if (bOk || __bAbsent(GetLastError())) return bOk;
    __Rapporte(false, pclError, 28128, pszName);
    return false;
}

}  // namespace

int64_t CDiskFile::s_oGetSize(const wchar_t* pszName, CXError* pclError) {
    WIN32_FILE_ATTRIBUTE_DATA st;
    if (!__bStatut(pszName, st, pclError) || (st.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
    return static_cast<int64_t>((static_cast<uint64_t>(st.nFileSizeHigh) << 32) | st.nFileSizeLow);
}

bool CDiskFile::bGetLastModificationTime(const wchar_t* pszName, _stXFILETIME* pstTime, CXError* pclError) {
    WIN32_FILE_ATTRIBUTE_DATA st;
    if (!__bStatut(pszName, st, pclError)) return false;
    if (pstTime != nullptr && bFileTimeToSystemTime(&st.ftLastWriteTime, pstTime)) {
        pstTime->wMilliseconds = 0;
        return true;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    __Rapporte(false, pclError, 28129, pszName);
    return false;
}

// --- Temporary names, space, home --------------------------------------------------------------

bool CDiskFile::bGetTempDirectory(wchar_t* pszOut, CXError* pclError) {
    wchar_t sz[knMaxChemin + 2];
    const DWORD n = GetTempPathW(knMaxChemin + 2, sz);
    const bool bOk = pszOut != nullptr && n > 0 && n <= knMaxChemin;
    if (bOk)
        wmemcpy(pszOut, sz, n + 1);
    else if (n > knMaxChemin)
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
    if (_bOnError(bOk, pclError)) pclError->AddUserMessage(&gstMyModuleInfo39, 28133);
    return bOk;
}

bool CDiskFile::bGetTempName(wchar_t* pszOut, const wchar_t* pszDirectory, const wchar_t* pszPrefix,
                             CXError* pclError) {
    // The system makes the file, under a name no other process holds, and closes it.
    wchar_t sz[MAX_PATH + 1] = {};
    bool bOk = false;
    if (pszOut == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else {
        CModeErreurSansDialogue clMode;
        bOk = GetTempFileNameW(pszDirectory && pszDirectory[0] ? pszDirectory : L".", __psz(pszPrefix), 0,
                               sz) != 0;
    }
    if (bOk) wmemcpy(pszOut, sz, wcslen(sz) + 1);
    if (_bOnError(bOk, pclError))
        pclError->AddUserMessage(&gstMyModuleInfo39, 28134, __psz(pszDirectory), __psz(pszPrefix));
    return bOk;
}

bool CDiskFile::bGetDiskSpace(const wchar_t* pszName, uint64_t* pnTotal, uint64_t* pnFree,
                              CXError* pclError) {
    ULARGE_INTEGER nLibre = {}, nTotal = {};
    bool bOk;
    {
        // Free: what this process may use (its quota), as Linux gives what unprivileged users may.
        CModeErreurSansDialogue clMode;
        bOk = GetDiskFreeSpaceExW(pszName, &nLibre, &nTotal, nullptr) != 0;
    }
    if (bOk) {
        if (pnTotal) *pnTotal = nTotal.QuadPart;
        if (pnFree) *pnFree = nLibre.QuadPart;
    }
    const wchar_t* pszMontre = pszName ? pszName : L".";
    __Rapporte(bOk, pclError, 28138, pszMontre);
    return bOk;
}

void CDiskFile::GetHomeDir(CTString* pclOut) {
    if (pclOut == nullptr) return;
    const auto Variable = [](const wchar_t* pszNom) {
        std::wstring s(32768, L'\0');
        const DWORD n = GetEnvironmentVariableW(pszNom, s.data(), static_cast<DWORD>(s.size()));
        s.resize(n < s.size() ? n : 0);
        return s;
    };
    std::wstring s = Variable(L"USERPROFILE");
    if (s.empty()) {
        const std::wstring sChemin = Variable(L"HOMEPATH");
        if (!sChemin.empty()) s = Variable(L"HOMEDRIVE") + sChemin;
    }
    pclOut->Set(s.empty() ? L"." : s.c_str());
}

// --- Enumeration -------------------------------------------------------------------------------

namespace {

// The enumeration has no entry left (nRaison ERROR_NO_MORE_FILES) or the system stopped it: it is
// closed, with message 28136 in the second case; false.
bool __bFin(CDiskFile::_stXFINDDATA* pstData, DWORD nRaison, CXError* pclError) {
    FindClose(static_cast<HANDLE>(pstData->pDir));
    pstData->pDir = nullptr;
    if (nRaison == ERROR_NO_MORE_FILES) {
        if (pclError) pclError->SetErrorLevel(CXError::EL_NOERROR);
    } else {
        SetLastError(nRaison);
        if (CDiskFile::_bOnError(0, pclError)) pclError->AddUserMessage(&gstMyModuleInfo39, 28136);
    }
    return false;
}

// Stores the first entry of the enumeration, from the one the system gave, that passes the
// attribute masks ("." and ".." never do); false when none is left.
bool __bRetient(CDiskFile::_stXFINDDATA* pstData, WIN32_FIND_DATAW& st, CXError* pclError) {
    HANDLE h = static_cast<HANDLE>(pstData->pDir);
    for (;;) {
        const bool bVirtuel = wcscmp(st.cFileName, L".") == 0 || wcscmp(st.cFileName, L"..") == 0;
        const uint32_t n = __nAttributs(st.dwFileAttributes, st.cFileName);
        if (!bVirtuel && (n & pstData->nRequired) == pstData->nRequired && (n & pstData->nExcluded) == 0) {
            wcsncpy(pstData->szName, st.cFileName, knMaxChemin);
            pstData->szName[knMaxChemin] = 0;
            pstData->nAttributes = n;
            pstData->nSize =
                static_cast<int64_t>((static_cast<uint64_t>(st.nFileSizeHigh) << 32) | st.nFileSizeLow);
            if (!CDiskFile::bFileTimeToSystemTime(&st.ftLastWriteTime, &pstData->stWriteTime))
                pstData->stWriteTime = {};
            return true;
        }
        if (!FindNextFileW(h, &st)) return __bFin(pstData, GetLastError(), pclError);
    }
}

}  // namespace

bool CDiskFile::bFindFirst(const wchar_t* pszPattern, _stXFINDDATA* pstData, int nRequired, int nExcluded,
                           CXError* pclError) {
    if (pstData == nullptr) return false;
    file_system::DebuteParcours(pstData, nRequired, nExcluded, pclError);
    const std::wstring s(__psz(pszPattern));
    const size_t nSep = s.find_last_of(L"/\\");
    std::wstring sRep, sMotif;
    if (nSep == std::wstring::npos) {
        wchar_t sz[knMaxChemin + 1];
        if (!bGetCurrentDirectory(sz, nullptr)) return false;
        sRep = sz;
        if (!sRep.empty() && !__bSep(sRep.back())) sRep.push_back(L'\\');
        sMotif = s;
    } else {
        sRep = s.substr(0, nSep + 1);
        sMotif = s.substr(nSep + 1);
    }
    if (sRep.size() > knMaxChemin || sMotif.size() > knMaxChemin) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        if (_bOnError(0, pclError)) pclError->AddUserMessage(&gstMyModuleInfo39, 28135);
        return false;
    }
    wmemcpy(pstData->szDirectory, sRep.c_str(), sRep.size() + 1);
    wmemcpy(pstData->szPattern, sMotif.c_str(), sMotif.size() + 1);
    // The system matches the pattern, as its own names compare: without regard to case.
    WIN32_FIND_DATAW st;
    HANDLE h;
    {
        CModeErreurSansDialogue clMode;
        h = FindFirstFileExW((sRep + sMotif).c_str(), FindExInfoBasic, &st, FindExSearchNameMatch, nullptr,
                             0);
    }
    if (h == INVALID_HANDLE_VALUE) {
        // A missing folder, or one where nothing matches, is an enumeration that finds nothing.
        const DWORD nRaison = GetLastError();
        if (!__bAbsent(nRaison) && nRaison != ERROR_NO_MORE_FILES && _bOnError(0, pclError))
            pclError->AddUserMessage(&gstMyModuleInfo39, 28135);
        return false;
    }
    pstData->pDir = h;
    return __bRetient(pstData, st, pclError);
}

bool CDiskFile::bFindNext(_stXFINDDATA* pstData, CXError* pclError) {
    if (pstData == nullptr || pstData->pDir == nullptr) return false;
    WIN32_FIND_DATAW st;
    if (!FindNextFileW(static_cast<HANDLE>(pstData->pDir), &st))
        return __bFin(pstData, GetLastError(), pclError);
    return __bRetient(pstData, st, pclError);
}

bool CDiskFile::bFindClose(_stXFINDDATA* pstData, CXError* pclError) {
    if (pstData == nullptr || pstData->pDir == nullptr) return true;
    const bool bOk = FindClose(static_cast<HANDLE>(pstData->pDir)) != 0;
    pstData->pDir = nullptr;
    if (pclError != nullptr && _bOnError(bOk, pclError)) pclError->AddUserMessage(&gstMyModuleInfo39, 28137);
    return bOk;
}

// --- Trees -------------------------------------------------------------------------------------

bool CDiskFile::_bDeltree(const wchar_t* pszDirectory, CXError* pclError) {
    if (pszDirectory == nullptr || pszDirectory[0] == 0) return false;
    const DWORD nRacine = __nAttributsSysteme(pszDirectory);
    if (nRacine == INVALID_FILE_ATTRIBUTES) {
        // A missing folder has nothing to empty; one that cannot be examined is not emptied.
        const bool bAbsent = __bAbsent(GetLastError());
        if (!bAbsent) __Rapporte(false, pclError, 28135, pszDirectory);
        return bAbsent;
    }
    // What a link leads to is not part of the tree.
    if (__bLienVersDossier(nRacine)) return true;
    if (!(nRacine & FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_DIRECTORY);
        __Rapporte(false, pclError, 28135, pszDirectory);
        return false;
    }
    std::wstring sRep(pszDirectory);
    if (!__bSep(sRep.back())) sRep.push_back(L'\\');
    // The entries are read first and deleted after, each by what it is itself: a link to a folder
    // (symbolic link or junction) is removed as a link, never entered, and a link to a file goes
    // without its target.
    struct STEntree {
        std::wstring sNom;
        DWORD nAttributs;
    };
    std::vector<STEntree> vEntrees;
    WIN32_FIND_DATAW st;
    HANDLE h;
    {
        CModeErreurSansDialogue clMode;
        h = FindFirstFileExW((sRep + L"*").c_str(), FindExInfoBasic, &st, FindExSearchNameMatch, nullptr, 0);
    }
    if (h == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
        __Rapporte(false, pclError, 28135, pszDirectory);
        return false;
    }
    DWORD nFin = 0;
    try {
        do {
            if (wcscmp(st.cFileName, L".") != 0 && wcscmp(st.cFileName, L"..") != 0)
                vEntrees.push_back({sRep + st.cFileName, st.dwFileAttributes});
        } while (FindNextFileW(h, &st));
        nFin = GetLastError();
    } catch (const std::bad_alloc&) {
        FindClose(h);
        _OnMemoryError(pclError);
        return false;
    }
    FindClose(h);
    if (nFin != ERROR_NO_MORE_FILES) {
        SetLastError(nFin);
        __Rapporte(false, pclError, 28136, pszDirectory);
        return false;
    }
    for (const STEntree& e : vEntrees) {
        const bool bDossier = (e.nAttributs & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool bOk = !bDossier                          ? bDelete(e.sNom.c_str(), pclError)
                         : __bLienVersDossier(e.nAttributs) ? bDeleteDirectory(e.sNom.c_str(), pclError)
                                                            : _bDeltree(e.sNom.c_str(), pclError) &&
                                                                  bDeleteDirectory(e.sNom.c_str(), pclError);
        if (!bOk) return false;
    }
    return true;
}

bool CDiskFile::bPurgeTree(const wchar_t* pszDirectory, CXError* pclError) {
    // Given a link to a folder, the link goes and what it leads to stays.
    if (__bLienVersDossier(__nAttributsSysteme(pszDirectory)))
        return bDeleteDirectory(pszDirectory, pclError);
    return _bDeltree(pszDirectory, pclError);
}

bool CDiskFile::bForcePurgeTree(const wchar_t* pszDirectory, CXError* pclError) {
    return bPurgeTree(pszDirectory, pclError);
}

bool CDiskFile::bDeleteTree(const wchar_t* pszDirectory, CXError* pclError) {
    if (__bLienVersDossier(__nAttributsSysteme(pszDirectory)))
        return bDeleteDirectory(pszDirectory, pclError);
    return _bDeltree(pszDirectory, pclError) && bDeleteDirectory(pszDirectory, pclError);
}

bool CDiskFile::bForceDeleteTree(const wchar_t* pszDirectory, CXError* pclError) {
    return bDeleteTree(pszDirectory, pclError);
}

// --- What the shared operations ask of this layer --------------------------------------------------

bool file_system::bLienOuInconnu(const wchar_t* pszName) {
    const DWORD n = __nAttributsSysteme(pszName);
    return n == INVALID_FILE_ATTRIBUTES || (n & FILE_ATTRIBUTE_REPARSE_POINT);
}

void file_system::PoseParametreInvalide() {
    SetLastError(ERROR_INVALID_PARAMETER);
}

bool file_system::bMemeFichier(const wchar_t* pszA, const wchar_t* pszB) {
    return __bMemeFichier(pszA, pszB, FILE_FLAG_OPEN_REPARSE_POINT);
}
