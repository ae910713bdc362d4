// The line pool, the questions a line answers about its breaks, list label
// and neighbours, and the record that keeps a line's place while
// pagination is retried.

#include "document/layout/line.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/box.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "foundation/list.h"

namespace vlx {

// A laid-out document holds a line per paragraph at least: what only some
// lines need lives in the side record.
static_assert(sizeof(void*) != 8 || sizeof(TLine) <= 112);

namespace {

// The block a line's positions gave up last: lines are filled in a block
// sized for the rest of the paragraph and most then fit inside, so the next
// line takes that block instead of the heap's.
struct TSparePositions {
    int32_t* Block = nullptr;
    ~TSparePositions() {
        if (Block) TLinePositions::FreeBlock(Block);
    }
};

TSparePositions& SparePositions() {
    static thread_local TSparePositions spare;
    return spare;
}

}  // namespace

int32_t* TLinePositions::NewBlock(uint32_t capacity) {
    auto* block = new int32_t[size_t(capacity) + 1];
    block[0] = int32_t(capacity);
    return block + 1;
}

void TLinePositions::resize(size_t n) {
    if (n > UINT32_MAX / 2) throw std::bad_alloc();
    const auto size = uint32_t(n);
    if (size <= kInline && OnHeap()) {
        // The rest fits inside: the block goes.
        int32_t* block = Heap();
        std::copy(block, block + size, Inline);
        TSparePositions& spare = SparePositions();
        if (!spare.Block || BlockCapacity(block) > BlockCapacity(spare.Block)) std::swap(block, spare.Block);
        if (block) FreeBlock(block);
    } else if (size > capacity()) {
        TSparePositions& spare = SparePositions();
        int32_t* block = nullptr;
        // A spare far larger than asked for would stay with a short line.
        if (spare.Block && BlockCapacity(spare.Block) >= size && BlockCapacity(spare.Block) / 2 <= size)
            block = std::exchange(spare.Block, nullptr);
        else
            block = NewBlock(size);
        std::copy(begin(), end(), block);
        if (OnHeap()) FreeBlock(Heap());
        SetHeap(block);
    }
    // From here the storage is the one for the new size.
    int32_t* values = size > kInline ? Heap() : Inline;
    if (size > Size) std::fill(values + Size, values + size, 0);
    Size = size;
}

void TLinePositions::swap(TLinePositions& other) {
    // The inline positions or the block's address, whichever is in use: the
    // whole of the storage they share.
    std::swap(Size, other.Size);
    std::swap(Inline, other.Inline);
}

void TLinePositions::reset() {
    if (OnHeap()) FreeBlock(Heap());
    Size = 0;
    std::fill(Inline, Inline + kInline, 0);
}

namespace {

struct TLinePool {
    std::vector<std::unique_ptr<TLine>> Lines;
};

TLinePool& Pool() {
    static thread_local TLinePool pool;
    return pool;
}

bool IsPageOrColumnBreak(char16_t ch) { return ch == kCharColumnBreak || ch == kCharPageBreak; }

// The line's index in its paragraph's list, or -1 when it is not there.
int32_t IndexInPar(const TLine& line) {
    const TPar* par = line.Par;
    if (!par || !par->Lines) return -1;
    const int32_t n = par->LineCount();
    if (line.Index >= 0 && line.Index < n && par->LineAt(line.Index) == &line) return line.Index;
    for (int32_t i = 0; i < n; ++i)
        if (par->LineAt(i) == &line) return i;
    return -1;
}

}  // namespace

int32_t TLine::CheckedCount() const {
    int64_t n = std::min<int64_t>(Count, int64_t(Positions.size()) - 1);
    if (Par) n = std::min<int64_t>(n, int64_t(Par->Length) - First);
    return int32_t(std::max<int64_t>(n, 0));
}

bool TLine::IsLastOfPar() const { return Par && First + Count >= Par->Length; }

char16_t TLine::CharFromEnd(int32_t skip) const {
    if (!Par || skip < 0 || skip >= Count) return 0;
    char16_t c = 0;
    const int64_t end = int64_t(StreamOffset) + std::max(StreamLength, 0);
    if (Par->CharBefore(StreamOffset, int32_t(std::min<int64_t>(end, INT32_MAX)), skip, c)) return c;
    return Par->CharAt(First + Count - 1 - skip);
}

bool TLine::EndsWithBreak() const {
    if (!Par || Count <= 0) return false;
    const char16_t last = CharFromEnd(0);
    if (last == kCharColumnBreak || last == kCharLineBreak || last == kCharPageBreak) return true;
    return Count > 1 && CharFromEnd(1) == kCharPageBreak;
}

bool TLine::EndsWithPageBreak() const {
    if (!Par || Count <= 0) return false;
    const char16_t last = CharFromEnd(0);
    if (IsPageOrColumnBreak(last)) return true;
    if (Count > 1 && CharFromEnd(1) == kCharPageBreak) return true;
    if (last != kPlainSectionBreak || First + Count != Par->Length) return false;
    const TSection* section = Par->SectionBreak();
    const uint8_t kind = section ? section->Format.BreakByte() : 0;
    return kind >= 1 && kind <= 3;
}

bool TLine::IsBreakOnly() const { return Count == 1 && EndsWithPageBreak(); }

bool TLine::CarriesListLabel() const {
    if (!Par || !Par->Label() || Par->Label()->Length <= 0) return false;
    if (Flags & kLineDropCap) return false;
    if (First != 0 && !Par->OnlyBreaksBefore(First)) return false;
    return !(Count == 1 && IsPageOrColumnBreak(Par->CharAt(First)));
}

void TLine::Range(TDocRange& range) const {
    const int32_t par = Par ? Par->Index() : -1;
    range = TDocRange{};
    range.Start.Par = par;
    range.Start.Offset = First;
    range.End.Par = par;
    range.End.Offset = First + Count;
}

TLine* TLine::FirstOfRow() const {
    int32_t i = IndexInPar(*this);
    if (i < 0) return const_cast<TLine*>(this);
    while (i > 0 && Par->LineAt(i - 1)->Row == Row) --i;
    return Par->LineAt(i);
}

TLine* TLine::LastOfRow() const {
    int32_t i = IndexInPar(*this);
    if (i < 0) return const_cast<TLine*>(this);
    while (i + 1 < Par->LineCount() && Par->LineAt(i + 1)->Row == Row) ++i;
    return Par->LineAt(i);
}

void TLine::NoteMarks(bool endnotes, TCompoundFragment& fragment) const {
    if (!Par) return;
    const TMemory& t = *Par->Text;
    int32_t at = std::clamp(StreamOffset, 0, t.Size);
    const int32_t end = int32_t(std::clamp<int64_t>(int64_t(at) + std::max(StreamLength, 0), 0, t.Size));
    // A footnote mark inside a drop cap belongs to the line beside it.
    if (!endnotes && Index == 1 && Par->LineCount() > 1 && (Par->LineAt(0)->Flags & kLineDropCap)) at = 0;
    while (at < end) {
        const int32_t size = ItemSizeAt(t, at);
        if (size == kEscapeSize && EscapeCode(t.Data + at) == kEscFieldEnd) {
            const TField* mark = HandleTo<TField>(THandle(EscapeValue(t.Data + at)));
            if (mark && mark->Class == kFieldNoteMark) {
                const bool endnote = mark->Linked && mark->Linked->NoteKind != 0;
                if (endnote == endnotes) fragment.Add(Par->Doc ? Par->Doc->FieldRange(*mark) : mark->Range);
            }
        }
        at += size;
    }
}

// Takes the line out of the box that holds it. The box keeps its slot count
// (snapshots cut lines back by count), so the slot is only emptied.
static void DetachFromBox(TLine& line) {
    if (TBox* box = line.Box.Stored();
        box && line.BoxIndex >= 0 && line.BoxIndex < box->Lines.Count && box->Lines.Get<TLine*>(line.BoxIndex) == &line)
        box->Lines.SetItem(line.BoxIndex, nullptr);
    line.Box = nullptr;
    line.BoxIndex = 0;
}

void TLine::Release() {
    DetachFromBox(*this);
    Positions.reset();
    Extras.reset();
    RecycleLine(this);
}

TPaginatedLineInfo::TPaginatedLineInfo(const TLine& line)
    : Box(line.Box),
      Top(line.Top),
      BoxIndex(line.BoxIndex),
      Flags(line.Flags),
      Height(line.Height),
      LineNumber(line.LineNumber) {}

void TPaginatedLineInfo::Restore(TLine& line) const {
    line.Box = Box;
    line.BoxIndex = BoxIndex;
    line.Top = Top;
    line.LineNumber = LineNumber;
    // The wrap and placement flags (0x80 .. 0x800) come back.
    line.Flags |= Flags & 0xF80;
}

int32_t TextRunLength(const uint8_t* bytes, int32_t lengthInBytes) {
    if (!bytes || lengthInBytes < 2) return 0;
    const int32_t units = lengthInBytes / 2;
    for (int32_t i = 0; i < units; ++i) {
        uint16_t u;
        std::memcpy(&u, bytes + 2 * i, 2);
        if (u == 0) return i;
    }
    return units;
}

TLine* TakePooledLine() {
    TLinePool& pool = Pool();
    if (pool.Lines.empty()) return nullptr;
    TLine* line = pool.Lines.back().release();
    pool.Lines.pop_back();
    return line;
}

void RecycleLine(TLine* line) {
    if (!line) return;
    // A paragraph formatted again gives back lines that a laid-out box may
    // still hold: the box must not keep a line that is reused elsewhere.
    DetachFromBox(*line);
    Pool().Lines.emplace_back(line);
}

void RecycleLines(TList& lines) {
    for (int32_t i = lines.Count - 1; i >= 0; --i) RecycleLine(lines.ItemAs<TLine>(i));
    lines.SetCount(0);
}

}  // namespace vlx
