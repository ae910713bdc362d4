// The document window's keyboard on the headless display, in a 1920 x 1080
// window showing page 500 of a document of about 1,000 pages: one typed
// letter from its key-down and character messages to the repainted window
// (aim under 2 ms at the median and the 99th percentile), with the shares of
// the key messages (typing) and of the idle pass that follows, and the time
// of each keystroke spent laying out again and painting; the same for the
// keystrokes that give the paragraph a new line, which move the text below
// it (new_line_*); in a paragraph of text and in one holding a note's
// reference mark; auto-repeat at 50 keys a second for 10 s, each key against the
// 20 ms until the next; and 1,000 Down-arrow presses through the laid-out
// lines.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "bench/shown_window.h"
#include "document/layout/view_times.h"
#include "document/selection.h"
#include "ui/docwindow/key_commands.h"

namespace {

using namespace vlx;
using vlx::bench::TShownWindow;
namespace hl = platform::headless;
using TClock = std::chrono::steady_clock;

// The caret at the start of the first paragraph of several words on the
// page shown: one with a note's reference mark in it, or one without.
bool PlaceCaretOnShownPage(TShownWindow& shown, bool withNote = false) {
    TDoc& doc = *shown.Doc;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        const TPar& par = *doc.Par(i);
        if (par.LineCount() == 0 || par.Length < 20 || IsTablePar(doc, i)) continue;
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

// The Backspace key's command.
constexpr int32_t kKeyBackspace = 3220;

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

// The processor time this thread has used, in microseconds: set beside the
// wall time, it tells the time the program spent from the time the machine
// gave to others.
double ThreadMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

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
    std::vector<double> processor;
    // The keystrokes that give the paragraph a new line: their pages are
    // built again.
    std::vector<double> newLine;
    std::vector<double> newLineProcessor;
    // Of each keystroke: the time laying out again (the paragraph and the
    // pages built again) and painting; the rest is typing.
    std::vector<double> relayout, paint, newLineRelayout, newLinePaint;
    TViewTimes& requests = ViewTimes();
    int32_t typed = 0;
    for (auto _ : state) {
        const TPar& par = *shown.Doc->Par(shown.Doc->Caret.Par);
        const int32_t lines = par.LineCount();
        const int64_t relayoutBefore = requests.RelayoutNanos;
        const int64_t paintBefore = requests.PaintNanos;
        const double cpuStart = ThreadMicros();
        const auto start = TClock::now();
        Press(form, 'A', u'a');
        const auto keys = TClock::now();
        hl::PumpUntilIdle();
        const auto end = TClock::now();
        processor.push_back(ThreadMicros() - cpuStart);
        relayout.push_back(double(requests.RelayoutNanos - relayoutBefore) / 1e3);
        paint.push_back(double(requests.PaintNanos - paintBefore) / 1e3);
        if (shown.Doc->Par(shown.Doc->Caret.Par)->LineCount() != lines) {
            newLine.push_back(Micros(end - start));
            newLineProcessor.push_back(processor.back());
            newLineRelayout.push_back(relayout.back());
            newLinePaint.push_back(paint.back());
        }
        total.push_back(Micros(end - start));
        typing.push_back(Micros(keys - start));
        idle.push_back(Micros(end - keys));
        // Every 40 letters the line goes back to what it was. (Backspace is
        // a hot key: the window alone does not run it.)
        if (++typed == 40) {
            state.PauseTiming();
            for (; typed > 0; --typed) RunKeyCommand(shown.Doc.get(), kKeyBackspace);
            hl::PumpUntilIdle();
            state.ResumeTiming();
        }
    }
    state.counters["median_us"] = Percentile(total, 0.5);
    state.counters["p99_us"] = Percentile(total, 0.99);
    state.counters["p99_cpu_us"] = Percentile(processor, 0.99);
    state.counters["typing_us"] = Percentile(typing, 0.5);
    state.counters["relayout_paint_us"] = Percentile(idle, 0.5);
    state.counters["relayout_us"] = Percentile(relayout, 0.5);
    state.counters["paint_us"] = Percentile(paint, 0.5);
    state.counters["new_line_us"] = Percentile(newLine, 0.5);
    state.counters["new_line_p99_us"] = Percentile(newLine, 0.99);
    state.counters["new_line_cpu_us"] = Percentile(newLineProcessor, 0.5);
    state.counters["new_line_p99_cpu_us"] = Percentile(newLineProcessor, 0.99);
    state.counters["new_line_relayout_us"] = Percentile(newLineRelayout, 0.5);
    state.counters["new_line_paint_us"] = Percentile(newLinePaint, 0.5);
    state.counters["new_lines"] = double(newLine.size());
}
// Argument 0: a paragraph of text; 1: a paragraph holding a note's
// reference mark.
BENCHMARK(BM_TypedLetterOnPage500)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Auto-repeat at 50 keys a second for 10 s on page 500: 500 repeated key
// messages of one held key, each with its relayout and repaint. The queue
// keeps up when every key is done well within the 20 ms before the next
// one: reports the slowest key (also in processor time, which a loaded
// machine does not inflate), the 99th percentile and how many keys took
// 20 ms or more. Argument 0: a letter held (lines wrap and paragraphs grow
// new lines); 1: Backspace held after it (lines and paragraphs join).
void BM_AutoRepeatAtFiftyKeysASecond(benchmark::State& state) {
    TShownWindow shown;
    if (!PlaceCaretOnShownPage(shown)) {
        state.SkipWithError("no paragraph on page 500");
        return;
    }
    TDocForm& form = *shown.Form;
    const bool backspace = state.range(0) != 0;
    constexpr int kKeys = 500;  // 10 s at 50 keys a second
    constexpr double kPeriodUs = 20000;
    std::vector<double> keys;
    std::vector<double> processor;
    for (auto _ : state) {
        state.PauseTiming();
        if (backspace) {
            for (int i = 0; i < kKeys; ++i) Press(form, 'A', u'a');
            hl::PumpUntilIdle();
        }
        state.ResumeTiming();
        // The held key: one key-down without repeat, then repeats.
        for (int i = 0; i < kKeys; ++i) {
            const LPARAM repeat = i == 0 ? 1 : (LPARAM(1) << 30) | 1;
            const double cpuStart = ThreadMicros();
            const auto start = TClock::now();
            if (backspace) {
                // Backspace is a hot key: the window alone does not run it.
                form.Perform(WM_KEYDOWN, VK_BACK, repeat);
                RunKeyCommand(shown.Doc.get(), kKeyBackspace);
            } else {
                form.Perform(WM_KEYDOWN, 'A', repeat);
                form.Perform(WM_CHAR, u'a', repeat);
            }
            hl::PumpUntilIdle();
            keys.push_back(Micros(TClock::now() - start));
            processor.push_back(ThreadMicros() - cpuStart);
        }
        form.Perform(WM_KEYUP, backspace ? VK_BACK : 'A', LPARAM(0xC0000001));
        state.PauseTiming();
        if (!backspace) {
            for (int i = 0; i < kKeys; ++i) RunKeyCommand(shown.Doc.get(), kKeyBackspace);
            hl::PumpUntilIdle();
        }
        state.ResumeTiming();
    }
    state.counters["max_us"] = keys.empty() ? 0 : *std::max_element(keys.begin(), keys.end());
    state.counters["p99_us"] = Percentile(keys, 0.99);
    state.counters["median_us"] = Percentile(keys, 0.5);
    state.counters["max_cpu_us"] = processor.empty() ? 0 : *std::max_element(processor.begin(), processor.end());
    state.counters["keys_over_20ms"] =
            double(std::count_if(keys.begin(), keys.end(), [](double us) { return us >= kPeriodUs; }));
}
BENCHMARK(BM_AutoRepeatAtFiftyKeysASecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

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
