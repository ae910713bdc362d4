// Field markers across edits at scale: typing at the start of a hyperlink
// (its start marker moves behind every keystroke) and deleting a range that
// cuts 5,000 bookmarks in two (each keeps its marker outside the range),
// then undoing it. Reports the time per keystroke and per deletion with its
// undo.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/layout/doc_form.h"
#include "document/paragraph.h"
#include "graphics/format_attributes.h"

namespace {

using namespace vlx;

constexpr int32_t kParagraphs = 5000;
constexpr int32_t kKeystrokes = 2000;

// Paragraph i holds the end of bookmark i - 1 and the start of bookmark i
// (the last one ends with its paragraph); paragraph 0 starts with a
// hyperlink over its first word.
void Build(TDoc& doc, TField*& link) {
    doc.InitNewDocument();
    doc.Pars.Clear();
    for (int32_t& c : doc.StoryParCounts) c = 0;
    link = doc.AdoptField(std::make_unique<TField>(kFieldInstruction, kFieldTypeHyperlink));
    TField* previous = nullptr;
    for (int32_t i = 0; i < kParagraphs; ++i) {
        TPar* p = doc.AddPar(kStoryMain);
        if (i == 0) p->AppendCode(kEscFieldStart, int32_t(link->Handle));
        p->AppendText(u"Some");
        if (i == 0) p->AppendCode(kEscFieldEnd, int32_t(link->Handle));
        p->AppendText(u" text ");
        if (previous) p->AppendCode(kEscFieldEnd, int32_t(previous->Handle));
        p->AppendText(u"with a bookmark ");
        auto mark = CreateBookmark(u"b");
        previous = doc.AdoptField(std::move(mark));
        p->AppendCode(kEscFieldStart, int32_t(previous->Handle));
        p->AppendText(u"starting here.");
        if (i == kParagraphs - 1) p->AppendCode(kEscFieldEnd, int32_t(previous->Handle));
        p->AppendSpecialChar(kCharParEnd);
    }
    doc.RenumberParsFrom(0);
    doc.StateFlags[kStateFieldIndexStale] = 1;
}

void BM_TypeAtAHyperlinkStart(benchmark::State& state) {
    double seconds = 0;
    for (auto _ : state) {
        TDoc doc;
        TField* link = nullptr;
        Build(doc, link);
        TDocFormBase window(doc);
        doc.Form = &window;  // commands leave history entries
        doc.Caret = TDocPos{0, 0, 0, 0};
        TMemory key;
        const auto start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < kKeystrokes; ++i) {
            key.SetSize(0);
            key.AppendWord(u'x');
            doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&key), 0);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(doc.Operations.Count);
        doc.Form = nullptr;
    }
    state.counters["us_per_keystroke"] = seconds / double(state.iterations()) / kKeystrokes * 1e6;
}
BENCHMARK(BM_TypeAtAHyperlinkStart)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeleteAcrossFiveThousandBookmarksAndUndo(benchmark::State& state) {
    double seconds = 0;
    for (auto _ : state) {
        TDoc doc;
        TField* link = nullptr;
        Build(doc, link);
        TDocFormBase window(doc);
        doc.Form = &window;
        // From inside paragraph 0 to inside the last one: every bookmark
        // but the last has both markers in the range and is deleted whole;
        // the last one's start marker moves to the deletion point.
        TDocPos from{0, 8, 0, 0};
        TDocPos to{kParagraphs - 1, 30, 0, 0};
        const auto start = std::chrono::steady_clock::now();
        doc.Perform(kCmdDeleteText, 0, 0, 0, reinterpret_cast<intptr_t>(&to), reinterpret_cast<intptr_t>(&from));
        doc.Undo();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(doc.Pars.Count);
        doc.Form = nullptr;
    }
    state.counters["ms_per_delete_and_undo"] = seconds / double(state.iterations()) * 1e3;
}
BENCHMARK(BM_DeleteAcrossFiveThousandBookmarksAndUndo)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
