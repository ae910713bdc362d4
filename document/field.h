#pragma once
// TField: a field, bookmark, note text, note mark, header or footer text,
// locked range, shape anchor or drop cap, delimited in the text by a
// field-start and a field-end escape that carry its handle.
//
// The field index (document/field_index.h) keeps every field's
// range and its enclosing fields; the instruction syntax of class-0 fields
// is in document/field_instructions.h.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "document/position.h"
#include "foundation/date_time.h"
#include "foundation/handles.h"
#include "foundation/object.h"

namespace vlx {

class TDoc;
class TField;
class TFieldIndex;
class TSection;

enum TFieldClass : uint8_t {
    kFieldInstruction = 0,  // Type is its Word field type
    kFieldBookmark = 1,
    kFieldNoteText = 2,    // the text of a footnote or endnote
    kFieldNoteMark = 3,    // the note's reference mark in the text
    kFieldNoteNumber = 4,  // the mark shown at the start of a note's text
    kFieldHeaderFooter = 5,
    kFieldLocked = 6,
    kFieldShapeAnchor = 7,
    kFieldDropCap = 8,
};

// Word field types (the kinds of class-0 fields) that the program treats
// specially. Every type has its keyword in FieldTypeName (char_classes.h).
enum TFieldType : uint8_t {
    kFieldTypeIndexEntry = 4,  // XE
    kFieldTypeIndex = 8,
    kFieldTypeStyleRef = 10,
    kFieldTypeToc = 13,
    kFieldTypeTitle = 15,
    kFieldTypeSubject = 16,
    kFieldTypeAuthor = 17,
    kFieldTypeKeywords = 18,
    kFieldTypeComments = 19,
    kFieldTypeLastSavedBy = 20,
    kFieldTypeCreateDate = 21,
    kFieldTypeSaveDate = 22,
    kFieldTypePrintDate = 23,
    kFieldTypeNumPages = 26,
    kFieldTypeNumWords = 27,
    kFieldTypeNumChars = 28,
    kFieldTypeFileName = 29,
    kFieldTypeDate = 31,
    kFieldTypeTime = 32,
    kFieldTypePage = 33,
    kFieldTypePageRef = 37,
    kFieldTypeSymbol = 57,
    kFieldTypeSection = 65,
    kFieldTypeSectionPages = 66,
    kFieldTypeFileSize = 69,
    kFieldTypeNoteRef = 72,
    kFieldTypeHyperlink = 88,
    kFieldTypeListNum = 90,
};

// FieldFlags bits.
enum : uint8_t {
    kFieldAutoNumbered = 0x01,    // note mark: shows the automatic note number
    kFieldHiddenBookmark = 0x02,  // bookmark: left out of the bookmark name lists
};

// The settings of a drop cap: the record a drop-cap field (class 8) owns
// in its Object.
class TDropCapData final : public TObject {
public:
    uint8_t Kind = 1;      // 1 dropped into the text, 2 in the margin
    uint8_t Lines = 3;     // lines it spans
    int16_t Distance = 0;  // horizontal space from the text, twips
    int32_t Height = 0;    // exact height of its line, twips
};

// What SetDropCaps asks for: the record a new drop cap takes whole; for an
// existing drop cap, the kind, lines and distance that are not "keep".
struct TDropCapRequest {
    static constexpr uint8_t kKeep8 = 0x80;
    static constexpr int16_t kKeep16 = INT16_MIN;  // 0x8000
    uint8_t Kind = 1;
    uint8_t Lines = 3;
    int16_t Distance = 0;
    int32_t Height = 0;
};

// A paragraph that may hold a drop cap: one of the main text outside
// tables (document/field_markers.cpp).
bool IsDropCapPlace(TDoc& doc, int32_t i);
// Inserts the markers of a new drop-cap field with the record's settings
// over the first letters of paragraph i, as one recorded step of the open
// operation: the start behind every marker already standing there, the
// end so that no field crosses it. Gives the field.
TField* InsertDropCapField(TDoc& doc, int32_t i, int32_t letters, const TDropCapRequest& record);

class TField final : public TObject {
public:
    TField() { Handle = RegisterHandleOf(this); }
    TField(uint8_t fieldClass, uint8_t type) : TField() {
        Class = fieldClass;
        Type = type;
    }
    // A drop cap's record goes with it.
    ~TField() override;

    THandle Handle = kNoHandle;
    uint8_t Class = 0;
    uint8_t Type = 0;
    uint8_t NoteKind = 0;    // note text: 0 footnote, 1 endnote
    uint8_t FieldFlags = 0;  // kFieldAutoNumbered, kFieldHiddenBookmark
    TDocRange Range;         // start marker to end marker, as the last index rebuild found them

    // The field index's own data, valid after a full rebuild: the innermost
    // field still open where this one starts, the innermost one still open
    // just after it ends, and its place in the index's field list as the
    // index's slot log stood at SlotStamp (read it through
    // TFieldIndex::SlotOf).
    TField* EnclosingAtStart = nullptr;
    TField* EnclosingAtEnd = nullptr;
    mutable int32_t IndexPos = -1;
    mutable uint32_t SlotStamp = 0;
    uint32_t ScanStamp = 0;  // the rebuild that last met the start marker
    bool ScanEnded = false;  // that rebuild met the end marker too

    std::u16string StoredResult;  // result text kept by undo while field texts are restored
    int32_t Scratch = 0;          // a mark of the collecting operations and rebuilds; no meaning between them
    std::u16string Text;          // class 0: the instruction; class 1: the bookmark's name
    // Class 7: the anchored TShape (not owned); class 8: the drop cap's
    // record (owned).
    TObject* Object = nullptr;
    TField* Linked = nullptr;  // note text: its mark; note mark: its text
    int32_t Number = 0;        // note mark: the automatic number last given
    std::u16string MarkText;   // note mark and note number: the mark as shown

    bool IsHiddenBookmark() const { return Class == kFieldBookmark && (FieldFlags & kFieldHiddenBookmark); }
    // A bookmark or an index entry: a field that marks a place or a range
    // of the text and shows nothing of its own.
    bool IsBookmarkLike() const {
        return Class == kFieldBookmark || (Class == kFieldInstruction && Type == kFieldTypeIndexEntry);
    }

    // The display name of the type when it has one, else the instruction's
    // first word (the whole instruction when that word is empty).
    void TypeName(std::u16string& name) const;
    // n in the number format that the instruction names (defaultFormat when
    // it names none, 255 meaning decimal), then the case switch.
    void FormatNumber(int32_t n, int32_t defaultFormat, std::u16string& text) const;
    // Empty for date 0; else the date in the picture of the instruction's \@
    // switch, without one in the language's first date format (first time
    // format for TIME fields); then the case switch.
    void FormatDate(uint32_t language, std::u16string& text, TDateTime date) const;
    // The first of "Upper", "Lower", "FirstCap", "Caps" in the instruction
    // selects the case change; none leaves the text as it is.
    void ApplyCaseSwitch(std::u16string_view text, std::u16string& result) const;
    // A PAGEREF or NOTEREF field with \h.
    bool IsHyperlinkRef() const;
    // NOTEREF: the note mark at the start of the bookmark the instruction
    // names, else the one just before the bookmark's end.
    TField* ReferencedNoteMark(TFieldIndex& index) const;
    // A note mark: Number := n and the mark text n in the note number format
    // of the section; true when the mark text changed.
    bool SetNoteNumber(const TSection* section, int32_t n);
};

std::unique_ptr<TField> CreateFieldOfClass(uint8_t fieldClass);
std::unique_ptr<TField> CreateFieldOfType(uint8_t type);
std::unique_ptr<TField> CreateBookmark(std::u16string_view name);

// n in a list or note number style: 0 decimal, 1 upper-case roman, 2
// lower-case roman, 3 upper-case letters, 9 the symbols * † ‡ § (one more
// of them every four numbers), any other style lower-case letters. A label
// that would be longer than kMaxNumeralLength is written in digits.
void FormatNumberInStyle(int32_t n, int32_t style, std::u16string& text);
// n in a field number format: 0 decimal, 1 lower-case letters, 2 upper-case
// letters, 3 lower-case roman, 4 upper-case roman; other codes decimal.
void FormatNumberByCode(int32_t n, int32_t code, std::u16string& text);
// Case changes: 1 upper case; 2 lower case; 3 lower case with the first
// character upper case; 4 lower case with the first letter or digit of
// every run of letters and digits upper case. Other kinds copy the text.
void ApplyCase(std::u16string_view text, int32_t kind, std::u16string& result);

}  // namespace vlx
