// Driver values loaded from and stored into files.
#include <gtest/gtest.h>

#include "common/test_platform.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "driver/na_error.h"
#include "statement/na_variant.h"

namespace {

class MemoFile : public ::testing::Test {
protected:
    void SetUp() override {
        char szDir[] = "/tmp/pgn_memo_XXXXXX";
        ASSERT_NE(mkdtemp(szDir), nullptr);
        m_sDir = szDir;
        m_pclVariant = new CNAVariant;
        m_pclVariant->AddRef();
    }
    void TearDown() override {
        m_pclVariant->nRelease();
        for (const char* psz : {"/a.bin", "/empty.bin", "/out.bin"}) unlink((m_sDir + psz).c_str());
        rmdir(m_sDir.c_str());
    }
    std::wstring sPath(const char* pszName) const {
        const std::string s = m_sDir + pszName;
        return std::wstring(s.begin(), s.end());
    }
    void Write(const char* pszName, const std::string& sData) const {
        std::ofstream(m_sDir + pszName, std::ios::binary) << sData;
    }
    std::string sRead(const char* pszName) const {
        std::ifstream f(m_sDir + pszName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    std::string m_sDir;
    CNAVariant* m_pclVariant = nullptr;
};

TEST_F(MemoFile, LoadsBinaryOrTextAsStored) {
    std::string sData(40000, '\0');
    for (size_t i = 0; i < sData.size(); ++i) sData[i] = static_cast<char>(i * 7);
    Write("/a.bin", sData);
    ASSERT_EQ(m_pclVariant->bLoadFile(sPath("/a.bin").c_str(), nullptr, 1), 1);
    EXPECT_EQ(m_pclVariant->pclGetValue()->wGetType(), VG_BIN);
    ASSERT_EQ(m_pclVariant->nGetSize(), sData.size());
    EXPECT_EQ(std::string(static_cast<const char*>(m_pclVariant->pGetData()), sData.size()), sData);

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
    cl->SetValue("\x01\x00\x02", 3);
    m_pclVariant->bSetValue(&cl, nullptr);
    ASSERT_EQ(m_pclVariant->bStoreFile(sPath("/out.bin").c_str(), nullptr), 1);
    EXPECT_EQ(sRead("/out.bin"), std::string("\x01\x00\x02", 3));

    CNAError clError;
    EXPECT_EQ(m_pclVariant->bStoreFile(L"/nonexistent-dir/x.bin", &clError), 0);
    EXPECT_EQ(clError.dwGetErrorId(), 15u);
}

}  // namespace
