// What a role, a database, the environment (PGOPTIONS) or the connection's own options set for a
// session, and what the program's own RESET ALL, DISCARD ALL or RESET returns it to: the driver's
// session keeps the forms of dates, durations and floats it reads, so that every value reads, seeks
// and writes back as under the server's defaults; the user's other settings still reach the server.
// Every write is checked by what a second session reads of the rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/test_platform.h"
#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INATable.h"
#include "statement/kq_record.h"
#include "table_shapes.h"
#include "test_sockets.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"
#include "witness_session.h"

namespace {

using namespace pgntest::verbs;

using pgntest::sErreur;

constexpr const char* kpszRole = "pgn_settings_role";
constexpr const wchar_t* kpszRoleW = L"pgn_settings_role";
constexpr const wchar_t* kpszRolePassword = L"settings-pw";
constexpr const char* kpszBase = "pgn_settings_db";
constexpr const wchar_t* kpszBaseW = L"pgn_settings_db";

// The same tables and rows in the test database and in the database whose settings a case sets:
// floats the server writes with more digits than 15 (and the largest double, the smallest normal
// float), durations of every field, dates and date-times at the calendar's ends.
const char* const kapszTables[] = {
    "CREATE SCHEMA settings_pgn",
    "CREATE TABLE settings_pgn.f (k int PRIMARY KEY, d float8, r real)",
    "CREATE INDEX f_d ON settings_pgn.f (d)",
    "INSERT INTO settings_pgn.f VALUES (1, 0.1::float8 + 0.2, 3.4e38), "
    "(2, -1.7976931348623157e308, 1.17549435e-38)",
    "CREATE TABLE settings_pgn.iv (k int PRIMARY KEY, v interval)",
    "INSERT INTO settings_pgn.iv VALUES (1, '1 year 2 mons 3 days 04:05:06.789'), (2, '00:00:00.001')",
    "CREATE TABLE settings_pgn.dt (k int PRIMARY KEY, d date, ts timestamp)",
    "INSERT INTO settings_pgn.dt VALUES (1, '2024-03-05', '2024-03-05 06:07:08.9'), "
    "(2, '0001-01-01', '9999-12-31 23:59:59.999')",
    "GRANT USAGE ON SCHEMA settings_pgn TO pgn_settings_role",
    "GRANT SELECT, INSERT, DELETE ON ALL TABLES IN SCHEMA settings_pgn TO pgn_settings_role",
};

// The environment variable set (or removed) for a while, then as it was; left as it is without a
// value.
class CEnvironment {
public:
    CEnvironment(const char* pszName, const char* pszValue, bool bRemove = false) : m_sName(pszName) {
        if (const char* psz = std::getenv(pszName)) m_oOld = psz;
        if (pszValue != nullptr) setenv(pszName, pszValue, 1);
        if (bRemove) unsetenv(pszName);
    }
    ~CEnvironment() {
        if (m_oOld)
            setenv(m_sName.c_str(), m_oOld->c_str(), 1);
        else
            unsetenv(m_sName.c_str());
    }
    CEnvironment(const CEnvironment&) = delete;
    CEnvironment& operator=(const CEnvironment&) = delete;

private:
    std::string m_sName;
    std::optional<std::string> m_oOld;
};

class SessionSettings : public pgntest::CDriverRoadTest {
protected:
    static void SetUpTestSuite() {
        if (!pgntest::bHasServer()) return;
        DropAll();
        pgntest::CWitnessSession clTemoin;
        for (const std::string& s : {std::string("CREATE ROLE ") + kpszRole + " LOGIN PASSWORD 'settings-pw'",
                                     std::string("CREATE DATABASE ") + kpszBase})
            ASSERT_EQ(clTemoin.stResult(s).sError, "") << s;
        for (const char* pszBase : {static_cast<const char*>(nullptr), kpszBase}) {
            pgntest::CWitnessSession clBase(vBase(pszBase));
            for (const char* psz : kapszTables) ASSERT_EQ(clBase.stResult(psz).sError, "") << psz;
        }
    }
    static void TearDownTestSuite() {
        if (pgntest::bHasServer()) DropAll();
    }
    // The settings of a witness in that database (the test's own for none).
    static std::vector<std::pair<std::string, std::string>> vBase(const char* pszBase) {
        if (pszBase == nullptr) return {};
        return {{"dbname", pszBase}};
    }
    static void DropAll() {
        pgntest::CWitnessSession clTemoin;
        clTemoin.stResult("DROP SCHEMA IF EXISTS settings_pgn CASCADE");
        clTemoin.stResult(std::string("DROP DATABASE IF EXISTS ") + kpszBase + " WITH (FORCE)");
        clTemoin.stResult(std::string("DROP ROLE IF EXISTS ") + kpszRole);
    }

    // The session's answer to a query of the program's own that reads one value.
    std::wstring sSession(INAConnectionDescription* piHost, const wchar_t* pszSQL) {
        CNAConnectionDescription* pcl = CNADriver::s_pclDriver->_pclFindConnection(piHost);
        if (pcl == nullptr) return L"(no connection)";
        const int nConnection = pcl->nGetSerial();
        pcl->nRelease();
        std::wstring s = sRows(nConnection, pszSQL);
        if (!s.empty() && s.back() == L';') s.pop_back();
        return s;
    }

    // Records 1 and 2 read by a seek on k, each added again as k + 2 (the program's add of the record it
    // read), then a browse over all four; the keys the seeks read (after a read that fails, the test's
    // failure and those read before).
    std::vector<int> vReadAndAddBack(INATable* piTable, tavrin::CContext* pclContexte) {
        INAItemDescription* piK = m_pclFichier->piNAGetItem(L"k");
        std::vector<int> vLus;
        for (int nK = 1; nK <= 2; ++nK) {
            const CAny clK = pgntest::clInt(nK);
            eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
            if (piTable->bQRecherche(pclContexte, L"k", &clK, 0, 1, SANS_BLOCAGE, &eObtenu, 1, 0,
                                     m_piError) != 1) {
                ADD_FAILURE() << "read of " << nK << ": " << sErreur(m_piError);
                break;
            }
            vLus.push_back(std::stoi(sItem(piTable, pclContexte, piK)));
            CNAKQRecord* pclRecord = nullptr;
            if (!piTable->bGetRecord(pclContexte, &pclRecord, m_piError) || pclRecord == nullptr) break;
            const CAny clNew = pgntest::clInt(nK + 2);
            pclRecord->vSetItemValue(piK, &clNew, 0);
            piTable->bSetRecord(pclContexte, pclRecord, m_piError);
            EXPECT_EQ(piTable->bQAjoute(pclContexte, 0, SANS_BLOCAGE, m_piError), 1)
                << "add of " << nK << ": " << sErreur(m_piError);
        }
        // The whole browse reads every record, the added ones too.
        int nBrowsed = 0;
        for (bool b = bBrowseStep(piTable, pclContexte, L"k", PREMIER); b;
             b = bBrowseStep(piTable, pclContexte, L"k", SUIVANT))
            ++nBrowsed;
        EXPECT_EQ(nBrowsed, 4);
        piK->nExternalRelease();
        return vLus;
    }

    // A seek by the double the first record reads, from the last record, finds that record.
    void SeekTheDoubleRead(INATable* piTable, tavrin::CContext* pclContexte) {
        ASSERT_TRUE(bBrowseStep(piTable, pclContexte, L"k", PREMIER));
        CNAKQRecord* pclRecord = nullptr;
        ASSERT_TRUE(piTable->bGetRecord(pclContexte, &pclRecord, m_piError) && pclRecord != nullptr);
        INAItemDescription* piD = m_pclFichier->piNAGetItem(L"d");
        CAny clD;
        pclRecord->vGetItemValue(&clD, piD, 0);
        piTable->bSetRecord(pclContexte, pclRecord, m_piError);
        piD->nExternalRelease();
        EXPECT_TRUE(bBrowseStep(piTable, pclContexte, L"k", DERNIER));
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        ASSERT_EQ(
            piTable->bQRecherche(pclContexte, L"d", &clD, 0, 1, SANS_BLOCAGE, &eObtenu, 1, 0, m_piError), 1)
            << sErreur(m_piError);
        int bTrouve = 0, bDedans = 0;
        EXPECT_EQ(piTable->bEvalQTrouve(pclContexte, L"d", &bTrouve, &bDedans, m_piError), 1);
        EXPECT_TRUE(bTrouve && bDedans) << "seek by the double read";
    }

    // On each table: a seek by the double read finds its record; every record reads, and its add as
    // another record writes its very values, as another session sees.
    void CheckTables(tavrin::CConnectionDescription* piHost, const char* pszBase) {
        pgntest::CWitnessSession clBase(vBase(pszBase));
        for (const wchar_t* pszTable : {L"settings_pgn.f", L"settings_pgn.iv", L"settings_pgn.dt"}) {
            SCOPED_TRACE(testing::Message() << pszTable);
            tavrin::CContext clContexte(3, 3);
            INATable* piTable = nullptr;
            ASSERT_NO_FATAL_FAILURE(OpenLaidOut(piHost, pszTable, &clContexte, &piTable));
            if (std::wstring(pszTable) == L"settings_pgn.f") SeekTheDoubleRead(piTable, &clContexte);
            EXPECT_EQ(vReadAndAddBack(piTable, &clContexte), (std::vector<int>{1, 2}));
            piTable->bQFerme(&clContexte, m_piError);
            piTable->nExternalRelease();
            m_pclFichier->nExternalRelease();
            m_pclFichier = nullptr;

            // Every record added holds its original's very values.
            const std::string sTable(pszTable, pszTable + std::wcslen(pszTable));
            EXPECT_EQ(
                clBase.sRows("SELECT string_agg(b.k::text, ',' ORDER BY b.k) FROM " + sTable + " a JOIN " +
                             sTable + " b ON b.k = a.k + 2 WHERE to_jsonb(a) - 'k' = to_jsonb(b) - 'k'"),
                "3,4;");
            clBase.sRows("DELETE FROM " + sTable + " WHERE k > 2");
        }
    }

    pgntest::CWitnessSession m_clTemoin;
};

// Each source of settings changes the forms the server writes dates, durations and floats in; the
// session still reads the rows as they are, finds a float by the value read and writes back the
// very values read. SHOW from the session gives the driver's forms, and the user's own settings.
TEST_F(SessionSettings, EveryValueReadsAndWritesBackWhateverTheSessionWasGiven) {
    const std::string sRole = std::string("ALTER ROLE ") + kpszRole + " SET ";
    const std::string sBase = std::string("ALTER DATABASE ") + kpszBase + " SET ";
    struct STCase {
        const char* pszWhat;
        std::vector<std::string> vSettings;  // run by another session before the open
        bool bRole;                          // logged in as the role, else as the test's user
        bool bBase;                          // in the database whose settings are set
        const char* pszEnvironment;          // PGOPTIONS while the session opens, when given
        const wchar_t* pszExtended;          // the description's own entries
        const wchar_t* pszProgram;           // the program's own SQL after the open
        std::vector<std::pair<const wchar_t*, const wchar_t*>> vShown;  // what SHOW gives besides
    };
    const std::vector<std::string> vRoleSettings = {sRole + "extra_float_digits = 0",
                                                    sRole + "IntervalStyle = sql_standard",
                                                    sRole + "DateStyle = 'SQL, DMY'"};
    const STCase aCases[] = {
        {"role: no extra digits, SQL durations and dates",
         vRoleSettings,
         true,
         false,
         nullptr,
         L"",
         nullptr,
         {}},
        {"role: fewest digits, verbose durations, German dates",
         {sRole + "extra_float_digits = -15", sRole + "IntervalStyle = postgres_verbose",
          sRole + "DateStyle = 'German'"},
         true,
         false,
         nullptr,
         L"",
         nullptr,
         {}},
        {"database: no extra digits, ISO 8601 durations, Postgres dates",
         {sBase + "extra_float_digits = 0", sBase + "IntervalStyle = iso_8601",
          sBase + "DateStyle = 'Postgres, MDY'"},
         false,
         true,
         nullptr,
         L"",
         nullptr,
         {}},
        {"role in the database",
         {std::string("ALTER ROLE ") + kpszRole + " IN DATABASE " + kpszBase +
              " SET extra_float_digits = -15",
          std::string("ALTER ROLE ") + kpszRole + " IN DATABASE " + kpszBase +
              " SET IntervalStyle = sql_standard"},
         true,
         true,
         nullptr,
         L"",
         nullptr,
         {}},
        {"PGOPTIONS",
         {},
         false,
         false,
         "-c extra_float_digits=0 -c IntervalStyle=sql_standard -c DateStyle=SQL,DMY "
         "-c application_name=pgn\\ settings\\ env",
         L"",
         nullptr,
         {{L"application_name", L"pgn settings env"}}},
        // The options entry stands for PGOPTIONS, as in libpq: what the environment gives is not sent.
        {"the connection's options",
         {},
         false,
         false,
         "-c application_name=pgn_not_sent",
         L"options=-c extra_float_digits=-15 -c IntervalStyle=iso_8601 -c search_path=settings_pgn,public "
         L"-c DateStyle=German -c application_name=pgn\\ it's\\ mine",
         nullptr,
         {{L"search_path", L"settings_pgn,public"}, {L"application_name", L"pgn it's mine"}}},
        {"role, then the program's RESET ALL", vRoleSettings, true, false, nullptr, L"", L"RESET ALL", {}},
        {"role, then the program's DISCARD ALL",
         vRoleSettings,
         true,
         false,
         nullptr,
         L"",
         L"DISCARD ALL",
         {}},
        {"role, then the program's RESET DateStyle",
         vRoleSettings,
         true,
         false,
         nullptr,
         L"",
         L"RESET DateStyle",
         {}},
    };
    for (const STCase& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        for (const std::string& s :
             {std::string("ALTER ROLE ") + kpszRole + " RESET ALL",
              std::string("ALTER ROLE ") + kpszRole + " IN DATABASE " + kpszBase + " RESET ALL",
              std::string("ALTER DATABASE ") + kpszBase + " RESET ALL"})
            ASSERT_EQ(m_clTemoin.stResult(s).sError, "") << s;
        for (const std::string& s : c.vSettings) ASSERT_EQ(m_clTemoin.stResult(s).sError, "") << s;

        pgntest::CTestConnection clHote(
            pgntest::STTestLogin{.sExtended = c.pszExtended,
                                 .pszPassword = c.bRole ? kpszRolePassword : nullptr,
                                 .pszUser = c.bRole ? kpszRoleW : nullptr,
                                 .pszDataBase = c.bBase ? kpszBaseW : nullptr});
        {
            CEnvironment clEnv("PGOPTIONS", c.pszEnvironment);
            ASSERT_EQ(m_piDriver->bOpenConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
        }
        if (c.pszProgram != nullptr) {
            EXPECT_EQ(bProgramSQL(clHote.piHost(), c.pszProgram), 1) << sErreur(m_piError);
        }
        EXPECT_EQ(sSession(clHote.piHost(), L"SHOW DateStyle"), L"ISO, YMD");
        EXPECT_EQ(sSession(clHote.piHost(), L"SHOW IntervalStyle"), L"postgres");
        EXPECT_EQ(sSession(clHote.piHost(), L"SHOW extra_float_digits"), L"1");
        for (const auto& [pszName, pszValue] : c.vShown)
            EXPECT_EQ(sSession(clHote.piHost(), (std::wstring(L"SHOW ") + pszName).c_str()), pszValue);

        CheckTables(clHote.piHost(), c.bBase ? kpszBase : nullptr);
        EXPECT_EQ(m_piDriver->bCloseConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    }
}

// A connection pooler that takes no server options in a session's start: the driver starts the session
// again without its forms and sets them once the session is made, so that values still read and write
// back whatever the role sets (the program's RESET ALL then returns to the role's). Options of the
// user's own go as they are, and are refused again, as the client library alone would have them.
TEST_F(SessionSettings, BehindAPoolerWithoutOptionsTheFormsAreSetAfterTheConnect) {
    for (const std::string& s : {std::string("ALTER ROLE ") + kpszRole + " SET extra_float_digits = 0",
                                 std::string("ALTER ROLE ") + kpszRole + " SET IntervalStyle = sql_standard",
                                 std::string("ALTER ROLE ") + kpszRole + " SET DateStyle = 'SQL, DMY'"})
        ASSERT_EQ(m_clTemoin.stResult(s).sError, "") << s;
    pgntest::CRelay clPooler(std::getenv("PGHOST"), std::atoi(std::getenv("PGPORT")), false, true);
    ASSERT_NE(clPooler.nPort(), 0);
    const pgntest::STTestLogin stLogin{
        .sExtended = L"", .pszPassword = kpszRolePassword, .nPort = clPooler.nPort(), .pszUser = kpszRoleW};
    {
        pgntest::CTestConnection clHote(stLogin);
        {
            CEnvironment clEnv("PGOPTIONS", nullptr, true);
            ASSERT_EQ(m_piDriver->bOpenConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
        }
        EXPECT_EQ(clPooler.nRefused(), 1);
        EXPECT_EQ(sSession(clHote.piHost(), L"SHOW DateStyle"), L"ISO, YMD");
        EXPECT_EQ(sSession(clHote.piHost(), L"SHOW IntervalStyle"), L"postgres");
        EXPECT_EQ(sSession(clHote.piHost(), L"SHOW extra_float_digits"), L"1");
        CheckTables(clHote.piHost(), nullptr);
        EXPECT_EQ(m_piDriver->bCloseConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    }
    pgntest::CTestConnection clHote(stLogin);
    {
        CEnvironment clEnv("PGOPTIONS", "-c application_name=pgn_pooled");
        EXPECT_EQ(m_piDriver->bOpenConnection(clHote.piHost(), m_piError), 0);
    }
    ASSERT_NE(m_piError, nullptr);
    EXPECT_EQ(m_piError->dwGetErrorId(), 22u) << sErreur(m_piError);
    EXPECT_NE(sErreur(m_piError).find(L"unsupported startup parameter: options"), std::wstring::npos)
        << sErreur(m_piError);
    EXPECT_EQ(clPooler.nRefused(), 3);
    ASSERT_EQ(m_clTemoin.stResult(std::string("ALTER ROLE ") + kpszRole + " RESET ALL").sError, "");
}

// A service the connection names whose file gives server options: those reach the session as libpq
// alone would send them, and the driver's forms are set after the connect, over what they set.
TEST_F(SessionSettings, AServiceNamedKeepsTheOptionsItsFileGives) {
    const std::filesystem::path clDossier =
        std::filesystem::temp_directory_path() / ("pgn_service_" + std::to_string(std::rand()));
    std::filesystem::create_directories(clDossier);
    const std::filesystem::path clFichier = clDossier / "pg_service.conf";
    {
        std::ofstream clOut(clFichier);
        clOut << "[pgn_settings_svc]\noptions=-c search_path=settings_pgn,public -c extra_float_digits=0 "
                 "-c IntervalStyle=sql_standard -c application_name=pgn_from_service\n";
    }
    {
        pgntest::CTestConnection clHote(pgntest::STTestLogin{.sExtended = L"service=pgn_settings_svc"});
        {
            CEnvironment clEnv("PGSERVICEFILE", clFichier.string().c_str());
            CEnvironment clOptions("PGOPTIONS", nullptr, true);
            ASSERT_EQ(m_piDriver->bOpenConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
        }
        EXPECT_EQ(sSession(clHote.piHost(), L"SHOW search_path"), L"settings_pgn,public");
        EXPECT_EQ(sSession(clHote.piHost(), L"SHOW application_name"), L"pgn_from_service");
        EXPECT_EQ(sSession(clHote.piHost(), L"SHOW DateStyle"), L"ISO, YMD");
        EXPECT_EQ(sSession(clHote.piHost(), L"SHOW IntervalStyle"), L"postgres");
        EXPECT_EQ(sSession(clHote.piHost(), L"SHOW extra_float_digits"), L"1");
        CheckTables(clHote.piHost(), nullptr);
        EXPECT_EQ(m_piDriver->bCloseConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    }
    std::error_code ec;
    std::filesystem::remove_all(clDossier, ec);
}

}  // namespace
