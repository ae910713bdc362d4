// Painting the view of a document of about 1,000 pages: the visible area
// (two pages at 100 %) painted into the back buffer, and one character
// typed on page 500 (the edit, its relayout and the repaint of the view).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "foundation/list.h"
#include "foundation/memory.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/layout_documents.h"

namespace {

using namespace vlx;

const std::string& ThousandPageRtf() {
    static const std::string rtf = [] {
        std::mt19937 random(26);
        return MixedDocumentRtf([&random] { return uint32_t(random()); }, 4000, false);
    }();
    return rtf;
}

// The document laid out to its end in a window two pages high, showing
// page 500.
struct TShownDocument {
    TDoc Doc;
    TDocFormBase Window{Doc};
    TShownDocument() {
        ReadRtfText(Doc, ThousandPageRtf());
        Window.ClientWidth = 900;
        Window.ClientHeight = 2 * 1056 + 20;
        Window.ClientRect = {0, 0, Window.ClientWidth, Window.ClientHeight};
        Doc.Form = &Window;
        Doc.PaginateToEnd();
        Doc.ScrollToY(Doc.PageViewRect(500).Top);
    }
    ~TShownDocument() { Doc.Form = nullptr; }
};

void BM_PaintTwoVisiblePages(benchmark::State& state) {
    TShownDocument shown;
    shown.Doc.Paint(nullptr, nullptr);
    for (auto _ : state) shown.Doc.Paint(nullptr, nullptr);
    state.counters["pages"] = double(shown.Doc.PageCount());
}
BENCHMARK(BM_PaintTwoVisiblePages)->Unit(benchmark::kMillisecond);

void BM_KeystrokeOnPage500(benchmark::State& state) {
    TShownDocument shown;
    TDoc& doc = shown.Doc;
    // The caret at the start of the first text line of page 500 outside
    // tables.
    TList lines;
    doc.PageAt(500)->CollectLines(StoryBit(kStoryMain), lines);
    for (int32_t i = 0; i < lines.Count; ++i) {
        const TLine& line = *lines.ItemAs<TLine>(i);
        if (line.Par && !IsTablePar(doc, line.Par->Index()) && line.Par->Length > 1) {
            doc.PlaceCaretAt(line.Par->Index(), line.First + 1, 0, kLineEarlier);
            break;
        }
    }
    doc.Paint(nullptr, nullptr);
    TMemory key;
    for (auto _ : state) {
        key.SetSize(0);
        key.AppendWord(u'x');
        doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&key), 0);
    }
}
BENCHMARK(BM_KeystrokeOnPage500)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
