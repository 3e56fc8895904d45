// What the disk-file stream does alike over a POSIX descriptor and a Win32 handle: reads that come
// short, positioned writes, seeks, size queries and every way of changing the size.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <string>

#include "toolkit/xerror.h"
#include "utilities/disk_file.h"

namespace pgntest {

// cl: sNom holding 100 bytes 'x', opened for reading and writing. Leaves the file at 200 bytes.
inline void ExpectReadsWritesSeeksAndSizes(CDiskFile& cl, const std::wstring& sNom) {
    using S = IXStream;
    const auto bDebug = [&cl](const wchar_t* pszLine) {
        const wchar_t* psz = cl.pclGetXError()->pszGetDebugMessage();
        return psz != nullptr && wcsstr(psz, pszLine) != nullptr;
    };
    char tab[200];
    unsigned n = 0;
    ASSERT_TRUE(cl.bSeek(60, S::SEEK_DEBUT));
    EXPECT_TRUE(cl.bRead(tab, 100, &n));
    EXPECT_EQ(n, 40u);
    EXPECT_EQ(cl.oGetOffset(), 100);
    EXPECT_TRUE(cl.bRead(tab, 100, &n));
    EXPECT_EQ(n, 0u) << "end of file";

    // An exact read that comes short fails with system code 0 and the 64-bit offset line.
    EXPECT_FALSE(cl.bRead(60, tab, 100, nullptr));
    const CXError* pcl = cl.pclGetXError();
    EXPECT_EQ(pcl->dwGetSystemErrorCode(), 0u);
    const wchar_t* pszUser = pcl->pszGetUserMessage();
    EXPECT_EQ(std::wstring(pszUser ? pszUser : L""), L"Impossible de lire le fichier <" + sNom + L">.");
    EXPECT_TRUE(bDebug(L"##(IXStream)-bExact=<1>##"));
    EXPECT_TRUE(bDebug(L"##(IXStream)-A lire=<100>, lu=<40>##"));
    EXPECT_TRUE(bDebug(L"##(IXStream)-Offset=<60>##"));
    EXPECT_EQ(cl.oGetOffset(), 100) << "the position follows what was read";
    EXPECT_TRUE(cl.bSeek(0, S::SEEK_DEBUT));
    EXPECT_EQ(cl.pclGetXError()->eGetErrorLevel(), CXError::EL_NOERROR) << "the next success clears it";

    EXPECT_TRUE(cl.bWrite(98, "ABCD", 4, &n));
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(cl.oGetOffset(), 102);
    n = 7;
    EXPECT_TRUE(cl.bWrite("", 0, &n));
    EXPECT_EQ(n, 0u);

    ASSERT_TRUE(cl.bSeek(5, S::SEEK_DEBUT));
    EXPECT_EQ(cl.oGetSize(), 102);
    EXPECT_EQ(cl.oGetOffset(), 5) << "the size query goes back";
    EXPECT_EQ(cl.oGetSizeFast(), 102);
    EXPECT_EQ(cl.oGetOffset(), 102) << "the fast one stays at the end";
    EXPECT_TRUE(cl.bSeek(-2, S::SEEK_COURANT));
    EXPECT_TRUE(cl.bRead(tab, 2, nullptr));
    EXPECT_EQ(std::string(tab, 2), "CD");

    struct {
        int64_t nTaille;
        S::eGROW eMode;
        bool b;
        int64_t nApres;
    } const tabTailles[] = {
        {100, S::GROW_ABSOLU, true, 100},
        {10, S::GROW_RELATIF, true, 110},
        {-10, S::GROW_RELATIF, true, 100},
        {5, static_cast<S::eGROW>(2), false, 100},
    };
    for (const auto& st : tabTailles) {
        EXPECT_EQ(cl.bSetSize(st.nTaille, st.eMode), st.b) << st.nTaille;
        EXPECT_EQ(cl.oGetSize(), st.nApres) << st.nTaille;
        if (!st.b) {
            EXPECT_EQ(cl.pclGetXError()->eGetErrorLevel(), CXError::EL_NOERROR);
        }
    }
    EXPECT_TRUE(cl.bIncreaseSize(5));
    EXPECT_EQ(cl.oGetSize(), 105);
    EXPECT_EQ(cl.oGetOffset(), 105);

    // Growing by nothing and extending to a size the file already has write nothing: the last
    // byte keeps its value and nothing is cut.
    EXPECT_TRUE(cl.bWrite(104, "Z", 1, nullptr));
    const auto sDernier = [&] {
        char c = 0;
        EXPECT_TRUE(cl.bRead(104, &c, 1, nullptr));
        return c;
    };
    EXPECT_TRUE(cl.bIncreaseSize(0));
    EXPECT_EQ(cl.oGetSize(), 105);
    EXPECT_EQ(sDernier(), 'Z');
    for (const int64_t nTaille : {int64_t{50}, int64_t{105}}) {
        EXPECT_TRUE(cl.bExtendFile(nTaille)) << nTaille;
        EXPECT_EQ(cl.oGetSize(), 105) << nTaille;
        EXPECT_EQ(sDernier(), 'Z') << nTaille;
    }
    EXPECT_FALSE(cl.bExtendFile(0));
    EXPECT_EQ(cl.oGetSize(), 105);
    EXPECT_TRUE(cl.bExtendFile(200));
    EXPECT_EQ(cl.oGetSize(), 200);
    EXPECT_EQ(sDernier(), 'Z');
}

}  // namespace pgntest
