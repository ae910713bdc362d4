#pragma once
// Font fallback: which font draws a character that the font of its format
// has no glyph for (font_fallback.cpp tells the order of the search), and
// the document's record of the fonts its font escapes name.

#include <cstdint>
#include <vector>

namespace vlx {

class TDoc;
class TRegFont;

// The fonts a document's font escapes name, last paragraph first, and the
// edit state they were collected in (TDoc::EscapeFonts).
struct TEscapeFonts {
    std::vector<TRegFont*> List;
    uint64_t Stamp = 0;
    bool Known = false;
};

// The first font that covers ch: the given font; with search, the fonts
// the document's font escapes name and the favourite fonts; then the
// preferred fallback faces and every other font of the system. None when
// no font covers it.
TRegFont* FontForChar(TDoc& doc, char16_t ch, TRegFont* font, bool search);
bool FontCoversChar(TRegFont* font, char16_t ch);

}  // namespace vlx
