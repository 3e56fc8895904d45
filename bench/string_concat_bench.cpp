// A multi-value INSERT of 1,000, 10,000 and 100,000 rows built piece by piece with the SQL text
// builder in UTF-8 mode (wide names and values converted on the way in, numbers appended), then
// read back in wide characters; against the same text built with std::string (the same wide pieces
// converted to UTF-8 and appended) and read back into a std::wstring, in the same run.
// Prints the cost per row of each and the ratio builder / std::string: a constant cost per row
// across the sizes shows that the cost grows linearly with the text.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include <malloc.h>

#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "toolkit/code_page_conversion.h"
#include "toolkit/string_concat_aw.h"

namespace {

const wchar_t* const kEntete = L"INSERT INTO clients (id, nom, ville, montant) VALUES ";
const wchar_t* const kNoms[] = {L"Dupr\u00e9", L"L\u00e9a M\u00fcller", L"\u00c9milie", L"Fran\u00e7ois",
                                L"Zo\u00eb"};
const wchar_t* const kVilles[] = {L"Paris", L"Orl\u00e9ans", L"S\u00e3o Paulo", L"K\u00f6ln",
                                  L"\u0141\u00f3d\u017a"};

void AjouteBuilder(CTStringConcatAW& cl, const wchar_t* psz) {
    cl.Add(psz, static_cast<long>(wcslen(psz)));
}

void AjouteString(std::string& s, const wchar_t* psz) {
    const int n = static_cast<int>(wcslen(psz));
    const size_t nAvant = s.size();
    s.resize(nAvant + 4 * static_cast<size_t>(n));
    const int nOctets = WideCharToMultiByte(CP_UTF8, 0, psz, n, s.data() + nAvant, 4 * n, nullptr, nullptr);
    s.resize(nAvant + static_cast<size_t>(nOctets));
}

void AjouteNombre(std::string& s, int64_t n) {
    char sz[24];
    const auto stRes = std::to_chars(sz, sz + sizeof sz, n);
    s.append(sz, stRes.ptr);
}

void InsertBuilder(benchmark::State& state) {
    const int nLignes = static_cast<int>(state.range(0));
    size_t nCaracteres = 0;
    for (auto _ : state) {
        CTStringConcatAW cl(65001, 1252);
        AjouteBuilder(cl, kEntete);
        for (int i = 0; i < nLignes; ++i) {
            AjouteBuilder(cl, i ? L", (" : L"(");
            cl.AddNumber(i, -1);
            AjouteBuilder(cl, L", '");
            AjouteBuilder(cl, kNoms[i % 5]);
            AjouteBuilder(cl, L"', '");
            AjouteBuilder(cl, kVilles[i % 5]);
            AjouteBuilder(cl, L"', ");
            cl.AddNumber(int64_t{i} * 37 % 100000, 6);
            AjouteBuilder(cl, L")");
        }
        AjouteBuilder(cl, L";");
        const wchar_t* psz = cl.pszGetW();
        benchmark::DoNotOptimize(psz);
        nCaracteres = static_cast<size_t>(cl.m_clW.nGetLongueur());
    }
    state.counters["chars"] = static_cast<double>(nCaracteres);
    state.SetComplexityN(nLignes);
}

void InsertStdString(benchmark::State& state) {
    const int nLignes = static_cast<int>(state.range(0));
    size_t nCaracteres = 0;
    for (auto _ : state) {
        std::string s;
        AjouteString(s, kEntete);
        for (int i = 0; i < nLignes; ++i) {
            AjouteString(s, i ? L", (" : L"(");
            AjouteNombre(s, i);
            AjouteString(s, L", '");
            AjouteString(s, kNoms[i % 5]);
            AjouteString(s, L"', '");
            AjouteString(s, kVilles[i % 5]);
            AjouteString(s, L"', ");
            char sz[8];
            std::snprintf(sz, sizeof sz, "%06d", static_cast<int>(int64_t{i} * 37 % 100000));
            s += sz;
            AjouteString(s, L")");
        }
        AjouteString(s, L";");
        std::wstring sW(s.size(), L'\0');
        const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), sW.data(),
                                          static_cast<int>(sW.size()));
        sW.resize(static_cast<size_t>(n));
        benchmark::DoNotOptimize(sW.data());
        nCaracteres = sW.size();
    }
    state.counters["chars"] = static_cast<double>(nCaracteres);
    state.SetComplexityN(nLignes);
}

BENCHMARK(InsertBuilder)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(InsertStdString)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

// Cost per inserted line of each side and their ratio, after the usual report.
void PrintRatios(const pgnbench::CRatioReporter& clReporter) {
    std::printf("\nRows     builder ns/row  std::string ns/row  ratio builder/std::string\n");
    for (const char* pszLignes : {"1000", "10000", "100000"}) {
        double dBuilder = 0, dString = 0;
        if (!clReporter.bPair(std::string("InsertBuilder/") + pszLignes,
                              std::string("InsertStdString/") + pszLignes, dBuilder, dString))
            continue;
        const double nLignes = std::atof(pszLignes);
        // Times are in microseconds.
        std::printf("%-8s %14.1f  %18.1f  %8.3f\n", pszLignes, dBuilder * 1000 / nLignes,
                    dString * 1000 / nLignes, dBuilder / dString);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Both sides allocate texts of a few hundred kilobytes to a few megabytes per iteration. The C
    // library's allocator maps blocks above its (moving) threshold afresh and unmaps them when
    // freed, which makes the page faults of the first touch, not the text building, decide the
    // cost at whichever size sits at that threshold. Blocks are kept in the heap for both sides.
    mallopt(M_MMAP_THRESHOLD, 512 << 20);
    mallopt(M_TRIM_THRESHOLD, 1024 << 20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    pgnbench::CRatioReporter clReporter;
    benchmark::RunSpecifiedBenchmarks(&clReporter);
    PrintRatios(clReporter);
    benchmark::Shutdown();
    return 0;
}
