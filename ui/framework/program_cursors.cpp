/*
 * Makes the program's own cursors from picture resources, each on its first request. ProgramCursor
 * checks the id and keeps the result; MakeCursor cuts one cell out of a colour strip and an alpha
 * strip and joins them with a hot spot from a third resource. If any of these resources is missing
 * or has the wrong size, the answer is null.
 */
#include "ui/framework/program_cursors.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "graphics/pictures/png_image.h"
#include "platform/gdi/gdi_api.h"
#include "platform/kernel/resources.h"

namespace vlx {

namespace {

constexpr int32_t kCell = 32;
constexpr int32_t kCount = kLastProgramCursor - kFirstProgramCursor + 1;

// The hot spots from their table; none unless it holds a point inside the
// cell for every cursor.
std::vector<POINT> HotSpots() {
    HRSRC info = FindResourceW(nullptr, u"CURSORHOTSPOTS", u"CURSORHOTSPOTS");
    if (!info) return {};
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, info)));
    // Each cursor has 8 bytes, x then y, both 32-bit with the low byte first.
    if (!bytes || SizeofResource(nullptr, info) != DWORD(8 * kCount)) return {};
    const auto read = [bytes](size_t at) {
        return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                       uint32_t(bytes[at + 3]) << 24);
    };
    std::vector<POINT> spots;
    for (int32_t i = 0; i < kCount; ++i) {
        const POINT p{read(8 * size_t(i)), read(8 * size_t(i) + 4)};
        if (p.x < 0 || p.y < 0 || p.x >= kCell || p.y >= kCell) return {};
        spots.push_back(p);
    }
    return spots;
}

HCURSOR MakeCursor(int32_t id) {
    // Loaded on the first call and kept for later ones; a failed load is kept too.
    static const std::vector<POINT> spots = HotSpots();
    static TPNGImage* const colour = LoadPngResource(u"CURSORS").release();
    static TPNGImage* const alpha = LoadPngResource(u"CURSORSALPHA").release();
    if (spots.empty() || !colour || !alpha || colour->GetWidth() != kCount * kCell || colour->GetHeight() != kCell ||
        alpha->GetWidth() != colour->GetWidth() || alpha->GetHeight() != kCell)
        return nullptr;
    // The offsets below count 3 bytes per pixel and depend on this format.
    colour->SetPixelFormat(pf24bit);
    alpha->SetPixelFormat(pf24bit);
    const int32_t left = (id - kFirstProgramCursor) * kCell;
    // Premultiplied pixels: the colour was blended onto white, so c x a is
    // that value less 255 x (1 - a).
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = kCell;
    // A negative height puts the top row first, matching the index y * kCell + x.
    bmi.bmiHeader.biHeight = -kCell;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP image = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The mask: opaque pixels clear (0), the rest set.
    std::array<uint8_t, kCell * kCell / 8> maskBits{};
    if (!image || !bits) {
        if (image) DeleteObject(image);
        return nullptr;
    }
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int32_t y = 0; y < kCell; ++y) {
        const uint8_t* c = colour->GetScanLine(y) + 3 * left;
        const uint8_t* o = alpha->GetScanLine(y) + 3 * left;
        for (int32_t x = 0; x < kCell; ++x) {
            const int32_t a = o[3 * x];
            uint32_t pixel = uint32_t(a) << 24;
            // With a = 128 and a channel of 200 this gives 200 - 127 = 73. The clamp keeps the
            // channel within alpha, as premultiplied pixels require.
            for (int32_t k = 0; k < 3; ++k) pixel |= uint32_t(std::clamp(c[3 * x + k] - (255 - a), 0, a)) << (8 * k);
            pixels[y * kCell + x] = pixel;
            // The leftmost pixel is the highest bit: x = 10, y = 1 sets 0x20 in byte 5.
            if (a < 128) maskBits[size_t(y * kCell + x) / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    HBITMAP mask = CreateBitmap(kCell, kCell, 1, 1, maskBits.data());
    ICONINFO icon{};
    // FALSE makes it a cursor; for an icon the hot spot would be ignored.
    icon.fIcon = FALSE;
    icon.xHotspot = DWORD(spots[size_t(id - kFirstProgramCursor)].x);
    icon.yHotspot = DWORD(spots[size_t(id - kFirstProgramCursor)].y);
    icon.hbmMask = mask;
    icon.hbmColor = image;
    HCURSOR cursor = mask ? CreateIconIndirect(&icon) : nullptr;
    // CreateIconIndirect copies both bitmaps, so they are freed whether it succeeded or not.
    if (mask) DeleteObject(mask);
    DeleteObject(image);
    return cursor;
}

}  // namespace

HCURSOR ProgramCursor(int32_t id) {
    if (id < kFirstProgramCursor || id > kLastProgramCursor) return nullptr;
    static std::array<HCURSOR, kCount> made{};
    static std::array<bool, kCount> tried{};
    const size_t slot = size_t(id - kFirstProgramCursor);
    if (!tried[slot]) {
        // Set before the attempt, so a failed cursor is not tried again. Later calls get the same
        // handle, which callers must therefore not destroy.
        tried[slot] = true;
        made[slot] = MakeCursor(id);
    }
    return made[slot];
}

}  // namespace vlx
