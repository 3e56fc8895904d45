/*
 * Passes file operations on to a reference-counted stream and, for files with a header, checks or
 * writes that header as part of opening. CXFile holds one reference to its stream and creates a
 * disk stream when an open or an error name needs one. CZTFile opens through CXFile, decides from
 * the creation mode and the outcome whether to write or read the header, and leaves the position
 * where the contents begin. The static functions at the end look at a header without a CZTFile
 * object.
 */
#include "utilities/xfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "toolkit/error_table.h"
#include "toolkit/xerror.h"
#include "utilities/disk_file.h"

// --- CXFile --------------------------------------------------------------------------------------

CXFile::CXFile(IXStream* piStream) {
    SetStream(piStream);
}

CXFile::~CXFile() {
    _FreeStream();
}

// Gives back the one reference held and clears both fields, so a second call, or the destructor
// after it, finds no stream left to release.
void CXFile::_FreeStream() {
    CZTUnknown::_Release(m_piStream);
    m_piStream = nullptr;
    m_bOwnsStream = 0;
}

void CXFile::SetStream(IXStream* piStream) {
    // This also clears m_bOwnsStream, so a stream given here counts as coming from outside unless
    // bCreateStream marks it afterwards.
    _FreeStream();
    m_piStream = piStream;
    CZTUnknown::_AddRef(m_piStream);
}

// A derived class can override this to have bCreateStream use another kind of stream.
IXStream* CXFile::__xpclAllocDiskFile() {
    return new CDiskFile();
}

bool CXFile::bCreateStream() {
    SetStream(__xpclAllocDiskFile());
    // Has to follow SetStream, which resets the flag to 0; otherwise piGetStream would hand out
    // the stream this object made.
    m_bOwnsStream = 1;
    return m_piStream != nullptr;
}

bool CXFile::bOpen(const wchar_t* pszName, IXStream::eACCESS eAccess, IXStream::eSHARE eShare,
                   IXStream::eCREATE eCreate, IXStream::eFLAG eFlag, int* pbCreated) {
    if (m_piStream == nullptr && !bCreateStream()) return false;
    return m_piStream->bOpen(pszName, eAccess, eShare, eCreate, eFlag, pbCreated);
}

bool CXFile::bSetNameForError(const wchar_t* pszName) {
    if (m_piStream == nullptr && !bCreateStream()) return false;
    return m_piStream->vbSetNameForError(pszName);
}

void CXFile::Close() {
    if (m_piStream) m_piStream->Close();
}

const wchar_t* CXFile::pszGetName() const {
    return m_piStream ? m_piStream->pszGetName() : nullptr;
}

bool CXFile::bIsOpen() const {
    return m_piStream != nullptr && m_piStream->bIsOpen();
}

CXError* CXFile::pclGetXError() const {
    return m_piStream ? m_piStream->pclGetXError() : nullptr;
}

int32_t CXFile::veGetAccess() const {
    return m_piStream ? m_piStream->veGetAccess() : -1;
}

// From here to _pclGetXError the calls need a stream: unlike bOpen, none of them creates one, and
// the pointer is used unchecked.
bool CXFile::bReopen(IXStream::eACCESS eAccess, IXStream::eSHARE eShare, IXStream::eCREATE eCreate,
                     IXStream::eFLAG eFlag) {
    return m_piStream->bReopen(eAccess, eShare, eCreate, eFlag);
}

bool CXFile::bWrite(int64_t nOffset, const void* p, unsigned n, unsigned* pnDone) {
    return m_piStream->bWrite(nOffset, p, n, pnDone);
}

bool CXFile::bRead(int64_t nOffset, void* p, unsigned n, unsigned* pnDone) {
    return m_piStream->bRead(nOffset, p, n, pnDone);
}

bool CXFile::bWrite(const void* p, unsigned n, unsigned* pnDone) {
    return m_piStream->bWrite(p, n, pnDone);
}

bool CXFile::bRead(void* p, unsigned n, unsigned* pnDone) {
    return m_piStream->bRead(p, n, pnDone);
}

bool CXFile::bSeek(int64_t nOffset, IXStream::eSEEK eOrigin) {
    return m_piStream->bSeek(nOffset, eOrigin);
}

int64_t CXFile::oGetSize() {
    return m_piStream->oGetSize();
}

int64_t CXFile::oGetSizeFast() {
    return m_piStream->oGetSizeFast();
}

bool CXFile::bFlush() {
    return m_piStream->bFlush();
}

bool CXFile::bSetSize(int64_t nSize, IXStream::eGROW eMode) {
    return m_piStream->bSetSize(nSize, eMode);
}

bool CXFile::bIncreaseSize(int64_t n) {
    return m_piStream->bIncreaseSize(n);
}

bool CXFile::bWriteString(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    const bool b = bWriteStringList(pszFormat, args);
    va_end(args);
    return b;
}

bool CXFile::bWriteStringList(const char* pszFormat, va_list args) {
    return m_piStream->bWriteStringList(pszFormat, args);
}

bool CXFile::bWriteString(const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    const bool b = bWriteStringList(pszFormat, args);
    va_end(args);
    return b;
}

bool CXFile::bWriteStringList(const wchar_t* pszFormat, va_list args) {
    return m_piStream->bWriteStringList(pszFormat, args);
}

bool CXFile::bReadLine(char* pszOut, size_t nRoom, int* pbTruncated, unsigned nFlags) {
    return m_piStream->bReadLine(pszOut, nRoom, pbTruncated, nFlags);
}

bool CXFile::bReadLine(wchar_t* pszOut, size_t nRoom, int* pbTruncated, unsigned nFlags) {
    return m_piStream->bReadLine(pszOut, nRoom, pbTruncated, nFlags);
}

bool CXFile::bReadLineUNICODE(wchar_t* pszOut, size_t nRoom, int* pbTruncated) {
    return m_piStream->bReadLine(pszOut, nRoom, pbTruncated, 0);
}

bool CXFile::bLockFile(uint64_t nOffset, uint64_t nLength) const {
    return m_piStream->bLockFile(nOffset, nLength);
}

bool CXFile::bUnlockFile(uint64_t nOffset, uint64_t nLength) const {
    return m_piStream->bUnlockFile(nOffset, nLength);
}

bool CXFile::bLock(uint64_t nOffset, uint64_t nLength) const {
    return m_piStream->bLock(nOffset, nLength);
}

bool CXFile::bUnlock(uint64_t nOffset, uint64_t nLength) const {
    return m_piStream->bUnlock(nOffset, nLength);
}

int64_t CXFile::oGetOffset() {
    return m_piStream->oGetOffset();
}

CXError* CXFile::_pclGetXError() const {
    return m_piStream->_pclGetXError();
}

// Writes the text without its terminating zero, then the line end as a second write. A null
// pointer counts as an empty text. If only the second write fails, the text has already been
// written.
bool CXFile::bWriteLine(const char* psz) {
    const size_t n = psz ? strlen(psz) : 0;
    return bWrite(psz, static_cast<unsigned>(n), nullptr) && bWrite("\r\n", 2, nullptr);
}

bool CXFile::bWriteLine(const wchar_t* psz) {
    const size_t n = psz ? wcslen(psz) : 0;
    // The byte count depends on the platform: with a 4-byte wchar_t, L"ab" takes 8 bytes and the
    // line end another 8.
    return bWrite(psz, static_cast<unsigned>(n * sizeof(wchar_t)), nullptr) &&
           bWrite(L"\r\n", static_cast<unsigned>(2 * sizeof(wchar_t)), nullptr);
}

// Copies n bytes from the current position to that of pclTo, in blocks of 64 KB. A negative n
// means everything from here to the end. A source that ends early still gives true, so the result
// tells of failed calls, not of the number of bytes copied.
bool CXFile::bExtract(CXFile* pclTo, int64_t n) {
    if (pclTo == nullptr) return false;
    if (n < 0) {
        const int64_t nTaille = oGetSize();
        if (nTaille < 0) return false;
        n = nTaille - oGetOffset();
    }
    if (n <= 0) return true;
    constexpr unsigned knBloc = 0x10000;
    unsigned char* pby = static_cast<unsigned char*>(malloc(knBloc));
    if (pby == nullptr) return false;
    bool bOk = true;
    while (n > 0) {
        unsigned nLus = 0;
        if (!bRead(pby, knBloc, &nLus)) {
            bOk = false;
            break;
        }
        unsigned nGarde = nLus;
        // The read asks for a full block even when less is wanted, so the surplus is given back by
        // seeking. For n = 100000 the second read may bring 65536 bytes when 34464 are wanted: the
        // seek goes back 31072, just after the last byte copied.
        if (static_cast<int64_t>(nLus) > n) {
            if (!bSeek(-(static_cast<int64_t>(nLus) - n), IXStream::SEEK_COURANT)) {
                bOk = false;
                break;
            }
            nGarde = static_cast<unsigned>(n);
        }
        if (nGarde > 0 && !pclTo->bWrite(pby, nGarde, nullptr)) {
            bOk = false;
            break;
        }
        n -= nGarde;
        // A short block is taken as the end of the source.
        if (nLus < knBloc) break;
    }
    free(pby);
    return bOk;
}

// --- CZTFile -------------------------------------------------------------------------------------

uint8_t CZTFile::ms_byCodeProduitCourant = 0;

// Records a fatal error in the stream's error object. When pszInsert1 is given, it goes into the
// message ahead of the file name. Without an error object, the caller's false result is the only
// sign.
void CZTFile::_ErreurEntete(unsigned nMessage, const wchar_t* pszDebug, const wchar_t* pszInsert1) {
    CXError* pcl = pclGetXError();
    if (pcl == nullptr) return;
    const wchar_t* pszNom = pszGetName() ? pszGetName() : L"";
    pcl->RAZ();
    pcl->SetErrorLevel(CXError::EL_FATAL);
    pcl->InitModInfo(&gstMyModuleInfo39, 0);
    pcl->SetSystemErrorParam(0u);
    pcl->AddDebugMessagePrintf(L"%ls", pszDebug);
    if (pszInsert1)
        pcl->AddUserMessageFirst(&gstMyModuleInfo39, nMessage, pszInsert1, pszNom);
    else
        pcl->AddUserMessageFirst(&gstMyModuleInfo39, nMessage, pszNom);
    pcl->AddInfo(CXError::EIT_SRCFILE, pszNom);
}

bool CZTFile::bWriteHeader(int64_t* pnOffset) {
    _stENTETE_FICHIER_TAVRIN st;
    return bWriteHeaderEx(pnOffset, &st);
}

// Writes a fresh header at *pnOffset, which moves past it only when all 20 bytes are written. The
// members take the new type and size before the write starts, so they have changed even after a
// failure.
bool CZTFile::bWriteHeaderEx(int64_t* pnOffset, _stENTETE_FICHIER_TAVRIN* pstHeader) {
    if (pnOffset == nullptr || pstHeader == nullptr) return false;
    uint32_t dwType = _vdwGetIDFichierPourSauvegarde();
    // TYPE_TOUT_PROJET is a request that matches several types, so the file gets one of them
    // instead.
    if (dwType == TYPE_TOUT_PROJET) dwType = 2;
    m_dwTypeFichier = dwType;
    m_dwTailleEntete = sizeof(_stENTETE_FICHIER_TAVRIN);
    m_wDernier = 0;
    *pstHeader = {mg_dwSignatureFichierTavrin,
                  m_dwTailleEntete,
                  dwType,
                  0,
                  24,
                  ms_byCodeProduitCourant,
                  static_cast<uint16_t>(m_wFormat),
                  0};
    if (!bSeek(*pnOffset, IXStream::SEEK_DEBUT)) return false;
    unsigned nEcrits = 0;
    if (!bWrite(pstHeader, sizeof(*pstHeader), &nEcrits)) return false;
    if (nEcrits < sizeof(*pstHeader)) {
        wchar_t sz[96];
        swprintf(sz, 96, L"##(IXStream)-A ecrire=<%u>, ecrit=<%u>##", 20u, nEcrits);
        _ErreurEntete(28009, sz, nullptr);
        return false;
    }
    *pnOffset += sizeof(*pstHeader);
    return true;
}

// Checks signature, type and size in that order. The fields are copied before the last two checks,
// so after a failure there the object holds values of the refused file. *pnOffset moves only on
// success, while the stream itself stands 20 bytes past the old offset.
bool CZTFile::bReadHeader(int64_t* pnOffset) {
    if (pnOffset == nullptr) return false;
    if (!bSeek(*pnOffset, IXStream::SEEK_DEBUT)) return false;
    _stENTETE_FICHIER_TAVRIN st = {};
    unsigned nLus = 0;
    if (!bRead(&st, sizeof(st), &nLus)) return false;
    if (nLus < sizeof(st) || st.dwSignature != mg_dwSignatureFichierTavrin) {
        wchar_t sz[96];
        swprintf(sz, 96, L"##(CZTFile)-Signature geree=<%u>, signature lue=<%u>##",
                 mg_dwSignatureFichierTavrin, nLus < sizeof(st) ? 0u : st.dwSignature);
        _ErreurEntete(28555, sz, L"24.0");
        return false;
    }
    m_byCodeProduit = st.byCodeProduit;
    m_wFormat = static_cast<int16_t>(st.wFormat);
    m_byVersion = st.byVersion;
    m_wReserve = st.wReserve;
    m_wDernier = st.wDernier;
    m_dwTailleEntete = st.dwTailleEntete;
    const uint32_t dwLu = st.dwTypeFichier;
    if (m_dwTypeFichier == 0) {
        // Type 0 accepts any file, and the object takes over the type it finds.
        m_dwTypeFichier = dwLu;
    } else if (m_dwTypeFichier == TYPE_TOUT_PROJET &&
               (dwLu == 2 || dwLu == 8 || dwLu == 18 || dwLu == 20 || (dwLu >= 258 && dwLu <= 261))) {
        // The request for any project narrows to the type found: reading 259 turns 0x20001 into
        // 259.
        m_dwTypeFichier = dwLu;
    } else if (!_vbAutoriseIdFichier(dwLu)) {
        wchar_t sz[96];
        swprintf(sz, 96, L"##(CZTFile)-Type demande=<%u>, type lu=<%u>##", m_dwTypeFichier, dwLu);
        _ErreurEntete(28259, sz, nullptr);
        return false;
    } else if (_vbGardeIDFichierDeserialise()) {
        // An override may accept several types, but the type read replaces the requested one only
        // when this second hook agrees.
        m_dwTypeFichier = dwLu;
    }
    // A larger size is accepted: with 32, *pnOffset advances by 32, and the seek in _bEtapeEntete
    // skips the 12 bytes unknown here.
    if (st.dwTailleEntete < sizeof(st)) {
        wchar_t sz[96];
        swprintf(sz, 96, L"##(CZTFile)-Taille entete attendue=<%u>, Taille entete lue=<%u>##", 20u,
                 st.dwTailleEntete);
        _ErreurEntete(28011, sz, nullptr);
        return false;
    }
    *pnOffset += st.dwTailleEntete;
    return true;
}

// The header step shared by opening and reopening. Both directions end at the first content byte:
// a write stops there by itself, a read needs the extra seek. A failure closes the stream, so the
// caller is not left with an open file whose header was refused.
bool CZTFile::_bEtapeEntete(bool bEcrit) {
    int64_t nOffset = 0;
    // A longer header than this one knows: the contents start after the size the header gives.
    const bool bOk =
        bEcrit ? bWriteHeader(&nOffset) : bReadHeader(&nOffset) && bSeek(nOffset, IXStream::SEEK_DEBUT);
    if (!bOk) Close();
    return bOk;
}

bool CZTFile::bOpenEx(const wchar_t* pszName, eFORMAT eFormat, IXStream::eACCESS eAccess,
                      IXStream::eSHARE eShare, IXStream::eCREATE eCreate, IXStream::eFLAG eFlag,
                      int bForceHeader) {
    int bCree = 0;
    if (!CXFile::bOpen(pszName, eAccess, eShare, eCreate, eFlag, &bCree)) return false;
    // Kept at once, before a later call can change errno.
    const int nErrno = errno;
    // With CREATE_SI_ABSENT the header is read only if bCree is 0 and errno is EEXIST; other
    // outcomes count as a new file. A non-zero bForceHeader writes one whatever the mode, over the
    // start of an existing file.
    const bool bEcrit = eCreate == IXStream::CREATE_ECRASE ||
                        (eCreate == IXStream::CREATE_SI_ABSENT && (bCree || nErrno != EEXIST)) ||
                        bForceHeader;
    // eFormat matters only for a header to be written; when reading, the file's own format
    // replaces m_wFormat.
    if (bEcrit) m_wFormat = static_cast<int16_t>(eFormat);
    return _bEtapeEntete(bEcrit);
}

bool CZTFile::bOpen(const wchar_t* pszName, eFORMAT eFormat, IXStream::eACCESS eAccess,
                    IXStream::eSHARE eShare, IXStream::eCREATE eCreate, IXStream::eFLAG eFlag) {
    return bOpenEx(pszName, eFormat, eAccess, eShare, eCreate, eFlag, 0);
}

bool CZTFile::bReopen(eFORMAT eFormat, IXStream::eACCESS eAccess, IXStream::eSHARE eShare,
                      IXStream::eCREATE eCreate, IXStream::eFLAG eFlag) {
    if (!CXFile::bReopen(eAccess, eShare, eCreate, eFlag)) return false;
    const int nErrno = errno;
    // The reopen call reports no creation flag, so errno alone tells an existing file from a new
    // one.
    const bool bEcrit =
        eCreate == IXStream::CREATE_ECRASE || (eCreate == IXStream::CREATE_SI_ABSENT && nErrno != EEXIST);
    if (bEcrit) m_wFormat = static_cast<int16_t>(eFormat);
    return _bEtapeEntete(bEcrit);
}

// Opens an existing file for reading whether or not it has a header, and does not compare the type
// with the one asked for. A file without a valid header still gives true, with type 0 and the
// position at 0; the other header fields then keep their old values.
bool CZTFile::bTryOpen(const wchar_t* pszName, TryOpen::EModeOuverture eMode, IXStream::eSHARE eShare) {
    if (!CXFile::bOpen(pszName, IXStream::ACCESS_LECTURE, eShare, IXStream::CREATE_EXISTANT,
                       IXStream::FLAG_AUCUN, nullptr))
        return false;
    _stENTETE_FICHIER_TAVRIN st = {};
    unsigned nLus = 0;
    if (!bRead(&st, sizeof(st), &nLus)) return false;
    if (nLus == sizeof(st) && st.dwSignature == mg_dwSignatureFichierTavrin &&
        st.dwTailleEntete >= sizeof(st)) {
        // In the other mode the position stays at 20 even if m_dwTailleEntete is larger, so a
        // longer header has a part still unread.
        if (eMode == TryOpen::DEBUT_FICHIER && !bSeek(0, IXStream::SEEK_DEBUT)) return false;
        m_dwTypeFichier = st.dwTypeFichier;
        m_dwTailleEntete = st.dwTailleEntete;
        m_byCodeProduit = st.byCodeProduit;
        m_byVersion = st.byVersion;
        m_wReserve = st.wReserve;
        m_wFormat = static_cast<int16_t>(st.wFormat);
        m_wDernier = st.wDernier;
        return true;
    }
    if (!bSeek(0, IXStream::SEEK_DEBUT)) return false;
    m_dwTypeFichier = 0;
    return true;
}

// A null pszName means that piStream is already open. The stream is not closed here, which leaves
// that to the caller.
int CZTFile::s_eGetEnteteFichierInconnu(_stENTETE_FICHIER_TAVRIN& stHeader, IXStream* piStream,
                                        const wchar_t* pszName) {
    if (piStream == nullptr) return 0;
    if (pszName != nullptr && !piStream->bOpen(pszName, IXStream::ACCESS_LECTURE, IXStream::SHARE_AUCUN,
                                               IXStream::CREATE_EXISTANT, IXStream::FLAG_AUCUN, nullptr))
        return 0;
    if (!piStream->bRead(0, &stHeader, sizeof(stHeader), nullptr) ||
        stHeader.dwSignature != mg_dwSignatureFichierTavrin)
        return 1;
    return 2;
}

int CZTFile::s_eGetEnteteFichierInconnu(const wchar_t* pszName, _stENTETE_FICHIER_TAVRIN& stHeader) {
    CDiskFile* pcl = new CDiskFile();
    pcl->dwAddRef();
    const int n = s_eGetEnteteFichierInconnu(stHeader, pcl, pszName);
    pcl->dwRelease();
    return n;
}

// The 64-bit result keeps -1 apart from the type 0xFFFFFFFF. A header whose type is 0 answers 0 as
// well, like a file with no header.
int64_t CZTFile::dwIdFichierInconnu(IXStream* piStream, const wchar_t* pszName) {
    _stENTETE_FICHIER_TAVRIN st = {};
    const int n = s_eGetEnteteFichierInconnu(st, piStream, pszName);
    if (n == 0) return -1;
    if (n == 1) return 0;
    return st.dwTypeFichier;
}

int64_t CZTFile::dwIdFichierInconnu(const wchar_t* pszName) {
    _stENTETE_FICHIER_TAVRIN st = {};
    const int n = s_eGetEnteteFichierInconnu(pszName, st);
    if (n == 0) return -1;
    if (n == 1) return 0;
    return st.dwTypeFichier;
}

// 0 stands for a missing file, one that cannot be opened, one without a header, and a header that
// itself holds 0.
uint8_t CZTFile::byGetCodeProduit(const wchar_t* pszName) {
    if (!CDiskFile::bExist(pszName, nullptr)) return 0;
    _stENTETE_FICHIER_TAVRIN st = {};
    if (s_eGetEnteteFichierInconnu(pszName, st) != 2) return 0;
    return st.byCodeProduit;
}
