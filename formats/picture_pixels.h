#pragma once

// The size in pixels of picture bytes, found by loading them into a fresh
// graphic of their kind: what the readers give a picture shape whose file
// states no size of its own.

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "foundation/exception.h"
#include "foundation/streams.h"

namespace vlx {

// Reads a block it does not own.
class TReadOnlyBlockStream final : public TCustomMemoryStream {
public:
    int32_t Write(const void*, int32_t) override { return 0; }
};

// Loads the bytes into a fresh graphic of the kind; its size in pixels at 96
// dpi, or false when the data do not load.
template <typename TImage>
bool PixelSizeOf(std::vector<uint8_t>& data, int32_t& width, int32_t& height) {
    try {
        std::unique_ptr<TImage> image(new TImage);
        TReadOnlyBlockStream stream;
        stream.SetPointer(data.data(), int32_t(data.size()));
        image->LoadFromStream(stream);
        width = image->GetWidth();
        height = image->GetHeight();
        return width > 0 && height > 0;
    } catch (const Exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace vlx
