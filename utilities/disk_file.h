// Disk files of the toolkit. For now the class carries the name-level services that the text layer
// and the Win32 emulation need: the wrappers of the POSIX calls that take wide names (converted to
// UTF-8) and the splitting of path texts. The stream itself comes with the file utilities.
#pragma once

#include <sys/stat.h>
#include <utime.h>

#include <cstdint>
#include <cstdio>

class CVGBIN;
class CXError;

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
