// Disk files of the toolkit. For now the class carries the name-level services that the text layer
// and the Win32 emulation need: the wrappers of the POSIX calls that take wide names (converted to
// UTF-8) and the splitting of path texts. The stream itself comes with the file utilities.
#pragma once

#include <sys/stat.h>
#include <utime.h>

#include <cstdint>
#include <cstdio>

#include "toolkit/xy_string.h"

class CVGBIN;
class CXError;
class CTString;

class CDiskFile {
public:
    // The time of a file as the file utilities hand it out: local time, broken down, without a
    // week day.
    struct _stXFILETIME {
        uint16_t wYear;
        uint16_t wMonth;
        uint16_t wDay;
        uint16_t wHour;
        uint16_t wMinute;
        uint16_t wSecond;
        uint16_t wMilliseconds;
    };
    static_assert(sizeof(_stXFILETIME) == 14);

    // POSIX calls on a wide name; the answers and errno are those of the call. A null name fails
    // with EFAULT.
    // access(name, mode): 0 when allowed, -1 otherwise; *pnError receives errno (0 on success).
    static int Unix_access(const wchar_t* pszName, int nMode, unsigned* pnError);
    static int Unix_chdir(const wchar_t* pszName);
    // fopen in its large-file form.
    static FILE* Unix_fopen(const wchar_t* pszName, const char* pszMode);
    static int Unix_lstat(const wchar_t* pszName, struct stat* pstInfo);
    static int Unix_utime(const wchar_t* pszName, const struct utimbuf* pstTimes);
    // getcwd into nRoom bytes, then its wide form in pszOut (nRoom characters with the terminator);
    // false when getcwd fails (ERANGE when the directory does not fit) or memory runs out.
    static bool Unix_getcwd(wchar_t* pszOut, unsigned long nRoom);

    // The current working directory into pszOut (261 characters with the terminator); false when it
    // cannot be read or does not fit, with message 28307 in pclError when one is given.
    static bool bGetCurrentDirectory(wchar_t* pszOut, CXError* pclError);

    // Reads a whole file (opened read only, without a lock) into a binary value. On failure the value
    // is unchanged and, with an error object, that holds what a failing stream reports: level 3, the
    // system error, message 28139 (the file cannot be opened) or 28003 (it cannot be read whole,
    // also when it is larger than a binary value can hold) with the name, and the name as
    // information item 1.
    static bool bChargeFichier(CVGBIN& clOut, const wchar_t* pszName, CXError* pclError);

    // The common first half of a failure report: nothing when bOk; otherwise, with an error object,
    // it is cleared and gets level 3 and the system error of the current errno. Answers whether a
    // message must follow (a failure with an error object).
    static bool _bOnError(int bOk, CXError* pclError);

    // Every '\' becomes '/' in place; answers the text.
    static char* pszBackSlash2Slash(char* psz);
    static wchar_t* pszBackSlash2Slash(wchar_t* psz);
    static CTString& pszBackSlash2Slash(CTString& cl);
    static CXYString<wchar_t>& pszBackSlash2Slash(CXYString<wchar_t>& cl);
    // Every '/' becomes '\' in place.
    static char* pszSlash2BackSlash(char* psz);
    static wchar_t* pszSlash2BackSlash(wchar_t* psz);
    static CTString& pszSlash2BackSlash(CTString& cl);
    static CXYString<wchar_t>& pszSlash2BackSlash(CXYString<wchar_t>& cl);

    // --- Path texts (backslashes from the runtime become slashes before use) --------------------

    // Converts, then appends '/' to a non-empty text without one (buffers need one more character).
    static void DirectoryWithEndSlash(char* psz);
    static void DirectoryWithEndSlash(wchar_t* psz);
    static void DirectoryWithEndSlash(CTString& cl);
    static void DirectoryWithEndSlash(CXYString<wchar_t>& cl);
    // Converts, then removes every final separator (buffer form) or one final '/' (strings).
    static void DirectoryWithoutEndSlash(wchar_t* psz);
    static void DirectoryWithoutEndSlash(CTString& cl);
    static void DirectoryWithoutEndSlash(CXYString<wchar_t>& cl);
    // Copies the name into pszOut when given (else works on pszOut), converts, trims right spaces.
    static void StandardizeFileName(wchar_t* pszOut, const wchar_t* pszName);
    static const wchar_t* pszGetPtrToFileName(const wchar_t* psz);
    static const wchar_t* pszGetPtrToExtension(const wchar_t* psz);
    static void ChangeExtension(wchar_t* psz, unsigned nRoom, const wchar_t* pszExtension);
    static void ChangeExtension(CXYString<wchar_t>& cl, const wchar_t* pszExtension);
    static void DelExtension(wchar_t* psz);
    static void DelExtension(CXYString<wchar_t>& cl);
    // pszOut must hold the three parts, a separator, a dot and the terminator.
    static void MakePath(wchar_t* pszOut, const wchar_t* pszDirectory, const wchar_t* pszName,
                         const wchar_t* pszExtension);
    static void SimplifyPath(wchar_t* psz);
    // The absolute form of a name in nRoom characters with the terminator; the answer is its length,
    // or, when it does not fit, the room it needs (0 when it cannot be made). pszFilePart is never set.
    static unsigned GetFullPathName(const wchar_t* pszName, unsigned nRoom, wchar_t* pszOut,
                                    wchar_t** ppszFilePart);
    static bool bGetFullPath(wchar_t* pszOut, unsigned long nRoom, const wchar_t* pszName, unsigned* pnLength,
                             CXError* pclError);
    static bool bGetUNCName(wchar_t* pszOut, unsigned nRoom, const wchar_t* pszName, CXError* pclError);
    static bool bStandardizeExistingFileName(wchar_t* pszOut, unsigned nRoom, const wchar_t* pszName);
    static bool bGetLongPathName(wchar_t* pszOut, unsigned nRoom, const wchar_t* pszName);
    static void PrefixeCurrentDirectory(wchar_t* psz);
    static bool bIsRelativePath(const wchar_t* psz);
    static bool bIsRelativeFileName(const wchar_t* psz);
    static bool bIsRelativeFileName_WIN32(const wchar_t* psz);
    static bool bUNCName(const wchar_t* psz);
    static bool bUNCNameA(const char* psz);
    static bool bIsAVirtualDirectory(const wchar_t* psz);
    static bool _bFiltreFileName(const wchar_t* pszName, const wchar_t* pszPattern);
    static bool bSameFileName(const wchar_t* pszA, const wchar_t* pszB);
    static bool bSameDirectoryName(const wchar_t* pszA, const wchar_t* pszB);
    static bool bSameDirectoryNameEx(const wchar_t* pszA, int bAbsoluteA, const wchar_t* pszB,
                                     int bAbsoluteB);
    // pszOut holds 261 characters.
    static bool bPathRelativePathTo(wchar_t* pszOut, const wchar_t* pszPath, const wchar_t* pszBase,
                                    int bStopAtRoot);
    static bool bRelativeToFullPath(wchar_t* pszOut, const wchar_t* pszPath, const wchar_t* pszBase,
                                    int nMode);
    template <class S>
    static bool s_bRelativiseFichier(S* pclName, const wchar_t* pszBase);
    template <class S>
    static bool s_DerelativiseFichier(S* pclName, const wchar_t* pszBase);
    static bool bValidName(const wchar_t* psz);
    static bool bValidFullName(const wchar_t* psz);

    // Splits a path: pszDir receives it up to and with its last separator ('/' or '\'; empty text
    // when there is none), pszName the file part up to its last '.', pszExt that '.' and what follows
    // (empty without a '.'). A path with backslashes is split in a copy whose backslashes are
    // slashes. Each output may be null; the caller's buffers hold the parts; the path is not null.
    template <class T>
    static void __SplitPath(const T* pszPath, T* pszDir, T* pszName, T* pszExt);
    // The same with the whole file part (name and extension) in pszFileName.
    template <class T>
    static void __SplitPath(const T* pszPath, T* pszDir, T* pszFileName);
};
