#pragma once
// One call of TBox::Paginate: the state that lives while a range is laid
// into a container box. Internal to the layout (box_paginate.cpp builds the
// loop, the text path and the marks; box_table.cpp the table path).
//
// Pagination backtracks: before each step that can fail it pushes a mark (a
// page snapshot); a failed step rolls the page back to the mark, a
// successful one commits it. Marks hold the snapshot by pointer.

#include <cstdint>
#include <utility>
#include <vector>

#include "document/layout/box.h"
#include "document/position.h"
#include "foundation/list.h"
#include "graphics/format_records.h"

namespace vlx {

class TBoxSnapshot;
class TDoc;
class TPage;

enum TPaginateMarkKind : uint8_t {
    kMarkTextBox = 0,    // before a new text box
    kMarkTable = 1,      // before a table
    kMarkRowPart = 2,    // before a row part
    kMarkKeepChain = 3,  // at the start of a keep-with-next chain
};

struct TPaginateMark {
    TBoxSnapshot* Snapshot = nullptr;  // the page snapshot pushed with the mark
    uint8_t Kind = 0;
    uint8_t Result = 0;  // the result flags when the mark was pushed
    TDocPos Start;       // the range's start when the mark was pushed
};

// While it lives (one call of TDoc::Paginate, which changes no paragraph),
// the paragraphs of each table's rows are found once: a table running over
// many pages is laid out one part a page, each starting from the table's
// rows.
class TTableRowsCache final {
public:
    explicit TTableRowsCache(const TDoc& doc);
    ~TTableRowsCache();
    TTableRowsCache(const TTableRowsCache&) = delete;
    TTableRowsCache& operator=(const TTableRowsCache&) = delete;

    struct TEntry {
        TDocRange Table;
        std::vector<intptr_t> Rows;  // the row records the ranges were found for
        std::vector<TDocRange> RowRanges;
        // The rows last prepared for layout in this pagination (their first
        // record and count) and the width they were prepared for.
        intptr_t PreparedFirst = 0;
        int32_t PreparedCount = 0;
        int32_t PreparedWidth = -1;
        bool Numbered = false;  // the records hold their row index and range
        // Per row: whether one of its paragraphs keeps with the next; -1
        // until asked (TBox::IsKeptWithNext).
        std::vector<int8_t> RowKeeps;
    };
    // The entry of the table that starts at paragraph first; null when none.
    TEntry* Find(int32_t first);
    TEntry& Add(int32_t first);

    static thread_local TTableRowsCache* Active;
    const TDoc& Doc;

private:
    TTableRowsCache* Outer;
    std::vector<std::pair<int32_t, TEntry>> Entries;
};

class TPaginator final {
public:
    TPaginator(TBox& box, TDocRange& range);
    ~TPaginator();  // commits the keep-chain marks left and frees the stack
    TPaginator(const TPaginator&) = delete;
    TPaginator& operator=(const TPaginator&) = delete;

    // Runs the loop; the TLayoutResult bits.
    uint8_t Run();

    // ---- marks (box_paginate.cpp) ----
    void PushMark(uint8_t kind);
    bool HasMark(uint8_t kind) const;
    // Back to the newest mark of the kind: pops every mark above it and the
    // mark itself, restoring the page from each one's snapshot; the result
    // flags and the range's start saved with the mark come back (what the
    // page no longer holds is to be placed again). Nothing without such a
    // mark.
    void RollBackToMark(uint8_t kind);
    // Drops the newest mark of the kind and its snapshot, keeping the layout.
    void CommitMark(uint8_t kind);

    // ---- keep-with-next chains (box_paginate.cpp) ----
    // Pushes the chain mark when the range starts a paragraph that keeps
    // with the next one and no chain is open.
    void StartKeepChain(const TDocRange& range);

    // ---- the table path (box_table.cpp) ----
    // Lays out the table at the range's start into one table box. False
    // when the loop of Run must end.
    bool PaginateTable();

    TBox& Box;
    TPage& Page;
    TDoc& Doc;
    TDocRange& Range;
    uint8_t Result = 0;
    bool ShapeRestart = false;  // a floating shape asks for the page again
    // The open keep-with-next chain: its last paragraph (kUndefined32 when
    // none) and whether it began at the top of the page.
    int32_t ChainLast = kUndefined32;
    bool ChainAtTop = false;
    std::vector<TPaginateMark> Marks;

private:
    // One paragraph (or the rest of one) into the last text box. False when
    // the loop of Run must end.
    bool PaginateText();
    // After a finished paragraph: steps over the block hidden under a
    // collapsed heading that the range's start lies in.
    void SkipCollapsedBlock();
    // Forgets the keep chain once its mark is gone.
    void EndKeepChain();
};

}  // namespace vlx
