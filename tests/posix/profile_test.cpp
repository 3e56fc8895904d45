/*
 * Tests reading, listing and rewriting INI files through Win32-style profile calls. The fixture
 * gives each test its own folder and points HOME at it, so bare file names and the user's profile
 * land there too. Tests put raw bytes into a file, call the functions, then compare either the
 * value read or the whole file, which shows that untouched lines keep their bytes. The last test
 * covers the line, character and encoding readers on an open FILE.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/profile.h"

namespace {

// Every file under a temporary folder, which is also $HOME for the test.
class Profile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array, not a
        // pointer to a literal.
        char szTemplate[] = "/tmp/pgn_profile_XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_sDir = szTemplate;
        const char* pszHome = getenv("HOME");
        m_bHadHome = pszHome != nullptr;
        if (m_bHadHome) m_sHome = pszHome;
        setenv("HOME", m_sDir.c_str(), 1);
    }
    void TearDown() override {
        if (m_bHadHome)
            setenv("HOME", m_sHome.c_str(), 1);
        else
            unsetenv("HOME");
        for (const std::string& s : tabFiles()) unlink((m_sDir + "/" + s).c_str());
        rmdir(m_sDir.c_str());
    }

    std::vector<std::string> tabFiles() const {
        std::vector<std::string> tab;
        if (DIR* pDir = opendir(m_sDir.c_str())) {
            while (dirent64* p = readdir64(pDir))
                if (std::string(p->d_name) != "." && std::string(p->d_name) != "..")
                    tab.emplace_back(p->d_name);
            closedir(pDir);
        }
        return tab;
    }
    std::string sPath(const char* pszName) const { return m_sDir + "/" + pszName; }
    // Widens byte by byte, which is right only for ASCII; the /tmp template and the names used
    // here are.
    std::wstring sWidePath(const char* pszName) const {
        const std::string s = sPath(pszName);
        return std::wstring(s.begin(), s.end());
    }
    void Put(const char* pszName, const std::string& sContent) const {
        // The stream is a temporary, so the file is closed and complete when the statement ends;
        // binary mode keeps the bytes as given.
        std::ofstream(sPath(pszName), std::ios::binary) << sContent;
    }
    std::string sGet(const char* pszName) const {
        std::ifstream cl(sPath(pszName), std::ios::binary);
        std::stringstream ss;
        ss << cl.rdbuf();
        return ss.str();
    }
    std::wstring sRead(const wchar_t* pszSection, const wchar_t* pszKey, const char* pszFile,
                       DWORD nSize = 256, const wchar_t* pszDefault = L"<default>") const {
        // The buffer starts full of '#', so the returned count matches wcslen only when the call
        // has put its terminator right after the text.
        std::vector<wchar_t> tab(nSize + 1, L'#');
        const DWORD n = GetPrivateProfileStringW(pszSection, pszKey, pszDefault, tab.data(), nSize,
                                                 sWidePath(pszFile).c_str());
        EXPECT_EQ(n, wcslen(tab.data()));
        return std::wstring(tab.data(), n);
    }

    std::string m_sDir, m_sHome;
    bool m_bHadHome = false;
};

// Line endings, comment marks and spacing are mixed. portable comes before port to catch a match
// on the beginning of a name, :port is a comment, and port returns in another section with another
// value.
const char* const kIni =
    "; written by hand\n"
    "[general]\n"
    "name=first\n"
    "[db]\r\n"
    "  portable=1\r\n"
    "port = 5432\r\n"
    ":port=comment\n"
    "empty=\n"
    "\n"
    "user\t=\t postgres\n"
    "[other]\n"
    "port=1\n";

TEST_F(Profile, ReadsValuesBySectionAndKey) {
    Put("a.ini", kIni);
    EXPECT_EQ(sRead(L"Db", L"Port", "a.ini"), L"5432");      // names without case, blanks around '='
    EXPECT_EQ(sRead(L"db", L"PORTABLE", "a.ini"), L"1");     // leading blanks of the line skipped
    EXPECT_EQ(sRead(L"db", L"user", "a.ini"), L"postgres");  // past an empty line, still the section
    EXPECT_EQ(sRead(L"db", L"missing", "a.ini"), L"<default>");
    EXPECT_EQ(sRead(L"db", L"empty", "a.ini"), L"");  // present and empty: not the default
    EXPECT_EQ(sRead(L"nosection", L"port", "a.ini"), L"<default>");
    EXPECT_EQ(sRead(L"other", L"port", "a.ini"), L"1");
    // Size 3 leaves room for 2 characters and the terminator; a default is cut the same way, so
    // size 4 keeps <de.
    EXPECT_EQ(sRead(L"db", L"port", "a.ini", 3), L"54");  // cut to the buffer
    EXPECT_EQ(sRead(L"db", L"missing", "a.ini", 4), L"<de");
    EXPECT_EQ(sRead(L"db", L"missing", "a.ini", 16, nullptr), L"");
    EXPECT_EQ(sRead(L"db", L"port", "missing.ini"), L"<default>");

    EXPECT_EQ(GetPrivateProfileInt(L"db", L"port", 12, sWidePath("a.ini").c_str()), 5432);
    EXPECT_EQ(GetPrivateProfileInt(L"db", L"nothing", 12, sWidePath("a.ini").c_str()), 12);
    EXPECT_EQ(GetPrivateProfileInt(L"db", L"nothing", -7, sWidePath("a.ini").c_str()), -7);
}

TEST_F(Profile, ListsSectionsAndKeys) {
    Put("a.ini", kIni);
    EXPECT_EQ(sRead(nullptr, nullptr, "a.ini"), L"general\r\ndb\r\nother\r\n");
    // general and db take 9 + 4 = 13 characters with their line breaks; other needs 7 more, over
    // the 14 that size 15 allows, so it is left out whole.
    EXPECT_EQ(sRead(L"", nullptr, "a.ini", 15), L"general\r\ndb\r\n");  // whole entries only
    EXPECT_EQ(sRead(L"db", nullptr, "a.ini"), L"portable\r\nport\r\nempty\r\nuser\r\n");
    EXPECT_EQ(sRead(L"db", nullptr, "a.ini", 17), L"portable\r\nport\r\n");
}

TEST_F(Profile, WritesKeysWhereTheyBelong) {
    // The steps build on one another: the content expected after one write is the input of the
    // next.
    Put("w.ini", "[db]\nport=1\n\n[next]\nk=v\n");
    const std::wstring sFile = sWidePath("w.ini");
    // A new key goes before the section's first empty line.
    ASSERT_TRUE(WritePrivateProfileStringW(L"db", L"user", L"pg", sFile.c_str()));
    EXPECT_EQ(sGet("w.ini"), "[db]\nport=1\nuser = pg\n\n[next]\nk=v\n");
    // Before the next section when there is no empty line.
    ASSERT_TRUE(WritePrivateProfileStringW(L"next", L"k2", L"", sFile.c_str()));
    EXPECT_EQ(sGet("w.ini"), "[db]\nport=1\nuser = pg\n\n[next]\nk=v\nk2 = \n");
    // An existing key is replaced where it is, found as the reader finds it.
    ASSERT_TRUE(WritePrivateProfileStringW(L"DB", L"PORT", L"5432", sFile.c_str()));
    // The line is rewritten with the caller's spelling of the name; the section header keeps its
    // own.
    EXPECT_EQ(sGet("w.ini"), "[db]\nPORT = 5432\nuser = pg\n\n[next]\nk=v\nk2 = \n");
    // A null value removes the key; a null key removes the section.
    ASSERT_TRUE(WritePrivateProfileStringW(L"db", L"user", nullptr, sFile.c_str()));
    EXPECT_EQ(sGet("w.ini"), "[db]\nPORT = 5432\n\n[next]\nk=v\nk2 = \n");
    ASSERT_TRUE(WritePrivateProfileStringW(L"next", nullptr, nullptr, sFile.c_str()));
    // The empty line stays because it belongs to [db], before the removed header.
    EXPECT_EQ(sGet("w.ini"), "[db]\nPORT = 5432\n\n");
    // A new section goes at the end.
    ASSERT_TRUE(WritePrivateProfileStringW(L"new", L"a", L"b", sFile.c_str()));
    EXPECT_EQ(sGet("w.ini"), "[db]\nPORT = 5432\n\n[new]\na = b\n");
    EXPECT_EQ(sRead(L"new", L"a", "w.ini"), L"b");
    // Nothing to remove: the file is left as it is.
    ASSERT_TRUE(WritePrivateProfileStringW(L"none", L"a", nullptr, sFile.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"none", nullptr, nullptr, sFile.c_str()));
    EXPECT_EQ(sGet("w.ini"), "[db]\nPORT = 5432\n\n[new]\na = b\n");
    EXPECT_EQ(tabFiles(), std::vector<std::string>{"w.ini"});  // no temporary file left
}

TEST_F(Profile, AWriteNeverDuplicatesAKeyTheReaderSees) {
    // The key sits past an empty line and is indented: the reader finds it, so must the writer.
    Put("d.ini", "[db]\nhost=a\n\n  Port = 1\n[x]\n");
    ASSERT_TRUE(WritePrivateProfileStringW(L"db", L"port", L"2", sWidePath("d.ini").c_str()));
    EXPECT_EQ(sGet("d.ini"), "[db]\nhost=a\n\nport = 2\n[x]\n");
    EXPECT_EQ(sRead(L"db", nullptr, "d.ini"), L"host\r\nport\r\n");
}

TEST_F(Profile, EncodingsAndNewFiles) {
    // A new file is 8-bit text of the default code page.
    const std::wstring sNew = sWidePath("new.ini");
    ASSERT_TRUE(WritePrivateProfileStringW(L"s", L"k", L"été", sNew.c_str()));
    EXPECT_EQ(sGet("new.ini"), "[s]\nk = \xE9t\xE9\n");
    EXPECT_EQ(sRead(L"s", L"k", "new.ini"), L"été");
    char szA[16];
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", szA, 16, sPath("new.ini").c_str()), 3u);
    EXPECT_STREQ(szA, "\xE9t\xE9");

    // A wide file stays wide.
    const std::string sWide("\xFF\xFE[\0s\0]\0\n\0k\0=\0\x01\x04\n\0", 18);  // [s] k=Ё
    // FF FE marks UTF-16 with the low byte first, so Ё (U+0401) is stored as 01 04. The text holds
    // zero bytes, hence the explicit length of 18.
    Put("wide.ini", sWide);
    EXPECT_EQ(sRead(L"s", L"k", "wide.ini"), L"Ё");
    ASSERT_TRUE(WritePrivateProfileStringW(L"s", L"n", L"€😀", sWidePath("wide.ini").c_str()));
    const std::string sAdded("n\0 \0=\0 \0\xAC\x20\x3D\xD8\x00\xDE\n\0", 16);
    // The mark is not written again. 😀 does not fit 16 bits and becomes the pair D83D DE00, stored
    // as 3D D8 00 DE; the read below must join it back into one wide character.
    EXPECT_EQ(sGet("wide.ini"), sWide + sAdded);
    EXPECT_EQ(sRead(L"s", L"n", "wide.ini"), L"€😀");
    EXPECT_EQ(GetPrivateProfileStringA("s", "n", "", szA, 16, sPath("wide.ini").c_str()), 2u);
    EXPECT_STREQ(szA, "\x80?");  // the default code page has no emoji

    // A file is created even when nothing goes into it.
    ASSERT_TRUE(WritePrivateProfileStringW(L"s", nullptr, nullptr, sWidePath("empty.ini").c_str()));
    EXPECT_EQ(sGet("empty.ini"), "");
}

TEST_F(Profile, RefusedWrites) {
    Put("r.ini", "[s]\nk=v\n");
    const std::wstring sFile = sWidePath("r.ini");
    // A line break inside a value would become lines of its own in the file, here a section [evil]
    // with a key x, so the write is refused. The \r in the section name below is refused too.
    EXPECT_FALSE(WritePrivateProfileStringW(L"s", L"k", L"v\n[evil]\nx=1", sFile.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringW(L"s\r", L"k", L"v", sFile.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringW(nullptr, L"k", L"v", sFile.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringW(L"s", L"k", L"v", (sWidePath("missing") + L"/x.ini").c_str()));
    EXPECT_EQ(sGet("r.ini"), "[s]\nk=v\n");
}

TEST_F(Profile, RewritingKeepsTheModeAndFollowsLinks) {
    Put("m.ini", "[s]\nk=v\n");
    chmod(sPath("m.ini").c_str(), 0640);
    ASSERT_EQ(symlink("m.ini", sPath("link.ini").c_str()), 0);
    // Writing through the link must change its target. Replacing the path given would turn
    // link.ini into a plain file, which lstat would show because it looks at the link itself; stat
    // then checks the target's mode.
    ASSERT_TRUE(WritePrivateProfileStringW(L"s", L"k", L"w", sWidePath("link.ini").c_str()));
    struct stat st {};
    ASSERT_EQ(lstat(sPath("link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(sPath("m.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(sGet("m.ini"), "[s]\nk = w\n");
}

TEST_F(Profile, BareNamesAndTheUsersProfileLiveInTheHomeDirectory) {
    wchar_t szPath[PROFILE_MAX_PATH + 1];
    ASSERT_TRUE(bGetNRVCONFPath(szPath));
    EXPECT_EQ(std::wstring(szPath), sWidePath(".NRV.conf"));
    ASSERT_TRUE(__PrivateProfilePatchName(L"bare.ini", szPath));
    EXPECT_EQ(std::wstring(szPath), sWidePath("bare.ini"));
    ASSERT_TRUE(__PrivateProfilePatchName(L"C:\\dir\\x.ini", szPath));
    EXPECT_STREQ(szPath, L"C:/dir/x.ini");
    const std::wstring sLong(300, L'x');
    EXPECT_FALSE(__PrivateProfilePatchName(sLong.c_str(), szPath));

    ASSERT_TRUE(WriteProfileString(L"user", L"lang", L"fr"));
    EXPECT_EQ(sGet(".NRV.conf"), "[user]\nlang = fr\n");
    wchar_t sz[16];
    EXPECT_EQ(GetProfileString(L"user", L"lang", L"", sz, 16), 2u);
    EXPECT_STREQ(sz, L"fr");
    EXPECT_EQ(GetProfileInt(L"user", L"count", 12), 12);
    ASSERT_TRUE(WritePrivateProfileStringW(L"s", L"k", L"v", L"bare.ini"));
    EXPECT_EQ(sGet("bare.ini"), "[s]\nk = v\n");
}

TEST_F(Profile, LinesAndEncodingTest) {
    Put("l.txt", "ab\ncd\r\n\nlast");
    FILE* pFile = fopen(sPath("l.txt").c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    EXPECT_FALSE(bFichierUnicode(pFile));
    EXPECT_EQ(ftell(pFile), 0);
    char* pszLine = nullptr;
    size_t nSize = 0;
    std::vector<std::string> tabLines;
    // One buffer serves the whole loop: the function grows it and updates nSize, and the caller
    // frees it once. The count includes the line break, and a last line without one is still
    // returned before -1.
    for (int n; (n = STRG_nGetLine(&pszLine, &nSize, pFile)) != -1;) {
        tabLines.emplace_back(pszLine);
        EXPECT_EQ(n, static_cast<int>(tabLines.back().size()));
    }
    EXPECT_EQ(tabLines, (std::vector<std::string>{"ab\n", "cd\r\n", "\n", "last"}));
    free(pszLine);
    fclose(pFile);

    std::string sLong(1000, 'x');
    Put("long.txt", sLong + "\n");
    pFile = fopen(sPath("long.txt").c_str(), "rb");
    // Null with size 0 asks for a new buffer; the two are reset together, since a stale size would
    // claim room that is gone.
    pszLine = nullptr;
    nSize = 0;
    EXPECT_EQ(STRG_nGetLine(&pszLine, &nSize, pFile), 1001);
    EXPECT_EQ(std::string(pszLine), sLong + "\n");
    EXPECT_EQ(nSize % 64, 0u);
    free(pszLine);
    fclose(pFile);

    Put("w.txt", std::string("\xFF\xFEh\0\x3D\xD8\x00\xDE\n\0", 10));
    pFile = fopen(sPath("w.txt").c_str(), "rb");
    EXPECT_TRUE(bFichierUnicode(pFile));
    EXPECT_EQ(ftell(pFile), 2);  // past the byte order mark
    // The second check starts at the h, finds no mark and must go back to 2, not to the start.
    EXPECT_TRUE(bFichierUnicode(pFile) == false);
    EXPECT_EQ(ftell(pFile), 2);
    wchar_t* pszWide = nullptr;
    nSize = 0;
    // The count is in bytes of the file: 4 units of 2 bytes. The pair stays in two halves here,
    // one per wide character.
    EXPECT_EQ(STRG_nGetLine(&pszWide, &nSize, pFile), 8);
    EXPECT_EQ(std::wstring(pszWide), (std::wstring{L'h', 0xD83D, 0xDE00, L'\n'}));  // units, widened
    EXPECT_EQ(STRG_nGetLine(&pszWide, &nSize, pFile), -1);
    free(pszWide);
    rewind(pFile);
    // The byte comes back as 255, not as a negative char. The next read takes the bytes FE 68, low
    // one first, giving 68FE.
    EXPECT_EQ(STRG_nGetChar<char>(pFile), 0xFF);
    EXPECT_EQ(STRG_nGetChar<uint16_t>(pFile), 0x68FE);
    fclose(pFile);
}

}  // namespace
