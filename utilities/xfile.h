// The file wrapper toolkit code works with: it forwards to a stream, given from outside or made
// on demand (a disk file). CZTFile adds the 20-byte header the maker's own files begin with.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "utilities/xstream.h"

// Declares the file object that toolkit code holds and its variant for files that begin with a
// fixed header. CXFile keeps one reference to a stream, and a derived class can replace its
// virtual calls one by one, down to the choice of stream it makes for itself. CZTFile adds opening
// calls that take a format; their header step runs through virtual methods, so a derived class can
// decide which types it accepts and which one it saves. The header fields stay in the object and
// can be queried after opening.
class CXError;

class CXFile {
public:
    CXFile() = default;
    explicit CXFile(IXStream* piStream);
    // A copy would hold the same stream without a reference of its own, and both destructors would
    // release it.
    CXFile(const CXFile&) = delete;
    CXFile& operator=(const CXFile&) = delete;
    virtual ~CXFile();

    virtual bool bOpen(const wchar_t* pszName, IXStream::eACCESS eAccess, IXStream::eSHARE eShare,
                       IXStream::eCREATE eCreate, IXStream::eFLAG eFlag, int* pbCreated);
    virtual void Close();
    virtual bool bReopen(IXStream::eACCESS eAccess, IXStream::eSHARE eShare, IXStream::eCREATE eCreate,
                         IXStream::eFLAG eFlag);
    virtual bool bWrite(int64_t nOffset, const void* p, unsigned n, unsigned* pnDone);
    virtual bool bRead(int64_t nOffset, void* p, unsigned n, unsigned* pnDone);
    virtual bool bWrite(const void* p, unsigned n, unsigned* pnDone);
    virtual bool bRead(void* p, unsigned n, unsigned* pnDone);
    virtual bool bSeek(int64_t nOffset, IXStream::eSEEK eOrigin);
    virtual int64_t oGetSize();
    virtual int64_t oGetSizeFast();
    virtual bool bFlush();
    virtual bool bSetSize(int64_t nSize, IXStream::eGROW eMode);
    virtual bool bIncreaseSize(int64_t n);
    virtual bool bWriteString(const char* pszFormat, ...);
    virtual bool bWriteStringList(const char* pszFormat, va_list args);
    virtual bool bWriteString(const wchar_t* pszFormat, ...);
    virtual bool bWriteStringList(const wchar_t* pszFormat, va_list args);
    virtual bool bReadLine(char* pszOut, size_t nRoom, int* pbTruncated, unsigned nFlags);
    virtual bool bReadLine(wchar_t* pszOut, size_t nRoom, int* pbTruncated, unsigned nFlags);
    virtual bool bExtract(CXFile* pclTo, int64_t n);
    virtual bool bLockFile(uint64_t nOffset, uint64_t nLength) const;
    virtual bool bUnlockFile(uint64_t nOffset, uint64_t nLength) const;
    virtual bool bLock(uint64_t nOffset, uint64_t nLength) const;
    virtual bool bUnlock(uint64_t nOffset, uint64_t nLength) const;
    virtual const wchar_t* pszGetName() const;
    virtual int64_t oGetOffset();
    virtual bool bIsOpen() const;
    virtual CXError* pclGetXError() const;
    virtual void _FreeStream();
    virtual IXStream* __xpclAllocDiskFile();
    virtual CXError* _pclGetXError() const;
    virtual bool bReadLineUNICODE(wchar_t* pszOut, size_t nRoom, int* pbTruncated);
    virtual int32_t veGetAccess() const;
    // Empty virtual functions that do nothing unless overridden. Removing or moving one would
    // shift the virtual table positions of those declared after it, the ones CZTFile adds
    // included.
    virtual void _Reserve1() {}
    virtual void _Reserve2() {}
    virtual void _Reserve3() {}
    virtual void _Reserve4() {}
    virtual void _Reserve5() {}
    virtual void _Reserve6() {}
    virtual void _Reserve7() {}
    virtual void _Reserve8() {}
    virtual void _Reserve9() {}
    virtual void _Reserve10() {}
    virtual void _Reserve11() {}
    virtual void _Reserve12() {}

    // The stream when it came from outside; null when the file made it itself (or has none).
    IXStream* piGetStream() const { return m_bOwnsStream ? nullptr : m_piStream; }
    void SetStream(IXStream* piStream);
    bool bCreateStream();
    bool bSetNameForError(const wchar_t* pszName);
    bool bWriteLine(const char* psz);
    bool bWriteLine(const wchar_t* psz);

protected:
    IXStream* m_piStream = nullptr;
    // Only tells piGetStream who made the stream; it has no say in the release, which happens for
    // both kinds.
    int32_t m_bOwnsStream = 0;
};

class CZTFile : public CXFile {
public:
    enum eFORMAT : int32_t {
        FORMAT_AUCUN = 0,
        FORMAT_ANSI = 1,
        FORMAT_UNICODE = 2,
    };
    struct TryOpen {
        enum EModeOuverture : int32_t {
            DEBUT_FICHIER = 0,  // back to offset 0 after reading the header
            APRES_ENTETE = 1,   // stays after the 20 bytes
        };
    };

#pragma pack(push, 1)
    // Written and read as a raw memory image, so the order, widths and packing of the fields are
    // the file format: the type sits at byte 8, the format at byte 16. Numbers have the byte order
    // of the machine. Another field would change the size that reading demands and break the
    // static_assert.
    struct _stENTETE_FICHIER_TAVRIN {
        uint32_t dwSignature;
        uint32_t dwTailleEntete;
        uint32_t dwTypeFichier;
        uint16_t wReserve;
        uint8_t byVersion;
        uint8_t byCodeProduit;
        uint16_t wFormat;
        uint16_t wDernier;
    };
#pragma pack(pop)
    static_assert(sizeof(_stENTETE_FICHIER_TAVRIN) == 20);

    // Comes to 0x56524E, which a little-endian machine stores as the bytes N, R, V and 0.
    static constexpr uint32_t mg_dwSignatureFichierTavrin = 'N' | 'R' << 8 | 'V' << 16;
    // As a request it accepts types 2, 8, 18, 20 and 258 to 261 when reading; bWriteHeaderEx
    // stores 2 in its place.
    static constexpr uint32_t TYPE_TOUT_PROJET = 0x20001;
    // Shared by all objects and copied into each header written, so it has to be set before the
    // file is created.
    static uint8_t ms_byCodeProduitCourant;

    // With 0 the first header read sets the type, and by default later reads through this object
    // must then match it.
    explicit CZTFile(uint32_t dwTypeFichier = 0) : m_dwTypeFichier(dwTypeFichier) {}

    bool bOpenEx(const wchar_t* pszName, eFORMAT eFormat, IXStream::eACCESS eAccess, IXStream::eSHARE eShare,
                 IXStream::eCREATE eCreate, IXStream::eFLAG eFlag, int bForceHeader);
    using CXFile::bOpen;
    using CXFile::bReopen;
    // The using lines above keep CXFile's overloads visible beside these two; those open the
    // stream without touching a header.
    bool bOpen(const wchar_t* pszName, eFORMAT eFormat, IXStream::eACCESS eAccess, IXStream::eSHARE eShare,
               IXStream::eCREATE eCreate, IXStream::eFLAG eFlag);
    bool bReopen(eFORMAT eFormat, IXStream::eACCESS eAccess, IXStream::eSHARE eShare,
                 IXStream::eCREATE eCreate, IXStream::eFLAG eFlag);
    bool bTryOpen(const wchar_t* pszName, TryOpen::EModeOuverture eMode, IXStream::eSHARE eShare);

    virtual bool bReadHeader(int64_t* pnOffset);
    virtual bool bWriteHeader(int64_t* pnOffset);
    virtual bool bWriteHeaderEx(int64_t* pnOffset, _stENTETE_FICHIER_TAVRIN* pstHeader);
    // Asked only when the requested type is neither 0 nor already matched through
    // TYPE_TOUT_PROJET. An override can let further types in.
    virtual bool _vbAutoriseIdFichier(uint32_t dwId) {
        return dwId == m_dwTypeFichier;
    }
    // Matters only when _vbAutoriseIdFichier accepts more than an exact match: true then makes the
    // type read replace the requested one.
    virtual bool _vbGardeIDFichierDeserialise() {
        return false;
    }
    // The result is also stored in m_dwTypeFichier, so it becomes the type that the next read is
    // checked against.
    virtual uint32_t _vdwGetIDFichierPourSauvegarde() {
        return m_dwTypeFichier;
    }

    uint32_t dwGetTypeFichier() const {
        return m_dwTypeFichier;
    }
    uint32_t dwGetTailleEntete() const {
        return m_dwTailleEntete;
    }
    // The code read from this file's header, unlike ms_byCodeProduitCourant, which goes into
    // headers being written.
    uint8_t byGetCodeProduit() const {
        return m_byCodeProduit;
    }
    int16_t wGetFormat() const {
        return m_wFormat;
    }

    // 1: no header could be read (or the signature differs); 2: header filled. 0: no open.
    static int s_eGetEnteteFichierInconnu(_stENTETE_FICHIER_TAVRIN& stHeader, IXStream* piStream,
                                          const wchar_t* pszName);
    static int s_eGetEnteteFichierInconnu(const wchar_t* pszName, _stENTETE_FICHIER_TAVRIN& stHeader);
    // -1: cannot be opened; 0: no header; else the file-type identifier.
    static int64_t dwIdFichierInconnu(IXStream* piStream, const wchar_t* pszName);
    static int64_t dwIdFichierInconnu(const wchar_t* pszName);
    static uint8_t byGetCodeProduit(const wchar_t* pszName);

    // The toolkit's catalogue of file kinds: this driver knows none of them.
    static bool bIdReconnu(uint32_t) {
        return false;
    }
    static bool s_bIsProjet(uint32_t) {
        return false;
    }
    static bool s_bTypeFenetreToutProduit(uint32_t) {
        return false;
    }
    static bool s_bTypeCompatible(uint32_t dwA, uint32_t dwB) {
        return dwA == dwB;
    }
    static uint32_t s_dwMigreTypeFenetreMobile_AVERIFIER(uint32_t dwId) {
        return dwId;
    }
    static uint32_t s_dwMigreAncienType(uint32_t dwId) {
        return dwId;
    }
    static const wchar_t* s_pszVerNomProduit(uint32_t) {
        return L"";
    }
    static const wchar_t* s_pszGetExtensionObjet(uint32_t) {
        return L"";
    }

private:
    bool _bEtapeEntete(bool bEcrit);
    void _ErreurEntete(unsigned nMessage, const wchar_t* pszDebug, const wchar_t* pszInsert1);

    uint32_t m_dwTypeFichier = 0;
    uint8_t m_byCodeProduit = 0;
    uint8_t m_byVersion = 0;
    uint16_t m_wReserve = 0;
    uint32_t m_dwTailleEntete = 0;
    // Holds an eFORMAT value cut to the 16 bits the header has for it.
    int16_t m_wFormat = 0;
    uint16_t m_wDernier = 0;
};
