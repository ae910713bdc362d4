// The fonts that measure text: the font of a character format at the
// height that line filling works in, its superscript or subscript twin and
// its kerning pairs, with the two metrics that filling reads per character.
//
// Line filling selects a format at every format change, often switching
// back and forth between a few formats (bold words in plain text), so the
// last few selections are kept with their results. A repeated selection is
// a compare of a few attributes; only a format not seen lately asks the font
// manager. The remembered fonts stay valid while the font manager's
// generation does: it changes whenever it frees shared fonts or kerning
// pairs.

#include "document/layout/measuring_font.h"

#include <algorithm>
#include <array>

#include "document/document.h"
#include "document/layout/doc_units.h"
#include "foundation/numeric.h"
#include "graphics/back_buffer.h"
#include "graphics/font_manager.h"
#include "graphics/format_records.h"

namespace vlx {

namespace {

// What decides the measuring fonts of a format: the shared font's key
// (face, bold, italic, scale) and the size, with the attributes that the
// flags ask about reduced to whether they apply.
struct TMeasuringKey {
    int32_t Font = 0;
    int32_t Size = 0;
    int32_t Bold = 0;
    int32_t Italic = 0;
    int32_t Scale = 0;
    uint32_t Flags = 0;  // the caller's flags, with the three below
    bool SmallCaps = false;
    bool Script = false;
    bool Kerning = false;

    bool operator==(const TMeasuringKey&) const = default;
};

struct TMeasuringEntry {
    TMeasuringKey Key;
    bool Used = false;
    int32_t Height = 0;
    TSharedFont* Font = nullptr;
    TSharedFont* ScriptFont = nullptr;
    TKerningPairs* Kerning = nullptr;
};

// The most recent selections, newest first; process-wide, as the font
// manager is (UI thread only).
struct TMeasuringCache {
    static constexpr size_t kEntries = 8;
    std::array<TMeasuringEntry, kEntries> Entries;
    uint32_t Generation = 0;
    int32_t Dpi = 0;
};

TMeasuringCache& Cache() {
    static TMeasuringCache cache;
    return cache;
}

TMeasuringKey KeyOf(const TCharFormat& format, uint32_t flags) {
    TMeasuringKey key;
    key.Font = format[kCharFont];
    key.Size = format[kCharSize] == kUndefined32 ? 0 : format[kCharSize];
    key.Bold = format[kCharBold];
    key.Italic = format[kCharItalic];
    key.Scale = format[kCharScale];
    key.Flags = flags & (TDoc::kMeasureLayoutHeight | TDoc::kMeasureKerning | TDoc::kMeasureScriptFont |
                         TDoc::kMeasureSmallCaps | TDoc::kMeasurePassOn);
    key.SmallCaps = (flags & TDoc::kMeasureSmallCaps) && IsAttrOn(format[kCharSmallCaps]);
    const int32_t script = format[kCharVerticalScript];
    key.Script = (flags & TDoc::kMeasureScriptFont) && (script == 1 || script == 2);
    const int32_t threshold = format[kCharKerning];
    key.Kerning = (flags & TDoc::kMeasureKerning) && threshold > 0 && key.Size >= threshold;
    return key;
}

// Asks the font manager for the fonts of a key. The main font is selected
// last, so that it is the font manager's current font afterwards.
void LoadEntry(TMeasuringEntry& entry, const TCharFormat& format, const TMeasuringKey& key, int32_t dpi) {
    TFontManager& fonts = FontManager();
    const bool layout = key.Flags & TDoc::kMeasureLayoutHeight;
    const int32_t size = key.SmallCaps ? MulDiv(std::max(0, key.Size), 80, 100) : key.Size;
    entry.Key = key;
    entry.Used = true;
    entry.Height = MeasuringFontHeight(size, dpi, layout);
    entry.ScriptFont =
            key.Script ? fonts.SelectFont(format,
                                          MeasuringFontHeight(ScriptFontSize(key.Size, key.SmallCaps), dpi, layout))
                       : nullptr;
    entry.Kerning = key.Kerning ? fonts.SelectKerning(format, entry.Height) : nullptr;
    entry.Font = fonts.SelectFont(format, entry.Height, key.Flags & TDoc::kMeasurePassOn, ServiceDC());
}

}  // namespace

int32_t MeasuringFontHeight(int32_t size, int32_t dpi, bool layoutHeight) {
    // Undefined is the most negative value, so it counts as 0 too.
    const int64_t s = std::max(0, size);
    const int64_t d = std::max(1, dpi);
    // Half-points to pixels: size / 144 inch.
    const int64_t pixels = layoutHeight ? (s * d + 72) / 144 : MulDiv(int32_t(s), int32_t(d), 144);
    const int64_t least = layoutHeight ? 3 : 1;
    return -int32_t(std::clamp<int64_t>(pixels, least, kMaxMeasuringHeight));
}

int32_t ScriptFontSize(int32_t size, bool smallCaps) {
    return MulDiv(std::max(0, size), smallCaps ? 5200 : 6500, 10000);
}

void TDoc::SelectMeasuringFont(const TCharFormat& format, uint32_t flags) {
    TMeasuringCache& cache = Cache();
    TFontManager& fonts = FontManager();
    const int32_t dpi = ScreenPixelsPerInch();
    if (cache.Generation != fonts.Generation() || cache.Dpi != dpi) {
        cache.Entries.fill(TMeasuringEntry{});
        cache.Generation = fonts.Generation();
        cache.Dpi = dpi;
    }
    const TMeasuringKey key = KeyOf(format, flags);
    auto it = std::find_if(cache.Entries.begin(), cache.Entries.end(),
                           [&](const TMeasuringEntry& e) { return e.Used && e.Key == key; });
    if (it == cache.Entries.end()) {
        // The least recent entry makes room at the front.
        std::rotate(cache.Entries.begin(), cache.Entries.end() - 1, cache.Entries.end());
        LoadEntry(cache.Entries.front(), format, key, dpi);
    } else {
        if (it != cache.Entries.begin()) std::rotate(cache.Entries.begin(), it, it + 1);
        const TMeasuringEntry& e = cache.Entries.front();
        const bool select = key.Flags & kMeasurePassOn;
        if (e.Font) fonts.SelectFont(*e.Font, select, ServiceDC());
    }
    const TMeasuringEntry& e = cache.Entries.front();
    LineLayout.MeasuringFont = e.Font;
    LineLayout.MeasuringScriptFont = e.ScriptFont;
    LineLayout.MeasuringKerning = e.Kerning;
    LineLayout.MeasuringAscent = e.Font ? e.Font->Ascent() : 0;
    LineLayout.MeasuringDescent = e.Font ? e.Font->Descent : 0;
}

void TDoc::LoadCharFormat(TCharFormat& format, int32_t offset) {
    LoadSharedCharFormat(offset, format);
    for (const int32_t attr : {kCharSize, kCharKerning})
        if (format[attr] != kUndefined32) format[attr] = LogicalWidthToTwips(format[attr], nullptr);
}

}  // namespace vlx
