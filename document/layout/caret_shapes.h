#pragma once
// Two small drawing services of the view and the page dialogs.
//
// DrawTextCursor works out the text cursor for the current font: a bar of
// the configured width and colour, slanted for italic text when the option
// asks for it, with a round or drop-shaped marker at its top and bottom when
// the marker shows; for the active document's caret it also draws that
// shape into the shared caret bitmap, which the document window turns into
// its caret. The window combines the bitmap with its pixels by inversion, so
// the bitmap holds black where nothing shows, white for a plainly inverting
// caret, and every other colour inverted (so that it shows in its own colour
// on white paper).
//
// PaintPageLayoutThumbnail draws a miniature page, or a pair of facing
// pages, with its margins, text lines, columns and page-number mark, or an
// envelope with its address blocks and stamp, for the page setup, columns,
// page number and envelope dialogs and the column presets of the toolbar.
//
// FitColumnWidths makes unequal columns fill the text width.

#include <cstdint>

#include "foundation/geometry.h"
#include "graphics/format_records.h"
#include "platform/gdi/gdi.h"

namespace vlx {

class TCanvas;
class TDoc;
struct TPageParams;
struct TSectionFormat;

// ---- the caret

// Flags of the caret options ("CaretFlags" byte 0).
inline constexpr uint8_t kCaretMarkerAlways = 1;          // the marker always shows
inline constexpr uint8_t kCaretMarkerOnRequest = 2;       // it shows while typing goes into several selections
inline constexpr uint8_t kCaretMarkerRound = 4;           // round instead of drop-shaped
inline constexpr int32_t kMaxCaretOptionWidth = 20;       // widths the options offer, pixels
inline constexpr int32_t kMaxCaretMarkerSize = 9;         // marker sizes the options offer
inline constexpr int32_t kMaxCaretHeight = 4096;          // the tallest caret drawn, pixels
inline constexpr int32_t kRequestedMarkerDesignSize = 9;  // the marker's side when shown on request, at 96 dpi

// The caret options: the standard caret, the overwrite caret and the
// marker.
struct TCaretShapeOptions {
    int32_t Width = 0;  // pixels; 0 the system caret width
    COLORREF Color = 0;
    int32_t OverwriteWidth = 0;  // pixels; 0 the standard caret's width
    COLORREF OverwriteColor = 0x0000FF;
    int32_t MarkerSize = 1;  // 0..9: the marker's side is 2 x size + 5 pixels at 96 dpi
    COLORREF MarkerColor = 0x00FF00;
    uint8_t Flags = kCaretMarkerOnRequest;
};
// The caret options of the edit settings: "CaretFlags" (the flag byte and
// the style bytes of the normal caret, the overwrite caret and the marker),
// "CaretCol", "CaretOvrCol" and "CaretIndCol".
TCaretShapeOptions CaretShapeOptionsFromSettings();

// Set while something outside a document asks for the marker (the caret
// options dialog's preview); markers on request then show everywhere.
extern bool CaretMarkerRequested;

// Flags of DrawTextCursor.
inline constexpr uint32_t kCursorDraw = 1;       // draw into the shared caret bitmap (the active document's caret)
inline constexpr uint32_t kCursorOverwrite = 2;  // the overwrite caret

// The caret's shape: the bitmap's size, and where the bar stands in it
// (x of the bar where it meets the baseline, y of its top, which is the
// marker's height less one above the bitmap's top).
struct TCaretShape {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
};

// The caret for the font manager's current font (its line height, x 100 /
// 80 when the format has small capitals) with the options; doc, when given,
// asks for the marker while typing goes into several selections.
void DrawTextCursor(const TDoc* doc, const TCaretShapeOptions& options, const TCharFormat& format, uint32_t flags,
                    TCaretShape& shape);

// The shared caret bitmap: a 32-bit top-down DIB, as the last drawing
// DrawTextCursor left it (empty before the first).
struct TCaretBitmap {
    HBITMAP Handle = nullptr;
    uint32_t* Bits = nullptr;  // 0x00RRGGBB, row 0 the top row
    int32_t Width = 0;
    int32_t Height = 0;
    // The pixel at (x, y); 0 outside the bitmap.
    uint32_t PixelAt(int32_t x, int32_t y) const;
};
const TCaretBitmap& CaretBitmap();

// ---- page thumbnails

// Where the page number stands (the page number dialog).
struct TPageNumberPlace {
    uint8_t Vertical = 0;   // 0 at the top of the page, otherwise at the bottom
    uint8_t Alignment = 0;  // 0 left, 1 centre, 2 right, 3 inside, 4 outside
};

// Flags of PaintPageLayoutThumbnail.
inline constexpr uint32_t kThumbnailFrame = 1;     // a frame just outside each page
inline constexpr uint32_t kThumbnailEnvelope = 2;  // an envelope (EnvelopeOptions) instead of a page

// Draws the page (two facing pages with mirror margins, unless columns are
// passed) scaled into rect of the canvas on the canvas's brush. Area layout
// splits the text into bands: 1 a header band and the body, 2 to 4 header,
// body and footer bands, any other value the body alone. Nothing but the
// brush is drawn when the paper size, a margin or the facing-pages byte is
// undefined, or when the rectangle is too small to hold the page.
void PaintPageLayoutThumbnail(TCanvas& canvas, const TRect& rect, const TPageParams& page,
                              const TSectionFormat* columns, const TPageNumberPlace* pageNumber, int32_t areaLayout,
                              uint32_t flags);

// Unequal columns whose widths and the spaces between them do not add up to
// the page's text width get every width scaled by (text width - spaces) /
// sum of widths. Equal columns, a single column and blocks that cannot be
// fitted (undefined or negative values, no room left for the columns) stay
// as they are.
void FitColumnWidths(TSectionFormat& columns, const TPageParams& page);

}  // namespace vlx
