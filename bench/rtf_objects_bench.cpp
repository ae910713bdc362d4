// Reading RTF documents full of tables, pictures, fields and notes: a
// generated document of about 10 MB, and the largest document of the
// corpus when it is present.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/bench_support.h"
#include "document/document.h"
#include "formats/read_state.h"

namespace {

using namespace vlx;

// A small PNG (a 4 x 4 grey square) as hex digits in lines of 64.
std::string PictureHex() {
    static const uint8_t png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                                  0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
                                  0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
                                  0xD7, 0x63, 0xF8, 0xFF, 0xFF, 0x3F, 0x00, 0x05, 0xFE, 0x02, 0xFE, 0xA7, 0x35, 0x81,
                                  0x84, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < sizeof(png); ++i) {
        // High half of the byte first, then the low half: 0x89 becomes "89".
        hex += digits[png[i] >> 4];
        hex += digits[png[i] & 15];
        // Breaks the line after bytes 32 and 64, leaving the last 5 of the 69 bytes as a short
        // line of 10 digits. RTF ignores line breaks inside picture data.
        if (i % 32 == 31) hex += "\r\n";
    }
    return hex;
}

// About `bytes` of RTF: sections of paragraphs with fields, bookmarks and
// notes, three-column tables with borders and shading, in-line pictures and
// floating picture shapes.
std::string MakeDocument(size_t bytes) {
    const std::string picture = PictureHex();
    std::string rtf =
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
            "{\\colortbl;\\red0\\green0\\blue0;\\red200\\green220\\blue240;}"
            "\\paperw12240\\paperh15840\\margl1440\\margr1440{\\header \\pard Header text\\par}\n";
    int32_t n = 0;
    // The size is checked only between blocks, so the result runs past `bytes` by up to one block
    // and the closing brace.
    while (rtf.size() < bytes) {
        ++n;
        const std::string k = std::to_string(n);
        // The block number goes into the bookmark name, so each start has exactly one matching
        // end: the first block uses b1 at both places.
        rtf += "\\pard\\plain\\f0\\fs24 {\\*\\bkmkstart b" + k + "}Paragraph " + k +
               " with {\\b bold} text, a {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} field and a note"
               "{\\chftn}{\\footnote \\pard\\plain {\\chftn} Note " +
               k + ".}.{\\*\\bkmkend b" + k + "}\\par\n";
        // \clcbpat2 picks the colour table entry 200, 220, 240, as the empty entry before the
        // first semicolon counts as 0. The \cellx values are right edges in twips, not widths:
        // 3000, 6000 and 9000.
        rtf += "\\trowd\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10\\trbrdrb\\brdrs\\brdrw10"
               "\\clcbpat2\\clbrdrb\\brdrs\\brdrw10\\cellx3000\\clvmgf\\cellx6000\\cellx9000"
               "\\pard\\intbl Cell one\\cell Cell two\\cell {\\field{\\*\\fldinst HYPERLINK \"http://example.org/" +
               k + "\"}{\\fldrslt link}}\\cell\\row\n";
        // The same picture data goes in twice per block, once in line at 240 twips (12 points)
        // square and once in a shape 1440 twips (one inch) square. The five closing braces end
        // \pict, \sv, \sp, \shpinst and \shp in that order; dropping one would nest the following
        // blocks inside the shape.
        rtf += "\\pard A picture {\\pict\\pngblip\\picw1\\pich1\\picwgoal240\\pichgoal240\n" + picture +
               "} in line, and one floating{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1440\\shpbottom1440"
               "\\shpwr2{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\n" +
               picture + "}}}}}.\\par\n";
        // Starts a new section on a new page after every 50 blocks.
        if (n % 50 == 0) rtf += "\\sect\\sectd\\sbkpage\n";
    }
    rtf += "}";
    return rtf;
}

void ReadFromMemory(benchmark::State& state, const std::string& rtf) {
    for (auto _ : state) {
        TDoc doc;
        if (!OpenRtfInMemory(doc, rtf)) state.SkipWithError("the document did not open");
        benchmark::DoNotOptimize(doc.Pars.Count);
    }
    // Bytes of RTF source over all iterations, from which the library derives the rate.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rtf.size()));
}

void BM_ReadGeneratedTablesAndPictures(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; being
    // static, the text is generated once, outside the timed loop.
    static const std::string rtf = MakeDocument(size_t(10) << 20);
    ReadFromMemory(state, rtf);
}
// Rates are based on elapsed time; by default they would use the CPU time of the main thread,
// which leaves out work done on other threads.
BENCHMARK(BM_ReadGeneratedTablesAndPictures)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadLargestCorpusDocument(benchmark::State& state) {
    namespace fs = std::filesystem;
    static const std::string rtf = [] {
        const fs::path folder = fs::path(VLX_BENCH_CORPUS) / "rtf";
        fs::path largest;
        std::error_code error;
        // With the error code, a missing folder gives an empty range instead of an exception.
        // `largest` is tested for empty first, so file_size is not asked about an empty path.
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (entry.path().extension() == ".rtf" && (largest.empty() || entry.file_size() > fs::file_size(largest)))
                largest = entry.path();
        // When no file was found, opening the empty path fails and the string stays empty, which
        // the check below reports as a missing corpus.
        std::ifstream in(largest, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    if (rtf.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    ReadFromMemory(state, rtf);
}
BENCHMARK(BM_ReadLargestCorpusDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
