#include "foundation/compression.h"

#include <zlib.h>

#include <algorithm>

namespace vlx {

bool InflateBounded(std::span<const uint8_t> in, size_t cap, std::vector<uint8_t>& out) {
    out.clear();
    if (in.empty() || in.size() > UINT32_MAX) return false;
    z_stream z{};
    // zlib or gzip framing, told by the header.
    if (inflateInit2(&z, 15 + 32) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    uint8_t chunk[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        const size_t got = sizeof chunk - z.avail_out;
        // A stream that makes no progress with all its input taken ends early.
        if ((rc != Z_OK && rc != Z_STREAM_END) || out.size() + got > cap ||
            (rc == Z_OK && got == 0 && z.avail_in == 0)) {
            inflateEnd(&z);
            out.clear();
            return false;
        }
        out.insert(out.end(), chunk, chunk + got);
    }
    inflateEnd(&z);
    return true;
}

}  // namespace vlx
