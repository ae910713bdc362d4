#include "foundation/font_manager.h"

#include <algorithm>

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
    return Symbol && c >= 0xF000 && std::binary_search(Covered.begin(), Covered.end(), c - 0xF000);
}

TRegFont* TFontManager::FindRegFont(std::u16string_view name, int32_t charset) {
    for (TRegFont* f : RegFonts)
        if (SameFaceName(f->Name, name)) return f;
    auto* f = new TRegFont(name, charset);
    RegFonts.push_back(f);
    return f;
}

void TFontManager::ForgetDocument(TDoc* doc) {
    for (TRegFont* f : RegFonts) f->Users.Remove(doc);
}

TFontManager& FontManager() {
    static TFontManager* manager = new TFontManager;
    return *manager;
}

}  // namespace vlx
