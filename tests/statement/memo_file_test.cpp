// Driver values loaded from and stored into files.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "driver/na_error.h"
#include "statement/na_variant.h"

namespace {

// Gives each test its own temporary directory and a counted variant. File names handed to the
// helpers start with a slash, because they are appended directly to m_sDir.
class MemoFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array and not a pointer to a literal.
        char szDir[] = "/tmp/pgn_memo_XXXXXX";
        ASSERT_NE(mkdtemp(szDir), nullptr);
        m_sDir = szDir;
        m_pclVariant = new CNAVariant;
        m_pclVariant->AddRef();
    }
    void TearDown() override {
        m_pclVariant->nRelease();
        // rmdir removes only an empty directory, so a test that creates a file under a new name
        // must add that name here. Names the test never created just make unlink fail, which is
        // ignored.
        for (const char* psz : {"/a.bin", "/empty.bin", "/out.bin", "/link.bin"}) unlink((m_sDir + psz).c_str());
        rmdir(m_sDir.c_str());
    }
    // Widens byte by byte, which is right only for ASCII paths such as the ones used here.
    std::wstring sPath(const char* pszName) const {
        const std::string s = m_sDir + pszName;
        return std::wstring(s.begin(), s.end());
    }
    // The stream is a temporary, so it is flushed and closed before the method returns. Opening it
    // also truncates an existing file.
    void Write(const char* pszName, const std::string& sData) const {
        std::ofstream(m_sDir + pszName, std::ios::binary) << sData;
    }
    // Returns an empty string for a missing file as well as for an empty one. Appending with the
    // count read keeps zero bytes.
    std::string sRead(const char* pszName) const {
        std::string s;
        if (FILE* pf = std::fopen((m_sDir + pszName).c_str(), "rb")) {
            char sz[4096];
            for (size_t n = std::fread(sz, 1, sizeof sz, pf); n > 0; n = std::fread(sz, 1, sizeof sz, pf))
                s.append(sz, n);
            std::fclose(pf);
        }
        return s;
    }

    // Skipping names that begin with a dot drops the "." and ".." entries. The set makes the
    // comparison independent of the order readdir gives.
    std::set<std::string> setFiles() const {
        std::set<std::string> set;
        DIR* pDir = opendir(m_sDir.c_str());
        for (dirent* p = pDir != nullptr ? readdir(pDir) : nullptr; p != nullptr; p = readdir(pDir))
            if (p->d_name[0] != '.') set.insert(p->d_name);
        if (pDir != nullptr) closedir(pDir);
        return set;
    }

    std::string m_sDir;
    CNAVariant* m_pclVariant = nullptr;
};

TEST_F(MemoFile, LoadsBinaryOrTextAsStored) {
    std::string sData(40000, '\0');
    // 7 has no common factor with 256, so every run of 256 bytes holds each byte value once, zero
    // included.
    for (size_t i = 0; i < sData.size(); ++i) sData[i] = static_cast<char>(i * 7);
    Write("/a.bin", sData);
    ASSERT_EQ(m_pclVariant->bLoadFile(sPath("/a.bin").c_str(), nullptr, 1), 1);
    EXPECT_EQ(m_pclVariant->pclGetValue()->wGetType(), VG_BIN);
    ASSERT_EQ(m_pclVariant->nGetSize(), sData.size());
    EXPECT_EQ(std::string(static_cast<const char*>(m_pclVariant->pGetData()), sData.size()), sData);

    // A lone E9 byte is not valid UTF-8, so getting it back unchanged shows that loading as text
    // converts nothing.
    Write("/a.bin", "caf\xE9");
    ASSERT_EQ(m_pclVariant->bLoadFile(sPath("/a.bin").c_str(), nullptr, 0), 1);
    EXPECT_EQ(m_pclVariant->pclGetValue()->wGetType(), VG_DSTRA);
    EXPECT_EQ(std::string(static_cast<const char*>(m_pclVariant->pGetData())), "caf\xE9");
}

TEST_F(MemoFile, MissingFileRaisesTheFileErrorWithItsPath) {
    CNAError clError;
    const std::wstring sMissing = sPath("/missing.bin");
    EXPECT_EQ(m_pclVariant->bLoadFile(sMissing.c_str(), &clError, 1), 0);
    EXPECT_EQ(clError.dwGetErrorId(), 15u);
    const std::wstring sMessage = clError.pclGetXError()->pszGetUserMessage();
    EXPECT_NE(sMessage.find(sMissing), std::wstring::npos) << sMessage;
    EXPECT_EQ(m_pclVariant->pclGetValue()->nGetType(), VG_VIDE);
    // Without an error object, the return value alone reports the failure.
    EXPECT_EQ(m_pclVariant->bLoadFile(sMissing.c_str(), nullptr, 1), 0);
}

TEST_F(MemoFile, EmptyFileGivesAnEmptyValue) {
    Write("/empty.bin", "");
    ASSERT_EQ(m_pclVariant->bLoadFile(sPath("/empty.bin").c_str(), nullptr, 1), 1);
    EXPECT_EQ(m_pclVariant->pclGetValue()->wGetType(), VG_BIN);
    EXPECT_EQ(m_pclVariant->nGetSize(), 0u);
}

TEST_F(MemoFile, StoresTheDataBytesAndTruncates) {
    Write("/out.bin", "previous, longer content");
    CAny cl;
    cl.SetType(VG_BIN, 0);
    // The length is passed because the data has a zero byte in the middle, where a string length
    // would stop at 1.
    cl->SetValue("\x01\x00\x02", 3);
    m_pclVariant->bSetValue(&cl, nullptr);
    ASSERT_EQ(m_pclVariant->bStoreFile(sPath("/out.bin").c_str(), nullptr), 1);
    EXPECT_EQ(sRead("/out.bin"), std::string("\x01\x00\x02", 3));

    CNAError clError;
    EXPECT_EQ(m_pclVariant->bStoreFile(L"/nonexistent-dir/x.bin", &clError), 0);
    EXPECT_EQ(clError.dwGetErrorId(), 15u);
}

// A file that opens but cannot be read (the process's own memory) is the file error, not a lack of
// memory nor a silent failure.
TEST_F(MemoFile, AFileThatCannotBeReadIsTheFileError) {
    CNAError clError;
    // Opening this succeeds on Linux, but reading at offset 0 fails because nothing is mapped at
    // address 0.
    EXPECT_EQ(m_pclVariant->bLoadFile(L"/proc/self/mem", &clError, 1), 0);
    EXPECT_EQ(clError.dwGetErrorId(), 15u);
    EXPECT_EQ(m_pclVariant->pclGetValue()->nGetType(), VG_VIDE);
}

// The content goes to a new file that replaces the old one once whole: a write that fails (here the
// process's file size limit, as a full disk would) leaves the old file as it was and nothing beside
// it; a store through a link replaces the linked file and keeps its permissions.
TEST_F(MemoFile, AFailedStoreKeepsTheOldFile) {
    Write("/out.bin", "old content");
    CAny cl;
    cl.SetType(VG_BIN, 0);
    const std::string sBig(64 * 1024, 'x');
    cl->SetValue(sBig.data(), sBig.size());
    m_pclVariant->bSetValue(&cl, nullptr);

    rlimit stOld{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &stOld), 0);
    // The default action of SIGXFSZ ends the process. Once ignored, a write past the limit fails
    // with an error that the store can report.
    void (*pfnOld)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit stSmall = stOld;
    // Only the soft limit is lowered, to 4096 bytes against 65536 to store, so an unprivileged
    // process can raise it again afterwards.
    stSmall.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &stSmall), 0);
    CNAError clError;
    // The result is kept so that the limit and the handler are restored before any check writes
    // test output.
    const int bStored = m_pclVariant->bStoreFile(sPath("/out.bin").c_str(), &clError);
    setrlimit(RLIMIT_FSIZE, &stOld);
    signal(SIGXFSZ, pfnOld);
    EXPECT_EQ(bStored, 0);
    EXPECT_EQ(clError.dwGetErrorId(), 15u);
    EXPECT_EQ(sRead("/out.bin"), "old content");
    EXPECT_EQ(setFiles(), (std::set<std::string>{"out.bin"}));

    chmod((m_sDir + "/out.bin").c_str(), 0640);
    ASSERT_EQ(symlink((m_sDir + "/out.bin").c_str(), (m_sDir + "/link.bin").c_str()), 0);
    ASSERT_EQ(m_pclVariant->bStoreFile(sPath("/link.bin").c_str(), nullptr), 1);
    EXPECT_EQ(sRead("/out.bin"), sBig);
    struct stat st {};
    // lstat looks at the link itself, while the stat below follows it to out.bin.
    ASSERT_EQ(lstat((m_sDir + "/link.bin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat((m_sDir + "/out.bin").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions set by chmod above.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(setFiles(), (std::set<std::string>{"link.bin", "out.bin"}));
}

}  // namespace
