#pragma once
// Tables of contents: generating and regenerating them from the headings of
// the main text, their entries, their page-number layout and their styles.

#include <cstdint>
#include <string_view>

namespace vlx {

class TDoc;
class TStyleList;
struct TDocRange;
struct TTOC_Options;

// Each works inside the open operation and only adds steps to it.
//
// Command 37: makes a table of contents of the main text's headings at
// the start of the caret's paragraph (the end of the last selected
// range), or replaces the one found there: per heading an entry with
// the heading's text, a hyperlink to a bookmark on the heading and a
// page reference to it, all inside a TOC field that a bookmark marks.
// Without headings the field holds a message paragraph instead.
void GenerateToc(TDoc& doc, TTOC_Options options);
// Paginates as far as the headings of the table of contents before the
// caret and updates its page references.
void UpdateTocPageReferences(TDoc& doc);
// Adds the entry of the heading paragraph into the (empty) entry
// paragraph, which GenerateToc made together with the paragraph after
// it, and gives the entry the TOC style of its level (1..9). The entry
// links to the heading's bookmark of the name given, and refers to its
// page.
void AddTocEntry(TDoc& doc, int32_t heading, int32_t entry, int32_t level, const TTOC_Options& options,
                 std::u16string_view name);
// The page-number layout of the table of contents in the range: page
// numbers, right alignment and the leader of its right tab.
void ReadTocLayout(TDoc& doc, const TDocRange& range, TTOC_Options& options);
// Takes "TOC Title" and "TOC 1" to "TOC n" from the style sheets given
// (a template's, then the default template's) and creates those still
// missing, each level indented 240 twips deeper than the one above.
void ImportTocStyles(TDoc& doc, const TStyleList* templateStyles, const TStyleList* defaultStyles, int32_t levels,
                     bool regenerate);
// Redefines "TOC Title" and each TOC style from the first paragraph of
// the range that has it.
void RefreshTocStyles(TDoc& doc, const TDocRange& range);

}  // namespace vlx
