// Font fallback: which font draws a character that the font of its format
// has no glyph for.
//
// The search tries, in order: the given font; with search set, the fonts
// that the document's font escapes name (paragraphs from the last to the
// first, escapes in text order) and the favourite fonts; then the preferred
// fallback faces and every registered font in name order. A registered name
// that the system does not have is drawn through its substitute, so the
// substitute's coverage is what it draws.
//
// Run resolution asks for every character its font lacks, so the answer of
// the process-wide part of the search (which depends on the character
// alone) is kept per character, in pages of 256 made on first use, until
// the set of fonts changes or a font is registered. The fonts of a
// document's escapes are collected once per edit state of the document.

#include "document/layout/font_fallback.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <memory>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "document/paragraph.h"
#include "foundation/settings.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"

namespace vlx {

namespace {

// Faces with wide coverage that most systems have, tried before the others.
constexpr std::u16string_view kPreferredFallbackFaces[] = {
        u"Arial",   u"Times New Roman", u"Verdana", u"Tahoma", u"Microsoft Sans Serif",
        u"Georgia", u"Cambria",         u"Calibri", u"Aptos",
};

// The system-wide part of the search, remembered per character.
class TFallbackCache final {
public:
    TRegFont* Find(char16_t ch) {
        TFontManager& fonts = FontManager();
        if (Generation_ != fonts.Generation() || Registered_ != fonts.Fonts().size()) {
            for (auto& page : Pages_) page.reset();
            Generation_ = fonts.Generation();
            Registered_ = fonts.Fonts().size();
        }
        auto& page = Pages_[ch >> 8];
        if (!page) page = std::make_unique<TPage>();
        const size_t slot = ch & 0xFF;
        if (!page->Known[slot]) {
            page->Fonts[slot] = Search(fonts, ch);
            page->Known[slot] = true;
        }
        return page->Fonts[slot];
    }

private:
    struct TPage {
        std::array<TRegFont*, 256> Fonts{};
        std::bitset<256> Known;
    };

    static TRegFont* Search(TFontManager& fonts, char16_t ch) {
        for (const std::u16string_view name : kPreferredFallbackFaces) {
            TRegFont* f = fonts.RegisteredFont(name);
            if (f && f->Covers(ch)) return f;
        }
        for (TRegFont* f : fonts.Fonts())
            if (f->Covers(ch)) return f;
        return nullptr;
    }

    std::array<std::unique_ptr<TPage>, 256> Pages_;
    uint32_t Generation_ = 0;
    size_t Registered_ = 0;
};

TFallbackCache& FallbackCache() {
    static TFallbackCache cache;
    return cache;
}

// The fonts the document's font escapes name, last paragraph first, kept
// for the document's edit state.
const std::vector<TRegFont*>& CollectEscapeFonts(TDoc& doc) {
    TEscapeFonts& cache = doc.EscapeFonts;
    // Every finished edit, undo or redo moves the last operation or the undo
    // index; a document read from a file changes its paragraph count.
    const uint64_t stamp = uint64_t(doc.LastOperationId()) << 32 ^ uint64_t(uint32_t(doc.UndoIndex)) << 20 ^
                           uint64_t(uint32_t(doc.Pars.Count));
    if (cache.Known && stamp == cache.Stamp) return cache.List;
    cache.List.clear();
    for (int32_t i = doc.Pars.Count - 1; i >= 0; --i) {
        const TMemory& text = *doc.Par(i)->Text;
        const uint8_t* bytes = text.Data;
        // A damaged paragraph gives what it holds up to the damage.
        for (int32_t at = 0; at <= text.Size - 2;) {
            if (ReadUnit(bytes + at) > 1) {
                at += 2;
                continue;
            }
            if (at > text.Size - kEscapeSize) break;
            if (EscapeCode(bytes + at) == kCharFont) {
                TRegFont* f = RegFontOf(THandle(EscapeValue(bytes + at)));
                if (f && std::find(cache.List.begin(), cache.List.end(), f) == cache.List.end())
                    cache.List.push_back(f);
            }
            at += kEscapeSize;
        }
    }
    cache.Stamp = stamp;
    cache.Known = true;
    return cache.List;
}

}  // namespace

bool FontCoversChar(TRegFont* font, char16_t ch) { return font && font->Covers(ch); }

TRegFont* FontForChar(TDoc& doc, char16_t ch, TRegFont* font, bool search) {
    if (FontCoversChar(font, ch)) return font;
    if (search) {
        for (TRegFont* f : CollectEscapeFonts(doc))
            if (f != font && f->Covers(ch)) return f;
        TFontManager& fonts = FontManager();
        for (const std::u16string& name : GeneralOptions.FavFonts) {
            TRegFont* f = fonts.RegisteredFont(name);
            if (f && f != font && f->Covers(ch)) return f;
        }
    }
    return FallbackCache().Find(ch);
}

}  // namespace vlx
