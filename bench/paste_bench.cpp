// Paste in bulk: a document of about 1,000 pages (20,000 paragraphs with
// footnotes and a list) inserted into another as one RTF block; and a small
// block pasted into each of the 1,000 ranges of a multiple selection.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/position.h"
#include "document/selection.h"
#include "editing/paste.h"
#include "formats/transfer.h"
#include "foundation/memory.h"

namespace {

using namespace vlx;

constexpr int32_t kParagraphs = 20000;
constexpr int32_t kRanges = 1000;

// Gives the caller sole ownership of a hidden document; the text is passed by pointer and length.
std::unique_ptr<TDoc> DocFromRtf(const std::string& rtf) {
    auto doc = CreateHiddenDoc();
    LoadDocumentData(*doc, u"", reinterpret_cast<const uint8_t*>(rtf.data()), int32_t(rtf.size()), 0);
    return doc;
}

std::string LongDocument() {
    // The style sheet and list tables precede the text that refers to them: \ls1 names the
    // override, which leads to the list through \listid1.
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s1 Quote;}}";
    rtf += "{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}}}";
    rtf += "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
    for (int32_t i = 0; i < kParagraphs; ++i) {
        // Every tenth paragraph is a quoted list item, 2,000 in all. \pard clears the style and
        // list, which the next nine paragraphs would otherwise inherit.
        rtf += i % 10 == 0 ? "\\pard\\s1\\ls1 " : "\\pard ";
        rtf += "Lorem ipsum dolor sit amet, {\\b consectetur} adipiscing elit, sed do eiusmod tempor incididunt ut "
               "labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco.";
        // This adds 400 footnotes. As 50 is a multiple of 10, they all fall on list paragraphs.
        if (i % 50 == 0) rtf += "{\\super\\chftn}{\\footnote\\pard {\\super\\chftn} A note.}";
        rtf += "\\par\n";
    }
    rtf += "}";
    return rtf;
}

// The command receives the address of a local structure that itself points to the block, so both
// must remain valid until PerformCmdData returns.
void Paste(TDoc& doc, const TMemory& block) {
    TPasteData data;
    data.Source = kPasteRtfBlock;
    data.Data = &block;
    doc.PerformCmdData(kCmdPaste, reinterpret_cast<intptr_t>(&data));
}

void BM_InsertThousandPageDocument(benchmark::State& state) {
    const std::string rtf = LongDocument();
    TMemory block;
    block.AssignData(rtf.data(), int32_t(rtf.size()));
    for (auto _ : state) {
        // Loading the target and destroying it happen with the clock stopped, leaving the paste
        // itself to be timed.
        state.PauseTiming();
        auto doc = DocFromRtf("{\\rtf1\\ansi Before.\\par After.\\par}");
        // The caret stands at the start of the second paragraph, so the block lands between
        // "Before." and "After."
        doc->Caret = TDocPos{1, 0, 0, 0};
        state.ResumeTiming();
        Paste(*doc, block);
        benchmark::DoNotOptimize(doc->StoryParCounts[kStoryMain]);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
// A fixed count stops the library from repeating this long run to fill its minimum time.
BENCHMARK(BM_InsertThousandPageDocument)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PasteIntoThousandRanges(benchmark::State& state) {
    std::string text = "{\\rtf1\\ansi ";
    for (int32_t i = 0; i < kRanges; ++i) text += "word ";
    text += "\\par}";
    const std::string small = "{\\rtf1\\ansi {\\b New}}";
    TMemory block;
    block.AssignData(small.data(), int32_t(small.size()));
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = DocFromRtf(text);
        doc->Selection->Clear();
        for (int32_t i = 0; i < kRanges; ++i) {
            // Each "word " takes five characters and the range covers the first four: range 3 runs
            // from 15 to 19. The space left out keeps neighbouring ranges from touching.
            const TDocRange r{{0, 5 * i, 0, 0}, {0, 5 * i + 4, 0, 0}};
            // The first range is already there after Clear and is overwritten; adding it instead
            // would leave one range too many.
            if (i == 0)
                *doc->Selection->GetRange(0) = r;
            else
                doc->Selection->Add(r);
        }
        state.ResumeTiming();
        // One command serves all 1,000 ranges, so the time is for the whole selection, not for a
        // single range.
        Paste(*doc, block);
        benchmark::DoNotOptimize(doc->Par(0)->Length);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteIntoThousandRanges)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
