#include "document/selection.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/exception.h"
#include "foundation/list.h"

namespace vlx {

// ------------------------------------------------------- TCompoundFragment

TCompoundFragment::TCompoundFragment() { Clear(); }

void TCompoundFragment::SetCount(int32_t n) {
    VLX_ASSERT(n >= 0);
    const int64_t bytes = int64_t(n) * kRangeBytes;
    if (n < 0 || bytes > kMaxCapacity) OutOfMemoryError();
    const int32_t old = Count();
    SetSize(int32_t(bytes));
    if (n > old) std::memset(Data + int64_t(old) * kRangeBytes, 0, size_t(n - old) * kRangeBytes);
    CurrentToLast();
}

void TCompoundFragment::Clear() {
    SetSize(kRangeBytes);
    std::memset(Data, 0, kRangeBytes);
    Current = 0;
    ColumnBlock = 0;
}

void TCompoundFragment::SetRange(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset) {
    Clear();
    MakeDocRange(startPar, startOffset, endPar, endOffset, *GetRange(0));
}

void TCompoundFragment::Insert(int32_t i, const TDocRange& range) {
    VLX_ASSERT(i >= 0 && i <= Count());
    // range may lie in this buffer, which growing moves.
    const TDocRange copy = range;
    TMemory::Insert(&copy, i * kRangeBytes, kRangeBytes);
    CurrentToLast();
}

void TCompoundFragment::Delete(int32_t i) {
    VLX_ASSERT(i >= 0 && i < Count());
    TMemory::Delete(i * kRangeBytes, kRangeBytes);
    CurrentToLast();
}

void TCompoundFragment::AddFragment(const TCompoundFragment& other) {
    AppendMemory(other);
    CurrentToLast();
}

void TCompoundFragment::Assign(const TMemory& source) {
    TMemory::Assign(source);
    SetSize(Size - Size % kRangeBytes);
    if (const auto* f = dynamic_cast<const TCompoundFragment*>(&source)) ColumnBlock = f->ColumnBlock;
    CurrentToLast();
}

void TCompoundFragment::GetExtent(TDocRange& range) const {
    const TDocPos start = GetRange(0)->Start;
    const TDocPos end = CurrentRange()->End;
    range.Start = start;
    range.End = end;
}

bool TCompoundFragment::SameAs(const TCompoundFragment& other) const {
    if (Count() != other.Count()) return false;
    const auto a = Ranges();
    const auto b = other.Ranges();
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameRange(a[i], b[i])) return false;
    return true;
}

int32_t TCompoundFragment::IndexOfEnclosing(const TDocRange& range) const {
    const auto r = Ranges();
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (CompareDocPos(r[i].Start, range.Start) <= 0 && CompareDocPos(r[i].End, range.End) >= 0) return i;
    return -1;
}

bool TCompoundFragment::ContainsFragment(const TCompoundFragment& other) const {
    for (const TDocRange& r : other.Ranges())
        if (IndexOfEnclosing(r) < 0) return false;
    return true;
}

void TCompoundFragment::Normalize() {
    int32_t n = Count();
    if (n == 0) return;
    TDocRange* r = Ranges().data();
    QuickSortIndexed(
            0, n - 1, [r](int32_t i, int32_t j) { std::swap(r[i], r[j]); },
            [r](int32_t i, int32_t j) {
                const int32_t c = CompareDocPos(r[i].Start, r[j].Start);
                return c != 0 ? c : CompareDocPos(r[i].End, r[j].End);
            });

    // Merge overlapping and touching ranges into the one before them.
    int32_t last = 0;
    for (int32_t i = 1; i < n; ++i) {
        if (CompareDocPos(r[i].Start, r[last].End) <= 0) {
            if (CompareDocPos(r[i].End, r[last].End) > 0) r[last].End = r[i].End;
        } else {
            r[++last] = r[i];
        }
    }
    n = last + 1;

    // Drop empty ranges, but never the last one standing: when every range
    // is empty the first stays, else every empty range goes.
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i)
        if (!IsCollapsedRange(r[i])) r[kept++] = r[i];
    if (kept == 0) kept = 1;
    SetSize(kept * kRangeBytes);
    CurrentToLast();
}

void TCompoundFragment::Subtract(const TCompoundFragment& other) {
    // Subtracting a fragment from itself must not see its own splits.
    TPooledFragment copy;
    if (&other == this) copy.reset(CloneFragment(other));
    const TCompoundFragment* source = copy ? copy.get() : &other;
    for (int32_t o = source->Count() - 1; o >= 0; --o) {
        const TDocRange cut = *source->GetRange(o);
        for (int32_t i = Count() - 1; i >= 0; --i) {
            TDocRange x;
            if (!IntersectRanges(&x, *GetRange(i), cut)) continue;
            TDocRange* r = GetRange(i);
            if (SameDocPos(x.Start, r->Start)) {
                r->Start = x.End;
            } else if (CompareDocPos(x.End, r->End) < 0) {
                const TDocRange tail{x.End, r->End};
                r->End = x.Start;
                Add(tail);  // moves the buffer: r is not used again
            } else {
                r->End = x.Start;
            }
        }
    }
    Normalize();
}

void TCompoundFragment::AdjustForEdit(const TDocRange& removedRange, const TDocRange& insertedRange) {
    // Either may be one of this fragment's own ranges.
    const TDocRange removed = removedRange;
    const TDocRange inserted = insertedRange;
    for (TDocRange& r : Ranges()) AdjustRangeForEdit(r, removed, inserted);
}

void TCompoundFragment::AdjustForReplace(const TDocPos& replacedAt, int32_t oldLength, int32_t newLength) {
    if (oldLength == newLength) return;
    const TDocPos pos = replacedAt;
    for (TDocRange& r : Ranges()) AdjustRangeForReplace(r, pos, oldLength, newLength);
    Normalize();
}

bool IsEmptyFragment(const TCompoundFragment* f) {
    return !f || (f->Count() == 1 && IsCollapsedRange(*f->GetRange(0)));
}

bool PosInFragment(const TDocPos& pos, const TCompoundFragment& f) {
    const auto r = f.Ranges();
    for (size_t i = r.size(); i-- > 0;)
        if (PosInRange(pos, r[i])) return true;
    return false;
}

bool PosInFragmentInclusive(const TDocPos& pos, const TCompoundFragment& f) {
    const auto r = f.Ranges();
    for (size_t i = r.size(); i-- > 0;)
        if (PosInRangeInclusive(pos, r[i])) return true;
    return false;
}

// ------------------------------------------------------------- the pool
// Each thread owns one, so worker threads never share a pool with the UI
// thread and no lock is needed. Pooled fragments are freed when their thread
// ends.

namespace {

constexpr int32_t kFragmentPoolMinSlots = 64;
// A pooled fragment keeps a buffer of up to eight ranges.
constexpr int32_t kPooledFragmentMaxCapacity = 256;

// Set when this thread's pool has been destroyed; fragments given back after
// that are simply freed.
thread_local bool tFragmentPoolGone = false;

struct TFragmentPool {
    TList Slots;
    int32_t Held = 0;

    ~TFragmentPool() {
        for (int32_t i = 0; i < Held; ++i) delete reinterpret_cast<TCompoundFragment*>(Slots.Items[i]);
        Held = 0;
        tFragmentPoolGone = true;
    }
};

TFragmentPool* FragmentPool() {
    if (tFragmentPoolGone) return nullptr;
    thread_local TFragmentPool pool;
    return &pool;
}

}  // namespace

TCompoundFragment* AcquireFragment() {
    TFragmentPool* pool = FragmentPool();
    if (!pool || pool->Held == 0) return new TCompoundFragment;
    auto* f = reinterpret_cast<TCompoundFragment*>(pool->Slots.Items[pool->Held - 1]);
    // Clear may need to allocate; the fragment stays pooled if it fails.
    f->Clear();
    --pool->Held;
    return f;
}

void ReleaseFragment(TCompoundFragment* f) noexcept {
    if (!f) return;
    if (dynamic_cast<TSplitView_PaneData*>(f)) {
        // Owned by its document, which frees it; pooling it would free it twice.
        VLX_ASSERT(!"a split view pane's selection is not pooled");
        return;
    }
    TFragmentPool* pool = FragmentPool();
    if (!pool) {
        delete f;
        return;
    }
    if (f->Capacity > kPooledFragmentMaxCapacity) f->SetSize(0);
    if (pool->Slots.Count <= pool->Held) {
        // Giving back runs in destructors and must not throw: when the pool
        // cannot grow, the fragment is freed instead.
        try {
            pool->Slots.SetCount(std::max(pool->Held * 2, kFragmentPoolMinSlots));
        } catch (...) {
            delete f;
            return;
        }
    }
    pool->Slots.Items[pool->Held++] = reinterpret_cast<intptr_t>(f);
}

TCompoundFragment* FragmentFromRange(const TDocRange& range) {
    TPooledFragment f(AcquireFragment());
    *f->GetRange(0) = range;
    return f.release();
}

TCompoundFragment* CloneFragment(const TCompoundFragment& source) {
    TPooledFragment f(AcquireFragment());
    f->Assign(source);
    return f.release();
}

TCompoundFragment* FragmentFromRangeOrClone(const TCompoundFragment& f, const TDocRange* range) {
    return range ? FragmentFromRange(*range) : CloneFragment(f);
}

int32_t PooledFragmentCount() {
    const TFragmentPool* pool = FragmentPool();
    return pool ? pool->Held : 0;
}

// ------------------------------------------------------------ TPostActions

TPostActions::TPostActions() : Selection(AcquireFragment()) { Reset(); }

void TPostActions::Reset() {
    FirstPage = kNone;
    FirstChangedPar = kNone;
    ClearRange(RepaintRange);
    Selection->Clear();
    ScrollX = kNone;
}

}  // namespace vlx
