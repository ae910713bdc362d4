// Paragraphs: construction, the text walks and the plain-text view.

#include "document/paragraph.h"

#include <algorithm>
#include <vector>

#include "document/document.h"
#include "document/layout/line.h"
#include "document/section.h"
#include "foundation/strings.h"
#include "foundation/value_scope.h"

namespace vlx {

// ---- walking the text ----

void ThrowDamagedParagraph() { throw EDamagedParagraph(); }

// Reads the stored text backwards. An escape starts with unit 0 and closes with unit 1, so a last
// unit above 1 is plain text of 2 bytes, and a 1 must have its 0 exactly kEscapeSize bytes before
// end. Anything else throws, so end has to lie on an item boundary.
int32_t ItemSizeBefore(const TMemory& text, int32_t end) {
    if (end < 2 || end > text.Size) throw EDamagedParagraph();
    const uint16_t u = ReadUnit(text.Data + end - 2);
    if (u > 1) return 2;
    if (u == 0 || end < kEscapeSize || ReadUnit(text.Data + end - kEscapeSize) != 0) throw EDamagedParagraph();
    return kEscapeSize;
}

char16_t PlainUnitOf(uint8_t code, int32_t value) {
    switch (code) {
        case kEscSpecialChar: return char16_t(value & 0xFF);
        case kEscSectionBreak: return kPlainSectionBreak;
        case kEscCellEnd: return kPlainCellEnd;
        case kEscRowEnd: return kPlainRowEnd;
        default: return kPlainObject;
    }
}

// The match is tested before the position is counted, so escapes that take no position can be
// found too; they answer with the position of the item after them. The first of several equal
// escapes wins, and -1 means none.
int32_t EscapePosition(const TPar& par, uint8_t code, int32_t value) {
    const TMemory& t = *par.Text;
    int32_t position = 0;
    for (int32_t at = 0; at < t.Size;) {
        const int32_t n = ItemSizeAt(t, at);
        if (n == kEscapeSize) {
            const uint8_t c = EscapeCode(t.Data + at);
            if (c == code && EscapeValue(t.Data + at) == value) return position;
            if (IsPositionCode(c)) ++position;
        } else {
            ++position;
        }
        at += n;
    }
    return -1;
}

// ---- word index and saved layout ----

TParWords::TParWords() : Items(NewWideStringList()), Sorted(NewWideStringList()) {}
TParWords::~TParWords() = default;

TSavedParLayout::~TSavedParLayout() {
    if (!Lines) return;
    RecycleLines(*Lines);
    RecycleList(Lines);
}

// ---- construction ----

// Every paragraph of a document pays for each field of the record: the
// fields go pointers first, then the 32-, 16- and 8-bit ones, the packed
// format and the room for a short text, so that it has no padding; rare
// parts live in the side record.
static_assert(sizeof(void*) != 8 || sizeof(TPar) <= 128, "a field added to every paragraph");

TPar::TPar(TDoc* doc) : Doc(doc), Format(DefaultParFormat()) { Text->Lend(InlineText, kInlineTextBytes); }

// The cache knows its paragraph by address only. If the entry stayed, a new paragraph made at the
// same address would be given this one's text.
TPar::~TPar() {
    if (CachedTextPar() == this) ClearParTextCache();
    FreeLines();
}

void TPar::CompactText() {
    if (Text->Size <= kInlineTextBytes)
        Text->Lend(InlineText, kInlineTextBytes);
    else
        Text->Compact();
}

TParSide& TPar::EditSide() {
    if (!Side) Side = std::make_unique<TParSide>();
    return *Side;
}

// One constant empty record stands in for a missing side record, so reading allocates nothing;
// writing goes through EditSide, which makes a real one.
const TParSide& TPar::NoSide() {
    static const TParSide none;
    return none;
}

void TPar::SetLabel(std::unique_ptr<TAutoListPar> label) {
    if (label) {
        EditSide().Label = std::move(label);
    } else if (Side) {
        // Removing a label may free the whole side record, so references obtained from EditSide or
        // EditExtras must not be kept across this call.
        Side->Label.reset();
        DropEmptyExtras();
    }
}

TParExtras& TPar::EditExtras() {
    TParSide& side = EditSide();
    if (!side.Extras) side.Extras = std::make_unique<TParExtras>();
    return *side.Extras;
}

const TParExtras& TPar::NoExtras() {
    static const TParExtras none;
    return none;
}

void TPar::DropEmptyExtras() {
    if (!Side) return;
    // Extras go first, so that a side record holding nothing but empty extras can be dropped in
    // the same call.
    if (Side->Extras && Side->Extras->Empty()) Side->Extras.reset();
    if (Side->Empty()) Side.reset();
}

void TPar::FreeLines() {
    if (!Lines) return;
    RecycleLines(*Lines);
    RecycleList(Lines);
    Lines = nullptr;
}

TAutoListPar::TAutoListPar(TDoc* doc, TPar* labelled) : TPar(doc), Labelled(labelled) {
    Flags |= kParIsLabel;
    if (labelled) Format = labelled->Format;
    // Set after the copy, which would otherwise bring in the labelled paragraph's alignment.
    Format.Alignment = 0;
}

void TPar::AppendCode(uint8_t code, int32_t value) {
    AppendCodeEscape(*Text, code, value);
    // Length counts positions, not bytes or items: an attribute escape lengthens the text but not
    // Length. FillPlainText throws when the two disagree.
    if (IsPositionCode(code)) ++Length;
}

void TPar::AppendText(std::u16string_view text) {
    if (text.size() > size_t(TMemory::kMaxCapacity / 2)) OutOfMemoryError();
    uint8_t* p = Text->Extend(int32_t(text.size() * 2));
    int32_t n = 0;
    for (const char16_t c : text) {
        // Units 0 and 1 frame escapes and would break the walks, so they are dropped. For the
        // units a, 1, b the text grows by 6 bytes, two units are written, the last 2 bytes are
        // given back and Length rises by 2.
        if (c <= 1) continue;
        WriteUnit(p + 2 * n, c);
        ++n;
    }
    Text->SetSize(Text->Size - int32_t(text.size() - n) * 2);
    Length += n;
}

int32_t TPar::Index() const { return Doc ? Doc->IndexOfPar(*this) : -1; }

// ---- positions and offsets ----

int32_t TPar::OffsetOfPos(int32_t pos) const {
    // The outer max comes last so that an empty paragraph, where Length - 1 is -1, still gives 0.
    // The walk then finds no position and returns the text's size.
    pos = std::max(std::min(pos, Length - 1), 0);
    const TMemory& t = *Text;
    int32_t count = 0;
    for (int32_t at = 0; at < t.Size;) {
        const int32_t size = ItemSizeAt(t, at);
        if (size == 2 || IsPositionCode(EscapeCode(t.Data + at))) {
            if (count == pos) return at;
            ++count;
        }
        at += size;
    }
    return t.Size;
}

// Gives the offset directly behind the item, before any attribute escapes that precede the next
// position, whereas OffsetOfPos of the next position lies behind them.
int32_t TPar::OffsetAfterPos(int32_t pos) const {
    const int32_t at = OffsetOfPos(pos);
    return at >= Text->Size ? at : at + ItemSizeAt(*Text, at);
}

char16_t TPar::LastChar() const {
    char16_t c = 0;
    return CharBefore(0, Text->Size, 0, c) ? c : 0;
}

// Walks back from byte offset end and passes over skip positions; escapes without a position don't
// count. With plain text abc, end 6 and skip 1 give b. An item that begins before begin is not
// taken, and c is left unchanged on false.
bool TPar::CharBefore(int32_t begin, int32_t end, int32_t skip, char16_t& c) const {
    const TMemory& t = *Text;
    end = std::clamp(end, 0, t.Size);
    begin = std::clamp(begin, 0, end);
    while (end > begin) {
        const int32_t size = ItemSizeBefore(t, end);
        end -= size;
        if (end < begin) return false;
        const bool plain = size == 2;
        const uint8_t code = plain ? 0 : EscapeCode(t.Data + end);
        if (!plain && !IsPositionCode(code)) continue;
        if (skip-- > 0) continue;
        c = plain ? ReadUnit(t.Data + end) : PlainUnitOf(code, EscapeValue(t.Data + end));
        return true;
    }
    return false;
}

TSection* TPar::SectionBreak() const {
    // Only field markers and attribute escapes may follow the end mark; step
    // over both, so that text not yet resolved answers the same.
    const TMemory& t = *Text;
    for (int32_t end = t.Size; end > 0;) {
        const int32_t size = ItemSizeBefore(t, end);
        end -= size;
        if (size == 2) return nullptr;
        const uint8_t code = EscapeCode(t.Data + end);
        if (!IsPositionCode(code)) continue;
        if (code != kEscSectionBreak) return nullptr;
        TSection* section = HandleTo<TSection>(THandle(EscapeValue(t.Data + end)));
        if (!section) throw EDamagedParagraph();
        return section;
    }
    return nullptr;
}

void TPar::RawCharFormatAt(int32_t offset, TCharFormat& format) const {
    format = DefaultCharFormat();
    // The offset counts positions, and the format is that of the character before it; 0 is treated
    // as 1. With a, an attribute, then b, offset 1 stops before the attribute and offset 2
    // includes it. An empty paragraph takes in all its attributes.
    const int32_t last = std::max(std::min(offset, Length) - 1, 0);
    const TMemory& t = *Text;
    int32_t count = 0;
    for (int32_t at = 0; at < t.Size && count <= last;) {
        const int32_t size = ItemSizeAt(t, at);
        if (size == 2) {
            ++count;
        } else {
            const uint8_t code = EscapeCode(t.Data + at);
            if (IsAttributeCode(code))
                format[code] = EscapeValue(t.Data + at);
            else if (IsPositionCode(code))
                ++count;
        }
        at += size;
    }
}

TStyle* TPar::Style() const { return Doc ? Doc->StyleAt(Format.Style) : nullptr; }

// ---- the plain-text view ----

namespace {

struct TPlainTextPool {
    // Held by pointer, so that a growing vector doesn't move a buffer whose text is still in use.
    std::vector<std::unique_ptr<TMemory>> Buffers;
    int32_t Depth = 0;
    TMemory Cache;
    const TPar* CachedPar = nullptr;
    bool Refilling = false;
};

TPlainTextPool& PlainPool() {
    static thread_local TPlainTextPool pool;
    return pool;
}

// One unit per position and a terminating 0. The text must hold exactly
// Length positions.
void FillPlainText(const TPar& par, TMemory& out) {
    const TMemory& t = *par.Text;
    // A position takes at least 2 bytes, so a larger Length is damage; it is caught before the
    // buffer is sized from it.
    if (par.Length < 0 || par.Length > t.Size / 2) throw EDamagedParagraph();
    out.SetSize(par.Length * 2 + 2);
    int32_t count = 0;
    for (int32_t at = 0; at < t.Size;) {
        const int32_t size = ItemSizeAt(t, at);
        char16_t unit;
        if (size == 2) {
            unit = ReadUnit(t.Data + at);
        } else {
            const uint8_t code = EscapeCode(t.Data + at);
            if (!IsPositionCode(code)) {
                at += size;
                continue;
            }
            unit = PlainUnitOf(code, EscapeValue(t.Data + at));
        }
        // Tested before the write, so that surplus positions can't run past the buffer.
        if (count == par.Length) throw EDamagedParagraph();
        WriteUnit(out.Data + 2 * count++, unit);
        at += size;
    }
    if (count != par.Length) throw EDamagedParagraph();
    WriteUnit(out.Data + 2 * count, 0);
}

}  // namespace

const char16_t* TPar::GetPlainText() {
    TPlainTextPool& pool = PlainPool();
    // CacheParText's own call lands here: it fills the cache and leaves Depth alone, so it needs
    // no release.
    if (pool.Refilling) {
        FillPlainText(*this, pool.Cache);
        return reinterpret_cast<const char16_t*>(pool.Cache.Data);
    }
    if (pool.CachedPar == this) {
        // Counted although no buffer is taken, because the caller releases a cached text like any
        // other.
        ++pool.Depth;
        return reinterpret_cast<const char16_t*>(pool.Cache.Data);
    }
    if (size_t(pool.Depth) >= pool.Buffers.size()) pool.Buffers.push_back(std::make_unique<TMemory>());
    TMemory& buffer = *pool.Buffers[size_t(pool.Depth)];
    FillPlainText(*this, buffer);
    // Raised only after the fill, so a throw for damaged text leaves nothing to release.
    ++pool.Depth;
    return reinterpret_cast<const char16_t*>(buffer.Data);
}

// Takes no buffer and needs no release, but for an uncached paragraph each call walks the text
// from its start.
char16_t TPar::CharAt(int32_t pos) {
    if (pos < 0 || pos >= Length) return 0;
    const TPlainTextPool& pool = PlainPool();
    if (pool.CachedPar == this) return reinterpret_cast<const char16_t*>(pool.Cache.Data)[pos];
    const int32_t at = OffsetOfPos(pos);
    const TMemory& t = *Text;
    if (at >= t.Size) return 0;
    if (ItemSizeAt(t, at) == 2) return ReadUnit(t.Data + at);
    return PlainUnitOf(EscapeCode(t.Data + at), EscapeValue(t.Data + at));
}

TPlainText::~TPlainText() { ReleasePlainText(); }

void ReleasePlainText() {
    TPlainTextPool& pool = PlainPool();
    VLX_ASSERT(pool.Depth > 0);
    if (pool.Depth > 0) --pool.Depth;
}

int32_t PlainTextDepth() { return PlainPool().Depth; }

void CacheParText(TPar* par) {
    TPlainTextPool& pool = PlainPool();
    // The cache is a snapshot. Asking for the same paragraph again doesn't refresh it, so after a
    // change to the text ClearParTextCache must come first.
    if (pool.CachedPar == par) return;
    // Cleared before the refill and set after it, so that a throw in between leaves no paragraph
    // tied to half-written text. The refill also overwrites any cached text a caller still holds.
    pool.CachedPar = nullptr;
    if (!par) return;
    {
        const TValueScope refilling(pool.Refilling, true);
        par->GetPlainText();
    }
    pool.CachedPar = par;
}

void ClearParTextCache() { PlainPool().CachedPar = nullptr; }

const TPar* CachedTextPar() { return PlainPool().CachedPar; }

}  // namespace vlx
