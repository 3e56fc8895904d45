// The disk-file stream over Win32 handles: what the Windows build does differently from the POSIX
// one (open dispositions and the "already exists" answer, share modes, long names, byte-range and
// whole-file locks, the drive-letter name of an open file, clean-up of a failed extraction).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "common/disk_file_checks.h"
#include "common/temp_dir.h"
#include "toolkit/xerror.h"
#include "utilities/disk_file.h"

namespace {

using S = IXStream;

class WindowsDiskFile : public pgntest::CTempDirTest {
protected:
    static bool bOpen(CDiskFile& cl, const std::wstring& sNom, S::eACCESS eAccess, S::eSHARE eShare,
                      S::eCREATE eCreate, int* pbCree = nullptr) {
        return cl.bOpen(sNom.c_str(), eAccess, eShare, eCreate, S::FLAG_AUCUN, pbCree);
    }
    static std::wstring sUser(const CDiskFile& cl) {
        const wchar_t* psz = cl.pclGetXError()->pszGetUserMessage();
        return psz ? psz : L"";
    }
    static bool bDebug(const CDiskFile& cl, const wchar_t* pszLine) {
        const wchar_t* psz = cl.pclGetXError()->pszGetDebugMessage();
        return psz != nullptr && wcsstr(psz, pszLine) != nullptr;
    }
    static unsigned nSysteme(const CDiskFile& cl) { return cl.pclGetXError()->dwGetSystemErrorCode(); }
    // The file name the error carries as its information item.
    static std::wstring sInfoFichier(const CDiskFile& cl) {
        const void* p = nullptr;
        if (!cl.pclGetXError()->bGetInfo(CXError::EIT_SRCFILE, &p) || p == nullptr) return L"<none>";
        return static_cast<const wchar_t*>(p);
    }
};

TEST_F(WindowsDiskFile, OpenDispositionsAndTheAlreadyExistsAnswer) {
    const std::wstring sNom = Nom("neuf.dat");
    CDiskFile cl;
    EXPECT_FALSE(cl.bIsOpen());
    EXPECT_EQ(cl.veGetAccess(), 0) << "a new stream holds no access";

    // Open-always on a missing file creates it; on an existing one it says so through the last error.
    int bCree = -1;
    SetLastError(0);
    ASSERT_TRUE(bOpen(cl, sNom, S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, S::CREATE_SI_ABSENT, &bCree));
    EXPECT_EQ(bCree, 1);
    EXPECT_EQ(static_cast<uint32_t>(cl.veGetAccess()), 0xC0000000u) << "the desired access as given";
    EXPECT_EQ(std::wstring(cl.pszGetName()), sNom) << "the absolute name, with the system's separators";
    cl.Close();
    EXPECT_FALSE(cl.bIsOpen());
    EXPECT_EQ(cl.veGetAccess(), 0);
    cl.Close();  // closing a closed stream changes nothing
    EXPECT_EQ(std::wstring(cl.pszGetName()), sNom);

    bCree = -1;
    ASSERT_TRUE(bOpen(cl, sNom, S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, S::CREATE_SI_ABSENT, &bCree));
    EXPECT_EQ(bCree, 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(cl.bWrite("abc", 3, nullptr));
    cl.Close();

    // Create-always empties an existing file and reports it as created.
    bCree = -1;
    ASSERT_TRUE(bOpen(cl, sNom, S::ACCESS_ECRITURE, S::SHARE_AUCUN, S::CREATE_ECRASE, &bCree));
    EXPECT_EQ(bCree, 1);
    EXPECT_EQ(cl.oGetSize(), 0);
    // Reopening takes the kept path; the default access reads.
    EXPECT_TRUE(cl.bReopen(S::ACCESS_DEFAUT, S::SHARE_AUCUN, S::CREATE_EXISTANT, S::FLAG_AUCUN));
    EXPECT_EQ(static_cast<uint32_t>(cl.veGetAccess()), 0x80000000u);
    cl.Close();

    // A relative name opens as the absolute name of the current directory's file.
    wchar_t szAvant[MAX_PATH + 1];
    ASSERT_TRUE(GetCurrentDirectoryW(MAX_PATH + 1, szAvant));
    ASSERT_TRUE(SetCurrentDirectoryW(Nom("").c_str()));
    CDiskFile clRelatif;
    const bool bRelatif = bOpen(clRelatif, L"neuf.dat", S::ACCESS_LECTURE, S::SHARE_AUCUN, S::CREATE_EXISTANT);
    SetCurrentDirectoryW(szAvant);
    ASSERT_TRUE(bRelatif);
    EXPECT_EQ(std::wstring(clRelatif.pszGetName()), sNom);

    // Each disposition fails with its own message, the system's code and the name as information;
    // the last error is the failure's code.
    struct {
        S::eCREATE eCreate;
        const wchar_t* pszMessage;  // null: no user message
    } const tabEchecs[] = {
        {S::CREATE_EXISTANT, L"Impossible d'ouvrir le fichier <"},
        {S::CREATE_SI_ABSENT, L"Impossible d'ouvrir ou de créer le fichier <"},
        {S::CREATE_ECRASE, L"Impossible de créer le fichier <"},
        {static_cast<S::eCREATE>(CREATE_NEW), nullptr},
    };
    const std::wstring sManquant = Nom("absent\\x.dat");
    for (const auto& st : tabEchecs) {
        SCOPED_TRACE(static_cast<int>(st.eCreate));
        CDiskFile clE;
        SetLastError(0);
        EXPECT_FALSE(bOpen(clE, sManquant, S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, st.eCreate));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
        EXPECT_EQ(clE.pclGetXError()->eGetErrorLevel(), CXError::EL_FATAL);
        EXPECT_EQ(nSysteme(clE), static_cast<unsigned>(ERROR_PATH_NOT_FOUND));
        if (st.pszMessage != nullptr) {
            EXPECT_EQ(sUser(clE), st.pszMessage + sManquant + L">.");
        } else {
            EXPECT_EQ(sUser(clE), L"");
        }
        EXPECT_EQ(sInfoFichier(clE), sManquant);
        EXPECT_TRUE(bDebug(clE, L"##(IXStream)-Handle=<"));
        EXPECT_FALSE(clE.bIsOpen());
        EXPECT_EQ(clE.veGetAccess(), 0);
    }

    // Create-new on an existing file: the system's own refusal.
    CDiskFile clNouveau;
    EXPECT_FALSE(bOpen(clNouveau, sNom, S::ACCESS_ECRITURE, S::SHARE_AUCUN, static_cast<S::eCREATE>(CREATE_NEW)));
    EXPECT_EQ(nSysteme(clNouveau), static_cast<unsigned>(ERROR_FILE_EXISTS));
}

TEST_F(WindowsDiskFile, MissingDriveAsksNoDialogAndKeepsTheCallersErrorMode) {
    // A drive letter that no system maps: the open fails quietly, and the process's error mode is
    // the caller's again afterwards.
    wchar_t szLecteurs[520] = {};
    ASSERT_NE(GetLogicalDriveStringsW(519, szLecteurs), 0u);
    wchar_t cLibre = 0;
    for (wchar_t c = L'Q'; c <= L'Y' && cLibre == 0; c++) {
        bool bPris = false;
        for (const wchar_t* p = szLecteurs; *p; p += wcslen(p) + 1) bPris = bPris || towupper(p[0]) == c;
        if (!bPris) cLibre = c;
    }
    ASSERT_NE(cLibre, 0);
    const std::wstring sNom = std::wstring(1, cLibre) + L":\\pgn\\x.dat";
    const UINT nAvant = SetErrorMode(0);
    CDiskFile cl;
    EXPECT_FALSE(bOpen(cl, sNom, S::ACCESS_LECTURE, S::SHARE_AUCUN, S::CREATE_EXISTANT));
    const DWORD nErreur = GetLastError();
    EXPECT_EQ(GetErrorMode(), 0u);
    EXPECT_NE(nErreur, 0u);
    EXPECT_EQ(nSysteme(cl), nErreur);
    EXPECT_FALSE(CDiskFile::bDelete(sNom.c_str(), nullptr));
    EXPECT_EQ(GetErrorMode(), 0u);
    SetErrorMode(nAvant);
}

TEST_F(WindowsDiskFile, LongNamesOpenThroughTheLongPathForm) {
    // A name of about 300 characters: its folders are made through the long form too.
    std::wstring sDossier = L"\\\\?\\" + Nom("");
    sDossier.pop_back();
    const std::wstring sSegment(60, L'd');
    for (int i = 0; i < 4; i++) {
        sDossier += L"\\" + sSegment;
        ASSERT_TRUE(CreateDirectoryW(sDossier.c_str(), nullptr)) << GetLastError();
    }
    const std::wstring sLong = sDossier.substr(4) + L"\\fichier-long.dat";
    ASSERT_GT(sLong.size(), 260u);
    ASSERT_LT(sLong.size(), 520u);

    CDiskFile cl;
    int bCree = 0;
    ASSERT_TRUE(bOpen(cl, sLong, S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, S::CREATE_SI_ABSENT, &bCree));
    EXPECT_EQ(bCree, 1);
    EXPECT_EQ(std::wstring(cl.pszGetName()), L"\\\\?\\" + sLong);
    EXPECT_TRUE(cl.bWrite("long", 4, nullptr));
    cl.Close();

    // A name already in the long form keeps its one prefix.
    CDiskFile clPrefixe;
    ASSERT_TRUE(bOpen(clPrefixe, L"\\\\?\\" + sLong, S::ACCESS_LECTURE, S::SHARE_AUCUN, S::CREATE_EXISTANT));
    EXPECT_EQ(std::wstring(clPrefixe.pszGetName()), L"\\\\?\\" + sLong);
    EXPECT_EQ(clPrefixe.oGetSize(), 4);
    clPrefixe.Close();

    // A short name stays as it is.
    CDiskFile clCourt;
    const std::wstring sCourt = Nom("court.dat");
    ASSERT_TRUE(bOpen(clCourt, sCourt, S::ACCESS_ECRITURE, S::SHARE_AUCUN, S::CREATE_ECRASE));
    EXPECT_EQ(std::wstring(clCourt.pszGetName()), sCourt);
    clCourt.Close();

    EXPECT_TRUE(CDiskFile::bDelete((L"\\\\?\\" + sLong).c_str(), nullptr));
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(RemoveDirectoryW(sDossier.c_str()));
        sDossier.erase(sDossier.rfind(L'\\'));
    }
}

TEST_F(WindowsDiskFile, ReadsWritesSeeksAndSizes) {
    const std::wstring sNom = Fichier("cent.dat", std::string(100, 'x'));
    CDiskFile cl;
    ASSERT_TRUE(bOpen(cl, sNom, S::ACCESS_LECTURE_ECRITURE, S::SHARE_EXCLUSIF, S::CREATE_EXISTANT));
    pgntest::ExpectReadsWritesSeeksAndSizes(cl, sNom);
    char tab[200];
    unsigned n = 0;

    // Offsets beyond 4 GiB pass whole through the two halves of the system's file pointer.
    const int64_t nLoin = (int64_t{5} << 32) + 7;
    ASSERT_TRUE(cl.bSeek(nLoin, S::SEEK_DEBUT));
    EXPECT_EQ(cl.oGetOffset(), nLoin);
    ASSERT_TRUE(cl.bSeek(-nLoin + 1, S::SEEK_COURANT));
    EXPECT_EQ(cl.oGetOffset(), 1);
    EXPECT_FALSE(cl.bSeek(-1, S::SEEK_DEBUT)) << "before the start";
    EXPECT_EQ(nSysteme(cl), static_cast<unsigned>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(sUser(cl), L"Impossible de se repositionner dans le fichier <" + sNom + L">.");
    EXPECT_EQ(cl.oGetOffset(), 1) << "a failed seek keeps the position";

    // Extending: the zero fill cannot be skipped without the volume privilege, the file still grows.
    EXPECT_TRUE(cl.bExtendFile(5000));
    EXPECT_EQ(cl.oGetSize(), 5000);
    ASSERT_TRUE(cl.bRead(4990, tab, 10, nullptr));
    EXPECT_EQ(std::string(tab, 10), std::string(10, '\0'));
    EXPECT_TRUE(cl.bFlush());
    cl.Close();

    // The handle's access decides: a read-only stream cannot write, a write-only one cannot read.
    CDiskFile clLecture;
    ASSERT_TRUE(bOpen(clLecture, sNom, S::ACCESS_LECTURE, S::SHARE_AUCUN, S::CREATE_EXISTANT));
    EXPECT_FALSE(clLecture.bWrite("z", 1, &n));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(nSysteme(clLecture), static_cast<unsigned>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(sUser(clLecture), L"Impossible d'écrire dans le fichier <" + sNom + L">.");
    EXPECT_TRUE(bDebug(clLecture, L"##(IXStream)-Access=<80000000>##"));
    EXPECT_FALSE(clLecture.bFlush()) << "nothing to flush through a read-only handle";
    EXPECT_EQ(sUser(clLecture), L"Impossible de vider les caches du fichier <" + sNom + L">.");
    EXPECT_FALSE(clLecture.bSetSize(10, S::GROW_ABSOLU));
    EXPECT_EQ(sUser(clLecture), L"Impossible de changer la taille du fichier <" + sNom + L">.");
    CDiskFile clEcriture;
    ASSERT_TRUE(bOpen(clEcriture, sNom, S::ACCESS_ECRITURE, S::SHARE_AUCUN, S::CREATE_EXISTANT));
    ASSERT_TRUE(clEcriture.bWrite("0123", 4, nullptr));
    EXPECT_FALSE(clEcriture.bRead(0, tab, 4, &n));
    EXPECT_EQ(nSysteme(clEcriture), static_cast<unsigned>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(bDebug(clEcriture, L"##(IXStream)-bExact=<0>##"));
}

TEST_F(WindowsDiskFile, WideTextIsTwoBytesACharacter) {
    const std::wstring sNom = Nom("large.txt");
    CDiskFile cl;
    ASSERT_TRUE(bOpen(cl, sNom, S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, S::CREATE_ECRASE));
    ASSERT_TRUE(cl.bWriteString(L"%s", L"é\U0001F600"));
    EXPECT_EQ(cl.oGetSize(), 6) << "UTF-16: one unit, then a surrogate pair";
    ASSERT_TRUE(cl.bSetSize(0, S::GROW_ABSOLU));

    // The wide line input reads 80 characters at a time: a CR LF split between two chunks, a line
    // longer than the room, and a last line without an end.
    const std::wstring sLong(79, L'l');
    const std::wstring sTexte = sLong + L"\r\nsuite\r\n" + std::wstring(30, L'x') + L"\r\nfin";
    ASSERT_TRUE(cl.bWrite(0, sTexte.data(), static_cast<unsigned>(sTexte.size() * 2), nullptr));
    ASSERT_TRUE(cl.bSeek(0, S::SEEK_DEBUT));
    wchar_t sz[100];
    int bCoupe = 0;
    ASSERT_TRUE(cl.bReadLine(sz, 100, &bCoupe, 0));
    EXPECT_EQ(std::wstring(sz), sLong);
    EXPECT_EQ(bCoupe, 0);
    ASSERT_TRUE(cl.bReadLine(sz, 100, &bCoupe, 0));
    EXPECT_EQ(std::wstring(sz), L"suite");
    ASSERT_TRUE(cl.bReadLine(sz, 21, &bCoupe, 0));
    EXPECT_EQ(std::wstring(sz), std::wstring(20, L'x'));
    EXPECT_EQ(bCoupe, 1);
    ASSERT_TRUE(cl.bReadLine(sz, 100, &bCoupe, 0));
    EXPECT_EQ(std::wstring(sz), std::wstring(10, L'x'));
    ASSERT_TRUE(cl.bReadLine(sz, 100, &bCoupe, 0));
    EXPECT_EQ(std::wstring(sz), L"fin");
    EXPECT_FALSE(cl.bReadLine(sz, 100, &bCoupe, 0));
}

TEST_F(WindowsDiskFile, ShareModesDecideWhoElseMayOpen) {
    const std::wstring sNom = Fichier("partage.dat", "0123456789");
    struct {
        S::eSHARE ePremier;
        S::eACCESS eSecond;
        S::eSHARE eSecondPartage;
        bool bOuvre;
    } const tabCas[] = {
        {S::SHARE_EXCLUSIF, S::ACCESS_LECTURE, S::SHARE_AUCUN, false},
        {S::SHARE_LECTURE, S::ACCESS_LECTURE, S::SHARE_AUCUN, true},
        {S::SHARE_LECTURE, S::ACCESS_ECRITURE, S::SHARE_AUCUN, false},
        {S::SHARE_AUCUN, S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, true},
        // The second's own share mode must allow the first's access (read and write).
        {S::SHARE_AUCUN, S::ACCESS_LECTURE, S::SHARE_LECTURE, false},
    };
    for (const auto& st : tabCas) {
        SCOPED_TRACE(testing::Message() << st.ePremier << "/" << std::hex << st.eSecond << "/" << st.eSecondPartage);
        CDiskFile clPremier, clSecond;
        ASSERT_TRUE(bOpen(clPremier, sNom, S::ACCESS_LECTURE_ECRITURE, st.ePremier, S::CREATE_EXISTANT));
        EXPECT_EQ(bOpen(clSecond, sNom, st.eSecond, st.eSecondPartage, S::CREATE_EXISTANT), st.bOuvre);
        if (!st.bOuvre) {
            EXPECT_EQ(nSysteme(clSecond), static_cast<unsigned>(ERROR_SHARING_VIOLATION));
            EXPECT_EQ(sUser(clSecond), L"Impossible d'ouvrir le fichier <" + sNom + L">.");
        }
    }
}

TEST_F(WindowsDiskFile, OpenRetriesWhileTheFileIsShared) {
    const std::wstring sNom = Fichier("occupe.dat", "x");
    CDiskFile clTient;
    ASSERT_TRUE(bOpen(clTient, sNom, S::ACCESS_LECTURE_ECRITURE, S::SHARE_EXCLUSIF, S::CREATE_EXISTANT));

    // A count of tries, then a time limit: both give up on a file that stays held.
    CDiskFile cl;
    EXPECT_FALSE(cl.bOpenReessais(sNom.c_str(), 1, 3, S::ACCESS_LECTURE, S::SHARE_LECTURE, S::CREATE_EXISTANT,
                                  S::FLAG_AUCUN, nullptr));
    EXPECT_EQ(nSysteme(cl), static_cast<unsigned>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(cl.bOpenReessais(sNom.c_str(), 0, 150, S::ACCESS_LECTURE, S::SHARE_LECTURE,
                                  S::CREATE_EXISTANT, S::FLAG_AUCUN, nullptr));
    EXPECT_EQ(nSysteme(cl), static_cast<unsigned>(ERROR_SHARING_VIOLATION));
    // Any other failure is final at once.
    EXPECT_FALSE(cl.bOpenReessais(Nom("absent.dat").c_str(), 1, 1000000, S::ACCESS_LECTURE, S::SHARE_LECTURE,
                                  S::CREATE_EXISTANT, S::FLAG_AUCUN, nullptr));
    EXPECT_EQ(nSysteme(cl), static_cast<unsigned>(ERROR_FILE_NOT_FOUND));

    // The file let go while the retries run: the open succeeds.
    std::thread clLache([&] {
        Sleep(100);
        clTient.Close();
    });
    EXPECT_TRUE(cl.bOpenReessais(sNom.c_str(), 0, 60000, S::ACCESS_LECTURE, S::SHARE_LECTURE, S::CREATE_EXISTANT,
                                 S::FLAG_AUCUN, nullptr));
    clLache.join();
    EXPECT_EQ(static_cast<uint32_t>(cl.veGetAccess()), 0xC0000000u) << "a read is retried for reading and writing";
}

TEST_F(WindowsDiskFile, ByteRangeLocksAgainstAnotherHandle) {
    const std::wstring sNom = Fichier("verrou.dat", std::string(16, 'v'));
    CDiskFile clA, clB;
    ASSERT_TRUE(bOpen(clA, sNom, S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, S::CREATE_EXISTANT));
    ASSERT_TRUE(bOpen(clB, sNom, S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, S::CREATE_EXISTANT));

    ASSERT_TRUE(clA.bLockFile(4, 2));
    // The other handle is refused at once with the system's own reason; ranges beside are free.
    EXPECT_FALSE(clB.bLockFile(5, 4));
    EXPECT_EQ(nSysteme(clB), static_cast<unsigned>(ERROR_LOCK_VIOLATION));
    EXPECT_EQ(sUser(clB), L"Impossible de bloquer le fichier <" + sNom + L"> à l'offset <5> sur <4> octets.");
    EXPECT_EQ(sInfoFichier(clB), sNom);
    EXPECT_FALSE(clB.bLock(4, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_FALSE(clB.bLockShare(0, 16));
    EXPECT_TRUE(clB.bLockFile(6, 2));

    // Ranges and offsets of 64 bits reach the system in their two halves.
    const uint64_t nLoin = (uint64_t{3} << 32) + 10;
    ASSERT_TRUE(clA.bLockFile(nLoin, uint64_t{1} << 32));
    EXPECT_FALSE(clB.bLock(nLoin + (uint64_t{1} << 32) - 1, 1));
    EXPECT_TRUE(clB.bLock(nLoin + (uint64_t{1} << 32), 1));
    EXPECT_TRUE(clA.bUnlockFile(nLoin, uint64_t{1} << 32));

    // Unlocking what is not locked fails with its own message.
    EXPECT_FALSE(clA.bUnlockFile(8, 1));
    EXPECT_NE(nSysteme(clA), 0u);
    EXPECT_EQ(nSysteme(clA), static_cast<unsigned>(GetLastError()));
    EXPECT_EQ(sUser(clA), L"Impossible de débloquer le fichier <" + sNom + L"> à l'offset <8> sur <1> octets.");
    EXPECT_TRUE(clA.bUnlockFile(4, 2));
    EXPECT_TRUE(clB.bLockFile(4, 2));
    // Closing the handle lets its locks go.
    clB.Close();
    EXPECT_TRUE(clA.bLockFile(0, 16));
}

TEST_F(WindowsDiskFile, WholeFileLocksShareOrWait) {
    const std::wstring sNom = Fichier("ex.dat", "ex");
    CDiskFile clA, clB;
    ASSERT_TRUE(bOpen(clA, sNom, S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, S::CREATE_EXISTANT));
    ASSERT_TRUE(bOpen(clB, sNom, S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, S::CREATE_EXISTANT));

    // Shared locks of two handles stand together.
    ASSERT_TRUE(clA.bLockFileEx(1, 0));
    EXPECT_TRUE(clB.bLockFileEx(1, 0));
    EXPECT_TRUE(clB.bLockFileEx(0, 0));

    // An exclusive lock waits until the shared one is let go.
    std::atomic<int> nEtat{0};
    std::thread clAttend([&] {
        nEtat = clB.bLockFileEx(1, 1) ? 1 : 2;
    });
    Sleep(200);
    EXPECT_EQ(nEtat.load(), 0) << "granted while another handle held its shared lock";
    EXPECT_TRUE(clA.bLockFileEx(0, 0));
    clAttend.join();
    EXPECT_EQ(nEtat.load(), 1);

    // The exclusive lock covers two bytes: a byte-range lock of the second is refused.
    EXPECT_FALSE(clA.bLock(1, 1));
    EXPECT_TRUE(clA.bLock(2, 1));
    // Unlocking answers true even with nothing locked.
    EXPECT_TRUE(clB.bLockFileEx(0, 1));
    EXPECT_TRUE(clB.bLockFileEx(0, 1));
    EXPECT_TRUE(clA.bLock(0, 2));

    // A failed whole-file lock reports 28145 at offset 0 for one byte.
    CDiskFile clFerme;
    EXPECT_FALSE(clFerme.bLockFileEx(1, 0));
    EXPECT_EQ(nSysteme(clFerme), static_cast<unsigned>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(sUser(clFerme), L"Impossible de bloquer le fichier <> à l'offset <0> sur <1> octets.");
}

TEST_F(WindowsDiskFile, DriveLetterNameOfTheOpenFile) {
    const std::wstring sNom = Fichier("vfs.dat", "v");
    CDiskFile cl;
    wchar_t szOut[261];
    EXPECT_EQ(cl.bGetVFSFileName(szOut), 0) << "no open file";
    ASSERT_TRUE(bOpen(cl, sNom, S::ACCESS_LECTURE, S::SHARE_AUCUN, S::CREATE_EXISTANT));
    ASSERT_EQ(cl.bGetVFSFileName(szOut), 1);
    // The same file through the name found: letter, colon and the name on the volume.
    EXPECT_EQ(szOut[1], L':');
    EXPECT_EQ(_wcsicmp(szOut, sNom.c_str()), 0) << std::wstring(szOut);
    EXPECT_EQ(cl.bGetVFSFileName(nullptr), 0);

    // A network name answers 0 before anything is asked of the system.
    CDiskFile clReseau;
    EXPECT_FALSE(bOpen(clReseau, L"\\\\pgn-no-such-host\\share\\x.dat", S::ACCESS_LECTURE, S::SHARE_AUCUN,
                       S::CREATE_EXISTANT));
    EXPECT_TRUE(CDiskFile::bUNCName(clReseau.pszGetName()));
    EXPECT_EQ(clReseau.bGetVFSFileName(szOut), 0);
}

TEST_F(WindowsDiskFile, FailedExtractionLeavesNoTarget) {
    std::string sDonnees(150000, 0);
    for (size_t i = 0; i < sDonnees.size(); i++) sDonnees[i] = static_cast<char>(i * 31 + 7);
    const std::wstring sSource = Fichier("source.bin", sDonnees);

    CDiskFile cl;
    ASSERT_TRUE(bOpen(cl, sSource, S::ACCESS_LECTURE, S::SHARE_AUCUN, S::CREATE_EXISTANT));
    // The target is opened for others to read and write too: a reader holding it does not stop the
    // copy, which replaces what was there.
    const std::wstring sPart = Fichier("partie.bin", "old contents");
    CDiskFile clLecteur;
    ASSERT_TRUE(bOpen(clLecteur, sPart, S::ACCESS_LECTURE, S::SHARE_AUCUN, S::CREATE_EXISTANT));
    ASSERT_TRUE(cl.bExtract(sPart.c_str(), 1000, 70000));
    EXPECT_EQ(clLecteur.oGetSize(), 70000);
    clLecteur.Close();
    EXPECT_EQ(Contenu(sPart), sDonnees.substr(1000, 70000));
    EXPECT_EQ(cl.oGetOffset(), 71000);

    // The source of an append is opened sharing read and write: a writer holding it does not stop it.
    CDiskFile clCible, clTientSource;
    const std::wstring sCible = Fichier("cible.bin", "head");
    ASSERT_TRUE(bOpen(clTientSource, sPart, S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, S::CREATE_EXISTANT));
    ASSERT_TRUE(bOpen(clCible, sCible, S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, S::CREATE_EXISTANT));
    EXPECT_TRUE(clCible.bExtractFromFile(sPart.c_str(), 5, 10));
    EXPECT_EQ(clCible.oGetSize(), 14);
    clCible.Close();
    EXPECT_EQ(Contenu(sCible), "head" + sDonnees.substr(1005, 10));
    clTientSource.Close();

    // A source that cannot be read: the target made for the copy goes again.
    CDiskFile clEcriture;
    ASSERT_TRUE(bOpen(clEcriture, sSource, S::ACCESS_ECRITURE, S::SHARE_AUCUN, S::CREATE_EXISTANT));
    const std::wstring sRate = Nom("rate.bin");
    EXPECT_FALSE(clEcriture.bExtract(sRate.c_str(), 0, 10));
    EXPECT_EQ(GetFileAttributesW(sRate.c_str()), INVALID_FILE_ATTRIBUTES) << "the failed copy's file is left";
    // A target that cannot be made: nothing is copied.
    EXPECT_FALSE(cl.bExtract(Nom("absent\\copie.bin").c_str(), 0, 10));
    // A source that cannot be opened leaves the target as it was.
    CDiskFile clCible2;
    ASSERT_TRUE(bOpen(clCible2, sCible, S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, S::CREATE_EXISTANT));
    EXPECT_FALSE(clCible2.bExtractFromFile(Nom("absent.bin").c_str(), 0, 10));
    EXPECT_EQ(clCible2.oGetSize(), 14);
}

TEST_F(WindowsDiskFile, NameLevelServices) {
    // The current directory, in the room the loader gives it.
    wchar_t sz[261];
    ASSERT_TRUE(CDiskFile::bGetCurrentDirectory(sz, nullptr));
    wchar_t szSysteme[MAX_PATH + 1];
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH + 1, szSysteme), 0u);
    EXPECT_STREQ(sz, szSysteme);

    // The absolute form answers its length, or the room it needs when it does not fit.
    wchar_t szPlein[300];
    const unsigned n = CDiskFile::GetFullPathName(L"a\\..\\b.txt", 300, szPlein, nullptr);
    EXPECT_EQ(n, wcslen(szPlein));
    EXPECT_EQ(std::wstring(szPlein), std::wstring(szSysteme) + (szSysteme[wcslen(szSysteme) - 1] == L'\\' ? L"" : L"\\") +
                                         L"b.txt");
    wchar_t szPetit[4];
    EXPECT_EQ(CDiskFile::GetFullPathName(L"a\\..\\b.txt", 4, szPetit, nullptr), n + 1);

    const std::wstring sNom = Fichier("efface.dat", "e");
    unsigned nErreur = 0;
    EXPECT_TRUE(CDiskFile::bExist(sNom.c_str(), nErreur, nullptr));
    EXPECT_TRUE(CDiskFile::bDelete(sNom.c_str(), nullptr));
    EXPECT_FALSE(CDiskFile::bExist(sNom.c_str(), nErreur, nullptr));
    EXPECT_EQ(nErreur, static_cast<unsigned>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(CDiskFile::bDelete(sNom.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
