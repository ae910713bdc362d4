#pragma once
// TPar: one paragraph of a document. Its text is a byte buffer of items: a
// UTF-16 code unit other than 0 and 1 (two bytes, one position), or a 9-byte
// escape (graphics/format_attributes.h). Escapes of codes 0..22 set a
// character attribute from that point on; 23..27 are objects that take one
// position; 28 and 29 mark a field's start and end. Before the first escape
// the program's default character format is in force, so a paragraph's
// formatting is entirely its escapes.
//
// The last position is the end mark: a special character of kind 2, a
// section break, an end of cell or an end of row; only field markers and
// attribute escapes may follow it.
//
// Positions, not byte offsets, are what the rest of the program uses. Each
// walk over the text checks every item against the buffer: an escape cut off
// at the end, a stray code unit 0 or 1, or a handle whose object is gone
// raises EDamagedParagraph.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/position.h"
#include "foundation/exception.h"
#include "foundation/handles.h"
#include "foundation/list.h"
#include "foundation/memory.h"
#include "foundation/object.h"
#include "foundation/small_blocks.h"
#include "graphics/format_attributes.h"
#include "graphics/format_records.h"

namespace vlx {

class TAutoListPar;
class TDoc;
class TField;
class TLine;
class TSection;
class TShape;
class TStringList;
class TStyle;
class TWrapContext;

// The text of a paragraph does not follow the escape format, or names an
// object that no longer exists. Readers turn it into their own message.
class EDamagedParagraph final : public Exception {
public:
    EDamagedParagraph() : Exception("The paragraph text is damaged") {}
};

// Kinds of the special-character escape (low byte of a code-23 value).
enum TSpecialChar : uint8_t {
    kCharParEnd = 2,
    kCharColumnBreak = 6,
    kCharLineBreak = 7,
    kCharPageBreak = 8,
    kCharTab = 9,
    kCharNonBreakingSpace = 11,
    kCharNonBreakingHyphen = 12,
    kCharOptionalHyphen = 15,
    kCharNoteNumber = 16,
};

// What the plain-text view shows for the other objects.
inline constexpr char16_t kPlainSectionBreak = 3;
inline constexpr char16_t kPlainCellEnd = 4;
inline constexpr char16_t kPlainRowEnd = 5;
inline constexpr char16_t kPlainObject = 10;

enum TParFlags : uint16_t {
    kParLaidOut = 0x0001,  // Lines are valid
    kParRunsResolved = 0x0002,
    kParIsLabel = 0x0004,       // a TAutoListPar
    kParHasSymbols = 0x0008,    // symbol-charset font or SYMBOL field
    kParHasHardBreak = 0x0010,  // column, page or section break
    kParWordsCurrent = 0x0020,
    kParAdjoiningFieldFormat = 0x0040,  // a field boundary takes the format of the text beside it
    kParHasVerticalOffset = 0x0080,
    kParHasInlineObject = 0x0100,  // an in-line object that is not a horizontal rule
    kParHasFloatingShapes = 0x0200,
    kParFlowsAround = 0x0400,  // lines flow around exclusion areas
    kParHasHorizontalRule = 0x0800,
    kParHasFieldMarkers = 0x1000,
    kParHasDropCap = 0x2000,
};
// The flags that run resolution keeps; it recomputes the others.
inline constexpr uint16_t kParFlagsKeptByResolve = 0xC407;

// One misspelled word: a position and a length.
struct TMisspelling {
    int32_t Pos = 0;
    uint16_t Length = 0;
};

// The word index of the overused-words tool.
struct TParWords {
    TParWords();
    ~TParWords();
    // Words and phrases; object: the sentence number.
    std::unique_ptr<TStringList> Items;
    // A copy of Items sorted by text; object: the index in Items.
    std::unique_ptr<TStringList> Sorted;
    // One 15-byte entry per item of Items: stamp, start, end (32-bit each),
    // holds-a-number byte, phrase byte, 0.
    TMemory Entries;
};
inline constexpr int32_t kWordEntrySize = 15;

// What TPar::SaveLayout keeps.
struct TSavedParLayout {
    TSavedParLayout() = default;
    TSavedParLayout(const TSavedParLayout&) = delete;
    TSavedParLayout& operator=(const TSavedParLayout&) = delete;
    ~TSavedParLayout();

    TList* Lines = nullptr;
    std::unique_ptr<TMemory> Text;
    int32_t Length = 0;
    uint16_t Flags = 0;
};

// The device widths of a paragraph's positions at one zoom pair, which
// TLine::Measure fills line by line. Key: the view zoom in the low 16 bits
// and the layout zoom in the high 16 (0 while none is measured); Widths:
// one width in device pixels per position of the paragraph.
struct TDeviceWidths {
    uint32_t Key = 0;
    std::vector<uint16_t> Widths;

    bool Empty() const { return Key == 0 && Widths.empty(); }
    void Clear() {
        Key = 0;
        std::vector<uint16_t>().swap(Widths);
    }
};

// The spelling state of a paragraph, valid for one generation of the
// spelling module (paragraph_words.cpp): the range already checked and the
// misspelled words.
struct TParSpelling {
    int32_t Generation = 0;
    int32_t From = 0;
    int32_t To = 0;
    // Packed (top bit set): bits 28-29 the pair count, low 16 bits the first
    // pair (position * 64 + length); MisspellData the second (low) and third
    // (high) pair. Array form: the low 30 bits count the pairs in
    // TParExtras::MisspellArray. Bit 30 is a separate mark in both forms.
    uint32_t MisspellCount = 0;
    uint32_t MisspellData = 0;

    bool operator==(const TParSpelling&) const = default;
};

// What a paragraph keeps only when it needs it: the per-position arrays of
// layout and font fallback, the shapes anchored in it, a misspelling list
// too long for the packed form, further spelling data and the word index.
// Most paragraphs have none of these, so they share one record that is made
// on first use instead of taking room in every paragraph.
struct TParExtras {
    TDeviceWidths DeviceWidths;  // the screen widths of the positions; freed when the runs change
    TList AnchoredShapes;        // TShape objects anchored here; rebuilt by ResolveRuns
    std::vector<TMisspelling> MisspellArray;
    std::unique_ptr<TObject> SpellExtra;
    // Per-position fonts (TRegFont handles) after font fallback; empty when
    // every position is drawn in its run's font.
    std::vector<THandle> CharFonts;
    std::unique_ptr<TParWords> Words;

    bool Empty() const {
        return DeviceWidths.Empty() && AnchoredShapes.Count == 0 && MisspellArray.empty() && !SpellExtra &&
               CharFonts.empty() && !Words;
    }
};

// The paragraph's side record, made when the paragraph first has one of its
// parts: its list label, a spelling state or the extras. A paragraph that
// was never checked for spelling and is no list item has none.
struct TParSide {
    // Side records come and go with paragraphs: blocks without a heap header.
    static void* operator new(size_t n) { return AllocateSmallBlock(n); }
    static void operator delete(void* p, size_t n) { FreeSmallBlock(p, n); }

    std::unique_ptr<TAutoListPar> Label;
    std::unique_ptr<TParExtras> Extras;
    TParSpelling Spelling;

    bool Empty() const { return !Label && !Extras && Spelling == TParSpelling{}; }
};

// The paragraph's text buffer, held inside the paragraph: a block of its
// own would cost every paragraph one more allocation and a pointer. It is
// reached as `Text->` and `*Text`, like an owned buffer that is never null.
// A short text lies in room of the paragraph itself (TPar::InlineText).
class TParTextBuffer final {
public:
    TMemory* operator->() const { return &Buffer; }
    TMemory& operator*() const { return Buffer; }

private:
    // Mutable as a pointer's target is: a paragraph read as const may still
    // hand its buffer to code that changes it, as before.
    mutable TMemory Buffer;
};

class TPar : public TObject {
public:
    explicit TPar(TDoc* doc);
    ~TPar() override;
    // A document holds paragraphs by the million: they take blocks without
    // a heap header (foundation/small_blocks.h).
    static void* operator new(size_t n) { return AllocateSmallBlock(n); }
    static void operator delete(void* p, size_t n) { FreeSmallBlock(p, n); }

    // The room of a paragraph's own for a short text: an empty paragraph's
    // end mark and a few more units.
    static constexpr int32_t kInlineTextBytes = 14;

    TDoc* Doc = nullptr;
    TList* Lines = nullptr;  // TLine objects; none until first formatted
    TParTextBuffer Text;
    std::unique_ptr<TParSide> Side;  // none until a part of it is needed
    int32_t Length = 0;              // positions
    // The design's `Index` field, a cache that TDoc::IndexOfPar keeps: the
    // index when the document's shift log stood at IndexStamp.
    mutable int32_t CachedIndex = 0;
    mutable uint32_t IndexStamp = 0;
    // The space before and after the paragraph in twips as layout resolved
    // it (automatic spacing, contextual spacing and lists taken into
    // account); the first and last lines add them (ResolveLayoutSpacing).
    int16_t LayoutSpaceBefore = 0;
    int16_t LayoutSpaceAfter = 0;
    uint16_t Flags = 0;
    TParFormat Format;

    // A list paragraph's label paragraph; none for other paragraphs and for
    // labels (a label's link to its paragraph is TAutoListPar::Labelled).
    TAutoListPar* Label() const { return Side ? Side->Label.get() : nullptr; }
    void SetLabel(std::unique_ptr<TAutoListPar> label);
    // The spelling state for reading (an empty one when the paragraph has
    // none) and for changing (made when missing).
    const TParSpelling& Spelling() const { return Side ? Side->Spelling : NoSide().Spelling; }
    TParSpelling& EditSpelling() { return EditSide().Spelling; }
    // The extras for reading (an empty record when the paragraph has none),
    // where they exist, and for changing (made when missing).
    const TParExtras& Extra() const { return Side && Side->Extras ? *Side->Extras : NoExtras(); }
    TParExtras* ExtrasIfAny() const { return Side ? Side->Extras.get() : nullptr; }
    TParExtras& EditExtras();
    // Frees the extras, then the side record, once nothing is left in them.
    void DropEmptyExtras();
    // Gives back the room a finished text does not use: a text that fits
    // the paragraph's own room moves there, a longer one takes a block of
    // exactly its size.
    void CompactText();

    // ---- construction and text ----
    // Appends one escape; codes 23..27 take a position.
    void AppendCode(uint8_t code, int32_t value);
    // Appends text units; the code units 0 and 1, which cannot stand in the
    // text, are left out.
    void AppendText(std::u16string_view text);
    void AppendSpecialChar(TSpecialChar kind) { AppendCode(kEscSpecialChar, kind); }

    bool IsLabel() const { return (Flags & kParIsLabel) != 0; }
    // Index in the document's paragraph list; -1 when it is not there.
    int32_t Index() const;
    // The plain text: one UTF-16 unit per position and a terminating 0, in a
    // pooled buffer; give it back with ReleasePlainText (or use TPlainText).
    const char16_t* GetPlainText();
    char16_t CharAt(int32_t pos);
    char16_t LastChar() const;
    // The (skip + 1)th position from the end of the text's bytes [begin,
    // end); false when there are not that many.
    bool CharBefore(int32_t begin, int32_t end, int32_t skip, char16_t& c) const;
    // Byte offset of position pos (clamped to 0 .. Length - 1), behind the
    // escapes without a position that precede it.
    int32_t OffsetOfPos(int32_t pos) const;
    int32_t OffsetAfterPos(int32_t pos) const;
    TSection* SectionBreak() const;
    TStyle* Style() const;
    // The character format of the character before offset (at offset 0, of
    // the first character) as the escapes alone give it: the default format
    // with every attribute escape up to that character applied.
    void RawCharFormatAt(int32_t offset, TCharFormat& format) const;

    // ---- layout ----
    void ResolveRuns();
    void Reformat(bool resolve, int32_t width);
    // Works out LayoutSpaceBefore and LayoutSpaceAfter from the format and
    // the neighbouring paragraphs (paragraph_spacing.cpp).
    void ResolveLayoutSpacing();
    void FormatLines(int32_t fromLine, int32_t width, TWrapContext* wrap);
    TLine* AcquireLine();
    int32_t LineCount() const { return Lines ? Lines->Count : 0; }
    TLine* LineAt(int32_t i) const { return Lines->ItemAs<TLine>(i); }
    int32_t LineOfChar(int32_t pos, int32_t hintLine, bool preferEarlier) const;
    bool IsPlaced() const;
    int32_t LineStartX(int32_t pos) const;
    // Fills the tab manager's working table for this paragraph: its format's
    // tab table and right indent and its document's default tab stop (720
    // without a document).
    void PrepareTabs() const;
    bool OnlyBreaksBefore(int32_t pos) const;
    int32_t BorderSpaceBelow() const;
    bool HasHardBreak(bool countSectionBreak) const;
    bool HasNoteNumberChar() const;
    void SaveLayout(TSavedParLayout& saved);
    void RestoreLayout(TSavedParLayout& saved);
    // Numbers the note marks from line fromLine on while box layout places
    // the lines; true when a mark's text changed.
    bool NumberNoteMarks(int32_t fromLine, int32_t& footnoteCounter, int32_t& endnoteCounter);
    // In a note's text: copies the custom text of the note's mark into the
    // note numbers shown here; true when one changed.
    bool SyncNoteTextMark();

    // ---- fields and lists ----
    bool HasListLabel() const { return Label() != nullptr; }
    bool IsNumbered() const;
    void ListLabelText(std::u16string& text);
    // Positions of text drawn in a symbol font or inside a SYMBOL field; none
    // unless run resolution found such text. The caller owns the list.
    TList* SymbolPositions() const;
    // ch separates words at pos: a word delimiter, or an apostrophe in a
    // language where apostrophes split words.
    bool IsWordBreakAt(char16_t ch, int32_t pos) const;

    // ---- overused-words index ----
    // Builds Words unless it is current, then stamps every entry.
    void CollectWords(int32_t stamp);

    // ---- spelling state ----
    void ResetSpellStateIfStale();
    // The paragraph is to be checked again: its state is stale.
    void ForgetSpellCheck() {
        if (Side) Side->Spelling.Generation = 0;
    }
    void MarkSpellChecked(int32_t from, int32_t to);
    bool SpellCheckCovers(int32_t from, int32_t to) const;
    // Adds the (position, length) pair of a misspelled word, or with flag
    // set only the mark.
    void AddMisspelling(int32_t pos, int32_t length, bool flag);
    void AddMisspelling(const TDocSpan& word, bool flag) { AddMisspelling(word.Pos.Offset, word.Length, flag); }
    // The misspellings in either form and the bit-30 mark. A packed list is
    // unpacked into a scratch array that the next call reuses.
    std::span<const TMisspelling> GetMisspellings(bool* flag = nullptr) const;

protected:
    void FreeLines();

private:
    TParSide& EditSide();
    static const TParSide& NoSide();
    static const TParExtras& NoExtras();

    // Where Text holds a short text (kInlineTextBytes). Last, after the
    // packed format, so that the record ends without padding.
    uint8_t InlineText[kInlineTextBytes];
};

// The label of a list paragraph (number or bullet) or a line number: never
// in the paragraph list; the paragraph it labels owns it.
class TAutoListPar final : public TPar {
public:
    TAutoListPar(TDoc* doc, TPar* labelled);

    TPar* Labelled = nullptr;    // the paragraph it labels, which owns it
    int32_t LabelShift = 0;      // how far the label moves left (right-aligned or centred labels)
    int32_t BulletOffset = 0;    // vertical offset of a picture bullet
    uint8_t LabelAlignment = 0;  // 0 left, 1 centred, 2 right
    int32_t PictureScale = 100;  // percent at which a picture bullet is drawn
};

// The plain text of a paragraph for the life of the object.
class TPlainText {
public:
    explicit TPlainText(TPar& par) : Text(par.GetPlainText()) {}
    ~TPlainText();
    TPlainText(const TPlainText&) = delete;
    TPlainText& operator=(const TPlainText&) = delete;
    const char16_t* Text;
};

// Lowers the depth of the plain-text buffer pool by one.
void ReleasePlainText();
int32_t PlainTextDepth();
// The one cached plain text: CacheParText fills it unless it already holds
// that paragraph; ClearParTextCache forgets it (after an edit).
void CacheParText(TPar* par);
void ClearParTextCache();
const TPar* CachedTextPar();

// ---- walking the text ----

// Raises EDamagedParagraph; kept out of line so that the walks stay small.
[[noreturn]] void ThrowDamagedParagraph();

// The size of the item at byte offset at (2 or kEscapeSize), checked against
// the buffer. Inline: every walk over a paragraph's text steps with it.
inline int32_t ItemSizeAt(const TMemory& text, int32_t at) {
    if (at < 0 || at > text.Size - 2) ThrowDamagedParagraph();
    const uint16_t u = ReadUnit(text.Data + at);
    if (u > 1) [[likely]]
        return 2;
    // A 0 starts an escape, which must be whole and end in a 1; a 1 never
    // stands on its own.
    if (u == 1 || at > text.Size - kEscapeSize || ReadUnit(text.Data + at + 7) != 1) ThrowDamagedParagraph();
    return kEscapeSize;
}
// The first byte offset from at (stepping by code units) below end where
// something other than a plain code unit stands: an escape, a stray unit,
// or too few bytes left for a unit. The walks that look only at escapes
// step over the characters with it and read that item with ItemSizeAt.
inline int32_t SkipCharacters(const TMemory& text, int32_t at, int32_t end) {
    end = std::min(end, text.Size - 1);
    if (at < 0) return at;
    // Four units at a time while none of them is 0 or 1: with bit 0 of each
    // unit cleared, a unit of 0 or 1 is a zero lane.
    constexpr uint64_t kLanesOne = 0x0001000100010001ull;
    constexpr uint64_t kLanesTop = 0x8000800080008000ull;
    constexpr uint64_t kAboveOne = 0xFFFEFFFEFFFEFFFEull;
    while (at < end - 6) {
        uint64_t units;
        std::memcpy(&units, text.Data + at, 8);
        const uint64_t x = units & kAboveOne;
        if ((x - kLanesOne) & ~x & kLanesTop) break;
        at += 8;
    }
    while (at < end && ReadUnit(text.Data + at) > 1) at += 2;
    return at;
}
// The size of the item that ends at byte offset end, checked likewise.
int32_t ItemSizeBefore(const TMemory& text, int32_t end);
// The plain-text unit of a position-taking escape.
char16_t PlainUnitOf(uint8_t code, int32_t value);

// The position (in characters) of the escape with this code and value in the
// paragraph's text; -1 when the text has none.
int32_t EscapePosition(const TPar& par, uint8_t code, int32_t value);

}  // namespace vlx
