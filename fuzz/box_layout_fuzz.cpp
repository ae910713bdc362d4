// Box layout of documents built from outside data: the input's bytes choose
// the blocks of a document (paragraphs with keep rules and widow control,
// footnotes up to longer than a page, tables up to 63 cells and wider than
// the page with header rows, merges, row heights and cells taller than a
// page, page, column and section breaks, pages with 180 twips of text
// height; when the first byte's top bit is set, also floating shapes of
// every wrap kind, side and position, with zero, negative and huge sizes
// and offsets, odd wrap polygons, anchors in hidden text and a thousand on
// one page, and in-line pictures and rules), which is read as RTF and laid
// into pages by the layout driver. Whatever the bytes, pagination ends (a
// stall shows as the fuzzer's timeout) with every paragraph of the text
// placed and no page empty, every box keeps the relations of layout, and
// the pages built again from the middle are the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/document.h"
#include "document/paragraph.h"
#include "formats/open.h"
#include "tests/support/layout_checks.h"
#include "tests/support/layout_documents.h"

namespace {

using namespace vlx;

// Pages one input may fill; a document that needs more stops there.
constexpr int32_t kPageLimit = 300;

void Fail(const std::string& what) {
    std::fwrite(what.data(), 1, what.size(), stderr);
    std::fputc('\n', stderr);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t at = 1;
    const TChoices next = [&]() -> uint32_t {
        if (at + 2 > size) return 0;
        const uint32_t v = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8;
        at += 2;
        return v;
    };
    const std::string rtf = MixedDocumentRtf(next, 1 + (data[0] & 0x7F) % 24, true, (data[0] & 0x80) != 0);

    TDoc doc;
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = kFormatRtf;
    options.Data = reinterpret_cast<const uint8_t*>(rtf.data());
    options.Size = int32_t(rtf.size());
    if (!Open(doc, options)) return 0;

    const auto dump = [&doc] {
        std::string text;
        for (int32_t i = 0; i < doc.PageCount(); ++i) text += DumpBoxTree(*doc.PageAt(i));
        return text;
    };
    doc.Paginate(0, kPageLimit - 1);
    for (int32_t i = 0; i < doc.PageCount(); ++i) {
        if (const std::string r = CheckLayoutRelations(*doc.PageAt(i)); !r.empty()) Fail(r);
        if (doc.PageAt(i)->LineCount() == 0) Fail("page " + std::to_string(i) + " holds no line");
    }
    if (doc.PaginationComplete && doc.PageCount() > 0 && !doc.Par(doc.StoryLastPar(kStoryMain))->IsPlaced())
        Fail("pagination ended before the end of the text");
    // Pagination that ended placed every paragraph and left no page empty.
    if (doc.PaginationComplete)
        if (const std::string r = CheckEveryParagraphPlaced(doc); !r.empty()) Fail("text left unplaced: " + r);
    // The pages from the middle on, built again, are the same.
    const std::string first = dump();
    doc.Paginate(doc.PageCount() / 2, kPageLimit - 1);
    if (const std::string d = FirstDifference(first, dump()); !d.empty()) Fail("building again differs: " + d);
    return 0;
}
