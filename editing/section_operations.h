#pragma once
// Operations on sections as a whole: format blocks and break kinds, one
// section taking another's formatting, header and footer references and
// the "Same as Previous" link, the header and footer styles, and section
// settings applied by apply-to mode.

#include <cstdint>
#include <functional>

#include "document/section.h"
#include "graphics/format_records.h"

namespace vlx {

class TDoc;
class TField;
class TStrings;
struct TDocRange;

// The "Apply to" choices (TApplyTo) that fit the selection, each added to
// strings (when given) with its code as the object, in the order offered;
// returns the first of them that allowed (a bit per code) lets through,
// 0xFF when none.
uint8_t ApplyToChoices(TDoc& doc, TStrings* strings, uint8_t allowed);
// Gives every section that the range (else the selection, else the caret)
// touches the request's section format block as one recorded step: a
// request whose column count is kKeepSectionValue keeps each section's own
// block, a break kind of 255 keeps each section's break kind, EqualColumns
// and ColumnLine kKeepSectionValue keep the section's own value.
// EqualColumns -1 asks for custom widths unless the section already has
// several equal columns; columns that turn custom start from the equal
// widths of their page. The selection goes to the post-actions record.
void ApplySectionFormat(TDoc& doc, const TDocRange* range, const TSectionFormat& values);
// The break kind (0..4) of the section whose break ends paragraph par;
// records nothing when it already has that kind.
void SetSectionBreakKind(TDoc& doc, int32_t par, int32_t kind);
// The target section takes the source section's formatting (format block,
// page record, header and footer references, page numbering and note
// settings); when the two are neighbours, the break between them then
// goes, so that they become one section of that formatting.
void AssignSectionFormat(TDoc& doc, TSection& target, const TSection& source);
// The section's six header and footer references (none for a slot that
// uses the previous section's) as one recorded step.
void SetSectionHeaderRefs(TDoc& doc, TSection& section, TField* const (&refs)[kHeaderFooterSlots]);
// "Same as Previous" of the header or footer being edited: a block linked
// to the previous section's becomes the section's own copy of it; an own
// block is deleted and the slot links to the previous one. The block that
// then shows becomes the one being edited.
void ToggleSameAsPrevious(TDoc& doc);
// Whether the header or footer being edited is the previous section's that
// the section of its page shows ("Same as Previous" checked); false when
// none is being edited.
bool HeaderFooterSameAsPrevious(TDoc& doc);
// Makes sure the styles "Header" and "Footer" exist; those taken from the
// program's own definitions get a centred tab at half the text width and a
// right tab at the full text width of the first section.
void ImportHeaderFooterStyles(TDoc& doc);

// What FormatSections gives the chosen sections: page settings (the
// defined values of Page, ClearPageParams marking the others), the section
// format block Columns (a request as ApplySectionFormat takes it) or the
// note settings and the two note reference formats.
enum TSectionSettingsKind : int32_t {
    kSectionColumns = 0,
    kSectionNotes = 1,
    kSectionPage = 2,
};
struct TSectionSettings {
    int32_t Kind = kSectionPage;
    TPageParams Page{};
    TSectionFormat Columns;
    TNoteSettings Footnotes;
    TNoteSettings Endnotes;
    TCharFormat NoteFormats[2] = {DefaultCharFormat(), DefaultCharFormat()};
};
// Applies the settings to the sections that the apply-to mode (TApplyTo)
// chooses, as one operation recorded in a document with a window: "This
// point forward" and "Selected text" first put section breaks where the
// chosen text does not start or end a section (a table there is split
// first). range, when given, is the text to apply to. True when something
// changed. Refuses a bad mode, range or request before any change.
bool FormatSections(TDoc& doc, int32_t mode, const TDocRange* range, const TSectionSettings& settings);

// The "Same as Previous" toggle of header and footer editing.
inline constexpr int32_t kUiCmdSameAsPrevious = 7340;

// The checked state of a command of the program's command manager for the
// document. The command manager installs IsCommandCheckedHook; until then
// "Same as Previous" answers from the document and every other command is
// unchecked.
using TIsCommandChecked = std::function<bool(TDoc& doc, int32_t command)>;
TIsCommandChecked& IsCommandCheckedHook();
bool IsCommandChecked(TDoc& doc, int32_t command);

}  // namespace vlx
