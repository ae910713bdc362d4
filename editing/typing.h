#pragma once
// Typing at the caret: typed text, overtyping, typing into several
// selections at once, the language at the caret, the marking of typed
// operations for the word grouping of undo, and input-method composition.

#include <cstdint>
#include <span>
#include <string>

namespace vlx {

class TDoc;
class TMemory;
struct TDocPos;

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

// Content (a content stream) inserted at the caret, or over the selection's
// first range; returns where it ends.
TDocPos InsertContentAtCaret(TDoc& doc, const TMemory& content, int32_t parBreaks, uint8_t flags);
// Replaces start..end by text (UTF-16 bytes), as typing over it does.
void ReplaceWithText(TDoc& doc, const TDocPos& start, const TDocPos& end, int32_t flags, std::span<const uint8_t> text);
// Replaces start..end by content (a content stream).
void ReplaceRangeWithContent(TDoc& doc, const TDocPos& start, const TDocPos& end, int32_t flags, int32_t parBreaks,
                             const TMemory& content);
// An end at the end of the story's last paragraph moves back before its mark.
void KeepStoryEndMark(const TDoc& doc, const TDocPos& start, TDocPos& end, int32_t flags);
// A selection of whole cells that typing replaces shrinks to the text of
// its first cell (the cell marks stay), or becomes the caret at its end.
void PrepareCellSelectionForTyping(TDoc& doc);

// What the document window does after a key typed one character (or a
// deletion key deleted one): when the command recorded an operation (its
// newest Id differs from lastIdBefore), a space marks it as a separator
// and any other character as a word character, so that undo groups words.
void MarkTypedOperation(TDoc& doc, uint32_t lastIdBefore, char16_t ch, bool deletionKey = false);

// Input-method composition: the composed text shows in the document as
// typed text, each new composition string replacing the one before; a
// committed result stays (one undo step), and no text takes the shown
// composition back. The composition's state is the editing state's.
void SetCompositionText(TDoc& doc, const std::u16string* text, bool commit);
// Ends an open composition: the input method drops it and its text goes.
void CancelComposition(TDoc& doc);
bool Composing(const TDoc& doc);

}  // namespace vlx
