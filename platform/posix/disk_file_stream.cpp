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

#include "platform/win32_time.h"
#include "toolkit/error_table.h"
#include "toolkit/utf8_work_text.h"
#include "toolkit/xerror.h"
#include "utilities/disk_file.h"
#include "utilities/disk_file_stream_common.h"
#include "values/xtime.h"

namespace {

constexpr int knOuvreRepertoire = 0x10000;

// The check follows symbolic links, so a link to a folder counts as a folder; a name that cannot
// be converted or looked up does not.
bool __bEstRepertoire(const wchar_t* pszChemin) {
    struct stat st;
    const CUTF8Name clNom(pszChemin);
    return clNom.psz() && stat(clNom.psz(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

using namespace disk_file_stream;

// The value is whatever the last failing call left in errno, so it has to be read before another
// system call is made.
unsigned disk_file_stream::nErreurSysteme() {
    return static_cast<unsigned>(errno);
}

void disk_file_stream::PoseErreurSysteme(unsigned nSysteme) {
    errno = static_cast<int>(nSysteme);
}

// ERREUR_PARTAGE is not a code from the system: bOpen and the lock functions below put it in errno
// themselves when a lock is refused.
bool disk_file_stream::bRefusParPartage(unsigned nSysteme) {
    return nSysteme == IXStream::ERREUR_PARTAGE;
}

// With 0 the thread only gives up its turn; otherwise it sleeps, 5 milliseconds becoming
// usleep(5000).
void disk_file_stream::AttendAvantEssai(unsigned nMillisecondes) {
    if (nMillisecondes == 0)
        sched_yield();
    else
        usleep(static_cast<useconds_t>(nMillisecondes) * 1000);
}

IXStream::eFLAG disk_file_stream::eFlagCopie() {
    return IXStream::FLAG_AUCUN;
}

// Device and inode together identify a file whatever name opened it. A closed stream has
// descriptor -1, which makes fstat fail and the answer false.
bool disk_file_stream::bMemeFichier(const CDiskFile& clA, const CDiskFile& clB) {
    struct stat stA, stB;
    return fstat(clA.nGetDescriptor(), &stA) == 0 && fstat(clB.nGetDescriptor(), &stB) == 0 &&
           stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino;
}

unsigned disk_file_stream::nErreurMemeFichier() {
    return EINVAL;
}

// A failing unlink changes errno, so a caller that still needs the reason of the failed copy must
// have saved it.
void disk_file_stream::EffaceCopieManquee(const wchar_t* pszNom) {
    const CUTF8Name clNom(pszNom);
    if (clNom.psz()) unlink(clNom.psz());
}

CDiskFile::~CDiskFile() {
    if (m_nDescripteur != -1) close(m_nDescripteur);
    free(m_pbyBuffer);
    free(m_pszNomErreur);
}

// --- Opening and closing -----------------------------------------------------------------------

bool CDiskFile::bOpen(const wchar_t* pszName, eACCESS eAccess, eSHARE eShare, eCREATE eCreate, eFLAG eFlag,
                      int* pbCreated) {
    // The name is copied before anything is reset, and backslashes become slashes in the copy
    // only. A null or empty name reopens the path already in m_clChemin.
    std::wstring sNom(pszName ? pszName : L"");
    for (auto& c : sNom)
        if (c == L'\\') c = L'/';
    _Efface();
    if (pbCreated) *pbCreated = 0;
    if (!sNom.empty() && pszName != m_clChemin.pszGet()) m_clChemin.AssignAbsolutePath(sNom.c_str());

    const CUTF8Name clNom(m_clChemin.pszGet());
    bool bRepertoire = false;
    int nAcces;
    // The flag is compared as a whole, so it selects a folder only when given alone. A name that
    // is not a folder falls through to the ordinary opening.
    if (eFlag == knOuvreRepertoire && __bEstRepertoire(m_clChemin.pszGet())) {
        nAcces = O_DIRECTORY;
        bRepertoire = true;
    } else {
        // The values of eAccess go to open() as they are. O_NONBLOCK keeps the opening of a pipe
        // for reading from waiting for a writer.
        nAcces = (eAccess == ACCESS_DEFAUT ? O_RDONLY : static_cast<int>(eAccess)) | O_NONBLOCK;
        if (eFlag & FLAG_SYNCHRONE) nAcces |= O_DSYNC;
    }
    int nDescripteur = -1;
    if (clNom.psz() == nullptr || m_clChemin.bIsEmpty()) {
        errno = m_clChemin.bIsEmpty() ? ENOENT : EINVAL;
    } else if (eCreate == CREATE_SI_ABSENT) {
        // The first attempt goes without O_CREAT, since open() does not tell whether it made the
        // file; success there means that it already existed.
        m_nAcces = nAcces;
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
        // Setting the lock may disturb errno, which can hold the EEXIST that callers read, so it
        // is put back once the lock is granted.
        const int nErrno = errno;
        // A length of 0 covers the file to its end, however far it grows. These locks belong to
        // the process, so two streams of one process do not refuse each other.
        struct flock stVerrou = {};
        stVerrou.l_type = eShare == SHARE_LECTURE ? F_RDLCK : eShare == SHARE_EXCLUSIF ? F_WRLCK : F_UNLCK;
        stVerrou.l_whence = SEEK_SET;
        if (fcntl(nDescripteur, F_SETLK, &stVerrou) == -1) {
            close(nDescripteur);
            nDescripteur = -1;
            errno = static_cast<int>(ERREUR_PARTAGE);
        } else {
            errno = nErrno;
        }
    }
    if (nDescripteur == -1) {
        // errno is saved first, before the reporting below can change it.
        const unsigned nSysteme = static_cast<unsigned>(errno);
        m_nDescripteur = -1;
        m_nAcces = -1;
        const unsigned nMessage = eCreate == CREATE_SI_ABSENT  ? knMsgOuvreOuCree
                                  : eCreate == CREATE_ECRASE   ? knMsgCree
                                  : eCreate == CREATE_EXISTANT ? knMsgOuvre
                                                               : 0;
        _Erreur(nSysteme, nMessage);
        if (nMessage == 0) m_pclError->AddInfo(CXError::EIT_SRCFILE, _pszNomErreur());
        return false;
    }
    m_nDescripteur = nDescripteur;
    if (bRepertoire) m_nAcces = O_DIRECTORY;
    // An overwriting open reports the file as created even when one was there before.
    if (eCreate == CREATE_ECRASE && pbCreated) *pbCreated = 1;
    m_nPosition = 0;
    return true;
}

void CDiskFile::Close() {
    // A stream already closed returns here, so a second call cannot close a descriptor number that
    // has since been given to another file.
    if (m_nDescripteur == -1) return;
    if (close(m_nDescripteur) != 0) return;
    m_nDescripteur = -1;
    m_nPosition = 0;
    m_nAcces = -1;
    free(m_pszNomErreur);
    m_pszNomErreur = nullptr;
}

// --- Reading and writing -----------------------------------------------------------------------

bool CDiskFile::bRead(void* p, unsigned n, unsigned* pnDone) {
    _Efface();
    // The offset reported on failure is the one where the read began, not where it stopped.
    const int64_t nAvant = m_nPosition;
    const ssize_t nLus = m_nDescripteur == -1 ? (errno = EBADF, -1) : read(m_nDescripteur, p, n);
    if (nLus > 0) m_nPosition += nLus;
    if (pnDone) *pnDone = nLus > 0 ? static_cast<unsigned>(nLus) : 0;
    // Without pnDone the read must be exact. With 40 bytes left and n = 100, a caller passing
    // pnDone gets true and 40; one passing null gets false with system error 0. The position has
    // moved by 40 in both cases, and at the end of the file a count of 0 is a success.
    if (nLus >= 0 && (pnDone != nullptr || static_cast<unsigned>(nLus) == n)) return true;
    const unsigned nSysteme = nLus < 0 ? static_cast<unsigned>(errno) : 0;
    wchar_t szExact[48], szCompte[80], szOffset[64];
    swprintf(szExact, 48, L"##(IXStream)-bExact=<%d>##", pnDone == nullptr ? 1 : 0);
    swprintf(szCompte, 80, L"##(IXStream)-A lire=<%u>, lu=<%u>##", n,
             nLus > 0 ? static_cast<unsigned>(nLus) : 0u);
    swprintf(szOffset, 64, L"##(IXStream)-Offset=<%llu>##", static_cast<unsigned long long>(nAvant));
    _Erreur(nSysteme, knMsgLecture, szExact, szCompte, szOffset);
    return false;
}

// A write must be complete to succeed, with or without pnDone; the count only tells how far a
// failed one got. Writing 0 bytes succeeds even on a closed stream.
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

bool CDiskFile::bSeek(int64_t nOffset, eSEEK eOrigin) {
    _Efface();
    const int nOrigine = eOrigin == SEEK_COURANT ? SEEK_CUR : eOrigin == SEEK_FIN ? SEEK_END : SEEK_SET;
    // The system's own position follows ours: a relative move starts from where we are.
    off_t nResultat = -1;
    if (m_nDescripteur == -1) {
        errno = EBADF;
    } else if (nOrigine == SEEK_CUR) {
        // The move is computed from m_nPosition and made absolute: from 100, an offset of -20
        // seeks to 80.
        nResultat = lseek(m_nDescripteur, static_cast<off_t>(m_nPosition + nOffset), SEEK_SET);
    } else {
        nResultat = lseek(m_nDescripteur, static_cast<off_t>(nOffset), nOrigine);
    }
    if (nResultat == -1) {
        _Erreur(static_cast<unsigned>(errno), knMsgPosition);
        return false;
    }
    // m_nPosition changes only on success, so a refused move leaves the stream where it was.
    m_nPosition = nResultat;
    return true;
}

bool CDiskFile::bFlush() {
    _Efface();
    if (m_nDescripteur != -1 && fsync(m_nDescripteur) == 0) return true;
    if (m_nDescripteur == -1) errno = EBADF;
    _Erreur(static_cast<unsigned>(errno), knMsgCache);
    return false;
}

bool CDiskFile::bSetSize(int64_t nSize, eGROW eMode) {
    _Efface();
    if (eMode != GROW_ABSOLU && eMode != GROW_RELATIF) return false;
    // The seek computes the new size and ftruncate cuts or extends there. For a file of 100 bytes,
    // -30 in GROW_RELATIF seeks to 70 and cuts at 70. The position is left at the new end.
    if (!bSeek(nSize, eMode == GROW_ABSOLU ? SEEK_DEBUT : SEEK_FIN)) return false;
    if (ftruncate(m_nDescripteur, static_cast<off_t>(m_nPosition)) != 0) {
        _Erreur(static_cast<unsigned>(errno), knMsgTaille);
        return false;
    }
    return true;
}

bool CDiskFile::bExtendFile(int64_t n) {
    // Extending never shortens a file nor overwrites its bytes: a size of 0 or below is refused
    // before the file is touched, and a file that already holds n bytes is left as it is.
    if (n <= 0) return false;
    const int64_t nTaille = oGetSize();
    if (nTaille < 0) return false;
    if (nTaille >= n) return true;
    if (!bSetSize(n, GROW_ABSOLU)) return false;
    // The last byte is really written: for n = 1000, one zero at offset 999.
    const unsigned char byZero = 0;
    return bWrite(n - 1, &byZero, 1, nullptr);
}

// --- Record locks ------------------------------------------------------------------------------

bool CDiskFile::_bVerrou(short nType, uint64_t nOffset, uint64_t nLength, bool bAttente) const {
    // With bAttente the call sleeps until the range is free; without it a held range is refused at
    // once. A length of 0 means up to the end of the file.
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
    // The two low bits of the access are 0 for read only, 1 for write only and 2 for both. The
    // system grants F_WRLCK only on a descriptor open for writing, so a read-only stream takes a
    // shared lock instead.
    const short nType = (m_nAcces != -1 && (m_nAcces & 3) != 0) ? F_WRLCK : F_RDLCK;
    return _bVerrouSansAttente(nType, nOffset, nLength);
}

bool CDiskFile::bLockShare(uint64_t nOffset, uint64_t nLength) const {
    return _bVerrouSansAttente(F_RDLCK, nOffset, nLength);
}

bool CDiskFile::bUnlock(uint64_t nOffset, uint64_t nLength) const {
    if (_bVerrou(F_UNLCK, nOffset, nLength, false)) return true;
    errno = static_cast<int>(ERREUR_PARTAGE);
    return false;
}

bool CDiskFile::bLockFileEx(int bLock, int bExclusive) const {
    _Efface();
    if (!bLock) {
        _bVerrou(F_UNLCK, 0, 2, false);
        return true;
    }
    // Bytes 0 and 1 stand for the whole file and need not exist. The lock binds only those who ask
    // for the same range, and the call waits until it is granted.
    if (_bVerrou(bExclusive ? F_WRLCK : F_RDLCK, 0, 2, true)) return true;
    _ErreurVerrou(knMsgBloque, 0, 1);
    return false;
}

// --- File times --------------------------------------------------------------------------------

bool CDiskFile::bSetTime(const FILETIME*, const FILETIME* pstAccess, const FILETIME* pstWrite) const {
    // The first parameter is ignored and null is passed in its place. The times are set through
    // the path, not through the open descriptor.
    return SetFileTime(m_clChemin.pszGet(), nullptr, pstAccess, pstWrite) != 0;
}
