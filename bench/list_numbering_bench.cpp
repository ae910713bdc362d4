// Renumbering the lists of a document of 10,000 list paragraphs: the first
// pass, which builds every label; a pass after an item was added at the top,
// which changes every number; a pass in which nothing changed; and a deep
// outline in which every label shows the numbers of three levels.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "document/document.h"
#include "document/list_numbering.h"
#include "document/lists.h"
#include "document/paragraph.h"

namespace {

using namespace vlx;

constexpr int32_t kPars = 10000;

std::unique_ptr<TAutoList> OutlineList() {
    auto list = CreateAutoList();
    list->Levels[0].NumberStyle = kNumberUpperRoman;
    list->Levels[0].NumberText = std::u16string(1, char16_t(0)) + u".";
    list->Levels[1].NumberText = std::u16string{char16_t(0), u'.', char16_t(1)};
    list->Levels[2].NumberStyle = kNumberLowerLetter;
    list->Levels[2].NumberText = std::u16string{char16_t(0), u'.', char16_t(1), u'.', char16_t(2), u')'};
    list->Levels[2].LabelAlignment = 2;
    return list;
}

TPar* AddItem(TDoc& doc, const TAutoList& list, int32_t level) {
    TPar* par = doc.Pars.Add(doc.NewPar());
    par->AppendText(u"A list item of a few words");
    par->AppendCode(kCharBold, 1);
    par->AppendSpecialChar(kCharParEnd);
    par->Format.List = int32_t(list.Handle);
    par->Format.ListLevel = int8_t(level);
    return par;
}

// Levels 0, 1, 2, 2, 1, 2, ... with a plain paragraph now and then.
void BuildMixed(TDoc& doc, const TAutoList& list) {
    for (int32_t i = 0; i < kPars; ++i) {
        AddItem(doc, list, i % 50 == 0 ? 0 : (i % 3 == 0 ? 1 : 2));
        if (i % 100 == 7) doc.Pars.Add(doc.NewPar());
    }
}

void BM_RenumberFirstPass(benchmark::State& state) {
    auto list = OutlineList();
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<TDoc>();
        BuildMixed(*doc, *list);
        state.ResumeTiming();
        benchmark::DoNotOptimize(RenumberDocLists(*doc).LabelsRebuilt);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPars);
}
BENCHMARK(BM_RenumberFirstPass)->Unit(benchmark::kMillisecond);

void BM_RenumberAfterInsertAtTop(benchmark::State& state) {
    auto list = OutlineList();
    TDoc doc;
    BuildMixed(doc, *list);
    RenumberDocLists(doc);
    for (auto _ : state) {
        // A level-0 item at the top, then gone again: every number moves
        // twice.
        std::unique_ptr<TPar> top = doc.NewPar();
        top->AppendSpecialChar(kCharParEnd);
        top->Format.List = int32_t(list->Handle);
        doc.Pars.Insert(0, std::move(top));
        benchmark::DoNotOptimize(RenumberDocLists(doc).LabelsRebuilt);
        doc.Pars.Delete(0);
        benchmark::DoNotOptimize(RenumberDocLists(doc).LabelsRebuilt);
    }
    state.SetItemsProcessed(state.iterations() * kPars * 2);
}
BENCHMARK(BM_RenumberAfterInsertAtTop)->Unit(benchmark::kMillisecond);

void BM_RenumberUnchanged(benchmark::State& state) {
    auto list = OutlineList();
    TDoc doc;
    BuildMixed(doc, *list);
    RenumberDocLists(doc);
    for (auto _ : state) benchmark::DoNotOptimize(RenumberDocLists(doc).LabelsRebuilt);
    state.SetItemsProcessed(state.iterations() * kPars);
}
BENCHMARK(BM_RenumberUnchanged)->Unit(benchmark::kMillisecond);

// One level-0 item and 9,999 level-2 items under it: each label's walk back
// to level 0 passes every earlier item unless the walk is kept short.
void BM_RenumberDeepOutline(benchmark::State& state) {
    auto list = OutlineList();
    TDoc doc;
    AddItem(doc, *list, 0);
    for (int32_t i = 1; i < kPars; ++i) AddItem(doc, *list, 2);
    for (auto _ : state) {
        state.PauseTiming();
        // Fresh labels each time, so the pass builds all of them.
        for (int32_t i = 0; i < doc.Pars.Count; ++i) {
            TPar* par = doc.Pars.Item(i);
            par->SetLabel(nullptr);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(RenumberDocLists(doc).LabelsRebuilt);
    }
    state.SetItemsProcessed(state.iterations() * kPars);
}
BENCHMARK(BM_RenumberDeepOutline)->Unit(benchmark::kMillisecond);

}  // namespace
