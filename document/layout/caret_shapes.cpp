#include "document/layout/caret_shapes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/section.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "graphics/back_buffer.h"
#include "graphics/canvas.h"
#include "graphics/colour_manager.h"
#include "graphics/drawing_helpers.h"
#include "graphics/font_manager.h"
#include "graphics/pictures/bitmaps.h"
#include "platform/user/user_api.h"

namespace vlx {

bool CaretMarkerRequested = false;

namespace {

constexpr COLORREF kWhiteColor = 0xFFFFFF;

// What the system says about carets: the caret width it is set to, and
// whether it runs in high-contrast mode (then the caret keeps the system
// width and plainly inverts).
struct TSystemCaretInfo {
    int32_t Width = 1;
    bool HighContrast = false;
};

TSystemCaretInfo SystemCaretInfo() {
    TSystemCaretInfo info;
    DWORD width = 1;
    if (SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &width, 0)) info.Width = int32_t(std::min<DWORD>(width, INT32_MAX));
    HIGHCONTRASTW contrast;
    if (SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0))
        info.HighContrast = (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
    return info;
}
// The marker is drawn this large, then scaled down to its side.
constexpr int32_t kMarkerDesignSide = 64;

// A memory DC holding a DIB of its own.
class TDibSurface {
public:
    TDibSurface(int32_t width, int32_t height) {
        void* bits = nullptr;
        Bitmap = NewScreenDib(width, height, bits);
        if (!Bitmap) return;
        DC = CreateCompatibleDC(ScreenDC);
        if (!DC) return;
        Old_ = SelectObject(DC, Bitmap);
        Bits = static_cast<uint32_t*>(bits);
        Width = width;
        Height = height;
    }
    ~TDibSurface() {
        if (DC) {
            SelectObject(DC, Old_);
            DeleteDC(DC);
        }
        if (Bitmap) DeleteObject(Bitmap);
    }
    TDibSurface(const TDibSurface&) = delete;
    TDibSurface& operator=(const TDibSurface&) = delete;

    bool Valid() const { return Bits != nullptr; }
    // Fills the part of [left, right) x [top, bottom) that lies in the
    // bitmap; the bounds may lie anywhere.
    void Fill(int64_t left, int64_t top, int64_t right, int64_t bottom, COLORREF color) const {
        const TRect r{int32_t(std::clamp<int64_t>(left, 0, Width)), int32_t(std::clamp<int64_t>(top, 0, Height)),
                      int32_t(std::clamp<int64_t>(right, 0, Width)), int32_t(std::clamp<int64_t>(bottom, 0, Height))};
        if (r.Left < r.Right && r.Top < r.Bottom) FillRectColor(DC, r, color);
    }

    HDC DC = nullptr;
    HBITMAP Bitmap = nullptr;
    uint32_t* Bits = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;

private:
    HGDIOBJ Old_ = nullptr;
};

// ---- the caret bitmap and the marker it was last drawn with

TCaretBitmap& SharedCaret() {
    static TCaretBitmap bitmap;
    return bitmap;
}

struct TMarkerCache {
    std::vector<uint32_t> Pixels;  // Side x Side, top row first
    int32_t Side = 0;
    COLORREF Pen = 0;
    COLORREF Fill = 0;
    bool Round = false;
};

TMarkerCache& Marker() {
    static TMarkerCache cache;
    return cache;
}

// A new caret bitmap of width x height, black; an empty one when the DIB
// cannot be made.
void ResizeCaretBitmap(int32_t width, int32_t height) {
    TCaretBitmap& caret = SharedCaret();
    if (caret.Handle) DeleteObject(caret.Handle);
    caret = TCaretBitmap{};
    void* bits = nullptr;
    HBITMAP bitmap = NewScreenDib(width, height, bits);
    if (!bitmap) return;
    caret.Handle = bitmap;
    caret.Bits = static_cast<uint32_t*>(bits);
    caret.Width = width;
    caret.Height = height;
    std::memset(caret.Bits, 0, size_t(width) * size_t(height) * 4);
}

// The marker of side a drawn large with a 3-pixel outline in pen and filled
// with fill, then scaled down: a circle, or a drop whose point is at the
// bottom (towards the bar below it) and whose flat top is a 3-pixel band.
void BuildMarker(int32_t side, COLORREF pen, COLORREF fill, bool round) {
    TMarkerCache& cache = Marker();
    if (cache.Side == side && cache.Pen == pen && cache.Fill == fill && cache.Round == round &&
        cache.Pixels.size() == size_t(side) * size_t(side))
        return;
    cache.Pixels.assign(size_t(side) * size_t(side), 0);
    cache.Side = side;
    cache.Pen = pen;
    cache.Fill = fill;
    cache.Round = round;

    constexpr int32_t n = kMarkerDesignSide;
    TDibSurface large(n, n);
    TDibSurface small(side, side);
    if (!large.Valid() || !small.Valid()) return;
    GdiFlush();
    std::memset(large.Bits, 0, size_t(n) * size_t(n) * 4);
    HPEN outline = CreatePen(PS_SOLID, 3, pen);
    HGDIOBJ oldPen = SelectObject(large.DC, outline);
    HGDIOBJ oldBrush = SelectObject(large.DC, GetSolidBrush(int32_t(fill)));
    if (round) {
        Ellipse(large.DC, 2, 2, n - 2, n - 2);
    } else {
        // Each side is an arc of a circle of radius 73 whose centre lies on
        // the top edge's line, through a top corner and the point.
        Arc(large.DC, 2, -71, 148, 75, 2, 2, n / 2, n - 3);
        Arc(large.DC, -84, -71, n - 2, 75, n / 2, n - 3, n - 2, 2);
        FillRectColor(large.DC, TRect{1, 1, n - 1, 4}, pen);
        ExtFloodFill(large.DC, n / 2, n / 3, pen, FLOODFILLBORDER);
    }
    SelectObject(large.DC, oldBrush);
    SelectObject(large.DC, oldPen);
    DeleteObject(outline);
    SetHalftoneStretchMode(small.DC);
    StretchBlt(small.DC, 0, 0, side, side, large.DC, 0, 0, n, n, SRCCOPY);
    GdiFlush();
    for (size_t i = 0; i < cache.Pixels.size(); ++i) cache.Pixels[i] = small.Bits[i] & 0xFFFFFF;
}

// Copies the cached marker into the caret bitmap at (x, y), upside down
// when mirrored.
void PutMarker(int32_t x, int32_t y, bool mirrored) {
    const TMarkerCache& marker = Marker();
    TCaretBitmap& caret = SharedCaret();
    for (int32_t row = 0; row < marker.Side; ++row) {
        const int32_t ty = y + row;
        if (ty < 0 || ty >= caret.Height) continue;
        const uint32_t* src = marker.Pixels.data() + size_t(mirrored ? marker.Side - 1 - row : row) * marker.Side;
        for (int32_t col = 0; col < marker.Side; ++col) {
            const int32_t tx = x + col;
            if (tx >= 0 && tx < caret.Width) caret.Bits[size_t(ty) * caret.Width + tx] = src[col];
        }
    }
}

void FillCaret(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t pixel) {
    TCaretBitmap& caret = SharedCaret();
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, caret.Width);
    bottom = std::min(bottom, caret.Height);
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) caret.Bits[size_t(y) * caret.Width + x] = pixel;
}

int32_t CeilQuarter(int32_t v) { return (v + 3) / 4; }

}  // namespace

TCaretShapeOptions CaretShapeOptionsFromSettings() {
    TCaretShapeOptions o;
    o.Flags = EditOptions.CaretFlags;
    o.Width = EditOptions.Carets[0].Style;
    o.Color = COLORREF(EditOptions.Carets[0].Color);
    o.OverwriteWidth = EditOptions.Carets[1].Style;
    o.OverwriteColor = COLORREF(EditOptions.Carets[1].Color);
    o.MarkerSize = EditOptions.Carets[2].Style;
    o.MarkerColor = COLORREF(EditOptions.Carets[2].Color);
    return o;
}

uint32_t TCaretBitmap::PixelAt(int32_t x, int32_t y) const {
    if (!Bits || x < 0 || y < 0 || x >= Width || y >= Height) return 0;
    GdiFlush();
    return Bits[size_t(y) * Width + x] & 0xFFFFFF;
}

const TCaretBitmap& CaretBitmap() { return SharedCaret(); }

void DrawTextCursor(const TDoc* doc, const TCaretShapeOptions& options, const TCharFormat& format, uint32_t flags,
                    TCaretShape& shape) {
    InitGraphics();
    // Width and colour.
    const TSystemCaretInfo system = SystemCaretInfo();
    int32_t width = std::clamp(system.Width, 1, kMaxCaretOptionWidth);
    COLORREF color = kWhiteColor;
    if (!system.HighContrast) {
        const int32_t standard = std::clamp(options.Width, 0, kMaxCaretOptionWidth);
        if (standard > 0) width = standard;
        if (flags & kCursorOverwrite) {
            const int32_t overwrite = std::clamp(options.OverwriteWidth, 0, kMaxCaretOptionWidth);
            if (overwrite > 0) width = overwrite;
            color = options.OverwriteColor & 0xFFFFFF;
        } else {
            color = options.Color & 0xFFFFFF;
        }
        if (color != kWhiteColor) color ^= 0xFFFFFF;
    }
    const COLORREF markerColor = (options.MarkerColor & 0xFFFFFF) ^ 0xFFFFFF;
    const bool requested = (doc && doc->State(kStateOvertypeMultiSelection)) || CaretMarkerRequested;
    const bool always = (options.Flags & kCaretMarkerAlways) != 0;
    const bool marker = always || ((options.Flags & kCaretMarkerOnRequest) && requested);
    int32_t a = 0;
    if (marker) {
        a = ScaleByDPI(always ? std::clamp(options.MarkerSize, 0, kMaxCaretMarkerSize) * 2 + 5
                              : kRequestedMarkerDesignSize);
        a = std::max(a, 1);
        a += (width ^ a) & 1;
    }

    // Height: the current font's line, the full size under small capitals
    // (they are measured at 80 %).
    const TSharedFont* font = FontManager().CurrentFont();
    int32_t barHeight = font ? font->LineHeight : 0;
    if (format[kCharSmallCaps]) barHeight = int32_t(int64_t(barHeight) * 100 / 80);
    barHeight = std::clamp(barHeight, 1, kMaxCaretHeight);
    const int32_t descent = font ? std::clamp(font->Descent, 0, barHeight) : 0;

    shape = TCaretShape{width, barHeight, 0, 0};
    int32_t barLeft = 0;
    // Italic: a bar of s steps 4 pixels high, each one pixel further right.
    int32_t steps = 0;
    if (font && font->Metrics.tmItalic && (GeneralOptions.FlagsDOn & kFlagsDOnItalicCursors)) {
        steps = CeilQuarter(barHeight);
        shape.Width += steps - 1;
        shape.OffsetX = CeilQuarter(descent) + 1;
    }
    if (marker) {
        if (steps > 0) {
            shape.Width += a + 2;
            barLeft += (a + 1) / 2;
            shape.OffsetX += (a + 1) / 2;
        } else if (shape.Width < a) {
            barLeft = (a - shape.Width) / 2;
            shape.OffsetX += barLeft;
            shape.Width = a;
        }
        shape.OffsetY = a - 1;
        shape.Height += 2 * a - 2;
    }

    if (!(flags & kCursorDraw)) return;
    ResizeCaretBitmap(shape.Width, shape.Height);
    if (!SharedCaret().Bits) return;
    if (marker) {
        BuildMarker(a, color, markerColor, (options.Flags & kCaretMarkerRound) != 0);
        const int32_t s = steps;
        const int32_t left = (shape.Width - a - s) / 2;
        PutMarker(left + s, 0, false);
        PutMarker(left - (s > 0 && (a & 1) ? 1 : 0), shape.Height - a, true);
    }
    const uint32_t pixel = ColorToPixel(color);
    const int32_t top = shape.OffsetY;
    if (steps == 0) {
        FillCaret(barLeft, top, barLeft + width, top + barHeight, pixel);
    } else {
        for (int32_t i = 0; i < steps; ++i) {
            const int32_t bottom = top + barHeight - 4 * i;
            FillCaret(barLeft + i, std::max(top, bottom - 4), barLeft + i + width, bottom, pixel);
        }
    }
}

// ---- page thumbnails

namespace {

bool Undefined(int32_t v) { return v == kUndefined32; }

// One band of text lines: its top and height in the bitmap, the colour of
// its lines, and whether it is the body (which columns split).
struct TBand {
    int64_t Top = 0;
    int64_t Height = 0;
    COLORREF Color = 0;
    bool Body = false;
};

struct TThumbnailPage {
    int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t MarginLeft = 0, MarginRight = 0;
    int32_t Alignment = 0;

    // Fills the part of the rectangle that lies on the page: margins that
    // make no sense put nothing beside it.
    void Fill(const TDibSurface& s, int64_t left, int64_t top, int64_t right, int64_t bottom, COLORREF color) const {
        s.Fill(std::max(left, Left), std::max(top, Top), std::min(right, Right), std::min(bottom, Bottom), color);
    }
};

class TThumbnailPainter {
public:
    TThumbnailPainter(const TDibSurface& surface, const TPageParams& page, const TSectionFormat* columns, int64_t scale)
        : S_(surface), Page_(page), Columns_(columns), Scale_(scale) {}

    // The text bands of the area layout on a page and their lines.
    void PaintText(const TThumbnailPage& p, int32_t areaLayout) const {
        if (Columns_ && Undefined(Columns_->ColumnCount)) return;
        const int64_t textLeft = p.Left + p.MarginLeft / Scale_;
        const int64_t textRight = p.Left + (int64_t(Page_[kPageWidth]) - p.MarginRight) / Scale_;
        const int64_t top = p.Top + Page_[kMarginTop] / Scale_;
        const int64_t h = (int64_t(Page_[kPageHeight]) - Page_[kMarginTop] - Page_[kMarginBottom]) / Scale_;
        const COLORREF text = PaletteColor(kPalAutoText);
        const COLORREF ruler = PaletteColor(kPalRulerBackground);
        const TBand topBand{top, h / 5 + 2, ruler, false};
        switch (areaLayout) {
            case 1:
                PaintBand(p, topBand, textLeft, textRight);
                PaintBody(p, TBand{top + h / 5 + 4, 4 * h / 5 - 4, text, true}, textLeft, textRight);
                break;
            case 2:
            case 3:
            case 4:
                PaintBand(p, topBand, textLeft, textRight);
                PaintBody(p, TBand{top + h / 5 + 4, 3 * h / 5 - 8, text, true}, textLeft, textRight);
                PaintBand(p, TBand{top + 4 * h / 5 - 2, h / 5 + 2, ruler, false}, textLeft, textRight);
                break;
            default: PaintBody(p, TBand{top, h, text, true}, textLeft, textRight); break;
        }
    }

    // The 2 x 3 page-number mark.
    void PaintPageNumber(const TThumbnailPage& p, const TPageNumberPlace& place) const {
        const int64_t left = p.MarginLeft / Scale_;
        const int64_t right = p.MarginRight / Scale_;
        int64_t x;
        switch (p.Alignment) {
            case 1:
                // Halved as an unsigned value: margins wider than the page
                // put the mark out of sight.
                x = p.Left + left +
                    uint32_t(p.Right - p.Left - (int64_t(p.MarginLeft) + p.MarginRight) / Scale_ - 1) / 2;
                break;
            case 2: x = p.Right - right - 2; break;
            default: x = p.Left + left; break;
        }
        const int64_t y = place.Vertical == 0 ? p.Top + (Page_[kMarginTop] / Scale_ - 3) / 2
                                              : p.Bottom - (Page_[kMarginBottom] / Scale_ - 3) / 2 - 3;
        p.Fill(S_, x, y, x + 2, y + 3, PaletteColor(kPalAutoText));
    }

private:
    // Lines from the band's top, one every 2 x UILineWidth pixels, each
    // UILineWidth high and as wide as the column; every line 4 pixels
    // (modulo 6) below the band's top ends a paragraph and is 6 pixels
    // shorter, except in the body of a columns preview. Only the lines
    // within the bitmap are walked.
    void PaintLines(const TThumbnailPage& p, const TBand& band, int64_t left, int64_t width) const {
        const int32_t lw = std::max(UILineWidth, 1);
        const int64_t step = 2 * int64_t(lw);
        const bool paragraphEnds = !(band.Body && Columns_);
        int64_t first = std::max<int64_t>(0, -band.Top - lw);
        first -= first % step;
        const int64_t last = std::min<int64_t>(band.Height - lw, S_.Height - band.Top);
        for (int64_t o = first; o <= last; o += step) {
            int64_t w = std::max<int64_t>(width, 1);
            if (paragraphEnds && o % 6 == 4) w = std::max<int64_t>(w - 6, 1);
            p.Fill(S_, left, band.Top + o, left + w, band.Top + o + lw, band.Color);
        }
    }

    void PaintBand(const TThumbnailPage& p, const TBand& band, int64_t textLeft, int64_t textRight) const {
        PaintLines(p, band, textLeft, textRight - textLeft);
    }

    // The body, split into the columns of a columns preview, with the lines
    // between them.
    void PaintBody(const TThumbnailPage& p, const TBand& band, int64_t textLeft, int64_t textRight) const {
        const int32_t count = Columns_ ? Columns_->ColumnCount : 1;
        if (count <= 1 || count > kMaxColumns) {
            PaintBand(p, band, textLeft, textRight);
            return;
        }
        TPageParams params = Page_;
        params[kTextWidth] = int32_t(std::clamp<int64_t>(
                int64_t(Page_[kPageWidth]) - Page_[kMarginLeft] - Page_[kMarginRight], 0, INT32_MAX));
        const int32_t scale = int32_t(std::min<int64_t>(Scale_, INT32_MAX));
        const int32_t lw = std::max(UILineWidth, 1);
        for (int32_t i = 0; i < count; ++i) {
            TColumnBounds bounds;
            GetColumnBounds(*Columns_, params, i, bounds);
            PaintLines(p, band, textLeft + MulDiv(bounds.X, 1, scale), MulDiv(bounds.Width, 1, scale));
            if (i > 0 && Columns_->ColumnLine == 1) {
                const int64_t x = bounds.RulerLeft / Scale_ + textLeft - lw / 2;
                const int64_t height = band.Height % 2 == 0 ? band.Height - 1 : band.Height;
                p.Fill(S_, x, band.Top, x + lw, band.Top + height, PaletteColor(kPalAutoText));
            }
        }
    }

    const TDibSurface& S_;
    const TPageParams& Page_;
    const TSectionFormat* Columns_;
    const int64_t Scale_;
};

// The envelope: address lines of the return and delivery addresses and the
// stamp (EnvelopeOptions: positions in ten-thousandths of the envelope).
void PaintEnvelope(const TDibSurface& s, const TThumbnailPage& p) {
    const int32_t width = int32_t(p.Right - p.Left), height = int32_t(p.Bottom - p.Top);
    const COLORREF text = PaletteColor(kPalAutoText);
    const auto lines = [&](int32_t left, int32_t top, int32_t length, int32_t spacing, int32_t extent) {
        const int64_t x = p.Left + MulDiv(width, std::clamp(left, 0, 10000), 10000) + 1;
        const int64_t y0 = p.Top + MulDiv(height, std::clamp(top, 0, 10000), 10000) + 1;
        const int64_t right = std::min(p.Right, x + length);
        for (int32_t i = 0; i <= extent; i += spacing) p.Fill(s, x, y0 + i, right, y0 + i + 1, text);
    };
    if (!EnvelopeOptions.Flags[0]) lines(EnvelopeOptions.RA_Left, EnvelopeOptions.RA_Top, width / 4, 2, height / 7);
    lines(EnvelopeOptions.DA_Left, EnvelopeOptions.DA_Top, width / 2, 3, height / 3);
    const int64_t right = p.Right - width / 20, top = p.Top + height / 20, side = (int64_t(width) + height) / 16;
    p.Fill(s, right - side, top, right, top + side, text);
}

}  // namespace

void PaintPageLayoutThumbnail(TCanvas& canvas, const TRect& rect, const TPageParams& page,
                              const TSectionFormat* columns, const TPageNumberPlace* pageNumber, int32_t areaLayout,
                              uint32_t flags) {
    const int64_t width = int64_t(rect.Right) - rect.Left, height = int64_t(rect.Bottom) - rect.Top;
    if (width <= 0 || height <= 0 || width > TServiceBitmap::kMaxSide || height > TServiceBitmap::kMaxSide) return;
    const int32_t bw = int32_t(width), bh = int32_t(height);
    TDibSurface s(bw, bh);
    if (!s.Valid()) return;
    const RECT whole{0, 0, bw, bh};
    FillRect(s.DC, &whole, canvas.Brush->GetHandle());

    // Undefined values are refused before anything is computed from them.
    // Column previews and envelopes show one page whatever the facing-pages
    // setting says.
    const bool onePage = columns || (flags & kThumbnailEnvelope);
    const uint8_t facing = page.ByteAt(kMirrorMarginsByte);
    const bool defined = !Undefined(page[kPageWidth]) && !Undefined(page[kPageHeight]) &&
                         !Undefined(page[kMarginLeft]) && !Undefined(page[kMarginRight]) &&
                         !Undefined(page[kMarginTop]) && !Undefined(page[kMarginBottom]) &&
                         (onePage || facing != kUndefined8);
    const int64_t paperW = page[kPageWidth], paperH = page[kPageHeight];
    const int64_t pages = !onePage && facing != 0 ? 2 : 1;
    const int64_t g = ScaleByDPI(kViewPageGap);
    const int64_t roomW = bw - 2 * g - (pages - 1) * (g / 2), roomH = bh - 2 * g;
    if (defined && paperW > 0 && paperH > 0 && roomW > 0 && roomH > 0) {
        const int64_t scale = std::max<int64_t>({paperW * pages / roomW, paperH / roomH, 1});
        TThumbnailPainter painter(s, page, columns, scale);
        TThumbnailPage p;
        p.Left = (bw - paperW * pages / scale - (pages - 1) * (g / 2)) / 2;
        p.Top = (bh - paperH / scale) / 2;
        for (int64_t i = 0; i < pages; ++i) {
            p.Right = p.Left + paperW / scale;
            p.Bottom = p.Top + paperH / scale;
            // The left-hand page of a spread has its side margins exchanged;
            // inside and outside are right and left on the first page, left
            // and right on the second.
            const bool leftHand = pages == 2 && i == 0;
            p.MarginLeft = leftHand ? page[kMarginRight] : page[kMarginLeft];
            p.MarginRight = leftHand ? page[kMarginLeft] : page[kMarginRight];
            const int32_t alignment = pageNumber ? pageNumber->Alignment : 0;
            p.Alignment = alignment == 3 ? (i == 0 ? 2 : 0) : alignment == 4 ? (i == 0 ? 0 : 2) : alignment;
            s.Fill(p.Left, p.Top, p.Right, p.Bottom, PaletteColor(kPalPageBackground));
            if (flags & kThumbnailEnvelope) {
                PaintEnvelope(s, p);
            } else {
                painter.PaintText(p, areaLayout);
                if (pageNumber) painter.PaintPageNumber(p, *pageNumber);
            }
            if (flags & kThumbnailFrame) {
                const COLORREF border = PaletteColor(kPalPageBorder);
                s.Fill(p.Left - 1, p.Top - 1, p.Right + 1, p.Top, border);
                s.Fill(p.Left - 1, p.Bottom, p.Right + 1, p.Bottom + 1, border);
                s.Fill(p.Left - 1, p.Top, p.Left, p.Bottom, border);
                s.Fill(p.Right, p.Top, p.Right + 1, p.Bottom, border);
            }
            p.Left = p.Right + g / 2;
        }
    }
    BitBlt(canvas.GetHandle(), rect.Left, rect.Top, bw, bh, s.DC, 0, 0, SRCCOPY);
}

void FitColumnWidths(TSectionFormat& columns, const TPageParams& page) {
    const int32_t n = columns.ColumnCount;
    if (columns.EqualColumns || n < 2 || n > kMaxColumns) return;
    const int32_t textWidth = page[kTextWidth];
    if (Undefined(textWidth)) return;
    int64_t widths = 0, spaces = 0;
    for (int32_t i = 0; i < n; ++i) {
        const TColumnEntry& c = columns.Columns[i];
        if (c.Width < 0 || (i < n - 1 && c.GapAfter < 0)) return;
        widths += c.Width;
        if (i < n - 1) spaces += c.GapAfter;
    }
    const int64_t room = int64_t(textWidth) - spaces;
    if (widths + spaces == textWidth || widths <= 0 || widths > INT32_MAX || room <= 0) return;
    for (int32_t i = 0; i < n; ++i) {
        TColumnEntry& c = columns.Columns[i];
        c.Width = MulDiv(c.Width, int32_t(room), int32_t(widths));
    }
}

}  // namespace vlx
