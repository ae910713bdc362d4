// The XML tree and the DOCX reader on large input: parsing and writing a
// generated 30 MB document part (aim: parsing at 150 MB/s or more, the tree
// at most four times the text), and opening a package whose 10,000 styles
// each are based on the next (aim: linear, well under 100 ms).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "document/document.h"
#include "formats/office/xml/xml_tree.h"
#include "formats/office/zip/zip.h"
#include "formats/open.h"
#include "foundation/unicode.h"

namespace {

using namespace vlx;

// A document part of about `bytes` bytes: paragraphs of a few formatted runs.
std::string DocumentPart(size_t bytes) {
    std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    int32_t n = 0;
    // Whole paragraphs are added until the size is reached, so the text ends slightly above
    // `bytes`.
    while (text.size() < bytes) {
        text += "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:spacing w:after=\"120\" w:line=\"276\"/></w:pPr>"
                "<w:r><w:rPr><w:b/><w:sz w:val=\"24\"/></w:rPr><w:t>Paragraph ";
        text += std::to_string(n++);
        // The entity and the two-byte UTF-8 letter keep the text from being plain ASCII that could
        // be copied unchanged.
        text += "</w:t></w:r><w:r><w:t xml:space=\"preserve\"> holds some ordinary text &amp; a caf\xC3\xA9 "
                "with a few words in it.</w:t></w:r></w:p>\r\n";
    }
    return text + "</w:body></w:document>";
}

const std::string& Part30() {
    // ParseXml takes a pointer and no length, so the text has to carry its own end: four zero
    // bytes after 30 MiB of XML.
    static const std::string part = DocumentPart(size_t(30) << 20) + std::string(4, '\0');
    return part;
}

void BM_ParseDocumentPart(benchmark::State& state) {
    const std::string& part = Part30();
    for (auto _ : state) {
        // The pools are opened and closed inside the loop, so their cost is part of the parsing
        // time. The tree is released before the pools end.
        BeginXmlPools();
        TXML* root = ParseXml(reinterpret_cast<const uint8_t*>(part.data()));
        benchmark::DoNotOptimize(root);
        ReleaseXml(root);
        EndXmlPools();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(part.size()));
    // The tree's memory against the text's, measured once in a child.
    bench::TChildMeasure measure;
    // The child keeps its tree, since only its peak memory matters. Both sizes are in millions of
    // bytes, so a peak of 120 for a text of 31.5 gives about 3.8. If the measurement fails, the
    // counter is left out.
    if (bench::MeasureInChild(
                [&] {
                    BeginXmlPools();
                    TXML* root = ParseXml(reinterpret_cast<const uint8_t*>(part.data()));
                    return root ? 1.0 : -1.0;
                },
                measure))
        state.counters["tree_per_text"] = measure.PeakMb / (double(part.size()) / 1e6);
}
// A fixed iteration count also means the function is not run again to find one, so the child is
// measured once.
BENCHMARK(BM_ParseDocumentPart)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteDocumentPart(benchmark::State& state) {
    const std::string& part = Part30();
    BeginXmlPools();
    TXML* root = ParseXml(reinterpret_cast<const uint8_t*>(part.data()));
    int64_t written = 0;
    for (auto _ : state) {
        TMemory out;
        WriteXml(*root, out);
        // Counts the bytes really written, so the rate is that of the output and not of the source
        // text.
        written += out.Size;
        benchmark::DoNotOptimize(out.Data);
    }
    state.SetBytesProcessed(written);
    ReleaseXml(root);
    EndXmlPools();
}
BENCHMARK(BM_WriteDocumentPart)->Unit(benchmark::kMillisecond)->Iterations(3);

// A package whose n styles each are based on the next, and a few paragraphs
// using them.
std::vector<uint8_t> StyleChainPackage(int32_t n) {
    std::string styles = "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
    for (int32_t k = 0; k < n; ++k) {
        styles += "<w:style w:type=\"paragraph\" w:styleId=\"s" + std::to_string(k) + "\"><w:name w:val=\"Chain " +
                  std::to_string(k) + "\"/>";
        // Each style names a base that is defined after it, and the last has none, which ends the
        // chain. Resolving s0 passes through all n styles.
        if (k + 1 < n) styles += "<w:basedOn w:val=\"s" + std::to_string(k + 1) + "\"/>";
        // Neighbours differ in spacing, so no style merely repeats its base: style 1234 gets 234.
        styles += "<w:pPr><w:spacing w:after=\"" + std::to_string(k % 500) + "\"/></w:pPr>";
        if (k % 100 == 0) styles += "<w:rPr><w:b/></w:rPr>";
        styles += "</w:style>";
    }
    styles += "</w:styles>";
    std::string body = "<w:document><w:body>";
    // Uses s0 to s19, the styles farthest from the end of the chain. n must be at least 20 for all
    // of them to exist.
    for (int32_t k = 0; k < 20; ++k)
        body += "<w:p><w:pPr><w:pStyle w:val=\"s" + std::to_string(k) +
                "\"/></w:pPr><w:r><w:t>Styled</w:t></w:r></w:p>";
    body += "</w:body></w:document>";
    const std::string wp = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    const std::string types = "<Types><Override PartName=\"/word/document.xml\" ContentType=\"" + wp +
                              "document.main+xml\"/><Override PartName=\"/word/styles.xml\" ContentType=\"" + wp +
                              "styles+xml\"/></Types>";
    const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("vlx_bench_" + std::to_string(getpid()) + ".docx");
    {
        // The inner scope ends the archive's life before the file is read back below.
        TZipFile zip;
        zip.CreateArchive(Utf8ToUtf16(path.string()));
        // Holds pointers to the strings above, which must stay unchanged until the parts are
        // added.
        const std::pair<const char16_t*, const std::string*> parts[] = {
                {u"[Content_Types].xml", &types}, {u"word/styles.xml", &styles}, {u"word/document.xml", &body}};
        for (const auto& [name, text] : parts)
            zip.AddData(name, std::span(reinterpret_cast<const uint8_t*>(text->data()), text->size()));
        zip.Finish();
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    return bytes;
}

void BM_OpenDocxStyleChain(benchmark::State& state) {
    const std::vector<uint8_t> package = StyleChainPackage(int32_t(state.range(0)));
    for (auto _ : state) {
        TDoc doc;
        TDocOpeningOptions options;
        // Opening from memory keeps disk access out of the time. The options hold a bare pointer
        // into package, which outlives the loop.
        options.Source = kSourceMemory;
        options.Format = kFormatDocx;
        options.Data = package.data();
        options.Size = int32_t(package.size());
        if (!Open(doc, options)) {
            state.SkipWithError("the style chain did not open");
            return;
        }
        benchmark::DoNotOptimize(doc.Styles.Count);
    }
    // Counts styles, so with linear cost the rate stays about level from 10,000 to 20,000, while
    // quadratic cost would halve it.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenDocxStyleChain)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
