// UTF-8 to and from wchar_t and UTF-16, over 1 MiB of ASCII and of mixed text: the toolkit's
// conversions against iconv called directly (one descriptor opened beforehand) in the same run.
// Prints the ratio toolkit time / iconv time of each case at the end (below 1: the toolkit is faster).
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "toolkit/code_page_conversion.h"
#include "toolkit/unicode.h"

namespace {

// Upper bound of both texts: sMakeText ends at exactly this size, or a few bytes below it when the
// cut would fall inside a character. The toolkit calls take int lengths, so the size must fit an
// int.
constexpr size_t kTextBytes = 1 << 20;

// 1 MiB of UTF-8: printable ASCII, or French prose with accents, a little Russian, Chinese and
// emoji (1 to 4 bytes per character), cut at a character boundary.
std::string sMakeText(bool bMixed) {
    const char* pszPiece =
        bMixed ? "Le c\xC5\x93ur d\xC3\xA9j\xC3\xA0 \xC3\xA9mu, \xC2\xAB\xC3\xA0 \xC3\xA9t\xC3\xA9\xC2\xBB "
                 "\xD0\x94\xD0\xBE\xD0\xBC \xE4\xB8\xAD\xE6\x96\x87 \xE2\x82\xAC 42 \xF0\x9F\x98\x80 "
               : "SELECT id, name FROM clients WHERE city = 'Paris' ORDER BY name; ";
    // Whole pieces are appended until the target is reached, so the string can overshoot: the
    // ASCII piece has 65 bytes, and 16132 copies make 1048580, four more than wanted.
    std::string s;
    while (s.size() < kTextBytes) s += pszPiece;
    // Byte n is the first one to be cut off. While it is a continuation byte (10xxxxxx), n moves
    // back to the character's lead byte: a cut before the 0x98 of F0 9F 98 80 moves back two bytes
    // and drops the whole emoji.
    size_t n = kTextBytes;
    while ((static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
    return s;
}

// One text in three encodings. The sizes serve both as input lengths and as the results the
// conversions must reach. They differ on mixed text: U+1F600 takes 4 bytes in UTF-8, 2 units in
// UTF-16 and one wchar_t where that is 32 bits wide.
struct STTexts {
    std::string sUTF8;
    std::wstring sWide;
    std::vector<uint16_t> tabUTF16;
};

STTexts stBuildTexts(bool bMixed) {
    STTexts st;
    st.sUTF8 = sMakeText(bMixed);
    // Without an output buffer the call only answers the length needed. The input length is
    // explicit, so no terminator is counted.
    const int nWide =
        MultiByteToWideChar(CP_UTF8, 0, st.sUTF8.data(), static_cast<int>(st.sUTF8.size()), nullptr, 0);
    st.sWide.resize(static_cast<size_t>(nWide));
    MultiByteToWideChar(CP_UTF8, 0, st.sUTF8.data(), static_cast<int>(st.sUTF8.size()), st.sWide.data(),
                        nWide);
    // The conversion is offered one unit more than the text needs; pop_back then drops it, so that
    // size() counts the text alone.
    st.tabUTF16.resize(UTF8ToUTF16Len(st.sUTF8.data(), st.sUTF8.size()) + 1);
    UTF8ToUTF16(st.tabUTF16.data(), st.tabUTF16.size(), st.sUTF8.data(), st.sUTF8.size());
    st.tabUTF16.pop_back();
    return st;
}

const STTexts& stTexts(bool bMixed) {
    // Both texts are built on the first call and kept until the program ends. The benchmarks call
    // this before their timed loop, so the building is not measured.
    static const STTexts s_tab[2] = {stBuildTexts(false), stBuildTexts(true)};
    return s_tab[bMixed ? 1 : 0];
}

// iconv used the way a caller would use it directly: one descriptor, reset before each text.
class CIconv {
public:
    CIconv(const char* pszTo, const char* pszFrom) : m_cd(iconv_open(pszTo, pszFrom)) {}
    ~CIconv() {
        // iconv_open answers (iconv_t)-1 when it fails; there is then nothing to close.
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    // A copy would close the same descriptor a second time.
    CIconv(const CIconv&) = delete;
    CIconv& operator=(const CIconv&) = delete;
    bool bValid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // Answers bytes written, not characters, which is why the iconv cases expect byte counts. 0
    // stands for a failure, such as an invalid sequence or too small an output buffer.
    size_t nConvert(const void* pIn, size_t nIn, void* pOut, size_t nOut) {
        // Null buffers put the descriptor back in its initial state, so nothing of an earlier
        // conversion carries over.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // iconv takes a non-const input pointer but only reads through it. It moves the pointers
        // and lowers the counts, so it works on local copies.
        char* pszIn = static_cast<char*>(const_cast<void*>(pIn));
        char* pszOut = static_cast<char*>(pOut);
        const size_t nOutSize = nOut;
        if (iconv(m_cd, &pszIn, &nIn, &pszOut, &nOut) == static_cast<size_t>(-1)) return 0;
        // iconv leaves in nOut the room still free: 4096 bytes offered and 1096 left mean 3000
        // written.
        return nOutSize - nOut;
    }

private:
    iconv_t m_cd;
};

// Times fnConvert, which answers the units it produced (nExpected when it is right), over the bytes
// of the UTF-8 text.
template <class F>
void __Measure(benchmark::State& state, const STTexts& st, size_t nExpected, F fnConvert) {
    for (auto _ : state) {
        const size_t n = fnConvert();
        benchmark::DoNotOptimize(n);
        if (n != nExpected) state.SkipWithError("conversion failed");
    }
    // Throughput counts the UTF-8 bytes in both directions, even when the input is wide or UTF-16,
    // so the rates of all cases compare.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * st.sUTF8.size()));
}

// --- UTF-8 to wchar_t ---------------------------------------------------------------------------

void UTF8ToWide_Toolkit(benchmark::State& state) {
    const STTexts& st = stTexts(state.range(0) != 0);
    // Allocated before the loop at the exact size of the result, so the timing covers the
    // conversion alone.
    std::wstring sOut(st.sWide.size(), L'\0');
    __Measure(state, st, st.sWide.size(), [&] {
        return static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, st.sUTF8.data(),
                                                       static_cast<int>(st.sUTF8.size()), sOut.data(),
                                                       static_cast<int>(sOut.size())));
    });
}

void UTF8ToWide_Iconv(benchmark::State& state) {
    const STTexts& st = stTexts(state.range(0) != 0);
    CIconv clIconv("WCHAR_T", "UTF-8");
    std::wstring sOut(st.sWide.size(), L'\0');
    // The expected count is in bytes, as nConvert answers, where the toolkit case counts wchar_t
    // units.
    __Measure(state, st, st.sWide.size() * sizeof(wchar_t), [&] {
        return clIconv.nConvert(st.sUTF8.data(), st.sUTF8.size(), sOut.data(), sOut.size() * sizeof(wchar_t));
    });
}

// --- wchar_t to UTF-8 ---------------------------------------------------------------------------

void WideToUTF8_Toolkit(benchmark::State& state) {
    const STTexts& st = stTexts(state.range(0) != 0);
    std::string sOut(st.sUTF8.size(), '\0');
    __Measure(state, st, st.sUTF8.size(), [&] {
        return static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, st.sWide.data(),
                                                       static_cast<int>(st.sWide.size()), sOut.data(),
                                                       static_cast<int>(sOut.size()), nullptr, nullptr));
    });
}

void WideToUTF8_Iconv(benchmark::State& state) {
    const STTexts& st = stTexts(state.range(0) != 0);
    CIconv clIconv("UTF-8", "WCHAR_T");
    std::string sOut(st.sUTF8.size(), '\0');
    __Measure(state, st, st.sUTF8.size(), [&] {
        return clIconv.nConvert(st.sWide.data(), st.sWide.size() * sizeof(wchar_t), sOut.data(), sOut.size());
    });
}

// --- UTF-8 to UTF-16 ----------------------------------------------------------------------------

void UTF8ToUTF16_Toolkit(benchmark::State& state) {
    const STTexts& st = stTexts(state.range(0) != 0);
    // Room for the same spare unit as in stBuildTexts; the expected count leaves it out.
    std::vector<uint16_t> tabOut(st.tabUTF16.size() + 1);
    __Measure(state, st, st.tabUTF16.size(),
              [&] { return UTF8ToUTF16(tabOut.data(), tabOut.size(), st.sUTF8.data(), st.sUTF8.size()); });
}

void UTF8ToUTF16_Iconv(benchmark::State& state) {
    const STTexts& st = stTexts(state.range(0) != 0);
    // The byte order is named because plain "UTF-16" may make iconv write a byte order mark first,
    // two bytes the expected size does not count.
    CIconv clIconv("UTF-16LE", "UTF-8");
    std::vector<uint16_t> tabOut(st.tabUTF16.size() + 1);
    __Measure(state, st, st.tabUTF16.size() * 2, [&] {
        return clIconv.nConvert(st.sUTF8.data(), st.sUTF8.size(), tabOut.data(), tabOut.size() * 2);
    });
}

// --- UTF-16 to UTF-8 ----------------------------------------------------------------------------

void UTF16ToUTF8_Toolkit(benchmark::State& state) {
    const STTexts& st = stTexts(state.range(0) != 0);
    std::string sOut(st.sUTF8.size(), '\0');
    __Measure(state, st, st.sUTF8.size(), [&] {
        return static_cast<size_t>(UTF16ToUtf8(st.tabUTF16.data(), static_cast<int>(st.tabUTF16.size()),
                                               sOut.data(), static_cast<int>(sOut.size())));
    });
}

void UTF16ToUTF8_Iconv(benchmark::State& state) {
    const STTexts& st = stTexts(state.range(0) != 0);
    CIconv clIconv("UTF-8", "UTF-16LE");
    std::string sOut(st.sUTF8.size(), '\0');
    __Measure(state, st, st.sUTF8.size(), [&] {
        return clIconv.nConvert(st.tabUTF16.data(), st.tabUTF16.size() * 2, sOut.data(), sOut.size());
    });
}

// Argument 0: ASCII text, 1: mixed text.
BENCHMARK(UTF8ToWide_Toolkit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// The reported name is the function's name and the argument, such as UTF8ToWide_Iconv/1.
// PrintRatios rebuilds these names from text, so a renamed function or a new argument must be
// changed there too.
BENCHMARK(UTF8ToWide_Iconv)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(WideToUTF8_Toolkit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(WideToUTF8_Iconv)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(UTF8ToUTF16_Toolkit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(UTF8ToUTF16_Iconv)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(UTF16ToUTF8_Toolkit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(UTF16ToUTF8_Iconv)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Ratio toolkit / iconv of every case, after the usual report.
void PrintRatios(const pgnbench::CRatioReporter& clReporter) {
    std::printf("\nRatio toolkit / iconv (real time; below 1: the toolkit is faster)\n");
    for (const char* pszCase : {"UTF8ToWide", "WideToUTF8", "UTF8ToUTF16", "UTF16ToUTF8"})
        for (const char* pszText : {"0", "1"}) {
            const std::string sSuffix = std::string("/") + pszText;
            double dToolkit = 0, dIconv = 0;
            // When bPair answers false the case gets no line, and the division below is not
            // reached.
            if (!clReporter.bPair(std::string(pszCase) + "_Toolkit" + sSuffix,
                                  std::string(pszCase) + "_Iconv" + sSuffix, dToolkit, dIconv))
                continue;
            // A toolkit time of 300 against 600 for iconv prints 0.500.
            std::printf("  %-12s %-6s %6.3f\n", pszCase, pszText[0] == '0' ? "ASCII" : "mixed",
                        dToolkit / dIconv);
        }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize takes the flags it knows out of argv; an argument left over ends the program
    // before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    pgnbench::CRatioReporter clReporter;
    // The run and PrintRatios must share this reporter: it carries the times from one to the
    // other.
    benchmark::RunSpecifiedBenchmarks(&clReporter);
    PrintRatios(clReporter);
    benchmark::Shutdown();
    return 0;
}
