// The document model at scale: the section of every paragraph of a long
// document with many sections, and style sheets of the size a damaged or
// generated file may bring (names repaired, styles imported).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "document/document.h"
#include "document/paragraph.h"
#include "foundation/format.h"
#include "foundation/unicode.h"
#include "graphics/style_sheets.h"

namespace {

using namespace vlx;

// n paragraphs, a section break after every tenth.
void BuildSections(TDoc& doc, int32_t n) {
    doc.Par(0)->AppendSpecialChar(kCharParEnd);
    for (int32_t i = 1; i < n; ++i) {
        TPar* par = doc.AddPar(kStoryMain);
        if (i % 10 == 9 && i + 1 < n) {
            TSection* s = doc.NewSection(doc.Sections.Count - 1);
            par->AppendCode(kEscSectionBreak, int32_t(s->Handle));
        } else {
            par->AppendSpecialChar(kCharParEnd);
        }
    }
}

void BM_SectionOfEveryParagraph(benchmark::State& state) {
    TDoc doc;
    BuildSections(doc, int32_t(state.range(0)));
    for (auto _ : state) {
        doc.SectionsChanged();
        int64_t sum = 0;
        for (int32_t i = 0; i < doc.Pars.Count; ++i) sum += doc.SectionOfPar(i)->Number;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SectionOfEveryParagraph)->Arg(10000)->Arg(100000);

// A sheet whose styles all lack names.
void BM_FixNamesOfUnnamedStyles(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TStyleList sheet;
        for (int32_t i = 0; i < state.range(0); ++i) sheet.AddNewStyle(nullptr);
        state.ResumeTiming();
        sheet.FixNames();
        benchmark::DoNotOptimize(sheet.Style(0)->Name);
    }
}
BENCHMARK(BM_FixNamesOfUnnamedStyles)->Arg(1000)->Arg(10000);

// Every style of a large source sheet imported into an empty one, each based
// on the one before.
void BM_ImportLargeSheet(benchmark::State& state) {
    TStyleList source;
    for (int32_t i = 0; i < state.range(0); ++i) {
        TStyle* s = source.AddNewStyle(nullptr);
        s->Name = s->DisplayName = Utf8ToUtf16(Format("Style of the source %d", {i}));
        s->BaseStyle = i - 1;
    }
    for (auto _ : state) {
        TStyleList target;
        TImportStylesInfo info(&source);
        for (int32_t i = source.Count - 1; i >= 0; --i) info.Queue.Add(i);
        benchmark::DoNotOptimize(target.ImportStyles(info, nullptr, false));
    }
}
BENCHMARK(BM_ImportLargeSheet)->Arg(1000)->Arg(10000);

}  // namespace
