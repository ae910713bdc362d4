#pragma once
// TDoc: one open document.
//
// Stand-in: only what paragraphs and formats need so far: the paragraph
// list, one section, a list of fields, the view mode, the spelling restart
// paragraph, the font-fallback search and the field, sentence and link
// queries. The document object proper (stories, sections, styles, fields,
// undo, view) comes with its own issue (see docs/pending.md).

#include <cstdint>

#include "document/position.h"
#include "foundation/list.h"
#include "foundation/object.h"

namespace vlx {

class TField;
class TPar;
class TRegFont;
class TSection;
class TStyle;

class TDoc : public TObject {
public:
    TDoc();
    ~TDoc() override;

    TList Pars;            // TPar objects of all stories, owned
    TList Sections;        // TSection objects in text order, owned; one to begin with
    TList Fields;          // TField objects of the document, not owned
    uint8_t ViewMode = 0;  // 0 print layout, 1 draft, 2 draft wrapped to the window
    // Where background spell-checking goes on; 0x7FFFFFFF starts again from
    // the end.
    int32_t SpellScanPar = 0x7FFFFFFF;
    // The automatic list numbers and labels must be recomputed.
    bool ListLabelsStale = false;

    // A new empty paragraph owned by the document (not yet in Pars).
    TPar* NewPar();
    // The first font that covers ch: the given font, then (with search) the
    // fonts the document uses, then every registered font; none when no font
    // covers it.
    TRegFont* FontForChar(char16_t ch, TRegFont* font, bool search);
    bool FontCoversChar(TRegFont* font, char16_t ch) const;
    TStyle* StyleAt(int32_t index) const;
    // The run of consecutive paragraphs sharing paragraph i's border set.
    void GetBorderGroup(int32_t i, int32_t& first, int32_t& last) const;
    void RenumberLists();
    TSection* SectionOfPar(int32_t i) const;
    // The field's current range.
    TDocRange* FieldRange(TField* field) const;
    // The innermost field of the class whose range holds the position (the
    // end included for note texts and header or footer texts), or none.
    TField* FindFieldOfClassAt(const TDocPos& pos, uint8_t fieldClass) const;
    // The sentence around the position.
    TDocRange SentenceAt(const TDocPos& pos) const;
    // The address, e-mail address or file name around the position; length
    // 0 when there is none.
    TDocSpan LinkOrFileAt(const TDocPos& pos) const;
};

}  // namespace vlx
