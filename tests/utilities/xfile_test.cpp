/*
 * Exercises the plain file class and the class that adds a typed header, on real files in a
 * temporary directory. The first test covers who owns the stream underneath, text lines, copying
 * between files and error names. The second writes one file with a header, then patches its bytes
 * and cuts it short to see which headers are accepted. Its steps build on each other: the later
 * blocks expect the file as the earlier ones left it, and inner scopes close each file before it
 * is opened again.
 */
#include "utilities/xfile.h"

#include <gtest/gtest.h>

#include "common/temp_dir.h"

#include <cstdlib>
#include <cwchar>
#include <string>

#include "toolkit/xerror.h"
#include "utilities/disk_file.h"

namespace {

using S = IXStream;

using XFile = pgntest::CTempDirTest;

TEST_F(XFile, OwnedAndGivenStreams) {
    CXFile clVide;
    EXPECT_FALSE(clVide.bIsOpen());
    EXPECT_EQ(clVide.pszGetName(), nullptr);
    EXPECT_EQ(clVide.pclGetXError(), nullptr);
    // A file that was never opened answers -1 for its access, and Close on it must do no harm.
    EXPECT_EQ(clVide.veGetAccess(), -1);
    clVide.Close();

    const std::wstring sN = Nom("lignes.txt");
    CXFile cl;
    ASSERT_TRUE(cl.bOpen(sN.c_str(), S::ACCESS_LECTURE_ECRITURE, S::SHARE_LECTURE, S::CREATE_ECRASE,
                         S::FLAG_AUCUN, nullptr));
    EXPECT_EQ(cl.piGetStream(), nullptr) << "a stream the file made itself is not handed out";
    EXPECT_TRUE(cl.bWriteLine("ab"));
    // Two characters plus the line end "\r\n", one byte each.
    EXPECT_EQ(cl.oGetSize(), 4);
    EXPECT_TRUE(cl.bWriteLine(L"é"));
    // A wide line is written in wchar_t units: the letter, \r and \n. That adds 6 bytes where
    // wchar_t has two bytes and 12 where it has four, hence the sizeof.
    EXPECT_EQ(cl.oGetSize(), static_cast<int64_t>(4 + 3 * sizeof(wchar_t)));
    EXPECT_TRUE(cl.bWriteString("%s-%d", "x", 7));
    cl.Close();
    EXPECT_EQ(Contenu(sN).substr(0, 4), "ab\r\n");
    EXPECT_EQ(Contenu(sN).substr(4 + 3 * sizeof(wchar_t)), "x-7");

    CDiskFile* pclDisque = new CDiskFile();
    // The test takes its own reference first, so the stream outlives clDonne and can still be
    // examined after the scope.
    pclDisque->dwAddRef();
    {
        CXFile clDonne(pclDisque);
        EXPECT_EQ(clDonne.piGetStream(), pclDisque);
        EXPECT_EQ(pclDisque->nGetRefCount(), 2);
        ASSERT_TRUE(clDonne.bOpen(sN.c_str(), S::ACCESS_LECTURE, S::SHARE_AUCUN, S::CREATE_EXISTANT,
                                  S::FLAG_AUCUN, nullptr));
        char sz[10];
        ASSERT_TRUE(clDonne.bReadLine(sz, sizeof(sz), nullptr, 0));
        EXPECT_STREQ(sz, "ab");
    }
    EXPECT_EQ(pclDisque->nGetRefCount(), 1) << "the file gave its reference back";
    EXPECT_TRUE(pclDisque->bIsOpen());
    pclDisque->dwRelease();

    // Copies between files, through the files' own operations.
    CXFile clSource, clCible;
    ASSERT_TRUE(clSource.bOpen(sN.c_str(), S::ACCESS_LECTURE, S::SHARE_AUCUN, S::CREATE_EXISTANT,
                               S::FLAG_AUCUN, nullptr));
    ASSERT_TRUE(clCible.bOpen(Nom("copie").c_str(), S::ACCESS_ECRITURE, S::SHARE_AUCUN, S::CREATE_ECRASE,
                              S::FLAG_AUCUN, nullptr));
    // The copy starts at the current position, so five bytes from offset 2 are the "\r\n" of the
    // first line and the first three bytes of the wide one.
    ASSERT_TRUE(clSource.bSeek(2, S::SEEK_DEBUT));
    EXPECT_TRUE(clSource.bExtract(&clCible, 5));
    clCible.Close();
    EXPECT_EQ(Contenu(Nom("copie")), Contenu(sN).substr(2, 5));

    // The name errors show.
    CXFile clErreur;
    // The name given here replaces the path in the message, and it has to be set before the open
    // that fails.
    ASSERT_TRUE(clErreur.bSetNameForError(L"mémo"));
    EXPECT_FALSE(clErreur.bOpen(Nom("absent/x").c_str(), S::ACCESS_LECTURE, S::SHARE_AUCUN,
                                S::CREATE_EXISTANT, S::FLAG_AUCUN, nullptr));
    EXPECT_STREQ(clErreur.pclGetXError()->pszGetUserMessage(), L"Impossible d'ouvrir le fichier <mémo>.");
}

// The module's messages come through the system's message formatting, whose line breaks are the
// system's.
#ifdef _WIN32
const std::wstring kFinLigne = L"\r\n";
#else
const std::wstring kFinLigne = L"\n";
#endif

TEST_F(XFile, HeaderOfTheMakersFiles) {
    const std::wstring sN = Nom("entete.bin");
    {
        CZTFile cl(0x1234);
        ASSERT_TRUE(cl.bOpen(sN.c_str(), CZTFile::FORMAT_UNICODE, S::ACCESS_LECTURE_ECRITURE,
                             S::SHARE_EXCLUSIF, S::CREATE_ECRASE, S::FLAG_AUCUN));
        // Opening a new file has already written the 20-byte header, so the five bytes of "corps"
        // follow it and the file ends at 25.
        EXPECT_EQ(cl.oGetOffset(), 20);
        EXPECT_TRUE(cl.bWrite("corps", 5, nullptr));
    }
    const std::string s = Contenu(sN);
    ASSERT_EQ(s.size(), 25u);
    // The explicit length keeps the null, which is the fourth byte of the signature.
    EXPECT_EQ(s.substr(0, 4), std::string("NRV\0", 4));
    EXPECT_EQ(static_cast<unsigned char>(s[4]), 20);
    // The type is stored low byte first from offset 8, so 0x1234 appears as 0x34, 0x12.
    EXPECT_EQ(static_cast<unsigned char>(s[8]), 0x34);
    EXPECT_EQ(static_cast<unsigned char>(s[9]), 0x12);
    EXPECT_EQ(static_cast<unsigned char>(s[14]), 24);
    EXPECT_EQ(static_cast<unsigned char>(s[16]), CZTFile::FORMAT_UNICODE);
    EXPECT_EQ(CZTFile::dwIdFichierInconnu(sN.c_str()), 0x1234);

    // Reading: any type when none is expected, the expected one, or a refusal.
    struct {
        // An expected type of 0 accepts the file and takes over the type read. After a refusal the
        // object keeps the type it expected, 0x9999, and the file is closed.
        uint32_t dwAttendu;
        bool bOk;
        uint32_t dwApres;
    } const tabCas[] = {{0, true, 0x1234}, {0x1234, true, 0x1234}, {0x9999, false, 0x9999}};
    for (const auto& st : tabCas) {
        CZTFile cl(st.dwAttendu);
        EXPECT_EQ(cl.bOpen(sN.c_str(), CZTFile::FORMAT_AUCUN, S::ACCESS_LECTURE, S::SHARE_AUCUN,
                           S::CREATE_EXISTANT, S::FLAG_AUCUN),
                  st.bOk)
            << st.dwAttendu;
        EXPECT_EQ(cl.dwGetTypeFichier(), st.dwApres);
        if (st.bOk) {
            EXPECT_EQ(cl.oGetOffset(), 20);
            EXPECT_EQ(cl.wGetFormat(), CZTFile::FORMAT_UNICODE);
        } else {
            EXPECT_FALSE(cl.bIsOpen());
            EXPECT_NE(
                wcsstr(cl.pclGetXError()->pszGetUserMessage(), (L"Ce fichier n'est pas du type attendu :" + kFinLigne).c_str()),
                nullptr);
            // The debug text gives the types in decimal: 0x9999 is 39321 and 0x1234 is 4660.
            EXPECT_NE(wcsstr(cl.pclGetXError()->pszGetDebugMessage(),
                             L"##(CZTFile)-Type demande=<39321>, type lu=<4660>##"),
                      nullptr);
        }
    }

    // A header that says it is 32 bytes long; a type 258 file read as "any project".
    {
        CXFile cl;
        ASSERT_TRUE(cl.bOpen(sN.c_str(), S::ACCESS_LECTURE_ECRITURE, S::SHARE_AUCUN, S::CREATE_EXISTANT,
                             S::FLAG_AUCUN, nullptr));
        // Both fields are low byte first: the size at offset 4 becomes 32, and the type at offset
        // 8 becomes 2 + 1 * 256 = 258.
        const unsigned char tabTaille[4] = {32, 0, 0, 0}, tabType[4] = {2, 1, 0, 0};
        ASSERT_TRUE(cl.bWrite(4, tabTaille, 4, nullptr));
        ASSERT_TRUE(cl.bWrite(8, tabType, 4, nullptr));
    }
    CZTFile clProjet(CZTFile::TYPE_TOUT_PROJET);
    ASSERT_TRUE(clProjet.bOpen(sN.c_str(), CZTFile::FORMAT_AUCUN, S::ACCESS_LECTURE, S::SHARE_AUCUN,
                               S::CREATE_EXISTANT, S::FLAG_AUCUN));
    EXPECT_EQ(clProjet.dwGetTypeFichier(), 258u);
    // The file is still only 25 bytes long, so this position lies past its end, and the open
    // succeeds all the same.
    EXPECT_EQ(clProjet.oGetOffset(), 32) << "reading goes on after the header's own size";
    int64_t nApres = 0;
    ASSERT_TRUE(clProjet.bReadHeader(&nApres));
    EXPECT_EQ(nApres, 32);

    CZTFile clEssai;
    ASSERT_TRUE(clEssai.bTryOpen(sN.c_str(), CZTFile::TryOpen::APRES_ENTETE, S::SHARE_AUCUN));
    // Unlike bOpen, this stops after the 20 bytes of the fixed header, whatever size the header
    // states. The stated 32 is available separately.
    EXPECT_EQ(clEssai.oGetOffset(), 20);
    EXPECT_EQ(clEssai.dwGetTailleEntete(), 32u);

    // A file without the signature.
    const std::wstring sBrut = Nom("brut.bin");
    {
        CXFile cl;
        ASSERT_TRUE(cl.bOpen(sBrut.c_str(), S::ACCESS_ECRITURE, S::SHARE_AUCUN, S::CREATE_ECRASE,
                             S::FLAG_AUCUN, nullptr));
        // At 33 bytes the text is longer than a header, so it is the signature that fails here and
        // not the length.
        ASSERT_TRUE(cl.bWrite("pas d'en-tete ici, juste du texte", 33, nullptr));
    }
    CZTFile clBrut(7);
    ASSERT_TRUE(clBrut.bTryOpen(sBrut.c_str(), CZTFile::TryOpen::APRES_ENTETE, S::SHARE_AUCUN));
    // bTryOpen succeeds without a header, but clears the expected type 7 and goes back to the
    // start, so the content can be read as plain data. bReadHeader is the call that refuses.
    EXPECT_EQ(clBrut.dwGetTypeFichier(), 0u);
    EXPECT_EQ(clBrut.oGetOffset(), 0);
    int64_t nOffset = 0;
    EXPECT_FALSE(clBrut.bReadHeader(&nOffset));
    EXPECT_NE(wcsstr(clBrut.pclGetXError()->pszGetUserMessage(),
                     (L"Ce fichier n'est pas au format TAVRIN/KELDOR/TAVRIN Mobile 24.0 :" + kFinLigne).c_str()),
              nullptr);
    // 0 means the file opened but has no valid header; -1 means it could not be opened.
    EXPECT_EQ(CZTFile::dwIdFichierInconnu(sBrut.c_str()), 0);
    EXPECT_EQ(CZTFile::dwIdFichierInconnu(Nom("absent").c_str()), -1);

    // A header cut short is refused before any of its fields is judged, its good signature
    // included.
    const std::string sEntier = Contenu(sN);
    ASSERT_GE(sEntier.size(), 20u);
    // Twelve bytes hold the signature, the size and the type 258 in full, and yet the type must
    // come back as 0.
    const std::wstring sCourt = Fichier("court.bin", sEntier.substr(0, 12));
    CZTFile clCourt(0);
    ASSERT_TRUE(clCourt.bTryOpen(sCourt.c_str(), CZTFile::TryOpen::APRES_ENTETE, S::SHARE_AUCUN));
    EXPECT_EQ(clCourt.dwGetTypeFichier(), 0u);
    EXPECT_EQ(clCourt.oGetOffset(), 0);
    nOffset = 0;
    EXPECT_FALSE(clCourt.bReadHeader(&nOffset));
    EXPECT_EQ(nOffset, 0);
    // The signature is reported as 0 although the file starts with the right one.
    EXPECT_NE(wcsstr(clCourt.pclGetXError()->pszGetDebugMessage(), L"signature lue=<0>"), nullptr);
    EXPECT_EQ(CZTFile::dwIdFichierInconnu(sCourt.c_str()), 0);
    // Here a missing file gives 0, not the -1 of dwIdFichierInconnu.
    EXPECT_EQ(CZTFile::byGetCodeProduit(Nom("absent").c_str()), 0);
}

}  // namespace
