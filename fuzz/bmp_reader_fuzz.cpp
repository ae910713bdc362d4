// BMP files of every header version, colour tables, bit fields and
// run-length data: the reader must refuse what is malformed with the silent
// abort and never read or write outside its data.

#include "fuzz/fuzz_pictures.h"

using namespace vlx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream stream;
    fuzz::Prepare(stream, data, size);
    TBitmap bitmap;
    try {
        bitmap.LoadFromStream(stream);
        if (bitmap.GetEmpty()) return 0;
        fuzz::DrawSmall(bitmap);
        TMemoryStream out;
        bitmap.SaveToStream(out);
    } catch (const Exception&) {}
    return 0;
}
