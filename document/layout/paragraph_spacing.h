#pragma once
// The space before and after a paragraph as layout uses it. The rules are
// the same wherever a paragraph is formatted; where it is placed into a
// box, the box adds what it knows (TSpacingPlace): whether it holds lines
// yet, the space after above it, the top of a page, a table just above.

#include <cstdint>

namespace vlx {

class TDoc;

// The value of a space before or after that stands for automatic spacing:
// none between paragraphs of one list.
inline constexpr int16_t kAutoSpacing = -20;

// What the box being filled says about the place of the paragraph.
struct TSpacingPlace {
    bool Draft = false;         // a draft view
    bool InCell = false;        // the range lies in a table cell
    bool FollowsTable = false;  // the last line placed before belongs to a table
    bool BoxHasLines = false;
    int32_t AboveSpaceAfter = 0;  // the space after of the paragraph of the box's last line
    bool PageTop = false;         // print layout, the top of a page, outside tables, in the main text
};

// Resolves the space before and after paragraph i in twips. Without a
// place the story's neighbours stand for the box.
void ResolveParSpacing(const TDoc& doc, int32_t i, const TSpacingPlace* place, int32_t& before, int32_t& after);

}  // namespace vlx
