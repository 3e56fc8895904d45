// The connection's text literals read back by a real server: whatever the text holds (quotes,
// backslashes, SQL of its own) and however the server treats backslashes in plain literals, the
// server sees exactly the text and runs nothing else.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/connection_description.h"
#include "host/runtime/connection_description.h"
#include "interfaces/vm_values.h"
#include "toolkit/xy_string_conversion.h"
#include "values/any.h"

namespace {

class CConnexion : public CNAConnectionDescription {
public:
    using CNAConnectionDescription::CNAConnectionDescription;
    int bOpen(CNAError*) override { return 1; }
    int bIsOpen() const override { return 1; }
    int bClose(CNAError*) override { return 1; }
    void _InitKQ2NativeType() override {}
};

// The single value of a one-row query, or the server's message after "ERROR: ".
std::string sValeur(PGconn* pConn, const std::string& sSQL) {
    PGresult* pRes = PQexec(pConn, sSQL.c_str());
    std::string s;
    if (PQresultStatus(pRes) == PGRES_TUPLES_OK && PQntuples(pRes) == 1 && PQnfields(pRes) == 1)
        s = PQgetvalue(pRes, 0, 0);
    else
        s = std::string("ERROR: ") + PQresultErrorMessage(pRes);
    PQclear(pRes);
    return s;
}

TEST(ConnectionLiterals, TheServerReadsBackExactlyTheText) {
    ASSERT_NE(std::getenv("PGHOST"), nullptr) << "run the integration tests through scripts/test.sh";
    PGconn* pConn = PQconnectdb("");
    ASSERT_EQ(PQstatus(pConn), CONNECTION_OK) << PQerrorMessage(pConn);
    PQsetClientEncoding(pConn, "UTF8");

    auto* piHote = new tavrin::CConnectionDescription;
    {
        CConnexion cl(L"id", piHote);
        cl.m_eDataSource = NA_DATASOURCE_POSTGRESQL;
        cl.m_nServerMajor = PQserverVersion(pConn) / 10000;
        const wchar_t* const apszTextes[] = {
            L"O'Brien", L"a\\b", L"\\", L"x\\'; SELECT 1; --", L"\\\\''", L"été ‘€’", L"'", L"",
        };
        for (const char* pszReglage : {"on", "off"}) {
            PQclear(PQexec(pConn, (std::string("SET standard_conforming_strings = ") + pszReglage).c_str()));
            for (const wchar_t* psz : apszTextes) {
                CAny clValeur;
                clValeur.SetType(VG_DSTRW, 0);
                clValeur->SetValue(psz, wcslen(psz) * sizeof(wchar_t));
                CTStringConcatAW clSQL(CTStringConcatAW::CODEPAGE_UNICODE, 65001);
                ASSERT_EQ(
                    cl.bConvertValueToString(nullptr, &clSQL, &clValeur, NA_IT_EMPTY, NA_IT_EMPTY, 0, 0), 1);
                const std::string sLiteral = clSQL.pszGetA();
                const CXYString<char> clAttendu = PCWSTR_To_UTF8(psz);
                EXPECT_EQ(sValeur(pConn, "SELECT " + sLiteral), std::string(clAttendu.pszGet()))
                    << "standard_conforming_strings=" << pszReglage << " literal " << sLiteral;
            }
        }
    }
    piHote->nExternalRelease();
    PQfinish(pConn);
}

// A connection writing 932 (the server reads SJIS) or 1361 (JOHAB), whose plain literals read
// backslashes as escapes, quote included: the yen sign, which 932 writes as the backslash byte, and the won
// sign, which 1361 writes so, are escaped as the backslash the server reads, and no text leaves its literal.
TEST(ConnectionLiterals, TheServersBackslashByteIsEscapedInEightBitCodePages) {
    ASSERT_NE(std::getenv("PGHOST"), nullptr) << "run the integration tests through scripts/test.sh";
    PGconn* pConn = PQconnectdb("");
    ASSERT_EQ(PQstatus(pConn), CONNECTION_OK) << PQerrorMessage(pConn);
    PQclear(PQexec(pConn, "SET standard_conforming_strings = off"));
    PQclear(PQexec(pConn, "SET escape_string_warning = off"));
    // The server's own guard against \' in these encodings set aside: the literal alone must hold.
    PQclear(PQexec(pConn, "SET backslash_quote = on"));

    const struct {
        unsigned nCodePage;
        const char* pszEncoding;
        const wchar_t* pszTexte;
        const char* pszLu;  // the bytes of the value the server sends back
    } aCas[] = {
        {932, "SJIS", L"\u00a5'; SELECT pg_sleep(0); --", "\\'; SELECT pg_sleep(0); --"},
        {932, "SJIS", L"\u00a5", "\\"},
        // The second byte of this character is the backslash byte: it stays inside its character.
        {932, "SJIS", L"\u8868\u00a5'", "\x95\\\\'"},
        {1361, "JOHAB", L"\u20a9'; SELECT pg_sleep(0); --", "\\'; SELECT pg_sleep(0); --"},
    };
    auto* piHote = new tavrin::CConnectionDescription;
    {
        CConnexion cl(L"id", piHote);
        cl.m_eDataSource = NA_DATASOURCE_POSTGRESQL;
        cl.m_nServerMajor = PQserverVersion(pConn) / 10000;
        for (const auto& c : aCas) {
            ASSERT_EQ(PQsetClientEncoding(pConn, c.pszEncoding), 0) << c.pszEncoding;
            cl.m_nConnectionCodePage = static_cast<int32_t>(c.nCodePage);
            cl.m_nAnsiCodePage = static_cast<int32_t>(c.nCodePage);
            CAny clValeur;
            clValeur.SetType(VG_DSTRW, 0);
            clValeur->SetValue(c.pszTexte, wcslen(c.pszTexte) * sizeof(wchar_t));
            CTStringConcatAW clSQL(CTStringConcatAW::CODEPAGE_UNICODE, static_cast<int>(c.nCodePage));
            ASSERT_EQ(cl.bConvertValueToString(nullptr, &clSQL, &clValeur, NA_IT_EMPTY, NA_IT_EMPTY, 0, 0),
                      1);
            const std::string sLiteral = clSQL.pszGetA();
            EXPECT_EQ(sValeur(pConn, "SELECT " + sLiteral), std::string(c.pszLu))
                << c.pszEncoding << " literal " << sLiteral;
        }
    }
    piHote->nExternalRelease();
    PQfinish(pConn);
}

}  // namespace
