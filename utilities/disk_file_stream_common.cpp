// The part of CDiskFile's byte stream that is the same over a POSIX descriptor and a Win32 handle:
// moves, names for errors, the error object, retried opens, positioned transfers, sizes, copies,
// lock errors and file times. Each platform's body supplies the system calls.
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <utility>

#include "platform/win32_time.h"
#include "toolkit/error_table.h"
#include "toolkit/xerror.h"
#include "utilities/disk_file.h"
#include "utilities/disk_file_stream_common.h"
#include "values/xtime.h"

using namespace disk_file_stream;

// Builds the stream's common operations on the primitives each platform supplies, such as opening,
// seeking, reading, writing and closing. m_nPosition ties them together: positioned transfers
// compare it with the wanted offset, and the size queries read it after seeking to the end.
// Failures recorded here are written to the object's CXError under the name _pszNomErreur gives.
// Copies go through the block loop of the stream form of bExtract, and the two forms taking a file
// name open the other file around it. File times are handled as UTC FILETIME values inside and as
// local time towards the caller.
CDiskFile::CDiskFile() = default;

// The assignment swaps this new object's fields into the source and then frees the source's
// pointers, so the fields must hold their initial values before it runs.
CDiskFile::CDiskFile(moveable_t<CDiskFile>& clFrom) {
    *this = clFrom;
}

CDiskFile& CDiskFile::operator=(moveable_t<CDiskFile>& clFrom) {
    // Without this test, assigning an object to itself would swap nothing and then close it and
    // free its own buffers.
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

// Ownership moves with the pointers, the error object included, so nothing is held twice
// afterwards. A field left out of this list would stay behind when a stream is moved.
void CDiskFile::_Echange(CDiskFile& cl) {
    const CFSPath clChemin(m_clChemin);
    m_clChemin = cl.m_clChemin;
    cl.m_clChemin = clChemin;
#ifdef _WIN32
    std::swap(m_hFichier, cl.m_hFichier);
#else
    std::swap(m_nDescripteur, cl.m_nDescripteur);
#endif
    std::swap(m_nPosition, cl.m_nPosition);
    std::swap(m_pbyBuffer, cl.m_pbyBuffer);
    std::swap(m_qwReserve, cl.m_qwReserve);
    std::swap(m_nAcces, cl.m_nAcces);
    std::swap(m_pszNomErreur, cl.m_pszNomErreur);
    std::swap(m_pclError, cl.m_pclError);
}

const wchar_t* CDiskFile::pszGetName() const {
    return m_clChemin.pszGet();
}

// The name set by vbSetNameForError replaces the path in messages only; opening again still uses
// the path.
const wchar_t* CDiskFile::_pszNomErreur() const {
    return m_pszNomErreur ? m_pszNomErreur : m_clChemin.pszGet();
}

// Keeps its own copy, so the caller's string may go away afterwards. Null removes the replacement
// name. The old name is freed first, so a failed allocation leaves messages with the path.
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

void CDiskFile::_Efface() const {
    m_pclError->SetErrorLevel(CXError::EL_NOERROR);
}

void CDiskFile::_Erreur(unsigned nSysteme, unsigned nMessage, const wchar_t* pszDebug1,
                        const wchar_t* pszDebug2, const wchar_t* pszDebug3) const {
    CXError* pcl = m_pclError;
    // The object is cleared before anything is added, so each error replaces the previous one
    // instead of piling up on it.
    pcl->RAZ();
    pcl->SetErrorLevel(CXError::EL_FATAL);
    pcl->InitModInfo(&gstMyModuleInfo39, 0);
    pcl->SetSystemErrorParam(nSysteme);
#ifdef _WIN32
    pcl->AddDebugMessagePrintf(L"##(IXStream)-Handle=<%p>##", static_cast<void*>(m_hFichier));
#else
    pcl->AddDebugMessagePrintf(L"##(IXStream)-Handle=<%p>##",
                               reinterpret_cast<void*>(static_cast<intptr_t>(m_nDescripteur)));
#endif
    // Null debug texts are skipped. The text goes through "%ls" so that a percent sign in it is
    // not taken for a format.
    for (const wchar_t* psz : {pszDebug1, pszDebug2, pszDebug3})
        if (psz) pcl->AddDebugMessagePrintf(L"%ls", psz);
    // Message number 0 leaves the user message to the caller, as _ErreurVerrou needs in order to
    // add one with its own arguments.
    if (nMessage != 0) {
        pcl->AddUserMessageFirst(&gstMyModuleInfo39, nMessage, _pszNomErreur());
        pcl->AddInfo(CXError::EIT_SRCFILE, _pszNomErreur());
    }
    // Put back last, because the calls above may have changed the thread's system error and
    // callers may still read it.
    PoseErreurSysteme(nSysteme);
}

// --- Opening again -----------------------------------------------------------------------------

bool CDiskFile::bOpenReessais(const wchar_t* pszName, int bCountMode, unsigned nCount, eACCESS eAccess,
                              eSHARE eShare, eCREATE eCreate, eFLAG eFlag, int* pbCreated) {
    // A request for reading alone is raised to reading and writing before the first attempt, so
    // the file has to grant both.
    if (eAccess == ACCESS_LECTURE) eAccess = ACCESS_LECTURE_ECRITURE;
    const std::wstring sNom(pszName ? pszName : L"");
    const uint64_t nDebut = GetTickCount64();
    for (unsigned nEssai = 1;; nEssai++) {
        if (bOpen(sNom.c_str(), eAccess, eShare, eCreate, eFlag, pbCreated)) return true;
        // Only a sharing refusal is worth another attempt; any other failure ends at once, with
        // the error bOpen recorded.
        if (!bRefusParPartage(m_pclError->dwGetSystemErrorCode())) return false;
        // nCount is a number of attempts in this mode and a duration in milliseconds in the other.
        // With nCount 3, the third refusal returns false.
        if (bCountMode) {
            // Zero attempts would be no open at all: one attempt is the least.
            if (nEssai >= nCount) return false;
            AttendAvantEssai(0);
        } else {
            const uint64_t nMaintenant = GetTickCount64();
            // The time is checked after an attempt, so at least one is made. With nCount 250 and
            // pauses of about 100 ms, refusals near 0, 100 and 200 ms are retried and the one near
            // 300 ms gives up. A clock reading below the start also gives up.
            if (nMaintenant < nDebut || nMaintenant - nDebut > nCount) return false;
            AttendAvantEssai(100);
        }
    }
}

bool CDiskFile::bReopen(eACCESS eAccess, eSHARE eShare, eCREATE eCreate, eFLAG eFlag) {
    Close();
    // Relies on Close leaving m_clChemin in place, since the path is read after it.
    return bOpen(m_clChemin.pszGet(), eAccess, eShare, eCreate, eFlag, nullptr);
}

// --- Transfers at an offset and sizes ----------------------------------------------------------

bool CDiskFile::bWrite(int64_t nOffset, const void* p, unsigned n, unsigned* pnDone) {
    // Sequential writes skip the seek because the stream already stands at the offset. A failed
    // seek reports 0 bytes done, so the caller's counter is not left unset.
    if (nOffset != m_nPosition && !bSeek(nOffset, SEEK_DEBUT)) {
        if (pnDone) *pnDone = 0;
        return false;
    }
    return bWrite(p, n, pnDone);
}

bool CDiskFile::bRead(int64_t nOffset, void* p, unsigned n, unsigned* pnDone) {
    // Same rule as for the positioned write: seek only when needed, and 0 bytes reported if it
    // fails.
    if (nOffset != m_nPosition && !bSeek(nOffset, SEEK_DEBUT)) {
        if (pnDone) *pnDone = 0;
        return false;
    }
    return bRead(p, n, pnDone);
}

// Measures by seeking to the end and back, so the position is unchanged on success. If only the
// second seek fails, the result is -1 and the stream is no longer where it was.
int64_t CDiskFile::oGetSize() {
    const int64_t nAvant = m_nPosition;
    if (!bSeek(0, SEEK_FIN)) return -1;
    const int64_t nTaille = m_nPosition;
    if (!bSeek(nAvant, SEEK_DEBUT)) return -1;
    return nTaille;
}

// Saves the seek back: the stream is left at its end, and the caller must seek before continuing
// elsewhere.
int64_t CDiskFile::oGetSizeFast() {
    if (!bSeek(0, SEEK_FIN)) return -1;
    return m_nPosition;
}

bool CDiskFile::bIncreaseSize(int64_t n) {
    // Growing by nothing writes nothing: the byte at n - 1 past the end would be the file's last
    // byte, overwritten with a zero.
    if (n <= 0) return n == 0;
    // One byte written beyond the end sets the new size. For a file of 10 bytes and n 5, the seek
    // goes to 14 and the byte written there makes the size 15.
    if (!bSeek(n - 1, SEEK_FIN)) return false;
    const unsigned char byZero = 0;
    return bWrite(&byZero, 1, nullptr);
}

// --- Copies ------------------------------------------------------------------------------------

bool CDiskFile::bExtract(IXStream* pclTo, int64_t n) {
    if (pclTo == nullptr) return false;
    // A negative count means everything from the current position on: at 100 in a file of 300
    // bytes, n becomes 200.
    if (n < 0) {
        const int64_t nTaille = oGetSize();
        if (nTaille < 0) return false;
        n = nTaille - m_nPosition;
    }
    // Nothing left to copy is a success, including a position already at or past the end.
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
            // Full blocks are read even when less is wanted, so the surplus is given back to leave
            // the source just after the copied bytes. With n 70000, the second block needs only
            // 4464 bytes; if 65536 were read, the seek goes back 61072.
            if (!bSeek(-(static_cast<int64_t>(nLus) - n), SEEK_COURANT)) {
                bOk = false;
                break;
            }
            nGarde = static_cast<unsigned>(n);
        }
        if (nGarde > 0 && !pclTo->bWrite(pbyBloc, nGarde, nullptr)) {
            bOk = false;
            break;
        }
        n -= nGarde;
        // A short read is taken as the end of the source; whether that is a failure depends on
        // what is left in n.
        if (nLus < knBlocCopie) break;
    }
    free(pbyBloc);
    // The stream ended before the count asked for: a copy that is short is not a copy.
    return bOk && n == 0;
}

bool CDiskFile::bExtract(const wchar_t* pszName, int64_t nOffset, int64_t n) {
    // Done before the target is opened, so an offset that cannot be reached leaves the target
    // untouched.
    if (!bSeek(nOffset, SEEK_DEBUT)) return false;
    CDiskFile clCible;
    // The target is emptied only once it is known not to be this very file under another name: the
    // open would have emptied the source, and the failed copy then deleted it.
    if (!clCible.bOpen(pszName, ACCESS_ECRITURE, SHARE_AUCUN, CREATE_SI_ABSENT, eFlagCopie(), nullptr))
        return false;
    if (bMemeFichier(*this, clCible)) {
        clCible.Close();
        _Erreur(nErreurMemeFichier(), knMsgCree);
        return false;
    }
    if (!clCible.bSetSize(0, GROW_ABSOLU)) {
        clCible.Close();
        EffaceCopieManquee(clCible.pszGetName());
        return false;
    }
    const bool bOk = bExtract(&clCible, n);
    // The target is closed before a failed copy is removed, and its name is still available after
    // Close. The removal also applies to a target that existed before the call.
    clCible.Close();
    if (!bOk) EffaceCopieManquee(clCible.pszGetName());
    return bOk;
}

bool CDiskFile::bExtractFromFile(const wchar_t* pszName, int64_t nOffset, int64_t n) {
    // The bytes are appended at the end of this stream. If the copy fails midway, those already
    // written stay.
    if (!bSeek(0, SEEK_FIN)) return false;
    CDiskFile clSource;
    if (!clSource.bOpen(pszName, ACCESS_LECTURE, SHARE_AUCUN, CREATE_EXISTANT, eFlagCopie(), nullptr))
        return false;
    const bool bOk = clSource.bSeek(nOffset, SEEK_DEBUT) && clSource.bExtract(this, n);
    clSource.Close();
    return bOk;
}

// --- Lock errors -------------------------------------------------------------------------------

void CDiskFile::_ErreurVerrou(unsigned nMessage, uint64_t nOffset, uint64_t nLength) const {
    // The system error is read before any other call can change it, and message 0 keeps _Erreur
    // from adding its own text.
    _Erreur(nErreurSysteme(), 0);
    // The message carries the low 32 bits of the offset and length; the lock itself used the full
    // values.
    m_pclError->AddUserMessageFirst(&gstMyModuleInfo39, nMessage, _pszNomErreur(),
                                    static_cast<int32_t>(nOffset), static_cast<int32_t>(nLength));
    m_pclError->AddInfo(CXError::EIT_SRCFILE, _pszNomErreur());
}

bool CDiskFile::bLockFile(uint64_t nOffset, uint64_t nLength) const {
    // Clears the level left by an earlier failure, so that after a success the error object does
    // not still report one.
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

// --- File times --------------------------------------------------------------------------------

bool CDiskFile::bFileTimeToSystemTime(const FILETIME* pstFile, _stXFILETIME* pstTime) {
    if (pstFile == nullptr || pstTime == nullptr) return false;
    // *pstTime is written only when both conversions succeed, so a failure leaves the caller's
    // value as it was.
    SYSTEMTIME stUTC, stLocal;
    if (!FileTimeToSystemTime(pstFile, &stUTC) || !bUTCVersLocal(&stUTC, &stLocal)) return false;
    *pstTime = {stLocal.wYear,   stLocal.wMonth,  stLocal.wDay,         stLocal.wHour,
                stLocal.wMinute, stLocal.wSecond, stLocal.wMilliseconds};
    return true;
}

bool CDiskFile::bSystemTimeToFileTime(const _stXFILETIME* pstTime, FILETIME* pstFile) {
    if (pstTime == nullptr || pstFile == nullptr) return false;
    // Zeroed first because wDayOfWeek is not filled in below.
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

// The sign is that of B minus A: positive when B is later. The first differing field decides, from
// year down to milliseconds, so 2020 against 2023 gives 3, and day 10 against day 4 of the same
// month gives -6.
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

bool CDiskFile::bGetTime(_stXFILETIME* pstCreation, _stXFILETIME* pstAccess, _stXFILETIME* pstWrite) const {
    FILETIME stCreation, stAccess, stWrite;
#ifdef _WIN32
    if (!GetFileTime(m_hFichier, &stCreation, &stAccess, &stWrite)) return false;
#else
    if (!GetFileTime(m_nDescripteur, &stCreation, &stAccess, &stWrite)) return false;
#endif
    // Each null pointer skips its time. The results are converted in order, so a failure on a
    // later one can leave earlier ones already written.
    if (pstCreation && !bFileTimeToSystemTime(&stCreation, pstCreation)) return false;
    if (pstAccess && !bFileTimeToSystemTime(&stAccess, pstAccess)) return false;
    if (pstWrite && !bFileTimeToSystemTime(&stWrite, pstWrite)) return false;
    return true;
}

// The creation time is ignored and passed on as null. Both conversions come before the times are
// set, so an invalid write time does not leave the access time changed on its own.
bool CDiskFile::bSetTime(const _stXFILETIME*, const _stXFILETIME* pstAccess,
                         const _stXFILETIME* pstWrite) const {
    FILETIME stAccess, stWrite;
    if (pstAccess && !bSystemTimeToFileTime(pstAccess, &stAccess)) return false;
    if (pstWrite && !bSystemTimeToFileTime(pstWrite, &stWrite)) return false;
    return bSetTime(nullptr, pstAccess ? &stAccess : nullptr, pstWrite ? &stWrite : nullptr);
}
