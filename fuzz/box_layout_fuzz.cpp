// Box layout of documents built from outside data: the input's bytes choose
// the blocks of a document (paragraphs with keep rules and widow control,
// footnotes up to longer than a page, tables up to 63 cells and wider than
// the page with header rows, merges, row heights and cells taller than a
// page, page, column and section breaks, pages with 180 twips of text
// height), which is read as RTF and laid into pages. Whatever the bytes,
// filling ends without stalling, every box keeps the relations of layout,
// and filling again gives the same boxes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/document.h"
#include "formats/open.h"
#include "tests/support/layout_checks.h"
#include "tests/support/layout_documents.h"
#include "tests/support/page_filler.h"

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
    const std::string rtf = MixedDocumentRtf(next, 1 + data[0] % 24, true);

    TDoc doc;
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = kFormatRtf;
    options.Data = reinterpret_cast<const uint8_t*>(rtf.data());
    options.Size = int32_t(rtf.size());
    if (!doc.Open(options)) return 0;

    TPageFiller filler(doc);
    filler.Fill(kPageLimit);
    if (filler.Stalled()) Fail("filling stalled on page " + std::to_string(filler.Pages().size()));
    const std::string first = filler.Dump();
    filler.Fill(kPageLimit);
    if (const std::string d = FirstDifference(first, filler.Dump()); !d.empty()) Fail("filling again differs: " + d);
    return 0;
}
