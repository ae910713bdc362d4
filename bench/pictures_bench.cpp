// Pictures: PNG decoding and encoding, resampling a photo-sized bitmap and
// reducing it to a palette, as inserting and exporting pictures do.

#include <benchmark/benchmark.h>

#include <memory>

#include "graphics/pictures/colour_reduction.h"
#include "graphics/pictures/png_image.h"

namespace {

using namespace vlx;

// Times PNG encoding and decoding at 1024 x 768, a reduction from 1600 x 1200 to 200 x 150, and a
// palette reduction at 640 x 480. The benchmarks share one synthetic 24-bit bitmap: two channels
// are smooth ramps across and down, and the third is x XOR y, which jumps between neighbouring
// pixels. At width 1024 the last column gets 1023 * 255 / 1024 = 254. The bitmap is built before
// each timed loop, so only the picture operation is measured.
std::unique_ptr<TBitmap> Photo(int width, int height) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[x * 3] = uint8_t(x * 255 / width);
            row[x * 3 + 1] = uint8_t(y * 255 / height);
            row[x * 3 + 2] = uint8_t((x ^ y) & 0xFF);
        }
    }
    return bitmap;
}

void BM_PngEncode(benchmark::State& state) {
    auto photo = Photo(1024, 768);
    TPNGImage png;
    png.Assign(photo.get());
    for (auto _ : state) {
        TMemoryStream out;
        png.SaveToStream(out);
        benchmark::DoNotOptimize(out.Size);
    }
}
BENCHMARK(BM_PngEncode)->Unit(benchmark::kMillisecond);

void BM_PngDecode(benchmark::State& state) {
    auto photo = Photo(1024, 768);
    TPNGImage png;
    png.Assign(photo.get());
    TMemoryStream data;
    png.SaveToStream(data);
    for (auto _ : state) {
        // Saving, and then each load, moves the stream's position, so every iteration rewinds
        // before it reads.
        data.SetPosition(0);
        TPNGImage back;
        back.LoadFromStream(data);
        benchmark::DoNotOptimize(back.GetWidth());
    }
}
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);

void BM_ResampleThumbnail(benchmark::State& state) {
    auto photo = Photo(1600, 1200);
    for (auto _ : state) {
        // The resampled bitmap belongs to the caller, so freeing it is part of each timed
        // iteration.
        std::unique_ptr<TBitmap> small(photo->CreateResampled(200, 150, true));
        benchmark::DoNotOptimize(small->GetWidth());
    }
}
BENCHMARK(BM_ResampleThumbnail)->Unit(benchmark::kMillisecond);

void BM_QuantizeDithered(benchmark::State& state) {
    auto photo = Photo(640, 480);
    for (auto _ : state) {
        std::unique_ptr<TBitmap> reduced(QuantizeColors(photo.get(), 7, false));
        benchmark::DoNotOptimize(reduced->GetWidth());
    }
}
BENCHMARK(BM_QuantizeDithered)->Unit(benchmark::kMillisecond);

}  // namespace
