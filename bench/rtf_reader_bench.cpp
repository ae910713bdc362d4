// Reading RTF: the largest document of the corpus, and a generated document
// of formatted text (fonts, sizes, bold and italic runs, indented
// paragraphs) of about 10 MB; bytes per second are reported.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/bench_support.h"
#include "document/document.h"
#include "formats/open.h"

namespace {

using namespace vlx;

// Times reading RTF from memory, once for generated text heavy in formatting changes and once for
// the largest corpus file. The generator draws indents, fonts, sizes and words from a small
// pseudo-random sequence with a fixed start. Both benchmarks keep their text in a static string,
// so repeated calls by the library reuse it, and pass it to one loop that opens it into a new
// document each time.
std::string GeneratedRtf(size_t bytes) {
    std::string rtf =
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New "
            "Roman;}{\\f1\\fswiss\\fcharset0 "
            "Arial;}{\\f2\\fmodern\\fcharset0 Courier "
            "New;}}{\\colortbl;\\red0\\green0\\blue0;\\red200\\green0\\blue0;}\n";
    const char* words[] = {"lorem",      "ipsum", "dolor",  "sit", "amet",    "consectetur",
                           "adipiscing", "elit",  "sed",    "do",  "eiusmod", "tempor",
                           "incididunt", "ut",    "labore", "et",  "dolore",  "magna"};
    // The 32-bit state wraps on overflow by design, and bits 16 to 30 are returned, giving 0 to
    // 32767. The first draw from seed 1 is 16838.
    uint32_t seed = 1;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    while (rtf.size() < bytes) {
        // \fs counts half points, so 18 to 32 means sizes from 9 to 16 points.
        rtf += "\\pard\\fi" + std::to_string(next() % 720) + "\\li" + std::to_string(next() % 1440) + "\\sa120\\f" +
               std::to_string(next() % 3) + "\\fs" + std::to_string(18 + 2 * (next() % 8)) + " ";
        for (int w = 0; w < 60; ++w) {
            // One draw decides both the opening and the closing of the groups, which keeps the
            // braces balanced. For r = 143, divisible by 11 and 13, the output is "{\b {\i\cf2
            // magna}} ". The modulus 18 must match the number of entries in `words`.
            const uint32_t r = next();
            if (r % 11 == 0) rtf += "{\\b ";
            if (r % 13 == 0) rtf += "{\\i\\cf2 ";
            rtf += words[r % 18];
            if (r % 13 == 0) rtf += "}";
            if (r % 11 == 0) rtf += "}";
            rtf += r % 17 == 0 ? ", " : " ";
        }
        // Adds an accented letter as a code page byte and a dash as a Unicode escape; the question
        // mark is the fallback that a Unicode reader skips.
        rtf += "\\'e9t\\u8212?\\par\n";
    }
    return rtf + "}";
}

void ReadBytes(benchmark::State& state, const std::string& rtf) {
    for (auto _ : state) {
        TDoc doc;
        benchmark::DoNotOptimize(OpenRtfInMemory(doc, rtf));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rtf.size()));
}

void BM_ReadGeneratedRtf(benchmark::State& state) {
    static const std::string rtf = GeneratedRtf(10u << 20);
    ReadBytes(state, rtf);
}
BENCHMARK(BM_ReadGeneratedRtf)->Unit(benchmark::kMillisecond);

void BM_ReadLargestCorpusRtf(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(VLX_BENCH_CORPUS) / "rtf";
    static std::string rtf;
    // The folder is tested first because this form of directory_iterator throws when it is
    // missing. A file with any extension can be chosen here.
    if (rtf.empty() && fs::exists(dir)) {
        fs::path largest;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file() && (largest.empty() || e.file_size() > fs::file_size(largest))) largest = e.path();
        std::ifstream in(largest, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        rtf = s.str();
    }
    if (rtf.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    ReadBytes(state, rtf);
}
BENCHMARK(BM_ReadLargestCorpusRtf)->Unit(benchmark::kMillisecond);

}  // namespace
