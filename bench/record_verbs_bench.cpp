// The runtime's record verbs on a table of the throw-away server, side by side with raw libpq sending
// the same SQL, in the same run.
//
// The plug-in is the built shared object, loaded and started as the runtime loads it and driven only
// through INADriver, INATable and INADriverSQL with the stand-in runtime's objects; each record read
// goes through the runtime's loop (read, out-of-range test, record taken, its items read, record given
// back). The libpq side sends the SQL texts the driver sends for the same work and converts every value
// into a binary form, as a program written directly against libpq would; its adds are the plain
// INSERT ... RETURNING such a program sends, and once the driver's own text, whose ON CONFLICT clause
// lets an identifier found taken fail nothing.
//
// Lines:
//   read forward / backward in windows of 100 and of 1,000 rows ("ZT Cache Size"), and with no window
//   option (the driver's own rule: 100 rows until a row length is known, then about 1 MiB per window);
//   a table without any key or index (pgn_bench_nokey) read first to last without item, its rows named
//   by their places on the server, against libpq sending the driver's own SELECT, the columns that name
//   each row's place included; seeks on the key; adds to a table whose identifier the server makes (a
//   bigserial key read back from the add), in one transaction and in autocommit, against libpq's plain
//   INSERT and, in a transaction, against libpq sending the driver's own text; one SELECT of the whole
//   table through bFetch / bGetRow, and the same SELECT interrupted after its first row by another
//   statement on the connection (the rest of its rows kept in memory; libpq reads it whole).
// Each line runs --repeat times, the two sides alternating and taking the first turn in every other
// run; the adds alternate in turns of 100 adds within a run, each side taking the first turn of every
// other turn, so that a change in the machine's load meets both sides alike. The report gives the
// median times, the median of the ratios (plug-in / libpq), the client CPU per row and the peak
// memory of each side.
//
// The table pgn_bench (and pgn_bench_nokey, the same columns without key, and pgn_bench_add for the
// adds, its key a bigserial) is made on first use: the driver creates it from the file's description,
// then one INSERT ... SELECT fills it. A table of another size or layout is made again. The libpq side
// adds to a copy of pgn_bench_add in a schema of its own, made again at every start.
//
// --only TEXT (repeated: any of them) runs the lines whose name and window hold the text. --plugin PATH
// loads another build of the plug-in than the one built beside the program, so that one program
// measures several builds alike.
//
// --cpus CLIENT,SERVER runs the program on one processor and the server's processes on another (the
// server on this machine), so that neither side's round trips depend on where the scheduler put its
// server process.
//
// Needs the server settings of scripts/pgcluster.sh (PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE).
// A run whose two sides read different values fails (exit status 1): the smoke run relies on it.
#include <libpq-fe.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/runtime/connection_description.h"
#include "host/runtime/context.h"
#include "host/runtime/message_loader.h"
#include "host/runtime/plugin_loader.h"
#include "host/runtime/runtime.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INADriver.h"
#include "interfaces/INADriverSQL.h"
#include "interfaces/INAError.h"
#include "interfaces/INATable.h"
#include "interfaces/vm_values.h"
#include "statement/kq_record.h"
#include "values/any.h"

namespace {

constexpr auto knNoLock = static_cast<eNA_LOCKTYPE>(0);
constexpr auto knFirst = static_cast<eNA_PARSEDIRECTION>(0);
constexpr auto knLast = static_cast<eNA_PARSEDIRECTION>(1);
constexpr auto knNext = static_cast<eNA_PARSEDIRECTION>(2);
constexpr auto knPrevious = static_cast<eNA_PARSEDIRECTION>(3);
constexpr auto knReadWrite = static_cast<eNA_ACCESS>(0);

// The driver's window when no row length is known, and the memory it aims a window at afterwards.
constexpr int64_t knDefaultWindow = 100;
constexpr int64_t knWindowBytes = 1048576;
constexpr int64_t knSmallestWindow = 20;


struct STOptions {
    int64_t nRows = 1000000;
    int nRepeat = 5;
    int nSeeks = 10000;
    int nAdds = 10000;
    std::string sPlugin = PGN_PLUGIN_PATH;
    std::vector<std::string> tabOnly;  // --only, repeated: the lines whose name holds any of them
    int nClientCPU = -1;  // --cpus: the processors of the client and of the server, or -1
    int nServerCPU = -1;
};

// --- Measures -----------------------------------------------------------------------------------

double dNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double dCPU() {
    timespec st{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &st);
    return static_cast<double>(st.tv_sec) + static_cast<double>(st.tv_nsec) * 1e-9;
}

// The peak resident size is started again from the current size, so that each run reports its own.
void ResetPeakMemory() {
    if (FILE* pf = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", pf);
        std::fclose(pf);
    }
}

double dPeakMemoryMiB() {
    double d = 0;
    if (FILE* pf = std::fopen("/proc/self/status", "r")) {
        char sz[256];
        while (std::fgets(sz, sizeof sz, pf) != nullptr)
            if (std::strncmp(sz, "VmHWM:", 6) == 0) d = std::atof(sz + 6) / 1024.0;
        std::fclose(pf);
    }
    return d;
}

struct STRun {
    double dWall = 0;
    double dCPU = 0;
    double dPeakMiB = 0;
};

double dMedian(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// What both sides saw of the rows they read, to check that they read the same values.
struct STSum {
    int64_t nRows = 0;
    int64_t nIds = 0;
    int64_t nQuantities = 0;
    int64_t nNulls = 0;
    int64_t nTextBytes = 0;
    int64_t nDates = 0;
    bool operator==(const STSum&) const = default;
    STSum& operator+=(const STSum& st) {
        nRows += st.nRows;
        nIds += st.nIds;
        nQuantities += st.nQuantities;
        nNulls += st.nNulls;
        nTextBytes += st.nTextBytes;
        nDates += st.nDates;
        return *this;
    }
};

// --- Where the processes run -----------------------------------------------------------------------

// Left to the scheduler, the server process of each side's connection runs on the client's processor
// or on another one for seconds at a time, and a round trip to another processor costs more than one
// on the same: the two sides of a line would differ by where the scheduler put their server processes.
// --cpus puts the client on one processor and the server's processes on another.
pid_t g_nServerMain = 0;
cpu_set_t g_stServerMainCPUs;

void GiveBackServerCPUs() {
    if (g_nServerMain > 0) sched_setaffinity(g_nServerMain, sizeof g_stServerMainCPUs, &g_stServerMainCPUs);
}

bool bPin(pid_t n, int nCPU) {
    cpu_set_t st;
    CPU_ZERO(&st);
    CPU_SET(nCPU, &st);
    return sched_setaffinity(n, sizeof st, &st) == 0;
}

// A process of this machine's server: its parent, or 0 when it is not a server process here.
pid_t nServerParent(pid_t n) {
    const auto bServer = [](pid_t nPid) {
        char szPath[64];
        std::snprintf(szPath, sizeof szPath, "/proc/%d/comm", static_cast<int>(nPid));
        char szName[32] = {};
        FILE* pf = std::fopen(szPath, "r");
        if (pf == nullptr) return false;
        const bool bRead = std::fgets(szName, sizeof szName, pf) != nullptr;
        std::fclose(pf);
        return bRead && std::strncmp(szName, "postgres", 8) == 0;
    };
    if (n <= 0 || !bServer(n)) return 0;
    char szPath[64];
    std::snprintf(szPath, sizeof szPath, "/proc/%d/stat", static_cast<int>(n));
    char szStat[512] = {};
    FILE* pf = std::fopen(szPath, "r");
    if (pf == nullptr) return 0;
    const size_t nRead = std::fread(szStat, 1, sizeof szStat - 1, pf);
    std::fclose(pf);
    szStat[nRead] = 0;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const char* psz = std::strrchr(szStat, ')');
    int nParent = 0;
    if (psz == nullptr || std::sscanf(psz + 1, " %*c %d", &nParent) != 1 || nParent <= 1) return 0;
    return bServer(nParent) ? nParent : 0;
}

// The client on one processor; the server process of the first connection and the server's main
// process on another, so that every later connection's server process starts there. The main
// process takes its processors back when the program ends.
bool bPinProcesses(PGconn* pst, int nClient, int nServer) {
    const pid_t nBackend = PQbackendPID(pst);
    const pid_t nMain = nServerParent(nBackend);
    if (nMain == 0) {
        std::fprintf(stderr, "--cpus: the server does not run on this machine\n");
        return false;
    }
    if (sched_getaffinity(nMain, sizeof g_stServerMainCPUs, &g_stServerMainCPUs) != 0) return false;
    g_nServerMain = nMain;
    std::atexit(GiveBackServerCPUs);
    if (bPin(0, nClient) && bPin(nMain, nServer) && bPin(nBackend, nServer)) return true;
    std::fprintf(stderr, "--cpus: cannot set the processors: %s\n", std::strerror(errno));
    return false;
}

// --- Raw libpq ----------------------------------------------------------------------------------

// One row converted as a program written against libpq keeps it.
struct STRow {
    int64_t nId = 0;
    char szNom[31] = {};
    char szVille[31] = {};
    int32_t nQte = 0;
    bool bQteNull = false;
    int64_t nPrixCents = 0;
    char szJour[9] = {};
};

int64_t nCents(const char* psz) {
    bool bNegative = *psz == '-';
    if (bNegative) ++psz;
    int64_t n = 0;
    int nDecimals = -1;
    for (; *psz != 0; ++psz) {
        if (*psz == '.') {
            nDecimals = 0;
            continue;
        }
        n = n * 10 + (*psz - '0');
        if (nDecimals >= 0) ++nDecimals;
    }
    for (; nDecimals < 2; ++nDecimals) n *= 10;
    return bNegative ? -n : n;
}

// Characters of UTF-8 text.
int64_t nCharacters(const char* psz) {
    int64_t n = 0;
    for (; *psz != 0; ++psz) n += (static_cast<unsigned char>(*psz) & 0xC0) != 0x80;
    return n;
}

void CopyText(char* pszTarget, size_t nSize, const char* pszSource, int nLength) {
    const size_t n = std::min(static_cast<size_t>(nLength), nSize - 1);
    std::memcpy(pszTarget, pszSource, n);
    pszTarget[n] = 0;
}

void ReadRow(const PGresult* pst, int r, STRow* pstRow, STSum* pstSum) {
    pstRow->nId = std::strtoll(PQgetvalue(pst, r, 0), nullptr, 10);
    CopyText(pstRow->szNom, sizeof pstRow->szNom, PQgetvalue(pst, r, 1), PQgetlength(pst, r, 1));
    CopyText(pstRow->szVille, sizeof pstRow->szVille, PQgetvalue(pst, r, 2), PQgetlength(pst, r, 2));
    pstRow->bQteNull = PQgetisnull(pst, r, 3) != 0;
    pstRow->nQte = pstRow->bQteNull ? 0 : static_cast<int32_t>(std::strtol(PQgetvalue(pst, r, 3), nullptr, 10));
    pstRow->nPrixCents = nCents(PQgetvalue(pst, r, 4));
    const char* pszJour = PQgetvalue(pst, r, 5);  // YYYY-MM-DD
    std::memcpy(pstRow->szJour, pszJour, 4);
    std::memcpy(pstRow->szJour + 4, pszJour + 5, 2);
    std::memcpy(pstRow->szJour + 6, pszJour + 8, 2);
    ++pstSum->nRows;
    pstSum->nIds += pstRow->nId;
    pstSum->nQuantities += pstRow->nQte;
    pstSum->nNulls += pstRow->bQteNull;
    pstSum->nTextBytes += nCharacters(pstRow->szNom) + nCharacters(pstRow->szVille);
    pstSum->nDates += std::atoi(pstRow->szJour + 6);
}

PGresult* pstExec(PGconn* pst, const std::string& sSQL) {
    PGresult* pstResult = PQexec(pst, sSQL.c_str());
    const ExecStatusType e = PQresultStatus(pstResult);
    if (e != PGRES_TUPLES_OK && e != PGRES_COMMAND_OK) {
        std::fprintf(stderr, "libpq: %s\n  in %s\n", PQresultErrorMessage(pstResult), sSQL.c_str());
        std::exit(1);
    }
    return pstResult;
}

// The longest row of a result as the driver measures it: as it lies in client memory, each value's
// text, its terminator and libpq's two-word descriptor of it.
int64_t nLongestRow(const PGresult* pst) {
    int64_t nMax = 0;
    const int nFields = PQnfields(pst);
    const auto nDescriptor = static_cast<int64_t>(2 * sizeof(void*));
    for (int r = 0, n = PQntuples(pst); r < n; ++r) {
        int64_t nRow = 0;
        for (int c = 0; c < nFields; ++c) nRow += PQgetlength(pst, r, c) + 1 + nDescriptor;
        nMax = std::max(nMax, nRow);
    }
    return nMax;
}

// The texts the driver writes: the column list, the key condition, and the order and window on a
// line of their own.
const char* const kpszSelect = "SELECT \"id\",\"nom\",\"ville\",\"qte\",\"prix\",\"jour\" FROM \"pgn_bench\"";

std::string sWindowSQL(const char* pszCondition, int64_t nKey, bool bForward, int64_t nLimit) {
    std::string s = kpszSelect;
    if (pszCondition != nullptr) {
        s += " WHERE \"id\"";
        s += pszCondition;
        s += std::to_string(nKey);
        s += ' ';
    }
    s += bForward ? "\r\n\tORDER BY 1 LIMIT " : "\r\n\tORDER BY 1 DESC LIMIT ";
    s += std::to_string(nLimit);
    return s;
}

// A full read through the keyset windows the driver sends: a window of LIMIT rows in key order, then
// each next window starting after the last key of the previous one. nWindow 0 follows the driver's
// own rule.
STSum stReadLibpq(PGconn* pst, int64_t nWindow, bool bForward) {
    STSum stSum;
    STRow stRow;
    int64_t nLimit = nWindow > 0 ? nWindow : knDefaultWindow;
    int64_t nLongest = 0;
    int64_t nLast = 0;
    bool bFirst = true;
    for (;;) {
        const std::string sSQL =
            sWindowSQL(bFirst ? nullptr : (bForward ? ">" : "<"), nLast, bForward, nLimit);
        PGresult* pstResult = pstExec(pst, sSQL);
        const int nRows = PQntuples(pstResult);
        for (int r = 0; r < nRows; ++r) ReadRow(pstResult, r, &stRow, &stSum);
        if (nRows > 0) nLast = stRow.nId;
        if (nWindow == 0) {
            nLongest = std::max(nLongest, nLongestRow(pstResult));
            if (nLongest > 0) nLimit = std::max(knSmallestWindow, knWindowBytes / nLongest);
        }
        PQclear(pstResult);
        bFirst = false;
        if (nRows == 0) break;
    }
    return stSum;
}

// The items of the bench's file, which the driver's SELECT names first, in the file's order.
constexpr int knItems = 6;

// Where a row of a table without key lies on the server, as a program keeps it to write that row back:
// the columns the driver reads after the row's own, each a whole number: the table's oid, the row's
// block and offset, the transaction that wrote it, and whatever a build reads after these (the table's
// file). A build reads them as "tableoid, ctid, xmin, ..." or, for a table in one file, as "ctid, xmin,
// '<oid> <file>'".
struct STPlace {
    uint32_t nTable = 0;
    uint32_t nBlock = 0;
    uint32_t nOffset = 0;
    uint32_t nVersion = 0;
    int64_t nOther = 0;
};

void ReadPlace(const PGresult* pst, int r, int nFields, STPlace* pstPlace) {
    const bool bRowFirst = nFields > knItems && PQgetvalue(pst, r, knItems)[0] == '(';
    for (int c = knItems; c < nFields; ++c) {
        const char* psz = PQgetvalue(pst, r, c);
        switch (c - knItems + (bRowFirst ? 1 : 0)) {
            case 0:
                pstPlace->nTable = static_cast<uint32_t>(std::strtoul(psz, nullptr, 10));
                break;
            case 1: {  // "(block,offset)"
                char* pszEnd = nullptr;
                pstPlace->nBlock = static_cast<uint32_t>(std::strtoul(psz + 1, &pszEnd, 10));
                pstPlace->nOffset = static_cast<uint32_t>(std::strtoul(pszEnd + 1, nullptr, 10));
                break;
            }
            case 2:
                pstPlace->nVersion = static_cast<uint32_t>(std::strtoul(psz, nullptr, 10));
                break;
            case 3:
                if (bRowFirst) {  // "<oid> <file>"
                    char* pszEnd = nullptr;
                    pstPlace->nTable = static_cast<uint32_t>(std::strtoul(psz, &pszEnd, 10));
                    pstPlace->nOther = std::strtoll(pszEnd, nullptr, 10);
                    break;
                }
                [[fallthrough]];
            default:
                pstPlace->nOther = std::strtoll(psz, nullptr, 10);
                break;
        }
    }
}

void KeepValue(const void* p) {
    asm volatile("" : : "r"(p) : "memory");
}

// A table read whole in the server's order by the driver's own SELECT, its columns naming each row's
// place read with the row.
STSum stReadKeylessLibpq(PGconn* pst, const std::string& sSQL) {
    STSum stSum;
    STRow stRow;
    STPlace stPlace;
    PGresult* pstResult = pstExec(pst, sSQL);
    const int nFields = PQnfields(pstResult);
    for (int r = 0, nRows = PQntuples(pstResult); r < nRows; ++r) {
        ReadRow(pstResult, r, &stRow, &stSum);
        ReadPlace(pstResult, r, nFields, &stPlace);
        KeepValue(&stPlace);
    }
    PQclear(pstResult);
    return stSum;
}

std::string sSeekSQL(int64_t nId) {
    return sWindowSQL("=", nId, true, knDefaultWindow);
}

// The keys sought: the same pseudo-random sequence for both sides.
std::vector<int64_t> tabSeekKeys(int nSeeks, int64_t nRows) {
    std::vector<int64_t> tab;
    uint64_t n = 88172645463325252ULL;
    for (int i = 0; i < nSeeks; ++i) {
        n ^= n << 13;
        n ^= n >> 7;
        n ^= n << 17;
        tab.push_back(static_cast<int64_t>(n % static_cast<uint64_t>(nRows)) + 1);
    }
    return tab;
}

STSum stSeekLibpq(PGconn* pst, const std::vector<int64_t>& tabKeys, bool bPrepared) {
    STSum stSum;
    STRow stRow;
    if (bPrepared) {
        const std::string sSQL = std::string(kpszSelect) + " WHERE \"id\"=$1 \r\n\tORDER BY 1 LIMIT 100";
        PQclear(pstExec(pst, "DEALLOCATE ALL"));
        PQclear(PQprepare(pst, "seek", sSQL.c_str(), 1, nullptr));
    }
    char szKey[24];
    for (const int64_t nKey : tabKeys) {
        PGresult* pstResult;
        if (bPrepared) {
            std::snprintf(szKey, sizeof szKey, "%" PRId64, nKey);
            const char* apsz[] = {szKey};
            pstResult = PQexecPrepared(pst, "seek", 1, apsz, nullptr, nullptr, 0);
        } else {
            pstResult = pstExec(pst, sSeekSQL(nKey));
        }
        if (PQntuples(pstResult) > 0) ReadRow(pstResult, 0, &stRow, &stSum);
        PQclear(pstResult);
    }
    return stSum;
}

// The values of the n-th added row.
struct STAdded {
    std::string sNom;
    std::string sVille;
    int32_t nQte;
    const char* pszPrix;
    const char* pszJour;
};

STAdded stAdded(int i) {
    static const char* const apszPrix[] = {"12.50", "-3.75", "0.00", "99999999.99", "7.05"};
    static const char* const apszJour[] = {"20240229", "19991231", "20000101", "20351107", "19700101"};
    return {"Ajout " + std::to_string(i), "Ville " + std::to_string(i % 97), i % 1000 - 500, apszPrix[i % 5],
            apszJour[i % 5]};
}

// The libpq side's adds go to a table of its own with a sequence of its own: the two sides' adds run
// in turns, and each side is given the same identifiers as the other. The table has the same name in
// a schema of its own, which the adds' connection puts first on its search path, so that the texts
// sent are the same.
constexpr char kpszLibpqSchema[] = "pgn_bench_libpq";

// Both tables empty, their sequences at their start.
void TruncateAdded(PGconn* pst) {
    std::string sSQL = "TRUNCATE \"pgn_bench_add\", \"";
    sSQL += kpszLibpqSchema;
    sSQL += "\".\"pgn_bench_add\" RESTART IDENTITY";
    PQclear(pstExec(pst, sSQL));
}

// The adds nFrom to nTo - 1 of nAdds as a program written against libpq makes them: the server's
// identifier read back from each. The first step begins the transaction and prepares the statement,
// the last one commits. bArbiter: with the clause the driver adds so that an identifier found taken
// fails nothing (the server's speculative insertion then costs both sides alike).
STSum stAddLibpq(PGconn* pst, int nFrom, int nTo, int nAdds, bool bPrepared, bool bTransaction,
                 bool bArbiter = false) {
    STSum stSum;
    const char* const pszInsert =
        "INSERT INTO \"pgn_bench_add\" (\"nom\",\"ville\",\"qte\",\"prix\",\"jour\") VALUES ";
    const char* const pszReturning =
        bArbiter ? " ON CONFLICT (\"id\") DO NOTHING RETURNING \"id\"" : " RETURNING \"id\"";
    std::string sSQL;
    if (nFrom == 0) {
        if (bTransaction) PQclear(pstExec(pst, "BEGIN"));
        if (bPrepared) {
            PQclear(pstExec(pst, "DEALLOCATE ALL"));
            sSQL = pszInsert;
            sSQL += "( $1 , $2 , $3 , $4 , $5 )";
            sSQL += pszReturning;
            PQclear(PQprepare(pst, "add", sSQL.c_str(), 5, nullptr));
        }
    }
    std::string sJour;
    for (int i = nFrom; i < nTo; ++i) {
        const STAdded st = stAdded(i);
        const std::string sQte = std::to_string(st.nQte);
        sJour.assign(st.pszJour, 4);
        sJour += '-';
        sJour.append(st.pszJour + 4, 2);
        sJour += '-';
        sJour.append(st.pszJour + 6, 2);
        PGresult* pstResult = nullptr;
        if (bPrepared) {
            const char* apsz[] = {st.sNom.c_str(), st.sVille.c_str(), sQte.c_str(), st.pszPrix,
                                  sJour.c_str()};
            pstResult = PQexecPrepared(pst, "add", 5, apsz, nullptr, nullptr, 0);
        } else {
            sSQL = pszInsert;
            sSQL += "( '";
            sSQL += st.sNom;
            sSQL += "' , '";
            sSQL += st.sVille;
            sSQL += "' , ";
            sSQL += sQte;
            sSQL += " , ";
            sSQL += st.pszPrix;
            sSQL += " , '";
            sSQL += sJour;
            sSQL += "' )";
            sSQL += pszReturning;
            pstResult = pstExec(pst, sSQL);
        }
        if (PQntuples(pstResult) == 1) {
            ++stSum.nRows;
            stSum.nIds += std::strtoll(PQgetvalue(pstResult, 0, 0), nullptr, 10);
        }
        PQclear(pstResult);
    }
    if (nTo == nAdds && bTransaction) PQclear(pstExec(pst, "COMMIT"));
    return stSum;
}

// The statement run on the connection while the rows of a SELECT are read.
constexpr wchar_t kpszOtherCommand[] = L"SELECT 1";

// The whole table in one result, each row made into one wide text as bGetRow makes it. bInterrupt:
// another statement runs on the connection once the result is in memory, as the plug-in's does.
STSum stDirectLibpq(PGconn* pst, const std::string& sSQL, bool bInterrupt = false) {
    STSum stSum;
    PGresult* pstResult = pstExec(pst, sSQL);
    if (bInterrupt) PQclear(pstExec(pst, "SELECT 1"));
    std::wstring sLigne;
    const int nRows = PQntuples(pstResult);
    const int nFields = PQnfields(pstResult);
    for (int r = 0; r < nRows; ++r) {
        sLigne.clear();
        for (int c = 0; c < nFields; ++c) {
            if (c > 0) sLigne += L'\t';
            if (PQgetisnull(pstResult, r, c)) continue;
            const char* psz = PQgetvalue(pstResult, r, c);
            const int n = PQgetlength(pstResult, r, c);
            // The texts are ASCII or two-byte UTF-8.
            for (int i = 0; i < n; ++i) {
                const auto by = static_cast<unsigned char>(psz[i]);
                if (by < 0x80) {
                    sLigne += static_cast<wchar_t>(by);
                } else {
                    sLigne += static_cast<wchar_t>(((by & 0x1F) << 6) | (static_cast<unsigned char>(psz[i + 1]) & 0x3F));
                    ++i;
                }
            }
        }
        ++stSum.nRows;
        stSum.nTextBytes += static_cast<int64_t>(sLigne.size());
    }
    PQclear(pstResult);
    return stSum;
}

// --- The plug-in ----------------------------------------------------------------------------------

std::wstring sWide(const char* psz) {
    const std::string s = psz != nullptr ? psz : "";
    return std::wstring(s.begin(), s.end());
}

std::string sErreur(INAError* pi) {
    if (pi == nullptr) return "(no error object)";
    std::string s;
    for (const wchar_t* psz = pi->pszGetError(); psz != nullptr && *psz != 0; ++psz)
        s += *psz < 0x80 ? static_cast<char>(*psz) : '?';
    return s;
}

// The runtime's file: a bigint key, two texts, an integer, a numeric(10,2) and a date.
struct STFile {
    tavrin::CRuntimeDataSourceDescription* pclFile = nullptr;
    std::vector<tavrin::CRuntimeItemDescription*> tabItems;

    // bIdAuto: the key is an identifier the server makes; bKey false: the file has no key at all.
    STFile(const wchar_t* pszTable, bool bIdAuto, bool bKey) {
        pclFile = new tavrin::CRuntimeDataSourceDescription(pszTable, pszTable);
        struct STItem {
            const wchar_t* pszName;
            eNA_ITEMTYPE eType;
            int nSize;
        };
        static const STItem astItems[] = {{L"id", NA_IT_I8, 8},     {L"nom", NA_IT_TEXTE, 31},
                                          {L"ville", NA_IT_TEXTE, 31}, {L"qte", NA_IT_I4, 4},
                                          {L"prix", NA_IT_DECIMAL, 18}, {L"jour", NA_IT_DATE8, 9}};
        int nOffset = 0;
        int nIndex = 0;
        for (const STItem& st : astItems) {
            const eNA_ITEMTYPE eType = nIndex == 0 && bIdAuto ? NA_IT_IDAUTO : st.eType;
            auto* pcl = new tavrin::CRuntimeItemDescription(st.pszName, eType, st.nSize);
            if (nIndex == 0 && bKey) pcl->SetKey({.bKey = true, .bPrimary = true, .bUnique = true}, 0);
            if (st.eType == NA_IT_DECIMAL) pcl->SetParts(8, 2);
            pcl->SetPhysicalIndice(nIndex++);
            pcl->SetOffset(nOffset);
            nOffset += st.nSize;
            pclFile->AddItem(pcl);
            tabItems.push_back(pcl);
        }
    }
    ~STFile() {
        for (tavrin::CRuntimeItemDescription* pcl : tabItems) pcl->nExternalRelease();
        pclFile->nExternalRelease();
    }
    STFile(const STFile&) = delete;
    STFile& operator=(const STFile&) = delete;
};

class CPlugin {
public:
    bool bStart(const std::string& sPath) {
        if (!m_clModule.bLoad(sPath)) {
            std::fprintf(stderr, "cannot load %s: %s\n", sPath.c_str(), m_clModule.sGetError().c_str());
            return false;
        }
        if (m_clModule.pfCheckVersion() <= 0 || !m_clModule.pfbExternalInitLibrary(m_clModule.hGetModule()))
            return false;
        STExecutionStartBlock stBlock = tavrin::stMakeStartBlock();
        if (!m_clModule.pfExecution(EXECUTION_START, &stBlock)) return false;
        m_bStarted = true;
        if (m_clModule.pfCommandeComposante)
            m_clModule.pfCommandeComposante(COMMANDE_COMPOSANTE_SET_LOADER,
                                            reinterpret_cast<intptr_t>(&tavrin::nLoadStringZTM));
        int nRequired = 0;
        m_clModule.pfbDLLCompatible(7, 37, &nRequired);
        m_clModule.pfbDLLCompatible(28, 37, &nRequired);
        if (!tavrin::bInitVGFromVM(m_clModule)) return false;
        m_piDriver = m_clModule.pfpiQueryInterface();
        if (m_piDriver == nullptr) return false;
        m_piSQL = static_cast<INADriverSQL*>(static_cast<void*>(m_piDriver->piGetInterface(1)));
        return m_piSQL != nullptr;
    }
    void Stop() {
        if (m_piError != nullptr) m_piError->Release();
        m_piError = nullptr;
        if (m_piDriver != nullptr) m_piDriver->nExternalRelease();
        m_piDriver = nullptr;
        if (m_bStarted) {
            m_clModule.pfExecution(EXECUTION_STOP, nullptr);
            m_clModule.pfExternalTermLibrary();
        }
        m_bStarted = false;
    }

    INADriver* piDriver() const { return m_piDriver; }
    INADriverSQL* piSQL() const { return m_piSQL; }
    INAError*& rpiError() { return m_piError; }

    // Stops the program when a verb failed.
    void Check(int bResult, const char* pszVerb) {
        if (bResult) return;
        std::fprintf(stderr, "%s failed: %s\n", pszVerb, sErreur(m_piError).c_str());
        std::exit(1);
    }

private:
    tavrin::CPluginModule m_clModule;
    bool m_bStarted = false;
    INADriver* m_piDriver = nullptr;
    INADriverSQL* m_piSQL = nullptr;
    INAError* m_piError = nullptr;
};

tavrin::CConnectionDescription* piNewConnection(const char* pszName, int64_t nCache, const wchar_t* pszOptions) {
    auto* pi = new tavrin::CConnectionDescription;
    const std::wstring sName = sWide(pszName);
    pi->Name(sName.c_str())
        .Server(sWide(std::getenv("PGHOST")).c_str())
        .Port(std::atoi(std::getenv("PGPORT") != nullptr ? std::getenv("PGPORT") : "5432"))
        .DataBase(sWide(std::getenv("PGDATABASE")).c_str())
        .User(sWide(std::getenv("PGUSER")).c_str())
        .Password(sWide(std::getenv("PGPASSWORD")).c_str())
        .CacheSize(nCache);
    if (pszOptions != nullptr) pi->ExtendedInfo(pszOptions);
    return pi;
}

// One file of the runtime opened on one connection in one context.
class CTableRun {
public:
    CTableRun(CPlugin& clPlugin, tavrin::CConnectionDescription* piHost, const wchar_t* pszTable,
              bool bIdAuto = false, bool bKey = true)
        : m_clPlugin(clPlugin), m_piHost(piHost), m_stFile(pszTable, bIdAuto, bKey) {
        clPlugin.Check(clPlugin.piDriver()->bOpenConnection(piHost, clPlugin.rpiError()), "bOpenConnection");
        m_piTable = clPlugin.piDriver()->piGetTable(piHost, m_stFile.pclFile, clPlugin.rpiError());
        clPlugin.Check(m_piTable != nullptr, "piGetTable");
    }
    ~CTableRun() {
        Close();
        m_piTable->nExternalRelease();
        m_clPlugin.piDriver()->bCloseConnection(m_piHost, m_clPlugin.rpiError());
    }
    CTableRun(const CTableRun&) = delete;
    CTableRun& operator=(const CTableRun&) = delete;

    void Create() {
        tavrin::CContext clCreation(7, 7);
        m_clPlugin.Check(m_piTable->bQCreation(&clCreation, L"", m_clPlugin.rpiError()), "bQCreation");
        m_piTable->bQFerme(&clCreation, m_clPlugin.rpiError());
    }
    // The first record read without item: the driver sends its SELECT of the whole table.
    void ReadFirst() {
        eNA_LOCKTYPE eObtained = knNoLock;
        m_clPlugin.Check(m_piTable->bQLitxxx(&m_clContext, L"", knFirst, 1, knNoLock, &eObtained, 0,
                                             m_clPlugin.rpiError()),
                         "bQLitxxx");
    }
    void Open() {
        m_clPlugin.Check(m_piTable->bQOuvre(&m_clContext, knReadWrite, L"", m_clPlugin.rpiError()), "bQOuvre");
        m_bOpen = true;
    }
    void Close() {
        if (m_bOpen) m_piTable->bQFerme(&m_clContext, m_clPlugin.rpiError());
        m_bOpen = false;
    }

    // The runtime's browse loop: read, test out of range, take the record and read its items. An empty
    // item reads the table without item, in the server's order.
    STSum stBrowse(bool bForward, const wchar_t* pszItem = L"id") {
        STSum stSum;
        eNA_LOCKTYPE eObtained = knNoLock;
        INAError*& rpi = m_clPlugin.rpiError();
        m_clPlugin.Check(m_piTable->bQLitxxx(&m_clContext, pszItem, bForward ? knFirst : knLast, 1, knNoLock,
                                             &eObtained, 0, rpi),
                         "bQLitxxx");
        const eNA_PARSEDIRECTION eStep = bForward ? knNext : knPrevious;
        for (;;) {
            int bOut = 1;
            m_clPlugin.Check(m_piTable->bQEnDehors(&m_clContext, pszItem, &bOut, rpi), "bQEnDehors");
            if (bOut) break;
            ReadRecord(&stSum);
            m_clPlugin.Check(
                m_piTable->bQLitxxx(&m_clContext, pszItem, eStep, 1, knNoLock, &eObtained, 0, rpi),
                "bQLitxxx");
        }
        return stSum;
    }

    STSum stSeek(const std::vector<int64_t>& tabKeys) {
        STSum stSum;
        eNA_LOCKTYPE eObtained = knNoLock;
        INAError*& rpi = m_clPlugin.rpiError();
        CAny clKey;
        clKey.SetType(VG_I8, 0);
        for (const int64_t nKey : tabKeys) {
            clKey->SetValue(&nKey);
            m_clPlugin.Check(
                m_piTable->bQRecherche(&m_clContext, L"id", &clKey, 0, 1, knNoLock, &eObtained, 1, 0, rpi),
                "bQRecherche");
            int bOut = 1;
            m_piTable->bQEnDehors(&m_clContext, L"id", &bOut, rpi);
            if (!bOut) ReadRecord(&stSum);
        }
        return stSum;
    }

    // The adds nFrom to nTo - 1 of nAdds to a file whose identifier the server makes, each identifier
    // read back from the record the add leaves, as a program reads it. The first step begins the
    // transaction and takes the record, the last one gives it back and commits; between steps the
    // record stays with the program.
    STSum stAdd(int nFrom, int nTo, int nAdds, bool bTransaction) {
        STSum stSum;
        INAError*& rpi = m_clPlugin.rpiError();
        INADriver* piDriver = m_clPlugin.piDriver();
        if (nFrom == 0) {
            if (bTransaction)
                m_clPlugin.Check(piDriver->bTransactionBegin(m_piHost, L"", rpi), "bTransactionBegin");
            m_clPlugin.Check(m_piTable->bGetRecord(&m_clContext, &m_pclRecord, rpi), "bGetRecord");
        }
        const std::vector<tavrin::CRuntimeItemDescription*>& tab = m_stFile.tabItems;
        for (int i = nFrom; i < nTo; ++i) {
            const STAdded st = stAdded(i);
            m_pclRecord->vSetItemValue(tab[1], st.sNom.c_str(), st.sNom.size() + 1, 0);
            m_pclRecord->vSetItemValue(tab[2], st.sVille.c_str(), st.sVille.size() + 1, 0);
            m_pclRecord->vSetItemValue(tab[3], &st.nQte, sizeof st.nQte, 0);
            m_clPrix.SetType(VG_PSTRA, 0);
            m_clPrix->SetValue(st.pszPrix, std::strlen(st.pszPrix));
            m_pclRecord->vSetItemValue(tab[4], &m_clPrix, 0);
            m_pclRecord->vSetItemValue(tab[5], st.pszJour, 9, 0);
            m_clPlugin.Check(m_piTable->bSetRecord(&m_clContext, m_pclRecord, rpi), "bSetRecord");
            m_clPlugin.Check(m_piTable->bQAjoute(&m_clContext, 0, knNoLock, rpi), "bQAjoute");
            m_clPlugin.Check(m_piTable->bGetRecord(&m_clContext, &m_pclRecord, rpi), "bGetRecord");
            int64_t nId = 0;
            std::memcpy(&nId, m_pclRecord->vpbyGetItemValue(tab[0], 0), sizeof nId);
            ++stSum.nRows;
            stSum.nIds += nId;
        }
        if (nTo == nAdds) {
            m_clPlugin.Check(m_piTable->bSetRecord(&m_clContext, m_pclRecord, rpi), "bSetRecord");
            m_pclRecord = nullptr;
            if (bTransaction)
                m_clPlugin.Check(piDriver->bTransactionCommit(m_piHost, L"", rpi), "bTransactionCommit");
        }
        return stSum;
    }

private:
    void ReadRecord(STSum* pstSum) {
        INAError*& rpi = m_clPlugin.rpiError();
        CNAKQRecord* pclRecord = nullptr;
        m_clPlugin.Check(m_piTable->bGetRecord(&m_clContext, &pclRecord, rpi), "bGetRecord");
        const std::vector<tavrin::CRuntimeItemDescription*>& tab = m_stFile.tabItems;
        int64_t nId = 0;
        int32_t nQte = 0;
        std::memcpy(&nId, pclRecord->vpbyGetItemValue(tab[0], 0), sizeof nId);
        const auto* pszNom = reinterpret_cast<const char*>(pclRecord->vpbyGetItemValue(tab[1], 0));
        const auto* pszVille = reinterpret_cast<const char*>(pclRecord->vpbyGetItemValue(tab[2], 0));
        const bool bQteNull = !pclRecord->vbItemValueDefined(tab[3], 0);
        if (!bQteNull) std::memcpy(&nQte, pclRecord->vpbyGetItemValue(tab[3], 0), sizeof nQte);
        const unsigned char* pbyPrix = pclRecord->vpbyGetItemValue(tab[4], 0);
        const auto* pszJour = reinterpret_cast<const char*>(pclRecord->vpbyGetItemValue(tab[5], 0));
        ++pstSum->nRows;
        pstSum->nIds += nId;
        pstSum->nQuantities += nQte;
        pstSum->nNulls += bQteNull;
        pstSum->nTextBytes += static_cast<int64_t>(strnlen(pszNom, 31) + strnlen(pszVille, 31));
        pstSum->nDates += std::atoi(pszJour + 6);
        KeepValue(pbyPrix);
        m_clPlugin.Check(m_piTable->bSetRecord(&m_clContext, pclRecord, rpi), "bSetRecord");
    }

    CPlugin& m_clPlugin;
    tavrin::CConnectionDescription* m_piHost;
    STFile m_stFile;
    INATable* m_piTable = nullptr;
    tavrin::CContext m_clContext{1, 1};
    bool m_bOpen = false;
    CAny m_clPrix;
    CNAKQRecord* m_pclRecord = nullptr;  // the record taken between the steps of the adds
};

// A connection of the SQL driver, opened once for the runs.
class CSQLConnection {
public:
    CSQLConnection(CPlugin& clPlugin, tavrin::CConnectionDescription* piHost) : m_clPlugin(clPlugin) {
        clPlugin.Check(clPlugin.piSQL()->bOpenConnection(&m_nConnection, piHost, clPlugin.rpiError()),
                       "bOpenConnection (SQL)");
    }
    ~CSQLConnection() { m_clPlugin.piSQL()->bCloseConnection(m_nConnection, m_clPlugin.rpiError()); }
    CSQLConnection(const CSQLConnection&) = delete;
    CSQLConnection& operator=(const CSQLConnection&) = delete;

    // The runtime's loop over a statement's rows, each row taken as one text. bInterrupt: after the
    // first row another statement runs on the same connection, so that the rest of the rows is read
    // into memory before it is sent.
    STSum stRows(const std::string& sSQL, bool bInterrupt = false) {
        STSum stSum;
        INADriverSQL* piSQL = m_clPlugin.piSQL();
        INAError*& rpi = m_clPlugin.rpiError();
        int nStatement = 0;
        const std::wstring sWideSQL = sWide(sSQL.c_str());
        m_clPlugin.Check(piSQL->bExecute(&nStatement, m_nConnection, sWideSQL.c_str(), nullptr, 0, rpi), "bExecute");
        CAny clLigne;
        while (piSQL->bFetch(m_nConnection, nStatement, 0, rpi)) {
            if (bInterrupt && stSum.nRows == 1) {
                int nOther = 0;
                m_clPlugin.Check(piSQL->bExecute(&nOther, m_nConnection, kpszOtherCommand, nullptr, 0, rpi),
                                 "bExecute (another statement)");
                piSQL->bFreeStmt(m_nConnection, nOther, 0, rpi);
            }
            m_clPlugin.Check(piSQL->bGetRow(&clLigne, m_nConnection, nStatement, L"\t", 0, 0, rpi), "bGetRow");
            const wchar_t* psz = nullptr;
            if (clLigne->nGetPCWSTR(&psz) == VG_OK && psz != nullptr)
                stSum.nTextBytes += static_cast<int64_t>(std::wcslen(psz));
            ++stSum.nRows;
        }
        piSQL->bFreeStmt(m_nConnection, nStatement, 0, rpi);
        return stSum;
    }

private:
    CPlugin& m_clPlugin;
    int m_nConnection = 0;
};

// --- The table ------------------------------------------------------------------------------------

int64_t nCount(PGconn* pst, const char* pszTable) {
    PGresult* pstResult =
        PQexec(pst, (std::string("SELECT count(*) FROM \"") + pszTable + "\"").c_str());
    const int64_t n =
        PQresultStatus(pstResult) == PGRES_TUPLES_OK ? std::strtoll(PQgetvalue(pstResult, 0, 0), nullptr, 10) : -1;
    PQclear(pstResult);
    return n;
}

// Whether the column of a table of the current schema has a default (a bigserial's sequence); false
// without the column.
bool bHasDefault(PGconn* pst, const char* pszTable, const char* pszColumn) {
    PGresult* pstResult =
        PQexec(pst, (std::string("SELECT column_default IS NOT NULL FROM information_schema.columns "
                                 "WHERE table_schema = current_schema() AND table_name = '") +
                     pszTable + "' AND column_name = '" + pszColumn + "'")
                        .c_str());
    const bool b = PQresultStatus(pstResult) == PGRES_TUPLES_OK && PQntuples(pstResult) == 1 &&
                   std::strcmp(PQgetvalue(pstResult, 0, 0), "t") == 0;
    PQclear(pstResult);
    return b;
}

// Whether a table of the current schema has an index (a key made one).
bool bHasIndex(PGconn* pst, const char* pszTable) {
    PGresult* pstResult = PQexec(
        pst,
        (std::string("SELECT count(*) FROM pg_index WHERE indrelid = to_regclass('\"") + pszTable + "\"')")
            .c_str());
    const bool b = PQresultStatus(pstResult) == PGRES_TUPLES_OK && PQntuples(pstResult) == 1 &&
                   std::strcmp(PQgetvalue(pstResult, 0, 0), "0") != 0;
    PQclear(pstResult);
    return b;
}

// A table of nRows rows made by the driver from the file's description (bKey false: a file without
// key, so a table without key or index) and filled by one INSERT ... SELECT.
void MakeReadTable(CPlugin& clPlugin, PGconn* pst, const char* pszTable, bool bKey, int64_t nRows) {
    if (nCount(pst, pszTable) == nRows && bHasIndex(pst, pszTable) == bKey) return;
    std::printf("making %s: %" PRId64 " rows\n", pszTable, nRows);
    std::fflush(stdout);
    const std::string sTable = std::string("\"") + pszTable + "\"";
    PQclear(PQexec(pst, ("DROP TABLE IF EXISTS " + sTable).c_str()));
    {
        tavrin::CConnectionDescription* piHost = piNewConnection("bench-create", -2, nullptr);
        CTableRun clTable(clPlugin, piHost, sWide(pszTable).c_str(), false, bKey);
        clTable.Create();
        piHost->nExternalRelease();
    }
    if (bHasIndex(pst, pszTable) != bKey) {
        std::fprintf(stderr, "%s: the driver made the table %s\n", pszTable,
                     bKey ? "without index" : "with an index");
        std::exit(1);
    }
    // Every 97th quantity is NULL; prices and quantities run negative too; the names carry accents.
    PQclear(pstExec(pst, "INSERT INTO " + sTable +
                             " SELECT g, 'Client n\xc2\xb0' || g, "
                             "(ARRAY['Paris','Lyon','Marseille','Toulouse','Nantes','Orl\xc3\xa9"
                             "ans'])[g % 6 + 1], "
                             "CASE WHEN g % 97 = 0 THEN NULL ELSE g % 2000 - 1000 END, "
                             "((g % 2000001) - 1000000) / 100.0, date '1990-01-01' + (g % 15000)::int "
                             "FROM generate_series(1, " +
                             std::to_string(nRows) + ") AS g"));
    PQclear(pstExec(pst, "VACUUM ANALYZE " + sTable));
}

// The SELECT the driver last sent on another session that reads the whole table without key: the
// libpq side sends the same text, whichever columns a build of the driver reads a row's place with.
std::string sDriverSelect(PGconn* pst, const char* pszTable) {
    const std::string sTable = std::string("\"") + pszTable + "\"";
    const char* apsz[] = {sTable.c_str()};
    PGresult* pstResult =
        PQexecParams(pst,
                     "SELECT query FROM pg_stat_activity WHERE datname = current_database() AND "
                     "pid <> pg_backend_pid() AND query LIKE 'SELECT \"id\",%' AND strpos(query, $1) > 0 "
                     "ORDER BY query_start DESC LIMIT 1",
                     1, nullptr, apsz, nullptr, nullptr, 0);
    std::string s;
    if (PQresultStatus(pstResult) == PGRES_TUPLES_OK && PQntuples(pstResult) == 1)
        s = PQgetvalue(pstResult, 0, 0);
    PQclear(pstResult);
    if (s.empty()) {
        std::fprintf(stderr, "the driver's SELECT of %s was not found among the server's sessions\n",
                     pszTable);
        std::exit(1);
    }
    return s;
}

// pgn_bench and pgn_bench_nokey of nRows rows and an empty pgn_bench_add, all made by the driver from
// the description.
void PrepareTables(CPlugin& clPlugin, PGconn* pst, int64_t nRows) {
    MakeReadTable(clPlugin, pst, "pgn_bench", true, nRows);
    MakeReadTable(clPlugin, pst, "pgn_bench_nokey", false, nRows);
    if (!bHasDefault(pst, "pgn_bench_add", "id")) {
        PQclear(PQexec(pst, "DROP TABLE IF EXISTS \"pgn_bench_add\""));
        tavrin::CConnectionDescription* piHost = piNewConnection("bench-create", -2, nullptr);
        CTableRun clTable(clPlugin, piHost, L"pgn_bench_add", true);
        clTable.Create();
        piHost->nExternalRelease();
    }
    // The libpq side's table, made again at every start: the driver's columns, key and indexes, and a
    // sequence of its own as the driver's bigserial has.
    const std::string sSchema = std::string("\"") + kpszLibpqSchema + "\"";
    std::string sSQL = "DROP SCHEMA IF EXISTS ";
    sSQL += sSchema;
    sSQL += " CASCADE; CREATE SCHEMA ";
    sSQL += sSchema;
    sSQL += "; CREATE TABLE ";
    sSQL += sSchema;
    sSQL +=
        ".\"pgn_bench_add\" (LIKE \"pgn_bench_add\" INCLUDING ALL EXCLUDING DEFAULTS); "
        "CREATE SEQUENCE ";
    sSQL += sSchema;
    sSQL += ".\"pgn_bench_add_id_seq\" OWNED BY ";
    sSQL += sSchema;
    sSQL += ".\"pgn_bench_add\".\"id\"; ALTER TABLE ";
    sSQL += sSchema;
    sSQL += ".\"pgn_bench_add\" ALTER \"id\" SET DEFAULT nextval('";
    sSQL += sSchema;
    sSQL += ".\"pgn_bench_add_id_seq\"')";
    PQclear(pstExec(pst, sSQL));
}

// --- Report ---------------------------------------------------------------------------------------

// One line of the report. The plug-in's file is opened before each run and closed after it, outside
// the measure, as are the preparations of the libpq side.
struct STLine {
    std::string sName;
    std::string sWindow;
    int64_t nUnits;  // rows read or verbs run, for the per-unit figures
    CTableRun* pclTable;
    // The plug-in's side, given the line's table (null for work on the SQL connection alone).
    std::function<STSum(CTableRun*)> fnPlugin;
    std::function<STSum()> fnLibpq;
    std::function<void()> fnBefore;
    // Only the row counts compare (the rows' texts differ in form between the two sides).
    bool bRowsOnly = false;
    // Work run in turns (the adds), in place of fnPlugin and fnLibpq: the units nFrom to nTo - 1.
    std::function<STSum(CTableRun&, int nFrom, int nTo)> fnPluginSteps = nullptr;
    std::function<STSum(int nFrom, int nTo)> fnLibpqSteps = nullptr;
    // Run once before the line's runs, outside the measures.
    std::function<void()> fnPrepare = nullptr;
};

// The units of one turn of a line run in turns.
constexpr int knTurn = 100;

bool g_bSameValues = true;

// One step of a side measured and added to the side's run. The peak memory is the highest of the
// steps', each started again from the current size.
void Measure(const std::function<STSum()>& fn, STRun* pstRun, STSum* pstSum) {
    ResetPeakMemory();
    const double dWall = dNow();
    const double dCPUStart = dCPU();
    *pstSum += fn();
    pstRun->dCPU += dCPU() - dCPUStart;
    pstRun->dWall += dNow() - dWall;
    pstRun->dPeakMiB = std::max(pstRun->dPeakMiB, dPeakMemoryMiB());
}

void PrintSum(const char* pszSide, const STSum& st) {
    std::printf("    %-8s %" PRId64 " rows, ids %" PRId64 ", quantities %" PRId64 ", NULLs %" PRId64
                ", characters %" PRId64 ", days %" PRId64 "\n",
                pszSide, st.nRows, st.nIds, st.nQuantities, st.nNulls, st.nTextBytes, st.nDates);
}

// Run i of a line, each side whole, one after the other. The side that runs first meets the server
// and the caches as the other side left them; each side takes the first turn in every other run so
// that neither carries it alone.
void RunWhole(const STLine& stLine, int i, STRun* pstPlugin, STRun* pstLibpq, STSum* pstSumPlugin,
              STSum* pstSumLibpq) {
    const auto RunPlugin = [&] {
        if (stLine.fnBefore) stLine.fnBefore();
        CTableRun* pclTable = stLine.pclTable;
        if (pclTable != nullptr) pclTable->Open();
        Measure([&] { return stLine.fnPlugin(pclTable); }, pstPlugin, pstSumPlugin);
        if (pclTable != nullptr) pclTable->Close();
    };
    const auto RunLibpq = [&] {
        if (stLine.fnBefore) stLine.fnBefore();
        Measure(stLine.fnLibpq, pstLibpq, pstSumLibpq);
    };
    if (i % 2 == 0) {
        RunPlugin();
        RunLibpq();
    } else {
        RunLibpq();
        RunPlugin();
    }
}

// Run i of a line in turns of knTurn units, the two sides alternating and taking the first turn of
// every other turn, so that both meet the same conditions of the machine however these change during
// the run; each side's times are the sums of its turns'.
void RunInTurns(const STLine& stLine, int i, STRun* pstPlugin, STRun* pstLibpq, STSum* pstSumPlugin,
                STSum* pstSumLibpq) {
    if (stLine.fnBefore) stLine.fnBefore();
    CTableRun& rclTable = *stLine.pclTable;
    rclTable.Open();
    const int nUnits = static_cast<int>(stLine.nUnits);
    for (int nFrom = 0, nTurn = i; nFrom < nUnits; nFrom += knTurn, ++nTurn) {
        const int nTo = std::min(nUnits, nFrom + knTurn);
        const auto RunPlugin = [&] {
            Measure([&] { return stLine.fnPluginSteps(rclTable, nFrom, nTo); }, pstPlugin, pstSumPlugin);
        };
        const auto RunLibpq = [&] {
            Measure([&] { return stLine.fnLibpqSteps(nFrom, nTo); }, pstLibpq, pstSumLibpq);
        };
        if (nTurn % 2 == 0) {
            RunPlugin();
            RunLibpq();
        } else {
            RunLibpq();
            RunPlugin();
        }
    }
    rclTable.Close();
}

void RunLine(const STLine& stLine, int nRepeat) {
    std::vector<double> tabPlugin, tabLibpq, tabRatio, tabCPU, tabCPULibpq, tabPeak, tabPeakLibpq;
    for (int i = 0; i < nRepeat; ++i) {
        STSum stPlugin, stLibpq;
        STRun stA, stB;
        if (stLine.fnPluginSteps)
            RunInTurns(stLine, i, &stA, &stB, &stPlugin, &stLibpq);
        else
            RunWhole(stLine, i, &stA, &stB, &stPlugin, &stLibpq);
        const bool bSame = stLine.bRowsOnly ? stPlugin.nRows == stLibpq.nRows : stPlugin == stLibpq;
        if (!bSame) {
            g_bSameValues = false;
            std::printf("  %s %s: the two sides read different values\n", stLine.sName.c_str(),
                        stLine.sWindow.c_str());
            PrintSum("plug-in", stPlugin);
            PrintSum("libpq", stLibpq);
        }
        tabPlugin.push_back(stA.dWall);
        tabLibpq.push_back(stB.dWall);
        tabRatio.push_back(stB.dWall > 0 ? stA.dWall / stB.dWall : 0);
        tabCPU.push_back(stA.dCPU);
        tabCPULibpq.push_back(stB.dCPU);
        tabPeak.push_back(stA.dPeakMiB);
        tabPeakLibpq.push_back(stB.dPeakMiB);
    }
    const double dUnits = static_cast<double>(std::max<int64_t>(stLine.nUnits, 1));
    std::printf("%-40s %-25s %8.3f %8.3f %6.2f %8.2f %8.2f %8.1f %8.1f\n", stLine.sName.c_str(),
                stLine.sWindow.c_str(), dMedian(tabPlugin), dMedian(tabLibpq), dMedian(tabRatio),
                dMedian(tabCPU) * 1e6 / dUnits, dMedian(tabCPULibpq) * 1e6 / dUnits, dMedian(tabPeak),
                dMedian(tabPeakLibpq));
    std::fflush(stdout);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: record_verbs_bench [--rows N] [--repeat N] [--seeks N] [--adds N] [--only TEXT]... "
                 "[--plugin PATH] [--cpus CLIENT,SERVER]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    STOptions stOptions;
    for (int i = 1; i < argc; ++i) {
        const bool bValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--rows") == 0 && bValue)
            stOptions.nRows = std::atoll(argv[++i]);
        else if (std::strcmp(argv[i], "--repeat") == 0 && bValue)
            stOptions.nRepeat = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--seeks") == 0 && bValue)
            stOptions.nSeeks = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--adds") == 0 && bValue)
            stOptions.nAdds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--only") == 0 && bValue)
            stOptions.tabOnly.emplace_back(argv[++i]);
        else if (std::strcmp(argv[i], "--plugin") == 0 && bValue)
            stOptions.sPlugin = argv[++i];
        else if (std::strcmp(argv[i], "--cpus") == 0 && bValue &&
                 std::sscanf(argv[i + 1], "%d,%d", &stOptions.nClientCPU, &stOptions.nServerCPU) == 2 &&
                 stOptions.nClientCPU >= 0 && stOptions.nServerCPU >= 0 &&
                 stOptions.nClientCPU < CPU_SETSIZE && stOptions.nServerCPU < CPU_SETSIZE)
            ++i;
        else
            return Usage();
    }
    if (stOptions.nRows < 1 || stOptions.nRepeat < 1 || stOptions.nSeeks < 0 || stOptions.nAdds < 0)
        return Usage();
    if (std::getenv("PGHOST") == nullptr) {
        std::printf("record_verbs_bench: no server settings (PGHOST ...): source scripts/pgcluster.sh first\n");
        return 0;
    }
    PGconn* pstConn = PQconnectdb("");
    if (PQstatus(pstConn) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s", PQerrorMessage(pstConn));
        return 1;
    }
    if (stOptions.nClientCPU >= 0 && !bPinProcesses(pstConn, stOptions.nClientCPU, stOptions.nServerCPU))
        return 1;
    PQclear(pstExec(pstConn, "SET client_min_messages = warning"));
    // The libpq side's adds run on a connection of their own, which finds that side's table first.
    PGconn* pstAddConn = PQconnectdb("");
    if (PQstatus(pstAddConn) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s", PQerrorMessage(pstAddConn));
        return 1;
    }
    CPlugin clPlugin;
    if (!clPlugin.bStart(stOptions.sPlugin)) {
        std::fprintf(stderr, "the plug-in did not start\n");
        return 1;
    }
    PrepareTables(clPlugin, pstConn, stOptions.nRows);
    {
        std::string sSQL = "SET search_path = \"";
        sSQL += kpszLibpqSchema;
        sSQL += "\"";
        PQclear(pstExec(pstAddConn, sSQL));
    }

    const std::vector<int64_t> tabKeys = tabSeekKeys(stOptions.nSeeks, stOptions.nRows);
    const std::string sDirectSQL = std::string(kpszSelect) + " ORDER BY \"id\"";
    std::string sNokeySQL;

    // One connection per window rule: the runtime's cache size left unset, or the option in the
    // extended information.
    tavrin::CConnectionDescription* piDefault = piNewConnection("bench-default", -2, nullptr);
    tavrin::CConnectionDescription* pi100 = piNewConnection("bench-100", -2, L"ZT Cache Size=100");
    tavrin::CConnectionDescription* pi1000 = piNewConnection("bench-1000", -2, L"ZT Cache Size=1000");
    tavrin::CConnectionDescription* piSQL = piNewConnection("bench-sql", -2, nullptr);
    tavrin::CConnectionDescription* piNokey = piNewConnection("bench-nokey", -2, nullptr);
    {
        CTableRun clDefault(clPlugin, piDefault, L"pgn_bench");
        CTableRun cl100(clPlugin, pi100, L"pgn_bench");
        CTableRun cl1000(clPlugin, pi1000, L"pgn_bench");
        CTableRun clAdd(clPlugin, pi100, L"pgn_bench_add", true);
        CTableRun clNokey(clPlugin, piNokey, L"pgn_bench_nokey", false, false);
        CSQLConnection clSQL(clPlugin, piSQL);

        std::vector<STLine> tabLines;
        struct STBrowse {
            const char* pszName;
            const char* pszWindow;
            CTableRun* pclTable;
            int64_t nWindow;
            bool bForward;
        };
        const STBrowse astBrowse[] = {
            {"read forward", "ZT Cache Size=100", &cl100, 100, true},
            {"read forward", "ZT Cache Size=1000", &cl1000, 1000, true},
            {"read backward", "ZT Cache Size=100", &cl100, 100, false},
            {"read backward", "ZT Cache Size=1000", &cl1000, 1000, false},
            {"read forward", "none: ~1 MiB per window", &clDefault, 0, true},
        };
        for (const STBrowse& st : astBrowse)
            tabLines.push_back({st.pszName, st.pszWindow, stOptions.nRows, st.pclTable,
                                [st](CTableRun* pcl) { return pcl->stBrowse(st.bForward); },
                                [pstConn, st] { return stReadLibpq(pstConn, st.nWindow, st.bForward); }, nullptr});
        // The table without key, read without item: its SELECT, which names each row's place, is the
        // one the driver sent for a first read before the runs.
        {
            STLine st{"read forward, table without key",
                      "none: whole result",
                      stOptions.nRows,
                      &clNokey,
                      [](CTableRun* pcl) { return pcl->stBrowse(true, L""); },
                      [pstConn, &sNokeySQL] { return stReadKeylessLibpq(pstConn, sNokeySQL); },
                      nullptr};
            st.fnPrepare = [&clNokey, &sNokeySQL, pstConn] {
                clNokey.Open();
                clNokey.ReadFirst();
                clNokey.Close();
                sNokeySQL = sDriverSelect(pstConn, "pgn_bench_nokey");
                std::string sShown;
                for (const char c : sNokeySQL)
                    sShown += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
                std::printf("  the driver's SELECT of the table without key: %s\n", sShown.c_str());
            };
            tabLines.push_back(st);
        }
        for (const bool bPrepared : {false, true})
            tabLines.push_back({std::string("seeks on the key, libpq ") + (bPrepared ? "prepared" : "literal"),
                                "ZT Cache Size=100", stOptions.nSeeks, &cl100,
                                [&tabKeys](CTableRun* pcl) { return pcl->stSeek(tabKeys); },
                                [pstConn, &tabKeys, bPrepared] { return stSeekLibpq(pstConn, tabKeys, bPrepared); },
                                nullptr});
        const int nAdds = stOptions.nAdds;
        const auto AddLine = [&](bool bTransaction, bool bPrepared, bool bArbiter) {
            STLine st{};
            st.sName = bTransaction ? "adds in a transaction" : "adds in autocommit";
            st.sName += bArbiter ? ", libpq same text" : (bPrepared ? ", libpq prepared" : ", libpq literal");
            st.sWindow = "-";
            st.nUnits = nAdds;
            st.pclTable = &clAdd;
            st.fnBefore = [pstConn] { TruncateAdded(pstConn); };
            st.fnPluginSteps = [nAdds, bTransaction](CTableRun& cl, int nFrom, int nTo) {
                return cl.stAdd(nFrom, nTo, nAdds, bTransaction);
            };
            st.fnLibpqSteps = [pstAddConn, nAdds, bPrepared, bTransaction, bArbiter](int nFrom, int nTo) {
                return stAddLibpq(pstAddConn, nFrom, nTo, nAdds, bPrepared, bTransaction, bArbiter);
            };
            tabLines.push_back(st);
        };
        for (const bool bTransaction : {true, false})
            for (const bool bPrepared : {false, true}) AddLine(bTransaction, bPrepared, false);
        AddLine(true, false, true);
        tabLines.push_back({"direct SQL, bFetch / bGetRow", "whole SELECT", stOptions.nRows, nullptr,
                            [&clSQL, &sDirectSQL](CTableRun*) { return clSQL.stRows(sDirectSQL); },
                            [pstConn, &sDirectSQL] { return stDirectLibpq(pstConn, sDirectSQL); }, nullptr, true});
        tabLines.push_back({"direct SQL interrupted, rows kept aside", "whole SELECT", stOptions.nRows, nullptr,
                            [&clSQL, &sDirectSQL](CTableRun*) { return clSQL.stRows(sDirectSQL, true); },
                            [pstConn, &sDirectSQL] { return stDirectLibpq(pstConn, sDirectSQL, true); }, nullptr,
                            true});

        std::printf("\n%" PRId64 " rows, %d seeks, %d adds; median of %d runs. Times in seconds; client CPU in "
                    "microseconds per row or verb; peak resident memory in MiB\n",
                    stOptions.nRows, stOptions.nSeeks, stOptions.nAdds, stOptions.nRepeat);
        if (stOptions.nClientCPU >= 0)
            std::printf("client on processor %d, server on processor %d\n", stOptions.nClientCPU,
                        stOptions.nServerCPU);
        std::printf("%-40s %-25s %8s %8s %6s %8s %8s %8s %8s\n", "work", "window", "plug-in", "libpq", "ratio",
                    "CPU p-in", "CPU lpq", "RSS p-in", "RSS lpq");
        for (const STLine& st : tabLines) {
            const std::string sName = st.sName + " " + st.sWindow;
            if (!stOptions.tabOnly.empty() &&
                std::none_of(stOptions.tabOnly.begin(), stOptions.tabOnly.end(),
                             [&sName](const std::string& s) { return sName.find(s) != std::string::npos; }))
                continue;
            if (st.fnPrepare) st.fnPrepare();
            RunLine(st, stOptions.nRepeat);
        }
    }

    for (tavrin::CConnectionDescription* pi : {piDefault, pi100, pi1000, piSQL, piNokey})
        pi->nExternalRelease();
    clPlugin.Stop();
    PQfinish(pstAddConn);
    PQfinish(pstConn);
    if (!g_bSameValues) {
        std::printf("record_verbs_bench: the plug-in and libpq read different values\n");
        return 1;
    }
    return 0;
}
