#include "document/layout/box.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "document/document.h"
#include "document/layout/box_fill.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/state_flags.h"

namespace vlx {

// A table makes a cell box and a text box for every cell of every row: both
// stay within their size classes of the small blocks.
static_assert(sizeof(void*) != 8 || (sizeof(TBox) <= 240 && sizeof(TCellBox) <= 304));

// ---- the free pools ----

namespace {

constexpr int32_t kInitialSlots[kBoxKindCount] = {16384, 4096, 32, 512};
constexpr int32_t kShutdownSlots = 32;

// A pool is a list used as an array of slots plus the number of free boxes
// at its start; the slot count doubles when a returned box finds no slot.
struct TBoxPool {
    TList Slots;
    int32_t FreeCount = 0;
};

struct TBoxPools {
    TBoxPool Kinds[kBoxKindCount];

    TBoxPools() {
        for (int32_t k = 0; k < kBoxKindCount; ++k) Kinds[k].Slots.SetCount(kInitialSlots[k]);
    }
    ~TBoxPools() { FreeAll(kShutdownSlots); }

    void FreeAll(int32_t slots) {
        for (TBoxPool& pool : Kinds) {
            for (int32_t i = pool.FreeCount - 1; i >= 0; --i) delete pool.Slots.ItemAs<TBox>(i);
            pool.FreeCount = 0;
            pool.Slots.SetCount(slots);
        }
    }
};

TBoxPools& Pools() {
    static thread_local TBoxPools pools;
    return pools;
}

TBoxPool& PoolOf(TBoxKind kind) {
    VLX_ASSERT(kind < kBoxKindCount);
    return Pools().Kinds[kind];
}

}  // namespace

int32_t BoxPoolSlots(TBoxKind kind) { return PoolOf(kind).Slots.Count; }
int32_t BoxPoolFreeCount(TBoxKind kind) { return PoolOf(kind).FreeCount; }
void ShutdownBoxPools() { Pools().FreeAll(kShutdownSlots); }

// A saved layout state of a page. Boxes record their state in it only when
// they first change after it was taken (TBox::WillChange); a box made since
// holds a stamp no older than the snapshot's, so the snapshot never records
// it and a restore releases it.
class TBoxSnapshot final {
public:
    struct TEntry {
        TBox* Box;
        uint64_t OlderStamp;  // the box's SavedStamp before this entry
        int32_t LineCount;
        int32_t Bottom;
        int32_t ContentHeight;
    };
    uint64_t Stamp = 0;
    std::vector<TEntry> Entries;  // each box once
    std::vector<TEntry> Tree;     // checking only: the whole tree, pre-order
    int32_t NextFootnote = 0;
    int32_t NextEndnote = 0;
    std::unique_ptr<TCompoundFragment> PendingFootnotes;
    std::unique_ptr<TCompoundFragment> PendingEndnotes;
    TList Shapes;

    // Gives up what it holds but keeps the entry capacity for the next use.
    void Clear() {
        Entries.clear();
        Tree.clear();
        PendingFootnotes.reset();
        PendingEndnotes.reset();
        // The shape list keeps its block: the next snapshot of a page
        // assigns a list of about the same length.
    }
};

namespace {

// Stamps grow with every snapshot taken on the thread; a box made takes
// the current one.
thread_local uint64_t LastStamp = 0;

struct TSnapshotChecking {
    bool On = false;
    int32_t Checked = 0;
    int32_t Differing = 0;
    std::string First;
};

TSnapshotChecking& Checking() {
    static thread_local TSnapshotChecking checking;
    return checking;
}

std::vector<std::unique_ptr<TBoxSnapshot>>& SnapshotPool() {
    static thread_local std::vector<std::unique_ptr<TBoxSnapshot>> pool;
    return pool;
}

void RecycleSnapshot(std::unique_ptr<TBoxSnapshot> snapshot) {
    snapshot->Clear();
    SnapshotPool().push_back(std::move(snapshot));
}

std::unique_ptr<TCompoundFragment> CopyOf(const TCompoundFragment* fragment) {
    if (!fragment) return nullptr;
    auto copy = std::make_unique<TCompoundFragment>();
    copy->Assign(*fragment);
    return copy;
}

// Makes target hold what saved holds: none, an assigned copy or a clone.
void RestoreFragment(std::unique_ptr<TCompoundFragment>& target, const TCompoundFragment* saved) {
    if (!saved)
        target.reset();
    else if (target)
        target->Assign(*saved);
    else
        target = CopyOf(saved);
}

TBoxSnapshot::TEntry StateOf(TBox& box) {
    return {&box, box.SavedStamp, box.Lines.Count, box.Bounds.Bottom, box.ContentHeight};
}

void SaveTree(TBox& box, std::vector<TBoxSnapshot::TEntry>& entries) {
    entries.push_back(StateOf(box));
    for (int32_t i = box.ChildCount() - 1; i >= 0; --i) SaveTree(*box.Child(i), entries);
}

// Checking: the tree after a restore against the whole tree saved with the
// snapshot; an empty text when they agree.
std::string CompareWithSavedTree(TBox& page, const std::vector<TBoxSnapshot::TEntry>& saved) {
    std::vector<TBoxSnapshot::TEntry> now;
    SaveTree(page, now);
    std::vector<const TBoxSnapshot::TEntry*> byBox;
    byBox.reserve(saved.size());
    for (const auto& entry : saved) byBox.push_back(&entry);
    const auto less = [](const TBoxSnapshot::TEntry* a, const TBoxSnapshot::TEntry* b) {
        return std::less<TBox*>()(a->Box, b->Box);
    };
    std::sort(byBox.begin(), byBox.end(), less);
    for (size_t i = 0; i < now.size(); ++i) {
        const TBoxSnapshot::TEntry key = now[i];
        const auto it = std::lower_bound(byBox.begin(), byBox.end(), &key, less);
        if (it == byBox.end() || (*it)->Box != key.Box)
            return "box " + std::to_string(i) + " of the tree was made after the snapshot";
        const TBoxSnapshot::TEntry& was = **it;
        if (was.LineCount != key.LineCount || was.Bottom != key.Bottom || was.ContentHeight != key.ContentHeight)
            return "box " + std::to_string(i) + " of the tree: lines " + std::to_string(key.LineCount) + ", bottom " +
                   std::to_string(key.Bottom) + ", content height " + std::to_string(key.ContentHeight) +
                   " instead of " + std::to_string(was.LineCount) + ", " + std::to_string(was.Bottom) + ", " +
                   std::to_string(was.ContentHeight);
    }
    return {};
}

}  // namespace

// ---- making and giving back ----

constinit thread_local int32_t RetiredPageCount = 0;

bool InRetiredPage(const TBox* box) {
    const TBox* page = box->Page ? box->Page : box;
    return (page->Flags & kBoxRetired) != 0;
}

TBox* TBox::Make(TBoxKind kind) {
    TBoxPool& pool = PoolOf(kind);
    TBox* box;
    if (pool.FreeCount > 0) {
        box = pool.Slots.ItemAs<TBox>(--pool.FreeCount);
        box->Reset();
    } else {
        switch (kind) {
            case kKindCellBox: box = new TCellBox(); break;
            case kKindTableBox: box = new TTableBox(); break;
            case kKindPage: box = new TPage(); break;
            default: box = new TBox(kKindBox); break;
        }
    }
    // No snapshot taken so far records the new box, and restoring one
    // releases it.
    box->MadeStamp = box->SavedStamp = LastStamp;
    return box;
}

TBox* TBox::Acquire(TBox& parent, TBoxKind kind) {
    VLX_ASSERT(kind != kKindPage);
    TBox* box = Make(kind);
    box->Parent = &parent;
    box->Page = parent.Parent ? parent.Page : &parent;
    box->Doc = parent.Doc;
    return box;
}

TPage* TPage::Acquire(TDoc& doc) {
    auto* page = static_cast<TPage*>(Make(kKindPage));
    page->Doc = &doc;
    return page;
}

void TBox::Reset() {
    Flags = 0;
    Story = kNoStory;
    Column = kNoStory;  // only a column box has a number
    Bounds = {};
    Index = 0;  // set by the new maker where it means something
    Insets = {};
    MaxHeight = kUnlimitedHeight;
    ColumnAllowance = 0;
    ContentHeight = 0;
}

// A reused cell box must not point into a row that may be gone.
void TCellBox::Reset() {
    TBox::Reset();
    Range = {};
    Cell = nullptr;
    MergeLastRow = 0;
    Row = nullptr;
    RowRange = {};
}

void TTableBox::Reset() {
    TBox::Reset();
    HeaderRows = 0;
    HeaderBottom = 0;
    HeaderLastPar = 0;
}

TPage::TPage() : TBox(kKindPage) {}

TPage::~TPage() = default;

void TPage::PushSnapshot() {
    std::unique_ptr<TBoxSnapshot> snapshot;
    auto& pool = SnapshotPool();
    if (pool.empty()) {
        snapshot = std::make_unique<TBoxSnapshot>();
    } else {
        snapshot = std::move(pool.back());
        pool.pop_back();
    }
    snapshot->Stamp = SnapshotStamp = ++LastStamp;
    if (Checking().On) SaveTree(*this, snapshot->Tree);
    snapshot->NextFootnote = NextFootnote;
    snapshot->NextEndnote = NextEndnote;
    snapshot->PendingFootnotes = CopyOf(PendingFootnotes.get());
    snapshot->PendingEndnotes = CopyOf(PendingEndnotes.get());
    snapshot->Shapes.Assign(Shapes);
    Snapshots.push_back(std::move(snapshot));
}

void TPage::SaveBoxState(TBox& box) {
    VLX_ASSERT(!Snapshots.empty());
    if (Snapshots.empty()) return;
    Snapshots.back()->Entries.push_back(StateOf(box));
    box.SavedStamp = SnapshotStamp;
}

void TPage::RestoreSnapshot() {
    VLX_ASSERT(!Snapshots.empty());
    if (Snapshots.empty()) return;
    const TBoxSnapshot& snapshot = *Snapshots.back();
    NextFootnote = snapshot.NextFootnote;
    NextEndnote = snapshot.NextEndnote;
    RestoreFragment(PendingFootnotes, snapshot.PendingFootnotes.get());
    RestoreFragment(PendingEndnotes, snapshot.PendingEndnotes.get());
    if (!(Flags & kBoxKeepShapes)) Shapes.Assign(snapshot.Shapes);
    // The entries stay: their boxes keep their stamps, so a later change is
    // not recorded again and a second restore finds the same states.
    for (const TBoxSnapshot::TEntry& entry : snapshot.Entries) {
        TBox& box = *entry.Box;
        // A box given back meanwhile may serve another page by now.
        if (&box != this && box.Page != this) continue;
        for (int32_t i = entry.LineCount; i < box.Lines.Count; ++i) {
            TLine* line = box.LineAt(i);
            if (line && line->Box.Stored() == &box) line->Box = nullptr;
        }
        if (entry.LineCount < box.Lines.Count) box.Lines.SetCount(entry.LineCount);
        box.Bounds.Bottom = entry.Bottom;
        box.ContentHeight = entry.ContentHeight;
        // Children made since the snapshot go, with their own children.
        for (int32_t i = box.ChildCount() - 1; i >= 0; --i) {
            TBox* child = box.Child(i);
            if (child->MadeStamp < snapshot.Stamp) continue;
            box.Delete(i);
            child->Release();
        }
    }
    if (Checking().On) {
        TSnapshotChecking& checking = Checking();
        ++checking.Checked;
        if (std::string difference = CompareWithSavedTree(*this, snapshot.Tree); !difference.empty()) {
            if (checking.Differing++ == 0) checking.First = std::move(difference);
        }
    }
}

void TPage::PopSnapshot() {
    VLX_ASSERT(!Snapshots.empty());
    if (Snapshots.empty()) return;
    DropSnapshot(Snapshots.back().get());
}

void TPage::DropSnapshot(TBoxSnapshot* snapshot) {
    for (auto it = Snapshots.begin(); it != Snapshots.end(); ++it) {
        if (it->get() != snapshot) continue;
        // The snapshot below inherits the states of boxes that have not
        // changed since it was taken: those are its states too. A box
        // recorded there already, or made since, needs nothing.
        if (it != Snapshots.begin()) {
            TBoxSnapshot& below = **std::prev(it);
            for (const TBoxSnapshot::TEntry& entry : snapshot->Entries)
                if (entry.OlderStamp < below.Stamp) below.Entries.push_back(entry);
        }
        std::unique_ptr<TBoxSnapshot> taken = std::move(*it);
        Snapshots.erase(it);
        SnapshotStamp = Snapshots.empty() ? 0 : Snapshots.back()->Stamp;
        RecycleSnapshot(std::move(taken));
        return;
    }
}

void SetSnapshotChecking(bool on) {
    TSnapshotChecking& checking = Checking();
    checking = {};
    checking.On = on;
}

int32_t SnapshotRestoresChecked() { return Checking().Checked; }
int32_t SnapshotRestoresDiffering() { return Checking().Differing; }
std::string FirstSnapshotDifference() { return Checking().First; }

void TPage::Reset() {
    TBox::Reset();
    HeaderField = nullptr;
    FooterField = nullptr;
    HeaderBox = nullptr;
    FooterBox = nullptr;
    NextFootnote = 0;
    NextEndnote = 0;
    PendingFootnotes.reset();
    PendingEndnotes.reset();
    HiddenTop = 0;
    // Not placed in the view yet: placing gives it its device rectangles.
    DeviceBounds = {};
}

void TBox::DetachLines() {
    for (int32_t i = 0; i < Lines.Count; ++i) {
        TLine* line = LineAt(i);
        if (line && line->Box.Stored() == this) line->Box = nullptr;
    }
    Lines.SetCount(0);
}

void TBox::ReleaseChildren() {
    for (int32_t i = Count - 1; i >= 0; --i) Child(i)->Release();
    SetCount(0);
}

void TBox::Release() {
    DetachLines();
    ReleaseChildren();
    // A table leaving the layout is no longer under the mouse.
    if (Doc && Doc->HoveredTable == this) Doc->HoveredTable = nullptr;
    if (Kind == kKindPage) {
        auto* page = static_cast<TPage*>(this);
        // Its shapes are no longer placed on a page.
        for (int32_t k = 0; k < page->Shapes.Count; ++k)
            if (auto* shape = page->Shapes.ItemAs<TShape>(k); shape && shape->Page == page) {
                shape->Page = nullptr;
                shape->PlacedAgainst = nullptr;
            }
        page->Shapes.SetCount(0);
        page->DeferredShapes.SetCount(0);
        while (!page->Snapshots.empty()) page->PopSnapshot();
        std::vector<TRect>().swap(page->ShapeRects);
        page->PendingFootnotes.reset();
        page->PendingEndnotes.reset();
    }
    Parent = nullptr;
    Page = nullptr;
    TBoxPool& pool = PoolOf(Kind);
    if (pool.FreeCount >= pool.Slots.Count) pool.Slots.SetCount(std::max(pool.Slots.Count, 1) * 2);
    pool.Slots.SetItem(pool.FreeCount++, this);
}

TBox::~TBox() {
    DetachLines();
    FreeObjects();
}

// ---- children and lines ----

void TBox::AddLine(TLine* line) {
    VLX_ASSERT(line);
    WillChange();
    line->Box = this;
    line->BoxIndex = Lines.Count;
    Lines.Add(line);
}

// ---- tree navigation ----

TBox* TBox::ColumnBox() {
    for (TBox* b = this; b; b = b->Parent)
        if (b->Flags & kBoxColumn) return b;
    return nullptr;
}

TBox* TBox::StoryBox(uint8_t story) {
    TBox* column = ColumnBox();
    if (!column) return nullptr;
    for (int32_t i = 0; i < column->Count; ++i)
        if (column->Child(i)->Story == story) return column->Child(i);
    TBox* box = Acquire(*column, kKindBox);
    box->Flags = kBoxStory;
    box->Story = story;
    box->Bounds.Right = column->Width();
    box->Insets.Left = column->Insets.Left;
    box->Insets.Right = column->Insets.Right;
    column->AddChild(box);
    return box;
}

TBox* TBox::StoryContainer() {
    if (TBox* column = ColumnBox()) return column;
    for (TBox* b = this; b; b = b->Parent)
        if ((b->Flags & (kBoxStory | kBoxTable | kBoxCell)) == kBoxStory) return b;
    return nullptr;
}

TBox* TBox::EnclosingCell() {
    for (TBox* b = this; b; b = b->Parent)
        if (b->Flags & kBoxCell) return b;
    return nullptr;
}

TBox* TBox::EnclosingTable() {
    for (TBox* b = this; b; b = b->Parent)
        if (b->Flags & kBoxTable) return b;
    return nullptr;
}

bool TBox::HasAncestor(const TBox* other) const {
    if (!other) return false;
    for (const TBox* b = Parent; b; b = b->Parent)
        if (b == other) return true;
    return false;
}

bool TBox::InFooter() const {
    for (const TBox* b = this; b; b = b->Parent)
        if (b->Flags & kBoxFooter) return true;
    return false;
}

bool TBox::IsEmpty() const {
    if (Lines.Count > 0) return false;
    for (int32_t i = 0; i < Count; ++i)
        if (!Child(i)->IsEmpty()) return false;
    return true;
}

TLine* TBox::FirstLine(TStorySet stories) const {
    if (!InStories(stories)) return nullptr;
    for (int32_t i = 0; i < Lines.Count; ++i)
        if (TLine* line = LineAt(i)) return line;
    for (int32_t i = 0; i < Count; ++i)
        if (TLine* line = Child(i)->FirstLine(stories)) return line;
    return nullptr;
}

TLine* TBox::LastLine(TStorySet stories) const {
    if (!InStories(stories)) return nullptr;
    for (int32_t i = Lines.Count - 1; i >= 0; --i)
        if (TLine* line = LineAt(i)) return line;
    for (int32_t i = Count - 1; i >= 0; --i)
        if (TLine* line = Child(i)->LastLine(stories)) return line;
    return nullptr;
}

int32_t TBox::LineCount(TStorySet stories) const {
    if (!InStories(stories)) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < Lines.Count; ++i) n += LineAt(i) != nullptr;
    for (int32_t i = 0; i < Count; ++i) n += Child(i)->LineCount(stories);
    return n;
}

void TBox::CollectLines(TStorySet stories, TList& into) const {
    if (!InStories(stories)) return;
    for (int32_t i = 0; i < Lines.Count; ++i)
        if (TLine* line = LineAt(i)) into.Add(line);
    for (int32_t i = 0; i < Count; ++i) Child(i)->CollectLines(stories, into);
}

// ---- coordinates ----

TPoint TBox::OffsetToAncestor(TPoint p, const TBox* ancestor) const {
    for (const TBox* b = this; b && b != ancestor; b = b->Parent) {
        p.X += b->Bounds.Left;
        p.Y += b->Bounds.Top;
    }
    return p;
}

TPoint TBox::DeviceOffsetToAncestor(TPoint p, const TBox* ancestor) const {
    for (const TBox* b = this; b && b != ancestor; b = b->Parent) {
        p.X += b->DeviceBounds.Left;
        p.Y += b->DeviceBounds.Top;
    }
    return p;
}

// ---- stacking ----

namespace {

// Places the child at y keeping its height; returns the y below it.
int32_t PlaceAt(TBox& child, int32_t y) {
    child.WillChange();
    const int32_t h = child.Height();
    child.Bounds.Top = y;
    child.Bounds.Bottom = y + h;
    return y + h;
}

}  // namespace

void TBox::StackTop() {
    int32_t y = Insets.Top;
    for (int32_t i = 0; i < Count; ++i) y = PlaceAt(*Child(i), y);
}

void TBox::StackStoryChildren() {
    int32_t y = Insets.Top;
    for (int32_t i = 0; i < Count; ++i) {
        TBox& child = *Child(i);
        if (child.Story == 0 || child.Story == 3) y = PlaceAt(child, y);
    }
}

void TBox::StackCenter() {
    if (Count == 0) return;
    const int32_t span = Child(Count - 1)->Bounds.Bottom - Child(0)->Bounds.Top;
    // Integer division truncates, so a half rounds toward zero either way.
    int32_t y = Insets.Top + (Height() - Insets.Top - Insets.Bottom - span) / 2;
    for (int32_t i = 0; i < Count; ++i) y = PlaceAt(*Child(i), y);
}

void TBox::StackBottom() {
    int32_t y = Height() - Insets.Bottom;
    for (int32_t i = Count - 1; i >= 0; --i) {
        TBox& child = *Child(i);
        child.WillChange();
        const int32_t h = child.Height();
        child.Bounds.Bottom = y;
        child.Bounds.Top = y - h;
        y -= h;
    }
}

void TCellBox::ApplyCellAlignment() {
    if (Count == 0) return;
    switch (Cell ? Cell->VerticalAlignment : 0) {
        case 1: StackCenter(); break;
        case 2: StackBottom(); break;
        default: StackTop(); break;
    }
}

void TCellBox::CellEdges(int32_t& left, int32_t& right) const {
    left = right = kNoCellEdge;
    if ((Flags & kBoxRowEnd) || !Row || Index < 0 || Index >= kMaxRowCells) return;
    left = Index == 0 ? Row->LeftEdge : Row->Cells[Index - 1].RightEdge;
    right = Row->Cells[Index].RightEdge;
}

// ---- growing ----

int32_t TBox::MoveTableBelowShapes(TBox& table, int32_t amount) {
    auto& page = static_cast<TPage&>(*Page);
    if (page.Shapes.Count == 0 || !Doc) return amount;
    // The test rectangle spans the table's cells and its height after the
    // growth, in page coordinates.
    int64_t left = INT64_MAX;
    int64_t right = INT64_MIN;
    for (int32_t i = 0; i < table.ChildCount(); ++i) {
        const TBox& cell = *table.Child(i);
        if (!(cell.Flags & kBoxCell) || (cell.Flags & kBoxRowEnd)) continue;
        left = std::min<int64_t>(left, cell.Bounds.Left);
        right = std::max<int64_t>(right, cell.Bounds.Right);
    }
    if (left >= right) return amount;
    const TPoint origin = OffsetToAncestor({0, 0}, &page);
    left += origin.X;
    right += origin.X;
    int64_t top = int64_t(origin.Y) + table.Bounds.Top + table.Insets.Top;
    const int64_t height = int64_t(table.Bounds.Bottom) + amount - (table.Bounds.Top + table.Insets.Top);
    int64_t moved = 0;
    // Each round moves below one more shape, so the rounds end.
    for (int32_t round = 0; round <= page.Shapes.Count; ++round) {
        bool met = false;
        for (int32_t k = 0; k < page.Shapes.Count; ++k) {
            const auto* shape = page.Shapes.ItemAs<TShape>(k);
            if (!shape || !shape->AnchorPar || shape->WrapType() == kWrapNone || shape->WrapType() == kWrapInLine)
                continue;
            const int32_t anchor = shape->AnchorPar->Index();
            if (anchor < 0 || IsTablePar(*Doc, anchor)) continue;
            const TRect r = ShapeRectOnPage(*shape, page);
            if (r.Left < right && left < r.Right && r.Top < top + std::max<int64_t>(height, 1) && top < r.Bottom) {
                moved += r.Bottom - top;
                top = r.Bottom;
                met = true;
                break;
            }
        }
        if (!met) break;
    }
    if (moved <= 0) return amount;
    const int32_t shift = int32_t(std::min<int64_t>(moved, INT32_MAX / 4));
    table.Insets.Top = int32_t(std::min<int64_t>(int64_t(table.Insets.Top) + shift, INT32_MAX / 4));
    return int32_t(std::min<int64_t>(int64_t(amount) + shift, INT32_MAX / 4));
}

bool TBox::GrowChild(TBox& child, int32_t amount, bool force, int32_t& granted) {
    // Table cell content that is being laid out always gets its room.
    if (Doc && Doc->State(kStateCellBoxLayout)) force = true;

    // A table box moves below the page's wrapping shapes that meet it.
    if ((child.Flags & kBoxTable) && Page && Page->Kind == kKindPage) amount = MoveTableBelowShapes(child, amount);

    granted = amount;
    const int64_t height = Height();
    if (height + amount > MaxHeight) {
        if (!force) return false;
        granted = int32_t(std::clamp<int64_t>(MaxHeight - height, INT32_MIN, INT32_MAX));
        if (granted < 1) return false;
    }

    // How tall the box must become for the child to grow by granted.
    int64_t own;
    if (Flags & kBoxTable) {
        own = child.Bounds.Bottom;
        if (child.Kind == kKindCellBox)
            if (const TTableCell* cell = static_cast<TCellBox&>(child).Cell) own += cell->Borders[3].Width / 2;
    } else if ((Flags & (kBoxColumn | kBoxStory)) || !Parent) {
        own = 0;
        for (int32_t i = 0; i < Count; ++i) own += Child(i)->Height();
    } else {
        own = child.Height();
    }
    int64_t need = own + granted + Bounds.Top + Insets.Top + Insets.Bottom - Bounds.Bottom;

    if (Kind == kKindCellBox) {
        if (const TTableRow* row = static_cast<TCellBox*>(this)->Row) {
            const int32_t h = row->HeightRule;
            if (h > 0 && height == 0) need = std::max<int64_t>(need, h);
            if (h < 0) need = height == 0 ? -int64_t(h) : 0;
        }
    }

    int64_t parentGranted = 0;
    if (need > 0) {
        int32_t got = 0;
        const bool ok = Parent && Parent->GrowChild(*this, int32_t(std::min<int64_t>(need, INT32_MAX)), force, got);
        if (!ok && !force) return false;
        parentGranted = ok ? got : 0;
    }
    const int64_t shortfall = std::max<int64_t>(need - parentGranted, 0);
    child.WillChange();
    child.Bounds.Bottom = int32_t(std::clamp<int64_t>(child.Bounds.Bottom + granted - shortfall, INT32_MIN, INT32_MAX));
    return force || granted == amount;
}

}  // namespace vlx
