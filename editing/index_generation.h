#pragma once
// Index entries (XE fields) and the generated index (an INDEX field around
// its paragraphs): the index operations, and the pieces of index building that stand on their own: the
// sort order of entry texts, the page lists and the letter headings.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vlx {

class TDoc;
class TField;

// The width that right-aligned page numbers of tables of contents and
// indexes align to in paragraph par: the section's text width, its first
// column's with several columns.
int32_t PageNumberTabWidth(TDoc& doc, int32_t par);

// General "Flags": the index entry list is sorted by the entries'
// instructions instead of kept in document order.
inline constexpr int32_t kGeneralSortIndexEntries = 0x40000;

// An index entry and the page index its start was laid out on.
struct TIndexEntryPage {
    TField* Field = nullptr;
    int32_t Page = 0;
};

// The rounds that command 80 builds the index at most while the new index
// keeps moving entries to other pages; the last result is kept.
inline constexpr int32_t kMaxIndexRounds = 4;

// An entry text as the index uses it: each "::" read as ":", colons at
// both ends taken away.
std::u16string IndexEntryText(std::u16string_view text);

// Compares two entry texts level by level (the texts split at colons),
// each level with the language's collation (string sort); an entry that
// ends where the other goes on comes first. Negative, 0 or positive.
int32_t CompareIndexEntries(const std::vector<std::u16string_view>& a, const std::vector<std::u16string_view>& b,
                            uint32_t language);

// The letter heading of an entry text: its first character upper-cased
// and reduced to its base letter; 0 for an empty text.
char16_t IndexHeadingLetter(std::u16string_view text);

// One item of an entry's page list: pages First..Last (indexes of laid-out
// pages), or an error text when Error is not empty.
struct TIndexPageRecord {
    int32_t First = 0;
    int32_t Last = 0;
    int32_t Position = 0;  // the entry's order in the document, for ties
    bool Bold = false;
    bool Italic = false;
    std::u16string Error;
};

// Sorts the records by first page, last page and position, and merges
// records with the same first and last page into the first of them.
void SortAndMergePageRecords(std::vector<TIndexPageRecord>& records);

// Brings the document's IndexEntryList up to date (the field index first).
void RebuildIndexEntryList(TDoc& doc);
// Command 30: an empty XE field with the instruction at the start of each
// selected range (at the caret without a selection), its start in front of
// every marker there and its end behind all of them.
void InsertIndexEntry(TDoc& doc, std::u16string_view instruction);
// Command 31: for each text (with the instruction of the same index), an
// empty XE field at its first occurrence in each paragraph of the main text
// and the notes (of the edited header or footer while one is edited): the
// exact text, as a whole word where it begins or ends with a letter or
// digit; none where an XE field with that instruction stands already or
// inside an index or table of contents.
void MarkAllIndexEntries(TDoc& doc, const std::vector<std::u16string>& texts,
                         const std::vector<std::u16string>& instructions);
// Command 80: lays the document out to the end, notes the page of every
// index entry, and builds the index with GenerateIndex; while the new index
// moves entries to other pages it is built again, a few rounds at most.
void GenerateIndexCommand(TDoc& doc, std::u16string_view instruction);
// Builds the index (an INDEX field enclosing its paragraphs) at the
// selection start, replacing the index standing there, from the entries and
// the page indexes laid out for them. Returns the new INDEX field.
TField* GenerateIndex(TDoc& doc, std::u16string_view instruction, const std::vector<TIndexEntryPage>& entries);

}  // namespace vlx
