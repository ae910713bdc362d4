// Painting: a page of mixed text (60 lines in several fonts and sizes, with
// colours, highlights and underlines of several styles) painted line by line
// into the shared back buffer, pass by pass as a page is painted, at 100 %
// and at 200 %; the time per iteration is the time per page.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "document/document.h"
#include "document/layout/line.h"
#include "document/layout/line_paint.h"
#include "document/paragraph.h"
#include "foundation/back_buffer.h"

namespace {

using namespace vlx;

constexpr int32_t kTextWidth = 9360;  // 6.5 inches, in twips
constexpr int32_t kPageLines = 60;

// One paragraph of about five lines: runs in three faces and three sizes,
// bold and italic, coloured, highlighted and underlined in several styles.
std::string Paragraph(int32_t i) {
    const char* faces[] = {"\\f0", "\\f1", "\\f2"};
    const char* sizes[] = {"\\fs20", "\\fs24", "\\fs28"};
    std::string p = std::string(faces[i % 3]) + sizes[i % 3] + " ";
    p += "Painting a line draws its runs in their fonts and colours with the advances layout measured, ";
    p += "{\\b bold words} and {\\i italic words}, {\\cf2 a red run}, {\\highlight3 a highlighted run} ";
    p += "and underlines: {\\ul single}, {\\uldb double}, {\\uld dotted}, {\\uldash dashed}, ";
    p += "{\\ulwave wavy}, {\\ulw words only}, {\\strike struck through}. ";
    p += "{\\f1 Another face} and {\\f2\\fs18 a smaller one} fill the rest of the paragraph with ordinary text ";
    p += "so that every line carries several runs.\\par ";
    return p;
}

std::string PageRtf() {
    std::string rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}{\\f2 Courier New;}}"
            "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}";
    for (int32_t i = 0; i < 16; ++i) rtf += Paragraph(i);
    return rtf + "}";
}

struct TPaintedPage {
    std::vector<TLine*> Lines;
    std::vector<int32_t> Tops;
    int32_t Height = 0;
};

// Lays the document out at the zoom and keeps its first 60 lines, stacked.
TPaintedPage LayOut(TDoc& doc, int32_t zoom) {
    doc.SetZoom(zoom);
    TPaintedPage page;
    for (int32_t par = 0; par < doc.StoryParCounts[0] && int32_t(page.Lines.size()) < kPageLines; ++par) {
        TPar* p = doc.Par(par);
        p->Reformat(true, kTextWidth);
        for (int32_t i = 0; i < p->LineCount() && int32_t(page.Lines.size()) < kPageLines; ++i) {
            page.Lines.push_back(p->LineAt(i));
            page.Tops.push_back(page.Height);
            page.Height += p->LineAt(i)->DeviceHeight();
        }
    }
    return page;
}

void PaintPage(benchmark::State& state) {
    const int32_t zoom = int32_t(state.range(0));
    TDoc doc;
    if (!OpenRtfInMemory(doc, PageRtf())) {
        state.SkipWithError("the page did not open");
        return;
    }
    const TPaintedPage page = LayOut(doc, zoom);
    if (int32_t(page.Lines.size()) < kPageLines) {
        state.SkipWithError("fewer than 60 lines");
        return;
    }
    const int32_t margin = zoom * 96 / 100;  // an inch at the zoom
    // A page at 200 % is taller than the screen: the buffer grows as it does
    // for a larger window.
    TServiceBitmap& buffer = ServiceBitmap();
    buffer.Grow(2 * margin + kTextWidth * zoom / 100 * 96 / 1440, page.Height + 2 * margin);
    buffer.ResetClip();
    buffer.FillBounds(0, 0, buffer.Width, buffer.Height, 0xFFFFFF);
    const HDC dc = ServiceDC();
    for (auto _ : state) {
        for (const uint32_t pass : {uint32_t(kPassBackground), uint32_t(kPassText), uint32_t(kPassDecorations)})
            for (size_t i = 0; i < page.Lines.size(); ++i)
                page.Lines[i]->Paint(dc, margin, pass, margin + page.Tops[i]);
        GdiFlush();
    }
    state.counters["lines"] = double(page.Lines.size());
}

BENCHMARK(PaintPage)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
