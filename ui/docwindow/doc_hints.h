#pragma once
// The document window's hover hints (doc_hints.cpp): what TDocForm's hint
// request shows over a hyperlink, a cross-reference, a note mark and the
// gap between pages.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vlx {

class TDoc;
class TField;

// What the hint request answers: shown or not, the re-show delay (ms), the
// text and what it is about (a hint window showing the same one stays).
struct TDocHint {
    bool Show = false;
    int32_t ReshowTimeout = 0;
    std::u16string Text;
    const void* Data = nullptr;
};

// Cuts text to at most limit units, never between a surrogate pair's halves.
void CutHintText(std::u16string& text, size_t limit);
// The sentence at the bookmark (at most 128 characters, its paragraph's
// list label first when it starts the paragraph), or "#name" when the
// bookmark is missing or the sentence empty.
std::u16string BookmarkHint(TDoc& doc, std::u16string_view name);
// A note's text: its first 17 paragraphs at most, joined by carriage
// returns, cut at 1,024 characters with "..." after.
std::u16string NoteHint(TDoc& doc, TField& noteText);
// A HYPERLINK's screen tip, address (with "#" and its bookmark) or the
// bookmark's sentence; a PAGEREF's bookmark sentence; with the Ctrl+click
// option a line telling how to follow it.
std::u16string LinkHint(TDoc& doc, const TField& field);

}  // namespace vlx
