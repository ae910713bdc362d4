// Pagination of a range into a container box: the loop, the text path, the
// marks that let a failed step go back, and keep-with-next chains. The table
// path lives in box_table.cpp.

#include <algorithm>
#include <vector>

#include "document/document.h"
#include "document/field_index.h"
#include "document/layout/box.h"
#include "document/layout/paginator.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/section.h"

namespace vlx {

namespace {

bool InDocument(const TDoc& doc, const TDocPos& pos) { return pos.Par >= 0 && pos.Par < doc.Pars.Count; }

// The position after the whole of paragraph i.
TDocPos AfterPar(int32_t i) {
    TDocPos pos;
    MakeParStartPos(i + 1, pos);
    return pos;
}

// The remembered answer of TBox::IsKeptWithNext for the row of a cell box
// while a pagination lasts: the entry of the row-ranges cache for the
// table keeps one per row. None outside a pagination or for rows the entry
// does not hold.
int8_t* RowKeepsMemo(const TDoc& doc, const TCellBox& cell) {
    TTableRowsCache* cache = TTableRowsCache::Active;
    if (!cache || &cache->Doc != &doc || !cell.Row || !cell.Parent || cell.Parent->Kind != kKindTableBox)
        return nullptr;
    TTableRowsCache::TEntry* entry = cache->Find(cell.Parent->Index);
    const int32_t r = cell.Row->RowIndex;
    if (!entry || r < 0 || size_t(r) >= entry->Rows.size() || size_t(r) >= entry->RowRanges.size() ||
        entry->Rows[size_t(r)] != reinterpret_cast<intptr_t>(cell.Row))
        return nullptr;
    const TDocRange& range = entry->RowRanges[size_t(r)];
    if (!SameDocPos(range.Start, cell.RowRange.Start) || !SameDocPos(range.End, cell.RowRange.End)) return nullptr;
    if (entry->RowKeeps.size() != entry->Rows.size()) entry->RowKeeps.assign(entry->Rows.size(), -1);
    return &entry->RowKeeps[size_t(r)];
}

// The mark stacks of the paginators that ended, kept for the next ones: a
// table makes a paginator for each of its cells. Paginators nest as deep as
// tables do, so a few stacks serve them all; the room for them is made at
// once, so that giving one back never allocates.
constexpr size_t kSpareMarkStacks = 16;
std::vector<std::vector<TPaginateMark>>& SpareMarkStacks() {
    static thread_local std::vector<std::vector<TPaginateMark>> spare = [] {
        std::vector<std::vector<TPaginateMark>> stacks;
        stacks.reserve(kSpareMarkStacks);
        return stacks;
    }();
    return spare;
}

}  // namespace

uint8_t TBox::Paginate(TDocRange& range) {
    TPaginator paginator(*this, range);
    return paginator.Run();
}

// ---- the state of one call ----

TPaginator::TPaginator(TBox& box, TDocRange& range)
    : Box(box),
      Page(static_cast<TPage&>(box.Kind == kKindPage || !box.Page ? box : *box.Page)),
      Doc(*box.Doc),
      Range(range) {
    VLX_ASSERT(Page.Kind == kKindPage);
    auto& spare = SpareMarkStacks();
    if (!spare.empty()) {
        Marks.swap(spare.back());
        spare.pop_back();
    }
}

TPaginator::~TPaginator() {
    // A chain still open keeps what it placed: it either reached the end of
    // the range or was broken for good. Marks of the other kinds are left
    // only when a step threw; their layout stays as it is.
    while (!Marks.empty()) {
        Page.DropSnapshot(Marks.back().Snapshot);
        Marks.pop_back();
    }
    auto& spare = SpareMarkStacks();
    if (spare.size() < kSpareMarkStacks && Marks.capacity() > 0 && Marks.capacity() <= 64)
        spare.push_back(std::move(Marks));
}

uint8_t TPaginator::Run() {
    // A range that names no paragraph of the document, or runs backwards,
    // places nothing.
    const bool valid = InDocument(Doc, Range.Start) && InDocument(Doc, Range.End) && Range.Start.Offset >= 0 &&
                       CompareDocPos(Range.Start, Range.End) <= 0;
    if (!valid) return kLayoutNothing;
    while (!IsCollapsedRange(Range)) {
        const int32_t first = Range.Start.Par;
        const bool table = IsTablePar(Doc, first) && !(Box.Flags & kBoxCell);
        if (!(table ? PaginateTable() : PaginateText())) break;
    }
    // Whatever else happened, a call that ends with no bit set placed nothing.
    if (!(Result & (kLayoutNothing | kLayoutAll | kLayoutPart))) Result |= kLayoutNothing;
    // A floating shape placed on the page asks for the page again.
    if (ShapeRestart) Result |= kLayoutShapeRestart;
    while (HasMark(kMarkKeepChain)) CommitMark(kMarkKeepChain);
    return Result;
}

// ---- the text path ----

bool TPaginator::PaginateText() {
    const int32_t par = Range.Start.Par;
    StartKeepChain(Range);

    // The text box: the last child when it is one, else a new one below
    // the container's last child, as wide as the container.
    TBox* text = Box.ChildCount() > 0 ? Box.Child(Box.ChildCount() - 1) : nullptr;
    if (!text || !(text->Flags & kBoxText)) {
        PushMark(kMarkTextBox);
        const int32_t top = text ? text->Bounds.Bottom : Box.Insets.Top;
        text = TBox::Acquire(Box, kKindBox);
        text->Flags = kBoxText;
        text->Story = Box.Story;
        text->Bounds = {0, top, Box.Width(), top};
        text->Insets.Left = Box.Insets.Left;
        text->Insets.Right = Box.Insets.Right;
        Box.AddChild(text);
    }

    // The rest of the first paragraph.
    TDocRange sub;
    sub.Start = Range.Start;
    if (Range.End.Par == par)
        sub.End = Range.End;
    else
        MakeDocPos(par, Doc.ParLength(par), sub.End);
    const TDocPos before = Range.Start;
    uint8_t laid = text->LayOut(sub);
    Result |= laid & kLayoutBreaks;
    // A call that reports a placement but did not move the range placed
    // nothing: taking it at its word would never end.
    if (!(laid & kLayoutNothing) && CompareDocPos(sub.Start, before) <= 0) laid = uint8_t(laid | kLayoutNothing);

    if (laid & kLayoutNothing) {
        if (laid & kLayoutShapeRestart) ShapeRestart = true;
        RollBackToMark(kMarkTextBox);
        if (ChainAtTop || (laid & kLayoutPageBreak))
            CommitMark(kMarkKeepChain);
        else
            RollBackToMark(kMarkKeepChain);
        if (ShapeRestart) Result &= uint8_t(~kLayoutPart);
        return false;
    }
    CommitMark(kMarkTextBox);

    Range.Start = sub.Start;
    if (CompareDocPos(Range.Start, Range.End) < 0 && Range.Start.Offset >= Doc.ParLength(Range.Start.Par))
        Range.Start = AfterPar(Range.Start.Par);
    if (CompareDocPos(Range.Start, Range.End) >= 0) Range.Start = Range.End;

    // The chain is kept once the first line of the paragraph after its last
    // one has been placed (or nothing is left).
    if (HasMark(kMarkKeepChain)) {
        const int32_t next = ChainLast + 1;
        if (IsCollapsedRange(Range) || Range.Start.Par > next || (Range.Start.Par == next && Range.Start.Offset > 0))
            CommitMark(kMarkKeepChain);
    }

    const bool finished = IsCollapsedRange(Range) || Range.Start.Par != par;
    if (!finished) {
        // The box is full inside the paragraph. An unfinished chain that
        // did not start at the top of the page leaves the box whole.
        Result |= kLayoutPart;
        if (!ChainAtTop)
            RollBackToMark(kMarkKeepChain);
        else
            CommitMark(kMarkKeepChain);
        return false;
    }

    if (IsCollapsedRange(Range)) {
        Result = uint8_t((Result | kLayoutAll) & ~kLayoutPart);
    } else {
        Result |= kLayoutPart;
        SkipCollapsedBlock();
    }
    if (Result & kLayoutBreaks) {
        CommitMark(kMarkKeepChain);
        return false;
    }
    return true;
}

void TPaginator::SkipCollapsedBlock() {
    if (Box.Story != kStoryMain || Doc.UpdateCollapsedBlocks() <= 0) return;
    const int32_t previous = Range.Start.Par - 1;
    if (previous < 0) return;
    const TPar& heading = *Doc.Par(previous);
    if (!heading.Format.Collapsed || heading.Format.OutlineLevel >= 9 || IsTablePar(Doc, previous)) return;
    int32_t first = -1;
    int32_t last = -1;
    FindCollapsedBlock(Doc, Range.Start.Par, first, last);
    if (first <= 0 || last < first || last >= Doc.Pars.Count) return;
    if (last >= Range.End.Par) {
        Range.Start = Range.End;
        Result = uint8_t((Result | kLayoutAll) & ~kLayoutPart);
    } else {
        Range.Start = AfterPar(last);
    }
    if (Doc.SectionOfPar(first) != Doc.SectionOfPar(last) || Doc.Par(last)->SectionBreak())
        Result |= kLayoutSectionBreak;
    CommitMark(kMarkKeepChain);
}

// ---- marks ----

void TPaginator::PushMark(uint8_t kind) {
    Page.PushSnapshot();
    Marks.push_back({Page.TopSnapshot(), kind, Result, Range.Start});
}

bool TPaginator::HasMark(uint8_t kind) const {
    return std::any_of(Marks.begin(), Marks.end(), [kind](const TPaginateMark& m) { return m.Kind == kind; });
}

void TPaginator::RollBackToMark(uint8_t kind) {
    if (!HasMark(kind)) return;
    // Shapes placed since the mark stay on the page for the restart.
    if (ShapeRestart) Page.Flags |= kBoxKeepShapes;
    while (!Marks.empty()) {
        const TPaginateMark mark = Marks.back();
        Marks.pop_back();
        // Whatever a step pushed above its marks it has popped again, so
        // the mark's snapshot is the top one.
        VLX_ASSERT(Page.TopSnapshot() == mark.Snapshot);
        Page.RestoreSnapshot();
        Page.PopSnapshot();
        if (mark.Kind == kMarkKeepChain) EndKeepChain();
        if (mark.Kind == kind) {
            Result = mark.Result;
            Range.Start = mark.Start;
            break;
        }
    }
    Page.Flags &= ~uint32_t(kBoxKeepShapes);
}

void TPaginator::CommitMark(uint8_t kind) {
    for (auto it = Marks.rbegin(); it != Marks.rend(); ++it) {
        if (it->Kind != kind) continue;
        Page.DropSnapshot(it->Snapshot);
        Marks.erase(std::next(it).base());
        if (kind == kMarkKeepChain) EndKeepChain();
        return;
    }
}

void TPaginator::EndKeepChain() {
    ChainLast = kUndefined32;
    ChainAtTop = false;
}

// ---- keep-with-next chains ----

void TPaginator::StartKeepChain(const TDocRange& range) {
    if (HasMark(kMarkKeepChain) || range.Start.Offset != 0 || Box.Story == kStoryHeaderFooter) return;
    const int32_t first = range.Start.Par;
    if (!InDocument(Doc, range.Start) || !Box.IsKeptWithNext(first)) return;

    // A chain right after a paragraph that keeps with it continues one that
    // was already broken: it counts as starting at the top, so that it is
    // never pushed on again.
    ChainAtTop = Box.IsAtTopOfPage() || (Box.Story == kStoryMain && first > 0 &&
                                         Doc.StoryOfPar(first - 1) == kStoryMain && Box.IsKeptWithNext(first - 1));

    // The chain runs while the next paragraph keeps with its next one and
    // lies inside the range; a table paragraph stands for its whole row.
    const auto lastOf = [this](int32_t i) { return IsTablePar(Doc, i) ? std::max(i, RowEndPar(Doc, i)) : i; };
    int32_t last = lastOf(first);
    for (;;) {
        const int32_t next = last + 1;
        if (next >= Doc.Pars.Count || CompareDocPos(AfterPar(last), range.End) >= 0) break;
        if (!Box.IsKeptWithNext(next)) break;
        last = lastOf(next);
    }
    PushMark(kMarkKeepChain);
    ChainLast = last;
}

bool TBox::IsKeptWithNext(int32_t i) {
    if (!Doc || i < 0 || i >= Doc->Pars.Count) return false;
    TDoc& doc = *Doc;
    if (IsTablePar(doc, i)) {
        if (doc.ViewMode != kViewPrintLayout) {
            // Draft views keep a table together while its first part lasts.
            const TBox* table = ChildCount() > 0 ? Child(ChildCount() - 1) : nullptr;
            if (table && (table->Flags & kBoxTable) && (table->Flags & kBoxTableFirstPart)) return true;
        }
        // A cell box knows the row it is laid out for, which the document's
        // table queries would otherwise find again for each paragraph of
        // each cell by walking the row.
        TDocRange row;
        const TTableRow* record = nullptr;
        int8_t* memo = nullptr;
        const auto* cell = Kind == kKindCellBox ? static_cast<const TCellBox*>(this) : nullptr;
        if (cell && cell->Row && cell->RowRange.Start.Par <= i && i <= cell->RowRange.End.Par) {
            row = cell->RowRange;
            record = cell->Row;
            memo = RowKeepsMemo(doc, *cell);
        } else {
            record = TableRowOf(doc, i);
            GetRowRange(doc, i, row);
        }
        if (record && record->HeaderRow) return true;
        if (memo && *memo >= 0) return *memo != 0;
        bool keeps = false;
        if (!IsCollapsedRange(row)) {
            const int32_t last = std::min(row.End.Par, doc.Pars.Count - 1);
            for (int32_t p = std::max(row.Start.Par, 0); p <= last && !keeps; ++p)
                keeps = doc.Par(p)->Format.KeepWithNext;
        }
        if (memo) *memo = keeps ? 1 : 0;
        return keeps;
    }
    const TPar& par = *doc.Par(i);
    return par.Format.KeepWithNext && !par.HasHardBreak(true);
}

}  // namespace vlx
