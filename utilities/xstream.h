// The toolkit's abstract byte stream. Every operation reports failure through the stream's own
// error object. The enumerations carry the platform's own file-interface values (Linux here).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "toolkit/interf.h"

class CXError;
class CDiskFile;

// Marks a source that a move may empty.
template <class T>
class moveable_t {
public:
    // Keeps a reference, not a copy, so the marked object must outlive this wrapper.
    explicit moveable_t(T& r) : m_r(r) {}
    // Const, yet it returns a T&, so a receiver that takes the wrapper by const reference can
    // still empty the source.
    T& get() const { return m_r; }

private:
    T& m_r;
};

template <class T>
moveable_t<T> moveable(T& r) {
    return moveable_t<T>(r);
}

// A concrete stream must at least supply Close and veGetAccess. Many of the other defaults report
// success without acting, so a forgotten override shows up as missing data, not as an error.
class IXStream : public CZTUnknown {
public:
#ifdef _WIN32
    // Windows: the values go to CreateFileW as they are (desired access, share mode, creation
    // disposition, flags and attributes).
    enum eACCESS : int32_t {
        ACCESS_DEFAUT = -1,  // read
        ACCESS_LECTURE = static_cast<int32_t>(0x80000000u),
        ACCESS_ECRITURE = 0x40000000,
        // Here the value is the two others combined, 0x80000000 | 0x40000000. In the other branch
        // 2 is not 0 | 1, so shared code has to compare names, not test bits.
        ACCESS_LECTURE_ECRITURE = static_cast<int32_t>(0xC0000000u),
    };
    enum eSHARE : int32_t {
        SHARE_LECTURE = 1,   // others may read
        SHARE_EXCLUSIF = 0,  // nobody else
        SHARE_AUCUN = 3,     // others may read and write
    };
    enum eCREATE : int32_t {
        CREATE_EXISTANT = 3,
        CREATE_SI_ABSENT = 4,
        CREATE_ECRASE = 2,
    };
    enum eFLAG : int32_t {
        FLAG_AUCUN = 0,
        FLAG_SYNCHRONE = static_cast<int32_t>(0x80000000u),
        // CreateFileW opens a directory only with this flag.
        FLAG_REPERTOIRE = 0x02000000,
        // Has no counterpart in the other branch, so code using it compiles on Windows only.
        FLAG_ACCES_ALEATOIRE = 0x10000000,
    };
#else
    enum eACCESS : int32_t {
        ACCESS_DEFAUT = -1,
        ACCESS_LECTURE = 0,
        ACCESS_ECRITURE = 1,
        ACCESS_LECTURE_ECRITURE = 2,
    };
    // The same number changes meaning between platforms: 0 is SHARE_LECTURE here and
    // SHARE_EXCLUSIF on Windows. Raw values must not be stored or exchanged.
    enum eSHARE : int32_t {
        SHARE_LECTURE = 0,   // a shared read lock on the whole file
        SHARE_EXCLUSIF = 1,  // an exclusive write lock
        SHARE_AUCUN = 2,     // no lock
    };
    enum eCREATE : int32_t {
        CREATE_EXISTANT = 0,
        CREATE_SI_ABSENT = 64,
        // 0x200 added to the 64 of CREATE_SI_ABSENT, so this choice also creates a file that is
        // absent.
        CREATE_ECRASE = 0x240,
    };
    enum eFLAG : int32_t {
        FLAG_AUCUN = 0,
        FLAG_SYNCHRONE = 2,
        FLAG_REPERTOIRE = 0x10000,
    };
#endif
    // A negative offset with SEEK_COURANT steps back, which _bReadLine needs to return what it
    // read too far.
    enum eSEEK : int32_t {
        SEEK_DEBUT = 0,
        SEEK_COURANT = 1,
        SEEK_FIN = 2,
    };
    enum eGROW : int32_t {
        GROW_ABSOLU = 0,
        GROW_RELATIF = 1,
    };

    // The system code of a sharing violation.
    static constexpr unsigned ERREUR_PARTAGE = 0x80000000u;

    IXStream();
    PGN_DELETING_DESTRUCTOR_OVERRIDE;
    virtual ~IXStream();

    virtual bool bOpen(const wchar_t* pszName, eACCESS eAccess, eSHARE eShare, eCREATE eCreate, eFLAG eFlag,
                       int* pbCreated);
    virtual void Close() = 0;
    virtual bool bReopen(eACCESS eAccess, eSHARE eShare, eCREATE eCreate, eFLAG eFlag);
    // A derived class that overrides one bWrite or bRead overload hides the others from calls made
    // through its own type, unless it brings them in with a using declaration.
    virtual bool bWrite(int64_t nOffset, const void* p, unsigned n, unsigned* pnDone);
    virtual bool bRead(int64_t nOffset, void* p, unsigned n, unsigned* pnDone);
    virtual bool bWrite(const void* p, unsigned n, unsigned* pnDone);
    // An override should set pnDone and deliver the full count until the stream ends: _bReadLine
    // takes anything shorter than its chunk for the end of the file.
    virtual bool bRead(void* p, unsigned n, unsigned* pnDone);
    virtual bool bSeek(int64_t nOffset, eSEEK eOrigin);
    virtual int64_t oGetSize();
    virtual int64_t oGetSizeFast();
    virtual bool bFlush();
    virtual bool bSetSize(int64_t nSize, eGROW eMode);
    virtual bool bIncreaseSize(int64_t n);
    virtual bool bWriteString(const char* pszFormat, ...);
    virtual bool bWriteStringList(const char* pszFormat, va_list args);
    virtual bool bWriteString(const wchar_t* pszFormat, ...);
    virtual bool bWriteStringList(const wchar_t* pszFormat, va_list args);
    virtual bool bReadLine(char* pszOut, size_t nRoom, int* pbTruncated, unsigned nFlags);
    virtual bool bReadLine(wchar_t* pszOut, size_t nRoom, int* pbTruncated, unsigned nFlags);
    virtual bool bExtract(IXStream* pclTo, int64_t n);
    virtual bool bLockFile(uint64_t nOffset, uint64_t nLength) const;
    virtual bool bUnlockFile(uint64_t nOffset, uint64_t nLength) const;
    virtual bool bLock(uint64_t nOffset, uint64_t nLength) const;
    virtual bool bUnlock(uint64_t nOffset, uint64_t nLength) const;
    virtual const wchar_t* pszGetName() const;
    virtual int64_t oGetOffset();
    virtual bool bIsOpen() const;
    virtual CXError* pclGetXError() const;
    virtual CXError* _pclGetXError() const;
    virtual bool vbSetNameForError(const wchar_t* pszName);
    virtual int32_t veGetAccess() const = 0;
    virtual int bGetVFSFileName(wchar_t* pszOut);
    virtual bool bLockFileEx(int bLock, int bExclusive) const;
    // Holds a place among the virtual functions. The number is the place in declaration order,
    // counting bOpen as 1, so inserting or removing a virtual function shifts the entries after
    // it.
    virtual void _Reserve34() {}
    virtual bool bExtendFile(int64_t n);
    virtual CDiskFile* vpclCastDiskFile();
    virtual void _Reserve37() {}
    virtual void _Reserve38() {}
    virtual void _Reserve39() {}
    virtual void _Reserve40() {}
    virtual void _Reserve41() {}
    virtual void _Reserve42() {}
    virtual void _Reserve43() {}
    virtual void _Reserve44() {}
    virtual void _Reserve45() {}
    virtual void _Reserve46() {}
    virtual void _Reserve47() {}
    virtual void _Reserve48() {}
    virtual void _Reserve49() {}

protected:
    // Defined in xstream.cpp, where the two bReadLine methods instantiate it for char and wchar_t.
    // Another source file has no body from which to instantiate another type.
    template <class C>
    bool _bReadLine(C* pszOut, size_t nRoom, int* pbTruncated, unsigned nFlags);

    // The constructor replaces this null at once; the stream owns one reference.
    CXError* m_pclError = nullptr;
};
