#pragma once
// Footnotes and endnotes: inserting a note, converting notes between the
// two kinds, the notes of the selection and the note settings of sections.
// Each works inside the open operation and only adds steps to it.

#include <cstdint>
#include <vector>

namespace vlx {

class TDoc;
class TField;
struct TCharFormat;
struct TInsertNote_Options;
struct TNoteSettings;

// Replaces the selection (or inserts at the caret) by a note reference
// mark and puts the note's text, its number mark and a blank, in a new
// first paragraph of the note story; the caret goes behind the blank.
// Refused before any change in a note, a header or a footer.
void InsertNote(TDoc& doc, const TInsertNote_Options& options);
// Makes each note text block (class 2) of the other kind: its
// paragraphs take the other note text style and move to the start of
// the other note story; then the note texts are sorted again.
void ConvertNotes(TDoc& doc, const std::vector<TField*>& blocks);
// The note text blocks of the selection: those of the reference marks
// wholly in its ranges, else the one the caret stands in.
std::vector<TField*> SelectedNoteTexts(TDoc& doc);
// Gives the sections of first..last (paragraphs of the main story) the
// footnote and endnote settings and the document the two reference
// formats (footnote, endnote), reformatting the marks of a kind whose
// format changed. Records nothing when nothing changes.
void FormatNotes(TDoc& doc, int32_t first, int32_t last, const TNoteSettings& footnotes, const TNoteSettings& endnotes,
                 const TCharFormat (&formats)[2]);

}  // namespace vlx
