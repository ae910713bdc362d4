/*
 * Keeps the toolbar sizes, the icon strip and the toolbar colours in force. Loading computes the
 * metrics for a density, icon size and dpi, picks a drawn strip and resamples it if needed, lets
 * the language pack replace single cells, and hands the result to the menus. An icon is found by
 * following its alias and searching the ascending command table; the position there is the cell's
 * position in the strip. Table and strip must therefore agree in length, and a strip that does not
 * fit is refused.
 */
#include "ui/shell/toolbar_images.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "foundation/colour_modes.h"
#include "foundation/language_packs.h"
#include "graphics/pictures/graphics.h"
#include "graphics/pictures/png_image.h"
#include "platform/gdi/gdi_api.h"
#include "platform/kernel/resources.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_bar.h"
#include "ui/framework/menus.h"

namespace vlx {

namespace {

// Commands that use another command's icon (ascending by alias).
constexpr std::array<std::pair<int32_t, int32_t>, 42> kIconAliases{{
        {291, 7410},   {4230, 3640},   {4231, 150200}, {4232, 150230}, {4233, 150233}, {4234, 100},    {4235, 3630},
        {4236, 4540},  {4237, 4531},   {4238, 5051},   {4239, 5052},   {4242, 15900},  {4548, 7410},   {5315, 4534},
        {8122, 7410},  {8128, 7410},   {9001, 9000},   {9002, 9000},   {9301, 9300},   {9302, 9300},   {9502, 9332},
        {9503, 9334},  {9504, 9335},   {9505, 6582},   {9506, 6583},   {9535, 9335},   {9560, 9334},   {9562, 9330},
        {9609, 9310},  {12001, 12000}, {12002, 12000}, {12441, 12440}, {12442, 12440}, {15641, 15662}, {15642, 15663},
        {15825, 9508}, {90402, 90020}, {90403, 90040}, {150232, 5295}, {150234, 9300}, {150235, 9315}, {150238, 3640},
}};

// Replaced on each strip load; ReplaceToolbarCell takes its cell size from here.
TToolbarMetrics metrics;
// The strip lives to the end of the process: it is never freed after the
// bitmap layer's own lists are gone.
std::unique_ptr<TBitmap>& strip = *new std::unique_ptr<TBitmap>();

// Rounds to the nearest pixel, halves upwards: 2 at 120 dpi is (240 + 48) / 96 = 3.
int32_t Scale(int32_t n, int32_t dpi) { return (n * dpi + 48) / 96; }

// The table of the strip's cells from its resource: whole little-endian
// int32 entries, ascending; an unsound table is no table.
const std::vector<int32_t>& Commands() {
    // Read once at first use; a missing or unsound resource is remembered as an empty table too.
    static const std::vector<int32_t> table = [] {
        std::vector<int32_t> ids;
        HRSRC info = FindResourceW(nullptr, u"TOOLBARIMAGECOMMANDS", u"TOOLBARIMAGECOMMANDS");
        if (!info) return ids;
        const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, info)));
        const DWORD size = SizeofResource(nullptr, info);
        if (!bytes || size % 4 != 0) return ids;
        for (DWORD i = 0; i < size; i += 4) {
            const int32_t id = int32_t(uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 |
                                       uint32_t(bytes[i + 3]) << 24);
            // The lookups are binary searches, so one repeated or smaller id discards the whole
            // table.
            if (!ids.empty() && id <= ids.back()) return std::vector<int32_t>{};
            ids.push_back(id);
        }
        return ids;
    }();
    return table;
}

}  // namespace

// Index 1 at 96 dpi, not compact, gives icons of 24, buttons of 32, a gap of 4 and an arrow part
// of 13. The arrow sizes follow the already scaled icon, so dpi is not applied to them again.
TToolbarMetrics ComputeToolbarMetrics(bool compact, int32_t iconSizeIndex, int32_t dpi) {
    if (dpi <= 0) dpi = 96;
    iconSizeIndex = std::clamp(iconSizeIndex, 0, 2);
    TToolbarMetrics m;
    m.IconSize = Scale(20 + 4 * iconSizeIndex, dpi);
    m.ButtonSize = m.IconSize + Scale(compact ? 6 : 8, dpi);
    m.ButtonGap = Scale(compact ? 2 : 4, dpi);
    m.ArrowGlyphWidth = m.IconSize * 9 / 24;
    m.ArrowPartWidth = (compact ? 11 : 13) * m.IconSize / 24;
    m.FrameRingWidth = Scale(6, dpi);
    m.LineWidth = std::max(1, Scale(1, dpi));
    // Rounded before doubling, which keeps it even: at 120 dpi 2 * 3 = 6, where scaling 4 at once
    // would give 5.
    m.HintGap = 2 * Scale(2, dpi);
    m.HintTextMargin = Scale(4, dpi);
    m.Dpi = dpi;
    m.IconSizeIndex = iconSizeIndex;
    m.Compact = compact;
    return m;
}

const TToolbarMetrics& ToolbarMetrics() { return metrics; }

int32_t IconAliasTarget(int32_t commandId) {
    // The search relies on the table's ascending order. One step is enough, since no target in the
    // table is itself an alias: 9301 gives 9300, and an id without an alias comes back unchanged.
    auto it = std::lower_bound(kIconAliases.begin(), kIconAliases.end(), commandId,
                               [](const auto& pair, int32_t id) { return pair.first < id; });
    return it != kIconAliases.end() && it->first == commandId ? it->second : commandId;
}

// -1 means no icon. Unlike OwnCellOf, this may return 0, the blank cell.
int32_t IconIndexOf(int32_t commandId) {
    const std::vector<int32_t>& table = Commands();
    const int32_t id = IconAliasTarget(commandId);
    auto it = std::lower_bound(table.begin(), table.end(), id);
    return it != table.end() && *it == id ? int32_t(it - table.begin()) : -1;
}

std::span<const int32_t> ToolbarImageCommands() { return Commands(); }

bool LoadToolbarImages(bool compact, int32_t iconSizeIndex) {
    HDC screen = GetDC(nullptr);
    const int32_t dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return LoadToolbarImages(compact, iconSizeIndex, dpi);
}

namespace {

// The cell of a command that owns one in the strip (aliases not followed);
// -1 for the blank cell 0 and for ids without a cell.
int32_t OwnCellOf(int32_t commandId) {
    const std::vector<int32_t>& table = Commands();
    auto it = std::lower_bound(table.begin(), table.end(), commandId);
    return it != table.end() && *it == commandId && it != table.begin() ? int32_t(it - table.begin()) : -1;
}

// The largest language-pack button picture read; only its top left cell is
// used, so anything bigger is refused before it is decoded.
constexpr int64_t kMaxPackPicturePixels = int64_t(1) << 20;

}  // namespace

bool ReplaceToolbarCell(int32_t commandId, std::u16string_view pictureFile) {
    TBitmap* target = strip.get();
    // Aliases are not followed, so a picture for 9301 cannot overwrite the cell that 9300 shares
    // with its aliases.
    const int32_t cell = OwnCellOf(commandId);
    if (!target || cell < 0) return false;
    const int32_t size = metrics.IconSize;
    if (size <= 0 || target->GetWidth() < (cell + 1) * size || target->GetHeight() < size) return false;
    TPicture picture;
    const int64_t bound = MaxPicturePixels;
    // The limit is shared by all picture loading, so it is lowered only for this file and put back
    // below. Catching every exception makes sure that line is reached; a limit that is already
    // stricter stays.
    MaxPicturePixels = std::min(MaxPicturePixels, kMaxPackPicturePixels);
    try {
        picture.LoadFromFile(pictureFile);
    } catch (...) {
        // Drops whatever was loaded, so the test below refuses the picture.
        picture.SetGraphic(nullptr);
    }
    MaxPicturePixels = bound;
    if (!picture.Graphic || picture.GetWidth() <= 0 || picture.GetHeight() <= 0) return false;
    // The picture's top left 24 x 24 pixels at its own size, on the strip's
    // white where it is smaller.
    constexpr int32_t kPackCell = 24;
    TBitmap cellPicture;
    cellPicture.SetPixelFormat(pf24bit);
    cellPicture.SetSize(kPackCell, kPackCell);
    TCanvas* canvas = cellPicture.GetCanvas();
    canvas->FillRectWithColor(0xFFFFFF, RECT{0, 0, kPackCell, kPackCell});
    try {
        canvas->Draw(0, 0, picture.Graphic);
    } catch (...) {
        return false;
    }
    std::unique_ptr<TBitmap> scaled;
    TBitmap* source = &cellPicture;
    if (size != kPackCell) {
        scaled.reset(cellPicture.CreateResampled(size, size, false));
        if (!scaled) return false;
        source = scaled.get();
    }
    source->SetPixelFormat(pf24bit);
    // Both bitmaps need three bytes per pixel for the copy: cell 5 at size 24 starts 3 * 5 * 24 =
    // 360 bytes into each row. The strip is first touched here, after the last failure exit, so a
    // refused picture leaves it as it was.
    target->SetPixelFormat(pf24bit);
    for (int32_t y = 0; y < size; ++y)
        std::memcpy(target->GetScanLine(y) + size_t(3) * cell * size, source->GetScanLine(y), size_t(3) * size);
    // The rows were written directly in memory, so the bitmap has to be told.
    target->Changed(target);
    return true;
}

namespace {

bool LoadStripInForce(bool compact, int32_t iconSizeIndex, int32_t dpi) {
    // Comes first because the strip choice and ReplaceToolbarCell both read the metrics. They and
    // the colours stay in force even when no strip can be loaded.
    metrics = ComputeToolbarMetrics(compact, iconSizeIndex, dpi);
    ScaleDocBarMetrics(dpi);
    UpdateToolbarColours();
    strip.reset();
    const int32_t count = int32_t(Commands().size());
    if (count == 0) return false;
    // The strips drawn at build time, smallest first.
    constexpr std::pair<int32_t, const char16_t*> kDrawn[] = {
            {20, u"TOOLBARIMAGES20"}, {24, u"TOOLBARIMAGES"}, {28, u"TOOLBARIMAGES28"}};
    // Takes the smallest drawn size not below the icon size: 25 uses the 28 strip. Above 28 the
    // largest is kept and enlarged.
    const auto* source = &kDrawn[2];
    for (const auto& drawn : kDrawn)
        if (drawn.first >= metrics.IconSize) {
            source = &drawn;
            break;
        }
    std::unique_ptr<TBitmap> loaded = LoadPngResource(source->second);
    // A strip of any other width would show icons under the wrong commands.
    if (!loaded || loaded->GetWidth() != count * source->first || loaded->GetHeight() != source->first) return false;
    if (source->first == metrics.IconSize) {
        strip = std::move(loaded);
    } else {
        // No strip of this size was drawn: resample the next larger one.
        strip.reset(loaded->CreateResampled(count * metrics.IconSize, metrics.IconSize, false));
        if (!strip) return false;
    }
    // A language pack's own pictures replace single cells.
    LoadPackButtonImages(ReplaceToolbarCell);
    return true;
}

}  // namespace

bool LoadToolbarImages(bool compact, int32_t iconSizeIndex, int32_t dpi) {
    // The menus are updated after a failure as well: they then get a null strip and size 0 instead
    // of a pointer to the bitmap just freed.
    const bool loaded = LoadStripInForce(compact, iconSizeIndex, dpi);
    // Menu items show the same cells.
    ToolbarImageStrip() = TToolbarImageStrip{strip.get(), strip ? metrics.IconSize : 0};
    return loaded;
}

// The strip stays owned here. The pointer is null without a loaded strip and must not be kept
// across the next load.
TBitmap* ToolbarStrip() { return strip.get(); }

namespace {
TToolbarColours colours;
}

TToolbarColours ToolbarColoursFor(uint32_t uiColor) {
    const int32_t r = int32_t(uiColor & 0xFF), g = int32_t(uiColor >> 8 & 0xFF), b = int32_t(uiColor >> 16 & 0xFF);
    // Mixes the colour towards white by its own lightness in percent; 765 is 3 * 255. For 0x808080
    // the lightness is 38400 / 765 = 50, so each channel becomes (128 * 50 + 255 * 50) / 100 =
    // 191. Black and white stay as they are.
    const int32_t lightness = (r + g + b) * 100 / 765;
    const auto blend = [lightness](int32_t c) { return uint32_t((c * (100 - lightness) + 255 * lightness) / 100); };
    TToolbarColours out;
    out.Base = blend(r) | blend(g) << 8 | blend(b) << 16;
    out.BlendPercent = 100 - lightness;
    // Each channel must be low by itself, so a strong pure blue is not dark although its lightness
    // is small.
    out.Dark = r <= 80 && g <= 80 && b <= 80;
    out.Border = out.Dark ? 0xC0C0C0 : 0x808080;
    return out;
}

const TToolbarColours& ToolbarColours() { return colours; }

// Has to run again when the colour mode changes, since the colours are a computed copy; each strip
// load does it too.
void UpdateToolbarColours() { colours = ToolbarColoursFor(ColorModes().CurrentMode->UIColor); }

}  // namespace vlx
