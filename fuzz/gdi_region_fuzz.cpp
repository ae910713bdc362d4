// Region data from outside (metafile records carry it): rectangles in any
// order, combined, offset, read back and painted.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

// Builds one region from the bytes as region data and another from them as polygon points,
// combines both into a third, then moves, reads back and frames that one while the first clips the
// drawing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size);
    HRGN a = ExtCreateRegion(nullptr, DWORD(size), reinterpret_cast<const RGNDATA*>(copy.data()));
    if (!a) return 0;
    // The same bytes read as polygon points.
    std::vector<POINT> points(size / sizeof(POINT));
    if (!points.empty()) std::memcpy(points.data(), data, points.size() * sizeof(POINT));
    HRGN b = CreatePolygonRgn(points.data(), int(points.size()), size % 2 ? WINDING : ALTERNATE);
    HRGN c = CreateRectRgn(0, 0, 0, 0);
    if (b) {
        // Each mode overwrites c, so the later steps see the RGN_DIFF result, a minus b; without
        // b, c stays empty.
        for (int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF}) CombineRgn(c, a, b, mode);
        DeleteObject(b);
    }
    OffsetRgn(c, int(size) - 100, -int(size));
    std::vector<uint8_t> back(GetRegionData(c, 0, nullptr));
    GetRegionData(c, DWORD(back.size()), reinterpret_cast<RGNDATA*>(back.data()));
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(32, 32, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SelectClipRgn(dc, a);
    FrameRgn(dc, c, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 2, 3);
    InvertRgn(dc, a);
    // The bitmap must leave the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteObject(a);
    DeleteObject(c);
    return 0;
}
