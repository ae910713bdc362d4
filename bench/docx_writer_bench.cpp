// The DOCX writer on a large document: a generated document of about 1,000
// pages (aim: written in under 0.5 s; the time and the peak memory are
// printed as counters), and reading back what was written.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "document/document.h"
#include "formats/office/zip/zip.h"
#include "formats/open.h"
#include "formats/save.h"
#include "foundation/unicode.h"

namespace {

using namespace vlx;

// A package of paragraphs of a few formatted runs, about 40 to a page.
std::vector<uint8_t> ThousandPagePackage() {
    std::string body = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    for (int32_t n = 0; n < 40000; ++n) {
        // Each paragraph has a bold 12 pt run and a plain one, with 6 pt of space after it (120
        // twentieths) and line spacing of 1.15 (276 / 240).
        body += "<w:p><w:pPr><w:spacing w:after=\"120\" w:line=\"276\"/></w:pPr><w:r><w:rPr><w:b/>"
                "<w:sz w:val=\"24\"/></w:rPr><w:t>Paragraph ";
        body += std::to_string(n);
        // The preserve attribute keeps the leading space, without which the text would run
        // together as "Paragraph 7holds". The escaped ampersand and the two UTF-8 bytes of the
        // accented letter bring an entity and non-ASCII text into the document.
        body += "</w:t></w:r><w:r><w:t xml:space=\"preserve\"> holds some ordinary text &amp; a caf\xC3\xA9 "
                "with a few words in it.</w:t></w:r></w:p>";
    }
    body += "</w:body></w:document>";
    const std::string types =
            "<Types><Override PartName=\"/word/document.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("vlx_bench_w_" + std::to_string(getpid()) + ".docx");
    {
        // The inner block ends the archive object's life before the file is opened for reading.
        TZipFile zip;
        zip.CreateArchive(Utf8ToUtf16(path.string()));
        zip.AddData(u"[Content_Types].xml", std::span(reinterpret_cast<const uint8_t*>(types.data()), types.size()));
        zip.AddData(u"word/document.xml", std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
        zip.Finish();
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    return bytes;
}

// Gives the caller a new document, or null when Open fails. The options carry a bare pointer and a
// 32-bit size, so the bytes must stay in place during the call and number less than 2 GB.
std::unique_ptr<TDoc> OpenPackage(const uint8_t* data, size_t size) {
    auto doc = std::make_unique<TDoc>();
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = kFormatDocx;
    options.Data = data;
    options.Size = int32_t(size);
    if (!Open(*doc, options)) return nullptr;
    return doc;
}

// Writes the range that MainTextRange gives into the caller's buffer; any result other than
// kSaveDone counts as failure.
bool SaveDocx(TDoc& doc, TMemory& out) {
    TDocSavingOptions options;
    options.ToMemory = 1;
    options.Dest = &out;
    options.Format = kFormatDocx;
    options.Range = MainTextRange(doc);
    return Save(doc, options) == kSaveDone;
}

void BM_WriteDocx1000Pages(benchmark::State& state) {
    const std::vector<uint8_t> package = ThousandPagePackage();
    auto doc = OpenPackage(package.data(), package.size());
    if (!doc) {
        state.SkipWithError("the generated document did not open");
        return;
    }
    int64_t written = 0;
    for (auto _ : state) {
        // A fresh buffer each round makes its growth part of every timed save; opening the
        // document, done before the loop, is not timed.
        TMemory out;
        if (!SaveDocx(*doc, out)) {
            state.SkipWithError("the document could not be saved");
            return;
        }
        written += out.Size;
    }
    state.SetBytesProcessed(written);
    bench::TChildMeasure measure;
    // The measured function only saves, on the document already open. A failed save yields -1.0,
    // and the counters are set only when MeasureInChild returns true.
    if (bench::MeasureInChild(
                [&] {
                    TMemory out;
                    return SaveDocx(*doc, out) ? double(out.Size) : -1.0;
                },
                measure)) {
        state.counters["seconds"] = measure.Seconds;
        state.counters["peak_mb"] = measure.PeakMb;
    }
}
BENCHMARK(BM_WriteDocx1000Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadWrittenDocx1000Pages(benchmark::State& state) {
    const std::vector<uint8_t> package = ThousandPagePackage();
    auto doc = OpenPackage(package.data(), package.size());
    TMemory written;
    // The null test comes first, so SaveDocx never receives a missing document. Writing once ahead
    // of the loop leaves only the opening to be timed.
    if (!doc || !SaveDocx(*doc, written)) {
        state.SkipWithError("the generated document could not be written");
        return;
    }
    for (auto _ : state) {
        auto back = OpenPackage(written.Data, size_t(written.Size));
        if (!back) {
            state.SkipWithError("the written document did not open");
            return;
        }
        benchmark::DoNotOptimize(back->Pars.Count);
    }
    // Every round reads the same bytes, so size times rounds is the total; the write benchmark
    // adds up each output instead.
    state.SetBytesProcessed(int64_t(state.iterations()) * written.Size);
}
BENCHMARK(BM_ReadWrittenDocx1000Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
