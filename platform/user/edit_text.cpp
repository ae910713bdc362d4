/*
 * Holds the text of an edit field and changes it, with one level of undo and word movement.
 * Positions count UTF-16 units and are clamped to the text. Replace notes what it removed and
 * inserted, and Undo swaps that back. Replace neither cleans text nor aligns positions, so callers
 * use CleanInsertion and CharBoundary for that first.
 */
#include "platform/user/edit_text.h"

#include <algorithm>

namespace vlx::platform::user {

namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000 || c == 0xA0; }
bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

}  // namespace

size_t CharBoundary(std::u16string_view text, size_t pos) {
    pos = std::min(pos, text.size());
    if (pos == 0 || pos == text.size()) return pos;
    const char16_t before = text[pos - 1], at = text[pos];
    // A position inside a surrogate pair, or inside "\r\n" below, moves back to its start so that
    // neither is split.
    if (before >= 0xD800 && before < 0xDC00 && at >= 0xDC00 && at < 0xE000) return pos - 1;
    if (before == u'\r' && at == u'\n') return pos - 1;
    return pos;
}

std::u16string CleanInsertion(std::u16string_view text, bool multiLine) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == 0) continue;
        if (!IsBreak(c)) {
            out.push_back(c);
            continue;
        }
        // A single-line field keeps just the text before the first break.
        if (!multiLine) break;
        out += u"\r\n";
        // Each kind of break becomes one "\r\n": "a\nb\r\nc" gives "a\r\nb\r\nc".
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    }
    return out;
}

void TEditText::Assign(std::u16string_view text) {
    Text_.assign(text);
    HasUndo = false;
    UndoRemoved.clear();
    UndoRemoved.shrink_to_fit();
}

size_t TEditText::Replace(size_t from, size_t to, std::u16string_view insert, bool undoable) {
    from = std::min(from, Text_.size());
    to = std::clamp(to, from, Text_.size());
    if (undoable) {
        // Typing on extends the same step: after one character at 3, the next at 4 makes
        // UndoInserted 2, and one undo removes both.
        const bool continues = HasUndo && to == from && from == UndoPos + UndoInserted && !insert.empty();
        const bool backspace = HasUndo && insert.empty() && UndoInserted == 0 && to == UndoPos && from < to;
        if (continues) {
            UndoInserted += insert.size();
        } else if (backspace) {
            // Repeated backspaces also join: deleting 'c' and then 'b' from "abc" leaves "bc" at
            // position 1.
            UndoRemoved.insert(0, Text_, from, to - from);
            UndoPos = from;
        } else {
            HasUndo = true;
            UndoPos = from;
            UndoInserted = insert.size();
            UndoRemoved.assign(Text_, from, to - from);
        }
    } else {
        // The recorded positions no longer fit the changed text.
        HasUndo = false;
    }
    Text_.replace(from, to - from, insert);
    return from + insert.size();
}

bool TEditText::Undo(size_t& start, size_t& end) {
    if (!HasUndo) return false;
    const size_t pos = std::min(UndoPos, Text_.size());
    const size_t inserted = std::min(UndoInserted, Text_.size() - pos);
    std::u16string removedNow(Text_, pos, inserted);
    // The two texts trade places, so a second Undo redoes the change. The range returned covers
    // the text put back.
    Text_.replace(pos, inserted, UndoRemoved);
    UndoInserted = UndoRemoved.size();
    UndoRemoved = std::move(removedNow);
    UndoPos = pos;
    start = pos;
    end = pos + UndoInserted;
    return true;
}

size_t TEditText::WordLeft(size_t pos) const {
    pos = std::min(pos, Text_.size());
    while (pos > 0 && IsSpace(Text_[pos - 1])) --pos;
    while (pos > 0 && !IsSpace(Text_[pos - 1])) --pos;
    return pos;
}

size_t TEditText::WordRight(size_t pos) const {
    const size_t n = Text_.size();
    pos = std::min(pos, n);
    // A run of line breaks is one stop of its own; elsewhere the movement ends before a break.
    if (pos < n && IsBreak(Text_[pos])) {
        while (pos < n && IsBreak(Text_[pos])) ++pos;
        return pos;
    }
    while (pos < n && !IsSpace(Text_[pos])) ++pos;
    while (pos < n && IsSpace(Text_[pos]) && !IsBreak(Text_[pos])) ++pos;
    return pos;
}

std::pair<size_t, size_t> TEditText::WordAt(size_t pos) const {
    const size_t n = Text_.size();
    pos = std::min(pos, n);
    if (n == 0) return {0, 0};
    // At the end or on a break, the character before decides. If that is a break too, the range is
    // empty.
    if (pos == n || (IsBreak(Text_[pos]) && pos > 0)) --pos;
    const bool space = IsSpace(Text_[pos]);
    size_t a = pos, b = pos;
    while (a > 0 && IsSpace(Text_[a - 1]) == space && !IsBreak(Text_[a - 1])) --a;
    while (b < n && IsSpace(Text_[b]) == space && !IsBreak(Text_[b])) ++b;
    return {a, b};
}

}  // namespace vlx::platform::user
