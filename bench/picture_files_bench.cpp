// Inserting pictures from files: 1,000 picture shapes made from a PNG, a
// JPEG and a Windows metafile into one document, once decoding each picture
// (kept within the memory budget) and once keeping only the data files, as
// a paste of many picture files does. Reported as pictures per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/document.h"
#include "document/layout/shape.h"
#include "editing/picture_files.h"
#include "foundation/unicode.h"

namespace {

using namespace vlx;

constexpr int32_t kPictures = 1000;

// A copy of the test fixture in the temporary folder. The fixture is found
// through the source tree's absolute path: __FILE__ may be relative to the
// build folder (ccache's base directory makes it so).
std::u16string PictureFile(const char* name) {
    const std::filesystem::path source = std::filesystem::path(VLX_BENCH_TEST_DATA) / "pictures" / name;
    const std::filesystem::path target = std::filesystem::temp_directory_path() / (std::string("vlx-bench-") + name);
    std::error_code ec;
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) std::abort();
    return Utf8ToUtf16(target.string());
}

void InsertPictures(benchmark::State& state, const char* name, int32_t flags) {
    const std::u16string file = PictureFile(name);
    for (auto _ : state) {
        TDoc doc;
        for (int32_t i = 0; i < kPictures; ++i)
            if (!CreateShapeFromFile(doc, file, 7, flags | 1)) std::abort();
        benchmark::DoNotOptimize(doc.Shapes.Count);
        state.PauseTiming();
        doc.Shapes.Clear();
        state.ResumeTiming();
    }
    state.counters["pictures/s"] =
            benchmark::Counter(double(kPictures) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_InsertPngPictures(benchmark::State& state) { InsertPictures(state, "corpus_poi_various.png", 0); }
BENCHMARK(BM_InsertPngPictures)->Unit(benchmark::kMillisecond);

void BM_InsertPngDataFilesOnly(benchmark::State& state) { InsertPictures(state, "corpus_poi_various.png", 2); }
BENCHMARK(BM_InsertPngDataFilesOnly)->Unit(benchmark::kMillisecond);

void BM_InsertJpegPictures(benchmark::State& state) { InsertPictures(state, "corpus_poi_various.jpeg", 0); }
BENCHMARK(BM_InsertJpegPictures)->Unit(benchmark::kMillisecond);

void BM_InsertWmfPictures(benchmark::State& state) { InsertPictures(state, "corpus_poi_various.wmf", 0); }
BENCHMARK(BM_InsertWmfPictures)->Unit(benchmark::kMillisecond);

}  // namespace
