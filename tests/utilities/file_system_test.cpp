/*
 * Runs the file and folder operations on real entries in a temporary directory and checks what is
 * left on disk as well as the answer. Operations with two names take the target first and the
 * source second. Beyond plain use, the tests insist on what must survive: a target when its source
 * is missing, a file reached under another of its names, and whatever a link inside a deleted tree
 * leads to. Link tests differ by system, with a separate path for Wine, while most others share
 * expectations through a few constants. The rest covers enumeration, attributes, disk space, text
 * encodings and DOS times.
 */
#include <gtest/gtest.h>

#include "common/temp_dir.h"
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "toolkit/error_table.h"
#include "toolkit/tstring.h"
#include "toolkit/vgbin.h"
#include "toolkit/xerror.h"
#include "utilities/disk_file.h"
#include "utilities/disk_file_stream_common.h"
#include "utilities/find_file.h"

namespace {

using FileSystem = pgntest::CTempDirTest;

// The system's codes for the failures the operations report: errno on Linux, the last-error value
// of the system's own calls on Windows.
#ifdef _WIN32
constexpr unsigned knExiste = ERROR_ALREADY_EXISTS;
// Tests compare system codes through these names, so one expectation serves both systems.
constexpr unsigned knAbsent = ERROR_FILE_NOT_FOUND;
constexpr wchar_t kcSeparateur = L'\\';
#else
constexpr unsigned knExiste = EEXIST;
constexpr unsigned knAbsent = ENOENT;
constexpr wchar_t kcSeparateur = L'/';
#endif

// Each call names the target before the source: bRename(b, a) tries to turn a into b, and the
// message gives them in the opposite order, from a to b.
TEST_F(FileSystem, RenameMoveCopyDelete) {
    const std::wstring sA = Fichier("a", "AAA"), sB = Fichier("b", "BBB");
    CXError cl(&gstMyModuleInfo39);
    // Clears what creating the files may have left, so a stale errno cannot pass for the rename's
    // own code.
    errno = 0;
    EXPECT_FALSE(CDiskFile::bRename(sB.c_str(), sA.c_str(), &cl));
    EXPECT_EQ(cl.dwGetSystemErrorCode(), knExiste);
    EXPECT_EQ(std::wstring(cl.pszGetUserMessage()),
              L"Impossible de renommer le fichier <" + sA + L"> en <" + sB + L">.");
    EXPECT_EQ(Contenu(sB), "BBB") << "an existing target is never replaced";

    // Moving a file onto its own name is a success that changes nothing, whereas the copy onto
    // itself further down is refused.
    EXPECT_TRUE(CDiskFile::bMove(sA.c_str(), sA.c_str(), &cl));
    EXPECT_EQ(Contenu(sA), "AAA");
    const std::wstring sC = Nom("c");
    EXPECT_TRUE(CDiskFile::bMove(sB.c_str(), sA.c_str(), &cl)) << "a move replaces the target";
    EXPECT_EQ(Contenu(sB), "AAA");
    EXPECT_FALSE(CDiskFile::bExist(sA.c_str(), nullptr));

    EXPECT_FALSE(CDiskFile::bCopy(sB.c_str(), sB.c_str(), &cl));
    EXPECT_EQ(std::wstring(cl.pszGetUserMessage()),
              L"Impossible de copier le fichier <" + sB + L"> vers <" + sB + L">.");
    std::string sGros(10000, 0);
    // The pattern repeats every 251 bytes, a prime, so it does not line up with power-of-two
    // blocks: offset 4096 holds 80, not 0. A block copied twice or dropped would therefore show.
    for (size_t i = 0; i < sGros.size(); i++) sGros[i] = static_cast<char>(i % 251);
    const std::wstring sG = Fichier("gros", sGros);
    EXPECT_TRUE(CDiskFile::bCopy(sC.c_str(), sG.c_str(), &cl));
    EXPECT_EQ(Contenu(sC), sGros);
    EXPECT_FALSE(CDiskFile::bCopy(sC.c_str(), Nom("absent").c_str(), &cl));

    // Success here also shows that the failed copy just above did not remove the existing target.
    EXPECT_TRUE(CDiskFile::bDelete(sC.c_str(), &cl));
    EXPECT_FALSE(CDiskFile::bDelete(sC.c_str(), &cl));
    EXPECT_EQ(std::wstring(cl.pszGetUserMessage()), L"Impossible de supprimer le fichier <" + sC + L">.");
    // Forcing helps against a file that resists deletion; a missing file is still a failure.
    EXPECT_FALSE(CDiskFile::bForceDelete(sC.c_str(), nullptr));
}

// A second name of a file, as the system makes one.
bool bSecondNom(const std::wstring& sExistant, const std::wstring& sNouveau) {
#ifdef _WIN32
    // The Windows call takes the new name first, while link() takes the existing one first.
    return CreateHardLinkW(sNouveau.c_str(), sExistant.c_str(), nullptr) != 0;
#else
    // The names are narrowed character by character, which holds only for ASCII paths.
    return link(std::string(sExistant.begin(), sExistant.end()).c_str(),
                std::string(sNouveau.begin(), sNouveau.end()).c_str()) == 0;
#endif
}

// The system's rename does nothing when both names are links of one file, and answers success.
TEST_F(FileSystem, AMoveOntoAnotherNameOfItsFileLeavesOnlyTheNewName) {
    CXError cl(&gstMyModuleInfo39);
    const std::wstring sA = Fichier("a", "AAA"), sB = Nom("b");
    ASSERT_TRUE(bSecondNom(sA, sB));
    EXPECT_TRUE(CDiskFile::bMove(sB.c_str(), sA.c_str(), &cl));
    EXPECT_FALSE(CDiskFile::bExist(sA.c_str(), nullptr));
    EXPECT_EQ(Contenu(sB), "AAA");

    // Another spelling of the very same entry is one file too: moving onto it keeps the file.
    const std::wstring sRep = Nom("");
#ifdef _WIN32
    // Nom("") ends with a separator, dropped here before "/./B" is added. The capital letter makes
    // the spelling differ by case as well, which Windows ignores in names.
    const std::wstring sAutreGraphie = sRep.substr(0, sRep.size() - 1) + L"/./B";
#else
    // Relies on Nom("") ending with a separator: the "./" then names the same folder again.
    const std::wstring sAutreGraphie = sRep + L"./b";
#endif
    EXPECT_TRUE(CDiskFile::bMove(sAutreGraphie.c_str(), sB.c_str(), &cl));
    EXPECT_EQ(Contenu(sB), "AAA");

    std::set<std::wstring> tabNoms;
    CFindFile clF;
    // The last mask before the error object lists what to leave out, here the folders, so the set
    // receives every remaining file name, including a temporary one that the move might have left.
    for (bool b = clF.bFindFirst((sRep + L"*").c_str(), 0, CDiskFile::ATTR_DIRECTORY, &cl); b;
         b = clF.bFindNext(&cl))
        tabNoms.insert(clF.stGet().szName);
#ifdef _WIN32
    const wchar_t* pszReste = L"B";  // names keep the case of the move's target
#else
    const wchar_t* pszReste = L"b";
#endif
    EXPECT_EQ(tabNoms, std::set<std::wstring>{pszReste}) << "no spare name is left behind";
}

// What the block copy gives, on both systems: a file of the copy's own, writable.
TEST_F(FileSystem, TheCopyOfAReadOnlyFileIsWritable) {
    CXError cl(&gstMyModuleInfo39);
    const std::wstring sSource = Fichier("lecture", "RRR"), sCopie = Nom("copie");
    // The value -1 asks for read-only instead of giving mode bits.
    ASSERT_TRUE(CDiskFile::bSetFileAttributes(sSource.c_str(), -1, &cl));
    int nAttributs = 0;
    ASSERT_TRUE(CDiskFile::bGetFileAttributes(&nAttributs, sSource.c_str(), &cl));
    // 0222 gathers the write bits of owner, group and others; each must be off for the copy to
    // prove anything.
    ASSERT_EQ(nAttributs & 0222, 0) << "the source is read-only";

    ASSERT_TRUE(CDiskFile::bCopy(sCopie.c_str(), sSource.c_str(), &cl));
    EXPECT_EQ(Contenu(sCopie), "RRR");
    ASSERT_TRUE(CDiskFile::bGetFileAttributes(&nAttributs, sCopie.c_str(), &cl));
    EXPECT_NE(nAttributs & 0200, 0);
    const unsigned char tab[] = {'W'};
    // Writes for real, since a mode bit alone would not show that the copy can be opened and
    // replaced.
    EXPECT_TRUE(CDiskFile::bSauveFichier(tab, 1, sCopie.c_str(), &cl));
    EXPECT_EQ(Contenu(sCopie), "W");
}

TEST_F(FileSystem, DirectoriesLevelByLevel) {
    CXError cl(&gstMyModuleInfo39);
    // The final slash is deliberate: the last level must be created with or without it.
    const std::wstring sProfond = Nom("un/deux/trois/");
    EXPECT_TRUE(CDiskFile::bCreateDirectory(sProfond.c_str(), &cl));
    EXPECT_TRUE(CDiskFile::bIsADirectory(Nom("un/deux/trois").c_str(), nullptr));
    EXPECT_TRUE(CDiskFile::bCreateDirectory(sProfond.c_str(), &cl)) << "an existing directory is fine";
    Fichier("fichier", "x");
    // A plain file stands where a folder is needed. The code reported is that of an existing
    // entry, even though the call was asked for levels below it.
    EXPECT_FALSE(CDiskFile::bCreateDirectory(Nom("fichier/a/b").c_str(), &cl));
    EXPECT_EQ(cl.dwGetSystemErrorCode(), knExiste);
    EXPECT_FALSE(CDiskFile::bCreateDirectory(L"", &cl));

    // The single-folder delete refuses a folder that still has content, here "deux"; removing
    // content is left to the tree functions.
    EXPECT_FALSE(CDiskFile::bDeleteDirectory(Nom("un").c_str(), &cl));
    EXPECT_EQ(std::wstring(cl.pszGetUserMessage()),
              L"Impossible de supprimer le répertoire <" + Nom("un") + L">.");
    Fichier("un/deux/f.txt", "f");
    Fichier("un/g.txt", "g");
    EXPECT_TRUE(CDiskFile::bDeleteTree(Nom("un").c_str(), &cl));
    EXPECT_FALSE(CDiskFile::bExist(Nom("un").c_str(), nullptr));
    EXPECT_TRUE(CDiskFile::bPurgeTree(Nom("absent").c_str(), &cl)) << "nothing to empty";

    // A read-only file in a read-only tree still goes.
    ASSERT_TRUE(CDiskFile::bCreateDirectory(Nom("ro/sub").c_str(), &cl));
    const std::wstring sRO = Fichier("ro/sub/lecture.txt", "r");
    ASSERT_TRUE(CDiskFile::bSetFileAttributes(sRO.c_str(), -1, &cl));
    EXPECT_TRUE(CDiskFile::bDeleteTreeEvenReadOnly(Nom("ro").c_str(), &cl));
    EXPECT_FALSE(CDiskFile::bExist(Nom("ro").c_str(), nullptr));
}

TEST_F(FileSystem, EnumerationAndTreeWalks) {
    Fichier("a.txt", "1");
    Fichier("b.txt", "22");
    Fichier("c.dat", "333");
    Fichier(".cache.txt", "");
    CXError cl(&gstMyModuleInfo39);
    // A folder whose name matches *.txt: the enumeration below must leave it out, yet the
    // recursive walk must enter it to find e.txt.
    ASSERT_TRUE(CDiskFile::bCreateDirectory(Nom("d.txt/sous").c_str(), &cl));
    Fichier("d.txt/sous/e.txt", "e");

    std::set<std::wstring> sTrouves;
    CFindFile clF;
    // bFindNext answers false at the end of the list and closes the enumeration, so the loop needs
    // no close of its own.
    for (bool b = clF.bFindFirst((Nom("") + L"*.txt").c_str(), 0, CDiskFile::ATTR_DIRECTORY, &cl); b;
         b = clF.bFindNext(&cl)) {
        sTrouves.insert(clF.stGet().szName);
        if (wcscmp(clF.stGet().szName, L"b.txt") == 0) {
            EXPECT_EQ(clF.stGet().nSize, 2);
            EXPECT_TRUE(clF.stGet().nAttributes & CDiskFile::ATTR_FILE);
        }
        if (wcscmp(clF.stGet().szName, L".cache.txt") == 0) {
            EXPECT_TRUE(clF.stGet().nAttributes & CDiskFile::ATTR_HIDDEN);
        }
    }
    EXPECT_EQ(sTrouves, (std::set<std::wstring>{L"a.txt", L"b.txt", L".cache.txt"}));
    EXPECT_EQ(clF.stGet().pDir, nullptr) << "closed after the last entry";
    EXPECT_EQ(cl.eGetErrorLevel(), CXError::EL_NOERROR);

    CDiskFile::_stXFINDDATA st = {};
    // A folder that does not exist gives no match without raising an error, so callers have to
    // tell the two apart by the error level and not by the answer.
    EXPECT_FALSE(CDiskFile::bFindFirst(Nom("absent/*").c_str(), &st, 0, 0, &cl));
    EXPECT_EQ(cl.eGetErrorLevel(), CXError::EL_NOERROR);

    // Moving an open enumeration.
    CFindFile clA, clB;
    ASSERT_TRUE(clA.bFindFirst((Nom("") + L"*").c_str(), 0, 0, nullptr));
    // The open directory handle changes owner: the source must forget it, or both objects would
    // close it.
    clA.TransfertTo(clB);
    EXPECT_EQ(clA.stGet().pDir, nullptr);
    EXPECT_NE(clB.stGet().pDir, nullptr);

    // The walk takes a plain function pointer, which a lambda with captures cannot become. A
    // static can be used without capture, but it keeps its content between walks, hence the clear
    // before each.
    static std::vector<std::wstring> s_vVus;
    s_vVus.clear();
    // Answering 1 lets the walk go on; 0 stops it, as fnStop does below.
    auto fnNote = [](const wchar_t* psz, intptr_t) {
        s_vVus.push_back(psz);
        return 1;
    };
    // The folder is placed before each name exactly as given, so the slash added here appears
    // again in the expected paths, built as Nom("/a.txt").
    EXPECT_TRUE(CDiskFile::bDoOnFileTree((Nom("") + L"/").c_str(), L"*.txt", fnNote, 0, 0, 1));
    // Directories are read in no fixed order, so the paths are sorted before the comparison.
    std::sort(s_vVus.begin(), s_vVus.end());
    EXPECT_EQ(s_vVus, (std::vector<std::wstring>{Nom("/.cache.txt"), Nom("/a.txt"), Nom("/b.txt"),
                                                 Nom("/d.txt/sous/e.txt")}));
    s_vVus.clear();
    // Lists the folders below the starting one, at both depths, but not the starting folder
    // itself.
    EXPECT_TRUE(CDiskFile::bDoOnDirectoryTree((Nom("") + L"/").c_str(), L"*", fnNote, 0, 1, 1));
    std::sort(s_vVus.begin(), s_vVus.end());
    EXPECT_EQ(s_vVus, (std::vector<std::wstring>{Nom("/d.txt"), Nom("/d.txt/sous")}));
    auto fnStop = [](const wchar_t*, intptr_t) { return 0; };
    // A walk stopped by its callback answers false, the same as one that failed.
    EXPECT_FALSE(CDiskFile::bDoOnFileTree((Nom("") + L"/").c_str(), L"*", fnStop, 0, 0, 0));
}

#ifndef _WIN32
// What a symbolic link inside a tree points to is not part of the tree: deleting or purging the tree
// removes the link itself and leaves its target alone (a link to a folder once had that folder
// emptied). Dangling links go with the tree.
TEST_F(FileSystem, TreeDeletesNeverFollowALink) {
    // Narrow form of a test path for the direct system calls; correct as long as the path is
    // ASCII.
    const auto sChemin = [this](const char* psz) {
        const std::wstring s = Nom(psz);
        return std::string(s.begin(), s.end());
    };
    // The target is stored as the full path from Nom. A relative one would be resolved from the
    // folder holding the link, and the link in arbre/sous would lead elsewhere.
    const auto bLien = [&](const char* pszCible, const char* pszLien) {
        return symlink(sChemin(pszCible).c_str(), sChemin(pszLien).c_str()) == 0;
    };
    using PFNArbre = bool (*)(const wchar_t*, CXError*);
    // bRacineGardee tells whether the folder passed in must still exist afterwards: true for the
    // purges and the walk of files, false for the deletes.
    struct STCas {
        const char* pszNom;
        PFNArbre pfn;
        bool bRacineGardee;
    };
    // The lambdas bring functions with more parameters to the common signature. The walk of files
    // has to stay at index 5, because the checks below recognise it by that address.
    const STCas tabCas[] = {
        {"delete", CDiskFile::bDeleteTree, false},
        {"force delete", CDiskFile::bForceDeleteTree, false},
        {"purge", CDiskFile::bPurgeTree, true},
        {"force purge", CDiskFile::bForcePurgeTree, true},
        {"delete even read-only",
         [](const wchar_t* psz, CXError* pcl) { return CDiskFile::bDeleteTreeEvenReadOnly(psz, pcl); },
         false},
        {"files of the tree",
         [](const wchar_t* psz, CXError* pcl) {
             return CDiskFile::bForceDeleteOnFileTree((std::wstring(psz) + L"/").c_str(), L"*", 1, pcl);
         },
         true},
    };
    CXError cl(&gstMyModuleInfo39);
    for (const STCas& st : tabCas) {
        SCOPED_TRACE(st.pszNom);
        ASSERT_TRUE(CDiskFile::bCreateDirectory(Nom("ailleurs/dedans").c_str(), &cl));
        Fichier("ailleurs/garde.txt", "garde");
        Fichier("ailleurs/dedans/garde2.txt", "garde2");
        ASSERT_TRUE(CDiskFile::bCreateDirectory(Nom("arbre/sous").c_str(), &cl));
        Fichier("arbre/f.txt", "f");
        Fichier("arbre/sous/g.txt", "g");
        ASSERT_TRUE(bLien("ailleurs", "arbre/vers_dossier"));
        ASSERT_TRUE(bLien("ailleurs", "arbre/sous/vers_dossier"));
        ASSERT_TRUE(bLien("ailleurs/garde.txt", "arbre/vers_fichier"));
        // Nothing named "absent" exists, so this link dangles from the start.
        ASSERT_TRUE(bLien("absent", "arbre/pendant"));

        EXPECT_TRUE(st.pfn(Nom("arbre").c_str(), &cl)) << cl.pszGetUserMessage();
        EXPECT_EQ(Contenu(Nom("ailleurs/garde.txt")), "garde");
        EXPECT_EQ(Contenu(Nom("ailleurs/dedans/garde2.txt")), "garde2");
        EXPECT_TRUE(CDiskFile::bIsADirectory(Nom("ailleurs/dedans").c_str(), nullptr));
        EXPECT_EQ(CDiskFile::bIsADirectory(Nom("arbre").c_str(), nullptr), st.bRacineGardee);
        EXPECT_FALSE(CDiskFile::bExist(Nom("arbre/f.txt").c_str(), nullptr));
        EXPECT_FALSE(CDiskFile::bExist(Nom("arbre/sous/g.txt").c_str(), nullptr));
        // The walk of files leaves folders and what is not a file; the others leave nothing.
        struct stat stLien;
        // Comparing addresses works because the loop takes each entry by reference; a copy would
        // never match the table.
        if (&st != &tabCas[5]) {
            // lstat looks at the link itself. A call that follows links would report the dangling
            // one as missing even if it were still there.
            EXPECT_NE(lstat(sChemin("arbre/pendant").c_str(), &stLien), 0);
            EXPECT_NE(lstat(sChemin("arbre/vers_dossier").c_str(), &stLien), 0);
        }
        EXPECT_NE(lstat(sChemin("arbre/vers_fichier").c_str(), &stLien), 0);
        // Both trees go before the next case, which creates the same names again. rm -rf removes
        // links without entering them.
        ASSERT_EQ(system(("rm -rf '" + sChemin("arbre") + "' '" + sChemin("ailleurs") + "'").c_str()), 0);
    }

    // The tree given is itself a link, with or without a final slash: the link goes, what it leads
    // to keeps every file (a purge once emptied the target and answered 1).
    for (const STCas& st : tabCas) {
        // The walk of files does not remove a link to a folder, so the expectation that the link
        // goes cannot apply to it.
        if (&st == &tabCas[5]) continue;
        // With the final slash, the system resolves the name through the link to the folder behind
        // it, so the link is easy to miss in that form.
        for (const char* pszDonne : {"lien", "lien/"}) {
            SCOPED_TRACE(std::string(st.pszNom) + ", given " + pszDonne);
            ASSERT_TRUE(CDiskFile::bCreateDirectory(Nom("ailleurs/dedans").c_str(), &cl));
            Fichier("ailleurs/garde.txt", "garde");
            Fichier("ailleurs/dedans/garde2.txt", "garde2");
            ASSERT_TRUE(bLien("ailleurs", "lien"));
            EXPECT_TRUE(st.pfn(Nom(pszDonne).c_str(), &cl)) << cl.pszGetUserMessage();
            struct stat stLien;
            EXPECT_NE(lstat(sChemin("lien").c_str(), &stLien), 0);
            EXPECT_EQ(Contenu(Nom("ailleurs/garde.txt")), "garde");
            EXPECT_EQ(Contenu(Nom("ailleurs/dedans/garde2.txt")), "garde2");
            ASSERT_EQ(system(("rm -rf '" + sChemin("lien") + "' '" + sChemin("ailleurs") + "'").c_str()), 0);
        }
    }
}
#endif

#ifdef _WIN32
// Wine's ntdll exports wine_get_version and the Windows one does not, so the presence of that
// function tells them apart.
bool bSousWine() {
    const HMODULE h = GetModuleHandleW(L"ntdll.dll");
    return h != nullptr && GetProcAddress(h, "wine_get_version") != nullptr;
}

// Under Wine, links are those of the Unix file system below it: Wine makes none of its own and
// removes none to a folder (it follows them). The tests make and remove them there with the Unix
// programs, the names given by their Unix paths; the change is awaited, as a Unix program's
// handle is not.
bool bUnix(const wchar_t* pszProgramme, const wchar_t* pszOptions, const std::vector<std::wstring>& vNoms,
           bool bExisteApres) {
    using PFNUnix = char*(CDECL*)(LPCWSTR);
    // Looked up at run time, since kernel32 has this function only under Wine. Passing through
    // void* avoids compiler warnings about casting between unrelated function types.
    const auto pfnUnix = reinterpret_cast<PFNUnix>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (pfnUnix == nullptr) return false;
    std::wstring sCommande = std::wstring(pszProgramme) + L" " + pszOptions;
    for (const std::wstring& sNom : vNoms) {
        // The returned string comes from the process heap and belongs to the caller, so it is
        // copied before HeapFree.
        char* psz = pfnUnix(sNom.c_str());
        const std::string sUnix = psz ? psz : "";
        HeapFree(GetProcessHeap(), 0, psz);
        sCommande += L" " + std::wstring(sUnix.begin(), sUnix.end());
    }
    STARTUPINFOW stDebut = {};
    stDebut.cb = sizeof stDebut;
    PROCESS_INFORMATION stProcessus = {};
    // CreateProcessW may write into its command line, hence the modifiable buffer from data().
    if (!CreateProcessW(pszProgramme, sCommande.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &stDebut, &stProcessus))
        return false;
    CloseHandle(stProcessus.hThread);
    CloseHandle(stProcessus.hProcess);
    // Watches the last name in the list, so callers must put the link there: after its target when
    // creating, alone when removing.
    const auto bExiste = [&]() {
        return GetFileAttributesW(vNoms.back().c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    // Checks every 10 ms, up to 500 times, so the wait ends after roughly five seconds.
    for (int i = 0; i < 500 && bExiste() != bExisteApres; i++) Sleep(10);
    // Tests the state once more, so a wait that ran out answers false.
    return bExiste() == bExisteApres;
}

bool bLienVersDossier(const std::wstring& sCible, const std::wstring& sLien) {
    // Z: is the drive on which Wine shows the Unix root. ln takes the target, then the link.
    if (bSousWine()) return bUnix(L"Z:\\bin\\ln", L"-s", {sCible, sLien}, true);
    // Here the link comes first and the target second. The second flag allows creation without
    // administrator rights when Windows is in developer mode.
    return CreateSymbolicLinkW(sLien.c_str(), sCible.c_str(),
                               SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) !=
           0;
}

bool bOteLien(const std::wstring& sLien) {
    if (bSousWine()) return bUnix(L"Z:\\bin\\rm", L"-f", {sLien}, false);
    // On a link to a folder, RemoveDirectoryW removes the link and leaves the folder behind it.
    return RemoveDirectoryW(sLien.c_str()) != 0;
}

// A link to a folder, in a tree or given as the tree itself, is removed as a link: what it leads to
// is not part of the tree and keeps every file. The answer is true only when the link is gone.
TEST_F(FileSystem, TreeDeletesNeverEnterALinkToAFolder) {
    using PFNArbre = bool (*)(const wchar_t*, CXError*);
    // pszDonne is the path handed to the function: either the tree holding the link, or the link
    // itself.
    struct STCas {
        const char* pszNom;
        PFNArbre pfn;
        const char* pszDonne;
    } const tabCas[] = {
        {"delete, link inside", CDiskFile::bDeleteTree, "arbre"},
        {"purge, link inside", CDiskFile::bPurgeTree, "arbre"},
        {"delete even read-only, link inside",
         [](const wchar_t* psz, CXError* pcl) { return CDiskFile::bDeleteTreeEvenReadOnly(psz, pcl); },
         "arbre"},
        {"delete, the link itself", CDiskFile::bDeleteTree, "arbre\\vers_dossier"},
        {"purge, the link itself", CDiskFile::bPurgeTree, "arbre\\vers_dossier"},
    };
    for (const STCas& st : tabCas) {
        SCOPED_TRACE(st.pszNom);
        CXError cl(&gstMyModuleInfo39);
        ASSERT_TRUE(CDiskFile::bCreateDirectory(Nom("ailleurs/dedans").c_str(), &cl));
        Fichier("ailleurs/garde.txt", "garde");
        Fichier("ailleurs/dedans/garde2.txt", "garde2");
        ASSERT_TRUE(CDiskFile::bCreateDirectory(Nom("arbre").c_str(), &cl));
        Fichier("arbre/f.txt", "f");
        ASSERT_TRUE(bLienVersDossier(Nom("ailleurs"), Nom("arbre\\vers_dossier")));

        // The answer is kept and not asserted at once, because a refusal is accepted under Wine.
        // The files outside must be intact in both cases.
        const bool bOk = st.pfn(Nom(st.pszDonne).c_str(), &cl);
        EXPECT_EQ(Contenu(Nom("ailleurs/garde.txt")), "garde");
        EXPECT_EQ(Contenu(Nom("ailleurs/dedans/garde2.txt")), "garde2");
        const bool bLienParti = !CDiskFile::bExist(Nom("arbre/vers_dossier").c_str(), nullptr);
        // The rule on every system: success and a link still present may not go together, nor
        // failure and a link gone.
        EXPECT_EQ(bOk, bLienParti) << cl.pszGetUserMessage();
        // Wine removes no link to a folder (it follows it, and finds the folder not empty).
        if (!bSousWine()) {
            EXPECT_TRUE(bOk) << cl.pszGetUserMessage();
        } else if (!bOk) {
            EXPECT_EQ(std::wstring(cl.pszGetUserMessage()),
                      L"Impossible de supprimer le répertoire <" + Nom("arbre\\vers_dossier") + L">.");
        }
        // Only a purge given the tree itself promises to keep the root; when given the link, it
        // removes that link.
        if (bOk && strcmp(st.pszDonne, "arbre") == 0 && st.pfn == CDiskFile::bPurgeTree) {
            EXPECT_TRUE(CDiskFile::bIsADirectory(Nom("arbre").c_str(), nullptr));
        }
        // A link that was left has to go first, otherwise deleting the tree during the clean-up
        // would meet it and fail again.
        if (!bLienParti) {
            ASSERT_TRUE(bOteLien(Nom("arbre\\vers_dossier")));
        }
        ASSERT_TRUE(CDiskFile::bDeleteTree(Nom("ailleurs").c_str(), &cl)) << cl.pszGetUserMessage();
        // The tree remains after a purge, and after the cases that were given only the link.
        if (CDiskFile::bExist(Nom("arbre").c_str(), nullptr)) {
            ASSERT_TRUE(CDiskFile::bDeleteTree(Nom("arbre").c_str(), &cl)) << cl.pszGetUserMessage();
        }
    }
}
#endif

// A move, a join or an extraction whose source is missing fails and leaves every file as it was:
// the target of a move is not deleted before the move has succeeded, and neither a source nor a
// target is made up. A file joined to itself, under any of its names, is refused before a byte is
// written (it would read its own growth until the disk is full). A tree operation given what is not
// a folder fails and leaves it.
TEST_F(FileSystem, NoFileIsLostNorMadeUp) {
    // Only "cible" is created. The other two are bare names that must still be missing after the
    // calls below.
    const std::wstring sCible = Fichier("cible", "garde"), sAbsent = Nom("absent"), sNouveau = Nom("nouveau");
    CXError cl(&gstMyModuleInfo39);
    EXPECT_FALSE(CDiskFile::bMove(sCible.c_str(), sAbsent.c_str(), &cl));
    EXPECT_EQ(cl.dwGetSystemErrorCode(), knAbsent);
    EXPECT_EQ(std::wstring(cl.pszGetUserMessage()),
              L"Impossible de renommer le fichier <" + sAbsent + L"> en <" + sCible + L">.");
    EXPECT_EQ(Contenu(sCible), "garde");

    EXPECT_FALSE(CDiskFile::bConcat(sCible.c_str(), sAbsent.c_str()));
    // bConcat takes no error object, so the code is read from the system's last error, before
    // another call can overwrite it.
    EXPECT_EQ(disk_file_stream::nErreurSysteme(), knAbsent);
    EXPECT_EQ(Contenu(sCible), "garde");
    EXPECT_FALSE(CDiskFile::bConcat(sNouveau.c_str(), sAbsent.c_str()));
    EXPECT_FALSE(CDiskFile::bExtract(sNouveau.c_str(), sAbsent.c_str(), 0, 1));
    // Neither a join nor an extraction may leave an empty target when the source could not be
    // opened.
    EXPECT_FALSE(CDiskFile::bExist(sNouveau.c_str(), nullptr));
    EXPECT_FALSE(CDiskFile::bExist(sAbsent.c_str(), nullptr));

    // The same file under another spelling of its name, and under a second name of its own.
    const std::wstring sRep = Nom("");
#ifdef _WIN32
    const std::wstring sAutreGraphie = sRep.substr(0, sRep.size() - 1) + L"/./CIBLE";
    ASSERT_TRUE(CreateHardLinkW(Nom("second").c_str(), sCible.c_str(), nullptr));
#else
    const std::wstring sAutreGraphie = sRep + L"./cible";
    ASSERT_EQ(link(std::string(sCible.begin(), sCible.end()).c_str(),
                   std::string(sRep.begin(), sRep.end()).append("second").c_str()),
              0);
#endif
    // Three ways to reach one file: the same text, another spelling of the path, and a hard link.
    // The last has a different path altogether, so comparing names is not enough; the identity of
    // the file decides.
    for (const std::wstring& sAutre : {sCible, sAutreGraphie, Nom("second")}) {
        SCOPED_TRACE(std::string(sAutre.begin(), sAutre.end()));
        // Tried in both directions, since either name may be the one opened for writing.
        EXPECT_FALSE(CDiskFile::bConcat(sCible.c_str(), sAutre.c_str()));
        EXPECT_FALSE(CDiskFile::bConcat(sAutre.c_str(), sCible.c_str()));
        // An extraction onto its own source once emptied it, then deleted it as a failed copy.
        EXPECT_FALSE(CDiskFile::bExtract(sAutre.c_str(), sCible.c_str(), 0, 2));
        EXPECT_EQ(Contenu(sCible), "garde");
    }

    // Given a plain file, a tree function must fail and not fall back on deleting it.
    for (const auto pfn : {CDiskFile::bPurgeTree, CDiskFile::bDeleteTree}) {
        EXPECT_FALSE(pfn(sCible.c_str(), &cl));
        EXPECT_EQ(Contenu(sCible), "garde");
    }
}

TEST_F(FileSystem, ConcatKeepsTheTargetWhole) {
    const std::wstring sT = Fichier("cible", "debut-"), sS = Fichier("source", "suite");
    EXPECT_TRUE(CDiskFile::bConcat(sT.c_str(), sS.c_str()));
    EXPECT_EQ(Contenu(sT), "debut-suite");
    // Reading a directory fails after the target was opened: it is cut back to its size.
    CXError cl(&gstMyModuleInfo39);
    ASSERT_TRUE(CDiskFile::bCreateDirectory(Nom("rep").c_str(), &cl));
    EXPECT_FALSE(CDiskFile::bConcat(sT.c_str(), Nom("rep").c_str()));
    EXPECT_EQ(Contenu(sT), "debut-suite");

    // Offset 2, then 5 bytes: "debut-suite" without "de" begins "but-s".
    EXPECT_TRUE(CDiskFile::bExtract(Nom("morceau").c_str(), sT.c_str(), 2, 5));
    EXPECT_EQ(Contenu(Nom("morceau")), "but-s");
}

TEST_F(FileSystem, SavesLoadsAttributesAndStatus) {
    CXError cl(&gstMyModuleInfo39);
    const std::wstring sN = Nom("sauve.bin");
    // The zero in the middle must count as data, so the saved size is 5 and not 3.
    const unsigned char tab[] = {1, 2, 3, 0, 5};
    EXPECT_TRUE(CDiskFile::bSauveFichier(tab, 5, sN.c_str(), &cl));
    EXPECT_EQ(CDiskFile::s_oGetSize(sN.c_str(), &cl), 5);
    EXPECT_EQ(CDiskFile::s_oGetSize(Nom("").c_str(), &cl), -1) << "a directory has no size";
    EXPECT_EQ(CDiskFile::s_oGetSize(Nom("absent").c_str(), &cl), -1);
    EXPECT_FALSE(CDiskFile::bSauveFichier(tab, 5, Nom("absent/x").c_str(), &cl));
    EXPECT_NE(wcsstr(cl.pszGetUserMessage(), L"Impossible de créer le fichier <"), nullptr);
    // A negative size is refused before it can be taken for a huge unsigned one.
    EXPECT_FALSE(CDiskFile::bSauveFichier(tab, -1, sN.c_str(), &cl));

    int nAttributs = 0;
    unsigned nErreur = 0;
    ASSERT_TRUE(CDiskFile::bGetFileAttributes(sN.c_str(), nAttributs, nErreur, &cl));
    EXPECT_TRUE(nAttributs & CDiskFile::ATTR_FILE);
    ASSERT_TRUE(CDiskFile::bSetFileAttributes(sN.c_str(), -1, &cl));
    ASSERT_TRUE(CDiskFile::bGetFileAttributes(&nAttributs, sN.c_str(), &cl));
    // Shows what -1 produced: read permission for owner, group and others, with no write bit.
    EXPECT_EQ(nAttributs & 0777, 0444);
    EXPECT_FALSE(CDiskFile::bGetFileAttributes(&nAttributs, Nom("absent").c_str(), &cl));
    EXPECT_EQ(cl.dwGetSystemErrorCode(), knAbsent);

    CDiskFile::_stXFILETIME st = {};
    EXPECT_TRUE(CDiskFile::bGetLastModificationTime(sN.c_str(), &st, &cl));
    EXPECT_GE(st.wYear, 2024);

#ifndef _WIN32
    // The owner can be set to what it already is.
    EXPECT_TRUE(CDiskFile::bSetFileOwnerAttributes(sN.c_str(), 0600, getuid(), getgid(), &cl));
#endif

    uint64_t nTotal = 0, nLibre = 0;
    // A null path is accepted and still gives figures for a disk.
    EXPECT_TRUE(CDiskFile::bGetDiskSpace(nullptr, &nTotal, &nLibre, &cl));
    EXPECT_GT(nTotal, 0u);
    EXPECT_LE(nLibre, nTotal);
    EXPECT_FALSE(CDiskFile::bGetDiskFreeSpace(Nom("absent").c_str(), &nLibre, &cl));

    wchar_t sz[261];
    ASSERT_TRUE(CDiskFile::bGetTempName(sz, Nom("").c_str(), L"pre", &cl));
    // rfind with position 0 can match only at the start, so this checks that the name begins with
    // the folder and prefix.
    EXPECT_EQ(std::wstring(sz).rfind(Nom("pre"), 0), 0u);
    // The file already exists at this point: the call reserves the name by creating it, and the
    // caller has to delete it.
    EXPECT_TRUE(CDiskFile::bIsAFile(sz, nullptr));
    EXPECT_FALSE(CDiskFile::bGetTempName(sz, Nom("absent").c_str(), L"pre", &cl));
    EXPECT_TRUE(CDiskFile::bGetTempDirectory(sz, &cl));
    // The final separator lets callers append a file name directly.
    EXPECT_EQ(sz[wcslen(sz) - 1], kcSeparateur);

    CTString clHome;
    CDiskFile::GetHomeDir(&clHome);
    EXPECT_NE(clHome.pszGet()[0], L'\0');
}

TEST_F(FileSystem, TextsWhateverTheirEncoding) {
    // Byte strings are split after a hex escape because the "caf" or "a" that follows would be
    // read as more hex digits. Those with zero bytes carry an explicit length, as they would
    // otherwise stop at the first zero. In "le", the units D83D and DE00 form one surrogate pair:
    // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    struct {
        const char* pszNom;
        std::string sOctets;
        CDiskFile::etxType eType;
        const wchar_t* pszTexte;
    } const tabCas[] = {
        {"utf8bom",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9",
         CDiskFile::TX_UTF8, L"café"},
        {"utf8", "caf\xC3\xA9", CDiskFile::TX_UTF8, L"café"},
        {"ansi", "caf\xE9", CDiskFile::TX_NONE, L"café"},
        {"le",
         std::string("\xFF\xFE"
                     "a\0\x3D\xD8\x00\xDE",
                     8),
         CDiskFile::TX_UTF16LE, L"a\U0001F600"},
        {"be", std::string("\xFE\xFF\0a\0b", 6), CDiskFile::TX_UTF16LE, L"ab"},
        {"court",
         std::string("\xFF\xFE"
                     "a\0",
                     4),
         CDiskFile::TX_UTF16LE, L""},
    };
    for (const auto& st : tabCas) {
        const std::wstring sN = Fichier(st.pszNom, st.sOctets);
        CXYString<wchar_t> cl;
        // Starts with a type that no row expects, so a call that left it unset would fail the
        // comparison.
        CDiskFile::etxType e = CDiskFile::TX_UTF16BE;
        // 1252 serves only when the bytes are neither marked nor valid UTF-8: a lone E9 at the end
        // is not, so "ansi" is read with that page and reported as TX_NONE.
        ASSERT_TRUE(CDiskFile::bChargeTexteBOM(cl, sN.c_str(), 1252, &e)) << st.pszNom;
        EXPECT_EQ(e, st.eType) << st.pszNom;
        EXPECT_EQ(std::wstring(cl.pszGet()), st.pszTexte) << st.pszNom;
    }
    int nLongueur = 0;
    CDiskFile::etxType e;
    // The first two of the three UTF-8 mark bytes: an incomplete mark must not be recognised, nor
    // a third byte read.
    const unsigned char tabDeux[] = {0xEF, 0xBB};
    EXPECT_FALSE(CDiskFile::s_bCheckBOM(tabDeux, 2, nLongueur, e));
    EXPECT_EQ(e, CDiskFile::TX_NONE);
    CXYString<wchar_t> clVide;
    EXPECT_FALSE(CDiskFile::bChargeTexteBOM(clVide, Nom("absent").c_str(), 1252, nullptr));
}

TEST(DosFileTime, PacksAndUnpacks) {
    // The packed form counts years from 1980 and seconds in steps of two: 2019 gives 39 in the top
    // bits and 8 seconds gives 4 in the low ones. An odd second could not come back exactly, so
    // the round trip uses an even one.
    const CDiskFile::_stXFILETIME st = {2019, 3, 15, 10, 42, 8, 0};
    unsigned nDos = 0;
    ASSERT_TRUE(CDiskFile::bSystemTimeToDosFileTime(&st, &nDos));
    EXPECT_EQ(nDos >> 25, 39u);
    EXPECT_EQ(nDos & 0x1F, 4u);
    CDiskFile::_stXFILETIME stRetour = {};
    ASSERT_TRUE(CDiskFile::bDosFileTimeToSystemTime(nDos, &stRetour));
    EXPECT_EQ(CDiskFile::nCompareSystemTime(&st, &stRetour), 0);
    // The last day before the format's first year, which an unsigned year offset cannot express.
    const CDiskFile::_stXFILETIME stAvant = {1979, 12, 31, 0, 0, 0, 0};
    EXPECT_FALSE(CDiskFile::bSystemTimeToDosFileTime(&stAvant, &nDos));
}

}  // namespace
