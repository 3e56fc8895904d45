// Direct SQL on the test server: execution, the kept result and its walk, column descriptions,
// values of the server's types, rows as text and the errors of failed statements.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "postgresql/psql_command.h"
#include "postgresql/psql_statement_sql.h"
#include "sql/na_parameter.h"
#include "psql_test_server.h"
#include "statement/na_column.h"
#include "toolkit/string_concat.h"
#include "toolkit/string_concat_aw.h"
#include "values/any.h"

namespace {

constexpr auto knNoFlags = static_cast<NA_WRITEPARSEFLAGS>(0);

std::wstring sText(const CAny& cl) {
    const wchar_t* psz = nullptr;
    return cl->nGetPCWSTR(&psz) == VG_OK && psz != nullptr ? psz : L"";
}

struct PsqlStatement : ::testing::Test {
    static pgntest::CTestDriver s_clDriver;
    static pgntest::CTestConnection* s_pclConnection;

    static void SetUpTestSuite() {
        if (!pgntest::bHasServer()) return;
        s_clDriver.Start();
        s_pclConnection = new pgntest::CTestConnection;
        CNAError clError;
        ASSERT_EQ((*s_pclConnection)->bOpen(&clError), 1) << pgntest::sDump(clError).c_str();
    }
    static void TearDownTestSuite() {
        delete s_pclConnection;
        s_pclConnection = nullptr;
        s_clDriver.Stop();
    }

    CPSQLStatementSQL* pcl = nullptr;
    CNAError clError;

    void SetUp() override {
        if (s_pclConnection == nullptr) GTEST_SKIP() << "run the integration tests through scripts/test.sh";
        pcl = new CPSQLStatementSQL(s_pclConnection->pcl());
        pcl->AddRef();
        ASSERT_TRUE(
            bRun(L"CREATE TEMP TABLE IF NOT EXISTS pgn_t (id int PRIMARY KEY, b bool, n numeric(10,2), "
                 L"txt varchar(20), img bytea, u uuid, d date)"));
        ASSERT_TRUE(bRun(L"TRUNCATE pgn_t"));
    }
    void TearDown() override {
        if (pcl != nullptr) pcl->nRelease();
    }
    bool bRun(const wchar_t* pszSQL) {
        clError.Reset();
        return pcl->bExecuteDirect(pszSQL, nullptr, knNoFlags, &clError) == 1;
    }
    void Fill() {
        ASSERT_TRUE(
            bRun(L"INSERT INTO pgn_t VALUES (1, true, 12.5, 'un', '\\x00ff', "
                 L"'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '2024-02-29'), (2, false, NULL, 'd\u00e9j\u00e0', "
                 L"NULL, NULL, NULL), (3, NULL, -1, NULL, '\\x', NULL, NULL)"))
            << pgntest::sDump(clError).c_str();
    }
    std::wstring sValue(unsigned nColumn) {
        CAny clValue;
        EXPECT_EQ(pcl->bGetValue(&clValue, nColumn, 0, &clError), 1) << pgntest::sDump(clError).c_str();
        return clValue.bEstNull() ? L"(null)" : sText(clValue);
    }
    // The current row's first column read as a BLOB holds exactly these bytes.
    void ExpectFirstColumnBytes(const std::string& sBytes) {
        CAny clBlob;
        ASSERT_EQ(pcl->bGetBLOBValue(&clBlob, 0, 0, &clError), 1) << pgntest::sDump(clError).c_str();
        unsigned long nSize = 0;
        void* p = nullptr;
        clBlob->nGetUtilDataSize(&nSize);
        clBlob->nGetDataAdr(&p);
        ASSERT_EQ(nSize, sBytes.size());
        EXPECT_EQ(std::memcmp(p, sBytes.data(), sBytes.size()), 0);
    }
};
pgntest::CTestDriver PsqlStatement::s_clDriver;
pgntest::CTestConnection* PsqlStatement::s_pclConnection = nullptr;

TEST_F(PsqlStatement, WritesAnswerWithoutColumnsAndCountTheirRows) {
    Fill();
    EXPECT_EQ(pcl->nGetColumnNbr(), 0);
    uint64_t nRows = 0;
    EXPECT_EQ(pcl->bGetAffected_rows(&nRows, &clError), 1);
    EXPECT_EQ(nRows, 3u);
    ASSERT_TRUE(bRun(L"UPDATE pgn_t SET txt = 'x' WHERE id > 1"));
    EXPECT_EQ(pcl->bGetAffected_rows(&nRows, &clError), 1);
    EXPECT_EQ(nRows, 2u);
    // A text without statement is an empty query, not an error.
    EXPECT_TRUE(bRun(L""));
    EXPECT_TRUE(bRun(L"  ;  "));
}

TEST_F(PsqlStatement, FetchWalksTheKeptResultAndStopsPastTheLastRow) {
    Fill();
    ASSERT_TRUE(bRun(L"SELECT id FROM pgn_t ORDER BY id"));
    EXPECT_EQ(pcl->llGetNbRow(), 3);
    EXPECT_TRUE(pcl->bEOD());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pcl->bFetch(0, &clError), 1);
        EXPECT_FALSE(pcl->bEOD());
        EXPECT_EQ(pcl->llGetCurrentRow(), i);
        EXPECT_EQ(sValue(0), std::to_wstring(i + 1));
    }
    EXPECT_EQ(pcl->bFetch(0, &clError), 1);
    EXPECT_TRUE(pcl->bEOD());
    EXPECT_EQ(pcl->llGetCurrentRow(), 2);
    EXPECT_EQ(pcl->bDataSeek(1, &clError), 1);
    EXPECT_EQ(pcl->bFetch(0, &clError), 1);
    EXPECT_EQ(sValue(0), L"2");

    ASSERT_TRUE(bRun(L"SELECT id FROM pgn_t WHERE id < 0"));
    EXPECT_EQ(pcl->nGetColumnNbr(), 1);
    EXPECT_EQ(pcl->llGetNbRow(), 0);
    EXPECT_EQ(pcl->bFetch(0, &clError), 1);
    EXPECT_TRUE(pcl->bEOD());
}

TEST_F(PsqlStatement, ColumnsAreDescribedFromTheResult) {
    ASSERT_TRUE(
        bRun(L"SELECT id, b, n, txt, img, u, d, 1.5::numeric AS free, 'pg_class'::regclass AS rc, "
             L"'pg_class'::regclass::oid AS o FROM pgn_t"));
    ASSERT_EQ(pcl->nGetColumnNbr(), 10);
    struct {
        const wchar_t* pszName;
        unsigned nServerType;
        eNA_ITEMTYPE eType;
        int nDigits;
        int nDecimals;
    } const aCases[] = {
        {L"id", 23, NA_IT_I4, 0, 0},
        {L"b", 16, NA_IT_BOOLEEN, 0, 0},
        {L"n", 1700, NA_IT_MONETAIRE, 8, 2},
        {L"txt", 1043, NA_IT_UNICODE, 0, 0},
        {L"img", 17, NA_IT_MEMOBINAIRE, 0, 0},
        {L"u", 2950, NA_IT_UUID128, 0, 0},
        {L"d", 1082, NA_IT_DATE8, 0, 0},
        {L"free", 1700, NA_IT_R8, 0, 0},
        // An object's name as the result holds it, a text of no bound length; its number.
        {L"rc", 2205, NA_IT_MEMOUNICODE, 0, 0},
        {L"o", 26, NA_IT_UI4, 0, 0},
    };
    for (int i = 0; i < 10; ++i) {
        CNAColumnSQL* pclColumn = pcl->pclGetNAColumnSQL(i, &clError);
        ASSERT_NE(pclColumn, nullptr);
        EXPECT_STREQ(pclColumn->m_clName.pszGet(), aCases[i].pszName);
        EXPECT_EQ(pclColumn->m_nServerType, aCases[i].nServerType) << i;
        EXPECT_EQ(pclColumn->m_eItemType, aCases[i].eType) << i;
        EXPECT_EQ(pclColumn->m_nIntegerDigits, aCases[i].nDigits) << i;
        EXPECT_EQ(pclColumn->m_nDecimalDigits, aCases[i].nDecimals) << i;
        EXPECT_EQ(pclColumn->m_nFormat, 0);
        EXPECT_EQ(pcl->_eGetColumnType(static_cast<unsigned>(i), &clError), aCases[i].eType);
    }
    // varchar(20) on a Unicode connection: two UTF-16 units for each of its 20 characters, and the
    // terminator.
    EXPECT_EQ(pcl->pclGetNAColumnSQL(3, &clError)->m_nSize, 82u);

    CAny clName;
    EXPECT_EQ(pcl->bGetColumnName(&clName, 3, 0, &clError), 1);
    EXPECT_EQ(clName.nGetType(), VG_PSTRW);
    EXPECT_EQ(sText(clName), L"txt");

    struct {
        int n;
        unsigned nCode;
    } const aBad[] = {{-1, 51}, {10, 50}, {100, 50}};
    for (const auto& c : aBad) {
        CNAError clBad;
        EXPECT_EQ(pcl->pclGetNAColumnSQL(c.n, &clBad), nullptr);
        EXPECT_EQ(clBad.nGetUserErrorCode(), c.nCode) << c.n;
    }
}

// The same statement run again: each result is described by its own columns, whatever the
// previous result of the same width held (names, types, numeric digits), exactly as a statement that
// runs it first describes it (item type and size included: a column the same under its name and
// type but not its modifier is worked out again). A result described exactly as the one before keeps
// its description's number (what was worked out for it still holds); any other gets a new one.
TEST_F(PsqlStatement, EachResultDescribedAgainOnTheSameStatement) {
    struct {
        const wchar_t* pszSQL;
        const wchar_t* apszNames[2];
        unsigned anTypes[2];
        int anDecimals[2];
        bool bSameDescription;
    } const aRuns[] = {
        {L"SELECT n, id FROM pgn_t", {L"n", L"id"}, {1700, 23}, {2, 0}, false},
        {L"SELECT n, id FROM pgn_t", {L"n", L"id"}, {1700, 23}, {2, 0}, true},
        {L"SELECT n, id FROM pgn_t WHERE id > 0", {L"n", L"id"}, {1700, 23}, {2, 0}, true},
        {L"SELECT n::numeric(12,3) AS n, id FROM pgn_t", {L"n", L"id"}, {1700, 23}, {3, 0}, false},
        {L"SELECT n, id FROM pgn_t", {L"n", L"id"}, {1700, 23}, {2, 0}, false},
        {L"SELECT n, txt AS id FROM pgn_t", {L"n", L"id"}, {1700, 1043}, {2, 0}, false},
        {L"SELECT n, txt::varchar(5) AS id FROM pgn_t", {L"n", L"id"}, {1700, 1043}, {2, 0}, false},
        {L"SELECT n, txt::varchar AS id FROM pgn_t", {L"n", L"id"}, {1700, 1043}, {2, 0}, false},
        {L"SELECT n, txt AS id FROM pgn_t", {L"n", L"id"}, {1700, 1043}, {2, 0}, false},
        {L"SELECT id AS n, n AS id FROM pgn_t", {L"n", L"id"}, {23, 1700}, {0, 2}, false},
        {L"SELECT id AS n, n::numeric(12,3) AS id FROM pgn_t", {L"n", L"id"}, {23, 1700}, {0, 3}, false},
        {L"SELECT 1.5::numeric AS \"été\", txt FROM pgn_t", {L"été", L"txt"}, {1700, 1043}, {0, 0}, false},
        {L"SELECT 1.5::numeric AS \"été\", txt FROM pgn_t", {L"été", L"txt"}, {1700, 1043}, {0, 0}, false},
        {L"SELECT d, txt AS t FROM pgn_t", {L"d", L"t"}, {1082, 1043}, {0, 0}, false},
    };
    uint64_t nBefore = 0;
    for (const auto& r : aRuns) {
        CPSQLStatementSQL* pclFirst = new CPSQLStatementSQL(s_pclConnection->pcl());
        pclFirst->AddRef();
        ASSERT_EQ(pclFirst->bExecuteDirect(r.pszSQL, nullptr, knNoFlags, &clError), 1) << r.pszSQL;
        ASSERT_TRUE(bRun(r.pszSQL)) << r.pszSQL;
        ASSERT_NE(pcl->nGetDescriptionId(), 0u);
        EXPECT_EQ(pcl->nGetDescriptionId() == nBefore, r.bSameDescription) << r.pszSQL;
        nBefore = pcl->nGetDescriptionId();
        ASSERT_EQ(pcl->nGetColumnNbr(), 2);
        for (int i = 0; i < 2; ++i) {
            CNAColumnSQL* pclColumn = pcl->pclGetNAColumnSQL(i, &clError);
            ASSERT_NE(pclColumn, nullptr);
            EXPECT_STREQ(pclColumn->m_clName.pszGet(), r.apszNames[i]) << r.pszSQL;
            EXPECT_EQ(pclColumn->m_nServerType, r.anTypes[i]) << r.pszSQL << " " << i;
            EXPECT_EQ(pclColumn->m_nDecimalDigits, r.anDecimals[i]) << r.pszSQL << " " << i;
            const CNAColumnSQL* pclFresh = pclFirst->pclGetNAColumnSQL(i, &clError);
            ASSERT_NE(pclFresh, nullptr);
            EXPECT_EQ(pclColumn->m_nTypeModifier, pclFresh->m_nTypeModifier) << r.pszSQL << " " << i;
            EXPECT_EQ(pclColumn->m_nFormat, pclFresh->m_nFormat) << r.pszSQL << " " << i;
            EXPECT_EQ(pclColumn->m_nIntegerDigits, pclFresh->m_nIntegerDigits) << r.pszSQL << " " << i;
            EXPECT_EQ(pclColumn->m_eItemType, pclFresh->m_eItemType) << r.pszSQL << " " << i;
            EXPECT_EQ(pclColumn->m_nSize, pclFresh->m_nSize) << r.pszSQL << " " << i;
        }
        pclFirst->nRelease();
    }
}

TEST_F(PsqlStatement, ValuesOfTheServersTypes) {
    Fill();
    ASSERT_TRUE(bRun(L"SELECT id, b, n, txt, u, d FROM pgn_t ORDER BY id"));
    ASSERT_EQ(pcl->bFetch(0, &clError), 1);
    EXPECT_EQ(sValue(1), L"1");
    EXPECT_EQ(sValue(2), L"12.50");
    EXPECT_EQ(sValue(3), L"un");
    EXPECT_EQ(sValue(4), L"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11");
    EXPECT_EQ(sValue(5), L"2024-02-29");
    ASSERT_EQ(pcl->bFetch(0, &clError), 1);
    EXPECT_EQ(sValue(1), L"0");
    EXPECT_EQ(sValue(2), L"(null)");
    EXPECT_EQ(sValue(3), L"d\u00e9j\u00e0");
    ASSERT_EQ(pcl->bFetch(0, &clError), 1);
    EXPECT_EQ(sValue(1), L"(null)");
    EXPECT_EQ(sValue(2), L"-1.00");
}

TEST_F(PsqlStatement, ByteaLiteralsAndValuesKeepEveryByte) {
    std::string sBytes;
    for (int i = 0; i < 256; ++i) sBytes += static_cast<char>(i);
    CTStringConcatAW clLiteral(65001, 1252);
    ASSERT_EQ(
        (*s_pclConnection)
            ->_bEscapeString(&clError, &clLiteral, VG_BIN, reinterpret_cast<unsigned char*>(sBytes.data()),
                             static_cast<unsigned long>(sBytes.size())),
        1);
    std::wstring sSQL = L"INSERT INTO pgn_t (id, img) VALUES (7, ";
    sSQL += clLiteral.pszGetW();
    sSQL += L")";
    ASSERT_TRUE(bRun(sSQL.c_str())) << pgntest::sDump(clError).c_str();
    ASSERT_TRUE(bRun(L"SELECT img, octet_length(img) FROM pgn_t WHERE id = 7"));
    ASSERT_EQ(pcl->bFetch(0, &clError), 1);
    EXPECT_EQ(sValue(1), L"256");
    ExpectFirstColumnBytes(sBytes);
}

// A parameter naming a binary file sends the file's bytes to the server; a missing file sends
// nothing, and its path never reaches the table.
TEST_F(PsqlStatement, FileParametersSendTheFilesBytes) {
    std::string sDossier = ::testing::TempDir() + "pgn-paramXXXXXX";
    ASSERT_NE(mkdtemp(sDossier.data()), nullptr);
    const std::string sFichier = sDossier + "/image.bin";
    std::string sBytes;
    for (int i = 0; i < 256; ++i) sBytes += static_cast<char>(255 - i);
    FILE* pf = fopen(sFichier.c_str(), "wb");
    ASSERT_NE(pf, nullptr);
    fwrite(sBytes.data(), 1, sBytes.size(), pf);
    fclose(pf);

    for (const std::string& sChemin : {sFichier, sDossier + "/absent.bin"}) {
        const std::wstring sCheminW(sChemin.begin(), sChemin.end());
        auto* pclCommande = new CPSQLCommand(s_pclConnection->pcl());
        pclCommande->AddRef();
        pclCommande->bComplete(L"INSERT INTO pgn_t (id, img) VALUES (8, ");
        CAny clChemin;
        clChemin.SetType(VG_DSTRW);
        clChemin->SetValue(sCheminW.c_str(), sCheminW.size() * sizeof(wchar_t));
        ASSERT_TRUE(pclCommande->bAddParameter(&clChemin, OPEXP_AUCUN, CNAParameter::FLAG_FICHIER, nullptr, 0,
                                               CNAParameter::NAPARAM_IN, &clError));
        pclCommande->bComplete(L")");
        clError.Reset();
        const char* psz =
            pclCommande->pszGetFormatedSQLA(static_cast<CNACommand::ePARAMTYPECONV>(0), &clError);
        if (sChemin == sFichier) {
            ASSERT_NE(psz, nullptr) << pgntest::sDump(clError).c_str();
            ASSERT_EQ(pcl->bExecuteDirectParameter(psz, pclCommande, knNoFlags, &clError), 1)
                << pgntest::sDump(clError).c_str();
        } else {
            EXPECT_EQ(psz, nullptr);
            EXPECT_EQ(clError.nGetUserErrorCode(), 15u);
        }
        pclCommande->nRelease();
    }
    ASSERT_TRUE(bRun(L"SELECT img, octet_length(img) FROM pgn_t WHERE id = 8"));
    EXPECT_EQ(pcl->llGetNbRow(), 1);
    ASSERT_EQ(pcl->bFetch(0, &clError), 1);
    EXPECT_EQ(sValue(1), L"256");
    ExpectFirstColumnBytes(sBytes);
    std::error_code ec;
    std::filesystem::remove_all(sDossier, ec);
}

TEST_F(PsqlStatement, RowsAsText) {
    Fill();
    ASSERT_TRUE(bRun(L"SELECT id, txt, b, n, d FROM pgn_t ORDER BY id"));
    CXYStringConcat<wchar_t> clRow(64);
    // Before the first fetch there is no row.
    CNAError clBefore;
    EXPECT_EQ(pcl->bGetRow(&clRow, L"|", 0, 0, &clBefore), 0);
    EXPECT_EQ(clBefore.nGetUserErrorCode(), 7u);
    pcl->bFetch(0, &clError);
    pcl->bFetch(0, &clError);
    ASSERT_EQ(pcl->bGetRow(&clRow, L"|", 0, 0, &clError), 1);
    EXPECT_STREQ(clRow.pszGet(), L"2|d\u00e9j\u00e0|0||");
    ASSERT_EQ(pcl->bGetRow(&clRow, L"|", 2, 0, &clError), 1);
    EXPECT_STREQ(clRow.pszGet(), L"2|d\u00e9j\u00e0");
    CAny clValue;
    ASSERT_EQ(pcl->bGetRow(&clValue, L";", 3, 0, &clError), 1);
    EXPECT_EQ(clValue.nGetType(), VG_PSTRW);
    EXPECT_EQ(sText(clValue), L"2;d\u00e9j\u00e0;0");
    pcl->bFetch(0, &clError);
    pcl->bFetch(0, &clError);
    CNAError clAfter;
    EXPECT_EQ(pcl->bGetRow(&clRow, L"|", 0, 0, &clAfter), 0);
    EXPECT_EQ(clAfter.nGetUserErrorCode(), 7u);
}

TEST_F(PsqlStatement, RequestedValueWithoutRowLeavesTheValue) {
    CAny clValue;
    clValue.SetType(VG_PSTRW);
    clValue->SetValueFromUNICODE(L"kept", 4 * sizeof(wchar_t));
    EXPECT_EQ(pcl->bGetRequestedValue(&clValue, 0, L"SELECT 1 WHERE false", &clError), 1);
    EXPECT_EQ(sText(clValue), L"kept");
    EXPECT_TRUE(pcl->bEOD());
    EXPECT_EQ(pcl->bGetRequestedValue(&clValue, 1, L"SELECT 1, 'two'", &clError), 1);
    EXPECT_EQ(sText(clValue), L"two");
}

TEST_F(PsqlStatement, ServerErrorsCarryTheirStateAndTheQuery) {
    Fill();
    EXPECT_FALSE(bRun(L"INSERT INTO pgn_t (id) VALUES (1)"));
    EXPECT_EQ(clError.nGetUserErrorCode(), 80u);
    EXPECT_EQ(clError.dwGetDataBaseErrorCode(), 23505u);
    const std::wstring sDump = pgntest::sDump(clError);
    EXPECT_NE(sDump.find(L"<23505>"), std::wstring::npos) << sDump.c_str();
    EXPECT_NE(sDump.find(L"duplicate key"), std::wstring::npos) << sDump.c_str();
    EXPECT_NE(sDump.find(L"INSERT INTO pgn_t (id) VALUES (1)"), std::wstring::npos) << sDump.c_str();
    EXPECT_EQ((*s_pclConnection)->eGetNAErrorType(clError.dwGetDataBaseErrorCode()), NA_ERRORTYPE_DUPLICATE);
    EXPECT_TRUE(pcl->bEOD());
    EXPECT_FALSE(pcl->bResultOpen());

    EXPECT_FALSE(bRun(L"INSERT INTO pgn_t (id, txt) VALUES (NULL, 'x')"));
    EXPECT_EQ(clError.dwGetDataBaseErrorCode(), 23502u);
    EXPECT_FALSE(bRun(L"SELEC 1"));
    EXPECT_EQ(clError.nGetUserErrorCode(), 80u);
    // The statement works again after a failure.
    EXPECT_TRUE(bRun(L"SELECT 1"));
}

// The constraint a failed add names (which the runtime turns into the key taken) belongs to that
// failure only: a reset forgets it, whether the statement held one or not, and the next failure
// names its own.
TEST_F(PsqlStatement, TheConstraintAFailureNamedIsForgottenByTheReset) {
    Fill();
    EXPECT_FALSE(bRun(L"INSERT INTO pgn_t (id) VALUES (1)"));
    EXPECT_STREQ(pcl->clGetErrorConstraint().pszGet(), L"pgn_t_pkey");
    EXPECT_EQ(pcl->bReset(&clError), 1);
    EXPECT_STREQ(pcl->clGetErrorConstraint().pszGet(), L"");
    EXPECT_EQ(pcl->bReset(&clError), 1);
    EXPECT_STREQ(pcl->clGetErrorConstraint().pszGet(), L"");

    EXPECT_FALSE(bRun(L"INSERT INTO pgn_t (id) VALUES (2)"));
    EXPECT_STREQ(pcl->clGetErrorConstraint().pszGet(), L"pgn_t_pkey");
    // The next statement resets before it runs.
    EXPECT_TRUE(bRun(L"SELECT 1"));
    EXPECT_STREQ(pcl->clGetErrorConstraint().pszGet(), L"");
}

// The driver cannot exchange a COPY's rows with the runtime: every COPY that would stream through
// the client fails clearly, is ended (nothing of a COPY FROM STDIN is written), and the connection
// takes the next statement.
TEST_F(PsqlStatement, CopyThroughTheClientIsRefusedAndEnded) {
    Fill();
    const wchar_t* const apszCopies[] = {
        L"COPY pgn_t FROM STDIN",
        L"COPY pgn_t TO STDOUT",
        L"COPY (SELECT id, txt FROM pgn_t ORDER BY id) TO STDOUT WITH (FORMAT csv)",
        L"COPY pgn_t (id) FROM STDIN; INSERT INTO pgn_t (id) VALUES (8)",
    };
    for (const wchar_t* pszCopy : apszCopies) {
        EXPECT_FALSE(bRun(pszCopy)) << pszCopy;
        EXPECT_EQ(clError.nGetUserErrorCode(), 8u) << pszCopy;
        const std::wstring sDump = pgntest::sDump(clError);
        EXPECT_NE(sDump.find(L"COPY (FROM STDIN, TO STDOUT)"), std::wstring::npos) << sDump.c_str();
        EXPECT_NE(sDump.find(pszCopy), std::wstring::npos) << sDump.c_str();
        EXPECT_FALSE(pcl->bResultOpen()) << pszCopy;
        CAny clCount;
        ASSERT_EQ(pcl->bGetRequestedValue(&clCount, 0, L"SELECT count(*) FROM pgn_t", &clError), 1)
            << pszCopy << L": " << pgntest::sDump(clError).c_str();
        EXPECT_EQ(sText(clCount), L"3") << pszCopy;
    }
}

// A text of several statements holding a COPY through the client is refused before it is sent: the
// server would run the statements after the COPY while the driver answers 0. The COPY's place, the
// server's reading of backslashes and what quotes hold decide, as they do on the server.
TEST_F(PsqlStatement, ACopyAmongSeveralStatementsIsRefusedBeforeAnythingRuns) {
    Fill();
    const auto sCount = [&] {
        CAny clCount;
        EXPECT_EQ(pcl->bGetRequestedValue(&clCount, 0, L"SELECT count(*) FROM pgn_t", &clError), 1)
            << pgntest::sDump(clError).c_str();
        return sText(clCount);
    };
    for (const wchar_t* pszSettings :
         {L"SET standard_conforming_strings = on", L"SET standard_conforming_strings = off"}) {
        ASSERT_TRUE(bRun(pszSettings));
        for (const wchar_t* pszSQL :
             {L"COPY pgn_t TO STDOUT; DELETE FROM pgn_t", L"DELETE FROM pgn_t; COPY pgn_t (id) FROM STDIN",
              L"DELETE FROM pgn_t WHERE id = 1; /* ; */ copy (SELECT 1) TO stdout WITH (FORMAT csv)"}) {
            EXPECT_FALSE(bRun(pszSQL)) << pszSettings << L": " << pszSQL;
            EXPECT_EQ(clError.nGetUserErrorCode(), 8u) << pszSQL;
            const std::wstring sDump = pgntest::sDump(clError);
            EXPECT_NE(sDump.find(L"COPY (FROM STDIN, TO STDOUT)"), std::wstring::npos) << sDump.c_str();
            EXPECT_NE(sDump.find(pszSQL), std::wstring::npos) << sDump.c_str();
            EXPECT_EQ(sCount(), L"3") << pszSettings << L": " << pszSQL;
        }
    }
    // COPY in a quoted text, a dollar-quoted body or a comment, or a COPY of a server file, runs with
    // the rest.
    EXPECT_TRUE(
        bRun(L"SELECT 'a\\'; COPY pgn_t TO STDOUT; '; DELETE FROM pgn_t WHERE id = 3; "
             L"SELECT $$; COPY pgn_t TO STDOUT$$"))
        << pgntest::sDump(clError).c_str();
    EXPECT_EQ(sCount(), L"2");
    ASSERT_TRUE(bRun(L"SET standard_conforming_strings = on"));
    EXPECT_TRUE(bRun(L"COPY pgn_t TO '/dev/null'; DELETE FROM pgn_t WHERE id = 2 -- ; COPY pgn_t TO STDOUT"))
        << pgntest::sDump(clError).c_str();
    EXPECT_EQ(sCount(), L"1");
}

// A session the server ended: the statement fails with the connection's error, typed as a lost
// connection, and nothing is left open.
TEST_F(PsqlStatement, LostServerConnectionIsReportedAsSuch) {
    pgntest::CTestConnection clVictim;
    CNAError clOpen;
    ASSERT_EQ(clVictim->bOpen(&clOpen), 1) << pgntest::sDump(clOpen).c_str();
    auto* pclVictim = new CPSQLStatementSQL(clVictim.pcl());
    pclVictim->AddRef();
    CAny clPid;
    ASSERT_EQ(pclVictim->bGetRequestedValue(&clPid, 0, L"SELECT pg_backend_pid()", &clError), 1);
    const std::wstring sKill = L"SELECT pg_terminate_backend(" + sText(clPid) + L")";
    ASSERT_TRUE(bRun(sKill.c_str())) << pgntest::sDump(clError).c_str();
    CNAError clLost;
    // The first statement may still find the socket open; the server has gone by the second.
    if (pclVictim->bExecuteDirect(L"SELECT 1", nullptr, knNoFlags, &clLost)) {
        EXPECT_EQ(pclVictim->bExecuteDirect(L"SELECT 1", nullptr, knNoFlags, &clLost), 0);
    }
    EXPECT_EQ(clLost.eGetErrorType(), static_cast<eNA_ERRORTYPE>(10)) << pgntest::sDump(clLost).c_str();
    EXPECT_NE(clLost.nGetUserErrorCode(), 0u);
    EXPECT_TRUE(pclVictim->bEOD());
    pclVictim->nRelease();
}

}  // namespace

namespace {

TEST_F(PsqlStatement, TheLongestRowIsMeasuredAsTheResultLiesInMemory) {
    // Every value counts its text, its terminator and libpq's two-word descriptor of it; NULLs have
    // an empty text. The answer stays the same until the next result.
    const int64_t nValue = 1 + 2 * static_cast<int64_t>(sizeof(void*));
    ASSERT_TRUE(bRun(L"SELECT 'abc', 12345 UNION ALL SELECT 'abcdef', 1 UNION ALL SELECT NULL, NULL"));
    EXPECT_EQ(pcl->nGetRowMaxLen(), 8 + 2 * nValue);
    EXPECT_EQ(pcl->nGetRowMaxLen(), 8 + 2 * nValue);
    ASSERT_TRUE(bRun(L"SELECT 'a' WHERE false"));
    EXPECT_EQ(pcl->nGetRowMaxLen(), 0);
    ASSERT_TRUE(bRun(L"SELECT repeat('x', 5000)"));
    EXPECT_EQ(pcl->nGetRowMaxLen(), 5000 + nValue);
}

}  // namespace
