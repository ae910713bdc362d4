// PNG files: chunks, palettes, transparency, gamma, filters and interlacing.
// Malformed data ends in the silent abort, never in a crash or an
// allocation beyond the picture limits.

#include "fuzz/fuzz_pictures.h"
#include "graphics/pictures/png_image.h"

using namespace vlx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream stream;
    fuzz::Prepare(stream, data, size);
    TPNGImage png;
    try {
        png.LoadFromStream(stream);
        fuzz::DrawSmall(png);
        TMemoryStream out;
        png.SaveToStream(out);
    } catch (const Exception&) {}
    return 0;
}
