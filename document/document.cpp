#include "document/document.h"

#include <algorithm>

#include "document/field.h"
#include "document/operations/list_numbering.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "foundation/font_manager.h"

namespace vlx {

TDoc::TDoc() { Sections.Add(new TSection(this)); }

TDoc::~TDoc() {
    Pars.FreeObjects();
    Sections.FreeObjects();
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

void TDoc::RenumberLists() { RenumberDocLists(*this); }

TSection* TDoc::SectionOfPar(int32_t /*i*/) const {
    return Sections.Count > 0 ? Sections.ItemAs<TSection>(0) : nullptr;
}

TDocRange* TDoc::FieldRange(TField* field) const { return &field->Range; }

TField* TDoc::FindFieldOfClassAt(const TDocPos& pos, uint8_t fieldClass) const {
    const bool endIncluded = fieldClass == kFieldNoteText || fieldClass == kFieldHeaderFooter;
    TField* innermost = nullptr;
    for (int32_t i = 0; i < Fields.Count; ++i) {
        TField* f = Fields.ItemAs<TField>(i);
        if (f->Class != fieldClass) continue;
        if (!(endIncluded ? PosInRangeInclusive(pos, f->Range) : PosInRange(pos, f->Range))) continue;
        if (!innermost || CompareDocPos(f->Range.Start, innermost->Range.Start) >= 0) innermost = f;
    }
    return innermost;
}

TDocRange TDoc::SentenceAt(const TDocPos& pos) const {
    // One sentence per paragraph: its text before the end mark.
    TDocRange range;
    const TPar* par = pos.Par >= 0 && pos.Par < Pars.Count ? Pars.ItemAs<TPar>(pos.Par) : nullptr;
    MakeParRange(pos.Par, 0, par ? std::max(par->Length - 1, 0) : 0, range);
    return range;
}

TDocSpan TDoc::LinkOrFileAt(const TDocPos& pos) const {
    TDocSpan span;
    span.Pos = pos;
    return span;
}

}  // namespace vlx
