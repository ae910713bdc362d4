// GIF files: blocks, extensions, colour tables and LZW data of every frame.

#include "fuzz/fuzz_pictures.h"
#include "graphics/pictures/gif_image.h"

using namespace vlx;

// Loads the image, decodes at most eight frames, draws it unless empty and saves it; a load that
// throws skips all the rest.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream stream;
    fuzz::Prepare(stream, data, size);
    TGIFImage gif;
    try {
        gif.LoadFromStream(stream);
        for (int32_t i = 0; i < gif.FrameCount() && i < 8; ++i) {
            // One bad frame must not keep the later ones from being decoded.
            try {
                gif.Frame(i)->Bitmap();
            } catch (const Exception&) {}
        }
        if (!gif.GetEmpty()) fuzz::DrawSmall(gif);
        TMemoryStream out;
        gif.SaveToStream(out);
    } catch (const Exception&) {}
    return 0;
}
