// Values written as SQL literals by the connection: texts with their quotes and backslashes,
// numbers, booleans, dates and times, UUIDs, and the casts into the receiving column's type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "code_page_bytes.h"
#include "connection_fixture.h"
#include "driver/na_error.h"
#include "interfaces/vm_values.h"
#include "toolkit/code_page_conversion.h"
#include "values/value_area.h"
#include "values/any.h"

namespace {

using pgntest::CDescriptionHote;
using pgntest::CTestConnexion;

template <class T>
CAny clValeur(uint16_t nType, T v) {
    CAny cl;
    cl.SetType(nType, 0);
    cl->SetValue(&v);
    return cl;
}

CAny clTexte(const wchar_t* psz, uint16_t nType = VG_DSTRW) {
    CAny cl;
    cl.SetType(nType, 0);
    cl->SetValue(psz, wcslen(psz) * sizeof(wchar_t));
    return cl;
}

CAny clTexteA(const char* psz, uint16_t nType) {
    CAny cl;
    cl.SetType(nType, 0);
    cl->SetValue(psz, strlen(psz));
    return cl;
}

CAny clNul(uint16_t nType) {
    CAny cl;
    cl.SetType(nType, 0);
    cl.SetNull();
    return cl;
}

class Literals : public ::testing::Test {
protected:
    void SetUp() override {
        m_pcl = new CTestConnexion(L"id", m_hote.pi());
        m_pcl->SetPostgreSQL(15);
    }
    void TearDown() override { delete m_pcl; }

    std::wstring sLiteral(const CAny& cl, eNA_ITEMTYPE eType = NA_IT_EMPTY, int bPlainReal = 0,
                          int nAttendu = 1) {
        CTStringConcatAW clOut(CTStringConcatAW::CODEPAGE_UNICODE, 65001);
        clOut.Add(L"old", 3);
        EXPECT_EQ(m_pcl->bConvertValueToString(&m_clErreur, &clOut, &cl, eType, NA_IT_EMPTY, 0, bPlainReal),
                  nAttendu);
        return clOut.pszGetW();
    }

    CDescriptionHote m_hote;
    CTestConnexion* m_pcl = nullptr;
    CNAError m_clErreur;
};

TEST_F(Literals, NullOfAnyType) {
    for (uint16_t nType : {VG_DSTRW, VG_R8, VG_DATEW, VG_BOOL, VG_UUID_128, VG_BIN}) {
        CAny cl;
        cl.SetType(nType, 0);
        cl.SetNull();
        EXPECT_EQ(sLiteral(cl), L"NULL") << nType;
        EXPECT_EQ(sLiteral(cl, NA_IT_I4), L"NULL") << nType;
    }
    EXPECT_EQ(sLiteral(CAny()), L"NULL");
}

TEST_F(Literals, TextsBetweenQuotes) {
    EXPECT_EQ(sLiteral(clTexte(L"O'Brien")), L"'O''Brien'");
    EXPECT_EQ(sLiteral(clTexte(L"O'Brien", VG_PSTRW)), L"'O''Brien'");
    EXPECT_EQ(sLiteral(clTexte(L"")), L"''");
    EXPECT_EQ(sLiteral(clTexte(L"été €")), L"'été €'");
    EXPECT_EQ(sLiteral(clTexteA("l'\xe9t\xe9", VG_PSTRA)), L"'l''été'");  // the application's code page 1252
    EXPECT_EQ(sLiteral(clTexteA("Ville 7", VG_PSTRA)), L"'Ville 7'");
    EXPECT_EQ(sLiteral(clValeur<wchar_t>(VG_CARW, 0)), L"''");
    EXPECT_EQ(sLiteral(clValeur<char>(VG_CARA, 0)), L"''");
    EXPECT_EQ(sLiteral(clValeur<wchar_t>(VG_CARW, L'\'')), L"''''");
    EXPECT_EQ(m_clErreur.eGetErrorType(), NA_ERRORTYPE_NONE);
}

TEST_F(Literals, BackslashesCannotCloseTheLiteral) {
    struct Cas {
        int nMajeur;
        int nMineur;
        const wchar_t* pszTexte;
        const wchar_t* pszAttendu;
    } const aCas[] = {
        {8, 0, L"a\\b", L"'a\\\\b'"},  {8, 0, L"x\\'; DROP TABLE t; --", L"'x\\\\''; DROP TABLE t; --'"},
        {8, 1, L"a\\b", L"E'a\\\\b'"}, {8, 4, L"x\\'; DROP TABLE t; --", L"E'x\\\\''; DROP TABLE t; --'"},
        {9, 0, L"a\\b", L"E'a\\\\b'"}, {15, 0, L"x\\'; DROP TABLE t; --", L"E'x\\\\''; DROP TABLE t; --'"},
        {15, 0, L"plain", L"'plain'"},
    };
    for (const Cas& c : aCas) {
        m_pcl->SetPostgreSQL(c.nMajeur, c.nMineur);
        EXPECT_EQ(sLiteral(clTexte(c.pszTexte)), c.pszAttendu)
            << c.nMajeur << L"." << c.nMineur << L" " << c.pszTexte;
    }
}

// What a server reads of a text that should be one literal: its value, or nothing when the text is
// not one literal for it. bEscapeForm: the server has the escape form E'...' (from 8.1 on);
// bStandard: its plain literals take a backslash as it stands (standard_conforming_strings on).
bool bLitteralLu(const std::wstring& s, bool bEscapeForm, bool bStandard, std::wstring* psValeur) {
    const bool bFormeE = !s.empty() && s[0] == L'E';
    // Before 8.1 the letter is a name of its own, and the quote after it opens a second token.
    if (bFormeE && !bEscapeForm) return false;
    const bool bEchappe = bFormeE || !bStandard;
    size_t i = bFormeE ? 1 : 0;
    if (i >= s.size() || s[i] != L'\'') return false;
    psValeur->clear();
    for (++i; i < s.size(); ++i) {
        if (bEchappe && s[i] == L'\\' && i + 1 < s.size()) {
            *psValeur += s[++i];
        } else if (s[i] == L'\'') {
            if (i + 1 < s.size() && s[i + 1] == L'\'') {
                *psValeur += s[++i];
                continue;
            }
            return i == s.size() - 1;
        } else {
            *psValeur += s[i];
        }
    }
    return false;
}

// Every server reads a literal as the text written, under each setting of its plain literals it can
// have: before 8.1 a backslash is always an escape and there is no escape form; from 8.1 on the
// setting may be either (on by default from 9.1).
TEST_F(Literals, EveryServerReadsTheTextWrittenUnderEitherSetting) {
    const struct {
        int nMajeur;
        int nMineur;
    } aVersions[] = {{7, 4}, {8, 0}, {8, 1}, {8, 4}, {9, 0}, {9, 1}, {15, 0}};
    const wchar_t* const apszTextes[] = {L"a\\b", L"\\",     L"x\\'; DROP TABLE t; --",
                                         L"it's", L"\\'\\'", L"plain"};
    for (const auto& v : aVersions) {
        m_pcl->SetPostgreSQL(v.nMajeur, v.nMineur);
        const bool bEscapeForm = v.nMajeur > 8 || (v.nMajeur == 8 && v.nMineur >= 1);
        for (const wchar_t* psz : apszTextes) {
            const std::wstring sLitteral = sLiteral(clTexte(psz));
            for (const bool bStandard : {false, true}) {
                if (bStandard && !bEscapeForm) continue;
                std::wstring sValeur;
                EXPECT_TRUE(bLitteralLu(sLitteral, bEscapeForm, bStandard, &sValeur))
                    << v.nMajeur << L"." << v.nMineur << L" standard " << bStandard << L": " << sLitteral;
                EXPECT_EQ(sValeur, psz)
                    << v.nMajeur << L"." << v.nMineur << L" standard " << bStandard << L": " << sLitteral;
            }
        }
    }
}

// A literal is escaped in the bytes the server receives: a character that the connection's code
// page writes as a quote or a backslash byte (the yen sign in 932, best-fit forms) is escaped as
// that byte, so that no text leaves its literal; the literal holds what the server reads the text as.
TEST_F(Literals, TextsStayInsideTheirLiteralInEveryCodePage) {
    for (const unsigned nCodePage : pgntest::kCodePages) {
        m_pcl->m_nConnectionCodePage = static_cast<int32_t>(nCodePage);
        m_pcl->m_nAnsiCodePage = static_cast<int32_t>(nCodePage);
        std::vector<wchar_t> vDangereux = {L'\'', L'\\'};
        for (const wchar_t c : pgntest::vWrittenAs(nCodePage, "'\\")) vDangereux.push_back(c);
        if (nCodePage == 932) {
            EXPECT_NE(std::find(vDangereux.begin(), vDangereux.end(), L'\u00A5'), vDangereux.end());
        }
        for (const int nMajeur : {8, 15}) {
            m_pcl->m_nServerMajor = nMajeur;
            for (const wchar_t c : vDangereux) {
                const std::wstring sTexte = std::wstring(L"x") + c + L"'; SELECT pg_sleep(10); --";
                const std::wstring sLu = pgntest::sReadByServer(nCodePage, sLiteral(clTexte(sTexte.c_str())));
                std::wstring sValeur;
                EXPECT_TRUE(bLitteralLu(sLu, true, false, &sValeur))
                    << nCodePage << L" " << nMajeur << L" U+" << std::hex << static_cast<uint32_t>(c) << L": "
                    << sLu;
                EXPECT_EQ(sValeur, pgntest::sReadByServer(nCodePage, sTexte))
                    << nCodePage << L" U+" << std::hex << static_cast<uint32_t>(c);
            }
        }
    }
}

// A value of a column held as the bytes of the server's text (a box, a bit string) is written as that
// text: the bytes read in the connection's code page, whatever the application's, quoted as a text of
// the same characters is; a value of another kind as its text.
TEST_F(Literals, ServerTextHeldAsBytesIsWrittenAsThatText) {
    m_pcl->m_nAnsiCodePage = 1252;
    const struct {
        int nConnexion;
        CAny cl;
        const wchar_t* pszTexte;  // the text whose literal is expected; null for NULL
    } aCas[] = {
        {65001, clTexteA("(700,Infinity),(-Infinity,-Infinity)", VG_BIN),
         L"(700,Infinity),(-Infinity,-Infinity)"},
        {65001, clTexteA("1010", VG_BIN), L"1010"},
        {65001, clTexteA("caf\xc3\xa9", VG_BIN), L"caf\u00e9"},
        {1252, clTexteA("caf\xe9", VG_BIN), L"caf\u00e9"},
        {65001, clTexteA("O'Neil \\x", VG_BIN), L"O'Neil \\x"},
        {65001, clTexteA("", VG_BIN), L""},
        {65001, clTexte(L"(1,2)"), L"(1,2)"},
        {65001, clValeur(VG_I4, int32_t{5}), L"5"},
        {65001, clNul(VG_BIN), nullptr},
    };
    for (const auto& c : aCas) {
        m_pcl->m_nConnectionCodePage = c.nConnexion;
        CTStringConcatAW clOut(CTStringConcatAW::CODEPAGE_UNICODE, c.nConnexion);
        clOut.Add(L"old", 3);
        ASSERT_EQ(m_pcl->bServerTextToString(&m_clErreur, &clOut, &c.cl), 1) << c.nConnexion;
        const std::wstring sAttendu = c.pszTexte != nullptr ? sLiteral(clTexte(c.pszTexte)) : L"NULL";
        EXPECT_EQ(std::wstring(clOut.pszGetW()), sAttendu) << c.nConnexion;
    }
}

TEST_F(Literals, EightBitTextStopsAtItsSize) {
    CTStringConcatAW clOut(CTStringConcatAW::CODEPAGE_UNICODE, 65001);
    unsigned char aby[] = {'a', 'b', 'c', 'd'};  // no terminator
    EXPECT_EQ(m_pcl->_bEscapeString(nullptr, &clOut, VG_PSTRA, aby, 2), 1);
    EXPECT_EQ(std::wstring(clOut.pszGetW()), L"'ab'");
    unsigned char abyNul[] = {'a', 0, 'c'};
    EXPECT_EQ(m_pcl->_bEscapeString(nullptr, &clOut, VG_PSTRA, abyNul, 3), 1);
    EXPECT_EQ(std::wstring(clOut.pszGetW()), L"'a'");
    const wchar_t szLarge[] = L"ab\0\0";
    EXPECT_EQ(m_pcl->_bEscapeString(nullptr, &clOut, VG_PSTRW,
                                    reinterpret_cast<unsigned char*>(const_cast<wchar_t*>(szLarge)),
                                    sizeof szLarge),
              1);
    EXPECT_EQ(std::wstring(clOut.pszGetW()), L"'ab'");
}

TEST_F(Literals, EightBitTextsWriteWhatTheSameTextGivenWideWrites) {
    // Plain ASCII 8-bit texts take a shorter road than the others: in every form the command's text
    // may be kept in, and in the application's code pages where that road is taken, each literal
    // is the one the same characters given as wide text write. The texts sit on either side of
    // what the short road takes: the printable bounds, a quote or a backslash anywhere, control
    // and 8-bit bytes, a trailing blank, and one longer than the builder's first room.
    const std::string sLong(3000, 'x');
    const char* const apszTextes[] = {"Martin", "Ville 7",     "~{}|`^_",     "",        "l'\xe9t\xe9",
                                      "a\\b",   "tab\there",   "\x7f",        "caf\xe9", " ",
                                      "ab ",    "O'Neil",      "'",           "end\\",   "\x1f",
                                      "\x80",   "caf\xc3\xa9", sLong.c_str(), "x\\'y'"};
    for (const int nApplication : {static_cast<int>(CNAConnectionDescription::CODEPAGE_NONE), 1252, 65001}) {
        m_pcl->m_nAnsiCodePage = nApplication;
        const unsigned nLecture = nApplication == 65001 ? 65001U : 1252U;
        for (const int nTexte : {static_cast<int>(CTStringConcatAW::CODEPAGE_UNICODE), 65001, 1252}) {
            for (const char* psz : apszTextes) {
                // The same characters as the application's code page reads the bytes.
                std::wstring sLarge(strlen(psz) + 1, L'\0');
                const int nLarge = MultiByteToWideChar(nLecture, 0, psz, static_cast<int>(strlen(psz)),
                                                       sLarge.data(), static_cast<int>(sLarge.size()));
                if (nLarge == 0 && psz[0] != 0) continue;  // no text in that code page
                sLarge.resize(static_cast<size_t>(nLarge));
                CTStringConcatAW clHuit(nTexte, 65001);
                CTStringConcatAW clLarge(nTexte, 65001);
                clHuit.Add(L"old", 3);
                const CAny clA = clTexteA(psz, VG_PSTRA);
                const CAny clW = clTexte(sLarge.c_str());
                ASSERT_EQ(
                    m_pcl->bConvertValueToString(&m_clErreur, &clHuit, &clA, NA_IT_EMPTY, NA_IT_EMPTY, 0, 0),
                    1);
                ASSERT_EQ(
                    m_pcl->bConvertValueToString(&m_clErreur, &clLarge, &clW, NA_IT_EMPTY, NA_IT_EMPTY, 0, 0),
                    1);
                EXPECT_EQ(std::string(clHuit.pszGetA()), std::string(clLarge.pszGetA()))
                    << nApplication << " " << nTexte << " " << psz;
                EXPECT_EQ(std::wstring(clHuit.pszGetW()), std::wstring(clLarge.pszGetW()))
                    << nApplication << " " << nTexte << " " << psz;
            }
        }
    }
}

TEST_F(Literals, NumbersAndBooleans) {
    EXPECT_EQ(sLiteral(clValeur<float>(VG_R4, 1.5f)), L"CAST(1.5 AS REAL)");
    EXPECT_EQ(sLiteral(clValeur<float>(VG_R4, 1.5f), NA_IT_EMPTY, 1), L"1.5");
    EXPECT_EQ(sLiteral(clValeur<double>(VG_R8, -2.25)), L"-2.25");
    EXPECT_EQ(sLiteral(clValeur<int32_t>(8, -42)), L"-42");
    EXPECT_EQ(sLiteral(clValeur<int64_t>(9, int64_t{1} << 40)), L"1099511627776");
    EXPECT_EQ(sLiteral(clValeur<int32_t>(VG_BOOL, 1)), L"1");
    EXPECT_EQ(sLiteral(clValeur<int32_t>(VG_BOOL, 0)), L"0");
    // Into the column's type: a text becomes the column's number.
    EXPECT_EQ(sLiteral(clTexte(L"12"), NA_IT_I4), L"12");
}

TEST_F(Literals, DatesAndTimes) {
    EXPECT_EQ(sLiteral(clTexte(L"20240229", VG_DATEW)), L"'2024-02-29'");
    EXPECT_EQ(sLiteral(clTexte(L"", VG_DATEW)), L"NULL");
    EXPECT_EQ(sLiteral(clTexte(L"1", VG_TIMEW)), L"'10:00:00.000'");
    EXPECT_EQ(sLiteral(clTexte(L"134501250", VG_TIMEW)), L"'13:45:01.250'");

    CAny clDateHeure = clTexte(L"20240229134501250");
    ASSERT_TRUE(VG_bSucces(clDateHeure.nCastTo(VG_DATETIME, nullptr, 0)));
    EXPECT_EQ(sLiteral(clDateHeure), L"'2024-02-29 13:45:01.250'");
    EXPECT_EQ(sLiteral(clDateHeure, NA_IT_HEURE), L"'13:45:01.250'");
    EXPECT_EQ(sLiteral(clDateHeure, NA_IT_DATETIME), L"'2024-02-29 13:45:01.250'");
}

// Whole numbers and 8-bit dates are written without the general text conversion: each must read
// exactly as that conversion writes it (a date the short way refuses goes the general way).
TEST_F(Literals, WholeNumbersAndDatesReadAsTheGeneralConversion) {
    auto sGeneral = [&](const CAny& cl) {
        CXYString<wchar_t> clTexte;
        m_pcl->bCopyString(nullptr, &clTexte, &cl);
        return std::wstring(clTexte.pszGet() != nullptr ? clTexte.pszGet() : L"");
    };
    const int64_t allSignes[] = {0,
                                 1,
                                 -1,
                                 9,
                                 -10,
                                 127,
                                 -128,
                                 32767,
                                 -32768,
                                 2147483647,
                                 -2147483647 - 1,
                                 4294967295LL,
                                 1000000000000LL,
                                 std::numeric_limits<int64_t>::max(),
                                 std::numeric_limits<int64_t>::min()};
    for (const int64_t ll : allSignes) {
        const CAny aCas[] = {clValeur<int8_t>(VG_I1, static_cast<int8_t>(ll)),
                             clValeur<int16_t>(VG_I2, static_cast<int16_t>(ll)),
                             clValeur<int32_t>(VG_I4, static_cast<int32_t>(ll)),
                             clValeur<int64_t>(VG_I8, ll),
                             clValeur<uint8_t>(VG_UI1, static_cast<uint8_t>(ll)),
                             clValeur<uint16_t>(VG_UI2, static_cast<uint16_t>(ll)),
                             clValeur<uint32_t>(VG_UI4, static_cast<uint32_t>(ll)),
                             clValeur<uint64_t>(VG_UI8, static_cast<uint64_t>(ll))};
        for (const CAny& cl : aCas) {
            const std::wstring sAttendu = sGeneral(cl);
            ASSERT_FALSE(sAttendu.empty());
            EXPECT_EQ(sLiteral(cl), sAttendu) << ll << " type " << cl.nGetType();
        }
    }
    // Into the column's type first: a wide integer for a 4-byte column, a text for an 8-byte one.
    EXPECT_EQ(sLiteral(clValeur<int64_t>(VG_I8, -77), NA_IT_I4), L"-77");
    EXPECT_EQ(sLiteral(clTexte(L"-9000000000"), NA_IT_I8), L"-9000000000");

    const char* const apszDates[] = {"20240229", "20230229", "19991231",  "00010101", "99991231", "00000101",
                                     "20241301", "20240001", "20240100",  "20240431", "21000229", "20000229",
                                     "2024022",  "2024-02-", "20240229 ", "1",        "2024:229", "2024/229",
                                     "20240230", "20230228", "20240931",  "19000229", "20241231", "20240131",
                                     "2:240229", "20240228"};
    for (const char* psz : apszDates) {
        const std::wstring sLarge(psz, psz + strlen(psz));
        EXPECT_EQ(sLiteral(clTexteA(psz, VG_DATEA)), sLiteral(clTexte(sLarge.c_str(), VG_DATEW))) << psz;
    }
    EXPECT_EQ(sLiteral(clTexteA("20240229", VG_DATEA)), L"'2024-02-29'");
}

// A decimal is written from its binary form without the general text conversion: each must read
// exactly as that conversion writes it, over precisions, scales, signs, zero and the extremes.
TEST_F(Literals, DecimalsReadAsTheGeneralConversion) {
    // The binary form of ±digits / 10^scale: precision, scale, the 128-bit two's-complement integer
    // least significant byte first (built byte by byte: no 128-bit type on every target).
    auto clDecimal = [](int nPrecision, int nEchelle, bool bNegatif, const char* pszChiffres) {
        unsigned char aby[VM_DECIMAL_TAILLE_BINAIRE] = {static_cast<unsigned char>(nPrecision),
                                                        static_cast<unsigned char>(nEchelle)};
        unsigned char* pbyEntier = aby + 2;
        for (const char* p = pszChiffres; *p != 0; ++p) {
            unsigned nRetenue = static_cast<unsigned>(*p - '0');
            for (int i = 0; i < 16; ++i) {
                nRetenue += pbyEntier[i] * 10u;
                pbyEntier[i] = static_cast<unsigned char>(nRetenue);
                nRetenue >>= 8;
            }
        }
        if (bNegatif) {
            unsigned nRetenue = 1;
            for (int i = 0; i < 16; ++i) {
                nRetenue += static_cast<unsigned char>(~pbyEntier[i]);
                pbyEntier[i] = static_cast<unsigned char>(nRetenue);
                nRetenue >>= 8;
            }
        }
        CAny cl;
        cl.SetType(VG_DECIMAL, 0);
        cl->SetValue(aby, sizeof aby);
        unsigned char abyLu[VM_DECIMAL_TAILLE_BINAIRE] = {};
        cl->nFillDataBuffer(abyLu);
        EXPECT_EQ(memcmp(aby, abyLu, sizeof aby), 0)
            << pszChiffres << " refused at " << nPrecision << "," << nEchelle;
        return cl;
    };
    auto sGeneral = [&](const CAny& cl) {
        CXYString<wchar_t> clTexte;
        m_pcl->bCopyString(nullptr, &clTexte, &cl);
        return std::wstring(clTexte.pszGet() != nullptr ? clTexte.pszGet() : L"");
    };
    const std::string s38(38, '9');
    const struct {
        int nPrecision, nEchelle;
        const char* pszChiffres;
    } aCas[] = {{1, 0, "0"},
                {1, 1, "0"},
                {10, 2, "0"},
                {38, 38, "0"},
                {1, 0, "7"},
                {1, 1, "5"},
                {3, 3, "1"},
                {10, 2, "12345"},
                {10, 2, "5"},
                {10, 2, "100"},
                {10, 2, "9999999999"},
                {18, 0, "999999999999999999"},
                {19, 0, "1000000000000000000"},
                {20, 9, "12345678901234567890"},
                {28, 10, "1000000000000000000000000000"},
                {38, 0, s38.c_str()},
                {38, 2, s38.c_str()},
                {38, 19, s38.c_str()},
                {38, 37, s38.c_str()},
                {38, 38, s38.c_str()},
                {38, 38, "1"},
                {38, 0, "18446744073709551616"},
                {38, 5, "340282366920938463463374607431768211"}};
    for (const auto& st : aCas)
        for (const bool bNegatif : {false, true}) {
            const CAny cl = clDecimal(st.nPrecision, st.nEchelle, bNegatif, st.pszChiffres);
            const std::wstring sAttendu = sGeneral(cl);
            ASSERT_FALSE(sAttendu.empty());
            EXPECT_EQ(sLiteral(cl), sAttendu)
                << (bNegatif ? "-" : "") << st.pszChiffres << " at " << st.nPrecision << "," << st.nEchelle;
            EXPECT_EQ(sLiteral(cl, NA_IT_DECIMAL), sAttendu) << st.pszChiffres;
        }
    EXPECT_EQ(sLiteral(clDecimal(10, 2, true, "5")), L"-0.05");
    EXPECT_EQ(sLiteral(clDecimal(10, 2, false, "12345")), L"123.45");
    EXPECT_EQ(sLiteral(clDecimal(10, 2, true, "0")), L"0.00");
}

TEST_F(Literals, Uuids) {
    CAny clUuid = clTexte(L"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    ASSERT_TRUE(VG_bSucces(clUuid.nCastTo(VG_UUID_128, nullptr, 0)));
    EXPECT_EQ(sLiteral(clUuid), L"'0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9'");
    EXPECT_EQ(sLiteral(clTexte(L"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"), NA_IT_UUID128),
              L"'0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9'");
    // Not a UUID: nothing written, and the caller has an error to show.
    EXPECT_EQ(sLiteral(clTexte(L"pas un uuid"), NA_IT_UUID128, 0, 0), L"");
    EXPECT_EQ(m_clErreur.eGetErrorType(), NA_ERRORTYPE_GENERIC);
    EXPECT_NE(m_clErreur.pclGetXError()->eGetErrorLevel(), CXError::EL_NOERROR);
}

// A value the column's type cannot take is refused with its conversion error: nothing is written,
// so nothing reaches the server that the program did not ask for.
TEST_F(Literals, FailedCastIsRefusedWithItsErrorAndWritesNothing) {
    EXPECT_EQ(sLiteral(clTexte(L"abc"), NA_IT_I4, 0, 0), L"");
    EXPECT_EQ(m_clErreur.eGetErrorType(), NA_ERRORTYPE_GENERIC);
    EXPECT_NE(m_clErreur.pclGetXError()->eGetErrorLevel(), CXError::EL_NOERROR);

    // A borrowed buffer longer than the runtime's unsigned long can say (32 bits on Windows and
    // i386) is refused, not written as its length's low half.
    if (sizeof(unsigned long) < sizeof(uint64_t)) {
        static const char szBuffer[] = "abc";
        CAny clBuffer;
        clBuffer.SetType(VG_BUFFER, 0);
        EcritZone(clBuffer.pbyGetZone(), STVGBuffer{szBuffer, uint64_t{0x100000003}});
        m_clErreur.Reset();
        EXPECT_EQ(sLiteral(clBuffer, NA_IT_EMPTY, 0, 0), L"");
        EXPECT_NE(m_clErreur.pclGetXError()->eGetErrorLevel(), CXError::EL_NOERROR);
    }
}

// Infinities and NaN are words of the server between quotes; bare they would name columns.
TEST_F(Literals, NonFiniteRealsAreTheServersQuotedWords) {
    const double dInf = std::numeric_limits<double>::infinity();
    const float fInf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(sLiteral(clValeur<double>(VG_R8, dInf)), L"'Infinity'");
    EXPECT_EQ(sLiteral(clValeur<double>(VG_R8, -dInf)), L"'-Infinity'");
    EXPECT_EQ(sLiteral(clValeur<double>(VG_R8, std::nan(""))), L"'NaN'");
    EXPECT_EQ(sLiteral(clValeur<float>(VG_R4, -fInf)), L"CAST('-Infinity' AS REAL)");
    EXPECT_EQ(sLiteral(clValeur<float>(VG_R4, fInf), NA_IT_EMPTY, 1), L"'Infinity'");
    EXPECT_EQ(sLiteral(clValeur<double>(VG_R8, dInf), NA_IT_R8), L"'Infinity'");
    EXPECT_EQ(m_clErreur.eGetErrorType(), NA_ERRORTYPE_NONE);
}

// A date stored with fewer than eight digits, month or day 00 is refused; one with a real day, a
// time or a NULL passes.
TEST_F(Literals, DateToStoreNamesAWholeDay) {
    CAny clNulle = clTexte(L"", VG_DATEW);
    clNulle.SetNull();
    struct {
        CAny clValeur;
        eNA_ITEMTYPE eType;
        int bAttendu;
    } const aCas[] = {
        {clTexte(L"20240229", VG_DATEW), NA_IT_DATE8, 1},
        {clTexte(L"20240000", VG_DATEW), NA_IT_DATE8, 0},
        {clTexte(L"20240100", VG_DATEW), NA_IT_DATE8, 0},
        {clTexte(L"20240001", VG_DATEW), NA_IT_EMPTY, 0},
        {clTexte(L"20240000"), NA_IT_DATE8, 0},
        {clTexte(L"20240100", VG_DATEW), NA_IT_DATETIME, 0},
        {clTexte(L"", VG_DATEW), NA_IT_DATE8, 1},
        {clNulle, NA_IT_DATE8, 1},
        {clTexte(L"1200", VG_TIMEW), NA_IT_DATETIME, 1},
        {clTexte(L"20240000"), NA_IT_TEXTE, 1},
        {clTexteA("20240229", VG_DATEA), NA_IT_DATE8, 1},
        {clTexteA("20240100", VG_DATEA), NA_IT_DATE8, 0},
        {clTexteA("20240001", VG_DATEA), NA_IT_EMPTY, 0},
        {clTexteA("20230229", VG_DATEA), NA_IT_DATE8, 1},
        {clTexteA("202403", VG_DATEA), NA_IT_DATE8, 0},
        {clTexte(L"2024", VG_DATEW), NA_IT_DATE8, 0},
        {clTexte(L"2024031"), NA_IT_DATE8, 0},
        {clTexteA("2", VG_DATEA), NA_IT_DATETIME, 0},
    };
    int i = 0;
    for (const auto& c : aCas) {
        CNAError clErreur;
        EXPECT_EQ(m_pcl->bCheckDateToStore(&clErreur, &c.clValeur, c.eType, L"Commande", L"Livraison"),
                  c.bAttendu)
            << "case " << i++;
        if (c.bAttendu) continue;
        EXPECT_EQ(clErreur.nGetUserErrorCode(), 54u);
        const std::wstring sDump = clErreur.StringDump().pszGet();
        EXPECT_NE(sDump.find(L"Livraison"), std::wstring::npos) << sDump;
    }
}

TEST_F(Literals, LenientCastKeepsWideIntegers) {
    struct Cas {
        int64_t ll;
        uint16_t nType;
    } const aCas[] = {
        {3000000000LL, 9}, {-2147483648LL, 9}, {2147483646LL, 8}, {-2147483647LL, 8}, {5, 8},
    };
    for (const Cas& c : aCas) {
        CAny cl = clValeur<int64_t>(9, c.ll);
        EXPECT_EQ(m_pcl->bCastCAnyIntoDBType(nullptr, &cl, NA_IT_I4, NA_IT_EMPTY, 0), 1);
        EXPECT_EQ(cl.nGetType(), c.nType) << c.ll;
        int64_t llLu = 0;
        cl.nGetINT_64(&llLu);
        EXPECT_EQ(llLu, c.ll);
    }
    // Strict: always the column's type, and a value out of its range fails with an error.
    CAny clGrand = clValeur<int64_t>(9, 3000000000LL);
    CNAError clErreur;
    EXPECT_EQ(m_pcl->bCastCAnyIntoDBType(&clErreur, &clGrand, NA_IT_I4, NA_IT_EMPTY, 1), 0);
    EXPECT_EQ(clErreur.eGetErrorType(), NA_ERRORTYPE_GENERIC);
    // A short time text for a time column is completed before the cast.
    CAny clHeure = clTexte(L"13");
    EXPECT_EQ(m_pcl->bCastCAnyIntoDBType(nullptr, &clHeure, NA_IT_EMPTY, NA_IT_HEURE, 1), 1);
}

TEST(ConnectionHexa, BothWaysAndWithinTheBuffer) {
    const unsigned char aby[] = {0x00, 0xAB, 0x7F, 0xFF};
    char sz[9];
    CNAConnectionDescription::s_BinaryToStringHexa(aby, 4, sz);
    EXPECT_STREQ(sz, "00AB7FFF");
    wchar_t szW[9];
    CNAConnectionDescription::s_BinaryToStringHexa(aby, 4, szW);
    EXPECT_EQ(std::wstring(szW), L"00AB7FFF");
    CNAConnectionDescription::s_BinaryToStringHexa(nullptr, 4, szW);
    EXPECT_EQ(std::wstring(szW), L"");

    unsigned char abyLu[4] = {9, 9, 9, 9};
    CNAConnectionDescription::s_StringHexaToBinary("00ab7F", abyLu, 4);
    EXPECT_EQ(std::vector<unsigned char>(abyLu, abyLu + 4),
              (std::vector<unsigned char>{0x00, 0xAB, 0x7F, 0x00}));
    // A text longer than the buffer: only the buffer is written.
    unsigned char abyCourt[2] = {};
    CNAConnectionDescription::s_StringHexaToBinary(L"0102030405", abyCourt, 2);
    EXPECT_EQ(abyCourt[0], 1);
    EXPECT_EQ(abyCourt[1], 2);
    CNAConnectionDescription::s_StringHexaToBinary(L"1", abyCourt, 2);
    EXPECT_EQ(abyCourt[0], 0);

    CTStringConcatAW clOut(CTStringConcatAW::CODEPAGE_UNICODE, 65001);
    clOut.Add(L"x'", 2);
    EXPECT_EQ(CNAConnectionDescription::s_bBinaryToStringHexa(nullptr, aby, 2, &clOut), 1);
    EXPECT_EQ(std::wstring(clOut.pszGetW()), L"x'00AB");

    EXPECT_EQ(CNAConnectionDescription::s_bTimeToStringIncomplete(nullptr, &clOut, L"123", L'.'), 1);
    EXPECT_EQ(std::wstring(clOut.pszGetW()), L"12:3");
    EXPECT_EQ(CNAConnectionDescription::s_bTimeToStringIncomplete(nullptr, &clOut, L"134501250", L'.'), 1);
    EXPECT_EQ(std::wstring(clOut.pszGetW()), L"13:45:01.250");
}

}  // namespace
