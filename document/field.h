#pragma once
// TField: a field, bookmark, note text, note mark, header or footer text,
// locked range, shape anchor or drop cap, delimited in the text by a
// field-start and a field-end escape that carry its handle.
//
// Stand-in: the fields that paragraphs read and the note numbering; the
// field index, instructions and results come with the fields issue (see
// docs/pending.md).

#include <cstdint>
#include <string>

#include "document/position.h"
#include "foundation/handles.h"
#include "foundation/object.h"

namespace vlx {

class TSection;

enum TFieldClass : uint8_t {
    kFieldInstruction = 0,  // Type is its Word field type
    kFieldBookmark = 1,
    kFieldNoteText = 2,
    kFieldNoteMark = 3,
    kFieldNoteNumber = 4,  // the mark shown at the start of a note's text
    kFieldHeaderFooter = 5,
    kFieldLocked = 6,
    kFieldShapeAnchor = 7,
    kFieldDropCap = 8,
};

enum TFieldType : uint8_t {
    kFieldTypeIndexEntry = 4,
    kFieldTypeSymbol = 57,
    kFieldTypeHyperlink = 88,
};

class TField final : public TObject {
public:
    TField() { Handle = RegisterHandleOf(this); }
    TField(uint8_t fieldClass, uint8_t type) : TField() {
        Class = fieldClass;
        Type = type;
    }
    ~TField() override { UnregisterHandle(Handle); }

    THandle Handle = kNoHandle;
    uint8_t Class = 0;
    uint8_t Type = 0;
    uint8_t NoteKind = 0;    // note text: 0 footnote, 1 endnote
    uint8_t FieldFlags = 0;  // note mark: bit 0 automatically numbered
    TDocRange Range;         // from start marker to end marker; kept by the creator for now
    std::u16string Text;
    TObject* Object = nullptr;  // shape anchor: the anchored TShape, not owned
    TField* Linked = nullptr;   // note text: its mark; note mark: its text
    int32_t Number = 0;
    std::u16string MarkText;

    // A note mark: Number := n and the mark text n in the note number format
    // of the section; true when the mark text changed.
    bool SetNoteNumber(const TSection* section, int32_t n);
};

// n in a list or note number style: 0 decimal, 1 upper-case roman, 2
// lower-case roman, 3 upper-case letters, 9 the symbols * † ‡ §, any other
// style lower-case letters.
void FormatNumberInStyle(int32_t n, int32_t style, std::u16string& text);

}  // namespace vlx
