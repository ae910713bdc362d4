// Field update: a document of 1,000 pages with a page number in every
// page's footer and a page reference on every page (to a bookmark a page
// further on). Reported: updating every field of the document as one
// command (pagination with the footers' per-page values included), and
// laying out all pages, where each footer takes its page's number.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/bench_support.h"
#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/selection.h"

namespace {

using namespace vlx;

constexpr int32_t kPages = 1000;

std::string DocumentRtf() {
    std::string rtf =
            "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\footer \\pard Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}"
            " of {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}";
    for (int32_t p = 0; p < kPages; ++p) {
        const std::string n = std::to_string(p);
        const std::string next = std::to_string((p + 1) % kPages);
        rtf += "{\\*\\bkmkstart b" + n + "}Page text " + n + "{\\*\\bkmkend b" + n +
               "}, see page {\\field{\\*\\fldinst PAGEREF b" + next + "}{\\fldrslt ?}}.";
        rtf += p + 1 < kPages ? "\\page " : "\\par ";
    }
    return rtf + "}";
}

TDoc& Document() {
    static TDoc* doc = [] {
        auto* d = new TDoc;
        if (!OpenRtfInMemory(*d, DocumentRtf())) std::abort();
        // With a window, so that the update is recorded and can be undone.
        d->Form = new TDocFormBase(*d);
        d->PaginateToEnd();
        return d;
    }();
    return *doc;
}

void BM_UpdateAllFields(benchmark::State& state) {
    TDoc& doc = Document();
    for (auto _ : state) {
        doc.Selection->Clear();
        doc.Perform(kCmdUpdateFields, 0, 0, 0, 0, 0);
        state.PauseTiming();
        // The next round finds every reference to compute again.
        doc.Undo();
        state.ResumeTiming();
    }
    state.counters["pages"] = double(doc.PageCount());
}
BENCHMARK(BM_UpdateAllFields)->Unit(benchmark::kMillisecond);

void BM_PaginateWithPageFields(benchmark::State& state) {
    TDoc& doc = Document();
    int64_t pages = 0;
    for (auto _ : state) {
        doc.Paginate(0, 0x7FFFFFFF);
        pages += doc.PageCount();
    }
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaginateWithPageFields)->Unit(benchmark::kMillisecond);

}  // namespace
