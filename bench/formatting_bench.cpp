// Formatting a whole long document: bold applied to all of a 1,000-page
// document and undone, and the font size of the whole document stepped by
// a half point and undone. The document has a heading of a larger size every
// 20 paragraphs, so that stepping the size walks runs of mixed sizes. Each
// iteration leaves the document as it found it. Aim: each under 50 ms.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "document/document.h"
#include "document/formatting.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/undo_steps.h"
#include "editing/formatting_steps.h"
#include "graphics/format_attributes.h"

namespace {

using namespace vlx;

// About 12 paragraphs of 250 characters fill a page.
constexpr int32_t kParagraphs = 12000;

std::unique_ptr<TDoc> BuildDocument() {
    auto doc = std::make_unique<TDoc>();
    doc->Pars.Clear();
    for (int32_t& c : doc->StoryParCounts) c = 0;
    for (int32_t i = 0; i < kParagraphs; ++i) {
        TPar* p = doc->AddPar(kStoryMain);
        if (i % 20 == 0) {
            p->AppendCode(kCharSize, 32);
            p->AppendText(u"A heading of the chapter");
            p->AppendSpecialChar(kCharParEnd);
            continue;
        }
        for (int32_t k = 0; k < 4; ++k) {
            p->AppendText(u"The quick brown fox jumps over the lazy dog, ");
            p->AppendCode(kCharItalic, 1);
            p->AppendText(u"again");
            p->AppendCode(kCharItalic, 0);
            p->AppendText(u" and again. ");
        }
        p->AppendSpecialChar(kCharParEnd);
    }
    doc->RenumberParsFrom(0);
    return doc;
}

TDoc& Document() {
    static std::unique_ptr<TDoc> doc = BuildDocument();
    return *doc;
}

// Runs the edit as one operation and takes it back.
template <class F>
void EditAndUndo(TDoc& doc, F&& edit) {
    doc.BeginOperation(kUndoOperation);
    edit();
    doc.EndOperation(doc.PopOperation());
    doc.Undo(false);
}

void BM_BoldWholeDocumentAndUndo(benchmark::State& state) {
    TDoc& doc = Document();
    const TDocRange all = MainTextRange(doc);
    TCharFormat bold = UndefinedCharFormat();
    bold[kCharBold] = 1;
    for (auto _ : state) EditAndUndo(doc, [&] { doc.FormatFont(nullptr, &all, bold); });
    state.counters["pages"] = kParagraphs / 12;
}
BENCHMARK(BM_BoldWholeDocumentAndUndo)->Unit(benchmark::kMillisecond);

void BM_StepFontSizeWholeDocument(benchmark::State& state) {
    TDoc& doc = Document();
    TPooledFragment all(FragmentFromRange(MainTextRange(doc)));
    for (auto _ : state) EditAndUndo(doc, [&] { StepCharAttribute(doc, all.get(), 1, kCharSize); });
    state.counters["pages"] = kParagraphs / 12;
}
BENCHMARK(BM_StepFontSizeWholeDocument)->Unit(benchmark::kMillisecond);

}  // namespace
