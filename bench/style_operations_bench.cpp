// Styles on a long document: 46,000 paragraphs (about 1,000 pages), each
// with a bold word. Applying a style with its formats to the whole text,
// then undoing it; and redefining the style of every paragraph, which
// restyles them all keeping their own bold words. Reports the time of each.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "bench/bench_support.h"
#include "document/document.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/undo_steps.h"
#include "editing/style_commands.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"

namespace {

using namespace vlx;

// Each iteration of the two benchmarks builds a fresh document, prepares the style, and then takes
// steady_clock readings around the edit alone. The counters therefore leave out the building and
// the preparation, while the framework's own time column includes them. Edits run between
// BeginOperation and EndOperation, which makes each one a single step that Undo can take back.
constexpr int32_t kParagraphs = bench::kBoldPhraseParagraphsPerPage * 1000;

void Build(TDoc& doc) { bench::FillWithBoldPhraseParagraphs(doc, kParagraphs, true); }

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs from offset 0 of the first paragraph to the full Length of the last, so the document must
// hold at least one paragraph.
void WholeText(TDoc& doc, TDocRange& range) {
    MakeDocRange(0, 0, doc.Pars.Count - 1, doc.Par(doc.Pars.Count - 1)->Length, range);
}

void BM_ApplyStyleToWholeDocument(benchmark::State& state) {
    double apply = 0;
    double undo = 0;
    for (auto _ : state) {
        TDoc doc;
        Build(doc);
        // The heading style is ensured in an operation of its own before the clock starts, so it
        // is neither timed nor part of the step undone below.
        doc.BeginOperation(kUndoFormatStyles);
        const int32_t heading = EnsureBuiltInStyle(doc, kStyleHeading1);
        doc.EndOperation(doc.PopOperation());
        TDocRange range;
        WholeText(doc, range);
        auto start = std::chrono::steady_clock::now();
        doc.BeginOperation(kUndoApplyStyle);
        // A negative index from EnsureBuiltInStyle falls back to style 0.
        ApplyStyle(doc, nullptr, &range, nullptr, nullptr, true, heading < 0 ? 0 : heading);
        doc.EndOperation(doc.PopOperation());
        apply += Seconds(start);
        start = std::chrono::steady_clock::now();
        doc.Undo(false);
        undo += Seconds(start);
    }
    // Summed seconds become mean milliseconds: 1.5 s over 3 iterations gives 500.
    state.counters["apply_ms"] = apply * 1000 / double(state.iterations());
    state.counters["undo_ms"] = undo * 1000 / double(state.iterations());
}
BENCHMARK(BM_ApplyStyleToWholeDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RedefineTheStyleOfEveryParagraph(benchmark::State& state) {
    double redefine = 0;
    for (auto _ : state) {
        TDoc doc;
        // Nothing undoes the restyling, so a reused document would already be italic in the second
        // iteration.
        Build(doc);
        auto info = std::make_unique<TFormatStyleListInfo>(doc.Styles);
        info->Styles->Style(kStyleNormal)->CharFormat[kCharItalic] = 1;
        info->MarkChanged(kStyleNormal);
        const auto start = std::chrono::steady_clock::now();
        doc.BeginOperation(kUndoFormatStyles);
        // Ownership of info passes on here; nothing after this may use it.
        FormatStyleList(doc, nullptr, nullptr, std::move(info));
        doc.EndOperation(doc.PopOperation());
        redefine += Seconds(start);
    }
    state.counters["restyle_ms"] = redefine * 1000 / double(state.iterations());
}
BENCHMARK(BM_RedefineTheStyleOfEveryParagraph)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
