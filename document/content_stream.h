#pragma once
// Content streams: the byte form in which text with its formatting moves in
// and out of a document (undo steps, insertion, the clipboard). A stream is
// paragraph text (UTF-16 code units and 9-byte escapes, exactly as in a
// paragraph's buffer) in which the code unit 29 ends a paragraph; a break
// may be followed by the code unit 30 and the 40-byte format of the
// paragraph that it ends. Without that record the paragraph takes the format
// of the paragraph before it.
//
// Also here: the walks over a paragraph's buffer that the steps which move
// text need (where a position begins in bytes, the character format in
// force at a byte offset).
//
// Every paragraph a break ends ends with its paragraph-end item (the
// paragraph mark, a section break, a cell mark or a row end), behind which
// only escapes without a position stand; no such item stands anywhere else.
//
// Every reader checks the stream item by item: a cut-off escape, an escape
// code above 29, a stray code unit 0, 1 or 30, a format record cut off, or
// a paragraph-end item missing or out of place raises EContentStream before
// anything is changed.

#include <cstdint>
#include <vector>

#include "foundation/exception.h"
#include "foundation/memory.h"
#include "graphics/format_records.h"

namespace vlx {

class TPar;

inline constexpr char16_t kStreamParBreak = 29;
inline constexpr char16_t kStreamParFormat = 30;
// The code unit 30 and the 40 bytes after it.
inline constexpr int32_t kStreamFormatRecordSize = 2 + kParFormatSize;
// The highest escape code.
inline constexpr uint8_t kLastEscapeCode = 29;

class EContentStream final : public Exception {
public:
    EContentStream() : Exception("The content to insert is damaged") {}
    using Exception::Exception;
};

// One paragraph's share of a stream: its text bytes, the positions they
// take, and the format record that follows its break, when there is one.
struct TStreamSegment {
    int32_t Begin = 0;  // byte offsets into the stream
    int32_t End = 0;
    int32_t Positions = 0;
    bool HasFormat = false;
    TParFormat Format{};
};

// Splits a stream at its breaks: one segment more than there are breaks
// (the last one holds what follows the last break, possibly nothing).
void SplitContentStream(const TMemory& stream, std::vector<TStreamSegment>& segments);

// Checks the items of paragraph text bytes and counts the positions they
// take. With forStream set, the code units 29 and 30, which a stream
// reserves for its breaks, are refused too.
int32_t CountTextPositions(const uint8_t* data, int32_t size, bool forStream);

// The byte offset at which position pos begins: just behind the item of
// position pos - 1 (0 for position 0), in front of the escapes without a
// position that stand at pos. pos may be the paragraph's length (behind its
// last position). A position outside 0..length raises EContentStream.
int32_t PosBoundary(const TMemory& text, int32_t pos);

// The byte offset is 0, the buffer's size, or the start of an item.
bool IsItemBoundary(const TMemory& text, int32_t offset);

// The character format in force at a byte offset (an item boundary): the
// default character format with every attribute escape in front of it
// applied.
void CharFormatAtOffset(const TMemory& text, int32_t offset, TCharFormat& format);

// Appends a paragraph break, with the format record when one is given.
void AppendStreamBreak(TMemory& stream, const TParFormat* format);

}  // namespace vlx
