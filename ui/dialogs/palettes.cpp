/*
 * Supplies the toolbar's drop-downs with a colour hook, two shared tables and a painter for list
 * previews. The hook starts empty and has to be tested before it is called, because calling an
 * empty std::function throws. The format table is one mutable vector that callers fill, and
 * FormatPaletteCount follows its size. PaintListPreview draws straight into the caller's DC and
 * builds each label through SampleLabel.
 */
#include "ui/dialogs/palettes.h"

#include <algorithm>

#include "document/lists.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/text_api.h"
#include "platform/user/user_api.h"

namespace vlx {

TColourPaletteRun ColourPaletteHook;

SIZE ColourPaletteSize() { return SIZE{180, 220}; }

const std::vector<COLORREF>& DefaultColourPalette() {
    // The automatic entry, then the sixteen basic colours.
    static const std::vector<COLORREF> colours = {0xFF000000, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080,
                                                  0x0000FF,   0x008080, 0x00FFFF, 0x008000, 0x00FF00, 0x800000,
                                                  0xFF0000,   0x800080, 0xFF00FF, 0x808000, 0xFFFF00};
    return colours;
}

std::vector<TFormatPaletteStyle>& FormatPaletteStyles() {
    static std::vector<TFormatPaletteStyle> styles;
    return styles;
}

int32_t FormatPaletteCount() { return int32_t(FormatPaletteStyles().size()); }

int32_t FormatPaletteItemHeight() { return 24; }

namespace {

// The label of a level with every level number shown as 1.
std::u16string SampleLabel(const TListLevel& level) {
    std::u16string label;
    // Characters below 9 are level placeholders, so a text of level 0, a full stop, level 1 and a
    // full stop becomes "1.1.". An empty text yields a bullet instead.
    for (char16_t c : level.NumberText) label += c < u'\x09' ? u'1' : c;
    return label.empty() ? std::u16string(1, u'\u2022') : label;
}

}  // namespace

void PaintListPreview(HDC dc, const RECT& rect, const TAutoList* list, int32_t kind, bool highlighted) {
    if (!dc) return;
    HBRUSH window = GetSysColorBrush(COLOR_WINDOW);
    FillRect(dc, &rect, window);
    HBRUSH frame = GetSysColorBrush(highlighted ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW);
    FrameRect(dc, &rect, frame);
    if (highlighted) {
        RECT inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
        FrameRect(dc, &inner, frame);
    }
    const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (!list) {
        const std::u16string none = u"None";
        SIZE size{};
        GetTextExtentPoint32W(dc, none.c_str(), int(none.size()), &size);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        TextOutW(dc, rect.left + (width - size.cx) / 2, rect.top + (height - size.cy) / 2, none.c_str(),
                 int(none.size()));
        return;
    }
    // Three lines of the first level (bullets, numbering) or one line per
    // level going in (outline), each a label and a grey text line.
    const int32_t lines = kind == 2 ? std::min<int32_t>(kListLevelCount, std::max(1, height / 20)) : 3;
    const int32_t step = std::max(1, height / (lines + 1));
    HBRUSH grey = GetSysColorBrush(COLOR_BTNSHADOW);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    for (int32_t i = 0; i < lines; ++i) {
        const TListLevel& level = list->Levels[kind == 2 ? i : 0];
        const std::u16string label = SampleLabel(level);
        const int32_t y = rect.top + step * (i + 1);
        const int32_t x = rect.left + 6 + (kind == 2 ? i * 6 : 0);
        SIZE size{};
        GetTextExtentPoint32W(dc, label.c_str(), int(label.size()), &size);
        TextOutW(dc, x, y - size.cy / 2, label.c_str(), int(label.size()));
        RECT line{x + size.cx + 4, y, rect.right - 6, y + 1};
        // A wide label can leave no room for the grey line, and the rectangle would then be
        // inverted.
        if (line.right > line.left) FillRect(dc, &line, grey);
    }
}

}  // namespace vlx
