#pragma once
// Painting one laid-out line into a device context (the shared back buffer
// of a view, a printer DC, a preview bitmap or a PDF page): the paragraph's
// shading and borders, highlights, field shading and the selection, the
// text with every character effect, formatting marks, tab leaders,
// underlines, spelling squiggles, line numbers, list labels and in-line
// shapes.
//
// TLine::Paint makes one TLinePaintState on the stack for each call; the
// text painter (line_paint.cpp) and the decorations (line_decorations.cpp)
// share it. Box painting calls TLine::Paint once per pass for every visible
// line; previews call it with every pass at once.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/geometry.h"
#include "graphics/format_records.h"
#include "platform/gdi/gdi.h"

namespace vlx {

class TLine;
class TSharedFont;

// Passes of TLine::Paint.
enum TPaintPass : uint32_t {
    kPassBackground = 1,   // shading, highlight, field shading, selection, break marks, tab leaders, in-line shapes
    kPassText = 2,         // text and line numbers
    kPassDecorations = 4,  // underlines, strike-through, optional-hyphen marks, bar tabs, squiggles, borders
    kPassAll = 7,
};

// The view's option word: process-wide paint options.
extern uint32_t PaintOptions;
inline constexpr uint32_t kPaintSpecialSymbols = 0x40;  // formatting marks are shown

// Colours that painting uses for greyed text and marks, and for field
// shading.
inline constexpr COLORREF kGreyedColor = 0xC0C0C0;

// One drawn run of text, recorded while the text is painted and read by the
// underlines. An extra underline (the input-method composition) carries its
// own style, colour and added offset.
struct TPaintSegment {
    int32_t First = 0;     // first position, line-relative
    int32_t End = 0;       // end position, line-relative
    int32_t Baseline = 0;  // device y
    int16_t Ascent = 0;    // font ascent, device pixels
    int16_t Descent = 0;
    TCharFormat Format{};
    int32_t ExtraStyle = 0;
    int32_t ExtraColor = 0;
    int32_t ExtraOffset = 0;
};

// The state of one TLine::Paint call.
struct TLinePaintState {
    TLine* Line = nullptr;
    HDC DC = nullptr;
    int32_t X = 0;  // device x of the line's box
    uint32_t Passes = 0;
    int32_t Y = 0;  // device y of the line's top
    int32_t DeviceHeight = 0;
    // The box's left inset in device pixels: the device x of a position is
    // X + LeftInset + TLine::DeviceX.
    int32_t LeftInset = 0;

    // The run being collected and where the walk stands.
    int32_t RunFirst = 0;
    int32_t RunCount = 0;
    int32_t Position = 0;
    int32_t Drawn = 0;

    std::vector<TPaintSegment>* Segments = nullptr;  // scratch kept by the painter
    bool Greyed = false;
    bool UseMarksColor = false;  // marks take the palette's special-symbol colour
    COLORREF MarksColor = 0;
    // The background behind the text: the paragraph's shading, else the
    // cell's; kAutoColor when there is none or the line is greyed.
    COLORREF Background = COLORREF(kAutoColor);
    // The character format in effect and the font selected for painting.
    TCharFormat Format{};
    TSharedFont* Font = nullptr;
    // The font kept while a SYMBOL field's font is in force (0: none).
    int32_t SavedSymbolFont = 0;
    bool SymbolFontPending = false;
    // The line's plain text with the marks in place of special characters
    // (scratch kept by the painter).
    std::u16string* Text = nullptr;

    // The paragraph band, computed once per call.
    TRect Band;
    bool BandValid = false;

    // Device x of boundary n of the line.
    int32_t PositionX(int32_t n) const;
    // The colour of formatting marks: the palette's special-symbol colour
    // when the painter chose it, else the text's colour in the current
    // format.
    COLORREF MarksColour() const;
};

class TField;

// Draws text at (x, top) in color with the given advances (null: the
// font's own), optionally clipped. Only inside TLine::Paint, which makes
// text transparent and aligned at its top left and puts the DC's text
// colour back at the end.
void DrawLineText(HDC dc, int32_t x, int32_t top, std::u16string_view text, const INT* advances, COLORREF color,
                  UINT options = 0, const RECT* clip = nullptr);

// ---- formatting marks and special positions (line_marks.cpp) ----
// The text painter calls these as its walk meets the position; each draws
// only in the passes and modes where its mark shows.
// The keep/page-break/no-line-numbers square left of a paragraph's first line.
void PaintParFormatMarker(TLinePaintState& state);
// The plus/minus box of a collapsible heading.
void PaintCollapseMarker(TLinePaintState& state);
// Section (kind 3), column (6) and page (8) breaks: label and dotted lines.
void PaintBreakMark(TLinePaintState& state, int32_t position, int32_t kind);
// The bent arrow of a line break.
void PaintLineBreakMark(TLinePaintState& state, int32_t position);
// A tab's leader and, with marks shown, its arrow; value is the tab's
// escape value, which holds the resolved alignment and leader.
void PaintTab(TLinePaintState& state, int32_t position, int32_t value);
// The mark of an optional hyphen that has no width.
void PaintOptionalHyphenMark(TLinePaintState& state, int32_t position);
// A note reference number: the focus frame (pass 1) and its characters (pass 2).
void PaintNoteNumber(TLinePaintState& state, int32_t position, TField* note);
// The marker at a field's start or end: field brackets, bookmark brackets
// and bars.
void PaintFieldMarker(TLinePaintState& state, int32_t position, TField& field, bool atStart);

}  // namespace vlx
