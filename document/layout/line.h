#pragma once
// TLine: one laid-out line of a paragraph. Lines come from and go back to a
// per-thread pool and are never freed while the program runs.
//
// Stand-in: the fields that paragraphs read and write and the pool; filling,
// measuring and painting come with the layout issue (see docs/pending.md).

#include <cstdint>

#include "foundation/object.h"

namespace vlx {

class TList;
class TPar;

enum TLineFlags : uint32_t {
    kLineShadedFields = 0x10,  // set when the line is made
    kLineWrapSegment = 0x80,
    kLineRowStart = 0x100,
    kLineFirstWrappedRow = 0x200,
    kLineLastWrappedRow = 0x400,
    kLineMovedDown = 0x800,
    kLineDropCap = 0x10000,
};

class TLine final : public TObject {
public:
    TPar* Par = nullptr;
    int32_t Right = 0;         // twips
    int32_t StartFormat = 0;   // offset in the shared character-format table
    int32_t StreamOffset = 0;  // byte offset of the first item in the paragraph's text
    int32_t StreamLength = 0;  // bytes consumed
    int32_t Height = 0;
    int32_t Top = 0;
    int32_t First = 0;       // position of the first character
    int32_t Count = 0;       // positions in the line
    TObject* Box = nullptr;  // the layout box holding the line, or none
    int32_t Index = 0;
    uint32_t Flags = 0;
    int32_t Row = 0;
    int32_t LineNumber = 0;

    // The last position is a column, line or page break, or the one before
    // it is a page break.
    bool EndsWithBreak() const;
};

// A line from the pool (fields as they were) or none.
TLine* TakePooledLine();
void RecycleLine(TLine* line);
// Gives every line of the list back and empties it.
void RecycleLines(TList& lines);

}  // namespace vlx
