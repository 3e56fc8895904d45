// Option texts of a connection: finding, reading, cutting, replacing and appending entries.
#include <gtest/gtest.h>

#include <string>

#include "driver/string_parameter.h"

namespace {

struct LectureCas {
    const wchar_t* pszTexte;
    const wchar_t* pszNom;
    int bCut;
    int bTrouve;
    const wchar_t* pszValeur;
    const wchar_t* pszReste;  // the text afterwards
};

class StringParameterRead : public ::testing::TestWithParam<LectureCas> {};

TEST_P(StringParameterRead, ValueAndRemainingText) {
    const LectureCas& c = GetParam();
    CTString clTexte(c.pszTexte);
    CTString clValeur(L"old");
    int bTrouve = -1;
    EXPECT_EQ(CStringParameter::s_bGetParameterValue(&clValeur, &bTrouve, &clTexte, c.pszNom, c.bCut), 1);
    EXPECT_EQ(bTrouve, c.bTrouve);
    EXPECT_EQ(std::wstring(clValeur.pszGet()), c.pszValeur);
    EXPECT_EQ(std::wstring(clTexte.pszGet()), c.pszReste);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringParameterRead,
    ::testing::Values(
        // Names compare without case; blanks around "=" are not part of the value.
        LectureCas{L"a=1; B = 2", L"b", 0, 1, L"2", L"a=1; B = 2"},
        LectureCas{L"a=1; B = 2", L"B", 0, 1, L"2", L"a=1; B = 2"},
        // Cutting the last entry leaves the one before with its ";".
        LectureCas{L"a=1; B = 2", L"b", 1, 1, L"2", L"a=1;"},
        // Cutting the first entry leaves no leading separator.
        LectureCas{L"a=1; b=2; c=3", L"A", 1, 1, L"1", L"b=2; c=3"},
        LectureCas{L"a=1;b=2;c=3", L"b", 1, 1, L"2", L"a=1;c=3"},
        // "=" directly followed by ";": present and empty; cut with its separator.
        LectureCas{L"x=;y=2", L"x", 1, 1, L"", L"y=2"}, LectureCas{L"y=2;x=", L"x", 0, 1, L"", L"y=2;x="},
        // A name followed by something else than "=" is not the entry; a later one is.
        LectureCas{L"ab=1;a=2", L"a", 0, 1, L"2", L"ab=1;a=2"},
        LectureCas{L"SSL CAPath=/p;SSL CA=ca.pem", L"SSL CA", 1, 1, L"ca.pem", L"SSL CAPath=/p;"},
        LectureCas{L"SSL CA=ca.pem;SSL CAPath=/p", L"SSL CAPath", 1, 1, L"/p", L"SSL CA=ca.pem;"},
        // The value is trimmed on both sides.
        LectureCas{L"k =  v w  ;z=1", L"k", 0, 1, L"v w", L"k =  v w  ;z=1"},
        // Absent, and an empty text.
        LectureCas{L"a=1", L"b", 1, 0, L"", L"a=1"}, LectureCas{L"", L"a", 1, 0, L"", L""},
        // A text made only of the cut entry ends empty.
        LectureCas{L"  a = 1 ; ", L"a", 1, 1, L"1", L""}));

TEST(StringParameter, PositionsOfAnEntry) {
    CTString clTexte(L"a=1; B = 23 ;c=");
    long nKey = 0, nDebut = 0, nFin = 0;
    ASSERT_EQ(CStringParameter::_s_bGetParameterPos(nKey, nDebut, nFin, &clTexte, L"b"), 1);
    EXPECT_EQ(nKey, 5);
    EXPECT_EQ(nDebut, 9);
    EXPECT_EQ(nFin, 11);  // the blank before ";" belongs to the raw value
    ASSERT_EQ(CStringParameter::_s_bGetParameterPos(nKey, nDebut, nFin, &clTexte, L"c"), 1);
    EXPECT_LT(nFin, nDebut);
    EXPECT_EQ(CStringParameter::_s_bGetParameterPos(nKey, nDebut, nFin, &clTexte, L"d"), 0);
    EXPECT_EQ(nKey, 0);
    EXPECT_EQ(nDebut, -1);
    EXPECT_EQ(nFin, -1);
    EXPECT_EQ(CStringParameter::s_bParameterDefined(&clTexte, L"C"), 1);
    EXPECT_EQ(CStringParameter::s_bParameterDefined(&clTexte, L"z"), 0);
}

TEST(StringParameter, ReplaceOrAppend) {
    struct Cas {
        const wchar_t* pszTexte;
        const wchar_t* pszValeur;
        const wchar_t* pszAttendu;
    } const aCas[] = {
        {L"n=123;m=4", L"xy", L"n=xy;m=4"},
        {L"m=4;n = 123", L"xy", L"m=4;n = xy"},
        {L"m=4;n=", L"xy", L"m=4;n=xy"},
        {L"m=4", L" xy ", L"m=4;n= xy "},
        {L"", L"xy", L"n=xy"},
    };
    for (const Cas& c : aCas) {
        CTString clTexte(c.pszTexte);
        EXPECT_EQ(CStringParameter::s_bReplaceParameterValue(&clTexte, c.pszValeur, L"n"), 1);
        EXPECT_EQ(std::wstring(clTexte.pszGet()), c.pszAttendu) << c.pszTexte;
    }
}

TEST(StringParameter, OneOptionObject) {
    CStringParameter cl(L"Dir");
    EXPECT_EQ(cl.bIsDefined(), 0);
    cl.SetParameterValueRep(L"  /data/base  ", -1);
    EXPECT_EQ(std::wstring(cl.pszGetValue()), L"/data/base\\");
    cl.SetParameterValueRep(L"c:\\x\\", -1);
    EXPECT_EQ(std::wstring(cl.pszGetValue()), L"c:\\x\\");
    cl.SetParameterValue(L"abcdef", 3);
    EXPECT_EQ(std::wstring(cl.pszGetValue()), L"abc");
    EXPECT_EQ(cl.bIsDefined(), 1);

    CTString clChaine;
    cl.bCompleteConnectionString(&clChaine);
    cl.bCompleteConnectionString(&clChaine);
    EXPECT_EQ(std::wstring(clChaine.pszGet()), L"Dir=abc;Dir=abc");

    cl.SetParameterValue(nullptr, -1);
    EXPECT_EQ(cl.bIsDefined(), 0);
    EXPECT_EQ(std::wstring(cl.pszGetValue()), L"");
    cl.bCompleteConnectionString(&clChaine);
    EXPECT_EQ(std::wstring(clChaine.pszGet()), L"Dir=abc;Dir=abc");

    CTString clTexte(L"x=1; dir = /tmp ;y=2");
    EXPECT_EQ(cl.bInitParameterValue(&clTexte, 1), 1);
    EXPECT_EQ(cl.bIsDefined(), 1);
    EXPECT_EQ(std::wstring(cl.pszGetValue()), L"/tmp");
    EXPECT_EQ(std::wstring(clTexte.pszGet()), L"x=1;y=2");
}

}  // namespace
