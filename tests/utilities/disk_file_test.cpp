/*
 * Exercises file access by wide name on a Unix system, comparing what CDiskFile does with what
 * direct system calls see. The fixture gives each test a private directory and one accented file
 * name in two forms, UTF-8 bytes for the system and wide characters for CDiskFile. The tests then
 * cover opening, stat and time calls, the working directory, pattern search and whole-file
 * loading, with the error codes and messages left on failure. Path splitting needs no disk and is
 * checked without the fixture.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/vgbin.h"
#include "toolkit/xerror.h"
#include "utilities/disk_file.h"

namespace {

// Both spellings of the file name must stay in step: a test often writes through one and checks
// through the other.
class DiskFile : public ::testing::Test {
protected:
    // mkdtemp replaces the six X characters inside the buffer it is given, so the template has to
    // be a writable array and not a string literal.
    void SetUp() override {
        char szTemplate[] = "/tmp/pgn_disk_XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_sDir = szTemplate;
        m_sFile = m_sDir + "/fichier \xC3\xA9t\xC3\xA9.txt";  // "fichier été.txt"
        m_sWideFile = sWide(m_sDir) + L"/fichier été.txt";
    }
    // rmdir removes only an empty directory, so a test that creates anything besides m_sFile has
    // to remove it itself. Unlinking a file that was not created does no harm.
    void TearDown() override {
        unlink(m_sFile.c_str());
        rmdir(m_sDir.c_str());
    }
    // Widens byte by byte, which is right for ASCII only: the two UTF-8 bytes of é would become
    // two characters. That is why accented parts are appended as wide literals.
    static std::wstring sWide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

    std::string m_sDir, m_sFile;
    std::wstring m_sWideFile;
};

TEST_F(DiskFile, WideNamesReachTheFileSystemInUTF8) {
    unsigned nError = 0;
    EXPECT_EQ(CDiskFile::Unix_access(m_sWideFile.c_str(), F_OK, &nError), -1);
    EXPECT_EQ(nError, static_cast<unsigned>(ENOENT));

    FILE* pFile = CDiskFile::Unix_fopen(m_sWideFile.c_str(), "w");
    ASSERT_NE(pFile, nullptr);
    fputs("data", pFile);
    fclose(pFile);
    struct stat stInfo {};
    ASSERT_EQ(stat(m_sFile.c_str(), &stInfo), 0);  // the UTF-8 name on disk
    EXPECT_EQ(stInfo.st_size, 4);

    // nError still holds ENOENT from the first call, so the zero checked next shows that a success
    // resets it.
    EXPECT_EQ(CDiskFile::Unix_access(m_sWideFile.c_str(), R_OK, &nError), 0);
    EXPECT_EQ(nError, 0u);
    EXPECT_EQ(CDiskFile::Unix_access(m_sWideFile.c_str(), F_OK, nullptr), 0);

    struct stat stLink {};
    EXPECT_EQ(CDiskFile::Unix_lstat(m_sWideFile.c_str(), &stLink), 0);
    EXPECT_TRUE(S_ISREG(stLink.st_mode));
    const struct utimbuf stTimes = {1000000000, 1000000000};
    EXPECT_EQ(CDiskFile::Unix_utime(m_sWideFile.c_str(), &stTimes), 0);
    ASSERT_EQ(stat(m_sFile.c_str(), &stInfo), 0);
    EXPECT_EQ(stInfo.st_mtime, 1000000000);

    EXPECT_EQ(CDiskFile::Unix_fopen(L"/no/such/dir/f", "r"), nullptr);
    EXPECT_EQ(CDiskFile::Unix_lstat(L"/no/such/file", &stLink), -1);
    EXPECT_EQ(CDiskFile::Unix_fopen(nullptr, "r"), nullptr);
    EXPECT_EQ(CDiskFile::Unix_access(nullptr, F_OK, &nError), -1);
    EXPECT_EQ(nError, static_cast<unsigned>(EFAULT));
}

TEST_F(DiskFile, ChangesTheCurrentDirectory) {
    char szSaved[PATH_MAX];
    ASSERT_NE(getcwd(szSaved, sizeof szSaved), nullptr);
    EXPECT_EQ(CDiskFile::Unix_chdir(sWide(m_sDir).c_str()), 0);
    char szNow[PATH_MAX];
    ASSERT_NE(getcwd(szNow, sizeof szNow), nullptr);
    // getcwd gives the resolved path, so this equality relies on /tmp not being a symbolic link.
    EXPECT_EQ(std::string(szNow), m_sDir);
    EXPECT_NE(CDiskFile::Unix_chdir(L"/no/such/dir"), 0);
    // The working directory belongs to the whole process. Without this return, the tests that
    // follow would run from a folder that TearDown removes.
    ASSERT_EQ(chdir(szSaved), 0);
}

// A pattern without a folder looks in the working folder, and finds what is there.
TEST_F(DiskFile, APatternWithoutAFolderFindsTheWorkingFoldersEntries) {
    FILE* pf = fopen(m_sFile.c_str(), "w");
    ASSERT_NE(pf, nullptr);
    fclose(pf);
    char szSaved[PATH_MAX];
    ASSERT_NE(getcwd(szSaved, sizeof szSaved), nullptr);
    ASSERT_EQ(chdir(m_sDir.c_str()), 0);
    CDiskFile::_stXFINDDATA st = {};
    _CXErrorModule39 clError;
    const bool bFound = CDiskFile::bFindFirst(L"*.txt", &st, 0, 0, &clError);
    // Goes back before the result is checked, because a failed ASSERT leaves the function at once
    // and would skip the return.
    ASSERT_EQ(chdir(szSaved), 0);
    ASSERT_TRUE(bFound) << clError.pszGetUserMessage();
    EXPECT_EQ(std::wstring(st.szName), L"fichier été.txt");
    EXPECT_EQ(clError.eGetErrorLevel(), CXError::EL_NOERROR);
    // A successful bFindFirst leaves the enumeration open, and no bFindNext runs here to reach its
    // end and close it.
    CDiskFile::bFindClose(&st, nullptr);
}

TEST_F(DiskFile, ReadsTheCurrentDirectoryWithinItsRoom) {
    char szSaved[PATH_MAX];
    ASSERT_NE(getcwd(szSaved, sizeof szSaved), nullptr);
    // A folder whose name is not ASCII comes back whole.
    const std::string sAccent = m_sDir + "/r\xC3\xA9pertoire";
    ASSERT_EQ(mkdir(sAccent.c_str(), 0700), 0);
    ASSERT_EQ(chdir(sAccent.c_str()), 0);
    wchar_t szCurrent[261];
    _CXErrorModule39 clError;
    EXPECT_TRUE(CDiskFile::bGetCurrentDirectory(szCurrent, &clError));
    EXPECT_EQ(std::wstring(szCurrent), sWide(m_sDir) + L"/répertoire");
    EXPECT_EQ(clError.eGetErrorLevel(), CXError::EL_NOERROR);

    // Deeper than the room: refused, with the reason, and the buffer holds no partial path.
    std::string sDeep = sAccent;
    const std::string sPart(60, 'd');
    // Each level adds 61 bytes. From the usual 32 bytes of sAccent the path grows to 93, 154, 215,
    // 276 and 337, well past the 261 characters of szCurrent.
    while (sDeep.size() < 300) {
        sDeep += "/" + sPart;
        ASSERT_EQ(mkdir(sDeep.c_str(), 0700), 0);
    }
    ASSERT_EQ(chdir(sDeep.c_str()), 0);
    EXPECT_FALSE(CDiskFile::bGetCurrentDirectory(szCurrent, &clError));
    EXPECT_EQ(szCurrent[0], L'\0');
    EXPECT_EQ(clError.eGetErrorLevel(), CXError::EL_FATAL);
    EXPECT_EQ(clError.dwGetSystemErrorCode(), static_cast<unsigned>(ERANGE));
    EXPECT_EQ(std::wstring(clError.pszGetUserMessage()), L"Impossible de déterminer le répertoire en cours.");
    EXPECT_FALSE(CDiskFile::bGetCurrentDirectory(szCurrent, nullptr));

    ASSERT_EQ(chdir(szSaved), 0);
    // Removes the deepest folder first and cuts the path at its last slash, so each folder is
    // empty when its turn comes. The loop stops at m_sDir, which TearDown removes.
    while (sDeep.size() > m_sDir.size()) {
        EXPECT_EQ(rmdir(sDeep.c_str()), 0);
        sDeep.resize(sDeep.rfind('/'));
    }
}

// Builds the string from the stored size and not up to a terminator, so zero bytes inside the data
// take part in the comparison.
std::string sContenu(const CVGBIN& cl) {
    return std::string(reinterpret_cast<const char*>(cl.pbyGet()), static_cast<size_t>(cl.nGetTaille()));
}

TEST_F(DiskFile, LoadsAWholeFileIntoABinaryValue) {
    std::string sDonnees(200000, '\0');
    // The values start 0, 16, 32, 49 and include zero bytes, so a load that treated the content as
    // text would come back short.
    for (size_t i = 0; i < sDonnees.size(); ++i) sDonnees[i] = static_cast<char>((i * 131) >> 3);
    FILE* pFile = fopen(m_sFile.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    ASSERT_EQ(fwrite(sDonnees.data(), 1, sDonnees.size(), pFile), sDonnees.size());
    fclose(pFile);

    CVGBIN clOctets;
    _CXErrorModule39 clError;
    EXPECT_TRUE(CDiskFile::bChargeFichier(clOctets, m_sWideFile.c_str(), &clError));
    EXPECT_EQ(sContenu(clOctets), sDonnees);
    EXPECT_EQ(clError.eGetErrorLevel(), CXError::EL_NOERROR);

    // The Windows form of the same name.
    std::wstring sAntislash = m_sWideFile;
    for (wchar_t& c : sAntislash)
        if (c == L'/') c = L'\\';
    CVGBIN clAutre;
    EXPECT_TRUE(CDiskFile::bChargeFichier(clAutre, sAntislash.c_str(), nullptr));
    EXPECT_EQ(clAutre.nGetTaille(), 200000);

    // An empty file empties the value.
    pFile = fopen(m_sFile.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    fclose(pFile);
    // clOctets still holds the 200000 bytes loaded earlier, so a size of 0 shows that they were
    // dropped.
    EXPECT_TRUE(CDiskFile::bChargeFichier(clOctets, m_sWideFile.c_str(), nullptr));
    EXPECT_EQ(clOctets.nGetTaille(), 0);
}

TEST_F(DiskFile, AFileThatCannotBeLoadedLeavesTheValueAndSaysWhy) {
    CVGBIN clOctets;
    // A known content put in beforehand: each failed load below must leave these five bytes
    // untouched.
    ASSERT_EQ(clOctets.nAssign(reinterpret_cast<const unsigned char*>("avant"), 5), 0);
    _CXErrorModule39 clError;
    EXPECT_FALSE(CDiskFile::bChargeFichier(clOctets, m_sWideFile.c_str(), &clError));
    EXPECT_EQ(sContenu(clOctets), "avant");
    EXPECT_EQ(clError.eGetErrorLevel(), CXError::EL_FATAL);
    EXPECT_EQ(clError.dwGetSystemErrorCode(), static_cast<unsigned>(ENOENT));
    EXPECT_EQ(std::wstring(clError.pszGetUserMessage()),
              L"Impossible d'ouvrir le fichier <" + m_sWideFile + L">.");
    const void* pNom = nullptr;
    ASSERT_TRUE(clError.bGetInfo(CXError::EIT_SRCFILE, &pNom));
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(pNom)), m_sWideFile);
    EXPECT_NE(std::wstring(clError.pszGetDebugMessage()).find(L"##(IXStream)-Handle="), std::wstring::npos);

    // A directory opens but does not read.
    _CXErrorModule39 clLecture;
    EXPECT_FALSE(CDiskFile::bChargeFichier(clOctets, sWide(m_sDir).c_str(), &clLecture));
    EXPECT_EQ(clLecture.dwGetSystemErrorCode(), static_cast<unsigned>(EISDIR));
    EXPECT_EQ(std::wstring(clLecture.pszGetUserMessage()),
              L"Impossible de lire le fichier <" + sWide(m_sDir) + L">.");
    // Here the failure comes after the open succeeded, at the first read, and the old value must
    // survive that too.
    EXPECT_EQ(sContenu(clOctets), "avant");

    EXPECT_FALSE(CDiskFile::bChargeFichier(clOctets, nullptr, nullptr));
    EXPECT_FALSE(CDiskFile::bChargeFichier(clOctets, L"", nullptr));
}

// The folder runs up to the last separator and keeps it; the extension starts at the last dot
// after that. So the dot in "/a/b.d/file" belongs to the folder, while ".hidden" is all extension
// and has an empty name.
TEST(DiskFilePaths, SplitPath) {
    struct {
        const wchar_t* pszPath;
        const wchar_t* pszDir;
        const wchar_t* pszName;
        const wchar_t* pszExt;
    } const tabCases[] = {
        {L"/a/b/file.txt", L"/a/b/", L"file", L".txt"},
        {L"/a/b.d/file", L"/a/b.d/", L"file", L""},
        {L"file.tar.gz", L"", L"file.tar", L".gz"},
        {L"/file", L"/", L"file", L""},
        {L"C:\\dir\\name.ext", L"C:/dir/", L"name", L".ext"},
        {L"dir/", L"dir/", L"", L""},
        {L".hidden", L"", L"", L".hidden"},
        {L"", L"", L"", L""},
    };
    for (const auto& st : tabCases) {
        wchar_t szDir[64], szName[64], szExt[64], szFile[64];
        CDiskFile::__SplitPath(st.pszPath, szDir, szName, szExt);
        EXPECT_STREQ(szDir, st.pszDir) << st.pszPath;
        EXPECT_STREQ(szName, st.pszName) << st.pszPath;
        EXPECT_STREQ(szExt, st.pszExt) << st.pszPath;
        // With two outputs, the file name comes back whole, which equals name and extension of the
        // longer form joined.
        CDiskFile::__SplitPath(st.pszPath, szDir, szFile);
        EXPECT_EQ(std::wstring(szFile), std::wstring(st.pszName) + st.pszExt) << st.pszPath;
    }
    wchar_t szExt[16];
    // Parts that are not wanted may be null. The character type is then spelled out, since a null
    // literal gives the compiler nothing to deduce it from.
    CDiskFile::__SplitPath<wchar_t>(L"/x/y.z", nullptr, nullptr, szExt);
    EXPECT_STREQ(szExt, L".z");
    wchar_t szDir[16];
    CDiskFile::__SplitPath<wchar_t>(L"/x/y.z", szDir, nullptr);
    EXPECT_STREQ(szDir, L"/x/");

    // The separators are replaced inside the buffer itself, so both strings are writable arrays.
    wchar_t szPath[] = L"a\\b\\c";
    EXPECT_STREQ(CDiskFile::pszBackSlash2Slash(szPath), L"a/b/c");
    char szPathA[] = "\\x";
    EXPECT_STREQ(CDiskFile::pszBackSlash2Slash(szPathA), "/x");
}

}  // namespace
