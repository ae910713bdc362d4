// Object drags of the document window on the headless display: one pointer
// step of a column border drag in a table of 200 rows, and of a shape moved
// over a page of 1,000 lines, each through the window's mouse move (hit
// test, step and feedback). A step draws on the window and never repaints
// the document: the "repaints" counter is the number of steps that left
// something to paint.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/shown_window.h"
#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/shape.h"
#include "platform/display/headless.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/doc_object_drag.h"

namespace {

using namespace vlx;
using vlx::bench::TShownWindow;
namespace hl = platform::headless;

std::string TableRtf(int32_t rows) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
    for (int32_t i = 0; i < rows; ++i)
        rtf += "\\trowd\\trleft0\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl a" + std::to_string(i) +
               "\\cell b\\cell c\\cell\\row ";
    return rtf + "\\pard After\\par}";
}

// One page 22 inches high of 1,000 one-point lines, a floating picture on it.
std::string ThousandLinePageRtf() {
    std::ifstream in(std::string(VLX_BENCH_TEST_DATA) + "/pictures/corpus_poi_drawing.png", std::ios::binary);
    std::string hex;
    for (const unsigned char c : std::string(std::istreambuf_iterator<char>(in), {})) {
        hex += "0123456789abcdef"[c >> 4];
        hex += "0123456789abcdef"[c & 15];
    }
    std::string rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh31680\\margt0\\margb0\\f0\\fs2 "
            "Anchor{\\shp{\\*\\shpinst\\shpleft1440\\shptop1440\\shpright2880\\shpbottom2160\\shpwr3\\shpz0"
            "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " +
            hex + "}}}}} x\\par ";
    for (int32_t i = 1; i < 1000; ++i) rtf += "x\\par ";
    return rtf + "}";
}

void Press(TDocForm& form, TPoint at) {
    SendMessageW(form.WindowHandle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.X, at.Y));
}

// Moves the pointer back and forth between two points 24 pixels apart.
void Steps(benchmark::State& state, TDocForm& form, TPoint from) {
    int32_t repaints = 0;
    int64_t i = 0;
    for (auto _ : state) {
        const int32_t dx = (i++ & 1) ? 24 : 48;
        form.MouseMoveAt(from.X + dx, from.Y, MK_LBUTTON);
        repaints += GetUpdateRect(form.WindowHandle, nullptr, FALSE) ? 1 : 0;
    }
    state.counters["repaints"] = repaints;
}

void BM_ColumnBorderDragStepIn200Rows(benchmark::State& state) {
    const std::string rtf = TableRtf(200);
    TShownWindow shown(100, &rtf, 1);
    TDocForm& form = *shown.Form;
    // A column border on a line in the middle of the view.
    const std::vector<TPoint> lines = shown.LinePoints();
    if (lines.empty()) {
        state.SkipWithError("no line in view");
        return;
    }
    const int32_t y = lines[lines.size() / 2].Y;
    TPoint at{};
    for (int32_t x = form.ClientRect.Left; x < form.ClientRect.Right && at.X == 0; ++x) {
        TDocHit hit;
        form.HitTest(x, y, hit);
        if (hit.CellBorder == 4 && hit.BorderCell && hit.BorderCell->Index == 1) at = {x, y};
    }
    if (at.X == 0) {
        state.SkipWithError("no column border in view");
        return;
    }
    Press(form, at);
    if (!(form.StateBits & dsTableDrag)) {
        state.SkipWithError("no border drag");
        return;
    }
    Steps(state, form, at);
    state.counters["rows"] = double(ObjectDragsOf(form).Table.Rows.size());
}
BENCHMARK(BM_ColumnBorderDragStepIn200Rows)->Unit(benchmark::kMicrosecond);

void BM_ShapeMoveStepOnAPageOf1000Lines(benchmark::State& state) {
    const std::string rtf = ThousandLinePageRtf();
    TShownWindow shown(100, &rtf, 0);
    TDoc& doc = *shown.Doc;
    TDocForm& form = *shown.Form;
    if (doc.Shapes.Count != 1 || !doc.Shapes.First()->Page) {
        const std::string why =
                "no shape: " + std::to_string(doc.Shapes.Count) + " pages " + std::to_string(doc.PageCount());
        state.SkipWithError(why.c_str());
        return;
    }
    TShape& shape = *doc.Shapes.First();
    doc.ScrollTo({0, 0});
    hl::PumpUntilIdle();
    const TPoint o = shape.Page->DocOrigin();
    const TRect r = shape.DeviceRect();
    const TPoint at = form.DocToClient(o.X + (r.Left + r.Right) / 2, o.Y + (r.Top + r.Bottom) / 2);
    Press(form, at);
    if (!(form.StateBits & dsShapeMove)) {
        state.SkipWithError("no shape move");
        return;
    }
    Steps(state, form, at);
    state.counters["lines"] = double(doc.Pars.Count);
    state.counters["pages"] = double(doc.PageCount());
    state.counters["snap edges"] = double(ObjectDragsOf(form).Shape.GuidesX.size());
}
BENCHMARK(BM_ShapeMoveStepOnAPageOf1000Lines)->Unit(benchmark::kMicrosecond);

}  // namespace
