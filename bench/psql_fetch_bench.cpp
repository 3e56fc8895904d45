// One SELECT of 100, 1,000 and 10,000 rows of four columns (integer, text with accents, numeric,
// timestamp) run on a PostgreSQL server and read whole, every value as wide text: through the
// driver's direct-SQL statement (execution, row walk, each value converted into a runtime value),
// and through raw libpq (PQexec, PQgetvalue and the same UTF-8 to wide conversion), in the same run
// on the same connection. Prints the cost per row of each and the ratio driver / libpq.
//
// Needs the server settings of scripts/pgcluster.sh (PGHOST, PGPORT, PGUSER, PGPASSWORD,
// PGDATABASE); without them it says so and runs nothing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "driver/exports.h"
#include "host/runtime/connection_description.h"
#include "host/runtime/message_loader.h"
#include "host/runtime/plugin_loader.h"
#include "host/runtime/runtime.h"
#include "postgresql/psql_connection.h"
#include "postgresql/psql_driver.h"
#include "postgresql/psql_statement_sql.h"
#include "toolkit/code_page_conversion.h"
#include "values/any.h"
#include "tests/common/plugin_boot.h"
#include "values/value_operators.h"

namespace {

constexpr auto knNoFlags = static_cast<NA_WRITEPARSEFLAGS>(0);
// Has to equal the number of columns selected by sQuery, since both fetch loops read columns 0 to
// 3 by position.
constexpr int knColumns = 4;

// Opened by main before the benchmarks run and released after them. Both sides and bRun borrow it,
// so everything happens in one server session.
CPSQLConnection* g_pclConnection = nullptr;

// Widens byte by byte without decoding, so a setting comes through unchanged only if it is ASCII.
// An unset variable gives an empty string.
std::wstring sEnvW(const char* pszName) {
    const char* psz = std::getenv(pszName);
    const std::string s = psz != nullptr ? psz : "";
    return std::wstring(s.begin(), s.end());
}

// The ids run from 1 to 10000 without gaps, so the condition returns exactly nRows rows for sizes
// up to 10000.
std::string sQuery(int64_t nRows) {
    return "SELECT id, nom, montant, quand FROM pgn_bench WHERE id <= " + std::to_string(nRows) +
           " ORDER BY id";
}

// One statement object is made outside the timed loop and executed again in each iteration, so its
// construction is not measured while execution, row walk and conversion are.
void FetchDriver(benchmark::State& state) {
    const std::string sSQL = sQuery(state.range(0));
    auto* pcl = new CPSQLStatementSQL(g_pclConnection);
    pcl->AddRef();
    CNAError clError;
    size_t nCaracteres = 0;
    for (auto _ : state) {
        if (!pcl->bExecuteDirect(sSQL.c_str(), knNoFlags, &clError)) {
            state.SkipWithError("execution failed");
            break;
        }
        CAny clValue;
        while (pcl->bFetch(0, &clError) && !pcl->bEOD()) {
            for (unsigned c = 0; c < knColumns; ++c) {
                pcl->bGetValue(&clValue, c, 0, &clError);
                const wchar_t* psz = nullptr;
                if (clValue->nGetPCWSTR(&psz) == VG_OK && psz != nullptr) nCaracteres += wcslen(psz);
            }
        }
    }
    // Making the total observable keeps the compiler from dropping the conversions that feed it.
    benchmark::DoNotOptimize(nCaracteres);
    pcl->nRelease();
}

// Borrows the PGconn beneath the driver's connection. A separate connection would not see
// pgn_bench, because a temporary table belongs to the session that created it.
void FetchLibpq(benchmark::State& state) {
    const std::string sSQL = sQuery(state.range(0));
    PGconn* pstConn = g_pclConnection->pstGetPGConn();
    size_t nCaracteres = 0;
    std::wstring sW;
    for (auto _ : state) {
        PGresult* pstResult = __PQexec(pstConn, sSQL.c_str());
        if (__PQresultStatus(pstResult) != PGRES_TUPLES_OK) {
            // A failed result still has to be freed before leaving the loop.
            __PQclear(pstResult);
            state.SkipWithError("execution failed");
            break;
        }
        const int nRows = __PQntuples(pstResult);
        for (int r = 0; r < nRows; ++r) {
            for (int c = 0; c < knColumns; ++c) {
                if (__PQgetisnull(pstResult, r, c)) continue;
                const char* psz = __PQgetvalue(pstResult, r, c);
                const int n = static_cast<int>(strlen(psz));
                // UTF-8 never yields more wide characters than it has bytes, so n + 1 is enough.
                // 'François n°7' is 14 bytes and gives 12 characters in a buffer of 15. As the
                // length passed leaves out the terminator, the count does too, like wcslen on the
                // driver's side.
                sW.resize(static_cast<size_t>(n) + 1);
                const int nW = MultiByteToWideChar(CP_UTF8, 0, psz, n, sW.data(), n + 1);
                nCaracteres += static_cast<size_t>(nW);
            }
        }
        // Freed inside the timed loop, so libpq's figure includes the cost of releasing each
        // result.
        __PQclear(pstResult);
    }
    benchmark::DoNotOptimize(nCaracteres);
}

// The function names and sizes form the case names, such as FetchDriver/1000, that PrintRatios
// looks up. Change them there too.
BENCHMARK(FetchDriver)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FetchLibpq)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Cost per row of each side and their ratio, after the usual report.
void PrintRatios(const pgnbench::CRatioReporter& clReporter) {
    std::printf("\nRows     driver ns/row  libpq ns/row  ratio driver/libpq\n");
    for (const char* pszRows : {"100", "1000", "10000"}) {
        double dDriver = 0, dLibpq = 0;
        // A size is left out of the table when either side has no time, for instance after a
        // command-line filter or a failed execution.
        if (!clReporter.bPair(std::string("FetchDriver/") + pszRows, std::string("FetchLibpq/") + pszRows,
                              dDriver, dLibpq))
            continue;
        const double nRows = std::atof(pszRows);
        // Times arrive in microseconds, the unit set at registration, hence the factor 1000: 2500
        // us for 1,000 rows prints as 2500.0 ns per row.
        std::printf("%-8s %13.1f  %12.1f  %8.3f\n", pszRows, dDriver * 1000 / nRows, dLibpq * 1000 / nRows,
                    dDriver / dLibpq);
    }
}

bool bRun(const wchar_t* pszSQL) {
    auto* pcl = new CPSQLStatementSQL(g_pclConnection);
    pcl->AddRef();
    CNAError clError;
    const bool bOk = pcl->bExecuteDirect(pszSQL, nullptr, knNoFlags, &clError) == 1;
    pcl->nRelease();
    return bOk;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Missing settings end the program with status 0, so a machine without a server does not count
    // as a failure.
    if (std::getenv("PGHOST") == nullptr) {
        std::printf("psql_fetch_bench: no server settings (PGHOST ...): source scripts/pgcluster.sh first\n");
        return 0;
    }
    if (!pgntest::bStartPlugin()) {
        std::printf("psql_fetch_bench: the plug-in did not start\n");
        return 1;
    }
    auto* pclDriver = new CPSQLDriver;
    pclDriver->ExternalAddRef();
    CNADriver::s_pclDriver = pclDriver;
    auto* piHost = new tavrin::CConnectionDescription;
    piHost->Server(sEnvW("PGHOST").c_str())
        .Port(std::atoi(std::getenv("PGPORT") ? std::getenv("PGPORT") : "5432"))
        .DataBase(sEnvW("PGDATABASE").c_str())
        .User(sEnvW("PGUSER").c_str())
        .Password(sEnvW("PGPASSWORD").c_str());
    g_pclConnection = new CPSQLConnection(L"bench", piHost);
    g_pclConnection->AddRef();
    CNAError clError;
    int nStatus = 0;
    // The table is created only once the connection is open, and it vanishes with the session, so
    // nothing drops it. Row 1 holds 'François n°1', 1.25 and 2026-01-01 00:01.
    if (!g_pclConnection->bOpen(&clError) ||
        !bRun(L"CREATE TEMP TABLE pgn_bench AS SELECT g AS id, 'Fran\u00e7ois n\u00b0' || g AS nom, "
              L"(g * 1.25)::numeric(12,2) AS montant, timestamp '2026-01-01' + g * interval '1 minute' AS "
              L"quand "
              L"FROM generate_series(1, 10000) g")) {
        std::printf("psql_fetch_bench: %ls\n", clError.StringDump().pszGet());
        nStatus = 1;
    } else {
        pgnbench::CRatioReporter clReporter;
        benchmark::RunSpecifiedBenchmarks(&clReporter);
        PrintRatios(clReporter);
    }
    // The connection goes first, then its description and the driver, all before the plug-in
    // stops.
    g_pclConnection->nRelease();
    piHost->nExternalRelease();
    pclDriver->nExternalRelease();
    benchmark::Shutdown();
    pgntest::StopPlugin();
    return nStatus;
}
