#pragma once
// TLine: one laid-out line of a paragraph: which characters it holds, where
// each character starts, how tall it is and where it sits in its layout box.
// TPar::FormatLines cuts a paragraph into lines with TLine::Fill and
// TLine::Align; box layout places them; the painter draws them; the caret,
// selection and hit testing read their character positions.
//
// Lines are filled in layout units (document/layout/doc_units.h), with fonts
// sixteen times their screen size, so line breaks never change with the
// zoom. For the screen each line is measured again with the zoomed fonts
// (Measure) and the whole-pixel widths are nudged so that every character's
// device position stays within about a pixel of its layout position.
//
// Lines come from and go back to a per-thread pool and are never freed while
// the program runs.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/small_blocks.h"
#include "graphics/format_records.h"
#include "platform/types.h"

namespace vlx {

class TBox;
class TDoc;
struct TDocRange;
struct TLinePaintState;
class TField;
class TList;
class TPar;
class TCompoundFragment;

enum TLineFlags : uint32_t {
    kLineHyphenated = 0x1,  // ends at a hyphenation point; a hyphen is drawn at its end
    kLinePainting = 0x2,
    kLineFitsPage = 0x4,        // holds a shape scaled to fit the page
    kLineHorizontalRule = 0x8,  // holds a horizontal-line shape
    kLineShadedFields = 0x10,   // set when the line is made
    kLineSectionBreak = 0x20,
    kLineHighlight = 0x40,  // holds text with a highlight colour
    kLineWrapSegment = 0x80,
    kLineRowStart = 0x100,
    kLineFirstWrappedRow = 0x200,
    kLineLastWrappedRow = 0x400,
    kLineMovedDown = 0x800,
    kLineBeforeSectionMark = 0x1000,  // a lone section-break paragraph stands at its end
    kLineLoneSectionBreak = 0x2000,   // a lone section-break paragraph beside the line above
    kLinePageBreakInside = 0x4000,
    kLineMeasured = 0x8000,  // device widths are those of the current zoom
    kLineDropCap = 0x10000,
    kLineCut = 0x20000,  // ends where a range ended inside the paragraph, not where the text broke
};

// Pages that an edit dropped and that are not given back to the pool yet
// (TDoc::RetirePages), in the documents laid out on this thread (their
// boxes and lines come from its pools); while there are none, a line's box
// reads without a check.
extern constinit thread_local int32_t RetiredPageCount;
// The box belongs to a page that an edit dropped.
bool InRetiredPage(const TBox* box);

// The layout box holding a line. A dropped page keeps its boxes, with the
// lines in them, until it is given back bit by bit as new pages are built:
// meanwhile a line left in one of its boxes reads as placed nowhere.
class TLineBox {
public:
    TLineBox() = default;
    TLineBox(TBox* box) : Held(box) {}  // NOLINT(google-explicit-constructor)
    TLineBox(std::nullptr_t) {}         // NOLINT(google-explicit-constructor)
    operator TBox*() const {            // NOLINT(google-explicit-constructor)
        return Held && RetiredPageCount > 0 && InRetiredPage(Held) ? nullptr : Held;
    }
    // The box as stored, on a dropped page or not: for taking the line out
    // of it.
    TBox* Stored() const { return Held; }

private:
    TBox* Held = nullptr;
};

// The width of a line break's mark in pixels at 96 dpi: layout gives the
// break this width and the painter draws its arrow there.
inline constexpr int32_t kLineBreakMarkPixels = 11;

// The wrap state of a paragraph whose lines flow around exclusion areas
// (floating shapes); every value in twips. Box layout supplies the
// exclusions; TPar::FormatLines builds the rows.
class TWrapContext final {
public:
    std::vector<TRect> Exclusions;
    int32_t Y = 0;                // top of the current row
    std::vector<TRect> Segments;  // the segment rectangles of the current row
    int32_t X = 0;                // where the next segment starts
    int32_t RightLimit = 0;
    int32_t RowHeight = 0;  // height of the current row so far
    int32_t MinSegmentWidth = 1;
};

// A highlighted segment that the first painting pass records.
struct TLineMark {
    int32_t First = 0;
    int32_t End = 0;
    int32_t Color = 0;
};

// The x of a line's boundaries (TLine::Positions): up to four, those of a
// line of up to three positions (an empty paragraph's mark, a character or
// two with a cell mark in a narrow cell), inside the object, where they
// cost a line nothing (its size class has the room); more in a block of
// their own, which keeps its capacity in front of the values. The object
// is on the heap exactly while it holds more than four, so it needs no
// capacity field, and it is aligned like its 32-bit values: a line packs
// it with no padding. Growing keeps what is there and clears the new ones;
// shrinking keeps the block unless the rest fits inside.
class TLinePositions {
public:
    TLinePositions() = default;
    ~TLinePositions() {
        if (OnHeap()) FreeBlock(Heap());
    }
    TLinePositions(const TLinePositions&) = delete;
    TLinePositions& operator=(const TLinePositions&) = delete;

    size_t size() const { return Size; }
    bool empty() const { return Size == 0; }
    int32_t* data() { return OnHeap() ? Heap() : Inline; }
    const int32_t* data() const { return OnHeap() ? Heap() : Inline; }
    int32_t& operator[](size_t i) { return data()[i]; }
    const int32_t& operator[](size_t i) const { return data()[i]; }
    int32_t* begin() { return data(); }
    int32_t* end() { return data() + Size; }
    const int32_t* begin() const { return data(); }
    const int32_t* end() const { return data() + Size; }
    int32_t& front() { return data()[0]; }
    int32_t& back() { return data()[Size - 1]; }
    const int32_t& front() const { return data()[0]; }
    const int32_t& back() const { return data()[Size - 1]; }

    void resize(size_t n);
    void assign(size_t n, int32_t value) {
        resize(0);
        resize(n);
        std::fill(begin(), end(), value);
    }
    void swap(TLinePositions& other);
    // Frees the block, leaving no positions.
    void reset();
    // The positions the storage holds without growing.
    uint32_t capacity() const { return OnHeap() ? BlockCapacity(Heap()) : kInline; }

    // Blocks of positions: the values, with the capacity in the slot in
    // front of them.
    static int32_t* NewBlock(uint32_t capacity);
    static void FreeBlock(int32_t* block) { delete[](block - 1); }
    static uint32_t BlockCapacity(const int32_t* block) { return uint32_t(block[-1]); }

private:
    static constexpr uint32_t kInline = 4;
    bool OnHeap() const { return Size > kInline; }
    // The block's address lies in the first bytes of Inline while on the heap.
    int32_t* Heap() const {
        int32_t* block;
        std::memcpy(&block, Inline, sizeof block);
        return block;
    }
    void SetHeap(int32_t* block) { std::memcpy(Inline, &block, sizeof block); }

    int32_t Inline[kInline] = {};
    uint32_t Size = 0;
};
static_assert(alignof(TLinePositions) == alignof(int32_t));

// What few lines hold: the segments a paint records between its passes and
// the last note reference marks the line holds. A side record made on first
// use, so that the many lines without them stay small.
struct TLineExtras {
    std::vector<TLineMark> Marks;
    TField* LastFootnoteMark = nullptr;
    TField* LastEndnoteMark = nullptr;
};

class TLine final {
public:
    TLine() = default;
    TLine(const TLine&) = delete;
    TLine& operator=(const TLine&) = delete;
    // One line per paragraph at least: blocks without a heap header
    // (foundation/small_blocks.h).
    static void* operator new(size_t n) { return AllocateSmallBlock(n); }
    static void operator delete(void* p, size_t n) { FreeSmallBlock(p, n); }

    TPar* Par = nullptr;
    TLineBox Box;       // the layout box holding the line, or none
    int32_t X = 0;      // x of the first character in document pixels, set by Measure
    int32_t Right = 0;  // right limit in twips, from the box's left edge
    // The character format at the line's first character, as the offset
    // FindOrAddCharFormat returned. 32 bits: the shared table outgrows 16.
    int32_t StartFormat = 0;
    // Heights in layout units; 32 bits, as a large font at a high
    // resolution passes 16.
    int32_t Ascent = 0;
    int32_t TextAscent = 0;  // of the fonts alone; proportional spacing uses it
    int32_t Descent = 0;
    int32_t StreamOffset = 0;  // byte offset of the first item in the paragraph's text
    int32_t StreamLength = 0;  // bytes consumed
    int32_t Height = 0;        // twips, with line, paragraph and border spacing
    int32_t Top = 0;           // y in the box, twips
    int32_t First = 0;         // position of the first character
    int32_t Count = 0;         // positions in the line
    int32_t Index = 0;         // in the paragraph's line list
    int32_t BoxIndex = 0;      // in the box's line list
    uint32_t Flags = 0;
    int32_t Row = 0;  // the segments of one wrapped row share it
    int32_t LineNumber = 0;
    // Positions[0] is the x of the line start, Positions[k] the x after k
    // positions: layout units, or device pixels while measuring. The
    // capacity stays with the line in the pool.
    TLinePositions Positions;
    std::unique_ptr<TLineExtras> Extras;  // none until a part of it is needed

    // ---- the side record ----
    // The last footnote and endnote reference marks whose field ends in the
    // line; none when it holds none.
    TField* LastFootnoteMark() const { return Extras ? Extras->LastFootnoteMark : nullptr; }
    TField* LastEndnoteMark() const { return Extras ? Extras->LastEndnoteMark : nullptr; }
    void SetNoteMarks(TField* footnote, TField* endnote) {
        if (!Extras && !footnote && !endnote) return;
        EditExtras().LastFootnoteMark = footnote;
        Extras->LastEndnoteMark = endnote;
        DropEmptyExtras();
    }
    // The segments recorded by the paint under way.
    std::span<const TLineMark> Marks() const {
        return Extras ? std::span<const TLineMark>(Extras->Marks) : std::span<const TLineMark>();
    }
    void AddMark(const TLineMark& mark) { EditExtras().Marks.push_back(mark); }
    void ClearMarks() {
        if (!Extras) return;
        std::vector<TLineMark>().swap(Extras->Marks);
        DropEmptyExtras();
    }

    // ---- filling (line_fill.cpp) ----
    // Fills the line from the cursor (bytes left, pointer into the
    // paragraph's text) and advances it by the bytes consumed.
    void Fill(int32_t& bytesLeft, const uint8_t*& cursor, const char16_t* plainText, TWrapContext* wrap);
    // Alignment, justification and height; after each Fill.
    void Align(const char16_t* plainText);

    // ---- flowing around exclusions (line_wrap.cpp) ----
    // Whether a position ending at layout x (none: the row's end) with these
    // heights still fits the wrap context's current row; grows the row's
    // segments when it does.
    bool FitsBand(TWrapContext& wrap, std::optional<int32_t> x, int32_t ascent, int32_t descent, int32_t textAscent);

    // ---- measuring and geometry (line_measure.cpp) ----
    // The device widths of the positions at the current zoom.
    void Measure();
    // Document x of the boundary before position n.
    int32_t CharX(int32_t n);
    // Device x of boundary n straight from layout units.
    int32_t DeviceX(int32_t n) const;
    // The position whose boundary is nearest to document x.
    int32_t CharAtX(int32_t x);
    // First and end position inside the x range [a, b] of a column
    // selection, in the units of CharX; an empty range gives [0, 0).
    void ColumnSpan(int32_t a, int32_t b, int32_t& first, int32_t& end);
    int32_t DeviceHeight() const;
    int32_t BorderSpacing() const;

    // ---- painting (line_paint.cpp, line_decorations.cpp) ----
    // Draws the line into dc for the passes (TPaintPass): x is the device x
    // of the line's box, y the device y of the line's top.
    void Paint(HDC dc, int32_t x, uint32_t passes, int32_t y);
    // The baseline's distance below the line's top in device pixels, with
    // or without the current format's vertical offset.
    int32_t BaselineY(const TLinePaintState& state, bool withOffset) const;
    // Device y of the top of the text in the current format.
    int32_t TextTop(const TLinePaintState& state) const;
    // The colour of the text in the current format at the current position.
    COLORREF TextColour(const TLinePaintState& state) const;
    // Draws the collected run and records its segment.
    void FlushRun(TLinePaintState& state);
    // The decorations.
    const TRect& ParagraphBand(TLinePaintState& state);
    void PaintShading(TLinePaintState& state);
    void PaintBarTabs(TLinePaintState& state);
    void DrawUnderlines(TLinePaintState& state);
    void PaintSquiggles(TLinePaintState& state);
    void PaintSquiggle(TLinePaintState& state, int32_t first, int32_t end);
    void PaintBorders(TLinePaintState& state);

    // ---- questions ----
    // The last position is a column, line or page break, or the one before
    // it is a page break.
    bool EndsWithBreak() const;
    bool EndsWithPageBreak() const;
    // The (skip + 1)th position from the line's end, read from the line's
    // own bytes of the paragraph's text: a paragraph of thousands of lines
    // does not count its positions from its start for each line.
    char16_t CharFromEnd(int32_t skip) const;
    bool IsBreakOnly() const;
    bool CarriesListLabel() const;
    // The zoomed device width of the list number or bullet the line
    // carries; 0 when it carries none.
    int32_t ListLabelDeviceWidth() const;
    void Range(TDocRange& range) const;
    TLine* FirstOfRow() const;
    TLine* LastOfRow() const;
    // Adds to the fragment the ranges of the note reference marks of one
    // kind whose end lies in the line.
    void NoteMarks(bool endnotes, TCompoundFragment& fragment) const;

    // Detaches the line from its box and gives it back to the pool.
    void Release();

    // ---- helpers of alignment, measuring and wrapping ----
    // The height in twips that a line with these heights takes: line
    // spacing and border spacing, and on the paragraph's last line the
    // bottom border and, with spaceAfter, the space after the paragraph.
    int32_t HeightFor(int32_t ascent, int32_t descent, int32_t textAscent, bool lastLine, bool spaceAfter) const;
    // The line holds the paragraph's end mark.
    bool IsLastOfPar() const;
    // Count kept inside the positions block and the paragraph.
    int32_t CheckedCount() const;

private:
    TLineExtras& EditExtras() {
        if (!Extras) Extras = std::make_unique<TLineExtras>();
        return *Extras;
    }
    void DropEmptyExtras() {
        if (Extras && Extras->Marks.empty() && !Extras->LastFootnoteMark && !Extras->LastEndnoteMark) Extras.reset();
    }
};

// A line's place while pagination is retried.
struct TPaginatedLineInfo {
    explicit TPaginatedLineInfo(const TLine& line);
    void Restore(TLine& line) const;

    TLineBox Box;
    int32_t Top = 0;
    int32_t BoxIndex = 0;
    uint32_t Flags = 0;
    int32_t Height = 0;
    int32_t LineNumber = 0;
};

// The document's view zoom and layout zoom in percent; 100 without a
// document or while the zoom is unset.
int32_t ViewZoomOf(const TDoc* doc);
int32_t LayoutZoomOf(const TDoc* doc);

// The character format in effect while lines are filled, with its size and
// kerning threshold in layout units (zoomed units while measuring).
TCharFormat& LayoutCharFormat();
// Makes format the one in effect for filling par's lines from here:
// converts its size and kerning threshold, prepares the paragraph's tab
// stops and selects the measuring font.
void PrepareLineFormat(TPar& par, const TCharFormat& format);

// UTF-16 units before the first zero unit (the start of an escape).
int32_t TextRunLength(const uint8_t* bytes, int32_t lengthInBytes);

// The rounding spread of measuring. layout holds a line's boundaries in
// layout units (Positions); widths holds, on entry, the measured device
// width of each position at zoom percent and, on return, the nudged widths
// whose running sum from the device x of the line start stays near the
// device x of every boundary. chars are the positions' plain-text units.
// Loose text (left-aligned or centred) tolerates twice the drift; in
// justified text spaces (and, with the option, nonbreaking spaces) and tabs
// take their layout width directly.
struct TSpreadRules {
    int32_t Zoom = 100;
    bool Loose = false;
    bool Justified = false;
    bool JustifyNonbreaking = false;
};
void SpreadDeviceWidths(std::span<const int32_t> layout, std::span<int32_t> widths, std::u16string_view chars,
                        const TSpreadRules& rules);

// A line from the pool (fields as they were) or none.
TLine* TakePooledLine();
void RecycleLine(TLine* line);
// Gives every line of the list back and empties it.
void RecycleLines(TList& lines);

}  // namespace vlx
