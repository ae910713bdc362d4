// JPEG files through libjpeg: headers, sizes, scans and colour spaces.

#include "fuzz/fuzz_pictures.h"
#include "graphics/pictures/jpeg_image.h"

using namespace vlx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream stream;
    fuzz::Prepare(stream, data, size);
    TJPEGImage jpeg;
    try {
        jpeg.LoadFromStream(stream);
        jpeg.Bitmap();
        fuzz::DrawSmall(jpeg);
    } catch (const Exception&) {}
    return 0;
}
