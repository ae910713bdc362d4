// Painting laid-out pages into the shared back buffer: the visible area of a
// document of 1,000 pages at 100 % (two pages from its middle, each page
// with its boxes, margins and lines), and the same for a page of tables
// (borders and cell shading on every grid line). Reports milliseconds per
// pair of pages; the allocations counter shows what painting allocates once
// warm.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/allocation_counter.h"
#include "document/document.h"
#include "document/layout/box.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "graphics/back_buffer.h"
#include "tests/support/layout_documents.h"

namespace {

using namespace vlx;

TDoc* OpenLaidOut(const std::string& rtf) {
    auto* doc = new TDoc;
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Data = reinterpret_cast<const uint8_t*>(rtf.data());
    options.Size = int32_t(rtf.size());
    (void)Open(*doc, options);
    doc->PaginateToEnd();
    return doc;
}

// 1,000 pages of plain paragraphs.
TDoc& ThousandPages() {
    static TDoc* doc = OpenLaidOut(FloatingShapePagesRtf(1000, 0));
    return *doc;
}

// Rows of three bordered cells, every other one shaded, over several pages.
TDoc& TablePages() {
    static TDoc* doc = [] {
        std::string rtf =
                "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green220\\blue240;}"
                "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440 ";
        for (int32_t r = 0; r < 300; ++r) {
            rtf += "\\trowd\\trgaph108";
            for (int32_t c = 0; c < 3; ++c) {
                rtf += "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrb\\brdrs"
                       "\\brdrw30";
                if ((r + c) % 2) rtf += "\\clcbpat1";
                rtf += "\\cellx" + std::to_string((c + 1) * 3120);
            }
            rtf += "\\pard\\intbl Cell text\\cell More text\\cell Last\\cell\\row ";
        }
        rtf += "\\pard\\par}";
        return OpenLaidOut(rtf);
    }();
    return *doc;
}

// Paints the pages from first on, side by side, as the view shows two pages.
void PaintPages(TDoc& doc, int32_t first, int32_t count) {
    const HDC dc = ServiceDC();
    int32_t x = 0;
    for (int32_t n = first; n < first + count && n < doc.PageCount(); ++n) {
        TPage& page = *doc.PageAt(n);
        page.Paint(dc, x, nullptr, 0);
        x += page.DeviceBounds.Width() + 16;
    }
}

void PaintBench(benchmark::State& state, TDoc& doc, int32_t first) {
    TServiceBitmap& buffer = ServiceBitmap();
    buffer.Grow(1700, 1100);
    buffer.ResetClip();
    PaintPages(doc, first, 2);  // warm: device rectangles, fonts and scratch
    const int64_t before = vlx::bench::CountedAllocations();
    for (auto _ : state) {
        buffer.FillBounds(0, 0, buffer.Width, buffer.Height, 0xFFFFFF);
        vlx::bench::SetCountingAllocations(true);
        PaintPages(doc, first, 2);
        ::GdiFlush();
        vlx::bench::SetCountingAllocations(false);
    }
    state.counters["allocations"] =
            benchmark::Counter(double(vlx::bench::CountedAllocations() - before), benchmark::Counter::kAvgIterations);
}

void BM_PaintTwoPagesOfThousand(benchmark::State& state) {
    TDoc& doc = ThousandPages();
    PaintBench(state, doc, doc.PageCount() / 2);
}
BENCHMARK(BM_PaintTwoPagesOfThousand)->Unit(benchmark::kMillisecond);

void BM_PaintTwoPagesOfTables(benchmark::State& state) {
    TDoc& doc = TablePages();
    PaintBench(state, doc, 1);
}
BENCHMARK(BM_PaintTwoPagesOfTables)->Unit(benchmark::kMillisecond);

}  // namespace
