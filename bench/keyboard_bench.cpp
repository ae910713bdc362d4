// The document window's keyboard on the headless display, in a 1920 x 1080
// window showing page 500 of a document of about 1,000 pages: one typed
// letter from its key-down and character messages to the repainted window
// (aim under 2 ms at the median and the 99th percentile), with the shares of
// the key messages (typing) and of the idle pass that follows (relayout and
// painting), in a paragraph of text and in one holding a note's reference
// mark; and 1,000 Down-arrow presses through the laid-out lines.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/shown_window.h"
#include "document/selection.h"

namespace {

using namespace vlx;
using vlx::bench::TShownWindow;
namespace hl = platform::headless;
using TClock = std::chrono::steady_clock;

// The caret at the start of the first paragraph of several words on the
// page shown: one with a note's reference mark in it (typing there lays the
// pages out again, as the note may move), or one without.
bool PlaceCaretOnShownPage(TShownWindow& shown, bool withNote = false) {
    TDoc& doc = *shown.Doc;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        const TPar& par = *doc.Par(i);
        if (par.LineCount() == 0 || par.Length < 20 || doc.IsTablePar(i)) continue;
        if (par.HasNoteNumberChar() != withNote) continue;
        const TPage* page = PageOfLine(par.LineAt(0));
        if (!page || page->Index < 500) continue;
        doc.PlaceCaretAtPos(TDocPos{i, 0, 0, 0}, kCaretCollapse);
        doc.ScrollCaretIntoView(3);
        hl::PumpUntilIdle();
        return true;
    }
    return false;
}

void Press(TDocForm& form, uint16_t key, uint16_t character) {
    form.Perform(WM_KEYDOWN, key, 1);
    if (character) form.Perform(WM_CHAR, character, 1);
    form.Perform(WM_KEYUP, key, LPARAM(0xC0000001));
}

double Percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    const size_t k = std::min(samples.size() - 1, size_t(double(samples.size() - 1) * p + 0.5));
    std::nth_element(samples.begin(), samples.begin() + std::ptrdiff_t(k), samples.end());
    return samples[k];
}

double Micros(TClock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void BM_TypedLetterOnPage500(benchmark::State& state) {
    TShownWindow shown;
    if (!PlaceCaretOnShownPage(shown, state.range(0) != 0)) {
        state.SkipWithError("no paragraph on page 500");
        return;
    }
    TDocForm& form = *shown.Form;
    std::vector<double> total;
    std::vector<double> typing;
    std::vector<double> idle;
    int32_t typed = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        Press(form, 'A', u'a');
        const auto keys = TClock::now();
        hl::PumpUntilIdle();
        const auto end = TClock::now();
        total.push_back(Micros(end - start));
        typing.push_back(Micros(keys - start));
        idle.push_back(Micros(end - keys));
        // Every 40 letters the line goes back to what it was.
        if (++typed == 40) {
            state.PauseTiming();
            for (; typed > 0; --typed) Press(form, VK_BACK, 0);
            hl::PumpUntilIdle();
            state.ResumeTiming();
        }
    }
    state.counters["median_us"] = Percentile(total, 0.5);
    state.counters["p99_us"] = Percentile(total, 0.99);
    state.counters["typing_us"] = Percentile(typing, 0.5);
    state.counters["relayout_paint_us"] = Percentile(idle, 0.5);
}
// Argument 0: a paragraph of text; 1: a paragraph holding a note's
// reference mark.
BENCHMARK(BM_TypedLetterOnPage500)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ThousandDownArrows(benchmark::State& state) {
    TShownWindow shown;
    if (!PlaceCaretOnShownPage(shown)) {
        state.SkipWithError("no paragraph on page 500");
        return;
    }
    TDocForm& form = *shown.Form;
    TDoc& doc = *shown.Doc;
    const TDocPos start = doc.Caret;
    int32_t passed = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) Press(form, VK_DOWN, 0);
        hl::PumpUntilIdle();
        state.PauseTiming();
        passed = doc.Caret.Par - start.Par;
        doc.PlaceCaretAtPos(start, kCaretCollapse);
        doc.ScrollCaretIntoView(3);
        hl::PumpUntilIdle();
        state.ResumeTiming();
    }
    state.counters["pars_passed"] = double(passed);
}
BENCHMARK(BM_ThousandDownArrows)->Unit(benchmark::kMillisecond);

}  // namespace
