// The byte stream of CDiskFile over a POSIX descriptor. The stream keeps the position itself and
// never asks the system for it.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "toolkit/error_table.h"
#include "toolkit/utf8_work_text.h"
#include "toolkit/win32_time.h"
#include "toolkit/xerror.h"
#include "utilities/disk_file.h"
#include "values/xtime.h"

namespace {

// Gives a file path the operations of a byte stream: open, transfer, seek, resize, copy, lock and
// read or set its times. bOpen fills the path, the descriptor and the access flags, and the later
// calls work from these. Transfers and seeks keep m_nPosition equal to the descriptor's own
// offset, and the size and copy methods are built on that. Failures of opening, transfers and
// seeks pass through _Erreur, which fills m_pclError and leaves the system code in errno, while
// bLock, bLockShare and bUnlock report through errno alone.
constexpr unsigned knMsgOuvreOuCree = 28002;
constexpr unsigned knMsgLecture = 28003;
constexpr unsigned knMsgTaille = 28004;
constexpr unsigned knMsgPosition = 28005;
constexpr unsigned knMsgEcriture = 28008;
constexpr unsigned knMsgCache = 28001;
constexpr unsigned knMsgOuvre = 28139;
constexpr unsigned knMsgCree = 28140;
constexpr unsigned knMsgBloque = 28145;
constexpr unsigned knMsgDebloque = 28146;

// bOpen compares the whole flag value with this, not one bit of it, so combining it with another
// flag gives an ordinary file open.
constexpr int knOuvreRepertoire = 0x10000;
// Size in bytes of one read in bExtract. A read that returns less than this is taken there as the
// end of the source.
constexpr size_t knBlocCopie = 0x10000;

// True only for an existing directory. stat follows symbolic links, so a link to a directory
// counts too. A name with no UTF-8 form gives false.
bool __bEstRepertoire(const wchar_t* pszChemin) {
    struct stat st;
    const CUTF8Name clNom(pszChemin);
    return clNom.psz() && stat(clNom.psz(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

CDiskFile::CDiskFile() = default;

// Moves by swapping: the source receives this new object's initial members, then is closed and its
// two heap blocks are freed. The pointers are set to null because the source's destructor frees
// them again.
CDiskFile::CDiskFile(moveable_t<CDiskFile>& clFrom) {
    _Echange(clFrom.get());
    clFrom.get().Close();
    free(clFrom.get().m_pbyBuffer);
    clFrom.get().m_pbyBuffer = nullptr;
    free(clFrom.get().m_pszNomErreur);
    clFrom.get().m_pszNomErreur = nullptr;
}

CDiskFile& CDiskFile::operator=(moveable_t<CDiskFile>& clFrom) {
    // Without this test, moving an object onto itself would swap nothing and then close its own
    // descriptor and free its own buffers.
    if (&clFrom.get() == this) return *this;
    _Echange(clFrom.get());
    // The source now holds what this object held: it is closed and emptied.
    clFrom.get().Close();
    free(clFrom.get().m_pbyBuffer);
    clFrom.get().m_pbyBuffer = nullptr;
    free(clFrom.get().m_pszNomErreur);
    clFrom.get().m_pszNomErreur = nullptr;
    return *this;
}

// Exchanges the members, including ownership of the descriptor and of both heap blocks, so nothing
// is duplicated or closed here. A new member that owns something must be added to this list, or a
// move would leave it behind.
void CDiskFile::_Echange(CDiskFile& cl) {
    const CFSPath clChemin(m_clChemin);
    m_clChemin = cl.m_clChemin;
    cl.m_clChemin = clChemin;
    std::swap(m_nDescripteur, cl.m_nDescripteur);
    std::swap(m_nPosition, cl.m_nPosition);
    std::swap(m_pbyBuffer, cl.m_pbyBuffer);
    std::swap(m_qwReserve, cl.m_qwReserve);
    std::swap(m_nAcces, cl.m_nAcces);
    std::swap(m_pszNomErreur, cl.m_pszNomErreur);
    std::swap(m_pclError, cl.m_pclError);
}

CDiskFile::~CDiskFile() {
    if (m_nDescripteur != -1) close(m_nDescripteur);
    free(m_pbyBuffer);
    free(m_pszNomErreur);
}

const wchar_t* CDiskFile::pszGetName() const {
    return m_clChemin.pszGet();
}

// Name shown in error reports: the one set by vbSetNameForError if there is one, otherwise the
// path.
const wchar_t* CDiskFile::_pszNomErreur() const {
    return m_pszNomErreur ? m_pszNomErreur : m_clChemin.pszGet();
}

// Keeps its own copy of the name, so the caller may release his. Null goes back to the path. The
// former name is already gone when the allocation fails, so errors then show the path as well.
// Close also drops the name.
bool CDiskFile::vbSetNameForError(const wchar_t* pszName) {
    free(m_pszNomErreur);
    m_pszNomErreur = nullptr;
    if (pszName == nullptr) return true;
    const size_t n = wcslen(pszName) + 1;
    m_pszNomErreur = static_cast<wchar_t*>(malloc(n * sizeof(wchar_t)));
    if (m_pszNomErreur == nullptr) return false;
    wmemcpy(m_pszNomErreur, pszName, n);
    return true;
}

// Resets the level only; the full RAZ waits for the next _Erreur. m_pclError must point to an
// error object before any method that calls this.
void CDiskFile::_Efface() const {
    m_pclError->SetErrorLevel(CXError::EL_NOERROR);
}

// Rebuilds the error object from scratch, so information added by a caller must come after this
// call. Null debug strings are skipped. With nMessage at 0 no user message and no file name are
// added, which lets bOpen and _ErreurVerrou supply their own.
void CDiskFile::_Erreur(unsigned nSysteme, unsigned nMessage, const wchar_t* pszDebug1,
                        const wchar_t* pszDebug2, const wchar_t* pszDebug3) const {
    CXError* pcl = m_pclError;
    pcl->RAZ();
    pcl->SetErrorLevel(CXError::EL_FATAL);
    pcl->InitModInfo(&gstMyModuleInfo39, 0);
    pcl->SetSystemErrorParam(nSysteme);
    pcl->AddDebugMessagePrintf(L"##(IXStream)-Handle=<%p>##",
                               reinterpret_cast<void*>(static_cast<intptr_t>(m_nDescripteur)));
    for (const wchar_t* psz : {pszDebug1, pszDebug2, pszDebug3})
        if (psz) pcl->AddDebugMessagePrintf(L"%ls", psz);
    if (nMessage != 0) {
        pcl->AddUserMessageFirst(&gstMyModuleInfo39, nMessage, _pszNomErreur());
        pcl->AddInfo(CXError::EIT_SRCFILE, _pszNomErreur());
    }
    // The calls above may change errno, so it is put back last for callers that test it instead of
    // the error object.
    errno = static_cast<int>(nSysteme);
}

// --- Opening and closing -----------------------------------------------------------------------

bool CDiskFile::bOpen(const wchar_t* pszName, eACCESS eAccess, eSHARE eShare, eCREATE eCreate, eFLAG eFlag,
                      int* pbCreated) {
    // Works on a copy because the caller's text is const and backslashes must become slashes for
    // the system.
    std::wstring sNom(pszName ? pszName : L"");
    for (auto& c : sNom)
        if (c == L'\\') c = L'/';
    _Efface();
    if (pbCreated) *pbCreated = 0;
    // An empty or null name keeps the path already stored. bReopen passes the stored pointer
    // itself, and the comparison of addresses avoids assigning the path from its own text.
    if (!sNom.empty() && pszName != m_clChemin.pszGet()) m_clChemin.AssignAbsolutePath(sNom.c_str());

    const CUTF8Name clNom(m_clChemin.pszGet());
    bool bRepertoire = false;
    int nAcces;
    if (eFlag == knOuvreRepertoire && __bEstRepertoire(m_clChemin.pszGet())) {
        nAcces = O_DIRECTORY;
        bRepertoire = true;
    } else {
        // O_NONBLOCK keeps the open from waiting on special files such as a FIFO with no peer.
        nAcces = (eAccess == ACCESS_DEFAUT ? O_RDONLY : static_cast<int>(eAccess)) | O_NONBLOCK;
        if (eFlag & FLAG_SYNCHRONE) nAcces |= O_DSYNC;
    }
    int nDescripteur = -1;
    if (clNom.psz() == nullptr || m_clChemin.bIsEmpty()) {
        // No system call has run on this branch, so errno is set by hand for the common failure
        // path below.
        errno = m_clChemin.bIsEmpty() ? ENOENT : EINVAL;
    } else if (eCreate == CREATE_SI_ABSENT) {
        m_nAcces = nAcces;
        // Opens without O_CREAT first, since a single open with O_CREAT would not tell whether the
        // file was there. Only the second open can set *pbCreated to 1.
        nDescripteur = open(clNom.psz(), nAcces | O_CLOEXEC, 0666);
        if (nDescripteur == -1) {
            m_nAcces = nAcces | O_CREAT;
            nDescripteur = open(clNom.psz(), nAcces | O_CREAT | O_CLOEXEC, 0666);
            if (nDescripteur != -1 && pbCreated) *pbCreated = 1;
        } else {
            // Callers read errno to learn that the file was already there.
            errno = EEXIST;
        }
    } else {
        m_nAcces = static_cast<int>(eCreate) | nAcces;
        nDescripteur = open(clNom.psz(), m_nAcces | O_CLOEXEC, 0666);
    }

    if (nDescripteur != -1 && !bRepertoire) {
        // A successful fcntl need not preserve errno, and the EEXIST set above must reach the
        // caller.
        const int nErrno = errno;
        struct flock stVerrou = {};
        // The sharing mode becomes a lock on the whole file: l_start and l_len stay 0, and a
        // length of 0 runs to the end however far the file grows. These locks belong to the
        // process, so two streams of one process do not exclude each other, and closing either
        // descriptor on the file releases them.
        stVerrou.l_type = eShare == SHARE_LECTURE ? F_RDLCK : eShare == SHARE_EXCLUSIF ? F_WRLCK : F_UNLCK;
        stVerrou.l_whence = SEEK_SET;
        // F_SETLK does not wait. A failure of this call, whatever its errno, is reported as
        // ERREUR_PARTAGE, the code on which bOpenReessais tries again.
        if (fcntl(nDescripteur, F_SETLK, &stVerrou) == -1) {
            close(nDescripteur);
            nDescripteur = -1;
            errno = static_cast<int>(ERREUR_PARTAGE);
        } else {
            errno = nErrno;
        }
    }
    if (nDescripteur == -1) {
        // Taken before anything else can change errno.
        const unsigned nSysteme = static_cast<unsigned>(errno);
        m_nDescripteur = -1;
        m_nAcces = -1;
        const unsigned nMessage = eCreate == CREATE_SI_ABSENT  ? knMsgOuvreOuCree
                                  : eCreate == CREATE_ECRASE   ? knMsgCree
                                  : eCreate == CREATE_EXISTANT ? knMsgOuvre
                                                               : 0;
        _Erreur(nSysteme, nMessage);
        // _Erreur names the file only along with a message, so the other creation modes add it
        // here.
        if (nMessage == 0) m_pclError->AddInfo(CXError::EIT_SRCFILE, _pszNomErreur());
        return false;
    }
    m_nDescripteur = nDescripteur;
    if (bRepertoire) m_nAcces = O_DIRECTORY;
    // Set for CREATE_ECRASE without testing whether a file was there before.
    if (eCreate == CREATE_ECRASE && pbCreated) *pbCreated = 1;
    m_nPosition = 0;
    return true;
}

// Repeats bOpen only while it fails with a sharing violation; other errors end the loop at once.
// nCount is a number of attempts when bCountMode is set, otherwise a time limit in milliseconds.
bool CDiskFile::bOpenReessais(const wchar_t* pszName, int bCountMode, unsigned nCount, eACCESS eAccess,
                              eSHARE eShare, eCREATE eCreate, eFLAG eFlag, int* pbCreated) {
    // A write lock needs a descriptor open for writing, so with read access SHARE_EXCLUSIF would
    // fail at each attempt and look like a sharing violation.
    if (eAccess == ACCESS_LECTURE) eAccess = ACCESS_LECTURE_ECRITURE;
    // The copy keeps the name valid across attempts even if pszName points into m_clChemin, which
    // bOpen reassigns.
    const std::wstring sNom(pszName ? pszName : L"");
    const uint64_t nDebut = GetTickCount64();
    for (unsigned nEssai = 1;; nEssai++) {
        if (bOpen(sNom.c_str(), eAccess, eShare, eCreate, eFlag, pbCreated)) return true;
        if (m_pclError->dwGetSystemErrorCode() != ERREUR_PARTAGE) return false;
        if (bCountMode) {
            // Zero attempts would be no open at all: one attempt is the least.
            if (nEssai >= nCount) return false;
            sched_yield();
        } else {
            const uint64_t nMaintenant = GetTickCount64();
            // The limit is tested after a failed attempt. With nCount at 250 and quick opens,
            // attempts fall near 0, 100, 200 and 300 ms, and the last one ends the loop since 300
            // > 250. The first comparison guards the unsigned subtraction against wrapping.
            if (nMaintenant < nDebut || nMaintenant - nDebut > nCount) return false;
            usleep(100 * 1000);
        }
    }
}

// Does nothing on a closed stream, so it can be called twice. The path is kept: bReopen opens it
// again, and bExtract still needs it to delete a failed copy.
void CDiskFile::Close() {
    if (m_nDescripteur == -1) return;
    if (close(m_nDescripteur) != 0) return;
    m_nDescripteur = -1;
    m_nPosition = 0;
    m_nAcces = -1;
    free(m_pszNomErreur);
    m_pszNomErreur = nullptr;
}

bool CDiskFile::bReopen(eACCESS eAccess, eSHARE eShare, eCREATE eCreate, eFLAG eFlag) {
    Close();
    return bOpen(m_clChemin.pszGet(), eAccess, eShare, eCreate, eFlag, nullptr);
}

// --- Reading and writing -----------------------------------------------------------------------

bool CDiskFile::bRead(void* p, unsigned n, unsigned* pnDone) {
    _Efface();
    const int64_t nAvant = m_nPosition;
    const ssize_t nLus = m_nDescripteur == -1 ? (errno = EBADF, -1) : read(m_nDescripteur, p, n);
    if (nLus > 0) m_nPosition += nLus;
    if (pnDone) *pnDone = nLus > 0 ? static_cast<unsigned>(nLus) : 0;
    if (nLus >= 0 && (pnDone != nullptr || static_cast<unsigned>(nLus) == n)) return true;
    // A read that is merely too short has no system error, so it is reported with code 0 rather
    // than a stale errno.
    const unsigned nSysteme = nLus < 0 ? static_cast<unsigned>(errno) : 0;
    wchar_t szExact[48], szCompte[80], szOffset[64];
    swprintf(szExact, 48, L"##(IXStream)-bExact=<%d>##", pnDone == nullptr ? 1 : 0);
    swprintf(szCompte, 80, L"##(IXStream)-A lire=<%u>, lu=<%u>##", n,
             nLus > 0 ? static_cast<unsigned>(nLus) : 0u);
    swprintf(szOffset, 64, L"##(IXStream)-Offset=<%llu>##", static_cast<unsigned long long>(nAvant));
    _Erreur(nSysteme, knMsgLecture, szExact, szCompte, szOffset);
    return false;
}

// Unlike bRead, a partial write fails even when pnDone is given; the count and the position still
// reflect the bytes written. Writing 0 bytes succeeds before the descriptor is looked at.
bool CDiskFile::bWrite(const void* p, unsigned n, unsigned* pnDone) {
    _Efface();
    if (pnDone) *pnDone = 0;
    if (n == 0) return true;
    const ssize_t nEcrits = m_nDescripteur == -1 ? (errno = EBADF, -1) : write(m_nDescripteur, p, n);
    if (nEcrits > 0) m_nPosition += nEcrits;
    if (pnDone) *pnDone = nEcrits > 0 ? static_cast<unsigned>(nEcrits) : 0;
    if (nEcrits >= 0 && static_cast<unsigned>(nEcrits) == n) return true;
    // A short write without a system error is a full disk.
    const unsigned nSysteme = nEcrits < 0 ? static_cast<unsigned>(errno) : ENOSPC;
    wchar_t szAcces[48];
    swprintf(szAcces, 48, L"##(IXStream)-Access=<%x>##", static_cast<unsigned>(m_nAcces));
    _Erreur(nSysteme, knMsgEcriture, szAcces);
    return false;
}

bool CDiskFile::bWrite(int64_t nOffset, const void* p, unsigned n, unsigned* pnDone) {
    // The seek is skipped when the stream is already there, which is right only while m_nPosition
    // matches the descriptor's offset. Code that moves the descriptor must update the member too.
    if (nOffset != m_nPosition && !bSeek(nOffset, SEEK_DEBUT)) {
        if (pnDone) *pnDone = 0;
        return false;
    }
    return bWrite(p, n, pnDone);
}

bool CDiskFile::bRead(int64_t nOffset, void* p, unsigned n, unsigned* pnDone) {
    if (nOffset != m_nPosition && !bSeek(nOffset, SEEK_DEBUT)) {
        if (pnDone) *pnDone = 0;
        return false;
    }
    return bRead(p, n, pnDone);
}

// Moves the descriptor and m_nPosition together; on failure the position is unchanged. Going past
// the end is allowed and does not grow the file until something is written there.
bool CDiskFile::bSeek(int64_t nOffset, eSEEK eOrigin) {
    _Efface();
    const int nOrigine = eOrigin == SEEK_COURANT ? SEEK_CUR : eOrigin == SEEK_FIN ? SEEK_END : SEEK_SET;
    // The system's own position follows ours: a relative move starts from where we are.
    off_t nResultat = -1;
    if (m_nDescripteur == -1) {
        errno = EBADF;
    } else if (nOrigine == SEEK_CUR) {
        // A relative move is turned into an absolute one from m_nPosition: at 500 with an offset
        // of -20, the call asks for 480.
        nResultat = lseek(m_nDescripteur, static_cast<off_t>(m_nPosition + nOffset), SEEK_SET);
    } else {
        nResultat = lseek(m_nDescripteur, static_cast<off_t>(nOffset), nOrigine);
    }
    if (nResultat == -1) {
        _Erreur(static_cast<unsigned>(errno), knMsgPosition);
        return false;
    }
    m_nPosition = nResultat;
    return true;
}

// Measures by seeking to the end, where m_nPosition equals the size, then goes back. If the return
// fails, the result is -1 and the stream stays at the end.
int64_t CDiskFile::oGetSize() {
    const int64_t nAvant = m_nPosition;
    if (!bSeek(0, SEEK_FIN)) return -1;
    const int64_t nTaille = m_nPosition;
    if (!bSeek(nAvant, SEEK_DEBUT)) return -1;
    return nTaille;
}

// Saves the second seek by leaving the stream at the end of the file, so the caller must seek
// before his next sequential transfer.
int64_t CDiskFile::oGetSizeFast() {
    if (!bSeek(0, SEEK_FIN)) return -1;
    return m_nPosition;
}

bool CDiskFile::bFlush() {
    _Efface();
    if (m_nDescripteur != -1 && fsync(m_nDescripteur) == 0) return true;
    if (m_nDescripteur == -1) errno = EBADF;
    _Erreur(static_cast<unsigned>(errno), knMsgCache);
    return false;
}

// Seeks to the new end, then cuts or extends the file there, so the stream finishes at the new
// end. In relative mode nSize counts from the current end: -30 on 100 bytes gives 70. A target
// below zero is refused by the seek before the file changes.
bool CDiskFile::bSetSize(int64_t nSize, eGROW eMode) {
    _Efface();
    // An unknown mode returns false with no error recorded.
    if (eMode != GROW_ABSOLU && eMode != GROW_RELATIF) return false;
    if (!bSeek(nSize, eMode == GROW_ABSOLU ? SEEK_DEBUT : SEEK_FIN)) return false;
    if (ftruncate(m_nDescripteur, static_cast<off_t>(m_nPosition)) != 0) {
        _Erreur(static_cast<unsigned>(errno), knMsgTaille);
        return false;
    }
    return true;
}

bool CDiskFile::bIncreaseSize(int64_t n) {
    // Growing by nothing writes nothing: the byte at n - 1 past the end would be the file's last
    // byte, overwritten with a zero.
    if (n <= 0) return n == 0;
    // Writing one byte is enough to grow the file, and the gap before it reads as zeros. For 100
    // bytes and n at 10, the byte goes to offset 109 and the size becomes 110.
    if (!bSeek(n - 1, SEEK_FIN)) return false;
    const unsigned char byZero = 0;
    return bWrite(&byZero, 1, nullptr);
}

bool CDiskFile::bExtendFile(int64_t n) {
    // Extending never shortens a file nor overwrites its bytes: a size of 0 or below is refused
    // before the file is touched, and a file that already holds n bytes is left as it is.
    if (n <= 0) return false;
    const int64_t nTaille = oGetSize();
    if (nTaille < 0) return false;
    if (nTaille >= n) return true;
    // From 40 bytes to 100, this sets the size to 100 and the write below puts a zero at offset
    // 99. The stream then stands at 100, whereas a file already long enough keeps its former
    // position.
    if (!bSetSize(n, GROW_ABSOLU)) return false;
    const unsigned char byZero = 0;
    return bWrite(n - 1, &byZero, 1, nullptr);
}

// --- Copies ------------------------------------------------------------------------------------

bool CDiskFile::bExtract(IXStream* pclTo, int64_t n) {
    if (pclTo == nullptr) return false;
    if (n < 0) {
        const int64_t nTaille = oGetSize();
        if (nTaille < 0) return false;
        n = nTaille - m_nPosition;
    }
    if (n <= 0) return true;
    unsigned char* pbyBloc = static_cast<unsigned char*>(malloc(knBlocCopie));
    if (pbyBloc == nullptr) return false;
    bool bOk = true;
    while (n > 0) {
        unsigned nLus = 0;
        if (!bRead(pbyBloc, knBlocCopie, &nLus)) {
            bOk = false;
            break;
        }
        unsigned nGarde = nLus;
        if (static_cast<int64_t>(nLus) > n) {
            // Blocks are read whole, so the last may go beyond the count. With n at 100 and 65536
            // bytes read, the stream moves back 65436 and only 100 bytes are written.
            if (!bSeek(-(static_cast<int64_t>(nLus) - n), SEEK_COURANT)) {
                bOk = false;
                break;
            }
            nGarde = static_cast<unsigned>(n);
        }
        // Passing null for the count leaves only the result to judge by, so a false return ends
        // the copy.
        if (nGarde > 0 && !pclTo->bWrite(pbyBloc, nGarde, nullptr)) {
            bOk = false;
            break;
        }
        n -= nGarde;
        if (nLus < knBlocCopie) break;
    }
    free(pbyBloc);
    // The stream ended before the count asked for: a copy that is short is not a copy.
    return bOk && n == 0;
}

bool CDiskFile::bExtract(const wchar_t* pszName, int64_t nOffset, int64_t n) {
    // Done before the target is opened, so an offset that cannot be reached leaves an existing
    // target untouched.
    if (!bSeek(nOffset, SEEK_DEBUT)) return false;
    CDiskFile clCible;
    if (!clCible.bOpen(pszName, ACCESS_ECRITURE, SHARE_AUCUN, CREATE_ECRASE, FLAG_AUCUN, nullptr))
        return false;
    const bool bOk = bExtract(&clCible, n);
    clCible.Close();
    if (!bOk) {
        const CUTF8Name clNom(clCible.pszGetName());
        // A failed copy is deleted, so no partial file stays under the target name.
        if (clNom.psz()) unlink(clNom.psz());
    }
    return bOk;
}

// Appends part of another file to the end of this one. The source stream does the copying, with
// this object as the destination. Bytes appended before a failure stay in place.
bool CDiskFile::bExtractFromFile(const wchar_t* pszName, int64_t nOffset, int64_t n) {
    if (!bSeek(0, SEEK_FIN)) return false;
    CDiskFile clSource;
    if (!clSource.bOpen(pszName, ACCESS_LECTURE, SHARE_AUCUN, CREATE_EXISTANT, FLAG_AUCUN, nullptr))
        return false;
    const bool bOk = clSource.bSeek(nOffset, SEEK_DEBUT) && clSource.bExtract(this, n);
    clSource.Close();
    return bOk;
}

// --- Record locks ------------------------------------------------------------------------------

bool CDiskFile::_bVerrou(short nType, uint64_t nOffset, uint64_t nLength, bool bAttente) const {
    struct flock stVerrou = {};
    stVerrou.l_type = nType;
    stVerrou.l_whence = SEEK_SET;
    stVerrou.l_start = static_cast<off_t>(nOffset);
    stVerrou.l_len = static_cast<off_t>(nLength);
    return fcntl(m_nDescripteur, bAttente ? F_SETLKW : F_SETLK, &stVerrou) == 0;
}

// A refusal because another process holds the range reads as a sharing violation.
bool CDiskFile::_bVerrouSansAttente(short nType, uint64_t nOffset, uint64_t nLength) const {
    if (_bVerrou(nType, nOffset, nLength, false)) return true;
    if (errno == EAGAIN || errno == EACCES || errno == EDEADLK) errno = static_cast<int>(ERREUR_PARTAGE);
    return false;
}

bool CDiskFile::bLock(uint64_t nOffset, uint64_t nLength) const {
    // The low two bits hold the access mode, 0 being read only. fcntl refuses a write lock on a
    // descriptor not open for writing, so a read-only stream takes a shared lock instead.
    const short nType = (m_nAcces != -1 && (m_nAcces & 3) != 0) ? F_WRLCK : F_RDLCK;
    return _bVerrouSansAttente(nType, nOffset, nLength);
}

// A shared lock needs a descriptor open for reading.
bool CDiskFile::bLockShare(uint64_t nOffset, uint64_t nLength) const {
    return _bVerrouSansAttente(F_RDLCK, nOffset, nLength);
}

bool CDiskFile::bUnlock(uint64_t nOffset, uint64_t nLength) const {
    if (_bVerrou(F_UNLCK, nOffset, nLength, false)) return true;
    errno = static_cast<int>(ERREUR_PARTAGE);
    return false;
}

// Must be called straight after the failed lock call, while errno still holds its code. The
// message number goes in separately because this message also carries the range.
void CDiskFile::_ErreurVerrou(unsigned nMessage, uint64_t nOffset, uint64_t nLength) const {
    _Erreur(static_cast<unsigned>(errno), 0);
    m_pclError->AddUserMessageFirst(&gstMyModuleInfo39, nMessage, _pszNomErreur(),
                                    static_cast<int32_t>(nOffset), static_cast<int32_t>(nLength));
    m_pclError->AddInfo(CXError::EIT_SRCFILE, _pszNomErreur());
}

// Same lock as bLock, but a failure also fills the error object. bUnlockFile does the same for
// bUnlock.
bool CDiskFile::bLockFile(uint64_t nOffset, uint64_t nLength) const {
    _Efface();
    if (bLock(nOffset, nLength)) return true;
    _ErreurVerrou(knMsgBloque, nOffset, nLength);
    return false;
}

bool CDiskFile::bUnlockFile(uint64_t nOffset, uint64_t nLength) const {
    _Efface();
    if (bUnlock(nOffset, nLength)) return true;
    _ErreurVerrou(knMsgDebloque, nOffset, nLength);
    return false;
}

// Uses the first two bytes of the file as a lock and, unlike bLockFile, waits until they are free.
// Unlocking returns true whatever the system answers. The parameter bLock hides the method of that
// name here.
bool CDiskFile::bLockFileEx(int bLock, int bExclusive) const {
    _Efface();
    if (!bLock) {
        _bVerrou(F_UNLCK, 0, 2, false);
        return true;
    }
    if (_bVerrou(bExclusive ? F_WRLCK : F_RDLCK, 0, 2, true)) return true;
    _ErreurVerrou(knMsgBloque, 0, 1);
    return false;
}

// --- File times --------------------------------------------------------------------------------

bool CDiskFile::bFileTimeToSystemTime(const FILETIME* pstFile, _stXFILETIME* pstTime) {
    if (pstFile == nullptr || pstTime == nullptr) return false;
    SYSTEMTIME stUTC, stLocal;
    if (!FileTimeToSystemTime(pstFile, &stUTC) || !bUTCVersLocal(&stUTC, &stLocal)) return false;
    *pstTime = {stLocal.wYear,   stLocal.wMonth,  stLocal.wDay,         stLocal.wHour,
                stLocal.wMinute, stLocal.wSecond, stLocal.wMilliseconds};
    return true;
}

bool CDiskFile::bSystemTimeToFileTime(const _stXFILETIME* pstTime, FILETIME* pstFile) {
    if (pstTime == nullptr || pstFile == nullptr) return false;
    // Zeroed because wDayOfWeek has no source field; SystemTimeToFileTime ignores it.
    SYSTEMTIME stLocal = {}, stUTC;
    stLocal.wYear = pstTime->wYear;
    stLocal.wMonth = pstTime->wMonth;
    stLocal.wDay = pstTime->wDay;
    stLocal.wHour = pstTime->wHour;
    stLocal.wMinute = pstTime->wMinute;
    stLocal.wSecond = pstTime->wSecond;
    stLocal.wMilliseconds = pstTime->wMilliseconds;
    return bLocalVersUTC(&stLocal, &stUTC) && SystemTimeToFileTime(&stUTC, pstFile);
}

// Compares from year down to milliseconds and returns the first difference, second minus first:
// positive when pstB is later. For 2023 in pstA and 2024 in pstB the result is 1. Use the sign
// only, since the size depends on which field differs.
int CDiskFile::nCompareSystemTime(const _stXFILETIME* pstA, const _stXFILETIME* pstB) {
    const uint16_t CDiskFile::_stXFILETIME::*tabChamps[] = {
        &_stXFILETIME::wYear,   &_stXFILETIME::wMonth,  &_stXFILETIME::wDay,         &_stXFILETIME::wHour,
        &_stXFILETIME::wMinute, &_stXFILETIME::wSecond, &_stXFILETIME::wMilliseconds};
    for (auto pChamp : tabChamps) {
        const int nDiff = static_cast<int>(pstB->*pChamp) - static_cast<int>(pstA->*pChamp);
        if (nDiff != 0) return nDiff;
    }
    return 0;
}

// Each output may be null and is then skipped. Outputs are filled in order, so a failed conversion
// can leave the earlier ones already written.
bool CDiskFile::bGetTime(_stXFILETIME* pstCreation, _stXFILETIME* pstAccess, _stXFILETIME* pstWrite) const {
    FILETIME stCreation, stAccess, stWrite;
    if (!GetFileTime(m_nDescripteur, &stCreation, &stAccess, &stWrite)) return false;
    if (pstCreation && !bFileTimeToSystemTime(&stCreation, pstCreation)) return false;
    if (pstAccess && !bFileTimeToSystemTime(&stAccess, pstAccess)) return false;
    if (pstWrite && !bFileTimeToSystemTime(&stWrite, pstWrite)) return false;
    return true;
}

// The creation time is ignored. Both conversions come before the file is touched, so an invalid
// date changes neither time. A null time is passed on as null.
bool CDiskFile::bSetTime(const _stXFILETIME*, const _stXFILETIME* pstAccess,
                         const _stXFILETIME* pstWrite) const {
    FILETIME stAccess, stWrite;
    if (pstAccess && !bSystemTimeToFileTime(pstAccess, &stAccess)) return false;
    if (pstWrite && !bSystemTimeToFileTime(pstWrite, &stWrite)) return false;
    return bSetTime(nullptr, pstAccess ? &stAccess : nullptr, pstWrite ? &stWrite : nullptr);
}

bool CDiskFile::bSetTime(const FILETIME*, const FILETIME* pstAccess, const FILETIME* pstWrite) const {
    // Works through the stored path, not the descriptor, so the stream need not be open.
    return SetFileTime(m_clChemin.pszGet(), nullptr, pstAccess, pstWrite) != 0;
}
