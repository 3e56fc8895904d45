// SHA-256 and SHA-512 throughput on 1 MiB, then the same digest done by the system's command-line
// tools (sha256sum/sha512sum, and openssl dgst when it is installed) on a 1 MiB temporary file.
//
// A tool's run includes starting a process, which costs more than digesting 1 MiB and varies from
// run to run. Each tool is therefore timed on the file once and on the same file named 64 times in
// one command line; the difference divided by 63 is its time for digesting 1 MiB. Both the ratio
// against one whole run and the ratio against the digesting alone are printed.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "utilities/sha.h"

// Hashes one shared pseudo-random buffer with CSHA, first under Google Benchmark and then in
// direct comparison with external programs. After the registered benchmarks finish, main writes
// that buffer to a temporary file, and Compare starts each tool on it through bLance. A second
// temporary file receives a tool's output, so its digest can be checked against the one Digest
// computes in memory. Both files must exist until the last Compare call returns, because the tools
// open them by name.
extern char** environ;

namespace {

constexpr size_t MIB = 1024 * 1024;

const std::vector<unsigned char>& Donnees() {
    // Built on the first call and then shared by reference. The fixed seed gives the same bytes in
    // each run, so timings and digests can be compared between runs.
    static const std::vector<unsigned char> s_aby = [] {
        std::vector<unsigned char> aby(MIB);
        std::mt19937 gen(1234);
        for (auto& c : aby) c = static_cast<unsigned char>(gen());
        return aby;
    }();
    return s_aby;
}

std::string Digest(CSHA::eSHA_METHOD e, const std::vector<unsigned char>& aby) {
    CSHA cl(e);
    cl.AddData(aby.data(), static_cast<unsigned>(aby.size()));
    // 64 bytes hold the longer of the two digests used here, SHA-512; SHA-256 fills only the first
    // 32.
    unsigned char abyDigest[64];
    cl.FinalDigest(abyDigest);
    std::string s;
    char sz[3];
    for (uint32_t i = 0; i < cl.dwGetDigestSize(); ++i) {
        // Two lower-case digits per byte, zero-padded, so a byte of 7 becomes "07". Compare
        // searches for this exact text in the tools' output, so the case and padding matter.
        std::snprintf(sz, sizeof(sz), "%02x", abyDigest[i]);
        s += sz;
    }
    return s;
}

void BM_Sha(benchmark::State& state, CSHA::eSHA_METHOD e) {
    const auto& aby = Donnees();
    unsigned char abyDigest[64];
    for (auto _ : state) {
        // A new object per iteration makes each pass a complete, independent digest; its
        // construction is part of the measured time.
        CSHA cl(e);
        cl.AddData(aby.data(), static_cast<unsigned>(aby.size()));
        cl.FinalDigest(abyDigest);
        benchmark::DoNotOptimize(abyDigest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(aby.size()));
}
BENCHMARK_CAPTURE(BM_Sha, SHA256_1MiB, CSHA::SHA_256)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Sha, SHA512_1MiB, CSHA::SHA_512)->Unit(benchmark::kMicrosecond);

using Clock = std::chrono::steady_clock;

// Best of several timings, in seconds: the least disturbed run.
template <class F>
double Meilleur(int nEssais, F f) {
    // Starts above any realistic duration so that the first run replaces it; with nEssais at 0
    // this value would be returned unchanged.
    double dMeilleur = 1e9;
    for (int i = 0; i < nEssais; ++i) {
        const auto t0 = Clock::now();
        f();
        dMeilleur = std::min(dMeilleur, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return dMeilleur;
}

bool bEnChemin(const char* pszProgramme) {
    const char* pszPath = std::getenv("PATH");
    std::string sPath = pszPath != nullptr ? pszPath : "/usr/bin:/bin";
    size_t nDebut = 0;
    // The bound is inclusive and nFin is capped at the length, so the last entry, which has no
    // colon after it, is still tried. For "/a:/b" (length 5), nFin is 2, then 5; nDebut becomes 6
    // and the loop ends.
    while (nDebut <= sPath.size()) {
        const size_t nFin = std::min(sPath.find(':', nDebut), sPath.size());
        const std::string sCandidat = sPath.substr(nDebut, nFin - nDebut) + "/" + pszProgramme;
        if (access(sCandidat.c_str(), X_OK) == 0) return true;
        nDebut = nFin + 1;
    }
    return false;
}

// Runs a program with its output sent to a file (or /dev/null); true when it exits with 0.
bool bLance(const std::vector<std::string>& asArgs, const char* pszSortie) {
    posix_spawn_file_actions_t st;
    posix_spawn_file_actions_init(&st);
    posix_spawn_file_actions_addopen(&st, STDOUT_FILENO, pszSortie, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> apsz;
    // The array only borrows the strings' buffers, so asArgs must stay unchanged until the spawn
    // call returns. The null pointer added next marks the end of the arguments.
    for (const auto& s : asArgs) apsz.push_back(const_cast<char*>(s.c_str()));
    apsz.push_back(nullptr);
    pid_t nPid = 0;
    const int nErr = posix_spawnp(&nPid, apsz[0], &st, nullptr, apsz.data(), environ);
    posix_spawn_file_actions_destroy(&st);
    // posix_spawnp returns an error number instead of setting errno. In that case there is no
    // child to wait for.
    if (nErr != 0) return false;
    int nStatus = 0;
    // Waiting here makes the caller's timing cover the child's whole life and leaves no zombie
    // between repeated runs.
    if (waitpid(nPid, &nStatus, 0) != nPid) return false;
    return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

// Returns an empty string when the file can't be opened, which Compare then reports as a differing
// digest.
std::string LitFichier(const std::string& sNom) {
    std::string s;
    if (FILE* pf = std::fopen(sNom.c_str(), "rb")) {
        char sz[512];
        size_t n;
        while ((n = std::fread(sz, 1, sizeof(sz), pf)) > 0) s.append(sz, n);
        std::fclose(pf);
    }
    return s;
}

// pszNom is only the printed label; asArgs[0] is the program that is looked up and started.
struct STOutil {
    const char* pszNom;
    std::vector<std::string> asArgs;  // the file name is appended
};

void Compare(const char* pszAlgo, CSHA::eSHA_METHOD e, const std::vector<STOutil>& aOutils,
             const std::string& sFichier, const std::string& sSortie) {
    const auto& aby = Donnees();
    const std::string sNotre = Digest(e, aby);
    constexpr int nTours = 20;
    // Each of the 5 timings covers 20 digests, which dilutes clock overhead; dividing by 20 gives
    // seconds per digest. Digest also formats the hex text, so that small cost is included.
    const double dNotre = Meilleur(5,
                                   [&] {
                                       for (int i = 0; i < nTours; ++i)
                                           benchmark::DoNotOptimize(Digest(e, aby));
                                   }) /
                          nTours;
    // The buffer is exactly 1 MiB, so the reciprocal of the seconds is directly MiB/s: 0.004 s
    // gives 250.
    std::printf("\n%s on 1 MiB: pgnative CSHA %.3f ms (%.0f MiB/s)\n", pszAlgo, dNotre * 1e3, 1.0 / dNotre);

    constexpr int nCopies = 64;
    for (const STOutil& stOutil : aOutils) {
        if (!bEnChemin(stOutil.asArgs[0].c_str())) {
            std::printf("  %-22s not installed\n", stOutil.pszNom);
            continue;
        }
        auto asUne = stOutil.asArgs;
        asUne.push_back(sFichier);
        auto asPlusieurs = stOutil.asArgs;
        for (int i = 0; i < nCopies; ++i) asPlusieurs.push_back(sFichier);
        // This untimed run captures the output for the check below. bLance truncates the file on
        // opening, so a digest left by the previous tool can't be matched by mistake.
        if (!bLance(asUne, sSortie.c_str())) {
            std::printf("  %-22s failed to run\n", stOutil.pszNom);
            continue;
        }
        // A substring search, because the tools print the file name around the digest in different
        // layouts.
        const bool bMeme = LitFichier(sSortie).find(sNotre) != std::string::npos;
        const double dUne = Meilleur(15, [&] { bLance(asUne, "/dev/null"); });
        const double dPlusieurs = Meilleur(5, [&] { bLance(asPlusieurs, "/dev/null"); });
        // With 3 ms for one file and 66 ms for 64, the start-up cost cancels out and (66 - 3) / 63
        // leaves 1 ms per MiB. The floor of one microsecond keeps the divisions below finite when
        // timing noise makes the difference zero or negative.
        const double dDigest = std::max((dPlusieurs - dUne) / (nCopies - 1), 1e-6);
        std::printf("  %-22s %.3f ms per run on the file, %.3f ms per MiB digested (%.0f MiB/s)%s\n",
                    stOutil.pszNom, dUne * 1e3, dDigest * 1e3, 1.0 / dDigest,
                    bMeme ? "" : "  DIGEST DIFFERS");
        std::printf(
            "  %-22s pgnative time / tool time: %.2fx against one whole run, %.2fx against the "
            "digesting alone\n",
            "", dNotre / dUne, dNotre / dDigest);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // mkstemp overwrites the six X characters in place, so these must be writable arrays rather
    // than pointers to literals.
    char szFichier[] = "/tmp/pgn_sha_benchXXXXXX";
    char szSortie[] = "/tmp/pgn_sha_outXXXXXX";
    const int nFichier = mkstemp(szFichier);
    const int nSortie = mkstemp(szSortie);
    if (nFichier < 0 || nSortie < 0) {
        std::perror("mkstemp");
        return 1;
    }
    const auto& aby = Donnees();
    // A short write counts as a failure too, since the tools would then digest different data from
    // CSHA.
    const bool bEcrit = write(nFichier, aby.data(), aby.size()) == static_cast<ssize_t>(aby.size());
    close(nFichier);
    close(nSortie);
    if (bEcrit) {
        Compare("SHA-256", CSHA::SHA_256,
                {{"sha256sum", {"sha256sum"}}, {"openssl dgst -sha256", {"openssl", "dgst", "-sha256"}}},
                szFichier, szSortie);
        Compare("SHA-512", CSHA::SHA_512,
                {{"sha512sum", {"sha512sum"}}, {"openssl dgst -sha512", {"openssl", "dgst", "-sha512"}}},
                szFichier, szSortie);
    } else {
        std::perror("write");
    }
    unlink(szFichier);
    unlink(szSortie);
    // Only the write decides this status; a tool that is absent, fails or disagrees is reported in
    // the printed text.
    return bEcrit ? 0 : 1;
}
