/*
 * Checks path handling at two levels: the CFSPath value class, and the static CDiskFile helpers
 * that work on plain wide buffers or string objects. Many tests are tables of input and expected
 * text run through one loop, with the input streamed into the failure message so that a failing
 * row can be found. The remaining checks run in sequence on one object or buffer, so each step
 * there starts from the text left by the step before. The absolute-name test exists in a Windows
 * and a POSIX form because the separators and the size reported for a short buffer differ. The
 * POSIX form changes the process-wide working directory for part of its run.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include <climits>
#include <cstdlib>
#include <string>

#include "toolkit/error_table.h"
#include "toolkit/tstring.h"
#include "toolkit/xerror.h"
#include "utilities/disk_file.h"
#include "utilities/fs_path.h"

namespace {

#ifndef _WIN32
// Runs a test body with the working directory switched, and switches back.
class CRepertoireTemporaire {
public:
    // With a null buffer, getcwd allocates the result itself, hence the free. When it fails, "/"
    // becomes the place to return to. A failed chdir is only recorded, so the test has to check
    // bOk() before relying on the directory.
    explicit CRepertoireTemporaire(const char* psz) {
        char* p = getcwd(nullptr, 0);
        m_sAvant = p ? p : "/";
        free(p);
        m_bOk = chdir(psz) == 0;
    }
    // Runs even when an ASSERT leaves the test body early, so later tests don't inherit the
    // switched directory. ADD_FAILURE is used because a destructor can report a failure but can't
    // return one.
    ~CRepertoireTemporaire() {
        if (chdir(m_sAvant.c_str()) != 0) ADD_FAILURE() << "cannot return to " << m_sAvant;
    }
    bool bOk() const { return m_bOk; }

private:
    std::string m_sAvant;
    bool m_bOk = false;
};

// Widens byte by byte without decoding, so the result matches the real text only for ASCII paths.
std::wstring Large(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}
#endif

TEST(CFSPath, InlineAndLongFormsShareAndDetach) {
    // 260 characters is the longest text kept inline; one more switches to the long form.
    const std::wstring s260(260, L'a'), s261(261, L'b');
    CFSPath clCourt(s260.c_str());
    EXPECT_FALSE(clCourt.bIsLong());
    EXPECT_EQ(clCourt.nGetLength(), 260);

    CFSPath clLong(s261.c_str());
    ASSERT_TRUE(clLong.bIsLong());
    CFSPath clCopie(clLong);
    // Compares addresses, not text: both objects must point at the same buffer until one of them
    // is modified.
    EXPECT_EQ(clCopie.pszGet(), clLong.pszGet()) << "copies share the long form";
    clCopie.Append(L"/x");
    EXPECT_EQ(std::wstring(clLong.pszGet()), s261);
    EXPECT_EQ(std::wstring(clCopie.pszGet()), s261 + L"/x");

    // Back to a short text: the long form is released.
    clCopie.Assign(L"/tmp");
    EXPECT_FALSE(clCopie.bIsLong());
    EXPECT_STREQ(clCopie.pszGet(), L"/tmp");
}

TEST(CFSPath, OwnTextAsArgument) {
    CFSPath cl(L"/usr/local/lib");
    // The source lies inside the object's own buffer, so Assign must cope with reading and writing
    // the same memory.
    cl.Assign(cl.pszGet(), 4);
    EXPECT_STREQ(cl.pszGet(), L"/usr");
    cl.Assign(cl.pszGet());
    EXPECT_STREQ(cl.pszGet(), L"/usr");

    CFSPath clAjout(L"abcdef");
    // The source "def" ends at the very terminator that the append overwrites, so its length must
    // be known before copying starts.
    clAjout.Append(clAjout.pszGet() + 3);
    EXPECT_STREQ(clAjout.pszGet(), L"abcdefdef");
    clAjout.AppendWithDirectorySeparator(clAjout.pszGet() + 6, 3);
    EXPECT_STREQ(clAjout.pszGet(), L"abcdefdef/def");

    // The same with a long path, whose buffer moves when it grows.
    const std::wstring sLong(300, L'z');
    CFSPath clLong(sLong.c_str());
    // The source starts at offset 100, so 200 characters are added and the text reaches 500. The
    // old buffer must stay readable until they have been copied.
    clLong.Append(clLong.pszGet() + 100);
    EXPECT_EQ(std::wstring(clLong.pszGet()), sLong + std::wstring(200, L'z'));
}

TEST(CFSPath, PartsAndEdits) {
    struct {
        const wchar_t* pszTexte;
        const wchar_t* pszRep;
        const wchar_t* pszFichier;
        const wchar_t* pszExt;
    } const tabSplit[] = {
        {L"/a/b.txt", L"/a/", L"b", L".txt"},
        {L"C:\\x\\y.tar.gz", L"C:\\x\\", L"y.tar", L".gz"},
        {L"C:nom", L"C:", L"nom", L""},
        {L"dir.d/file", L"dir.d/", L"file", L""},
        {L"", L"", L"", L""},
    };
    // The directory part keeps its final separator or drive colon, and the extension keeps its
    // dot. Only the last dot after the directory counts: "y.tar.gz" splits into "y.tar" and ".gz",
    // while "dir.d/file" has no extension.
    for (const auto& st : tabSplit) {
        CFSPath clRep, clNom, clExt;
        CFSPath::SplitPath(st.pszTexte, &clRep, &clNom, &clExt);
        EXPECT_STREQ(clRep.pszGet(), st.pszRep) << st.pszTexte;
        EXPECT_STREQ(clNom.pszGet(), st.pszFichier) << st.pszTexte;
        EXPECT_STREQ(clExt.pszGet(), st.pszExt) << st.pszTexte;
    }

    CFSPath cl(L"a/b.txt");
    cl.ChangeExtension(L".bak");
    EXPECT_STREQ(cl.pszGet(), L"a/b.bak");
    cl.Assign(L"a/b.txt");
    // The extension is taken literally here, so without a dot "b.txt" becomes "bbak".
    // CDiskFile::ChangeExtension, tested below, supplies the dot itself.
    cl.ChangeExtension(L"bak");
    EXPECT_STREQ(cl.pszGet(), L"a/bbak");
    cl.ChangeFileAndExtension(L"c.dat");
    EXPECT_STREQ(cl.pszGet(), L"a/c.dat");
    EXPECT_STREQ(cl.pszGetExtension(), L".dat");
    EXPECT_STREQ(cl.pszGetFileAndExtension(), L"c.dat");

    struct {
        const wchar_t* pszAvant;
        bool bReponse;
        const wchar_t* pszApres;
    } const tabParent[] = {
        {L"C:", false, L""}, {L"/a/b/", true, L"/a/"},       {L"/a/b", true, L"/a/"},
        {L"", false, L""},   {L"\\\\serveur\\", false, L""},
    };
    // A trailing separator doesn't count as a level: "/a/b/" and "/a/b" both give "/a/". With no
    // parent to go to, the call returns false and leaves the path empty.
    for (const auto& st : tabParent) {
        CFSPath clP(st.pszAvant);
        EXPECT_EQ(clP.ParentDirectory(), st.bReponse) << st.pszAvant;
        EXPECT_STREQ(clP.pszGet(), st.pszApres) << st.pszAvant;
    }

    CFSPath clM;
    // Joins with exactly one separator, even though the name brings its own, and adds the dot
    // missing from "db". A null directory contributes nothing, not even a separator.
    clM.MakePath(L"/data", L"/base", L"db");
    EXPECT_STREQ(clM.pszGet(), L"/data/base.db");
    clM.MakePath(nullptr, L"nom", L".ext");
    EXPECT_STREQ(clM.pszGet(), L"nom.ext");
    CFSPath clDeux(L"/var", L"log");
    EXPECT_STREQ(clDeux.pszGet(), L"/var/log");
    clDeux.WithDirectorySeparator();
    // The second call must change nothing, since the separator is already there.
    clDeux.WithDirectorySeparator();
    EXPECT_STREQ(clDeux.pszGet(), L"/var/log/");
    clDeux.ConvertToWindows();
    EXPECT_STREQ(clDeux.pszGet(), L"\\var\\log\\");
    clDeux.ConvertToUnix();
    clDeux.WithoutDirectorySeparator();
    EXPECT_STREQ(clDeux.pszGet(), L"/var/log");
    EXPECT_STREQ(clDeux.GetStringUTF8().pszGet(), "/var/log");
}

TEST(CFSPath, WritersFillInPlace) {
    CFSPath cl(L"abc");
    // Asks for room for 400 characters while keeping the existing text. The loop below writes no
    // terminator, so the length of 400 depends on the call having set up the end of the text.
    wchar_t* p = cl.__PrepareModification(400);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(cl.bIsLong());
    EXPECT_EQ(p[0], L'a');
    for (int i = 0; i < 400; i++) p[i] = L'q';
    EXPECT_EQ(cl.nGetLength(), 400);
    cl.__SetSize(10);
    EXPECT_EQ(std::wstring(cl.pszGet()), std::wstring(10, L'q'));
    // Shrinking below the inline limit moves the text back inline and cuts it to five characters.
    // The pointer is fetched again because the earlier one belonged to the long form.
    p = cl.__PrepareModification(5);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(cl.bIsLong());
    EXPECT_STREQ(cl.pszGet(), L"qqqqq");
}

#ifdef _WIN32
// Windows' own absolute names (GetFullPathNameW): the current directory and the name, the dots
// resolved, with backslashes; the path grows past its inline room and asks again.
TEST(CDiskFilePaths, FullPathNames) {
    wchar_t szCourant[MAX_PATH + 1];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH + 1, szCourant), 0u);
    std::wstring sRep = szCourant;
    // Only a drive root comes back with a final backslash; removing it keeps the expected names
    // from having two.
    if (sRep.back() == L'\\') sRep.pop_back();
    wchar_t sz[261];
    EXPECT_EQ(CDiskFile::GetFullPathName(L"x/../y", 260, sz, nullptr), sRep.size() + 2);
    EXPECT_EQ(std::wstring(sz), sRep + L"\\y");
    // Too small: the room needed, terminator included.
    EXPECT_EQ(CDiskFile::GetFullPathName(L"x/../y", 5, sz, nullptr), sRep.size() + 3);
    EXPECT_EQ(CDiskFile::GetFullPathName(L"", 260, sz, nullptr), 0u);

    CFSPath cl;
    EXPECT_EQ(cl.AssignAbsolutePath(L"f.txt"), static_cast<int>(sRep.size() + 6));
    EXPECT_EQ(std::wstring(cl.pszGet()), sRep + L"\\f.txt");
    const std::wstring sLong(300, L'n');
    EXPECT_EQ(cl.AssignAbsolutePath(sLong.c_str()), static_cast<int>(sRep.size() + 301));
    EXPECT_EQ(std::wstring(cl.pszGet()), sRep + L"\\" + sLong);

    CXError clErreur(&gstMyModuleInfo39);
    // Starts at a non-zero value to prove that the failing call resets it.
    unsigned nLongueur = 99;
    EXPECT_FALSE(CDiskFile::bGetFullPath(sz, 10, L"", &nLongueur, &clErreur));
    EXPECT_EQ(nLongueur, 0u);
    EXPECT_EQ(clErreur.eGetErrorLevel(), CXError::EL_FATAL);
}
#else
TEST(CDiskFilePaths, FullPathNames) {
    // A writable array is needed because mkdtemp replaces the X characters in place.
    char szTmp[] = "/tmp/pgn-pathXXXXXX";
    ASSERT_NE(mkdtemp(szTmp), nullptr);
    // getcwd reports the directory with symbolic links resolved, so the expected names must be
    // built from the resolved path too.
    char* pszReel = realpath(szTmp, nullptr);
    const std::wstring sRep = Large(pszReel);
    free(pszReel);
    {
        // The enclosing block ends this object's life before rmdir, so the process has left the
        // directory by the time it is removed.
        CRepertoireTemporaire clDans(szTmp);
        ASSERT_TRUE(clDans.bOk());
        wchar_t sz[261];
        const unsigned n = CDiskFile::GetFullPathName(L"x/../y", 260, sz, nullptr);
        EXPECT_EQ(std::wstring(sz), sRep + L"/y");
        EXPECT_EQ(n, sRep.size() + 2);
        // Too small: the room needed, current directory and name plus two.
        EXPECT_EQ(CDiskFile::GetFullPathName(L"x/../y", 5, sz, nullptr), sRep.size() + 6 + 2);
        EXPECT_EQ(CDiskFile::GetFullPathName(L"\\abs\\.\\p", 260, sz, nullptr), 6u);
        EXPECT_STREQ(sz, L"/abs/p");
        // ".." at the root has nothing to remove and stays at the root.
        EXPECT_EQ(CDiskFile::GetFullPathName(L"/../r", 260, sz, nullptr), 2u);
        EXPECT_STREQ(sz, L"/r");
        EXPECT_EQ(CDiskFile::GetFullPathName(L"", 260, sz, nullptr), 0u);

        CFSPath cl;
        EXPECT_EQ(cl.AssignAbsolutePath(L"f.txt"), static_cast<int>(sRep.size() + 6));
        EXPECT_EQ(std::wstring(cl.pszGet()), sRep + L"/f.txt");
        // Longer than the inline room: the path grows and asks again.
        const std::wstring sLong(300, L'n');
        EXPECT_EQ(cl.AssignAbsolutePath(sLong.c_str()), static_cast<int>(sRep.size() + 301));
        EXPECT_EQ(std::wstring(cl.pszGet()), sRep + L"/" + sLong);
        cl.Assign(L"a/../b");
        cl.ConvertToAbsolute();
        EXPECT_EQ(std::wstring(cl.pszGet()), sRep + L"/b");
    }
    rmdir(szTmp);

    // A user may have no password entry, for instance in a container, and the "~" check is then
    // skipped.
    if (const struct passwd* pst = getpwuid(getuid()); pst && pst->pw_dir) {
        wchar_t sz[261];
        CDiskFile::GetFullPathName(L"~/doc", 260, sz, nullptr);
        EXPECT_EQ(std::wstring(sz), Large(pst->pw_dir) + L"/doc");
    }

    CXError clErreur(&gstMyModuleInfo39);
    wchar_t sz[10];
    unsigned nLongueur = 99;
    EXPECT_FALSE(CDiskFile::bGetFullPath(sz, 10, L"", &nLongueur, &clErreur));
    EXPECT_EQ(nLongueur, 0u);
    EXPECT_EQ(clErreur.eGetErrorLevel(), CXError::EL_FATAL);
    EXPECT_TRUE(CDiskFile::bGetFullPath(sz, 10, L"/a/b", &nLongueur, nullptr));
    // One more than the four characters of "/a/b", whereas GetFullPathName returned the bare
    // length for "/abs/p".
    EXPECT_EQ(nLongueur, 5u);
}
#endif

TEST(CDiskFilePaths, TextServices) {
    wchar_t sz[64];
    struct {
        const wchar_t* pszAvant;
        const wchar_t* pszExt;
        unsigned nPlace;
        const wchar_t* pszApres;
    } const tabExt[] = {
        {L"a\\b.txt", L".bak", 64, L"a/b.bak"}, {L"a/b.txt", L"bak", 64, L"a/b.bak"},
        {L"a/b.", L"bak", 64, L"a/b.bak"},      {L"a/b.", L".bak", 64, L"a/b.bak"},
        {L"dir.x/f", L"e", 64, L"dir.x/f.e"},   {L"f", L".e", 64, L"f.e"},
        {L"abcd", L"xyz", 7, L"abcd"},  // no room: unchanged
    };
    // A dot is added only when neither side has one, and a dot in a directory name is ignored. In
    // the last row "abcd" plus ".xyz" needs eight characters, more than the seven allowed, so the
    // text stays whole instead of being cut.
    for (const auto& st : tabExt) {
        wcscpy(sz, st.pszAvant);
        CDiskFile::ChangeExtension(sz, st.nPlace, st.pszExt);
        EXPECT_STREQ(sz, st.pszApres) << st.pszAvant << " + " << st.pszExt;
    }
    CXYString<wchar_t> clHote;
    clHote.nAffecteConversion(L"x/y.c", -1);
    CDiskFile::ChangeExtension(clHote, L"h");
    EXPECT_STREQ(clHote.pszGet(), L"x/y.h");
    CDiskFile::DelExtension(clHote);
    EXPECT_STREQ(clHote.pszGet(), L"x/y");

    struct {
        const wchar_t* pszAvant;
        const wchar_t* pszApres;
    } const tabSimple[] = {
        {L"/a/./b/../c", L"/a/c"},
        {L"../../x", L"../../x"},
        {L"a/../b", L"a/../b"},  // no '/' before the segment
        {L"/a/b/../../c", L"/c"},
    };
    // Works on the text alone: a segment cancels with the ".." after it only if a '/' precedes
    // that segment. Leading ".." parts are kept because nothing is known about what lies above
    // them.
    for (const auto& st : tabSimple) {
        wcscpy(sz, st.pszAvant);
        CDiskFile::SimplifyPath(sz);
        EXPECT_STREQ(sz, st.pszApres) << st.pszAvant;
    }

    wcscpy(sz, L"C:\\dir\\");
    // Also turns backslashes into '/', as the expected text shows.
    CDiskFile::DirectoryWithoutEndSlash(sz);
    EXPECT_STREQ(sz, L"C:/dir");
    CDiskFile::DirectoryWithEndSlash(sz);
    EXPECT_STREQ(sz, L"C:/dir/");
    wcscpy(sz, L"f.txt  ");
    CDiskFile::StandardizeFileName(sz, nullptr);
    EXPECT_STREQ(sz, L"f.txt");
    CDiskFile::PrefixeCurrentDirectory(sz);
    EXPECT_STREQ(sz, L"./f.txt");
    CDiskFile::MakePath(sz, L"d\\e", L"n", L"x");
    EXPECT_STREQ(sz, L"d/e/n.x");
    EXPECT_STREQ(CDiskFile::pszGetPtrToFileName(L"C:nom.txt"), L"nom.txt");
    // The dot belongs to the directory, so there is no extension and the result is an empty
    // string; null comes back only for a null argument.
    EXPECT_STREQ(CDiskFile::pszGetPtrToExtension(L"a.b/c"), L"");
    EXPECT_EQ(CDiskFile::pszGetPtrToExtension(nullptr), nullptr);

    EXPECT_FALSE(CDiskFile::bIsRelativeFileName_WIN32(L"C:"));
    EXPECT_TRUE(CDiskFile::bIsRelativeFileName_WIN32(L"dir\\file"));
    EXPECT_FALSE(CDiskFile::bIsRelativeFileName_WIN32(L"\\dir"));
    // A colon after a longer name also makes it non-relative, not just one after a drive letter.
    EXPECT_FALSE(CDiskFile::bIsRelativeFileName_WIN32(L"dir:"));
    EXPECT_TRUE(CDiskFile::bUNCName(L"\\\\srv\\share"));
    // A server name without a share isn't enough.
    EXPECT_FALSE(CDiskFile::bUNCNameA("\\\\srv"));
    EXPECT_TRUE(CDiskFile::bIsAVirtualDirectory(L".."));
    EXPECT_FALSE(CDiskFile::bValidName(L"a/b"));
    EXPECT_TRUE(CDiskFile::bValidFullName(L"/a/b:c"));
    EXPECT_FALSE(CDiskFile::bValidFullName(L"a?"));
    // Separator style and trailing blanks are ignored, but case is significant.
    EXPECT_TRUE(CDiskFile::bSameFileName(L"a\\b ", L"a/b"));
    EXPECT_FALSE(CDiskFile::bSameFileName(L"a/B", L"a/b"));
    EXPECT_TRUE(CDiskFile::bSameDirectoryName(L"/x/y/", L"\\x\\y"));
}

TEST(CDiskFilePaths, WildcardMatch) {
    struct {
        const wchar_t* pszNom;
        const wchar_t* pszMotif;
        bool b;
    } const tabCas[] = {
        {L"report.txt", L"r*.t?t", true},
        {L"abc", L"a*d", false},
        {L"abc", L"*", true},
        {L"", L"*", true},
        {L"", L"?", false},
        {L"aXbXc", L"a*c", true},
        {L"abab", L"*ab", true},
        {L"ABC", L"abc", false},
        {L"abcbd", L"a**bd", true},
    };
    // The pattern must cover the whole name; '*' may match nothing and '?' needs exactly one
    // character. "abab" against "*ab" and "abcbd" against "a**bd" need a retry, because the first
    // place where the text after the star seems to fit is the wrong one.
    for (const auto& st : tabCas)
        EXPECT_EQ(CDiskFile::_bFiltreFileName(st.pszNom, st.pszMotif), st.b)
            << st.pszNom << " ~ " << st.pszMotif;
}

TEST(CDiskFilePaths, RelativeAndAbsoluteForms) {
    wchar_t sz[261];
    struct {
        const wchar_t* pszChemin;
        const wchar_t* pszBase;
        int bRacine;
        bool b;
        const wchar_t* pszResultat;
    } const tabRel[] = {
        {L"/a/b/c.txt", L"/a/x", 1, true, L"../b/c.txt"}, {L"/a/b/c.txt", L"/a/b", 1, true, L"./c.txt"},
        {L"/a/b/c.txt", L"", 1, true, L"/a/b/c.txt"},     {L"rel/f", L"other", 1, false, nullptr},
        {L"rel/f", L"other", 0, true, L"../rel/f"},
    };
    // Each base level below the common part becomes one "..": from "/a/x" to "/a/b/c.txt" that
    // gives "../b/c.txt". Two relative names are refused when bRacine is 1 and accepted when it is
    // 0.
    for (const auto& st : tabRel) {
        EXPECT_EQ(CDiskFile::bPathRelativePathTo(sz, st.pszChemin, st.pszBase, st.bRacine), st.b)
            << st.pszChemin;
        // A refused row has a null expected text, so the buffer is compared only on success.
        if (st.b) {
            EXPECT_STREQ(sz, st.pszResultat) << st.pszChemin;
        }
    }
    struct {
        const wchar_t* pszChemin;
        const wchar_t* pszBase;
        int nMode;
        const wchar_t* pszResultat;
    } const tabAbs[] = {
        {L"../../f", L"/a/b/c", 0, L"/a/f"}, {L".", L"/base", 0, L"/base"},
        {L"plain", L"/base", 0, L"plain"},   {L"./x", L"/base/", 0, L"/base/x"},
        {L"/abs", L"/base", 1, L"/abs"},     {L"sub/f", L"/base", 1, L"/base/sub/f"},
    };
    // In mode 0 only names starting with a dot part are joined to the base, so "plain" stays as it
    // is; in mode 1 "sub/f" is joined as well. "../../f" on "/a/b/c" drops "c" and "b", giving
    // "/a/f".
    for (const auto& st : tabAbs) {
        EXPECT_TRUE(CDiskFile::bRelativeToFullPath(sz, st.pszChemin, st.pszBase, st.nMode)) << st.pszChemin;
        EXPECT_STREQ(sz, st.pszResultat) << st.pszChemin;
    }
    // The base is already 260 characters long, and "/toolong" would make 268. The call receives no
    // buffer size, so it must apply a limit of its own and return false.
    const std::wstring sLong(259, L'b');
    EXPECT_FALSE(CDiskFile::bRelativeToFullPath(sz, L"./toolong", (L"/" + sLong).c_str(), 0));

    CTString cl;
    // The round trip returns to the starting name without its trailing blanks.
    cl.Set(L"/a/b/c.txt  ");
    EXPECT_TRUE(CDiskFile::s_bRelativiseFichier(&cl, L"/a"));
    EXPECT_STREQ(cl.pszGet(), L"./b/c.txt");
    EXPECT_TRUE(CDiskFile::s_DerelativiseFichier(&cl, L"/a"));
    EXPECT_STREQ(cl.pszGet(), L"/a/b/c.txt");
    CXYString<wchar_t> clHote;
    clHote.nAffecteConversion(L"../f ", -1);
    EXPECT_TRUE(CDiskFile::s_DerelativiseFichier(&clHote, L"/r/s"));
    EXPECT_STREQ(clHote.pszGet(), L"/r/f");
}

}  // namespace
