// The ODT reader on a generated 1,000-page document whose runs carry one
// automatic text style each, as producers write them (aim: under 0.5 s and
// under 100 MB).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "document/document.h"
#include "formats/office/zip/zip.h"
#include "formats/open.h"
#include "foundation/unicode.h"

namespace {

using namespace vlx;

// Both XML parts splice this in right behind their root element's name, so the string has to begin
// with a space; without it the name and the first attribute would run together.
constexpr const char* kNamespaces =
        " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"";

// About 1,000 pages: 30 paragraphs a page of three runs, each run with an
// automatic style of its own.
std::vector<uint8_t> ThousandPagePackage() {
    // At 30 paragraphs a page this makes 1,000 pages, and three runs a paragraph make 90,000
    // automatic text styles.
    constexpr int32_t kParagraphs = 30000;
    // The two strings grow side by side because content.xml wants the automatic styles ahead of
    // the body, while one pass of the loop produces both.
    std::string styles, body;
    for (int32_t p = 0; p < kParagraphs; ++p) {
        // Paragraph styles are shared, unlike the run styles: p % 7 cycles through P0 to P6, which
        // are declared after this loop.
        body += "<text:p text:style-name=\"P" + std::to_string(p % 7) + "\">";
        for (int32_t r = 0; r < 3; ++r) {
            // Numbering by p * 3 + r keeps the names unique: paragraph 2, run 1 gives T7, and
            // paragraph 3 starts at T9.
            const std::string name = "T" + std::to_string(p * 3 + r);
            styles += "<style:style style:name=\"" + name + "\" style:family=\"text\"><style:text-properties " +
                      (r == 0   ? "fo:font-weight=\"bold\""
                       : r == 1 ? "fo:font-style=\"italic\""
                                : "fo:color=\"#336699\"") +
                      "/></style:style>";
            // The text:s element stands for one space, which keeps neighbouring runs apart without
            // relying on white space between the spans.
            body += "<text:span text:style-name=\"" + name + "\">Run " + std::to_string(r) + " of paragraph " +
                    std::to_string(p) + " holds ordinary words of a page.</text:span><text:s/>";
        }
        body += "</text:p>";
    }
    // The bound has to match the p % 7 above, or paragraphs would name a style that is not
    // declared. The parent, Standard, comes from styles.xml.
    for (int32_t k = 0; k < 7; ++k)
        styles += "<style:style style:name=\"P" + std::to_string(k) +
                  "\" style:family=\"paragraph\" style:parent-style-name=\"Standard\"><style:paragraph-properties "
                  "fo:margin-bottom=\"0.1in\"/></style:style>";
    const std::string content = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content") +
                                kNamespaces + "><office:automatic-styles>" + styles +
                                "</office:automatic-styles><office:body><office:text>" + body +
                                "</office:text></office:body></office:document-content>";
    const std::string common = std::string("<office:document-styles") + kNamespaces +
                               "><office:styles><style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
                               "</office:styles></office:document-styles>";
    const std::string mimetype = "application/vnd.oasis.opendocument.text";
    // The process id in the name keeps benchmark processes running at the same time from writing
    // to one another's package.
    const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("vlx_bench_" + std::to_string(getpid()) + ".odt");
    {
        // The inner block destroys the writer before the package is read back below.
        TZipFile zip;
        zip.CreateArchive(Utf8ToUtf16(path.string()));
        // The table holds pointers, so the large content string is not copied here; the three
        // strings have to outlive the loop. The mimetype entry goes first, as ODF packages expect.
        const std::pair<const char16_t*, const std::string*> parts[] = {
                {u"mimetype", &mimetype}, {u"styles.xml", &common}, {u"content.xml", &content}};
        for (const auto& [name, text] : parts)
            zip.AddData(name, std::span(reinterpret_cast<const uint8_t*>(text->data()), text->size()));
        zip.Finish();
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    return bytes;
}

// Returns the paragraph count, or -1 when opening fails, a value no count can take. The document
// is local, so tearing it down is part of the measured time.
double OpenPackage(const std::vector<uint8_t>& package) {
    TDoc doc;
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = kFormatOdt;
    // The options refer to the caller's bytes, which must stay alive and unchanged until Open
    // returns. The size is narrowed to 32 bits, so a package has to stay below 2 GB.
    options.Data = package.data();
    options.Size = int32_t(package.size());
    return Open(doc, options) ? double(doc.Pars.Count) : -1.0;
}

void BM_OpenThousandPageOdt(benchmark::State& state) {
    // Built once, ahead of the loop, so that generating and zipping the package stay out of the
    // timings.
    const std::vector<uint8_t> package = ThousandPagePackage();
    for (auto _ : state) {
        const double pars = OpenPackage(package);
        if (pars < 0) {
            state.SkipWithError("the document did not open");
            return;
        }
        benchmark::DoNotOptimize(pars);
    }
    // Memory is measured after the timed loop, on one further opening that does not count towards
    // the time. The counter appears only if the measurement succeeds.
    bench::TChildMeasure measure;
    if (bench::MeasureInChild([&] { return OpenPackage(package); }, measure))
        state.counters["peak_mb"] = measure.PeakMb;
}
BENCHMARK(BM_OpenThousandPageOdt)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
