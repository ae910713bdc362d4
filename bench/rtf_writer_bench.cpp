// Writing a generated 10 MB document as RTF to memory: paragraphs of text
// with bold and italic runs, a font change, accented and Cyrillic words and
// alternating paragraph formats. Reports bytes of document text per second
// (SetBytesProcessed) and the RTF size.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "document/document.h"
#include "document/paragraph.h"
#include "formats/rtf/rtf_writer.h"
#include "formats/writer_output.h"
#include "graphics/font_manager.h"

namespace {

using namespace vlx;

// About 10 MB of paragraph text (two bytes a character).
constexpr int64_t kTextBytes = 10 * 1000 * 1000;

int64_t BuildDocument(TDoc& doc) {
    const int32_t arial = int32_t(FontManager().FindRegFont(u"Arial", 0)->Handle);
    const std::u16string words =
            u"The quick brown fox jumps over the lazy dog, caf\u00e9 \u043c\u0438\u0440 and more. ";
    int64_t bytes = 0;
    for (int32_t i = 0; bytes < kTextBytes; ++i) {
        TPar& par = i == 0 ? *doc.Par(0) : *doc.AddPar(kStoryMain);
        par.Format.Alignment = int8_t(i % 4 == 0 ? 3 : 0);
        par.Format.LeftIndent = int16_t(i % 3 == 0 ? 720 : 0);
        for (int32_t k = 0; k < 6; ++k) {
            par.AppendText(words);
            par.AppendCode(k % 2 ? kCharItalic : kCharBold, 1);
            par.AppendText(u"emphasis");
            par.AppendCode(k % 2 ? kCharItalic : kCharBold, 0);
            if (k == 3) par.AppendCode(kCharFont, arial);
            bytes += int64_t(words.size() + 8) * 2;
        }
        par.AppendSpecialChar(kCharParEnd);
    }
    return bytes;
}

void BM_WriteRtf(benchmark::State& state) {
    TDoc doc;
    const int64_t bytes = BuildDocument(doc);
    int64_t written = 0;
    for (auto _ : state) {
        TMemory dest;
        TDocSavingOptions options;
        options.ToMemory = 1;
        options.Dest = &dest;
        options.Range = MainTextRange(doc);
        DocWriterOutput out(doc, options);
        out.CollectFontsAndColors();
        benchmark::DoNotOptimize(WriteRtf(out));
        written = dest.Size;
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["rtf_bytes"] = double(written);
}
BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond);

}  // namespace
