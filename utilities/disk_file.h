// Disk files of the toolkit: the byte stream over a POSIX descriptor, and the name-level services
// (POSIX calls on wide names, converted to UTF-8; path texts).
#pragma once

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <utime.h>
#endif

#include <cstdint>
#include <cstdio>

#include "platform/win32_types.h"
#include "toolkit/xy_string.h"
#include "utilities/fs_path.h"
#include "utilities/xstream.h"

class CVGBIN;
class CXError;
class CTString;

class CDiskFile : public IXStream {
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

#ifndef _WIN32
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

    static int Unix_open(const wchar_t* pszName, int nFlags);
    static int Unix_open(const wchar_t* pszName, int nFlags, unsigned nMode);
    static int Unix_ropen(const wchar_t* pszName, int nFlags, unsigned nMode);
    static int __Unix_mkdir(const wchar_t* pszName, unsigned nMode);
    static int __Unix_rmdir(const wchar_t* pszName);
    static int Unix_unlink(const wchar_t* pszName);
    static int Unix_mkfifo(const wchar_t* pszName, unsigned nMode);
    static int __Unix_rename(const wchar_t* pszFrom, const wchar_t* pszTo);
    static int Unix_stat(const wchar_t* pszName, struct stat* pstInfo, unsigned* pnError);
    static int Unix_chmod(const wchar_t* pszName, unsigned nMode);
    static int __Unix_chown(const wchar_t* pszName, unsigned nUid, unsigned nGid);
    static int __Unix_statfs(const wchar_t* pszName, struct statfs* pstInfo);
    static DIR* __Unix_opendir(const wchar_t* pszName);
    // Runs a command through the shell: the caller chooses the command.
    static int Unix_system(const wchar_t* pszCommand);
    // $HOME, else the password database's home directory; "." and 0 when neither is known.
    static int Unix_gethomedir(wchar_t* pszOut, unsigned long nRoom);
#endif

    // --- File-system operations ---------------------------------------------------------------

    // The state of one directory enumeration.
    struct _stXFINDDATA {
#ifdef _WIN32
        void* pDir;
#else
        DIR* pDir;
#endif
        wchar_t szPattern[261];
        wchar_t szDirectory[261];
        uint32_t nRequired;
        uint32_t nExcluded;
        wchar_t szName[261];
        uint32_t nAttributes;
        int64_t nSize;
        _stXFILETIME stWriteTime;
        _stXFILETIME stSecondTime;
    };
    enum etxType : int32_t { TX_NONE = 0, TX_UTF8 = 1, TX_UTF16LE = 2, TX_UTF16BE = 3 };
    static constexpr uint32_t ATTR_DIRECTORY = 0x4000;
    static constexpr uint32_t ATTR_FILE = 0x8000;
    static constexpr uint32_t ATTR_HIDDEN = 0x80000000u;

    static void _OnMemoryError(CXError* pclError);
    static bool bDelete(const wchar_t* pszName, CXError* pclError);
    static bool bForceDelete(const wchar_t* pszName, CXError* pclError);
    static int __bForceDeleteOnTree(const wchar_t* pszName, intptr_t nContext);
    static bool bDeleteDirectory(const wchar_t* pszName, CXError* pclError);
    static bool bCreateDirectory(const wchar_t* pszName, CXError* pclError);
    static bool __bCreateDirectoryGetResultatSiExiste(unsigned nMode);
    static bool bIsAFile(const wchar_t* pszName, CXError* pclError);
    static bool bIsADirectory(const wchar_t* pszName, CXError* pclError);
    static bool bExist(const wchar_t* pszName, unsigned& nError, CXError* pclError);
    static bool bExist(const wchar_t* pszName, CXError* pclError);
    static bool bRename(const wchar_t* pszNewName, const wchar_t* pszOldName, CXError* pclError);
    static bool bMove(const wchar_t* pszNewName, const wchar_t* pszOldName, CXError* pclError);
    static bool bCopy(const wchar_t* pszNewName, const wchar_t* pszOldName, CXError* pclError);
    static bool bConcat(const wchar_t* pszTarget, const wchar_t* pszSource);
    static bool bExtract(const wchar_t* pszTarget, const wchar_t* pszSource, int64_t nOffset, int64_t n);
    static bool bSauveFichier(const unsigned char* pbyData, int n, const wchar_t* pszName, CXError* pclError);
    static bool bSauveFichier(const CVGBIN& clData, const wchar_t* pszName, CXError* pclError);
    // Writes the bytes to a new file beside pszName and renames it over pszName, so that the file
    // holds either its old content or the whole new one: a failed write leaves the old file as it
    // was. An existing file keeps its permissions.
    static bool bReplaceFile(const wchar_t* pszName, const void* pData, uint64_t nSize, CXError* pclError);
    static bool bGetFileAttributes(const wchar_t* pszName, int& nAttributes, unsigned& nError,
                                   CXError* pclError);
    static bool bGetFileAttributes(int* pnAttributes, const wchar_t* pszName, CXError* pclError);
    static bool __bGetFileAttributesAndSize(int& nAttributes, int64_t* pnSize, FILETIME* pstWriteTime,
                                            const wchar_t* pszName, unsigned& nError, CXError* pclError);
    static bool bSetFileAttributes(const wchar_t* pszName, int nAttributes, CXError* pclError);
#ifndef _WIN32
    // Modes, owners and the status structure are Linux's: the Windows build has the attributes.
    static bool bSetFileAttributesUnix(const wchar_t* pszName, unsigned nMode, CXError* pclError);
    static bool bSetFileOwnerUnix(const wchar_t* pszName, unsigned nUid, unsigned nGid, CXError* pclError);
    static bool bSetFileOwnerAttributes(const wchar_t* pszName, unsigned nMode, unsigned nUid, unsigned nGid,
                                        CXError* pclError);
    static bool bGetFileStatus(const wchar_t* pszName, struct stat* pstInfo, CXError* pclError);
#endif
    static int64_t s_oGetSize(const wchar_t* pszName, CXError* pclError);
    static bool bGetLastModificationTime(const wchar_t* pszName, _stXFILETIME* pstTime, CXError* pclError);
    static bool bGetTempDirectory(wchar_t* pszOut, CXError* pclError);
    static bool bGetTempName(wchar_t* pszOut, const wchar_t* pszDirectory, const wchar_t* pszPrefix,
                             CXError* pclError);
    static bool bGetTempName(wchar_t* pszOut, const wchar_t* pszPrefix, CXError* pclError);
    static bool bGetDiskSpace(const wchar_t* pszName, uint64_t* pnTotal, uint64_t* pnFree, CXError* pclError);
    static bool bGetDiskFreeSpace(const wchar_t* pszName, uint64_t* pnFree, CXError* pclError);
    static void GetHomeDir(CTString* pclOut);
    static bool bFindFirst(const wchar_t* pszPattern, _stXFINDDATA* pstData, int nRequired, int nExcluded,
                           CXError* pclError);
    static bool bFindNext(_stXFINDDATA* pstData, CXError* pclError);
    static bool bFindClose(_stXFINDDATA* pstData, CXError* pclError);
    static bool _bDeltree(const wchar_t* pszDirectory, CXError* pclError);
    static bool bPurgeTree(const wchar_t* pszDirectory, CXError* pclError);
    static bool bForcePurgeTree(const wchar_t* pszDirectory, CXError* pclError);
    static bool bDeleteTree(const wchar_t* pszDirectory, CXError* pclError);
    static bool bForceDeleteTree(const wchar_t* pszDirectory, CXError* pclError);
    using PFNTREE = int (*)(const wchar_t*, intptr_t);
    static bool bDoOnFileTree(const wchar_t* pszDirectory, const wchar_t* pszPattern, PFNTREE pfn,
                              intptr_t nContext, int bWithDirectories, int bRecurse);
    static bool bDoOnDirectoryTree(const wchar_t* pszDirectory, const wchar_t* pszPattern, PFNTREE pfn,
                                   intptr_t nContext, int bWithDirectories, int bRecurse);
    static bool bForceDeleteOnFileTree(const wchar_t* pszDirectory, const wchar_t* pszPattern, int bRecurse,
                                       CXError* pclError);
    static bool bDeleteTreeEvenReadOnly(const wchar_t* pszDirectory, CXError* pclError);
    static bool s_bCheckBOM(const unsigned char* pby, unsigned n, int& nBomLength, etxType& eType);
    static bool bChargeTexteBOMFromBuffer(CXYString<wchar_t>& clOut, unsigned char* pby, unsigned n,
                                          unsigned nCodePage, etxType* peType);
    static bool bChargeTexteBOMFromIXStream(CXYString<wchar_t>& clOut, IXStream* pclStream,
                                            unsigned nCodePage, etxType* peType);
    static bool bChargeTexteBOM(CXYString<wchar_t>& clOut, const wchar_t* pszName, unsigned nCodePage,
                                etxType* peType);
    static bool bSystemTimeToDosFileTime(const _stXFILETIME* pstTime, unsigned* pnDos);
    static bool bDosFileTimeToSystemTime(unsigned nDos, _stXFILETIME* pstTime);
    static bool bSystemSupportHugeFile(CXError*) { return true; }
    static bool sbIsBadNetworkFile(const wchar_t*) { return false; }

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

    // --- The stream ---------------------------------------------------------------------------

    CDiskFile();
    explicit CDiskFile(moveable_t<CDiskFile>& clFrom);
    CDiskFile& operator=(moveable_t<CDiskFile>& clFrom);
    ~CDiskFile() override;

    bool bOpen(const wchar_t* pszName, eACCESS eAccess, eSHARE eShare, eCREATE eCreate, eFLAG eFlag,
               int* pbCreated) override;
    void Close() override;
    bool bReopen(eACCESS eAccess, eSHARE eShare, eCREATE eCreate, eFLAG eFlag) override;
    bool bWrite(int64_t nOffset, const void* p, unsigned n, unsigned* pnDone) override;
    bool bRead(int64_t nOffset, void* p, unsigned n, unsigned* pnDone) override;
    bool bWrite(const void* p, unsigned n, unsigned* pnDone) override;
    bool bRead(void* p, unsigned n, unsigned* pnDone) override;
    bool bSeek(int64_t nOffset, eSEEK eOrigin) override;
    int64_t oGetSize() override;
    int64_t oGetSizeFast() override;
    bool bFlush() override;
    bool bSetSize(int64_t nSize, eGROW eMode) override;
    bool bIncreaseSize(int64_t n) override;
    bool bExtract(IXStream* pclTo, int64_t n) override;
    bool bLockFile(uint64_t nOffset, uint64_t nLength) const override;
    bool bUnlockFile(uint64_t nOffset, uint64_t nLength) const override;
    bool bLock(uint64_t nOffset, uint64_t nLength) const override;
    bool bUnlock(uint64_t nOffset, uint64_t nLength) const override;
    const wchar_t* pszGetName() const override;
    int64_t oGetOffset() override { return m_nPosition; }
#ifdef _WIN32
    bool bIsOpen() const override { return m_hFichier != INVALID_HANDLE_VALUE; }
#else
    bool bIsOpen() const override { return m_nDescripteur != -1; }
#endif
    bool vbSetNameForError(const wchar_t* pszName) override;
    int32_t veGetAccess() const override { return m_nAcces; }
#ifdef _WIN32
    // The drive-letter name of the open file on a fixed drive (261 characters); 0 when there is none.
    int bGetVFSFileName(wchar_t* pszOut) override;
#else
    int bGetVFSFileName(wchar_t*) override { return 0; }
#endif
    bool bLockFileEx(int bLock, int bExclusive) const override;
    bool bExtendFile(int64_t n) override;
    CDiskFile* vpclCastDiskFile() override { return this; }

    virtual bool bExtract(const wchar_t* pszName, int64_t nOffset, int64_t n);
    virtual bool bExtractFromFile(const wchar_t* pszName, int64_t nOffset, int64_t n);
    virtual int bOpenW(const wchar_t*, eACCESS, eSHARE, eCREATE, eFLAG, int*) { return 0; }
    virtual int bExtractW(const wchar_t*, int64_t, int64_t) { return 0; }
    virtual const wchar_t* pwszGetName() const { return pszGetName(); }
    virtual int vbIsUNICODEFileName() const { return 1; }
    virtual int bExtractFromFileW(const wchar_t*, int64_t, int64_t) { return 0; }
    virtual int vbSetNameForErrorW(const wchar_t*) { return 0; }
    virtual void _Reserve58() {}
    virtual void _Reserve59() {}
    virtual void _Reserve60() {}
    virtual void _Reserve61() {}
    virtual void _Reserve62() {}
    virtual void _Reserve63() {}
    virtual void _Reserve64() {}
    virtual void _Reserve65() {}

    // Tries the open again while another process holds the file: nCount attempts (bCountMode) or
    // a budget of nCount milliseconds.
    bool bOpenReessais(const wchar_t* pszName, int bCountMode, unsigned nCount, eACCESS eAccess,
                       eSHARE eShare, eCREATE eCreate, eFLAG eFlag, int* pbCreated);
    bool bLockShare(uint64_t nOffset, uint64_t nLength) const;
#ifdef _WIN32
    HANDLE hGetHandle() const { return m_hFichier; }
#else
    int nGetDescriptor() const { return m_nDescripteur; }
#endif

    bool bGetTime(_stXFILETIME* pstCreation, _stXFILETIME* pstAccess, _stXFILETIME* pstWrite) const;
    bool bSetTime(const _stXFILETIME* pstCreation, const _stXFILETIME* pstAccess,
                  const _stXFILETIME* pstWrite) const;
    bool bSetTime(const FILETIME* pstCreation, const FILETIME* pstAccess, const FILETIME* pstWrite) const;
    static bool bFileTimeToSystemTime(const FILETIME* pstFile, _stXFILETIME* pstTime);
    static bool bSystemTimeToFileTime(const _stXFILETIME* pstTime, FILETIME* pstFile);
    static int nCompareSystemTime(const _stXFILETIME* pstA, const _stXFILETIME* pstB);

private:
    void _Echange(CDiskFile& cl);
    const wchar_t* _pszNomErreur() const;
    // Fills the error object for a failing operation: level 3, the system code, the handle line,
    // the operation's own debug lines (already formatted), the message with the name.
    void _Erreur(unsigned nSysteme, unsigned nMessage, const wchar_t* pszDebug1 = nullptr,
                 const wchar_t* pszDebug2 = nullptr, const wchar_t* pszDebug3 = nullptr) const;
    void _Efface() const;
    bool _bVerrou(short nType, uint64_t nOffset, uint64_t nLength, bool bAttente) const;
    bool _bVerrouSansAttente(short nType, uint64_t nOffset, uint64_t nLength) const;
    void _ErreurVerrou(unsigned nMessage, uint64_t nOffset, uint64_t nLength) const;

    CFSPath m_clChemin;
#ifdef _WIN32
    HANDLE m_hFichier = INVALID_HANDLE_VALUE;
#else
    int32_t m_nDescripteur = -1;
#endif
    int64_t m_nPosition = 0;
    unsigned char* m_pbyBuffer = nullptr;
    uint64_t m_qwReserve = 0;
#ifdef _WIN32
    // The desired access given to the open; 0 when closed.
    int32_t m_nAcces = 0;
#else
    int32_t m_nAcces = -1;
#endif
    wchar_t* m_pszNomErreur = nullptr;
};
