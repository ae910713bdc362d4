// The DOCX reader on a generated document of about 1,000 pages: paragraphs
// of mixed runs in several fonts and sizes, list paragraphs, complex
// fields, a table every few pages, footnotes, bookmarks, a header and
// footer per section and a few pictures (aim: under 0.5 s and under 100 MB;
// the memory is printed as peak_mb, the pictures read and the pages laid
// out as pictures and pages).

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

// Builds one large DOCX package in memory and measures how long the reader takes to open it.
// LargePackage assembles the XML parts as strings, zips them into a temporary file and returns the
// file's bytes; OpenPackage hands those bytes to the reader as a memory source. The benchmark
// makes the package once, times repeated opens, then opens it again outside the timing for the
// picture and page counters and in a child for the peak memory. Body, notes and relationships grow
// side by side in the same loops, so their ids have to stay in step.
constexpr const char* kNamespaces =
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";

// A PNG picture of one white pixel.
const std::string& Png() {
    static const uint8_t bytes[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                                    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
                                    0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
                                    0xD7, 0x63, 0xF8, 0xFF, 0xFF, 0x3F, 0x00, 0x05, 0xFE, 0x02, 0xFE, 0xA7, 0x35, 0x81,
                                    0x84, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The length is passed explicitly because the array contains zero bytes, at which a plain C
    // string would end.
    static const std::string png(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return png;
}

// One run with its own font and size, the size in half points (20 is 10 pt). The text goes in
// unescaped, so callers must not pass ampersands or angle brackets; the preserve attribute keeps
// the trailing space that separates one run from the next.
std::string Run(const char* font, int32_t size, const std::string& text) {
    return std::string("<w:r><w:rPr><w:rFonts w:ascii=\"") + font + "\" w:hAnsi=\"" + font + "\"/><w:sz w:val=\"" +
           std::to_string(size) + "\"/></w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// About 1,000 pages: 40 sections of 37 blocks of 12 paragraphs (a block
// lays out as about two thirds of a page); every fifth section opens with
// an inch-square picture.
std::vector<uint8_t> LargePackage() {
    static const char* const kFonts[] = {"Liberation Serif", "Liberation Sans", "DejaVu Sans Mono"};
    std::string body = std::string("<w:document ") + kNamespaces + "><w:body>";
    std::string notes = std::string("<w:footnotes ") + kNamespaces + ">";
    std::string rels = "<Relationships>";
    int32_t note = 1;
    const int32_t sections = 40;
    // One relationship and one media part serve every picture: sections 0, 5 and so on up to 35
    // refer to it, eight in all.
    rels += "<Relationship Id=\"pic\" Target=\"media/picture.png\"/>";
    for (int32_t section = 0; section < sections; ++section) {
        if (section % 5 == 0)
            body += "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"914400\" cy=\"914400\"/><a:graphic>"
                    "<a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"pic\"/></pic:blipFill></pic:pic>"
                    "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
        for (int32_t page = 0; page < 37; ++page) {
            for (int32_t p = 0; p < 12; ++p) {
                // A paragraph number unique over the whole document, from 0 to 17759: section 1,
                // block 2, paragraph 3 gives (37 + 2) * 12 + 3 = 471. It serves as the bookmark id
                // and name, so the factors 37 and 12 must follow the loop bounds or ids would
                // repeat.
                const int32_t n = (section * 37 + page) * 12 + p;
                body += "<w:p>";
                if (p % 4 == 3) body += "<w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>";
                body += "<w:bookmarkStart w:id=\"" + std::to_string(n) + "\" w:name=\"b" + std::to_string(n) + "\"/>";
                // Font and size cycle with periods 3 and 4, so adjacent runs of a paragraph differ
                // in both: n = 5 and r = 2 add up to 7, which gives Liberation Sans at 26 half
                // points.
                for (int32_t r = 0; r < 4; ++r)
                    body += Run(kFonts[(n + r) % 3], 20 + 2 * ((n + r) % 4),
                                "Some words of paragraph " + std::to_string(n) + " in run " + std::to_string(r) + ". ");
                body += "<w:bookmarkEnd w:id=\"" + std::to_string(n) + "\"/>";
                // A complex field is a flat sequence of runs: begin, instruction, separate, cached
                // result, end. The order matters, because the fldChar marks are what divides the
                // instruction from the result.
                if (p == 5) {
                    body += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText>"
                            "</w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
                            "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
                    // The reference here and the note in the footnotes part must carry the same
                    // id, so the counter moves on only after both are written. With one note per
                    // block the ids run from 1 to 1480.
                    body += "<w:r><w:footnoteReference w:id=\"" + std::to_string(note) + "\"/></w:r>";
                    notes += "<w:footnote w:id=\"" + std::to_string(note) +
                             "\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space=\"preserve\"> A note.</w:t>"
                             "</w:r></w:p></w:footnote>";
                    ++note;
                }
                body += "</w:p>";
            }
            if (page % 4 == 0) {
                body += "<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/>"
                        "<w:gridCol w:w=\"3000\"/></w:tblGrid>";
                for (int32_t row = 0; row < 4; ++row) {
                    body += "<w:tr>";
                    for (int32_t cell = 0; cell < 3; ++cell)
                        body += "<w:tc><w:p>" + Run(kFonts[cell], 20, "Cell " + std::to_string(cell)) + "</w:p></w:tc>";
                    body += "</w:tr>";
                }
                body += "</w:tbl>";
            }
        }
        const std::string id = std::to_string(section);
        const std::string references = "<w:headerReference w:type=\"default\" r:id=\"h" + id +
                                       "\"/><w:footerReference w:type=\"default\" r:id=\"f" + id + "\"/>";
        // These ids, h0 and f0 up to h39 and f39, tie a section's references to its own parts; the
        // targets must match the names given to the archive below.
        rels += "<Relationship Id=\"h" + id + "\" Target=\"header" + id + ".xml\"/>";
        rels += "<Relationship Id=\"f" + id + "\" Target=\"footer" + id + ".xml\"/>";
        // WordprocessingML keeps the properties of every section but the last in that section's
        // closing paragraph, and those of the last directly in the body. Sections 0 to 38
        // therefore take the first branch and section 39 the second.
        if (section + 1 < sections)
            body += "<w:p><w:pPr><w:sectPr>" + references + "</w:sectPr></w:pPr></w:p>";
        else
            body += "<w:sectPr>" + references + "</w:sectPr>";
    }
    body += "</w:body></w:document>";
    notes += "</w:footnotes>";
    rels += "</Relationships>";
    // List 1, the one the body's list paragraphs name, points to abstract definition 0, whose
    // level 0 shows decimal numbers followed by a full stop.
    const std::string numbering =
            std::string("<w:numbering ") + kNamespaces +
            "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/>"
            "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/>"
            "</w:num></w:numbering>";
    const std::string wp = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    const std::string types = "<Types><Override PartName=\"/word/document.xml\" ContentType=\"" + wp +
                              "document.main+xml\"/><Override PartName=\"/word/footnotes.xml\" ContentType=\"" + wp +
                              "footnotes+xml\"/><Override PartName=\"/word/numbering.xml\" ContentType=\"" + wp +
                              "numbering+xml\"/></Types>";
    // The process id in the name keeps two benchmark processes running at once from writing the
    // same file.
    const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("vlx_bench_body_" + std::to_string(getpid()) + ".docx");
    {
        TZipFile zip;
        zip.CreateArchive(Utf8ToUtf16(path.string()));
        auto add = [&](const std::string& name, const std::string& text) {
            zip.AddData(Utf8ToUtf16(name), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        };
        add("[Content_Types].xml", types);
        add("word/document.xml", body);
        add("word/_rels/document.xml.rels", rels);
        add("word/footnotes.xml", notes);
        add("word/numbering.xml", numbering);
        add("word/media/picture.png", Png());
        for (int32_t section = 0; section < sections; ++section) {
            const std::string id = std::to_string(section);
            add("word/header" + id + ".xml", std::string("<w:hdr ") + kNamespaces + "><w:p>" +
                                                     Run(kFonts[0], 18, "Header of section " + id) + "</w:p></w:hdr>");
            add("word/footer" + id + ".xml", std::string("<w:ftr ") + kNamespaces + "><w:p>" +
                                                     Run(kFonts[1], 18, "Footer " + id) + "</w:p></w:ftr>");
        }
        zip.Finish();
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    return bytes;
}

bool OpenPackage(const std::vector<uint8_t>& package, TDoc& doc) {
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = kFormatDocx;
    options.Data = package.data();
    options.Size = int32_t(package.size());
    return Open(doc, options) != 0;
}

void BM_OpenLargeDocx(benchmark::State& state) {
    // Built before the loop, so generating and zipping are not timed; the document's construction
    // and destruction inside the loop are.
    const std::vector<uint8_t> package = LargePackage();
    for (auto _ : state) {
        TDoc doc;
        if (!OpenPackage(package, doc)) {
            state.SkipWithError("the generated document did not open");
            return;
        }
        benchmark::DoNotOptimize(doc.Pars.Count);
    }
    {
        // A separate open after the timed loop, since pagination would otherwise add to the
        // reported time. If it fails, both counters are left out.
        TDoc doc;
        if (OpenPackage(package, doc)) {
            state.counters["pictures"] = doc.Shapes.Count;
            doc.PaginateToEnd();
            state.counters["pages"] = doc.PageCount();
        }
    }
    bench::TChildMeasure measure;
    if (bench::MeasureInChild(
                [&] {
                    static TDoc* doc = new TDoc;  // kept: the child measures what it holds
                    return OpenPackage(package, *doc) ? double(doc->Pars.Count) : -1.0;
                },
                measure))
        state.counters["peak_mb"] = measure.PeakMb;
}
BENCHMARK(BM_OpenLargeDocx)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
