#pragma once
// Typing and text input (the members are on TDoc, document/typing.cpp):
// what the document window tells the document about typing, the marker
// bookmarks of typing into several selections, and the marking of typed
// operations for the word grouping of undo.

#include <cstdint>

namespace vlx {

class TDoc;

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

// What the document window does after a key typed one character (or a
// deletion key deleted one): when the command recorded an operation (its
// newest Id differs from lastIdBefore), a space marks it as a separator
// and any other character as a word character, so that undo groups words.
void MarkTypedOperation(TDoc& doc, uint32_t lastIdBefore, char16_t ch, bool deletionKey = false);

}  // namespace vlx
