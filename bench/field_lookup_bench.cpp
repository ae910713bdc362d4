// Caret, format and statistics look-ups in a long document full of fields:
// each of them asks the field index which field lies at a position, as
// layout will for every hyperlink, note number and symbol on every line.
// Each paragraph holds a hyperlink and a footnote.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "bench_support.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/statistics.h"

namespace {

using namespace vlx;

constexpr int32_t kPars = 2000;
// "Text " then the hyperlink's shown text "link": the position after it.
constexpr int32_t kAfterLink = 9;

TDoc& LongDocument() {
    static TDoc* doc = [] {
        std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ";
        for (int32_t i = 0; i < kPars; ++i) {
            const std::string n = std::to_string(i);
            rtf += "Text {\\field{\\*\\fldinst HYPERLINK \"http://example.com/" + n +
                   "\"}{\\fldrslt link}} more{\\super\\chftn{\\footnote\\pard\\plain{\\super\\chftn} Note " + n +
                   ".}} end.\\par\n";
        }
        rtf += "}";
        auto* d = new TDoc;
        if (!OpenRtfInMemory(*d, rtf)) std::abort();
        return d;
    }();
    return *doc;
}

void BM_CharFormatAfterField(benchmark::State& state) {
    TDoc& doc = LongDocument();
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> par(0, kPars - 1);
    TCharFormat format;
    for (auto _ : state) {
        doc.CharFormatInPar(par(random), kAfterLink, format);
        benchmark::DoNotOptimize(format);
    }
}
BENCHMARK(BM_CharFormatAfterField)->Unit(benchmark::kMicrosecond);

void BM_IsNoteEndMark(benchmark::State& state) {
    TDoc& doc = LongDocument();
    const int32_t first = doc.StoryFirstPar(kStoryFootnotes);
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> note(0, doc.StoryParCounts[kStoryFootnotes] - 1);
    for (auto _ : state) {
        const int32_t p = first + note(random);
        TDocPos pos;
        MakeDocPos(p, doc.Par(p)->Length - 1, pos);
        benchmark::DoNotOptimize(IsNoteEndMark(doc, pos));
    }
}
BENCHMARK(BM_IsNoteEndMark)->Unit(benchmark::kMicrosecond);

void BM_RangeCutsField(benchmark::State& state) {
    TDoc& doc = LongDocument();
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> par(0, kPars - 1);
    for (auto _ : state) {
        const int32_t p = par(random);
        TDocRange range;
        MakeDocRange(p, 0, p + 1, 3, range);
        benchmark::DoNotOptimize(RangeCutsField(doc, range, false, nullptr));
    }
}
BENCHMARK(BM_RangeCutsField)->Unit(benchmark::kMicrosecond);

void BM_StatisticsOfOneParagraph(benchmark::State& state) {
    TDoc& doc = LongDocument();
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> par(0, kPars - 1);
    DocStatistics stats;
    for (auto _ : state) {
        const int32_t p = par(random);
        doc.SelectRange(p, 0, kSelectSilent, kParEndOffset, p);
        doc.Statistics(false, stats);
        benchmark::DoNotOptimize(stats.Words);
    }
}
BENCHMARK(BM_StatisticsOfOneParagraph)->Unit(benchmark::kMicrosecond);

}  // namespace
