#include "document/document.h"

#include "document/paragraph.h"
#include "foundation/font_manager.h"

namespace vlx {

TDoc::TDoc() = default;

TDoc::~TDoc() {
    Pars.FreeObjects();
    FontManager().ForgetDocument(this);
}

TPar* TDoc::NewPar() { return new TPar(this); }

bool TDoc::FontCoversChar(TRegFont* font, char16_t ch) const { return font && font->Covers(ch); }

TRegFont* TDoc::FontForChar(char16_t ch, TRegFont* font, bool /*search*/) {
    if (FontCoversChar(font, ch)) return font;
    // Only a font whose coverage is known can be said to have the glyph.
    for (TRegFont* f : FontManager().Fonts())
        if (f != font && f->CoverageKnown && f->Covers(ch)) return f;
    return nullptr;
}

TStyle* TDoc::StyleAt(int32_t /*index*/) const { return nullptr; }

void TDoc::GetBorderGroup(int32_t i, int32_t& first, int32_t& last) const {
    first = i;
    last = i;
}

void TDoc::RenumberLists() { ListLabelsStale = false; }

}  // namespace vlx
