// Writing classic dialog templates: little-endian fields, strings up to
// their NUL, items on 4-byte boundaries.

#include "platform/dialogs/template_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_api.h"
#include "platform/user/user_api.h"

namespace vlx::platform::dialogs {

namespace {

// WriteDialogTemplate sends a template's fields through TWriter in the fixed order a dialog reader
// expects, then copies the bytes into 32-bit words. TemplateItem and UseMessageFont fill in the
// template beforehand; the font has to be set before writing, because its style bit decides
// whether font fields are written at all.
class TWriter {
public:
    void Word(WORD v) {
        Bytes.push_back(BYTE(v));
        Bytes.push_back(BYTE(v >> 8));
    }
    void Dword(DWORD v) {
        Word(WORD(v));
        Word(WORD(v >> 16));
    }
    // NULs inside the text are left out, since the first one would end the string for a reader and
    // shift every later field.
    void String(const std::u16string& s) {
        for (char16_t c : s.substr(0, user::kMaxTemplateString - 1))
            if (c) Word(c);
        Word(0);
    }
    // The word 0xFFFF announces an ordinal. An empty name becomes a single zero word.
    void NameOrOrdinal(const user::TNameOrOrdinal& n) {
        if (n.HasOrdinal) {
            Word(0xFFFF);
            Word(n.Ordinal);
        } else {
            String(n.Name);
        }
    }
    void Align4() {
        while (Bytes.size() % 4) Bytes.push_back(0);
    }
    std::vector<uint8_t> Bytes;
};

}  // namespace

TTemplateBytes WriteDialogTemplate(const user::TDialogTemplate& t) {
    TWriter w;
    w.Dword(t.Style);
    w.Dword(t.ExStyle);
    // The count field has 16 bits; the loop uses the same capped number, so header and items
    // agree.
    const size_t count = std::min<size_t>(t.Items.size(), 0xFFFF);
    w.Word(WORD(count));
    w.Word(WORD(t.X));
    w.Word(WORD(t.Y));
    w.Word(WORD(t.Cx));
    w.Word(WORD(t.Cy));
    w.NameOrOrdinal(t.Menu);
    w.NameOrOrdinal(t.Class);
    w.String(t.Title);
    if (t.Style & DS_SETFONT) {
        w.Word(t.PointSize);
        w.String(t.FaceName);
    }
    for (size_t i = 0; i < count; ++i) {
        const auto& item = t.Items[i];
        w.Align4();
        w.Dword(item.Style);
        w.Dword(item.ExStyle);
        w.Word(WORD(item.X));
        w.Word(WORD(item.Y));
        w.Word(WORD(item.Cx));
        w.Word(WORD(item.Cy));
        w.Word(WORD(item.Id));
        w.NameOrOrdinal(item.Class);
        w.NameOrOrdinal(item.Text);
        // The size word counts itself: 10 bytes of data are written as 12. The cap keeps the sum
        // within 0xFFFF, and no data gives 0.
        const size_t extra = std::min<size_t>(item.CreationData.size(), 0xFFFD);
        w.Word(extra ? WORD(extra + 2) : 0);
        if (extra)
            w.Bytes.insert(w.Bytes.end(), item.CreationData.begin(), item.CreationData.begin() + ptrdiff_t(extra));
    }
    w.Align4();
    TTemplateBytes out;
    // Words of 32 bits give the template its DWORD alignment, with a zero word after the end: 64
    // bytes take 17 words.
    out.Words.resize(w.Bytes.size() / 4 + 1, 0);
    std::memcpy(out.Words.data(), w.Bytes.data(), w.Bytes.size());
    return out;
}

user::TDialogItemTemplate TemplateItem(WORD atom, std::u16string text, DWORD style, short x, short y, short cx,
                                       short cy, int id) {
    user::TDialogItemTemplate item;
    item.Style = style | WS_CHILD | WS_VISIBLE;
    item.X = x;
    item.Y = y;
    item.Cx = cx;
    item.Cy = cy;
    item.Id = DWORD(id);
    item.Class.HasOrdinal = true;
    item.Class.Ordinal = atom;
    item.Text.Name = std::move(text);
    return item;
}

void UseMessageFont(user::TDialogTemplate& t) {
    // The defaults come first, so a failed query still leaves a complete font for the style bit.
    t.Style |= DS_SETFONT;
    t.PointSize = 9;
    t.FaceName = u"Sans";
    NONCLIENTMETRICSW metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return;
    const LOGFONTW& lf = metrics.lfMessageFont;
    if (lf.lfFaceName[0]) t.FaceName = lf.lfFaceName;
    if (lf.lfHeight) {
        const HDC dc = GetDC(nullptr);
        const int dpi = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
        ReleaseDC(nullptr, dc);
        const int height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
        // Pixels to points, rounded: height 12 at 96 dpi gives (864 + 48) / 96 = 9. The result is
        // held between 6 and 24.
        t.PointSize = WORD(std::clamp((height * 72 + dpi / 2) / dpi, 6, 24));
    }
}

}  // namespace vlx::platform::dialogs
