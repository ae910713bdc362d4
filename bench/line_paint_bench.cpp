// Painting a page of laid-out lines into the shared back buffer: sixty
// lines of mixed text (several fonts and sizes, bold and italic, colours,
// highlights and underlines), every line painted pass by pass as the box
// painter does, at 100 % and at 200 %. Reports milliseconds per page; the
// allocations counter shows that painting allocates nothing once warm.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/allocation_counter.h"
#include "document/document.h"
#include "document/layout/line.h"
#include "document/layout/line_paint.h"
#include "document/paragraph.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "graphics/back_buffer.h"

namespace {

using namespace vlx;

constexpr int32_t kLines = 60;

// Paragraphs of three to four lines each until the page holds kLines lines.
TDoc& PageDoc() {
    static TDoc* doc = [] {
        auto* d = new TDoc;
        std::string rtf =
                "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}{\\f2 Courier New;}}"
                "{\\colortbl;\\red200\\green0\\blue0;\\red255\\green255\\blue0;\\red0\\green90\\blue160;}\\f1\\fs22 ";
        for (int32_t i = 0; i < 20; ++i)
            rtf += "Painting a page draws {\\b every line} of {\\i mixed text}, with {\\f0 other faces} and "
                   "{\\fs28 sizes}, {\\cf1 coloured words}, {\\highlight2 highlighted runs} and {\\ul underlined} "
                   "{\\uldb words}, {\\f2 fixed pitch} and {\\cf3\\b\\i bold italic colour} between plain words "
                   "again.\\par ";
        rtf += "}";
        TDocOpeningOptions options;
        options.Source = kSourceMemory;
        options.Data = reinterpret_cast<const uint8_t*>(rtf.data());
        options.Size = int32_t(rtf.size());
        (void)Open(*d, options);
        return d;
    }();
    return *doc;
}

// Paints up to kLines lines of the laid-out document from y 0 down, pass
// by pass; returns the number painted and the bottom of the last.
int32_t PaintPage(TDoc& doc, HDC dc, int32_t& bottom) {
    int32_t painted = 0;
    int32_t y = 0;
    for (const uint32_t pass : {uint32_t(kPassBackground), uint32_t(kPassText), uint32_t(kPassDecorations)}) {
        painted = 0;
        y = 0;
        for (int32_t p = 0; p < doc.Pars.Count && painted < kLines; ++p) {
            TPar& par = *doc.Par(p);
            for (int32_t i = 0; i < par.LineCount() && painted < kLines; ++i, ++painted) {
                TLine& line = *par.LineAt(i);
                line.Paint(dc, 48, pass, y);
                y += line.DeviceHeight();
            }
        }
    }
    bottom = y;
    return painted;
}

void BM_PaintPage(benchmark::State& state) {
    TDoc& doc = PageDoc();
    doc.SetZoom(int32_t(state.range(0)));
    for (int32_t p = 0; p < doc.Pars.Count; ++p) doc.Par(p)->Reformat(true, 9360);
    TServiceBitmap& buffer = ServiceBitmap();
    buffer.Grow(1400 * int32_t(state.range(0)) / 100, 1900 * int32_t(state.range(0)) / 100);
    const HDC dc = ServiceDC();
    int32_t bottom = 0;
    PaintPage(doc, dc, bottom);  // warm: measured lines, fonts, glyphs and scratch
    // The page's area is cleared before each paint.
    const int32_t right = std::min(buffer.Width, 1000 * int32_t(state.range(0)) / 100);
    const int64_t before = vlx::bench::CountedAllocations();
    int64_t lines = 0;
    for (auto _ : state) {
        buffer.FillBounds(0, 0, right, bottom, 0xFFFFFF);
        vlx::bench::SetCountingAllocations(true);
        lines += PaintPage(doc, dc, bottom);
        ::GdiFlush();
        vlx::bench::SetCountingAllocations(false);
    }
    state.counters["lines"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
    state.counters["allocations"] = benchmark::Counter(double(vlx::bench::CountedAllocations() - before));
    doc.SetZoom(100);
}
BENCHMARK(BM_PaintPage)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
