/*
 * Keeps the registered fonts and a cache of shared fonts for measuring text. A lookup by face name
 * finds an entry or adds one, and each entry takes a handle when it is constructed. SelectFont
 * builds a key from a format and a height, then finds or makes the matching shared font and moves
 * it to the front of the cache as the current one.
 */
#include "foundation/font_manager.h"

#include <algorithm>
#include <climits>

#include "document/formats.h"

namespace vlx {

namespace {

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool SameFaceName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char16_t x, char16_t y) { return FoldAscii(x) == FoldAscii(y); });
}

}  // namespace

TRegFont::TRegFont(std::u16string_view name, int32_t charset) : Name(name), Charset(charset), Symbol(charset == 2) {
    Handle = RegisterHandleOf(this);
}

TRegFont::~TRegFont() { UnregisterHandle(Handle); }

bool TRegFont::Covers(char32_t c) const {
    if (!CoverageKnown) return true;
    if (std::binary_search(Covered.begin(), Covered.end(), c)) return true;
    // A symbol font asked for 0xF041 is searched a second time for 0x41.
    return Symbol && c >= 0xF000 && std::binary_search(Covered.begin(), Covered.end(), c - 0xF000);
}

TRegFont* TFontManager::FindRegFont(std::u16string_view name, int32_t charset) {
    // An existing entry is returned whatever its charset; the argument counts only for a new name.
    for (TRegFont* f : RegFonts)
        if (SameFaceName(f->Name, name)) return f;
    auto* f = new TRegFont(name, charset);
    RegFonts.push_back(f);
    return f;
}

void TFontManager::ForgetDocument(TDoc* doc) {
    for (TRegFont* f : RegFonts) f->Users.Remove(doc);
}

TFontManager::TFontManager() = default;
TFontManager::~TFontManager() = default;

int32_t TSharedFont::CharWidth(char16_t unit) const {
    if (unit < 0x20) return 0;
    const int64_t scaled = int64_t(Height) * Scale / 100;
    // At height 20 and scale 100 a letter is 10 wide, a bold one 11 and a space 5.
    int64_t w = unit == u' ' ? scaled / 4 : scaled / 2;
    if (Bold) w += w / 10;
    return int32_t(std::min<int64_t>(std::max<int64_t>(w, 1), INT32_MAX));
}

TSharedFont* TFontManager::SelectFont(const TCharFormat& format, int32_t height) {
    TSharedFont key;
    key.Font = THandle(format[kCharFont]);
    key.Height = std::max(height, 1);
    key.Bold = format[kCharBold] != kUndefined32 && format[kCharBold] != 0;
    key.Italic = format[kCharItalic] != kUndefined32 && format[kCharItalic] != 0;
    key.Scale = format[kCharScale] >= 1 && format[kCharScale] <= 1000 ? format[kCharScale] : 100;
    const auto same = [&](const std::unique_ptr<TSharedFont>& f) {
        return f->Font == key.Font && f->Height == key.Height && f->Bold == key.Bold && f->Italic == key.Italic &&
               f->Scale == key.Scale;
    };
    // Once set, Current is the front element, so a repeated key needs no search.
    if (Current && same(SharedFonts.front())) return Current;
    auto it = std::find_if(SharedFonts.begin(), SharedFonts.end(), same);
    if (it == SharedFonts.end()) {
        // The oldest fonts go first; the one made current last is never
        // among them, as it stands at the front.
        if (SharedFonts.size() >= kMaxSharedFonts) SharedFonts.pop_back();
        SharedFonts.insert(SharedFonts.begin(), std::make_unique<TSharedFont>(key));
    } else {
        // Keeps the cache ordered by last use. Only the unique_ptrs move, so a returned pointer
        // stays valid until its font drops off the back.
        std::rotate(SharedFonts.begin(), it, it + 1);
    }
    Current = SharedFonts.front().get();
    return Current;
}

TFontManager& FontManager() {
    static TFontManager* manager = new TFontManager;
    return *manager;
}

}  // namespace vlx
