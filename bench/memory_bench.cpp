// Memory of documents.
//
// BM_EmptyParagraphBytes opens an RTF of N empty paragraphs (N times \par)
// from memory and reports the bytes each paragraph holds once the document
// is open ("bytes_per_par") and what laying it out to the end adds
// ("layout_bytes_per_par"): the resident size after opening less that before (with the free
// heap given back first), divided by N. Resident memory rather than the
// heap's count, since paragraphs come from slabs of their own. A small
// document opened and laid out first sets up what the process makes once
// (fonts, tables, caches), which is no paragraph's cost.
//
// BM_SaveLargePicture saves a document that holds one PNG of N x N pixels
// (a simple pattern, generated here) as RTF to a file, in the default full
// form that converts the picture to a Windows metafile. The save runs in a
// child process: its peak resident size less the resident size it started
// with (after giving back the free heap it took over) is the save's peak
// memory, reported in MB next to the picture's own 32-bit pixels (N x N x 4
// bytes), with the time of the save and the size of the file.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "document/document.h"
#include "formats/open.h"
#include "formats/save.h"
#include "foundation/unicode.h"

namespace {

using namespace vlx;

using bench::ResidentBytes;

std::string EmptyParagraphsRtf(int64_t count) {
    std::string rtf = "{\\rtf1\\ansi ";
    rtf.reserve(rtf.size() + size_t(count) * 5 + 2);
    for (int64_t i = 0; i < count; ++i) rtf += "\\par\n";
    return rtf + "}";
}

void BM_EmptyParagraphBytes(benchmark::State& state) {
    const std::string rtf = EmptyParagraphsRtf(state.range(0));
    {
        TDoc warmUp;
        if (!OpenRtfInMemory(warmUp, EmptyParagraphsRtf(100))) {
            state.SkipWithError("the document did not open");
            return;
        }
        warmUp.PaginateToEnd();
    }
    double bytesPerPar = 0, layoutBytesPerPar = 0;
    for (auto _ : state) {
        const size_t before = ResidentBytes();
        {
            TDoc doc;
            if (!OpenRtfInMemory(doc, rtf)) {
                state.SkipWithError("the document did not open");
                return;
            }
            const size_t after = ResidentBytes();
            bytesPerPar = after > before ? double(after - before) / double(doc.Pars.Count) : 0;
            doc.PaginateToEnd();
            const size_t laidOut = ResidentBytes();
            layoutBytesPerPar = laidOut > after ? double(laidOut - after) / double(doc.Pars.Count) : 0;
        }
    }
    state.counters["bytes_per_par"] = bytesPerPar;
    state.counters["layout_bytes_per_par"] = layoutBytesPerPar;
}
BENCHMARK(BM_EmptyParagraphBytes)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- a large picture

void PutBE32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(uint8_t(v >> shift)));
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBE32(out, uint32_t(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    PutBE32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// An RGB PNG of size x size pixels: colour bands across, shades down and a
// checker of 32-pixel squares, deflated row by row.
std::string PatternPng(uint32_t size) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    PutBE32(ihdr, size);
    PutBE32(ihdr, size);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    PutChunk(png, "IHDR", ihdr);
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    std::string idat;
    std::vector<uint8_t> row(size_t(size) * 3 + 1), out(1 << 16);
    for (uint32_t y = 0; y < size; ++y) {
        row[0] = 0;
        for (uint32_t x = 0; x < size; ++x) {
            const bool dark = ((x / 32) ^ (y / 32)) & 1;
            row[1 + size_t(x) * 3] = uint8_t((x / 250) * 37);
            row[2 + size_t(x) * 3] = uint8_t(y * 255 / size);
            row[3 + size_t(x) * 3] = dark ? 40 : 220;
        }
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        const int flush = y + 1 == size ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    PutChunk(png, "IDAT", idat);
    PutChunk(png, "IEND", "");
    return png;
}

std::string PictureRtf(uint32_t size) {
    static const char kHex[] = "0123456789abcdef";
    const std::string png = PatternPng(size);
    std::string rtf = "{\\rtf1\\ansi {\\pict\\pngblip\\picw" + std::to_string(size) + "\\pich" + std::to_string(size) +
                      "\\picwgoal" + std::to_string(size * 15) + "\\pichgoal" + std::to_string(size * 15) + " ";
    rtf.reserve(rtf.size() + png.size() * 2 + 16);
    for (const char c : png) {
        rtf.push_back(kHex[uint8_t(c) >> 4]);
        rtf.push_back(kHex[uint8_t(c) & 15]);
    }
    return rtf + "}\\par}";
}

void BM_SaveLargePicture(benchmark::State& state) {
    const uint32_t size = uint32_t(state.range(0));
    TDoc doc;
    if (!OpenRtfInMemory(doc, PictureRtf(size))) {
        state.SkipWithError("the document did not open");
        return;
    }
    char path[] = "/tmp/vlx-picture-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    doc.FileName = Utf8ToUtf16(path);
    double outputMb = 0;
    bench::TChildMeasure measure;
    for (auto _ : state) {
        const bool saved = bench::MeasureInChild(
                [&doc] {
                    TDocSavingOptions options;
                    options.Format = kFormatRtf;
                    options.Range = MainTextRange(doc);
                    return Save(doc, options) == kSaveDone ? 1.0 : -1.0;
                },
                measure);
        if (!saved) {
            state.SkipWithError("the save failed");
            break;
        }
        struct stat info {};
        if (stat(path, &info) == 0) outputMb = double(info.st_size) / 1e6;
    }
    unlink(path);
    state.counters["peak_mb"] = measure.PeakMb;
    state.counters["pixels32_mb"] = double(size) * size * 4 / 1e6;
    state.counters["save_s"] = measure.Seconds;
    state.counters["output_mb"] = outputMb;
}
BENCHMARK(BM_SaveLargePicture)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
