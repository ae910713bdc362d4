#pragma once
// TSection: the page settings, columns, header and footer texts, page
// numbering and note settings of a stretch of the main text. A section-break
// escape (code 24) carries the handle of the section that the break ends;
// the last section has no break and ends with the main text. The document
// keeps its sections in text order (TDoc::Sections) and finds the section of
// a paragraph through its section index (TDoc::SectionOfPar).

#include <cstdint>

#include "foundation/exception.h"
#include "foundation/handles.h"
#include "foundation/object.h"

namespace vlx {

class TDoc;
class TField;
struct TDocRange;

// A section record that cannot be used (a column count outside the block,
// a column index outside the count).
class ESectionError final : public Exception {
public:
    using Exception::Exception;
};

// Placement and numbering of footnotes or endnotes.
struct TNoteSettings {
    int32_t Position = 0;      // endnotes: 3 at the end of the document
    int32_t NumberFormat = 0;  // a FormatNumberInStyle style: 0 decimal, 2 lower roman, ...
    int32_t Start = 1;
    uint8_t Restart = 0;

    bool operator==(const TNoteSettings&) const = default;
};

// ---- the page parameter record ----
// 28 signed 32-bit values (112 bytes where a record carries it); the
// values named here have a fixed meaning, the others belong to the page
// setup, the readers and writers and layout. Value 2's first byte and the
// four bytes of value 10 are byte-sized fields.

inline constexpr int32_t kPageParamCount = 28;
enum TPageParam : int32_t {
    kPageWidth = 0,  // twips
    kPageHeight = 1,
    kMarginLeft = 4,
    kMarginRight = 5,
    kMarginTop = 6,
    kMarginBottom = 7,
    kHeaderDistance = 8,  // from the page top
    kFooterDistance = 9,  // from the page bottom
    kTextWidth = 23,      // page width less the margins
    // Line numbering: step (0 none), distance from the text (twips), first
    // number, restart (0 each page, 1 each section, 2 continuous).
    kLineNumberStep = 24,
    kLineNumberDistance = 25,
    kLineNumberStart = 26,
    kLineNumberRestart = 27,
    kPageFlag26 = 26,  // 1 by default: the first line number
};
// The byte-sized fields of the record, by byte offset.
enum TPageParamByte : int32_t {
    kPageOrientationByte = 8,  // 0 portrait, 1 landscape
    kMirrorMarginsByte = 40,
    kOddEvenHeadersByte = 41,    // different headers on left and right pages
    kTitlePageByte = 42,         // a different first page
    kSuppressEndnotesByte = 43,  // endnotes are not placed at the end of this section
};

struct TPageParams {
    int32_t Values[kPageParamCount];

    int32_t& operator[](int32_t n) { return Values[n]; }
    int32_t operator[](int32_t n) const { return Values[n]; }
    // A byte-sized field by its byte offset in the record.
    uint8_t ByteAt(int32_t offset) const;
    void SetByteAt(int32_t offset, uint8_t value);
};
static_assert(sizeof(TPageParams) == 112);

// Page limits of ClampPageParams, in twips.
inline constexpr int32_t kMinPageSize = 1440;
inline constexpr int32_t kMaxPageSize = 31680;
inline constexpr int32_t kMinTextExtent = 180;

// US Letter with one-inch margins, headers and footers half an inch from
// the edges.
void DefaultPageParams(TPageParams& params);
// The change-only-these-values record: every value undefined (0x80000000)
// and the byte fields at bytes 8 and 40..43 the byte undefined value 0x80.
void ClearPageParams(TPageParams& params);
// Limits width and height to 1440..31680, then the margins so that at least
// 180 twips of text remain each way, and the header and footer distances to
// 40 % of the height.
void ClampPageParams(TPageParams& params);

// ---- the section format block ----

inline constexpr int32_t kMaxColumns = 64;
// In a section format request: keep the section's own value (column
// count: its whole block), and keep the section's own break kind.
inline constexpr int32_t kKeepSectionValue = INT32_MIN;
inline constexpr int32_t kKeepBreakKind = 255;

// One entry of the column table (unequal columns). The last two values are
// filled by GetColumnBounds on output: the ruler's left and right bounds.
struct TColumnEntry {
    int32_t Position = 0;
    int32_t Width = 0;
    int32_t GapAfter = 0;
    int32_t RulerLeft = 0;
    int32_t RulerRight = 0;
};

// Break kinds.
inline constexpr int32_t kBreakContinuous = 0;  // on the same page
inline constexpr int32_t kBreakNewPage = 1;     // any other value starts a new page too

struct TSectionFormat {
    int32_t BreakKind = kBreakNewPage;  // the low byte counts
    int32_t ColumnCount = 1;            // 1 .. 64
    int32_t EqualColumns = 1;           // nonzero: all columns have the same width
    int32_t ColumnGap = 720;            // twips between equal columns
    int32_t ColumnLine = 0;             // 1: a line between columns
    TColumnEntry Columns[kMaxColumns];  // used when the columns are not equal

    uint8_t BreakByte() const { return uint8_t(BreakKind & 0xFF); }
    bool StartsPage() const { return BreakByte() != kBreakContinuous; }
};
static_assert(sizeof(TSectionFormat) == 1300);

// Raises ESectionError when the block cannot be laid out: a column count
// outside 1..64, or a negative gap or column width. Readers call it on what
// they read.
void ValidateSectionFormat(const TSectionFormat& format);

// Where a column lies: relative to the text area, with the bounds the
// ruler shows.
struct TColumnBounds {
    int32_t X = 0;
    int32_t Width = 0;
    int32_t GapAfter = 0;
    int32_t RulerLeft = 0;
    int32_t RulerRight = 0;
};

// The bounds of column `column` with the text width of the page parameters;
// returns count - 1 for the last column, else half of the column's gap.
// Raises ESectionError for a column count outside 1..64 or a column outside
// the count.
int32_t GetColumnBounds(const TSectionFormat& format, const TPageParams& params, int32_t column, TColumnBounds& bounds);

// Fills the column table with the equal-width layout of the block's column
// count on that page (the widths and gaps that equal columns take), so that
// the columns keep their places when they become custom ones. Raises
// ESectionError for a column count outside 1..64.
void FillEqualColumns(TSectionFormat& format, const TPageParams& params);

// Page geometry of a section in one kind of unit (layout units or device
// pixels), derived from its page parameters by TDoc::UpdateUnits.
struct TPageMetrics {
    int32_t PageWidth = 0;
    int32_t PageHeight = 0;
    int32_t MarginLeft = 0;
    int32_t MarginRight = 0;
    int32_t MarginTop = 0;
    int32_t MarginBottom = 0;
    int32_t HeaderDistance = 0;
    int32_t FooterDistance = 0;
    int32_t PrintableWidth = 0;
    int32_t PrintableHeight = 0;
};

// ---- the section ----

// Header and footer slots: 0, 1 and 4 headers, 2, 3 and 5 footers; 1 and
// 3 serve odd pages, 0 and 2 even pages, 4 and 5 first pages.
inline constexpr int32_t kHeaderFooterSlots = 6;
enum THeaderFooterSlot : int32_t {
    kHeaderEven = 0,
    kHeaderOdd = 1,
    kFooterEven = 2,
    kFooterOdd = 3,
    kHeaderFirst = 4,
    kFooterFirst = 5,
};
inline bool IsHeaderSlot(int32_t slot) { return slot == kHeaderEven || slot == kHeaderOdd || slot == kHeaderFirst; }

class TSection final : public TObject {
public:
    // Stores the document; Counter := 1; everything else stays 0 until
    // SetDefaults or AssignFormat.
    explicit TSection(TDoc* doc);
    ~TSection() override;

    THandle Handle = kNoHandle;
    TDoc* Doc = nullptr;
    int32_t Number = 0;  // index in text order, set by the section index
    int32_t FirstPar = 0;
    int32_t LastPar = 0;
    TPageParams PageParams{};
    // Text blocks (header/footer fields) of the slots, none when absent.
    // Not owned: the fields belong to the document.
    TField* HeaderFooter[kHeaderFooterSlots] = {};
    uint8_t PageNumberFormat = 0;  // FormatNumberInStyle style
    int32_t PageNumberStart = 0;   // -1: continue from the previous section
    TNoteSettings FootnoteSettings{0, 0, 0, 0};
    TNoteSettings EndnoteSettings{0, 0, 0, 0};
    int32_t Counter = 1;
    uint8_t FullySaved = 0;  // content read from a file held this section's end (its settings belong to it)
    int32_t FirstPage = 0;   // laid-out pages that hold the section's text
    int32_t LastPage = 0;
    TSectionFormat Format;
    // Derived by TDoc::UpdateUnits.
    TPageMetrics LayoutMetrics;
    TPageMetrics DeviceMetrics;

    // The default block, DefaultPageParams, decimal page numbers continuing
    // from the previous section, footnotes at position 1 in decimal from 1,
    // endnotes at the end of the document in lower roman from 1.
    void SetDefaults();
    // Copies format block, page parameters, page numbering and note
    // settings (not the header/footer texts).
    void AssignFormat(const TSection& other);
    // Stores page parameters clamped to the page limits.
    void SetPageParams(const TPageParams& params);
    // GetColumnBounds with this section's block and the page parameters of
    // the section that begins its page.
    int32_t ColumnBounds(int32_t column, TColumnBounds& bounds) const;
    // The section ends before the range's end: its last paragraph lies
    // before it, or the range ends at the very end of the section.
    bool EndsBefore(const TDocRange& range) const;
};

}  // namespace vlx
