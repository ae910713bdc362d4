#pragma once
// What the benchmarks share: opening an RTF document held in memory, the
// process's resident memory and its peak, and measuring a piece of work in
// a child process of its own.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "formats/open.h"

namespace vlx {

// Replaces the document's text by one table of rows × cells, each cell one
// paragraph holding text(row, cell) and each cell width wide, then the
// paragraph that closes the table; shape(row, record) may change each row's
// record after its edges are set.
inline void BuildTableDoc(TDoc& doc, int32_t rows, int32_t cells, int32_t width,
                          const std::function<std::u16string(int32_t, int32_t)>& text,
                          const std::function<void(int32_t, TTableRow&)>& shape = {}) {
    doc.Pars.Clear();
    doc.TableRows.Clear();
    for (int32_t& c : doc.StoryParCounts) c = 0;
    for (int32_t r = 0; r < rows; ++r) {
        TTableRow* row = doc.TableRows.Add(std::make_unique<TTableRow>());
        row->CellCount = cells;
        for (int32_t c = 0; c < cells; ++c) row->Cells[c].RightEdge = (c + 1) * width;
        if (shape) shape(r, *row);
        for (int32_t c = 0; c < cells; ++c) {
            TPar* p = doc.AddPar(kStoryMain);
            p->AppendText(text(r, c));
            p->AppendCode(kEscCellEnd, 0);
            p->Format.InTable = 1;
        }
        TPar* end = doc.AddPar(kStoryMain);
        end->AppendCode(kEscRowEnd, int32_t(row->Handle));
        end->Format.InTable = 1;
    }
    TPar* after = doc.AddPar(kStoryMain);
    after->AppendSpecialChar(kCharParEnd);
    doc.RenumberParsFrom(0);
    doc.ClearTableCaches();
}

// Opens `rtf` into `doc` from memory.
inline bool OpenRtfInMemory(TDoc& doc, std::string_view rtf) {
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = kFormatRtf;
    options.Data = reinterpret_cast<const uint8_t*>(rtf.data());
    options.Size = int32_t(rtf.size());
    return Open(doc, options) != 0;
}

namespace bench {

// The paragraphs of FillWithBoldPhraseParagraphs are one line each, and
// about 46 fill a page of a new document: this many make the pages a
// benchmark names (kBoldPhraseParagraphsPerPage * 1000 for 1,000 pages).
// Benchmarks report the pages they laid out, so that a change of the
// default page shows.
inline constexpr int32_t kBoldPhraseParagraphsPerPage = 46;

// The pages of the whole document, laid out.
inline int32_t LaidOutPages(TDoc& doc) {
    doc.Paginate(0, 0x7FFFFFFF);
    return doc.PageCount();
}

// Puts `paragraphs` paragraphs in place of the main text, each one sentence
// with a bold phrase in it. A new document's style sheet and sections come
// first when newDocument is set.
inline void FillWithBoldPhraseParagraphs(TDoc& doc, int32_t paragraphs, bool newDocument) {
    if (newDocument) doc.InitNewDocument();
    doc.Pars.Clear();
    for (int32_t& c : doc.StoryParCounts) c = 0;
    for (int32_t i = 0; i < paragraphs; ++i) {
        TPar* p = doc.AddPar(kStoryMain);
        p->AppendText(u"The quick brown fox jumps over the lazy dog, ");
        p->AppendCode(kCharBold, 1);
        p->AppendText(u"again and again");
        p->AppendCode(kCharBold, 0);
        p->AppendText(u" until the paragraph ends.");
        p->AppendSpecialChar(kCharParEnd);
    }
    doc.RenumberParsFrom(0);
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when absent.
inline int64_t StatusBytes(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    int64_t kb = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atoll(line + n + 1);
    std::fclose(f);
    return kb * 1024;
}

// The resident size of the process in bytes, after giving back the free
// heap.
inline size_t ResidentBytes() {
    malloc_trim(0);
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long pages = 0, resident = 0;
    const int read = std::fscanf(f, "%lu %lu", &pages, &resident);
    std::fclose(f);
    return read == 2 ? size_t(resident) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

// The peak resident size starts again from the present one.
inline bool ResetResidentPeak() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// What MeasureInChild found: the work's time and result, and how far the
// child's resident memory rose above where it stood when the work began.
struct TChildMeasure {
    double Seconds = 0;
    double PeakMb = 0;
    double Result = 0;
};

// Runs the work in a forked child, which first gives back the free heap it
// took over from its parent (else the work would reuse those resident pages
// unseen) and starts its resident peak from its present size. The work
// returns its result, negative when it failed. False when the child could
// not run or the work failed.
inline bool MeasureInChild(const std::function<double()>& work, TChildMeasure& out) {
    int channel[2];
    if (pipe(channel) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        malloc_trim(0);
        if (!ResetResidentPeak()) _exit(3);
        const double rss = double(StatusBytes("VmRSS"));
        const auto start = std::chrono::steady_clock::now();
        const double result = work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double report[3] = {seconds, std::max(0.0, (double(StatusBytes("VmHWM")) - rss) / 1e6), result};
        if (write(channel[1], report, sizeof report) != sizeof report) _exit(2);
        _exit(result < 0 ? 1 : 0);
    }
    close(channel[1]);
    double report[3] = {};
    const bool got = child > 0 && read(channel[0], report, sizeof report) == sizeof report;
    close(channel[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    out = {report[0], report[1], report[2]};
    return true;
}

}  // namespace bench
}  // namespace vlx
