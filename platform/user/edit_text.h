#pragma once
// The text of an edit control with its one level of undo, as the control
// keeps it: no window, no drawing. Typing at the end of the last insertion
// joins it, so one undo takes back a whole run of typing; undoing twice
// redoes.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace vlx::platform::user {

class TEditText {
public:
    const std::u16string& Text() const { return Text_; }
    size_t Length() const { return Text_.size(); }

    // Replaces the text and forgets the undo.
    void Assign(std::u16string_view text);
    // Replaces [from, to) (clamped to the text) with `insert`; with
    // `undoable` the change can be taken back. Answers the end of the
    // inserted text.
    size_t Replace(size_t from, size_t to, std::u16string_view insert, bool undoable = true);

    bool CanUndo() const { return HasUndo; }
    void EmptyUndo() { HasUndo = false; }
    // Takes back the last change (or the last undo) and answers the range
    // the restored text covers, for the selection.
    bool Undo(size_t& start, size_t& end);

    // Word boundaries: the start of the word at or before `pos`, the start
    // of the next word after `pos`, and the word (or run of spaces) around
    // `pos` for a double click.
    size_t WordLeft(size_t pos) const;
    size_t WordRight(size_t pos) const;
    std::pair<size_t, size_t> WordAt(size_t pos) const;

private:
    std::u16string Text_;
    // The last change: at UndoPos, UndoRemoved was replaced by UndoInserted characters.
    bool HasUndo = false;
    size_t UndoPos = 0;
    size_t UndoInserted = 0;
    std::u16string UndoRemoved;
};

// A position moved back to the start of a surrogate pair or of a CR LF, so
// a cut never splits one.
size_t CharBoundary(std::u16string_view text, size_t pos);
// The text to insert with line breaks made "\r\n" (multi-line) or cut at
// the first break (single-line), NULs dropped.
std::u16string CleanInsertion(std::u16string_view text, bool multiLine);

}  // namespace vlx::platform::user
