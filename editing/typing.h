#pragma once
// Typing at the caret: typed text, overtyping, typing into several
// selections at once, the language at the caret, and the marking of typed
// operations for the word grouping of undo.

#include <cstdint>
#include <span>

namespace vlx {

class TDoc;

// Text (UTF-16 bytes) typed at the caret, over the selection's first
// range, or at every marker while several selections are typed into.
void TypeText(TDoc& doc, std::span<const uint8_t> text, int32_t flags);
// The language typing at the caret gives: the one chosen for typing, else
// the language of the text at the selection's start.
int32_t LanguageAtCaret(TDoc& doc);
// Every range of the selection goes and an empty marker bookmark takes its
// place; typing then goes to every marker (typing into several selections).
void StartOvertypeMultiSelection(TDoc& doc);
// Ends typing into several selections.
void EndOvertypeMultiSelection(TDoc& doc);

// What the document window does after a key typed one character (or a
// deletion key deleted one): when the command recorded an operation (its
// newest Id differs from lastIdBefore), a space marks it as a separator
// and any other character as a word character, so that undo groups words.
void MarkTypedOperation(TDoc& doc, uint32_t lastIdBefore, char16_t ch, bool deletionKey = false);

}  // namespace vlx
