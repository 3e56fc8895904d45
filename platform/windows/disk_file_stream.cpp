// The byte stream of CDiskFile over a Win32 file handle. The stream keeps the position itself, as
// on Linux; the open enumerations reach CreateFileW as they are.
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/win32_text.h"
#include "platform/windows/error_mode.h"
#include "toolkit/error_table.h"
#include "toolkit/xerror.h"
#include "utilities/disk_file.h"
#include "utilities/disk_file_stream_common.h"
#include "values/xtime.h"

namespace {

constexpr size_t knMaxPath = 260;

HANDLE __hCree(const wchar_t* pszNom, DWORD nAcces, DWORD nPartage, DWORD nCreation, DWORD nAttributs) {
    return CreateFileW(pszNom, nAcces, nPartage, nullptr, nCreation, nAttributs, nullptr);
}

// The drive type of the root of a name: at most 260 characters, final spaces removed, a '\'
// appended when missing.
UINT __nTypeLecteur(const wchar_t* pszNom) {
    // Room for 260 characters, the added '\' and the terminator. The zero fill matters: wcsncpy
    // writes no terminator when the name has 260 characters or more.
    wchar_t szRacine[knMaxPath + 2] = {};
    wcsncpy(szRacine, pszNom, knMaxPath);
    size_t n = wcslen(szRacine);
    while (n > 0 && szRacine[n - 1] == L' ') szRacine[--n] = 0;
    // A name that is empty or made of spaces ends up as "\", the root of the current drive.
    if (n == 0 || szRacine[n - 1] != L'\\') szRacine[n++] = L'\\';
    szRacine[n] = 0;
    CModeErreurSansDialogue clMode;
    return GetDriveTypeW(szRacine);
}

}  // namespace

using namespace disk_file_stream;

unsigned disk_file_stream::nErreurSysteme() {
    return GetLastError();
}

void disk_file_stream::PoseErreurSysteme(unsigned nSysteme) {
    SetLastError(nSysteme);
}

// Only a sharing violation counts; a lock violation or a denied access answers false.
bool disk_file_stream::bRefusParPartage(unsigned nSysteme) {
    return nSysteme == ERROR_SHARING_VIOLATION;
}

void disk_file_stream::AttendAvantEssai(unsigned nMillisecondes) {
    Sleep(nMillisecondes);
}

IXStream::eFLAG disk_file_stream::eFlagCopie() {
    return IXStream::FLAG_ACCES_ALEATOIRE;
}

// Compares the volume serial number and both halves of the file index instead of names, so two
// hard links to one file match. If either handle cannot be queried the answer is false, which
// therefore does not prove that the files differ.
bool disk_file_stream::bMemeFichier(const CDiskFile& clA, const CDiskFile& clB) {
    BY_HANDLE_FILE_INFORMATION stA, stB;
    return GetFileInformationByHandle(clA.hGetHandle(), &stA) &&
           GetFileInformationByHandle(clB.hGetHandle(), &stB) &&
           stA.dwVolumeSerialNumber == stB.dwVolumeSerialNumber && stA.nFileIndexHigh == stB.nFileIndexHigh &&
           stA.nFileIndexLow == stB.nFileIndexLow;
}

unsigned disk_file_stream::nErreurMemeFichier() {
    return ERROR_INVALID_PARAMETER;
}

void disk_file_stream::EffaceCopieManquee(const wchar_t* pszNom) {
    CModeErreurSansDialogue clMode;
    // The result is ignored: a file that cannot be deleted simply stays.
    DeleteFileW(pszNom);
}

CDiskFile::~CDiskFile() {
    if (m_hFichier != INVALID_HANDLE_VALUE) CloseHandle(m_hFichier);
    // Both texts must come from the C allocator, and a null pointer is harmless to free.
    free(m_pbyBuffer);
    free(m_pszNomErreur);
}

// --- Opening and closing -----------------------------------------------------------------------

bool CDiskFile::bOpen(const wchar_t* pszName, eACCESS eAccess, eSHARE eShare, eCREATE eCreate, eFLAG eFlag,
                      int* pbCreated) {
    _Efface();
    if (pbCreated) *pbCreated = 0;
    CModeErreurSansDialogue clMode;
    // A null or empty name, or the stored path's own pointer, reopens the path already held.
    // Passing that pointer therefore never assigns the path from its own buffer.
    if (pszName != nullptr && pszName[0] != 0 && pszName != m_clChemin.pszGet()) {
        m_clChemin.AssignAbsolutePath(pszName);
        // The system accepts a name beyond 260 characters only in its long form.
        const wchar_t* pszChemin = m_clChemin.pszGet();
        if (wcslen(pszChemin) > knMaxPath && wcsncmp(pszChemin, L"\\\\?\\", 4) != 0) {
            // The long form is built in a separate string because pszChemin points into the path
            // that Assign is about to change.
            const std::wstring sLong = std::wstring(L"\\\\?\\") + pszChemin;
            m_clChemin.Assign(sLong.c_str());
        }
    }
    // The default access means reading. The value is also kept in m_nAcces, which bWrite quotes in
    // its error text.
    const DWORD nAcces = static_cast<DWORD>(eAccess == ACCESS_DEFAUT ? ACCESS_LECTURE : eAccess);
    m_nAcces = static_cast<int32_t>(nAcces);
    // Fetched again here, since the assignments above may have changed the buffer.
    const wchar_t* pszChemin = m_clChemin.pszGet();
    HANDLE h = INVALID_HANDLE_VALUE;
    // An empty path never reaches the system; setting the error by hand lets it share the failure
    // handling below.
    if (m_clChemin.bIsEmpty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
    } else if (eCreate == CREATE_SI_ABSENT) {
        // Opening in two steps tells an existing file from an absent one: if the first call
        // succeeds *pbCreated stays 0, and if only the second does it becomes 1.
        h = __hCree(pszChemin, nAcces, static_cast<DWORD>(eShare), OPEN_EXISTING, static_cast<DWORD>(eFlag));
        if (h == INVALID_HANDLE_VALUE) {
            h = __hCree(pszChemin, nAcces, static_cast<DWORD>(eShare), OPEN_ALWAYS, static_cast<DWORD>(eFlag));
            if (h != INVALID_HANDLE_VALUE && pbCreated) *pbCreated = 1;
        } else {
            // Callers read the last error to learn that the file was already there.
            SetLastError(ERROR_ALREADY_EXISTS);
        }
    } else {
        h = __hCree(pszChemin, nAcces, static_cast<DWORD>(eShare), static_cast<DWORD>(eCreate),
                    static_cast<DWORD>(eFlag));
    }
    if (h == INVALID_HANDLE_VALUE) {
        // Saved at once, because the calls that build the error may change the thread's last
        // error; it is put back before returning so that the caller can still read it.
        const DWORD nSysteme = GetLastError();
        m_hFichier = INVALID_HANDLE_VALUE;
        m_nAcces = 0;
        // Three creation modes have a message of their own. The others get 0, and the file name is
        // then attached to the error separately.
        const unsigned nMessage = eCreate == CREATE_ECRASE      ? knMsgCree
                                  : eCreate == CREATE_EXISTANT  ? knMsgOuvre
                                  : eCreate == CREATE_SI_ABSENT ? knMsgOuvreOuCree
                                                                : 0;
        _Erreur(nSysteme, nMessage);
        if (nMessage == 0) m_pclError->AddInfo(CXError::EIT_SRCFILE, _pszNomErreur());
        SetLastError(nSysteme);
        return false;
    }
    m_hFichier = h;
    // In this mode success alone sets the flag, without looking at whether a file was there
    // before.
    if (eCreate == CREATE_ECRASE && pbCreated) *pbCreated = 1;
    m_nPosition = 0;
    return true;
}

void CDiskFile::Close() {
    if (m_hFichier == INVALID_HANDLE_VALUE) return;
    // When the system refuses to close, the handle, position and access are all kept, so the
    // object still counts as open.
    if (!CloseHandle(m_hFichier)) return;
    m_hFichier = INVALID_HANDLE_VALUE;
    m_nPosition = 0;
    m_nAcces = 0;
    free(m_pszNomErreur);
    m_pszNomErreur = nullptr;
}

// --- Reading and writing -----------------------------------------------------------------------

bool CDiskFile::bRead(void* p, unsigned n, unsigned* pnDone) {
    _Efface();
    // The error text quotes the offset where the read began, and m_nPosition has already moved by
    // then.
    const int64_t nAvant = m_nPosition;
    DWORD nTotal = 0;
    BOOL bLu = FALSE;
    DWORD nSysteme = 0;
    for (;;) {
        DWORD nLus = 0;
        bLu = ReadFile(m_hFichier, static_cast<unsigned char*>(p) + nTotal, n - nTotal, &nLus, nullptr);
        nTotal += nLus;
        if (bLu) break;
        nSysteme = GetLastError();
        // An interrupted read goes on after the bytes it already delivered.
        if ((nSysteme != ERROR_IO_PENDING && nSysteme != ERROR_SIGNAL_PENDING) || nTotal >= n) break;
    }
    m_nPosition += nTotal;
    if (pnDone) *pnDone = nTotal;
    // The count pointer chooses the contract. With 40 bytes left and n = 100, a caller passing
    // pnDone gets true and 40, while one passing null gets false because it asked for exactly 100.
    // At the end of the file the first caller gets true and 0.
    if (bLu && (pnDone != nullptr || nTotal == n)) return true;
    // A short read is not a system failure, and nSysteme may still hold the code of an earlier
    // interrupted pass.
    if (bLu) nSysteme = 0;
    wchar_t szExact[48], szCompte[80], szOffset[64];
    snwprintfWin(szExact, 48, L"##(IXStream)-bExact=<%d>##", pnDone == nullptr ? 1 : 0);
    snwprintfWin(szCompte, 80, L"##(IXStream)-A lire=<%u>, lu=<%u>##", n, static_cast<unsigned>(nTotal));
    snwprintfWin(szOffset, 64, L"##(IXStream)-Offset=<%I64u>##", static_cast<unsigned long long>(nAvant));
    _Erreur(nSysteme, knMsgLecture, szExact, szCompte, szOffset);
    return false;
}

bool CDiskFile::bWrite(const void* p, unsigned n, unsigned* pnDone) {
    _Efface();
    if (pnDone) *pnDone = 0;
    if (n == 0) return true;
    DWORD nEcrits = 0;
    const BOOL bEcrit = WriteFile(m_hFichier, p, n, &nEcrits, nullptr);
    // Bytes written before a failure still move the position, so it keeps matching the system's
    // own.
    m_nPosition += nEcrits;
    if (pnDone) *pnDone = nEcrits;
    if (bEcrit) return true;
    const DWORD nSysteme = GetLastError();
    wchar_t szAcces[48];
    snwprintfWin(szAcces, 48, L"##(IXStream)-Access=<%x>##", static_cast<unsigned>(m_nAcces));
    _Erreur(nSysteme, knMsgEcriture, szAcces);
    return false;
}

bool CDiskFile::bSeek(int64_t nOffset, eSEEK eOrigin) {
    _Efface();
    // The system's own position follows ours: a relative move starts from where we are.
    DWORD nMethode = eOrigin == SEEK_FIN ? FILE_END : FILE_BEGIN;
    // A move from the current position is turned into an absolute one using m_nPosition; a move
    // from the end keeps its signed offset and leaves the sum to the system.
    const int64_t nCible = eOrigin == SEEK_COURANT ? m_nPosition + nOffset : nOffset;
    // Goes in as the high half of the target and comes back as the high half of the new position.
    // An offset of -10 from the end is sent as -1 and 0xFFFFFFF6.
    LONG nHaut = static_cast<LONG>(static_cast<uint64_t>(nCible) >> 32);
    // 0xFFFFFFFF is both the failure value and a valid low half, for example at position
    // 4294967295. Clearing the error first lets the test below tell them apart.
    SetLastError(0);
    const DWORD nBas = SetFilePointer(m_hFichier, static_cast<LONG>(nCible & 0xFFFFFFFF), &nHaut, nMethode);
    if (nBas == INVALID_SET_FILE_POINTER && GetLastError() != 0) {
        _Erreur(GetLastError(), knMsgPosition);
        return false;
    }
    // The cast to DWORD stops the high half from being sign-extended. With nHaut = 1 and nBas = 5
    // the position is 4294967301.
    m_nPosition = static_cast<int64_t>((static_cast<uint64_t>(static_cast<DWORD>(nHaut)) << 32) | nBas);
    return true;
}

bool CDiskFile::bFlush() {
    _Efface();
    if (FlushFileBuffers(m_hFichier)) return true;
    _Erreur(GetLastError(), knMsgCache);
    return false;
}

bool CDiskFile::bSetSize(int64_t nSize, eGROW eMode) {
    _Efface();
    if (eMode != GROW_ABSOLU && eMode != GROW_RELATIF) return false;
    // SetEndOfFile cuts or extends at the current position, so the seek must come first, and the
    // position stays at the new end afterwards. For a 1000-byte file, GROW_RELATIF with -200 gives
    // 800 bytes.
    if (!bSeek(nSize, eMode == GROW_ABSOLU ? SEEK_DEBUT : SEEK_FIN)) return false;
    if (!SetEndOfFile(m_hFichier)) {
        _Erreur(GetLastError(), knMsgTaille);
        return false;
    }
    return true;
}

bool CDiskFile::bExtendFile(int64_t n) {
    // Extending never shortens a file nor overwrites its bytes: a size of 0 or below is refused
    // before the file is touched, and a file that already holds n bytes is left as it is.
    if (n <= 0) return false;
    const int64_t nTaille = oGetSize();
    // A negative size means that it could not be read, and nothing is changed.
    if (nTaille < 0) return false;
    if (nTaille >= n) return true;
    if (!bSetSize(n, GROW_ABSOLU)) return false;
    // Only a process holding the volume-maintenance privilege may skip the zero fill.
    SetFileValidData(m_hFichier, n);
    const unsigned char byZero = 0;
    // The byte goes to the last offset of the new size, so the length stays n: for n = 4096 it is
    // written at 4095.
    return bWrite(n - 1, &byZero, 1, nullptr);
}

// --- Locks -------------------------------------------------------------------------------------

bool CDiskFile::bLock(uint64_t nOffset, uint64_t nLength) const {
    // The system takes 64-bit ranges as two 32-bit halves. The call does not wait: a range locked
    // elsewhere fails at once.
    return LockFile(m_hFichier, static_cast<DWORD>(nOffset), static_cast<DWORD>(nOffset >> 32),
                    static_cast<DWORD>(nLength), static_cast<DWORD>(nLength >> 32)) != 0;
}

bool CDiskFile::bLockShare(uint64_t nOffset, uint64_t nLength) const {
    return bLock(nOffset, nLength);
}

bool CDiskFile::bUnlock(uint64_t nOffset, uint64_t nLength) const {
    // The range must be exactly the one that was locked; part of it cannot be released alone.
    return UnlockFile(m_hFichier, static_cast<DWORD>(nOffset), static_cast<DWORD>(nOffset >> 32),
                      static_cast<DWORD>(nLength), static_cast<DWORD>(nLength >> 32)) != 0;
}

bool CDiskFile::bLockFileEx(int bLock, int bExclusive) const {
    _Efface();
    OVERLAPPED stDebut = {};
    // A shared lock covers byte 0 and an exclusive one bytes 0 and 1, so the two always overlap
    // and exclude each other. Unlocking needs the same bExclusive as locking, or the lengths
    // differ and the lock stays.
    const DWORD nLongueur = bExclusive ? 2 : 1;
    if (!bLock) {
        UnlockFileEx(m_hFichier, 0, nLongueur, 0, &stDebut);
        return true;
    }
    // Without the fail-immediately flag this call waits until the range is free.
    if (LockFileEx(m_hFichier, bExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, nLongueur, 0, &stDebut)) return true;
    _ErreurVerrou(knMsgBloque, 0, 1);
    return false;
}

// --- The drive-letter name of the open file ------------------------------------------------------

int CDiskFile::bGetVFSFileName(wchar_t* pszOut) {
    if (pszOut == nullptr || bUNCName(m_clChemin.pszGet())) return 0;
    HMODULE hNtdll = LoadLibraryW(L"NTDLL.dll");
    if (hNtdll == nullptr) return 0;
    struct STStatut {
        LONG nStatut;
        ULONG_PTR nInformation;
    };
    using PFN_NtQueryInformationFile = LONG(WINAPI*)(HANDLE, STStatut*, void*, ULONG, int);
    auto pfQuery = reinterpret_cast<PFN_NtQueryInformationFile>(
        reinterpret_cast<void*>(GetProcAddress(hNtdll, "NtQueryInformationFile")));
    int bTrouve = 0;
    // 524 bytes hold a 4-byte length and 260 characters of 2 bytes; the extra character stays zero
    // because the query is told 524.
    alignas(8) unsigned char abyNom[524 + sizeof(wchar_t)] = {};
    STStatut stStatut = {};
    // Information class 9: the name of the file on its volume, its length in bytes first.
    if (pfQuery != nullptr && pfQuery(m_hFichier, &stStatut, abyNom, 524, 9) >= 0) {
        DWORD nOctets = 0;
        memcpy(&nOctets, abyNom, sizeof nOctets);
        const size_t nMax = (524 - sizeof(DWORD)) / sizeof(wchar_t);
        size_t nCaracteres = nOctets / sizeof(wchar_t);
        // Keeps the copy within what the buffer holds: (524 - 4) / 2 = 260 characters, which
        // leaves room in szNom for the terminator.
        if (nCaracteres > nMax) nCaracteres = nMax;
        wchar_t szNom[262] = {};
        memcpy(szNom, abyNom + sizeof(DWORD), nCaracteres * sizeof(wchar_t));
        szNom[nCaracteres] = 0;
        BY_HANDLE_FILE_INFORMATION stInfo = {};
        wchar_t szLecteurs[520] = {};
        if (GetFileInformationByHandle(m_hFichier, &stInfo) && GetLogicalDriveStringsW(519, szLecteurs) != 0) {
            // The roots follow one another, each with its own terminator, and an empty one ends
            // the list. The first matching drive stops the search.
            for (const wchar_t* pszRacine = szLecteurs; *pszRacine && !bTrouve;
                 pszRacine += wcslen(pszRacine) + 1) {
                const wchar_t cLettre = static_cast<wchar_t>(towupper(pszRacine[0]));
                if (cLettre == L'A' || cLettre == L'B') continue;
                if (__nTypeLecteur(pszRacine) != DRIVE_FIXED) continue;
                DWORD nSerie = 0;
                if (!GetVolumeInformationW(pszRacine, nullptr, 0, &nSerie, nullptr, nullptr, nullptr, 0)) continue;
                // The name obtained above has no drive, so the volume serial number is what links
                // the open file to a letter.
                if (nSerie != stInfo.dwVolumeSerialNumber) continue;
                pszOut[0] = pszRacine[0];
                pszOut[1] = L':';
                // The name already starts with '\', so "C:" can be put directly before it. The
                // caller's buffer must hold 261 characters: 2 for the drive, up to 258 of the name
                // and the terminator at index 260.
                wcsncpy(pszOut + 2, szNom, 258);
                pszOut[260] = 0;
                bTrouve = 1;
            }
        }
    }
    FreeLibrary(hNtdll);
    return bTrouve;
}

// --- File times --------------------------------------------------------------------------------

bool CDiskFile::bSetTime(const FILETIME*, const FILETIME* pstAccess, const FILETIME* pstWrite) const {
    // The creation time passed in is ignored and null is sent in its place, so the file keeps its
    // own; a null access or write time is likewise left unchanged.
    return SetFileTime(m_hFichier, nullptr, pstAccess, pstWrite) != 0;
}
