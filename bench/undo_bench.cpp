// The undo history at scale: 100,000 undoable operations on a document of
// 1,000 paragraphs (typed characters, deleted characters and paragraph
// formats at random places), then undoing and redoing all of them. Reports
// the time of each phase and the heap bytes the history holds per step
// (measured with mallinfo2, so 0 under the address sanitizer, which keeps
// its own heap).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>

#include "bench/bench_support.h"
#include "document/content_stream.h"
#include "document/document.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/undo_steps.h"
#include "graphics/format_attributes.h"

namespace {

using namespace vlx;

// Records a long random mix of edits as separate history entries, then walks the whole history
// back and forth, timing the three phases with its own clock. The phases run in that order on one
// document, since undoing needs the recorded entries and redoing needs the undone ones. A second
// benchmark keeps a single entry and flips it repeatedly. Heap readings on either side of the
// recording give the memory per entry.
constexpr int32_t kParagraphs = 1000;
constexpr int32_t kOperations = 100000;

void Build(TDoc& doc) { bench::FillWithBoldPhraseParagraphs(doc, kParagraphs, false); }

// uordblks is the total of bytes currently allocated from malloc, so the difference between two
// readings is net growth, with freed blocks already taken off.
size_t HeapInUse() { return mallinfo2().uordblks; }

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_UndoHistory(benchmark::State& state) {
    double record = 0;
    double undo = 0;
    double redo = 0;
    double bytesPerStep = 0;
    for (auto _ : state) {
        TDoc doc;
        Build(doc);
        // The fixed seed gives the same sequence of edits on each run with the same standard
        // library, which keeps timings comparable.
        std::mt19937 rng(42);
        auto rand = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
        TMemory typed;
        typed.AppendWord(u'x');
        // Read after Build, so the document's initial content is not charged to the history.
        // Growth of the paragraphs during the edits still is.
        const size_t heapBefore = HeapInUse();
        auto start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < kOperations; ++i) {
            const int32_t par = rand(0, kParagraphs - 1);
            const int32_t length = doc.Par(par)->Length;
            doc.BeginOperation(kUndoTextInput);
            const int32_t kind = rand(0, 9);
            // Kinds 0 to 5 insert, 6 and 7 delete, 8 and 9 format: about 60, 20 and 20 percent. A
            // paragraph shorter than 3 takes an insertion whatever the kind, so the deletion below
            // has room for its range.
            if (kind < 6 || length < 3) {
                auto step = std::make_unique<TInsDelOperation>(doc);
                step->StartPar = par;
                step->StartOffset = rand(0, length - 1);
                step->Content.AssignData(typed.Data, typed.Size);
                TSubOperation::Do(std::move(step));
            } else if (kind < 8) {
                auto step = std::make_unique<TInsDelOperation>(doc);
                step->Mode = 1;
                step->StartPar = step->EndPar = par;
                // With a length of 10 the start is at most 8 and the end at most 9, so the
                // paragraph's last position is never deleted.
                step->StartOffset = rand(0, length - 2);
                step->EndOffset = step->StartOffset + 1;
                TSubOperation::Do(std::move(step));
            } else {
                // Starts from a format with its attributes undefined and sets the alignment alone.
                TParFormat f = UndefinedParFormat();
                f.Alignment = int8_t(rand(0, 3));
                FormatParRange(doc, par, par, f);
            }
            // Closes the operation opened above before the next pass, so one edit makes one
            // history entry.
            doc.EndOperation(doc.PopOperation());
        }
        record += Seconds(start);
        const size_t heapAfter = HeapInUse();
        // The sizes are unsigned, so the test keeps a shrinking heap from wrapping to a huge
        // number; the figure then stays as it was. It is overwritten, not summed, and so is not
        // divided by n below.
        if (heapAfter > heapBefore) bytesPerStep = double(heapAfter - heapBefore) / doc.Operations.Count;
        start = std::chrono::steady_clock::now();
        doc.UndoAll();
        undo += Seconds(start);
        start = std::chrono::steady_clock::now();
        doc.RedoAll();
        redo += Seconds(start);
        benchmark::DoNotOptimize(doc.Par(0)->Length);
    }
    const double n = double(state.iterations());
    state.counters["record_ms"] = record / n * 1000;
    state.counters["undo_all_ms"] = undo / n * 1000;
    state.counters["redo_all_ms"] = redo / n * 1000;
    state.counters["bytes_per_step"] = bytesPerStep;
}
BENCHMARK(BM_UndoHistory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Undoing and redoing one typed character, the common case.
void BM_UndoRedoOneCharacter(benchmark::State& state) {
    // The one insertion is recorded outside the loop. Undo followed by Redo brings the document
    // back to the same state, so iterations do not build on each other.
    TDoc doc;
    Build(doc);
    TMemory typed;
    typed.AppendWord(u'x');
    doc.BeginOperation(kUndoTextInput);
    auto step = std::make_unique<TInsDelOperation>(doc);
    step->StartPar = kParagraphs / 2;
    step->StartOffset = 20;
    step->Content.AssignData(typed.Data, typed.Size);
    TSubOperation::Do(std::move(step));
    doc.EndOperation(doc.PopOperation());
    for (auto _ : state) {
        doc.Undo();
        doc.Redo();
    }
}
BENCHMARK(BM_UndoRedoOneCharacter);

}  // namespace
