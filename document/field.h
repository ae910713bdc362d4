#pragma once
// TField: a field, bookmark, note text, note mark, header or footer text,
// locked range, shape anchor or drop cap, delimited in the text by a
// field-start and a field-end escape that carry its handle.
//
// Stand-in: the fields that paragraphs read; the field index, instructions
// and results come with the fields issue (see docs/pending.md).

#include <cstdint>
#include <string>

#include "foundation/handles.h"
#include "foundation/object.h"

namespace vlx {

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
    std::u16string Text;
    TObject* Object = nullptr;  // shape anchor: the anchored TShape, not owned
    TField* Linked = nullptr;   // note text: its mark; note mark: its text
    int32_t Number = 0;
    std::u16string MarkText;
};

}  // namespace vlx
