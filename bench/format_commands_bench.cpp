// The formatting commands on long documents: "Select list" (9562) and
// "Resume previous list" (9351) over 20,000 list paragraphs (aim: each
// under 30 ms), and "Bold" on the whole of a 1,000-page document through the
// command system against the same TDoc::Perform call (aim: the command
// layer adds under 1 ms). The document changes are undone outside the
// timing.

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdint>
#include <memory>

#include "bench/bench_support.h"
#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "editing/selection_commands.h"
#include "graphics/format_records.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/commands.h"
#include "ui/shell/font_commands.h"
#include "ui/shell/paragraph_commands.h"

namespace {

using namespace vlx;

constexpr int32_t kListParagraphs = 20000;

// 20,000 list paragraphs: the first half in one numbered list, the second
// half in an equal list of its own.
struct TListDoc {
    TDoc Doc;
    TDocFormBase Window{Doc};
    TAutoList* First = nullptr;
    TAutoList* Second = nullptr;
    TListDoc() {
        InstallParagraphCommands();
        Doc.InitNewDocument();
        Doc.Pars.Clear();
        for (int32_t& c : Doc.StoryParCounts) c = 0;
        std::unique_ptr<TAutoList> made = CreateAutoList();
        made->SingleLevel = 1;
        made->Levels[0].NumberText = std::u16string(u"\x0000.", 2);
        First = Doc.AutoLists.Add(CloneAutoList(*made));
        Second = Doc.AutoLists.Add(std::move(made));
        for (int32_t i = 0; i < kListParagraphs; ++i) {
            TPar* par = Doc.AddPar(kStoryMain);
            par->AppendText(u"An item of the list with a few words");
            par->AppendSpecialChar(kCharParEnd);
            TParFormat f = par->Format;
            f.List = int32_t((i < kListParagraphs / 2 ? First : Second)->Handle);
            f.ListLevel = 0;
            par->Format = f;
        }
        Doc.RenumberParsFrom(0);
        Doc.SectionsChanged();
        Doc.Form = &Window;
        ActivateDocument(&Doc);
        // Numbered and laid out whole beforehand, as an opened document is
        // once the idle pagination is done.
        Doc.ListLabelsStale = true;
        Doc.Paginate(0, INT32_MAX);
    }
    ~TListDoc() {
        ActivateDocument(nullptr);
        Doc.Form = nullptr;
    }
    void CaretAt(int32_t par) { Doc.PlaceCaret(TDocPos{par, 0, 0, 0}, 0x04); }
};

void BM_SelectList(benchmark::State& state) {
    TListDoc d;
    for (auto _ : state) {
        state.PauseTiming();
        d.CaretAt(kListParagraphs / 4);
        state.ResumeTiming();
        ExecuteCommand(9562);
    }
    state.counters["ranges"] = double(d.Doc.Selection->Count());
}
BENCHMARK(BM_SelectList)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ResumePreviousList(benchmark::State& state) {
    TListDoc d;
    for (auto _ : state) {
        state.PauseTiming();
        d.CaretAt(kListParagraphs * 3 / 4);
        state.ResumeTiming();
        ExecuteCommand(9351);
        state.PauseTiming();
        d.Doc.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ResumePreviousList)->Unit(benchmark::kMillisecond)->Iterations(10);

// 46,000 paragraphs of one line each: about 1,000 pages.
struct TBigDoc {
    TDoc Doc;
    TDocFormBase Window{Doc};
    int32_t Pages = 0;
    TBigDoc() {
        InstallFontCommands();
        bench::FillWithBoldPhraseParagraphs(Doc, bench::kBoldPhraseParagraphsPerPage * 1000, true);
        Pages = bench::LaidOutPages(Doc);
        Doc.Form = &Window;
        SelectAll(Doc);
        ActivateDocument(&Doc);
    }
    ~TBigDoc() {
        ActivateDocument(nullptr);
        Doc.Form = nullptr;
    }
};

void BM_BoldThroughTheCommandSystem(benchmark::State& state) {
    TBigDoc big;
    for (auto _ : state) {
        ExecuteCommand(12120);
        state.PauseTiming();
        big.Doc.Undo();
        state.ResumeTiming();
    }
    state.counters["pages"] = double(big.Pages);
}
BENCHMARK(BM_BoldThroughTheCommandSystem)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BoldThroughPerform(benchmark::State& state) {
    TBigDoc big;
    for (auto _ : state) {
        TCharFormat bold = UndefinedCharFormat();
        bold[kCharBold] = 1;
        big.Doc.Perform(kCmdFormatFont, 0, 0, 0, reinterpret_cast<intptr_t>(&bold), 0);
        state.PauseTiming();
        big.Doc.Undo();
        state.ResumeTiming();
    }
    state.counters["pages"] = double(big.Pages);
}
BENCHMARK(BM_BoldThroughPerform)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
