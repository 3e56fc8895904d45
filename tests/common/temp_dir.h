// A throw-away folder for the file tests, removed with everything in it when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <filesystem>

#include "common/test_platform.h"
#else
#include <unistd.h>
#endif

namespace pgntest {

// m_sDir is empty until SetUp has run, so a derived fixture that overrides SetUp must call this
// one before it builds a path.
class CTempDirTest : public ::testing::Test {
protected:
#ifdef _WIN32
    static constexpr char kcSeparateur = '\\';
#else
    static constexpr char kcSeparateur = '/';
#endif
#ifdef _WIN32
    void SetUp() override {
        char szTemp[MAX_PATH + 1];
        // A result above MAX_PATH is the size needed, with szTemp not filled; 0 is a failure.
        const DWORD n = GetTempPathA(MAX_PATH + 1, szTemp);
        ASSERT_TRUE(n > 0 && n <= MAX_PATH);
        std::string s = std::string(szTemp) + "pgn-filesXXXXXX";
        ASSERT_NE(mkdtemp(s.data()), nullptr);
        m_sDir = s;
    }
    void TearDown() override {
        // Read-only leftovers go too.
        namespace fs = std::filesystem;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(m_sDir, ec))
            fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ec);
        // remove_all sets ec afresh, so the assertion judges the removal and not the permission
        // changes before it.
        fs::remove_all(m_sDir, ec);
        ASSERT_FALSE(ec) << ec.message();
    }
#else
    void SetUp() override {
        // A writable array, because mkdtemp replaces the six X in place.
        char sz[] = "/tmp/pgn-filesXXXXXX";
        ASSERT_NE(mkdtemp(sz), nullptr);
        m_sDir = sz;
    }
    void TearDown() override {
        // Read-only leftovers go too.
        const std::string s = "chmod -R u+w '" + m_sDir + "' 2>/dev/null; rm -rf '" + m_sDir + "'";
        // The status is that of rm, the last command; a failed chmod does not count.
        ASSERT_EQ(system(s.c_str()), 0);
    }
#endif
    std::wstring Nom(const char* psz) const {
        const std::string s = m_sDir + kcSeparateur + psz;
        // Widens char by char without decoding, so names must be ASCII.
        return std::wstring(s.begin(), s.end());
    }
    // A file of the folder with the given bytes.
    std::wstring Fichier(const char* pszNom, const std::string& sContenu) const {
        const std::string s = m_sDir + kcSeparateur + pszNom;
        // Binary mode keeps "\n" as one byte on Windows; an existing file is emptied first.
        FILE* pf = fopen(s.c_str(), "wb");
        EXPECT_NE(pf, nullptr);
        // EXPECT_NE lets the test go on, so a null pf must be skipped here.
        if (pf) {
            fwrite(sContenu.data(), 1, sContenu.size(), pf);
            fclose(pf);
        }
        return Nom(pszNom);
    }
    // The bytes of a file, "<absent>" when it cannot be read.
    static std::string Contenu(const std::wstring& sNom) {
        const std::string s(sNom.begin(), sNom.end());
        FILE* pf = fopen(s.c_str(), "rb");
        if (!pf) return "<absent>";
        std::string sLu;
        char tab[4096];
        // A 5000-byte file is appended as 4096, then 904 bytes, and the next read of 0 ends the
        // loop. An empty file gives "", distinct from "<absent>".
        for (size_t n; (n = fread(tab, 1, sizeof(tab), pf)) > 0;) sLu.append(tab, n);
        fclose(pf);
        return sLu;
    }
    std::string m_sDir;
};

}  // namespace pgntest
