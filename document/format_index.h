#pragma once
// The formatting index of a set of ranges: every distinct character and
// paragraph attribute value that occurs in them, each with the ranges where
// it occurs. Runs that continue one another (within a paragraph, or from the
// end of one paragraph to the start of the next in the same story) grow one
// range, so a value held across a paragraph mark gives a single range.

#include <cstdint>
#include <memory>
#include <vector>

#include "document/selection.h"
#include "graphics/format_records.h"

namespace vlx {

class TDoc;

// The index kinds.
enum TFormatIndexKind : int32_t {
    kIndexCharAttrs = 0,
    kIndexParAttrs = 1,
    kIndexSpecials = 2,  // attribute 0; key: the character, or the plain-text kind of a mark or object
};

// The key of an in-line horizontal rule among the special characters.
inline constexpr int32_t kIndexHorizontalRule = 1000;

// One indexed value: the attribute, its value, for the paired paragraph
// attributes (left indent, line spacing) the value of the partner (first-line
// indent, line spacing rule), and the ranges where it occurs.
struct TFormatIndexEntry {
    int32_t Attr = 0;
    int32_t Key = 0;
    int32_t Second = 0;
    std::unique_ptr<TCompoundFragment> Ranges;
};

// The entries of one kind.
class TRevealedFormatting {
public:
    const std::vector<TFormatIndexEntry>& Entries() const { return Items; }
    // The entry for (attr, key, second); nil when none.
    const TFormatIndexEntry* Find(int32_t attr, int32_t key, int32_t second = 0) const;
    void Clear() { Items.clear(); }
    // Adds the run [start, end) of paragraph par (of story story) to the
    // entry (attr, key, second), creating it when missing.
    void AddRun(const TDoc& doc, int32_t attr, int32_t key, int32_t second, int32_t par, int32_t start, int32_t end);
    // Adds the character at (par, pos) as a range of its own.
    void AddSingle(int32_t key, int32_t par, int32_t pos);
    // The entries whose last range ends at the end of the paragraph before
    // the row's end paragraph rowEnd grow over it.
    void GrowOverRowEnd(const TDoc& doc, int32_t rowEnd);

private:
    std::vector<TFormatIndexEntry> Items;
};

// The character and paragraph formatting index of a fragment.
class TFormattingIndex {
public:
    TRevealedFormatting Kinds[3];
    // The values held by exactly the indexed ranges; undefined elsewhere.
    // A common left indent brings its first-line indent, a common line
    // spacing its rule.
    TCharFormat CommonCharFormat = UndefinedCharFormat();
    TParFormat CommonParFormat = UndefinedParFormat();

    // Indexes the ranges of fragment (each within one story). Indexing the
    // ranges last indexed again does nothing.
    void Build(TDoc& doc, const TCompoundFragment& fragment);
    // Forgets the ranges last indexed, so that the next Build works afresh.
    void Forget() { Indexed.reset(); }

private:
    void IndexPar(TDoc& doc, int32_t par, int32_t start, int32_t end);
    std::unique_ptr<TCompoundFragment> Indexed;
};

// Selects every fragment of the searchable text (the header or footer being
// edited, else the main text and the notes) formatted like the selection:
// with font, the same defined character values (the language aside); with
// paragraph, the same defined paragraph values (style, list and table
// attributes aside). Shows how many fragments were found, or that there are
// none, in which case the selection stays. Returns the count selected (0
// when nothing was found or the result is the selection itself).
int32_t SelectSimilarFormatting(TDoc& doc, TFormattingIndex& index, bool font, bool paragraph);

// Whether a paragraph attribute is indexed by itself: the first-line indent
// and the line spacing rule go with their partners, and the list, list
// level, table and collapsed-heading attributes are not indexed.
bool IsIndexedParAttr(int32_t attr);

}  // namespace vlx
