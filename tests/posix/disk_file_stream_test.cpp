/*
 * Drives CDiskFile on real files in a throw-away folder, checking both the results and the error
 * object that a failed call leaves on the stream. Files are prepared and read back outside the
 * class under test with the fixture's helpers, so a fault in reading cannot hide one in writing.
 * The tests go from opening and error texts through reads, lines, copies and moves to locks and
 * file times. The lock test needs a second process, which it forks and synchronises through two
 * pipes.
 */
#include <gtest/gtest.h>

#include "common/disk_file_checks.h"
#include "common/temp_dir.h"
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "toolkit/xerror.h"
#include "utilities/disk_file.h"

namespace {

using DiskFileStream = pgntest::CTempDirTest;

using S = IXStream;

TEST_F(DiskFileStream, OpenCreatesOrReportsExisting) {
    const std::wstring sNom = Nom("neuf.dat");
    CDiskFile cl;
    // Neither possible answer is -1, so the checks below also show that bOpen wrote the flag.
    int bCree = -1;
    ASSERT_TRUE(cl.bOpen(sNom.c_str(), S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, S::CREATE_SI_ABSENT,
                         S::FLAG_AUCUN, &bCree));
    EXPECT_EQ(bCree, 1);
    EXPECT_TRUE(cl.bIsOpen());
    EXPECT_EQ(std::wstring(cl.pszGetName()), sNom);
    cl.Close();
    EXPECT_FALSE(cl.bIsOpen());
    EXPECT_EQ(std::wstring(cl.pszGetName()), sNom) << "the path stays after closing";

    // Cleared so that EEXIST can only come from the open that follows. That open succeeds, and the
    // code just tells that the file was already there.
    errno = 0;
    ASSERT_TRUE(cl.bOpen(sNom.c_str(), S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, S::CREATE_SI_ABSENT,
                         S::FLAG_AUCUN, &bCree));
    EXPECT_EQ(bCree, 0);
    EXPECT_EQ(errno, EEXIST);
    // No name is passed: the reopen relies on the path kept by the stream.
    EXPECT_TRUE(cl.bReopen(S::ACCESS_LECTURE, S::SHARE_LECTURE, S::CREATE_EXISTANT, S::FLAG_AUCUN));

    // Backslashes from the runtime become slashes.
    std::wstring sAvecAntislash = sNom;
    // Only the separator before the file name is changed. Left as it is, it would be an ordinary
    // character of a POSIX file name, and CREATE_EXISTANT would find nothing.
    sAvecAntislash[sAvecAntislash.rfind(L'/')] = L'\\';
    CDiskFile clB;
    EXPECT_TRUE(clB.bOpen(sAvecAntislash.c_str(), S::ACCESS_DEFAUT, S::SHARE_AUCUN, S::CREATE_EXISTANT,
                          S::FLAG_AUCUN, nullptr));

    // The wording of the error depends on the creation mode, not on the system error, which is
    // ENOENT for all three. nMessage only labels a failing row and is not compared with anything.
    struct {
        S::eCREATE eCreate;
        unsigned nMessage;
        const wchar_t* pszDebut;
    } const tabEchecs[] = {
        {S::CREATE_EXISTANT, 28139, L"Impossible d'ouvrir le fichier <"},
        {S::CREATE_SI_ABSENT, 28002, L"Impossible d'ouvrir ou de créer le fichier <"},
        {S::CREATE_ECRASE, 28140, L"Impossible de créer le fichier <"},
    };
    // The folder itself is missing, so the modes that create a file fail as well.
    const std::wstring sManquant = Nom("absent/x.dat");
    for (const auto& st : tabEchecs) {
        CDiskFile clE;
        EXPECT_FALSE(clE.bOpen(sManquant.c_str(), S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, st.eCreate,
                               S::FLAG_AUCUN, nullptr));
        const CXError* pcl = clE.pclGetXError();
        EXPECT_EQ(pcl->eGetErrorLevel(), CXError::EL_FATAL);
        EXPECT_EQ(pcl->dwGetSystemErrorCode(), static_cast<unsigned>(ENOENT));
        EXPECT_EQ(std::wstring(pcl->pszGetUserMessage()), st.pszDebut + sManquant + L">.") << st.nMessage;
        EXPECT_NE(wcsstr(pcl->pszGetDebugMessage(), L"##(IXStream)-Handle=<"), nullptr);
        EXPECT_FALSE(clE.bIsOpen());
        // The path is kept after a failed open too, so the stream can still name the file.
        EXPECT_EQ(std::wstring(clE.pszGetName()), sManquant);
    }
}

TEST_F(DiskFileStream, ReadsWritesAndSizes) {
    const std::wstring sNom = Fichier("cent.dat", std::string(100, 'x'));
    CDiskFile cl;
    ASSERT_TRUE(cl.bOpen(sNom.c_str(), S::ACCESS_LECTURE_ECRITURE, S::SHARE_EXCLUSIF, S::CREATE_EXISTANT,
                         S::FLAG_AUCUN, nullptr));
    // These checks are shared through common/disk_file_checks.h and expect the 100-byte file made
    // above.
    pgntest::ExpectReadsWritesSeeksAndSizes(cl, sNom);
    EXPECT_TRUE(cl.bFlush());

    // Writing through a read-only stream reports the access flags.
    CDiskFile clLecture;
    // This second stream opens while cl still holds the file exclusively, in the same process and
    // without asking for a share lock.
    ASSERT_TRUE(clLecture.bOpen(sNom.c_str(), S::ACCESS_LECTURE, S::SHARE_AUCUN, S::CREATE_EXISTANT,
                                S::FLAG_AUCUN, nullptr));
    EXPECT_FALSE(clLecture.bWrite("z", 1, nullptr));
    // The system refuses a write on a descriptor opened for reading with EBADF, and the debug text
    // carries the access flags to explain it.
    EXPECT_EQ(clLecture.pclGetXError()->dwGetSystemErrorCode(), static_cast<unsigned>(EBADF));
    EXPECT_NE(wcsstr(clLecture.pclGetXError()->pszGetDebugMessage(), L"##(IXStream)-Access=<800>##"),
              nullptr);
}

TEST_F(DiskFileStream, FormattedTextAndLines) {
    const std::wstring sNom = Nom("texte.txt");
    CDiskFile cl;
    ASSERT_TRUE(cl.bOpen(sNom.c_str(), S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, S::CREATE_ECRASE,
                         S::FLAG_AUCUN, nullptr));
    EXPECT_TRUE(cl.bWriteString("%d items", 3));
    // "3 items" is 7 bytes: no terminator reaches the file.
    EXPECT_EQ(cl.oGetSize(), 7);
    EXPECT_TRUE(cl.bWriteString(L"%s", L"é"));
    // The wide form stores characters as they are in memory, so the single letter adds
    // sizeof(wchar_t) bytes, not the two of its UTF-8 form.
    EXPECT_EQ(cl.oGetSize(), static_cast<int64_t>(7 + sizeof(wchar_t)));
    cl.Close();

    // nPlace includes the terminator: with 5, "abcdefgh" comes out as "abcd", marked as cut, then
    // "efgh", not marked because its line end follows directly. With flag 1 a lone CR is ordinary
    // text and stays in the line; with 0 it ends the line. An empty file gives no line at all, not
    // an empty one.
    struct {
        const char* pszContenu;
        unsigned nFlags;
        size_t nPlace;
        std::vector<std::string> vLignes;  // "!" marks a truncated line
    } const tabCas[] = {
        {"ab\r\ncd", 0, 100, {"ab", "cd"}},
        {"ab\rcd\r\n", 1, 100, {"ab\rcd"}},
        {"abcdefgh\r\nij", 0, 5, {"abcd!", "efgh", "ij"}},
        // A CR anywhere in the chunk wins over an earlier LF.
        {"a\nb\rc\r\n\r\nd", 0, 100, {"a\nb", "c", "", "d"}},
        {"a\nb", 0, 100, {"a", "b"}},
        {"fin\r", 0, 100, {"fin"}},  // a lone CR at the end of the file is consumed
        {"", 0, 100, {}},
    };
    for (const auto& st : tabCas) {
        const std::wstring sF = Fichier("lignes.txt", st.pszContenu);
        CDiskFile clL;
        ASSERT_TRUE(clL.bOpen(sF.c_str(), S::ACCESS_LECTURE, S::SHARE_AUCUN, S::CREATE_EXISTANT,
                              S::FLAG_AUCUN, nullptr));
        std::vector<std::string> vLues;
        char sz[100];
        int bCoupe = 0;
        // The limit of 10 ends the loop if the end of the file were never reported; the longest
        // case has 4 lines.
        for (int i = 0; i < 10 && clL.bReadLine(sz, st.nPlace, &bCoupe, st.nFlags); i++)
            vLues.push_back(std::string(sz) + (bCoupe ? "!" : ""));
        EXPECT_EQ(vLues, st.vLignes) << st.pszContenu;
    }

    // Long lines span several chunks, with the CR LF split between two of them.
    std::string sLong(79, 'l');
    // The CR is the 80th byte and the LF the 81st, which puts the chunk boundary between them.
    sLong += "\r\nsuite";
    const std::wstring sF = Fichier("long.txt", sLong);
    // Both modes must swallow the LF that opens the next chunk. Otherwise the second line would
    // come out empty instead of "suite".
    for (unsigned nFlags : {0u, 1u}) {
        CDiskFile clL;
        ASSERT_TRUE(clL.bOpen(sF.c_str(), S::ACCESS_LECTURE, S::SHARE_AUCUN, S::CREATE_EXISTANT,
                              S::FLAG_AUCUN, nullptr));
        char sz[200];
        int bCoupe = 0;
        ASSERT_TRUE(clL.bReadLine(sz, sizeof(sz), &bCoupe, nFlags));
        EXPECT_EQ(std::string(sz), std::string(79, 'l')) << nFlags;
        ASSERT_TRUE(clL.bReadLine(sz, sizeof(sz), &bCoupe, nFlags));
        EXPECT_STREQ(sz, "suite");
    }

    // The wide form reads characters in memory form.
    const std::wstring sW = Nom("large.txt");
    CDiskFile clW;
    ASSERT_TRUE(clW.bOpen(sW.c_str(), S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, S::CREATE_ECRASE,
                          S::FLAG_AUCUN, nullptr));
    ASSERT_TRUE(clW.bWriteString(L"un\r\ndeux"));
    // Writing left the offset at the end, where there is nothing to read.
    ASSERT_TRUE(clW.bSeek(0, S::SEEK_DEBUT));
    wchar_t szW[20];
    // The truncation flag is optional and may be null.
    ASSERT_TRUE(clW.bReadLine(szW, 20, nullptr, 0));
    EXPECT_STREQ(szW, L"un");
    ASSERT_TRUE(clW.bReadLine(szW, 20, nullptr, 0));
    EXPECT_STREQ(szW, L"deux");
    EXPECT_FALSE(clW.bReadLine(szW, 20, nullptr, 0));
}

TEST_F(DiskFileStream, CopiesBetweenStreamsAndFiles) {
    std::string sDonnees(200000, 0);
    // The step of 31 repeats only after 256 bytes, so a copy displaced by less than that differs
    // from the expected data.
    for (size_t i = 0; i < sDonnees.size(); i++) sDonnees[i] = static_cast<char>(i * 31 + 7);
    const std::wstring sSource = Fichier("source.bin", sDonnees);
    CDiskFile cl;
    ASSERT_TRUE(cl.bOpen(sSource.c_str(), S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, S::CREATE_EXISTANT,
                         S::FLAG_AUCUN, nullptr));

    const std::wstring sCible = Nom("cible.bin");
    CDiskFile clCible;
    ASSERT_TRUE(clCible.bOpen(sCible.c_str(), S::ACCESS_ECRITURE, S::SHARE_AUCUN, S::CREATE_ECRASE,
                              S::FLAG_AUCUN, nullptr));
    ASSERT_TRUE(cl.bSeek(10, S::SEEK_DEBUT));
    // A count of -1 copies from the current offset to the end, here 199990 bytes, and the first 10
    // stay out.
    EXPECT_TRUE(cl.bExtract(&clCible, -1));
    clCible.Close();
    EXPECT_EQ(Contenu(sCible), sDonnees.substr(10));

    // A count shorter than a block leaves the source just after what was copied.
    const std::wstring sPart = Nom("partie.bin");
    EXPECT_TRUE(cl.bExtract(sPart.c_str(), 1000, 70000));
    EXPECT_EQ(Contenu(sPart), sDonnees.substr(1000, 70000));
    // 1000 + 70000: the offset ends after the last byte copied, even if more was read ahead.
    EXPECT_EQ(cl.oGetOffset(), 71000);

    // Appending from another file.
    EXPECT_TRUE(cl.bExtractFromFile(sPart.c_str(), 5, 10));
    // The 10 bytes go to the end although the offset stood at 71000. Offset 5 of the partial file
    // is offset 1005 of the original data.
    EXPECT_EQ(cl.oGetSize(), 200010);
    EXPECT_EQ(Contenu(sSource).substr(200000), sDonnees.substr(1005, 10));

    // A copy into a file that cannot be made fails and leaves nothing behind.
    const std::wstring sImpossible = Nom("absent/copie.bin");
    EXPECT_FALSE(cl.bExtract(sImpossible.c_str(), 0, 10));

    // A count that runs past the end of the source is a failed copy, not a short success, and
    // the partial file does not stay.
    const std::wstring sCourt = Nom("court.bin");
    // After the append the source holds 200010 bytes, so only 20 of the 100 requested remain.
    EXPECT_FALSE(cl.bExtract(sCourt.c_str(), 199990, 100));
    EXPECT_FALSE(CDiskFile::bExist(sCourt.c_str(), nullptr));
    ASSERT_TRUE(cl.bSeek(199990, S::SEEK_DEBUT));
    CDiskFile clCourt;
    ASSERT_TRUE(clCourt.bOpen(sCourt.c_str(), S::ACCESS_ECRITURE, S::SHARE_AUCUN, S::CREATE_ECRASE,
                              S::FLAG_AUCUN, nullptr));
    // The stream form reports the same shortage: 20 bytes are left for a request of 100000.
    EXPECT_FALSE(cl.bExtract(&clCourt, 100000));
}

TEST_F(DiskFileStream, MovesTakeOverTheFile) {
    const std::wstring sNom = Fichier("m.dat", "0123456789");
    CDiskFile clA;
    ASSERT_TRUE(clA.bOpen(sNom.c_str(), S::ACCESS_LECTURE, S::SHARE_AUCUN, S::CREATE_EXISTANT, S::FLAG_AUCUN,
                          nullptr));
    ASSERT_TRUE(clA.bSeek(4, S::SEEK_DEBUT));
    // The displayed name replaces the path in messages. It is set before the move to see whether
    // it follows the file.
    ASSERT_TRUE(clA.vbSetNameForError(L"nom affiché"));
    auto clSource = moveable(clA);
    CDiskFile clB(clSource);
    // The source must give up its handle; two owners would both close it.
    EXPECT_FALSE(clA.bIsOpen());
    EXPECT_TRUE(clB.bIsOpen());
    EXPECT_EQ(clB.oGetOffset(), 4);
    char tab[100];
    EXPECT_TRUE(clB.bRead(tab, 1, nullptr));
    EXPECT_EQ(tab[0], '4');
    // Five bytes remain after the '4'. With no count pointer the caller could not learn of a short
    // read, so the call fails instead.
    EXPECT_FALSE(clB.bRead(tab, 100, nullptr));
    EXPECT_NE(wcsstr(clB.pclGetXError()->pszGetUserMessage(), L"<nom affiché>"), nullptr);
}

TEST_F(DiskFileStream, LocksHeldByAnotherProcess) {
    const std::wstring sNom = Fichier("verrou.dat", std::string(16, 'v'));
    const std::string sNomA(sNom.begin(), sNom.end());
    // tabTube carries the child's report that its open is done, and tabFin the parent's order to
    // end.
    int tabTube[2], tabFin[2];
    ASSERT_EQ(pipe(tabTube), 0);
    ASSERT_EQ(pipe(tabFin), 0);
    const pid_t nFils = fork();
    ASSERT_GE(nFils, 0);
    if (nFils == 0) {
        // The other process: an exclusive open, then a byte-range lock, held until told to stop.
        CDiskFile cl;
        const bool b = cl.bOpen(sNom.c_str(), S::ACCESS_LECTURE_ECRITURE, S::SHARE_EXCLUSIF,
                                S::CREATE_EXISTANT, S::FLAG_AUCUN, nullptr);
        const char c = b ? 'o' : 'n';
        if (write(tabTube[1], &c, 1) != 1) _exit(2);
        char cFin;
        if (read(tabFin[0], &cFin, 1) != 1) _exit(3);
        // _exit skips destructors and exit handlers, so the child neither runs the fixture's
        // clean-up nor reports test results. The system drops its locks when it ends.
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has tried its open. Without this wait the parent could get the file
    // first.
    ASSERT_EQ(read(tabTube[0], &c, 1), 1);
    ASSERT_EQ(c, 'o');

    CDiskFile cl;
    EXPECT_FALSE(cl.bOpen(sNom.c_str(), S::ACCESS_LECTURE_ECRITURE, S::SHARE_EXCLUSIF, S::CREATE_EXISTANT,
                          S::FLAG_AUCUN, nullptr));
    EXPECT_EQ(cl.pclGetXError()->dwGetSystemErrorCode(), S::ERREUR_PARTAGE);
    EXPECT_NE(wcsstr(cl.pclGetXError()->pszGetUserMessage(), L"Impossible d'ouvrir le fichier <"), nullptr);
    // The child holds the file until it is told to end, so no retry can succeed. Both calls must
    // give up, and the second is checked for the same sharing error as a plain open.
    EXPECT_FALSE(cl.bOpenReessais(sNom.c_str(), 1, 3, S::ACCESS_LECTURE, S::SHARE_LECTURE, S::CREATE_EXISTANT,
                                  S::FLAG_AUCUN, nullptr));
    EXPECT_FALSE(cl.bOpenReessais(sNom.c_str(), 0, 250, S::ACCESS_LECTURE, S::SHARE_LECTURE,
                                  S::CREATE_EXISTANT, S::FLAG_AUCUN, nullptr));
    EXPECT_EQ(cl.pclGetXError()->dwGetSystemErrorCode(), S::ERREUR_PARTAGE);
    // Without a lock of its own the file opens, but a byte-range lock is refused.
    ASSERT_TRUE(cl.bOpen(sNom.c_str(), S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, S::CREATE_EXISTANT,
                         S::FLAG_AUCUN, nullptr));
    // The child's exclusive open also stands in the way of a lock on these two bytes, and the
    // message repeats the offset and the length in the order of the arguments.
    EXPECT_FALSE(cl.bLockFile(4, 2));
    EXPECT_EQ(cl.pclGetXError()->dwGetSystemErrorCode(), S::ERREUR_PARTAGE);
    EXPECT_EQ(std::wstring(cl.pclGetXError()->pszGetUserMessage()),
              L"Impossible de bloquer le fichier <" + sNom + L"> à l'offset <4> sur <2> octets.");
    EXPECT_FALSE(cl.bLockShare(0, 1));

    ASSERT_EQ(write(tabFin[1], "f", 1), 1);
    int nStatut = 0;
    // Waiting for the end of the child, not just sending the byte, ensures that its locks are gone
    // before the next requests. Exit codes 2 and 3 would point to a failed pipe write or read.
    ASSERT_EQ(waitpid(nFils, &nStatut, 0), nFils);
    EXPECT_TRUE(WIFEXITED(nStatut) && WEXITSTATUS(nStatut) == 0);
    for (int n : {tabTube[0], tabTube[1], tabFin[0], tabFin[1]}) close(n);

    // Once the other process is gone, the locks are granted.
    EXPECT_TRUE(cl.bLockFile(4, 2));
    // cl is still the stream that was refused earlier: a refused lock leaves it open and usable.
    EXPECT_TRUE(cl.bUnlockFile(4, 2));
    EXPECT_TRUE(cl.bLockFileEx(1, 1));
    EXPECT_TRUE(cl.bLockFileEx(0, 0));
}

TEST_F(DiskFileStream, FileTimes) {
    const std::wstring sNom = Fichier("temps.dat", "t");
    CDiskFile cl;
    ASSERT_TRUE(cl.bOpen(sNom.c_str(), S::ACCESS_LECTURE, S::SHARE_AUCUN, S::CREATE_EXISTANT, S::FLAG_AUCUN,
                         nullptr));
    const CDiskFile::_stXFILETIME stEcriture = {2024, 7, 14, 15, 30, 45, 0};
    // A null pointer leaves that time out, so only the last write time is set and read back. Read
    // access is enough for it.
    ASSERT_TRUE(cl.bSetTime(nullptr, nullptr, &stEcriture));
    CDiskFile::_stXFILETIME stLu = {};
    ASSERT_TRUE(cl.bGetTime(nullptr, nullptr, &stLu));
    EXPECT_EQ(CDiskFile::nCompareSystemTime(&stEcriture, &stLu), 0);

    // The times differ only in the month. The answer is 2, as 3 - 1, and is positive when the
    // second time is the later one; swapping the arguments changes the sign.
    const CDiskFile::_stXFILETIME stA = {2024, 1, 1, 0, 0, 0, 0}, stB = {2024, 3, 1, 0, 0, 0, 0};
    EXPECT_EQ(CDiskFile::nCompareSystemTime(&stA, &stB), 2);
    EXPECT_EQ(CDiskFile::nCompareSystemTime(&stB, &stA), -2);
}

}  // namespace
