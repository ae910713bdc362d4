// Editing at scale: for n = 1,000 and n = 10,000, each item as its own
// command through the command entry of a document with a window (so that
// every command is recorded), then every command undone one by one and
// redone one by one:
//   BM_Footnotes      n footnotes, one in each of n paragraphs;
//   BM_Bookmarks      n bookmarks, one at the start of each paragraph;
//   BM_IndexEntries   n index entries, one in each paragraph;
//   BM_TableOfContents a table of contents over n headings (three levels);
//   BM_Index          an index over n entries.
// Undoing all commands must give back the document as it was before them.
// Each reports the whole time of the commands ("do ms", "undo+redo ms")
// and the time per item in microseconds, so that the two sizes side by
// side show whether the cost grows linearly with n. Aims at n = 10,000:
// each under 0.5 s, the index under 1 s.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "document/command_entry.h"
#include "document/document.h"
#include "document/field_instructions.h"
#include "document/layout/doc_form.h"
#include "document/model_dump.h"
#include "foundation/unicode.h"

namespace {

using namespace vlx;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

intptr_t Ptr(const void* p) { return reinterpret_cast<intptr_t>(p); }

// A document with a window, so that its commands are recorded.
struct TScaleDoc {
    TDoc Doc;
    TDocFormBase Window{Doc};
    TScaleDoc() { Doc.Form = &Window; }
    ~TScaleDoc() { Doc.Form = nullptr; }
    void CaretAt(int32_t par, int32_t offset) {
        Doc.Selection->Clear();
        Doc.Caret = TDocPos{par, offset, 0, 0};
    }
};

// Times the commands, then undoing all of them one by one and redoing them
// one by one; counters per item.
void Measure(benchmark::State& state, int32_t items, const std::function<void(TScaleDoc&)>& prepare,
             const std::function<int32_t(TScaleDoc&)>& perform) {
    double doSeconds = 0;
    double undoRedoSeconds = 0;
    for (auto _ : state) {
        TScaleDoc d;
        prepare(d);
        const std::string original = DumpDocument(d.Doc, kDumpNoTimes);
        auto start = std::chrono::steady_clock::now();
        const int32_t commands = perform(d);
        doSeconds += Seconds(start);
        start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < commands; ++i) d.Doc.Undo();
        undoRedoSeconds += Seconds(start);
        // Undoing every command gives back the document it started from.
        if (DumpDocument(d.Doc, kDumpNoTimes) != original) state.SkipWithError("undoing all changed the document");
        start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < commands; ++i) d.Doc.Redo();
        undoRedoSeconds += Seconds(start);
        if (d.Doc.CanRedo()) state.SkipWithError("a command was not redone");
    }
    const double runs = double(state.iterations());
    state.counters["do ms"] = doSeconds * 1000 / runs;
    state.counters["undo+redo ms"] = undoRedoSeconds * 1000 / runs;
    state.counters["do us/item"] = doSeconds * 1e6 / runs / items;
    state.counters["undo+redo us/item"] = undoRedoSeconds * 1e6 / runs / items;
}

void PlainParagraphs(TScaleDoc& d, int32_t n) {
    bench::FillWithBoldPhraseParagraphs(d.Doc, n, true);
    d.Doc.PaginateToEnd();
}

void BM_Footnotes(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    Measure(
            state, n, [n](TScaleDoc& d) { PlainParagraphs(d, n); },
            [n](TScaleDoc& d) {
                TInsertNote_Options options;
                for (int32_t i = 0; i < n; ++i) {
                    d.CaretAt(i, 10);
                    d.Doc.PerformCmdData(kCmdInsertNote, Ptr(&options));
                }
                return n;
            });
}
BENCHMARK(BM_Footnotes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Bookmarks(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < n; ++i) names.push_back(Utf8ToUtf16("Mark_" + std::to_string(i)));
    Measure(
            state, n, [n](TScaleDoc& d) { PlainParagraphs(d, n); },
            [n, &names](TScaleDoc& d) {
                for (int32_t i = 0; i < n; ++i) {
                    d.CaretAt(i, 0);
                    d.Doc.PerformCmdData(kCmdInsertBookmark, Ptr(&names[size_t(i)]));
                }
                return n;
            });
}
BENCHMARK(BM_Bookmarks)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_IndexEntries(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    std::vector<std::u16string> entries;
    for (int32_t i = 0; i < n; ++i) entries.push_back(Utf8ToUtf16("XE \"term" + std::to_string(i % 997) + "\""));
    Measure(
            state, n, [n](TScaleDoc& d) { PlainParagraphs(d, n); },
            [n, &entries](TScaleDoc& d) {
                for (int32_t i = 0; i < n; ++i) {
                    d.CaretAt(i, 4);
                    d.Doc.PerformCmdData(kCmdInsertIndexEntry, Ptr(&entries[size_t(i)]));
                }
                return n;
            });
}
BENCHMARK(BM_IndexEntries)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

std::string HeadingsRtf(int32_t headings) {
    std::string rtf =
            "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0\\b heading 1;}"
            "{\\s2\\outlinelevel1 heading 2;}{\\s3\\outlinelevel2\\i heading 3;}}\\pard\\plain Contents follow.\\par";
    for (int32_t i = 0; i < headings; ++i) {
        const int32_t level = i % 3 + 1;
        rtf += "\\pard\\plain\\s" + std::to_string(level) + "\\outlinelevel" + std::to_string(level - 1) +
               " Heading number " + std::to_string(i) + "\\par\\pard\\plain Body text of the section " +
               std::to_string(i) + ", long enough to take a line or two of the page.\\par";
    }
    return rtf + "}";
}

void BM_TableOfContents(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    const std::string rtf = HeadingsRtf(n);
    Measure(
            state, n,
            [&rtf](TScaleDoc& d) {
                OpenRtfInMemory(d.Doc, rtf);
                d.Doc.PaginateToEnd();
            },
            [](TScaleDoc& d) {
                d.CaretAt(0, 0);
                TTOC_Options options;
                d.Doc.PerformCmdData(kCmdGenerateToc, Ptr(&options));
                return 1;
            });
}
BENCHMARK(BM_TableOfContents)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

std::string IndexedRtf(int32_t entries) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
    constexpr int32_t kPerParagraph = 10;
    for (int32_t e = 0; e < entries; e += kPerParagraph) {
        rtf += "\\pard\\sa240 ";
        for (int32_t k = 0; k < kPerParagraph && e + k < entries; ++k) {
            const int32_t t = (e + k) * 7919 % std::max(1, entries / 4);
            rtf += "word" + std::to_string(k) + " {\\field{\\*\\fldinst XE \"term" + std::to_string(t) + ":sub" +
                   std::to_string(t % 5) + "\"}} ";
        }
        rtf += "\\par\n";
    }
    return rtf + "\\pard\\par}";
}

void BM_Index(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    const std::string rtf = IndexedRtf(n);
    const std::u16string instruction = u"INDEX \\h \"A\"";
    Measure(
            state, n,
            [&rtf](TScaleDoc& d) {
                OpenRtfInMemory(d.Doc, rtf);
                d.Doc.PaginateToEnd();
            },
            [&instruction](TScaleDoc& d) {
                d.CaretAt(d.Doc.StoryLastPar(kStoryMain), 0);
                d.Doc.PerformCmdData(kCmdGenerateIndex, Ptr(&instruction));
                return 1;
            });
}
BENCHMARK(BM_Index)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
