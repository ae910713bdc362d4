#pragma once
// Text input of the model (the members are on TDoc, document/typing.cpp):
// what the document window tells the document about typing, the marker
// bookmarks of typing into several selections and the language of new
// text. Typing itself is an editing operation (editing/typing.h).

#include <cstdint>

namespace vlx {

class TDoc;
struct TDocPos;

// The document window's typing state; the window sets it.
struct TTypingWindowState {
    bool Overtype = false;  // the insert mode is overtype
};
extern TTypingWindowState TypingWindowState;

// Bookmark kind (TField::Type of a bookmark) of the markers of typing into
// several selections.
inline constexpr uint8_t kTypingMarkerKind = 6;
// TDoc::TypingLanguage when no language was chosen for typing.
inline constexpr int32_t kNoTypingLanguage = INT32_MIN;

// The language of the current keyboard layout.
int32_t KeyboardLanguage();

// The caret; refused with EEditRefused when it lies outside the document.
TDocPos CheckedCaret(const TDoc& doc);

}  // namespace vlx
