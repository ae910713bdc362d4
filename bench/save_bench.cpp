// Saving a large document: a generated document of about 10 MB of text
// (formatted runs, tabs, mixed scripts) written as UTF-8 text and as
// Windows-1252 text to a file (flushed to disk and renamed over the old
// one), and as UTF-8 to memory. Bytes per second are the document's UTF-8
// size.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/document.h"
#include "document/paragraph.h"
#include "formats/save.h"
#include "formats/text/text_encodings.h"
#include "foundation/unicode.h"

namespace {

using namespace vlx;

constexpr int64_t kTargetBytes = 10 * 1024 * 1024;

// Paragraphs of some 120 characters with bold and coloured runs and a tab,
// until the text reaches about 10 MB in UTF-8.
int64_t BuildDocument(TDoc& doc) {
    const std::u16string words[] = {u"Saving ",
                                    u"documents ",
                                    u"with ",
                                    u"na\u00EFve ",
                                    u"caf\u00E9s ",
                                    u"and ",
                                    u"\u0416\u0438\u0437\u043D\u044C ",
                                    u"many ",
                                    u"paragraphs ",
                                    u"of ",
                                    u"text "};
    int64_t bytes = 0;
    TPar* par = doc.Par(0);
    for (int32_t n = 0; bytes < kTargetBytes; ++n) {
        if (n > 0) par = doc.AddPar(kStoryMain);
        std::u16string text;
        for (int32_t w = 0; text.size() < 120; ++w) text += words[size_t(n + w * 7) % std::size(words)];
        par->AppendText(text.substr(0, 40));
        par->AppendCode(kCharBold, 1);
        par->AppendText(text.substr(40, 40));
        par->AppendCode(kCharBold, 0);
        par->AppendSpecialChar(kCharTab);
        par->AppendCode(kCharColor, 0x0000FF);
        par->AppendText(text.substr(80));
        par->AppendSpecialChar(kCharParEnd);
        bytes += int64_t(Utf16ToUtf8(text).size()) + 2;
    }
    return bytes;
}

struct TBenchDoc {
    TBenchDoc() {
        Bytes = BuildDocument(Doc);
        char path[] = "/tmp/vlx-save-bench-XXXXXX";
        const int fd = mkstemp(path);
        if (fd >= 0) close(fd);
        Path = path;
        Doc.FileName = Utf8ToUtf16(Path);
        SaveMarks.RunsHidden = true;
    }
    ~TBenchDoc() { unlink(Path.c_str()); }
    TDoc Doc;
    int64_t Bytes = 0;
    std::string Path;
};

TBenchDoc& BenchDoc() {
    static TBenchDoc doc;
    return doc;
}

void SaveAsText(benchmark::State& state, int32_t encoding, bool toMemory) {
    TBenchDoc& b = BenchDoc();
    TDocSavingOptions options;
    options.Format = kFormatTxt;
    options.Encoding = encoding;
    options.LineEnds = kLineEndCrLf;
    options.Range = MainTextRange(b.Doc);
    TMemory block;
    if (toMemory) {
        options.ToMemory = 1;
        options.Dest = &block;
    }
    for (auto _ : state) {
        block.SetSize(0);
        if (Save(b.Doc, options) != kSaveDone) state.SkipWithError("the save failed");
    }
    state.SetBytesProcessed(state.iterations() * b.Bytes);
}

void BM_SaveUtf8TextFile(benchmark::State& state) { SaveAsText(state, kEncodingUtf8, false); }
void BM_SaveCp1252TextFile(benchmark::State& state) { SaveAsText(state, kEncodingCp1252, false); }
void BM_SaveUtf8TextToMemory(benchmark::State& state) { SaveAsText(state, kEncodingUtf8, true); }
BENCHMARK(BM_SaveUtf8TextFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveCp1252TextFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveUtf8TextToMemory)->Unit(benchmark::kMillisecond);

}  // namespace
