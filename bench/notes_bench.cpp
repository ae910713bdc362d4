// Footnotes in bulk: 5,000 footnotes inserted one after another into a
// paragraph of text, each as its own operation; then all of them converted
// to endnotes as one operation.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/position.h"
#include "editing/note_operations.h"

namespace {

using namespace vlx;

constexpr int32_t kNotes = 5000;

std::unique_ptr<TDoc> NewDoc() {
    auto doc = std::make_unique<TDoc>();
    doc->InitNewDocument();
    return doc;
}

// Each note goes behind the previous one's reference mark, so that every
// insertion meets all the notes before it.
void InsertFootnotes(TDoc& doc) {
    TInsertNote_Options options;
    for (int32_t i = 0; i < kNotes; ++i) {
        doc.Selection->Clear();
        doc.Caret = TDocPos{0, i, 0, 0};
        doc.BeginOperation(kUndoOperation);
        InsertNote(doc, options);
        doc.EndOperation(doc.PopOperation());
    }
}

void BM_InsertFiveThousandFootnotes(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TDoc> doc = NewDoc();
        state.ResumeTiming();
        InsertFootnotes(*doc);
        benchmark::DoNotOptimize(doc->StoryParCounts[kStoryFootnotes]);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertFiveThousandFootnotes)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ConvertFiveThousandFootnotesToEndnotes(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TDoc> doc = NewDoc();
        InsertFootnotes(*doc);
        std::vector<TField*> blocks;
        for (TField* f : doc->Fields)
            if (f->Class == kFieldNoteText) blocks.push_back(f);
        state.ResumeTiming();
        doc->BeginOperation(kUndoOperation);
        ConvertNotes(*doc, blocks);
        doc->EndOperation(doc->PopOperation());
        benchmark::DoNotOptimize(doc->StoryParCounts[kStoryEndnotes]);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConvertFiveThousandFootnotesToEndnotes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
