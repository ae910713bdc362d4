// SVG text handed to the SVG renderer: its size and drawing.

#include "fuzz/fuzz_pictures.h"
#include "graphics/pictures/svg_image.h"

using namespace vlx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream stream;
    fuzz::Prepare(stream, data, size);
    TSVGImage svg;
    try {
        svg.LoadFromStream(stream);
        svg.GetWidth();
        svg.GetHeight();
        fuzz::DrawSmall(svg);
    } catch (const Exception&) {}
    return 0;
}
