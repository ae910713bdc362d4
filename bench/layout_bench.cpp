// The layout driver on a generated document of about 1,000 pages (mixed
// paragraphs in several fonts and sizes, tables, lists, footnotes, headers
// and footers):
//   BM_OpenAndLayOut     opening the RTF from memory, laying out every page
//                        and counting them; each run in a child process, so
//                        that its peak memory is its own (peak_mb).
//   BM_TypeOnPage500     one character typed inside a line on page 500 of
//                        the laid-out document, up to the end of its
//                        post-actions.
//   BM_BreakOnPage500    a paragraph break typed there: the pages from the
//                        changed one to the last visible one are built
//                        again, and the pages after them wait to be given
//                        back.
// Both report the median and the 99th percentile of their runs (median_us,
// p99_us). Aims: opening and laying out under 1.3 s and 100 MB; a typed
// character or a paragraph break under 2 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "foundation/memory.h"

namespace {

using namespace vlx;

class TGenerator {
public:
    explicit TGenerator(uint32_t seed) : Random(seed) {}

    std::string Document(int32_t blocks) {
        Out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}{\\f2 Courier New;}"
              "{\\f3 Georgia;}}"
              "{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"
              "\\fi-360\\li720}\\listid1}{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}"
              "\\fi-360\\li720}\\listid2}}"
              "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}"
              "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\headery720\\footery720"
              "{\\header\\pard\\plain\\qc\\f1\\fs20 Generated layout document\\par}"
              "{\\footer\\pard\\plain\\qr\\fs18 Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}\n";
        for (int32_t b = 0; b < blocks; ++b) {
            const int32_t kind = Pick(20);
            if (kind < 12)
                Paragraph();
            else if (kind < 15)
                List();
            else if (kind < 17)
                NoteParagraph();
            else
                Table();
        }
        Out += "\\pard\\plain end\\par}";
        return std::move(Out);
    }

private:
    int32_t Pick(int32_t n) { return n <= 1 ? 0 : int32_t(Random() % uint32_t(n)); }

    void Words(int32_t n) {
        static const char* const kWords[] = {"the",  "of",   "layout", "a",    "box",     "page", "column",
                                             "text", "cell", "row",    "word", "measure", "and",  "with",
                                             "into", "line", "height", "font", "break",   "to"};
        for (int32_t i = 0; i < n; ++i) {
            Out += kWords[Pick(int32_t(std::size(kWords)))];
            Out += ' ';
        }
    }

    void CharFormat() {
        Out += "\\f" + std::to_string(Pick(4)) + "\\fs" + std::to_string(18 + 2 * Pick(6));
        if (Pick(6) == 0) Out += "\\b";
        if (Pick(8) == 0) Out += "\\i";
        Out += ' ';
    }

    void Paragraph() {
        Out += "\\pard\\plain\\sa120";
        if (Pick(3) == 0) Out += "\\qj";
        if (Pick(10) == 0) Out += "\\keepn";
        CharFormat();
        Words(8 + Pick(Pick(5) == 0 ? 200 : 70));
        if (Pick(4) == 0) {
            Out += "{";
            CharFormat();
            Words(3 + Pick(10));
            Out += "}";
        }
        Out += "\\par\n";
    }

    void List() {
        const int32_t items = 2 + Pick(5);
        const int32_t list = 1 + Pick(2);
        for (int32_t i = 0; i < items; ++i) {
            Out += "\\pard\\plain\\ls" + std::to_string(list) + "\\fi-360\\li720 ";
            CharFormat();
            Words(4 + Pick(30));
            Out += "\\par\n";
        }
    }

    void NoteParagraph() {
        Out += "\\pard\\plain\\sa120 ";
        CharFormat();
        Words(5 + Pick(40));
        Out += "{\\super\\chftn}{\\footnote\\pard\\plain\\fs18{\\super\\chftn} ";
        Words(4 + Pick(40));
        Out += "}";
        Words(Pick(30));
        Out += "\\par\n";
    }

    void Table() {
        const int32_t rows = 2 + Pick(6);
        const int32_t cells = 2 + Pick(4);
        const int32_t width = 9000 / cells;
        for (int32_t r = 0; r < rows; ++r) {
            Out += "\\trowd\\trgaph108";
            if (r == 0) Out += "\\trhdr";
            for (int32_t c = 0; c < cells; ++c)
                Out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\cellx" + std::to_string((c + 1) * width);
            Out += '\n';
            for (int32_t c = 0; c < cells; ++c) {
                Out += "\\pard\\plain\\intbl ";
                CharFormat();
                Words(1 + Pick(15));
                Out += "\\cell ";
            }
            Out += "\\row\n";
        }
    }

    std::mt19937 Random;
    std::string Out;
};

// Blocks of the generated document: about 1,000 pages of Letter size.
constexpr int32_t kBlocks = 6700;

const std::string& Rtf() {
    static const std::string rtf = TGenerator(26).Document(kBlocks);
    return rtf;
}

void BM_OpenAndLayOut(benchmark::State& state) {
    const std::string& rtf = Rtf();
    bench::TChildMeasure measure;
    for (auto _ : state) {
        const bool done = bench::MeasureInChild(
                [&rtf] {
                    TDoc doc;
                    if (!OpenRtfInMemory(doc, rtf)) return -1.0;
                    doc.PaginateToEnd();
                    return double(doc.PageCount());
                },
                measure);
        if (!done) {
            state.SkipWithError("opening or laying out failed");
            break;
        }
    }
    state.counters["pages"] = measure.Result;
    state.counters["open_and_layout_s"] = measure.Seconds;
    state.counters["peak_mb"] = measure.PeakMb;
}
BENCHMARK(BM_OpenAndLayOut)->Unit(benchmark::kMillisecond)->Iterations(3);

// A laid-out document in a window of 1200 x 900 pixels, showing page 500.
struct TShownDocument {
    TDoc Doc;
    TDocFormBase Window{Doc};
    bool Ready = false;

    TShownDocument() {
        if (!OpenRtfInMemory(Doc, Rtf())) return;
        Window.ClientWidth = 1200;
        Window.ClientHeight = 900;
        Window.ClientRect = {0, 0, 1200, 900};
        Doc.Form = &Window;
        Doc.PaginateToEnd();
        Ready = Doc.PageCount() > 500;
    }
    ~TShownDocument() { Doc.Form = nullptr; }

    // The start of a line on page 500 that is neither its paragraph's first
    // nor its last: typing there keeps the paragraph's line structure.
    bool CaretOnPage500() {
        TPage* page = Doc.PageAt(500);
        TList lines;
        page->CollectLines(StoryBit(kStoryMain), lines);
        for (int32_t i = 0; i < lines.Count; ++i) {
            const TLine& line = *lines.ItemAs<TLine>(i);
            if (!line.Par || line.Index == 0 || line.Index + 1 >= line.Par->LineCount()) continue;
            const int32_t par = line.Par->Index();
            if (par < 0 || IsTablePar(Doc, par)) continue;
            Doc.Caret = TDocPos{par, line.First + 1, 0, 0};
            return true;
        }
        return false;
    }

    void Type(char16_t ch) {
        TMemory text;
        text.AppendWideString(std::u16string_view(&ch, 1));
        Doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&text), 0);
    }
};

double Percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    const size_t k = std::min(samples.size() - 1, size_t(double(samples.size() - 1) * p + 0.5));
    std::nth_element(samples.begin(), samples.begin() + std::ptrdiff_t(k), samples.end());
    return samples[k];
}

void TypeOnPage500(benchmark::State& state, char16_t ch) {
    TShownDocument shown;
    if (!shown.Ready || !shown.CaretOnPage500()) {
        state.SkipWithError("the document did not lay out to page 500");
        return;
    }
    int64_t runs = 0, repaginated = 0;
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        shown.Type(ch);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        ++runs;
        if (!shown.Doc.PaginationComplete) {
            ++repaginated;
            shown.Doc.PaginateToEnd();
        }
        shown.Doc.Undo();
        shown.Doc.PaginateToEnd();
        shown.CaretOnPage500();
        state.ResumeTiming();
    }
    // The share of runs that built pages again (none for a character typed
    // inside a line).
    state.counters["repaginated"] = runs ? double(repaginated) / double(runs) : 0;
    state.counters["median_us"] = Percentile(micros, 0.5);
    state.counters["p99_us"] = Percentile(micros, 0.99);
}

void BM_TypeOnPage500(benchmark::State& state) { TypeOnPage500(state, u'x'); }
BENCHMARK(BM_TypeOnPage500)->Unit(benchmark::kMicrosecond);

void BM_BreakOnPage500(benchmark::State& state) { TypeOnPage500(state, u'\r'); }
BENCHMARK(BM_BreakOnPage500)->Unit(benchmark::kMillisecond);

}  // namespace
